// The generated-texture cache as computations use it (worker side): one
// folder per material in the engine's asset cache, named after the
// material's hash, holding one file per output; the folder's "__info" lists
// the files by full path. Materials of loading behaviour 4 or 5 read their
// outputs from it before computing and write what they computed after.
//
// Sections: folders, reading, writing.
#include <algorithm>
#include <map>

#include "engine/files/FileHelpers.h"
#include "engine/files/archive/Compression.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceSystem.h"

namespace
{
// Gates both ReadCache and WriteCache, so a material is either cached on both sides or on neither.
bool UsesCache(const ProceduralMaterialData& data)
{
    return data.loadingBehavior == kProcLoadGenerateCached || data.loadingBehavior == kProcLoadNothingCached;
}

// ---------------------------------------------------------------- folders

CoreString CacheFolder(const SubstanceCacheServices& services, const ProceduralMaterialData& data)
{
    return services.getFolderPath(GetGeneratedTextureCacheFolderName(data.hash.hashData.bytes));
}

bool ListHas(const dynamic_array<CoreString>& list, const CoreString& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}

// Returns straight after the erase, which shifts the entries the loop would index next. A path
// that is not listed is no error.
void ListRemove(dynamic_array<CoreString>& list, const CoreString& path)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == path)
        {
            list.erase(list.begin() + i);
            return;
        }
}

// ReadCache and WriteCache call through the table without further null checks, so one unset entry
// counts as no cache at all.
bool ServicesComplete(const SubstanceCacheServices* s)
{
    return s && s->getFolderPath && s->readFileList && s->writeFileList && s->addFile && s->touch && s->reserve &&
           s->now;
}

// The pixels a file must hold: the whole mip chain of its descriptor.
bool MatchesDescriptor(const GeneratedImage& image)
{
    const int32_t format = TextureFormatFromSubstanceFormat(image.format, false);
    // A mip count of 0 stands for the full chain: 256 by 256 has 9 levels. A greater count fails
    // below, as does a size one byte off the chain's.
    const int32_t mips = image.mipCount ? image.mipCount : ComputeMipCount(image.width, image.height, 1);
    return image.width > 0 && image.height > 0 && mips <= ComputeMipCount(image.width, image.height, 1) &&
           int64_t(image.size) == ComputeMipChainSize(image.width, image.height, format, mips);
}
} // namespace

// ---------------------------------------------------------------- reading

bool SubstanceSystem::ReadCache(ProceduralMaterialData& data, std::set<uint32_t>& cached)
{
    // True only when each output that has a texture was read, and then ComputeSubstance skips the
    // kit. A partial read returns false but keeps its images in m_Generated and their uids in
    // cached, so that only the others need computing.
    const SubstanceCacheServices* services = GetSubstanceCacheServices();
    if (!UsesCache(data) || (data.flags & kProcInputChanged) || !ServicesComplete(services))
        return false;
    const CoreString folder = CacheFolder(*services, data);
    if (folder.empty())
        return false;
    dynamic_array<CoreString> list(kMemSubstance);
    if (!services->readFileList(folder, nullptr, &list) || list.empty())
        return false;
    bool result = true;
    std::map<InstanceID, GeneratedImage> read;
    for (const TextureOutputRecord& output : data.outputs)
    {
        // An output without a texture has nothing to fill, so it does not count as a miss.
        if (output.texture == 0)
            continue;
        const CoreString path = GetGeneratedTextureCacheFilePath(folder.c_str(), output.GraphUID());
        GeneratedImage image;
        if (ReadGeneratedTextureCacheFile(path.c_str(), image, &SubstanceSystem::OnMalloc, &SubstanceSystem::OnFree) &&
            MatchesDescriptor(image))
        {
            // Two outputs can name one texture. The block read earlier is freed before its entry
            // is overwritten, because images do not free their own pixels.
            OnFree(read[output.texture].pixels);
            read[output.texture] = image;
            cached.insert(output.GraphUID());
        }
        else
        {
            // The file may have been read and then failed the descriptor check, so image can own
            // pixels here. The file itself must go too: WriteCache may keep an existing file
            // instead of writing it anew.
            OnFree(image.pixels);
            DeletePathRecursive(path.c_str());
            ListRemove(list, path);
            result = false;
        }
    }
    // Older results are freed first. The move then makes m_Generated the owner of the blocks read,
    // until ComputeCommand posts or frees them.
    for (auto& [texture, image] : m_Generated)
        OnFree(image.pixels);
    m_Generated = std::move(read);
    if (list.empty())
    {
        DeletePathRecursive(folder.c_str());
        return false;
    }
    const uint64_t now = services->now();
    services->writeFileList(folder, list, now);
    services->touch(folder, now);
    return result;
}

// ---------------------------------------------------------------- writing

void SubstanceSystem::WriteCache(ProceduralMaterialData& data, const std::set<uint32_t>& cached)
{
    const SubstanceCacheServices* services = GetSubstanceCacheServices();
    // While kProcCacheWritten stays set, later computations with this data do not write again.
    if (!UsesCache(data) || (data.flags & (kProcCacheWritten | kProcInputChanged)) || !ServicesComplete(services))
        return;
    const CoreString folder = CacheFolder(*services, data);
    if (folder.empty())
        return;
    dynamic_array<CoreString> list(kMemSubstance);
    if (!services->readFileList(folder, nullptr, &list))
        list.clear();
    for (auto& [texture, image] : m_Generated)
    {
        // m_Generated is keyed by texture, so the output is looked up; the first one with that
        // texture decides the file.
        const TextureOutputRecord* output = nullptr;
        for (const TextureOutputRecord& o : data.outputs)
            if (o.texture == texture)
            {
                output = &o;
                break;
            }
        if (output == nullptr || cached.count(output->GraphUID()))
            continue;
        const CoreString path = GetGeneratedTextureCacheFilePath(folder.c_str(), output->GraphUID());
        bool ok = FileExists(path.c_str()) && (output->uploadState == 3 || output->uploadState == 4);
        if (!ok)
        {
            // The copy shares the pixel block but has its own mipCount and size, so the image that
            // goes on to upload is not altered.
            GeneratedImage stored = image;
            if (stored.mipCount == 0)
                stored.mipCount = uint8_t(ComputeMipCount(stored.width, stored.height, 1));
            const int32_t format = TextureFormatFromSubstanceFormat(stored.format, false);
            const int64_t size = ComputeMipChainSize(stored.width, stored.height, format, stored.mipCount);
            // The cache makes room for the worst the block can take.
            Lz4Compressor compressor;
            // The block may be larger than the mip chain; a smaller one is refused, as writing it
            // would read past its end. A full 256 by 256 chain at four bytes a pixel is 349524
            // bytes. The reservation comes last, so refused images reserve nothing.
            ok = size > 0 && size <= int64_t(stored.size) &&
                 services->reserve(uint64_t(compressor.GetMaxCompressedSize(uint32_t(size))) +
                                   kGeneratedTextureCacheHeaderSize);
            if (ok)
            {
                stored.size = uint32_t(size);
                ok = WriteGeneratedTextureCacheFile(path.c_str(), stored);
                if (ok)
                    SetFileAttributes(path.c_str(), 10, 10); // kept out of device backups
            }
        }
        if (ok)
        {
            if (!ListHas(list, path))
                list.push_back(path);
        }
        else
        {
            // File and list entry go together, so the list does not name a file that failed to be
            // written.
            DeletePathRecursive(path.c_str());
            ListRemove(list, path);
        }
    }
    if (list.empty())
    {
        DeletePathRecursive(folder.c_str());
        return;
    }
    for (const CoreString& path : list)
        services->addFile(path, GetFileLength(path.c_str()));
    services->writeFileList(folder, list, services->now());
    // Set only once the list is written. The early return for an empty list leaves it clear, so a
    // later computation can try again.
    data.flags |= kProcCacheWritten;
}

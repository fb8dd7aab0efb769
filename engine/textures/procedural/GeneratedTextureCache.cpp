/*
 * Stores computed images as small cache files and reads them back. The writer compresses the
 * pixels with LZ4, puts a little-endian header before them and deletes the file if any step fails.
 * The reader first checks magic and length through IsGeneratedTextureCacheFileValid, then opens
 * the file again, bounds the promised size, decompresses and only then fills the caller's image.
 * Two helpers build the folder and file names.
 */
#include "engine/textures/procedural/GeneratedTextureCache.h"

#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/archive/Compression.h"

namespace
{
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Bytes are written one at a time, so the file is the same whatever the byte order of the machine.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Temporary blocks of the reads and writes.
struct Block
{
    void* data = nullptr;
    // A size of 0 leaves `data` null without allocating, so null means failure only for a nonzero
    // size.
    explicit Block(size_t size) : data(size ? ORVEX_MALLOC(kMemSubstance, size) : nullptr) {}
    ~Block()
    {
        if (data)
            ORVEX_FREE(kMemSubstance, data);
    }
    // A copy would free the same memory twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};
} // namespace

CoreString GetGeneratedTextureCacheFolderName(const uint8_t hash[16])
{
    CoreString name;
    // Room for three digits and the terminator, which 255 fills exactly.
    char digits[4];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(digits, sizeof digits, "%d", int(hash[i]));
        name += digits;
    }
    return name;
}

CoreString GetGeneratedTextureCacheFilePath(const char* folder, uint32_t graphUid)
{
    // The longest name is ten digits, \".cache\" and the terminator, 17 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%u.cache", graphUid);
    CoreString path(folder);
    path += "/";
    path += name;
    return path;
}

bool WriteGeneratedTextureCacheFile(const char* path, const GeneratedImage& image)
{
    File file;
    if (!file.Open(path, kFileWrite))
        return false;
    Lz4Compressor compressor;
    const uint32_t worst = image.size ? compressor.GetMaxCompressedSize(image.size) : 0;
    Block compressed(worst);
    bool ok = false;
    if (image.size && !compressed.data)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Could not allocate %d bytes for cache data compression", int(worst));
        ErrorString(message);
    }
    else
    {
        // Starts as the room in the block; after compression it is the length that goes into the
        // header and the write.
        size_t compressedSize = worst;
        if (image.size &&
            (!image.pixels || !compressor.Compress(image.pixels, image.size, compressed.data, &compressedSize)))
            ErrorString("LZ4 compression failure during cache data compression");
        else
        {
            // Cleared first, because byte 11 is not set below and must still have a fixed value in
            // the file.
            uint8_t header[kGeneratedTextureCacheHeaderSize] = {};
            PutU32(header, kGeneratedTextureCacheMagic);
            PutU16(header + 4, image.width);
            PutU16(header + 6, image.height);
            header[8] = image.format;
            header[9] = image.descriptor;
            header[10] = image.mipCount;
            PutU32(header + 12, uint32_t(compressedSize));
            PutU32(header + 16, image.size);
            // An empty image skips the allocation and compression errors above and is refused
            // here, before anything is written.
            ok = image.size != 0 && compressedSize != 0 && file.Write(header, sizeof header) &&
                 file.Write(compressed.data, compressedSize);
            if (!ok)
                ErrorString("Error while writing compressed cache data");
        }
    }
    // Closed before the delete below, so the path is not removed while this handle is open.
    file.Close();
    // A file that was not written whole is not left for the next read.
    if (!ok)
        DeletePathRecursive(path);
    return ok;
}

bool IsGeneratedTextureCacheFileValid(const char* path)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    // The first 16 bytes are enough, since the compressed size ends at byte 15.
    uint8_t header[16];
    if (file.Read(0, header, sizeof header) != sizeof header || GetU32(header) != kGeneratedTextureCacheMagic)
        return false;
    // Added in 64 bits so a huge stored size cannot wrap round to a small length. A compressed
    // size of 100 needs a file of 120 bytes.
    return file.GetLength() == uint64_t(GetU32(header + 12)) + kGeneratedTextureCacheHeaderSize;
}

bool ReadGeneratedTextureCacheFile(const char* path, GeneratedImage& out, void* (*allocate)(size_t size, size_t align),
                                   void (*release)(void* block))
{
    if (!IsGeneratedTextureCacheFileValid(path))
        return false;
    File file;
    uint8_t header[kGeneratedTextureCacheHeaderSize];
    if (!file.Open(path, kFileRead) || file.Read(0, header, sizeof header) != sizeof header)
        return false;
    // The bound that follows lets 10 compressed bytes promise at most 10 x 255 + 16 = 2566 bytes,
    // which limits what a damaged header can make `allocate` take.
    const uint32_t compressedSize = GetU32(header + 12), size = GetU32(header + 16);
    // An LZ4 block expands at most about 255 times: a larger promise is damage.
    if (compressedSize == 0 || size == 0 || uint64_t(size) > uint64_t(compressedSize) * 255u + 16u)
        return false;
    Block compressed(compressedSize);
    if (!compressed.data ||
        file.Read(kGeneratedTextureCacheHeaderSize, compressed.data, compressedSize) != compressedSize)
        return false;
    // Allocated only after the compressed bytes are in memory, so the earlier failures have
    // nothing to release.
    auto* pixels = static_cast<uint8_t*>(allocate(size, 16));
    if (!pixels)
        return false;
    Lz4Decompressor decompressor;
    size_t consumed = compressedSize, produced = size;
    // Both counts must match: a block that ends early or leaves input over is refused.
    if (!decompressor.Decompress(compressed.data, &consumed, pixels, &produced) || produced != size ||
        consumed != compressedSize)
    {
        release(pixels);
        return false;
    }
    // `out` is first touched here, so a failed read leaves the caller's image as it was.
    out.width = uint16_t(header[4] | header[5] << 8);
    out.height = uint16_t(header[6] | header[7] << 8);
    out.format = header[8];
    out.descriptor = header[9];
    out.mipCount = header[10];
    out.reserved = 0;
    out.pixels = pixels;
    out.size = size;
    return true;
}

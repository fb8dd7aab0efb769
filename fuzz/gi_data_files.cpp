// A scene's GI data files from any bytes: the first byte picks the kind, the
// rest is the file. Each is read once from memory by the kit's reader and once
// from a file through the GI stream by the runtime's reader; damaged files
// give null objects and messages, never a read outside the bytes, an
// allocation beyond what the file holds, or a hang. What reads is handed to
// the kit's checks as a system would be.
// fuzz-libs: gi objects serialize files
// fuzz-seeds
// fuzz-covers: Runtime/GI/Enlighten platform/gikit
#include "fuzz/SeedCorpus.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
// One fixed hash for writing and reading, so the reader looks for exactly the file that was just
// written. Its value is not taken from the input.
const Hash128 kHash(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);

std::string Folder()
{
    // The lambda runs once per process, so all inputs share one folder. mkdtemp fills in the X
    // characters in place, which is why the template is a writable array and not a pointer to a
    // literal. If it fails, files go straight into /tmp.
    static const std::string folder = []
    {
        char tmpl[] = "/tmp/orvex-fuzz-gi-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return folder;
}

// Puts the kind byte in front of whatever the callback writes, the same layout the fuzz entry
// takes apart: a 10-byte body gives an 11-byte seed.
template <class Write> std::string Seed(uint8_t kind, Write write)
{
    Geo::GeoMemoryStream s;
    write(s);
    return std::string(1, char(kind)) + std::string(s.Bytes().begin(), s.Bytes().end());
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    Enlighten::InputWorkspace input;
    input.points.resize(2);
    input.points[1].outputTexel = 0;
    input.bounds = {0, 0, 0, 1, 1, 1};
    Enlighten::RadSystemCore core;
    core.outputWidth = 2;
    core.outputHeight = 1;
    core.albedoWidth = core.albedoHeight = 1;
    // The starts are running offsets into entries, one more than there are output texels. With 2
    // by 1 texels, {0, 1, 2} gives texel 0 the entry at 0 and texel 1 the entry at 1; the last
    // start equals the entry count.
    core.texelStart = {0, 1, 2};
    core.entries = {{0, 0.5f}, {1, 0.25f}};
    const std::vector<uint8_t> debug(8, 1);
    Enlighten::RadProbeSetCore probes;
    probes.probeCount = 1;
    // Same offset scheme as texelStart: one probe needs two starts, and its entries run from 0 up
    // to 1.
    probes.probeStart = {0, 1};
    probes.entries = {{0, 1.0f}};
    probes.environmentWeights.assign(6, 0.1f);
    probes.radii = {1.0f};
    Enlighten::ClusterAlbedoWorkspaceMaterialData material;
    material.materials = {Geo::GeoGuid{1, 1}};
    // One index for each of the two input points: the first selects the only material, the second
    // is -1 and selects none, so both cases are in the seed.
    material.pointMaterial = {0, -1};
    Enlighten::PrecomputedVisibilityData vis;
    vis.bytes = {1, 2, 3};
    Geo::GeoRGBXTexture rgbx;
    rgbx.width = rgbx.height = 2;
    // Four values for each of the 2 by 2 texels.
    rgbx.texels.assign(16, 7);
    GIFloatImage chart;
    chart.width = 2;
    chart.height = 1;
    chart.texels.push_back(0.5f);
    chart.texels.push_back(1.0f);
    ProbeSetPositions positions;
    positions.positions.push_back(Vector4f(1, 2, 3, 1));
    int n = 1;
    WriteSeed(dir, n++, Seed(kGIFileInputWorkspace, [&](Geo::IGeoStream& s) { WriteInputWorkspace(s, input); }));
    WriteSeed(dir, n++, Seed(kGIFileVisibility, [&](Geo::IGeoStream& s) { WritePrecomputedVisibilityData(s, vis); }));
    WriteSeed(
        dir, n++,
        Seed(kGIFileMaterialData, [&](Geo::IGeoStream& s) { WriteClusterAlbedoWorkspaceMaterialData(s, material); }));
    WriteSeed(dir, n++, Seed(kGIFileSystemCore, [&](Geo::IGeoStream& s) { WriteRadSystemCore(s, core, &debug); }));
    WriteSeed(dir, n++, Seed(kGIFileRGBXTexture, [&](Geo::IGeoStream& s) { rgbx.Write(s); }));
    WriteSeed(dir, n++, Seed(kGIFileChartImage, [&](Geo::IGeoStream& s) { chart.Write(s); }));
    WriteSeed(dir, n++, Seed(kGIFileProbeSetCore, [&](Geo::IGeoStream& s) { WriteRadProbeSetCore(s, probes); }));
    WriteSeed(dir, n++, Seed(kGIFileProbePositions, [&](Geo::IGeoStream& s) { positions.Write(s); }));
    std::exit(0);
}

// The kit's reader over memory.
void ReadFromMemory(GIFileKind kind, const std::vector<uint8_t>& bytes)
{
    Geo::GeoMemoryStream s(bytes);
    switch (kind)
    {
    case kGIFileInputWorkspace:
        delete Enlighten::ReadInputWorkspace(s);
        break;
    case kGIFileVisibility:
        delete Enlighten::ReadPrecomputedVisibilityData(s);
        break;
    case kGIFileMaterialData:
        delete Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s);
        break;
    case kGIFileSystemCore:
        // A refused file gives null and skips the check; a core that was read is owned here and
        // must be deleted.
        if (Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(s))
        {
            // What the kit checks a system's core against when it is added.
            core->IsValid(size_t(1) << 20);
            delete core;
        }
        break;
    case kGIFileProbeSetCore:
        if (Enlighten::RadProbeSetCore* core = Enlighten::ReadRadProbeSetCore(s))
        {
            core->IsValid(size_t(1) << 20);
            delete core;
        }
        break;
    // RGBX textures, chart images and probe positions have no case here, so their bytes are only
    // read by ReadFromFile.
    default:
        break;
    }
}

// The runtime's reader over a file, through the GI stream.
void ReadFromFile(GIFileKind kind, const std::vector<uint8_t>& bytes)
{
    const CoreString folder = Folder().c_str();
    // Stops when the write fails; otherwise the reader could pick up the file an earlier input of
    // the same kind left under this hash.
    if (!WriteGIDataFile(folder, kHash, kind, -1, bytes.data(), bytes.size()))
        return;
    switch (kind)
    {
    case kGIFileInputWorkspace:
    {
        // Starts as null so that the delete below does nothing when the reader refuses the file
        // and leaves the pointer alone. The other cases depend on the same start value.
        Enlighten::InputWorkspace* out = nullptr;
        ReadInputWorkspaceFile(out, folder, kHash, true, -1);
        delete out;
        break;
    }
    case kGIFileVisibility:
    {
        Enlighten::PrecomputedVisibilityData* out = nullptr;
        ReadVisibilityDataFile(out, folder, kHash, true);
        delete out;
        break;
    }
    case kGIFileMaterialData:
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* out = nullptr;
        ReadClusterAlbedoFile(out, folder, kHash, false);
        delete out;
        break;
    }
    case kGIFileSystemCore:
    {
        Enlighten::RadSystemCore* out = nullptr;
        ReadRadSystemCoreFile(out, folder, kHash, false, -1);
        delete out;
        break;
    }
    case kGIFileRGBXTexture:
    {
        Geo::GeoRGBXTexture* out = nullptr;
        // The texture is given back through its own Release and not with delete. That call goes
        // through the pointer, so unlike a delete it needs the null test.
        if (ReadRGBXTextureFile(out, folder, kHash, false) && out)
            out->Release();
        break;
    }
    case kGIFileChartImage:
    {
        GIFloatImage* out = nullptr;
        // Freed through the kMemGI label, as the probe positions are below, where the Enlighten
        // objects use plain delete.
        if (ReadFloatImageFile(out, folder, kHash, false) && out)
            DeleteWithLabel(out, kMemGI);
        break;
    }
    case kGIFileProbeSetCore:
    {
        Enlighten::RadProbeSetCore* out = nullptr;
        ReadRadProbeSetCoreFile(out, folder, kHash, false, -1);
        delete out;
        break;
    }
    case kGIFileProbePositions:
    {
        ProbeSetPositions* out = nullptr;
        if (ReadProbeSetPositionsFile(out, folder, kHash, false) && out)
            DeleteWithLabel(out, kMemGI);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds are built in memory streams and the process then exits, so this can run before the
    // virtual file system exists. ReadFromFile runs only after both calls.
    WriteSeedsIfAsked();
    CreateVirtualFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least one byte is needed because data[0] is read below; inputs over 1048576 bytes are
    // skipped to bound the work of a run.
    if (size < 1 || size > (1u << 20))
        return 0;
    // The remainder maps every first byte to one of eight kinds, so none is wasted: 10 gives kind
    // 2, the same as 2 or 18. A new kind needs a larger divisor here, a seed, and a case in the
    // readers.
    const GIFileKind kind = GIFileKind(data[0] % 8);
    // An input of one byte leaves an empty file, which both readers still get to see.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    ReadFromMemory(kind, bytes);
    ReadFromFile(kind, bytes);
    return 0;
}

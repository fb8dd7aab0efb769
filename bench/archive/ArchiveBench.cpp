// Reading a 64 MB archive through the archive file system against decoding
// the very same blocks directly with liblz4 and the LZMA decoder, which is
// the limit a reader can reach. One archive of LZ4 blocks, one of LZMA
// blocks; the file is read in chunks of one block and of one megabyte.
//
// The machine may be shared: run with repetitions and interleaving, e.g.
//   bench_archive --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//                 --benchmark_report_aggregates_only=true
// and compare the medians.
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C"
{
#include <lzma/LzmaDec.h>
}

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
constexpr size_t kBlockSize = 128 * 1024;
constexpr size_t kTotal = 64 * 1024 * 1024;

// Game-like data: records of names and small numbers with some noise, which
// LZ4 packs to somewhat under half, as it does the sample data.
std::vector<uint8_t> Payload()
{
    std::vector<uint8_t> v(kTotal);
    uint32_t x = 12345;
    static const char* const words[] = {"sprite",    "tile",     "level0",   "material", "shader",
                                        "transform", "position", "rotation", "scale",    "m_Name"};
    for (size_t i = 0; i < v.size();)
    {
        x = x * 1664525u + 1013904223u;
        const char* w = words[(x >> 8) % 10];
        for (; *w && i < v.size(); ++w)
            v[i++] = uint8_t(*w);
        // A few bytes of value: some random, some small.
        for (int k = 0; k < 6 && i < v.size(); ++k)
        {
            x = x * 1664525u + 1013904223u;
            v[i++] = (x >> 29) < 3 ? uint8_t(x >> 13) : uint8_t((x >> 20) & 3);
        }
    }
    return v;
}

struct Fixture
{
    ~Fixture()
    {
        if (!archive.empty())
        {
            unlink(archive.c_str());
            rmdir(dir.c_str());
        }
    }
    std::string dir;
    std::string archive;
    std::vector<std::vector<uint8_t>> blocks; // the archive's stored blocks, in order
    std::vector<uint32_t> sizes;              // their unpacked sizes
};

Fixture& GetFixture(int id)
{
    static Fixture fixtures[3];
    Fixture& f = fixtures[id];
    if (!f.archive.empty())
        return f;
    if (GetVirtualFileSystemIfExists() == nullptr)
        CreateVirtualFileSystem();
    char pattern[] = "/tmp/orvex-bench-archive-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    f.dir = pattern;
    f.archive = f.dir + "/bench.orvexhub";
    ArchiveWriterOptions o;
    o.blockCompression = {id};
    o.blockSize = kBlockSize;
    o.lzmaLevel = 1; // packing speed only; decoding costs the same
    const std::vector<uint8_t> bytes = BuildArchive({{"payload", Payload(), 0}}, o);
    WriteArchiveBytes(f.archive, bytes);
    // The direct side decodes the archive's own blocks: the blocks info is
    // in front, so the blocks are the file's last bytes.
    ArchiveStorageReader* reader = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader->Open(FileEntry(f.archive.c_str()), 0, true) != 0)
        abort();
    uint64_t stored = 0;
    for (const ArchiveBlock& b : reader->GetBlocks())
        stored += b.compressedSize;
    size_t at = bytes.size() - stored;
    for (const ArchiveBlock& b : reader->GetBlocks())
    {
        if ((b.flags & 0x3F) != id)
            abort(); // every block must be packed with the codec under test
        f.blocks.emplace_back(bytes.begin() + at, bytes.begin() + at + b.compressedSize);
        f.sizes.push_back(b.uncompressedSize);
        at += b.compressedSize;
    }
    reader->ReleaseFile();
    reader->Release();
    return f;
}

void* SdkAlloc(void*, size_t n)
{
    return malloc(n);
}
void SdkFree(void*, void* p)
{
    free(p);
}
ISzAlloc g_SdkAlloc = {SdkAlloc, SdkFree};

// The limit: every block decoded straight into a caller's buffer of the
// chunk size, as the fastest loader would.
void DirectDecode(benchmark::State& state, int id)
{
    Fixture& f = GetFixture(id);
    const size_t chunk = size_t(state.range(0));
    std::vector<uint8_t> out(chunk);
    for (auto _ : state)
    {
        size_t filled = 0;
        for (size_t i = 0; i < f.blocks.size(); ++i)
        {
            const std::vector<uint8_t>& p = f.blocks[i];
            if (filled + f.sizes[i] > out.size())
                filled = 0;
            uint8_t* dst = out.data() + filled;
            bool ok;
            if (id == 2)
            {
                ok = LZ4_decompress_safe((const char*)p.data(), (char*)dst, int(p.size()), int(f.sizes[i])) ==
                     int(f.sizes[i]);
            }
            else
            {
                SizeT outLen = f.sizes[i], inLen = p.size() - LZMA_PROPS_SIZE;
                ELzmaStatus status;
                ok = LzmaDecode(dst, &outLen, p.data() + LZMA_PROPS_SIZE, &inLen, p.data(), LZMA_PROPS_SIZE,
                                LZMA_FINISH_ANY, &status, &g_SdkAlloc) == SZ_OK &&
                     outLen == f.sizes[i];
            }
            if (!ok)
                state.SkipWithError("decode failed");
            filled += f.sizes[i];
            benchmark::DoNotOptimize(dst);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

// The same bytes read as one file of the archive file system.
void ThroughArchiveFileSystem(benchmark::State& state, int id)
{
    Fixture& f = GetFixture(id);
    const size_t chunk = size_t(state.range(0));
    ArchiveFileSystem fs(f.dir.c_str());
    if (!fs.MountArchive(f.archive.c_str(), nullptr))
    {
        state.SkipWithError("mount");
        return;
    }
    std::vector<uint8_t> out(chunk);
    const std::string path = f.dir + "/payload";
    for (auto _ : state)
    {
        FileEntry entry(path.c_str());
        if (!fs.Open(entry, kFileRead, 0))
        {
            state.SkipWithError("open");
            break;
        }
        uint64_t total = 0, got = 0;
        while (fs.Read(entry, out.size(), out.data(), &got) && got > 0)
        {
            benchmark::DoNotOptimize(out.data());
            total += got;
        }
        fs.Close(entry);
        if (total != kTotal)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
} // namespace

BENCHMARK_CAPTURE(DirectDecode, lz4, 2)->Arg(kBlockSize)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughArchiveFileSystem, lz4, 2)->Arg(kBlockSize)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectDecode, lzma, 1)->Arg(kBlockSize)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughArchiveFileSystem, lzma, 1)->Arg(kBlockSize)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

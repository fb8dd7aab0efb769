// Block decompression: our wrappers and the archive file system against the
// codecs called directly on the same blocks (LZ4 and the LZMA decoder, and
// the system's other LZMA implementation in raw mode).
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <lzma.h>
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
#include "engine/files/archive/Compression.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
// The total must stay a whole multiple of the block size, because packing hands over a full block
// at every step: 8 MiB / 128 KiB gives exactly 64 blocks.
constexpr size_t kBlockSize = 128 * 1024;
constexpr size_t kTotal = 8 * 1024 * 1024;

// The generator starts from a constant, so every run compresses the same bytes.
std::vector<uint8_t> Payload()
{
    std::vector<uint8_t> v(kTotal);
    uint32_t x = 7;
    for (size_t i = 0; i < v.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        // About one byte in eight (top three bits of x zero) is noise; the rest is text with each
        // letter held for three positions, so i = 0 to 2 gives 't' and i = 3 to 5 gives 'i'. The
        // text has 25 characters, so the index never reaches its terminating zero.
        v[i] = (x >> 29) == 0 ? uint8_t(x >> 16) : uint8_t("tiles sprites level data "[(i / 3) % 25]);
    }
    return v;
}

struct Blocks
{
    std::vector<std::vector<uint8_t>> packed;
    std::vector<uint8_t> raw;
};

// Packs the payload on the first request for an id and returns the cached blocks afterwards.
// Callers ask before their timed loop, which keeps compression out of the measurement. The id
// indexes the cache directly, so it must be 0 to 2.
const Blocks& GetBlocks(int id)
{
    static Blocks cache[3];
    Blocks& b = cache[id];
    if (b.packed.empty())
    {
        b.raw = Payload();
        for (size_t at = 0; at < b.raw.size(); at += kBlockSize)
            b.packed.push_back(CompressArchiveBlock(id, b.raw.data() + at, kBlockSize));
    }
    return b;
}

void Ours(benchmark::State& state, int id)
{
    const Blocks& b = GetBlocks(id);
    IDecompressor* d = CreateDecompressor(id, kMemFile);
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& p : b.packed)
        {
            // Both sizes go in by address, so they are set afresh for each block; dst is then
            // compared with the full block size.
            size_t src = p.size(), dst = out.size();
            if (!d->Decompress(p.data(), &src, out.data(), &dst) || dst != kBlockSize)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts unpacked bytes, so codecs with different compression ratios can be
    // compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    DeleteWithLabel(d, kMemFile);
}

void Lz4Direct(benchmark::State& state)
{
    const Blocks& b = GetBlocks(2);
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& p : b.packed)
        {
            // The call returns the decoded length, or a negative value on bad input, so one
            // comparison catches both a corrupt and a short block.
            if (LZ4_decompress_safe((const char*)p.data(), (char*)out.data(), int(p.size()), int(out.size())) !=
                int(kBlockSize))
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void* SdkAlloc(void*, size_t n)
{
    return malloc(n);
}
void SdkFree(void*, void* p)
{
    free(p);
}
// LzmaDecode allocates its probability tables through this pair on each call, so malloc and free
// are part of the time measured.
ISzAlloc g_SdkAlloc = {SdkAlloc, SdkFree};

void LzmaDecoderDirect(benchmark::State& state)
{
    const Blocks& b = GetBlocks(1);
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& p : b.packed)
        {
            // Each packed block begins with the LZMA properties, which are passed separately and
            // left out of the input length.
            SizeT outLen = out.size(), inLen = p.size() - LZMA_PROPS_SIZE;
            ELzmaStatus status;
            if (LzmaDecode(out.data(), &outLen, p.data() + LZMA_PROPS_SIZE, &inLen, p.data(), LZMA_PROPS_SIZE,
                           LZMA_FINISH_ANY, &status, &g_SdkAlloc) != SZ_OK)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void LzmaSystemLibraryRaw(benchmark::State& state)
{
    const Blocks& b = GetBlocks(1);
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& p : b.packed)
        {
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
            // With a null allocator the library allocates the options with malloc, hence the plain
            // free below.
            if (lzma_properties_decode(&filters[0], nullptr, p.data(), LZMA_PROPS_SIZE) != LZMA_OK)
            {
                state.SkipWithError("properties");
                break;
            }
            // The blocks carry no end mark: the decoder is told the size.
            lzma_options_lzma* opt = static_cast<lzma_options_lzma*>(filters[0].options);
            filters[0].id = LZMA_FILTER_LZMA1EXT;
            opt->ext_flags = 0;
            // The size is split into two 32-bit halves; 131072 fits in the low one.
            opt->ext_size_low = uint32_t(kBlockSize);
            opt->ext_size_high = 0;
            size_t inPos = LZMA_PROPS_SIZE, outPos = 0;
            const lzma_ret r =
                lzma_raw_buffer_decode(filters, nullptr, p.data(), &inPos, p.size(), out.data(), &outPos, out.size());
            // Freed before the result is checked, so a failed decode releases it too.
            free(filters[0].options);
            if (r != LZMA_OK || outPos != kBlockSize)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

// Reading the whole payload as one file through the archive file system.
void ThroughArchive(benchmark::State& state, int id)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/orvex-bench-archive-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("temp dir");
        return;
    }
    const std::string dir = pattern;
    ArchiveWriterOptions o;
    o.blockCompression = {id};
    o.blockSize = kBlockSize;
    const std::string path = dir + "/bench.orvex";
    WriteArchiveBytes(path, BuildArchive({{"payload", GetBlocks(id).raw, 0}}, o));
    // Both codec cases run in one process, and the later one finds the file system already there.
    if (GetVirtualFileSystemIfExists() == nullptr)
        CreateVirtualFileSystem();
    {
        // The inner scope destroys the file system before its archive is deleted.
        ArchiveFileSystem fs(dir.c_str());
        fs.MountArchive(path.c_str(), nullptr);
        std::vector<uint8_t> out(kBlockSize);
        for (auto _ : state)
        {
            FileEntry entry((dir + "/payload").c_str());
            if (!fs.Open(entry, kFileRead, 0))
            {
                state.SkipWithError("open");
                break;
            }
            uint64_t got = 0;
            // Reads one block's worth at a time until a read yields no bytes.
            while (fs.Read(entry, out.size(), out.data(), &got) && got > 0)
                benchmark::DoNotOptimize(out.data());
            fs.Close(entry);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    }
    // rmdir removes only an empty directory, so the archive goes first.
    unlink(path.c_str());
    rmdir(dir.c_str());
}
} // namespace

// The last argument is the compression id: 2 selects LZ4, 1 LZMA.
BENCHMARK_CAPTURE(Ours, lz4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Lz4Direct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughArchive, lz4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, lzma, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(LzmaDecoderDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(LzmaSystemLibraryRaw)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughArchive, lzma, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

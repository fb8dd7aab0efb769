// Decodes arbitrary bytes as one LZ4 or LZMA block, the way the archive
// reader does: one-shot into a bounded buffer, and for LZMA also piece by
// piece through a stream state fed in uneven slices.
// Input: byte 0 picks the codec (bit 0) and the slice pattern; bytes 1-2 give
// the output capacity (little-endian); the rest is the block.
// fuzz-libs: loading archive_writer
// fuzz-seeds
// fuzz-covers: engine/files/archive/Compression.cpp lzma_sdk_decoder

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/archive/Compression.h"
#include "fuzz/SeedCorpus.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    std::vector<uint8_t> plain(3000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = i % 11 == 0 ? uint8_t(i * 37) : uint8_t("block data "[i % 11]);
    int n = 0;
    for (int codec : {0, 1})
    {
        for (uint8_t pattern : {0, 2, 4})
        {
            std::vector<uint8_t> seed = {uint8_t(codec | pattern), uint8_t(plain.size() & 0xFF),
                                         uint8_t(plain.size() >> 8)};
            const std::vector<uint8_t> block = CompressArchiveBlock(codec == 0 ? 2 : 1, plain.data(), plain.size(), 1);
            seed.insert(seed.end(), block.begin(), block.end());
            WriteArchiveBytes(std::string(dir) + "/seed" + std::to_string(n++), seed);
        }
    }
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool lzma = (data[0] & 1) != 0;
    const unsigned pattern = data[0] >> 1;
    const size_t capacity = size_t(data[1]) | size_t(data[2]) << 8;
    const uint8_t* block = data + 3;
    const size_t blockSize = size - 3;
    std::vector<uint8_t> out(capacity);

    IDecompressor* d = CreateDecompressor(lzma ? kCompressionLzma : kCompressionLz4, kMemFile);
    size_t src = blockSize;
    size_t dst = out.size();
    const bool whole = d->Decompress(block, &src, out.data(), &dst);
    if (whole && (src > blockSize || dst > out.size()))
        abort(); // the decoder claims bytes it was never given

    if (lzma)
    {
        void* state = nullptr;
        if (d->CreateStreamState(&state))
        {
            // Uneven slices of input, each call into the rest of the output.
            size_t consumed = 0, produced = 0;
            for (unsigned step = 0; consumed < blockSize && produced < out.size(); ++step)
            {
                size_t in = std::min<size_t>(blockSize - consumed, 1 + ((pattern + step * 7) % 97));
                size_t outLeft = std::min<size_t>(out.size() - produced, 1 + ((pattern * 13 + step) % 251));
                const bool finish = consumed + in == blockSize;
                if (!d->DecompressStream(state, block + consumed, &in, out.data() + produced, &outLeft, finish))
                    break;
                if (in == 0 && outLeft == 0)
                    break;
                consumed += in;
                produced += outLeft;
            }
            if (consumed > blockSize || produced > out.size())
                abort();
            // Starting over on the same state must work like a fresh one.
            d->CreateStreamState(&state);
            d->DestroyStreamState(state);
        }
    }
    DeleteWithLabel(d, kMemFile);
    return 0;
}

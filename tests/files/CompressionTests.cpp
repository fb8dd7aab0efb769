/*
 * Checks the archive codecs by packing generated bytes with the tools-side packer and unpacking
 * them with the engine's decompressors, so that writer and reader must agree on the format. The
 * codec id chooses the format on both sides: blocks packed with id 1 go to the LZMA decoder and
 * those with id 2 to the LZ4 decoder. Size arguments are passed by pointer, carrying the available
 * bytes in and the used or written bytes out. Other tests cover refused input, piecewise LZMA
 * streaming, factory answers and LZ4 size bounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/archive/Compression.h"
#include "tests/support/LogCapture.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
// Builds repeatable data that is compressible but not trivial: every seventh byte, starting at
// index 0, is the top byte of a linear congruential generator, and the rest repeat a 14-character
// text. The fixed seed gives the same bytes for the same n on each run.
std::vector<uint8_t> Sample(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        v[i] = (i % 7 == 0) ? uint8_t(x >> 24) : uint8_t("orvex archive "[i % 14]);
    }
    return v;
}

struct CodecCase
{
    int id;
    size_t size;
};

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(CodecRoundTrip, DecodesWhatTheWriterPacked)
{
    const CodecCase c = GetParam();
    const std::vector<uint8_t> input = Sample(c.size);
    const std::vector<uint8_t> packed = CompressArchiveBlock(c.id, input.data(), input.size());
    ASSERT_FALSE(packed.empty());
    IDecompressor* d = CreateDecompressor(c.id, kMemFile);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> out(c.size);
    size_t srcSize = packed.size(), dstSize = out.size();
    ASSERT_TRUE(d->Decompress(packed.data(), &srcSize, out.data(), &dstSize));
    // The output vector already has the full length, so comparing contents alone would not catch a
    // wrong reported count.
    EXPECT_EQ(dstSize, c.size);
    EXPECT_EQ(out, input);
    DeleteWithLabel(d, kMemFile);
}

// One byte is the smallest block tried, while 70000 and 200000 exceed 65535, the farthest distance
// an LZ4 match can reach back.
INSTANTIATE_TEST_SUITE_P(Codecs, CodecRoundTrip,
                         ::testing::Values(CodecCase{1, 1}, CodecCase{1, 200000}, CodecCase{2, 1}, CodecCase{2, 200000},
                                           CodecCase{3, 70000}));

TEST(Compression, Lz4RefusesTooSmallOutputAndGarbage)
{
    const std::vector<uint8_t> input = Sample(5000);
    const std::vector<uint8_t> packed = CompressArchiveBlock(2, input.data(), input.size());
    Lz4Decompressor d;
    std::vector<uint8_t> out(input.size());
    // The capacity is one byte short, 4999 for 5000 bytes of data, so decoding must fail rather
    // than return a truncated block.
    size_t src = packed.size(), dst = input.size() - 1;
    EXPECT_FALSE(d.Decompress(packed.data(), &src, out.data(), &dst));
    std::vector<uint8_t> garbage(packed.size(), 0xFF);
    src = garbage.size();
    dst = out.size();
    EXPECT_FALSE(d.Decompress(garbage.data(), &src, out.data(), &dst));
}

TEST(Compression, LzmaRefusesShortAndDamagedInput)
{
    LzmaDecompressor d;
    uint8_t out[64];
    const uint8_t four[4] = {0x5D, 0, 0, 1};
    // Four bytes cannot hold even the 5 property bytes that start the block.
    size_t src = 4, dst = sizeof(out);
    EXPECT_FALSE(d.Decompress(four, &src, out, &dst));
    // A properties byte outside the valid range is refused by the decoder.
    const uint8_t badProps[16] = {0xFF, 0, 0, 1, 0};
    src = sizeof(badProps);
    dst = sizeof(out);
    EXPECT_FALSE(d.Decompress(badProps, &src, out, &dst));
}

// Streaming the block in uneven pieces with one state gives the same bytes
// as decoding it whole.
TEST(Compression, LzmaStreamInPiecesMatchesWholeBlock)
{
    const std::vector<uint8_t> input = Sample(300000);
    const std::vector<uint8_t> packed = CompressArchiveBlock(1, input.data(), input.size());
    LzmaDecompressor d;
    void* state = nullptr;
    ASSERT_TRUE(d.CreateStreamState(&state));
    std::vector<uint8_t> out(input.size());
    size_t inAt = 0, outAt = 0;
    // The first call must carry the 5 property bytes.
    const size_t pieces[] = {1000, 3, 7, 4096, 65536};
    // The step limit turns a decoder that makes no progress into a failed size check below instead
    // of an endless loop.
    for (int step = 0; outAt < out.size() && step < 100000; ++step)
    {
        size_t inSize = std::min(pieces[step % 5], packed.size() - inAt);
        // Shifting the index by two pairs unequal sizes: step 0 offers 1000 bytes in and 7 out,
        // step 1 offers 3 in and 4096 out. Either side can therefore run out first.
        size_t outSize = std::min<size_t>(pieces[(step + 2) % 5], out.size() - outAt);
        // The end is claimed only by the call whose input and output both reach it.
        const bool finish = inAt + inSize == packed.size() && outAt + outSize == out.size();
        ASSERT_TRUE(d.DecompressStream(state, packed.data() + inAt, &inSize, out.data() + outAt, &outSize, finish));
        // Advance by what the call reports, not by what was offered, since unread input must be
        // offered again.
        inAt += inSize;
        outAt += outSize;
    }
    EXPECT_EQ(outAt, input.size());
    EXPECT_EQ(out, input);
    // Reusing the state starts a fresh stream.
    ASSERT_TRUE(d.CreateStreamState(&state));
    // All the input is offered but room for only 100 bytes, so finish stays false and the output
    // must be the first 100 bytes.
    size_t inSize = packed.size(), outSize = 100;
    ASSERT_TRUE(d.DecompressStream(state, packed.data(), &inSize, out.data(), &outSize, false));
    EXPECT_EQ(outSize, 100u);
    EXPECT_EQ(0, memcmp(out.data(), input.data(), 100));
    d.DestroyStreamState(state);
    EXPECT_FALSE(d.DecompressStream(nullptr, packed.data(), &inSize, out.data(), &outSize, false));
}

TEST(Compression, FactoryAndCompressorAnswers)
{
    LogCapture log;
    // Id 0 yields null silently, while the unknown id 4 also logs one message. Checking 0 first,
    // with the log still empty, ties that message to id 4.
    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(CreateDecompressor(4, kMemFile), nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Decompressing this format (4) is not supported on this platform.");

    const struct
    {
        int id;
        int expectedType;
    } kinds[] = {{1, 1}, {2, 2}, {3, 2}};
    // Ids 2 and 3 both report type 2, so the reported type does not always equal the requested id.
    for (const auto& k : kinds)
    {
        IDecompressor* d = CreateDecompressor(k.id, kMemFile);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetCompressionType(), k.expectedType);
        DeleteWithLabel(d, kMemFile);
    }

    Lz4Compressor c;
    const struct
    {
        uint32_t n;
        uint32_t bound;
    } bounds[] = {{0, 16}, {255, 272}, {0x7E000000u, 0x7E000000u + 0x7E000000u / 255 + 16}, {0x7E000001u, 0}};
    for (const auto& b : bounds)
        EXPECT_EQ(c.GetMaxCompressedSize(b.n), b.bound) << b.n;

    const std::vector<uint8_t> input = Sample(10000);
    std::vector<uint8_t> packed(c.GetMaxCompressedSize(uint32_t(input.size())));
    // Starts as the capacity, 10000 + 39 + 16 = 10055, and becomes the packed length that
    // Decompress then takes as its input size.
    size_t packedSize = packed.size();
    ASSERT_TRUE(c.Compress(input.data(), input.size(), packed.data(), &packedSize));
    Lz4Decompressor d;
    std::vector<uint8_t> out(input.size());
    size_t outSize = out.size();
    ASSERT_TRUE(d.Decompress(packed.data(), &packedSize, out.data(), &outSize));
    EXPECT_EQ(out, input);
    void* state = nullptr;
    // Streaming is refused by both LZ4 classes, so LZ4 blocks must be handled whole.
    EXPECT_FALSE(c.CreateStreamState(&state));
    EXPECT_FALSE(d.CreateStreamState(&state));
}
} // namespace

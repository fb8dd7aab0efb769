// Vertex layouts, resizing with data preservation and channel conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/math/Half.h"
#include "engine/meshes/VertexData.h"
#include "tests/support/LogCapture.h"

namespace
{
// Channel sets are bit masks: channels 0 and 2 together are 1 | 4 = 5.
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// Channels laid out as asked, each with the given (format, dimension).
void Layout(VertexData& vd, uint32_t count, const uint32_t streams[4], const VertexFormatDimension formats[8])
{
    // The VertexData passed in is new and has no channels yet, so the union of the four streams is
    // handed over as the channels to add.
    uint32_t all = streams[0] | streams[1] | streams[2] | streams[3];
    vd.Resize(count, all, 0, streams, formats);
}

// Bytes per vertex: three floats take 12, four take 16, two take 8, and a four-part colour takes
// 4. The offsets and strides expected below are sums of these.
const VertexFormatDimension kF3 = MakeFormatDimension(kVertexFormatFloat, 3);
const VertexFormatDimension kF4 = MakeFormatDimension(kVertexFormatFloat, 4);
const VertexFormatDimension kF2 = MakeFormatDimension(kVertexFormatFloat, 2);
const VertexFormatDimension kC4 = MakeFormatDimension(kVertexFormatColor, 4);
} // namespace

// Each offset is the sum of the sizes before it: 0, 12, 24, 28, and 28 + 8 = 36 for the stride.
// Formats are also given for channels 4 to 7, but they are not in the mask and take no room.
TEST(VertexDataLayout, OneStreamPacksChannelsInChannelOrder)
{
    VertexData vd;
    const uint32_t streams[4] = {Bit(0) | Bit(1) | Bit(2) | Bit(3), 0, 0, 0};
    const VertexFormatDimension formats[8] = {kF3, kF3, kC4, kF2, kF2, kF2, kF2, kF4};
    Layout(vd, 5, streams, formats);
    EXPECT_EQ(vd.GetChannel(0).offset, 0);
    EXPECT_EQ(vd.GetChannel(1).offset, 12);
    EXPECT_EQ(vd.GetChannel(2).offset, 24);
    EXPECT_EQ(vd.GetChannel(3).offset, 28);
    EXPECT_EQ(vd.GetStream(0).stride, 36);
    EXPECT_EQ(vd.GetVertexSize(), 36u);
    EXPECT_EQ(vd.GetDataSize(), 36u * 5);
    EXPECT_EQ(vd.GetChannelMask(), 0x0Fu);
}

// Streams lie one after another, each holding its channels for the whole vertex count. Stream 0
// needs 40 x 3 = 120 bytes, so stream 1 begins at 128; its 12 x 3 = 36 bytes end the data at 164,
// with no padding after the last stream.
TEST(VertexDataLayout, SecondStreamStartsOnSixteenBytes)
{
    VertexData vd;
    const uint32_t streams[4] = {Bit(0) | Bit(1) | Bit(7), Bit(2) | Bit(3), 0, 0};
    const VertexFormatDimension formats[8] = {kF3, kF3, kC4, kF2, kF2, kF2, kF2, kF4};
    Layout(vd, 3, streams, formats);
    EXPECT_EQ(vd.GetStream(0).stride, 40); // 12 + 12 + 16
    EXPECT_EQ(vd.GetStream(0).offset, 0u);
    EXPECT_EQ(vd.GetStream(1).stride, 12);   // 4 + 8
    EXPECT_EQ(vd.GetStream(1).offset, 128u); // 120 rounded up
    EXPECT_EQ(vd.GetDataSize(), 164u);
    // Offsets count from the start of the channel's own stream: channel 7 follows channels 0 and 1
    // directly, as channel 2 lies in the other stream.
    EXPECT_EQ(vd.GetChannel(7).offset, 24);
    EXPECT_EQ(vd.GetChannel(3).stream, 1);
}

TEST(VertexDataResize, KeepsVerticesAndZeroesNewOnes)
{
    VertexData vd;
    const uint32_t streams[4] = {Bit(0), 0, 0, 0};
    const VertexFormatDimension formats[8] = {kF3, kF3, kC4, kF2, kF2, kF2, kF2, kF4};
    Layout(vd, 4, streams, formats);
    for (uint32_t v = 0; v < 4; ++v)
    {
        float p[3] = {float(v), float(v) + 0.5f, -float(v)};
        memcpy(vd.GetChannelPointer(0, v), p, sizeof p);
    }
    // No channel is added, so the layout stays the same and only the count grows from 4 to 6.
    // Vertices 4 and 5 must read as zero, not as whatever the new memory held.
    vd.Resize(6, 0, 0, streams, formats);
    ASSERT_EQ(vd.GetVertexCount(), 6u);
    for (uint32_t v = 0; v < 6; ++v)
    {
        float p[3];
        memcpy(p, vd.GetChannelPointer(0, v), sizeof p);
        EXPECT_EQ(p[0], v < 4 ? float(v) : 0.0f) << v;
        EXPECT_EQ(p[1], v < 4 ? float(v) + 0.5f : 0.0f) << v;
    }

    // A new channel moves everything into a new layout; old values stay.
    const uint32_t twoChannels[4] = {Bit(0) | Bit(1), 0, 0, 0};
    // The stride doubles from 12 to 24, so vertex 3's position moves from byte 36 to byte 72. A
    // plain block copy would leave it in the wrong place.
    vd.Resize(6, Bit(1), 0, twoChannels, formats);
    EXPECT_EQ(vd.GetStream(0).stride, 24);
    float p[3];
    memcpy(p, vd.GetChannelPointer(0, 3), sizeof p);
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[2], -3.0f);

    // With no vertices there is no storage, and a channel pointer must come back null too, not as
    // an offset from null.
    vd.Resize(0, 0, 0, twoChannels, formats);
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
    EXPECT_EQ(vd.GetChannelPointer(0, 0), nullptr);
}

TEST(VertexDataResize, DefaultValuesAreWhiteColourAndZeros)
{
    VertexData vd;
    const uint32_t streams[4] = {Bit(0) | Bit(2), 0, 0, 0};
    const VertexFormatDimension formats[8] = {kF3, kF3, kC4, kF2, kF2, kF2, kF2, kF4};
    Layout(vd, 2, streams, formats);
    // A fill that is neither 0 nor 0xFF, so both defaults show up as real writes and bytes left
    // alone can be told apart.
    memset(vd.GetDataPtr(), 0x11, vd.GetDataSize());
    vd.FillDefaultValues(1, 1, Bit(0) | Bit(2));
    const uint8_t* colour = vd.GetChannelPointer(2, 1);
    const uint8_t* position = vd.GetChannelPointer(0, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colour[i], 0xFF);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(position[i], 0);
    EXPECT_EQ(vd.GetChannelPointer(0, 0)[0], 0x11) << "vertex 0 untouched";
}

namespace
{
// One vertex of one channel in raw bytes before and after. The channel matters as well as the
// formats, because it decides the value of a missing fourth component.
struct ConversionCase
{
    const char* what;
    int channel;
    uint8_t srcFormat, srcDim;
    uint8_t dstFormat, dstDim;
    std::vector<uint8_t> source;   // one vertex
    std::vector<uint8_t> expected; // one vertex
};

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Takes bit patterns, not numbers: 1.0 has to be passed as 0x3C00.
std::vector<uint8_t> Halves(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Copies one vertex of one channel between two one-channel views.
std::vector<uint8_t> Convert(const ConversionCase& c)
{
    std::vector<uint8_t> source = c.source;
    // Starts as zeros, so a conversion that is refused can be recognised by an untouched result.
    std::vector<uint8_t> out(size_t(VertexFormatSize(c.dstFormat)) * c.dstDim, 0);
    VertexData from, to;
    // Both views point straight at the local vectors, so the copy lands in out; the vectors must
    // not be resized while the views are in use.
    from.InitExternalChannel(source.data(), 1, c.channel, MakeFormatDimension(c.srcFormat, c.srcDim));
    to.InitExternalChannel(out.data(), 1, c.channel, MakeFormatDimension(c.dstFormat, c.dstDim));
    VertexData::CopyChannels(1, Bit(c.channel), from, to);
    return out;
}
} // namespace

// Worked values: 0.5 x 255 = 127.5 gives 128; -0.5 x 127 = -63.5 gives -63, the half going up;
// byte -128 gives about -1.008, not clamped to -1. Byte 0xFE is -2 when signed, so it widens to
// 0xFFFE, but 254 when unsigned, so zeros follow. A position gains w = 1 when converted from float
// to half, yet 0 when the format stays the same.
TEST(VertexDataConversion, TableOfFormatPairs)
{
    // Half bits: 1.0 = 0x3C00, 2.0 = 0x4000, 0.5 = 0x3800, -2.0 = 0xC000.
    const ConversionCase cases[] = {
        {"position float3 to half4 gets w = 1", 0, 0, 3, 1, 4, Floats({1, 2, 0.5f}),
         Halves({0x3C00, 0x4000, 0x3800, 0x3C00})},
        {"normal float3 to half4 gets w = 0", 1, 0, 3, 1, 4, Floats({1, -2, 0.5f}),
         Halves({0x3C00, 0xC000, 0x3800, 0})},
        {"same format float3 to float4 gets w = 0", 0, 0, 3, 0, 4, Floats({1, 2, 3}), Floats({1, 2, 3, 0})},
        {"0.5 to unsigned normalized byte", 3, 0, 1, 3, 1, Floats({0.5f}), {128}},
        {"clamped above 1", 3, 0, 1, 3, 1, Floats({7.0f}), {255}},
        {"-0.5 to signed normalized byte rounds half up", 3, 0, 1, 4, 1, Floats({-0.5f}), {uint8_t(int8_t(-63))}},
        {"-128 signed normalized byte to float", 3, 4, 1, 0, 1, {0x80}, Floats({-128 * 0.007874016f})},
        {"colour byte to float", 2, 2, 1, 0, 1, {51}, Floats({51 / 255.0f})},
        {"half to float is exact", 3, 1, 2, 0, 2, Halves({0x3800, 0xC000}), Floats({0.5f, -2.0f})},
        {"signed byte sign-extends into unsigned 16", 3, 8, 1, 9, 1, {0xFE}, {0xFE, 0xFF}},
        {"unsigned byte zero-extends into signed 32", 3, 7, 1, 12, 1, {0xFE}, {0xFE, 0, 0, 0}},
        {"32-bit to 16-bit keeps the low bits", 3, 11, 1, 10, 1, {0x34, 0x12, 0xCD, 0xAB}, {0x34, 0x12}},
        {"extra integer components are zero", 3, 9, 1, 9, 2, {0x01, 0x02}, {0x01, 0x02, 0, 0}},
    };
    for (const ConversionCase& c : cases)
    {
        std::vector<uint8_t> out = Convert(c);
        // Float results are compared as numbers, since EXPECT_FLOAT_EQ allows a few units in the
        // last place; other formats must match byte for byte.
        if (c.dstFormat == kVertexFormatFloat)
        {
            // Stops this test on a mismatch, because the loop below indexes the expected bytes by
            // the size of the output.
            ASSERT_EQ(out.size(), c.expected.size()) << c.what;
            for (size_t i = 0; i < out.size() / 4; ++i)
            {
                float a, e;
                memcpy(&a, &out[i * 4], 4);
                memcpy(&e, &c.expected[i * 4], 4);
                EXPECT_FLOAT_EQ(a, e) << c.what << " component " << i;
            }
        }
        else
            EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(VertexDataConversion, UnsupportedPairIsReportedAndLeftAlone)
{
    LogCapture log;
    // The expected bytes stay empty as they are not used here: two floats make 8 output bytes,
    // which must still be the zeros Convert began with.
    ConversionCase c{"format 5 to float", 3, 5, 2, 0, 2, {1, 2, 3, 4}, {}};
    std::vector<uint8_t> out = Convert(c);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
    EXPECT_NE(log.Take().find("Unsupported conversion of vertex data (format 5 to 0, dimensions 2 to 2)"),
              std::string::npos);
}

// Reversal works per component, not per vertex: three floats turn in groups of four (bytes 0 to
// 11), the colour's single bytes 12 to 15 stay, and two halves turn in pairs (16 to 19).
TEST(VertexDataEndian, FloatAndHalfComponentsAreReversed)
{
    VertexData vd;
    const uint32_t streams[4] = {Bit(0) | Bit(2) | Bit(3), 0, 0, 0};
    const VertexFormatDimension formats[8] = {kF3, kF3, kC4, MakeFormatDimension(kVertexFormatFloat16, 2),
                                              kF2, kF2, kF2, kF4};
    Layout(vd, 1, streams, formats);
    uint8_t* p = vd.GetDataPtr();
    for (int i = 0; i < 20; ++i)
        p[i] = uint8_t(i);
    vd.SwapEndian();
    const uint8_t expected[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15, 17, 16, 19, 18};
    EXPECT_EQ(0, memcmp(p, expected, 20));
}

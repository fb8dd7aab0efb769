// GI image dilation and downsampling: small images worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/meta/GIImageDilation.h"
#include "engine/core/math/Half.h"

namespace
{
struct Texel
{
    uint8_t r, g, b, a;
};

std::vector<uint8_t> Image(const std::vector<Texel>& texels)
{
    std::vector<uint8_t> out;
    for (const Texel& t : texels)
        out.insert(out.end(), {t.r, t.g, t.b, t.a});
    return out;
}

constexpr Texel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kEmpty{0, 0, 0, 0};
} // namespace

TEST(GIImageDilation, AHoleTakesTheAlphaWeightedMeanOfItsCoveredNeighbours)
{
    // Four red and four blue round an empty centre: (127.5, 0, 127.5) cut to
    // bytes, alpha the mean weight 1.
    const std::vector<uint8_t> source = Image({kRed, kBlue, kRed, kBlue, kEmpty, kBlue, kRed, kBlue, kRed});
    std::vector<uint8_t> destination(source.size(), 0);
    DilatePassRGBA8(source.data(), destination.data(), 3, 3, 3, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(destination.begin() + 16, destination.begin() + 20),
              (std::vector<uint8_t>{127, 0, 127, 255}));
    // Covered texels stay as they were.
    EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(GIImageDilation, EdgesAndCornersLookOnlyInsideAndChartsKeepApart)
{
    // 3 x 1: an empty end looks inside the image only, at its own block.
    const std::vector<uint8_t> row = Image({kEmpty, {200, 100, 0, 255}, kEmpty});
    std::vector<uint8_t> out(row.size(), 0);
    DilatePassRGBA8(row.data(), out.data(), 3, 1, 3, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{200, 100, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.end()), (std::vector<uint8_t>{200, 100, 0, 255}));
    // Two charts: the hole of chart 2 between a red texel of chart 1 and a
    // blue one of chart 2 takes blue only.
    const std::vector<uint8_t> two = Image({kRed, kEmpty, kBlue});
    const int32_t charts[3] = {1, 2, 2};
    std::vector<uint8_t> split(two.size(), 0);
    DilatePassRGBA8(two.data(), split.data(), 3, 1, 3, charts);
    EXPECT_EQ(std::vector<uint8_t>(split.begin() + 4, split.begin() + 8), (std::vector<uint8_t>{0, 0, 255, 255}));
    // With no covered neighbour of its chart a hole stays empty.
    const int32_t alone[3] = {1, 3, 2};
    std::vector<uint8_t> none(two.size(), 0);
    DilatePassRGBA8(two.data(), none.data(), 3, 1, 3, alone);
    EXPECT_EQ(std::vector<uint8_t>(none.begin() + 4, none.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(GIImageDilation, DownsamplingAveragesBlocksAndHalvesBySize)
{
    // 5 x 3 to 2 x 1: texel (x, 0) of the output is the mean of (2x..2x+1, 0..1).
    std::vector<uint8_t> image(5 * 3 * 4, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                image[size_t((y * 5 + x) * 4 + c)] = uint8_t(10 * x + 50 * y + c);
    std::vector<uint8_t> out(2 * 1 * 4, 0);
    DilateAndDownsampleRGBA8(image.data(), 5, 3, 1, 0, out.data(), nullptr);
    // (0 + 10 + 50 + 60) / 4 = 30 and (20 + 30 + 70 + 80) / 4 = 50, plus the channel.
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 31, 32, 33, 50, 51, 52, 53}));
    // No passes and no halving copy the image.
    std::vector<uint8_t> copy(image.size(), 0);
    DilateAndDownsampleRGBA8(image.data(), 5, 3, 0, 0, copy.data(), nullptr);
    EXPECT_EQ(copy, image);
}

TEST(GIImageDilation, HalfFloatTexelsDilateAndAverageAsFloats)
{
    const uint16_t one = FloatToHalf(1.0f), zero = FloatToHalf(0.0f), two = FloatToHalf(2.0f);
    // A 2 x 2 of emission: (2, 0, 0, 1), (0, 0, 1, 1), and two empty ones.
    const std::vector<uint16_t> image = {two, zero, zero, one, zero, zero, one, one, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint16_t> dilated(image.size(), 0);
    DilatePassRGBAHalf(image.data(), dilated.data(), 2, 2, 2, nullptr);
    // Each empty corner sees both: (1, 0, 0.5, 1).
    EXPECT_FLOAT_EQ(HalfToFloat(dilated[8]), 1.0f);
    EXPECT_FLOAT_EQ(HalfToFloat(dilated[10]), 0.5f);
    EXPECT_FLOAT_EQ(HalfToFloat(dilated[11]), 1.0f);
    std::vector<uint16_t> out(4, 0);
    DilateAndDownsampleRGBAHalf(image.data(), 2, 2, 1, 0, out.data(), nullptr);
    EXPECT_FLOAT_EQ(HalfToFloat(out[0]), 0.5f);  // (2 + 0) / 4
    EXPECT_FLOAT_EQ(HalfToFloat(out[2]), 0.25f); // (0 + 1) / 4
    EXPECT_FLOAT_EQ(HalfToFloat(out[3]), 0.5f);
}

TEST(GIImageDilation, SwizzleTurnsARGBIntoRGBA)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    SwizzleARGBToRGBA(pixels.data(), 2, 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{2, 3, 4, 1, 6, 7, 8, 5}));
}

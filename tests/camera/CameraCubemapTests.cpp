// The cube filtering arithmetic that needs no device.
#include "engine/camera/CameraCubemap.h"

#include <gtest/gtest.h>

namespace
{
// The level the final convolution pass reads for each mip: k = m / 6,
// L = k^1.9 x width x 2, the level between the powers of two around L;
// 7 at the 1-texel mip, -1 when L is below 1.
TEST(CubeConvolution, TheFinalPassReadsEachMipFromItsLevel)
{
    struct Case
    {
        int32_t width, mip;
        float level;
    };
    const Case cases[] = {
        {1024, 1, 5.063f}, // L = 68.05: between 2^6 and 2^7
        {1024, 2, 6.984f}, // L = 253.98: between 2^7 and 2^8
        {8, 1, -1.0f},     // L = 0.53, below 1
        {8, 2, -0.016f},   // L = 1.98: between 2^0 and 2^1
        {8, 3, 7.0f},      // the 1-texel mip
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvolutionSourceLevel(c.width, c.mip), c.level, 0.001f) << c.width << " mip " << c.mip;
}
} // namespace

// The cube filtering arithmetic that needs no device.
#include "engine/camera/CameraCubemap.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/objects/Object.h"
#include "engine/shaders/materials/Material.h"
#include "tests/camera/CameraTestSupport.h"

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

namespace cameratest
{
namespace
{
// A face is cleared to (1, 0, 0, 0) with depth 1 before its quad only on a
// device that wants a target's earlier content neither kept nor loaded.
TEST(CubeFaceQuad, TileBasedDevicesClearTheFaceBeforeDrawingIt)
{
    const struct
    {
        const char* what;
        bool clearDontCare, invalidateDontCare;
        bool cleared;
    } cases[] = {
        {"neither flag", false, false, false},
        {"clears what it does not care about", true, false, true},
        {"invalidates what it does not care about", false, true, true},
    };
    GraphicsCaps& caps = GetGfxCaps();
    const GraphicsCaps saved = caps;
    Material* material = Material::CreateMaterial(nullptr, 61);
    ASSERT_NE(material, nullptr);
    for (const auto& c : cases)
    {
        caps.gles.clearDontCareAttachments = c.clearDontCare;
        caps.gles.invalidateDontCareAttachments = c.invalidateDontCare;
        RecordedClears().clear();
        DrawCubeFaceQuad(GetGfxDevice(), *material, nullptr, 0, 2, 0.5f);
        ASSERT_EQ(RecordedClears().size(), c.cleared ? 1u : 0u) << c.what;
        if (c.cleared)
        {
            const RecordedClear& clear = RecordedClears()[0];
            EXPECT_EQ(clear.flags, 3u) << c.what;
            const float red[4] = {1, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(clear.color[i], red[i]) << c.what << " channel " << i;
        }
    }
    caps = saved;
    Object::DestroyObject(material);
}
} // namespace
} // namespace cameratest

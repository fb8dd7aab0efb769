// GI system textures: names, formats, usage modes, filtering and zero texels
// by kind, with and without the device's RGB9e5 format.
#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/GISystemTextures.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/LogCapture.h"

namespace
{
// Sets whether the device samples RGB9e5 for one scope.
struct RGB9e5Support
{
    // The whole flag word is saved before the body changes it, so the destructor can put back
    // exactly what the device reported.
    explicit RGB9e5Support(bool on) : saved(GetGfxCaps().textureFormatCaps[kTexFormatRGB9e5Float])
    {
        // Bound by reference: the assignment below changes the global caps entry, not a copy.
        auto& caps = GetGfxCaps().textureFormatCaps[kTexFormatRGB9e5Float];
        // Only the sample bit changes; the format's other usage bits stay as the device set them.
        caps = on ? (caps | kFormatUsageSample) : (caps & ~kFormatUsageSample);
    }
    ~RGB9e5Support() { GetGfxCaps().textureFormatCaps[kTexFormatRGB9e5Float] = saved; }
    uint32_t saved;
};

TEST(GISystemTextures, EachKindHasItsNameFormatAndFiltering)
{
    struct Case
    {
        int32_t kind;
        bool rgb9e5;
        const char* name;
        int32_t format;
        int32_t usage;
        int32_t colorSpace;
        int32_t filter; // 0 point; -1 left as made
    };
    // Kind 3 appears twice because its format depends on the device: RGB9e5 with usage 0 when that
    // can be sampled, otherwise RGBA32 with usage 2.
    const Case cases[] = {
        {3, false, "Orvex GI (64x64) Irradiance RGBM", kTexFormatRGBA32, 2, 0, -1},
        {3, true, "Orvex GI (64x64) Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, -1},
        {4, false, "Orvex GI (64x64) Directionality RGBM", kTexFormatRGBA32, 2, 0, -1},
        {0, false, "Orvex GI (64x64) Charting", kTexFormatRGBA32, 0, 1, 0},
        {9, false, "Orvex GI (64x64) Baked Albedo", kTexFormatARGB32, 0, 1, 0},
        {5, false, "Orvex GI (64x64) Baked", kTexFormatRGBA32, 2, 1, -1},
    };
    for (const Case& c : cases)
    {
        // Must precede the build, which reads the caps to pick the format; being local to the loop
        // body, it restores them before the next row.
        RGB9e5Support support(c.rgb9e5);
        Texture2D* t = BuildSystemTexture(64, 64, c.kind);
        ASSERT_NE(t, nullptr) << c.name;
        // The std::string makes this compare characters, not pointers.
        EXPECT_EQ(t->GetName(), std::string(c.name));
        EXPECT_EQ(t->GetTextureFormat(), c.format) << c.name;
        EXPECT_EQ(t->GetUsageMode(), c.usage) << c.name;
        EXPECT_EQ(t->GetStoredColorSpace(), c.colorSpace) << c.name;
        EXPECT_EQ(t->GetHideFlags(), 61u) << c.name;
        EXPECT_EQ(t->GetSettings().m_WrapU, 1) << c.name;
        // Rows with -1 make no claim about the filter mode.
        if (c.filter == 0)
        {
            EXPECT_EQ(t->GetSettings().m_FilterMode, 0) << c.name;
        }
        const SharedTextureData* data = t->GetSharedData();
        ASSERT_NE(data, nullptr);
        bool zero = true;
        // Folds all the bytes into one flag, so a texture that isn't zeroed fails once instead of
        // once per byte.
        for (size_t i = 0; i < data->GetDataSize(); ++i)
            zero = zero && data->GetData()[i] == 0;
        EXPECT_TRUE(zero) << c.name;
        DestroyObjectWithChecks(t);
    }
    // A kind without a row is reported and made plainly.
    LogCapture log;
    // Unequal sides show that the name gives width before height.
    Texture2D* plain = BuildSystemTexture(8, 4, 8);
    ASSERT_NE(plain, nullptr);
    // Compares the entire captured text, so an additional message would fail too.
    EXPECT_EQ(log.Take(), "Explicitly handle all the GI texture types in BuildSystemTexture.\n");
    EXPECT_EQ(plain->GetName(), std::string("Orvex GI (8x4)"));
    EXPECT_EQ(plain->GetTextureFormat(), kTexFormatRGBA32);
    DestroyObjectWithChecks(plain);
}
} // namespace

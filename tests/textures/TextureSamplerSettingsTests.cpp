// A texture's stored sampler settings become the device's sampler record:
// wraps clamped to what the device samples, trilinear without mips made
// bilinear, anisotropy within the user limits, and the texture's mip bias,
// mip flag, colour space and shadow sampling mode carried as they are.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "engine/textures/Texture.h"

namespace
{
// One SetTextureParams call. The descriptor is held by value, so it can be checked after the
// caller's own record is gone.
struct SentParams
{
    TextureID id;
    int dimension = 0;
    TextureSamplerDesc desc;
};

class SamplerRecordingDevice final : public GfxDevice
{
public:
    std::vector<SentParams> sent;
    void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) override
    {
        sent.push_back({texture, dimension, params});
    }
};

// Scoped override of the process-wide caps. The constructor saves the current values before
// writing the row's own, and the destructor puts them back, so no row or later test inherits them.
struct CapsAndLimits
{
    int npot;
    bool mirrorOnce;
    // Read from the globals when the object is built, so the object must exist before
    // SetAnisoLimits is called; otherwise the destructor would restore the test's limits instead
    // of the earlier ones.
    int32_t minAniso = gUserMinAniso, maxAniso = gUserMaxAniso;
    CapsAndLimits(int npotSupport, bool hasMirrorOnce)
        : npot(GetGfxCaps().npotTextureSupport), mirrorOnce(GetGfxCaps().hasMirrorOnceWrap)
    {
        GetGfxCaps().npotTextureSupport = npotSupport;
        GetGfxCaps().hasMirrorOnceWrap = hasMirrorOnce;
    }
    ~CapsAndLimits()
    {
        GetGfxCaps().npotTextureSupport = npot;
        GetGfxCaps().hasMirrorOnceWrap = mirrorOnce;
        SetAnisoLimits(minAniso, maxAniso);
    }
};

std::string s_Printed;
void CollectConsole(void*, const char* text, size_t length)
{
    // Appends rather than assigns, so text arriving in several calls is kept whole and a repeated
    // warning would show up.
    s_Printed.append(text, length);
}
} // namespace

TEST(TextureSamplerSettings, TheSettingsResolveIntoTheDevicesSamplerRecord)
{
    // Rows are filled by position, so the member order here must match the tables below. With
    // limits 2..8, a requested anisotropy of 1 rises to 2 and 12 drops to 8, while 0 gives 1 and
    // is not raised to the minimum. Nearest filtering also gives 1, even when 6 is requested.
    struct Case
    {
        const char* name;
        // settings
        int32_t filter, aniso, wrapU, wrapV, wrapW;
        float mipBias;
        // arguments and device
        int32_t dimension;
        bool hasMipMap;
        int32_t colorSpace, shadowMode;
        // Matters only together with npotSupport and the dimension: a 2D texture with support 1
        // has wraps 0, 2, 0 turned into 1, 1, 1, while dimension 4 with the same inputs keeps
        // them.
        bool npot;
        int npotSupport;
        // When false, wrap 3 becomes 2 on each axis that asks for it: 3, 0, 3 resolves to 2, 0, 2.
        bool mirrorOnce;
        // expected record
        int32_t filterOut, anisoOut, wrapUOut, wrapVOut, wrapWOut;
        bool warned;
    };
    // User anisotropy limits 2..8 in every row.
    const Case cases[] = {
        {"plain, every field carried", 2, 4, 0, 2, 1, -0.5f, 2, true, 1, 0, false, 2, true, 2, 4, 0, 2, 1, false},
        {"wraps clamped into 0..3", 1, 1, -4, 9, 3, 0, 3, true, 0, 2, false, 2, true, 1, 2, 0, 3, 3, false},
        {"trilinear without mips is bilinear", 2, 0, 0, 0, 0, 0, 2, false, 0, 1, false, 2, true, 1, 1, 0, 0, 0, false},
        {"nearest has anisotropy 1", 0, 6, 0, 0, 0, 0, 2, true, 0, 2, false, 2, true, 0, 1, 0, 0, 0, false},
        {"anisotropy above the maximum", 1, 12, 0, 0, 0, 0, 2, true, 0, 2, false, 2, true, 1, 8, 0, 0, 0, false},
        {"non-power-of-two 2D without full support clamps",
         1,
         1,
         0,
         2,
         0,
         0,
         2,
         true,
         0,
         2,
         true,
         1,
         true,
         1,
         2,
         1,
         1,
         1,
         false},
        {"non-power-of-two cube keeps its wraps", 1, 1, 0, 2, 0, 0, 4, true, 0, 2, true, 1, true, 1, 2, 0, 2, 0, false},
        {"mirror once falls back to mirror", 1, 1, 3, 0, 3, 0, 2, true, 0, 2, false, 2, false, 1, 2, 2, 0, 2, true},
        {"filter values pass unclamped", 7, 1, 0, 0, 0, 0, 2, true, 0, 2, false, 2, true, 7, 2, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built before the limits change and destroyed at the end of each pass, so every row
        // starts from the caps and limits found at the start.
        CapsAndLimits caps(c.npotSupport, c.mirrorOnce);
        SetAnisoLimits(2, 8);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        settings.m_WrapU = c.wrapU;
        settings.m_WrapV = c.wrapV;
        settings.m_WrapW = c.wrapW;
        settings.m_MipBias = c.mipBias;
        // A new device for each row starts with an empty list, which is what makes the count of
        // one below meaningful.
        SamplerRecordingDevice device;
        s_Printed.clear();
        // The hook is installed only around the call under test, so s_Printed holds nothing but
        // what resolving the settings printed.
        SetConsolePrintHook(CollectConsole);
        ApplyTextureSettings(settings, device, TextureID{37}, c.dimension, c.hasMipMap, c.colorSpace, c.shadowMode,
                             c.npot);
        SetConsolePrintHook(nullptr);
        // Has to be an ASSERT, since the next line reads the first element.
        ASSERT_EQ(device.sent.size(), 1u);
        const SentParams& p = device.sent[0];
        EXPECT_EQ(p.id.m_ID, 37);
        EXPECT_EQ(p.dimension, c.dimension);
        EXPECT_EQ(p.desc.dimension, c.dimension);
        EXPECT_EQ(p.desc.filterMode, c.filterOut);
        EXPECT_EQ(p.desc.anisoLevel, c.anisoOut);
        EXPECT_EQ(p.desc.wrapU, c.wrapUOut);
        EXPECT_EQ(p.desc.wrapV, c.wrapVOut);
        EXPECT_EQ(p.desc.wrapW, c.wrapWOut);
        // Exact float comparison is right here because the bias is copied and never computed; the
        // first row sends -0.5 through.
        EXPECT_EQ(p.desc.mipBias, c.mipBias);
        EXPECT_EQ(p.desc.hasMipMap, c.hasMipMap ? 1 : 0);
        EXPECT_EQ(p.desc.colorSpace, c.colorSpace);
        EXPECT_EQ(p.desc.shadowSamplingMode, c.shadowMode);
        // The full text is compared, so the row with mirror once on both U and W also proves that
        // one call warns once and not once per axis. Rows without a fallback must print nothing.
        EXPECT_EQ(s_Printed, c.warned ? "WARNING: Using mirror once wrap mode which is not supported by the platform. "
                                        "Using mirror wrap mode instead.\n"
                                      : "");
    }
}

// The record is 40 bytes in the order the stream carries it: dimension,
// filter, three wraps, anisotropy, mip bias, the mip flag byte, colour
// space, shadow sampling mode.
TEST(TextureSamplerSettings, TheRecordKeepsItsFieldsInTheirOrder)
{
    // Seven 4-byte fields fill bytes 0 to 27, the flag takes byte 28, three bytes pad it, and two
    // more 4-byte fields end at 40.
    EXPECT_EQ(sizeof(TextureSamplerDesc), 40u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, dimension), 0u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, filterMode), 4u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, wrapU), 8u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, wrapV), 12u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, wrapW), 16u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, anisoLevel), 20u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, mipBias), 24u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, hasMipMap), 28u);
    // The flag is a single byte, yet the next field starts at 32 because of 4-byte alignment.
    // Widening the flag to four bytes would leave these offsets unchanged.
    EXPECT_EQ(offsetof(TextureSamplerDesc, colorSpace), 32u);
    EXPECT_EQ(offsetof(TextureSamplerDesc, shadowSamplingMode), 36u);
}

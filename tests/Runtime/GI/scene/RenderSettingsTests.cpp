// The scenes' render settings: fog constants and keyword of each mode, the
// ambient harmonics of each ambient mode, the consistency clamps, the stored
// form and the upgrades of older versions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
int g_OldVersion = 1;

// Older stored settings: a few fields under the names of their time.
class OldRenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OldRenderSettings, LevelGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldRenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(g_OldVersion);
        if (g_OldVersion <= 1)
            transfer.Transfer(ambient, "m_Ambient");
        else
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
            transfer.Transfer(mode, "m_AmbientMode");
        }
        transfer.Transfer(intensity, "m_AmbientSkyboxAmount");
        transfer.Transfer(reflection, "m_ReflectionIntensity");
        transfer.Transfer(mixed, "m_MixedShadowColor");
        transfer.Transfer(subtractive, "m_SubtractiveShadowColor");
    }
    ColorRGBAf ambient{0.2f, 0.3f, 0.4f, 1.0f};
    ColorRGBAf sky{0.6f, 0.6f, 0.6f, 1.0f};
    ColorRGBAf equator{0.4f, 0.4f, 0.4f, 1.0f};
    ColorRGBAf ground{0.2f, 0.2f, 0.2f, 1.0f};
    int32_t mode = kAmbientSkybox;
    float intensity = 0.5f;
    float reflection = 0.5f;
    ColorRGBAf mixed{0.1f, 0.2f, 0.3f, 1.0f};
    ColorRGBAf subtractive{0.9f, 0.9f, 0.9f, 1.0f};
};
} // namespace

ORVEX_DEFINE_OBJECT_CLASS(OldRenderSettings, "RenderSettings", "", 910, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldRenderSettings)

namespace
{
int g_ColorSpace = 0;
int TestColorSpace()
{
    return g_ColorSpace;
}

ObjectPtr<RenderSettings> FreshSettings()
{
    ObjectPtr<RenderSettings> s = MakeObject<RenderSettings>();
    s->Reset();
    return s;
}

TEST(RenderSettings, FogOfEachMode)
{
    struct Case
    {
        bool fog;
        int32_t mode;
        float start, end, density;
        float wantStart, wantEnd, wantDensity;
        float wantParams[4];
        const char* keyword;
    };
    const Case cases[] = {
        // Off, or on without a mode: far away, no parameters, no keyword.
        {false, kFogLinear, 0.0f, 100.0f, 0.02f, 10000.0f, 20000.0f, 0.0f, {0, 0, 0, 0}, nullptr},
        {true, kFogNone, 0.0f, 100.0f, 0.02f, 10000.0f, 20000.0f, 0.0f, {0, 0, 0, 0}, nullptr},
        // Linear 10..50: -1/40 and 50/40.
        {true,
         kFogLinear,
         10.0f,
         50.0f,
         0.02f,
         10.0f,
         50.0f,
         0.02f,
         {0.024022448f, 0.0288539f, -0.025f, 1.25f},
         "FOG_LINEAR"},
        // Linear with start equal to end: no inverse range.
        {true, kFogLinear, 20.0f, 20.0f, 0.02f, 20.0f, 20.0f, 0.02f, {0.024022448f, 0.0288539f, 0, 0}, "FOG_LINEAR"},
        {true, kFogExponential, 10.0f, 50.0f, 0.02f, 10.0f, 50.0f, 0.02f, {0.024022448f, 0.0288539f, 0, 0}, "FOG_EXP"},
        {true,
         kFogExponentialSquared,
         10.0f,
         50.0f,
         0.02f,
         10.0f,
         50.0f,
         0.02f,
         {0.024022448f, 0.0288539f, 0, 0},
         "FOG_EXP2"},
        {true, 7, 10.0f, 50.0f, 0.02f, 10.0f, 50.0f, 0.02f, {0.024022448f, 0.0288539f, 0, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<RenderSettings> s = FreshSettings();
        s->m_Fog = c.fog;
        s->m_FogMode = c.mode;
        s->m_LinearFogStart = c.start;
        s->m_LinearFogEnd = c.end;
        s->m_FogDensity = c.density;
        s->UpdateFog();
        const FogState& f = s->GetFogState();
        EXPECT_EQ(f.start, c.wantStart) << c.mode;
        EXPECT_EQ(f.end, c.wantEnd) << c.mode;
        EXPECT_EQ(f.density, c.wantDensity) << c.mode;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(f.params[i], c.wantParams[i], 1e-6f) << c.mode << " " << i;
        if (c.keyword)
            EXPECT_STREQ(f.keyword, c.keyword);
        else
            EXPECT_EQ(f.keyword, nullptr) << c.mode;
    }
    float amount[2];
    ComputeExp2FogAmount(0.5f, 4.0f, amount);
    EXPECT_NEAR(amount[0], 0.98168436f, 1e-6f);
    EXPECT_EQ(amount[1], 1.0f);
}

TEST(RenderSettings, AmbientProbeOfEachMode)
{
    // Flat red sky: only the constant red term.
    ObjectPtr<RenderSettings> s = FreshSettings();
    s->m_AmbientMode = kAmbientFlat;
    s->m_AmbientSkyColor = {1.0f, 0.0f, 0.0f, 1.0f};
    s->UpdateAmbientProbe();
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(s->GetRenderingAmbientProbe().sh[i], i == 0 ? 1.0f : 0.0f, 1e-6f) << i;
    // Skybox mode without a skybox material is the same as flat.
    s->m_AmbientMode = kAmbientSkybox;
    s->UpdateAmbientProbe();
    EXPECT_NEAR(s->GetRenderingAmbientProbe().sh[0], 1.0f, 1e-6f);
    EXPECT_NEAR(s->GetRenderingAmbientProbe().sh[1], 0.0f, 1e-6f);
    // Trilight, white sky, black equator, ground 0.5 (linear 0.2140411):
    // c0 = 2.956793 x 0.2820948 x 1.2140411, c1 = 2.956793 x 0.4886025 x 0.7859589,
    // c6 = -2.956793 x 0.3153916 x 1.2140411.
    s->m_AmbientMode = kAmbientTrilight;
    s->m_AmbientSkyColor = {1.0f, 1.0f, 1.0f, 1.0f};
    s->m_AmbientEquatorColor = {0.0f, 0.0f, 0.0f, 1.0f};
    s->m_AmbientGroundColor = {0.5f, 0.5f, 0.5f, 1.0f};
    s->UpdateAmbientProbe();
    const SphericalHarmonicsL2& p = s->GetRenderingAmbientProbe();
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(p.GetCoefficient(c, 0), 1.0126267f, 1e-5f);
        EXPECT_NEAR(p.GetCoefficient(c, 1), 1.1354720f, 1e-5f);
        EXPECT_NEAR(p.GetCoefficient(c, 2), 0.0f, 1e-6f);
        EXPECT_NEAR(p.GetCoefficient(c, 6), -1.1321511f, 1e-5f);
    }
    // A custom probe is taken as stored.
    s->m_AmbientMode = kAmbientCustom;
    s->m_AmbientProbe.sh[5] = 0.75f;
    s->UpdateAmbientProbe();
    EXPECT_EQ(s->GetRenderingAmbientProbe().sh[5], 0.75f);
    EXPECT_EQ(s->GetRenderingAmbientProbe().sh[0], 0.0f);
    // Without a skybox the indirect specular colour is black.
    s->UpdateIndirectSpecularColor();
    EXPECT_EQ(s->GetIndirectSpecularColor().r, 0.0f);
    EXPECT_EQ(s->GetIndirectSpecularColor().a, 1.0f);
    // Gamma project: the light-model ambient is the stored sky colour halved.
    s->m_AmbientSkyColor = {0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(s->GetLightModelAmbient().r, 0.25f);
    EXPECT_EQ(s->GetLightModelAmbient().a, 0.5f);
}

TEST(RenderSettings, ConsistencyClamps)
{
    ObjectPtr<RenderSettings> s = FreshSettings();
    s->m_FogDensity = 3.0f;
    s->m_HaloStrength = -1.0f;
    s->m_DefaultReflectionResolution = 0;
    s->m_LinearFogStart = 50.0f;
    s->m_LinearFogEnd = 10.0f;
    s->m_ReflectionBounces = 9;
    s->CheckConsistency();
    EXPECT_EQ(s->m_FogDensity, 1.0f);
    EXPECT_EQ(s->m_HaloStrength, 0.0f);
    EXPECT_EQ(s->m_DefaultReflectionResolution, 2);
    EXPECT_FLOAT_EQ(s->m_LinearFogEnd, 50.01f);
    EXPECT_EQ(s->m_ReflectionBounces, 5);
    s->m_FogDensity = NAN;
    s->m_ReflectionBounces = 0;
    s->CheckConsistency();
    EXPECT_EQ(s->m_FogDensity, 0.01f);
    EXPECT_EQ(s->m_ReflectionBounces, 1);
}

TEST(RenderSettingsStoredForm, RoundTripWithPaddingAndTheProbe)
{
    ObjectPtr<RenderSettings> stored = FreshSettings();
    stored->m_Fog = true;
    stored->m_FogMode = kFogLinear;
    stored->m_LinearFogEnd = 120.0f;
    stored->m_AmbientMode = kAmbientFlat;
    stored->m_AmbientSkyColor = {0.1f, 0.2f, 0.3f, 1.0f};
    stored->m_HaloStrength = 0.25f;
    stored->m_ReflectionBounces = 3;
    stored->m_AmbientProbe.sh[26] = 2.5f;
    stored->m_Sun = 0;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // fog 1 + 3; 16; 4 x 4; 3 x 16; 4; 4; 16; 12; 3 x 4; 12 + 12; 4 x 4; 12;
    // probe 108; 12; 12; 16.
    EXPECT_EQ(bytes.size(),
              4u + 16u + 16u + 48u + 4u + 4u + 16u + 12u + 12u + 24u + 16u + 12u + 108u + 12u + 12u + 16u);
    // The padding after the fog flag is written as zeros.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    ObjectPtr<RenderSettings> loaded = MakeObject<RenderSettings>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_TRUE(loaded->m_Fog);
    EXPECT_EQ(loaded->m_FogMode, kFogLinear);
    EXPECT_EQ(loaded->m_LinearFogEnd, 120.0f);
    EXPECT_EQ(loaded->m_AmbientMode, kAmbientFlat);
    EXPECT_EQ(loaded->m_AmbientSkyColor.g, 0.2f);
    EXPECT_EQ(loaded->m_HaloStrength, 0.25f);
    EXPECT_EQ(loaded->m_ReflectionBounces, 3);
    EXPECT_EQ(loaded->m_AmbientProbe.sh[26], 2.5f);
    EXPECT_EQ(loaded->m_AmbientProbe.sh[0], 0.0f);
    // The probe's coefficients carry two-character indices.
    const TypeTree tree = BuildTree(*stored);
    bool sawFive = false, sawFifteen = false;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        sawFive |= std::strcmp(it.Name(), "sh[ 5]") == 0;
        sawFifteen |= std::strcmp(it.Name(), "sh[15]") == 0;
    }
    EXPECT_TRUE(sawFive);
    EXPECT_TRUE(sawFifteen);
}

// Settings cut short are reported once by the reader; what they did not
// hold reads as zeros, which the consistency check brings into range.
TEST(RenderSettingsStoredForm, SettingsCutShortAreReportedAndKeptInRange)
{
    ObjectPtr<RenderSettings> stored = FreshSettings();
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Within the fog colour, within the ambient colours, within the probe.
    for (size_t keep : {size_t(10), size_t(60), size_t(200)})
    {
        ASSERT_LT(keep, bytes.size());
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        ObjectPtr<RenderSettings> loaded = FreshSettings();
        LogCapture log;
        ReadObject(*loaded, cut);
        loaded->CheckConsistency();
        EXPECT_NE(log.Take().find("is corrupted"), std::string::npos) << keep;
        EXPECT_GE(loaded->m_FogDensity, 0.0f) << keep;
        EXPECT_LE(loaded->m_FogDensity, 1.0f) << keep;
        EXPECT_GE(loaded->m_LinearFogEnd, loaded->m_LinearFogStart) << keep;
        EXPECT_GE(loaded->m_ReflectionBounces, 1) << keep;
        EXPECT_LE(loaded->m_ReflectionBounces, 5) << keep;
        EXPECT_GE(loaded->m_DefaultReflectionResolution, 2) << keep;
        EXPECT_GE(loaded->m_HaloStrength, 0.0f) << keep;
        EXPECT_LE(loaded->m_HaloStrength, 1.0f) << keep;
        for (float c : loaded->m_AmbientProbe.sh)
            EXPECT_TRUE(std::isfinite(c)) << keep;
    }
}

TEST(RenderSettingsStoredForm, OlderVersionsAreUpgraded)
{
    struct Case
    {
        int version;
        int32_t mode;
        int colorSpace;
        float wantIntensity, wantReflection;
        ColorRGBAf wantSky, wantEquator;
        int32_t wantMode;
        float wantSubtractiveR;
    };
    const float g05 = 0.73535698f; // 0.5 to gamma
    const Case cases[] = {
        // Version 1: the single ambient colour is flat ambient, then scaled by the intensity.
        {1, kAmbientSkybox, 0, 0.5f, g05, {0.1f, 0.15f, 0.2f, 0.5f}, {0.1f, 0.15f, 0.2f, 0.5f}, kAmbientFlat, 0.1f},
        // Version 2, gamma project: only the reflection intensity goes to
        // gamma; the colours are scaled by the intensity 0.5 (0.6 x 0.5 = 0.3,
        // 0.4 x 0.5 = 0.2, alpha 0.5).
        {2, kAmbientSkybox, 0, 0.5f, g05, {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}, kAmbientSkybox, 0.1f},
        // Version 3, flat ambient in a linear project: the sky takes the
        // equator's 0.4, the intensity goes to gamma and scales both.
        {3,
         kAmbientFlat,
         1,
         g05,
         g05,
         {0.4f * g05, 0.4f * g05, 0.4f * g05, g05},
         {0.4f * g05, 0.4f * g05, 0.4f * g05, g05},
         kAmbientFlat,
         0.1f},
        // Version 4 with flat ambient: the sky takes the equator colour.
        {4, kAmbientFlat, 0, 0.5f, g05, {0.2f, 0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}, kAmbientFlat, 0.1f},
        // Version 5 linear, skybox mode: the intensity goes to gamma before the scaling.
        {5,
         kAmbientSkybox,
         1,
         g05,
         g05,
         {0.6f * g05, 0.6f * g05, 0.6f * g05, g05},
         {0.4f * g05, 0.4f * g05, 0.4f * g05, g05},
         kAmbientSkybox,
         0.1f},
        // The same with trilight ambient: the intensity stays.
        {5, kAmbientTrilight, 1, 0.5f, g05, {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}, kAmbientTrilight, 0.1f},
        // Version 6 in a linear project: no gamma conversion any more; the
        // colours are still scaled by 0.5.
        {6, kAmbientSkybox, 1, 0.5f, 0.5f, {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}, kAmbientSkybox, 0.1f},
        // Version 7: only the mixed shadow colour moves over.
        {7, kAmbientSkybox, 0, 0.5f, 0.5f, {0.6f, 0.6f, 0.6f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, kAmbientSkybox, 0.1f},
        // Version 8 reads everything as stored.
        {8, kAmbientSkybox, 0, 0.5f, 0.5f, {0.6f, 0.6f, 0.6f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, kAmbientSkybox, 0.9f},
    };
    RegisterRenderSettingsFieldRenames();
    SetShaderColorSpaceQuery(&TestColorSpace);
    for (const Case& c : cases)
    {
        g_OldVersion = c.version;
        g_ColorSpace = c.colorSpace;
        ObjectPtr<OldRenderSettings> old = MakeObject<OldRenderSettings>();
        old->mode = c.mode;
        const std::vector<uint8_t> bytes = WriteObject(*old);
        ObjectPtr<RenderSettings> s = FreshSettings();
        ConvertRead(*s, BuildTree(*old), bytes);
        EXPECT_NEAR(s->m_AmbientIntensity, c.wantIntensity, 1e-5f) << c.version;
        EXPECT_NEAR(s->m_ReflectionIntensity, c.wantReflection, 1e-5f) << c.version;
        EXPECT_EQ(s->m_AmbientMode, c.wantMode) << c.version;
        EXPECT_NEAR(s->m_AmbientSkyColor.r, c.wantSky.r, 1e-5f) << c.version;
        EXPECT_NEAR(s->m_AmbientSkyColor.g, c.wantSky.g, 1e-5f) << c.version;
        EXPECT_NEAR(s->m_AmbientSkyColor.a, c.wantSky.a, 1e-5f) << c.version;
        EXPECT_NEAR(s->m_AmbientEquatorColor.b, c.wantEquator.b, 1e-5f) << c.version;
        EXPECT_NEAR(s->m_SubtractiveShadowColor.r, c.wantSubtractiveR, 1e-6f) << c.version;
    }
    SetShaderColorSpaceQuery(nullptr);
}
} // namespace

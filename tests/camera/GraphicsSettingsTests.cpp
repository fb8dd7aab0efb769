// Graphics settings: defaults, what resetting keeps, the builtin-shader index
// table, the platform defines, the stored form, and older data whose light
// flags are dropped.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/GameManager.h"
#include "engine/shaders/ShaderVariantCollection.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Data of stored version 10: the same leading fields and the two light flags set.
class OldGraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OldGraphicsSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldGraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // WriteObject and BuildTree both go through this function, so the order and names given here
    // are the old layout the conversion test reads back. Fields of the current settings that are
    // not listed here are absent from that data.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The version sent with the data marks it as version 10. Both light flags follow as true,
        // so a reader that took them over would be noticed.
        transfer.SetVersion(10);
        transfer.Transfer(deferred, "m_Deferred");
        transfer.Transfer(sortMode, "m_TransparencySortMode");
        transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
    BuiltinShaderSettings deferred;
    // 2 differs from the default sort mode of 0, so finding it after the conversion proves the
    // field was carried over and not just left at its default.
    int32_t sortMode = 2;
    bool linear = true;
    bool temperature = true;
};
} // namespace

// The name given here is that of the real settings class, not the C++ name, so this class stands
// in for it as the writer of older data.
ORVEX_DEFINE_OBJECT_CLASS(OldGraphicsSettings, "GraphicsSettings", "", 909, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldGraphicsSettings)

namespace
{
TEST(GraphicsSettingsTest, DefaultsAndWhatResettingKeeps)
{
    ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
    for (int type = 0; type < 8; ++type)
    {
        EXPECT_EQ(s->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        EXPECT_EQ(s->GetBuiltinShaderSettings(type).m_Shader.id, 0) << type;
    }
    EXPECT_EQ(s->GetTransparencySortAxis().z, 1.0f);
    // Every value below is moved off its default first. ApplyDefaults puts the mode back to 1 but
    // keeps the shader reference 77 and the always-included list, while the preloaded list, the
    // tiers and the sort mode go back to empty or 0.
    s->m_LightHalo.m_Mode = 0;
    s->m_LightHalo.m_Shader.id = 77;
    s->m_AlwaysIncludedShaders.push_back(ShaderReference{5});
    s->m_PreloadedShaders.resize_initialized(2, {});
    s->m_TierSettings[1].renderingPath = 3;
    s->m_TransparencySortMode = 3;
    s->ApplyDefaults();
    EXPECT_EQ(s->m_LightHalo.m_Mode, 1);
    EXPECT_EQ(s->m_LightHalo.m_Shader.id, 77);
    EXPECT_EQ(s->m_AlwaysIncludedShaders.size(), 1u);
    EXPECT_TRUE(s->m_PreloadedShaders.empty());
    EXPECT_EQ(s->m_TierSettings[1].renderingPath, 0);
    EXPECT_EQ(s->m_TransparencySortMode, 0);
}

TEST(GraphicsSettingsTest, BuiltinShaderIndexTable)
{
    ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
    // Indexes outside 0 to 7, here 8 and -1, fall back to the m_Deferred record. The addresses are
    // compared, so the accessor must return a reference into the settings object; a copy with
    // equal values would fail.
    const struct
    {
        int32_t type;
        BuiltinShaderSettings* record;
    } cases[] = {
        {0, &s->m_Deferred},           {1, &s->m_DeferredReflections}, {2, &s->m_LegacyDeferred},
        {3, &s->m_ScreenSpaceShadows}, {4, &s->m_DepthNormals},        {5, &s->m_MotionVectors},
        {6, &s->m_LightHalo},          {7, &s->m_LensFlare},           {8, &s->m_Deferred},
        {-1, &s->m_Deferred},
    };
    for (const auto& c : cases)
        EXPECT_EQ(&s->GetBuiltinShaderSettings(c.type), c.record) << c.type;
}

TEST(GraphicsSettingsTest, PlatformDefinesPickTheFirstMatchOrStay)
{
    ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
    // b and c share platform 11 and differ only in defines[1], 2 against 3. Reading 2 after the
    // selection shows that the earlier entry wins.
    PlatformShaderDefines a, b, c;
    a.shaderPlatform = 9;
    a.defines[0] = 1;
    b.shaderPlatform = 11;
    b.defines[1] = 2;
    c.shaderPlatform = 11;
    c.defines[1] = 3;
    for (const PlatformShaderDefines& d : {a, b, c})
        s->m_ShaderDefinesPerShaderCompiler.push_back(d);
    s->SelectPlatformShaderDefines(11);
    EXPECT_EQ(s->GetCurrentPlatformDefines().defines[1], 2u);
    // No entry has platform 4, so the selection made for 11 stays in place and is not cleared.
    s->SelectPlatformShaderDefines(4);
    EXPECT_EQ(s->GetCurrentPlatformDefines().shaderPlatform, 11);
}

TEST(GraphicsSettingsTest, StoredFormRoundTripsInStoredOrder)
{
    ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
    // The values set from here on differ from those of a fresh object, so each one found after
    // loading must have come from the bytes.
    s->m_DepthNormals.m_Mode = 0;
    s->m_PreloadedShaders.resize_initialized(1, {});
    s->m_TransparencySortAxis = {0, 1, 0};
    s->m_TierSettings[2].useHDR = true;
    PlatformShaderDefines d;
    d.shaderPlatform = 11;
    // The highest and the lowest bit are both set, so a narrowed value would not compare equal
    // after the round trip.
    d.defines[2] = 0x80000001u;
    s->m_ShaderDefinesPerShaderCompiler.push_back(d);
    s->m_LightsUseColorTemperature = true;
    const std::vector<uint8_t> bytes = WriteObject(*s);
    // 8 x 16 builtin records, 4 + 4 (two empty reference arrays; one entry adds 12),
    // 12 + 12, 4 + 12, 3 x 16 tiers, 4 + (4 + 3 x 8) defines, 2 flag bytes.
    EXPECT_EQ(bytes.size(), 128u + 8 + 12 + 24 + 16 + 48 + 32 + 2);
    ObjectPtr<GraphicsSettings> loaded = MakeObject<GraphicsSettings>();
    // The returned count equals the 270 bytes written, so reading consumes exactly what writing
    // produced. A field present on one side only would shift everything stored after it.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->m_DepthNormals.m_Mode, 0);
    EXPECT_EQ(loaded->m_MotionVectors.m_Mode, 1);
    EXPECT_EQ(loaded->m_PreloadedShaders.size(), 1u);
    EXPECT_EQ(loaded->m_TransparencySortAxis.y, 1.0f);
    EXPECT_TRUE(loaded->m_TierSettings[2].useHDR);
    ASSERT_EQ(loaded->m_ShaderDefinesPerShaderCompiler.size(), 1u);
    EXPECT_EQ(loaded->m_ShaderDefinesPerShaderCompiler[0].defines[2], 0x80000001u);
    EXPECT_TRUE(loaded->m_LightsUseColorTemperature);
    EXPECT_FALSE(loaded->m_LightsUseLinearIntensity);
}

TEST(GraphicsSettingsTest, ALoadedLightFlagThatDiffersRefreshesTheLightsOncePerFlag)
{
    // Being static, the counter can be used by the lambda below without a capture.
    static int s_Refreshes;
    SetGraphicsSettingsLightRefresh([] { ++s_Refreshes; });
    ObjectPtr<GraphicsSettings> stored = MakeObject<GraphicsSettings>();
    stored->m_LightsUseLinearIntensity = true;
    stored->m_LightsUseColorTemperature = true;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    struct Case
    {
        const char* what;
        bool linear, temperature;
        int refreshes;
    };
    // The stored flags are both true, so each flag that starts as false differs once: false and
    // false give 2 refreshes, true and false give 1. Refreshes are counted per flag, not per load.
    const Case cases[] = {
        {"both flags differ", false, false, 2}, {"one differs", true, false, 1}, {"both as loaded", true, true, 0}};
    for (const Case& c : cases)
    {
        ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
        s->m_LightsUseLinearIntensity = c.linear;
        s->m_LightsUseColorTemperature = c.temperature;
        // Reset after the flags are set up, so only refreshes caused by the read are counted.
        s_Refreshes = 0;
        EXPECT_EQ(ReadObject(*s, bytes), bytes.size()) << c.what;
        EXPECT_EQ(s_Refreshes, c.refreshes) << c.what;
        EXPECT_TRUE(s->m_LightsUseLinearIntensity && s->m_LightsUseColorTemperature) << c.what;
    }
    // The hook outlives this test, so it is cleared to keep later loads from calling the counter.
    SetGraphicsSettingsLightRefresh(nullptr);
}

TEST(GraphicsSettingsTest, VersionTenDataDropsTheLightFlags)
{
    ObjectPtr<OldGraphicsSettings> old = MakeObject<OldGraphicsSettings>();
    // Mode 0 differs from the default of 1, which lets the check below tell a converted value from
    // an untouched one.
    old->deferred.m_Mode = 0;
    const std::vector<uint8_t> bytes = WriteObject(*old);
    ObjectPtr<GraphicsSettings> s = MakeObject<GraphicsSettings>();
    // The tree describes the layout the bytes were written in. The whole size is returned, so the
    // bytes of the two dropped flags are still consumed.
    EXPECT_EQ(ConvertRead(*s, BuildTree(*old), bytes), bytes.size());
    EXPECT_EQ(s->m_Deferred.m_Mode, 0);
    EXPECT_EQ(s->m_TransparencySortMode, 2);
    EXPECT_FALSE(s->m_LightsUseLinearIntensity);
    EXPECT_FALSE(s->m_LightsUseColorTemperature);
    EXPECT_EQ(s->m_LensFlare.m_Mode, 1) << "absent fields keep their values";
}
// Once graphics are up, the settings' preloaded collections warm up when the
// first scene load begins, each that resolves, in order; a reference to
// nothing is passed over.
TEST(GraphicsSettingsTest, PreloadedCollectionsWarmUpBeforeTheFirstSceneLoad)
{
    ShaderVariantCollection* first = CreateObjectFromCode<ShaderVariantCollection>(kMemShader);
    ShaderVariantCollection* second = CreateObjectFromCode<ShaderVariantCollection>(kMemShader);
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
    // The unresolved id sits between the two real ones, so the second collection warms up only if
    // the loop goes on past a reference that finds nothing.
    settings->m_PreloadedShaders.resize_initialized(3, {});
    settings->m_PreloadedShaders[0].id = first->GetInstanceID();
    settings->m_PreloadedShaders[1].id = 987654321;
    settings->m_PreloadedShaders[2].id = second->GetInstanceID();
    // The start-up handler takes the settings from this manager slot, so they must be in place
    // before the graphics event is invoked.
    SetGameManager(kManagerGraphicsSettings, settings);

    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.engineGraphicsInitialized().Invoke();
    events.engineGraphicsInitialized().Invoke(); // graphics restarted: still once
    EXPECT_FALSE(first->IsWarmedUp()) << "nothing before the first scene load";
    // This count already includes the warm-up registered above. It is the baseline for the last
    // check, where a start-up without settings must not raise it.
    const int registered = events.beforeFirstSceneLoad().GetCount();
    events.beforeFirstSceneLoad().Invoke();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());

    // Without settings the start-up registers nothing more.
    SetGameManager(kManagerGraphicsSettings, nullptr);
    events.engineGraphicsInitialized().Invoke();
    EXPECT_EQ(events.beforeFirstSceneLoad().GetCount(), registered);
    // The manager slot was emptied before this point, so it never refers to a destroyed object.
    Object::DestroyObject(settings);
    Object::DestroyObject(first);
    Object::DestroyObject(second);
}

// When graphics start, the current defines become those of the shader
// platform the running renderer compiles for: the suite's device is
// renderer 0, whose programs are those of platform 20.
TEST(GraphicsSettingsTest, GraphicsStartUpPicksTheRunningRenderersPlatformDefines)
{
    // Platform 20 is the expected answer only for renderer 0, so on another device the test stops
    // here instead of failing on the values below.
    ASSERT_EQ(GetGfxDevice().GetRenderer(), 0);
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
    // The entry for platform 9 is added first, so a selection that just took the first entry would
    // give 9 and fail.
    PlatformShaderDefines other, running;
    other.shaderPlatform = 9;
    other.defines[0] = 5;
    running.shaderPlatform = 20;
    running.defines[2] = 7;
    settings->m_ShaderDefinesPerShaderCompiler.push_back(other);
    settings->m_ShaderDefinesPerShaderCompiler.push_back(running);
    SetGameManager(kManagerGraphicsSettings, settings);
    GetEngineEventCallbacks().engineGraphicsInitialized().Invoke();
    EXPECT_EQ(settings->GetCurrentPlatformDefines().shaderPlatform, 20);
    EXPECT_EQ(settings->GetCurrentPlatformDefines().defines[2], 7u);
    // Empties the slot before the settings are destroyed, so later start-up events do not reach
    // them.
    SetGameManager(kManagerGraphicsSettings, nullptr);
    Object::DestroyObject(settings);
}

} // namespace

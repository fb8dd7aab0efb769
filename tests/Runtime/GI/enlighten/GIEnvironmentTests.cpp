// The ambient environment the GI kit takes: its faces from flat and trilight
// ambient, its version hash, when it is lit in real time, and a system lit by
// it end to end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/ObjectDestruction.h"

namespace
{
struct Settings
{
    Settings()
    {
        render = CreateObjectFromCode<RenderSettings>();
        render->Reset();
        lightmaps = CreateObjectFromCode<LightmapSettings>();
        lightmaps->Reset();
    }
    ~Settings()
    {
        DestroyObjectWithChecks(render);
        DestroyObjectWithChecks(lightmaps);
    }
    RenderSettings* render;
    LightmapSettings* lightmaps;
};

TEST(GIEnvironment, FlatAndTrilightAmbientFillTheFaces)
{
    Settings s;
    const int n = 2;
    std::vector<float> out(6 * n * n * 4, -1.0f);
    // Flat: sRGB 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4 = 0.214041; alpha stays.
    s.render->m_AmbientMode = kAmbientFlat;
    s.render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.8f);
    ASSERT_TRUE(RenderGIEnvironment(s.render, n, out.data()));
    for (size_t i = 0; i < out.size(); i += 4)
    {
        EXPECT_NEAR(out[i], 0.214041f, 1e-5f) << i;
        EXPECT_NEAR(out[i + 2], 0.214041f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(out[i + 3], 0.8f) << i;
    }
    // Trilight: +Y the sky, -Y the ground, the rest the equator, through 8
    // bits: 0.5 is byte 128, 128 / 255 = 0.501961, decoded 0.215861.
    s.render->m_AmbientMode = kAmbientTrilight;
    s.render->m_AmbientSkyColor = ColorRGBAf(1, 0, 0, 1);
    s.render->m_AmbientEquatorColor = ColorRGBAf(0, 1, 0, 1);
    s.render->m_AmbientGroundColor = ColorRGBAf(0, 0, 0.5f, 0.3f);
    ASSERT_TRUE(RenderGIEnvironment(s.render, n, out.data()));
    const size_t face = n * n * 4;
    const float sky[4] = {1, 0, 0, 1}, equator[4] = {0, 1, 0, 1}, ground[4] = {0, 0, 0.215861f, 1};
    for (int f = 0; f < 6; ++f)
    {
        const float* want = f == 2 ? sky : f == 3 ? ground : equator;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[f * face + face - 4 + c], want[c], 1e-5f) << f << " " << c;
    }
    EXPECT_FALSE(RenderGIEnvironment(nullptr, n, out.data()));
}

TEST(GIEnvironment, TheVersionFollowsWhatTheFacesShow)
{
    Settings a, b;
    a.render->m_AmbientMode = b.render->m_AmbientMode = kAmbientTrilight;
    b.render->m_AmbientIntensity = 3; // trilight faces do not scale
    EXPECT_EQ(GetGIEnvironmentHash(a.render), GetGIEnvironmentHash(b.render));
    b.render->m_AmbientGroundColor.g = 0.9f;
    EXPECT_NE(GetGIEnvironmentHash(a.render), GetGIEnvironmentHash(b.render));
    // Flat ambient reads only the sky.
    a.render->m_AmbientMode = b.render->m_AmbientMode = kAmbientFlat;
    EXPECT_EQ(GetGIEnvironmentHash(a.render), GetGIEnvironmentHash(b.render));
    b.render->m_AmbientSkyColor.r = 0.9f;
    EXPECT_NE(GetGIEnvironmentHash(a.render), GetGIEnvironmentHash(b.render));
    // A black sky hashes only the mode and the constant: still a version.
    a.render->m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    EXPECT_TRUE(GetGIEnvironmentHash(a.render).IsValid());
    EXPECT_FALSE(GetGIEnvironmentHash(nullptr).IsValid());

    struct Case
    {
        bool realtime;
        uint32_t mode;
        bool baked;
        bool lit;
    };
    const Case cases[] = {
        {true, 0, true, true}, {true, 1, true, false}, {true, 1, false, true}, {false, 0, false, false}};
    for (const Case& c : cases)
    {
        GISettings g;
        g.m_EnableRealtimeLightmaps = c.realtime;
        g.m_EnvironmentLightingMode = c.mode;
        g.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(IsGIEnvironmentRealtime(g), c.lit) << c.realtime << c.mode << c.baked;
    }
}

// One point facing +Z, albedo 1, seen by the one output texel at weight 1:
// its irradiance is the environment's value, 0.214041 for a flat sky of 0.5.
// Once the environment is baked (mode 1 with baked lightmaps) it is removed
// and the texel goes dark.
TEST(GIEnvironment, ASystemIsLitByTheEnvironmentUntilItIsRemoved)
{
    Settings s;
    s.render->m_AmbientMode = kAmbientFlat;
    s.render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    SetGameManager(kManagerRenderSettings, s.render);
    SetGameManager(kManagerLightmapSettings, s.lightmaps);
    Enlighten::InputWorkspace input;
    input.guid = Geo::GeoGuid{3, 3};
    input.points.resize(1);
    Enlighten::RadSystemCore core;
    core.guid = input.guid;
    core.outputWidth = core.outputHeight = 1;
    core.texelStart = {0, 1};
    core.entries = {{0, 1.0f}};
    {
        EnlightenRuntimeManager m(1, 0);
        GISystemData data;
        data.radiosityHash = Hash128(3, 4);
        data.input = &input;
        data.core = &core;
        ASSERT_TRUE(m.AddSystem(data));
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo = {1, 1, 1, 0};
        albedo.emission = {0, 0, 0, 0};
        m.SetSystemAlbedo(data.radiosityHash, albedo);
        auto red = [&]
        {
            uint32_t packed;
            std::memcpy(&packed, m.GetSystemOutput(data.radiosityHash)->data(), 4);
            float rgb[3];
            Enlighten::DecodeRGB9E5(packed, rgb);
            return rgb[0];
        };
        m.FrameStep();
        m.Flush();
        EXPECT_EQ(m.GetEnvironmentVersion(), GetGIEnvironmentHash(s.render));
        EXPECT_NEAR(red(), 0.214041f, 1e-3f);
        s.lightmaps->GetWritableGISettings().m_EnvironmentLightingMode = 1;
        m.FrameStep();
        m.Flush();
        EXPECT_FALSE(m.GetEnvironmentVersion().IsValid());
        EXPECT_EQ(red(), 0.0f);
    }
    SetGameManager(kManagerRenderSettings, nullptr);
    SetGameManager(kManagerLightmapSettings, nullptr);
}
} // namespace

namespace
{
// The same one-point system under a new thread count, output format and
// lightmaps mode: each makes a new update manager that holds the system
// again, solves it again and writes the new format.
TEST(EnlightenUpdateManager, ANewThreadCountFormatOrModeMakesANewKit)
{
    Settings s;
    s.render->m_AmbientMode = kAmbientFlat;
    s.render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    SetGameManager(kManagerRenderSettings, s.render);
    SetGameManager(kManagerLightmapSettings, s.lightmaps);
    Enlighten::InputWorkspace input;
    input.guid = Geo::GeoGuid{5, 5};
    input.points.resize(1);
    Enlighten::RadSystemCore core;
    core.guid = input.guid;
    core.outputWidth = core.outputHeight = 1;
    core.texelStart = {0, 1};
    core.entries = {{0, 1.0f}};
    {
        EnlightenRuntimeManager m(4, 50);
        GISystemData data;
        data.radiosityHash = Hash128(5, 6);
        data.input = &input;
        data.core = &core;
        ASSERT_TRUE(m.AddSystem(data));
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo = {1, 1, 1, 0};
        albedo.emission = {0, 0, 0, 0};
        m.SetSystemAlbedo(data.radiosityHash, albedo);
        m.FrameStep();
        m.Flush();
        EXPECT_EQ(m.GetWorkerThreadCount(), 2);
        // A kit counts the updates it ran from its own start.
        auto updatesRun = [&] { return m.GetKitUpdatesRun(); };
        EXPECT_EQ(updatesRun(), 1);

        m.SetCpuUsagePercent(100); // 4 x 1 = 4 threads
        m.FrameStep();
        m.Flush();
        EXPECT_EQ(m.GetWorkerThreadCount(), 4);
        EXPECT_EQ(updatesRun(), 1);
        EXPECT_TRUE(m.HasSystem(data.radiosityHash));
        EXPECT_EQ(m.GetEnvironmentVersion(), GetGIEnvironmentHash(s.render)) << "sent again";

        // RGBM with range 5: a = ceil(255 x 0.214041 / 5) = ceil(10.92) = 11.
        m.SetOutputFormat(EnlightenRuntimeManager::kOutputRGBM);
        m.FrameStep();
        m.Flush();
        EXPECT_EQ((*m.GetSystemOutput(data.radiosityHash))[3], 11);

        EXPECT_EQ(updatesRun(), 1);
        s.lightmaps->SetLightmapsMode(s.lightmaps->GetLightmapsMode() == 0 ? 1 : 0);
        m.FrameStep();
        m.Flush();
        EXPECT_EQ(updatesRun(), 1);
        m.FrameStep(); // nothing changed since: the same kit
        m.Flush();
        EXPECT_EQ(updatesRun(), 2);
        EXPECT_EQ(m.GetUpdateCount(), 5);
    }
    SetGameManager(kManagerRenderSettings, nullptr);
    SetGameManager(kManagerLightmapSettings, nullptr);
}
} // namespace

// The real-time GI runtime over the GI kit: output wrappers, the worker
// threads, what it sends of lights and solve settings, and whole frames
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenUpdates.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using gitest::LightFixture;

TEST(EnlightenOutputWrappers, AWrapperOwnsItsUpdaterAndANullUpdaterGivesNoWrapper)
{
    uint8_t texels[16] = {};
    OrvexGPUTextureUpdater* updater = CreateGPUTextureUpdater(Enlighten::kTextureFormatRGB9E5, 8, texels, 2, 2, 1, 0);
    EXPECT_EQ(updater->GetTexelAddress(), texels);
    EXPECT_EQ(updater->GetRowBytes(), 8);
    EXPECT_EQ(updater->GetLockedMipLevel(), 0);
    EXPECT_EQ(updater->GetMipLevelCount(), 1);
    EXPECT_TRUE(updater->IsFormat(Enlighten::kTextureFormatRGB9E5));
    EXPECT_FALSE(updater->IsFormat(Enlighten::kTextureFormatRGBM));
    OrvexGPUTexture* texture = CreateGPUTexture(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater(), updater);
    texture->Release(); // frees the updater with it; the leak check sees one of each
    EXPECT_EQ(CreateGPUTexture(nullptr), nullptr);
}

TEST(EnlightenThreads, TheWorkerThreadCountFollowsTheCpuUsage)
{
    struct Case
    {
        int32_t processors;
        float usage;
        int32_t threads;
    };
    const Case cases[] = {{4, 100, 4}, {4, 0, 1}, {8, 50, 4}, {1, 100, 1}, {4, 30, 1}, {4, 150, 4}, {6, 40, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGIWorkerThreadCount(c.processors, c.usage), c.threads) << c.processors << " " << c.usage;
}

// Three tasks on three threads each run to their end; a fourth task beyond
// the threads runs in the caller.
TEST(EnlightenThreads, TheThreadGroupRunsOneTaskPerThreadToItsEnd)
{
    HLRTThreadGroup group(3);
    group.CreateThreads();
    struct Count
    {
        std::atomic<int32_t> steps{0};
        int32_t limit = 0;
    };
    Count counts[4];
    Enlighten::Task tasks[4];
    for (int i = 0; i < 4; ++i)
    {
        counts[i].limit = 5 + i;
        tasks[i].data = &counts[i];
        tasks[i].step = [](void* data)
        {
            auto* c = static_cast<Count*>(data);
            return ++c->steps < c->limit;
        };
    }
    for (int round = 1; round <= 2; ++round)
    {
        for (Count& c : counts)
            c.steps = 0;
        group.RunTasks(tasks, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(counts[i].steps.load(), 5 + i) << "round " << round;
    }
    group.DestroyThreads();
}

TEST(EnlightenUpdates, TheFalloffTableFollowsTheLightsFalloff)
{
    const float* t = GetInputLightFalloffTable();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_EQ(t[15], 1.0f);
    // d_8 = 0.25: 1 / (1 + 25 x 0.0625) = 0.390244. d_2^2 = 0.464286: 1 / (1 + 11.60714) = 0.0793201.
    EXPECT_NEAR(t[8], 0.390244f, 1e-5f);
    EXPECT_NEAR(t[2], 0.0793201f, 1e-5f);
    for (int i = 2; i < 15; ++i)
        EXPECT_LT(t[i], t[i + 1]) << i;
}

TEST_F(LightFixture, LightRecordsTakeTheirKindColourAndCone)
{
    struct Case
    {
        int32_t type;
        bool send;
        Enlighten::LightKind kind;
    };
    for (const Case c : {Case{0, true, Enlighten::kLightSpot}, Case{1, true, Enlighten::kLightDirectional},
                         Case{2, true, Enlighten::kLightPoint}, Case{3, false, Enlighten::kLightDirectional}})
    {
        Light* light = MakeLight(c.type, Vector3f{1, 2, 3});
        light->SetColor(ColorRGBAf(0.5f, 1.0f, 0.0f, 1.0f));
        light->SetSpotAngle(90.0f);
        const GILightRecord r = MakeGILightRecord(light->GetSharedData(), false);
        EXPECT_EQ(r.send, c.send) << c.type;
        if (!r.send)
            continue;
        EXPECT_EQ(r.kind, c.kind);
        // 0.5 from gamma to linear: ((0.5 + 0.055) / 1.055)^2.4 = 0.214041.
        EXPECT_NEAR(r.light.colour[0], 0.214041f, 1e-5f);
        EXPECT_EQ(r.light.colour[1], 1.0f);
        EXPECT_EQ(r.light.colour[2], 0.0f);
        EXPECT_EQ(r.light.colour[3], 1.0f);
        if (c.type == 1)
            continue;
        EXPECT_EQ(r.light.position[0], 1.0f);
        EXPECT_EQ(r.light.position[2], 3.0f);
        // The GI runtime's table, which the light refers to.
        EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
        EXPECT_EQ(r.light.falloffTable, gi ? gi->GetLightFalloffTable()->data : GetInputLightFalloffTable());
        if (c.type == 0)
        {
            // Outer pi / 2; inner 2 atan(0.71875 tan(pi / 4)) = 2 x 0.62320 = 1.24640.
            EXPECT_NEAR(r.light.outerAngle, 1.5707964f, 1e-6f);
            EXPECT_NEAR(r.light.innerAngle, 1.24640f, 1e-4f);
            EXPECT_EQ(r.light.direction[2], 1.0f); // along +Z
        }
    }
}

TEST_F(LightFixture, ALightsKeyChangesWithWhatItsRecordHolds)
{
    Light* light = MakeLight(2, Vector3f{0, 0, 0});
    auto key = [&] { return GetGILightKey(light->GetSharedData(), false, false); };
    const Hash128 first = key();
    EXPECT_EQ(key(), first);
    light->SetColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    const Hash128 recoloured = key();
    EXPECT_NE(recoloured, first);
    light->SetRange(3.0f);
    EXPECT_NE(key(), recoloured);
}

// The GI state hash worked by its recipe: the pieces appended in order to
// the running pair of seeds from (0, 0); the key hashes the mode word on it.
TEST_F(LightFixture, ALightsGIStateIsItsPiecesHashedInOrder)
{
    Light* light = MakeLight(2, Vector3f{1, 2, 3});
    light->SetRange(5.0f);
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(2.0f);
    light->SetShadowType(1);
    light->FlushTransformChanges();
    const SharedLightData& data = light->GetSharedData();

    uint64_t a = 0, b = 0;
    auto append = [&](const void* bytes, size_t size) { SpookyHash::Hash128(bytes, size, &a, &b); };
    const int32_t type = 2;
    append(&type, 4);
    // World to local without scale: the identity less the position, stored
    // by columns; each element x 1000 + 0.5, truncated (-1 gives -999).
    const int32_t quantised[16] = {1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, -999, -1999, -2999, 1000};
    uint64_t ma = 0, mb = 0;
    SpookyHash::Hash128(quantised, 64, &ma, &mb);
    const uint64_t matrixDigest[2] = {ma, mb};
    append(matrixDigest, 16);
    const float range = 5.0f, angle = data.spotAngle, colour[4] = {0.5f, 0.25f, 1.0f, 1.0f}, intensity = 2.0f,
                bounce = 1.0f, temperature = data.colorTemperature;
    const int32_t shadows = 1;
    append(&range, 4);
    append(&angle, 4);
    append(colour, 16);
    append(&intensity, 4);
    append(&bounce, 4);
    append(&shadows, 4);
    append(&temperature, 4);
    const uint8_t flags[2] = {1, 0}; // linear intensity on, colour temperature off
    append(&flags[0], 1);
    append(&flags[1], 1);
    const uint8_t zeros[8] = {};
    append(zeros, 4);
    append(zeros, 4);
    append(zeros, 8);
    EXPECT_EQ(GetLightGIStateHash(data, true, false), Hash128(a, b));
    const int32_t mode = 0x10001; // a real-time light with no baking output
    append(&mode, 4);
    EXPECT_EQ(GetGILightKey(data, true, false), Hash128(a, b));
}

// What makes the kit see a new light: every hashed property, the
// placement (but not where a directional light stands) and the two flags.
TEST_F(LightFixture, TheGIKeyChangesWithEveryHashedPropertyAndNotWithADirectionalLightsPosition)
{
    struct Case
    {
        const char* what;
        int32_t type;
        void (*change)(Light&);
        bool linear, temperature;
        bool changes;
    };
    const Case cases[] = {
        {"shadow type", 2, [](Light& l) { l.SetShadowType(2); }, false, false, true},
        {"colour temperature", 2,
         [](Light& l)
         {
             l.EnsureUniqueSharedData();
             l.GetSharedDataPtr()->colorTemperature = 3000.0f;
         },
         false, false, true},
        {"intensity", 2, [](Light& l) { l.SetIntensity(3.0f); }, false, false, true},
        {"spot angle", 0, [](Light& l) { l.SetSpotAngle(50.0f); }, false, false, true},
        {"a point light moved", 2,
         [](Light& l) {
             l.GetGameObject().GetTransformPtr()->SetPosition({4, 0, 0});
         },
         false, false, true},
        {"a directional light moved", 1,
         [](Light& l) {
             l.GetGameObject().GetTransformPtr()->SetPosition({4, 0, 0});
         },
         false, false, false},
        {"a directional light turned", 1,
         [](Light& l)
         { l.GetGameObject().GetTransformPtr()->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f)); },
         false, false, true},
        {"linear intensity flag", 2, [](Light&) {}, true, false, true},
        {"colour temperature flag", 2, [](Light&) {}, false, true, true},
        {"culling mask", 2, [](Light& l) { l.SetCullingMask(1); }, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light* light = MakeLight(c.type, Vector3f{1, 2, 3});
        light->FlushTransformChanges();
        const Hash128 before = GetGILightKey(light->GetSharedData(), false, false);
        c.change(*light);
        light->FlushTransformChanges();
        const Hash128 after = GetGILightKey(light->GetSharedData(), c.linear, c.temperature);
        EXPECT_EQ(after != before, c.changes);
    }
}

TEST_F(LightFixture, TheGIBakeMaskFollowsTheLightsModeAndTheBakeKind)
{
    struct Case
    {
        int32_t type, lightmapping, shadows, kind;
        uint32_t mask;
    };
    const Case cases[] = {
        {3, 4, 0, 0, 0x20002}, // area
        {2, 1, 1, 2, 0x20008}, {2, 1, 0, 2, 0x20001}, {2, 1, 0, 1, 0x20004}, {2, 1, 0, 0, 0x20001},
        {2, 1, 0, 5, 0x10001}, {2, 2, 0, 0, 0x20002}, {2, 4, 1, 2, 0x10001}, // real-time
    };
    for (const Case& c : cases)
    {
        Light* light = MakeLight(c.type, Vector3f{0, 0, 0});
        light->EnsureUniqueSharedData();
        light->GetSharedDataPtr()->lightmapping = c.lightmapping;
        light->SetShadowType(c.shadows);
        EXPECT_EQ(GetLightGIBakeMask(light->GetSharedData(), c.kind), c.mask)
            << c.type << " " << c.lightmapping << " " << c.shadows << " " << c.kind;
    }
}

// Scene lights that are on, on active objects, lit, with the real-time bit.
TEST_F(LightFixture, OnlyLitSceneLightsThatAreOnAndShareTheMaskAreCollected)
{
    Light* lit = MakeLight(2, Vector3f{0, 0, 0});
    Light* dark = MakeLight(2, Vector3f{0, 0, 0});
    dark->SetIntensity(0.0f);
    Light* off = MakeLight(2, Vector3f{0, 0, 0});
    Light* hidden = MakeLight(2, Vector3f{0, 0, 0});
    Light* baked = MakeLight(2, Vector3f{0, 0, 0});
    baked->SetLightmappingMask(0x20002);
    Light* asset = MakeLight(2, Vector3f{0, 0, 0});
    asset->SetIsPersistent(true); // an asset's light, not the scene's
    std::vector<Light*> found;
    EXPECT_EQ(CollectGILights(found, 0x10000u), 3);
    // Switched off or on an inactive object, a light leaves the manager's
    // list or is passed over.
    off->SetEnabled(false);
    hidden->GetGameObject().Deactivate();
    found.clear();
    EXPECT_EQ(CollectGILights(found, 0x10000u), 1);
    EXPECT_EQ(found, std::vector<Light*>{lit});
    // Dark lights count when they are not skipped; the baked one answers its own bit.
    found.clear();
    EXPECT_EQ(CollectGILights(found, 0x10000u, false, false, 0), 2);
    found.clear();
    EXPECT_EQ(CollectGILights(found, 0x20000u), 1);
    EXPECT_EQ(found, std::vector<Light*>{baked});
    hidden->GetGameObject().Activate();
    asset->SetIsPersistent(false);
}

TEST(EnlightenUpdates, SolveParametersAreSentWhenTheyChangeOrAreForced)
{
    Enlighten::UpdateManagerProperties properties;
    Enlighten::MultithreadCpuUpdateManager kit(properties);
    GISolveState state;
    GISettings gi;
    EXPECT_TRUE(UpdateSolveParameters(kit, state, &gi, false)); // nothing sent yet
    EXPECT_EQ(state.sent.version, 2);
    EXPECT_EQ(state.sent.fifth, 0.2f);
    EXPECT_EQ(state.sent.flags, 0x3C);
    EXPECT_FALSE(UpdateSolveParameters(kit, state, &gi, false));
    gi.m_AlbedoBoost = 3; // not one of the solve's values
    EXPECT_FALSE(UpdateSolveParameters(kit, state, &gi, false));
    EXPECT_TRUE(UpdateSolveParameters(kit, state, &gi, true));
    gi.m_BounceScale = 0.5f;
    EXPECT_TRUE(UpdateSolveParameters(kit, state, &gi, false));
    EXPECT_EQ(state.sent.bounceScale, 0.5f);
    EXPECT_TRUE(UpdateSolveParameters(kit, state, nullptr, false));
    EXPECT_EQ(state.sent.bounceScale, 1.0f); // without settings: 1, 1 and 1
}

// A white wall (point 1, albedo 0.5, facing -Z) lit by a directional light
// along +Z, seen by output texel 0 at weight 0.5: with indirect scale 1 the
// texel is 0.5 x 0.5 x the light's linear colour.
struct WallScene
{
    Enlighten::InputWorkspace input;
    Enlighten::RadSystemCore core;
    Enlighten::SystemAlbedoData albedo;
    GISystemData data;
    WallScene()
    {
        input.guid = Geo::GeoGuid{7, 7};
        Enlighten::InputPoint panel, wall;
        wall.albedoTexel = 1;
        wall.normal[2] = -1;
        input.points = {panel, wall};
        core.guid = input.guid;
        core.outputWidth = 2;
        core.outputHeight = 1;
        core.texelStart = {0, 1, 1};
        core.entries = {{1, 0.5f}};
        albedo.albedo = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0};
        albedo.emission = {0, 0, 0, 0, 0, 0, 0, 0};
        data.radiosityHash = Hash128(0x1234, 0x5678);
        data.input = &input;
        data.core = &core;
    }
};

float TexelRed(const EnlightenRuntimeManager& m, const Hash128& hash)
{
    const dynamic_array<uint8_t>* texels = m.GetSystemOutput(hash);
    uint32_t packed;
    std::memcpy(&packed, texels->data(), 4);
    float rgb[3];
    Enlighten::DecodeRGB9E5(packed, rgb);
    return rgb[0];
}

// A change the kit's light record does not show (the shadow type) still
// gives the light a new key: it is removed and sent again.
TEST_F(LightFixture, ALightWhoseShadowTypeChangesIsSentAgainUnderANewKey)
{
    WallScene scene;
    EnlightenRuntimeManager manager(4, 50);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    Light* light = MakeLight(1, Vector3f{0, 0, -5});
    manager.FrameStep();
    manager.Flush();
    ASSERT_EQ(manager.GetLightsPresentCount(), 1u);
    const Hash128 before = manager.GetLightsPresent()[0].first;
    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetLightsPresent()[0].first, before); // nothing changed, nothing sent
    light->SetShadowType(2);
    manager.FrameStep();
    manager.Flush();
    ASSERT_EQ(manager.GetLightsPresentCount(), 1u);
    EXPECT_NE(manager.GetLightsPresent()[0].first, before);
    EXPECT_EQ(manager.GetLightsPresent()[0].second, light->GetInstanceID());
}

// With the graphics settings' linear intensity a light of colour 0.5 and
// intensity 2 sends 2 x toLinear(0.5) = 0.428082 (the wall shows a quarter of
// it, 0.107020); without, toLinear(2 x 0.5) = 1 (the wall shows 0.25).
TEST_F(LightFixture, TheLightsColourFollowsTheGraphicsSettingsIntensityRule)
{
    WallScene scene;
    GraphicsSettings* graphics = CreateObjectFromCode<GraphicsSettings>();
    SetGameManager(kManagerGraphicsSettings, graphics);
    struct Case
    {
        bool linear;
        float red;
    };
    for (const Case c : {Case{true, 0.107020f}, Case{false, 0.25f}})
    {
        SCOPED_TRACE(c.linear);
        graphics->m_LightsUseLinearIntensity = c.linear;
        EnlightenRuntimeManager manager(4, 50);
        ASSERT_TRUE(manager.AddSystem(scene.data));
        ASSERT_TRUE(manager.SetSystemAlbedo(scene.data.radiosityHash, scene.albedo));
        Light* light = MakeLight(1, Vector3f{0, 0, -5});
        light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        light->SetIntensity(2.0f);
        manager.FrameStep();
        manager.Flush();
        EXPECT_EQ(manager.GetLinearLightIntensity(), c.linear);
        EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), c.red, 2e-4f);
        light->GetGameObject().Deactivate();
    }
    SetGameManager(kManagerGraphicsSettings, nullptr);
    Object::DestroyObject(graphics);
}

// The output updaters carry the project's colour space: gamma 0, linear 1,
// -1 while the project has none.
TEST_F(LightFixture, ASystemsOutputUpdatersCarryTheActiveColourSpace)
{
    WallScene scene;
    struct Case
    {
        int (*query)();
        int32_t expected;
    };
    const Case cases[] = {{[] { return 0; }, 0}, {[] { return 1; }, 1}, {nullptr, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        SetShaderColorSpaceQuery(c.query);
        EnlightenRuntimeManager manager(4, 50);
        ASSERT_TRUE(manager.AddSystem(scene.data));
        for (int32_t kind = 0; kind < 2; ++kind)
        {
            OrvexGPUTexture* texture = manager.GetSystemOutputTexture(scene.data.radiosityHash, kind);
            ASSERT_NE(texture, nullptr);
            const auto* updater = static_cast<const OrvexGPUTextureUpdater*>(texture->GetTextureUpdater());
            EXPECT_EQ(updater->GetColorSpace(), c.expected);
            EXPECT_EQ(updater->GetKind(), kind);
        }
    }
    SetShaderColorSpaceQuery(nullptr);
}

TEST_F(LightFixture, EachFrameSendsTheLightsThatChangedAndSolves)
{
    WallScene scene;
    EnlightenRuntimeManager manager(4, 50);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    EXPECT_EQ(manager.GetWorkerThreadCount(), 2);
    ASSERT_TRUE(manager.SetSystemAlbedo(scene.data.radiosityHash, scene.albedo));
    Light* light = MakeLight(1, Vector3f{0, 0, -5});

    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetLightsPresentCount(), 1u);
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.25f, 1e-4f);
    EXPECT_TRUE(manager.TakeSystemOutputDirty(scene.data.radiosityHash));
    EXPECT_FALSE(manager.TakeSystemOutputDirty(scene.data.radiosityHash));
    manager.FrameStep(); // the outputs were taken and the solution holds
    EXPECT_TRUE(manager.AreGIOutputsReady());
    manager.Flush();

    // A new colour goes under a new key; the old one is removed: 0.25 x 0.214041.
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetLightsPresentCount(), 1u);
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.0535103f, 2e-4f);

    // An area light takes no part: the light is removed and the wall goes dark.
    light->SetType(3);
    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetLightsPresentCount(), 0u);
    EXPECT_EQ(TexelRed(manager, scene.data.radiosityHash), 0.0f);
    EXPECT_EQ(manager.GetUpdateCount(), 4);

    manager.RemoveSystem(scene.data.radiosityHash);
    EXPECT_EQ(manager.GetSystemOutput(scene.data.radiosityHash), nullptr);
}

// Force convergence: a frame gives each system one counted update and waits
// until none has one pending, so the solution is there when the step returns
// (no flush by the caller); one system takes one request per frame.
TEST_F(LightFixture, AForcedFrameReturnsWithTheSolutionInPlace)
{
    WallScene scene;
    EnlightenRuntimeManager manager(4, 50);
    EXPECT_FALSE(manager.GetForceConvergence());
    manager.SetForceConvergence(true);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    ASSERT_TRUE(manager.SetSystemAlbedo(scene.data.radiosityHash, scene.albedo));
    Light* light = MakeLight(1, Vector3f{0, 0, -5});

    manager.FrameStep();
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.25f, 1e-4f);
    EXPECT_EQ(manager.GetUpdateCount(), 1);

    // Half the colour: 0.25 x 0.214041 as in the unforced frames above.
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    manager.FrameStep();
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.0535103f, 2e-4f);
    EXPECT_EQ(manager.GetUpdateCount(), 2);
    manager.Flush();
}

TEST_F(LightFixture, WithRealtimeLightmapsOffAFrameDoesNothing)
{
    WallScene scene;
    EnlightenRuntimeManager manager(2, 100);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    MakeLight(1, Vector3f{0, 0, -5});
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    settings->GetWritableGISettings().m_EnableRealtimeLightmaps = false;
    SetGameManager(kManagerLightmapSettings, settings);
    ASSERT_EQ(GetLightmapSettings(), settings);
    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetUpdateCount(), 0);
    EXPECT_EQ(manager.GetLightsPresentCount(), 0u);
    settings->GetWritableGISettings().m_EnableRealtimeLightmaps = true;
    settings->GetWritableGISettings().m_IndirectOutputScale = 2;
    manager.SetSystemAlbedo(scene.data.radiosityHash, scene.albedo);
    manager.FrameStep();
    manager.Flush();
    EXPECT_EQ(manager.GetUpdateCount(), 1);
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.5f, 1e-4f); // 2 x 0.25
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
}

TEST(EnlightenRuntime, ASystemWithoutDataIsRefused)
{
    EnlightenRuntimeManager manager(1, 100);
    GISystemData empty;
    empty.radiosityHash = Hash128(0, 0xAB);
    LogCapture log;
    EXPECT_FALSE(manager.AddSystem(empty));
    EXPECT_EQ(log.Take(),
              "Error adding Enlighten system data: 0000000000000000ab00000000000000. RadiosityData is missing.\n");
    EXPECT_EQ(manager.GetSystemCount(), 0u);
    EXPECT_EQ(manager.GetUpdateManager(), nullptr);
}
// The material queue: a system added is queued once for its meta pass;
// UpdateAllMaterials queues every registered system again and a renderer of
// the mapping queues its own; removal takes the system out. A draw that
// cannot be made (no lightmap settings, no device) drops the system without
// sending anything, and sending what was never drawn is refused.
TEST_F(LightFixture, SystemsQueueTheirMaterialsAndSendOnlyWhatWasDrawn)
{
    WallScene scene;
    EnlightenRuntimeManager manager(1, 100);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    const Hash128 guid(7, 7);
    ASSERT_EQ(manager.GetMaterialQueue(), std::vector<Hash128>{guid});
    manager.UpdateAllMaterials();
    EXPECT_EQ(manager.GetMaterialQueue(), std::vector<Hash128>{guid});

    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenRendererInformation renderer;
    renderer.renderer = 42;
    mapping.m_Renderers.push_back(renderer);
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.inputSystemHash = Hash128(9, 9);
    mapping.m_Systems.push_back(system);
    mapping.RebuildRendererIndex();
    SetGameManager(kManagerLightmapSettings, settings);
    EXPECT_TRUE(manager.UpdateMaterialsForRenderer(42));
    EXPECT_FALSE(manager.UpdateMaterialsForRenderer(43));
    // Ascending by the first word, then the second.
    EXPECT_EQ(manager.GetMaterialQueue(), (std::vector<Hash128>{guid, Hash128(9, 9)}));

    // Neither can be drawn here (the wall is not in the mapping; the other
    // system is not registered): both leave the queue, nothing is sent.
    // With no time to spend one system leaves per call, and a call that
    // spent its budget answers false even when it emptied the queue; only a
    // call that finds the queue empty answers true.
    EXPECT_FALSE(manager.ProcessMaterialQueue(0));
    EXPECT_EQ(manager.GetMaterialQueue(), std::vector<Hash128>{Hash128(9, 9)});
    EXPECT_FALSE(manager.ProcessMaterialQueue(0));
    EXPECT_TRUE(manager.GetMaterialQueue().empty());
    EXPECT_TRUE(manager.ProcessMaterialQueue(0));
    EXPECT_TRUE(manager.ProcessMaterialQueue(8));
    EXPECT_TRUE(manager.GetMaterialQueue().empty());
    EXPECT_TRUE(manager.GetAlbedoQueue().empty());
    LogCapture log;
    EXPECT_FALSE(manager.ApplyAlbedo(Hash128(1, 0)));
    EXPECT_NE(log.Take().find("Failed to apply albedo. SystemCoreData 01000000000000000000000000000000 not found."),
              std::string::npos);
    EXPECT_FALSE(manager.ApplyAlbedo(guid));
    EXPECT_NE(log.Take().find("ApplyAlbedo: missing buffer... albedo:"), std::string::npos);

    manager.UpdateAllMaterials();
    manager.RemoveSystem(scene.data.radiosityHash);
    EXPECT_TRUE(manager.GetMaterialQueue().empty());
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
}
// A renderer's emission set straight into its material's points: the wall
// point's material (instance hash (5, 5)) takes gamma 0.5, linear 0.214041,
// and the texel gathering it at weight 0.5 reads 0.10702 (no albedo drawn,
// no light). A renderer outside the mapping, or a system without material
// data, is refused.
TEST_F(LightFixture, ARenderersEmissionColourGoesStraightToItsMaterialsPoints)
{
    WallScene scene;
    Enlighten::ClusterAlbedoWorkspaceMaterialData materials;
    materials.system = scene.input.guid;
    materials.materials = {Geo::GeoGuid{5, 5}};
    materials.pointMaterial = {-1, 0};
    scene.core.albedoWidth = 2;
    scene.core.albedoHeight = 1;
    scene.data.materials = &materials;
    EnlightenRuntimeManager manager(1, 100);
    ASSERT_TRUE(manager.AddSystem(scene.data));
    GameObject* go = MakeObject("Glowing", Vector3f{0, 0, 0});
    auto* renderer = static_cast<Renderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenRendererInformation info;
    info.renderer = renderer->GetInstanceID();
    info.instanceHash = Hash128(5, 5);
    mapping.m_Renderers.push_back(info);
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.inputSystemHash = Hash128(7, 7);
    mapping.m_Systems.push_back(system);
    mapping.RebuildRendererIndex();
    SetGameManager(kManagerLightmapSettings, settings);
    manager.ProcessMaterialQueue(8); // nothing drawable here: the queue empties

    EXPECT_TRUE(manager.SetRendererEmissiveColor(renderer, ColorRGBAf(0.5f, 0, 0, 1)));
    EXPECT_EQ(manager.GetAlbedoQueue(), std::vector<Hash128>{Hash128(7, 7)});
    manager.FrameStep();
    manager.Flush();
    EXPECT_TRUE(manager.GetAlbedoQueue().empty());
    EXPECT_NEAR(TexelRed(manager, scene.data.radiosityHash), 0.5f * 0.214041f, 5e-4f);

    EXPECT_FALSE(manager.SetRendererEmissiveColor(nullptr, ColorRGBAf(1, 1, 1, 1)));
    mapping.m_Renderers[0].instanceHash = Hash128(6, 6); // not among the system's materials
    mapping.RebuildRendererIndex();
    EXPECT_FALSE(manager.SetRendererEmissiveColor(renderer, ColorRGBAf(1, 1, 1, 1)));
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
}
} // namespace

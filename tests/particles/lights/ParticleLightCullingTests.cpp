// Particle lights reach cameras: the player's glue reads the lights module's
// template from a Light and hands each camera's light culling the visible
// particle lights beside the scene's own, culled against the view, limited
// per system and kept as counted records that are reused once no camera
// holds them.
#include <gtest/gtest.h>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/platform-ios/ParticleLightsGlue.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/textures/TexturesModule.h"

namespace
{
float s_Now = 0.0f;

class LightsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(2);
        InitFastPropertyNames();
        RegisterTexturesModule();
        RegisterParticlesModule();
        RegisterAllNativeClasses();
        RegisterCameraModule();
        RegisterGIModule();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        ParticleHostServices& h = GetParticleHostServices();
        h.currentTime = [] { return double(s_Now); };
        h.deltaTime = [] { return 0.1f; };
        h.unscaledDeltaTime = [] { return 0.1f; };
        h.fixedDeltaTime = [] { return 0.02f; };
        h.unscaledFixedDeltaTime = [] { return 0.02f; };
        h.maximumParticleDeltaTime = [] { return 1.0f; };
        h.isWorldPlaying = [] { return true; };
        RegisterParticleLightsWithLighting();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        CleanupShaderKeywords();
        CleanupFastPropertyNames();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new LightsEnvironment);

// A box view: x and y within [-10, 10], z within [0, 100], normals inwards.
struct BoxView
{
    Plane planes[6] = {
        Plane({1, 0, 0}, 10.0f),  Plane({-1, 0, 0}, 10.0f), Plane({0, 1, 0}, 10.0f),
        Plane({0, -1, 0}, 10.0f), Plane({0, 0, 1}, 0.0f),   Plane({0, 0, -1}, 100.0f),
    };
    LightCullingParameters Parameters(uint32_t mask = 0xFFFFFFFFu) const
    {
        LightCullingParameters p;
        p.cullingPlanes = planes;
        p.cullingPlaneCount = 6;
        p.cullingMask = mask;
        p.viewDirection = {0, 0, 1};
        p.farDistance = 100.0f;
        return p;
    }
};

// A still system at `at` whose particles (size 1, living 5 s) all carry a
// light copied from `light`, updated once for 0.1 s at 50 a second.
GameObject* MakeLitSystem(const char* name, const Vector3f& at, InstanceID light, int32_t maxLights)
{
    GameObject* go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    go->GetTransformPtr()->SetPosition(at);
    ParticleSystem& ps = *go->QueryComponent<ParticleSystem>();
    ps.SyncJobs();
    ps.GetSettings().autoRandomSeed = false;
    ps.GetSettings().randomSeed = 5;
    ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
    ParticleModuleSet& m = ps.GetModules();
    m.shape.enabled = false;
    m.initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    m.initial.startSize.SetMode(kMinMaxCurveConstant, 1.0f);
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
    m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, 50.0f);
    m.lights.enabled = true;
    m.lights.ratio = 1.0f;
    m.lights.randomDistribution = false;
    m.lights.light = light;
    m.lights.maxLights = maxLights;
    ps.Play();
    m.lights.PrepareTemplate();
    ps.Update(0, 0, 0.1f);
    ps.SyncJobs();
    return go;
}
// A light of the given type, range 2 and intensity 1 far behind the view
// (z -50), so it is no scene light of the camera: the particle lights'
// template.
Light* MakeLamp(int32_t type, GameObject*& lamp)
{
    lamp = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    lamp->GetTransformPtr()->SetPosition(Vector3f(0, 0, -50));
    Light* light = lamp->QueryComponent<Light>();
    light->SetType(type);
    light->SetRange(2.0f);
    light->SetIntensity(1.0f);
    return light;
}
} // namespace

// The template: a point light of range 2 far behind the view (z -50), so it
// is no scene light of this camera. The inside system at (0, 0, 20) holds at
// least four carrying particles with lights of range 2 x size 1 = 2, of which
// its limit of 3 reach the camera; the system at (50, 0, 20) lies 40 outside
// the view, far past its lights' range, and gives none.
TEST(ParticleLightCulling, CamerasTakeTheVisibleParticleLightsBesideTheScenesLights)
{
    GameObject* lamp = nullptr;
    Light* light = MakeLamp(kLightPoint, lamp);
    light->SetCullingMask(1u << 3);
    GameObject* inside = MakeLitSystem("Inside", {0, 0, 20}, light->GetInstanceID(), 3);
    GameObject* outside = MakeLitSystem("Outside", {50, 0, 20}, light->GetInstanceID(), 0);
    ASSERT_GE(inside->QueryComponent<ParticleSystem>()->GetParticleCount(), 4u);
    ASSERT_GE(outside->QueryComponent<ParticleSystem>()->GetParticleCount(), 4u);

    BoxView view;
    SharedLightData* first[3] = {};
    {
        ActiveLights out;
        CullLights(view.Parameters(), out);
        EXPECT_EQ(out.numPointLights, 3);
        ASSERT_EQ(out.lights.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
        {
            const ActiveLight& a = out.lights[k];
            ASSERT_NE(a.light, nullptr);
            EXPECT_EQ(a.type, kLightPoint);
            EXPECT_EQ(a.visible, 1);
            EXPECT_FLOAT_EQ(a.positionAndRange[2], 20.0f);
            EXPECT_FLOAT_EQ(a.positionAndRange[3], 2.0f);
            EXPECT_EQ(a.light->GetRefCount(), 2); // the glue's pool and this list
            EXPECT_NE(a.light, light->GetSharedDataPtr());
            first[k] = a.light;
        }
    }
    // Released by the camera, the same records serve the next culling.
    {
        ActiveLights out;
        CullLights(view.Parameters(), out);
        ASSERT_EQ(out.lights.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(out.lights[k].light, first[k]) << k;
    }
    // A camera none of whose layers the template lights takes none.
    {
        ActiveLights out;
        CullLights(view.Parameters(~(1u << 3)), out);
        EXPECT_EQ(out.numPointLights, 0);
    }
    // The renderer switched off: the system's lights are not drawn, so not taken.
    inside->QueryComponent<ParticleSystemRenderer>()->SetEnabled(false);
    {
        ActiveLights out;
        CullLights(view.Parameters(), out);
        EXPECT_EQ(out.numPointLights, 0);
    }
    DestroyObjectWithChecks(outside);
    DestroyObjectWithChecks(inside);
    DestroyObjectWithChecks(lamp);
}

// Every particle light takes the template's shadow settings, and a change of
// the template reaches the lights already made at the next culling.
TEST(ParticleLightCulling, ParticleLightsTakeTheTemplatesShadows)
{
    GameObject* lamp = nullptr;
    Light* light = MakeLamp(kLightPoint, lamp);
    light->SetShadowType(1);
    GameObject* lit = MakeLitSystem("Lit", {0, 0, 20}, light->GetInstanceID(), 2);
    BoxView view;
    for (int32_t type : {1, 2, 0})
    {
        SCOPED_TRACE(type);
        light->SetShadowType(type);
        ActiveLights out;
        CullLights(view.Parameters(), out);
        ASSERT_EQ(out.lights.size(), 2u);
        for (const ActiveLight& a : out.lights)
        {
            ASSERT_NE(a.light, nullptr);
            EXPECT_EQ(a.light->shadows.type, type);
        }
    }
    DestroyObjectWithChecks(lit);
    DestroyObjectWithChecks(lamp);
}

// A template that lights nothing gives no particle lights: a spot light of
// range 0.0005 (below 0.001) has no effect, as a scene light of its kind has
// none, though each of its particles' lights (range 0.0005 x size 1) is
// above the particle lights' own floor of 1e-6; of range 2 the system's two
// lights are taken.
TEST(ParticleLightCulling, ATemplateWithoutEffectGivesNoParticleLights)
{
    GameObject* lamp = nullptr;
    Light* light = MakeLamp(kLightSpot, lamp);
    light->SetSpotAngle(30.0f);
    BoxView view;
    const struct
    {
        float range;
        size_t lights;
    } cases[] = {{2.0f, 2}, {0.0005f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.range);
        light->SetRange(c.range);
        GameObject* lit = MakeLitSystem("Lit", {0, 0, 20}, light->GetInstanceID(), 2);
        ActiveLights out;
        CullLights(view.Parameters(), out);
        EXPECT_EQ(out.lights.size(), c.lights);
        DestroyObjectWithChecks(lit);
    }
    DestroyObjectWithChecks(lamp);
}

// Culling: the visibility jobs give the same visible set as a plain loop over
// the same boxes and planes; a camera culls by frustum, layer mask and
// per-layer distances (planar and spherical); renderers hear once that they
// became visible and once that they became invisible.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/CameraCulling.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/transform/Transform.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace cameratest;

// Deterministic pseudo-random numbers in [0, 1).
struct Lcg
{
    uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
};

// The reference test, written out on its own: a box is outside when its
// centre lies further behind a plane than its extent reaches along that
// plane's normal.
bool ReferenceVisible(const Plane* planes, int count, const AABB& box)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float centre = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + planes[i].d;
        const float reach =
            std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
        if (centre + reach < 0.0f)
            return false;
    }
    return true;
}

TEST(CameraCullingJobs, TenThousandBoxesGiveThePlainLoopsVisibleSetInOrder)
{
    constexpr uint32_t kCount = 10000;
    Lcg random{12345};
    std::vector<SceneNode> nodes(kCount);
    std::vector<AABB> bounds(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // A record of a renderer in every scene: what the visibility
        // filter asks of it before its box.
        nodes[i] = SceneNode{};
        nodes[i].renderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
        nodes[i].sceneHandle = ~uint64_t(0);
        nodes[i].layer = uint32_t(random.Next() * 32.0f) & 31;
        const Vector3f c = {random.Next() * 200 - 100, random.Next() * 200 - 100, random.Next() * 200 - 100};
        const float e = 0.1f + random.Next() * 3.0f;
        bounds[i] = AABB(c, {e, e, e});
    }
    // A perspective view from (0, 0, 50) looking down -Z.
    Matrix4x4f projection, view, clip;
    projection.MakePerspective(60.0f, 1.5f, 0.5f, 120.0f);
    view.MakeTranslation({0, 0, -50});
    MultiplyMatrices4x4(projection, view, clip);
    Plane planes[6];
    ExtractFrustumPlanes(clip, planes);

    SceneCullingParameters p = {};
    p.SetCameraParameters(LODParameters{}, 0xFFFFFFFFu & ~(1u << 7) & ~(1u << 20), planes, 6);
    // Layers 0..15 see half as far as the others.
    p.layerCullMode = kLayerCullPlanar;
    for (int layer = 0; layer < 32; ++layer)
        p.layerFarCullDistances[layer] = layer < 16 ? planes[5].d - 60.0f : planes[5].d;

    std::vector<int32_t> expected;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        if ((p.cullingMask >> nodes[i].layer & 1u) == 0)
            continue;
        Plane layerPlanes[6];
        for (int k = 0; k < 6; ++k)
            layerPlanes[k] = planes[k];
        layerPlanes[5].d = p.layerFarCullDistances[nodes[i].layer];
        if (ReferenceVisible(layerPlanes, 6, bounds[i]))
            expected.push_back(int32_t(i));
    }
    ASSERT_GT(expected.size(), 100u);
    ASSERT_LT(expected.size(), size_t(kCount / 2));

    VisibleIndexList out;
    out.Allocate(kCount);
    JobTicket ticket;
    ScheduleSceneNodeCulling(p, SceneNodeList{nodes.data(), bounds.data(), kCount}, out, ticket);
    WaitForJobTicket(ticket);
    const std::vector<int32_t> got(out.indices, out.indices + out.size);
    out.Free();
    EXPECT_EQ(got, expected);
}

class CameraCulling : public SceneFixture
{
protected:
    bool IsVisible(CameraCullingResults& results, const Renderer& r)
    {
        const VisibleIndexList& list = results.visible[1];
        for (uint32_t i = 0; i < list.size; ++i)
            if (list.indices[i] == r.GetSceneHandle())
                return true;
        return false;
    }
    static AABB UnitBox() { return AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}); }
};

TEST_F(CameraCulling, FrustumAndLayerMask)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    // Orthographic half sizes: 5 high, 5 x 1024 / 768 = 6.67 wide; near at
    // z = -9.7, far at z = 90.
    struct Case
    {
        const char* name;
        Vector3f position;
        int layer;
        uint32_t mask;
        bool visible;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}, 0, 0xFFFFFFFFu, true},
        {"right of the view", {8, 0, 0}, 0, 0xFFFFFFFFu, false},
        {"across the right edge", {6.9f, 0, 0}, 0, 0xFFFFFFFFu, true},
        {"above the view", {0, 6, 0}, 0, 0xFFFFFFFFu, false},
        {"behind the camera", {0, 0, -12}, 0, 0xFFFFFFFFu, false},
        {"beyond the far plane", {0, 0, 95}, 0, 0xFFFFFFFFu, false},
        {"layer left out of the mask", {0, 0, 0}, 3, ~(1u << 3), false},
        {"layer in the mask", {0, 0, 0}, 3, 1u << 3, true},
    };
    for (const Case& c : cases)
    {
        TestRenderer* r = AddRenderer(*MakeObject(c.name, c.position, c.layer), UnitBox());
        camera->SetCullingMask(c.mask);
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.ready) << c.name;
        EXPECT_EQ(IsVisible(results, *r), c.visible) << c.name;
        r->SetEnabled(false);
    }
}

// A renderer type whose camera list has an entry hears of its visible renderers.
TEST_F(CameraCulling, AnObliqueProjectionCullsWithTheCamerasStandardFrustum)
{
    // The orthographic view of the test above given a projection whose near
    // and far planes are tilted across the view (clip z gains half of clip
    // x): on one side its near plane lies as far as z = 5. Culling with it
    // would drop one of two boxes at z = 2, 4 units either side of the
    // centre; the camera culls with its standard frustum instead, which
    // keeps both and still drops a box past the far plane. The view is set
    // as a matrix of its own, so that the near and far planes come from the
    // matrices rather than from the camera's transform.
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetWorldToCameraMatrix(Matrix4x4f(camera->GetWorldToCameraMatrixOnly()));
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    for (int column = 0; column < 4; ++column)
        oblique.Get(2, column) += 0.5f * oblique.Get(0, column);
    camera->SetProjectionMatrix(oblique);
    struct Case
    {
        const char* name;
        Vector3f position;
        bool visible;
    };
    const Case cases[] = {
        {"right, near the camera", {4, 0, 2}, true},
        {"left, near the camera", {-4, 0, 2}, true},
        {"past the far plane", {0, 0, 95}, false},
    };
    for (const Case& c : cases)
    {
        TestRenderer* r = AddRenderer(*MakeObject(c.name, c.position, 0), UnitBox());
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.ready) << c.name;
        EXPECT_EQ(IsVisible(results, *r), c.visible) << c.name;
        r->SetEnabled(false);
    }
}

TEST_F(CameraCulling, DeferredPathsFallBackToForwardWithoutTheDeviceForOrthographicCamerasOrUnderAnObliqueProjection)
{
    GraphicsCaps& caps = GetGfxCaps();
    const GraphicsCaps saved = caps;
    Camera* camera = MakeOrthographicCamera("Eye");
    caps.renderPath2Supported = caps.renderPath3Supported = true;
    for (int32_t path : {2, 3})
    {
        camera->SetRenderingPath(path);
        EXPECT_EQ(camera->GetRenderingPath(), 1) << "an orthographic camera, path " << path;
    }
    camera->SetOrthographic(false);
    camera->SetRenderingPath(2);
    EXPECT_EQ(camera->GetRenderingPath(), 2);
    camera->SetRenderingPath(3);
    caps.renderPath3Supported = false;
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "no deferred shading on the device";
    caps.renderPath3Supported = true;
    EXPECT_EQ(camera->GetRenderingPath(), 3);
    // An oblique near plane: clip z takes a part of view x.
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    oblique.Get(2, 0) += 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "an oblique projection";
    camera->SetRenderingPath(0);
    EXPECT_EQ(camera->GetRenderingPath(), 0) << "other paths as they are";
    caps = saved;
}

TEST(CameraCullingMatrix, APlainFrustumIsToldFromAnObliqueOne)
{
    // A perspective view from the origin along -z, near 1 and far 10: its
    // far corners lie on the rays through its near corners; tilting its far
    // plane moves them off the rays.
    Matrix4x4f plain;
    plain.MakePerspective(60.0f, 1.5f, 1.0f, 10.0f);
    EXPECT_TRUE(IsPlainFrustumMatrix(plain, Vector3f(0, 0, 0), 1.0f, 10.0f));
    Matrix4x4f oblique = plain;
    for (int column = 0; column < 4; ++column)
        oblique.Get(2, column) += 0.5f * oblique.Get(0, column);
    EXPECT_FALSE(IsPlainFrustumMatrix(oblique, Vector3f(0, 0, 0), 1.0f, 10.0f));
}

TEST_F(CameraCulling, TypeListsHearOfTheirVisibleRenderers)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    TestRenderer* seen = AddRenderer(*MakeObject("Seen", {1, 0, 0}), UnitBox());
    AddRenderer(*MakeObject("Unseen", {30, 0, 0}), UnitBox());
    static std::vector<BaseRenderer*> s_Heard;
    static int s_Camera;
    s_Heard.clear();
    RendererTypeCameraCallback listener =
        [](BaseRenderer* const* renderers, int count, const RendererCameraParameters* p, const Matrix4x4f*)
    {
        s_Heard.assign(renderers, renderers + count);
        s_Camera = p->cameraInstanceID;
    };
    CallbackArray& list = *GetEngineEventCallbacks().GetRendererTypeList(int(kTestRendererType));
    list.Register(listener);
    {
        CameraCullingResults results;
        camera->Cull(results);
    }
    list.Unregister(listener);
    EXPECT_EQ(s_Heard, (std::vector<BaseRenderer*>{seen}));
    EXPECT_EQ(s_Camera, camera->GetInstanceID());
}

TEST_F(CameraCulling, ALayerChangeReachesTheSceneNode)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetCullingMask(~(1u << 9));
    GameObject* go = MakeObject("Mover", {0, 0, 0});
    TestRenderer* r = AddRenderer(*go, UnitBox());
    for (const auto& [layer, visible] : {std::pair{0, true}, std::pair{9, false}, std::pair{2, true}})
    {
        go->SetLayer(layer);
        CameraCullingResults results;
        camera->Cull(results);
        EXPECT_EQ(IsVisible(results, *r), visible) << layer;
    }
}

TEST_F(CameraCulling, PerLayerDistancesPlanarAndSpherical)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    float distances[32] = {};
    distances[5] = 20.0f; // layer 5 is seen up to 20 units; the others to the far plane
    camera->SetLayerCullDistances(distances);
    struct Case
    {
        const char* name;
        Vector3f position;
        int layer;
        bool planar, spherical;
    };
    // Distances from the camera at (0, 0, -10), boxes of half size 0.5.
    const Case cases[] = {
        {"layer 5 at 15", {0, 0, 5}, 5, true, true},
        {"layer 5 at 25", {0, 0, 15}, 5, false, false},
        {"layer 0 at 25", {0, 0, 15}, 0, true, true},
        // 18.9 to 19.9 along the view, but 20.2 away at its nearest corner.
        {"layer 5 off axis", {6.5f, 4.5f, 9.4f}, 5, true, false},
        {"layer 0 at 95", {0, 0, 85}, 0, true, true},
        // Spherical distances go to the box's centre, whatever its size: a
        // box centred 19.9 away is kept, one centred 20.1 away is not, though
        // its near face is 19.6 away; the plane at 20 cuts through both.
        {"layer 5 centred at 19.9", {0, 0, 9.9f}, 5, true, true},
        {"layer 5 centred at 20.1", {0, 0, 10.1f}, 5, true, false},
    };
    for (const Case& c : cases)
    {
        TestRenderer* r = AddRenderer(*MakeObject(c.name, c.position, c.layer), UnitBox());
        for (bool spherical : {false, true})
        {
            camera->SetLayerCullSpherical(spherical);
            CameraCullingResults results;
            camera->Cull(results);
            EXPECT_EQ(IsVisible(results, *r), spherical ? c.spherical : c.planar)
                << c.name << (spherical ? " (spherical)" : " (planar)");
        }
        r->SetEnabled(false);
    }
}

// The record keeps the camera as it culled. The camera stands at
// (0, 0, -10) looking along +z on a 1024 x 768 screen, near 0.3, far 1000.
// Shadow casters are culled at the quality level's shadow distance (50)
// within the far plane: the shadow far plane lies 50 units ahead, at z = 40;
// without a quality level, at the far plane.
TEST_F(CameraCulling, TheRecordKeepsTheCameraAndItsShadowCullingDistance)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetFar(1000.0f);
    camera->SetCullingMask(0x0000FF0Fu);
    float distances[32] = {};
    distances[3] = 30.0f;
    camera->SetLayerCullDistances(distances);
    CameraHostServices& host = GetCameraHostServices();
    const CameraHostServices saved = host;
    struct Case
    {
        float (*quality)();
        float shadowDistance;
    } cases[] = {{[] { return 50.0f; }, 50.0f}, {[] { return 5000.0f; }, 1000.0f}, {nullptr, 1000.0f}};
    for (const Case& c : cases)
    {
        host.qualityShadowDistance = c.quality;
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.ready);
        const SceneCullingParameters& p = results.parameters;
        EXPECT_EQ(p.shadowDistance, c.shadowDistance);
        const Plane& shadowFar = p.shadowCullingPlanes[kPlaneFrustumFar];
        const float farZ = -10.0f + c.shadowDistance;
        EXPECT_GT(shadowFar.GetDistanceToPoint(Vector3f(0, 0, farZ - 1)), 0.0f) << c.shadowDistance;
        EXPECT_LT(shadowFar.GetDistanceToPoint(Vector3f(0, 0, farZ + 1)), 0.0f) << c.shadowDistance;
        EXPECT_EQ(p.shadowCullingPlanesCopy[kPlaneFrustumFar].d, shadowFar.d);

        EXPECT_EQ(p.farDistance, 1000.0f);
        EXPECT_EQ(p.cullingFlags, 4u + 2u); // occlusion culling is on by default
        EXPECT_EQ(p.visibilityCullingMask, 0x0000FF0Fu);
        EXPECT_EQ(p.cameraInstanceID, camera->GetInstanceID());
        EXPECT_EQ(p.sceneCullingMask, 0x8000000000000000ull);
        EXPECT_EQ(p.viewport, Rectf(0, 0, 1024, 768));
        EXPECT_NEAR(p.viewDirection.z, 1.0f, 1e-6f);
        EXPECT_NEAR(p.viewDirection.x, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(p.projectionNear, 0.3f);
        EXPECT_FLOAT_EQ(p.projectionFar, 1000.0f);
        EXPECT_FLOAT_EQ(p.cameraNear, 0.3f);
        EXPECT_FLOAT_EQ(p.cameraFar, 1000.0f);
        EXPECT_FLOAT_EQ(p.cameraAspect, 1024.0f / 768.0f);
        EXPECT_EQ(p.cameraToWorldMatrix.GetPosition(), Vector3f(0, 0, -10));
        // The world origin is 10 units in front of the camera.
        EXPECT_NEAR(p.worldToCameraMatrix.MultiplyPoint3(Vector3f(0, 0, 0)).z, -10.0f, 1e-5f);
        // Forward, forward x up, up.
        EXPECT_EQ(p.cameraDirections[0], Vector3f(0, 0, 1));
        EXPECT_EQ(p.cameraDirections[1], Vector3f(-1, 0, 0));
        EXPECT_EQ(p.cameraDirections[2], Vector3f(0, 1, 0));
        EXPECT_EQ(p.cameraEulerAngles, Vector3f(0, 0, 0));
        EXPECT_EQ(p.cameraLayerCullDistances[3], 30.0f);
        EXPECT_EQ(p.cameraLayerCullDistances[4], 0.0f);
        EXPECT_EQ(p.cameraLayerCullSpherical, 0);
    }
    host = saved;
}

// A camera of one scene takes that scene's culling mask in place of the
// default scene mask (bit 63 alone); without a scene manager's answer a
// scene lets everything through.
TEST_F(CameraCulling, ACameraOfOneSceneCullsWithThatScenesMask)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    // Stands for a scene record: only its address is handed on.
    alignas(16) static char s_Scene[16];
    SceneRecord* scene = reinterpret_cast<SceneRecord*>(s_Scene);
    static SceneRecord* s_Asked = nullptr;
    s_Asked = nullptr;
    const struct
    {
        const char* what;
        SceneRecord* scene;
        bool hooked;
        uint64_t mask;
    } cases[] = {
        {"no scene", nullptr, true, 0x8000000000000000ull},
        {"a scene with mask 5", scene, true, 5ull},
        {"a scene, no scene manager", scene, false, ~0ull},
    };
    for (const auto& c : cases)
    {
        TransformSceneHooks hooks;
        if (c.hooked)
            hooks.sceneCullingMask = [](SceneRecord* asked) -> uint64_t
            {
                s_Asked = asked;
                return 5ull;
            };
        SetTransformSceneHooks(hooks);
        camera->SetCullingScene(c.scene);
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.ready) << c.what;
        EXPECT_EQ(results.parameters.sceneCullingMask, c.mask) << c.what;
    }
    EXPECT_EQ(s_Asked, scene);
    camera->SetCullingScene(nullptr);
    SetTransformSceneHooks(TransformSceneHooks());
}

TEST_F(CameraCulling, VisibilityMessagesGoOutOncePerChange)
{
    Camera* first = MakeOrthographicCamera("First");
    Camera* second = MakeOrthographicCamera("Second");
    GameObject* go = MakeObject("Seen", {0, 0, 0});
    TestRenderer* r = AddRenderer(*go, UnitBox());
    RendererScene& scene = GetRendererScene();
    auto frame = [&](bool bothCameras)
    {
        {
            CameraCullingResults a;
            first->Cull(a);
        }
        if (bothCameras)
        {
            CameraCullingResults b;
            second->Cull(b);
        }
        scene.UpdateVisibilityHistory();
    };
    struct Step
    {
        const char* what;
        Vector3f position;
        bool bothCameras;
        int visible, invisible;
    };
    const Step steps[] = {
        {"first sight by two cameras", {0, 0, 0}, true, 1, 0},
        {"still seen", {0, 0, 0}, false, 1, 0},
        // Seen the frame before and not in this one: told at this frame's end.
        {"moved out of view", {50, 0, 0}, true, 1, 1},
        {"still out of view", {50, 0, 0}, false, 1, 1},
        {"back in view", {0, 0, 0}, false, 2, 1},
    };
    for (const Step& s : steps)
    {
        go->GetTransformPtr()->SetPosition(s.position);
        frame(s.bothCameras);
        EXPECT_EQ(r->becameVisible, s.visible) << s.what;
        EXPECT_EQ(r->becameInvisible, s.invisible) << s.what;
    }
    // Leaving the scene while visible tells it once, during the removal.
    r->SetEnabled(false);
    EXPECT_EQ(r->becameInvisible, 2);
    frame(true);
    EXPECT_EQ(r->becameInvisible, 2);
    EXPECT_EQ(r->becameVisible, 2);
}

TEST_F(CameraCulling, ManyCullingRangesTellAndListTheirVisibleRenderersInSceneOrder)
{
    Camera* first = MakeOrthographicCamera("First");
    Camera* second = MakeOrthographicCamera("Second");
    // Enough renderers for several culling jobs; every third lies out of view.
    constexpr int kCount = 1500;
    std::vector<TestRenderer*> renderers;
    std::vector<BaseRenderer*> expected;
    for (int i = 0; i < kCount; ++i)
    {
        const bool inView = i % 3 != 0;
        renderers.push_back(AddRenderer(*MakeObject("Many", {inView ? 0.0f : 50.0f, 0, 0}), UnitBox()));
        if (inView)
            expected.push_back(renderers.back());
    }
    static std::vector<BaseRenderer*> s_Heard;
    RendererTypeCameraCallback listener = [](BaseRenderer* const* list, int count, const RendererCameraParameters*,
                                             const Matrix4x4f*) { s_Heard.assign(list, list + count); };
    CallbackArray& typeList = *GetEngineEventCallbacks().GetRendererTypeList(int(kTestRendererType));
    typeList.Register(listener);
    std::vector<TestRenderer*> told;
    TestRenderer::visibleOrder = &told;
    for (int frame = 0; frame < 2; ++frame)
    {
        for (Camera* camera : {first, second})
        {
            s_Heard.clear();
            CameraCullingResults results;
            camera->Cull(results);
            // Every camera's type list holds the visible ones, in scene order.
            EXPECT_TRUE(s_Heard == expected) << "frame " << frame << ": " << s_Heard.size() << " heard";
        }
        GetRendererScene().UpdateVisibilityHistory();
        // Told in the first frame only, once each, in the order they joined the scene.
        ASSERT_EQ(told.size(), expected.size()) << "frame " << frame;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(told[i], expected[i]) << "frame " << frame << ", notice " << i;
    }
    TestRenderer::visibleOrder = nullptr;
    typeList.Unregister(listener);
    for (TestRenderer* r : renderers)
        r->SetEnabled(false);
}

// A removal moves the scene's last node into the freed slot; the camera's
// visible list, and the renderers told they became visible, still come in
// the order the renderers joined the scene (the order of equal draws).
TEST_F(CameraCulling, AfterARemovalTheVisibleRenderersComeInTheOrderTheyJoined)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 6; ++i)
        renderers.push_back(AddRenderer(*MakeObject("R", {0, 0, 0}), UnitBox()));
    renderers[1]->SetEnabled(false);
    // The last one took the freed slot.
    ASSERT_EQ(renderers[5]->GetSceneHandle(), renderers[0]->GetSceneHandle() + 1);
    std::vector<TestRenderer*> told;
    TestRenderer::visibleOrder = &told;
    CameraCullingResults results;
    camera->Cull(results);
    TestRenderer::visibleOrder = nullptr;
    std::vector<BaseRenderer*> listed;
    const VisibleIndexList& list = results.visible[1];
    for (uint32_t i = 0; i < list.size; ++i)
        listed.push_back(GetRendererScene().GetNode(list.indices[i]).renderer);
    const std::vector<BaseRenderer*> expected = {renderers[0], renderers[2], renderers[3], renderers[4], renderers[5]};
    std::vector<BaseRenderer*> ours;
    for (BaseRenderer* r : listed)
        if (std::find(expected.begin(), expected.end(), r) != expected.end())
            ours.push_back(r);
    EXPECT_EQ(ours, expected);
    std::vector<BaseRenderer*> toldOurs;
    for (TestRenderer* r : told)
        if (std::find(expected.begin(), expected.end(), r) != expected.end())
            toldOurs.push_back(r);
    EXPECT_EQ(toldOurs, expected);
    GetRendererScene().UpdateVisibilityHistory();
    for (TestRenderer* r : renderers)
        r->SetEnabled(false);
}

// A pre-cull handler that culls the same camera gets the error once; the
// outer culling completes.
TEST_F(CameraCulling, RecursiveCullFromPreCullIsRefusedOnce)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    static int s_InnerReady;
    s_InnerReady = -1;
    // The handler stays installed: an unguarded inner cull would send the
    // message again and recurse without end.
    g_OnPreCull = [](Camera& c)
    {
        CameraCullingResults inner;
        c.Cull(inner);
        s_InnerReady = inner.ready;
    };
    LogCapture log;
    CameraCullingResults outer;
    camera->Cull(outer);
    g_OnPreCull = nullptr;
    EXPECT_TRUE(outer.ready);
    EXPECT_EQ(s_InnerReady, 0);
    ASSERT_EQ(log.messages.size(), 1u) << log.Take();
    EXPECT_EQ(log.messages[0], "Recursive culling with the same camera is not possible.");
}

// A pre-cull handler that makes another camera current with another stack
// state: the culling puts back both the current camera and its stack state.
TEST_F(CameraCulling, APreCullHandlerThatChangesTheCurrentCameraHasBothPutBack)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    static Camera* s_Other;
    static CameraStackRenderingState s_OtherState;
    s_Other = MakeOrthographicCamera("Other");
    CameraStackRenderingState ownState;
    CameraManager& manager = GetCameraManager();
    manager.SetCurrentCamera(camera);
    manager.SetCurrentStackState(&ownState);
    g_OnPreCull = [](Camera&)
    {
        GetCameraManager().SetCurrentCamera(s_Other);
        GetCameraManager().SetCurrentStackState(&s_OtherState);
    };
    CameraCullingResults results;
    camera->Cull(results);
    g_OnPreCull = nullptr;
    EXPECT_TRUE(results.ready);
    EXPECT_EQ(manager.GetCurrentCameraID(), camera->GetInstanceID());
    EXPECT_EQ(manager.GetCurrentStackState(), &ownState);
    manager.SetCurrentStackState(nullptr);
    manager.SetCurrentCamera(nullptr);
}

TEST_F(CameraCulling, DisabledOrInvalidCameraLeavesResultsNotReady)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetEnabled(false);
    {
        CameraCullingResults results;
        camera->Cull(results);
        EXPECT_FALSE(results.ready);
    }
    {
        // Rendered on demand, the same camera is culled.
        CameraCullingResults results;
        camera->CullForScriptRender(nullptr, "", results);
        EXPECT_TRUE(results.ready);
    }
    camera->SetEnabled(true);
    camera->SetNormalizedViewportRect({0, 0, 1e-6f, 1});
    {
        CameraCullingResults results;
        camera->Cull(results);
        EXPECT_FALSE(results.ready);
    }
}
} // namespace

namespace
{
// A scene node's visibility to the camera, beside the box and distance
// tests: its renderer, its scene, its pending removal, its LOD group's
// active levels against its own and its shadow casting mode. The group
// table: group 1 shows level 1 (0b0010), group 2 nothing.
TEST(CameraCullingFilters, SceneNodeVisibilityOfEachRecord)
{
    SceneCullingParameters p = {};
    LODParameters lod = {};
    const Plane planes[1] = {Plane({0, 0, 1}, 0.0f)}; // z >= 0
    p.SetCameraParameters(lod, 0xFFFFFFFFu, planes, 1);
    const LODDataRecord groups[3] = {{0, 0.0f}, {0b0010, 0.0f}, {0, 0.0f}};
    p.lodData = groups;
    p.lodDataCount = 3;
    BaseRenderer* const someRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
    const AABB ahead({0, 0, 5}, {1, 1, 1});
    struct Case
    {
        const char* what;
        BaseRenderer* renderer;
        uint64_t scene;
        uint32_t flags;
        uint8_t lodMask;
        bool want;
    };
    constexpr uint64_t kScene = uint64_t(1) << 63;
    constexpr uint32_t kShadowsOn = 1u << 30, kShadowsOnly = 3u << 30, kTwoSided = 2u << 30;
    const Case cases[] = {
        {"a plain renderer", someRenderer, kScene, kShadowsOn, 0, true},
        {"no renderer data", nullptr, kScene, kShadowsOn, 0, false},
        {"another scene", someRenderer, 1, kShadowsOn, 0, false},
        {"forced hidden", someRenderer, kScene, SceneNodeFlags::kPendingRemoval, 0, false},
        {"group 1, level 2 (mask 0b0100)", someRenderer, kScene, 1, 0b0100, false},
        {"group 1, levels 1 and 2 (mask 0b0110)", someRenderer, kScene, 1, 0b0110, true},
        {"group 2, nothing active", someRenderer, kScene, 2, 0xFF, false},
        {"a group beyond the table", someRenderer, kScene, 7, 0xFF, false},
        {"shadows only", someRenderer, kScene, kShadowsOnly, 0, false},
        {"two-sided shadows", someRenderer, kScene, kTwoSided, 0, true},
    };
    for (const Case& c : cases)
    {
        SceneNode node = {};
        node.renderer = c.renderer;
        node.sceneHandle = c.scene;
        node.flags = c.flags;
        node.lodMask = c.lodMask;
        EXPECT_EQ(IsSceneNodeVisible(p, node, ahead), c.want) << c.what;
    }
    // The box tests still apply: behind the plane nothing shows.
    SceneNode node = {};
    node.renderer = someRenderer;
    node.sceneHandle = kScene;
    EXPECT_FALSE(IsSceneNodeVisible(p, node, AABB({0, 0, -5}, {1, 1, 1})));
    // Without a table a grouped node shows nowhere.
    p.lodData = nullptr;
    node.flags = 1;
    node.lodMask = 0xFF;
    EXPECT_FALSE(IsSceneNodeVisible(p, node, ahead));
}
} // namespace

namespace
{
// The split of a range: with the split asked for, nodes that take no
// occlusion test go to the second list before any test (even one without a
// renderer); the others pass the record test and are not shadows-only.
// Without the split every node is tested alike.
TEST(CameraCullingFilters, VisibleRangeSplitSendsNonOccludeesToTheSecondList)
{
    SceneCullingParameters p = {};
    LODParameters lod = {};
    p.SetCameraParameters(lod, ~(1u << 4), nullptr, 0);
    BaseRenderer* const someRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
    constexpr uint64_t kScene = uint64_t(1) << 63;
    struct Record
    {
        BaseRenderer* renderer;
        uint32_t layer;
        uint32_t flags;
        uint16_t occludee;
    };
    const Record records[] = {
        {someRenderer, 0, 0, 1},        // 0: passes
        {someRenderer, 0, 0, 0},        // 1: second list
        {someRenderer, 4, 0, 1},        // 2: layer left out
        {nullptr, 0, 0, 0},             // 3: second list, untested
        {someRenderer, 0, 3u << 30, 1}, // 4: shadows only
        {someRenderer, 4, 0, 0},        // 5: second list, untested
        {someRenderer, 2, 0, 1},        // 6: passes
    };
    std::vector<SceneNode> nodes;
    for (const Record& r : records)
    {
        SceneNode n = {};
        n.renderer = r.renderer;
        n.layer = r.layer;
        n.flags = r.flags;
        n.sceneHandle = kScene;
        n.dynamicOccludee = r.occludee;
        nodes.push_back(n);
    }
    struct Case
    {
        const char* what;
        int32_t first, end;
        bool split;
        std::vector<int32_t> kept, second;
    };
    const Case cases[] = {
        {"split, the whole range", 0, 7, true, {0, 6}, {1, 3, 5}},
        {"split, a part of the range", 1, 4, true, {}, {1, 3}},
        {"no split", 0, 7, false, {0, 1, 6}, {}},
        {"an empty range", 3, 3, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        int32_t out[8] = {};
        dynamic_array<int32_t> second(kMemTempAlloc);
        const uint32_t n = FilterVisibleRangeSplit(p, nodes.data(), c.first, c.end, c.split, out, second);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.kept) << c.what;
        EXPECT_EQ(std::vector<int32_t>(second.begin(), second.end()), c.second) << c.what;
    }
}

// Culled with the split, a node that opted out of occlusion is still held
// to the camera's layers, scenes and view, and the visible set comes back
// in node order, as without the split. 600 nodes make several job ranges.
TEST(CameraCullingJobs, SplitOccludeesKeepTheTestsAndTheNodeOrder)
{
    constexpr uint32_t kCount = 600;
    const Plane planes[1] = {Plane({1, 0, 0}, 0.0f)}; // x >= 0
    SceneCullingParameters p = {};
    p.SetCameraParameters(LODParameters{}, ~(1u << 5), planes, 1);
    std::vector<SceneNode> nodes(kCount);
    std::vector<AABB> bounds(kCount);
    std::vector<int32_t> expected;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        SceneNode& n = nodes[i];
        n = SceneNode{};
        n.renderer = i % 11 == 0 ? nullptr : reinterpret_cast<BaseRenderer*>(uintptr_t(16));
        n.sceneHandle = uint64_t(1) << 63;
        n.layer = i % 7 == 0 ? 5 : 1;
        n.dynamicOccludee = i % 3 == 0 ? 0 : 1;
        const bool ahead = i % 5 != 0;
        bounds[i] = AABB({ahead ? 10.0f : -10.0f, 0, 0}, {1, 1, 1});
        if (n.renderer && n.layer != 5 && ahead)
            expected.push_back(int32_t(i));
    }
    for (bool split : {false, true})
    {
        VisibleIndexList out;
        out.Allocate(kCount);
        JobTicket ticket;
        ScheduleSceneNodeCulling(p, SceneNodeList{nodes.data(), bounds.data(), kCount}, out, ticket, nullptr, nullptr,
                                 split);
        WaitForJobTicket(ticket);
        EXPECT_EQ(std::vector<int32_t>(out.indices, out.indices + out.size), expected) << split;
        out.Free();
    }
}

// A renderer that opted out of occlusion is seen where the camera looks and
// culled where it does not, like any other.
TEST_F(CameraCulling, ANonOccludeeIsCulledLikeTheOthers)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    TestRenderer* inView = AddRenderer(*MakeObject("In view", {0, 0, 0}), UnitBox());
    TestRenderer* outside = AddRenderer(*MakeObject("Outside", {30, 0, 0}), UnitBox());
    TestRenderer* plain = AddRenderer(*MakeObject("Plain", {1, 0, 0}), UnitBox());
    for (TestRenderer* r : {inView, outside})
        GetRendererScene().GetNode(r->GetSceneHandle()).dynamicOccludee = 0;
    CameraCullingResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.ready);
    EXPECT_TRUE(IsVisible(results, *inView));
    EXPECT_FALSE(IsVisible(results, *outside));
    EXPECT_TRUE(IsVisible(results, *plain));
    EXPECT_EQ(GetRendererScene().GetNode(plain->GetSceneHandle()).dynamicOccludee, 1);
}
} // namespace

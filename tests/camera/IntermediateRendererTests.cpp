// Renderers of one frame: a camera culls its own list and the scene-wide
// list like the scene's renderers; a camera's list is emptied once the
// camera rendered or, with no camera rendering, by the batch-mode frame step;
// lists clear from a start index.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

int g_Destroyed = 0;

class CountedIntermediate : public IntermediateRenderer
{
public:
    CountedIntermediate() : IntermediateRenderer(kTestRendererType) {}
    void Destroy() override
    {
        ++g_Destroyed;
        delete this;
    }
};

CountedIntermediate* MakeIntermediate(const Vector3f& position, int32_t layer)
{
    auto* r = new CountedIntermediate;
    Matrix4x4f world;
    world.MakeTranslation(position);
    r->Initialize(world, AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}), 0, layer, 0x8000000000000000ull, 0, false);
    return r;
}

std::vector<BaseRenderer*> Visible(const CameraCullingResults& results, int list, const IntermediateRendererList& from)
{
    std::vector<BaseRenderer*> out;
    for (uint32_t i = 0; i < results.visible[list].size; ++i)
        out.push_back(from.GetNodes()[results.visible[list].indices[i]].renderer);
    return out;
}

class IntermediateRendererTest : public SceneFixture
{
protected:
    void SetUp() override { g_Destroyed = 0; }
    void TearDown() override
    {
        ClearAllIntermediateRenderers();
        SceneFixture::TearDown();
    }
};

// The camera of the fixture sees x within 6.67 and y within 5 of the origin.
TEST_F(IntermediateRendererTest, ACameraCullsItsOwnAndTheSceneWideRenderersByFrustumAndLayer)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetCullingMask(~(1u << 4));
    IntermediateRendererList& own = GetCameraIntermediateRenderers(camera->GetInstanceID());
    CountedIntermediate* inside = MakeIntermediate({1, 1, 0}, 0);
    CountedIntermediate* outside = MakeIntermediate({20, 0, 0}, 0);
    CountedIntermediate* maskedOut = MakeIntermediate({0, 0, 0}, 4);
    // A layer past 31 is stored as 0, which the camera sees.
    CountedIntermediate* badLayer = MakeIntermediate({-1, -1, 0}, 40);
    for (CountedIntermediate* r : {inside, outside, maskedOut, badLayer})
        own.Add(r);
    EXPECT_EQ(badLayer->GetLayer(), 0);
    EXPECT_EQ(badLayer->GetLayerMask(), 1u);
    EXPECT_EQ(maskedOut->GetLayerMask(), 1u << 4);
    IntermediateRendererList& shared = GetSceneIntermediateRenderers();
    CountedIntermediate* sharedInside = MakeIntermediate({-2, 2, 0}, 0);
    CountedIntermediate* sharedOutside = MakeIntermediate({0, -9, 0}, 0);
    shared.Add(sharedInside);
    shared.Add(sharedOutside);

    CameraCullingResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.ready);
    // List 2 holds the scene-wide renderers, list 3 the camera's own.
    EXPECT_EQ(Visible(results, 3, own), (std::vector<BaseRenderer*>{inside, badLayer}));
    EXPECT_EQ(Visible(results, 2, shared), (std::vector<BaseRenderer*>{sharedInside}));
    EXPECT_EQ(results.parameters.renderers[2].nodes, shared.GetNodes());
    EXPECT_EQ(results.parameters.renderers[3].nodes, own.GetNodes());
    // The parameters point at the results' lists; no occlusion data here.
    EXPECT_EQ(results.parameters.visibleLists, results.visible);
    EXPECT_EQ(results.parameters.occlusionData, nullptr);
    EXPECT_EQ(results.parameters.occlusionHandle, nullptr);
    EXPECT_EQ(g_Destroyed, 0);
}

TEST_F(IntermediateRendererTest, ACamerasListIsEmptiedOnceTheCameraRendered)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    Camera* other = MakeOrthographicCamera("Other", 1.0f);
    GetCameraIntermediateRenderers(camera->GetInstanceID()).Add(MakeIntermediate({0, 0, 0}, 0));
    GetCameraIntermediateRenderers(camera->GetInstanceID()).Add(MakeIntermediate({1, 0, 0}, 0));
    IntermediateRendererList& kept = GetCameraIntermediateRenderers(12345);
    kept.Add(MakeIntermediate({0, 0, 0}, 0));
    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_EQ(g_Destroyed, 2);
    EXPECT_EQ(GetCameraIntermediateRenderers(camera->GetInstanceID()).size(), 0u);
    EXPECT_EQ(kept.size(), 1u) << "a list of a camera that did not render stays";
    // A second clear finds nothing to end.
    ClearCameraIntermediateRenderers(camera->GetInstanceID());
    EXPECT_EQ(g_Destroyed, 2);
    // Destroying a camera deletes its list.
    GetCameraIntermediateRenderers(other->GetInstanceID()).Add(MakeIntermediate({0, 0, 0}, 0));
    other->SetEnabled(false);
    EXPECT_EQ(g_Destroyed, 3) << "a camera leaving the manager ends its renderers";
    DeleteCameraIntermediateRenderers(12345);
    EXPECT_EQ(g_Destroyed, 4);
    EXPECT_EQ(FindCameraIntermediateRenderers(12345), nullptr);
}

TEST_F(IntermediateRendererTest, ClearingFromAStartIndexEndsOnlyTheLaterRenderers)
{
    IntermediateRendererList list(kMemRenderer);
    std::vector<CountedIntermediate*> made;
    for (int i = 0; i < 4; ++i)
    {
        made.push_back(MakeIntermediate({float(i), 0, 0}, 0));
        list.Add(made.back());
    }
    list.Clear(4);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(g_Destroyed, 0);
    list.Clear(1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(g_Destroyed, 3);
    EXPECT_EQ(list.GetNodes()[0].renderer, made[0]);
    EXPECT_EQ(list.GetBounds()[0].m_Center.x, 0.0f);
    list.Clear(0);
    EXPECT_EQ(g_Destroyed, 4);
}

// In batch mode no camera renders, so nothing would ever end what scripts
// queue for cameras each frame: the batch-mode step ends every camera's list
// and leaves the scene-wide one.
TEST_F(IntermediateRendererTest, TheBatchModeFrameStepEndsWhatWasQueuedForEveryCamera)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    GetCameraIntermediateRenderers(camera->GetInstanceID()).Add(MakeIntermediate({0, 0, 0}, 0));
    GetCameraIntermediateRenderers(camera->GetInstanceID()).Add(MakeIntermediate({1, 0, 0}, 0));
    GetCameraIntermediateRenderers(777).Add(MakeIntermediate({0, 0, 0}, 0));
    GetSceneIntermediateRenderers().Add(MakeIntermediate({0, 0, 0}, 0));

    void (*step)() = GetFrameStepServices().batchModeLightingUpdate;
    ASSERT_NE(step, nullptr);
    step();
    EXPECT_EQ(g_Destroyed, 3);
    EXPECT_EQ(GetCameraIntermediateRenderers(camera->GetInstanceID()).size(), 0u);
    EXPECT_EQ(GetCameraIntermediateRenderers(777).size(), 0u);
    EXPECT_EQ(GetSceneIntermediateRenderers().size(), 1u);
}
} // namespace

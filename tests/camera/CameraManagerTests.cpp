// The camera manager keeps on-screen cameras in ascending depth (earlier
// additions first among equals), records changes made while it renders and
// applies them afterwards, and clears each camera's viewport in order.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

// Each test builds cameras through the scene helpers, drives the one global camera manager and
// checks either its list of camera ids or the clears recorded while it renders. Both the record
// and the pre-render hook are globals shared between tests, so the fixture empties the first
// before a test and resets the second after it.
class CameraManagerTest : public SceneFixture
{
protected:
    void SetUp() override { RecordedClears().clear(); }
    void TearDown() override
    {
        g_OnPreRender = nullptr;
        SceneFixture::TearDown();
    }
    std::vector<InstanceID> Onscreen()
    {
        // The reference is to the manager's own list, so the ids are copied out: the result is a
        // snapshot that later changes leave alone, and it compares directly with an expected
        // vector.
        const dynamic_array<InstanceID>& list = GetCameraManager().GetOnscreenCameras();
        return std::vector<InstanceID>(list.begin(), list.end());
    }
};

TEST_F(CameraManagerTest, OrdersByDepthAndReaddingMovesBehindEqualDepths)
{
    Camera* a = MakeOrthographicCamera("A", 0.0f);
    Camera* b = MakeOrthographicCamera("B", -1.0f);
    Camera* c = MakeOrthographicCamera("C", 0.0f);
    const InstanceID A = a->GetInstanceID(), B = b->GetInstanceID(), C = c->GetInstanceID();
    // B leads with depth -1; A and C tie at 0 and keep their order of creation.
    EXPECT_EQ(Onscreen(), (std::vector<InstanceID>{B, A, C}));
    // Disabling takes A off the list and enabling adds it anew, so it now counts as a later
    // addition than C.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(Onscreen(), (std::vector<InstanceID>{B, C, A}));
    // A new depth moves a listed camera without re-enabling it: -2 sorts ahead of B's -1.
    c->SetDepth(-2.0f);
    EXPECT_EQ(Onscreen(), (std::vector<InstanceID>{C, B, A}));
}

TEST_F(CameraManagerTest, RemovingTheCurrentCameraMakesTheFirstOnscreenOneCurrent)
{
    Camera* a = MakeOrthographicCamera("A", 1.0f);
    Camera* b = MakeOrthographicCamera("B", 2.0f);
    CameraManager& manager = GetCameraManager();
    manager.SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), a);
    // With no camera left on the list there is nothing to fall back on, so the current camera
    // becomes null.
    a->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

TEST_F(CameraManagerTest, RendersEachCameraClearInDepthOrderWithinItsViewport)
{
    // The cameras are created out of depth order, so the order of the clears can't come from the
    // order of creation.
    Camera* late = MakeOrthographicCamera("Late", 5.0f);
    late->SetClearFlags(kCameraClearSolidColor);
    late->SetBackgroundColor({0, 1, 0, 1});
    // Starting at 0.5 with size 1, the rectangle runs past the screen. Clipping leaves half of
    // each side: 512 of 1024 pixels and 384 of 768.
    late->SetNormalizedViewportRect({0.5f, 0.5f, 1.0f, 1.0f});
    Camera* early = MakeOrthographicCamera("Early", -5.0f);
    early->SetClearFlags(kCameraClearDepthOnly);
    Camera* silent = MakeOrthographicCamera("Silent", 0.0f);
    // This camera lies between the other two in depth but clears nothing, hence two records for
    // three cameras.
    silent->SetClearFlags(kCameraClearNothing);
    GetCameraManager().RenderOnscreenCameras(0);
    const std::vector<RecordedClear>& clears = RecordedClears();
    ASSERT_EQ(clears.size(), 2u);
    // Depth only, whole screen; a clear is always scissored to its camera's
    // rectangle, here the whole screen.
    EXPECT_EQ(clears[0].flags & kGfxClearColor, 0u);
    EXPECT_NE(clears[0].flags & kGfxClearDepth, 0u);
    EXPECT_EQ(clears[0].viewport[2], kScreenWidth);
    EXPECT_TRUE(clears[0].scissor);
    // Green, in the upper right quarter (clipped to the screen), scissored.
    EXPECT_NE(clears[1].flags & kGfxClearColor, 0u);
    EXPECT_EQ(clears[1].color[1], 1.0f);
    const int32_t quarter[4] = {512, 384, 512, 384};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clears[1].viewport[i], quarter[i]) << i;
    EXPECT_TRUE(clears[1].scissor);
    // The camera rendered last, here the one with the greatest depth, stays current after the
    // pass.
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), late);
}

// While the first camera renders, a script disables the second (skipped when
// reached), and disables then re-enables the third (rendered, registered once).
TEST_F(CameraManagerTest, ChangesDuringRenderApplyAfterwards)
{
    Camera* first = MakeOrthographicCamera("First", 0.0f);
    Camera* second = MakeOrthographicCamera("Second", 1.0f);
    Camera* third = MakeOrthographicCamera("Third", 2.0f);
    // The handler captures nothing, so it shares state with the test through statics. These
    // outlive a run, which is why they are set again before rendering.
    static Camera *s_First, *s_Second, *s_Third;
    static std::vector<Camera*> s_Rendered;
    static size_t s_CountDuringRender;
    s_First = first;
    s_Second = second;
    s_Third = third;
    s_Rendered.clear();
    g_OnPreRender = [](Camera& camera)
    {
        s_Rendered.push_back(&camera);
        // The handler also runs for the third camera; without this return the changes would be
        // made twice.
        if (&camera != s_First)
            return;
        s_Second->SetEnabled(false);
        s_Third->SetEnabled(false);
        s_Third->SetEnabled(true);
        s_CountDuringRender = GetCameraManager().GetCameraCount();
    };
    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first, third}));
    EXPECT_EQ(s_CountDuringRender, 3u) << "a pending removal still counts";
    EXPECT_EQ(Onscreen(), (std::vector<InstanceID>{first->GetInstanceID(), third->GetInstanceID()}));
}

// The first frame step advances the renderers' frame counter only while a
// camera renders motion vectors.
TEST_F(CameraManagerTest, MotionVectorCamerasAdvanceTheRendererFrame)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    const FrameStepServices& services = GetFrameStepServices();
    ASSERT_NE(services.camerasNeedSorting, nullptr);
    EXPECT_FALSE(services.camerasNeedSorting());
    camera->SetDepthTextureMode(4);
    EXPECT_TRUE(services.camerasNeedSorting());
    // The counter belongs to a global manager and may start at any value, so only its difference
    // is checked.
    const int32_t frame = GetRendererUpdateManager().GetFrameCounter();
    services.sortCameras();
    EXPECT_EQ(GetRendererUpdateManager().GetFrameCounter(), frame + 1);
    // The camera keeps its depth texture mode, but once disabled it no longer counts.
    camera->SetEnabled(false);
    EXPECT_FALSE(services.camerasNeedSorting());
}

TEST_F(CameraManagerTest, CameraOnAnotherDisplayIsSkipped)
{
    Camera* other = MakeOrthographicCamera("Other", 0.0f);
    // A solid colour clear would leave a record if the camera rendered, so an empty list shows
    // that it was skipped.
    other->SetClearFlags(kCameraClearSolidColor);
    other->SetTargetDisplay(1);
    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_TRUE(RecordedClears().empty());
}
} // namespace

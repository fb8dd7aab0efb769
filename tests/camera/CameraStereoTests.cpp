// A stereo camera's eyes: their matrices, what the device takes of them in
// single-pass stereo, the temporary pool's stereo mode for its render and
// the scissor of a deferred light for each way of drawing the eyes.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "engine/camera/Camera.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/MotionVectors.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using cameratest::SceneFixture;

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}

class CameraStereoTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        GetGfxDevice().SetSinglePassStereo(0);
        SceneFixture::TearDown();
    }
};

// The camera at (0, 0, -10) looks along +z: its view moves the world by
// nothing along x. Separation 0.022: the left eye sits 0.011 to the left,
// so its view moves the world 0.011 to the right; the right eye's 0.011 to
// the left. An eye's explicit matrices stand in for these.
TEST_F(CameraStereoTest, EachEyeSeesFromHalfTheSeparationAside)
{
    Camera* camera = MakeOrthographicCamera("Eyes");
    EXPECT_FALSE(camera->IsStereoEnabled());
    EXPECT_FALSE(CameraIsStereo(*camera));
    camera->SetStereoEnabled(true);
    EXPECT_TRUE(CameraIsStereo(*camera));
    EXPECT_FLOAT_EQ(camera->GetWorldToCameraMatrixOnly().m_Data[12], 0.0f);
    EXPECT_FLOAT_EQ(camera->GetStereoViewMatrix(0).m_Data[12], 0.011f);
    EXPECT_FLOAT_EQ(camera->GetStereoViewMatrix(1).m_Data[12], -0.011f);
    // Everything else of the view is the camera's: depth 10 along z.
    EXPECT_FLOAT_EQ(camera->GetStereoViewMatrix(1).m_Data[14], camera->GetWorldToCameraMatrixOnly().m_Data[14]);
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(0), camera->GetProjectionMatrix()));

    Matrix4x4f view, projection;
    view.MakeTranslation(Vector3f(1, 2, 3));
    projection.MakeScale(Vector3f(2, 2, 1));
    camera->SetStereoViewMatrix(1, view);
    camera->SetStereoProjectionMatrix(1, projection);
    EXPECT_TRUE(Same(camera->GetStereoViewMatrix(1), view));
    EXPECT_TRUE(Same(camera->GetStereoProjectionMatrix(1), projection));
    EXPECT_FLOAT_EQ(camera->GetStereoViewMatrix(0).m_Data[12], 0.011f);
    camera->ResetStereoMatrices();
    EXPECT_FLOAT_EQ(camera->GetStereoViewMatrix(1).m_Data[12], -0.011f);
}

// In single-pass stereo the device takes each eye's view and projection as
// the eye's stereo matrices; otherwise the camera's own view and projection.
TEST_F(CameraStereoTest, SinglePassStereoGivesTheDeviceEachEyesMatrices)
{
    Camera* camera = MakeOrthographicCamera("Eyes");
    camera->SetStereoEnabled(true);
    Matrix4x4f left, right, projection;
    left.MakeTranslation(Vector3f(-1, 0, 0));
    right.MakeTranslation(Vector3f(1, 0, 0));
    projection.MakeScale(Vector3f(0.5f, 0.5f, 1));
    camera->SetStereoViewMatrix(0, left);
    camera->SetStereoViewMatrix(1, right);
    camera->SetStereoProjectionMatrix(0, projection);
    camera->SetStereoProjectionMatrix(1, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetSinglePassStereo(1);
    ApplyCameraMatricesToDevice(*camera, false);
    Matrix4x4f got;
    device.GetStereoMatrix(0, kStereoMatrixView, got);
    EXPECT_TRUE(Same(got, left));
    device.GetStereoMatrix(1, kStereoMatrixView, got);
    EXPECT_TRUE(Same(got, right));
    device.GetStereoMatrix(1, kStereoMatrixProjection, got);
    EXPECT_TRUE(Same(got, projection));

    device.SetSinglePassStereo(0);
    ApplyCameraMatricesToDevice(*camera, false);
    EXPECT_TRUE(Same(device.GetViewMatrix(), camera->GetWorldToCameraMatrixOnly()));
    EXPECT_TRUE(Same(device.GetProjectionMatrix(), camera->GetProjectionMatrix()));
}

// The pool lends a camera's temporaries for no stereo (0), one eye at a
// time (1) or both eyes side by side in one pass (2).
TEST_F(CameraStereoTest, ThePoolFollowsTheCamerasStereoMode)
{
    CreateTempRenderTexturePool();
    Camera* camera = MakeOrthographicCamera("Eyes");
    struct Case
    {
        bool stereo;
        int32_t singlePass;
        int32_t mode;
    };
    const Case cases[] = {{false, 0, 0}, {false, 1, 0}, {true, 0, 1}, {true, 1, 2}, {true, 2, 2}};
    for (const Case& c : cases)
    {
        camera->SetStereoEnabled(c.stereo);
        GetGfxDevice().SetSinglePassStereo(c.singlePass);
        GetTempRenderTexturePool()->SetCameraStereoMode(-1);
        camera->SetTemporaryStereoMode();
        EXPECT_EQ(GetTempRenderTexturePool()->GetCameraStereoMode(), c.mode)
            << "stereo " << c.stereo << ", single pass " << c.singlePass;
    }
    DestroyTempRenderTexturePool();
}

// The camera's set-up borrows in its stereo mode and hands the pool back
// with no stereo mode (0), whichever mode the render had set (2: single
// pass, 1: one eye at a time).
TEST_F(CameraStereoTest, TheCamerasSetUpLeavesThePoolWithoutStereo)
{
    CreateTempRenderTexturePool();
    Camera* camera = MakeOrthographicCamera("Eyes");
    camera->SetStereoEnabled(true);
    ShaderPassContext context;
    for (int32_t singlePass : {1, 0})
    {
        GetGfxDevice().SetSinglePassStereo(singlePass);
        camera->SetTemporaryStereoMode();
        ASSERT_EQ(GetTempRenderTexturePool()->GetCameraStereoMode(), singlePass == 1 ? 2 : 1);
        camera->SetupRender(context, camera->GetWorldToCameraMatrix());
        EXPECT_EQ(GetTempRenderTexturePool()->GetCameraStereoMode(), 0) << "single pass " << singlePass;
    }
    DestroyTempRenderTexturePool();
}

// A light seen over the lower left quarter by the left eye and the upper
// right quarter by the right, in a viewport of 64 by 32. Only a stereo
// camera splits it by eye: without a camera (a pass drawn for none) or with
// a camera that is not stereo the left rectangle (0, 0, 32, 16) is the
// scissor even while the device draws side by side; instanced stereo spans
// both, (0, 0, 64, 32), written back into the rectangles.
TEST_F(CameraStereoTest, OnlyAStereoCameraSplitsALightsScissorByEye)
{
    Camera* camera = MakeOrthographicCamera("Eyes");
    struct Case
    {
        const char* what;
        bool withCamera;
        bool stereo;
        int32_t singlePass;
        RectInt scissor;
        float firstRect[4];
    };
    const Case cases[] = {
        {"no camera, side by side", false, false, 1, {0, 0, 32, 16}, {0, 0, 0.5f, 0.5f}},
        {"mono camera, side by side", true, false, 1, {0, 0, 32, 16}, {0, 0, 0.5f, 0.5f}},
        {"mono camera, instanced", true, false, 2, {0, 0, 32, 16}, {0, 0, 0.5f, 0.5f}},
        {"stereo camera, instanced", true, true, 2, {0, 0, 64, 32}, {0, 0, 1, 1}},
    };
    GfxDevice& device = GetGfxDevice();
    for (const Case& c : cases)
    {
        camera->SetStereoEnabled(c.stereo);
        device.SetSinglePassStereo(c.singlePass);
        device.DisableScissor();
        float rects[2][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
        SetCameraLightScissor(c.withCamera ? camera : nullptr, rects, RectInt{0, 0, 64, 32}, device);
        EXPECT_TRUE(device.IsScissorEnabled()) << c.what;
        const RectInt& r = device.GetScissorRect();
        EXPECT_TRUE(r.x == c.scissor.x && r.y == c.scissor.y && r.width == c.scissor.width &&
                    r.height == c.scissor.height)
            << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rects[0][i], c.firstRect[i]) << c.what << " " << i;
    }
    device.SetSinglePassStereo(0);
    device.DisableScissor();
}

// Motion vectors in single-pass stereo take each eye's matrices. Eye
// projection scale (2, 2, 1), its depth moved to 0..1 for the device: z
// row 0.5 z + 0.5 w, so (2, 2, 0.5) on the diagonal with 0.5 at [14]. The
// left eye's view moves the world 1 to the left (x' = 2 (x - 1), -2 at
// [12]), the right eye's 1 to the right (+2). What is stored becomes each
// eye's last-frame value once the next frame begins; the camera's own
// value stays as it was. A stereo camera drawing one eye at a time keeps
// its value in the drawn eye's slot.
TEST_F(CameraStereoTest, MotionVectorsTakeEachEyesMatricesInSinglePassStereo)
{
    Camera* camera = MakeOrthographicCamera("Eyes");
    camera->SetStereoEnabled(true);
    Matrix4x4f left, right, projection;
    left.MakeTranslation(Vector3f(-1, 0, 0));
    right.MakeTranslation(Vector3f(1, 0, 0));
    projection.MakeScale(Vector3f(2, 2, 1));
    camera->SetStereoViewMatrix(0, left);
    camera->SetStereoViewMatrix(1, right);
    camera->SetStereoProjectionMatrix(0, projection);
    camera->SetStereoProjectionMatrix(1, projection);
    const Matrix4x4f ownPrevious = camera->GetPreviousViewProjection();
    GfxDevice& device = GetGfxDevice();
    device.SetSinglePassStereo(1);
    MotionCameraMatrices m;
    ComputeMotionCameraMatrices(*camera, m);
    EXPECT_TRUE(m.singlePassStereo);
    for (int eye = 0; eye < 2; ++eye)
    {
        const float* vp = m.stereoNonJitteredVP[eye].m_Data;
        EXPECT_FLOAT_EQ(vp[0], 2.0f) << eye;
        EXPECT_FLOAT_EQ(vp[5], 2.0f) << eye;
        EXPECT_FLOAT_EQ(vp[10], 0.5f) << eye;
        EXPECT_FLOAT_EQ(vp[14], 0.5f) << eye;
        EXPECT_FLOAT_EQ(vp[12], eye == 0 ? -2.0f : 2.0f) << eye;
    }
    StoreMotionCameraMatrices(*camera, m);
    camera->CopyCurrentToPreviousViewProjection();
    MotionCameraMatrices next;
    ComputeMotionCameraMatrices(*camera, next);
    EXPECT_FLOAT_EQ(next.stereoPreviousVP[0].m_Data[12], -2.0f);
    EXPECT_FLOAT_EQ(next.stereoPreviousVP[1].m_Data[12], 2.0f);
    EXPECT_FLOAT_EQ(next.stereoPreviousVP[1].m_Data[10], 0.5f);
    EXPECT_TRUE(Same(camera->GetPreviousViewProjection(), ownPrevious));

    // One eye at a time: the right eye's render reads and writes its own slot.
    device.SetSinglePassStereo(0);
    camera->SetStereoEye(1);
    MotionCameraMatrices single;
    ComputeMotionCameraMatrices(*camera, single);
    EXPECT_FALSE(single.singlePassStereo);
    EXPECT_FLOAT_EQ(single.previousVP.m_Data[12], 2.0f) << "the right eye's last frame";
    StoreMotionCameraMatrices(*camera, single);
    camera->CopyCurrentToPreviousViewProjection();
    EXPECT_TRUE(Same(camera->GetStereoPreviousViewProjection(1), single.nonJitteredVP));
    EXPECT_FLOAT_EQ(camera->GetStereoPreviousViewProjection(0).m_Data[12], -2.0f);
    EXPECT_TRUE(Same(camera->GetPreviousViewProjection(), ownPrevious));
}

// A camera joining the manager starts its motion history at the view-
// projection the motion vectors will compute, with the device's depth range:
// a camera that has not moved shows no motion in its first frame. The
// orthographic camera (near 0.3, far 100) at z -10 looks along +z: clip z =
// -2 / 99.7 (-(z + 10)) - 100.3 / 99.7, taken to 0..1 by half of it plus
// one half: z x 1 / 99.7 (0.0100301) + 0.0972919.
TEST_F(CameraStereoTest, ACameraJoiningTheManagerStartsItsMotionHistoryInTheDevicesDepthRange)
{
    Camera* camera = MakeOrthographicCamera("Still");
    camera->SetEnabled(false);
    camera->SetEnabled(true);
    const Matrix4x4f& previous = camera->GetPreviousViewProjection();
    EXPECT_NEAR(previous.m_Data[10], 0.0100301f, 1e-6f);
    EXPECT_NEAR(previous.m_Data[14], 0.0972919f, 1e-6f);
    MotionCameraMatrices m;
    ComputeMotionCameraMatrices(*camera, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.nonJitteredVP.m_Data[i], previous.m_Data[i], 1e-6f) << i;
}

// An explicit non-jittered projection of scale (2, 3, 1): the motion
// vectors' view-projection takes it (x and y scales 2 and 3 times the
// camera's unrotated view), and so does the device when the camera's
// matrices are applied without jitter; with jitter the device takes the
// camera's own orthographic projection (x scale 1 / (5 x aspect)). Reset,
// both are the camera's projection again.
TEST_F(CameraStereoTest, AnExplicitNonJitteredProjectionServesMotionVectorsAndUnjitteredDraws)
{
    Camera* camera = MakeOrthographicCamera("Plain");
    GfxDevice& device = GetGfxDevice();
    device.SetSinglePassStereo(0);
    Matrix4x4f explicitProjection;
    explicitProjection.MakeScale(Vector3f(2, 3, 1));
    camera->SetNonJitteredProjectionMatrix(explicitProjection);
    const float ownX = 1.0f / (5.0f * camera->GetAspect());
    MotionCameraMatrices m;
    ComputeMotionCameraMatrices(*camera, m);
    EXPECT_FLOAT_EQ(m.nonJitteredVP.m_Data[0], 2.0f);
    EXPECT_FLOAT_EQ(m.nonJitteredVP.m_Data[5], 3.0f);
    ApplyCameraMatricesToDevice(*camera, false);
    EXPECT_FLOAT_EQ(device.GetProjectionMatrix().m_Data[0], 2.0f);
    EXPECT_FLOAT_EQ(device.GetProjectionMatrix().m_Data[5], 3.0f);
    ApplyCameraMatricesToDevice(*camera, true);
    EXPECT_NEAR(device.GetProjectionMatrix().m_Data[0], ownX, 1e-6f);
    EXPECT_NEAR(device.GetProjectionMatrix().m_Data[5], 0.2f, 1e-6f);

    camera->ResetNonJitteredProjectionMatrix();
    ComputeMotionCameraMatrices(*camera, m);
    EXPECT_NEAR(m.nonJitteredVP.m_Data[0], ownX, 1e-6f);
    ApplyCameraMatricesToDevice(*camera, false);
    EXPECT_NEAR(device.GetProjectionMatrix().m_Data[0], ownX, 1e-6f);
}

// A point light whose left eye sees it over the lower left quarter of the
// view and whose right eye over the upper right quarter, in a viewport of
// 64 by 32. Mono: the left rectangle, (0, 0, 32, 16). Side by side: the
// left half (32 wide) holds (0, 0, 16, 16), the right half from 32 holds
// (32 + 16, 16, 16, 16), the device's rectangle spans both. Instanced
// (modes 2 and 3): the span of both rectangles, the whole viewport. One eye
// at a time: that eye's rectangle, the right one (32, 16, 32, 16). A
// directional light is not scissored.
TEST_F(CameraStereoTest, ADeferredLightsScissorFollowsHowTheEyesAreDrawn)
{
    Camera* camera = MakeOrthographicCamera("Eyes");
    DeferredLight light;
    light.type = kDeferredLightPoint;
    const float left[4] = {0, 0, 0.5f, 0.5f}, right[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        light.screenRect[i] = left[i];
        light.rightEyeScreenRect[i] = right[i];
    }
    struct Case
    {
        const char* what;
        bool stereo;
        int32_t singlePass;
        int32_t eye;
        RectInt scissor;
        RectInt eye0, eye1;
    };
    const Case cases[] = {
        {"mono", false, 0, -1, {0, 0, 32, 16}, {}, {}},
        {"side by side", true, 1, -1, {0, 0, 64, 32}, {0, 0, 16, 16}, {48, 16, 16, 16}},
        {"instanced", true, 2, -1, {0, 0, 64, 32}, {}, {}},
        {"multiview", true, 3, -1, {0, 0, 64, 32}, {}, {}},
        {"left eye's render", true, 0, 0, {0, 0, 32, 16}, {}, {}},
        {"right eye's render", true, 0, 1, {32, 16, 32, 16}, {}, {}},
    };
    auto same = [](const RectInt& a, const RectInt& b)
    { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };
    GfxDevice& device = GetGfxDevice();
    for (const Case& c : cases)
    {
        camera->SetStereoEnabled(c.stereo);
        camera->SetStereoEye(c.eye);
        device.SetSinglePassStereo(c.singlePass);
        device.DisableScissor();
        EXPECT_TRUE(BeginDeferredLightScissor(*camera, light, RectInt{0, 0, 64, 32})) << c.what;
        EXPECT_TRUE(device.IsScissorEnabled()) << c.what;
        const RectInt& r = device.GetScissorRect();
        EXPECT_TRUE(same(r, c.scissor)) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        if (c.singlePass == 1)
        {
            EXPECT_TRUE(same(device.GetStereoSupport().eyeScissor[0], c.eye0)) << c.what;
            EXPECT_TRUE(same(device.GetStereoSupport().eyeScissor[1], c.eye1)) << c.what;
        }
    }
    device.SetSinglePassStereo(0);
    device.DisableScissor();
    light.type = kDeferredLightDirectional;
    EXPECT_FALSE(BeginDeferredLightScissor(*camera, light, RectInt{0, 0, 64, 32}));
    EXPECT_FALSE(device.IsScissorEnabled());
}
} // namespace

// The device-state helpers: saving and restoring the device matrices with the
// camera clip planes that follow them, the full-screen and pixel projections,
// viewports from rectangles and the single-pass stereo suspension.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/DeviceMatrices.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

class DeviceMatrices : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        GfxDevice& device = GetGfxDevice();
        m_SavedInvert = device.GetInvertProjectionMatrix();
        device.SetInvertProjectionMatrix(false);
        // Seen from x = 1: the view moves the world by -1 along x.
        m_View.MakeIdentity();
        m_View.Get(0, 3) = -1.0f;
        m_World.MakeIdentity();
        m_World.Get(1, 3) = 3.0f;
        m_Projection.MakeIdentity();
        m_Projection.Get(0, 0) = 0.5f;
        device.SetProjectionMatrix(m_Projection);
        device.SetViewMatrix(m_View);
        device.SetWorldMatrix(m_World);
    }
    void TearDown() override
    {
        GetGfxDevice().SetInvertProjectionMatrix(m_SavedInvert);
        SceneFixture::TearDown();
    }
    static void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(actual.Get(r, c), expected.Get(r, c)) << what << " row " << r << " column " << c;
    }
    Matrix4x4f m_View, m_World, m_Projection;
    bool m_SavedInvert = false;
};

// After a scope that loaded a full-screen projection, the three matrices are
// back and the clip planes follow the restored projection x view: with x
// scaled by 0.5 and moved by -1, the left and right planes are x = -1 and
// x = 3 (rows r3 + r0 = (0.5, 0, 0, 0.5) and r3 - r0 = (-0.5, 0, 0, 1.5),
// normalised).
TEST_F(DeviceMatrices, AStateRestoresTheMatricesAndTheClipPlanesThatFollowThem)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t planes = FindBuiltinVectorParam("orvex_CameraWorldClipPlanes0");
    ASSERT_GE(planes, 0);
    {
        DeviceMatricesState state(device);
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        const Matrix4x4f& p = device.GetProjectionMatrix();
        EXPECT_FLOAT_EQ(p.Get(0, 0), 2.0f);
        EXPECT_FLOAT_EQ(p.Get(0, 3), -1.0f);
        EXPECT_FLOAT_EQ(p.Get(1, 1), 2.0f);
        EXPECT_FLOAT_EQ(p.Get(1, 3), -1.0f);
        EXPECT_FLOAT_EQ(p.Get(2, 2), -2.0f / 101.0f);
        EXPECT_FLOAT_EQ(p.Get(2, 3), -99.0f / 101.0f);
        Matrix4x4f identity;
        identity.MakeIdentity();
        ExpectMatrix(device.GetViewMatrix(), identity, "the full-screen view");
        device.SetWorldMatrix(identity);
    }
    ExpectMatrix(device.GetProjectionMatrix(), m_Projection, "projection");
    ExpectMatrix(device.GetViewMatrix(), m_View, "view");
    ExpectMatrix(device.GetWorldMatrix(), m_World, "world");
    const Vector4f left = device.GetBuiltinVectorParam(planes + 0);
    const Vector4f right = device.GetBuiltinVectorParam(planes + 1);
    EXPECT_FLOAT_EQ(left.x, 1.0f);
    EXPECT_FLOAT_EQ(left.w, 1.0f);
    EXPECT_FLOAT_EQ(right.x, -1.0f);
    EXPECT_FLOAT_EQ(right.w, 3.0f);

    // The plain functions are the same two steps.
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved, device);
    LoadFullScreenOrthoMatrix(device, 0.0f, 1.0f);
    RestoreDeviceMatrices(saved);
    ExpectMatrix(device.GetProjectionMatrix(), m_Projection, "projection after the plain restore");
    ExpectMatrix(device.GetViewMatrix(), m_View, "view after the plain restore");
}

// The view-projection state leaves the world matrix as the scope left it.
TEST_F(DeviceMatrices, AViewProjectionStateKeepsTheWorldTheScopeSet)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f moved;
    moved.MakeIdentity();
    moved.Get(2, 3) = 7.0f;
    {
        DeviceViewProjectionState state(device);
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        device.SetWorldMatrix(moved);
    }
    ExpectMatrix(device.GetProjectionMatrix(), m_Projection, "projection");
    ExpectMatrix(device.GetViewMatrix(), m_View, "view");
    ExpectMatrix(device.GetWorldMatrix(), moved, "world");
}

// Pixel projections over (10, 20, 100, 50): x from 10 to 110 and y from 20
// to 70 map to -1 .. 1, so 2 / 100, -(110 + 10) / 100, 2 / 50, -(70 + 20) / 50.
TEST_F(DeviceMatrices, APixelMatrixMapsTheRectangleAndSetsTheViewOnlyWhenAsked)
{
    GfxDevice& device = GetGfxDevice();
    const bool setViews[] = {false, true};
    for (bool setView : setViews)
    {
        SCOPED_TRACE(setView ? "with the view" : "without the view");
        device.SetViewMatrix(m_View);
        LoadPixelMatrix(RectFloat{10.0f, 20.0f, 100.0f, 50.0f}, device, setView);
        const Matrix4x4f& p = device.GetProjectionMatrix();
        EXPECT_FLOAT_EQ(p.Get(0, 0), 0.02f);
        EXPECT_FLOAT_EQ(p.Get(0, 3), -1.2f);
        EXPECT_FLOAT_EQ(p.Get(1, 1), 0.04f);
        EXPECT_FLOAT_EQ(p.Get(1, 3), -1.8f);
        EXPECT_FLOAT_EQ(p.Get(2, 2), -2.0f / 101.0f);
        EXPECT_FLOAT_EQ(device.GetViewMatrix().Get(0, 3), setView ? 0.0f : -1.0f);
    }
}

// Edges round half up: x 0.4 -> 0, right edge 10.6 -> 11; y 0.6 -> 1,
// top edge 10.8 -> 11, so the height is 10.
TEST_F(DeviceMatrices, AViewportFromARectangleRoundsItsEdges)
{
    SetViewportFromRect(RectFloat{0.4f, 0.6f, 10.2f, 10.2f});
    const RectInt v = GetGfxDevice().GetViewport();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 1);
    EXPECT_EQ(v.width, 11);
    EXPECT_EQ(v.height, 10);
}

// The main screen is 640 x 480 here, the extra display 1 renders 300 x 200:
// a pixel projection over 640 maps x with 2 / 640, over 300 with 2 / 300.
TEST_F(DeviceMatrices, PixelCoordinatesCoverTheScreenOrTheExtraDisplay)
{
    CameraHostServices& host = GetCameraHostServices();
    const CameraHostServices saved = host;
    host.screenWidth = [] { return int32_t(640); };
    host.screenHeight = [] { return int32_t(480); };
    host.displayWidth = [](int32_t display) { return display == 1 ? int32_t(300) : int32_t(0); };
    host.displayHeight = [](int32_t display) { return display == 1 ? int32_t(200) : int32_t(0); };
    struct Case
    {
        int32_t display, width, height;
    };
    const Case cases[] = {{0, 640, 480}, {1, 300, 200}};
    GfxDevice& device = GetGfxDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.display);
        device.SetViewMatrix(m_View);
        SetupPixelCorrectCoordinates(c.display);
        const RectInt v = device.GetViewport();
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_FLOAT_EQ(device.GetProjectionMatrix().Get(0, 0), 2.0f / float(c.width));
        EXPECT_FLOAT_EQ(device.GetProjectionMatrix().Get(1, 1), 2.0f / float(c.height));
        EXPECT_FLOAT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f);
    }
    host = saved;
}

TEST_F(DeviceMatrices, SinglePassStereoIsSuspendedForTheScopeOnly)
{
    GfxDevice& device = GetGfxDevice();
    const int modes[] = {0, 2};
    for (int mode : modes)
    {
        SCOPED_TRACE(mode);
        device.SetSinglePassStereo(mode);
        {
            SinglePassStereoSuspendScope suspend(device);
            EXPECT_EQ(device.GetSinglePassStereo(), 0);
        }
        EXPECT_EQ(device.GetSinglePassStereo(), mode);
        device.SetSinglePassStereo(0);
    }
}
} // namespace

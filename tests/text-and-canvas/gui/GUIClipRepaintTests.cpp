#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/text-and-canvas/gui/GUIClip.h"

namespace
{
GfxDevice* MakePlainDevice()
{
    return NewWithLabel(GfxDevice, kMemGfxDevice);
}
int SelectedApi()
{
    return 3;
}
int32_t ScreenWidth()
{
    return 800;
}
int32_t ScreenHeight()
{
    return 600;
}

// A device and an 800 x 600 display for the test's duration, unless the
// process already has a device.
class RepaintDevice
{
public:
    RepaintDevice()
    {
        CameraHostServices& host = GetCameraHostServices();
        m_SavedHost = host;
        host.screenWidth = &ScreenWidth;
        host.screenHeight = &ScreenHeight;
        if (!IsGfxDeviceCreated())
        {
            GfxDeviceShellHooks hooks;
            hooks.selectedRenderingAPI = &SelectedApi;
            SetGfxDeviceShellHooks(hooks);
            SetGfxDeviceFactory(&MakePlainDevice);
            m_Owned = CreateGfxDevice();
        }
    }
    ~RepaintDevice()
    {
        if (m_Owned)
        {
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
        }
        GetCameraHostServices() = m_SavedHost;
    }

private:
    CameraHostServices m_SavedHost;
    bool m_Owned = false;
};
} // namespace

TEST(GUIClipRepaintTests, RepaintLoadsProjectionViewportAndClipTexture)
{
    RepaintDevice scope;
    ASSERT_TRUE(IsGfxDeviceCreated());
    GfxDevice& device = GetGfxDevice();

    GUIClipState state;
    InputEvent e;
    e.type = InputEvent::kRepaint;
    GUIClip::BeginTopLevel(state, e);
    Vector2f scroll(0, 0);
    GUIClip::Push(state, e, Rectf(100, 50, 300, 200), scroll, Vector2f(0, 0));

    const RectInt& viewport = device.GetViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 800);
    EXPECT_EQ(viewport.height, 600);

    // Local (0, 0) is the clip's corner at screen (100, 50) and local (300,
    // 200) its far corner at (400, 250): in clip space x = 2 * px / 800 - 1
    // and y = 1 - 2 * py / 600 (GUI y grows downwards).
    struct Case
    {
        Vector3f local;
        float x, y;
    };
    const Case cases[] = {
        {{0, 0, 0}, -0.75f, 5.0f / 6.0f}, {{300, 200, 0}, 0.0f, 1.0f / 6.0f}, {{150, 100, 0}, -0.375f, 0.5f}};
    const Matrix4x4f& projection = device.GetProjectionMatrix();
    for (const Case& c : cases)
    {
        const Vector3f p = projection.MultiplyPoint3(c.local);
        EXPECT_NEAR(p.x, c.x, 1e-5f);
        EXPECT_NEAR(p.y, c.y, 1e-5f);
    }
    EXPECT_FLOAT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(device.GetViewMatrix().Get(0, 0), 1.0f);

    // The visible rectangle (0, 0, 300, 200) went to the clip-texture matrix.
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    const Matrix4x4f& clip = device.GetBuiltinMatrixParam(GUIClip::kClipTextureMatrixIndex);
    EXPECT_FLOAT_EQ(clip.Get(0, 0), 0.875f / 300.0f);
    EXPECT_FLOAT_EQ(clip.Get(1, 1), 0.875f / 200.0f);
    EXPECT_FLOAT_EQ(clip.Get(0, 3), 0.0625f);

    // The top-level entry maps the whole 800 x 600 display onto clip space.
    GUIClip::Pop(state, e);
    const Vector3f corner = device.GetProjectionMatrix().MultiplyPoint3(Vector3f(800, 600, 0));
    EXPECT_NEAR(corner.x, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-4f);
    GUIClip::EndTopLevel(state, e);
}

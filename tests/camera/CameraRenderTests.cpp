// The camera's render entry refuses to render a camera from inside its own
// render, and leaves out a camera that its "OnPreRender" handler made
// invalid, warning once per attempt; such a camera renders again afterwards.
// An on-demand render draws a disabled camera and gives the device its
// viewport, scissor and matrices back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace cameratest;

class CameraRenderTest : public SceneFixture
{
protected:
    void SetUp() override { RecordedClears().clear(); }
    void TearDown() override
    {
        g_OnPreRender = nullptr;
        SceneFixture::TearDown();
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(CameraRenderTest, RenderingACameraFromInsideItsOwnRenderIsRefused)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    static int s_PreRenders;
    s_PreRenders = 0;
    g_OnPreRender = [](Camera& c)
    {
        ++s_PreRenders;
        CameraCullingResults inner;
        inner.ready = 1;
        c.StandardRender(inner);
    };
    LogCapture log;
    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_EQ(s_PreRenders, 1) << "the inner render sends nothing";
    EXPECT_EQ(RecordedClears().size(), 1u) << "the outer render clears once";
    EXPECT_EQ(Count(log.Take(), "Attempting to render from a camera that is currently rendering. Create a copy of the "
                                "camera (Camera.CopyFrom) if you wish to do this."),
              1u);
    EXPECT_FALSE(camera->IsRendering());
}

TEST_F(CameraRenderTest, ACameraMadeInvalidByItsPreRenderHandlerIsLeftOutThatTimeOnly)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    g_OnPreRender = [](Camera& c) { c.SetNormalizedViewportRect({0, 0, 0, 1}); };
    {
        LogCapture log;
        GetCameraManager().RenderOnscreenCameras(0);
        EXPECT_TRUE(RecordedClears().empty());
        EXPECT_EQ(Count(log.Take(), "After executing OnPreRender callback Camera is no longer valid to render."), 1u);
        EXPECT_FALSE(camera->IsRendering());
    }
    g_OnPreRender = nullptr;
    camera->SetNormalizedViewportRect({0, 0, 1, 1});
    LogCapture log;
    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_EQ(RecordedClears().size(), 1u);
    EXPECT_EQ(Count(log.Take(), "no longer valid"), 0u);
}
TEST_F(CameraRenderTest, ADisabledCameraRendersOnDemandAndTheDeviceStateComesBack)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetNormalizedViewportRect({0.5f, 0, 0.5f, 1});
    camera->SetEnabled(false);
    GfxDevice& device = GetGfxDevice();
    const RectInt before = {1, 2, 30, 40};
    device.SetViewport(before);
    device.DisableScissor();
    Matrix4x4f view;
    view.MakeScale({2, 3, 4});
    device.SetViewMatrix(view);

    GetCameraManager().RenderOnscreenCameras(0);
    EXPECT_TRUE(RecordedClears().empty()) << "disabled: the frame step leaves it out";
    camera->ManualRenderDefault(0, nullptr, nullptr);
    ASSERT_EQ(RecordedClears().size(), 1u);
    // Its own viewport while it rendered: the right half of the 1024 x 768 screen.
    const RecordedClear& clear = RecordedClears()[0];
    EXPECT_EQ(std::vector<int32_t>(clear.viewport, clear.viewport + 4), (std::vector<int32_t>{512, 0, 512, 768}));
    EXPECT_TRUE(clear.scissor);
    const RectInt& after = device.GetViewport();
    EXPECT_EQ(std::vector<int32_t>({after.x, after.y, after.width, after.height}),
              (std::vector<int32_t>{1, 2, 30, 40}));
    EXPECT_FALSE(device.IsScissorEnabled());
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(device.GetViewMatrix(), view, 0.0f));
    EXPECT_FALSE(camera->IsRendering());
}
} // namespace

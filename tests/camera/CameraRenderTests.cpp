// The camera's render entry refuses to render a camera from inside its own
// render, and leaves out a camera that its "OnPreRender" handler made
// invalid, warning once per attempt; such a camera renders again afterwards.
// An on-demand render draws a disabled camera and gives the device its
// viewport, scissor and matrices back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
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
// The camera's "OnPreRender" handlers see it with hide flag 64 added; the
// flags it had come back once they return, 64 included when it had it.
TEST_F(CameraRenderTest, PreRenderHandlersSeeTheCameraWithHideFlagSixtyFour)
{
    struct Case
    {
        uint32_t flags, seen;
    };
    const Case cases[] = {{0u, 64u}, {2u, 66u}, {65u, 65u}};
    Camera* camera = MakeOrthographicCamera("Eye");
    static uint32_t s_Seen;
    g_OnPreRender = [](Camera& c) { s_Seen = c.GetHideFlags(); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        camera->SetHideFlags(c.flags);
        s_Seen = 0xFFFFu;
        GetCameraManager().RenderOnscreenCameras(0);
        EXPECT_EQ(s_Seen, c.seen);
        EXPECT_EQ(camera->GetHideFlags(), c.flags);
    }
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
// The background is picked in gamma space: a linear project clears to its
// linear value, channel by channel (alpha kept): c / 12.92 up to 0.04045,
// ((c + 0.055) / 1.055)^2.4 below 1, 1 at 1, c^2.2 above. So 0.5 gives
// (0.555 / 1.055)^2.4 = 0.214041, 0.02 gives 0.001548, 2 gives 4.594793 and
// 0.04045 gives 0.0031308.
TEST_F(CameraRenderTest, TheClearColourIsTheBackgroundInTheProjectsColourSpace)
{
    struct Case
    {
        const char* name;
        int colorSpace;
        ColorRGBAf background;
        float expected[4];
    };
    const Case cases[] = {
        {"gamma project", 0, {0.5f, 0.02f, 2.0f, 0.25f}, {0.5f, 0.02f, 2.0f, 0.25f}},
        {"linear project", 1, {0.5f, 0.02f, 2.0f, 0.25f}, {0.214041f, 0.001548f, 4.594793f, 0.25f}},
        {"linear project, the ends of the ranges", 1, {1.0f, 0.04045f, 0.0f, 1.0f}, {1.0f, 0.0031308f, 0.0f, 1.0f}},
    };
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetClearFlags(kCameraClearSolidColor);
    static int s_ColorSpace;
    SetShaderColorSpaceQuery([] { return s_ColorSpace; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_ColorSpace = c.colorSpace;
        camera->SetBackgroundColor(c.background);
        RecordedClears().clear();
        GetCameraManager().RenderOnscreenCameras(0);
        ASSERT_EQ(RecordedClears().size(), 1u);
        const RecordedClear& clear = RecordedClears()[0];
        EXPECT_EQ(clear.flags, 7u) << "colour, depth and stencil";
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(clear.color[i], c.expected[i], 1e-5f) << i;
    }
    SetShaderColorSpaceQuery(nullptr);
}

// The depth parameters linearise what the device stores. Near 1, far 100
// (r = far / near = 100): a device that stores depth forward gives
// (1 - r, r, (1 - r) / far, r / far) = (-99, 100, -0.99, 1); one that stores
// it reversed (near at 1) gives (r - 1, 1, (r - 1) / far, 1 / far) =
// (99, 1, 0.99, 0.01), so that both map the near plane to 1 / r of the way
// and the far plane to all of it.
TEST_F(CameraRenderTest, DepthParametersFollowTheDevicesDepthDirection)
{
    struct Case
    {
        bool reversed;
        float expected[4];
        float storedNear, storedFar;
    };
    const Case cases[] = {{false, {-99.0f, 100.0f, -0.99f, 1.0f}, 0.0f, 1.0f},
                          {true, {99.0f, 1.0f, 0.99f, 0.01f}, 1.0f, 0.0f}};
    Camera* camera = MakeOrthographicCamera("Depth");
    camera->SetNear(1.0f);
    camera->SetFar(100.0f);
    const bool saved = GetGfxCaps().usesReverseZ;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reversed ? "reversed" : "forward");
        GetGfxCaps().usesReverseZ = c.reversed;
        ShaderPassContext context;
        camera->SetupRender(context, camera->GetWorldToCameraMatrix());
        // A builtin vector of the device, where programs read it.
        const float* z = &GetGfxDevice().GetBuiltinVectorParam(FindBuiltinVectorParam("_ZBufferParams")).x;
        EXPECT_EQ(
            context.properties.FindPropertyIndex(FastPropertyName("_ZBufferParams"), ShaderPropertySheet::kVector), -1)
            << "not in the sheet";
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(z[i], c.expected[i], 1e-5f) << i;
        // Linear 0..1 depth 1 / (x d + y): 0.01 at the stored near depth, 1 at the far.
        EXPECT_NEAR(1.0f / (z[0] * c.storedNear + z[1]), 0.01f, 1e-6f);
        EXPECT_NEAR(1.0f / (z[0] * c.storedFar + z[1]), 1.0f, 1e-6f);
    }
    GetGfxCaps().usesReverseZ = saved;
}

// The camera's values under builtin names are the device's builtin vectors
// and matrices, not entries of the context's sheet; the reflection matrix,
// which has no builtin name, stays in the sheet.
TEST_F(CameraRenderTest, TheCamerasBuiltinValuesAreTheDevicesBuiltinValues)
{
    Camera* camera = MakeOrthographicCamera("Values");
    camera->SetNear(1.0f);
    camera->SetFar(100.0f);
    GfxDevice& device = GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    CameraRenderMatrices m;
    m.worldToCamera.MakeIdentity();
    m.worldToCamera.m_Data[12] = 1.0f;
    m.worldToCamera.m_Data[13] = 2.0f;
    m.worldToCamera.m_Data[14] = 3.0f;
    m.projection.MakeIdentity();
    m.projection.m_Data[0] = 0.25f;
    m.position = Vector3f(3.0f, 4.0f, -10.0f);
    ShaderPassContext context;
    device.ClearBuiltinParamsChanged();
    camera->SetCameraShaderProps(context, m);
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    struct VectorCase
    {
        const char* name;
        float expected[4];
    };
    // Position with w 0; (not flipped, near, far, 1 / far).
    const VectorCase vectors[] = {{"_WorldSpaceCameraPos", {3.0f, 4.0f, -10.0f, 0.0f}},
                                  {"_ProjectionParams", {1.0f, 1.0f, 100.0f, 0.01f}}};
    for (const VectorCase& c : vectors)
    {
        const Vector4f& v = device.GetBuiltinVectorParam(FindBuiltinVectorParam(c.name));
        const float got[4] = {v.x, v.y, v.z, v.w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << c.name << " " << i;
        EXPECT_EQ(context.properties.FindPropertyIndex(FastPropertyName(c.name), ShaderPropertySheet::kVector), -1)
            << c.name;
    }
    // The view without its Z flip: z scaled by -1 after the translation
    // (1, 2, 3), so the translation reads (1, 2, -3); its inverse keeps the
    // flip and moves by (-1, -2, -3). The projection is the one given.
    struct MatrixCase
    {
        const char* name;
        int element;
        float expected;
    };
    const MatrixCase matrices[] = {
        {"orvex_WorldToCamera", 10, -1.0f},     {"orvex_WorldToCamera", 14, -3.0f},
        {"orvex_CameraToWorld", 10, -1.0f},     {"orvex_CameraToWorld", 12, -1.0f},
        {"orvex_CameraToWorld", 14, -3.0f},     {"orvex_CameraProjection", 0, 0.25f},
        {"orvex_CameraInvProjection", 0, 4.0f},
    };
    for (const MatrixCase& c : matrices)
    {
        EXPECT_NEAR(device.GetBuiltinMatrixParam(FindBuiltinMatrixParam(c.name)).m_Data[c.element], c.expected, 1e-6f)
            << c.name << " " << c.element;
        EXPECT_EQ(context.properties.FindPropertyIndex(FastPropertyName(c.name), ShaderPropertySheet::kMatrix), -1)
            << c.name;
    }
    EXPECT_GE(context.properties.FindPropertyIndex(FastPropertyName("_Reflection"), ShaderPropertySheet::kMatrix), 0);
}

// A camera's set-up writes the builtin time values of the installed time
// source: at 10 s "_Time" is (0.5, 10, 20, 30); a delta of 0.001 is held at
// 0.005 (so 200 per second) and a smoothed delta of 0.5 at 0.2 (5 per second).
TEST_F(CameraRenderTest, SetUpWritesTheTimeValuesOfTheTimeSource)
{
    Camera* camera = MakeOrthographicCamera("Clock");
    SetShaderTimeSource(+[]
                        {
                            ShaderTimeInputs in;
                            in.time = 10.0;
                            in.deltaTime = 0.001f;
                            in.smoothDeltaTime = 0.5f;
                            return in;
                        });
    ShaderPassContext context;
    camera->SetupRender(context, camera->GetWorldToCameraMatrix());
    SetShaderTimeSource(nullptr);
    struct Case
    {
        const char* name;
        float expected[4];
    } cases[] = {{"_Time", {0.5f, 10.0f, 20.0f, 30.0f}}, {"orvex_DeltaTime", {0.005f, 200.0f, 0.2f, 5.0f}}};
    for (const Case& c : cases)
    {
        const float* v = &GetGfxDevice().GetBuiltinVectorParam(FindBuiltinVectorParam(c.name)).x;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-4f) << c.name << " " << i;
    }
}

// The time a camera spends clearing its target goes to the device's frame
// statistics; a camera that clears nothing adds none.
TEST_F(CameraRenderTest, ClearingAddsToTheDevicesClearTime)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    GfxDevice& device = GetGfxDevice();
    struct Case
    {
        uint32_t clearFlags;
        bool adds;
    } cases[] = {{kCameraClearSolidColor, true}, {kCameraClearDepthOnly, true}, {kCameraClearNothing, false}};
    for (const Case& c : cases)
    {
        camera->SetClearFlags(c.clearFlags);
        device.ResetFrameStats();
        GetCameraManager().RenderOnscreenCameras(0);
        EXPECT_EQ(device.GetFrameStats().clearTime > 0, c.adds) << "clear flags " << c.clearFlags;
    }
}

// Under a sky the clear colour is transparent black, not the background; a
// colour-only clear leaves depth and stencil alone.
TEST_F(CameraRenderTest, ASkyClearsToTransparentBlackAndAColourOnlyClearKeepsDepth)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetBackgroundColor({0, 1, 0, 1});
    auto& services = GetCameraLightingServices();
    const auto savedSky = services.hasSkybox;
    struct Case
    {
        const char* what;
        uint32_t clearFlags;
        bool sky, colourOnly;
        uint32_t flags;
        float green, alpha;
    } cases[] = {
        {"a sky", kCameraClearSkybox, true, false, kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 0, 0},
        {"skybox flags without a sky", kCameraClearSkybox, false, false,
         kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 1, 1},
        {"a solid colour", kCameraClearSolidColor, false, false, kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 1,
         1},
        {"a solid colour, colour only", kCameraClearSolidColor, false, true, kGfxClearColor, 1, 1},
        {"a sky on a device without the full-clear preference", kCameraClearSkybox, true, false,
         kGfxClearDepth | kGfxClearStencil, 0, 0},
    };
    for (const Case& c : cases)
    {
        services.hasSkybox = c.sky ? +[] { return true; } : nullptr;
        camera->SetClearFlags(c.clearFlags);
        GetGfxCaps().prefersFullClears = c.flags != (kGfxClearDepth | kGfxClearStencil);
        RecordedClears().clear();
        camera->Clear(c.colourOnly);
        GetGfxCaps().prefersFullClears = true;
        ASSERT_EQ(RecordedClears().size(), 1u) << c.what;
        EXPECT_EQ(RecordedClears()[0].flags, c.flags) << c.what;
        EXPECT_EQ(RecordedClears()[0].color[1], c.green) << c.what;
        EXPECT_EQ(RecordedClears()[0].color[3], c.alpha) << c.what;
    }
    services.hasSkybox = savedSky;
}
} // namespace

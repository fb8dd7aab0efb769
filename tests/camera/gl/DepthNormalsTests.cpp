// The camera's depth-normals texture: drawn with the replacement shader's
// sub-shader that matches each material's "RenderType", materials without a
// match left out, over a clear that faces the camera at the far plane; and
// the replacement pass's job ranges.
#include "tests/camera/gl/CameraDrawFixture.h"

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/renderloops/ReplacementPass.h"
#include "tests/support/LogCapture.h"

namespace cameradraw
{
namespace
{
// The scene's own shader, tagged as opaque geometry.
const char* kTaggedColour = R"(#! shader "CameraTest/TaggedColour"
#! tag RenderType Opaque
#! property _Color color 1 1 1 1
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;

// A stand-in for the project's depth-normals shader: the "Opaque" sub-shader
// writes one recognisable value.
const char* kDepthNormals = R"(#! shader "CameraTest/DepthNormals"
#! tag RenderType Opaque
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.25, 0.75, 0.0, 1.0); }
#endif
)";

// Shows the texture on screen, pixel for pixel.
const char* kDepthNormalsView = R"(#! shader "CameraTest/DepthNormalsView"
#! pass "MAIN"
#! ztest always
#! zwrite off
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthNormalsTexture;
void main() { gl_FragColor = texture2D(_CameraDepthNormalsTexture, gl_FragCoord.xy / 64.0); }
#endif
)";

class DepthNormalsTest : public CameraTargetTest
{
};

TEST_F(DepthNormalsTest, TheTextureHoldsTheMatchingSubShadersOutputOverAFlatClear)
{
    Shader* tagged = LoadShader(kTaggedColour);
    Shader* depthNormals = LoadShader(kDepthNormals);
    Shader* view = LoadShader(kDepthNormalsView);
    ASSERT_TRUE(tagged && tagged->IsSupported() && depthNormals && depthNormals->IsSupported() && view &&
                view->IsSupported());
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 1;
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.id = depthNormals->GetInstanceID();
    Object* savedSettings = GetGameManagerByIndex(kManagerGraphicsSettings);
    SetGameManager(kManagerGraphicsSettings, settings);

    m_Camera->SetDepthTextureMode(2);
    MakeMeshObject("Tagged", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, tagged));
    MakeMeshObject("Tagged too", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 0, 1, -1, 1, tagged));
    MakeMeshObject("Untagged", {2.5f, -2.5f, 0}, m_Quad, NewMaterial(0, 1, 0));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, view));
    RenderFrameWithTargets();
    const std::array<int, 4> drawn{64, 191, 0, 255}, clear{128, 128, 255, 255};
    ExpectPixels({{"a tagged material: the replacement's output", -2.5f, 2.5f, drawn},
                  {"another tagged material", 2.5f, 2.5f, drawn},
                  {"a material without the tag is left out", 2.5f, -2.5f, clear},
                  {"where nothing is drawn", -2.5f, -2.5f, clear}},
                 &PixelAt);

    SetGameManager(kManagerGraphicsSettings, savedSettings);
    Object::DestroyObject(settings);
}

// A command buffer names the camera's depth-normals texture as built-in
// target 4: blitted after the opaque objects into a render texture of the
// screen's size, it brings the replacement's output where the tagged quad
// stands (pixels 16, 48 for world -2.5, 2.5) and the flat clear elsewhere.
TEST_F(DepthNormalsTest, ACommandBufferReadsTheTextureAsBuiltinTargetFour)
{
    Shader* tagged = LoadShader(kTaggedColour);
    Shader* depthNormals = LoadShader(kDepthNormals);
    static Shader* s_Blit;
    s_Blit = LoadShader(kBlitCopy);
    ASSERT_TRUE(tagged && tagged->IsSupported() && depthNormals && depthNormals->IsSupported() && s_Blit &&
                s_Blit->IsSupported());
    SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 1;
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.id = depthNormals->GetInstanceID();
    Object* savedSettings = GetGameManagerByIndex(kManagerGraphicsSettings);
    SetGameManager(kManagerGraphicsSettings, settings);

    m_Camera->SetDepthTextureMode(2);
    MakeMeshObject("Tagged", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, tagged));
    RenderTexture* copy = NewRenderTexture(64);
    auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "depth normals copy");
    buffer->Blit(RenderTargetIdentifier{-1, 4, -1}, buffer->Target(copy));
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    events.AddCommandBuffer(kPostForwardOpaque, buffer);
    buffer->Release();
    LogCapture log;
    RenderFrameWithTargets();
    EXPECT_EQ(log.Take().find("built-in render texture type"), std::string::npos);
    ExpectTexels({{"the replacement's output", copy, 16, 48, {64, 191, 0, 255}},
                  {"the flat clear", copy, 48, 16, {128, 128, 255, 255}}});
    ForgetCameraCommandBuffers(*m_Camera);
    SetGameManager(kManagerGraphicsSettings, savedSettings);
    Object::DestroyObject(settings);
}

TEST(ReplacementPassJobs, RangesOfAtLeast256ItemsTheRemainderToTheLast)
{
    struct Case
    {
        uint32_t items;
        int32_t deviceJobs;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {255, 4, {255}}, {256, 4, {128, 128}}, {256, 1, {256}}, {1000, 3, {333, 333, 334}}, {0, 8, {0}}};
    for (const Case& c : cases)
    {
        uint32_t first[8], count[8];
        const int32_t jobs = SplitReplacementPassJobs(c.items, c.deviceJobs, first, count, 8);
        ASSERT_EQ(size_t(jobs), c.counts.size()) << c.items << " items, " << c.deviceJobs << " jobs";
        uint32_t next = 0;
        for (int32_t j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(first[j], next) << c.items << " job " << j;
            EXPECT_EQ(count[j], c.counts[size_t(j)]) << c.items << " job " << j;
            next += count[j];
        }
        EXPECT_EQ(next, c.items);
    }
}
} // namespace
} // namespace cameradraw

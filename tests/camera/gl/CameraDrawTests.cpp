// Cameras drawing mesh renderers on the real OpenGL ES device (llvmpipe):
// shaders written by the data tools, materials over them, meshes from the
// data tools' shapes, the camera manager's frame step; pixels read back.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "tests/camera/gl/CameraDrawFixture.h"
#include "tests/support/BuildTreePath.h"

namespace
{
using namespace cameradraw;

// The camera's shader values as colours: the left half shows the
// projection, screen and orthographic parameters, the right half the camera
// position, the depth-buffer parameters and the camera-to-world translation.
const char* kCameraValues = R"(#! shader "CameraTest/CameraValues"
#! pass "MAIN"
#! ztest always
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform vec4 orvex_OrthoParams;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _ZBufferParams;
uniform mat4 orvex_CameraToWorld;
void main()
{
    if (gl_FragCoord.x < 32.0)
        gl_FragColor = vec4(_ProjectionParams.y, _ProjectionParams.z / 200.0, _ScreenParams.x / 128.0,
                            orvex_OrthoParams.y / 10.0);
    else
        gl_FragColor = vec4(-_WorldSpaceCameraPos.z / 20.0, _ZBufferParams.y / 1000.0,
                            -orvex_CameraToWorld[3].z / 40.0, orvex_OrthoParams.w);
}
#endif
)";

// A colour blended over what is there by its alpha; no depth test, so the
// order of the draws decides the result where quads overlap.
const char* kBlendedColour = R"(#! shader "CameraTest/BlendedColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! zwrite off
#! blend srcalpha oneminussrcalpha
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;

// Red in front of z = 0, blue behind it: two quads are told apart by where
// they stand whatever shader copy each draws with.
const char* kColourBySide = R"(#! shader "CameraTest/ColourBySide"
#! pass "MAIN"
#! ztest always
)" FRAMETEST_WORLD_NORMAL_VERTEX R"(#ifdef FRAGMENT
precision highp float;
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    gl_FragColor = v_world.z < 0.0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
#endif
)";

// The camera's depth texture at this pixel, as grey.
const char* kDepthView = R"(#! shader "CameraTest/DepthView"
#! pass "MAIN"
#! ztest always
#! zwrite off
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    float d = texture2D(_CameraDepthTexture, gl_FragCoord.xy / 64.0).r;
    gl_FragColor = vec4(d, d, d, 1.0);
}
#endif
)";

// The flat colour with a shadow-caster pass: the depth pass draws that pass.
const char* kFlatColourCasting = R"(#! shader "CameraTest/FlatColourCasting"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT R"(#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
)" FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT;

// The camera's motion vectors at this pixel: 0.5 + 2.5 x motion per channel.
const char* kMotionView = R"(#! shader "CameraTest/MotionView"
#! pass "MAIN"
#! ztest always
#! zwrite off
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraMotionVectorsTexture;
void main()
{
    vec2 m = texture2D(_CameraMotionVectorsTexture, gl_FragCoord.xy / 64.0).rg;
    gl_FragColor = vec4(0.5 + 2.5 * m, 0.0, 1.0);
}
#endif
)";

TEST_F(CameraDrawTest, MeshRenderersDrawTheirMeshesWithTheirMaterialsWhereTheirTransformsPutThem)
{
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Green", {2.5f, -2.5f, 0}, m_Disc, NewMaterial(0, 1, 0));
    MeshRenderer* off = MakeMeshObject("Off", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 0, 1));
    off->SetEnabled(false);
    MakeMeshObject("Beyond", {20.0f, 0, 0}, m_Quad, NewMaterial(1, 1, 1));
    RenderFrame();
    ExpectPixels({{"red quad", -2.5f, 2.5f, {255, 0, 0, 255}},
                  {"red quad's corner", -1.6f, 1.6f, {255, 0, 0, 255}},
                  {"beside the red quad", -1.2f, 2.5f, {0, 0, 0, 255}},
                  {"green disc", 2.5f, -2.5f, {0, 255, 0, 255}},
                  // The disc's bounding box corner lies outside its rim.
                  {"outside the disc's rim", 3.35f, -1.65f, {0, 0, 0, 255}},
                  {"switched-off renderer", 2.5f, 2.5f, {0, 0, 0, 255}},
                  {"centre", 0, 0, {0, 0, 0, 255}}},
                 &PixelAt);

    // A new mesh for the filter, a new colour for the material: the next frame shows both.
    GameObject* red = m_Objects[1];
    static_cast<MeshFilter*>(red->QueryComponent<MeshFilter>())->SetSharedMesh(PPtr<Mesh>(m_Disc));
    m_Materials[0]->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 0, 1));
    off->SetEnabled(true);
    RenderFrame();
    ExpectPixels({{"yellow disc", -2.5f, 2.5f, {255, 255, 0, 255}},
                  {"the quad's corner, outside the disc", -1.6f, 1.6f, {0, 0, 0, 255}},
                  {"switched back on", 2.5f, 2.5f, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, TransparentNodesDrawAfterOpaqueOnesWhateverTheirOrderInTheScene)
{
    // The blue quad joins the scene first and overlaps the red one; without
    // a depth test the later draw shows, so blue shows only because its
    // queue puts it after every opaque node.
    MakeMeshObject("Blue", {0.5f, 0, 0}, m_Quad, NewMaterial(0, 0, 1, 3000));
    MakeMeshObject("Red", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, 2000));
    RenderFrame();
    ExpectPixels({{"overlap", 0, 0, {0, 0, 255, 255}},
                  {"red alone", -1.2f, 0, {255, 0, 0, 255}},
                  {"blue alone", 1.2f, 0, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, ShadersReadTheCamerasValues)
{
    Shader* shader = LoadShader(kCameraValues);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* values = Material::CreateMaterial(shader, 0);
    m_Materials.push_back(values);
    // A quad of 10 x 10 units covers the whole view.
    MakeMeshObject("Values", {0, 0, 0}, NewMesh("quad", 10.0f), values);
    m_Camera->SetNear(0.5f);
    m_Camera->SetFar(80.0f);
    RenderFrame();
    // Near 0.5, far 80 / 200, screen width 64 / 128, size 5 / 10; camera z -10
    // negated / 20, far / near = 160 / 1000, translation z -10 negated / 40,
    // orthographic 1.
    ExpectPixels({{"projection, screen and size", -2.5f, 0, {128, 102, 128, 128}},
                  {"position, depth buffer, camera-to-world", 2.5f, 0, {128, 41, 64, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, ASecondCameraClearingDepthOnlyDrawsOverTheFirst)
{
    // The first camera sees layer 0, the second layer 3 and clears depth only.
    m_Camera->SetCullingMask(1u << 0);
    Camera* second = MakeOrthographicCamera("Second", {0, 0, -10});
    second->SetClearFlags(kCameraClearDepthOnly);
    second->SetCullingMask(1u << 3);
    second->SetDepth(1.0f);
    MakeMeshObject("Under", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Over", {1.0f, 0, 0}, m_Quad, NewMaterial(0, 1, 0))->GetGameObjectPtr()->SetLayer(3);
    RenderFrame();
    ExpectPixels({{"first camera's quad", -0.7f, 0, {255, 0, 0, 255}},
                  {"second camera's quad over it", 0.5f, 0, {0, 255, 0, 255}},
                  {"second camera's quad alone", 1.7f, 0, {0, 255, 0, 255}},
                  {"the first camera's clear", -3.0f, 3.0f, {0, 0, 0, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, OpaqueObjectsDrawNearestFirst)
{
    // The camera looks along +z from z = -10. Without a depth test the later
    // draw shows where the quads overlap, so the farther quad shows only if
    // the nearer one was drawn first, although the nearer joins the scene last.
    MakeMeshObject("Far", {0.5f, 0, 10.0f}, m_Quad, NewMaterial(0, 0, 1));
    MakeMeshObject("Near", {-0.5f, 0, -8.5f}, m_Quad, NewMaterial(1, 0, 0));
    RenderFrame();
    ExpectPixels({{"overlap shows the far quad, drawn last", 0, 0, {0, 0, 255, 255}},
                  {"near alone", -1.2f, 0, {255, 0, 0, 255}},
                  {"far alone", 1.2f, 0, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, OpaqueObjectsLeaveDistanceOutWhenTheCameraOrTheDeviceSaysSo)
{
    // The scene of the test above, each quad with its own copy of one shader,
    // the far quad's with the lower instance id. Without the distance buckets
    // the next key is the shader's instance id, so the far quad draws first
    // and the near one shows where they overlap; with them the near quad
    // draws first.
    Shader* one = LoadShader(kColourBySide);
    std::string again = kColourBySide;
    again.replace(again.find("ColourBySide"), 12, "ColourBySideAgain");
    Shader* other = LoadShader(again);
    const bool oneIsLower = one->GetInstanceID() < other->GetInstanceID();
    MakeMeshObject("Far", {0.5f, 0, 10.0f}, m_Quad, MakeMaterial(oneIsLower ? one : other));
    MakeMeshObject("Near", {-0.5f, 0, -8.5f}, m_Quad, MakeMaterial(oneIsLower ? other : one));
    const std::array<int, 4> nearColour = {255, 0, 0, 255}, farColour = {0, 0, 255, 255};
    struct Case
    {
        const char* what;
        int32_t mode;
        bool devicePrefersUnsorted;
        std::array<int, 4> overlap;
    };
    const Case cases[] = {
        {"mode 2 never sorts by distance", kOpaqueSortNoDistanceSort, false, nearColour},
        {"the default on a device preferring unsorted opaques", kOpaqueSortDefault, true, nearColour},
        {"mode 1 sorts by distance on that device too", kOpaqueSortFrontToBack, true, farColour},
        {"the default elsewhere sorts by distance", kOpaqueSortDefault, false, farColour},
    };
    const bool saved = GetGfxCaps().prefersUnsortedOpaques;
    for (const Case& c : cases)
    {
        m_Camera->SetOpaqueSortMode(c.mode);
        GetGfxCaps().prefersUnsortedOpaques = c.devicePrefersUnsorted;
        RenderFrame();
        ExpectPixels(
            {{c.what, 0, 0, c.overlap}, {"near alone", -1.2f, 0, nearColour}, {"far alone", 1.2f, 0, farColour}},
            &PixelAt);
    }
    GetGfxCaps().prefersUnsortedOpaques = saved;
}

TEST_F(CameraDrawTest, TheSceneIsDrawnWithSRGBWritesExactlyInALinearProject)
{
    MakeMeshObject("Quad", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    GfxDevice& device = GetGfxDevice();
    static int s_Space = 0;
    SetShaderColorSpaceQuery([] { return s_Space; });
    for (const int space : {1, 0, 1, -1})
    {
        s_Space = space;
        // The opposite of what the frame must leave.
        device.SetSRGBWrite(space != 1);
        RenderFrame();
        EXPECT_EQ(device.GetSRGBWrite(), space == 1) << "colour space " << space;
    }
    SetShaderColorSpaceQuery(nullptr);
    device.SetSRGBWrite(false);
}

TEST_F(CameraDrawTest, TransparentObjectsTakeTheUnjitteredProjectionWhenTheCameraSaysSo)
{
    // The explicit non-jittered projection is the camera's own moved half a
    // clip unit right: a quarter of the 10-unit wide view, 2.5 units. The
    // opaque quad always draws with the projection; the transparent one
    // (queue 3000) with the moved one unless the camera draws its
    // transparent objects jittered.
    MakeMeshObject("Opaque", {0, 3.0f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Transparent", {0, -3.0f, 0}, m_Quad, NewMaterial(0, 1, 0, 3000));
    Matrix4x4f shift, moved;
    shift.MakeTranslation(Vector3f(0.5f, 0, 0));
    MultiplyMatrices4x4(shift, m_Camera->GetProjectionMatrix(), moved);
    m_Camera->SetNonJitteredProjectionMatrix(moved);
    const std::array<int, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    for (const bool jittered : {false, true})
    {
        m_Camera->SetUseJitteredProjectionForTransparent(jittered);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, 3.0f), red)) << jittered << ": " << ToString(PixelAt(0, 3.0f));
        EXPECT_FALSE(Near(PixelAt(2.5f, 3.0f), red)) << jittered << ": " << ToString(PixelAt(2.5f, 3.0f));
        const std::array<int, 4> at0 = PixelAt(0, -3.0f), at25 = PixelAt(2.5f, -3.0f);
        EXPECT_EQ(Near(at0, green), jittered) << jittered << ": " << ToString(at0);
        EXPECT_EQ(Near(at25, green), !jittered) << jittered << ": " << ToString(at25);
    }
    m_Camera->ResetNonJitteredProjectionMatrix();
}

TEST_F(CameraDrawTest, AVertexLitLightmappedObjectDrawsTheRGBMPassOnlyOnARGBMDevice)
{
    // One pass per lightmap encoding: red for the plain one, green for RGBM.
    const char* kTwoEncodings = R"(#! shader "CameraTest/TwoEncodings"
#! pass "PLAIN"
#! tag LightMode VertexLM
#! ztest always
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
#! pass "RGBM"
#! tag LightMode VertexLMRGBM
#! ztest always
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
    Shader* shader = LoadShader(kTwoEncodings);
    ASSERT_TRUE(shader && shader->IsSupported());
    MeshRenderer* quad = MakeMeshObject("Lightmapped", {0, 0, 0}, m_Quad, MakeMaterial(shader));
    quad->SetLightmapIndex(0);
    m_Camera->SetRenderingPath(0);
    const bool saved = GetGfxCaps().usesRGBMLightmaps;
    for (const bool rgbm : {false, true})
    {
        GetGfxCaps().usesRGBMLightmaps = rgbm;
        RenderFrame();
        const std::array<int, 4> expected =
            rgbm ? std::array<int, 4>{0, 255, 0, 255} : std::array<int, 4>{255, 0, 0, 255};
        EXPECT_TRUE(Near(PixelAt(0, 0), expected)) << "rgbm " << rgbm << ": " << ToString(PixelAt(0, 0));
    }
    GetGfxCaps().usesRGBMLightmaps = saved;
}

TEST_F(CameraDrawTest, TransparentObjectsBlendFarthestFirstUnlessQueueOrSortingOrderSaysOtherwise)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Red and blue at half alpha over the black clear. Blue first, then red:
    // (0, 0, 0.5), then 0.5 red + 0.5 of that = (0.5, 0, 0.25); red first,
    // then blue: (0.5, 0, 0), then (0.25, 0, 0.5). Alpha blends alike: 1, then
    // 0.75, then 0.625.
    const std::array<int, 4> redOverBlue = {128, 0, 64, 159}, blueOverRed = {64, 0, 128, 159};
    struct Case
    {
        const char* what;
        int32_t nearQueue, farQueue;
        int nearOrder, farOrder;
        std::array<int, 4> overlap;
    };
    const Case cases[] = {
        {"farther first", 3000, 3000, 0, 0, redOverBlue},
        {"lower sorting order first, whatever the distance", 3000, 3000, 0, -1, redOverBlue},
        {"lower sorting order first, near one lower", 3000, 3000, -1, 0, blueOverRed},
        {"lower queue first, near one lower", 3000, 3001, 0, 0, blueOverRed},
        {"lower queue first, far one lower", 3001, 3000, 0, 0, redOverBlue},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* near =
            MakeMeshObject("Near", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, c.nearQueue, 0.5f, blended));
        MeshRenderer* far =
            MakeMeshObject("Far", {0.5f, 0, 5.0f}, m_Quad, NewMaterial(0, 0, 1, c.farQueue, 0.5f, blended));
        near->SetSortingOrder(c.nearOrder);
        far->SetSortingOrder(c.farOrder);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, 0), c.overlap)) << c.what << ": " << ToString(PixelAt(0, 0));
        EXPECT_TRUE(Near(PixelAt(-1.2f, 0), {128, 0, 0, 191})) << c.what << ": " << ToString(PixelAt(-1.2f, 0));
        EXPECT_TRUE(Near(PixelAt(1.2f, 0), {0, 0, 128, 191})) << c.what << ": " << ToString(PixelAt(1.2f, 0));
        DestroyGameObject(m_Objects.back());
        DestroyGameObject(m_Objects.back());
    }
}

TEST_F(CameraDrawTest, QueueTwentyFiveHundredIsTheLastOpaqueOne)
{
    // Two quads at the same depth: opaque ones draw by queue, and every queue
    // above 2500 draws after all of them.
    struct Case
    {
        int32_t firstQueue, secondQueue;
        bool firstOnTop;
    };
    const Case cases[] = {{2501, 2500, true}, {2500, 2501, false}, {2500, 2000, true}, {2000, 2500, false}};
    for (const Case& c : cases)
    {
        MakeMeshObject("First", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, c.firstQueue));
        MakeMeshObject("Second", {0.5f, 0, 0}, m_Quad, NewMaterial(0, 1, 0, c.secondQueue));
        RenderFrame();
        const std::array<int, 4> top =
            c.firstOnTop ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
        EXPECT_TRUE(Near(PixelAt(0, 0), top))
            << c.firstQueue << " then " << c.secondQueue << ": " << ToString(PixelAt(0, 0));
        for (int i = 0; i < 2; ++i)
            DestroyGameObject(m_Objects.back());
    }
}

TEST_F(CameraDrawTest, BatchedAndUnbatchedDrawsAndAnyNumberOfRenderJobsGiveTheSamePixels)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Overlapping quads in three opaque and two transparent materials at
    // several depths, so that order matters everywhere they overlap.
    Material* materials[] = {NewMaterial(1, 0, 0), NewMaterial(0, 1, 0), NewMaterial(0, 0, 1, 2450),
                             NewMaterial(1, 1, 0, 3000, 0.5f, blended), NewMaterial(0, 1, 1, 3000, 0.4f, blended)};
    for (int i = 0; i < 40; ++i)
    {
        const float x = -4.0f + float(i % 8) * 1.1f, y = -3.5f + float(i / 8) * 1.6f, z = float((i * 7) % 5) - 2.0f;
        MakeMeshObject("Quad", {x, y, z}, m_Quad, materials[(i * 3) % 5]);
    }
    struct Setup
    {
        const char* what;
        bool batching;
        int32_t jobs;
    };
    const Setup setups[] = {{"one job, no batching", false, 1},
                            {"one job, batching", true, 1},
                            {"four jobs, batching", true, 4},
                            {"three jobs, no batching", false, 3}};
    std::vector<uint8_t> reference;
    for (const Setup& setup : setups)
    {
        ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
        settings.enableDynamicBatching = setup.batching;
        settings.renderJobCount = setup.jobs;
        settings.minItemsPerRenderJob = 1;
        s_BatchCalls = 0;
        s_LargestBatch = 0;
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithBatchCallbacks);
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CaptureFrame(frame));
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference) << setup.what;
        if (setup.batching)
            EXPECT_GT(s_LargestBatch.load(), 1) << setup.what;
        else
            EXPECT_EQ(s_BatchCalls.load(), 0) << setup.what;
    }
    // The frame is not empty: the first quad shows its colour at its centre.
    EXPECT_NE(
        reference[size_t(
            (int(kBackBufferSize / 2 - 4.0f * 6.4f) + int(kBackBufferSize / 2 - 3.5f * 6.4f) * kBackBufferSize) * 4)],
        0);
}
TEST_F(CameraDrawTest, RenderWorkSpreadOverJobsBatchesNothingDynamically)
{
    // Eight quads of one material in a row: batched together when the pass
    // context keeps render work on one thread, each drawn alone when it
    // lets render jobs spread the work, whatever the job count.
    Material* material = NewMaterial(1, 0, 0);
    for (int i = 0; i < 8; ++i)
        MakeMeshObject("Quad", {-4.0f + float(i), 0, 0}, m_Quad, material);
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    settings.enableDynamicBatching = true;
    settings.renderJobCount = 1;
    for (const bool spread : {false, true})
    {
        GetGlobalShaderPassContext().renderJobsEnabled = spread;
        s_BatchCalls = 0;
        s_LargestBatch = 0;
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithBatchCallbacks);
        if (spread)
            EXPECT_EQ(s_BatchCalls.load(), 0);
        else
            EXPECT_EQ(s_LargestBatch.load(), 8);
    }
    GetGlobalShaderPassContext().renderJobsEnabled = false;
}

// The render path's passes by hand, with the list use the test picks, and
// what the lists held after each pass.
ForwardListUse s_ListUse = kForwardListKept;
struct ListAfterPass
{
    size_t size;
    int32_t unresolved; // items whose sub-shader is still -1
};
std::vector<ListAfterPass> s_ListsAfter;
void RenderWithListUse(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    RenderLoop& loop = camera.GetRenderLoop();
    BeginRenderLoopContext(camera, queue, loop);
    RenderLoopContext& c = *loop.context;
    SetupRenderLoopSortParameters(loop, false, false);
    BuildRenderObjectLists(c);
    s_ListsAfter.clear();
    for (const bool opaque : {true, false})
    {
        dynamic_array<RenderObjectData>& list = opaque ? c.opaqueList : c.transparentList;
        ForwardRenderPass(c, list, context, kRenderPathForward, opaque, false, false, s_ListUse);
        int32_t unresolved = 0;
        for (const RenderObjectData& item : list)
            unresolved += item.subShaderIndex == -1 ? 1 : 0;
        s_ListsAfter.push_back({list.size(), unresolved});
    }
    ReleaseRenderLoopContext(loop);
}

// A pass that copies its list writes the sub-shader each object drew with
// back into it; one that takes the list leaves it empty. Both draw the same.
TEST_F(CameraDrawTest, AForwardPassTakingItsListDrawsWhatACopyingPassDrawsAndLeavesTheListEmpty)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Two opaque quads and three overlapping transparent ones.
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Green", {2.5f, 2.5f, 1}, m_Quad, NewMaterial(0, 1, 0));
    for (int i = 0; i < 3; ++i)
        MakeMeshObject("Glass", {-1.0f + float(i), -2.0f, float(i)}, m_Quad, NewMaterial(0, 0, 1, 3000, 0.5f, blended));
    struct Case
    {
        const char* what;
        ForwardListUse use;
        ListAfterPass opaque, transparent;
    };
    const Case cases[] = {{"copied", kForwardListKept, {2, 0}, {3, 0}}, {"taken", kForwardListTaken, {0, 0}, {0, 0}}};
    std::vector<uint8_t> reference;
    for (const Case& c : cases)
    {
        s_ListUse = c.use;
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithListUse);
        ASSERT_EQ(s_ListsAfter.size(), 2u) << c.what;
        EXPECT_EQ(s_ListsAfter[0].size, c.opaque.size) << c.what;
        EXPECT_EQ(s_ListsAfter[0].unresolved, c.opaque.unresolved) << c.what;
        EXPECT_EQ(s_ListsAfter[1].size, c.transparent.size) << c.what;
        EXPECT_EQ(s_ListsAfter[1].unresolved, c.transparent.unresolved) << c.what;
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CaptureFrame(frame));
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference) << c.what;
    }
    s_ListUse = kForwardListKept;
    ExpectPixels({{"red quad", -2.5f, 2.5f, {255, 0, 0, 255}}, {"green quad", 2.5f, 2.5f, {0, 255, 0, 255}}}, &PixelAt);
}

// Draws recorded by the batcher test below: nodes per draw and the LOD fade
// the device held when each draw was issued.
std::vector<std::pair<uint32_t, float>> s_FadeDraws;
void RecordFadeDraw(const RenderNodeQueue&, int32_t, uint32_t, int32_t)
{
    s_FadeDraws.push_back({1u, GetGfxDevice().GetBuiltinVectorParam(BuiltinIndex::kLODFade).x});
}
void RecordFadeBatch(const RenderNodeQueue&, const BatchDrawRequest& request, uint32_t)
{
    s_FadeDraws.push_back({request.count, GetGfxDevice().GetBuiltinVectorParam(BuiltinIndex::kLODFade).x});
}

// A pending batch is drawn before a per-object value changes: nodes whose
// fades fall in one sixteenth share a draw, the next fade ends it first.
TEST_F(CameraDrawTest, APendingBatchIsDrawnBeforeAPerObjectValueChanges)
{
    Material* material = NewMaterial(1, 1, 1);
    auto* shared = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    RenderNodeQueue queue(kMemTempAlloc);
    const float fades[] = {0.30f, 0.31f, 0.60f, 0.62f, 0.9f};
    for (float fade : fades)
    {
        RenderNode node = {};
        node.worldMatrix = Matrix4x4f::identity;
        node.lodFade = fade;
        node.drawCallback = &RecordFadeDraw;
        node.batchDrawCallback = &RecordFadeBatch;
        queue.nodes.push_back(node);
    }
    s_FadeDraws.clear();
    ShaderPassContext passContext;
    {
        RenderBatcher batcher(queue, true, false, 0);
        LODFadeTracker tracker;
        StartLODFadeTracker(tracker, batcher);
        ASSERT_NE(batcher.ApplyPass(passContext, *shared, m_Shader, m_Shader->GetShaderLabShader()->activeSubShader, 0,
                                    0, false),
                  RenderBatcher::kPassNotApplied);
        for (uint32_t i = 0; i < queue.nodes.size(); ++i)
        {
            TrackNodeLODFade(tracker, queue.nodes[i].lodFade);
            batcher.Add(i, 0);
        }
        batcher.Flush();
    }
    // 0.30 and 0.31 share the fourth sixteenth, 0.60 and 0.62 the ninth.
    const std::vector<std::pair<uint32_t, float>> expected = {{2u, 0.30f}, {2u, 0.60f}, {1u, 0.9f}};
    EXPECT_EQ(s_FadeDraws, expected);
}

namespace
{
// Flat colour whose instanced variant reads each instance's matrix and LOD
// fade from per-instance arrays.
const char* kFadeInstancedColour = R"(#! shader "CameraTest/FadeInstancedColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! keywords
#! keywords INSTANCING_ON
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_MatrixVP;
uniform vec4 _Color;
out vec4 v_color;
#ifdef INSTANCING_ON
layout(std140) uniform OrvexInstancingProps { mat4 orvex_ObjectToWorldArray[4]; float orvex_LODFadeArray[4]; };
uniform float orvex_BaseInstanceID;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorldArray[i] * vec4(in_POSITION0.xyz, 1.0));
    v_color = _Color * orvex_LODFadeArray[i];
}
#else
uniform mat4 orvex_ObjectToWorld;
uniform vec4 orvex_LODFade;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    v_color = _Color * orvex_LODFade.x;
}
#endif
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";
} // namespace

// Through per-instance arrays that hold the fade, nodes of differing fades
// stay one batch (each instance takes its own fade); the device's fade is
// the last node's. Without the arrays the same fades split the batch.
TEST_F(CameraDrawTest, InstancesTakeTheirOwnFadesWithoutEndingTheBatch)
{
    Shader* shader = LoadShader(kFadeInstancedColour);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = NewMaterial(1, 1, 1, -1, 1, shader);
    material->SetEnableInstancingVariants(true);
    auto* shared = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    RenderNodeQueue queue(kMemTempAlloc);
    const float fades[] = {0.30f, 0.31f, 0.60f, 0.62f, 0.9f};
    struct Way
    {
        const char* what;
        uint8_t batchFlags;
        std::vector<std::pair<uint32_t, float>> draws;
    };
    // Instanced: one draw of all five, the device left at 0.9. One at a
    // time (the node not instanced): as in the plain batch, 0.30/0.31 and
    // 0.60/0.62 share their sixteenths.
    const Way ways[] = {{"instanced", kNodeBatchInstancing, {{5u, 0.9f}}},
                        {"not instanced", 0, {{2u, 0.30f}, {2u, 0.60f}, {1u, 0.9f}}}};
    for (const Way& way : ways)
    {
        queue.nodes.clear();
        for (float fade : fades)
        {
            RenderNode node = {};
            node.worldMatrix = Matrix4x4f::identity;
            node.lodFade = fade;
            node.batchFlags = way.batchFlags;
            node.drawCallback = &RecordFadeDraw;
            node.batchDrawCallback = &RecordFadeBatch;
            queue.nodes.push_back(node);
        }
        s_FadeDraws.clear();
        ShaderPassContext passContext;
        {
            RenderBatcher batcher(queue, true, true, 0);
            LODFadeTracker tracker;
            StartLODFadeTracker(tracker, batcher);
            ASSERT_NE(batcher.ApplyPass(passContext, *shared, shader, shader->GetShaderLabShader()->activeSubShader, 0,
                                        way.batchFlags, false),
                      RenderBatcher::kPassNotApplied)
                << way.what;
            EXPECT_EQ(batcher.IsPropertyInstancing(), way.batchFlags != 0) << way.what;
            for (uint32_t i = 0; i < queue.nodes.size(); ++i)
            {
                TrackNodeLODFade(tracker, queue.nodes[i].lodFade);
                batcher.Add(i, 0);
            }
            batcher.Flush();
        }
        EXPECT_EQ(s_FadeDraws, way.draws) << way.what;
    }
}

// The per-instance layout lives only while an instanced pass is applied: a
// pass applied for a node that is not instanced, or one drawn alone, clears
// it, and the next instanced pass builds it again from its programs. Values
// written for the next draw wait in the batcher's sheet until a node is
// added under an applied pass.
TEST_F(CameraDrawTest, TheInstancingLayoutAndTheRecordedValuesLiveUntilTheNextPassOrNode)
{
    Shader* shader = LoadShader(kFadeInstancedColour);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = NewMaterial(1, 1, 1, -1, 1, shader);
    material->SetEnableInstancingVariants(true);
    auto* shared = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNode node = {};
    node.worldMatrix = Matrix4x4f::identity;
    node.batchFlags = kNodeBatchInstancing;
    node.drawCallback = &RecordFadeDraw;
    node.batchDrawCallback = &RecordFadeBatch;
    queue.nodes.push_back(node);
    ShaderPassContext passContext;
    RenderBatcher batcher(queue, true, true, 0);
    const int32_t sub = shader->GetShaderLabShader()->activeSubShader;
    enum Step
    {
        kInstancedPass,
        kPlainPass,
        kAlone
    };
    const struct
    {
        const char* what;
        Step step;
        bool layout; // the layout holds instances afterwards
    } steps[] = {
        {"instanced pass", kInstancedPass, true},
        {"pass for a node not instanced", kPlainPass, false},
        {"instanced again", kInstancedPass, true},
        {"drawn alone", kAlone, false},
    };
    s_FadeDraws.clear();
    for (const auto& c : steps)
    {
        if (c.step == kAlone)
            batcher.ApplyPassAndRenderNode(passContext, *shared, shader, sub, 0, 0, 0);
        else
            ASSERT_NE(batcher.ApplyPass(passContext, *shared, shader, sub, 0,
                                        c.step == kInstancedPass ? kNodeBatchInstancing : 0, false),
                      RenderBatcher::kPassNotApplied)
                << c.what;
        EXPECT_EQ(batcher.GetInstancingProps().GetMaxInstances() > 0, c.layout) << c.what;
    }
    batcher.SetBuiltinVectorForNextDraw(BuiltinIndex::kLightmapST, Vector4f(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(batcher.GetSheet().GetPendingCount(), 1u);
    batcher.Add(0, 0);
    EXPECT_EQ(batcher.GetSheet().GetPendingCount(), 0u) << "handed to the programs";
    EXPECT_EQ(batcher.GetSheet().GetEntryCount(), 0);
    batcher.Flush();
}

// The stages the camera's callbacks were called for, with their user data.
std::vector<std::pair<int, int>> s_StageCalls;
void RecordStage1(Camera&, void* user)
{
    s_StageCalls.push_back({1, *static_cast<int*>(user)});
}
void RecordStage0(Camera&, void* user)
{
    s_StageCalls.push_back({0, *static_cast<int*>(user)});
}
void RecordStage2(Camera&, void* user)
{
    s_StageCalls.push_back({2, *static_cast<int*>(user)});
}

// A camera's stage callbacks run with the forward loop: stage 1 before the
// opaque objects, 0 before the transparent ones, 2 after them, each with its
// own user data and in the order they were added; forgotten, none runs.
TEST_F(CameraDrawTest, StageCallbacksRunAroundTheForwardObjects)
{
    MakeMeshObject("Opaque", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Transparent", {2.5f, 0, 0}, m_Quad, NewMaterial(0, 1, 0, 3000));
    int a = 10, b = 20, c = 30, d = 40;
    AddCameraStageCallback(*m_Camera, 2, &RecordStage2, &c);
    AddCameraStageCallback(*m_Camera, 0, &RecordStage0, &b);
    AddCameraStageCallback(*m_Camera, 1, &RecordStage1, &a);
    AddCameraStageCallback(*m_Camera, 1, &RecordStage1, &d);
    AddCameraStageCallback(*m_Camera, 3, &RecordStage1, &d); // no such stage: never called
    s_StageCalls.clear();
    RenderFrame();
    const std::vector<std::pair<int, int>> expected = {{1, 10}, {1, 40}, {0, 20}, {2, 30}};
    EXPECT_EQ(s_StageCalls, expected);
    ForgetCameraStageCallbacks(*m_Camera);
    s_StageCalls.clear();
    RenderFrame();
    EXPECT_TRUE(s_StageCalls.empty());
}

bool Listed(const dynamic_array<InstanceID>& list, const Camera* camera)
{
    return std::find(list.begin(), list.end(), camera->GetInstanceID()) != list.end();
}

// A monitor camera draws layer 10 (a blue clear, a green quad in the upper
// right) into a 32 x 32 texture; a 10-unit quad before the main camera shows
// the texture over the whole screen, the right way up.
TEST_F(CameraTargetTest, ACameraWithATargetTextureDrawsIntoItAndAQuadShowsIt)
{
    RenderTexture* view = NewRenderTexture(32);
    Camera* monitor = NewCamera("Monitor", 0.0f, 1u << 10, ColorRGBAf(0, 0, 1, 1));
    monitor->SetTargetBuffersFromTexture(view);
    EXPECT_TRUE(Listed(GetCameraManager().GetOffscreenCameras(), monitor));
    EXPECT_FALSE(Listed(GetCameraManager().GetOnscreenCameras(), monitor));
    m_Camera->SetCullingMask(1u << 0);
    MakeMeshObject("Seen", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 1, 0))->GetGameObjectPtr()->SetLayer(10);
    Shader* textured = LoadShader(kBlitCopy);
    ASSERT_TRUE(textured && textured->IsSupported());
    Material* screen = NewMaterial(1, 1, 1, -1, 1, textured);
    screen->SetTexture(FastPropertyName("_MainTex"), view->GetInstanceID());
    MakeMeshObject("Screen", {0, 0, 0}, NewMesh("quad", 10.0f), screen);
    RenderFrameWithTargets();
    const std::array<int, 4> green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    ExpectPixels({{"the monitor's quad", 2.5f, 2.5f, green},
                  {"below it", 2.5f, -2.5f, blue},
                  {"left of it", -2.5f, 2.5f, blue},
                  {"the monitor's clear", -2.5f, -2.5f, blue}},
                 &PixelAt);
    // The texture itself: 32 pixels span the same 10 units.
    ExpectTexels({{"the texture's quad", view, 24, 24, green}, {"the texture's clear", view, 24, 8, blue}});
}

// The frame's keywords follow the camera: soft particles only where the
// camera makes its depth texture and is not orthographic (and the quality
// level has them), the floating-point-target keyword only while the camera
// draws into a floating-point texture.
TEST_F(CameraTargetTest, SoftParticleAndFloatTargetKeywordsFollowTheCamera)
{
    const int32_t kSoftParticles = GetOrCreateShaderKeyword("SOFTPARTICLES_ON");
    const int32_t kFloatTarget = GetOrCreateShaderKeyword("ORVEX_HDR_ON");
    ASSERT_GE(kSoftParticles, 0);
    ASSERT_GE(kFloatTarget, 0);
    CameraHostServices& host = GetCameraHostServices();
    const CameraHostServices saved = host;
    static bool s_Soft;
    host.softParticles = [] { return s_Soft; };
    RenderTexture* target = NewRenderTexture(32);
    m_Camera->SetHDR(false);
    MakeMeshObject("Seen", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    struct Case
    {
        const char* what;
        bool soft, orthographic;
        int32_t depthMode, targetFormat; // -1: the screen
        bool softKeyword, floatKeyword;
    } cases[] = {
        {"a depth texture with soft particles", true, false, 1, -1, true, false},
        {"no depth texture", true, false, 0, -1, false, false},
        {"an orthographic camera", true, true, 1, -1, false, false},
        {"soft particles off", false, false, 1, -1, false, false},
        {"a half-float target", false, false, 0, kRTFormatARGBHalf, false, true},
        {"a byte target", false, false, 0, kRTFormatARGB32, false, false},
    };
    for (const Case& c : cases)
    {
        s_Soft = c.soft;
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetDepthTextureMode(c.depthMode);
        if (c.targetFormat >= 0)
        {
            target->Release();
            target->SetColorFormat(c.targetFormat);
        }
        m_Camera->SetTargetBuffersFromTexture(c.targetFormat >= 0 ? target : nullptr);
        RenderFrameWithTargets();
        const ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
        EXPECT_EQ(keywords.IsEnabled(kSoftParticles), c.softKeyword) << c.what;
        EXPECT_EQ(keywords.IsEnabled(kFloatTarget), c.floatKeyword) << c.what;
    }
    m_Camera->SetTargetBuffersFromTexture(nullptr);
    host = saved;
}

// A texture destroyed while a stack draws into it (a script's handler may do
// so mid-render) leaves the stack's target empty rather than pointing at
// the freed texture.
TEST_F(CameraTargetTest, DestroyingTheTextureAStackDrawsIntoEmptiesTheStacksTarget)
{
    RenderTexture* view = CreateObjectFromCode<RenderTexture>(kMemTexture);
    view->SetWidth(32);
    view->SetHeight(32);
    Camera* monitor = NewCamera("Monitor", 0.0f, 1u << 0, ColorRGBAf(0, 0, 1, 1));
    monitor->SetTargetTextureID(view->GetInstanceID());
    {
        ScopedSingleCameraStack single(*monitor);
        CameraStackRenderingState* state = GetCameraManager().GetCurrentStackState();
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->GetKey().targetTexture, view);
        LogCapture log;
        Object::DestroyObject(view);
        EXPECT_EQ(state->GetKey().targetTexture, nullptr);
        EXPECT_EQ(monitor->GetTargetTexture(), nullptr);
    }
}

// A destroyed camera lets go of what it held for itself: the surfaces of its
// target texture (made again on its next use) and the level-of-detail data
// kept for it.
TEST_F(CameraTargetTest, ADestroyedCameraReleasesItsTargetsSurfacesAndItsLevelOfDetailData)
{
    RenderTexture* view = NewRenderTexture(32);
    Camera* monitor = NewCamera("Monitor", 0.0f, 1u << 0, ColorRGBAf(0, 0, 1, 1));
    monitor->SetTargetTextureID(view->GetInstanceID());
    ASSERT_TRUE(view->Create());
    LODGroupManager* lods = GetLODGroupManager();
    ASSERT_NE(lods, nullptr);
    const size_t camerasBefore = lods->GetCameraCount();
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
    lods->CalculateLODMasks(monitor->GetInstanceID(), LODCameraParameters{}, 0.0f, 1.0, &masks, &fades, &count);
    ASSERT_EQ(lods->GetCameraCount(), camerasBefore + 1);

    DestroyGameObject(monitor->GetGameObjectPtr());
    EXPECT_FALSE(view->IsCreated()) << "the surfaces went with the camera";
    EXPECT_EQ(lods->GetCameraCount(), camerasBefore) << "the camera's level-of-detail data went too";
    EXPECT_TRUE(view->Create()) << "the texture itself stays usable";
}

// A script's render of another camera from inside a render puts the outer
// state back afterwards: the bound texture, the current camera with its
// shader values, and the depth texture the outer shaders read.
TEST_F(CameraTargetTest, AScriptsRenderInsideAnotherPutsTheOuterStateBack)
{
    RenderTexture* outer = NewRenderTexture(16);
    RenderTexture* outerDepth = NewRenderTexture(8);
    RenderTexture* mirrorView = NewRenderTexture(32);
    ASSERT_TRUE(outer->Create() && outerDepth->Create());
    Camera* mirror = NewCamera("Mirror", 0.0f, 1u << 0, ColorRGBAf(0, 0, 1, 1));
    mirror->GetGameObjectPtr()->GetTransformPtr()->SetPosition({3, 4, -10});
    mirror->SetTargetBuffersFromTexture(mirrorView);
    mirror->SetDepthTextureMode(1);
    MakeMeshObject("Seen", {3, 4, 0}, m_Quad, NewMaterial(0, 1, 0));

    // The outer camera as its render leaves things when a script steps in.
    ShaderPassContext& context = GetGlobalShaderPassContext();
    GetCameraManager().SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(context, m_Camera->GetWorldToCameraMatrix());
    ShaderTexturePropertyName depthName{FastPropertyName("_CameraDepthTexture")};
    SetTextureFromObject(context.properties, depthName, outerDepth->GetInstanceID());
    RenderTexture::SetActiveTarget(outer, 0, -1, 0, 0);

    mirror->ManualRenderDefault(0, nullptr, nullptr);
    EXPECT_EQ(RenderTexture::GetActiveTexture(0), outer);
    EXPECT_EQ(GetCameraManager().GetCurrentCameraID(), m_Camera->GetInstanceID());
    TextureID bound;
    int32_t dimension = 0;
    ASSERT_TRUE(context.properties.GetTexture(FastPropertyName("_CameraDepthTexture"), &bound, &dimension));
    EXPECT_EQ(bound.m_ID, outerDepth->GetTextureID().m_ID) << "the outer depth texture again";
    const Vector4f& cameraPosition =
        GetGfxDevice().GetBuiltinVectorParam(FindBuiltinVectorParam("_WorldSpaceCameraPos"));
    const float position[4] = {cameraPosition.x, cameraPosition.y, cameraPosition.z, cameraPosition.w};
    EXPECT_EQ(position[0], 0.0f) << "the outer camera's position, not the mirror's (3, 4, -10)";
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], -10.0f);
    // Reading the texels binds textures of their own: after the checks.
    ExpectTexels({{"the mirror drew its quad", mirrorView, 16, 16, {0, 255, 0, 255}},
                  {"and its clear", mirrorView, 2, 2, {0, 0, 255, 255}}});
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

// Destroying the texture an enabled camera targets reports it once; the
// camera lets go of the texture and renders to the screen from then on.
TEST_F(CameraTargetTest, DestroyingATargetTextureSendsItsCameraBackToTheScreen)
{
    RenderTexture* view = NewRenderTexture(16);
    Camera* monitor = NewCamera("Monitor", 1.0f, 1u << 0, ColorRGBAf(1, 0, 1, 1));
    monitor->SetTargetBuffersFromTexture(view);
    m_Camera->SetEnabled(false);
    RenderFrameWithTargets();
    {
        LogCapture log;
        m_Textures.clear();
        Object::DestroyObject(view);
        ASSERT_EQ(log.messages.size(), 1u) << log.Take();
        EXPECT_EQ(log.messages[0], "Releasing render texture that is set as Camera.targetTexture!");
    }
    EXPECT_EQ(monitor->GetTargetTextureID(), 0);
    EXPECT_EQ(monitor->GetCurrentTargetTexture(), nullptr);
    EXPECT_TRUE(Listed(GetCameraManager().GetOnscreenCameras(), monitor));
    RenderFrameWithTargets();
    ExpectPixels({{"the camera's clear, now on screen", 0, 0, {255, 0, 255, 255}}}, &PixelAt);
}

// A camera drawing into a texture's buffers set one by one (no target
// texture) hears when the texture lets its surfaces go: the error is reported
// once, and the camera forgets the surfaces and the texture.
TEST_F(CameraTargetTest, ReleasingBuffersSetAsACamerasTargetIsReportedAndForgotten)
{
    RenderTexture* view = NewRenderTexture(16);
    ASSERT_TRUE(view->Create());
    Camera* monitor = NewCamera("Monitor", 1.0f, 1u << 0, ColorRGBAf(1, 0, 1, 1));
    RenderSurfaceBase* color = view->GetColorSurface();
    RenderTexture* textures[1] = {view};
    monitor->SetTargetBuffers(nullptr, 1, &color, view->GetDepthSurface(), textures);
    EXPECT_EQ(monitor->GetTargetColorSurface(0), color);
    EXPECT_EQ(monitor->GetTargetBufferTexture(0), view);
    {
        LogCapture log;
        view->Release();
        size_t reports = 0;
        for (const std::string& m : log.messages)
            reports += m == "Releasing render texture whose render buffer is set as Camera's target buffer with "
                            "Camera.SetTargetBuffers!";
        EXPECT_EQ(reports, 1u) << log.Take();
    }
    EXPECT_EQ(monitor->GetTargetColorSurface(0), nullptr);
    EXPECT_EQ(monitor->GetTargetDepthSurface(), nullptr);
    EXPECT_EQ(monitor->GetTargetColorSurfaceCount(), 1);
    EXPECT_EQ(monitor->GetTargetBufferTexture(0), nullptr);
}

// A camera forced into an intermediate texture draws the same picture: the
// stack draws into a pooled texture of the camera's size, then blits it into
// the camera's part of the back buffer.
TEST_F(CameraTargetTest, AStackDrawingThroughAnIntermediateTextureShowsTheSamePicture)
{
    Shader* blit = LoadShader(kBlitCopy);
    ASSERT_TRUE(blit && blit->IsSupported());
    static Shader* s_Blit;
    s_Blit = blit;
    SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    m_Camera->SetForceIntoRT(true);
    m_Camera->SetCullingMask(1u << 0);
    // The right half of the screen only, over a grey clear left by a first camera.
    Camera* under = NewCamera("Under", -1.0f, 0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    (void)under;
    m_Camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    MakeMeshObject("Green", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 1, 0));
    const int32_t createdBefore = GetTempRenderTexturePool()->GetCreatedCount();
    RenderFrameWithTargets();
    EXPECT_EQ(GetTempRenderTexturePool()->GetCreatedCount(), createdBefore + 1) << "one intermediate texture";
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << "handed back when the stack ends";
    // The camera's view is 5 units across (-2.5 to 2.5) over the right half
    // of the screen, pixels 32 to 63: the green quad's left part shows at its
    // right edge, the red quad's right part at its left edge.
    ExpectTexels({{"green quad", nullptr, 61, 48, {0, 255, 0, 255}},
                  {"red quad", nullptr, 35, 48, {255, 0, 0, 255}},
                  {"the camera's black clear", nullptr, 48, 16, {0, 0, 0, 255}},
                  {"the first camera's grey on the left", nullptr, 16, 32, {128, 128, 128, 255}}});
}

// A camera over the right half of the screen clears its own half only: the
// first camera's grey stays on the left, for each kind of clear.
TEST_F(CameraTargetTest, ACameraClearsOnlyItsOwnPartOfTheScreen)
{
    Camera* under = NewCamera("Under", -1.0f, 0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    (void)under;
    m_Camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    const struct
    {
        const char* what;
        uint32_t clearFlags;
        std::array<int, 4> right;
    } cases[] = {
        {"solid colour", 2, {0, 0, 255, 255}},
        {"skybox without a sky", 1, {0, 0, 255, 255}},
        {"depth only", 3, {128, 128, 128, 255}},
    };
    for (const auto& c : cases)
    {
        m_Camera->SetClearFlags(c.clearFlags);
        RenderFrameWithTargets();
        ExpectTexels({{c.what, nullptr, 48, 32, c.right}, {c.what, nullptr, 16, 32, {128, 128, 128, 255}}});
    }
}

// What the render loop's context held as the camera's pixel rectangle
// when the opaque objects were drawn.
float s_ContextViewport[4];
void RecordContextViewport(Camera& camera, void*)
{
    if (const RenderLoopContext* context = camera.GetRenderLoop().context)
        std::copy(context->viewport, context->viewport + 4, s_ContextViewport);
}

// The camera's right half of the screen, drawn through an intermediate
// texture of the camera's pixel size (32 x 64): the render's pixel
// rectangle is all of that texture, (0, 0, 32, 64); straight onto the
// screen it is the right half, (32, 0, 32, 64).
TEST_F(CameraTargetTest, TheRenderLoopTakesTheCamerasPixelRectInItsCurrentTarget)
{
    Shader* blit = LoadShader(kBlitCopy);
    ASSERT_TRUE(blit && blit->IsSupported());
    static Shader* s_Blit;
    s_Blit = blit;
    SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    m_Camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    AddCameraStageCallback(*m_Camera, 1, &RecordContextViewport, nullptr);
    struct Case
    {
        bool intermediate;
        float expected[4];
    };
    const Case cases[] = {{true, {0, 0, 32, 64}}, {false, {32, 0, 32, 64}}};
    for (const Case& c : cases)
    {
        m_Camera->SetForceIntoRT(c.intermediate);
        std::fill(s_ContextViewport, s_ContextViewport + 4, -1.0f);
        RenderFrameWithTargets();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s_ContextViewport[k], c.expected[k]) << "intermediate " << c.intermediate << ", value " << k;
    }
    ForgetCameraStageCallbacks(*m_Camera);
}

// A stack's first camera that keeps what is under it (clearing depth only,
// or nothing) starts its intermediate texture from the back buffer's pixels
// over its viewport: the grey a first, full-screen camera left shows in the
// right half wherever the second camera draws nothing, and its quad over it.
TEST_F(CameraTargetTest, AStacksFirstCameraKeepingWhatIsUnderItStartsFromItsTargetsPixels)
{
    Shader* blit = LoadShader(kBlitCopy);
    ASSERT_TRUE(blit && blit->IsSupported());
    static Shader* s_Blit;
    s_Blit = blit;
    SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
    MakeMeshObject("Green", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 1, 0));
    m_Camera->SetForceIntoRT(true);
    m_Camera->SetCullingMask(1u << 0);
    m_Camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    Camera* under = NewCamera("Under", -1.0f, 0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    (void)under;
    for (const int32_t clearFlags : {int32_t(kCameraClearDepthOnly), int32_t(kCameraClearNothing)})
    {
        SCOPED_TRACE(clearFlags);
        m_Camera->SetClearFlags(clearFlags);
        RenderFrameWithTargets();
        ExpectTexels({{"green quad", nullptr, 61, 48, {0, 255, 0, 255}},
                      {"the grey under the camera's empty part", nullptr, 48, 16, {128, 128, 128, 255}},
                      {"the grey left of the camera", nullptr, 16, 32, {128, 128, 128, 255}}});
    }
}

// With depth texture mode 1 the camera draws its opaque nodes' depth into a
// pooled depth texture first; a later transparent quad reads it. Orthographic
// depth is linear: (10 - 0.3) / (100 - 0.3) at the quad, 1 where nothing is.
TEST_F(CameraTargetTest, ADepthTextureHoldsTheOpaqueSceneDepthForLaterDraws)
{
    Shader* depthView = LoadShader(kDepthView);
    Shader* casting = LoadShader(kFlatColourCasting);
    ASSERT_TRUE(depthView && depthView->IsSupported() && casting && casting->IsSupported());
    m_Camera->SetDepthTextureMode(1);
    MakeMeshObject("Opaque", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, casting));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, depthView));
    RenderFrameWithTargets();
    const int quadDepth = int(255.0 * (10.0 - 0.3) / (100.0 - 0.3) + 0.5);
    ExpectPixels({{"the opaque quad's depth", -2.5f, 0, {quadDepth, quadDepth, quadDepth, 255}},
                  {"nothing there", 2.5f, 0, {255, 255, 255, 255}}},
                 &PixelAt);
    EXPECT_EQ(m_Camera->GetDepthTexture(), nullptr) << "handed back after the render";
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

// Only opaque objects with a shadow-caster pass reach the depth texture: a
// quad in queue 2501 (one past the last opaque queue), one that casts
// shadows only and one whose shader has no shadow-caster pass are left out.
TEST_F(CameraTargetTest, TheDepthTextureLeavesOutQueuesPastOpaqueShadowOnlyRenderersAndShadersWithoutACaster)
{
    Shader* depthView = LoadShader(kDepthView);
    Shader* casting = LoadShader(kFlatColourCasting);
    ASSERT_TRUE(depthView && depthView->IsSupported() && casting && casting->IsSupported());
    m_Camera->SetDepthTextureMode(1);
    MakeMeshObject("Opaque", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0, 2500, 1, casting));
    MakeMeshObject("PastOpaque", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0, 2501, 1, casting));
    MakeMeshObject("ShadowsOnly", {2.5f, -2.5f, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, casting))
        ->SetShadowCastingMode(3);
    MakeMeshObject("NoCaster", {-2.5f, -2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, depthView));
    RenderFrameWithTargets();
    const int quadDepth = int(255.0 * (10.0 - 0.3) / (100.0 - 0.3) + 0.5);
    ExpectPixels({{"queue 2500", -2.5f, 2.5f, {quadDepth, quadDepth, quadDepth, 255}},
                  {"queue 2501", 2.5f, 2.5f, {255, 255, 255, 255}},
                  {"shadows only", 2.5f, -2.5f, {255, 255, 255, 255}},
                  {"no shadow-caster pass", -2.5f, -2.5f, {255, 255, 255, 255}}},
                 &PixelAt);
}

// A camera with a replacement shader draws its depth texture with it: quad
// A ("Opaque") is served by the replacement's first sub-shader and stands in
// the depth texture; quad B ("Other") has no sub-shader there and is absent
// from it as from the picture. The viewer ("Viewer", the replacement's second
// sub-shader, at the transparent queue) shows the depth texture.
TEST_F(CameraTargetTest, AReplacementRenderDrawsItsDepthTextureWithTheReplacement)
{
    auto tagged = [](const char* renderType)
    {
        return std::string("#! shader \"CameraTest/Tagged") + renderType +
               "\"\n#! property _Color color 1 1 1 1\n#! tag RenderType " + renderType +
               "\n#! pass \"MAIN\"\n" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;
    };
    const std::string kViewerBody = R"(#! pass "MAIN"
#! ztest always
#! zwrite off
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    float d = texture2D(_CameraDepthTexture, gl_FragCoord.xy / 64.0).r;
    gl_FragColor = vec4(d, d, d, 1.0);
}
#endif
)";
    Shader* opaque = LoadShader(tagged("Opaque").c_str());
    Shader* other = LoadShader(tagged("Other").c_str());
    Shader* viewer = LoadShader(tagged("Viewer").c_str());
    Shader* replacement = LoadShader((std::string("#! shader \"CameraTest/ReplaceWithDepthView\"\n"
                                                  "#! tag RenderType Opaque\n#! pass \"MAIN\"\n") +
                                      FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT +
                                      "#! pass \"SHADOWCASTER\"\n#! tag LightMode ShadowCaster\n" +
                                      FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT +
                                      "#! subshader\n#! tag RenderType Viewer\n" + kViewerBody)
                                         .c_str());
    ASSERT_TRUE(opaque && other && viewer && replacement);
    ASSERT_TRUE(opaque->IsSupported() && other->IsSupported() && viewer->IsSupported() && replacement->IsSupported());
    m_Camera->SetDepthTextureMode(1);
    m_Camera->SetReplacementShader(replacement, "RenderType");
    MakeMeshObject("A", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, opaque));
    MakeMeshObject("B", {2.5f, 0, 0}, m_Quad, NewMaterial(0, 1, 0, -1, 1, other));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, viewer));
    RenderFrameWithTargets();
    m_Camera->ResetReplacementShader();
    const int quadDepth = int(255.0 * (10.0 - 0.3) / (100.0 - 0.3) + 0.5);
    ExpectPixels({{"A, served", -2.5f, 0, {quadDepth, quadDepth, quadDepth, 255}},
                  {"B, not served", 2.5f, 0, {255, 255, 255, 255}}},
                 &PixelAt);
}

// An opaque quad whose caster's vertices move by the light shadow bias in
// x: drawn into the depth texture after a shadow bias of 5 was left in the
// device, its depth stands where the quad is, not five units to the right.
TEST_F(CameraTargetTest, TheDepthTextureIsDrawnWithoutALeftOverShadowBias)
{
    static const char* kBiasShifted = R"(#! shader "CameraTest/BiasShifted"
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightShadowBias;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    world.x += orvex_LightShadowBias.x;
    gl_Position = orvex_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";
    Shader* shifted = LoadShader(kBiasShifted);
    Shader* depthView = LoadShader(kDepthView);
    ASSERT_TRUE(shifted && shifted->IsSupported() && depthView && depthView->IsSupported());
    m_Camera->SetDepthTextureMode(1);
    MakeMeshObject("Opaque", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, shifted));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, depthView));
    const int32_t bias = FindBuiltinVectorParam("orvex_LightShadowBias");
    ASSERT_GE(bias, 0);
    GetGfxDevice().SetBuiltinVectorParam(bias, Vector4f(5.0f, 0.0f, 0.0f, 0.0f));
    RenderFrameWithTargets();
    const int quadDepth = int(255.0 * (10.0 - 0.3) / (100.0 - 0.3) + 0.5);
    ExpectPixels({{"the quad's depth where it stands", -2.5f, 0, {quadDepth, quadDepth, quadDepth, 255}},
                  {"nothing five units to its right", 2.5f, 0, {255, 255, 255, 255}}},
                 &PixelAt);
}

// Motion vectors (depth mode 1 | 4): a quad moved by (1, 0.5) between two
// frames shows its motion in texture units where it is now; the quad that
// stayed and the empty background (a camera that did not move) show none.
// Orthographic size 5 spans 10 units over the two units of clip space, and
// texture units are half of clip units: (1, 0.5) x 2 / 10 / 2 = (0.1, 0.05),
// viewed as 255 x (0.5 + 2.5 x (0.1, 0.05)) = (191, 159); no motion is 128.
TEST_F(CameraTargetTest, MotionVectorsShowAMovedQuadsOffsetAndNothingElsewhere)
{
    std::string source;
    ASSERT_TRUE(ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/MotionVectors.shader", source));
    static Shader* s_Motion;
    s_Motion = LoadShader(source.c_str());
    Shader* motionView = LoadShader(kMotionView);
    ASSERT_TRUE(s_Motion && s_Motion->IsSupported() && motionView && motionView->IsSupported());
    SetMotionVectorShaderGetter([] { return s_Motion; });
    ASSERT_TRUE(IsMotionVectorRenderingSupported());
    m_Camera->SetDepthTextureMode(1 | 4);
    MeshRenderer* moving = MakeMeshObject("Moving", {-2.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Still", {2.5f, 0, 0}, m_Quad, NewMaterial(0, 1, 0));
    MakeMeshObject("Viewer", {0, 0, -1.0f}, NewMesh("quad", 10.0f), NewMaterial(1, 1, 1, 3000, 1, motionView));
    auto nextFrame = []
    {
        GetRendererUpdateManager().AdvanceFrameCounter();
        GetCameraManager().SavePreviousCameraMatrices();
    };
    // The camera was set up after it joined the manager: one frame stores
    // its view-projection, the next has nothing moving.
    for (int frame = 0; frame < 2; ++frame)
    {
        nextFrame();
        RenderFrameWithTargets();
    }
    ExpectPixels({{"nothing moved", -2.5f, 0, {128, 128, 0, 255}}, {"the background", 0, -3.5f, {128, 128, 0, 255}}},
                 &PixelAt);
    nextFrame();
    moving->GetGameObject().GetTransformPtr()->SetPosition({-1.5f, 0.5f, 0});
    RenderFrameWithTargets();
    ExpectPixels({{"the moved quad", -1.5f, 0.5f, {191, 159, 0, 255}},
                  {"the quad that stayed", 2.5f, 0, {128, 128, 0, 255}},
                  {"the background", 0, -3.5f, {128, 128, 0, 255}},
                  {"where the moved quad was", -3.2f, -0.8f, {128, 128, 0, 255}}},
                 &PixelAt);
    // The camera moved one unit right: the still scene moves -0.1 in x,
    // 255 x (0.5 - 2.5 x 0.1) = 64. The pixels are read where the camera
    // sees them now.
    nextFrame();
    m_Camera->GetGameObject().GetTransformPtr()->SetPosition({1.0f, 0, -10.0f});
    RenderFrameWithTargets();
    ExpectPixels({{"the background under a moving camera", -1.0f, -3.5f, {64, 128, 0, 255}},
                  {"the still quad under a moving camera", 1.5f, 0, {64, 128, 0, 255}}},
                 &PixelAt);
    SetMotionVectorShaderGetter(nullptr);
    EXPECT_EQ(m_Camera->GetMotionVectorTexture(), nullptr) << "handed back after the render";
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

// Clearing part of a target draws the builtin clear shader's pass for the
// clear's bits over the viewport: the colour pass paints the viewport alone,
// and a depth-only clear leaves the colour as it was.
TEST_F(CameraTargetTest, APartialClearIsDrawnWithTheClearShaderWithinTheViewport)
{
    std::string source;
    ASSERT_TRUE(ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/InternalClear.shader", source));
    Shader* clear = LoadShader(source.c_str());
    ASSERT_TRUE(clear && clear->IsSupported());
    static Shader* s_Clear;
    s_Clear = clear;
    SetClearShaderGetter([] { return s_Clear; });
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    const float black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    device.SetViewport(RectInt{16, 16, 32, 32});
    ClearCurrentTarget(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0, GetGlobalShaderPassContext());
    ClearCurrentTarget(kGfxClearDepth, green, 1.0f, 0, GetGlobalShaderPassContext());
    SetClearShaderGetter(nullptr);
    device.SetViewport(RectInt{0, 0, kBackBufferSize, kBackBufferSize});
    ExpectTexels({{"inside the viewport", nullptr, 32, 32, {255, 0, 0, 255}},
                  {"its lower left pixel", nullptr, 16, 16, {255, 0, 0, 255}},
                  {"just outside it", nullptr, 15, 32, {0, 0, 0, 255}},
                  {"above it", nullptr, 32, 48, {0, 0, 0, 255}}});
}

// A camera clears through the drawn-or-device choice: over part of the
// screen its clear is the clear shader's quad (here a stand-in shader that
// paints blue whatever colour it is given), over the whole screen the
// device clears to the background colour itself.
TEST_F(CameraTargetTest, ACameraOfPartOfTheScreenClearsWithTheClearShadersQuad)
{
    std::string marking = "#! shader \"CameraTest/MarkingClear\"\n";
    for (int pass = 0; pass < 8; ++pass)
        marking += "#! pass \"CLEAR" + std::to_string(pass) +
                   "\"\n#! ztest always\n#! cull off\n#! zwrite off\n" FRAMETEST_WORLD_VERTEX
                   "#ifdef FRAGMENT\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, "
                   "1.0); }\n#endif\n";
    static Shader* s_Marking;
    s_Marking = LoadShader(marking);
    ASSERT_TRUE(s_Marking && s_Marking->IsSupported());
    SetClearShaderGetter([] { return s_Marking; });
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    m_Camera->SetCullingMask(0);
    struct Case
    {
        const char* what;
        Rectf viewport;
        std::array<int, 4> inside;
    } cases[] = {
        {"the right half: the clear shader's quad", {0.5f, 0.0f, 0.5f, 1.0f}, {0, 0, 255, 255}},
        {"the whole screen: the device clear", {0.0f, 0.0f, 1.0f, 1.0f}, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetNormalizedViewportRect(c.viewport);
        RenderFrameWithTargets();
        ExpectTexels({{c.what, nullptr, 48, 32, c.inside}});
    }
    SetClearShaderGetter(nullptr);
}

// A replacement render draws each slot with the replacement's sub-shader
// whose tag value matches the drawn shader's (or the material's override);
// without a match the slot is skipped (-1), and tag id 0 takes sub-shader 0.
TEST_F(CameraDrawTest, ReplacementSubShadersMatchTheDrawnShadersTag)
{
    auto tagged = [](const char* name, const char* renderType)
    {
        return std::string("#! shader \"") + name + "\"\n#! tag RenderType " + renderType +
               "\n#! pass \"MAIN\"\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = "
               "_glesVertex; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    };
    Shader* opaque = LoadShader(tagged("CameraTest/Opaque", "Opaque").c_str());
    Shader* replaceOpaque = LoadShader(tagged("CameraTest/ReplaceOpaque", "Opaque").c_str());
    Shader* replaceTransparent = LoadShader(tagged("CameraTest/ReplaceTransparent", "Transparent").c_str());
    ASSERT_TRUE(opaque && replaceOpaque && replaceTransparent);
    const ShaderTagID renderType = GetShaderTagID(CoreString("RenderType"));
    const ShaderTagID transparent = GetShaderTagID(CoreString("Transparent"));
    struct Case
    {
        const char* what;
        Shader* drawn;
        Shader* replacement;
        ShaderTagID tag, value;
        int32_t subShader;
    };
    const Case cases[] = {
        {"no replacement: the drawn shader's own", opaque, nullptr, renderType, 0, 0},
        {"matching tag value", opaque, replaceOpaque, renderType, 0, 0},
        {"no sub-shader with that value", opaque, replaceTransparent, renderType, 0, -1},
        {"tag id 0: the first sub-shader", opaque, replaceTransparent, 0, 0, 0},
        {"drawn shader without the tag", m_Shader, replaceOpaque, renderType, 0, -1},
        {"value given", opaque, replaceTransparent, renderType, transparent, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindReplacementSubShader(*c.drawn, c.replacement, c.tag, c.value), c.subShader) << c.what;
    Material* material = NewMaterial(1, 1, 1, -1, 1, opaque);
    EXPECT_EQ(ChooseReplacementSubShader(*opaque, replaceTransparent, renderType, material), -1);
    material->SetTagOverride(renderType, transparent);
    EXPECT_EQ(ChooseReplacementSubShader(*opaque, replaceTransparent, renderType, material), 0)
        << "the material's override of the tag";
}
// A render with a replacement shader draws every material slot with the
// replacement's sub-shader whose "RenderType" matches the slot's shader,
// at that sub-shader's queue; a slot without a match is not drawn, and with
// no tag every slot takes the first sub-shader. Quad A (red, "Opaque") spans
// x -1..1 at z 0, quad B (green, "Other") x 0..2 nearer the camera: opaque
// objects draw nearest first, so where they overlap A shows unless B is in
// the transparent queue. The camera's own replacement shader does the same
// in the frame's render.
TEST_F(CameraDrawTest, AReplacementRenderDrawsEachObjectWithTheMatchingSubShader)
{
    auto flat = [](const char* name, const char* renderType)
    {
        return std::string("#! shader \"") + name + "\"\n#! property _Color color 1 1 1 1\n#! tag RenderType " +
               renderType + "\n#! pass \"MAIN\"\n#! ztest always\n" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;
    };
    auto fixed = [](const char* renderType, const char* queue, const char* rgb)
    {
        return std::string("#! tag RenderType ") + renderType + "\n" +
               (queue ? std::string("#! tag Queue ") + queue + "\n" : "") +
               "#! pass \"MAIN\"\n#! ztest always\n" FRAMETEST_WORLD_VERTEX
               "#ifdef FRAGMENT\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(" +
               rgb + ", 1.0); }\n#endif\n";
    };
    Shader* opaque = LoadShader(flat("CameraTest/TaggedOpaque", "Opaque").c_str());
    Shader* other = LoadShader(flat("CameraTest/TaggedOther", "Other").c_str());
    // Sub-shader 0 serves "Opaque" in blue, 1 serves "Other" in yellow in the transparent queue.
    Shader* both =
        LoadShader((std::string("#! shader \"CameraTest/ReplaceBoth\"\n") + fixed("Opaque", nullptr, "0.0, 0.0, 1.0") +
                    "#! subshader\n" + fixed("Other", "Transparent", "1.0, 1.0, 0.0"))
                       .c_str());
    Shader* opaqueOnly = LoadShader(
        (std::string("#! shader \"CameraTest/ReplaceOpaque\"\n") + fixed("Opaque", nullptr, "0.0, 0.0, 1.0")).c_str());
    ASSERT_TRUE(opaque && other && both && opaqueOnly);
    ASSERT_TRUE(opaque->IsSupported() && other->IsSupported() && both->IsSupported() && opaqueOnly->IsSupported());
    MakeMeshObject("A", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0, -1, 1, opaque));
    MakeMeshObject("B", {1.0f, 0, -1.0f}, m_Quad, NewMaterial(0, 1, 0, -1, 1, other));
    struct Case
    {
        const char* what;
        Shader* replacement;
        const char* tag;
        bool cameraOwn;
        std::array<int, 4> a, overlap, b;
    };
    const std::array<int, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255},
                             yellow = {255, 255, 0, 255}, black = {0, 0, 0, 255};
    const Case cases[] = {
        {"own shaders", nullptr, nullptr, false, red, red, green},
        {"both served, B's at the transparent queue", both, "RenderType", false, blue, yellow, yellow},
        {"B not served", opaqueOnly, "RenderType", false, blue, blue, black},
        {"no tag: the first sub-shader for all", both, "", false, blue, blue, blue},
        {"the camera's own replacement", both, "RenderType", true, blue, yellow, yellow},
        {"the camera's own, B not served", opaqueOnly, "RenderType", true, blue, blue, black},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.cameraOwn)
        {
            m_Camera->SetReplacementShader(c.replacement, c.tag);
            RenderFrame();
        }
        else
        {
            m_Camera->ResetReplacementShader();
            m_Camera->ManualRenderDefault(0, c.replacement, c.tag);
        }
        ExpectPixels({{"A alone", -0.5f, 0, c.a},
                      {"where they overlap", 0.5f, 0, c.overlap},
                      {"B alone", 1.5f, 0, c.b},
                      {"nothing", -3.0f, 3.0f, black}},
                     &PixelAt);
    }
    m_Camera->ResetReplacementShader();
}

// ---------------------------------------------------------------- callback nodes

// What each device drew in one render, as tokens: "c<queue>" for a callback
// node, "<queue>" for an entry. A render job draws on a device of its own, so
// the tokens of one device are one job's, in its order.
std::mutex s_DrawLogLock;
std::vector<std::pair<const GfxDevice*, std::string>> s_DrawLog;
void LogDraw(std::string token)
{
    std::lock_guard<std::mutex> guard(s_DrawLogLock);
    s_DrawLog.push_back({GetGfxDevicePtr(), std::move(token)});
}
void LogEntryDraw(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset)
{
    LogDraw(std::to_string(queue.nodes[size_t(nodeIndex)].materialSlots[0].customRenderQueue));
    DrawMeshRenderNode(queue, nodeIndex, channelMask, subset);
}
void LogCallbackNode(const RenderNodeQueue& queue, int32_t nodeIndex, ShaderPassContext&)
{
    LogDraw("c" + std::to_string(queue.GetCallbackNodeQueue(uint32_t(nodeIndex))));
}
// The callback nodes the next render adds, by queue, in this order.
std::vector<int32_t> s_CallbackQueues;
void RenderWithLoggedCallbackNodes(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    for (RenderNode& node : queue.nodes)
        node.drawCallback = &LogEntryDraw;
    for (int32_t q : s_CallbackQueues)
        EXPECT_GE(queue.AddCallbackNode(q, &LogCallbackNode, nullptr, nullptr), 0);
    Camera::DefaultPerformRender(camera, queue, context);
}
// The log as one line per device, sorted (the jobs' order is not the devices').
std::vector<std::string> JobLines()
{
    std::vector<std::pair<const GfxDevice*, std::string>> lines;
    for (const auto& entry : s_DrawLog)
    {
        const GfxDevice* device = entry.first;
        auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == device; });
        if (it == lines.end())
            lines.push_back({device, entry.second});
        else
            it->second += " " + entry.second;
    }
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(line.second);
    std::sort(out.begin(), out.end());
    return out;
}

// Callback nodes run where their queue falls among the sorted entries of a
// list, each exactly once, in the job that reaches that place: one of the
// same queue as an entry before it, those before the first entry's queue by
// the first job, those between two jobs' ranges by the later job, the rest
// of the list's queue range by the last job, even with no entries at all.
TEST_F(CameraDrawTest, CallbackNodesRunInTheJobThatReachesTheirQueue)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> entries;   // render queues of the quads
        std::vector<int32_t> callbacks; // render queues of the callback nodes
        int32_t jobs;
        std::vector<std::string> expected; // per job
    };
    // Five entries in two jobs: 5 / 2 + 1 = 3 per job.
    const Case cases[] = {
        {"one job",
         {3000, 3000, 3100, 3200},
         {2600, 3000, 3050, 3200, 3300, 4999, 5000},
         1,
         {"c2600 c3000 3000 3000 c3050 3100 c3200 3200 c3300 c4999"}},
        {"two jobs",
         {3000, 3100, 3200, 3400, 3500},
         {2600, 3100, 3300, 3400, 3450, 3600},
         2,
         {"c2600 3000 c3100 3100 3200", "c3300 c3400 3400 c3450 3500 c3600"}},
        {"one queue across the two jobs",
         {3000, 3000, 3000, 3000, 3000},
         {2900, 3000, 3000},
         2,
         {"3000 3000", "c2900 c3000 c3000 3000 3000 3000"}},
        // The opaque list's one job runs those up to 2500 after its entry; the
        // empty transparent list's one job those from 2501 up to 4999.
        {"an empty transparent list", {2000}, {2400, 2600, 4000, 5000}, 2, {"2000 c2400 c2600 c4000"}},
    };
    for (const Case& c : cases)
    {
        std::vector<GameObject*> made;
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            MakeMeshObject("Entry", {-4.0f + float(i) * 2.0f, 0, 0}, m_Quad, NewMaterial(1, 1, 1, c.entries[i]));
            made.push_back(m_Objects.back());
        }
        ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
        settings.enableDynamicBatching = false;
        settings.renderJobCount = c.jobs;
        settings.minItemsPerRenderJob = 1;
        s_CallbackQueues = c.callbacks;
        s_DrawLog.clear();
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithLoggedCallbackNodes);
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(JobLines(), expected) << c.what;
        for (GameObject* go : made)
        {
            DestroyObjectWithChecks(go);
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
        }
    }
    s_CallbackQueues.clear();
}

// A callback node that draws a blended square with the device's immediate
// mode, with a material whose shared data was built on the main thread.
struct ImmediateSquare
{
    SharedMaterialData* material;
    Shader* shader;
    float x, y, half;
};
void DrawImmediateSquare(const RenderNodeQueue& queue, int32_t nodeIndex, ShaderPassContext& context)
{
    const auto& square = *static_cast<const ImmediateSquare*>(queue.nodes[size_t(nodeIndex)].customData);
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.SetWorldMatrix(identity);
    if (ApplySharedMaterialPass(*square.material, context, square.shader, -1, 0, nullptr) == 0xFFFFFFFFu)
        return;
    // Clockwise, as the engine's front faces are.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(square.x - square.half, square.y - square.half, 0);
    device.ImmediateVertex(square.x - square.half, square.y + square.half, 0);
    device.ImmediateVertex(square.x + square.half, square.y + square.half, 0);
    device.ImmediateVertex(square.x + square.half, square.y - square.half, 0);
    device.ImmediateEnd();
}
std::vector<std::pair<int32_t, ImmediateSquare>> s_Squares;
void RenderWithImmediateSquares(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    for (auto& [renderQueue, square] : s_Squares)
        EXPECT_GE(queue.AddCallbackNode(renderQueue, &DrawImmediateSquare, nullptr, &square), 0);
    Camera::DefaultPerformRender(camera, queue, context);
}

// Callback nodes drawing immediate geometry inside render jobs on any number
// of workers give the frame one job on this thread gives: each square lands
// in the recording of the job that draws it, at its place among the quads.
TEST_F(CameraDrawTest, CallbackNodesDrawImmediateGeometryInRenderJobsOnAnyNumberOfWorkers)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Half-transparent quads over eight queues, overlapping each other and
    // the squares, so the order of every draw shows.
    for (int i = 0; i < 32; ++i)
    {
        const float x = -4.0f + float(i % 8) * 1.1f, y = -3.0f + float(i / 8) * 1.9f;
        MakeMeshObject(
            "Quad", {x, y, 0}, m_Quad,
            NewMaterial(float(i % 3) * 0.5f, float(i % 2), 1.0f - float(i % 4) / 3.0f, 3000 + (i % 8), 0.5f, blended));
    }
    s_Squares.clear();
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        Material* material = NewMaterial(colours[k][0], colours[k][1], colours[k][2], 3000, 0.6f, blended);
        ASSERT_NE(material->GetPassCount(), 0);
        // Built here: the jobs only read it.
        auto* shared = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
        ASSERT_NE(shared, nullptr);
        s_Squares.push_back({3000 + 2 * k, {shared, blended, -3.0f + 2.0f * float(k), float(k % 2) - 0.5f, 1.5f}});
    }
    struct Setup
    {
        int workers;
        int32_t jobs;
    };
    const Setup setups[] = {{0, 1}, {0, 7}, {1, 7}, {7, 7}, {7, 0}};
    std::vector<uint8_t> reference;
    for (const Setup& setup : setups)
    {
        ShutdownJobSystem();
        InitializeJobSystem(setup.workers);
        ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
        settings.renderJobCount = setup.jobs;
        settings.minItemsPerRenderJob = 1;
        GetGlobalShaderPassContext().renderJobsEnabled = true;
        const uint32_t recordedBefore = GetGfxDevice().GetCounters().recordedRenderJobs;
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithImmediateSquares);
        const uint32_t recorded = GetGfxDevice().GetCounters().recordedRenderJobs - recordedBefore;
        // With workers, seven jobs record the transparent list and are played in order.
        EXPECT_EQ(recorded, setup.workers > 0 ? 7u : 0u) << setup.workers << " workers, " << setup.jobs << " jobs";
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CaptureFrame(frame));
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference) << setup.workers << " workers, " << setup.jobs << " jobs";
    }
    GetGlobalShaderPassContext().renderJobsEnabled = false;
    ShutdownJobSystem();
    InitializeJobSystem(3);
    // The squares are in the picture: without them it is another one.
    s_Squares.clear();
    m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithImmediateSquares);
    std::vector<uint8_t> without;
    ASSERT_TRUE(CaptureFrame(without));
    EXPECT_FALSE(without == reference);
    s_Squares.clear();
}

} // namespace

namespace
{
// Flat colour whose instanced variant reads each instance's matrix and
// colour from per-instance arrays of four at orvex_BaseInstanceID + the
// instance; the other variant takes them one draw at a time.
const char* kArrayInstancedColour = R"(#! shader "CameraTest/ArrayInstancedColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! keywords
#! keywords INSTANCING_ON
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_MatrixVP;
out vec4 v_color;
#ifdef INSTANCING_ON
layout(std140) uniform OrvexInstancingProps { mat4 orvex_ObjectToWorldArray[4]; vec4 _Color[4]; };
uniform float orvex_BaseInstanceID;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorldArray[i] * vec4(in_POSITION0.xyz, 1.0));
    v_color = _Color[i];
}
#else
uniform mat4 orvex_ObjectToWorld;
uniform vec4 _Color;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    v_color = _Color;
}
#endif
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";
} // namespace

// Six one-unit quads of one mesh and material along y = 0, five with a
// colour of their own in their renderer's sheet, one with the material's:
// the forward loop draws them through the per-instance arrays in a draw of
// four and one of two, with the pixels of six draws one by one.
TEST_F(CameraDrawTest, RenderersWithTheirOwnColoursDrawThroughPerInstanceArraysInFewerDraws)
{
    Shader* shader = LoadShader(kArrayInstancedColour);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = NewMaterial(1, 1, 0, -1, 1, shader);
    Mesh* quad = NewMesh("quad", 1.0f);
    const ColorRGBAf own[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
    for (int k = 0; k < 6; ++k)
    {
        MeshRenderer* r = MakeMeshObject("Quad", {-3.75f + 1.5f * float(k), 0, 0}, quad, material);
        if (k == 2)
            continue;
        ShaderPropertySheet block(kMemTempAlloc);
        block.SetVector(FastPropertyName("_Color"), &own[k].r);
        block.ComputeHash();
        r->SetPropertyBlock(block);
    }
    struct Way
    {
        bool instancing;
        uint32_t draws;
    };
    std::vector<uint8_t> reference;
    for (const Way way : {Way{false, 6}, Way{true, 2}})
    {
        material->SetEnableInstancingVariants(way.instancing);
        const uint32_t before = GetGfxDevice().GetFrameStats().drawCalls;
        RenderFrame();
        EXPECT_EQ(GetGfxDevice().GetFrameStats().drawCalls - before, way.draws) << way.instancing;
        ExpectPixels({{"the first quad's own red", -3.75f, 0, {255, 0, 0, 255}},
                      {"the second's own green", -2.25f, 0, {0, 255, 0, 255}},
                      {"the third, without one, the material's yellow", -0.75f, 0, {255, 255, 0, 255}},
                      {"the fourth's own blue", 0.75f, 0, {0, 0, 255, 255}},
                      {"the fifth, in the second draw, its own magenta", 2.25f, 0, {255, 0, 255, 255}},
                      {"the sixth's own cyan", 3.75f, 0, {0, 255, 255, 255}},
                      {"between two quads", -1.5f, 0, {0, 0, 0, 255}}},
                     &PixelAt);
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CaptureFrame(frame));
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference);
    }
}

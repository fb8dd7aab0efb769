// Command buffers at a camera's events on llvmpipe: clears, draws of every
// kind, blits and copies in order, random-write targets written by kernels,
// plug-in callbacks in stream order, and the replay's refusals.
#include "engine/camera/commandbuffers/CommandMeshRenderers.h"
#include "engine/core/memory/FixedSizePool.h"
#include "tests/camera/gl/CameraDrawFixture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/shaders/compute/ComputeShader.h"

#include <functional>

namespace
{
using namespace cameradraw;

// Yellow over the left half of clip space, made from the vertex ids alone.
const char* kProceduralHalf = R"(#! shader "CameraTest/ProceduralHalf"
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(0.0, 1.0), vec2(-1.0, -1.0), vec2(0.0, 1.0),
                                vec2(-1.0, 1.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 1.0, 0.0, 1.0); }
#endif
)";

class CommandBufferTest : public CameraTargetTest
{
protected:
    // Compute, random writes and indirect draws need an OpenGL ES 3.1 context.
    static void SetUpTestSuite() { StartEngine({.selectedApi = 4}); }
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        if (!s_Device)
            return;
        static Shader* s_Blit;
        s_Blit = LoadShader(kBlitCopy);
        ASSERT_TRUE(s_Blit && s_Blit->IsSupported());
        SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
    }
};

// Buffers at three camera events: before the opaque nodes a temporary is
// cleared green and copied into one render texture, then the camera's target
// is cleared blue; after them the procedural yellow half covers the red
// quad's left half; after the transparent nodes the camera's picture is
// blitted into another render texture. The temporary goes back to the pool
// when the camera's frame ends.
TEST_F(CommandBufferTest, CommandsAtCameraEventsClearDrawAndBlitInOrder)
{
    Shader* procedural = LoadShader(kProceduralHalf);
    ASSERT_TRUE(procedural && procedural->IsSupported());
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    RenderTexture* fromTemp = NewRenderTexture(16);
    RenderTexture* picture = NewRenderTexture(64);
    const int32_t tmp = FastPropertyName("_CommandTemp").index;
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};

    auto* before = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "before opaque");
    before->GetTemporaryRT(tmp, 16, 16);
    before->SetRenderTarget(RenderTargetIdentifier::Temporary(tmp));
    before->ClearRenderTarget(kGfxClearColor, green, 1.0f, 0);
    before->Blit(RenderTargetIdentifier::Temporary(tmp), before->Target(fromTemp));
    before->SetRenderTarget(RenderTargetIdentifier::CameraTarget());
    before->ClearRenderTarget(kGfxClearColor, blue, 1.0f, 0);
    auto* after = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "after opaque");
    after->DrawProcedural(Matrix4x4f::identity, NewMaterial(1, 1, 1, -1, 1, procedural), 0, kPrimitiveTriangles, 6, 1);
    auto* last = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "after transparent");
    last->Blit(RenderTargetIdentifier::Active(), last->Target(picture));
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    events.AddCommandBuffer(kPreForwardOpaque, before);
    events.AddCommandBuffer(kPostForwardOpaque, after);
    events.AddCommandBuffer(kPostForwardAlpha, last);
    for (RenderingCommandBuffer* b : {before, after, last})
        b->Release(); // the camera's lists hold them now
    EXPECT_EQ(events.CountBuffers(), 3);
    const size_t inUse = GetTempRenderTexturePool()->GetInUseCount();

    RenderFrameWithTargets();
    // The quad spans -1 to 1 (pixels 25.6 to 38.4); the yellow half is x < 0 (pixels 0 to 31).
    ExpectPixels({{"blue clear from the buffer", 3.5f, 3.5f, {0, 0, 255, 255}},
                  {"red quad's right half", 0.5f, 0, {255, 0, 0, 255}},
                  {"yellow over the quad's left half", -0.5f, 0, {255, 255, 0, 255}},
                  {"yellow over the clear", -3.5f, 3.5f, {255, 255, 0, 255}}},
                 &PixelAt);
    EXPECT_EQ(before->GetTempRTCount(), 0u) << "the temporary went back when the frame ended";
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse);
    // The copies: the temporary's 16 x 16 texels, the screen's pixels one for one.
    ExpectTexels({
        {"the temporary's green", fromTemp, 8, 8, {0, 255, 0, 255}},
        {"the picture's yellow half", picture, 8, 32, {255, 255, 0, 255}},
        {"the picture's red quad", picture, 36, 32, {255, 0, 0, 255}}, // world 0.625
        {"the picture's blue clear", picture, 56, 56, {0, 0, 255, 255}},
    });
    ForgetCameraCommandBuffers(*m_Camera);
}

// A replay puts back the targets, depth bias and matrices but keeps the
// viewport and global values it set; masks pick the buffers of an event;
// a released temporary goes back at once; an unknown command ends the replay.
// A buffer's blit through a material with a pass the material lacks is
// refused with the message, which names no material; a direct blit names it.
TEST_F(CommandBufferTest, ABlitWithAPassTheMaterialLacksIsRefusedNamingNoMaterial)
{
    Material* copy = NewMaterial(1, 1, 1, -1, 1, LoadShader(kBlitCopy));
    copy->SetName("Copy material");
    RenderTexture* source = NewRenderTexture(16);
    RenderTexture* destination = NewRenderTexture(16);
    auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "blit");
    buffer->Blit(buffer->Target(source), buffer->Target(destination), copy, 1);
    LogCapture log;
    buffer->Execute(*GetGlobalShaderPassContextPtr(), nullptr);
    EXPECT_NE(
        log.Take().find("Invalid pass number (1) for Graphics.Blit (Material \"(Unknown material)\" with 1 passes)"),
        std::string::npos);
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), source, destination, 0, *copy, 1, 1, -1, scale, offset);
    EXPECT_NE(log.Take().find("Invalid pass number (1) for Graphics.Blit (Material \"Copy material\" with 1 passes)"),
              std::string::npos);
    buffer->Release();
}

// A blit into the active target draws into the slice that target is bound
// at: the green source lands on slice 1 of a two-slice array, and slice 0
// keeps its red.
TEST_F(CommandBufferTest, ABlitIntoTheActiveTargetDrawsIntoTheSliceItIsBoundAt)
{
    RenderTexture* source = NewRenderTexture(16);
    RenderTexture* layers = NewRenderTexture(16);
    layers->SetDimension(kTexDim2DArray);
    layers->SetVolumeDepth(2);
    ASSERT_TRUE(layers->Create());
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "slices");
    buffer->SetRenderTarget(buffer->Target(source));
    buffer->ClearRenderTarget(kGfxClearColor, green, 1.0f, 0);
    buffer->SetRenderTarget(buffer->Target(layers), 0, -1, 0);
    buffer->ClearRenderTarget(kGfxClearColor, red, 1.0f, 0);
    buffer->SetRenderTarget(buffer->Target(layers), 0, -1, 1);
    buffer->ClearRenderTarget(kGfxClearColor, blue, 1.0f, 0);
    buffer->Blit(buffer->Target(source), RenderTargetIdentifier::Active());
    buffer->Execute(*GetGlobalShaderPassContextPtr(), nullptr);
    buffer->Release();
    const struct
    {
        const char* what;
        int32_t slice;
        std::array<int, 4> rgba;
    } cases[] = {{"slice 0 keeps its clear", 0, {255, 0, 0, 255}}, {"slice 1 took the blit", 1, {0, 255, 0, 255}}};
    for (const auto& c : cases)
    {
        RenderTexture::SetActiveTarget(layers, 0, -1, c.slice, 0);
        const std::array<int, 4> texel = ReadPixel(GetGfxDevice(), 8, 8);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        EXPECT_TRUE(Near(texel, c.rgba)) << c.what << ": " << ToString(texel);
    }
}

// Between two arrays of two slices a blit binds every slice of the
// destination at once, and the commands after it in the buffer still draw
// into that binding: a clear following the blit reaches both slices. Any
// other pair binds slice 0 alone, so the clear leaves slice 1 as it was.
TEST_F(CommandBufferTest, ABlitBetweenTwoSliceArraysBindsEverySliceOfTheDestination)
{
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, yellow[4] = {1, 1, 0, 1};
    const struct
    {
        const char* what;
        int32_t sourceSlices; // 0: a plain 2D texture
        int32_t destinationSlices;
        std::array<int, 4> slice1; // slice 0 always takes the yellow clear
    } cases[] = {
        {"two slices into two slices", 2, 2, {255, 255, 0, 255}},
        {"a 2D texture into two slices", 0, 2, {0, 0, 255, 255}},
        {"three slices into three slices", 3, 3, {0, 0, 255, 255}},
    };
    for (const auto& c : cases)
    {
        auto makeArray = [&](int32_t slices)
        {
            RenderTexture* texture = NewRenderTexture(16);
            if (slices > 0)
            {
                texture->SetDimension(kTexDim2DArray);
                texture->SetVolumeDepth(slices);
            }
            EXPECT_TRUE(texture->Create()) << c.what;
            return texture;
        };
        RenderTexture* source = makeArray(c.sourceSlices);
        RenderTexture* layers = makeArray(c.destinationSlices);
        auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "every slice");
        buffer->SetRenderTarget(buffer->Target(layers), 0, -1, 0);
        buffer->ClearRenderTarget(kGfxClearColor, red, 1.0f, 0);
        buffer->SetRenderTarget(buffer->Target(layers), 0, -1, 1);
        buffer->ClearRenderTarget(kGfxClearColor, blue, 1.0f, 0);
        buffer->Blit(buffer->Target(source), buffer->Target(layers));
        buffer->ClearRenderTarget(kGfxClearColor, yellow, 1.0f, 0);
        buffer->Execute(*GetGlobalShaderPassContextPtr(), nullptr);
        buffer->Release();
        const std::array<int, 4> expected[2] = {{255, 255, 0, 255}, c.slice1};
        for (int32_t slice = 0; slice < 2; ++slice)
        {
            RenderTexture::SetActiveTarget(layers, 0, -1, slice, 0);
            const std::array<int, 4> texel = ReadPixel(GetGfxDevice(), 8, 8);
            RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
            EXPECT_TRUE(Near(texel, expected[slice])) << c.what << ", slice " << slice << ": " << ToString(texel);
        }
    }
}

TEST_F(CommandBufferTest, ReplayRestoresStateAndStopsAtUnknownCommands)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const int32_t value = FastPropertyName("_CommandValue").index;
    const int32_t tmp = FastPropertyName("_CommandTemp2").index;
    RenderEventCommandBuffers events(RenderEventCommandBuffers::kCameraEvents);
    auto* one = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "one");
    one->SetGlobalFloat(value, 1.0f);
    auto* two = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "two");
    two->SetGlobalFloat(value, 2.0f);
    two->SetGlobalDepthBias(3.0f, 4.0f);
    two->GetTemporaryRT(tmp, 8, 8);
    two->SetRenderTarget(RenderTargetIdentifier::Temporary(tmp));
    two->SetViewport({1, 2, 8, 8});
    two->ReleaseTemporaryRT(tmp);
    two->ReleaseTemporaryRT(FastPropertyName("_NeverMade").index);
    events.AddCommandBuffer(3, one, 1);
    events.AddCommandBuffer(3, two, 2);
    one->Release();
    two->Release();
    device.SetDepthBias(0.0f, 0.0f);
    Matrix4x4f world = Matrix4x4f::identity;
    world.m_Data[12] = 5.0f;
    device.SetWorldMatrix(world);
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    const uint32_t inUse = GetTempRenderTexturePool()->GetInUseCount();
    events.Execute(3, 2, context, nullptr);
    FastPropertyName name;
    name.index = value;
    auto floatValue = [&]
    { return context.properties.GetFloatAt(context.properties.FindPropertyIndex(name, ShaderPropertySheet::kFloat)); };
    EXPECT_EQ(floatValue(), 2.0f) << "only the buffer with mask 2";
    EXPECT_EQ(device.GetViewport().x, 1) << "the viewport stays";
    float bias = -1, slope = -1;
    device.GetDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 0.0f) << "the depth bias is put back";
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 5.0f);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), target) << "the targets are put back";
    EXPECT_EQ(two->GetTempRTCount(), 0u);
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse) << "released at once";

    LogCapture log;
    auto* broken = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "broken");
    broken->SetGlobalFloat(value, 7.0f);
    broken->AppendRawCommand(41);
    broken->SetGlobalFloat(value, 8.0f);
    broken->Execute(context, nullptr);
    EXPECT_EQ(floatValue(), 7.0f) << "the walk ended at the unknown command";
    EXPECT_NE(log.Take().find("Unknown RenderingCommandBuffer command: 41 (previous command: 22) in broken"),
              std::string::npos)
        << log.Take();
    // A missing temporary is a warning and skips its command.
    auto* missing = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "missing");
    missing->SetRenderTarget(RenderTargetIdentifier::Temporary(FastPropertyName("_Nowhere").index));
    missing->Execute(context, nullptr);
    EXPECT_NE(log.Take().find("CommandBuffer: temporary render texture _Nowhere not found while executing missing "
                              "(SetRenderTarget)"),
              std::string::npos)
        << log.Take();
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), target);
    broken->Release();
    missing->Release();
    // An empty buffer replays nothing.
    RenderingCommandBuffer empty("empty");
    EXPECT_TRUE(empty.IsEmpty());
    empty.Execute(context, nullptr);
}

// ---------------------------------------------------------------- draws of every kind

// A quad of half a unit around the origin made from the vertex ids, placed
// by the world matrix, in the colour of the draw's properties.
const char* kProceduralQuad = R"(#! shader "CameraTest/ProceduralQuad"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
const vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, -0.5), vec2(0.5, 0.5),
                                vec2(-0.5, 0.5));
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(corners[gl_VertexID], 0.0, 1.0)); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// Instances placed by the three matrix rows that come per instance.
const char* kInstancedColour = R"(#! shader "CameraTest/InstancedColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
attribute vec4 _glesMultiTexCoord3;
uniform mat4 orvex_MatrixVP;
void main()
{
    vec4 v = vec4(_glesVertex.xyz, 1.0);
    gl_Position = orvex_MatrixVP * vec4(dot(_glesMultiTexCoord1, v), dot(_glesMultiTexCoord2, v),
                                        dot(_glesMultiTexCoord3, v), 1.0);
}
#endif
)" FRAMETEST_COLOUR_FRAGMENT;

// Instances that place themselves: half-size, two units apart from x = -1.
const char* kSelfPlacedInstances = R"(#! shader "CameraTest/SelfPlacedInstances"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_MatrixVP;
void main()
{
    vec2 at = in_POSITION0.xy * 0.5 + vec2(-1.0 + 2.0 * float(gl_InstanceID), 0.0);
    gl_Position = orvex_MatrixVP * vec4(at, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

Matrix4x4f Placed(float x, float y, float scale = 1.0f)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = scale;
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    return m;
}

// Every draw command at the camera's events, over a grey clear of the
// buffer's own. World units: the screen spans -5 to 5, the quad mesh -1 to 1.
// - a renderer the camera itself does not draw (its layer is culled), drawn
//   by the buffer with the buffer's green material at (-2.5, 2.5);
// - the quad mesh in blue at (2.5, 2.5), and after the opaque nodes the
//   quad at half size in red over its middle: red at the centre, blue 0.75 out;
// - a procedural quad with its counts in a compute buffer, magenta from the
//   draw's properties, at (2.5, -2.5);
// - two instances of the half-size quad in cyan at (-3.5, -2.5) and
//   (-1.5, -2.5), the gap between them at -2.5 left grey;
// - two self-placing instances with their counts in a compute buffer, yellow
//   at (-1, 0) and (1, 0), grey between them and past the second;
// after the transparent nodes the picture is blitted into a render texture.
TEST_F(CommandBufferTest, EveryDrawCommandDrawsWhereItsArgumentsPutIt)
{
    if (!GetGfxCaps().gles.hasDrawIndirect || (GetGfxCaps().shaderCaps & 0x4000u) == 0)
        GTEST_SKIP() << "no indirect draws on this device";
    Shader* procedural = LoadShader(kProceduralQuad);
    Shader* instanced = LoadShader(kInstancedColour);
    Shader* selfPlaced = LoadShader(kSelfPlacedInstances);
    ASSERT_TRUE(procedural && instanced && selfPlaced);
    ASSERT_TRUE(procedural->IsSupported() && instanced->IsSupported() && selfPlaced->IsSupported());
    MeshRenderer* renderer = MakeMeshObject("Culled", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    m_Objects.back()->SetLayer(10);
    m_Camera->SetCullingMask(~(1u << 10));
    RenderTexture* picture = NewRenderTexture(64);
    Material* cyan = NewMaterial(0, 1, 1, -1, 1, instanced);
    cyan->SetEnableInstancingVariants(true);
    Material* yellow = NewMaterial(1, 1, 0, -1, 1, selfPlaced);
    yellow->SetEnableInstancingVariants(true);

    ComputeBuffer proceduralCounts(4, 4, kComputeBufferIndirectArgs);
    const uint32_t quadCounts[4] = {6, 1, 0, 0};
    proceduralCounts.SetData(quadCounts, sizeof(quadCounts));
    // Index count, two instances, first index, base vertex, first instance,
    // at byte 4 of the buffer.
    ComputeBuffer instanceCounts(6, 4, kComputeBufferIndirectArgs);
    const uint32_t meshCounts[6] = {99, m_Quad->GetSubMesh(0).indexCount, 2, 0, 0, 0};
    instanceCounts.SetData(meshCounts, sizeof(meshCounts));
    ShaderPropertySheet magenta(kMemTempAlloc);
    const float magentaColour[4] = {1, 0, 1, 1};
    magenta.SetVector(FastPropertyName("_Color"), magentaColour);
    const Matrix4x4f instances[2] = {Placed(-3.5f, -2.5f, 0.5f), Placed(-1.5f, -2.5f, 0.5f)};

    auto* before = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "draws");
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
    before->ClearRenderTarget(kGfxClearColor, grey, 1.0f, 0);
    before->DrawRenderer(renderer, NewMaterial(0, 1, 0));
    before->DrawMesh(m_Quad, Placed(2.5f, 2.5f), NewMaterial(0, 0, 1));
    before->DrawProceduralIndirect(Placed(2.5f, -2.5f), NewMaterial(1, 1, 1, -1, 1, procedural), 0, kPrimitiveTriangles,
                                   &proceduralCounts, 0, &magenta);
    before->DrawMeshInstanced(m_Quad, 0, cyan, 0, instances, 2);
    before->DrawMeshInstancedIndirect(m_Quad, 0, yellow, -1, &instanceCounts, 4);
    auto* after = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "after opaque");
    after->DrawMesh(m_Quad, Placed(2.5f, 2.5f, 0.5f), NewMaterial(1, 0, 0));
    auto* last = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "after transparent");
    last->Blit(RenderTargetIdentifier::Active(), last->Target(picture));
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    events.AddCommandBuffer(kPreForwardOpaque, before);
    events.AddCommandBuffer(kPostForwardOpaque, after);
    events.AddCommandBuffer(kPostForwardAlpha, last);
    for (RenderingCommandBuffer* b : {before, after, last})
        b->Release();

    LogCapture log;
    RenderFrameWithTargets();
    EXPECT_EQ(log.Take(), "");
    const std::array<int, 4> kGrey = {64, 64, 64, 255};
    ExpectPixels({{"the buffer's grey clear", 4.5f, 4.5f, kGrey},
                  {"the culled renderer in the buffer's green", -2.5f, 2.5f, {0, 255, 0, 255}},
                  {"the renderer's own red nowhere", -1.8f, 2.5f, {0, 255, 0, 255}},
                  {"the later half-size red mesh", 2.5f, 2.5f, {255, 0, 0, 255}},
                  {"the earlier blue mesh around it", 3.25f, 2.5f, {0, 0, 255, 255}},
                  {"the indirect procedural quad", 2.5f, -2.5f, {255, 0, 255, 255}},
                  {"beside the procedural quad", 3.25f, -2.5f, kGrey},
                  {"the first instance", -3.5f, -2.5f, {0, 255, 255, 255}},
                  {"between the instances", -2.5f, -2.5f, kGrey},
                  {"the second instance", -1.5f, -2.5f, {0, 255, 255, 255}},
                  {"the first self-placed instance", -1.0f, 0, {255, 255, 0, 255}},
                  {"between the self-placed ones", 0, 0, kGrey},
                  {"the second self-placed instance", 1.0f, 0, {255, 255, 0, 255}},
                  {"no third self-placed instance", 3.0f, 0, kGrey}},
                 &PixelAt);
    // The blit after the transparent nodes copied the screen one for one:
    // world 2.5 is pixel 32 + 2.5 x 6.4 = 48.
    ExpectTexels({{"the copied red mesh", picture, 48, 48, {255, 0, 0, 255}},
                  {"the copied green renderer", picture, 16, 48, {0, 255, 0, 255}}});
    ForgetCameraCommandBuffers(*m_Camera);
}

// Instances whose programs keep their values in a per-instance block: two
// instances a draw (the arrays' length), their matrices and colours read at
// orvex_BaseInstanceID + the instance.
const char* kBlockInstances = R"(#! shader "CameraTest/BlockInstances"
#! property _InstColor color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_MatrixVP;
layout(std140) uniform OrvexInstancingProps { mat4 orvex_ObjectToWorldArray[2]; vec4 _InstColor[2]; };
uniform float orvex_BaseInstanceID;
out vec4 v_color;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorldArray[i] * vec4(in_POSITION0.xyz, 1.0));
    v_color = _InstColor[i];
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";

// Three instances of the half-size quad along y = 3 through programs with a
// per-instance block of two: a draw of two, then one; the draw's sheet gives
// two colours, so the third instance takes the material's.
TEST_F(CommandBufferTest, InstancesThroughAPerInstanceBlockComeInBatchesOfItsArrays)
{
    Shader* shader = LoadShader(kBlockInstances);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = NewMaterial(1, 1, 1, -1, 1, shader);
    material->SetEnableInstancingVariants(true);
    const float yellow[4] = {1, 1, 0, 1};
    material->SetVector(FastPropertyName("_InstColor"), yellow);
    ShaderPropertySheet colours(kMemTempAlloc);
    const float two[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    colours.SetArray(FastPropertyName("_InstColor"), ShaderPropertySheet::kVector, two, 2);
    const Matrix4x4f instances[3] = {Placed(-3, 3, 0.5f), Placed(0, 3, 0.5f), Placed(3, 3, 0.5f)};
    auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "block instances");
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
    buffer->ClearRenderTarget(kGfxClearColor, grey, 1.0f, 0);
    buffer->DrawMeshInstanced(m_Quad, 0, material, 0, instances, 3, &colours);
    GetCameraCommandBuffers(*m_Camera).AddCommandBuffer(kPreForwardOpaque, buffer);
    buffer->Release();
    LogCapture log;
    RenderFrameWithTargets();
    EXPECT_EQ(log.Take(), "");
    ExpectPixels({{"the first instance's own red", -3, 3, {255, 0, 0, 255}},
                  {"the second instance's own green", 0, 3, {0, 255, 0, 255}},
                  {"the third instance, in the next draw, the material's yellow", 3, 3, {255, 255, 0, 255}},
                  {"between the instances", -1.5f, 3, {64, 64, 64, 255}},
                  {"below them", 0, 0, {64, 64, 64, 255}}},
                 &PixelAt);
    ForgetCameraCommandBuffers(*m_Camera);
}

// The instanced draw's renderer comes from its pool (bubbles of the
// 23040-byte setting in whole pages: 24576) and goes back once its node is
// built; the indirect draws' pool stands beside it unused.
TEST_F(CommandBufferTest, InstancedDrawsTakeTheirRendererFromTheirPoolAndGiveItBack)
{
    FixedSizePool* instanced = GetInstancedMeshIntermediateRendererPool();
    FixedSizePool* indirect = GetIndirectMeshIntermediateRendererPool();
    ASSERT_TRUE(instanced && indirect);
    EXPECT_STREQ(instanced->GetName(), "InstancedMeshIntermediateRenderer");
    EXPECT_STREQ(indirect->GetName(), "IndirectMeshIntermediateRenderer");
    for (FixedSizePool* pool : {instanced, indirect})
        EXPECT_EQ(pool->GetBubbleSize(), 24576u) << pool->GetName();
    Shader* shader = LoadShader(kBlockInstances);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = NewMaterial(1, 1, 1, -1, 1, shader);
    material->SetEnableInstancingVariants(true);
    const float green[4] = {0, 1, 0, 1};
    material->SetVector(FastPropertyName("_InstColor"), green);
    const Matrix4x4f instances[1] = {Placed(0, 3, 0.5f)};
    auto* buffer = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "pooled instances");
    buffer->DrawMeshInstanced(m_Quad, 0, material, 0, instances, 1, nullptr);
    GetCameraCommandBuffers(*m_Camera).AddCommandBuffer(kPreForwardOpaque, buffer);
    buffer->Release();
    const size_t bubbles = instanced->GetBubbleCount();
    RenderFrameWithTargets();
    EXPECT_EQ(PixelAt(0, 3), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(instanced->GetAllocatedBlockCount(), 0u);
    EXPECT_GE(instanced->GetBubbleCount(), bubbles == 0 ? 1u : bubbles);
    EXPECT_EQ(indirect->GetAllocatedBlockCount(), 0u);
    ForgetCameraCommandBuffers(*m_Camera);
}

// A renderer of seven one-unit quads along y = -4 (sub-mesh i at x = -4.5 +
// 1.5 i) batched as sub-meshes 4 to 6: sub-mesh 1 of the batch is the mesh's
// 5 (x = 3), and sub-mesh 7 is past the batch's last, so it draws 6 (x = 4.5).
TEST_F(CommandBufferTest, ARenderersSubMeshCountsFromItsFirstAndStopsAtItsLast)
{
    Mesh* strip = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(strip);
    m_Meshes.push_back(strip);
    std::vector<Vector3f> corners;
    for (int i = 0; i < 7; ++i)
    {
        const float x = -4.5f + 1.5f * float(i);
        corners.insert(corners.end(),
                       {{x - 0.5f, -4.5f, 0}, {x + 0.5f, -4.5f, 0}, {x + 0.5f, -3.5f, 0}, {x - 0.5f, -3.5f, 0}});
    }
    ASSERT_TRUE(strip->SetVertices(corners.data(), uint32_t(corners.size())));
    strip->SetSubMeshCount(7);
    for (uint32_t i = 0; i < 7; ++i)
    {
        // Clockwise as the camera sees them: front faces.
        const uint32_t quad[6] = {4 * i, 4 * i + 3, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 1};
        ASSERT_TRUE(strip->SetIndices(quad, 6, i, kPrimitiveTriangles));
    }
    strip->AwakeAfterLoad(kAwakeAfterFileLoad);
    MeshRenderer* renderer = MakeMeshObject("Batched", {0, 0, 0}, strip, NewMaterial(1, 0, 0));
    renderer->SetStaticBatchInfo(4, 3);
    m_Objects.back()->SetLayer(10);
    m_Camera->SetCullingMask(~(1u << 10));
    auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "sub-meshes");
    b->DrawRenderer(renderer, NewMaterial(0, 0, 1), 1);
    b->DrawRenderer(renderer, NewMaterial(0, 1, 0), 7);
    GetCameraCommandBuffers(*m_Camera).AddCommandBuffer(kPostForwardOpaque, b);
    b->Release();
    RenderFrameWithTargets();
    ExpectPixels({{"the batch's sub-mesh 1, the mesh's 5", 3.0f, -4.0f, {0, 0, 255, 255}},
                  {"sub-mesh 7 stopped at the last, 6", 4.5f, -4.0f, {0, 255, 0, 255}},
                  {"the batch's first, never asked for", 1.5f, -4.0f, {0, 0, 0, 255}},
                  {"a sub-mesh before the batch", -4.5f, -4.0f, {0, 0, 0, 255}}},
                 &PixelAt);
    ForgetCameraCommandBuffers(*m_Camera);
}

// ---------------------------------------------------------------- random-write targets

// A kernel writing the image and the buffer bound at its slots, which it
// is not given as parameters: the buffer's random-write targets stand in.
const char* kRandomWrites = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 1) writeonly uniform highp image2D Target;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main()
{
    uvec2 p = gl_GlobalInvocationID.xy;
    imageStore(Target, ivec2(p), vec4(float(p.x) / 15.0, float(p.y) / 15.0, 0.5, 1.0));
    values[p.y * 16u + p.x] = p.x * 3u + p.y;
}
)";

// A 16 x 16 random-write texture and a 256-entry buffer bound at slots 1
// and 0 by the buffer, written by a kernel it dispatches, then unbound.
TEST_F(CommandBufferTest, RandomWriteTargetsAreWrittenByAKernelAndReadBack)
{
    if ((GetGfxCaps().shaderCaps & 0x4000u) == 0)
        GTEST_SKIP() << "no compute on this device";
    RenderTexture* target = NewRenderTexture(16);
    target->SetFlags(target->GetFlags() | kRTFlagRandomWrite);
    ASSERT_TRUE(target->Create());
    ComputeBuffer values(256, 4, 0);
    std::vector<uint32_t> sentinel(256, 7u);
    values.SetData(sentinel.data(), 1024);
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Fill", CoreString(kRandomWrites));
    ASSERT_EQ(shader.FindKernel("Fill"), 0);

    auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "random writes");
    b->SetRandomWriteTarget(1, target);
    b->SetRandomWriteTarget(0, &values);
    b->DispatchCompute(&shader, 0, 2, 2, 1);
    b->ClearRandomWriteTargets();
    GetCameraCommandBuffers(*m_Camera).AddCommandBuffer(kPostForwardOpaque, b);
    b->Release();
    LogCapture log;
    RenderFrameWithTargets();
    EXPECT_EQ(log.Take(), "");

    // Texel (x, y) = (x / 15, y / 15, 0.5) in bytes: 0.5 x 255 = 127.5.
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    struct Case
    {
        int x, y;
        std::array<int, 4> rgba;
    } cases[] = {{0, 0, {0, 0, 128, 255}}, {15, 0, {255, 0, 128, 255}}, {5, 10, {85, 170, 128, 255}}};
    for (const Case& c : cases)
        EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), c.x, c.y), c.rgba, 1))
            << c.x << "," << c.y << ": " << ToString(ReadPixel(GetGfxDevice(), c.x, c.y));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    std::vector<uint32_t> read(256, 0);
    values.GetData(read.data(), 1024);
    EXPECT_EQ(read[0], 0u);
    EXPECT_EQ(read[5 * 16 + 3], 14u); // x 3, y 5: 3 x 3 + 5
    EXPECT_EQ(read[255], 60u);        // x 15, y 15: 45 + 15
    ForgetCameraCommandBuffers(*m_Camera);
}

// Every fragment over all of clip space counts itself into the buffer at
// random-write slot 0 and marks its own entry after the count.
const char* kCountingFragments = R"(#! shader "CameraTest/CountingFragments"
#! pass "MAIN"
#! ztest always
#! cull off
#version 310 es
#ifdef VERTEX
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 0) buffer Hits { uint hits[]; };
out vec4 fragColor;
void main()
{
    atomicAdd(hits[0], 1u);
    hits[1u + uint(gl_FragCoord.y) * 4u + uint(gl_FragCoord.x)] = 7u;
    fragColor = vec4(1.0, 0.0, 0.0, 1.0);
}
#endif
)";

// A pixel shader writes the buffer bound at slot 0: a 4 x 4 target draws
// 16 fragments, each counting once and marking its own entry.
TEST_F(CommandBufferTest, APixelShaderWritesTheBufferAtARandomWriteSlot)
{
    Shader* counting = LoadShader(kCountingFragments);
    ASSERT_TRUE(counting && counting->IsSupported());
    RenderTexture* target = NewRenderTexture(4);
    ASSERT_TRUE(target->Create());
    ComputeBuffer hits(17, 4, 0);
    std::vector<uint32_t> zeros(17, 0u);
    hits.SetData(zeros.data(), 68);

    RenderingCommandBuffer b("pixel writes");
    b.SetRenderTarget(b.Target(target));
    b.SetRandomWriteTarget(0, &hits, true);
    b.DrawProcedural(Matrix4x4f::identity, NewMaterial(1, 1, 1, -1, 1, counting), 0, kPrimitiveTriangles, 3, 1);
    b.ClearRandomWriteTargets();
    LogCapture log;
    b.Execute(GetGlobalShaderPassContext(), nullptr);
    EXPECT_EQ(log.Take(), "");
    std::vector<uint32_t> read(17, 0u);
    hits.GetData(read.data(), 68);
    EXPECT_EQ(read[0], 16u) << "one count per fragment of 4 x 4";
    for (uint32_t i = 1; i < 17; ++i)
        EXPECT_EQ(read[i], 7u) << "fragment " << i - 1;
    ExpectTexels({{"the target the pixels drew", target, 2, 2, {255, 0, 0, 255}}});
}

// ---------------------------------------------------------------- plug-in callbacks

struct PluginCall
{
    int32_t eventId;
    void* data;
    float orderValue; // the global float the buffer set before the call
    RenderingPluginCustomBlitData blit;
    RenderingPluginTextureUpdateData update;
};
std::vector<PluginCall> s_PluginCalls;
bool s_PluginSawBlit = false;
bool s_PluginSawUpdate = false;

void RecordPluginCall(int32_t eventId, void* data)
{
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const int32_t at =
        context.properties.FindPropertyIndex(FastPropertyName("_PluginOrder"), ShaderPropertySheet::kFloat);
    PluginCall call{eventId, data, at >= 0 ? context.properties.GetFloatAt(at) : -1.0f, {}, {}};
    if (s_PluginSawBlit)
        call.blit = *static_cast<RenderingPluginCustomBlitData*>(data);
    else if (s_PluginSawUpdate)
        call.update = *static_cast<RenderingPluginTextureUpdateData*>(data);
    s_PluginCalls.push_back(call);
}

void RecordBlitCall(int32_t eventId, void* data)
{
    s_PluginSawBlit = true;
    RecordPluginCall(eventId, data);
    s_PluginSawBlit = false;
}

void RecordUpdateCall(int32_t eventId, void* data)
{
    s_PluginSawUpdate = true;
    RecordPluginCall(eventId, data);
    s_PluginSawUpdate = false;
}

// Plug-in commands call their callbacks in stream order with the other
// commands: each call sees the global float the command before it set.
TEST_F(CommandBufferTest, PluginEventsCallTheirCallbacksWithTheirIdsAndDataInOrder)
{
    s_PluginCalls.clear();
    const int32_t plain = RegisterRenderingPluginCallback(&RecordPluginCall);
    const int32_t blit = RegisterRenderingPluginCallback(&RecordBlitCall);
    const int32_t update = RegisterRenderingPluginCallback(&RecordUpdateCall);
    ASSERT_NE(plain, 0);
    ASSERT_NE(blit, 0);
    ASSERT_NE(update, 0);
    RenderTexture* source = NewRenderTexture(8);
    RenderTexture* destination = NewRenderTexture(8);
    ASSERT_TRUE(source->Create() && destination->Create());
    const int32_t order = FastPropertyName("_PluginOrder").index;
    int token = 0;

    RenderingCommandBuffer b("plug-ins");
    b.SetGlobalFloat(order, 1);
    EXPECT_TRUE(b.IssuePluginEvent(plain, 7));
    b.SetGlobalFloat(order, 2);
    EXPECT_TRUE(b.IssuePluginEventAndData(plain, 8, &token));
    b.SetGlobalFloat(order, 3);
    EXPECT_TRUE(b.IssuePluginCustomBlit(blit, 9, b.Target(source), b.Target(destination), 11, 12));
    b.SetGlobalFloat(order, 4);
    // A texture update: user data 13 and the source's texture id.
    EXPECT_TRUE(b.IssuePluginCustomTextureUpdate(update, 13, source->GetTextureID().m_ID));
    b.Execute(GetGlobalShaderPassContext(), nullptr);

    ASSERT_EQ(s_PluginCalls.size(), 5u);
    EXPECT_EQ(s_PluginCalls[0].eventId, 7);
    EXPECT_EQ(s_PluginCalls[0].data, nullptr);
    EXPECT_EQ(s_PluginCalls[0].orderValue, 1.0f);
    EXPECT_EQ(s_PluginCalls[1].eventId, 8);
    EXPECT_EQ(s_PluginCalls[1].data, &token);
    EXPECT_EQ(s_PluginCalls[1].orderValue, 2.0f);
    EXPECT_EQ(s_PluginCalls[2].eventId, 9);
    EXPECT_EQ(s_PluginCalls[2].orderValue, 3.0f);
    EXPECT_EQ(s_PluginCalls[2].blit.command, 9u);
    EXPECT_EQ(s_PluginCalls[2].blit.sourceTexture, source->GetTextureID().m_ID);
    EXPECT_EQ(s_PluginCalls[2].blit.destination, destination->GetColorSurface());
    EXPECT_EQ(s_PluginCalls[2].blit.values[0], 11u);
    EXPECT_EQ(s_PluginCalls[2].blit.values[1], 12u);
    // The update's begin and end events, each with the record the device
    // filled from the 8 x 8 RGBA8 texture (4 bytes a pixel, no pixels given).
    for (int i = 3; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_PluginCalls[i].eventId, i == 3 ? 7 : 8);
        EXPECT_EQ(s_PluginCalls[i].orderValue, 4.0f);
        EXPECT_EQ(s_PluginCalls[i].update.userData, 13u);
        EXPECT_EQ(s_PluginCalls[i].update.textureID, source->GetTextureID().m_ID);
        EXPECT_EQ(s_PluginCalls[i].update.width, 8u);
        EXPECT_EQ(s_PluginCalls[i].update.height, 8u);
        EXPECT_EQ(s_PluginCalls[i].update.bytesPerPixel, 4u);
        EXPECT_EQ(s_PluginCalls[i].update.data, nullptr);
    }

    // An id that names no callback records nothing.
    UnregisterRenderingPluginCallback(plain);
    RenderingCommandBuffer none("none");
    EXPECT_FALSE(none.IssuePluginEvent(plain, 1));
    EXPECT_FALSE(none.IssuePluginEventAndData(0, 1, &token));
    EXPECT_TRUE(none.IsEmpty());
    UnregisterRenderingPluginCallback(blit);
    UnregisterRenderingPluginCallback(update);
}

// ---------------------------------------------------------------- targets, copies, sampling modes

// Red into the first colour target and green into the second, over all of clip space.
const char* kTwoTargets = R"(#! shader "CameraTest/TwoTargets"
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main()
{
    first = vec4(1.0, 0.0, 0.0, 1.0);
    second = vec4(0.0, 1.0, 0.0, 1.0);
}
#endif
)";

RenderTexture* s_Sampled = nullptr;
int32_t s_SampledMode = -1, s_SampledFilter = -1;
void RecordSamplingState(int32_t, void*)
{
    s_SampledMode = s_Sampled->GetShadowSamplingMode();
    s_SampledFilter = s_Sampled->GetSettings().m_FilterMode;
}

// Two colour targets drawn at once; a whole copy and a region copy between
// textures; a depth texture's shadow sampling mode and point filtering
// while the replay runs (seen by a plug-in callback), put back after it.
TEST_F(CommandBufferTest, MultipleTargetsCopiesAndShadowSamplingModes)
{
    Shader* two = LoadShader(kTwoTargets);
    ASSERT_TRUE(two && two->IsSupported());
    RenderTexture* first = NewRenderTexture(16);
    RenderTexture* second = NewRenderTexture(16);
    RenderTexture* whole = NewRenderTexture(16);
    RenderTexture* region = NewRenderTexture(16);
    RenderTexture* depth = NewRenderTexture(16);
    // The sampling mode is the texture's own setting: it need not be created.
    depth->SetColorFormat(kRTFormatShadowMap);
    for (RenderTexture* t : {first, second, whole, region})
        ASSERT_TRUE(t->Create());
    ASSERT_EQ(depth->GetSettings().m_FilterMode, 1);
    s_Sampled = depth;
    const int32_t callback = RegisterRenderingPluginCallback(&RecordSamplingState);

    RenderingCommandBuffer b("targets");
    const float blue[4] = {0, 0, 1, 1};
    b.SetRenderTarget(b.Target(region));
    b.ClearRenderTarget(kGfxClearColor, blue, 1.0f, 0);
    const RenderTargetIdentifier colors[2] = {b.Target(first), b.Target(second)};
    b.SetRenderTarget(colors, 2, b.Target(first));
    b.DrawProcedural(Matrix4x4f::identity, NewMaterial(1, 1, 1, -1, 1, two), 0, kPrimitiveTriangles, 3, 1);
    b.CopyTexture(b.Target(second), b.Target(whole));
    // The 8 x 8 texels at (0, 0) of the red target to (8, 8) of the blue one.
    b.CopyTexture(b.Target(first), 0, 0, 0, 0, 8, 8, b.Target(region), 0, 0, 8, 8);
    b.SetShadowSamplingMode(b.Target(depth), 1);
    b.IssuePluginEvent(callback, 1);
    const RenderSurfaceBase* before = GetGfxDevice().GetActiveRenderColorSurface(0);
    LogCapture log;
    b.Execute(GetGlobalShaderPassContext(), nullptr);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(GetGfxDevice().GetActiveRenderColorSurface(0), before) << "the targets are put back";
    EXPECT_EQ(s_SampledMode, 1) << "while the replay ran";
    EXPECT_EQ(s_SampledFilter, 0);
    EXPECT_EQ(depth->GetShadowSamplingMode(), 0) << "after it";
    EXPECT_EQ(depth->GetSettings().m_FilterMode, 1);
    UnregisterRenderingPluginCallback(callback);

    ExpectTexels({
        {"the first target", first, 4, 12, {255, 0, 0, 255}},
        {"the second target", second, 12, 4, {0, 255, 0, 255}},
        {"the whole copy of the second", whole, 8, 8, {0, 255, 0, 255}},
        {"the region copied in", region, 12, 12, {255, 0, 0, 255}},
        {"the region's edge", region, 8, 8, {255, 0, 0, 255}},
        {"outside the region", region, 7, 12, {0, 0, 255, 255}},
        {"below the region", region, 12, 3, {0, 0, 255, 255}},
    });
}

// ---------------------------------------------------------------- refusals

// The flat colour twice, to count the passes a draw runs.
const char* kTwoPasses = R"(#! shader "CameraTest/TwoPasses"
#! property _Color color 1 1 1 1
#! pass "FIRST"
#! ztest always
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT R"(#! pass "SECOND"
#! ztest always
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;

int s_RefusedPluginCalls = 0;
void CountPluginCall(int32_t, void*)
{
    ++s_RefusedPluginCalls;
}

// Bad arguments, each replayed twice: the message (its text as the engine
// words it) is reported once, and the command draws or calls nothing.
TEST_F(CommandBufferTest, RefusedCommandsReportOnceAndDoNothing)
{
    Shader* twoPasses = LoadShader(kTwoPasses);
    ASSERT_TRUE(twoPasses && twoPasses->IsSupported());
    MeshRenderer* renderer = MakeMeshObject("Refused", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    PrepareSceneForRender();
    Material* twice = NewMaterial(1, 1, 1, -1, 1, twoPasses);
    Material* instancing = NewMaterial(0, 1, 1);
    instancing->SetEnableInstancingVariants(true);
    Material* plain = NewMaterial(0, 1, 1);
    plain->SetName("Plain");
    RenderTexture* noRandomWrite = NewRenderTexture(8);
    noRandomWrite->SetName("NoRandomWrite");
    ComputeBuffer counts(5, 4, kComputeBufferIndirectArgs);
    const uint32_t drawCounts[5] = {6, 1, 0, 0, 0};
    counts.SetData(drawCounts, sizeof(drawCounts));
    const Matrix4x4f one = Matrix4x4f::identity;
    const int32_t plugin = RegisterRenderingPluginCallback(&CountPluginCall);
    s_RefusedPluginCalls = 0;

    struct Case
    {
        const char* what;
        std::function<void(RenderingCommandBuffer&)> record;
        const char* message; // null: none
        uint32_t draws;      // per replay
    } cases[] = {
        {"every pass of two", [&](RenderingCommandBuffer& b) { b.DrawRenderer(renderer, twice); }, nullptr, 2},
        {"a renderer's pass out of range", [&](RenderingCommandBuffer& b) { b.DrawRenderer(renderer, twice, 0, 2); },
         "RenderingCommandBuffer: invalid pass index 2 in DrawRenderer", 0},
        {"a mesh's pass out of range", [&](RenderingCommandBuffer& b) { b.DrawMesh(m_Quad, one, twice, 0, 3); },
         "RenderingCommandBuffer: invalid pass index 3 in DrawMesh", 0},
        {"a procedural pass out of range",
         [&](RenderingCommandBuffer& b) { b.DrawProcedural(one, twice, 5, kPrimitiveTriangles, 6, 1); },
         "RenderingCommandBuffer: invalid pass index 5 in DrawProcedural", 0},
        {"an indirect procedural pass out of range",
         [&](RenderingCommandBuffer& b) { b.DrawProceduralIndirect(one, twice, 4, kPrimitiveTriangles, &counts, 0); },
         "RenderingCommandBuffer: invalid pass index 4 in DrawProceduralIndirect", 0},
        {"an instanced pass out of range",
         [&](RenderingCommandBuffer& b) { b.DrawMeshInstanced(m_Quad, 0, instancing, 6, &one, 1); },
         "RenderingCommandBuffer: invalid pass index 6 in DrawMeshInstanced", 0},
        {"an indirect instanced pass out of range",
         [&](RenderingCommandBuffer& b) { b.DrawMeshInstancedIndirect(m_Quad, 0, instancing, 7, &counts, 0); },
         "RenderingCommandBuffer: invalid pass index 7 in DrawMeshInstancedIndirect", 0},
        {"instancing a material that does not enable it",
         [&](RenderingCommandBuffer& b) { b.DrawMeshInstanced(m_Quad, 0, plain, -1, &one, 1); },
         "CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable "
         "instancing.",
         0},
        {"a renderer entry without a renderer", [&](RenderingCommandBuffer& b) { b.DrawRenderer(nullptr, twice); },
         nullptr, 0},
        {"a texture without random write", [&](RenderingCommandBuffer& b) { b.SetRandomWriteTarget(0, noRandomWrite); },
         "CommandBuffer: RenderTexture 'NoRandomWrite' cannot be used with SetRandomWriteTarget because it does not "
         "have random write enabled",
         0},
        {"a built-in colour target the camera lacks",
         [&](RenderingCommandBuffer& b)
         {
             const RenderTargetIdentifier colors[1] = {{-1, 5, -1}};
             b.SetRenderTarget(colors, 1, RenderTargetIdentifier::CameraTarget());
             b.DrawMesh(m_Quad, one, twice, 0, 0);
         },
         "CommandBuffer: built-in render texture type 5 not found while executing refusals (SetRenderTarget color "
         "buffer)",
         1},
        {"a copy from a temporary never made",
         [&](RenderingCommandBuffer& b) {
             b.CopyTexture(RenderTargetIdentifier::Temporary(FastPropertyName("_NeverCopied").index),
                           b.Target(noRandomWrite));
         },
         "CommandBuffer: temporary render texture _NeverCopied not found while executing refusals (Copy source)", 0},
        {"a custom blit into a temporary never made",
         [&](RenderingCommandBuffer& b)
         {
             b.IssuePluginCustomBlit(plugin, 1, b.Target(noRandomWrite),
                                     RenderTargetIdentifier::Temporary(FastPropertyName("_NeverBlitted").index), 0, 0);
         },
         "CommandBuffer: temporary render texture _NeverBlitted not found while executing refusals (Plugin Custom "
         "Blit Destination)",
         0},
    };
    ShaderPassContext& context = GetGlobalShaderPassContext();
    for (const Case& c : cases)
    {
        RenderingCommandBuffer b("refusals");
        c.record(b);
        LogCapture log;
        const uint32_t drawsBefore = GetGfxDevice().GetFrameStats().drawCalls;
        b.Execute(context, nullptr);
        b.Execute(context, nullptr);
        b.ReleaseFrameResources();
        EXPECT_EQ(GetGfxDevice().GetFrameStats().drawCalls - drawsBefore, 2 * c.draws) << c.what;
        if (!c.message)
        {
            EXPECT_TRUE(log.messages.empty()) << c.what << ": " << log.Take();
            continue;
        }
        ASSERT_EQ(log.messages.size(), 1u) << c.what << ": " << log.Take();
        EXPECT_EQ(log.messages[0], c.message) << c.what;
    }
    EXPECT_EQ(s_RefusedPluginCalls, 0);
    UnregisterRenderingPluginCallback(plugin);
}

// The camera's own events around the scene's additions and the finished
// frame: the lens-flare pair (with or without a flare layer), then the image
// effects' pair, then the last event once the GUI layer is drawn. A render
// with a replacement shader adds nothing to the scene, so only the flare
// pair stays silent.
std::vector<int32_t> s_EventsHeard;
void RecordEventHeard(int32_t eventId, void*)
{
    s_EventsHeard.push_back(eventId);
}

TEST_F(CommandBufferTest, TheSceneAndFrameEventsRunInTheirOrderAndAReplacementRenderSkipsTheSceneOnes)
{
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    const int32_t plugin = RegisterRenderingPluginCallback(&RecordEventHeard);
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    // Added out of order: the camera decides when each one runs.
    for (int32_t event : {20, 24, 19, 23, 18})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    struct Case
    {
        const char* what;
        std::function<void()> render;
        std::vector<int32_t> heard;
    } cases[] = {
        {"a frame of the player", [&] { RenderFrameWithTargets(); }, {23, 24, 18, 19, 20}},
        {"a script's render", [&] { m_Camera->ManualRenderDefault(0, nullptr, nullptr); }, {23, 24, 18, 19, 20}},
        {"a replacement render", [&] { m_Camera->ManualRenderDefault(0, m_Shader, nullptr); }, {18, 19, 20}},
    };
    for (const Case& c : cases)
    {
        s_EventsHeard.clear();
        c.render();
        EXPECT_EQ(s_EventsHeard, c.heard) << c.what;
    }
    ForgetCameraCommandBuffers(*m_Camera);
    UnregisterRenderingPluginCallback(plugin);
}

// A camera that makes its depth texture runs the depth-texture events 0 and
// 1 around it, before the opaque events; without the texture neither runs.
// A deferred camera makes the depth texture its light passes read unless
// the device reads depth in the deferred paths by itself.
TEST_F(CommandBufferTest, ADeferredCameraMakesTheDepthTextureUnlessTheDeviceHasDeferredDepth)
{
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    // The deferred paths draw through perspective cameras only.
    m_Camera->SetOrthographic(false);
    m_Camera->SetRenderingPath(3);
    if (m_Camera->GetRenderingPath() != 3)
        GTEST_SKIP() << "no deferred shading on this device";
    const int32_t plugin = RegisterRenderingPluginCallback(&RecordEventHeard);
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t event : {1, 0})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    struct Case
    {
        const char* what;
        bool deviceDepth;
        int32_t depthTextureMode;
        std::vector<int32_t> heard;
    } cases[] = {
        {"the camera asks for none", false, 0, {0, 1}},
        {"the device has deferred depth", true, 1, {}},
    };
    for (const Case& c : cases)
    {
        GetGfxCaps().hasDeferredPathDepth = c.deviceDepth;
        m_Camera->SetDepthTextureMode(c.depthTextureMode);
        s_EventsHeard.clear();
        RenderFrameWithTargets();
        EXPECT_EQ(s_EventsHeard, c.heard) << c.what;
    }
    GetGfxCaps().hasDeferredPathDepth = false;
    m_Camera->SetDepthTextureMode(0);
    m_Camera->SetRenderingPath(1);
    ForgetCameraCommandBuffers(*m_Camera);
    UnregisterRenderingPluginCallback(plugin);
}

// With the main light's shadows collected in screen space a forward camera
// makes its depth texture though it asks for none; a replacement render
// keeps it only when the replacement shader has a shadow-caster pass.
TEST_F(CommandBufferTest, AReplacementRenderKeepsTheScreenSpaceShadowsDepthOnlyWithAShadowCaster)
{
    const char* kWithCaster = R"(#! shader "CameraTest/ReplaceWithCaster"
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT R"(#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;
    const char* kWithoutCaster = R"(#! shader "CameraTest/ReplaceWithoutCaster"
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;
    Shader* withCaster = LoadShader(kWithCaster);
    Shader* withoutCaster = LoadShader(kWithoutCaster);
    ASSERT_TRUE(withCaster && withCaster->IsSupported() && withoutCaster && withoutCaster->IsSupported());
    ASSERT_NE(withCaster->GetShadowCasterPass(), nullptr);
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    ShadowSystemServices& shadows = GetShadowSystemServices();
    const auto wanted = shadows.wantsScreenSpaceShadows;
    shadows.wantsScreenSpaceShadows = [](const void*) { return true; };
    const int32_t plugin = RegisterRenderingPluginCallback(&RecordEventHeard);
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t event : {1, 0})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    const struct
    {
        const char* what;
        Shader* replacement;
        std::vector<int32_t> heard;
    } cases[] = {
        {"no replacement", nullptr, {0, 1}},
        {"a replacement with a shadow caster", withCaster, {0, 1}},
        {"a replacement without one", withoutCaster, {}},
    };
    m_Camera->SetDepthTextureMode(0);
    for (const auto& c : cases)
    {
        if (c.replacement)
            m_Camera->SetReplacementShader(c.replacement, "");
        else
            m_Camera->ResetReplacementShader();
        s_EventsHeard.clear();
        RenderFrameWithTargets();
        EXPECT_EQ(s_EventsHeard, c.heard) << c.what;
    }
    m_Camera->ResetReplacementShader();
    shadows.wantsScreenSpaceShadows = wanted;
    ForgetCameraCommandBuffers(*m_Camera);
    UnregisterRenderingPluginCallback(plugin);
}

TEST_F(CommandBufferTest, TheDepthTextureEventsRunAroundTheDepthTexture)
{
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    const int32_t plugin = RegisterRenderingPluginCallback(&RecordEventHeard);
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t event : {10, 1, 0})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    struct Case
    {
        const char* what;
        int32_t depthTextureMode;
        std::vector<int32_t> heard;
    } cases[] = {
        {"with a depth texture", 1, {0, 1, 10}},
        {"without one", 0, {10}},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetDepthTextureMode(c.depthTextureMode);
        s_EventsHeard.clear();
        RenderFrameWithTargets();
        EXPECT_EQ(s_EventsHeard, c.heard) << c.what;
    }
    m_Camera->SetDepthTextureMode(0);
    ForgetCameraCommandBuffers(*m_Camera);
    UnregisterRenderingPluginCallback(plugin);
}

// A camera clearing with the skybox draws the scene's sky after its opaque
// objects, between the skybox events 14 and 15 (the sky's draw heard as -1);
// without a sky in the scene, or clearing to a colour, neither event runs.
TEST_F(CommandBufferTest, TheSkyDrawsAfterTheOpaqueObjectsBetweenTheSkyboxEvents)
{
    MakeMeshObject("Red", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    const int32_t plugin = RegisterRenderingPluginCallback(&RecordEventHeard);
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t event : {16, 15, 14, 11, 10})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    CameraLightingServices& services = GetCameraLightingServices();
    const CameraLightingServices saved = services;
    services.drawSkybox = [](Camera&)
    {
        s_EventsHeard.push_back(-1);
        return true;
    };
    struct Case
    {
        const char* what;
        uint32_t clearFlags;
        bool sceneHasSky;
        std::vector<int32_t> heard;
    } cases[] = {
        {"skybox camera, a sky in the scene", kCameraClearSkybox, true, {10, 11, 14, -1, 15, 16}},
        {"skybox camera, no sky", kCameraClearSkybox, false, {10, 11, 16}},
        {"solid colour camera", kCameraClearSolidColor, true, {10, 11, 16}},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetClearFlags(c.clearFlags);
        services.hasSkybox = c.sceneHasSky ? +[] { return true; } : +[] { return false; };
        s_EventsHeard.clear();
        RenderFrameWithTargets();
        EXPECT_EQ(s_EventsHeard, c.heard) << c.what;
    }
    services = saved;
    ForgetCameraCommandBuffers(*m_Camera);
    UnregisterRenderingPluginCallback(plugin);
}

} // namespace

// The Metal device over the stand-in on llvmpipe: the pixel cases of the
// OpenGL ES device's tests with the same expected pixels, its programs'
// edge cases and its frame pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/log/Console.h"
#include "engine/core/math/Half.h"
#include "engine/files/archive/Compression.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Commands.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/LogCapture.h"
#include "tools/datagen/MetalShaderSlice.h"
#include "tools/datagen/ShaderSource.h"

namespace mtl = plat::mtl;

namespace
{
const char* kColored = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
varying vec4 v_color;
void main() { gl_Position = _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
)";

const char* kTextured = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
varying vec2 v_uv;
void main() { gl_Position = _glesVertex; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv) * _Tint; }
#endif
)";

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kBlack[4] = {0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// The shell's back buffer: a 64 x 64 colour texture and a depth-stencil one.
struct BackBuffer
{
    std::shared_ptr<mtl::Texture> color, depth;
    RenderSurfaceBase colorSurface, depthSurface;
};
BackBuffer* s_BackBuffer = nullptr;

bool TestBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = &s_BackBuffer->colorSurface;
    *depth = &s_BackBuffer->depthSurface;
    return true;
}

int TestApi()
{
    return 4;
}

class GfxDeviceMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        plat::frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(plat::frameworks::Load("Metal"));
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = TestApi;
        hooks.getBackBufferMetal = TestBackBuffer;
        SetGfxDeviceShellHooks(hooks);
        m_Device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        ASSERT_TRUE(m_Device) << "llvmpipe gives the stand-in its GL";
        s_BackBuffer = new BackBuffer();
        mtl::TextureDescriptor c = mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatBGRA8Unorm, 64, 64, false);
        c.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
        mtl::TextureDescriptor d =
            mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatDepth32Float_Stencil8, 64, 64, false);
        d.usage = mtl::kTextureUsageRenderTarget;
        s_BackBuffer->color = m_Device->GetMetalDevice().newTexture(c);
        s_BackBuffer->depth = m_Device->GetMetalDevice().newTexture(d);
        for (RenderSurfaceBase* s : {&s_BackBuffer->colorSurface, &s_BackBuffer->depthSurface})
        {
            s->width = s->height = 64;
            s->api = 4;
        }
        s_BackBuffer->colorSurface.metalTexture = s_BackBuffer->color.get();
        s_BackBuffer->depthSurface.colorSurface = false;
        s_BackBuffer->depthSurface.metalTexture = s_BackBuffer->depth.get();
        m_Device->BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = m_Device->GetBackBufferColorSurface();
        setup.depth = m_Device->GetBackBufferDepthSurface();
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, 64, 64});
        SetPlainStates(*m_Device);
    }
    void TearDown() override
    {
        if (m_Device)
        {
            for (GpuProgram* p : m_Programs)
                m_Device->DestroyGpuProgram(p);
            m_Device->FinishCommands();
            DeleteWithLabel(m_Device, kMemGfxDevice);
        }
        delete s_BackBuffer;
        s_BackBuffer = nullptr;
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        mtl::SetCompletionHold(false);
        mtl::ResetSupportedFeatureSets();
        mtl::SetRespondsToSampleCountQuery(true);
        plat::frameworks::SetPresent({"GameKit", "GameController"});
    }
    // The two stages' programs of a program text, as the stored slice holds them.
    struct Stages
    {
        GpuProgramMetal* vertex;
        GpuProgramMetal* fragment;
    };
    GpuProgramMetal* StageProgram(int type, const std::string& entry, const std::string& library)
    {
        const std::vector<uint8_t> blob = MakeMetalProgramBlob(entry, library);
        CoreString source(kMemShader);
        source.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
        CreateGpuProgramOutput out;
        auto* p = static_cast<GpuProgramMetal*>(m_Device->CreateGpuProgram(type, source, out));
        m_Programs.push_back(p);
        EXPECT_TRUE(p->IsSupported()) << library;
        return p;
    }
    Stages Program(const char* glsl)
    {
        MetalStageTranslation t;
        std::string error;
        EXPECT_TRUE(TranslateToMetal(glsl, "test.shader", &t, &error)) << error;
        return {StageProgram(kShaderGpuProgramMetalVS, "vs_main", t.vertexLibrary),
                StageProgram(kShaderGpuProgramMetalFS, "fs_main", t.fragmentLibrary)};
    }
    void Use(const Stages& p, const ShaderPropertySheet* sheet = nullptr)
    {
        device().SetShaders(p.vertex, &p.vertex->Parameters(), sheet);
        device().SetShaders(p.fragment, &p.fragment->Parameters(), sheet);
    }
    void ClearTo(const float color[4]) { device().Clear(kGfxClearAll, color, 1.0f, 0); }
    GfxDeviceMetal& device() { return *m_Device; }

    GfxDeviceMetal* m_Device = nullptr;
    std::vector<GpuProgram*> m_Programs;
};
} // namespace

// What the Metal device makes and deletes goes in and out of its list.
TEST_F(GfxDeviceMetalTest, LiveBuffersAreListedNewestFirst)
{
    const std::vector<const GfxBuffer*> before = LiveBuffers(*m_Device);
    GfxBufferDesc vertices, indices;
    vertices.size = 64;
    vertices.mode = kGfxBufferModeDynamic;
    indices.size = 12;
    indices.target = kGfxBufferTargetIndex;
    const uint8_t zeros[64] = {};
    GfxBuffer* a = m_Device->CreateBuffer(vertices, zeros);
    GfxBuffer* b = m_Device->CreateBuffer(indices, nullptr);
    std::vector<const GfxBuffer*> expected = {b, a};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(LiveBuffers(*m_Device), expected);
    m_Device->DeleteBuffer(a);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(LiveBuffers(*m_Device), expected);
    m_Device->DeleteBuffer(b);
    EXPECT_EQ(LiveBuffers(*m_Device), before);
}

TEST_F(GfxDeviceMetalTest, ABufferOfAComputeKindIsAComputeBufferUnderItsId)
{
    // Kind 0x10 carries a counter: 4 bytes in front of the data that reads
    // never return; the buffer answers to its id until it is deleted.
    const ComputeBufferID id = GfxDevice::CreateComputeBufferID();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.stride = 4;
    desc.target = 0x10;
    desc.computeBufferID = id;
    const uint32_t values[4] = {11, 22, 33, 44};
    GfxBuffer* buffer = m_Device->CreateBuffer(desc, values);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(LiveBuffers(*m_Device).front(), buffer);
    uint32_t read[4] = {};
    m_Device->GetComputeBufferData(id, read, sizeof read, 0);
    EXPECT_EQ(std::vector<uint32_t>(read, read + 4), std::vector<uint32_t>(values, values + 4));
    m_Device->SetComputeBufferCounterValue(id, 5); // a counter kind takes it, the data stay
    m_Device->GetComputeBufferData(id, read, sizeof read, 0);
    EXPECT_EQ(read[0], 11u);
    const auto* metal = static_cast<const BufferMetal*>(buffer);
    EXPECT_EQ(metal->name, "Compute_" + std::to_string(id));
    EXPECT_EQ(metal->counterBytes, 4u);
    EXPECT_TRUE(metal->hasCounter);
    EXPECT_EQ(buffer->GetDesc().target, 0x10u);
    EXPECT_EQ(buffer->GetDesc().computeBufferID, id);
    EXPECT_EQ(buffer->GetSize(), 16u);
    m_Device->DeleteBuffer(buffer);
    uint32_t untouched[4] = {7, 7, 7, 7};
    m_Device->GetComputeBufferData(id, untouched, sizeof untouched, 0);
    EXPECT_EQ(untouched[0], 7u);
}

TEST_F(GfxDeviceMetalTest, AProgramKeepsItsTagAndTheCallersBindingGroups)
{
    GpuProgram plain;
    EXPECT_EQ(plain.GetVariantTag(), 1);
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(plain.GetBindingSlot(group, i), -1) << group << "," << i;

    MetalStageTranslation t;
    std::string error;
    ASSERT_TRUE(TranslateToMetal(kColored, "test.shader", &t, &error)) << error;
    const std::vector<uint8_t> blob = MakeMetalProgramBlob("vs_main", t.vertexLibrary);
    CoreString source(kMemShader);
    source.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    CreateGpuProgramOutput out;
    const int32_t a[4] = {3, -1, 7, 0};
    const int32_t b[4] = {1, 2, -1, 9};
    for (int i = 0; i < 4; ++i)
    {
        out.bindingGroupA[i] = a[i];
        out.bindingGroupB[i] = b[i];
    }
    GpuProgram* p = device().CreateGpuProgram(kShaderGpuProgramMetalVS, source, out);
    ASSERT_NE(p, nullptr);
    m_Programs.push_back(p);
    EXPECT_EQ(p->GetVariantTag(), 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(p->GetBindingSlot(0, i), a[i]) << i;
        EXPECT_EQ(p->GetBindingSlot(1, i), b[i]) << i;
    }
}

TEST_F(GfxDeviceMetalTest, ClearsColourDepthAndStencil)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    device().Clear(kGfxClearColor, color, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 10), {51, 102, 153, 255})) << ToString(ReadPixel(device(), 10, 10));

    // Depth cleared to 0.25: a quad at depth 0.5 fails LESS, one at 0.1 passes.
    // The device's clip depth is its window depth, 0..1 and reversed (the near
    // plane at 1): depth d is clip z 1 - d, as a projection would give it.
    // Cleared before the programs are set: setting them opens the pass, and
    // a clear inside an open pass is drawn on the far plane.
    device().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 0.25f, 0);
    Use(Program(kColored));
    SetPlainStates(device(), kFuncLess, false);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 1.0f - 0.5f, kRed));
    DrawQuad(device(), Quad(0, -1, 1, 1, 1.0f - 0.1f, kGreen));
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 32), {0, 0, 0, 255})) << "behind the cleared depth";
    EXPECT_TRUE(Near(ReadPixel(device(), 50, 32), {0, 255, 0, 255})) << "in front of it";

    // Stencil cleared to 1: drawing where the stencil equals 1 passes, equal 0 fails.
    device().Clear(kGfxClearColor | kGfxClearStencil, kBlack, 1.0f, 1);
    SetPlainStates(device());
    StencilStateDesc equal;
    equal.stencilEnable = true;
    equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
    device().SetStencilState(device().CreateStencilState(equal), 1);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlue));
    device().SetStencilState(device().CreateStencilState(equal), 0);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kBlue));
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 50, 32), {0, 0, 0, 255}));
}

// Inside an open pass a clear is a quad over the viewport, so it keeps to
// the scissor rectangle; the caller's program and states are in force
// again after it.
TEST_F(GfxDeviceMetalTest, AClearInsideAnOpenPassClearsOnlyTheScissorRectangle)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed)); // the pass is open now
    // Green into the engine rectangle x 24..39, y 16..31, stencil 1 with it.
    device().SetScissorRect(RectInt{24, 16, 16, 16});
    device().Clear(kGfxClearColor | kGfxClearStencil, kGreen, 1.0f, 1);
    device().DisableScissor();
    EXPECT_FALSE(device().GetWireframe());
    // An equal-1 draw over the left half (x < 32) passes only where the
    // clear wrote stencil 1, with the caller's program again.
    StencilStateDesc equal;
    equal.stencilEnable = true;
    equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
    device().SetStencilState(device().CreateStencilState(equal), 1);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlue));
    const struct
    {
        int x, y;
        std::array<int, 4> rgba;
        const char* what;
    } probes[] = {
        {28, 20, {0, 0, 255, 255}, "cleared, then drawn over"},
        {36, 20, {0, 255, 0, 255}, "cleared, right of the draw"},
        {44, 20, {255, 0, 0, 255}, "right of the rectangle"},
        {28, 40, {255, 0, 0, 255}, "above the rectangle: stencil 0, not drawn"},
        {8, 8, {255, 0, 0, 255}, "left of and below it"},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Near(ReadPixel(device(), p.x, p.y), p.rgba))
            << p.what << " " << ToString(ReadPixel(device(), p.x, p.y));
}

TEST_F(GfxDeviceMetalTest, ColouredAndTexturedQuadsThroughAVertexDeclaration)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 0, 255})) << "right half untouched";
    // The lower half in the engine's bottom-up rows is clip y < 0.
    DrawQuad(device(), Quad(0, -1, 1, 0, 0, kGreen));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 8), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 48, 8));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 56), {0, 0, 0, 255}));

    // A 2 x 1 texture, left texel green, right texel blue, sampled nearest, tinted half alpha.
    const uint8_t texels[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, texels, sizeof texels, 2, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device().SetTextureParams(tex, kTexDim2D, nearest);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), tex);
    const float halfAlpha[4] = {1, 1, 1, 0.5f};
    sheet.SetVector(FastPropertyName("_Tint"), halfAlpha);
    Use(Program(kTextured), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 8, 32), {0, 255, 0, 128})) << ToString(ReadPixel(device(), 8, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 56, 32), {0, 0, 255, 128})) << ToString(ReadPixel(device(), 56, 32));
    device().DeleteTexture(tex);
}

// The sampler record's shadow sampling mode is the sampler's comparison: 0
// compares less-or-equal, 1 does not, any other mode keeps what the texture
// had; filter, wraps and anisotropy come along as before.
TEST_F(GfxDeviceMetalTest, TheShadowSamplingModeOfTheSamplerRecordIsTheSamplersComparison)
{
    const TextureID tex = GfxDevice::CreateTextureID();
    const uint8_t texel[4] = {1, 2, 3, 4};
    device().UploadTexture2D(tex, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    struct Case
    {
        const char* name;
        int32_t shadowMode;
        bool compare;
    };
    // From no comparison: on, kept by mode 2, off, kept off by mode 5.
    const Case cases[] = {
        {"on", 0, true}, {"untouched after on", 2, true}, {"off", 1, false}, {"untouched after off", 5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureSamplerDesc desc;
        desc.filterMode = kTexFilterNearest;
        desc.wrapU = kTexWrapRepeat;
        desc.shadowSamplingMode = c.shadowMode;
        device().SetTextureParams(tex, kTexDim2D, desc);
        const mtl::SamplerState* sampler = device().GetTextureSampler(tex);
        ASSERT_NE(sampler, nullptr);
        EXPECT_EQ(sampler->descriptor().compare, c.compare);
        EXPECT_EQ(sampler->descriptor().compareFunction, c.compare ? mtl::kCompareLessEqual : mtl::kCompareNever);
        EXPECT_EQ(sampler->descriptor().minFilter, mtl::kFilterNearest);
        EXPECT_EQ(sampler->descriptor().sAddressMode, mtl::kAddressRepeat);
        EXPECT_EQ(sampler->descriptor().tAddressMode, mtl::kAddressClampToEdge);
    }
    device().DeleteTexture(tex);
}

// A mesh without colours, drawn by a shader that reads them, shows white
// as on OpenGL ES: the channel comes from the default stream.
TEST_F(GfxDeviceMetalTest, AnAbsentColourChannelReadsWhite)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    const VertexChannelsLayout uncoloured = UncolouredTestVertexLayout();
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed), 1, &uncoloured);
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 255, 255, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 0, 255})) << "right half untouched";
}

TEST_F(GfxDeviceMetalTest, RenderTargetsSwitchWithADepthSurfaceAndResolve)
{
    struct Case
    {
        const char* what;
        int samples;
    };
    for (const Case& c : {Case{"single-sample", 1}, Case{"4x multisampled", 4}})
    {
        const TextureID colorTex = GfxDevice::CreateTextureID();
        RenderSurfaceBase* color =
            device().CreateRenderColorSurface(colorTex, 16, 16, c.samples, 1, kTexDim2D, kRTFormatARGB32, 0);
        RenderSurfaceBase* depth = device().CreateRenderDepthSurface(TextureID(), 16, 16, c.samples, kTexDim2D, 1, 0);
        ASSERT_TRUE(color && depth) << c.what;
        RenderTargetSetup rt;
        rt.color[0] = color;
        rt.depth = depth;
        device().SetRenderTargets(rt);
        device().SetViewport(RectInt{0, 0, 16, 16});
        device().Clear(kGfxClearAll, kBlue, 1.0f, 0);
        Use(Program(kColored));
        SetPlainStates(device(), kFuncLess, true);
        // Depths 0.2 and 0.6 as reversed clip z (1 - depth).
        DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.2f, kGreen));
        DrawQuad(device(), Quad(-1, -1, 0, 1, 1.0f - 0.6f, kRed)); // behind the green
        EXPECT_TRUE(Near(ReadPixel(device(), 4, 8), {0, 255, 0, 255})) << c.what << ToString(ReadPixel(device(), 4, 8));
        // Back to the back buffer, which kept its own contents.
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().SetViewport(RectInt{0, 0, 64, 64});
        ClearTo(kBlack);
        // The render texture sampled over the left half.
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), colorTex);
        const float one[4] = {1, 1, 1, 1};
        sheet.SetVector(FastPropertyName("_Tint"), one);
        SetPlainStates(device());
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 255, 0, 255}))
            << c.what << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 0, 255})) << c.what;
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
    }
}

TEST_F(GfxDeviceMetalTest, TheSingleSampleFlagRendersIntoTheResolvedTexture)
{
    // The surface is cleared green and resolved; then its resolved texture
    // is written red by hand and a blue quad drawn over its left half. A
    // surface that renders single-sample keeps the red (it loads the resolved
    // texture); one that renders multisampled loads its green samples and
    // resolves them over the red.
    const std::set<uint32_t> belowFamily3 = {mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily2_v1};
    const std::set<uint32_t> family3v1 = {mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily3_v1};
    const std::set<uint32_t> family3v2 = {mtl::kFeatureSet_iOS_GPUFamily3_v1, mtl::kFeatureSet_iOS_GPUFamily3_v2};
    struct Case
    {
        const char* what;
        const std::set<uint32_t>* sets;
        uint32_t flags;
        std::array<int, 4> right;
        int32_t flagsAfterLeaving; // below family 3 leaving the targets clears them
    } cases[] = {
        {"flag 4 below family 3", &belowFamily3, 4, {255, 0, 0, 255}, 0},
        {"flag 4 on family 3 version 1", &family3v1, 4, {255, 0, 0, 255}, 4},
        {"flag 0 below family 3", &belowFamily3, 0, {0, 255, 0, 255}, 0},
        {"flag 4 on family 3 version 2", &family3v2, 4, {0, 255, 0, 255}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mtl::SetSupportedFeatureSets(*c.sets);
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* color = device().CreateRenderColorSurface(id, 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(color->metalResolveTexture, nullptr);
        RenderTargetSetup rt;
        rt.color[0] = color;
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(rt);
        ClearTo(kGreen);
        device().SetRenderTargets(back);
        device().FinishCommands();

        auto* resolved = static_cast<mtl::Texture*>(color->metalResolveTexture);
        const bool bgra = resolved->pixelFormat() == mtl::kPixelFormatBGRA8Unorm;
        std::vector<uint8_t> red(8 * 8 * 4);
        for (size_t i = 0; i < red.size(); i += 4)
        {
            red[i + 0] = bgra ? 0 : 255;
            red[i + 2] = bgra ? 255 : 0;
            red[i + 3] = 255;
        }
        ASSERT_TRUE(resolved->replaceRegion(mtl::Region::Make2D(0, 0, 8, 8), 0, red.data(), 8 * 4));

        device().SetSurfaceFlags(color, c.flags);
        EXPECT_EQ(color->surfaceFlags, int32_t(c.flags));
        device().SetRenderTargets(rt);
        Use(Program(kColored));
        SetPlainStates(device());
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlue));
        EXPECT_TRUE(Near(ReadPixel(device(), 1, 4), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 1, 4));
        EXPECT_TRUE(Near(ReadPixel(device(), 6, 4), c.right)) << ToString(ReadPixel(device(), 6, 4));
        device().SetRenderTargets(back);
        EXPECT_EQ(color->surfaceFlags, c.flagsAfterLeaving);
        device().DestroyRenderSurface(color);
        mtl::ResetSupportedFeatureSets();
    }
}

TEST_F(GfxDeviceMetalTest, MultisampledDepthGetsItsSingleSampleTexturesWhenItsGpuNeedsThem)
{
    // Depth format 2: Depth32Float with a Stencil8 texture beside it. Family
    // 3 makes the single-sample pair with the surface (it resolves depth
    // through the pass); below it, only a pass under flag 4 makes them.
    const std::set<uint32_t> belowFamily3 = {mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily2_v1};
    const std::set<uint32_t> family3v1 = {mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily3_v1};
    struct Case
    {
        const char* what;
        const std::set<uint32_t>* sets;
        uint32_t flags;
        bool singleAtCreation, singleAfterPass;
    } cases[] = {
        {"below family 3, flag 0", &belowFamily3, 0, false, false},
        {"below family 3, flag 4", &belowFamily3, 4, false, true},
        {"family 3 version 1, flag 0", &family3v1, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mtl::SetSupportedFeatureSets(*c.sets);
        RenderSurfaceBase* color =
            device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
        RenderSurfaceBase* depth =
            device().CreateRenderDepthSurface(TextureID(), 8, 8, 4, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
        ASSERT_TRUE(color && depth);
        ASSERT_TRUE(depth->metalTexture && depth->metalStencilTexture);
        EXPECT_EQ(static_cast<mtl::Texture*>(depth->metalTexture)->pixelFormat(),
                  uint32_t(mtl::kPixelFormatDepth32Float));
        EXPECT_EQ(static_cast<mtl::Texture*>(depth->metalStencilTexture)->pixelFormat(),
                  uint32_t(mtl::kPixelFormatStencil8));
        EXPECT_EQ(depth->metalResolveTexture != nullptr, c.singleAtCreation);
        device().SetSurfaceFlags(color, c.flags);
        device().SetSurfaceFlags(depth, c.flags);
        RenderTargetSetup rt;
        rt.color[0] = color;
        rt.depth = depth;
        device().SetRenderTargets(rt);
        ClearTo(kBlack);
        Use(Program(kColored));
        SetPlainStates(device(), kFuncLess, true);
        // Depths 0.2 and 0.6 as reversed clip z: the red is behind the green.
        DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.2f, kGreen));
        DrawQuad(device(), Quad(-1, -1, 0, 1, 1.0f - 0.6f, kRed));
        EXPECT_TRUE(Near(ReadPixel(device(), 2, 4), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 2, 4));
        EXPECT_EQ(depth->metalResolveTexture != nullptr, c.singleAfterPass);
        EXPECT_EQ(depth->metalResolveStencilTexture != nullptr, c.singleAfterPass);
        if (c.singleAfterPass)
        {
            EXPECT_EQ(static_cast<mtl::Texture*>(depth->metalResolveTexture)->sampleCount(), 1u);
            EXPECT_EQ(static_cast<mtl::Texture*>(depth->metalResolveStencilTexture)->pixelFormat(),
                      uint32_t(mtl::kPixelFormatStencil8));
        }
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
        mtl::ResetSupportedFeatureSets();
    }
}

TEST_F(GfxDeviceMetalTest, LayeredDepthSurfacesRenderEachSliceAgainstItsOwnDepth)
{
    // A two-slice array with array depth: slice 0 draws near green then far
    // red (green stays), slice 1 only the far red; each slice tests against
    // its own depth.
    const TextureID id = GfxDevice::CreateTextureID();
    RenderSurfaceBase* color = device().CreateRenderColorSurface(id, 8, 8, 1, 2, kTexDim2DArray, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2DArray, kDepthFormatMin24bits_Stencil, 0, 2);
    ASSERT_TRUE(color && depth && depth->metalTexture);
    auto* depthTexture = static_cast<mtl::Texture*>(depth->metalTexture);
    EXPECT_EQ(depthTexture->textureType(), uint32_t(mtl::kTextureType2DArray));
    EXPECT_EQ(depthTexture->arrayLength(), 2u);
    for (int slice = 0; slice < 2; ++slice)
    {
        RenderTargetSetup rt;
        rt.color[0] = color;
        rt.depth = depth;
        rt.depthSlice = slice;
        device().SetRenderTargets(rt);
        ClearTo(kBlack);
        Use(Program(kColored));
        SetPlainStates(device(), kFuncLess, true);
        if (slice == 0)
            DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.2f, kGreen));
        DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.6f, kRed));
        const std::array<int, 4> expected =
            slice == 0 ? std::array<int, 4>{0, 255, 0, 255} : std::array<int, 4>{255, 0, 0, 255};
        EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), expected)) << slice << ToString(ReadPixel(device(), 4, 4));
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
}

TEST_F(GfxDeviceMetalTest, AnAliasOfTheSameTextureKeepsItsOwnSurfaceFlags)
{
    const TextureID id = GfxDevice::CreateTextureID();
    RenderSurfaceBase* source = device().CreateRenderColorSurface(id, 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* same = device().CreateRenderColorSurface(id, 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* other =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_TRUE(source && same && other);
    device().SetSurfaceFlags(source, 4);
    device().AliasRenderSurface(same, source);
    EXPECT_EQ(same->surfaceFlags, 0);
    EXPECT_EQ(same->metalTexture, source->metalTexture);
    device().AliasRenderSurface(other, source);
    EXPECT_EQ(other->surfaceFlags, 4);
    device().DestroyRenderSurface(other);
    device().DestroyRenderSurface(same);
    device().DestroyRenderSurface(source);
}

TEST_F(GfxDeviceMetalTest, ReadbacksConvertEveryColourTargetFormat)
{
    // Cleared to (0.25, 0.5, 0.75, 1) and read as four floats: the channels a
    // format has at its precision, the others 0 (alpha 1).
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    struct Case
    {
        const char* what;
        int format;
        std::array<float, 4> expected;
        float tolerance;
    } cases[] = {
        {"R8", kRTFormatR8, {64 / 255.0f, 0, 0, 1}, 0.003f},
        {"RG8", 25, {64 / 255.0f, 128 / 255.0f, 0, 1}, 0.003f},
        {"R half", kRTFormatRHalf, {0.25f, 0, 0, 1}, 0.0f},
        {"RG half", kRTFormatRGHalf, {0.25f, 0.5f, 0, 1}, 0.0f},
        {"R float", kRTFormatRFloat, {0.25f, 0, 0, 1}, 0.0f},
        {"RG float", kRTFormatRGFloat, {0.25f, 0.5f, 0, 1}, 0.0f},
        {"RG 16-bit", 23, {0.25f, 0.5f, 0, 1}, 0.0001f},
        {"RGBA 16-bit", 10, {0.25f, 0.5f, 0.75f, 1}, 0.0001f},
        {"RGB10 A2", kRTFormatARGB2101010, {256 / 1023.0f, 512 / 1023.0f, 767 / 1023.0f, 1}, 0.002f},
        {"RGBA half", kRTFormatARGBHalf, {0.25f, 0.5f, 0.75f, 1}, 0.0f},
        // 0.25 = 2^-2, 0.5 = 2^-1 and 0.75 = 1.5 * 2^-1 are exact in 11- and 10-bit floats.
        {"RG11 B10 float", 22, {0.25f, 0.5f, 0.75f, 1}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderSurfaceBase* color =
            device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, c.format, 0);
        ASSERT_NE(color, nullptr);
        RenderTargetSetup rt;
        rt.color[0] = color;
        device().SetRenderTargets(rt);
        device().Clear(kGfxClearColor, clear, 1.0f, 0);
        float pixels[2 * 2 * 4] = {};
        GfxImageReference image;
        image.format = kTexFormatRGBAFloat;
        image.width = image.height = 2;
        image.rowBytes = 2 * 16;
        image.data = reinterpret_cast<uint8_t*>(pixels);
        ASSERT_TRUE(device().ReadbackImage(image, 1, 1, 2, 2, 0, 0));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pixels[i], c.expected[size_t(i % 4)], c.tolerance) << "value " << i;
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(color);
    }
}

TEST_F(GfxDeviceMetalTest, TargetsSetWithClearValuesClearToThem)
{
    // The same colour target set again with a clear load action: with clear
    // values a new pass opens and clears to them; without, the change is
    // only in the load action, which alone changes nothing (the red stays).
    const float green[4] = {0, 1, 0, 1};
    struct Case
    {
        const char* what;
        const float* colors;
        std::array<int, 4> expected;
    } cases[] = {{"green given", green, {0, 255, 0, 255}}, {"no values", nullptr, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderSurfaceBase* color =
            device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        ASSERT_NE(color, nullptr);
        RenderTargetSetup first;
        first.color[0] = color;
        device().SetRenderTargets(first);
        const float red[4] = {1, 0, 0, 1};
        device().Clear(kGfxClearColor, red, 1.0f, 0);
        RenderTargetSetup rt = first;
        rt.colorLoadAction[0] = 1;
        device().SetRenderTargetsWithClear(rt, c.colors, nullptr);
        EXPECT_TRUE(Near(ReadPixel(device(), 1, 1), c.expected)) << ToString(ReadPixel(device(), 1, 1));
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(color);
    }
}

TEST_F(GfxDeviceMetalTest, TheReservedQueriesAnswerZero)
{
    GfxDeviceMetal& metal = device();
    const int32_t answers[3] = {metal.ReservedQueryA(), metal.ReservedQueryB(), metal.ReservedQueryC()};
    for (int32_t a : answers)
        EXPECT_EQ(a, 0);
}

TEST_F(GfxDeviceMetalTest, TheSurfaceKeepsTheStoreActionItIsGiven)
{
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(color, nullptr);
    for (int32_t action : {4, 0, 3})
    {
        device().SetSurfaceStoreAction(color, action);
        EXPECT_EQ(color->storeAction, action);
    }
    device().SetSurfaceStoreAction(nullptr, 4);
    device().DestroyRenderSurface(color);
}

TEST_F(GfxDeviceMetalTest, IntegerTargetsReadTheirChannelsAsNumbers)
{
    // Cleared to (3, -2, 7, 1): signed targets keep -2, the unsigned one
    // clears it to 0; missing channels read 0, a missing alpha 1.
    const float clear[4] = {3.0f, -2.0f, 7.0f, 1.0f};
    struct Case
    {
        const char* what;
        int format;
        std::array<float, 4> expected;
    } cases[] = {
        {"R int", 19, {3, 0, 0, 1}},
        {"RG int", 18, {3, -2, 0, 1}},
        {"RGBA int", 17, {3, -2, 7, 1}},
        {"RGBA unsigned 16-bit", 24, {3, 0, 7, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderSurfaceBase* color =
            device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, c.format, 0);
        ASSERT_NE(color, nullptr);
        RenderTargetSetup rt;
        rt.color[0] = color;
        device().SetRenderTargets(rt);
        device().Clear(kGfxClearColor, clear, 1.0f, 0);
        float pixels[2 * 2 * 4] = {};
        GfxImageReference image;
        image.format = kTexFormatRGBAFloat;
        image.width = image.height = 2;
        image.rowBytes = 2 * 16;
        image.data = reinterpret_cast<uint8_t*>(pixels);
        ASSERT_TRUE(device().ReadbackImage(image, 0, 2, 2, 2, 0, 0));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(pixels[i], c.expected[size_t(i % 4)]) << "value " << i;
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(color);
    }
}

TEST_F(GfxDeviceMetalTest, AVolumeTargetIsReadAtItsBoundSlice)
{
    RenderSurfaceBase* volume =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 3, kTexDim3D, kRTFormatARGB32, 0);
    ASSERT_NE(volume, nullptr);
    const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    RenderTargetSetup rt;
    rt.color[0] = volume;
    for (int slice = 0; slice < 3; ++slice)
    {
        rt.depthSlice = slice;
        device().SetRenderTargets(rt);
        device().Clear(kGfxClearColor, colors[slice], 1.0f, 0);
    }
    for (int slice = 0; slice < 3; ++slice)
    {
        rt.depthSlice = slice;
        device().SetRenderTargets(rt);
        const std::array<int, 4> expected = {int(colors[slice][0] * 255), int(colors[slice][1] * 255),
                                             int(colors[slice][2] * 255), 255};
        EXPECT_TRUE(Near(ReadPixel(device(), 2, 2), expected)) << slice << ToString(ReadPixel(device(), 2, 2));
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(volume);
}

TEST(MetalTextureRecords, ThePoolFillsBlocksOf255AndTakesRecordsBackIntoTheirBlock)
{
    MetalTextureRecordPool pool;
    std::vector<MetalTextureRecord*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.FreeCount(0), 0u);
    // Records of a block are distinct and start empty.
    EXPECT_EQ(std::set<MetalTextureRecord*>(records.begin(), records.end()).size(), 255u);
    EXPECT_EQ(records[7]->texture, nullptr);
    EXPECT_TRUE(records[7]->owned);
    MetalTextureRecord* next = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.FreeCount(1), 254u);
    // A freed record goes back to its own block, and is the next handed out.
    records[10]->owned = false;
    pool.Free(records[10]);
    EXPECT_EQ(pool.FreeCount(0), 1u);
    EXPECT_EQ(pool.FreeCount(1), 254u);
    MetalTextureRecord* again = pool.Allocate();
    EXPECT_EQ(again, records[10]);
    EXPECT_TRUE(again->owned);
    EXPECT_EQ(pool.BlockCount(), 2u);
    int outside = 0;
    pool.Free(reinterpret_cast<MetalTextureRecord*>(&outside)); // not the pool's: ignored
    pool.Free(nullptr);
    EXPECT_EQ(pool.FreeCount(0), 0u);
    pool.Free(next);
    EXPECT_EQ(pool.FreeCount(1), 255u);
}

TEST_F(GfxDeviceMetalTest, TextureRecordsComeFromTheProcessPool)
{
    auto freeRecords = []
    {
        const MetalTextureRecordPool& pool = GetMetalTextureRecordPool();
        uint32_t n = 0;
        for (size_t b = 0; b < pool.BlockCount(); ++b)
            n += pool.FreeCount(b);
        return int64_t(n) - int64_t(pool.BlockCount()) * 255;
    };
    const int64_t before = freeRecords();
    const TextureID id = GfxDevice::CreateTextureID();
    const uint8_t texel[4] = {1, 2, 3, 4};
    device().UploadTexture2D(id, kTexDim2D, texel, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    EXPECT_EQ(freeRecords(), before - 1); // one more record out
    // The engine-wide id map names the record while the id lives.
    const uintptr_t registered = TextureIdMap::QueryNativeTexture(id);
    EXPECT_NE(registered, 0u);
    device().UploadTexture2D(id, kTexDim2D, texel, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    EXPECT_EQ(freeRecords(), before - 1); // the id keeps its record
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(id), registered);
    device().DeleteTexture(id);
    EXPECT_EQ(freeRecords(), before);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(id), 0u);
}

TEST_F(GfxDeviceMetalTest, DynamicVertexBufferAndImmediateModeDraw)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    DynamicVBO& vbo = device().GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), 4, 6, kPrimitiveTriangles, &vertices, &indices));
    const auto quad = Quad(-1, -1, 0, 1, 0, kRed);
    std::memcpy(vertices, quad.data(), sizeof quad);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, idx, sizeof idx);
    vbo.ReleaseChunk(4, 6);
    vbo.DrawChunk(TestVertexLayout());
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    const GfxDeviceFrameStats& stats = device().GetFrameStats();
    EXPECT_EQ(stats.dynamicVertexBytes, 4 * sizeof(TestVertex));
    EXPECT_EQ(stats.dynamicIndexBytes, 12u);

    device().ImmediateBegin(kPrimitiveTriangles);
    device().ImmediateColor(0, 0, 1, 1);
    device().ImmediateVertex(0, -1, 0);
    device().ImmediateVertex(1, -1, 0);
    device().ImmediateVertex(1, 1, 0);
    device().ImmediateEnd();
    EXPECT_TRUE(Near(ReadPixel(device(), 60, 8), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 60, 8));
    EXPECT_TRUE(Near(ReadPixel(device(), 36, 56), {0, 0, 0, 255})) << "above the diagonal";
}

namespace
{
// Two quads' vertices and their shared indices, written by three jobs into
// one chunk: red over the left half, green over the right.
struct TwoQuadsJob
{
    GeometryJobEntry entries[3];
};
void WriteTwoQuads(void* data, unsigned index)
{
    GeometryJobEntry& e = static_cast<TwoQuadsJob*>(data)->entries[index];
    if (index < 2 && e.vertices)
    {
        const auto quad = index == 0 ? Quad(-1, -1, 0, 1, 0, kRed) : Quad(0, -1, 1, 1, 0, kGreen);
        std::memcpy(e.vertices, quad.data(), sizeof quad);
    }
    if (index == 2 && e.indices)
    {
        const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(e.indices, idx, sizeof idx);
    }
}
} // namespace

// Geometry jobs fill one chunk carved from the ring, drawn in two ranges
// from each quad's first vertex with the shared indices.
TEST_F(GfxDeviceMetalTest, GeometryJobsFillOneChunkDrawnInRanges)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    TwoQuadsJob job;
    job.entries[0].vertexCount = job.entries[1].vertexCount = 4;
    job.entries[0].vertexStride = job.entries[1].vertexStride = sizeof(TestVertex);
    job.entries[2].indexCount = 6;
    job.entries[2].vertexStride = 1;
    DynamicVBOChunkHandle chunk;
    device().ScheduleDynamicVBOGeometryJobs(&WriteTwoQuads, nullptr, nullptr, &job, 3, kPrimitiveTriangles, chunk);
    ASSERT_NE(job.entries[0].vertices, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(job.entries[1].vertices) - static_cast<uint8_t*>(job.entries[0].vertices),
              ptrdiff_t(4 * sizeof(TestVertex)));
    EXPECT_EQ(job.entries[2].vertices, nullptr);
    const uint32_t stride = sizeof(TestVertex);
    const DynamicVBODrawRange ranges[2] = {{stride, 0, 4, 0, 6}, {stride, 4 * stride, 4, 0, 6}};
    VertexDeclaration* declaration = device().GetVertexDeclaration(TestVertexLayout());
    device().GetDynamicVBO().DrawChunk(chunk, 0, 0, declaration, ranges, 2);
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 48, 32));
}

TEST_F(GfxDeviceMetalTest, EachStageBindsItsOwnProgram)
{
    // One vertex program with two fragment programs: each pair is its own pipeline.
    const Stages colored = Program(kColored);
    const Stages tinted = Program(R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
varying vec4 v_color;
void main() { gl_Position = _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Tint;
varying vec4 v_color;
void main() { gl_FragColor = v_color * _Tint; }
#endif
)");
    EXPECT_EQ(colored.vertex->GetStage(), 1);
    EXPECT_EQ(colored.fragment->GetStage(), 2);
    EXPECT_EQ(colored.vertex->Source().find("orvex_function fragment"), std::string::npos);
    EXPECT_EQ(colored.fragment->Source().find("orvex_function vertex"), std::string::npos);
    EXPECT_NE(tinted.vertex->ChannelMask(), 0u) << "the vertex program knows the attributes";
    EXPECT_EQ(tinted.fragment->ChannelMask(), 0u);
    ASSERT_EQ(tinted.fragment->Values().size(), 1u) << "_Tint lives in the fragment program";
    EXPECT_TRUE(tinted.vertex->Values().empty());

    ClearTo(kBlack);
    ShaderPropertySheet sheet;
    const float halfGreen[4] = {0, 0.5f, 0, 1};
    sheet.SetVector(FastPropertyName("_Tint"), halfGreen);
    const size_t pipelines = device().PipelineCount();
    device().SetShaders(colored.vertex, &colored.vertex->Parameters(), nullptr);
    device().SetShaders(colored.fragment, &colored.fragment->Parameters(), nullptr);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kWhite));
    // The same vertex program with the tinting fragment program.
    device().SetShaders(colored.vertex, &colored.vertex->Parameters(), nullptr);
    device().SetShaders(tinted.fragment, &tinted.fragment->Parameters(), &sheet);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kWhite));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 255, 255, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 128, 0, 255})) << ToString(ReadPixel(device(), 48, 32));
    EXPECT_EQ(device().PipelineCount(), pipelines + 2);

    // A material's values reach the fragment program bound beside the vertex one.
    const float blue[4] = {0, 0, 1, 1};
    ShaderPropertySheet material;
    material.SetVector(FastPropertyName("_Tint"), blue);
    device().ApplyShaderProperties(material);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kWhite));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 48, 32));

    // A vertex program alone draws nothing: its binding dropped the fragment program.
    device().SetShaders(colored.vertex, &colored.vertex->Parameters(), nullptr);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 255, 255, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 255, 255}));

    // Destroying a fragment program drops the pipelines made with it.
    device().DestroyGpuProgram(tinted.fragment);
    m_Programs.erase(std::find(m_Programs.begin(), m_Programs.end(), tinted.fragment));
    EXPECT_EQ(device().PipelineCount(), pipelines + 1);
}

TEST_F(GfxDeviceMetalTest, ProgramsCompileOncePerRemapKeyAndReadTheirBlob)
{
    mtl::Device& metal = device().GetMetalDevice();
    // Remapped keys put define lines in front; this source refuses them.
    const std::string source = "#ifdef XLT_REMAP_I\n#error remapped\n#endif\n"
                               "#pragma orvex_function vertex vs_main\nvoid vs_main() { gl_Position = vec4(0.0); }\n";
    GpuProgramMetal* p = NewWithLabel(GpuProgramMetal, kMemGfxDevice);
    ASSERT_TRUE(p->InitFromSource(metal, 1, source, "vs_main"));
    EXPECT_EQ(p->CompileCount(), 1u);
    EXPECT_TRUE(p->GetFunction(kMetalNoRemapKey));
    EXPECT_EQ(p->CompileCount(), 1u) << "the same key compiles once";
    const uint64_t identity = 0x7654321076543210ull;
    EXPECT_FALSE(p->GetFunction(identity));
    EXPECT_FALSE(p->GetFunction(identity));
    EXPECT_EQ(p->CompileCount(), 3u) << "a failed key compiles again";
    DeleteWithLabel(p, kMemGfxDevice);

    struct Key
    {
        uint64_t key;
        const char* defines;
    };
    const Key keys[] = {
        {kMetalNoRemapKey, ""},
        {identity, "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {0,1,2,3,4,5,6,7}\n"},
        {0x0000000100000000ull, "#define XLT_REMAP_I {0,0,0,0,0,0,0,0}\n#define XLT_REMAP_O {1,0,0,0,0,0,0,0}\n"},
    };
    for (const Key& k : keys)
        EXPECT_EQ(MetalRemapDefines(k.key), k.defines);

    // A blob whose source starts at 12 of 100 bytes: "vs_main" from offset 4, 88 bytes of source.
    std::string text = "#pragma orvex_function vertex vs_main\nvoid vs_main() { gl_Position = vec4(1.0); }\n";
    text.resize(88, ' ');
    std::vector<uint8_t> blob = MakeMetalProgramBlob("vs_main", text);
    ASSERT_EQ(blob.size(), 100u);
    ASSERT_EQ(blob[0], 12);
    GpuProgramMetal* fromBlob =
        GpuProgramMetal::CreateFromBlob(metal, kShaderGpuProgramMetalVS, blob.data(), blob.size());
    EXPECT_TRUE(fromBlob->IsSupported());
    EXPECT_EQ(fromBlob->EntryPoint(), "vs_main");
    EXPECT_EQ(fromBlob->Source().size(), 88u);
    DeleteWithLabel(fromBlob, kMemGfxDevice);

    // Malformed blobs and a missing entry point make unsupported programs.
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    std::vector<uint8_t> wrongEntry = MakeMetalProgramBlob("absent", text);
    std::vector<uint8_t> pastEnd = blob;
    pastEnd[0] = 100;
    std::vector<uint8_t> noTerminator = blob;
    noTerminator[11] = 'x';
    struct Bad
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    for (const Bad& b : {Bad{"missing entry point", wrongEntry}, Bad{"source offset at the size", pastEnd},
                         Bad{"entry point without its terminator", noTerminator}, Bad{"shorter than a word", {1, 2}}})
    {
        GpuProgramMetal* bad =
            GpuProgramMetal::CreateFromBlob(metal, kShaderGpuProgramMetalFS, b.bytes.data(), b.bytes.size());
        EXPECT_FALSE(bad->IsSupported()) << b.what;
        DeleteWithLabel(bad, kMemGfxDevice);
    }
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("Metal: Failed to get shader entry point 'absent'"), std::string::npos) << console;
}

// A source that does not compile is printed after the compiler's message
// line by line, lines longer than 1023 characters in pieces of at most 1023.
TEST_F(GfxDeviceMetalTest, ASourceThatDoesNotCompileIsPrintedInConsoleLines)
{
    auto* mtlDevice = static_cast<mtl::Device*>(device().GetNativeDevicePointer());
    ASSERT_NE(mtlDevice, nullptr);
    const std::string longLine = "// " + std::string(1500, 'a');
    const std::string source = longLine + "\n#pragma orvex_function bogus main\n";
    std::vector<std::string> pieces;
    SetConsolePrintHook([](void* user, const char* text, size_t n)
                        { static_cast<std::vector<std::string>*>(user)->emplace_back(text, n); },
                        &pieces);
    CompileMetalLibrary(*mtlDevice, source, true, kMetalNoRemapKey);
    SetConsolePrintHook(nullptr);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].substr(0, 7), "line 2:");
    EXPECT_EQ(pieces[0].substr(pieces[0].size() - 3), "\n\n\n") << "message, empty reason, blank line";
    EXPECT_EQ(pieces[1], longLine.substr(0, 1023) + "\n");
    EXPECT_EQ(pieces[2], longLine.substr(1023) + "\n");
    EXPECT_EQ(pieces[3], "#pragma orvex_function bogus main\n");
}

TEST_F(GfxDeviceMetalTest, ValuesAreConvertedByTheirTypes)
{
    // An int member truncates toward zero; floats go as they are.
    GpuProgramMetal* p = Program(R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform float _Scale;
uniform int _Count;
uniform bool _Flip;
uniform vec4 _Offset;
void main() { gl_Position = _glesVertex * _Scale * (_Flip ? -1.0 : 1.0) + _Offset * float(_Count); }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0); }
#endif
)")
                             .vertex;
    ASSERT_EQ(p->Values().size(), 4u);
    const float scale[4] = {0.5f, 0, 0, 0}, count[4] = {-3.7f, 0, 0, 0}, flip[4] = {0.5f, 0, 0, 0},
                offset[4] = {1, 2, 3, 4};
    // std140: _Scale at 0, _Count at 4, _Flip at 8, _Offset at 16 (Metal's offsets too).
    ASSERT_EQ(p->ConstantsSize(0), 32u);
    EXPECT_EQ(p->ConstantsSize(1), 0u) << "a vertex program has no fragment block";
    std::vector<uint8_t> c(32, 0);
    GpuProgramMetal::ConstantTargets targets;
    targets.at[0] = c.data();
    p->WriteValue(0, scale, 4, targets);
    p->WriteValue(1, count, 4, targets);
    p->WriteValue(2, flip, 4, targets);
    p->WriteValue(3, offset, 4, targets);
    float f;
    int32_t i;
    std::memcpy(&f, &c[0], 4);
    std::memcpy(&i, &c[4], 4);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(c[8], 1) << "bool 0.5 stores 1";
    std::memcpy(&f, &c[28], 4);
    EXPECT_EQ(f, 4.0f);
}

TEST(MetalConstants, ValuesConvertByTheirDataTypes)
{
    // Each case writes into 32 bytes of 0xAA; only `bytes` at `at` may change.
    // Expected bytes are little-endian and worked by hand:
    //   half 1.0 = 0x3C00; 2.0 = 0x4000; 3.0 = 1.5 x 2^1 = 0x4000 | 0x200;
    //   4.0 = 0x4400; 0.5 = 0x3800; -2.0 = 0xC000; -0.0 = 0x8000;
    //   0.1 = 1.6 x 2^-4: exponent 11 (0x2C00), mantissa 0.6 x 1024 = 614.4 -> 614 (0x266) = 0x2E66;
    //   65520 = 1023.5 mantissa units past 2^15: the tie rounds away from zero, past 65504, to 0x7C00;
    //   2^-24 is the smallest denormal, 0x0001;
    //   a quiet NaN keeps exponent 31 and its top mantissa bit (0x200), with 0x100 forced: 0x7F00.
    //   short -3.7 -> -3 = 0xFFFD; int -3.7 -> -3 = 0xFFFFFFFD; float 1.5 = 0x3FC00000, -2 = 0xC0000000.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int type, cols;
        bool matrix;
        int arraySize;
        uint32_t offset;
        std::vector<float> values;
        uint32_t at;
        std::vector<uint8_t> bytes;
        size_t dstSize = 32;
    };
    const Case cases[] = {
        {"bool 0.5", 2, 1, false, 1, 0, {0.5f, 0, 0, 0}, 0, {0x01}},
        {"bool 0", 2, 1, false, 1, 3, {0.0f, 0, 0, 0}, 3, {0x00}},
        {"bool4 with a negative", 2, 4, false, 1, 4, {0, -2, 0.5f, 0}, 4, {0, 1, 1, 0}},
        {"short -3.7", 4, 1, false, 1, 2, {-3.7f, 0, 0, 0}, 2, {0xFD, 0xFF}},
        {"short 3.99", 4, 1, false, 1, 0, {3.99f, 0, 0, 0}, 0, {0x03, 0x00}},
        {"short2", 4, 2, false, 1, 0, {-1.5f, 2.5f, 9, 9}, 0, {0xFF, 0xFF, 0x02, 0x00}},
        {"short past its range saturates", 4, 1, false, 1, 0, {40000.0f, 0, 0, 0}, 0, {0xFF, 0x7F}},
        {"half 1.0", 3, 1, false, 1, 0, {1.0f, 0, 0, 0}, 0, {0x00, 0x3C}},
        {"half -2.0", 3, 1, false, 1, 6, {-2.0f, 0, 0, 0}, 6, {0x00, 0xC0}},
        {"half 0.1", 3, 1, false, 1, 0, {0.1f, 0, 0, 0}, 0, {0x66, 0x2E}},
        {"half tie past the largest", 3, 1, false, 1, 0, {65520.0f, 0, 0, 0}, 0, {0x00, 0x7C}},
        {"half smallest denormal", 3, 1, false, 1, 0, {5.9604644775390625e-8f, 0, 0, 0}, 0, {0x01, 0x00}},
        {"half NaN", 3, 1, false, 1, 0, {nan, 0, 0, 0}, 0, {0x00, 0x7F}},
        {"half3 leaves its fourth slot", 3, 3, false, 1, 8, {1, 2, 3, 99}, 8, {0x00, 0x3C, 0x00, 0x40, 0x00, 0x42}},
        {"half4[2] packs eight halves",
         3,
         4,
         false,
         2,
         0,
         {1, 2, 3, 4, 0.5f, 0, 0, -0.0f},
         0,
         {0x00, 0x3C, 0x00, 0x40, 0x00, 0x42, 0x00, 0x44, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
        {"int -3.7", 1, 1, false, 1, 4, {-3.7f, 0, 0, 0}, 4, {0xFD, 0xFF, 0xFF, 0xFF}},
        {"int past its range saturates", 1, 1, false, 1, 0, {3e9f, 0, 0, 0}, 0, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"an unknown type is int", 7, 1, false, 1, 0, {2.9f, 0, 0, 0}, 0, {0x02, 0x00, 0x00, 0x00}},
        {"float2 as it is",
         0,
         2,
         false,
         1,
         8,
         {1.5f, -2.0f, 7, 7},
         8,
         {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {"a short stream writes what it holds", 3, 4, false, 1, 0, {1.0f, 2.0f}, 0, {0x00, 0x3C, 0x00, 0x40}},
        {"nothing past the destination", 3, 4, false, 1, 14, {1, 2, 3, 4}, 14, {0x00, 0x3C}, 16},
        {"an array stops at its size", 2, 4, false, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}, 0, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> dst(32, 0xAA);
        const GpuProgramMetal::Value v{0, c.offset, c.type, c.cols, c.matrix, c.arraySize};
        const size_t written =
            WriteMetalConstantValue(v, c.values.data(), int32_t(c.values.size()), dst.data(), c.dstSize);
        EXPECT_EQ(written, c.bytes.size()) << c.what;
        std::vector<uint8_t> expected(32, 0xAA);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.at);
        EXPECT_EQ(dst, expected) << c.what;
    }

    // A half matrix: sixteen halves, 32 bytes, the element's values in order.
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i)
        m[size_t(i)] = i == 15 ? 1.0f : 0.0f;
    std::vector<uint8_t> dst(40, 0xAA);
    EXPECT_EQ(WriteMetalConstantValue({0, 0, 3, 4, true, 1}, m.data(), 16, dst.data(), dst.size()), 32u);
    EXPECT_EQ(dst[30], 0x00);
    EXPECT_EQ(dst[31], 0x3C);
    EXPECT_EQ(dst[0], 0x00);
    EXPECT_EQ(dst[32], 0xAA);
}

// A buffer's storage: a zero-size request gets one byte; a static buffer is
// written in place; a dynamic one takes a fresh block (keeping the bytes a
// partial write leaves) whenever the GPU may still read its storage, so two
// writes in one frame take two blocks, and once the GPU completed the frame
// that last wrote it, the next write goes in place.
TEST_F(GfxDeviceMetalTest, StaticBuffersWriteInPlaceAndDynamicOnesSwapWhileTheGpuMayRead)
{
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    GfxBufferDesc empty;
    empty.size = 0;
    GfxBuffer* zero = device().CreateBuffer(empty, nullptr);
    SetConsolePrintHook(nullptr);
    ASSERT_NE(zero, nullptr);
    EXPECT_NE(console.find("Metal: buffer with 0 size was requested\n"), std::string::npos) << console;
    auto storage = [&](GfxBuffer* b)
    { return reinterpret_cast<mtl::Buffer*>(device().GetNativeVertexBufferPointer(b)); };
    ASSERT_NE(storage(zero), nullptr);
    EXPECT_EQ(storage(zero)->length(), 1u);

    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i + 1);
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* fixed = device().CreateBuffer(desc, bytes);
    desc.mode = kGfxBufferModeDynamic;
    GfxBuffer* dynamic = device().CreateBuffer(desc, bytes);
    const uint8_t patch[4] = {90, 91, 92, 93};
    auto write = [&](GfxBuffer* b)
    {
        void* p = device().BeginBufferWrite(b, 4, 4);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, patch, 4);
        device().EndBufferWrite(b, 4);
    };
    // 1 2 3 4 90 91 92 93 9 10 ... 16 after the write at byte 4.
    auto patched = [&](GfxBuffer* b)
    {
        const uint8_t* c = static_cast<const uint8_t*>(storage(b)->contents());
        for (int i = 0; i < 16; ++i)
            if (c[i] != (i >= 4 && i < 8 ? patch[i - 4] : bytes[i]))
                return false;
        return true;
    };

    mtl::Buffer* const fixedStorage = storage(fixed);
    mtl::Buffer* const dynamicStorage = storage(dynamic);
    ASSERT_TRUE(fixedStorage && dynamicStorage);
    write(fixed);
    write(fixed);
    EXPECT_EQ(storage(fixed), fixedStorage);
    EXPECT_TRUE(patched(fixed));

    write(dynamic);
    mtl::Buffer* const swapped = storage(dynamic);
    EXPECT_NE(swapped, dynamicStorage);
    EXPECT_TRUE(patched(dynamic)) << "the rest of the contents moved with the swap";
    write(dynamic);
    EXPECT_NE(storage(dynamic), swapped) << "a second write in the frame takes a second block";

    // The frame that wrote it and one after it complete (only a frame's own
    // command buffer counts, not a flush): written in place.
    mtl::Buffer* const last = storage(dynamic);
    for (int frame = 0; frame < 2; ++frame)
    {
        device().EndFrame();
        device().PresentFrame(0);
    }
    write(dynamic);
    EXPECT_EQ(storage(dynamic), last);
    EXPECT_TRUE(patched(dynamic));
    for (GfxBuffer* b : {zero, fixed, dynamic})
        device().DeleteBuffer(b);
}

// A buffer made with data, a whole update and an ended write each count as
// one upload: the descriptor's size for the first two, the bytes the write
// reports for the last. Vertex buffers count as vertex uploads, index
// buffers as index uploads; a buffer made without data counts nothing.
// The storage of a dynamic vertex or index buffer handed out as a native
// pointer is stamped with the frame: a write in the same frame takes fresh
// storage; once that frame has completed, writes go in place again.
TEST_F(GfxDeviceMetalTest, NativeBufferStorageHandedOutIsNotOverwrittenInTheFrame)
{
    auto twoFrames = [&]
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            device().EndFrame();
            device().PresentFrame(0);
        }
    };
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (uint32_t target : {uint32_t(kGfxBufferTargetVertex), uint32_t(kGfxBufferTargetIndex)})
    {
        SCOPED_TRACE(target);
        GfxBuffer* b = device().CreateBuffer(GfxBufferDesc{16, target, kGfxBufferModeDynamic, 4}, bytes);
        ASSERT_NE(b, nullptr);
        twoFrames();
        device().UpdateBuffer(b, bytes);
        twoFrames();
        auto native = [&]
        {
            return target == kGfxBufferTargetVertex ? device().GetNativeVertexBufferPointer(b)
                                                    : device().GetNativeIndexBufferPointer(b);
        };
        const uintptr_t handed = native();
        ASSERT_NE(handed, 0u);
        device().UpdateBuffer(b, bytes);
        EXPECT_NE(native(), handed) << "handed out this frame: a fresh block";
        twoFrames();
        const uintptr_t later = native();
        twoFrames();
        EXPECT_EQ(native(), later) << "asked only: nothing moved";
        device().DeleteBuffer(b);
    }
}

TEST_F(GfxDeviceMetalTest, BufferCreationUpdatesAndWritesCountAsUploads)
{
    uint8_t bytes[24] = {};
    GfxBufferDesc vdesc;
    vdesc.size = 24;
    vdesc.target = kGfxBufferTargetVertex;
    GfxBufferDesc idesc;
    idesc.size = 12;
    idesc.target = kGfxBufferTargetIndex;
    idesc.mode = kGfxBufferModeDynamic;
    device().ResetFrameStats();
    GfxBuffer* v = device().CreateBuffer(vdesc, bytes);
    GfxBuffer* i = device().CreateBuffer(idesc, nullptr);
    const GfxDeviceFrameStats& stats = device().GetFrameStats();
    EXPECT_EQ(stats.vertexBufferUploads, 1u);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 24u);
    EXPECT_EQ(stats.indexBufferUploads, 0u);

    device().UpdateBuffer(i, bytes);
    EXPECT_EQ(stats.indexBufferUploads, 1u);
    EXPECT_EQ(stats.indexBufferUploadBytes, 12u);

    // The write lands in the buffer's own storage at the offset.
    auto* p = static_cast<uint8_t*>(device().BeginBufferWrite(v, 8, 8));
    ASSERT_NE(p, nullptr);
    auto* storage = reinterpret_cast<mtl::Buffer*>(device().GetNativeVertexBufferPointer(v));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(p, static_cast<uint8_t*>(storage->contents()) + 8);
    std::memset(p, 7, 6);
    device().EndBufferWrite(v, 6);
    EXPECT_EQ(stats.vertexBufferUploads, 2u);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 24u + 6u);
    EXPECT_EQ(static_cast<uint8_t*>(storage->contents())[13], 7);
    EXPECT_EQ(stats.indexBufferUploads, 1u);
    // Past the end: no address, nothing counted.
    EXPECT_EQ(device().BeginBufferWrite(v, 20, 8), nullptr);
    device().DeleteBuffer(v);
    device().DeleteBuffer(i);
}

namespace
{
struct MetalUpdateCall
{
    int32_t eventId;
    RenderingPluginTextureUpdateData record;
};
std::vector<MetalUpdateCall> s_MetalUpdateCalls;
std::vector<uint8_t> s_MetalUpdatePixels; // handed over at the begin event unless empty
void RecordMetalTextureUpdate(int32_t eventId, void* data)
{
    auto* record = static_cast<RenderingPluginTextureUpdateData*>(data);
    s_MetalUpdateCalls.push_back({eventId, *record});
    if (eventId == kRenderingPluginTextureUpdateBegin && !s_MetalUpdatePixels.empty())
        record->data = s_MetalUpdatePixels.data();
}
} // namespace

// A plug-in's texture update on Metal: an id without a Metal texture calls
// nothing; otherwise the record carries the texture's readback format (RGBA8
// as RGBA32 (4), RGBA16Float as RGBAHalf (17), RGBA32Float as RGBAFloat (20),
// others as BGRA32 (14)), its size and that format's bytes per pixel, with no
// data; the begin event (7) may hand pixels over, which replace level 0, and
// the end event (8) follows.
TEST_F(GfxDeviceMetalTest, PluginTextureUpdatesFillTheRecordAndUploadWhatTheCallbackGives)
{
    auto texture = [&](TextureID id) { return reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(id)); };
    const std::vector<uint8_t> redGreen = {255, 0, 0, 255, 0, 255, 0, 255};
    const std::vector<uint8_t> blueWhite = {0, 0, 255, 255, 255, 255, 255, 255};
    // Two RGBA half texels, 1.0 = 0x3C00: (1, 0, 0, 1) and (0, 0, 1, 1).
    const std::vector<uint8_t> halfRedBlue = {0, 0x3C, 0, 0, 0, 0, 0, 0x3C, 0, 0, 0, 0, 0, 0x3C, 0, 0x3C};
    const std::vector<uint8_t> floats(2 * 16, 0);
    struct Case
    {
        const char* name;
        int uploadFormat; // 0: no texture
        std::vector<uint8_t> initial, given;
        uint32_t recordFormat, bytesPerPixel;
        std::vector<uint8_t> expected; // level 0 afterwards
    };
    const Case cases[] = {
        {"an id without a texture", 0, {}, {}, 0, 0, {}},
        {"RGBA32, no pixels given", kTexFormatRGBA32, redGreen, {}, 4, 4, redGreen},
        {"RGBA32, pixels given", kTexFormatRGBA32, redGreen, blueWhite, 4, 4, blueWhite},
        {"BGRA32 is read as itself", kTexFormatBGRA32, redGreen, blueWhite, 14, 4, blueWhite},
        {"RGBA half", kTexFormatRGBAHalf, std::vector<uint8_t>(16, 0), halfRedBlue, 17, 8, halfRedBlue},
        {"RGBA float", kTexFormatRGBAFloat, floats, {}, 20, 16, floats},
        // One byte a pixel: described as BGRA32, four-byte pixels are not written into it.
        {"R8 is described as BGRA32", kTexFormatR8, {9, 7}, {1, 2, 3, 4, 5, 6, 7, 8}, 14, 4, {9, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = GfxDevice::CreateTextureID();
        if (c.uploadFormat)
            device().UploadTexture2D(id, kTexDim2D, c.initial.data(), c.initial.size(), 2, 1,
                                     GetGraphicsFormat(c.uploadFormat, false), 1, 0);
        s_MetalUpdateCalls.clear();
        s_MetalUpdatePixels = c.given;
        device().InvokePluginTextureUpdate(&RecordMetalTextureUpdate, 33u, uint32_t(id.m_ID));
        if (!c.uploadFormat)
        {
            EXPECT_TRUE(s_MetalUpdateCalls.empty()) << "neither the begin nor the end event";
            continue;
        }
        ASSERT_EQ(s_MetalUpdateCalls.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const RenderingPluginTextureUpdateData& r = s_MetalUpdateCalls[i].record;
            EXPECT_EQ(s_MetalUpdateCalls[i].eventId, i == 0 ? 7 : 8);
            EXPECT_EQ(r.userData, 33u);
            EXPECT_EQ(r.textureID, uint32_t(id.m_ID));
            EXPECT_EQ(r.format, c.recordFormat);
            EXPECT_EQ(r.width, 2u);
            EXPECT_EQ(r.height, 1u);
            EXPECT_EQ(r.bytesPerPixel, c.bytesPerPixel);
        }
        EXPECT_EQ(s_MetalUpdateCalls[0].record.data, nullptr) << "the device offers no pixels of its own";
        std::vector<uint8_t> level(c.expected.size());
        ASSERT_TRUE(texture(id)->getBytes(level.data(), level.size(), mtl::Region::Make2D(0, 0, 2, 1), 0));
        EXPECT_EQ(level, c.expected);
        device().DeleteTexture(id);
    }
    s_MetalUpdatePixels.clear();
}

// Native plug-ins find the Metal table under its identifier; it answers
// for the running device: its objects, the open encoder (ended on request,
// the back buffer the target again), and the textures of a surface, where
// only colour surfaces have a resolve texture and only depth surfaces a
// stencil texture.
TEST_F(GfxDeviceMetalTest, PluginInterfaceAnswersForTheRunningMetalDevice)
{
    RegisterMetalPluginInterface();
    auto* metal = static_cast<IOrvexGraphicsMetal*>(
        GetInterfaceRegistry()->FindInterfaceByHalves(0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull));
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->MetalDevice(), nullptr) << "no Metal device registered yet";
    static int s_Bundle;
    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    hooks.metalBundle = [] { return static_cast<void*>(&s_Bundle); };
    SetGfxDeviceShellHooks(hooks);
    SetRealGfxDevice(&device());
    EXPECT_EQ(metal->MetalBundle(), &s_Bundle);
    EXPECT_EQ(metal->MetalDevice(), &device().GetMetalDevice());
    EXPECT_EQ(metal->CurrentCommandBuffer(), device().CurrentCommandBuffer());
    EXPECT_NE(metal->CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(device().GetNativeCommandBuffer(), nullptr) << "the device itself hands out none";

    ClearTo(kBlack);
    Use(Program(kColored));
    device().ImmediateBegin(kPrimitiveTriangles);
    device().ImmediateColor(0, 0, 1, 1);
    device().ImmediateVertex(0, -1, 0);
    device().ImmediateVertex(1, -1, 0);
    device().ImmediateVertex(1, 1, 0);
    device().ImmediateEnd();
    EXPECT_NE(metal->CurrentCommandEncoder(), nullptr) << "the draw opened a pass";
    RenderSurfaceBase* color = device().GetBackBufferColorSurface();
    RenderSurfaceBase* depth = device().GetBackBufferDepthSurface();
    EXPECT_EQ(metal->RenderSurfaceFromHandle(color), &s_BackBuffer->colorSurface);
    EXPECT_EQ(metal->TextureFromRenderSurface(color), s_BackBuffer->color.get());
    EXPECT_EQ(metal->TextureFromRenderSurface(depth), s_BackBuffer->depth.get());
    s_BackBuffer->colorSurface.metalResolveTexture = s_BackBuffer->depth.get();
    s_BackBuffer->depthSurface.metalStencilTexture = s_BackBuffer->color.get();
    s_BackBuffer->depthSurface.metalResolveTexture = s_BackBuffer->color.get();
    s_BackBuffer->colorSurface.metalStencilTexture = s_BackBuffer->depth.get();
    EXPECT_EQ(metal->ResolveTextureFromRenderSurface(color), s_BackBuffer->depth.get());
    EXPECT_EQ(metal->ResolveTextureFromRenderSurface(depth), nullptr);
    EXPECT_EQ(metal->StencilTextureFromRenderSurface(depth), s_BackBuffer->color.get());
    EXPECT_EQ(metal->StencilTextureFromRenderSurface(color), nullptr);
    for (RenderSurfaceBase* s : {&s_BackBuffer->colorSurface, &s_BackBuffer->depthSurface})
        s->metalResolveTexture = s->metalStencilTexture = nullptr;

    metal->EndCurrentCommandEncoder();
    EXPECT_EQ(metal->CurrentCommandEncoder(), nullptr);
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* boundDepth = nullptr;
    EXPECT_EQ(device().GetActiveRenderTargets(colors, &boundDepth), 1);
    EXPECT_EQ(colors[0], color);
    EXPECT_EQ(boundDepth, depth);
    SetRealGfxDevice(nullptr);
}

// The final blit keeps the source's aspect: a 1024 x 768 source in a
// 1334 x 750 drawable is 750 / 768 of its size, 1000 x 750, centred at
// x = (1334 - 1000) / 2 = 167; equal aspects fill the target without bars.
TEST(MetalFinalBlit, AspectFitLetterboxesTheSourceIntoTheTarget)
{
    struct Case
    {
        uint32_t sw, sh, tw, th;
        MetalBlitRect expected;
    };
    const Case cases[] = {
        {1024, 768, 1334, 750, {167, 0, 1000, 750, true}},
        {640, 480, 1280, 960, {0, 0, 1280, 960, false}},
        {400, 100, 200, 200, {0, 75, 200, 50, true}},  // wide: bars above and below
        {100, 200, 200, 200, {50, 0, 100, 200, true}}, // tall: bars left and right
        {0, 0, 64, 64, {0, 32, 64, 0, true}},          // nothing to fit: a zero divisor gives 0
    };
    for (const Case& c : cases)
    {
        const MetalBlitRect r = FitBlitRect(c.sw, c.sh, c.tw, c.th);
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_EQ(r.letterbox, c.expected.letterbox);
    }
}

// The final blit's pipeline carries its debugger label.
TEST_F(GfxDeviceMetalTest, TheFinalBlitPipelineIsLabelled)
{
    RenderSurfaceBase* source =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(device().FinalBlitPipeline(), nullptr);
    device().BlitToTexture(source,
                           static_cast<mtl::Texture*>(device().SurfaceTexture(device().GetBackBufferColorSurface())));
    ASSERT_NE(device().FinalBlitPipeline(), nullptr);
    EXPECT_EQ(device().FinalBlitPipeline()->descriptor().label, "Final Blit");
    device().DestroyRenderSurface(source);
}

// Copies between textures of one format go through a blit encoder (whole
// textures, one level of one element, or a region); a pair of different
// formats is drawn instead, level 0 of element 0 only, since the stand-in
// makes no views of other slices and levels.
TEST_F(GfxDeviceMetalTest, TextureCopiesBlitRegionsLevelsAndDrawAcrossFormats)
{
    // An 8 x 8 source with its 4 x 4 level: every texel its own colour.
    std::vector<uint8_t> texels((64 + 16) * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        texels[i] = uint8_t(i / 4 * 3);
        texels[i + 1] = uint8_t(255 - i / 4);
        texels[i + 2] = uint8_t(i / 4 % 7 * 30);
        texels[i + 3] = 255;
    }
    auto texture = [&](TextureID id) { return reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(id)); };
    auto read = [&](TextureID id, uint32_t level, uint32_t size)
    {
        std::vector<uint8_t> out(size_t(size) * size * 4);
        EXPECT_TRUE(texture(id)->getBytes(out.data(), size * 4, mtl::Region::Make2D(0, 0, size, size), level));
        return out;
    };
    const TextureID source = GfxDevice::CreateTextureID();
    device().UploadTexture2D(source, kTexDim2D, texels.data(), texels.size(), 8, 8,
                             GetGraphicsFormat(kTexFormatRGBA32, false), 2, 0);
    const std::vector<uint8_t> zeros(64 * 4, 0);
    TextureID whole = GfxDevice::CreateTextureID(), level = GfxDevice::CreateTextureID(),
              region = GfxDevice::CreateTextureID(), other = GfxDevice::CreateTextureID();
    device().UploadTexture2D(whole, kTexDim2D, texels.data(), texels.size(), 8, 8,
                             GetGraphicsFormat(kTexFormatRGBA32, false), 2, 0);
    device().UploadTexture2D(level, kTexDim2D, zeros.data(), 16 * 4, 4, 4, GetGraphicsFormat(kTexFormatRGBA32, false),
                             1, 0);
    device().UploadTexture2D(region, kTexDim2D, zeros.data(), 64 * 4, 8, 8, GetGraphicsFormat(kTexFormatRGBA32, false),
                             1, 0);
    // Drawing needs a target: a render texture, here of half floats.
    RenderSurfaceBase* otherSurface =
        device().CreateRenderColorSurface(other, 8, 8, 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
    ASSERT_NE(otherSurface, nullptr);
    ASSERT_TRUE(texture(source) && texture(whole) && texture(level) && texture(region) && texture(other));
    ASSERT_EQ(texture(source)->pixelFormat(), mtl::kPixelFormatRGBA8Unorm);
    ASSERT_EQ(texture(other)->pixelFormat(), mtl::kPixelFormatRGBA16Float);
    device().FinishCommands();
    const std::vector<uint8_t> top = read(source, 0, 8), mip = read(source, 1, 4);
    // Overwrite "whole" first so that the copy shows.
    device().UploadTexture2D(whole, kTexDim2D, std::vector<uint8_t>(texels.size(), 0).data(), texels.size(), 8, 8,
                             GetGraphicsFormat(kTexFormatRGBA32, false), 2, 0);

    device().CopyTexture(source, whole);
    EXPECT_TRUE(device().CopyTextureElement(source, 0, 1, level, 0, 0));
    EXPECT_TRUE(device().CopyTextureRegion(source, 0, 0, 2, 3, 4, 2, region, 0, 0, 1, 5));
    device().CopyTexture(source, other);
    device().FinishCommands();

    EXPECT_EQ(read(whole, 0, 8), top);
    EXPECT_EQ(read(whole, 1, 4), mip);
    EXPECT_EQ(read(level, 0, 4), mip);
    const std::vector<uint8_t> r = read(region, 0, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            // The 4 x 2 block at (2, 3) lands at (1, 5); the rest stays zero.
            const bool inside = x >= 1 && x < 5 && y >= 5 && y < 7;
            const size_t at = (size_t(y) * 8 + x) * 4;
            const size_t from = (size_t(y - 5 + 3) * 8 + (x - 1 + 2)) * 4;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(r[at + c], inside ? top[from + c] : 0) << x << "," << y;
        }
    // Drawn into half floats: the same colours as fractions of 255.
    std::vector<uint16_t> halves(64 * 4);
    ASSERT_TRUE(texture(other)->getBytes(halves.data(), 8 * 8, mtl::Region::Make2D(0, 0, 8, 8), 0));
    auto toFloat = [](uint16_t h)
    {
        const int exponent = (h >> 10) & 31, mantissa = h & 1023;
        const float magnitude =
            exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(mantissa | 1024), exponent - 25);
        return (h & 0x8000) ? -magnitude : magnitude;
    };
    for (size_t i = 0; i < halves.size(); ++i)
        ASSERT_NEAR(toFloat(halves[i]) * 255.0f, float(top[i]), 1.0f) << i / 4 << " channel " << i % 4;

    // Another level across formats is drawn from a view of that level: level
    // 1 of the source into a 4 x 4 target of half floats.
    const TextureID small = GfxDevice::CreateTextureID();
    RenderSurfaceBase* smallSurface =
        device().CreateRenderColorSurface(small, 4, 4, 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
    ASSERT_NE(smallSurface, nullptr);
    ASSERT_TRUE(GetGfxCaps().metalHasTextureViewLevelsSlices);
    EXPECT_TRUE(device().CopyTextureElement(source, 0, 1, small, 0, 0));
    device().FinishCommands();
    std::vector<uint16_t> smallHalves(16 * 4);
    ASSERT_TRUE(texture(small)->getBytes(smallHalves.data(), 4 * 8, mtl::Region::Make2D(0, 0, 4, 4), 0));
    for (size_t i = 0; i < smallHalves.size(); ++i)
        ASSERT_NEAR(toFloat(smallHalves[i]) * 255.0f, float(mip[i]), 1.0f) << i / 4 << " channel " << i % 4;
    // A device without views says so and skips the copy.
    GetGfxCaps().metalHasTextureViewLevelsSlices = false;
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    EXPECT_FALSE(device().CopyTextureElement(source, 0, 1, other, 0, 0));
    SetConsolePrintHook(nullptr);
    GetGfxCaps().metalHasTextureViewLevelsSlices = true;
    EXPECT_NE(console.find("Metal: device doesn't support creating texture view with specific slice and level, "
                           "skipping blit\n"),
              std::string::npos)
        << console;
    device().DestroyRenderSurface(smallSurface);
    EXPECT_FALSE(device().CopyTextureElement(source, 0, 0, GfxDevice::CreateTextureID(), 0, 0)) << "no destination";
    for (TextureID t : {source, whole, level, region})
        device().DeleteTexture(t);
    device().DestroyRenderSurface(otherSurface);
}

// Pipelines key on a small index of their targets' formats, handed out in
// order of first sight and looked up once per pass: the back buffer (BGRA8
// colour, one depth-stencil texture) is 0, a half-float target without
// depth 1, and the back buffer again 0.
TEST_F(GfxDeviceMetalTest, AttachmentFormatsAreIndexedInOrderOfFirstSight)
{
    ASSERT_EQ(device().CurrentAttachmentFormatIndex(), 0);
    const MetalAttachmentFormats& back = device().AttachmentFormats(0);
    EXPECT_EQ(back.color[0], mtl::kPixelFormatBGRA8Unorm);
    EXPECT_EQ(back.color[1], 0u);
    EXPECT_EQ(back.depth, mtl::kPixelFormatDepth32Float_Stencil8);
    EXPECT_EQ(back.stencil, mtl::kPixelFormatDepth32Float_Stencil8);
    EXPECT_EQ(back.samples, 1u);
    EXPECT_EQ(back.colorCount, 1u);

    const TextureID half = GfxDevice::CreateTextureID();
    RenderSurfaceBase* surface = device().CreateRenderColorSurface(half, 8, 8, 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
    ASSERT_NE(surface, nullptr);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device().SetRenderTargets(setup);
    EXPECT_EQ(device().CurrentAttachmentFormatIndex(), 1);
    EXPECT_EQ(device().AttachmentFormats(1).color[0], mtl::kPixelFormatRGBA16Float);
    EXPECT_EQ(device().AttachmentFormats(1).depth, 0u);

    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device().GetBackBufferColorSurface();
    backBuffer.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(backBuffer);
    EXPECT_EQ(device().CurrentAttachmentFormatIndex(), 0);
    EXPECT_EQ(device().AttachmentFormatCount(), 2u);
    device().DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceMetalTest, FrameNWaitsForFrameNMinusFour)
{
    mtl::SetCompletionHold(true);
    std::atomic<int> presented{0};
    std::thread frames(
        [&]
        {
            for (int i = 0; i < 5; ++i)
            {
                device().BeginFrame();
                device().EndFrame();
                device().PresentFrame(0); // a present without draws still commits
                ++presented;
            }
        });
    // Four frames commit; the fifth waits for a free slot: four frames are
    // in flight and none completed.
    while (mtl::HeldCompletionCount() < 4)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mtl::HeldCompletionCount(), 4u);
    EXPECT_LT(presented.load(), 5);
    // Frame 1 completes: frame 5 commits. Its memory comes from chunks of
    // its own (the scratch rings reuse only completed frames' chunks), so
    // its present returns while frames 2 to 5 are still in flight.
    EXPECT_EQ(mtl::ReleaseHeldCompletions(1), 1u);
    while (presented.load() < 5)
        std::this_thread::yield();
    EXPECT_EQ(device().CommittedFrames(), 5u);
    EXPECT_EQ(mtl::HeldCompletionCount(), 4u);
    EXPECT_EQ(device().CompletedFrames(), 1u);
    mtl::SetCompletionHold(false);
    frames.join();
    EXPECT_EQ(presented.load(), 5);
    EXPECT_EQ(device().CompletedFrames(), 5u);
}

TEST_F(GfxDeviceMetalTest, EveryShaderVariantCompilesFromItsStoredSlice)
{
    size_t shaders = 0, programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVEX_DATA_DIR) + "/shaders"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        SerializedShader parsed;
        Shader::PlatformBlobs blobs;
        std::string error;
        ASSERT_TRUE(CompileShaderSource(text.str(), entry.path().string(), parsed, blobs, error)) << error;
        ++shaders;
        size_t slice = blobs.platforms.size();
        for (size_t i = 0; i < blobs.platforms.size(); ++i)
            if (blobs.platforms[i] == kShaderPlatformMetal)
                slice = i;
        ASSERT_LT(slice, blobs.platforms.size()) << entry.path() << " has no Metal slice";
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        compressed.assign(blobs.compressedBlob.begin(), blobs.compressedBlob.end());
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        Lz4Decompressor lz4;
        DecompressPlatformBlob(&lz4, compressed, blob, blobs.decompressedLengths[slice], blobs.compressedLengths[slice],
                               blobs.offsets[slice]);
        const uint32_t count = GetShaderProgramBlobEntryCount(blob);
        ASSERT_GT(count, 0u) << entry.path();
        for (uint32_t e = 0; e < count; ++e)
        {
            const uint8_t *start = nullptr, *end = nullptr;
            ASSERT_TRUE(GetShaderProgramBlobEntry(blob, e, &start, &end));
            const int32_t type = ReadShaderProgramBlobEntryType(start, end);
            ASSERT_TRUE(type == kShaderGpuProgramMetalVS || type == kShaderGpuProgramMetalFS) << type;
            SerializedSubProgram* sp = ParseShaderProgramBlobEntry(start, end);
            ASSERT_TRUE(sp);
            CoreString code(kMemShader);
            code.assign(reinterpret_cast<const char*>(sp->m_Code.data()), sp->m_Code.size());
            CreateGpuProgramOutput out;
            GpuProgram* p = device().CreateGpuProgram(type, code, out);
            EXPECT_TRUE(p->IsSupported()) << entry.path() << " entry " << e;
            m_Programs.push_back(p);
            DeleteWithLabel(sp, kMemShader);
            ++programs;
        }
    }
    // The folder was found and read: it holds sixteen shaders today, and a
    // new one joins the loop without changing this test.
    EXPECT_GE(shaders, 16u);
    EXPECT_GT(programs, 2 * shaders);
}

// A uniform is read through its stage's block wherever it stands as a whole
// name, and nowhere else: not inside a longer name, not as another thing's
// member; the fragment stage's own output becomes the translation's.
TEST(MetalShaderSlice, UniformsAndTheOutputAreRenamedOnlyAsWholeNames)
{
    struct Case
    {
        const char* what;
        const char* vertexLine;
        const char* fragmentLine;
        const char* vertexExpected;
        const char* fragmentExpected;
    };
    const Case cases[] = {
        {"names and longer names", "gl_Position = u + u2 + xu + u_;", "col = c;",
         "gl_Position = vg.u + vg.u2 + xu + u_;", "orvex_FragColor = fg.c;"},
        {"members", "gl_Position = vec4(u.x) + a.u + u2.u;", "col = vec4(c.x, s.c, col2, 1.0);",
         "gl_Position = vec4(vg.u.x) + a.u + vg.u2.u;", "orvex_FragColor = vec4(fg.c.x, s.c, col2, 1.0);"},
        {"line starts and ends", "u", "c", "vg.u", "fg.c"},
    };
    for (const Case& c : cases)
    {
        const std::string glsl = std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform vec4 u;\n"
                                             "uniform vec4 u2;\nvoid main() {\n") +
                                 c.vertexLine +
                                 "\n}\n#endif\n#ifdef FRAGMENT\nout vec4 col;\nuniform vec4 c;\nvoid main() {\n" +
                                 c.fragmentLine + "\n}\n#endif\n";
        MetalStageTranslation t;
        std::string error;
        ASSERT_TRUE(TranslateToMetal(glsl, "x.shader", &t, &error)) << c.what << ": " << error;
        EXPECT_NE(t.vertexLibrary.find(std::string("\n") + c.vertexExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.vertexLibrary;
        EXPECT_NE(t.fragmentLibrary.find(std::string("\n") + c.fragmentExpected + "\n"), std::string::npos)
            << c.what << ":\n"
            << t.fragmentLibrary;
    }
}

TEST(MetalShaderSlice, UniformsWithoutMetalOffsetsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* what;
        const char* uniform;
        bool ok;
    };
    const Case cases[] = {
        {"vec4 array", "uniform vec4 _Colors[4];", true},
        {"mat4 array", "uniform mat4 _Bones[2];", true},
        {"single vec3", "uniform vec3 _Dir;", true},
        {"float array", "uniform float _Weights[4];", false},
        {"vec2 array", "uniform vec2 _Offsets[2];", false},
        {"vec3 array", "uniform vec3 _Points[3];", false},
        {"the largest array", "uniform vec4 _Many[1024];", true},
        {"one past the largest", "uniform vec4 _Many[1025];", false},
        {"a size that wraps to 1 in 32 bits", "uniform vec4 _Many[4294967297];", false},
        {"a size past 64 bits", "uniform vec4 _Many[99999999999999999999];", false},
        {"a precision word read as the type", "uniform lowp float;", false},
    };
    for (const Case& c : cases)
    {
        const std::string glsl = std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\n") + c.uniform +
                                 "\nvoid main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        MetalStageTranslation t;
        std::string error;
        EXPECT_EQ(TranslateToMetal(glsl, "x.shader", &t, &error), c.ok) << c.what << ": " << error;
        if (!c.ok)
        {
            EXPECT_EQ(error.rfind("x.shader:3: ", 0), 0u) << c.what << ": " << error;
        }
    }
}

namespace
{
int32_t s_SystemVersion = 0;
int32_t TestSystemVersion()
{
    return s_SystemVersion;
}
int32_t TestMemory()
{
    return 2048;
}
} // namespace

TEST_F(GfxDeviceMetalTest, CapabilitiesFollowTheFeatureSetsSystemVersionAndSampleCounts)
{
    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    hooks.systemVersionNumber = TestSystemVersion;
    hooks.physicalMemoryRoundedMB = TestMemory;
    SetGfxDeviceShellHooks(hooks);
    const std::set<uint32_t> standIn = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; // families 1-3, latest versions
    // f2 = set 1, f3 = set 4, f3v2 = set 7; v = major * 10000 + minor * 100 + patch.
    // Sample masks: counts 1, 2, 4 are bits 1, 2, 4 = 2 + 4 + 16 = 22; without the
    // query every count 1..32 is set: bits 1..32 = 0x1FFFFFFFE.
    struct Case
    {
        const char* what;
        std::set<uint32_t> sets;
        int32_t version;
        bool respondsToSampleCount;
        bool f2, f3, f3v2, below3, memoryless, osFlag, before81;
        uint64_t sampleMask;
    };
    const Case cases[] = {
        {"the stand-in's answers on 10.0.0", standIn, 100000, true, true, true, true, false, true, true, false, 22},
        {"no family 2 or 3 on 9.3.5", {0, 2, 5, 8}, 90305, true, false, false, false, true, false, false, false, 22},
        {"family 3 v2 without 3 v1 on 8.0.2", {7}, 80002, true, false, false, true, false, false, false, true, 22},
        {"families 2 and 3 v1 on 8.1.0", {1, 4}, 80100, true, true, true, false, false, false, false, false, 22},
        {"families 2 and 3 v1 on 10.0.0", {1, 4}, 100000, true, true, true, false, false, true, false, false, 22},
        {"a device that cannot be asked for sample counts", standIn, 100000, false, true, true, true, false, true, true,
         false, 0x1FFFFFFFEull},
    };
    std::string console;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mtl::SetSupportedFeatureSets(c.sets);
        mtl::SetRespondsToSampleCountQuery(c.respondsToSampleCount);
        s_SystemVersion = c.version;
        auto caps = std::make_unique<GraphicsCaps>();
        console.clear();
        SetConsolePrintHook(
            [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
        FillMetalCaps(*caps, device().GetMetalDevice());
        SetConsolePrintHook(nullptr);
        EXPECT_EQ(console.rfind("Initializing Metal device caps: Orvex GL GPU\n", 0), 0u) << console;

        // Identification and limits, the same for every device.
        EXPECT_STREQ(caps->rendererString.c_str(), "Orvex GL GPU");
        EXPECT_STREQ(caps->vendorString.c_str(), "Apple");
        EXPECT_STREQ(caps->driverLibraryString.c_str(), "Metal");
        EXPECT_STREQ(caps->fixedVersionString.c_str(), "Metal");
        EXPECT_STREQ(caps->driverVersionString.c_str(), "Metal");
        EXPECT_EQ(caps->shaderCaps, 0xCFF7u);
        EXPECT_EQ(caps->activeTier, 1);
        EXPECT_EQ(caps->defaultStreamChannels, 134);
        EXPECT_EQ(caps->physicalMemoryValue, 2048.0f);
        EXPECT_TRUE(caps->usesReverseZ);
        EXPECT_FALSE(caps->usesOpenGLDepthRange);
        EXPECT_EQ(caps->maxAnisotropy, 16);
        EXPECT_EQ(caps->maxTextureUnits, 31);
        EXPECT_EQ(caps->maxTextureSize, 4096);
        EXPECT_EQ(caps->maxCubeMapSize, 4096);
        EXPECT_EQ(caps->maxRenderTextureSize, 4096);
        EXPECT_EQ(caps->max3DTextureSize, 2048);
        EXPECT_EQ(caps->maxMRTs, 4);
        EXPECT_EQ(caps->maxRandomWriteTargets, 8);
        EXPECT_EQ(caps->reservedValue, 0u);
        EXPECT_EQ(caps->reservedLimit, 1);
        EXPECT_TRUE(caps->hasStoreActions && caps->hasRenderLoopFeatures);
        EXPECT_TRUE(caps->hasAnisoFilter && caps->hasMipMaxLevel && caps->hasMultisampleBlit &&
                    caps->hasSeparateMRTBlend);
        EXPECT_FALSE(caps->hasTimerQuery);
        EXPECT_FALSE(caps->hasMirrorOnceWrap);
        EXPECT_TRUE(caps->has3DTextures && caps->hasSRGBTextures && caps->hasVolumeTextureSampling &&
                    caps->hasDepthTextures && caps->hasDepthStencilTextures);
        EXPECT_EQ(caps->npotTextureSupport, 2);
        EXPECT_FALSE(caps->isDesktopFeatureLevel);
        EXPECT_FALSE(caps->isOpenGLES2);
        EXPECT_EQ(caps->singlePassStereoSupport, 0);
        EXPECT_EQ(caps->copyImageSupport, 31);
        EXPECT_TRUE(caps->hasNativeRenderPasses);
        const uint32_t dims[13] = {15, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 15};
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(caps->vertexFormatDimensionMasks[i], dims[i]) << "vertex format " << i;
        EXPECT_TRUE(caps->metalHasTextureViewLevelsSlices) << "the stand-in makes texture views";
        EXPECT_TRUE(caps->metalHasTextureUsage);

        // What the feature sets and the system version decide.
        EXPECT_EQ(caps->metalGpuFamily3v2, c.f3v2);
        EXPECT_EQ(caps->supportsWideColorGamut, c.f3v2);
        EXPECT_EQ(caps->metalBelowGpuFamily3, c.below3);
        EXPECT_EQ(caps->metalHasDepthResolve, c.f3);
        EXPECT_EQ(caps->metalHasIndirectArguments, c.f3);
        EXPECT_EQ(caps->metalOSBefore81, c.before81);
        EXPECT_EQ(caps->hasMemorylessSurfaces, c.memoryless);
        EXPECT_EQ(caps->metalOSFlag, c.osFlag);
        // Every ASTC block size (48 to 59) uploads here, with family 2.
        for (int f = 48; f <= 59; ++f)
            EXPECT_EQ(caps->SupportsTextureFormat(f), c.f2) << "texture format " << f;
        for (int f : {26, 27})
            EXPECT_EQ(caps->SupportsRenderTextureFormat(f), c.f3v2) << "render-texture format " << f;
        for (const uint64_t* masks : {caps->colorSampleCountMasks, caps->depthSampleCountMasks})
            for (int i = 0; i < 28; ++i)
                EXPECT_EQ(masks[i], c.sampleMask) << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(caps->extraSampleCountMasks[i], c.sampleMask) << i;

        // Formats: always (1 Alpha8, 4 RGBA32, 45 ETC2 RGB, 63 R8), never
        // (10-12 DXT, 24-27 BC), not written (0, 23, 34 ETC1, 60), and the
        // stand-in's refusals (30-33 PVRTC: nothing to sample them with here).
        for (int f : {1, 4, 45, 63})
            EXPECT_TRUE(caps->SupportsTextureFormat(f)) << "texture format " << f;
        for (int f : {0, 10, 11, 12, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 60})
            EXPECT_FALSE(caps->SupportsTextureFormat(f)) << "texture format " << f;
        for (int f : {0, 1, 2, 3, 11, 14, 15, 16})
            EXPECT_TRUE(caps->SupportsRenderTextureFormat(f)) << "render-texture format " << f;
        for (int f : {7, 9, 20, 21})
            EXPECT_FALSE(caps->SupportsRenderTextureFormat(f)) << "render-texture format " << f;
    }
    mtl::ResetSupportedFeatureSets();
    mtl::SetRespondsToSampleCountQuery(true);
}

// Every ASTC block size, RGB and RGBA: supported, uploaded as one block, and
// sampled as the block's constant colour (a void-extent block of
// (1, 0.5, 0, 1) in 16-bit channels).
namespace
{
// A decoder standing in for the texture module's: each decoded pixel is
// (format, width, height, 255); the calls are kept.
struct DecodeCall
{
    int format, target, width, height;
    size_t sourceSize;
};
std::vector<DecodeCall> s_Decodes;
std::vector<int> s_Warnings;
bool FakeDecode(int32_t format, int32_t target, int32_t width, int32_t height, const uint8_t*, size_t sourceSize,
                uint8_t* destination)
{
    s_Decodes.push_back({format, target, width, height, sourceSize});
    for (int32_t i = 0; i < width * height; ++i)
    {
        const uint8_t pixel[4] = {uint8_t(format), uint8_t(width), uint8_t(height), 255};
        std::memcpy(destination + 4 * i, pixel, 4);
    }
    return true;
}
void FakeWarning(int32_t format)
{
    s_Warnings.push_back(format);
}
} // namespace

TEST_F(GfxDeviceMetalTest, CompressedDataTheDeviceCannotSampleIsDecompressedOnUpload)
{
    GraphicsCaps& caps = GetGfxCaps();
    const GfxTextureDecompression saved = GetGfxTextureDecompression();
    GfxTextureDecompression fake;
    fake.printWarning = FakeWarning;
    fake.decompress = FakeDecode;
    SetGfxTextureDecompression(fake);
    auto texture = [&](TextureID id) { return reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(id)); };
    auto read = [&](mtl::Texture* t, uint32_t level, uint32_t size, uint32_t slice)
    {
        std::vector<uint8_t> out(size_t(size) * size * 4);
        EXPECT_TRUE(t->getBytes(out.data(), size * 4, mtl::Region::Make2D(0, 0, size, size), level, slice));
        return out;
    };
    auto filled = [](int format, int w, int h)
    {
        std::vector<uint8_t> v;
        for (int i = 0; i < w * h; ++i)
            v.insert(v.end(), {uint8_t(format), uint8_t(w), uint8_t(h), 255});
        return v;
    };
    struct Case
    {
        const char* what;
        int format;
        bool cube;
        // Bytes of the 8 x 8 and the 4 x 4 level of one image.
        size_t level0, level1;
    } cases[] = {
        // ASTC 4x4: 16-byte blocks, 4 of them for 8 x 8, 1 for 4 x 4.
        {"ASTC 4x4, 2D", kTexFormatASTCRGB4x4, false, 64, 16},
        // DXT1: 8-byte 4 x 4 blocks; a cube of six faces.
        {"DXT1, cube", kTexFormatDXT1, true, 32, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t savedCaps = caps.textureFormatCaps[c.format];
        caps.textureFormatCaps[c.format] &= ~uint32_t(kFormatUsageSample);
        ASSERT_TRUE(NeedsDecompressionOnDevice(c.format));
        s_Decodes.clear();
        s_Warnings.clear();
        const int faces = c.cube ? 6 : 1;
        const std::vector<uint8_t> data((c.level0 + c.level1) * size_t(faces), 0x33);
        const TextureID id = GfxDevice::CreateTextureID();
        if (c.cube)
            device().UploadTextureCube(id, data.data(), data.size(), c.level0 + c.level1, 8,
                                       GetGraphicsFormat(c.format, false), 2, 0);
        else
            device().UploadTexture2D(id, kTexDim2D, data.data(), data.size(), 8, 8, GetGraphicsFormat(c.format, false),
                                     2, 0);
        EXPECT_EQ(s_Warnings, std::vector<int>{c.format}) << "one warning an upload";
        ASSERT_EQ(s_Decodes.size(), size_t(2 * faces));
        for (size_t i = 0; i < s_Decodes.size(); ++i)
        {
            const DecodeCall& call = s_Decodes[i];
            const bool top = i % 2 == 0;
            EXPECT_EQ(call.format, c.format);
            EXPECT_EQ(call.target, kTexFormatRGBA32);
            EXPECT_EQ(call.width, top ? 8 : 4);
            EXPECT_EQ(call.sourceSize, top ? c.level0 : c.level1);
        }
        mtl::Texture* t = texture(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixelFormat(), mtl::kPixelFormatRGBA8Unorm);
        device().FinishCommands();
        for (int face = 0; face < faces; ++face)
        {
            EXPECT_EQ(read(t, 0, 8, uint32_t(face)), filled(c.format, 8, 8)) << face;
            EXPECT_EQ(read(t, 1, 4, uint32_t(face)), filled(c.format, 4, 4)) << face;
        }
        device().DeleteTexture(id);
        caps.textureFormatCaps[c.format] = savedCaps;
    }
    // A format the device samples is uploaded as it is, with no warning.
    s_Warnings.clear();
    EXPECT_FALSE(NeedsDecompressionOnDevice(kTexFormatRGBA32)) << "not compressed";
    ASSERT_TRUE(caps.SupportsTextureFormat(kTexFormatASTCRGB4x4));
    EXPECT_FALSE(NeedsDecompressionOnDevice(kTexFormatASTCRGB4x4));
    const uint8_t block[16] = {};
    const TextureID plain = GfxDevice::CreateTextureID();
    device().UploadTexture2D(plain, kTexDim2D, block, sizeof block, 4, 4,
                             GetGraphicsFormat(kTexFormatASTCRGB4x4, false), 1, 0);
    EXPECT_TRUE(s_Warnings.empty());
    ASSERT_NE(texture(plain), nullptr);
    EXPECT_NE(texture(plain)->pixelFormat(), mtl::kPixelFormatRGBA8Unorm);
    device().DeleteTexture(plain);
    SetGfxTextureDecompression(saved);
}

TEST_F(GfxDeviceMetalTest, EveryASTCBlockSizeUploadsAndSamplesItsColour)
{
    const int blockSizes[6] = {4, 5, 6, 8, 10, 12};
    uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint16_t rgba[4] = {0xFFFF, 0x8000, 0x0000, 0xFFFF};
    std::memcpy(block + 8, rgba, sizeof rgba);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    const float opaque[4] = {1, 1, 1, 1};
    for (int format = kTexFormatASTCRGB4x4; format <= kTexFormatASTCRGBA12x12; ++format)
    {
        SCOPED_TRACE(format);
        const int size = blockSizes[(format - kTexFormatASTCRGB4x4) % 6];
        EXPECT_TRUE(GetGfxCaps().SupportsTextureFormat(format));
        const TextureID tex = GfxDevice::CreateTextureID();
        device().UploadTexture2D(tex, kTexDim2D, block, sizeof block, size, size, GetGraphicsFormat(format, false), 1,
                                 0);
        device().SetTextureParams(tex, kTexDim2D, nearest);
        ASSERT_NE(device().GetNativeTexturePointer(tex), 0u) << "uploaded";
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), tex);
        sheet.SetVector(FastPropertyName("_Tint"), opaque);
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {255, 128, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
        device().DeleteTexture(tex);
    }
}

// Every render-texture format the device reports: its surface is made in
// the table's pixel format, clears, and reads back the cleared value from
// a 4 x 4 target (first pixel's bytes).
TEST_F(GfxDeviceMetalTest, EveryReportedRenderTextureFormatClearsAndReadsBack)
{
    auto u16 = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto f32 = [](float v)
    {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto i32 = [](int32_t v)
    {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto h16 = [&](float v) { return u16(v == 1.0f ? 0x3C00 : v == 0.5f ? 0x3800 : v == 2.0f ? 0x4000 : 0); };
    struct Row
    {
        int format;
        uint32_t pixelFormat;
        std::vector<uint8_t> expected; // the first pixel after clearing to (1, 0.5, 0, 1) or (2, 1, 0, 1) for integers
    };
    const Row rows[] = {
        {0, mtl::kPixelFormatBGRA8Unorm, {0, 128, 255, 255}},
        {2, mtl::kPixelFormatRGBA16Float, join({h16(1), h16(0.5f), h16(0), h16(1)})},
        {4, mtl::kPixelFormatB5G6R5Unorm, u16(uint16_t((31 << 11) | (32 << 5)))},
        {5, mtl::kPixelFormatABGR4Unorm, u16(uint16_t((15 << 12) | (8 << 8) | 15))},
        {6, mtl::kPixelFormatA1BGR5Unorm, u16(uint16_t((31 << 11) | (16 << 6) | 1))},
        {8, mtl::kPixelFormatRGB10A2Unorm, i32(int32_t(1023u | (512u << 10) | (3u << 30)))},
        {10, mtl::kPixelFormatRGBA16Unorm, join({u16(65535), u16(32768), u16(0), u16(65535)})},
        {11, mtl::kPixelFormatRGBA32Float, join({f32(1), f32(0.5f), f32(0), f32(1)})},
        {12, mtl::kPixelFormatRG32Float, join({f32(1), f32(0.5f)})},
        {13, mtl::kPixelFormatRG16Float, join({h16(1), h16(0.5f)})},
        {14, mtl::kPixelFormatR32Float, f32(1)},
        {15, mtl::kPixelFormatR16Float, h16(1)},
        {16, mtl::kPixelFormatR8Unorm, {255}},
        {17, mtl::kPixelFormatRGBA32Sint, join({i32(2), i32(1), i32(0), i32(1)})},
        {18, mtl::kPixelFormatRG32Sint, join({i32(2), i32(1)})},
        {19, mtl::kPixelFormatR32Sint, i32(2)},
        {23, mtl::kPixelFormatRG16Unorm, join({u16(65535), u16(32768)})},
        {24, mtl::kPixelFormatRGBA16Uint, join({u16(2), u16(1), u16(0), u16(1)})},
        {25, mtl::kPixelFormatRG8Unorm, {255, 128}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        EXPECT_TRUE(GetGfxCaps().SupportsRenderTextureFormat(row.format));
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* surface = device().CreateRenderColorSurface(id, 4, 4, 1, 1, kTexDim2D, row.format, 0);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->flags & kSurfaceCreateNeverUsed, 0u) << "made";
        auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(surface));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelFormat(), row.pixelFormat);
        RenderTargetSetup setup;
        setup.color[0] = surface;
        device().SetRenderTargets(setup);
        const bool integer = (row.format >= 17 && row.format <= 19) || row.format == 24;
        const float value[4] = {integer ? 2.0f : 1.0f, integer ? 1.0f : 0.5f, 0.0f, 1.0f};
        device().Clear(kGfxClearColor, value, 1.0f, 0);
        device().FinishCommands();
        std::vector<uint8_t> pixel(16 * 16, 0xEE);
        ASSERT_TRUE(texture->getBytes(pixel.data(), 64, mtl::Region::Make2D(0, 0, 4, 4), 0));
        pixel.resize(row.expected.size());
        // Normalised channels may round either way by one.
        for (size_t i = 0; i < pixel.size(); ++i)
            EXPECT_LE(std::abs(int(pixel[i]) - int(row.expected[i])), 1) << "byte " << i;
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(surface);
    }
}

// The two extended-range formats make distinct textures: the one with alpha
// is BGRA10_XR (552, sRGB 553), the one without is BGR10_XR (554, sRGB 555).
TEST_F(GfxDeviceMetalTest, ExtendedRangeColorSurfacesTakeTheirOwnPixelFormats)
{
    struct Row
    {
        int format;
        uint32_t createFlags;
        uint32_t pixelFormat;
    };
    const Row rows[] = {{26, 0, 552}, {26, kSurfaceCreateSRGB, 553}, {27, 0, 554}, {27, kSurfaceCreateSRGB, 555}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.format << " flags " << row.createFlags);
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* surface =
            device().CreateRenderColorSurface(id, 4, 4, 1, 1, kTexDim2D, row.format, row.createFlags);
        ASSERT_NE(surface, nullptr);
        auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(surface));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelFormat(), row.pixelFormat);
        device().DestroyRenderSurface(surface);
    }
}

// The two-channel, packed, 16-bit, shared-exponent and EAC texture formats
// upload as their table's pixel formats and sample back as their values
// (the texel data of the OpenGL ES device's table).
TEST_F(GfxDeviceMetalTest, TwoChannelAndPackedTextureFormatsUploadAndSampleBack)
{
    auto half = [](float f) -> std::vector<uint8_t>
    {
        const uint16_t h = f == 1.0f ? 0x3C00 : f == 0.5f ? 0x3800 : f == 0.25f ? 0x3400 : 0;
        return {uint8_t(h & 0xFF), uint8_t(h >> 8)};
    };
    auto floats = [](std::initializer_list<float> values)
    {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    auto eac = [](uint8_t base) { return std::vector<uint8_t>{base, 0x00, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24}; };
    auto twice = [](std::vector<uint8_t> block)
    {
        std::vector<uint8_t> both = block;
        both.insert(both.end(), block.begin(), block.end());
        return both;
    };
    std::vector<uint8_t> rgHalf = half(0.25f);
    const std::vector<uint8_t> one = half(1.0f);
    rgHalf.insert(rgHalf.end(), one.begin(), one.end());
    struct Row
    {
        int format;
        std::vector<uint8_t> texel;
        std::array<int, 4> expected;
        int tolerance;
    };
    const Row rows[] = {
        // 5-6-5: red 31, green 32, blue 0.
        {kTexFormatRGB565, {0x00, 0xFC}, {255, 130, 0, 255}, 3},
        // 4-4-4-4 as one 16-bit value: r 15, g 8, b 0, a 15.
        {kTexFormatRGBA4444, {0x0F, 0xF8}, {255, 136, 0, 255}, 2},
        {kTexFormatRGHalf, rgHalf, {64, 255, 0, 255}, 2},
        {kTexFormatRGFloat, floats({0.25f, 1.0f}), {64, 255, 0, 255}, 2},
        // Four floats, handed over as they are.
        {kTexFormatARGBFloat, floats({0.25f, 1.0f, 0.0f, 1.0f}), {64, 255, 0, 255}, 2},
        {kTexFormatRG16, {64, 255}, {64, 255, 0, 255}, 2},
        // Alpha in the top nibble: a 15, r 0, g 8, b 15.
        {kTexFormatARGB4444, {0x8F, 0xF0}, {0, 136, 255, 255}, 2},
        {kTexFormatR16, {0x00, 0x80}, {128, 0, 0, 255}, 2},
        // 9-9-9-5: shared exponent 15, red mantissa 256 -> 0.5.
        {kTexFormatRGB9e5Float, {0x00, 0x01, 0x00, 0x78}, {128, 0, 0, 255}, 2},
        // EAC blocks of 4 x 4 texels: base 255 (signed 127), multiplier 0,
        // table 0, every index 4 (modifier +2): full red (and green).
        {kTexFormatEACFormat41, eac(0xFF), {255, 0, 0, 255}, 2},
        {kTexFormatEACFormat42, eac(0x7F), {255, 0, 0, 255}, 2},
        {kTexFormatEACFormat43, twice(eac(0xFF)), {255, 255, 0, 255}, 2},
        {kTexFormatEACFormat44, twice(eac(0x7F)), {255, 255, 0, 255}, 2},
    };
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    const float opaque[4] = {1, 1, 1, 1};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        EXPECT_TRUE(GetGfxCaps().SupportsTextureFormat(row.format));
        const TextureID tex = GfxDevice::CreateTextureID();
        const int size = row.format >= kTexFormatEACFormat41 && row.format <= kTexFormatEACFormat44 ? 4 : 1;
        device().UploadTexture2D(tex, kTexDim2D, row.texel.data(), row.texel.size(), size, size,
                                 GetGraphicsFormat(row.format, false), 1, 0);
        device().SetTextureParams(tex, kTexDim2D, nearest);
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), tex);
        sheet.SetVector(FastPropertyName("_Tint"), opaque);
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), row.expected, row.tolerance))
            << ToString(ReadPixel(device(), 32, 32));
        device().DeleteTexture(tex);
    }
}

// sRGB data takes the format's sRGB variant and samples linearised; a
// format without one, and every volume, keeps the linear format. Expected
// values: 128 decodes to ((128/255 + 0.055) / 1.055)^2.4 = 0.2159 -> 55,
// 64 to 0.0513 -> 13.
TEST_F(GfxDeviceMetalTest, SRGBDataTakesTheSRGBVariantOfItsFormat)
{
    struct Row
    {
        const char* what;
        int format;
        uint32_t flags;
        std::vector<uint8_t> texel;
        uint32_t pixelFormat;
        std::array<int, 4> expected;
    };
    const Row rows[] = {
        {"RGBA32 linear", kTexFormatRGBA32, 0, {128, 128, 128, 255}, 70, {128, 128, 128, 255}},
        {"RGBA32 sRGB", kTexFormatRGBA32, kTextureUploadSRGB, {128, 128, 128, 255}, 71, {55, 55, 55, 255}},
        {"RGB24 sRGB, widened", kTexFormatRGB24, kTextureUploadSRGB, {128, 64, 255}, 71, {55, 13, 255, 255}},
        {"ARGB32 sRGB, reordered", kTexFormatARGB32, kTextureUploadSRGB, {255, 128, 64, 255}, 71, {55, 13, 255, 255}},
        {"BGRA32 sRGB", kTexFormatBGRA32, kTextureUploadSRGB, {255, 64, 128, 255}, 81, {55, 13, 255, 255}},
        {"R8 sRGB", kTexFormatR8, kTextureUploadSRGB, {128}, 11, {55, 0, 0, 255}},
        {"RG16 sRGB", kTexFormatRG16, kTextureUploadSRGB, {128, 64}, 31, {55, 13, 0, 255}},
        {"RHalf has no sRGB variant", kTexFormatRHalf, kTextureUploadSRGB, {0x00, 0x38}, 25, {128, 0, 0, 255}},
    };
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    const float opaque[4] = {1, 1, 1, 1};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const TextureID tex = GfxDevice::CreateTextureID();
        device().UploadTexture2D(tex, kTexDim2D, row.texel.data(), row.texel.size(), 1, 1,
                                 GetGraphicsFormat(row.format, (row.flags & kTextureUploadSRGB) != 0), 1, row.flags);
        auto* texture = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelFormat(), row.pixelFormat);
        device().SetTextureParams(tex, kTexDim2D, nearest);
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), tex);
        sheet.SetVector(FastPropertyName("_Tint"), opaque);
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), row.expected, 2)) << ToString(ReadPixel(device(), 32, 32));
        device().DeleteTexture(tex);
    }

    // Compressed rows (ETC2, EAC RGBA, ASTC), a cube, an array and a volume.
    struct Made
    {
        const char* what;
        int kind; // 0 2D, 1 cube, 2 array, 3 volume
        int format;
        int size;
        uint32_t pixelFormat;
    };
    const Made made[] = {
        {"ETC2 RGB", 0, kTexFormatETC2RGB, 4, 181},
        {"ETC2 RGB A1", 0, kTexFormatETC2RGBA1, 4, 183},
        {"ETC2 RGBA8", 0, kTexFormatETC2RGBA8, 4, 179},
        {"ASTC 4x4", 0, kTexFormatASTCRGBA4x4, 4, 186},
        {"ASTC 6x6", 0, kTexFormatASTCRGB6x6, 6, 190},
        {"ASTC 12x12", 0, kTexFormatASTCRGBA12x12, 12, 200},
        {"cube", 1, kTexFormatRGBA32, 4, 71},
        {"array", 2, kTexFormatRGBA32, 4, 71},
        {"volume, never sRGB", 3, kTexFormatRGBA32, 4, 70},
    };
    const std::vector<uint8_t> data(6 * 4 * 4 * 4 * 4, 0x80);
    for (const Made& m : made)
    {
        SCOPED_TRACE(m.what);
        const TextureID tex = GfxDevice::CreateTextureID();
        if (m.kind == 0)
            device().UploadTexture2D(tex, kTexDim2D, data.data(), data.size(), m.size, m.size,
                                     GetGraphicsFormat(m.format, true), 1, kTextureUploadSRGB);
        else if (m.kind == 1)
            device().UploadTextureCube(tex, data.data(), data.size(), 64, m.size, GetGraphicsFormat(m.format, true), 1,
                                       kTextureUploadSRGB);
        else if (m.kind == 2)
            device().UploadTexture2DArray(tex, data.data(), data.size(), m.size, m.size, 2,
                                          GetGraphicsFormat(m.format, true), 1, kTextureUploadSRGB);
        else
            device().UploadTexture3D(tex, data.data(), data.size(), m.size, m.size, 2,
                                     GetGraphicsFormat(m.format, true), 1, kTextureUploadSRGB);
        auto* texture = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelFormat(), m.pixelFormat);
        device().DeleteTexture(tex);
    }
}

// The device takes the graphics format its caller chose and never reads the
// sRGB upload flag: the linear and sRGB formats of one texture format make
// two pixel formats; a graphics format no texture format uploads as is
// refused with its number and leaves no texture.
TEST_F(GfxDeviceMetalTest, UploadsTakeTheGraphicsFormatTheCallerChose)
{
    struct Row
    {
        const char* what;
        GraphicsFormat format;
        uint32_t flags;
        int size;
        uint32_t pixelFormat;
    };
    const Row rows[] = {
        {"RGBA32 linear", 8, 0, 1, 70},
        {"RGBA32 sRGB", 4, 0, 1, 71},
        {"RGBA32 linear with the sRGB flag", 8, kTextureUploadSRGB, 1, 70},
        {"ETC2 RGB linear", 119, 0, 4, 180},
        {"ETC2 RGB sRGB", 118, 0, 4, 181},
    };
    const std::vector<uint8_t> data(4 * 4 * 4, 0x80);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const TextureID tex = GfxDevice::CreateTextureID();
        device().UploadTexture2D(tex, kTexDim2D, data.data(), data.size(), row.size, row.size, row.format, 1,
                                 row.flags);
        auto* texture = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelFormat(), row.pixelFormat);
        device().DeleteTexture(tex);
    }
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    const TextureID depth = GfxDevice::CreateTextureID();
    device().UploadTexture2D(depth, kTexDim2D, data.data(), 32, 4, 4, kFormatD16_UNorm, 1, 0);
    device().UploadTextureCube(depth, data.data(), data.size(), 8, 1, kFormatD16_UNorm, 1, 0);
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(device().GetNativeTexturePointer(depth), 0u);
    EXPECT_EQ(console, "Metal: graphics format 87 is not supported\nMetal: graphics format 87 is not supported\n");
}

// Uploaded textures are made for sampling, rendering and format views
// (usage 1 + 4 + 16 = 21); a format the device cannot render into
// (compressed ones) leaves out the render-target bit (1 + 16 = 17).
TEST_F(GfxDeviceMetalTest, UploadedTexturesAreMadeForSamplingRenderingAndViews)
{
    ASSERT_TRUE(GetGfxCaps().metalHasTextureUsage);
    struct Row
    {
        int format, size;
        bool cube;
        uint32_t usage;
    };
    const Row rows[] = {
        {kTexFormatRGBA32, 4, false, 21}, {kTexFormatETC2RGB, 4, false, 17}, {kTexFormatRGBA32, 4, true, 21}};
    const std::vector<uint8_t> data(6 * 4 * 4 * 4, 0x40);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.format << (row.cube ? " cube" : ""));
        const TextureID tex = GfxDevice::CreateTextureID();
        if (row.cube)
            device().UploadTextureCube(tex, data.data(), data.size(), data.size() / 6, row.size,
                                       GetGraphicsFormat(row.format, false), 1, 0);
        else
            device().UploadTexture2D(tex, kTexDim2D, data.data(), data.size(), row.size, row.size,
                                     GetGraphicsFormat(row.format, false), 1, 0);
        auto* t = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->usage(), row.usage);
        device().DeleteTexture(tex);
    }
}

// Levels below a format's smallest size are not made: the mip count less
// the levels of a smallest x smallest chain after its first, at least one,
// at most the full chain.
TEST_F(GfxDeviceMetalTest, LevelsBelowAFormatsSmallestSizeAreNotMade)
{
    struct Row
    {
        const char* what;
        bool cube;
        int format;
        int size;
        int mips;
        uint32_t levels;
    };
    const Row rows[] = {
        // 4 x 4 blocks: 16, 8, 4 (2 and 1 dropped).
        {"ETC2 16 x 16, 5 mips", false, kTexFormatETC2RGB, 16, 5, 3},
        {"EAC 8 x 8, 4 mips", false, kTexFormatEACFormat41, 8, 4, 2},
        {"ETC2 one mip", false, kTexFormatETC2RGB, 16, 1, 1},
        {"ETC2 cube 16, 5 mips", true, kTexFormatETC2RGBA8, 16, 5, 3},
        // Smallest size 1: every level.
        {"ASTC 16 x 16, 5 mips", false, kTexFormatASTCRGBA4x4, 16, 5, 5},
        {"RGBA32 16 x 16, 5 mips", false, kTexFormatRGBA32, 16, 5, 5},
        {"RGBA32 more mips than the chain", false, kTexFormatRGBA32, 16, 9, 5},
    };
    const std::vector<uint8_t> data(6 * 16 * 16 * 4 * 2, 0x40);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const TextureID tex = GfxDevice::CreateTextureID();
        if (row.cube)
            device().UploadTextureCube(tex, data.data(), data.size(), data.size() / 6, row.size,
                                       GetGraphicsFormat(row.format, false), row.mips, 0);
        else
            device().UploadTexture2D(tex, kTexDim2D, data.data(), data.size(), row.size, row.size,
                                     GetGraphicsFormat(row.format, false), row.mips, 0);
        auto* texture = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->mipmapLevelCount(), row.levels);
        device().DeleteTexture(tex);
    }
}

// Packed 4:2:2 data (bytes Y0 U Y1 V) is sampled with the pair's shared
// red (V) and blue (U) and each pixel's own green (Y).
TEST_F(GfxDeviceMetalTest, PackedFourTwoTwoDataSamplesItsPairsChannels)
{
    EXPECT_TRUE(GetGfxCaps().SupportsTextureFormat(kTexFormatYUY2));
    const uint8_t pair[4] = {0x40, 0x80, 0xC0, 0x20};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, pair, sizeof pair, 2, 1, GetGraphicsFormat(kTexFormatYUY2, false), 1, 0);
    auto* texture = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), 240u);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device().SetTextureParams(tex, kTexDim2D, nearest);
    const float opaque[4] = {1, 1, 1, 1};
    ClearTo(kBlack);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), tex);
    sheet.SetVector(FastPropertyName("_Tint"), opaque);
    Use(Program(kTextured), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {32, 64, 128, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {32, 192, 128, 255})) << ToString(ReadPixel(device(), 48, 32));
    device().DeleteTexture(tex);
}

// A texture made outside the device is sampled by the id it is registered
// under; registering another under the same id replaces it, and
// unregistering forgets the id (the textures stay their maker's).
TEST_F(GfxDeviceMetalTest, ANativeTextureIsSampledByTheIdItIsRegisteredUnder)
{
    auto* mtlDevice = static_cast<mtl::Device*>(device().GetNativeDevicePointer());
    ASSERT_NE(mtlDevice, nullptr);
    auto make = [&](std::array<uint8_t, 4> texel)
    {
        auto t = mtlDevice->newTexture(mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatRGBA8Unorm, 1, 1, false));
        if (t)
            t->replaceRegion(mtl::Region::Make2D(0, 0, 1, 1), 0, texel.data(), 4);
        return t;
    };
    const std::shared_ptr<mtl::Texture> red = make({255, 0, 0, 255}), blue = make({0, 0, 255, 255});
    ASSERT_TRUE(red && blue);
    const TextureID id = GfxDevice::CreateTextureID();
    auto sample = [&]
    {
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), id);
        sheet.SetVector(FastPropertyName("_Tint"), kWhite);
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        return ReadPixel(device(), 32, 32);
    };
    device().RegisterNativeTexture(id, reinterpret_cast<uintptr_t>(red.get()), kTexDim2D);
    EXPECT_EQ(device().GetNativeTexturePointer(id), reinterpret_cast<uintptr_t>(red.get()));
    EXPECT_TRUE(Near(sample(), {255, 0, 0, 255})) << ToString(sample());
    device().RegisterNativeTexture(id, reinterpret_cast<uintptr_t>(blue.get()), kTexDim2D);
    EXPECT_EQ(device().GetNativeTexturePointer(id), reinterpret_cast<uintptr_t>(blue.get()));
    EXPECT_TRUE(Near(sample(), {0, 0, 255, 255})) << ToString(sample());
    device().UnregisterNativeTexture(id);
    EXPECT_EQ(device().GetNativeTexturePointer(id), 0u);
    EXPECT_EQ(red.use_count(), 1) << "the device held no reference";
}

// A cube array takes its cubes' faces in order, level by level: two cubes
// of 2 x 2 texels, face f of cube c filled with (20 c + 10 f, 200 - 10 f,
// 40 c, 255), read back layer by layer (layer 6 c + f).
TEST_F(GfxDeviceMetalTest, ACubeArrayTakesEveryFaceOfEveryCube)
{
    auto colour = [](int cube, int face) {
        return std::array<uint8_t, 4>{uint8_t(20 * cube + 10 * face), uint8_t(200 - 10 * face), uint8_t(40 * cube),
                                      255};
    };
    std::vector<uint8_t> data;
    for (int cube = 0; cube < 2; ++cube)
        for (int face = 0; face < 6; ++face)
            for (int texel = 0; texel < 4; ++texel)
                for (uint8_t c : colour(cube, face))
                    data.push_back(c);
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTextureCubeArray(tex, data.data(), data.size(), 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                                    0);
    auto* t = reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(tex));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->textureType(), 6u);
    EXPECT_EQ(t->arrayLength(), 2u);
    for (int cube = 0; cube < 2; ++cube)
        for (int face = 0; face < 6; ++face)
        {
            uint8_t texel[4] = {};
            ASSERT_TRUE(t->getBytes(texel, 4, mtl::Region::Make2D(1, 1, 1, 1), 0, uint32_t(6 * cube + face)));
            const std::array<uint8_t, 4> expected = colour(cube, face);
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), std::vector<uint8_t>(expected.begin(), expected.end()))
                << "cube " << cube << " face " << face;
        }
    device().DeleteTexture(tex);
}

// A cross-format copy of a two-level, two-slice array and of a cube face
// reaches every level and slice: each (slice, level) holds its own colour
// and is drawn, through a view of it, into a half-float target of its size.
TEST_F(GfxDeviceMetalTest, CrossFormatCopiesReachEveryLevelAndSliceOfArraysAndCubes)
{
    auto colour = [](uint32_t slice, uint32_t level) {
        return std::array<uint8_t, 4>{uint8_t(40 + 100 * slice), uint8_t(60 * level + 30), uint8_t(200 - 50 * slice),
                                      255};
    };
    auto fill = [&](std::vector<uint8_t>& data, uint32_t slice, uint32_t level, uint32_t texels)
    {
        for (uint32_t i = 0; i < texels; ++i)
            for (uint8_t c : colour(slice, level))
                data.push_back(c);
    };
    // The array: levels one after the other, each with both layers.
    std::vector<uint8_t> array;
    for (uint32_t level = 0; level < 2; ++level)
        for (uint32_t slice = 0; slice < 2; ++slice)
            fill(array, slice, level, (4 >> level) * (4 >> level));
    // The cube: six faces one after the other, each with its two levels.
    std::vector<uint8_t> cube;
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 2; ++level)
            fill(cube, face, level, (4 >> level) * (4 >> level));
    const size_t faceBytes = (16 + 4) * 4;
    const TextureID arrayTex = GfxDevice::CreateTextureID(), cubeTex = GfxDevice::CreateTextureID();
    device().UploadTexture2DArray(arrayTex, array.data(), array.size(), 4, 4, 2,
                                  GetGraphicsFormat(kTexFormatRGBA32, false), 2, 0);
    device().UploadTextureCube(cubeTex, cube.data(), cube.size(), faceBytes, 4,
                               GetGraphicsFormat(kTexFormatRGBA32, false), 2, 0);
    auto texture = [&](TextureID id) { return reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(id)); };
    ASSERT_TRUE(texture(arrayTex) && texture(cubeTex));
    EXPECT_EQ(texture(arrayTex)->textureType(), mtl::kTextureType2DArray);
    EXPECT_EQ(texture(cubeTex)->textureType(), mtl::kTextureTypeCube);
    struct Row
    {
        const char* name;
        TextureID source;
        uint32_t slice, level;
    };
    const Row rows[] = {
        {"array slice 0 level 0", arrayTex, 0, 0}, {"array slice 1 level 0", arrayTex, 1, 0},
        {"array slice 0 level 1", arrayTex, 0, 1}, {"array slice 1 level 1", arrayTex, 1, 1},
        {"cube face 3 level 0", cubeTex, 3, 0},    {"cube face 5 level 1", cubeTex, 5, 1},
    };
    auto toFloat = [](uint16_t h)
    {
        const int exponent = (h >> 10) & 31, mantissa = h & 1023;
        return exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(mantissa | 1024), exponent - 25);
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const uint32_t size = 4 >> row.level;
        const TextureID target = GfxDevice::CreateTextureID();
        RenderSurfaceBase* surface =
            device().CreateRenderColorSurface(target, int(size), int(size), 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(device().CopyTextureElement(row.source, int(row.slice), int(row.level), target, 0, 0));
        device().FinishCommands();
        std::vector<uint16_t> halves(size_t(size) * size * 4);
        ASSERT_TRUE(texture(target)->getBytes(halves.data(), size * 8, mtl::Region::Make2D(0, 0, size, size), 0));
        const std::array<uint8_t, 4> expected = colour(row.slice, row.level);
        for (size_t i = 0; i < halves.size(); ++i)
            ASSERT_NEAR(toFloat(halves[i]) * 255.0f, float(expected[i % 4]), 1.0f) << "texel " << i / 4;
        device().DestroyRenderSurface(surface);
    }
    device().DeleteTexture(arrayTex);
    device().DeleteTexture(cubeTex);
}

TEST(MetalProgramBlob, HostileCodeIsRefusedWithoutReadingPastItsEnd)
{
    // Offset word 12, "vs_main" and its NUL at 4..11, source from 12 on.
    auto make = [](uint32_t offset, const std::string& entryAndSource)
    {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &offset, 4);
        b.insert(b.end(), entryAndSource.begin(), entryAndSource.end());
        return b;
    };
    const std::string good = std::string("vs_main") + '\0' + "void vs_main() {}";
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* entry;
        const char* source;
    };
    const Case cases[] = {
        {"the entry point, then the source", make(12, good), true, "vs_main", "void vs_main() {}"},
        {"one byte of source", make(12, std::string("vs_main") + '\0' + "x"), true, "vs_main", "x"},
        {"an empty entry point", make(5, std::string(1, '\0') + "s"), true, "", "s"},
        {"source offset at the size (33 bytes)", make(33, good), false, "", ""},
        {"source offset past the size", make(0xFFFFFFF0u, good), false, "", ""},
        {"source offset inside the offset word", make(3, good), false, "", ""},
        {"no terminator before the source", make(12, "vs_mainXvoid vs_main() {}"), false, "", ""},
        {"no terminator at all", make(10, "abcdefgh"), false, "", ""},
        {"shorter than the offset word and one byte", {12, 0, 0, 0}, false, "", ""},
        {"empty", {}, false, "", ""},
    };
    for (const Case& c : cases)
    {
        // An exactly sized copy, so a read past its end is caught.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.bytes.size() + (c.bytes.empty() ? 1 : 0)]);
        if (!c.bytes.empty())
            std::memcpy(bytes.get(), c.bytes.data(), c.bytes.size());
        std::string entry, source;
        EXPECT_EQ(ParseMetalProgramBlob(c.bytes.empty() ? nullptr : bytes.get(), c.bytes.size(), &entry, &source), c.ok)
            << c.what;
        EXPECT_EQ(entry, c.entry) << c.what;
        EXPECT_EQ(source, c.source) << c.what;
    }
}

// ---------------------------------------------------------------- compute

namespace
{
// Kernel data: the source, then threads per threadgroup x, y, z.
CoreString KernelData(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::string data = source;
    for (uint32_t v : {x, y, z})
        data.append(reinterpret_cast<const char*>(&v), 4);
    CoreString out(kMemShader);
    out.assign(data.data(), data.size());
    return out;
}

// Every compute buffer's storage starts with its 4-byte counter.
const char* kSquaresKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Result 0
buffer Result { uint counter; uint values[]; };
void computeMain() { uint i = gl_GlobalInvocationID.x; values[i] = i * i; }
)";

// Writes the group counts (2, 1, 1) at data bytes 4 to 15 of its buffer.
const char* kCountsKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Args 0
buffer Args { uint counter; uint values[]; };
void computeMain() { values[1] = 2u; values[2] = 1u; values[3] = 1u; }
)";

// Each pixel of a 16 x 16 image gets (x / 15, y / 15, Tint.b, 1), y the row from the top.
const char* kGradientKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Params 0
#pragma orvex_texture Result 2
layout(rgba8) writeonly uniform highp image2D Result;
uniform Params { vec4 Tint; };
void computeMain()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(Result, p, vec4(float(p.x) / 15.0, float(p.y) / 15.0, Tint.b, 1.0));
}
)";

// Threads whose index is a multiple of 3 append it through the counter.
const char* kAppendKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Items 1
buffer Items { uint counter; uint items[]; };
void computeMain()
{
    uint i = gl_GlobalInvocationID.x;
    if (i % 3u == 0u)
        items[atomicAdd(counter, 1u)] = i;
}
)";

ComputeResourceBindings WrittenBuffer(ComputeBufferID buffer, uint32_t index)
{
    ComputeResourceBindings b;
    b.outputCount = 1;
    b.outputBuffers[0] = buffer;
    b.outputUnits[0] = index;
    return b;
}
} // namespace

TEST_F(GfxDeviceMetalTest, AKernelWritesABufferThatReadsBackExactly)
{
    ASSERT_NE(GetGfxCaps().shaderCaps & 0x4000u, 0u);
    ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    const ComputeBufferID result = device().CreateComputeBuffer(4096, 4, 0);
    ASSERT_NE(result, 0u);
    EXPECT_NE(device().GetNativeComputeBufferPointer(result), 0u);
    EXPECT_EQ(device().GetNativeComputeBufferPointer(result + 100), 0u);
    std::vector<uint32_t> values(1024, 7u);
    device().SetComputeBufferData(result, values.data(), 4096, 0);

    device().SetComputeProgram(squares);
    ASSERT_TRUE(device().HasComputeEncoder());
    device().UpdateComputeResources(WrittenBuffer(result, 0));
    device().DispatchComputeProgram(squares, 1024 / 64, 1, 1);
    EXPECT_FALSE(device().HasComputeEncoder()) << "a dispatch closes its encoder";
    std::fill(values.begin(), values.end(), 0xDEADBEEFu);
    device().GetComputeBufferData(result, values.data(), 4096, 0);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(values[i], i * i) << "entry " << i;
    EXPECT_EQ(values[1023], 1046529u); // 1023 x 1023

    // A second dispatch without SetComputeProgram records nothing.
    std::fill(values.begin(), values.end(), 7u);
    device().SetComputeBufferData(result, values.data(), 0, 0); // size 0: the whole buffer
    device().DispatchComputeProgram(squares, 16, 1, 1);
    device().GetComputeBufferData(result, values.data(), 4096, 0);
    EXPECT_EQ(values[1023], 7u);

    // A read running past the end is cut at the end: of 8 bytes from byte
    // 4092 only the last entry comes back.
    uint32_t probe = 5;
    device().GetComputeBufferData(result, &probe, 8, 4092);
    EXPECT_EQ(probe, 7u);
    device().DestroyComputeProgram(squares);
    EXPECT_EQ(squares, nullptr);
    device().DestroyComputeBuffer(result);
}

TEST_F(GfxDeviceMetalTest, KernelsRunThroughTheThreadedClient)
{
    // The client records the compute calls and the worker plays them on the
    // Metal device; the read back waits for the dispatch.
    GfxDeviceClient* client = NewWithLabel(GfxDeviceClient, kMemGfxDevice, kMemGfxDevice,
                                           GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client->SetRealDevice(m_Device, false);
    GfxDevice& d = *client;
    ComputeProgramHandle squares = d.CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    const ComputeBufferID result = d.CreateComputeBuffer(4096, 4, 0);
    d.SetComputeProgram(squares);
    d.UpdateComputeResources(WrittenBuffer(result, 0));
    d.DispatchComputeProgram(squares, 16, 1, 1);
    std::vector<uint32_t> values(1024, 0);
    d.GetComputeBufferData(result, values.data(), 4096, 0);
    EXPECT_EQ(values[1], 1u);
    EXPECT_EQ(values[1023], 1046529u); // 1023 x 1023
    d.DestroyComputeBuffer(result);
    d.DestroyComputeProgram(squares);
    DeleteWithLabel(client, kMemGfxDevice);
}

TEST_F(GfxDeviceMetalTest, IndirectDispatchReadsItsCountsWhereTheFamilyDoes)
{
    // A kernel writes (2, 1, 1) into the argument buffer, then an indirect
    // dispatch reads it at data offset 4. The CPU copy holds (1, 1, 1) when
    // the dispatch is recorded.
    struct Case
    {
        const char* what;
        bool family3;
        uint32_t lastWritten; // entries 0 .. lastWritten hold i x i
    };
    const Case cases[] = {
        {"GPU family 3: the GPU reads the kernel's counts", true, 127}, // 2 groups of 64
        {"below it: the counts as the call found them", false, 63},     // 1 group
    };
    for (const Case& c : cases)
    {
        if (!c.family3)
            mtl::SetSupportedFeatureSets({mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily2_v1});
        ComputeProgramHandle counts = device().CreateComputeProgram(KernelData(kCountsKernel, 1, 1, 1));
        ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
        ASSERT_TRUE(counts && squares);
        const ComputeBufferID args = device().CreateComputeBuffer(16, 4, kComputeBufferIndirectArgs);
        const ComputeBufferID result = device().CreateComputeBuffer(4096, 4, 0);
        const uint32_t initial[4] = {99, 1, 1, 1};
        device().SetComputeBufferData(args, initial, sizeof initial, 0);
        std::vector<uint32_t> values(1024, 7u);
        device().SetComputeBufferData(result, values.data(), 4096, 0);

        device().SetComputeProgram(counts);
        device().UpdateComputeResources(WrittenBuffer(args, 0));
        device().DispatchComputeProgram(counts, 1, 1, 1);
        device().SetComputeProgram(squares);
        device().UpdateComputeResources(WrittenBuffer(result, 0));
        device().DispatchComputeProgramIndirect(squares, args, 4);
        device().GetComputeBufferData(result, values.data(), 4096, 0);
        EXPECT_EQ(values[c.lastWritten], c.lastWritten * c.lastWritten) << c.what;
        EXPECT_EQ(values[c.lastWritten + 1], 7u) << c.what;

        // Arguments past the buffer's data record nothing and still close the encoder.
        device().SetComputeProgram(squares);
        device().DispatchComputeProgramIndirect(squares, args, 8);
        EXPECT_FALSE(device().HasComputeEncoder()) << c.what;
        device().DestroyComputeProgram(counts);
        device().DestroyComputeProgram(squares);
        device().DestroyComputeBuffer(args);
        device().DestroyComputeBuffer(result);
        mtl::ResetSupportedFeatureSets();
    }
}

TEST_F(GfxDeviceMetalTest, AKernelWritesATextureWithItsConstants)
{
    ComputeProgramHandle gradient = device().CreateComputeProgram(KernelData(kGradientKernel, 8, 8, 1));
    ASSERT_TRUE(gradient);
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(texture, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(surface, nullptr);
    device().SetComputeProgram(gradient);
    const float tint[4] = {0, 0, 0.5f, 0};
    const uint32_t size = sizeof tint, offset = 0;
    const int32_t bind = 0, unbound = -1;
    const ComputeConstantBufferID ids[2] = {0, 0};
    const int32_t binds[2] = {unbound, bind};
    const uint32_t sizes[2] = {size, size}, offsets[2] = {offset, offset};
    device().UpdateComputeConstantBuffers(2, ids, 3, reinterpret_cast<const uint8_t*>(tint), sizes, offsets, binds);
    ComputeResourceBindings b;
    b.outputCount = 1;
    b.outputTextures[0] = texture;
    b.outputUnits[0] = 0x80000000u | 2u;
    device().UpdateComputeResources(b);
    device().DispatchComputeProgram(gradient, 2, 2, 1);

    RenderTargetSetup setup;
    setup.color[0] = surface;
    device().SetRenderTargets(setup);
    // The kernel's rows count from the top, the readback's from the bottom:
    // engine row y is kernel row 15 - y. Bytes: 0.5 x 255 = 127.5 -> 128,
    // 5 / 15 x 255 = 85, 10 / 15 x 255 = 170.
    struct Case
    {
        int x, y;
        std::array<int, 4> expected;
    } cases[] = {
        {0, 0, {0, 255, 128, 255}},
        {15, 0, {255, 255, 128, 255}},
        {0, 15, {0, 0, 128, 255}},
        {5, 5, {85, 170, 128, 255}},
    };
    for (const Case& c : cases)
    {
        const std::array<int, 4> got = ReadPixel(device(), c.x, c.y);
        EXPECT_TRUE(Near(got, c.expected, 1)) << c.x << "," << c.y << ": " << ToString(got);
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
    device().DestroyComputeProgram(gradient);
}

TEST_F(GfxDeviceMetalTest, CountersAppendAndCopyAfterTheirOwnCounter)
{
    ComputeProgramHandle append = device().CreateComputeProgram(KernelData(kAppendKernel, 32, 1, 1));
    ASSERT_TRUE(append);
    const ComputeBufferID items = device().CreateComputeBuffer(128, 4, kComputeBufferAppend);
    const ComputeBufferID copy = device().CreateComputeBuffer(16, 4, 0);
    std::vector<uint8_t> fill(16, 0xEE);
    device().SetComputeBufferData(copy, fill.data(), 16, 0);
    device().SetComputeBufferCounterValue(items, 0);
    device().SetComputeProgram(append);
    device().UpdateComputeResources(WrittenBuffer(items, 1));
    device().DispatchComputeProgram(append, 1, 1, 1);
    // Multiples of 3 in 0 .. 31: 0, 3, ..., 30, eleven of them.
    device().CopyComputeBufferCount(items, copy, 8);
    device().GetComputeBufferData(copy, fill.data(), 16, 0);
    const std::vector<uint8_t> expected = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                           11,   0,    0,    0,    0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(fill, expected);
    std::vector<uint32_t> appended(11);
    device().GetComputeBufferData(items, appended.data(), 44, 0);
    std::sort(appended.begin(), appended.end());
    EXPECT_EQ(appended, (std::vector<uint32_t>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));

    // A counter set by the CPU copies the same way; a copy past the end does nothing.
    device().SetComputeBufferCounterValue(items, 5);
    device().CopyComputeBufferCount(items, copy, 0);
    device().CopyComputeBufferCount(items, copy, 14);
    uint32_t word[4];
    device().GetComputeBufferData(copy, word, 16, 0);
    EXPECT_EQ(word[0], 5u);
    EXPECT_EQ(word[2], 11u);
    EXPECT_EQ(word[3], 0xEEEEEEEEu);
    device().DestroyComputeProgram(append);
    device().DestroyComputeBuffer(items);
    device().DestroyComputeBuffer(copy);
}

// Setting a compute program starts from fresh device state: culling is no
// longer inverted.
TEST_F(GfxDeviceMetalTest, SettingAComputeProgramInvalidatesTheState)
{
    ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    device().SetInvertCulling(true);
    device().SetComputeProgram(squares);
    EXPECT_FALSE(device().GetInvertCulling());
    device().DispatchComputeProgram(squares, 1, 1, 1);
    device().DestroyComputeProgram(squares);
}

TEST_F(GfxDeviceMetalTest, ComputeProgramsAreRefusedWithTheirReasons)
{
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    struct Case
    {
        const char* what;
        std::string source;
        uint32_t x, y, z, limit;
        bool made;
        const char* message; // printed when refused
    };
    const std::string noEntry = "#pragma orvex_function kernel other\nvoid other() {}\n";
    const std::string broken = "#pragma orvex_function kernel computeMain\nvoid computeMain() { undefined(); }\n";
    const Case cases[] = {
        {"8 x 8 x 1 under 512", kSquaresKernel, 8, 8, 1, 512, true, ""},
        {"8 x 8 x 1 over 32", kSquaresKernel, 8, 8, 1, 32, false,
         "Metal: Compute shader has 64 threads in a threadgroup which is more than the supported max of 32 in this "
         "device\n"},
        {"no computeMain", noEntry, 1, 1, 1, 0, false, "Metal: Failed to get shader entry point\n"},
        {"a kernel that does not compile", broken, 1, 1, 1, 0, false, "Metal: Failed to create compute library\n"},
    };
    for (const Case& c : cases)
    {
        console.clear();
        mtl::SetMaxTotalThreadsPerThreadgroup(c.limit);
        ComputeProgramHandle p = device().CreateComputeProgram(KernelData(c.source, c.x, c.y, c.z));
        EXPECT_EQ(p != nullptr, c.made) << c.what;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
        device().DestroyComputeProgram(p);
    }
    mtl::SetMaxTotalThreadsPerThreadgroup(0);
    // Data shorter than the trailer.
    CoreString tiny(kMemShader);
    tiny.assign("abc", 3);
    EXPECT_EQ(device().CreateComputeProgram(tiny), nullptr);
    SetConsolePrintHook(nullptr);
}

TEST_F(GfxDeviceMetalTest, RandomWriteTargetsHoldATextureOrABufferPerIndex)
{
    TextureID t;
    t.m_ID = 42;
    EXPECT_FALSE(device().HasRandomWriteTargets());
    device().SetRandomWriteTargetBuffer(3, 9);
    EXPECT_EQ(device().RandomWriteBuffer(3), 9u);
    device().SetRandomWriteTargetTexture(3, t);
    EXPECT_EQ(device().RandomWriteTexture(3), 42);
    EXPECT_EQ(device().RandomWriteBuffer(3), 0u) << "the texture replaced the buffer";
    EXPECT_EQ(device().HighestRandomWriteIndex(), 3);
    // Indices outside 0 .. 7 only warn.
    device().SetRandomWriteTargetTexture(8, t);
    device().SetRandomWriteTargetTexture(-1, t);
    device().SetRandomWriteTargetBuffer(8, 9);
    EXPECT_EQ(device().HighestRandomWriteIndex(), 3);
    EXPECT_TRUE(device().HasRandomWriteTargets());
    device().ClearRandomWriteTargets();
    EXPECT_FALSE(device().HasRandomWriteTargets());
    EXPECT_EQ(device().HighestRandomWriteIndex(), -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(device().RandomWriteTexture(i) == 0 && device().RandomWriteBuffer(i) == 0u) << i;
}

// Buffer contents given at creation, whole updates and written ranges count
// as uploads per buffer kind with their bytes; a write of nothing does not.
TEST_F(GfxDeviceMetalTest, BufferUploadsAreCountedPerKindWithTheirBytes)
{
    device().ResetFrameStats();
    uint8_t bytes[64] = {};
    GfxBuffer* vertices =
        device().CreateBuffer(GfxBufferDesc{64, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 4}, bytes);
    GfxBuffer* indices =
        device().CreateBuffer(GfxBufferDesc{32, kGfxBufferTargetIndex, kGfxBufferModeDynamic, 2}, nullptr);
    device().UpdateBuffer(indices, bytes);
    void* p = device().BeginBufferWrite(vertices, 0, 16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 12);
    device().EndBufferWrite(vertices, 12);
    ASSERT_NE(device().BeginBufferWrite(vertices, 16, 16), nullptr);
    device().EndBufferWrite(vertices, 0);
    const GfxDeviceFrameStats& stats = device().GetFrameStats();
    EXPECT_EQ(stats.vertexBufferUploads, 2u);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 64u + 12u);
    EXPECT_EQ(stats.indexBufferUploads, 1u);
    EXPECT_EQ(stats.indexBufferUploadBytes, 32u);
    device().DeleteBuffer(vertices);
    device().DeleteBuffer(indices);
}

// Chunks named by handles come from the scratch ring, and each vertex or
// index space given counts as one upload of its bytes.
TEST_F(GfxDeviceMetalTest, HandleChunksCountTheirSpaceAsBufferUploads)
{
    DynamicVBO& vbo = device().GetDynamicVBO();
    device().ResetFrameStats();
    DynamicVBOChunkHandle indexed, plain;
    // 4 vertices of 36 bytes and 6 indices, then 3 vertices without indices.
    ASSERT_TRUE(vbo.GetChunk(36, 4, 6, kPrimitiveTriangles, indexed));
    ASSERT_TRUE(vbo.GetChunk(36, 3, 0, kPrimitiveTriangles, plain));
    const GfxDeviceFrameStats& stats = device().GetFrameStats();
    EXPECT_EQ(stats.vertexBufferUploads, 2u);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 144u + 108u);
    EXPECT_EQ(stats.indexBufferUploads, 1u);
    EXPECT_EQ(stats.indexBufferUploadBytes, 12u);
    vbo.ReleaseChunk(indexed, 4, 6);
    vbo.ReleaseChunk(plain, 3, 0);
}

// ---------------------------------------------------------------- single-pass stereo

namespace
{
Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    std::memset(m.m_Data, 0, sizeof m.m_Data);
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    m.m_Data[12] = x, m.m_Data[13] = y, m.m_Data[14] = z;
    return m;
}

// Reads the draw's stereo block and eye: the eye is the eye index plus the
// instance's parity (instanced mode draws eye 1 as the odd instances); the
// colour is the eye's camera position. The instanced form also places each
// eye in its half of the target by the eye's scale and offset.
const char* kStereoVertex = R"(
#pragma orvex_function vertex vs_main
#pragma orvex_buffer OrvexStereoGlobals 1
#pragma orvex_buffer OrvexStereoEyeIndex 2
layout(location = 0) in vec4 _glesVertex;
uniform OrvexStereoGlobals
{
    mat4 sP[2]; mat4 sV[2]; mat4 sInvV[2]; mat4 sVP[2]; mat4 sCamP[2]; mat4 sCamInvP[2]; mat4 sW2C[2]; mat4 sC2W[2];
    vec4 sCameraPos[2]; vec4 sScaleOffset[2];
};
uniform OrvexStereoEyeIndex { int sEye; };
out vec4 v_color;
void vs_main()
{
    int eye = sEye + gl_InstanceID % 2;
    vec4 p = sVP[eye] * _glesVertex;
#ifdef INSTANCED
    p.x = ((p.x * 0.5 + 0.5) * sScaleOffset[eye].x + sScaleOffset[eye].z) * 2.0 - 1.0;
#endif
    gl_Position = p;
    v_color = vec4(sCameraPos[eye].xyz, 1.0);
}
)";
const char* kStereoFragment = R"(
#pragma orvex_function fragment fs_main
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = v_color; }
)";
} // namespace

// Each item of a buffer draw hands its value and instance count to the
// program stages reading the per-draw block: red is the value, green a
// quarter per instance.
TEST_F(GfxDeviceMetalTest, EachDrawItemHandsItsValueAndInstancesToThePerDrawBlock)
{
    const char* readingVertex = R"(
#pragma orvex_function vertex vs_main
#pragma orvex_buffer OrvexDrawCallInfo 3
layout(location = 0) in vec4 _glesVertex;
uniform OrvexDrawCallInfo { int sValue; int sInstances; };
out vec4 v_color;
void vs_main()
{
    gl_Position = _glesVertex;
    v_color = vec4(float(sValue) / 255.0, float(sInstances) * 0.25, 0.0, 1.0);
}
)";
    const char* plainVertex = R"(
#pragma orvex_function vertex vs_main
layout(location = 0) in vec4 _glesVertex;
out vec4 v_color;
void vs_main() { gl_Position = _glesVertex; v_color = vec4(1.0); }
)";
    const char* plainFragment = R"(
#pragma orvex_function fragment fs_main
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = v_color; }
)";
    const char* readingFragment = R"(
#pragma orvex_function fragment fs_main
#pragma orvex_buffer OrvexDrawCallInfo 2
uniform OrvexDrawCallInfo { int sValue; int sInstances; };
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = vec4(float(sValue) / 255.0, float(sInstances) * 0.25, 0.0, 1.0); }
)";
    struct Case
    {
        const char* what;
        const char* vertex;
        const char* fragment;
        int vertexIndex, fragmentIndex;
    };
    const Case cases[] = {
        {"the vertex stage reads it", readingVertex, plainFragment, 3, -1},
        {"the fragment stage reads it", plainVertex, readingFragment, -1, 2},
    };
    // Two quads in one buffer: the left half, then the right half.
    std::vector<TestVertex> vertices;
    for (const auto& q : {Quad(-1, -1, 0, 1, 0, kWhite), Quad(0, -1, 1, 1, 0, kWhite)})
        vertices.insert(vertices.end(), q.begin(), q.end());
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    GfxBuffer* vb =
        device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * vertices.size()), kGfxBufferTargetVertex,
                                            kGfxBufferModeImmutable, sizeof(TestVertex)},
                              vertices.data());
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
    DrawBuffersRange ranges[2];
    // An instance count of 0 is handed over as 1.
    ranges[0].indexCount = 6;
    ranges[0].vertexCount = 8;
    ranges[0].instanceCount = 0;
    ranges[0].drawCallValue = 51;
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 6;
    ranges[1].vertexCount = 8;
    ranges[1].instanceCount = 3;
    ranges[1].drawCallValue = 102;
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    for (const Case& c : cases)
    {
        GpuProgramMetal* vertex = StageProgram(kShaderGpuProgramMetalVS, "vs_main", c.vertex);
        GpuProgramMetal* fragment = StageProgram(kShaderGpuProgramMetalFS, "fs_main", c.fragment);
        EXPECT_EQ(vertex->DrawCallInfoIndex(), c.vertexIndex) << c.what;
        EXPECT_EQ(fragment->DrawCallInfoIndex(), c.fragmentIndex) << c.what;
        device().SetShaders(vertex, &vertex->Parameters(), nullptr);
        device().SetShaders(fragment, &fragment->Parameters(), nullptr);
        ClearTo(kBlack);
        device().DrawBuffers(ib, &stream, 1, ranges, 2, device().GetVertexDeclaration(TestVertexLayout()));
        // 0.25 x 255 = 63.75 and 0.75 x 255 = 191.25.
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {51, 64, 0, 255}))
            << c.what << ": " << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {102, 191, 0, 255}))
            << c.what << ": " << ToString(ReadPixel(device(), 48, 32));
    }
    device().DeleteBuffer(vb);
    device().DeleteBuffer(ib);
}

TEST_F(GfxDeviceMetalTest, SinglePassStereoDrawsBothEyes)
{
    GpuProgramMetal* plain = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kStereoVertex);
    GpuProgramMetal* instanced =
        StageProgram(kShaderGpuProgramMetalVS, "vs_main", std::string("#define INSTANCED\n") + kStereoVertex);
    GpuProgramMetal* fragment = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kStereoFragment);
    EXPECT_EQ(plain->StereoGlobalsIndex(), 1);
    EXPECT_EQ(plain->StereoEyeIndexIndex(), 2);
    // Per eye: identity projection, a view moving the quad half a clip unit
    // left (eye 0) or right (eye 1), a camera at red (eye 0) or blue (eye 1).
    const Matrix4x4f identity = Translate(0, 0, 0);
    for (int eye = 0; eye < 2; ++eye)
    {
        device().SetStereoMatrix(eye, kStereoMatrixProjection, identity);
        device().SetStereoMatrix(eye, kStereoMatrixView, Translate(eye == 0 ? -0.5f : 0.5f, 0, 0));
        device().SetStereoMatrix(eye, kStereoMatrixCameraToWorld, eye == 0 ? Translate(1, 0, 0) : Translate(0, 0, 1));
    }
    // The monoscopic block follows the device's transforms; its camera is green.
    device().SetProjectionMatrix(identity);
    device().SetViewMatrix(identity);
    device().SetStereoMatrix(2, kStereoMatrixCameraToWorld, Translate(0, 1, 0));
    // The per-eye block agrees with the stereo state the base keeps for every device.
    const StereoGlobalsBlock& metal = device().MetalStereoBlock(1);
    const StereoGlobalsBlock& base = device().GetStereoSupport().block[1];
    EXPECT_EQ(std::memcmp(metal.projection, base.projection, sizeof metal.projection), 0);
    EXPECT_EQ(std::memcmp(metal.viewProjection, base.viewProjection, sizeof metal.viewProjection), 0);
    EXPECT_EQ(std::memcmp(metal.cameraPosition, base.cameraPosition, sizeof metal.cameraPosition), 0);
    device().SetStereoViewport(0, RectInt{0, 0, 32, 64});
    device().SetStereoViewport(1, RectInt{32, 0, 32, 64});

    // The quad spans clip x and y -0.5 .. 0.5. Each eye's view moves it to
    // x -1 .. 0 (eye 0) or 0 .. 1 (eye 1); in its half of the target that is
    // pixels 0 .. 16 (eye 0) and 48 .. 64 (eye 1), rows 16 .. 48.
    struct Probe
    {
        int x, y;
        std::array<int, 4> rgba;
    };
    const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255}, green{0, 255, 0, 255};
    const std::vector<Probe> bothEyes = {{8, 32, red},   {24, 32, black}, {40, 32, black},
                                         {56, 32, blue}, {8, 8, black},   {56, 56, black}};
    struct Case
    {
        const char* what;
        int mode, mask;
        GpuProgramMetal* program;
        std::vector<Probe> probes;
        bool viewportSetInMode = false; // the whole target's viewport set after entering the mode
    };
    const Case cases[] = {
        {"mode 1: each eye in its viewport", 1, 3, plain, bothEyes},
        {"mode 2: the odd instances are eye 1", 2, 3, instanced, bothEyes},
        {"mode 1, left eye only", 1, 1, plain, {{8, 32, red}, {56, 32, black}}},
        {"mode 1, a viewport set inside it waits", 1, 3, plain, bothEyes, true},
        // The hidden right eye gets identity matrices: its quad stays at clip
        // x -0.5 .. 0.5, which its half maps to pixels 40 .. 56.
        {"mode 2, left eye only", 2, 1, instanced, {{8, 32, red}, {44, 32, blue}, {60, 32, black}}},
        // Off: the monoscopic block, eye index 0: an untransformed quad, the monoscopic camera's green.
        {"mode 0", 0, 3, plain, {{32, 32, green}, {8, 32, black}, {56, 32, black}}},
    };
    for (const Case& c : cases)
    {
        device().SetViewport(RectInt{0, 0, 64, 64});
        ClearTo(kBlack);
        device().SetStereoActiveEye(c.mask);
        device().SetSinglePassStereo(c.mode);
        if (c.viewportSetInMode)
            device().SetViewport(RectInt{0, 0, 64, 64});
        device().SetShaders(c.program, &c.program->Parameters(), nullptr);
        device().SetShaders(fragment, &fragment->Parameters(), nullptr);
        DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kWhite));
        device().SetSinglePassStereo(0);
        device().SetViewport(RectInt{0, 0, 64, 64});
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(ReadPixel(device(), p.x, p.y), p.rgba))
                << c.what << " at " << p.x << "," << p.y << ": " << ToString(ReadPixel(device(), p.x, p.y));
        // The right eye's matrices come back for the next case.
        for (int eye = 0; eye < 2; ++eye)
        {
            device().SetStereoMatrix(eye, kStereoMatrixProjection, identity);
            device().SetStereoMatrix(eye, kStereoMatrixView, Translate(eye == 0 ? -0.5f : 0.5f, 0, 0));
        }
    }
    device().SetStereoActiveEye(3);
}

TEST_F(GfxDeviceMetalTest, StereoBlocksAndViewportsFollowTheirOperations)
{
    // Camera-to-world with translation (3, 4, 5) for eye 1: the matrix at
    // 896 + 64, the position {3, 4, 5, 1} at 1024 + 16.
    const Matrix4x4f m = Translate(3, 4, 5);
    device().SetStereoMatrix(1, kStereoMatrixCameraToWorld, m);
    const uint8_t* b1 = reinterpret_cast<const uint8_t*>(&device().MetalStereoBlock(1));
    EXPECT_EQ(std::memcmp(b1 + 960, m.m_Data, 64), 0);
    const float position[4] = {3, 4, 5, 1};
    EXPECT_EQ(std::memcmp(b1 + 1040, position, 16), 0);

    // A monoscopic view: block 0 at 128 and 384 (its projection times V);
    // 256 and block 1 stay.
    device().SetStereoMatrix(2, kStereoMatrixProjection, Translate(0, 0, 0));
    const StereoGlobalsBlock before1 = device().MetalStereoBlock(1);
    float inverseBefore[16];
    std::memcpy(inverseBefore, device().MetalStereoBlock(0).inverseView[0], 64);
    device().SetStereoMatrix(2, kStereoMatrixView, Translate(1, 2, 3));
    const uint8_t* b0 = reinterpret_cast<const uint8_t*>(&device().MetalStereoBlock(0));
    EXPECT_EQ(std::memcmp(b0 + 128, Translate(1, 2, 3).m_Data, 64), 0);
    // The adjusted identity projection keeps x and y and, depth being reversed,
    // maps z to -0.5 z + 0.5 w: times the translation, column 3 is
    // (1, 2, -0.5 x 3 + 0.5, 1).
    const float* vp = device().MetalStereoBlock(0).viewProjection[0];
    EXPECT_FLOAT_EQ(vp[12], 1.0f);
    EXPECT_FLOAT_EQ(vp[13], 2.0f);
    EXPECT_FLOAT_EQ(vp[14], -1.0f);
    EXPECT_FLOAT_EQ(vp[15], 1.0f);
    EXPECT_EQ(std::memcmp(b0 + 256, inverseBefore, 64), 0) << "the inverse view is not touched";
    EXPECT_EQ(std::memcmp(&before1, &device().MetalStereoBlock(1), sizeof before1), 0);

    // An unknown kind stores nothing.
    const StereoGlobalsBlock before0 = device().MetalStereoBlock(0);
    device().SetStereoMatrix(0, kStereoMatrixViewProjection, m);
    EXPECT_EQ(std::memcmp(&before1, &device().MetalStereoBlock(1), sizeof before1), 0);
    EXPECT_EQ(std::memcmp(&before0, &device().MetalStereoBlock(0), sizeof before0), 0);

    // Save, change block 1 twice, restore.
    device().SaveStereoConstants();
    device().SetStereoMatrix(0, kStereoMatrixWorldToCamera, m);
    device().SetStereoMatrix(1, kStereoMatrixCameraProjection, m);
    EXPECT_NE(std::memcmp(&before1, &device().MetalStereoBlock(1), sizeof before1), 0);
    device().RestoreStereoConstants();
    EXPECT_EQ(std::memcmp(&before1, &device().MetalStereoBlock(1), sizeof before1), 0);

    // Viewports: mode 1 applies eye 0's, leaving it restores the one set;
    // leaving mode 2 keeps whatever stands. GetViewport answers the
    // rectangle as set throughout.
    const RectInt set{1, 2, 30, 40}, eye0{0, 0, 32, 64};
    device().SetViewport(set);
    device().SetStereoViewport(0, eye0);
    EXPECT_EQ(device().AppliedViewport().width, 30) << "no single-pass mode: the stereo viewport waits";
    device().SetSinglePassStereo(1);
    EXPECT_EQ(device().AppliedViewport().width, 32);
    EXPECT_EQ(device().GetViewport().width, 30) << "the rectangle as set";
    device().SetViewport(RectInt{3, 4, 20, 20});
    EXPECT_EQ(device().AppliedViewport().width, 32) << "set inside mode 1: it waits";
    EXPECT_EQ(device().GetViewport().width, 20);
    EXPECT_EQ(device().GetViewport().x, 3);
    EXPECT_EQ(device().CurrentStereoEye(), 0);
    device().SetViewport(set);
    device().SetSinglePassStereo(0);
    EXPECT_EQ(device().AppliedViewport().x, 1);
    EXPECT_EQ(device().AppliedViewport().width, 30);
    EXPECT_EQ(device().GetViewport().width, 30);
    EXPECT_EQ(device().CurrentStereoEye(), 2);
    device().SetSinglePassStereo(2);
    device().SetViewport(RectInt{5, 5, 10, 10});
    device().SetSinglePassStereo(0);
    EXPECT_EQ(device().AppliedViewport().x, 5);
    EXPECT_EQ(device().AppliedViewport().width, 10);
    EXPECT_EQ(device().GetViewport().width, 10);
}

// ---------------------------------------------------------------- statistics

TEST_F(GfxDeviceMetalTest, DrawsAndDynamicGeometryAreCountedAsOnOpenGLES)
{
    Use(Program(kColored));
    // One buffer of 12 vertices and 12 indices; `ranges` of it.
    auto draw = [&](const std::vector<DrawBuffersRange>& ranges, bool indexed)
    {
        std::vector<TestVertex> vertices(12, TestVertex{0, 0, 0, 1, 1, 1, 1, 0, 0});
        uint16_t indices[12];
        for (int i = 0; i < 12; ++i)
            indices[i] = uint16_t(i);
        GfxBuffer* vb = device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 12), kGfxBufferTargetVertex,
                                                            kGfxBufferModeImmutable, sizeof(TestVertex)},
                                              vertices.data());
        GfxBuffer* ib = device().CreateBuffer(
            GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
        VertexStreamSource stream{vb, sizeof(TestVertex), 0};
        device().DrawBuffers(indexed ? ib : nullptr, &stream, 1, ranges.data(), int(ranges.size()),
                             device().GetVertexDeclaration(TestVertexLayout()));
        device().DeleteBuffer(vb);
        device().DeleteBuffer(ib);
    };
    auto range = [](int topology, uint32_t count, uint32_t instances, bool indexed)
    {
        DrawBuffersRange r;
        r.topology = topology;
        r.indexCount = indexed ? count : 0;
        r.vertexCount = indexed ? 12 : count;
        r.instanceCount = instances;
        return r;
    };
    struct Row
    {
        const char* name;
        std::function<void()> run;
        uint32_t drawCalls, triangles;
        uint64_t dynamicVertexBytes, dynamicIndexBytes;
        uint32_t vertexChunks, indexChunks;
    };
    const Row rows[] = {
        // (12 / 3 + 6 / 3) x 3 instances.
        {"two triangle ranges, three instances",
         [&] {
             draw({range(kPrimitiveTriangles, 12, 3, true), range(kPrimitiveTriangles, 6, 3, true)}, true);
         },
         2, 18, 0, 0, 0, 0},
        {"a strip of 5 indices", [&] { draw({range(kPrimitiveTriangleStrip, 5, 1, true)}, true); }, 1, 3, 0, 0, 0, 0},
        {"6 line indices", [&] { draw({range(kPrimitiveLines, 6, 1, true)}, true); }, 1, 3, 0, 0, 0, 0},
        {"a line strip of 4 vertices", [&] { draw({range(kPrimitiveLineStrip, 4, 1, false)}, false); }, 1, 3, 0, 0, 0,
         0},
        {"7 points, 2 instances", [&] { draw({range(kPrimitivePoints, 7, 2, false)}, false); }, 1, 14, 0, 0, 0, 0},
        // 4 vertices of 36 bytes and 6 indices of 2 in one chunk each; two triangles.
        {"a dynamic chunk",
         [&]
         {
             DynamicVBO& vbo = device().GetDynamicVBO();
             void* v = nullptr;
             uint16_t* i = nullptr;
             ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), 4, 6, kPrimitiveTriangles, &v, &i));
             const auto quad = Quad(-1, -1, 1, 1, 0, kRed);
             std::memcpy(v, quad.data(), sizeof quad);
             const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
             std::memcpy(i, idx, sizeof idx);
             vbo.ReleaseChunk(4, 6);
             vbo.DrawChunk(TestVertexLayout());
         },
         1, 2, 144, 12, 1, 1},
        // Instanced eyes double the instances: (6 / 3) x 2.
        {"instanced stereo",
         [&]
         {
             device().SetSinglePassStereo(2);
             draw({range(kPrimitiveTriangles, 6, 1, true)}, true);
             device().SetSinglePassStereo(0);
         },
         1, 4, 0, 0, 0, 0},
        // Procedural vertices count as primitives whatever the topology: 6 x 2.
        {"6 procedural vertices, 2 instances", [&] { device().DrawNullGeometry(kPrimitiveTriangles, 6, 2); }, 1, 12, 0,
         0, 0, 0},
        // Side-by-side eyes draw once per eye.
        {"side-by-side stereo",
         [&]
         {
             device().SetSinglePassStereo(1);
             draw({range(kPrimitiveTriangles, 6, 1, true)}, true);
             device().SetSinglePassStereo(0);
         },
         2, 4, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        device().ResetFrameStats();
        row.run();
        const GfxDeviceFrameStats& s = device().GetFrameStats();
        EXPECT_EQ(s.drawCalls, row.drawCalls) << row.name;
        EXPECT_EQ(s.triangles, row.triangles) << row.name;
        EXPECT_EQ(s.primitives, row.triangles) << row.name;
        EXPECT_EQ(s.dynamicVertexBytes, row.dynamicVertexBytes) << row.name;
        EXPECT_EQ(s.dynamicIndexBytes, row.dynamicIndexBytes) << row.name;
        EXPECT_EQ(s.dynamicVertexChunks, row.vertexChunks) << row.name;
        EXPECT_EQ(s.dynamicIndexChunks, row.indexChunks) << row.name;
    }
}

// ---------------------------------------------------------------- procedural and indirect draws

namespace
{
// The 64 x 64 target as a 4 x 4 grid of cells half a clip unit wide: cell
// (column, row) spans clip x -1 + 0.5 column .. -0.5 + 0.5 column and y
// 0.5 - 0.5 row .. 1 - 0.5 row, its centre at pixel (8 + 16 column, 56 - 16
// row) in the engine's bottom-up rows. Procedural vertices make their cell
// from their ids: the column is the instance, the row the vertex id / 6, so
// a draw's first vertex picks its row.
const char* kCellsVertex = R"(
#pragma orvex_function vertex vs_main
const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
                                vec2(0.0, 1.0));
out vec4 v_color;
void vs_main()
{
    vec2 cell = vec2(float(gl_InstanceID), float(gl_VertexID / 6));
    vec2 p = vec2(-1.0 + 0.5 * cell.x, 0.5 - 0.5 * cell.y) + 0.5 * corners[gl_VertexID % 6];
    gl_Position = vec4(p, 0.0, 1.0);
    v_color = vec4(1.0, 0.0, 1.0, 1.0);
}
)";
// Mesh vertices moved half a clip unit right per instance, in their colour.
const char* kInstancedMeshVertex = R"(
#pragma orvex_function vertex vs_main
layout(location = 0) in vec4 _glesVertex;
layout(location = 2) in vec4 _glesColor;
out vec4 v_color;
void vs_main()
{
    gl_Position = vec4(_glesVertex.x + 0.5 * float(gl_InstanceID), _glesVertex.yzw);
    v_color = _glesColor;
}
)";
const char* kColourFragment = R"(
#pragma orvex_function fragment fs_main
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = v_color; }
)";

struct CellProbe
{
    int column, row;
    bool drawn;
};
} // namespace

TEST_F(GfxDeviceMetalTest, ProceduralAndIndirectDrawsFillTheCellsTheirCountsName)
{
    ASSERT_EQ(kShaderChannelColor, 2) << "the mesh program reads the colour at location 2";
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    GpuProgramMetal* mesh = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kInstancedMeshVertex);
    GpuProgramMetal* fragment = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kColourFragment);
    const std::array<int, 4> magenta{255, 0, 255, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};

    // The mesh: cell (0, 2) as a quad (4 vertices, 6 indices), and cell
    // (0, 3) as 6 vertices of two triangles, both green.
    const auto quad = Quad(-1, -0.5f, -0.5f, 0, 0, kGreen);
    const auto low = Quad(-1, -1, -0.5f, -0.5f, 0, kGreen);
    const TestVertex vertices[10] = {quad[0], quad[1], quad[2], quad[3], low[0],
                                     low[1],  low[2],  low[0],  low[2],  low[3]};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = device().CreateBuffer(
        GfxBufferDesc{sizeof vertices, kGfxBufferTargetVertex, kGfxBufferModeImmutable, sizeof(TestVertex)}, vertices);
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
    // Two cells of procedural indices: first 6..11, cell (0, 1), then 0..5,
    // cell (0, 0). Taken as a base vertex, 6 would draw cell (0, 2).
    const uint16_t twoCells[12] = {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5};
    GfxBuffer* twoCellsIb = device().CreateBuffer(
        GfxBufferDesc{sizeof twoCells, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, twoCells);
    VertexDeclaration* declaration = device().GetVertexDeclaration(TestVertexLayout());
    ASSERT_TRUE(vb && ib && twoCellsIb && declaration);

    // Counts in a vertex buffer, 16 bytes each: (6 vertices, 2 instances,
    // first vertex 6, first instance 0) at byte 16.
    const uint32_t vertexArgs[8] = {1, 1, 1, 1, 6, 2, 6, 0};
    GfxBuffer* argsBuffer = device().CreateBuffer(
        GfxBufferDesc{sizeof vertexArgs, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 4}, vertexArgs);
    // Counts in a compute buffer: procedural (6, 1, 0, 0) at data byte 0;
    // indexed (index count 6, 2 instances, first index 0, base vertex 0,
    // first instance 0) at byte 20, behind a 99 that must not be read; and
    // non-indexed (6 vertices, 3 instances, first vertex 4, first instance
    // 0) at byte 44.
    const uint32_t computeArgs[15] = {6, 1, 0, 0, 99, 6, 2, 0, 0, 0, 99, 6, 3, 4, 0};
    const ComputeBufferID args = device().CreateComputeBuffer(sizeof computeArgs, 4, kComputeBufferIndirectArgs);
    device().SetComputeBufferData(args, computeArgs, sizeof computeArgs, 0);

    auto useProcedural = [&]
    {
        device().SetShaders(cells, &cells->Parameters(), nullptr);
        device().SetShaders(fragment, &fragment->Parameters(), nullptr);
    };
    auto useMesh = [&]
    {
        device().SetShaders(mesh, &mesh->Parameters(), nullptr);
        device().SetShaders(fragment, &fragment->Parameters(), nullptr);
    };
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    auto meshRange = [](bool indexed)
    {
        DrawBuffersRange r;
        r.topology = kPrimitiveTriangles;
        r.indexCount = indexed ? 6 : 0;
        r.vertexCount = indexed ? 4 : 6;
        return r;
    };
    struct Row
    {
        const char* what;
        std::function<void()> draw;
        std::array<int, 4> colour;
        std::vector<CellProbe> cells;
        uint32_t drawCalls; // direct draws count, indirect ones do not
    };
    const std::vector<Row> rows = {
        {"6 procedural vertices, instance count 0 draws one",
         [&]
         {
             useProcedural();
             device().DrawNullGeometry(kPrimitiveTriangles, 6, 0);
         },
         magenta,
         {{0, 0, true}, {1, 0, false}, {0, 1, false}},
         1},
        {"12 procedural vertices, 3 instances: two rows of three",
         [&]
         {
             useProcedural();
             device().DrawNullGeometry(kPrimitiveTriangles, 12, 3);
         },
         magenta,
         {{0, 0, true}, {2, 0, true}, {2, 1, true}, {3, 0, false}, {0, 2, false}},
         1},
        {"6 procedural indices, 2 instances",
         [&]
         {
             useProcedural();
             device().DrawNullGeometryIndexed(kPrimitiveTriangles, ib, 6, 2, 0);
         },
         // Indices 0..3 name vertices 0..3: corners 0, 1, 2 and 0, 2, 3
         // (the second triangle's last corner is vertex 3, corner (0, 0)):
         // the lower-right half of each cell.
         magenta,
         {{0, 0, true}, {1, 0, true}, {2, 0, false}},
         1},
        {"6 procedural indices from index 6: the index buffer's second cell, (0, 0)",
         [&]
         {
             useProcedural();
             device().DrawNullGeometryIndexed(kPrimitiveTriangles, twoCellsIb, 6, 1, 6);
         },
         magenta,
         {{0, 0, true}, {0, 1, false}, {0, 2, false}},
         1},
        {"vertex-buffer counts at byte 16: row 1, two instances",
         [&]
         {
             useProcedural();
             device().DrawNullGeometryIndirect(kPrimitiveTriangles, argsBuffer, 16);
         },
         magenta,
         {{0, 1, true}, {1, 1, true}, {2, 1, false}, {0, 0, false}},
         0},
        {"compute-buffer counts at byte 0: one cell",
         [&]
         {
             useProcedural();
             device().DrawNullGeometryFromComputeArgs(kPrimitiveTriangles, args, 0);
         },
         magenta,
         {{0, 0, true}, {1, 0, false}, {0, 1, false}},
         0},
        {"the indexed mesh range with counts at byte 20: two instances",
         [&]
         {
             useMesh();
             device().DrawBuffersIndirect(ib, &stream, 1, meshRange(true), declaration, args, 20);
         },
         green,
         {{0, 2, true}, {1, 2, true}, {2, 2, false}, {0, 3, false}},
         0},
        {"the mesh's vertices 4..9 with counts at byte 44: three instances",
         [&]
         {
             useMesh();
             device().DrawBuffersIndirect(nullptr, &stream, 1, meshRange(false), declaration, args, 44);
         },
         green,
         {{0, 3, true}, {1, 3, true}, {2, 3, true}, {3, 3, false}, {0, 2, false}},
         0},
    };
    struct Family
    {
        const char* what;
        bool family3;
    };
    for (const Family& family : {Family{"read by the GPU", true}, Family{"read on the CPU", false}})
    {
        if (!family.family3)
            mtl::SetSupportedFeatureSets({mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily2_v1});
        for (const Row& row : rows)
        {
            ClearTo(kBlack);
            device().ResetFrameStats();
            row.draw();
            EXPECT_EQ(device().GetFrameStats().drawCalls, row.drawCalls) << row.what;
            for (const CellProbe& p : row.cells)
            {
                // Probe a quarter of a cell right of and below its centre
                // for the indexed procedural case's lower-right halves.
                const int x = 8 + 16 * p.column + 4, y = 56 - 16 * p.row - 4;
                const std::array<int, 4> got = ReadPixel(device(), x, y);
                EXPECT_TRUE(Near(got, p.drawn ? row.colour : black))
                    << family.what << ", " << row.what << ": cell (" << p.column << ", " << p.row << ") "
                    << ToString(got);
            }
        }
        mtl::ResetSupportedFeatureSets();
    }

    // Counts that leave their buffer are refused with the draw's message.
    LogCapture log;
    useProcedural();
    ClearTo(kBlack);
    device().DrawNullGeometryFromComputeArgs(kPrimitiveTriangles, args, 48);
    device().DrawNullGeometryIndirect(kPrimitiveTriangles, argsBuffer, 18);
    useMesh();
    device().DrawBuffersIndirect(ib, &stream, 1, meshRange(true), declaration, args, 44);
    device().DrawBuffersIndirect(ib, &stream, 1, meshRange(true), declaration, args + 100, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 52), black));
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 20), black));
    EXPECT_EQ(log.Take(), "DrawProceduralIndirect arguments lie outside the buffer or are not 4-byte aligned\n"
                          "DrawNullGeometryIndirect arguments lie outside the buffer or are not 4-byte aligned\n"
                          "DrawMeshInstancedIndirect arguments lie outside the buffer or are not 4-byte aligned\n")
        << "an id without a buffer draws nothing and says nothing";

    device().DestroyComputeBuffer(args);
    for (GfxBuffer* b : {vb, ib, twoCellsIb, argsBuffer})
        device().DeleteBuffer(b);
}

// ---------------------------------------------------------------- random-write targets of fragment programs

namespace
{
// Each fragment counts itself into fragment buffer 1 (after the buffer's
// counter) and writes green into fragment texture 2 at its own pixel.
const char* kWritingFragment = R"(
#pragma orvex_function fragment fs_main
#pragma orvex_buffer Hits 1
#pragma orvex_texture Marks 2
buffer Hits { uint counter; uint hits[]; };
layout(rgba8) writeonly uniform highp image2D Marks;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main()
{
    atomicAdd(hits[0], 1u);
    imageStore(Marks, ivec2(gl_FragCoord.xy), vec4(0.0, 1.0, 0.0, 1.0));
    o_color = v_color;
}
)";
} // namespace

TEST_F(GfxDeviceMetalTest, FragmentProgramsWriteTheRandomWriteTargets)
{
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    GpuProgramMetal* writing = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kWritingFragment);
    const ComputeBufferID hits = device().CreateComputeBuffer(8, 4, 0);
    const uint32_t initial[2] = {0, 7};
    device().SetComputeBufferData(hits, initial, sizeof initial, 0);
    const TextureID marks = GfxDevice::CreateTextureID();
    RenderSurfaceBase* marksSurface =
        device().CreateRenderColorSurface(marks, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(marksSurface, nullptr);
    device().SetRandomWriteTargetBuffer(1, hits);
    device().SetRandomWriteTargetTexture(2, marks);

    // Instances 0 and 1 of the procedural cell: cells (0, 0) and (1, 0),
    // 16 x 16 pixels each, 2 x 256 = 512 fragments.
    ClearTo(kBlack);
    device().SetShaders(cells, &cells->Parameters(), nullptr);
    device().SetShaders(writing, &writing->Parameters(), nullptr);
    device().DrawNullGeometry(kPrimitiveTriangles, 6, 2);
    const std::array<int, 4> magenta{255, 0, 255, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 52), magenta)) << "the draw's own colour";
    uint32_t counts[2] = {};
    device().GetComputeBufferData(hits, counts, sizeof counts, 0);
    EXPECT_EQ(counts[0], 512u) << "one count per fragment";
    EXPECT_EQ(counts[1], 7u) << "the entry after the count is untouched";
    device().ClearRandomWriteTargets();

    // The texture holds green where the fragments were and black elsewhere
    // (surfaces start cleared); its rows and the back buffer's agree.
    RenderTargetSetup setup;
    setup.color[0] = marksSurface;
    device().SetRenderTargets(setup);
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 52), green)) << ToString(ReadPixel(device(), 12, 52));
    EXPECT_TRUE(Near(ReadPixel(device(), 28, 52), green)) << ToString(ReadPixel(device(), 28, 52));
    EXPECT_FALSE(Near(ReadPixel(device(), 44, 52), green)) << "cell (2, 0) was not drawn";
    EXPECT_FALSE(Near(ReadPixel(device(), 12, 36), green)) << "cell (0, 1) was not drawn";
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(marksSurface);
    device().DestroyComputeBuffer(hits);
}

namespace
{
// The fragment-stage bindings the encoders were given, in order.
struct FragmentBindings
{
    struct Binding
    {
        uint16_t kind;
        uint32_t index;
        const void* object;
    };
    std::vector<Binding> seen;
    FragmentBindings()
    {
        mtl::SetCommandExecutor(
            [this](const mtl::CommandBuffer& b)
            {
                for (const mtl::RecordedCommand& c : b.m_Recorded)
                    if ((c.kind == mtl::kCmdSetTexture || c.kind == mtl::kCmdSetSampler ||
                         c.kind == mtl::kCmdSetBuffer) &&
                        c.stage == mtl::kStageFragment)
                        seen.push_back(Binding{c.kind, c.index, c.p[0]});
            });
    }
    ~FragmentBindings() { mtl::SetCommandExecutor(nullptr); }
    int Count(uint16_t kind, uint32_t index) const
    {
        int n = 0;
        for (const Binding& b : seen)
            n += b.kind == kind && b.index == index;
        return n;
    }
};
} // namespace

TEST_F(GfxDeviceMetalTest, SettingShadersOpensThePassTheirBlockIsLaidOutFor)
{
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    const TextureID targetTex = GfxDevice::CreateTextureID();
    RenderSurfaceBase* target =
        device().CreateRenderColorSurface(targetTex, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(target, nullptr);
    RenderTargetSetup setup;
    setup.color[0] = target;
    device().SetRenderTargets(setup);
    device().FinishCommands();
    ASSERT_EQ(device().CurrentRenderEncoder(), nullptr) << "no pass is open over the new target yet";
    device().SetShaders(cells, &cells->Parameters(), nullptr);
    EXPECT_NE(device().CurrentRenderEncoder(), nullptr);
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(target);
}

TEST_F(GfxDeviceMetalTest, RandomWriteTargetsReachTheFragmentStageThroughTheTextureAndBufferBindings)
{
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    GpuProgramMetal* writing = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kWritingFragment);
    const ComputeBufferID hits = device().CreateComputeBuffer(8, 4, 0);
    const TextureID marks = GfxDevice::CreateTextureID();
    RenderSurfaceBase* marksSurface =
        device().CreateRenderColorSurface(marks, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(marksSurface, nullptr);
    const void* marksTexture = reinterpret_cast<const void*>(device().GetNativeTexturePointer(marks));
    ASSERT_NE(marksTexture, nullptr);
    ClearTo(kBlack);
    device().FinishCommands();
    {
        FragmentBindings bindings;
        // A texture alone (sampler slot -1) binds at its slot on the open
        // pass at once; a sampled unit waits for a program that samples it.
        GfxTextureParam alone;
        alone.samplerUnit = int32_t(5u | GfxDeviceMetal::kNoSamplerSlot);
        alone.textureID = marks;
        GfxTextureParam sampled;
        sampled.samplerUnit = 6;
        sampled.textureID = marks;
        device().SetShaders(cells, &cells->Parameters(), nullptr); // opens the pass
        ASSERT_NE(device().CurrentRenderEncoder(), nullptr);
        device().SetTextures(kShaderFragment, 1, &alone);
        device().SetTextures(kShaderFragment, 1, &sampled);
        device().FinishCommands();
        EXPECT_EQ(bindings.Count(mtl::kCmdSetTexture, 5), 1);
        EXPECT_EQ(bindings.Count(mtl::kCmdSetSampler, 5), 0);
        EXPECT_EQ(bindings.Count(mtl::kCmdSetTexture, 6), 0);
        EXPECT_EQ(bindings.Count(mtl::kCmdSetSampler, 6), 0);
    }
    {
        FragmentBindings bindings;
        device().SetRandomWriteTargetBuffer(1, hits);
        device().SetRandomWriteTargetTexture(2, marks);
        device().SetShaders(cells, &cells->Parameters(), nullptr);
        device().SetShaders(writing, &writing->Parameters(), nullptr);
        device().DrawNullGeometry(kPrimitiveTriangles, 6, 1);
        device().FinishCommands();
        device().ClearRandomWriteTargets();
        // The program's own texture at 2 is bound first (white, with its
        // sampler); the random-write texture then takes index 2, and the
        // buffer index 1.
        const void* lastAt2 = nullptr;
        for (const FragmentBindings::Binding& b : bindings.seen)
            if (b.kind == mtl::kCmdSetTexture && b.index == 2)
                lastAt2 = b.object;
        EXPECT_EQ(lastAt2, marksTexture);
        EXPECT_EQ(bindings.Count(mtl::kCmdSetBuffer, 1), 1);
    }
    device().DestroyRenderSurface(marksSurface);
    device().DestroyComputeBuffer(hits);
}

namespace
{
// The colour is the first four floats of the buffer property "Palette"
// (after the compute buffer's counter).
const char* kPaletteFragment = R"(
#pragma orvex_function fragment fs_main
#pragma orvex_buffer Palette 3
readonly buffer Palette { uint counter; float values[]; };
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = vec4(values[0], values[1], values[2], values[3]); }
)";
} // namespace

TEST_F(GfxDeviceMetalTest, AFragmentProgramReadsTheBufferItsSheetNames)
{
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    GpuProgramMetal* palette = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kPaletteFragment);
    ASSERT_EQ(palette->Parameters().GetBufferParams().size(), 1u);
    EXPECT_EQ(palette->Parameters().GetBufferParams()[0].binding, 3);
    const ComputeBufferID colours = device().CreateComputeBuffer(16, 4, 0);
    const float orange[4] = {1, 0.5f, 0, 1};
    device().SetComputeBufferData(colours, orange, sizeof orange, 0);
    ShaderPropertySheet sheet;
    sheet.SetBuffer(FastPropertyName("Palette"), colours);
    ShaderPropertySheet material; // holds no buffer: the program keeps the sheet's

    ClearTo(kBlack);
    device().SetShaders(cells, &cells->Parameters(), nullptr);
    device().SetShaders(palette, &palette->Parameters(), &sheet);
    device().ApplyShaderProperties(material);
    device().DrawNullGeometry(kPrimitiveTriangles, 6, 1);
    // 0.5 of 255 is 127.5.
    const std::array<int, 4> got = ReadPixel(device(), 12, 52);
    EXPECT_TRUE(Near(got, {255, 128, 0, 255})) << ToString(got);
    EXPECT_TRUE(Near(ReadPixel(device(), 28, 52), {0, 0, 0, 255})) << "one instance, one cell";

    // Another fragment program in between: back to the palette program
    // without the sheet, its buffer is unbound and the draw is skipped.
    GpuProgramMetal* plain = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kColourFragment);
    ClearTo(kBlack);
    device().SetShaders(cells, &cells->Parameters(), nullptr);
    device().SetShaders(plain, &plain->Parameters(), nullptr);
    device().SetShaders(palette, &palette->Parameters(), &material);
    device().DrawNullGeometry(kPrimitiveTriangles, 6, 1);
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 52), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 12, 52));
    device().DestroyComputeBuffer(colours);
}

namespace
{
// Procedural draw counts for the cells program: 6 vertices, 3 instances.
const char* kDrawCountsKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Args 0
buffer Args { uint counter; uint values[]; };
void computeMain() { values[0] = 6u; values[1] = 3u; values[2] = 0u; values[3] = 0u; }
)";
} // namespace

TEST_F(GfxDeviceMetalTest, AnIndirectDrawReadsTheCountsAKernelWroteWhereTheFamilyDoes)
{
    // The buffer holds (6, 1, 0, 0) when the draw is encoded and the
    // kernel's (6, 3, 0, 0) when the command buffer runs: the GPU's read
    // draws cells (0..2, 0), the CPU's only cell (0, 0).
    struct Case
    {
        const char* what;
        bool family3;
        int cellsDrawn;
    };
    const Case cases[] = {{"GPU family 3: the kernel's counts", true, 3},
                          {"below it: the counts as encoded", false, 1}};
    GpuProgramMetal* cells = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kCellsVertex);
    GpuProgramMetal* fragment = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kColourFragment);
    for (const Case& c : cases)
    {
        if (!c.family3)
            mtl::SetSupportedFeatureSets({mtl::kFeatureSet_iOS_GPUFamily1_v1, mtl::kFeatureSet_iOS_GPUFamily2_v1});
        ComputeProgramHandle counts = device().CreateComputeProgram(KernelData(kDrawCountsKernel, 1, 1, 1));
        ASSERT_TRUE(counts);
        const ComputeBufferID args = device().CreateComputeBuffer(16, 4, kComputeBufferIndirectArgs);
        const uint32_t initial[4] = {6, 1, 0, 0};
        device().SetComputeBufferData(args, initial, sizeof initial, 0);
        ClearTo(kBlack);
        device().SetComputeProgram(counts);
        device().UpdateComputeResources(WrittenBuffer(args, 0));
        device().DispatchComputeProgram(counts, 1, 1, 1);
        device().SetShaders(cells, &cells->Parameters(), nullptr);
        device().SetShaders(fragment, &fragment->Parameters(), nullptr);
        device().DrawNullGeometryFromComputeArgs(kPrimitiveTriangles, args, 0);
        for (int column = 0; column < 4; ++column)
        {
            const std::array<int, 4> got = ReadPixel(device(), 12 + 16 * column, 52);
            const bool drawn = column < c.cellsDrawn;
            EXPECT_TRUE(Near(got, drawn ? std::array<int, 4>{255, 0, 255, 255} : std::array<int, 4>{0, 0, 0, 255}))
                << c.what << ": cell (" << column << ", 0) " << ToString(got);
        }
        device().DestroyComputeProgram(counts);
        device().DestroyComputeBuffer(args);
        mtl::ResetSupportedFeatureSets();
    }
}

namespace
{
// The pipeline and depth-stencil descriptors bound by the committed command
// buffers, in order.
struct BoundStates
{
    std::vector<mtl::RenderPipelineDescriptor> pipelines;
    std::vector<mtl::DepthStencilDescriptor> depthStencils;
    std::vector<uint64_t> fillModes;
    BoundStates()
    {
        mtl::SetCommandExecutor(
            [this](const mtl::CommandBuffer& b)
            {
                for (const mtl::RecordedCommand& c : b.m_Recorded)
                {
                    if (c.kind == mtl::kCmdSetPipeline)
                        pipelines.push_back(static_cast<const mtl::RenderPipelineState*>(c.p[0])->descriptor());
                    else if (c.kind == mtl::kCmdSetDepthStencil)
                        depthStencils.push_back(static_cast<const mtl::DepthStencilState*>(c.p[0])->descriptor());
                    else if (c.kind == mtl::kCmdFillMode)
                        fillModes.push_back(c.u[0]);
                }
            });
    }
    ~BoundStates() { mtl::SetCommandExecutor(nullptr); }
};
} // namespace

TEST_F(GfxDeviceMetalTest, DepthCompareRunsReversedAndEachDepthStateIsLabelled)
{
    ASSERT_TRUE(GetGfxCaps().usesReverseZ);
    ClearTo(kBlack);
    Use(Program(kColored));
    struct Case
    {
        uint8_t engine;
        uint32_t metal;
    };
    // Reversed depth: the near plane stores 1, so "less" (nearer) compares greater.
    const Case cases[] = {
        {kFuncLess, mtl::kCompareGreater},    {kFuncLEqual, mtl::kCompareGreaterEqual},
        {kFuncGreater, mtl::kCompareLess},    {kFuncGEqual, mtl::kCompareLessEqual},
        {kFuncEqual, mtl::kCompareEqual},     {kFuncNotEqual, mtl::kCompareNotEqual},
        {kFuncNever, mtl::kCompareNever},     {kFuncAlways, mtl::kCompareAlways},
        {kFuncDisabled, mtl::kCompareAlways}, {uint8_t(0xFF), mtl::kCompareNever},
    };
    BoundStates bound;
    for (const Case& c : cases)
    {
        SetPlainStates(device(), c.engine, true);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0.5f, kRed));
    }
    device().FinishCommands();
    ASSERT_EQ(bound.depthStencils.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(int(cases[i].engine));
        EXPECT_EQ(bound.depthStencils[i].depthCompareFunction, cases[i].metal);
        EXPECT_TRUE(bound.depthStencils[i].depthWriteEnabled);
        // Numbered by how many states were made before it: one per case here.
        EXPECT_EQ(bound.depthStencils[i].label, "DepthState_#" + std::to_string(i));
    }

    // A perspective projection (near 1, far 10) reaches the device with the
    // near plane at depth 1 and the far plane at 0.
    Matrix4x4f projection;
    std::memset(projection.m_Data, 0, sizeof projection.m_Data);
    const float n = 1, f = 10;
    projection.m_Data[0] = projection.m_Data[5] = 1;
    projection.m_Data[10] = -(f + n) / (f - n);
    projection.m_Data[14] = -2 * f * n / (f - n);
    projection.m_Data[11] = -1;
    device().SetProjectionMatrix(projection);
    const Matrix4x4f m = device().GetDeviceProjectionMatrix();
    for (const float z : {-n, -f})
    {
        const float clipZ = m.m_Data[10] * z + m.m_Data[14], clipW = m.m_Data[11] * z + m.m_Data[15];
        EXPECT_NEAR(clipZ / clipW, z == -n ? 1.0f : 0.0f, 1e-5f) << "view depth " << z;
    }
}

TEST_F(GfxDeviceMetalTest, AWriteMaskTurnsBlendingOnUnlessTheTargetFormatCannotBlend)
{
    Use(Program(kColored));
    const TextureID floatTex = GfxDevice::CreateTextureID();
    RenderSurfaceBase* floatTarget =
        device().CreateRenderColorSurface(floatTex, 16, 16, 1, 1, kTexDim2D, kRTFormatARGBFloat, 0);
    ASSERT_NE(floatTarget, nullptr);
    BlendStateDesc passThrough;
    BlendStateDesc rgbOnly;
    rgbOnly.renderTarget[0].writeMask = 7;
    BlendStateDesc alpha;
    alpha.renderTarget[0].srcBlend = kBlendSrcAlpha;
    alpha.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    BlendStateDesc logical; // an operation Metal lacks adds
    logical.renderTarget[0].blendOp = 15;
    logical.renderTarget[0].writeMask = 3;
    struct Case
    {
        const char* what;
        bool floatTarget;
        const BlendStateDesc* blend;
        bool blending;
        uint32_t writeMask, operation, source, destination;
        bool message;
    };
    const Case cases[] = {
        {"pass-through", false, &passThrough, false, 15, mtl::kBlendOpAdd, mtl::kBlendOne, mtl::kBlendZero, false},
        {"pass-through, mask 7", false, &rgbOnly, true, 7, mtl::kBlendOpAdd, mtl::kBlendOne, mtl::kBlendZero, false},
        {"alpha blending", false, &alpha, true, 15, mtl::kBlendOpAdd, mtl::kBlendSourceAlpha,
         mtl::kBlendOneMinusSourceAlpha, false},
        {"a logical operation", false, &logical, true, 3, mtl::kBlendOpAdd, mtl::kBlendOne, mtl::kBlendZero, false},
        {"mask 7 on 32-bit floats", true, &rgbOnly, false, 15, mtl::kBlendOpAdd, mtl::kBlendOne, mtl::kBlendZero, true},
        {"pass-through on 32-bit floats", true, &passThrough, false, 15, mtl::kBlendOpAdd, mtl::kBlendOne,
         mtl::kBlendZero, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTargetSetup rt;
        rt.color[0] = c.floatTarget ? floatTarget : device().GetBackBufferColorSurface();
        if (!c.floatTarget)
            rt.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(rt);
        device().SetViewport(RectInt{0, 0, 16, 16});
        device().SetBlendState(device().CreateBlendState(*c.blend));
        std::string console;
        SetConsolePrintHook(
            [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
        BoundStates bound;
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0.5f, kRed));
        device().FinishCommands();
        SetConsolePrintHook(nullptr);
        ASSERT_EQ(bound.pipelines.size(), 1u);
        const mtl::ColorAttachmentDescriptor& a = bound.pipelines[0].colorAttachments[0];
        EXPECT_EQ(a.pixelFormat,
                  c.floatTarget ? uint32_t(mtl::kPixelFormatRGBA32Float) : uint32_t(mtl::kPixelFormatBGRA8Unorm));
        EXPECT_EQ(a.blendingEnabled, c.blending);
        EXPECT_EQ(a.writeMask, c.writeMask);
        EXPECT_EQ(a.rgbBlendOperation, c.operation);
        EXPECT_EQ(a.alphaBlendOperation, c.operation);
        EXPECT_EQ(a.sourceRGBBlendFactor, c.source);
        EXPECT_EQ(a.destinationRGBBlendFactor, c.destination);
        EXPECT_EQ(console, c.message ? "Metal: Blending not supported for format 125\n" : "");
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(floatTarget);
}

TEST_F(GfxDeviceMetalTest, WireframeSetsTheEncodersTriangleFillMode)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    BoundStates bound;
    for (const bool wireframe : {true, false})
    {
        device().SetWireframe(wireframe);
        EXPECT_EQ(device().GetWireframe(), wireframe);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0.5f, kRed));
    }
    device().FinishCommands();
    EXPECT_EQ(bound.fillModes, (std::vector<uint64_t>{mtl::kFillModeLines, mtl::kFillModeFill}));
}

namespace
{
// What the encoder of one draw was given, by its recorded commands.
struct DrawStates
{
    int pipelineBinds = 0, depthStencilBinds = 0, stencilReferences = 0;
    std::vector<mtl::DepthStencilDescriptor> depthStencils;
    DrawStates()
    {
        mtl::SetCommandExecutor(
            [this](const mtl::CommandBuffer& b)
            {
                for (const mtl::RecordedCommand& c : b.m_Recorded)
                    if (c.kind == mtl::kCmdSetPipeline)
                        ++pipelineBinds;
                    else if (c.kind == mtl::kCmdSetDepthStencil)
                    {
                        ++depthStencilBinds;
                        depthStencils.push_back(static_cast<const mtl::DepthStencilState*>(c.p[0])->descriptor());
                    }
                    else if (c.kind == mtl::kCmdStencilRef)
                        ++stencilReferences;
            });
    }
    ~DrawStates() { mtl::SetCommandExecutor(nullptr); }
};

// The test quad through `strides.size()` streams of one buffer, each with its stride.
void DrawQuadThroughStreams(GfxDevice& device, const std::vector<uint32_t>& strides)
{
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    const auto quad = Quad(-1, -1, 1, 1, 0.5f, kRed);
    GfxBufferDesc vbDesc{uint32_t(sizeof(TestVertex) * 4), kGfxBufferTargetVertex, kGfxBufferModeImmutable,
                         sizeof(TestVertex)};
    GfxBufferDesc ibDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2};
    GfxBuffer* vb = device.CreateBuffer(vbDesc, quad.data());
    GfxBuffer* ib = device.CreateBuffer(ibDesc, kIndices);
    std::vector<VertexStreamSource> streams;
    for (uint32_t stride : strides)
        streams.push_back(VertexStreamSource{vb, stride, 0});
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    device.DrawBuffers(ib, streams.data(), int(streams.size()), &range, 1,
                       device.GetVertexDeclaration(TestVertexLayout()));
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
}
} // namespace

TEST_F(GfxDeviceMetalTest, PipelineAndDepthStencilKeysHoldWhatTheirStatesAreMadeFrom)
{
    const uint32_t stride = sizeof(TestVertex);
    const TextureID colorOnlyTex = GfxDevice::CreateTextureID();
    RenderSurfaceBase* colorOnly =
        device().CreateRenderColorSurface(colorOnlyTex, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(colorOnly, nullptr);
    StencilStateDesc backOnly;
    backOnly.stencilEnable = true;
    backOnly.stencilFuncFront = 0;
    backOnly.stencilPassOpFront = 2; // replace, were there a front descriptor
    backOnly.stencilFuncBack = kFuncEqual;
    struct Row
    {
        const char* name;
        std::vector<uint32_t> first, second; // the two draws' stream strides
        bool withoutDepth, backOnlyStencil;
        size_t pipelinesMade;
        int depthStencilBinds;
    };
    const Row rows[] = {
        {"stream 2's stride differs", {stride, 16, 16}, {stride, 16, 32}, false, false, 2, 1},
        {"streams 4 and beyond differ", {stride, 16, 16, 16, 16, 16}, {stride, 16, 16, 16, 64, 48}, false, false, 1, 1},
        {"no depth surface", {stride}, {stride}, true, false, 1, 0},
        {"a stencil state whose front compare is 0", {stride}, {stride}, false, true, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RenderTargetSetup setup;
        setup.color[0] = row.withoutDepth ? colorOnly : device().GetBackBufferColorSurface();
        setup.depth = row.withoutDepth ? nullptr : device().GetBackBufferDepthSurface();
        device().SetRenderTargets(setup);
        SetPlainStates(device(), kFuncLEqual, true);
        if (row.backOnlyStencil)
            device().SetStencilState(device().CreateStencilState(backOnly), 1);
        // A fresh pass, and a fresh vertex program, so that every row makes its own pipelines.
        device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        const Stages p = Program(kColored);
        Use(p);
        const size_t before = device().PipelineCount();
        DrawStates states;
        DrawQuadThroughStreams(device(), row.first);
        DrawQuadThroughStreams(device(), row.second);
        device().FinishCommands();
        EXPECT_EQ(device().PipelineCount() - before, row.pipelinesMade);
        EXPECT_EQ(states.pipelineBinds, int(row.pipelinesMade)) << "a pipeline is bound again only when it changes";
        EXPECT_EQ(states.depthStencilBinds, row.depthStencilBinds);
        EXPECT_GE(states.stencilReferences, 1) << "the stencil reference is set with or without depth";
        if (row.backOnlyStencil)
        {
            ASSERT_EQ(states.depthStencils.size(), 1u);
            const mtl::DepthStencilDescriptor& d = states.depthStencils[0];
            EXPECT_TRUE(d.stencilEnabled);
            EXPECT_EQ(d.frontFaceStencil, mtl::StencilDescriptor{}) << "no front descriptor";
            EXPECT_EQ(d.backFaceStencil.stencilCompareFunction, uint32_t(mtl::kCompareEqual));
            EXPECT_TRUE(d.depthWriteEnabled);
        }
        device().SetStencilState(device().CreateStencilState(StencilStateDesc{}), 0);
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(colorOnly);
}

// Each channel format and dimension takes its Metal vertex format (the
// platform's numbers: UChar2 1 ... UInt4 39); a one-component half has none:
// its pipeline is refused, reported once, and nothing is drawn.
TEST_F(GfxDeviceMetalTest, ChannelFormatsTakeTheirVertexFormats)
{
    struct Row
    {
        uint8_t format, dimension;
        uint32_t expected;
    };
    const Row rows[] = {
        {kVertexFormatFloat, 3, 30},   {kVertexFormatFloat16, 3, 26}, {kVertexFormatColor, 3, 8},
        {kVertexFormatUNorm8, 2, 7},   {kVertexFormatSNorm8, 2, 10},  {kVertexFormatSNorm8, 3, 11},
        {kVertexFormatUNorm16, 3, 20}, {kVertexFormatSNorm16, 3, 23}, {kVertexFormatUInt8, 4, 3},
        {kVertexFormatSInt8, 2, 4},    {kVertexFormatUInt16, 3, 14},  {kVertexFormatSInt16, 4, 18},
        {kVertexFormatUInt32, 1, 36},  {kVertexFormatSInt32, 3, 34},
    };
    Use(Program(kColored));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << int(row.format) << " x " << int(row.dimension));
        VertexChannelsLayout layout = TestVertexLayout();
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, row.format, row.dimension};
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite), 1, &layout);
        ASSERT_NE(device().LastPipeline(), nullptr);
        const auto& vd = device().LastPipeline()->descriptor().vertexDescriptor;
        ASSERT_NE(vd, nullptr);
        EXPECT_EQ(vd->attributes[kShaderChannelColor].format, row.expected);
    }
    // Three normalised bytes of the colour's first float 1.0 (00 00 80 3F):
    // (0, 0, 128) with alpha 1, the fourth byte unread.
    ClearTo(kBlack);
    VertexChannelsLayout layout = TestVertexLayout();
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8, 3};
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite), 1, &layout);
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 0, 128, 255})) << ToString(ReadPixel(device(), 32, 32));

    ClearTo(kBlack);
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat16, 1};
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite), 1, &layout);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite), 1, &layout);
    device().FinishCommands();
    SetConsolePrintHook(nullptr);
    const std::string head = "Metal: Error creating pipeline state (";
    EXPECT_EQ(console.rfind(head), 0u) << console;
    EXPECT_EQ(console.find(head, 1), std::string::npos) << "reported once";
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
}

// A render pipeline is labelled with its fragment program's name.
TEST_F(GfxDeviceMetalTest, APipelineTakesItsFragmentProgramsName)
{
    const Stages p = Program(kColored);
    p.vertex->name = "sprite vertex";
    p.fragment->name = "sprite fragment";
    Use(p);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    ASSERT_NE(device().LastPipeline(), nullptr);
    EXPECT_EQ(device().LastPipeline()->descriptor().label, "sprite fragment");
}

TEST_F(GfxDeviceMetalTest, APipelineThatCannotBeMadeIsReportedOnceWithItsReason)
{
    // A stride of 8 bytes is shorter than the colour channel at byte 12.
    Use(Program(kColored));
    std::string console;
    SetConsolePrintHook(
        [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
    for (int i = 0; i < 2; ++i)
        DrawQuadThroughStreams(device(), {8});
    device().FinishCommands();
    SetConsolePrintHook(nullptr);
    const std::string head = "Metal: Error creating pipeline state (";
    ASSERT_EQ(console.rfind(head), 0u) << console;
    EXPECT_EQ(console.find(head, 1), std::string::npos) << "reported once";
    EXPECT_NE(console.find("): The render pipeline state could not be made.\nattribute "), std::string::npos)
        << console;
    EXPECT_NE(console.find("runs past its buffer's stride"), std::string::npos) << "the reason follows";
}

namespace
{
// The first sub-pass's colour, read as input 0 and turned: (r, g, b) -> (g, r, 1 - b).
const char* kReadsInput = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
varying vec2 v_uv;
void main() { gl_Position = _glesVertex; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _OrvexFBInput0;
varying vec2 v_uv;
void main() { vec4 c = texture2D(_OrvexFBInput0, v_uv); gl_FragColor = vec4(c.g, c.r, 1.0 - c.b, 1.0); }
#endif
)";

// The same reading in the form a native pass runs it: the input is what
// the attachment the remap key names holds under the fragment (the GL's
// framebuffer fetch underneath), the output goes to the attachment the key
// names for it.
const char* kFetchesInput = R"(
#pragma orvex_function fragment fs_main
#pragma orvex_color_input orvex_gbuffer XLT_REMAP_I[0]
layout(location = XLT_REMAP_O[0]) out mediump vec4 orvex_FragColor;
void fs_main() { vec4 c = orvex_gbuffer; orvex_FragColor = vec4(c.g, c.r, 1.0 - c.b, 1.0); }
)";

ShaderPropertySheet* s_PassGlobals = nullptr;
ShaderPropertySheet* PassGlobals()
{
    return s_PassGlobals;
}
} // namespace

TEST_F(GfxDeviceMetalTest, TwoSubPassesWithAnInputAttachmentMatchTheSceneDrawnWithTargetChanges)
{
    ShaderPropertySheet globals;
    s_PassGlobals = &globals;
    SetGfxGlobalPropertySheetQuery(PassGlobals);
    const Stages colored = Program(kColored);
    const Stages reads = Program(kReadsInput);
    const Stages fetches = {reads.vertex, StageProgram(kShaderGpuProgramMetalFS, "fs_main", kFetchesInput)};
    const float sky[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    struct Targets
    {
        TextureID gbufferTexture = GfxDevice::CreateTextureID();
        RenderSurfaceBase* gbuffer;
        RenderSurfaceBase* final;
        RenderSurfaceBase* depth;
    };
    auto make = [&]
    {
        Targets t;
        t.gbuffer = device().CreateRenderColorSurface(t.gbufferTexture, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        t.final = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 64, 64, 1, 1, kTexDim2D,
                                                    kRTFormatARGB32, 0);
        t.depth = device().CreateRenderDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, 1, 0);
        return t;
    };
    // Depths as reversed clip z (1 - depth): red in front at 0.25, green
    // behind at 0.75, and the second sub-pass's blue half between at 0.5.
    auto drawFirst = [&]
    {
        Use(colored);
        SetPlainStates(device(), kFuncLess, true);
        DrawQuad(device(), Quad(-1, -1, 0, 1, 1.0f - 0.25f, kRed));
        DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.75f, kGreen));
    };
    auto drawSecond = [&](const Stages& reading, const ShaderPropertySheet& inputs)
    {
        SetPlainStates(device());
        Use(reading, &inputs);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0.5f, kBlack));
        Use(colored);
        SetPlainStates(device(), kFuncLess, false);
        DrawQuad(device(), Quad(-1, -1, 1, 0, 1.0f - 0.5f, kBlue));
    };
    auto capture = [&](RenderSurfaceBase* surface)
    {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        device().SetRenderTargets(setup);
        std::vector<uint8_t> pixels(64 * 64 * 4);
        EXPECT_TRUE(ReadTarget(device(), 0, 0, 64, 64, pixels.data()));
        return pixels;
    };

    Targets pass = make();
    ASSERT_TRUE(pass.gbuffer && pass.final && pass.depth);
    RenderPassSetup setup;
    RenderPassAttachment g, f, d;
    g.surface = pass.gbuffer;
    g.loadAction = 1;
    g.storeAction = 3;
    std::copy(sky, sky + 4, g.clearValue);
    f.surface = pass.final;
    f.loadAction = 1;
    std::copy(kBlack, kBlack + 4, f.clearValue);
    d.surface = pass.depth;
    d.loadAction = 1;
    d.storeAction = 3;
    d.SetDepthClear(1.0f, 0);
    setup.attachments.push_back(g);
    setup.attachments.push_back(f);
    setup.attachments.push_back(d);
    setup.depthAttachment = 2;
    RenderSubPass first, second;
    first.colorAttachments.push_back(0);
    second.colorAttachments.push_back(1);
    second.inputAttachments.push_back(0);
    setup.subPasses.push_back(first);
    setup.subPasses.push_back(second);
    LogCapture log;
    BeginRenderPass(device(), setup);
    drawFirst();
    // All three attachments are bound at once; the sub-passes only change
    // the remap key: the second reads attachment 0 and writes attachment 1.
    EXPECT_EQ(device().RemapKey(), 0x7654321076543210ull);
    NextSubPass(device());
    EXPECT_EQ(device().RemapKey(), 0x7654321176543210ull);
    drawSecond(fetches, globals);
    EndRenderPass(device());
    EXPECT_EQ(device().RemapKey(), kMetalNoRemapKey);
    TextureID published;
    int32_t dimension = 0;
    EXPECT_FALSE(globals.GetTexture(FastPropertyName("_OrvexFBInput0"), &published, &dimension))
        << "a native pass publishes no input textures";
    const std::vector<uint8_t> viaPass = capture(pass.final);

    Targets plain = make();
    RenderTargetSetup one;
    one.color[0] = plain.gbuffer;
    one.depth = plain.depth;
    device().SetRenderTargets(one);
    device().Clear(kGfxClearAll, sky, 1.0f, 0);
    drawFirst();
    RenderTargetSetup two;
    two.color[0] = plain.final;
    two.depth = plain.depth;
    device().SetRenderTargets(two);
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    ShaderPropertySheet inputs;
    inputs.SetTexture(FastPropertyName("_OrvexFBInput0"), plain.gbufferTexture);
    drawSecond(reads, inputs);
    const std::vector<uint8_t> viaTargets = capture(plain.final);
    SetGfxGlobalPropertySheetQuery(nullptr);
    s_PassGlobals = nullptr;
    EXPECT_TRUE(log.messages.empty()) << log.Take();

    int differing = 0;
    for (size_t i = 0; i < viaPass.size(); ++i)
        if (std::abs(int(viaPass[i]) - int(viaTargets[i])) > 2)
            ++differing;
    EXPECT_EQ(differing, 0) << "channels off by more than 2";
    auto at = [&](int x, int y)
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return std::array<int, 4>{viaPass[i], viaPass[i + 1], viaPass[i + 2], viaPass[i + 3]};
    };
    // Worked out by hand, as on OpenGL ES: red turned to (0, 1, 1) on the
    // left, green to (1, 0, 1) on the right, blue only below on the right.
    EXPECT_TRUE(Near(at(16, 48), {0, 255, 255, 255})) << ToString(at(16, 48));
    EXPECT_TRUE(Near(at(48, 48), {255, 0, 255, 255})) << ToString(at(48, 48));
    EXPECT_TRUE(Near(at(16, 16), {0, 255, 255, 255})) << ToString(at(16, 16));
    EXPECT_TRUE(Near(at(48, 16), {0, 0, 255, 255})) << ToString(at(48, 16));
    for (Targets* t : {&pass, &plain})
    {
        device().DestroyRenderSurface(t->gbuffer);
        device().DestroyRenderSurface(t->final);
        device().DestroyRenderSurface(t->depth);
    }
}

// The remap key of a sub-pass, worked out by hand: eight 4-bit fields per
// word (field k at bits 4k, unused fields k), inputs in the low word and
// outputs in the high word, numbered without the depth attachment.
TEST_F(GfxDeviceMetalTest, SubPassesRenumberTheirAttachmentsWithoutTheDepthAttachment)
{
    struct Pass
    {
        const char* kinds; // 'C' colour, 'D' depth, one letter per attachment
        std::vector<int32_t> inputs, colors;
    };
    struct Case
    {
        const char* what;
        std::vector<Pass> passes; // run in order; the key is read in the last
        uint64_t key;
    };
    const Case cases[] = {
        {"no depth: indices as given", {{"CCC", {2}, {0, 1}}}, 0x7654321076543212ull},
        {"depth at 1: later attachments one lower", {{"CDCC", {3, 0}, {3}}}, 0x7654321276543202ull},
        {"an input naming the depth attachment reads slot 7, one lower", {{"CDC", {1}, {2}}}, 0x7654321176543216ull},
        {"a pass without depth after one with depth at 1 is not shifted",
         {{"CDC", {}, {2}}, {"CCC", {}, {2}}},
         0x7654321276543210ull},
    };
    for (const Case& c : cases)
    {
        std::vector<RenderSurfaceBase*> made;
        for (size_t p = 0; p < c.passes.size(); ++p)
        {
            const Pass& pass = c.passes[p];
            RenderPassSetup setup;
            for (const char* k = pass.kinds; *k; ++k)
            {
                RenderPassAttachment a;
                a.surface = *k == 'D' ? device().CreateRenderDepthSurface(TextureID(), 4, 4, 1, kTexDim2D, 1, 0)
                                      : device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1,
                                                                          kTexDim2D, kRTFormatARGB32, 0);
                ASSERT_NE(a.surface, nullptr) << c.what;
                made.push_back(a.surface);
                if (*k == 'D')
                    setup.depthAttachment = int32_t(setup.attachments.size());
                setup.attachments.push_back(a);
            }
            RenderSubPass sub;
            for (int32_t i : pass.inputs)
                sub.inputAttachments.push_back(i);
            for (int32_t i : pass.colors)
                sub.colorAttachments.push_back(i);
            setup.subPasses.push_back(sub);
            LogCapture log;
            BeginRenderPass(device(), setup);
            EXPECT_TRUE(log.messages.empty()) << c.what << ": " << log.Take();
            if (p + 1 == c.passes.size())
            {
                EXPECT_EQ(device().RemapKey(), c.key) << c.what << std::hex << ": " << device().RemapKey();
            }
            EndRenderPass(device());
            EXPECT_EQ(device().RemapKey(), kMetalNoRemapKey) << c.what;
        }
        for (RenderSurfaceBase* s : made)
            device().DestroyRenderSurface(s);
    }
}

// Copies between render textures of two formats, read back as raw bytes of
// the first texel of the destination and of texel (3, 3). Values by hand:
// half 1.0 is 0x3C00 and 0.5 is 0x3800; RGBA8 (255, 128, 0, 255) lies in a
// BGRA8 texture as (0, 128, 255, 255) when drawn.
TEST_F(GfxDeviceMetalTest, CopiesAcrossFormatsGoThroughAViewOrAreDrawn)
{
    auto bytes = [](std::initializer_list<int> v)
    {
        std::vector<uint8_t> out;
        for (int b : v)
            out.push_back(uint8_t(b));
        return out;
    };
    struct Case
    {
        const char* what;
        int sourceFormat, destinationFormat;
        float sourceClear[4], destinationClear[4];
        bool region;                      // a region copy of texels (0,0)-(1,1) to (2,2)
        std::vector<uint8_t> first, last; // texel (0, 0) and texel (3, 3)
    };
    const Case cases[] = {
        {"RGBA8 into RGBA8 is direct",
         7,
         7,
         {1, 0.5f, 0, 1},
         {0, 0, 0, 0},
         false,
         bytes({255, 128, 0, 255}),
         bytes({255, 128, 0, 255})},
        {"RGBA8 into BGRA8 (both plain colour formats) is drawn",
         7,
         0,
         {1, 0.5f, 0, 1},
         {0, 0, 0, 0},
         false,
         bytes({0, 128, 255, 255}),
         bytes({0, 128, 255, 255})},
        {"half floats into 16-bit integers go through a view: the bits stay",
         2,
         24,
         {1, 0.5f, 0, 1},
         {2, 1, 0, 1},
         false,
         bytes({0x00, 0x3C, 0x00, 0x38, 0, 0, 0x00, 0x3C}),
         bytes({0x00, 0x3C, 0x00, 0x38, 0, 0, 0x00, 0x3C})},
        {"a region copy into another format goes through a view and keeps the rest",
         7,
         14,
         {1, 0.5f, 0, 1},
         {0.25f, 0, 0, 0},
         true,
         bytes({0x00, 0x00, 0x80, 0x3E}),
         bytes({255, 128, 0, 255})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID sourceId = GfxDevice::CreateTextureID(), destinationId = GfxDevice::CreateTextureID();
        RenderSurfaceBase* source =
            device().CreateRenderColorSurface(sourceId, 4, 4, 1, 1, kTexDim2D, c.sourceFormat, 0);
        RenderSurfaceBase* destination =
            device().CreateRenderColorSurface(destinationId, 4, 4, 1, 1, kTexDim2D, c.destinationFormat, 0);
        ASSERT_TRUE(source && destination);
        for (auto [surface, clear] : {std::pair{source, c.sourceClear}, std::pair{destination, c.destinationClear}})
        {
            RenderTargetSetup setup;
            setup.color[0] = surface;
            device().SetRenderTargets(setup);
            device().Clear(kGfxClearColor, clear, 1.0f, 0);
        }
        if (c.region)
            EXPECT_TRUE(device().CopyTextureRegion(sourceId, 0, 0, 0, 0, 2, 2, destinationId, 0, 0, 2, 2));
        else
            device().CopyTexture(sourceId, destinationId);
        device().FinishCommands();
        auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(destination));
        ASSERT_NE(texture, nullptr);
        const size_t texel = c.first.size();
        std::vector<uint8_t> first(texel), last(texel);
        ASSERT_TRUE(texture->getBytes(first.data(), uint32_t(texel), mtl::Region::Make2D(0, 0, 1, 1), 0));
        ASSERT_TRUE(texture->getBytes(last.data(), uint32_t(texel), mtl::Region::Make2D(3, 3, 1, 1), 0));
        for (size_t i = 0; i < texel; ++i)
        {
            // Drawn normalised channels may round either way by one.
            EXPECT_LE(std::abs(int(first[i]) - int(c.first[i])), 1) << "texel (0, 0) byte " << i;
            EXPECT_LE(std::abs(int(last[i]) - int(c.last[i])), 1) << "texel (3, 3) byte " << i;
        }
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(source);
        device().DestroyRenderSurface(destination);
    }
}

// An attachment's clear applies when its pass first opens: a pass opened
// again inside the render pass (here by a depth clear) keeps what was drawn.
TEST_F(GfxDeviceMetalTest, ANativePassOpenedAgainKeepsWhatItsFirstOpeningDrew)
{
    const Stages colored = Program(kColored);
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(TextureID(), 64, 64, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(color && depth);
    RenderPassSetup setup;
    RenderPassAttachment c, d;
    c.surface = color;
    c.loadAction = 1;
    std::copy(kBlue, kBlue + 4, c.clearValue);
    d.surface = depth;
    d.loadAction = 1;
    d.SetDepthClear(1.0f, 0);
    setup.attachments.push_back(c);
    setup.attachments.push_back(d);
    setup.depthAttachment = 1;
    RenderSubPass only;
    only.colorAttachments.push_back(0);
    setup.subPasses.push_back(only);
    BeginRenderPass(device(), setup);
    Use(colored);
    SetPlainStates(device());
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0.5f, kRed));
    device().Clear(kGfxClearDepth, kBlack, 1.0f, 0);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0.5f, kGreen));
    EndRenderPass(device());
    RenderTargetSetup read;
    read.color[0] = color;
    device().SetRenderTargets(read);
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 48, 32));
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
}

// A mip level past the target's last renders into its last level.
TEST_F(GfxDeviceMetalTest, AMipLevelPastTheLastRendersIntoTheLastLevel)
{
    RenderSurfaceBase* surface = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1,
                                                                   kTexDim2D, kRTFormatARGB32, kSurfaceCreateMipmap);
    ASSERT_NE(surface, nullptr);
    auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(surface));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->mipmapLevelCount(), 5u); // 16, 8, 4, 2, 1
    for (int level : {0, 9})
    {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        setup.mipLevel = level;
        device().SetRenderTargets(setup);
        device().Clear(kGfxClearColor, level == 0 ? kRed : kGreen, 1.0f, 0);
    }
    device().FinishCommands();
    uint8_t last[4] = {}, first[4] = {};
    ASSERT_TRUE(texture->getBytes(last, 4, mtl::Region::Make2D(0, 0, 1, 1), 4));
    ASSERT_TRUE(texture->getBytes(first, 4, mtl::Region::Make2D(0, 0, 1, 1), 0));
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 255, 0, 255})) << "level 4 took the clear";
    // The surface is BGRA8: red lies as (0, 0, 255, 255).
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{0, 0, 255, 255})) << "level 0 kept its own";
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceMetalTest, OnlyBindsThatChangeTheTargetsAreCounted)
{
    auto make = [&]
    {
        return device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32,
                                                 kSurfaceCreateMipmap);
    };
    RenderSurfaceBase* a = make();
    RenderSurfaceBase* b = make();
    ASSERT_TRUE(a && b);
    auto setup = [](RenderSurfaceBase* s, int mip = 0)
    {
        RenderTargetSetup t;
        t.color[0] = s;
        t.mipLevel = mip;
        return t;
    };
    const uint32_t before = device().GetFrameStats().renderTargetChanges;
    device().SetRenderTargets(setup(a));
    device().SetRenderTargets(setup(a));
    RenderTargetSetup again = setup(a);
    again.colorLoadAction[0] = 2; // other actions, same targets
    device().SetRenderTargets(again);
    device().SetRenderTargets(setup(b));
    device().SetRenderTargets(setup(b, 1));
    EXPECT_EQ(device().GetFrameStats().renderTargetChanges - before, 3u) << "a, b, b at mip 1";
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(a);
    device().DestroyRenderSurface(b);
}

// Textures and render surfaces take their names as debugger labels.
TEST_F(GfxDeviceMetalTest, TexturesAndSurfacesAreLabelledForDebuggers)
{
    const TextureID uploaded = GfxDevice::CreateTextureID();
    const uint8_t texel[4] = {1, 2, 3, 4};
    device().UploadTexture2D(uploaded, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false),
                             1, 0);
    device().SetTextureName(uploaded, "hero albedo");
    EXPECT_EQ(reinterpret_cast<mtl::Texture*>(device().GetNativeTexturePointer(uploaded))->label(), "hero albedo");
    device().SetTextureName(GfxDevice::CreateTextureID(), "nothing"); // an unknown id: nothing

    RenderSurfaceBase* msaa =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* plain =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(GfxDevice::CreateTextureID(), 8, 8, 1, kTexDim2D,
                                                                 kDepthFormatMin24bits_Stencil, 0);
    ASSERT_TRUE(msaa && plain && depth);
    device().SetRenderSurfaceName(msaa, "scene");
    device().SetRenderSurfaceName(plain, "ui");
    device().SetRenderSurfaceName(depth, "shadow");
    auto labelOf = [](void* texture) { return texture ? static_cast<mtl::Texture*>(texture)->label() : "(none)"; };
    EXPECT_EQ(labelOf(device().SurfaceTexture(msaa)), "scene MSAA");
    EXPECT_EQ(labelOf(msaa->metalResolveTexture), "scene MSAA resolved");
    EXPECT_EQ(labelOf(device().SurfaceTexture(plain)), "ui");
    EXPECT_EQ(labelOf(device().SurfaceTexture(depth)), "shadow");
    // Named by its texture id, the multisampled surface labels its own
    // texture and the resolved one the id samples.
    device().SetTextureName(TextureID{msaa->textureID}, "grab");
    EXPECT_EQ(labelOf(device().SurfaceTexture(msaa)), "grab MSAA");
    EXPECT_EQ(labelOf(msaa->metalResolveTexture), "grab MSAA resolved");
    device().SetTextureName(TextureID{plain->textureID}, "ui2");
    EXPECT_EQ(labelOf(device().SurfaceTexture(plain)), "ui2");
    if (depth->metalStencilTexture)
    {
        EXPECT_EQ(labelOf(depth->metalStencilTexture), "shadow");
    }
    device().DestroyRenderSurface(msaa);
    device().DestroyRenderSurface(plain);
    device().DestroyRenderSurface(depth);
    device().DeleteTexture(uploaded);
}

// A framebuffer-only texture is not read back, whether it is the active
// render target (ReadbackImage) or the back buffer (CaptureScreenshot): the
// restricted-buffer message, and the caller's pixels untouched.
TEST_F(GfxDeviceMetalTest, AFramebufferOnlyTargetIsNotReadBack)
{
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(surface, nullptr);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    struct Row
    {
        const char* what;
        mtl::Texture* texture;
        const RenderTargetSetup* active;
        bool screenshot;
    };
    const Row rows[] = {
        {"the active render target", static_cast<mtl::Texture*>(device().SurfaceTexture(surface)), &setup, false},
        {"the back buffer", s_BackBuffer->color.get(), &back, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.texture, nullptr);
        device().SetRenderTargets(*row.active);
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        auto read = [&](uint8_t* pixels) {
            return row.screenshot ? device().CaptureScreenshot(0, 0, 8, 8, pixels)
                                  : ReadTarget(device(), 0, 0, 8, 8, pixels);
        };
        std::vector<uint8_t> pixels(8 * 8 * 4, 0xEE);
        EXPECT_TRUE(read(pixels.data())) << "readable";
        EXPECT_EQ(pixels[0], 255);
        // As a drawable of a framebuffer-only layer: refused, the pixels untouched.
        row.texture->setFramebufferOnly(true);
        std::fill(pixels.begin(), pixels.end(), uint8_t(0xEE));
        LogCapture log;
        EXPECT_FALSE(read(pixels.data()));
        ASSERT_EQ(log.messages.size(), 1u) << log.Take();
        EXPECT_EQ(log.messages[0],
                  "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer "
                  "Use' in PlayerSettings.");
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), uint8_t(0xEE)), std::ptrdiff_t(pixels.size()));
        row.texture->setFramebufferOnly(false);
    }
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
}

// A screenshot is of the back buffer whatever target is active; reading the
// active target reads the render texture.
TEST_F(GfxDeviceMetalTest, AScreenshotReadsTheBackBufferWhileARenderTextureIsActive)
{
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(surface, nullptr);
    ClearTo(kBlack);
    Use(Program(kColored));
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kGreen));
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device().SetRenderTargets(setup);
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    uint8_t shot[4] = {};
    EXPECT_TRUE(device().CaptureScreenshot(10, 20, 1, 1, shot));
    EXPECT_TRUE(Near({shot[0], shot[1], shot[2], shot[3]}, {0, 255, 0, 255}))
        << ToString({shot[0], shot[1], shot[2], shot[3]});
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 20), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 10, 20));
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
}

int32_t s_Gamut = 0, s_GamutFrame = 0;

// The default render-texture format follows the active colour gamut: 27
// (extended-range BGR10) for the wide gamut 3, else 0; HDR targets are 2.
TEST_F(GfxDeviceMetalTest, TheDefaultRenderTextureFormatFollowsTheColourGamut)
{
    struct Row
    {
        int32_t gamut;
        bool supported;
        int expected;
    };
    const Row rows[] = {{3, true, 27}, {3, false, 0}, {0, true, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.gamut);
        s_Gamut = row.gamut;
        ++s_GamutFrame;
        GfxColorGamutSources sources;
        sources.frameCounter = [] { return s_GamutFrame; };
        sources.gamutCount = [] { return 1; };
        sources.gamutAt = [](int) { return s_Gamut; };
        sources.isGamutSupported = row.supported ? +[](int32_t) { return true; } : +[](int32_t g) { return g == 0; };
        SetGfxColorGamutSources(sources);
        EXPECT_EQ(device().GetDefaultRenderTextureFormat(), row.expected);
        EXPECT_EQ(device().GetDefaultHDRRenderTextureFormat(), 2);
    }
    SetGfxColorGamutSources(GfxColorGamutSources());
}

int s_DrawablesAcquired = 0;

TEST_F(GfxDeviceMetalTest, AScreenshotTakesTheMainSurfacesDrawableFirst)
{
    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    hooks.acquireDrawableMetal = []
    {
        ++s_DrawablesAcquired;
        // The drawable's texture is what the back buffer holds from now on.
        s_BackBuffer->colorSurface.metalTexture = s_BackBuffer->color.get();
    };
    SetGfxDeviceShellHooks(hooks);
    s_DrawablesAcquired = 0;
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    EXPECT_TRUE(device().CaptureScreenshot(0, 0, 4, 4, pixels.data()));
    EXPECT_EQ(s_DrawablesAcquired, 1);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255) << "RGBA order, blue";
    EXPECT_EQ(pixels[3], 255);
}

// The device's creation asks the shell to bring rendering up, then takes the
// shell's Metal device: none means no Metal device.
std::string s_ShellCalls;
void* s_ShellDevice = nullptr;

TEST(MetalDeviceCreation, TheShellBringsRenderingUpAndHandsOverItsDevice)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    plat::frameworks::SetPresent({"Metal"});
    ASSERT_TRUE(plat::frameworks::Load("Metal"));
    std::shared_ptr<mtl::Device> shellDevice = mtl::CreateSystemDefaultDevice();
    ASSERT_TRUE(shellDevice);
    struct Case
    {
        const char* name;
        void* device;
        bool made;
    };
    const Case cases[] = {
        {"the shell has no device", nullptr, false},
        {"the shell's device", shellDevice.get(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = TestApi;
        hooks.initRenderingMetal = [] { s_ShellCalls += "init;"; };
        hooks.metalDevice = []
        {
            s_ShellCalls += "device;";
            return s_ShellDevice;
        };
        SetGfxDeviceShellHooks(hooks);
        s_ShellCalls.clear();
        s_ShellDevice = c.device;
        auto* device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        EXPECT_EQ(s_ShellCalls, "init;device;");
        EXPECT_EQ(device != nullptr, c.made);
        if (device)
        {
            EXPECT_EQ(static_cast<void*>(&device->GetMetalDevice()), c.device);
            EXPECT_EQ(device->GetNativeDevicePointer(), c.device);
            device->FinishCommands();
            DeleteWithLabel(device, kMemGfxDevice);
        }
    }
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    ResetGfxCaps();
    plat::frameworks::SetPresent({"GameKit", "GameController"});
}

TEST_F(GfxDeviceMetalTest, MipmappedTargetsGetTheirLowerLevelsFromWhatWasDrawn)
{
    // A 16 x 16 target drawn green over a red clear on its left half: the
    // 1 x 1 level then averages to (128, 128, 0) in BGRA order (0, 128,
    // 128). Levels never filled read as zeros.
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool explicitMips;
        std::vector<int> lastLevel;
    };
    const Case cases[] = {
        {"automatic mips, after the pass ends",
         kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips,
         false,
         {0, 128, 128, 255}},
        {"mips without the automatic flag stay unfilled", kSurfaceCreateMipmap, false, {0, 0, 0, 0}},
        {"mips asked for by the caller", kSurfaceCreateMipmap, true, {0, 128, 128, 255}},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceBase* surface = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1,
                                                                       kTexDim2D, kRTFormatARGB32, c.flags);
        ASSERT_NE(surface, nullptr) << c.what;
        auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(surface));
        ASSERT_NE(texture, nullptr) << c.what;
        ASSERT_EQ(texture->mipmapLevelCount(), 5u) << c.what;
        RenderTargetSetup setup;
        setup.color[0] = surface;
        device().SetRenderTargets(setup);
        device().SetViewport(RectInt{0, 0, 16, 16});
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        SetPlainStates(device());
        Use(Program(kColored));
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kGreen));
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        if (c.explicitMips)
            device().GenerateMips(surface);
        device().FinishCommands();
        uint8_t last[4] = {};
        ASSERT_TRUE(texture->getBytes(last, 4, mtl::Region::Make2D(0, 0, 1, 1), 4)) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(int(last[i]), c.lastLevel[size_t(i)], 2) << c.what << " channel " << i;
        device().DestroyRenderSurface(surface);
    }
}

TEST_F(GfxDeviceMetalTest, AResolvedSurfaceShowsWhatItsMultisampledSourceDrew)
{
    // As a multisampled render texture is made: the 4x surface has no
    // texture id of its own, the single-sample one carries the id sampled.
    // Either may be made first.
    for (bool multisampledFirst : {true, false})
    {
        const TextureID sampled = GfxDevice::CreateTextureID();
        RenderSurfaceBase *multisampled = nullptr, *resolved = nullptr;
        for (int i = 0; i < 2; ++i)
            if ((i == 0) == multisampledFirst)
                multisampled =
                    device().CreateRenderColorSurface(TextureID(), 16, 16, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
            else
                resolved = device().CreateRenderColorSurface(sampled, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        ASSERT_TRUE(multisampled && resolved);
        RenderTargetSetup rt;
        rt.color[0] = multisampled;
        device().SetRenderTargets(rt);
        device().SetViewport(RectInt{0, 0, 16, 16});
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        SetPlainStates(device());
        Use(Program(kColored));
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kGreen)); // left half green
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().ResolveColorSurface(multisampled, resolved);
        device().SetViewport(RectInt{0, 0, 64, 64});
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), sampled);
        sheet.SetVector(FastPropertyName("_Tint"), kWhite);
        SetPlainStates(device());
        Use(Program(kTextured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 255, 0, 255}))
            << multisampledFirst << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {255, 0, 0, 255}))
            << multisampledFirst << ToString(ReadPixel(device(), 48, 32));
        device().DestroyRenderSurface(multisampled);
        device().DestroyRenderSurface(resolved);
    }
}

// Alpha to mask turns alpha to coverage on for multisampled targets only:
// half alpha over black covers two of four samples, which resolve to half
// white; without it (or with one sample) the quad covers every sample.
TEST_F(GfxDeviceMetalTest, AlphaToMaskCoversSamplesByAlphaOnMultisampledTargets)
{
    struct Row
    {
        int samples;
        bool alphaToMask;
        bool enabled;
        int expected;
    };
    const Row rows[] = {{4, true, true, 128}, {4, false, false, 255}, {1, true, false, 255}};
    const float halfWhite[4] = {1, 1, 1, 0.5f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.samples << " samples, alpha to mask " << row.alphaToMask);
        const TextureID sampled = GfxDevice::CreateTextureID();
        RenderSurfaceBase* target = device().CreateRenderColorSurface(row.samples > 1 ? TextureID() : sampled, 16, 16,
                                                                      row.samples, 1, kTexDim2D, kRTFormatARGB32, 0);
        RenderSurfaceBase* resolved =
            row.samples > 1 ? device().CreateRenderColorSurface(sampled, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0)
                            : target;
        ASSERT_TRUE(target && resolved);
        RenderTargetSetup rt;
        rt.color[0] = target;
        device().SetRenderTargets(rt);
        device().SetViewport(RectInt{0, 0, 16, 16});
        device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
        SetPlainStates(device());
        BlendStateDesc blend;
        blend.alphaToMask = row.alphaToMask;
        device().SetBlendState(device().CreateBlendState(blend));
        Use(Program(kColored));
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, halfWhite));
        ASSERT_NE(device().LastPipeline(), nullptr);
        EXPECT_EQ(device().LastPipeline()->descriptor().alphaToCoverageEnabled, row.enabled);
        if (row.samples > 1)
            device().ResolveColorSurface(target, resolved);
        RenderTargetSetup read;
        read.color[0] = resolved;
        device().SetRenderTargets(read);
        const std::array<int, 4> p = ReadPixel(device(), 8, 8);
        EXPECT_NEAR(p[0], row.expected, 8) << ToString(p);
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().SetViewport(RectInt{0, 0, 64, 64});
        device().SetBlendState(device().CreateBlendState(BlendStateDesc()));
        if (resolved != target)
            device().DestroyRenderSurface(resolved);
        device().DestroyRenderSurface(target);
    }
}

// Discarding a surface's contents marks it don't-care (load hint 2) for
// its next pass, which consumes the hint; the back buffer's hint is kept
// on the shell's surface the pass renders into.
TEST_F(GfxDeviceMetalTest, DiscardedContentsAreNotLoadedByTheNextPass)
{
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->loadAction, 0);
    device().DiscardContents(surface);
    EXPECT_EQ(surface->loadAction, 2);
    RenderTargetSetup rt;
    rt.color[0] = surface;
    device().SetRenderTargets(rt);
    SetPlainStates(device());
    Use(Program(kColored));
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kGreen));
    EXPECT_EQ(surface->loadAction, 0) << "the pass took the hint";
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DiscardContents(device().GetBackBufferColorSurface());
    EXPECT_EQ(s_BackBuffer->colorSurface.loadAction, 2);
    device().DiscardContents(nullptr);
    device().DestroyRenderSurface(surface);
}

// A memoryless surface's textures are made memoryless (storage mode 3)
// where the system has such surfaces; a multisampled one resolves into a
// private (2) texture; elsewhere they are shared (0).
TEST_F(GfxDeviceMetalTest, MemorylessSurfacesAreMadeMemorylessWhereTheSystemHasThem)
{
    struct Row
    {
        const char* what;
        bool color;
        int samples;
        bool systemHasThem;
        uint32_t main, resolve;
    };
    const Row rows[] = {
        {"colour", true, 1, true, 3, 0},
        {"multisampled colour", true, 4, true, 3, 2},
        {"colour, older system", true, 1, false, 0, 0},
        {"depth", false, 1, true, 3, 0},
    };
    const bool had = GetGfxCaps().hasMemorylessSurfaces;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        GetGfxCaps().hasMemorylessSurfaces = row.systemHasThem;
        RenderSurfaceBase* s = row.color
                                   ? device().CreateRenderColorSurface(TextureID(), 8, 8, row.samples, 1, kTexDim2D,
                                                                       kRTFormatARGB32, kSurfaceCreateMemoryless)
                                   : device().CreateRenderDepthSurface(TextureID(), 8, 8, row.samples, kTexDim2D, 1,
                                                                       kSurfaceCreateMemoryless);
        ASSERT_NE(s, nullptr);
        auto* main = static_cast<mtl::Texture*>(s->metalTexture);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->storageMode(), row.main);
        if (row.samples > 1)
        {
            auto* resolve = static_cast<mtl::Texture*>(s->metalResolveTexture);
            ASSERT_NE(resolve, nullptr);
            EXPECT_EQ(resolve->storageMode(), row.resolve);
        }
        device().DestroyRenderSurface(s);
    }
    GetGfxCaps().hasMemorylessSurfaces = had;
}

// New targets start with the viewport and the scissor rectangle over the
// whole of the first target at the bound level (as on OpenGL ES).
TEST_F(GfxDeviceMetalTest, NewTargetsStartWithAViewportOverTheirWholeLevel)
{
    RenderSurfaceBase* s = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 12, 1, 1, kTexDim2D,
                                                             kRTFormatARGB32, kSurfaceCreateMipmap);
    ASSERT_NE(s, nullptr);
    struct Row
    {
        int mip;
        RectInt expected;
    };
    for (const Row& row : {Row{0, {0, 0, 16, 12}}, Row{1, {0, 0, 8, 6}}, Row{3, {0, 0, 2, 1}}})
    {
        SCOPED_TRACE(row.mip);
        device().SetViewport(RectInt{3, 3, 40, 40});
        device().SetScissorRect(RectInt{1, 1, 2, 2});
        RenderTargetSetup rt;
        rt.color[0] = s;
        rt.mipLevel = row.mip;
        device().SetRenderTargets(rt);
        auto items = [](const RectInt& r) { return std::array<int, 4>{r.x, r.y, r.width, r.height}; };
        EXPECT_EQ(items(device().GetViewport()), items(row.expected));
        EXPECT_EQ(items(device().GetScissorRect()), items(row.expected));
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        EXPECT_EQ(device().GetViewport().width, 64);
    }
    device().DisableScissor();
    device().DestroyRenderSurface(s);
}

// Cube and array surfaces are made as cube and array textures; each face
// or slice is rendered into on its own (the targets' cube face or depth
// slice) and read back as the bound one; a volume surface is a 3D texture.
TEST_F(GfxDeviceMetalTest, CubeAndArraySurfacesRenderIntoEachFaceAndSlice)
{
    struct Row
    {
        const char* what;
        int dimension, depth;
        uint32_t type, slices;
    };
    const Row rows[] = {{"cube", kTexDimCUBE, 1, mtl::kTextureTypeCube, 6},
                        {"array of three", kTexDim2DArray, 3, mtl::kTextureType2DArray, 3}};
    const float* colours[3] = {kRed, kGreen, kBlue};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RenderSurfaceBase* s = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, row.depth,
                                                                 row.dimension, kRTFormatARGB32, 0);
        ASSERT_NE(s, nullptr);
        auto* t = static_cast<mtl::Texture*>(s->metalTexture);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->textureType(), row.type);
        EXPECT_EQ(row.dimension == kTexDimCUBE ? 6u : t->arrayLength(), row.slices);
        // Slices 0, 1 and the last one each take their own colour.
        const int slices[3] = {0, 1, int(row.slices) - 1};
        auto bind = [&](int slice)
        {
            RenderTargetSetup rt;
            rt.color[0] = s;
            if (row.dimension == kTexDimCUBE)
                rt.cubemapFace = slice;
            else
                rt.depthSlice = slice;
            device().SetRenderTargets(rt);
        };
        for (int i = 0; i < 3; ++i)
        {
            bind(slices[i]);
            device().Clear(kGfxClearColor, colours[i], 1.0f, 0);
            SetPlainStates(device());
            Use(Program(kColored));
            DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kWhite)); // the left half white
        }
        for (int i = 0; i < 3; ++i)
        {
            bind(slices[i]);
            const std::array<int, 4> c = {int(colours[i][0] * 255), int(colours[i][1] * 255), int(colours[i][2] * 255),
                                          255};
            EXPECT_TRUE(Near(ReadPixel(device(), 6, 4), c)) << slices[i] << ToString(ReadPixel(device(), 6, 4));
            EXPECT_TRUE(Near(ReadPixel(device(), 1, 4), {255, 255, 255, 255}))
                << slices[i] << ToString(ReadPixel(device(), 1, 4));
        }
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        device().DestroyRenderSurface(s);
    }
    RenderSurfaceBase* volume =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 4, kTexDim3D, kRTFormatARGB32, 0);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->metalTexture, nullptr);
    EXPECT_EQ(static_cast<mtl::Texture*>(volume->metalTexture)->textureType(), uint32_t(mtl::kTextureType3D));
    EXPECT_EQ(static_cast<mtl::Texture*>(volume->metalTexture)->depth(), 4u);
    device().DestroyRenderSurface(volume);
}

TEST_F(GfxDeviceMetalTest, TheBoundDepthIsCopiedIntoAnotherDepthSurface)
{
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 1, 0);
    RenderSurfaceBase* otherColor =
        device().CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* copy = device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(color && depth && otherColor && copy);
    RenderTargetSetup rt;
    rt.color[0] = color;
    rt.depth = depth;
    device().SetRenderTargets(rt);
    device().SetViewport(RectInt{0, 0, 16, 16});
    device().Clear(kGfxClearAll, kBlue, 1.0f, 0);
    Use(Program(kColored));
    SetPlainStates(device(), kFuncLess, true);
    // Depth 0.2 over the left half (reversed clip z: 1 - depth).
    DrawQuad(device(), Quad(-1, -1, 0, 1, 1.0f - 0.2f, kGreen));
    device().ResolveDepthIntoTexture(nullptr, copy);
    // Over the copy, a quad at depth 0.6 is hidden where the copy holds 0.2
    // and drawn where it holds the far plane.
    RenderTargetSetup second;
    second.color[0] = otherColor;
    second.depth = copy;
    device().SetRenderTargets(second);
    device().SetViewport(RectInt{0, 0, 16, 16});
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    SetPlainStates(device(), kFuncLess, false);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 1.0f - 0.6f, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 8), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 8));
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 8), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 12, 8));
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    for (RenderSurfaceBase* s : {color, depth, otherColor, copy})
        device().DestroyRenderSurface(s);
}

// The shipped receivers' shadow-map taps on this device, whose depth is
// reversed (near 1, far 0): a caster drawn over the left half stores 0.8 and
// the cleared right half the far plane, 0. Each tap, taken as it stands in
// its shader (every one of them), is lit where the receiver's depth is on the
// light's side, at or above the stored depth: 0.9 lit and 0.7 shadowed on
// the left, 0.3 lit on the right. The forward compare would shadow 0.9 and
// light 0.7.
TEST_F(GfxDeviceMetalTest, TheReceiversShadowTapsCompareTowardsGreaterDepthsHere)
{
    ASSERT_TRUE(GetGfxCaps().usesReverseZ);
    const TextureID depthId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(depthId, 16, 16, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(color && depth);
    RenderTargetSetup rt;
    rt.color[0] = color;
    rt.depth = depth;
    device().SetRenderTargets(rt);
    device().SetViewport(RectInt{0, 0, 16, 16});
    device().Clear(kGfxClearAll, kBlue, 1.0f, 0);
    Use(Program(kColored));
    SetPlainStates(device(), kFuncLess, true);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0.8f, kGreen));
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().SetViewport(RectInt{0, 0, 64, 64});
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device().SetTextureParams(depthId, kTexDim2D, nearest);
    struct Receiver
    {
        const char* file;
        const char* function;
        int taps;
    };
    const Receiver receivers[] = {{"Diffuse.shader", "DepthTap", 2},
                                  {"DeferredShading.shader", "DepthTap", 1},
                                  {"LegacyDeferredLighting.shader", "DepthTap", 2},
                                  {"ScreenSpaceShadows.shader", "Tap", 2}};
    for (const Receiver& r : receivers)
    {
        std::ifstream in(std::string(ORVEX_DATA_DIR) + "/shaders/" + r.file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::string from = std::string("uniform highp sampler2D _ShadowMapTexture;\nfloat ") + r.function + "(";
        int taps = 0;
        for (size_t start = source.find(from); start != std::string::npos; start = source.find(from, start + 1))
        {
            ++taps;
            const size_t end = source.find("\n}\n", start);
            ASSERT_NE(end, std::string::npos) << r.file;
            const std::string tap = source.substr(start, end + 3 - start);
            const std::string receiver = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
varying vec2 v_uv;
void main() { gl_Position = _glesVertex; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision highp float;
)" + tap + R"(uniform vec4 _Reference;
varying vec2 v_uv;
void main() { float lit = )" + r.function +
                                         R"((v_uv, _Reference.x); gl_FragColor = vec4(lit, lit, lit, 1.0); }
#endif
)";
            const Stages program = Program(receiver.c_str());
            struct Case
            {
                float reference;
                int x;
                int expected;
            };
            for (const Case& c : {Case{0.9f, 16, 255}, Case{0.7f, 16, 0}, Case{0.3f, 48, 255}})
            {
                ClearTo(kBlack);
                SetPlainStates(device());
                ShaderPropertySheet sheet;
                sheet.SetTexture(FastPropertyName("_ShadowMapTexture"), depthId);
                const float reference[4] = {c.reference, 0, 0, 0};
                sheet.SetVector(FastPropertyName("_Reference"), reference);
                Use(program, &sheet);
                DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
                EXPECT_TRUE(Near(ReadPixel(device(), c.x, 32), {c.expected, c.expected, c.expected, 255}))
                    << r.file << " tap " << taps << ", reference " << c.reference << ": "
                    << ToString(ReadPixel(device(), c.x, 32));
            }
        }
        EXPECT_EQ(taps, r.taps) << r.file;
    }
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
}

// Clip depth runs 0..1 here (reversed): the rebuild of the world point from
// the stored depth, as each deferred shader has it (the lights, the
// reflections, the depth-normals combine) and as the motion vectors' camera
// pass has it, finds the plane the device drew, for planes at several
// distances, and the reflections' near plane.
TEST_F(GfxDeviceMetalTest, RebuildsFromStoredDepthFindTheWorldPointTheDeviceDrewAtEachDepth)
{
    ASSERT_TRUE(GetGfxCaps().usesReverseZ);
    ASSERT_FALSE(GetGfxCaps().usesOpenGLDepthRange);
    // A perspective camera at the origin looking down -z, near 1, far 10,
    // a square view (cotangent 1): the plane at distance d fills the view
    // from x = -d to d.
    Matrix4x4f projection;
    std::memset(projection.m_Data, 0, sizeof projection.m_Data);
    const float n = 1, f = 10;
    projection.m_Data[0] = projection.m_Data[5] = 1;
    projection.m_Data[10] = -(f + n) / (f - n);
    projection.m_Data[14] = -2 * f * n / (f - n);
    projection.m_Data[11] = -1;
    device().SetProjectionMatrix(projection);
    const Matrix4x4f deviceProjection = device().GetDeviceProjectionMatrix();
    // The deferred shaders rebuild through the device's view-projection, the
    // motion vectors through the camera's own.
    Matrix4x4f deviceInverse, cameraInverse;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(deviceProjection, deviceInverse));
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(projection, cameraInverse));

    const TextureID depthId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(TextureID(), 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(depthId, 64, 64, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(color && depth);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    const char* kPlane = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 _DeviceVP;
void main() { gl_Position = _DeviceVP * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
)";
    const Stages plane = Program(kPlane);
    struct Receiver
    {
        const char* file;
        const char* from; // the function that turns stored depth into clip depth
        int rebuilds;
        bool cameraMatrix;
    };
    const Receiver receivers[] = {{"DeferredShading.shader", "vec3 WorldFromDepth(", 1, false},
                                  {"LegacyDeferredLighting.shader", "vec3 WorldFromDepth(", 2, false},
                                  {"DeferredReflections.shader", "vec3 WorldFromDepth(", 1, false},
                                  {"InternalCombineDepthNormals.shader", "vec3 WorldFromDepth(", 1, false},
                                  {"MotionVectors.shader", "float ClipDepth(", 2, true}};
    for (const Receiver& r : receivers)
    {
        std::ifstream in(std::string(ORVEX_DATA_DIR) + "/shaders/" + r.file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::string from = r.from;
        int rebuilds = 0;
        for (size_t start = source.find(from); start != std::string::npos; start = source.find(from, start + 1))
        {
            ++rebuilds;
            const size_t end = source.find("\n}\n", start);
            ASSERT_NE(end, std::string::npos) << r.file;
            std::string rebuild = source.substr(start, end + 3 - start);
            if (r.cameraMatrix) // as the motion vectors' camera pass has it
                rebuild += "vec3 WorldFromDepth(vec2 ndc, float depth)\n{\n    vec4 w = _CameraInverseVP * vec4(ndc, "
                           "ClipDepth(depth), 1.0);\n    return w.xyz / w.w;\n}\n";
            // Where the shader also takes the near plane's depth (for its
            // view rays), the point rebuilt there lies on the near plane.
            const size_t nearStart = source.find("float NearDepth()", end);
            const bool takesNear = nearStart != std::string::npos && nearStart < source.find("void main()", end);
            if (takesNear)
                rebuild += source.substr(nearStart, source.find("\n}\n", nearStart) + 3 - nearStart);
            else
                rebuild += "float NearDepth() { return -1.0; }\n";
            // Green where the rebuilt point lies within 1% of the distance
            // of the expected one, in x (column by column) and in z; blue
            // where the near plane's point is at z = -1 or is not asked for.
            const std::string light = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
varying vec2 v_ndc;
void main() { gl_Position = _glesVertex; v_ndc = _glesVertex.xy; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mat4 _CameraInverseVP;
uniform vec4 _Distance;
)" + rebuild + R"(varying vec2 v_ndc;
void main()
{
    vec3 world = WorldFromDepth(v_ndc, texture2D(_CameraDepthTexture, v_ndc * 0.5 + 0.5).r);
    float d = _Distance.x;
    bool inZ = abs(world.z + d) < 0.01 * d;
    bool inX = abs(world.x - v_ndc.x * d) < 0.01 * d;
    float nearDepth = NearDepth();
    bool onNear = nearDepth < 0.0 || abs(WorldFromDepth(v_ndc, nearDepth).z + 1.0) < 0.01;
    gl_FragColor = vec4(inZ ? 0.0 : 1.0, inZ && inX ? 1.0 : 0.0, onNear ? 1.0 : 0.0, 1.0);
}
#endif
)";
            const Stages program = Program(light.c_str());
            for (const float d : {2.0f, 4.0f, 8.0f})
            {
                RenderTargetSetup rt;
                rt.color[0] = color;
                rt.depth = depth;
                device().SetRenderTargets(rt);
                device().SetViewport(RectInt{0, 0, 64, 64});
                device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
                SetPlainStates(device(), kFuncAlways, true);
                ShaderPropertySheet planeSheet;
                planeSheet.SetMatrix(FastPropertyName("_DeviceVP"), deviceProjection.m_Data);
                Use(plane, &planeSheet);
                DrawQuad(device(), Quad(-2 * d, -2 * d, 2 * d, 2 * d, -d, kWhite));
                RenderTargetSetup back;
                back.color[0] = device().GetBackBufferColorSurface();
                back.depth = device().GetBackBufferDepthSurface();
                device().SetRenderTargets(back);
                device().SetViewport(RectInt{0, 0, 64, 64});
                device().SetTextureParams(depthId, kTexDim2D, nearest);
                ClearTo(kBlack);
                SetPlainStates(device());
                ShaderPropertySheet sheet;
                sheet.SetTexture(FastPropertyName("_CameraDepthTexture"), depthId);
                sheet.SetMatrix(FastPropertyName("_CameraInverseVP"),
                                r.cameraMatrix ? cameraInverse.m_Data : deviceInverse.m_Data);
                const float distance[4] = {d, 0, 0, 0};
                sheet.SetVector(FastPropertyName("_Distance"), distance);
                Use(program, &sheet);
                DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
                for (const int x : {4, 32, 60})
                    EXPECT_TRUE(Near(ReadPixel(device(), x, 32), {0, 255, 255, 255}))
                        << r.file << " rebuild " << rebuilds << ", distance " << d << ", column " << x << ": "
                        << ToString(ReadPixel(device(), x, 32));
            }
        }
        EXPECT_EQ(rebuilds, r.rebuilds) << r.file;
    }
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
}

TEST_F(GfxDeviceMetalTest, GrabsCopyARectangleOfTheTargetIntoARenderTexture)
{
    // The back buffer (64 x 64) blue with its bottom-left quarter green; a
    // grab of the 16 x 16 square at (24, 24) from the bottom holds green
    // where x < 8 and y < 8 from its bottom, which is its texture's rows
    // 8-15 (row 0 is the top one).
    struct Case
    {
        const char* what;
        int format;
        int size, x, y;
    };
    const Case cases[] = {
        {"same format, one blit", kRTFormatARGB32, 16, 24, 24},
        {"half floats at an offset, through the CPU", kRTFormatARGBHalf, 16, 24, 24},
        {"half floats, the whole target drawn across", kRTFormatARGBHalf, 64, 0, 0},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceBase* destination = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), c.size, c.size,
                                                                           1, 1, kTexDim2D, c.format, 0);
        ASSERT_NE(destination, nullptr) << c.what;
        auto* texture = static_cast<mtl::Texture*>(device().SurfaceTexture(destination));
        ASSERT_NE(texture, nullptr) << c.what;
        ClearTo(kBlue);
        SetPlainStates(device());
        Use(Program(kColored));
        DrawQuad(device(), Quad(-1, -1, 0, 0, 0, kGreen));
        device().GrabIntoRenderTexture(destination, nullptr, c.x, c.y, c.size, c.size);
        device().FinishCommands();
        // Where the grab's (column, row from the top) lie on the back buffer.
        const int n = c.size;
        for (const auto& [column, row] : {std::pair{0, n - 1}, std::pair{0, 0}, std::pair{n - 1, n - 1}})
        {
            const int backX = c.x + column, backYFromBottom = c.y + (n - 1 - row);
            const bool green = backX < 32 && backYFromBottom < 32;
            float got[4] = {};
            if (c.format == kRTFormatARGBHalf)
            {
                uint16_t halves[4] = {};
                ASSERT_TRUE(
                    texture->getBytes(halves, 8, mtl::Region::Make2D(uint32_t(column), uint32_t(row), 1, 1), 0));
                for (int i = 0; i < 4; ++i)
                    got[i] = HalfToFloat(halves[i]);
            }
            else
            {
                uint8_t bgra[4] = {};
                ASSERT_TRUE(texture->getBytes(bgra, 4, mtl::Region::Make2D(uint32_t(column), uint32_t(row), 1, 1), 0));
                const int rgba[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
                for (int i = 0; i < 4; ++i)
                    got[i] = float(rgba[i]) / 255.0f;
            }
            const float* want = green ? kGreen : kBlue;
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], want[i], 0.01f) << c.what << " texel " << column << "," << row << " channel " << i;
        }
        device().DestroyRenderSurface(destination);
    }
}

TEST_F(GfxDeviceMetalTest, HalfFloatTargetsReadBackIntoByteAndFloatImages)
{
    // A half-float target cleared to (0.5, 0.25, 1, 1): bytes round to
    // (128, 64, 255, 255); floats come back exactly (halves hold them).
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
    ASSERT_NE(surface, nullptr);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device().SetRenderTargets(setup);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    device().Clear(kGfxClearColor, colour, 1.0f, 0);
    struct Case
    {
        int format;
        int bytesPerPixel;
    };
    for (const Case& c : {Case{kTexFormatRGBA32, 4}, Case{kTexFormatRGBAFloat, 16}})
    {
        std::vector<uint8_t> pixels(size_t(4 * 4 * c.bytesPerPixel), 0);
        GfxImageReference image;
        image.format = c.format;
        image.width = image.height = 4;
        image.rowBytes = 4 * c.bytesPerPixel;
        image.data = pixels.data();
        ASSERT_TRUE(device().ReadbackImage(image, 0, 0, 4, 4, 0, 0)) << c.format;
        if (c.format == kTexFormatRGBA32)
            EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{128, 64, 255, 255}));
        else
        {
            float first[4];
            std::memcpy(first, pixels.data(), 16);
            EXPECT_EQ(std::vector<float>(first, first + 4), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
        }
    }
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
}

namespace
{
TEST_F(GfxDeviceMetalTest, ConstantsCarryTheirValueTypeAndMatrixFlag)
{
    const Stages p = Program(R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 _Plain;
void main() { gl_Position = _Plain * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform int _Count;
uniform bool _On;
uniform vec2 _Offset;
void main() { gl_FragColor = vec4(float(_Count) + (_On ? 1.0 : 0.0) + _Offset.x); }
#endif
)");
    struct Row
    {
        GpuProgramMetal* program;
        const char* name;
        int32_t type;
        uint8_t flags;
    };
    const Row rows[] = {{p.vertex, "_Plain", 0, 1},
                        {p.fragment, "_Count", 1, 0},
                        {p.fragment, "_On", 2, 0},
                        {p.fragment, "_Offset", 0, 0}};
    for (const Row& row : rows)
    {
        const auto& values = row.program->Parameters().GetValueParams();
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const GpuProgramParameters::ValueParameter& v)
                                     { return v.nameId == FastPropertyName(row.name).index; });
        ASSERT_NE(it, values.end()) << row.name;
        EXPECT_EQ(it->type, row.type) << row.name;
        EXPECT_EQ(it->flags, row.flags) << row.name;
    }
}

TEST_F(GfxDeviceMetalTest, ADrawTakesTheChangedMatricesAndClearsTheChangeBits)
{
    const Stages colored = Program(kColored);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetProjectionMatrix(Matrix4x4f::identity);
    EXPECT_EQ(device().GetMatrixChangeBits(), 3);
    Use(colored);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    EXPECT_EQ(device().GetMatrixChangeBits(), 0);
}
} // namespace

namespace
{
// The buffer bindings of the committed command buffers, in order, with the
// first 16 bytes each binding reaches as they are when the GPU runs.
struct BufferBindings
{
    struct Binding
    {
        uint16_t stage;
        uint32_t index;
        const mtl::Buffer* buffer;
        uint64_t offset;
        uint8_t bytes[256];
    };
    std::vector<Binding> bindings;
    std::vector<mtl::RecordedCommand> indexedDraws;
    std::vector<mtl::RecordedCommand> textures; // texture and sampler bindings
    BufferBindings()
    {
        mtl::SetCommandExecutor(
            [this](const mtl::CommandBuffer& b)
            {
                for (const mtl::RecordedCommand& c : b.m_Recorded)
                {
                    if (c.kind == mtl::kCmdDrawIndexed)
                        indexedDraws.push_back(c);
                    if (c.kind == mtl::kCmdSetTexture || c.kind == mtl::kCmdSetSampler)
                        textures.push_back(c);
                    if (c.kind != mtl::kCmdSetBuffer || !c.p[0])
                        continue;
                    Binding binding{c.stage, c.index, static_cast<const mtl::Buffer*>(c.p[0]), c.u[0], {}};
                    mtl::Buffer* buffer = static_cast<mtl::Buffer*>(c.p[0]);
                    if (c.u[0] < buffer->length())
                        std::memcpy(binding.bytes, static_cast<const uint8_t*>(buffer->contents()) + c.u[0],
                                    std::min<size_t>(sizeof binding.bytes, buffer->length() - c.u[0]));
                    bindings.push_back(binding);
                }
            });
    }
    ~BufferBindings() { mtl::SetCommandExecutor(nullptr); }
    std::vector<Binding> At(uint16_t stage, uint32_t index) const
    {
        std::vector<Binding> out;
        for (const Binding& b : bindings)
            if (b.stage == stage && b.index == index)
                out.push_back(b);
        return out;
    }
};

const char* kTintedQuad = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
varying vec4 v_color;
void main() { gl_Position = _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Tint;
varying vec4 v_color;
void main() { gl_FragColor = v_color * _Tint; }
#endif
)";
} // namespace

// Each draw reads its constants from its own block of the stream: the
// second draw's new value is written into a copy, and the first draw's
// block still holds the old value when the GPU reads it.
TEST_F(GfxDeviceMetalTest, EachDrawReadsItsConstantsFromItsOwnBlock)
{
    const Stages tinted = Program(kTintedQuad);
    ClearTo(kBlack);
    BufferBindings seen;
    ShaderPropertySheet green, blue;
    const float halfGreen[4] = {0, 0.5f, 0, 1}, fullBlue[4] = {0, 0, 1, 1};
    green.SetVector(FastPropertyName("_Tint"), halfGreen);
    blue.SetVector(FastPropertyName("_Tint"), fullBlue);
    Use(tinted, &green);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kWhite));
    device().ApplyShaderProperties(blue);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kWhite));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 128, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 48, 32));

    // The fragment stage's block at buffer index 0, once per draw, in the
    // stream's buffer at two 64-byte aligned places.
    const std::vector<BufferBindings::Binding> blocks = seen.At(mtl::kStageFragment, 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].offset % 64, 0u);
    EXPECT_EQ(blocks[1].offset % 64, 0u);
    EXPECT_NE(blocks[0].offset, blocks[1].offset);
    float first[4], second[4];
    std::memcpy(first, blocks[0].bytes, 16);
    std::memcpy(second, blocks[1].bytes, 16);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(first[k], halfGreen[k]) << "component " << k;
        EXPECT_EQ(second[k], fullBlue[k]) << "component " << k;
    }
}

// A program's values go straight into its places in the draw's block: the
// binding's stream writes them there, a sheet applied afterwards changes
// only what it holds, and a program bound again (or still bound in a new
// frame) starts from the values it had; a program new to its stage starts
// from zeros, not from another program's bytes.
TEST_F(GfxDeviceMetalTest, ValuesAreWrittenStraightIntoTheDrawsBlock)
{
    const Stages tinted = Program(kTintedQuad);
    const Stages colored = Program(kColored);
    ASSERT_EQ(tinted.fragment->ConstantsSize(1), 16u) << "one vec4 in the fragment stage's block";
    auto tint = [&]
    {
        std::vector<float> v(4, -1.0f);
        if (const uint8_t* at = device().ConstantStream().SlotAddress(2, 0))
            std::memcpy(v.data(), at, 16);
        return v;
    };
    ShaderPropertySheet green, other;
    const float halfGreen[4] = {0, 0.5f, 0, 1}, unused[4] = {9, 9, 9, 9};
    green.SetVector(FastPropertyName("_Tint"), halfGreen);
    other.SetVector(FastPropertyName("_NotRead"), unused);
    const std::vector<float> expected(halfGreen, halfGreen + 4);
    Use(tinted, &green);
    EXPECT_EQ(tint(), expected) << "the binding's stream";
    device().ApplyShaderProperties(other);
    EXPECT_EQ(tint(), expected) << "a sheet without the value leaves it";
    BufferBindings seen;
    ClearTo(kBlack);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite));
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 128, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    EXPECT_EQ(tint(), expected) << "the next draw's copy";
    // Still bound in the next frame.
    device().PresentFrame(0);
    device().BeginFrame();
    EXPECT_EQ(tint(), expected) << "a new frame's block";
    // Another pair, then the tinted pair with only a sheet that lacks the value.
    Use(colored);
    device().SetShaders(tinted.vertex, &tinted.vertex->Parameters(), nullptr);
    device().SetShaders(tinted.fragment, &tinted.fragment->Parameters(), nullptr);
    EXPECT_EQ(tint(), std::vector<float>(4, 0.0f)) << "nothing holds _Tint: zeros";
}

// A sheet applied to the bound programs writes into the block they laid out:
// the block stays where it is, keeps its layout, and the next draw reads the
// new value.
TEST_F(GfxDeviceMetalTest, AnAppliedSheetWritesIntoTheCurrentBlockWithoutANewLayout)
{
    const Stages tinted = Program(kTintedQuad);
    ShaderPropertySheet green, red;
    const float halfGreen[4] = {0, 0.5f, 0, 1}, halfRed[4] = {0.5f, 0, 0, 1};
    green.SetVector(FastPropertyName("_Tint"), halfGreen);
    red.SetVector(FastPropertyName("_Tint"), halfRed);
    Use(tinted, &green);
    MetalConstantStream& stream = device().ConstantStream();
    const int32_t position = stream.BlockPosition();
    const int32_t pending = stream.PendingSize();
    const uint8_t* slot = stream.SlotAddress(2, 0);
    ASSERT_NE(slot, nullptr);
    device().ApplyShaderProperties(red);
    EXPECT_EQ(stream.BlockPosition(), position) << "no block is laid out anew";
    EXPECT_EQ(stream.PendingSize(), pending);
    EXPECT_EQ(stream.SlotAddress(2, 0), slot);
    float tint[4];
    std::memcpy(tint, slot, 16);
    EXPECT_EQ(std::vector<float>(tint, tint + 4), std::vector<float>(halfRed, halfRed + 4));
    ClearTo(kBlack);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite));
    // 0.5 of 255 is 127.5: 128 within the tolerance.
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {128, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
}

// The draw items of one call bind the vertex streams at their base vertex
// (stride x base vertex), again only when it changes, and draw without a
// base vertex of their own.
TEST_F(GfxDeviceMetalTest, DrawItemsBindTheStreamsAtTheirBaseVertex)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    const auto left = Quad(-1, -1, 0, 1, 0, kRed), right = Quad(0, -1, 1, 1, 0, kGreen);
    TestVertex vertices[8];
    std::copy(left.begin(), left.end(), vertices);
    std::copy(right.begin(), right.end(), vertices + 4);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    GfxBufferDesc vdesc;
    vdesc.size = sizeof vertices;
    vdesc.target = kGfxBufferTargetVertex;
    GfxBuffer* vb = device().CreateBuffer(vdesc, vertices);
    GfxBufferDesc idesc;
    idesc.size = sizeof indices;
    idesc.target = kGfxBufferTargetIndex;
    GfxBuffer* ib = device().CreateBuffer(idesc, indices);
    const uint32_t stride = sizeof(TestVertex);
    const VertexStreamSource stream{vb, stride, 0};
    // Base vertices 0, 4, 4: the left quad, then the right one twice (the
    // second time from the other half of the indices).
    DrawBuffersRange items[3];
    for (DrawBuffersRange& r : items)
    {
        r.topology = kPrimitiveTriangles;
        r.indexCount = 6;
        r.vertexCount = 4;
    }
    items[1].baseVertex = 4;
    items[2].baseVertex = 4;
    items[2].firstIndexByte = 12;
    BufferBindings seen;
    device().DrawBuffers(ib, &stream, 1, items, 3, device().GetVertexDeclaration(TestVertexLayout()));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 48, 32));
    const std::vector<BufferBindings::Binding> streams = seen.At(mtl::kStageVertex, 0);
    ASSERT_EQ(streams.size(), 2u) << "rebound for base vertex 4 only, not again for the same base vertex";
    EXPECT_EQ(streams[0].offset, 0u);
    EXPECT_EQ(streams[1].offset, 4u * 36u) << "four vertices of 36 bytes";
    ASSERT_EQ(seen.indexedDraws.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(seen.indexedDraws[i].u[5], 0u) << "draw " << i << " has no base vertex";
    EXPECT_EQ(seen.indexedDraws[2].u[3], 12u);
    device().DeleteBuffer(vb);
    device().DeleteBuffer(ib);
}

// Dynamic geometry lands in the device ring at offsets that are multiples
// of its stride, even after memory of another size: a chunk drawn from
// its base vertex binds the ring at the chunk's own bytes.
TEST_F(GfxDeviceMetalTest, DynamicChunksStartAtAMultipleOfTheirStride)
{
    ClearTo(kBlack);
    Use(Program(kColored));
    DynamicVBO& store = device().GetDynamicVBO();
    // 20 bytes first, so the next data would land past any multiple of 36
    // without the stride alignment.
    DynamicVBOChunkHandle small;
    ASSERT_TRUE(store.GetChunk(20, 1, 0, kPrimitiveTriangles, small));
    store.ReleaseChunk(small, 1, 0);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(store.GetChunk(sizeof(TestVertex), 4, 6, kPrimitiveTriangles, chunk));
    const auto quad = Quad(-1, -1, 1, 1, 0, kGreen);
    std::memcpy(chunk.vertices, quad.data(), sizeof quad);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(chunk.indices, idx, sizeof idx);
    store.ReleaseChunk(chunk, 4, 6);
    const DynamicVBOChunkInfo* info = store.GetChunkInfo(chunk, false);
    ASSERT_TRUE(info && info->vertexBuffer && info->indexBuffer);
    EXPECT_EQ(info->vertexByteOffset % 36, 0u) << info->vertexByteOffset;
    EXPECT_EQ(info->indexByteOffset % 36, 0u) << "indices are aligned to the stride as well";
    BufferBindings seen;
    store.DrawChunk(chunk, 0, 0, device().GetVertexDeclaration(TestVertexLayout()), nullptr, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    const std::vector<BufferBindings::Binding> streams = seen.At(mtl::kStageVertex, 0);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].offset, info->vertexByteOffset) << "base vertex = offset / 36, bound at 36 x base vertex";
    ASSERT_EQ(seen.indexedDraws.size(), 1u);
    EXPECT_EQ(seen.indexedDraws[0].u[3], info->indexByteOffset);
    EXPECT_EQ(seen.indexedDraws[0].u[5], 0u);
}

// Side-by-side eyes take their eye index from the draw's block: each eye's
// value is bound at a place of its own, still holding it when the GPU runs.
TEST_F(GfxDeviceMetalTest, EachEyeReadsItsStereoValuesFromItsOwnBlock)
{
    GpuProgramMetal* vertex = StageProgram(kShaderGpuProgramMetalVS, "vs_main", kStereoVertex);
    GpuProgramMetal* fragment = StageProgram(kShaderGpuProgramMetalFS, "fs_main", kStereoFragment);
    ASSERT_EQ(vertex->StereoEyeIndexIndex(), 2);
    ClearTo(kBlack);
    device().SetStereoViewport(0, RectInt{0, 0, 32, 64});
    device().SetStereoViewport(1, RectInt{32, 0, 32, 64});
    device().SetStereoActiveEye(3);
    device().SetSinglePassStereo(1);
    device().SetShaders(vertex, &vertex->Parameters(), nullptr);
    device().SetShaders(fragment, &fragment->Parameters(), nullptr);
    BufferBindings seen;
    DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kWhite));
    device().SetSinglePassStereo(0);
    device().SetViewport(RectInt{0, 0, 64, 64});
    ReadPixel(device(), 0, 0);
    const std::vector<BufferBindings::Binding> eyes = seen.At(mtl::kStageVertex, 2);
    ASSERT_GE(eyes.size(), 2u);
    const BufferBindings::Binding& left = eyes[eyes.size() - 2];
    const BufferBindings::Binding& right = eyes.back();
    EXPECT_NE(left.offset, right.offset);
    int32_t leftIndex = -1, rightIndex = -1;
    std::memcpy(&leftIndex, left.bytes, 4);
    std::memcpy(&rightIndex, right.bytes, 4);
    EXPECT_EQ(leftIndex, 0);
    EXPECT_EQ(rightIndex, 1);
}

// A kernel's constant buffers take one block of the constant stream, each
// at its compute slot 64 bytes apart; the programs bound for drawing keep
// their own values for the next draw.
TEST_F(GfxDeviceMetalTest, KernelConstantsTakeABlockOfTheConstantStream)
{
    const Stages tinted = Program(kTintedQuad);
    ShaderPropertySheet green;
    const float halfGreen[4] = {0, 0.5f, 0, 1};
    green.SetVector(FastPropertyName("_Tint"), halfGreen);
    Use(tinted, &green);
    ComputeProgramHandle gradient = device().CreateComputeProgram(KernelData(kGradientKernel, 8, 8, 1));
    ASSERT_TRUE(gradient);
    BufferBindings seen;
    device().SetComputeProgram(gradient);
    // Two buffers of 16 bytes at compute slots 0 and 3 (one skipped: bind -1).
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ComputeConstantBufferID ids[3] = {0, 0, 0};
    const int32_t binds[3] = {0, -1, 3};
    const uint32_t sizes[3] = {16, 16, 16}, offsets[3] = {0, 0, 16};
    device().UpdateComputeConstantBuffers(3, ids, 7, reinterpret_cast<const uint8_t*>(values), sizes, offsets, binds);
    device().DispatchComputeProgram(gradient, 1, 1, 1);
    ClearTo(kBlack);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kWhite));
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 128, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    const std::vector<BufferBindings::Binding> slot0 = seen.At(mtl::kStageCompute, 0);
    const std::vector<BufferBindings::Binding> slot3 = seen.At(mtl::kStageCompute, 3);
    ASSERT_EQ(slot0.size(), 1u);
    ASSERT_EQ(slot3.size(), 1u);
    EXPECT_EQ(slot0[0].buffer, slot3[0].buffer);
    EXPECT_EQ(slot0[0].offset % 64, 0u);
    EXPECT_EQ(slot3[0].offset, slot0[0].offset + 64) << "16 bytes round up to one 64-byte slot";
    float first[4], second[4];
    std::memcpy(first, slot0[0].bytes, 16);
    std::memcpy(second, slot3[0].bytes, 16);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(first[k], values[k]);
        EXPECT_EQ(second[k], values[4 + k]);
    }
    device().DestroyComputeProgram(gradient);
}

// The compute stage of SetTextures binds on the compute encoder: the unit's
// low 16 bits are the texture slot, its high 16 the sampler slot (none
// from 16 up).
TEST_F(GfxDeviceMetalTest, ComputeTexturesGoThroughSetTextures)
{
    ComputeProgramHandle gradient = device().CreateComputeProgram(KernelData(kGradientKernel, 8, 8, 1));
    ASSERT_TRUE(gradient);
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceBase* surface =
        device().CreateRenderColorSurface(texture, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(surface, nullptr);
    BufferBindings seen;
    device().SetComputeProgram(gradient);
    ASSERT_TRUE(device().HasComputeEncoder());
    GfxTextureParam bindings[2];
    bindings[0].samplerUnit = 5 | (2 << 16);
    bindings[0].textureID = texture;
    bindings[1].samplerUnit = int32_t(7u | 0xFFFF0000u);
    bindings[1].textureID = texture;
    device().SetTextures(GfxDeviceMetal::kMetalComputeStage, 2, bindings);
    device().DispatchComputeProgram(gradient, 1, 1, 1);
    ReadPixel(device(), 0, 0);
    std::vector<std::pair<uint16_t, uint32_t>> got; // kind, index on the compute stage
    for (const mtl::RecordedCommand& c : seen.textures)
        if (c.stage == mtl::kStageCompute)
            got.push_back({c.kind, c.index});
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {uint16_t(mtl::kCmdSetTexture), 5u}, {uint16_t(mtl::kCmdSetSampler), 2u}, {uint16_t(mtl::kCmdSetTexture), 7u}};
    EXPECT_EQ(got, expected);
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    device().DestroyRenderSurface(surface);
    device().DestroyComputeProgram(gradient);
}

// A handle's chunk counts the space it was given, as it is given: 8
// vertices of 36 bytes and 12 indices, however few of them are used.
TEST_F(GfxDeviceMetalTest, DynamicChunksCountTheirSpaceWhenItIsAllocated)
{
    DynamicVBO& store = device().GetDynamicVBO();
    device().ResetFrameStats();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(store.GetChunk(sizeof(TestVertex), 8, 12, kPrimitiveTriangles, chunk));
    const GfxDeviceFrameStats& s = device().GetFrameStats();
    EXPECT_EQ(s.dynamicVertexBytes, 288u);
    EXPECT_EQ(s.dynamicIndexBytes, 24u);
    EXPECT_EQ(s.dynamicVertexChunks, 1u);
    EXPECT_EQ(s.dynamicIndexChunks, 1u);
    store.ReleaseChunk(chunk, 4, 6);
    EXPECT_EQ(s.dynamicVertexBytes, 288u) << "the release adds nothing";
    EXPECT_EQ(s.dynamicIndexBytes, 24u);
    EXPECT_EQ(s.dynamicVertexChunks, 1u);
}

// The store's lock lets one holder in at a time: a second holder waits
// until the first leaves.
TEST(MetalDynamicVBOLockTest, ASecondHolderWaitsForTheFirstToLeave)
{
    std::atomic<bool> firstLeft{false}, secondSawFirstLeft{false}, secondIn{false};
    MetalDynamicVBOLock::Enter();
    std::thread second(
        [&]
        {
            MetalDynamicVBOLock::Scope lock(true);
            secondSawFirstLeft = firstLeft.load();
            secondIn = true;
        });
    // The second holder cannot get in while the first holds the lock.
    for (int i = 0; i < 20 && !secondIn; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(secondIn.load());
    firstLeft = true;
    MetalDynamicVBOLock::Leave();
    second.join();
    EXPECT_TRUE(secondIn.load());
    EXPECT_TRUE(secondSawFirstLeft.load());
    // Unused, the scope takes nothing: entering afterwards does not wait.
    {
        MetalDynamicVBOLock::Scope unused(false);
        MetalDynamicVBOLock::Scope used(true);
    }
}

// The vertex streams are bound after every buffer index the vertex function
// uses, the default stream four after the first: a program whose own block
// is at 0 takes its streams from 1 and the default stream at 5, stepped as a
// constant.
TEST_F(GfxDeviceMetalTest, StreamsStartAfterTheVertexFunctionsBuffers)
{
    const Stages p = Program(R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesNormal;
uniform vec4 _Shift;
varying vec4 v_color;
void main() { gl_Position = _glesVertex + _Shift; v_color = _glesColor * _glesNormal; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
)");
    ASSERT_NE(p.vertex->ConstantsSize(0), 0u) << "the vertex function's own block at index 0";
    EXPECT_EQ(p.vertex->DrawCallInfoIndex(), -1);
    ShaderPropertySheet sheet;
    const float none[4] = {0, 0, 0, 0};
    sheet.SetVector(FastPropertyName("_Shift"), none);
    ClearTo(kBlack);
    Use(p, &sheet);
    BufferBindings seen;
    // The test vertices carry no normal: it reads (1, 1, 1, 1).
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kGreen));
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    ASSERT_NE(device().LastPipeline(), nullptr);
    const auto& vd = device().LastPipeline()->descriptor().vertexDescriptor;
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->attributes[kShaderChannelVertex].bufferIndex, 1u);
    EXPECT_EQ(vd->attributes[kShaderChannelNormal].bufferIndex, 5u);
    EXPECT_EQ(vd->layouts[5].stepFunction, uint32_t(mtl::kStepConstant));
    EXPECT_EQ(seen.At(mtl::kStageVertex, 1).size(), 1u) << "the stream at index 1";
    EXPECT_EQ(seen.At(mtl::kStageVertex, 5).size(), 1u) << "the default stream at 1 + 4";
}

// The builtin matrices a program reads are found once when it is bound (its
// stage, the byte offset in its block, the block's index) and written there
// at each draw; a program without them gets none.
TEST_F(GfxDeviceMetalTest, BuiltinMatricesGoToWhereTheBoundProgramsReadThem)
{
    const Stages p = Program(R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform vec4 _First;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 glstate_matrix_projection;
varying vec4 v_color;
void main() { gl_Position = glstate_matrix_projection * (orvex_ObjectToWorld * _glesVertex) + _First; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
)");
    ShaderPropertySheet sheet;
    const float none[4] = {0, 0, 0, 0};
    sheet.SetVector(FastPropertyName("_First"), none);
    Use(p, &sheet);
    // _First at 0, the world matrix at 16, the projection at 80, in the
    // vertex stage's own block (index 0); nothing else is read.
    const GfxDeviceMetal::BuiltinMatrixBinding& world = device().BuiltinBinding(kBuiltinObjectToWorld);
    EXPECT_EQ(world.stageMask, 1u);
    EXPECT_EQ(world.offset[0], 16);
    EXPECT_EQ(world.bindIndex[0], 0);
    EXPECT_EQ(world.offset[1], -1) << "the fragment program does not read it";
    EXPECT_EQ(device().BuiltinBinding(kBuiltinMatrixP).offset[0], 80);
    for (int k : {int(kBuiltinWorldToObject), int(kBuiltinMatrixV), int(kBuiltinMatrixInvV), int(kBuiltinMatrixVP)})
        EXPECT_EQ(device().BuiltinBinding(k).stageMask, 0u) << "builtin " << k;

    // A world moving the quad half a clip unit right, an identity projection.
    Matrix4x4f move;
    move.MakeIdentity();
    move.m_Data[12] = 0.5f;
    device().SetProjectionMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(move);
    ClearTo(kBlack);
    BufferBindings seen;
    DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kRed));
    // Clip x 0 .. 1: pixels 32 .. 64.
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 48, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    const std::vector<BufferBindings::Binding> blocks = seen.At(mtl::kStageVertex, 0);
    ASSERT_FALSE(blocks.empty());
    float stored[16];
    std::memcpy(stored, blocks.back().bytes + 16, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], move.m_Data[i]) << "element " << i;

    // A program without the builtins: no records at all.
    Use(Program(kColored));
    for (int k = 0; k < kBuiltinMatrixSlotCount; ++k)
        EXPECT_EQ(device().BuiltinBinding(k).stageMask, 0u) << "builtin " << k;
}

// The final blit draws its quad: "vprog" reads four float4 (clip x, clip y,
// u, v) from buffer 0, stride 16, six indices draw it, "fshader" samples.
TEST_F(GfxDeviceMetalTest, TheFinalBlitDrawsItsIndexedQuad)
{
    RenderSurfaceBase* source =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(source, nullptr);
    BufferBindings seen;
    device().BlitToTexture(source,
                           static_cast<mtl::Texture*>(device().SurfaceTexture(device().GetBackBufferColorSurface())));
    ReadPixel(device(), 0, 0);
    const mtl::RenderPipelineState* pipeline = device().FinalBlitPipeline();
    ASSERT_NE(pipeline, nullptr);
    const mtl::RenderPipelineDescriptor& d = pipeline->descriptor();
    ASSERT_TRUE(d.vertexFunction && d.fragmentFunction);
    EXPECT_EQ(d.vertexFunction->name(), "vprog");
    EXPECT_EQ(d.fragmentFunction->name(), "fshader");
    ASSERT_NE(d.vertexDescriptor, nullptr);
    EXPECT_EQ(d.vertexDescriptor->attributes[0].format, 31u);
    EXPECT_EQ(d.vertexDescriptor->attributes[0].offset, 0u);
    EXPECT_EQ(d.vertexDescriptor->attributes[0].bufferIndex, 0u);
    EXPECT_EQ(d.vertexDescriptor->layouts[0].stride, 16u);
    EXPECT_EQ(d.vertexDescriptor->layouts[0].stepFunction, uint32_t(mtl::kStepPerVertex));
    ASSERT_EQ(seen.indexedDraws.size(), 1u);
    EXPECT_EQ(seen.indexedDraws[0].u[1], 6u) << "six indices";
    const std::vector<BufferBindings::Binding> quad = seen.At(mtl::kStageVertex, 0);
    ASSERT_EQ(quad.size(), 1u);
    // The drawable's rows: the top-left corner reads the source's bottom row.
    const float expected[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
    float got[16];
    std::memcpy(got, quad[0].bytes, sizeof got);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got[i], expected[i]) << "float " << i;
    device().DestroyRenderSurface(source);
}

// A target cleared (colour red, stencil 1) and then left for other targets
// before anything is drawn into it keeps its clear; set again, its pass opens
// only in the first draw, and that draw keeps the stencil reference and the
// culling set before it: a quad over the middle drawn where the stencil
// equals 1 lands green inside, the cleared red stays around it. The other
// targets are a colour-only one, a depth-only one and a colour one with a
// depth of its own.
TEST_F(GfxDeviceMetalTest, ATargetClearedThenLeftBeforeAnyDrawKeepsItsClearAndTheNextDrawsStates)
{
    struct Between
    {
        const char* what;
        bool color, depth;
    };
    const Between cases[] = {
        {"a colour target", true, false},
        {"a depth-only target", false, true},
        {"a colour target with its own depth", true, true},
    };
    StencilStateDesc equal;
    equal.stencilEnable = true;
    equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
    for (const Between& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderSurfaceBase* a = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1, kTexDim2D,
                                                                 kRTFormatARGB32, 0);
        RenderSurfaceBase* aDepth =
            device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
        RenderSurfaceBase* b = c.color ? device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1,
                                                                           kTexDim2D, kRTFormatARGB32, 0)
                                       : nullptr;
        RenderSurfaceBase* bDepth = c.depth ? device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D,
                                                                                kDepthFormatMin24bits_Stencil, 0)
                                            : nullptr;
        ASSERT_TRUE(a && aDepth && (b || !c.color) && (bDepth || !c.depth));
        RenderTargetSetup rtA;
        rtA.color[0] = a;
        rtA.depth = aDepth;
        device().SetRenderTargets(rtA);
        device().Clear(kGfxClearAll, kRed, 1.0f, 1);
        RenderTargetSetup rtB;
        rtB.color[0] = b;
        rtB.depth = bDepth;
        rtB.colorCount = b ? 1 : 0;
        device().SetRenderTargets(rtB);
        device().Clear(kGfxClearAll, kBlue, 1.0f, 0);
        SetPlainStates(device());
        Use(Program(kColored));
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlue));
        device().SetRenderTargets(rtA);
        SetPlainStates(device());
        device().SetStencilState(device().CreateStencilState(equal), 1);
        device().SetInvertCulling(true);
        Use(Program(kColored));
        // The quad over the middle: pixels 4..11 of 16.
        DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kGreen));
        EXPECT_TRUE(device().GetInvertCulling());
        device().SetInvertCulling(false);
        EXPECT_TRUE(Near(ReadPixel(device(), 8, 8), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 8, 8));
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{14, 2}, std::pair{2, 14}, std::pair{14, 14}})
            EXPECT_TRUE(Near(ReadPixel(device(), x, y), {255, 0, 0, 255}))
                << x << ", " << y << ": " << ToString(ReadPixel(device(), x, y));
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
        for (RenderSurfaceBase* s : {a, aDepth, b, bDepth})
            if (s)
                device().DestroyRenderSurface(s);
    }
}

// Scripts' compute work on llvmpipe (OpenGL ES 3.1 level): a script fills a
// buffer through a kernel directly and through a command buffer and reads it
// back exactly, and a command buffer's procedural draw takes its vertex
// count from a script's buffer.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/textures/RenderTexture.h"
#include "graphics/CommandBuffer.h"
#include "graphics/Compute.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Rendering::CommandBuffer;
using ScriptBuffer = OrvexEngine::ComputeBuffer;
using ScriptShader = OrvexEngine::ComputeShader;

// values[i] = i * i; 64 threads a group.
const char* kSquares = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Result { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * i;
}
)";

// Two yellow triangles over the left half of clip space from the vertex ids
// alone: the first covers its lower right, the second its upper left.
const char* kProceduralHalf = R"(#! shader "ScriptTest/ProceduralHalf"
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

RenderingPluginCustomBlitData s_Blit;
int32_t s_BlitEvent = -1;
void RecordBlit(int32_t eventId, void* data)
{
    s_BlitEvent = eventId;
    s_Blit = *static_cast<RenderingPluginCustomBlitData*>(data);
}

GfxDevice* s_Device = nullptr;
GfxDevice* Factory()
{
    return s_Device;
}

class ComputeScriptGL : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Device = CreateTestDeviceGLES(11, 4);
        if (!s_Device)
            return;
        SetGfxDeviceFactory(Factory);
        ASSERT_TRUE(CreateGfxDevice());
        InitGlobalShaderPassContext();
        SetMaterialShaderLink(nullptr);
        InstallShaderAssetMaterialLink();
    }
    static void TearDownTestSuite()
    {
        if (!s_Device)
            return;
        SetMaterialShaderLink(nullptr);
        CleanupGlobalShaderPassContext();
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        s_Device = nullptr;
    }
    void SetUp() override
    {
        if (!s_Device)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        if ((GetGfxCaps().shaderCaps & 0x4000u) == 0 || !GetGfxCaps().gles.hasDrawIndirect)
            GTEST_SKIP() << "no compute or indirect draws on this device";
        GetGfxDevice().BeginFrame();
        m_Native.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    }
    void TearDown() override
    {
        if (m_Material)
            Object::DestroyObject(m_Material);
        m_Loaded.clear();
        if (s_Device && !IsSkipped())
            GetGfxDevice().EndFrame();
    }
    // Written by the data tools, read back as the player reads it, woken.
    Shader* LoadShader(const char* text)
    {
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("c.assets"), text, "test.shader", 0, error);
        EXPECT_NE(written, nullptr) << error;
        if (!written)
            return nullptr;
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        Object::AssignNewInstanceID(shader.get());
        ReadObject(*shader, WriteObject(*written));
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Loaded.push_back(std::move(shader));
        return m_Loaded.back().get();
    }
    ComputeShader m_Native;
    // The script's handle of the native shader; kept on the test's stack,
    // where the collector sees it.
    Ref<ScriptShader> ScriptHandle()
    {
        Ref<ScriptShader> shader = zaltro::AllocRaw<ScriptShader>();
        shader->m_Ptr = reinterpret_cast<intptr_t>(&m_Native);
        return shader;
    }
    Material* m_Material = nullptr;
    std::vector<ObjectPtr<Shader>> m_Loaded;
};

// 64 threads in one group write 0, 1, 4 ... 63 x 63 = 3969.
TEST_F(ComputeScriptGL, AScriptFillsABufferThroughAKernelAndReadsItBackExactly)
{
    Ref<ScriptShader> shader = ScriptHandle();
    const int32_t kernel = shader->FindKernel(System::String::FromUtf8("Squares"));
    ASSERT_EQ(kernel, 0);
    Ref<ScriptBuffer> squares = zaltro::New<ScriptBuffer>(64, 4, 0);
    Ref<zaltro::Array<int32_t>> values = zaltro::Array<int32_t>::New(64);
    for (int32_t i = 0; i < 64; ++i)
        (*values)[i] = -1;
    squares->SetData(values);
    shader->SetBuffer(kernel, System::String::FromUtf8("Result"), squares);
    shader->Dispatch(kernel, 1, 1, 1);
    squares->GetData(values);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ((*values)[i], i * i) << "entry " << i;
    EXPECT_EQ((*values)[63], 3969);

    // The same through a command buffer into a second buffer; a partial read
    // of entries 60..63 lands at array elements 0..3.
    Ref<ScriptBuffer> recorded = zaltro::New<ScriptBuffer>(64, 4, 0);
    Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
    commands->SetComputeBufferParam(shader, kernel, FastPropertyName("Result").index, recorded);
    commands->DispatchCompute(shader, kernel, 1, 1, 1);
    ShaderPassContext context;
    reinterpret_cast<RenderingCommandBuffer*>(commands->m_Ptr)->Execute(context, nullptr);
    Ref<zaltro::Array<int32_t>> tail = zaltro::Array<int32_t>::New(4);
    recorded->GetData(tail, 0, 60, 4);
    EXPECT_EQ((*tail)[0], 3600); // 60 x 60
    EXPECT_EQ((*tail)[1], 3721); // 61 x 61
    EXPECT_EQ((*tail)[2], 3844); // 62 x 62
    EXPECT_EQ((*tail)[3], 3969); // 63 x 63
    commands->Release();
    squares->Release();
    recorded->Release();
}

// The script's argument buffer holds a vertex count of 3: only the first
// triangle of the left half is drawn, so its lower right corner is yellow
// and its upper left stays black; the right half is never touched.
TEST_F(ComputeScriptGL, AProceduralDrawTakesItsCountsFromAScriptsBuffer)
{
    Shader* procedural = LoadShader(kProceduralHalf);
    ASSERT_TRUE(procedural && procedural->IsSupported());
    m_Material = Material::CreateMaterial(procedural, 0);
    Ref<ScriptBuffer> counts = zaltro::New<ScriptBuffer>(4, 4, 256);
    Ref<zaltro::Array<int32_t>> values = zaltro::Array<int32_t>::New(4);
    const int32_t vertexCountThenOneInstance[4] = {3, 1, 0, 0};
    for (int32_t i = 0; i < 4; ++i)
        (*values)[i] = vertexCountThenOneInstance[i];
    counts->SetData(values);
    Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
    const OrvexEngine::Matrix4x4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    commands->DrawProceduralIndirect(identity, Wrap<OrvexEngine::Material>(m_Material), 0, 0, counts, 0);

    GfxDevice& device = GetGfxDevice();
    SetPlainStates(device);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    ShaderPassContext context;
    reinterpret_cast<RenderingCommandBuffer*>(commands->m_Ptr)->Execute(context, nullptr);
    // Pixels of the back buffer: clip x -1..1 is 0..size, so the left half
    // is x < size / 2; the first triangle is the part of it below y = 2x.
    const int size = kBackBufferSize;
    const std::array<int, 4> yellow = {255, 255, 0, 255}, kBlack = {0, 0, 0, 255};
    EXPECT_TRUE(Near(ReadPixel(device, size / 2 - 4, 4), yellow)) << ToString(ReadPixel(device, size / 2 - 4, 4));
    EXPECT_TRUE(Near(ReadPixel(device, 4, size - 4), kBlack)) << ToString(ReadPixel(device, 4, size - 4));
    EXPECT_TRUE(Near(ReadPixel(device, size - 4, 4), kBlack)) << ToString(ReadPixel(device, size - 4, 4));
    commands->Release();
    counts->Release();
}

// A script names a render texture as the target of a clear and as the
// source of a custom blit; the callback gets the command, the texture's
// device id and the two values.
TEST_F(ComputeScriptGL, RenderTargetIdentifiersNameTheTexturesCommandsUse)
{
    RenderTexture* picture = CreateObjectFromCode<RenderTexture>(kMemTexture);
    picture->SetWidth(16);
    picture->SetHeight(16);
    ASSERT_TRUE(picture->Create());
    const int32_t callback = RegisterRenderingPluginCallback(&RecordBlit);
    using OrvexEngine::Rendering::RenderTargetIdentifier;
    RenderTargetIdentifier target, camera;
    target.ctor(Wrap<OrvexEngine::Texture>(picture));
    camera.ctor(RenderTargetIdentifier::kCameraTarget);
    Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
    commands->SetRenderTarget(target);
    commands->ClearRenderTarget(true, true, OrvexEngine::Color{0, 1, 0, 1});
    commands->IssuePluginCustomBlit(callback, 7, target, camera, 3, 4);
    s_BlitEvent = -1;
    ShaderPassContext context;
    reinterpret_cast<RenderingCommandBuffer*>(commands->m_Ptr)->Execute(context, nullptr);
    EXPECT_EQ(s_BlitEvent, 7);
    EXPECT_EQ(s_Blit.command, 7u);
    EXPECT_EQ(s_Blit.sourceTexture, picture->GetTextureID().m_ID);
    EXPECT_EQ(s_Blit.values[0], 3u);
    EXPECT_EQ(s_Blit.values[1], 4u);
    RenderTexture::SetActiveTarget(picture, 0, -1, 0, 0);
    const std::array<int, 4> green = {0, 255, 0, 255};
    EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 8, 8), green)) << ToString(ReadPixel(GetGfxDevice(), 8, 8));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    commands->Release();
    UnregisterRenderingPluginCallback(callback);
    Object::DestroyObject(picture);
}
} // namespace

namespace
{
// Each value of the loose uniforms lands in the result at a fixed place:
// Weights at 0..3, Steps at 4..6, Tints at 7..14, Placement at 15..30 (its
// 16 floats in memory order, column by column) and Poses at 31..62.
const char* kUniformArrays = R"(#version 310 es
layout(local_size_x = 1) in;
uniform float Weights[4];
uniform int Steps[3];
uniform vec4 Tints[2];
uniform mat4 Placement;
uniform mat4 Poses[2];
layout(std430, binding = 0) buffer Result { float values[]; };
void main()
{
    for (int i = 0; i < 4; ++i)
        values[i] = Weights[i];
    for (int i = 0; i < 3; ++i)
        values[4 + i] = float(Steps[i]);
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            values[7 + i * 4 + c] = Tints[i][c];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            values[15 + c * 4 + r] = Placement[c][r];
            values[31 + c * 4 + r] = Poses[0][c][r];
            values[47 + c * 4 + r] = Poses[1][c][r];
        }
}
)";

std::string KernelOfSize(int x, int y, int z)
{
    return "#version 310 es\nlayout(local_size_x = " + std::to_string(x) + ", local_size_y = " + std::to_string(y) +
           ", local_size_z = " + std::to_string(z) +
           ") in;\nlayout(std430, binding = 0) buffer Result { uint values[]; };\n"
           "void main() { values[gl_LocalInvocationIndex] = 1u; }\n";
}

template <class T> Ref<zaltro::Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<zaltro::Array<T>> a = zaltro::Array<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        (*a)[i++] = v;
    return a;
}

OrvexEngine::Matrix4x4 MatrixCounting(float from)
{
    OrvexEngine::Matrix4x4 m;
    float* f = reinterpret_cast<float*>(&m);
    for (int i = 0; i < 16; ++i)
        f[i] = from + float(i);
    return m;
}
} // namespace

// The threads per group of each kernel, as its program declares them.
TEST_F(ComputeScriptGL, KernelThreadGroupSizesAreThoseTheKernelsDeclare)
{
    struct Case
    {
        const char* name;
        uint32_t x, y, z;
    } cases[] = {{"Line", 64, 1, 1}, {"Square", 8, 8, 1}, {"Box", 4, 2, 3}, {"Single", 1, 1, 1}};
    for (const Case& c : cases)
        m_Native.AddKernel(kComputeRendererGLES3, 3, c.name, CoreString(KernelOfSize(c.x, c.y, c.z).c_str()));
    Ref<ScriptShader> shader = ScriptHandle();
    for (const Case& c : cases)
    {
        const int32_t kernel = shader->FindKernel(System::String::FromUtf8(c.name));
        uint32_t x = 99, y = 99, z = 99;
        shader->GetKernelThreadGroupSizes(kernel, x, y, z);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
        EXPECT_EQ(z, c.z) << c.name;
    }
}

// Arrays and matrices reach the kernel's uniforms whole; an array longer
// than the uniform is cut with a warning, a shorter one leaves the uniform as
// it was with an error.
TEST_F(ComputeScriptGL, ArraysAndMatricesReachTheKernelsUniforms)
{
    m_Native.AddKernel(kComputeRendererGLES3, 3, "Uniforms", CoreString(kUniformArrays));
    Ref<ScriptShader> shader = ScriptHandle();
    const int32_t kernel = shader->FindKernel(System::String::FromUtf8("Uniforms"));
    Ref<ScriptBuffer> result = zaltro::New<ScriptBuffer>(63, 4, 0);
    shader->SetBuffer(kernel, System::String::FromUtf8("Result"), result);
    using OrvexEngine::Vector4;
    auto s = [](const char* n) { return System::String::FromUtf8(n); };
    {
        graphicsapitest::LogCapture log;
        shader->SetFloats(s("Weights"), ArrayOf<float>({0.5f, 1.5f, 2.5f, 3.5f}));
        shader->SetInts(s("Steps"), ArrayOf<int32_t>({-3, 7, 11}));
        shader->SetVectorArray(s("Tints"), ArrayOf<Vector4>({{1, 2, 3, 4}, {5, 6, 7, 8}}));
        shader->SetMatrix(s("Placement"), MatrixCounting(100));
        shader->SetMatrixArray(s("Poses"), ArrayOf<OrvexEngine::Matrix4x4>({MatrixCounting(200), MatrixCounting(300)}));
        EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    }
    shader->Dispatch(kernel, 1, 1, 1);
    Ref<zaltro::Array<float>> values = zaltro::Array<float>::New(63);
    result->GetData(values);
    const float expectedStart[15] = {0.5f, 1.5f, 2.5f, 3.5f, -3, 7, 11, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ((*values)[i], expectedStart[i]) << "value " << i;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ((*values)[15 + i], 100.0f + float(i)) << "Placement float " << i;
        EXPECT_EQ((*values)[31 + i], 200.0f + float(i)) << "Poses[0] float " << i;
        EXPECT_EQ((*values)[47 + i], 300.0f + float(i)) << "Poses[1] float " << i;
    }

    // 5 floats for 4: the first four are kept. 2 ints for 3 and one matrix
    // for two: nothing is set, Steps and Poses keep their values.
    struct Case
    {
        std::function<void()> set;
        std::string message;
    } cases[] = {
        {[&] {
             shader->SetFloats(s("Weights"), ArrayOf<float>({9, 8, 7, 6, 5}));
         },
         "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being "
         "discarded."},
        {[&] {
             shader->SetInts(s("Steps"), ArrayOf<int32_t>({1, 2}));
         },
         "ComputeShader: Trying to set uniform with 2 elements whereas 3 were expected. Could not set uniform."},
        // One matrix is 16 elements of the 2 x 16 = 32 Poses takes.
        {[&] { shader->SetMatrixArray(s("Poses"), ArrayOf<OrvexEngine::Matrix4x4>({MatrixCounting(0)})); },
         "ComputeShader: Trying to set uniform with 16 elements whereas 32 were expected. Could not set uniform."},
        // Three vectors are 12 elements of the 2 x 4 = 8 Tints takes.
        {[&] {
             shader->SetVectorArray(s("Tints"), ArrayOf<Vector4>({{-1, -2, -3, -4}, {-5, -6, -7, -8}, {0, 0, 0, 0}}));
         },
         "ComputeShader: Trying to set uniform with 12 elements whereas only 8 were expected. The excess data is "
         "being discarded."},
    };
    for (const Case& c : cases)
    {
        graphicsapitest::LogCapture log;
        c.set();
        ASSERT_EQ(log.messages.size(), 1u) << c.message;
        EXPECT_EQ(log.messages[0], c.message);
    }
    shader->Dispatch(kernel, 1, 1, 1);
    result->GetData(values);
    const float expectedAfter[15] = {9, 8, 7, 6, -3, 7, 11, -1, -2, -3, -4, -5, -6, -7, -8};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ((*values)[i], expectedAfter[i]) << "value " << i << " after the refused and cut arrays";
    EXPECT_EQ((*values)[31], 200.0f) << "Poses kept its first matrix";
    EXPECT_EQ((*values)[62], 315.0f) << "Poses kept its second matrix";
    result->Release();
}

// An 8 x 8 random-write texture with mips (8, 4, 2, 1 texels a side): a
// kernel told to write mip 1 fills that level red, level 0 keeps the green
// it was cleared to.
TEST_F(ComputeScriptGL, AKernelWritesTheMipLevelItsTextureWasSetAt)
{
    const char* kFill = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D Result;
void main() { imageStore(Result, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.0, 0.0, 1.0)); }
)";
    m_Native.AddKernel(kComputeRendererGLES3, 3, "Fill", CoreString(kFill));
    RenderTexture* picture = CreateObjectFromCode<RenderTexture>(kMemTexture);
    picture->SetWidth(8);
    picture->SetHeight(8);
    picture->SetMipMap(true);
    // Levels made from level 0 would cover what the kernel wrote.
    picture->SetGenerateMips(false);
    picture->SetFlags(picture->GetFlags() | kRTFlagRandomWrite);
    ASSERT_TRUE(picture->Create());
    ASSERT_EQ(picture->GetMipmapCount(), 4);
    GfxDevice& device = GetGfxDevice();
    const float green[4] = {0, 1, 0, 1};
    for (int mip = 0; mip < 2; ++mip)
    {
        RenderTexture::SetActiveTarget(picture, mip, -1, 0, 0);
        device.Clear(kGfxClearColor, green, 1.0f, 0);
    }
    Ref<ScriptShader> shader = ScriptHandle();
    const int32_t kernel = shader->FindKernel(System::String::FromUtf8("Fill"));
    shader->SetTexture(kernel, System::String::FromUtf8("Result"), Wrap<OrvexEngine::Texture>(picture), 1);
    shader->Dispatch(kernel, 1, 1, 1);

    const std::array<int, 4> red = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255};
    RenderTexture::SetActiveTarget(picture, 1, -1, 0, 0);
    EXPECT_TRUE(Near(ReadPixel(device, 0, 0), red)) << ToString(ReadPixel(device, 0, 0));
    EXPECT_TRUE(Near(ReadPixel(device, 3, 3), red)) << ToString(ReadPixel(device, 3, 3));
    RenderTexture::SetActiveTarget(picture, 0, -1, 0, 0);
    EXPECT_TRUE(Near(ReadPixel(device, 1, 1), kGreen)) << ToString(ReadPixel(device, 1, 1));
    EXPECT_TRUE(Near(ReadPixel(device, 7, 7), kGreen)) << ToString(ReadPixel(device, 7, 7));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    Object::DestroyObject(picture);
}

namespace
{
// A quad over the whole target from the vertex ids; output 0 is red and
// output 1 blue.
const char* kTwoColours = R"(#! shader "ScriptTest/TwoColours"
#! pass "MAIN"
#! ztest always
#! cull off
#version 300 es
#ifdef VERTEX
const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main()
{
    first = vec4(1.0, 0.0, 0.0, 1.0);
    second = vec4(0.0, 0.0, 1.0, 1.0);
}
#endif
)";
} // namespace

// A script's command buffer draws into two render textures at once, with
// the first one's depth: the first gets output 0, the second output 1.
TEST_F(ComputeScriptGL, OneDrawWritesTwoColoursToTheTwoTargetsAScriptNames)
{
    if (GetGfxCaps().maxMRTs < 2)
        GTEST_SKIP() << "this device draws to one target at a time";
    Shader* shader = LoadShader(kTwoColours);
    ASSERT_TRUE(shader && shader->IsSupported());
    m_Material = Material::CreateMaterial(shader, 0);
    RenderTexture* targets[2];
    for (RenderTexture*& t : targets)
    {
        t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetWidth(16);
        t->SetHeight(16);
        ASSERT_TRUE(t->Create());
    }
    using OrvexEngine::Rendering::RenderTargetIdentifier;
    Ref<zaltro::Array<RenderTargetIdentifier>> colors = zaltro::Array<RenderTargetIdentifier>::New(2);
    for (int i = 0; i < 2; ++i)
        (*colors)[i].ctor(Wrap<OrvexEngine::Texture>(targets[i]));
    Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
    commands->SetRenderTarget(colors, (*colors)[0]);
    commands->ClearRenderTarget(true, true, OrvexEngine::Color{0, 1, 0, 1});
    const OrvexEngine::Matrix4x4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    commands->DrawProcedural(identity, Wrap<OrvexEngine::Material>(m_Material), 0, 0, 6);
    graphicsapitest::LogCapture log;
    ShaderPassContext context;
    reinterpret_cast<RenderingCommandBuffer*>(commands->m_Ptr)->Execute(context, nullptr);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();

    const std::array<int, 4> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActiveTarget(targets[0], 0, -1, 0, 0);
    EXPECT_TRUE(Near(ReadPixel(device, 8, 8), red)) << ToString(ReadPixel(device, 8, 8));
    RenderTexture::SetActiveTarget(targets[1], 0, -1, 0, 0);
    EXPECT_TRUE(Near(ReadPixel(device, 8, 8), blue)) << ToString(ReadPixel(device, 8, 8));
    EXPECT_TRUE(Near(ReadPixel(device, 15, 0), blue)) << ToString(ReadPixel(device, 15, 0));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    commands->Release();
    for (RenderTexture* t : targets)
        Object::DestroyObject(t);
}

namespace
{
// The whole target in the second colour of the global buffer "Palette".
const char* kGlobalPalette = R"(#! shader "ScriptTest/GlobalPalette"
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
layout(std430, binding = 2) readonly buffer Palette { vec4 colours[]; };
out vec4 fragColor;
void main() { fragColor = colours[1]; }
#endif
)";

Ref<ScriptBuffer> PaletteOf(std::initializer_list<float> floats)
{
    Ref<ScriptBuffer> b = zaltro::New<ScriptBuffer>(int32_t(floats.size() / 4), 16, 0);
    b->SetData(ArrayOf<float>(floats));
    return b;
}
} // namespace

// A pixel shader reads the buffer a script made global: first through the
// shader's global, then through a command buffer's, which replaces it for
// the draws after it.
TEST_F(ComputeScriptGL, APixelShaderReadsTheGlobalBufferAScriptSet)
{
    Shader* shader = LoadShader(kGlobalPalette);
    ASSERT_TRUE(shader && shader->IsSupported());
    m_Material = Material::CreateMaterial(shader, 0);
    Ref<ScriptBuffer> orange = PaletteOf({0, 0, 0, 1, 1, 0.5f, 0, 1});
    Ref<ScriptBuffer> cyan = PaletteOf({0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1});
    const OrvexEngine::Matrix4x4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GfxDevice& device = GetGfxDevice();
    SetPlainStates(device);
    ShaderPassContext& globals = GetGlobalShaderPassContext();
    auto draw = [&](bool recordBuffer)
    {
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        Ref<CommandBuffer> commands = zaltro::New<CommandBuffer>();
        if (recordBuffer)
            commands->SetGlobalBuffer(System::String::FromUtf8("Palette"), cyan);
        commands->DrawProcedural(identity, Wrap<OrvexEngine::Material>(m_Material), 0, 0, 3);
        reinterpret_cast<RenderingCommandBuffer*>(commands->m_Ptr)->Execute(globals, nullptr);
        commands->Release();
        return ReadPixel(device, kBackBufferSize / 2, kBackBufferSize / 2);
    };
    OrvexEngine::Shader::SetGlobalBuffer(System::String::FromUtf8("Palette"), orange);
    // 0.5 of 255 is 127.5.
    std::array<int, 4> seen = draw(false);
    EXPECT_TRUE(Near(seen, {255, 128, 0, 255})) << ToString(seen);
    seen = draw(true);
    EXPECT_TRUE(Near(seen, {0, 255, 255, 255})) << ToString(seen);
    // The command's global stays for the draws after the buffer.
    seen = draw(false);
    EXPECT_TRUE(Near(seen, {0, 255, 255, 255})) << ToString(seen);
    globals.properties.SetBuffer(FastPropertyName("Palette"), 0);
    orange->Release();
    cyan->Release();
}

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

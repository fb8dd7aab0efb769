// Compute kernels on the OpenGL ES device (llvmpipe, OpenGL ES 3.1 level):
// buffers and textures written by kernels read back, indirect dispatch,
// hidden counters and their copies, kernel and variant choice, constant
// buffer packing, random-write slots and plug-in callbacks through the
// threaded client, and the refusal of a device without compute.
#include "engine/shaders/compute/ComputeShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
std::vector<std::string> s_Errors;
void CaptureLog(void*, const LogEntry& entry, LogType, bool)
{
    s_Errors.push_back(entry.message);
}

// Writes values[i] = i * i; 64 threads a group.
const char* kSquares = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Result { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * i;
}
)";

// Each pixel of a 16 x 16 image gets (x / 15, y / 15, Tint.b, 1).
const char* kGradient = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 2) writeonly uniform highp image2D Result;
layout(std140, binding = 0) uniform Params { vec4 Tint; };
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(Result, p, vec4(float(p.x) / 15.0, float(p.y) / 15.0, Tint.b, 1.0));
}
)";

// Threads whose index is a multiple of 3 append it through the buffer's counter.
const char* kAppend = R"(#version 310 es
layout(local_size_x = 32) in;
layout(std430, binding = 1) buffer Items { uint items[]; };
layout(binding = 0, offset = 0) uniform atomic_uint Items_counter;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i % 3u == 0u)
    {
        uint slot = atomicCounterIncrement(Items_counter);
        items[slot] = i;
    }
}
)";

// std140: Arr at 0 (3 x 16 bytes), M at 48 (64 bytes), V at 112, After at 124.
const char* kPacked = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 1) uniform Values { vec4 Arr[3]; mat4 M; vec3 V; float After; };
layout(std430, binding = 0) buffer Out { vec4 o[]; };
void main() { o[0] = Arr[2] + M[0] + vec4(V, After); }
)";

const char* kUsesA = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 0) uniform BlockA { vec4 ValueA; };
layout(std430, binding = 0) buffer Out { vec4 o[]; };
void main() { o[0] = ValueA; }
)";
const char* kUsesB = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 1) uniform BlockB { vec4 ValueB; };
layout(std430, binding = 0) buffer Out { vec4 o[]; };
void main() { o[0] = ValueB; }
)";

int32_t Id(const char* name)
{
    return FastPropertyName(name).index;
}

// Each test starts the device at its own level.
class ComputeGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override {}
    // selectedApi 4: the OpenGL ES 3.1 level; 3: OpenGL ES 3.0.
    void Start(int selectedApi, bool threaded = false)
    {
        EnsureShaderTestRuntime();
        m_Threaded = threaded;
        m_SavedMode = GetGfxThreadingMode();
        if (threaded)
        {
            SetGfxClientForAnyRenderer(true);
            SetGfxThreadingMode(1);
        }
        if (!StartDevice(11, selectedApi))
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        ASSERT_TRUE(MakeCurrentDevice());
        GetGfxDevice().BeginFrame();
        s_Errors.clear();
        RegisterLogEntryCallback(CaptureLog);
    }
    void TearDown() override
    {
        UnregisterLogEntryCallback(CaptureLog);
        if (!m_Device)
            return;
        GetGfxDevice().EndFrame();
        GLESDeviceTest::TearDown();
        if (m_Threaded)
        {
            SetGfxThreadingMode(m_SavedMode);
            SetGfxClientForAnyRenderer(false);
        }
    }
    bool m_Threaded = false;
    int m_SavedMode = 3;
};

TEST_F(ComputeGLESTest, AKernelWritesABufferThatReadsBackExactly)
{
    Start(4);
    if (IsSkipped())
        return;
    ASSERT_NE(GetGfxCaps().shaderCaps & 0x4000u, 0u);
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    const int kernel = shader.FindKernel("Squares");
    ASSERT_EQ(kernel, 0);
    uint32_t sizes[3];
    shader.GetKernelThreadGroupSizes(kernel, sizes);
    EXPECT_EQ(sizes[0], 64u);
    EXPECT_EQ(sizes[1], 1u);
    ComputeBuffer result(1024, 4, 0);
    ASSERT_NE(result.GetHandle(), 0u);
    EXPECT_NE(GetGfxDevice().GetNativeComputeBufferPointer(result.GetHandle()), 0u);
    EXPECT_TRUE(shader.SetBufferParam(kernel, Id("Result"), result.GetHandle()));
    ASSERT_TRUE(shader.Dispatch(kernel, 1024 / 64, 1, 1));
    std::vector<uint32_t> values(1024, 0xDEADBEEFu);
    result.GetData(values.data(), 4096);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(values[i], i * i) << "entry " << i;
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

// Resolving a kernel's resources: its group size, its loose uniforms, its
// samplers on units counted from 0 in uniform order (the program's own
// units, whatever they were), its storage buffer with no counter; patching
// keeps the entries, takes the units again and leaves the samplers without a
// sampler index or dimension (the program has no sampler objects).
TEST_F(ComputeGLESTest, ResolvedResourcesNumberTheSamplersAndAPatchKeepsTheEntries)
{
    Start(4);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    const char* source = R"(#version 310 es
layout(local_size_x = 2, local_size_y = 3, local_size_z = 1) in;
uniform highp sampler2D _First;
uniform highp sampler3D _Second;
uniform vec4 _Scale;
layout(std430, binding = 2) buffer _Out { uint data[]; };
void main()
{
    data[0] = uint(texture(_First, vec2(0.0)).x + texture(_Second, vec3(0.0)).x + _Scale.x);
}
)";
    ComputeProgramHandle program = device.CreateComputeProgram(CoreString(source));
    ASSERT_NE(program, nullptr);
    ComputeKernelResources r;
    dynamic_array<ComputeConstantBufferLayout> layouts(kMemTempAlloc);
    dynamic_array<ComputeUniform> uniforms(kMemTempAlloc);
    device.ResolveComputeProgramResources(program, r, layouts, uniforms, false);
    EXPECT_EQ(r.threadGroupSize[0], 2);
    EXPECT_EQ(r.threadGroupSize[1], 3);
    EXPECT_EQ(r.threadGroupSize[2], 1);
    ASSERT_EQ(r.textures.size(), 2u);
    const int32_t first = Id("_First"), second = Id("_Second");
    const auto find = [&](int32_t name) -> const ComputeKernelResources::Texture*
    {
        for (const auto& t : r.textures)
            if (t.nameId == name)
                return &t;
        return nullptr;
    };
    ASSERT_NE(find(first), nullptr);
    ASSERT_NE(find(second), nullptr);
    EXPECT_EQ(find(first)->dimension, kTexDim2D);
    EXPECT_EQ(find(second)->dimension, kTexDim3D);
    // One unit each, 0 and 1, in the program's own uniform order.
    EXPECT_EQ(r.textures[0].unit, 0);
    EXPECT_EQ(r.textures[1].unit, 1);
    GLESApi& api = m_Device->GetApi();
    const GLuint name = *static_cast<GLuint*>(program);
    for (const auto& t : r.textures)
    {
        EXPECT_EQ(t.unused, -1);
        EXPECT_EQ(t.sampler, -1);
        GLint unit = -1;
        api.glGetUniformiv(name, api.glGetUniformLocation(name, t.nameId == first ? "_First" : "_Second"), &unit);
        EXPECT_EQ(unit, t.unit) << "the program samples the unit the record names";
    }
    ASSERT_EQ(r.buffers.size(), 1u);
    EXPECT_EQ(r.buffers[0].nameId, Id("_Out"));
    EXPECT_EQ(r.buffers[0].unused, -1);
    EXPECT_EQ(r.buffers[0].binding, 2);
    ASSERT_EQ(r.counters.size(), 1u);
    EXPECT_EQ(r.counters[0].binding, -1);
    ASSERT_EQ(uniforms.size(), 1u);
    EXPECT_EQ(uniforms[0].nameId, Id("_Scale"));
    EXPECT_EQ(uniforms[0].type, 0);
    EXPECT_EQ(uniforms[0].arrayCount, 0);
    EXPECT_EQ(uniforms[0].rows, 1);
    EXPECT_EQ(uniforms[0].columns, 4);

    // A patch: the entries stay, units again, no sampler index or dimension.
    const int32_t firstUnit = find(first)->unit, secondUnit = find(second)->unit;
    device.ResolveComputeProgramResources(program, r, layouts, uniforms, true);
    ASSERT_EQ(r.textures.size(), 2u);
    EXPECT_EQ(find(first)->unit, firstUnit);
    EXPECT_EQ(find(second)->unit, secondUnit);
    for (const auto& t : r.textures)
    {
        EXPECT_EQ(t.sampler, -1);
        EXPECT_EQ(t.dimension, -1);
    }
    ASSERT_EQ(r.buffers.size(), 1u);
    EXPECT_EQ(r.buffers[0].binding & 0xFFFF, 2);
    device.DestroyComputeProgram(program);
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

namespace
{
void AppendConsole(void* text, const char* s, size_t n)
{
    static_cast<std::string*>(text)->append(s, n);
}
} // namespace

TEST_F(ComputeGLESTest, AKernelThatDoesNotCompileIsReportedWithItsSourceAndStage)
{
    Start(4);
    if (IsSkipped())
        return;
    std::string console;
    SetConsolePrintHook(AppendConsole, &console);
    CoreString kernel(kMemTempAlloc);
    kernel.assign("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { oops(); }\n");
    EXPECT_EQ(GetGfxDevice().CreateComputeProgram(kernel), nullptr);
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("-------- Shader compilation failed\n#version 310 es"), std::string::npos) << console;
    EXPECT_NE(console.find("-------- failed compiling:\ncompute evaluation shader\n"), std::string::npos) << console;
}

TEST_F(ComputeGLESTest, KernelsRunThroughTheThreadedClient)
{
    Start(4, true);
    if (IsSkipped())
        return;
    ASSERT_NE(&GetGfxDevice(), static_cast<GfxDevice*>(m_Device)) << "a client stands in front of the device";
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    ComputeBuffer result(1024, 4, 0);
    shader.SetBufferParam(0, Id("Result"), result.GetHandle());
    ASSERT_TRUE(shader.Dispatch(0, 16, 1, 1));
    std::vector<uint32_t> values(1024, 0);
    result.GetData(values.data(), 4096);
    EXPECT_EQ(values[1], 1u);
    EXPECT_EQ(values[1023], 1046529u); // 1023 x 1023
}

TEST_F(ComputeGLESTest, IndirectDispatchReadsItsGroupCountsFromABuffer)
{
    Start(4);
    if (IsSkipped())
        return;
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    ComputeBuffer result(1024, 4, 0);
    std::vector<uint32_t> sentinel(1024, 7u);
    result.SetData(sentinel.data(), 4096);
    // Arguments at byte 4: two groups of 64 threads.
    ComputeBuffer args(4, 4, kComputeBufferIndirectArgs);
    const uint32_t counts[4] = {99, 2, 1, 1};
    args.SetData(counts, sizeof(counts));
    shader.SetBufferParam(0, Id("Result"), result.GetHandle());
    ASSERT_TRUE(shader.DispatchIndirect(0, args.GetHandle(), 4));
    std::vector<uint32_t> values(1024, 0);
    result.GetData(values.data(), 4096);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[127], 16129u); // 127 x 127, the last thread of the second group
    EXPECT_EQ(values[128], 7u) << "a third group never ran";
    EXPECT_EQ(values[1023], 7u);
}

TEST_F(ComputeGLESTest, AKernelWritesATextureWhosePixelsReadBack)
{
    Start(4);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Gradient", CoreString(kGradient));
    const TextureID texture = GfxDevice::CreateTextureID();
    RenderSurfaceBase* surface =
        device.CreateRenderColorSurface(texture, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(surface, nullptr);
    const float tint[4] = {0, 0, 0.5f, 0};
    EXPECT_TRUE(shader.SetValueParam(Id("Tint"), sizeof(tint), tint));
    EXPECT_TRUE(shader.SetTextureParam(0, Id("Result"), texture, 0));
    EXPECT_FALSE(shader.SetTextureParam(1, Id("Result"), texture, 0)) << "one kernel only";
    ASSERT_TRUE(shader.Dispatch(0, 2, 2, 1));
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device.SetRenderTargets(setup);
    // (x / 15, y / 15, 0.5) in bytes: 0.5 x 255 = 127.5.
    struct Case
    {
        int x, y;
        std::array<int, 4> expected;
    } cases[] = {
        {0, 0, {0, 0, 128, 255}},
        {15, 0, {255, 0, 128, 255}},
        {0, 15, {0, 255, 128, 255}},
        {5, 10, {85, 170, 128, 255}}, // 5 / 15 x 255 = 85, 10 / 15 x 255 = 170
    };
    for (const Case& c : cases)
    {
        const std::array<int, 4> got = ReadPixel(device, c.x, c.y);
        EXPECT_TRUE(Near(got, c.expected, 1)) << c.x << "," << c.y << ": " << ToString(got);
    }
    RenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(back);
    device.DestroyRenderSurface(surface);
}

// An sRGB texture is written as an image through a linear view of it: the
// kernel's values are the stored bytes, with no conversion (0.5 -> 128).
// The view is made once and serves the next dispatch too.
TEST_F(ComputeGLESTest, AnSRGBTextureIsWrittenThroughALinearView)
{
    Start(4);
    if (IsSkipped())
        return;
    if (!GetGfxCaps().gles.hasTextureView)
        GTEST_SKIP() << "no texture views on this context";
    GfxDevice& device = GetGfxDevice();
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Gradient", CoreString(kGradient));
    // An immutable sRGB texture, kept by the device as it keeps its own.
    GLESApi& api = m_Device->GetApi();
    GLuint srgb = 0;
    api.glGenTextures(1, &srgb);
    api.glBindTexture(GL_TEXTURE_2D, srgb);
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, 16, 16);
    api.glBindTexture(GL_TEXTURE_2D, 0);
    const TextureID texture = GfxDevice::CreateTextureID();
    m_Device->RegisterNativeTexture(texture, srgb, kTexDim2D);
    TextureGLES* record = const_cast<TextureGLES*>(m_Device->GetTextureRecord(texture));
    ASSERT_NE(record, nullptr);
    record->internalFormat = GL_SRGB8_ALPHA8;
    record->width = record->height = 16;
    device.InvalidateState();
    EXPECT_TRUE(shader.SetTextureParam(0, Id("Result"), texture, 0));
    const float tint[4] = {0, 0, 0.5f, 0};
    EXPECT_TRUE(shader.SetValueParam(Id("Tint"), sizeof(tint), tint));
    ASSERT_TRUE(shader.Dispatch(0, 2, 2, 1));
    const GLuint view = record->linearView;
    EXPECT_NE(view, 0u);
    ASSERT_TRUE(shader.Dispatch(0, 2, 2, 1));
    EXPECT_EQ(record->linearView, view) << "made once";
    EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR));
    // Read the stored bytes through the view, which reads them unconverted.
    GLuint fbo = 0;
    api.glGenFramebuffers(1, &fbo);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view, 0);
    uint8_t pixel[4] = {};
    api.glReadPixels(5, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &fbo);
    device.InvalidateState();
    // 5 / 15 x 255 = 85, 10 / 15 x 255 = 170, 0.5 x 255 = 127.5.
    EXPECT_NEAR(pixel[0], 85, 1);
    EXPECT_NEAR(pixel[1], 170, 1);
    EXPECT_NEAR(pixel[2], 128, 1);
    EXPECT_EQ(pixel[3], 255);
    m_Device->UnregisterNativeTexture(texture);
    api.glDeleteTextures(1, &srgb);
    device.InvalidateState();
}

TEST_F(ComputeGLESTest, HiddenCountersCountAppendsAndCopyIntoOtherBuffers)
{
    Start(4);
    if (IsSkipped())
        return;
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Append", CoreString(kAppend));
    ComputeBuffer items(64, 4, kComputeBufferAppend);
    ComputeBuffer counts(4, 4, 0);
    const uint32_t zeros[4] = {0, 0, 0, 0};
    counts.SetData(zeros, sizeof(zeros));
    ComputeBuffer::SetCounterValue(items, 5);
    shader.SetBufferParam(0, Id("Items"), items.GetHandle());
    ASSERT_TRUE(shader.Dispatch(0, 2, 1, 1));
    // 64 threads: 0, 3, ..., 63 are 22 multiples of 3, appended after the 5 already counted.
    ComputeBuffer::CopyCount(&items, &counts, 4);
    uint32_t copied[4] = {};
    counts.GetData(copied, sizeof(copied));
    EXPECT_EQ(copied[0], 0u);
    EXPECT_EQ(copied[1], 27u);
    std::vector<uint32_t> appended(64, 0);
    items.GetData(appended.data(), 256);
    std::vector<uint32_t> got(appended.begin() + 5, appended.begin() + 27);
    std::sort(got.begin(), got.end());
    for (uint32_t i = 0; i < 22; ++i)
        EXPECT_EQ(got[i], 3 * i);

    // A buffer without a counter: setting and copying its count do nothing.
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer::SetCounterValue(plain, 9);
    ComputeBuffer::CopyCount(&plain, &counts, 0);
    counts.GetData(copied, sizeof(copied));
    EXPECT_EQ(copied[0], 0u);
    // A counted buffer no kernel has bound with its counter has no count to copy.
    ComputeBuffer unbound(4, 4, kComputeBufferAppend);
    ComputeBuffer::SetCounterValue(unbound, 7);
    ComputeBuffer::CopyCount(&unbound, &counts, 0);
    counts.GetData(copied, sizeof(copied));
    EXPECT_EQ(copied[0], 0u) << "copied from a counter never bound";
    // An unaligned offset warns and still copies (the counter is 27).
    s_Errors.clear();
    ComputeBuffer::CopyCount(&items, &counts, 10);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "dstOffsetBytes must be a multiple of 4");
    uint8_t bytes[16] = {};
    counts.GetData(bytes, sizeof(bytes));
    // 27 little-endian from byte 10 on.
    EXPECT_EQ(bytes[9], 0u);
    EXPECT_EQ(bytes[10], 27u);
    EXPECT_EQ(bytes[11], 0u);
}

TEST_F(ComputeGLESTest, KernelsAndVariantsAreChosenForTheDevice)
{
    Start(4);
    if (IsSkipped())
        return;
    ASSERT_EQ(GetGfxCaps().gles.apiLevel, 3);
    {
        ComputeShader shader;
        shader.AddKernel(kComputeRendererGLES3, 1, "Low", CoreString(kSquares));
        shader.AddKernel(kComputeRendererGLES3, 2, "First", CoreString(kSquares));
        shader.AddKernel(kComputeRendererGLES3, 2, "Second", CoreString(kAppend));
        shader.AddKernel(kComputeRendererGL, 8, "Desktop", CoreString(kSquares));
        EXPECT_EQ(shader.GetPlatformVariant(kComputeRendererCurrent, 0).level, 2) << "the nearest lower level";
        EXPECT_EQ(shader.GetKernelCount(), 2);
        EXPECT_EQ(shader.FindKernel("First"), 0);
        EXPECT_EQ(shader.FindKernel("Second"), 1);
        EXPECT_EQ(shader.FindKernel("Low"), -1);
        EXPECT_EQ(shader.FindKernel("Desktop"), -1);
        // Explicit renderers match exactly.
        EXPECT_EQ(shader.GetPlatformVariant(kComputeRendererGLES3, 1).kernels.size(), 1u);
        EXPECT_EQ(shader.GetPlatformVariant(kComputeRendererGL, 8).kernels.size(), 1u);
    }
    {
        ComputeShader shader;
        shader.AddKernel(kComputeRendererGLES3, 4, "High", CoreString(kSquares));
        ComputeShaderVariant& made = shader.GetPlatformVariant(kComputeRendererCurrent, 0);
        EXPECT_EQ(made.level, 3);
        EXPECT_TRUE(made.kernels.empty());
        EXPECT_TRUE(made.constantBuffers.empty());
        EXPECT_EQ(shader.GetVariantCount(), 2u);
        EXPECT_EQ(&shader.GetPlatformVariant(kComputeRendererCurrent, 0), &made);
        EXPECT_EQ(shader.GetVariantCount(), 2u);
        // No kernel: dispatches are refused by index.
        EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
        ASSERT_FALSE(s_Errors.empty());
        EXPECT_EQ(s_Errors.back(), "Kernel index (0) out of range");
        EXPECT_FALSE(shader.SetBufferParam(3, Id("Result"), 0));
        EXPECT_EQ(s_Errors.back(), "Kernel index (3) out of range");
    }
    {
        // A kernel that does not build stays in its place but cannot run.
        ComputeShader shader;
        shader.AddKernel(kComputeRendererGLES3, 3, "Broken", CoreString("#version 310 es\nnot a kernel\n"));
        EXPECT_EQ(shader.GetKernelCount(), 1);
        s_Errors.clear();
        EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
        EXPECT_EQ(s_Errors.back(), "Kernel at index (0) is invalid");
    }
}

TEST_F(ComputeGLESTest, ValuesArePackedByTheirShapeAndOnlyUsedBuffersAreSent)
{
    Start(4);
    if (IsSkipped())
        return;
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Packed", CoreString(kPacked));
    ASSERT_EQ(shader.GetKernelCount(), 1);
    const uint8_t* data = shader.GetConstantData();
    auto floatAt = [&](int byte) { return reinterpret_cast<const float*>(data + byte)[0]; };
    std::vector<float> ones(20, 1.0f);
    // A float4 array of 3 takes 48 bytes: M (byte 48) stays 0.
    shader.SetValueParam(Id("Arr"), 80, ones.data());
    EXPECT_EQ(floatAt(44), 1.0f);
    EXPECT_EQ(floatAt(48), 0.0f);
    // A 4 x 4 matrix takes 64 bytes: V (byte 112) stays 0.
    std::vector<float> twos(20, 2.0f);
    shader.SetValueParam(Id("M"), 80, twos.data());
    EXPECT_EQ(floatAt(108), 2.0f);
    EXPECT_EQ(floatAt(112), 0.0f);
    // A float3 takes 12 bytes: After (byte 124) stays 0.
    const float v[4] = {3, 4, 5, 6};
    shader.SetValueParam(Id("V"), 16, v);
    EXPECT_EQ(floatAt(120), 5.0f);
    EXPECT_EQ(floatAt(124), 0.0f);
    // The kernel sees them: Arr[2] + M[0] + (V, After) = 1 + 2 + (3, 4, 5, 0).
    ComputeBuffer out(1, 16, 0);
    shader.SetBufferParam(0, Id("Out"), out.GetHandle());
    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    float got[4] = {};
    out.GetData(got, 16);
    EXPECT_EQ(got[0], 6.0f);
    EXPECT_EQ(got[1], 7.0f);
    EXPECT_EQ(got[2], 8.0f);
    EXPECT_EQ(got[3], 3.0f);

    // Two kernels, two buffers: a dispatch sends only the buffers its kernel uses.
    ComputeShader two;
    two.AddKernel(kComputeRendererGLES3, 3, "A", CoreString(kUsesA));
    two.AddKernel(kComputeRendererGLES3, 3, "B", CoreString(kUsesB));
    const float b[4] = {9, 8, 7, 6};
    two.SetValueParam(Id("ValueB"), 16, b);
    EXPECT_EQ(two.GetDirtyMask(), 3u);
    two.SetBufferParam(0, Id("Out"), out.GetHandle());
    ASSERT_TRUE(two.Dispatch(0, 1, 1, 1));
    EXPECT_EQ(two.GetDirtyMask(), 2u) << "buffer B waits for the kernel that uses it";
    two.SetBufferParam(1, Id("Out"), out.GetHandle());
    ASSERT_TRUE(two.Dispatch(1, 1, 1, 1));
    EXPECT_EQ(two.GetDirtyMask(), 0u);
    out.GetData(got, 16);
    EXPECT_EQ(got[0], 9.0f);
    EXPECT_EQ(got[3], 6.0f);
    // An unknown name writes nothing and still answers true.
    EXPECT_TRUE(two.SetValueParam(Id("Nobody"), 16, b));
    EXPECT_EQ(two.GetDirtyMask(), 0u);
}

// Random-write indices run 0 to 7: outside them the call warns and leaves
// every slot as it was; inside them a slot is taken until the targets are
// cleared.
TEST_F(ComputeGLESTest, RandomWriteIndicesOutsideTheEightSlotsAreWarnedAbout)
{
    Start(4);
    if (IsSkipped())
        return;
    ComputeBuffer buffer(16, 4, 0);
    ASSERT_NE(buffer.GetHandle(), 0u);
    EXPECT_FALSE(device().HasRandomWriteTargets());
    struct Case
    {
        int index;
        bool texture;
        bool warned;
    };
    const Case cases[] = {{8, false, true}, {-1, false, true}, {8, true, true},
                          {-1, true, true}, {7, false, false}, {0, true, false}};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        if (c.texture)
            device().SetRandomWriteTargetTexture(c.index, TextureID());
        else
            device().SetRandomWriteTargetBuffer(c.index, buffer.GetHandle());
        if (c.warned)
        {
            ASSERT_EQ(s_Errors.size(), 1u) << c.index << (c.texture ? " texture" : " buffer");
            EXPECT_EQ(s_Errors[0], "Random write target index out of bounds");
        }
        else
            EXPECT_TRUE(s_Errors.empty()) << c.index << ": " << s_Errors.front();
    }
    EXPECT_TRUE(device().HasRandomWriteTargets()) << "the buffer at index 7 stays";
    device().ClearRandomWriteTargets();
    EXPECT_FALSE(device().HasRandomWriteTargets());
}

TEST_F(ComputeGLESTest, AnOpenGLES30DeviceRefusesDispatches)
{
    Start(3);
    if (IsSkipped())
        return;
    ASSERT_EQ(GetGfxCaps().gles.apiLevel, 2);
    ComputeShader shader(42);
    shader.AddKernel(kComputeRendererGLES3, 2, "Squares", CoreString(kSquares));
    EXPECT_EQ(shader.GetKernelCount(), 1);
    EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Platform does not support compute shaders");
    ComputeBuffer buffer(4, 4, 0);
    EXPECT_EQ(buffer.GetHandle(), 0u) << "no compute buffers either";
}
std::thread::id s_CallbackThread;
int32_t s_CallbackEvent = 0;
void* s_CallbackData = nullptr;
void RecordCallbackThread(int32_t eventId, void* data)
{
    s_CallbackThread = std::this_thread::get_id();
    s_CallbackEvent = eventId;
    s_CallbackData = data;
}

// Behind the threaded client, a plug-in callback runs on the device's own
// thread with its event id and data, and a buffer bound at a random-write
// slot is what a kernel given no buffer writes (the squares kernel's binding
// 0); clearing the slots leaves the next dispatch nothing to write.
TEST_F(ComputeGLESTest, PluginCallbacksAndRandomWriteSlotsGoThroughTheThreadedClient)
{
    Start(4, true);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    ASSERT_NE(&device, static_cast<GfxDevice*>(m_Device));
    int token = 0;
    s_CallbackThread = std::this_thread::get_id();
    device.InvokePluginEvent(&RecordCallbackThread, 21, &token);
    EXPECT_NE(s_CallbackThread, std::this_thread::get_id()) << "the render thread called it";
    EXPECT_EQ(s_CallbackEvent, 21);
    EXPECT_EQ(s_CallbackData, &token);

    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    ComputeBuffer result(1024, 4, 0);
    std::vector<uint32_t> values(1024, 5u);
    result.SetData(values.data(), 4096);
    device.SetRandomWriteTargetBuffer(0, result.GetHandle());
    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    device.ClearRandomWriteTargets();
    ASSERT_TRUE(shader.Dispatch(0, 16, 1, 1));
    result.GetData(values.data(), 4096);
    EXPECT_EQ(values[63], 3969u) << "63 x 63 from the first group";
    EXPECT_EQ(values[64], 5u) << "the second dispatch had no buffer";
}
} // namespace

namespace
{
TextureID s_MemorylessTexture;
bool IsTheMemorylessTexture(TextureID texture)
{
    return texture.m_ID == s_MemorylessTexture.m_ID;
}
} // namespace

// A texture with a memoryless colour buffer is no kernel resource: setting it
// binds nothing, and the kernel keeps writing the texture bound before.
TEST_F(ComputeGLESTest, AMemorylessTextureLeavesTheKernelsBindingAsItWas)
{
    Start(4);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Gradient", CoreString(kGradient));
    const TextureID written = GfxDevice::CreateTextureID();
    s_MemorylessTexture = GfxDevice::CreateTextureID();
    RenderSurfaceBase* surface =
        device.CreateRenderColorSurface(written, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    RenderSurfaceBase* other = device.CreateRenderColorSurface(s_MemorylessTexture, 16, 16, 1, 1, kTexDim2D,
                                                               kRTFormatARGB32, kSurfaceCreateRandomWrite);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(other, nullptr);
    SetMemorylessTextureQuery(&IsTheMemorylessTexture);
    const float tint[4] = {0, 0, 1, 0};
    EXPECT_TRUE(shader.SetValueParam(Id("Tint"), sizeof(tint), tint));
    EXPECT_TRUE(shader.SetTextureParam(0, Id("Result"), written, 0));
    EXPECT_TRUE(shader.SetTextureParam(0, Id("Result"), s_MemorylessTexture, 0));
    const bool dispatched = shader.Dispatch(0, 2, 2, 1);
    SetMemorylessTextureQuery(nullptr);
    ASSERT_TRUE(dispatched);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device.SetRenderTargets(setup);
    // Pixel (15, 0) of the gradient: (15 / 15, 0, 1, 1).
    const std::array<int, 4> got = ReadPixel(device, 15, 0);
    EXPECT_TRUE(Near(got, {255, 0, 255, 255}, 1)) << ToString(got);
    RenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(back);
    device.DestroyRenderSurface(surface);
    device.DestroyRenderSurface(other);
}

namespace
{
// Every memory barrier the device issues, in order.
std::vector<GLbitfield> g_Barriers;
PFNGLMEMORYBARRIERPROC g_RealMemoryBarrier;
void GL_APIENTRY RecordMemoryBarrier(GLbitfield bits)
{
    g_Barriers.push_back(bits);
    g_RealMemoryBarrier(bits);
}
const GlProcHook kBarrierHooks[] = {{"glMemoryBarrier", WrapInto<g_RealMemoryBarrier, &RecordMemoryBarrier>}};

class ComputeBarrierGLESTest : public ComputeGLESTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kBarrierHooks>; }
};
} // namespace

// A buffer carries the clock of its last write: a readback issues the
// buffer-update barrier only while a kernel's write is newer than the last
// one, and a kernel binding it again waits for the storage writes. Draws
// issue only what a draw needs (0x3C2F), dispatches what a kernel needs
// (0x382C), indirect draws the command barrier too (0x3C6F); what a command
// does not need stays pending for the next that does.
TEST_F(ComputeBarrierGLESTest, BarriersFollowTheResourcesClocksAndTheNextCommandsNeeds)
{
    Start(4);
    if (IsSkipped())
        return;
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    ComputeBuffer result(1024, 4, 0);
    ComputeBuffer target(16, 4, 0);
    ComputeBuffer arguments(16, 4, kComputeBufferIndirectArgs);
    ASSERT_TRUE(shader.SetBufferParam(0, Id("Result"), result.GetHandle()));
    const uint32_t args[4] = {3, 1, 0, 0};
    arguments.SetData(args, sizeof args);
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    std::vector<uint32_t> values(1024);
    auto dispatch = [&] { ASSERT_TRUE(shader.Dispatch(0, 1024 / 64, 1, 1)); };
    auto readBack = [&] { result.GetData(values.data(), 4096); };
    auto draw = [&]
    {
        device().SetShaders(colored, nullptr, nullptr);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    };
    auto drawIndirect = [&]
    {
        device().SetShaders(colored, nullptr, nullptr);
        device().DrawNullGeometryFromComputeArgs(kPrimitiveTriangles, arguments.GetHandle(), 0);
    };
    auto drawWritingTarget = [&] { device().SetRandomWriteTargetBuffer(1, target.GetHandle()); };
    struct Step
    {
        const char* name;
        std::function<void()> run;
        std::vector<GLbitfield> barriers;
    };
    const Step steps[] = {
        {"a first kernel writes the buffer", dispatch, {}},
        {"reading it back waits for the write", readBack, {GL_BUFFER_UPDATE_BARRIER_BIT}},
        {"a second readback has nothing to wait for", readBack, {}},
        {"a kernel binding it again waits for the storage writes", dispatch, {GL_SHADER_STORAGE_BARRIER_BIT}},
        {"its write is newer than the last buffer-update barrier", readBack, {GL_BUFFER_UPDATE_BARRIER_BIT}},
        {"a random-write buffer makes draws writers", drawWritingTarget, {}},
        {"the first such draw has nothing pending", draw, {}},
        {"the next draw issues what draws need", draw, {0x3C2F}},
        {"an indirect draw adds the command barrier", drawIndirect, {0x3C6F}},
        {"a kernel issues what kernels need", dispatch, {0x382C}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        g_Barriers.clear();
        step.run();
        EXPECT_EQ(g_Barriers, step.barriers);
    }
    for (uint32_t i = 0; i < 1024; i += 100)
        EXPECT_EQ(values[i], i * i) << "entry " << i;
    device().ClearRandomWriteTargets();
}

// A texture carries the clock of a kernel's last image store: each later use
// waits under the barrier of its own kind, and only while that store is
// newer than the last such barrier. Sampling raises the texture-fetch barrier
// for the next draw; a kernel storing into it again waits for image access;
// a resolve into it issues the framebuffer barrier at once and a grab the
// texture-update barrier at once. A texture no kernel wrote needs none.
TEST_F(ComputeBarrierGLESTest, TexturesCarryTheClockOfTheirLastImageStore)
{
    Start(4);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Gradient", CoreString(kGradient));
    const TextureID written = GfxDevice::CreateTextureID();
    const TextureID plain = GfxDevice::CreateTextureID();
    const TextureID current = GfxDevice::CreateTextureID();
    RenderSurfaceBase* writtenSurface =
        device.CreateRenderColorSurface(written, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateRandomWrite);
    RenderSurfaceBase* plainSurface =
        device.CreateRenderColorSurface(plain, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* currentSurface =
        device.CreateRenderColorSurface(current, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* multisampled =
        device.CreateRenderColorSurface(TextureID(), 16, 16, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(writtenSurface, nullptr);
    ASSERT_NE(plainSurface, nullptr);
    ASSERT_NE(currentSurface, nullptr);
    ASSERT_NE(multisampled, nullptr);
    const float tint[4] = {0, 0, 1, 0};
    EXPECT_TRUE(shader.SetValueParam(Id("Tint"), sizeof(tint), tint));
    EXPECT_TRUE(shader.SetTextureParam(0, Id("Result"), written, 0));
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    RenderTargetSetup target;
    target.color[0] = currentSurface;
    device.SetRenderTargets(target);
    auto dispatch = [&] { ASSERT_TRUE(shader.Dispatch(0, 2, 2, 1)); };
    auto drawSampling = [&](TextureID texture)
    {
        return [&device, colored, texture]
        {
            GfxTextureParam param;
            param.samplerUnit = 0;
            param.textureID = texture;
            device.SetTextures(kShaderFragment, 1, &param);
            device.SetShaders(colored, nullptr, nullptr);
            DrawQuad(device, Quad(-1, -1, 1, 1, 0, kRed));
        };
    };
    auto resolve = [&] { device.ResolveColorSurface(multisampled, writtenSurface); };
    auto grab = [&] { device.GrabIntoRenderTexture(writtenSurface, nullptr, 0, 0, 16, 16); };
    struct Step
    {
        const char* name;
        std::function<void()> run;
        std::vector<GLbitfield> barriers;
    };
    const Step steps[] = {
        {"a kernel stores into the texture", dispatch, {}},
        {"a texture no kernel wrote is sampled without a barrier", drawSampling(plain), {}},
        {"sampling the stored texture waits for the stores", drawSampling(written), {GL_TEXTURE_FETCH_BARRIER_BIT}},
        // The kernel's dispatch had nothing pending, so the clock did not
        // pass its store: the first fetch barrier came at the store's own
        // clock value and one more is issued before the store counts as seen.
        {"sampling it again: the store was not yet behind a later clock",
         drawSampling(written),
         {GL_TEXTURE_FETCH_BARRIER_BIT}},
        {"sampling it a third time has nothing to wait for", drawSampling(written), {}},
        {"a second kernel storing into it waits for image access", dispatch, {GL_SHADER_IMAGE_ACCESS_BARRIER_BIT}},
        {"a resolve into it issues the framebuffer barrier at once", resolve, {GL_FRAMEBUFFER_BARRIER_BIT}},
        {"a second resolve has nothing to wait for", resolve, {}},
        {"a grab into it issues the texture-update barrier at once", grab, {GL_TEXTURE_UPDATE_BARRIER_BIT}},
        {"a second grab has nothing to wait for", grab, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        g_Barriers.clear();
        step.run();
        EXPECT_EQ(g_Barriers, step.barriers);
    }
    RenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(back);
    for (RenderSurfaceBase* surface : {writtenSurface, plainSurface, currentSurface, multisampled})
        device.DestroyRenderSurface(surface);
}

// A device buffer of a compute kind is a compute buffer under the id its
// descriptor gives (a fresh one when that id is taken): cleared storage that
// kernels write and that reads back by id, counter storage for the counter
// kinds, and the id's entry goes with the buffer. Without compute the buffer
// has no storage and opens no write.
TEST_F(ComputeGLESTest, BuffersOfAComputeKindAreComputeBuffersUnderTheirIds)
{
    Start(4);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    const ComputeBufferID wanted = GfxDevice::CreateComputeBufferID();
    auto* b = static_cast<BufferGLES*>(device.CreateBuffer(GfxBufferDesc{256, 0x10, 0, 4, wanted}, nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->computeID, wanted);
    ASSERT_NE(b->data, nullptr);
    ASSERT_NE(b->counter, nullptr) << "a counter kind";
    EXPECT_EQ(b->counter->GetSize(), 4u);
    EXPECT_EQ(device.GetNativeComputeBufferPointer(wanted), uintptr_t(b->data->GetName()));
    std::vector<uint32_t> values(64, 0xFFFFFFFFu);
    device.GetComputeBufferData(wanted, values.data(), 256, 0);
    EXPECT_EQ(values[63], 0u) << "cleared storage";
    ASSERT_TRUE(shader.SetBufferParam(0, Id("Result"), wanted));
    ASSERT_TRUE(shader.Dispatch(0, 1, 1, 1));
    device.GetComputeBufferData(wanted, values.data(), 256, 0);
    EXPECT_EQ(values[7], 49u);
    EXPECT_EQ(values[63], 3969u);
    // The same id again: another buffer gets a fresh one; a plain vertex buffer none.
    auto* second = static_cast<BufferGLES*>(device.CreateBuffer(GfxBufferDesc{64, 0x8, 0, 4, wanted}, nullptr));
    auto* vertices = static_cast<BufferGLES*>(device.CreateBuffer(GfxBufferDesc{64, 1, 0, 4, 0}, nullptr));
    EXPECT_NE(second->computeID, 0u);
    EXPECT_NE(second->computeID, wanted);
    EXPECT_EQ(second->counter, nullptr) << "not a counter kind";
    EXPECT_EQ(vertices->computeID, 0u);
    const ComputeBufferID secondID = second->computeID;
    device.DeleteBuffer(b);
    device.DeleteBuffer(second);
    device.DeleteBuffer(vertices);
    EXPECT_EQ(device.GetNativeComputeBufferPointer(wanted), 0u);
    EXPECT_EQ(device.GetNativeComputeBufferPointer(secondID), 0u);
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

TEST_F(ComputeGLESTest, BuffersOfAComputeKindHaveNoStorageWithoutCompute)
{
    Start(3);
    if (IsSkipped())
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t bytes[4] = {1, 2, 3, 4};
    auto* b = static_cast<BufferGLES*>(device.CreateBuffer(GfxBufferDesc{16, 0x10, 1, 4, 0}, bytes));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(b->counter, nullptr);
    EXPECT_EQ(b->computeID, 0u);
    EXPECT_EQ(device.BeginBufferWrite(b, 0, 16), nullptr);
    device.UpdateBuffer(b, bytes);
    EXPECT_EQ(b->data, nullptr) << "uploads go nowhere";
    device.DeleteBuffer(b);
}

// Compute constant buffers come from the buffer pool under compute-buffer
// ids; a dirty update of one the GPU may still read (bound in this frame)
// writes a fresh buffer instead; destroying zeroes only the ids it destroyed.
TEST_F(ComputeGLESTest, ConstantBuffersStillInUseAreReplacedOnADirtyUpdate)
{
    Start(4);
    if (IsSkipped())
        return;
    auto getIndexed = reinterpret_cast<PFNGLGETINTEGERI_VPROC>(plat::eagl::GetGlProcAddress("glGetIntegeri_v", 3));
    ASSERT_NE(getIndexed, nullptr);
    auto boundAt = [&](GLuint index)
    {
        GLint name = 0;
        getIndexed(GL_UNIFORM_BUFFER_BINDING, index, &name);
        return GLuint(name);
    };
    const uint32_t sizes[2] = {16, 32};
    ComputeConstantBufferID ids[2] = {};
    device().CreateComputeConstantBuffers(2, sizes, ids);
    ASSERT_NE(ids[0], 0u);
    ASSERT_NE(ids[1], 0u);
    EXPECT_NE(ids[0], ids[1]);
    const ComputeBufferID next = GfxDevice::CreateComputeBufferID();
    EXPECT_GT(next, ids[1]) << "the ids are compute-buffer ids";

    const float values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint32_t offsets[2] = {0, 16};
    const int32_t binds[2] = {3, 4};
    device().UpdateComputeConstantBuffers(2, ids, 3, reinterpret_cast<const uint8_t*>(values), sizes, offsets, binds);
    const GLuint first0 = boundAt(3), first1 = boundAt(4);
    EXPECT_NE(first0, 0u);
    EXPECT_NE(first1, 0u);
    EXPECT_NE(first0, first1);
    // Only the first is dirty now: it moves to a fresh buffer, the second stays.
    device().UpdateComputeConstantBuffers(2, ids, 1, reinterpret_cast<const uint8_t*>(values), sizes, offsets, binds);
    EXPECT_NE(boundAt(3), first0) << "written while in use";
    EXPECT_EQ(boundAt(4), first1) << "not dirty";

    ComputeConstantBufferID destroyed[3] = {ids[0], 987654321u, ids[1]};
    device().DestroyComputeConstantBuffers(3, destroyed);
    EXPECT_EQ(destroyed[0], 0u);
    EXPECT_EQ(destroyed[1], 987654321u) << "not a constant buffer";
    EXPECT_EQ(destroyed[2], 0u);
}

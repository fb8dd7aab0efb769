/*
 * Gives tests a working OpenGL ES device without the player's shell. The first
 * CreateTestDeviceGLES call makes one context and framebuffer for the whole process, and the hooks
 * hand both to the device; later calls reuse them. A test creates a device, sets states and a
 * program, draws quads, reads pixels back and destroys the device, while the context stays for the
 * next test. A global test environment runs the engine's initializations before the tests and its
 * cleanups after them.
 */
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "platform/eagl/Context.h"

namespace
{
struct TestContext
{
    // Empty after a failed start, which is how the functions below tell a usable context from a
    // failed one.
    std::unique_ptr<plat::eagl::Context> context;
    GLESApi api;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
};

// Null until the first Context() call. Nothing here deletes it, so the framebuffer outlives the
// devices that draw to it.
TestContext* s_Context = nullptr;

TestContext* Context()
{
    // A failed first attempt is remembered: the object exists but its context is empty, so later
    // calls return null without trying again.
    if (s_Context)
        return s_Context->context ? s_Context : nullptr;
    // Mesa reads these variables when it loads its driver, so they are set before the context is
    // created. The last argument 1 overrides a value already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    s_Context = new TestContext();
    s_Context->context = plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3);
    if (!s_Context->context || !plat::eagl::Context::SetCurrent(s_Context->context.get()))
    {
        s_Context->context.reset();
        return nullptr;
    }
    GLESApi& gl = s_Context->api;
    // The context must be current by now, and the gl calls below go through the entry points
    // loaded here.
    gl.LoadEntryPoints(kGLESApiLevelES30);
    gl.glGenRenderbuffers(1, &s_Context->color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s_Context->color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kBackBufferSize, kBackBufferSize);
    gl.glGenRenderbuffers(1, &s_Context->depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s_Context->depth);
    // Depth and stencil share one packed renderbuffer, which is why a single attachment at
    // GL_DEPTH_STENCIL_ATTACHMENT serves both.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kBackBufferSize, kBackBufferSize);
    gl.glGenFramebuffers(1, &s_Context->framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s_Context->framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_Context->color);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_Context->depth);
    return s_Context;
}

bool TestBackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    // Without a context the outputs stay unwritten and the result is false.
    if (!s_Context || !s_Context->context)
        return false;
    *framebuffer = s_Context->framebuffer;
    *width = *height = kBackBufferSize;
    return true;
}

int TestAPI()
{
    return 3;
}

// The context follows the device when a threaded client's worker takes it.
bool MakeTestContextCurrent()
{
    return s_Context && s_Context->context && plat::eagl::Context::SetCurrent(s_Context->context.get());
}

void ReleaseTestContext()
{
    // A context can be current on only one thread at a time, so the thread that holds it lets go
    // here before another takes it. The context itself stays alive.
    plat::eagl::Context::SetCurrent(nullptr);
}
} // namespace

GfxDeviceGLES* CreateTestDeviceGLES(int renderer, int selectedApi)
{
    if (!Context())
        return nullptr;
    // The hooks are installed before CreateGLESDevice runs, so they are in place while the device
    // is being made.
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = TestAPI;
    hooks.getBackBufferGLES = TestBackBuffer;
    hooks.makeMainContextCurrentGLES = MakeTestContextCurrent;
    hooks.releaseCurrentContextGLES = ReleaseTestContext;
    SetGfxDeviceShellHooks(hooks);
    // An explicit selectedApi wins: 4 is passed on as 4 for either renderer. With 0, renderer 8
    // gives 2 and renderer 11 gives 3. The cast has no run-time check.
    return static_cast<GfxDeviceGLES*>(CreateGLESDevice(renderer, selectedApi != 0 ? selectedApi
                                                                  : renderer == 8  ? 2
                                                                                   : 3));
}

void DestroyTestDeviceGLES(GfxDeviceGLES* device)
{
    if (device)
        DeleteWithLabel(device, kMemGfxDevice);
    // Runs for a null device too, so capabilities set for one test do not carry over to the next.
    ResetGfxCaps();
}

GpuProgram* MakeProgram(GfxDevice& device, const char* source, CreateGpuProgramOutput* output)
{
    // Stands in when the caller passes no output. It ends with this call, together with the
    // parameters it owns, so a test that needs the parameters must pass its own.
    CreateGpuProgramOutput local;
    return device.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(source), output ? *output : local);
}

VertexChannelsLayout TestVertexLayout()
{
    VertexChannelsLayout layout;
    // The byte offsets follow TestVertex: three position floats end at 12, four colour floats at
    // 28, and two texture floats at 36, the size of the struct. Change both together.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
    return layout;
}

std::array<TestVertex, 4> Quad(float x0, float y0, float x1, float y1, float z, const float c[4])
{
    // The corners go round the quad, which the index list in DrawQuad relies on.
    return {TestVertex{x0, y0, z, c[0], c[1], c[2], c[3], 0, 0}, TestVertex{x1, y0, z, c[0], c[1], c[2], c[3], 1, 0},
            TestVertex{x1, y1, z, c[0], c[1], c[2], c[3], 1, 1}, TestVertex{x0, y1, z, c[0], c[1], c[2], c[3], 0, 1}};
}

VertexChannelsLayout UncolouredTestVertexLayout()
{
    VertexChannelsLayout layout = TestVertexLayout();
    // Only the colour entry is cleared. The texture coordinate stays at byte 28, so the same
    // TestVertex data still fits.
    layout.channels[kShaderChannelColor] = ChannelInfo{};
    return layout;
}

void DrawQuad(GfxDevice& device, const std::array<TestVertex, 4>& quad, uint32_t instances,
              const VertexChannelsLayout* layout)
{
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    GfxBufferDesc vbDesc{uint32_t(sizeof(TestVertex) * 4), kGfxBufferTargetVertex, kGfxBufferModeImmutable,
                         sizeof(TestVertex)};
    GfxBufferDesc ibDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2};
    GfxBuffer* vb = device.CreateBuffer(vbDesc, quad.data());
    GfxBuffer* ib = device.CreateBuffer(ibDesc, kIndices);
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    range.instanceCount = instances;
    device.DrawBuffers(ib, &stream, 1, &range, 1, device.GetVertexDeclaration(layout ? *layout : TestVertexLayout()));
    // The buffers serve this one draw and may go only after it has been issued.
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
}

bool ReadTarget(GfxDevice& device, int x, int y, int width, int height, uint8_t* rgba)
{
    GfxImageReference image;
    image.format = kTexFormatRGBA32;
    image.width = width;
    image.height = height;
    // Rows are tightly packed, so `rgba` must hold width * height * 4 bytes: 16384 for the whole
    // 64 x 64 target.
    image.rowBytes = width * 4;
    image.data = rgba;
    return device.ReadbackImage(image, x, y, width, height, 0, 0);
}

std::array<int, 4> ReadPixel(GfxDevice& device, int x, int y)
{
    // Starts as zeros, so a pixel that could not be read comes back as (0, 0, 0, 0).
    uint8_t rgba[4] = {};
    // OpenGL ES reads the bound framebuffer either way, and its screenshot
    // hands the pixels back even when a driver error left by earlier calls
    // fails the readback; on Metal (renderer 16) a screenshot is of the back
    // buffer, so nothing else is read there.
    constexpr int kMetalRenderer = 16;
    if (!ReadTarget(device, x, y, 1, 1, rgba) && device.GetRenderer() != kMetalRenderer)
        device.CaptureScreenshot(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool Near(const std::array<int, 4>& a, const std::array<int, 4>& e, int tolerance)
{
    // The tolerance is inclusive: with 2, a channel of 126 matches 128 and 125 does not.
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - e[i]) > tolerance)
            return false;
    return true;
}

std::vector<const GfxBuffer*> LiveBuffers(const GfxDevice& device)
{
    std::vector<const GfxBuffer*> out;
    const ListElement& head = device.GetBufferList();
    // The list is circular and its head is no buffer, so the walk stops on returning to the head;
    // an empty list gives an empty vector.
    for (const ListElement* e = head.GetNext(); e != &head; e = e->GetNext())
        out.push_back(static_cast<const GfxBuffer*>(e));
    return out;
}

std::string ToString(const std::array<int, 4>& c)
{
    // Four ints of at most 11 characters plus 8 of punctuation and the terminator need 53 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c[0], c[1], c[2], c[3]);
    return text;
}

void SetPlainStates(GfxDevice& device, uint8_t depthFunc, bool depthWrite)
{
    RasterStateDesc raster;
    // With culling off, a quad shows whichever way its corners wind.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthFunc = depthFunc;
    depth.depthWrite = depthWrite;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
    device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
}

namespace
{
// The engine's start-up list brings up the property-name registry (and any
// other registered module); the player runs it before graphics start.
class EngineStartupEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void TearDown() override { RegisterRuntimeInitializeAndCleanup::ExecuteCleanups(); }
};
// The variable exists for its initializer, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const s_EngineStartup =
    ::testing::AddGlobalTestEnvironment(new EngineStartupEnvironment);
} // namespace

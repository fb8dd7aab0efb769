// 10,000 draws of small meshes per iteration, with a state change (blend
// state and colour) every 10 draws, on llvmpipe: through the graphics device,
// and through a minimal direct OpenGL ES loop issuing the same GL work (mesh
// binds, attribute pointers, the uniform, the blend switch, the draw). Both
// end with glFinish so the driver's work is inside the measurement. Also: the
// state cache's cost per skipped call against the driver call it saves. The
// Metal device runs the same 10,000 draws through the Metal stand-in in the
// same run (its rows sit beside the OpenGL ES ones: draws per second). And
// 1,000 sprites with their own colours drawn one by one and with property
// instancing, against the direct loop drawing them one by one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "bench/OffscreenTarget.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "platform/eagl/Context.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "tools/datagen/MetalShaderSlice.h"

namespace
{
// With a state change every 10 draws this gives 1,000 changes per iteration, 500 to each of the
// two states. It is also 625 times the 16 meshes, so the last draw uses mesh 15 and the next
// iteration starts at mesh 0: two draws in a row never share buffers.
constexpr int kDraws = 10000;
constexpr int kDrawsPerState = 10;
constexpr int kMeshes = 16;
// In pixels. A mesh quad is 0.1 clip units wide, 0.1 / 2 * 64 = 3.2 pixels, so a draw fills only
// about ten pixels and the cost per draw stays in view.
constexpr int kTarget = 64;

// Both stages live in one string and are told apart by the VERTEX and FRAGMENT macros. GLSL ES
// 3.00 wants #version at the very start of the source, so the literal opens on the same line as
// its parenthesis.
const char* kShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_color;
void main() { gl_Position = in_POSITION0; v_color = in_COLOR0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Tint;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color * _Tint; }
#endif
)";

// Seven packed floats, 28 bytes: position at byte 0, colour at byte 12. The channel layouts and
// the direct loops' attribute pointers repeat the 12 as a literal, so a change to the field order
// or sizes has to be made there too.
struct Vertex
{
    float x, y, z;
    float r, g, b, a;
};

// One GL context and a small render target shared by every benchmark.
struct Setup
{
    // Holds the context, the framebuffer and the GL entry points the direct loops call. It is made
    // once and outlasts the device, which may be deleted and made again around it.
    benchgl::OffscreenTarget target;
    // Remembers the outcome of the single attempt to make the target. After a failure GetSetup
    // returns null each time without trying again, and each OpenGL ES case reports its error.
    bool targetMade = false;
    // Null until the first OpenGL ES case and again after ReleaseGLESDevice; GetSetup fills it in
    // when needed.
    GfxDeviceGLES* device = nullptr;
};

// Allocated by the first GetSetup and kept for the rest of the process. The hooks below are plain
// functions with no user pointer, so they reach the target through this global and must not run
// before it is set.
Setup* s_Setup = nullptr;

// Declared ahead because GetSetup has to drop the Metal device before it makes an OpenGL ES one,
// while the Metal part is defined at the end.
void ReleaseMetalDevice();

// Names the offscreen framebuffer as the device's back buffer. It is the same framebuffer the
// direct loops bind themselves, so both sides draw into the same 64 x 64 pixels.
bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Setup->target.framebuffer;
    *width = *height = kTarget;
    return true;
}

// Installed by GetSetup for the OpenGL ES cases; MetalAPI is its counterpart and gives a different
// number. The hook has to be in place before the matching device is created.
int SelectedAPI()
{
    return 3;
}

// The context follows the device to the worker thread and back.
bool MakeContextCurrent()
{
    return plat::eagl::Context::SetCurrent(s_Setup->target.context.get());
}

// Clears the calling thread's current context. A GL context belongs to one thread at a time, so
// the thread that holds it has to let go before the other one can make it current.
void ReleaseContext()
{
    plat::eagl::Context::SetCurrent(nullptr);
}

// One API device lives at a time, as in the engine: the capabilities record
// and the shell's hooks are the process's, and cases may run in any order
// (interleaved), so each case makes its device when the other back-end's
// ran last and installs its own hooks every time.
Setup* GetSetup()
{
    // Comes first, while the capabilities record still belongs to the Metal device: the release
    // resets that record, and doing so after creating the OpenGL ES device would wipe the new
    // device's entries. It does nothing when no Metal device lives.
    ReleaseMetalDevice();
    if (!s_Setup)
    {
        s_Setup = new Setup();
        s_Setup->targetMade = benchgl::MakeOffscreenTarget(s_Setup->target, kTarget, false, kGLESApiLevelES30);
    }
    // Checked before the hooks are installed, since BackBuffer and MakeContextCurrent would hand
    // out a framebuffer and a context that were not made.
    if (!s_Setup->targetMade)
        return nullptr;
    // Starts from a fresh record, so the Metal back-buffer hook of an earlier case is not carried
    // over.
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = SelectedAPI;
    hooks.getBackBufferGLES = BackBuffer;
    hooks.makeMainContextCurrentGLES = MakeContextCurrent;
    hooks.releaseCurrentContextGLES = ReleaseContext;
    SetGfxDeviceShellHooks(hooks);
    // The device is kept from one OpenGL ES case to the next, along with whatever state it has
    // cached. That is why the cases delete their own buffers and programs and call InvalidateState
    // when they finish.
    if (!s_Setup->device)
        s_Setup->device = static_cast<GfxDeviceGLES*>(CreateGLESDevice(11, 3));
    // A failed device creation also gives null here, but unlike a failed target it is tried again
    // by the next case, because the device pointer is still null.
    return s_Setup->device ? s_Setup : nullptr;
}

// The counterpart of ReleaseMetalDevice, called by the Metal case before it makes its device. Only
// the device goes; the context and the framebuffer stay in s_Setup, so a later GetSetup needs to
// create just the device.
void ReleaseGLESDevice()
{
    if (!s_Setup || !s_Setup->device)
        return;
    // Finishing and deleting the device issue GL calls, which need the context current on this
    // thread.
    MakeContextCurrent();
    s_Setup->device->FinishCommands();
    DeleteWithLabel(s_Setup->device, kMemGfxDevice);
    s_Setup->device = nullptr;
    // The capabilities record is shared by the whole process, so the deleted device's values are
    // cleared before another back-end fills it.
    ResetGfxCaps();
}

// A small quad per mesh, each at its own place.
std::vector<Vertex> MeshVertices(int mesh)
{
    // Sixteen places to a row, 0.12 apart for quads of 0.1, so neighbours leave a gap of 0.02 and
    // do not overlap. Mesh 5 starts at x = -1 + 0.6 = -0.4, y = -1; mesh 15 ends at x = 0.9. With
    // kMeshes at 16 only the bottom row is used.
    const float x = -1.0f + 0.12f * float(mesh % 16), y = -1.0f + 0.12f * float(mesh / 16);
    // The corners run counter-clockwise from the lower left, the order kIndices expects.
    return {{x, y, 0, 1, 0, 0, 1},
            {x + 0.1f, y, 0, 0, 1, 0, 1},
            {x + 0.1f, y + 0.1f, 0, 0, 0, 1, 1},
            {x, y + 0.1f, 0, 1, 1, 1, 1}};
}

// Two triangles sharing the diagonal from corner 0 to corner 2. The indices are 16 bits wide,
// which the index buffers' stride of 2 and the direct loops' GL_UNSIGNED_SHORT have to match.
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
// Tint 0 leaves the vertex colour as it is; tint 1 halves colour and alpha. The index is also that
// of the blend state in the cases that switch blending: 0 is drawn opaque, 1 blended. Each row is
// 16 bytes, the size of one std140 vec4, so the uniform buffer case uploads a row directly.
const float kTints[2][4] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};

// Everything is created before the timed loop, so an iteration holds only state changes, draws and
// the final wait. BM_DirectGLDraws repeats the same sequence of meshes, tints and blend switches
// in plain GL.
void BM_DeviceDraws(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDeviceGLES& device = *setup->device;
    GfxBuffer* vertexBuffers[kMeshes];
    GfxBuffer* indexBuffers[kMeshes];
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        vertexBuffers[m] = device.CreateBuffer(GfxBufferDesc{uint32_t(sizeof(Vertex) * 4), kGfxBufferTargetVertex,
                                                             kGfxBufferModeImmutable, sizeof(Vertex)},
                                               v.data());
        indexBuffers[m] = device.CreateBuffer(
            GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    }
    // Both channels read stream 0: three floats at byte 0 for the position and four at byte 12 for
    // the colour, as Vertex lays them out.
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    CreateGpuProgramOutput output;
    // One program object covers both stages here, so one SetShaders call per change is enough; the
    // Metal case needs one for each stage.
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(kShader), output);
    const GpuProgramParameters* params = output.parameters;
    BlendStateDesc blended;
    blended.renderTarget[0].srcBlend = kBlendSrcAlpha;
    blended.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    // Index 0 is the default description and index 1 the alpha blend, the same order as the tints
    // and the property sheets.
    const DeviceBlendState* blends[2] = {device.CreateBlendState(BlendStateDesc()), device.CreateBlendState(blended)};
    // No culling, a depth test that passes whatever is stored, and no depth writes. Each mesh is
    // drawn 625 times at the same place and depth, and with these states none of the repeats is
    // rejected, so each draw costs its pixels too.
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(depth));
    // Filled once, outside the timing. The loop only passes the address of one of the two, so both
    // sheets must live until the last draw.
    ShaderPropertySheet sheets[2];
    const FastPropertyName tint("_Tint");
    sheets[0].SetVector(tint, kTints[0]);
    sheets[1].SetVector(tint, kTints[1]);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % kDrawsPerState == 0)
            {
                // Alternates between the two states: draws 0 to 9 give 0, 10 to 19 give 1, 20 to
                // 29 give 0 again.
                const int s = (i / kDrawsPerState) & 1;
                device.SetBlendState(blends[s]);
                // The program is the same each time, but the tint travels with the sheet given
                // here, so the call has to be repeated for the new value to reach the draws that
                // follow.
                device.SetShaders(program, params, &sheets[s]);
            }
            // Moves to another mesh on each draw, so the vertex and index buffers change every
            // time and no draw can reuse the bindings of the one before.
            const int m = i % kMeshes;
            VertexStreamSource stream{vertexBuffers[m], sizeof(Vertex), 0};
            device.DrawBuffers(indexBuffers[m], &stream, 1, &range, 1, declaration);
        }
        // Waits for the queued work inside the iteration, as glFinish does in the direct loop.
        // Without it the iteration would end with draws still pending and the two sides could not
        // be compared.
        device.FinishCommands();
    }
    // A rate counter is divided by the measured time, which is wall time here because of
    // UseRealTime. For example, 100 iterations in 2 seconds give 10,000 * 100 / 2 = 500,000 draws
    // per second.
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kDraws) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The device outlives this case, so the buffers and the program made here are deleted by hand.
    for (int m = 0; m < kMeshes; ++m)
    {
        device.DeleteBuffer(vertexBuffers[m]);
        device.DeleteBuffer(indexBuffers[m]);
    }
    device.DestroyGpuProgram(program);
    // Makes the device forget its cached bindings, so that a later case does not have a call
    // skipped because of an object deleted here.
    device.InvalidateState();
}
// Wall time is used because llvmpipe rasterises on threads of its own, and the main thread's CPU
// time would leave their work out.
BENCHMARK(BM_DeviceDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 10,000 draws as one frame, through the OpenGL ES device directly
// (argument 0) and through the threaded client over it (argument 1), in one
// run: "record_ms" is the main thread's time until the last draw is
// recorded, the iteration time runs until FinishCommands returns. Also the
// main thread's time blocked on the stream and the worker's time waiting
// for commands, per frame.
void BM_ThreadedDeviceDraws(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Both arguments start with nothing cached, so neither gains from state left by the case
    // before.
    setup->device->InvalidateState();
    GfxDeviceClient* client = nullptr;
    // Argument 1 puts the client in front of the existing device rather than making a second one.
    // With argument 0 the client stays null, and each later use of it is guarded by that.
    if (state.range(0) == 1)
    {
        client = NewWithLabel(GfxDeviceClient, kMemGfxDevice, kMemGfxDevice, GfxDeviceClient::kFlagThreaded,
                              GfxDeviceClient::kDefaultRingCapacity);
        client->SetRealDevice(setup->device, false);
    }
    // From here on both arguments run the same code through this reference, resource creation
    // included. Calling setup->device directly while the client is in use would go around its
    // command stream.
    GfxDevice& device = client ? static_cast<GfxDevice&>(*client) : *setup->device;
    GfxBuffer* vertexBuffers[kMeshes];
    GfxBuffer* indexBuffers[kMeshes];
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        vertexBuffers[m] = device.CreateBuffer(GfxBufferDesc{uint32_t(sizeof(Vertex) * 4), kGfxBufferTargetVertex,
                                                             kGfxBufferModeImmutable, sizeof(Vertex)},
                                               v.data());
        indexBuffers[m] = device.CreateBuffer(
            GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    }
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(kShader), output);
    const GpuProgramParameters* params = output.parameters;
    BlendStateDesc blended;
    blended.renderTarget[0].srcBlend = kBlendSrcAlpha;
    blended.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blends[2] = {device.CreateBlendState(BlendStateDesc()), device.CreateBlendState(blended)};
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(depth));
    ShaderPropertySheet sheets[2];
    const FastPropertyName tint("_Tint");
    sheets[0].SetVector(tint, kTints[0]);
    sheets[1].SetVector(tint, kTints[1]);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    // Drains the creation work before the clocks and counters are read, so the first frame is not
    // charged for buffers and programs.
    device.FinishCommands();
    double recordSeconds = 0;
    // The client's totals keep growing from its creation, setup included. These starting values
    // are subtracted at the end to leave just the measured frames.
    const uint64_t blockedBefore = client ? client->GetBlockedNanoseconds() : 0;
    const uint64_t waitBefore = client ? client->GetWorker().GetWaitNanoseconds() : 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        device.BeginFrame();
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % kDrawsPerState == 0)
            {
                const int s = (i / kDrawsPerState) & 1;
                device.SetBlendState(blends[s]);
                device.SetShaders(program, params, &sheets[s]);
            }
            const int m = i % kMeshes;
            VertexStreamSource stream{vertexBuffers[m], sizeof(Vertex), 0};
            device.DrawBuffers(indexBuffers[m], &stream, 1, &range, 1, declaration);
        }
        // Taken before EndFrame and FinishCommands, so it covers only the issuing of the draws.
        // With the client that is the time to record them; with argument 0 it is the time spent in
        // the device's own calls.
        recordSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.EndFrame();
        device.FinishCommands();
    }
    const double frames = double(state.iterations());
    // An average per frame: 0.5 seconds recorded over 100 frames give 0.5 * 1000 / 100 = 5 ms.
    state.counters["record_ms"] = recordSeconds * 1e3 / frames;
    if (client)
    {
        // Nanoseconds to milliseconds per frame: 3,000,000 ns blocked over 10 frames give 0.3 ms.
        // Both totals are read before the cleanup below, whose waiting would otherwise be counted.
        state.counters["main_blocked_ms"] = double(client->GetBlockedNanoseconds() - blockedBefore) * 1e-6 / frames;
        state.counters["worker_wait_ms"] =
            double(client->GetWorker().GetWaitNanoseconds() - waitBefore) * 1e-6 / frames;
    }
    for (int m = 0; m < kMeshes; ++m)
    {
        device.DeleteBuffer(vertexBuffers[m]);
        device.DeleteBuffer(indexBuffers[m]);
    }
    device.DestroyGpuProgram(program);
    // Lets the deletions reach the real device before the client that carries them is deleted.
    device.FinishCommands();
    // Only the wrapper goes. The real device still belongs to the setup and is used on the next
    // line and by later cases.
    if (client)
        DeleteWithLabel(client, kMemGfxDevice);
    setup->device->InvalidateState();
}
// Argument 0 is the plain device and argument 1 the threaded client, registered together so that
// one run gives both rows.
BENCHMARK(BM_ThreadedDeviceDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same GL work, straight: one program, the blend switch and the uniform
// every 10 draws, and per draw the mesh's buffers, attribute pointers and draw.
void BM_DirectGLDraws(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    // The loop below calls GL behind the device's back, so the cached state is dropped here and
    // again at the end; otherwise the device could skip a call whose effect was overwritten.
    setup->device->InvalidateState();
    GLuint vertexBuffers[kMeshes], indexBuffers[kMeshes];
    gl.glGenBuffers(kMeshes, vertexBuffers);
    gl.glGenBuffers(kMeshes, indexBuffers);
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[m]);
        // glBufferData copies the bytes, so the vector may go out of scope at the end of each
        // pass.
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 4, v.data(), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[m]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    }
    const char* vs = "#version 300 es\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 v_color;\n"
                     "void main() { gl_Position = in_POSITION0; v_color = in_COLOR0; }\n";
    // A fragment shader in GLSL ES 3.00 has no default precision for floats, so this plain source
    // has to declare one.
    const char* fs = "#version 300 es\nprecision highp float;\nuniform vec4 _Tint;\nin vec4 v_color;\n"
                     "out vec4 fragColor;\nvoid main() { fragColor = v_color * _Tint; }\n";
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    gl.glShaderSource(shaders[0], 1, &vs, nullptr);
    gl.glShaderSource(shaders[1], 1, &fs, nullptr);
    gl.glCompileShader(shaders[0]);
    gl.glCompileShader(shaders[1]);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shaders[0]);
    gl.glAttachShader(program, shaders[1]);
    // Attribute locations take effect only at the next link, so they are bound before
    // glLinkProgram. The loop relies on 0 being the position and 1 the colour.
    gl.glBindAttribLocation(program, 0, "in_POSITION0");
    gl.glBindAttribLocation(program, 1, "in_COLOR0");
    gl.glLinkProgram(program);
    gl.glUseProgram(program);
    // Uniform locations exist only after the link.
    const GLint tint = gl.glGetUniformLocation(program, "_Tint");
    gl.glBindFramebuffer(GL_FRAMEBUFFER, setup->target.framebuffer);
    gl.glViewport(0, 0, kTarget, kTarget);
    // The same fixed state as the device case: no culling, depth always passing, no depth writes.
    // It is set once because the loop does not change it.
    gl.glDisable(GL_CULL_FACE);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glDepthMask(GL_FALSE);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % kDrawsPerState == 0)
            {
                const int s = (i / kDrawsPerState) & 1;
                // Going to the blended state sets the switch and the factors; going back needs
                // only the disable, since the factors have no effect while blending is off.
                if (s)
                {
                    gl.glEnable(GL_BLEND);
                    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                }
                else
                    gl.glDisable(GL_BLEND);
                gl.glUniform4fv(tint, 1, kTints[s]);
            }
            const int m = i % kMeshes;
            // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the
            // call. The bind must come first, and both pointers have to be set again for each
            // mesh; a bind alone would keep drawing the previous mesh's vertices.
            gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[m]);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[m]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kDraws) * double(state.iterations()), benchmark::Counter::kIsRate);
    gl.glDeleteBuffers(kMeshes, vertexBuffers);
    gl.glDeleteBuffers(kMeshes, indexBuffers);
    // Shaders still attached to a program are only marked for deletion and go away with it. The
    // program is unbound first, because deleting the current program is likewise put off until it
    // is no longer in use.
    gl.glDeleteShader(shaders[0]);
    gl.glDeleteShader(shaders[1]);
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    setup->device->InvalidateState();
}
BENCHMARK(BM_DirectGLDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

// Constant-buffer updates: the same 10,000 draws with the tint in a uniform
// block, its value changing every 10 draws. Through the device (the value is
// written to the block's CPU copy and uploaded before the next draw, into a
// pooled buffer the GPU is not reading) against a direct loop updating one
// uniform buffer with glBufferSubData. One iteration is one frame.
const char* kBlockShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_color;
void main() { gl_Position = in_POSITION0; v_color = in_COLOR0; }
#endif
#ifdef FRAGMENT
layout(std140) uniform PerDraw { vec4 _Tint; };
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color * _Tint; }
#endif
)";

// Differs from BM_DeviceDraws in leaving the blend state alone: between groups of draws only the
// tint changes, so the block update is the state work being measured.
void BM_DeviceConstantBufferUpdates(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDeviceGLES& device = *setup->device;
    GfxBuffer* vertexBuffers[kMeshes];
    GfxBuffer* indexBuffers[kMeshes];
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        vertexBuffers[m] = device.CreateBuffer(GfxBufferDesc{uint32_t(sizeof(Vertex) * 4), kGfxBufferTargetVertex,
                                                             kGfxBufferModeImmutable, sizeof(Vertex)},
                                               v.data());
        indexBuffers[m] = device.CreateBuffer(
            GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    }
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(kBlockShader), output);
    const GpuProgramParameters* params = output.parameters;
    // Null parameters mean the program could not be built. The case ends before the loop, so it
    // reports an error and not the time of draws without a program.
    if (!params)
    {
        state.SkipWithError("the block program did not build");
        return;
    }
    ShaderPropertySheet sheets[2];
    const FastPropertyName tint("_Tint");
    sheets[0].SetVector(tint, kTints[0]);
    sheets[1].SetVector(tint, kTints[1]);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (auto _ : state)
    {
        device.BeginFrame();
        for (int i = 0; i < kDraws; ++i)
        {
            // Passing the other sheet changes the block's value, 1,000 times per frame. The nine
            // draws that follow reuse it without a new upload.
            if (i % kDrawsPerState == 0)
                device.SetShaders(program, params, &sheets[(i / kDrawsPerState) & 1]);
            const int m = i % kMeshes;
            VertexStreamSource stream{vertexBuffers[m], sizeof(Vertex), 0};
            device.DrawBuffers(indexBuffers[m], &stream, 1, &range, 1, declaration);
        }
        device.FinishCommands();
        device.EndFrame();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kDraws) * double(state.iterations()), benchmark::Counter::kIsRate);
    for (int m = 0; m < kMeshes; ++m)
    {
        device.DeleteBuffer(vertexBuffers[m]);
        device.DeleteBuffer(indexBuffers[m]);
    }
    device.DestroyGpuProgram(program);
    device.InvalidateState();
}
BENCHMARK(BM_DeviceConstantBufferUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of BM_DeviceConstantBufferUpdates: one uniform buffer is overwritten in place for each
// new tint, and the driver has to sort out the draws that still need the old value.
void BM_DirectGLConstantBufferUpdates(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    setup->device->InvalidateState();
    GLuint vertexBuffers[kMeshes], indexBuffers[kMeshes];
    gl.glGenBuffers(kMeshes, vertexBuffers);
    gl.glGenBuffers(kMeshes, indexBuffers);
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[m]);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 4, v.data(), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[m]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    }
    const char* vs = "#version 300 es\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 v_color;\n"
                     "void main() { gl_Position = in_POSITION0; v_color = in_COLOR0; }\n";
    const char* fs = "#version 300 es\nprecision highp float;\nlayout(std140) uniform PerDraw { vec4 _Tint; };\n"
                     "in vec4 v_color;\nout vec4 fragColor;\nvoid main() { fragColor = v_color * _Tint; }\n";
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    gl.glShaderSource(shaders[0], 1, &vs, nullptr);
    gl.glShaderSource(shaders[1], 1, &fs, nullptr);
    gl.glCompileShader(shaders[0]);
    gl.glCompileShader(shaders[1]);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shaders[0]);
    gl.glAttachShader(program, shaders[1]);
    gl.glBindAttribLocation(program, 0, "in_POSITION0");
    gl.glBindAttribLocation(program, 1, "in_COLOR0");
    gl.glLinkProgram(program);
    gl.glUseProgram(program);
    // PerDraw is the program's only uniform block, so its index is 0. It is tied to binding point
    // 0, where glBindBufferBase attaches the buffer below; the two numbers must agree or the
    // shader would not see the tint.
    gl.glUniformBlockBinding(program, 0, 0);
    GLuint uniforms = 0;
    gl.glGenBuffers(1, &uniforms);
    gl.glBindBuffer(GL_UNIFORM_BUFFER, uniforms);
    // 16 bytes hold the block's single std140 vec4. The buffer must have its storage before the
    // loop, because glBufferSubData can only overwrite existing bytes.
    gl.glBufferData(GL_UNIFORM_BUFFER, 16, kTints[0], GL_DYNAMIC_DRAW);
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniforms);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, setup->target.framebuffer);
    gl.glViewport(0, 0, kTarget, kTarget);
    gl.glDisable(GL_CULL_FACE);
    // Set once: this pair of cases does not switch blending.
    gl.glDisable(GL_BLEND);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glDepthMask(GL_FALSE);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // GL commands take effect in order, so the draws already issued must still see the old
            // tint although the same bytes are rewritten. Keeping them apart is the driver's work
            // and part of this loop's cost.
            if (i % kDrawsPerState == 0)
                gl.glBufferSubData(GL_UNIFORM_BUFFER, 0, 16, kTints[(i / kDrawsPerState) & 1]);
            const int m = i % kMeshes;
            gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[m]);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[m]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kDraws) * double(state.iterations()), benchmark::Counter::kIsRate);
    gl.glDeleteBuffers(kMeshes, vertexBuffers);
    gl.glDeleteBuffers(kMeshes, indexBuffers);
    gl.glDeleteBuffers(1, &uniforms);
    gl.glDeleteShader(shaders[0]);
    gl.glDeleteShader(shaders[1]);
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    setup->device->InvalidateState();
}
BENCHMARK(BM_DirectGLConstantBufferUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repeated depth function through the cache (a skipped call) and straight
// to the driver (the call it saves).
void BM_StateCacheSkippedCall(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // The device's own API object holds the state cache. The driver case calls the entry point of
    // the target's object directly, with no cache in between.
    GLESApi& api = setup->device->GetApi();
    // Primes the cache, so that each call in the loop repeats a known value and is skipped from
    // the first iteration on.
    api.SetDepthFunc(GL_LEQUAL);
    for (auto _ : state)
    {
        api.SetDepthFunc(GL_LEQUAL);
        // Makes the compiler treat memory as changed, so it cannot fold the repeated calls into
        // one or move the cache check out of the loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StateCacheSkippedCall);

// The value is the same each time, as in the cached case, but each call reaches the driver. There
// is no glFinish: only the cost of making the call is wanted, not any drawing.
void BM_DriverDepthFuncCall(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    for (auto _ : state)
        gl.glDepthFunc(GL_LEQUAL);
    // The depth function was set without the device knowing, so its cached value can no longer be
    // relied on.
    setup->device->InvalidateState();
}
BENCHMARK(BM_DriverDepthFuncCall);
// ---------------------------------------------------------------- property instancing

// 1,000 sprites per iteration, each with its own colour and placement, in
// one run: through the device one by one (argument 0: a draw per sprite,
// its colour and matrix set as plain uniforms through a property sheet),
// through the device with property instancing (argument 1: the colours and
// matrices in per-instance arrays, one draw for all), and through a
// minimal direct OpenGL ES loop setting the two uniforms and drawing per
// sprite. "draws_per_second" counts sprites drawn.
constexpr int kSprites = 1000;

// The two uniforms carry the names the property sheets are filled with in BM_DeviceSpriteDraws.
// The quad's own vertex colour is not read; the sprite's colour comes from _Color alone.
const char* kSpriteShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 _ObjectToWorld;
uniform vec4 _Color;
out vec4 v_color;
void main() { gl_Position = _ObjectToWorld * in_POSITION0; v_color = _Color; }
#endif
#ifdef FRAGMENT
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";

// The arrays hold 1,000 entries to match kSprites, and a larger sprite count needs larger arrays.
// The matrices take 64,000 bytes, more than the 16,384 byte block OpenGL ES 3.0 guarantees, so the
// driver must allow bigger ones. An instance reads the entry at base plus gl_InstanceID: base 0
// and instance 37 read entry 37.
const char* kInstancedSpriteShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
layout(std140) uniform OrvexInstancingMatrices { mat4 orvex_ObjectToWorldArray[1000]; };
layout(std140) uniform OrvexInstancingColors { vec4 orvex_SpriteRendererColorArray[1000]; };
uniform float orvex_BaseInstanceID;
out vec4 v_color;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_ObjectToWorldArray[i] * in_POSITION0;
    v_color = orvex_SpriteRendererColorArray[i];
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";

// Sprite i's matrix (a 2 x 2 pixel cell of a 32 x 32 grid) and colour.
void SpriteValues(int i, float matrix[16], float color[4])
{
    for (int k = 0; k < 16; ++k)
        matrix[k] = 0.0f;
    // A unit quad shrinks to 1/16 of a clip unit, which is 2 of the target's 64 pixels.
    matrix[0] = matrix[5] = 1.0f / 16.0f;
    matrix[10] = matrix[15] = 1.0f;
    // The matrix is column by column, so elements 12 and 13 are the translation. Sprite 37 is in
    // column 5 of row 1: x = -1 + 5/16 = -0.6875 and y = -1 + 1/16 = -0.9375. The last one, 999,
    // lands in column 7 of row 31, still inside the target.
    matrix[12] = -1.0f + float(i % 32) / 16.0f;
    matrix[13] = -1.0f + float(i / 32) / 16.0f;
    // The three decimal digits of i become the channels, so all 1,000 colours differ: sprite 37
    // gets 0.7, 0.3, 0 and sprite 999 gets 0.9, 0.9, 0.9.
    color[0] = float(i % 10) / 10.0f;
    color[1] = float(i / 10 % 10) / 10.0f;
    color[2] = float(i / 100) / 10.0f;
    color[3] = 1.0f;
}

// A unit square from the origin, so the matrix alone decides a sprite's size and place. The
// corners are in the order kIndices expects.
const Vertex kSpriteQuad[4] = {
    {0, 0, 0, 1, 1, 1, 1}, {1, 0, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1}, {0, 1, 0, 1, 1, 1, 1}};

// Plain pointers with no ownership: BM_DeviceSpriteDraws creates the two buffers and deletes them
// itself after the loop.
struct SpriteMeshBench
{
    GfxBuffer* vertices;
    GfxBuffer* indices;
    VertexDeclaration* declaration;
};

// The renderers of one instanced run, as a render loop describes them.
struct SpriteRunBench
{
    // Both members point at locals of the benchmark, which therefore have to stay alive and
    // unmoved while the instanced draw calls back.
    const std::vector<InstancedNodeValues>* nodes;
    const SpriteMeshBench* mesh;
};

// Callback that copies out one renderer's matrix and colour. The index is not checked, so the
// count given to DrawInstancedNodeValues must not exceed the size of the vector; both are
// kSprites.
void DescribeSpriteNode(const void* user, uint32_t index, InstancedNodeValues& out)
{
    out = (*static_cast<const SpriteRunBench*>(user)->nodes)[index];
}

// Callback that describes the mesh of a draw. Its two numbers are ignored because all the sprites
// share one quad, and so it gives the same answer whichever part of the run is asked about.
bool SetupSpriteMesh(const void* user, uint32_t, uint32_t, InstancedMeshDraw& out)
{
    const SpriteMeshBench& mesh = *static_cast<const SpriteRunBench*>(user)->mesh;
    out.indexBuffer = mesh.indices;
    out.streams[0] = VertexStreamSource{mesh.vertices, sizeof(Vertex), 0};
    out.streamCount = 1;
    out.range.indexCount = 6;
    out.range.vertexCount = 4;
    out.declaration = mesh.declaration;
    return true;
}

void BM_DeviceSpriteDraws(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const bool instanced = state.range(0) != 0;
    GfxDeviceGLES& device = *setup->device;
    SpriteMeshBench mesh;
    mesh.vertices = device.CreateBuffer(
        GfxBufferDesc{uint32_t(sizeof kSpriteQuad), kGfxBufferTargetVertex, kGfxBufferModeImmutable, sizeof(Vertex)},
        kSpriteQuad);
    mesh.indices = device.CreateBuffer(
        GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    mesh.declaration = device.GetVertexDeclaration(layout);
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(
        kShaderGpuProgramGLES3, CoreString(instanced ? kInstancedSpriteShader : kSpriteShader), output);
    const GpuProgramParameters* params = output.parameters;
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
    // Selected once for all iterations and without a sheet. The values for each sprite come later,
    // from ApplyShaderProperties or from the instancing arrays.
    device.SetShaders(program, params, nullptr);

    // The renderers: their matrices and colours, and for the plain draws one
    // sheet each as a renderer's own properties would be.
    std::vector<InstancedNodeValues> nodes(kSprites);
    // Left empty in the instanced mode, which reads only the nodes; the sheets are indexed solely
    // where instanced is false.
    std::vector<ShaderPropertySheet> sheets(instanced ? 0 : kSprites);
    const FastPropertyName matrixName("_ObjectToWorld"), colorName("_Color");
    for (int i = 0; i < kSprites; ++i)
    {
        float matrix[16], color[4];
        SpriteValues(i, matrix, color);
        std::copy(matrix, matrix + 16, nodes[size_t(i)].worldMatrix.m_Data);
        std::copy(color, color + 4, nodes[size_t(i)].spriteColor);
        if (!instanced)
        {
            sheets[size_t(i)].SetMatrix(matrixName, matrix);
            sheets[size_t(i)].SetVector(colorName, color);
        }
    }
    // Finds the per-instance arrays among the program's parameters. The six places are one per
    // stage, and only the first is filled because this program has one parameter set for all its
    // stages.
    InstancingProps props;
    const GpuProgramParameters* stages[6] = {params, nullptr, nullptr, nullptr, nullptr, nullptr};
    props.Build(stages);
    // The whole set has to fit in one batch, or the case would not measure one draw for all. The
    // shader's arrays of 1,000 just meet kSprites; a smaller capacity ends the case with an error.
    // The plain mode builds the props but does not use them.
    if (instanced && props.GetMaxInstances() < kSprites)
    {
        state.SkipWithError("the instanced program's arrays were not found");
        return;
    }
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    VertexStreamSource stream{mesh.vertices, sizeof(Vertex), 0};
    const SpriteRunBench run{&nodes, &mesh};
    for (auto _ : state)
    {
        // The instanced path gathers the values through the callbacks on each iteration, so
        // filling the arrays is timed together with the draw. The plain path pays for one property
        // update and one draw per sprite.
        if (instanced)
            DrawInstancedNodeValues(device, props, kSprites, 0, DescribeSpriteNode, SetupSpriteMesh, &run);
        else
            for (int i = 0; i < kSprites; ++i)
            {
                device.ApplyShaderProperties(sheets[size_t(i)]);
                device.DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration);
            }
        device.FinishCommands();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kSprites) * double(state.iterations()), benchmark::Counter::kIsRate);
    device.DeleteBuffer(mesh.vertices);
    device.DeleteBuffer(mesh.indices);
    device.DestroyGpuProgram(program);
    device.InvalidateState();
}
BENCHMARK(BM_DeviceSpriteDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectGLSpriteDraws(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    setup->device->InvalidateState();
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof kSpriteQuad, kSpriteQuad, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    const char* vs = "#version 300 es\nin vec4 in_POSITION0;\nuniform mat4 _ObjectToWorld;\nuniform vec4 _Color;\n"
                     "out vec4 v_color;\n"
                     "void main() { gl_Position = _ObjectToWorld * in_POSITION0; v_color = _Color; }\n";
    const char* fs = "#version 300 es\nprecision highp float;\nin vec4 v_color;\n"
                     "out vec4 fragColor;\nvoid main() { fragColor = v_color; }\n";
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    gl.glShaderSource(shaders[0], 1, &vs, nullptr);
    gl.glShaderSource(shaders[1], 1, &fs, nullptr);
    gl.glCompileShader(shaders[0]);
    gl.glCompileShader(shaders[1]);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shaders[0]);
    gl.glAttachShader(program, shaders[1]);
    gl.glBindAttribLocation(program, 0, "in_POSITION0");
    gl.glLinkProgram(program);
    gl.glUseProgram(program);
    const GLint matrixAt = gl.glGetUniformLocation(program, "_ObjectToWorld");
    const GLint colorAt = gl.glGetUniformLocation(program, "_Color");
    gl.glBindFramebuffer(GL_FRAMEBUFFER, setup->target.framebuffer);
    gl.glViewport(0, 0, kTarget, kTarget);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glDepthMask(GL_FALSE);
    gl.glEnableVertexAttribArray(0);
    // The other direct loops leave attribute 1 enabled and delete the buffer behind it. This
    // shader reads only the position, so the attribute is switched off.
    gl.glDisableVertexAttribArray(1);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // One quad serves all the sprites, so the buffers and the pointer are set once here and the
    // loop is left with two uniforms and a draw.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // Worked out before the timing into flat arrays, 16 floats and 4 floats per sprite: the values
    // of sprite 2 begin at 32 and at 8.
    std::vector<float> matrices(size_t(kSprites) * 16), colors(size_t(kSprites) * 4);
    for (int i = 0; i < kSprites; ++i)
        SpriteValues(i, &matrices[size_t(i) * 16], &colors[size_t(i) * 4]);
    for (auto _ : state)
    {
        for (int i = 0; i < kSprites; ++i)
        {
            gl.glUniformMatrix4fv(matrixAt, 1, GL_FALSE, &matrices[size_t(i) * 16]);
            gl.glUniform4fv(colorAt, 1, &colors[size_t(i) * 4]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kSprites) * double(state.iterations()), benchmark::Counter::kIsRate);
    gl.glDeleteBuffers(2, buffers);
    gl.glDeleteShader(shaders[0]);
    gl.glDeleteShader(shaders[1]);
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    setup->device->InvalidateState();
}
BENCHMARK(BM_DirectGLSpriteDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- the Metal device

const char* kMetalShader = R"(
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

struct MetalSetup
{
    GfxDeviceMetal* device = nullptr;
    // Owns the texture the device draws into; the surface below holds only a raw pointer to it.
    // The texture is made from the Metal device, so it is made and dropped together with it.
    std::shared_ptr<plat::mtl::Texture> color;
    RenderSurfaceBase surface;
    RenderSurfaceBase depth;
};
// Like s_Setup, allocated once and kept. MetalBackBuffer gives out the addresses of its two
// surfaces, so the object must not move or go away while a device lives.
MetalSetup* s_Metal = nullptr;

bool MetalBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = &s_Metal->surface;
    *depth = &s_Metal->depth;
    return true;
}

int MetalAPI()
{
    return 4;
}

void ReleaseMetalDevice()
{
    if (!s_Metal || !s_Metal->device)
        return;
    s_Metal->device->FinishCommands();
    // The texture goes before the device it was made from. The surface's raw pointer is not to be
    // used after this; the next device creation sets it to a new texture.
    s_Metal->color.reset();
    DeleteWithLabel(s_Metal->device, kMemGfxDevice);
    s_Metal->device = nullptr;
    ResetGfxCaps();
}

void BM_MetalDeviceDraws(benchmark::State& state)
{
    // Must come before the Metal device is created: it deletes the other back-end's device and
    // resets the capabilities record they share.
    ReleaseGLESDevice();
    if (!s_Metal)
    {
        // Mesa reads these variables when it chooses its driver, so they are set before the Metal
        // framework is loaded. The last argument replaces a value already in the environment,
        // which keeps the rows on the same software renderer.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        plat::frameworks::SetPresent({"Metal"});
        plat::frameworks::Load("Metal");
        s_Metal = new MetalSetup();
    }
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalAPI;
    hooks.getBackBufferMetal = MetalBackBuffer;
    SetGfxDeviceShellHooks(hooks);
    // Made on the first run and again after an OpenGL ES case has released it; otherwise the
    // device and its texture are reused.
    if (!s_Metal->device)
    {
        s_Metal->device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        if (s_Metal->device)
        {
            plat::mtl::TextureDescriptor d =
                plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatRGBA8Unorm, kTarget, kTarget, false);
            // A texture can be attached as a colour target only if its usage says so.
            d.usage = plat::mtl::kTextureUsageRenderTarget;
            s_Metal->color = s_Metal->device->GetMetalDevice().newTexture(d);
            s_Metal->surface.width = s_Metal->surface.height = kTarget;
            s_Metal->surface.metalTexture = s_Metal->color.get();
            s_Metal->depth.colorSurface = false;
        }
    }
    if (!s_Metal->device)
    {
        state.SkipWithError("no Metal device (no GL)");
        return;
    }
    GfxDeviceMetal& device = *s_Metal->device;
    // The frame stays open over the setup and all the iterations and is closed by EndFrame after
    // the cleanup, so here an iteration is a batch of draws ended by FinishCommands and not a
    // frame of its own.
    device.BeginFrame();
    RenderTargetSetup setup;
    // Takes the back buffer's colour surface as the single colour target. Target and viewport are
    // set once, before the loop.
    setup.color[0] = device.GetBackBufferColorSurface();
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, kTarget, kTarget});
    GfxBuffer* vertexBuffers[kMeshes];
    GfxBuffer* indexBuffers[kMeshes];
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::vector<Vertex> v = MeshVertices(m);
        vertexBuffers[m] = device.CreateBuffer(GfxBufferDesc{uint32_t(sizeof(Vertex) * 4), kGfxBufferTargetVertex,
                                                             kGfxBufferModeImmutable, sizeof(Vertex)},
                                               v.data());
        indexBuffers[m] = device.CreateBuffer(
            GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    }
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    MetalStageTranslation t;
    std::string error;
    // Turns the one GLSL source into a Metal library for each stage; the loop below wraps each
    // with its entry point, vs_main or fs_main, in the form CreateGpuProgram takes.
    TranslateToMetal(kMetalShader, "bench.shader", &t, &error);
    // One program per stage, as the stored slice holds them.
    GpuProgram* programs[2];
    const GpuProgramParameters* params[2];
    for (int stage = 0; stage < 2; ++stage)
    {
        const std::vector<uint8_t> blob = stage == 0 ? MakeMetalProgramBlob("vs_main", t.vertexLibrary)
                                                     : MakeMetalProgramBlob("fs_main", t.fragmentLibrary);
        CoreString code(kMemShader);
        // Copied by length, because the blob is binary and a zero byte inside it would end a C
        // string early.
        code.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
        CreateGpuProgramOutput output;
        programs[stage] =
            device.CreateGpuProgram(stage == 0 ? kShaderGpuProgramMetalVS : kShaderGpuProgramMetalFS, code, output);
        params[stage] = output.parameters;
    }
    BlendStateDesc blended;
    blended.renderTarget[0].srcBlend = kBlendSrcAlpha;
    blended.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blends[2] = {device.CreateBlendState(BlendStateDesc()), device.CreateBlendState(blended)};
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    depth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(depth));
    ShaderPropertySheet sheets[2];
    const FastPropertyName tint("_Tint");
    sheets[0].SetVector(tint, kTints[0]);
    sheets[1].SetVector(tint, kTints[1]);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % kDrawsPerState == 0)
            {
                const int s = (i / kDrawsPerState) & 1;
                device.SetBlendState(blends[s]);
                // Vertex and fragment are separate programs here, so a change takes two calls.
                // Both get the same sheet, though only the fragment stage uses _Tint.
                device.SetShaders(programs[0], params[0], &sheets[s]);
                device.SetShaders(programs[1], params[1], &sheets[s]);
            }
            const int m = i % kMeshes;
            VertexStreamSource stream{vertexBuffers[m], sizeof(Vertex), 0};
            device.DrawBuffers(indexBuffers[m], &stream, 1, &range, 1, declaration);
        }
        // The commit runs the recording on the GL thread and finishes it there.
        device.FinishCommands();
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(kDraws) * double(state.iterations()), benchmark::Counter::kIsRate);
    for (int m = 0; m < kMeshes; ++m)
    {
        device.DeleteBuffer(vertexBuffers[m]);
        device.DeleteBuffer(indexBuffers[m]);
    }
    device.DestroyGpuProgram(programs[0]);
    device.DestroyGpuProgram(programs[1]);
    device.EndFrame();
}
BENCHMARK(BM_MetalDeviceDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// A main of its own in place of BENCHMARK_MAIN, because the engine's start-up list has to run
// before any case creates a FastPropertyName. Devices are not made here but by the first case that
// needs one, so a filtered run creates only what it uses.
int main(int argc, char** argv)
{
    // Property names resolve once the engine's start-up list has run.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; whatever is left is reported and ends
    // the program before any case runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// 1,000 dispatches of a kernel writing 1,024 squares per iteration, on
// llvmpipe: through a compute shader on the graphics device, and through
// the same OpenGL ES calls written directly (program, storage binding,
// dispatch, barrier). Both end by reading one entry back, so the driver's
// work is inside the measurement.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "bench/OffscreenTarget.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "platform/eagl/Context.h"

namespace
{
constexpr int kDispatches = 1000;
// Must stay a multiple of the kernel's local size of 64, since both benchmarks divide by it to get
// the group count; a remainder would leave the last entries unwritten.
constexpr int kEntries = 1024;

// Both benchmarks compile this same source. The version directive follows the opening of the
// literal directly because GLSL ES wants it on the first line.
const char* kSquares = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Result { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * i;
}
)";

struct Setup
{
    benchgl::OffscreenTarget target;
    GfxDeviceGLES* device = nullptr;
};
// Global because the hooks and the factory below are plain functions without a context argument;
// it must be set before any of them is called.
Setup* s_Setup = nullptr;

// The size reported matches the 16 passed to MakeOffscreenTarget; change both together.
bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Setup->target.framebuffer;
    *width = *height = 16;
    return true;
}
int SelectedAPI()
{
    return 4;
}
// Hands out the device GetSetup has already created instead of making one, so the device must be
// stored before CreateGfxDevice runs.
GfxDevice* Factory()
{
    return s_Setup->device;
}

// Sets up once and returns null on failure. A failed attempt leaves s_Setup set with a null
// device, so later calls return null at once instead of trying again.
Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->device ? s_Setup : nullptr;
    s_Setup = new Setup();
    if (!benchgl::MakeOffscreenTarget(s_Setup->target, 16, false, kGLESApiLevelES31))
        return nullptr;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = SelectedAPI;
    hooks.getBackBufferGLES = BackBuffer;
    SetGfxDeviceShellHooks(hooks);
    s_Setup->device = static_cast<GfxDeviceGLES*>(CreateGLESDevice(11, 4));
    if (!s_Setup->device)
        return nullptr;
    SetGfxDeviceFactory(Factory);
    // The device itself, without the threaded client in front.
    SetGfxThreadingMode(0);
    // Clearing the pointer records the failure for later calls.
    if (!CreateGfxDevice())
        s_Setup->device = nullptr;
    return s_Setup->device ? s_Setup : nullptr;
}

void BM_DeviceDispatches(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup || (GetGfxCaps().shaderCaps & 0x4000u) == 0)
    {
        state.SkipWithError("no OpenGL ES 3.1 context");
        return;
    }
    ComputeShader shader;
    shader.AddKernel(kComputeRendererGLES3, 3, "Squares", CoreString(kSquares));
    ComputeBuffer buffer(kEntries, 4, 0);
    const int kernel = shader.FindKernel("Squares");
    // Must match the name of the buffer block in kSquares.
    const int32_t name = FastPropertyName("Result").index;
    uint32_t last = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDispatches; ++i)
        {
            // Bound again for each dispatch, as the direct loop does, so both pay for the binding.
            shader.SetBufferParam(kernel, name, buffer.GetHandle());
            // 1,024 / 64 is 16 groups of 64 invocations, one for each entry.
            shader.Dispatch(kernel, kEntries / 64, 1, 1);
        }
        // Reads four bytes at offset 4,092, the last entry, which the last invocation writes.
        buffer.GetData(&last, 4, (kEntries - 1) * 4);
    }
    // The expected value is 1,023 squared, 1,046,529, which fits in 32 bits. As last starts at 0,
    // a run that never read a result fails here.
    if (last != uint32_t(kEntries - 1) * uint32_t(kEntries - 1))
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * kDispatches);
}
BENCHMARK(BM_DeviceDispatches)->Unit(benchmark::kMillisecond);

// Uses the context GetSetup made, so both benchmarks run on the same driver and target.
void BM_DirectDispatches(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup || (GetGfxCaps().shaderCaps & 0x4000u) == 0)
    {
        state.SkipWithError("no OpenGL ES 3.1 context");
        return;
    }
    GLESApi& gl = setup->target.gl;
    GLuint shader = gl.glCreateShader(GL_COMPUTE_SHADER);
    gl.glShaderSource(shader, 1, &kSquares, nullptr);
    gl.glCompileShader(shader);
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    // The shader is only marked for deletion while it is attached; it goes when the program is
    // deleted.
    gl.glDeleteShader(shader);
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    // No initial data is needed, as the kernel writes every entry before one is read.
    gl.glBufferData(GL_SHADER_STORAGE_BUFFER, kEntries * 4, nullptr, GL_DYNAMIC_DRAW);
    uint32_t last = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kDispatches; ++i)
        {
            // Every dispatch writes the same buffer, so the barrier orders each one after the
            // writes of the one before.
            gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
            gl.glUseProgram(program);
            // Index 0 is the binding declared in the kernel's buffer layout.
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
            gl.glDispatchCompute(kEntries / 64, 1, 1);
        }
        // Shader writes are not ordered against a later mapping by themselves; without this
        // barrier the read could miss the last dispatch.
        gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        // Mapping for reading waits for the pending dispatches, which brings their work into the
        // timed loop. If the mapping fails, last keeps its earlier value.
        if (const void* p = gl.glMapBufferRange(GL_COPY_READ_BUFFER, (kEntries - 1) * 4, 4, GL_MAP_READ_BIT))
        {
            last = *static_cast<const uint32_t*>(p);
            gl.glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
    }
    if (last != uint32_t(kEntries - 1) * uint32_t(kEntries - 1))
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * kDispatches);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteProgram(program);
    // The direct calls changed the program and buffer bindings without going through the device,
    // so it is told to drop what it assumes about them before its next use.
    setup->device->InvalidateState();
}
BENCHMARK(BM_DirectDispatches)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Property names resolve once the engine's start-up list has run.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so any argument left over ends the run with
    // status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

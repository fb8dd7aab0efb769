#pragma once
// A real OpenGL ES device for tests: one EGL context per test process (on
// llvmpipe), a 64 x 64 RGBA8 back buffer with depth and stencil made by the
// test in place of the shell's, and helpers to build programs and quads and
// to read pixels back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

constexpr int kBackBufferSize = 64;

// Makes the context current and the device (renderer 11, or 8 for an
// OpenGL ES 2 device); null when no GL is available.
// `selectedApi` as the shell would select it (0: 2 for renderer 8, else 3;
// 4 asks for the OpenGL ES 3.1 level).
GfxDeviceGLES* CreateTestDeviceGLES(int renderer = 11, int selectedApi = 0);
void DestroyTestDeviceGLES(GfxDeviceGLES* device);

// A GLSL ES 3.00 program from one source with VERTEX and FRAGMENT blocks.
GpuProgram* MakeProgram(GfxDevice& device, const char* source, CreateGpuProgramOutput* output = nullptr);

// Position (x, y, z), colour (r, g, b, a), texture coordinate (u, v).
struct TestVertex
{
    float x, y, z;
    float r, g, b, a;
    float u, v;
};
VertexChannelsLayout TestVertexLayout();

// A quad from (x0, y0) to (x1, y1) in clip space at depth z, one colour.
std::array<TestVertex, 4> Quad(float x0, float y0, float x1, float y1, float z, const float color[4]);
// Draws four vertices as two triangles through a vertex and an index buffer,
// declared by `layout` (null: TestVertexLayout).
void DrawQuad(GfxDevice& device, const std::array<TestVertex, 4>& quad, uint32_t instances = 1,
              const VertexChannelsLayout* layout = nullptr);
// TestVertexLayout without its colour channel.
VertexChannelsLayout UncolouredTestVertexLayout();

// The current target's pixel at (x, y), bottom-up (read with ReadbackImage,
// so a render texture reads as itself whatever the back buffer holds).
std::array<int, 4> ReadPixel(GfxDevice& device, int x, int y);
// A rectangle of the current target as RGBA32, bottom row first; false
// (and `rgba` untouched) when the device reads nothing.
bool ReadTarget(GfxDevice& device, int x, int y, int width, int height, uint8_t* rgba);
// True when every channel is within `tolerance` of the expected one.
bool Near(const std::array<int, 4>& actual, const std::array<int, 4>& expected, int tolerance = 2);
std::string ToString(const std::array<int, 4>& c);

// The device's buffer list from its head, newest first.
std::vector<const GfxBuffer*> LiveBuffers(const GfxDevice& device);

// Render states for tests: cull off, depth test as given, no blending.
void SetPlainStates(GfxDevice& device, uint8_t depthFunc = kFuncAlways, bool depthWrite = false);

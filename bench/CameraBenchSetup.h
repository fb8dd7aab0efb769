#pragma once
// What the benchmarks that draw through the camera on llvmpipe share: an
// offscreen OpenGL ES 3 context with a square colour and depth target, the
// engine started with the camera module and its device drawing into that
// target, a shader asset written by the data tools from text and read back
// the way the player reads it, and the grid the scenes place objects on.
#include <initializer_list>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "bench/OffscreenTarget.h"
#include "engine/core/math/Vector3f.h"
#include "engine/shaders/Shader.h"
#include "tests/support/SerializeTestUtil.h"

namespace benchcamera
{
using benchgl::MakeOffscreenTarget;
using benchgl::OffscreenTarget;

// Starts the job system, shaders, materials and the camera module, and the
// device drawing into `target` (kept by pointer for the device's hooks).
// `registerClasses` runs before the native classes are registered and
// `startModules` after the camera module started; either may be null.
void StartCameraBenchEngine(OffscreenTarget& target, void (*registerClasses)(), void (*startModules)());

// The shader written from `source` and read back; null when it cannot be
// built or the device cannot run it.
ObjectPtr<Shader> LoadBenchShader(const char* source, const char* fileName);

// One frame of the engine: the scene prepared, the on-screen cameras drawn,
// and the target finished so that the time includes the drawing.
void RenderEngineFrame(OffscreenTarget& target);

// The direct loops' program: `vertex` and `fragment` compiled and linked
// with `attributes` bound to locations 0, 1, ... in order; deleting the
// program frees its shaders.
GLuint LinkDirectProgram(GLESApi& gl, const char* vertex, const char* fragment,
                         std::initializer_list<const char*> attributes);

// The direct loops' quads: a vertex array object of their own and one
// vertex and one index buffer per quad kind. `fill(kind, out)` writes a
// kind's `floatCount` floats; every kind shares the quad's indices
// (0 1 2, 0 2 3).
struct PeerQuads
{
    GLuint vao = 0;
    std::vector<GLuint> vertexBuffers, indexBuffers;
};
PeerQuads UploadPeerQuads(GLESApi& gl, int kinds, int floatCount, void (*fill)(int kind, float* out));
void DeletePeerQuads(GLESApi& gl, PeerQuads& quads);

// The view-projection of the benches' camera (orthographic, 10 units tall,
// at z = -10, near 0.3 and far 100), column major, for the direct loops.
void OrthographicViewProjection(float out[16]);

// Object i's place on a square grid of `count` that fills an orthographic
// view of size 5.
Vector3f GridPlaceOf(int i, int count);
} // namespace benchcamera

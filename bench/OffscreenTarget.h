#pragma once
// An offscreen OpenGL ES context on llvmpipe with a square render target
// bound as its framebuffer: what every benchmark that draws starts from.
#include <memory>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "platform/eagl/Context.h"

namespace benchgl
{
struct OffscreenTarget
{
    std::unique_ptr<plat::eagl::Context> context;
    GLESApi gl;
    GLuint framebuffer = 0, color = 0, depth = 0;
    int size = 0;
};

// Creates an OpenGL ES 3 context pinned to llvmpipe, loads the entry points
// of `level` and binds a `size` x `size` RGBA8 target, with a depth and
// stencil buffer when `withDepth`; false when no such context can be made.
bool MakeOffscreenTarget(OffscreenTarget& target, int size, bool withDepth = true,
                         GLESApiLevel level = kGLESApiLevelES30);
} // namespace benchgl

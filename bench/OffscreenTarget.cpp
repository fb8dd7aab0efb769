/*
 * Makes a GL context current, then builds a framebuffer from renderbuffers and leaves it bound for
 * the caller to draw into. On failure it returns before any GL call, with the names still as the
 * caller passed them.
 */
#include "bench/OffscreenTarget.h"

#include <cstdlib>

namespace benchgl
{
bool MakeOffscreenTarget(OffscreenTarget& target, int size, bool withDepth, GLESApiLevel level)
{
    // Mesa reads these variables when it loads its driver, so they are set before the context is
    // created; the last argument replaces values already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    target.size = size;
    target.context = plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3);
    if (!target.context || !plat::eagl::Context::SetCurrent(target.context.get()))
        return false;
    GLESApi& gl = target.gl;
    gl.LoadEntryPoints(level);
    gl.glGenRenderbuffers(1, &target.color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, target.color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    gl.glGenFramebuffers(1, &target.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    if (withDepth)
    {
        gl.glGenRenderbuffers(1, &target.depth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    return true;
}
} // namespace benchgl

// The least a headless OpenGL ES start can do: an EGL display on the
// surfaceless platform, an OpenGL ES 3 context, one colour and one
// depth-stencil buffer of the player's first-frame size (1334x750, with the
// sample count given as the first argument, 2 by default, as the sample's
// quality level asks), one clear and a finish. The start-up benchmark runs it
// as the peer of the player.
// With "resolve" as the second argument a multisampled buffer is also
// resolved into a plain one, as a presented multisampled frame must be: on a
// software rasterizer that blit compiles shaders, the larger part of a first
// frame's cost.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A renderbuffer of the player's first-frame size, attached to the bound
// framebuffer.
GLuint AttachRenderbuffer(GLenum format, int samples, GLenum attachment)
{
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, 1334, 750);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, 1334, 750);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    return buffer;
}
} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::atoi(argv[1]) : 2;
    const bool resolve = argc > 2 && std::strcmp(argv[2], "resolve") == 0;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        std::fprintf(stderr, "no EGL display\n");
        return 1;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
    {
        std::fprintf(stderr, "no OpenGL ES 3 config\n");
        return 1;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        std::fprintf(stderr, "no OpenGL ES 3 context\n");
        return 1;
    }
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The player's surface has a depth-stencil buffer beside its colour, of
    // the same size and sample count, and its first clear clears both.
    colour = AttachRenderbuffer(GL_RGBA8, samples, GL_COLOR_ATTACHMENT0);
    depth = AttachRenderbuffer(GL_DEPTH24_STENCIL8, samples, GL_DEPTH_STENCIL_ATTACHMENT);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "incomplete framebuffer\n");
        return 1;
    }
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GLuint plainFramebuffer = 0, plain = 0;
    if (resolve && samples > 1)
    {
        glGenFramebuffers(1, &plainFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, plainFramebuffer);
        plain = AttachRenderbuffer(GL_RGBA8, 1, GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBlitFramebuffer(0, 0, 1334, 750, 0, 0, 1334, 750, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glFinish();
    if (plain)
    {
        glDeleteRenderbuffers(1, &plain);
        glDeleteFramebuffers(1, &plainFramebuffer);
    }
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}

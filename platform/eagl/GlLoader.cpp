/*
 * Decides which GL function names a program may look up and returns their addresses.
 * GetGlProcAddress first answers two APPLE multisample names with local wrappers built on ES 3
 * calls. It then checks the name against the ES 2 table, the ES 3 table when the API level allows
 * it, or an extension suffix, and only after that asks the installed resolver or, without one, the
 * current GL host. The tables are fixed; the resolver is the only state that changes, and g_Mutex
 * guards it.
 */
#include "platform/eagl/GlLoader.h"

#include "platform/eagl/GlHost.h"

#include <GLES3/gl3.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace plat::eagl
{
namespace
{
// Core names allowed at every API level. A name missing from both tables and without a known
// extension suffix cannot be looked up, so a new core function has to be added to one of them.
const char* const kEs2[] = {
    "glActiveTexture",
    "glAttachShader",
    "glBindAttribLocation",
    "glBindBuffer",
    "glBindFramebuffer",
    "glBindRenderbuffer",
    "glBindTexture",
    "glBlendColor",
    "glBlendEquation",
    "glBlendEquationSeparate",
    "glBlendFunc",
    "glBlendFuncSeparate",
    "glBufferData",
    "glBufferSubData",
    "glCheckFramebufferStatus",
    "glClear",
    "glClearColor",
    "glClearDepthf",
    "glClearStencil",
    "glColorMask",
    "glCompileShader",
    "glCompressedTexImage2D",
    "glCompressedTexSubImage2D",
    "glCopyTexImage2D",
    "glCopyTexSubImage2D",
    "glCreateProgram",
    "glCreateShader",
    "glCullFace",
    "glDeleteBuffers",
    "glDeleteFramebuffers",
    "glDeleteProgram",
    "glDeleteRenderbuffers",
    "glDeleteShader",
    "glDeleteTextures",
    "glDepthFunc",
    "glDepthMask",
    "glDepthRangef",
    "glDetachShader",
    "glDisable",
    "glDisableVertexAttribArray",
    "glDrawArrays",
    "glDrawElements",
    "glEnable",
    "glEnableVertexAttribArray",
    "glFinish",
    "glFlush",
    "glFramebufferRenderbuffer",
    "glFramebufferTexture2D",
    "glFrontFace",
    "glGenBuffers",
    "glGenerateMipmap",
    "glGenFramebuffers",
    "glGenRenderbuffers",
    "glGenTextures",
    "glGetActiveAttrib",
    "glGetActiveUniform",
    "glGetAttachedShaders",
    "glGetAttribLocation",
    "glGetBooleanv",
    "glGetBufferParameteriv",
    "glGetError",
    "glGetFloatv",
    "glGetFramebufferAttachmentParameteriv",
    "glGetIntegerv",
    "glGetProgramiv",
    "glGetProgramInfoLog",
    "glGetRenderbufferParameteriv",
    "glGetShaderiv",
    "glGetShaderInfoLog",
    "glGetShaderPrecisionFormat",
    "glGetShaderSource",
    "glGetString",
    "glGetTexParameterfv",
    "glGetTexParameteriv",
    "glGetUniformfv",
    "glGetUniformiv",
    "glGetUniformLocation",
    "glGetVertexAttribfv",
    "glGetVertexAttribiv",
    "glGetVertexAttribPointerv",
    "glHint",
    "glIsBuffer",
    "glIsEnabled",
    "glIsFramebuffer",
    "glIsProgram",
    "glIsRenderbuffer",
    "glIsShader",
    "glIsTexture",
    "glLineWidth",
    "glLinkProgram",
    "glPixelStorei",
    "glPolygonOffset",
    "glReadPixels",
    "glReleaseShaderCompiler",
    "glRenderbufferStorage",
    "glSampleCoverage",
    "glScissor",
    "glShaderBinary",
    "glShaderSource",
    "glStencilFunc",
    "glStencilFuncSeparate",
    "glStencilMask",
    "glStencilMaskSeparate",
    "glStencilOp",
    "glStencilOpSeparate",
    "glTexImage2D",
    "glTexParameterf",
    "glTexParameterfv",
    "glTexParameteri",
    "glTexParameteriv",
    "glTexSubImage2D",
    "glUniform1f",
    "glUniform1fv",
    "glUniform1i",
    "glUniform1iv",
    "glUniform2f",
    "glUniform2fv",
    "glUniform2i",
    "glUniform2iv",
    "glUniform3f",
    "glUniform3fv",
    "glUniform3i",
    "glUniform3iv",
    "glUniform4f",
    "glUniform4fv",
    "glUniform4i",
    "glUniform4iv",
    "glUniformMatrix2fv",
    "glUniformMatrix3fv",
    "glUniformMatrix4fv",
    "glUseProgram",
    "glValidateProgram",
    "glVertexAttrib1f",
    "glVertexAttrib1fv",
    "glVertexAttrib2f",
    "glVertexAttrib2fv",
    "glVertexAttrib3f",
    "glVertexAttrib3fv",
    "glVertexAttrib4f",
    "glVertexAttrib4fv",
    "glVertexAttribPointer",
    "glViewport",
};

// Names allowed only from API level 3 up. Asking for glMapBufferRange at level 2 gives null, so a
// program that probes for ES 3 functions sees what its API level covers, not what the driver
// happens to export.
const char* const kEs3Only[] = {
    "glReadBuffer",
    "glDrawRangeElements",
    "glTexImage3D",
    "glTexSubImage3D",
    "glCopyTexSubImage3D",
    "glCompressedTexImage3D",
    "glCompressedTexSubImage3D",
    "glGenQueries",
    "glDeleteQueries",
    "glIsQuery",
    "glBeginQuery",
    "glEndQuery",
    "glGetQueryiv",
    "glGetQueryObjectuiv",
    "glUnmapBuffer",
    "glGetBufferPointerv",
    "glDrawBuffers",
    "glUniformMatrix2x3fv",
    "glUniformMatrix3x2fv",
    "glUniformMatrix2x4fv",
    "glUniformMatrix4x2fv",
    "glUniformMatrix3x4fv",
    "glUniformMatrix4x3fv",
    "glBlitFramebuffer",
    "glRenderbufferStorageMultisample",
    "glFramebufferTextureLayer",
    "glMapBufferRange",
    "glFlushMappedBufferRange",
    "glBindVertexArray",
    "glDeleteVertexArrays",
    "glGenVertexArrays",
    "glIsVertexArray",
    "glGetIntegeri_v",
    "glBeginTransformFeedback",
    "glEndTransformFeedback",
    "glBindBufferRange",
    "glBindBufferBase",
    "glTransformFeedbackVaryings",
    "glGetTransformFeedbackVarying",
    "glVertexAttribIPointer",
    "glGetVertexAttribIiv",
    "glGetVertexAttribIuiv",
    "glVertexAttribI4i",
    "glVertexAttribI4ui",
    "glVertexAttribI4iv",
    "glVertexAttribI4uiv",
    "glGetUniformuiv",
    "glGetFragDataLocation",
    "glUniform1ui",
    "glUniform2ui",
    "glUniform3ui",
    "glUniform4ui",
    "glUniform1uiv",
    "glUniform2uiv",
    "glUniform3uiv",
    "glUniform4uiv",
    "glClearBufferiv",
    "glClearBufferuiv",
    "glClearBufferfv",
    "glClearBufferfi",
    "glGetStringi",
    "glCopyBufferSubData",
    "glGetUniformIndices",
    "glGetActiveUniformsiv",
    "glGetUniformBlockIndex",
    "glGetActiveUniformBlockiv",
    "glGetActiveUniformBlockName",
    "glUniformBlockBinding",
    "glDrawArraysInstanced",
    "glDrawElementsInstanced",
    "glFenceSync",
    "glIsSync",
    "glDeleteSync",
    "glClientWaitSync",
    "glWaitSync",
    "glGetInteger64v",
    "glGetSynciv",
    "glGetInteger64i_v",
    "glGetBufferParameteri64v",
    "glGenSamplers",
    "glDeleteSamplers",
    "glIsSampler",
    "glBindSampler",
    "glSamplerParameteri",
    "glSamplerParameteriv",
    "glSamplerParameterf",
    "glSamplerParameterfv",
    "glGetSamplerParameteriv",
    "glGetSamplerParameterfv",
    "glVertexAttribDivisor",
    "glBindTransformFeedback",
    "glDeleteTransformFeedbacks",
    "glGenTransformFeedbacks",
    "glIsTransformFeedback",
    "glPauseTransformFeedback",
    "glResumeTransformFeedback",
    "glGetProgramBinary",
    "glProgramBinary",
    "glProgramParameteri",
    "glInvalidateFramebuffer",
    "glInvalidateSubFramebuffer",
    "glTexStorage2D",
    "glTexStorage3D",
    "glGetInternalformativ",
    // OpenGL ES 3.1, which every OpenGL ES 3 context here provides.
    "glDrawArraysIndirect",
    "glDrawElementsIndirect",
    "glBindImageTexture",
    "glDispatchCompute",
    "glDispatchComputeIndirect",
    "glGetProgramInterfaceiv",
    "glGetProgramResourceName",
    "glGetProgramResourceiv",
    "glMemoryBarrier",
    "glProgramUniform1fv",
    "glProgramUniform1iv",
    "glProgramUniform1uiv",
    "glProgramUniform2fv",
    "glProgramUniform2iv",
    "glProgramUniform2uiv",
    "glProgramUniform3fv",
    "glProgramUniform3iv",
    "glProgramUniform3uiv",
    "glProgramUniform4fv",
    "glProgramUniform4iv",
    "glProgramUniform4uiv",
    "glProgramUniformMatrix2fv",
    "glProgramUniformMatrix3fv",
    "glProgramUniformMatrix4fv",
    "glProgramUniformMatrix2x3fv",
    "glProgramUniformMatrix3x2fv",
    "glProgramUniformMatrix2x4fv",
    "glProgramUniformMatrix4x2fv",
    "glProgramUniformMatrix3x4fv",
    "glProgramUniformMatrix4x3fv",
};

// Built once, on first use; C++ makes that initialisation thread-safe, so no lock is taken. The
// views point into the string literals of the table, which live for the whole program, so no text
// is copied.
const std::set<std::string_view>& Es2()
{
    static const std::set<std::string_view> s(std::begin(kEs2), std::end(kEs2));
    return s;
}

const std::set<std::string_view>& Es3Only()
{
    static const std::set<std::string_view> s(std::begin(kEs3Only), std::end(kEs3Only));
    return s;
}

std::mutex g_Mutex;
ProcResolver& Resolver()
{
    static ProcResolver r;
    return r;
}

// Same parameters in the same order as the ES 3 function. GL_APIENTRY gives the wrapper the
// calling convention that callers of a looked-up GL pointer expect.
void GL_APIENTRY RenderbufferStorageMultisampleApple(GLenum target, GLsizei samples, GLenum format, GLsizei w,
                                                     GLsizei h)
{
    glRenderbufferStorageMultisample(target, samples, format, w, h);
}

// Resolves the whole read framebuffer (its colour renderbuffer's size) into
// the draw framebuffer, as the APPLE entry point does.
void GL_APIENTRY ResolveMultisampleFramebufferApple()
{
    GLint type = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // The type is GL_NONE for an empty attachment and GL_TEXTURE for a texture; neither has a
    // renderbuffer to measure, so nothing is resolved and the draw framebuffer stays as it was.
    if (type != GL_RENDERBUFFER)
        return;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint previous = 0, w = 0, h = 0;
    // A renderbuffer's size is read through the binding, so the binding is borrowed and then put
    // back; without that the caller's next renderbuffer call would hit the multisampled buffer.
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    // Source and destination rectangles are equal, as ES 3 requires when resolving a multisampled
    // buffer: a 640 by 480 buffer goes from (0,0)-(640,480) to the same area. Only colour is
    // copied; depth and stencil are left alone.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}
} // namespace

void SetProcResolver(ProcResolver resolver)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Resolver() = std::move(resolver);
}

bool IsEs2CoreName(const char* name)
{
    // The null test comes first because a string_view cannot be made from a null pointer.
    return name && Es2().count(name);
}

bool IsEs3OnlyName(const char* name)
{
    return name && Es3Only().count(name);
}

bool IsExtensionName(const char* name)
{
    if (!name)
        return false;
    std::string_view n(name);
    // The shortest name that can pass has gl, one more character and a three-letter suffix, which
    // makes 6.
    if (n.size() < 6 || n.substr(0, 2) != "gl")
        return false;
    // At least one character must stand between gl and the suffix: glFooOES has 8, more than 3 +
    // 2, and passes; glAPPLE has 7, not more than 5 + 2, and fails. Only the ending is compared,
    // so an unknown function with a listed suffix passes too.
    for (std::string_view suffix : {"OES", "EXT", "APPLE", "KHR"})
        if (n.size() > suffix.size() + 2 && n.substr(n.size() - suffix.size()) == suffix)
            return true;
    return false;
}

void* GetGlProcAddress(const char* name, int api)
{
    if (!name)
        return nullptr;
    std::string_view n(name);
    // Handled before the allow-list and the resolver, so this name gives the wrapper whatever the
    // API level and whatever the driver exports.
    if (n == "glRenderbufferStorageMultisampleAPPLE")
        return reinterpret_cast<void*>(&RenderbufferStorageMultisampleApple);
    if (n == "glResolveMultisampleFramebufferAPPLE")
        return reinterpret_cast<void*>(&ResolveMultisampleFramebufferApple);
    // The three tests are alternatives: at level 2 glMapBufferRange fails them all, while
    // glMapBufferRangeEXT passes by its suffix.
    bool allowed = IsEs2CoreName(name) || IsExtensionName(name) || (api >= 3 && IsEs3OnlyName(name));
    if (!allowed)
        return nullptr;
    ProcResolver resolver;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Copied under the lock and called after it, so a resolver may itself call SetProcResolver
        // without deadlock.
        resolver = Resolver();
    }
    // Passing the check is no promise of an address: the result is whatever the resolver or the
    // host returns, and a null from the resolver is not retried on the host.
    return resolver ? resolver(name) : CurrentGlHost().getProcAddress(name);
}
} // namespace plat::eagl

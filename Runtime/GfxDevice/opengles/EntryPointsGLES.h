#pragma once
// The OpenGL ES entry points the back-end calls, as one X-macro list:
// X(name, function pointer type). Generated once from the functions the
// back-end uses; add a row to call a new one.
// The back-end never calls OpenGL ES by symbol, only through this table.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl32.h>
// The extension enums come after the core header they build on.
#include <GLES2/gl2ext.h>

#define GLES_ENTRY_POINTS(X)                                                                                           \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                         \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                           \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                               \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                               \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                                     \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                                   \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                             \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                                                     \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                                                         \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                                                         \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                                                 \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                                                                     \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                               \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                                                         \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                                       \
    X(glClear, PFNGLCLEARPROC)                                                                                         \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                               \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                             \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                                                           \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                                 \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                                         \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                                         \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                           \
    X(glCullFace, PFNGLCULLFACEPROC)                                                                                   \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                         \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                               \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                         \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                             \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                           \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                                       \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                                               \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                                                 \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                                                 \
    X(glDisable, PFNGLDISABLEPROC)                                                                                     \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                                   \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                               \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC)                                                             \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                                             \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                                                           \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                                                         \
    X(glEnable, PFNGLENABLEPROC)                                                                                       \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                                     \
    X(glFinish, PFNGLFINISHPROC)                                                                                       \
    X(glFlush, PFNGLFLUSHPROC)                                                                                         \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                                     \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                           \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                                                                 \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                               \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                                     \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                                   \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                             \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                                     \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                                                       \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                                                   \
    X(glGetError, PFNGLGETERRORPROC)                                                                                   \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                                             \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                                 \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                           \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                                   \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                             \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC)                                                                     \
    X(glGetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC)                                                   \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                                 \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                                                                               \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                               \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC)                                                         \
    X(glIsEnabled, PFNGLISENABLEDPROC)                                                                                 \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC)                                                                         \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                             \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                                       \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                             \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                                                                         \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                                               \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                               \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                             \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)                                       \
    X(glScissor, PFNGLSCISSORPROC)                                                                                     \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                           \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                             \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                                             \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                                 \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                               \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                                         \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                                         \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                                               \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                                 \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                                               \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                                               \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                                               \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                                   \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                                   \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                                             \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                               \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                                                       \
    X(glVertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)                                                             \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                                                           \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                             \
    X(glViewport, PFNGLVIEWPORTPROC)

/*
 * Names the OpenGL functions the back-end can call and pairs each with its function pointer type,
 * in two lists that expand through a macro given by the user. Whoever expands a list decides what
 * a row becomes, for example a pointer member or a lookup by name, so adding one row reaches each
 * such use. The prototypes are switched off before the GL headers come in, so those headers supply
 * types and enums but no callable declarations. The desktop typedefs have to follow the headers,
 * since they build on GLenum and GL_APIENTRYP. A listed function need not exist in the running
 * context, so callers test optional ones such as glCopyImageSubData for null before use.
 */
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

// Desktop-only functions the OpenGL ES headers have no type for.
typedef void(GL_APIENTRYP PFNGLPOLYGONMODEPROC_DESKTOP)(GLenum face, GLenum mode);
// Desktop GL selects a single colour buffer with this call, whereas OpenGL ES has only
// glDrawBuffers, which takes a count and an array. The list below has a row for each of the two.
typedef void(GL_APIENTRYP PFNGLDRAWBUFFERPROC_DESKTOP)(GLenum buffer);
// The argument is a double here, while glClearDepthf takes a float. The two need separate types
// and rows, because calling one through the other's pointer type would pass the argument in the
// wrong form.
typedef void(GL_APIENTRYP PFNGLCLEARDEPTHPROC_DESKTOP)(double depth);
// Takes the texture's name directly, so a parameter can be read without binding the texture and
// disturbing a texture unit. The OpenGL ES counterpart, glGetTexParameteriv, works on the texture
// bound to a target. The caller's params must have room for the values that pname returns.
typedef void(GL_APIENTRYP PFNGLGETTEXTUREPARAMETERIVPROC_DESKTOP)(GLuint texture, GLenum pname, GLint* params);
// Also works by texture name, but for the properties of one mip level, such as its width or
// internal format; level 0 is the base image.
typedef void(GL_APIENTRYP PFNGLGETTEXTURELEVELPARAMETERIVPROC_DESKTOP)(GLuint texture, GLint level, GLenum pname,
                                                                       GLint* params);

// X is a parameter, so a user passes in a macro of its own that takes a name and a type. Each row
// but the last must end in a backslash, and a line comment cannot stand between rows, because
// lines are joined before comments are removed and it would swallow the rest of the list. A name
// should appear once across both lists, or an expansion that declares something per row would
// declare it twice. The type must match the function's real signature, since calls go through it.
// Some core names, such as glFramebufferTexture3D and glGetQueryObjectui64v, use the pointer type
// of an extension.
#define GLES_ENTRY_POINTS(X)                                                                                           \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                         \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                           \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC)                                                       \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                               \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                               \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                                                                       \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                                     \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC)                                                                   \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                                   \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                                                                             \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                             \
    X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC)                                                         \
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
    X(glClearDepth, PFNGLCLEARDEPTHPROC_DESKTOP)                                                                       \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                             \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                                                           \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC)                                                                       \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                                 \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                                         \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                                                           \
    X(glCompressedTexImage3D, PFNGLCOMPRESSEDTEXIMAGE3DPROC)                                                           \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC)                                                     \
    X(glCompressedTexSubImage3D, PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC)                                                     \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                                                                 \
    X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC)                                                                   \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                                                 \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                                         \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                           \
    X(glCullFace, PFNGLCULLFACEPROC)                                                                                   \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                         \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                               \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                         \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                             \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                                                                       \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                           \
    X(glDeleteSync, PFNGLDELETESYNCPROC)                                                                               \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                                       \
    X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC)                                                   \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                                               \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                                                 \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                                                 \
    X(glDisable, PFNGLDISABLEPROC)                                                                                     \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                                   \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC)                                                                     \
    X(glDispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC)                                                     \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                               \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC)                                                               \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC)                                                             \
    X(glDrawBuffer, PFNGLDRAWBUFFERPROC_DESKTOP)                                                                       \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                                             \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                                                           \
    X(glDrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC)                                                       \
    X(glDrawElementsIndirect, PFNGLDRAWELEMENTSINDIRECTPROC)                                                           \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                                                         \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)                                     \
    X(glEnable, PFNGLENABLEPROC)                                                                                       \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                                     \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC)                                                           \
    X(glFenceSync, PFNGLFENCESYNCPROC)                                                                                 \
    X(glFinish, PFNGLFINISHPROC)                                                                                       \
    X(glFlush, PFNGLFLUSHPROC)                                                                                         \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)                                                       \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                                     \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                           \
    X(glFramebufferTextureLayer, PFNGLFRAMEBUFFERTEXTURELAYERPROC)                                                     \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                                                                 \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                               \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                                                       \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                                     \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                                   \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                                                                             \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                             \
    X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC)                                                         \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                                     \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                                                   \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC)                                                     \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC)                                                 \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC)                                                             \
    X(glGetError, PFNGLGETERRORPROC)                                                                                   \
    X(glGetInternalformativ, PFNGLGETINTERNALFORMATIVPROC)                                                             \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                                             \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                                 \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC)                                                         \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                           \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC)                                                           \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC)                                                       \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                                   \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                             \
    X(glGetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC)                                                   \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC)                                                                     \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC)                                                                 \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                                 \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                                                                               \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)                                                           \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC)                                                                           \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                               \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC)                                                         \
    X(glIsBuffer, PFNGLISBUFFERPROC)                                                                                   \
    X(glIsEnabled, PFNGLISENABLEDPROC)                                                                                 \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC)                                                                         \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                             \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                                       \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC)                                                                         \
    X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC)                                                                     \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                             \
    X(glPolygonMode, PFNGLPOLYGONMODEPROC_DESKTOP)                                                                     \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                                                                         \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC)                                                                 \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC)                                                                 \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC)                                                               \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC)                                                                 \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC)                                                                 \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC)                                                               \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC)                                                                 \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC)                                                                 \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC)                                                               \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC)                                                                 \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC)                                                                 \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC)                                                               \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC)                                                     \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC)                                                 \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC)                                                 \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC)                                                     \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC)                                                 \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC)                                                 \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC)                                                     \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC)                                                 \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC)                                                 \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                                               \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                               \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                             \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)                                       \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)                                                                 \
    X(glScissor, PFNGLSCISSORPROC)                                                                                     \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                           \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                             \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                                             \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                                 \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                               \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                                               \
    X(glTexParameterf, PFNGLTEXPARAMETERFPROC)                                                                         \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                                         \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC)                                                                           \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC)                                                                           \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                                         \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                                                         \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC)                                                 \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                                               \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                                 \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                                               \
    X(glUniform1uiv, PFNGLUNIFORM1UIVPROC)                                                                             \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC)                                                                               \
    X(glUniform2uiv, PFNGLUNIFORM2UIVPROC)                                                                             \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC)                                                                               \
    X(glUniform3uiv, PFNGLUNIFORM3UIVPROC)                                                                             \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                                               \
    X(glUniform4uiv, PFNGLUNIFORM4UIVPROC)                                                                             \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                                               \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                                               \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                                               \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)                                                             \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                                   \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                                   \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                                             \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                               \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                                                       \
    X(glVertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC)                                                             \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                                                           \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                             \
    X(glBeginQuery, PFNGLBEGINQUERYPROC)                                                                               \
    X(glBlendEquationSeparatei, PFNGLBLENDEQUATIONSEPARATEIPROC)                                                       \
    X(glBlendEquationi, PFNGLBLENDEQUATIONIPROC)                                                                       \
    X(glBlendFuncSeparatei, PFNGLBLENDFUNCSEPARATEIPROC)                                                               \
    X(glColorMaski, PFNGLCOLORMASKIPROC)                                                                               \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC)                                                                       \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                                                                         \
    X(glEndQuery, PFNGLENDQUERYPROC)                                                                                   \
    X(glFramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC)                                                               \
    X(glFramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DOESPROC)                                                        \
    X(glGenQueries, PFNGLGENQUERIESPROC)                                                                               \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC)                                                                     \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                                                 \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)                             \
    X(glGetIntegeri_v, PFNGLGETINTEGERI_VPROC)                                                                         \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC)                                                                   \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC)                                                          \
    X(glGetRenderbufferParameteriv, PFNGLGETRENDERBUFFERPARAMETERIVPROC)                                               \
    X(glGetTextureLevelParameteriv, PFNGLGETTEXTURELEVELPARAMETERIVPROC_DESKTOP)                                       \
    X(glGetTextureParameteriv, PFNGLGETTEXTUREPARAMETERIVPROC_DESKTOP)                                                 \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC)                                                                 \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC)                                                                         \
    X(glProgramParameteri, PFNGLPROGRAMPARAMETERIPROC)                                                                 \
    X(glTexParameteriv, PFNGLTEXPARAMETERIVPROC)                                                                       \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC)                                                                     \
    X(glViewport, PFNGLVIEWPORTPROC)

// Entry points with no core name: only the fallbacks of LoadEntryPoints
// fill them, by level and extension.
#define GLES_EXTENSION_ENTRY_POINTS(X)                                                                                 \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)                                                                 \
    X(glGetObjectLabel, PFNGLGETOBJECTLABELPROC)                                                                       \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC)                                                                       \
    X(glObjectLabel, PFNGLOBJECTLABELPROC)                                                                             \
    X(glTexBuffer, PFNGLTEXBUFFERPROC)                                                                                 \
    X(glTexPageCommitmentEXT, PFNGLTEXPAGECOMMITMENTEXTPROC)                                                           \
    X(glTextureViewOES, PFNGLTEXTUREVIEWOESPROC)                                                                       \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)                               \
    X(glResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC)                               \
    X(glDebugMessageControl, PFNGLDEBUGMESSAGECONTROLPROC)                                                             \
    X(glDebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKPROC)                                                           \
    X(glDebugMessageInsert, PFNGLDEBUGMESSAGEINSERTPROC)                                                               \
    X(glPushDebugGroup, PFNGLPUSHDEBUGGROUPPROC)                                                                       \
    X(glPopDebugGroup, PFNGLPOPDEBUGGROUPPROC)                                                                         \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC)                                                               \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC)                                                                 \
    X(glBlendBarrier, PFNGLBLENDBARRIERPROC)                                                                           \
    X(glFramebufferTextureMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC)                                       \
    X(glFramebufferTextureMultisampleMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC)

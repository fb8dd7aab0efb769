// Sections: resolver and entry points, queries, errors, state cache,
// resynchronisation, translation of state values.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/time/CommandLine.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlLoader.h"

namespace
{
// The resolver in use until SetGLProcResolver installs another one, and again after it is given
// null.
void* DefaultResolver(const char* name, int apiLevel)
{
    // The platform loader keeps per-version tables: level 1 is an OpenGL ES
    // 2 context there, every other level an OpenGL ES 3 one.
    return plat::eagl::GetGlProcAddress(name, apiLevel == kGLESApiLevelES20 ? 2 : 3);
}

// Holds a usable function at all times, because SetGLProcResolver swaps null for the default.
// LookupGLProc can therefore call it without a check.
GLProcResolver s_Resolver = DefaultResolver;

// Indexed by GLESCapability, so the order must match that enum. The same index is the bit position
// in m_CapMask, which leaves room for at most 32 capabilities.
const GLenum kCapabilityEnums[kGLCapCount] = {
    GL_BLEND,
    GL_CULL_FACE,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FRAMEBUFFER_SRGB_EXT,
    0x0B20, // line smoothing (desktop)
    GL_MULTISAMPLE_EXT,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE_NV,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    0x884F, // seamless cube maps (desktop)
    0x8642, // program point size (desktop)
    GL_DEPTH_CLAMP_EXT,
};

// Desktop enums the OpenGL ES headers lack.
constexpr GLenum kGL_LINE = 0x1B01;
constexpr GLenum kGL_FILL = 0x1B02;
// Sent only where the mipBias feature is on, which InitTranslation grants to desktop levels alone.
constexpr GLenum kGL_TEXTURE_LOD_BIAS = 0x8501;
// Clip distances the cache resets: the least every context has.
constexpr int kResetClipDistances = 8;

// Indexed by GLESBufferBinding, as m_Buffers is, so the order must match the enum. Uniform,
// transform feedback, shader storage and atomic counter targets are absent because their indexed
// points have shadows of their own.
const GLenum kBufferTargets[kGLBindingCount] = {GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,
                                                GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
                                                GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER};
} // namespace

// ---------------------------------------------------------------- resolver and entry points

void SetGLProcResolver(GLProcResolver resolver)
{
    // Entry points already loaded keep their old functions. A new resolver takes effect at the
    // next LoadEntryPoints.
    s_Resolver = resolver ? resolver : DefaultResolver;
}

void* LookupGLProc(const char* name, int apiLevel)
{
    return s_Resolver(name, apiLevel);
}

GLESApi::GLESApi() = default;

namespace
{
// Set by GLESApi::Init to the object that ran it last, and null until then. It does not own the
// object.
GLESApi* s_CurrentApi = nullptr;
}

// Null before the first Init. A non-null result does not prove that Init succeeded, since the
// pointer is set before the steps that can fail.
GLESApi* GetGLESApi()
{
    return s_CurrentApi;
}

// Brings the object up in a fixed order: context identity, entry points, capabilities, then
// translation tables and feature flags, each step using what the one before it filled. The level
// is both input and output. False means no glGetString was found or it gave no version string, and
// then the capabilities and features are left unfilled.
bool GLESApi::Init(int* level)
{
    // The current context first: names made from here on belong to it.
    plat::eagl::Context* context = plat::eagl::Context::Current();
    // The context's address serves as its identity. Without a current context the dead identity is
    // stored, so names made later are not tied to a live context.
    if (!context || !SetCurrentContext(uint64_t(reinterpret_cast<uintptr_t>(context))))
        m_CurrentContext = kGLESDeadContext;
    s_CurrentApi = this;
    GraphicsCaps& caps = GetGfxCaps();
    caps.gles.apiLevel = *level;
    // Loaded for the requested level, because the capability step below needs working entry points
    // before it can tell what the context provides.
    LoadEntryPoints(*level);
    if (!glGetString || !glGetString(GL_VERSION))
        return false;
    // The capabilities may lower the level to what the context provides.
    FillGraphicsCapsGLES(*this, level, caps);
    // Runs after the capabilities because the feature flags combine them with the loaded pointers.
    // It gets the level as the capability step left it, not as the caller passed it.
    InitTranslation(caps, *level);
    // DeleteTexture unbinds through the target recorded for each unit, so every unit starts with
    // one that can be bound.
    for (GLenum& target : m_TextureTargets)
        target = GL_TEXTURE_2D;
    return true;
}

// Fills the function pointers in two passes: first each listed entry under its own name, then
// extension and vendor names for entries still empty. An entry that stays null means the driver
// has no such function, and InitTranslation or the callers test for that.
void GLESApi::LoadEntryPoints(int level)
{
    // Stored before anything else because QueryExtension, used throughout the second pass, picks
    // its way of listing extensions by this level.
    m_Level = level;
#define GLES_LOAD_ENTRY(name, type) name = reinterpret_cast<type>(LookupGLProc(#name, level));
    // Assigns each listed entry even when the lookup gives null, so loading again for another
    // level keeps no listed pointer from the earlier one. It also supplies glGetString,
    // glGetStringi and glGetIntegerv, without which the QueryExtension calls below would find
    // nothing.
    GLES_ENTRY_POINTS(GLES_LOAD_ENTRY)
#undef GLES_LOAD_ENTRY
    // Fallbacks, in this order. "Try" stores a name's function only while
    // the entry is still empty and the name resolved.
    auto tryName = [level](auto& entry, const char* name)
    {
        // The first name that resolves wins. The order of the calls below is therefore an order of
        // preference, and a core function from the first pass is kept.
        if (entry)
            return;
        if (void* f = LookupGLProc(name, level))
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(f);
    };
    // The two flags cover separate ranges of levels, with the OpenGL ES levels below the desktop
    // ones. A level outside both ranges gets neither treatment.
    const bool es = level >= kGLESApiLevelES20 && level <= kGLESApiLevelES31AEP;
    const bool desktop43 = level >= 10 && level <= kGLESApiLevelGL45; // OpenGL 4.3 and later
    if (QueryExtension("GL_ARB_draw_buffers_blend"))
    {
        // The per-target blend functions differ only in their suffix, so the ARB pointers fit the
        // core entries.
        tryName(glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        tryName(glBlendEquationi, "glBlendEquationiARB");
        tryName(glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    // The EXT multisampled renderbuffer storage replaces the core one
    // whenever it resolves; the vendor names only fill an empty entry.
    if (void* ext = LookupGLProc("glRenderbufferStorageMultisampleEXT", level))
        glRenderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(ext);
    // Reached with an empty entry only if neither the core name nor the EXT name resolved.
    for (const char* name : {"glRenderbufferStorageMultisampleIMG", "glRenderbufferStorageMultisampleAPPLE",
                             "glRenderbufferStorageMultisampleNV"})
        tryName(glRenderbufferStorageMultisample, name);
    // Two names share this entry: EXT is preferred and IMG used only when EXT does not resolve.
    tryName(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    tryName(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG");
    tryName(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    // Debug output: the KHR names on OpenGL ES, the plain ones on desktop.
    const char* debugSuffix = es ? "KHR" : "";
    // Builds the full name for the level, so "glObjectLabel" is looked up as "glObjectLabelKHR" on
    // OpenGL ES. The temporary string lives until the end of the whole expression, so the pointer
    // from c_str stays valid during the lookup.
    const auto tryDebug = [&](auto& entry, const char* name)
    { tryName(entry, (CoreString(name) + debugSuffix).c_str()); };
    tryDebug(glDebugMessageControl, "glDebugMessageControl");
    tryDebug(glDebugMessageCallback, "glDebugMessageCallback");
    tryDebug(glDebugMessageInsert, "glDebugMessageInsert");
    tryDebug(glObjectLabel, "glObjectLabel");
    tryDebug(glGetObjectLabel, "glGetObjectLabel");
    tryDebug(glPushDebugGroup, "glPushDebugGroup");
    tryDebug(glPopDebugGroup, "glPopDebugGroup");
    tryName(glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    tryName(glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    tryName(glLabelObjectEXT, "glLabelObjectEXT");
    tryName(glGetObjectLabelEXT, "glGetObjectLabelEXT");
    // The query entries fall back to the EXT names without an extension test. For the 64-bit
    // result the EXT name is tried first and the NV name last.
    tryName(glGenQueries, "glGenQueriesEXT");
    tryName(glDeleteQueries, "glDeleteQueriesEXT");
    tryName(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    tryName(glBeginQuery, "glBeginQueryEXT");
    tryName(glEndQuery, "glEndQueryEXT");
    tryName(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    // Buffer textures: the EXT name at OpenGL ES 3.1, core at desktop 4.3.
    if (level == kGLESApiLevelES31 || level == kGLESApiLevelES31AEP)
        tryName(glTexBuffer, "glTexBufferEXT");
    else if (desktop43)
        tryName(glTexBuffer, "glTexBuffer");
    // Layered attachments (every layer of an array at once): core at
    // OpenGL ES 3.2, else with the geometry-shader extensions.
    if (QueryExtension("GL_EXT_geometry_shader"))
        tryName(glFramebufferTexture, "glFramebufferTextureEXT");
    // Tested independently of the EXT extension above. If a driver lists both, the EXT function
    // has already filled the entry and this call changes nothing.
    if (QueryExtension("GL_OES_geometry_shader"))
        tryName(glFramebufferTexture, "glFramebufferTextureOES");
    // Texture views: core at desktop 4.3 and later, else by extension.
    if (desktop43 || QueryExtension("GL_ARB_texture_view"))
        tryName(glTextureViewOES, "glTextureView");
    else if (QueryExtension("GL_OES_texture_view"))
        tryName(glTextureViewOES, "glTextureViewOES");
    else if (QueryExtension("GL_EXT_texture_view"))
        tryName(glTextureViewOES, "glTextureViewEXT");
    // Volume texture uploads are not part of OpenGL ES 2 core, where this extension supplies them.
    if (QueryExtension("GL_OES_texture_3D"))
    {
        tryName(glTexImage3D, "glTexImage3DOES");
        tryName(glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (QueryExtension("GL_OES_vertex_array_object"))
    {
        tryName(glBindVertexArray, "glBindVertexArrayOES");
        tryName(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        tryName(glGenVertexArrays, "glGenVertexArraysOES");
    }
    // The choice goes by the extension listed, not by what resolves. When the EXT one is listed,
    // the NV name is not tried even if the EXT function is missing.
    if (QueryExtension("GL_EXT_draw_buffers"))
        tryName(glDrawBuffers, "glDrawBuffersEXT");
    else if (QueryExtension("GL_NV_draw_buffers"))
        tryName(glDrawBuffers, "glDrawBuffersNV");
    if (QueryExtension("GL_NV_read_buffer"))
        tryName(glReadBuffer, "glReadBufferNV");
    if (QueryExtension("GL_NV_framebuffer_blit"))
        tryName(glBlitFramebuffer, "glBlitFramebufferNV");
    // The discard call takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in for it.
    if (QueryExtension("GL_EXT_discard_framebuffer"))
        tryName(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        tryName(glMapBufferRange, "glMapBufferRangeEXT");
        tryName(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // Unmapping has two candidate names, OES first. UnmapBuffer does nothing if neither
        // resolves and no core function exists.
        tryName(glUnmapBuffer, "glUnmapBufferOES");
        tryName(glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (QueryExtension("GL_OES_get_program_binary"))
    {
        tryName(glGetProgramBinary, "glGetProgramBinaryOES");
        tryName(glProgramBinary, "glProgramBinaryOES");
    }
    if (QueryExtension("GL_OES_copy_image"))
        tryName(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (QueryExtension("GL_EXT_copy_image"))
        tryName(glCopyImageSubData, "glCopyImageSubDataEXT");
    if (QueryExtension("GL_OES_tessellation_shader"))
        tryName(glPatchParameteri, "glPatchParameteriOES");
    else if (QueryExtension("GL_EXT_tessellation_shader"))
        tryName(glPatchParameteri, "glPatchParameteriEXT");
    // Base-vertex draws: core in OpenGL ES 3.2, extensions before.
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        // Both base-vertex entries are tried, but either can stay null by itself. DrawElements
        // tests the instanced one again before it calls it.
        tryName(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        tryName(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        tryName(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        tryName(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    // The ARB function goes into the entry named after EXT, so callers use one pointer on desktop
    // and on OpenGL ES.
    if (QueryExtension("GL_ARB_sparse_texture"))
        tryName(glTexPageCommitmentEXT, "glTexPageCommitmentARB");
    else if (QueryExtension("GL_EXT_sparse_texture"))
        tryName(glTexPageCommitmentEXT, "glTexPageCommitmentEXT");
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        tryName(glTexStorage2D, "glTexStorage2DEXT");
        tryName(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        tryName(glBlendBarrier, "glBlendBarrierKHR");
    else if (QueryExtension("GL_NV_blend_equation_advanced"))
        tryName(glBlendBarrier, "glBlendBarrierNV");
    // Limited to the OpenGL ES 3.0 to 3.1 AEP levels, so the multiview entries get no second
    // attempt on OpenGL ES 2 or desktop even if the extension is listed.
    if (level >= kGLESApiLevelES30 && level <= kGLESApiLevelES31AEP && QueryExtension("GL_OVR_multiview"))
    {
        tryName(glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        // The multisampled variant builds on plain multiview, so it is looked for only inside that
        // test.
        if (QueryExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            tryName(glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    if (QueryExtension("GL_ARB_direct_state_access"))
        tryName(glGetTextureParameteriv, "glGetTextureParameteriv");
}

// ---------------------------------------------------------------- queries

bool GLESApi::QueryExtension(const char* name) const
{
    // The command line switch makes every query answer false. This also turns off the fallbacks in
    // LoadEntryPoints that are guarded by an extension test, while those without one still run.
    if (!name || !*name || HasCommandLineArgument("no-extensions"))
        return false;
    // OpenGL ES 2 has no indexed query and gives one space-separated string. The same path serves
    // as fallback when glGetStringi did not resolve.
    if (m_Level == kGLESApiLevelES20 || !glGetStringi)
    {
        const char* list = glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
        if (!list)
            return false;
        const size_t n = std::strlen(name);
        // strstr also finds the name inside longer ones, so a hit counts only between spaces or
        // the ends of the list. Searching "GL_EXT_texture" in "GL_EXT_texture_storage
        // GL_EXT_texture", the first hit is followed by "_" and rejected; the search moves on 14
        // characters and accepts the second hit, which ends the string.
        for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
            if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
                return true;
        return false;
    }
    // GetInteger gives 0 when glGetIntegerv is missing, so the loop is skipped and the answer is
    // false.
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // Each indexed string is one whole name, so a plain comparison is enough here.
        if (ext && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// Returns the driver's list as text, whichever way the context reports it. Unlike QueryExtension
// it does not look at the command line switch, so it can list extensions that QueryExtension
// denies.
CoreString GLESApi::GetExtensionsString() const
{
    CoreString result(kMemGfxDevice);
    if (m_Level == kGLESApiLevelES20 || !glGetStringi)
    {
        const char* list = glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
        if (list)
            result.append(list);
        return result;
    }
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
        if (const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))))
        {
            // The space goes before each name, so a list built here starts with one: two names A
            // and B give " A B".
            result.append(" ");
            result.append(ext);
        }
    return result;
}

// Describes whichever framebuffer is bound at the time of the call, so the caller must bind the
// one it wants first. Groups of fields whose capability is missing keep the defaults of
// GLESFramebufferInfo.
GLESFramebufferInfo GLESApi::GetFramebufferInfo(const GraphicsCaps& caps) const
{
    GLESFramebufferInfo info;
    info.redBits = GetInteger(GL_RED_BITS);
    info.greenBits = GetInteger(GL_GREEN_BITS);
    info.blueBits = GetInteger(GL_BLUE_BITS);
    info.alphaBits = GetInteger(GL_ALPHA_BITS);
    info.depthBits = GetInteger(GL_DEPTH_BITS);
    info.stencilBits = GetInteger(GL_STENCIL_BITS);
    if (caps.gles.hasMultisampleBlit || caps.gles.hasMultisampleAutoResolve)
    {
        info.samples = GetInteger(GL_SAMPLES);
        info.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    // A context without the NV extension does not know these names and would raise
    // GL_INVALID_ENUM, which a later CheckGLError would report against unrelated code.
    if (caps.gles.hasNVCoverageSample)
    {
        info.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
        info.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
    return info;
}

// The index counts up from GL_VENDOR: 0 is the vendor, 1 the renderer, 2 the version and 3 the
// extension list. The result is never null: a bad index, a missing entry point or a refused query
// gives an empty string.
const char* GLESApi::GetDriverString(int which) const
{
    if (!glGetString || which < 0 || which > 3)
        return "";
    const GLubyte* s = glGetString(GL_VENDOR + GLenum(which));
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Only for names that hold a single integer, because the driver writes as many values as the name
// has and there is room for one.
int GLESApi::GetInteger(GLenum pname) const
{
    // Starting from 0 gives a defined answer when the entry point is missing or the driver rejects
    // the name and writes nothing.
    GLint value = 0;
    if (glGetIntegerv)
        glGetIntegerv(pname, &value);
    return value;
}

// Mode 0 hands queued commands to the driver without waiting, and mode 1 blocks until they have
// completed. Other modes, and modes whose function is missing, do nothing.
void GLESApi::Submit(int mode)
{
    if (mode == 0 && glFlush)
        glFlush();
    else if (mode == 1 && glFinish)
        glFinish();
}

// Works out once which optional paths may be taken. Many flags join a capability with the pointer
// it needs, so code that tests such a flag can call the function without testing the pointer. It
// must run again whenever the entry points or the capabilities change.
void GLESApi::InitTranslation(const GraphicsCaps& caps, int level)
{
    m_Translation.Init(caps, level);
    const bool desktop = level >= kGLESApiLevelGL32;
    Features& f = m_Features;
    f.polygonMode = desktop && glPolygonMode;
    // Vouches only for the plain base-vertex draw. The instanced one is tested where it is used.
    f.baseVertex = caps.gles.hasBaseVertex && glDrawElementsBaseVertex;
    f.clipDistances = caps.gles.hasClipDistance;
    f.tessellation = (caps.shaderCaps & 0x10000) != 0 && glPatchParameteri;
    // Vouches for creating and binding samplers. DeleteSamplerObject tests its own entry point.
    f.samplerObjects = caps.gles.hasSamplerObjects && glGenSamplers && glBindSampler;
    f.textureStorage = caps.gles.hasTextureStorage;
    f.textures3D = caps.has3DTextures;
    f.mirrorOnce = caps.hasMirrorOnceWrap;
    f.sRGBDecode = caps.gles.hasTextureSRGBDecode;
    f.shadowSamplers = caps.hasShadowSamplers;
    f.mipBias = desktop && glTexParameterf;
    f.seamlessCubeMaps = desktop;
    f.compute = (caps.shaderCaps & 0x4000) != 0;
    f.copyBuffers = caps.gles.hasCopyBuffer;
    f.indirectDraws = caps.gles.hasDrawIndirect;
    f.uniformBuffers = caps.gles.hasUniformBuffers;
    // Makes InvalidateState switch on GL_MULTISAMPLE, an explicit switch on desktop that OpenGL ES
    // core does not have.
    f.multisampleDesktop = desktop && (caps.gles.hasMultisampleBlit || caps.gles.hasMultisampleAutoResolve);
    f.maxAnisotropy = caps.maxAnisotropy;
    f.mipMaxLevel = caps.hasMipMaxLevel;
    f.textureMaxLevel = caps.gles.hasTextureMaxLevel;
    f.atLeastES3 = level >= kGLESApiLevelES30;
    f.sparseTextures = caps.hasSparseTextures != 0 && glTexPageCommitmentEXT && glGetInternalformativ;
    f.debugLabels = caps.gles.hasDebugLabel && glLabelObjectEXT;
    f.framebufferBlit = caps.gles.hasFramebufferBlit && glBlitFramebuffer;
    f.scaledMultisampleBlit = caps.gles.hasScaledMultisampleBlit;
    f.multisampleRenderbuffers =
        (caps.gles.hasMultisampleBlit || caps.gles.hasMultisampleAutoResolve) && glRenderbufferStorageMultisample;
    // Keeps the reset loops of InvalidateState inside the shadow arrays of 64, 24 and 8 entries. A
    // driver reporting 84 uniform bindings gives 64, and a negative count gives 0.
    auto clamp = [](int v, int most) { return v < 0 ? 0 : v > most ? most : v; };
    f.uniformBufferBindings = clamp(caps.gles.maxUniformBufferBindings, 64);
    f.shaderStorageBindings = clamp(caps.gles.maxShaderStorageBufferBindings, 24);
    f.atomicCounterBindings = clamp(caps.gles.maxAtomicCounterBufferBindings, 8);
}

// A value outside the enum gives 0, which is no capability in OpenGL.
GLenum GetCapabilityEnumGLES(GLESCapability cap)
{
    return cap < kGLCapCount ? kCapabilityEnums[cap] : 0;
}

// Takes the first target listed for the dimension and gives 0 when there is none. The texture name
// plays no part in the choice.
GLenum GLESApi::GetTextureTarget(int dimension, GLuint) const
{
    return m_Translation.GetTargetCount(dimension) > 0 ? m_Translation.GetTarget(dimension, 0) : 0;
}

// ---------------------------------------------------------------- errors

bool CheckGLError(GLESApi& api, const char* context, const char* file, int line)
{
    // Nothing can be asked without glGetError, so the answer is the same as when no error is
    // pending.
    if (!api.glGetError)
        return true;
    // Up to eleven errors are reported; what is left stays in the driver's
    // queue (a lost context may answer errors forever).
    constexpr int kMaxReported = 10;
    // Each glGetError call removes one error, so the loop drains the queue. The result is true
    // only if the very first answer is GL_NO_ERROR; once something has been reported it is false,
    // even when the queue ends up empty.
    for (int reported = 0;; ++reported)
    {
        const GLenum error = api.glGetError();
        if (error == GL_NO_ERROR)
            return reported == 0;
        const char* text = error == 0x500   ? "GL_INVALID_ENUM: enum argument out of range"
                           : error == 0x501 ? "GL_INVALID_VALUE: Numeric argument out of range"
                           : error == 0x502 ? "GL_INVALID_OPERATION: Operation illegal in current state"
                           : error == 0x503 ? "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"
                           : error == 0x504 ? "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"
                           : error == 0x505 ? "GL_OUT_OF_MEMORY: Not enough memory left to execute command"
                           : error == 0x506
                               ? "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with "
                                 "command"
                               : "Unknown error";
        // A longer context string is cut off, because snprintf keeps within the buffer and ends
        // the text.
        char message[512];
        if (context && *context)
            std::snprintf(message, sizeof message, "%s: %s", context, text);
        else
            std::snprintf(message, sizeof message, "%s", text);
        LogReport(message, 0, file, line, kLogModeAssert);
        // The counter starts at 0, so it equals 10 while the eleventh error is handled, and the
        // loop gives up after that one.
        if (reported >= kMaxReported)
        {
            ConsolePrintf("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported);
            return false;
        }
    }
}

// ---------------------------------------------------------------- state cache

void GLESApi::Enable(GLESCapability cap)
{
    // The pattern of the cached setters: skip the driver call when the shadow is valid and already
    // holds the value, otherwise update both together. While m_Valid is false each call goes out,
    // which is how InvalidateState forces a known state. Code that calls OpenGL directly leaves
    // the shadow behind and can make a later, needed call disappear.
    const uint32_t bit = 1u << cap;
    if (m_Valid && (m_CapMask & bit))
        return;
    m_CapMask |= bit;
    glEnable(kCapabilityEnums[cap]);
}

void GLESApi::Disable(GLESCapability cap)
{
    const uint32_t bit = 1u << cap;
    if (m_Valid && !(m_CapMask & bit))
        return;
    m_CapMask &= ~bit;
    glDisable(kCapabilityEnums[cap]);
}

void GLESApi::SetDepthFunc(GLenum func)
{
    if (m_Valid && m_DepthFunc == func)
        return;
    m_DepthFunc = func;
    glDepthFunc(func);
}

// The shadow is an int, so the flag is compared and stored as 0 or 1.
void GLESApi::SetDepthMask(bool write)
{
    if (m_Valid && m_DepthMask == int(write))
        return;
    m_DepthMask = int(write);
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

// Bit 8 is red, 4 green, 2 blue and 1 alpha, the reverse of the usual order. A mask of 9 writes
// red and alpha only.
void GLESApi::SetColorMask(uint8_t mask)
{
    if (m_Valid && m_ColorMask == int(mask))
        return;
    m_ColorMask = mask;
    glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
}

// The four factors are cached as one set, so a change in any of them sends all four.
void GLESApi::SetBlendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    if (m_Valid && m_BlendFunc[0] == srcRGB && m_BlendFunc[1] == dstRGB && m_BlendFunc[2] == srcAlpha &&
        m_BlendFunc[3] == dstAlpha)
        return;
    m_BlendFunc[0] = srcRGB;
    m_BlendFunc[1] = dstRGB;
    m_BlendFunc[2] = srcAlpha;
    m_BlendFunc[3] = dstAlpha;
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void GLESApi::SetBlendEquation(GLenum rgb, GLenum alpha)
{
    if (m_Valid && m_BlendEquation[0] == rgb && m_BlendEquation[1] == alpha)
        return;
    m_BlendEquation[0] = rgb;
    m_BlendEquation[1] = alpha;
    // Advanced equations set colour and alpha together and only through
    // the single-equation call.
    if (rgb == alpha && rgb >= GL_MULTIPLY_KHR && rgb <= GL_HSL_LUMINOSITY_KHR && glBlendEquation)
        glBlendEquation(rgb);
    else
        glBlendEquationSeparate(rgb, alpha);
}

// Two pieces of driver state hang on one mode: whether culling is on, and which face is culled.
// Turning it off leaves the face alone. Going back to front or back differs from the stored mode,
// so the face is sent again.
void GLESApi::SetCullMode(int mode)
{
    if (m_Valid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == kCullOff)
        Disable(kGLCapCullFace);
    else if (mode == kCullFront || mode == kCullBack)
    {
        Enable(kGLCapCullFace);
        glCullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
    }
}

void GLESApi::SetFrontFace(GLenum face)
{
    if (m_Valid && m_FrontFace == face)
        return;
    m_FrontFace = face;
    glFrontFace(face);
}

// Also decides whether fill offset is on: any non-zero value enables it, and 0 with 0 disables it.
// Callers should not switch that capability themselves.
void GLESApi::SetPolygonOffset(float factor, float units)
{
    if (m_Valid && m_PolygonOffset[0] == factor && m_PolygonOffset[1] == units)
        return;
    m_PolygonOffset[0] = factor;
    m_PolygonOffset[1] = units;
    SetCapability(kGLCapPolygonOffsetFill, factor != 0.0f || units != 0.0f);
    glPolygonOffset(factor, units);
}

void GLESApi::SetStencilState(const DeviceStencilState* state, int reference)
{
    // Compared by identity whatever the valid flag says: equal descriptors
    // share one object.
    if (!state)
    {
        // Forgets the shadow: the caller changed the stencil state directly.
        m_StencilState = nullptr;
        // With the descriptor forgotten as well, the next non-null state goes out in full.
        m_StencilRef = -1;
        return;
    }
    // Comparing addresses is enough only while a descriptor's content stays fixed. One changed in
    // place would look as if it were already set.
    if (state == m_StencilState && reference == m_StencilRef)
        return;
    m_StencilState = state;
    m_StencilRef = reference;
    const StencilStateDesc& d = state->sourceState;
    SetCapability(kGLCapStencilTest, d.stencilEnable);
    // The functions and operations differ by face, but the reference value and the read mask are
    // shared by both.
    glStencilFuncSeparate(GL_FRONT, TranslateCompareFunction(d.stencilFuncFront), reference, d.readMask);
    glStencilOpSeparate(GL_FRONT, TranslateStencilOp(d.stencilFailOpFront), TranslateStencilOp(d.stencilZFailOpFront),
                        TranslateStencilOp(d.stencilPassOpFront));
    glStencilFuncSeparate(GL_BACK, TranslateCompareFunction(d.stencilFuncBack), reference, d.readMask);
    glStencilOpSeparate(GL_BACK, TranslateStencilOp(d.stencilFailOpBack), TranslateStencilOp(d.stencilZFailOpBack),
                        TranslateStencilOp(d.stencilPassOpBack));
    // The plain call sets the write mask of both faces at once, so one value is enough.
    glStencilMask(d.writeMask);
}

// The shadow compares the program name only. The name must therefore belong to the context whose
// state is being tracked.
void GLESApi::UseProgram(GLuint program, bool hasTessellation)
{
    // Stored before the early return, so it follows the caller even when the program is already
    // bound. DrawMode reads it to choose patches over ordinary primitives.
    m_ProgramHasTessellation = hasTessellation;
    if (m_Valid && m_Program == program)
        return;
    m_Program = program;
    glUseProgram(program);
}

// Does nothing where the polygonMode feature is off, which covers each level below the desktop
// ones.
void GLESApi::SetPolygonMode(bool wireframe)
{
    if (!m_Features.polygonMode || (m_Valid && m_PolygonMode == int(wireframe)))
        return;
    m_PolygonMode = int(wireframe);
    // Lines have an offset switch separate from the one for fills. SetPolygonOffset handles only
    // the fill switch, so the line switch follows wireframe here.
    SetCapability(kGLCapPolygonOffsetLine, wireframe);
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? kGL_LINE : kGL_FILL);
}

// Each bit of the mask stands for one clip plane, and only planes whose bit changed reach the
// driver.
void GLESApi::SetClipDistances(uint32_t mask)
{
    if (!m_Features.clipDistances || (m_Valid && m_ClipDistances == mask))
        return;
    const uint32_t old = m_ClipDistances;
    // Stops once neither mask has bits left. Going from binary 0011 to 0110 disables plane 0,
    // leaves plane 1 alone, enables plane 2 and ends at bit 3.
    for (uint32_t bit = 0; bit < 32 && ((old | mask) >> bit) != 0; ++bit)
    {
        const bool on = (mask >> bit) & 1;
        if (on != bool((old >> bit) & 1))
            on ? glEnable(GL_CLIP_DISTANCE0_EXT + bit) : glDisable(GL_CLIP_DISTANCE0_EXT + bit);
    }
    m_ClipDistances = mask;
}

// Tests the entry point itself instead of the tessellation flag, so it works wherever the function
// was found.
void GLESApi::SetPatchVertices(int count)
{
    if (!glPatchParameteri || (m_Valid && m_PatchVertices == count))
        return;
    m_PatchVertices = count;
    glPatchParameteri(GL_PATCH_VERTICES, count);
}

// The unit is not checked against a range here. BindTexture checks it before passing it on.
void GLESApi::ActiveTexture(int unit)
{
    if (m_Valid && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
}

// On return the given unit is the active one, even when the texture was already bound there. Calls
// that act on the active unit, such as glTexParameteri or glTexBuffer, depend on this. Units
// outside 0 to 31 are ignored and leave the active unit as it was.
void GLESApi::BindTexture(int unit, GLuint texture, GLenum target)
{
    if (unit < 0 || unit >= 32)
        return;
    if (m_Valid && m_ActiveUnit == unit && m_Textures[unit] == texture)
        return;
    ActiveTexture(unit);
    // The right texture on an inactive unit needs only the switch made above, so the bind is left
    // out.
    if (m_Valid && m_Textures[unit] == texture)
        return;
    m_Textures[unit] = texture;
    // Remembered so that DeleteTexture can unbind the texture from the target it was bound to.
    m_TextureTargets[unit] = target;
    glBindTexture(target, texture);
}

void GLESApi::BindTextureOnActiveUnit(GLuint texture, GLenum target)
{
    // The active unit is -1 while it is unknown, and unit 0 is used then.
    BindTexture(m_ActiveUnit < 0 ? 0 : m_ActiveUnit, texture, target);
}

// Entries of GLuint(-1) in the shadow mean unknown, so the first bind to such a unit goes to the
// driver.
void GLESApi::BindSampler(int unit, GLuint sampler)
{
    if (!glBindSampler || unit < 0 || unit >= 32 || (m_Valid && m_Samplers[unit] == sampler))
        return;
    m_Samplers[unit] = sampler;
    glBindSampler(GLuint(unit), sampler);
}

namespace
{
// Mode 3 mirrors once and then clamps. Where that is unsupported it becomes endless mirroring,
// which looks the same for coordinates from -1 to 1. Unknown modes repeat.
GLint WrapMode(int mode, bool mirrorOnce)
{
    switch (mode)
    {
    case 1:
        return GL_CLAMP_TO_EDGE;
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return mirrorOnce ? GLint(GL_MIRROR_CLAMP_TO_EDGE_EXT) : GLint(GL_MIRRORED_REPEAT);
    default:
        return GL_REPEAT;
    }
}
// Magnification never reads smaller levels, so filters 1 and 2 both come out linear.
GLint MagFilter(int filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}
// Filter 0 is nearest throughout, 1 is linear within the nearest level, and higher values also
// blend between two levels. Without mips a filter that reads them would leave the texture
// incomplete, so the plain ones are used.
GLint MinFilter(int filter, bool mips)
{
    if (!mips)
        return filter == 0 ? GL_NEAREST : GL_LINEAR;
    return filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}
} // namespace

// Returns 0 where sampler objects are missing. Binding 0 means no sampler, so the texture's own
// parameters apply in that case.
GLuint GLESApi::CreateSamplerObject(int filter, int wrapU, int wrapV, int wrapW, int anisotropy)
{
    if (!m_Features.samplerObjects)
        return 0;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    const bool mirrorOnce = m_Features.mirrorOnce;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, WrapMode(wrapU, mirrorOnce));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, WrapMode(wrapV, mirrorOnce));
    if (m_Features.textures3D)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, WrapMode(wrapW, mirrorOnce));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, MagFilter(filter));
    // Always the filter without mips, so textures read through this sampler use their base level
    // only.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(filter, false));
    // Limited to what the driver offers: a request of 16 with a maximum of 8 sets 8. A maximum of
    // 1 or less sends nothing.
    if (anisotropy > 0 && m_Features.maxAnisotropy > 1)
        glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropy < m_Features.maxAnisotropy ? anisotropy : m_Features.maxAnisotropy);
    return sampler;
}

// Both 0 and GLuint(-1) mean there is nothing to delete. The caller's variable becomes GLuint(-1),
// so a second call with it does nothing.
void GLESApi::DeleteSamplerObject(GLuint* sampler)
{
    if (!sampler || *sampler == 0 || *sampler == GLuint(-1) || !glDeleteSamplers)
        return;
    // The driver unbinds a deleted sampler and may hand its name out again. Marking the units
    // unknown keeps a new sampler of the same name from being taken as already bound.
    for (GLuint& bound : m_Samplers)
        if (bound == *sampler)
            bound = GLuint(-1);
    glDeleteSamplers(1, sampler);
    *sampler = GLuint(-1);
}

// Writes to whichever texture is bound to the target on the active unit, so the caller must bind
// it first, for example with BindTexture. Nothing is cached here: each supported parameter goes
// out on each call.
void GLESApi::ApplySamplerSettings(GLenum target, const GLESSamplingSettings& s, bool sRGBDecode)
{
    const bool mirrorOnce = m_Features.mirrorOnce;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, WrapMode(s.wrapU, mirrorOnce));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, WrapMode(s.wrapV, mirrorOnce));
    if (m_Features.textures3D)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, WrapMode(s.wrapW, mirrorOnce));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, MagFilter(s.filter));
    // Unlike a sampler object, the texture knows whether it has mips, so the mip filters can be
    // used here.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilter(s.filter, s.hasMips));
    if (s.anisotropy >= 1 && m_Features.maxAnisotropy > 1)
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        s.anisotropy < m_Features.maxAnisotropy ? s.anisotropy : m_Features.maxAnisotropy);
    if (m_Features.mipBias)
        glTexParameterf(target, kGL_TEXTURE_LOD_BIAS, s.mipBias);
    if (m_Features.shadowSamplers)
    {
        // A comparison of 1 turns depth comparison off and 0 turns it on. Any other value leaves
        // the texture's mode as it is.
        if (s.comparison == 1)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (s.comparison == 0)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // Lit on the light's side: nearer, or greater where depth is reversed.
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GetGfxCaps().usesReverseZ ? GL_GEQUAL : GL_LEQUAL);
        }
    }
    if (m_Features.sRGBDecode)
        glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, sRGBDecode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

// Sources 0 to 3 are red, green, blue and alpha, 4 is constant zero and 5 constant one. Anything
// else reads red.
GLenum TranslateSwizzleGLES(int source)
{
    static const GLenum kTable[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    return source >= 0 && source < 6 ? kTable[source] : GL_RED;
}

// Acts on the texture bound to the target on the active unit. Channels are set one at a time
// because OpenGL ES has no single call for all four. Sources {0, 0, 0, 5} show a one-channel
// texture as opaque grey.
void GLESApi::SetTextureSwizzle(GLenum target, const int sources[4])
{
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        glTexParameteri(target, names[i], GLint(TranslateSwizzleGLES(sources[i])));
}

// Tells how many levels a texture gets when those smaller than one compressed block are left out.
// Uncompressed formats have a block of 1 and keep the full count.
int GLESApi::ComputeAllocatedLevels(GraphicsFormat format, int mipCount) const
{
    if (mipCount < 2)
        return mipCount;
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    int block = 1;
    if (IsCompressedFormat(format))
    {
        // The largest side decides, so a block that is not square counts by its longer edge.
        block = d.blockWidth > d.blockHeight ? d.blockWidth : d.blockHeight;
        block = block > d.blockDepth ? block : d.blockDepth;
    }
    // Levels of a block-sized image: those below one block are not allocated.
    int blockLevels = 1;
    // Counts the halvings down to 1, plus one: a block of 4 gives 3 levels (4, 2, 1).
    for (int size = block; size > 1; size >>= 1)
        ++blockLevels;
    // Levels of block size are kept, hence the + 1. With 10 levels (512 down to 1) and a block of
    // 4 the result is 10 - 3 + 1 = 8, ending at 4. With 2 levels, fewer than the 3 of the block,
    // one level remains.
    return mipCount < blockLevels ? 1 : mipCount - blockLevels + 1;
}

void GLESApi::AttachTextureBuffer(GLuint texture, GraphicsFormat format, GLuint buffer)
{
    if (!glTexBuffer)
        return;
    // glTexBuffer works on the bound texture, so this bind replaces what the active unit held.
    BindTextureOnActiveUnit(texture, GL_TEXTURE_BUFFER);
    glTexBuffer(GL_TEXTURE_BUFFER, m_Translation.GetFormat(format).internalFormat, buffer);
}

// Asks the driver about the texture bound to the target on the active unit, so bind it first.
// Storage made immutable can't be specified again, only updated.
bool GLESApi::HasImmutableStorage(GLenum target) const
{
    if (!m_Features.textureStorage || !glGetTexParameteriv)
        return false;
    GLint immutable = 0;
    glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    return immutable == 1;
}

// Unbinds the texture from the tracked units before deleting it, so that no shadow entry keeps a
// name the driver may give to a new texture. Afterwards the caller's variable is GLuint(-1).
void GLESApi::DeleteTexture(GLuint* texture)
{
    if (!texture || *texture == 0 || *texture == GLuint(-1))
        return;
    // BindTexture moves the active unit while it unbinds, so the old one is put back afterwards,
    // unless it was unknown (-1).
    const int previous = m_ActiveUnit;
    for (int unit = 0; unit < m_TextureUnits && unit < 32; ++unit)
        if (m_Textures[unit] == *texture)
            BindTexture(unit, 0, m_TextureTargets[unit] ? m_TextureTargets[unit] : GL_TEXTURE_2D);
    if (previous >= 0)
        ActiveTexture(previous);
    glDeleteTextures(1, texture);
    *texture = GLuint(-1);
}

// Every generic buffer bind should come through here, because VertexAttribPointer and DeleteBuffer
// rely on m_Buffers to know what is bound.
void GLESApi::BindBuffer(GLESBufferBinding binding, GLuint buffer)
{
    if (m_Valid && m_Buffers[binding] == buffer)
        return;
    m_Buffers[binding] = buffer;
    glBindBuffer(kBufferTargets[binding], buffer);
    // The element array binding is part of the vertex array object, unlike the other targets. A
    // change to it is therefore signalled through the flag, if one was supplied.
    if (binding == kGLBindingElementArray && m_StateDirtyFlag)
        *m_StateDirtyFlag = true;
}

// Clears the name from every shadow that can hold it before the driver frees it. Otherwise a new
// buffer given the same name would match a stale entry, and its bind would be skipped.
void GLESApi::DeleteBuffer(GLuint* buffer)
{
    if (!buffer || *buffer == 0 || *buffer == GLuint(-1))
        return;
    for (int b = 0; b < kGLBindingCount; ++b)
        if (m_Buffers[b] == *buffer)
        {
            m_Buffers[b] = 0;
            // Sent directly, since the shadow entry has just been set to 0 and BindBuffer would
            // skip the call.
            glBindBuffer(kBufferTargets[b], 0);
            if (b == kGLBindingElementArray && m_StateDirtyFlag)
                *m_StateDirtyFlag = true;
        }
    for (GLuint& u : m_UniformBuffers)
        if (u == *buffer)
            u = 0;
    // The driver unbinds a deleted buffer from the indexed points; the
    // shadow follows it.
    for (GLuint& b : m_TransformFeedbackBuffers)
        if (b == *buffer)
            b = 0;
    for (GLuint& b : m_ShaderStorageBuffers)
        if (b == *buffer)
            b = 0;
    for (GLuint& b : m_AtomicCounterBuffers)
        if (b == *buffer)
            b = 0;
    // Attributes reading the buffer read none once it goes; a later buffer
    // of the same name is not theirs.
    for (int i = 0; i < 16; ++i)
        if ((m_AttribSourcesKnown & (1u << i)) && m_AttribSources[i].buffer == *buffer)
            m_AttribSourcesKnown &= ~(1u << i);
    glDeleteBuffers(1, buffer);
    *buffer = GLuint(-1);
}

// Binds the buffer and returns its target, so that the buffer calls below can do both in one
// expression. The buffer stays bound afterwards, and the shadow knows it.
GLenum GLESApi::BindUploadBuffer(GLuint buffer, GLESBufferBinding binding)
{
    BindBuffer(binding, buffer);
    return kBufferTargets[binding];
}

// The new buffer is left bound at the given binding. Null data reserves the storage without
// filling it.
GLuint GLESApi::CreateBuffer(GLESBufferBinding binding, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    const GLenum target = BindUploadBuffer(buffer, binding);
    glBufferData(target, size, data, usage);
    return buffer;
}

// Gives the buffer new storage of this size, dropping its old contents. BufferSubData keeps the
// storage and overwrites a part of it.
void GLESApi::BufferData(GLuint buffer, GLESBufferBinding binding, GLsizeiptr size, const void* data, GLenum usage)
{
    glBufferData(BindUploadBuffer(buffer, binding), size, data, usage);
}

void GLESApi::BufferSubData(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr size,
                            const void* data)
{
    glBufferSubData(BindUploadBuffer(buffer, binding), offset, size, data);
}

// Null means either that mapping is unavailable or that the driver refused it. Callers need
// another route for that case, as ClearBuffer has.
void* GLESApi::MapBufferRange(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length,
                              GLbitfield access)
{
    if (!glMapBufferRange)
        return nullptr;
    return glMapBufferRange(BindUploadBuffer(buffer, binding), offset, length, access);
}

void GLESApi::UnmapBuffer(GLuint buffer, GLESBufferBinding binding)
{
    // Binds again before unmapping because the driver unmaps whatever is bound to the target, and
    // another buffer may have been bound there since the mapping.
    if (glUnmapBuffer)
        glUnmapBuffer(BindUploadBuffer(buffer, binding));
}

// The offset counts from the start of the mapped range, not from the start of the buffer. The
// range must have been mapped with explicit flushing.
void GLESApi::FlushMappedBufferRange(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length)
{
    if (glFlushMappedBufferRange)
        glFlushMappedBufferRange(BindUploadBuffer(buffer, binding), offset, length);
}

void GLESApi::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset,
                                GLsizeiptr size)
{
    if (!glCopyBufferSubData)
        return;
    // Uses the two copy targets, so the vertex and index bindings that draws depend on stay
    // untouched.
    BindBuffer(kGLBindingCopyWrite, destination);
    BindBuffer(kGLBindingCopyRead, source);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

// Zeroes a range through a mapping if it can get one, and otherwise by uploading zeros. Zero or
// negative lengths do nothing.
void GLESApi::ClearBuffer(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length)
{
    if (length <= 0)
        return;
    // The whole range is overwritten, so the driver may discard the old contents instead of
    // keeping them readable or waiting for their last use.
    void* p = MapBufferRange(buffer, binding, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p)
    {
        std::memset(p, 0, size_t(length));
        UnmapBuffer(buffer, binding);
        return;
    }
    // Without mappings the zeros go up as data.
    dynamic_array<uint8_t> zeros(size_t(length), uint8_t(0), kMemTempAlloc);
    BufferSubData(buffer, binding, offset, length, zeros.data());
}

// glBindBufferBase also changes the generic binding of its target. None of the four indexed
// targets handled from here on is in kBufferTargets, so m_Buffers stays right.
void GLESApi::BindUniformBufferBase(int index, GLuint buffer)
{
    if (!glBindBufferBase || index < 0)
        return;
    // Indices from 64 up have no shadow entry and are sent every time. InitTranslation clamps its
    // count to the same 64.
    if (index < 64)
    {
        if (m_Valid && m_UniformBuffers[index] == buffer)
            return;
        m_UniformBuffers[index] = buffer;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(index), buffer);
}

void GLESApi::BindTransformFeedbackBufferBase(int index, GLuint buffer)
{
    if (!glBindBufferBase || index < 0)
        return;
    // Indices past the shadowed ones go out every time.
    if (index < 4)
    {
        if (m_Valid && m_TransformFeedbackBuffers[index] == buffer)
            return;
        m_TransformFeedbackBuffers[index] = buffer;
    }
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(index), buffer);
}

void GLESApi::BindShaderStorageBufferBase(int index, GLuint buffer)
{
    if (!glBindBufferBase || index < 0)
        return;
    // Indices past the shadowed ones go out every time.
    if (index < 24)
    {
        // The shadow has 24 entries, the same limit InitTranslation puts on the storage bindings
        // that InvalidateState resets.
        if (m_Valid && m_ShaderStorageBuffers[index] == buffer)
            return;
        m_ShaderStorageBuffers[index] = buffer;
    }
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(index), buffer);
}

void GLESApi::BindAtomicCounterBufferBase(int index, GLuint buffer)
{
    if (!glBindBufferBase || index < 0)
        return;
    // Indices past the shadowed ones go out every time.
    if (index < 8)
    {
        if (m_Valid && m_AtomicCounterBuffers[index] == buffer)
            return;
        m_AtomicCounterBuffers[index] = buffer;
    }
    glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(index), buffer);
}

// 0 selects the draw side and 1 the read side. The tables may answer GL_FRAMEBUFFER for both,
// which BindFramebuffer treats specially.
GLenum GLESApi::FramebufferTarget(int which) const
{
    // Before the tables are filled the context's separate targets are assumed.
    const GLenum target = m_Translation.GetFramebufferTarget(which);
    return target ? target : which == 0 ? GLenum(GL_DRAW_FRAMEBUFFER) : GLenum(GL_READ_FRAMEBUFFER);
}

// Only records which context is current. It does not switch contexts or touch the shadow, so a
// caller that moves to another context must also call InvalidateState. The dead identity is
// refused and the old one kept.
bool GLESApi::SetCurrentContext(uint64_t identity)
{
    if (identity == kGLESDeadContext)
        return false;
    m_CurrentContext = identity;
    return true;
}

// Framebuffers are not shared between contexts, so the name is stored together with the context it
// was made on. The same number may mean a different object elsewhere.
GLESContextName GLESApi::GenFramebuffer()
{
    GLESContextName n{0, m_CurrentContext};
    glGenFramebuffers(1, &n.name);
    return n;
}

// Vertex arrays belong to one context as framebuffers do. Without the entry point the name stays
// 0, the default vertex array.
GLESContextName GLESApi::GenVertexArray()
{
    GLESContextName n{0, m_CurrentContext};
    if (glGenVertexArrays)
        glGenVertexArrays(1, &n.name);
    return n;
}

namespace
{
// Name 0 is the same object on every context.
bool SameBinding(const GLESContextName& a, const GLESContextName& b)
{
    return (a.name == 0 && b.name == 0) || a == b;
}
} // namespace

// 0 is the draw side and 1 the read side. Binding the same framebuffer again is skipped for each
// side separately.
void GLESApi::BindFramebuffer(int which, const GLESContextName& framebuffer)
{
    if (m_Valid && SameBinding(m_Framebuffer[which], framebuffer))
        return;
    const GLenum target = FramebufferTarget(which);
    // Without separate targets one binding serves both.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = framebuffer;
    else
        m_Framebuffer[which] = framebuffer;
    glBindFramebuffer(target, ContextualName(framebuffer));
}

// If the framebuffer is bound on either side, the fallback takes its place there before the
// deletion. The caller's variable ends as GLuint(-1).
void GLESApi::DeleteFramebuffer(GLuint* framebuffer, GLuint fallback)
{
    if (!framebuffer || *framebuffer == 0 || *framebuffer == GLuint(-1))
        return;
    // A bare number carries no context, so it is taken to belong to the current one.
    const GLESContextName deleted{*framebuffer, m_CurrentContext};
    // A fallback equal to the framebuffer being deleted would bind a dead name, so 0 replaces it.
    const GLESContextName replacement{fallback == *framebuffer ? 0 : fallback, m_CurrentContext};
    for (int which = 0; which < 2; ++which)
        if (m_Framebuffer[which] == deleted)
        {
            m_Framebuffer[which] = replacement;
            glBindFramebuffer(FramebufferTarget(which), replacement.name);
        }
    glDeleteFramebuffers(1, framebuffer);
    *framebuffer = GLuint(-1);
}

// The same steps for a name that knows its context. The fallback is a number on the current
// context, so it clashes with the deleted framebuffer only if both the number and the context
// agree.
void GLESApi::DeleteFramebuffer(GLESContextName* framebuffer, GLuint fallback)
{
    if (!framebuffer || framebuffer->name == 0 || *framebuffer == kGLESDeadName)
        return;
    const GLESContextName replacement = fallback == framebuffer->name && framebuffer->context == m_CurrentContext
                                            ? GLESContextName{0, m_CurrentContext}
                                            : GLESContextName{fallback, m_CurrentContext};
    for (int which = 0; which < 2; ++which)
        if (m_Framebuffer[which] == *framebuffer)
        {
            m_Framebuffer[which] = replacement;
            glBindFramebuffer(FramebufferTarget(which), replacement.name);
        }
    const GLuint name = ContextualName(*framebuffer);
    glDeleteFramebuffers(1, &name);
    *framebuffer = kGLESDeadName;
}

void GLESApi::BindVertexArray(const GLESContextName& vao)
{
    if (!glBindVertexArray || (m_Valid && SameBinding(m_VertexArray, vao)))
        return;
    m_VertexArray = vao;
    // Attribute sources are stored in the vertex array object, so what was known about the
    // previous one says nothing about this one. VertexAttribPointer then sends each source again.
    m_AttribSourcesKnown = 0;
    glBindVertexArray(ContextualName(vao));
}

// False when the entry point is missing. The driver also answers false for a generated name that
// has not been bound yet.
bool GLESApi::IsVertexArray(const GLESContextName& vao) const
{
    return glIsVertexArray && glIsVertexArray(ContextualName(vao)) == GL_TRUE;
}

// The offset counts from the start of the buffer bound to the array binding, so that buffer must
// be bound through BindBuffer first. The index is not checked and must stay below 16, the number
// of sources kept.
void GLESApi::VertexAttribPointer(int index, GLint size, GLenum type, bool normalized, bool integer, GLsizei stride,
                                  const void* offset)
{
    // The driver captures the array buffer at the time of the call, so the buffer is part of the
    // comparison. The same layout read from another buffer must be sent again.
    const AttribSource wanted{m_Buffers[kGLBindingArray], size, type, stride, offset, normalized, integer};
    const uint32_t bit = 1u << index;
    AttribSource& known = m_AttribSources[index];
    if (m_Valid && (m_AttribSourcesKnown & bit) && known.buffer == wanted.buffer && known.size == size &&
        known.type == type && known.stride == stride && known.offset == offset && known.normalized == normalized &&
        known.integer == integer)
        return;
    // The integer call hands whole numbers to the shader unconverted, so the normalized flag has
    // no meaning for it.
    if (integer)
        glVertexAttribIPointer(GLuint(index), size, type, stride, offset);
    else
        glVertexAttribPointer(GLuint(index), size, type, normalized ? GL_TRUE : GL_FALSE, stride, offset);
    known = wanted;
    m_AttribSourcesKnown |= bit;
}

// The attribute index is a bit in m_AttribMask, handled the way m_CapMask is for capabilities.
void GLESApi::EnableVertexAttrib(int index)
{
    const uint32_t bit = 1u << index;
    if (m_Valid && (m_AttribMask & bit))
        return;
    m_AttribMask |= bit;
    glEnableVertexAttribArray(GLuint(index));
}

void GLESApi::DisableVertexAttrib(int index)
{
    const uint32_t bit = 1u << index;
    if (m_Valid && !(m_AttribMask & bit))
        return;
    m_AttribMask &= ~bit;
    glDisableVertexAttribArray(GLuint(index));
}

// InvalidateState stores a rectangle of -1 values. A negative size is not legal in OpenGL, so the
// first real viewport after a reset can't match it.
void GLESApi::SetViewport(const RectInt& rect)
{
    if (m_Valid && m_Viewport == rect)
        return;
    m_Viewport = rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GLESApi::SetScissor(const RectInt& rect)
{
    if (m_Valid && m_Scissor == rect)
        return;
    m_Scissor = rect;
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

// ---------------------------------------------------------------- clears, renderbuffers and blits

void GLESApi::Clear(GLbitfield mask, const float color[4], bool alphaOnly, int stencil, float depth)
{
    // With an empty mask nothing is sent, so the colour mask also stays as it is for an alpha-only
    // call.
    if (mask == 0)
        return;
    // The masks go to the driver whatever the shadow holds: outside code may
    // have changed them, and an alpha clear must touch alpha alone.
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // Clear values are sent only for buffers in the mask, so the colour array is read only when
    // colour is cleared.
    if (mask & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // OpenGL ES takes the depth as a float, while older desktop versions have only the double
        // version.
        if (glClearDepthf)
            glClearDepthf(depth);
        else if (glClearDepth)
            glClearDepth(double(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(mask);
    if (alphaOnly)
    {
        // Restores writing to all channels, not the mask in force before, and the shadow follows.
        // A caller that needs a narrower mask must set it again after an alpha-only clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_ColorMask = kColorWriteAll;
    }
}

// ---------------------------------------------------------------- draws

GLenum TranslateTopologyGLES(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kPrimitiveLines:
        return GL_LINES;
    case kPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kPrimitivePoints:
        return GL_POINTS;
    default:
        // Quads reach the device as triangle lists.
        return GL_TRIANGLES;
    }
}

// With tessellation the driver accepts only patches, whatever the mesh topology is. The flag comes
// from the last UseProgram call, so the program must be set before the draw.
GLenum GLESApi::DrawMode(int topology) const
{
    return m_ProgramHasTessellation ? GLenum(GL_PATCHES) : TranslateTopologyGLES(topology);
}

void GLESApi::DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances)
{
    const GLenum mode = DrawMode(topology);
    // Zero or one instance takes the plain draw, which also serves when instancing is unavailable.
    if (instances > 1 && glDrawArraysInstanced)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

void GLESApi::DrawArraysWithTransformFeedback(int topology, GLsizei count)
{
    // Transform feedback captures points, lines or triangles.
    const GLenum mode = DrawMode(topology);
    // Strips are captured as separate primitives, so a line strip is begun as GL_LINES and a
    // triangle strip as GL_TRIANGLES. A primitive that does not fit the draw mode makes the draw
    // fail.
    const GLenum primitive = mode == GL_POINTS                           ? GLenum(GL_POINTS)
                             : mode == GL_LINES || mode == GL_LINE_STRIP ? GLenum(GL_LINES)
                                                                         : GLenum(GL_TRIANGLES);
    glBeginTransformFeedback(primitive);
    glDrawArrays(mode, 0, count);
    glEndTransformFeedback();
}

// The offset is in bytes into the bound element array buffer, and indices are 16 bits wide, so
// index number 30 is at offset 60.
void GLESApi::DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, GLsizei instances)
{
    const GLenum mode = DrawMode(topology);
    const void* offset = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances >= 2 && glDrawElementsInstanced;
    // A base vertex of 0 needs no special call, so the ordinary draws below handle it on every
    // context.
    if (baseVertex != 0 && m_Features.baseVertex)
    {
        if (instanced && glDrawElementsInstancedBaseVertex)
            glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, instances, baseVertex);
        else
            glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, baseVertex);
    }
    else if (instanced)
        glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, offset, instances);
    else
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
}

// The draw's counts are read from the buffer at the byte offset. That buffer stays bound at the
// indirect binding afterwards.
void GLESApi::DrawArraysIndirect(int topology, GLuint buffer, uintptr_t byteOffset)
{
    BindBuffer(kGLBindingDrawIndirect, buffer);
    glDrawArraysIndirect(DrawMode(topology), reinterpret_cast<const void*>(byteOffset));
}

// As with DrawElements the indices are 16 bits wide, and they come from the bound element array
// buffer.
void GLESApi::DrawElementsIndirect(int topology, GLuint buffer, uintptr_t byteOffset)
{
    BindBuffer(kGLBindingDrawIndirect, buffer);
    glDrawElementsIndirect(DrawMode(topology), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
}

void GLESApi::DispatchCompute(GLuint x, GLuint y, GLuint z)
{
    glDispatchCompute(x, y, z);
}

void GLESApi::DispatchComputeIndirect(GLuint buffer, uintptr_t byteOffset)
{
    BindBuffer(kGLBindingDispatchIndirect, buffer);
    glDispatchComputeIndirect(GLintptr(byteOffset));
}

void GLESApi::SetDrawBuffers(int count, const GLenum* buffers)
{
    if (count < 1 || !buffers)
        return;
    // Several targets, or a level up to OpenGL ES 3.1 AEP, use the list call. A single target on
    // desktop uses the single-buffer call when it exists. If the list call is missing, only the
    // first buffer is set.
    if ((count > 1 || m_Level <= kGLESApiLevelES31AEP || !glDrawBuffer) && glDrawBuffers)
        glDrawBuffers(count, buffers);
    else if (glDrawBuffer)
        glDrawBuffer(buffers[0]);
}

// A sample count of 1 or less, or a context without multisampled storage, gives an ordinary
// renderbuffer. The renderbuffer binding is left at 0 because no shadow tracks it.
GLuint GLESApi::CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_Translation.GetFormat(format).internalFormat;
    if (samples > 1 && m_Features.multisampleRenderbuffers)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLESApi::DeleteRenderbuffer(GLuint* renderbuffer)
{
    if (!renderbuffer || *renderbuffer == 0 || *renderbuffer == GLuint(-1))
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, renderbuffer);
    *renderbuffer = GLuint(-1);
}

namespace
{
// Kind 0 is colour, 1 depth, 2 stencil and 3 colour with depth. Other values copy colour.
GLbitfield BlitMask(int kind)
{
    switch (kind)
    {
    case 1:
        return GL_DEPTH_BUFFER_BIT;
    case 2:
        return GL_STENCIL_BUFFER_BIT;
    case 3:
        return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    default:
        return GL_COLOR_BUFFER_BIT;
    }
}

// Selection 2 is the back buffer, and 3 to 10 are colour attachments 0 to 7, so 5 reads attachment
// 2. Anything else reads nothing. BlitFramebuffer handles selection 1 itself by leaving the read
// buffer alone.
GLenum ReadBufferOf(int selection)
{
    if (selection == 2)
        return GL_BACK;
    if (selection >= 3 && selection <= 10)
        return GL_COLOR_ATTACHMENT0 + GLenum(selection - 3);
    return GL_NONE;
}

// Linear scaling of a multisampled source, where the driver offers it.
constexpr GLenum kGL_SCALED_RESOLVE_NICEST = 0x90BB;
} // namespace

// Copies a rectangle, scaling and resolving as needed, then puts back both framebuffer bindings.
// The intermediate framebuffer is used only for a scaled copy of a multisampled source where the
// driver can't do both in one blit. It must then be single-sampled and cover the source rectangle
// at its original position.
void GLESApi::BlitFramebuffer(GLuint source, int readBuffer, GLuint destination, GLuint intermediate, int sx, int sy,
                              int sw, int sh, int dx, int dy, int dw, int dh, int kind)
{
    if (!glBlitFramebuffer)
        return;
    const GLESContextName previousDraw = m_Framebuffer[0];
    const GLESContextName previousRead = m_Framebuffer[1];
    // The sample count is reported for the draw framebuffer, so the source is bound there just to
    // be measured.
    BindFramebuffer(0, source);
    const int samples = GetInteger(GL_SAMPLES);
    const bool sameSize = sw == dw && sh == dh;
    // Equal sizes need no filtering. A scaled copy uses the scaled resolve filter for a
    // multisampled source and ordinary linear filtering otherwise.
    const GLenum filter = sameSize ? GLenum(GL_NEAREST) : samples > 0 ? kGL_SCALED_RESOLVE_NICEST : GLenum(GL_LINEAR);
    const GLbitfield mask = BlitMask(kind);
    // The read buffer is state of the bound read framebuffer, so it is saved before the source
    // takes that place.
    const GLint savedReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // The default framebuffer has no colour attachments, so source 0 reads the back buffer
    // whatever the selection says.
    if (readBuffer != 1 && glReadBuffer)
        glReadBuffer(source == 0 ? GLenum(GL_BACK) : ReadBufferOf(readBuffer));
    // One blit is enough unless the copy both scales and resolves on a driver that can't combine
    // them.
    if (sameSize || m_Features.scaledMultisampleBlit || samples == 0)
    {
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, filter);
    }
    else
    {
        // Resolve 1:1 first, then scale the single-sampled copy.
        BindFramebuffer(0, intermediate);
        glBlitFramebuffer(sx, sy, sx + sw, sy + sh, sx, sy, sx + sw, sy + sh, mask, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, GL_LINEAR);
    }
    // The read framebuffer comes back first, because glReadBuffer changes the framebuffer bound
    // for reading at that moment.
    BindFramebuffer(1, previousRead);
    if (readBuffer != 1 && glReadBuffer)
        glReadBuffer(GLenum(savedReadBuffer));
    BindFramebuffer(0, previousDraw);
}

// The sizes match, so BlitFramebuffer takes its single-blit path and the intermediate framebuffer
// passed as 0 is not used. Without blit support nothing is copied.
void GLESApi::ResolveFramebuffer(GLuint source, int readBuffer, GLuint destination, int width, int height, int kind)
{
    if (m_Features.framebufferBlit)
        BlitFramebuffer(source, readBuffer, destination, 0, 0, 0, width, height, 0, 0, width, height, kind);
}

// ---------------------------------------------------------------- resynchronisation

void GLESApi::InvalidateState(GLuint defaultFramebuffer, GLuint vao, int textureUnits, int vertexAttributes)
{
    // Clearing the flag makes the cached setters below send their values whatever the shadow
    // holds, so driver and shadow end up equal. The method must run after a context change or
    // after outside code has altered the state, and after InitTranslation, whose features decide
    // what is reset.
    m_Valid = false;
    m_CapMask = 0;
    // Limited to the sizes of the shadow arrays: 32 texture units and 16 vertex attributes.
    m_TextureUnits = textureUnits < 32 ? textureUnits : 32;
    m_VertexAttributes = vertexAttributes < 16 ? vertexAttributes : 16;

    // Off first without the mask; the depth rule below turns it on again.
    glDisable(GL_DEPTH_TEST);
    Disable(kGLCapBlend);
    Disable(kGLCapAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    Enable(kGLCapDither);
    // The depth test stays on; "compare off" is GL_ALWAYS.
    Enable(kGLCapDepthTest);
    SetDepthMask(false);
    SetDepthFunc(GL_ALWAYS);
    SetColorMask(kColorWriteAll);
    SetBlendFunc(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    SetBlendEquation(GL_FUNC_ADD, GL_FUNC_ADD);
    // Sent directly because SetStencilState needs a descriptor object and there is none for the
    // default.
    glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    // With no descriptor remembered, the next SetStencilState sends its state in full.
    m_StencilState = nullptr;
    m_StencilRef = -1;
    if (m_Features.multisampleDesktop)
        Enable(kGLCapMultisample);
    if (m_Features.seamlessCubeMaps)
        Enable(kGLCapTextureCubeMapSeamless);
    SetCullMode(kCullBack);
    SetFrontFace(GL_CW);
    SetPolygonOffset(0.0f, 0.0f);
    m_PolygonMode = -1;
    SetPolygonMode(false);
    if (m_Features.clipDistances)
        for (int i = 0; i < kResetClipDistances; ++i)
            glDisable(GL_CLIP_DISTANCE0_EXT + GLenum(i));
    m_ClipDistances = 0;
    // Entries not bound again below stay unknown instead of keeping an old name, so their next
    // bind reaches the driver.
    for (GLuint& sampler : m_Samplers)
        sampler = GLuint(-1);
    if (m_Features.samplerObjects)
        for (int unit = 0; unit < m_TextureUnits; ++unit)
            BindSampler(unit, 0);

    // Bindings this context does not support are skipped below and stay unknown.
    for (GLuint& b : m_Buffers)
        b = GLuint(-1);
    BindBuffer(kGLBindingArray, 0);
    BindBuffer(kGLBindingElementArray, 0);
    if (m_Features.indirectDraws)
        BindBuffer(kGLBindingDrawIndirect, 0);
    if (m_Features.copyBuffers || m_Level >= kGLESApiLevelES30)
    {
        BindBuffer(kGLBindingCopyRead, 0);
        BindBuffer(kGLBindingCopyWrite, 0);
    }
    for (GLuint& u : m_UniformBuffers)
        u = GLuint(-1);
    if (m_Features.uniformBuffers)
        for (int i = 0; i < m_Features.uniformBufferBindings; ++i)
            BindUniformBufferBase(i, 0);
    // These points are only forgotten, not bound to 0, so the first real bind to each goes out.
    for (GLuint& b : m_TransformFeedbackBuffers)
        b = GLuint(-1);
    m_PatchVertices = -1;
    for (GLuint& b : m_ShaderStorageBuffers)
        b = GLuint(-1);
    for (GLuint& b : m_AtomicCounterBuffers)
        b = GLuint(-1);
    if (m_Features.compute)
    {
        for (int i = 0; i < m_Features.shaderStorageBindings; ++i)
            BindShaderStorageBufferBase(i, 0);
        for (int i = 0; i < m_Features.atomicCounterBindings; ++i)
            BindAtomicCounterBufferBase(i, 0);
        BindBuffer(kGLBindingDispatchIndirect, 0);
    }
    UseProgram(0);
    m_ActiveUnit = -1;
    // Counts down so that unit 0 is the last one bound and is left active.
    for (int unit = m_TextureUnits - 1; unit >= 0; --unit)
    {
        m_Textures[unit] = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }
    // OpenGL ES 2 core does not have the row length setting and would raise an error.
    if (m_Level >= kGLESApiLevelES30)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are tightly packed. Five RGB pixels of 3 bytes take 15 bytes, where the OpenGL default
    // alignment of 4 would step 16 and skew the image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    BindFramebuffer(0, defaultFramebuffer);
    BindFramebuffer(1, defaultFramebuffer);
    // Bound before the attributes are disabled, because the enable flags belong to the bound
    // vertex array object.
    BindVertexArray(vao);
    for (int i = 0; i < m_VertexAttributes; ++i)
        DisableVertexAttrib(i);
    // Also clears bits of attributes beyond the count given, which the loop did not reach.
    m_AttribMask = 0;
    m_AttribSourcesKnown = 0;
    m_Viewport = RectInt{-1, -1, -1, -1};
    m_Scissor = RectInt{-1, -1, -1, -1};
    // Set last. Had it been set earlier, the setters above would have compared with stale values
    // and skipped calls.
    m_Valid = true;
}

// ---------------------------------------------------------------- translation of state values

GLenum TranslateCompareFunction(int func)
{
    // Indexed by the engine's compare value. Both 0 and 8 give GL_ALWAYS, as does anything out of
    // range, so such a test lets everything pass.
    static const GLenum kTable[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func >= 0 && func <= 8 ? kTable[func] : GL_ALWAYS;
}

GLenum TranslateBlendFactor(int factor)
{
    // The order is that of the engine's blend values, not of the OpenGL enums, so entries can't be
    // rearranged or computed.
    static const GLenum kTable[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
    return factor >= 0 && factor <= 10 ? kTable[factor] : GL_ONE;
}

GLenum TranslateBlendOp(int op)
{
    // 5 to 20 are desktop logic operations (their values are the desktop
    // headers'); 21 to 35 the advanced equations.
    static const GLenum kTable[] = {GL_FUNC_ADD,
                                    GL_FUNC_SUBTRACT,
                                    GL_FUNC_REVERSE_SUBTRACT,
                                    GL_MIN,
                                    GL_MAX,
                                    0x1500, // clear
                                    0x150F, // set
                                    0x1503, // copy
                                    0x150C, // copy inverted
                                    0x1505, // no-op
                                    0x150A, // invert
                                    0x1501, // and
                                    0x150E, // nand
                                    0x1507, // or
                                    0x1508, // nor
                                    0x1506, // xor
                                    0x1509, // equivalent
                                    0x1502, // and reverse
                                    0x1504, // and inverted
                                    0x150B, // or reverse
                                    0x150D, // or inverted
                                    GL_MULTIPLY_KHR,
                                    GL_SCREEN_KHR,
                                    GL_OVERLAY_KHR,
                                    GL_DARKEN_KHR,
                                    GL_LIGHTEN_KHR,
                                    GL_COLORDODGE_KHR,
                                    GL_COLORBURN_KHR,
                                    GL_HARDLIGHT_KHR,
                                    GL_SOFTLIGHT_KHR,
                                    GL_DIFFERENCE_KHR,
                                    GL_EXCLUSION_KHR,
                                    GL_HSL_HUE_KHR,
                                    GL_HSL_SATURATION_KHR,
                                    GL_HSL_COLOR_KHR,
                                    GL_HSL_LUMINOSITY_KHR};
    // Only the bounds are checked here. Whether the driver supports a logic operation or an
    // advanced equation is for the caller to know.
    return op >= 0 && op <= 35 ? kTable[op] : GL_FUNC_ADD;
}

// Translates a whole blend descriptor in advance and keeps a copy of it beside the OpenGL values.
// These enums all fit in 16 bits.
void MakeBlendState(GLESBlendState& out, const BlendStateDesc& desc)
{
    out.desc = desc;
    // Separate blending per target counts as enabled by itself. Otherwise the loop must find a
    // target that blends.
    out.blendingEnabled = desc.separateMRTBlend;
    for (int i = 0; i < 8; ++i)
    {
        const RenderTargetBlendDesc& t = desc.renderTarget[i];
        GLESBlendState::Target& g = out.targets[i];
        g.srcColor = uint16_t(TranslateBlendFactor(t.srcBlend));
        g.dstColor = uint16_t(TranslateBlendFactor(t.dstBlend));
        g.srcAlpha = uint16_t(TranslateBlendFactor(t.srcBlendAlpha));
        g.dstAlpha = uint16_t(TranslateBlendFactor(t.dstBlendAlpha));
        g.colorEquation = uint16_t(TranslateBlendOp(t.blendOp));
        g.alphaEquation = uint16_t(TranslateBlendOp(t.blendOpAlpha));
        auto minMax = [](int op) { return op == kBlendOpMin || op == kBlendOpMax; };
        auto advanced = [](int op) { return op >= kBlendOpFirstAdvanced && op <= kBlendOpLastAdvanced; };
        // Bit 1 marks a min or max operation and bit 2 an advanced one, in either colour or alpha,
        // so a target can carry both.
        g.flags = uint16_t((minMax(t.blendOp) || minMax(t.blendOpAlpha) ? 1 : 0) |
                           (advanced(t.blendOp) || advanced(t.blendOpAlpha) ? 2 : 0));
        // One and zero with add writes the source unchanged, which is the same as no blending. Any
        // departure from it, in any of the eight targets, enables blending for the whole state.
        if (!(t.srcBlend == kBlendOne && t.dstBlend == kBlendZero && t.srcBlendAlpha == kBlendOne &&
              t.dstBlendAlpha == kBlendZero && t.blendOp == kBlendOpAdd && t.blendOpAlpha == kBlendOpAdd))
            out.blendingEnabled = true;
    }
}

// Each face is stored as function, pass, fail, depth fail. glStencilOpSeparate wants fail, depth
// fail, pass, so code using these arrays has to reorder them.
void MakeStencilState(GLESStencilState& out, const StencilStateDesc& desc)
{
    out.desc = desc;
    out.front[0] = TranslateCompareFunction(desc.stencilFuncFront);
    out.front[1] = TranslateStencilOp(desc.stencilPassOpFront);
    out.front[2] = TranslateStencilOp(desc.stencilFailOpFront);
    out.front[3] = TranslateStencilOp(desc.stencilZFailOpFront);
    out.back[0] = TranslateCompareFunction(desc.stencilFuncBack);
    out.back[1] = TranslateStencilOp(desc.stencilPassOpBack);
    out.back[2] = TranslateStencilOp(desc.stencilFailOpBack);
    out.back[3] = TranslateStencilOp(desc.stencilZFailOpBack);
}

GLenum TranslateStencilOp(int op)
{
    static const GLenum kTable[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // Values out of range keep the stencil contents.
    return op >= 0 && op <= 7 ? kTable[op] : GL_KEEP;
}

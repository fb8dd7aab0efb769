/*
 * Builds, presents and frees the OpenGL ES objects behind one display surface. The scene is drawn
 * into the multisample framebuffer if there is one, else into a separate target, else straight
 * into the layer's framebuffer; preparing a present moves the picture along that chain until it
 * reaches the layer's renderbuffer, which is then shown. InitRenderingGLES has to run first,
 * because building and discarding depend on the support flags it sets. The builders free what they
 * replace and expect the order system, target, depth, engine surfaces. Contexts are switched
 * through a scope object that keeps the platform and the engine in step.
 */
#include "Classes/Orvex/GlesHelper.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/corevideo/GLTextureCache.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlLoader.h"
#include "platform/quartzcore/Layer.h"

#include <GLES3/gl3.h>

#include <string>

namespace
{
// Both flags are false until InitRenderingGLES runs, which means no discards on OpenGL ES 2 and a
// depth buffer without stencil.
bool s_DiscardSupported = false;
bool s_PackedDepthStencilSupported = false;

// Select the binding point for EngineBindFramebufferGLES. Framebuffers are bound through the
// engine rather than with glBindFramebuffer, while the attachment calls address
// GL_DRAW_FRAMEBUFFER directly.
constexpr int kDrawFramebuffer = 0;
constexpr int kReadFramebuffer = 1;

using RenderbufferStorageMultisampleFn = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using ResolveFn = void (*)();
using DiscardFn = void (*)(GLenum, GLsizei, const GLenum*);

template <typename F> F Proc(const char* name, int api)
{
    return reinterpret_cast<F>(plat::eagl::GetGlProcAddress(name, api));
}

// Judges by the version of the surface's own context, which is the one the following GL calls run
// in.
bool IsEs3(const OrvexDisplaySurfaceGLES* s)
{
    return s->eaglContext && s->eaglContext->api() >= 3;
}

// Allocates storage for whichever renderbuffer is bound, at the render size and sample count, so
// the caller must bind it first. OpenGL ES 2 has no such call in its core and goes through Apple's
// extension; if the function is not found, no storage is allocated.
void MultisampleStorage(const OrvexDisplaySurfaceGLES* s, GLenum format)
{
    if (IsEs3(s))
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->sampleCount, format, GLsizei(s->renderWidth),
                                         GLsizei(s->renderHeight));
        return;
    }
    if (auto apple = Proc<RenderbufferStorageMultisampleFn>("glRenderbufferStorageMultisampleAPPLE", 2))
        apple(GL_RENDERBUFFER, s->sampleCount, format, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
}

// Drops attachments of the framebuffer bound to `target` after use.
void Discard(const OrvexDisplaySurfaceGLES* s, GLenum target, GLsizei count, const GLenum* attachments)
{
    // Invalidating tells the driver that the contents are no longer needed, which spares a
    // tile-based GPU from writing them to memory. The picture does not depend on it, so having no
    // support is fine.
    if (IsEs3(s))
        glInvalidateFramebuffer(target, count, attachments);
    else if (s_DiscardSupported)
        if (auto discard = Proc<DiscardFn>("glDiscardFramebufferEXT", 2))
            discard(target, count, attachments);
}

RenderSurfaceDesc TargetDesc(const OrvexDisplaySurfaceBase* s)
{
    return {int32_t(s->renderWidth), int32_t(s->renderHeight), s->sampleCount};
}

// The layer's buffer is never multisampled, hence a fixed count of 1, while TargetDesc passes on
// the surface's own count.
RenderSurfaceDesc SystemDesc(const OrvexDisplaySurfaceBase* s)
{
    return {int32_t(s->layerWidth), int32_t(s->layerHeight), 1};
}

RenderPluginDelegate* RenderDelegate()
{
    OrvexAppController* app = GetAppController();
    return app ? app->renderDelegate().get() : nullptr;
}
} // namespace

// A null context, or one that is already current, makes the whole scope a no-op. That keeps nested
// scopes cheap: when a builder calls its release function, the inner scope finds the context
// already set or restores it on its way out.
ScopedCurrentContextGLES::ScopedCurrentContextGLES(plat::eagl::Context* wanted)
{
    m_Previous = plat::eagl::Context::Current();
    m_Wanted = wanted;
    if (m_Wanted && m_Wanted != m_Previous)
    {
        plat::eagl::Context::SetCurrent(m_Wanted);
        EngineSetCurrentContextGLES(m_Wanted);
    }
}

ScopedCurrentContextGLES::ScopedCurrentContextGLES(OrvexDisplaySurfaceBase* surface)
    : ScopedCurrentContextGLES(surface && surface->api != apiMetal
                                   ? static_cast<OrvexDisplaySurfaceGLES*>(surface)->eaglContext.get()
                                   : nullptr)
{
}

ScopedCurrentContextGLES::~ScopedCurrentContextGLES()
{
    // Repeats the constructor's test, so only a scope that switched switches back. The previous
    // context may be null and is restored as such; it is held by plain pointer and must outlive
    // the scope.
    if (m_Wanted && m_Wanted != m_Previous)
    {
        plat::eagl::Context::SetCurrent(m_Previous);
        EngineSetCurrentContextGLES(m_Previous);
    }
}

void InitRenderingGLES()
{
    const int api = OrvexSelectedRenderingAPI();
    PLAT_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3");
    // Discarding, multisampling and packed depth-stencil belong to the core of OpenGL ES 3, so no
    // extension has to be looked up.
    if (api == apiOpenGLES3)
    {
        s_DiscardSupported = true;
        g_ShellFlags.msaaSupported = true;
        s_PackedDepthStencilSupported = true;
        return;
    }
    // Extension queries answer for the current context, so the main one is made current for them.
    ScopedCurrentContextGLES scope(ShellGetMainEAGLContext());
    s_DiscardSupported = EngineHasGLESExtension("GL_EXT_discard_framebuffer");
    g_ShellFlags.msaaSupported = EngineHasGLESExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencilSupported = EngineHasGLESExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES()
{
    return s_DiscardSupported;
}

bool IsPackedDepthStencilSupportedGLES()
{
    return s_PackedDepthStencilSupported;
}

// An existing context decides both the version and the sharegroup; api is used only when there is
// nothing to share with.
std::unique_ptr<plat::eagl::Context> CreateContextGLES(plat::eagl::Context* existing, int api)
{
    if (existing)
        return plat::eagl::Context::Create(existing->api(), existing->sharegroup());
    return plat::eagl::Context::Create(api);
}

// ---------------------------------------------------------------- system framebuffer

void BuildSystemFramebufferGLES(OrvexDisplaySurfaceGLES* s)
{
    // Runs before the checks, so a surface that has lost its layer still gives up its old
    // framebuffer.
    ReleaseSystemFramebufferGLES(s);
    if (!s->eaglContext || !s->eaglLayer)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    s->eaglLayer->setOpaque(true);
    // Without retained backing the contents are undefined after a present, so each frame has to
    // draw the full picture.
    s->eaglLayer->drawableProperties()["kEAGLDrawablePropertyRetainedBacking"] = false;
    s->eaglLayer->drawableProperties()["kEAGLDrawablePropertyColorFormat"] = std::string("kEAGLColorFormatRGBA8");
    // The target and engine surface steps read this format, one reason the system framebuffer is
    // built first.
    s->colorStorageFormat = kGLColorStorageRGBA8;
    glGenRenderbuffers(1, &s->layerColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->layerColorRenderbuffer);
    // Storage comes from the layer and takes its pixel size, bounds times contentsScale. That is
    // why recreateSurface sets the scale beforehand.
    s->eaglContext->renderbufferStorageFromDrawable(GL_RENDERBUFFER, s->eaglLayer);
    glGenFramebuffers(1, &s->layerFramebuffer);
    EngineBindFramebufferGLES(kDrawFramebuffer, s->layerFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->layerColorRenderbuffer);
}

void ReleaseSystemFramebufferGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EngineBindFramebufferGLES(kDrawFramebuffer, 0);
    if (s->layerColorRenderbuffer)
    {
        // Passing null detaches the layer's storage, and that works on the bound renderbuffer. It
        // has to happen before the name is deleted.
        glBindRenderbuffer(GL_RENDERBUFFER, s->layerColorRenderbuffer);
        s->eaglContext->renderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &s->layerColorRenderbuffer);
        s->layerColorRenderbuffer = 0;
    }
    // Without target or multisample framebuffers the depth buffer belongs
    // to the system framebuffer and goes with it.
    if (!s->renderFramebuffer && !s->multisampleFramebuffer && s->depthStencilRenderbuffer)
    {
        glDeleteRenderbuffers(1, &s->depthStencilRenderbuffer);
        s->depthStencilRenderbuffer = 0;
    }
    if (s->layerFramebuffer)
    {
        glDeleteFramebuffers(1, &s->layerFramebuffer);
        s->layerFramebuffer = 0;
    }
}

// ---------------------------------------------------------------- target and multisample framebuffers

void BuildTargetFramebuffersGLES(OrvexDisplaySurfaceGLES* s)
{
    ReleaseTargetFramebuffersGLES(s);
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    // A separate target is needed only if the render size differs from the layer or the frame must
    // land in a video texture. On a 1170 by 2532 layer, rendering at 585 by 1266 gets a texture,
    // while full size without video draws straight into the layer.
    if (s->renderWidth != s->layerWidth || s->renderHeight != s->layerHeight || s->renderToVideoTexture)
    {
        bool fromCache = false;
        if (s->renderToVideoTexture)
        {
            s->cvCache = CreateVideoTextureCache();
            if (s->cvCache)
            {
                // A failure at any step leaves fromCache false, and an ordinary texture of the
                // same size is used instead, so rendering goes on without a video texture.
                s->cvTexture = CreateTextureWithNewPixelBuffer(s->cvCache.get(), int(s->renderWidth),
                                                               int(s->renderHeight), &s->cvPixelBuffer);
                if (s->cvTexture)
                {
                    // This name belongs to cvTexture, not to this code;
                    // ReleaseTargetFramebuffersGLES must not delete it.
                    s->targetColorRT = GetGLTextureFromCVTextureCache(s->cvTexture.get());
                    fromCache = true;
                }
            }
            // Plain pointers to what the shared members own, set even when they are null.
            // DisplayConnection::present reads the cache pointer to tell whether a video texture
            // is in use.
            s->videoTextureCache = s->cvCache.get();
            s->videoTexture = s->cvTexture.get();
            s->videoPixelBuffer = s->cvPixelBuffer.get();
        }
        if (!fromCache)
            glGenTextures(1, &s->targetColorRT);
        // The caller's texture binding is saved and put back, so building a target does not
        // disturb texture state set elsewhere.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, s->targetColorRT);
        // The default minifying filter expects mipmaps, which this texture lacks. OpenGL ES 2 also
        // demands edge clamping for sizes that are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A texture from the cache already has the pixel buffer as its storage; allocating here
        // would cut that link.
        if (!fromCache)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(s->renderWidth), GLsizei(s->renderHeight), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        glGenFramebuffers(1, &s->renderFramebuffer);
        EngineBindFramebufferGLES(kDrawFramebuffer, s->renderFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->targetColorRT, 0);
    }
    // Counts of 0 and 1 both mean no multisampling. This is independent of the separate target, so
    // either, both or neither may exist.
    if (g_ShellFlags.msaaSupported && s->sampleCount > 1)
    {
        glGenRenderbuffers(1, &s->multisampleColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s->multisampleColorRenderbuffer);
        glGenFramebuffers(1, &s->multisampleFramebuffer);
        EngineBindFramebufferGLES(kDrawFramebuffer, s->multisampleFramebuffer);
        // The format is 0 if no system framebuffer was ever built, for instance without a layer,
        // so RGBA8 steps in.
        MultisampleStorage(s, s->colorStorageFormat ? s->colorStorageFormat : kGLColorStorageRGBA8);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  s->multisampleColorRenderbuffer);
    }
}

void ReleaseTargetFramebuffersGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    // Only a texture generated here is deleted by name. The test has to come before cvTexture is
    // reset, or a cache texture would look like an owned one.
    if (s->targetColorRT && !s->cvTexture)
        glDeleteTextures(1, &s->targetColorRT);
    EngineBindFramebufferGLES(kDrawFramebuffer, 0);
    EngineBindFramebufferGLES(kReadFramebuffer, 0);
    // The texture and buffer are let go before the flush because a CoreVideo cache flush only
    // frees entries no longer in use. The cache itself goes last.
    s->cvTexture.reset();
    s->cvPixelBuffer.reset();
    if (s->cvCache)
        FlushVideoTextureCache(s->cvCache.get());
    s->cvCache.reset();
    s->videoTexture = s->videoPixelBuffer = s->videoTextureCache = nullptr;
    if (s->renderFramebuffer)
        glDeleteFramebuffers(1, &s->renderFramebuffer);
    if (s->multisampleColorRenderbuffer)
        glDeleteRenderbuffers(1, &s->multisampleColorRenderbuffer);
    if (s->multisampleFramebuffer)
        glDeleteFramebuffers(1, &s->multisampleFramebuffer);
    // Zeroed names make a second release harmless and let the other functions see that these
    // framebuffers are gone.
    s->targetColorRT = s->renderFramebuffer = s->multisampleColorRenderbuffer = s->multisampleFramebuffer = 0;
}

// ---------------------------------------------------------------- depth

void BuildDepthbufferGLES(OrvexDisplaySurfaceGLES* s)
{
    ReleaseDepthbufferGLES(s);
    if (s->noDepthStencil || !s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    // Without packed depth-stencil support the buffer has depth only, and the stencil attachment
    // below is left out.
    s->depthStorageFormat = s_PackedDepthStencilSupported ? kGLDepth24Stencil8 : kGLDepthComponent24;
    glGenRenderbuffers(1, &s->depthStencilRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->depthStencilRenderbuffer);
    // The depth buffer must have the same sample count as the color buffer, or the framebuffer is
    // incomplete. The condition mirrors the one that creates the multisample color buffer.
    if (!g_ShellFlags.msaaSupported || s->sampleCount <= 1)
        glRenderbufferStorage(GL_RENDERBUFFER, s->depthStorageFormat, GLsizei(s->renderWidth),
                              GLsizei(s->renderHeight));
    else
        MultisampleStorage(s, s->depthStorageFormat);
    // Picks the framebuffer the scene is drawn into, in the same order of preference as
    // BindEngineSurfacesGLES. The two must agree, or the engine would draw without this depth
    // buffer.
    const GLuint fb = s->multisampleFramebuffer ? s->multisampleFramebuffer
                      : s->renderFramebuffer    ? s->renderFramebuffer
                                                : s->layerFramebuffer;
    EngineBindFramebufferGLES(kDrawFramebuffer, fb);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthStencilRenderbuffer);
    if (s_PackedDepthStencilSupported)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  s->depthStencilRenderbuffer);
}

void ReleaseDepthbufferGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->depthStencilRenderbuffer || !s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    glDeleteRenderbuffers(1, &s->depthStencilRenderbuffer);
    s->depthStencilRenderbuffer = 0;
}

// ---------------------------------------------------------------- engine surfaces

void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    uint32_t colorTexture = 0, colorRenderbuffer = 0, framebuffer = 0;
    // Exactly one kind of color source is described to the engine: the texture for a separate
    // target, a renderbuffer in the other two cases.
    if (s->multisampleFramebuffer)
    {
        colorRenderbuffer = s->multisampleColorRenderbuffer;
        framebuffer = s->multisampleFramebuffer;
    }
    else if (s->renderFramebuffer)
    {
        colorTexture = s->targetColorRT;
        framebuffer = s->renderFramebuffer;
    }
    else
    {
        colorRenderbuffer = s->layerColorRenderbuffer;
        framebuffer = s->layerFramebuffer;
    }
    const RenderSurfaceDesc target = TargetDesc(s);
    s->renderColorBuffer = EngineCreateSurfaceGLES(s->renderColorBuffer, true, colorTexture, colorRenderbuffer,
                                                   s->colorStorageFormat, &target);
    if (s->depthStencilRenderbuffer)
        s->renderDepthBuffer = EngineCreateSurfaceGLES(s->renderDepthBuffer, false, 0, s->depthStencilRenderbuffer,
                                                       s->depthStorageFormat, &target);
    else
        s->renderDepthBuffer = EngineCreateEmptySurface(s->renderDepthBuffer, false, &target);
    EngineRegisterFramebufferGLES(s->renderColorBuffer, s->renderDepthBuffer, framebuffer);

    // When the scene is not drawn into the layer directly, the layer's framebuffer is registered
    // separately as the place the finished picture is copied to.
    if (s->multisampleFramebuffer || s->renderFramebuffer)
    {
        const RenderSurfaceDesc system = SystemDesc(s);
        s->systemColorBuffer = EngineCreateSurfaceGLES(s->systemColorBuffer, true, 0, s->layerColorRenderbuffer,
                                                       s->colorStorageFormat, &system);
        s->systemDepthBuffer = EngineCreateEmptySurface(s->systemDepthBuffer, false, &system);
        EngineRegisterFramebufferGLES(s->systemColorBuffer, s->systemDepthBuffer, s->layerFramebuffer);
        // A resolved surface exists only with both multisampling and a separate target. With
        // multisampling alone, samples are resolved straight into the layer and no step in between
        // is needed.
        if (s->multisampleFramebuffer && s->renderFramebuffer)
            s->resolvedColorBuffer = EngineCreateSurfaceGLES(s->resolvedColorBuffer, true, s->targetColorRT, 0,
                                                             s->colorStorageFormat, &target);
        else if (s->resolvedColorBuffer)
        {
            EngineDestroySurface(s->resolvedColorBuffer);
            s->resolvedColorBuffer = nullptr;
        }
    }
    else
    {
        // Drawing goes directly to the layer, so surfaces left from an earlier set-up with a
        // target or multisampling are destroyed.
        for (RenderSurfaceBase** r : {&s->systemColorBuffer, &s->systemDepthBuffer, &s->resolvedColorBuffer})
        {
            EngineDestroySurface(*r);
            *r = nullptr;
        }
    }
}

void ReleaseEngineSurfacesGLES(OrvexDisplaySurfaceGLES* s)
{
    for (RenderSurfaceBase** r : {&s->renderColorBuffer, &s->renderDepthBuffer, &s->systemColorBuffer,
                                  &s->systemDepthBuffer, &s->resolvedColorBuffer})
    {
        EngineDestroySurface(*r);
        *r = nullptr;
    }
}

// ---------------------------------------------------------------- present

void PreparePresentGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    // Where the picture stands after the resolve: the separate target if there is one, otherwise
    // the layer.
    const GLuint finalFb = s->renderFramebuffer ? s->renderFramebuffer : s->layerFramebuffer;
    if (g_ShellFlags.msaaSupported && s->sampleCount > 1 && s->multisampleFramebuffer)
    {
        EngineBindFramebufferGLES(kReadFramebuffer, s->multisampleFramebuffer);
        EngineBindFramebufferGLES(kDrawFramebuffer, finalFb);
        const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // Only color is resolved, so depth and stencil samples are dropped before the resolve.
        Discard(s, GL_READ_FRAMEBUFFER, 2, depthStencil);
        if (IsEs3(s))
            glBlitFramebuffer(0, 0, GLint(s->renderWidth), GLint(s->renderHeight), 0, 0, GLint(s->renderWidth),
                              GLint(s->renderHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        else if (auto resolve = Proc<ResolveFn>("glResolveMultisampleFramebufferAPPLE", 2))
            resolve();
    }
    if (s->allowPresentHook && EngineBeforePresentHook())
    {
        // Gives the code after the hook the resolved picture to read from, not the multisample
        // buffer.
        EngineBindFramebufferGLES(kReadFramebuffer, finalFb);
        EngineAfterPresentHook();
    }
    if (RenderPluginDelegate* d = RenderDelegate(); d && d->respondsTo(kSelOnFrameResolved))
        d->onFrameResolved();
    // Without a separate target the picture is already in the layer. Otherwise it is copied there
    // and scaled if the sizes differ, 585 to 1170 for example, taking the resolved surface under
    // multisampling and the render surface if not. BindEngineSurfacesGLES must have run since the
    // target was built, as the assertion checks.
    if (s->targetColorRT)
    {
        ScopedCurrentContextGLES main(ShellGetMainDisplaySurfaceGLES());
        PLAT_ASSERT(s->systemColorBuffer != nullptr && s->systemDepthBuffer != nullptr,
                    "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        EngineBlitToBackBuffer(s->resolvedColorBuffer ? s->resolvedColorBuffer : s->renderColorBuffer,
                               s->systemColorBuffer, s->systemDepthBuffer);
    }
    // Comes after the resolve and the blit because it gives up the very contents they read. The
    // multisample and target framebuffers lose everything, color included.
    if (s_DiscardSupported)
    {
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (s->multisampleFramebuffer)
        {
            EngineBindFramebufferGLES(kReadFramebuffer, s->multisampleFramebuffer);
            Discard(s, GL_READ_FRAMEBUFFER, 3, all);
        }
        if (s->renderFramebuffer)
        {
            EngineBindFramebufferGLES(kDrawFramebuffer, s->renderFramebuffer);
            Discard(s, GL_DRAW_FRAMEBUFFER, 3, all);
        }
        EngineBindFramebufferGLES(kDrawFramebuffer, s->layerFramebuffer);
        // Starting at all + 1 with a count of 2 leaves out color: the layer's color buffer is what
        // PresentSurfaceGLES shows next.
        Discard(s, GL_DRAW_FRAMEBUFFER, 2, all + 1);
    }
}

void PresentSurfaceGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext || !s->layerColorRenderbuffer)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    // The present call shows whichever renderbuffer is bound, and earlier steps may have left
    // another one there.
    glBindRenderbuffer(GL_RENDERBUFFER, s->layerColorRenderbuffer);
    s->eaglContext->presentRenderbuffer(GL_RENDERBUFFER);
}

// ---------------------------------------------------------------- C functions for the engine

extern "C" void ShellMakeEAGLContextCurrent(plat::eagl::Context* context)
{
    // Platform and engine are both told, as in the scope class, so that the engine's idea of the
    // current context matches GL's. Unlike the scope, this switch lasts until the next one.
    plat::eagl::Context::SetCurrent(context);
    EngineSetCurrentContextGLES(context);
}

extern "C" plat::eagl::Context* ShellGetCurrentEAGLContext(void)
{
    return plat::eagl::Context::Current();
}

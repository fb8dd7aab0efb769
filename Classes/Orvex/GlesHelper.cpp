#include "Classes/Orvex/GlesHelper.h"

#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "platform/core/AssertionHandler.h"
#include "platform/eagl/Context.h"
#include "platform/quartzcore/Layer.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <string>

namespace
{
bool s_DiscardSupported = false;
bool s_PackedDepthStencilSupported = false;

constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kDepth24Stencil8 = 0x88F0;
constexpr GLenum kDepthComponent24 = 0x81A6;

bool HasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}
}

ScopedCurrentContextGLES::ScopedCurrentContextGLES(plat::eagl::Context* wanted)
{
    m_Previous = plat::eagl::Context::Current();
    m_Wanted = wanted;
    if (m_Wanted && m_Wanted != m_Previous)
        plat::eagl::Context::SetCurrent(m_Wanted);
}

ScopedCurrentContextGLES::ScopedCurrentContextGLES(OrvexDisplaySurfaceBase* surface)
    : ScopedCurrentContextGLES(surface && surface->api != apiMetal
                                   ? static_cast<OrvexDisplaySurfaceGLES*>(surface)->eaglContext.get()
                                   : nullptr)
{
}

ScopedCurrentContextGLES::~ScopedCurrentContextGLES()
{
    if (m_Wanted && m_Wanted != m_Previous)
        plat::eagl::Context::SetCurrent(m_Previous);
}

void InitRenderingGLES()
{
    const int api = OrvexSelectedRenderingAPI();
    PLAT_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == apiOpenGLES3)
    {
        s_DiscardSupported = true;
        g_ShellFlags.msaaSupported = true;
        s_PackedDepthStencilSupported = true;
        return;
    }
    ScopedCurrentContextGLES scope(ShellGetMainEAGLContext());
    s_DiscardSupported = HasExtension("GL_EXT_discard_framebuffer");
    g_ShellFlags.msaaSupported = HasExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencilSupported = HasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES()
{
    return s_DiscardSupported;
}

bool IsPackedDepthStencilSupportedGLES()
{
    return s_PackedDepthStencilSupported;
}

std::unique_ptr<plat::eagl::Context> CreateContextGLES(plat::eagl::Context* existing, int api)
{
    if (existing)
        return plat::eagl::Context::Create(existing->api(), existing->sharegroup());
    return plat::eagl::Context::Create(api);
}

void BuildSystemFramebufferGLES(OrvexDisplaySurfaceGLES* s)
{
    ReleaseSystemFramebufferGLES(s);
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    if (!s->eaglLayer)
        return;
    s->eaglLayer->setOpaque(true);
    s->eaglLayer->drawableProperties()["kEAGLDrawablePropertyRetainedBacking"] = false;
    s->eaglLayer->drawableProperties()["kEAGLDrawablePropertyColorFormat"] = std::string("kEAGLColorFormatRGBA8");
    s->colorStorageFormat = kRGBA8;
    glGenRenderbuffers(1, &s->layerColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->layerColorRenderbuffer);
    s->eaglContext->renderbufferStorageFromDrawable(GL_RENDERBUFFER, s->eaglLayer);
    glGenFramebuffers(1, &s->layerFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s->layerFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->layerColorRenderbuffer);
}

void ReleaseSystemFramebufferGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (s->layerColorRenderbuffer)
    {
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

void BuildDepthbufferGLES(OrvexDisplaySurfaceGLES* s)
{
    ReleaseDepthbufferGLES(s);
    if (s->noDepthStencil || !s->eaglContext)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    s->depthStorageFormat = s_PackedDepthStencilSupported ? kDepth24Stencil8 : kDepthComponent24;
    glGenRenderbuffers(1, &s->depthStencilRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->depthStencilRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, s->depthStorageFormat, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
    GLuint fb = s->multisampleFramebuffer ? s->multisampleFramebuffer
                : s->renderFramebuffer   ? s->renderFramebuffer
                                         : s->layerFramebuffer;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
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

void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext || !s->layerFramebuffer)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s->layerFramebuffer);
    glViewport(0, 0, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
}

void PresentSurfaceGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext || !s->layerColorRenderbuffer)
        return;
    ScopedCurrentContextGLES scope(s->eaglContext.get());
    glBindRenderbuffer(GL_RENDERBUFFER, s->layerColorRenderbuffer);
    s->eaglContext->presentRenderbuffer(GL_RENDERBUFFER);
}

void ReleaseSurfaceGLES(OrvexDisplaySurfaceGLES* s)
{
    if (!s->eaglContext)
        return;
    ReleaseDepthbufferGLES(s);
    ReleaseSystemFramebufferGLES(s);
}

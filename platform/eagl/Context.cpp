/*
 * Creates GL contexts through CurrentGlHost, tracks which one is current on each thread, and
 * connects layers and the present handler to renderbuffers. The usual path is Create, SetCurrent,
 * binding a renderbuffer, renderbufferStorageFromDrawable, drawing, then presentRenderbuffer. Both
 * renderbuffer methods refuse to work unless their context is the current one on the calling
 * thread. The present handler is shared by all contexts and guarded by a mutex.
 */
#include "platform/eagl/Context.h"

#include "platform/eagl/GlHost.h"
#include "platform/quartzcore/Layer.h"

#include <GLES3/gl3.h>
#include <mutex>

namespace plat::eagl
{
namespace
{
// Changed only by SetCurrent; a context made current by calling the host directly is not seen
// here.
thread_local Context* t_Current = nullptr;
std::mutex g_Mutex;
Context::PresentHandler& Handler()
{
    static Context::PresentHandler handler;
    return handler;
}

bool BoundRenderbufferSize(GLuint* rb, GLint* w, GLint* h)
{
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    *rb = GLuint(bound);
    // A renderbuffer without storage reports 0 by 0, which presentRenderbuffer turns down.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, h);
    return true;
}
} // namespace

std::unique_ptr<Context> Context::Create(int api, std::shared_ptr<Sharegroup> sharegroup)
{
    if (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3)
        return nullptr;
    void* host = nullptr;
    if (!sharegroup)
    {
        // The first member's own host context is the group's anchor: a host
        // context costs the driver a full set-up (tens of milliseconds on a
        // software rasterizer), and a hidden one made beside it would double
        // the price of every start. The group owns it, so it outlives this
        // member while later members share with it.
        sharegroup = std::make_shared<Sharegroup>();
        sharegroup->m_Anchor = CurrentGlHost().createContext(api, nullptr);
        // The new group is dropped here with a null anchor, which its destructor skips.
        if (!sharegroup->m_Anchor)
            return nullptr;
        host = sharegroup->m_Anchor;
    }
    else
    {
        host = CurrentGlHost().createContext(api, sharegroup->m_Anchor);
        if (!host)
            return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Context> c(new Context());
    c->m_Api = api;
    c->m_Sharegroup = std::move(sharegroup);
    c->m_Host = host;
    return c;
}

Context::~Context()
{
    // Releases the context on this thread before its host context can go. The group reference is
    // dropped after this body, so the last holder's exit destroys the anchor.
    if (t_Current == this)
        SetCurrent(nullptr);
    // The layer may already be gone (views often die before their context),
    // so it is not touched here. The anchor is the group's to destroy.
    if (!m_Sharegroup || m_Host != m_Sharegroup->m_Anchor)
        CurrentGlHost().destroyContext(m_Host);
}

Sharegroup::~Sharegroup()
{
    if (m_Anchor)
        CurrentGlHost().destroyContext(m_Anchor);
}

bool Context::SetCurrent(Context* c)
{
    if (!CurrentGlHost().makeCurrent(c ? c->m_Host : nullptr))
        return false;
    t_Current = c;
    return true;
}

Context* Context::Current()
{
    return t_Current;
}

bool Context::renderbufferStorageFromDrawable(uint32_t target, ca::EAGLLayer* layer)
{
    if (t_Current != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    if (!layer)
    {
        // The layer may have been paired with another renderbuffer since, so its record is cleared
        // only if it still names this one.
        if (m_Layer && m_Layer->attachedRenderbuffer() == uint32_t(bound))
            m_Layer->setAttachedRenderbuffer(0);
        m_Layer = nullptr;
        return true;
    }
    cg::Size px = layer->pixelSize();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (px.width < 1 || px.height < 1 || px.width > maxSize || px.height > maxSize)
        return false;
    // Discards errors left by earlier calls, so the check after glRenderbufferStorage reports that
    // call alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(px.width), GLsizei(px.height));
    if (glGetError() != GL_NO_ERROR)
        return false;
    layer->setAttachedRenderbuffer(uint32_t(bound));
    m_Layer = layer;
    return true;
}

bool Context::presentRenderbuffer(uint32_t target)
{
    if (t_Current != this || target != GL_RENDERBUFFER)
        return false;
    GLuint rb = 0;
    GLint w = 0, h = 0;
    if (!BoundRenderbufferSize(&rb, &w, &h) || w <= 0 || h <= 0)
        return false;
    // Counted even when no handler is set.
    ++m_Presents;
    PresentHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Copied so the handler runs without the lock and may itself call SetPresentHandler.
        handler = Handler();
    }
    if (handler)
        handler(*this, rb, w, h);
    return true;
}

void Context::SetPresentHandler(PresentHandler handler)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Handler() = std::move(handler);
}

bool ReadRenderbufferPixels(uint32_t renderbuffer, int width, int height, std::vector<uint8_t>* rgba)
{
    // At the limit the buffer takes 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        rgba->assign(size_t(width) * size_t(height) * 4, 0);
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        // The buffer has no row padding. With an alignment of 8, two rows of 3 pixels would need
        // 16 + 12 = 28 bytes instead of 24, and glReadPixels would write past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glDeleteFramebuffers(1, &fbo);
    return ok;
}
} // namespace plat::eagl

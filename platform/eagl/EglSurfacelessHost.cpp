/*
 * Supplies the GL host that contexts are made on, by default one EGL display used without
 * surfaces. CurrentGlHost returns the installed host, or installs the shared EGL one on first
 * need. The methods available, createContext and makeCurrent call open() under m_Mutex, so the
 * first caller opens the display and the others wait for it; OpenAhead only moves that first call
 * to a separate thread.
 */
#include "platform/eagl/EglSurfacelessHost.h"

#include "platform/core/ExitProcess.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <thread>

namespace plat::eagl
{
namespace
{
std::mutex g_HostMutex;
std::shared_ptr<GlHost>& HostStorage()
{
    static std::shared_ptr<GlHost> host;
    return host;
}

// The thread of OpenAhead, joined before an early exit and at exit. A start
// that fails before its first context leaves while the driver may still be
// loading, and the driver's own exit handlers must not run under it.
struct AheadOpener
{
    std::mutex mutex;
    std::thread thread;
    void join()
    {
        // The mutex lets the exit wait and the destructor both call this; the second finds the
        // thread no longer joinable.
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable())
            thread.join();
    }
    ~AheadOpener() { join(); }
};
} // namespace

GlHost& CurrentGlHost()
{
    std::lock_guard<std::mutex> lock(g_HostMutex);
    auto& h = HostStorage();
    if (!h)
        h = EglSurfacelessHost::Shared();
    // The reference does not keep the host alive, so it must not be held across a SetGlHost call.
    return *h;
}

void SetGlHost(std::shared_ptr<GlHost> host)
{
    std::lock_guard<std::mutex> lock(g_HostMutex);
    HostStorage() = std::move(host);
}

std::shared_ptr<EglSurfacelessHost> EglSurfacelessHost::Shared()
{
    static std::shared_ptr<EglSurfacelessHost> host(new EglSurfacelessHost());
    return host;
}

void EglSurfacelessHost::OpenAhead()
{
    static AheadOpener opener;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       std::shared_ptr<EglSurfacelessHost> host = Shared();
                       {
                           std::lock_guard<std::mutex> lock(opener.mutex);
                           // The thread holds its own shared_ptr, so the host outlives the open.
                           opener.thread = std::thread([host] { host->available(); });
                       }
                       AddExitWait([] { opener.join(); });
                   });
}

bool EglSurfacelessHost::open()
{
    // One attempt per host: a failure is remembered with its message and not retried. The caller
    // must hold m_Mutex.
    if (m_Tried)
        return m_Ok;
    m_Tried = true;
    // Ask for the surfaceless platform by name, so no window system and no
    // environment variable is needed.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Falls back to the default display when the extension is absent or yields nothing.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        m_Error = "no EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        m_Error = "EGL cannot bind OpenGL ES";
        return false;
    }
    // The surface type defaults to windows, which the surfaceless platform
    // has none of: ask for pbuffer configs, then for any.
    const EGLint pbuffer[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, so count is checked too. The one config chosen
    // here also serves ES 2 contexts, though it is asked for with the ES 3 bit.
    if ((!eglChooseConfig(display, pbuffer, &config, 1, &count) || count < 1) &&
        (!eglChooseConfig(display, any, &config, 1, &count) || count < 1))
    {
        m_Error = "no OpenGL ES 3 config";
        return false;
    }
    m_Display = display;
    m_Config = config;
    m_Ok = true;
    return true;
}

bool EglSurfacelessHost::available(std::string* why)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool ok = open();
    if (!ok && why)
        *why = m_Error;
    return ok;
}

void* EglSurfacelessHost::createContext(int api, void* shareWith)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!open())
        return nullptr;
    // The bound API is per-thread state, and open() may have run on another thread, so it is bound
    // again here.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, api >= 3 ? 3 : 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(m_Display, m_Config, shareWith ? shareWith : EGL_NO_CONTEXT, attribs);
    return ctx == EGL_NO_CONTEXT ? nullptr : ctx;
}

void EglSurfacelessHost::destroyContext(void* context)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Ok && context)
        eglDestroyContext(m_Display, context);
}

bool EglSurfacelessHost::makeCurrent(void* context)
{
    EGLDisplay display;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // With no display nothing can be current, so releasing succeeds and making a context
        // current fails.
        if (!open())
            return context == nullptr;
        // Copied so the lock is not held during eglMakeCurrent; the display is set once and does
        // not change afterwards.
        display = m_Display;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context ? context : EGL_NO_CONTEXT) == EGL_TRUE;
}

void* EglSurfacelessHost::getProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
} // namespace plat::eagl

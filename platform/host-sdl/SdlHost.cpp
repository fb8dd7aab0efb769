#include "platform/host-sdl/SdlHost.h"
#include "platform/host-sdl/SdlGameControllers.h"

#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host-sdl/SdlKeys.h"
#include "platform/host/DeviceServices.h"
#include "platform/host/FrameCapture.h"
#include "platform/host/KeyInput.h"
#include "platform/host/ScriptDelivery.h"
#include "platform/host/SdlLibrary.h"
#include "platform/host/WindowFit.h"
#include "platform/mtl/Drawable.h"
#include "platform/mtl/GlQueue.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextInput.h"
#include "platform/uikit/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace plat::host
{
namespace
{
class SdlGlHost final : public eagl::GlHost
{
public:
    explicit SdlGlHost(SDL_Window* w) : m_Window(w) {}
    void* createContext(int api, void* shareWith) override
    {
        SDL_GLContext previous = Sdl().GL_GetCurrentContext();
        if (shareWith)
            Sdl().GL_MakeCurrent(m_Window, shareWith);
        Sdl().GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareWith ? 1 : 0);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api >= 3 ? 3 : 2);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GLContext ctx = Sdl().GL_CreateContext(m_Window); // makes it current
        Sdl().GL_MakeCurrent(m_Window, previous);
        return ctx;
    }
    void destroyContext(void* c) override
    {
        if (c)
            Sdl().GL_DeleteContext(c);
    }
    bool makeCurrent(void* c) override { return Sdl().GL_MakeCurrent(m_Window, c) == 0; }
    void* getProcAddress(const char* name) override { return Sdl().GL_GetProcAddress(name); }

private:
    SDL_Window* m_Window;
};
} // namespace

struct SdlHost::Impl
{
    SDL_Window* window = nullptr;
    std::shared_ptr<SdlGlHost> gl;
    std::unique_ptr<SdlGameControllers> pads;
    bool sdlStarted = false;
    // The same device and service stand-ins as headless, so the device
    // answers the same in both hosts.
    std::unique_ptr<DeviceServices> services;
    // The window stays hidden until its first picture, by when the launch
    // has turned the interface to the orientation it starts in (or half a
    // second of ticks, for a game that draws nothing through GL).
    bool shown = false;
    // The size last given to the window (the view's points at the scale):
    // the window is set again only when the view changes shape, so a size
    // the user chose holds until then.
    int appliedWidth = 0, appliedHeight = 0;
    // Where the last picture went, in window coordinates, and the view's
    // size in points then: the mouse maps through these.
    DrawnArea drawn;
    cg::Size viewSize;
    // Whether the window's keyboard types into an input that edits.
    bool typing = false;
};

SdlHost::SdlHost(const HostConfig& config) : m_Config(config), m_Impl(std::make_unique<Impl>())
{
    HostConfig::SetCurrent(m_Config);
    darwin::SetClock(std::make_shared<darwin::RealClock>());
    darwin::MarkMainThread();
    ca::SetDisplayRefreshRate(60);
    frameworks::SetPresent(m_Config.frameworks);
    ns::Bundle::ResetMain();
    ns::UserDefaults::ResetStandard();
    ui::Screen::ResetScreens();
    m_Impl->services = std::make_unique<DeviceServices>([this](const mtl::Drawable& d) { presentMetal(d); });
}

namespace
{
// SDL_Quit closes its EGL display and Mesa then unloads its driver module,
// orphaning the driver's own caches, which a leak checker reports from an
// unmapped module. Pinning the loaded driver keeps that state mapped.
void PinGlDriver()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
} // namespace

SdlHost::~SdlHost()
{
    m_Impl->services.reset();
    // The Metal stand-in's context draws to the window: it goes before the
    // window and its GL host.
    if (m_Impl->window)
        mtl::GlQueue::Shared().release();
    PinGlDriver();
    eagl::Context::SetPresentHandler(nullptr);
    eagl::SetGlHost(nullptr);
    if (m_Trace)
        std::fclose(m_Trace);
    m_Impl->pads.reset();
    if (m_Impl->window)
        Sdl().DestroyWindow(m_Impl->window);
    if (m_Impl->sdlStarted)
        Sdl().Quit();
}

bool SdlHost::open(std::string* error)
{
    if (LoadSdl(error) == nullptr)
        return false;
    // The window's close button asks the application (SDL_WINDOWEVENT_CLOSE)
    // and does not end it by itself: without this, closing the last window
    // also queues SDL_QUIT. SDL_QUIT then comes only from the system (a
    // signal, the session ending), which ends the application.
    Sdl().SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (Sdl().Init(SDL_INIT_VIDEO) != 0)
    {
        *error = std::string("SDL: ") + Sdl().GetError();
        return false;
    }
    m_Impl->sdlStarted = true;
    // Without the controller subsystem the window still runs, without pads.
    m_Impl->pads = std::make_unique<SdlGameControllers>();
    if (!m_Impl->pads->open())
        m_Impl->pads.reset();
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    const cg::Size view = viewSize();
    const int w = std::max(1, int(std::lround(view.width * windowScale())));
    const int h = std::max(1, int(std::lround(view.height * windowScale())));
    m_Impl->window = Sdl().CreateWindow("Orvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!m_Impl->window)
    {
        *error = std::string("SDL window: ") + Sdl().GetError();
        return false;
    }
    m_Impl->appliedWidth = w;
    m_Impl->appliedHeight = h;
    m_Impl->drawn = {0, 0, w, h};
    m_Impl->viewSize = view;
    m_Impl->gl = std::make_shared<SdlGlHost>(m_Impl->window);
    eagl::SetGlHost(m_Impl->gl);
    if (!m_Config.captureDir.empty() && !ns::FileManager::CreateDirectories(m_Config.captureDir))
    {
        *error = "cannot create capture folder " + m_Config.captureDir;
        return false;
    }
    if (!m_Config.script.empty() && !m_Script.load(m_Config.script, error))
        return false;
    if (!m_Config.trace.empty() && !(m_Trace = std::fopen(m_Config.trace.c_str(), "wb")))
    {
        *error = "cannot write trace " + m_Config.trace;
        return false;
    }
    if (!m_Config.frameTimes.empty() && !m_FrameTimes.open(m_Config.frameTimes, error))
        return false;
    eagl::Context::SetPresentHandler(
        [this](eagl::Context&, uint32_t rb, int rw, int rh)
        {
            ++m_Presents;
            if (!m_Config.captureDir.empty() && (m_Presents - 1) % m_Config.captureEvery == 0)
            {
                std::vector<uint8_t> pixels;
                char name[64];
                std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", m_Presents);
                if (eagl::ReadRenderbufferPixels(rb, rw, rh, &pixels))
                    WritePng(m_Config.captureDir + name, rw, rh, pixels, true);
            }
            GLint read = 0;
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
            GLuint fbo = 0;
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
            // GL's origin is bottom-left in both: nothing flips.
            showPicture(fbo, rw, rh, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
            glDeleteFramebuffers(1, &fbo);
        });
    return true;
}

void SdlHost::showPicture(uint32_t readFramebuffer, int rw, int rh, bool flip)
{
    SDL_Window* window = m_Impl->window;
    fitWindow();
    showWindow();
    // The picture keeps its proportions, with black bars where the window's
    // shape differs. Bindings are restored for the caller's cache.
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int dw = 0, dh = 0;
    Sdl().GL_GetDrawableSize(window, &dw, &dh);
    const DrawnArea area = FitPicture(dw, dh, rw, rh);
    // The engine's scissor would clip the blit, and its colour mask
    // the bars' clear; both are put back after.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (area.width != dw || area.height != dh)
    {
        GLfloat clear[4];
        GLboolean mask[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    const int bottom = dh - area.y - area.height;
    const int y0 = flip ? bottom + area.height : bottom, y1 = flip ? bottom : bottom + area.height;
    glBlitFramebuffer(0, 0, rw, rh, area.x, y0, area.x + area.width, y1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    int ww = 0, wh = 0;
    Sdl().GetWindowSize(window, &ww, &wh);
    m_Impl->drawn = FitPicture(ww, wh, rw, rh);
    m_Impl->viewSize = viewSize();
    Sdl().GL_SwapWindow(window);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
}

void SdlHost::presentMetal(const mtl::Drawable& d)
{
    ++m_Presents;
    mtl::Texture* t = d.texture().get();
    if (!t)
        return;
    if (!m_Config.captureDir.empty() && (m_Presents - 1) % m_Config.captureEvery == 0)
    {
        std::vector<uint8_t> pixels;
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", m_Presents);
        if (ReadDrawablePixels(d, &pixels))
            WritePng(m_Config.captureDir + name, int(t->width()), int(t->height()), pixels, false);
    }
    if (!m_Impl->window)
        return;
    // The drawable's texture holds its rows top first, as Metal stores them;
    // the window's framebuffer counts from the bottom.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glName(), 0);
    showPicture(fbo, int(t->width()), int(t->height()), true);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glDeleteFramebuffers(1, &fbo);
}

cg::Size SdlHost::viewSize() const
{
    // Touches are in the key window's points, in the orientation the
    // interface has turned to; before there is one, the screen's.
    if (auto window = ui::Application::Shared().keyWindow())
    {
        cg::Size s = window->bounds().size;
        if (s.width > 0 && s.height > 0)
            return s;
    }
    return ui::Screen::Main()->bounds().size;
}

void SdlHost::windowSize(int* width, int* height) const
{
    *width = *height = 0;
    if (m_Impl->window)
        Sdl().GetWindowSize(m_Impl->window, width, height);
}

double SdlHost::windowScale() const
{
    return m_Config.windowScale > 0 ? m_Config.windowScale : 1;
}

void SdlHost::fitWindow()
{
    const cg::Size view = viewSize();
    const int w = std::max(1, int(std::lround(view.width * windowScale())));
    const int h = std::max(1, int(std::lround(view.height * windowScale())));
    if (w == m_Impl->appliedWidth && h == m_Impl->appliedHeight)
        return;
    Sdl().SetWindowSize(m_Impl->window, w, h);
    m_Impl->appliedWidth = w;
    m_Impl->appliedHeight = h;
    // Until the next picture shows the new shape, the mouse maps to it.
    m_Impl->drawn = {0, 0, w, h};
    m_Impl->viewSize = view;
}

void SdlHost::showWindow()
{
    if (m_Impl->shown)
        return;
    // Centred in the shape it shows in, not the one it was made in.
    Sdl().SetWindowPosition(m_Impl->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    Sdl().ShowWindow(m_Impl->window);
    m_Impl->shown = true;
}

void SdlHost::pumpEvents()
{
    ui::Application& app = ui::Application::Shared();
    auto toView = [this](int x, int y) { return WindowPointToView(x, y, m_Impl->drawn, m_Impl->viewSize); };
    // While an input edits (the system keyboard is up), the desktop keyboard
    // stands in for it: its text, backspace and return reach the input.
    const bool editing = ui::Keyboard::IsVisible();
    if (editing != m_Impl->typing)
    {
        if (editing)
            Sdl().StartTextInput();
        else
            Sdl().StopTextInput();
        m_Impl->typing = editing;
    }
    SDL_Event e;
    while (Sdl().PollEvent(&e))
    {
        if (m_Impl->pads && m_Impl->pads->handle(e))
            continue;
        switch (e.type)
        {
        case SDL_QUIT:
            app.terminate();
            break;
        case SDL_WINDOWEVENT:
            // The host's one window: its close is the user's quit; its focus
            // is the application's activity (a phone's app resigns and comes
            // back the same way), minimised it is in the background.
            switch (e.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                app.requestTerminate();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app.resignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app.becomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                app.enterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // Active again once the window has the focus.
                app.enterForeground();
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !m_Down)
            {
                // A press on the bars beside the picture touches nothing.
                const cg::Point p = toView(e.button.x, e.button.y);
                if (p.x < 0 || p.y < 0 || p.x >= m_Impl->viewSize.width || p.y >= m_Impl->viewSize.height)
                    break;
                m_Down = true;
                ++m_Touches;
                app.handleTouch(0, ui::TouchPhase::Began, p);
            }
            else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE)
                ReportKeyState(kMouseButtonKeyBase + (e.button.button == SDL_BUTTON_RIGHT ? 1 : 2), true);
            break;
        case SDL_MOUSEMOTION:
            if (m_Down)
                app.handleTouch(0, ui::TouchPhase::Moved, toView(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && m_Down)
            {
                m_Down = false;
                app.handleTouch(0, ui::TouchPhase::Ended, toView(e.button.x, e.button.y));
            }
            else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE)
                ReportKeyState(kMouseButtonKeyBase + (e.button.button == SDL_BUTTON_RIGHT ? 1 : 2), false);
            break;
        case SDL_TEXTINPUT:
            if (m_Impl->typing)
                ui::Keyboard::Type(e.text.text);
            break;
        case SDL_KEYDOWN:
            // Held keys repeat; the engine wants the press once. An input
            // takes repeated backspaces, as from the system keyboard.
            if (m_Impl->typing && e.key.keysym.sym == SDLK_BACKSPACE)
                ui::Keyboard::Backspace();
            else if (m_Impl->typing && !e.key.repeat &&
                     (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                ui::Keyboard::Return();
            if (!e.key.repeat)
                ReportKeyState(KeyCodeForSdl(e.key.keysym.sym), true);
            break;
        case SDL_KEYUP:
            ReportKeyState(KeyCodeForSdl(e.key.keysym.sym), false);
            break;
        default:
            break;
        }
    }
}

int SdlHost::run()
{
    ns::RunLoop& loop = ns::RunLoop::Main();
    ui::Application& app = ui::Application::Shared();
    const double period = 1.0 / 60;
    double next = darwin::SystemUptime();
    while (!app.isTerminating() && (m_Config.frames < 0 || m_Tick < m_Config.frames))
    {
        m_FrameTimes.begin();
        int64_t before = ca::DisplayLink::TotalFires();
        // The script's events of the coming tick arrive before its display-link callback.
        if (m_ScriptTick != m_Tick + 1)
        {
            m_ScriptTick = m_Tick + 1;
            m_Impl->services->beginTick(m_ScriptTick);
            // Both kinds of event in script line order, as headless.
            m_Script.advance(m_ScriptTick);
            std::vector<ScriptEvent> events = m_Script.eventsAt(m_ScriptTick);
            std::vector<DeviceEvent> device = m_Script.deviceEventsAt(m_ScriptTick);
            size_t a = 0, d = 0;
            while (a < events.size() || d < device.size())
            {
                if (d == device.size() || (a < events.size() && events[a].line < device[d].line))
                    loop.postInput([e = events[a++]] { DeliverScriptEvent(e); });
                else
                    loop.postInput([e = device[d++]] { DeliverDeviceEvent(e); });
            }
        }
        pumpEvents();
        loop.runOnce();
        // The platform lays out the key window at the end of each run-loop pass.
        if (auto window = app.keyWindow())
            window->layoutIfNeeded();
        loop.refresh();
        // A rotation or a change of the screen turns the window with the view.
        fitWindow();
        if (m_Tick >= 30)
            showWindow();
        if (ca::DisplayLink::TotalFires() != before || ca::DisplayLink::ActiveCount() == 0)
        {
            ++m_Tick;
            writeTrace();
            // The tick's work, without the wait for the next refresh; once
            // a second the player is told how the frame keeps up.
            m_FrameTimes.end(m_Tick, m_Presents);
            FrameTimeSummary summary;
            if (m_FrameTimes.isOpen() && m_FrameTimes.takeSummary(1.0, &summary))
                std::fprintf(stderr, "%s\n", FrameTimeLine(summary).c_str());
        }
        next += period;
        double wait = next - darwin::SystemUptime();
        if (wait > 0)
            darwin::WaitForMainQueueWork(wait);
        else
            next = darwin::SystemUptime(); // fell behind: do not try to catch up
    }
    if (m_Config.terminateAtEnd)
        app.terminate();
    if (m_Trace)
        std::fflush(m_Trace);
    m_FrameTimes.flush();
    return 0;
}

void SdlHost::writeTrace()
{
    if (!m_Trace)
        return;
    std::fprintf(m_Trace, "{\"tick\":%" PRId64 ",\"presents\":%" PRId64 ",\"hostTouches\":%" PRId64, m_Tick, m_Presents,
                 m_Touches);
    if (m_TraceExtra)
    {
        std::string extra = m_TraceExtra();
        if (!extra.empty())
            std::fprintf(m_Trace, ",%s", extra.c_str());
    }
    std::fputs("}\n", m_Trace);
}
} // namespace plat::host

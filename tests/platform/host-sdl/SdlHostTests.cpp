#include "platform/eagl/Context.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host-sdl/SdlHost.h"
#include "platform/host-sdl/SdlKeys.h"
#include "platform/host/FrameCapture.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/quartzcore/Layer.h"
#include "platform/sensors/Controller.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

using namespace plat;

namespace
{
struct Smoke
{
    std::unique_ptr<eagl::Context> context;
    std::shared_ptr<ca::DisplayLink> link;
    std::shared_ptr<ui::Window> window;
    uint32_t rb = 0, fbo = 0;
    int touches = 0;
};
Smoke* g_Smoke = nullptr;

class TouchView : public ui::View
{
public:
    using View::View;
    std::string layerClassDefault() const override { return "CAEAGLLayer"; }
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++g_Smoke->touches; }
};

// SDL_Quit closes its EGL display, and Mesa then unloads its driver module,
// orphaning the driver's own caches: the leak checker reports them from an
// unmapped module. Pinning the already-loaded driver keeps that state mapped
// and reachable; our own allocations are still checked.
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

class SmokeDelegate : public ui::ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(ui::Application&) override
    {
        Smoke& s = *g_Smoke;
        auto vc = std::make_shared<ui::ViewController>();
        auto view = std::make_shared<TouchView>(ui::Screen::Main()->bounds());
        vc->setView(view);
        s.window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
        s.window->setRootViewController(vc);
        s.window->makeKeyAndVisible();
        s.context = eagl::Context::Create(3);
        if (!s.context || !eagl::Context::SetCurrent(s.context.get()))
            return false;
        PinGlDriver();
        glGenRenderbuffers(1, &s.rb);
        glBindRenderbuffer(GL_RENDERBUFFER, s.rb);
        if (!s.context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, static_cast<ca::EAGLLayer*>(&view->layer())))
            return false;
        glGenFramebuffers(1, &s.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.rb);
        s.link = ca::DisplayLink::Create(
            [](ca::DisplayLink& l)
            {
                if (l.fires() == 2)
                {
                    // A click in the middle of the window, as a user would make it.
                    SDL_Event e{};
                    e.type = SDL_MOUSEBUTTONDOWN;
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = 160;
                    e.button.y = 240;
                    SDL_PushEvent(&e);
                    e.type = SDL_MOUSEBUTTONUP;
                    SDL_PushEvent(&e);
                }
                glBindFramebuffer(GL_FRAMEBUFFER, g_Smoke->fbo);
                glClearColor(0, 0, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                g_Smoke->context->presentRenderbuffer(GL_RENDERBUFFER);
            });
        s.link->addToRunLoop(ns::kRunLoopCommonModes);
        return true;
    }
    void applicationWillTerminate(ui::Application&) override
    {
        Smoke& s = *g_Smoke;
        s.link->invalidate();
        glDeleteFramebuffers(1, &s.fbo);
        glDeleteRenderbuffers(1, &s.rb);
        eagl::Context::SetCurrent(nullptr);
        s.context.reset();
    }
};
} // namespace

TEST(SdlHost, OffscreenWindowRunsFramesTakesAClickAndCaptures)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ASSERT_TRUE(ui::RegisterDelegateClass<SmokeDelegate>("SmokeController"));
    TempDir dir;
    HostConfig cfg;
    cfg.kind = HostKind::Windowed;
    cfg.home = dir.path;
    cfg.bundle = dir.path;
    ASSERT_TRUE(DeviceProfile::Named("iPhone3,1", &cfg.device));
    cfg.frames = 6;
    cfg.captureDir = dir.path + "/captures";
    // Device events of the script reach the same stand-ins as headless.
    cfg.script = dir.path + "/script.txt";
    {
        FILE* f = std::fopen(cfg.script.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("2 pad connect 0 extended\n3 pad 0 button A 1\n", f);
        std::fclose(f);
    }
    Smoke smoke;
    g_Smoke = &smoke;
    int exitCode = -1;
    int64_t presents = 0, touches = 0;
    size_t pads = 0;
    float buttonA = 0;
    int windowWidth = 0, windowHeight = 0;
    {
        host::SdlHost host(cfg);
        std::string error;
        ASSERT_TRUE(host.open(&error)) << error;
        // Controllers are reached through their framework, as the shell does.
        auto gameController = ns::Bundle::WithPath("/System/Library/Frameworks/GameController.framework");
        ASSERT_TRUE(gameController && gameController->load());
        ui::SetApplicationRunner([&] { return host.run(); });
        exitCode = ui::UIApplicationMain(0, nullptr, nullptr, "SmokeController");
        ui::SetApplicationRunner(nullptr);
        presents = host.presents();
        touches = host.touches();
        host.windowSize(&windowWidth, &windowHeight);
        auto controllers = sensors::Controller::controllers();
        pads = controllers.size();
        if (!controllers.empty() && controllers[0]->extendedGamepad())
            buttonA = controllers[0]->extendedGamepad()->buttonA.value;
        smoke.window.reset();
        smoke.link.reset();
        ui::Application::Shared().reset();
    }
    g_Smoke = nullptr;
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(presents, 6);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(smoke.touches, 1);
    EXPECT_EQ(pads, 1u);
    EXPECT_EQ(buttonA, 1.0f);
    // The window has the portrait view's shape.
    EXPECT_EQ(windowWidth, 320);
    EXPECT_EQ(windowHeight, 480);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(host::ReadPng(cfg.captureDir + "/frame-000001.png", &w, &h, &px));
    EXPECT_EQ(w, 320); // GL-backed views default to a contents scale of 1
    EXPECT_EQ(px[2], 255);
}

TEST(SdlHost, TheWindowTurnsWithTheInterface)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ui::RegisterDelegateClass<SmokeDelegate>("SmokeController"); // once for the suite
    TempDir dir;
    HostConfig cfg;
    cfg.kind = HostKind::Windowed;
    cfg.home = dir.path;
    cfg.bundle = dir.path;
    ASSERT_TRUE(DeviceProfile::Named("iPhone3,1", &cfg.device));
    cfg.frames = 6;
    cfg.windowScale = 1.5;
    // The device turns to landscape (left) in the third tick.
    cfg.script = dir.path + "/script.txt";
    {
        FILE* f = std::fopen(cfg.script.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("3 rotate 3\n", f);
        std::fclose(f);
    }
    Smoke smoke;
    g_Smoke = &smoke;
    int opened[2] = {0, 0}, turned[2] = {0, 0};
    {
        host::SdlHost host(cfg);
        std::string error;
        ASSERT_TRUE(host.open(&error)) << error;
        host.windowSize(&opened[0], &opened[1]);
        ui::SetApplicationRunner([&] { return host.run(); });
        EXPECT_EQ(ui::UIApplicationMain(0, nullptr, nullptr, "SmokeController"), 0);
        ui::SetApplicationRunner(nullptr);
        host.windowSize(&turned[0], &turned[1]);
        smoke.window.reset();
        smoke.link.reset();
        ui::Application::Shared().reset();
    }
    g_Smoke = nullptr;
    // 320 x 480 points at 1.5, then the same turned on its side.
    EXPECT_EQ(opened[0], 480);
    EXPECT_EQ(opened[1], 720);
    EXPECT_EQ(turned[0], 720);
    EXPECT_EQ(turned[1], 480);
}

namespace
{
// A delegate that answers the user's quit as it is told and counts what it
// hears; its display link sends the window's event in the second tick.
struct Closing
{
    Uint32 event = SDL_WINDOWEVENT;
    bool answer = true;
    int asked = 0, terminated = 0;
    std::shared_ptr<ca::DisplayLink> link;
};
Closing* g_Closing = nullptr;

class ClosingDelegate : public ui::ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(ui::Application&) override
    {
        g_Closing->link = ca::DisplayLink::Create(
            [](ca::DisplayLink& l)
            {
                if (l.fires() != 2)
                    return;
                SDL_Event e{};
                e.type = g_Closing->event;
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                SDL_PushEvent(&e);
            });
        g_Closing->link->addToRunLoop(ns::kRunLoopCommonModes);
        return true;
    }
    bool applicationShouldTerminate(ui::Application&) override
    {
        ++g_Closing->asked;
        return g_Closing->answer;
    }
    void applicationWillTerminate(ui::Application&) override
    {
        ++g_Closing->terminated;
        g_Closing->link->invalidate();
    }
};
} // namespace

// The window's close button asks the delegate: refused, the application runs
// its 12 ticks and terminates once at their end; allowed, it terminates in
// the tick that takes the event (sent in tick 2, taken in 3). The system's quit (SDL_QUIT, as from a signal)
// terminates without asking. SDL itself must not add a quit to the last
// window's close.
TEST(SdlHost, AWindowCloseAsksTheDelegateAndTheSystemsQuitDoesNot)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ASSERT_TRUE(ui::RegisterDelegateClass<ClosingDelegate>("ClosingController"));
    struct Case
    {
        const char* what;
        Uint32 event;
        bool answer;
        int asked;
        int64_t ticks;
    };
    const Case cases[] = {
        {"close, refused", SDL_WINDOWEVENT, false, 1, 12},
        {"close, allowed", SDL_WINDOWEVENT, true, 1, 3},
        {"system quit", SDL_QUIT, false, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        HostConfig cfg;
        cfg.kind = HostKind::Windowed;
        cfg.home = dir.path;
        cfg.bundle = dir.path;
        ASSERT_TRUE(DeviceProfile::Named("iPhone3,1", &cfg.device));
        cfg.frames = 12;
        Closing closing;
        closing.event = c.event;
        closing.answer = c.answer;
        g_Closing = &closing;
        int64_t ticks = 0;
        std::string hint;
        {
            host::SdlHost host(cfg);
            std::string error;
            ASSERT_TRUE(host.open(&error)) << error;
            if (const char* h = SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE))
                hint = h;
            ui::SetApplicationRunner([&] { return host.run(); });
            EXPECT_EQ(ui::UIApplicationMain(0, nullptr, nullptr, "ClosingController"), 0);
            ui::SetApplicationRunner(nullptr);
            ticks = host.tick();
            closing.link.reset();
            ui::Application::Shared().reset();
        }
        g_Closing = nullptr;
        EXPECT_EQ(closing.asked, c.asked);
        EXPECT_EQ(closing.terminated, 1);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(hint, "0");
    }
}

namespace
{
// A delegate that records the application's life cycle as the window's focus
// and minimising reach it; its display link sends one window event in each
// of the ticks listed.
struct Focusing
{
    std::vector<std::pair<int64_t, Uint8>> events;
    std::vector<std::string> heard;
    std::shared_ptr<ca::DisplayLink> link;
};
Focusing* g_Focusing = nullptr;

class FocusingDelegate : public ui::ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(ui::Application&) override
    {
        g_Focusing->link = ca::DisplayLink::Create(
            [](ca::DisplayLink& l)
            {
                for (const auto& [tick, event] : g_Focusing->events)
                    if (l.fires() == tick)
                    {
                        SDL_Event e{};
                        e.type = SDL_WINDOWEVENT;
                        e.window.event = event;
                        SDL_PushEvent(&e);
                    }
            });
        g_Focusing->link->addToRunLoop(ns::kRunLoopCommonModes);
        return true;
    }
    void applicationWillResignActive(ui::Application&) override { g_Focusing->heard.push_back("resign"); }
    void applicationDidEnterBackground(ui::Application&) override { g_Focusing->heard.push_back("background"); }
    void applicationWillEnterForeground(ui::Application&) override { g_Focusing->heard.push_back("foreground"); }
    void applicationDidBecomeActive(ui::Application&) override { g_Focusing->heard.push_back("active"); }
    void applicationWillTerminate(ui::Application&) override { g_Focusing->link->invalidate(); }
};
} // namespace

// The window's focus is the application's activity, as a phone's app resigns
// and becomes active: focus lost resigns, focus gained becomes active again;
// minimising sends the application to the background (resigning first) and
// restoring brings it to the foreground, active again once the window has the
// focus. A second focus gain changes nothing.
TEST(SdlHost, TheWindowsFocusAndMinimisingAreTheApplicationsLifeCycle)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ASSERT_TRUE(ui::RegisterDelegateClass<FocusingDelegate>("FocusingController"));
    TempDir dir;
    HostConfig cfg;
    cfg.kind = HostKind::Windowed;
    cfg.home = dir.path;
    cfg.bundle = dir.path;
    ASSERT_TRUE(DeviceProfile::Named("iPhone3,1", &cfg.device));
    cfg.frames = 14;
    Focusing focusing;
    focusing.events = {{2, SDL_WINDOWEVENT_FOCUS_LOST},   {4, SDL_WINDOWEVENT_FOCUS_GAINED},
                       {6, SDL_WINDOWEVENT_FOCUS_GAINED}, {8, SDL_WINDOWEVENT_MINIMIZED},
                       {10, SDL_WINDOWEVENT_RESTORED},    {12, SDL_WINDOWEVENT_FOCUS_GAINED}};
    g_Focusing = &focusing;
    {
        host::SdlHost host(cfg);
        std::string error;
        ASSERT_TRUE(host.open(&error)) << error;
        ui::SetApplicationRunner([&] { return host.run(); });
        EXPECT_EQ(ui::UIApplicationMain(0, nullptr, nullptr, "FocusingController"), 0);
        ui::SetApplicationRunner(nullptr);
        focusing.link.reset();
        ui::Application::Shared().reset();
    }
    g_Focusing = nullptr;
    // The launch becomes active first.
    const std::vector<std::string> expected = {"active",     "resign",     "active", "resign",
                                               "background", "foreground", "active"};
    EXPECT_EQ(focusing.heard, expected);
}

namespace
{
// A name field that edits from launch; the display link types at it as a
// person at the window's keyboard would, and types once more after return
// ended the editing.
struct Typing
{
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ca::DisplayLink> link;
    int returns = 0;
};
Typing* g_Typing = nullptr;

void PushText(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

class TypingDelegate : public ui::ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(ui::Application&) override
    {
        Typing& t = *g_Typing;
        auto vc = std::make_shared<ui::ViewController>();
        vc->setView(std::make_shared<ui::View>(ui::Screen::Main()->bounds()));
        t.window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
        t.window->setRootViewController(vc);
        t.window->makeKeyAndVisible();
        t.field = std::make_shared<ui::TextField>(cg::Rect{{20, 40}, {200, 30}});
        t.field->shouldReturn = []
        {
            ++g_Typing->returns;
            return true;
        };
        vc->view()->addSubview(t.field);
        t.field->becomeFirstResponder();
        t.link = ca::DisplayLink::Create(
            [](ca::DisplayLink& l)
            {
                if (l.fires() == 2)
                {
                    PushText("Ada");
                    PushKey(SDLK_BACKSPACE);
                    PushText("o");
                }
                else if (l.fires() == 3)
                    PushKey(SDLK_RETURN);
                else if (l.fires() == 4)
                    PushText("zzz");
            });
        t.link->addToRunLoop(ns::kRunLoopCommonModes);
        return true;
    }
    void applicationWillTerminate(ui::Application&) override { g_Typing->link->invalidate(); }
};
} // namespace

// The window has no on-screen keyboard: while an input edits, the desktop
// keyboard's text, backspace and return go to it, and nothing once it ended.
TEST(SdlHost, AnInputThatEditsTakesTheWindowKeyboard)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ASSERT_TRUE(ui::RegisterDelegateClass<TypingDelegate>("TypingController"));
    TempDir dir;
    HostConfig cfg;
    cfg.kind = HostKind::Windowed;
    cfg.home = dir.path;
    cfg.bundle = dir.path;
    ASSERT_TRUE(DeviceProfile::Named("iPhone3,1", &cfg.device));
    cfg.frames = 6;
    Typing typing;
    g_Typing = &typing;
    std::string text;
    bool editing = true;
    {
        host::SdlHost host(cfg);
        std::string error;
        ASSERT_TRUE(host.open(&error)) << error;
        ui::SetApplicationRunner([&] { return host.run(); });
        EXPECT_EQ(ui::UIApplicationMain(0, nullptr, nullptr, "TypingController"), 0);
        ui::SetApplicationRunner(nullptr);
        text = typing.field->text();
        editing = typing.field->isFirstResponder();
        typing.field.reset();
        typing.window.reset();
        typing.link.reset();
        ui::Application::Shared().reset();
    }
    g_Typing = nullptr;
    EXPECT_EQ(text, "Ado");
    EXPECT_EQ(typing.returns, 1);
    EXPECT_FALSE(editing);
}

TEST(SdlKeys, SymbolsBecomeTheEnginesKeyCodes)
{
    const std::pair<SDL_Keycode, int> keys[] = {
        {SDLK_a, 97},        {SDLK_z, 122},       {SDLK_1, 49},       {SDLK_ESCAPE, 27},    {SDLK_RETURN, 13},
        {SDLK_SPACE, 32},    {SDLK_BACKSPACE, 8}, {SDLK_DELETE, 127}, {SDLK_UP, 273},       {SDLK_LEFT, 276},
        {SDLK_F1, 282},      {SDLK_F15, 296},     {SDLK_KP_0, 256},   {SDLK_KP_ENTER, 271}, {SDLK_LSHIFT, 304},
        {SDLK_RCTRL, 305},   {SDLK_LALT, 308},    {SDLK_LGUI, 311},   {SDLK_PAUSE, 19},     {SDLK_PAGEDOWN, 281},
        {SDLK_AUDIOPLAY, 0}, {SDLK_F24, 0},       {SDLK_UNKNOWN, 0},
    };
    for (const auto& [sym, code] : keys)
        EXPECT_EQ(host::KeyCodeForSdl(sym), code) << SDL_GetKeyName(sym);
}

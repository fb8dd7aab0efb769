/*
 * Drives the application from launch to quit and keeps the engine's pause state in step with it.
 * Launch prepares the engine without graphics and builds the window, view and main display; the
 * engine itself starts from the first activation, one run-loop turn later. Resigning and becoming
 * active then pause and resume it. The flags in g_ShellFlags carry that state between the
 * callbacks, the display link and the present path, so the order in which they are set matters.
 */
#include "Classes/OrvexAppController.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/ExitProcess.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Device.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"

#include <cstdio>

namespace ui = plat::ui;

// Null when there is no delegate or it is of another class, which is why the C entry points test
// the result before using it.
OrvexAppController* GetAppController()
{
    return dynamic_cast<OrvexAppController*>(ui::Application::Shared().delegate());
}

OrvexAppController::OrvexAppController()
{
    // Checked after construction of the most derived class would be too late
    // for a real object system; here a subclass answers through a virtual, so
    // the check runs when the application first sees the delegate (launch).
}

OrvexAppController::~OrvexAppController() = default;

// Asks the subclass about each retired name before any view is made, so an override that would
// never be called is reported at launch.
bool OrvexAppController::applicationWillFinishLaunching(ui::Application&)
{
    if (answersRetiredSelector("createOrvexViewImpl"))
        plat::AssertFail("createOrvexViewImpl is deprecated and will not be called. Override createOrvexView", __FILE__,
                         __LINE__);
    if (answersRetiredSelector("createViewHierarchyImpl"))
        plat::AssertFail(
            "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController",
            __FILE__, __LINE__);
    if (answersRetiredSelector("createViewHierarchy"))
        plat::AssertFail("createViewHierarchy is deprecated and will not be implemented. Use createUI", __FILE__,
                         __LINE__);
    return true;
}

bool OrvexAppController::applicationDidFinishLaunching(ui::Application& application)
{
    std::puts("-> applicationDidFinishLaunching()");
    // Launched from a local notification: the scripts get it like any other.
    const auto& options = application.launchOptions();
    // The pointer form of any_cast gives null for a value that is not a string, so such an option
    // is ignored instead of throwing.
    if (auto it = options.find(ui::kApplicationLaunchOptionsLocalNotificationKey); it != options.end())
        if (const std::string* body = std::any_cast<std::string>(&it->second))
            EngineQueueLocalNotification(body->c_str());
    ui::Device& device = ui::Device::Current();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();

    PlayerStartupNoGraphics(ShellGetBundlePath());

    // Has to come before renderingAPI(), which asserts without a selection, and the view class
    // must know the API before createOrvexView makes an instance.
    selectRenderingAPI();
    OrvexRenderingView::InitializeForAPI(renderingAPI());

    _window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
    _window->setScreen(ui::Screen::Main());
    _orvexView = createOrvexView();

    DisplayManager::Initialize();
    _mainDisplay = DisplayManager::Instance().mainDisplay();
    // Needs both the window and the engine view, and comes before createUI so that the display is
    // set up when the interface is built.
    _mainDisplay->createWithWindowAndView(_window, _orvexView);

    createUI();
    preStartOrvex();
    KeyboardDelegate::Initialize();
    KeyboardDelegate::SetScreenDPIProvider(&ShellGetScreenDPI);

    // The stand-in window has one recogniser flag standing for all of them.
    _window->setDelaysTouchesBegan(false);
    return true;
}

// Runs once, from the first activation. The orientation is taken before the graphics start because
// the game view's size depends on it, and the display link comes after the first scene, so no tick
// can ask for a frame before there is a scene to draw.
void OrvexAppController::startOrvex(ui::Application*)
{
    if (g_ShellFlags.engineStarted)
        plat::AssertFail("[OrvexAppController startOrvex:] called after Orvex has been initialized", __FILE__,
                         __LINE__);
    takeLaunchOrientation();
    PlayerStartupGraphics();
    DisplayManager::Instance().updateDisplayListInOrvex();
    PlayerStartFirstScene();
    showGameUI();
    createDisplayLink();
    EngineNotifyFocusChanged(1);
}

void OrvexAppController::applicationWillResignActive(ui::Application&)
{
    std::puts("-> applicationWillResignActive()");
    if (g_ShellFlags.engineStarted)
    {
        EngineNotifyFocusChanged(0);
        // Remembers a pause that was already in force. If the game had paused itself, nothing is
        // paused here and applicationDidBecomeActive leaves it paused; otherwise the pause made
        // below is undone on return.
        g_ShellFlags.pausedOnResign = EngineIsPausedByApplication();
        int behaviour = EngineAppInBackgroundBehavior();
        if (!g_ShellFlags.pausedOnResign && (behaviour == 0 || behaviour == 1))
        {
            EnginePrepareForPause();
            // Draws one last frame after the engine has prepared for the pause and before it takes
            // effect, since repaint() runs no frame once the engine is paused.
            repaint();
            OrvexPause(1);
            plat::darwin::MainQueueAsync(
                [this]
                {
                    // This block runs after the method has returned. If the application became
                    // active again in the meantime, the flag is already clear and no snapshot is
                    // put over the running game.
                    if (!g_ShellFlags.didResignActive)
                        return;
                    _snapshotView = createSnapshotView();
                    if (_snapshotView && _rootView)
                        _rootView->addSubview(_snapshotView);
                });
        }
    }
    // Set last on purpose: callbackPresent drops presents while this is true, so setting it
    // earlier would keep the final frame above off the screen.
    g_ShellFlags.didResignActive = true;
}

void OrvexAppController::applicationDidEnterBackground(ui::Application&)
{
    std::puts("-> applicationDidEnterBackground()");
}

void OrvexAppController::applicationWillEnterForeground(ui::Application&)
{
    std::puts("-> applicationWillEnterForeground()");
    if (g_ShellFlags.engineStarted && _orvexView)
        _orvexView->recreateRenderingSurfaceIfNeeded();
}

// Undoes the resign step when the engine is running; on the first activation it schedules the
// start instead.
void OrvexAppController::applicationDidBecomeActive(ui::Application& application)
{
    std::puts("-> applicationDidBecomeActive()");
    removeSnapshotView();
    if (g_ShellFlags.engineStarted)
    {
        if (EngineIsPausedByApplication() && !g_ShellFlags.pausedOnResign)
        {
            EnginePrepareForResume();
            OrvexPause(0);
        }
        EngineNotifyFocusChanged(1);
    }
    else if (!_startScheduled)
    {
        // Marks the start as queued, so a second activation before startOrvex has run does not
        // queue another, which would trip its assertion.
        _startScheduled = true;
        ui::Application* app = &application;
        plat::ns::RunLoop::Main().performAfterDelay(0, [this, app] { startOrvex(app); });
    }
    // From here display-link ticks draw and present again; the resume above is done first.
    g_ShellFlags.didResignActive = false;
}

void OrvexAppController::applicationDidReceiveMemoryWarning(ui::Application&)
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineNotifyLowMemory();
}

void OrvexAppController::applicationWillTerminate(ui::Application&)
{
    std::puts("-> applicationWillTerminate()");
    PlayerShutdown();
    ShellSensorsStop();
}

bool OrvexAppController::applicationShouldTerminate(ui::Application&)
{
    std::puts("-> applicationShouldTerminate()");
    // Before the engine has started there are no scripts to ask, so the close is accepted.
    if (!g_ShellFlags.engineStarted)
        return true;
    return EngineRequestQuit();
}

uint32_t OrvexAppController::supportedInterfaceOrientationsForWindow(ui::Application&, ui::Window*)
{
    return 30;
}

// Tells native observers of the URL. Optional keys are left out when absent, so an observer must
// test for them.
bool OrvexAppController::openURL(ui::Application&, const std::string& url, const std::string* sourceApplication,
                                 const std::any* annotation)
{
    // Each key only when the system gave its value.
    std::map<std::string, std::any> info;
    info["url"] = url;
    if (sourceApplication)
        info["sourceApplication"] = *sourceApplication;
    if (annotation)
        info["annotation"] = *annotation;
    plat::ns::NotificationCenter::Default().post("kOrvexOnOpenURL", this, std::move(info));
    return true;
}

void OrvexAppController::didReceiveLocalNotification(ui::Application&, const std::string& body)
{
    // Native observers are told first, then the text is queued for the engine's scripts.
    plat::ns::NotificationCenter::Default().post("kOrvexDidReceiveLocalNotification", this, {{"notification", body}});
    EngineQueueLocalNotification(body.c_str());
}

// Passing true waits for pending screen updates, so the picture includes the latest changes.
// Before iOS 8, or without a root view, the result is null and the caller shows no snapshot.
std::shared_ptr<ui::View> OrvexAppController::createSnapshotView()
{
    if (g_ShellFlags.ios80OrNewer && _rootView)
        return _rootView->snapshotViewAfterScreenUpdates(true);
    return nullptr;
}

// Goes through the main queue like the creation of the snapshot, so a removal requested later also
// runs later and finds the view if one was added. With no snapshot it does nothing.
void OrvexAppController::removeSnapshotView()
{
    plat::darwin::MainQueueAsync(
        [this]
        {
            if (_snapshotView)
            {
                _snapshotView->removeFromSuperview();
                _snapshotView.reset();
            }
        });
}

// ---------------------------------------------------------------- C entry points

extern "C" ui::ViewController* ShellGetRootViewController(void)
{
    OrvexAppController* app = GetAppController();
    return app ? app->rootViewController().get() : nullptr;
}

extern "C" ui::View* ShellGetMainView(void)
{
    OrvexAppController* app = GetAppController();
    return app ? app->orvexView().get() : nullptr;
}

extern "C" int ShellGetContentOrientation(void)
{
    OrvexAppController* app = GetAppController();
    return app && app->orvexView() ? app->orvexView()->contentOrientation() : 0;
}

extern "C" void ShellDestroyDisplayLink(void)
{
    if (OrvexAppController* app = GetAppController())
        app->destroyDisplayLink();
}

extern "C" void ShellRunQuitHandler(void)
{
    // Stops further frames from the display link and further presents before the handler or the
    // exit runs.
    g_ShellFlags.didResignActive = true;
    OrvexAppController* app = GetAppController();
    // Without a controller or a handler the process ends with status 0; a handler that has been
    // set replaces that exit and decides for itself what quitting does.
    if (!app || !app->quitHandler())
        plat::ExitProcess(0);
    app->quitHandler()();
}

#pragma once
// The application object: life cycle (launch, active, background, terminate)
// with delegate calls and notifications, the key window, status bar and idle
// timer flags, touch delivery to views, and interface rotation.
//
// UIApplicationMain creates the delegate from a class registered by name,
// runs the launch sequence and then hands control to the host's runner.
#include "platform/coregraphics/Geometry.h"
#include "platform/uikit/Touch.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class Application;
class Window;

extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;
extern const char* const kApplicationWillTerminateNotification;
// The launch option that carries the local notification the application
// was launched from (its body text).
extern const char* const kApplicationLaunchOptionsLocalNotificationKey;

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationWillFinishLaunching(Application&) { return true; }
    virtual bool applicationDidFinishLaunching(Application&) { return true; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    // The user asked the application to quit (its window's close button, as
    // a desktop gives one): false keeps it running, as an application that
    // asks first whether to go. The system's own end of the application is
    // `terminate`, which asks no one.
    virtual bool applicationShouldTerminate(Application&) { return true; }
    virtual uint32_t supportedInterfaceOrientationsForWindow(Application&, Window*) { return 0x1E; }
    // A URL handed to the application; the source application and the
    // annotation are null when the system gave none.
    virtual bool openURL(Application&, const std::string& url, const std::string* sourceApplication,
                         const std::any* annotation)
    {
        return false;
    }
    virtual void didReceiveLocalNotification(Application&, const std::string& body) {}
};

// Registers `T` (an ApplicationDelegate) under `name` for UIApplicationMain.
bool RegisterDelegateClass(const std::string& name, std::function<std::shared_ptr<ApplicationDelegate>()> factory);
template <typename T> bool RegisterDelegateClass(const std::string& name)
{
    return RegisterDelegateClass(name, [] { return std::make_shared<T>(); });
}

enum class ApplicationState
{
    Active = 0,
    Inactive = 1,
    Background = 2,
};

class Application
{
public:
    static Application& Shared();

    ApplicationDelegate* delegate() const { return m_Delegate.get(); }
    std::shared_ptr<ApplicationDelegate> delegatePtr() const { return m_Delegate; }
    ApplicationState state() const { return m_State; }
    bool isTerminating() const { return m_Terminating; }

    // ---- life cycle: each calls the delegate and posts the notification.
    // Creates the delegate from its class name and runs will/did finish
    // launching, then becomes active. False when the class is unknown or
    // the delegate refused to launch.
    bool launch(const std::string& delegateClassName, std::map<std::string, std::any> launchOptions = {});
    // What the application was launched with (empty for a plain launch).
    const std::map<std::string, std::any>& launchOptions() const { return m_LaunchOptions; }
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void memoryWarning();
    void terminate();
    // The user's quit (a window closed): terminates unless the delegate's
    // applicationShouldTerminate answers false. True when the application
    // is terminating afterwards.
    bool requestTerminate();
    // Forgets everything (between tests).
    void reset();

    // ---- windows and chrome
    std::shared_ptr<Window> keyWindow() const { return m_KeyWindow.lock(); }
    void setKeyWindow(std::shared_ptr<Window> w) { m_KeyWindow = w; }
    int statusBarOrientation() const { return m_StatusBarOrientation; }
    void setStatusBarOrientation(int o) { m_StatusBarOrientation = o; }
    bool isStatusBarHidden() const { return m_StatusBarHidden; }
    void setStatusBarHidden(bool h) { m_StatusBarHidden = h; }
    bool isIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void setIdleTimerDisabled(bool d) { m_IdleTimerDisabled = d; }
    bool isIgnoringInteractionEvents() const { return m_IgnoringInteraction; }
    void setIgnoringInteractionEvents(bool i) { m_IgnoringInteraction = i; }
    // Records the URL to home/Outbox/urls.txt, one a line; false for an empty URL.
    bool openURL(const std::string& url);

    // ---- touches (from the host, in key-window coordinates)
    // A finger goes down, moves, lifts or is cancelled. Began picks the view
    // under the point; the other phases go to the view the finger began on.
    // Events for an unknown finger (move before down) are dropped.
    void handleTouch(int finger, TouchPhase phase, cg::Point windowPoint);
    size_t activeTouchCount() const { return m_Touches.size(); }

    // ---- rotation
    // The device turned to `deviceOrientation`; rotates the interface when the
    // root controller and delegate allow the matching interface orientation.
    void rotateDevice(int deviceOrientation);
    void attemptRotationToDeviceOrientation();
    // A new root controller (or key window) that does not allow the current
    // interface orientation turns the interface to one it allows: the
    // device's when allowed, else the first of portrait, upside down,
    // landscape right, landscape left.
    void rotateToSupportedOrientation();

private:
    Application() = default;
    void post(const char* name);
    void rotateInterfaceTo(int interfaceOrientation);

    std::shared_ptr<ApplicationDelegate> m_Delegate;
    ApplicationState m_State = ApplicationState::Inactive;
    bool m_Terminating = false;
    std::map<std::string, std::any> m_LaunchOptions;
    std::weak_ptr<Window> m_KeyWindow;
    int m_StatusBarOrientation = 1;
    bool m_StatusBarHidden = false;
    bool m_IdleTimerDisabled = false;
    bool m_IgnoringInteraction = false;
    // Fingers currently down, in the order they went down.
    std::vector<std::shared_ptr<Touch>> m_Touches;
    double m_LastTapTime = -1;
    cg::Point m_LastTapPoint;
    int m_LastTapCount = 0;
    bool m_Rotating = false;
};

// Runs the host's loop after launch; returns the process exit code.
using ApplicationRunner = std::function<int()>;
void SetApplicationRunner(ApplicationRunner runner);

// Launches the delegate class and runs the installed runner (or the main run
// loop until terminate). Returns the exit code; 1 when the launch failed.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
} // namespace plat::ui

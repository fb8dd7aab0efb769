/*
 * Drives one process-wide application object through launch, activity changes, touch delivery,
 * rotation and quitting. Launch builds the delegate through the class registry; from then on each
 * life cycle event reaches the delegate first and the notification observers second. A finger
 * going down and any rotation need a key window, which is held weakly and may be gone.
 * UIApplicationMain launches first, then gives the thread to the installed runner or to its own
 * loop, which ends once the terminating flag is set.
 */
#include "platform/uikit/Application.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/HostConfig.h"
#include "platform/core/Log.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Device.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace plat::ui
{
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";

namespace
{
// The registry hands instances out as shared_ptr<void>, so the cast back must name exactly the
// type that went in. Wrapping the delegate gives every registered class that one type, whatever
// its own base classes are.
struct DelegateHolder
{
    std::shared_ptr<ApplicationDelegate> delegate;
};

// Guards DelegateClasses(), which registration writes and launch reads.
std::mutex g_DelegateMutex;
std::set<std::string>& DelegateClasses()
{
    // Built on first use, so a registration that runs during static initialisation finds the set
    // ready.
    static std::set<std::string> names;
    return names;
}

ApplicationRunner& Runner()
{
    static ApplicationRunner runner;
    return runner;
}

// Two taps count as one multi-tap when close in time and place.
constexpr double kMultiTapSeconds = 0.35;
// Measured from where the last tap lifted to where the new finger goes down.
constexpr double kMultiTapPoints = 20;

// Device orientation -> the interface orientation that keeps content upright.
int InterfaceForDevice(int d)
{
    // The landscape cases cross over: a device turned to one side needs its interface turned to
    // the other. Any value not listed gives kOrientationUnknown, which
    // attemptRotationToDeviceOrientation takes as "leave the interface alone".
    switch (d)
    {
    case kDeviceOrientationPortrait:
        return kOrientationPortrait;
    case kDeviceOrientationPortraitUpsideDown:
        return kOrientationPortraitUpsideDown;
    case kDeviceOrientationLandscapeLeft:
        return kOrientationLandscapeRight;
    case kDeviceOrientationLandscapeRight:
        return kOrientationLandscapeLeft;
    default:
        return kOrientationUnknown;
    }
}

bool IsLandscape(int o)
{
    return o == kOrientationLandscapeLeft || o == kOrientationLandscapeRight;
}
} // namespace

// The name joins DelegateClasses() only after the registry has accepted it, because launch relies
// on that set to know that the created object really is a DelegateHolder. A null factory still
// registers, but launching that class then fails.
bool RegisterDelegateClass(const std::string& name, std::function<std::shared_ptr<ApplicationDelegate>()> factory)
{
    objc::ClassInfo info;
    info.name = name;
    info.base = "UIResponder";
    info.factory = [factory]
    {
        auto holder = std::make_shared<DelegateHolder>();
        holder->delegate = factory ? factory() : nullptr;
        return std::static_pointer_cast<void>(holder);
    };
    if (!objc::RegisterClass(std::move(info)))
        return false;
    std::lock_guard<std::mutex> lock(g_DelegateMutex);
    DelegateClasses().insert(name);
    return true;
}

// The application object lives for the whole process and is never
// destroyed, as on the device: its delegate owns views, links and contexts
// whose services may already be gone when static destructors run.
Application& Application::Shared()
{
    static Application* app = new Application();
    return *app;
}

void Application::post(const char* name)
{
    ns::NotificationCenter::Default().post(name, this);
}

bool Application::launch(const std::string& delegateClassName, std::map<std::string, std::any> launchOptions)
{
    bool isDelegateClass;
    {
        // Only classes registered as delegates make a DelegateHolder.
        std::lock_guard<std::mutex> lock(g_DelegateMutex);
        isDelegateClass = DelegateClasses().count(delegateClassName) != 0;
    }
    auto holder =
        isDelegateClass ? std::static_pointer_cast<DelegateHolder>(objc::CreateInstance(delegateClassName)) : nullptr;
    // Covers an unregistered name, a registry that returned nothing, and a factory that was null
    // or produced no delegate.
    if (!holder || !holder->delegate)
    {
        LogLine("Unable to instantiate the UIApplication delegate instance. No class named " + delegateClassName +
                " is loaded.");
        return false;
    }
    // Set before the first callback, so a delegate that reads launchOptions() or state() while
    // launching sees the values of this launch.
    m_Delegate = holder->delegate;
    m_LaunchOptions = std::move(launchOptions);
    m_State = ApplicationState::Inactive;
    m_Terminating = false;
    if (!m_Delegate->applicationWillFinishLaunching(*this))
        return false;
    if (!m_Delegate->applicationDidFinishLaunching(*this))
        return false;
    // The window the delegate showed is laid out before anything else runs.
    if (auto window = keyWindow())
        window->layoutIfNeeded();
    post(kApplicationDidFinishLaunchingNotification);
    // Comes last, so observers of the finish-launching notification run before the delegate hears
    // that the application is active.
    becomeActive();
    return true;
}

// Does nothing unless the state is Active. The state changes before the delegate is called, so the
// delegate reads Inactive and a nested call returns at once.
void Application::resignActive()
{
    if (m_State != ApplicationState::Active)
        return;
    m_State = ApplicationState::Inactive;
    if (m_Delegate)
        m_Delegate->applicationWillResignActive(*this);
    post(kApplicationWillResignActiveNotification);
}

// Passes through resignActive, so an active application reports resigning before it reports the
// background. From Inactive only the background step is reported, and from Background nothing is.
void Application::enterBackground()
{
    resignActive();
    if (m_State == ApplicationState::Background)
        return;
    m_State = ApplicationState::Background;
    if (m_Delegate)
        m_Delegate->applicationDidEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
}

// Ends in Inactive, not Active; becomeActive makes the second step.
void Application::enterForeground()
{
    if (m_State != ApplicationState::Background)
        return;
    m_State = ApplicationState::Inactive;
    if (m_Delegate)
        m_Delegate->applicationWillEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
}

// From Background this first runs enterForeground, so the delegate sees the foreground call and
// then the active call, never a jump between the two states.
void Application::becomeActive()
{
    if (m_State == ApplicationState::Active)
        return;
    if (m_State == ApplicationState::Background)
        enterForeground();
    m_State = ApplicationState::Active;
    if (m_Delegate)
        m_Delegate->applicationDidBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::memoryWarning()
{
    if (m_Delegate)
        m_Delegate->applicationDidReceiveMemoryWarning(*this);
    post(kApplicationDidReceiveMemoryWarningNotification);
}

void Application::terminate()
{
    if (m_Terminating)
        return;
    // Raised before the delegate is called, so a terminate() from inside that callback returns at
    // once. The loop in UIApplicationMain also ends on this flag.
    m_Terminating = true;
    if (m_Delegate)
        m_Delegate->applicationWillTerminate(*this);
    post(kApplicationWillTerminateNotification);
}

// Once termination has begun the answer is true and the delegate is not asked again.
bool Application::requestTerminate()
{
    if (m_Terminating)
        return true;
    if (m_Delegate && !m_Delegate->applicationShouldTerminate(*this))
        return false;
    terminate();
    return true;
}

void Application::reset()
{
    m_Delegate.reset();
    m_LaunchOptions.clear();
    m_State = ApplicationState::Inactive;
    m_Terminating = false;
    m_KeyWindow.reset();
    m_StatusBarOrientation = 1;
    m_StatusBarHidden = false;
    m_IdleTimerDisabled = false;
    m_IgnoringInteraction = false;
    m_Touches.clear();
    // A negative time means there is no earlier tap, so the next touch starts again at a count of
    // 1.
    m_LastTapTime = -1;
    m_LastTapCount = 0;
}

bool Application::openURL(const std::string& url)
{
    if (url.empty())
        return false;
    std::string dir = HostConfig::Current().home + "/Outbox";
    if (!ns::FileManager::CreateDirectories(dir))
        return false;
    // Append mode keeps the URLs recorded earlier.
    FILE* f = std::fopen((dir + "/urls.txt").c_str(), "ab");
    if (!f)
        return false;
    // One URL a line: a newline inside the URL must not forge a second entry.
    std::string line;
    for (char c : url)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as well. It stands
    // left of && so that the file is closed even after a short write.
    return (std::fclose(f) == 0) && ok;
}

// One Touch object follows a finger from Began to Ended or Cancelled and is updated in place, so
// handlers that keep it see its later positions and phases. The view is chosen once, at Began.
void Application::handleTouch(int finger, TouchPhase phase, cg::Point p)
{
    auto window = keyWindow();
    double now = darwin::SystemUptime();
    auto it = std::find_if(m_Touches.begin(), m_Touches.end(), [&](const auto& t) { return t->m_Finger == finger; });
    std::shared_ptr<Touch> touch;
    if (phase == TouchPhase::Began)
    {
        if (it != m_Touches.end() || !window || m_IgnoringInteraction)
            return; // the same finger cannot go down twice
        View* hit = window->hitTest(p);
        if (!hit)
            return;
        // A view without multiple touch takes only its first finger.
        if (!hit->isMultipleTouchEnabled())
            for (const auto& t : m_Touches)
                if (t->view() == hit)
                    return;
        touch = std::make_shared<Touch>();
        touch->m_Finger = finger;
        touch->m_View = hit->weak_from_this();
        touch->m_Window = std::static_pointer_cast<Window>(window->shared_from_this());
        touch->m_Location = touch->m_Previous = p;
        bool near = std::hypot(p.x - m_LastTapPoint.x, p.y - m_LastTapPoint.y) <= kMultiTapPoints;
        // Say a tap lifts at 10.00 s at (100, 100) with count 1. A finger down at 10.20 s at (110,
        // 100) is 0.20 s and 10 points away, so its count is 2; at 10.50 s it would be 1 again.
        touch->m_TapCount =
            (m_LastTapTime >= 0 && now - m_LastTapTime <= kMultiTapSeconds && near) ? m_LastTapCount + 1 : 1;
        if (Screen::Main()->forceTouchCapability() == ForceTouchCapability::Available)
        {
            touch->m_MaxForce = 20.0 / 3.0;
            touch->m_Force = 1;
        }
        m_Touches.push_back(touch);
    }
    else
    {
        if (it == m_Touches.end())
            return;
        touch = *it;
        touch->m_Previous = touch->m_Location;
        touch->m_Location = p;
    }
    touch->m_Phase = phase;
    touch->m_Timestamp = now;

    // The list is copied while the finger is still in it, so an Ended or Cancelled event still
    // includes its own touch.
    Event event;
    event.m_Timestamp = now;
    event.m_All = m_Touches;
    TouchSet set{touch};
    View* target = touch->view();
    // The touch holds its view weakly. When the view has gone nothing is delivered, but the finger
    // is still removed below.
    if (target)
    {
        switch (phase)
        {
        case TouchPhase::Began:
            target->touchesBegan(set, event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            target->touchesMoved(set, event);
            break;
        case TouchPhase::Ended:
            target->touchesEnded(set, event);
            break;
        case TouchPhase::Cancelled:
            target->touchesCancelled(set, event);
            break;
        }
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
    {
        // Searched again by value: a handler may have changed m_Touches, and push_back may have
        // invalidated the iterator found above.
        m_Touches.erase(std::remove(m_Touches.begin(), m_Touches.end(), touch), m_Touches.end());
        // A cancelled touch leaves the record of the last tap untouched.
        if (phase == TouchPhase::Ended)
        {
            m_LastTapTime = now;
            m_LastTapPoint = p;
            m_LastTapCount = touch->m_TapCount;
        }
    }
}

void Application::rotateDevice(int deviceOrientation)
{
    // Stored first because the attempt reads it back; it stays stored even when the interface does
    // not follow.
    Device::Current().setOrientation(deviceOrientation);
    attemptRotationToDeviceOrientation();
}

void Application::attemptRotationToDeviceOrientation()
{
    int target = InterfaceForDevice(Device::Current().orientation());
    auto window = keyWindow();
    if (target == kOrientationUnknown || !window)
        return;
    auto root = window->rootViewController();
    if (!root || target == root->interfaceOrientation() || !root->shouldAutorotate())
        return;
    uint32_t allowed = root->supportedInterfaceOrientations();
    // The delegate can only narrow what the root controller allows, never widen it.
    if (m_Delegate)
        allowed &= m_Delegate->supportedInterfaceOrientationsForWindow(*this, window.get());
    if (!(allowed & OrientationMaskOf(target)))
        return;
    rotateInterfaceTo(target);
}

// Unlike the device-driven path, this does not ask shouldAutorotate. A call made from the
// callbacks of a running rotation is dropped through m_Rotating.
void Application::rotateToSupportedOrientation()
{
    auto window = keyWindow();
    if (!window || m_Rotating)
        return;
    auto root = window->rootViewController();
    if (!root)
        return;
    uint32_t allowed = root->supportedInterfaceOrientations();
    if (m_Delegate)
        allowed &= m_Delegate->supportedInterfaceOrientationsForWindow(*this, window.get());
    if (allowed & OrientationMaskOf(root->interfaceOrientation()))
        return;
    int target = InterfaceForDevice(Device::Current().orientation());
    if (!(allowed & OrientationMaskOf(target)))
    {
        // If no orientation passes both masks the target stays unknown and the interface is left
        // as it is.
        target = kOrientationUnknown;
        for (int o : {kOrientationPortrait, kOrientationPortraitUpsideDown, kOrientationLandscapeRight,
                      kOrientationLandscapeLeft})
            if (allowed & OrientationMaskOf(o))
            {
                target = o;
                break;
            }
    }
    if (target != kOrientationUnknown)
        rotateInterfaceTo(target);
}

// Callers have already checked that the key window and its root controller exist.
void Application::rotateInterfaceTo(int to)
{
    m_Rotating = true;
    struct Done
    {
        bool& flag;
        // Clears the flag on every way out, including an exception thrown by a controller
        // callback.
        ~Done() { flag = false; }
    } done{m_Rotating};
    auto window = keyWindow();
    auto root = window->rootViewController();
    int from = root->interfaceOrientation();
    cg::Rect b = window->bounds();
    cg::Size size = b.size;
    // Only a change between portrait and landscape swaps the sides: 320 x 480 becomes 480 x 320,
    // while portrait to upside down keeps 320 x 480.
    if (IsLandscape(from) != IsLandscape(to))
        size = {b.size.height, b.size.width};
    // Layout comes last, so views are laid out with the new window and screen bounds and the new
    // orientation already in place.
    auto applyBounds = [&]
    {
        window->setBounds(cg::MakeRect(0, 0, size.width, size.height));
        window->setCenter({size.width / 2, size.height / 2});
        if (auto s = window->screen())
            s->setBounds(cg::MakeRect(0, 0, size.width, size.height));
        m_StatusBarOrientation = to;
        root->setInterfaceOrientation(to);
        window->layoutIfNeeded();
    };
    // From major version 8, or with an empty version string, the controller gets the size
    // transition call; below that it gets the older will/did pair. Either way it is told before
    // the bounds change.
    if (Device::Current().systemVersion().empty() || HostConfig::Current().device.SystemMajorVersion() >= 8)
    {
        TransitionCoordinator coordinator(
            cg::AffineTransform::Rotation(InterfaceRotationAngle(from) - InterfaceRotationAngle(to)));
        root->viewWillTransitionToSize(size, coordinator);
        applyBounds();
        coordinator.finish();
    }
    else
    {
        root->willRotateToInterfaceOrientation(to, 0.3);
        applyBounds();
        root->didRotateFromInterfaceOrientation(from);
    }
}

void SetApplicationRunner(ApplicationRunner runner)
{
    Runner() = std::move(runner);
}

int UIApplicationMain(int, char**, const char*, const char* delegateClassName)
{
    Application& app = Application::Shared();
    if (!app.launch(delegateClassName ? delegateClassName : ""))
        return 1;
    if (Runner())
        return Runner()();
    // The flag is tested between passes, so a pass in which termination is requested still
    // completes.
    while (!app.isTerminating())
    {
        ns::RunLoop::Main().refresh();
        ns::RunLoop::Main().runOnce();
        darwin::WaitForMainQueueWork(1.0 / 60);
    }
    return 0;
}
} // namespace plat::ui

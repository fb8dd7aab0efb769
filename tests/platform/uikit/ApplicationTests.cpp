/*
 * Runs the application model without a real device: life cycle, touches, rotation, keyboard,
 * screens and opened URLs. Tests act as the system by calling the application, keyboard and screen
 * functions directly, while small recording classes log the callbacks that come back. The
 * application creates its delegate from a registered class name, so the delegate reports through
 * shared state, not through an object the test holds. The fixture rebuilds the shared application,
 * device and screens for each test, after installing the profile and clock.
 */
#include "platform/core/HostConfig.h"
#include "platform/darwin/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Device.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using namespace plat::ui;

namespace
{
// Shared by whichever delegate instance the application creates; SetUp() empties it so that each
// test sees its own calls alone.
std::vector<std::string> g_Calls;

class RecordingDelegate : public ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(Application&) override
    {
        g_Calls.push_back("didFinish");
        return true;
    }
    void applicationWillResignActive(Application&) override { g_Calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { g_Calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { g_Calls.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { g_Calls.push_back("active"); }
    void applicationWillTerminate(Application&) override { g_Calls.push_back("terminate"); }
    uint32_t supportedInterfaceOrientationsForWindow(Application&, Window*) override { return mask; }
    // Static because tests have no pointer to the delegate. Set it before the rotation it should
    // affect; SetUp() puts it back to all orientations.
    static inline uint32_t mask = kOrientationMaskAll;
};

// Logs each touch callback as one line, such as \"began 50,50 all=1 taps=1\", so that a whole
// gesture can be compared as a list of strings.
class RecordingView : public View
{
public:
    using View::View;
    void touchesBegan(const TouchSet& t, const Event& e) override { record("began", t, e); }
    void touchesMoved(const TouchSet& t, const Event& e) override { record("moved", t, e); }
    void touchesEnded(const TouchSet& t, const Event& e) override { record("ended", t, e); }
    void record(const char* what, const TouchSet& t, const Event& e)
    {
        // The position is in this view's own coordinates, after its transform is undone. Rounding
        // rather than cutting off keeps a result like 49.9999 from being logged as 49.
        cg::Point p = t[0]->locationInView(this);
        log.push_back(std::string(what) + " " + std::to_string(int(std::lround(p.x))) + "," +
                      std::to_string(int(std::lround(p.y))) + " all=" + std::to_string(e.allTouches().size()) +
                      " taps=" + std::to_string(t[0]->tapCount()));
    }
    std::vector<std::string> log;
};

// Records both styles of rotation callback, so that a test can tell which one the system version
// chose.
class RecordingController : public ViewController
{
public:
    void viewWillTransitionToSize(cg::Size s, TransitionCoordinator& c) override
    {
        size = s;
        angle = c.targetTransform().angle();
        // Nothing is animated alongside; the second callback only marks that the transition ran to
        // its end.
        c.animateAlongsideTransition(nullptr, [this] { completed = true; });
    }
    void willRotateToInterfaceOrientation(int o, double) override { legacy.push_back(o); }
    // Stored negated to tell it from the will-rotate entry, so one list shows both the order and
    // the orientations: the new one positive, then the old one negative.
    void didRotateFromInterfaceOrientation(int o) override { legacy.push_back(-o); }
    cg::Size size;
    // Lies outside any angle the test expects, so a transition that was never announced cannot
    // pass for one of angle 0.
    double angle = 99;
    bool completed = false;
    std::vector<int> legacy;
};
} // namespace

class App : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile in force is kept and put back by TearDown(), because tests here install
        // their own.
        saved = HostConfig::Current();
        HostConfig cfg;
        cfg.home = home.path;
        HostConfig::SetCurrent(cfg);
        clock = std::make_shared<darwin::VirtualClock>();
        darwin::SetClock(clock);
        // These resets follow the new profile and clock. The rotation test keeps the same order
        // when it changes the device model.
        Screen::ResetScreens();
        Device::Current().reset();
        Application::Shared().reset();
        // launch() and UIApplicationMain() find the delegate by this name, so it must be
        // registered before either is called.
        RegisterDelegateClass<RecordingDelegate>("TestAppController");
        RecordingDelegate::mask = kOrientationMaskAll;
        g_Calls.clear();
    }
    void TearDown() override
    {
        // The application is reset while the test's clock and profile are still installed; those
        // are taken away afterwards.
        Application::Shared().reset();
        darwin::SetClock(nullptr);
        HostConfig::SetCurrent(saved);
    }
    // Builds a window of the main screen's size around the given controller and shows it. The
    // caller keeps the returned pointer for as long as the test needs the window.
    std::shared_ptr<Window> makeWindow(std::shared_ptr<ViewController> root)
    {
        auto w = std::make_shared<Window>(Screen::Main()->bounds());
        w->setRootViewController(root);
        w->makeKeyAndVisible();
        return w;
    }
    TempDir home;
    HostConfig saved;
    std::shared_ptr<darwin::VirtualClock> clock;
};

TEST_F(App, LifeCycleCallsTheDelegateInOrderAndPostsNotifications)
{
    std::vector<std::string> posted;
    // Only its address is used, as the key under which the observer is registered and later
    // removed.
    int owner;
    ns::NotificationCenter::Default().addObserver(&owner, "", &Application::Shared(),
                                                  [&](const ns::Notification& n) { posted.push_back(n.name); });
    Application& app = Application::Shared();
    ASSERT_TRUE(app.launch("TestAppController"));
    EXPECT_EQ(app.state(), ApplicationState::Active);
    // From the active state this gives two callbacks, resign and background; becomeActive()
    // likewise gives foreground and active.
    app.enterBackground(); // resigns first
    app.becomeActive();    // comes to the foreground first
    app.resignActive();
    app.resignActive(); // no second call while inactive
    app.terminate();
    app.terminate();
    // The observer refers to locals of this test, so it must be removed before they go out of
    // scope.
    ns::NotificationCenter::Default().removeObserver(&owner);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"didFinish", "active", "resign", "background", "foreground", "active",
                                                 "resign", "terminate"}));
    EXPECT_EQ(posted.front(), kApplicationDidFinishLaunchingNotification);
    EXPECT_EQ(posted.back(), kApplicationWillTerminateNotification);
    // One notification for each of the eight delegate calls: the repeated resign and terminate
    // post nothing either.
    EXPECT_EQ(posted.size(), 8u);
}

TEST_F(App, MainWithAnUnknownDelegateClassFailsAndARunnerGivesTheExitCode)
{
    EXPECT_EQ(UIApplicationMain(0, nullptr, nullptr, "NoSuchController"), 1);
    SetApplicationRunner([] { return 7; });
    EXPECT_EQ(UIApplicationMain(0, nullptr, nullptr, "TestAppController"), 7);
    // The runner is not tied to an object and would stay installed for later tests, so it is
    // cleared here.
    SetApplicationRunner(nullptr);
}

TEST_F(App, TouchesReachTheViewUnderTheFingerWithLocationsInItsCoordinates)
{
    auto vc = std::make_shared<ViewController>();
    auto w = makeWindow(vc);
    auto view = std::make_shared<RecordingView>(cg::MakeRect(100, 100, 100, 100));
    // Scaling is about the centre, 150,150, so a screen position maps to (x - 50) / 2 in the view:
    // 150 becomes 50, 250 becomes 100 and 60 becomes 5.
    view->setTransform(cg::AffineTransform::Scale(2, 2)); // covers 50..250 on screen
    vc->view()->addSubview(view);
    Application& app = Application::Shared();
    app.handleTouch(0, TouchPhase::Moved, {150, 150}); // move before down: dropped
    app.handleTouch(0, TouchPhase::Began, {150, 150});
    app.handleTouch(1, TouchPhase::Began, {60, 60});   // second finger refused: no multiple touch
    app.handleTouch(0, TouchPhase::Moved, {250, 250}); // outside the view: still its touch
    app.handleTouch(0, TouchPhase::Ended, {250, 250});
    clock->AdvanceRefreshes(6);
    // Comes as soon after the last touch as the double tap below, yet counts as a first tap: the
    // earlier finger was dragged to 250,250 before it lifted.
    app.handleTouch(0, TouchPhase::Began, {152, 150});
    app.handleTouch(0, TouchPhase::Ended, {152, 150});
    clock->AdvanceRefreshes(6);
    app.handleTouch(0, TouchPhase::Began, {150, 150}); // near the last tap, soon after: a double tap
    app.handleTouch(0, TouchPhase::Ended, {150, 150});
    clock->AdvanceRefreshes(60);
    app.handleTouch(0, TouchPhase::Began, {150, 150}); // too late: a new single tap
    app.handleTouch(0, TouchPhase::Ended, {150, 150});
    EXPECT_EQ(view->log, (std::vector<std::string>{
                             "began 50,50 all=1 taps=1", "moved 100,100 all=1 taps=1", "ended 100,100 all=1 taps=1",
                             "began 51,50 all=1 taps=1", "ended 51,50 all=1 taps=1", "began 50,50 all=1 taps=2",
                             "ended 50,50 all=1 taps=2", "began 50,50 all=1 taps=1", "ended 50,50 all=1 taps=1"}));
    // Finger 1 was refused and never lifted, and still the count is zero: a refused finger is not
    // tracked.
    EXPECT_EQ(app.activeTouchCount(), 0u);
    view->setMultipleTouchEnabled(true);
    view->log.clear();
    app.handleTouch(0, TouchPhase::Began, {150, 150});
    app.handleTouch(1, TouchPhase::Began, {60, 60});
    app.handleTouch(1, TouchPhase::Began, {70, 70}); // same finger twice: ignored
    // Finger 0 and the first touch of finger 1 make two entries; the repeated touch at 70,70 would
    // have made a third.
    ASSERT_EQ(view->log.size(), 2u);
    EXPECT_EQ(view->log[1], "began 5,5 all=2 taps=1");
}

TEST_F(App, RotationTransitionsOnNewSystemsAndRotatesOnOld)
{
    struct Case
    {
        const char* model;
        int device;
        uint32_t delegateMask;
        int expectOrientation;
    };
    // The interface turns opposite to the device: a device held landscape left shows landscape
    // right. A turn needs the consent of both the delegate's mask and the controller, so the third
    // and fourth rows stay in portrait. Face up names no interface orientation and changes
    // nothing. The last row is a model with a system before version 8, which takes the older
    // callbacks.
    const Case cases[] = {
        {"iPhone9,1", kDeviceOrientationLandscapeLeft, kOrientationMaskAll, kOrientationLandscapeRight},
        {"iPhone9,1", kDeviceOrientationLandscapeRight, kOrientationMaskAll, kOrientationLandscapeLeft},
        {"iPhone9,1", kDeviceOrientationLandscapeLeft, OrientationMaskOf(kOrientationPortrait), kOrientationPortrait},
        {"iPhone9,1", kDeviceOrientationPortraitUpsideDown, kOrientationMaskAll, kOrientationPortrait}, // vc refuses
        {"iPhone9,1", kDeviceOrientationFaceUp, kOrientationMaskAll, kOrientationPortrait},
        {"iPhone3,1", kDeviceOrientationLandscapeLeft, kOrientationMaskAll, kOrientationLandscapeRight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " device " + std::to_string(c.device));
        HostConfig cfg = HostConfig::Current();
        // Replaces just the device part of the profile; the home folder set by the fixture stays.
        ASSERT_TRUE(DeviceProfile::Named(c.model, &cfg.device));
        HostConfig::SetCurrent(cfg);
        Screen::ResetScreens();
        Device::Current().reset();
        RecordingDelegate::mask = c.delegateMask;
        Application::Shared().reset();
        ASSERT_TRUE(Application::Shared().launch("TestAppController"));
        auto vc = std::make_shared<RecordingController>();
        auto w = makeWindow(vc);
        // Taken before the turn, since afterwards the window's own bounds have width and height
        // exchanged.
        cg::Size portrait = w->bounds().size;
        Application::Shared().rotateDevice(c.device);
        EXPECT_EQ(vc->interfaceOrientation(), c.expectOrientation);
        EXPECT_EQ(Application::Shared().statusBarOrientation(), c.expectOrientation);
        bool rotated = c.expectOrientation != kOrientationPortrait;
        bool modern = cfg.device.SystemMajorVersion() >= 8;
        if (rotated)
        {
            EXPECT_EQ(w->bounds().size, (cg::Size{portrait.height, portrait.width}));
            EXPECT_EQ(vc->view()->bounds().size, w->bounds().size);
        }
        if (rotated && modern)
        {
            EXPECT_EQ(vc->size, w->bounds().size);
            // The coordinator's transform turns the opposite way to the interface, hence the minus
            // sign.
            EXPECT_NEAR(vc->angle, -InterfaceRotationAngle(c.expectOrientation), 1e-12);
            // Already true when rotateDevice() returns, so the test need not advance the clock.
            EXPECT_TRUE(vc->completed);
            EXPECT_TRUE(vc->legacy.empty());
        }
        else if (rotated)
            EXPECT_EQ(vc->legacy, (std::vector<int>{c.expectOrientation, -kOrientationPortrait}));
        else
            EXPECT_FALSE(vc->completed);
    }
}

TEST_F(App, KeyboardModelShowsTypesAndHides)
{
    auto vc = std::make_shared<ViewController>();
    auto w = makeWindow(vc);
    auto field = std::make_shared<TextField>(cg::MakeRect(0, 0, 200, 30));
    vc->view()->addSubview(field);
    std::vector<std::string> posted;
    cg::Rect shownFrame;
    int owner;
    ns::NotificationCenter::Default().addObserver(&owner, "", nullptr,
                                                  [&](const ns::Notification& n)
                                                  {
                                                      posted.push_back(n.name);
                                                      if (n.name == kKeyboardDidShowNotification)
                                                          shownFrame = std::any_cast<cg::Rect>(
                                                              n.userInfo.at(kKeyboardFrameEndUserInfoKey));
                                                  });
    EXPECT_FALSE(Keyboard::Type("x")) << "no first responder";
    // The field asks this before each change; returning false drops the typed text, so \"!\" never
    // reaches it.
    field->shouldChangeCharacters = [](size_t, size_t, const std::string& r) { return r != "!"; };
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::IsVisible());
    // In points on a screen of 375 by 667: a keyboard 216 high touches the bottom edge when its
    // top is at 451.
    EXPECT_EQ(shownFrame, cg::MakeRect(0, 667 - 216, 375, 216));
    Keyboard::Type("ab");
    Keyboard::Type("!");
    // One accented letter made of two UTF-8 bytes. Backspace must remove both; taking a single
    // byte would leave a broken character behind \"ab\".
    Keyboard::Type("\xC3\xA9");
    Keyboard::Backspace();
    EXPECT_EQ(field->text(), "ab");
    Keyboard::Return();
    EXPECT_FALSE(Keyboard::IsVisible());
    ns::NotificationCenter::Default().removeObserver(&owner);
    // Return hides the keyboard first and ends editing after that. Typing, the refused character
    // and the backspace post nothing to this observer.
    EXPECT_EQ(posted, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                                kKeyboardWillHideNotification, kKeyboardDidHideNotification,
                                                kTextFieldTextDidEndEditingNotification}));
}

TEST_F(App, ScreensConnectAndDisconnectWithNotifications)
{
    std::vector<std::string> posted;
    int owner;
    ns::NotificationCenter::Default().addObserver(&owner, "", nullptr,
                                                  [&](const ns::Notification& n) { posted.push_back(n.name); });
    // The mode is in pixels, while the keyboard test's 375 by 667 is in points: two pixels to a
    // point.
    EXPECT_EQ(Screen::Main()->currentMode().size, (cg::Size{750, 1334}));
    EXPECT_EQ(Screen::Main()->forceTouchCapability(), ForceTouchCapability::Unavailable);
    ASSERT_TRUE(Screen::Connect(1920, 1080));
    // A screen without width is refused with a null pointer and adds nothing, so the count below
    // is two: the main screen and the one just connected.
    EXPECT_EQ(Screen::Connect(0, 1080), nullptr);
    EXPECT_EQ(Screen::Screens().size(), 2u);
    EXPECT_FALSE(Screen::Disconnect(0)) << "main screen stays";
    EXPECT_FALSE(Screen::Disconnect(5));
    EXPECT_TRUE(Screen::Disconnect(1));
    ns::NotificationCenter::Default().removeObserver(&owner);
    // Only the connection and disconnection that succeeded are announced; the three refused calls
    // post nothing.
    EXPECT_EQ(posted, (std::vector<std::string>{kScreenDidConnectNotification, kScreenDidDisconnectNotification}));
}

TEST_F(App, OpenUrlRecordsOneLinePerUrl)
{
    EXPECT_TRUE(Application::Shared().openURL("https://example.com/a"));
    EXPECT_TRUE(Application::Shared().openURL("x\nforged"));
    EXPECT_FALSE(Application::Shared().openURL(""));
    // The line break inside the second URL is written as a space, so one URL cannot pass for two
    // entries. The refused call adds no line.
    EXPECT_EQ(home.read("Outbox/urls.txt"), "https://example.com/a\nx forged\n");
}

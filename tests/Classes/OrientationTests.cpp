// View controllers and orientation over the recording engine fake: the
// orientation arithmetic, the fixed-orientation controllers, the status-bar
// settings, the engine's orientation requests and the rotation handlers.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "platform/core/AssertionHandler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>

namespace
{
namespace ui = plat::ui;
namespace cg = plat::cg;

// Runs the action and returns the message of the assertion it raised, or an empty string if none
// was thrown. It works only while the throwing handler is installed, and exceptions of other types
// pass through.
std::string AssertionText(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const plat::AssertionFailed& e)
    {
        return e.what();
    }
    return "";
}

TEST(OrientationArithmetic, OrientationAfterARotation)
{
    struct Case
    {
        int from;
        double degrees;
        int to;
    };
    // A positive quarter turn walks the cycle 1, 3, 2, 4 and back to 1; a negative one walks it
    // backwards. Half turns swap 1 with 2 and 3 with 4, whichever the sign. Orientation 0 stays 0
    // even when the transform turns.
    const Case cases[] = {
        {1, 90, 3},  {2, 90, 4},  {3, 90, 2},  {4, 90, 1},  {1, -90, 4},  {2, -90, 3}, {3, -90, 1},
        {4, -90, 2}, {1, 180, 2}, {2, 180, 1}, {3, 180, 4}, {4, -180, 3}, {3, 0, 3},   {0, 90, 0},
    };
    // Radians only approximate a quarter turn: the cosine of M_PI / 2 is tiny but not zero. The
    // function must therefore round the angle before it compares it with whole degrees.
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.from, cg::AffineTransform::Rotation(c.degrees * M_PI / 180)), c.to)
            << c.from << " by " << c.degrees;
    // AssertionText sees only failures that are thrown, so this handler has to be in place before
    // the 45 degree case.
    plat::SetAssertionHandler(&plat::ThrowingAssertionHandler);
    // The expected text is the asserted condition itself, so rewording that condition in the shell
    // breaks this test.
    EXPECT_EQ(AssertionText([] { OrientationAfterTransform(1, cg::AffineTransform::Rotation(M_PI / 4)); }),
              "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    // A zero transform (no coordinator) keeps the orientation.
    EXPECT_EQ(OrientationAfterTransform(4, cg::AffineTransform{0, 0, 0, 0, 0, 0}), 4);
}

TEST(OrientationArithmetic, TransformsBetweenOrientationsComposeToTheTurn)
{
    // Covers all sixteen pairs, including from equal to to, where the turn must leave the
    // orientation alone. From 1 to 4, for example, the transform has to amount to the -90 degrees
    // of the table above.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to)
                << from << " to " << to;
    // Values past 4 fall back to portrait, 1, instead of the nearest valid value.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
}

TEST(OrientationArithmetic, OrientViewTurnsTheViewAndItsShape)
{
    // The flags are global, so they go back to their defaults before OrientView runs.
    g_ShellFlags = ShellFlags{};
    auto view = std::make_shared<ui::View>(cg::MakeRect(0, 0, 375, 667));
    // Going from portrait to landscape swaps the sides of the bounds, 375 x 667 to 667 x 375,
    // besides setting the transform. The size is read from bounds because a view's frame already
    // includes its transform.
    OrientView(nullptr, view.get(), 3);
    EXPECT_TRUE(view->transform().nearlyEquals(TransformForOrientation(3)));
    EXPECT_NEAR(view->bounds().size.width, 667, 1e-9);
    EXPECT_NEAR(view->bounds().size.height, 375, 1e-9);
    OrientView(nullptr, view.get(), 4); // landscape to landscape keeps the shape
    EXPECT_NEAR(view->bounds().size.width, 667, 1e-9);
    // Back in portrait the sides swap again and the transform is the identity, so repeated turns
    // leave nothing behind.
    OrientView(nullptr, view.get(), 1);
    EXPECT_NEAR(view->bounds().size.width, 375, 1e-9);
    EXPECT_TRUE(view->transform().isIdentity());
}

TEST(ViewControllers, FixedControllersAndTheirMasks)
{
    // Declared before the app so that it is destroyed after it.
    auto host = MakeShellHost();
    OrvexAppController app;
    // Each mask is the bit numbered by the orientation: orientation 3 gives 1 << 3, which is 8.
    const std::pair<int, uint32_t> cases[] = {{1, 2}, {2, 4}, {3, 8}, {4, 16}};
    for (auto [o, mask] : cases)
    {
        auto vc = app.createRootViewControllerForOrientation(o);
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(vc->supportedInterfaceOrientations(), mask) << o;
        EXPECT_EQ(app.createRootViewControllerForOrientation(o), vc) << "made once and kept";
    }
    // The throw leaves the lambda before the inner comparison can be made, so what counts is the
    // message. The two creators word it differently: this one starts with a small "bad", the root
    // one with a capital.
    EXPECT_EQ(AssertionText([&] { EXPECT_EQ(app.createOrvexViewControllerForOrientation(5), nullptr); }),
              "bad UIInterfaceOrientation provided");
    EXPECT_EQ(AssertionText([&] { app.createRootViewControllerForOrientation(0); }),
              "Bad UIInterfaceOrientation provided");

    // The autorotating controller allows what the engine allows.
    fake_engine::Get().allowedOrientations = 0b1010; // 2 and 4
    auto automatic = app.createOrvexViewControllerDefault();
    EXPECT_EQ(automatic->supportedInterfaceOrientations(), (1u << 2) | (1u << 4));
    // The controller already exists here, so the assertion has to come from the query itself: the
    // setting is looked at each time the mask is asked for.
    fake_engine::Get().autorotation = false;
    EXPECT_EQ(AssertionText([&] { automatic->supportedInterfaceOrientations(); }),
              "OrvexDefaultViewController should be used only if orvex is set to autorotate");
}

TEST(ViewControllers, StatusBarComesFromInfoPlist)
{
    using plat::ns::PlistValue;
    struct Case
    {
        const char* name;
        PlistValue::Dictionary info;
        bool hidden;
        int style;
    };
    // Without a UIStatusBarHidden key the bar is hidden, which is why the two style cases expect
    // true as well. Style 1 needs the light content name; the default name, like an absent key,
    // gives 0.
    const Case cases[] = {
        {"absentHides", {}, true, 0},
        {"noShows", {{"UIStatusBarHidden", PlistValue::Bool(false)}}, false, 0},
        {"lightContent", {{"UIStatusBarStyle", PlistValue::String("UIStatusBarStyleLightContent")}}, true, 1},
        {"otherStyle", {{"UIStatusBarStyle", PlistValue::String("UIStatusBarStyleDefault")}}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own bundle and a new host, so no setting is carried over from the
        // case before.
        auto host = MakeShellHost("iPhone9,1", plat::GlMode::None, WriteTestBundle(PlistValue::MakeDictionary(c.info)));
        OrvexPortraitOnlyViewController vc;
        EXPECT_EQ(vc.prefersStatusBarHidden(), c.hidden);
        EXPECT_EQ(vc.preferredStatusBarStyle(), c.style);
    }
}

// A listener that counts the notifications it answers.
class CountingListener : public ViewControllerListener
{
public:
    using ViewControllerListener::ViewControllerListener;
    // An entry appears in the map only once its notification arrives, so comparing whole maps also
    // shows that nothing else was delivered.
    void onNotification(const plat::ns::Notification& n) override { ++counts[n.name]; }
    std::map<std::string, int> counts;
};

TEST(ViewControllers, ListenersReceiveOnlyWhatTheyAnswer)
{
    auto host = MakeShellHost();
    // The listener states which messages it answers. The did-appear and layout calls below are
    // sent as well, but must not reach it.
    CountingListener listener({"viewWillAppear:"});
    ShellRegisterViewControllerListener(&listener);
    OrvexLandscapeRightOnlyViewController vc;
    vc.viewWillAppear(false);
    vc.viewDidAppear(false);
    vc.viewWillLayoutSubviews();
    EXPECT_EQ(listener.counts, (std::map<std::string, int>{{"kOrvexViewWillAppear", 1}}));
    // The registry was given a bare pointer to a local object, so the listener is taken out before
    // its scope ends. The second viewWillAppear shows that the removal took effect, as the count
    // stays at 1.
    ShellUnregisterViewControllerListener(&listener);
    vc.viewWillAppear(false);
    EXPECT_EQ(listener.counts["kOrvexViewWillAppear"], 1);
}

// ---------------------------------------------------------------- engine requests

std::unique_ptr<plat::host::HeadlessHost> LaunchWithAutorotation(bool autorotation, const std::string& version = "")
{
    auto host = MakeShellHost("iPhone9,1", plat::GlMode::Egl, "/nonexistent-bundle", version);
    // The fake is set up before launch, so that the first reads of the engine's state already find
    // these values.
    fake_engine::Get().allowedApis = {3};
    // As the engine's start-up leaves it: the default orientation requested.
    fake_engine::Get().autorotation = autorotation;
    // This pending request is consumed too, so each test's count of EngineClearOrientationRequest
    // starts at one after launch.
    fake_engine::Get().orientationRequest = true;
    fake_engine::Get().requestedOrientation = autorotation ? 5 : 1;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning the host cannot do.
    EXPECT_TRUE(host->launch("OrvexAppController"));
    return host;
}

// Counts the log entries equal to the given text. The log includes the launch, so expected counts
// must allow for calls made there.
long Count(const std::string& call)
{
    const auto& calls = fake_engine::Calls();
    return long(std::count(calls.begin(), calls.end(), call));
}

TEST(OrientationRequests, FixedOrientationTurnsTheInterfaceOnce)
{
    auto host = LaunchWithAutorotation(false);
    OrvexAppController* app = GetAppController();
    ASSERT_EQ(app->interfaceOrientation(), 1);
    // typeid on a reference to a polymorphic object gives its dynamic type, so the comparison asks
    // for exactly this class and would reject one derived from it.
    const plat::ui::ViewController& portrait = *app->rootViewController();
    EXPECT_EQ(typeid(portrait), typeid(OrvexPortraitOnlyViewController));

    fake_engine::Get().orientationRequest = true;
    fake_engine::Get().requestedOrientation = 4;
    // The request is only a flag in the engine's state; the turn happens when a tick picks it up.
    host->runTicks(1);
    EXPECT_FALSE(fake_engine::Get().orientationRequest) << "cleared";
    const plat::ui::ViewController& landscape = *app->rootViewController();
    EXPECT_EQ(typeid(landscape), typeid(OrvexLandscapeLeftOnlyViewController));
    // The new controller must be the window's root as well as the app's, and must have taken over
    // the existing root view.
    EXPECT_EQ(app->window()->rootViewController(), app->rootViewController());
    EXPECT_EQ(app->rootViewController()->view(), app->rootView());
    EXPECT_EQ(app->interfaceOrientation(), 4);
    EXPECT_EQ(ui::Application::Shared().statusBarOrientation(), 4);
    // The window is measured in points and the engine's screen in pixels. At this device's scale
    // of 2, 667 points are 1334 pixels.
    EXPECT_EQ(app->window()->bounds().size, (cg::Size{667, 375}));
    EXPECT_EQ(fake_engine::Observed().lastScreenWidth, 1334);
    EXPECT_EQ(Count("EngineNotifyOrientationChanged"), 1);

    // The same request again changes nothing.
    fake_engine::Get().orientationRequest = true;
    fake_engine::Get().requestedOrientation = 4;
    host->runTicks(1);
    EXPECT_EQ(Count("EngineNotifyOrientationChanged"), 1);
    // One clear each for the launch, the turn and the repeated request: a request that changes
    // nothing still has to be cleared, or it would stay pending.
    EXPECT_EQ(Count("EngineClearOrientationRequest"), 3);
    host->terminate();
}

TEST(OrientationRequests, WithAutorotationTheRootStaysAndTheRequestIsCleared)
{
    auto host = LaunchWithAutorotation(true);
    OrvexAppController* app = GetAppController();
    auto root = app->rootViewController();
    // Slot 0 holds the autorotating controller; the fixed ones are found under their orientation,
    // 1 to 4.
    EXPECT_EQ(root, app->viewControllerForOrientation(0));
    fake_engine::Get().orientationRequest = true;
    fake_engine::Get().requestedOrientation = 5;
    host->runTicks(1);
    EXPECT_EQ(app->rootViewController(), root);
    // One clear for the launch and one for the request above, although neither the root nor the
    // orientation changed.
    EXPECT_EQ(Count("EngineClearOrientationRequest"), 2);
    EXPECT_EQ(Count("EngineNotifyOrientationChanged"), 0);
    host->terminate();
}

struct RotationCase
{
    const char* name;
    const char* systemVersion;
    int notifications; // will and did orientation notifications posted
};

TEST(OrientationRequests, DeviceRotationTurnsTheInterfaceAndTheContent)
{
    // From system version 8 on the turn goes through the size transition and posts neither
    // notification. Before that, the will and did callbacks post one each, which makes 2.
    const RotationCase cases[] = {{"transitionFrom8", "10.3.3", 0}, {"willDidBefore8", "7.1.2", 2}};
    for (const RotationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto host = LaunchWithAutorotation(true, c.systemVersion);
        CountingListener listener({"interfaceWillChangeOrientation:", "interfaceDidChangeOrientation:"});
        ShellRegisterViewControllerListener(&listener);
        OrvexAppController* app = GetAppController();
        ui::Application::Shared().rotateDevice(3); // device landscape left: interface landscape right
        host->runTicks(1);
        EXPECT_EQ(app->interfaceOrientation(), 3);
        // The interface and the view's content keep separate orientations, and both must have
        // followed the device within the same tick.
        EXPECT_EQ(app->orvexView()->contentOrientation(), 3);
        EXPECT_EQ(app->window()->bounds().size, (cg::Size{667, 375}));
        EXPECT_EQ(fake_engine::Observed().lastScreenWidth, 1334);
        EXPECT_EQ(fake_engine::Observed().lastScreenHeight, 750);
        int posted = 0;
        for (const auto& [name, n] : listener.counts)
            posted += n;
        EXPECT_EQ(posted, c.notifications);
        // The listener belongs to this pass of the loop, so it is unregistered before the pass
        // ends.
        ShellUnregisterViewControllerListener(&listener);
        host->terminate();
    }
}

// The launch turns the interface to an orientation the bundle supports before
// the engine starts: the game view starts in it, so the rendering surface is
// built once, at its final size, and never rebuilt for the turn.
TEST(OrientationRequests, SurfaceIsBuiltOnceInTheLaunchOrientation)
{
    using plat::ns::PlistValue;
    struct Case
    {
        const char* name;
        std::vector<const char*> orientations; // the bundle's supported orientations
        bool autorotation;
        int requested;   // the engine's requested orientation (5: automatic)
        int orientation; // the interface's orientation after launch
        uint32_t width, height;
    };
    // With both landscape orientations supported and automatic requested, the expected start is 3,
    // landscape right, the first in the list. The fixed cases request the one orientation their
    // bundle allows. Sizes are pixels, so landscape swaps 750 x 1334.
    const Case cases[] = {
        {"landscapeAutorotating",
         {"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"},
         true,
         5,
         3,
         1334,
         750},
        {"landscapeLeftFixed", {"UIInterfaceOrientationLandscapeLeft"}, false, 4, 4, 1334, 750},
        {"portraitFixed", {"UIInterfaceOrientationPortrait"}, false, 1, 1, 750, 1334},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlistValue::Array list;
        for (const char* o : c.orientations)
            list.push_back(PlistValue::String(o));
        PlistValue::Dictionary info = {{"UISupportedInterfaceOrientations", PlistValue::MakeArray(list)}};
        auto host = MakeShellHost("iPhone9,1", plat::GlMode::Egl, WriteTestBundle(PlistValue::MakeDictionary(info)));
        fake_engine::Get().allowedApis = {3};
        fake_engine::Get().autorotation = c.autorotation;
        fake_engine::Get().orientationRequest = true;
        fake_engine::Get().requestedOrientation = c.requested;
        ASSERT_TRUE(host->launch("OrvexAppController"));
        // Several frames run before the counts are read, so a rebuild in the first frames after
        // launch would show as a 2.
        host->runTicks(3);
        OrvexAppController* app = GetAppController();
        EXPECT_EQ(app->interfaceOrientation(), c.orientation);
        const DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
        // Stops the test here if there is no surface, because the next checks dereference it.
        ASSERT_NE(main.surface(), nullptr);
        EXPECT_EQ(main.surface()->renderWidth, c.width);
        EXPECT_EQ(main.surface()->renderHeight, c.height);
        // The system, target and depth parts of the surface are counted separately, so rebuilding
        // just one of them would be noticed.
        EXPECT_EQ(main.buildCounts().system, 1);
        EXPECT_EQ(main.buildCounts().target, 1);
        EXPECT_EQ(main.buildCounts().depth, 1);
        host->terminate();
    }
}
} // namespace

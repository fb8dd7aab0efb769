// The splash screen shown from launch until the game view replaces it, the
// launch image names, and the render-plugin delegates and application
// listeners.
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/SplashScreen.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace
{
namespace ui = plat::ui;
using plat::ns::PlistValue;

// Checks the name building alone, with sizes and settings passed in, so no host is needed.
TEST(LaunchImages, NamesByDeviceScreenAndOrientation)
{
    // Allows rotation but only portrait, so that a request for landscape has to fall back.
    SplashSettings rotating;
    rotating.rotates = true;
    rotating.portrait = true;
    SplashSettings landscapeOnly;
    landscapeOnly.rotates = true;
    landscapeOnly.landscapeLeft = landscapeOnly.landscapeRight = true;
    struct Case
    {
        const char* name;
        int idiom;
        double w, h, scale;
        bool ios7;
        int orientation;
        const SplashSettings* settings;
        const char* file;
    };
    // Default settings, without rotation; the rows using it expect names with no orientation part.
    const SplashSettings fixed;
    // The size decides more than the scale: 375 by 667 at scale 3 still gives an @2x name, while
    // 414 by 736 gives @3x. With ios7 false, both the version and the height part disappear.
    // Orientation 3 asked of portrait-only settings gives the same file as orientation 1.
    const Case cases[] = {
        {"zoomed667", 0, 375, 667, 3, true, 1, &fixed, "LaunchImage-800-667h@2x"},
        {"plus736Portrait", 0, 414, 736, 3, true, 1, &rotating, "LaunchImage-800-Portrait-736h@3x"},
        {"iPadLandscape", 1, 1024, 768, 2, true, 3, &landscapeOnly, "LaunchImage-700-Landscape@2x~ipad"},
        {"phone568", 0, 320, 568, 2, true, 1, &fixed, "LaunchImage-700-568h@2x"},
        {"oldPhone", 0, 320, 480, 2, false, 1, &fixed, "LaunchImage@2x"},
        {"landscapeAskedOfPortraitOnly", 0, 414, 736, 3, true, 3, &rotating, "LaunchImage-800-Portrait-736h@3x"},
    };
    // The orientation suffix is worked out first from the settings and then passed into the file
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(LaunchImageFileName(c.idiom, c.w, c.h, c.scale, c.ios7,
                                      SplashOrientationSuffix(c.orientation, *c.settings)),
                  c.file)
            << c.name;
    // Asset names are coarser than file names: the 667 height gets its own suffix, idiom 1 gives
    // the iPad name, and the 480 height keeps the plain one.
    EXPECT_EQ(LaunchImageAssetName(0, 375, 667), "LaunchImage~667h");
    EXPECT_EQ(LaunchImageAssetName(1, 768, 1024), "LaunchImage~iPad");
    EXPECT_EQ(LaunchImageAssetName(0, 320, 480), "LaunchImage");
}

// Follows the window's root controller: it is the splash controller after the launch and the app's
// own once the engine has started.
TEST(Splash, ShownFromLaunchUntilTheGameViewReplacesIt)
{
    const PlistValue info =
        PlistValue::MakeDictionary({{"Orvex_LoadingActivityIndicatorStyle", PlistValue::Integer(2)},
                                    {"UISupportedInterfaceOrientations",
                                     PlistValue::MakeArray({PlistValue::String("UIInterfaceOrientationPortrait")})}});
    // The bundle is written while the arguments are evaluated, so it is on disk before
    // MakeShellHost starts.
    auto host = MakeShellHost("iPhone9,1", plat::GlMode::Egl, WriteTestBundle(info, {"LaunchImage-800-667h@2x.png"}));
    fake_engine::Get().allowedApis = {3};
    // Launch only: the engine starts on the run loop's next pass.
    ASSERT_TRUE(ui::Application::Shared().launch("OrvexAppController"));
    OrvexAppController* app = GetAppController();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(app->window()->rootViewController().get(), SplashScreenController::Instance());
    // The mask has one bit per orientation number. Portrait is 1, so portrait alone is 1 shifted
    // by 1, which is 2.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 1u << 1);
    // No asset-catalog image: the bundle file (the PNG here is empty, so no image).
    EXPECT_EQ(SplashScreen::Instance()->lastImageName(), "LaunchImage-800-667h@2x");
    ASSERT_NE(SplashScreen::Instance()->imageView(), nullptr);
    ASSERT_NE(GetActivityIndicator(), nullptr);
    EXPECT_EQ(GetActivityIndicator()->activityIndicatorViewStyle(), 2);
    EXPECT_TRUE(GetActivityIndicator()->isAnimating());
    EXPECT_EQ(GetActivityIndicator()->superview(), SplashScreenView());
    EXPECT_FALSE(g_ShellFlags.engineStarted);

    // This single pass starts the engine, and by its end the splash view, its controller's place
    // in the window and the activity indicator must all be gone.
    host->runTicks(1);
    EXPECT_TRUE(g_ShellFlags.engineStarted);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenView(), nullptr);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_EQ(app->window()->rootViewController(), app->rootViewController());
    host->terminate();
}

// Runs the real path from Info.plist and device model to the settings, and compares both the
// settings and the mask the controller answers.
TEST(Splash, SettingsFromInfoPlistAndDevice)
{
    struct Case
    {
        const char* name;
        const char* model;
        std::vector<const char*> orientations;
        const char* storyboard; // "" for none
        bool rotates;
        bool usesStoryboard;
        // Kept apart from the mask, as the two can differ: the row with the storyboard name
        // "Launch" expects the default 1 although its mask holds landscape left alone.
        int defaultOrientation;
        uint32_t mask;
    };
    // Phones that do not rotate end up with a single orientation: portrait if listed, else
    // landscape right before landscape left. The iPhone7,1 row rotates and keeps the union, 2 + 8
    // = 10. Storyboards are used in the rows naming "LaunchScreen-iPhone" and not for "Launch".
    const Case cases[] = {
        {"landscapeLeftStoryboardOn568",
         "iPhone5,2",
         {"UIInterfaceOrientationLandscapeLeft"},
         "LaunchScreen-iPhone",
         false,
         true,
         4,
         1u << 4},
        {"otherStoryboardNameUsesImages",
         "iPhone5,2",
         {"UIInterfaceOrientationLandscapeLeft"},
         "Launch",
         false,
         false,
         1,
         1u << 4},
        {"portraitWinsOverLandscapeOnPhones",
         "iPhone9,1",
         {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"},
         "",
         false,
         false,
         1,
         1u << 1},
        {"plusRotates",
         "iPhone7,1",
         {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"},
         "",
         true,
         false,
         1,
         (1u << 1) | (1u << 3)},
        {"bothLandscapesKeepRight",
         "iPhone9,1",
         {"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"},
         "LaunchScreen-iPhone",
         false,
         true,
         3,
         1u << 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlistValue::Array list;
        for (const char* o : c.orientations)
            list.push_back(PlistValue::String(o));
        PlistValue::Dictionary info{{"UISupportedInterfaceOrientations", PlistValue::MakeArray(list)}};
        // The key is left out altogether when the row names no storyboard, rather than being set
        // to an empty value.
        if (*c.storyboard)
            info["UILaunchStoryboardName"] = PlistValue::String(c.storyboard);
        // Each pass has its own host and rewrites the same bundle folder, since the folder is
        // named after the test.
        auto host = MakeShellHost(c.model, plat::GlMode::None, WriteTestBundle(PlistValue::MakeDictionary(info)));
        auto window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
        window->makeKeyAndVisible();
        ShowSplashScreen(window);
        const SplashSettings& s = GetSplashSettings();
        EXPECT_EQ(s.rotates, c.rotates);
        EXPECT_EQ(s.usesStoryboard, c.usesStoryboard);
        EXPECT_EQ(s.defaultOrientation, c.defaultOrientation);
        EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), c.mask);
        // Hides the splash while its window and host still exist; both go out of scope at the end
        // of the pass.
        HideSplashScreen();
    }
}

// The style -1 means no indicator, while 0 is a real style and must not be mistaken for none.
TEST(Splash, ActivityIndicatorNeedsAStyle)
{
    auto host = MakeShellHost("iPhone9,1", plat::GlMode::None);
    auto parent = std::make_shared<ui::View>(plat::cg::MakeRect(0, 0, 100, 60));
    ShowActivityIndicator(parent.get(), -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    ShowActivityIndicator(parent.get(), 0);
    ASSERT_NE(GetActivityIndicator(), nullptr);
    // Layout is asked for directly because the run loop is not turned here. The centre of the 100
    // by 60 parent is (50, 30).
    GetActivityIndicator()->layoutSubviews();
    EXPECT_EQ(GetActivityIndicator()->center(), (plat::cg::Point{50, 30}));
    HideActivityIndicator();
    // Hiding must also detach the indicator from its parent, not merely forget it.
    EXPECT_TRUE(parent->subviews().empty());
}

// ---------------------------------------------------------------- plugin delegates

class Member : public RenderPluginDelegate
{
public:
    // The answered set goes to the base class, while the overrides below log regardless of it. A
    // call delivered to a member that did not list it therefore shows up in the log.
    explicit Member(std::set<std::string> answered, std::vector<std::string>* log, std::string name)
        : RenderPluginDelegate(std::move(answered)), m_Log(log), m_Name(std::move(name))
    {
    }
    void onFrameResolved() override { m_Log->push_back(m_Name + ".frame"); }
    void onAfterMainDisplaySurfaceRecreate() override { m_Log->push_back(m_Name + ".after"); }
    void willTerminate(const plat::ns::Notification&) override { m_Log->push_back(m_Name + ".terminate"); }
    void didBecomeActive(const plat::ns::Notification&) override { m_Log->push_back(m_Name + ".active"); }

private:
    // Borrowed, so the log must outlive the member; the tests declare it first.
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// The two members answer different calls, so the order and the prefixes in the log show who
// received what.
TEST(RenderPlugins, ArrayPassesEachCallToTheMembersThatAnswerIt)
{
    auto host = MakeShellHost("iPhone9,1", plat::GlMode::None);
    std::vector<std::string> log;
    auto frameOnly = std::make_shared<Member>(std::set<std::string>{kSelOnFrameResolved}, &log, "a");
    auto lifeCycle = std::make_shared<Member>(
        std::set<std::string>{kSelWillTerminate, kSelOnAfterMainDisplaySurfaceRecreate}, &log, "b");
    RenderPluginArrayDelegate array;
    array.setDelegateArray({frameOnly, lifeCycle});
    // Its address merely serves as a recognisable surface pointer, which the test compares and
    // does not read through.
    int surface = 0;
    array.mainDisplayInited(reinterpret_cast<OrvexDisplaySurfaceBase*>(&surface));
    EXPECT_EQ(array.mainDisplaySurface(), reinterpret_cast<OrvexDisplaySurfaceBase*>(&surface));
    EXPECT_EQ(frameOnly->mainDisplaySurface(), reinterpret_cast<OrvexDisplaySurfaceBase*>(&surface));

    // The first call reaches a alone and the second b alone, as each lists just one of the two.
    array.onFrameResolved();
    array.onAfterMainDisplaySurfaceRecreate();
    // The array registered itself for the life cycle; its members did not.
    auto& center = plat::ns::NotificationCenter::Default();
    // The array relays termination to b, once. No member answers becoming active, so that
    // notification leaves no entry and the log ends with three.
    center.post(ui::kApplicationWillTerminateNotification);
    center.post(ui::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(log, (std::vector<std::string>{"a.frame", "b.after", "b.terminate"}));

    // With no members, and even with a null surface, the calls must pass quietly and leave the log
    // at its three entries.
    RenderPluginArrayDelegate empty;
    empty.onFrameResolved();
    empty.mainDisplayInited(nullptr);
    EXPECT_EQ(log.size(), 3u);
}

TEST(RenderPlugins, ListenersAreRegisteredForWhatTheyAnswerAndDroppedWhenGone)
{
    auto host = MakeShellHost("iPhone9,1", plat::GlMode::None);
    auto& center = plat::ns::NotificationCenter::Default();
    // Other observers may already be registered, so the checks compare against this count instead
    // of fixed numbers.
    const size_t before = center.observerCount();
    std::vector<std::string> log;
    {
        // The inner block ends the listener's life while the notification centre lives on. The log
        // is declared outside it and stays valid.
        Member listener({kSelWillTerminate}, &log, "l");
        ShellRegisterAppDelegateListener(&listener);
        // The listener answers one notification and so gets a single registration, although it
        // overrides the handler for becoming active too.
        EXPECT_EQ(center.observerCount(), before + 1);
        center.post(ui::kApplicationDidBecomeActiveNotification);
        center.post(ui::kApplicationWillTerminateNotification);
    }
    // Nothing is unregistered by hand: destroying the listener has to remove its observer.
    EXPECT_EQ(center.observerCount(), before);
    // Posted after the listener is gone; a leftover registration would call into a dead object or
    // add a second entry.
    center.post(ui::kApplicationWillTerminateNotification);
    EXPECT_EQ(log, (std::vector<std::string>{"l.terminate"}));
}
} // namespace

// The application delegate's life cycle over the recording engine fake: what
// the shell asks of the engine, in which order, and when it presents.
#include "Classes/OrvexAppController.h"
#include "Classes/ShellFlags.h"
#include "platform/core/AssertionHandler.h"
#include "platform/darwin/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;
namespace ui = plat::ui;

Calls TakeCalls()
{
    Calls c = fake_engine::Calls();
    fake_engine::Calls().clear();
    return c;
}

long Count(const Calls& calls, const std::string& name)
{
    return long(std::count(calls.begin(), calls.end(), name));
}

TEST(ShellLifeCycle, LaunchFramesResignActivateTerminate)
{
    auto host = MakeShellHost();
    fake_engine::Get().allowedApis = {3, 2};
    fake_engine::Calls().clear();

    ASSERT_TRUE(host->launch("OrvexAppController"));
    // The engine starts on the first pass of the run loop after activation:
    // graphics, first scene, then the game view's two warm-up frames (the
    // first without present, waited for so that a graphics thread cannot
    // present it late), the display link and focus. At launch the
    // keyboard's two bars are kept from the engine's touches.
    EXPECT_EQ(TakeCalls(), (Calls{"PlayerStartupNoGraphics", "EngineSetViewTouchMode(0)", "EngineSetViewTouchMode(0)",
                                  "PlayerStartupGraphics", "PlayerStartFirstScene", "EngineFrameInput",
                                  "EngineRunFrame", "EngineWaitForRendering", "EngineBeforeRepaint", "EngineFrameInput",
                                  "EngineRunFrame", "EngineNotifyFocusChanged(1)"}));
    EXPECT_TRUE(g_ShellFlags.engineStarted);
    EXPECT_TRUE(g_ShellFlags.graphicsInited);
    EXPECT_EQ(host->presents(), 1);

    // No target frame rate: 30 fps, every second refresh, no input pumping.
    OrvexAppController* app = GetAppController();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->displayLink(), nullptr);
    EXPECT_EQ(app->displayLink()->frameInterval(), 2);
    EXPECT_FALSE(g_ShellFlags.inputPumpingEnabled);

    // A target set later does not change the interval.
    fake_engine::Get().targetFrameRate = 60;
    host->runTicks(10);
    Calls frames = TakeCalls();
    EXPECT_EQ(Count(frames, "EngineRunFrame"), 10);
    EXPECT_EQ(Count(frames, "EngineFrameInput"), 10);
    EXPECT_EQ(host->clock()->Refreshes(), 20);
    EXPECT_EQ(host->presents(), 11);
    EXPECT_EQ(app->displayLink()->frameInterval(), 2);

    ui::Application::Shared().resignActive();
    EXPECT_EQ(TakeCalls(), (Calls{"EngineNotifyFocusChanged(0)", "EnginePrepareForPause", "EngineBeforeRepaint",
                                  "EngineFrameInput", "EngineRunFrame", "OrvexPause(1)"}));
    // The extra frame is still shown: the pause message reaches scripts in it.
    EXPECT_EQ(host->presents(), 12);
    host->runTicks(3);
    EXPECT_EQ(Count(TakeCalls(), "EngineRunFrame"), 0);
    EXPECT_NE(app->snapshotView(), nullptr);

    ui::Application::Shared().becomeActive();
    EXPECT_EQ(TakeCalls(), (Calls{"EnginePrepareForResume", "OrvexPause(0)", "EngineNotifyFocusChanged(1)"}));
    host->runTicks(1);
    EXPECT_EQ(app->snapshotView(), nullptr);
    EXPECT_EQ(Count(TakeCalls(), "EngineRunFrame"), 1);
    EXPECT_EQ(host->presents(), 13);

    host->terminate();
    EXPECT_EQ(TakeCalls(), (Calls{"PlayerShutdown"}));
}

// The window's close asks the engine once it runs: a cancelled quit keeps
// the application and the engine going, a quit that stands terminates (the
// engine's shut-down then follows as for any terminate). Before the engine
// starts there is nothing to ask.
TEST(ShellLifeCycle, AWindowCloseAsksTheEngineWhetherTheQuitStands)
{
    auto host = MakeShellHost();
    fake_engine::Calls().clear();
    ASSERT_TRUE(host->launch("OrvexAppController"));
    ASSERT_TRUE(g_ShellFlags.engineStarted);
    TakeCalls();

    fake_engine::Get().quitStands = false;
    EXPECT_FALSE(ui::Application::Shared().requestTerminate());
    EXPECT_EQ(TakeCalls(), (Calls{"EngineRequestQuit"}));
    EXPECT_FALSE(ui::Application::Shared().isTerminating());
    host->runTicks(2);
    EXPECT_EQ(Count(TakeCalls(), "EngineRunFrame"), 2); // the frames go on

    fake_engine::Get().quitStands = true;
    EXPECT_TRUE(ui::Application::Shared().requestTerminate());
    EXPECT_EQ(TakeCalls(), (Calls{"EngineRequestQuit", "PlayerShutdown"}));
    EXPECT_TRUE(ui::Application::Shared().isTerminating());
}

TEST(ShellLifeCycle, AWindowCloseBeforeTheEngineStartsTerminatesWithoutAsking)
{
    auto host = MakeShellHost();
    fake_engine::Calls().clear();
    ASSERT_TRUE(ui::Application::Shared().launch("OrvexAppController"));
    // The engine starts on the run loop's first pass, which has not run.
    ASSERT_FALSE(g_ShellFlags.engineStarted);
    TakeCalls();
    fake_engine::Get().quitStands = false;
    EXPECT_TRUE(ui::Application::Shared().requestTerminate());
    EXPECT_EQ(Count(TakeCalls(), "EngineRequestQuit"), 0);
}

struct ResignCase
{
    const char* name;
    int backgroundBehavior;
    bool pausedByApplication;    // before resigning
    bool activateBeforeLoopRuns; // activation arrives before the queued snapshot step
    Calls onResign;
    Calls onActivate;
    bool snapshotShown;
};

const Calls kPausingResign = {"EngineNotifyFocusChanged(0)",
                              "EnginePrepareForPause",
                              "EngineBeforeRepaint",
                              "EngineFrameInput",
                              "EngineRunFrame",
                              "OrvexPause(1)"};
const Calls kResumingActivate = {"EnginePrepareForResume", "OrvexPause(0)", "EngineNotifyFocusChanged(1)"};

const ResignCase kResignCases[] = {
    {"behaviour0Pauses", 0, false, false, kPausingResign, kResumingActivate, true},
    {"behaviour1Pauses", 1, false, false, kPausingResign, kResumingActivate, true},
    {"behaviour2KeepsRunning",
     2,
     false,
     false,
     {"EngineNotifyFocusChanged(0)"},
     {"EngineNotifyFocusChanged(1)"},
     false},
    {"alreadyPausedStaysPaused",
     0,
     true,
     false,
     {"EngineNotifyFocusChanged(0)"},
     {"EngineNotifyFocusChanged(1)"},
     false},
    {"quickReturnShowsNoSnapshot", 0, false, true, kPausingResign, kResumingActivate, false},
};

void PrintTo(const ResignCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShellResign : public ::testing::TestWithParam<ResignCase>
{
};

TEST_P(ShellResign, PausesOnlyWhenTheSettingAndStateAllow)
{
    const ResignCase& c = GetParam();
    auto host = MakeShellHost();
    fake_engine::Get().appInBackgroundBehavior = c.backgroundBehavior;
    ASSERT_TRUE(host->launch("OrvexAppController"));
    host->runTicks(1);
    if (c.pausedByApplication)
        GetAppController()->setPaused(true);
    TakeCalls();

    ui::Application::Shared().resignActive();
    EXPECT_EQ(TakeCalls(), c.onResign);
    if (!c.activateBeforeLoopRuns)
        plat::ns::RunLoop::Main().runOnce();
    EXPECT_EQ(GetAppController()->snapshotView() != nullptr, c.snapshotShown && !c.activateBeforeLoopRuns);

    ui::Application::Shared().becomeActive();
    EXPECT_EQ(TakeCalls(), c.onActivate);
    plat::ns::RunLoop::Main().runOnce();
    EXPECT_EQ(GetAppController()->snapshotView(), nullptr);
    EXPECT_EQ(fake_engine::Get().pausedByApplication, c.pausedByApplication);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellResign, ::testing::ValuesIn(kResignCases),
                         [](const ::testing::TestParamInfo<ResignCase>& info) { return info.param.name; });

TEST(ShellLifeCycle, ASecondActivationBeforeStartSchedulesNothingMore)
{
    auto host = MakeShellHost();
    ui::Application& application = ui::Application::Shared();
    ASSERT_TRUE(application.launch("OrvexAppController"));
    application.resignActive();
    application.becomeActive();
    plat::ns::RunLoop::Main().runOnce();
    plat::ns::RunLoop::Main().runOnce();
    EXPECT_EQ(fake_engine::CallsStartingWith("PlayerStartupGraphics").size(), 1u);
    // Starting once more by hand is a programming error with a fixed message.
    try
    {
        GetAppController()->startOrvex(&application);
        ADD_FAILURE() << "no assertion";
    }
    catch (const plat::AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "[OrvexAppController startOrvex:] called after Orvex has been initialized");
    }
}

TEST(ShellLifeCycle, MemoryWarningAndLocalNotificationReachTheEngine)
{
    auto host = MakeShellHost();
    ASSERT_TRUE(host->launch("OrvexAppController"));
    TakeCalls();
    ui::Application::Shared().memoryWarning();
    GetAppController()->didReceiveLocalNotification(ui::Application::Shared(), "wake up");
    EXPECT_EQ(TakeCalls(), (Calls{"EngineNotifyLowMemory", "EngineQueueLocalNotification(wake up)"}));
}

// A launch from a local notification queues it for the scripts before the
// engine starts; a plain launch queues nothing.
TEST(ShellLifeCycle, ALaunchFromALocalNotificationQueuesIt)
{
    for (const bool fromNotification : {true, false})
    {
        SCOPED_TRACE(fromNotification);
        auto host = MakeShellHost();
        std::map<std::string, std::any> options;
        if (fromNotification)
            options[ui::kApplicationLaunchOptionsLocalNotificationKey] = std::string("harvest is in");
        TakeCalls();
        ASSERT_TRUE(host->launch("OrvexAppController", options));
        const Calls calls = TakeCalls();
        const auto queued = std::find(calls.begin(), calls.end(), "EngineQueueLocalNotification(harvest is in)");
        EXPECT_EQ(queued != calls.end(), fromNotification);
        if (fromNotification)
        {
            EXPECT_LT(queued - calls.begin(),
                      std::find(calls.begin(), calls.end(), "PlayerStartupNoGraphics") - calls.begin())
                << "queued before the engine starts";
        }
        host->terminate();
    }
}

TEST(ShellLifeCycle, AnOpenedURLIsPostedWithTheKeysThatHaveValues)
{
    auto host = MakeShellHost();
    ASSERT_TRUE(host->launch("OrvexAppController"));
    OrvexAppController* app = GetAppController();
    std::vector<plat::ns::Notification> posted;
    const int owner = 0;
    plat::ns::NotificationCenter::Default().addObserver(&owner, "kOrvexOnOpenURL", nullptr,
                                                        [&](const plat::ns::Notification& n) { posted.push_back(n); });
    const std::string source = "com.example.mail";
    const std::any annotation = std::string("note");
    struct Case
    {
        const std::string* source;
        const std::any* annotation;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {&source, &annotation, {"annotation", "sourceApplication", "url"}},
        {nullptr, &annotation, {"annotation", "url"}},
        {nullptr, nullptr, {"url"}},
    };
    for (const Case& c : cases)
    {
        posted.clear();
        EXPECT_TRUE(app->openURL(ui::Application::Shared(), "orvex://open", c.source, c.annotation));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].object, app);
        std::vector<std::string> keys;
        for (const auto& [key, value] : posted[0].userInfo)
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(std::any_cast<std::string>(posted[0].userInfo.at("url")), "orvex://open");
        if (c.source)
        {
            EXPECT_EQ(std::any_cast<std::string>(posted[0].userInfo.at("sourceApplication")), source);
        }
    }
    plat::ns::NotificationCenter::Default().removeObserver(&owner);
    host->terminate();
}
} // namespace

// The player from launch to exit in this process, driven tick by tick by the
// headless host: the API choice, the frame clock, a touch, resign and
// activate with the preferences saved, and the shut-down.
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/main.h"
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "engine/player/startup/PlayerStartup.h"
#include "platform/core/ExitProcess.h"
#include "platform/darwin/Clock.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "tests/e2e/E2eSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(e2e, LaunchFramesTouchPauseQuit)
{
    const std::string bundle = MakeTempDir("bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
    const std::string home = MakeTempDir("home");

    plat::HostConfig config = plat::HostConfig::Headless();
    config.bundle = bundle;
    config.home = home;
    ASSERT_TRUE(plat::DeviceProfile::Named("iPhone9,1", &config.device));
    plat::host::HeadlessHost host(config);
    plat::SetExitProcessHook(&plat::ThrowingExitHook);

    ::testing::internal::CaptureStdout();
    char program[] = "orvex-player";
    char* argv[] = {program, nullptr};
    ShellPreMain(1, argv);
    ASSERT_TRUE(host.launch("OrvexAppController"));

    // Metal is not on this device: the second allowed API, OpenGL ES 3, wins.
    EXPECT_EQ(OrvexSelectedRenderingAPI(), apiOpenGLES3);
    ASSERT_NE(GetAppController(), nullptr);
    ASSERT_NE(GetAppController()->displayLink(), nullptr);
    // No script target frame rate: 30 fps, every second refresh, no pumping.
    EXPECT_EQ(GetAppController()->displayLink()->frameInterval(), 2);
    EXPECT_FALSE(g_ShellFlags.inputPumpingEnabled);

    host.runTicks(4);
    host.touchDown(0, {100, 200});
    host.runTicks(1);
    Touch t;
    ASSERT_EQ(GetTouchCount(), 1u);
    ASSERT_TRUE(GetTouch(0, &t));
    EXPECT_EQ(t.phase, kTouchBegan);
    // 750x1334 pixels, y up.
    EXPECT_FLOAT_EQ(t.position.x, 200);
    EXPECT_FLOAT_EQ(t.position.y, 934);
    host.touchUp(0, {100, 200});
    host.runTicks(1);
    ASSERT_TRUE(GetTouch(0, &t));
    EXPECT_EQ(t.phase, kTouchEnded);
    host.runTicks(1);
    EXPECT_EQ(GetTouchCount(), 0u);

    // Resign: one more frame carries the pause message, then the player
    // pauses and the preferences are written.
    const int64_t framesBeforeResign = GetEngineFrameCount();
    plat::ui::Application::Shared().resignActive();
    EXPECT_EQ(GetEngineFrameCount(), framesBeforeResign + 1);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    EngineEntryPointState state = GetEngineEntryPointState();
    EXPECT_FALSE(state.deferredPause);
    EXPECT_FALSE(state.pauseMessageSuppressed);
    EXPECT_TRUE(FileExists(home + "/Library/Preferences/org.orvex.sample.plist"));
    host.runTicks(1);
    EXPECT_EQ(GetEngineFrameCount(), framesBeforeResign + 1);

    // Activate: resumed at once, the resume message waits for the next frame.
    plat::ui::Application::Shared().becomeActive();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(GetEngineEntryPointState().deferredResume);
    host.runTicks(2);
    EXPECT_FALSE(GetEngineEntryPointState().deferredResume);

    // Ten ticks: twenty refreshes; the two warm-up frames of the game view,
    // one per tick while active and the extra one at resign; one present
    // per frame except the first warm-up one.
    EXPECT_EQ(host.tick(), 10);
    EXPECT_EQ(host.clock()->Refreshes(), 20);
    EXPECT_EQ(GetEngineFrameCount(), 12);
    EXPECT_EQ(host.presents(), 11);

    host.terminate();
    EXPECT_FALSE(IsPlayerEarlyInitialized());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const size_t launched = out.find("-> applicationDidFinishLaunching()\n");
    const size_t active = out.find("-> applicationDidBecomeActive()\n");
    const size_t version = out.find("Initialize engine version: 7.3.0f1 (");
    const size_t terminated = out.find("-> applicationWillTerminate()\n");
    ASSERT_NE(launched, std::string::npos) << out;
    ASSERT_NE(active, std::string::npos) << out;
    ASSERT_NE(version, std::string::npos) << out;
    ASSERT_NE(terminated, std::string::npos) << out;
    EXPECT_LT(launched, active);
    EXPECT_LT(active, version);
    EXPECT_EQ(out.find("intialization failed"), std::string::npos) << out;
}
} // namespace

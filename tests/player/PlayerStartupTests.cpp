/*
 * Takes the player through its start, a few frames and its stop on bundles generated for the test,
 * and checks what the stages load, print and signal. The calls build on each other: early
 * initialisation, the stage without graphics, the device, the graphics stage, and then shut-down,
 * device destruction and final cleanup. Describe and Make produce the bundle, while the fixture
 * turns engine events into names in s_Events. The engine's state belongs to the process, so one
 * start has to be shut down before the next begins.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "platform/core/ExitProcess.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/datagen/Bundle.h"

namespace
{
// Event names in the order they fired. The callbacks are plain function pointers that can capture
// nothing, so the list lives at namespace scope.
std::vector<std::string> s_Events;

void UsableBuildSettings(Object& manager)
{
    // The cast is unchecked, so this function may run only for the build settings manager.
    BuildSettings& build = static_cast<BuildSettings&>(manager);
    build.scenes = {core::string("Assets/Scenes/Title.orvex"), core::string("Assets/Scenes/Town.orvex")};
    build.m_Version = "7.3.0f1";
    build.m_GraphicsAPIs = {11, 8};
}

BundleDescription Describe(BundleFault fault = kBundleFaultNone, const char* buildVersion = "7.3.0f1")
{
    BundleDescription d;
    d.fault = fault;
    // The lambda keeps the pointer and not the characters, so buildVersion must stay alive until
    // the override has run; the callers pass string literals.
    d.managerOverrides[kManagerBuildSettings] = [buildVersion](Object& m)
    {
        UsableBuildSettings(m);
        // Written after UsableBuildSettings, which sets 7.3.0f1 itself and would overwrite the
        // caller's version.
        static_cast<BuildSettings&>(m).m_Version = buildVersion;
    };
    // Read back after the graphics stage, whereas the player settings below are already checked
    // after the stage before it.
    d.managerOverrides[kManagerTimeManager] = [](Object& m) { static_cast<TimeManager&>(m).SetFixedDeltaTime(0.01f); };
    d.managerOverrides[kManagerPlayerSettings] = [](Object& m)
    { static_cast<PlayerSettings&>(m).defaultScreenOrientation = 1; };
    return d;
}

class PlayerStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        s_Events.clear();
        EngineEventCallbacks& events = GetEngineEventCallbacks();
        events.playerInitNoGraphicsDone().Register(+[] { s_Events.push_back("no graphics done"); });
        events.engineGraphicsInitialized().Register(+[] { s_Events.push_back("graphics initialized"); });
        events.playerInitGraphicsDone().Register(+[] { s_Events.push_back("graphics done"); });
        events.beforeFirstSceneLoad().Register(+[] { s_Events.push_back("before first scene"); });
        events.beforePlayerShutdown().Register(+[] { s_Events.push_back("before shutdown"); });
    }
    // Runs after a failed ASSERT too, which leaves the test early. Some tests have already shut
    // down by themselves, so these calls must also work on an engine that is no longer running.
    void TearDown() override
    {
        // The glue's shut-down order, so a later start-up in this process runs again.
        ShutdownPlayerEngine(true);
        DestroyGfxDevice();
        PlayerFinalCleanup();
        GetEngineEventCallbacks().Clear();
    }

    // Uses EXPECT because a fatal assertion can't stand in a function that returns a value. On
    // failure the caller gets null and has to stop with its own ASSERT.
    std::unique_ptr<TemporaryBundle> Make(const BundleDescription& d)
    {
        std::string error;
        auto bundle = MakeBundle(d, &error);
        EXPECT_NE(bundle, nullptr) << error;
        return bundle;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so start-up and shut-down
    // both run on virtual time.
    VirtualClock clock;
};

TEST_F(PlayerStartupTest, ABundleStartsInOrderAndRunsFrames)
{
    auto bundle = Make(Describe());
    ASSERT_NE(bundle, nullptr);
    ConsoleCapture console;

    PlayerEarlyInitialize();
    ASSERT_TRUE(IsPlayerEarlyInitialized());
    ASSERT_TRUE(
        PlayerInitEngineNoGraphics(core::string(bundle->DataPath().c_str()), core::string(bundle->Path().c_str())));
    EXPECT_NE(console.text.find("Player data archive not found at `" + bundle->DataPath() +
                                "/data.orvexhub`, using local filesystem\n"),
              std::string::npos)
        << console.text;
    // The settings managers are in; the rest waits for the graphics stage.
    ASSERT_NE(GetBuildSettingsIfLoaded(), nullptr);
    // The level answers with this name, not with the scene path that UsableBuildSettings stored.
    EXPECT_EQ(GetBuildSettings().GetLevelName(1), core::string("level1"));
    EXPECT_EQ(GetBuildSettings().m_GraphicsAPIs, std::vector<int32_t>({11, 8}));
    ASSERT_NE(GetPlayerSettingsIfExists(), nullptr);
    EXPECT_EQ(GetPlayerSettingsIfExists()->defaultScreenOrientation, 1);
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    EXPECT_EQ(GetInputManager().GetAxes().size(), 18u);
    ASSERT_NE(GetQualitySettingsIfLoaded(), nullptr);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);

    // No device without a rendering API; the shell hears nothing then.
    const int gfxInited = GetShellCalls().gfxInited;
    GetShellCalls().renderingAPI = 0;
    EXPECT_FALSE(CreateGfxDevice());
    EXPECT_FALSE(IsGfxDeviceCreated());
    GetShellCalls().renderingAPI = 3;
    ASSERT_TRUE(CreateGfxDevice());
    EXPECT_EQ(GetShellCalls().gfxInited, gfxInited + 1) << "the shell hears that graphics exist";
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_NE(console.text.find("Initialize engine version: 7.3.0f1 ("), std::string::npos) << console.text;
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    EXPECT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.01f);

    // A second graphics initialisation does nothing.
    const size_t printed = console.text.size();
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(console.text.size(), printed);

    EXPECT_EQ(BeginFirstSceneLoad(false), nullptr) << "a synchronous load answers no operation";
    EXPECT_EQ(s_Events, std::vector<std::string>(
                            {"no graphics done", "graphics initialized", "graphics done", "before first scene"}));

    // The clocks restarted with the first scene: the first frame holds game
    // time, the next takes the after-pause step.
    const int presents = GetShellCalls().presents;
    clock.Advance(0.5);
    SetRenderingEnabled(true);
    PlayerLoop();
    EXPECT_EQ(GetTimeManager().GetCurTime(), 0.0);
    // Another half second of real time passes, yet game time moves from 0 to 0.02, because the
    // after-pause step has a fixed length at scale 1.
    clock.Advance(0.5);
    PlayerLoop();
    EXPECT_NEAR(GetTimeManager().GetCurTime(), 0.02, 1e-6);
    EXPECT_EQ(GetShellCalls().presents - presents, 2);

    // Shut down here and not just in TearDown, so that the last event and the missing input
    // manager can be checked.
    ShutdownPlayerEngine(true);
    EXPECT_EQ(s_Events.back(), "before shutdown");
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
    DestroyGfxDevice();
    PlayerFinalCleanup();
    EXPECT_FALSE(IsPlayerEarlyInitialized());
}

// A device that notes, when asked to finish its commands, whether the
// engine's objects (the input manager among them) were still there.
int s_FinishCalls = 0;
bool s_InputManagerAtFinish = false;
class FinishRecordingDevice : public GfxDevice
{
public:
    void FinishCommands() override
    {
        ++s_FinishCalls;
        // The input manager's pointer becomes null when the shut-down destroys the objects, so a
        // non-null pointer here proves that they still existed.
        s_InputManagerAtFinish = GetInputManagerPtr() != nullptr;
    }
};
GfxDevice* MakeFinishRecordingDevice()
{
    return NewWithLabel(FinishRecordingDevice, kMemGfxDevice);
}

TEST_F(PlayerStartupTest, ShutDownFinishesTheDevicesWorkBeforeTheObjectsGo)
{
    auto bundle = Make(Describe());
    ASSERT_NE(bundle, nullptr);
    ConsoleCapture console;
    s_FinishCalls = 0;
    s_InputManagerAtFinish = false;
    SetGfxDeviceFactory(MakeFinishRecordingDevice);
    PlayerEarlyInitialize();
    ASSERT_TRUE(
        PlayerInitEngineNoGraphics(core::string(bundle->DataPath().c_str()), core::string(bundle->Path().c_str())));
    GetShellCalls().renderingAPI = 3;
    // The result is kept and the null device's factory put back before the check: a failing
    // ASSERT_TRUE returns at once and would leave the recording factory installed for later tests.
    const bool created = CreateGfxDevice();
    SetGfxDeviceFactory(MakeNullGfxDevice);
    ASSERT_TRUE(created);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    // Start-up has not asked the device to finish, so the single call counted below belongs to the
    // shut-down.
    EXPECT_EQ(s_FinishCalls, 0);

    ShutdownPlayerEngine(true);
    EXPECT_EQ(s_FinishCalls, 1);
    EXPECT_TRUE(s_InputManagerAtFinish) << "the device finished after the objects were destroyed";
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
    DestroyGfxDevice();
    PlayerFinalCleanup();
}

TEST_F(PlayerStartupTest, BrokenBundlesFailTheStartWithTheirLine)
{
    struct Case
    {
        BundleFault fault;
        std::string line; // "%DATA%" stands for the data path
    };
    const Case cases[] = {
        {kBundleFaultMissingGlobalGameManagers, "No GlobalGameManagers file was found at %DATA%, quitting player!\n"},
        {kBundleFaultHeaderVersion18,
         "PlayerInitEngineNoGraphics settings: Failed to load 'globalgamemanagers' because its serialized file version "
         "is higher than what this version of Orvex supports.\n"},
    };
    for (const Case& c : cases)
    {
        auto bundle = Make(Describe(c.fault));
        ASSERT_NE(bundle, nullptr);
        std::string line = c.line;
        // The data path is known only once the bundle exists, so it is filled in here; 6 is the
        // length of the placeholder. The header version line has none and stays as it is.
        if (size_t at = line.find("%DATA%"); at != std::string::npos)
            line.replace(at, 6, bundle->DataPath());
        {
            ConsoleCapture console;
            PlayerEarlyInitialize();
            EXPECT_FALSE(PlayerInitEngineNoGraphics(core::string(bundle->DataPath().c_str()),
                                                    core::string(bundle->Path().c_str())));
            EXPECT_NE(console.text.find(line), std::string::npos) << console.text;
            EXPECT_EQ(GetBuildSettingsIfLoaded(), nullptr) << "no manager was loaded";
        }
        // The list isn't cleared between cases and may hold other events, so one name is counted
        // instead of expecting an empty list.
        EXPECT_EQ(std::count(s_Events.begin(), s_Events.end(), "no graphics done"), 0);
        // The start failed before a device was created, so there is none to destroy between the
        // two calls.
        ShutdownPlayerEngine(true);
        PlayerFinalCleanup();
    }
}

int s_IncompatibleCalls = 0;
// The bundle of the death test's own process, which leaves through the
// process's one way out (no destructors) with the bundle's owner still on the
// stack: the exit hook removes it on the way out.
std::string s_ExitingBundle;

TEST_F(PlayerStartupTest, BuildSettingsOlderThanTheOldestReadableVersionEndTheProcess)
{
    struct Case
    {
        const char* version;
        bool incompatible;
    };
    // 5.0.0a1 is still accepted and 4.7.2f1 is refused. Text that can't be read as a version is
    // refused as well, not let through.
    for (const Case& c : {Case{"4.7.2f1", true}, Case{"5.0.0a1", false}, Case{"not a version", true}})
    {
        auto bundle = Make(Describe(kBundleFaultNone, c.version));
        ASSERT_NE(bundle, nullptr);
        s_IncompatibleCalls = 0;
        // With a handler installed, a refused build is reported to it and the process lives on,
        // which lets the loop go through its cases.
        SetIncompatibleBuildHandler([] { ++s_IncompatibleCalls; });
        LogCapture log;
        PlayerEarlyInitialize();
        PlayerInitEngineNoGraphics(core::string(bundle->DataPath().c_str()), core::string(bundle->Path().c_str()));
        EXPECT_EQ(s_IncompatibleCalls, c.incompatible ? 1 : 0) << c.version;
        EXPECT_EQ(log.Take().find("Incompatible build settings.\n") != std::string::npos, c.incompatible) << c.version;
        // Back to the default, which the death test below depends on.
        SetIncompatibleBuildHandler(nullptr);
        ShutdownPlayerEngine(true);
        PlayerFinalCleanup();
    }

    // Without a handler of its own the player ends with exit code 1.
    auto old = Make(Describe(kBundleFaultNone, "4.7.2f1"));
    ASSERT_NE(old, nullptr);
    // In this style the child process runs the test program anew and repeats this test up to
    // EXPECT_EXIT. It therefore makes a bundle of its own, which the parent's owner knows nothing
    // about.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit with code 0 at the end of the block is reached only if the player did not end by
    // itself, and it then fails the check for code 1.
    EXPECT_EXIT(
        {
            s_ExitingBundle = old->Path();
            plat::SetExitProcessHook(
                [](int)
                {
                    // The overload with an error code keeps a failed removal from throwing while
                    // the process is on its way out.
                    std::error_code ignored;
                    std::filesystem::remove_all(s_ExitingBundle, ignored);
                });
            PlayerEarlyInitialize();
            PlayerInitEngineNoGraphics(core::string(old->DataPath().c_str()), core::string(old->Path().c_str()));
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}
} // namespace

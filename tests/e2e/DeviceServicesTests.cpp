// The player with the phone's other inputs and services, driven by the host
// script: motion samples and game controllers reaching the engine's input,
// the on-screen keyboard typed into, Game Center submissions recorded.
#include "Classes/main.h"
#include "engine/platform-ios/input/KeyboardParams.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/player/input/InputManager.h"
#include "gamecenter/GameCenterPlatform.h"
#include "platform/core/HostConfig.h"
#include "platform/gamekit/Backend.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/TextInput.h"
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace OrvexEngine::SocialPlatforms::GameCenter;

namespace
{
// A player launched on the sample bundle with a script.
struct Player
{
    // Builds everything the player needs before starting it: a fresh fixture bundle, a home folder
    // and the script file. The host takes the finished configuration, then prepare, ShellPreMain
    // and launch follow in that order. The checks are EXPECTs because a fatal googletest assertion
    // cannot be used in a constructor, so a failed step is recorded and the next one still runs.
    explicit Player(const std::string& script, const FixtureOptions& options = {}, const std::string& gameCenter = "")
    {
        bundle = MakeTempDir("bundle");
        EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
        config = plat::HostConfig::Headless();
        config.bundle = bundle;
        config.home = MakeTempDir("home");
        config.gameCenter = gameCenter;
        config.script = MakeTempDir("script") + "/input.txt";
        EXPECT_TRUE(WriteFile(config.script, script));
        host = std::make_unique<plat::host::HeadlessHost>(config);
        std::string error;
        EXPECT_TRUE(host->prepare(&error)) << error;
        // A writable array, since argv holds plain char pointers. The null entry ends the list and
        // is not counted in the 1 passed below.
        char program[] = "orvex-player";
        char* argv[] = {program, nullptr};
        ShellPreMain(1, argv);
        EXPECT_TRUE(host->launch("OrvexAppController"));
    }
    // Ends the player here so that a test left early by a failed ASSERT still terminates it.
    ~Player() { host->terminate(); }

    std::string bundle;
    plat::HostConfig config;
    std::unique_ptr<plat::host::HeadlessHost> host;
};

// Turns the name into a key and asks the input manager for its state at this moment, so the answer
// can change with each tick the host runs.
bool KeyHeld(const char* name)
{
    return GetInputManager().GetKey(StringToKey(core::string(name)));
}

TEST(e2e, MotionAndControllersReachTheEngineInput)
{
    FixtureOptions options;
    options.accelerometerFrequency = 60;
    // The leading number is the host tick at which a line takes effect. The controller is
    // connected a tick before its button and stick are used, and the pause comes two ticks after
    // those.
    Player p("2 accel 0.5 -0.25 0.125\n"
             "2 pad connect 0 extended\n"
             "3 pad 0 button A 1\n"
             "3 pad 0 axis leftx 0.5\n"
             "5 pad 0 pause\n",
             options);
    ASSERT_TRUE(p.host->runUntil([] { return KeyHeld("joystick 1 button 14"); }, 20));
    EXPECT_TRUE(KeyHeld("joystick button 14"));
    // Axis 0 carries the script's leftx value unchanged. Button A appears twice, as button 14 and
    // as axis 14, where the pressed value 1 reads 1.0.
    EXPECT_FLOAT_EQ(GetInputManager().GetJoystickAxis(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(GetInputManager().GetJoystickAxis(1, 14), 1.0f);
    // Samples arrive from the motion queue's thread, in portrait as sensed.
    float last[3];
    GetLastAcceleration(last);
    // The three values differ in size and one is negative, so swapped axes or a lost sign would
    // show.
    EXPECT_FLOAT_EQ(last[0], 0.5f);
    EXPECT_FLOAT_EQ(last[1], -0.25f);
    EXPECT_FLOAT_EQ(last[2], 0.125f);
    AccelerometerSample samples[kMaxAccelerometerSamples];
    EXPECT_GT(GetAccelerometerSamples(samples, kMaxAccelerometerSamples), 0);

    // The pause button shows as button 0 for exactly one frame.
    ASSERT_TRUE(p.host->runUntil([] { return KeyHeld("joystick 1 button 0"); }, 20));
    // The script has no release line for the pause, so one more tick has to clear the button
    // without further input.
    p.host->runTicks(1);
    EXPECT_FALSE(KeyHeld("joystick 1 button 0"));
}

TEST(e2e, KeyboardOpenedAndTypedIntoThroughTheScript)
{
    // The field starts as "Hi". Typing makes it "Hiabc", the backspace "Hiab" and the last key
    // "Hiabd".
    Player p("4 key type \"abc\"\n"
             "5 key backspace\n"
             "6 key type \"d\"\n"
             "8 key done\n");
    p.host->runTicks(1);
    KeyboardParams params;
    KeyboardParams::Set(params, "Hi", 0, true, false, false, false, "Your name");
    // Shown by the next repaint, not from the request.
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(plat::ui::Keyboard::IsVisible());
    p.host->runTicks(1);
    EXPECT_TRUE(plat::ui::Keyboard::IsVisible());
    // Stops as soon as the text is complete, after tick 6 but before the script's "done" at tick
    // 8. That is why the keyboard can still be expected not to be done below.
    ASSERT_TRUE(p.host->runUntil([] { return KeyboardGetText() == CoreString("Hiabd"); }, 10));
    int32_t start = -1, length = -1;
    KeyboardGetSelection(&start, &length);
    // The text has five characters, so a start of 5 with length 0 is a caret at its end.
    EXPECT_EQ(start, 5);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(KeyboardIsDone());
    ASSERT_TRUE(p.host->runUntil([] { return KeyboardIsDone(); }, 10));
    // Finishing closes the keyboard without counting as a cancel, and the typed text can still be
    // read afterwards.
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), CoreString("Hiabd"));
}

// The results of all callbacks in the order they arrive. Nothing clears the list, so the counts
// waited for run on: 1 after signing in, 4 after the three reports.
std::vector<std::string>& Delivered()
{
    static std::vector<std::string> s;
    return s;
}

TEST(e2e, GameCenterSubmissionsRecorded)
{
    const std::string dir = MakeTempDir("gamecenter");
    ASSERT_TRUE(WriteFile(dir + "/gc.json", R"({"available": true, "authenticate": "ok",
        "player": {"alias": "Me", "playerID": "G:1"},
        "achievements": [{"identifier": "first", "percentComplete": 50}],
        "leaderboards": [{"identifier": "board", "title": "Best", "scores": []}]})"));
    Player p("", {}, dir + "/gc.json");
    GameCenterPlatform::ResetState();
    GameCenterPlatform::Authenticate(zaltro::BindLambda<AuthenticateCallback>(
        [](bool ok, Ref<System::String>) { Delivered().push_back(ok ? "signed in" : "refused"); }));
    // GameKit answers on its own thread; the player loop's Game Center step
    // delivers on the main thread, one callback per frame.
    auto delivered = [](size_t n)
    {
        // Captures n by value because the returned predicate outlives the call that made it. It
        // lets GameKit's thread finish first, so that the next frame has an answer to deliver.
        return [n]
        {
            plat::gamekit::WaitUntilIdle();
            return Delivered().size() == n;
        };
    };
    ASSERT_TRUE(p.host->runUntil(delivered(1), 60));
    // One recorder serves all three calls, so the list shows how many succeeded but not which call
    // each entry belongs to.
    auto recorder = zaltro::BindLambda<BoolCallback>([](bool ok) { Delivered().push_back(ok ? "ok" : "failed"); });
    GameCenterPlatform::Internal_ReportProgress(System::String::FromUtf8("first"), 75, recorder);
    GameCenterPlatform::Internal_ReportScore(1234, System::String::FromUtf8("board"), recorder);
    GameCenterPlatform::ResetAllAchievements(recorder);
    ASSERT_TRUE(p.host->runUntil(delivered(4), 60)) << ::testing::PrintToString(Delivered());
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"signed in", "ok", "ok", "ok"}));

    std::vector<std::string> ops;
    for (const std::string& line : ReadLines(p.config.home + "/GameCenter/submissions.jsonl"))
    {
        EXPECT_NE(line.find("\"tick\":"), std::string::npos) << line;
        // The closing quote is part of the search text, so only a whole operation name matches. A
        // line with another operation adds nothing.
        for (const char* op : {"reportAchievement", "reportScore", "resetAchievements"})
            if (line.find(std::string("\"op\":\"") + op + "\"") != std::string::npos)
                ops.push_back(op);
    }
    // The progress report first loads the achievements to build its cache,
    // so its line may come after the others.
    std::sort(ops.begin(), ops.end());
    // The expected names are in sorted order to match the sort above, not in the order of the
    // calls.
    EXPECT_EQ(ops, (std::vector<std::string>{"reportAchievement", "reportScore", "resetAchievements"}));
    EXPECT_NE(ReadFile(p.config.home + "/GameCenter/submissions.jsonl").find("\"value\":1234"), std::string::npos);
}
} // namespace

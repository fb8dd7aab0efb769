// Pause and resume around resign and activation, on a started player: the
// pause message is held back for the next frame, and a pending message of the
// other kind blocks a new one, so scripts always see pause and resume in the
// order they happened.
#include "Classes/main.h"
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "platform/core/HostConfig.h"
#include "platform/host/HeadlessHost.h"
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum class Op
{
    PrepareForPause,
    PrepareForResume,
    Pause,
    Resume,
    Frame, // the platform-events step of one player-loop frame
};

// Pause state, then the flags: P deferred pause, R deferred resume, S message suppressed.
std::string Describe()
{
    EngineEntryPointState s = GetEngineEntryPointState();
    std::string out = std::to_string(GetPlayerPauseState());
    out += s.deferredPause ? "P" : "-";
    out += s.deferredResume ? "R" : "-";
    out += s.pauseMessageSuppressed ? "S" : "-";
    return out;
}

void Apply(Op op)
{
    switch (op)
    {
    case Op::PrepareForPause:
        EnginePrepareForPause();
        break;
    case Op::PrepareForResume:
        EnginePrepareForResume();
        break;
    case Op::Pause:
        OrvexPause(1);
        break;
    case Op::Resume:
        OrvexPause(0);
        break;
    case Op::Frame:
        ProcessDeferredPlatformEvents();
        break;
    }
}

struct Step
{
    Op op;
    const char* after;
};

struct Case
{
    const char* name;
    bool startPaused;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"resignInTheUsualOrder", false, {{Op::PrepareForPause, "0P-S"}, {Op::Frame, "0--S"}, {Op::Pause, "2---"}}},
    {"resignWhileAlreadyPausedDoesNothing", true, {{Op::PrepareForPause, "2---"}, {Op::Pause, "2---"}}},
    {"activationDeliversResumeAtTheNextFrame",
     true,
     {{Op::PrepareForResume, "2-RS"}, {Op::Resume, "0-R-"}, {Op::Frame, "0---"}}},
    {"resignBeforeAnyFrameSinceActivation",
     true,
     {{Op::PrepareForResume, "2-RS"},
      {Op::Resume, "0-R-"},
      {Op::PrepareForPause, "0-R-"},
      {Op::Frame, "0---"},
      {Op::Pause, "2---"}}},
    {"resumeWhileRunningDoesNothing", false, {{Op::PrepareForResume, "0---"}, {Op::Resume, "0---"}}},
    {"pauseTwiceStaysPaused", false, {{Op::Pause, "2---"}, {Op::Pause, "2---"}}},
};

class PauseDeferral : public ::testing::TestWithParam<Case>
{
};

TEST_P(PauseDeferral, FlagsFollowTheTable)
{
    const Case& c = GetParam();
    const std::string bundle = MakeTempDir("bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
    plat::HostConfig config = plat::HostConfig::Headless();
    config.bundle = bundle;
    config.home = MakeTempDir("home");
    plat::host::HeadlessHost host(config);
    char program[] = "orvex-player";
    char* argv[] = {program, nullptr};
    ShellPreMain(1, argv);
    ASSERT_TRUE(host.launch("OrvexAppController"));
    host.runTicks(1);

    if (c.startPaused)
        OrvexPause(1);
    ASSERT_EQ(Describe(), c.startPaused ? "2---" : "0---");
    int i = 0;
    for (const Step& s : c.steps)
    {
        Apply(s.op);
        EXPECT_EQ(Describe(), s.after) << "step " << i;
        ++i;
    }
    // The engine shuts down as the application would, paused or not.
    host.terminate();
}

INSTANTIATE_TEST_SUITE_P(e2e, PauseDeferral, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(e2e, TargetFrameRateIsCappedAndDefaultsTo30)
{
    const std::pair<int, int> cases[] = {{-1, 30}, {0, 30}, {1, 1}, {45, 45}, {60, 60}, {120, 60}};
    for (auto [scriptTarget, answer] : cases)
    {
        SetTargetFrameRate(scriptTarget);
        EXPECT_EQ(EngineTargetFrameRate(), answer) << scriptTarget;
    }
    SetTargetFrameRate(-1);
}
} // namespace

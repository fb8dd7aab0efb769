// The battle runs through the player, on the game bundle with the battle
// runs' test driver (tests/game/e2e/battle): a savegen slot with members 1
// to 4 on the four battle lanes, a fixed seed, the title's Start and slot 0's
// Play, and the key that starts the lanes (areas 0, 1, 32 and 4). Captures
// every 40 ticks show the member walked in to its place, the lane that a tap
// on its stop button ends and the result panel that then opens; the
// driver's trace of every lane's message line and position shows the stop
// and the end of the run after the panel's Close, and is the same in a
// second run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/support/game/BattleLaneSlots.h"

namespace
{
namespace fs = std::filesystem;

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of a box given in design units from the screen's centre (two
    // pixels a unit, y up) for which the test holds.
    template <class F> int Count(double x0, double y0, double w, double h, F&& test) const
    {
        int n = 0;
        const int px0 = int(667 + 2 * x0), py0 = int(375 + 2 * y0);
        for (int y = std::max(py0, 0); y < std::min(py0 + int(2 * h), height); ++y)
            for (int x = std::max(px0, 0); x < std::min(px0 + int(2 * w), width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += test(int(p[0]), int(p[1]), int(p[2]));
            }
        return n;
    }
};

Picture Capture(const std::string& dir, int tick)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", tick + 1);
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(dir + name, &p.width, &p.height, &p.rgba)) << dir << name;
    return p;
}

bool Ink(int r, int g, int b)
{
    return std::abs(r - 26) < 14 && std::abs(g - 22) < 14 && std::abs(b - 36) < 14;
}
// The result panel's back, (0.12, 0.1, 0.16) nearly opaque.
bool PanelBack(int r, int g, int b)
{
    return std::abs(r - 31) < 10 && std::abs(g - 26) < 10 && std::abs(b - 41) < 10;
}

// Touches in view points (half the screen pixels, from the top left).
constexpr const char* kScript = "300 touch down 0 333 211\n" // the title's Start
                                "302 touch up 0 333 211\n"
                                "340 touch down 0 348 120\n" // slot 0's Play
                                "342 touch up 0 348 120\n"
                                "480 key press k\n"          // the driver starts the lanes
                                "700 touch down 0 588 335\n" // lane 3's stop button
                                "702 touch up 0 588 335\n"
                                "940 touch down 0 273 292\n" // the result panel's Close
                                "942 touch up 0 273 292\n";

struct PlayerRun
{
    int exitCode = -1;
    std::string log;
    std::vector<std::string> trace;
};

PlayerRun Player(const std::string& root, const std::string& captures, int frames, int captureEvery)
{
    const std::string home = root + "/home";
    fs::remove_all(home);
    fs::remove_all(captures);
    fs::create_directories(captures);
    std::ofstream(root + "/slots.json") << gametest::BattleLaneSlots();
    const std::string gen = std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json' '" + home +
                            "/AppGroups/group.orvex.sample' > /dev/null";
    EXPECT_EQ(std::system(gen.c_str()), 0);
    std::ofstream(root + "/script") << kScript;
    const std::string logPath = root + "/log";
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + root +
                                "/bundle' --home='" + home + "' --frames=" + std::to_string(frames) + " --capture='" +
                                captures + "' --capture-every=" + std::to_string(captureEvery) + " --script='" + root +
                                "/script' --lockstep-loading -randomSeed 1234 > '" + logPath + "' 2>&1";
    PlayerRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logPath);
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("battle trace ", 0) == 0)
            run.trace.push_back(line);
    return run;
}

TEST(BattleRun, FourLanesRunAStoppedLaneShowsItsResultUntilClosedAndTwoRunsTraceAlike)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-battle-run-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(ORVEX_BATTLE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    const std::string shots = root + "/captures";
    const PlayerRun run = Player(root, shots, 1040, 40);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NE(run.log.find("battle driver: lane " + std::to_string(lane) + " member " + std::to_string(lane + 1)),
                  std::string::npos);
    EXPECT_NE(run.log.find("lane 0 member 1 area 0 started"), std::string::npos) << run.log;

    // Lane 0 (its stage 120 above the centre, the figure's soles 36 below
    // that): when the lanes start the member is not on the stage yet; 120
    // ticks later (2 s of game time at the running speed 1) it stands at its
    // place 90 right of the lineup (x -278.6 at 16:9), beside the lineup.
    const Picture start = Capture(shots, 480), stands = Capture(shots, 600);
    const auto at = [](const Picture& p, double x) { return p.Count(x - 14, 82, 28, 34, Ink); };
    EXPECT_LT(at(start, -188.6), 20);
    EXPECT_GT(at(stands, -188.6), at(stands, -278.6) + 30);

    // The stop button ends lane 3: the lane is finished, the member walks
    // out at the run's next step, and the panel takes the finished lane
    // (its flag cleared) and opens the result panel in the middle; Close
    // hides it.
    bool stopped = false, taken = false;
    for (const std::string& line : run.trace)
        if (line.find(" lane 3: ") != std::string::npos)
        {
            stopped = stopped || line.find("finished 1") != std::string::npos;
            taken = taken || (stopped && line.find("finished 0") != std::string::npos);
        }
    EXPECT_TRUE(stopped && taken) << "lane 3 was stopped and its result taken";
    const auto panel = [&](int tick) { return Capture(shots, tick).Count(-160, -120, 320, 240, PanelBack); };
    // (The stages' dark ground has a few pixels of the panel's colour.)
    const int before = panel(880), shown = panel(920), closed = panel(1000);
    EXPECT_GT(shown, before + 50000) << "the result panel opens when the member is back";
    EXPECT_LT(closed, shown - 50000) << "Close hides it";

    // The driver seeds the random numbers when it starts the lanes, and the
    // runs load in lockstep, so the game scene starts at the same frame
    // however busy the machine is (before, a slow load shifted the yard's
    // timers against the seed and lane 2 met another enemy): a second run
    // prints the same trace. The sanitizer builds skip the second run, which
    // would double the test's long time there.
    EXPECT_GE(run.trace.size(), 16u);
#ifndef ORVEX_SANITIZER_BUILD
    const PlayerRun second = Player(root, shots, 1040, 100000);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(run.trace, second.trace);
#endif
    fs::remove_all(root);
}
} // namespace

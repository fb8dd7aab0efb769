// The sample bundle's first scene holds a beacon whose animator plays a
// two-state controller: "Rise" lifts it from 0 to 2 units in one second and
// hands over to "Sway" at its end (exit time 1, no blend), which loops a
// one-second swing 1 unit to the right and back at that height. Through the
// player on the 60 Hz headless clock, the traced position follows those
// clips tick by tick, the hand-over included; and the state tracers on the
// two states print their enter, update and exit messages in order.
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Pose
{
    bool found = false;
    double x = 0, y = 0, z = 0;
};

Pose ReadBeacon(const std::string& line)
{
    Pose pose;
    const size_t at = line.find("{\"name\":\"Beacon\",");
    if (at == std::string::npos)
        return pose;
    pose.found = std::sscanf(line.c_str() + at, "{\"name\":\"Beacon\",\"x\":%lf,\"y\":%lf,\"z\":%lf}", &pose.x, &pose.y,
                             &pose.z) == 3;
    return pose;
}

// Where the two clips put the beacon `t` seconds after the controller
// started, worked out from their keys: Rise is y = 2t for a second; Sway
// then starts over every second, x = 2s up to s = 0.5 and 2(1 - s) after.
Pose Expected(double t)
{
    Pose p;
    p.found = true;
    if (t < 1.0)
    {
        p.y = 2.0 * t;
        return p;
    }
    const double s = std::fmod(t - 1.0, 1.0);
    p.x = s < 0.5 ? 2.0 * s : 2.0 * (1.0 - s);
    p.y = 2.0;
    return p;
}

TEST(AnimationScene, BeaconRisesThenSwaysFollowingItsClipsTickByTick)
{
    const std::string work = MakeTempDir("animation-scene");
    const std::string home = MakeTempDir("animation-scene-home");
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + home, "--headless",
                               "--frames=120", "--trace=" + work + "/trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = ReadLines(work + "/trace.jsonl");
    ASSERT_EQ(lines.size(), 120u);

    // The player draws every other refresh of the 60 Hz clock, so the
    // animation advances 1/30 s a tick. Where it stands at the first tick
    // (within that tick's step of the start) fixes the phase; every later
    // tick must then sit where the clips say.
    const Pose first = ReadBeacon(lines[0]);
    ASSERT_TRUE(first.found) << lines[0];
    const double start = first.y / 2.0;
    ASSERT_GT(start, 0.0);
    ASSERT_LE(start, 1.0 / 30.0 + 0.005);
    const double step = 1.0 / 30.0;
    bool swayed = false, turned = false, looped = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const double t = start + double(i) * step;
        const Pose got = ReadBeacon(lines[i]);
        const Pose want = Expected(t);
        ASSERT_TRUE(got.found) << lines[i];
        EXPECT_NEAR(got.x, want.x, 3e-4) << "tick " << i + 1 << " at " << t << " s";
        EXPECT_NEAR(got.y, want.y, 3e-4) << "tick " << i + 1 << " at " << t << " s";
        EXPECT_NEAR(got.z, 0.0, 1e-4);
        swayed = swayed || (t >= 1.0 && t < 1.0 + step);
        turned = turned || (t >= 1.5 && t < 1.5 + step);
        looped = looped || (t >= 2.0 && t < 2.0 + step);
    }
    // The run covers the hand-over, the swing's turn and its first loop.
    EXPECT_TRUE(swayed && turned && looped);
}

// "state <label>: <what> layer <n> at <normalized time>"
struct StateLine
{
    std::string label, what;
    int layer = -1;
    double time = 0;
};

std::vector<StateLine> ReadStateLines(const std::string& out)
{
    std::vector<StateLine> lines;
    size_t at = 0;
    while ((at = out.find("state ", at)) != std::string::npos)
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end;
        const size_t colon = line.find(": "), layer = line.find(" layer ");
        if (colon == std::string::npos || layer == std::string::npos || layer < colon)
            continue;
        StateLine s;
        s.label = line.substr(6, colon - 6);
        s.what = line.substr(colon + 2, layer - colon - 2);
        if (std::sscanf(line.c_str() + layer, " layer %d at %lf", &s.layer, &s.time) == 2)
            lines.push_back(s);
    }
    return lines;
}

TEST(AnimationScene, StateBehavioursHearTheirStatesEnterUpdateAndExit)
{
    const std::string home = MakeTempDir("animation-states-home");
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + home, "--headless", "--frames=45"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<StateLine> lines = ReadStateLines(run.out);
    // Each tracer prints its enter, its first two updates and its exit.
    const char* const expected[][2] = {{"Rise", "enter"}, {"Rise", "update 1"}, {"Rise", "update 2"}, {"Rise", "exit"},
                                       {"Sway", "enter"}, {"Sway", "update 1"}, {"Sway", "update 2"}};
    ASSERT_EQ(lines.size(), std::size(expected)) << run.out;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].label, expected[i][0]) << i;
        EXPECT_EQ(lines[i].what, expected[i][1]) << i;
        EXPECT_EQ(lines[i].layer, 0);
    }
    // Rise starts at its beginning and is left once a whole play of it has
    // passed (its exit time of 1), within one 1/30 s tick; Sway starts with
    // what that tick ran past, and its updates then advance it a tick each
    // (its clip lasts a second, so normalized time is seconds).
    EXPECT_NEAR(lines[0].time, 0.0, 1e-6);
    EXPECT_GT(lines[1].time, 0.0);
    EXPECT_GE(lines[3].time, 1.0);
    EXPECT_LT(lines[3].time, 1.0 + 1.0 / 30.0);
    EXPECT_NEAR(lines[4].time, lines[3].time - 1.0, 2e-3);
    EXPECT_NEAR(lines[6].time - lines[5].time, 1.0 / 30.0, 2e-3);
}
// The beacon's driver script sets "rest" in its 150th Update; the
// controller's transition to Rest (no exit time, no blend) is taken in the
// animator's update of that same frame, which runs after script Update: that
// tick already shows the resting height, the tick before still swings.
TEST(AnimationScene, AParameterSetByAScriptSwitchesStateInTheSameFrame)
{
    const std::string work = MakeTempDir("animation-rest");
    const std::string home = MakeTempDir("animation-rest-home");
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + home, "--headless",
                               "--frames=160", "--trace=" + work + "/trace.jsonl"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    int update = 0;
    const size_t at = run.out.find("driver: rest at update ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "driver: rest at update %d", &update), 1);
    EXPECT_EQ(update, 150);
    const std::vector<std::string> lines = ReadLines(work + "/trace.jsonl");
    ASSERT_EQ(lines.size(), 160u);
    // A tick's "frames" counts the frames run so far, one Update each: the
    // tick of the 150th frame rests, the tick of the 149th still swings.
    size_t rested = lines.size();
    for (size_t i = 0; i < lines.size() && rested == lines.size(); ++i)
    {
        int frames = 0;
        const size_t f = lines[i].find("\"frames\":");
        if (f != std::string::npos && std::sscanf(lines[i].c_str() + f, "\"frames\":%d", &frames) == 1 &&
            frames == update)
            rested = i;
    }
    ASSERT_LT(rested, lines.size());
    ASSERT_GT(rested, 0u);
    const Pose before = ReadBeacon(lines[rested - 1]);
    ASSERT_TRUE(before.found);
    EXPECT_NEAR(before.y, 2.0, 1e-4);
    EXPECT_GT(before.x, 0.0);
    for (size_t i = rested; i < lines.size(); ++i)
    {
        const Pose got = ReadBeacon(lines[i]);
        ASSERT_TRUE(got.found) << lines[i];
        EXPECT_NEAR(got.x, 0.0, 1e-5) << "tick " << i + 1;
        EXPECT_NEAR(got.y, 0.5, 1e-5) << "tick " << i + 1;
    }
    // Sway hears its exit as it hands over.
    bool swayExit = false;
    for (const StateLine& line : ReadStateLines(run.out))
        swayExit = swayExit || (line.label == "Sway" && line.what == "exit");
    EXPECT_TRUE(swayExit) << run.out;
}
} // namespace

// The sample bundle's first scene holds a beacon whose animator plays a
// two-state controller: "Rise" lifts it from 0 to 2 units in one second and
// hands over to "Sway" at its end (exit time 1, no blend), which loops a
// one-second swing 1 unit to the right and back at that height. Through the
// player on the 60 Hz headless clock, the traced position follows those
// clips tick by tick, the hand-over included; and the state tracers on the
// two states print their enter, update and exit messages in order. A second
// layer adds a wobble over all of it at half weight.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The wobble layer's lift `t` seconds after the controller started, at its
// weight of 0.5: its clip is 1.6 w up to w = 0.25 and 1.6 (0.5 - w) after,
// a half second's loop from 0, so its difference from its start is the
// value itself.
double Wobble(double t)
{
    const double w = std::fmod(t, 0.5);
    return 0.5 * (w < 0.25 ? 1.6 * w : 1.6 * (0.5 - w));
}

// Where the clips put the beacon `t` seconds after the controller started,
// worked out from their keys: Rise is y = 2t for a second; Sway then starts
// over every second, x = 2s up to s = 0.5 and 2(1 - s) after, at y = 2; the
// wobble rides on both.
Pose Expected(double t)
{
    Pose p;
    p.found = true;
    if (t < 1.0)
    {
        p.y = 2.0 * t + Wobble(t);
        return p;
    }
    const double s = std::fmod(t - 1.0, 1.0);
    p.x = s < 0.5 ? 2.0 * s : 2.0 * (1.0 - s);
    p.y = 2.0 + Wobble(t);
    return p;
}

// The delta time of the player's first frame.
constexpr double kFirstFrameDelta = 0.02;

// The first tick's time, from its height: 2t + 0.8t within the wobble's
// first quarter second.
double StartOf(const Pose& first)
{
    return first.y / 2.8;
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
    // fixes the phase: the state entered at 0 as the controller was set, the
    // first update moved it by the first frame's 0.02 s, and the first tick
    // lies within a tick's step after that. Every later tick must then sit
    // where the clips say.
    const Pose first = ReadBeacon(lines[0]);
    ASSERT_TRUE(first.found) << lines[0];
    const double start = StartOf(first);
    ASSERT_GT(start, kFirstFrameDelta);
    ASSERT_LE(start, kFirstFrameDelta + 1.0 / 30.0 + 0.005);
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
    // Rise is entered at its beginning as the controller is set and hears of
    // it in the first update that takes time, which moves it by the first
    // frame's 0.02 s; it is left once a whole play of it has passed (its exit
    // time of 1), within one 1/30 s tick; Sway starts with what that tick ran
    // past, and its updates then advance it a tick each (its clip lasts a
    // second, so normalized time is seconds).
    EXPECT_NEAR(lines[0].time, kFirstFrameDelta, 1e-6);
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
    const double start = StartOf(ReadBeacon(lines[0]));
    const double step = 1.0 / 30.0;
    const Pose before = ReadBeacon(lines[rested - 1]);
    ASSERT_TRUE(before.found);
    EXPECT_NEAR(before.y, 2.0 + Wobble(start + double(rested - 1) * step), 3e-4);
    EXPECT_GT(before.x, 0.0);
    // At rest, half a unit up, with the wobble still over it.
    for (size_t i = rested; i < lines.size(); ++i)
    {
        const Pose got = ReadBeacon(lines[i]);
        ASSERT_TRUE(got.found) << lines[i];
        EXPECT_NEAR(got.x, 0.0, 1e-5) << "tick " << i + 1;
        EXPECT_NEAR(got.y, 0.5 + Wobble(start + double(i) * step), 3e-4) << "tick " << i + 1;
    }
    // Sway hears its exit as it hands over.
    bool swayExit = false;
    for (const StateLine& line : ReadStateLines(run.out))
        swayExit = swayExit || (line.label == "Sway" && line.what == "exit");
    EXPECT_TRUE(swayExit) << run.out;
}

// An object's traced position, by name.
Pose Traced(const std::string& line, const std::string& name)
{
    Pose p;
    const std::string key = "{\"name\":\"" + name + "\",";
    const size_t at = line.find(key);
    if (at != std::string::npos)
        p.found = std::sscanf(line.c_str() + at + key.size(), "\"x\":%lf,\"y\":%lf,\"z\":%lf", &p.x, &p.y, &p.z) == 3;
    return p;
}

// The walkers' stride moves the root 1 unit a second: the first walker by
// its root motion from x = -5, the second by its script at half; the HUD's
// pop-up opens on its cue at the 40th update, its host's z telling the open
// clip's time, and once that is past half a second the pop-up stands at full
// size and alpha: its panel pure green at its centre (300, 200) and inside
// its right edge, the badge's centre (335, 220) pure orange, and just past
// the panel's right edge no green.
TEST(AnimationScene, WalkersFollowTheirRootMotionAndTheHudPopUpOpensOnItsCue)
{
    const std::string work = MakeTempDir("animation-walkers");
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + work + "/home", "--headless",
                   "--frames=75", "--trace=" + work + "/trace.jsonl", "--capture=" + work + "/capture"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("cue: open at update 40"), std::string::npos) << run.out;
    const std::vector<std::string> lines = ReadLines(work + "/trace.jsonl");
    const std::vector<std::string> pngs = ListPngs(work + "/capture");
    ASSERT_EQ(lines.size(), 75u);
    ASSERT_EQ(pngs.size(), lines.size() + 1);
    const double step = 1.0 / 30.0;
    // The phase, as for the beacon: the first frame's 0.02 s and up to a
    // tick's step after it.
    const double start = Traced(lines[0], "Walker").x + 5.0;
    ASSERT_GT(start, kFirstFrameDelta);
    ASSERT_LE(start, kFirstFrameDelta + step + 0.005);
    size_t opened = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const double t = start + double(i) * step;
        const Pose walker = Traced(lines[i], "Walker"), mover = Traced(lines[i], "Mover"),
                   host = Traced(lines[i], "Popup Host");
        ASSERT_TRUE(walker.found && mover.found && host.found) << lines[i];
        EXPECT_NEAR(walker.x, -5.0 + t, 3e-4) << "tick " << i;
        EXPECT_NEAR(walker.y, -2.0, 1e-4) << "tick " << i;
        EXPECT_NEAR(mover.x, -5.0 + 0.5 * t, 3e-4) << "tick " << i;
        if (opened == lines.size() && host.z > 0)
            opened = i;
    }
    ASSERT_LT(opened + 20, lines.size());
    size_t judged = 0;
    for (size_t i = opened; i < lines.size(); ++i)
    {
        const double s = Traced(lines[i], "Popup Host").z;
        ASSERT_NEAR(s, std::min(double(i - opened + 1) * step, 1.0), 2e-4) << "tick " << i;
        if (s < 0.5 + 1e-3)
            continue;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(plat::host::ReadPng(pngs[i + 1], &width, &height, &rgba)) << pngs[i + 1];
        auto at = [&](int x, int y) { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; };
        const struct
        {
            const char* what;
            int x, y, r, g, b;
        } points[] = {{"panel centre", 300, 200, 0, 255, 0},
                      {"inside the panel's right edge", 358, 200, 0, 255, 0},
                      {"badge", 335, 220, 255, 128, 0}};
        for (const auto& p : points)
        {
            const uint8_t* px = at(p.x, p.y);
            EXPECT_NEAR(px[0], p.r, 2) << p.what << " tick " << i;
            EXPECT_NEAR(px[1], p.g, 2) << p.what << " tick " << i;
            EXPECT_NEAR(px[2], p.b, 2) << p.what << " tick " << i;
        }
        EXPECT_LT(at(362, 200)[1], 250) << "past the panel's edge, tick " << i;
        ++judged;
    }
    EXPECT_GT(judged, 5u);
}
} // namespace

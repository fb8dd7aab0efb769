// The animation show through the player (its own bundle, scenes/AnimationShow.json),
// on the 60 Hz headless clock drawing every other refresh, so the animators
// advance 1/30 s a tick:
// - the beacon sways on its base layer and its additive wobble layer at 0.5
//   rides on the sway (traced positions, tick by tick);
// - the walker moves by its root motion, 1 unit a second, and the mover's
//   script takes the same motion at half, with no jump where the loop wraps;
// - the pop-up opens on its cue: its size and alpha follow the open clip in
//   the captured frames (pixels on the panel and at its edges), and the badge
//   shows from the first frame its active-state curve turns it on;
// - the probe's clip drives its script's bool, nested float and object
//   reference, which the script prints each frame;
// - the gallery's clip drives a sprite's colour, a rect transform's anchored
//   position, a behaviour's enabled flag and a renderer's material slot (in
//   the captured pixels), and a layer whose skeleton mask holds only the arm
//   moves the arm and leaves the leg to the base layer;
// - a clip with loop pose closes its cycle without a jump;
// - two runs give the same traces and the same captures, byte for byte.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }
};

struct ShowRun
{
    std::string out;
    std::vector<std::string> trace;
    std::vector<Frame> frames;
    std::vector<std::string> files;
};

void RunShow(const std::string& name, ShowRun& run)
{
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/AnimationBundle.json";
    options.defaultScreenOrientation = 4;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir(name + "-work");
    PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=90",
                                  "--capture=" + work + "/capture", "--trace=" + work + "/trace.jsonl"});
    ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
    run.out = player.out;
    run.trace = ReadLines(work + "/trace.jsonl");
    for (const std::string& png : ListPngs(work + "/capture"))
    {
        Frame f;
        ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
        run.frames.push_back(std::move(f));
        run.files.push_back(ReadFile(png));
    }
}

struct Place
{
    bool found = false;
    double x = 0, y = 0, z = 0;
};

// An animated object's traced local position.
Place Traced(const std::string& line, const std::string& name)
{
    Place p;
    const std::string key = "{\"name\":\"" + name + "\",";
    const size_t at = line.find(key);
    if (at != std::string::npos)
        p.found = std::sscanf(line.c_str() + at + key.size(), "\"x\":%lf,\"y\":%lf,\"z\":%lf", &p.x, &p.y, &p.z) == 3;
    return p;
}

// The clips by hand. Sway: x = 2s up to s = 0.5 and 2(1 - s) after, a
// second's loop at height 2. Wobble: 1.6 w up to w = 0.25 and 1.6 (0.5 - w)
// after, a half second's loop starting at 0, so its difference from its
// start is the value itself.
double Sway(double t)
{
    const double s = std::fmod(t, 1.0);
    return s < 0.5 ? 2.0 * s : 2.0 * (1.0 - s);
}
double Wobble(double t)
{
    const double w = std::fmod(t, 0.5);
    return w < 0.25 ? 1.6 * w : 1.6 * (0.5 - w);
}

class AnimationShow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RunShow("show-first", First());
        RunShow("show-second", Second());
    }
    static ShowRun& First()
    {
        static ShowRun run;
        return run;
    }
    static ShowRun& Second()
    {
        static ShowRun run;
        return run;
    }
    static constexpr double kStep = 1.0 / 30.0;
    // The delta time of the player's first frame.
    static constexpr double kFirstFrameDelta = 0.02;
};

// The walker's first traced x fixes the phase: its state entered at 0 as the
// controller was set, the first update moved it by the first frame's 0.02 s,
// and the first tick lies within a tick's step after that; every tick then
// sits where the clips put it.
TEST_F(AnimationShow, TheBeaconsWobbleRidesOnItsSwayAndTheWalkersFollowTheirRootMotion)
{
    const ShowRun& run = First();
    ASSERT_EQ(run.trace.size(), 90u) << run.out;
    const Place first = Traced(run.trace[0], "Walker");
    ASSERT_TRUE(first.found) << run.trace[0];
    const double start = first.x + 5.0;
    ASSERT_GT(start, kFirstFrameDelta);
    ASSERT_LE(start, kFirstFrameDelta + kStep + 0.005);
    for (size_t i = 0; i < run.trace.size(); ++i)
    {
        const double t = start + double(i) * kStep;
        const std::string at = "tick " + std::to_string(i) + " at " + std::to_string(t) + " s";
        const Place beacon = Traced(run.trace[i], "Beacon"), walker = Traced(run.trace[i], "Walker"),
                    mover = Traced(run.trace[i], "Mover");
        ASSERT_TRUE(beacon.found && walker.found && mover.found) << run.trace[i];
        EXPECT_NEAR(beacon.x, Sway(t), 3e-4) << at;
        EXPECT_NEAR(beacon.y, 2.0 + 0.5 * Wobble(t), 3e-4) << at;
        // One unit a cycle, 3 cycles in the run: straight through the wraps.
        EXPECT_NEAR(walker.x, -5.0 + t, 3e-4) << at;
        EXPECT_NEAR(walker.y, -2.0, 1e-4) << at;
        EXPECT_NEAR(mover.x, -5.0 + 0.5 * t, 3e-4) << at;
        EXPECT_NEAR(mover.y, -3.0, 1e-4) << at;
    }
    // The wobble reaches its top (0.4, ridden at half: 0.2) within the run.
    double highest = 0;
    for (const std::string& line : run.trace)
        highest = std::max(highest, Traced(line, "Beacon").y - 2.0);
    EXPECT_GT(highest, 0.18);
}

// The cue fires at update 30 and the open clip starts: the host's z is the
// clip's time, 1/30 s more each tick until it holds at the clip's end. The
// first capture is the frame drawn at start-up, so capture i + 1 shows tick
// i. In each frame, with s the clip's time: the panel's alpha is 2s (1 from
// half a second on), blending green over the clear colour (0.1, 0.1, 0.2);
// its half width 60 (0.5 + s) pixels (60 from half a second on); the badge's
// centre, (35, 20) from the pop-up's times the scale, is orange over the
// panel from the first frame past a quarter second.
TEST_F(AnimationShow, ThePopUpGrowsAndFadesInWithItsClipAndItsBadgeShowsOnCue)
{
    const ShowRun& run = First();
    ASSERT_NE(run.out.find("cue: open at update 30"), std::string::npos) << run.out;
    ASSERT_EQ(run.frames.size(), run.trace.size() + 1);
    size_t opened = run.trace.size();
    for (size_t i = 0; i < run.trace.size() && opened == run.trace.size(); ++i)
        if (Traced(run.trace[i], "Popup Host").z > 0)
            opened = i;
    ASSERT_LT(opened, 60u);
    bool sawHalf = false, sawBadgeTurnOn = false, sawFull = false;
    for (size_t i = 0; i < run.trace.size(); ++i)
    {
        const double s = Traced(run.trace[i], "Popup Host").z;
        const double want = i < opened ? 0.0 : std::min(double(i - opened + 1) * kStep, 1.0);
        ASSERT_NEAR(s, want, 2e-4) << "tick " << i;
        const Frame& f = run.frames[i + 1];
        const std::string at = "tick " + std::to_string(i) + " clip time " + std::to_string(s);
        const double alpha = std::min(2.0 * s, 1.0), scale = 0.5 + std::min(s, 0.5);
        auto blend = [](double a, double over, double under) { return a * over + (1.0 - a) * under; };
        const double clear[3] = {25.5, 25.5, 51.0};
        const double panel[3] = {blend(alpha, 0, clear[0]), blend(alpha, 255, clear[1]), blend(alpha, 0, clear[2])};
        auto expect = [&](int x, int y, const double* rgb, const char* what)
        {
            const uint8_t* p = f.At(x, y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(double(p[c]), rgb[c], 2.0) << at << ": " << what << " channel " << c;
        };
        if (i < opened)
        {
            expect(300, 200, clear, "closed pop-up");
            continue;
        }
        expect(300, 200, panel, "panel centre");
        const int half = int(60.0 * scale);
        expect(300 + half - 2, 200, panel, "inside the panel's right edge");
        expect(300 + half + 2, 200, clear, "outside the panel's right edge");
        expect(300, 200 - int(40.0 * scale) + 2, panel, "inside the panel's bottom edge");
        const int bx = 300 + int(std::lround(35.0 * scale)), by = 200 + int(std::lround(20.0 * scale));
        if (s > 0.25)
        {
            const double badge[3] = {blend(alpha, 255, panel[0]), blend(alpha, 127.5, panel[1]),
                                     blend(alpha, 0, panel[2])};
            expect(bx, by, badge, "badge");
            sawBadgeTurnOn = sawBadgeTurnOn || s - kStep <= 0.25;
        }
        else
            expect(bx, by, panel, "no badge yet");
        sawHalf = sawHalf || std::fabs(s - 0.2667) < 0.01;
        sawFull = sawFull || s >= 0.5;
    }
    EXPECT_TRUE(sawHalf && sawBadgeTurnOn && sawFull);
}

// The probe's clip, a second's loop, by hand (s the time in the loop): "lit"
// 0 up to 0.49 and 1 from 0.5 (a step between), "offset.y" 2s, "pick" the
// material "Plain" before 0.5 and "Bright" from 0.5. Its clock is the
// walker's; ticks within a hundredth of a second of a step or a wrap are not
// judged. The script prints once a frame, the trace's tick i being frame
// "frames" (two frames run before the first tick).
TEST_F(AnimationShow, TheProbesClipDrivesItsScriptsBoolNestedFloatAndReference)
{
    const ShowRun& run = First();
    std::vector<std::string> lines;
    for (size_t at = run.out.find("probe: "); at != std::string::npos; at = run.out.find("probe: ", at + 1))
        lines.push_back(run.out.substr(at, run.out.find('\n', at) - at));
    const double start = Traced(run.trace[0], "Walker").x + 5.0;
    bool sawOn = false, sawOff = false, sawBright = false;
    for (size_t i = 0; i < run.trace.size(); ++i)
    {
        const double s = std::fmod(start + double(i) * kStep, 1.0);
        int frames = 0;
        const size_t f = run.trace[i].find("\"frames\":");
        ASSERT_NE(f, std::string::npos) << run.trace[i];
        ASSERT_EQ(std::sscanf(run.trace[i].c_str() + f, "\"frames\":%d", &frames), 1);
        ASSERT_GE(frames, 1);
        ASSERT_LE(size_t(frames), lines.size());
        const std::string& line = lines[size_t(frames - 1)];
        int lit = -1;
        double y = -1;
        char pick[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "probe: lit %d offset.y %lf pick %31s", &lit, &y, pick), 3) << line;
        const std::string at = "tick " + std::to_string(i) + " loop time " + std::to_string(s);
        if (s < 0.01 || s > 0.99)
            continue;
        EXPECT_NEAR(y, 2.0 * s, 1e-3) << at;
        if (s > 0.48 && s < 0.51)
            continue;
        EXPECT_EQ(lit, s >= 0.5 ? 1 : 0) << at;
        EXPECT_STREQ(pick, s >= 0.5 ? "Bright" : "Plain") << at;
        sawOn = sawOn || lit == 1;
        sawOff = sawOff || lit == 0;
        sawBright = sawBright || std::string(pick) == "Bright";
    }
    EXPECT_TRUE(sawOn && sawOff && sawBright);
}

// The gallery's loop by hand (s the time in its second, on the walker's
// clock): the sprite's red s and alpha 1 - s, the tag's anchored x 100 s,
// the leg at x = s on the base layer and the arm at 3, held there by the
// layer whose mask holds only the arm; the lamp on below half a second and
// off from it; the swatch's slot "Red" (pure red pixels) below half a
// second and "Green" from it. The lamp counts an update in every frame that
// begins with it on, so its count grows by the previous frame's flag. Ticks
// within a hundredth of a second of a step or a wrap are not judged.
TEST_F(AnimationShow, TheGallerysCurvesDriveColourAnchorMaskedLimbsEnabledFlagAndMaterialSlot)
{
    const ShowRun& run = First();
    std::vector<std::string> lines;
    for (size_t at = run.out.find("gallery: "); at != std::string::npos; at = run.out.find("gallery: ", at + 1))
        lines.push_back(run.out.substr(at, run.out.find('\n', at) - at));
    struct Report
    {
        double r = -1, a = -1, anchored = -1, arm = -1, leg = -1;
        int lamp = -1, updates = -1;
    };
    std::vector<Report> reports;
    for (const std::string& line : lines)
    {
        Report p;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "gallery: tint r %lf a %lf anchored x %lf arm x %lf leg x %lf lamp %d updates %d", &p.r,
                              &p.a, &p.anchored, &p.arm, &p.leg, &p.lamp, &p.updates),
                  7)
            << line;
        reports.push_back(p);
    }
    ASSERT_GT(reports.size(), 60u) << run.out;
    for (size_t k = 1; k < reports.size(); ++k)
        EXPECT_EQ(reports[k].updates, reports[k - 1].updates + reports[k - 1].lamp) << "frame " << k + 1;
    const double start = Traced(run.trace[0], "Walker").x + 5.0;
    bool sawOn = false, sawOff = false, sawRed = false, sawGreen = false;
    for (size_t i = 0; i < run.trace.size(); ++i)
    {
        const double s = std::fmod(start + double(i) * kStep, 1.0);
        int frames = 0;
        const size_t f = run.trace[i].find("\"frames\":");
        ASSERT_NE(f, std::string::npos) << run.trace[i];
        ASSERT_EQ(std::sscanf(run.trace[i].c_str() + f, "\"frames\":%d", &frames), 1);
        ASSERT_GE(frames, 1);
        ASSERT_LE(size_t(frames), reports.size());
        const Report& p = reports[size_t(frames - 1)];
        const std::string at = "tick " + std::to_string(i) + " loop time " + std::to_string(s);
        if (s < 0.01 || s > 0.99)
            continue;
        EXPECT_NEAR(p.r, s, 1e-3) << at;
        EXPECT_NEAR(p.a, 1.0 - s, 1e-3) << at;
        EXPECT_NEAR(p.anchored, 100.0 * s, 0.05) << at;
        EXPECT_NEAR(p.leg, s, 1e-3) << at;
        EXPECT_NEAR(p.arm, 3.0, 1e-4) << at;
        if (s > 0.48 && s < 0.51)
            continue;
        EXPECT_EQ(p.lamp, s < 0.5 ? 1 : 0) << at;
        sawOn = sawOn || p.lamp == 1;
        sawOff = sawOff || p.lamp == 0;
        // The swatch: a unit quad at (-5.5, 4) under the orthographic camera
        // of half height 5, at the centre of the screen.
        const Frame& frame = run.frames[i + 1];
        const double unit = double(frame.height) / 10.0;
        const int x = int(std::lround(double(frame.width) / 2.0 - 5.5 * unit));
        const int y = int(std::lround(double(frame.height) / 2.0 + 4.0 * unit));
        ASSERT_TRUE(x > 0 && y < frame.height) << frame.width << " x " << frame.height;
        const uint8_t* px = frame.At(x, y);
        const bool green = s >= 0.5;
        EXPECT_NEAR(double(px[0]), green ? 0.0 : 255.0, 2.0) << at;
        EXPECT_NEAR(double(px[1]), green ? 255.0 : 0.0, 2.0) << at;
        EXPECT_NEAR(double(px[2]), 0.0, 2.0) << at;
        sawRed = sawRed || !green;
        sawGreen = sawGreen || green;
    }
    EXPECT_TRUE(sawOn && sawOff && sawRed && sawGreen);
}

// The looper's clip with loop pose, by hand (s the time in its second, on
// the walker's clock): y = 2s up to half a second and 1 - (s - 0.5) after,
// less half of s for the end's 0.5 spread over the cycle: 1.5 s, then
// 1.5 (1 - s), which meets the start's 0 at the wrap.
TEST_F(AnimationShow, TheLoopPoseClipClosesItsCycleWithoutAJump)
{
    const ShowRun& run = First();
    const double start = Traced(run.trace[0], "Walker").x + 5.0;
    double highest = 0;
    for (size_t i = 0; i < run.trace.size(); ++i)
    {
        const double s = std::fmod(start + double(i) * kStep, 1.0);
        const Place looper = Traced(run.trace[i], "Looper");
        ASSERT_TRUE(looper.found) << run.trace[i];
        const double want = s < 0.5 ? 1.5 * s : 1.5 * (1.0 - s);
        EXPECT_NEAR(looper.y, want, 3e-4) << "tick " << i << " loop time " << s;
        EXPECT_NEAR(looper.x, 4.0, 1e-4) << "tick " << i;
        highest = std::max(highest, looper.y);
    }
    EXPECT_GT(highest, 0.7);
}

TEST_F(AnimationShow, TwoRunsGiveTheSameTracesAndCaptures)
{
    ASSERT_EQ(First().trace.size(), Second().trace.size());
    for (size_t i = 0; i < First().trace.size(); ++i)
        EXPECT_EQ(First().trace[i], Second().trace[i]) << "tick " << i;
    ASSERT_EQ(First().files.size(), Second().files.size());
    for (size_t i = 0; i < First().files.size(); ++i)
        EXPECT_TRUE(First().files[i] == Second().files[i]) << "capture " << i;
}
} // namespace

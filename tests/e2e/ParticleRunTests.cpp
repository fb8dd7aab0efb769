// The particle scene in the player (its own bundle): the captured frames show
// the campfire's particles only where their start speed and lifetime can
// carry them and only in colours between its two start colours, born only
// once its clip raises the emission rate, the burst's
// particles gone one lifetime after it fired, the shower's stretched quads
// longer along their fall than across, and runs on 0, 1 and 7 job workers
// capture the same frames, byte for byte. A script
// switches four opening effects on at set updates and stops them later with
// Stop (): each shows from its update, and after the stop their ink fades to none.
// A pulse follows its clip's rate and start colour, placed in time by its own first ink.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) from the bottom left.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }
    // Ink: anything but the clear colour (0.1, 0.1, 0.2).
    bool Inked(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - 26) > 6 || std::abs(p[1] - 26) > 6 || std::abs(p[2] - 51) > 6;
    }
};

struct SceneRun
{
    std::vector<Frame> frames;
    std::vector<std::string> files;
};

// 60 frames at the player's 30 frames a second (every second refresh of the
// virtual 60 Hz display): frame n shows the scene at n / 30 s.
void RunParticleScene(const std::string& name, int workers, SceneRun& run)
{
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/ParticlesBundle.json";
    options.defaultScreenOrientation = 4;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir(name + "-work");
    const std::string capture = work + "/capture";
    PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=60",
                                  "--capture=" + capture, "--job-workers=" + std::to_string(workers)});
    ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
    for (const std::string& png : ListPngs(capture))
    {
        Frame f;
        ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
        run.frames.push_back(std::move(f));
        run.files.push_back(ReadFile(png));
    }
}

class ParticleRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RunParticleScene("particles", 1, First()); }
    // One player run serves every check of the captures.
    static void CheckCampfire();
    static void CheckBurst();
    static void CheckShower();
    static void CheckOpening();
    static void CheckCubes();
    static void CheckTrail();
    static void CheckPulse();
    static SceneRun& First()
    {
        static SceneRun run;
        return run;
    }
    // The camera: 75 pixels a unit, the origin at pixel (667, 375).
    static int PixelX(float x) { return 667 + int(x * 75.0f); }
    static int PixelY(float y) { return 375 + int(y * 75.0f); }
};
} // namespace

void ParticleRun::CheckCampfire()
{
    const std::vector<Frame>& frames = First().frames;
    ASSERT_GE(frames.size(), 60u);
    // From (-3, -3) up to 2 units (speed 2 for 1 s); across, the cone's
    // radius 0.3 and 2 x sin 20 degrees of spread (0.68); around all of it
    // the size margin, 0.71 x the size 0.5 (0.36): 27 pixels.
    const int left = PixelX(-3.0f - 0.3f - 0.69f) - 27, right = PixelX(-3.0f + 0.3f + 0.69f) + 27;
    const int bottom = PixelY(-3.0f) - 27, top = PixelY(-1.0f) + 27;
    // The campfire's stored rate is 0; its clip holds 0 for half a second
    // (frame 15), then 80 a second: no ink at frame 10 (1/3 s), then ink
    // that grows with the particles alive, born since 0.5 s and living 1 s:
    // 40 at frame 30 (1 s), 80 at frame 59.
    std::vector<int> inks;
    for (int n : {10, 30, 59})
    {
        const Frame& f = frames[size_t(n)];
        int ink = 0;
        for (int y = 0; y < PixelY(-0.5f); ++y)
            for (int x = 0; x < PixelX(-0.5f); ++x)
            {
                if (!f.Inked(x, y))
                    continue;
                ++ink;
                EXPECT_TRUE(x >= left && x <= right && y >= bottom && y <= top) << n << ": " << x << "," << y;
                // Between red (1, 0.2, 0) and yellow (1, 0.9, 0) over the clear colour: more red than green, no blue
                // added.
                const uint8_t* p = f.At(x, y);
                EXPECT_GE(p[0] + 2, p[1]) << n << ": " << x << "," << y;
                EXPECT_LE(p[2], 53) << n << ": " << x << "," << y;
            }
        inks.push_back(ink);
    }
    EXPECT_EQ(inks[0], 0) << "no particles before the clip raises the rate";
    EXPECT_GT(inks[1], 200);
    EXPECT_GT(inks[2], inks[1]) << "more particles alive the longer the rate holds";
}

void ParticleRun::CheckBurst()
{
    const std::vector<Frame>& frames = First().frames;
    ASSERT_GE(frames.size(), 60u);
    auto cyan = [&](const Frame& f)
    {
        int n = 0;
        for (int y = PixelY(-1.0f); y < PixelY(3.0f); ++y)
            for (int x = PixelX(1.0f); x < PixelX(5.0f); ++x)
            {
                const uint8_t* p = f.At(x, y);
                n += p[1] > 120 && p[2] > 120 && p[0] < 100;
            }
        return n;
    };
    // Fired in the first frame, lifetime 0.5 s: shown at 0.05 s, gone by 0.55 s (frame 33).
    EXPECT_GT(cyan(frames[3]), 100);
    for (size_t n = 33; n < frames.size(); ++n)
        EXPECT_EQ(cyan(frames[n]), 0) << n;
}

void ParticleRun::CheckShower()
{
    const Frame& f = First().frames[40];
    // Through every green pixel's column and row: the runs of green along
    // y (the fall) against along x.
    long along = 0, across = 0;
    for (int y = PixelY(0.5f); y < f.height; ++y)
        for (int x = PixelX(-2.5f); x < PixelX(2.5f); ++x)
        {
            const uint8_t* p = f.At(x, y);
            if (!(p[1] > 150 && p[0] < 80))
                continue;
            const bool rowStart = !(f.At(x - 1, y)[1] > 150 && f.At(x - 1, y)[0] < 80);
            const bool columnStart = y == 0 || !(f.At(x, y - 1)[1] > 150 && f.At(x, y - 1)[0] < 80);
            across += rowStart;
            along += columnStart;
        }
    // Fewer runs along y than along x for the same pixels: the runs along y are longer.
    ASSERT_GT(across, 20);
    EXPECT_LT(along * 2, across);
}

void ParticleRun::CheckOpening()
{
    const std::vector<Frame>& frames = First().frames;
    ASSERT_GE(frames.size(), 60u);
    // Effect i sits at (1 + i, -3.5): its particles (0.5 a second for 0.25 s
    // from a sphere of 0.1, size 0.3) stay within 0.45 units, 34 pixels.
    auto magenta = [&](const Frame& f, int i)
    {
        int n = 0;
        const int cx = PixelX(1.0f + float(i)), cy = PixelY(-3.5f);
        for (int y = cy - 37; y <= cy + 37; ++y)
            for (int x = cx - 37; x <= cx + 37; ++x)
            {
                const uint8_t* p = f.At(x, y);
                n += p[0] > 150 && p[2] > 150 && p[1] < 100;
            }
        return n;
    };
    const int showAt[4] = {10, 15, 20, 25};
    int first[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i)
        for (size_t n = 0; n < frames.size() && first[i] < 0; ++n)
            if (magenta(frames[n], i) > 0)
                first[i] = int(n);
    // The script's update u is drawn in a fixed capture (the first captures
    // come before the scene's first updates): each effect shows from the
    // capture of the update that switched it on, 5 updates apart.
    const int offset = first[0] - showAt[0];
    EXPECT_GE(offset, -3);
    EXPECT_LE(offset, 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(first[i], showAt[i] + offset) << i;
    // Stopped at update 40: no new particle, and one lifetime (15 updates) later nothing is left.
    const size_t stopped = size_t(40 + offset);
    for (int i = 0; i < 4; ++i)
    {
        for (size_t n = stopped + 1; n + 1 < frames.size(); ++n)
            EXPECT_LE(magenta(frames[n + 1], i), magenta(frames[n], i) + magenta(frames[n], i) / 10 + 4)
                << i << " " << n;
        EXPECT_GT(magenta(frames[stopped], i), 0) << i;
        for (size_t n = stopped + 17; n < frames.size(); ++n)
            EXPECT_EQ(magenta(frames[n], i), 0) << i << " " << n;
    }
}

// The mesh-mode emitter at (5, -1) throws white cubes of size 0.3 up at 1.5
// units a second for a second, in a cone of 15 degrees from a disc of 0.2:
// within 1.5 units up and 0.6 across, plus the cube's reach.
void ParticleRun::CheckCubes()
{
    const Frame& f = First().frames[50];
    int inside = 0, outside = 0;
    for (int y = PixelY(-2.0f); y < PixelY(1.5f); ++y)
        for (int x = PixelX(3.5f); x < f.width; ++x)
        {
            const uint8_t* p = f.At(x, y);
            if (!(p[0] > 200 && p[1] > 200 && p[2] > 200))
                continue;
            const bool near =
                x >= PixelX(5.0f - 0.9f) && x <= PixelX(5.0f + 0.9f) && y >= PixelY(-1.3f) && y <= PixelY(0.8f);
            (near ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

// The world-space system that its script moves from (-6, 2.5) along x leaves
// its still particles behind: a line from where it started to where it is,
// not a clump around the emitter.
void ParticleRun::CheckTrail()
{
    const Frame& f = First().frames[59];
    int lo = f.width, hi = -1;
    for (int y = PixelY(2.2f); y <= PixelY(2.8f); ++y)
        for (int x = 0; x < PixelX(-1.5f); ++x)
        {
            const uint8_t* p = f.At(x, y);
            if (p[2] > 200 && p[0] > 90 && p[0] < 190 && p[1] < 210)
            {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    ASSERT_GE(hi, 0);
    EXPECT_NEAR(lo, PixelX(-6.0f), 10); // the first particles, at the start (soft edges show less than the quad)
    EXPECT_GT(hi - lo, 180);            // more than 2.4 of the 3 units moved
}

// The pulse at (4.8, 3.8) shows what its clip gives two module settings:
// the rate (100 a second from 0.3 s to 0.6 s and from 1.2 s to 1.5 s, else
// 0; particles live 0.2 s) and the start colour (red before 1 s, green
// after). The captures are placed in time by the pulse itself, not by their
// numbers: F, the first capture with its ink, shows a time in [0.3, 0.34)
// (a capture every 1/30 s), so capture F + k shows about 0.3 + k / 30:
//   F .. F + 6 (up to 0.53 s): red ink;
//   F + 16 .. F + 25 (0.83 s to 1.17 s): none, the first pulse's last
//   particles died at 0.8 s and the second starts at 1.2 s;
//   G, the next capture with ink, is F + 27 (0.9 s later) give or take one;
//   G .. G + 6: green ink; from G + 16 (past 1.7 s): none.
void ParticleRun::CheckPulse()
{
    const std::vector<Frame>& frames = First().frames;
    // Size 0.3 in a sphere of 0.2 with the soft quad's margin: within 0.45
    // units of the centre, 34 pixels; the box looks 45 pixels around.
    struct Ink
    {
        int red = 0, green = 0;
        int Total() const { return red + green; }
    };
    auto ink = [&](const Frame& f)
    {
        Ink n;
        const int cx = PixelX(4.8f), cy = PixelY(3.8f);
        for (int y = cy - 45; y <= cy + 45; ++y)
            for (int x = cx - 45; x <= cx + 45; ++x)
            {
                if (!f.Inked(x, y))
                    continue;
                const uint8_t* p = f.At(x, y);
                n.red += p[0] > p[1];
                n.green += p[1] > p[0];
            }
        return n;
    };
    auto firstInked = [&](size_t from)
    {
        for (size_t n = from; n < frames.size(); ++n)
            if (ink(frames[n]).Total() > 0)
                return int(n);
        return -1;
    };
    const int F = firstInked(0);
    ASSERT_GE(F, 0) << "the first pulse never shows";
    ASSERT_LE(size_t(F + 26), frames.size());
    for (int k = 0; k <= 6; ++k)
    {
        const Ink n = ink(frames[size_t(F + k)]);
        EXPECT_GT(n.red, 20) << "F + " << k;
        EXPECT_EQ(n.green, 0) << "F + " << k;
    }
    for (int k = 16; k <= 25; ++k)
        EXPECT_EQ(ink(frames[size_t(F + k)]).Total(), 0) << "F + " << k;
    const int G = firstInked(size_t(F + 16));
    ASSERT_GE(G, 0) << "the second pulse never shows";
    EXPECT_NEAR(G - F, 27, 1);
    for (int k = 0; k <= 6 && size_t(G + k) < frames.size(); ++k)
    {
        const Ink n = ink(frames[size_t(G + k)]);
        EXPECT_GT(n.green, 20) << "G + " << k;
        EXPECT_EQ(n.red, 0) << "G + " << k;
    }
    for (size_t n = size_t(G + 16); n < frames.size(); ++n)
        EXPECT_EQ(ink(frames[n]).Total(), 0) << n;
}

TEST_F(ParticleRun, TheCapturesShowEachEffectAsDescribed)
{
    {
        SCOPED_TRACE("the world-space trail");
        CheckTrail();
    }
    {
        SCOPED_TRACE("the mesh-mode cubes");
        CheckCubes();
    }
    {
        SCOPED_TRACE("the campfire's reach and colours");
        CheckCampfire();
    }
    {
        SCOPED_TRACE("the burst gone one lifetime after it fired");
        CheckBurst();
    }
    {
        SCOPED_TRACE("the shower's quads longer along their fall");
        CheckShower();
    }
    {
        SCOPED_TRACE("the opening effects switched on and stopped");
        CheckOpening();
    }
    {
        SCOPED_TRACE("the pulse following its clip's rate and colour");
        CheckPulse();
    }
}

TEST_F(ParticleRun, RunsOnAnyNumberOfWorkersCaptureTheSameFrames)
{
    for (int workers : {0, 7})
    {
        SceneRun again;
        RunParticleScene("particles-" + std::to_string(workers), workers, again);
        ASSERT_EQ(again.files.size(), First().files.size()) << workers;
        for (size_t i = 0; i < again.files.size(); ++i)
            EXPECT_TRUE(again.files[i] == First().files[i]) << workers << " workers, frame " << i;
    }
}

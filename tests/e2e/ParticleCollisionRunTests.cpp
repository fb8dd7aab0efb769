// The particle scene's collision effects in the player: sparks pushed down by
// a force bounce off a 2D floor and never show below its top edge, the puffs
// of their death sub-emitter appear where they die (on the floor), and a 2D
// trigger box kills the drizzle falling into it, leaving its area and what
// lies below it without particle ink.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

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
    bool Inked(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - 26) > 6 || std::abs(p[1] - 26) > 6 || std::abs(p[2] - 51) > 6;
    }
    // The sparks' yellow (1, 0.85, 0.1) and the puffs' green (0.3, 1, 0.5) over the clear colour.
    bool Spark(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] > 110 && p[1] > 90 && p[2] < 90 && p[0] + 40 > p[1];
    }
    bool Puff(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[1] > 110 && p[0] + 40 < p[1];
    }
};

// 75 pixels a unit, the origin at pixel (667, 375).
int PixelX(float x)
{
    return 667 + int(x * 75.0f);
}
int PixelY(float y)
{
    return 375 + int(y * 75.0f);
}

class ParticleCollisionRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string bundle = MakeTempDir("particle-collisions-bundle");
        FixtureOptions options;
        options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/ParticlesBundle.json";
        options.defaultScreenOrientation = 4;
        ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
        const std::string work = MakeTempDir("particle-collisions-work");
        const std::string capture = work + "/capture";
        PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=60",
                                      "--capture=" + capture, "--job-workers=2"});
        ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
        for (const std::string& png : ListPngs(capture))
        {
            Frame f;
            ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
            Frames().push_back(std::move(f));
        }
    }
    static std::vector<Frame>& Frames()
    {
        static std::vector<Frame> frames;
        return frames;
    }
};
} // namespace

TEST_F(ParticleCollisionRun, SparksStayAboveTheFloorAndDieIntoPuffsOnIt)
{
    const std::vector<Frame>& frames = Frames();
    ASSERT_GE(frames.size(), 60u);
    // The floor spans x 5 to 10 with its top edge at y = -2; the sparks' soft
    // edge may touch it (2 pixels).
    const int floorTop = PixelY(-2.0f) - 2;
    int sparksSeen = 0, puffsSeen = 0;
    for (size_t n = 0; n < frames.size(); ++n)
    {
        const Frame& f = frames[n];
        for (int y = 0; y < PixelY(1.0f); ++y)
            for (int x = PixelX(5.5f); x < f.width; ++x)
            {
                if (f.Spark(x, y))
                {
                    ++sparksSeen;
                    EXPECT_GE(y, floorTop) << "frame " << n << ": spark ink at " << x << "," << y;
                }
                if (f.Puff(x, y))
                {
                    ++puffsSeen;
                    // Sparks die only on the floor (their lifetime outlasts the run):
                    // puffs lie around its top edge, within their reach of 0.45 units.
                    EXPECT_LE(y, PixelY(-2.0f + 0.2f + 0.45f)) << "frame " << n << ": puff ink at " << x << "," << y;
                    EXPECT_GE(y, PixelY(-2.0f - 0.45f)) << "frame " << n << ": puff ink at " << x << "," << y;
                }
            }
    }
    EXPECT_GT(sparksSeen, 1000);
    EXPECT_GT(puffsSeen, 20);
    // Puffs come only after sparks have reached the floor: the first frame
    // with a puff follows the first with a spark within 0.3 units of the edge.
    int firstOnFloor = -1, firstPuff = -1;
    for (size_t n = 0; n < frames.size(); ++n)
        for (int y = 0; y < PixelY(1.0f) && (firstOnFloor < 0 || firstPuff < 0); ++y)
            for (int x = PixelX(5.5f); x < frames[n].width; ++x)
            {
                if (firstOnFloor < 0 && y < PixelY(-1.7f) && frames[n].Spark(x, y))
                    firstOnFloor = int(n);
                if (firstPuff < 0 && frames[n].Puff(x, y))
                    firstPuff = int(n);
            }
    ASSERT_GE(firstOnFloor, 0);
    EXPECT_GT(firstPuff, firstOnFloor);
}

TEST_F(ParticleCollisionRun, TheTriggerBoxsAreaHoldsNoParticleInk)
{
    const std::vector<Frame>& frames = Frames();
    ASSERT_GE(frames.size(), 60u);
    int above = 0;
    for (size_t n = 20; n < frames.size(); ++n)
    {
        const Frame& f = frames[n];
        // The box spans x 6 to 9 and y 2 to 3; particles die on entering it,
        // their soft edge reaching in by at most their size (0.2).
        for (int y = PixelY(1.2f); y < PixelY(3.0f - 0.2f); ++y)
            for (int x = PixelX(6.2f); x < PixelX(8.8f); ++x)
                EXPECT_FALSE(f.Inked(x, y)) << "frame " << n << ": ink at " << x << "," << y;
        for (int y = PixelY(3.2f); y < PixelY(4.6f); ++y)
            for (int x = PixelX(6.5f); x < PixelX(8.5f); ++x)
                above += f.Inked(x, y);
    }
    EXPECT_GT(above, 1000); // the drizzle does fall until the box
}

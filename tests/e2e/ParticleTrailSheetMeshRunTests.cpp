// The comet, the smoke puff and the emitter on a mesh in the particle scene
// (its own bundle), from one player run: the comet's ribbon lies behind its
// head along its path and narrows toward its end; the smoke puff shows the
// sheet's tiles one after another in order; the mesh emitter's specks lie
// on the cube's outline and spread over it.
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
};

// The camera: 75 pixels a unit, the origin at pixel (667, 375).
int PixelX(float x)
{
    return 667 + int(x * 75.0f);
}
int PixelY(float y)
{
    return 375 + int(y * 75.0f);
}

std::vector<Frame>& Frames()
{
    static std::vector<Frame> frames;
    return frames;
}

class ParticleTrailSheetMeshRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string bundle = MakeTempDir("particle-extras-bundle");
        FixtureOptions options;
        options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/ParticlesBundle.json";
        options.defaultScreenOrientation = 4;
        ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
        const std::string work = MakeTempDir("particle-extras-work");
        const std::string capture = work + "/capture";
        PlayerRun player = RunPlayer(
            {"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=60", "--capture=" + capture});
        ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
        for (const std::string& png : ListPngs(capture))
        {
            Frame f;
            ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
            Frames().push_back(std::move(f));
        }
    }
};

// Orange over the dark blue clear colour: red well above blue.
bool Orange(const uint8_t* p)
{
    return p[0] > 110 && p[0] > p[2] + 50 && p[1] > p[2];
}
} // namespace

TEST_F(ParticleTrailSheetMeshRun, TheCometsRibbonLiesBehindItsHeadAndNarrowsToItsEnd)
{
    ASSERT_GE(Frames().size(), 60u);
    const Frame& f = Frames()[59];
    // Per column along the path (y 0 +- 0.4), the orange run's height.
    const int y0 = PixelY(-0.4f), y1 = PixelY(0.4f);
    std::vector<int> height(size_t(f.width), 0);
    int head = -1;
    for (int x = 0; x < PixelX(-1.5f); ++x)
        for (int y = y0; y <= y1; ++y)
            if (Orange(f.At(x, y)))
            {
                height[size_t(x)] += 1;
                head = std::max(head, x);
            }
    // The head flies right from -8.5 at 3 units a second: by the last
    // capture it has gone some units (the player's first frames are long)
    // and ink ends at it.
    ASSERT_GT(head, PixelX(-6.0f));
    EXPECT_LT(head, PixelX(-1.5f));
    // Behind the head the ribbon runs back toward the start, continuously,
    // wider near the head than near its end.
    const int start = PixelX(-8.3f);
    int gaps = 0;
    for (int x = start; x < head - 20; ++x)
        gaps += height[size_t(x)] == 0;
    EXPECT_LT(gaps, (head - start) / 10);
    auto mean = [&](int from, int to)
    {
        int sum = 0;
        for (int x = from; x < to; ++x)
            sum += height[size_t(x)];
        return float(sum) / float(std::max(to - from, 1));
    };
    const int third = (head - 20 - start) / 3;
    EXPECT_GT(mean(head - 20 - third, head - 20), mean(start, start + third) + 3.0f);
    // Above and below the path, no orange.
    for (int x = 0; x < PixelX(-1.5f); ++x)
        for (int y : {PixelY(-0.5f), PixelY(0.5f)})
            EXPECT_FALSE(Orange(f.At(x, y))) << x << "," << y;
}

TEST_F(ParticleTrailSheetMeshRun, TheSmokePuffShowsTheSheetsTilesInOrder)
{
    ASSERT_GE(Frames().size(), 60u);
    // The tiles' colours in frame order; the puff's centre at (7, 3.5).
    static const int kTiles[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                     {0, 255, 255}, {0, 0, 255},   {255, 0, 255}, {255, 255, 255}};
    std::vector<int> seen;
    for (const Frame& f : Frames())
    {
        const uint8_t* p = f.At(PixelX(7.0f), PixelY(3.5f));
        int tile = -1;
        for (int t = 0; t < 8; ++t)
            if (std::abs(p[0] - kTiles[t][0]) < 40 && std::abs(p[1] - kTiles[t][1]) < 40 &&
                std::abs(p[2] - kTiles[t][2]) < 40)
                tile = t;
        if (tile >= 0 && (seen.empty() || seen.back() != tile))
            seen.push_back(tile);
    }
    // Every tile, each once, in order (0.1 s each over the 0.8 s lifetime).
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ParticleTrailSheetMeshRun, TheMeshEmittersSpecksLieOnTheCube)
{
    ASSERT_GE(Frames().size(), 60u);
    const Frame& f = Frames()[45];
    // The cube of 1.5 at (7, -3.5) seen from the front: its outline spans
    // 0.75 each way; a speck's reach adds 0.71 x 0.12.
    const float reach = 0.75f + 0.09f;
    int inside = 0, outside = 0;
    int quadrants[4] = {0, 0, 0, 0};
    for (int y = 0; y < PixelY(-2.0f); ++y)
        for (int x = PixelX(5.0f); x < f.width; ++x)
        {
            const uint8_t* p = f.At(x, y);
            if (!(p[0] > 150 && p[2] > 90 && p[1] < p[0] - 40))
                continue;
            const float ux = float(x - PixelX(7.0f)) / 75.0f, uy = float(y - PixelY(-3.5f)) / 75.0f;
            if (std::abs(ux) <= reach && std::abs(uy) <= reach)
            {
                ++inside;
                quadrants[(ux > 0 ? 1 : 0) + (uy > 0 ? 2 : 0)] += 1;
            }
            else
                ++outside;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    for (int q : quadrants)
        EXPECT_GT(q, inside / 10);
}

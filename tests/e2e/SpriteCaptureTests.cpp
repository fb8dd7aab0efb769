// The sample scene's sprites seen through the player's captures: the
// four-quadrant sprite plain, mirrored and tinted; overlapping sprites in
// sorting-layer and sorting-order order; a frame nine-sliced at two widths
// keeping its border; and the same picture with dynamic batching off.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Rgb
{
    int r, g, b;
};

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Picture Read(const std::string& png)
{
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(png, &p.width, &p.height, &p.rgba)) << png;
    return p;
}

// Colour at a world point seen by the sample's main camera: orthographic,
// size 5 (10 units from the bottom of the picture to its top), centred on the origin.
Rgb AtWorld(const Picture& p, double x, double y)
{
    if (p.width <= 0 || p.height <= 0)
        return {-1, -1, -1};
    const double unit = p.height / 10.0;
    const int px = int(p.width / 2.0 + x * unit), py = int(p.height / 2.0 - y * unit);
    if (px < 0 || py < 0 || px >= p.width || py >= p.height)
        return {-1, -1, -1};
    const uint8_t* c = &p.rgba[(size_t(py) * size_t(p.width) + size_t(px)) * 4];
    return {c[0], c[1], c[2]};
}

std::string LastCapture(const std::string& bundle, const std::string& name)
{
    const std::string capture = MakeTempDir(name + "-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir(name + "-home"), "--headless",
                               "--frames=4", "--capture=" + capture});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    return pngs.empty() ? std::string() : pngs.back();
}

struct Case
{
    const char* what;
    double x, y;
    Rgb colour;
};

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kCyan{0, 255, 255};
const Rgb kBorder{200, 0, 200}, kCentre{0, 160, 160}, kBackground{51, 102, 153};

void ExpectCases(const Picture& picture, const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Rgb got = AtWorld(picture, cases[i].x, cases[i].y);
        EXPECT_NEAR(got.r, cases[i].colour.r, 2) << cases[i].what;
        EXPECT_NEAR(got.g, cases[i].colour.g, 2) << cases[i].what;
        EXPECT_NEAR(got.b, cases[i].colour.b, 2) << cases[i].what;
    }
}
} // namespace

TEST(SpriteCapture, SpritesShowAtTheirPositionsWithFlipsAndColours)
{
    const std::string png = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sprites-flips");
    ASSERT_FALSE(png.empty());
    // Quadrant centres a quarter unit from each sprite's centre. The art is
    // red bottom-left, green bottom-right, blue top-left, white top-right.
    // The tint (1, 0.5, 0.25) scales each channel: white becomes
    // (255, 128, 64), blue (0, 0, 64), green (0, 128, 0).
    const Case cases[] = {
        {"plain, bottom-left", -6.75, -1.95, kRed},
        {"plain, bottom-right", -6.25, -1.95, kGreen},
        {"plain, top-left", -6.75, -1.45, kBlue},
        {"plain, top-right", -6.25, -1.45, kWhite},
        {"left of the plain sprite", -7.1, -1.7, kBackground},
        {"flip x, bottom-left", -5.25, -1.95, kGreen},
        {"flip x, bottom-right", -4.75, -1.95, kRed},
        {"flip x, top-left", -5.25, -1.45, kWhite},
        {"flip x, top-right", -4.75, -1.45, kBlue},
        {"flip y tinted, bottom-left", -1.75, -0.25, {0, 0, 64}},
        {"flip y tinted, bottom-right", -1.25, -0.25, {255, 128, 64}},
        {"flip y tinted, top-left", -1.75, 0.25, kRed},
        {"flip y tinted, top-right", -1.25, 0.25, {0, 128, 0}},
    };
    ExpectCases(Read(png), cases, std::size(cases));
}

TEST(SpriteCapture, OverlappingSpritesDrawInSortingLayerThenOrder)
{
    const std::string png = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sprites-sorting");
    ASSERT_FALSE(png.empty());
    // Each pair: a cyan-tinted sprite at x and a plain one a quarter unit up
    // and right. (x + 0.1, 0.1) lies in both: the cyan one's top-right
    // (white tinted cyan) and the plain one's bottom-left (red).
    const Case cases[] = {
        // The front layer beats a higher order on the default layer.
        {"front layer over default layer", 2.6, 0.1, kCyan},
        {"default-layer sprite where uncovered", 3.1, 0.6, kWhite},
        {"front-layer sprite's own corner", 2.25, -0.25, {0, 0, 0}},
        // On one layer, order 2 over order 1.
        {"order 2 over order 1", 4.6, 0.1, kCyan},
        {"order 1 sprite where uncovered", 5.1, 0.6, kWhite},
    };
    ExpectCases(Read(png), cases, std::size(cases));
}

TEST(SpriteCapture, SlicedSpriteKeepsItsBorderAtTwoSizes)
{
    const std::string png = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sprites-sliced");
    ASSERT_FALSE(png.empty());
    // A 48-texel frame at 48 texels per unit with a 12-texel border: a
    // quarter unit of border at either size, the centre stretched between.
    const Case cases[] = {
        // 2 x 1 at (-5.5, 1.75): x from -6.5 to -4.5, y from 1.25 to 2.25.
        {"narrow, left border", -6.375, 1.75, kBorder},
        {"narrow, inside the left border", -6.125, 1.75, kCentre},
        {"narrow, right border", -4.625, 1.75, kBorder},
        {"narrow, inside the right border", -4.875, 1.75, kCentre},
        {"narrow, bottom border", -5.5, 1.375, kBorder},
        {"narrow, inside the bottom border", -5.5, 1.625, kCentre},
        {"narrow, top border", -5.5, 2.125, kBorder},
        {"left of the narrow frame", -6.6, 1.75, kBackground},
        // 4 x 1 at (0, 1.75): x from -2 to 2.
        {"wide, left border", -1.875, 1.75, kBorder},
        {"wide, inside the left border", -1.625, 1.75, kCentre},
        {"wide, right border", 1.875, 1.75, kBorder},
        {"wide, inside the right border", 1.625, 1.75, kCentre},
        {"wide, bottom border", 0.0, 1.375, kBorder},
        {"wide, centre", 0.0, 1.75, kCentre},
        {"right of the wide frame", 2.1, 1.75, kBackground},
    };
    ExpectCases(Read(png), cases, std::size(cases));
}

TEST(SpriteCapture, BatchedAndUnbatchedDrawsGiveTheSamePicture)
{
    const std::string bundle = MakeTempDir("sprites-unbatched-bundle");
    FixtureOptions options;
    options.dynamicBatching = false;
    options.defaultScreenOrientation = 4; // the sample's own: auto-rotation, landscape here
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string batched = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sprites-batched");
    const std::string unbatched = LastCapture(bundle, "sprites-unbatched");
    ASSERT_FALSE(batched.empty());
    ASSERT_FALSE(unbatched.empty());
    const Picture a = Read(batched), b = Read(unbatched);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgba == b.rgba) << "the two pictures differ";
    // And the picture holds the sprites, not two empty frames.
    const Case cases[] = {{"a sprite in the unbatched run", -6.75, -1.95, kRed}};
    ExpectCases(b, cases, std::size(cases));
}

TEST(SpriteTouch, ATouchFindsTheSpritesColliderThroughTheCameraRayTheSameOnEveryRun)
{
    // Screen points (top-left origin, half the capture's pixels; 37.5 to the
    // unit): (90, 251) is world (-6.49, -1.69), the plain sprite's centre,
    // which carries a 1 x 1 box collider; (97, 122) is world (-6.31, 1.75),
    // inside the narrow frame drawn sliced at 2 x 1 but outside the 1 x 1 box
    // its collider was laid out with, so it is found only when the collider
    // follows the sliced size; (52, 56) is world (-7.51, 3.51), empty;
    // (446, 300) is world (3, -3), on the floor's collider. The probe prints
    // the touch in pixels from the bottom-left.
    const std::string work = MakeTempDir("sprite-touch");
    ASSERT_TRUE(WriteFile(work + "/touches.txt", "5 touch down 0 90 251\n6 touch up 0 90 251\n"
                                                 "7 touch down 0 97 122\n8 touch up 0 97 122\n"
                                                 "9 touch down 0 52 56\n10 touch up 0 52 56\n"
                                                 "11 touch down 0 446 300\n12 touch up 0 446 300\n"));
    std::vector<std::string> traces;
    for (int run = 0; run < 2; ++run)
    {
        PlayerRun result =
            RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("sprite-touch-home"),
                       "--headless", "--frames=14", "--script=" + work + "/touches.txt"});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        std::string probe;
        size_t at = 0;
        while ((at = result.out.find("touch probe:", at)) != std::string::npos)
        {
            const size_t end = result.out.find('\n', at);
            probe += result.out.substr(at, end - at) + "\n";
            at = end;
        }
        traces.push_back(probe);
    }
    EXPECT_EQ(traces[0], "touch probe: 180,248 hit Sprite Plain\n"
                         "touch probe: 194,506 hit Frame Narrow\n"
                         "touch probe: 104,638 hit nothing\n"
                         "touch probe: 892,150 hit Floor\n");
    EXPECT_EQ(traces[0], traces[1]);
}

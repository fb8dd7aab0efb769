// A script changes what the cameras show while the player runs: on its frame
// the sample's scene changer moves the main camera one unit right, turns the
// yellow disc's own material blue and rebuilds the disc's mesh as a
// triangle; the captures before and after show each change.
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

// Colour at a world point seen by an orthographic camera of size 5 at
// (cameraX, 0): the picture is 10 units high.
Rgb PixelAtWorld(const std::string& png, double cameraX, double x, double y)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plat::host::ReadPng(png, &width, &height, &rgba)) << png;
    if (width <= 0 || height <= 0)
        return {-1, -1, -1};
    const double unit = height / 10.0;
    const int px = int(width / 2.0 + (x - cameraX) * unit), py = int(height / 2.0 - y * unit);
    if (px < 0 || py < 0 || px >= width || py >= height)
        return {-1, -1, -1};
    const uint8_t* p = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
    return {p[0], p[1], p[2]};
}

void ExpectColour(const Rgb& got, const Rgb& expected, const std::string& what)
{
    EXPECT_NEAR(got.r, expected.r, 2) << what;
    EXPECT_NEAR(got.g, expected.g, 2) << what;
    EXPECT_NEAR(got.b, expected.b, 2) << what;
}

TEST(GraphicsScript, TheSceneChangerMovesTheCameraTintsAMaterialAndReplacesAMesh)
{
    const std::string capture = MakeTempDir("scene-changer-capture");
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("scene-changer-home"),
                   "--headless", "--frames=12", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("scene changer: changed"), std::string::npos) << run.out;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_GE(pngs.size(), 2u);
    const std::string& before = pngs.front();
    const std::string& after = pngs.back();

    const Rgb background{51, 102, 153};
    struct Case
    {
        const char* what;
        double x, y;
        Rgb before, after;
    } cases[] = {
        // The camera moved one unit right: the green cube at (3, 3) shows one unit further left.
        {"green cube", 3.0, 3.0, {0, 255, 0}, {0, 255, 0}},
        {"green cube's right edge", 3.45, 3.0, {0, 255, 0}, {0, 255, 0}},
        // The disc at (-3, -3) became a blue triangle with corners (-0.5, -0.5), (0.5, -0.5) and (0, 0.5).
        {"inside both", -3.0, -3.2, {255, 255, 0}, {0, 0, 255}},
        {"inside the disc above the triangle", -3.0, -2.2, {255, 255, 0}, background},
        {"inside the disc left of the triangle", -3.7, -3.0, {255, 255, 0}, background},
    };
    for (const Case& c : cases)
    {
        ExpectColour(PixelAtWorld(before, 0.0, c.x, c.y), c.before, std::string("before: ") + c.what);
        ExpectColour(PixelAtWorld(after, 1.0, c.x, c.y), c.after, std::string("after: ") + c.what);
    }
}
} // namespace

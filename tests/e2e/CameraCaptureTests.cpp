// Cameras seen through the player's captures: each camera clears its
// viewport to its background colour, cameras render in ascending depth (a
// later camera paints over an earlier one), a disabled camera renders
// nothing, and a scene without cameras shows the player's background colour.
// The sample scene's meshes show in their materials' colours where their
// transforms put them; a switched-off renderer and a renderer on a layer the
// camera leaves out do not show.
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

// Colour at a fraction of the image; rows are counted from the top of the picture.
Rgb PixelAt(const std::string& png, double fx, double fy)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plat::host::ReadPng(png, &width, &height, &rgba)) << png;
    if (width <= 0 || height <= 0)
        return {-1, -1, -1};
    const int x = int(fx * width), y = int(fy * height);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

void ExpectColour(const Rgb& got, const Rgb& expected, const std::string& what)
{
    EXPECT_NEAR(got.r, expected.r, 2) << what;
    EXPECT_NEAR(got.g, expected.g, 2) << what;
    EXPECT_NEAR(got.b, expected.b, 2) << what;
}

// Colour at a world point seen by the sample's cameras: orthographic, size 5
// (10 units from the bottom of the picture to its top), centred on the origin.
Rgb PixelAtWorld(const std::string& png, double x, double y)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plat::host::ReadPng(png, &width, &height, &rgba)) << png;
    if (width <= 0 || height <= 0)
        return {-1, -1, -1};
    const double unit = height / 10.0;
    const int px = int(width / 2.0 + x * unit), py = int(height / 2.0 - y * unit);
    if (px < 0 || py < 0 || px >= width || py >= height)
        return {-1, -1, -1};
    const uint8_t* p = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
    return {p[0], p[1], p[2]};
}

// A bundle with two cameras: "Wide" fills the screen with red, "Left" covers
// the left half with green.
std::string TwoCameraBundle(double wideDepth, double leftDepth, bool leftEnabled)
{
    // Appended piece by piece: one long chain of temporaries trips a false
    // out-of-bounds warning in g++ 12 at -O1 under ThreadSanitizer.
    std::string description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                              R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]}},
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [
    {"name": "Wide", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
      "m_ClearFlags": 2, "m_BackGroundColor": [1, 0, 0, 1], "orthographic": true,
      "m_Depth": )";
    description += std::to_string(wideDepth);
    description += R"(}}]},
    {"name": "Left", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
      "m_Enabled": )";
    description += leftEnabled ? "1" : "0";
    description += R"(,
      "m_ClearFlags": 2, "m_BackGroundColor": [0, 1, 0, 1], "orthographic": true,
      "m_NormalizedViewPortRect": [0, 0, 0.5, 1],
      "m_Depth": )";
    description += std::to_string(leftDepth);
    description += R"(}}]}]}],
  "shaders": [{"source": ")" +
                   std::string(ORVEX_DATA_DIR) + R"(/shaders/InternalClear.shader", "builtin": 68}]
})";
    const std::string bundle = MakeTempDir("cameras-bundle");
    FixtureOptions options;
    options.description = description;
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    return bundle;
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

TEST(CameraCapture, SampleSceneShowsItsCamerasClearColourTheSameOnEveryRun)
{
    const std::string bundle = std::string(ORVEX_SAMPLE_BUNDLE_DIR);
    const std::string a = LastCapture(bundle, "sample-a");
    const std::string b = LastCapture(bundle, "sample-b");
    ASSERT_FALSE(a.empty());
    for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, std::pair{0.0, 0.0}, std::pair{0.99, 0.99}})
        ExpectColour(PixelAt(a, fx, fy), {51, 102, 153}, "sample");
    EXPECT_EQ(ReadFile(a), ReadFile(b)) << "two runs give the same picture";
}

TEST(CameraCapture, SampleSceneDrawsItsMeshesInTheirMaterialsColours)
{
    const std::string png = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sample-meshes");
    ASSERT_FALSE(png.empty());
    struct Case
    {
        const char* what;
        double x, y;
        Rgb colour;
    };
    const Rgb background{51, 102, 153};
    const Case cases[] = {
        // A unit quad at (-3, 3); its right half lies under the overlay quad.
        {"red quad", -3.4, 3.0, {255, 0, 0}},
        {"red quad's edge", -3.6, 3.0, background},
        // The overlay camera draws after the main one and clears depth only:
        // its white quad at z 5 covers the nearer red quad.
        {"overlay over the red quad", -2.9, 3.0, {255, 255, 255}},
        {"overlay beside the red quad", -2.1, 3.0, {255, 255, 255}},
        {"green cube", 3.0, 3.0, {0, 255, 0}},
        {"green cube's corner", 3.45, 2.55, {0, 255, 0}},
        // A disc 2 units across at (-3, -3): its centre and inside its rim, not its bounding box's corner.
        {"yellow disc", -3.0, -3.0, {255, 255, 0}},
        {"yellow disc near its rim", -3.0, -2.1, {255, 255, 0}},
        {"outside the disc's rim", -3.8, -2.2, background},
        {"switched-off renderer", 3.0, -3.0, background},
        {"renderer on a layer left out", 0.0, 3.0, background},
    };
    for (const Case& c : cases)
        ExpectColour(PixelAtWorld(png, c.x, c.y), c.colour, c.what);
}

// The monitor camera draws layer 10 (an orange clear, a cyan quad over the
// upper half of its view) into a 64 x 64 render texture; the monitor, a
// 2-unit quad at (-5, 0), shows that texture the right way up. The main
// camera leaves layer 10 out, so the cyan quad itself shows nowhere else.
TEST(CameraCapture, SampleSceneMonitorShowsWhatOnlyTheMonitorCameraSees)
{
    const std::string png = LastCapture(std::string(ORVEX_SAMPLE_BUNDLE_DIR), "sample-monitor");
    ASSERT_FALSE(png.empty());
    struct Case
    {
        const char* what;
        double x, y;
        Rgb colour;
    };
    // The cyan quad spans 0.3 to 0.7 of the monitor across and 0.55 to 0.95 up it.
    const Rgb cyan{0, 255, 255}, orange{255, 128, 0}, background{51, 102, 153};
    const Case cases[] = {
        {"monitor, upper middle", -5.0, 0.5, cyan},        {"monitor, lower middle", -5.0, -0.5, orange},
        {"monitor, upper left corner", -5.8, 0.8, orange}, {"monitor, upper right corner", -4.2, 0.8, orange},
        {"beside the monitor", -3.8, 0.0, background},     {"where the monitored quad stands", 1.5, 1.0, background},
    };
    for (const Case& c : cases)
        ExpectColour(PixelAtWorld(png, c.x, c.y), c.colour, c.what);
}

TEST(CameraCapture, CamerasRenderInDepthOrderAndDisabledOnesNot)
{
    struct Case
    {
        const char* name;
        double wideDepth, leftDepth;
        bool leftEnabled;
        Rgb left, right;
    };
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    const Case cases[] = {
        {"left-after-wide", 0, 1, true, green, red},
        {"wide-after-left", 1, -1, true, red, red},
        {"left-disabled", 0, 1, false, red, red},
    };
    for (const Case& c : cases)
    {
        const std::string png = LastCapture(TwoCameraBundle(c.wideDepth, c.leftDepth, c.leftEnabled), c.name);
        ASSERT_FALSE(png.empty()) << c.name;
        ExpectColour(PixelAt(png, 0.25, 0.5), c.left, std::string(c.name) + " left half");
        ExpectColour(PixelAt(png, 0.75, 0.5), c.right, std::string(c.name) + " right half");
    }
}
} // namespace

// The engine splash screen in the player's captures: while it shows, the
// frame is its background with the engine logo in the middle, fading in; it
// then fades out over the scene and leaves the scene alone. Turned off in the
// player settings, the first frame is the scene's.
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
struct Rgb
{
    int r, g, b;
};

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

bool Near(const Rgb& a, const Rgb& b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A scene whose camera clears to red, and the splash settings: a dark violet
// background (0.2, 0.1, 0.3), light logo style, the engine logo alone. With
// `trace`, the scene also holds a 2D body (the player's trace lists it from
// the frame the scene is in) and the trace is kept.
std::vector<std::string> RunSplashBundle(bool splashOn, const std::string& name, int frames,
                                         std::string* trace = nullptr)
{
    // Appended piece by piece: one long chain of temporaries trips a false
    // out-of-bounds warning in g++ 12 at -O1 under ThreadSanitizer.
    std::string description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                              R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {
    "PlayerSettings": {"m_ShowOrvexSplashScreen": )";
    description += splashOn ? "true" : "false";
    description += R"(,
                       "m_SplashScreenBackgroundColor": {"r": 0.2, "g": 0.1, "b": 0.3, "a": 1}, "m_SplashScreenLogoStyle": 1},
    "NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                    "m_AssemblyTypes": [0, 0]}},
  "shaders": [{"source": ")" +
                   std::string(ORVEX_DATA_DIR) + R"(/shaders/GUITexture.shader"}],
  "builtinTextures": [{"name": "OrvexSplash-cube.png", "art": "splash-logo", "builtin": 10403, "sprite": 10404}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
      "m_ClearFlags": 2, "m_BackGroundColor": [1, 0, 0, 1], "orthographic": true}}]})";
    if (trace)
        description += R"(,
    {"name": "Marker", "components": [{"class": "Rigidbody2D", "fields": {"m_BodyType": 0, "m_Mass": 1}},
                                      {"class": "BoxCollider2D", "fields": {"m_Size": [1, 1]}}]})";
    description += R"(]}]
})";
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.description = description;
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir(name + "-capture");
    std::vector<std::string> args = {"--bundle=" + bundle, "--home=" + MakeTempDir(name + "-home"), "--headless",
                                     "--frames=" + std::to_string(frames), "--capture=" + capture};
    const std::string traceFile = MakeTempDir(name + "-trace") + "/trace.jsonl";
    if (trace)
        args.push_back("--trace=" + traceFile);
    PlayerRun run = RunPlayer(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    if (trace)
        *trace = ReadFile(traceFile);
    return ListPngs(capture);
}

const Rgb kBackground{51, 26, 77};
const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};

TEST(SplashScreen, EngineLogoFadesInOverTheBackgroundAndTheSplashFadesOutToTheScene)
{
    // Two seconds of logo and half a second of fade-out, well within the run.
    const std::vector<std::string> pngs = RunSplashBundle(true, "splash-on", 200);
    ASSERT_GE(pngs.size(), 190u);

    // The first frame: the background everywhere but the logo, which has only
    // begun to fade in.
    const Rgb firstCorner = PixelAt(pngs.front(), 0.02, 0.02), firstCentre = PixelAt(pngs.front(), 0.5, 0.5);
    EXPECT_TRUE(Near(firstCorner, kBackground)) << Describe(firstCorner);
    EXPECT_LT(firstCentre.g, 200) << Describe(firstCentre);

    // The logo at full strength: its middle is white; the scene stays hidden.
    std::string full;
    int brightest = -1;
    for (const std::string& png : pngs)
        if (const Rgb c = PixelAt(png, 0.5, 0.5); c.b > brightest && c.g > 0)
            brightest = c.b, full = png;
    EXPECT_TRUE(Near(PixelAt(full, 0.5, 0.5), kWhite)) << Describe(PixelAt(full, 0.5, 0.5));
    EXPECT_TRUE(Near(PixelAt(full, 0.02, 0.02), kBackground)) << Describe(PixelAt(full, 0.02, 0.02));

    // Mid-fade frames lie strictly between the full frames: the logo while
    // fading in, the background while fading out over the red scene.
    bool logoMidFade = false, backgroundMidFade = false;
    for (const std::string& png : pngs)
    {
        const Rgb centre = PixelAt(png, 0.5, 0.5), corner = PixelAt(png, 0.02, 0.02);
        logoMidFade = logoMidFade || (centre.g > kBackground.g + 20 && centre.g < kWhite.g - 20);
        backgroundMidFade = backgroundMidFade || (corner.r > kBackground.r + 20 && corner.r < kRed.r - 20);
    }
    EXPECT_TRUE(logoMidFade);
    EXPECT_TRUE(backgroundMidFade);

    // At the end the splash is gone and the scene's camera colour shows.
    EXPECT_TRUE(Near(PixelAt(pngs.back(), 0.5, 0.5), kRed)) << Describe(PixelAt(pngs.back(), 0.5, 0.5));
    EXPECT_TRUE(Near(PixelAt(pngs.back(), 0.02, 0.02), kRed)) << Describe(PixelAt(pngs.back(), 0.02, 0.02));
}

// The host clock's refresh count (60 a second) on the first trace line that
// lists the scene's body; -1 when none does.
int RefreshesWhenTheSceneIsIn(const std::string& trace)
{
    for (size_t at = 0; at < trace.size();)
    {
        const size_t end = std::min(trace.find('\n', at), trace.size());
        const std::string line = trace.substr(at, end - at);
        const size_t refreshes = line.find("\"refreshes\":");
        if (line.find("\"name\":\"Marker\"") != std::string::npos && refreshes != std::string::npos)
            return std::atoi(line.c_str() + refreshes + 12);
        at = end + 1;
    }
    return -1;
}

// The first scene loads behind the splash and comes in only when the splash
// starts to fade out: not before its two seconds of logo (120 refreshes of
// the 60 Hz clock) have passed, and within a few frames of that; without the
// splash it is in from the first frames.
TEST(SplashScreen, TheFirstSceneComesInOnlyAsTheSplashFadesOut)
{
    std::string withSplash, withoutSplash;
    RunSplashBundle(true, "splash-scene-on", 70, &withSplash);
    RunSplashBundle(false, "splash-scene-off", 10, &withoutSplash);
    const int on = RefreshesWhenTheSceneIsIn(withSplash), off = RefreshesWhenTheSceneIsIn(withoutSplash);
    EXPECT_GE(off, 0);
    EXPECT_LE(off, 4);
    EXPECT_GE(on, 120);
    EXPECT_LE(on, 130);
}

TEST(SplashScreen, TurnedOffTheFirstFrameIsTheScenes)
{
    const std::vector<std::string> pngs = RunSplashBundle(false, "splash-off", 3);
    ASSERT_FALSE(pngs.empty());
    for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, std::pair{0.02, 0.02}})
        EXPECT_TRUE(Near(PixelAt(pngs.front(), fx, fy), kRed)) << Describe(PixelAt(pngs.front(), fx, fy));
}
} // namespace

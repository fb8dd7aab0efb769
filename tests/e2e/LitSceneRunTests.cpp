// The lit scene through the player (data/LitBundle.json, scene
// data/scenes/Lit.json): a perspective camera (60 degrees) 10 in front of a
// floor of albedo 0.8 under a flat ambient of 0.5, which the ambient probe
// keeps linear (0.214): 0.171 on the floor, 44 of 255. A floor point (x, y)
// shows at (x, y) x (h / 2) / (10 tan 30) pixels from the picture's centre;
// a point nearer the camera by k, as if at 10 / (10 - k) times its x and y.
// Everything lies within 3 of the centre across and 5.5 along the picture,
// whether the picture comes out upright or on its side.
//  - The sun (0.5, 60 degrees from the floor's normal): 0.8 x 0.5 x 0.5 =
//    0.2, with the ambient 0.371, 95.
//  - The block's shadow, x in [1.5, 2.5], y in [-0.1, 2.63]: ambient only
//    inside (44), the sun again 0.7 beyond its edges.
//  - The lamp (range 3, 1 in front of (-2, -3)): 1 / (1 + 25 x 1 / 9) =
//    0.2647, 0.212 on the floor, 0.583 in all (149); from its 10th update its
//    script makes it red, and green and blue fall back to the sun's 95.
//  - The spot (range 5, 1.5 in front of (2, -3)): 1 / (1 + 25 x 2.25 / 25) =
//    0.3077 inside the cookie's full centre, 0.246, 0.617 in all (157).
//  - The two cubes' faces towards the camera (0.5 from the sun's direction):
//    the block's lit, 0.2 + 0.171 (95); the masked cube's, which the sun's
//    mask leaves out, ambient alone (44).
//  - The black mirror reflects the view straight past the camera, where its
//    real-time probe captured only its clear colour: (51, 153, 255).
//  - The small mirror (0.5 in front of (0.8, -1.8)) in the baked probe's
//    box shows its flat amber cube map: (200, 120, 40).
//  - The middle sphere of the row (its front 1 in front of (0, 4.8)), on a
//    layer the sun still lights (at 0.5 of its 0.5), under its four pixel
//    point lights of intensity 0.25, range 5, head-on at 1.5, 2, 2.5 and 3:
//    0.25 x (1 / 3.25 + 1 / 5 + 1 / 7.25 + 1 / 10) = 0.1864. With the
//    ambient 0.214 and the sun's 0.25: 0.8 x 0.6504 = 0.520, 133. The fifth,
//    not important, at 1, would have added 0.8 x 0.25 x 0.5 = 0.1 (158).
//  - The wall (0.5 in front of (-1.5, 1)) lightmapped in RGBM: its texel
//    (128, 64, 32, 51) decodes at 5 x 0.2 = 1 on the white albedo,
//    (128, 64, 32).
//  - The ball (its front 1 in front of (0, 3.5)) lit by its four flat-colour
//    probes at weights (0.5, 0.25, 0.25, 0): 0.5 red + 0.25 green + 0.25 blue
//    on white, (128, 64, 64).
//  - The bar (its front 1.2 in front of (0, 2.7)) through its proxy volume:
//    the probes' mix at each end sampled into the volume, red weight
//    a = (x + 2) / 4, green 0.05, blue 0.1, white 0.85 - a, so
//    (0.85, 0.9 - a, 0.95 - a): at x = -0.6 (a = 0.35) (217, 140, 153), at
//    x = 0.6 (a = 0.65) (217, 64, 77).
//  - At its 12th update a script loads the second lit scene additively (in
//    the directional mode: the warning keeps the current mode). Its tile
//    (0.5 in front of (-1.5, -0.5)) stored lightmap index 0, now 1 behind
//    the lit scene's one lightmap; its texel (64, 64, 64, 153) decodes with
//    the first lightmap's RGBM values, 64 / 255 x 5 x 0.6 = 0.753: 192. Had
//    the index not moved, it would read the wall's texel.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel showing the floor point (x, y), or the point (x, y) `nearer`
    // in front of the floor.
    std::array<int, 3> At(double x, double y, double nearer = 0.0) const
    {
        const double unit = (height / 2.0) / (10.0 * std::tan(30.0 * 3.14159265358979 / 180.0));
        const double s = 10.0 / (10.0 - nearer);
        const int px = int(width / 2.0 + x * s * unit), py = int(height / 2.0 - y * s * unit);
        if (px < 0 || py < 0 || px >= width || py >= height)
            return {-1, -1, -1};
        const uint8_t* p = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
        return {p[0], p[1], p[2]};
    }
};

bool Near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = 3)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance)
            return false;
    return true;
}

std::string Show(const std::array<int, 3>& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

struct LitRun
{
    std::vector<Picture> frames;
    std::string log;
};

// The lit bundle's data with its scene text changed by `edit`: a copy of
// the lit scene, the rest of the data linked.
template <class Edit> std::string LitDataWith(const std::string& name, Edit edit)
{
    namespace fs = std::filesystem;
    const fs::path data = ORVEX_DATA_DIR;
    const fs::path dir = MakeTempDir("lit-data-" + name);
    for (const fs::directory_entry& e : fs::directory_iterator(data))
        if (e.path().filename() != "scenes" && e.path().filename() != "LitBundle.json")
            fs::create_symlink(e.path(), dir / e.path().filename());
    fs::copy_file(data / "LitBundle.json", dir / "LitBundle.json");
    fs::create_directory(dir / "scenes");
    for (const fs::directory_entry& e : fs::directory_iterator(data / "scenes"))
        if (e.path().filename() != "Lit.json")
            fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
    std::ifstream in(data / "scenes" / "Lit.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    edit(scene);
    std::ofstream(dir / "scenes" / "Lit.json") << scene;
    return (dir / "LitBundle.json").string();
}

// The lit bundle's data with its camera set to the given rendering path.
std::string LitDataWithRenderingPath(int path)
{
    return LitDataWith("path-" + std::to_string(path),
                       [path](std::string& scene)
                       {
                           const std::string forward = "\"m_RenderingPath\": 1";
                           const size_t at = scene.find(forward);
                           EXPECT_NE(at, std::string::npos);
                           if (at != std::string::npos)
                               scene.replace(at, forward.size(), "\"m_RenderingPath\": " + std::to_string(path));
                       });
}

LitRun RunLitScene(const std::string& descriptionFile = std::string(ORVEX_DATA_DIR) + "/LitBundle.json")
{
    LitRun run;
    const std::string bundle = MakeTempDir("lit-scene-bundle");
    FixtureOptions options;
    options.descriptionFile = descriptionFile;
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("lit-scene-capture");
    // The software rasterizer leaks a little of its own memory in runs that
    // draw the six-sided sky onto the screen; the leak checker of a sanitizer
    // build knows those allocations (ours stay checked).
    PlayerRun player = RunPlayer(
        {"--bundle=" + bundle, "--home=" + MakeTempDir("lit-scene-home"), "--headless", "--frames=20",
         "--capture=" + capture},
        {"LSAN_OPTIONS=suppressions=" + std::string(ORVEX_DATA_DIR) + "/../tests/e2e/third-party-leaks.supp"});
    EXPECT_EQ(player.exitCode, 0) << player.out << player.err;
    run.log = player.out + player.err;
    for (const std::string& png : ListPngs(capture))
    {
        Picture p;
        EXPECT_TRUE(plat::host::ReadPng(png, &p.width, &p.height, &p.rgba)) << png;
        run.frames.push_back(std::move(p));
    }
    return run;
}

// The lit bundle's own run (the forward path), made once a process: the
// scene's test and the deferred paths' test both read it, and the suite's
// tests run in one process.
const LitRun& ForwardRun()
{
    static const LitRun run = RunLitScene();
    return run;
}

TEST(LitSceneRun, LightsShadowsTheMaskAndTheProbeShowAndTheScriptRecoloursTheLamp)
{
    const LitRun& run = ForwardRun();
    ASSERT_GE(run.frames.size(), 12u) << run.log;
    const Picture& early = run.frames[4];
    const Picture& late = run.frames.back();
    ASSERT_GT(early.height, 0);
    struct Check
    {
        const char* what;
        double x, y, nearer;
        std::array<int, 3> want;
        int tolerance = 3;
    };
    const Check checks[] = {
        {"the sun alone", 0, 1.5, 0, {95, 95, 95}},
        {"inside the block's shadow", 2, 1.2, 0, {44, 44, 44}},
        {"below the shadow", 2, -0.8, 0, {95, 95, 95}},
        {"left of the shadow", 0.8, 1.2, 0, {95, 95, 95}},
        {"the spot's centre", 2, -3, 0, {157, 157, 157}},
        {"the block's face", 2, 3, 1.5, {95, 95, 95}},
        {"the masked cube's face", -2, 3, 1.5, {44, 44, 44}},
        {"the mirror", 0, -4.5, 0.5, {51, 153, 255}},
        {"the baked probe's mirror", 0.8, -1.8, 0.5, {200, 120, 40}},
        {"the middle sphere of the row", 0, 4.8, 1, {133, 133, 133}},
        {"the RGBM wall", -1.5, 1, 0.5, {128, 64, 32}, 2},
        {"the probe-lit ball", 0, 3.5, 1, {128, 64, 64}, 2},
        {"the bar's left", -0.6, 2.7, 1.2, {217, 140, 153}, 2},
        {"the bar's right", 0.6, 2.7, 1.2, {217, 64, 77}, 2},
    };
    for (const Picture* p : {&early, &late})
        for (const Check& c : checks)
            EXPECT_TRUE(Near(p->At(c.x, c.y, c.nearer), c.want, c.tolerance))
                << c.what << ": " << Show(p->At(c.x, c.y, c.nearer)) << (p == &early ? " early" : " late");
    // The lamp in every capture: white until its script's 10th update, red
    // from the frame of that update on. Scripts update in every frame from
    // the player's first, and the first frame (the launch's) is not
    // presented (the trace's frame count runs one ahead of its presents), so
    // frame n is capture n - 1: frames 2 to 9 (captures 1 to 8) white, frame
    // 10 (capture 9) and every later one red.
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        const std::array<int, 3> want = i + 1 < 9 ? std::array<int, 3>{149, 149, 149} : std::array<int, 3>{149, 95, 95};
        EXPECT_TRUE(Near(run.frames[i].At(-2, -3), want))
            << "capture " << i + 1 << ": " << Show(run.frames[i].At(-2, -3));
    }
    EXPECT_NE(run.log.find("light cue: colour (1.00, 0.00, 0.00) at update 10"), std::string::npos) << run.log;
    // The second scene's tile, after its additive load: its own lightmap,
    // through the shifted index.
    EXPECT_TRUE(Near(late.At(-1.5, -0.5, 0.5), {192, 192, 192}, 2)) << Show(late.At(-1.5, -0.5, 0.5));
    EXPECT_NE(run.log.find("scene cue: LitAnnex loaded additively at update 12"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("The loaded level has a different lightmaps mode than the current one. Current: "
                           "Non-Directional. Loaded: Directional. Will use: Non-Directional."),
              std::string::npos)
        << run.log;
}

// The lit scene with its camera on the deferred shading path (3) and on the
// light pre-pass path (2): the floor under the sun, the block's shadow (the
// sun's screen-space mask in the light pass), the lamp's pool (white, then
// red), the spot's centre and the cubes' faces come out as in the forward
// run, both against the forward run's own pixels and against the values
// worked above.
TEST(LitSceneRun, TheDeferredPathsLightTheSceneAsTheForwardPathDoes)
{
    const LitRun& forward = ForwardRun();
    ASSERT_GE(forward.frames.size(), 12u) << forward.log;
    struct Point
    {
        const char* what;
        double x, y, nearer;
        std::array<int, 3> early, late;
    };
    const Point points[] = {
        {"the sun alone", 0, 1.5, 0, {95, 95, 95}, {95, 95, 95}},
        {"inside the block's shadow", 2, 1.2, 0, {44, 44, 44}, {44, 44, 44}},
        {"below the shadow", 2, -0.8, 0, {95, 95, 95}, {95, 95, 95}},
        {"left of the shadow", 0.8, 1.2, 0, {95, 95, 95}, {95, 95, 95}},
        {"the lamp's pool", -2, -3, 0, {149, 149, 149}, {149, 95, 95}},
        {"the spot's centre", 2, -3, 0, {157, 157, 157}, {157, 157, 157}},
        {"the block's face", 2, 3, 1.5, {95, 95, 95}, {95, 95, 95}},
        {"the masked cube's face", -2, 3, 1.5, {44, 44, 44}, {44, 44, 44}},
    };
    for (int path : {3, 2})
    {
        const LitRun run = RunLitScene(LitDataWithRenderingPath(path));
        ASSERT_EQ(run.frames.size(), forward.frames.size()) << "path " << path << run.log;
        for (bool late : {false, true})
        {
            const Picture& p = late ? run.frames.back() : run.frames[4];
            const Picture& f = late ? forward.frames.back() : forward.frames[4];
            ASSERT_EQ(p.width, f.width);
            for (const Point& c : points)
            {
                const auto got = p.At(c.x, c.y, c.nearer);
                EXPECT_TRUE(Near(got, f.At(c.x, c.y, c.nearer)))
                    << "path " << path << ", " << c.what << ": " << Show(got) << " against forward "
                    << Show(f.At(c.x, c.y, c.nearer)) << (late ? " late" : " early");
                EXPECT_TRUE(Near(got, late ? c.late : c.early))
                    << "path " << path << ", " << c.what << ": " << Show(got) << (late ? " late" : " early");
            }
        }
    }
}

// The second lit scene opened alone decodes its own lightmap: the tile's
// double-LDR texel 64 x 2 = 128, and in the directional mode its directional
// texel (128, 128, 0) reads (0.004, 0.004, -1) of length 1 (alpha 255) against
// the tile's normal (0, 0, -1): half-Lambert 1 x 0.5 + 0.5 = 1, unchanged.
TEST(LitSceneRun, TheSecondSceneAloneDecodesItsDoubleLDRLightmap)
{
    const std::string bundle = MakeTempDir("lit-annex-bundle");
    FixtureOptions options;
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]},
               "BuildSettings": {"m_GraphicsAPIs": [11]}},
  "shaders": [{"source": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/shaders/LightmappedDiffuse.shader"}],
  "scenes": [{"file": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/scenes/LitAnnex.json"}]
})";
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("lit-annex-capture");
    PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("lit-annex-home"), "--headless",
                                  "--frames=6", "--capture=" + capture});
    ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty()) << player.out << player.err;
    Picture p;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &p.width, &p.height, &p.rgba));
    EXPECT_TRUE(Near(p.At(-1.5, -0.5, 0.5), {128, 128, 128}, 2)) << Show(p.At(-1.5, -0.5, 0.5));
    // Beside the tile, the camera's black.
    EXPECT_TRUE(Near(p.At(1.5, -0.5), {0, 0, 0}, 2)) << Show(p.At(1.5, -0.5));
}
// Lit cubes under a spot light and a point light alone, in a scene that
// leaves the camera's rendering path, the graphics tiers and the quality
// levels at their defaults: the lights reach the cubes' faces per pixel.
// The scene's ambient is black and the cubes' albedo 1, so a face shows
// the light alone. The left cube's face (its centre 0.5 in front of
// (-2, 0)) 1 behind the point light of range 3: 1 / (1 + 25 x 1 / 9) =
// 0.2647, 67. The right cube's face 1.5 behind the spot of range 5 (60
// degrees, looking at it): 1 / (1 + 25 x 2.25 / 25) = 0.3077 inside the
// cookie's full centre, 78. Each light's reach ends well before the other
// cube; between the cubes the camera's black.
TEST(LitSceneRun, ASpotAndAPointLightLightLitCubesUnderTheDefaultSettings)
{
    const std::string scene = MakeTempDir("local-lights-scene") + "/LocalLights.json";
    std::ofstream(scene) << R"({
  "path": "Assets/Scenes/LocalLights.orvex",
  "assets": [
    {"class": "Material", "name": "White", "fields": {"m_Shader": {"shader": "Lit/Diffuse"},
      "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
    {"class": "Mesh", "name": "Cube", "shape": {"kind": "cube", "size": 1}}
  ],
  "managers": [
    {"class": "RenderSettings", "fields": {"m_AmbientMode": 3, "m_AmbientSkyColor": [0, 0, 0, 1],
                                           "m_AmbientEquatorColor": [0, 0, 0, 1], "m_AmbientGroundColor": [0, 0, 0, 1]}}
  ],
  "gameObjects": [
    {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
      "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "field of view": 60,
      "near clip plane": 0.3, "far clip plane": 100}}]},
    {"name": "Left", "position": [-2, 0, 0], "components": [
      {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Cube"}}},
      {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}]}}]},
    {"name": "Right", "position": [2, 0, 0], "components": [
      {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Cube"}}},
      {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}]}}]},
    {"name": "Lamp", "position": [-2, 0, -1.5], "components": [
      {"class": "Light", "fields": {"m_Type": 2, "m_Color": [1, 1, 1, 1], "m_Intensity": 1, "m_Range": 3}}]},
    {"name": "Spot", "position": [2, 0, -2], "components": [
      {"class": "Light", "fields": {"m_Type": 0, "m_Color": [1, 1, 1, 1], "m_Intensity": 1, "m_Range": 5,
                                    "m_SpotAngle": 60}}]}
  ]
})";
    const std::string bundle = MakeTempDir("local-lights-bundle");
    FixtureOptions options;
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]},
               "BuildSettings": {"m_GraphicsAPIs": [11]}},
  "shaders": [{"source": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/shaders/Diffuse.shader"}],
  "scenes": [{"file": ")" +
                          scene + R"("}]
})";
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("local-lights-capture");
    PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("local-lights-home"), "--headless",
                                  "--frames=4", "--capture=" + capture});
    ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty()) << player.out << player.err;
    Picture p;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &p.width, &p.height, &p.rgba));
    struct Check
    {
        const char* what;
        double x, y, nearer;
        std::array<int, 3> want;
    };
    const Check checks[] = {
        {"the point light's cube", -2, 0, 0.5, {67, 67, 67}},
        {"the spot light's cube", 2, 0, 0.5, {78, 78, 78}},
        {"between the cubes", 0, 0, 0, {0, 0, 0}},
    };
    for (const Check& c : checks)
        EXPECT_TRUE(Near(p.At(c.x, c.y, c.nearer), c.want)) << c.what << ": " << Show(p.At(c.x, c.y, c.nearer));
}
// The spot light animated by a clip: an animator on the spot plays a clip
// whose float curve holds the light's "m_Intensity" at 0, so the spot's
// centre shows the sun and the ambient alone (95) where the lit run shows
// 157; the lamp beside it is untouched (149 before its recolouring).
TEST(LitSceneRun, AClipOnTheSpotsIntensityDarkensItsCentre)
{
    const std::string description = LitDataWith(
        "dimmed-spot",
        [](std::string& scene)
        {
            const std::string assets = "\"assets\": [";
            const size_t at = scene.find(assets);
            ASSERT_NE(at, std::string::npos);
            scene.insert(at + assets.size(), R"(
    {"class": "AnimationClip", "name": "SpotDim", "fields": {
      "m_FloatCurves": [{"path": "", "attribute": "m_Intensity", "classID": 108, "script": null,
        "curve": {"m_Curve": [{"time": 0, "value": 0, "inSlope": 0, "outSlope": 0},
                              {"time": 1, "value": 0, "inSlope": 0, "outSlope": 0}],
                  "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4}}]}},
    {"class": "AnimatorController", "name": "SpotDimmer", "fields": {"m_AnimationClips": [{"asset": "SpotDim"}]},
     "controller": {"layers": [{"name": "Base Layer", "stateMachine": 0}],
                    "stateMachines": [{"defaultState": "Dim", "states": [{"name": "Dim", "clip": "SpotDim"}]}]}},)");
            const std::string spot = "{\"name\": \"Spot\", \"position\": [2, -3, -1.5], \"components\": [";
            const size_t s = scene.find(spot);
            ASSERT_NE(s, std::string::npos);
            scene.insert(
                s + spot.size(),
                "\n      {\"class\": \"Animator\", \"fields\": {\"m_Controller\": {\"asset\": \"SpotDimmer\"}}},");
        });
    const LitRun run = RunLitScene(description);
    ASSERT_GE(run.frames.size(), 12u) << run.log;
    for (size_t i : {size_t(4), run.frames.size() - 1})
    {
        const Picture& p = run.frames[i];
        EXPECT_TRUE(Near(p.At(2, -3), {95, 95, 95})) << "capture " << i + 1 << ": " << Show(p.At(2, -3));
        EXPECT_TRUE(Near(p.At(0, 1.5), {95, 95, 95})) << "capture " << i + 1 << ": " << Show(p.At(0, 1.5));
    }
    EXPECT_TRUE(Near(run.frames[4].At(-2, -3), {149, 149, 149})) << Show(run.frames[4].At(-2, -3));
    // The unanimated run lights the same point with the spot.
    EXPECT_TRUE(Near(ForwardRun().frames[4].At(2, -3), {157, 157, 157})) << Show(ForwardRun().frames[4].At(2, -3));
}

} // namespace

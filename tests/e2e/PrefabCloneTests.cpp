// A prefab that a scene's field names, cloned by a script while the player
// runs: the clone's game object answers with its own transform, placed where
// the script put it, its sprite renderer draws there like one placed in the
// scene, and its child follows it.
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

// Colour at a world point seen by an orthographic camera of size 5 at the
// origin: the picture is 10 units high.
Rgb AtWorld(const std::string& png, double x, double y)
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

// One sprite of the four-quadrant art (32 pixels to the unit, so one unit
// square) placed in the scene at (-2, 0), and a prefab of one sprite renderer
// of the same sprite with four children: tinted copies two units above (cyan),
// two units below (yellow) and two and a half units left (magenta), and an
// empty spot between; the cloner places it at (2, 1). The prefab carries a
// cloner of its own (done already) that names its first child.
const std::string kDescription = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                                 R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"PlayerSettings": {"m_ShowOrvexSplashScreen": false}, "TagManager": {"tags": ["mark"]},
               "NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll"],
                               "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "PrefabCloner", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "PrefabCloner"}],
  "shaders": [{"source": ")" + std::string(ORVEX_DATA_DIR) +
                                 R"(/shaders/SpriteDefault.shader"}],
  "prefabs": [{"path": "marks/quadrants", "gameObject": {"name": "Quadrant Mark", "tag": "mark", "components": [
      {"class": "SpriteRenderer", "fields": {"m_Sprite": {"asset": "QuadrantsSprite"},
                                             "m_Materials": [{"asset": "SpriteMaterial"}]}},
      {"script": "PrefabCloner", "fields": {"prefab": "Tinted Mark", "done": true}}],
    "children": [
      {"name": "Tinted Mark", "position": [0, 2, 0], "components": [
        {"class": "SpriteRenderer", "fields": {"m_Sprite": {"asset": "QuadrantsSprite"},
                                               "m_Materials": [{"asset": "SpriteMaterial"}], "m_Color": [0, 1, 1, 1]}}]},
      {"name": "Spot", "position": [-1.5, 0, 0]},
      {"name": "Low Mark", "position": [0, -2, 0], "components": [
        {"class": "SpriteRenderer", "fields": {"m_Sprite": {"asset": "QuadrantsSprite"},
                                               "m_Materials": [{"asset": "SpriteMaterial"}], "m_Color": [1, 1, 0, 1]}}]},
      {"name": "Left Mark", "position": [-2.5, 0, 0], "components": [
        {"class": "SpriteRenderer", "fields": {"m_Sprite": {"asset": "QuadrantsSprite"},
                                               "m_Materials": [{"asset": "SpriteMaterial"}], "m_Color": [1, 0, 1, 1]}}]}]}}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex",
    "assets": [
      {"class": "Texture2D", "name": "Quadrants", "art": "quadrants",
       "fields": {"m_TextureSettings": {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapU": 1, "m_WrapV": 1, "m_WrapW": 1}}},
      {"class": "Sprite", "name": "QuadrantsSprite", "sprite": {"texture": "Quadrants", "pixelsPerUnit": 32}},
      {"class": "Material", "name": "SpriteMaterial", "fields": {"m_Shader": {"shader": "Sprites/Default"}}}
    ],
    "gameObjects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [
        {"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.2, 0.4, 0.6, 1],
          "orthographic": true, "orthographic size": 5, "near clip plane": 0.3, "far clip plane": 100}}]},
      {"name": "Placed", "position": [-2, 0, 0], "components": [
        {"class": "SpriteRenderer", "fields": {"m_Sprite": {"asset": "QuadrantsSprite"},
                                               "m_Materials": [{"asset": "SpriteMaterial"}]}}]},
      {"name": "Cloner", "components": [
        {"script": "PrefabCloner", "fields": {"prefab": {"prefab": "marks/quadrants"}, "at": {"x": 2, "y": 1, "z": 0},
                                              "countTag": "mark"}}]}
    ]}]
})";

TEST(PrefabClone, AClonedPrefabHasItsTransformAndDrawsWhereItWasPlaced)
{
    FixtureOptions options;
    options.description = kDescription;
    const std::string bundle = MakeTempDir("prefab-clone-bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("prefab-clone-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("prefab-clone-home"), "--headless",
                               "--frames=4", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("prefab cloner: the clone's transform is its own at (2.00, 1.00), 4 children, the first at "
                           "(2.00, 3.00)"),
              std::string::npos)
        << run.out;
    // The prefab and its clone carry the tag "mark": only the clone is in the scene.
    EXPECT_NE(run.out.find("prefab cloner: 1 tagged objects"), std::string::npos) << run.out;
    // The clone's own behaviour names the clone's child, not the prefab's.
    EXPECT_NE(run.out.find("prefab cloner: the clone's cloner names the clone's child"), std::string::npos) << run.out;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty());
    // The art is red bottom-left, green bottom-right, blue top-left and white
    // top-right; quadrant centres lie a quarter unit from the sprite's centre.
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, background{51, 102, 153};
    const struct
    {
        const char* what;
        double x, y;
        Rgb colour;
    } cases[] = {
        {"placed, bottom-left", -2.25, -0.25, red},
        {"placed, top-right", -1.75, 0.25, white},
        {"clone, bottom-left", 1.75, 0.75, red},
        {"clone, bottom-right", 2.25, 0.75, green},
        {"clone, top-left", 1.75, 1.25, blue},
        {"clone, top-right", 2.25, 1.25, white},
        {"right of the clone", 2.7, 1.0, background},
        // The child follows its root: white tinted cyan at its top right, red tinted to black at its bottom left.
        {"the clone's child, top-right", 2.25, 3.25, {0, 255, 255}},
        {"the clone's child, bottom-left", 1.75, 2.75, {0, 0, 0}},
        {"between the clone and its child", 2.0, 1.9, background},
        {"the lower child, top-right", 2.25, -0.75, {255, 255, 0}},
        {"the lower child, top-left", 1.75, -0.75, {0, 0, 0}},
        {"the left child, top-right", -0.25, 1.25, {255, 0, 255}},
        {"the left child, bottom-right", -0.25, 0.75, {0, 0, 0}},
        {"the prefab itself is not in the scene", 0.0, 0.0, background},
    };
    const std::string& last = pngs.back();
    for (const auto& c : cases)
    {
        const Rgb got = AtWorld(last, c.x, c.y);
        EXPECT_NEAR(got.r, c.colour.r, 2) << c.what;
        EXPECT_NEAR(got.g, c.colour.g, 2) << c.what;
        EXPECT_NEAR(got.b, c.colour.b, 2) << c.what;
    }
}
} // namespace

// Lighting through the player: the quality level the bundle stores decides
// whether lights cast shadows. The scene: an orthographic camera (size 5) at
// z = -10 over a floor (a quad of 8 at z = 0) in the data's lit diffuse
// shader, a cube of 2 at (0, 0, -3), and a point light of range 20 with
// shadows of strength 0.5 at (0, 0, -6). The cube's face nearest the light
// (2 away) throws its edges 6 / 2 = 3 times as far on the floor, so its
// shadow is the square |x|, |y| <= 3. The camera asks for the forward path
// (the graphics tiers' default is the vertex-lit one), and the build for
// OpenGL ES 3 (shadow maps need depth textures, which level 2 does not give).
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string LitBundle(int qualityShadows)
{
    std::string description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                              R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]},
               "BuildSettings": {"m_GraphicsAPIs": [11]},
               "QualitySettings": {"m_CurrentQuality": 0, "m_QualitySettings": [
                 {"name": "Lit", "pixelLightCount": 4, "shadowResolution": 3, "shadowProjection": 0,
                  "shadowCascades": 1, "shadowDistance": 50, "shadowNearPlaneOffset": 3, "shadowCascade2Split": 0.333,
                  "shadowCascade4Split": [0.0667, 0.2, 0.467], "shadowmaskMode": 0, "blendWeights": 2,
                  "textureQuality": 0, "anisotropicTextures": 0, "antiAliasing": 0, "softParticles": false,
                  "softVegetation": false, "realtimeReflectionProbes": false, "billboardsFaceCameraPosition": false,
                  "vSyncCount": 0, "lodBias": 1, "maximumLODLevel": 0, "particleRaycastBudget": 256,
                  "asyncUploadTimeSlice": 2, "asyncUploadBufferSize": 4, "resolutionScalingFixedDPIFactor": 1,
                  "shadows": )";
    description += std::to_string(qualityShadows);
    description += R"(}]}},
  "shaders": [{"source": ")" +
                   std::string(ORVEX_DATA_DIR) + R"(/shaders/Diffuse.shader"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex",
    "assets": [
      {"class": "Material", "name": "White", "fields": {"m_Shader": {"shader": "Lit/Diffuse"}}},
      {"class": "Mesh", "name": "Floor", "shape": {"kind": "quad", "size": 8}},
      {"class": "Mesh", "name": "Cube", "shape": {"kind": "cube", "size": 2}}
    ],
    "gameObjects": [
      {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100, "m_RenderingPath": 1}}]},
      {"name": "Floor", "position": [0, 0, 0], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Floor"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}]}}]},
      {"name": "Cube", "position": [0, 0, -3], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Cube"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}]}}]},
      {"name": "Lamp", "position": [0, 0, -6], "components": [{"class": "Light", "fields": {
        "m_Type": 2, "m_Color": [1, 1, 1, 1], "m_Intensity": 1, "m_Range": 20,
        "m_Shadows": {"m_Type": 1, "m_Strength": 0.5}}}]}
    ]}]
})";
    const std::string bundle = MakeTempDir("lit-shadow-bundle-" + std::to_string(qualityShadows));
    FixtureOptions options;
    options.description = description;
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    return bundle;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The grey level at a world point of the camera's view.
    int AtWorld(double x, double y) const
    {
        const double unit = height / 10.0;
        const int px = int(width / 2.0 + x * unit), py = int(height / 2.0 - y * unit);
        if (px < 0 || py < 0 || px >= width || py >= height)
            return -1;
        return rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
    }
};

Picture LastCapture(int qualityShadows)
{
    Picture picture;
    const std::string bundle = LitBundle(qualityShadows);
    const std::string name = "lit-shadow-" + std::to_string(qualityShadows);
    const std::string capture = MakeTempDir(name + "-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir(name + "-home"), "--headless",
                               "--frames=3", "--capture=" + capture});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    EXPECT_FALSE(pngs.empty());
    if (!pngs.empty())
    {
        EXPECT_TRUE(plat::host::ReadPng(pngs.back(), &picture.width, &picture.height, &picture.rgba));
    }
    return picture;
}

TEST(LitShadowRun, TheQualityLevelsShadowsSettingDecidesWhetherTheLightCastsThem)
{
    const Picture on = LastCapture(2);
    const Picture off = LastCapture(0);
    ASSERT_GT(on.height, 0);
    ASSERT_GT(off.height, 0);
    // Whatever the scene's ambient adds, it adds to both runs alike. The
    // light alone at the floor's (2, 0): d^2 = 40, fade 1 / (1 + 25 x 40 /
    // 400) = 0.2857, cosine 6 / 6.325 = 0.9487: 0.2711, 69; inside the
    // shadow half of it is gone, 35 less. At (3.6, 0), outside the square,
    // both runs agree.
    for (const auto& [x, y] : {std::pair{2.0, 0.0}, std::pair{0.0, -2.0}, std::pair{-2.0, 0.0}})
    {
        EXPECT_GE(off.AtWorld(x, y), 66) << x << ", " << y;
        EXPECT_NEAR(off.AtWorld(x, y) - on.AtWorld(x, y), 35, 3) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{3.6, 0.0}, std::pair{0.0, 3.6}})
        EXPECT_NEAR(off.AtWorld(x, y), on.AtWorld(x, y), 2) << x << ", " << y;
}
} // namespace

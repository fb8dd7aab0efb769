// Real-time GI through the player, from the data tools' precompute to the
// frame. The scene: an orthographic camera (size 5) at z = -10 over a white
// wall (a quad of 4 at z = 0 facing the camera, 4 x 4 GI texels of one unit
// each) and, one unit in front of the wall, a panel (a quad of 1 turned to
// face the wall, one texel) that emits (1, 0, 0) and is black. The panel sits
// on a layer the camera leaves out, so the wall shows behind it. Both form
// one GI system; the wall samples its irradiance through its real-time
// lightmap index, in the lightmapped diffuse shader.
//
// Worked by hand from the precompute's model: wall texel t gathers the
// panel's one point (area 1) with w = cos_t cos_p / (pi r^2). The texel
// straight behind the panel's centre, (0.5, 0.5): r = 1, both cosines 1,
// w = 1 / pi = 0.31831. Its neighbour at (-0.5, 0.5): r^2 = 2, both cosines
// 1 / sqrt 2, w = 0.5 / (2 pi) = 0.07958. The far corner (-1.5, -1.5):
// r^2 = 9, both cosines 1 / 3, w = (1 / 9) / (9 pi) = 0.003930. The panel's
// radiance is its emission (black albedo: no bounce off it), so each texel's
// irradiance is w x 1 x the indirect output scale (1), red only. The shader
// raises it to the power 1 / 2.2 in gamma colour space and multiplies by the
// wall's albedo 1: 255 x 0.31831^0.4545 = 151.5, 255 x 0.07958^0.4545 = 80.7,
// 255 x 0.003930^0.4545 = 20.5; green and blue stay 0.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// What a test changes in the scene: the lightmaps mode, the bounce scale,
// the light probes' positions, and further managers and game objects.
struct GIScene
{
    int lightmapsMode = 0;
    int bounceScale = 1;
    std::string probePositions = "[0, 0, -0.3], [1, 0, -0.3], [0, 1, -0.3], [0.5, 0.5, -0.8]";
    std::string managers;
    std::string gameObjects;
};

// The engine's top quality level with anisotropic filtering left to each
// texture: the wall faces the camera, and the values below are worked out for
// a plain bilinear lookup of its lightmap texels.
std::string GIBundle(const std::string& name, const GIScene& scene)
{
    std::string description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                              R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]},
               "BuildSettings": {"m_GraphicsAPIs": [11]},
               "QualitySettings": {"m_CurrentQuality": 0, "m_QualitySettings": [
                 {"name": "Top", "pixelLightCount": 4, "shadows": 2, "shadowResolution": 2, "shadowProjection": 1,
                  "shadowCascades": 4, "shadowDistance": 150, "shadowNearPlaneOffset": 3,
                  "shadowCascade2Split": 0.33333334, "shadowCascade4Split": [0.06666667, 0.2, 0.46666667],
                  "shadowmaskMode": 1, "blendWeights": 4, "textureQuality": 0, "anisotropicTextures": 1,
                  "antiAliasing": 2, "softParticles": true, "softVegetation": true, "realtimeReflectionProbes": true,
                  "billboardsFaceCameraPosition": true, "vSyncCount": 1, "lodBias": 2, "maximumLODLevel": 0,
                  "particleRaycastBudget": 4096, "asyncUploadTimeSlice": 2, "asyncUploadBufferSize": 4,
                  "resolutionScalingFixedDPIFactor": 1}]}},
  "shaders": [{"source": ")" + std::string(ORVEX_DATA_DIR) +
                              R"(/shaders/LightmappedDiffuse.shader"}],
  "scenes": [{"path": "Assets/Scenes/Glow.orvex",
    "assets": [
      {"class": "Material", "name": "White", "fields": {"m_Shader": {"shader": "Lightmapped/Diffuse"}}},
      {"class": "Material", "name": "Glow", "fields": {"m_Shader": {"shader": "Lightmapped/Diffuse"},
        "m_LightmapFlags": 1,
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": [0, 0, 0, 1]},
                                           {"first": "_EmissionColor", "second": [1, 0, 0, 1]}]}}},
      {"class": "Mesh", "name": "Wall", "shape": {"kind": "quad", "size": 4, "lightmapUVs": true}},
      {"class": "Mesh", "name": "Panel", "shape": {"kind": "quad", "size": 1, "lightmapUVs": true}},
      {"class": "Mesh", "name": "Token", "shape": {"kind": "quad", "size": 0.2}},
      {"class": "LightProbes", "name": "Probes", "probes": {
        "positions": [)";
    description += scene.probePositions;
    description += R"(],
        "colours": [[0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0]]}}
    ],
    "managers": [)";
    description += scene.managers;
    description +=
        R"({"class": "LightmapSettings", "fields": {"m_LightProbes": {"asset": "Probes"}, "m_LightmapsMode": )";
    description += std::to_string(scene.lightmapsMode);
    description += R"(,
      "m_GISettings": {"m_BounceScale": )";
    description += std::to_string(scene.bounceScale);
    description += R"(, "m_IndirectOutputScale": 1, "m_EnableRealtimeLightmaps": true,
                       "m_EnableBakedLightmaps": false}}}],
    "realtimeGI": {"systems": [{"name": "Glow", "renderers": [
      {"gameObject": "Wall", "texels": [4, 4]}, {"gameObject": "Panel", "texels": [1, 1]}]}], "probeSet": true},
    "gameObjects": [
      {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100, "m_RenderingPath": 1,
        "m_CullingMask": {"m_Bits": 4294967039}}}]},
      {"name": "Wall", "position": [0, 0, 0], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Wall"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}]}}]},
      {"name": "Panel", "position": [0.5, 0.5, -1], "scale": [1, 1, -1], "layer": 8, "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Panel"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Glow"}]}}]})";
    description += scene.gameObjects;
    description += R"(
    ]}]
})";
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.description = description;
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    return bundle;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel's channel at a world point of the camera's view.
    int AtWorld(double x, double y, int channel) const
    {
        const double unit = height / 10.0;
        const int px = int(width / 2.0 + x * unit), py = int(height / 2.0 - y * unit);
        if (px < 0 || py < 0 || px >= width || py >= height)
            return -1;
        return rgba[(size_t(py) * size_t(width) + size_t(px)) * 4 + size_t(channel)];
    }
};

Picture LastCapture(const std::string& bundle, const std::string& name, std::string* log = nullptr)
{
    Picture picture;
    const std::string capture = MakeTempDir(name + "-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir(name + "-home"), "--headless",
                               "--frames=12", "--capture=" + capture});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    if (log)
        *log = run.out + run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    EXPECT_FALSE(pngs.empty());
    if (!pngs.empty())
    {
        EXPECT_TRUE(plat::host::ReadPng(pngs.back(), &picture.width, &picture.height, &picture.rgba));
    }
    return picture;
}
} // namespace

TEST(RealtimeGIRun, ThePanelsEmissionLightsTheWallAsWorkedOutFromThePrecompute)
{
    const std::string bundle = GIBundle("realtime-gi", GIScene());
    // The tools wrote the system's six data files and the probe set's two
    // into the scene's GI folder.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle + "/Data/Assets/Scenes/GI/Glow"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 8);

    std::string log;
    const Picture p = LastCapture(bundle, "realtime-gi", &log);
    ASSERT_GT(p.height, 0) << log;
    for (const char* problem : {"Failed opening GI file", "Failed reading from", "Failed loading Enlighten",
                                "is missing", "Error adding Enlighten"})
        EXPECT_EQ(log.find(problem), std::string::npos) << problem;
    EXPECT_NEAR(p.AtWorld(0.5, 0.5, 0), 152, 3) << log;
    EXPECT_NEAR(p.AtWorld(-0.5, 0.5, 0), 81, 3);
    EXPECT_NEAR(p.AtWorld(-1.5, -1.5, 0), 20, 3);
    for (int channel : {1, 2})
        EXPECT_LE(p.AtWorld(0.5, 0.5, channel), 2) << channel;
    // Past the wall: the camera's black.
    EXPECT_LE(p.AtWorld(3.0, 0.0, 0), 2);
}

// In the directional lightmaps mode the kit writes each texel's mean
// direction of arrival beside it, and the shader turns the light with the
// normal: half-Lambert (n . d x 0.5 + 0.5) over the direction's length (1,
// one emitter). Straight behind the panel d = (0, 0, -1) = n: unchanged, 152.
// One over, d = (1, 0, -1) / sqrt 2, stored (218, 128, 37, 255), read back
// as (0.7098, 0.0039, -0.7098): 0.07959 x 0.8549 = 0.06804, raised to 1 / 2.2:
// 75.2. The far corner, d = (2, 2, -1) / 3, stored (213, 213, 85): n . d
// = 0.3333, 0.003930 x 0.6667 = 0.002620: 17.1.
TEST(RealtimeGIRun, DirectionalLightmapsTurnTheLightWithTheNormal)
{
    GIScene scene;
    scene.lightmapsMode = 1;
    const std::string bundle = GIBundle("realtime-gi-directional", scene);
    const Picture p = LastCapture(bundle, "realtime-gi-directional");
    ASSERT_GT(p.height, 0);
    EXPECT_NEAR(p.AtWorld(0.5, 0.5, 0), 152, 3);
    EXPECT_NEAR(p.AtWorld(-0.5, 0.5, 0), 75, 3);
    EXPECT_NEAR(p.AtWorld(-1.5, -1.5, 0), 17, 3);
    EXPECT_LE(p.AtWorld(0.5, 0.5, 1), 2);
}

// The probes take the panel's light. Four probes around the panel's axis,
// P0, P1 = (0 | 1, 0.5, -0.75) and P2, P3 = (0.5, 0 | 1, -0.25), with a
// probe-lit quad of 0.2 facing the camera at their centroid (0.5, 0.5,
// -0.5), at weights 0.25 each. Bounce scale 0 and a black ambient leave the
// panel's point (0.5, 0.5, -1), normal (0, 0, 1), area 1, radiance (1, 0, 0)
// the only light; the kit adds weight x radiance x the harmonics basis of
// the direction d towards it, weight = area x max(0, -n . d) / r^2:
//  - P0, P1: d = (+-0.8944, 0, -0.4472), r^2 = 0.3125, w = 1.4311;
//  - P2, P3: d = (0, +-0.5547, -0.8321), r^2 = 0.8125, w = 1.0241.
// Their mean (red only; the odd terms in x and y cancel):
//  c0 = 0.25 x 0.282095 x 4.9104 = 0.34630,
//  c2 = 0.25 x 0.488603 x (2 x 1.4311 x -0.4472 + 2 x 1.0241 x -0.8321) = -0.36454,
//  c6 = 0.25 x 0.315392 x (2 x 1.4311 x -0.4 + 2 x 1.0241 x 1.07692) = 0.083647,
//  c8 = 0.25 x 0.546274 x (2 x 1.4311 x 0.8 - 2 x 1.0241 x 0.30769) = 0.22666.
// The shader at n = (0, 0, -1): (c0 - c6) - c2 + 3 c6 + c8 x 0 = 0.87813 on
// white: 224, green and blue 0. The quad lies clear of every probe's path
// to the panel.
TEST(RealtimeGIRun, TheProbesByThePanelTakeItsLightsHarmonics)
{
    GIScene scene;
    scene.bounceScale = 0;
    scene.probePositions = "[0, 0.5, -0.75], [1, 0.5, -0.75], [0.5, 0, -0.25], [0.5, 1, -0.25]";
    scene.managers = R"({"class": "RenderSettings", "fields": {"m_AmbientMode": 3,
      "m_AmbientSkyColor": [0, 0, 0, 1], "m_AmbientEquatorColor": [0, 0, 0, 1],
      "m_AmbientGroundColor": [0, 0, 0, 1]}},
    )";
    scene.gameObjects = R"(,
      {"name": "Token", "position": [0.5, 0.5, -0.5], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Token"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "White"}], "m_LightProbeUsage": 1}}]})";
    const std::string bundle = GIBundle("realtime-gi-probes", scene);
    std::string log;
    const Picture p = LastCapture(bundle, "realtime-gi-probes", &log);
    ASSERT_GT(p.height, 0) << log;
    EXPECT_NEAR(p.AtWorld(0.5, 0.5, 0), 224, 3) << log;
    for (int channel : {1, 2})
        EXPECT_LE(p.AtWorld(0.5, 0.5, channel), 2) << channel;
}

// Lights culled by the camera lighting what it draws, on the real OpenGL ES
// device (llvmpipe): a diffuse shader of the test's own reads the base pass's
// light direction and colour; pixels read back against hand-worked values.
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "Runtime/GI/Enlighten/GIDebugVisualisation.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/lights/ForwardLightSelection.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/meta/GIMetaPass.h"
#include "Runtime/GI/probes/LightProbeProxyVolume.h"
#include "Runtime/GI/probes/LightProbeProxyVolumeManager.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/scene/Skybox.h"
#include "Runtime/GI/shadows/ShadowCasterDrawing.h"
#include "Runtime/GI/shadows/ShadowMapSetup.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LightHaloList.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/flares/Flare.h"
#include "engine/camera/flares/FlareLayer.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace frametest;

// The head of an additive pass, one for each pixel light.
#define LIGHTTEST_ADD_PASS                                                                                             \
    "#! pass \"ADD\"\n"                                                                                                \
    "#! tag LightMode ForwardAdd\n"                                                                                    \
    "#! blend One One\n"                                                                                               \
    "#! zwrite off\n"                                                                                                  \
    "#! ztest lequal\n"

// The fragment stage of a point light's additive pass: the cosine towards
// the light faded through the attenuation texture (ATTEN: its channel),
// written out as `colour` says.
#define LIGHTTEST_POINT_ADD_FRAGMENT(colour)                                                                           \
    "#ifdef FRAGMENT\n"                                                                                                \
    "precision highp float;\n"                                                                                         \
    "uniform vec4 _Color;\n"                                                                                           \
    "uniform vec4 _WorldSpaceLightPos0;\n"                                                                             \
    "uniform vec4 _LightColor0;\n"                                                                                     \
    "uniform mat4 orvex_WorldToLight;\n"                                                                               \
    "uniform sampler2D _LightTexture0;\n"                                                                              \
    "varying vec3 v_normal;\n"                                                                                         \
    "varying vec3 v_world;\n"                                                                                          \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    vec3 toLight = _WorldSpaceLightPos0.xyz - v_world;\n"                                                         \
    "    float d = max(0.0, dot(normalize(v_normal), normalize(toLight)));\n"                                          \
    "    vec3 lc = (orvex_WorldToLight * vec4(v_world, 1.0)).xyz;\n"                                                   \
    "    float atten = texture2D(_LightTexture0, vec2(dot(lc, lc), 0.5)).ATTEN;\n"                                     \
    "    gl_FragColor = " colour ";\n"                                                                                 \
    "}\n"                                                                                                              \
    "#endif\n"

// Albedo times the main light's colour and the cosine between the normal
// and the direction towards the light; nothing else.
const char* kDiffuse = R"(#! shader "LightTest/Diffuse"
#! property _Color color 0.8 0.8 0.8 1
#! pass "BASE"
#! tag LightMode ForwardBase
#! ztest always
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_normal = mat3(orvex_ObjectToWorld) * _glesNormal;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
varying vec3 v_normal;
void main()
{
    float d = max(0.0, dot(normalize(v_normal), _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0);
}
#endif
)" LIGHTTEST_ADD_PASS "#! keywords POINT\n" FRAMETEST_WORLD_NORMAL_VERTEX LIGHTTEST_POINT_ADD_FRAGMENT(
    "vec4(_Color.rgb * _LightColor0.rgb * (atten * d), 1.0)");

// The paths apart: the main light in red, the vertex lights (read from the
// four lanes) in green, the additive pixel lights in blue.
const char* kPaths = R"(#! shader "LightTest/Paths"
#! property _Color color 0.8 0.8 0.8 1
#! pass "BASE"
#! tag LightMode ForwardBase
#! ztest always
#! keywords
#! keywords VERTEXLIGHT_ON
)" FRAMETEST_WORLD_NORMAL_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 orvex_4LightPosX0;
uniform vec4 orvex_4LightPosY0;
uniform vec4 orvex_4LightPosZ0;
uniform vec4 orvex_4LightAtten0;
uniform vec4 orvex_LightColor[8];
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec3 n = normalize(v_normal);
    float main = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * _LightColor0.r;
    float vertex = 0.0;
#ifdef VERTEXLIGHT_ON
    vec4 dx = orvex_4LightPosX0 - v_world.x;
    vec4 dy = orvex_4LightPosY0 - v_world.y;
    vec4 dz = orvex_4LightPosZ0 - v_world.z;
    vec4 d2 = dx * dx + dy * dy + dz * dz;
    vec4 ndotl = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
    vec4 atten = 1.0 / (1.0 + d2 * orvex_4LightAtten0);
    vec4 w = ndotl * atten;
    vertex = orvex_LightColor[0].r * w.x + orvex_LightColor[1].r * w.y + orvex_LightColor[2].r * w.z +
             orvex_LightColor[3].r * w.w;
#endif
    gl_FragColor = vec4(_Color.r * main, _Color.g * vertex, 0.0, 1.0);
}
#endif
)" LIGHTTEST_ADD_PASS "#! keywords POINT\n" FRAMETEST_WORLD_NORMAL_VERTEX LIGHTTEST_POINT_ADD_FRAGMENT(
    "vec4(0.0, 0.0, _Color.b * _LightColor0.b * atten * d, 1.0)");

// A spot light's additive pass: its cookie through the light matrix's
// projection, and the distance fade worked out from the matrix's scale.
const char* kSpot = R"(#! shader "LightTest/Spot"
#! property _Color color 0.8 0.8 0.8 1
#! pass "BASE"
#! tag LightMode ForwardBase
#! ztest always
)" FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT LIGHTTEST_ADD_PASS "#! keywords SPOT\n" FRAMETEST_WORLD_NORMAL_VERTEX
                    R"(#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 orvex_WorldToLight;
uniform sampler2D _LightTexture0;
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec3 toLight = _WorldSpaceLightPos0.xyz - v_world;
    float d = max(0.0, dot(normalize(v_normal), normalize(toLight)));
    vec4 lc = orvex_WorldToLight * vec4(v_world, 1.0);
    float cookie = lc.z > 0.0 ? texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a : 0.0;
    float atten = 1.0 / (1.0 + 25.0 * dot(lc.xyz, lc.xyz));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * (atten * d * cookie), 1.0);
}
#endif
)";

// A sky of `passes` flat-coloured passes: pass i writes kSkyColors[i].
const int kSkyColors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
std::string SkyShader(int passes)
{
    std::string out = "#! shader \"LightTest/Sky" + std::to_string(passes) + "\"\n";
    for (int i = 0; i < passes; ++i)
    {
        out += "#! pass \"FACE" + std::to_string(i) + "\"\n#! zwrite off\n#! ztest lequal\n#! cull off\n";
        out += "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 orvex_ObjectToWorld;\n"
               "uniform mat4 orvex_MatrixVP;\nvoid main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * "
               "_glesVertex); }\n#endif\n";
        char color[96];
        std::snprintf(color, sizeof color, "gl_FragColor = vec4(%d.0, %d.0, %d.0, 255.0) / 255.0;", kSkyColors[i][0],
                      kSkyColors[i][1], kSkyColors[i][2]);
        out += std::string("#ifdef FRAGMENT\nprecision highp float;\nvoid main() { ") + color + " }\n#endif\n";
    }
    return out;
}

int32_t s_PixelLights = 4;
int32_t PixelLightCount()
{
    return s_PixelLights;
}

// The attenuation texture holds its curve in red (16-bit) or alpha (8-bit).
std::string WithAttenuationChannel(const char* text)
{
    std::string out = text;
    const Texture2D* atten = GetAttenuationTexture();
    const char* channel = atten && atten->GetTextureFormat() == kTexFormatR16 ? "r" : "a";
    for (size_t at = out.find("ATTEN"); at != std::string::npos; at = out.find("ATTEN", at))
        out.replace(at, 5, channel);
    return out;
}

class LitFrameTest : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        // The builtin textures hold the attenuation texture point lights sample.
        StartEngine(LitEngineStart(ORVEX_SOURCE_DIR));
        if (s_Device)
            SetPixelLightCountQuery(&PixelLightCount);
    }
    static void TearDownTestSuite()
    {
        if (s_Device)
            SetPixelLightCountQuery(nullptr);
        StopEngine();
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_Shader = LoadShader(WithAttenuationChannel(kDiffuse).c_str());
        ASSERT_TRUE(m_Shader && m_Shader->IsSupported());
        m_Quad = NewMesh("quad", 2.0f);
        m_Camera = MakeOrthographicCamera("Eye", {0, 0, -10});
    }
    void TearDown() override
    {
        s_PixelLights = 4;
        FrameTest::TearDown();
    }

    MeshRenderer* MakeQuad(const char* name, const Vector3f& position, Shader* shader = nullptr, Mesh* mesh = nullptr)
    {
        return MakeMeshObject(name, position, mesh ? mesh : m_Quad, MakeMaterial(shader ? shader : m_Shader));
    }
    Light* MakePoint(const Vector3f& position, float range) { return MakeLight(kLightPoint, position, range); }

    Shader* m_Shader = nullptr;
    Mesh* m_Quad = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(LitFrameTest, TheMainLightLightsTheLayersOfItsCullingMask)
{
    MakeQuad("Lit", {-2.5f, 0, 0});
    MeshRenderer* masked = MakeQuad("Masked", {2.5f, 0, 0});
    masked->GetGameObject().SetLayer(9);
    RenderFrame();
    // No light yet: the base pass gets a black light.
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {0, 0, 0, 255})) << ToString(PixelAt(-2.5f, 0));

    // White, intensity 0.5, 60 degrees from the normal on albedo 0.8:
    // 0.8 x 0.5 x 0.5 = 0.2, 51 of 255.
    Light* sun = MakeSun(60.0f, 0.5f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {51, 51, 51, 255})) << ToString(PixelAt(-2.5f, 0));
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {51, 51, 51, 255})) << ToString(PixelAt(2.5f, 0));

    // The mask leaves layer 9 out: that quad has no main light.
    sun->SetCullingMask(~(1u << 9));
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {51, 51, 51, 255})) << ToString(PixelAt(-2.5f, 0));
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {0, 0, 0, 255})) << ToString(PixelAt(2.5f, 0));

    // Another light still lights layer 9: a point light of range 10, 2 in
    // front of the masked quad's centre, head-on there at 1 / (1 + 25 x 4 /
    // 100) = 0.5: 0.8 x 0.5 = 0.4, 102. The other quad's pixel at (-2.42, 0)
    // is (4.92, 0, -2) from it, d^2 = 28.2, cosine 2 / 5.31 = 0.377:
    // 0.8 x 1 / (1 + 25 x 0.282) x 0.377 = 0.037, 9 more than the sun's 51.
    Light* point = MakePoint({2.5f, 0, -2}, 10.0f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {102, 102, 102, 255}, 3)) << ToString(PixelAt(2.5f, 0));
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {60, 60, 60, 255}, 3)) << ToString(PixelAt(-2.5f, 0));
    point->GetGameObject().SetActive(false);

    // Head-on at full intensity: albedo itself, 204.
    sun->SetCullingMask(0xFFFFFFFFu);
    sun->SetIntensity(1.0f);
    sun->GetGameObject().GetTransformPtr()->SetRotation(AxisAngleToQuaternion({1, 0, 0}, 0.0f));
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {204, 204, 204, 255})) << ToString(PixelAt(2.5f, 0));
}
TEST_F(LitFrameTest, PointLightFadesWithDistanceThroughTheAttenuationTexture)
{
    MakeQuad("Floor", {0, 0, 0});
    // Range 10, 2 units in front of the quad's centre: head-on there, and
    // 1 / (1 + 25 x 4 / 100) = 0.5 on albedo 0.8: 0.4, 102 of 255.
    Light* point = MakePoint({0, 0, -2}, 10.0f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {102, 102, 102, 255}, 3)) << ToString(PixelAt(0, 0));
    // At 4 units: 1 / (1 + 25 x 16 / 100) = 0.2: 0.16, 41.
    point->GetGameObject().GetTransformPtr()->SetPosition({0, 0, -4});
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {41, 41, 41, 255}, 3)) << ToString(PixelAt(0, 0));
    // Off to the side at (3, 0, -4): the quad's pixel at (0.9, 0) is
    // (2.1, 0, -4) from it, d^2 = 20.41, cosine 4 / sqrt(20.41) = 0.885:
    // 0.8 x 1 / (1 + 25 x 0.2041) x 0.885 = 0.116, 30.
    point->GetGameObject().GetTransformPtr()->SetPosition({3, 0, -4});
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0.9f, 0), {30, 30, 30, 255}, 3)) << ToString(PixelAt(0.9f, 0));
    // 12 units away, past its range of 10: its sphere misses the quad and it
    // adds nothing.
    point->GetGameObject().GetTransformPtr()->SetPosition({0, 0, -12});
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255})) << ToString(PixelAt(0, 0));
}

// The camera's render nodes get their light lists in jobs before the
// forward loop draws them: every lit object's block is built from its
// node's list, which holds the lights the per-object ranking gives, most
// important first.
struct ListedLightsProbe
{
    static inline uint32_t (*s_Original)(dynamic_array<uint8_t>&, const ActiveLights&,
                                         const ObjectLightingInput&) = nullptr;
    static inline int s_Objects = 0, s_Listed = 0, s_Matching = 0;
    static uint32_t Append(dynamic_array<uint8_t>& blocks, const ActiveLights& lights, const ObjectLightingInput& in)
    {
        ++s_Objects;
        const RankedLight* first = nullptr;
        int32_t count = 0;
        bool offscreen = false;
        if (lights.FindNodeLights(in.node, first, count, offscreen))
        {
            ++s_Listed;
            dynamic_array<RankedLight> ranked(kMemTempAlloc);
            RankLightsForObject(lights, in.layer, in.bounds, ranked);
            bool same = int32_t(ranked.size()) == count;
            for (int32_t i = 0; same && i < count; ++i)
                same = ranked[size_t(i)].index == first[i].index && ranked[size_t(i)].importance == first[i].importance;
            s_Matching += same ? 1 : 0;
        }
        return s_Original(blocks, lights, in);
    }
};

TEST_F(LitFrameTest, TheForwardLoopTakesEachNodesLightsFromTheCamerasLists)
{
    MakeQuad("Left", {-2.5f, 0, 0});
    MakeQuad("Right", {2.5f, 0, 0});
    MakePoint({2.5f, 0, -2}, 10.0f);
    MakePoint({-2.5f, 0, -3}, 4.0f);
    MakeSun(60.0f, 0.5f);
    ForwardLightingServices& services = GetForwardLightingServices();
    ListedLightsProbe::s_Original = services.appendObjectLightBlock;
    ASSERT_NE(ListedLightsProbe::s_Original, nullptr);
    services.appendObjectLightBlock = &ListedLightsProbe::Append;
    ListedLightsProbe::s_Objects = ListedLightsProbe::s_Listed = ListedLightsProbe::s_Matching = 0;
    RenderFrame();
    services.appendObjectLightBlock = ListedLightsProbe::s_Original;
    EXPECT_GE(ListedLightsProbe::s_Objects, 2);
    EXPECT_EQ(ListedLightsProbe::s_Listed, ListedLightsProbe::s_Objects);
    EXPECT_EQ(ListedLightsProbe::s_Matching, ListedLightsProbe::s_Objects);
    // And the picture is the one the loop drew before: the right quad's
    // point light 2 in front (0.8 x 0.5 = 0.4, 102) over the sun's 51.
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {153, 153, 153, 255}, 4)) << ToString(PixelAt(2.5f, 0));
}

TEST_F(LitFrameTest, PastThePixelLightCountALightGoesThroughTheVertexPath)
{
    Shader* paths = LoadShader(WithAttenuationChannel(kPaths).c_str());
    ASSERT_TRUE(paths && paths->IsSupported());
    MakeQuad("Floor", {0, 0, 0}, paths);
    // Two point lights head-on over the quad's centre, range 10: at 2 units
    // (importance 0.5) and at 4 (0.2). Each alone gives 0.8 x 0.5 = 0.4
    // (102) and 0.8 x 0.2 = 0.16 (41).
    MakePoint({0, 0, -2}, 10.0f);
    MakePoint({0, 0, -4}, 10.0f);
    // With one pixel light the nearer one draws additively (blue) and the
    // other through the vertex lanes (green); no main light (red 0).
    s_PixelLights = 1;
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 41, 102, 255}, 3)) << ToString(PixelAt(0, 0));
    // With two both are pixel lights: 102 + 41 = 143 in blue.
    s_PixelLights = 2;
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 143, 255}, 3)) << ToString(PixelAt(0, 0));
    // With none both are vertex lights.
    s_PixelLights = 0;
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 143, 0, 255}, 3)) << ToString(PixelAt(0, 0));
}
TEST_F(LitFrameTest, SpotLightShowsItsConeThroughTheDefaultCookie)
{
    Shader* spotShader = LoadShader(kSpot);
    ASSERT_TRUE(spotShader && spotShader->IsSupported());
    MakeQuad("Floor", {0, 0, 0}, spotShader, NewMesh("quad", 8.0f));
    // A 60 degree spot of range 20 at (0, 0, -4) looking at the floor: the
    // cone's rim meets it 4 tan 30 = 2.309 from the centre, where the
    // cookie's coordinate x cot 30 / (2 x 4) reaches 0.5 of its radius.
    Light* spot = MakeLight(kLightSpot, {0, 0, -4}, 20.0f);
    spot->SetSpotAngle(60.0f);
    RenderFrame();
    struct Probe
    {
        float x;
        int value;
    };
    // At x (the pixel centres are within 0.08 of the probes; only the
    // cookie's slope makes that matter): d^2 = x^2 + 16, fade 1 / (1 + 25 d^2 / 400), cosine 4 / d,
    // cookie radius r = x 1.732 / 4 (full to 0.7, then (1 - r) / 0.3).
    const Probe probes[] = {
        // Centre: 0.8 x 0.5 = 0.4, 102.
        {0.0f, 102},
        // 1.5: r 0.650 (full), fade 0.467, cosine 0.936: 0.350, 89.
        {1.5f, 89},
        // 2.0, whose pixel is centred at 12.5 / 6.4 = 1.953 (64 pixels over
        // 10 units): r 0.846, cookie 0.514, fade 0.447, cosine 0.899: 0.165,
        // 42.
        {2.0f, 42},
        // 3.0: outside the cone.
        {3.0f, 0},
    };
    for (const Probe& p : probes)
    {
        const int v = p.value;
        EXPECT_TRUE(Near(PixelAt(p.x, 0), {v, v, v, 255}, 4)) << p.x << ": " << ToString(PixelAt(p.x, 0));
        EXPECT_TRUE(Near(PixelAt(0, -p.x), {v, v, v, 255}, 4)) << -p.x << ": " << ToString(PixelAt(0, -p.x));
    }
}
TEST_F(LitFrameTest, TheCameraDrawsTheScenesSkybox)
{
    Shader* six = LoadShader(SkyShader(6).c_str());
    Shader* five = LoadShader(SkyShader(5).c_str());
    ASSERT_TRUE(six && six->IsSupported() && five && five->IsSupported());
    Material* faces = Material::CreateMaterial(six, 0);
    Material* sphere = Material::CreateMaterial(five, 0);
    m_Materials.push_back(faces);
    m_Materials.push_back(sphere);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_SkyboxMaterial = faces->GetInstanceID();
    SetGameManager(kManagerRenderSettings, settings.get());

    // A perspective camera at the origin that clears with the skybox.
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    m_Camera->SetClearFlags(kCameraClearSkybox);
    Transform* eye = m_Camera->GetGameObject().GetTransformPtr();
    eye->SetPosition({0, 0, 0});
    struct View
    {
        const char* what;
        Vector3f axis;
        float degrees;
        int face;
    };
    // Turning about Y by +90 degrees looks down +X, by -90 down -X; about X
    // by -90 up (+Y), by +90 down (-Y).
    const View views[] = {
        {"+Z", {0, 1, 0}, 0.0f, 0},   {"-Z", {0, 1, 0}, 180.0f, 1}, {"+X", {0, 1, 0}, 90.0f, 2},
        {"-X", {0, 1, 0}, -90.0f, 3}, {"+Y", {1, 0, 0}, -90.0f, 4}, {"-Y", {1, 0, 0}, 90.0f, 5},
    };
    for (const View& v : views)
    {
        eye->SetRotation(AxisAngleToQuaternion(v.axis, v.degrees * 3.14159265f / 180.0f));
        RenderFrame();
        const int* c = kSkyColors[v.face];
        EXPECT_TRUE(Near(PixelAt(0, 0), {c[0], c[1], c[2], 255})) << v.what << ": " << ToString(PixelAt(0, 0));
        // The whole view is sky, corners included.
        EXPECT_TRUE(Near(PixelAt(-4.9f, 4.9f), {c[0], c[1], c[2], 255}))
            << v.what << ": " << ToString(PixelAt(-4.9f, 4.9f));
    }

    // Six passes: six draws of six vertices, face i with pass i.
    eye->SetRotation(AxisAngleToQuaternion({0, 1, 0}, 0.0f));
    const SkyboxDrawStats cube = DrawSkybox(faces, *m_Camera);
    EXPECT_EQ(cube.draws, 6);
    EXPECT_EQ(cube.vertices, 36);
    EXPECT_EQ(cube.passes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Five passes: the sphere once per pass; the last pass shows.
    const SkyboxDrawStats round = DrawSkybox(sphere, *m_Camera);
    EXPECT_EQ(round.draws, 5);
    EXPECT_EQ(round.vertices, 5 * int32_t(GetSkyboxSphereVertices().size()));
    settings->m_SkyboxMaterial = sphere->GetInstanceID();
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 255, 255, 255})) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(PixelAt(4.9f, -4.9f), {0, 255, 255, 255})) << ToString(PixelAt(4.9f, -4.9f));
    // No material: the camera clears to its background.
    settings->m_SkyboxMaterial = 0;
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255})) << ToString(PixelAt(0, 0));
    SetGameManager(kManagerRenderSettings, nullptr);
}

// A sky shader of passes with the given light modes ("" none: type 0),
// each its own colour; with `sphereOnly` its sub-shader asks for the sphere.
std::string SkyShaderOfModes(const std::vector<std::string>& modes, bool sphereOnly)
{
    std::string out =
        "#! shader \"LightTest/SkyModes" + std::to_string(modes.size()) + (sphereOnly ? "Sphere" : "") + "\"\n";
    if (sphereOnly)
        out += "#! tag SkyboxSphereOnly true\n";
    for (size_t i = 0; i < modes.size(); ++i)
    {
        out += "#! pass \"P" + std::to_string(i) + "\"\n";
        if (!modes[i].empty())
            out += "#! tag LightMode " + modes[i] + "\n";
        out += "#! zwrite off\n#! cull off\n";
        out += "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 orvex_ObjectToWorld;\n"
               "uniform mat4 orvex_MatrixVP;\nvoid main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * "
               "_glesVertex); }\n#endif\n";
        out += "#ifdef FRAGMENT\nprecision highp float;\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    }
    return out;
}

// Which passes the sky draws, and with what: six passes asking for the
// sphere draw it six times; the sphere takes passes of types 0, 1 and 4
// alone (a "VertexLM" pass, type 2, is left out) and none the material
// switched off. The two meshes live in static buffers made once, until
// they are released. Without a sun the sky's light points along (0, 0, -1)
// in black; a sun turned 60 degrees about X gives the direction of its
// (0, 0, -1), (0, 0.866, -0.5), and the colour the GI runtime takes for it:
// 0.5 x 1 x 1 from gamma to linear, 0.214041, and alpha 0.5.
TEST_F(LitFrameTest, TheSkyDrawsItsEligiblePassesFromBuffersMadeOnce)
{
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    struct Case
    {
        const char* what;
        std::vector<std::string> modes;
        bool sphereOnly;
        bool switchAlwaysOff;
        std::vector<int32_t> passes;
    };
    const uint32_t sphereVertices = uint32_t(GetSkyboxSphereVertices().size());
    const Case cases[] = {
        {"six passes asking for the sphere", {"", "", "", "", "", ""}, true, false, {0, 1, 2, 3, 4, 5}},
        {"a vertex-lightmap pass left out", {"", "VertexLM", "Vertex", "ForwardBase"}, false, false, {0, 2, 3}},
        {"the always passes switched off", {"", "Vertex", "", "ForwardBase"}, false, true, {1, 3}},
    };
    for (const Case& c : cases)
    {
        Shader* shader = LoadShader(SkyShaderOfModes(c.modes, c.sphereOnly).c_str());
        ASSERT_TRUE(shader && shader->IsSupported()) << c.what;
        Material* material = Material::CreateMaterial(shader, 0);
        m_Materials.push_back(material);
        if (c.switchAlwaysOff)
            const_cast<SharedMaterialData*>(material->GetSharedMaterialData())
                ->disabledPasses.push_back(GetShaderTagID(CoreString("Always", kMemString)));
        const SkyboxDrawStats stats = DrawSkybox(material, *m_Camera);
        EXPECT_EQ(stats.passes, c.passes) << c.what;
        EXPECT_EQ(stats.vertices, int32_t(c.passes.size() * sphereVertices)) << c.what;
    }
    GfxBuffer *cube = nullptr, *sphere = nullptr;
    GetSkyboxMeshBuffers(cube, sphere);
    ASSERT_NE(sphere, nullptr);
    Shader* six = LoadShader(SkyShader(6).c_str());
    Material* faces = Material::CreateMaterial(six, 0);
    m_Materials.push_back(faces);
    EXPECT_EQ(DrawSkybox(faces, *m_Camera).draws, 6);
    GfxBuffer *cubeAgain = nullptr, *sphereAgain = nullptr;
    GetSkyboxMeshBuffers(cubeAgain, sphereAgain);
    ASSERT_NE(cubeAgain, nullptr);
    EXPECT_EQ(DrawSkybox(faces, *m_Camera).draws, 6);
    GfxBuffer *cubeThird = nullptr, *sphereThird = nullptr;
    GetSkyboxMeshBuffers(cubeThird, sphereThird);
    EXPECT_EQ(cubeThird, cubeAgain);
    EXPECT_EQ(sphereThird, sphere);
    ReleaseSkyboxMeshes();
    GetSkyboxMeshBuffers(cubeThird, sphereThird);
    EXPECT_EQ(cubeThird, nullptr);
    EXPECT_EQ(sphereThird, nullptr);

    // The sky's light.
    GfxDevice& device = GetGfxDevice();
    DrawSkybox(faces, *m_Camera);
    const Vector4f noDirection = device.GetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0);
    const Vector4f noColour = device.GetBuiltinVectorParam(BuiltinIndex::kLightColor0);
    EXPECT_EQ(noDirection, Vector4f(0, 0, -1, 0));
    EXPECT_EQ(noColour, Vector4f(0, 0, 0, 0));
    Light* sun = MakeSun(60.0f, 0.5f);
    DrawSkybox(faces, *m_Camera);
    const Vector4f direction = device.GetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0);
    const Vector4f colour = device.GetBuiltinVectorParam(BuiltinIndex::kLightColor0);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(direction.y, 0.8660254f, 1e-5f);
    EXPECT_NEAR(direction.z, -0.5f, 1e-5f);
    EXPECT_NEAR(colour.x, 0.214041f, 1e-5f);
    EXPECT_NEAR(colour.z, 0.214041f, 1e-5f);
    EXPECT_NEAR(colour.w, 0.5f, 1e-5f);
    DestroyLight(sun);
}

// The sky's infinite projection: the camera's (identity when orthographic)
// with its depth row rewritten from e = 1e-6 x the device's projection
// epsilon and the near plane at 0.01 x near: (2,2) = e - 1, (2,3) = near' x
// (e - 2), (3,2) = -1. A perspective camera of 90 degrees and aspect 1 keeps
// 1 in (0,0) and (1,1).
TEST_F(LitFrameTest, TheSkysProjectionIsMadeInfiniteWithTheDevicesEpsilon)
{
    Matrix4x4f perspective;
    perspective.MakePerspective(90.0f, 1.0f, 2.0f, 100.0f);
    struct Case
    {
        bool orthographic;
        float epsilon;
        float m00, m22, m23, m32, m33;
    };
    const Case cases[] = {
        {false, 1.0f, 1.0f, 1e-6f - 1.0f, 0.02f * (1e-6f - 2.0f), -1.0f, 0.0f},
        {false, 1000.0f, 1.0f, -0.999f, 0.02f * -1.999f, -1.0f, 0.0f},
        {true, 1.0f, 1.0f, 1e-6f - 1.0f, 0.02f * (1e-6f - 2.0f), -1.0f, 1.0f},
        {true, 1000.0f, 1.0f, -0.999f, 0.02f * -1.999f, -1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m = ComputeSkyboxProjection(perspective, c.orthographic, 2.0f, 100.0f, c.epsilon);
        EXPECT_NEAR(m.Get(0, 0), c.m00, 1e-5f) << c.orthographic << " " << c.epsilon;
        EXPECT_NEAR(m.Get(2, 2), c.m22, 1e-6f) << c.orthographic << " " << c.epsilon;
        EXPECT_NEAR(m.Get(2, 3), c.m23, 1e-6f) << c.orthographic << " " << c.epsilon;
        EXPECT_EQ(m.Get(3, 2), c.m32) << c.orthographic << " " << c.epsilon;
        EXPECT_EQ(m.Get(3, 3), c.m33) << c.orthographic << " " << c.epsilon;
    }

    // The device's epsilon reaches the camera's sky: at 3e6 (e = 3) every
    // point of the sky has depth -2 - near'/d, in front of the near plane,
    // and the view keeps what a sky camera clears to, transparent black.
    Shader* six = LoadShader(SkyShader(6).c_str());
    ASSERT_TRUE(six && six->IsSupported());
    Material* faces = Material::CreateMaterial(six, 0);
    m_Materials.push_back(faces);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_SkyboxMaterial = faces->GetInstanceID();
    SetGameManager(kManagerRenderSettings, settings.get());
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    m_Camera->SetClearFlags(kCameraClearSkybox);
    m_Camera->GetGameObject().GetTransformPtr()->SetPositionAndRotation({0, 0, 0}, Quaternionf::Identity());
    const float saved = GetGfxCaps().projectionEpsilon;
    const int* front = kSkyColors[0];
    struct Sky
    {
        float epsilon;
        std::vector<int> centre;
    };
    const Sky skies[] = {{1.0f, {front[0], front[1], front[2], 255}}, {3e6f, {0, 0, 0, 0}}};
    for (const Sky& sky : skies)
    {
        GetGfxCaps().projectionEpsilon = sky.epsilon;
        RenderFrame();
        const std::vector<int>& c = sky.centre;
        EXPECT_TRUE(Near(PixelAt(0, 0), {c[0], c[1], c[2], c[3]})) << sky.epsilon << ": " << ToString(PixelAt(0, 0));
    }
    GetGfxCaps().projectionEpsilon = saved;
    SetGameManager(kManagerRenderSettings, nullptr);
}

// While a reflection probe captures, the sky's sun gives no colour (its
// direction stays); after the sky, the eyes' own stereo matrices are back.
TEST_F(LitFrameTest, ACapturedSkyHasABlackSunAndTheSkyKeepsTheEyesStereoMatrices)
{
    Shader* six = LoadShader(SkyShader(6).c_str());
    ASSERT_TRUE(six && six->IsSupported());
    Material* faces = Material::CreateMaterial(six, 0);
    m_Materials.push_back(faces);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_SkyboxMaterial = faces->GetInstanceID();
    SetGameManager(kManagerRenderSettings, settings.get());
    CreateTempRenderTexturePool();
    Light* sun = MakeSun(60.0f, 0.5f);
    m_Camera->SetOrthographic(false);
    GfxDevice& device = GetGfxDevice();

    // Colour as worked out for this sun above: 0.5 from gamma to linear.
    struct Case
    {
        const char* what;
        bool capture;
        float colour;
    };
    const Case cases[] = {{"a camera's sky", false, 0.214041f}, {"a probe's capture of the sky", true, 0.0f}};
    for (const Case& c : cases)
    {
        device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(9, 9, 9, 9));
        if (c.capture)
        {
            ASSERT_NE(GetReflectionProbeManager().RenderSkyReflection(16), 0) << c.what;
            // The manager outlives this suite's engine: it goes with the
            // device its sky textures were made on.
            DestroyReflectionProbeManager();
        }
        else
            DrawSkybox(faces, *m_Camera);
        const Vector4f direction = device.GetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0);
        const Vector4f colour = device.GetBuiltinVectorParam(BuiltinIndex::kLightColor0);
        EXPECT_NEAR(direction.y, 0.8660254f, 1e-5f) << c.what;
        EXPECT_NEAR(direction.z, -0.5f, 1e-5f) << c.what;
        EXPECT_NEAR(colour.x, c.colour, 1e-5f) << c.what;
        EXPECT_NEAR(colour.w, c.capture ? 0.0f : 0.5f, 1e-5f) << c.what;
    }
    DestroyLight(sun);

    // Stereo on: the monoscopic projection also reaches both eyes' constant
    // block, so the sky's own projection would stay in it unless the block
    // is kept.
    device.SetStereoEnabled(true);
    Matrix4x4f left, right;
    left.MakePerspective(70.0f, 1.0f, 0.5f, 50.0f);
    right.MakePerspective(80.0f, 1.0f, 0.5f, 50.0f);
    device.SetStereoMatrix(0, kStereoMatrixProjection, left);
    device.SetStereoMatrix(1, kStereoMatrixProjection, right);
    const StereoGlobalsBlock before = device.GetStereoSupport().block[1];
    DrawSkybox(faces, *m_Camera);
    const StereoGlobalsBlock& after = device.GetStereoSupport().block[1];
    device.SetStereoEnabled(false);
    for (int eye = 0; eye < 2; ++eye)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(after.projection[eye][i], before.projection[eye][i]) << eye << " " << i;
    // Those are the eyes' own: the left's (0,0) is cot(35 degrees).
    EXPECT_NEAR(before.projection[0][0], 1.0f / std::tan(35.0f * 3.14159265f / 180.0f), 1e-5f);
    SetGameManager(kManagerRenderSettings, nullptr);
}

// The GI environment from the skybox: each of the six faces (+X, -X, +Y,
// -Y, +Z, -Z) is drawn from the origin with the sky's pass for it (2, 3, 4,
// 5, 0, 1 of a six-pass sky: blue, yellow, cyan, magenta, red, green) and
// turned linear at the ambient intensity in gamma colour space: a channel of
// 1 at intensity 0.5 gives toLinear(0.5) = 0.214041, 0 stays 0, alpha 1. A
// sky of other pass counts draws its sphere, the last pass showing on every
// face (pass 4 of five: cyan).
TEST_F(LitFrameTest, TheSkyboxIsCapturedIntoTheGIEnvironmentsSixFaces)
{
    Shader* six = LoadShader(SkyShader(6).c_str());
    Shader* five = LoadShader(SkyShader(5).c_str());
    ASSERT_TRUE(six && five);
    Material* faces = Material::CreateMaterial(six, 0);
    Material* sphere = Material::CreateMaterial(five, 0);
    m_Materials.push_back(faces);
    m_Materials.push_back(sphere);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_AmbientMode = kAmbientSkybox;
    settings->m_AmbientIntensity = 0.5f;
    settings->m_SkyboxMaterial = faces->GetInstanceID();
    CreateTempRenderTexturePool();
    constexpr int32_t n = 4;
    std::vector<float> out(6 * n * n * 4, -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(settings.get(), n, out.data()));
    const int passOfFace[6] = {2, 3, 4, 5, 0, 1};
    auto expectFaces = [&](const int* passes, const char* what)
    {
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < n * n; ++i)
            {
                const float* v = &out[size_t((face * n * n + i) * 4)];
                const int* c = kSkyColors[passes[face]];
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(v[k], c[k] ? 0.214041f : 0.0f, 2e-3f) << what << " face " << face << " texel " << i;
                ASSERT_EQ(v[3], 1.0f);
            }
    };
    expectFaces(passOfFace, "six passes");
    settings->m_SkyboxMaterial = sphere->GetInstanceID();
    ASSERT_TRUE(RenderGIEnvironment(settings.get(), n, out.data()));
    const int last[6] = {4, 4, 4, 4, 4, 4};
    expectFaces(last, "sphere");
    // The version follows the intensity in skybox mode.
    const Hash128 half = GetGIEnvironmentHash(settings.get());
    settings->m_AmbientIntensity = 1.0f;
    EXPECT_NE(GetGIEnvironmentHash(settings.get()), half);
    DestroyTempRenderTexturePool();
}

// ---- lightmapped drawing through the forward loop

// A 2 x 2 point-sampled lightmap whose texel (0, 0) is `texel` and the others white, in
// the usage mode given (1 double-LDR, 2 RGBM).
Texture2D* MakeLightmap(ColorRGBA32 texel, int32_t usageMode)
{
    Texture2D* t = CreateObjectStorage<Texture2D>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(t);
    t->Reset();
    t->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1);
    std::vector<ColorRGBA32> px(4, ColorRGBA32(255, 255, 255, 255));
    px[0] = texel;
    t->SetPixels32(0, px.data(), int64_t(px.size()));
    t->SetUsageMode(usageMode);
    // Point sampling: the quad's centre pixel reads texel (0, 0) alone.
    t->SetFilterMode(0);
    t->Apply(false, false);
    return t;
}

TEST_F(LitFrameTest, LightmappedRenderersDrawTheirDecodedLightmapTexel)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    // The quad's second UV set spans it: (x + 1) / 2 over x in [-1, 1].
    Mesh* quad = NewMesh("quad", 2.0f);
    std::vector<Vector3f> positions(quad->GetVertexCount());
    quad->GetVertices(positions.data());
    std::vector<float> uv1;
    for (const Vector3f& p : positions)
    {
        uv1.push_back((p.x + 1.0f) * 0.5f);
        uv1.push_back((p.y + 1.0f) * 0.5f);
    }
    ASSERT_TRUE(quad->SetUv(1, uv1.data(), 2, uint32_t(positions.size())));
    MeshRenderer* wall = MakeQuad("Wall", {-2.5f, 0, 0}, lit, quad);
    MakeQuad("Plain", {2.5f, 0, 0}, lit, quad);
    // Half scale: the quad's UVs land in [0, 0.5], whose middle (the quad's
    // centre) is texel (0, 0)'s centre; the rest of the lightmap is white.
    wall->SetLightmapIndex(0);
    wall->SetLightmapST({0.5f, 0.5f, 0.0f, 0.0f});

    Texture2D* rgbm = MakeLightmap(ColorRGBA32(128, 64, 32, 51), 2);
    Texture2D* doubleLDR = MakeLightmap(ColorRGBA32(64, 64, 64, 255), 1);
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    dynamic_array<LightmapData> maps(kMemTempAlloc);
    maps.push_back({rgbm->GetInstanceID(), 0, 0});
    settings->SetLightmaps(maps);
    SetGameManager(kManagerLightmapSettings, settings);
    ASSERT_EQ(GetLightmapSettings(), settings);

    // RGBM: alpha 51 is 0.2 of the range 5, so the texel's colour x 1 on a
    // white albedo: (128, 64, 32). The plain quad has no lightmap and black
    // ambient: black.
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {128, 64, 32, 255}, 2)) << ToString(PixelAt(-2.5f, 0));
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {0, 0, 0, 255}, 2)) << ToString(PixelAt(2.5f, 0));
    // The offset moves the quad onto texel (1, 0), white: RGBM white is
    // 1 x 5 x 1, which saturates.
    wall->SetLightmapST({0.5f, 0.5f, 0.5f, 0.0f});
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {255, 255, 255, 255}, 2)) << ToString(PixelAt(-2.5f, 0));
    wall->SetLightmapST({0.5f, 0.5f, 0.0f, 0.0f});

    // Double-LDR first: 64 x 2 = 128.
    maps[0] = {doubleLDR->GetInstanceID(), 0, 0};
    settings->SetLightmaps(maps);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {128, 128, 128, 255}, 2)) << ToString(PixelAt(-2.5f, 0));

    // An index past the lightmaps binds no texture: the wall still draws its
    // lightmapped variant, black.
    wall->SetLightmapIndex(1);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {0, 0, 0, 255}, 2)) << ToString(PixelAt(-2.5f, 0));
    // Index none (0xFFFE) draws the unlit-by-lightmap variant again.
    wall->SetLightmapIndex(0xFFFE);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {0, 0, 0, 255}, 2)) << ToString(PixelAt(-2.5f, 0));
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
    Object::DestroyObject(rgbm);
    Object::DestroyObject(doubleLDR);
}

// A lightmapped shader that also samples the material's own texture: each
// sampler has its unit, and a red material texture under a white double-LDR
// lightmap (texel 128: x 2 = 1) shows red, not black.
const char* const kTexturedLightmapped = R"(#! shader "Test/TexturedLightmapped"
#! property _MainTex texture white "Texture"
#! pass "BASE"
#! tag LightMode ForwardBase
#! keywords LIGHTMAP_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LightmapST;
varying vec2 v_uv;
varying vec2 v_lightmapUV;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
    v_lightmapUV = _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform sampler2D orvex_Lightmap;
uniform vec4 orvex_Lightmap_HDR;
varying vec2 v_uv;
varying vec2 v_lightmapUV;
void main()
{
    vec4 texel = texture2D(orvex_Lightmap, v_lightmapUV);
    float range = orvex_Lightmap_HDR.w == 1.0 ? pow(texel.a, orvex_Lightmap_HDR.y) : 1.0;
    gl_FragColor = vec4(texture2D(_MainTex, v_uv).rgb * texel.rgb * (orvex_Lightmap_HDR.x * range), 1.0);
}
#endif
)";

TEST_F(LitFrameTest, AMaterialTextureBesideTheLightmapKeepsItsOwnUnit)
{
    Shader* shader = LoadShader(kTexturedLightmapped);
    ASSERT_TRUE(shader && shader->IsSupported());
    Mesh* quad = NewMesh("quad", 2.0f);
    std::vector<Vector3f> positions(quad->GetVertexCount());
    quad->GetVertices(positions.data());
    std::vector<float> uv;
    for (const Vector3f& p : positions)
    {
        uv.push_back((p.x + 1.0f) * 0.5f);
        uv.push_back((p.y + 1.0f) * 0.5f);
    }
    ASSERT_TRUE(quad->SetUv(0, uv.data(), 2, uint32_t(positions.size())));
    ASSERT_TRUE(quad->SetUv(1, uv.data(), 2, uint32_t(positions.size())));
    MeshRenderer* wall = MakeQuad("Wall", {0, 0, 0}, shader, quad);
    wall->SetLightmapIndex(0);
    wall->SetLightmapST({1.0f, 1.0f, 0.0f, 0.0f});
    Texture2D* red = MakeLightmap(ColorRGBA32(255, 0, 0, 255), 0);
    std::vector<ColorRGBA32> allRed(4, ColorRGBA32(255, 0, 0, 255));
    red->SetPixels32(0, allRed.data(), 4);
    red->Apply(false, false);
    m_Materials.back()->SetTexture(FastPropertyName("_MainTex"), red->GetInstanceID());
    Texture2D* lightmap = MakeLightmap(ColorRGBA32(128, 128, 128, 255), 1);
    std::vector<ColorRGBA32> grey(4, ColorRGBA32(128, 128, 128, 255));
    lightmap->SetPixels32(0, grey.data(), 4);
    lightmap->Apply(false, false);
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    dynamic_array<LightmapData> maps(kMemTempAlloc);
    maps.push_back({lightmap->GetInstanceID(), 0, 0});
    settings->SetLightmaps(maps);
    SetGameManager(kManagerLightmapSettings, settings);
    RenderFrame();
    // 255 red x 128 / 255 x 2 = 256 -> 255; green and blue 0.
    EXPECT_TRUE(Near(PixelAt(0, 0), {255, 0, 0, 255}, 2)) << ToString(PixelAt(0, 0));
    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
    Object::DestroyObject(red);
    Object::DestroyObject(lightmap);
}

// ---- light halos

Shader* s_HaloShader = nullptr;
Shader* HaloShader()
{
    return s_HaloShader;
}

// A white point light of range 4 with a halo, 5 in front of the camera (no
// render settings: halo strength 0.5). The halo's half side is 0.5 x 4 = 2;
// its colour the light's times sRGB-encode(0.5) = 0.7354: 188. The falloff
// texture holds 1 - r^2 over the square's half side, added over black.
TEST_F(LitFrameTest, ALightsHaloFallsOffFromItsCentreAndFadesInNearTheCamera)
{
    s_HaloShader = LoadShader(ReadSourceFile("data/shaders/LightHalo.shader").c_str());
    ASSERT_TRUE(s_HaloShader && s_HaloShader->IsSupported());
    SetLightHaloShaderGetter(&HaloShader);
    Light* point = MakePoint({0, 0, -5}, 4.0f);
    point->SetDrawHalo(true);
    EXPECT_NE(point->GetHaloHandle(), 0);
    RenderFrame();
    // The pixels' centres: PixelAt(0, 0) at r = 0.11, (1, 0) at r^2 = 1.0375
    // (alpha 1 - 1.0375 / 4 = 0.7406, 139), (1.5, 0) at r^2 = 2.2095 (0.4476,
    // 84); (2.5, 0) lies outside the square.
    EXPECT_TRUE(Near(PixelAt(0, 0), {187, 187, 187, 255}, 2)) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(PixelAt(1, 0), {139, 139, 139, 255}, 3)) << ToString(PixelAt(1, 0));
    EXPECT_TRUE(Near(PixelAt(0, -1.5f), {84, 84, 84, 255}, 3)) << ToString(PixelAt(0, -1.5f));
    EXPECT_TRUE(Near(PixelAt(2.5f, 0), {0, 0, 0, 255})) << ToString(PixelAt(2.5f, 0));
    struct Case
    {
        const char* what;
        float z;
        uint32_t cameraMask;
        int centre;
    };
    // 3 from the camera (-z = 1.5 x 2): f = 129, 188 x 129 >> 8 = 94; 1.5
    // from it, nearer than the size: not drawn; on a layer the camera leaves
    // out: not drawn.
    const Case cases[] = {
        {"fading in", -7.0f, 0xFFFFFFFFu, 94},
        {"nearer than its size", -8.5f, 0xFFFFFFFFu, 0},
        {"outside the camera's mask", -5.0f, ~1u, 0},
    };
    for (const Case& c : cases)
    {
        point->GetGameObject().GetTransformPtr()->SetPosition({0, 0, c.z});
        m_Camera->SetCullingMask(c.cameraMask);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, 0), {c.centre, c.centre, c.centre, 255}, 2))
            << c.what << ": " << ToString(PixelAt(0, 0));
    }
    // Without the flag the halo goes.
    m_Camera->SetCullingMask(0xFFFFFFFFu);
    point->GetGameObject().GetTransformPtr()->SetPosition({0, 0, -5});
    point->SetDrawHalo(false);
    EXPECT_EQ(point->GetHaloHandle(), 0);
    EXPECT_EQ(GetLightHaloList().size(), 0u);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255})) << ToString(PixelAt(0, 0));

    // 65 halos in view make two batches, of 64 and 1, whose jobs write one
    // chunk of 65 x 21 = 1365 vertices drawn at once.
    LightHaloList many;
    for (int i = 0; i < 65; ++i)
        many.UpdateHalo(many.AddHalo(), nullptr, ColorRGBA32(1, 1, 1, 255), 1, 0.05f);
    EXPECT_EQ(many.Render(GetGlobalShaderPassContext(), m_Camera->GetWorldToCameraMatrixOnly(), 0xFFFFFFFFu), 65);
    EXPECT_EQ(many.GetLastBatchCount(), 2);
    EXPECT_EQ(many.GetLastVertexCount(), 1365);
    SetLightHaloShaderGetter(nullptr);
    s_HaloShader = nullptr;
}

// Two halos of size 0.5 x 2 = 1 at z = -9.5 (A) and -8 (B), seen by a
// camera at z = -8.5: its own view puts A at +1 and B at -0.5, both nearer
// than their size (none drawn). The left eye's view, 1 further back, puts
// them at 0 and -1.5 (B drawn); the right eye's, 3 further back, at -2 and
// -3.5 (both). In single-pass stereo each eye draws through its own view,
// 1 + 2 = 3 halos, the right eye's 2 x 21 = 42 vertices last, and the
// active eyes come back as they were (both, 3).
TEST_F(LitFrameTest, InSinglePassStereoEachEyeDrawsTheHalosOfItsOwnView)
{
    s_HaloShader = LoadShader(ReadSourceFile("data/shaders/LightHalo.shader").c_str());
    ASSERT_TRUE(s_HaloShader && s_HaloShader->IsSupported());
    SetLightHaloShaderGetter(&HaloShader);
    for (float z : {-9.5f, -8.0f})
        MakePoint({0, 0, z}, 2.0f)->SetDrawHalo(true);
    Camera* eyes = MakeOrthographicCamera("Eyes", {0, 0, -8.5f});
    eyes->SetStereoEnabled(true);
    Matrix4x4f back, view;
    back.MakeTranslation(Vector3f(0, 0, -1));
    MultiplyMatrices4x4(back, eyes->GetWorldToCameraMatrixOnly(), view);
    eyes->SetStereoViewMatrix(0, view);
    back.MakeTranslation(Vector3f(0, 0, -3));
    MultiplyMatrices4x4(back, eyes->GetWorldToCameraMatrixOnly(), view);
    eyes->SetStereoViewMatrix(1, view);
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(RenderHalosForCamera(nullptr, *eyes), 0) << "the camera's own view";
    device.SetStereoActiveEye(3);
    device.SetSinglePassStereo(1);
    EXPECT_EQ(RenderHalosForCamera(nullptr, *eyes), 3);
    EXPECT_EQ(GetLightHaloList().GetLastVertexCount(), 42);
    EXPECT_EQ(device.GetStereoActiveEye(), 3);
    device.SetSinglePassStereo(0);
    SetLightHaloShaderGetter(nullptr);
    s_HaloShader = nullptr;
}

// The additive pass draws a point light inside its screen rectangle only.
// Range 10 at (0, 0, -2) over an 8-unit quad: at (-1, 0) and (1, 0) the
// light is 5 units squared away, 1 / (1 + 25 x 5 / 100) = 0.444, cosine
// 2 / sqrt(5) = 0.894, on albedo 0.8: 0.318, 81. With the rectangle the
// view's left half the right point stays black, and the scissor is off
// again after the pass.
const ActiveLight* s_ScissoredLight = nullptr;
bool (*s_LightRects)(const ActiveLight&, float[2][4]) = nullptr;
bool LeftHalfRects(const ActiveLight& light, float out[2][4])
{
    if (!s_LightRects(light, out))
        return false;
    s_ScissoredLight = &light;
    for (int eye = 0; eye < 2; ++eye)
    {
        out[eye][0] = out[eye][1] = 0.0f;
        out[eye][2] = 0.5f;
        out[eye][3] = 1.0f;
    }
    return true;
}

TEST_F(LitFrameTest, AnAdditiveLightDrawsInsideItsScreenRectangle)
{
    MakeQuad("Floor", {0, 0, 0}, nullptr, NewMesh("quad", 8.0f));
    MakePoint({0, 0, -2}, 10.0f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-1, 0), {81, 81, 81, 255}, 4)) << ToString(PixelAt(-1, 0));
    EXPECT_TRUE(Near(PixelAt(1, 0), {81, 81, 81, 255}, 4)) << ToString(PixelAt(1, 0));
    ForwardLightingServices& services = GetForwardLightingServices();
    ASSERT_NE(services.lightScreenRects, nullptr);
    s_LightRects = services.lightScreenRects;
    services.lightScreenRects = &LeftHalfRects;
    RenderFrame();
    services.lightScreenRects = s_LightRects;
    EXPECT_NE(s_ScissoredLight, nullptr);
    EXPECT_TRUE(Near(PixelAt(-1, 0), {81, 81, 81, 255}, 4)) << ToString(PixelAt(-1, 0));
    EXPECT_TRUE(Near(PixelAt(1, 0), {0, 0, 0, 255})) << ToString(PixelAt(1, 0));
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
    s_ScissoredLight = nullptr;
}

// ---- lens flares

Shader* s_FlareShader = nullptr;
Shader* FlareShader()
{
    return s_FlareShader;
}
float TenthOfASecond()
{
    return 0.1f;
}

// Colliders as the occlusion rays see them: one box that can be put in the
// way and taken out again.
class BoxOccluder : public IRaycast
{
public:
    AABB box{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool present = false;
    int32_t lastMask = 0;
    void BatchParticleCollisions(float, const ParticleQueryGroup*, size_t, uint32_t, const ParticleCollisionSettings&,
                                 std::vector<ParticleCollisionHit>&, std::vector<ParticleColliderForce>&) override
    {
    }
    void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>&) override {}
    void BatchParticleTriggerTest(ParticleQueryGroup*, size_t, Collider* const*, size_t) override {}
    bool Raycast(const RaycastRay& ray, int32_t layerMask, int32_t, RaycastHit& out, float maxDistance) override
    {
        lastMask = layerMask;
        if (!present)
            return false;
        // The slab test along the ray, within its length.
        float t0 = 0.0f, t1 = maxDistance;
        const Vector3f mn = box.GetMin(), mx = box.GetMax();
        for (int a = 0; a < 3; ++a)
        {
            if (std::fabs(ray.direction[a]) < 1e-8f)
            {
                if (ray.origin[a] < mn[a] || ray.origin[a] > mx[a])
                    return false;
                continue;
            }
            float near = (mn[a] - ray.origin[a]) / ray.direction[a], far = (mx[a] - ray.origin[a]) / ray.direction[a];
            if (near > far)
                std::swap(near, far);
            t0 = std::max(t0, near);
            t1 = std::min(t1, far);
        }
        if (t0 > t1)
            return false;
        out.distance = t0;
        return true;
    }
    void RaycastAll(const RaycastRay&, int32_t, int32_t, std::vector<RaycastHit>&, float) override {}
    GameObject* GetHitOwner(const RaycastHit&) override { return nullptr; }
};

// A point light with a flare of one white element of size 20 at the light
// (zoom off), 5 in front of the camera: its half side is -5 x 20 x 0.01 = -1
// world units, a square of 2 round the light. Without render settings the
// flare strength is 1; at fade speed 3 and delta time 0.1 the visibility
// moves 0.3 a frame in and 0.15 a frame out, and the element shows
// sRGB(visibility) = 1.055 v^(1/2.4) - 0.055, added over black:
//   0.3 -> 0.5839 (149), 0.6 -> 0.7977 (203), 0.9 -> 0.9547 (243), 1 -> 255;
//   0.85 -> 0.9309 (237), 0.7 -> 0.8543 (218), 0.55 -> 0.7674 (196),
//   0.4 -> 0.6652 (170), 0.25 -> 0.5371 (137), 0.1 -> 0.3492 (89), 0 -> none.
TEST_F(LitFrameTest, ALensFlareFadesOutBehindAnOccluderAndBackInOnceItGoes)
{
    s_FlareShader = LoadShader(ReadSourceFile("data/shaders/LensFlare.shader").c_str());
    ASSERT_TRUE(s_FlareShader && s_FlareShader->IsSupported());
    SetLensFlareShaderGetter(&FlareShader);
    BoxOccluder occluder;
    SetRaycastInterface(&occluder);
    CameraHostServices& host = GetCameraHostServices();
    float (*savedDeltaTime)() = host.deltaTime;
    host.deltaTime = &TenthOfASecond;

    Texture2D* white = MakeLightmap(ColorRGBA32(255, 255, 255, 255), 0);
    Flare* flare = CreateObjectStorage<Flare>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(flare);
    flare->Reset();
    flare->SetTexture(white);
    flare->SetTextureLayout(2);
    FlareElement element;
    element.size = 20.0f;
    element.zoom = false;
    element.useLightColor = false;
    flare->GetWritableElements().push_back(element);
    Light* point = MakePoint({0, 0, -5}, 4.0f);
    point->SetFlare(flare->GetInstanceID());
    ASSERT_NE(point->GetFlareHandle(), -1);
    auto* layer =
        static_cast<FlareLayer*>(AddComponent(m_Camera->GetGameObject(), &FlareLayer::s_TypeRecord, nullptr, nullptr));
    ASSERT_TRUE(layer->IsAddedToManager());

    auto expectFrames = [&](const char* what, std::initializer_list<int> values)
    {
        int frame = 0;
        for (int expected : values)
        {
            RenderFrame();
            ++frame;
            EXPECT_TRUE(Near(PixelAt(0, 0), {expected, expected, expected, 255}, 2))
                << what << ", frame " << frame << ": " << ToString(PixelAt(0, 0));
            // Outside the element's square nothing is drawn.
            EXPECT_TRUE(Near(PixelAt(1.5f, 0.5f), {0, 0, 0, 255})) << what << ", frame " << frame;
        }
    };
    expectFrames("fading in", {149, 203, 243, 255, 255});
    // Colliders on layers 1 and 2 never hide a flare: the ray asks for every other layer.
    EXPECT_EQ(uint32_t(occluder.lastMask), ~6u);
    // A box between the camera (z = -10) and the light (z = -5).
    occluder.box = AABB(Vector3f(0, 0, -7.5f), Vector3f(1, 1, 1));
    occluder.present = true;
    expectFrames("covered", {237, 218, 196, 170, 137, 89, 0, 0});
    occluder.present = false;
    expectFrames("uncovered", {149, 203, 243, 255});

    // Without the layer the camera draws no flare; enabled again, the flare
    // fades in from nothing.
    layer->SetEnabled(false);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255})) << ToString(PixelAt(0, 0));
    layer->SetEnabled(true);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {149, 149, 149, 255}, 2)) << ToString(PixelAt(0, 0));

    point->SetFlare(0);
    EXPECT_EQ(point->GetFlareHandle(), -1);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255})) << ToString(PixelAt(0, 0));

    // Flares in record order draw one run per texture: A, A, B in two
    // draws, A, B, A in three. The records go to three lights in turn.
    Texture2D* other = MakeLightmap(ColorRGBA32(255, 0, 0, 255), 0);
    Flare* second = CreateObjectStorage<Flare>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(second);
    second->Reset();
    second->SetTexture(other);
    second->SetTextureLayout(2);
    second->GetWritableElements().push_back(element);
    Light* lights[3] = {point, MakePoint({-2, 0, -5}, 4.0f), MakePoint({2, 0, -5}, 4.0f)};
    struct Order
    {
        const char* what;
        Flare* flares[3];
        int draws;
    };
    const Order orders[] = {{"A, A, B", {flare, flare, second}, 2}, {"A, B, A", {flare, second, flare}, 3}};
    for (const Order& o : orders)
    {
        for (Light* l : lights)
            l->SetFlare(0);
        for (int i = 0; i < 3; ++i)
        {
            lights[i]->SetFlare(o.flares[i]->GetInstanceID());
            EXPECT_EQ(lights[i]->GetFlareHandle(), i) << o.what;
        }
        RenderFrame();
        EXPECT_EQ(FlareManager::Get().GetLastDrawCount(), o.draws) << o.what;
    }
    for (Light* l : lights)
        l->SetFlare(0);
    Object::DestroyObject(second);
    Object::DestroyObject(other);
    host.deltaTime = savedDeltaTime;
    SetRaycastInterface(nullptr);
    SetLensFlareShaderGetter(nullptr);
    s_FlareShader = nullptr;
    Object::DestroyObject(flare);
    Object::DestroyObject(white);
}

// ---- light probes lighting what the forward loop draws

// Four probes whose edges from P3 = (-2, -1, -1) are the axes, 4 long: the
// cell's matrix is the identity / 4, and a point P3 + (4a, 4b, 4c) is at
// weights (a, b, c, 1 - a - b - c). Flat colours: only the constant term,
// which the harmonics vectors carry as it is (red, green, blue, white). The
// scene's lightmap settings name them.
struct FlatProbes
{
    LightProbes* probes = nullptr;
    LightmapSettings* settings = nullptr;
    FlatProbes()
    {
        probes = CreateObjectStorage<LightProbes>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(probes);
        ProbeTetrahedralization& data = probes->GetWritableTetrahedralization();
        const Vector3f p3(-2, -1, -1);
        for (const Vector3f& p : {p3 + Vector3f(4, 0, 0), p3 + Vector3f(0, 4, 0), p3 + Vector3f(0, 0, 4), p3})
        {
            data.positions.push_back(p);
            data.hullRays.push_back(Vector3f(0, 0, 0));
        }
        ProbeTetrahedron cell;
        for (int k = 0; k < 4; ++k)
            cell.indices[k] = k;
        cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 0.25f;
        data.tetrahedra.push_back(cell);
        const float colors[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        for (const auto& c : colors)
        {
            SphericalHarmonicsL2 sh;
            for (int channel = 0; channel < 3; ++channel)
                sh.GetCoefficient(channel, 0) = c[channel];
            probes->GetWritableBakedCoefficients().push_back(sh);
        }
        settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(settings);
        settings->Reset();
        settings->SetLightProbesID(probes->GetInstanceID());
        SetGameManager(kManagerLightmapSettings, settings);
    }
    ~FlatProbes()
    {
        SetGameManager(kManagerLightmapSettings, nullptr);
        Object::DestroyObject(settings);
        Object::DestroyObject(probes);
    }
};

TEST_F(LitFrameTest, AProbeLitSphereShowsTheMixOfItsCellsProbes)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    // The sphere's centre (0, 0, 0) is P3 + (2, 1, 1), at weights (0.5,
    // 0.25, 0.25) and 0 for P3.
    FlatProbes probes;

    // A cube stands for the sphere: flat probes light every face alike.
    MeshRenderer* sphere = MakeQuad("Sphere", {0, 0, 0}, lit, NewMesh("cube", 2.0f));
    MeshRenderer* ambient = MakeQuad("Ambient", {3.5f, 0, 0}, lit);
    sphere->SetFlags((sphere->GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                     (1u << RendererFlags::kLightProbeUsageShift));
    ambient->SetFlags(ambient->GetFlags() & ~RendererFlags::kLightProbeUsageMask);
    RenderFrame();
    // 0.5 red + 0.25 green + 0.25 blue on white: (128, 64, 64). The quad
    // that does not use probes keeps the black ambient.
    EXPECT_TRUE(Near(PixelAt(0, 0), {128, 64, 64, 255}, 2)) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(PixelAt(3.5f, 0), {0, 0, 0, 255}, 2)) << ToString(PixelAt(3.5f, 0));
    // The renderer's hint is the cell found.
    EXPECT_EQ(sphere->GetLightProbeHint(), 0);
    // Moved to P3 + (1, 1, 2) (weights 0.25, 0.25, 0.5, 0): (64, 64, 128).
    sphere->GetGameObject().GetTransformPtr()->SetPosition({-1, 0, 1});
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-1, 0), {64, 64, 128, 255}, 2)) << ToString(PixelAt(-1, 0));
}

// The probes' second coefficients join the mix, scaled by the GI settings'
// indirect output scale: a second array covering probe 0 (red) with blue 1,
// at scale 0.5, adds 0.5 x 0.5 x 1 blue at the sphere's weights (0.5, 0.25,
// 0.25, 0): (0.5, 0.25, 0.5) on white, (128, 64, 128).
TEST_F(LitFrameTest, AProbeLitSphereTakesTheProbesSecondCoefficientsToo)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    FlatProbes probes;
    SphericalHarmonicsL2 blue;
    blue.SetZero();
    blue.GetCoefficient(2, 0) = 1.0f;
    probes.probes->GetWritableSecondCoefficients().push_back(blue);
    probes.settings->GetWritableGISettings().m_IndirectOutputScale = 0.5f;
    MeshRenderer* sphere = MakeQuad("Sphere", {0, 0, 0}, lit, NewMesh("cube", 2.0f));
    sphere->SetFlags((sphere->GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                     (1u << RendererFlags::kLightProbeUsageShift));
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, 0), {128, 64, 128, 255}, 2)) << ToString(PixelAt(0, 0));
}

// Two quads of one instanced material on one spot inside the probes' cell
// (so with equal probe light): without probes they share one instanced
// draw; lit by the probes each is drawn alone, as objects with their own
// probe values are. Dynamic batching is off, so nothing else joins them.
TEST_F(LitFrameTest, ProbeLitObjectsAreNotInstancedTogether)
{
    const char* kInstancedColour = R"(#! shader "LitTest/InstancedColour"
#! property _Color color 1 1 0 1
#! pass "MAIN"
#! ztest always
#! keywords
#! keywords INSTANCING_ON
#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_MatrixVP;
#ifdef INSTANCING_ON
layout(std140) uniform OrvexInstancingProps { mat4 orvex_ObjectToWorldArray[4]; };
uniform float orvex_BaseInstanceID;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorldArray[i] * vec4(in_POSITION0.xyz, 1.0));
}
#else
uniform mat4 orvex_ObjectToWorld;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }
#endif
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";
    Shader* shader = LoadShader(kInstancedColour);
    ASSERT_TRUE(shader && shader->IsSupported());
    FlatProbes probes;
    Material* material = MakeMaterial(shader);
    material->SetEnableInstancingVariants(true);
    MeshRenderer* quads[2] = {MakeMeshObject("A", {0, 0, 0}, m_Quad, material),
                              MakeMeshObject("B", {0, 0, 0}, m_Quad, material)};
    GetForwardRenderLoopSettings().enableDynamicBatching = false;
    uint32_t draws[2] = {};
    for (const uint32_t usage : {0u, 1u})
    {
        for (MeshRenderer* q : quads)
            q->SetFlags((q->GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                        (usage << RendererFlags::kLightProbeUsageShift));
        const uint32_t before = GetGfxDevice().GetFrameStats().drawCalls;
        RenderFrame();
        draws[usage] = GetGfxDevice().GetFrameStats().drawCalls - before;
        EXPECT_TRUE(Near(PixelAt(0, 0), {255, 255, 0, 255}, 1)) << usage << ": " << ToString(PixelAt(0, 0));
    }
    EXPECT_EQ(draws[1], draws[0] + 1) << "probe-lit " << draws[1] << ", without probes " << draws[0];
    GetForwardRenderLoopSettings() = ForwardRenderLoopSettings();
}

// What the loop's light setup wrote for each object, by the x of its
// bounds' centre.
struct WrittenBlock
{
    float x;
    bool probeLit;
    float mainLightFade;
    int32_t lights;
};
std::vector<WrittenBlock> s_Written;
uint32_t (*s_AppendBlock)(dynamic_array<uint8_t>&, const ActiveLights&, const ObjectLightingInput&) = nullptr;
uint32_t RecordingAppendBlock(dynamic_array<uint8_t>& blocks, const ActiveLights& lights,
                              const ObjectLightingInput& object)
{
    const uint32_t offset = s_AppendBlock(blocks, lights, object);
    const auto& block = *reinterpret_cast<const ObjectLightBlock*>(blocks.data() + offset);
    s_Written.push_back({object.bounds.m_Center.x, object.probeLit, block.mainLightFade,
                         block.pixelLightCount + block.vertexLightCount});
    return offset;
}

// The loop asks the light setup for the probe-occlusion factors of an
// object lit by light probes: the sun's baked channel 1 of the node's
// occlusion (0.25, 0.5, 0.75, 1) scales it by 0.5 there, and by nothing on
// an object that takes no probes. A point light only near the view (its
// sphere, radius 3 round x = 10, lies 3.33 beyond the view's right edge at
// 6.67, within twice its radius) reaches the wide quad's box but is left
// out of its lights on the forward path.
TEST_F(LitFrameTest, TheLoopHandsProbeLitObjectsTheirOcclusionAndLeavesOutLightsOnlyNearTheView)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    FlatProbes probes;
    ProbeLightingServices savedProbes = GetProbeLightingServices();
    GetProbeLightingServices().evaluateNodeProbeOcclusion = [](const RenderNode&)
    { return Vector4f(0.25f, 0.5f, 0.75f, 1.0f); };
    MeshRenderer* cube = MakeQuad("Probe lit", {0, 0, 0}, lit, NewMesh("cube", 2.0f));
    cube->SetFlags((cube->GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                   (1u << RendererFlags::kLightProbeUsageShift));
    MeshRenderer* plain = MakeQuad("Plain", {-3.5f, 0, 0}, lit);
    plain->SetFlags(plain->GetFlags() & ~RendererFlags::kLightProbeUsageMask);
    MeshRenderer* wide = MakeQuad("Wide", {-20.0f, 0, 1}, nullptr, NewMesh("quad", 60.0f));
    wide->SetFlags(wide->GetFlags() & ~RendererFlags::kLightProbeUsageMask);
    Light* sun = MakeSun(0.0f, 1.0f);
    sun->EnsureUniqueSharedData();
    sun->GetSharedDataPtr()->bakingOutput.probeOcclusionLightIndex = 1;
    MakePoint({10, 0, 0}, 3.0f);

    ForwardLightingServices& services = GetForwardLightingServices();
    ASSERT_NE(services.appendObjectLightBlock, nullptr);
    s_AppendBlock = services.appendObjectLightBlock;
    services.appendObjectLightBlock = &RecordingAppendBlock;
    s_Written.clear();
    RenderFrame();
    services.appendObjectLightBlock = s_AppendBlock;
    GetProbeLightingServices() = savedProbes;

    auto blockAt = [](float x) -> const WrittenBlock*
    {
        for (const WrittenBlock& b : s_Written)
            if (std::fabs(b.x - x) < 1e-3f)
                return &b;
        return nullptr;
    };
    const WrittenBlock* probeLit = blockAt(0.0f);
    const WrittenBlock* plainBlock = blockAt(-3.5f);
    const WrittenBlock* wideBlock = blockAt(-20.0f);
    ASSERT_TRUE(probeLit && plainBlock && wideBlock);
    EXPECT_TRUE(probeLit->probeLit);
    EXPECT_FLOAT_EQ(probeLit->mainLightFade, 0.5f);
    EXPECT_FALSE(plainBlock->probeLit);
    EXPECT_FLOAT_EQ(plainBlock->mainLightFade, 1.0f);
    EXPECT_EQ(wideBlock->lights, 0);
}

TEST_F(LitFrameTest, ABarOverAProxyVolumeShowsTheProbeLightVaryingAlongIt)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/ProbeVolumeDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    FlatProbes probes;
    auto* graphics = CreateObjectStorage<GraphicsSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(graphics);
    graphics->Reset();
    // Forward rendering, as the fixture's cameras draw without settings.
    for (int tier = 0; tier < 3; ++tier)
        graphics->m_TierSettings[tier].renderingPath = kRenderPathForward;
    SetGameManager(kManagerGraphicsSettings, graphics);
    // A bar 2.4 long at (0, -0.8, -0.6) = P3 + (2, 0.2, 0.4): along it the
    // red weight a = (x + 2) / 4 runs from 0.2 to 0.8 with green 0.05, blue
    // 0.1 and white 0.85 - a, inside the cell: (0.85, 0.9 - a, 0.95 - a).
    // The volume on it keeps its renderer's local bounds; 2.4 at density 1
    // is 2 points, which with probes at cell corners fall on its two ends.
    MeshRenderer* bar = MakeQuad("Bar", {0, -0.8f, -0.6f}, lit, NewMesh("cube", 1.0f));
    bar->GetGameObject().GetTransformPtr()->SetLocalScale({2.4f, 0.4f, 0.4f});
    bar->SetFlags((bar->GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                  (2u << RendererFlags::kLightProbeUsageShift));
    auto* volume = static_cast<LightProbeProxyVolume*>(
        AddComponent(bar->GetGameObject(), &LightProbeProxyVolume::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(volume, nullptr);

    // The tier leaves volumes off: the bar takes the probes at its centre
    // (a = 0.5): (0.85, 0.4, 0.45) everywhere, (217, 102, 115).
    RenderFrame();
    EXPECT_FALSE(GetLightProbeProxyVolumeManager().enabled);
    for (float x : {-0.6f, 0.6f})
        EXPECT_TRUE(Near(PixelAt(x, -0.8f), {217, 102, 115, 255}, 2)) << x << ": " << ToString(PixelAt(x, -0.8f));

    for (int tier = 0; tier < 3; ++tier)
        graphics->m_TierSettings[tier].enableLPPV = true;
    RenderFrame();
    ASSERT_TRUE(GetLightProbeProxyVolumeManager().enabled);
    EXPECT_EQ(volume->resolution[0], 2);
    EXPECT_EQ(volume->resolution[1], 1);
    // At the pixel centres 3.5 pixels either side of the middle (6.4 pixels
    // a unit), x = -+0.546875: a = 0.36328, (0.85, 0.53672, 0.58672),
    // (217, 137, 150); a = 0.63672, (0.85, 0.26328, 0.31328), (217, 67, 80).
    const float x = 3.5f / 6.4f;
    EXPECT_TRUE(Near(PixelAt(-x, -0.8f), {217, 137, 150, 255}, 2)) << ToString(PixelAt(-x, -0.8f));
    EXPECT_TRUE(Near(PixelAt(x, -0.8f), {217, 67, 80, 255}, 2)) << ToString(PixelAt(x, -0.8f));
    SetGameManager(kManagerGraphicsSettings, nullptr);
    Object::DestroyObject(graphics);
}
// ---- shadows through the forward loop

// A floor (the quad of 8 at z = 0, facing the camera) under a cube of 2
// centred at (0, 0, -3), lit by the data's diffuse shader. The sun turned
// 45 degrees about X travels along (0, -0.707, 0.707): the cube's shadow
// falls on the floor between y = -1 - 4 = -5 and y = 1 - 2 = -1 for x in
// [-1, 1], below the cube as the camera sees it. Lit floor: white light,
// white albedo, cosine 0.707: 180. In the shadow only the black ambient
// and what the strength leaves: 0.707 x (1 - strength).
// The meta pass on the device: a renderer of two slots over the left and
// right halves of the lightmap space. Slot 0's material has no Meta pass and
// draws with the fallback (the "Standard" shader, here the lightmapped one,
// white and capped at 0.97: 247); slot 1's own Meta pass draws its colour
// (0.5, 0.25, 0): (128, 64, 0). Emission comes only from slot 1 while its
// material is flagged real-time emissive (1): (2, 0, 0.5); flags 5 (also
// black) leave it out.
Shader* s_Standard = nullptr;
TEST_F(LitFrameTest, TheMetaPassDrawsAlbedoAndEmissionOfEachSlotInLightmapSpace)
{
    s_Standard = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    SetShaderByNameFinder([](const CoreString& name) { return name == "Standard" ? s_Standard : nullptr; });
    Mesh* halves = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(halves);
    m_Meshes.push_back(halves);
    const Vector3f positions[8] = {{0, 0, 0},    {0.5f, 0, 0}, {0.5f, 1, 0}, {0, 1, 0},
                                   {0.5f, 0, 0}, {1, 0, 0},    {1, 1, 0},    {0.5f, 1, 0}};
    float uv[16];
    for (int i = 0; i < 8; ++i)
    {
        uv[i * 2] = positions[i].x;
        uv[i * 2 + 1] = positions[i].y;
    }
    const uint32_t left[6] = {0, 3, 2, 0, 2, 1}, right[6] = {4, 7, 6, 4, 6, 5};
    ASSERT_TRUE(halves->SetVertices(positions, 8) && halves->SetUv(0, uv, 2, 8) && halves->SetUv(2, uv, 2, 8));
    halves->SetSubMeshCount(2);
    ASSERT_TRUE(halves->SetIndices(left, 6, 0, kPrimitiveTriangles) &&
                halves->SetIndices(right, 6, 1, kPrimitiveTriangles));
    halves->AwakeAfterLoad(kAwakeAfterFileLoad);
    MeshRenderer* renderer = MakeQuad("Halves", {0, 0, 0}, nullptr, halves);
    Material* own = Material::CreateMaterial(s_Standard, 0);
    m_Materials.push_back(own);
    ASSERT_EQ(GetMetaPassIndex(own), 1); // after the base pass
    own->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f));
    own->SetColor(FastPropertyName("_EmissionColor"), ColorRGBAf(2.0f, 0.0f, 0.5f, 1.0f));
    own->SetLightmapFlags(1);
    renderer->SetMaterialCount(2);
    renderer->SetMaterialInstanceID(own->GetInstanceID(), 1);

    // The pass draws into a temporary texture.
    CreateTempRenderTexturePool();
    GIMetaRendererEntry entry;
    entry.instanceID = renderer->GetInstanceID();
    uint8_t albedo[4 * 2 * 4] = {};
    ASSERT_TRUE(RenderGIAlbedo(4, 2, &entry, 1, albedo, 0, 0, kGIMetaAlbedo, false, nullptr));
    EXPECT_EQ(GetLastGIMetaDrawStats().draws, 2);
    EXPECT_EQ(GetLastGIMetaDrawStats().fallbackDraws, 1);
    for (int row = 0; row < 2; ++row)
    {
        const uint8_t* l = albedo + row * 16;
        const uint8_t* r = albedo + row * 16 + 12;
        EXPECT_NEAR(l[0], 247, 1) << row;
        EXPECT_NEAR(l[1], 247, 1);
        EXPECT_EQ(l[3], 255);
        EXPECT_NEAR(r[0], 128, 1) << row;
        EXPECT_NEAR(r[1], 64, 1);
        EXPECT_EQ(r[2], 0);
        EXPECT_EQ(r[3], 255);
    }
    uint16_t emission[4 * 2 * 4] = {};
    ASSERT_TRUE(RenderGIEmission(4, 2, &entry, 1, reinterpret_cast<uint8_t*>(emission), 0, 0, kGIMetaRealtimeEmissive,
                                 false, nullptr));
    EXPECT_EQ(GetLastGIMetaDrawStats().draws, 1);
    EXPECT_FLOAT_EQ(HalfToFloat(emission[12]), 2.0f);
    EXPECT_FLOAT_EQ(HalfToFloat(emission[14]), 0.5f);
    EXPECT_FLOAT_EQ(HalfToFloat(emission[0]), 0.0f); // the fallback's slot gives none
    own->SetLightmapFlags(5);
    ASSERT_TRUE(RenderGIEmission(4, 2, &entry, 1, reinterpret_cast<uint8_t*>(emission), 0, 0, kGIMetaRealtimeEmissive,
                                 false, nullptr));
    EXPECT_EQ(GetLastGIMetaDrawStats().draws, 0);
    EXPECT_FLOAT_EQ(HalfToFloat(emission[12]), 0.0f);
    SetShaderByNameFinder(nullptr);
    DestroyTempRenderTexturePool();
}

// A renderer's property block overrides its material in the meta pass as in
// its ordinary draws. The material's colour (0.5, 0.25, 0) gives
// (128, 64, 0) over the whole 2 x 2 image (a quad spanning the lightmap
// space); the block's (0, 0.5, 0.25), below the 0.97 cap and raised to
// 1 / boost = 1, gives (0, 128, 64) instead.
TEST_F(LitFrameTest, TheMetaPassTakesTheRenderersPropertyBlockOverItsMaterial)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    Mesh* quad = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(quad);
    m_Meshes.push_back(quad);
    MeshShapeDesc desc;
    desc.kind = "quad";
    desc.size = 1.0f;
    desc.lightmapUVs = true;
    std::string error;
    ASSERT_TRUE(BuildMeshShape(*quad, desc, error)) << error;
    quad->AwakeAfterLoad(kAwakeAfterFileLoad);
    MeshRenderer* renderer = MakeQuad("Tinted", {0, 0, 0}, lit, quad);
    auto* material = dynamic_object_cast<Material>(InstanceIDToObject(renderer->GetMaterial(0)));
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f));
    CreateTempRenderTexturePool();
    GIMetaRendererEntry entry;
    entry.instanceID = renderer->GetInstanceID();
    struct Case
    {
        bool block;
        int rgb[3];
    };
    for (const Case& c : {Case{false, {128, 64, 0}}, Case{true, {0, 128, 64}}})
    {
        if (c.block)
        {
            ShaderPropertySheet block(kMemShader);
            const float tint[4] = {0.0f, 0.5f, 0.25f, 1.0f};
            block.SetVector(FastPropertyName("_Color"), tint);
            block.ComputeHash();
            renderer->SetPropertyBlock(block);
        }
        uint8_t albedo[2 * 2 * 4] = {};
        ASSERT_TRUE(RenderGIAlbedo(2, 2, &entry, 1, albedo, 0, 0, kGIMetaAlbedo, false, nullptr));
        EXPECT_EQ(GetLastGIMetaDrawStats().draws, 1);
        for (int texel = 0; texel < 4; ++texel)
        {
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(albedo[texel * 4 + channel], c.rgb[channel], 1)
                    << "block " << c.block << " texel " << texel << " channel " << channel;
            EXPECT_EQ(albedo[texel * 4 + 3], 255);
        }
    }
    renderer->ClearPropertyBlock();
    DestroyTempRenderTexturePool();
}

// A slot without a Meta pass takes the active pipeline's default material
// first. The pipeline here offers a lightmapped material of colour
// (0, 0.5, 0.25): the quad's albedo is (0, 128, 64) over the 2 x 2 image.
// A default material whose shader has no Meta pass is passed over for the
// "Standard" one (white, capped at 0.97: 247).
Material* s_PipelineMaterial = nullptr;
Shader* s_StandardForPipeline = nullptr;
TEST_F(LitFrameTest, ASlotWithoutAMetaPassTakesThePipelinesDefaultMaterialFirst)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/LightmappedDiffuse.shader").c_str());
    Shader* unlit = LoadShader(ReadSourceFile("data/shaders/UnlitColor.shader").c_str());
    ASSERT_TRUE(lit && unlit);
    s_StandardForPipeline = lit;
    SetShaderByNameFinder([](const CoreString& name) { return name == "Standard" ? s_StandardForPipeline : nullptr; });
    Mesh* quad = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(quad);
    m_Meshes.push_back(quad);
    MeshShapeDesc desc;
    desc.kind = "quad";
    desc.size = 1.0f;
    desc.lightmapUVs = true;
    std::string error;
    ASSERT_TRUE(BuildMeshShape(*quad, desc, error)) << error;
    quad->AwakeAfterLoad(kAwakeAfterFileLoad);
    MeshRenderer* renderer = MakeQuad("Plain", {0, 0, 0}, nullptr, quad);
    Material* offered = Material::CreateMaterial(lit, 0);
    offered->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.5f, 0.25f, 1.0f));
    Material* noMeta = Material::CreateMaterial(unlit, 0);
    m_Materials.push_back(offered);
    m_Materials.push_back(noMeta);
    ASSERT_GE(GetMetaPassIndex(offered), 0);
    ASSERT_LT(GetMetaPassIndex(noMeta), 0);
    CreateTempRenderTexturePool();
    GIMetaRendererEntry entry;
    entry.instanceID = renderer->GetInstanceID();
    struct Case
    {
        const char* what;
        Material* pipeline;
        int rgb[3];
    };
    const Case cases[] = {
        {"the pipeline's material", offered, {0, 128, 64}},
        {"the pipeline's material has no Meta pass", noMeta, {247, 247, 247}},
    };
    for (const Case& c : cases)
    {
        s_PipelineMaterial = c.pipeline;
        SetGIMetaPipelineMaterialQuery([](int32_t kind) { return kind == 0 ? s_PipelineMaterial : nullptr; });
        uint8_t albedo[2 * 2 * 4] = {};
        ASSERT_TRUE(RenderGIAlbedo(2, 2, &entry, 1, albedo, 0, 0, kGIMetaAlbedo, false, nullptr)) << c.what;
        EXPECT_EQ(GetLastGIMetaDrawStats().fallbackDraws, 1) << c.what;
        for (int texel = 0; texel < 4; ++texel)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(albedo[texel * 4 + channel], c.rgb[channel], 1)
                    << c.what << " texel " << texel << " channel " << channel;
    }
    SetGIMetaPipelineMaterialQuery(nullptr);
    SetShaderByNameFinder(nullptr);
    DestroyTempRenderTexturePool();
}

// The GI debug overlay on the 64 x 64 back buffer: a 2 x 2 texture fits
// 54 x 54 pixels at (5, 5) from the top left (trunc(64 - 10 + 0.5) = 54 both
// ways), framed in white one pixel round it; texel (0, 0) (200, 100, 50)
// shows in the image's bottom-left quarter, the other texels white.
Shader *s_DebugTexture = nullptr, *s_DebugColor = nullptr;
TEST_F(LitFrameTest, TheGIDebugOverlayFramesTheTextureFittedToTheScreen)
{
    s_DebugTexture = LoadShader(ReadSourceFile("data/shaders/GIDebugTextureUV.shader").c_str());
    s_DebugColor = LoadShader(ReadSourceFile("data/shaders/UnlitColor.shader").c_str());
    ASSERT_TRUE(s_DebugTexture && s_DebugColor);
    SetShaderByNameFinder(
        [](const CoreString& name) {
            return name == "Hidden/GIDebug/TextureUV" ? s_DebugTexture : name == "Unlit/Color" ? s_DebugColor : nullptr;
        });
    Texture2D* texture = MakeLightmap(ColorRGBA32(200, 100, 50, 255), 0);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, kBackBufferSize, kBackBufferSize});
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    DrawGIDebugTexture(texture, -1, nullptr, 0, 1.0f);
    // Rows from the bottom: top-down row r is row 63 - r.
    EXPECT_TRUE(Near(ReadPixel(device, 4, 63 - 30), {255, 255, 255, 255})) << ToString(ReadPixel(device, 4, 33));
    EXPECT_TRUE(Near(ReadPixel(device, 2, 63 - 30), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadPixel(device, 15, 63 - 50), {200, 100, 50, 255})) << ToString(ReadPixel(device, 15, 13));
    EXPECT_TRUE(Near(ReadPixel(device, 50, 63 - 15), {255, 255, 255, 255})) << ToString(ReadPixel(device, 50, 48));
    SetShaderByNameFinder(nullptr);
    Object::DestroyObject(texture);
}

// Writes the depth a texel holds into red, green and blue, eight bits of it each.
// The map reaches the pack as "_MainTex": a command buffer's blit sets the
// source only for a material whose properties name it.
const char* const kDepthPack = R"(#! shader "LightTest/DepthPack"
#! property _MainTex texture white "Map"
#! pass "PACK"
#! zwrite off
#! ztest always
#! cull off
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main()
{
    float d = texture2D(_MainTex, v_uv).r;
    vec3 e = fract(d * vec3(1.0, 255.0, 65025.0));
    e -= e.yzz * vec3(1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = vec4(e, 1.0);
}
#endif
)";

class ShadowFrameTest : public LitFrameTest
{
protected:
    void SetUp() override
    {
        LitFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_Lit = LoadShader(ReadSourceFile("data/shaders/Diffuse.shader").c_str());
        Shader* collector = LoadShader(ReadSourceFile("data/shaders/ScreenSpaceShadows.shader").c_str());
        ASSERT_TRUE(m_Lit && m_Lit->IsSupported() && collector && collector->IsSupported());
        UseShadows(collector);
        // The maps and masks are temporaries; the collection reads the
        // camera's depth texture through the materials' texture bindings.
        CreateTempRenderTexturePool();
        m_SavedResolver = GetTextureBindingResolver();
        SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
        const ShadowScene scene = MakeShadowScene(m_Lit);
        m_Floor = scene.floor;
        m_Cube = scene.cube;
    }
    void TearDown() override
    {
        StopShadows();
        LitFrameTest::TearDown();
        if (!IsSkipped())
            SetTextureBindingResolver(m_SavedResolver);
        DestroyTempRenderTexturePool();
    }
    Light* MakeShadowSun(float strength)
    {
        Light* sun = MakeSun(45.0f, 1.0f);
        sun->SetShadowType(1);
        sun->SetShadowStrength(strength);
        return sun;
    }
    // The scene spot's shadow map, with the cube drawn by the caster of
    // `casterSource`, copied after its pass (depth packed into colour) into a
    // 256 x 256 probe.
    struct MapCopy
    {
        RenderTexture* probe = nullptr;
        RenderingCommandBuffer* copy = nullptr;
        Light* spot = nullptr;
    };
    void MakeMapCopy(const char* casterSource, MapCopy* out)
    {
        Shader* caster = LoadShader(casterSource);
        ASSERT_TRUE(caster && caster->IsSupported());
        Material* casterMaterial = Material::CreateMaterial(caster, 0);
        m_Materials.push_back(casterMaterial);
        m_Cube->SetMaterialInstanceID(casterMaterial->GetInstanceID(), 0);
        Shader* pack = LoadShader(kDepthPack);
        ASSERT_TRUE(pack && pack->IsSupported());
        Material* packMaterial = Material::CreateMaterial(pack, 0);
        m_Materials.push_back(packMaterial);
        RenderTexture* probe = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
        Object::AssignNewInstanceID(probe);
        probe->Reset();
        RenderTextureDesc desc;
        desc.width = desc.height = 256;
        desc.depthFormat = 0;
        probe->SetRenderTextureDesc(desc);
        probe->AwakeAfterLoad(kAwakeCreatedFromCode);
        probe->SetFilterMode(0);
        out->probe = probe;
        ASSERT_TRUE(probe->Create());
        out->copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy the map");
        out->copy->Blit(RenderTargetIdentifier::Active(), out->copy->Target(probe), packMaterial, 0);
        out->spot = MakeSceneSpot();
        out->spot->SetShadowType(1);
        out->spot->SetShadowStrength(0.5f);
        ASSERT_TRUE(out->spot->AddCommandBuffer(kLightEventAfterShadowMapPass, out->copy, 1024));
    }
    // One frame's copy of the map: the probe is greyed first (a copy that was
    // not made shows), `before` and `after` run around the frame.
    std::vector<uint8_t> MapOfAFrame(const MapCopy& m, const std::function<void()>& before,
                                     const std::function<void()>& after)
    {
        GfxDevice& device = GetGfxDevice();
        RenderTexture::SetActiveTarget(m.probe, 0, -1, 0, 0);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        device.Clear(kGfxClearColor, grey, 1.0f, 0);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        before();
        RenderFrame();
        after();
        std::vector<uint8_t> map(256 * 256 * 4);
        RenderTexture::SetActiveTarget(m.probe, 0, -1, 0, 0);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, 256, 256, map.data()));
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return map;
    }
    // Texels nearer than the clear depth.
    static size_t TexelsDrawn(const std::vector<uint8_t>& map)
    {
        size_t drawn = 0;
        for (size_t i = 0; i + 3 < map.size(); i += 4)
            drawn += (map[i] | map[i + 1] | map[i + 2]) != 0 ? 1 : 0;
        return drawn;
    }
    void EndMapCopy(MapCopy& m)
    {
        m.spot->RemoveAllCommandBuffers();
        m.copy->Release();
        Object::DestroyObject(m.probe);
    }
    TextureBindingResolver m_SavedResolver = nullptr;
    Shader* m_Lit = nullptr;
    MeshRenderer* m_Floor = nullptr;
    MeshRenderer* m_Cube = nullptr;
};

TEST_F(ShadowFrameTest, TheCubesShadowFallsOnTheFloorWithEveryCascadeLayout)
{
    MakeShadowSun(0.6f);
    // A perspective camera of 60 degrees (an orthographic one keeps one
    // cascade): the floor, 10 ahead, spans 10 tan 30 = 5.774 to each side of
    // the view, so floor point (x, y) shows at PixelAt(x, y) x 5 / 5.774.
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    auto floorPixel = [](float x, float y) { return PixelAt(x * 0.866f, y * 0.866f); };
    struct Case
    {
        const char* what;
        bool screenSpace;
        int32_t cascades;
        int32_t projection;
    };
    // Without the tier's cascades the receivers sample the one map itself
    // (four asked for still give one); with them the cascades are collected
    // into the screen-space mask. The floor lies 10 deep: with four cascades
    // (splits at 3.6, 10.2, 23.5 and 50) in the second.
    const Case cases[] = {
        {"map, close fit", false, 1, 0},  {"map, stable fit", false, 4, 1}, {"mask, 1 cascade", true, 1, 0},
        {"mask, 2 cascades", true, 2, 0}, {"mask, 4 cascades", true, 4, 0}, {"mask, 4 stable cascades", true, 4, 1},
    };
    for (const Case& c : cases)
    {
        s_ShadowQuality.tierUsesCascades = c.screenSpace;
        s_ShadowQuality.cascadeCount = c.cascades;
        s_ShadowQuality.shadowProjection = c.projection;
        RenderFrame();
        // Inside the footprint: 0.707 x (1 - 0.6) = 0.283, 72 (the mask
        // holds 0.4 in 8 bits, 102 / 255).
        for (const std::array<float, 2>& p : {std::array<float, 2>{0, -3}, {0.5f, -1.8f}, {-0.5f, -3.8f}})
            EXPECT_TRUE(Near(floorPixel(p[0], p[1]), {72, 72, 72, 255}, 3))
                << c.what << " (" << p[0] << ", " << p[1] << "): " << ToString(floorPixel(p[0], p[1]));
        // A margin outside it, and above the cube: lit, 180.
        for (const std::array<float, 2>& p : {std::array<float, 2>{2.0f, -3}, {-2.0f, -3}, {0, 2.5f}, {3, 3}})
            EXPECT_TRUE(Near(floorPixel(p[0], p[1]), {180, 180, 180, 255}, 3))
                << c.what << " (" << p[0] << ", " << p[1] << "): " << ToString(floorPixel(p[0], p[1]));
        // Maps, masks and the depth texture are back in the pool once the camera is done.
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << c.what;
    }
}

// Casters of one material draw as one batch: a second cube of the scene
// cube's material at x = 3.5 shadows the floor over x 2.5..4.5 as the first
// does over -1..1 (72 inside, 180 lit between them at x = 1.75), with
// dynamic batching on, off, or forbidden by the pass context, the same frame.
TEST_F(ShadowFrameTest, CastersOfOneMaterialBatchedDrawEachShadowInItsPlace)
{
    MakeShadowSun(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    auto floorPixel = [](float x, float y) { return PixelAt(x * 0.866f, y * 0.866f); };
    auto* material = dynamic_object_cast<Material>(InstanceIDToObject(m_Cube->GetMaterial(0)));
    ASSERT_NE(material, nullptr);
    MakeMeshObject("Second cube", {3.5f, 0, -3}, NewMesh("cube", 2.0f), material);
    s_ShadowQuality.tierUsesCascades = false;
    s_ShadowQuality.cascadeCount = 1;
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const ForwardRenderLoopSettings saved = settings;
    struct Case
    {
        const char* what;
        bool batching;
        uint8_t noBatching;
    };
    const Case cases[] = {{"batching", true, 0}, {"no batching", false, 0}, {"batching forbidden", true, 1}};
    std::vector<uint8_t> reference;
    for (const Case& c : cases)
    {
        settings.enableDynamicBatching = c.batching;
        GetGlobalShaderPassContext().noBatching = c.noBatching;
        RenderFrame();
        for (const std::array<float, 2>& p : {std::array<float, 2>{0, -3}, {3.5f, -3}, {3.0f, -2}})
            EXPECT_TRUE(Near(floorPixel(p[0], p[1]), {72, 72, 72, 255}, 3))
                << c.what << " (" << p[0] << ", " << p[1] << "): " << ToString(floorPixel(p[0], p[1]));
        EXPECT_TRUE(Near(floorPixel(1.75f, -3), {180, 180, 180, 255}, 3))
            << c.what << ": " << ToString(floorPixel(1.75f, -3));
        std::vector<uint8_t> frame;
        EXPECT_TRUE(CaptureFrame(frame)) << c.what;
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference) << c.what;
    }
    GetGlobalShaderPassContext().noBatching = 0;
    settings = saved;
}

// The sun's depth bias is in the device projection's depth units: where
// clip depth runs 0..1 and reversed (z' = -0.5 z + 0.5 w), an orthographic
// cascade's element [2][2] is -0.5 times the projection's, and so is the bias.
TEST_F(ShadowFrameTest, TheSunsDepthBiasFollowsTheDevicesDepthRangeAndDirection)
{
    MakeShadowSun(0.6f);
    const int32_t biasIndex = FindBuiltinVectorParam("orvex_LightShadowBias");
    ASSERT_GE(biasIndex, 0);
    RenderFrame();
    const float openGLRange = GetGfxDevice().GetBuiltinVectorParam(biasIndex).x;
    EXPECT_GT(openGLRange, 0.0f);
    GraphicsCaps& caps = GetGfxCaps();
    const bool savedRange = caps.usesOpenGLDepthRange, savedReverse = caps.usesReverseZ;
    caps.usesOpenGLDepthRange = false;
    caps.usesReverseZ = true;
    RenderFrame();
    const float reversedZeroToOne = GetGfxDevice().GetBuiltinVectorParam(biasIndex).x;
    caps.usesOpenGLDepthRange = savedRange;
    caps.usesReverseZ = savedReverse;
    EXPECT_NEAR(reversedZeroToOne, -0.5f * openGLRange, 1e-6f + 1e-4f * std::fabs(openGLRange));
}

// The graphics tier's preference for 32-bit shadow maps does not hold on the
// OpenGL ES renderer: its maps keep the 16-bit depth buffer (format 1) and
// the shadow falls the same.
TEST_F(ShadowFrameTest, TheOpenGLESRendererKeepsShallowShadowMapsWhateverTheTierPrefers)
{
    MakeShadowSun(0.6f);
    auto mapDepthFormats = []
    {
        // The render textures' own list (the live ones, newest first).
        std::set<int32_t> formats;
        for (RenderTexture* t = RenderTexture::GetFirstInList(); t; t = t->GetNextInList())
            if (t->GetName() && std::string(t->GetName()) == "Shadowmap")
                formats.insert(t->GetDepthFormat());
        return formats;
    };
    struct Case
    {
        bool prefer;
        std::set<int32_t> formats;
    };
    ASSERT_EQ(GetGfxDevice().GetRenderer(), 11);
    for (const Case& c : {Case{false, {1}}, Case{true, {1}}})
    {
        s_ShadowQuality.tierPrefers32BitShadowMaps = c.prefer;
        RenderFrame();
        EXPECT_EQ(mapDepthFormats(), c.formats) << "prefer " << c.prefer;
        EXPECT_TRUE(Near(PixelAt(0, -3), {72, 72, 72, 255}, 3))
            << "prefer " << c.prefer << ": " << ToString(PixelAt(0, -3));
        EXPECT_TRUE(Near(PixelAt(3, 3), {180, 180, 180, 255}, 3))
            << "prefer " << c.prefer << ": " << ToString(PixelAt(3, 3));
    }
}

// Where the device keeps native shadow maps the sun's map is one (format 3,
// a depth texture that compares for itself) and the collection compares
// through it; elsewhere the map is a depth texture (format 1) compared in the
// shader. Both shadow the floor alike. llvmpipe's OpenGL ES 3.2 has depth
// textures with a compare mode but not the shadow-sampler extension, so the
// record is told it has native maps, and the collection (a version 300
// program, whose language has shadow samplers) is made after that. The
// floor values are those of the cascade test: 0.707 x (1 - 0.6) x 255 = 72
// in the shadow, 180 lit.
TEST_F(ShadowFrameTest, ANativeShadowMapShadowsTheFloorAsTheDepthMapDoes)
{
    MakeShadowSun(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    auto floorPixel = [](float x, float y) { return PixelAt(x * 0.866f, y * 0.866f); };
    // The newest map's format (the list holds the live textures, newest first).
    auto mapFormat = []
    {
        for (RenderTexture* t = RenderTexture::GetFirstInList(); t; t = t->GetNextInList())
            if (t->GetName() && std::string(t->GetName()) == "Shadowmap")
                return t->GetColorFormat();
        return -1;
    };
    GraphicsCaps& caps = GetGfxCaps();
    struct Restore
    {
        GraphicsCaps& caps;
        bool native;
        ~Restore() { caps.hasNativeShadowMaps = native; }
    } restore{caps, caps.hasNativeShadowMaps};
    struct Case
    {
        bool native;
        int32_t cascades;
        int32_t format;
    };
    for (const Case& c : {Case{false, 1, 1}, Case{true, 1, 3}, Case{false, 4, 1}, Case{true, 4, 3}})
    {
        caps.hasNativeShadowMaps = c.native;
        // The pool keeps no map of an earlier case: the newest map is this frame's.
        GetTempRenderTexturePool()->DestroyAll();
        Shader* collector = LoadShader(ReadSourceFile("data/shaders/ScreenSpaceShadows.shader").c_str());
        ASSERT_TRUE(collector && collector->IsSupported()) << "native " << c.native;
        UseShadows(collector);
        s_ShadowQuality.tierUsesCascades = true;
        s_ShadowQuality.cascadeCount = c.cascades;
        RenderFrame();
        EXPECT_EQ(mapFormat(), c.format) << "native " << c.native << ", " << c.cascades;
        for (const std::array<float, 2>& p : {std::array<float, 2>{0, -3}, {0.5f, -1.8f}, {-0.5f, -3.8f}})
            EXPECT_TRUE(Near(floorPixel(p[0], p[1]), {72, 72, 72, 255}, 3))
                << "native " << c.native << ", " << c.cascades << " (" << p[0] << ", " << p[1]
                << "): " << ToString(floorPixel(p[0], p[1]));
        for (const std::array<float, 2>& p : {std::array<float, 2>{2.0f, -3}, {-2.0f, -3}, {0, 2.5f}, {3, 3}})
            EXPECT_TRUE(Near(floorPixel(p[0], p[1]), {180, 180, 180, 255}, 3))
                << "native " << c.native << ", " << c.cascades << " (" << p[0] << ", " << p[1]
                << "): " << ToString(floorPixel(p[0], p[1]));
    }
}

// The sun's four cascades over the 60-degree camera (aspect 1, near 1, far
// 100, shadow distance 50, splits 0.0667, 0.2, 0.467): close fit slices the
// view from 1 to 50, at 1 + 49 f. Stable fit pulls the end in so that the
// sphere around the last slice ends near the shadow distance: the far
// corner lies sqrt(1 + 2 tan^2 30) far away per unit of depth, r = 5 / 3;
// k = 0.4 (1 - 60 / 180) = 4 / 15; a = (k + sqrt(k^2 + r (1 - 2k))) / r =
// 0.712811, so the slices end at 50 a = 35.6405, at 1 + 34.6405 f.
TEST_F(ShadowFrameTest, StableFitEndsTheCascadesWhereTheirSphereMeetsTheShadowDistance)
{
    MakeShadowSun(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    m_Camera->SetNear(1.0f);
    m_Camera->SetFar(100.0f);
    ASSERT_FLOAT_EQ(m_Camera->GetAspect(), 1.0f);
    s_ShadowQuality.tierUsesCascades = true;
    s_ShadowQuality.cascadeCount = 4;
    s_ShadowQuality.shadowDistance = 50.0f;
    s_ShadowQuality.cascade4Split[0] = 0.0667f;
    s_ShadowQuality.cascade4Split[1] = 0.2f;
    s_ShadowQuality.cascade4Split[2] = 0.467f;
    const float t2 = 1.0f / 3.0f, r = 1.0f + 2.0f * t2, k = 0.4f * (1.0f - 60.0f / 180.0f);
    const float a = (k + std::sqrt(k * k + r * (1.0f - 2.0f * k))) / r;
    EXPECT_NEAR(a, 0.712811f, 1e-5f);
    const int32_t nearIndex = FindBuiltinVectorParam("_LightSplitsNear");
    const int32_t farIndex = FindBuiltinVectorParam("_LightSplitsFar");
    ASSERT_GE(nearIndex, 0);
    ASSERT_GE(farIndex, 0);
    struct Case
    {
        const char* what;
        int32_t projection;
        float end;
    };
    for (const Case& c : {Case{"close fit", 0, 50.0f}, Case{"stable fit", 1, 50.0f * a}})
    {
        s_ShadowQuality.shadowProjection = c.projection;
        RenderFrame();
        const float f[5] = {0.0f, 0.0667f, 0.2f, 0.467f, 1.0f};
        float d[5];
        for (int i = 0; i < 5; ++i)
            d[i] = 1.0f + (c.end - 1.0f) * f[i];
        const Vector4f& nearSplits = GetGfxDevice().GetBuiltinVectorParam(nearIndex);
        const Vector4f& farSplits = GetGfxDevice().GetBuiltinVectorParam(farIndex);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(nearSplits[i], d[i], 1e-3f) << c.what << " cascade " << i;
            EXPECT_NEAR(farSplits[i], d[i + 1], 1e-3f) << c.what << " cascade " << i;
        }
        // The floor, 10 ahead, still takes the cube's shadow: 72 as above.
        EXPECT_TRUE(Near(PixelAt(0, -3 * 0.866f), {72, 72, 72, 255}, 3)) << c.what;
    }
}

TEST_F(ShadowFrameTest, FullStrengthLeavesTheAmbientAlone)
{
    MakeShadowSun(1.0f);
    RenderFrame();
    // Black ambient: nothing in the shadow.
    EXPECT_TRUE(Near(PixelAt(0, -3), {0, 0, 0, 255}, 2)) << ToString(PixelAt(0, -3));
    EXPECT_TRUE(Near(PixelAt(2, -3), {180, 180, 180, 255}, 3)) << ToString(PixelAt(2, -3));
}

// A projection set from a script, off centre: the orthographic camera at
// x = 0 sees x from -3 to 7 (its view's centre is x = 2), so world (x, y)
// shows at PixelAt(x - 2, y). The collected mask follows that projection:
// the cube's shadow (x -1..1 at y = -3) is black at world (0, -3), and the
// floor is lit at world x = 2 and x = -2.
TEST_F(ShadowFrameTest, TheScreenSpaceMaskFollowsAProjectionSetFromAScript)
{
    MakeShadowSun(1.0f);
    s_ShadowQuality.tierUsesCascades = true;
    Matrix4x4f offCentre;
    offCentre.MakeOrthographic(-3.0f, 7.0f, -5.0f, 5.0f, m_Camera->GetNear(), m_Camera->GetFar());
    m_Camera->SetProjectionMatrix(offCentre);
    RenderFrame();
    struct Point
    {
        float worldX, worldY;
        int value;
    };
    for (const Point& p : {Point{0, -3, 0}, Point{2, -3, 180}, Point{-2, -3, 180}})
    {
        const std::array<int, 4> got = PixelAt(p.worldX - 2.0f, p.worldY);
        EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, 3))
            << "world (" << p.worldX << ", " << p.worldY << "): " << ToString(got);
    }
    m_Camera->ResetProjectionMatrix();
}

// The sun's shadows collected in screen space make the camera's depth
// texture, though the camera asks for none, only while shadows are on with a
// positive shadow distance: the depth texture's events show whether it was
// drawn.
std::vector<int32_t> s_DepthEventsHeard;
TEST_F(ShadowFrameTest, TheScreenSpaceShadowsDepthTextureIsMadeOnlyWhileShadowsReachSomeDistance)
{
    MakeShadowSun(1.0f);
    const ShadowQualityValues saved = s_ShadowQuality;
    s_ShadowQuality.tierUsesCascades = true;
    const int32_t plugin =
        RegisterRenderingPluginCallback([](int32_t eventId, void*) { s_DepthEventsHeard.push_back(eventId); });
    ASSERT_NE(plugin, 0);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t event : {0, 1})
    {
        auto* b = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "event");
        EXPECT_TRUE(b->IssuePluginEvent(plugin, event));
        events.AddCommandBuffer(event, b);
        b->Release();
    }
    const struct
    {
        const char* what;
        int32_t shadows;
        float distance;
        std::vector<int32_t> heard;
    } cases[] = {
        {"shadows on, distance 50", 1, 50.0f, {0, 1}},
        {"shadow distance 0", 1, 0.0f, {}},
        {"shadows off", 0, 50.0f, {}},
    };
    for (const auto& c : cases)
    {
        s_ShadowQuality.shadows = c.shadows;
        s_ShadowQuality.shadowDistance = c.distance;
        s_DepthEventsHeard.clear();
        RenderFrame();
        EXPECT_EQ(s_DepthEventsHeard, c.heard) << c.what;
    }
    events.RemoveAllEvents();
    UnregisterRenderingPluginCallback(plugin);
    s_ShadowQuality = saved;
}

TEST_F(ShadowFrameTest, NoShadowWithoutACasterAReceiverOrALightThatCastsThem)
{
    Light* sun = MakeShadowSun(1.0f);
    struct Case
    {
        const char* what;
        int32_t lightShadows;
        uint32_t casting;
        bool receives;
        int32_t qualityShadows;
    };
    const Case cases[] = {
        {"light without shadows", 0, 1, true, 2},
        {"cube casts none", 1, 0, true, 2},
        {"floor receives none", 1, 1, false, 2},
        {"quality level without shadows", 1, 1, true, 0},
    };
    const uint32_t floorFlags = m_Floor->GetFlags();
    for (const Case& c : cases)
    {
        s_ShadowQuality.shadows = c.qualityShadows;
        sun->SetShadowType(c.lightShadows);
        m_Cube->SetShadowCastingMode(c.casting);
        m_Floor->SetFlags(c.receives ? floorFlags : floorFlags & ~RendererFlags::kReceiveShadows);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, -3), {180, 180, 180, 255}, 3)) << c.what << ": " << ToString(PixelAt(0, -3));
    }
    // All back on: the shadow returns.
    s_ShadowQuality.shadows = 2;
    sun->SetShadowType(1);
    m_Cube->SetShadowCastingMode(1);
    m_Floor->SetFlags(floorFlags);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, -3), {0, 0, 0, 255}, 2)) << ToString(PixelAt(0, -3));
}

TEST_F(ShadowFrameTest, ASpotLightsShadowComesFromItsOwnMap)
{
    // A 90 degree spot of range 20 at (0, 3, -6) looking 45 degrees down at
    // the floor. Its ray through the cube reaches the floor's (0, -2.5):
    // d = (0, -5.5, 6), d^2 = 66.25, fade 1 / (1 + 25 x 66.25 / 400) =
    // 0.1945, cosine 6 / 8.139 = 0.737, cookie 1 (2.4 degrees off the axis),
    // intensity 2: 2 x 0.1945 x 0.737 = 0.287, 73 unshadowed; strength 0.5
    // halves it, 37.
    Light* spot = MakeSceneSpot();
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, -2.5f), {73, 73, 73, 255}, 3)) << ToString(PixelAt(0, -2.5f));
    const std::array<int, 4> side = PixelAt(3.5f, -2.5f);
    EXPECT_GT(side[0], 20) << ToString(side);
    spot->SetShadowType(1);
    spot->SetShadowStrength(0.5f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, -2.5f), {37, 37, 37, 255}, 3)) << ToString(PixelAt(0, -2.5f));
    // Outside the cube's shadow the light is as before.
    EXPECT_TRUE(Near(PixelAt(3.5f, -2.5f), side, 2)) << ToString(PixelAt(3.5f, -2.5f)) << " vs " << ToString(side);
    // Off again: nothing darkens it.
    spot->SetShadowType(0);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(0, -2.5f), {73, 73, 73, 255}, 3)) << ToString(PixelAt(0, -2.5f));
}

// On reversed depth the world-to-shadow matrix takes the device projection
// with its depth row negated: its depth row, 0.5 (row 2 + row 3) of the
// light's view-projection, becomes 0.5 (row 3 - row 2), so the two depth rows
// sum to the last row (the sun's orthographic (0, 0, 0, 1), the spot's
// perspective w), and the other rows stay as they were.
TEST_F(ShadowFrameTest, OnReversedDepthTheWorldToShadowMatrixFlipsItsDepth)
{
    const int32_t index = FindBuiltinMatrixParam("orvex_WorldToShadow0");
    ASSERT_GE(index, 0);
    GraphicsCaps& caps = GetGfxCaps();
    struct Restore
    {
        GraphicsCaps& caps;
        bool reversed;
        ~Restore() { caps.usesReverseZ = reversed; }
    } restore{caps, caps.usesReverseZ};
    for (const char* kind : {"sun", "spot"})
    {
        Light* light = std::string(kind) == "sun" ? MakeShadowSun(0.6f) : MakeSceneSpot();
        light->SetShadowType(1);
        Matrix4x4f m[2];
        for (int reversed = 0; reversed < 2; ++reversed)
        {
            caps.usesReverseZ = reversed == 1;
            GetGfxDevice().SetBuiltinMatrixParam(index, Matrix4x4f::identity);
            RenderFrame();
            m[reversed] = GetGfxDevice().GetBuiltinMatrixParam(index);
        }
        caps.usesReverseZ = restore.reversed;
        EXPECT_NE(m[0].Get(2, 3), 0.5f) << kind << ": the map's matrix was set";
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(m[0].Get(2, c) + m[1].Get(2, c), m[0].Get(3, c), 1e-5f) << kind << " column " << c;
            for (int r : {0, 1, 3})
                EXPECT_NEAR(m[1].Get(r, c), m[0].Get(r, c), 1e-5f) << kind << " row " << r << " column " << c;
        }
        if (std::string(kind) == "sun")
        {
            EXPECT_EQ(m[0].Get(3, 3), 1.0f);
            EXPECT_EQ(m[0].Get(3, 2), 0.0f);
        }
        else
            EXPECT_NE(m[0].Get(3, 2), 0.0f) << "a perspective w row";
        DestroyLight(light);
    }
}

// Without the screen-space shadow shader the cascaded sun warns once, however
// many frames it is drawn in; the warning is one of the log's once-only
// messages, so clearing those lets it come once more.
TEST_F(ShadowFrameTest, AMissingCollectorShaderWarnsOnceThroughTheOnceOnlyLog)
{
    MakeShadowSun(0.6f);
    s_ShadowQuality.tierUsesCascades = true;
    s_Collector = nullptr;
    const std::string warning = "Screenspace cascaded shadow map support is disabled in graphics settings";
    auto count = [&](const LogCapture& log)
    {
        size_t n = 0;
        for (const std::string& m : log.messages)
            n += m.find(warning) != std::string::npos ? 1 : 0;
        return n;
    };
    ClearLogOnceMessages();
    {
        LogCapture log;
        RenderFrame();
        RenderFrame();
        EXPECT_EQ(count(log), 1u);
    }
    ClearLogOnceMessages();
    {
        LogCapture log;
        RenderFrame();
        EXPECT_EQ(count(log), 1u);
    }
    // The sun's map went back to the pool on the failure path too.
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

// A light's command buffers run with the pass context's command-buffer mark
// set: a plug-in event issued from them before the shadow map and after its
// pass sees 1, and the mark is 0 again once the frame is drawn.
std::vector<int> s_CommandBufferMarks;
void RecordCommandBufferMark(int32_t, void*)
{
    s_CommandBufferMarks.push_back(GetGlobalShaderPassContext().commandBufferActive);
}

TEST_F(ShadowFrameTest, ALightsCommandBuffersRunWithTheCommandBufferMarkSet)
{
    s_CommandBufferMarks.clear();
    const int32_t callback = RegisterRenderingPluginCallback(&RecordCommandBufferMark);
    ASSERT_NE(callback, 0);
    Light* spot = MakeSceneSpot();
    spot->SetShadowType(1);
    RenderingCommandBuffer* mark = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "mark");
    ASSERT_TRUE(mark->IssuePluginEvent(callback, 1));
    ASSERT_TRUE(spot->AddCommandBuffer(kLightEventBeforeShadowMap, mark, 1024));
    ASSERT_TRUE(spot->AddCommandBuffer(kLightEventAfterShadowMapPass, mark, 1024));
    ASSERT_EQ(GetGlobalShaderPassContext().commandBufferActive, 0);
    RenderFrame();
    EXPECT_EQ(s_CommandBufferMarks, (std::vector<int>{1, 1}));
    EXPECT_EQ(GetGlobalShaderPassContext().commandBufferActive, 0);
    spot->RemoveAllCommandBuffers();
    mark->Release();
    UnregisterRenderingPluginCallback(callback);
}

// The device counts the caster sub-meshes each shadow map draws: the spot's
// map holds the floor and the cube (one sub-mesh each), then the floor alone,
// and a light without shadows draws none.
TEST_F(ShadowFrameTest, TheDeviceCountsTheShadowCastersItsMapsDraw)
{
    Light* spot = MakeSceneSpot();
    spot->SetShadowType(1);
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    RenderFrame();
    EXPECT_EQ(device.GetFrameStats().shadowCasters, 2u);
    m_Cube->GetGameObject().SetActive(false);
    device.ResetFrameStats();
    RenderFrame();
    EXPECT_EQ(device.GetFrameStats().shadowCasters, 1u);
    spot->SetShadowType(0);
    device.ResetFrameStats();
    RenderFrame();
    EXPECT_EQ(device.GetFrameStats().shadowCasters, 0u);
}

// The scene spot's ray to the floor's (0, -2.5) crosses z = -3 at y = 0.25,
// inside a 2 x 2 quad standing there in place of the cube. Turned away from
// the light, the quad shows the spot its back: a one-sided caster's pass
// culls it and the floor stays lit (73); a two-sided caster draws both faces
// and the floor takes the shadow (37 at strength 0.5); a caster facing the
// light casts either way.
TEST_F(ShadowFrameTest, ATwoSidedCasterShadowsWithTheFaceTurnedAwayFromTheLight)
{
    m_Cube->GetGameObject().SetActive(false);
    Light* spot = MakeSceneSpot();
    spot->SetShadowType(1);
    spot->SetShadowStrength(0.5f);
    Material* white = MakeMaterial(m_Lit);
    white->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    MeshRenderer* quad = MakeMeshObject("Card", {0, 0, -3}, NewMesh("quad", 2.0f), white);
    struct Case
    {
        const char* what;
        float turn;
        uint32_t mode;
        int floor;
    };
    const Case cases[] = {
        {"away, one-sided", 3.14159265f, 1, 73},
        {"away, two-sided", 3.14159265f, 2, 37},
        {"facing, one-sided", 0.0f, 1, 37},
        {"facing, two-sided", 0.0f, 2, 37},
    };
    for (const Case& c : cases)
    {
        quad->GetGameObject().GetTransformPtr()->SetRotation(AxisAngleToQuaternion({0, 1, 0}, c.turn));
        quad->SetShadowCastingMode(c.mode);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, -2.5f), {c.floor, c.floor, c.floor, 255}, 3))
            << c.what << ": " << ToString(PixelAt(0, -2.5f));
    }
}

TEST_F(ShadowFrameTest, APointLightsShadowComesFromItsCubeOfDistances)
{
    // A point light of range 20 at (0, 0, -6), 3 units over the fixture's
    // cube (2 wide, from z = -4 to -2). The cube's face nearest the light, 2
    // away, throws its edges 6 / 2 = 3 times as far on the floor: the shadow
    // is the square |x|, |y| <= 3, of which the cube itself hides |x|, |y| < 1
    // from the camera. Unshadowed, floor point (2, 0): d^2 = 36 + 4 = 40,
    // fade 1 / (1 + 25 x 40 / 400) = 0.2857, cosine 6 / 6.325 = 0.9487:
    // 0.2711, 69; (2, 2): d^2 = 44, 0.2667 x 0.9045 = 0.2412, 62; (3.6, 0)
    // and (0, 3.6): d^2 = 48.96, 0.2463 x 0.8575 = 0.2112, 54.
    Light* point = MakePoint({0, 0, -6}, 20.0f);
    // This device draws into single floats: the cube holds plain distances.
    EXPECT_EQ(ChoosePointLightShadowFormat(GetGfxCaps()), kRTFormatRFloat);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(2, 0), {69, 69, 69, 255}, 3)) << ToString(PixelAt(2, 0));
    EXPECT_TRUE(Near(PixelAt(-2, 2), {62, 62, 62, 255}, 3)) << ToString(PixelAt(-2, 2));

    // Shadows of strength 0.5 halve the light inside the square: 35 and 31;
    // a margin outside it the light is whole.
    point->SetShadowType(1);
    point->SetShadowStrength(0.5f);
    for (bool soft : {false, true})
    {
        point->SetShadowType(soft ? 2 : 1);
        RenderFrame();
        for (const std::array<float, 2>& p : {std::array<float, 2>{2, 0}, {0, -2}, {-2, 0}})
            EXPECT_TRUE(Near(PixelAt(p[0], p[1]), {35, 35, 35, 255}, 3))
                << soft << " (" << p[0] << ", " << p[1] << "): " << ToString(PixelAt(p[0], p[1]));
        EXPECT_TRUE(Near(PixelAt(-2, 2), {31, 31, 31, 255}, 3)) << soft << ": " << ToString(PixelAt(-2, 2));
        for (const std::array<float, 2>& p : {std::array<float, 2>{3.6f, 0}, {0, 3.6f}, {-3.6f, 0}})
            EXPECT_TRUE(Near(PixelAt(p[0], p[1]), {54, 54, 54, 255}, 3))
                << soft << " (" << p[0] << ", " << p[1] << "): " << ToString(PixelAt(p[0], p[1]));
        // The cube map goes back to the pool with the camera's cache.
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
    }
    // Moved to the side, over (3, 0, -6), the light throws the cube's shadow
    // the other way: the floor's (2, 0) is lit again.
    point->GetGameObject().GetTransformPtr()->SetPosition({3, 0, -6});
    RenderFrame();
    // d^2 = 36 + 1 = 37: 1 / (1 + 25 x 37 / 400) = 0.3019, cosine 6 / 6.083
    // = 0.9864: 0.2978, 76.
    EXPECT_TRUE(Near(PixelAt(2, 0), {76, 76, 76, 255}, 3)) << ToString(PixelAt(2, 0));
}

// The four side faces of a point light's cube: a light 1.5 over the floor
// at (0, 0, -1.5) and four small cubes (0.5 wide, z from -1.25 to -0.75)
// 1.5 off its axis towards +x, -y, -x and +y. The one towards +x shadows
// floor x from 1.25 x 1.5 / 0.75 = 2.5 out to the floor's edge near y = 0;
// the floor's (3, 0) lies 3 along x and 1.5 along z from the light, in the
// +x face. Lit it takes d^2 = 11.25: 1 / (1 + 25 x 11.25 / 400) = 0.5872,
// cosine 1.5 / 3.354 = 0.4472: 0.2626, 67; shadows of strength 0.5 leave 34.
// (3, 2.5) passes the cube at y = 1.25, outside it: d^2 = 17.5, 0.4776 x
// 0.3586 = 0.1713, 44, lit.
TEST_F(ShadowFrameTest, EachFaceOfAPointLightsCubeHoldsItsOwnCasters)
{
    m_Cube->SetEnabled(false);
    Mesh* small = NewMesh("cube", 0.5f);
    for (const Vector3f& p :
         {Vector3f{1.5f, 0, -1}, Vector3f{0, -1.5f, -1}, Vector3f{-1.5f, 0, -1}, Vector3f{0, 1.5f, -1}})
        MakeQuad("Caster", p, m_Lit, small);
    Light* point = MakePoint({0, 0, -1.5f}, 20.0f);
    point->SetShadowType(1);
    point->SetShadowStrength(0.5f);
    RenderFrame();
    struct Case
    {
        const char* what;
        float x, y;
        int expected;
    };
    const Case cases[] = {
        {"+x face, shadowed", 3, 0, 34}, {"-y face, shadowed", 0, -3, 34}, {"-x face, shadowed", -3, 0, 34},
        {"+y face, shadowed", 0, 3, 34}, {"+x face, lit", 3, 2.5f, 44},    {"-x face, lit", -3, -2.5f, 44},
        {"+y face, lit", -2.5f, 3, 44},  {"-y face, lit", 2.5f, -3, 44},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(PixelAt(c.x, c.y), {c.expected, c.expected, c.expected, 255}, 3))
            << c.what << ": " << ToString(PixelAt(c.x, c.y));
}

// A spot's map of 16 texels (its custom resolution), a caster's edge on
// the spot's axis: the hard shadow steps at that texel boundary and the soft
// one ramps over one texel about it.
TEST_F(ShadowFrameTest, SoftShadowsTakeFourTapsAcrossOneTexel)
{
    // The fixture's cube steps aside; the caster is a quad of 2 from x = 0
    // to 2 at z = -2.5, on layer 9, which the camera does not draw but the
    // spot's casters include.
    m_Cube->SetEnabled(false);
    MeshRenderer* caster = MakeQuad("Caster", {1, 0, -2.5f}, m_Lit);
    caster->GetGameObject().SetLayer(9);
    m_Camera->SetCullingMask(~(1u << 9));
    // A 90 degree spot of range 50 at (0, 0, -5) looking at the floor, 5
    // away. Map coordinate u = 0.5 + 0.5 x / z: the caster covers the texels
    // whose centres lie within u 0.5 to 0.9, texels 8 to 13 of 16, so the
    // shadow's edge is texel 8's left side, u = 0.5, floor x = 0.
    Light* spot = MakeLight(kLightSpot, {0, 0, -5}, 50.0f);
    spot->SetSpotAngle(90.0f);
    spot->SetShadowCustomResolution(16);
    // The pixels: PixelAt(-0.15) and (0.15) are those whose centres sit at
    // x = -0.078 and 0.078, within half a texel (floor 0.3125) of the edge;
    // PixelAt(-0.5) and (0.5) at x = -0.547 and 0.547, beyond it. The cookie
    // is full this near the axis. Lit: at 0.078, d^2 = 25.006, fade 1 / (1 +
    // 25 x 25.006 / 2500) = 0.8000, cosine 0.9999: 204; at 0.547, d^2 =
    // 25.299, 0.7981 x 0.9941 = 0.7934: 202.
    struct Case
    {
        const char* what;
        int32_t shadowType;
        int32_t qualityShadows;
        // At x = -0.547, -0.078, 0.078, 0.547.
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"no shadows", 0, 2, {202, 204, 204, 202}},
        // Hard: one tap, lit left of the edge, none right of it.
        {"hard", 1, 2, {202, 204, 0, 0}},
        // Soft: taps half a texel (u 1 / 32) each side. Near the edge two of
        // the four fall on each side: 0.5 of the light, 102; beyond it all
        // four agree.
        {"soft", 2, 2, {202, 102, 102, 0}},
        // A quality level of hard shadows only draws the soft light hard.
        {"soft, quality hard only", 2, 1, {202, 204, 0, 0}},
    };
    const float xs[4] = {-0.5f, -0.15f, 0.15f, 0.5f};
    for (const Case& c : cases)
    {
        spot->SetShadowType(c.shadowType);
        s_ShadowQuality.shadows = c.qualityShadows;
        RenderFrame();
        for (int i = 0; i < 4; ++i)
        {
            const int e = c.expected[size_t(i)];
            EXPECT_TRUE(Near(PixelAt(xs[i], 0), {e, e, e, 255}, 3))
                << c.what << " at " << xs[i] << ": " << ToString(PixelAt(xs[i], 0));
        }
    }
}

// Shadows fade out over the last fifth of the shadow distance: with close
// fit by view depth, fade = 5 depth / L - 4 (L the shadow distance), the
// shadowed value moving from the shadow towards the light.
TEST_F(ShadowFrameTest, ShadowsFadeOutTowardsTheShadowDistance)
{
    MakeShadowSun(1.0f);
    struct Case
    {
        const char* what;
        int32_t projection;
        float distance;
        int expected;
    };
    // The floor lies 10 deep; lit it shows 180.3. Close fit: L = 20 gives a
    // negative fade (0, full shadow); L = 12, 50 / 12 - 4 = 0.1667, 30; L =
    // 11, 50 / 11 - 4 = 0.5455, 98. Stable fit fades by the distance from the
    // centre of the shadow sphere: for this orthographic camera 0.4 L ahead
    // of it, radius D = 0.6 L. L = 12: centre (0, 0, -5.2), D = 7.2; the
    // floor's (0, -3) lies sqrt(9 + 27.04) = 6.003 from it: fade = 6.003 x 5
    // / 12 + 1 - 5 x 7.2 / 12 = 0.5014, 90.
    const Case cases[] = {
        {"close fit, far", 0, 20.0f, 0},
        {"close fit, 12", 0, 12.0f, 30},
        {"close fit, 11", 0, 11.0f, 98},
        {"stable fit, 12", 1, 12.0f, 90},
    };
    for (const Case& c : cases)
    {
        s_ShadowQuality.shadowProjection = c.projection;
        s_ShadowQuality.shadowDistance = c.distance;
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, -3), {c.expected, c.expected, c.expected, 255}, 3))
            << c.what << ": " << ToString(PixelAt(0, -3));
        EXPECT_TRUE(Near(PixelAt(2, -3), {180, 180, 180, 255}, 3)) << c.what << ": " << ToString(PixelAt(2, -3));
    }
}

// The camera hands its light culling the shadow-culling sphere: with stable
// fit a point light within the shadow distance but outside the sphere is
// not in shadow range; with close fit there is no sphere and it is.
TEST_F(ShadowFrameTest, ALocalLightOutsideTheCamerasShadowSphereIsNotInShadowRange)
{
    const ShadowQualityValues saved = s_ShadowQuality;
    s_ShadowQuality.shadowDistance = 10.0f;
    // The orthographic eye at z = -10 looks along +z. Stable fit: k = 0.4,
    // the sphere 4 ahead (z = -6) with radius 6. The far light at (4, 0,
    // -0.5), range 0.2: depth 9.5, nearest 9.3 < 10, but sqrt(5.5^2 + 4^2) =
    // 6.80 from the centre, past 6 + 0.2. The near one sits at the centre.
    Light* far = MakeLight(kLightPoint, {4, 0, -0.5f}, 0.2f);
    Light* near = MakeLight(kLightPoint, {0, 0, -6}, 0.2f);
    struct Case
    {
        int32_t projection;
        uint8_t farInRange;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}})
    {
        s_ShadowQuality.shadowProjection = c.projection;
        CameraCullingResults results;
        m_Camera->Cull(results);
        int found = 0;
        for (const ActiveLight& a : results.visibleLights.lights)
        {
            if (a.light == far->GetSharedDataPtr())
            {
                EXPECT_EQ(a.isInShadowRange, c.farInRange) << c.projection;
                ++found;
            }
            if (a.light == near->GetSharedDataPtr())
            {
                EXPECT_EQ(a.isInShadowRange, 1) << c.projection;
                ++found;
            }
        }
        EXPECT_EQ(found, 2) << c.projection;
    }
    s_ShadowQuality = saved;
}

// Command buffers a light replays at its shadow steps, with the pass masks
// of its kind (a spot's one view is 1024, a directional light's cascades
// 64 << i). The scene of the spot test above: its shadowed floor point
// shows 37, lit 73; the floor's (3.5, -2.5) is d = (3.5, -5.5, 6) from the
// spot, d^2 = 78.5: fade 1 / (1 + 25 x 78.5 / 400) = 0.1693, cosine 6 /
// 8.860 = 0.6772, 23 degrees off the axis (cookie 1), intensity 2: 0.2293,
// 58; in shadow of strength 0.5, 29.
TEST_F(ShadowFrameTest, ALightsCommandBuffersRunAtItsShadowSteps)
{
    Light* spot = MakeSceneSpot();
    spot->SetShadowType(1);
    spot->SetShadowStrength(0.5f);
    const float none[4] = {0, 0, 0, 0};
    // Depth 0 over the whole map leaves no caster in front of anything: all
    // the cone is in shadow. Depth 1 after the casters were drawn wipes them out.
    auto* fill = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "fill");
    fill->ClearRenderTarget(kGfxClearDepth, none, 0.0f, 0);
    auto* wipe = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "wipe");
    wipe->ClearRenderTarget(kGfxClearDepth, none, 1.0f, 0);
    struct Case
    {
        const char* what;
        RenderingCommandBuffer* buffer;
        int32_t event;
        uint32_t mask;
        int shadowed, side;
    };
    const Case cases[] = {
        {"nothing added", nullptr, 0, 0, 37, 58},
        {"filled before the map", fill, 0, 1024, 37, 29},
        {"filled before the pass", fill, 4, 1024, 37, 29},
        {"filled, but for cascades only", fill, 0, 960, 37, 58},
        {"wiped after the pass", wipe, 5, 1024, 73, 58},
        {"wiped after the map", wipe, 1, 0xFFFFFFFFu, 73, 58},
        // Events 2 and 3 belong to the screen-space mask, which a spot has not.
        {"wiped around a mask", wipe, 3, 0xFFFFFFFFu, 37, 58},
    };
    for (const Case& c : cases)
    {
        spot->RemoveAllCommandBuffers();
        if (c.buffer)
        {
            ASSERT_TRUE(spot->AddCommandBuffer(c.event, c.buffer, c.mask));
        }
        EXPECT_EQ(spot->GetCommandBufferCount(), c.buffer ? 1 : 0);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, -2.5f), {c.shadowed, c.shadowed, c.shadowed, 255}, 3))
            << c.what << ": " << ToString(PixelAt(0, -2.5f));
        EXPECT_TRUE(Near(PixelAt(3.5f, -2.5f), {c.side, c.side, c.side, 255}, 3))
            << c.what << ": " << ToString(PixelAt(3.5f, -2.5f));
    }
    // Events past the last one are refused; the light keeps what it had.
    EXPECT_FALSE(spot->AddCommandBuffer(6, fill));
    EXPECT_FALSE(spot->AddCommandBuffer(-1, fill));
    EXPECT_EQ(spot->GetCommandBufferCount(), 1);
    // The light's records share the buffers: a copy made while a holder
    // keeps the old record still replays the same buffer.
    SharedLightData* held = spot->GetSharedDataPtr();
    held->Retain();
    spot->SetIntensity(2.0f);
    EXPECT_NE(spot->GetSharedDataPtr(), held);
    EXPECT_EQ(spot->GetCommandBufferCount(), 1);
    EXPECT_EQ(wipe->GetRefCount(), 3) << "ours, the held record's and the copy's";
    held->Release();
    EXPECT_EQ(wipe->GetRefCount(), 2);
    spot->RemoveAllCommandBuffers();
    EXPECT_EQ(wipe->GetRefCount(), 1);
    fill->Release();
    wipe->Release();
}
// ---- shadow maps drawn in render jobs

// The fixture's cube and a row of eight small ones at several depths and
// heights: the map is drawn once with every view's casters in one job on the
// device itself, once split into two render jobs per view recorded on the
// job workers and played in order (the casters sorted in each). The maps
// (read back through a copy that packs each texel's depth into colour, 256
// texels square: a directional light's map for this 64-pixel screen,
// p(64 x 3.8) = 256; a spot's p(2 x 64) = 128) and the lit frames are the
// same byte for byte, and the maps hold casters.
TEST_F(ShadowFrameTest, ShadowMapsDrawnInRenderJobsEqualTheMapsDrawnInOne)
{
    Mesh* small = NewMesh("cube", 0.5f);
    for (int i = 0; i < 8; ++i)
        MakeQuad("Caster", {-3.5f + float(i), 2.5f - 0.5f * float(i % 3), -1.0f - 0.4f * float(i)}, m_Lit, small);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    Shader* pack = LoadShader(kDepthPack);
    ASSERT_TRUE(pack && pack->IsSupported());
    Material* packMaterial = Material::CreateMaterial(pack, 0);
    m_Materials.push_back(packMaterial);
    RenderTexture* probe = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
    Object::AssignNewInstanceID(probe);
    probe->Reset();
    RenderTextureDesc desc;
    desc.width = desc.height = 256;
    desc.depthFormat = 0;
    probe->SetRenderTextureDesc(desc);
    probe->AwakeAfterLoad(kAwakeCreatedFromCode);
    probe->SetFilterMode(0);
    ASSERT_TRUE(probe->Create());
    auto* copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy the map");
    copy->Blit(RenderTargetIdentifier::Active(), copy->Target(probe), packMaterial, 0);

    Light* sun = MakeShadowSun(0.6f);
    Light* spot = MakeSceneSpot();
    Light* point = MakePoint({0, 0, -6}, 20.0f);
    struct Case
    {
        const char* what;
        Light* light;
        bool screenSpace;
        int32_t cascades;
        int32_t projection;
        bool readMap;
    };
    const Case cases[] = {
        {"sun, one map", sun, false, 1, 0, true},
        {"sun, 2 cascades into the mask", sun, true, 2, 0, true},
        {"sun, 4 stable cascades into the mask", sun, true, 4, 1, true},
        {"spot", spot, false, 1, 0, true},
        {"point, six faces", point, false, 1, 0, false},
    };
    GfxDevice& device = GetGfxDevice();
    auto readFrame = [&](RenderTexture* target, int size)
    {
        std::vector<uint8_t> pixels(size_t(size * size * 4));
        RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, pixels.data()));
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return pixels;
    };
    for (const Case& c : cases)
    {
        for (Light* l : {sun, spot, point})
        {
            l->SetEnabled(l == c.light);
            l->RemoveAllCommandBuffers();
        }
        c.light->SetShadowType(1);
        c.light->SetShadowStrength(0.6f);
        if (c.readMap)
        {
            ASSERT_TRUE(c.light->AddCommandBuffer(kLightEventAfterShadowMap, copy));
        }
        s_ShadowQuality.tierUsesCascades = c.screenSpace;
        s_ShadowQuality.cascadeCount = c.cascades;
        s_ShadowQuality.shadowProjection = c.projection;
        std::vector<uint8_t> maps[2], frames[2];
        uint32_t recorded[2] = {};
        for (int form = 0; form < 2; ++form)
        {
            SetShadowCastersPerRenderJob(form == 0 ? 1 << 20 : 1);
            const uint32_t before = device.GetCounters().recordedRenderJobs;
            RenderFrame();
            recorded[form] = device.GetCounters().recordedRenderJobs - before;
            frames[form] = readFrame(nullptr, kBackBufferSize);
            if (c.readMap)
                maps[form] = readFrame(probe, 256);
        }
        SetShadowCastersPerRenderJob(0);
        // One job per view draws on the device itself; two record on the
        // workers: at least two per view.
        EXPECT_EQ(recorded[0], 0u) << c.what;
        EXPECT_GE(recorded[1], 2u) << c.what;
        EXPECT_TRUE(frames[0] == frames[1]) << c.what;
        if (!c.readMap)
            continue;
        EXPECT_TRUE(maps[0] == maps[1]) << c.what;
        // Depth 1 (nothing drawn) packs to black; the casters leave other texels.
        size_t drawn = 0;
        for (size_t i = 0; i + 3 < maps[0].size(); i += 4)
            drawn += (maps[0][i] | maps[0][i + 1] | maps[0][i + 2]) != 0 ? 1 : 0;
        EXPECT_GT(drawn, 100u) << c.what;
        EXPECT_LT(drawn, size_t(256 * 256)) << c.what;
    }
    for (Light* l : {sun, spot, point})
        l->RemoveAllCommandBuffers();
    copy->Release();
    Object::DestroyObject(probe);
}

// A caster whose stereo variant draws nowhere: a map drawn in a stereo mode
// holds no caster, one drawn with stereo off holds the cube.
const char* kStereoAwareCaster = R"(#! shader "ShadowTest/StereoAwareCaster"
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords ORVEX_SINGLE_PASS_STEREO
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
#ifdef ORVEX_SINGLE_PASS_STEREO
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
#else
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
void main() { gl_FragColor = vec4(0.0); }
#endif
)";

// With side-by-side single-pass stereo on (and its keyword), the spot's map
// is drawn with stereo off and the casters' plain variants: the copy taken
// after its pass equals the one of a frame without stereo, and the mode and
// its keyword are back once the map is done.
TEST_F(ShadowFrameTest, AShadowMapIsDrawnWithSinglePassStereoOff)
{
    MapCopy m;
    ASSERT_NO_FATAL_FAILURE(MakeMapCopy(kStereoAwareCaster, &m));
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
    const int32_t stereoKeyword = GetOrCreateShaderKeyword("ORVEX_SINGLE_PASS_STEREO");
    std::vector<uint8_t> maps[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        maps[mode] = MapOfAFrame(
            m,
            [&]
            {
                if (mode == 1)
                {
                    device.SetSinglePassStereo(1);
                    keywords.Enable(stereoKeyword);
                }
            },
            [&]
            {
                EXPECT_EQ(device.GetSinglePassStereo(), mode);
                EXPECT_EQ(keywords.IsEnabled(stereoKeyword), mode == 1);
                device.SetSinglePassStereo(0);
                keywords.Disable(stereoKeyword);
            });
    }
    EXPECT_TRUE(maps[0] == maps[1]);
    // The cube is in the map: some texels nearer than the clear depth.
    EXPECT_GT(TexelsDrawn(maps[0]), 100u);
    EndMapCopy(m);
}

// A caster whose cross-fading variant draws nowhere and whose plain variant
// draws nowhere while a fade value is set: only a map drawn without any LOD
// blend holds the casters.
const char* kFadeAwareCaster = R"(#! shader "ShadowTest/FadeAwareCaster"
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
#! keywords
#! keywords LOD_FADE_CROSSFADE
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform vec4 orvex_LODFade;
void main()
{
#ifdef LOD_FADE_CROSSFADE
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
#else
    gl_Position = orvex_LODFade.x > 0.25 ? vec4(2.0, 2.0, 2.0, 1.0) : orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
void main() { gl_FragColor = vec4(0.0); }
#endif
)";

// Whatever LOD blend an earlier draw left behind (the cross-fade keyword on
// the pass context, a fade value on the device), the spot's map is drawn with
// none: the copy taken after its pass equals the one of a clean frame and
// holds the casters.
TEST_F(ShadowFrameTest, AShadowMapIsDrawnWithoutLODCrossFading)
{
    MapCopy m;
    ASSERT_NO_FATAL_FAILURE(MakeMapCopy(kFadeAwareCaster, &m));
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet& keywords = GetGlobalShaderPassContext().keywords;
    const int32_t crossFade = GetOrCreateShaderKeyword("LOD_FADE_CROSSFADE");
    ASSERT_EQ(crossFade, kKeywordLODFadeCrossfade);
    struct Leftover
    {
        const char* what;
        bool keyword;
        float fade;
    };
    const Leftover rows[] = {{"nothing", false, 0.0f}, {"the keyword", true, 0.0f}, {"a fade value", false, 1.0f}};
    std::vector<uint8_t> maps[3];
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(rows[row].what);
        maps[row] = MapOfAFrame(
            m,
            [&]
            {
                if (rows[row].keyword)
                    keywords.Enable(crossFade);
                device.SetBuiltinVectorParam(BuiltinIndex::kLODFade, Vector4f(rows[row].fade, 0.0f, 0.0f, 0.0f));
            },
            [&]
            {
                keywords.Disable(crossFade);
                device.SetBuiltinVectorParam(BuiltinIndex::kLODFade, Vector4f());
            });
        EXPECT_GT(TexelsDrawn(maps[row]), 100u);
        EXPECT_TRUE(maps[row] == maps[0]);
    }
    EndMapCopy(m);
}

// Close fit fits the sun's map to the part of the view slice (out to the
// shadow distance of 50) where the casters' bounds, drawn out along the
// light, can put a shadow. The bounds of floor and cube are x in [-4, 4],
// y in [-4, 4], z in [-4, 0]; the sun (45 degrees about X) has right = x and
// up = (y + z) / sqrt 2. Along x the prism meets the slice over the floor's
// whole width, which the floor fills: every column is drawn. Along up it
// reaches from -8 / sqrt 2 (the bounds' corner y = -4, z = -4, drawn back
// towards the light into the view) to 4 / sqrt 2, which the floor reaches;
// the casters only start at -5 / sqrt 2 (the cube's corner y = -1, z = -4),
// so the lowest (8 - 5) / 12 of the rows, 64 of 256, stay empty. Fitted to
// the whole slice the casters would fill a small middle part of the map.
TEST_F(ShadowFrameTest, CloseFitKeepsTheSliceWhereTheCastersCanShadow)
{
    Light* sun = MakeShadowSun(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    s_ShadowQuality.tierUsesCascades = false;
    s_ShadowQuality.cascadeCount = 1;
    s_ShadowQuality.shadowProjection = 0;
    Shader* pack = LoadShader(kDepthPack);
    ASSERT_TRUE(pack && pack->IsSupported());
    Material* packMaterial = Material::CreateMaterial(pack, 0);
    m_Materials.push_back(packMaterial);
    MapCopy m;
    RenderTexture* probe = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
    Object::AssignNewInstanceID(probe);
    probe->Reset();
    RenderTextureDesc desc;
    desc.width = desc.height = 256;
    desc.depthFormat = 0;
    probe->SetRenderTextureDesc(desc);
    probe->AwakeAfterLoad(kAwakeCreatedFromCode);
    probe->SetFilterMode(0);
    ASSERT_TRUE(probe->Create());
    m.probe = probe;
    m.copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy the map");
    m.copy->Blit(RenderTargetIdentifier::Active(), m.copy->Target(probe), packMaterial, 0);
    m.spot = sun;
    ASSERT_TRUE(sun->AddCommandBuffer(kLightEventAfterShadowMap, m.copy));
    const std::vector<uint8_t> map = MapOfAFrame(
        m, [] {}, [] {});
    auto drawn = [&](int x, int y)
    {
        const size_t i = (size_t(y) * 256 + size_t(x)) * 4;
        return (map[i] | map[i + 1] | map[i + 2]) != 0;
    };
    int box[4] = {256, -1, 256, -1}; // min x, max x, min y, max y
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (drawn(x, y))
            {
                box[0] = std::min(box[0], x);
                box[1] = std::max(box[1], x);
                box[2] = std::min(box[2], y);
                box[3] = std::max(box[3], y);
            }
    EXPECT_LE(box[0], 1);
    EXPECT_GE(box[1], 254);
    EXPECT_NEAR(box[2], 64, 2);
    EXPECT_GE(box[3], 254);
    EndMapCopy(m);
}

// Four close-fit cascades over the 60-degree camera at z = -10 (splits at
// 3.6, 10.2, 23.5 and 50 deep): the first one's slice lies at z from -9 to
// -6.4. The sun's light travels along (0, -0.707, 0.707), so the cube
// (z from -4 to -2) and the floor (z = 0) can only shadow points at z -4 and
// beyond: neither is drawn into the first cascade, whose quarter of the map
// (the lower left one of the 2 x 2 grid) stays empty, while the second
// cascade's quarter (lower right) holds them.
TEST_F(ShadowFrameTest, ACascadeDrawsOnlyTheCastersThatCanShadowItsSlice)
{
    Light* sun = MakeShadowSun(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    s_ShadowQuality.tierUsesCascades = true;
    s_ShadowQuality.cascadeCount = 4;
    s_ShadowQuality.shadowProjection = 0;
    Shader* pack = LoadShader(kDepthPack);
    ASSERT_TRUE(pack && pack->IsSupported());
    Material* packMaterial = Material::CreateMaterial(pack, 0);
    m_Materials.push_back(packMaterial);
    MapCopy m;
    RenderTexture* probe = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
    Object::AssignNewInstanceID(probe);
    probe->Reset();
    RenderTextureDesc desc;
    desc.width = desc.height = 256;
    desc.depthFormat = 0;
    probe->SetRenderTextureDesc(desc);
    probe->AwakeAfterLoad(kAwakeCreatedFromCode);
    probe->SetFilterMode(0);
    ASSERT_TRUE(probe->Create());
    m.probe = probe;
    m.copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy the map");
    m.copy->Blit(RenderTargetIdentifier::Active(), m.copy->Target(probe), packMaterial, 0);
    m.spot = sun;
    ASSERT_TRUE(sun->AddCommandBuffer(kLightEventAfterShadowMap, m.copy));
    const std::vector<uint8_t> map = MapOfAFrame(
        m, [] {}, [] {});
    size_t quarter[2] = {}; // texels drawn in the first and the second cascade
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const size_t i = (size_t(y) * 256 + size_t(x)) * 4;
            if ((map[i] | map[i + 1] | map[i + 2]) != 0)
                ++quarter[x < 128 ? 0 : 1];
        }
    EXPECT_EQ(quarter[0], 0u);
    EXPECT_GT(quarter[1], 100u);
    EndMapCopy(m);
}

// The casters set their own depth bias: a bias left on the device before
// the frame changes nothing in the map, and the device has none after it.
TEST_F(ShadowFrameTest, AShadowMapIsDrawnWithItsOwnDepthBias)
{
    MapCopy m;
    ASSERT_NO_FATAL_FAILURE(MakeMapCopy(kFadeAwareCaster, &m));
    GfxDevice& device = GetGfxDevice();
    const std::vector<uint8_t> plain = MapOfAFrame(
        m, [] {}, [] {});
    float left[2] = {-1, -1};
    const std::vector<uint8_t> biased = MapOfAFrame(
        m, [&] { device.SetDepthBias(8.0f, 8.0f); },
        [&]
        {
            device.GetDepthBias(&left[0], &left[1]);
            device.SetDepthBias(0.0f, 0.0f);
        });
    EXPECT_GT(TexelsDrawn(plain), 100u);
    EXPECT_TRUE(biased == plain);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(left[1], 0.0f);
    EndMapCopy(m);
}

// The lit shader under the scene's fog, by view depth: the orthographic
// camera at z = -10 sees the quads 10 deep. A red fog leaves the share f of
// each surface's colour: the base pass fades towards red, each additive pass
// towards black. The left quad (white albedo) takes the head-on sun of
// intensity 1 (white, 1); the right one, on layer 9, only a point light 2 in
// front of it, range 10 (1 / (1 + 25 x 4 / 100) = 0.5), which lights layer 9
// alone: (1 - f) red from its black base, 0.5 f from the light. So the left
// quad shows (1, f, f) and the right one (1 - 0.5 f, 0.5 f, 0.5 f).
TEST_F(LitFrameTest, TheLitShaderFadesTowardsTheFogColourOfEachMode)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/Diffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    MakeQuad("Sunlit", {-2.5f, 0, 0}, lit);
    MakeQuad("Lamplit", {2.5f, 0, 0}, lit)->GetGameObject().SetLayer(9);
    Light* sun = MakeSun(0.0f, 1.0f);
    sun->SetCullingMask(~(1u << 9));
    MakePoint({2.5f, 0, -2}, 10.0f)->SetCullingMask(1u << 9);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_AmbientMode = kAmbientFlat;
    settings->m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    settings->m_FogColor = ColorRGBAf(1, 0, 0, 1);
    settings->m_LinearFogStart = 5.0f;
    settings->m_LinearFogEnd = 15.0f;
    settings->m_FogDensity = 0.05f;
    settings->UpdateAmbientProbe();
    SetGameManager(kManagerRenderSettings, settings.get());
    struct Case
    {
        const char* what;
        bool fog;
        int32_t mode;
        std::array<int, 4> left, right;
    };
    const Case cases[] = {
        // No fog: f = 1; the right quad 0.5, 127.5.
        {"none", false, kFogLinear, {255, 255, 255, 255}, {128, 128, 128, 255}},
        // Linear from 5 to 15: f = (15 - 10) / (15 - 5) = 0.5: 127.5 and
        // 0.75 (191), 0.25 (64).
        {"linear", true, kFogLinear, {255, 128, 128, 255}, {191, 64, 64, 255}},
        // Exponential, density 0.05: f = e^-0.5 = 0.6065: 155; 0.6967 (178), 0.3033 (77).
        {"exponential", true, kFogExponential, {255, 155, 155, 255}, {178, 77, 77, 255}},
        // Squared: f = e^-(0.05 x 10)^2 = e^-0.25 = 0.7788: 199; 0.6106 (156), 0.3894 (99).
        {"squared", true, kFogExponentialSquared, {255, 199, 199, 255}, {156, 99, 99, 255}},
    };
    for (const Case& c : cases)
    {
        settings->m_Fog = c.fog;
        settings->m_FogMode = c.mode;
        settings->UpdateFog();
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(-2.5f, 0), c.left, 3)) << c.what << ": " << ToString(PixelAt(-2.5f, 0));
        EXPECT_TRUE(Near(PixelAt(2.5f, 0), c.right, 3)) << c.what << ": " << ToString(PixelAt(2.5f, 0));
    }
    SetGameManager(kManagerRenderSettings, nullptr);
}

// The screen-space shadow pass is picked by the passes' "ShadowmapFilter"
// tags: a shader with hard (pass 0), soft (1) and hard with the inverse
// projection (2), but no soft one with it.
TEST_F(LitFrameTest, TheScreenSpaceShadowPassFollowsItsFilterTag)
{
    std::string text = "#! shader \"LightTest/Collector\"\n";
    for (const char* tag : {"HardShadow", "PCF_SOFT", "HardShadow_FORCE_INV_PROJECTION_IN_PS"})
        text += std::string("#! pass \"P\"\n#! tag ShadowmapFilter ") + tag +
                "\n" FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT;
    Shader* shader = LoadShader(text.c_str());
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* material = MakeMaterial(shader);
    struct Case
    {
        bool soft, inverse;
        int32_t pass;
    };
    // Soft with the inverse falls back to PCF_SOFT, which this shader has.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 1}})
        EXPECT_EQ(ChooseScreenSpaceShadowPass(*material, c.soft, c.inverse), c.pass) << c.soft << " " << c.inverse;
}

// The collection's rays end on the far-plane corners of each eye's view,
// bottom-left, bottom-right, top-right, top-left. A field of view of 90 and
// aspect 2 at far 10 put them at (+-20, +-10, 10), with or without stereo; a
// stereo camera with a projection of its own takes each eye's projection:
// 60 degrees square reaches 10 tan 30 = 5.7735 to each side, 90 degrees 10.
TEST_F(LitFrameTest, TheScreenSpaceShadowRaysEndOnEachEyesFarCorners)
{
    Camera* camera = MakeCamera("Rays", {0, 0, 0});
    camera->SetFov(90.0f);
    camera->SetAspect(2.0f);
    camera->SetNear(1.0f);
    camera->SetFar(10.0f);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    auto expectCorners = [&](int32_t eye, float halfWidth, float halfHeight, const char* what)
    {
        Vector3f corners[4];
        ComputeScreenSpaceShadowFarCorners(*camera, eye, corners);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(corners[i].x, signs[i][0] * halfWidth, 1e-3f) << what << " corner " << i;
            EXPECT_NEAR(corners[i].y, signs[i][1] * halfHeight, 1e-3f) << what << " corner " << i;
            EXPECT_NEAR(corners[i].z, 10.0f, 1e-3f) << what << " corner " << i;
        }
    };
    expectCorners(0, 20.0f, 10.0f, "one eye");
    camera->SetStereoEnabled(true);
    expectCorners(0, 20.0f, 10.0f, "stereo, the camera's own projection");
    Matrix4x4f own, narrow, wide;
    own.MakePerspective(90.0f, 2.0f, 1.0f, 10.0f);
    narrow.MakePerspective(60.0f, 1.0f, 1.0f, 50.0f);
    wide.MakePerspective(90.0f, 1.0f, 1.0f, 50.0f);
    camera->SetProjectionMatrix(own);
    camera->SetStereoProjectionMatrix(0, narrow);
    camera->SetStereoProjectionMatrix(1, wide);
    expectCorners(0, 5.7735f, 5.7735f, "stereo, eye 0's projection");
    expectCorners(1, 10.0f, 10.0f, "stereo, eye 1's projection");
    camera->SetStereoEnabled(false);
}

// Applying a scene's render settings sets the light globals of draws
// outside a light's pass (the builtin attenuation and white textures), puts
// the builtin soft cookie in place of a spot cookie that does not resolve,
// and names the halo falloff: the scene's halo texture, else the builtin one.
TEST_F(LitFrameTest, ApplyingRenderSettingsSetsTheLightGlobalsCookieAndHaloFalloff)
{
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    // Reset names the builtin soft cookie; Apply brings it back when the
    // scene's does not resolve.
    ASSERT_NE(GetDefaultSpotCookie(), nullptr);
    EXPECT_EQ(settings->m_SpotCookie, GetDefaultSpotCookie()->GetInstanceID());
    settings->m_SpotCookie = 0;
    SetGameManager(kManagerRenderSettings, settings.get());
    settings->Apply();
    ShaderPropertySheet& sheet = GetGlobalShaderPassContext().properties;
    auto textureOf = [&](const char* name)
    {
        TextureID id;
        int32_t dimension = 0;
        return sheet.GetTexture(FastPropertyName(name), &id, &dimension) ? id.m_ID : 0u;
    };
    ASSERT_NE(GetAttenuationTexture(), nullptr);
    EXPECT_EQ(textureOf("_LightTextureB0"), GetAttenuationTexture()->GetTextureID().m_ID);
    EXPECT_EQ(textureOf("_LightTexture0"), GetWhiteTexture()->GetTextureID().m_ID);
    EXPECT_EQ(textureOf("_ShadowMapTexture"), GetWhiteTexture()->GetTextureID().m_ID);
    EXPECT_EQ(textureOf("_HaloFalloff"), GetHaloTexture()->GetTextureID().m_ID);
    ASSERT_NE(GetDefaultSpotCookie(), nullptr);
    EXPECT_EQ(settings->m_SpotCookie, GetDefaultSpotCookie()->GetInstanceID());
    // The scene's own halo texture takes over.
    settings->m_HaloTexture = GetWhiteTexture()->GetInstanceID();
    settings->Apply();
    EXPECT_EQ(textureOf("_HaloFalloff"), GetWhiteTexture()->GetTextureID().m_ID);
    // Any reflection mode but 0 hands the probes the scene's own cube.
    const bool ownManager = GetReflectionProbeManagerPtr() == nullptr;
    if (ownManager)
        CreateReflectionProbeManager();
    const int red[3] = {255, 0, 0};
    settings->m_CustomReflection = MakeSolidCubemap(red)->GetInstanceID();
    for (int32_t mode : {1, 2})
    {
        settings->m_DefaultReflectionMode = mode;
        settings->Apply();
        EXPECT_EQ(GetReflectionProbeManager().GetDefaultReflection(), settings->m_CustomReflection) << mode;
    }
    settings->m_DefaultReflectionMode = 0;
    settings->m_CustomReflection = 0;
    GetReflectionProbeManager().SetDefaultReflection(0, 1.0f);
    if (ownManager)
        DestroyReflectionProbeManager();
    SetGameManager(kManagerRenderSettings, nullptr);
    settings->m_HaloTexture = 0;
    settings->Apply();
}

// The lit shader's meta pass: the renderer's lightmap space filled with its
// albedo, (0.5, 0.25, 0) as (128, 64, 0), through the pass after its six
// drawing passes (forward base and additive, caster, G-buffer, the two
// light pre-pass passes).
TEST_F(LitFrameTest, TheLitShadersMetaPassDrawsItsAlbedoInLightmapSpace)
{
    Shader* lit = LoadShader(ReadSourceFile("data/shaders/Diffuse.shader").c_str());
    ASSERT_TRUE(lit && lit->IsSupported());
    Mesh* square = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(square);
    m_Meshes.push_back(square);
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t indices[6] = {0, 3, 2, 0, 2, 1};
    ASSERT_TRUE(square->SetVertices(positions, 4) && square->SetUv(0, uv, 2, 4) && square->SetUv(2, uv, 2, 4));
    ASSERT_TRUE(square->SetIndices(indices, 6, 0, kPrimitiveTriangles));
    square->AwakeAfterLoad(kAwakeAfterFileLoad);
    Material* material = Material::CreateMaterial(lit, 0);
    m_Materials.push_back(material);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(GetMetaPassIndex(material), 6);
    MeshRenderer* renderer = MakeQuad("Square", {0, 0, 0}, nullptr, square);
    renderer->SetMaterialInstanceID(material->GetInstanceID(), 0);
    CreateTempRenderTexturePool();
    GIMetaRendererEntry entry;
    entry.instanceID = renderer->GetInstanceID();
    uint8_t albedo[4 * 2 * 4] = {};
    ASSERT_TRUE(RenderGIAlbedo(4, 2, &entry, 1, albedo, 0, 0, kGIMetaAlbedo, false, nullptr));
    EXPECT_EQ(GetLastGIMetaDrawStats().draws, 1);
    EXPECT_EQ(GetLastGIMetaDrawStats().fallbackDraws, 0);
    for (int texel = 0; texel < 8; ++texel)
    {
        const uint8_t* t = albedo + texel * 4;
        EXPECT_NEAR(t[0], 128, 1) << texel;
        EXPECT_NEAR(t[1], 64, 1) << texel;
        EXPECT_EQ(t[2], 0) << texel;
        EXPECT_EQ(t[3], 255) << texel;
    }
    DestroyTempRenderTexturePool();
}

// A local pixel light's additive pass draws only inside its screen
// rectangle: an additive pass that ignores the distance (a flat blue) under
// a point light of range 1 half a unit in front of the floor colours the
// floor only within the light's sphere on screen, x and y in [-1, 1] for
// the orthographic view; beyond, the base pass's black stays. A directional
// light's additive pass covers the whole view.
const char* kFlatAdd = R"(#! shader "LightTest/FlatAdd"
#! pass "BASE"
#! tag LightMode ForwardBase
#! ztest always
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#! pass "ADD"
#! tag LightMode ForwardAdd
#! blend One One
#! zwrite off
#! ztest lequal
#! keywords POINT
#! keywords DIRECTIONAL
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
)";
TEST_F(LitFrameTest, ALocalLightsAdditivePassIsScissoredToItsScreenRectangle)
{
    Shader* flat = LoadShader(kFlatAdd);
    ASSERT_TRUE(flat && flat->IsSupported());
    MakeQuad("Floor", {0, 0, 0}, flat, NewMesh("quad", 8.0f));
    Light* point = MakePoint({0, 0, -0.5f}, 1.0f);
    RenderFrame();
    const std::array<int, 4> blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    for (const std::array<float, 2>& p : {std::array<float, 2>{0, 0}, {0.7f, 0}, {0, -0.7f}})
        EXPECT_TRUE(Near(PixelAt(p[0], p[1]), blue)) << p[0] << " " << p[1] << ": " << ToString(PixelAt(p[0], p[1]));
    for (const std::array<float, 2>& p : {std::array<float, 2>{1.5f, 0}, {0, 1.5f}, {-3, -3}})
        EXPECT_TRUE(Near(PixelAt(p[0], p[1]), black)) << p[0] << " " << p[1] << ": " << ToString(PixelAt(p[0], p[1]));
    // Drawing after the light's passes is not scissored: no scissor is left on.
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
    // A directional light as the only pixel light past the main one: the
    // brighter of two suns is the main light, the other draws additively
    // everywhere.
    point->GetGameObject().SetActive(false);
    MakeSun(0.0f, 1.0f);
    MakeSun(0.0f, 0.5f);
    RenderFrame();
    EXPECT_TRUE(Near(PixelAt(-3, -3), blue)) << ToString(PixelAt(-3, -3));
}
} // namespace

// Cube capture, reflection probes and projectors on the real OpenGL ES
// device (llvmpipe): six coloured quads around a camera rendered into the
// faces of a cube, a reflective quad that shows the faces its probes
// captured, blended as the probe manager weighs them, the cube filtering's
// levels, the sky-only default reflection, and a projector's texture thrown
// onto a floor. Pixels read back against hand-worked values.
#include <cstring>

#include "Runtime/GI/lights/Projector.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "engine/camera/CameraCubemap.h"
#include "engine/core/math/Quaternion.h"
#include "engine/objects/GameManager.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace frametest;

const char* kFlat = R"(#! shader "ProbeTest/Flat"
#! property _Color color 1 1 1 1
#! pass "FLAT"
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// The two probes' cubes along the reflected view ray, decoded by their
// intensities and mixed by the blend factor (the first box's minimum w).
const char* kReflective = R"(#! shader "ProbeTest/Reflective"
#! pass "MIRROR"
#! cull off
)" FRAMETEST_WORLD_NORMAL_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform samplerCube orvex_SpecCube0;
uniform samplerCube orvex_SpecCube1;
uniform vec4 orvex_SpecCube0_HDR;
uniform vec4 orvex_SpecCube1_HDR;
uniform vec4 orvex_SpecCube0_BoxMin;
uniform vec4 _WorldSpaceCameraPos;
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec3 r = reflect(normalize(v_world - _WorldSpaceCameraPos.xyz), normalize(v_normal));
    vec3 c0 = textureCube(orvex_SpecCube0, r).rgb * orvex_SpecCube0_HDR.x;
    vec3 c1 = textureCube(orvex_SpecCube1, r).rgb * orvex_SpecCube1_HDR.x;
    gl_FragColor = vec4(mix(c1, c0, orvex_SpecCube0_BoxMin.w), 1.0);
}
#endif
)";

// Face i's colour: +X red, -X green, +Y blue, -Y yellow, +Z magenta, -Z cyan.
const int kFaceColors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
const Vector3f kFaceAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr float kPi = 3.14159265f;
constexpr uint32_t kMirrorLayer = 9;

// The filtering shaders of data/shaders, found by name as the player finds them.
Shader* s_CubeShaders[3] = {};
Shader* FindCubeShader(const CoreString& name)
{
    const char* names[3] = {"Hidden/CubeCopy", "Hidden/CubeBlur", "Hidden/CubeBlend"};
    for (int i = 0; i < 3; ++i)
        if (name == names[i])
            return s_CubeShaders[i];
    return nullptr;
}

// A sky of six flat passes: the camera draws pass 0 towards +Z, 1 towards
// -Z, 2 +X, 3 -X, 4 +Y, 5 -Y.
const int kSkyPassColors[6][3] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                  {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
std::string SixPassSky()
{
    std::string out = "#! shader \"ProbeTest/Sky\"\n";
    for (int i = 0; i < 6; ++i)
    {
        out += "#! pass \"FACE" + std::to_string(i) + "\"\n#! zwrite off\n#! ztest lequal\n#! cull off\n";
        out += "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 orvex_ObjectToWorld;\n"
               "uniform mat4 orvex_MatrixVP;\nvoid main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * "
               "_glesVertex); }\n#endif\n";
        char color[96];
        std::snprintf(color, sizeof color, "gl_FragColor = vec4(%d.0, %d.0, %d.0, 255.0) / 255.0;",
                      kSkyPassColors[i][0], kSkyPassColors[i][1], kSkyPassColors[i][2]);
        out += std::string("#ifdef FRAGMENT\nprecision highp float;\nvoid main() { ") + color + " }\n#endif\n";
    }
    return out;
}

// The shadow distance the capture swaps in, and what the shadow code read.
float s_ShadowDistance = 0.0f;
std::vector<float> s_ShadowDistancesRead;
float SwapShadowDistance(float distance)
{
    const float previous = s_ShadowDistance;
    s_ShadowDistance = distance;
    return previous;
}
void ReadShadowQuality(ShadowQualityValues& out)
{
    out.shadowDistance = s_ShadowDistance;
    s_ShadowDistancesRead.push_back(s_ShadowDistance);
}

class ProbeFrameTest : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        EngineStart start = LitEngineStart(ORVEX_SOURCE_DIR);
        start.types.push_back(&Cubemap::s_TypeRecord);
        // The captures render through temporaries.
        start.suiteTexturePool = true;
        StartEngine(start);
    }
    static void TearDownTestSuite()
    {
        if (s_Device)
            ForgetCubeFilterMaterials();
        StopEngine();
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_Flat = LoadShader(kFlat);
        ASSERT_TRUE(m_Flat && m_Flat->IsSupported());
        m_Quad = NewMesh("quad", 2.0f);
        m_Wall = NewMesh("quad", 20.0f);
    }
    // The cube filters' materials name the shaders of the test that made
    // them, which go with it: the next test's filters make their own.
    void TearDown() override
    {
        if (s_Device)
            ForgetCubeFilterMaterials();
        FrameTest::TearDown();
    }

    MeshRenderer* MakeQuad(const char* name, const Vector3f& position, const Quaternionf& rotation, Material* material,
                           Mesh* mesh)
    {
        GameObject* go = MakeGameObject(name, position);
        go->GetTransformPtr()->SetRotation(rotation);
        return AddMeshRenderer(*go, mesh, material);
    }
    Material* FlatMaterial(const int rgb[3])
    {
        Material* m = MakeMaterial(m_Flat);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1));
        return m;
    }
    // Six flat quads `distance` from the origin across each axis, face i's
    // quad in face i's colour; the quads face the axis they sit on.
    void BuildColouredRoom(float distance)
    {
        const Quaternionf turns[6] = {
            AxisAngleToQuaternion({0, 1, 0}, kPi / 2),
            AxisAngleToQuaternion({0, 1, 0}, -kPi / 2),
            AxisAngleToQuaternion({1, 0, 0}, kPi / 2),
            AxisAngleToQuaternion({1, 0, 0}, -kPi / 2),
            Quaternionf::Identity(),
            AxisAngleToQuaternion({0, 1, 0}, kPi),
        };
        for (int face = 0; face < 6; ++face)
            MakeQuad("wall", kFaceAxes[face] * distance, turns[face], FlatMaterial(kFaceColors[face]), m_Wall);
    }
    Camera* MakeCamera(const Vector3f& position)
    {
        Camera* camera = FrameTest::MakeCamera("Eye", position);
        camera->SetNear(0.1f);
        return camera;
    }
    RenderTexture* MakeCubeTexture(int32_t size, uint32_t flags = 0)
    {
        RenderTexture* t = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
        Object::AssignNewInstanceID(t);
        t->Reset();
        RenderTextureDesc desc;
        desc.width = desc.height = size;
        desc.depthFormat = 0;
        desc.dimension = kTexDimCUBE;
        desc.flags = flags;
        t->SetRenderTextureDesc(desc);
        t->AwakeAfterLoad(kAwakeCreatedFromCode);
        m_Assets.push_back(t);
        return t;
    }
    ReflectionProbe* MakeProbe(const Vector3f& position, int32_t source, float intensity)
    {
        GameObject* go = MakeGameObject("Probe", position);
        auto* probe =
            static_cast<ReflectionProbe*>(AddComponent(*go, &ReflectionProbe::s_TypeRecord, nullptr, nullptr));
        probe->source = source;
        probe->refreshPolicy = kProbeRefreshByRequest;
        probe->resolution = 16;
        probe->hdr = false;
        probe->intensity = intensity;
        probe->clearFlags = kCameraClearSolidColor;
        probe->background = ColorRGBAf(0, 0, 0, 1);
        probe->nearClip = 0.1f;
        probe->farClip = 100.0f;
        // The mirror itself stays out of its captures.
        probe->cullingMask = ~(1u << kMirrorLayer);
        GetReflectionProbeManager().RebuildCullingData();
        return probe;
    }
    // A mirror facing -Z at the origin, seen head-on by an orthographic camera
    // that sees nothing else: its centre reflects the view straight back, the
    // -Z face of its cubes.
    Camera* MakeMirrorView()
    {
        Material* mirror = MakeMaterial(LoadShader(kReflective));
        MakeQuad("Mirror", {0, 0, 0}, Quaternionf::Identity(), mirror, m_Quad)->GetGameObject().SetLayer(kMirrorLayer);
        Camera* camera = MakeCamera({0, 0, -10});
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetCullingMask(1u << kMirrorLayer);
        return camera;
    }
    static void RenderFrame()
    {
        PrepareSceneForRender();
        GetCameraManager().RenderOffscreenCameras();
        GetCameraManager().RenderOnscreenCameras(0);
    }
    static std::array<int, 4> Centre() { return ReadPixel(GetGfxDevice(), kBackBufferSize / 2, kBackBufferSize / 2); }

    Shader* m_Flat = nullptr;
    Mesh* m_Quad = nullptr;
    Mesh* m_Wall = nullptr;
};

TEST_F(ProbeFrameTest, EachFaceOfACubeRenderTextureHoldsWhatLiesAlongItsAxis)
{
    BuildColouredRoom(5.0f);
    // White markers that show which way up and across the faces lie: above
    // the centre of +Z (directions y / z from 0.41 to 0.82) and towards +Z on
    // +X (z / x from 0.41 to 0.82).
    const int white[3] = {255, 255, 255};
    MakeQuad("marker", {0, 3, 4.9f}, Quaternionf::Identity(), FlatMaterial(white), m_Quad);
    MakeQuad("marker", {4.9f, 0, 3}, AxisAngleToQuaternion({0, 1, 0}, kPi / 2), FlatMaterial(white), m_Quad);
    Camera* camera = MakeCamera({0, 0, 0});
    camera->SetFov(60.0f);
    const Matrix4x4f viewBefore = camera->GetWorldToCameraMatrixOnly();
    RenderTexture* cube = MakeCubeTexture(16);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActiveTarget(cube, 0, face, 0, 0));
        const int* c = kFaceColors[face];
        // The centre and a corner texel: the 90 degree view of the face is
        // the quad's colour throughout.
        for (const auto& at : {std::array<int, 2>{8, 8}, std::array<int, 2>{1, 14}})
        {
            const std::array<int, 4> got = ReadPixel(GetGfxDevice(), at[0], at[1]);
            EXPECT_TRUE(Near(got, {c[0], c[1], c[2], 255})) << "face " << face << ": " << ToString(got);
        }
    }
    // Sampled along (x, y, z), +Z's texel row is (1 - y / z) / 2 of the face
    // and +X's column (1 - z / x) / 2: the markers land on row 3 of +Z and
    // column 3 of +X (of 16), while their mirror places keep the face's colour.
    struct Marker
    {
        int face, x, y;
        bool white;
    };
    const Marker markers[] = {{4, 8, 3, true}, {4, 8, 12, false}, {0, 3, 8, true}, {0, 12, 8, false}};
    for (const Marker& m : markers)
    {
        RenderTexture::SetActiveTarget(cube, 0, m.face, 0, 0);
        const int* c = m.white ? white : kFaceColors[m.face];
        const std::array<int, 4> got = ReadPixel(GetGfxDevice(), m.x, m.y);
        EXPECT_TRUE(Near(got, {c[0], c[1], c[2], 255})) << m.face << " " << m.x << "," << m.y << ": " << ToString(got);
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    // The camera is as it was.
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_TRUE(camera->IsAspectImplicit());
    EXPECT_EQ(camera->GetTargetTextureID(), 0);
    EXPECT_EQ(camera->GetRenderingPathSetting(), -1);
    EXPECT_EQ(std::memcmp(camera->GetWorldToCameraMatrixOnly().m_Data, viewBefore.m_Data, sizeof viewBefore.m_Data), 0);

    // Only the faces asked for are drawn: the room turns grey, face 2 alone
    // is captured again.
    camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    for (GameObject* go : m_Objects)
        if (std::strcmp(go->GetName(), "wall") == 0 || std::strcmp(go->GetName(), "marker") == 0)
            go->SetActive(false);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 1u << 2));
    RenderTexture::SetActiveTarget(cube, 0, 2, 0, 0);
    EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 8, 8), {128, 128, 128, 255}))
        << ToString(ReadPixel(GetGfxDevice(), 8, 8));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    // A mask of 0 draws nothing and still answers true.
    EXPECT_TRUE(camera->RenderToCubemap(cube, 0));
}

TEST_F(ProbeFrameTest, AReadableCubemapReceivesEachFacesPixelsAndOtherTargetsAreRefused)
{
    BuildColouredRoom(5.0f);
    Camera* camera = MakeCamera({0, 0, 0});
    const int grey[3] = {10, 10, 10};
    Cubemap* cube = MakeSolidCubemap(grey);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* p = cube->GetSharedData()->GetImageData(face, 0) + (2 * 4 + 2) * 4;
        const int* c = kFaceColors[face];
        EXPECT_TRUE(Near({p[0], p[1], p[2], p[3]}, {c[0], c[1], c[2], 255}))
            << "face " << face << ": " << ToString({p[0], p[1], p[2], p[3]});
    }

    struct Refusal
    {
        Texture* target;
        const char* message;
    };
    Cubemap* locked = MakeSolidCubemap(grey);
    locked->SetIsReadable(false);
    RenderTexture* flat = MakeCubeTexture(16);
    flat->SetDimension(kTexDim2D);
    // A readable cube map of a format its faces cannot be read back into.
    Cubemap* alpha = CreateObjectStorage<Cubemap>(kMemTexture, kCreateObjectDefault);
    Object::AssignNewInstanceID(alpha);
    alpha->Reset();
    ASSERT_TRUE(alpha->InitTexture(4, 4, kTexFormatAlpha8, 0, 6, 1));
    m_Assets.push_back(alpha);
    const Refusal refusals[] = {
        {locked, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {alpha, "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or "
                "RGBAHalf"},
        {flat, "Render texture must be a cubemap"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Refusal& r : refusals)
    {
        LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(r.target, 63));
        EXPECT_NE(log.Take().find(r.message), std::string::npos) << r.message;
    }
}

TEST_F(ProbeFrameTest, AMirrorShowsItsRealtimeProbesCaptureAtTheProbesIntensity)
{
    BuildColouredRoom(5.0f);
    MakeMirrorView();
    // No probe and no default reflection: the black cube.
    RenderFrame();
    EXPECT_TRUE(Near(Centre(), {0, 0, 0, 255})) << ToString(Centre());

    // The scene's own cube as the default reflection: red, intensity 1.
    const int red[3] = {255, 0, 0};
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection = MakeSolidCubemap(red)->GetInstanceID();
    SetGameManager(kManagerRenderSettings, settings.get());
    settings->Apply();
    RenderFrame();
    EXPECT_TRUE(Near(Centre(), {255, 0, 0, 255})) << ToString(Centre());

    // A real-time probe around the mirror, captured in one frame: the -Z
    // face is cyan, at intensity 0.5 (0, 127.5, 127.5).
    ReflectionProbe* probe = MakeProbe({0, 0, 0}, kProbeRealtimeSource, 0.5f);
    GetReflectionProbeManager().RenderProbe(*probe, kProbeWholeInOneFrame, 0, false);
    RenderFrame();
    EXPECT_TRUE(probe->rendered);
    EXPECT_TRUE(Near(Centre(), {0, 128, 128, 255})) << ToString(Centre());

    // A baked red probe beside it, of the same importance: the mirror's flat
    // box touches both boxes (the real-time one, x in [-5, 5], nearer; the
    // baked one, x in [-3, 7]) and neither holds the other, so both weigh
    // the smallest weight and the blend is 1/2: (127.5, 63.75, 63.75).
    ReflectionProbe* baked = MakeProbe({2, 0, 0}, kProbeBakedSource, 1.0f);
    baked->bakedTexture = settings->m_CustomReflection;
    GetReflectionProbeManager().RebuildCullingData();
    RenderFrame();
    EXPECT_TRUE(Near(Centre(), {128, 64, 64, 255}, 3)) << ToString(Centre());
    SetGameManager(kManagerRenderSettings, nullptr);
    if (ReflectionProbeManager* m = GetReflectionProbeManagerPtr())
        m->SetDefaultReflection(0, 1.0f);
}
// Level 0 of a 16 x 16 cube: face +Z (4) white in the quadrant x < 8, y < 8,
// every other texel black. The blur makes texel k of a level the even
// average of texels 2k-1 .. 2k+2 of the level above, on each axis; a tap off
// the face reads the neighbouring face, black at level 0. Across x (and
// likewise y) the white fraction of mip 1 is
//   f = 3/4 (texel -1 off the face), 1, 1, 3/4 (texel 8 black), 1/4, 0, 0, 0
// and of mip 2, from mip 1's texels 1..4 and 3..6,
//   g(1) = (1 + 1 + 3/4 + 1/4) / 4 = 3/4, g(2) = (3/4 + 1/4 + 0 + 0) / 4 = 1/4.
// A texel's value is 255 x f(x) x f(y) (g for mip 2).
TEST_F(ProbeFrameTest, ConvolutionBlursEachLevelFromTheOneAboveAndTheFinalPassResamplesTheChain)
{
    s_CubeShaders[0] = LoadShader(ReadSourceFile("data/shaders/CubeCopy.shader").c_str());
    s_CubeShaders[1] = LoadShader(ReadSourceFile("data/shaders/CubeBlur.shader").c_str());
    s_CubeShaders[2] = LoadShader(ReadSourceFile("data/shaders/CubeBlend.shader").c_str());
    for (Shader* shader : s_CubeShaders)
        ASSERT_TRUE(shader && shader->IsSupported());
    // Without its shaders the filtering refuses, touching nothing.
    RenderTexture* a = MakeCubeTexture(16, kRTFlagMipMap);
    RenderTexture* b = MakeCubeTexture(16, kRTFlagMipMap);
    ASSERT_TRUE(a->Create() && b->Create());
    EXPECT_EQ(ConvolveCubemap(a, b, false, 63, 1, -1, false), -1);
    SetShaderByNameFinder(&FindCubeShader);
    EXPECT_EQ(ConvolveCubemap(nullptr, b, false, 63, 1, -1, false), -1);

    GfxDevice& device = GetGfxDevice();
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActiveTarget(a, 0, face, 0, 0));
        device.SetViewport(RectInt{0, 0, 16, 16});
        device.Clear(kGfxClearColor, black, 1.0f, 0);
        if (face == 4)
        {
            device.SetScissorRect(RectInt{0, 0, 8, 8});
            device.Clear(kGfxClearColor, white, 1.0f, 0);
            device.DisableScissor();
        }
    }
    struct Texel
    {
        int mip, x, y, value;
    };
    // A width of 16: the copy back takes mips 1 and 3 (8 and 2 wide), the
    // last not 1 wide, so the result is not complete (0).
    EXPECT_EQ(ConvolveCubemap(a, b, false, 63, 1, -1, false), 0);
    const Texel blurred[] = {
        {0, 3, 3, 255}, {0, 8, 3, 0}, // level 0 as it was
        {1, 1, 2, 255},               // f(1) f(2) = 1
        {1, 3, 3, 143},               // 3/4 x 3/4 = 9/16 -> 143.4
        {1, 4, 3, 48},                // 1/4 x 3/4 = 3/16 -> 47.8
        {1, 4, 4, 16},                // 1/16 -> 15.9
        {1, 0, 2, 191},               // the edge: 3/4 x 1
        {1, 5, 1, 0},                 //
        {2, 1, 1, 143},               // g(1)^2 = 9/16
        {2, 2, 1, 48},                // g(2) g(1) = 3/16
        {2, 2, 2, 16},                // g(2)^2 = 1/16
    };
    for (const Texel& t : blurred)
        EXPECT_TRUE(Near(TexelOf(a, t.x, t.y, t.mip, 4), {t.value, t.value, t.value, 255}))
            << "mip " << t.mip << " (" << t.x << ", " << t.y << "): " << ToString(TexelOf(a, t.x, t.y, t.mip, 4));
    // A face away from the white stays black.
    EXPECT_TRUE(Near(TexelOf(a, 4, 4, 1, 5), {0, 0, 0, 255})) << ToString(TexelOf(a, 4, 4, 1, 5));

    // The final pass reads mip m of the trilinear chain at the level
    // (E - 1) + (L - 2^E) / 2^E, L = (m / 6)^1.9 x 16 x 2:
    // mip 1: L = 1.063, level -0.937: level 0 alone, magnified, its two
    // texels 2k, 2k+1 on each axis: white (1) for k < 4, black from 4.
    // mip 2: L = 3.968, E = 1, level 0.984: 0.016 of level 0 (texels 4k+1,
    // 4k+2: white at k = 1) and 0.984 of level 1 (the blur's texels 2k,
    // 2k+1: (1 + 3/4) / 2 = 7/8 a side at k = 1): 0.016 + 0.984 x 49/64 =
    // 0.769 -> 196.
    EXPECT_NEAR(ConvolutionSourceLevel(16, 1), -0.937f, 0.001f);
    EXPECT_NEAR(ConvolutionSourceLevel(16, 2), 0.984f, 0.001f);
    EXPECT_EQ(ConvolveCubemap(a, b, false, 63, 1, -1, true), 1);
    const Texel resampled[] = {
        {1, 3, 3, 255}, {1, 4, 3, 0}, {1, 3, 4, 0}, {1, 0, 0, 255}, {2, 1, 1, 196},
    };
    for (const Texel& t : resampled)
        EXPECT_TRUE(Near(TexelOf(a, t.x, t.y, t.mip, 4), {t.value, t.value, t.value, 255}, 3))
            << "final mip " << t.mip << " (" << t.x << ", " << t.y << "): " << ToString(TexelOf(a, t.x, t.y, t.mip, 4));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    // The worked levels of a 1024 and an 8 wide cube.
    EXPECT_NEAR(ConvolutionSourceLevel(1024, 1), 5.063f, 0.001f);
    EXPECT_NEAR(ConvolutionSourceLevel(1024, 2), 6.984f, 0.001f);
    EXPECT_EQ(ConvolutionSourceLevel(8, 1), -1.0f);
    EXPECT_NEAR(ConvolutionSourceLevel(8, 2), -0.016f, 0.001f);
    EXPECT_EQ(ConvolutionSourceLevel(8, 3), 7.0f);
    SetShaderByNameFinder(nullptr);
}

// The default reflection of a scene without a stored one is its sky, seen
// from the origin with nothing else drawn: a white quad just in front of
// the origin on +Z does not show, each face holds its sky pass.
TEST_F(ProbeFrameTest, TheDefaultReflectionIsCapturedFromTheSkyAlone)
{
    Shader* sky = LoadShader(SixPassSky().c_str());
    ASSERT_TRUE(sky && sky->IsSupported());
    Material* skyMaterial = MakeMaterial(sky);
    const int whiteRGB[3] = {255, 255, 255};
    MakeQuad("in the way", {0, 0, 1}, Quaternionf::Identity(), FlatMaterial(whiteRGB), m_Wall);
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_SkyboxMaterial = skyMaterial->GetInstanceID();
    settings->m_DefaultReflectionResolution = 16;
    SetGameManager(kManagerRenderSettings, settings.get());
    settings->Apply();
    ReflectionProbeManager& manager = GetReflectionProbeManager();
    RenderTexture* reflection = dynamic_object_cast<RenderTexture>(InstanceIDToObject(manager.GetDefaultReflection()));
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(reflection->GetDimension(), kTexDimCUBE);
    EXPECT_EQ(reflection->GetWidth(), 16);
    // Cube faces +X, -X, +Y, -Y, +Z, -Z show sky passes 2, 3, 4, 5, 0, 1.
    const int passOfFace[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        const int* c = kSkyPassColors[passOfFace[face]];
        for (const auto& texel : {std::array<int, 2>{8, 8}, std::array<int, 2>{2, 13}})
        {
            RenderTexture::SetActiveTarget(reflection, 0, face, 0, 0);
            const std::array<int, 4> got = ReadPixel(GetGfxDevice(), texel[0], texel[1]);
            EXPECT_TRUE(Near(got, {c[0], c[1], c[2], 255})) << "face " << face << ": " << ToString(got);
        }
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    // The default blend reads it.
    EXPECT_EQ(manager.GetDefaultBlend().cube0.m_ID, reflection->GetTextureID().m_ID);
    // A stored cube of its own wins over the capture.
    const int red[3] = {255, 0, 0};
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection = MakeSolidCubemap(red)->GetInstanceID();
    settings->Apply();
    EXPECT_EQ(manager.GetDefaultReflection(), settings->m_CustomReflection);
    SetGameManager(kManagerRenderSettings, nullptr);
    manager.SetDefaultReflection(0, 1.0f);
}

// A capture draws with the probe's shadow distance: the quality level's is
// swapped out while the faces render and given back afterwards.
TEST_F(ProbeFrameTest, ACaptureDrawsWithItsProbesShadowDistanceAndGivesTheOldOneBack)
{
    BuildColouredRoom(5.0f);
    ReflectionProbeHostServices& host = GetReflectionProbeHostServices();
    host.swapShadowDistance = &SwapShadowDistance;
    SetShadowQualityQuery(&ReadShadowQuality);
    struct Case
    {
        float quality, probe;
        int32_t slicing;
    };
    const Case cases[] = {
        {40.0f, 7.0f, kProbeWholeInOneFrame}, {0.0f, 25.0f, kProbeWholeInOneFrame}, {15.0f, 0.0f, kProbeFacePerStep}};
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe({0, 0, 0}, kProbeRealtimeSource, 1.0f);
        probe->shadowDistance = c.probe;
        s_ShadowDistance = c.quality;
        GetReflectionProbeManager().RenderProbe(*probe, c.slicing, 0, false);
        // A whole capture runs in one frame, a face per step in eight.
        for (int frame = 0; frame < (c.slicing == kProbeFacePerStep ? 8 : 1); ++frame)
        {
            s_ShadowDistancesRead.clear();
            GetReflectionProbeManager().RunQueue();
            // Between the steps the quality level's own distance stands.
            EXPECT_EQ(s_ShadowDistance, c.quality) << c.probe;
            // Every face drawn culled its lights with the probe's distance.
            for (float read : s_ShadowDistancesRead)
                EXPECT_EQ(read, c.probe) << c.probe;
            if (frame == 0)
            {
                EXPECT_FALSE(s_ShadowDistancesRead.empty()) << c.probe;
            }
        }
        EXPECT_TRUE(probe->rendered) << c.probe;
        DestroyGameObject(&probe->GetGameObject());
    }
    SetShadowQualityQuery(nullptr);
    host.swapShadowDistance = nullptr;
}
// A probe scheduled while the queue runs (here from inside a capture, as a
// script of the capture's camera would) is refused with the warning about
// recursive rendering, and nothing is queued for it.
ReflectionProbe* s_ScheduledInside = nullptr;
float ScheduleInsideCapture(float distance)
{
    if (s_ScheduledInside)
        GetReflectionProbeManager().RenderProbe(*s_ScheduledInside, kProbeWholeInOneFrame, 0, false);
    return distance;
}

TEST_F(ProbeFrameTest, AProbeScheduledWhileTheQueueRunsIsRefusedAsRecursive)
{
    BuildColouredRoom(5.0f);
    ReflectionProbe* probe = MakeProbe({0, 0, 0}, kProbeRealtimeSource, 1.0f);
    ReflectionProbe* inner = MakeProbe({1, 0, 0}, kProbeRealtimeSource, 1.0f);
    inner->GetGameObject().SetName("Inner");
    ReflectionProbeManager& m = GetReflectionProbeManager();
    m.RenderProbe(*probe, kProbeWholeInOneFrame, 0, false);
    ReflectionProbeHostServices& host = GetReflectionProbeHostServices();
    host.swapShadowDistance = &ScheduleInsideCapture;
    s_ScheduledInside = inner;
    LogCapture log;
    m.RunQueue();
    host.swapShadowDistance = nullptr;
    s_ScheduledInside = nullptr;
    EXPECT_NE(log.Take().find("Reflection Probe 'Inner' cannot schedule a refresh at this point. Recursive rendering "
                              "has been detected."),
              std::string::npos);
    EXPECT_TRUE(probe->rendered);
    EXPECT_FALSE(inner->capturePending);
    EXPECT_EQ(m.GetImmediateQueueSize(), 0u);
}

// A card probe at the origin, scaled (2, 1, 1), captures flat: from its near
// plane (z = 0.5) back along -Z, orthographic over world x in -2..2 and y in
// -1..1 (size = scale y, aspect = scale x / scale y) with its up axis turned
// over, so the 16 x 16 texture's upper rows hold world y < 0. Texel column c
// is world x = -2 + 4 (c + 0.5) / 16, row r world y = 1 - 2 (r + 0.5) / 16:
// (12, 4) is x 1.125, y 0.4375, inside the red quad (x 0..2, y 0..2 at
// z = -5); (4, 12) is x -0.875, y -0.5625, inside the green one (x -2..0,
// y -2..0); the other two corners are the black clear. The blue wall at
// z = 5, in front of the probe's forward axis, is never seen.
TEST_F(ProbeFrameTest, ACardProbeCapturesFlatBackAlongItsForwardAxisUpsideDown)
{
    const int red[3] = {255, 0, 0}, green[3] = {0, 255, 0}, blue[3] = {0, 0, 255};
    MakeQuad("red", {1, 1, -5}, Quaternionf::Identity(), FlatMaterial(red), m_Quad);
    MakeQuad("green", {-1, -1, -5}, Quaternionf::Identity(), FlatMaterial(green), m_Quad);
    MakeQuad("wall", {0, 0, 5}, Quaternionf::Identity(), FlatMaterial(blue), m_Wall);
    ReflectionProbe* probe = MakeProbe({0, 0, 0}, kProbeRealtimeSource, 1.0f);
    probe->shape = kProbeCardShape;
    probe->nearClip = 0.5f;
    probe->GetGameObject().GetTransformPtr()->SetLocalScale({2, 1, 1});
    ReflectionProbeManager& m = GetReflectionProbeManager();
    m.RenderProbe(*probe, kProbeWholeInOneFrame, 0, false);
    m.RunQueue();
    ASSERT_TRUE(probe->rendered);
    auto* texture = dynamic_cast<RenderTexture*>(InstanceIDToObject(probe->realtimeTexture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_EQ(texture->GetHeight(), 16);
    struct Texel
    {
        int x, y;
        std::array<int, 4> colour;
    };
    const Texel texels[] = {
        {12, 4, {255, 0, 0, 255}}, {4, 12, {0, 255, 0, 255}}, {12, 12, {0, 0, 0, 255}}, {4, 4, {0, 0, 0, 255}}};
    ASSERT_TRUE(RenderTexture::SetActiveTarget(texture, 0, -1, 0, 0));
    for (const Texel& t : texels)
    {
        const std::array<int, 4> got = ReadPixel(GetGfxDevice(), t.x, t.y);
        EXPECT_TRUE(Near(got, t.colour)) << t.x << "," << t.y << ": " << ToString(got);
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

// The projector's texture on the receivers: 2 x 2 texels, point sampled,
// texel (0, 0) red, (1, 0) green, (0, 1) blue, (1, 1) yellow; the shader
// reads orvex_Projector over the object-space vertex and leaves what falls
// outside the texture square alone.
const char* kDecal = R"(#! shader "ProjectorTest/Decal"
#! property _ShadowTex texture white
#! pass "DECAL"
#! zwrite off
#! ztest lequal
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform mat4 orvex_Projector;
varying vec4 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = orvex_Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _ShadowTex;
varying vec4 v_uv;
void main()
{
    vec2 t = v_uv.xy / v_uv.w;
    if (v_uv.w <= 0.0 || t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0)
        discard;
    gl_FragColor = texture2D(_ShadowTex, t);
}
#endif
)";

// The camera at (0, 0, -10) looks along +Z, orthographic over x and y in
// -5..5: world (x, y) is pixel ((x + 5) / 10, (y + 5) / 10) of the 64 x 64
// view. The floor, grey, spans x in -4.5..0 and y in -2.25..2.25; a white
// quad on layer 10 spans x in 0..3, y in -1.5..1.5; both at z = 0. The
// projector at (0, 0, -5) throws along +Z, orthographic, size 2, aspect 1.5:
// over x in -3..3 and y in -2..2, u = x / 6 + 1/2, v = y / 4 + 1/2.
TEST_F(ProbeFrameTest, AProjectorsTextureLandsOnTheFloorAndNotOnAnIgnoredLayer)
{
    Shader* decal = LoadShader(kDecal);
    ASSERT_TRUE(decal && decal->IsSupported());
    Texture2D* texture = CreateObjectStorage<Texture2D>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    const std::vector<ColorRGBA32> texels = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                             ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 0, 255)};
    texture->SetPixels32(0, texels.data(), int64_t(texels.size()));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    m_Assets.push_back(texture);
    Material* material = MakeMaterial(decal);
    material->SetTexture(FastPropertyName("_ShadowTex"), texture->GetInstanceID());
    // Drawn after the opaque receivers, within the opaque queues.
    material->SetCustomRenderQueue(2450);

    const int greyRGB[3] = {128, 128, 128}, whiteRGB[3] = {255, 255, 255};
    Mesh* floorMesh = NewMesh("quad", 4.5f);
    Mesh* sideMesh = NewMesh("quad", 3.0f);
    MakeQuad("floor", {-2.25f, 0, 0}, Quaternionf::Identity(), FlatMaterial(greyRGB), floorMesh);
    MakeQuad("ignored", {1.5f, 0, 0}, Quaternionf::Identity(), FlatMaterial(whiteRGB), sideMesh)
        ->GetGameObject()
        .SetLayer(10);
    Camera* camera = MakeCamera({0, 0, -10});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    GameObject* holder = MakeGameObject("Projector", {0, 0, -5});
    auto* projector = static_cast<Projector*>(AddComponent(*holder, &Projector::s_TypeRecord, nullptr, nullptr));
    projector->orthographic = true;
    projector->orthographicSize = 2.0f;
    projector->aspectRatio = 1.5f;
    projector->nearClip = 1.0f;
    projector->farClip = 20.0f;
    projector->ignoreLayers = 1u << 10;
    projector->material = material->GetInstanceID();

    struct Point
    {
        float x, y;
        std::array<int, 4> color;
    };
    const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255},
        grey{128, 128, 128, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    auto check = [&](const char* what, std::initializer_list<Point> points)
    {
        RenderFrame();
        for (const Point& p : points)
            EXPECT_TRUE(Near(PixelAt(p.x, p.y), p.color))
                << what << " at (" << p.x << ", " << p.y << "): " << ToString(PixelAt(p.x, p.y));
    };
    check("ignoring layer 10", {
                                   {-1.5f, -1.0f, red},  // u 0.25, v 0.25
                                   {-0.5f, -0.5f, red},  // u 0.42, v 0.375
                                   {-1.5f, 1.0f, blue},  // u 0.25, v 0.75
                                   {-4.0f, 0.25f, grey}, // u -0.17: beside the texture
                                   {-1.5f, 2.1f, grey},  // v 1.025: above it
                                   {1.5f, -1.0f, white}, // the ignored quad
                                   {1.5f, 1.0f, white},  //
                                   {4.0f, 0.25f, black}, // nothing there
                               });
    projector->ignoreLayers = 0;
    check("ignoring none", {
                               {1.5f, -1.0f, green}, // u 0.75, v 0.25
                               {1.5f, 1.0f, yellow}, // u 0.75, v 0.75
                               {-1.5f, -1.0f, red},  //
                           });
    // A projector on a layer the camera does not draw throws nothing.
    holder->SetLayer(11);
    camera->SetCullingMask(~(1u << 11));
    check("its layer not drawn", {{-1.5f, -1.0f, grey}, {1.5f, -1.0f, white}});
    camera->SetCullingMask(~0u);
    check("its layer drawn again", {{-1.5f, -1.0f, red}});
    // Nor does one without a material, or a disabled one.
    projector->material = 0;
    check("no material", {{-1.5f, -1.0f, grey}});
    projector->material = material->GetInstanceID();
    projector->SetEnabled(false);
    check("disabled", {{-1.5f, -1.0f, grey}});
}
// Blending two cubes into a third, level by level: A red, B green on every
// level; at t = 0.25 each level of the target is 0.75 A + 0.25 B =
// (191, 64, 0); t = 1.5 is taken as 1 (B alone). A target that makes its own
// mips is drawn at level 0 only (its chain then comes from the device).
TEST_F(ProbeFrameTest, CubeBlendMixesEveryLevelOfTwoCubes)
{
    s_CubeShaders[2] = LoadShader(ReadSourceFile("data/shaders/CubeBlend.shader").c_str());
    ASSERT_TRUE(s_CubeShaders[2] && s_CubeShaders[2]->IsSupported());
    GfxDevice& device = GetGfxDevice();
    RenderTexture* a = MakeCubeTexture(8, kRTFlagMipMap);
    RenderTexture* b = MakeCubeTexture(8, kRTFlagMipMap);
    RenderTexture* target = MakeCubeTexture(8, kRTFlagMipMap);
    EXPECT_FALSE(CubeBlend(a, b, target, 0.5f)); // no shader found yet
    SetShaderByNameFinder(&FindCubeShader);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    auto fill = [&](RenderTexture* t, const float color[4])
    {
        for (int mip = 0; mip < 4; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                ASSERT_TRUE(RenderTexture::SetActiveTarget(t, mip, face, 0, 0));
                device.SetViewport(RectInt{0, 0, 8 >> mip, 8 >> mip});
                device.Clear(kGfxClearColor, color, 1.0f, 0);
            }
    };
    fill(a, red);
    fill(b, green);
    fill(target, blue);
    auto at = [&](int mip, int face) { return TexelOf(target, 0, 0, mip, face); };
    ASSERT_TRUE(CubeBlend(a, b, target, 0.25f));
    for (int mip : {0, 1, 3})
        for (int face : {0, 5})
            EXPECT_TRUE(Near(at(mip, face), {191, 64, 0, 255}))
                << mip << " " << face << ": " << ToString(at(mip, face));
    ASSERT_TRUE(CubeBlend(a, b, target, 1.5f));
    EXPECT_TRUE(Near(at(2, 3), {0, 255, 0, 255})) << ToString(at(2, 3));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    SetShaderByNameFinder(nullptr);
}

// The skyboxes of the data: a camera at the origin clearing with the scene's
// sky looks down each axis. The six-sided sky shows the texture of the face
// it looks at (its passes +Z, -Z, +X, -X, +Y, -Y); at the tint's neutral 0.5
// and exposure 1 a texel shows as it is, at exposure 0.5 half as bright
// (200 -> 100). The cube sky shows its map along every direction.
TEST_F(ProbeFrameTest, TheSixSidedAndCubeSkiesShowTheirTexturesAroundTheCamera)
{
    Shader* sixSided = LoadShader(ReadSourceFile("data/shaders/Skybox6Sided.shader").c_str());
    Shader* cubeSky = LoadShader(ReadSourceFile("data/shaders/SkyboxCubemap.shader").c_str());
    ASSERT_TRUE(sixSided && sixSided->IsSupported() && cubeSky && cubeSky->IsSupported());
    const char* const textures[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
    const int colours[6][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {200, 0, 200}, {0, 200, 200}};
    Material* faces = MakeMaterial(sixSided);
    for (int f = 0; f < 6; ++f)
    {
        Texture2D* t = CreateObjectStorage<Texture2D>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(t);
        t->Reset();
        ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        const ColorRGBA32 c(uint8_t(colours[f][0]), uint8_t(colours[f][1]), uint8_t(colours[f][2]), 255);
        const std::vector<ColorRGBA32> texels(4, c);
        t->SetPixels32(0, texels.data(), int64_t(texels.size()));
        t->SetWrapMode(1);
        t->Apply(false, false);
        m_Assets.push_back(t);
        faces->SetTexture(FastPropertyName(textures[f]), t->GetInstanceID());
    }
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_SkyboxMaterial = faces->GetInstanceID();
    SetGameManager(kManagerRenderSettings, settings.get());
    Camera* camera = MakeCamera({0, 0, 0});
    camera->SetFov(60.0f);
    camera->SetClearFlags(kCameraClearSkybox);
    Transform* eye = camera->GetGameObject().GetTransformPtr();
    struct View
    {
        const char* what;
        Vector3f axis;
        float degrees;
        int face;
    };
    // About Y by +90 degrees the camera looks down +X, by -90 down -X; about
    // X by -90 up (+Y), by +90 down (-Y).
    const View views[] = {
        {"+Z", {0, 1, 0}, 0.0f, 0},   {"-Z", {0, 1, 0}, 180.0f, 1}, {"+X", {0, 1, 0}, 90.0f, 2},
        {"-X", {0, 1, 0}, -90.0f, 3}, {"+Y", {1, 0, 0}, -90.0f, 4}, {"-Y", {1, 0, 0}, 90.0f, 5},
    };
    for (const View& v : views)
    {
        eye->SetRotation(AxisAngleToQuaternion(v.axis, v.degrees * kPi / 180.0f));
        RenderFrame();
        const int* c = colours[v.face];
        EXPECT_TRUE(Near(Centre(), {c[0], c[1], c[2], 255})) << v.what << ": " << ToString(Centre());
    }
    faces->SetFloat(FastPropertyName("_Exposure"), 0.5f);
    eye->SetRotation(Quaternionf::Identity());
    RenderFrame();
    EXPECT_TRUE(Near(Centre(), {100, 0, 0, 255})) << ToString(Centre());

    // The cube sky: a grey map (100) everywhere, doubled by a tint of 1: 200.
    const int grey[3] = {100, 100, 100};
    Material* round = MakeMaterial(cubeSky);
    round->SetTexture(FastPropertyName("_Tex"), MakeSolidCubemap(grey)->GetInstanceID());
    round->SetColor(FastPropertyName("_Tint"), ColorRGBAf(1, 1, 1, 1));
    settings->m_SkyboxMaterial = round->GetInstanceID();
    for (const View& v : views)
    {
        eye->SetRotation(AxisAngleToQuaternion(v.axis, v.degrees * kPi / 180.0f));
        RenderFrame();
        EXPECT_TRUE(Near(Centre(), {200, 200, 200, 255})) << v.what << ": " << ToString(Centre());
    }
    SetGameManager(kManagerRenderSettings, nullptr);
}
} // namespace

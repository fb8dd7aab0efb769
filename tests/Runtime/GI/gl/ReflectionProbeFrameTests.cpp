// Cube capture and reflection probes on the real OpenGL ES device
// (llvmpipe): six coloured quads around a camera rendered into the faces of
// a cube, and a reflective quad that shows the faces its probes captured,
// blended as the probe manager weighs them. Pixels read back against
// hand-worked values.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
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
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec3 v_normal;
varying vec3 v_world;
void main()
{
    vec4 world = orvex_ObjectToWorld * _glesVertex;
    gl_Position = orvex_MatrixVP * world;
    v_normal = mat3(orvex_ObjectToWorld) * _glesNormal;
    v_world = world.xyz;
}
#endif
#ifdef FRAGMENT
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

GfxDevice* s_Device = nullptr;
GfxDevice* TestFactory()
{
    return s_Device;
}
int32_t ScreenSize()
{
    return kBackBufferSize;
}

class ProbeFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitializeJobSystem(2);
        EnsureShaderTestRuntime();
        for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord, &RenderTexture::s_TypeRecord,
                              &Cubemap::s_TypeRecord, &GameManager::s_TypeRecord, &LevelGameManager::s_TypeRecord})
            if (TypeRegistry::FindByClassID(r->classID) != r)
                TypeRegistry::RegisterType({r});
        RegisterTexturesModule();
        RegisterCameraModule();
        RegisterGIModule();
        EnsureMaterialClassesRegistered();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        s_Device = CreateTestDeviceGLES(11);
        if (!s_Device)
            return;
        SetGfxDeviceFactory(TestFactory);
        ASSERT_TRUE(CreateGfxDevice());
        InitBuiltinTextures();
        InitGlobalShaderPassContext();
        // The captures render through temporaries.
        CreateTempRenderTexturePool();
        SetMaterialShaderLink(nullptr);
        InstallShaderAssetMaterialLink();
        CameraHostServices& host = GetCameraHostServices();
        host.screenWidth = &ScreenSize;
        host.screenHeight = &ScreenSize;
    }
    static void TearDownTestSuite()
    {
        if (s_Device)
        {
            DestroyTempRenderTexturePool();
            CleanupBuiltinTextures();
            SetMaterialShaderLink(nullptr);
            CleanupGlobalShaderPassContext();
            GetMeshVertexFormatManager().ForgetDeclarations();
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
            s_Device = nullptr;
        }
        StopCameraModule();
        ShutdownJobSystem();
    }
    void SetUp() override
    {
        if (!s_Device)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        m_Flat = LoadShader(kFlat);
        ASSERT_TRUE(m_Flat && m_Flat->IsSupported());
        m_Quad = NewMesh("quad", 2.0f);
        m_Wall = NewMesh("quad", 20.0f);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Objects.clear();
        for (Object* o : m_Assets)
            Object::DestroyObject(o);
        m_Assets.clear();
        m_Shaders.clear();
    }

    Shader* LoadShader(const char* text)
    {
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("c.assets"), text, "test.shader", 0, error);
        EXPECT_NE(written, nullptr) << error;
        if (!written)
            return nullptr;
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        Object::AssignNewInstanceID(shader.get());
        ReadObject(*shader, WriteObject(*written));
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Shaders.push_back(std::move(shader));
        return m_Shaders.back().get();
    }
    Mesh* NewMesh(const char* kind, float size)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(mesh);
        MeshShapeDesc desc;
        desc.kind = kind;
        desc.size = size;
        std::string error;
        EXPECT_TRUE(BuildMeshShape(*mesh, desc, error)) << error;
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        m_Assets.push_back(mesh);
        return mesh;
    }
    GameObject* MakeGameObject(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(position);
        m_Objects.push_back(go);
        return go;
    }
    MeshRenderer* MakeQuad(const char* name, const Vector3f& position, const Quaternionf& rotation, Material* material,
                           Mesh* mesh)
    {
        GameObject* go = MakeGameObject(name, position);
        go->GetTransformPtr()->SetRotation(rotation);
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialInstanceID(material->GetInstanceID(), 0);
        auto* filter = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }
    Material* FlatMaterial(const int rgb[3])
    {
        Material* m = Material::CreateMaterial(m_Flat, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1));
        m_Assets.push_back(m);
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
        GameObject* eye = MakeGameObject("Eye", position);
        auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetFar(100.0f);
        camera->SetNear(0.1f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
    RenderTexture* MakeCubeTexture(int32_t size)
    {
        RenderTexture* t = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
        Object::AssignNewInstanceID(t);
        t->Reset();
        RenderTextureDesc desc;
        desc.width = desc.height = size;
        desc.depthFormat = 0;
        desc.dimension = kTexDimCUBE;
        desc.flags = 0;
        t->SetRenderTextureDesc(desc);
        t->AwakeAfterLoad(kAwakeCreatedFromCode);
        m_Assets.push_back(t);
        return t;
    }
    // A 4 x 4 cube map every face of which is `rgb`.
    Cubemap* MakeSolidCubemap(const int rgb[3])
    {
        Cubemap* cube = CreateObjectStorage<Cubemap>(kMemTexture, kCreateObjectDefault);
        Object::AssignNewInstanceID(cube);
        cube->Reset();
        EXPECT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1));
        cube->UnshareTextureData();
        for (int face = 0; face < 6; ++face)
        {
            uint8_t* p = cube->GetSharedData()->GetImageData(face, 0);
            for (int i = 0; i < 16; ++i)
                for (int c = 0; c < 4; ++c)
                    p[i * 4 + c] = uint8_t(c < 3 ? rgb[c] : 255);
        }
        cube->UploadToGPU();
        m_Assets.push_back(cube);
        return cube;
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
        Material* mirror = Material::CreateMaterial(LoadShader(kReflective), 0);
        m_Assets.push_back(mirror);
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

    std::vector<ObjectPtr<Shader>> m_Shaders;
    Shader* m_Flat = nullptr;
    Mesh* m_Quad = nullptr;
    Mesh* m_Wall = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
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
    const Refusal refusals[] = {
        {locked, "Unable to render to cubemap, make sure it's marked as'Readable'"},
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
} // namespace

// The deferred shading and light pre-pass paths on the real OpenGL ES device
// (llvmpipe), with the project's own lit shader and deferred shaders from
// data/shaders: the same lights give the pixels the forward path gives,
// shadows included, the G-buffer holds the surfaces, a mixed light leaves out
// what has baked lighting, a device without the paths draws forward, and the
// lit shader's vertex-lit sub-shader takes its lights per vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredReceiverDepth.h"
#include "engine/camera/renderloops/DeferredReflections.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/LegacyDeferredLighting.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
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
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/MetalFrameDevice.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
using namespace frametest;

// A floor whose G-buffer pass writes a specular colour of 0.5 (and no light
// of its own): what the reflections add shows alone. Its forward pass puts
// it into the camera's depth texture, which the reflections read.
const char* const kSpecularFloor = R"(#! shader "DeferredTest/SpecularFloor"
#! pass "BASE"
#! tag LightMode ForwardBase
)" FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT R"(#! pass "DEFERRED"
#! tag LightMode Deferred
#! keywords
#! keywords ORVEX_HDR_ON
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec3 v_normal;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_normal = (orvex_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec3 v_normal;
layout(location = 0) out vec4 gbuffer0;
layout(location = 1) out vec4 gbuffer1;
layout(location = 2) out vec4 gbuffer2;
layout(location = 3) out vec4 gbuffer3;
void main()
{
    gbuffer0 = vec4(0.8, 0.8, 0.8, 1.0);
    gbuffer1 = vec4(0.5, 0.5, 0.5, 0.0);
    gbuffer2 = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);
#ifdef ORVEX_HDR_ON
    gbuffer3 = vec4(0.0, 0.0, 0.0, 1.0);
#else
    gbuffer3 = vec4(1.0);
#endif
}
#endif
)";

Shader* s_ReflectionsShader = nullptr;
Shader* s_DepthNormalsShader = nullptr;
Shader* s_DeferredShader = nullptr;
Shader* s_BlitShader = nullptr;
Shader* s_StencilShader = nullptr;
Shader* s_LegacyShader = nullptr;
std::vector<Mesh*> s_VolumeMeshes;
std::vector<ObjectPtr<Shader>> s_SuiteShaders;
const char* const kVolumeNames[] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx"};
Mesh* VolumeMesh(const char* name)
{
    for (size_t i = 0; i < s_VolumeMeshes.size(); ++i)
        if (std::string(name) == kVolumeNames[i])
            return s_VolumeMeshes[i];
    return nullptr;
}

// The paths compared: forward, the light pre-pass and deferred shading.
constexpr int32_t kPaths[] = {1, 2, 3};
// The deferred paths keep light as 2^-light in 8 bits: one step there is
// within 0.6 % of the light, and the normals within 1 / 255 per axis.
constexpr int kDeferredTolerance = 4;

// The render texture a global texture of the last render names; null when
// there is none.
RenderTexture* GlobalRenderTexture(const char* name)
{
    TextureID id;
    int32_t dimension = 0;
    if (!GetGlobalShaderPassContext().properties.GetTexture(FastPropertyName(name), &id, &dimension))
        return nullptr;
    return dynamic_object_cast<RenderTexture>(Texture::FindTextureByID(id));
}

class DeferredFrameTest : public FrameTest
{
protected:
    static void SetUpTestSuite() { StartSuite(LitEngineStart(ORVEX_SOURCE_DIR)); }
    static void StartSuite(const EngineStart& start)
    {
        StartEngine(start);
        if (!s_Device)
            return;
        // The builtin blit and stencil-mark materials hold their shaders for
        // the process: these two are loaded once.
        s_StencilShader = LoadSuiteShader("InternalStencilWrite.shader");
        // The deferred cameras' intermediate target reaches the screen through the blit.
        s_BlitShader = LoadSuiteShader("BlitCopy.shader");
        ASSERT_TRUE(s_StencilShader && s_BlitShader);
        SetShaderByNameFinder(
            [](const CoreString& name)
            {
                return name == "Hidden/BlitCopy"                ? s_BlitShader
                       : name == "Hidden/Internal-StencilWrite" ? s_StencilShader
                                                                : nullptr;
            });
    }
    static void TearDownTestSuite()
    {
        SetShaderByNameFinder(nullptr);
        // The engine's blit and stencil-mark materials name the suite's two
        // shaders, which go with it: the next suite's engine makes its own.
        ForgetBlitMaterials();
        ReleaseStencilWriteMaterial();
        s_SuiteShaders.clear();
        if (s_Device)
        {
            CleanupDeferredShadingMaterial();
            CleanupLegacyDeferredMaterial();
        }
        StopEngine();
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_Diffuse = LoadShaderFile("Diffuse.shader");
        s_DeferredShader = LoadShaderFile("DeferredShading.shader");
        s_LegacyShader = LoadShaderFile("LegacyDeferredLighting.shader");
        ASSERT_TRUE(m_Diffuse && m_Diffuse->IsSupported());
        ASSERT_TRUE(s_DeferredShader && s_DeferredShader->IsSupported());
        ASSERT_TRUE(s_LegacyShader && s_LegacyShader->IsSupported());
        SetDeferredShadingShaderGetter([] { return s_DeferredShader; });
        SetLegacyDeferredShaderGetter([] { return s_LegacyShader; });
        for (const char* kind : {"icosahedron", "icosphere", "pyramid", "cube"})
            s_VolumeMeshes.push_back(NewMesh(kind, std::string(kind) == "pyramid" ? 1.0f : 2.0f));
        SetLightVolumeMeshGetter(&VolumeMesh);
        // The G-buffer, the light buffers, the cameras' depth and the
        // deferred cameras' intermediate target come from the pool.
        CreateTempRenderTexturePool();
        m_Quad = NewMesh("quad", 8.0f);
        m_Camera = MakePerspectiveCamera("Eye", {0, 0, -10});
    }
    void TearDown() override
    {
        SetDeferredReflectionsShaderGetter(nullptr);
        StopShadows();
        // The collection's material names this test's collector shader.
        CleanupShadowRendering();
        // The paths' builtin materials name this test's shaders, which go
        // with it: the next test makes its own.
        CleanupDeferredShadingMaterial();
        CleanupLegacyDeferredMaterial();
        if (ReflectionProbeManager* m = GetReflectionProbeManagerPtr())
            m->SetDefaultReflection(0, 1.0f);
        SetDeferredShadingShaderGetter(nullptr);
        SetLegacyDeferredShaderGetter(nullptr);
        SetLightVolumeMeshGetter(nullptr);
        s_VolumeMeshes.clear();
        // Every target the paths borrowed went back.
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        {
            EXPECT_EQ(pool->GetInUseCount(), 0u);
        }
        DestroyTempRenderTexturePool();
        m_Assets.insert(m_Assets.end(), m_Textures.begin(), m_Textures.end());
        m_Textures.clear();
        FrameTest::TearDown();
    }

    // A shader of data/shaders, read as the player reads it.
    static ObjectPtr<Shader> ReadShaderFile(const char* file)
    {
        return ReadShader(ReadSourceFile(std::string("data/shaders/") + file).c_str(), file);
    }
    static Shader* LoadSuiteShader(const char* file)
    {
        ObjectPtr<Shader> shader = ReadShaderFile(file);
        if (!shader)
            return nullptr;
        s_SuiteShaders.push_back(std::move(shader));
        return s_SuiteShaders.back().get();
    }
    Shader* LoadShaderFile(const char* file)
    {
        return LoadShader(ReadSourceFile(std::string("data/shaders/") + file).c_str());
    }
    // A floor facing the camera (normal (0, 0, -1)) in the lit shader, albedo 0.8.
    MeshRenderer* MakeFloor(const Vector3f& position, Mesh* mesh = nullptr, Shader* shader = nullptr)
    {
        Material* m = MakeMaterial(shader ? shader : m_Diffuse);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
        return MakeMeshObject("Floor", position, mesh ? mesh : m_Quad, m);
    }
    // A floor of `material` (shared between floors, so that they can batch).
    static MeshRenderer* AddFloorWith(GameObject& go, Material& material, Mesh& mesh)
    {
        return AddMeshRenderer(go, &mesh, &material);
    }
    void RenderFrame(int32_t path)
    {
        m_Camera->SetRenderingPath(path);
        FrameTest::RenderFrame();
    }
    // The pixel of a global texture the last render published.
    static std::array<int, 4> GlobalTexturePixel(const char* name, float x, float y)
    {
        RenderTexture* texture = GlobalRenderTexture(name);
        if (!texture)
            return {-1, -1, -1, -1};
        RenderTexture::SetActiveTarget(texture, 0, -1, 0, 0);
        const std::array<int, 4> pixel = PixelAt(x, y);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return pixel;
    }
    // The bound target's every pixel.
    static std::vector<uint8_t> CaptureCurrentTarget()
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(CaptureFrame(pixels));
        return pixels;
    }
    // Every texel of a global texture the last render published.
    static std::vector<uint8_t> GlobalTextureBytes(const char* name)
    {
        RenderTexture* texture = GlobalRenderTexture(name);
        if (!texture)
            return {};
        RenderTexture::SetActiveTarget(texture, 0, -1, 0, 0);
        std::vector<uint8_t> pixels = CaptureCurrentTarget();
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return pixels;
    }

    // The deferred reflections with their shader, and a floor of specular
    // 0.5 that shows them alone.
    Shader* UseDeferredReflections()
    {
        s_ReflectionsShader = LoadShaderFile("DeferredReflections.shader");
        EXPECT_TRUE(s_ReflectionsShader && s_ReflectionsShader->IsSupported());
        SetDeferredReflectionsShaderGetter([] { return s_ReflectionsShader; });
        return LoadShader(kSpecularFloor);
    }
    // A 4 x 4 cube map every face of which is `rgb`.
    Cubemap* SolidCube(int r, int g, int b)
    {
        const int rgb[3] = {r, g, b};
        return MakeSolidCubemap(rgb);
    }
    // A probe of `cube` with its box at `centre`, no blend distance.
    ReflectionProbe* MakeBoxProbe(const Vector3f& centre, const Vector3f& size, Cubemap* cube)
    {
        GameObject* go = MakeGameObject("Probe", centre);
        auto* probe =
            static_cast<ReflectionProbe*>(AddComponent(*go, &ReflectionProbe::s_TypeRecord, nullptr, nullptr));
        probe->source = kProbeCustomSource;
        probe->customTexture = cube->GetInstanceID();
        probe->boxSize = size;
        probe->fadeDistance = 0.0f;
        probe->intensity = 1.0f;
        GetReflectionProbeManager().RebuildCullingData();
        return probe;
    }
    // The shadowed scene (a white floor, the quad of 8 at z = 0 facing the
    // camera, under a white cube of 2 centred at (0, 0, -3)) in the lit
    // shader. The forward path's pixels are the measure: each case renders
    // forward first, then by the light pre-pass and by deferred shading, and
    // every path must give the values worked out by hand.
    void SetUpShadowScene()
    {
        Shader* collector = LoadShaderFile("ScreenSpaceShadows.shader");
        ASSERT_TRUE(collector && collector->IsSupported());
        UseShadows(collector);
        MakeShadowScene(m_Diffuse);
    }
    // An object of `mesh` in the lit shader, white.
    MeshRenderer* MakeWhite(const char* name, const Vector3f& position, Mesh* mesh)
    {
        MeshRenderer* renderer = MakeFloor(position, mesh);
        m_Materials.back()->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
        renderer->GetGameObject().SetName(name);
        return renderer;
    }
    struct Probe
    {
        float x, y;
        int value;
    };
    // Every path against the values worked out, and the deferred paths
    // against the forward path's own pixels. `scale` maps the probes' floor
    // points to the view (a perspective camera shows the floor smaller).
    void ExpectEveryPathGives(const char* what, const std::vector<Probe>& probes, float scale = 1.0f)
    {
        std::vector<std::array<int, 4>> forward;
        for (int32_t path : kPaths)
        {
            RenderFrame(path);
            for (size_t i = 0; i < probes.size(); ++i)
            {
                const Probe& p = probes[i];
                const std::array<int, 4> got = PixelAt(p.x * scale, p.y * scale);
                if (path == 1)
                    forward.push_back(got);
                EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, path == 1 ? 3 : kDeferredTolerance))
                    << what << " path " << path << " at (" << p.x << ", " << p.y << "): " << ToString(got);
                EXPECT_TRUE(Near(got, forward[i], kDeferredTolerance))
                    << what << " path " << path << " at (" << p.x << ", " << p.y << "): " << ToString(got)
                    << " against forward " << ToString(forward[i]);
            }
            // Maps, masks and targets are back in the pool once the camera is done.
            EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << what << " path " << path;
        }
    }

    Shader* m_Diffuse = nullptr;
    Mesh* m_Quad = nullptr;
    Camera* m_Camera = nullptr;
    // Render textures a test makes, destroyed with its other assets.
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(DeferredFrameTest, TheDeferredPathsLightTheFloorAsTheForwardPathDoes)
{
    MakeFloor({0, 0, 0});
    struct Probe
    {
        float x, y;
        int value;
    };
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f position;
        float degrees; // directional: from the normal; spot: its angle
        float range;
        float intensity;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // White, intensity 0.5, 60 degrees from the normal, albedo 0.8:
        // 0.8 x 0.5 x 0.5 = 0.2, 51 of 255, everywhere on the floor.
        {"directional", kLightDirectional, {0, 0, -5}, 60.0f, 10.0f, 0.5f, {{0, 0, 51}, {-3, 2, 51}}},
        // Range 10 at 2 units in front of the centre: 1 / (1 + 25 x 4 / 100)
        // = 0.5 on albedo 0.8: 102. At (2.1, 0) from a light at (0, 0, -2):
        // d^2 = 8.41, fade 1 / (1 + 25 x 0.0841) = 0.322, cosine 2 / 2.9 =
        // 0.690: 0.8 x 0.222 = 0.178, 45 (the probe's pixel centre is 0.02
        // nearer: within a unit).
        {"point at 2", kLightPoint, {0, 0, -2}, 0.0f, 10.0f, 1.0f, {{0, 0, 102}, {2.1f, 0, 45}}},
        // At 4 units: 1 / (1 + 25 x 16 / 100) = 0.2: 0.16, 41.
        {"point at 4", kLightPoint, {0, 0, -4}, 0.0f, 10.0f, 1.0f, {{0, 0, 41}}},
        // Range 3 at 1 unit: its volume lies between the near and far planes,
        // so the deferred paths mark it in the stencil first. The centre
        // 1 / (1 + 25 / 9) = 0.265, 0.212: 54; at 2.1 d^2 = 5.41, fade
        // 1 / (1 + 25 x 5.41 / 9) = 0.0624, cosine 0.430: 0.0215, 5; at 3.5
        // past the range the forward pass still adds 0.8 x 0.0264 x 0.275 =
        // 0.006 (1.5), the deferred volume nothing.
        {"small point", kLightPoint, {0, 0, -1}, 0.0f, 3.0f, 1.0f, {{0, 0, 54}, {2.1f, 0, 5}, {3.5f, 0, 1}}},
        // A 60 degree spot of range 20 at (0, 0, -4) looking at the floor:
        // the centre 0.8 x 1 / (1 + 25 x 16 / 400) = 0.4, 102; at 1.5 the
        // cookie is full (radius 0.65), fade 0.467, cosine 0.936: 89; at 3
        // outside the cone: black.
        {"spot", kLightSpot, {0, 0, -4}, 60.0f, 20.0f, 1.0f, {{0, 0, 102}, {1.5f, 0, 89}, {3.0f, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        Light* light = MakeLight(c.type, c.position, c.range, c.intensity);
        if (c.type == kLightDirectional)
            light->GetGameObject().GetTransformPtr()->SetRotation(
                AxisAngleToQuaternion({1, 0, 0}, c.degrees * 3.14159265f / 180.0f));
        if (c.type == kLightSpot)
            light->SetSpotAngle(c.degrees);
        for (int32_t path : kPaths)
        {
            RenderFrame(path);
            for (const Probe& p : c.probes)
            {
                const std::array<int, 4> got = PixelAt(p.x, p.y);
                EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, path == 1 ? 4 : kDeferredTolerance))
                    << c.name << " path " << path << " at (" << p.x << ", " << p.y << "): " << ToString(got);
            }
        }
        DestroyLight(light);
    }
}

TEST_F(DeferredFrameTest, APerspectiveCameraRebuildsEachPixelsPositionFromDepth)
{
    // The floor 10 units ahead of a 60 degree camera, a point light at 2
    // units over its centre: 102 there, and at (2.1, 0) 45 as above; the
    // position comes back from the depth through the inverse projection.
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    MakeFloor({0, 0, 0});
    MakeLight(kLightPoint, {0, 0, -2}, 10.0f);
    // 64 pixels span 2 x 10 tan 30 = 11.55 units at the floor.
    const float unit = kBackBufferSize / 11.547f;
    for (int32_t path : kPaths)
    {
        RenderFrame(path);
        const std::array<int, 4> centre = ReadPixel(GetGfxDevice(), kBackBufferSize / 2, kBackBufferSize / 2);
        EXPECT_TRUE(Near(centre, {102, 102, 102, 255}, kDeferredTolerance)) << path << ": " << ToString(centre);
        const std::array<int, 4> side =
            ReadPixel(GetGfxDevice(), int(kBackBufferSize / 2 + 2.1f * unit), kBackBufferSize / 2);
        EXPECT_TRUE(Near(side, {45, 45, 45, 255}, kDeferredTolerance)) << path << ": " << ToString(side);
    }
}

TEST_F(DeferredFrameTest, TheGBufferHoldsAlbedoNormalAndTheGatheredLight)
{
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    MakeSun(60.0f, 0.5f);
    RenderFrame(3);
    // On the floor: albedo 0.8 (204) with occlusion 1; no specular; the
    // normal (0, 0, -1) as (0.5, 0.5, 0); the light 0.2 as 2^-0.2 = 0.871
    // (222), the ambient being black (2^0 = 1 before the light).
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", 0, 0), {204, 204, 204, 255}, 1))
        << "_CameraGBufferTexture0"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture0", 0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture1", 0, 0), {0, 0, 0, 0}, 1))
        << "_CameraGBufferTexture1"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture1", 0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture2", 0, 0), {128, 128, 0, 255}, 1))
        << "_CameraGBufferTexture2"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture2", 0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture3", 0, 0), {222, 222, 222, 255}, 2))
        << "_CameraGBufferTexture3"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture3", 0, 0));
    // Past the floor's edge (2 units) nothing was drawn: the clear.
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", 3.5f, 0), {0, 0, 0, 0}, 1))
        << "_CameraGBufferTexture0"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture0", 3.5f, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture2", 3.5f, 0), {0, 0, 0, 0}, 1))
        << "_CameraGBufferTexture2"
        << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture2", 3.5f, 0));
    // The light pre-pass path's normals (no specular power) and its light
    // buffer, which holds the light without the albedo: 0.5 x cos 60 = 0.25
    // as 2^-0.25 = 0.841 (214) where the sun lights the floor, white (no
    // light) past it.
    RenderFrame(2);
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraNormalsTexture", 0, 0), {128, 128, 0, 0}, 1))
        << ToString(GlobalTexturePixel("_CameraNormalsTexture", 0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_LightBuffer", 0, 0), {214, 214, 214, 255}, 2))
        << ToString(GlobalTexturePixel("_LightBuffer", 0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_LightBuffer", 3.5f, 0), {255, 255, 255, 255}, 1))
        << ToString(GlobalTexturePixel("_LightBuffer", 3.5f, 0));
    // And the final pass left the camera's background there.
    RenderFrame(3);
    EXPECT_TRUE(Near(PixelAt(3.5f, 0), {0, 0, 0, 255}, 1)) << ToString(PixelAt(3.5f, 0));
    EXPECT_TRUE(Near(PixelAt(0, 0), {51, 51, 51, 255}, kDeferredTolerance)) << ToString(PixelAt(0, 0));
}

TEST_F(DeferredFrameTest, ALightLeavesOutTheLayersItsMaskExcludes)
{
    // Two floors side by side, the right one on layer 9 which the sun's
    // mask leaves out: a stencil bit of its own keeps the sun off it.
    MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f));
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f))->GetGameObject().SetLayer(9);
    Light* sun = MakeSun(60.0f, 0.5f);
    sun->SetCullingMask(~(1u << 9));
    for (int32_t path : kPaths)
    {
        RenderFrame(path);
        EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {51, 51, 51, 255}, kDeferredTolerance))
            << path << ": " << ToString(PixelAt(-2.5f, 0));
        EXPECT_TRUE(Near(PixelAt(2.5f, 0), {0, 0, 0, 255}, kDeferredTolerance))
            << path << ": " << ToString(PixelAt(2.5f, 0));
    }
}

TEST_F(DeferredFrameTest, ADeviceWithoutThePathsDrawsForward)
{
    GraphicsCaps& caps = GetGfxCaps();
    const bool savedShading = caps.renderPath3Supported, savedLighting = caps.renderPath2Supported;
    ASSERT_TRUE(savedShading && savedLighting) << "llvmpipe offers both deferred paths";
    struct Case
    {
        const char* name;
        bool shading, lighting;
        int32_t asShading;  // what path 3 becomes
        int32_t asLighting; // what path 2 becomes
    };
    // (A device with three render targets has deferred lighting only; one
    // without depth textures neither.)
    const Case cases[] = {
        {"both paths", true, true, 3, 2},
        {"deferred lighting only", false, true, 1, 2},
        {"neither", false, false, 1, 1},
    };
    MakeFloor({0, 0, 0});
    MakeSun(60.0f, 0.5f);
    for (const Case& c : cases)
    {
        caps.renderPath3Supported = c.shading;
        caps.renderPath2Supported = c.lighting;
        m_Camera->SetRenderingPath(3);
        EXPECT_EQ(m_Camera->GetRenderingPath(), c.asShading) << c.name;
        m_Camera->SetRenderingPath(2);
        EXPECT_EQ(m_Camera->GetRenderingPath(), c.asLighting) << c.name;
        // Whichever path draws, the floor takes the sun: 51.
        for (int32_t path : {2, 3})
        {
            RenderFrame(path);
            EXPECT_TRUE(Near(PixelAt(0, 0), {51, 51, 51, 255}, kDeferredTolerance))
                << c.name << " path " << path << ": " << ToString(PixelAt(0, 0));
        }
    }
    caps.renderPath3Supported = savedShading;
    caps.renderPath2Supported = savedLighting;
}

TEST_F(DeferredFrameTest, AnObjectWithoutDeferredPassesIsDrawnForwardAfterThePath)
{
    // A shader with a forward base pass only: the paths hand the object
    // back and the forward loop lights it (51 from the sun as above).
    const char* kForwardOnly = R"(#! shader "DeferredTest/ForwardOnly"
#! property _Color color 0.8 0.8 0.8 1
#! pass "BASE"
#! tag LightMode ForwardBase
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
)";
    Shader* shader = LoadShader(kForwardOnly);
    ASSERT_NE(shader, nullptr);
    MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f), shader);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    MakeSun(60.0f, 0.5f);
    for (int32_t path : {2, 3})
    {
        RenderFrame(path);
        EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {51, 51, 51, 255}, 3)) << path << ": " << ToString(PixelAt(-2.5f, 0));
        EXPECT_TRUE(Near(PixelAt(2.5f, 0), {51, 51, 51, 255}, kDeferredTolerance))
            << path << ": " << ToString(PixelAt(2.5f, 0));
    }
}

TEST_F(DeferredFrameTest, ACameraAskingForItClearsTheDeferredStencilMarksBeforeItsForwardObjects)
{
    // A red overlay in front of everything, drawn after the paths only where
    // the stencil is 0. The deferred paths mark the floor's pixels (bit 7);
    // the background keeps 0, and the forward path writes no stencil.
    const char* kWhereStencilIsZero = R"(#! shader "DeferredTest/WhereStencilIsZero"
#! property _Color color 1 0 0 1
#! pass "MAIN"
#! ztest always
#! zwrite off
#! stencil 0 equal keep 255 0
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;
    Shader* overlay = LoadShader(kWhereStencilIsZero);
    ASSERT_NE(overlay, nullptr);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    MakeSun(60.0f, 0.5f);
    Material* red = MakeMaterial(overlay);
    red->SetCustomRenderQueue(3000);
    MakeMeshObject("Overlay", {0, 0, -1.0f}, NewMesh("quad", 12.0f), red);
    const std::array<int, 4> kRed = {255, 0, 0, 255};
    struct Case
    {
        int32_t path;
        bool clearStencil;
        bool floorShows; // through the overlay, at the floor
    };
    const Case cases[] = {{1, false, false}, {2, false, true}, {3, false, true}, {2, true, false}, {3, true, false}};
    for (const Case& c : cases)
    {
        m_Camera->SetClearStencilAfterLightingPass(c.clearStencil);
        RenderFrame(c.path);
        const std::array<int, 4> floor = PixelAt(2.5f, 0), background = PixelAt(-2.5f, 0);
        if (c.floorShows)
            EXPECT_TRUE(Near(floor, {51, 51, 51, 255}, kDeferredTolerance))
                << "path " << c.path << " clear " << c.clearStencil << ": " << ToString(floor);
        else
            EXPECT_TRUE(Near(floor, kRed, 1))
                << "path " << c.path << " clear " << c.clearStencil << ": " << ToString(floor);
        EXPECT_TRUE(Near(background, kRed, 1)) << "path " << c.path << ": " << ToString(background);
    }
}

// The G-buffer (or the light pre-pass path's normals pass) leaves the
// mirror sign of the last node it drew (a floor mirrored in x: -1) on the
// device; both deferred paths set it back to 1 for what comes after. A blit
// before the transparent objects shows the sign: green for 1, red for -1.
// Right after the G-buffer or the normals it is still -1.
TEST_F(DeferredFrameTest, ThePathLeavesTheMirrorSignAtOneForWhatComesAfterIt)
{
    const char* kShowSign = R"(#! shader "DeferredTest/ShowSign"
#! pass "BLIT"
#! zwrite off
#! ztest always
#! cull off
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform vec4 orvex_WorldTransformParams;
varying vec2 v_uv;
void main() { gl_FragColor = orvex_WorldTransformParams.w > 0.0 ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }
#endif
)";
    Shader* showSign = LoadShader(kShowSign);
    ASSERT_TRUE(showSign && showSign->IsSupported());
    Material* sign = MakeMaterial(showSign);
    MeshRenderer* floor = MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    floor->GetGameObject().GetTransformPtr()->SetLocalScale({-1, 1, 1});
    MakeSun(60.0f, 0.5f);
    RenderTexture* picture = CreateObjectFromCode<RenderTexture>(kMemTexture);
    picture->SetWidth(kBackBufferSize);
    picture->SetHeight(kBackBufferSize);
    m_Textures.push_back(picture);
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    auto* show = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "sign");
    show->Blit(RenderTargetIdentifier::Active(), show->Target(picture), sign, 0);
    const struct
    {
        CameraRenderEvent event;
        std::array<int, 4> want;
    } cases[] = {{kPostNormalsBuffer, {255, 0, 0, 255}}, {kPreForwardAlpha, {0, 255, 0, 255}}};
    for (const int32_t path : {3, 2})
        for (const auto& c : cases)
        {
            events.RemoveAllEvents();
            events.AddCommandBuffer(c.event, show);
            RenderFrame(path);
            RenderTexture::SetActiveTarget(picture, 0, -1, 0, 0);
            EXPECT_TRUE(Near(PixelAt(0, 0), c.want, 1))
                << "path " << path << ", event " << c.event << ": " << ToString(PixelAt(0, 0));
            RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        }
    show->Release();
    events.RemoveAllEvents();
}

TEST_F(DeferredFrameTest, TheVertexLitSubShaderTakesItsLightsPerVertex)
{
    // The vertex-lit path draws the lit shader's second sub-shader: every
    // light is a vertex light, worked out at the vertices.
    Light* sun = MakeSun(60.0f, 0.5f);
    // A 4 x 4 grid of cells of 1 with its middle vertex on the centre of
    // pixel (32, 32): world (0.5 / 6.4, 0.5 / 6.4).
    const float o = 0.5f / 6.4f;
    MakeFloor({o, o, 0}, NewMesh("grid", 4.0f, 4));
    // The sun: 0.8 x 0.5 x cos 60 = 0.2 at every vertex, 51.
    RenderFrame(0);
    EXPECT_TRUE(Near(PixelAt(0, 0), {51, 51, 51, 255}, 2)) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(PixelAt(-0.6f, 0.5f), {51, 51, 51, 255}, 2)) << ToString(PixelAt(-0.6f, 0.5f));
    // A point light of range 10 two units over the middle vertex: there
    // 1 / (1 + 25 x 4 / 100) = 0.5 head-on, 0.4 on albedo 0.8: 102.
    DestroyLight(sun);
    MakeLight(kLightPoint, {o, o, -2}, 10.0f);
    RenderFrame(0);
    EXPECT_TRUE(Near(PixelAt(0, 0), {102, 102, 102, 255}, 2)) << ToString(PixelAt(0, 0));
    // Halfway to an edge vertex (1, 0) away: d^2 = 5, fade 1 / (1 + 25 x 5
    // / 100) = 0.444, cosine 2 / sqrt 5 = 0.894: 0.318 there, and the pixel
    // half a unit out takes the mean of the two vertices, (0.4 + 0.318) / 2
    // = 0.359, 92 (a per-pixel light would give 0.8 x 0.381 x 0.970 = 0.296).
    const std::array<int, 4> half = ReadPixel(GetGfxDevice(), 32 + 3, 32);
    // Pixel 35's centre is 3 / 6.4 = 0.469 units out: 0.4 - 0.469 x 0.082 = 0.362, 92.
    EXPECT_TRUE(Near(half, {92, 92, 92, 255}, 2)) << ToString(half);
}
} // namespace

namespace
{
TEST_F(DeferredFrameTest, TheLightVolumeShapesAreClosedAndFaceOutwards)
{
    struct Case
    {
        const char* kind;
        uint32_t vertices, triangles;
        Vector3f inside;
    };
    // The twenty-sided solid: 12 corners, 20 faces; split twice: 162 and
    // 320; the pyramid: apex, 4 base corners, 4 sides and 2 base halves.
    const Case cases[] = {
        {"icosahedron", 12, 20, {0, 0, 0}}, {"icosphere", 162, 320, {0, 0, 0}}, {"pyramid", 5, 6, {0, 0, 0.75f}}};
    for (const Case& c : cases)
    {
        Mesh* mesh = NewMesh(c.kind, c.kind == std::string("pyramid") ? 1.0f : 2.0f);
        ASSERT_EQ(mesh->GetVertexCount(), c.vertices) << c.kind;
        std::vector<Vector3f> p(c.vertices);
        mesh->GetVertices(p.data());
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        ASSERT_TRUE(mesh->GetIndices(0, indices));
        ASSERT_EQ(indices.size(), size_t(c.triangles) * 3) << c.kind;
        if (c.kind != std::string("pyramid"))
            for (const Vector3f& v : p)
                EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f) << c.kind;
        else
            // The apex at the origin, the base at z = 1 with its corners at +-1.
            for (const Vector3f& v : p)
                EXPECT_TRUE((v.x == 0 && v.y == 0 && v.z == 0) ||
                            (std::fabs(v.x) == 1 && std::fabs(v.y) == 1 && v.z == 1));
        // Every edge is shared by exactly two faces that run it opposite
        // ways (closed and consistently wound), and every face's normal
        // points away from the inside point.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const uint32_t a = indices[t], b = indices[t + 1], d = indices[t + 2];
            ++edges[{a, b}];
            ++edges[{b, d}];
            ++edges[{d, a}];
            const Vector3f e = p[b] - p[a], f = p[d] - p[a];
            const Vector3f n(e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x);
            const Vector3f out = (p[a] + p[b] + p[d]) * (1.0f / 3.0f) - c.inside;
            EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f) << c.kind << " face " << t / 3;
        }
        for (const auto& [edge, count] : edges)
        {
            EXPECT_EQ(count, 1) << c.kind;
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << c.kind;
        }
    }
}
} // namespace

namespace
{
// At each camera event of a deferred path a command buffer copies what is
// bound into a texture of its own: the events come where the path's
// targets hold what they should.
TEST_F(DeferredFrameTest, CameraEventsOfThePathsSeeTheirTargetsAtEachStep)
{
    MakeFloor({0, 0, 0});
    MakeSun(60.0f, 0.5f);
    struct Case
    {
        int32_t path;
        CameraRenderEvent event;
        std::array<int, 4> centre;
    };
    const Case cases[] = {
        // Deferred shading: the G-buffer cleared, then holding the albedo
        // (target 0, 0.8: 204); the light buffer before the lights (2^0,
        // black ambient) and after the sun (2^-0.2: 222); the camera's
        // black clear, then the final 0.8 x 0.25 = 0.2: 51.
        {3, kPreNormalsBuffer, {0, 0, 0, 0}},
        {3, kPostNormalsBuffer, {204, 204, 204, 255}},
        {3, kPreLighting, {255, 255, 255, 255}},
        {3, kPostLighting, {222, 222, 222, 255}},
        {3, kPreFinalPass, {0, 0, 0, 255}},
        {3, kPostFinalPass, {51, 51, 51, 255}},
        // The light pre-pass: normals cleared, then the floor's (0.5, 0.5,
        // 0); before the first light they are still bound; the light buffer
        // after the sun, 2^-0.25 (214); the camera's clear, the final 51.
        {2, kPreNormalsBuffer, {0, 0, 0, 0}},
        {2, kPostNormalsBuffer, {128, 128, 0, 0}},
        {2, kPreLighting, {128, 128, 0, 0}},
        {2, kPostLighting, {214, 214, 214, 255}},
        {2, kPreFinalPass, {0, 0, 0, 255}},
        {2, kPostFinalPass, {51, 51, 51, 255}},
    };
    std::vector<RenderTexture*> pictures;
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    for (int32_t path : {2, 3})
    {
        events.RemoveAllEvents();
        pictures.clear();
        for (const Case& c : cases)
        {
            if (c.path != path)
                continue;
            RenderTexture* picture = CreateObjectFromCode<RenderTexture>(kMemTexture);
            picture->SetWidth(kBackBufferSize);
            picture->SetHeight(kBackBufferSize);
            m_Textures.push_back(picture);
            pictures.push_back(picture);
            auto* copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy");
            copy->Blit(RenderTargetIdentifier::Active(), copy->Target(picture));
            events.AddCommandBuffer(c.event, copy);
            copy->Release();
        }
        RenderFrame(path);
        size_t k = 0;
        for (const Case& c : cases)
        {
            if (c.path != path)
                continue;
            RenderTexture::SetActiveTarget(pictures[k++], 0, -1, 0, 0);
            const std::array<int, 4> got = PixelAt(0, 0);
            EXPECT_TRUE(Near(got, c.centre, 2)) << "path " << path << " event " << c.event << ": " << ToString(got);
        }
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    }
    events.RemoveAllEvents();
}
} // namespace

namespace
{
TEST_F(DeferredFrameTest, WithoutTheirBuiltinShadersThePathsStillDrawTheObjects)
{
    MakeFloor({0, 0, 0});
    MakeSun(60.0f, 0.5f);
    // No deferred shader: the objects go to the forward loop, lit by the
    // sun as ever (51).
    SetDeferredShadingShaderGetter([]() -> Shader* { return nullptr; });
    RenderFrame(3);
    EXPECT_TRUE(Near(PixelAt(0, 0), {51, 51, 51, 255}, 3)) << ToString(PixelAt(0, 0));
    // No lighting shader: the light pre-pass draws its objects with a
    // buffer of no light (white, 2^-0), so the floor shows its ambient
    // only, black here, rather than a light from an unbound texture.
    SetLegacyDeferredShaderGetter([]() -> Shader* { return nullptr; });
    RenderFrame(2);
    EXPECT_TRUE(Near(PixelAt(0, 0), {0, 0, 0, 255}, 2)) << ToString(PixelAt(0, 0));
}
} // namespace

namespace
{
TEST_F(DeferredFrameTest, ABoxProbeReflectsInsideItsBoxAndTheDefaultReflectionOutside)
{
    // The floor (x, y in [-4, 4]) of specular 0.5 under no light; the
    // default reflection green, a red probe's box over x in [-4, 0] with
    // no blend distance. The camera sits at z = -10 looking along +z, so
    // the box's depth runs from 10 - size.z / 2 to 10 + size.z / 2 (near
    // 0.3, far 100): between the planes (size.z 4), across the near plane
    // (30) or across both (300), it covers the same pixels of the floor.
    // Inside the box 0.5 x red = (0.5, 0, 0); the light buffer keeps
    // 2^-0.5 = 0.707 (180 of 255), which the final pass gives back as
    // -log2(180 / 255) = 0.503: 128. Outside it 0.5 x green, (0, 128, 0);
    // past the floor the camera's black background.
    MakeFloor({0, 0, 0}, nullptr, UseDeferredReflections());
    GetReflectionProbeManager().SetDefaultReflection(SolidCube(0, 255, 0)->GetInstanceID(), 1.0f);
    Cubemap* red = SolidCube(255, 0, 0);
    struct Case
    {
        const char* name;
        float depth;
    };
    const Case cases[] = {{"across both", 300.0f}, {"between the planes", 4.0f}, {"across the near plane", 30.0f}};
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeBoxProbe({-2, 0, 0}, {4, 10, c.depth}, red);
        RenderFrame(3);
        EXPECT_TRUE(Near(PixelAt(-2, 1), {128, 0, 0, 255}, kDeferredTolerance))
            << c.name << ": " << ToString(PixelAt(-2, 1));
        EXPECT_TRUE(Near(PixelAt(2, -1), {0, 128, 0, 255}, kDeferredTolerance))
            << c.name << ": " << ToString(PixelAt(2, -1));
        EXPECT_TRUE(Near(PixelAt(4.5f, 0), {0, 0, 0, 255}, 1)) << c.name << ": " << ToString(PixelAt(4.5f, 0));
        GameObject* go = &probe->GetGameObject();
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
        DestroyObjectWithChecks(go);
        GetReflectionProbeManager().RebuildCullingData();
    }
}

TEST_F(DeferredFrameTest, TheMoreImportantProbeBlendsOverTheLessImportantOne)
{
    // A blue probe over the whole floor (importance 1) and a red one over
    // x in [-4, 0] (importance 2), made red first: the blue one draws first
    // and the red one covers it, so its half shows (128, 0, 0) and the other
    // (0, 0, 128), 0.5 of each as above. A green probe 1 unit wide
    // blending over 1 unit (box x and y in [1.5, 2.5], a blend distance of
    // 1), importance 3: the pixel read at (3, 2) is pixel (51, 44), whose
    // centre (3.047, 1.953) lies 0.547 past the box across x, so the green
    // weighs 1 - 0.547 = 0.453 over the blue: green 0.5 x 0.453 = 0.2266,
    // blue 0.5 x 0.547 = 0.2734; in the buffer 2^-0.2266 = 0.8546 (218) and
    // 2^-0.2734 = 0.8275 (211), given back as -log2(218 / 255) = 0.226 (58)
    // and -log2(211 / 255) = 0.273 (70).
    MakeFloor({0, 0, 0}, nullptr, UseDeferredReflections());
    MakeBoxProbe({-2, 0, 0}, {4, 10, 4}, SolidCube(255, 0, 0))->importance = 2;
    MakeBoxProbe({0, 0, 0}, {10, 10, 4}, SolidCube(0, 0, 255));
    ReflectionProbe* green = MakeBoxProbe({2, 2, 0}, {1, 1, 4}, SolidCube(0, 255, 0));
    green->importance = 3;
    green->fadeDistance = 1.0f;
    GetReflectionProbeManager().RebuildCullingData();
    RenderFrame(3);
    EXPECT_TRUE(Near(PixelAt(-2, -1), {128, 0, 0, 255}, kDeferredTolerance)) << ToString(PixelAt(-2, -1));
    EXPECT_TRUE(Near(PixelAt(2, -1), {0, 0, 128, 255}, kDeferredTolerance)) << ToString(PixelAt(2, -1));
    EXPECT_TRUE(Near(PixelAt(2, 2), {0, 128, 0, 255}, kDeferredTolerance)) << ToString(PixelAt(2, 2));
    EXPECT_TRUE(Near(PixelAt(3, 2), {0, 58, 70, 255}, kDeferredTolerance)) << ToString(PixelAt(3, 2));
}

TEST_F(DeferredFrameTest, AnHDRCameraAddsItsLightsIntoItsTargetBeyondOne)
{
    // Two point lights of intensity 2 at 2 units over the floor's centre:
    // each 0.8 x 2 x 1 / (1 + 25 x 4 / 100) = 0.8 there, together 1.6. An
    // HDR camera (a half-float target) adds them with blend One One and no
    // final pass, keeping 1.6 as the forward path does; at (2.1, 0) each
    // gives 2 x 0.178 = 0.356 (see above), together 0.712. The same camera
    // in LDR (an 8-bit target) multiplies 2^-0.8 twice into its light
    // buffer, and its final pass gives back 1.6, which its target holds as
    // 1 (255); 0.712 as 182 (0.712 x 255 = 181.6).
    MakeFloor({0, 0, 0});
    MakeLight(kLightPoint, {0, 0, -2}, 10.0f, 2.0f);
    MakeLight(kLightPoint, {0, 0, -2}, 10.0f, 2.0f);
    struct Case
    {
        const char* name;
        int32_t format;
        int32_t path;
        float centre, side;
    };
    const Case cases[] = {
        {"HDR deferred", kRTFormatARGBHalf, 3, 1.6f, 0.712f},
        {"HDR forward", kRTFormatARGBHalf, 1, 1.6f, 0.712f},
        {"LDR deferred", kRTFormatARGB32, 3, 1.0f, 0.712f},
    };
    for (const Case& c : cases)
    {
        RenderTexture* target = CreateObjectFromCode<RenderTexture>(kMemTexture);
        target->SetWidth(kBackBufferSize);
        target->SetHeight(kBackBufferSize);
        target->SetColorFormat(c.format);
        m_Textures.push_back(target);
        m_Camera->SetHDR(true);
        m_Camera->SetTargetTextureID(target->GetInstanceID());
        // A camera with a target texture renders with the offscreen ones.
        m_Camera->SetRenderingPath(c.path);
        PrepareSceneForRender();
        GetCameraManager().RenderOffscreenCameras();
        RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
        const float unit = kBackBufferSize / 10.0f;
        const int xs[2] = {kBackBufferSize / 2, int(kBackBufferSize / 2 + 2.1f * unit)};
        const float want[2] = {c.centre, c.side};
        for (int i = 0; i < 2; ++i)
        {
            float rgba[4] = {};
            GfxImageReference image{kTexFormatRGBAFloat, 1, 1, 16, reinterpret_cast<uint8_t*>(rgba)};
            ASSERT_TRUE(GetGfxDevice().ReadbackImage(image, xs[i], kBackBufferSize / 2, 1, 1, 0, 0)) << c.name;
            // Half floats and the light buffer's 8 bits: within 2 %.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(rgba[k], want[i], 0.02f * want[i] + 0.01f) << c.name << " pixel " << xs[i];
        }
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        m_Camera->SetTargetTextureID(0);
    }
}

TEST_F(DeferredFrameTest, AFloorDrawnOnlyByItsDeferredPassIsLitFromTheGBuffersDepth)
{
    // The specular floor without its forward pass: the camera's depth
    // texture never holds it, so the light passes find where it lies from
    // the G-buffer's own depth, which this device (renderer 11) resolves
    // into "Deferred Depth". A point light of range 10 at 2 units over it
    // lights the albedo 0.8 as in the first test: 102 at the centre, 45 at
    // (2.1, 0).
    ASSERT_TRUE(DeferredDepthResolves(GetGfxDevice().GetRenderer()));
    std::string text = kSpecularFloor;
    const size_t base = text.find("#! pass \"BASE\"");
    text.erase(base, text.find("#! pass \"DEFERRED\"") - base);
    text.replace(text.find("SpecularFloor"), 13, "DeferredOnly");
    Shader* shader = LoadShader(text.c_str());
    ASSERT_NE(shader, nullptr);
    MakeFloor({0, 0, 0}, nullptr, shader);
    MakeLight(kLightPoint, {0, 0, -2}, 10.0f);
    RenderFrame(3);
    EXPECT_TRUE(Near(PixelAt(0, 0), {102, 102, 102, 255}, kDeferredTolerance)) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(PixelAt(2.1f, 0), {45, 45, 45, 255}, kDeferredTolerance)) << ToString(PixelAt(2.1f, 0));
}

TEST_F(DeferredFrameTest, WithTheShadowmaskInUseTheGBufferGetsAFifthTargetClearedToWhite)
{
    // The floor over x, y in [-2, 2] under the sun; the lights report the
    // shadowmask in use and llvmpipe has 8 render targets: the G-buffer's
    // fifth target ("_CameraGBufferTexture4") is white where nothing masks
    // it (past the floor at 3.5), and the floor is lit as ever (51).
    ASSERT_GE(GetGfxCaps().maxMRTs, 5);
    DeferredAmbientSource& source = GetDeferredAmbientSource();
    const DeferredAmbientSource saved = source;
    source.usesShadowmask = [](const ActiveLights*) { return true; };
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    MakeSun(60.0f, 0.5f);
    RenderFrame(3);
    source = saved;
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture4", 3.5f, 0), {255, 255, 255, 255}, 1))
        << ToString(GlobalTexturePixel("_CameraGBufferTexture4", 3.5f, 0));
    EXPECT_TRUE(Near(PixelAt(0, 0), {51, 51, 51, 255}, kDeferredTolerance)) << ToString(PixelAt(0, 0));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", 0, 0), {204, 204, 204, 255}, 1))
        << ToString(GlobalTexturePixel("_CameraGBufferTexture0", 0, 0));
}

// Both deferred paths store the scene's ambient colour, taken to linear in
// linear colour space, in the device builtin "orvex_Ambient" for the light
// passes: (0.5, 0.25, 2, 0.75) becomes (((0.5 + 0.055) / 1.055)^2.4,
// ((0.25 + 0.055) / 1.055)^2.4, 2^2.2, 0.75) = (0.21404, 0.05088, 4.59479,
// 0.75); the builtin holds a stale value before each frame.
TEST_F(DeferredFrameTest, BothPathsStoreTheLinearAmbientForTheLights)
{
    DeferredAmbientSource& source = GetDeferredAmbientSource();
    const DeferredAmbientSource saved = source;
    source.ambientColor = [] { return Vector4f(0.5f, 0.25f, 2.0f, 0.75f); };
    source.linearColorSpace = [] { return true; };
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    MakeSun(60.0f, 0.5f);
    const int32_t ambient = FindBuiltinVectorParam("orvex_Ambient");
    ASSERT_GE(ambient, 0);
    const float want[4] = {0.21404f, 0.05088f, 4.59479f, 0.75f};
    for (const int32_t path : {2, 3})
    {
        SCOPED_TRACE(path);
        GetGfxDevice().SetBuiltinVectorParam(ambient, Vector4f(9, 9, 9, 9));
        RenderFrame(path);
        const Vector4f got = GetGfxDevice().GetBuiltinVectorParam(ambient);
        EXPECT_NEAR(got.x, want[0], 1e-4f);
        EXPECT_NEAR(got.y, want[1], 1e-4f);
        EXPECT_NEAR(got.z, want[2], 1e-4f);
        EXPECT_EQ(got.w, want[3]);
    }
    source = saved;
}

TEST_F(DeferredFrameTest, TheDepthNormalsTextureHoldsTheFloorsViewNormalAndDepth)
{
    // A camera asking for depth normals (mode bit 1) on the deferred
    // shading path, the floor over x, y in [-2, 2] facing it 10 units ahead
    // (far 100). The floor's normal in view space is (0, 0, 1): xy (0, 0) /
    // (1 + 1) / 1.7777 x 0.5 + 0.5 = (0.5, 0.5), 128 each; its depth
    // 10 / 100 = 0.1 in two parts: 0.1 x 255 = 25.5, so the second part is
    // 0.5 (128) and the first 0.1 - 0.5 / 255 = 0.09804 (25). Past the floor
    // the clear, (0.5, 0.5, 1, 1).
    // The light pre-pass path makes it the same way from its normals buffer.
    s_DepthNormalsShader = LoadShaderFile("InternalCombineDepthNormals.shader");
    ASSERT_TRUE(s_DepthNormalsShader && s_DepthNormalsShader->IsSupported());
    SetCombineDepthNormalsShaderGetter([] { return s_DepthNormalsShader; });
    m_Camera->SetDepthTextureMode(2);
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    for (const int32_t path : {2, 3})
    {
        SCOPED_TRACE(path);
        for (const char* name : {"_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"})
            PublishDeferredTexture(GetGlobalShaderPassContext(), name, nullptr);
        RenderFrame(path);
        EXPECT_TRUE(Near(GlobalTexturePixel("_CameraDepthNormalsTexture", 0, 0), {128, 128, 25, 128}, 1))
            << ToString(GlobalTexturePixel("_CameraDepthNormalsTexture", 0, 0));
        EXPECT_TRUE(Near(GlobalTexturePixel("_CameraDepthNormalsTexture", 3.5f, 0), {128, 128, 255, 255}, 1))
            << ToString(GlobalTexturePixel("_CameraDepthNormalsTexture", 3.5f, 0));
        EXPECT_TRUE(Near(GlobalTexturePixel("_LastCameraDepthNormalsTexture", 0, 0), {128, 128, 25, 128}, 1))
            << ToString(GlobalTexturePixel("_LastCameraDepthNormalsTexture", 0, 0));
    }
    SetCombineDepthNormalsShaderGetter(nullptr);
}

TEST_F(DeferredFrameTest, TheGraphicsSettingsReflectionsModeTurnsTheReflectionsOnAndOff)
{
    // The graphics settings name our reflections shader for setting 1: in
    // mode 1 the specular floor shows the green default reflection, 0.5 x
    // green (128, as above); in mode 0 there are no reflections and, under
    // no light, the floor is black.
    Shader* floor = UseDeferredReflections();
    SetDeferredReflectionsShaderGetter(nullptr);
    MakeFloor({0, 0, 0}, nullptr, floor);
    GetReflectionProbeManager().SetDefaultReflection(SolidCube(0, 255, 0)->GetInstanceID(), 1.0f);
    ObjectPtr<GraphicsSettings> settings = MakeObject<GraphicsSettings>();
    Object::AssignNewInstanceID(settings.get());
    settings->m_DeferredReflections.m_Shader.id = s_ReflectionsShader->GetInstanceID();
    // Its deferred shader stays the suite's (the getter), its tiers the defaults.
    SetGameManager(kManagerGraphicsSettings, settings.get());
    const struct
    {
        int32_t mode;
        int green;
    } cases[] = {{1, 128}, {0, 0}};
    for (const auto& c : cases)
    {
        settings->m_DeferredReflections.m_Mode = c.mode;
        RenderFrame(3);
        EXPECT_TRUE(Near(PixelAt(1, 1), {0, c.green, 0, 255}, kDeferredTolerance))
            << c.mode << ": " << ToString(PixelAt(1, 1));
    }
    SetGameManager(kManagerGraphicsSettings, nullptr);
}

TEST_F(DeferredFrameTest, AnHDRCameraAddsTheReflectionsStraightIntoItsTarget)
{
    // The reflections of the first probe test on an HDR camera (a half-float
    // target): the combine pass adds them with One One, no light buffer in
    // between, so the floor holds 0.5 x red = (0.5, 0, 0) inside the box and
    // 0.5 x green = (0, 0.5, 0) outside it, as floats.
    MakeFloor({0, 0, 0}, nullptr, UseDeferredReflections());
    GetReflectionProbeManager().SetDefaultReflection(SolidCube(0, 255, 0)->GetInstanceID(), 1.0f);
    MakeBoxProbe({-2, 0, 0}, {4, 10, 4}, SolidCube(255, 0, 0));
    RenderTexture* target = CreateObjectFromCode<RenderTexture>(kMemTexture);
    target->SetWidth(kBackBufferSize);
    target->SetHeight(kBackBufferSize);
    target->SetColorFormat(kRTFormatARGBHalf);
    m_Textures.push_back(target);
    m_Camera->SetHDR(true);
    m_Camera->SetTargetTextureID(target->GetInstanceID());
    m_Camera->SetRenderingPath(3);
    PrepareSceneForRender();
    GetCameraManager().RenderOffscreenCameras();
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    const struct
    {
        float x, y;
        float rgb[3];
    } probes[] = {{-2, 1, {0.5f, 0, 0}}, {2, -1, {0, 0.5f, 0}}};
    const float unit = kBackBufferSize / 10.0f;
    for (const auto& p : probes)
    {
        float rgba[4] = {};
        GfxImageReference image{kTexFormatRGBAFloat, 1, 1, 16, reinterpret_cast<uint8_t*>(rgba)};
        ASSERT_TRUE(GetGfxDevice().ReadbackImage(image, int(kBackBufferSize / 2 + p.x * unit),
                                                 int(kBackBufferSize / 2 + p.y * unit), 1, 1, 0, 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgba[k], p.rgb[k], 0.01f) << "(" << p.x << ", " << p.y << ") channel " << k;
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    m_Camera->SetTargetTextureID(0);
}

TEST_F(DeferredFrameTest, TheReflectionEventsSeeTheReflectionTargetBeforeAndAfterTheProbes)
{
    // Command buffers at PreReflections and PostReflections copy what is
    // bound: the reflection target cleared to black, then holding the
    // default reflection over the specular floor, 0.5 x green at weight 1:
    // (0, 128, 0, 255).
    MakeFloor({0, 0, 0}, nullptr, UseDeferredReflections());
    GetReflectionProbeManager().SetDefaultReflection(SolidCube(0, 255, 0)->GetInstanceID(), 1.0f);
    const struct
    {
        CameraRenderEvent event;
        std::array<int, 4> centre;
    } cases[] = {{kPreReflections, {0, 0, 0, 0}}, {kPostReflections, {0, 128, 0, 255}}};
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    events.RemoveAllEvents();
    std::vector<RenderTexture*> pictures;
    for (const auto& c : cases)
    {
        RenderTexture* picture = CreateObjectFromCode<RenderTexture>(kMemTexture);
        picture->SetWidth(kBackBufferSize);
        picture->SetHeight(kBackBufferSize);
        m_Textures.push_back(picture);
        pictures.push_back(picture);
        auto* copy = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "copy");
        copy->Blit(RenderTargetIdentifier::Active(), copy->Target(picture));
        events.AddCommandBuffer(c.event, copy);
        copy->Release();
    }
    RenderFrame(3);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        RenderTexture::SetActiveTarget(pictures[i], 0, -1, 0, 0);
        EXPECT_TRUE(Near(PixelAt(1, 1), cases[i].centre, 2)) << cases[i].event << ": " << ToString(PixelAt(1, 1));
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    events.RemoveAllEvents();
}

// Each kind of light's shadow on the floor: a point light's cube of
// distances, a spot light's map and the sun's cascades, one after another
// in one scene.
TEST_F(DeferredFrameTest, EachLightsShadowFallsInEveryPathAsInTheForwardPath)
{
    SetUpShadowScene();
    // A point light of range 20 at (0, 0, -6), 3 units over the cube (from z =
    // -4 to -2): the cube's face nearest the light, 2 away, throws its edges 6 /
    // 2 = 3 times as far, so the shadow is the square |x|, |y| <= 3 of which the
    // cube hides |x|, |y| < 1. Unshadowed, floor point (2, 0): d^2 = 40, fade
    // 1 / (1 + 25 x 40 / 400) = 0.2857, cosine 6 / 6.325 = 0.9487: 0.2711, 69;
    // (-2, 2): d^2 = 44, 0.2667 x 0.9045 = 0.2412, 62; (3.6, 0): d^2 = 48.96,
    // 0.2463 x 0.8575 = 0.2112, 54. Strength 0.5 halves the light inside the
    // square: 35 and 31; hard or soft alike away from its edges.
    {
        Light* point = MakeLight(kLightPoint, {0, 0, -6}, 20.0f);
        point->SetShadowStrength(0.5f);
        for (int32_t type : {1, 2})
        {
            point->SetShadowType(type);
            ExpectEveryPathGives(type == 1 ? "hard" : "soft",
                                 {{2, 0, 35}, {0, -2, 35}, {-2, 2, 31}, {3.6f, 0, 54}, {0, 3.6f, 54}});
        }
        DestroyLight(point);
    }
    // A 90 degree spot of range 20 at (0, 3, -6) looking 45 degrees down at the
    // floor. Its ray through the cube reaches the floor's (0, -2.5): d = (0,
    // -5.5, 6), d^2 = 66.25, fade 1 / (1 + 25 x 66.25 / 400) = 0.1945, cosine 6
    // / 8.139 = 0.737, cookie 1 (2.4 degrees off the axis), intensity 2: 2 x
    // 0.1945 x 0.737 = 0.287, 73 unshadowed; strength 0.5 halves it, 37. Floor
    // point (3.5, -2.5) lies outside the shadow: d = (3.5, -5.5, 6), d^2 =
    // 78.5, fade 0.1693, cosine 6 / 8.860 = 0.677, 25 degrees off the axis
    // (cookie 1): 2 x 0.1693 x 0.677 = 0.229, 58.
    {
        Light* spot = MakeLight(kLightSpot, {0, 3, -6}, 20.0f, 2.0f);
        spot->GetGameObject().GetTransformPtr()->SetRotation(
            AxisAngleToQuaternion({1, 0, 0}, 45.0f * 3.14159265f / 180.0f));
        spot->SetSpotAngle(90.0f);
        spot->SetShadowType(1);
        spot->SetShadowStrength(0.5f);
        // Seen through the 60 degree camera: floor point (x, y) at PixelAt(x, y) x 0.866.
        m_Camera->SetOrthographic(false);
        m_Camera->SetFov(60.0f);
        ExpectEveryPathGives("spot", {{0, -2.5f, 37}, {3.5f, -2.5f, 58}}, 0.866f);
        DestroyLight(spot);
    }
    // The sun turned 45 degrees about X travels along (0, -0.707, 0.707): the
    // cube's shadow falls on the floor between y = -1 - 4 = -5 and y = 1 - 2 =
    // -1 for x in [-1, 1]. Lit floor: white light and albedo, cosine 0.707:
    // 180; in the shadow, strength 0.6, 0.707 x 0.4 = 0.283: 72 (the mask holds
    // 0.4 in 8 bits, 102 / 255). The deferred paths collect the sun's map into
    // the screen-space mask whether or not the tier asks for cascades.
    {
        Light* sun = MakeSun(45.0f, 1.0f);
        sun->SetShadowType(1);
        sun->SetShadowStrength(0.6f);
        // A perspective camera of 60 degrees (an orthographic one keeps one
        // cascade): the floor, 10 ahead, spans 10 tan 30 = 5.774 to each side,
        // so floor point (x, y) shows at PixelAt(x, y) x 5 / 5.774 = 0.866.
        m_Camera->SetOrthographic(false);
        m_Camera->SetFov(60.0f);
        struct Case
        {
            const char* what;
            bool tierCascades;
            int32_t cascades;
        };
        const Case cases[] = {{"one map", false, 1}, {"mask, 1 cascade", true, 1}, {"mask, 2 cascades", true, 2}};
        for (const Case& c : cases)
        {
            s_ShadowQuality.tierUsesCascades = c.tierCascades;
            s_ShadowQuality.cascadeCount = c.cascades;
            ExpectEveryPathGives(c.what,
                                 {{0, -3, 72},
                                  {0.5f, -1.8f, 72},
                                  {-0.5f, -3.8f, 72},
                                  {2.0f, -3, 180},
                                  {-2.0f, -3, 180},
                                  {0, 2.5f, 180},
                                  {3, 3, 180}},
                                 0.866f);
        }
        // Shadows off: the footprint is lit like the rest.
        sun->SetShadowType(0);
        ExpectEveryPathGives("no shadows", {{0, -3, 180}, {2.0f, -3, 180}}, 0.866f);
    }
}
} // namespace

namespace
{
TEST_F(DeferredFrameTest, IdenticalObjectsWriteTheGBufferInOneBatchWithThePixelsOfSingleDraws)
{
    // Sixteen floors 1.5 units wide on a grid of 2, in one material or in
    // sixteen materials of the same colour.
    Mesh* tile = NewMesh("quad", 1.5f);
    std::vector<GameObject*> tiles;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            tiles.push_back(MakeGameObject("Tile", {-3.0f + 2.0f * float(column), -3.0f + 2.0f * float(row), 0}));
    auto newMaterial = [&]
    {
        Material* m = Material::CreateMaterial(m_Diffuse, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
        m_Materials.push_back(m);
        return m;
    };
    Material* shared = newMaterial();
    std::vector<MeshRenderer*> renderers;
    for (GameObject* go : tiles)
        renderers.push_back(AddFloorWith(*go, *shared, *tile));
    MakeSun(60.0f, 0.5f);
    m_Camera->SetRenderingPath(3);
    struct Case
    {
        const char* what;
        bool sharedMaterial, batching;
        int calls, largest;
        bool spreadOverJobs = false;
    };
    // One material: the sixteen join one batch when dynamic batching is on,
    // and draw one by one without it or when render work may spread over
    // jobs; sixteen materials never join.
    const Case cases[] = {{"one material, no batching", true, false, 0, 0},
                          {"one material, batching", true, true, 1, 16},
                          {"one material, batching, work spread over jobs", true, true, 0, 0, true},
                          {"sixteen materials, batching", false, true, 0, 0}};
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const ForwardRenderLoopSettings saved = settings;
    std::vector<uint8_t> reference, albedo;
    uint32_t referenceDraws = 0;
    for (const Case& c : cases)
    {
        for (size_t i = 0; i < renderers.size(); ++i)
            renderers[i]->SetMaterialInstanceID((c.sharedMaterial ? shared : newMaterial())->GetInstanceID(), 0);
        settings.enableDynamicBatching = c.batching;
        GetGlobalShaderPassContext().renderJobsEnabled = c.spreadOverJobs;
        s_BatchCalls = 0;
        s_LargestBatch = 0;
        PrepareSceneForRender();
        GetGfxDevice().ResetFrameStats();
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithBatchCallbacks);
        const uint32_t draws = GetGfxDevice().GetFrameStats().drawCalls;
        const std::vector<uint8_t> frame = CaptureCurrentTarget();
        EXPECT_EQ(s_BatchCalls.load(), c.calls) << c.what;
        EXPECT_EQ(s_LargestBatch.load(), c.largest) << c.what;
        if (reference.empty())
        {
            reference = frame;
            referenceDraws = draws;
            albedo = GlobalTextureBytes("_CameraGBufferTexture0");
            continue;
        }
        EXPECT_TRUE(frame == reference) << c.what;
        EXPECT_TRUE(GlobalTextureBytes("_CameraGBufferTexture0") == albedo) << c.what;
        // The batch's nodes still draw one by one: as many API draws.
        EXPECT_EQ(draws, referenceDraws) << c.what;
    }
    GetGlobalShaderPassContext().renderJobsEnabled = false;
    settings = saved;
    // Tile (-3, -3) spans -3.75..-2.25: albedo 0.8 (204) at its centre, the
    // clear in the gap at -2.
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", -3.0f, -3.0f), {204, 204, 204, 255}, 1))
        << ToString(GlobalTexturePixel("_CameraGBufferTexture0", -3.0f, -3.0f));
    EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", -2.0f, -3.0f), {0, 0, 0, 0}, 1))
        << ToString(GlobalTexturePixel("_CameraGBufferTexture0", -2.0f, -3.0f));
}

TEST_F(DeferredFrameTest, ObjectsOfOneMaterialWithOtherStencilMarksDoNotShareABatch)
{
    // Sixteen floors of one material, every other one on layer 9, which
    // the sun leaves out: each keeps its own stencil mark, so a batch never
    // holds both layers and the sun lights only the floors of layer 0.
    Material* material = Material::CreateMaterial(m_Diffuse, 0);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    m_Materials.push_back(material);
    Mesh* tile = NewMesh("quad", 1.5f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            GameObject* go = MakeGameObject("Tile", {-3.0f + 2.0f * float(column), -3.0f + 2.0f * float(row), 0});
            if ((row + column) % 2 == 1)
                go->SetLayer(9);
            AddFloorWith(*go, *material, *tile);
        }
    Light* sun = MakeSun(60.0f, 0.5f);
    sun->SetCullingMask(~(1u << 9));
    m_Camera->SetRenderingPath(3);
    s_BatchCalls = 0;
    s_LargestBatch = 0;
    PrepareSceneForRender();
    m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithBatchCallbacks);
    // Eight floors a layer: no batch is larger.
    EXPECT_LE(s_LargestBatch.load(), 8);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const float x = -3.0f + 2.0f * float(column), y = -3.0f + 2.0f * float(row);
            // The albedo everywhere (204); the light 0.8 x 0.5 x cos 60 = 0.2
            // as 2^-0.2 (222) on layer 0, none (2^0, 255) on layer 9.
            const int light = (row + column) % 2 == 1 ? 255 : 222;
            EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", x, y), {204, 204, 204, 255}, 1))
                << x << ", " << y << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture0", x, y));
            EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture3", x, y), {light, light, light, 255}, 2))
                << x << ", " << y << ": " << ToString(GlobalTexturePixel("_CameraGBufferTexture3", x, y));
        }
}

TEST_F(DeferredFrameTest, TheGBufferWrittenInSeveralRenderJobsIsTheGBufferOfOne)
{
    // Twenty-four overlapping floors in three colours at three depths, on
    // two layers (the sun leaves layer 9 out, so layer stencil bits vary):
    // order, batches and stencil marks all show in the targets.
    const float colours[3][3] = {{0.8f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.2f}, {0.2f, 0.2f, 0.8f}};
    Material* materials[3];
    for (int k = 0; k < 3; ++k)
    {
        materials[k] = Material::CreateMaterial(m_Diffuse, 0);
        materials[k]->SetColor(FastPropertyName("_Color"), ColorRGBAf(colours[k][0], colours[k][1], colours[k][2], 1));
        m_Materials.push_back(materials[k]);
    }
    Mesh* tile = NewMesh("quad", 2.5f);
    for (int i = 0; i < 24; ++i)
    {
        GameObject* go = MakeGameObject(
            "Tile", {-4.0f + float(i % 6) * 1.6f, -3.5f + float(i / 6) * 2.2f, float((i * 7) % 3) * 0.5f});
        if (i % 4 == 1)
            go->SetLayer(9);
        AddFloorWith(*go, *materials[(i * 5) % 3], *tile);
    }
    Light* sun = MakeSun(60.0f, 0.5f);
    sun->SetCullingMask(~(1u << 9));
    const char* const kTargets[] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                    "_CameraGBufferTexture3"};
    struct Case
    {
        int32_t jobs;
        uint32_t recorded;
    };
    // With one item the least per job: 24 / 3 + 1 = 9 per job, three jobs;
    // 24 / 7 + 1 = 4, six jobs. One job draws in place.
    const Case cases[] = {{1, 0}, {3, 3}, {7, 6}};
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const ForwardRenderLoopSettings saved = settings;
    std::vector<std::vector<uint8_t>> reference;
    for (const Case& c : cases)
    {
        settings.renderJobCount = c.jobs;
        settings.minItemsPerRenderJob = 1;
        const uint32_t before = GetGfxDevice().GetCounters().recordedRenderJobs;
        RenderFrame(3);
        // The G-buffer's list of the 24 objects records its jobs. The camera's
        // depth texture, drawn by the depth pass, gives each job at least
        // 256 items (24 / 256 + 1 = 1 job) and draws in place, as does the
        // empty transparent list's one job.
        EXPECT_EQ(GetGfxDevice().GetCounters().recordedRenderJobs - before, c.recorded) << c.jobs << " jobs";
        std::vector<std::vector<uint8_t>> images;
        images.push_back(CaptureCurrentTarget());
        for (const char* name : kTargets)
        {
            images.push_back(GlobalTextureBytes(name));
            EXPECT_FALSE(images.back().empty()) << name;
        }
        if (reference.empty())
            reference = images;
        else
            for (size_t k = 0; k < images.size(); ++k)
                EXPECT_TRUE(images[k] == reference[k])
                    << c.jobs << " jobs, " << (k == 0 ? "the frame" : kTargets[k - 1]);
    }
    settings = saved;
}
} // namespace

namespace
{
// The leftovers' depth: objects the deferred paths hand back for the
// forward loop are drawn into the surfaces' depth before the lights.

// The camera's depth texture at this pixel, as grey; drawn after the opaque
// objects (queue 3000) over the whole view, with no depth test.
const char* const kDepthView = R"(#! shader "DeferredTest/DepthView"
#! pass "MAIN"
#! ztest always
#! zwrite off
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    float d = texture2D(_CameraDepthTexture, gl_FragCoord.xy / 64.0).r;
    gl_FragColor = vec4(d, d, d, 1.0);
}
#endif
)";

// A flat colour drawn by its vertex-lit pass alone: no forward sub-shader.
// Its shadow-caster pass gives the depth pass its depth.
const char* const kVertexLitOnly = R"(#! shader "DeferredTest/VertexLitOnly"
#! property _Color color 1 1 1 1
#! pass "VERTEX"
#! tag LightMode Vertex
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
void main()
{
    gl_FragColor = _Color;
}
#endif
#! pass "SHADOWCASTER"
#! tag LightMode ShadowCaster
)" FRAMETEST_WORLD_VERTEX FRAMETEST_BLACK_FRAGMENT;

class DeferredReceiverDepthTest : public DeferredFrameTest
{
protected:
    void TearDown() override
    {
        SetDeferredReceiverDepthEnabled(true);
        DeferredFrameTest::TearDown();
    }
    Shader* ShaderFromText(const std::string& text, const char* file)
    {
        ObjectPtr<Shader> shader = ReadShader(text.c_str(), file);
        if (!shader)
            return nullptr;
        m_Shaders.push_back(std::move(shader));
        return m_Shaders.back().get();
    }
    // The lit shader without its deferred and light pre-pass passes: its
    // forward passes light and shadow it, its caster pass casts, and both
    // deferred paths hand it back.
    Shader* ForwardLitShader()
    {
        char path[512];
        std::snprintf(path, sizeof path, "%s/data/shaders/Diffuse.shader", ORVEX_SOURCE_DIR);
        std::ifstream in(path);
        std::stringstream stream;
        stream << in.rdbuf();
        std::string text = stream.str();
        const size_t first = text.find("#! pass \"DEFERRED\"");
        const size_t end = text.find("#! subshader");
        EXPECT_TRUE(first != std::string::npos && end != std::string::npos && first < end);
        text.erase(first, end - first);
        text.replace(text.find("Lit/Diffuse"), 11, "DeferredTest/ForwardLit");
        Shader* shader = ShaderFromText(text, "forwardlit.shader");
        EXPECT_TRUE(shader && shader->IsSupported());
        return shader;
    }
    // Shadows of hard type from the sun, collected in screen space (the
    // tier asks for cascades, so the forward passes sample the mask too).
    void UseScreenSpaceShadows()
    {
        s_Collector = LoadShaderFile("ScreenSpaceShadows.shader");
        ASSERT_TRUE(s_Collector && s_Collector->IsSupported());
        s_ShadowQuality = ShadowQualityValues();
        s_ShadowQuality.shadowResolution = 3;
        s_ShadowQuality.shadowProjection = 0;
        s_ShadowQuality.tierUsesCascades = true;
        s_ShadowQuality.cascadeCount = 1;
        SetShadowQualityQuery(&ShadowQuality);
        SetScreenSpaceShadowShaderGetter(&CollectorShader);
    }
    // A transparent quad over the whole view showing the depth texture.
    void ShowDepthTexture()
    {
        Shader* view = ShaderFromText(kDepthView, "depthview.shader");
        ASSERT_TRUE(view && view->IsSupported());
        MeshRenderer* quad = MakeFloor({0, 0, -8}, NewMesh("quad", 10.0f), view);
        m_Materials.back()->SetCustomRenderQueue(3000);
        quad->SetShadowCastingMode(0);
    }
};

// The sun turned 45 degrees about X travels along (0, -0.707, 0.707); the
// floor (the quad of 8 at z = 0) is drawn by the G-buffer, the white cube of
// 2 resting on it at (0, 0, -1) by its forward passes only. A point (y, z)
// of the cube reaches the floor at y + z: the shadow covers y in [1 - 2,
// 1 + 0] = [-3, 1] for x in [-1, 1]. Lit, white light on albedo 1 at cosine
// 0.707: 180; in the shadow, of strength 1, the black ambient alone: 0. The
// 60 degree camera shows floor point (x, y), 10 ahead, at PixelAt(x, y) x 5 /
// (10 tan 30) = 0.866, and the cube's front face, 8 ahead, at PixelAt x 5 /
// (8 tan 30) = 1.0825: the cube hides the floor within |PixelAt| <= 1.0825.
//
// The cube's front face is lit: the forward pass reads the sun's
// screen-space mask there, which was collected from the depth the cube was
// drawn into first. Without that depth the mask holds the floor behind the
// cube, in its shadow: front point (0, -0.5, -2) covers floor point (0, -0.5
// x 10 / 8) = (0, -0.625), and (0.4, 0.4, -2) covers (0.5, 0.5).
TEST_F(DeferredReceiverDepthTest, AForwardCubesShadowFallsOnTheDeferredFloorAndItsOwnFaceTakesItsOwnLight)
{
    UseScreenSpaceShadows();
    MakeWhite("Floor", {0, 0, 0}, NewMesh("quad", 8.0f));
    MakeFloor({0, 0, -1}, NewMesh("cube", 2.0f), ForwardLitShader());
    m_Materials.back()->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    Light* sun = MakeSun(45.0f, 1.0f);
    sun->SetShadowType(1);
    sun->SetShadowStrength(1.0f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    constexpr float kFloor = 0.866f, kCube = 1.0825f;
    struct Probe
    {
        const char* what;
        float x, y;
        int value;
        int withoutPass;
    };
    const Probe probes[] = {
        {"floor in the shadow", 0 * kFloor, -2.2f * kFloor, 0, 0},
        {"floor in the shadow, left", -0.5f * kFloor, -2.6f * kFloor, 0, 0},
        {"floor beside the shadow", 2 * kFloor, -2 * kFloor, 180, 180},
        {"floor past the shadow", 0 * kFloor, -3.6f * kFloor, 180, 180},
        {"floor above the cube", 0 * kFloor, 2.5f * kFloor, 180, 180},
        {"cube's face, low", 0 * kCube, -0.5f * kCube, 180, 0},
        {"cube's face, up right", 0.4f * kCube, 0.4f * kCube, 180, 0},
    };
    // The pass switched off: the floor keeps its shadow, the cube's face
    // takes the floor's.
    SetDeferredReceiverDepthEnabled(false);
    for (int32_t path : {2, 3})
    {
        RenderFrame(path);
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(PixelAt(p.x, p.y), {p.withoutPass, p.withoutPass, p.withoutPass, 255}, kDeferredTolerance))
                << p.what << " path " << path << " without the pass: " << ToString(PixelAt(p.x, p.y));
    }
    SetDeferredReceiverDepthEnabled(true);
    for (int32_t path : kPaths)
    {
        RenderFrame(path);
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(PixelAt(p.x, p.y), {p.value, p.value, p.value, 255}, kDeferredTolerance))
                << p.what << " path " << path << ": " << ToString(PixelAt(p.x, p.y));
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << path;
    }
}

// The depth texture after the path, seen through a transparent quad at z =
// -8 in front of everything: a perspective camera at z = -10 with near 1 and
// far 21 stores depth d = far / (far - near) x (1 - near / d) = 1.05 (1 - 1 /
// d). The cube's front face (the cube of 2 at (0, 0, -3)) lies 6 ahead: 1.05
// x 5 / 6 = 0.875, 223.1 of 255; the floor 10 ahead: 1.05 x 0.9 = 0.945,
// 241.0. Where the pass did not draw the cube, the cube's pixel holds the
// floor's depth.
TEST_F(DeferredReceiverDepthTest, TheResolvedDepthHoldsTheLeftoversThePassDraws)
{
    UseScreenSpaceShadows();
    m_Camera->SetNear(1.0f);
    m_Camera->SetFar(21.0f);
    Shader* forwardLit = ForwardLitShader();
    Shader* vertexLit = ShaderFromText(kVertexLitOnly, "vertexlit.shader");
    ASSERT_TRUE(vertexLit && vertexLit->IsSupported());
    MakeFloor({0, 0, 0});
    ShowDepthTexture();
    constexpr int kCubeDepth = 223, kFloorDepth = 241;
    struct Case
    {
        const char* what;
        int32_t depthTextureMode;
        bool receives;
        bool forwardSubShader;
        int32_t sunShadows; // -1 no sun
        int cubePixel;
    };
    const Case cases[] = {
        // Asked for: every leftover, whatever it is.
        {"depth texture asked", 1, false, false, -1, kCubeDepth},
        {"depth and depth normals asked", 3, false, false, 1, kCubeDepth},
        // For the sun's shadows alone: the receivers with a forward sub-shader.
        {"shadowed sun, forward receiver", 0, true, true, 1, kCubeDepth},
        {"soft shadowed sun, forward receiver", 2, true, true, 2, kCubeDepth},
        {"shadowed sun, no receiver", 0, false, true, 1, kFloorDepth},
        {"shadowed sun, no forward sub-shader", 0, true, false, 1, kFloorDepth},
        // Neither: no pass.
        {"sun without shadows", 0, true, true, 0, kFloorDepth},
        {"no sun", 0, true, true, -1, kFloorDepth},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* cube = MakeFloor({0, 0, -3}, NewMesh("cube", 2.0f), c.forwardSubShader ? forwardLit : vertexLit);
        if (!c.receives)
            cube->SetFlags(cube->GetFlags() & ~RendererFlags::kReceiveShadows);
        Light* sun = nullptr;
        if (c.sunShadows >= 0)
        {
            sun = MakeSun(45.0f, 1.0f);
            sun->SetShadowType(c.sunShadows);
        }
        m_Camera->SetDepthTextureMode(c.depthTextureMode);
        for (int32_t path : {2, 3})
        {
            RenderFrame(path);
            EXPECT_TRUE(Near(PixelAt(0, 0), {c.cubePixel, c.cubePixel, c.cubePixel, 255}, 1))
                << c.what << " path " << path << ": " << ToString(PixelAt(0, 0));
            EXPECT_TRUE(Near(PixelAt(3, 3), {kFloorDepth, kFloorDepth, kFloorDepth, 255}, 1))
                << c.what << " path " << path << ": " << ToString(PixelAt(3, 3));
            // The paths' own resolved depth.
            TextureID id;
            int32_t dimension = 0;
            ASSERT_TRUE(GetGlobalShaderPassContext().properties.GetTexture(FastPropertyName("_CameraDepthTexture"), &id,
                                                                           &dimension));
            Texture* published = Texture::FindTextureByID(id);
            ASSERT_NE(published, nullptr) << c.what;
            EXPECT_STREQ(published->GetName(), "Deferred Depth") << c.what << " path " << path;
        }
        if (sun)
            DestroyLight(sun);
        GameObject* go = &cube->GetGameObject();
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
        DestroyObjectWithChecks(go);
    }
}

// A device asking for a depth bias when depth goes into a buffer that
// holds depth already gets one for the pass only: the cube's depth (0.875,
// 223.1 as above; one unit of bias is far below a step of 8 bits) is in the
// resolved depth, and the device's bias is back to none after the frame.
TEST_F(DeferredReceiverDepthTest, ADeviceAskingForABiasGetsItForThePassAlone)
{
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.needsDepthBiasIntoExistingDepth;
    caps.needsDepthBiasIntoExistingDepth = true;
    m_Camera->SetNear(1.0f);
    m_Camera->SetFar(21.0f);
    m_Camera->SetDepthTextureMode(1);
    MakeFloor({0, 0, 0});
    MakeFloor({0, 0, -3}, NewMesh("cube", 2.0f), ForwardLitShader());
    ShowDepthTexture();
    for (int32_t path : {2, 3})
    {
        RenderFrame(path);
        EXPECT_TRUE(Near(PixelAt(0, 0), {223, 223, 223, 255}, 1)) << path << ": " << ToString(PixelAt(0, 0));
        float bias = -1.0f, slope = -1.0f;
        GetGfxDevice().GetDepthBias(&bias, &slope);
        EXPECT_EQ(bias, 0.0f) << path;
        EXPECT_EQ(slope, 0.0f) << path;
    }
    caps.needsDepthBiasIntoExistingDepth = saved;
}

// The depth pass draws depth only: the camera's forward-opaque command
// buffers run in the camera's own forward pass, not in the pass that makes
// its depth texture. A buffer clearing the active depth to 0 before the
// opaque objects would otherwise empty the depth texture of the floor (10
// ahead of an orthographic camera with near 1 and far 21, whose depth is
// linear: 9 / 20 = 0.45, 114.75 of 255).
TEST_F(DeferredReceiverDepthTest, TheCameraDepthTexturesPassRunsNoForwardCommandBuffers)
{
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(5.0f);
    m_Camera->SetNear(1.0f);
    m_Camera->SetFar(21.0f);
    m_Camera->SetDepthTextureMode(1);
    MakeFloor({0, 0, 0});
    ShowDepthTexture();
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    events.RemoveAllEvents();
    auto* clear = NewWithLabel(RenderingCommandBuffer, kMemRenderer, "clear depth");
    const float black[4] = {0, 0, 0, 0};
    clear->ClearRenderTarget(kGfxClearDepth, black, 0.0f, 0);
    events.AddCommandBuffer(kPreForwardOpaque, clear);
    clear->Release();
    RenderFrame(1);
    EXPECT_TRUE(Near(PixelAt(1, 1), {115, 115, 115, 255}, 1)) << ToString(PixelAt(1, 1));
    events.RemoveAllEvents();
}

TEST(DeferredReceiverDepthChoice, ThePassRunsForADepthTextureOrTheSunsShadowsOnDevicesWithDepthTextures)
{
    struct Case
    {
        bool depthTextures;
        bool shadowedSun;
        int32_t mode; // bit 0 depth, bit 1 depth normals
        bool runs, all;
    };
    const Case cases[] = {
        {true, false, 0, false, false},  {true, false, 1, true, true},   {true, false, 2, false, false},
        {true, false, 3, true, true},    {true, true, 0, true, false},   {true, true, 2, true, false},
        {true, true, 1, true, true},     {false, true, 1, false, false}, {false, true, 0, false, false},
        {false, false, 1, false, false},
    };
    for (const Case& c : cases)
    {
        const DeferredReceiverDepthChoice choice = ChooseDeferredReceiverDepth(c.depthTextures, c.shadowedSun, c.mode);
        EXPECT_EQ(choice.runs, c.runs) << c.depthTextures << c.shadowedSun << c.mode;
        EXPECT_EQ(choice.allLeftovers, c.all) << c.depthTextures << c.shadowedSun << c.mode;
    }
}
} // namespace

// ---- the shadow mask in the G-buffer, probe occlusion and the baked light's two passes

namespace
{
// One cell of four probes around the origin, P3 = (-2, -1, -1) and the
// axes 4 long from it, black (the occlusion comes from the service below):
// the scene has probes and a node at the origin lies in the cell.
struct OneProbeCell
{
    LightProbes* probes = nullptr;
    LightmapSettings* settings = nullptr;
    OneProbeCell()
    {
        probes = CreateObjectStorage<LightProbes>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(probes);
        ProbeTetrahedralization& data = probes->GetWritableTetrahedralization();
        const Vector3f p3(-2, -1, -1);
        for (const Vector3f& p : {p3 + Vector3f(4, 0, 0), p3 + Vector3f(0, 4, 0), p3 + Vector3f(0, 0, 4), p3})
        {
            data.positions.push_back(p);
            data.hullRays.push_back(Vector3f(0, 0, 0));
            probes->GetWritableBakedCoefficients().push_back(SphericalHarmonicsL2());
        }
        ProbeTetrahedron cell;
        for (int k = 0; k < 4; ++k)
            cell.indices[k] = k;
        cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 0.25f;
        data.tetrahedra.push_back(cell);
        settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(settings);
        settings->Reset();
        settings->SetLightProbesID(probes->GetInstanceID());
        SetGameManager(kManagerLightmapSettings, settings);
    }
    ~OneProbeCell()
    {
        SetGameManager(kManagerLightmapSettings, nullptr);
        Object::DestroyObject(settings);
        Object::DestroyObject(probes);
    }
};

// The lights report the shadow mask in use (or not) and every node's baked
// probe occlusion is (0.25, 0.5, 0.75, 1), until the scope ends.
struct ShadowmaskScene
{
    DeferredAmbientSource saved = GetDeferredAmbientSource();
    ProbeLightingServices savedProbes = GetProbeLightingServices();
    int32_t savedTargets = GetGfxCaps().maxMRTs;
    ShadowmaskScene(bool inUse, int32_t targets)
    {
        GetDeferredAmbientSource().usesShadowmask =
            inUse ? [](const ActiveLights*) { return true; } : [](const ActiveLights*) { return false; };
        GetProbeLightingServices().evaluateNodeProbeOcclusion = [](const RenderNode&)
        { return Vector4f(0.25f, 0.5f, 0.75f, 1.0f); };
        GetGfxCaps().maxMRTs = targets;
    }
    ~ShadowmaskScene()
    {
        GetDeferredAmbientSource() = saved;
        GetProbeLightingServices() = savedProbes;
        GetGfxCaps().maxMRTs = savedTargets;
    }
};

void UseLightProbes(MeshRenderer& renderer, bool on)
{
    renderer.SetFlags((renderer.GetFlags() & ~RendererFlags::kLightProbeUsageMask) |
                      (on ? 1u << RendererFlags::kLightProbeUsageShift : 0u));
}

// The G-buffer pass of a flat object facing the camera up to its fragment
// stage's body: the world vertex stage and the four targets.
#define DEFERREDTEST_FLAT_GBUFFER_HEAD                                                                                 \
    "#version 300 es\n"                                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "in vec4 _glesVertex;\n"                                                                                           \
    "uniform mat4 orvex_ObjectToWorld;\n"                                                                              \
    "uniform mat4 orvex_MatrixVP;\n"                                                                                   \
    "void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }\n"                            \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "precision highp float;\n"                                                                                         \
    "layout(location = 0) out vec4 gbuffer0;\n"                                                                        \
    "layout(location = 1) out vec4 gbuffer1;\n"                                                                        \
    "layout(location = 2) out vec4 gbuffer2;\n"                                                                        \
    "layout(location = 3) out vec4 gbuffer3;\n"

// A G-buffer pass that shows in its albedo whether it was drawn with the
// shadow mask keyword (red) or without (blue); the forward pass draws black.
const char* const kMaskKeywordFloor = R"(#! shader "DeferredTest/MaskKeyword"
#! pass "BASE"
#! tag LightMode ForwardBase
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
void main()
{
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
#! pass "DEFERRED"
#! tag LightMode Deferred
#! keywords
#! keywords SHADOWS_SHADOWMASK
#! keywords LIGHTMAP_ON SHADOWS_SHADOWMASK
)" DEFERREDTEST_FLAT_GBUFFER_HEAD R"(void main()
{
#ifdef SHADOWS_SHADOWMASK
    gbuffer0 = vec4(1.0, 0.0, 0.0, 1.0);
#else
    gbuffer0 = vec4(0.0, 0.0, 1.0, 1.0);
#endif
    gbuffer1 = vec4(0.0);
    gbuffer2 = vec4(0.5, 0.5, 0.0, 1.0);
    gbuffer3 = vec4(1.0);
}
#endif
)";

// A shader asset made from `text`.
ObjectPtr<Shader> ShaderFromText(const char* text)
{
    DataBuilder builder;
    std::string error;
    Shader* written = MakeShaderAssetFromText(builder.AddFile("m.assets"), text, "m.shader", 0, error);
    EXPECT_NE(written, nullptr) << error;
    if (!written)
        return ObjectPtr<Shader>();
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    Object::AssignNewInstanceID(shader.get());
    ReadObject(*shader, WriteObject(*written));
    shader->AwakeAfterLoad(kAwakeLoadedFromFile);
    return shader;
}

// Three floors 2 wide, made by `floorAt` (x): one that takes no probes at
// x = -3, one lit by the probes at the origin (inside their cell), one
// lightmapped at x = 3.
template <class MakeFloorAt> void MakeThreeFloors(MakeFloorAt floorAt)
{
    UseLightProbes(*floorAt(-3.0f), false);
    UseLightProbes(*floorAt(0.0f), true);
    MeshRenderer* lightmapped = floorAt(3.0f);
    UseLightProbes(*lightmapped, true);
    lightmapped->SetLightmapIndex(0);
}

TEST_F(DeferredFrameTest, AProbeLitObjectWritesItsProbesOcclusionIntoTheFifthTargetALightmappedOneDoesNot)
{
    // The shadow mask in use on llvmpipe's 8 targets: the G-buffer keeps it
    // in its fifth target, cleared to white. The probe-lit floor writes the
    // probes' occlusion (0.25, 0.5, 0.75, 1): 0.25 x 255 = 63.75, 0.5 x 255 =
    // 127.5, 0.75 x 255 = 191.25, so (64, 128, 191, 255) within 1. The
    // lightmapped floor writes its lightmap's mask, here the white default
    // (the scene has no lightmaps), not the probes' value; the floor that
    // takes no probes writes "nothing occluded", white, as the clear past
    // the floors (x = 4.5).
    ASSERT_GE(GetGfxCaps().maxMRTs, 5);
    ShadowmaskScene scene(true, GetGfxCaps().maxMRTs);
    OneProbeCell probes;
    MakeThreeFloors([&](float x) { return MakeFloor({x, 0, 0}, NewMesh("quad", 2.0f)); });
    RenderFrame(3);
    const struct
    {
        const char* what;
        float x;
        std::array<int, 4> want;
    } cases[] = {
        {"probe-lit", 0.0f, {64, 128, 191, 255}},
        {"lightmapped", 3.0f, {255, 255, 255, 255}},
        {"no probes", -3.0f, {255, 255, 255, 255}},
        {"no floor", 4.5f, {255, 255, 255, 255}},
    };
    for (const auto& c : cases)
    {
        const std::array<int, 4> got = GlobalTexturePixel("_CameraGBufferTexture4", c.x, 0);
        EXPECT_TRUE(Near(got, c.want, 1)) << c.what << ": " << ToString(got);
    }
}

TEST_F(DeferredFrameTest, TheShadowMaskKeywordIsOnForEveryObjectOnlyWhileTheGBufferKeepsTheMask)
{
    // The G-buffer albedo (target 0) of each floor: red (255, 0, 0) drawn
    // with "SHADOWS_SHADOWMASK", blue (0, 0, 255) without, and (0, 0, 0, 0),
    // the target's clear, where the floor was drawn forward instead.
    const std::array<int, 4> on = {255, 0, 0, 255}, off = {0, 0, 255, 255}, forward = {0, 0, 0, 0};
    const struct
    {
        const char* what;
        bool inUse;
        int32_t targets;
        std::array<int, 4> plain, probeLit, lightmapped;
    } cases[] = {
        // Mode 0: no mask, no keyword.
        {"no shadow mask", false, 8, off, off, off},
        // Mode 1 (5 targets or more): every object writes the mask target.
        {"mask in the G-buffer", true, 8, on, on, on},
        // Mode 2 (fewer than 5 targets): no mask target, no keyword; the
        // lightmapped floor goes forward.
        {"mask without its target", true, 4, off, off, forward},
    };
    OneProbeCell probes;
    m_Shaders.push_back(ShaderFromText(kMaskKeywordFloor));
    ASSERT_TRUE(m_Shaders.back() && m_Shaders.back()->IsSupported());
    Shader* shader = m_Shaders.back().get();
    MakeThreeFloors([&](float x) { return MakeFloor({x, 0, 0}, NewMesh("quad", 2.0f), shader); });
    for (const auto& c : cases)
    {
        ShadowmaskScene scene(c.inUse, c.targets);
        RenderFrame(3);
        const std::pair<float, std::array<int, 4>> floors[] = {
            {-3.0f, c.plain}, {0.0f, c.probeLit}, {3.0f, c.lightmapped}};
        for (const auto& [x, want] : floors)
        {
            const std::array<int, 4> got = GlobalTexturePixel("_CameraGBufferTexture0", x, 0);
            EXPECT_TRUE(Near(got, want, 1)) << c.what << " at x = " << x << ": " << ToString(got);
        }
    }
}

// The light another module adds to the camera's lights (as a particle
// system adds its own): the shared data of a baked point light.
SharedLightData* s_BakedLight = nullptr;
void AddBakedLight(const LightCullingContext&, const LightCullingParameters& parameters, ActiveLights& extra,
                   int32_t& count, int32_t type)
{
    if (s_BakedLight && type == kLightPoint)
        AddVisibleLocalLight(parameters, *s_BakedLight, extra, count);
}

// A light's passes follow its bake mode: a mixed one (1) lights only what
// has no baked lighting (stencil bit 6 set: reference 0xC0 under read mask
// 0xC0); a baked one (2, which only a module's own light brings to a
// camera) takes two passes, the first on what has no baked lighting, the
// second (0x80 under 0xC0) on the rest, so that each pixel takes it once.
// The two floors and the point light of the mixed-light test above: 0.318
// (81) at (-1, 0) and (1, 0) from each pass that covers them.
TEST_F(DeferredFrameTest, ABakedLightsTwoPassesLightTheBakedAndTheOtherPixelsOnceEach)
{
    MeshRenderer* baked = MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f));
    baked->SetLightmapIndex(0);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    Light* light = MakeLight(kLightPoint, {0, 0, -2}, 10.0f);
    const struct
    {
        const char* what;
        int32_t lightmappingMask;
        bool addedByModule;
        int left, right;
    } cases[] = {
        // Mask 4: mixed, mode 1: the lightmapped floor keeps its black.
        {"mixed", 4, false, 0, 81},
        // Mask 2: baked; the scene's culling leaves it out, the module's
        // hook adds it: mode 2, both floors once.
        {"baked", 2, true, 81, 81},
    };
    for (const auto& c : cases)
    {
        light->SetLightmappingMask(c.lightmappingMask);
        s_BakedLight = c.addedByModule ? light->GetSharedDataPtr() : nullptr;
        if (c.addedByModule)
            RegisterLightCullingHook(&AddBakedLight);
        else
            UnregisterLightCullingHook(&AddBakedLight);
        for (int32_t path : {2, 3})
        {
            RenderFrame(path);
            EXPECT_TRUE(Near(PixelAt(-1, 0), {c.left, c.left, c.left, 255}, kDeferredTolerance))
                << c.what << " path " << path << ": " << ToString(PixelAt(-1, 0));
            EXPECT_TRUE(Near(PixelAt(1, 0), {c.right, c.right, c.right, 255}, kDeferredTolerance))
                << c.what << " path " << path << ": " << ToString(PixelAt(1, 0));
        }
    }
    UnregisterLightCullingHook(&AddBakedLight);
    s_BakedLight = nullptr;
}
// A mixed light's light is baked into what has baked lighting, so it lights
// only the rest, in every path: two floors side by side, the left one
// lightmapped, under a point light of range 10 two units over the gap. At
// floor points (-1, 0) and (1, 0): d^2 = 1 + 4 = 5, fade 1 / (1 + 25 x 5 /
// 100) = 0.444, cosine 2 / sqrt 5 = 0.894, on albedo 0.8: 0.318, 81.
// Real-time (mask 1), both floors take it; mixed (mask 4), only the right
// one, the left keeping its black ambient. The deferred passes leave the
// lightmapped floor out by its stencil (bit 6), and the forward loop draws
// its additive pass with "LIGHTMAP_SHADOW_MIXING", under which the lit
// shader adds nothing to a lightmapped object.
TEST_F(DeferredFrameTest, AMixedLightLeavesTheLightmappedFloorOutInTheForwardPathAsInTheDeferredPaths)
{
    MeshRenderer* baked = MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f));
    baked->SetLightmapIndex(0);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    Light* light = MakeLight(kLightPoint, {0, 0, -2}, 10.0f);
    const struct
    {
        const char* what;
        int32_t lightmappingMask;
        int left, right;
    } cases[] = {{"real-time", 1, 81, 81}, {"mixed", 4, 0, 81}};
    for (const auto& c : cases)
    {
        light->SetLightmappingMask(c.lightmappingMask);
        for (int32_t path : kPaths)
        {
            RenderFrame(path);
            EXPECT_TRUE(Near(PixelAt(-1, 0), {c.left, c.left, c.left, 255}, kDeferredTolerance))
                << c.what << " path " << path << ": " << ToString(PixelAt(-1, 0));
            EXPECT_TRUE(Near(PixelAt(1, 0), {c.right, c.right, c.right, 255}, kDeferredTolerance))
                << c.what << " path " << path << ": " << ToString(PixelAt(1, 0));
        }
    }
}
// The main light's record decides what the G-buffer keeps: under a mixed
// sun whose shadows lie in the lightmaps (mask 4, no shadow-mask channel)
// the lightmapped floor is drawn forward, so the G-buffer's albedo there
// keeps its clear (0, 0, 0, 0); under a real-time sun it holds the floor's
// 0.8 (204). Either way the floor shows the sun's 0.8 x 0.5 x cos 60 =
// 0.2 (51): the forward base pass lights it, and the plain floor beside it
// takes the sun in the light pass.
TEST_F(DeferredFrameTest, AMixedMainLightWithItsShadowsInTheLightmapsSendsTheLightmappedFloorForward)
{
    MeshRenderer* baked = MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f));
    baked->SetLightmapIndex(0);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    Light* sun = MakeSun(60.0f, 0.5f);
    const struct
    {
        const char* what;
        int32_t lightmappingMask;
        std::array<int, 4> lightmappedAlbedo;
    } cases[] = {{"real-time sun", 1, {204, 204, 204, 255}}, {"mixed sun", 4, {0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        sun->SetLightmappingMask(c.lightmappingMask);
        RenderFrame(3);
        const std::array<int, 4> albedo = GlobalTexturePixel("_CameraGBufferTexture0", -1, 0);
        EXPECT_TRUE(Near(albedo, c.lightmappedAlbedo, 1)) << c.what << ": " << ToString(albedo);
        EXPECT_TRUE(Near(GlobalTexturePixel("_CameraGBufferTexture0", 1, 0), {204, 204, 204, 255}, 1)) << c.what;
        for (float x : {-1.0f, 1.0f})
            EXPECT_TRUE(Near(PixelAt(x, 0), {51, 51, 51, 255}, kDeferredTolerance))
                << c.what << " at x = " << x << ": " << ToString(PixelAt(x, 0));
    }
}

// A G-buffer pass of albedo 0.8 facing the camera, no light gathered, that
// keeps the baked occlusion (1, 0.5, 0.25, 1) in the fifth target for
// itself: an object with no baked lighting (so a mixed light's pass reaches
// it) whose mask is not white.
const char* const kOccludedFloor = R"(#! shader "DeferredTest/OccludedFloor"
#! pass "DEFERRED"
#! tag LightMode Deferred
#! keywords
#! keywords SHADOWS_SHADOWMASK
)" DEFERREDTEST_FLAT_GBUFFER_HEAD R"(#ifdef SHADOWS_SHADOWMASK
layout(location = 4) out vec4 gbuffer4;
#endif
void main()
{
    gbuffer0 = vec4(0.8, 0.8, 0.8, 1.0);
    gbuffer1 = vec4(0.0);
    gbuffer2 = vec4(0.5, 0.5, 0.0, 1.0);
    gbuffer3 = vec4(1.0);
#ifdef SHADOWS_SHADOWMASK
    gbuffer4 = vec4(1.0, 0.5, 0.25, 1.0);
#endif
}
#endif
)";

// The light pass takes a mixed light's baked occlusion from the G-buffer's
// fifth target through its channel. The point light of range 10 at
// (0, 0, -2) lights the floor's centre with 0.8 x 1 / (1 + 25 x 4 / 100) =
// 0.4 (102) unoccluded; through channel 1 (0.5) 0.2 (51), channel 2 (0.25)
// 0.1 (25.5), channel 0 (1) the whole 102. A real-time light, or a mixed
// one without a channel or not using the shadow mask (its baking flags'
// bit value 8), ignores the mask: 102. Without the mask's target
// (fewer than 5 render targets) nothing is occluded either: 102.
TEST_F(DeferredFrameTest, AMixedLightTakesItsChannelOfTheBakedOcclusionTheGBufferKept)
{
    m_Shaders.push_back(ShaderFromText(kOccludedFloor));
    ASSERT_TRUE(m_Shaders.back() && m_Shaders.back()->IsSupported());
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f), m_Shaders.back().get());
    Light* light = MakeLight(kLightPoint, {0, 0, -2}, 10.0f);
    ASSERT_GE(GetGfxCaps().maxMRTs, 5);
    const struct
    {
        const char* what;
        int32_t lightmappingMask;
        int32_t channel;
        int32_t targets;
        int want;
        int32_t shadowmaskMode = 0;
    } cases[] = {
        // Mask 12: mixed (4) and using the shadow mask (8).
        {"mixed, channel 1", 12, 1, 8, 51},
        {"mixed, channel 2", 12, 2, 8, 26},
        {"mixed, channel 0", 12, 0, 8, 102},
        {"mixed, no channel", 4, -1, 8, 102},
        // A channel without the shadow-mask bit reads nothing of the mask.
        {"mixed, channel 1, not using the mask", 4, 1, 8, 102},
        {"real-time", 1, 1, 8, 102},
        {"mixed, no mask target", 12, 1, 4, 102},
        // The distance shadow mask (quality mode 1) takes the same baked
        // occlusion where no real-time shadow is drawn.
        {"distance mode, channel 1", 12, 1, 8, 51, 1},
    };
    Shader* collector = LoadShaderFile("ScreenSpaceShadows.shader");
    ASSERT_TRUE(collector && collector->IsSupported());
    UseShadows(collector);
    for (const auto& c : cases)
    {
        s_ShadowQuality.shadowmaskMode = c.shadowmaskMode;
        ShadowmaskScene scene(true, c.targets);
        light->SetLightmappingMask(c.lightmappingMask);
        light->GetSharedDataPtr()->bakingOutput.occlusionMaskChannel = c.channel;
        RenderFrame(3);
        EXPECT_TRUE(Near(PixelAt(0, 0), {c.want, c.want, c.want, 255}, kDeferredTolerance))
            << c.what << ": " << ToString(PixelAt(0, 0));
    }
}

// Under the plain shadow mask a mixed light's real-time shadow and its baked
// occlusion both hold, the darker of the two. The shadowed sun of the shadow
// test above (45 degrees, hard, strength 0.6, the 60 degree camera: floor
// point (x, y) at PixelAt(x, y) x 0.866) over the occluded floor (albedo
// 0.8, baked 0.5 in channel 1) under the white cube of 2 at (0, 0, -3).
// Unoccluded, lit 0.8 x 0.707 = 0.566 (144), in the shadow 0.566 x 0.4 =
// 0.226 (58). Through channel 1: outside the shadow min(1, 0.5) = 0.5,
// 0.283 (72); inside min(0.4, 0.5) = 0.4, 58 still.
TEST_F(DeferredFrameTest, UnderThePlainShadowMaskTheDarkerOfTheRealTimeShadowAndTheBakedOcclusionHolds)
{
    Shader* collector = LoadShaderFile("ScreenSpaceShadows.shader");
    ASSERT_TRUE(collector && collector->IsSupported());
    UseShadows(collector);
    m_Shaders.push_back(ShaderFromText(kOccludedFloor));
    ASSERT_TRUE(m_Shaders.back() && m_Shaders.back()->IsSupported());
    MakeFloor({0, 0, 0}, NewMesh("quad", 8.0f), m_Shaders.back().get());
    MakeWhite("Cube", {0, 0, -3}, NewMesh("cube", 2.0f));
    Light* sun = MakeSun(45.0f, 1.0f);
    sun->SetShadowType(1);
    sun->SetShadowStrength(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    ShadowmaskScene scene(true, GetGfxCaps().maxMRTs);
    const struct
    {
        const char* what;
        int32_t channel;
        int inside, outside;
    } cases[] = {{"real-time shadow alone", -1, 58, 144}, {"with the baked occlusion", 1, 58, 72}};
    for (const auto& c : cases)
    {
        // Mixed (4), with its channel using the shadow mask (8).
        sun->SetLightmappingMask(c.channel >= 0 ? 12 : 4);
        sun->GetSharedDataPtr()->bakingOutput.occlusionMaskChannel = c.channel;
        RenderFrame(3);
        for (const Probe& p : std::vector<Probe>{{0, -3, c.inside}, {2.0f, -3, c.outside}, {0, 2.5f, c.outside}})
        {
            const std::array<int, 4> got = PixelAt(p.x * 0.866f, p.y * 0.866f);
            EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, kDeferredTolerance))
                << c.what << " at (" << p.x << ", " << p.y << "): " << ToString(got);
        }
    }
}
} // namespace

// ---------------------------------------------------------------- stereo cameras
namespace
{
// A stereo camera renders with the offscreen cameras (into its own target):
// no head-mounted display drives the on-screen ones here. Side by side, the
// device's eye viewports are the target's halves.
class DeferredStereoFrameTest : public DeferredFrameTest
{
protected:
    void TearDown() override
    {
        if (s_Device)
        {
            GetGfxDevice().SetSinglePassStereo(0);
            GetGfxDevice().SetStereoActiveEye(3);
            m_Camera->SetStereoEnabled(false);
            m_Camera->SetStereoEye(-1);
            m_Camera->SetTargetTextureID(0);
        }
        DeferredFrameTest::TearDown();
    }
    RenderTexture* StereoTarget(int32_t format, int32_t singlePassMode)
    {
        RenderTexture* target = CreateObjectFromCode<RenderTexture>(kMemTexture);
        target->SetWidth(kBackBufferSize);
        target->SetHeight(kBackBufferSize);
        target->SetColorFormat(format);
        m_Textures.push_back(target);
        m_Camera->SetTargetTextureID(target->GetInstanceID());
        m_Camera->SetStereoEnabled(true);
        // Both eyes see what the camera sees.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            m_Camera->SetStereoViewMatrix(eye, m_Camera->GetWorldToCameraMatrixOnly());
            m_Camera->SetStereoProjectionMatrix(eye, m_Camera->GetProjectionMatrix());
        }
        GfxDevice& device = GetGfxDevice();
        device.SetStereoViewport(0, RectInt{0, 0, kBackBufferSize / 2, kBackBufferSize});
        device.SetStereoViewport(1, RectInt{kBackBufferSize / 2, 0, kBackBufferSize / 2, kBackBufferSize});
        device.SetSinglePassStereo(singlePassMode);
        return target;
    }
    void RenderOffscreen(int32_t path)
    {
        m_Camera->SetRenderingPath(path);
        PrepareSceneForRender();
        GetCameraManager().RenderOffscreenCameras();
    }
    static std::array<float, 4> FloatPixel(RenderTexture* target, int x, int y)
    {
        std::array<float, 4> rgba = {};
        RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
        GfxImageReference image{kTexFormatRGBAFloat, 1, 1, 16, reinterpret_cast<uint8_t*>(rgba.data())};
        EXPECT_TRUE(GetGfxDevice().ReadbackImage(image, x, y, 1, 1, 0, 0));
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return rgba;
    }
};

// An HDR stereo camera side by side (single-pass mode 1) adds each light
// into its target. Every draw lands in each eye's half, and each half
// squeezes the whole view: the floor fills the G-buffer in both halves (the
// same albedo, normal and depth everywhere), and a light's pixel finds its
// floor point from its place in its eye's view: pixel 15 of the left half
// is at x = (15.5 / 32 x 2 - 1) x 5 = -0.156, pixel 48 (the right half's
// 16) at x = (16.5 / 32 x 2 - 1) x 5 = 0.156; with the light at (0, 0, -2)
// both have d^2 = 0.156^2 + 4 = 4.0244 and N.L = 2 / 2.0061 = 0.99696. A
// point light of range 100 reaches past both planes and draws as a quad,
// once per eye: 0.8 x 1 / (1 + 25 x 4.0244 / 10000) x 0.99696 = 0.790 on
// both sides. A point light of range 10 reaches only the near plane and
// draws as a volume, one draw that the device draws in both halves:
// 0.8 x 1 / (1 + 25 x 4.0244 / 100) x 0.99696 = 0.398 on both sides. (Drawn
// over the whole target, pixels 15 and 48 would be at x = -2.578 and
// 2.578, d^2 = 10.646: 0.8 x 1 / (1 + 25 x 10.646 / 100) x 2 / 3.2628 =
// 0.134; the right half drawn once that way and once as its eye, the sum
// 0.134 + 0.398 = 0.53.)
TEST_F(DeferredStereoFrameTest, AStereoCamerasPointLightLightsBothEyesHalves)
{
    MakeFloor({0, 0, 0}, NewMesh("quad", 12.0f));
    struct Case
    {
        const char* what;
        float range;
        float left, right;
    };
    const Case cases[] = {{"as a quad", 100.0f, 0.790f, 0.790f}, {"as a volume", 10.0f, 0.398f, 0.398f}};
    for (const Case& c : cases)
    {
        Light* light = MakeLight(kLightPoint, {0, 0, -2}, c.range);
        RenderTexture* target = StereoTarget(kRTFormatARGBHalf, 1);
        RenderOffscreen(3);
        const std::array<float, 4> left = FloatPixel(target, 15, kBackBufferSize / 2);
        const std::array<float, 4> right = FloatPixel(target, 48, kBackBufferSize / 2);
        for (int k = 0; k < 3; ++k)
        {
            // Half floats: within 2 %.
            EXPECT_NEAR(left[k], c.left, 0.02f * c.left + 0.005f) << c.what << " left, channel " << k;
            EXPECT_NEAR(right[k], c.right, 0.02f * c.right + 0.005f) << c.what << " right, channel " << k;
        }
        EXPECT_EQ(GetGfxDevice().GetStereoActiveEye(), 3) << c.what << ": both eyes again after the quads";
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << c.what;
        GetGfxDevice().SetSinglePassStereo(0);
        DestroyLight(light);
    }
}

// Side by side each G-buffer target is made current and cleared alone. A
// first frame fills targets 0 to 3 over the whole view (a floor of 12); the
// second, in single-pass mode 1 with a floor of 4, gets the same targets
// back from the pool, and at floor point (3.5, 0), past the small floor,
// every one reads its clear again: black.
TEST_F(DeferredStereoFrameTest, SideBySideEveryGBufferTargetIsClearedOnItsOwn)
{
    // The specular floor writes every target: albedo 0.8, specular 0.5,
    // its normal and 1 into the light buffer.
    Shader* specular = UseDeferredReflections();
    ASSERT_NE(specular, nullptr);
    SetDeferredReflectionsShaderGetter(nullptr);
    MeshRenderer* big = MakeFloor({0, 0, 0}, NewMesh("quad", 12.0f), specular);
    MakeSun(60.0f, 0.5f);
    const char* const names[] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                 "_CameraGBufferTexture3"};
    StereoTarget(kRTFormatARGB32, 0);
    RenderOffscreen(3);
    std::vector<int32_t> firstIds;
    for (const char* name : names)
    {
        TextureID id;
        int32_t dimension = 0;
        ASSERT_TRUE(GetGlobalShaderPassContext().properties.GetTexture(FastPropertyName(name), &id, &dimension));
        firstIds.push_back(id.m_ID);
        EXPECT_NE(GlobalTexturePixel(name, 3.5f, 0), (std::array<int, 4>{0, 0, 0, 0})) << name << " filled first";
    }
    GameObject* go = &big->GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
    DestroyObjectWithChecks(go);
    MakeFloor({0, 0, 0}, NewMesh("quad", 4.0f));
    GetGfxDevice().SetSinglePassStereo(1);
    RenderOffscreen(3);
    for (size_t i = 0; i < 4; ++i)
    {
        TextureID id;
        int32_t dimension = 0;
        ASSERT_TRUE(GetGlobalShaderPassContext().properties.GetTexture(FastPropertyName(names[i]), &id, &dimension));
        EXPECT_EQ(id.m_ID, firstIds[i]) << names[i] << " is the first frame's target";
        EXPECT_EQ(GlobalTexturePixel(names[i], 3.5f, 0), (std::array<int, 4>{0, 0, 0, 0})) << names[i];
    }
}

// The sun's shadows for a stereo camera: its map stays in the camera's
// cache for the other eye, while the screen-space mask of each render goes
// back to the pool once the light is drawn. Single pass, both eyes are one
// render, after which the camera empties its cache: nothing is left in use.
// Multi-pass (by either deferred path), the left eye's render keeps the one map in use (the mask went
// back), the right eye's renders its mask from that map and empties the
// cache after it; each eye shows the cube's shadow as the mono camera does
// (see the shadow test above): 72 inside, 180 outside.
TEST_F(DeferredStereoFrameTest, TheSunsMapStaysInTheCacheUntilTheLastEyeAndItsMasksGoBackAfterTheLight)
{
    SetUpShadowScene();
    Light* sun = MakeSun(45.0f, 1.0f);
    sun->SetShadowType(1);
    sun->SetShadowStrength(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    s_ShadowQuality.tierUsesCascades = true;
    s_ShadowQuality.cascadeCount = 1;
    struct Case
    {
        const char* what;
        int32_t path;
        int32_t singlePassMode;
        int32_t eye;
        size_t inUseAfter;
    };
    const Case cases[] = {
        {"single pass", 3, 1, -1, 0u},
        {"left eye", 3, 0, 0, 1u},
        {"right eye", 3, 0, 1, 0u},
        // The light pre-pass path keeps and gives back the same.
        {"light pre-pass, left eye", 2, 0, 0, 1u},
        {"light pre-pass, right eye", 2, 0, 1, 0u},
    };
    for (const Case& c : cases)
    {
        RenderTexture* target = StereoTarget(kRTFormatARGB32, c.singlePassMode);
        m_Camera->SetStereoEye(c.eye);
        RenderOffscreen(c.path);
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), c.inUseAfter) << c.what;
        // Each eye's render of multi-pass stereo is a whole picture: floor
        // point (x, y) at PixelAt(x, y) x 0.866. (Side by side on this
        // device the objects cover the whole target while the sun's quads
        // cover the halves: no picture to compare.)
        if (c.singlePassMode != 0)
            continue;
        RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
        for (const Probe& p : std::vector<Probe>{{0, -3, 72}, {2.0f, -3, 180}, {0, 2.5f, 180}})
        {
            const std::array<int, 4> got = PixelAt(p.x * 0.866f, p.y * 0.866f);
            EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, kDeferredTolerance))
                << c.what << " at (" << p.x << ", " << p.y << "): " << ToString(got);
        }
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    }
}
// A stereo camera's screen-space shadow mask takes the stereo device's eye
// texture size through the camera's viewport (the whole of it here), where
// the screen would give the 64 x 64 target's size: a flat 48 x 40 eye
// texture gives a flat 48 x 40 mask, a 40 x 32 array of two slices
// (dimension 5) a 40 x 32 array mask of two slices.
StereoEyeTextureDesc s_EyeTexture;
TEST_F(DeferredStereoFrameTest, AStereoCamerasShadowMaskTakesTheEyeTexturesSize)
{
    SetUpShadowScene();
    Light* sun = MakeSun(45.0f, 1.0f);
    sun->SetShadowType(1);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    s_ShadowQuality.tierUsesCascades = true;
    s_ShadowQuality.cascadeCount = 1;
    struct Case
    {
        const char* what;
        int32_t width, height, dimension, slices;
    };
    const Case cases[] = {{"a flat eye texture", 48, 40, 2, 1}, {"an array eye texture", 40, 32, 5, 2}};
    SetStereoEyeTextureQuery(
        [](StereoEyeTextureDesc& out)
        {
            out = s_EyeTexture;
            return true;
        });
    for (const Case& c : cases)
    {
        s_EyeTexture.width = c.width;
        s_EyeTexture.height = c.height;
        s_EyeTexture.dimension = c.dimension;
        s_EyeTexture.slices = c.slices;
        StereoTarget(kRTFormatARGB32, 0);
        // Both eyes: the sun's map goes back after the last one.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            m_Camera->SetStereoEye(eye);
            RenderOffscreen(3);
        }
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        int masks = 0;
        for (RenderTexture* t = RenderTexture::GetFirstInList(); t; t = t->GetNextInList())
            if (t->GetName() && std::string(t->GetName()) == "Screenspace ShadowMap" && t->GetWidth() == c.width &&
                t->GetHeight() == c.height)
            {
                ++masks;
                EXPECT_EQ(t->GetDimension(), c.dimension) << c.what;
                EXPECT_EQ(t->GetVolumeDepth(), c.slices) << c.what;
            }
        EXPECT_GE(masks, 1) << c.what;
    }
    SetStereoEyeTextureQuery(nullptr);
}
TEST_F(DeferredFrameTest, AnObjectDrawnForwardAfterThePathGoesIntoTheDepthNormalsTexture)
{
    // Both deferred paths with depth normals asked for: the floor on the left
    // has a forward pass only (and the tag "RenderType" "Opaque"), the one
    // on the right is drawn by the path. The project's depth-normals shader
    // stands in as one that writes (0.25, 0.75, 0, 1) for "Opaque": the
    // forward floor takes it, (64, 191, 0, 255), after its forward pass;
    // the deferred floor keeps what the path combined from its G-buffer,
    // (128, 128, 25, 128) as above, and the clear stays past both.
    const char* kForwardOnlyOpaque = R"(#! shader "DeferredTest/ForwardOnlyOpaque"
#! tag RenderType Opaque
#! property _Color color 0.8 0.8 0.8 1
#! pass "BASE"
#! tag LightMode ForwardBase
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";
    const char* kDepthNormalsStandIn = R"(#! shader "DeferredTest/DepthNormals"
#! tag RenderType Opaque
#! pass "MAIN"
)" FRAMETEST_WORLD_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.25, 0.75, 0.0, 1.0); }
#endif
)";
    Shader* forwardOnly = LoadShader(kForwardOnlyOpaque);
    Shader* standIn = LoadShader(kDepthNormalsStandIn);
    ASSERT_TRUE(forwardOnly && forwardOnly->IsSupported() && standIn && standIn->IsSupported());
    s_DepthNormalsShader = LoadShaderFile("InternalCombineDepthNormals.shader");
    ASSERT_TRUE(s_DepthNormalsShader && s_DepthNormalsShader->IsSupported());
    SetCombineDepthNormalsShaderGetter([] { return s_DepthNormalsShader; });
    ObjectPtr<GraphicsSettings> settings = MakeObject<GraphicsSettings>();
    Object::AssignNewInstanceID(settings.get());
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 1;
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.id = standIn->GetInstanceID();
    SetGameManager(kManagerGraphicsSettings, settings.get());
    m_Camera->SetDepthTextureMode(2);
    MakeFloor({-2.5f, 0, 0}, NewMesh("quad", 4.0f), forwardOnly);
    MakeFloor({2.5f, 0, 0}, NewMesh("quad", 4.0f));
    for (const int32_t path : {3, 2})
    {
        SCOPED_TRACE(path);
        PublishDeferredTexture(GetGlobalShaderPassContext(), "_CameraDepthNormalsTexture", nullptr);
        RenderFrame(path);
        const struct
        {
            const char* what;
            float x;
            std::array<int, 4> texel;
        } cases[] = {{"the floor drawn forward", -2.5f, {64, 191, 0, 255}},
                     {"the floor the path drew", 2.5f, {128, 128, 25, 128}},
                     {"nothing drawn", 0.0f, {128, 128, 255, 255}}};
        for (const auto& c : cases)
            EXPECT_TRUE(Near(GlobalTexturePixel("_CameraDepthNormalsTexture", c.x, 0), c.texel, 1))
                << c.what << ": " << ToString(GlobalTexturePixel("_CameraDepthNormalsTexture", c.x, 0));
        EXPECT_TRUE(Near(PixelAt(-2.5f, 0), {204, 204, 204, 255}, 1))
            << "the forward floor's own colour on screen: " << ToString(PixelAt(-2.5f, 0));
    }
    SetCombineDepthNormalsShaderGetter(nullptr);
    SetGameManager(kManagerGraphicsSettings, nullptr);
}
} // namespace

namespace
{
// The deferred paths on the Metal device, whose rasteriser puts clip y = +1
// into a target's first row where OpenGL ES puts it into the last: the
// lights' screen lookup reads the G-buffer and the depth in the device's
// row order.
class DeferredMetalFrameTest : public DeferredFrameTest
{
protected:
    static void SetUpTestSuite()
    {
        EngineStart start = LitEngineStart(ORVEX_SOURCE_DIR);
        start.makeDevice = &MakeMetalFrameDevice;
        start.releaseDevice = &ReleaseMetalFrameDevice;
        StartSuite(start);
        if (s_Device)
            BeginMetalFrame();
    }
    static void TearDownTestSuite()
    {
        if (s_Device)
            GetGfxDevice().EndFrame();
        DeferredFrameTest::TearDownTestSuite();
    }
};
} // namespace

// A floor of 2 in the upper half (its centre at y = 2.5), albedo 0.8. The
// directional light of the first test (intensity 0.5, 60 degrees from the
// normal) gives 0.8 x 0.5 x 0.5 = 0.2, 51 of 255, on the whole floor. A
// point light of range 10 at 2 units in front of the floor's centre: the
// probes read the pixel centres (0.078, 2.578) and (-0.703, 1.953), at
// d^2 = 4.012 and 4.793: 0.8 x 1 / (1 + 25 x 0.04012) x 2 / 2.003 = 0.399
// (102) and 0.8 x 1 / (1 + 25 x 0.04793) x 2 / 2.189 = 0.333 (85). The
// lower half shows the black background. On the back buffer every path
// gives those values; a target texture is read back in the device's own
// row order, so there the forward path's pixels (the floor on one side, the
// background on the other) are the measure for the deferred paths.
TEST_F(DeferredMetalFrameTest, ALitFloorInTheUpperHalfStaysInTheUpperHalf)
{
    ASSERT_EQ(GetGfxDevice().GetRenderer(), 16);
    MakeFloor({0, 2.5f, 0}, NewMesh("quad", 2.0f));
    struct Lit
    {
        const char* what;
        int32_t type;
        Vector3f position;
        float intensity;
        int centre, left;
    };
    const Lit lights[] = {
        {"directional", kLightDirectional, {0, 0, -5}, 0.5f, 51, 51},
        {"point", kLightPoint, {0, 2.5f, -2}, 1.0f, 102, 85},
    };
    struct Target
    {
        const char* what;
        int32_t format; // -1: the back buffer
        bool hdr;
        std::vector<int32_t> paths;
    };
    const Target targets[] = {
        {"the back buffer", -1, false, {1, 2, 3}},
        {"an LDR target", kRTFormatARGB32, false, {1, 2, 3}},
        {"an HDR target", kRTFormatARGBHalf, true, {1, 2, 3}},
        {"the back buffer, HDR", -1, true, {1, 2, 3}},
    };
    const float unit = kBackBufferSize / 10.0f;
    auto pixel = [&](RenderTexture* target, float x, float y)
    { return TexelOf(target, int(kBackBufferSize / 2 + x * unit), int(kBackBufferSize / 2 + y * unit)); };
    for (const Lit& l : lights)
    {
        Light* light = MakeLight(l.type, l.position, 10.0f, l.intensity);
        if (l.type == kLightDirectional)
            light->GetGameObject().GetTransformPtr()->SetRotation(
                AxisAngleToQuaternion({1, 0, 0}, 60.0f * 3.14159265f / 180.0f));
        // (x, y) on the floor, then the same point mirrored into the lower half.
        const struct
        {
            const char* what;
            float x, y;
            int value;
        } probes[] = {
            {"the floor's centre", 0, 2.5f, l.centre},
            {"the floor's left", -0.7f, 2.0f, l.left},
            {"the centre's mirror image", 0, -2.5f, 0},
            {"the left's mirror image", -0.7f, -2.0f, 0},
        };
        for (const Target& t : targets)
        {
            RenderTexture* target = nullptr;
            if (t.format >= 0)
            {
                target = CreateObjectFromCode<RenderTexture>(kMemTexture);
                target->SetWidth(kBackBufferSize);
                target->SetHeight(kBackBufferSize);
                target->SetColorFormat(t.format);
                m_Textures.push_back(target);
            }
            m_Camera->SetHDR(t.hdr);
            m_Camera->SetTargetTextureID(target ? target->GetInstanceID() : 0);
            std::vector<std::array<int, 4>> forward;
            for (int32_t path : t.paths)
            {
                m_Camera->SetRenderingPath(path);
                PrepareSceneForRender();
                if (target)
                    GetCameraManager().RenderOffscreenCameras();
                else
                    GetCameraManager().RenderOnscreenCameras(0);
                for (size_t i = 0; i < std::size(probes); ++i)
                {
                    const std::array<int, 4> got = pixel(target, probes[i].x, probes[i].y);
                    if (path == 1)
                        forward.push_back(got);
                    const int want = target ? forward[i][0] : probes[i].value;
                    EXPECT_TRUE(Near({got[0], got[1], got[2], 0}, {want, want, want, 0}, kDeferredTolerance))
                        << l.what << ", " << t.what << ", path " << path << ", " << probes[i].what << ": "
                        << ToString(got);
                }
            }
            if (target)
            {
                // The floor's pixels and the background's, on one side each.
                const bool upper = Near(forward[0], {l.centre, l.centre, l.centre, 255}, kDeferredTolerance);
                for (size_t i = 0; i < 4; ++i)
                {
                    const int want = (i < 2) == upper ? probes[i % 2].value : 0;
                    EXPECT_TRUE(Near({forward[i][0], forward[i][1], forward[i][2], 0}, {want, want, want, 0},
                                     kDeferredTolerance))
                        << l.what << ", " << t.what << ", forward, " << probes[i].what << ": " << ToString(forward[i]);
                }
            }
            m_Camera->SetTargetTextureID(0);
            m_Camera->SetHDR(false);
        }
        DestroyLight(light);
    }
}

// The shadowed scene's sun turned 45 degrees about X (strength 0.6, one
// cascade through the screen-space mask, a 60 degree camera: floor point
// (x, y) at PixelAt(x, y) x 0.866), as in EachLightsShadowFallsInEveryPath-
// AsInTheForwardPath: the cube's shadow lies on the lower half (y from -5 to
// -1, |x| <= 1) at 72, the lit floor at 180. A white marker of 1 beyond the
// floor's upper right corner (centre (4.6, 4.6)) is lit (180) with the black
// background at its mirror image: it tells which way a target texture's
// rows read back, and the shadow must lie on the marker's other side.
TEST_F(DeferredMetalFrameTest, ADirectionalShadowInTheLowerHalfStaysThere)
{
    ASSERT_EQ(GetGfxDevice().GetRenderer(), 16);
    SetUpShadowScene();
    MakeWhite("Marker", {4.6f, 4.6f, 0}, NewMesh("quad", 1.0f));
    Light* sun = MakeSun(45.0f, 1.0f);
    sun->SetShadowType(1);
    sun->SetShadowStrength(0.6f);
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60.0f);
    s_ShadowQuality.tierUsesCascades = true;
    s_ShadowQuality.cascadeCount = 1;
    const struct
    {
        const char* what;
        float x, y;
        int value;
    } probes[] = {
        {"the shadow's middle", 0, -3, 72},          {"the shadow's top", 0.5f, -1.8f, 72},
        {"beside the shadow", 2, -3, 180},           {"the shadow's mirror image", 0, 3, 180},
        {"its top's mirror image", 0.5f, 1.8f, 180},
    };
    const float unit = kBackBufferSize / 10.0f * 0.866f;
    // y = -1: the target's rows read back the other way round.
    auto pixel = [&](RenderTexture* target, float x, float y, float rows)
    { return TexelOf(target, int(kBackBufferSize / 2 + x * unit), int(kBackBufferSize / 2 + rows * y * unit)); };
    for (const int32_t format : {-1, int32_t(kRTFormatARGB32)})
    {
        RenderTexture* target = nullptr;
        if (format >= 0)
        {
            target = CreateObjectFromCode<RenderTexture>(kMemTexture);
            target->SetWidth(kBackBufferSize);
            target->SetHeight(kBackBufferSize);
            target->SetColorFormat(format);
            m_Textures.push_back(target);
        }
        m_Camera->SetTargetTextureID(target ? target->GetInstanceID() : 0);
        const char* where = target ? "a target texture" : "the back buffer";
        // Every path collects the mask; on the light pre-pass path the light
        // buffer is cleared before the mask is drawn and the light after it.
        for (const int32_t path : {1, 2, 3})
        {
            m_Camera->SetRenderingPath(path);
            PrepareSceneForRender();
            if (target)
                GetCameraManager().RenderOffscreenCameras();
            else
                GetCameraManager().RenderOnscreenCameras(0);
            const bool upright = Near(pixel(target, 4.6f, 4.6f, 1), {180, 180, 180, 255}, kDeferredTolerance);
            const float rows = upright ? 1.0f : -1.0f;
            EXPECT_TRUE(target || upright) << where << ", path " << path;
            EXPECT_TRUE(Near(pixel(target, 4.6f, 4.6f, rows), {180, 180, 180, 255}, kDeferredTolerance))
                << where << ", path " << path << ", the marker";
            EXPECT_TRUE(Near(pixel(target, 4.6f, -4.6f, rows), {0, 0, 0, 255}, 1))
                << where << ", path " << path << ", the marker's mirror image";
            for (const auto& p : probes)
            {
                const std::array<int, 4> got = pixel(target, p.x, p.y, rows);
                EXPECT_TRUE(Near(got, {p.value, p.value, p.value, 255}, kDeferredTolerance))
                    << where << ", path " << path << ", " << p.what << ": " << ToString(got);
            }
        }
        m_Camera->SetTargetTextureID(0);
    }
    DestroyLight(sun);
}

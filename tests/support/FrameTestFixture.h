#pragma once
// The fixture of the suites that draw whole frames on the real OpenGL ES
// device (llvmpipe): the engine started as far as a suite asks (job system,
// classes, camera, texture, lighting and renderer modules, the device, the
// shader pass context), shaders written by the data tools (or shipped in the
// source tree) and read back as the player reads them, the stages test
// shaders share, meshes from the data tools' shapes, game objects, cameras,
// mesh renderers, lights and cube maps that the fixture destroys after each
// test, the shadowed scene and its shadow settings, a batch-counting draw
// callback, and pixel reads of the back buffer and of render textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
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
#include "engine/meshes/renderers/RenderNodeQueue.h"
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
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ShaderSource.h"

// The vertex stage of the flat test shaders: the mesh's vertices through
// its world matrix and the camera's view-projection.
#define FRAMETEST_WORLD_VERTEX                                                                                         \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "uniform mat4 orvex_ObjectToWorld;\n"                                                                              \
    "uniform mat4 orvex_MatrixVP;\n"                                                                                   \
    "void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }\n"                            \
    "#endif\n"

// The vertex stage of the lit test shaders: the position, and the normal
// and world position for the fragment stage.
#define FRAMETEST_WORLD_NORMAL_VERTEX                                                                                  \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec3 _glesNormal;\n"                                                                                    \
    "uniform mat4 orvex_ObjectToWorld;\n"                                                                              \
    "uniform mat4 orvex_MatrixVP;\n"                                                                                   \
    "varying vec3 v_normal;\n"                                                                                         \
    "varying vec3 v_world;\n"                                                                                          \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    vec4 world = orvex_ObjectToWorld * _glesVertex;\n"                                                            \
    "    gl_Position = orvex_MatrixVP * world;\n"                                                                      \
    "    v_normal = mat3(orvex_ObjectToWorld) * _glesNormal;\n"                                                        \
    "    v_world = world.xyz;\n"                                                                                       \
    "}\n"                                                                                                              \
    "#endif\n"

// The vertex stage of the textured test shaders: the position, and the
// first texture coordinates for the fragment stage.
#define FRAMETEST_UV_VERTEX                                                                                            \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform mat4 orvex_ObjectToWorld;\n"                                                                              \
    "uniform mat4 orvex_MatrixVP;\n"                                                                                   \
    "varying vec2 v_uv;\n"                                                                                             \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);\n"                                        \
    "    v_uv = _glesMultiTexCoord0.xy;\n"                                                                             \
    "}\n"                                                                                                              \
    "#endif\n"

// The fragment stage of the flat colour shaders: the material's _Color.
#define FRAMETEST_COLOUR_FRAGMENT                                                                                      \
    "#ifdef FRAGMENT\n"                                                                                                \
    "precision mediump float;\n"                                                                                       \
    "uniform vec4 _Color;\n"                                                                                           \
    "void main() { gl_FragColor = _Color; }\n"                                                                         \
    "#endif\n"

// The fragment stage of a pass that draws black.
#define FRAMETEST_BLACK_FRAGMENT                                                                                       \
    "#ifdef FRAGMENT\n"                                                                                                \
    "precision highp float;\n"                                                                                         \
    "void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }\n"                                                       \
    "#endif\n"

namespace frametest
{
// The engine's blit, under the name it is looked up by.
inline const char* kBlitCopy = R"(#! shader "Hidden/BlitCopy"
#! property _MainTex texture white "Texture"
#! pass "BLIT"
#! zwrite off
#! ztest always
#! cull off
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv); }
#endif
)";

// What a suite starts besides the camera module, the device and the shader
// pass context, which every suite has.
struct EngineStart
{
    // The job system's workers; none: no job system.
    std::optional<int> jobWorkers = 3;
    // The context level (0: the default, OpenGL ES 3.0; 4: 3.1).
    int selectedApi = 0;
    // Classes registered besides the texture and render texture.
    std::vector<TypeRecord*> types = {};
    // Modules registered after the camera's (the textures and lighting
    // modules, say); every class is initialised once more after them.
    void (*registerModules)() = nullptr;
    // Started after the camera module (a renderer's module, say).
    void (*startModules)() = nullptr;
    // The builtin textures (the attenuation texture, the default cubes).
    bool builtinTextures = false;
    // One temporary render texture pool for the whole suite.
    bool suiteTexturePool = false;
    // The source tree ReadSourceFile reads from (ORVEX_SOURCE_DIR, which the
    // build defines for the suites that name it).
    const char* sourceDir = nullptr;
    // Another device than the OpenGL ES one (null when it cannot be made
    // here), begun in a frame with its back buffer bound, and what undoes
    // its making once it is destroyed.
    GfxDevice* (*makeDevice)() = nullptr;
    void (*releaseDevice)() = nullptr;
};

// The modules of the lit suites: the textures module binds what materials
// name (without it every material texture samples black), the lighting
// module runs lights, probes and projectors.
inline void RegisterLightingModules()
{
    RegisterTexturesModule();
    RegisterGIModule();
}

// The lit suites' start: two job workers, the 2D texture and game manager
// classes, the lighting modules and the builtin textures, shipped files read
// from `sourceDir`.
inline EngineStart LitEngineStart(const char* sourceDir)
{
    return {.jobWorkers = 2,
            .types = {&Texture2D::s_TypeRecord, &GameManager::s_TypeRecord, &LevelGameManager::s_TypeRecord},
            .registerModules = &RegisterLightingModules,
            .builtinTextures = true,
            .sourceDir = sourceDir};
}

inline GfxDevice* s_Device = nullptr;
inline EngineStart s_Started;
// The shipped clear shader (for cameras of part of a target), read once per
// engine start from the source tree the suite names.
inline ObjectPtr<Shader> s_SuiteClearShader;
inline Shader* SuiteClearShader()
{
    return s_SuiteClearShader.get();
}
inline GfxDevice* TestFactory()
{
    return s_Device;
}
inline int32_t ScreenSize()
{
    return kBackBufferSize;
}

// A file as text (a shipped shader, say: the tests name the source tree by
// ORVEX_SOURCE_DIR); false when it cannot be read.
inline bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.good())
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}
// A file of the source tree the suite names (EngineStart::sourceDir) as
// text, a shipped shader, say; empty when it cannot be read.
inline std::string ReadSourceFile(const std::string& relative)
{
    std::string text;
    if (s_Started.sourceDir)
        ReadTextFile(std::string(s_Started.sourceDir) + "/" + relative, text);
    return text;
}

// The shadowed scenes' shadow quality and screen-space collection shader
// (see FrameTest::UseShadows); a test changes the cascades in s_ShadowQuality.
inline ShadowQualityValues s_ShadowQuality;
inline void ShadowQuality(ShadowQualityValues& out)
{
    out = s_ShadowQuality;
}
inline Shader* s_Collector = nullptr;
inline Shader* CollectorShader()
{
    return s_Collector;
}

// The batches mesh nodes hand to their batch callback (from render jobs on
// any number of workers), counted, and the largest; the callback draws their
// nodes one by one, as each node's own draw. A test renders through
// RenderWithBatchCallbacks and zeroes the counts itself.
inline std::atomic<int> s_BatchCalls{0};
inline std::atomic<int> s_LargestBatch{0};
inline void DrawMeshBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    ++s_BatchCalls;
    for (int seen = s_LargestBatch.load();
         seen < int(request.count) && !s_LargestBatch.compare_exchange_weak(seen, int(request.count));)
    {
    }
    for (uint32_t i = 0; i < request.count; ++i)
        DrawMeshRenderNode(queue, int32_t(request.entries[i].nodeIndex), channelMask,
                           int32_t(request.entries[i].subMesh));
}
inline void RenderWithBatchCallbacks(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    for (RenderNode& node : queue.nodes)
        node.batchDrawCallback = &DrawMeshBatch;
    Camera::DefaultPerformRender(camera, queue, context);
}

// A pixel to check: what it shows, where, and its expected colour.
struct PixelCase
{
    const char* what;
    float x, y;
    std::array<int, 4> rgba;
};

inline void ExpectPixels(const std::vector<PixelCase>& cases, std::array<int, 4> (*at)(float, float))
{
    for (const PixelCase& c : cases)
        EXPECT_TRUE(Near(at(c.x, c.y), c.rgba)) << c.what << ": " << ToString(at(c.x, c.y));
}

// A texel to check in a render texture (null: the back buffer).
struct TexelCase
{
    const char* what;
    RenderTexture* texture;
    int x, y;
    std::array<int, 4> rgba;
};

class FrameTest : public ::testing::Test
{
protected:
    static void StartEngine(const EngineStart& start)
    {
        s_Started = start;
        if (start.jobWorkers)
            InitializeJobSystem(*start.jobWorkers);
        EnsureShaderTestRuntime();
        // Materials find render textures through the texture classes' records.
        std::vector<TypeRecord*> types = {&Texture::s_TypeRecord, &RenderTexture::s_TypeRecord};
        types.insert(types.end(), start.types.begin(), start.types.end());
        for (TypeRecord* r : types)
            if (TypeRegistry::FindByClassID(r->classID) != r)
                TypeRegistry::RegisterType({r});
        RegisterCameraModule();
        if (start.registerModules)
            start.registerModules();
        EnsureMaterialClassesRegistered();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        if (start.registerModules)
            TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        if (start.startModules)
            start.startModules();
        s_Device = start.makeDevice ? start.makeDevice() : CreateTestDeviceGLES(11, start.selectedApi);
        if (!s_Device)
            return;
        SetGfxDeviceFactory(TestFactory);
        ASSERT_TRUE(CreateGfxDevice());
        if (start.builtinTextures)
            InitBuiltinTextures();
        InitGlobalShaderPassContext();
        if (const std::string clear = ReadSourceFile("data/shaders/InternalClear.shader"); !clear.empty())
            s_SuiteClearShader = ReadShader(clear.c_str(), "InternalClear.shader");
        if (start.suiteTexturePool)
            CreateTempRenderTexturePool();
        SetMaterialShaderLink(nullptr);
        InstallShaderAssetMaterialLink();
        CameraHostServices& host = GetCameraHostServices();
        host.screenWidth = &ScreenSize;
        host.screenHeight = &ScreenSize;
    }
    // Undoes StartEngine; a suite lets go of what it added first.
    static void StopEngine()
    {
        if (s_Device)
        {
            SetClearShaderGetter(nullptr);
            s_SuiteClearShader.reset();
            if (s_Started.suiteTexturePool)
                DestroyTempRenderTexturePool();
            if (s_Started.builtinTextures)
                CleanupBuiltinTextures();
            SetMaterialShaderLink(nullptr);
            CleanupGlobalShaderPassContext();
            GetMeshVertexFormatManager().ForgetDeclarations();
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
            s_Device = nullptr;
        }
        if (s_Started.releaseDevice)
            s_Started.releaseDevice();
        StopCameraModule();
        if (s_Started.jobWorkers)
            ShutdownJobSystem();
        s_Started = EngineStart();
        std::lock_guard<std::mutex> lock(WrittenShadersLock());
        WrittenShaders().clear();
    }

    void SetUp() override
    {
        if (!s_Device)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        // Cameras of part of a target clear with the clear shader's quad.
        SetClearShaderGetter(s_SuiteClearShader ? &SuiteClearShader : nullptr);
    }
    // The test's objects go first, last made first; then what they used.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Objects.clear();
        for (Material* m : m_Materials)
            Object::DestroyObject(m);
        m_Materials.clear();
        for (Mesh* mesh : m_Meshes)
            Object::DestroyObject(mesh);
        m_Meshes.clear();
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            Object::DestroyObject(*it);
        m_Assets.clear();
        m_Shaders.clear();
    }

    // Written by the data tools, read back as the player reads it, woken;
    // null (and a failure) when the text does not compile. Suites that keep
    // a shader for all their tests hold what this returns themselves.
    // Writing (the parse and the stages' translations) is most of a shader's
    // cost, and a text and name always write the same bytes: an engine start
    // writes each once and every later call reads a new shader from them.
    static ObjectPtr<Shader> ReadShader(const char* text, const char* path = "test.shader")
    {
        const std::vector<uint8_t>* bytes = WrittenShader(text, path);
        if (!bytes)
            return ObjectPtr<Shader>();
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        Object::AssignNewInstanceID(shader.get());
        ReadObject(*shader, *bytes);
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        return shader;
    }
    // The bytes the data tools write for the text, or null (and a failure).
    static const std::vector<uint8_t>* WrittenShader(const char* text, const char* path)
    {
        std::lock_guard<std::mutex> lock(WrittenShadersLock());
        std::string key = std::string(path) + '\n' + text;
        auto found = WrittenShaders().find(key);
        if (found != WrittenShaders().end())
            return &found->second;
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("c.assets"), text, path, 0, error);
        EXPECT_NE(written, nullptr) << error;
        if (!written)
            return nullptr;
        return &WrittenShaders().emplace(std::move(key), WriteObject(*written)).first->second;
    }
    // Kept until the engine stops.
    static std::map<std::string, std::vector<uint8_t>>& WrittenShaders()
    {
        static std::map<std::string, std::vector<uint8_t>> written;
        return written;
    }
    static std::mutex& WrittenShadersLock()
    {
        static std::mutex lock;
        return lock;
    }
    // One for this test, destroyed after it.
    Shader* LoadShader(const char* text)
    {
        ObjectPtr<Shader> shader = ReadShader(text);
        if (!shader)
            return nullptr;
        m_Shaders.push_back(std::move(shader));
        return m_Shaders.back().get();
    }
    Shader* LoadShader(const std::string& text) { return LoadShader(text.c_str()); }
    Mesh* NewMesh(const char* kind, float size, int segments = 24)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(mesh);
        MeshShapeDesc desc;
        desc.kind = kind;
        desc.size = size;
        desc.segments = segments;
        std::string error;
        EXPECT_TRUE(BuildMeshShape(*mesh, desc, error)) << error;
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // A material over `shader`, destroyed after the test.
    Material* MakeMaterial(Shader* shader)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        m_Materials.push_back(m);
        return m;
    }
    GameObject* MakeGameObject(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(position);
        m_Objects.push_back(go);
        return go;
    }
    // The filter comes second: adding it hands its mesh to the renderer.
    static MeshRenderer* AddMeshRenderer(GameObject& go, Mesh* mesh, Material* material)
    {
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialInstanceID(material->GetInstanceID(), 0);
        auto* filter = static_cast<MeshFilter*>(AddComponent(go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }
    MeshRenderer* MakeMeshObject(const char* name, const Vector3f& position, Mesh* mesh, Material* material)
    {
        return AddMeshRenderer(*MakeGameObject(name, position), mesh, material);
    }
    // A camera clearing to black, seeing up to 100 units.
    Camera* MakeCamera(const char* name, const Vector3f& position)
    {
        GameObject* eye = MakeGameObject(name, position);
        auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetFar(100.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
    // One that sees 10 units across, the view PixelAt reads.
    Camera* MakeOrthographicCamera(const char* name, const Vector3f& position)
    {
        Camera* camera = MakeCamera(name, position);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        return camera;
    }
    // A perspective one that sees the plane 10 ahead of it as the orthographic
    // one above sees it, so PixelAt reads that plane: half its view, 5 units,
    // over 10 gives a field of view of 2 atan(0.5) = 53.130102 degrees. The
    // deferred paths draw only through perspective cameras.
    Camera* MakePerspectiveCamera(const char* name, const Vector3f& position)
    {
        Camera* camera = MakeCamera(name, position);
        camera->SetOrthographic(false);
        camera->SetFov(53.130102f);
        return camera;
    }
    void DestroyGameObject(GameObject* go)
    {
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
        DestroyObjectWithChecks(go);
    }
    // A white light of `type` (its turn is its transform's).
    Light* MakeLight(int32_t type, const Vector3f& position, float range, float intensity = 1.0f)
    {
        GameObject* go = MakeGameObject("Light", position);
        auto* light = static_cast<Light*>(AddComponent(*go, &Light::s_TypeRecord, nullptr, nullptr));
        light->SetType(type);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(intensity);
        light->SetRange(range);
        return light;
    }
    // A directional light at (0, 0, -5) turned about X by `degrees`: its
    // forward axis (0, -sin, cos) meets a floor's normal (0, 0, -1) at
    // 180 - degrees, so the direction towards it is at `degrees` from the
    // normal.
    Light* MakeSun(float degrees, float intensity)
    {
        Light* sun = MakeLight(kLightDirectional, {0, 0, -5}, 10.0f, intensity);
        sun->GetGameObject().GetTransformPtr()->SetRotation(
            AxisAngleToQuaternion({1, 0, 0}, degrees * 3.14159265f / 180.0f));
        return sun;
    }
    void DestroyLight(Light* light) { DestroyGameObject(&light->GetGameObject()); }
    // The shadowed scene's spot: 90 degrees, range 20, intensity 2, at
    // (0, 3, -6) turned 45 degrees about X to look down at the floor.
    Light* MakeSceneSpot()
    {
        Light* spot = MakeLight(kLightSpot, {0, 3, -6}, 20.0f, 2.0f);
        spot->GetGameObject().GetTransformPtr()->SetRotation(
            AxisAngleToQuaternion({1, 0, 0}, 45.0f * 3.14159265f / 180.0f));
        spot->SetSpotAngle(90.0f);
        return spot;
    }

    // The shadowed scene: a floor (the quad of 8 at z = 0, facing the camera)
    // under a cube of 2 centred at (0, 0, -3), both in `lit` (white).
    struct ShadowScene
    {
        MeshRenderer* floor;
        MeshRenderer* cube;
    };
    ShadowScene MakeShadowScene(Shader* lit)
    {
        auto white = [&]
        {
            Material* m = MakeMaterial(lit);
            m->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
            return m;
        };
        return {MakeMeshObject("Floor", {0, 0, 0}, NewMesh("quad", 8.0f), white()),
                MakeMeshObject("Cube", {0, 0, -3}, NewMesh("cube", 2.0f), white())};
    }
    // The shadow settings of the shadowed scenes: the quality's defaults with
    // resolution 3 and projection 0, the screen-space collection through
    // `collector`; StopShadows undoes them.
    static void UseShadows(Shader* collector)
    {
        s_Collector = collector;
        s_ShadowQuality = ShadowQualityValues();
        s_ShadowQuality.shadowResolution = 3;
        s_ShadowQuality.shadowProjection = 0;
        SetShadowQualityQuery(&ShadowQuality);
        SetScreenSpaceShadowShaderGetter(&CollectorShader);
    }
    static void StopShadows()
    {
        SetShadowQualityQuery(nullptr);
        SetScreenSpaceShadowShaderGetter(nullptr);
        s_Collector = nullptr;
    }
    // One frame of the player: scene update, then the on-screen cameras.
    static void RenderFrame()
    {
        PrepareSceneForRender();
        GetCameraManager().RenderOnscreenCameras(0);
    }

    // A 4 x 4 cube map every face of which is `rgb`, destroyed after the test.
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

    // The back buffer's pixel at a world point (x, y) of an orthographic
    // camera of size 5 centred on the origin: 64 pixels span 10 units.
    static std::array<int, 4> PixelAt(float x, float y)
    {
        const float unit = kBackBufferSize / 10.0f;
        return ReadPixel(GetGfxDevice(), int(kBackBufferSize / 2 + x * unit), int(kBackBufferSize / 2 + y * unit));
    }
    // A texel of one level and face of a render texture (null: the back
    // buffer); the back buffer is the target again afterwards.
    static std::array<int, 4> TexelOf(RenderTexture* texture, int x, int y, int mip = 0, int face = -1)
    {
        RenderTexture::SetActiveTarget(texture, mip, face, 0, 0);
        std::array<int, 4> p = ReadPixel(GetGfxDevice(), x, y);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return p;
    }
    static void ExpectTexels(const std::vector<TexelCase>& cases)
    {
        for (const TexelCase& c : cases)
            EXPECT_TRUE(Near(TexelOf(c.texture, c.x, c.y), c.rgba))
                << c.what << ": " << ToString(TexelOf(c.texture, c.x, c.y));
    }
    // The whole back buffer, RGBA, bottom row first.
    static bool CaptureFrame(std::vector<uint8_t>& frame)
    {
        frame.assign(size_t(kBackBufferSize * kBackBufferSize * 4), 0);
        return GetGfxDevice().CaptureScreenshot(0, 0, kBackBufferSize, kBackBufferSize, frame.data());
    }

    std::vector<ObjectPtr<Shader>> m_Shaders;
    std::vector<GameObject*> m_Objects;
    std::vector<Material*> m_Materials;
    std::vector<Mesh*> m_Meshes;
    // Textures and other assets, destroyed last made first.
    std::vector<Object*> m_Assets;
};

} // namespace frametest

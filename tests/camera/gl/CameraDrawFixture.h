#pragma once
// The camera drawing suites' fixtures on llvmpipe: the device, a camera
// looking at the z = 0 plane over 10 units, flat-coloured meshes, render
// textures and the blit shader, with pixel checks at world points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/MotionVectors.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ShaderSource.h"

namespace cameradraw
{
// One flat colour in world space; the depth test is left out so that the
// order of the draws decides what shows where meshes overlap.
inline const char* kFlatColour = R"(#! shader "CameraTest/FlatColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// The engine's blit, under the name it is looked up by.
inline const char* kBlitCopy = R"(#! shader "Hidden/BlitCopy"
#! property _MainTex texture white "Texture"
#! pass "BLIT"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec2 v_uv;
void main()
{
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv); }
#endif
)";

inline GfxDevice* s_Device = nullptr;
// The context level a suite asks for (0: the default, OpenGL ES 3.0; 4: 3.1).
inline int s_SelectedApi = 0;
inline GfxDevice* TestFactory()
{
    return s_Device;
}
inline int32_t ScreenSize()
{
    return kBackBufferSize;
}

class CameraDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitializeJobSystem(3);
        EnsureShaderTestRuntime();
        // Materials find render textures through the texture classes' records.
        for (TypeRecord* r : {&Texture::s_TypeRecord, &RenderTexture::s_TypeRecord})
            if (TypeRegistry::FindByClassID(r->classID) != r)
                TypeRegistry::RegisterType({r});
        RegisterCameraModule();
        EnsureMaterialClassesRegistered();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        s_Device = CreateTestDeviceGLES(11, s_SelectedApi);
        if (!s_Device)
            return;
        SetGfxDeviceFactory(TestFactory);
        ASSERT_TRUE(CreateGfxDevice());
        InitGlobalShaderPassContext();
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
        m_Shader = LoadShader(kFlatColour);
        ASSERT_TRUE(m_Shader && m_Shader->IsSupported());
        m_Quad = NewMesh("quad", 2.0f);
        m_Disc = NewMesh("disc", 2.0f);

        GameObject* eye = MakeGameObject("Eye", {0, 0, -10});
        m_Camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(5.0f);
        m_Camera->SetFar(100.0f);
        m_Camera->SetClearFlags(kCameraClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    }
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
        m_Shaders.clear();
        GetForwardRenderLoopSettings() = ForwardRenderLoopSettings();
    }

    // Written by the data tools, read back as the player reads it, woken.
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
        desc.segments = 24;
        std::string error;
        EXPECT_TRUE(BuildMeshShape(*mesh, desc, error)) << error;
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    Material* NewMaterial(float r, float g, float b, int32_t renderQueue = -1, float a = 1.0f, Shader* shader = nullptr)
    {
        Material* m = Material::CreateMaterial(shader ? shader : m_Shader, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(r, g, b, a));
        m->SetCustomRenderQueue(renderQueue);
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
    MeshRenderer* MakeMeshObject(const char* name, const Vector3f& position, Mesh* mesh, Material* material)
    {
        GameObject* go = MakeGameObject(name, position);
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialInstanceID(material->GetInstanceID(), 0);
        auto* filter = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }
    // One frame of the player: scene update, then the on-screen cameras.
    void RenderFrame()
    {
        PrepareSceneForRender();
        GetCameraManager().RenderOnscreenCameras(0);
    }
    // The back buffer's pixel at a world point (x, y): 64 pixels span 10 units.
    static std::array<int, 4> PixelAt(float x, float y)
    {
        const float unit = kBackBufferSize / 10.0f;
        return ReadPixel(GetGfxDevice(), int(kBackBufferSize / 2 + x * unit), int(kBackBufferSize / 2 + y * unit));
    }

    std::vector<ObjectPtr<Shader>> m_Shaders;
    Shader* m_Shader = nullptr;
    Mesh* m_Quad = nullptr;
    Mesh* m_Disc = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Material*> m_Materials;
    std::vector<Mesh*> m_Meshes;
};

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

// ---------------------------------------------------------------- targets, stacks, depth

class CameraTargetTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        if (!s_Device)
            return;
        CreateTempRenderTexturePool();
        m_SavedResolver = GetTextureBindingResolver();
        SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    }
    void TearDown() override
    {
        if (s_Device)
        {
            for (RenderTexture* t : m_Textures)
                Object::DestroyObject(t);
            m_Textures.clear();
            SetShaderByNameFinder(nullptr);
            ForgetBlitMaterials();
            DestroyTempRenderTexturePool();
            SetTextureBindingResolver(m_SavedResolver);
        }
        CameraDrawTest::TearDown();
    }
    RenderTexture* NewRenderTexture(int32_t size)
    {
        RenderTexture* t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetWidth(size);
        t->SetHeight(size);
        m_Textures.push_back(t);
        return t;
    }
    Camera* NewCamera(const char* name, float depth, uint32_t cullingMask, const ColorRGBAf& clear)
    {
        GameObject* eye = MakeGameObject(name, {0, 0, -10});
        auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetFar(100.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(clear);
        camera->SetCullingMask(cullingMask);
        camera->SetDepth(depth);
        return camera;
    }
    // A frame of the player: off-screen cameras, then display 0's.
    void RenderFrameWithTargets()
    {
        PrepareSceneForRender();
        GetCameraManager().RenderOffscreenCameras();
        GetCameraManager().RenderOnscreenCameras(0);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    }
    std::vector<RenderTexture*> m_Textures;
    TextureBindingResolver m_SavedResolver = nullptr;
};

} // namespace cameradraw

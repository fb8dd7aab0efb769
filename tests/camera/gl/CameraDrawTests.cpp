// Cameras drawing mesh renderers on the real OpenGL ES device (llvmpipe):
// shaders written by the data tools, materials over them, meshes from the
// data tools' shapes, the camera manager's frame step; pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MeshShapes.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
// One flat colour in world space; the depth test is left out so that the
// order of the draws decides what shows where meshes overlap.
const char* kFlatColour = R"(#! shader "CameraTest/FlatColour"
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

// The camera's shader values as colours: the left half shows the
// projection, screen and orthographic parameters, the right half the camera
// position, the depth-buffer parameters and the camera-to-world translation.
const char* kCameraValues = R"(#! shader "CameraTest/CameraValues"
#! pass "MAIN"
#! ztest always
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform vec4 orvex_OrthoParams;
uniform vec3 _WorldSpaceCameraPos;
uniform vec4 _ZBufferParams;
uniform mat4 orvex_CameraToWorld;
void main()
{
    if (gl_FragCoord.x < 32.0)
        gl_FragColor = vec4(_ProjectionParams.y, _ProjectionParams.z / 200.0, _ScreenParams.x / 128.0,
                            orvex_OrthoParams.y / 10.0);
    else
        gl_FragColor = vec4(-_WorldSpaceCameraPos.z / 20.0, _ZBufferParams.y / 1000.0,
                            -orvex_CameraToWorld[3].z / 40.0, orvex_OrthoParams.w);
}
#endif
)";

GfxDevice* s_Device = nullptr;
GfxDevice* TestFactory()
{
    return s_Device;
}
int32_t ScreenSize()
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
        RegisterCameraModule();
        EnsureMaterialClassesRegistered();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        s_Device = CreateTestDeviceGLES(11);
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
    Material* NewMaterial(float r, float g, float b, int32_t renderQueue = -1)
    {
        Material* m = Material::CreateMaterial(m_Shader, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(r, g, b, 1.0f));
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

void ExpectPixels(const std::vector<PixelCase>& cases, std::array<int, 4> (*at)(float, float))
{
    for (const PixelCase& c : cases)
        EXPECT_TRUE(Near(at(c.x, c.y), c.rgba)) << c.what << ": " << ToString(at(c.x, c.y));
}

TEST_F(CameraDrawTest, MeshRenderersDrawTheirMeshesWithTheirMaterialsWhereTheirTransformsPutThem)
{
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Green", {2.5f, -2.5f, 0}, m_Disc, NewMaterial(0, 1, 0));
    MeshRenderer* off = MakeMeshObject("Off", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 0, 1));
    off->SetEnabled(false);
    MakeMeshObject("Beyond", {20.0f, 0, 0}, m_Quad, NewMaterial(1, 1, 1));
    RenderFrame();
    ExpectPixels({{"red quad", -2.5f, 2.5f, {255, 0, 0, 255}},
                  {"red quad's corner", -1.6f, 1.6f, {255, 0, 0, 255}},
                  {"beside the red quad", -1.2f, 2.5f, {0, 0, 0, 255}},
                  {"green disc", 2.5f, -2.5f, {0, 255, 0, 255}},
                  // The disc's bounding box corner lies outside its rim.
                  {"outside the disc's rim", 3.35f, -1.65f, {0, 0, 0, 255}},
                  {"switched-off renderer", 2.5f, 2.5f, {0, 0, 0, 255}},
                  {"centre", 0, 0, {0, 0, 0, 255}}},
                 &PixelAt);

    // A new mesh for the filter, a new colour for the material: the next frame shows both.
    GameObject* red = m_Objects[1];
    static_cast<MeshFilter*>(red->QueryComponent<MeshFilter>())->SetSharedMesh(PPtr<Mesh>(m_Disc));
    m_Materials[0]->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 0, 1));
    off->SetEnabled(true);
    RenderFrame();
    ExpectPixels({{"yellow disc", -2.5f, 2.5f, {255, 255, 0, 255}},
                  {"the quad's corner, outside the disc", -1.6f, 1.6f, {0, 0, 0, 255}},
                  {"switched back on", 2.5f, 2.5f, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, TransparentNodesDrawAfterOpaqueOnesWhateverTheirOrderInTheScene)
{
    // The blue quad joins the scene first and overlaps the red one; without
    // a depth test the later draw shows, so blue shows only because its
    // queue puts it after every opaque node.
    MakeMeshObject("Blue", {0.5f, 0, 0}, m_Quad, NewMaterial(0, 0, 1, 3000));
    MakeMeshObject("Red", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, 2000));
    RenderFrame();
    ExpectPixels({{"overlap", 0, 0, {0, 0, 255, 255}},
                  {"red alone", -1.2f, 0, {255, 0, 0, 255}},
                  {"blue alone", 1.2f, 0, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, ShadersReadTheCamerasValues)
{
    Shader* shader = LoadShader(kCameraValues);
    ASSERT_TRUE(shader && shader->IsSupported());
    Material* values = Material::CreateMaterial(shader, 0);
    m_Materials.push_back(values);
    // A quad of 10 x 10 units covers the whole view.
    MakeMeshObject("Values", {0, 0, 0}, NewMesh("quad", 10.0f), values);
    m_Camera->SetNear(0.5f);
    m_Camera->SetFar(80.0f);
    RenderFrame();
    // Near 0.5, far 80 / 200, screen width 64 / 128, size 5 / 10; camera z -10
    // negated / 20, far / near = 160 / 1000, translation z -10 negated / 40,
    // orthographic 1.
    ExpectPixels({{"projection, screen and size", -2.5f, 0, {128, 102, 128, 128}},
                  {"position, depth buffer, camera-to-world", 2.5f, 0, {128, 41, 64, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, ASecondCameraClearingDepthOnlyDrawsOverTheFirst)
{
    // The first camera sees layer 0, the second layer 3 and clears depth only.
    m_Camera->SetCullingMask(1u << 0);
    GameObject* eye = MakeGameObject("Second", {0, 0, -10});
    auto* second = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    second->SetOrthographic(true);
    second->SetOrthographicSize(5.0f);
    second->SetFar(100.0f);
    second->SetClearFlags(kCameraClearDepthOnly);
    second->SetCullingMask(1u << 3);
    second->SetDepth(1.0f);
    MakeMeshObject("Under", {0, 0, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Over", {1.0f, 0, 0}, m_Quad, NewMaterial(0, 1, 0))->GetGameObjectPtr()->SetLayer(3);
    RenderFrame();
    ExpectPixels({{"first camera's quad", -0.7f, 0, {255, 0, 0, 255}},
                  {"second camera's quad over it", 0.5f, 0, {0, 255, 0, 255}},
                  {"second camera's quad alone", 1.7f, 0, {0, 255, 0, 255}},
                  {"the first camera's clear", -3.0f, 3.0f, {0, 0, 0, 255}}},
                 &PixelAt);
}
} // namespace

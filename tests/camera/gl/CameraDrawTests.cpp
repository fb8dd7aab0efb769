// Cameras drawing mesh renderers on the real OpenGL ES device (llvmpipe):
// shaders written by the data tools, materials over them, meshes from the
// data tools' shapes, the camera manager's frame step; pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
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

// A colour blended over what is there by its alpha; no depth test, so the
// order of the draws decides the result where quads overlap.
const char* kBlendedColour = R"(#! shader "CameraTest/BlendedColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
#! zwrite off
#! blend srcalpha oneminussrcalpha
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

TEST_F(CameraDrawTest, OpaqueObjectsDrawNearestFirst)
{
    // The camera looks along +z from z = -10. Without a depth test the later
    // draw shows where the quads overlap, so the farther quad shows only if
    // the nearer one was drawn first, although the nearer joins the scene last.
    MakeMeshObject("Far", {0.5f, 0, 10.0f}, m_Quad, NewMaterial(0, 0, 1));
    MakeMeshObject("Near", {-0.5f, 0, -8.5f}, m_Quad, NewMaterial(1, 0, 0));
    RenderFrame();
    ExpectPixels({{"overlap shows the far quad, drawn last", 0, 0, {0, 0, 255, 255}},
                  {"near alone", -1.2f, 0, {255, 0, 0, 255}},
                  {"far alone", 1.2f, 0, {0, 0, 255, 255}}},
                 &PixelAt);
}

TEST_F(CameraDrawTest, TransparentObjectsBlendFarthestFirstUnlessQueueOrSortingOrderSaysOtherwise)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Red and blue at half alpha over the black clear. Blue first, then red:
    // (0, 0, 0.5), then 0.5 red + 0.5 of that = (0.5, 0, 0.25); red first,
    // then blue: (0.5, 0, 0), then (0.25, 0, 0.5). Alpha blends alike: 1, then
    // 0.75, then 0.625.
    const std::array<int, 4> redOverBlue = {128, 0, 64, 159}, blueOverRed = {64, 0, 128, 159};
    struct Case
    {
        const char* what;
        int32_t nearQueue, farQueue;
        int nearOrder, farOrder;
        std::array<int, 4> overlap;
    };
    const Case cases[] = {
        {"farther first", 3000, 3000, 0, 0, redOverBlue},
        {"lower sorting order first, whatever the distance", 3000, 3000, 0, -1, redOverBlue},
        {"lower sorting order first, near one lower", 3000, 3000, -1, 0, blueOverRed},
        {"lower queue first, near one lower", 3000, 3001, 0, 0, blueOverRed},
        {"lower queue first, far one lower", 3001, 3000, 0, 0, redOverBlue},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* near =
            MakeMeshObject("Near", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, c.nearQueue, 0.5f, blended));
        MeshRenderer* far =
            MakeMeshObject("Far", {0.5f, 0, 5.0f}, m_Quad, NewMaterial(0, 0, 1, c.farQueue, 0.5f, blended));
        near->SetSortingOrder(c.nearOrder);
        far->SetSortingOrder(c.farOrder);
        RenderFrame();
        EXPECT_TRUE(Near(PixelAt(0, 0), c.overlap)) << c.what << ": " << ToString(PixelAt(0, 0));
        EXPECT_TRUE(Near(PixelAt(-1.2f, 0), {128, 0, 0, 191})) << c.what << ": " << ToString(PixelAt(-1.2f, 0));
        EXPECT_TRUE(Near(PixelAt(1.2f, 0), {0, 0, 128, 191})) << c.what << ": " << ToString(PixelAt(1.2f, 0));
        DestroyObjectWithChecks(m_Objects.back());
        m_Objects.pop_back();
        DestroyObjectWithChecks(m_Objects.back());
        m_Objects.pop_back();
    }
}

TEST_F(CameraDrawTest, QueueTwentyFiveHundredIsTheLastOpaqueOne)
{
    // Two quads at the same depth: opaque ones draw by queue, and every queue
    // above 2500 draws after all of them.
    struct Case
    {
        int32_t firstQueue, secondQueue;
        bool firstOnTop;
    };
    const Case cases[] = {{2501, 2500, true}, {2500, 2501, false}, {2500, 2000, true}, {2000, 2500, false}};
    for (const Case& c : cases)
    {
        MakeMeshObject("First", {-0.5f, 0, 0}, m_Quad, NewMaterial(1, 0, 0, c.firstQueue));
        MakeMeshObject("Second", {0.5f, 0, 0}, m_Quad, NewMaterial(0, 1, 0, c.secondQueue));
        RenderFrame();
        const std::array<int, 4> top =
            c.firstOnTop ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
        EXPECT_TRUE(Near(PixelAt(0, 0), top))
            << c.firstQueue << " then " << c.secondQueue << ": " << ToString(PixelAt(0, 0));
        for (int i = 0; i < 2; ++i)
        {
            DestroyObjectWithChecks(m_Objects.back());
            m_Objects.pop_back();
        }
    }
}

// Batches that mesh nodes hand to their batch callback in the batching test.
int s_BatchCalls = 0;
int s_LargestBatch = 0;
void DrawMeshBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    ++s_BatchCalls;
    s_LargestBatch = std::max(s_LargestBatch, int(request.count));
    for (uint32_t i = 0; i < request.count; ++i)
        DrawMeshRenderNode(queue, int32_t(request.entries[i].nodeIndex), channelMask,
                           int32_t(request.entries[i].subMesh));
}
void RenderWithBatchCallbacks(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    for (RenderNode& node : queue.nodes)
        node.batchDrawCallback = &DrawMeshBatch;
    Camera::DefaultPerformRender(camera, queue, context);
}

TEST_F(CameraDrawTest, BatchedAndUnbatchedDrawsAndAnyNumberOfRenderJobsGiveTheSamePixels)
{
    Shader* blended = LoadShader(kBlendedColour);
    ASSERT_TRUE(blended && blended->IsSupported());
    // Overlapping quads in three opaque and two transparent materials at
    // several depths, so that order matters everywhere they overlap.
    Material* materials[] = {NewMaterial(1, 0, 0), NewMaterial(0, 1, 0), NewMaterial(0, 0, 1, 2450),
                             NewMaterial(1, 1, 0, 3000, 0.5f, blended), NewMaterial(0, 1, 1, 3000, 0.4f, blended)};
    for (int i = 0; i < 40; ++i)
    {
        const float x = -4.0f + float(i % 8) * 1.1f, y = -3.5f + float(i / 8) * 1.6f, z = float((i * 7) % 5) - 2.0f;
        MakeMeshObject("Quad", {x, y, z}, m_Quad, materials[(i * 3) % 5]);
    }
    struct Setup
    {
        const char* what;
        bool batching;
        int32_t jobs;
    };
    const Setup setups[] = {{"one job, no batching", false, 1},
                            {"one job, batching", true, 1},
                            {"four jobs, batching", true, 4},
                            {"three jobs, no batching", false, 3}};
    std::vector<uint8_t> reference;
    for (const Setup& setup : setups)
    {
        ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
        settings.enableDynamicBatching = setup.batching;
        settings.renderJobCount = setup.jobs;
        settings.minItemsPerRenderJob = 1;
        s_BatchCalls = 0;
        s_LargestBatch = 0;
        m_Camera->ManualRender(0, nullptr, nullptr, &RenderWithBatchCallbacks);
        std::vector<uint8_t> frame(size_t(kBackBufferSize * kBackBufferSize * 4));
        ASSERT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kBackBufferSize, kBackBufferSize, frame.data()));
        if (reference.empty())
            reference = frame;
        else
            EXPECT_TRUE(frame == reference) << setup.what;
        if (setup.batching)
            EXPECT_GT(s_LargestBatch, 1) << setup.what;
        else
            EXPECT_EQ(s_BatchCalls, 0) << setup.what;
    }
    // The frame is not empty: the first quad shows its colour at its centre.
    EXPECT_NE(
        reference[size_t(
            (int(kBackBufferSize / 2 - 4.0f * 6.4f) + int(kBackBufferSize / 2 - 3.5f * 6.4f) * kBackBufferSize) * 4)],
        0);
}
// Draws recorded by the batcher test below: nodes per draw and the LOD fade
// the device held when each draw was issued.
std::vector<std::pair<uint32_t, float>> s_FadeDraws;
void RecordFadeDraw(const RenderNodeQueue&, int32_t, uint32_t, int32_t)
{
    s_FadeDraws.push_back({1u, GetGfxDevice().GetBuiltinVectorParam(BuiltinIndex::kLODFade).x});
}
void RecordFadeBatch(const RenderNodeQueue&, const BatchDrawRequest& request, uint32_t)
{
    s_FadeDraws.push_back({request.count, GetGfxDevice().GetBuiltinVectorParam(BuiltinIndex::kLODFade).x});
}

// A pending batch is drawn before a per-object value changes: nodes whose
// fades fall in one sixteenth share a draw, the next fade ends it first.
TEST_F(CameraDrawTest, APendingBatchIsDrawnBeforeAPerObjectValueChanges)
{
    Material* material = NewMaterial(1, 1, 1);
    auto* shared = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    RenderNodeQueue queue(kMemTempAlloc);
    const float fades[] = {0.30f, 0.31f, 0.60f, 0.62f, 0.9f};
    for (float fade : fades)
    {
        RenderNode node = {};
        node.worldMatrix = Matrix4x4f::identity;
        node.lodFade = fade;
        node.drawCallback = &RecordFadeDraw;
        node.batchDrawCallback = &RecordFadeBatch;
        queue.nodes.push_back(node);
    }
    s_FadeDraws.clear();
    ShaderPassContext passContext;
    {
        RenderBatcher batcher(queue, true, false, 0);
        LODFadeTracker tracker;
        StartLODFadeTracker(tracker, batcher);
        ASSERT_NE(batcher.ApplyPass(passContext, *shared, m_Shader, m_Shader->GetShaderLabShader()->activeSubShader, 0,
                                    0, false),
                  RenderBatcher::kPassNotApplied);
        for (uint32_t i = 0; i < queue.nodes.size(); ++i)
        {
            TrackNodeLODFade(tracker, queue.nodes[i].lodFade);
            batcher.Add(i, 0);
        }
        batcher.Flush();
    }
    // 0.30 and 0.31 share the fourth sixteenth, 0.60 and 0.62 the ninth.
    const std::vector<std::pair<uint32_t, float>> expected = {{2u, 0.30f}, {2u, 0.60f}, {1u, 0.9f}};
    EXPECT_EQ(s_FadeDraws, expected);
}
} // namespace

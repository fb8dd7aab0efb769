// World-space and screen-space camera canvases reach cameras as transient
// renderers: a world canvas goes to every camera, a camera canvas to its own
// camera only, an overlay canvas to none; each batch carries the canvas's
// sorting layer and order in its sort value and its emission order; a canvas
// with nothing built hands over nothing; a destroyed or rebuilt canvas is no
// longer read by what it handed over. A camera canvas is placed at its plane
// distance in front of its camera and scaled to one unit per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasCameraEmission.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/text-and-canvas/canvas/CanvasGeometryDevice.h"

namespace
{
class CanvasCameraEmission : public ::testing::Test
{
protected:
    canvastest::GeometryDeviceHolder m_Device;
    void SetUp() override { m_Material = NewObject("material", nullptr); }
    void TearDown() override
    {
        ClearAllIntermediateRenderers();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Meshes.clear();
    }
    GameObject* NewObject(const char* name, GameObject* parent)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go);
        if (parent)
            go->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        return go;
    }
    Camera* NewCamera(const char* name)
    {
        GameObject* go = NewObject(name, nullptr);
        auto* camera = static_cast<Camera*>(AddComponent(*go, &Camera::s_TypeRecord, nullptr, nullptr));
        EXPECT_NE(camera, nullptr);
        return camera;
    }
    UI::Canvas* NewCanvas(const char* name, int32_t mode, int32_t layer = 0)
    {
        GameObject* go = NewObject(name, nullptr);
        go->SetLayer(layer);
        auto* canvas = static_cast<UI::Canvas*>(AddComponent(*go, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        canvas->SetRenderMode(mode);
        return canvas;
    }
    // A quad over (0, 0)-(10, 10) under the canvas.
    UI::CanvasRenderer* Element(UI::Canvas& canvas)
    {
        ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
        const Vector3f p[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        mesh->SetVertices(p, 4);
        mesh->SetSubMeshCount(1);
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        m_Meshes.push_back(std::move(mesh));
        GameObject* go = NewObject("element", canvas.GetGameObjectPtr());
        auto* r =
            static_cast<UI::CanvasRenderer*>(AddComponent(*go, &UI::CanvasRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMesh(m_Meshes.back().get());
        r->SetMaterialCount(1);
        r->SetMaterial(m_Material->GetInstanceID(), 0);
        return r;
    }
    static void Frame(UI::Canvas& canvas)
    {
        canvas.UpdateCanvas();
        canvas.GetBatchData().Wait();
    }
    static size_t Handed(const Camera& camera)
    {
        const IntermediateRendererList* list = FindCameraIntermediateRenderers(camera.GetInstanceID());
        return list ? list->size() : 0;
    }
    static UI::CanvasBatchIntermediateRenderer* HandedAt(const Camera& camera, size_t i)
    {
        const IntermediateRendererList* list = FindCameraIntermediateRenderers(camera.GetInstanceID());
        return static_cast<UI::CanvasBatchIntermediateRenderer*>(list->GetNodes()[i].renderer);
    }

    GameObject* m_Material = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<ObjectPtr<Mesh>> m_Meshes;
};

TEST_F(CanvasCameraEmission, EachModeReachesTheCamerasItBelongsTo)
{
    Camera* a = NewCamera("camera A");
    Camera* b = NewCamera("camera B");
    UI::Canvas* world = NewCanvas("world", UI::kRenderModeWorldSpace, 5);
    UI::Canvas* ofA = NewCanvas("camera canvas of A", UI::kRenderModeScreenSpaceCamera);
    ofA->SetCameraID(a->GetInstanceID());
    UI::Canvas* overlay = NewCanvas("overlay", UI::kRenderModeScreenSpaceOverlay);
    for (UI::Canvas* canvas : {world, ofA, overlay})
    {
        Element(*canvas);
        Frame(*canvas);
    }
    ASSERT_EQ(ofA->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);

    UI::EmitCanvasesToOnscreenCameras();
    // One batch each: A gets the world canvas and its own, B the world canvas.
    EXPECT_EQ(Handed(*a), 2u);
    EXPECT_EQ(Handed(*b), 1u);
    EXPECT_TRUE(world->GetAssetUsers().Contains(*HandedAt(*b, 0)));
    EXPECT_EQ(HandedAt(*b, 0)->GetLayer(), 5) << "the canvas's layer, for the camera's culling mask";
    EXPECT_EQ(world->GetIntermediateRendererCount(), 2u);

    // A disabled camera is skipped by the frame's emission but not by its own render entry.
    ClearAllIntermediateRenderers();
    b->SetEnabled(false);
    UI::EmitCanvasesToOnscreenCameras();
    EXPECT_EQ(Handed(*b), 0u);
    UI::EmitCanvasesToCamera(*b);
    EXPECT_EQ(Handed(*b), 1u);
}

// The batch renderers live in their pool's blocks: one block per batch handed
// over, every block back when the lists are cleared.
TEST_F(CanvasCameraEmission, BatchRenderersComeFromTheirPoolAndGoBackToIt)
{
    Camera* a = NewCamera("camera A");
    Camera* b = NewCamera("camera B");
    UI::Canvas* world = NewCanvas("world", UI::kRenderModeWorldSpace);
    Element(*world);
    Frame(*world);
    UI::CreateCanvasBatchRendererPool();
    FixedSizePool* pool = UI::GetCanvasBatchRendererPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->GetName(), "CanvasBatchIntermediateRenderer");
    EXPECT_EQ(pool->GetBlockSize(), sizeof(UI::CanvasBatchIntermediateRenderer));
    const size_t before = pool->GetAllocatedBlockCount();
    UI::EmitCanvasesToOnscreenCameras();
    ASSERT_EQ(Handed(*a) + Handed(*b), 2u);
    EXPECT_EQ(pool->GetAllocatedBlockCount(), before + 2);
    ClearAllIntermediateRenderers();
    EXPECT_EQ(pool->GetAllocatedBlockCount(), before);
}

TEST_F(CanvasCameraEmission, BatchesCarryTheSortingCanvasValuesAndTheirEmissionOrder)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* first = NewCanvas("first", UI::kRenderModeWorldSpace);
    UI::Canvas* second = NewCanvas("second", UI::kRenderModeWorldSpace);
    second->SetSortingOrder(-3);
    for (UI::Canvas* canvas : {first, second})
    {
        Element(*canvas);
        Frame(*canvas);
    }
    UI::EmitCanvasesToCamera(*camera);
    ASSERT_EQ(Handed(*camera), 2u);
    // Handed over in the manager's order, numbered from 1.
    EXPECT_EQ(HandedAt(*camera, 0)->GetOrder(), 1);
    EXPECT_EQ(HandedAt(*camera, 1)->GetOrder(), 2);
    const size_t ofFirst = first->GetAssetUsers().Contains(*HandedAt(*camera, 0)) ? 0 : 1;
    // Order + 32768 in bits 0..15, the layer value + 32768 in 16..31, no sorting group (all ones from bit 44).
    const uint64_t group = uint64_t(0xFFFFF) << 44;
    EXPECT_EQ(HandedAt(*camera, ofFirst)->GetSortKeyAndGroup(), group | (uint64_t(32768) << 16) | 32768u);
    EXPECT_EQ(HandedAt(*camera, 1 - ofFirst)->GetSortKeyAndGroup(), group | (uint64_t(32768) << 16) | 32765u);
    EXPECT_EQ(UI::CanvasSortValue(2, -1), group | (uint64_t(32767) << 16) | 32770u);
}

TEST_F(CanvasCameraEmission, NothingBuiltHandsNothingAndAGoneCanvasIsNotRead)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* empty = NewCanvas("empty", UI::kRenderModeWorldSpace);
    Frame(*empty);
    UI::EmitCanvasesToCamera(*camera);
    EXPECT_EQ(Handed(*camera), 0u) << "empty bounds: no renderer";

    UI::Canvas* canvas = NewCanvas("canvas", UI::kRenderModeWorldSpace);
    UI::CanvasRenderer* element = Element(*canvas);
    Frame(*canvas);
    UI::EmitCanvasesToCamera(*camera);
    ASSERT_EQ(Handed(*camera), 1u);
    UI::CanvasBatchIntermediateRenderer* first = HandedAt(*camera, 0);
    EXPECT_TRUE(canvas->GetAssetUsers().Contains(*first));
    EXPECT_EQ(first->GetSubBatchCount(), 1u);
    SharedGfxBuffer* vertices = canvas->GetBatchData().GetSharedVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(first->GetVertexBuffer(), vertices);
    EXPECT_EQ(first->GetIndexBuffer(), canvas->GetBatchData().GetSharedIndexBuffer());
    EXPECT_EQ(first->GetVertexStride(), 24);
    EXPECT_EQ(first->GetVertexDeclaration(), canvas->GetBatchData().GetVertexDeclaration());
    EXPECT_EQ(vertices->refCount.load(), 2) << "the canvas's reference and the renderer's";

    // A rebuild writes new buffers and leaves the renderer the ones it holds.
    element->SetColor({1, 0, 0, 1});
    Frame(*canvas);
    EXPECT_TRUE(canvas->GetAssetUsers().Contains(*first));
    EXPECT_EQ(first->GetVertexBuffer(), vertices);
    EXPECT_NE(canvas->GetBatchData().GetSharedVertexBuffer(), vertices);
    EXPECT_EQ(vertices->refCount.load(), 1) << "the renderer's alone";
    EXPECT_EQ(first->GetSubBatchCount(), 1u);

    // Destruction drops what every renderer holds; ending them afterwards
    // touches nothing of the canvas.
    UI::EmitCanvasesToCamera(*camera);
    ASSERT_EQ(Handed(*camera), 2u);
    UI::CanvasBatchIntermediateRenderer* handed = HandedAt(*camera, 1);
    GameObject* go = canvas->GetGameObjectPtr();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), element->GetGameObjectPtr()));
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
    DestroyObjectWithChecks(go);
    for (UI::CanvasBatchIntermediateRenderer* r : {first, handed})
    {
        EXPECT_FALSE(r->IsLinked());
        EXPECT_EQ(r->GetVertexBuffer(), nullptr);
        EXPECT_EQ(r->GetIndexBuffer(), nullptr);
        EXPECT_EQ(r->GetSubBatchCount(), 0u);
    }
    ClearAllIntermediateRenderers();
}

// What a batch renderer holds of its canvas goes in two steps: releasing
// lets go of the sub-batches' sheets and keeps the entries; dropping (also
// what the canvas's rebuild or destruction does) lets go of the entries too.
TEST_F(CanvasCameraEmission, ABatchRendererReleasesThenDropsWhatItHoldsOfItsCanvas)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* canvas = NewCanvas("canvas", UI::kRenderModeWorldSpace);
    UI::CanvasRenderer* element = Element(*canvas);
    Frame(*canvas);
    UI::EmitCanvasesToCamera(*camera);
    UI::EmitCanvasesToCamera(*camera);
    ASSERT_EQ(Handed(*camera), 2u);
    UI::CanvasBatchIntermediateRenderer* released = HandedAt(*camera, 0);
    UI::CanvasBatchIntermediateRenderer* kept = HandedAt(*camera, 1);
    ASSERT_EQ(released->GetSubBatchCount(), 1u);
    // One sheet shared by a sub-batch of each renderer: this test's own
    // reference and one of each renderer make three.
    ShaderPropertySheet* sheet = NewWithLabel(ShaderPropertySheet, kMemShader, kMemShader);
    UI::CanvasSubBatch withSheet = released->GetSubBatch(0);
    withSheet.sheet = sheet;
    released->AddSubBatch(withSheet);
    kept->AddSubBatch(withSheet);
    ASSERT_EQ(sheet->GetRefCount(), 3);

    released->ReleaseResources();
    EXPECT_EQ(released->GetSubBatchCount(), 2u);
    EXPECT_EQ(released->GetSubBatch(1).sheet, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 2) << "the other renderer's reference stays";
    EXPECT_EQ(released->GetVertexBuffer(), nullptr);
    EXPECT_EQ(released->GetIndexBuffer(), nullptr);
    EXPECT_NE(kept->GetVertexBuffer(), nullptr);
    released->DropResources();
    EXPECT_EQ(released->GetSubBatchCount(), 0u);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    {
        RenderNodeQueue queue(kMemTempAlloc);
        queue.nodes.resize_uninitialized(1);
        RenderNodePages pages(queue.customDataPages);
        EXPECT_EQ(released->AddAsRenderNode(queue, RenderNodeRequest{released, 0.0f, 0, &pages}), -1)
            << "a dropped renderer adds no node";
        queue.nodes.clear();
    }

    // The canvas's GPU release drops what the other renderer held.
    element->SetColor({1, 0, 0, 1});
    canvas->ReleaseGPUData();
    EXPECT_FALSE(kept->IsLinked());
    EXPECT_EQ(kept->GetSubBatchCount(), 0u);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
    ClearAllIntermediateRenderers();
}

TEST_F(CanvasCameraEmission, ACameraCanvasStandsAtItsPlaneDistanceOneUnitPerPixel)
{
    // An 800 x 600 screen.
    CameraHostServices& host = GetCameraHostServices();
    const CameraHostServices saved = host;
    host.screenWidth = +[]() -> int32_t { return 800; };
    host.screenHeight = +[]() -> int32_t { return 600; };
    Camera* camera = NewCamera("camera");
    camera->GetGameObjectPtr()->GetTransformPtr()->SetPosition({1, 2, -10});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    UI::Canvas* canvas = NewCanvas("canvas", UI::kRenderModeScreenSpaceCamera);
    canvas->SetCameraID(camera->GetInstanceID());
    canvas->SetPlaneDistance(4);
    UI::PlaceCameraCanvases();
    Transform& t = *canvas->GetGameObjectPtr()->GetTransformPtr();
    // The camera looks along +z: 4 units ahead of it.
    const Vector3f p = t.GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, -6.0f);
    // Ten units of view over 600 pixels.
    EXPECT_NEAR(t.GetLocalScale().x, 10.0f / 600.0f, 1e-6f);

    // Perspective: 2 d tan(fov / 2) over the height; 60 degrees at 4 units is 8 / sqrt(3).
    camera->SetOrthographic(false);
    camera->SetFov(60);
    UI::PlaceCameraCanvases();
    EXPECT_NEAR(t.GetLocalScale().y, 8.0f / std::sqrt(3.0f) / 600.0f, 1e-6f);
    host = saved;

    // A world canvas is left where it stands.
    UI::Canvas* world = NewCanvas("world", UI::kRenderModeWorldSpace);
    world->GetGameObjectPtr()->GetTransformPtr()->SetPosition({7, 7, 7});
    UI::PlaceCameraCanvases();
    EXPECT_FLOAT_EQ(world->GetGameObjectPtr()->GetTransformPtr()->GetPosition().x, 7.0f);
}
} // namespace

// A renderer is linked at the front of its canvas's asset users; ending one
// unlinks it and leaves the others linked in their order.
TEST_F(CanvasCameraEmission, BatchRenderersJoinTheFrontOfTheirCanvasesUsersAndLeaveAlone)
{
    UI::Canvas* canvas = NewCanvas("canvas", UI::kRenderModeWorldSpace);
    Element(*canvas);
    Frame(*canvas);
    UI::CanvasBatchData& data = canvas->GetBatchData();
    Matrix4x4f world;
    world.MakeIdentity();
    auto make = [&](uint16_t order)
    {
        return UI::CanvasBatchIntermediateRenderer::Create(
            canvas, data.GetSharedVertexBuffer(), data.GetVertexDeclaration(), data.GetStride(),
            data.GetSharedIndexBuffer(), world, order, AABB(Vector3f(5, 5, 0), Vector3f(5, 5, 0)),
            m_Material->GetInstanceID(), 40, 0, false, 0);
    };
    UI::CanvasBatchIntermediateRenderer* a = make(1);
    UI::CanvasBatchIntermediateRenderer* b = make(2);
    UI::CanvasBatchIntermediateRenderer* c = make(3);
    EXPECT_EQ(a->GetLayer(), 0) << "a layer past 31 becomes 0";
    EXPECT_EQ(a->GetSceneCullingMask(), uint64_t(1) << 63);
    auto order = [&]
    {
        std::vector<UI::AssetUser*> users;
        for (const UI::AssetUserLink* at = canvas->GetAssetUsers().front(); at; at = at->next)
            users.push_back(at->owner);
        return users;
    };
    EXPECT_EQ(order(), (std::vector<UI::AssetUser*>{c, b, a}));
    // Linking again into the same canvas changes nothing.
    canvas->GetAssetUsers().PushFront(*a);
    EXPECT_EQ(order(), (std::vector<UI::AssetUser*>{c, b, a}));
    // b ended: c and a stay, in order.
    b->Unlink();
    EXPECT_EQ(order(), (std::vector<UI::AssetUser*>{c, a}));
    ClearAllIntermediateRenderers();
    EXPECT_TRUE(canvas->GetAssetUsers().empty());
    EXPECT_EQ(data.GetSharedVertexBuffer()->refCount.load(), 1) << "every renderer let go";
}

// The render node holds its own copy: references on both buffers and on each
// sub-batch's sheet, so it draws after its renderer ended and lets go when
// the queue releases it.
TEST_F(CanvasCameraEmission, ABatchNodeDrawsFromItsOwnCopyAndReleasesIt)
{
    canvastest::GeometryDevice& device = *m_Device.Get();
    Camera* camera = NewCamera("camera");
    UI::Canvas* canvas = NewCanvas("canvas", UI::kRenderModeWorldSpace);
    Element(*canvas);
    Frame(*canvas);
    UI::EmitCanvasesToCamera(*camera);
    ASSERT_EQ(Handed(*camera), 1u);
    UI::CanvasBatchIntermediateRenderer* renderer = HandedAt(*camera, 0);
    ShaderPropertySheet* sheet = NewWithLabel(ShaderPropertySheet, kMemShader, kMemShader);
    UI::CanvasSubBatch second = renderer->GetSubBatch(0);
    second.sheet = sheet;
    second.baseVertex = 4;
    second.firstIndexByte = 12;
    renderer->AddSubBatch(second);
    SharedGfxBuffer* vertices = renderer->GetVertexBuffer();
    SharedGfxBuffer* indices = renderer->GetIndexBuffer();
    ASSERT_NE(vertices, nullptr);
    ASSERT_EQ(vertices->refCount.load(), 2);
    ASSERT_EQ(sheet->GetRefCount(), 2);

    RenderNodeQueue queue(kMemTempAlloc);
    queue.nodes.resize_uninitialized(1);
    RenderNodePages pages(queue.customDataPages);
    ASSERT_EQ(renderer->AddAsRenderNode(queue, RenderNodeRequest{renderer, 0.0f, 0, &pages}), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.sortField, 1) << "the emission order";
    EXPECT_EQ(node.drawCallback, &UI::DrawCanvasBatchNode);
    EXPECT_EQ(node.cleanupCallback, &UI::ReleaseCanvasBatchNode);
    const auto* copy = static_cast<const UI::CanvasBatchNodeData*>(node.customData);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->vertexBuffer, vertices);
    EXPECT_EQ(copy->indexBuffer, indices);
    EXPECT_EQ(copy->vertexStride, 24);
    EXPECT_EQ(copy->subBatchCount, 2);
    EXPECT_EQ(vertices->refCount.load(), 3);
    EXPECT_EQ(indices->refCount.load(), 3);
    EXPECT_EQ(sheet->GetRefCount(), 3);

    // The renderer ends first; the node still draws both sub-batches, the
    // second one stream offset by its base vertex (4 x 24 bytes).
    ClearAllIntermediateRenderers();
    EXPECT_EQ(vertices->refCount.load(), 2);
    device.draws.clear();
    node.drawCallback(queue, 0, 0, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].indexBuffer, indices->buffer);
    EXPECT_EQ(device.draws[0].stream.buffer, vertices->buffer);
    EXPECT_EQ(device.draws[0].stream.stride, 24u);
    EXPECT_EQ(device.draws[0].stream.offset, 0u);
    EXPECT_EQ(device.draws[0].range.indexCount, 6u);
    EXPECT_EQ(device.draws[1].stream.offset, 96u);
    EXPECT_EQ(device.draws[1].range.firstIndexByte, 12u);

    // Released: both buffers back to the canvas's own reference, the sheet to the test's.
    queue.ReleaseNodes();
    EXPECT_EQ(vertices->refCount.load(), 1);
    EXPECT_EQ(indices->refCount.load(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

namespace
{
// The node's hold on a material, as the renderers' module gives it.
void AcquireMaterial(int32_t id, RenderNodeMaterialSlot& slot)
{
    slot = {nullptr, -1};
    if (Material* material = dynamic_object_cast<Material>(PPtrToObject(id)))
        slot.sharedMaterial = material->AcquireSharedMaterialData();
}
void ReleaseMaterial(SharedMaterialData* data)
{
    data->Release();
}

bool ClipKeywordOn(const SharedMaterialData* data)
{
    return data && data->keywords.IsEnabled(GetOrCreateShaderKeyword("ORVEX_UI_CLIP_RECT"));
}

// Two canvases share one material, one element clipped and one not: the
// camera takes its nodes only after both were handed over, yet each node
// holds the material with its own batch's clip keyword, whichever canvas
// was handed over last.
TEST_F(CanvasCameraEmission, EachBatchNodeHoldsItsOwnClipKeyword)
{
    EnsureMaterialClassesRegistered();
    RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    const RenderNodeMaterialServices saved = services;
    services.acquireLoading = &AcquireMaterial;
    services.release = &ReleaseMaterial;
    services.releaseRefs = nullptr;
    Material* material = Material::CreateMaterial(nullptr, 61);
    ASSERT_NE(material, nullptr);
    for (const bool clippedFirst : {true, false})
    {
        SCOPED_TRACE(clippedFirst ? "clipped canvas first" : "clipped canvas second");
        const size_t before = m_Objects.size();
        Camera* camera = NewCamera("camera");
        UI::Canvas* first = NewCanvas("first", UI::kRenderModeWorldSpace);
        UI::Canvas* second = NewCanvas("second", UI::kRenderModeWorldSpace);
        UI::CanvasRenderer* a = Element(*first);
        UI::CanvasRenderer* b = Element(*second);
        a->SetMaterial(material->GetInstanceID(), 0);
        b->SetMaterial(material->GetInstanceID(), 0);
        (clippedFirst ? a : b)->EnableRectClipping(Rectf(0, 0, 5, 10));
        Frame(*first);
        Frame(*second);
        UI::EmitCanvasesToCamera(*camera);
        ASSERT_EQ(Handed(*camera), 2u);
        RenderNodeQueue queue(kMemTempAlloc);
        queue.nodes.resize_uninitialized(2);
        RenderNodePages pages(queue.customDataPages);
        bool clipped[2] = {false, false};
        for (size_t i = 0; i < 2; ++i)
        {
            UI::CanvasBatchIntermediateRenderer* renderer = HandedAt(*camera, i);
            ASSERT_EQ(renderer->AddAsRenderNode(queue, RenderNodeRequest{renderer, 0.0f, int32_t(i), &pages}),
                      int32_t(i));
            clipped[i] = renderer->GetSubBatch(0).useClipRect != 0;
        }
        ASSERT_NE(clipped[0], clipped[1]) << "one clipped batch and one not";
        for (size_t i = 0; i < 2; ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            ASSERT_EQ(node.materialCount, 1);
            ASSERT_NE(node.materialSlots[0].sharedMaterial, nullptr);
            EXPECT_EQ(ClipKeywordOn(node.materialSlots[0].sharedMaterial), clipped[i]) << "node " << i;
        }
        queue.ReleaseNodes();
        ClearAllIntermediateRenderers();
        // This round's canvases and camera go before the next round.
        while (m_Objects.size() > before)
        {
            DestroyObjectWithChecks(m_Objects.back());
            m_Objects.pop_back();
        }
    }
    DestroyObjectWithChecks(material);
    services = saved;
    // The keyword names this test registered go with it.
    CleanupShaderKeywords();
}
} // namespace

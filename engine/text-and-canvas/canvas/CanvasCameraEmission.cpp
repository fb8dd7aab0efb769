/*
 * Hands the batches of canvases to the cameras that draw them, and keeps camera-bound canvases
 * placed in front of their camera. An emission pass walks the canvas list, makes a pooled renderer
 * per batch and adds it to the camera's list. That renderer later becomes a render node with its
 * own references to buffers and property sheets, which the draw callback reads and the cleanup
 * callback gives back. One running counter per pass numbers the batches, so a nested canvas keeps
 * its place between its parent's batches. Frame hooks drive placement and the two camera lists,
 * and a callback serves cameras rendered by hand.
 */
#include "engine/text-and-canvas/canvas/CanvasCameraEmission.h"

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"

namespace UI
{
namespace
{
// Canvases handed to cameras test depth (less or equal) against the scene.
constexpr float kCameraZTest = 4.0f;
constexpr const char* kClipKeyword = "ORVEX_UI_CLIP_RECT";
constexpr uint64_t kAllScenes = uint64_t(1) << 63;

// Id 0 gives null without a lookup, and so does an object that is not a Camera. Callers must test
// the result.
Camera* ResolveCamera(InstanceID id)
{
    return id ? dynamic_object_cast<Camera>(PPtrToObject(id)) : nullptr;
}

// Both emission paths call this first. The value goes into the global shader properties rather
// than into a material, so it stays set until something writes it again.
void SetCameraZTestMode()
{
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
    {
        static const FastPropertyName kZTestMode("orvex_GUIZTestMode");
        context->properties.SetFloat(kZTestMode, kCameraZTest);
    }
}

// Bounds that never took in a point still hold their start values: +infinity in the minimum or
// -infinity in the maximum. Turning those into a centre and extent would give numbers no culling
// could use.
bool EmptyBounds(const MinMaxBounds& b)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (b.m_Min.x == inf && b.m_Min.y == inf && b.m_Min.z == inf) ||
           (b.m_Max.x == -inf && b.m_Max.y == -inf && b.m_Max.z == -inf);
}

// Makes one renderer for one batch of the canvas. Geometry, material and sub-batches come from the
// canvas itself, while bounds and sort order come from its sorting canvas, which can be another
// one. The sub-batches are added after Create has already listed the renderer, so this must finish
// before the camera turns its list into nodes.
void EmitBatch(Canvas& canvas, const CanvasBatch& batch, const Matrix4x4f& world, int32_t layer, Camera& camera,
               int32_t counter)
{
    Canvas& sorting = *canvas.GetSortingCanvas();
    const MinMaxBounds bounds = sorting.GetBounds();
    if (EmptyBounds(bounds))
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    // Canvases neither cast nor receive shadows.
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        &canvas, data.GetSharedVertexBuffer(), data.GetVertexDeclaration(), data.GetStride(),
        data.GetSharedIndexBuffer(), world, uint16_t(counter), bounds.ToAABB(), batch.material, layer, 0, false,
        camera.GetInstanceID());
    if (!renderer)
        return;
    // Two sort values are in play: this wide key places the canvas by layer and order, while the
    // counter given to Create separates batches that this key leaves equal.
    renderer->SetSortKeyAndGroup(CanvasSortValue(sorting.GetSortingOrder(), sorting.GetSortingLayerValue()));
    if (Material* material = dynamic_object_cast<Material>(PPtrToObject(batch.material)))
        ApplyCanvasClipKeyword(*material, data, batch);
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
        renderer->AddSubBatch(data.GetSubBatch(batch.firstSubBatch + s));
}

// A camera of a display that does not render never empties its list: it gets nothing.
bool DisplayRenders(const Camera& camera)
{
    // The tests run in this order so that the host's function is called only when it is set.
    // Without one, displays count as rendering, and a camera that draws into a texture does not
    // depend on a display at all.
    const CameraHostServices& host = GetCameraHostServices();
    return !host.isDisplayActive || camera.GetTargetTexture() || host.isDisplayActive(camera.GetTargetDisplay());
}

// Offers the canvases to the cameras of one list. A world-space canvas goes to each camera that
// resolves and whose display renders, a screen-space camera canvas only to its own camera, and
// other modes are skipped. The counter runs on across canvases and cameras, so within one camera
// the later canvas has the higher numbers.
void EmitToCameraList(const dynamic_array<InstanceID>& cameras)
{
    SetCameraZTestMode();
    int32_t counter = 0;
    // The loop walks a copy, so a change to the manager's list during emission cannot upset it.
    // The copy holds plain pointers: the canvases themselves must live until the loop ends.
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
    {
        const int32_t mode = canvas->GetRenderMode();
        if (mode != kRenderModeScreenSpaceCamera && mode != kRenderModeWorldSpace)
            continue;
        // The ids are copied and resolved again for each canvas, so no Camera pointer is kept from
        // one canvas to the next.
        const dynamic_array<InstanceID> ids(cameras);
        for (InstanceID id : ids)
        {
            Camera* camera = ResolveCamera(id);
            if (camera && DisplayRenders(*camera) && (mode == kRenderModeWorldSpace || canvas->GetWorldCamera() == id))
                EmitCanvasBatchesToCamera(*canvas, *camera, counter, false);
        }
    }
}

// Fills the list of a camera that is about to be rendered by hand, which need not be in the camera
// manager's lists.
void BeforeCameraRender(Camera* camera)
{
    if (camera)
        EmitCanvasesToCamera(*camera);
}
} // namespace

// ---------------------------------------------------------------- the renderer

namespace
{
// Null until first use and again after a successful destroy. Renderer blocks come from here and
// must go back here.
FixedSizePool* s_BatchRendererPool = nullptr;

void CreatePoolRecord(void*)
{
    CreateCanvasBatchRendererPool();
}
void DestroyPoolRecord(void*)
{
    DestroyCanvasBatchRendererPool();
}
RegisterRuntimeInitializeAndCleanup s_PoolRecord(&CreatePoolRecord, &DestroyPoolRecord, -1);
} // namespace

FixedSizePool* GetCanvasBatchRendererPool()
{
    return s_BatchRendererPool;
}

// Does nothing when the pool exists, so both the startup record and renderer creation may call it
// in either order.
void CreateCanvasBatchRendererPool()
{
    if (!s_BatchRendererPool)
        s_BatchRendererPool =
            NewWithLabel(FixedSizePool, kMemPoolAlloc, kMemPoolAlloc, false, "CanvasBatchIntermediateRenderer",
                         sizeof(CanvasBatchIntermediateRenderer), 64 * 1024, 16);
}

void DestroyCanvasBatchRendererPool()
{
    // Renderers still listed keep their blocks: the pool stays for them (the
    // process is ending) rather than leave them in freed memory.
    if (!s_BatchRendererPool || s_BatchRendererPool->GetAllocatedBlockCount() != 0)
        return;
    DeleteWithLabel(s_BatchRendererPool, kMemPoolAlloc);
    s_BatchRendererPool = nullptr;
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : IntermediateRenderer(kRendererCanvasBatch), m_SubBatches(kMemDynamicArray)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    Unlink();
    // The references must go before the array is freed, because releasing the sheets walks that
    // array.
    ReleaseResources();
    m_SubBatches.clear_dealloc();
}

// Whatever the notification's number, the renderer lets go of its buffers and sub-batches but
// stays in its list. With no sub-batches left it yields no node, while nodes made earlier keep the
// references they took.
void CanvasBatchIntermediateRenderer::OnAssetUserNotify(int)
{
    DropResources();
}

// The pointers are cleared as they are released, so a drop followed by the destructor does not
// give the same reference back twice. The vertex declaration is held without a reference and is
// left alone.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    for (CanvasSubBatch& sub : m_SubBatches)
        if (sub.sheet)
        {
            sub.sheet->Release();
            sub.sheet = nullptr;
        }
    SharedGfxBuffer::Release(m_VertexBuffer);
    SharedGfxBuffer::Release(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = nullptr;
}

void CanvasBatchIntermediateRenderer::DropResources()
{
    ReleaseResources();
    m_SubBatches.clear_dealloc();
}

// Joining the canvas's asset users is what brings the renderer its notifications; with a null
// canvas it gets none.
void CanvasBatchIntermediateRenderer::Initialize(Canvas* canvas, SharedGfxBuffer* vertexBuffer,
                                                 VertexDeclaration* declaration, int32_t stride,
                                                 SharedGfxBuffer* indexBuffer, uint16_t sortValue)
{
    if (canvas)
        canvas->GetAssetUsers().PushFront(*this);
    m_SortValue = sortValue;
    // New references are taken before the old ones are released. If the same buffer is passed
    // again, its count never touches zero in between.
    if (vertexBuffer)
        vertexBuffer->AddRef();
    if (indexBuffer)
        indexBuffer->AddRef();
    SharedGfxBuffer::Release(m_VertexBuffer);
    SharedGfxBuffer::Release(m_IndexBuffer);
    m_VertexBuffer = vertexBuffer;
    m_IndexBuffer = indexBuffer;
    m_Declaration = declaration;
    m_VertexStride = stride;
}

// Builds a renderer in a pool block and puts it in the given camera's list, or in the scene's list
// when the camera id is 0. Returns null when the pool has no block. The caller gets a pointer for
// adding sub-batches, not ownership: the block goes back to the pool through Destroy.
CanvasBatchIntermediateRenderer*
CanvasBatchIntermediateRenderer::Create(Canvas* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration,
                                        int32_t stride, SharedGfxBuffer* indexBuffer, const Matrix4x4f& world,
                                        uint16_t sortValue, const AABB& bounds, InstanceID material, int32_t layer,
                                        int32_t shadowCasting, bool receiveShadows, InstanceID camera)
{
    CreateCanvasBatchRendererPool();
    void* block = s_BatchRendererPool->Allocate(sizeof(CanvasBatchIntermediateRenderer));
    if (!block)
        return nullptr;
    auto* renderer = new (block) CanvasBatchIntermediateRenderer();
    renderer->Initialize(canvas, vertexBuffer, declaration, stride, indexBuffer, sortValue);
    // The base class has its own Initialize with other arguments, and the qualified call picks it.
    // Both must have run before the renderer is listed.
    renderer->IntermediateRenderer::Initialize(world, bounds, material, layer, kAllScenes, uint32_t(shadowCasting),
                                               receiveShadows);
    if (camera)
        GetCameraIntermediateRenderers(camera).Add(renderer);
    else
        GetSceneIntermediateRenderers().Add(renderer);
    return renderer;
}

// The copy shares the property sheet with the canvas's batch data, so it takes its own reference,
// which ReleaseResources gives back.
void CanvasBatchIntermediateRenderer::AddSubBatch(const CanvasSubBatch& subBatch)
{
    if (subBatch.sheet)
        subBatch.sheet->AddRef();
    // Capacity doubles from 1 when full.
    if (m_SubBatches.size() == m_SubBatches.capacity())
        m_SubBatches.reserve(m_SubBatches.capacity() ? 2 * m_SubBatches.capacity() : 1);
    m_SubBatches.push_back(subBatch);
}

// The object was built with placement new, so it is destroyed by hand and its block returned to
// the pool; a plain delete would pass the block to the wrong allocator. After the destructor call,
// the pointer serves only as an address.
void CanvasBatchIntermediateRenderer::Destroy()
{
    FixedSizePool* pool = s_BatchRendererPool;
    this->~CanvasBatchIntermediateRenderer();
    pool->Deallocate(this);
}

// Turns the renderer into a node and returns its index, or -1 when there is nothing to draw. The
// node gets copies and references of its own, so it can still be drawn after this renderer has
// dropped its resources or been destroyed.
int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_SubBatches.empty())
        return -1;
    // The canvases of one camera share their materials, and the camera draws
    // them only after every batch was handed over: the clip keyword is set
    // again for this batch just before its node takes the material's values.
    if (Material* material = dynamic_object_cast<Material>(PPtrToObject(GetMaterial(0))))
    {
        // The keyword belongs to the material, not to a sub-batch, so one clipping sub-batch turns
        // it on for the whole batch.
        bool clips = false;
        for (const CanvasSubBatch& sub : m_SubBatches)
            clips = clips || sub.useClipRect != 0;
        SetCanvasClipKeyword(*material, clips);
    }
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.nodes[size_t(index)];
    // Batches of one canvas at one distance draw in the order they were handed over.
    node.sortField = m_SortValue;
    node.drawCallback = &DrawCanvasBatchNode;
    node.cleanupCallback = &ReleaseCanvasBatchNode;
    // The custom data stays null until it is completely filled in. Both callbacks take null to
    // mean an empty node, so the early return below leaves nothing to draw or release.
    node.customData = nullptr;
    RenderNodePages& pages = *request.pages;
    auto* data =
        static_cast<CanvasBatchNodeData*>(RenderNodeQueue::AllocateCustomData(pages, sizeof(CanvasBatchNodeData)));
    auto* copies = static_cast<CanvasSubBatch*>(
        RenderNodeQueue::AllocateCustomData(pages, sizeof(CanvasSubBatch) * m_SubBatches.size()));
    if (!data || !copies)
        return index; // no room: the node draws nothing
    data->vertexBuffer = m_VertexBuffer;
    data->indexBuffer = m_IndexBuffer;
    // References are taken only after both allocations have succeeded; otherwise the early return
    // would leave counts that the cleanup callback never sees.
    if (m_VertexBuffer)
        m_VertexBuffer->AddRef();
    if (m_IndexBuffer)
        m_IndexBuffer->AddRef();
    data->vertexStride = m_VertexStride;
    data->declaration = m_Declaration;
    data->subBatchCount = int32_t(m_SubBatches.size());
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The page memory is raw, so each copy is constructed in place. It shares the sheet
        // pointer and therefore adds a reference.
        new (&copies[i]) CanvasSubBatch(m_SubBatches[i]);
        if (copies[i].sheet)
            copies[i].sheet->AddRef();
    }
    data->subBatches = copies;
    node.customData = data;
    return index;
}

// Draws the sub-batches in array order under one world matrix. It reads only the node and its
// data, never the renderer.
void DrawCanvasBatchNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t, int32_t)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    const auto* data = static_cast<const CanvasBatchNodeData*>(node.customData);
    if (!data || data->subBatchCount == 0 || !data->vertexBuffer || !data->indexBuffer)
        return;
    GfxBuffer* vertices = data->vertexBuffer->buffer;
    GfxBuffer* indices = data->indexBuffer->buffer;
    // A shared buffer can outlive the device buffer it wraps, so the inner pointers are tested as
    // well.
    if (!vertices || !indices)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    for (int32_t i = 0; i < data->subBatchCount; ++i)
    {
        DrawCanvasSubBatch(device, vertices, indices, uint32_t(data->vertexStride), data->declaration,
                           data->subBatches[i]);
    }
}

// Gives back the references AddAsRenderNode took for the node. The data blocks themselves are not
// freed here, since they belong to the request's pages. Clearing customData makes a second call,
// or a later draw, do nothing.
void ReleaseCanvasBatchNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    auto* data = static_cast<CanvasBatchNodeData*>(node.customData);
    if (!data)
        return;
    SharedGfxBuffer::Release(data->vertexBuffer);
    SharedGfxBuffer::Release(data->indexBuffer);
    data->vertexBuffer = data->indexBuffer = nullptr;
    for (int32_t i = 0; i < data->subBatchCount; ++i)
        if (ShaderPropertySheet* sheet = data->subBatches[i].sheet)
        {
            data->subBatches[i].sheet = nullptr;
            sheet->Release();
        }
    data->subBatchCount = 0;
    node.customData = nullptr;
}

// ---------------------------------------------------------------- emission

uint64_t CanvasSortValue(int32_t sortingOrder, int32_t sortingLayerValue)
{
    const uint64_t order = uint64_t(uint16_t(sortingOrder + 32768));
    const uint64_t layer = uint64_t(uint16_t(sortingLayerValue + 32768));
    return order | (layer << 16) | (uint64_t(0xFFFFF) << 44);
}

void SetCanvasClipKeyword(Material& material, bool clips)
{
    // An unchanged state leaves the material's shared values alone: a change
    // while a camera's node holds them copies them, so that node keeps its own.
    const SharedMaterialData* shared = material.GetSharedMaterialData();
    if (shared && shared->keywords.IsEnabled(GetOrCreateShaderKeyword(kClipKeyword)) == clips)
        return;
    if (clips)
        material.EnableKeyword(kClipKeyword);
    else
        material.DisableKeyword(kClipKeyword);
}

// Sets the keyword from the canvas's own batch data at emission. AddAsRenderNode repeats the
// decision from the renderer's copies, because another batch may have changed the shared material
// by then.
void ApplyCanvasClipKeyword(Material& material, const CanvasBatchData& data, const CanvasBatch& batch)
{
    bool clips = false;
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
        clips = clips || data.GetSubBatch(batch.firstSubBatch + s).useClipRect != 0;
    SetCanvasClipKeyword(material, clips);
}

// Emits a canvas and, in place, the canvases nested in it. The counter is passed by reference
// through the recursion: for batches A, nested, B starting at 0, A gets 1, two batches of the
// nested canvas get 2 and 3, and B gets 4. With anyCamera false, a camera that is not added to the
// manager gets nothing.
void EmitCanvasBatchesToCamera(Canvas& canvas, Camera& camera, int32_t& counter, bool anyCamera)
{
    CanvasBatchData& data = canvas.GetBatchData();
    // The wait comes before the first look at the batches, which must not be read while they are
    // still being produced.
    data.Wait();
    if (!anyCamera && !camera.IsAddedToManager())
        return;
    GameObject* go = canvas.GetGameObjectPtr();
    const int32_t layer = go ? go->GetLayer() : 0;
    Matrix4x4f world;
    // The matrix comes from the root canvas even for a nested one, whereas the layer is that of
    // the canvas's own object.
    if (Transform* root = canvas.GetRootCanvas()->GetTransform())
        world = root->ComputeLocalToWorldMatrix();
    else
        world.MakeIdentity();
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    // Without batches there are no markers to say where nested canvases belong, so they are
    // emitted one after another.
    if (data.GetBatches().empty())
    {
        for (Canvas* child : nested)
            EmitCanvasBatchesToCamera(*child, camera, counter, anyCamera);
        return;
    }
    // The first marker batch stands for the first nested canvas, the second for the second, and so
    // on. The two lists must keep the same order, and markers beyond the end of the list are
    // skipped.
    size_t cursor = 0;
    for (const CanvasBatch& batch : data.GetBatches())
    {
        if (batch.nestedCanvas)
        {
            if (cursor < nested.size())
                EmitCanvasBatchesToCamera(*nested[cursor++], camera, counter, anyCamera);
            continue;
        }
        // The number is used up even if EmitBatch then creates nothing. Gaps are harmless, since
        // only the order counts.
        ++counter;
        EmitBatch(canvas, batch, world, layer, camera, counter);
    }
}

// The single-camera form of the pass: it passes anyCamera as true and does not ask whether the
// display renders.
void EmitCanvasesToCamera(Camera& camera)
{
    SetCameraZTestMode();
    int32_t counter = 0;
    const InstanceID id = camera.GetInstanceID();
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
    {
        const int32_t mode = canvas->GetRenderMode();
        if (mode == kRenderModeWorldSpace || (mode == kRenderModeScreenSpaceCamera && canvas->GetWorldCamera() == id))
            EmitCanvasBatchesToCamera(*canvas, camera, counter, true);
    }
}

void EmitCanvasesToOffscreenCameras()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        EmitToCameraList(manager->GetOffscreenCameras());
}

void EmitCanvasesToOnscreenCameras()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        EmitToCameraList(manager->GetOnscreenCameras());
}

// ---------------------------------------------------------------- placement

bool GetCameraCanvasExtent(const Canvas& canvas, float& w, float& h, float& u)
{
    Camera* camera = ResolveCamera(canvas.GetWorldCamera());
    if (!camera)
        return false;
    // One canvas unit per pixel of the camera's view at the plane distance.
    const Rectf view = camera->GetScreenViewportRect();
    w = view.width;
    h = view.height;
    float unitsPerPixel = 1.0f;
    // A zero or NaN height cannot be divided by, so a pixel then counts as one unit.
    if (h != 0.0f && !std::isnan(h))
    {
        const float extent = camera->GetOrthographic() ? 2.0f * camera->GetOrthographicSize()
                                                       : 2.0f * canvas.GetPlaneDistance() *
                                                             std::tan(camera->GetFov() * 0.5f * float(M_PI) / 180.0f);
        unitsPerPixel = extent / h;
    }
    u = unitsPerPixel * canvas.GetScaleFactor();
    return true;
}

// Sizes, scales and moves a root canvas so that it fills its camera's view at the plane distance.
// Values are written only when they differ, so a canvas at rest does not touch its transform each
// frame.
void PlaceCanvasInFrontOfCamera(Canvas& canvas)
{
    if (!canvas.IsRootCanvas() || canvas.GetRenderMode() != kRenderModeScreenSpaceCamera)
        return;
    Camera* camera = ResolveCamera(canvas.GetWorldCamera());
    Transform* transform = canvas.GetTransform();
    GameObject* cameraObject = camera ? camera->GetGameObjectPtr() : nullptr;
    Transform* cameraTransform = cameraObject ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (!transform || !cameraTransform)
        return;

    // The result needs no test, because the same camera id was resolved just above.
    float w = 0, h = 0, u = 1;
    GetCameraCanvasExtent(canvas, w, h, u);
    const float scaleFactor = canvas.GetScaleFactor();

    GameObject* go = canvas.GetGameObjectPtr();
    if (RectTransform* rect = go ? go->QueryComponent<RectTransform>() : nullptr)
    {
        rect->SetDrivenByObject(canvas.GetInstanceID(), kDrivenAll);
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0.5f, 0.5f});
        // Dividing by the scale factor cancels the factor inside u. A 2000 by 1000 view at factor
        // 2 gives a 1000 by 500 rectangle, and at u = 0.02 that is 20 by 10 world units, exactly
        // the view's extent.
        const Vector2f size{w / scaleFactor, h / scaleFactor};
        if (rect->GetSizeDelta().x != size.x || rect->GetSizeDelta().y != size.y)
            rect->SetSizeDelta(size);
    }
    const Vector3f scale{u, u, u};
    const Vector3f oldScale = transform->GetLocalScale();
    if (oldScale.x != u || oldScale.y != u || oldScale.z != u)
        transform->SetLocalScale(scale);

    // A canvas above its own camera would chase itself: it stays where it is.
    if (cameraTransform->IsChildOf(*transform))
        return;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f forward = RotateVectorByQuat(cameraRotation, Vector3f{0, 0, 1});
    const float d = canvas.GetPlaneDistance();
    // A camera at (0, 1, -10) without rotation and a plane distance of 100 puts the canvas at (0,
    // 1, 90). It takes the camera's rotation too, so it lies parallel to the view plane.
    const Vector3f target{cameraPosition.x + forward.x * d, cameraPosition.y + forward.y * d,
                          cameraPosition.z + forward.z * d};
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (position.x != target.x || position.y != target.y || position.z != target.z)
        transform->SetPosition(target);
    if (rotation.x != cameraRotation.x || rotation.y != cameraRotation.y || rotation.z != cameraRotation.z ||
        rotation.w != cameraRotation.w)
        transform->SetRotation(cameraRotation);
}

void PlaceCameraCanvases()
{
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
        PlaceCanvasInFrontOfCamera(*canvas);
}

// Can be called again without harm: the hooks are simply set anew, and the Contains test keeps the
// callback from being listed twice.
void InstallCanvasCameraSteps()
{
    gFrameSteps.canvasHookA = &PlaceCameraCanvases;
    gFrameSteps.canvasHookD = &EmitCanvasesToOffscreenCameras;
    gFrameSteps.canvasHookC = &EmitCanvasesToOnscreenCameras;
    CallbackArray& list = GetEngineEventCallbacks().beforeManualCameraRender();
    if (!list.Contains(&BeforeCameraRender))
        list.Register(&BeforeCameraRender);
}

// A hook is cleared only while it still points at the function installed here, so one that
// something else has since put in its place survives.
void RemoveCanvasCameraSteps()
{
    if (gFrameSteps.canvasHookA == &PlaceCameraCanvases)
        gFrameSteps.canvasHookA = nullptr;
    if (gFrameSteps.canvasHookD == &EmitCanvasesToOffscreenCameras)
        gFrameSteps.canvasHookD = nullptr;
    if (gFrameSteps.canvasHookC == &EmitCanvasesToOnscreenCameras)
        gFrameSteps.canvasHookC = nullptr;
    GetEngineEventCallbacks().beforeManualCameraRender().Unregister(&BeforeCameraRender);
}
} // namespace UI

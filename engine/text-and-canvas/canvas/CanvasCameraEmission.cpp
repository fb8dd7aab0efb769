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
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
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

Camera* ResolveCamera(InstanceID id)
{
    return id ? dynamic_object_cast<Camera>(PPtrToObject(id)) : nullptr;
}

void SetCameraZTestMode()
{
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
    {
        static const FastPropertyName kZTestMode("orvex_GUIZTestMode");
        context->properties.SetFloat(kZTestMode, kCameraZTest);
    }
}

bool EmptyBounds(const MinMaxBounds& b)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (b.m_Min.x == inf && b.m_Min.y == inf && b.m_Min.z == inf) ||
           (b.m_Max.x == -inf && b.m_Max.y == -inf && b.m_Max.z == -inf);
}

void EmitBatch(Canvas& canvas, const CanvasBatch& batch, const Matrix4x4f& world, int32_t layer, Camera& camera,
               int32_t counter)
{
    Canvas& sorting = *canvas.GetSortingCanvas();
    const MinMaxBounds bounds = sorting.GetBounds();
    if (EmptyBounds(bounds))
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        canvas, world, uint16_t(counter), bounds.ToAABB(), batch.material, layer, camera.GetInstanceID());
    if (!renderer)
        return;
    renderer->SetSortKeyAndGroup(CanvasSortValue(sorting.GetSortingOrder(), sorting.GetSortingLayerValue()));
    if (Material* material = dynamic_object_cast<Material>(PPtrToObject(batch.material)))
        ApplyCanvasClipKeyword(*material, data, batch);
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
        renderer->AddSubBatch(data.GetSubBatch(batch.firstSubBatch + s));
}

// A camera of a display that does not render never empties its list: it gets nothing.
bool DisplayRenders(const Camera& camera)
{
    const CameraHostServices& host = GetCameraHostServices();
    return !host.isDisplayActive || camera.GetTargetTexture() || host.isDisplayActive(camera.GetTargetDisplay());
}

void EmitToCameraList(const dynamic_array<InstanceID>& cameras)
{
    SetCameraZTestMode();
    int32_t counter = 0;
    const dynamic_array<Canvas*> canvases(GetCanvasManager().GetCanvases());
    for (Canvas* canvas : canvases)
    {
        const int32_t mode = canvas->GetRenderMode();
        if (mode != kRenderModeScreenSpaceCamera && mode != kRenderModeWorldSpace)
            continue;
        const dynamic_array<InstanceID> ids(cameras);
        for (InstanceID id : ids)
        {
            Camera* camera = ResolveCamera(id);
            if (camera && DisplayRenders(*camera) && (mode == kRenderModeWorldSpace || canvas->GetWorldCamera() == id))
                EmitCanvasBatchesToCamera(*canvas, *camera, counter, false);
        }
    }
}

void BeforeCameraRender(Camera* camera)
{
    if (camera)
        EmitCanvasesToCamera(*camera);
}
} // namespace

// ---------------------------------------------------------------- the renderer

namespace
{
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
    : IntermediateRenderer(kRendererCanvasBatch), m_SubBatches(kMemCanvas)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    DropResources();
}

void CanvasBatchIntermediateRenderer::OnCanvasGone()
{
    m_Canvas = nullptr;
    DropResources();
}

void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    for (CanvasSubBatch& sub : m_SubBatches)
        if (sub.sheet)
        {
            sub.sheet->Release();
            sub.sheet = nullptr;
        }
}

void CanvasBatchIntermediateRenderer::DropResources()
{
    ReleaseResources();
    m_SubBatches.clear_dealloc();
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(Canvas& canvas, const Matrix4x4f& world,
                                                                         uint16_t order, const AABB& bounds,
                                                                         InstanceID material, int32_t layer,
                                                                         InstanceID camera)
{
    CreateCanvasBatchRendererPool();
    void* block = s_BatchRendererPool->Allocate(sizeof(CanvasBatchIntermediateRenderer));
    if (!block)
        return nullptr;
    auto* renderer = new (block) CanvasBatchIntermediateRenderer();
    renderer->m_Canvas = &canvas;
    renderer->m_Order = order;
    // Canvases neither cast nor receive shadows.
    renderer->Initialize(world, bounds, material, layer, kAllScenes, 0, false);
    canvas.LinkIntermediateRenderer(renderer);
    if (camera)
        GetCameraIntermediateRenderers(camera).Add(renderer);
    else
        GetSceneIntermediateRenderers().Add(renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const CanvasSubBatch& subBatch)
{
    if (subBatch.sheet)
        subBatch.sheet->AddRef();
    m_SubBatches.push_back(subBatch);
}

void CanvasBatchIntermediateRenderer::Destroy()
{
    if (m_Canvas)
        m_Canvas->UnlinkIntermediateRenderer(this);
    m_Canvas = nullptr;
    FixedSizePool* pool = s_BatchRendererPool;
    this->~CanvasBatchIntermediateRenderer();
    pool->Deallocate(this);
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (!m_Canvas || m_SubBatches.empty())
        return -1;
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, request);
    RenderNode& node = queue.nodes[size_t(index)];
    // Batches of one canvas at one distance draw in the order they were handed over.
    node.sortField = m_Order;
    node.customData = this;
    node.drawCallback = &DrawNode;
    return index;
}

void CanvasBatchIntermediateRenderer::DrawNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t, int32_t)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    const auto* self = static_cast<const CanvasBatchIntermediateRenderer*>(node.customData);
    if (!self || !self->m_Canvas)
        return;
    const CanvasBatchData& data = self->m_Canvas->GetBatchData();
    GfxBuffer* vertices = data.GetVertexBuffer();
    GfxBuffer* indices = data.GetIndexBuffer();
    if (!vertices || !indices)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    for (const CanvasSubBatch& sub : self->m_SubBatches)
        DrawCanvasSubBatch(device, data, sub);
}

// ---------------------------------------------------------------- emission

uint64_t CanvasSortValue(int32_t sortingOrder, int32_t sortingLayerValue)
{
    const uint64_t order = uint64_t(uint16_t(sortingOrder + 32768));
    const uint64_t layer = uint64_t(uint16_t(sortingLayerValue + 32768));
    return order | (layer << 16) | (uint64_t(0xFFFFF) << 44);
}

void ApplyCanvasClipKeyword(Material& material, const CanvasBatchData& data, const CanvasBatch& batch)
{
    bool clips = false;
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
        clips = clips || data.GetSubBatch(batch.firstSubBatch + s).useClipRect != 0;
    if (clips)
        material.EnableKeyword(kClipKeyword);
    else
        material.DisableKeyword(kClipKeyword);
}

void EmitCanvasBatchesToCamera(Canvas& canvas, Camera& camera, int32_t& counter, bool anyCamera)
{
    CanvasBatchData& data = canvas.GetBatchData();
    data.Wait();
    if (!anyCamera && !camera.IsAddedToManager())
        return;
    GameObject* go = canvas.GetGameObjectPtr();
    const int32_t layer = go ? go->GetLayer() : 0;
    Matrix4x4f world;
    if (Transform* root = canvas.GetRootCanvas()->GetTransform())
        world = root->ComputeLocalToWorldMatrix();
    else
        world.MakeIdentity();
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    if (data.GetBatches().empty())
    {
        for (Canvas* child : nested)
            EmitCanvasBatchesToCamera(*child, camera, counter, anyCamera);
        return;
    }
    size_t cursor = 0;
    for (const CanvasBatch& batch : data.GetBatches())
    {
        if (batch.nestedCanvas)
        {
            if (cursor < nested.size())
                EmitCanvasBatchesToCamera(*nested[cursor++], camera, counter, anyCamera);
            continue;
        }
        ++counter;
        EmitBatch(canvas, batch, world, layer, camera, counter);
    }
}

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

void InstallCanvasCameraSteps()
{
    gFrameSteps.canvasHookA = &PlaceCameraCanvases;
    gFrameSteps.canvasHookD = &EmitCanvasesToOffscreenCameras;
    gFrameSteps.canvasHookC = &EmitCanvasesToOnscreenCameras;
    CallbackArray& list = GetEngineEventCallbacks().beforeManualCameraRender();
    if (!list.Contains(&BeforeCameraRender))
        list.Register(&BeforeCameraRender);
}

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

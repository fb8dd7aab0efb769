// Render-path dispatch: the draw lists of one camera render and the order in
// which the passes over them run.
#include "engine/camera/renderloops/RenderLoop.h"

#include "engine/camera/LightHaloList.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/SharedRenderData.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/camera/renderloops/DepthPass.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/LegacyDeferredLighting.h"
#include "engine/camera/renderloops/MotionVectors.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/camera/renderloops/ReplacementPass.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/TempRenderTexturePool.h"

int32_t MaterialRenderQueue(const RenderNodeMaterialSlot& slot)
{
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const MaterialShaderLink& link = GetMaterialShaderLink();
    Shader* shader = slot.sharedMaterial ? slot.sharedMaterial->shader : nullptr;
    return shader && link.getRenderQueue ? link.getRenderQueue(shader) : 2000;
}

namespace
{
// The node's shadow-casting mode that casts shadows and draws nothing.
constexpr uint32_t kShadowsOnly = 3;
constexpr uint32_t kNoSortingGroup = 0xFFFFFu;

// `nodesLeft` counts the nodes from the item's own to the last. A list's first
// item reserves room for one item per node left, which is all a scene of
// single-material renderers in one list ever needs; past that it doubles. The
// lists live in per-frame scratch memory, where every grown block stays taken
// until the frame ends, so one early block costs less than a row of doublings.
void AppendItem(dynamic_array<RenderObjectData>& list, const RenderObjectData& item, size_t nodesLeft)
{
    if (list.size() == list.capacity())
        list.reserve(list.capacity() == 0 ? nodesLeft : list.capacity() * 2);
    list.push_back(item);
}
} // namespace

void RenderLoopContext::ReleaseResources()
{
    transparentList.clear_dealloc();
    opaqueList.clear_dealloc();
    SharedRenderData* shared = sharedRenderData;
    sharedRenderData = nullptr;
    ReleaseSharedRenderData(shared);
}

RenderLoop* CreateRenderLoop()
{
    void* memory = ORVEX_MALLOC(kMemRenderer, sizeof(RenderLoop));
    return new (memory) RenderLoop();
}

void DestroyRenderLoop(RenderLoop* loop)
{
    if (!loop)
        return;
    if (loop->context)
        ReleaseRenderLoopContext(*loop);
    loop->~RenderLoop();
    ORVEX_FREE(kMemRenderer, loop);
}

void BeginRenderLoopContext(Camera& camera, const RenderNodeQueue& queue, RenderLoop& loop)
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderLoopContext), 16);
    auto* context = new (memory) RenderLoopContext(kMemTempJobAlloc);
    context->camera = &camera;
    context->activeLights = camera.GetCurrentActiveLights();
    const CameraCullingResults* results = camera.GetCurrentCullingResults();
    context->reflectionProbes = results && results->reflectionProbes.filled ? &results->reflectionProbes : nullptr;
    if (results)
    {
        context->lightProbeVolumes = results->lightProbeVolumes.data();
        context->lightProbeVolumeCount = uint32_t(results->lightProbeVolumes.size());
    }
    if (results && results->sharedRenderData)
    {
        context->sharedRenderData = results->sharedRenderData;
        RetainSharedRenderData(*context->sharedRenderData);
        // The loop's jobs may outlive the results: they blend from the
        // shared copy of the probes.
        const CameraReflectionProbes& probes = context->sharedRenderData->reflectionProbes;
        context->reflectionProbes = probes.filled ? &probes : nullptr;
    }
    if (const CameraStackRenderingState* stack = GetCameraManager().GetCurrentStackState())
        context->stackTargetKind = stack->GetTargetKind();
    context->nodeQueue = &queue;
    context->commandBufferNodes = &queue;
    context->owner = &loop;
    loop.context = context;
}

void RetainRenderLoopContext(RenderLoopContext& context)
{
    context.refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseRenderLoopContext(RenderLoopContext* context)
{
    if (!context || context->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The acquire half of the decrement orders every holder's writes before the destruction.
    context->ReleaseResources();
    const MemoryLabel label = context->label;
    context->~RenderLoopContext();
    ORVEX_FREE(label, context);
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    loop.context = nullptr;
    ReleaseRenderLoopContext(context);
}

namespace
{
void ComputeSortDistance(const Matrix4x4f& m, int32_t sortMode, const Vector3f& cameraPosition,
                         const Vector3f& sortAxis, const Vector3f& p, float& sortDistance, float& depth,
                         float sortOffset)
{
    depth = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    switch (sortMode)
    {
    case kSortByDepth:
        sortDistance = depth - sortOffset;
        break;
    case kSortByDistance:
    {
        const Vector3f d = {p.x - cameraPosition.x, p.y - cameraPosition.y, p.z - cameraPosition.z};
        float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (sortOffset != 0.0f)
        {
            const float s = std::sqrt(squared) + sortOffset;
            squared = s < 0.0f ? -(s * s) : s * s;
        }
        sortDistance = -squared;
        break;
    }
    case kSortAlongAxis:
    {
        const Vector3f& a = sortAxis;
        float e = p.x * a.x + p.y * a.y + p.z * a.z;
        if (sortOffset != 0.0f)
        {
            const float sign = e > 0.0f ? 1.0f : (e < 0.0f ? -1.0f : 0.0f);
            const float s = sign * sortOffset + std::sqrt(std::fabs(e));
            e = s < 0.0f ? -(s * s) : s * s;
        }
        sortDistance = -e;
        break;
    }
    default:
        break;
    }
}

// The sort mode and axis of the camera's renders.
void CameraSortModeAndAxis(const Camera& camera, int32_t& mode, Vector3f& axis)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (camera.UsesProjectTransparencySort() && settings)
    {
        mode = settings->GetTransparencySortMode();
        axis = settings->GetTransparencySortAxis();
    }
    else
    {
        mode = camera.GetTransparencySortMode();
        axis = camera.GetTransparencySortAxis();
    }
    if (mode == 0)
        mode = camera.GetOrthographic() ? kSortByDepth : kSortByDistance;
}
} // namespace

void ComputeRenderObjectSortDistance(const RenderLoopContext& context, const Vector3f& p, float& sortDistance,
                                     float& depth, float sortOffset)
{
    ComputeSortDistance(context.worldToCamera, context.sortMode, context.cameraPosition, context.sortAxis, p,
                        sortDistance, depth, sortOffset);
}

RenderListSortView MakeRenderListSortView(const Camera& camera)
{
    RenderListSortView view;
    const CameraRenderMatrices matrices = camera.GetWorldToCameraMatrix();
    view.worldToCamera = matrices.worldToCamera;
    view.cameraPosition = matrices.position;
    CameraSortModeAndAxis(camera, view.sortMode, view.sortAxis);
    return view;
}

void SetupRenderLoopSortParameters(RenderLoop& loop, bool skipQueueEvents, bool hasReplacement)
{
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    const CameraRenderMatrices matrices = camera.GetWorldToCameraMatrix();
    context.worldToCamera = matrices.worldToCamera;
    context.projection = matrices.projection;
    context.cameraPosition = matrices.position;
    // The camera's pixel rectangle in its current target: all of an
    // intermediate texture, else its viewport on the screen.
    const Rectf viewport = camera.GetCameraTargetRect();
    context.viewport[0] = viewport.x;
    context.viewport[1] = viewport.y;
    context.viewport[2] = viewport.width;
    context.viewport[3] = viewport.height;
    CameraSortModeAndAxis(camera, context.sortMode, context.sortAxis);
    context.skipQueueEvents = skipQueueEvents ? 1 : 0;
    context.hasReplacement = hasReplacement ? 1 : 0;
}

namespace
{
// Nodes the list building asks for ahead of the one it lists: about as many
// as it handles while one miss to memory is served.
constexpr size_t kListPrefetchAhead = 8;
// A queue this long is listed in jobs, each over a range of nodes into lists
// of its own that are then joined in range order (so the items come out in
// the order one pass gives). Each node's lines sit in the caches of the
// processor whose preparation job wrote them, and one thread reading them
// all in turn waits on a miss per line; shorter queues cost less listed in
// place than the jobs' hand-over and the join.
constexpr size_t kParallelListMinimumNodes = 4096;
constexpr int kParallelListNodesPerJob = 1024;

// Lists the nodes [first, end) of the queue into the two lists.
class NodeLister
{
public:
    NodeLister(const RenderListSortView& view, const RenderNodeQueue& queue) : m_View(view), m_Queue(queue)
    {
        const Matrix4x4f& m = view.worldToCamera;
        m_D0 = m.Get(2, 0);
        m_D1 = m.Get(2, 1);
        m_D2 = m.Get(2, 2);
        m_D3 = m.Get(2, 3);
        m_ByDepth = view.sortMode == kSortByDepth;
    }

    void List(size_t first, size_t end, dynamic_array<RenderObjectData>& opaque,
              dynamic_array<RenderObjectData>& transparent)
    {
        const RenderNodeQueue& queue = m_Queue;
        for (size_t i = first; i < end; ++i)
        {
            // Each node's material slots sit in the page its preparation job
            // wrote, usually not in this processor's caches: the slots of a node
            // a few on are asked for while this one is listed, and the node's
            // two lines this loop reads (the bounds' line and the draws' line)
            // twice as far on.
            if (i + 2 * kListPrefetchAhead < end)
            {
                const RenderNode& far = queue.nodes[i + 2 * kListPrefetchAhead];
                __builtin_prefetch(&far.worldAABB);
                __builtin_prefetch(&far.customData);
            }
            if (i + kListPrefetchAhead < end)
                if (const RenderNodeMaterialSlot* ahead = queue.nodes[i + kListPrefetchAhead].materialSlots)
                    __builtin_prefetch(ahead);
            ListNode(queue.nodes[i], i, end - i, opaque, transparent);
        }
    }

private:
    void ListNode(const RenderNode& node, size_t i, size_t nodesLeft, dynamic_array<RenderObjectData>& opaque,
                  dynamic_array<RenderObjectData>& transparent)
    {
        if (((node.rendererFlags >> 6) & 3u) == kShadowsOnly)
            return;
        if (node.materialCount < 1 || !node.materialSlots)
            return;
        // A node of a sorting group sorts by the group's bounds and value.
        Vector3f centre = node.worldAABB.m_Center;
        int32_t sortingValue = int32_t(node.sortKey);
        const uint32_t group = node.sortingGroupWord >> 12;
        if (group != kNoSortingGroup && group < m_View.sortingGroupCount)
        {
            centre = m_View.sortingGroups[group].bounds.m_Center;
            sortingValue = m_View.sortingGroups[group].sortingValue;
        }
        float sortDistance = 0.0f, depth = 0.0f;
        const float bias = (node.rendererFlags & kNodeHasSortingBias) != 0 ? node.sortingBias : 0.0f;
        if (m_ByDepth)
        {
            // ComputeRenderObjectSortDistance's depth mode, inline.
            depth = m_D0 * centre.x + m_D1 * centre.y + m_D2 * centre.z + m_D3;
            sortDistance = depth - bias;
        }
        else
            ComputeSortDistance(m_View.worldToCamera, m_View.sortMode, m_View.cameraPosition, m_View.sortAxis, centre,
                                sortDistance, depth, bias);
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterialSlot& slot = node.materialSlots[j];
            SharedMaterialData* material = slot.sharedMaterial;
            // What a material slot gives every item (its shader, render queue
            // and the material part of the batch key) is worked out once per
            // row of slots that share material and queue override, as
            // renderers of one material usually stand together.
            if (!m_HaveLast || material != m_LastMaterial || slot.customRenderQueue != m_LastCustomQueue)
            {
                m_HaveLast = true;
                m_LastMaterial = material;
                m_LastCustomQueue = slot.customRenderQueue;
                m_SlotShader = material ? material->shader : nullptr;
                m_SlotQueue = MaterialRenderQueue(slot);
                m_SlotSubShader = -1;
                if (Shader* replacement = m_View.replacement.shader)
                {
                    const int32_t tag = m_View.replacement.tagNameId;
                    m_SlotSubShader = m_SlotShader ? FindReplacementSubShader(*m_SlotShader, replacement, tag,
                                                                              material->FindTagOverride(tag))
                                                   : -1;
                    m_SlotShader = replacement;
                    const ShaderLabShader* runtime = replacement->GetShaderLabShader();
                    if (slot.customRenderQueue < 0 && m_SlotSubShader >= 0 && runtime)
                        m_SlotQueue = runtime->GetSubShaderRenderQueue(m_SlotSubShader);
                }
                // Instanced materials batch across property blocks; others only within one.
                m_SlotInstanced = material && (material->flags & 2) != 0;
                m_SlotOwnerBits = uint32_t(material ? material->ownerMaterial : 0) << 20;
            }
            // A slot the replacement shader cannot serve is not drawn.
            if (m_View.replacement.shader && m_SlotSubShader < 0)
                continue;
            RenderObjectData item;
            item.shader = m_SlotShader;
            item.material = material;
            const int32_t queueValue = m_SlotQueue;
            item.batchKey = m_SlotOwnerBits | (m_SlotInstanced ? 0u : (node.propertySheetHash[0] & 0xFFFFFu));
            item.nodeIndex = uint32_t(i);
            item.renderQueue = uint16_t(queueValue);
            uint32_t subMesh = uint32_t(j);
            if (node.subMeshCount != 0 && subMesh >= node.subMeshCount)
                subMesh = node.subMeshCount - 1u;
            item.subMeshIndex = uint16_t(node.firstSubMesh + subMesh);
            item.subShaderIndex = int16_t(m_SlotSubShader);
            item.materialIndex = uint16_t(j);
            item.sortDistance = sortDistance;
            item.cameraDepth = -depth;
            item.geometryKey = ((node.meshID & 0xFFFFu) << 16) | item.subMeshIndex;
            item.sortingValue = sortingValue;
            item.sortingGroupWord = node.sortingGroupWord;
            item.lightmapWord = (uint32_t(node.lightmapIndexDynamic) << 16) | node.lightmapIndex;
            item.sortField = node.sortField;
            item.staticSubMeshCount = node.subMeshCount;
            AppendItem(queueValue <= kRenderQueueOpaqueLast ? opaque : transparent, item, nodesLeft);
        }
    }

    RenderListSortView m_View;
    const RenderNodeQueue& m_Queue;
    float m_D0 = 0, m_D1 = 0, m_D2 = 0, m_D3 = 0;
    bool m_ByDepth = false;
    const SharedMaterialData* m_LastMaterial = nullptr;
    int32_t m_LastCustomQueue = 0;
    bool m_HaveLast = false;
    Shader* m_SlotShader = nullptr;
    int32_t m_SlotQueue = 0;
    int32_t m_SlotSubShader = -1;
    bool m_SlotInstanced = false;
    uint32_t m_SlotOwnerBits = 0;
};

// One range's items, in the order the range lists them.
using RangeLists = PreparedRenderObjectLists::Part;

struct ParallelLists
{
    const RenderListSortView* view;
    const RenderNodeQueue* queue;
    size_t first;
    JobRange ranges[kMaxJobRanges];
    RangeLists lists[kMaxJobRanges];
};

void ListNodeRange(void* user, unsigned job)
{
    ParallelLists& p = *static_cast<ParallelLists*>(user);
    const JobRange& range = p.ranges[job];
    NodeLister lister(*p.view, *p.queue);
    const size_t first = p.first + size_t(range.startIndex);
    lister.List(first, first + size_t(range.count), p.lists[job].opaque, p.lists[job].transparent);
}

void JoinLists(dynamic_array<RenderObjectData>& into, const RangeLists* parts, int count,
               dynamic_array<RenderObjectData> RangeLists::*list)
{
    size_t total = into.size();
    for (int k = 0; k < count; ++k)
        total += (parts[k].*list).size();
    if (total == into.size())
        return;
    size_t at = into.size();
    into.resize_uninitialized(total);
    for (int k = 0; k < count; ++k)
    {
        const dynamic_array<RenderObjectData>& from = parts[k].*list;
        if (!from.empty())
            std::memcpy(into.data() + at, from.data(), from.size() * sizeof(RenderObjectData));
        at += from.size();
    }
}

void DestroyPreparedListsOfQueue(void* lists)
{
    DestroyPreparedRenderObjectLists(static_cast<PreparedRenderObjectLists*>(lists));
}

const PreparedRenderObjectLists* PreparedListsOf(const RenderNodeQueue& queue)
{
    return queue.destroyDerivedData == &DestroyPreparedListsOfQueue
               ? static_cast<const PreparedRenderObjectLists*>(queue.derivedData)
               : nullptr;
}

bool SameFloats(const float* a, const float* b, size_t count)
{
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// Whether lists sorted by `view` give the items the context's lists would:
// the depth row of the view, the position and the axis, and the mode.
bool SortsAlike(const RenderListSortView& view, const RenderLoopContext& context)
{
    if (view.sortMode != context.sortMode || view.replacement.shader != context.replacement.shader ||
        (view.replacement.shader && view.replacement.tagNameId != context.replacement.tagNameId))
        return false;
    for (int column = 0; column < 4; ++column)
    {
        const float a = view.worldToCamera.Get(2, column), b = context.worldToCamera.Get(2, column);
        if (!SameFloats(&a, &b, 1))
            return false;
    }
    return SameFloats(&view.cameraPosition.x, &context.cameraPosition.x, 3) &&
           SameFloats(&view.sortAxis.x, &context.sortAxis.x, 3);
}
} // namespace

PreparedRenderObjectLists* CreatePreparedRenderObjectLists(const RenderListSortView& view, int32_t partCount)
{
    auto* lists = NewWithLabel(PreparedRenderObjectLists, kMemTempJobAlloc);
    lists->view = view;
    lists->partCount = partCount < 0 ? 0 : (partCount > kMaxPreparedListParts ? kMaxPreparedListParts : partCount);
    return lists;
}

void DestroyPreparedRenderObjectLists(PreparedRenderObjectLists* lists)
{
    if (lists)
        DeleteWithLabel(lists, kMemTempJobAlloc);
}

void ListPreparedRenderObjects(PreparedRenderObjectLists& lists, int32_t part, const RenderNodeQueue& queue,
                               size_t first, size_t end)
{
    if (part < 0 || part >= lists.partCount || first >= end)
        return;
    NodeLister lister(lists.view, queue);
    lister.List(first, end, lists.parts[part].opaque, lists.parts[part].transparent);
}

void AttachPreparedRenderObjectLists(RenderNodeQueue& queue, PreparedRenderObjectLists* lists, uint32_t nodeCount)
{
    if (queue.destroyDerivedData)
        queue.destroyDerivedData(queue.derivedData);
    lists->nodeCount = nodeCount;
    queue.derivedData = lists;
    queue.destroyDerivedData = &DestroyPreparedListsOfQueue;
}

void BuildRenderObjectLists(RenderLoopContext& context)
{
    const RenderNodeQueue& queue = *context.nodeQueue;
    // Callback nodes are not drawn from the lists: the forward loop runs them
    // where their render queue falls between the entries.
    const size_t rendererNodes = queue.GetRendererNodeCount();
    size_t first = 0;
    const PreparedRenderObjectLists* prepared = PreparedListsOf(queue);
    // Lists made before the camera culled its sorting groups know none.
    if (prepared && prepared->nodeCount <= rendererNodes && context.sortingGroupCount == 0 &&
        SortsAlike(prepared->view, context))
    {
        JoinLists(context.opaqueList, prepared->parts, prepared->partCount, &RangeLists::opaque);
        JoinLists(context.transparentList, prepared->parts, prepared->partCount, &RangeLists::transparent);
        first = prepared->nodeCount;
    }
    RenderListSortView view;
    view.worldToCamera = context.worldToCamera;
    view.cameraPosition = context.cameraPosition;
    view.sortAxis = context.sortAxis;
    view.sortMode = context.sortMode;
    view.replacement = context.replacement;
    view.sortingGroups = context.sortingGroups;
    view.sortingGroupCount = context.sortingGroupCount;
    const size_t count = rendererNodes - first;
    if (count == 0)
        return;
    if (count < kParallelListMinimumNodes || JobQueueWorkerCount() == 0)
    {
        NodeLister lister(view, queue);
        lister.List(first, rendererNodes, context.opaqueList, context.transparentList);
        return;
    }
    ParallelLists p;
    p.view = &view;
    p.queue = &queue;
    p.first = first;
    const int jobs = SplitJobRanges(p.ranges, int(count), kParallelListNodesPerJob);
    JobTicket ticket;
    SubmitParallelJob(ticket, &ListNodeRange, &p, jobs, nullptr, kJobFlagNoGlobalDependency);
    WaitForJobTicket(ticket);
    JoinLists(context.opaqueList, p.lists, jobs, &RangeLists::opaque);
    JoinLists(context.transparentList, p.lists, jobs, &RangeLists::transparent);
}

void RenderImageEffectStage(RenderLoop& loop, bool opaqueOnly)
{
    RenderLoopContext& context = *loop.context;
    ShaderPassContext* pass = GetGlobalShaderPassContextPtr();
    if (!pass)
        return;
    Camera& camera = *context.camera;
    ExecuteCameraRenderEvent(camera, opaqueOnly ? kPreOpaqueImageEffects : kPreImageEffects, *pass, nullptr);
    CameraManager* manager = GetCameraManagerPtr();
    CameraStackRenderingState* stack = manager ? manager->GetCurrentStackState() : nullptr;
    const dynamic_array<ImageEffectEntry>& effects =
        opaqueOnly ? loop.imageEffects.GetOpaqueEffects() : loop.imageEffects.GetFinalEffects();
    if (stack && !effects.empty())
    {
        camera.SetCurrentTargetTexture(opaqueOnly ? RenderOpaqueImageEffects(*pass, loop.imageEffects, *stack)
                                                  : RenderFinalImageEffects(*pass, *stack, &loop.imageEffects));
        // The effects' blits left their own target and matrices.
        camera.ApplyTargetAndViewport();
        ApplyCameraMatricesToDevice(camera, false);
    }
    ExecuteCameraRenderEvent(camera, opaqueOnly ? kPostOpaqueImageEffects : kPostImageEffects, *pass, nullptr);
}

void ApplyCameraMatricesToDevice(Camera& camera, bool useJittered)
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetSinglePassStereo() != 0)
    {
        // Both eyes draw in one pass: each takes its own matrices.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, camera.GetStereoProjectionMatrix(eye));
            device.SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(eye));
        }
        return;
    }
    device.SetProjectionMatrix(useJittered ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrixOnly());
}

namespace
{
// The depth the camera's own target draws with: its texture's, else its
// explicit depth buffer's, else the back buffer's (none).
RenderSurfaceBase* CameraTargetDepthSurface(const Camera& camera)
{
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetDepthSurface();
    return camera.GetTargetDepthSurface();
}

void BindColorWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    if (!texture.IsCreated() && !texture.Create())
        return;
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderTexture* textures[1] = {&texture};
    SetRenderTargetsFromSurfaces(1, &color, CameraTargetDepthSurface(camera), textures, 0, -1, 0, 0);
}

void ReapplyCameraTargetAndMatrices(Camera& camera)
{
    camera.ApplyTargetAndViewport();
    ApplyCameraMatricesToDevice(camera, false);
}
} // namespace

void RenderObjectsIntoCameraDepthTextures(RenderLoopContext& context, const RenderPathDepthTextures& textures,
                                          const dynamic_array<RenderObjectData>& list, bool skipDepth,
                                          ShaderPassContext& passContext)
{
    if (!textures.depth || list.empty() || !context.camera || !context.nodeQueue)
        return;
    Camera& camera = *context.camera;
    const int32_t mode = camera.GetDepthTextureMode();
    if (!skipDepth && GetGfxCaps().hasDepthTextures && (mode & 1))
    {
        if (textures.standalone)
            RenderTexture::SetActiveTarget(textures.depth, 0, -1, 0, 0);
        else
            BindColorWithCameraDepth(*textures.depth, camera);
        RenderDepthPass(camera, *context.nodeQueue, &list, passContext);
        ReapplyCameraTargetAndMatrices(camera);
    }
    if (!textures.depthNormals || !(mode & 2))
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = builtin.m_Mode == 0 ? nullptr : dynamic_object_cast<Shader>(PPtrToObject(builtin.m_Shader.id));
    if (!shader)
        return;
    BindColorWithCameraDepth(*textures.depthNormals, camera);
    GetGfxDevice().SetViewMatrix(context.worldToCamera);
    RenderReplacementPass(camera, *context.nodeQueue, &list, *shader, "RenderType", passContext);
    ReapplyCameraTargetAndMatrices(camera);
}

void RenderForwardLeftovers(int32_t renderPath, RenderLoopContext& context, const RenderPathDepthTextures& textures,
                            dynamic_array<RenderObjectData>& leftovers, ShaderPassContext& passContext)
{
    if (leftovers.empty())
        return;
    // Fog reached the deferred objects through their light; the leftovers
    // of the deferred shading path draw without it as the others did.
    const DeferredLightingServices& fog = GetDeferredLightingServices();
    const bool fogWasOn = renderPath == kRenderPathDeferredShading && fog.getFog && fog.getFog();
    if (fogWasOn)
        fog.setFog(false);
    // The depth-normals texture reads the objects after their pass.
    ForwardRenderPass(context, leftovers, passContext, renderPath, true, true, false, kForwardListKept);
    RenderObjectsIntoCameraDepthTextures(context, textures, leftovers, true, passContext);
    if (fogWasOn)
        fog.setFog(true);
}

void ExecuteRenderPath(RenderLoop& loop, int32_t renderPath, ShaderPassContext& passContext, const void* shadowState,
                       bool skipQueueEvents)
{
    RenderLoopContext& context = *loop.context;
    context.shadowState = shadowState;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // A render with a replacement shader draws every object with it.
    context.replacement = ShaderReplacement();
    context.sortingGroups = nullptr;
    context.sortingGroupCount = 0;
    if (const CameraCullingResults* results = context.camera ? context.camera->GetCurrentCullingResults() : nullptr)
    {
        if (results->replacementShader)
        {
            context.replacement.shader = const_cast<Shader*>(static_cast<const Shader*>(results->replacementShader));
            context.replacement.tagNameId = results->replacementTag;
        }
        context.sortingGroups = results->sortingGroups.data();
        context.sortingGroupCount = uint32_t(results->sortingGroups.size());
    }
    SetupRenderLoopSortParameters(loop, skipQueueEvents, context.replacement.shader != nullptr);
    BuildRenderObjectLists(context);
    // Shaders work in linear colour in a linear project; the target takes
    // their output back to sRGB.
    device.SetSRGBWrite(QueryShaderColorSpace() == 1);

    // No pass reads a list after its own, so each takes its list's items
    // (the lists were made for them) instead of copying them.
    // The motion vectors read the opaque list after the opaque pass.
    const bool motion = context.camera && CameraWantsMotionVectors(*context.camera);
    RenderPathDepthTextures depthTextures;
    if ((renderPath == kRenderPathDeferredShading || renderPath == kRenderPathLegacyDeferred) && context.camera)
    {
        // The path draws what its shaders serve; the rest goes forward after it.
        dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
        if (renderPath == kRenderPathDeferredShading)
            DeferredShadingPath(context, context.opaqueList, leftovers, depthTextures, passContext);
        else
            LegacyDeferredLightingPath(context, context.opaqueList, leftovers, depthTextures, passContext);
        RenderForwardLeftovers(renderPath, context, depthTextures, leftovers, passContext);
    }
    else
        ForwardRenderPass(context, context.opaqueList, passContext, renderPath, true, false, false,
                          motion ? kForwardListKept : kForwardListTaken);
    // The sky where the opaque objects left the far plane.
    if (context.camera)
        context.camera->RenderSkybox(passContext, context.commandBufferNodes);
    if (motion)
        RenderMotionVectors(context, passContext);
    // Halos glow over the opaque scene, under what is transparent.
    if (context.camera)
        RenderHalosForCamera(context.camera->GetCurrentCullingResults(), *context.camera);
    // Targets the opaque image effects borrow follow the camera's stereo mode.
    if (context.camera)
        context.camera->SetTemporaryStereoMode();
    RenderImageEffectStage(loop, true);
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->SetCameraStereoMode(0);
    // The passes before may have left their own matrices on the device.
    if (context.camera)
        ApplyCameraMatricesToDevice(*context.camera, context.camera->GetUseJitteredProjectionForTransparent());
    const bool transparentToDepth = depthTextures.depth != nullptr;
    ForwardRenderPass(context, context.transparentList, passContext, renderPath, false, false, false,
                      transparentToDepth ? kForwardListKept : kForwardListTaken);
    RenderObjectsIntoCameraDepthTextures(context, depthTextures, context.transparentList, false, passContext);
    if (depthTextures.depthNormals)
        ReturnDeferredTarget(depthTextures.depthNormals);
    if (context.camera)
        ApplyCameraMatricesToDevice(*context.camera, true);
    device.SetWireframe(wireframe);
}

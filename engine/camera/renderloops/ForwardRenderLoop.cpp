// The forward render loop. Sections: preparation (main thread), the entry
// orders and the sort job, job split and execution, the render job body.
#include "engine/camera/renderloops/ForwardRenderLoop.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/SharedRenderData.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/GrabPass.h"

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    ReleaseDrawLightmaps(lightmaps);
    if (grabs)
        DeleteWithLabel(grabs, kMemTempJobAlloc);
}

namespace
{
// Sub-shader slots by render path: vertex-lit, vertex-lit lightmapped, forward.
constexpr int kVertexLitPathSlot = 0;
constexpr int kVertexLitLightmappedPathSlot = 1;
constexpr int kForwardPathSlot = 2;
constexpr int32_t kTransparentQueueEnd = 5000;

template <class T> T* NewLabelled(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(T), 16);
    return new (memory) T(label);
}

const RenderNode& NodeOf(const ForwardShaderRenderLoop& loop, const RenderObjectData& object)
{
    return loop.context->nodeQueue->nodes[object.nodeIndex];
}

// The draws read, per object, its node's draw line (transform type, fade,
// flags, hashes, draw callbacks), not in this processor's caches (the node's
// preparation job wrote it): the line of the object `ahead` on is asked for.
// A line comes from another processor's cache in about the time this loop
// takes over a few dozen objects, so the request goes that far ahead.
constexpr size_t kObjectPrefetchAhead = 48;
void PrefetchObjectNodeForDraw(const RenderNodeQueue& queue, const RenderObjectData& object)
{
    __builtin_prefetch(&queue.nodes[object.nodeIndex].customData);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int32_t ShaderInstanceID(const Shader* shader)
{
    return shader ? shader->GetInstanceID() : 0;
}

// The order shared by the two lists once queue and distance have spoken.
// Returns <0, 0 or >0; lastIsObjectIndex puts the object index last. The
// node words compared travel with the objects; only two objects of static
// batches read their nodes.
inline int CompareCommonKeys(const ForwardShaderRenderLoop& loop, const ForwardPassEntry& a, const ForwardPassEntry& b,
                             const RenderObjectData& oa, const RenderObjectData& ob, bool opaque)
{
    const bool staticA = oa.staticSubMeshCount != 0, staticB = ob.staticSubMeshCount != 0;
    if (staticA && staticB)
    {
        if (oa.batchKey != ob.batchKey)
            return oa.batchKey < ob.batchKey ? -1 : 1;
        if (int32_t(oa.geometryKey) != int32_t(ob.geometryKey))
            return int32_t(oa.geometryKey) < int32_t(ob.geometryKey) ? -1 : 1;
        const uint16_t firstA = NodeOf(loop, oa).firstSubMesh, firstB = NodeOf(loop, ob).firstSubMesh;
        if (firstA != firstB)
            return firstA < firstB ? -1 : 1;
        return 0;
    }
    if (staticA != staticB)
        return staticA ? -1 : 1;
    if (loop.coarseDistance)
    {
        const uint32_t ca = FloatBits(oa.sortDistance) >> 24, cb = FloatBits(ob.sortDistance) >> 24;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (oa.lightmapWord != ob.lightmapWord)
        return oa.lightmapWord < ob.lightmapWord ? -1 : 1;
    if (oa.shader != ob.shader)
    {
        const int32_t ia = ShaderInstanceID(oa.shader), ib = ShaderInstanceID(ob.shader);
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    if (oa.batchKey != ob.batchKey)
        return oa.batchKey < ob.batchKey ? -1 : 1;
    const uint32_t pa = a.flags & 0xFFu, pb = b.flags & 0xFFu;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    if (!opaque)
        return a.objectIndex < b.objectIndex ? -1 : (a.objectIndex > b.objectIndex ? 1 : 0);
    if (oa.geometryKey != ob.geometryKey)
        return oa.geometryKey > ob.geometryKey ? -1 : 1;
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance > ob.sortDistance ? -1 : 1;
    if (oa.sortField != ob.sortField)
        return oa.sortField > ob.sortField ? -1 : 1;
    return a.objectIndex < b.objectIndex ? -1 : (a.objectIndex > b.objectIndex ? 1 : 0);
}

// A list this long is checked for order in jobs, each over a range of
// entries (and the pair across its start); the sort runs after them only when
// one found a pair out of order. Shorter lists are checked in the sort job.
constexpr size_t kParallelOrderCheckMinimum = 4096;
constexpr int kOrderCheckEntriesPerJob = 2048;

struct SortJobData
{
    ForwardShaderRenderLoop* loop;
    bool opaque;
    JobRange ranges[kMaxJobRanges];
    std::atomic<bool> outOfOrder{false};
};

// Calls `f` with the list's order (true: a before b).
template <class F> void WithEntryOrder(const SortJobData& data, F f)
{
    const ForwardShaderRenderLoop& loop = *data.loop;
    if (data.opaque)
        f([&loop](const ForwardPassEntry& a, const ForwardPassEntry& b)
          { return CompareForwardOpaqueEntries(loop, a, b); });
    else
        f([&loop](const ForwardPassEntry& a, const ForwardPassEntry& b)
          { return CompareForwardTransparentEntries(loop, a, b); });
}

void SortEntries(SortJobData& data)
{
    ForwardShaderRenderLoop& loop = *data.loop;
    ForwardPassEntry* first = loop.passEntries.data();
    ForwardPassEntry* last = first + loop.passEntries.size();
    const int64_t budget = int64_t(loop.passEntries.size());
    WithEntryOrder(data, [&](auto less) { SortRangeWithBudget(first, last, budget, less); });
}

void SortJob(void* userData)
{
    auto& data = *static_cast<SortJobData*>(userData);
    const ForwardShaderRenderLoop& loop = *data.loop;
    const ForwardPassEntry* first = loop.passEntries.data();
    const ForwardPassEntry* last = first + loop.passEntries.size();
    // Lists often arrive already in order (2D scenes drawn in scene order at
    // one depth): one pass to see that costs far less than sorting again.
    bool sorted = true;
    WithEntryOrder(data, [&](auto less) { sorted = std::is_sorted(first, last, less); });
    if (!sorted)
        SortEntries(data);
}

void CheckOrderRange(void* userData, unsigned job)
{
    auto& data = *static_cast<SortJobData*>(userData);
    const JobRange& range = data.ranges[job];
    const ForwardPassEntry* entries = data.loop->passEntries.data();
    const size_t begin = range.startIndex > 0 ? size_t(range.startIndex) : 1;
    const size_t end = size_t(range.startIndex) + size_t(range.count);
    WithEntryOrder(data,
                   [&](auto less)
                   {
                       for (size_t e = begin; e < end; ++e)
                           if (less(entries[e], entries[e - 1]))
                           {
                               data.outOfOrder.store(true, std::memory_order_relaxed);
                               return;
                           }
                   });
}

void SortIfOutOfOrder(void* userData)
{
    auto& data = *static_cast<SortJobData*>(userData);
    if (data.outOfOrder.load(std::memory_order_relaxed))
        SortEntries(data);
}

// The sort of the loop's entries, on the job workers.
void SubmitEntrySort(SortJobData& data, JobTicket& ticket)
{
    const size_t count = data.loop->passEntries.size();
    if (count < kParallelOrderCheckMinimum || JobQueueWorkerCount() == 0)
    {
        SubmitJob(ticket, &SortJob, &data);
        return;
    }
    const int jobs = SplitJobRanges(data.ranges, int(count), kOrderCheckEntriesPerJob);
    SubmitParallelJob(ticket, &CheckOrderRange, &data, jobs, &SortIfOutOfOrder);
}

// The receiver bounds of the pixel lights with shadows (the main light's
// casters need none), then the casters of every light that has receivers.
// Returns the main light when its shadows are drawn.
const ActiveLight* PrepareForwardShadows(ForwardShaderRenderLoop& loop, bool perObjectLights)
{
    RenderLoopContext& context = *loop.context;
    const ShadowSystemServices& services = GetShadowSystemServices();
    if (!context.shadowState || !context.activeLights || !context.camera)
        return nullptr;
    loop.shadows.cache = context.camera->GetShadowMapCache();
    loop.shadows.stereo = CameraIsStereo(*context.camera);
    const ActiveLight* main = services.mainShadowLight(context.activeLights);
    if (perObjectLights)
    {
        Vector3f center;
        bool typeFlag = false;
        float distance = 0.0f, radius = 0.0f;
        services.getShadowFadeParameters(context.shadowState, center, typeFlag, distance, radius);
        for (size_t i = 0; i < loop.objects.size(); ++i)
        {
            const RenderObjectData& object = loop.objects[i];
            const RenderNode& node = NodeOf(loop, object);
            if ((node.rendererFlags & RendererFlags::kReceiveShadows) == 0 || loop.subShaders[i] < 0 ||
                !IsInMainShadowRegion(context.shadowState, node.worldAABB))
                continue;
            const auto* block =
                reinterpret_cast<const ObjectLightBlock*>(loop.lightBlocks.data() + loop.lightBlockOffsets[i]);
            const ActiveLight* const* lights = reinterpret_cast<const ActiveLight* const*>(block + 1);
            for (int32_t k = 0; k < block->pixelLightCount; ++k)
            {
                ShadowLightDesc desc;
                if (lights[k] == main || !services.describeLight(lights[k], desc) || desc.shadowType == 0)
                    continue;
                AddShadowReceiverBounds(node.worldAABB.GetMin(), node.worldAABB.GetMax(), lights[k],
                                        context.worldToCamera, loop.shadows.additionalShadows, distance);
            }
        }
    }
    return PrepareForwardShadowCasters(loop, main, context.shadowState);
}

bool MaterialDisablesPass(const SharedMaterialData& material, const ShaderLabPass& pass)
{
    if (material.disabledPasses.empty())
        return false;
    ShaderTagID value = pass.tags.Find(kShaderTagLightMode);
    if (value == 0)
        value = GetLightModeTagID(pass.passType);
    for (ShaderTagID disabled : material.disabledPasses)
        if (disabled == value)
            return true;
    return false;
}

// The job of one range of entries: its own pass context, its range and
// where in the render queues and in the callback nodes it starts.
struct ForwardRenderScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ShaderPassContext passContext;
    RenderLoopContext* context = nullptr;
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t callbackCursor = 0;
    int32_t startQueue = -1;
    int32_t lowestQueue = 0;
    int32_t endQueue = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    uint8_t lastJob = 0;

    explicit ForwardRenderScratch(MemoryLabel l) : ArgScratch(l) {}
    void ReleaseJobResources() override
    {
        ReleaseRenderLoopContext(context);
        context = nullptr;
    }
};

// ---------------------------------------------------------------- callback nodes

// Moves the cursor past the callback nodes whose queue is below `renderQueue`.
void SkipCallbackNodesBelow(const RenderNodeQueue& queue, uint32_t& cursor, uint32_t end, int32_t renderQueue)
{
    while (cursor < end && queue.GetCallbackNodeQueue(cursor) < renderQueue)
        ++cursor;
}

// Runs the callback nodes from the cursor whose queue is at most `lastQueue`,
// in order. Whatever they bind, the next entry applies its pass again.
void RunCallbackNodesUpTo(const RenderNodeQueue& queue, uint32_t& cursor, uint32_t end, int32_t lastQueue,
                          ShaderPassContext& passContext, DrawStateKey& last)
{
    for (; cursor < end && queue.GetCallbackNodeQueue(cursor) <= lastQueue; ++cursor)
    {
        const RenderNode& node = queue.nodes[cursor];
        if (node.kind != kRenderNodeCallback)
            continue;
        passContext.keywords.Disable(kKeywordInstancingOn);
        last = DrawStateKey();
        if (node.renderCallback)
            node.renderCallback(queue, int32_t(cursor), passContext);
    }
}

// What the preparation job needs: the jobs' scratches (its own copy of the
// list), the loop, the queue the list starts at and the split.
struct PrepareJobsData
{
    dynamic_array<ForwardRenderScratch*> scratches{kMemTempJobAlloc};
    ForwardShaderRenderLoop* loop = nullptr;
    int32_t lowestQueue = 0;
    uint32_t perJob = 1;
    int32_t jobCount = 0;
};

// With several jobs, each must know where the callback nodes it may run
// begin: the ones before its first entry's queue that earlier jobs have not
// reached. One walk over the sorted entries finds every job's start.
void PrepareForwardRenderJobs(void* userData)
{
    PrepareJobsData* data = static_cast<PrepareJobsData*>(userData);
    const ForwardShaderRenderLoop& loop = *data->loop;
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const bool runCallbacks = loop.context->skipQueueEvents == 0;
    const uint32_t end = queue.GetCallbackNodeEnd();
    constexpr int32_t kSeenOnStack = 2000;
    uint8_t seenOnStack[kSeenOnStack];
    dynamic_array<uint8_t> seenOnHeap(kMemTempAlloc);
    uint8_t* seen = seenOnStack;
    if (data->jobCount >= kSeenOnStack)
    {
        seenOnHeap.resize_uninitialized(size_t(data->jobCount));
        seen = seenOnHeap.data();
    }
    std::memset(seen, 0, size_t(data->jobCount));
    uint32_t cursor = queue.GetCallbackNodeFirst();
    int32_t renderQueue = data->lowestQueue;
    const uint32_t count = uint32_t(loop.passEntries.size());
    for (uint32_t e = 0; e < count; ++e)
    {
        const uint32_t job = e / data->perJob;
        if (job < uint32_t(data->jobCount) && !seen[job])
        {
            seen[job] = 1;
            data->scratches[job]->callbackCursor = cursor;
            data->scratches[job]->startQueue = renderQueue;
        }
        const int32_t objectQueue = loop.objects[size_t(loop.passEntries[e].objectIndex)].renderQueue;
        if (objectQueue > renderQueue)
        {
            if (runCallbacks)
                while (cursor < end && queue.GetCallbackNodeQueue(cursor) <= objectQueue)
                    ++cursor;
            renderQueue = objectQueue;
        }
    }
    DeleteWithLabel(data, kMemTempJobAlloc);
}

// ---------------------------------------------------------------- the render job

// Runs on a job worker (or the main thread with one job): every device call
// goes to the job's own device through GetGfxDevice.
namespace
{
// Lit by the scene's light probes: the node takes its renderer's
// interpolated sample or a proxy volume, the scene has probes, and the node
// has no lightmap.
bool NodeLitByProbes(const ForwardShaderRenderLoop& loop, const RenderNode& node)
{
    if (!loop.lighting.tetrahedra || node.lightmapIndex < 0xFFFE || node.lightmapIndexDynamic < 0xFFFE)
        return false;
    if (node.lightProbeProxyVolumeIndex != 0xFFFF)
        return true;
    return node.lightProbeTetrahedron >= 0 && node.renderer && node.renderer->GetLightProbeSample();
}
} // namespace

void ForwardRenderJob(ForwardRenderScratch& scratch, ForwardShaderRenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt savedScissor = device.GetScissorRect();
    const bool savedScissorOn = device.IsScissorEnabled();
    // Additive lights are scissored to their rectangle in the viewport the
    // pass draws into.
    const RectInt viewport = device.GetViewport();
    bool lightScissorOn = false;
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    RenderBatcher batcher(queue, (loop.flags & 2) != 0, (loop.flags & 4) != 0, 0);
    const ForwardLightingServices& lighting = GetForwardLightingServices();
    RenderJobProbeState probeState;
    StartRenderJobProbeState(probeState, batcher, loop.context->lightProbeVolumes, loop.context->lightProbeVolumeCount,
                             loop.context->reflectionProbes, loop.lighting.tetrahedra != nullptr);
    SetLightmapDecodeValues(loop.lightmaps.decode, loop.lightmaps.realtimeDecode, scratch.passContext);
    LightmapScaleOffsetState lightmapScaleOffsets;
    StartLightmapScaleOffsetState(lightmapScaleOffsets, batcher);
    // How each light mixes with the lightmaps and shadow masks the objects
    // were baked with.
    const bool plainShadowmask = loop.lightmaps.shadowmaskMode == 0;
    auto applyLightMixing = [&](const ActiveLight* light, const RenderObjectData& object)
    {
        LightMixing mixing;
        if (light && lighting.describeLightMixing)
            lighting.describeLightMixing(*light, mixing);
        SetLightShadowMaskState(plainShadowmask, mixing, loop.lightmapData, uint16_t(object.lightmapWord),
                                scratch.passContext);
    };
    ShadowDrawState shadowState;
    shadowState.passContext = &scratch.passContext;
    shadowState.loop = &loop;
    DrawStateKey last;
    bool previousAdditive = false;
    // The shadows the applied state receives: the main light's record, or
    // none (shadow keywords cleared).
    const LightShadowRecord* appliedShadow = nullptr;
    const bool anyShadows = (loop.flags & 1) != 0;
    int32_t renderQueue = scratch.startQueue;
    const bool runCallbacks = loop.context->skipQueueEvents == 0;
    uint32_t callbackCursor = scratch.callbackCursor;
    const uint32_t callbackEnd = queue.GetCallbackNodeEnd();
    SkipCallbackNodesBelow(queue, callbackCursor, callbackEnd, renderQueue);
    for (uint32_t e = scratch.first; e < scratch.end; ++e)
    {
        if (e + kObjectPrefetchAhead < scratch.end)
            PrefetchObjectNodeForDraw(queue,
                                      loop.objects[size_t(loop.passEntries[e + kObjectPrefetchAhead].objectIndex)]);
        const ForwardPassEntry& entry = loop.passEntries[e];
        batcher.SetPreparedGrabs((entry.flags & kForwardEntryGrabPass) ? nullptr : loop.grabs);
        const RenderObjectData& object = loop.objects[size_t(entry.objectIndex)];
        const RenderNode& node = queue.nodes[object.nodeIndex];
        const auto* block = reinterpret_cast<const ObjectLightBlock*>(
            loop.lightBlocks.data() + loop.lightBlockOffsets[size_t(entry.objectIndex)]);
        const int32_t objectQueue = object.renderQueue;
        if (objectQueue > renderQueue)
        {
            // Callback nodes up to this queue draw first, so one of the same
            // queue as the entry comes before it.
            batcher.Flush();
            if (runCallbacks)
                RunCallbackNodesUpTo(queue, callbackCursor, callbackEnd, objectQueue, scratch.passContext, last);
            renderQueue = objectQueue;
        }
        SharedMaterialData* material = object.material;
        DrawStateKey current;
        current.material = material;
        current.shader = object.shader;
        current.pass = entry.pass;
        current.flagWord = (uint32_t(object.subShaderIndex) & 0x7FFFu) |
                           ((node.transformType & 4u) ? kDrawStateOddNegativeScale : 0u) |
                           (node.lodFade != 0.0f ? kDrawStateLODFade : 0u) |
                           (node.lodFade < 0.0f ? kDrawStateLODFadeNegative : 0u);
        current.lightmapWord = object.lightmapWord;
        current.lightBlock = block;
        const int32_t mode = int32_t((entry.flags >> 8) & 0xFFu);
        const bool additive = mode == kPassForwardAdd;
        // Neighbours of one material and light block (most of a list) are
        // seen equal here without the full comparison.
        const bool sameState = current.material == last.material && current.pass == last.pass &&
                               current.flagWord == last.flagWord && current.lightmapWord == last.lightmapWord &&
                               current.lightBlock != nullptr && current.lightBlock == last.lightBlock;
        // A lightmapped node (baked or real-time) draws on its own: its
        // scale-offsets are its own.
        const bool lightmapped =
            (entry.flags & kForwardEntryLightmapped) != 0 || uint16_t(object.lightmapWord >> 16) < 0xFFFE;
        const bool receives = anyShadows && (node.rendererFlags & RendererFlags::kReceiveShadows) != 0;
        const LightShadowRecord* wantedShadow = receives && mode == kPassForwardBase && block->mainLight &&
                                                        block->mainLight == loop.shadows.mainShadow.light
                                                    ? &loop.shadows.mainShadow
                                                    : nullptr;
        const bool reapply = additive || previousAdditive || lightmapped || wantedShadow != appliedShadow ||
                             (!sameState && CompareForwardDrawState(current, last) != 0) || !batcher.CanJoin(node);
        previousAdditive = additive;
        const uint32_t subMesh = uint32_t(object.subMeshIndex - node.firstSubMesh);
        if (reapply)
        {
            batcher.Flush();
            // What the additive lights left scissored draws unscissored again.
            if (lightScissorOn && !additive)
            {
                RestoreScissor(savedScissorOn, savedScissor, device);
                lightScissorOn = false;
            }
            last = current;
            SetLODFadeKeywords(scratch.passContext, node.lodFade > 0.0f ? 1 : (node.lodFade < 0.0f ? -1 : 0));
            SetWorldTransformSign(device, (current.flagWord & kDrawStateOddNegativeScale) != 0);
            SetNodeLightmapState(loop.lightmapData, uint16_t(object.lightmapWord), uint16_t(object.lightmapWord >> 16),
                                 scratch.passContext);
            SetNodeLightmapScaleOffsets(lightmapScaleOffsets, node);
            if (mode == kPassVertexLM || mode == kPassVertexLMRGBM)
                SetNodeLightmapMatrix(node, device);
            // The base pass reads the object's main light from the builtin
            // values; the batch that read the previous ones has just gone out.
            if (mode == kPassForwardBase)
            {
                lighting.setupForwardBaseLights(*block, scratch.passContext);
                if (block->mainLight)
                    applyLightMixing(block->mainLight, object);
                else
                    scratch.passContext.keywords.Disable(kKeywordShadowsShadowmask);
            }
            else if (mode == kPassVertex && lighting.setupVertexLights)
                lighting.setupVertexLights(*block, scratch.passContext);
            if (wantedShadow)
                ApplyLightShadowState(shadowState, wantedShadow->light, *wantedShadow, wantedShadow->screenSpace != 0);
            else
                ClearShadowDrawState(shadowState);
            appliedShadow = wantedShadow;
        }
        ApplyRenderJobNodeState(probeState, node, mode == kPassForwardBase ? block->sh : nullptr);
        if (!material)
            continue;
        Shader* shader = object.shader;
        const int32_t subShader = loop.subShaders[size_t(entry.objectIndex)];
        const int32_t passIndex = int32_t(entry.flags & 0xFFu);
        if (additive)
        {
            // One draw per additional pixel light of the block, a local
            // light's inside its screen rectangle.
            const ActiveLight* const* pixelLights = reinterpret_cast<const ActiveLight* const*>(block + 1);
            for (int32_t k = 0; k < block->pixelLightCount; ++k)
            {
                lighting.setupForwardAddLight(*block, k, scratch.passContext);
                applyLightMixing(pixelLights[k], object);
                const LightShadowRecord* record =
                    receives ? FindLightShadowRecord(loop.shadows, pixelLights[k]) : nullptr;
                float rects[2][4];
                const bool scissored =
                    pixelLights[k] && lighting.lightScreenRects && lighting.lightScreenRects(*pixelLights[k], rects);
                // The scissor stays on from one scissored light to the next
                // (turning it off and on between draws costs the device a
                // state change each time) and goes back for the others.
                if (scissored)
                    SetCameraLightScissor(loop.context->camera, rects, viewport, device);
                else if (lightScissorOn)
                    RestoreScissor(savedScissorOn, savedScissor, device);
                lightScissorOn = scissored;
                if (record)
                    ApplyLightShadowState(shadowState, record->light, *record, record->screenSpace != 0);
                else
                    ClearShadowDrawState(shadowState);
                batcher.ApplyPassAndRenderNode(scratch.passContext, *material, shader, subShader, passIndex,
                                               object.nodeIndex, subMesh);
            }
            ClearShadowDrawState(shadowState);
            appliedShadow = nullptr;
            continue;
        }
        if (reapply)
        {
            // Lightmapped nodes and nodes lit by probes draw one by one.
            uint8_t batchFlags = uint8_t(node.batchFlags);
            if ((entry.flags & kForwardEntryLightmapped) || NodeLitByProbes(loop, node))
                batchFlags = uint8_t(batchFlags & ~kNodeBatchInstancing);
            batcher.ApplyPass(scratch.passContext, *material, shader, subShader, passIndex, batchFlags,
                              (entry.flags & kForwardEntryMultiPass) != 0);
        }
        batcher.Add(object.nodeIndex, subMesh);
    }
    batcher.Flush();
    scratch.passContext.keywords.Disable(kKeywordInstancingOn);
    ClearShadowDrawState(shadowState);
    RestoreScissor(savedScissorOn, savedScissor, device);
    // The last job runs what is left of the list's queue range.
    if (scratch.lastJob && runCallbacks)
    {
        SkipCallbackNodesBelow(queue, callbackCursor, callbackEnd, renderQueue);
        RunCallbackNodesUpTo(queue, callbackCursor, callbackEnd, scratch.endQueue - 1, scratch.passContext, last);
    }
}

void ScheduleForwardRenderJobs(ForwardShaderRenderLoop& loop, JobTicket& sortTicket, bool opaque,
                               ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t count = uint32_t(loop.passEntries.size());
    // A list with a grab pass runs as one job.
    const int32_t jobs = (loop.flags & 16) ? 1 : ChooseRenderJobCount(count, passContext);
    dynamic_array<RenderJobRange> ranges(kMemTempJobAlloc);
    const uint32_t perJob = SplitRenderJobRanges(count, jobs, ChooseMinItemsPerRenderJob(), ranges);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(ranges.size());
    for (const RenderJobRange& range : ranges)
    {
        ForwardRenderScratch* scratch = NewLabelled<ForwardRenderScratch>(kMemTempJobAlloc);
        scratch->passContext.CopyFrom(passContext);
        scratch->context = loop.context;
        RetainRenderLoopContext(*loop.context);
        scratch->first = range.first;
        scratch->end = range.end;
        scratch->lowestQueue = opaque ? 0 : kRenderQueueOpaqueLast + 1;
        scratch->endQueue = opaque ? kRenderQueueOpaqueLast + 1 : kTransparentQueueEnd;
        scratch->startQueue = scratch->lowestQueue;
        scratch->callbackCursor = loop.context->nodeQueue->GetCallbackNodeFirst();
        scratch->targetWidth = device.GetCurrentTargetWidth();
        scratch->targetHeight = device.GetCurrentTargetHeight();
        scratches.push_back(scratch);
    }
    static_cast<ForwardRenderScratch*>(scratches.back())->lastJob = 1;

    // One job starts at the first callback node; several need the walk
    // that finds where each one's callback nodes begin.
    JobTicket prepareTicket;
    const JobTicket* dependency = &sortTicket;
    if (scratches.size() > 1 && count > 0 && loop.context->nodeQueue->callbackNodeCount > 0)
    {
        PrepareJobsData* data = NewWithLabel(PrepareJobsData, kMemTempJobAlloc);
        data->scratches.reserve(scratches.size());
        for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
            data->scratches.push_back(static_cast<ForwardRenderScratch*>(scratch));
        data->loop = &loop;
        data->lowestQueue = opaque ? 0 : kRenderQueueOpaqueLast + 1;
        data->perJob = perJob;
        data->jobCount = int32_t(scratches.size());
        SubmitJobAfter(prepareTicket, &PrepareForwardRenderJobs, data, sortTicket);
        dependency = &prepareTicket;
    }
    device.ExecuteAsyncCommands(
        int(scratches.size()),
        [](GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& arg)
        { ForwardRenderJob(static_cast<ForwardRenderScratch&>(scratch), static_cast<ForwardShaderRenderLoop&>(arg)); },
        scratches.data(), loop, *dependency);
    WaitForJobTicket(prepareTicket);
    WaitForJobTicket(sortTicket);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        GfxDeviceAsyncCommand::Release(scratch);
}
} // namespace

ForwardRenderLoopSettings& GetForwardRenderLoopSettings()
{
    static ForwardRenderLoopSettings s_Settings;
    return s_Settings;
}

int32_t ChooseRenderJobCount(uint32_t count, const ShaderPassContext& passContext)
{
    const ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    if (settings.renderJobCount > 0)
        return settings.renderJobCount;
    if (passContext.renderJobsEnabled)
        return std::max(1, GetGfxDevice().GetRenderJobCount(count));
    return 1;
}

int32_t ChooseMinItemsPerRenderJob()
{
    const ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    return settings.minItemsPerRenderJob > 0 ? settings.minItemsPerRenderJob : GetGfxDevice().GetMinItemsPerRenderJob();
}

bool IsForwardPassEnabled(bool softVegetation, int32_t passFlags, int32_t lightMode, bool lightmapped, bool rgbm,
                          bool vertexLit, bool hasPixelLights)
{
    if ((passFlags & 1) && !softVegetation)
        return false;
    if (vertexLit)
        return lightMode == kPassAlways || (lightMode == kPassVertex && !lightmapped) ||
               (lightMode == kPassVertexLM && lightmapped && !rgbm) ||
               (lightMode == kPassVertexLMRGBM && lightmapped && rgbm);
    return lightMode == kPassAlways || lightMode == kPassForwardBase ||
           (lightMode == kPassForwardAdd && hasPixelLights);
}

bool CompareForwardOpaqueEntries(const ForwardShaderRenderLoop& loop, const ForwardPassEntry& a,
                                 const ForwardPassEntry& b)
{
    const RenderObjectData& oa = loop.objects[size_t(a.objectIndex)];
    const RenderObjectData& ob = loop.objects[size_t(b.objectIndex)];
    if (oa.sortingValue != ob.sortingValue)
        return uint32_t(oa.sortingValue) < uint32_t(ob.sortingValue);
    if (oa.renderQueue != ob.renderQueue)
        return int32_t(oa.renderQueue) < int32_t(ob.renderQueue);
    const bool firstA = (a.flags & kForwardEntryFirstPass) != 0, firstB = (b.flags & kForwardEntryFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    return CompareCommonKeys(loop, a, b, oa, ob, true) < 0;
}

bool CompareForwardTransparentEntries(const ForwardShaderRenderLoop& loop, const ForwardPassEntry& a,
                                      const ForwardPassEntry& b)
{
    const RenderObjectData& oa = loop.objects[size_t(a.objectIndex)];
    const RenderObjectData& ob = loop.objects[size_t(b.objectIndex)];
    if (oa.sortingValue != ob.sortingValue)
        return uint32_t(oa.sortingValue) < uint32_t(ob.sortingValue);
    if (oa.renderQueue != ob.renderQueue)
        return int32_t(oa.renderQueue) < int32_t(ob.renderQueue);
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance < ob.sortDistance;
    const uint32_t groupA = oa.sortingGroupWord >> 12, groupB = ob.sortingGroupWord >> 12;
    if (oa.sortingGroupWord != ob.sortingGroupWord && !(groupA == 0xFFFFFu && groupB == 0xFFFFFu))
        return oa.sortingGroupWord < ob.sortingGroupWord;
    if (oa.sortField != ob.sortField)
        return oa.sortField < ob.sortField;
    if (oa.nodeIndex == ob.nodeIndex && oa.batchKey != ob.batchKey && oa.materialIndex != ob.materialIndex)
        return oa.materialIndex < ob.materialIndex;
    const bool firstA = (a.flags & kForwardEntryFirstPass) != 0, firstB = (b.flags & kForwardEntryFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    return CompareCommonKeys(loop, a, b, oa, ob, false) < 0;
}

void ForwardRenderPass(RenderLoopContext& context, dynamic_array<RenderObjectData>& drawList,
                       ShaderPassContext& passContext, int32_t renderPath, bool opaque, bool noDynamicBatching,
                       bool clearCamera, ForwardListUse list)
{
    const bool vertexLit = renderPath == kRenderPathVertexLit;
    ForwardShaderRenderLoop* loop = NewLabelled<ForwardShaderRenderLoop>(kMemTempJobAlloc);
    loop->grabs = NewWithLabel(GrabPassCache, kMemTempJobAlloc, kMemTempJobAlloc);
    loop->context = &context;
    RetainRenderLoopContext(context);
    loop->coarseDistance = CameraOpaqueSortByDistance(context.camera);
    // The loop's own copy of the list, in one block copy (the items are plain
    // words), or the list itself when nothing reads it after this pass: then
    // no sub-shader is written back, as no one would see it.
    const bool takesList = list == kForwardListTaken;
    if (takesList)
        loop->objects.swap(drawList);
    else
    {
        loop->objects.resize_uninitialized(drawList.size());
        if (!drawList.empty())
            std::memcpy(loop->objects.data(), drawList.data(), drawList.size() * sizeof(RenderObjectData));
    }
    const size_t objectCount = loop->objects.size();
    loop->subShaders.resize_uninitialized(objectCount);
    loop->lightBlockOffsets.resize_uninitialized(objectCount);
    loop->lightBlocks.reserve(objectCount * sizeof(ObjectLightBlock));
    // Most objects draw one pass.
    loop->passEntries.reserve(objectCount);
    CaptureSceneLightingEnvironment(loop->lighting);
    CaptureDrawLightmaps(loop->lightmaps, loop->lightmapData,
                         context.sharedRenderData ? &context.sharedRenderData->lightmaps : nullptr);
    size_t lastBlock = SIZE_MAX;
    // Every object's block holds the ambient harmonics and the main light
    // that reaches its layer. Neighbours with the same main light (with no
    // lights, every object) share one block, written once, so the draws
    // compare and apply it once.
    ObjectLightBlock block = {};
    std::memcpy(block.sh, loop->lighting.ambientSH, sizeof block.sh);
    block.mainLightFade = 1.0f;
    block.lastPixelLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;
    const ActiveLights* activeLights = context.activeLights;
    const auto findMainLight = GetForwardLightingServices().findMainLight;
    const auto appendBlock = GetForwardLightingServices().appendObjectLightBlock;
    const bool perObjectLights = appendBlock && activeLights;
    // The quality level's soft-vegetation option (off without one).
    const CameraHostServices& host = GetCameraHostServices();
    const bool softVegetation = host.softVegetation && host.softVegetation();
    const bool rgbm = GetGfxCaps().usesRGBMLightmaps;
    // A node lit by the scene's light probes takes its renderer's sample in
    // place of the ambient harmonics; the nodes are read for it only when
    // the scene has probes.
    const bool sceneHasProbes = loop->lighting.tetrahedra != nullptr;
    auto probeSampleOf = [&](const RenderObjectData& object) -> const float*
    {
        if (!sceneHasProbes)
            return nullptr;
        const RenderNode& node = NodeOf(*loop, object);
        return node.lightProbeTetrahedron >= 0 && node.renderer ? node.renderer->GetLightProbeSample() : nullptr;
    };
    const LightProbeDataView& probeView = loop->lighting.probeData;
    // The node's layer is read only when there are lights to choose from.
    auto blockFor = [&](const RenderObjectData& object) -> uint32_t
    {
        const float* probeSH = probeSampleOf(object);
        // With the scene's probe data at hand, the node's harmonics are its
        // cell's probes mixed by its weights (the second coefficients too).
        float mixed[27];
        if (probeSH && probeView.HasData() && probeView.coefficients)
        {
            EvaluateNodeProbeSH(probeView, GetNodeProbeWeights(NodeOf(*loop, object)), mixed);
            probeSH = mixed;
        }
        if (perObjectLights)
        {
            // Each object's own lights; a block equal to the one before it
            // (neighbours lit alike) is dropped for that one.
            const RenderNode& node = NodeOf(*loop, object);
            ObjectLightingInput input;
            input.layer = node.layer;
            input.bounds = node.worldAABB;
            input.node = &node;
            input.ambientSH = loop->lighting.ambientSH;
            input.vertexLit = vertexLit;
            input.leaveOutOffscreen = !vertexLit;
            // Lit by probes: the scene has them, the node takes the
            // interpolated probe or a proxy volume, and no lightmap.
            const bool unlightmapped = node.lightmapIndex >= 0xFFFE && node.lightmapIndexDynamic >= 0xFFFE;
            const bool volume = sceneHasProbes && node.lightProbeProxyVolumeIndex != 0xFFFF;
            if (unlightmapped && (probeSH || volume))
            {
                input.probeLit = true;
                input.probeUsage = volume ? 2 : 1;
                input.probeSH = probeSH;
                const Vector4f occlusion = NodeProbesOcclusion(probeView, node);
                for (int c = 0; c < 4; ++c)
                    input.probeOcclusion[c] = occlusion[c];
                // A volume's occlusion stands as read.
                input.occlusionBias = volume ? 1.0f : 0.0f;
            }
            else if (probeSH)
                input.ambientSH = probeSH;
            const uint32_t offset = appendBlock(loop->lightBlocks, *activeLights, input);
            const size_t size = loop->lightBlocks.size() - offset;
            if (lastBlock != SIZE_MAX && offset - lastBlock == size &&
                std::memcmp(loop->lightBlocks.data() + lastBlock, loop->lightBlocks.data() + offset, size) == 0)
            {
                loop->lightBlocks.resize_uninitialized(offset);
                return uint32_t(lastBlock);
            }
            lastBlock = offset;
            return offset;
        }
        const ActiveLight* mainLight =
            activeLights ? findMainLight(activeLights, NodeOf(*loop, object).layer) : nullptr;
        if (probeSH)
        {
            // A block of its own; the next ambient-lit object starts a new one.
            ObjectLightBlock own = block;
            own.mainLight = mainLight;
            std::memcpy(own.sh, probeSH, sizeof own.sh);
            const size_t offset = loop->lightBlocks.size();
            loop->lightBlocks.resize_uninitialized(offset + sizeof(ObjectLightBlock));
            std::memcpy(loop->lightBlocks.data() + offset, &own, sizeof own);
            lastBlock = SIZE_MAX;
            return uint32_t(offset);
        }
        if (lastBlock == SIZE_MAX || mainLight != block.mainLight)
        {
            block.mainLight = mainLight;
            lastBlock = loop->lightBlocks.size();
            loop->lightBlocks.resize_uninitialized(lastBlock + sizeof(ObjectLightBlock));
            std::memcpy(loop->lightBlocks.data() + lastBlock, &block, sizeof block);
        }
        return uint32_t(lastBlock);
    };
    auto pixelLightsAt = [&](uint32_t offset)
    { return reinterpret_cast<const ObjectLightBlock*>(loop->lightBlocks.data() + offset)->pixelLightCount > 0; };
    // Objects in a row that share shader, material, lightmap use and asked
    // sub-shader (the sprites of one material, a scene's repeated meshes)
    // draw the same sub-shader and passes: the first of the row works them
    // out and the others copy its entries.
    struct PassRun
    {
        const Shader* shader = nullptr;
        const SharedMaterialData* material = nullptr;
        int32_t requested = 0;
        int32_t subShader = -1;
        bool lightmapped = false;
        bool pixelLights = false;
        bool valid = false;
        size_t firstEntry = 0;
        size_t entryCount = 0;
    } run;

    // Everything this walk reads travels with the objects (the material and
    // the node's lightmap index among them): it touches no node.
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        const RenderObjectData& object = loop->objects[i];
        const bool lightmapped = uint16_t(object.lightmapWord) < 0xFFFE;
        loop->lightBlockOffsets[i] = uint32_t(loop->lightBlocks.size());
        loop->subShaders[i] = -1;
        Shader* shader = object.shader;
        SharedMaterialData* material = object.material;
        // A row's first object had a material and a shader with sub-shaders.
        // (Its additive passes go with lights of its own: a row ends where
        // objects with and without pixel lights meet.)
        uint32_t blockOffset = UINT32_MAX;
        if (run.valid && run.shader == shader && run.material == material && run.requested == object.subShaderIndex &&
            run.lightmapped == lightmapped && perObjectLights)
            blockOffset = blockFor(object);
        if (run.valid && run.shader == shader && run.material == material && run.requested == object.subShaderIndex &&
            run.lightmapped == lightmapped && (!perObjectLights || pixelLightsAt(blockOffset) == run.pixelLights))
        {
            if (object.subShaderIndex == -1 && !takesList)
                drawList[i].subShaderIndex = int16_t(run.subShader);
            loop->subShaders[i] = run.subShader;
            loop->lightBlockOffsets[i] = blockOffset != UINT32_MAX ? blockOffset : blockFor(object);
            for (size_t k = 0; k < run.entryCount; ++k)
            {
                ForwardPassEntry entry = loop->passEntries[run.firstEntry + k];
                entry.objectIndex = int32_t(i);
                loop->passEntries.push_back(entry);
            }
            continue;
        }
        ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
        if (!lab || lab->GetSubShaderCount() == 0 || !material)
            continue;
        int32_t subShader = object.subShaderIndex;
        bool usesVertexLit = false;
        if (subShader == -1)
        {
            const int32_t forward = lab->pathSubShaders[kForwardPathSlot];
            const int32_t vertex =
                lab->pathSubShaders[lightmapped ? kVertexLitLightmappedPathSlot : kVertexLitPathSlot];
            if (!vertexLit && forward != -1)
                subShader = forward;
            else if (vertex != -1)
            {
                subShader = vertex;
                usesVertexLit = true;
            }
            else
            {
                // Shaders whose passes belong to no lighting path (unlit
                // ones) draw with their active sub-shader on every path.
                subShader = lab->activeSubShader;
            }
            if (!takesList)
                drawList[i].subShaderIndex = int16_t(subShader);
        }
        if (subShader < 0 || subShader >= lab->GetSubShaderCount())
            continue;
        loop->subShaders[i] = subShader;

        loop->lightBlockOffsets[i] = blockOffset != UINT32_MAX ? blockOffset : blockFor(object);
        const bool hasPixelLights = pixelLightsAt(loop->lightBlockOffsets[i]);

        const ShaderLabSubShader& sub = lab->GetSubShader(subShader);
        const bool pathVertexLit = vertexLit || usesVertexLit;
        int enabled = 0;
        for (size_t j = 0; j < sub.passes.size() && enabled < 2; ++j)
            if (IsForwardPassEnabled(softVegetation, sub.passes[j]->passFlags, sub.passes[j]->passType, lightmapped,
                                     rgbm, pathVertexLit, hasPixelLights) &&
                !MaterialDisablesPass(*material, *sub.passes[j]))
                ++enabled;
        bool firstAppended = true;
        const size_t firstEntry = loop->passEntries.size();
        for (size_t j = 0; j < sub.passes.size() && j < 256; ++j)
        {
            const ShaderLabPass& pass = *sub.passes[j];
            if (!IsForwardPassEnabled(softVegetation, pass.passFlags, pass.passType, lightmapped, rgbm, pathVertexLit,
                                      hasPixelLights) ||
                MaterialDisablesPass(*material, pass))
                continue;
            uint32_t flags = uint32_t(j) | (uint32_t(pass.passType) << 8);
            if (firstAppended)
                flags |= kForwardEntryFirstPass;
            firstAppended = false;
            if (enabled >= 2)
                flags |= kForwardEntryMultiPass;
            if (lightmapped)
                flags |= kForwardEntryLightmapped;
            // A grab that could not be prepared is grabbed by the loop when
            // the pass is applied; the others are taken from the prepared
            // grabs. Either way the list runs as one job: applying a
            // prepared grab marks its entry grabbed.
            if (pass.kind == kShaderPassGrab)
            {
                if (PassNeedsGrab(*loop->grabs, pass, context.camera))
                    flags |= kForwardEntryGrabPass;
                loop->flags |= 16;
            }
            loop->passEntries.push_back({&pass, int32_t(i), flags});
        }
        run.shader = shader;
        run.material = material;
        run.requested = object.subShaderIndex;
        run.subShader = subShader;
        run.lightmapped = lightmapped;
        run.pixelLights = hasPixelLights;
        run.valid = true;
        run.firstEntry = firstEntry;
        run.entryCount = loop->passEntries.size() - firstEntry;
    }

    SortJobData sortData;
    sortData.loop = loop;
    sortData.opaque = opaque;
    JobTicket sortTicket;
    SubmitEntrySort(sortData, sortTicket);

    // Execution on the main thread: per-list lighting state, the camera's
    // events around the draws, then the render jobs.
    GfxDevice& device = GetGfxDevice();
    // Shadows: the camera's culling results come with the render (a pass
    // without them, the depth texture's among them, draws none). The main
    // light's casters and those of the pixel lights that reach receivers
    // are culled, their maps rendered (or taken from the camera's cache)
    // before the draws; this also clears the shadow keywords and sets the
    // fade constants.
    const ActiveLight* shadowMain = PrepareForwardShadows(*loop, perObjectLights);
    RenderForwardShadowMaps(*loop, shadowMain, 0, context.shadowState, passContext);
    // The scene's ambient and fog values, read by every draw of the list.
    GetForwardLightingServices().setupSceneLighting(passContext);
    device.SetViewMatrix(context.worldToCamera);
    if (clearCamera)
        context.camera->Clear();
    ExecuteCameraRenderEvent(*context.camera, opaque ? kPreForwardOpaque : kPreForwardAlpha, passContext,
                             context.commandBufferNodes);
    const ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    // Render work spread over jobs batches nothing dynamically.
    loop->flags |=
        (!settings.enableDynamicBatching || noDynamicBatching || passContext.renderJobsEnabled) ? 4 : (2 | 4);
    ScheduleForwardRenderJobs(*loop, sortTicket, opaque, passContext);
    ReleaseForwardShadowResources(*loop);
    device.SetViewMatrix(context.worldToCamera);
    ExecuteCameraRenderEvent(*context.camera, opaque ? kPostForwardOpaque : kPostForwardAlpha, passContext,
                             context.commandBufferNodes);
    ReleaseRenderLoopContext(loop->context);
    device.ReleaseAsyncCommandArg(loop);
}

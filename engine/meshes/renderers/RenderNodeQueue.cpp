#include "engine/meshes/renderers/RenderNodeQueue.h"

#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/CallbackArray.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"

RenderNodeMaterialServices& GetRenderNodeMaterialServices()
{
    static RenderNodeMaterialServices s_Services;
    return s_Services;
}

RendererCameraHooks& GetRendererCameraHooks()
{
    static RendererCameraHooks s_Hooks;
    return s_Hooks;
}

void InvokeRendererTypeCallbacks(const CallbackArray& list, BaseRenderer* const* renderers, int count,
                                 const RendererCameraParameters& parameters, const Matrix4x4f& view)
{
    list.Invoke<BaseRenderer* const*, int, const RendererCameraParameters*, const Matrix4x4f*>(renderers, count,
                                                                                               &parameters, &view);
}

void ReleaseRenderNodeMaterialSlots(RenderNode& node)
{
    if (!node.materialSlots)
        return;
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        if (node.materialSlots[i].sharedMaterial && services.release)
            services.release(node.materialSlots[i].sharedMaterial);
        node.materialSlots[i].sharedMaterial = nullptr;
    }
}

void RenderNodeMaterialReleaser::TakeSlots(RenderNode& node)
{
    if (!node.materialSlots)
        return;
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        SharedMaterialData* material = node.materialSlots[i].sharedMaterial;
        node.materialSlots[i].sharedMaterial = nullptr;
        if (!material)
            continue;
        if (material != m_Material)
        {
            Flush();
            m_Material = material;
        }
        ++m_Count;
    }
}

void RenderNodeMaterialReleaser::Flush()
{
    SharedMaterialData* material = m_Material;
    const int32_t count = m_Count;
    m_Material = nullptr;
    m_Count = 0;
    if (!material || count == 0)
        return;
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    if (services.releaseRefs)
        services.releaseRefs(material, count);
    else if (services.release)
        for (int32_t i = 0; i < count; ++i)
            services.release(material);
}

namespace
{
struct RangeCleanup
{
    RenderNodeCleanupCallback single;
    RenderNodeRangeCleanupCallback range;
    bool jobSafe;
};
// A handful of node types at most; registered while modules start, read by clean-ups.
constexpr int kMaxRangeCleanups = 8;
RangeCleanup s_RangeCleanups[kMaxRangeCleanups] = {};

const RangeCleanup* FindRangeCleanup(RenderNodeCleanupCallback single)
{
    for (const RangeCleanup& entry : s_RangeCleanups)
        if (entry.single == single)
            return &entry;
    return nullptr;
}
} // namespace

void RegisterRenderNodeRangeCleanup(RenderNodeCleanupCallback single, RenderNodeRangeCleanupCallback range,
                                    bool jobSafe)
{
    if (!single)
        return;
    for (RangeCleanup& entry : s_RangeCleanups)
        if (entry.single == single)
        {
            entry.range = range;
            entry.jobSafe = range && jobSafe;
            if (!range)
                entry.single = nullptr;
            return;
        }
    if (!range)
        return;
    for (RangeCleanup& entry : s_RangeCleanups)
        if (!entry.single)
        {
            entry = {single, range, jobSafe};
            return;
        }
}

bool RenderNodePages::Reset(size_t size)
{
    page = allocator->AllocatePage(size);
    used = 0;
    pageSize = page ? uint32_t(size) : 0;
    return page != nullptr;
}

namespace
{
struct SpareNodeStorage
{
    std::mutex lock;
    dynamic_array<RenderNode> nodes{kMemRenderer};
};
// Never destroyed: queues may give storage back during static destruction.
SpareNodeStorage& Spare()
{
    alignas(SpareNodeStorage) static unsigned char s_Bytes[sizeof(SpareNodeStorage)];
    static SpareNodeStorage* s_Spare = new (s_Bytes) SpareNodeStorage();
    return *s_Spare;
}

constexpr size_t kReleasePrefetchAhead = 8;

bool KeepsStorageOf(const dynamic_array<RenderNode>& nodes)
{
    return nodes.get_memory_label() == kMemRenderer && nodes.owns_data();
}
} // namespace

void ReleaseSpareRenderNodeStorage()
{
    SpareNodeStorage& spare = Spare();
    std::lock_guard<std::mutex> guard(spare.lock);
    spare.nodes.clear_dealloc();
}

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : nodes(label), customDataPages("RenderNodeQueue", label)
{
    if (!KeepsStorageOf(nodes))
        return;
    SpareNodeStorage& spare = Spare();
    std::lock_guard<std::mutex> guard(spare.lock);
    nodes.swap(spare.nodes);
}

RenderNodeQueue::~RenderNodeQueue()
{
    ReleaseNodes();
    customDataPages.Clear();
}

void* RenderNodeQueue::AllocateCustomData(RenderNodePages& pages, size_t size)
{
    size = (size + 7) & ~size_t(7);
    if (pages.page == nullptr || pages.used + size > pages.pageSize)
    {
        if (!pages.Reset(size > RenderNodePages::kPageSize ? size : RenderNodePages::kPageSize))
            return nullptr;
    }
    void* block = static_cast<char*>(pages.page) + pages.used;
    pages.used += uint32_t(size);
    return block;
}

int32_t RenderNodeQueue::AddCallbackNode(int32_t renderQueue, RenderNodeRenderCallback render,
                                         RenderNodeCleanupCallback cleanup, void* customData)
{
    if (callbackNodeCount == 0)
        callbackNodeFirst = uint32_t(nodes.size());
    else if (size_t(callbackNodeFirst) + callbackNodeCount != nodes.size())
        return -1;
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof node);
    node.worldMatrix.MakeIdentity();
    node.kind = kRenderNodeCallback;
    node.layer = uint32_t(renderQueue);
    node.lightmapIndex = node.lightmapIndexDynamic = 0xFFFF;
    node.lightProbeProxyVolumeIndex = 0xFFFF;
    node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = 0xFFFF;
    node.lightProbeTetrahedron = -1;
    node.customData = customData;
    node.renderCallback = render;
    node.cleanupCallback = cleanup;
    // After every callback node of a queue up to this one: a stable insertion.
    size_t at = nodes.size();
    while (at > callbackNodeFirst && int32_t(nodes[at - 1].layer) > renderQueue)
        --at;
    nodes.push_back(node);
    for (size_t i = nodes.size() - 1; i > at; --i)
        nodes[i] = nodes[i - 1];
    nodes[at] = node;
    ++callbackNodeCount;
    return int32_t(at);
}

namespace
{
// Nodes released together: the clean-ups of a chunk's runs read the nodes'
// records, and the chunk's sheets and material slots are dropped right after,
// while those nodes' lines are still in the cache.
constexpr size_t kReleaseChunk = 256;
// Below this many nodes the release stays on the calling thread.
constexpr int kParallelReleaseMinimumNodes = 2048;
constexpr int kParallelReleaseNodesPerJob = 1024;

// A run [first, end) of nodes sharing one clean-up that may not run in a
// job: the calling thread releases it after the jobs.
struct DeferredRun
{
    uint32_t first;
    uint32_t end;
};

// Releases the nodes [first, end): each node's clean-up (a run of nodes that
// share one with a range form drops its references in one step), then its
// sheet and material references. With `deferred`, the release runs in a job:
// runs whose clean-up is not known to be safe there are left whole (clean-up,
// sheet and slots) and noted for the calling thread.
void ReleaseNodeRange(RenderNodeQueue& queue, size_t first, size_t end, RenderNodeMaterialReleaser& materials,
                      dynamic_array<DeferredRun>* deferred)
{
    RenderNode* const nodes = queue.nodes.data();
    for (size_t chunk = first; chunk < end; chunk += kReleaseChunk)
    {
        const size_t chunkEnd = chunk + kReleaseChunk < end ? chunk + kReleaseChunk : end;
        for (size_t run = chunk; run < chunkEnd;)
        {
            const RenderNodeCleanupCallback cleanup = nodes[run].cleanupCallback;
            size_t runEnd = run + 1;
            while (runEnd < chunkEnd && nodes[runEnd].cleanupCallback == cleanup)
                ++runEnd;
            const RangeCleanup* ranged = cleanup ? FindRangeCleanup(cleanup) : nullptr;
            if (deferred && cleanup && !(ranged && ranged->jobSafe))
            {
                if (!deferred->empty() && deferred->back().end == uint32_t(run))
                    deferred->back().end = uint32_t(runEnd);
                else
                    deferred->push_back({uint32_t(run), uint32_t(runEnd)});
                run = runEnd;
                continue;
            }
            if (ranged)
                ranged->range(queue, int32_t(run), int32_t(runEnd - run));
            else if (cleanup)
                for (size_t i = run; i < runEnd; ++i)
                    cleanup(queue, int32_t(i));
            for (size_t i = run; i < runEnd; ++i)
            {
                // Each renderer mostly has a sheet of its own, somewhere in
                // the heap: the one a few nodes on is asked for while this
                // one is dropped.
                if (i + kReleasePrefetchAhead < runEnd)
                    if (const ShaderPropertySheet* ahead = nodes[i + kReleasePrefetchAhead].propertySheet)
                        __builtin_prefetch(ahead, 1);
                RenderNode& node = nodes[i];
                if (node.propertySheet)
                {
                    node.propertySheet->Release();
                    node.propertySheet = nullptr;
                }
                materials.TakeSlots(node);
            }
            run = runEnd;
        }
    }
}

struct ParallelRelease
{
    RenderNodeQueue* queue;
    JobRange ranges[kMaxJobRanges];
    dynamic_array<DeferredRun> deferred[kMaxJobRanges];
};

void ReleaseJob(void* user, unsigned job)
{
    ParallelRelease& p = *static_cast<ParallelRelease*>(user);
    const JobRange& range = p.ranges[job];
    RenderNodeMaterialReleaser materials;
    ReleaseNodeRange(*p.queue, size_t(range.startIndex), size_t(range.startIndex) + size_t(range.count), materials,
                     &p.deferred[job]);
}
} // namespace

void RenderNodeQueue::ReleaseNodes()
{
    if (destroyDerivedData)
        destroyDerivedData(derivedData);
    derivedData = nullptr;
    destroyDerivedData = nullptr;
    // Run by run of nodes that share a clean-up: neighbours mostly share
    // their records (one sprite, one material), so each run drops those
    // references in one step instead of contending on the counters per node.
    // A long queue is released in jobs (every reference is atomic and its
    // last holder frees it on whichever thread drops it); runs of node types
    // whose clean-up is not known to be safe there are left to this thread,
    // in order, once the jobs are done.
    const size_t count = nodes.size();
    if (count >= size_t(kParallelReleaseMinimumNodes) && count <= size_t(INT32_MAX) && JobQueueWorkerCount() > 0)
    {
        ParallelRelease* p = NewWithLabel(ParallelRelease, kMemTempJobAlloc);
        p->queue = this;
        for (dynamic_array<DeferredRun>& runs : p->deferred)
            runs.set_memory_label(kMemTempJobAlloc);
        const int jobs = SplitJobRanges(p->ranges, int(count), kParallelReleaseNodesPerJob);
        JobTicket ticket;
        SubmitParallelJob(ticket, &ReleaseJob, p, jobs, nullptr, kJobFlagNoGlobalDependency);
        WaitForJobTicket(ticket);
        RenderNodeMaterialReleaser materials;
        for (int j = 0; j < jobs; ++j)
            for (const DeferredRun& run : p->deferred[j])
                ReleaseNodeRange(*this, run.first, run.end, materials, nullptr);
        materials.Flush();
        DeleteWithLabel(p, kMemTempJobAlloc);
    }
    else
    {
        RenderNodeMaterialReleaser materials;
        ReleaseNodeRange(*this, 0, count, materials, nullptr);
        materials.Flush();
    }
    nodes.clear();
    bool kept = false;
    if (KeepsStorageOf(nodes) && nodes.capacity() > 0)
    {
        SpareNodeStorage& spare = Spare();
        std::lock_guard<std::mutex> guard(spare.lock);
        if (spare.nodes.capacity() == 0)
        {
            nodes.swap(spare.nodes);
            kept = true;
        }
    }
    if (!kept)
        nodes.clear_dealloc();
    callbackNodeFirst = 0;
    callbackNodeCount = 0;
}

// Sections: node data, preparation, geometry copy, draws, registration.
#include "engine/sprites/SpriteRenderNode.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/TransformVertices.h"

namespace
{
SpriteDrawStats s_Stats;

// What the instanced path's callback reads: the queue and the batch drawn,
// and the buffers whose geometry the draw record it fills already holds (the
// record is handed back node after node, and a run shares one sprite).
struct InstancedBatch
{
    const RenderNodeQueue* queue;
    const BatchDrawRequest* request;
    mutable const MeshGPUBuffers* filledFor;
};

FastPropertyName& RendererColorName()
{
    static FastPropertyName s_Name("_RendererColor");
    return s_Name;
}
FastPropertyName& FlipName()
{
    static FastPropertyName s_Name("_Flip");
    return s_Name;
}

const SpriteNodeData& DataOf(const RenderNode& node)
{
    return *static_cast<const SpriteNodeData*>(node.customData);
}

// References for the nodes of one preparation pass. Every node still holds
// one reference on its mesh, GPU buffers and material data; in a job, nodes in
// a row that share the same records (every renderer of one sprite and one
// material) have theirs added in one step when the row ends, so the jobs do
// not all contend on the same counters node by node. The renderers' records
// cannot change while the jobs run (the main thread waits for them), and each
// record is kept alive by its owner until then.
class NodeReferences
{
public:
    explicit NodeReferences(bool batched) : m_Batched(batched) {}
    ~NodeReferences() { Flush(); }
    NodeReferences(const NodeReferences&) = delete;
    NodeReferences& operator=(const NodeReferences&) = delete;

    SharedMeshData* TakeMesh(SpriteRenderData& rd)
    {
        SharedMeshData* mesh = m_Batched ? rd.PeekMeshData() : nullptr;
        if (!mesh)
            return rd.AcquireMeshData();
        if (mesh != m_Mesh)
        {
            FlushMesh();
            m_Mesh = mesh;
        }
        ++m_MeshRefs;
        return mesh;
    }
    MeshGPUBuffers* TakeBuffers(SpriteRenderData& rd)
    {
        if (!m_Batched)
            return rd.AcquireMeshBuffers();
        MeshGPUBuffers* buffers = rd.PeekMeshBuffers();
        if (!buffers)
            return nullptr;
        if (buffers != m_Buffers)
        {
            FlushBuffers();
            m_Buffers = buffers;
        }
        ++m_BufferRefs;
        return buffers;
    }
    // The job variant of the material fill: only materials already built.
    bool FillMaterialsLoaded(const BaseRenderer& r, RenderNodePages& pages, RenderNode& n)
    {
        const int count = r.GetMaterialCount();
        n.materialCount = 0;
        n.materialSlots = nullptr;
        if (count < 1)
            return true;
        const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
        if (!services.acquireLoaded)
            return false;
        auto* slots = static_cast<RenderNodeMaterialSlot*>(
            RenderNodeQueue::AllocateCustomData(pages, sizeof(RenderNodeMaterialSlot) * size_t(count)));
        if (!slots)
            return false;
        if (count == 1 && m_HaveMaterial && r.GetMaterial(0) == m_MaterialID)
        {
            // Same material as the node before: its slot, one more reference.
            slots[0] = m_Slot;
            ++m_MaterialRefs;
        }
        else
        {
            for (int i = 0; i < count; ++i)
                if (!services.acquireLoaded(r.GetMaterial(i), slots[i]))
                {
                    for (int k = 0; k < i; ++k)
                        if (slots[k].sharedMaterial && services.release)
                            services.release(slots[k].sharedMaterial);
                    return false;
                }
            if (count == 1)
            {
                FlushMaterial();
                m_HaveMaterial = true;
                m_MaterialID = r.GetMaterial(0);
                m_Slot = slots[0];
            }
        }
        n.materialSlots = slots;
        n.materialCount = count;
        return true;
    }
    // Before any reference is given back: the owed ones are added first so
    // no count can drop early.
    void Flush()
    {
        FlushMesh();
        FlushBuffers();
        FlushMaterial();
    }

private:
    // The first reference of a row is owed like the others (nothing was added yet).
    void FlushMesh()
    {
        if (m_Mesh && m_MeshRefs)
            m_Mesh->refCount.fetch_add(m_MeshRefs, std::memory_order_relaxed);
        m_MeshRefs = 0;
    }
    void FlushBuffers()
    {
        if (m_Buffers && m_BufferRefs)
            m_Buffers->refCount.fetch_add(m_BufferRefs, std::memory_order_relaxed);
        m_BufferRefs = 0;
    }
    // The first slot of a row took its reference through the services.
    void FlushMaterial()
    {
        if (m_HaveMaterial && m_Slot.sharedMaterial && m_MaterialRefs)
            m_Slot.sharedMaterial->AddRefs(m_MaterialRefs);
        m_MaterialRefs = 0;
    }

    bool m_Batched;
    SharedMeshData* m_Mesh = nullptr;
    int32_t m_MeshRefs = 0;
    MeshGPUBuffers* m_Buffers = nullptr;
    int32_t m_BufferRefs = 0;
    bool m_HaveMaterial = false;
    int32_t m_MaterialID = 0;
    RenderNodeMaterialSlot m_Slot = {nullptr, -1};
    int32_t m_MaterialRefs = 0;
};

bool MeshIsComplete(const SharedMeshData& mesh)
{
    return mesh.subMeshes.size() == 1 && mesh.indexBuffer.size() >= 2;
}

// How far ahead the preparation asks for memory, in renderers: the
// renderer part of the scene node's renderer (read from the list alone), then
// the whole sprite renderer and its property sheet, then its game object (each
// stage needs a pointer the one before brought in). About the number of
// renderers the loop handles while one miss to memory is served.
constexpr uint32_t kPrefetchRendererPartAhead = 16;
constexpr uint32_t kPrefetchRendererAhead = 10;
constexpr uint32_t kPrefetchGameObjectAhead = 5;
// Node records the range clean-up asks for ahead of the one it releases.
constexpr int32_t kCleanupPrefetchAhead = 8;
// Node records a batch's run measure asks for ahead of the one it measures
// (the measure of a node is short next to the time a record written by
// another processor takes to arrive).
constexpr uint32_t kRunPrefetchAhead = 24;

const SpriteRenderer* SpriteRendererAt(const RenderNodePrepareContext& context, uint32_t item)
{
    const BaseRenderer* r = context.SceneNodeAt(item).renderer;
    if (!r || r->GetRendererType() != kRendererSprite)
        return nullptr;
    return &static_cast<const SpriteRenderer&>(*static_cast<const Renderer*>(r));
}

void PrefetchAhead(const RenderNodePrepareContext& context)
{
    const uint32_t cursor = context.itemCursor;
    if (cursor + kPrefetchRendererPartAhead < context.itemEnd)
    {
        const auto* part =
            reinterpret_cast<const char*>(context.SceneNodeAt(cursor + kPrefetchRendererPartAhead).renderer);
        if (part)
            for (size_t offset = 0; offset < sizeof(BaseRenderer); offset += 64)
                __builtin_prefetch(part + offset);
    }
    if (cursor + kPrefetchRendererAhead < context.itemEnd)
        if (const SpriteRenderer* r = SpriteRendererAt(context, cursor + kPrefetchRendererAhead))
            r->PrefetchForNode(0);
    if (cursor + kPrefetchGameObjectAhead < context.itemEnd)
        if (const SpriteRenderer* r = SpriteRendererAt(context, cursor + kPrefetchGameObjectAhead))
            r->PrefetchForNode(1);
}

template <bool kOnJob> void PrepareSpriteNodes(RenderNodePrepareContext& context)
{
    NodeReferences refs(kOnJob);
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        PrefetchAhead(context);
        const SceneNode& sceneNode = context.CurrentSceneNode();
        if (!sceneNode.renderer || sceneNode.renderer->GetRendererType() != kRendererSprite)
            break;
        if (SceneNodeProducesNoNode(sceneNode))
            continue;
        auto& renderer = static_cast<SpriteRenderer&>(*static_cast<Renderer*>(sceneNode.renderer));
        if (!renderer.GetCachedSprite())
            continue;
        if (kOnJob)
        {
            if (!renderer.PrepareForRender(true))
            {
                context.DeferToMainThread();
                continue;
            }
        }
        else if (!renderer.PrepareForRender(false))
            continue;
        SpriteRenderData* rd = renderer.GetRenderDataForDraw();
        SharedMeshData* mesh = rd ? refs.TakeMesh(*rd) : nullptr;
        if (!mesh)
            continue;
        if (!MeshIsComplete(*mesh))
        {
            refs.Flush();
            SharedMeshData::Release(mesh);
            LogReport("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", 0, __FILE__, __LINE__,
                      kLogModeScriptingWarning, renderer.GetInstanceID());
            continue;
        }
        if (mesh->vertexData.GetVertexCount() == 0)
        {
            refs.Flush();
            SharedMeshData::Release(mesh);
            continue;
        }
        RenderNode& node = context.nodes[context.outputIndex];
        BaseRenderer::FillNodeCommonData(renderer, node, 0.0f);
        const bool filled = kOnJob ? refs.FillMaterialsLoaded(renderer, context.pages, node)
                                   : BaseRenderer::FillNodeMaterials(renderer, context.pages, node) != 0;
        auto* data = filled ? static_cast<SpriteNodeData*>(
                                  RenderNodeQueue::AllocateCustomData(context.pages, sizeof(SpriteNodeData)))
                            : nullptr;
        if (!data)
        {
            refs.Flush();
            SharedMeshData::Release(mesh);
            if (node.propertySheet)
                node.propertySheet->Release();
            node.propertySheet = nullptr;
            ReleaseRenderNodeMaterialSlots(node);
            if (kOnJob)
                context.DeferToMainThread();
            continue;
        }
        FillSpriteNodeData(*data, refs.TakeBuffers(*rd), mesh, renderer);
        node.meshID = renderer.GetCachedSprite()->GetSpriteID();
        node.reflectionProbeIndices[1] = 0xFFFF;
        node.lightProbeTetrahedron = -1;
        node.customData = data;
        SetSpriteNodeCallbacks(node);
        node.nodeFlags = 3;
        node.batchFlags = kNodeBatchInstancing;
        ++context.outputIndex;
    }
}

// ---------------------------------------------------------------- geometry copy

// The layout the copies write: position, normal when needed, colour, the
// sprite's first texture coordinates, tangent when needed (the order of the
// vertex copy's output).
struct CopyLayout
{
    VertexChannelsLayout layout;
    uint32_t stride = 0;
    uint32_t flags = 0;
};

CopyLayout MakeCopyLayout(const SharedMeshData& mesh, uint32_t channelMask)
{
    CopyLayout out;
    const VertexData& vd = mesh.vertexData;
    const bool normal = (channelMask & (1u << kShaderChannelNormal)) && !vd.HasChannel(kShaderChannelNormal);
    const bool tangent = (channelMask & (1u << kShaderChannelTangent)) && !vd.HasChannel(kShaderChannelTangent);
    uint32_t offset = 0;
    out.layout.channels[kShaderChannelVertex] = {0, uint8_t(offset), kVertexFormatFloat, 3};
    offset += 12;
    if (normal || vd.HasChannel(kShaderChannelNormal))
    {
        out.layout.channels[kShaderChannelNormal] = {0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    out.layout.channels[kShaderChannelColor] = {0, uint8_t(offset), kVertexFormatColor, 4};
    offset += 4;
    if (vd.HasChannel(kShaderChannelTexCoord0))
    {
        out.layout.channels[kShaderChannelTexCoord0] = {0, uint8_t(offset), kVertexFormatFloat, 2};
        offset += 8;
    }
    if (tangent || vd.HasChannel(kShaderChannelTangent))
    {
        out.layout.channels[kShaderChannelTangent] = {0, uint8_t(offset), kVertexFormatFloat, 4};
        offset += 16;
    }
    out.stride = offset;
    out.flags = kTransformWriteColor | kTransformNegateGenerated | (normal ? kTransformWriteNormal : 0u) |
                (tangent ? kTransformWriteTangent : 0u);
    return out;
}

// Where one mesh's channels are, looked up once for a run of nodes that
// share the mesh (every node of one sprite).
struct CopySource
{
    const SharedMeshData* mesh = nullptr;
    const uint8_t* positions = nullptr;
    const uint8_t* uvs = nullptr;
    uint32_t positionStride = 0;
    uint32_t uvStride = 0;
    int32_t normal = -1;
    int32_t tangent = -1;

    void Set(const SharedMeshData& from)
    {
        mesh = &from;
        const VertexData& vd = from.vertexData;
        positions = vd.GetChannelPointer(kShaderChannelVertex, 0, &positionStride);
        uvs = vd.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
        uint32_t stride = 0;
        normal = positions && vd.HasChannel(kShaderChannelNormal)
                     ? int32_t(vd.GetChannelPointer(kShaderChannelNormal, 0, &stride) - positions)
                     : -1;
        tangent = positions && vd.HasChannel(kShaderChannelTangent)
                      ? int32_t(vd.GetChannelPointer(kShaderChannelTangent, 0, &stride) - positions)
                      : -1;
    }
};

// Writes one node's vertices (moved by `matrix`) and indices (offset by
// `base`); answers the vertices written (none for a mesh without positions).
uint32_t CopyNodeGeometry(const SpriteNodeData& data, CopySource& from, const CopyLayout& copy, bool linear,
                          const Matrix4x4f& matrix, uint8_t* vertices, uint16_t* indices, uint32_t base)
{
    const SharedMeshData& mesh = *data.meshData;
    if (from.mesh != &mesh)
        from.Set(mesh);
    if (!from.positions)
        return 0;
    const uint32_t count = mesh.vertexData.GetVertexCount();
    const uint32_t flags = copy.flags | (data.flipX ? kTransformMirrorX : 0u) | (data.flipY ? kTransformMirrorY : 0u);
    TransformVertices(vertices, matrix, count, from.positions, from.normal, from.tangent, from.positionStride, from.uvs,
                      from.uvs ? MakeExtraLayout(8, from.uvStride) : 0,
                      MakeTransformVerticesFlags(flags, ColorToVertexColor32(data.color, linear)));
    const uint32_t indexCount = mesh.GetIndexCount();
    const uint16_t* source = mesh.GetIndices();
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(source[i] + base);
    return count;
}

void SetNodeStencil(GfxDevice& device, int32_t index)
{
    if (index != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(index));
}

// A masked draw leaves the stencil test as the passes expect it.
void ClearNodeStencil(GfxDevice& device, int32_t index)
{
    if (index != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(0));
}

// A run this long writes its geometry in jobs, each over a range of whole
// nodes at places worked out before the copy (a node's vertices and indices
// follow those of every node before it that has positions). Shorter runs cost
// less written in place than the jobs' hand-over.
constexpr uint32_t kParallelCopyMinimumNodes = 2048;
constexpr int kParallelCopyNodesPerJob = 1024;

struct ParallelCopy
{
    const RenderNodeQueue* queue;
    const RenderNodeBatchEntry* entries;
    const CopyLayout* copy;
    bool toWorld;
    bool linear;
    uint8_t* vertices;
    uint16_t* indices;
    // Per node: its first vertex and first index in the chunk.
    const uint32_t* firstVertex;
    const uint32_t* firstIndex;
    JobRange ranges[kMaxJobRanges];
};

void CopyNodeRange(void* user, unsigned job)
{
    const ParallelCopy& p = *static_cast<const ParallelCopy*>(user);
    const JobRange& range = p.ranges[job];
    CopySource from;
    for (int i = range.startIndex; i < range.startIndex + range.count; ++i)
    {
        const RenderNode& node = p.queue->nodes[p.entries[i].nodeIndex];
        const uint32_t base = p.firstVertex[i];
        CopyNodeGeometry(DataOf(node), from, *p.copy, p.linear, p.toWorld ? node.worldMatrix : Matrix4x4f::identity,
                         p.vertices + size_t(base) * p.copy->stride, p.indices + p.firstIndex[i], base);
    }
}

// Where each node of a run writes in the chunk: the vertices and indices of
// every node before it whose mesh has positions (a node without them writes
// nothing). Noted while the run is measured, so the copy needs no second walk.
class RunPlaces
{
public:
    RunPlaces() : m_Firsts(kMemTempJobAlloc) {}
    // Room for up to `nodes` nodes.
    void Start(uint32_t nodes)
    {
        m_Firsts.resize_uninitialized(size_t(nodes) * 2);
        m_Capacity = nodes;
        m_Count = 0;
        m_Vertices = 0;
        m_Indices = 0;
    }
    void Add(const SharedMeshData& mesh)
    {
        if (&mesh != m_Mesh)
        {
            m_Mesh = &mesh;
            uint32_t stride = 0;
            m_HasPositions = mesh.vertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride) != nullptr;
        }
        m_Firsts[m_Count] = m_Vertices;
        m_Firsts[m_Capacity + m_Count] = m_Indices;
        ++m_Count;
        if (!m_HasPositions)
            return;
        m_Vertices += mesh.vertexData.GetVertexCount();
        m_Indices += mesh.GetIndexCount();
    }
    const uint32_t* FirstVertices() const { return m_Firsts.data(); }
    const uint32_t* FirstIndices() const { return m_Firsts.data() + m_Capacity; }
    uint32_t Count() const { return m_Count; }
    uint32_t Vertices() const { return m_Vertices; }
    uint32_t Indices() const { return m_Indices; }

private:
    dynamic_array<uint32_t> m_Firsts;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    uint32_t m_Vertices = 0;
    uint32_t m_Indices = 0;
    const SharedMeshData* m_Mesh = nullptr;
    bool m_HasPositions = false;
};

// Writes the run's geometry in jobs at the places noted for it.
// `meanwhile` (when given) runs on this thread while the jobs write.
template <typename Meanwhile> void CopyNodesInJobs(ParallelCopy& p, const RunPlaces& places, Meanwhile&& meanwhile)
{
    p.firstVertex = places.FirstVertices();
    p.firstIndex = places.FirstIndices();
    const int jobs = SplitJobRanges(p.ranges, int(places.Count()), kParallelCopyNodesPerJob);
    JobTicket ticket;
    SubmitParallelJob(ticket, &CopyNodeRange, &p, jobs, nullptr, kJobFlagNoGlobalDependency);
    meanwhile();
    WaitForJobTicket(ticket);
}

// Whether a run of this many nodes writes its geometry in jobs.
bool CopiesInJobs(uint32_t nodes)
{
    return nodes >= kParallelCopyMinimumNodes && JobQueueWorkerCount() > 0;
}

// The vertices and indices of the nodes' meshes together.
void CountNodeGeometry(const RenderNodeQueue& queue, const RenderNodeBatchEntry* entries, uint32_t count,
                       uint32_t& vertexCount, uint32_t& indexCount)
{
    vertexCount = 0;
    indexCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpriteNodeData& d = DataOf(queue.nodes[entries[i].nodeIndex]);
        vertexCount += d.meshData->vertexData.GetVertexCount();
        indexCount += d.meshData->GetIndexCount();
    }
}

uint32_t PresentNeeded(const SharedMeshData& mesh, uint32_t needed)
{
    return mesh.vertexData.GetChannelMask() & needed;
}

// A run of nodes drawn as one: from its first node up to `end`, its
// vertices and indices (and, when noted, its nodes' places); or a node drawn
// on its own.
struct RunMeasure
{
    uint32_t end = 0;
    bool batched = false;
    bool notePlaces = false;
    int32_t stencilState = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// Measures the run that starts at entry `i` (a node with data).
RunMeasure MeasureRun(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t i, uint32_t needed,
                      uint32_t channelCount, RunPlaces& places)
{
    RunMeasure run;
    const SpriteNodeData& d = DataOf(queue.nodes[request.entries[i].nodeIndex]);
    const SharedMeshData& mesh = *d.meshData;
    const uint32_t vertices = mesh.vertexData.GetVertexCount();
    const uint32_t indexBytes = uint32_t(mesh.indexBuffer.size());
    uint32_t end = i + 1;
    run.batched = request.dynamicBatching && vertices <= kSpriteBatchMaxFirstVertices && indexBytes > 0 &&
                  vertices * channelCount <= kSpriteBatchMaxFirstVertexValues &&
                  indexBytes < kSpriteBatchMaxFirstIndexBytes;
    run.stencilState = d.stencilState;
    if (!run.batched)
    {
        run.end = end;
        return run;
    }
    uint32_t totalVertices = vertices, totalIndices = mesh.GetIndexCount();
    const uint32_t present = PresentNeeded(mesh, needed);
    // A run that may grow long enough to be copied in jobs notes its
    // nodes' places while it is measured.
    const bool notePlaces = CopiesInJobs(request.count - i);
    if (notePlaces)
    {
        places.Start(request.count - i);
        places.Add(mesh);
    }
    for (; end < request.count; ++end)
    {
        // Each node's record sits in the page its preparation job
        // wrote, not in this processor's caches: the record a few
        // nodes on is asked for while this one is measured, and the
        // node's line that points at it twice as far on.
        if (end + 2 * kRunPrefetchAhead < request.count)
            __builtin_prefetch(&queue.nodes[request.entries[end + 2 * kRunPrefetchAhead].nodeIndex].customData);
        if (end + kRunPrefetchAhead < request.count)
            if (const void* ahead = queue.nodes[request.entries[end + kRunPrefetchAhead].nodeIndex].customData)
                __builtin_prefetch(ahead);
        const RenderNode& next = queue.nodes[request.entries[end].nodeIndex];
        if (!next.customData || !DataOf(next).meshData)
            break;
        const SpriteNodeData& n = DataOf(next);
        const SharedMeshData& m = *n.meshData;
        // Nodes of the batch's own sprite share its layout and channels.
        if (n.stencilState != d.stencilState ||
            totalVertices + m.vertexData.GetVertexCount() > kSpriteBatchMaxVertices ||
            totalIndices + m.GetIndexCount() > kSpriteBatchMaxIndices ||
            (&m != &mesh &&
             (!(m.vertexData.GetLayout() == mesh.vertexData.GetLayout()) || PresentNeeded(m, needed) != present)))
            break;
        totalVertices += m.vertexData.GetVertexCount();
        totalIndices += m.GetIndexCount();
        if (notePlaces)
            places.Add(m);
    }
    run.end = end;
    run.notePlaces = notePlaces;
    run.vertices = totalVertices;
    run.indices = totalIndices;
    return run;
}

// The run after the one being drawn, when its geometry is written ahead: by
// jobs, into scratch memory, while this thread hands the run before it to the
// driver (a chunk of the dynamic buffer takes one run at a time, and the
// driver's part of a long run's draw lasts longer than its copy).
struct AheadRun
{
    const RenderNodeQueue* queue = nullptr;
    const RenderNodeBatchEntry* entries = nullptr;
    uint32_t count = 0;
    uint32_t channelMask = 0;
    const RunPlaces* places = nullptr;
    CopyLayout copy;
    ParallelCopy p = {};
    JobTicket ticket;
};

// One scratch store for the geometry written ahead, kept from frame to frame
// (a run's geometry is a few hundred kilobytes: fresh pages for it every frame
// cost about as much as the copy). One batch at a time uses it; a batch drawn
// meanwhile on another thread draws its runs one after another.
dynamic_array<uint8_t>* s_AheadScratch = nullptr;
std::atomic<bool> s_AheadScratchTaken{false};

dynamic_array<uint8_t>* TakeAheadScratch()
{
    if (s_AheadScratchTaken.exchange(true, std::memory_order_acquire))
        return nullptr;
    if (!s_AheadScratch)
        s_AheadScratch = NewWithLabel(dynamic_array<uint8_t>, kMemRenderer, kMemRenderer);
    return s_AheadScratch;
}

void GiveBackAheadScratch(dynamic_array<uint8_t>* scratch)
{
    if (scratch)
        s_AheadScratchTaken.store(false, std::memory_order_release);
}

// Where a run's indices start in the scratch store: after its vertices, on a
// 16-byte boundary.
size_t AheadIndexOffset(const AheadRun& run)
{
    return (size_t(run.places->Vertices()) * run.copy.stride + 15) & ~size_t(15);
}

// Starts the jobs that write the run's geometry into the scratch store.
void StartAheadRun(AheadRun& run, dynamic_array<uint8_t>& scratch)
{
    const SpriteNodeData& first = DataOf(run.queue->nodes[run.entries[0].nodeIndex]);
    run.copy = MakeCopyLayout(*first.meshData, run.channelMask);
    const size_t indexOffset = AheadIndexOffset(run);
    scratch.resize_uninitialized(indexOffset + size_t(run.places->Indices()) * 2);
    run.p = {run.queue,
             run.entries,
             &run.copy,
             true,
             QueryShaderColorSpace() == 1,
             scratch.data(),
             reinterpret_cast<uint16_t*>(scratch.data() + indexOffset),
             run.places->FirstVertices(),
             run.places->FirstIndices(),
             {}};
    const int jobs = SplitJobRanges(run.p.ranges, int(run.places->Count()), kParallelCopyNodesPerJob);
    SubmitParallelJob(run.ticket, &CopyNodeRange, &run.p, jobs, nullptr, kJobFlagNoGlobalDependency);
}

// The run after the one being drawn: measured while the workers write the one
// being drawn (or while its geometry written ahead is awaited), and written
// ahead itself when both are long enough to be copied in jobs.
struct NextRun
{
    const RenderNodeQueue* queue = nullptr;
    const BatchDrawRequest* request = nullptr;
    uint32_t needed = 0;
    uint32_t channelCount = 0;
    uint32_t start = 0;
    RunPlaces* places = nullptr;
    AheadRun* ahead = nullptr;
    dynamic_array<uint8_t>** scratch = nullptr;
    bool measured = false;
    RunMeasure run;
    AheadRun* following = nullptr;

    void Measure()
    {
        if (measured)
            return;
        measured = true;
        run = MeasureRun(*queue, *request, start, needed, channelCount, *places);
        if (!run.batched || !run.notePlaces || !CopiesInJobs(run.end - start) ||
            (!*scratch && (*scratch = TakeAheadScratch()) == nullptr))
            return;
        following = ahead;
        following->queue = queue;
        following->entries = request->entries + start;
        following->count = run.end - start;
        following->channelMask = needed;
        following->places = places;
    }
};

// Draws a chunk of the dynamic buffer once its geometry is written; the run
// after it (when given) starts being written ahead first, so that its jobs run
// while this thread is in the driver.
void DrawWrittenChunk(GfxDevice& device, DynamicVBO& vbo, const CopyLayout& copy, bool toWorld, AheadRun* following,
                      dynamic_array<uint8_t>* scratch)
{
    if (following && scratch)
        StartAheadRun(*following, *scratch);
    if (toWorld)
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    vbo.DrawChunk(copy.layout);
}

// Draws the nodes as one piece of geometry of `vertexCount` vertices and
// `indexCount` indices. With `toWorld` every node is moved by its own world
// matrix and drawn under the identity; otherwise the single node is copied
// as it is under the world matrix already set. A run long enough to be
// copied in jobs comes with the places noted for its nodes.
void DrawNodes(const RenderNodeQueue& queue, const RenderNodeBatchEntry* entries, uint32_t count, uint32_t channelMask,
               bool toWorld, uint32_t vertexCount, uint32_t indexCount, const RunPlaces* places,
               NextRun* next = nullptr)
{
    auto measureNext = [next]
    {
        if (next)
            next->Measure();
    };
    GfxDevice& device = GetGfxDevice();
    const SpriteNodeData& first = DataOf(queue.nodes[entries[0].nodeIndex]);
    const CopyLayout copy = MakeCopyLayout(*first.meshData, channelMask);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vertexCount == 0 ||
        !vbo.GetChunk(copy.stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
    {
        // The run after it is still written ahead: it is drawn from there.
        measureNext();
        if (next && next->following)
            StartAheadRun(*next->following, **next->scratch);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(vertices);
    const bool linear = QueryShaderColorSpace() == 1;
    uint32_t base = 0, writtenIndices = 0;
    if (places && places->Count() == count)
    {
        ParallelCopy p = {&queue, entries, &copy, toWorld, linear, out, indices, nullptr, nullptr, {}};
        CopyNodesInJobs(p, *places, measureNext);
        base = places->Vertices();
        writtenIndices = places->Indices();
    }
    else
    {
        CopySource from;
        for (uint32_t i = 0; i < count; ++i)
        {
            const RenderNode& node = queue.nodes[entries[i].nodeIndex];
            const SpriteNodeData& d = DataOf(node);
            const uint32_t written =
                CopyNodeGeometry(d, from, copy, linear, toWorld ? node.worldMatrix : Matrix4x4f::identity,
                                 out + size_t(base) * copy.stride, indices + writtenIndices, base);
            base += written;
            writtenIndices += written ? d.meshData->GetIndexCount() : 0;
        }
    }
    measureNext();
    vbo.ReleaseChunk(base, writtenIndices);
    DrawWrittenChunk(device, vbo, copy, toWorld, next ? next->following : nullptr, next ? *next->scratch : nullptr);
}

// Draws a run whose geometry was written ahead, once its jobs are done: the
// geometry goes from the scratch store into a chunk (before the run after it,
// given, is written ahead into the same store).
void DrawAheadRun(AheadRun& run, uint32_t vertexCount, uint32_t indexCount, NextRun* next,
                  dynamic_array<uint8_t>& scratch)
{
    if (next)
        next->Measure();
    AheadRun* following = next ? next->following : nullptr;
    WaitForJobTicket(run.ticket);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vertexCount == 0 ||
        !vbo.GetChunk(run.copy.stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
    {
        if (following)
            StartAheadRun(*following, scratch);
        return;
    }
    const uint32_t written = run.places->Vertices(), writtenIndices = run.places->Indices();
    std::memcpy(vertices, scratch.data(), size_t(written) * run.copy.stride);
    if (writtenIndices)
        std::memcpy(indices, scratch.data() + AheadIndexOffset(run), size_t(writtenIndices) * 2);
    vbo.ReleaseChunk(written, writtenIndices);
    DrawWrittenChunk(device, vbo, run.copy, true, following, &scratch);
}

// The instance's own values: its matrix with the mirroring folded in (a
// mirrored sprite negates its own x or y: the matrix's first or second
// column) and its colour.
void FillInstanceValues(const RenderNode& node, const SpriteNodeData& d, InstancedNodeDraw& out)
{
    out.objectToWorld = node.worldMatrix;
    for (int row = 0; row < 4; ++row)
    {
        if (d.flipX)
            out.objectToWorld.Get(row, 0) = -out.objectToWorld.Get(row, 0);
        if (d.flipY)
            out.objectToWorld.Get(row, 1) = -out.objectToWorld.Get(row, 1);
    }
    out.color = ColorToVertexColor32(d.color);
}

// A run of nodes drawn through the programs' per-instance arrays.
struct PropertyInstancedRun
{
    const RenderNodeQueue* queue;
    const RenderNodeBatchEntry* entries;
};

void DescribeInstancedNode(const void* user, uint32_t index, InstancedNodeValues& out)
{
    const PropertyInstancedRun& run = *static_cast<const PropertyInstancedRun*>(user);
    const RenderNode& node = run.queue->nodes[run.entries[index].nodeIndex];
    const SpriteNodeData& d = DataOf(node);
    out.worldMatrix = node.worldMatrix;
    out.mirrored = (node.transformType & 4) != 0;
    out.properties = node.propertySheet;
    // A property range reads every node's values at the places they have
    // in its first node's sheet: nodes share a range only when their
    // sheets are laid out alike.
    out.propertySheetVersion = InstancingSheetLayoutKey(node.propertySheet);
    out.meshKey = uint64_t(reinterpret_cast<uintptr_t>(d.meshBuffers));
    out.subMesh = 0;
    out.lodFade = node.lodFade;
    std::memcpy(out.spriteColor, &d.color, sizeof out.spriteColor);
    out.spriteFlipX = d.flipX != 0;
    out.spriteFlipY = d.flipY != 0;
}

// The sprite mesh's sub-mesh as a draw range: quads are drawn over their
// triangle-list copy.
DrawBuffersRange SpriteSubMeshRange(const SubMesh& sub)
{
    DrawBuffersRange range;
    const bool quads = sub.topology == kPrimitiveQuads;
    range.topology = quads ? kPrimitiveTriangles : sub.topology;
    range.firstIndexByte = quads ? sub.triangleListFirstByte : sub.firstByte;
    range.indexCount = quads ? sub.triangleListIndexCount : sub.indexCount;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    return range;
}

bool SetupInstancedNodeMesh(const void* user, uint32_t index, uint32_t channelMask, InstancedMeshDraw& out)
{
    const PropertyInstancedRun& run = *static_cast<const PropertyInstancedRun*>(user);
    const RenderNode& node = run.queue->nodes[run.entries[index].nodeIndex];
    if (!node.customData)
        return false;
    const SpriteNodeData& d = DataOf(node);
    const MeshGPUBuffers* buffers = d.meshBuffers;
    if (!buffers || !buffers->vertexFormat || !buffers->indexBuffer || !d.meshData ||
        d.meshData->vertexData.GetVertexCount() == 0 || d.meshData->subMeshes.empty())
        return false;
    // The channels the pass reads that the sprite lacks come from the
    // device's constant streams.
    VertexFormat& format = *buffers->vertexFormat;
    MeshVertexStreams bindings;
    bindings.streamCount = int(format.GetStreamCount());
    for (int s = 0; s < bindings.streamCount; ++s)
        bindings.streams[s] = {buffers->streams[s].buffer, buffers->streams[s].stride, 0};
    GfxDevice& device = GetGfxDevice();
    AddDefaultVertexStreams(device, bindings, d.meshData->vertexData.GetVertexCount(), channelMask,
                            format.GetChannelMask());
    if (bindings.streamCount > 4)
        return false;
    out.indexBuffer = buffers->indexBuffer;
    out.streamCount = bindings.streamCount;
    for (int s = 0; s < bindings.streamCount; ++s)
        out.streams[s] = bindings.streams[s];
    out.declaration = device.GetVertexDeclaration(format.BuildDeclarationLayout(channelMask, nullptr));
    out.range = SpriteSubMeshRange(d.meshData->subMeshes[0]);
    return out.declaration != nullptr;
}

// Draws a batch through the per-instance arrays of `props`: runs of nodes
// whose own sheets can feed the arrays, that share their textures (the
// sprite's) and a mask interaction go in one call each, the first node's
// sheet applied for the textures; a node whose sheet cannot (it holds
// buffers, arrays or a kind the programs do not declare) is drawn on its
// own with its sheet applied first. Answers the draws made.
uint32_t DrawPropertyInstanced(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask,
                               const InstancingProps& props)
{
    GfxDevice& device = GetGfxDevice();
    uint32_t draws = 0;
    for (uint32_t i = 0; i < request.count;)
    {
        const RenderNode& head = queue.nodes[request.entries[i].nodeIndex];
        if (!head.customData)
        {
            ++i;
            continue;
        }
        const int32_t stencil = DataOf(head).stencilState;
        const ShaderPropertySheet* shared = head.propertySheet;
        const bool alone = !props.IsCompatibleSharingTextures(shared, shared);
        uint32_t end = i + 1;
        if (!alone)
            while (end < request.count)
            {
                const RenderNode& node = queue.nodes[request.entries[end].nodeIndex];
                if (!node.customData || DataOf(node).stencilState != stencil ||
                    !props.IsCompatibleSharingTextures(node.propertySheet, shared))
                    break;
                ++end;
            }
        if (shared && (alone || shared->GetKindEnd(ShaderPropertySheet::kTexture) >
                                    shared->GetKindStart(ShaderPropertySheet::kTexture)))
            device.ApplyShaderProperties(*shared);
        SetNodeStencil(device, stencil);
        const PropertyInstancedRun run = {&queue, request.entries + i};
        draws += DrawInstancedNodeValues(device, props, end - i, channelMask, &DescribeInstancedNode,
                                         &SetupInstancedNodeMesh, &run);
        ClearNodeStencil(device, stencil);
        i = end;
    }
    return draws;
}

} // namespace

// ---------------------------------------------------------------- node data

void FillSpriteNodeData(SpriteNodeData& data, MeshGPUBuffers* buffers, SharedMeshData* mesh,
                        const SpriteRenderer& renderer)
{
    data.meshBuffers = buffers;
    data.meshData = mesh;
    data.color = renderer.GetColor();
    data.flipX = renderer.GetFlipX() ? 1 : 0;
    data.flipY = renderer.GetFlipY() ? 1 : 0;
    data.stencilState = renderer.GetMaskInteraction();
}

void SetSpriteNodeCallbacks(RenderNode& node)
{
    node.drawCallback = &SpriteRenderNode::Draw;
    node.secondCallback = nullptr;
    node.batchDrawCallback = &SpriteRenderNode::DrawBatch;
    node.cleanupCallback = &SpriteRenderNode::Cleanup;
}

SpriteDrawStats& GetSpriteDrawStats()
{
    return s_Stats;
}

// ---------------------------------------------------------------- preparation and draws

void SpriteRenderNode::PrepareMainThread(RenderNodePrepareContext& context)
{
    PrepareSpriteNodes<false>(context);
}

void SpriteRenderNode::PrepareJob(RenderNodePrepareContext& context)
{
    PrepareSpriteNodes<true>(context);
}

void SpriteRenderNode::Draw(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    if (!node.customData || !DataOf(node).meshData)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.propertySheet)
        device.ApplyShaderProperties(*node.propertySheet);
    const int32_t stencil = DataOf(node).stencilState;
    SetNodeStencil(device, stencil);
    const RenderNodeBatchEntry one = {uint32_t(nodeIndex), 0};
    uint32_t vertices = 0, indices = 0;
    CountNodeGeometry(queue, &one, 1, vertices, indices);
    DrawNodes(queue, &one, 1, channelMask, false, vertices, indices, nullptr);
    ClearNodeStencil(device, stencil);
    s_Stats.singleDraws.fetch_add(1, std::memory_order_relaxed);
}

void SpriteRenderNode::DrawBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    if (request.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderNode& head = queue.nodes[request.entries[0].nodeIndex];
    if (request.instancingLayout)
    {
        const auto& context = *static_cast<const InstancingContext*>(request.instancingLayout);
        if (context.props)
        {
            const uint32_t draws = DrawPropertyInstanced(queue, request, channelMask, *context.props);
            s_Stats.instancedDraws.fetch_add(draws, std::memory_order_relaxed);
            s_Stats.instancedNodes.fetch_add(request.count, std::memory_order_relaxed);
            return;
        }
        if (head.propertySheet)
            device.ApplyShaderProperties(*head.propertySheet);
        const InstancedBatch batch = {&queue, &request, nullptr};
        const uint32_t draws = DrawInstancedRenderNodes(device, request.count, channelMask, &FillInstanceDraw, &batch);
        s_Stats.instancedDraws.fetch_add(draws, std::memory_order_relaxed);
        s_Stats.instancedNodes.fetch_add(request.count, std::memory_order_relaxed);
        return;
    }
    if (head.propertySheet)
        device.ApplyShaderProperties(*head.propertySheet);
    {
        // Colour and mirroring are in the vertices of a batch.
        ShaderPropertySheet neutral;
        const float white[4] = {1, 1, 1, 1}, flip[4] = {1, 1, 0, 0};
        neutral.SetVector(RendererColorName(), white);
        neutral.SetVector(FlipName(), flip);
        device.ApplyShaderProperties(neutral);
    }
    const uint32_t needed = FillChannelMaskGaps(channelMask);
    const uint32_t channelCount = uint32_t(std::popcount(needed));
    // Runs are measured one ahead of the one drawn: when both are long
    // enough to be copied in jobs, the second is written ahead while the
    // first is drawn. Each of the two runs at hand has its own places.
    RunPlaces places[2];
    AheadRun ahead[2];
    int slot = 0;
    RunMeasure run;
    bool measured = false, runWrittenAhead = false;
    dynamic_array<uint8_t>* scratch = nullptr;
    for (uint32_t i = 0; i < request.count;)
    {
        const RenderNode& node = queue.nodes[request.entries[i].nodeIndex];
        if (!node.customData || !DataOf(node).meshData)
        {
            ++i;
            continue;
        }
        if (!measured)
            run = MeasureRun(queue, request, i, needed, channelCount, places[slot]);
        measured = false;
        if (!run.batched)
        {
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            Draw(queue, int32_t(request.entries[i].nodeIndex), channelMask, int32_t(request.entries[i].subMesh));
            i = run.end;
            continue;
        }
        const RunPlaces* runPlaces = run.notePlaces && CopiesInJobs(run.end - i) ? &places[slot] : nullptr;
        NextRun lookahead;
        NextRun* next = nullptr;
        if (runPlaces && run.end < request.count)
        {
            const RenderNode& after = queue.nodes[request.entries[run.end].nodeIndex];
            if (after.customData && DataOf(after).meshData)
            {
                lookahead.queue = &queue;
                lookahead.request = &request;
                lookahead.needed = needed;
                lookahead.channelCount = channelCount;
                lookahead.start = run.end;
                lookahead.places = &places[slot ^ 1];
                lookahead.ahead = &ahead[slot ^ 1];
                lookahead.scratch = &scratch;
                next = &lookahead;
            }
        }
        SetNodeStencil(device, run.stencilState);
        // The run's totals (and places) were worked out while it was measured.
        if (runWrittenAhead)
            DrawAheadRun(ahead[slot], run.vertices, run.indices, next, *scratch);
        else
            DrawNodes(queue, request.entries + i, run.end - i, needed, true, run.vertices, run.indices, runPlaces,
                      next);
        ClearNodeStencil(device, run.stencilState);
        s_Stats.batchedDraws.fetch_add(1, std::memory_order_relaxed);
        s_Stats.batchedNodes.fetch_add(run.end - i, std::memory_order_relaxed);
        runWrittenAhead = next && next->following;
        i = run.end;
        if (next && next->measured)
        {
            run = next->run;
            measured = true;
            slot ^= 1;
        }
    }
    GiveBackAheadScratch(scratch);
}

bool SpriteRenderNode::FillInstanceDraw(const void* user, uint32_t index, uint32_t channelMask, InstancedNodeDraw& out)
{
    const InstancedBatch& batch = *static_cast<const InstancedBatch*>(user);
    const RenderNode& node = batch.queue->nodes[batch.request->entries[index].nodeIndex];
    if (!node.customData)
        return false;
    const SpriteNodeData& d = DataOf(node);
    const MeshGPUBuffers* buffers = d.meshBuffers;
    if (buffers && buffers == batch.filledFor && out.indexBuffer == buffers->indexBuffer)
    {
        FillInstanceValues(node, d, out);
        return true;
    }
    batch.filledFor = nullptr;
    if (!buffers || !buffers->vertexFormat || !buffers->indexBuffer || !d.meshData ||
        d.meshData->vertexData.GetVertexCount() == 0 || d.meshData->subMeshes.empty())
        return false;
    // Colour comes with the instance; the channels the pass reads that the
    // sprite lacks come from the device's constant streams.
    const uint32_t needed = channelMask & ~kInstanceRecordChannels;
    VertexFormat& format = *buffers->vertexFormat;
    MeshVertexStreams bindings;
    bindings.streamCount = int(format.GetStreamCount());
    for (int s = 0; s < bindings.streamCount; ++s)
        bindings.streams[s] = {buffers->streams[s].buffer, buffers->streams[s].stride, 0};
    AddDefaultVertexStreams(GetGfxDevice(), bindings, d.meshData->vertexData.GetVertexCount(), needed,
                            format.GetChannelMask());
    out.indexBuffer = buffers->indexBuffer;
    out.streamCount = bindings.streamCount;
    for (int s = 0; s < bindings.streamCount; ++s)
        out.streams[s] = bindings.streams[s];
    out.layout = format.BuildDeclarationLayout(needed, nullptr);
    out.range = SpriteSubMeshRange(d.meshData->subMeshes[0]);
    batch.filledFor = buffers;
    FillInstanceValues(node, d, out);
    return true;
}

void SpriteRenderNode::Cleanup(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    auto* data = static_cast<SpriteNodeData*>(node.customData);
    if (!data)
        return;
    if (data->meshData)
        SharedMeshData::Release(data->meshData);
    if (data->meshBuffers)
        MeshGPUBuffers::Release(data->meshBuffers);
    data->meshData = nullptr;
    data->meshBuffers = nullptr;
    node.customData = nullptr;
}

void SpriteRenderNode::CleanupRange(RenderNodeQueue& queue, int32_t first, int32_t count)
{
    // Nodes of one sprite hold references on the same two records: a run of
    // them gives its references back in one step per record.
    SharedMeshData* mesh = nullptr;
    MeshGPUBuffers* buffers = nullptr;
    int32_t meshRefs = 0, bufferRefs = 0;
    const int32_t end = first + count;
    for (int32_t i = first; i < end; ++i)
    {
        // The node data were written by whichever job prepared the node and
        // sit in other processors' caches: the record a few nodes on is asked
        // for while this one is read (its two pointers are cleared, hence
        // for writing).
        if (i + kCleanupPrefetchAhead < end)
            if (const void* ahead = queue.nodes[size_t(i + kCleanupPrefetchAhead)].customData)
                __builtin_prefetch(ahead, 1);
        RenderNode& node = queue.nodes[size_t(i)];
        auto* data = static_cast<SpriteNodeData*>(node.customData);
        if (!data)
            continue;
        if (data->meshData)
        {
            if (data->meshData != mesh)
            {
                SharedMeshData::ReleaseRefs(mesh, meshRefs);
                mesh = data->meshData;
                meshRefs = 0;
            }
            ++meshRefs;
        }
        if (data->meshBuffers)
        {
            if (data->meshBuffers != buffers)
            {
                MeshGPUBuffers::ReleaseRefs(buffers, bufferRefs);
                buffers = data->meshBuffers;
                bufferRefs = 0;
            }
            ++bufferRefs;
        }
        data->meshData = nullptr;
        data->meshBuffers = nullptr;
        node.customData = nullptr;
    }
    SharedMeshData::ReleaseRefs(mesh, meshRefs);
    MeshGPUBuffers::ReleaseRefs(buffers, bufferRefs);
}

// ---------------------------------------------------------------- registration

void RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &SpriteRenderNode::PrepareMainThread,
                                       &SpriteRenderNode::PrepareJob);
    // The clean-up only drops counted references, whose last holder frees
    // the record's memory on any thread.
    RegisterRenderNodeRangeCleanup(&SpriteRenderNode::Cleanup, &SpriteRenderNode::CleanupRange, true);
}

void UnregisterSpriteRenderNodeCallbacks()
{
    if (s_AheadScratch)
    {
        DeleteWithLabel(s_AheadScratch, kMemRenderer);
        s_AheadScratch = nullptr;
    }
    RegisterRenderNodePrepareCallbacks(kRendererSprite, nullptr, nullptr);
    RegisterRenderNodeRangeCleanup(&SpriteRenderNode::Cleanup, nullptr);
}

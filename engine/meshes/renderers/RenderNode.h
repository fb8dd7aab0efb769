#pragma once
// One drawable of a camera's render node queue. Builders fill it on job
// threads by plain copies from the renderer; variable-sized data lives in the
// queue's custom-data pages, never in the node.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4f.h"

class BaseRenderer;
class ShaderPropertySheet;
class SharedMaterialData;
struct RenderNodeQueue;
struct ShaderPassContext;

// One material slot of a node: a counted reference on the material's shared
// data and the material's custom render queue (-1 for the default material).
struct RenderNodeMaterialSlot
{
    SharedMaterialData* sharedMaterial;
    int32_t customRenderQueue;
};

// How nodes reach materials. The material module registers these; without it
// every slot is empty with queue -1.
struct RenderNodeMaterialServices
{
    // Takes a reference on the shared data of the loaded material `id` (0: the
    // default material) into the slot; false when the material is not loaded
    // or its data not built, so the node must be built on the main thread.
    bool (*acquireLoaded)(int32_t id, RenderNodeMaterialSlot& slot) = nullptr;
    // The same, loading the material when needed (main thread only).
    void (*acquireLoading)(int32_t id, RenderNodeMaterialSlot& slot) = nullptr;
    void (*release)(SharedMaterialData* data) = nullptr;
    // Drops `count` references of the data at once (node clean-up, where a
    // run of nodes shares one material); without it `release` runs per reference.
    void (*releaseRefs)(SharedMaterialData* data, int32_t count) = nullptr;
};
RenderNodeMaterialServices& GetRenderNodeMaterialServices();

// Draws the node's sub-mesh `subset` with the pass already bound; the mask names the
// vertex channels the pass reads.
typedef void (*RenderNodeDrawCallback)(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask,
                                       int32_t subset);
// Nodes of one batch: the node and the sub-mesh relative to its first.
struct RenderNodeBatchEntry
{
    uint32_t nodeIndex;
    uint32_t subMesh;
};
// What a node's batch callback draws in one go under the applied pass.
struct BatchDrawRequest
{
    const RenderNodeBatchEntry* entries;
    uint32_t count;
    uint8_t dynamicBatching;
    uint8_t passOption;
    uint8_t plainBatching;
    const void* instancingLayout;
};
typedef void (*RenderNodeBatchDrawCallback)(const RenderNodeQueue& queue, const BatchDrawRequest& request,
                                            uint32_t channelMask);
typedef void (*RenderNodeCleanupCallback)(RenderNodeQueue& queue, int32_t nodeIndex);
// What a callback node does when the render loop reaches its render queue:
// it draws (or sets up) whatever it wants with the job's pass context, on the
// device of the job that reaches it.
typedef void (*RenderNodeRenderCallback)(const RenderNodeQueue& queue, int32_t nodeIndex,
                                         ShaderPassContext& passContext);

// What a node is: a renderer's drawable, or a callback run between the
// render queues of the sorted lists.
enum RenderNodeKind : uint32_t
{
    kRenderNodeRenderer = 0,
    kRenderNodeCallback = 1,
};
// Cleans up the nodes [first, first + count), which share one clean-up callback.
typedef void (*RenderNodeRangeCleanupCallback)(RenderNodeQueue& queue, int32_t first, int32_t count);
// A node type whose nodes hold references that neighbours often share
// registers a range form of its clean-up, so a queue's clean-up drops a run's
// references in one step each; a null `range` removes it. `jobSafe` says the
// range form may run on a job thread, over any part of a run, beside other
// parts: a long queue is then released in jobs.
void RegisterRenderNodeRangeCleanup(RenderNodeCleanupCallback single, RenderNodeRangeCleanupCallback range,
                                    bool jobSafe = false);

// Bits of a node's batch flags.
constexpr uint8_t kNodeBatchInstancing = 2;
constexpr uint8_t kNodeBatchProceduralInstancing = 4;
// A bit of a node's renderer flags, above the renderer's own 24-bit word:
// the node's sorting bias is set, so the transparent sort reads it (most
// nodes have none, and their lists never touch the line it sits in).
constexpr uint32_t kNodeHasSortingBias = 1u << 24;

// The fields stand by who reads them, a cache line each: the nodes are
// written by the preparation jobs and read by other threads, so every line a
// pass touches is a miss, and every line a node has is a line its
// preparation writes. The geometry copy reads the world matrix; the draw
// lists read the bounds' line (which also holds what the release reads
// besides the custom data) and the draws' line; the draws and the batcher
// read the draws' line. What no pass reads per node of a frame is left to the
// renderer (`renderer`): its previous world matrix, local bounds, lightmap
// scale-offsets and light probe hint do not change while a camera renders,
// so they are read there instead of being copied into every node.
struct alignas(64) RenderNode
{
    Matrix4x4f worldMatrix;

    // What the draw lists read (with the draws' line), and the release.
    AABB worldAABB;
    RenderNodeMaterialSlot* materialSlots;
    int32_t materialCount;
    uint32_t rendererFlags;
    uint32_t meshID;
    uint32_t sortKey;
    uint32_t sortingGroupWord;
    uint16_t lightmapIndex;
    uint16_t lightmapIndexDynamic;
    RenderNodeCleanupCallback cleanupCallback;

    // What the draws and the batcher read (the draw lists also read the
    // hashes, the static batch words and the ordering value; the release the
    // custom data and the sheet).
    void* customData;
    RenderNodeDrawCallback drawCallback;
    RenderNodeBatchDrawCallback batchDrawCallback;
    uint32_t propertySheetHash[2];
    uint32_t transformType;
    float lodFade;
    // How the node may be batched: bit 1 instanced, bit 2 procedurally instanced.
    uint32_t batchFlags;
    uint32_t nodeFlags;
    // The node's static batch: its first sub-mesh and their count.
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
    uint16_t lightProbeProxyVolumeIndex;
    uint16_t sortField;
    ShaderPropertySheet* propertySheet;

    // What callback nodes, the probe lighting and the node's owner give.
    BaseRenderer* renderer;
    RenderNodeDrawCallback secondCallback;
    RenderNodeRenderCallback renderCallback; // callback nodes only
    int32_t lightProbeTetrahedron;
    uint16_t reflectionProbeIndices[2];
    // The layer of a renderer node; the render queue of a callback node.
    uint32_t layer;
    uint32_t kind; // RenderNodeKind
    int32_t rendererInstanceID;
    // The second word of the node's batch key (the first is `batchFlags`):
    // nodes whose custom vertex layouts differ carry different words, so they
    // are never drawn by one batch callback; 0 for the built-in layouts.
    uint32_t batchKey;
    // Brings the node nearer the camera by this much in the draw lists' sort
    // (read only with kNodeHasSortingBias); 0 unless the renderer asks for one.
    float sortingBias;
};
static_assert(sizeof(RenderNode) == 256, "a render node is four cache lines");

// Drops one reference of each slot of the node (the slots' material data).
void ReleaseRenderNodeMaterialSlots(RenderNode& node);

// Material references owed by a run of nodes, dropped together when the
// material changes or at Flush (and on destruction).
class RenderNodeMaterialReleaser
{
public:
    RenderNodeMaterialReleaser() = default;
    ~RenderNodeMaterialReleaser() { Flush(); }
    RenderNodeMaterialReleaser(const RenderNodeMaterialReleaser&) = delete;
    RenderNodeMaterialReleaser& operator=(const RenderNodeMaterialReleaser&) = delete;

    // Takes over the references of the node's slots and empties them.
    void TakeSlots(RenderNode& node);
    void Flush();

private:
    SharedMaterialData* m_Material = nullptr;
    int32_t m_Count = 0;
};

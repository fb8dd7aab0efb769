#pragma once
// Sprite render nodes (renderer type 3): built from sprite renderers in
// preparation jobs or on the main thread, drawn one at a time, as dynamic
// batches or instanced. Single and batched draws copy the sprite's vertices
// into the per-frame dynamic buffer with the colour and the mirroring baked
// in, so sprites of different colours and flips share one batch; instanced
// draws read the sprite's own buffers and take colour and mirroring per
// instance.
#include <atomic>
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/meshes/renderers/RenderNode.h"

class SpriteRenderer;
struct InstancedNodeDraw;
struct MeshGPUBuffers;
struct SharedMeshData;
struct RenderNodePrepareContext;

// The node's custom data: one reference on each of the two records.
struct SpriteNodeData
{
    MeshGPUBuffers* meshBuffers;
    SharedMeshData* meshData;
    ColorRGBAf color;
    uint8_t flipX;
    uint8_t flipY;
    int32_t stencilState; // mask interaction: 0 none, 1 inside masks, 2 outside
};
static_assert(sizeof(SpriteNodeData) == 40 || sizeof(void*) != 8, "sprite node data is 40 bytes");

// Dynamic batching limits: only the first node of a run is held to the first three.
constexpr uint32_t kSpriteBatchMaxFirstVertices = 300;
constexpr uint32_t kSpriteBatchMaxFirstVertexValues = 900;
constexpr uint32_t kSpriteBatchMaxFirstIndexBytes = 64000;
constexpr uint32_t kSpriteBatchMaxVertices = 65535;
constexpr uint32_t kSpriteBatchMaxIndices = 32000;

// Takes over the two references.
void FillSpriteNodeData(SpriteNodeData& data, MeshGPUBuffers* buffers, SharedMeshData* mesh,
                        const SpriteRenderer& renderer);
void SetSpriteNodeCallbacks(RenderNode& node);

void RegisterSpriteRenderNodeCallbacks();
void UnregisterSpriteRenderNodeCallbacks();

namespace SpriteRenderNode
{
void PrepareMainThread(RenderNodePrepareContext& context);
void PrepareJob(RenderNodePrepareContext& context);
void Draw(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset);
void DrawBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask);
void Cleanup(RenderNodeQueue& queue, int32_t nodeIndex);
// The same for a run of sprite nodes, one release per shared record.
void CleanupRange(RenderNodeQueue& queue, int32_t first, int32_t count);
// The instanced path's per-node callback; `user` is the batch being drawn.
bool FillInstanceDraw(const void* user, uint32_t index, uint32_t channelMask, InstancedNodeDraw& out);
} // namespace SpriteRenderNode

// Counts of what the draw paths did since the last reset (tests and
// benchmarks). Render jobs on several workers count at once.
struct SpriteDrawStats
{
    std::atomic<uint32_t> singleDraws{0};
    std::atomic<uint32_t> batchedDraws{0};
    std::atomic<uint32_t> batchedNodes{0};
    std::atomic<uint32_t> instancedDraws{0};
    std::atomic<uint32_t> instancedNodes{0};

    void Reset()
    {
        for (std::atomic<uint32_t>* c : {&singleDraws, &batchedDraws, &batchedNodes, &instancedDraws, &instancedNodes})
            c->store(0, std::memory_order_relaxed);
    }
};
SpriteDrawStats& GetSpriteDrawStats();

#pragma once
// Drawing runs of mesh render nodes that share a material pass: instanced
// (one draw for the run, per-instance matrices in arrays), dynamically batched
// (small meshes transformed into world space into the dynamic vertex buffer,
// one draw), or one by one through each node's own draw function. Also the
// index and layout helpers the batches use.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "engine/core/math/Matrix4x4.h"

class GfxBuffer;
class GfxDevice;
class ShaderPropertySheet;
struct BatchRenderNode;

// One sub-mesh's index range (16-bit indices, byte offsets) and the vertices
// it uses; quads and strips also keep the range as a triangle list.
struct RenderNodeSubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleFirstByte = 0;
    uint32_t triangleIndexCount = 0;
};

// What the batcher reads of a node's mesh (the mesh code supplies it): GPU
// buffers for drawing as it is, the CPU copy for dynamic batching.
struct RenderNodeMesh
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr; // 16-bit indices
    VertexChannelsLayout layout;      // one stream
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    const uint8_t* vertexData = nullptr; // null: the mesh keeps no CPU copy
    const uint16_t* indexData = nullptr;
    bool batchableLayout = false; // IsVertexLayoutBatchable of its layout, stored with the mesh
    // The sub-meshes (none: one range over the whole mesh).
    const RenderNodeSubMesh* subMeshes = nullptr;
    uint32_t subMeshCount = 0;
};

using RenderNodeDrawFunction = void (*)(const BatchRenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask,
                                        uint32_t subMesh);

// The fields of a render node the batcher reads (its own record: the render
// loops' RenderNode is another, larger type, so the two never share a name).
struct BatchRenderNode
{
    Matrix4x4f worldMatrix;
    // Bit 1 non-uniform scale, bit 2 odd negative scale.
    uint32_t transformType = 0;
    const RenderNodeMesh* mesh = nullptr;
    const ShaderPropertySheet* customProperties = nullptr;
    RenderNodeDrawFunction drawFunction = nullptr;
    // Part of a static batch: the nodes of one root share one combined mesh.
    bool staticBatch = false;
    uint32_t staticBatchRoot = 0;
};

struct BatchEntry
{
    uint32_t nodeIndex = 0;
    uint32_t subMesh = 0;
};

// Instancing data of a run: how many instances one draw may take.
struct BatchInstancing
{
    int32_t maxInstances = 0;
};

struct BatchRun
{
    const BatchEntry* entries = nullptr;
    uint32_t count = 0;
    bool dynamicBatching = false;
    const BatchInstancing* instancing = nullptr; // null: not instanced
};

// Indices one static-batch draw may take (a strip counts 3 more per range).
constexpr uint32_t kStaticBatchMaxIndices = 0x60000;
// Limits of dynamic batching.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxVertexChannels = 900;
constexpr uint32_t kDynamicBatchMaxVertices = 0xFFFF;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;

void DrawBatchedRenderNodes(GfxDevice& device, const BatchRenderNode* nodes, const BatchRun& run, uint32_t channelMask);
// One draw per group of up to maxInstances nodes sharing a mesh; the matrices
// go to "orvex_ObjectToWorldArray" and "orvex_WorldToObjectArray".
void DrawInstancedNodes(GfxDevice& device, const BatchInstancing& instancing, const BatchRenderNode* nodes,
                        const BatchEntry* entries, uint32_t count, uint32_t channelMask);
// The sub-mesh ranges of nodes of one static batch drawn by one DrawBuffers
// from the first node's combined mesh, with the first node's world matrix;
// ranges that follow each other in the index data (triangles or quads) join
// into one record.
void DrawStaticBatch(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry* entries, uint32_t count,
                     uint32_t channelMask);
// A mesh's sub-mesh by index (clamped to the last one); the whole mesh when it
// lists none.
RenderNodeSubMesh GetRenderNodeSubMesh(const RenderNodeMesh& mesh, uint32_t index);
// Transforms the nodes' sub-meshes into world space into the dynamic store
// on job workers and draws them: the entries are taken in chunks of 88, each
// drawn by one call (sooner when its indices would reach 32000, and after
// each job for strips); a job takes up to 64 nodes or its index budget
// (max(4000, 32000 / job workers)). The vertices carry the common channels
// (`commonMask`, in the formats of `formats`, the first mesh's) and the ones
// the shader needs that the device fills by default. Quads are drawn as
// triangles.
void DrawDynamicBatch(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry* entries, uint32_t count,
                      uint32_t channelMask, uint32_t commonMask, const VertexChannelsLayout& formats, int32_t topology);

// A mesh's vertices as the batch jobs read them.
struct BatchVertexDataDesc
{
    VertexChannelsLayout layout;
    const uint8_t* data = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
};
void GetMeshVertexDataDesc(const RenderNodeMesh& mesh, BatchVertexDataDesc& desc, uint32_t& stride);
// The vertex of a dynamic batch: position, normal, colour, texture
// coordinates 0 to 3 and tangent, those of `channels` in this order, one
// stream; colour and texture coordinates in the formats of `formats` (a
// missing colour as a 32-bit colour).
struct BatchVertexLayout
{
    VertexChannelsLayout layout;
    uint32_t stride = 0;
};
BatchVertexLayout MakeBatchVertexLayout(uint32_t channels, const VertexChannelsLayout& formats);
// Writes `vertexCount` vertices from `firstVertex` in `output`'s layout: the
// position transformed by `world`, the normal (mask bit 1) and tangent (bit
// 7) turned with it, the colour and texture-coordinate channels copied.
// Flags: 1 normal, 2 colour (white), 4 texture coordinate 0, 8 tangent made
// where the mesh lacks them; 0x10 normals through the inverse transpose.
// Returns the vertices written.
uint32_t TransformBatchVertices(uint8_t* destination, const Matrix4x4f& world, const BatchVertexDataDesc& source,
                                uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t flags,
                                const BatchVertexLayout& output);
// Whether the mesh's colour and texture-coordinate channels of the mask
// (bits 2 to 6) have the formats and dimensions of `formats`.
bool HaveSameTexcoordFormats(const RenderNodeMesh& mesh, uint32_t channelMask, const VertexChannelsLayout& formats);

// Among the colour and texture-coordinate bits (2 to 6), every bit from the
// lowest set one to the highest set one is set.
uint32_t FillChannelMask(uint32_t mask);
// The `count` indices from `sourceByteOffset` bytes into `source`, rebased
// by (base - first vertex); strips after the first node get two degenerate
// indices first and an odd strip ends with its last index twice. Returns
// the indices written.
uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t sourceByteOffset, uint32_t count,
                          uint32_t firstVertex, uint32_t baseVertex, bool strip);
bool IsVertexLayoutBatchable(const VertexChannelsLayout& layout);
bool IsDynamicBatchable(const RenderNodeMesh& mesh, uint32_t filledMask, uint32_t vertexCount);

#pragma once
// Canvas batching: the records of one canvas become render instructions (one
// per material slot), get a batch depth from a grid of cells over the canvas
// plane, are sorted by depth, material, texture and list order, and are cut
// into batches (same material) and sub-batches (same texture and clip state,
// at most 65535 vertices). One vertex buffer and one 16-bit index buffer hold
// the whole canvas; each sub-batch is one draw with its own base vertex.
//
// Sections: records and settings; the job steps (usable on their own, which
// is how the tests drive them); the per-canvas batch data with scheduling.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/text-and-canvas/canvas/CanvasElementList.h"

class ShaderPropertySheet;
class GfxBuffer;
class VertexDeclaration;

namespace UI
{
struct CanvasRenderInstruction
{
    int32_t material = 0;
    TextureID mainTexture{};
    TextureID alphaTexture{};
    Vector4f texelSize{};
    SharedMeshData* meshData = nullptr;
    SubMesh subMesh{};
    int32_t sequenceIndex = 0;
    Matrix4x4f matrix = CanvasIdentityMatrix();
    float overlapA[4] = {};
    float overlapB[4] = {};
    MinMaxBounds canvasBounds;
    ColorRGBA color{1, 1, 1, 1};
    float inheritedAlpha = 1.0f;
    Rectf clipRect{0, 0, 0, 0};
    uint8_t alphaOnlyTexture = 0;
    uint8_t rectClipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t valid = 0;
};

struct CanvasBatch
{
    int32_t nestedCanvas = 0;
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

struct CanvasSubBatch
{
    ShaderPropertySheet* sheet = nullptr; // counted reference, kept across builds
    int32_t topology = kPrimitiveTriangles;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    // What the sheet carries, kept beside it for readers without a device.
    TextureID mainTexture{};
    TextureID alphaTexture{};
    uint8_t useClipRect = 0;
    float clipRect[4] = {};
};

struct CanvasDrawRecord
{
    SharedMeshData* meshData = nullptr; // the instruction's reference, not counted again
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    Matrix4x4f matrix = CanvasIdentityMatrix();
    float color[4] = {1, 1, 1, 1};
    int32_t subBatchBaseVertex = 0;
    uint8_t valid = 0;
};

struct CanvasBatchSettings
{
    bool screenSpace = true;
    float bucketSize = 0.1f;
    int32_t rectCellSize = 120;
    int32_t channelFlags = 0;
};

// Extra vertex channels of the canvas's "m_AdditionalShaderChannelsFlag".
enum CanvasChannelFlags : int32_t
{
    kCanvasChannelTexCoord1 = 1,
    kCanvasChannelTexCoord2 = 2,
    kCanvasChannelTexCoord3 = 4,
    kCanvasChannelNormal = 8,
    kCanvasChannelTangent = 16
};
// 24 bytes of position, colour and first texture coordinate plus the extras.
int32_t CanvasVertexStride(int32_t channelFlags);
uint32_t CanvasChannelMask(int32_t channelFlags);

// The instruction for slot `slot` of a record; false (instruction untouched
// apart from `valid`) when the slot is not drawn this frame.
bool MakeCanvasInstruction(const CanvasElementRecord& record, int32_t slot, bool screenSpace,
                           CanvasRenderInstruction& out);

// 0 when the two may share a batch, else the first reason as a bit: 1 later
// not flat, 2 later a nested canvas, 4 materials, 8 rect clipping, 16 main
// textures, 32 alpha-only flags, 64 clip rectangles.
uint32_t CheckCanvasBatchCompatibility(const CanvasRenderInstruction& earlier, const CanvasRenderInstruction& later);

// The grid cell side for a rectangle cell size, a bucket size and the bounds
// of all instructions.
int32_t ComputeCanvasCellSize(int32_t rectCellSize, float bucketSize, const MinMaxBounds& bounds, int32_t count);
// The rectangle cell size of a canvas rectangle of w by h.
int32_t ComputeCanvasRectCellSize(float width, float height, float bucketSize);

// Gives every instruction its batch depth, writes the depths (when asked) in
// input order, and copies the instructions to `output` in sorted order.
void SortCanvasInstructionsIntoBatches(const CanvasRenderInstruction* instructions, int32_t count,
                                       CanvasRenderInstruction* output, int32_t cellSize, int32_t* depthsOut = nullptr);

// sRGB to linear for one channel of a colour.
float CanvasGammaToLinear(float x);

class CanvasBatchData
{
public:
    CanvasBatchData() = default;
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    // Waits for the last build and for its geometry job; every reader of the
    // batch data calls it first.
    void Wait();
    // Drops the sheets, ends the pending geometry job, lets go of both
    // buffers and frees the arrays.
    void Release();
    // Waits for the build's jobs only (the element list may change after).
    void WaitForBuild();
    JobTicket& GetTicket() { return m_Ticket; }

    const dynamic_array<CanvasBatch>& GetBatches() const { return m_Batches; }
    const CanvasSubBatch& GetSubBatch(int32_t i) const { return m_SubBatches[size_t(i)]; }
    int32_t GetUsedSubBatchCount() const { return m_UsedSubBatches; }
    const MinMaxBounds& GetBounds() const { return m_Bounds; }
    int32_t GetStride() const { return m_Stride; }
    int32_t GetChannelFlags() const { return m_ChannelFlags; }
    // The canvas geometry of the last build (valid after Wait): one vertex
    // and one 16-bit index buffer, each a counted holder that whatever draws
    // the geometry later takes its own reference on. Null without a device.
    SharedGfxBuffer* GetSharedVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetSharedIndexBuffer() const { return m_IndexBuffer; }
    GfxBuffer* GetVertexBuffer() const { return m_VertexBuffer ? m_VertexBuffer->buffer : nullptr; }
    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer ? m_IndexBuffer->buffer : nullptr; }
    const VertexChannelsLayout& GetChannelLayout() const { return m_Layout; }
    VertexDeclaration* GetVertexDeclaration() const { return m_Declaration; }
    // The device geometry job filling the buffers of the last build (0 none).
    uint32_t GetGeometryJob() const { return m_GeometryJob; }

    // Resets the data, sizes the buffers and schedules the build; returns at once.
    void Schedule(int32_t recordCount, const CanvasElementRecord* records, int32_t totalVertices, int32_t totalIndices,
                  const CanvasBatchSettings& settings, float canvasAlpha);

private:
    friend struct CanvasBuildJobs;
    void EndGeometryJob();

    dynamic_array<CanvasBatch> m_Batches{kMemCanvas};
    dynamic_array<CanvasSubBatch> m_SubBatches{kMemCanvas};
    int32_t m_UsedSubBatches = 0;
    MinMaxBounds m_Bounds;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    VertexChannelsLayout m_Layout;
    VertexDeclaration* m_Declaration = nullptr;
    JobTicket m_Ticket;
    uint32_t m_GeometryJob = 0;
    int32_t m_Stride = 24;
    int32_t m_ChannelFlags = 0;
};

// The geometry-fill callback handed to the device's geometry jobs: the record
// it gets is the build's fill parameters, led by the mapped memory.
void FillCanvasGeometry(void* fillParameters);

// The batch build of a canvas's records, as the per-frame update calls it.
inline void ScheduleCanvasBatchJobs(CanvasBatchData& data, int32_t recordCount, const CanvasElementRecord* records,
                                    int32_t totalVertices, int32_t totalIndices, const CanvasBatchSettings& settings,
                                    float canvasAlpha)
{
    data.Schedule(recordCount, records, totalVertices, totalIndices, settings, canvasAlpha);
}

} // namespace UI

/*
 * Pins a mesh's geometry and GPU buffers in a record and later turns that record into vertex
 * stream bindings and a draw range. Init fills the record and Release empties it; between the two,
 * the getters read the record and the device, without going back to the Mesh. GetSubMeshDrawRange
 * calls GetVertexStreams first, so one call yields both the bindings and the range.
 */
#include "engine/meshes/MeshBuffers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/meshes/Mesh.h"

namespace
{
// Program stages as the device numbers them.
constexpr int kStageHull = 4;
constexpr int kStageDomain = 5;
} // namespace

// Overwrites the four pointers without releasing what they held, so the record must be new or
// already released; otherwise the old references are never given back.
void MeshBuffers::Init(MeshBuffers& record, Mesh& mesh, Mesh* additional, int32_t rendererInstanceID)
{
    record.sharedMeshData = mesh.AcquireSharedMeshData();
    record.gpuBuffers = mesh.AcquireGpuBuffers();
    record.additionalSharedMeshData = additional ? additional->AcquireSharedMeshData() : nullptr;
    record.additionalGpuBuffers = additional ? additional->AcquireGpuBuffers() : nullptr;
    record.rendererInstanceID = rendererInstanceID;
}

void MeshBuffers::Release(MeshBuffers& record)
{
    SharedMeshData::Release(record.sharedMeshData);
    SharedMeshData::Release(record.additionalSharedMeshData);
    MeshGPUBuffers::Release(record.gpuBuffers);
    MeshGPUBuffers::Release(record.additionalGpuBuffers);
    // Clears the pointers just given back, so a getter called on the record afterwards returns
    // false instead of reading records that may be freed.
    record = MeshBuffers();
}

bool MeshBuffers::GetVertexStreams(const MeshBuffers& record, uint32_t requestedChannels, MeshVertexStreams& out)
{
    out = MeshVertexStreams();
    const MeshGPUBuffers* gpu = record.gpuBuffers;
    const SharedMeshData* shared = record.sharedMeshData;
    // The main mesh is required: an additional mesh cannot stand in for missing buffers, format or
    // vertices.
    if (!gpu || !shared || !gpu->vertexFormat || shared->vertexData.GetVertexCount() == 0)
        return false;
    out.indexBuffer = gpu->indexBuffer;
    // Stops at the first slot without a buffer, so streams must be packed from slot 0. With
    // buffers in slots 0 and 1 and none in slot 2, streamCount becomes 2.
    for (int s = 0; s < kMaxVertexStreams && gpu->streams[s].buffer; ++s)
        out.streams[out.streamCount++] = VertexStreamSource{gpu->streams[s].buffer, gpu->streams[s].stride, 0};
    uint32_t available = gpu->vertexFormat->GetChannelMask();
    const VertexFormat* second = nullptr;
    if (const MeshGPUBuffers* extra = record.additionalGpuBuffers; extra && extra->vertexFormat)
    {
        const int before = out.streamCount;
        for (int s = 0; s < kMaxVertexStreams && extra->streams[s].buffer && out.streamCount < kMaxVertexStreams; ++s)
            out.streams[out.streamCount++] = VertexStreamSource{extra->streams[s].buffer, extra->streams[s].stride, 0};
        // The second format counts only when at least one of its streams was bound; otherwise the
        // declaration would describe channels that have no stream behind them.
        if (out.streamCount > before)
        {
            available |= extra->vertexFormat->GetChannelMask();
            second = extra->vertexFormat;
        }
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        AddDefaultVertexStreams(*device, out, shared->vertexData.GetVertexCount(), requestedChannels, available);
    out.declaration = gpu->vertexFormat->GetVertexDeclaration(requestedChannels, second, false);
    // One of the two is enough, so true does not promise an index buffer.
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool MeshBuffers::GetSubMeshDrawRange(const MeshBuffers& record, uint32_t requestedChannels, uint32_t subMesh,
                                      MeshVertexStreams& out, DrawBuffersRange& range)
{
    // GetVertexStreams must run first: it returns false on a null sharedMeshData, which the
    // right-hand test dereferences.
    if (!GetVertexStreams(record, requestedChannels, out) || record.sharedMeshData->subMeshes.empty())
        return false;
    const dynamic_array<SubMesh>& subMeshes = record.sharedMeshData->subMeshes;
    // The empty test above keeps size() - 1 from wrapping. With three sub-meshes, index 1 stays 1
    // and index 7 becomes 2.
    const SubMesh& sm = subMeshes[subMesh < subMeshes.size() ? subMesh : subMeshes.size() - 1];
    // instanceCount is not set below; MeshRenderNodeDraw sets it after this call, since an earlier
    // value would be lost in this reset.
    range = DrawBuffersRange();
    // With hull or domain programs bound, quads reach the tessellator as
    // patches and strips are unrolled into lists; without, quads are drawn
    // through their triangle-list copy.
    const GfxDevice* device = GetGfxDevicePtr();
    const bool tessellation =
        device && (device->IsShaderStageActive(kStageHull) || device->IsShaderStageActive(kStageDomain));
    if ((!tessellation && sm.topology == kPrimitiveQuads) || (tessellation && sm.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sm.triangleListFirstByte;
        range.indexCount = sm.triangleListIndexCount;
    }
    else
    {
        range.topology = sm.topology;
        range.firstIndexByte = sm.firstByte;
        range.indexCount = sm.indexCount;
    }
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    return true;
}

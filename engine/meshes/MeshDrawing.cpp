/*
 * Resolves geometry into streams, a range and a declaration and submits them to the graphics
 * device immediately. Live meshes pass through DrawMeshRaw, which the matrix variants wrap, while
 * render nodes draw from the references kept in their custom data. MeshRenderNodeCleanup gives
 * those references back, so it has to come after the node's last draw. Without a device nothing is
 * drawn and nothing is reported.
 */
#include "engine/meshes/MeshDrawing.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

namespace
{
// The device id of the Metal back-end.
constexpr int kRendererMetal = 16;
// Stages a tessellated draw binds: its sub-meshes then draw as patches.
constexpr int kStageHull = 4;
constexpr int kStageDomain = 5;
} // namespace

// secondMesh takes part in the stream lookup only; the sub-mesh range is asked of mesh alone.
void DrawMeshRaw(uint32_t channelMask, Mesh& mesh, int32_t subMesh, Mesh* secondMesh)
{
    MeshVertexStreams buffers;
    if (!mesh.GetVertexStreams(buffers, channelMask, secondMesh) || !buffers.indexBuffer)
        return;
    DrawMeshBuffersRaw(buffers, mesh, channelMask, subMesh);
}

void DrawMeshBuffersRaw(const MeshVertexStreams& buffers, const Mesh& mesh, uint32_t channelMask, int32_t subMesh)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const uint32_t count = mesh.GetSubMeshCount();
    const uint32_t last = count == 0 ? 0 : count - 1;
    // With three sub-meshes, last is 2: index 1 stays 1, while 5 and -1 (4294967295 as unsigned)
    // both become 2.
    const uint32_t index = uint32_t(subMesh) < last ? uint32_t(subMesh) : last;
    if (count == 0)
        return;
    // Read from the device at draw time, so the shader programs must be bound before this call for
    // the right range to be picked.
    const bool tessellation = device->IsShaderStageActive(kStageHull) || device->IsShaderStageActive(kStageDomain);
    DrawBuffersRange range = mesh.GetSubMeshDrawRange(index, tessellation);
    if (range.vertexCount == 0)
        return;
    range.instanceCount = 1;
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration);
}

void DrawMeshWithTransform(uint32_t channelMask, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix,
                           uint32_t transformType)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    // Held by value, because the device's own matrix is replaced on the next line.
    const Matrix4x4f saved = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(matrix, transformType);
    // Only -1 means every sub-mesh. Another negative value such as -2 goes to DrawMeshRaw, whose
    // clamp turns it into the last sub-mesh.
    if (subMesh == -1)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channelMask, mesh, int32_t(i));
    }
    else
        DrawMeshRaw(channelMask, mesh, subMesh);
    device->SetWorldMatrix(saved);
}

void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh)
{
    DrawMeshWithTransform(channelMask, mesh, subMesh, matrix, 1);
}

void DrawMeshWithDynamicVBO(uint32_t channelMask, Mesh& mesh, const StaticVertexFormat& format)
{
    GfxDevice* device = GetGfxDevicePtr();
    const SharedMeshData& shared = mesh.GetSharedData();
    if (!device || shared.indexBuffer.empty())
        return;
    if (device->GetRenderer() != kRendererMetal)
    {
        DrawMeshRaw(channelMask, mesh, 0);
        return;
    }
    if (!format.format)
        return;
    const VertexChannelsLayout& layout = format.format->GetLayout();
    uint32_t stride = 0;
    // Sums the bytes of the channels named in the mask, with no padding between them: two channels
    // of three 4-byte values each give a stride of 24.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (format.channelMask & (1u << c))
            stride += VertexFormatSize(layout.channels[c].format) * layout.channels[c].dimension;
    const uint32_t vertexCount = mesh.GetVertexCount();
    // Indices are counted as two bytes each, so 24 bytes give 12 indices; the copy below relies on
    // the same size.
    const uint32_t indexCount = uint32_t(shared.indexBuffer.size() / 2);
    // The CPU copy is copied as it stands: it must hold every vertex at that stride.
    const VertexData& vertices = mesh.GetVertexData();
    // The product is taken in 64 bits because 200 million vertices at 24 bytes make 4.8 billion,
    // which would wrap in 32 bits and pass the size test.
    if (stride == 0 || !vertices.GetDataPtr() || uint64_t(vertexCount) * stride > vertices.GetDataSize())
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
        return;
    if (chunk.vertices)
        std::memcpy(chunk.vertices, vertices.GetDataPtr(), size_t(vertexCount) * stride);
    if (chunk.indices)
        std::memcpy(chunk.indices, shared.indexBuffer.data(), size_t(indexCount) * 2);
    // Comes after both copies, since the chunk's memory is written through its pointers until
    // here, and before the draw that uses it. The counts equal those requested because the chunk
    // is filled completely.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    vbo.DrawChunk(chunk, channelMask, format.channelMask, format.format->GetVertexDeclaration(format.channelMask),
                  nullptr, 0);
}

void MeshRenderNodeDraw(const RenderNodeQueue& nodes, int32_t index, uint32_t channelMask, uint32_t subMesh)
{
    GfxDevice* device = GetGfxDevicePtr();
    // The negative test precedes the cast, which would turn -1 into a huge index.
    if (!device || index < 0 || size_t(index) >= nodes.GetNodeCount())
        return;
    const RenderNode& node = nodes.GetNode(size_t(index));
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
    if (!data)
        return;
    MeshVertexStreams buffers;
    DrawBuffersRange range;
    if (!MeshBuffers::GetSubMeshDrawRange(data->buffers, channelMask, subMesh, buffers, range))
        return;
    // Set only once the range is known to be drawable, so a node with nothing to draw leaves the
    // device's properties as they were.
    if (data->customProperties)
        device->SetShaderProperties(*data->customProperties);
    range.instanceCount = 1;
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration);
}

// Gives back the buffer references but frees neither the custom data nor its customProperties. The
// record is left empty, so drawing the node afterwards finds no buffers and returns.
void MeshRenderNodeCleanup(RenderNodeQueue& nodes, int32_t index)
{
    if (index < 0 || size_t(index) >= nodes.GetNodeCount())
        return;
    MeshRenderNodeData* data = static_cast<MeshRenderNodeData*>(nodes.GetNode(size_t(index)).customData);
    if (data)
        MeshBuffers::Release(data->buffers);
}

void DrawProcedural(int32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    // Counts of 0 and 1 pass even without instancing support; only a draw of two or more instances
    // needs it.
    if (instanceCount >= 2 && !GetGfxCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    // Widened before multiplying: 100000 vertices times 50000 instances is 5 billion, beyond 32
    // bits.
    device->AddDrawStats(1, uint64_t(vertexCount) * instanceCount);
}

void DrawProceduralIndirect(int32_t topology, GfxBuffer* argsBuffer, uint32_t argsOffset)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const GraphicsCaps& caps = GetGfxCaps();
    // The device reads the draw's counts from the buffer itself.
    if (!caps.hasInstancing || !caps.hasDrawIndirect)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (!argsBuffer)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device->DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    // The real vertex count sits in the arguments buffer and is not read here, so the statistics
    // get 1 in its place.
    device->AddDrawStats(1, 1);
}

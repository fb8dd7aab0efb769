// Sections: the run walk, instanced draws, dynamic batches, helpers.
#include "Runtime/GfxDevice/RenderNodeBatching.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
const uint8_t kFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

bool IsMeshNode(const BatchRenderNode& node)
{
    return node.mesh && node.mesh->vertexBuffer && node.mesh->vertexCount > 0;
}

void DrawSingle(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry& entry, uint32_t channelMask)
{
    const BatchRenderNode& node = nodes[entry.nodeIndex];
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.drawFunction)
        node.drawFunction(nodes, entry.nodeIndex, channelMask, entry.subMesh);
}

// The mesh's draw of the whole index range with the bound program.
void DrawMeshAsIs(GfxDevice& device, const RenderNodeMesh& mesh, uint32_t instances)
{
    VertexStreamSource stream{mesh.vertexBuffer, mesh.stride, 0};
    DrawBuffersRange range;
    range.topology = mesh.topology;
    range.indexCount = mesh.indexCount;
    range.vertexCount = mesh.vertexCount;
    range.instanceCount = instances;
    device.DrawBuffers(mesh.indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(mesh.layout));
}

void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2] + m.Get(r, 3);
}

void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2];
}
} // namespace

// ---------------------------------------------------------------- the run walk

void DrawBatchedRenderNodes(GfxDevice& device, const BatchRenderNode* nodes, const BatchRun& run, uint32_t channelMask)
{
    if (!nodes || !run.entries || run.count == 0)
        return;
    if (run.instancing)
    {
        DrawInstancedNodes(device, *run.instancing, nodes, run.entries, run.count, channelMask);
        return;
    }
    if (const ShaderPropertySheet* sheet = nodes[run.entries[0].nodeIndex].customProperties)
        device.SetShaderProperties(*sheet);
    const uint32_t filled = FillChannelMask(channelMask);
    for (uint32_t i = 0; i < run.count;)
    {
        const BatchEntry& first = run.entries[i];
        const BatchRenderNode& node = nodes[first.nodeIndex];
        if (!IsMeshNode(node))
        {
            ++i;
            continue;
        }
        const RenderNodeMesh& mesh = *node.mesh;
        if (node.staticBatch)
        {
            // The following nodes of the same root join while they draw the
            // same way from the same index buffer and the total fits.
            const RenderNodeSubMesh sub = GetRenderNodeSubMesh(mesh, first.subMesh);
            const bool strip = sub.topology == kPrimitiveTriangleStrip;
            uint32_t total = sub.indexCount + (strip ? 1 : 0);
            uint32_t end = i + 1;
            for (; end < run.count; ++end)
            {
                const BatchEntry& entry = run.entries[end];
                const BatchRenderNode& next = nodes[entry.nodeIndex];
                if (!next.staticBatch || next.staticBatchRoot != node.staticBatchRoot || !next.mesh)
                    break;
                const RenderNodeMesh& m = *next.mesh;
                if (m.vertexCount == 0)
                    continue;
                const RenderNodeSubMesh s = GetRenderNodeSubMesh(m, entry.subMesh);
                if (s.topology != sub.topology || m.indexBuffer != mesh.indexBuffer)
                    break;
                bool sameChannels = true;
                for (int channel = 0; channel < kShaderChannelCount; ++channel)
                    if ((channelMask & (1u << channel)) &&
                        (m.layout.channels[channel].dimension != 0) != (mesh.layout.channels[channel].dimension != 0))
                        sameChannels = false;
                const uint32_t add = s.indexCount + (strip ? 3 : 0);
                if (!sameChannels || total + add > kStaticBatchMaxIndices)
                    break;
                total += add;
            }
            DrawStaticBatch(device, nodes, run.entries + i, end - i, channelMask);
            i = end;
            continue;
        }
        // A dynamic batch starts at a small mesh with indices, no mirroring
        // and room left in the index budget; it takes the following nodes
        // while they fit the same limits.
        uint32_t end = i + 1;
        if (run.dynamicBatching && mesh.indexData && mesh.topology != kPrimitiveLineStrip &&
            mesh.indexCount < kDynamicBatchMaxIndices && !(node.transformType & 4) &&
            IsDynamicBatchable(mesh, filled, mesh.vertexCount))
        {
            uint32_t vertices = mesh.vertexCount;
            uint32_t indices = mesh.indexCount + (mesh.topology == kPrimitiveTriangleStrip ? 1 : 0);
            for (; end < run.count; ++end)
            {
                const BatchRenderNode& next = nodes[run.entries[end].nodeIndex];
                if (next.staticBatch || (next.transformType & 4) || !next.mesh)
                    break;
                if (next.mesh->vertexCount == 0)
                    continue; // taken along, contributes nothing
                const RenderNodeMesh& m = *next.mesh;
                const uint32_t addIndices = m.indexCount + (m.topology == kPrimitiveTriangleStrip ? 3 : 0);
                if (m.topology != mesh.topology || !m.indexData || !IsDynamicBatchable(m, filled, m.vertexCount) ||
                    vertices + m.vertexCount > kDynamicBatchMaxVertices ||
                    indices + addIndices > kDynamicBatchMaxIndices || !(m.layout == mesh.layout))
                    break;
                vertices += m.vertexCount;
                indices += addIndices;
            }
        }
        if (end - i > 1)
            DrawDynamicBatch(device, nodes, run.entries + i, end - i, channelMask);
        else
            DrawSingle(device, nodes, first, channelMask);
        i = end;
    }
}

// ---------------------------------------------------------------- static batches

RenderNodeSubMesh GetRenderNodeSubMesh(const RenderNodeMesh& mesh, uint32_t index)
{
    if (mesh.subMeshes && mesh.subMeshCount > 0)
        return mesh.subMeshes[index < mesh.subMeshCount ? index : mesh.subMeshCount - 1];
    RenderNodeSubMesh whole;
    whole.indexCount = whole.triangleIndexCount = mesh.indexCount;
    whole.topology = mesh.topology;
    whole.vertexCount = mesh.vertexCount;
    return whole;
}

void DrawStaticBatch(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry* entries, uint32_t count,
                     uint32_t channelMask)
{
    if (count == 0)
        return;
    const BatchRenderNode& first = nodes[entries[0].nodeIndex];
    if (!first.mesh)
        return;
    const RenderNodeMesh& mesh = *first.mesh;
    device.SetBatchingMode(1);
    device.SetWorldMatrixAndType(first.worldMatrix, 0);
    const bool tessellated = device.IsShaderStageActive(4) || device.IsShaderStageActive(5);
    // Small batches keep their records on the stack.
    constexpr size_t kStackRecords = 2015 / sizeof(DrawBuffersRange);
    DrawBuffersRange onStack[kStackRecords];
    dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
    DrawBuffersRange* records = onStack;
    if (count > kStackRecords)
    {
        onHeap.resize_initialized(count, DrawBuffersRange());
        records = onHeap.data();
    }
    uint32_t recordCount = 0;
    int32_t previousTopology = -1;
    uint32_t previousFirst = 0, previousCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNodeMesh* m = nodes[entries[i].nodeIndex].mesh;
        if (!m || m->vertexCount == 0)
            continue;
        const RenderNodeSubMesh sub = GetRenderNodeSubMesh(*m, entries[i].subMesh);
        int32_t topology = sub.topology;
        uint32_t firstByte = sub.firstByte, indexCount = sub.indexCount;
        // Quads draw as triangles without tessellation, strips as triangles with it.
        if ((topology == kPrimitiveQuads && !tessellated) || (topology == kPrimitiveTriangleStrip && tessellated))
        {
            topology = kPrimitiveTriangles;
            firstByte = sub.triangleFirstByte;
            indexCount = sub.triangleIndexCount;
        }
        const bool joins = recordCount > 0 && sub.topology == previousTopology &&
                           (sub.topology == kPrimitiveTriangles || sub.topology == kPrimitiveQuads) &&
                           firstByte == previousFirst + 2 * previousCount;
        if (joins)
        {
            DrawBuffersRange& r = records[recordCount - 1];
            const uint32_t endVertex = std::max(r.firstVertex + r.vertexCount, sub.firstVertex + sub.vertexCount);
            r.indexCount += indexCount;
            r.firstVertex = std::min(r.firstVertex, sub.firstVertex);
            r.vertexCount = endVertex - r.firstVertex;
        }
        else
        {
            DrawBuffersRange& r = records[recordCount++];
            r = DrawBuffersRange();
            r.topology = topology;
            r.firstIndexByte = firstByte;
            r.indexCount = indexCount;
            r.baseVertex = 0;
            r.firstVertex = sub.firstVertex;
            r.vertexCount = sub.vertexCount;
            r.instanceCount = 0;
        }
        previousTopology = sub.topology;
        previousFirst = firstByte;
        previousCount = indexCount;
    }
    if (recordCount > 0)
    {
        VertexStreamSource stream{mesh.vertexBuffer, mesh.stride, 0};
        device.DrawBuffers(mesh.indexBuffer, &stream, 1, records, int(recordCount),
                           device.GetVertexDeclaration(mesh.layout));
    }
    device.SetBatchingMode(0);
}

// ---------------------------------------------------------------- instanced draws

void DrawInstancedNodes(GfxDevice& device, const BatchInstancing& instancing, const BatchRenderNode* nodes,
                        const BatchEntry* entries, uint32_t count, uint32_t channelMask)
{
    if (instancing.maxInstances <= 0 || count == 0)
        return;
    device.SetMirroredFrontFace((nodes[entries[0].nodeIndex].transformType & 4) != 0);
    static const FastPropertyName kObjectToWorld("orvex_ObjectToWorldArray");
    static const FastPropertyName kWorldToObject("orvex_WorldToObjectArray");
    dynamic_array<float> objectToWorld(kMemTempAlloc), worldToObject(kMemTempAlloc);
    for (uint32_t i = 0; i < count;)
    {
        const BatchRenderNode& first = nodes[entries[i].nodeIndex];
        if (!IsMeshNode(first))
        {
            ++i;
            continue;
        }
        // A draw takes the following nodes of the same mesh, up to the
        // instances the program's arrays hold.
        uint32_t end = i + 1;
        while (end < count && end - i < uint32_t(instancing.maxInstances) &&
               nodes[entries[end].nodeIndex].mesh == first.mesh && entries[end].subMesh == entries[i].subMesh)
            ++end;
        const uint32_t instances = end - i;
        objectToWorld.resize_uninitialized(size_t(instances) * 16);
        worldToObject.resize_uninitialized(size_t(instances) * 16);
        for (uint32_t n = 0; n < instances; ++n)
        {
            const Matrix4x4f& world = nodes[entries[i + n].nodeIndex].worldMatrix;
            std::memcpy(&objectToWorld[size_t(n) * 16], world.m_Data, 64);
            Matrix4x4f inverse;
            if (!Matrix4x4f::InvertGeneral(world, inverse))
                std::memset(&inverse, 0, sizeof inverse);
            std::memcpy(&worldToObject[size_t(n) * 16], inverse.m_Data, 64);
        }
        ShaderPropertySheet sheet;
        sheet.SetArray(kObjectToWorld, ShaderPropertySheet::kMatrix, objectToWorld.data(), int32_t(instances));
        sheet.SetArray(kWorldToObject, ShaderPropertySheet::kMatrix, worldToObject.data(), int32_t(instances));
        device.ApplyShaderProperties(sheet);
        device.SetWorldMatrix(Matrix4x4f::identity);
        DrawMeshAsIs(device, *first.mesh, instances);
        i = end;
    }
}

// ---------------------------------------------------------------- dynamic batches

void DrawDynamicBatch(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry* entries, uint32_t count,
                      uint32_t channelMask)
{
    const RenderNodeMesh* reference = nullptr;
    uint32_t vertices = 0, indices = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const RenderNodeMesh* m = nodes[entries[i].nodeIndex].mesh; m && m->vertexCount > 0)
        {
            reference = reference ? reference : m;
            vertices += m->vertexCount;
            indices += m->indexCount + (m->topology == kPrimitiveTriangleStrip ? 3 : 0);
        }
    if (!reference || vertices > kDynamicBatchMaxVertices)
        return;
    device.SetBatchingMode(2);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexOut = nullptr;
    uint16_t* indexOut = nullptr;
    const uint32_t stride = reference->stride;
    if (!vbo.GetChunk(stride, vertices, indices, reference->topology, &vertexOut, &indexOut))
    {
        device.SetBatchingMode(0);
        return;
    }
    const ChannelInfo& position = reference->layout.channels[kShaderChannelVertex];
    const ChannelInfo& normal = reference->layout.channels[kShaderChannelNormal];
    const ChannelInfo& tangent = reference->layout.channels[kShaderChannelTangent];
    uint8_t* out = static_cast<uint8_t*>(vertexOut);
    uint32_t base = 0, written = 0;
    const bool strip = reference->topology == kPrimitiveTriangleStrip;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BatchRenderNode& node = nodes[entries[i].nodeIndex];
        const RenderNodeMesh* m = node.mesh;
        if (!m || m->vertexCount == 0)
            continue;
        // The whole vertex is copied, then its position (and normal and
        // tangent) replaced by the world-space ones.
        std::memcpy(out, m->vertexData, size_t(m->vertexCount) * stride);
        for (uint32_t v = 0; v < m->vertexCount; ++v)
        {
            uint8_t* vertex = out + size_t(v) * stride;
            float in[3], result[3];
            if (position.dimension >= 3)
            {
                std::memcpy(in, vertex + position.offset, 12);
                TransformPoint(node.worldMatrix, in, result);
                std::memcpy(vertex + position.offset, result, 12);
            }
            for (const ChannelInfo* direction : {&normal, &tangent})
                if (direction->dimension >= 3)
                {
                    std::memcpy(in, vertex + direction->offset, 12);
                    TransformDirection(node.worldMatrix, in, result);
                    std::memcpy(vertex + direction->offset, result, 12);
                }
        }
        written += CopyBatchIndices(indexOut + written, m->indexData, m->indexCount, 0, base, strip && base != 0);
        out += size_t(m->vertexCount) * stride;
        base += m->vertexCount;
    }
    vbo.ReleaseChunk(vertices, written);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    vbo.DrawChunk(reference->layout);
    device.SetBatchingMode(0);
}

// ---------------------------------------------------------------- helpers

uint32_t FillChannelMask(uint32_t mask)
{
    const uint32_t range = mask & 0x7Cu; // colour and texture coordinates 0 to 3
    if (!range)
        return mask;
    const int low = std::countr_zero(range);
    const int high = 31 - std::countl_zero(range);
    const uint32_t filled = ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
    return mask | filled;
}

uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex,
                          uint32_t baseVertex, bool strip)
{
    if (count == 0 || !destination || !source)
        return 0;
    uint32_t written = 0;
    const uint16_t delta = uint16_t(baseVertex - firstVertex);
    if (strip && baseVertex != 0)
    {
        // Two degenerate triangles join this strip to the previous one.
        destination[0] = destination[-1];
        destination[1] = uint16_t(source[0] + delta);
        written = 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        destination[written++] = uint16_t(source[i] + delta);
    if (strip && (count & 1))
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

bool IsVertexLayoutBatchable(const VertexChannelsLayout& layout)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        const ChannelInfo& c = layout.channels[channel];
        if (c.dimension != 0 && c.format != kVertexFormatFloat)
            return false;
    }
    uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& c = layout.channels[channel];
        if (c.dimension != 0 && c.format < kVertexFormatCount)
            texCoordBytes += uint32_t(c.dimension) * kFormatSizes[c.format];
    }
    return texCoordBytes % 4 == 0;
}

bool IsDynamicBatchable(const RenderNodeMesh& mesh, uint32_t filledMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxMeshVertices || !mesh.vertexData)
        return false;
    return vertexCount * uint32_t(std::popcount(filledMask)) <= kDynamicBatchMaxVertexChannels && mesh.batchableLayout;
}

// Sections: the run walk, instanced draws, dynamic batches, helpers.
#include "Runtime/GfxDevice/RenderNodeBatching.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"

namespace
{
const uint8_t kFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

// The channels a mesh carries.
uint32_t MeshChannels(const RenderNodeMesh& mesh)
{
    uint32_t channels = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (mesh.layout.channels[channel].dimension != 0)
            channels |= 1u << channel;
    return channels;
}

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
        // while they fit the same limits and carry the same channels.
        const RenderNodeSubMesh sub = GetRenderNodeSubMesh(mesh, first.subMesh);
        const uint32_t channels = MeshChannels(mesh);
        uint32_t end = i + 1;
        uint32_t vertices = 0, indices = 0;
        if (run.dynamicBatching && mesh.indexData && sub.topology != kPrimitiveLineStrip &&
            sub.indexCount + (sub.topology == kPrimitiveTriangleStrip ? 1 : 0) < kDynamicBatchMaxIndices &&
            !(node.transformType & 4) && IsDynamicBatchable(mesh, filled, sub.vertexCount))
        {
            vertices = sub.vertexCount;
            indices = sub.indexCount + (sub.topology == kPrimitiveTriangleStrip ? 1 : 0);
            for (; end < run.count; ++end)
            {
                const BatchRenderNode& next = nodes[run.entries[end].nodeIndex];
                if (next.staticBatch || (next.transformType & 4) || !next.mesh)
                    break;
                if (next.mesh->vertexCount == 0)
                    continue; // taken along, contributes nothing
                const RenderNodeMesh& m = *next.mesh;
                const RenderNodeSubMesh s = GetRenderNodeSubMesh(m, run.entries[end].subMesh);
                const uint32_t addIndices = s.indexCount + (s.topology == kPrimitiveTriangleStrip ? 3 : 0);
                if (s.topology != sub.topology || !m.indexData || !IsDynamicBatchable(m, filled, s.vertexCount) ||
                    vertices + s.vertexCount > kDynamicBatchMaxVertices ||
                    indices + addIndices > kDynamicBatchMaxIndices ||
                    !HaveSameTexcoordFormats(m, filled, mesh.layout) ||
                    (filled & MeshChannels(m)) != (filled & channels))
                    break;
                vertices += s.vertexCount;
                indices += addIndices;
            }
        }
        if (end - i > 1 && vertices != 0 && indices != 0)
            DrawDynamicBatch(device, nodes, run.entries + i, end - i, channelMask, filled & channels, mesh.layout,
                             sub.topology);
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

namespace
{
// Entries looked at per chunk, nodes per job.
constexpr uint32_t kDynamicBatchChunkEntries = 88;
constexpr uint32_t kDynamicBatchJobNodes = 64;

// One node of a job: what its vertices and indices are written from.
struct DynamicBatchNode
{
    uint32_t flags = 0;
    Matrix4x4f world;
    BatchVertexDataDesc vertexData;
    const uint16_t* indices = nullptr; // null: the sub-mesh starts beyond the index data
    uint32_t firstVertex = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
};

struct DynamicBatchJobData
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t startVertex = 0; // where the job's vertices start in the chunk
    uint32_t channelMask = 0;
    uint32_t nodeCount = 0;
    uint32_t stride = 0;
    uint32_t firstNode = 0; // into the block's nodes
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
};

// What the jobs of one draw share; it starts with the jobs' entries, as the
// geometry-job scheduling wants, and is freed once they are done.
struct DynamicBatchBlock
{
    GeometryJobEntry entries[kDynamicBatchChunkEntries];
    DynamicBatchJobData jobs[kDynamicBatchChunkEntries];
    DynamicBatchNode nodes[kDynamicBatchChunkEntries];
    BatchVertexLayout output;
};

void DynamicBatchJob(void* data, unsigned index)
{
    DynamicBatchBlock& block = *static_cast<DynamicBatchBlock*>(data);
    const GeometryJobEntry& entry = block.entries[index];
    const DynamicBatchJobData& job = block.jobs[index];
    if (!entry.vertices || !entry.indices)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(entry.vertices);
    uint16_t* indices = entry.indices;
    const bool strip = job.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    uint32_t base = job.startVertex;
    for (uint32_t n = 0; n < job.nodeCount; ++n)
    {
        const DynamicBatchNode& node = block.nodes[job.firstNode + n];
        const uint16_t* source = node.indices;
        uint32_t count = node.indexCount;
        if (job.topology == kPrimitiveQuads && source)
        {
            // Each quad (a, b, c, d) as the triangles (a, b, c) and (a, c, d).
            const uint32_t quads = count / 4;
            quadIndices.resize_uninitialized(size_t(quads) * 6);
            for (uint32_t q = 0; q < quads; ++q)
            {
                const uint16_t* i = source + q * 4;
                const uint16_t triangles[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
                std::memcpy(&quadIndices[size_t(q) * 6], triangles, sizeof triangles);
            }
            source = quadIndices.data();
            count = quads * 6;
        }
        if (source)
            indices += CopyBatchIndices(indices, source, 0, count, node.firstVertex, base, strip);
        TransformBatchVertices(vertices, node.world, node.vertexData, node.firstVertex, node.vertexCount,
                               job.channelMask, node.flags, block.output);
        base += node.vertexCount;
        vertices += size_t(node.vertexCount) * job.stride;
    }
}

void FreeDynamicBatchJobData(void* data)
{
    DeleteWithLabel(static_cast<DynamicBatchBlock*>(data), kMemTempJobAlloc);
}

// Schedules the jobs collected in `block` and draws their chunk; the block
// is the jobs' from then on.
void DrawDynamicBatchJobs(GfxDevice& device, DynamicBatchBlock* block, int jobCount, int32_t topology,
                          uint32_t channelMask, uint32_t commonMask, VertexDeclaration* declaration,
                          const ShaderPropertySheet* sheet, uint32_t vertexTotal, uint32_t indexTotal)
{
    const uint32_t stride = block->output.stride;
    for (int j = 0; j < jobCount; ++j)
        block->entries[j] = {nullptr, nullptr, block->jobs[j].vertexCount, block->jobs[j].indexCount, stride, 0};
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(DynamicBatchJob, FreeDynamicBatchJobData, nullptr, block, jobCount, topology,
                                          chunk);
    if (sheet)
        device.SetShaderProperties(*sheet);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    const DynamicVBODrawRange range{stride, 0, vertexTotal, 0, indexTotal};
    device.GetDynamicVBO().DrawChunk(chunk, channelMask, commonMask, declaration, &range, 1);
}
} // namespace

BatchVertexLayout MakeBatchVertexLayout(uint32_t channels, const VertexChannelsLayout& formats)
{
    BatchVertexLayout out;
    uint32_t at = 0;
    auto add = [&](int channel, uint8_t format, uint8_t dimension)
    {
        out.layout.channels[channel] = ChannelInfo{0, uint8_t(at), format, dimension};
        at += uint32_t(dimension) * (format < kVertexFormatCount ? kFormatSizes[format] : 0);
    };
    add(kShaderChannelVertex, kVertexFormatFloat, 3);
    if (channels & (1u << kShaderChannelNormal))
        add(kShaderChannelNormal, kVertexFormatFloat, 3);
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if (!(channels & (1u << channel)))
            continue;
        const ChannelInfo& c = formats.channels[channel];
        if (c.dimension != 0)
            add(channel, c.format, c.dimension);
        else if (channel == kShaderChannelColor)
            add(channel, kVertexFormatColor, 4);
        else
            add(channel, kVertexFormatFloat, 2);
    }
    if (channels & (1u << kShaderChannelTangent))
        add(kShaderChannelTangent, kVertexFormatFloat, 4);
    out.stride = at;
    return out;
}

void GetMeshVertexDataDesc(const RenderNodeMesh& mesh, BatchVertexDataDesc& desc, uint32_t& stride)
{
    desc.layout = mesh.layout;
    desc.data = mesh.vertexData;
    desc.vertexCount = mesh.vertexCount;
    desc.stride = mesh.stride;
    stride = mesh.stride;
}

uint32_t TransformBatchVertices(uint8_t* destination, const Matrix4x4f& world, const BatchVertexDataDesc& source,
                                uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t flags,
                                const BatchVertexLayout& output)
{
    if (!destination || !source.data || uint64_t(firstVertex) + vertexCount > source.vertexCount)
        return 0;
    // Normals go through the inverse transpose for non-uniform scale.
    Matrix4x4f normalMatrix = world;
    if (flags & 0x10)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::InvertGeneral(world, inverse))
            normalMatrix = inverse.Transpose();
    }
    const float generatedNormal[3] = {normalMatrix.Get(0, 2), normalMatrix.Get(1, 2), normalMatrix.Get(2, 2)};
    const float generatedTangent[4] = {world.Get(0, 0), world.Get(1, 0), world.Get(2, 0), 1.0f};
    const uint32_t white = 0xFFFFFFFFu;
    const VertexChannelsLayout& in = source.layout;
    const VertexChannelsLayout& out = output.layout;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* src = source.data + size_t(firstVertex + v) * source.stride;
        uint8_t* dst = destination + size_t(v) * output.stride;
        float p[3] = {0, 0, 0}, r[3];
        if (in.channels[kShaderChannelVertex].dimension >= 3)
            std::memcpy(p, src + in.channels[kShaderChannelVertex].offset, 12);
        TransformPoint(world, p, r);
        std::memcpy(dst + out.channels[kShaderChannelVertex].offset, r, 12);
        if ((channelMask & (1u << kShaderChannelNormal)) && out.channels[kShaderChannelNormal].dimension)
        {
            if (in.channels[kShaderChannelNormal].dimension >= 3)
            {
                std::memcpy(p, src + in.channels[kShaderChannelNormal].offset, 12);
                TransformDirection(normalMatrix, p, r);
            }
            else
                std::memcpy(r, generatedNormal, 12);
            std::memcpy(dst + out.channels[kShaderChannelNormal].offset, r, 12);
        }
        for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
        {
            const ChannelInfo& o = out.channels[channel];
            if (!(channelMask & (1u << channel)) || o.dimension == 0)
                continue;
            const ChannelInfo& c = in.channels[channel];
            const uint32_t bytes = uint32_t(o.dimension) * (o.format < kVertexFormatCount ? kFormatSizes[o.format] : 0);
            if (c.dimension != 0)
                std::memcpy(dst + o.offset, src + c.offset, bytes);
            else if (channel == kShaderChannelColor && (flags & 2))
                std::memcpy(dst + o.offset, &white, 4);
            else
                std::memset(dst + o.offset, 0, bytes);
        }
        if ((channelMask & (1u << kShaderChannelTangent)) && out.channels[kShaderChannelTangent].dimension)
        {
            float t[4];
            if (in.channels[kShaderChannelTangent].dimension >= 4)
            {
                std::memcpy(t, src + in.channels[kShaderChannelTangent].offset, 16);
                TransformDirection(world, t, r);
                std::memcpy(t, r, 12);
            }
            else
                std::memcpy(t, generatedTangent, 16);
            std::memcpy(dst + out.channels[kShaderChannelTangent].offset, t, 16);
        }
    }
    return vertexCount;
}

void DrawDynamicBatch(GfxDevice& device, const BatchRenderNode* nodes, const BatchEntry* entries, uint32_t count,
                      uint32_t channelMask, uint32_t commonMask, const VertexChannelsLayout& formats, int32_t topology)
{
    if (count == 0)
        return;
    device.SetBatchingMode(2);
    // Channels the shader needs that the meshes lack and the device fills by default.
    const uint32_t missing = channelMask & ~commonMask & uint32_t(GetGfxCaps().defaultStreamChannels);
    uint32_t fillFlags = 0;
    if (missing & (1u << kShaderChannelNormal))
        fillFlags |= 1;
    if (missing & (1u << kShaderChannelColor))
        fillFlags |= 2;
    if (missing & (1u << kShaderChannelTexCoord0))
        fillFlags |= 4;
    if (missing & (1u << kShaderChannelTangent))
        fillFlags |= 8;
    const uint32_t outputChannels = commonMask | missing | (1u << kShaderChannelVertex);
    const BatchVertexLayout output = MakeBatchVertexLayout(outputChannels, formats);
    VertexDeclaration* declaration = device.GetVertexDeclaration(output.layout);
    const uint32_t budget = std::max<uint32_t>(4000, 32000 / uint32_t(std::max(1, JobQueueWorkerCount())));
    const bool strip = topology == kPrimitiveTriangleStrip;
    const bool quads = topology == kPrimitiveQuads;
    const int32_t drawTopology = quads ? kPrimitiveTriangles : topology;
    const ShaderPropertySheet* sheet = nodes[entries[0].nodeIndex].customProperties;

    for (uint32_t chunkStart = 0; chunkStart < count; chunkStart += kDynamicBatchChunkEntries)
    {
        const uint32_t chunkEnd = std::min(count, chunkStart + kDynamicBatchChunkEntries);
        DynamicBatchBlock* block = nullptr;
        int jobCount = 0;
        bool jobOpen = false;
        uint32_t nodeCount = 0, vertexTotal = 0, indexTotal = 0, batchNodes = 0;
        auto closeJob = [&]()
        {
            if (!jobOpen)
                return;
            jobOpen = false;
            ++jobCount;
        };
        auto draw = [&]()
        {
            closeJob();
            if (block && jobCount > 0 && vertexTotal != 0 && indexTotal != 0)
                DrawDynamicBatchJobs(device, block, jobCount, drawTopology, channelMask, commonMask, declaration, sheet,
                                     vertexTotal, indexTotal);
            else if (block)
                FreeDynamicBatchJobData(block);
            block = nullptr;
            jobCount = 0;
            nodeCount = vertexTotal = indexTotal = batchNodes = 0;
        };
        for (uint32_t e = chunkStart; e < chunkEnd; ++e)
        {
            const BatchRenderNode& node = nodes[entries[e].nodeIndex];
            const RenderNodeMesh* mesh = node.mesh;
            if (!mesh || mesh->vertexCount == 0)
                continue;
            const RenderNodeSubMesh sub = GetRenderNodeSubMesh(*mesh, entries[e].subMesh);
            auto costOf = [&]()
            {
                if (strip)
                    return ((sub.indexCount + 1) & ~1u) + (batchNodes > 0 ? 2u : 0u);
                if (quads)
                    return sub.indexCount / 4 * 6;
                return sub.indexCount;
            };
            uint32_t cost = costOf();
            if ((indexTotal + cost) / 256 > 124)
            {
                draw();
                cost = costOf();
            }
            if (!block)
            {
                block = NewWithLabel(DynamicBatchBlock, kMemTempJobAlloc);
                block->output = output;
            }
            if (!jobOpen)
            {
                jobOpen = true;
                block->jobs[jobCount] =
                    DynamicBatchJobData{topology, vertexTotal, channelMask, 0, output.stride, nodeCount, 0, 0};
            }
            DynamicBatchNode& n = block->nodes[nodeCount++];
            n.flags = fillFlags | ((channelMask & (1u << kShaderChannelNormal)) && (node.transformType & 2) ? 0x10 : 0);
            n.world = node.worldMatrix;
            uint32_t sourceStride = 0;
            GetMeshVertexDataDesc(*mesh, n.vertexData, sourceStride);
            n.indices =
                mesh->indexData && sub.firstByte / 2 < mesh->indexCount ? mesh->indexData + sub.firstByte / 2 : nullptr;
            n.firstVertex = sub.firstVertex;
            n.indexCount = n.indices ? std::min(sub.indexCount, mesh->indexCount - sub.firstByte / 2) : 0;
            n.vertexCount = sub.vertexCount;
            DynamicBatchJobData& job = block->jobs[jobCount];
            ++job.nodeCount;
            job.vertexCount += n.vertexCount;
            job.indexCount += cost;
            vertexTotal += n.vertexCount;
            indexTotal += cost;
            ++batchNodes;
            if (job.indexCount >= budget || job.nodeCount >= kDynamicBatchJobNodes)
            {
                closeJob();
                // A strip joins its nodes through the indices written before: one job a draw.
                if (strip)
                    draw();
            }
        }
        draw();
    }
    device.SetBatchingMode(0);
}

bool HaveSameTexcoordFormats(const RenderNodeMesh& mesh, uint32_t channelMask, const VertexChannelsLayout& formats)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const ChannelInfo& a = mesh.layout.channels[channel];
        const ChannelInfo& b = formats.channels[channel];
        if (a.format != b.format || a.dimension != b.dimension)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- batched geometry

bool GfxDevice::BeginBatchedGeometry(uint32_t channelMask, const VertexChannelsLayout& layout, uint32_t stride,
                                     VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                                     int32_t topology)
{
    BatchedGeometry& b = m_BatchedGeometry;
    b = BatchedGeometry();
    b.startTicks = GetMonotonicTicks();
    b.channelMask = channelMask;
    b.layout = layout;
    b.stride = stride;
    b.declaration = declaration;
    b.maxVertices = maxVertices;
    b.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    b.quads = topology == kPrimitiveQuads;
    b.topology = b.quads ? kPrimitiveTriangles : topology;
    if (stride == 0 || maxVertices == 0)
        return false;
    DynamicVBO& vbo = GetDynamicVBO();
    if (!vbo.GetChunk(stride, maxVertices, b.maxIndices, b.topology, b.chunk) || !b.chunk.vertices ||
        (b.maxIndices != 0 && !b.chunk.indices))
        return false;
    b.vertices = static_cast<uint8_t*>(b.chunk.vertices);
    b.indices = b.chunk.indices;
    b.active = true;
    return true;
}

void GfxDevice::AddBatchedGeometry(const Matrix4x4f& transform, const BatchVertexDataDesc& vertexData,
                                   uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t indexCount, uint32_t copyFlags)
{
    BatchedGeometry& b = m_BatchedGeometry;
    if (!b.active)
        return;
    const bool strip = b.topology == kPrimitiveTriangleStrip;
    // What this mesh writes: quads as two triangles each, a strip after the
    // first mesh two joining indices more and an odd strip one.
    dynamic_array<uint16_t> rewritten(kMemTempAlloc);
    const uint16_t* source = indices;
    uint32_t count = indexCount;
    if (b.quads && indices)
    {
        const uint32_t n = indexCount / 4;
        rewritten.resize_uninitialized(size_t(n) * 6);
        for (uint32_t q = 0; q < n; ++q)
        {
            const uint16_t* i = indices + q * 4;
            const uint16_t triangles[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
            std::memcpy(&rewritten[size_t(q) * 6], triangles, sizeof triangles);
        }
        source = rewritten.data();
        count = n * 6;
    }
    const uint32_t cost = count + (strip ? (b.meshes > 0 ? 2 : 0) + (count & 1) : 0);
    // Geometry the chunk cannot take is left out rather than written past it.
    if (uint64_t(b.verticesWritten) + vertexCount > b.maxVertices || uint64_t(b.indicesWritten) + cost > b.maxIndices)
        return;
    BatchVertexLayout output;
    output.layout = b.layout;
    output.stride = b.stride;
    if (TransformBatchVertices(b.vertices, transform, vertexData, firstVertex, vertexCount, b.channelMask, copyFlags,
                               output) != vertexCount)
        return;
    const uint32_t written = CopyBatchIndices(b.indices, source, 0, count, firstVertex, b.verticesWritten, strip);
    b.indices += written;
    b.indicesWritten += written;
    b.vertices += size_t(vertexCount) * b.stride;
    b.verticesWritten += vertexCount;
    ++b.meshes;
}

void GfxDevice::EndBatchedGeometry(uint32_t transformType)
{
    BatchedGeometry& b = m_BatchedGeometry;
    if (!b.active)
        return;
    b.active = false;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(b.chunk, b.verticesWritten, b.indicesWritten);
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo.DrawChunk(b.chunk, b.channelMask, b.channelMask, b.declaration, nullptr, 0);
    ++m_Stats.dynamicBatches;
    m_Stats.dynamicBatchedPrimitives += GfxDeviceFrameStats::PrimitiveCount(b.topology, b.indicesWritten);
    m_Stats.dynamicBatchedVertices += b.verticesWritten;
    m_Stats.dynamicBatchedMeshes += b.meshes;
    m_Stats.dynamicBatchingTime += TicksToNanoseconds(GetMonotonicTicks() - b.startTicks);
    b.chunk = DynamicVBOChunkHandle();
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

uint32_t CopyBatchIndices(uint16_t* destination, const uint16_t* source, uint32_t sourceByteOffset, uint32_t count,
                          uint32_t firstVertex, uint32_t baseVertex, bool strip)
{
    if (count == 0 || !destination || !source)
        return 0;
    source = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(source) + sourceByteOffset);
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

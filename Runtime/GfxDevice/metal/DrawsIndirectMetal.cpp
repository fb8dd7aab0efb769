// The Metal device's draws without vertex buffers (the vertex program makes
// its vertices from their ids) and its indirect draws, whose counts lie in a
// buffer: a vertex buffer's for procedural geometry, a compute buffer's
// (after its 4-byte counter) for procedural geometry and mesh ranges. The
// GPU reads them when the command runs where the device's family supports
// it (family 3); elsewhere they are read from the buffer's contents on the
// CPU as they stand when the draw is encoded.
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/LogReport.h"

#include <cstdio>
#include <cstring>

namespace mtl = plat::mtl;

namespace
{
constexpr uint32_t kCounterBytes = 4;

bool ArgumentsInside(uint64_t offset, uint64_t bytes, uint64_t size)
{
    return offset % 4 == 0 && offset + bytes <= size;
}

void ReportOutside(const char* what)
{
    char message[160];
    std::snprintf(message, sizeof(message), "%s arguments lie outside the buffer or are not 4-byte aligned", what);
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

bool GfxDeviceMetal::PrepareProcedural()
{
    // No streams: every channel the vertex program reads gets (0, 0, 0, 1).
    const uint32_t noStrides[1] = {};
    return PrepareDraw(VertexChannelsLayout{}, noStrides, 0);
}

BufferMetal* GfxDeviceMetal::IndirectArguments(ComputeBufferID id, uint32_t offset, uint32_t bytes, const char* what)
{
    BufferMetal* args = FindComputeBuffer(id);
    if (!args)
        return nullptr;
    if (!ArgumentsInside(offset, bytes, args->GetSize()))
    {
        ReportOutside(what);
        return nullptr;
    }
    return args;
}

void GfxDeviceMetal::DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount)
{
    if (vertexCount == 0 || topology == kPrimitiveQuads || !PrepareProcedural())
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    const uint32_t instances = instanceCount ? instanceCount : 1;
    DrawStereo(
        [&](uint32_t shift)
        {
            e->drawPrimitives(PrimitiveOf(topology), 0, vertexCount, instances << shift);
            // As on OpenGL ES, procedural vertices count as primitives
            // whatever the topology.
            CountDraw(kPrimitivePoints, vertexCount, vertexCount, instances << shift, true);
        });
}

void GfxDeviceMetal::DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount,
                                             uint32_t instanceCount, int firstIndex)
{
    if (!indexBuffer || indexCount == 0 || topology == kPrimitiveQuads || firstIndex < 0)
        return;
    std::shared_ptr<mtl::Buffer> ib = UseBuffer(indexBuffer);
    if (!ib || (uint64_t(firstIndex) + indexCount) * 2 > ib->length() || !PrepareProcedural())
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    const uint32_t instances = instanceCount ? instanceCount : 1;
    DrawStereo(
        [&](uint32_t shift)
        {
            e->drawIndexedPrimitives(PrimitiveOf(topology), indexCount, mtl::kIndexTypeUInt16, ib,
                                     size_t(firstIndex) * 2, instances << shift, 0);
            CountDraw(topology, indexCount, indexCount, instances << shift, true);
        });
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset)
{
    if (!argsBuffer || topology == kPrimitiveQuads)
        return;
    // Vertex count, instance count, first vertex, first instance.
    std::shared_ptr<mtl::Buffer> args = UseBuffer(argsBuffer);
    if (!ArgumentsInside(argsOffset, 16, args->length()))
    {
        ReportOutside("DrawNullGeometryIndirect");
        return;
    }
    if (!PrepareProcedural())
        return;
    if (m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1))
        m_Encoder->drawPrimitives(PrimitiveOf(topology), args, argsOffset);
    else
    {
        uint32_t counts[4];
        std::memcpy(counts, static_cast<const uint8_t*>(args->contents()) + argsOffset, sizeof counts);
        if (counts[0] && counts[1])
            m_Encoder->drawPrimitives(PrimitiveOf(topology), counts[2], counts[0], counts[1], counts[3]);
    }
}

void GfxDeviceMetal::DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset)
{
    if (topology == kPrimitiveQuads)
        return;
    BufferMetal* args = IndirectArguments(arguments, offset, 16, "DrawProceduralIndirect");
    if (!args || !PrepareProcedural())
        return;
    if (m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1))
    {
        m_Encoder->drawPrimitives(PrimitiveOf(topology), args->Use(),
                                  size_t(args->storage.offset) + kCounterBytes + offset);
    }
    else
    {
        uint32_t counts[4];
        std::memcpy(counts, args->DataContents() + offset, sizeof counts);
        if (counts[0] && counts[1])
            m_Encoder->drawPrimitives(PrimitiveOf(topology), counts[2], counts[0], counts[1], counts[3]);
    }
}

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                         const DrawBuffersRange& range, VertexDeclaration* declaration,
                                         ComputeBufferID arguments, uint32_t offset)
{
    // Mesh ranges with indices read five counts (index count, instance
    // count, first index, base vertex, first instance), the others four.
    const bool indexed = indexBuffer != nullptr && range.indexCount > 0;
    if (!declaration || range.topology == kPrimitiveQuads || streamCount < 0 || streamCount > 8)
        return;
    BufferMetal* args = IndirectArguments(arguments, offset, indexed ? 20 : 16, "DrawMeshInstancedIndirect");
    if (!args)
        return;
    uint32_t strides[8] = {};
    for (int s = 0; s < streamCount; ++s)
        strides[s] = streams[s].stride;
    if (!PrepareDraw(declaration->layout, strides, streamCount))
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    for (int s = 0; s < streamCount && s < 4; ++s)
        if (std::shared_ptr<mtl::Buffer> b = UseBuffer(streams[s].buffer))
            e->setVertexBuffer(b, streams[s].offset, m_FirstStreamBuffer + uint32_t(s));
    std::shared_ptr<mtl::Buffer> ib = indexed ? UseBuffer(indexBuffer) : nullptr;
    const size_t at = size_t(args->storage.offset) + kCounterBytes + offset;
    if (m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1))
    {
        if (indexed)
            e->drawIndexedPrimitives(PrimitiveOf(range.topology), mtl::kIndexTypeUInt16, ib, 0, args->Use(), at);
        else
            e->drawPrimitives(PrimitiveOf(range.topology), args->Use(), at);
        return;
    }
    uint32_t counts[5] = {};
    std::memcpy(counts, args->storage.contents + at, indexed ? 20 : 16);
    if (!counts[0] || !counts[1])
        return;
    if (indexed)
    {
        // The first index and the count must stay inside the index buffer.
        if ((uint64_t(counts[2]) + counts[0]) * 2 <= ib->length())
            e->drawIndexedPrimitives(PrimitiveOf(range.topology), counts[0], mtl::kIndexTypeUInt16, ib,
                                     size_t(counts[2]) * 2, counts[1], int32_t(counts[3]), counts[4]);
    }
    else
        e->drawPrimitives(PrimitiveOf(range.topology), counts[2], counts[0], counts[1], counts[3]);
}

// Sections: grouping the nodes, the draws.
#include "Runtime/GfxDevice/InstancedDraw.h"

#include <cstddef>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Compares what a shared draw takes from its first node. Matrix and colour are left out, as they
// travel in the instance records.
bool SameGeometry(const InstancedNodeDraw& a, const InstancedNodeDraw& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || !(a.layout == b.layout) ||
        a.range.topology != b.range.topology || a.range.firstIndexByte != b.range.firstIndexByte ||
        a.range.indexCount != b.range.indexCount || a.range.firstVertex != b.range.firstVertex ||
        a.range.vertexCount != b.range.vertexCount)
        return false;
    // Slots from streamCount upward may hold leftovers and aren't compared.
    for (int s = 0; s < a.streamCount; ++s)
        if (a.streams[s].buffer != b.streams[s].buffer || a.streams[s].stride != b.streams[s].stride ||
            a.streams[s].offset != b.streams[s].offset)
            return false;
    return true;
}

// One draw of the call: its geometry and its slice of the instance records.
struct InstancedGroup
{
    // Copy of the run's first node; its matrix and colour go unused in the draw.
    InstancedNodeDraw geometry;
    uint32_t firstInstance;
    uint32_t instanceCount;
};
} // namespace

uint32_t DrawInstancedRenderNodes(GfxDevice& device, uint32_t count, uint32_t channelMask, InstancedNodeFill fill,
                                  const void* user)
{
    if (count == 0 || !fill)
        return 0;
    dynamic_array<InstanceRecord> records(kMemTempAlloc);
    dynamic_array<InstancedGroup> groups(kMemTempAlloc);
    records.reserve(count);
    // Reused for all entries, so a field the callback leaves alone keeps the previous entry's
    // value.
    InstancedNodeDraw node;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A declined entry adds no record and doesn't break the run around it. The stream limit
        // leaves room for the instance stream below.
        if (!fill(user, i, channelMask, node) || node.streamCount < 0 || node.streamCount > 4)
            continue;
        // Only the last group is compared, so geometries A, B, A make three draws. 2000 equal
        // nodes split into 1023 and 977.
        if (groups.empty() || groups.back().instanceCount >= kMaxInstancesPerDraw ||
            !SameGeometry(groups.back().geometry, node))
            groups.push_back({node, uint32_t(records.size()), 0});
        ++groups.back().instanceCount;
        InstanceRecord& r = records.emplace_back();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                r.rows[row][column] = node.objectToWorld.Get(row, column);
        r.color = node.color;
    }
    if (records.empty())
        return 0;
    GfxBuffer* instances = device.UploadInstanceData(records.data(), uint32_t(records.size() * sizeof(InstanceRecord)));
    if (!instances)
        return 0;
    // The records already hold each object-to-world matrix, so the device's own must add nothing.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    for (const InstancedGroup& g : groups)
    {
        // Up to four streams of the mesh plus the instance records.
        VertexStreamSource streams[5];
        const int own = g.geometry.streamCount;
        for (int s = 0; s < own; ++s)
            streams[s] = g.geometry.streams[s];
        // The offset selects the group's slice of the shared upload: with 52 byte records, a group
        // starting at instance 1023 begins at byte 53196.
        streams[own] = {instances, uint32_t(sizeof(InstanceRecord)),
                        uint32_t(g.firstInstance * sizeof(InstanceRecord))};
        VertexChannelsLayout layout = g.geometry.layout;
        const auto put = [&](int channel, uint32_t offset, uint8_t format, uint8_t dimension) {
            layout.channels[channel] = {uint8_t(own), uint8_t(offset), format, dimension};
        };
        // These replace the mesh's own texture coordinates 1 to 3 and colour in the copied layout.
        // Offsets run 0, 16, 32, 48 and must fit in a uint8_t.
        put(kShaderChannelTexCoord1, offsetof(InstanceRecord, rows[0]), kVertexFormatFloat, 4);
        put(kShaderChannelTexCoord2, offsetof(InstanceRecord, rows[1]), kVertexFormatFloat, 4);
        put(kShaderChannelTexCoord3, offsetof(InstanceRecord, rows[2]), kVertexFormatFloat, 4);
        put(kShaderChannelColor, offsetof(InstanceRecord, color), kVertexFormatColor, 4);
        DrawBuffersRange range = g.geometry.range;
        range.instanceCount = g.instanceCount;
        device.DrawBuffersInstanced(g.geometry.indexBuffer, streams, own + 1, range,
                                    device.GetVertexDeclaration(layout), kInstanceRecordChannels);
    }
    return uint32_t(groups.size());
}

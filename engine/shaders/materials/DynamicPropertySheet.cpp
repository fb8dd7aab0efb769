/*
 * Queues float, vector and matrix values and later merges them into a property sheet whose names
 * and descriptors lie grouped by kind. Value bytes enter the value buffer at once; a name and a
 * descriptor with their byte offset wait in the pending list until FlushPendingProperties shifts
 * the ranges and fills the gaps. The flush must therefore come before the sheet goes to the
 * device. BuiltinOverrideScope follows that path: it sets device builtins directly, queues the
 * same values, and its Apply flushes, hands over and clears.
 */
#include "engine/shaders/materials/DynamicPropertySheet.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"

uint32_t DynamicPropertySheet::AppendValueBytes(const void* bytes, uint32_t size)
{
    // The offset is taken before the resize and the address after it, because growing may move the
    // buffer.
    const size_t offset = m_Values.size();
    m_Values.resize_uninitialized(offset + size);
    std::memcpy(m_Values.data() + offset, bytes, size);
    return uint32_t(offset);
}

bool DynamicPropertySheet::QueueProperty(Kind kind, FastPropertyName name, uint32_t descriptor)
{
    if (kind != kFloat && kind != kVector && kind != kMatrix)
        return false;
    m_Pending.push_back(Pending{int32_t(kind), name.index, descriptor});
    return true;
}

namespace
{
// Offsets live in the descriptor's low 20 bits; a sheet past that cannot
// address a new value.
bool FitsOffset(size_t offset, size_t size)
{
    // With a 20-bit mask the limit is 1,048,576 bytes, so the last 16-byte vector that fits starts
    // at 1,048,560.
    return offset + size <= size_t(ShaderPropertySheet::kOffsetMask) + 1;
}
} // namespace

void DynamicPropertySheet::QueueFloat(FastPropertyName name, float value)
{
    if (!FitsOffset(m_Values.size(), sizeof value))
    {
        ErrorString("Per-draw property sheet is full; property dropped");
        return;
    }
    const uint32_t offset = AppendValueBytes(&value, sizeof value);
    // The descriptor joins the byte offset with an element count of 1 in the bits above it.
    QueueProperty(kFloat, name, offset | (1u << kArraySizeShift));
}

void DynamicPropertySheet::QueueVector(FastPropertyName name, const float value[4])
{
    if (!FitsOffset(m_Values.size(), 16))
    {
        ErrorString("Per-draw property sheet is full; property dropped");
        return;
    }
    const uint32_t offset = AppendValueBytes(value, 16);
    QueueProperty(kVector, name, offset | (1u << kArraySizeShift));
}

void DynamicPropertySheet::SetVector(DynamicPropertySheet& sheet, FastPropertyName name, const float value[4],
                                     uint32_t flags)
{
    sheet.SetVectorRecorded(name, value, flags);
}

void DynamicPropertySheet::SetVectorRecorded(FastPropertyName name, const float value[4], uint32_t flags)
{
    const bool colour = (flags & kFlagGammaColor) != 0;
    const bool linear = QueryShaderColorSpace() == 1;
    auto write = [&](uint32_t& descriptor)
    {
        if (colour)
            descriptor |= kGammaBit;
        float v[4] = {value[0], value[1], value[2], value[3]};
        // The mark on the descriptor decides, not this call's flag: a property marked earlier is
        // converted even when the caller passes no colour flag.
        if ((descriptor & kGammaBit) && linear)
            for (int c = 0; c < 3; ++c)
                v[c] = GammaToLinearSpace(v[c]);
        std::memcpy(m_Values.data() + (descriptor & kOffsetMask), v, 16);
    };
    if (!(flags & kFlagAlwaysAdd))
    {
        const int32_t found = FindPropertyIndex(name, kVector);
        if (found >= 0)
        {
            write(m_Descriptors[size_t(found)]);
            return;
        }
        // A value queued before the last flush: a second record of the same
        // name would leave this value behind the first one's.
        for (Pending& p : m_Pending)
            if (p.kind == kVector && p.name == name.index)
            {
                write(p.descriptor);
                return;
            }
    }
    if (!FitsOffset(m_Values.size(), 16))
    {
        ErrorString("Per-draw property sheet is full; property dropped");
        return;
    }
    // The raw value only reserves the 16 bytes; write() then replaces them with the converted
    // value and may add the gamma mark, so it must run before the descriptor is copied into the
    // queue.
    uint32_t descriptor = AppendValueBytes(value, 16) | (1u << kArraySizeShift);
    write(descriptor);
    QueueProperty(kVector, name, descriptor);
}

void DynamicPropertySheet::QueueMatrix(FastPropertyName name, const float value[16])
{
    if (!FitsOffset(m_Values.size(), 64))
    {
        ErrorString("Per-draw property sheet is full; property dropped");
        return;
    }
    const uint32_t offset = AppendValueBytes(value, 64);
    QueueProperty(kMatrix, name, offset | (1u << kArraySizeShift));
}

void DynamicPropertySheet::FlushPendingProperties()
{
    if (m_Pending.empty())
        return;

    int32_t pending[kKindCount] = {};
    for (const Pending& p : m_Pending)
        ++pending[p.kind];

    int32_t oldStart[kKindCount];
    int32_t oldCount[kKindCount];
    for (int k = 0; k < kKindCount; ++k)
    {
        oldStart[k] = m_Starts[k];
        oldCount[k] = m_Starts[k + 1] - m_Starts[k];
    }
    const size_t newSize = size_t(m_Starts[kKindCount]) + m_Pending.size();
    m_Names.resize_uninitialized(newSize);
    m_Descriptors.resize_uninitialized(newSize);

    int32_t newStart[kKindCount + 1];
    newStart[0] = 0;
    // Example with three kinds holding 2, 3 and 1 entries and 1, 2 and 0 pending: the old starts
    // 0, 2, 5 become 0, 3, 8 and the new total is 9.
    for (int k = 0; k < kKindCount; ++k)
        newStart[k + 1] = newStart[k] + oldCount[k] + pending[k];

    // From the last kind down, so that no range is overwritten before it
    // moved; each range only ever moves toward the end, hence the backward
    // copy. Kind 0 stays where it is.
    for (int k = kKindCount - 1; k >= 1; --k)
    {
        if (newStart[k] == oldStart[k] || oldCount[k] == 0)
            continue;
        // In that example kind 1 moves from 2..4 to 3..5. Copying 2 to 3 first would destroy entry
        // 3 before it was read.
        for (int32_t i = oldCount[k] - 1; i >= 0; --i)
        {
            m_Names[size_t(newStart[k] + i)] = m_Names[size_t(oldStart[k] + i)];
            m_Descriptors[size_t(newStart[k] + i)] = m_Descriptors[size_t(oldStart[k] + i)];
        }
    }

    int32_t insertAt[kKindCount];
    for (int k = 0; k < kKindCount; ++k)
    {
        // New entries go behind the old ones of their kind: in the example at 2 for kind 0 and at
        // 6 for kind 1.
        insertAt[k] = newStart[k] + oldCount[k];
        m_Starts[k] = newStart[k];
    }
    m_Starts[kKindCount] = newStart[kKindCount];

    for (const Pending& p : m_Pending)
    {
        const size_t at = size_t(insertAt[p.kind]++);
        m_Names[at] = p.name;
        m_Descriptors[at] = p.descriptor;
    }
    m_Pending.clear();
}

bool BuiltinOverrideScope::SetBuiltinVector(FastPropertyName name, const Vector4f& value)
{
    const uint32_t id = uint32_t(name.index);
    // An index of -1 has every bit set once unsigned, so it is refused by itself before the kind
    // bits are compared.
    if (name.index == -1 || (id & kPropertyNameKindMask) != kPropertyNameVectorBit)
        return false;
    const int32_t index = int32_t(id & ~kPropertyNameKindMask);
    if (index >= kBuiltinVectorParamCount)
        return false;
    m_Device.SetBuiltinVectorParam(index, value);
    const float v[4] = {value.x, value.y, value.z, value.w};
    m_Sheet.QueueVector(name, v);
    return true;
}

void BuiltinOverrideScope::Apply()
{
    if (!m_Sheet.HasDynamicProperties() && m_Sheet.GetEntryCount() == 0)
        return;
    // Queued values are not yet in the name and descriptor arrays, so the device would miss them
    // without this flush.
    m_Sheet.FlushPendingProperties();
    m_Device.ApplyShaderProperties(m_Sheet);
    m_Sheet.Clear(true);
}

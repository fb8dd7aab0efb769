#include "engine/animation/clips/PackedBitVector.h"

#include <algorithm>
#include <cmath>

namespace
{
void WriteBits(dynamic_array<uint8_t>& data, uint64_t& bitPos, uint32_t value, int bits)
{
    for (int b = 0; b < bits; ++b, ++bitPos)
    {
        if (bitPos / 8 >= data.size())
            data.push_back(0);
        if (value & (1u << b))
            data[bitPos / 8] |= uint8_t(1u << (bitPos % 8));
    }
}

uint32_t ReadBits(const dynamic_array<uint8_t>& data, uint64_t& bitPos, int bits)
{
    uint32_t v = 0;
    for (int b = 0; b < bits; ++b, ++bitPos)
        if (data[bitPos / 8] & (1u << (bitPos % 8)))
            v |= 1u << b;
    return v;
}

bool Holds(const dynamic_array<uint8_t>& data, uint64_t items, int bits)
{
    return (items * uint64_t(bits) + 7) / 8 <= data.size();
}
} // namespace

void PackedIntVector::Pack(const uint32_t* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    m_NumItems = count;
    m_BitSize = uint8_t(bits);
    m_Data.clear();
    uint64_t pos = 0;
    for (uint32_t i = 0; i < count && bits > 0; ++i)
        WriteBits(m_Data, pos, values[i], bits);
}

bool PackedIntVector::Unpack(dynamic_array<uint32_t>& out) const
{
    out.clear();
    if (m_BitSize > 32 || !Holds(m_Data, m_NumItems, m_BitSize))
        return false;
    out.resize_initialized(m_NumItems, 0u);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < m_NumItems && m_BitSize > 0; ++i)
        out[i] = ReadBits(m_Data, pos, m_BitSize);
    return true;
}

void PackedFloatVector::Pack(const float* values, uint32_t count, int bitSize)
{
    float lo = count ? values[0] : 0.0f, hi = lo;
    for (uint32_t i = 0; i < count; ++i)
    {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    m_NumItems = count;
    m_Start = lo;
    m_Range = hi - lo;
    m_Data.clear();
    if (m_Range == 0.0f)
    {
        m_BitSize = 0;
        return;
    }
    const int bits = std::clamp(bitSize, 1, 24);
    m_BitSize = uint8_t(bits);
    const double maxQ = double((1u << bits) - 1);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const double q = std::round(double(values[i] - m_Start) / double(m_Range) * maxQ);
        WriteBits(m_Data, pos, uint32_t(std::clamp(q, 0.0, maxQ)), bits);
    }
}

bool PackedFloatVector::Unpack(dynamic_array<float>& out) const
{
    out.clear();
    if (m_BitSize > 24 || !Holds(m_Data, m_NumItems, m_BitSize))
        return false;
    out.resize_initialized(m_NumItems, m_Start);
    if (m_BitSize == 0)
        return true;
    const float maxQ = float((1u << m_BitSize) - 1);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = m_Start + float(ReadBits(m_Data, pos, m_BitSize)) * m_Range / maxQ;
    return true;
}

void PackedQuatVector::Pack(const Quaternionf* values, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    uint64_t pos = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float c[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(c[k]) > std::fabs(c[largest]))
                largest = k;
        WriteBits(m_Data, pos, uint32_t(largest + (c[largest] < 0 ? 4 : 0)), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            const double maxQ = double((1u << bits) - 1);
            const double unit = std::clamp((double(c[k]) + 1.0) / 2.0, 0.0, 1.0);
            WriteBits(m_Data, pos, uint32_t(std::floor(unit * maxQ)), bits);
        }
    }
}

bool PackedQuatVector::Unpack(dynamic_array<Quaternionf>& out) const
{
    out.clear();
    if (!Holds(m_Data, m_NumItems, 32))
        return false;
    out.resize_uninitialized(m_NumItems);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t head = ReadBits(m_Data, pos, 3);
        const int largest = int(head & 3);
        float c[4];
        float sum = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            const float half = float((1u << bits) - 1) / 2.0f;
            c[k] = float(ReadBits(m_Data, pos, bits)) / half - 1.0f;
            sum += c[k] * c[k];
        }
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (head & 4)
            c[largest] = -c[largest];
        out[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
    return true;
}

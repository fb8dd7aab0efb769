// Vertex storage.
//
//   1. channel tables and layout helpers
//   2. VertexData life cycle, layout and resize
//   3. channel copy with format conversion
//   4. endian swap and the stored form
#include "engine/meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"

// ---- 1. channel tables and layout helpers

const VertexFormatDimension kDefaultChannelFormats[kShaderChannelCount] = {
    MakeFormatDimension(kVertexFormatFloat, 3), MakeFormatDimension(kVertexFormatFloat, 3),
    MakeFormatDimension(kVertexFormatColor, 4), MakeFormatDimension(kVertexFormatFloat, 2),
    MakeFormatDimension(kVertexFormatFloat, 2), MakeFormatDimension(kVertexFormatFloat, 2),
    MakeFormatDimension(kVertexFormatFloat, 2), MakeFormatDimension(kVertexFormatFloat, 4)};

const char* const kShaderChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                              "uv2",      "uv3",     "uv4",    "tangents"};

bool VertexChannelsLayoutLess::operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
{
    static_assert(sizeof(VertexChannelsLayout) == 32, "a layout is 32 bytes");
    return memcmp(&a, &b, sizeof(VertexChannelsLayout)) < 0;
}

void GetFormatTable(const VertexChannelsLayout& layout, VertexFormatDimension out[kShaderChannelCount])
{
    for (int i = 0; i < kShaderChannelCount; ++i)
        out[i] = MakeFormatDimension(layout.channels[i].format, layout.channels[i].dimension);
}

uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexFormatDimension* table, uint8_t* offsets)
{
    uint32_t stride = 0;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= channelMask; ++i)
    {
        if (!(channelMask & (1u << i)))
            continue;
        if (offsets)
            offsets[i] = static_cast<uint8_t>(stride);
        stride += VertexFormatSize(FormatOf(table[i])) * DimensionOf(table[i]);
    }
    return stride;
}

uint32_t BuildMixedChannelLayout(uint32_t flagMask, const VertexFormatDimension* tableA, uint32_t channelMask,
                                 const VertexFormatDimension* tableB, ChannelInfo* out)
{
    uint32_t all = flagMask | channelMask;
    uint32_t stride = 0;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= all; ++i)
    {
        if (!(all & (1u << i)))
            continue;
        VertexFormatDimension fd = (flagMask & (1u << i)) ? tableA[i] : tableB[i];
        out[i].stream = 0;
        out[i].offset = static_cast<uint8_t>(stride);
        out[i].format = static_cast<uint8_t>(FormatOf(fd));
        out[i].dimension = static_cast<uint8_t>(DimensionOf(fd));
        stride += VertexFormatSize(FormatOf(fd)) * DimensionOf(fd);
    }
    return stride;
}

uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const VertexFormatDimension* table, ChannelInfo* out)
{
    return BuildMixedChannelLayout(0, table, channelMask, table, out);
}

// ---- 2. VertexData life cycle, layout and resize

namespace
{
constexpr uint64_t kSpareBytes = 16;
constexpr size_t kBlockAlignment = 32;

uint8_t* AllocateBlock(uint64_t dataSize)
{
    void* block = ORVEX_MALLOC_ALIGNED(kMemVertexData, static_cast<size_t>(dataSize + kSpareBytes), kBlockAlignment);
    if (block)
        memset(block, 0, static_cast<size_t>(dataSize + kSpareBytes));
    return static_cast<uint8_t*>(block);
}
} // namespace

VertexData::VertexData(const VertexData& source, uint32_t channelMask, MemoryLabel ownerLabel)
    : m_OwnerLabel(ownerLabel)
{
    uint32_t streams[kMaxVertexStreams];
    source.GetStreamMasks(streams);
    VertexFormatDimension formats[kShaderChannelCount];
    GetFormatTable(source.m_Layout, formats);
    ComputeLayout(source.m_VertexCount, source.m_CurrentChannels & channelMask, 0, streams, formats);
    if (!AllocateZeroed(m_DataSize))
        return;
    if (source.m_Data && m_DataSize == source.m_DataSize)
        memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else if (source.m_Data)
        CopyChannels(m_VertexCount, m_CurrentChannels, source, *this);
}

VertexData::~VertexData()
{
    FreeData();
}

void VertexData::FreeData()
{
    if (m_Data && !m_External)
        ORVEX_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_External = false;
}

bool VertexData::AllocateZeroed(uint64_t dataSize)
{
    FreeData();
    m_Data = AllocateBlock(dataSize);
    return m_Data != nullptr;
}

bool VertexData::ReallocateData(uint64_t newSize, uint64_t oldSize)
{
    uint8_t* block = AllocateBlock(newSize);
    if (!block)
    {
        FreeData();
        return false;
    }
    if (m_Data)
        memcpy(block, m_Data, static_cast<size_t>(std::min(oldSize, newSize)));
    FreeData();
    m_Data = block;
    return true;
}

void VertexData::ComputeLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                               const uint32_t streamMasks[kMaxVertexStreams],
                               const VertexFormatDimension formats[kShaderChannelCount])
{
    uint32_t wanted = ((m_CurrentChannels & ~removeMask) | addMask) & kAllShaderChannelsMask;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    m_VertexCount = vertexCount;
    uint64_t end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamInfo& stream = m_Streams[s];
        stream = VertexStreamInfo();
        uint32_t mask = streamMasks[s] & wanted;
        if (!mask)
            continue;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& channel = m_Layout.channels[c];
            if (addMask & (1u << c))
            {
                channel.format = static_cast<uint8_t>(FormatOf(formats[c]));
                channel.dimension = static_cast<uint8_t>(DimensionOf(formats[c]));
            }
            channel.stream = static_cast<uint8_t>(s);
            channel.offset = static_cast<uint8_t>(stride);
            stride += VertexFormatSize(channel.format) * channel.dimension;
        }
        stream.channelMask = mask;
        stream.stride = static_cast<uint8_t>(stride);
        stream.offset = static_cast<uint32_t>((end + 15) & ~uint64_t(15));
        end = stream.offset + uint64_t(stride) * vertexCount;
        m_VertexSize += stride;
        m_CurrentChannels |= mask;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Layout.channels[c] = ChannelInfo();
    m_DataSize = end;
    m_Batchable = IsVertexLayoutBatchable(m_Layout);
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                        const uint32_t streamMasks[kMaxVertexStreams],
                        const VertexFormatDimension formats[kShaderChannelCount])
{
    VertexChannelsLayout oldLayout = m_Layout;
    VertexStreamInfo oldStreams[kMaxVertexStreams];
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    uint32_t oldMask = m_CurrentChannels;
    uint32_t oldCount = m_VertexCount;
    uint64_t oldSize = m_DataSize;
    ComputeLayout(vertexCount, addMask, removeMask, streamMasks, formats);
    if (vertexCount == 0)
    {
        FreeData();
        return;
    }
    bool sameStreams = std::equal(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    if (m_Data && !m_External && oldLayout == m_Layout && sameStreams)
    {
        ReallocateData(m_DataSize, oldSize);
        return;
    }
    uint8_t* block = AllocateBlock(m_DataSize);
    if (m_Data && block)
        ConvertVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldLayout,
                              m_Data, m_Streams, m_Layout, block);
    FreeData();
    m_Data = block;
}

void VertexData::FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (!m_Data)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & m_CurrentChannels & (1u << c)))
            continue;
        const ChannelInfo& channel = m_Layout.channels[c];
        uint32_t bytes = VertexFormatSize(channel.format) * channel.dimension;
        uint32_t stride = m_Streams[channel.stream].stride;
        uint8_t* p = m_Data + m_Streams[channel.stream].offset + channel.offset + uint64_t(firstVertex) * stride;
        for (uint32_t v = 0; v < vertexCount && firstVertex + v < m_VertexCount; ++v, p += stride)
            memset(p, c == kShaderChannelColor ? 0xFF : 0, bytes);
    }
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Layout, other.m_Layout);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    std::swap(m_External, other.m_External);
    std::swap(m_OwnerLabel, other.m_OwnerLabel);
}

void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                              VertexData& destination)
{
    if (!source.m_Data || !destination.m_Data)
        return;
    vertexCount = std::min({vertexCount, source.m_VertexCount, destination.m_VertexCount});
    ConvertVertexChannels(vertexCount, channelMask & source.m_CurrentChannels & destination.m_CurrentChannels,
                          source.m_Streams, source.m_Layout, source.m_Data, destination.m_Streams, destination.m_Layout,
                          destination.m_Data);
}

void VertexData::InitExternalChannel(void* memory, uint32_t vertexCount, int channel, VertexFormatDimension fd)
{
    FreeData();
    m_Layout = VertexChannelsLayout();
    for (VertexStreamInfo& s : m_Streams)
        s = VertexStreamInfo();
    uint32_t stride = VertexFormatSize(FormatOf(fd)) * DimensionOf(fd);
    m_Layout.channels[channel] =
        ChannelInfo{0, 0, static_cast<uint8_t>(FormatOf(fd)), static_cast<uint8_t>(DimensionOf(fd))};
    m_Streams[0] = VertexStreamInfo{1u << channel, 0, static_cast<uint8_t>(stride)};
    m_VertexSize = stride;
    m_VertexCount = vertexCount;
    m_DataSize = uint64_t(vertexCount) * stride;
    m_CurrentChannels = 1u << channel;
    m_Data = static_cast<uint8_t*>(memory);
    m_External = true;
    m_Batchable = IsVertexLayoutBatchable(m_Layout);
}

uint8_t* VertexData::GetChannelPointer(int channel, uint32_t vertex, uint32_t* stride) const
{
    if (channel < 0 || channel >= kShaderChannelCount || !m_Data || !HasChannel(channel))
    {
        if (stride)
            *stride = 1;
        return nullptr;
    }
    const ChannelInfo& c = m_Layout.channels[channel];
    const VertexStreamInfo& s = m_Streams[c.stream];
    if (stride)
        *stride = s.stride;
    return m_Data + s.offset + uint64_t(vertex) * s.stride + c.offset;
}

void VertexData::GetStreamMasks(uint32_t out[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

// ---- 3. channel copy with format conversion

namespace
{
bool IsFloatLike(uint32_t f)
{
    return f <= kVertexFormatSNorm8;
}
bool IsInteger(uint32_t f)
{
    return f >= kVertexFormatUInt8 && f <= kVertexFormatSInt32;
}
bool IsUnsignedByteNorm(uint32_t f)
{
    return f == kVertexFormatColor || f == kVertexFormatUNorm8;
}

// Pairs among float, half and the normalized bytes that have a defined conversion.
bool FloatLikePairSupported(uint32_t src, uint32_t dst)
{
    if (src == kVertexFormatFloat || dst == kVertexFormatFloat)
        return true;
    if (src == kVertexFormatFloat16 || dst == kVertexFormatFloat16)
        return true;
    return false; // colour bytes, unsigned and signed normalized bytes among each other
}

float ReadFloatLike(uint32_t f, const uint8_t* p)
{
    switch (f)
    {
    case kVertexFormatFloat:
    {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
    case kVertexFormatFloat16:
    {
        uint16_t h;
        memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kVertexFormatSNorm8:
        return static_cast<float>(static_cast<int8_t>(*p)) * 0.007874016f;
    default:
        return static_cast<float>(*p) / 255.0f;
    }
}

void WriteFloatLike(uint32_t f, uint8_t* p, float v)
{
    switch (f)
    {
    case kVertexFormatFloat:
        memcpy(p, &v, 4);
        break;
    case kVertexFormatFloat16:
    {
        uint16_t h = FloatToHalf(v);
        memcpy(p, &h, 2);
        break;
    }
    case kVertexFormatSNorm8:
    {
        float c = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
        // In double, so that the subtraction is not rounded away near integers.
        double r = double(c * 127.0f + 0.5f);
        if (r < 0.0)
            r -= 0.99999994;
        *p = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(r)));
        break;
    }
    default:
    {
        float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        *p = static_cast<uint8_t>(static_cast<int>(c * 255.0f + 0.5f));
        break;
    }
    }
}

int64_t ReadInteger(uint32_t f, const uint8_t* p)
{
    switch (f)
    {
    case kVertexFormatUInt8:
        return *p;
    case kVertexFormatSInt8:
        return static_cast<int8_t>(*p);
    case kVertexFormatUInt16:
    {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case kVertexFormatSInt16:
    {
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    case kVertexFormatUInt32:
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    default:
    {
        int32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

void WriteInteger(uint32_t f, uint8_t* p, int64_t v)
{
    uint64_t bits = static_cast<uint64_t>(v);
    uint32_t size = VertexFormatSize(f);
    for (uint32_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i)); // little-endian low bytes
}
} // namespace

void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamInfo* sourceStreams,
                           const VertexChannelsLayout& sourceChannels, const uint8_t* source,
                           const VertexStreamInfo* destinationStreams, const VertexChannelsLayout& destinationChannels,
                           uint8_t* destination)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& sc = sourceChannels.channels[c];
        const ChannelInfo& dc = destinationChannels.channels[c];
        if (sc.dimension == 0 || dc.dimension == 0 || sc.format >= kVertexFormatCount ||
            dc.format >= kVertexFormatCount)
            continue;
        const VertexStreamInfo& ss = sourceStreams[sc.stream];
        const VertexStreamInfo& ds = destinationStreams[dc.stream];
        const uint8_t* sp = source + ss.offset + sc.offset;
        uint8_t* dp = destination + ds.offset + dc.offset;
        uint32_t srcBytes = VertexFormatSize(sc.format) * sc.dimension;
        uint32_t dstBytes = VertexFormatSize(dc.format) * dc.dimension;
        if (sc.format == dc.format)
        {
            uint32_t copy = std::min(srcBytes, dstBytes);
            for (uint32_t v = 0; v < vertexCount; ++v, sp += ss.stride, dp += ds.stride)
            {
                memcpy(dp, sp, copy);
                memset(dp + copy, 0, dstBytes - copy);
            }
            continue;
        }
        bool floatPair = IsFloatLike(sc.format) && IsFloatLike(dc.format) &&
                         FloatLikePairSupported(sc.format, dc.format) &&
                         !(IsUnsignedByteNorm(sc.format) && IsUnsignedByteNorm(dc.format));
        bool integerPair = IsInteger(sc.format) && IsInteger(dc.format);
        if (!floatPair && !integerPair)
        {
            ErrorString(FormatString("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)",
                                     sc.format, dc.format, sc.dimension, dc.dimension)
                            .c_str());
            continue;
        }
        uint32_t common = std::min(sc.dimension, dc.dimension);
        uint32_t srcSize = VertexFormatSize(sc.format);
        uint32_t dstSize = VertexFormatSize(dc.format);
        for (uint32_t v = 0; v < vertexCount; ++v, sp += ss.stride, dp += ds.stride)
        {
            uint32_t k = 0;
            for (; k < common; ++k)
            {
                if (floatPair)
                    WriteFloatLike(dc.format, dp + k * dstSize, ReadFloatLike(sc.format, sp + k * srcSize));
                else
                    WriteInteger(dc.format, dp + k * dstSize, ReadInteger(sc.format, sp + k * srcSize));
            }
            for (; k < dc.dimension; ++k)
            {
                if (floatPair && k == 3 && c == kShaderChannelVertex)
                    WriteFloatLike(dc.format, dp + k * dstSize, 1.0f);
                else
                    memset(dp + k * dstSize, 0, dstSize);
            }
        }
    }
}

// ---- 4. endian swap and the stored form

void VertexData::SwapEndian()
{
    if (!m_Data)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + uint64_t(v) * stream.stride;
            uint32_t offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& channel = m_Layout.channels[c];
                uint32_t size = VertexFormatSize(channel.format);
                if (channel.format == kVertexFormatFloat || channel.format == kVertexFormatFloat16)
                    for (uint32_t k = 0; k < channel.dimension; ++k)
                        std::reverse(vertex + offset + k * size, vertex + offset + (k + 1) * size);
                offset += size * channel.dimension;
            }
        }
    }
}

void VertexData::ApplyStoredLayout(uint32_t storedMask, uint32_t vertexCount,
                                   dynamic_array<ChannelInfo>& storedChannels, const uint8_t* bytes, uint64_t byteCount,
                                   const VertexChannelsLayout& previous)
{
    VertexChannelsLayout records = previous;
    uint32_t mask = storedMask;
    switch (storedChannels.size())
    {
    case 8:
        std::copy(storedChannels.begin(), storedChannels.end(), records.channels);
        break;
    case 6:
        for (int c = 0; c < 5; ++c)
            records.channels[c] = storedChannels[c];
        records.channels[kShaderChannelTexCoord2] = ChannelInfo();
        records.channels[kShaderChannelTexCoord3] = ChannelInfo();
        records.channels[kShaderChannelTangent] = storedChannels[5];
        if (records.channels[kShaderChannelColor].format == kVertexFormatColor)
            records.channels[kShaderChannelColor].dimension = 4;
        break;
    case 0:
        records = VertexChannelsLayout();
        mask = (storedMask & 0x1F) | ((storedMask & 0x20) ? 0x80 : 0);
        break;
    default:
        ErrorString("Unknown shader channel count");
        mask = 0;
        break;
    }
    // Records that name no usable format or stream carry no channel.
    bool anyDimension = false;
    for (ChannelInfo& c : records.channels)
    {
        if (c.dimension > 4 || c.format >= kVertexFormatCount || c.stream >= kMaxVertexStreams)
            c = ChannelInfo();
        anyDimension |= c.dimension != 0;
    }
    uint32_t streams[kMaxVertexStreams] = {};
    VertexFormatDimension formats[kShaderChannelCount];
    uint32_t wanted = 0;
    if (anyDimension)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& ci = records.channels[c];
            formats[c] = MakeFormatDimension(ci.format, ci.dimension);
            if (ci.dimension)
            {
                wanted |= 1u << c;
                streams[ci.stream] |= 1u << c;
            }
        }
    }
    else
    {
        wanted = mask & kAllShaderChannelsMask;
        streams[0] = wanted;
        std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    }
    FreeData();
    m_CurrentChannels = 0;
    ComputeLayout(vertexCount, wanted, kAllShaderChannelsMask, streams, formats);
    // Stored bytes that cannot hold the layout's vertices would let every
    // channel read run past the block: such data is refused as a whole.
    if (m_DataSize > byteCount)
    {
        ErrorString(FormatString("Vertex data holds %llu bytes but its layout needs %llu; the vertices are dropped",
                                 static_cast<unsigned long long>(byteCount),
                                 static_cast<unsigned long long>(m_DataSize))
                        .c_str());
        ComputeLayout(0, 0, kAllShaderChannelsMask, streams, formats);
        return;
    }
    m_DataSize = byteCount;
    if (byteCount == 0)
        return;
    if (AllocateZeroed(byteCount))
        memcpy(m_Data, bytes, static_cast<size_t>(byteCount));
}

#pragma once
// CPU-side vertex storage: up to eight channels (position, normal, colour,
// four texture coordinates, tangent), each with its own element format and
// component count, packed into up to four interleaved streams of one data
// block. Meshes keep one in their shared geometry; dynamic geometry builds
// its one-stream layouts with the helpers at the end.
//
// Layout rules: channels are packed densely inside a stream in channel order,
// streams follow each other in stream order, each starting on a 16-byte
// boundary; the block is 32-byte aligned with 16 zeroed spare bytes after the
// data, so that vector loads at the last vertex stay inside it.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

constexpr int kMaxVertexStreams = 4;
constexpr uint32_t kAllShaderChannelsMask = 0xFF;

// Bytes of one component of each element format.
inline constexpr uint8_t kVertexFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
inline uint32_t VertexFormatSize(uint32_t format)
{
    return format < kVertexFormatCount ? kVertexFormatSizes[format] : 0;
}

// A (format, dimension) pair in one 16-bit value: format in the low byte,
// dimension in the high byte.
typedef uint16_t VertexFormatDimension;
inline constexpr VertexFormatDimension MakeFormatDimension(uint32_t format, uint32_t dimension)
{
    return static_cast<VertexFormatDimension>((format & 0xFF) | ((dimension & 0xFF) << 8));
}
inline uint32_t FormatOf(VertexFormatDimension fd)
{
    return fd & 0xFF;
}
inline uint32_t DimensionOf(VertexFormatDimension fd)
{
    return fd >> 8;
}

// The format a channel takes when it is added without one, and its name in messages.
extern const VertexFormatDimension kDefaultChannelFormats[kShaderChannelCount];
extern const char* const kShaderChannelNames[kShaderChannelCount];

struct VertexStreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
    bool operator==(const VertexStreamInfo&) const = default;
};

// Byte-wise order of two layouts (first differing byte decides).
struct VertexChannelsLayoutLess
{
    bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const;
};

// The eight (format, dimension) pairs of a layout in channel order.
void GetFormatTable(const VertexChannelsLayout& layout, VertexFormatDimension out[kShaderChannelCount]);

class VertexData
{
public:
    VertexData() = default;
    // A copy restricted to `channelMask`, keeping the source's streams and formats.
    VertexData(const VertexData& source, uint32_t channelMask, MemoryLabel ownerLabel);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void ComputeLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                       const uint32_t streamMasks[kMaxVertexStreams],
                       const VertexFormatDimension formats[kShaderChannelCount]);
    // Layout plus data preservation: a layout that stays the same keeps its
    // block (new vertices read as zeros); any other change copies the common
    // channels of the common vertices into a new block.
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                const uint32_t streamMasks[kMaxVertexStreams],
                const VertexFormatDimension formats[kShaderChannelCount]);
    void FreeData();
    void ReleaseData() { FreeData(); }
    // The block becomes newSize + 16 bytes with its contents kept and every
    // byte from the old size on zeroed. False when the memory is not there.
    bool ReallocateData(uint64_t newSize, uint64_t oldSize);
    void FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    void SwapEndian();
    void Swap(VertexData& other);
    // Copies `vertexCount` vertices of the channels in `channelMask` from
    // `source` into `destination`, converting formats.
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                             VertexData& destination);
    // A one-channel view over caller memory (never released by the view).
    void InitExternalChannel(void* memory, uint32_t vertexCount, int channel, VertexFormatDimension fd);

    // The address of a vertex's element of the channel and the stream
    // stride; null (stride 1) when the channel is -1 or absent or there is no block.
    uint8_t* GetChannelPointer(int channel, uint32_t vertex, uint32_t* stride = nullptr) const;
    void GetStreamMasks(uint32_t out[kMaxVertexStreams]) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Layout.channels[channel]; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    const VertexStreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1u; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsBatchable() const { return m_Batchable; }
    MemoryLabel GetOwnerLabel() const { return m_OwnerLabel; }
    void SetOwnerLabel(MemoryLabel label) { m_OwnerLabel = label; }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    bool AllocateZeroed(uint64_t dataSize);
    // After a read: channel records as stored (count 8, 6 or 0 upgraded),
    // layout rebuilt from them and the stored bytes copied in.
    void ApplyStoredLayout(uint32_t storedMask, uint32_t vertexCount, dynamic_array<ChannelInfo>& storedChannels,
                           const uint8_t* bytes, uint64_t byteCount, const VertexChannelsLayout& previous);

    VertexChannelsLayout m_Layout;
    VertexStreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool m_Batchable = true;
    bool m_External = false;
    MemoryLabel m_OwnerLabel = kMemVertexData;
};

// The channel copy with format conversion over two layouts and blocks. An
// unsupported pair logs an error once for that channel and leaves it as it was.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamInfo* sourceStreams,
                           const VertexChannelsLayout& sourceChannels, const uint8_t* source,
                           const VertexStreamInfo* destinationStreams, const VertexChannelsLayout& destinationChannels,
                           uint8_t* destination);

// One interleaved stream: each channel of the mask in channel order at the
// bytes so far, with the table's format and dimension; returns the stride.
uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const VertexFormatDimension* table, ChannelInfo* out);
// The same for the union of both masks, taking a channel's pair from table A
// when its bit is in `flagMask` and from table B otherwise.
uint32_t BuildMixedChannelLayout(uint32_t flagMask, const VertexFormatDimension* tableA, uint32_t channelMask,
                                 const VertexFormatDimension* tableB, ChannelInfo* out);
// The stride of one stream of the mask's channels and, when asked, each channel's offset.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexFormatDimension* table, uint8_t* offsets);

template <> struct SerializeTraits<ChannelInfo>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction> static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

// A view of the block's bytes that the writing transfers store as typeless data.
struct VertexBytesView
{
    uint8_t* bytes;
    size_t count;
    size_t size() const { return count; }
    uint8_t& operator[](size_t i) { return bytes[i]; }
    void resize(size_t) {}
};

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    uint32_t storedMask = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(storedMask, "m_CurrentChannels");
    transfer.Transfer(vertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
        channels.assign(m_Layout.channels, m_Layout.channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels", kAlignAfter);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        transfer.TransferTypelessData(bytes, "m_DataSize");
        VertexChannelsLayout previous = m_Layout;
        ApplyStoredLayout(storedMask, vertexCount, channels, bytes.data(), bytes.size(), previous);
    }
    else
    {
        VertexBytesView view{m_Data, m_Data ? static_cast<size_t>(m_DataSize) : 0};
        transfer.TransferTypelessData(view, "m_DataSize");
    }
}

#include "engine/transfer/BlobWrite.h"

#include "engine/core/log/LogReport.h"

namespace
{
uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

BlobWriteTransfer::BlobWriteTransfer(dynamic_array<uint8_t>& buffer, TransferFlags flags, int32_t targetPlatform)
    : m_Buffer(buffer), m_Flags(flags), m_TargetPlatform(targetPlatform), m_Blocks(kMemDynamicArray)
{
}

void BlobWriteTransfer::PushBlock(uint64_t size, const void* source, uint64_t alignment)
{
    const uint64_t start = RoundUp(m_Buffer.size(), alignment);
    m_Blocks.push_back(Block{start, 0, source, size});
    // Padding and the block itself start as zeros, so the blob's bytes do not
    // depend on what the allocator left behind.
    m_Buffer.resize_initialized(static_cast<size_t>(start + size), 0);
    m_ReserveBlock = false;
}

void BlobWriteTransfer::PopBlock()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

void BlobWriteTransfer::AlignWithin(uint64_t mask)
{
    if (m_Blocks.empty())
        return;
    Block& b = Current();
    b.offset = RoundUp(b.start + b.offset, mask + 1) - b.start;
}

void BlobWriteTransfer::WriteOffsetPointer(bool nonNull, uint64_t alignment)
{
    m_ReserveBlock = nonNull;
    if (m_Blocks.empty())
        return;
    const Block& b = Current();
    const uint64_t position = b.start + b.offset;
    const int64_t distance = nonNull ? int64_t(RoundUp(m_Buffer.size(), alignment)) - int64_t(position) : 0;
    WriteBasic(&distance, sizeof(distance));
}

void BlobWriteTransfer::WriteBasic(const void* value, uint64_t size)
{
    if (m_Blocks.empty())
        return;
    AlignWithin(size - 1);
    Block& b = Current();
    if (b.offset + size > b.size)
    {
        // The routine transfers more than its structure holds: writing on
        // would land in the next block.
        if (!m_Failed)
            ErrorString("Blob structure transfers more bytes than its size");
        m_Failed = true;
        return;
    }
    memcpy(m_Buffer.data() + b.start + b.offset, value, static_cast<size_t>(size));
    b.offset += size;
}

/*
 * Every block is a backing allocation with a header in front that holds its frame, size and
 * distance to the backing start. Allocate counts the block in the slot of the current frame, Free
 * takes it out of the same count, and FrameMaintenance moves the frame on and reads one slot to
 * find blocks that have grown too old. m_Lock guards the frame number and the counts, while the
 * backing calls run outside it.
 */
#include "engine/core/memory/TempJobAllocator.h"

#include <cstring>

#include "engine/core/log/LogReport.h"

struct TempJobAllocator::Header
{
    uint32_t frame;
    uint32_t magic;
    uint32_t headerBytes; // distance from the backing block to the user block
    uint32_t size;
};

namespace
{
constexpr uint32_t kMagic = 0x544a4f42u;
}

void* TempJobAllocator::Allocate(size_t size, size_t alignment, const char* file, int line)
{
    if (alignment < 16)
        alignment = 16;
    // The header sits right before the block; a bigger alignment widens the gap.
    size_t headerBytes = alignment < sizeof(Header) ? sizeof(Header) : alignment;
    // Keeps headerBytes + size within 32 bits, so the sum cannot wrap and the size fits its header
    // field.
    if (size > 0xFFFFFFFFu - headerBytes)
        return nullptr;
    char* base = static_cast<char*>(m_Allocate(size + headerBytes, alignment, kMemTempJobAlloc, file, line));
    if (!base)
        return nullptr;
    // With alignment 64 the user block starts at base + 64 and the header at base + 48.
    char* block = base + headerBytes;
    Header* h = reinterpret_cast<Header*>(block - sizeof(Header));
    h->magic = kMagic;
    h->headerBytes = static_cast<uint32_t>(headerBytes);
    h->size = static_cast<uint32_t>(size);
    // The frame is stamped and counted under one lock; if it advanced in between, Free would
    // decrement a different slot.
    std::lock_guard<std::mutex> guard(m_Lock);
    h->frame = m_Frame;
    m_PerFrame[m_Frame % kSlots]++;
    return block;
}

void TempJobAllocator::Free(void* block)
{
    if (!block)
        return;
    Header* h = reinterpret_cast<Header*>(static_cast<char*>(block) - sizeof(Header));
    if (h->magic != kMagic)
    {
        ErrorString("Freeing a block under \"TempJobAlloc\" that was not allocated there");
        return;
    }
    h->magic = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // A block from frame 10 is counted in slot 2 up to frame 17; at frame 18 that slot is
        // reused and the block is counted in m_Old. The unsigned difference stays right when
        // m_Frame wraps.
        if (m_Frame - h->frame < kSlots)
            m_PerFrame[h->frame % kSlots]--;
        else
            m_Old--;
    }
    m_Free(static_cast<char*>(block) - h->headerBytes, kMemTempJobAlloc);
}

void* TempJobAllocator::Reallocate(void* block, size_t size, size_t alignment, const char* file, int line)
{
    if (!block)
        return Allocate(size, alignment, file, line);
    // The result is a new block stamped with the current frame, so its age starts again. On
    // failure the old block stays valid.
    void* fresh = Allocate(size, alignment, file, line);
    if (!fresh)
        return nullptr;
    size_t old = BlockSize(block);
    std::memcpy(fresh, block, old < size ? old : size);
    Free(block);
    return fresh;
}

size_t TempJobAllocator::BlockSize(const void* block) const
{
    return block ? reinterpret_cast<const Header*>(static_cast<const char*>(block) - sizeof(Header))->size : 0;
}

uint32_t TempJobAllocator::FrameMaintenance()
{
    uint32_t expired;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Frame++;
        // The slot the new frame takes over held frame m_Frame - kSlots.
        uint64_t& reused = m_PerFrame[m_Frame % kSlots];
        m_Old += reused;
        reused = 0;
        // Blocks of this frame have now lived through more than four frames.
        uint32_t limitFrame = m_Frame - (kMaxFrameAge + 1);
        // At frame 15 this reads slot 2, the blocks of frame 10. Up to frame 4 no block can be
        // that old.
        expired = m_Frame > kMaxFrameAge ? static_cast<uint32_t>(m_PerFrame[limitFrame % kSlots]) : 0;
    }
    if (expired)
        ErrorString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and "
                    "likely a leak");
    return expired;
}

uint32_t TempJobAllocator::FrameIndex() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Frame;
}

uint64_t TempJobAllocator::LiveBlocks() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    uint64_t n = m_Old;
    for (uint64_t c : m_PerFrame)
        n += c;
    return n;
}

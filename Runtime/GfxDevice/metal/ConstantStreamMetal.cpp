/*
 * Packs shader constants into blocks inside larger ring allocations, with one 64-byte-aligned
 * offset per stage and slot. A block is built by calling Reserve for its slots, then
 * FinishReservations, and only then writing through SlotAddress and binding. NextBlock starts an
 * empty block behind the current one, while CopyForward starts one with the same layout and
 * contents. Slot offsets are relative to the block, so they stay valid when a block moves to
 * another allocation.
 */
#include "Runtime/GfxDevice/metal/ConstantStreamMetal.h"

#include <cstring>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

bool MetalConstantStream::NewAllocation(uint32_t size)
{
    // Rounds up to a whole number of steps; the mask works only while kAllocationStep is a power
    // of two.
    const uint32_t rounded = (size + (kAllocationStep - 1)) & ~(kAllocationStep - 1);
    MetalBufferSlice slice;
    uint8_t* at = m_Ring ? static_cast<uint8_t*>(m_Ring->Allocate(rounded, &slice, 64)) : nullptr;
    m_BlockPosition = 0;
    if (!at)
    {
        // With buffer and address both cleared, Bind does nothing and SlotAddress returns null
        // until an allocation succeeds.
        m_Buffer.reset();
        m_WriteAddress = nullptr;
        m_Allocation = MetalBufferSlice();
        return false;
    }
    m_Allocation = slice;
    m_Buffer = slice.buffer;
    m_BaseOffset = slice.offset;
    m_WriteAddress = at;
    m_Dropped = false;
    return true;
}

void MetalConstantStream::StartFrame()
{
    NewAllocation(512);
    std::memset(m_Slots, 0, sizeof m_Slots);
    std::memset(m_Reserved, 0, sizeof m_Reserved);
    m_PendingSize = 0;
    m_FinishedSize = 0;
}

void MetalConstantStream::Reserve(int stage, uint32_t size, int slot)
{
    if (stage < 0 || stage >= kStageCount || slot < 0 || slot >= kSlotCount)
        return;
    // Sizes 20 and then 100 get offsets 0 and 64 and leave 192 pending. Reserving a slot again
    // moves it to the end without reclaiming its old space.
    m_Slots[stage][slot] = m_PendingSize;
    m_Reserved[stage] |= 1u << slot;
    m_PendingSize = int32_t((uint32_t(m_PendingSize) + size + 63u) & ~63u);
}

void MetalConstantStream::FinishReservations()
{
    m_PendingSize = (m_PendingSize + 63) & ~63;
    if (!Fits(m_BlockPosition, m_PendingSize))
    {
        const std::shared_ptr<plat::mtl::Buffer> keep = m_Buffer;
        // Taken before NewAllocation, which resets both the address and the block position.
        const uint8_t* written = m_WriteAddress ? m_WriteAddress + m_BlockPosition : nullptr;
        // Slots may be added to a block that is already finished and filled. If it grows from 192
        // to 320 bytes and no longer fits, the first 192 are carried over.
        if (NewAllocation(uint32_t(m_PendingSize)) && written && m_FinishedSize > 0)
            std::memmove(m_WriteAddress, written, size_t(m_FinishedSize));
    }
    m_FinishedSize = m_PendingSize;
}

void MetalConstantStream::NextBlock()
{
    // Moves past the old block, leaving its bytes for commands that bound them. Whether the next
    // block fits is checked once its size is known.
    m_BlockPosition += m_PendingSize;
    std::memset(m_Slots, 0, sizeof m_Slots);
    std::memset(m_Reserved, 0, sizeof m_Reserved);
    m_PendingSize = 0;
    m_FinishedSize = 0;
}

void MetalConstantStream::CopyBlock(const uint8_t* source, int32_t advance, int32_t size)
{
    // The source's buffer stays alive through the copy even when a new
    // allocation replaces it.
    const std::shared_ptr<plat::mtl::Buffer> keep = m_Buffer;
    int32_t position = m_BlockPosition + advance;
    if (!Fits(position, size))
    {
        if (!NewAllocation(uint32_t(size)))
            return;
        position = 0;
    }
    m_BlockPosition = position;
    if (source)
        std::memmove(m_WriteAddress + position, source, size_t(size));
}

void MetalConstantStream::CopyForward()
{
    if (m_PendingSize <= 0)
        return;
    const uint8_t* previous = m_WriteAddress ? m_WriteAddress + m_BlockPosition : nullptr;
    // The copy lands right behind the original: a 192-byte block at 256 is repeated at 448, so new
    // writes do not alter constants already bound.
    CopyBlock(previous, m_PendingSize, m_PendingSize);
}

void MetalConstantStream::Bind(GfxDeviceMetal& device, plat::mtl::RenderCommandEncoder* encoder, int stage, int slot)
{
    if (stage < 0 || stage >= kStageCount || slot < 0 || slot >= kSlotCount || !m_Buffer)
        return;
    // The base offset counts only here, for the GPU; m_WriteAddress already points at the
    // allocation's start.
    const size_t offset = size_t(m_BaseOffset) + size_t(m_BlockPosition) + size_t(m_Slots[stage][slot]);
    // Stage 0 maps to the compute kind, which is bound without a render encoder.
    device.SetBuffer(stage == 1 ? 1 : stage == 2 ? 2 : 0, encoder, m_Buffer, offset, uint32_t(slot));
}

// Records where the block is, not its contents, so a new block must be started before anything
// else is written. There is one level: another Save replaces this one.
void MetalConstantStream::Save()
{
    m_SavedBlockPosition = m_BlockPosition;
    std::memcpy(m_SavedSlots, m_Slots, sizeof m_Slots);
    std::memcpy(m_SavedReserved, m_Reserved, sizeof m_Reserved);
    m_SavedPendingSize = m_PendingSize;
    m_SavedWriteAddress = m_WriteAddress;
    m_SavedBuffer = m_Buffer;
}

void MetalConstantStream::Restore()
{
    if (m_SavedPendingSize > 0 && m_SavedWriteAddress)
    {
        // m_PendingSize is still the size of the block in use since Save, so the saved one is
        // copied behind it. The layout fields are overwritten only afterwards.
        CopyBlock(m_SavedWriteAddress + m_SavedBlockPosition, m_PendingSize, m_SavedPendingSize);
        std::memcpy(m_Slots, m_SavedSlots, sizeof m_Slots);
        std::memcpy(m_Reserved, m_SavedReserved, sizeof m_Reserved);
        m_PendingSize = m_SavedPendingSize;
        m_FinishedSize = m_PendingSize;
    }
    // Makes a second Restore without a new Save do nothing.
    m_SavedPendingSize = 0;
    m_SavedWriteAddress = nullptr;
    m_SavedBuffer.reset();
}

uint8_t* MetalConstantStream::SlotAddress(int stage, int slot) const
{
    if (!m_WriteAddress || stage < 0 || stage >= kStageCount || slot < 0 || slot >= kSlotCount)
        return nullptr;
    // An unreserved slot has offset 0 and yields the block's start, so callers check IsReserved
    // first.
    return m_WriteAddress + m_BlockPosition + m_Slots[stage][slot];
}

bool MetalConstantStream::IsReserved(int stage, int slot) const
{
    return stage >= 0 && stage < kStageCount && slot >= 0 && slot < kSlotCount && ((m_Reserved[stage] >> slot) & 1u);
}

void MetalConstantStream::KeepBlock()
{
    // Holding the buffer keeps m_KeptAddress valid after a new allocation replaces m_Buffer.
    m_KeptBuffer = m_Buffer;
    m_KeptAddress = m_WriteAddress ? m_WriteAddress + m_BlockPosition : nullptr;
    std::memcpy(m_KeptSlots, m_Slots, sizeof m_Slots);
    std::memcpy(m_KeptReserved, m_Reserved, sizeof m_Reserved);
}

const uint8_t* MetalConstantStream::KeptSlotAddress(int stage, int slot) const
{
    if (!m_KeptAddress || stage < 0 || stage >= kStageCount || slot < 0 || slot >= kSlotCount ||
        !((m_KeptReserved[stage] >> slot) & 1u))
        return nullptr;
    return m_KeptAddress + m_KeptSlots[stage][slot];
}

void MetalConstantStream::ForgetKeptBlock()
{
    m_KeptBuffer.reset();
    m_KeptAddress = nullptr;
    // Clearing the bits is enough; KeptSlotAddress reads an offset only when its bit is set.
    std::memset(m_KeptReserved, 0, sizeof m_KeptReserved);
}

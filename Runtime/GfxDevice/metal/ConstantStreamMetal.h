#pragma once
// The constant data of Metal draws: a bump allocator over the device's
// scratch ring in which each draw owns one block holding every constant
// buffer of the bound programs. Binding programs reserves the block's
// layout (one offset per stage and buffer index); values are written into
// the block; at the draw every buffer is bound at its place and the block
// is copied forward, so the next draw starts from the same values in fresh
// memory while the GPU still reads the old block untouched.
#include <cstdint>
#include <memory>

#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"

namespace plat::mtl
{
class Buffer;
class RenderCommandEncoder;
} // namespace plat::mtl

class GfxDeviceMetal;

class MetalConstantStream
{
public:
    // Stage 0 compute, 1 vertex, 2 fragment, 3-5 stages Metal never binds.
    static constexpr int kStageCount = 6;
    static constexpr int kSlotCount = 31;
    static constexpr uint32_t kAllocationStep = 0x40000; // 256 KiB

    explicit MetalConstantStream(MetalScratchBuffer* ring = nullptr) : m_Ring(ring) {}
    void SetRing(MetalScratchBuffer* ring) { m_Ring = ring; }

    // A fresh allocation of at least `size` bytes (in 256 KiB steps, 64-byte
    // aligned) from the ring; the block starts at its position 0. False
    // when the ring has no memory.
    bool NewAllocation(uint32_t size);
    // The frame's first allocation (512 bytes), with no block laid out.
    void StartFrame();
    // A committed command buffer gives up the allocation: the next
    // reservation or copy allocates afresh (the last block stays readable
    // for the copy).
    void DropAllocation() { m_Dropped = true; }

    // The buffer of `stage` at buffer index `slot` takes `size` bytes of
    // the block being laid out (each reservation rounded up to 64).
    void Reserve(int stage, uint32_t size, int slot);
    // The laid-out block gets its memory: a new allocation when it does
    // not fit the rest of the current one. Programs join a block one stage
    // at a time: what the block held when its layout was last finished
    // moves with it into a new allocation.
    void FinishReservations();
    // The block after the current one starts empty: nothing reserved.
    void NextBlock();
    // The current block's bytes move to the next position (a new allocation
    // when the rest does not hold them); the old block stays for the GPU.
    void CopyForward();
    // Binds the buffer of `stage` at `slot` at its place in the current
    // block: vertex buffers for stage 1, fragment for 2, compute otherwise.
    void Bind(GfxDeviceMetal& device, plat::mtl::RenderCommandEncoder* encoder, int stage, int slot);
    // Around a draw with its own programs: Save keeps the block, its layout
    // and its place; Restore copies the saved block to the end of the
    // stream as CopyForward does and lays it out again (nothing when no
    // block was laid out when saved).
    void Save();
    void Restore();

    // Where the buffer of `stage` at `slot` starts in the current block
    // (null when nothing is allocated); programs write their values there.
    uint8_t* SlotAddress(int stage, int slot) const;
    // Keeps the current block readable, with its layout, while the next
    // one is laid out: a program bound again takes its values over from it.
    void KeepBlock();
    // Where the buffer of `stage` at `slot` was in the kept block (null
    // when it was not reserved there or nothing is kept).
    const uint8_t* KeptSlotAddress(int stage, int slot) const;
    void ForgetKeptBlock();
    // Whether the buffer of `stage` at `slot` was reserved in this block.
    bool IsReserved(int stage, int slot) const;

    const std::shared_ptr<plat::mtl::Buffer>& Buffer() const { return m_Buffer; }
    uint32_t BaseOffset() const { return m_BaseOffset; }
    uint8_t* WriteAddress() const { return m_WriteAddress; }
    int32_t BlockPosition() const { return m_BlockPosition; }
    int32_t PendingSize() const { return m_PendingSize; }
    int32_t SlotOffset(int stage, int slot) const { return m_Slots[stage][slot]; }
    uint32_t Capacity() const { return m_Allocation.size; }

private:
    bool Fits(int32_t position, int32_t size) const
    {
        return m_WriteAddress && !m_Dropped && int64_t(position) + size <= int64_t(m_Allocation.size);
    }
    // Copies `size` bytes from `source` (kept alive by `keep`) to the next
    // position after `advance` bytes.
    void CopyBlock(const uint8_t* source, int32_t advance, int32_t size);

    std::shared_ptr<plat::mtl::Buffer> m_Buffer;
    uint32_t m_BaseOffset = 0;
    uint8_t* m_WriteAddress = nullptr;
    uint8_t* m_SavedWriteAddress = nullptr;
    int32_t m_BlockPosition = 0;
    int32_t m_SavedBlockPosition = 0;
    int32_t m_Slots[kStageCount][kSlotCount] = {};
    int32_t m_SavedSlots[kStageCount][kSlotCount] = {};
    int32_t m_PendingSize = 0;
    MetalBufferSlice m_Allocation;
    MetalScratchBuffer* m_Ring = nullptr;

    int32_t m_SavedPendingSize = 0;
    std::shared_ptr<plat::mtl::Buffer> m_SavedBuffer; // keeps the saved block's memory
    // Reserved slots of the current and the saved block, one bit per slot.
    uint32_t m_Reserved[kStageCount] = {};
    uint32_t m_SavedReserved[kStageCount] = {};
    bool m_Dropped = false;
    // The block's size when its layout was last finished.
    int32_t m_FinishedSize = 0;
    std::shared_ptr<plat::mtl::Buffer> m_KeptBuffer;
    const uint8_t* m_KeptAddress = nullptr;
    int32_t m_KeptSlots[kStageCount][kSlotCount] = {};
    uint32_t m_KeptReserved[kStageCount] = {};
};

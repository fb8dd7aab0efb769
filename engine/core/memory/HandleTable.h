#pragma once
// A table of 32-bit slots handing out handles: a handle is a 24-bit slot index
// with an 8-bit generation in the top byte. A slot in use holds its own handle;
// a free slot holds the next free index and keeps its generation byte, which is
// advanced on free so that a stale handle never matches the slot's next user. Slot 0 is reserved:
// indices start at 1 and handle 0 means none.
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class HandleTable
{
public:
    static constexpr uint32_t kIndexBits = 24;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kMaxSlots = 1u << kIndexBits;

    explicit HandleTable(MemoryLabel label, uint32_t initialCapacity = 64);
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // 0 when the table cannot grow (all 16M slots used, or out of memory).
    uint32_t AllocateHandle();
    uint32_t AllocateIndex() { return AllocateHandle() & kIndexMask; }

    // Both ignore (and return false for) a slot that is not in use or a stale
    // handle, so a double free cannot break the free chain.
    bool Free(uint32_t index);
    bool FreeHandle(uint32_t handle);

    bool IsLive(uint32_t handle) const;
    // Puts every slot in use on the free chain.
    void FreeAll();
    void Clear() { FreeAll(); }

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetLiveCount() const { return m_Live; }

    static uint32_t IndexOf(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GenerationOf(uint32_t handle) { return handle >> kIndexBits; }

private:
    bool Grow();
    void PushFree(uint32_t index);

    MemoryLabel m_Label;
    uint32_t* m_Slots = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_FreeHead = 0; // 0 = no free slot
    uint32_t m_Live = 0;
    uint32_t m_InitialCapacity;
};

// The process-wide mesh id table ("MeshIDGenerator", memory root "Mesh");
// callers serialise through these two functions.
uint32_t AllocateMeshID();
void FreeMeshID(uint32_t id);

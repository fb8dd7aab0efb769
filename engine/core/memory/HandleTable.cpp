/*
 * Gives out reusable integer handles from a growing array in which a slot above 0 is in use
 * exactly when its index bits name the slot itself. Free slots form a chain through those same
 * bits, ending at 0: AllocateHandle takes the head, FreeHandle puts slots back, and Grow adds
 * slots when the chain is empty. The table has no lock, so the mesh id functions share one
 * instance behind a mutex.
 */
#include "engine/core/memory/HandleTable.h"

#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

// At least 2, since slot 0 is never handed out and the first Grow must yield a usable slot.
HandleTable::HandleTable(MemoryLabel label, uint32_t initialCapacity)
    : m_Label(label), m_InitialCapacity(initialCapacity < 2 ? 2 : initialCapacity)
{
}

HandleTable::~HandleTable()
{
    FreeWithLabel(m_Slots, m_Label);
}

void HandleTable::PushFree(uint32_t index)
{
    m_Slots[index] = (m_Slots[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

bool HandleTable::Grow()
{
    uint32_t capacity = m_Capacity ? m_Capacity * 2 : m_InitialCapacity;
    if (capacity > kMaxSlots)
        capacity = kMaxSlots;
    if (capacity <= m_Capacity)
        return false;
    void* grown = ReallocateWithLabel(m_Slots, size_t(capacity) * sizeof(uint32_t), kDefaultMemoryAlignment, m_Label, 0,
                                      __FILE__, __LINE__);
    if (!grown)
        return false;
    m_Slots = static_cast<uint32_t*>(grown);
    uint32_t first = m_Capacity ? m_Capacity : 1;
    if (m_Capacity == 0)
        m_Slots[0] = 0; // reserved
    // New slots join the chain lowest index first.
    for (uint32_t i = capacity; i-- > first;)
    {
        m_Slots[i] = 0;
        PushFree(i);
    }
    m_Capacity = capacity;
    return true;
}

uint32_t HandleTable::AllocateHandle()
{
    if (m_FreeHead == 0 && !Grow())
    {
        ErrorString("HandleTable is full: no handle could be allocated");
        return 0;
    }
    uint32_t index = m_FreeHead;
    // If free slot 5 holds 0x01000009, 9 becomes the new head and the handle is 0x01000005.
    uint32_t slot = m_Slots[index];
    m_FreeHead = slot & kIndexMask;
    // The generation byte was advanced when the slot was last freed.
    uint32_t generation = slot >> kIndexBits;
    uint32_t handle = index | (generation << kIndexBits);
    m_Slots[index] = handle;
    m_Live++;
    return handle;
}

bool HandleTable::IsLive(uint32_t handle) const
{
    uint32_t index = handle & kIndexMask;
    // Slot 0 holds 0 and would match handle 0, hence the first test. The capacity test also covers
    // the time before the first Grow, when there is no array.
    return index != 0 && index < m_Capacity && m_Slots[index] == handle;
}

// A bare index carries no generation, so this frees whichever handle holds the slot now.
bool HandleTable::Free(uint32_t index)
{
    if (index == 0 || index >= m_Capacity || (m_Slots[index] & kIndexMask) != index)
        return false;
    return FreeHandle(m_Slots[index]);
}

bool HandleTable::FreeHandle(uint32_t handle)
{
    if (!IsLive(handle))
        return false;
    uint32_t index = handle & kIndexMask;
    // The next user of the slot gets the next generation.
    uint32_t generation = ((handle >> kIndexBits) + 1) & 0xFFu;
    m_Slots[index] = generation << kIndexBits;
    PushFree(index);
    m_Live--;
    return true;
}

void HandleTable::FreeAll()
{
    // Going downwards leaves the lowest freed index at the head of the chain.
    for (uint32_t i = m_Capacity; i-- > 1;)
        if ((m_Slots[i] & kIndexMask) == i)
            FreeHandle(m_Slots[i]);
}

namespace
{
struct MeshIDGenerator
{
    std::mutex lock;
    HandleTable table{kMemMesh};
};

MeshIDGenerator& MeshIDs()
{
    static MeshIDGenerator generator;
    return generator;
}
} // namespace

// Returns a bare index, or 0 on failure; a freed id can be given out again.
uint32_t AllocateMeshID()
{
    MeshIDGenerator& g = MeshIDs();
    std::lock_guard<std::mutex> guard(g.lock);
    return g.table.AllocateIndex();
}

void FreeMeshID(uint32_t id)
{
    MeshIDGenerator& g = MeshIDs();
    std::lock_guard<std::mutex> guard(g.lock);
    g.table.Free(id);
}

#include "engine/player/settings/AssetReferenceStorage.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/loading/UnusedAssetCollector.h"

namespace
{
AssetReferenceStorage* s_Storage = nullptr;
constexpr size_t kInitialCapacity = 16;

void MarkReachable(GenericSlowGarbageCollector* collector)
{
    if (s_Storage && collector)
        s_Storage->ForEachKey([collector](InstanceID id) { MarkInstanceIDReachable(id, collector); });
}
} // namespace

uint32_t AssetReferenceStorage::HashKey(InstanceID id)
{
    uint32_t a = static_cast<uint32_t>(id);
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a & ~3u;
}

ptrdiff_t AssetReferenceStorage::Find(InstanceID id, uint32_t hash) const
{
    if (m_Slots.empty())
        return -1;
    const size_t mask = m_Slots.size() - 1;
    size_t index = hash & mask;
    for (size_t step = 1; step <= m_Slots.size(); ++step)
    {
        const Slot& slot = m_Slots[index];
        if (slot.hash == kEmpty)
            return -1;
        if (slot.hash == hash && slot.key == id)
            return static_cast<ptrdiff_t>(index);
        index = (index + step) & mask;
    }
    return -1;
}

void AssetReferenceStorage::Grow()
{
    // Live slots above half the capacity double it; deleted slots alone are
    // cleared by rehashing at the same size.
    size_t capacity = m_Slots.empty() ? kInitialCapacity : m_Slots.size();
    if ((m_Count + 1) * 2 > capacity)
        capacity *= 2;
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.assign(capacity, Slot{kEmpty, 0, 0});
    m_Deleted = 0;
    const size_t mask = capacity - 1;
    for (const Slot& slot : old)
    {
        if (slot.hash == kEmpty || slot.hash == kDeleted)
            continue;
        size_t index = slot.hash & mask;
        for (size_t step = 1; m_Slots[index].hash != kEmpty; ++step)
            index = (index + step) & mask;
        m_Slots[index] = slot;
    }
}

void AssetReferenceStorage::Retain(InstanceID id)
{
    const uint32_t hash = HashKey(id);
    ptrdiff_t found = Find(id, hash);
    if (found >= 0)
    {
        ++m_Slots[static_cast<size_t>(found)].count;
        return;
    }
    if (m_Slots.empty() || (m_Count + m_Deleted + 1) * 4 > m_Slots.size() * 3)
        Grow();
    const size_t mask = m_Slots.size() - 1;
    size_t index = hash & mask;
    for (size_t step = 1; m_Slots[index].hash != kEmpty && m_Slots[index].hash != kDeleted; ++step)
        index = (index + step) & mask;
    if (m_Slots[index].hash == kDeleted)
        --m_Deleted;
    m_Slots[index] = Slot{hash, id, 1};
    ++m_Count;
}

void AssetReferenceStorage::Release(InstanceID id)
{
    ptrdiff_t found = Find(id, HashKey(id));
    if (found < 0)
        return;
    Slot& slot = m_Slots[static_cast<size_t>(found)];
    if (--slot.count > 0)
        return;
    slot.hash = kDeleted;
    slot.count = 0;
    --m_Count;
    ++m_Deleted;
}

int32_t AssetReferenceStorage::GetCount(InstanceID id) const
{
    ptrdiff_t found = Find(id, HashKey(id));
    return found < 0 ? 0 : m_Slots[static_cast<size_t>(found)].count;
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return s_Storage;
}

void CreateAssetReferenceStorage()
{
    if (s_Storage == nullptr)
        s_Storage = NewWithLabel(AssetReferenceStorage, kMemAssetReference);
    // The event lists may have been emptied since the last start-up.
    CallbackArray& roots = GetEngineEventCallbacks().collectUnusedAssetRoots();
    if (!roots.Contains(&MarkReachable))
        roots.Register(&MarkReachable);
}

void DestroyAssetReferenceStorage()
{
    GetEngineEventCallbacks().collectUnusedAssetRoots().Unregister(&MarkReachable);
    DeleteWithLabel(s_Storage, kMemAssetReference);
    s_Storage = nullptr;
}

#pragma once
// Reference counts of assets held from outside the object graph (handles
// given to scripts and operations): an open-addressing table from instance id
// to count. While an id is in the table, the unused-asset scan treats it as
// reachable, so an asset with a live reference survives unloading.
//
// Each slot holds {stored hash, key, count}. The stored hash is the 32-bit
// integer hash of the key with its two low bits cleared, so it can never
// equal the two markers (empty, deleted). A lookup starts at the slot the
// hash selects and on a miss advances by 1, 2, 3 ... slots, wrapping; with a
// power-of-two capacity that visits every slot.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/objects/Object.h"

class AssetReferenceStorage
{
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;

    struct Slot
    {
        uint32_t hash;
        InstanceID key;
        int32_t count;
    };

    // The hash the slot stores for `id`.
    static uint32_t HashKey(InstanceID id);

    // Inserts `id` with count 1 or increments its count.
    void Retain(InstanceID id);
    // Decrements the count; at 0 the slot is marked deleted. Unknown ids
    // are ignored.
    void Release(InstanceID id);
    // 0 for an id that is not held.
    int32_t GetCount(InstanceID id) const;
    size_t GetElementCount() const { return m_Count; }
    size_t GetCapacity() const { return m_Slots.size(); }
    // Every held id, in slot order.
    template <typename F> void ForEachKey(F&& f) const
    {
        for (const Slot& slot : m_Slots)
            if (slot.hash != kEmpty && slot.hash != kDeleted)
                f(slot.key);
    }

private:
    // The slot holding `id`, or -1.
    ptrdiff_t Find(InstanceID id, uint32_t hash) const;
    void Grow();
    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
    size_t m_Deleted = 0;
};

// Null before runtime initialisation and after clean-up (created and
// destroyed with the builtin resource table). Creation registers the scan
// callback that marks every held id reachable.
AssetReferenceStorage* GetAssetReferenceStorage();
void CreateAssetReferenceStorage();
void DestroyAssetReferenceStorage();

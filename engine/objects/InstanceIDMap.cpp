/*
 * Maps nonzero instance ids to Object pointers in an open-addressed hash table that FindObject
 * reads without a lock. Insert publishes entries and calls Grow before the table passes half full;
 * Remove nulls the object but leaves the key, so probe chains stay unbroken. Grow copies the live
 * entries into a new table and retires the old one, which is freed once the reader count is seen
 * at zero. Insert and Remove take no lock themselves, so callers must let only one of them run at
 * a time.
 */
#include "engine/objects/InstanceIDMap.h"

#include <new>

#include "engine/core/memory/MemoryManager.h"

namespace
{
constexpr uint32_t kInitialCapacity = 1024;
}

// Capacity must be a power of two, since capacity - 1 becomes the mask that wraps probe positions.
// Header and slots share one allocation, so a single free releases both.
InstanceIDMap::Table* InstanceIDMap::AllocateTable(uint32_t capacity)
{
    size_t bytes = sizeof(Table) + sizeof(Slot) * capacity;
    void* mem = AllocateWithLabel(bytes, 64, kMemBaseObject, 0, __FILE__, __LINE__);
    Table* t = new (mem) Table{capacity - 1, 0, nullptr};
    Slot* slots = t->slots();
    for (uint32_t i = 0; i < capacity; ++i)
        new (&slots[i]) Slot();
    return t;
}

InstanceIDMap::InstanceIDMap() : m_Table(AllocateTable(kInitialCapacity)) {}

// Frees the current and the retired tables without checking m_Readers, so no lookup may still be
// running.
InstanceIDMap::~InstanceIDMap()
{
    FreeWithLabel(m_Table.load(), kMemBaseObject);
    while (m_Retired)
    {
        Table* next = m_Retired->retiredNext;
        FreeWithLabel(m_Retired, kMemBaseObject);
        m_Retired = next;
    }
}

// Returns the slot of a removed id too, with a null object in it. The loop needs an empty slot to
// end a miss, which the half-full limit in Insert guarantees.
InstanceIDMap::Slot* InstanceIDMap::FindSlot(Table* t, InstanceID id)
{
    Slot* slots = t->slots();
    if (id == 0)
        return nullptr;
    uint32_t i = Hash(id) & t->mask;
    for (uint32_t step = 1;; ++step)
    {
        InstanceID key = slots[i].key.load(std::memory_order_acquire);
        if (key == id)
            return &slots[i];
        if (key == 0)
            return nullptr;
        // With mask 1023 and a start at 1022, the probe visits 1022, 1023, 1 and 4.
        i = (i + step) & t->mask; // triangular probing visits every slot of a power-of-two table
    }
}

InstanceIDMap::iterator InstanceIDMap::Find(InstanceID id) const
{
    Table* t = m_Table.load(std::memory_order_acquire);
    Slot* end = t->slots() + t->mask + 1;
    Slot* s = FindSlot(t, id);
    return iterator(s ? s : end, end);
}

// The guard keeps the table from being freed during the probe; it does not extend the life of the
// returned object.
Object* InstanceIDMap::FindObject(InstanceID id) const
{
    ReaderGuard guard(m_Readers);
    Table* t = m_Table.load(std::memory_order_seq_cst);
    Slot* s = FindSlot(t, id);
    return s ? s->object.load(std::memory_order_acquire) : nullptr;
}

// The iterator points straight into the current table and holds no reader guard, so don't keep it
// across an Insert, which may replace and free that table.
InstanceIDMap::iterator InstanceIDMap::begin() const
{
    Table* t = m_Table.load(std::memory_order_acquire);
    iterator it(t->slots(), t->slots() + t->mask + 1);
    it.SkipEmptyBuckets();
    return it;
}

InstanceIDMap::iterator InstanceIDMap::end() const
{
    Table* t = m_Table.load(std::memory_order_acquire);
    Slot* e = t->slots() + t->mask + 1;
    return iterator(e, e);
}

void InstanceIDMap::Insert(InstanceID id, Object* object)
{
    if (id == 0)
        return;
    Table* t = m_Table.load(std::memory_order_relaxed);
    // Counts used keys, removed ones included: at capacity 1024, the 513th key triggers Grow.
    if ((t->used + 1) * 2 > t->mask + 1)
    {
        Grow();
        t = m_Table.load(std::memory_order_relaxed);
    }
    Slot* slots = t->slots();
    uint32_t i = Hash(id) & t->mask;
    for (uint32_t step = 1;; ++step)
    {
        InstanceID key = slots[i].key.load(std::memory_order_relaxed);
        if (key == id)
        {
            if (slots[i].object.exchange(object, std::memory_order_acq_rel) == nullptr && object)
                m_Live.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (key == 0)
        {
            // The object goes in before the key's release store, so a reader that sees the key
            // also sees its object.
            slots[i].object.store(object, std::memory_order_relaxed);
            slots[i].key.store(id, std::memory_order_release);
            ++t->used;
            if (object)
                m_Live.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        i = (i + step) & t->mask;
    }
}

void InstanceIDMap::Remove(InstanceID id)
{
    Table* t = m_Table.load(std::memory_order_relaxed);
    if (FindSlot(t, id) == nullptr)
        return;
    // Clear the entry in the current table and in every retired one, so that a
    // reader still walking an old table cannot see the removed object.
    auto clearIn = [id](Table* table)
    {
        Slot* slots = table->slots();
        uint32_t i = Hash(id) & table->mask;
        for (uint32_t step = 1;; ++step)
        {
            InstanceID key = slots[i].key.load(std::memory_order_relaxed);
            if (key == id)
                return slots[i].object.exchange(nullptr, std::memory_order_acq_rel);
            if (key == 0)
                return static_cast<Object*>(nullptr);
            i = (i + step) & table->mask;
        }
    };
    // Only a non-null previous object lowers the live count, so removing the same id twice
    // subtracts once.
    if (clearIn(t) != nullptr)
        m_Live.fetch_sub(1, std::memory_order_relaxed);
    for (Table* r = m_Retired; r; r = r->retiredNext)
        clearIn(r);
    FreeRetiredTablesIfUnread();
}

void InstanceIDMap::Grow()
{
    Table* old = m_Table.load(std::memory_order_relaxed);
    size_t live = m_Live.load(std::memory_order_relaxed);
    uint32_t capacity = old->mask + 1;
    // Double when live entries fill a quarter or more; otherwise rebuild at the
    // same size, which drops the entries of destroyed objects.
    if ((live + 1) * 4 > capacity)
        capacity *= 2;
    Table* t = AllocateTable(capacity);
    Slot* from = old->slots();
    Slot* to = t->slots();
    for (uint32_t s = 0; s <= old->mask; ++s)
    {
        InstanceID key = from[s].key.load(std::memory_order_relaxed);
        Object* obj = from[s].object.load(std::memory_order_relaxed);
        if (key == 0 || obj == nullptr)
            continue;
        uint32_t i = Hash(key) & t->mask;
        for (uint32_t step = 1; to[i].key.load(std::memory_order_relaxed) != 0; ++step)
            i = (i + step) & t->mask;
        to[i].object.store(obj, std::memory_order_relaxed);
        to[i].key.store(key, std::memory_order_relaxed);
        ++t->used;
    }
    // Sequentially consistent order with the reader count matters here: a reader missed by the
    // zero check is then sure to load the new table.
    m_Table.store(t, std::memory_order_seq_cst);
    old->retiredNext = m_Retired;
    m_Retired = old;
    FreeRetiredTablesIfUnread();
}

// If a reader is active, the retired tables stay chained until a later Remove or Grow finds the
// count at zero.
void InstanceIDMap::FreeRetiredTablesIfUnread()
{
    // A reader announces itself before it loads the table pointer. Once the new
    // table is published, a count of zero means nobody can still hold an old one.
    if (m_Retired == nullptr || m_Readers.load(std::memory_order_seq_cst) != 0)
        return;
    while (m_Retired)
    {
        Table* next = m_Retired->retiredNext;
        FreeWithLabel(m_Retired, kMemBaseObject);
        m_Retired = next;
    }
}

InstanceIDMap& GetInstanceIDMap()
{
    static InstanceIDMap s_Map;
    return s_Map;
}

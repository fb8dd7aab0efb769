#pragma once
// The map from instance id to live object.
//
// Writers (insert, remove) hold the object mutex. Find takes no lock and is
// safe while another thread inserts: the table is open-addressed with atomic
// slots, a slot's key is published after its value, and growth builds a new
// table and publishes it whole. Each Find announces itself on a reader count;
// a retired table is freed by a writer only once no reader is inside Find, so
// a reader never walks freed memory. Removal keeps the key and clears the
// object, so an entry may hold null; growth drops such entries.
#include <atomic>
#include <cstddef>
#include <cstdint>

class Object;
typedef int32_t InstanceID;

class InstanceIDMap
{
public:
    struct Slot
    {
        std::atomic<InstanceID> key{0};
        std::atomic<Object*> object{nullptr};
    };

    class iterator
    {
    public:
        iterator(Slot* s, Slot* e) : m_Slot(s), m_End(e) {}
        InstanceID id() const { return m_Slot->key.load(std::memory_order_acquire); }
        Object* object() const { return m_Slot->object.load(std::memory_order_acquire); }
        iterator& operator++()
        {
            ++m_Slot;
            SkipEmptyBuckets();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_Slot == o.m_Slot; }
        bool operator!=(const iterator& o) const { return m_Slot != o.m_Slot; }
        // Moves forward to the next slot that holds a key (or the end).
        void SkipEmptyBuckets()
        {
            while (m_Slot != m_End && m_Slot->key.load(std::memory_order_relaxed) == 0)
                ++m_Slot;
        }

    private:
        Slot* m_Slot;
        Slot* m_End;
    };

    InstanceIDMap();
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // Entry lookup for callers that hold the object mutex (or are the only
    // writer); end() when the id has no entry. The entry may hold null.
    iterator Find(InstanceID id) const;
    // The live object or null. Takes no lock and is safe from any thread while
    // others insert and remove.
    Object* FindObject(InstanceID id) const;

    // Iteration: the caller holds the object mutex.
    iterator begin() const;
    iterator end() const;

    // The caller holds the object mutex.
    void Insert(InstanceID id, Object* object);
    // Clears the entry's object; the caller holds the object mutex.
    void Remove(InstanceID id);
    // Number of entries holding an object.
    size_t LiveCount() const { return m_Live.load(std::memory_order_relaxed); }

private:
    struct Table
    {
        uint32_t mask;
        uint32_t used; // slots holding a key
        Table* retiredNext;
        Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
    };
    static Table* AllocateTable(uint32_t capacity);
    void Grow();
    static uint32_t Hash(InstanceID id) { return static_cast<uint32_t>(id) * 0x9E3779B1u; }
    void FreeRetiredTablesIfUnread();
    static Slot* FindSlot(Table* t, InstanceID id);
    struct ReaderGuard
    {
        std::atomic<int32_t>& count;
        explicit ReaderGuard(std::atomic<int32_t>& c) : count(c) { count.fetch_add(1, std::memory_order_seq_cst); }
        ~ReaderGuard() { count.fetch_sub(1, std::memory_order_release); }
    };

    std::atomic<Table*> m_Table;
    Table* m_Retired = nullptr;
    std::atomic<size_t> m_Live{0};
    mutable std::atomic<int32_t> m_Readers{0};
};

// The process-wide map.
InstanceIDMap& GetInstanceIDMap();

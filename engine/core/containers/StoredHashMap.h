#pragma once
// StoredHashMap: the open-addressing map of the graphics back-ends. Each bucket
// holds the key's hash with its two low bits cleared, the key and the value; the
// hash word 0xFFFFFFFF (-1) marks an empty bucket and 0xFFFFFFFE (-2) a deleted
// one, values a cleared hash can never take. Keys and values are constructed
// only in live buckets.
//
// A map that never held anything points to one shared, read-only empty table,
// so constructing one allocates nothing. The first insertion makes 64 buckets;
// "free" buckets are two thirds of the buckets minus the entries stored (deleted
// buckets still count as used); the table doubles when none is free. Probing is
// triangular; insertion reuses the first deleted bucket on the key's path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/core/containers/HashFunctions.h"
#include "engine/core/memory/MemoryManager.h"

namespace stored_hash_map_detail
{
constexpr uint32_t kEmpty = 0xFFFFFFFFu;
constexpr uint32_t kDeleted = 0xFFFFFFFEu;
// The table every empty map shares: one empty hash word, never written.
alignas(64) extern const uint32_t kSharedEmptyTable[16];
} // namespace stored_hash_map_detail

template <typename TKey, typename TValue, typename THash = HashMapDefaultHash<TKey>,
          typename TEqual = HashMapDefaultEqual<TKey>>
class StoredHashMap
{
public:
    static constexpr size_t kFirstBucketCount = 64;

    struct Bucket
    {
        uint32_t hash;
        TKey first;
        TValue second;
    };

    template <typename TMap, typename TBucket> class IteratorBase
    {
    public:
        IteratorBase() = default;
        IteratorBase(TMap* map, size_t at) : m_map(map), m_at(at) {}
        TBucket& operator*() const { return m_map->m_buckets[m_at]; }
        TBucket* operator->() const { return &m_map->m_buckets[m_at]; }
        IteratorBase& operator++()
        {
            ++m_at;
            SkipEmptyBuckets();
            return *this;
        }
        bool operator==(const IteratorBase& o) const { return m_at == o.m_at && m_map == o.m_map; }
        bool operator!=(const IteratorBase& o) const { return !(*this == o); }
        // Moves forward to the first live bucket at or after the current one.
        void SkipEmptyBuckets()
        {
            while (m_at < m_map->m_bucketCount && m_map->m_buckets[m_at].hash >= stored_hash_map_detail::kDeleted)
                ++m_at;
        }

    private:
        friend class StoredHashMap;
        TMap* m_map = nullptr;
        size_t m_at = 0;
    };
    using Iterator = IteratorBase<StoredHashMap, Bucket>;
    using ConstIterator = IteratorBase<const StoredHashMap, const Bucket>;

    explicit StoredHashMap(MemoryLabel label = kMemHashMap) : m_label(label) { UseSharedEmpty(); }
    StoredHashMap(const StoredHashMap&) = delete;
    StoredHashMap& operator=(const StoredHashMap&) = delete;
    ~StoredHashMap() { Release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // 0 while the shared empty table is in use.
    size_t bucket_count() const { return m_bucketCount; }
    bool uses_shared_empty_table() const { return IsShared(); }

    Iterator begin()
    {
        Iterator it(this, 0);
        it.SkipEmptyBuckets();
        return it;
    }
    Iterator end() { return Iterator(this, m_bucketCount); }
    ConstIterator begin() const
    {
        ConstIterator it(this, 0);
        it.SkipEmptyBuckets();
        return it;
    }
    ConstIterator end() const { return ConstIterator(this, m_bucketCount); }

    static uint32_t StoredHash(const TKey& key) { return static_cast<uint32_t>(THash()(key)) & ~3u; }

    Iterator Find(const TKey& key) { return Iterator(this, FindIndex(key)); }
    ConstIterator Find(const TKey& key) const { return ConstIterator(this, FindIndex(key)); }

    std::pair<Iterator, bool> Insert(const TKey& key, const TValue& value)
    {
        size_t found = FindIndex(key);
        if (found != m_bucketCount)
            return {Iterator(this, found), false};
        if (IsShared())
            Allocate(kFirstBucketCount);
        else if (m_free == 0)
            Grow();
        uint32_t hash = StoredHash(key);
        size_t at = FindInsertIndex(hash);
        Bucket& b = m_buckets[at];
        if (b.hash == stored_hash_map_detail::kEmpty)
            --m_free;
        new (&b.first) TKey(key);
        new (&b.second) TValue(value);
        b.hash = hash;
        ++m_size;
        return {Iterator(this, at), true};
    }

    bool Erase(const TKey& key)
    {
        size_t at = FindIndex(key);
        if (at == m_bucketCount)
            return false;
        Bucket& b = m_buckets[at];
        b.first.~TKey();
        b.second.~TValue();
        b.hash = stored_hash_map_detail::kDeleted;
        --m_size;
        return true;
    }

    void Clear()
    {
        Release();
        UseSharedEmpty();
    }

private:
    bool IsShared() const
    {
        return static_cast<const void*>(m_buckets) ==
               static_cast<const void*>(stored_hash_map_detail::kSharedEmptyTable);
    }
    void UseSharedEmpty()
    {
        static_assert(sizeof(uint32_t) <= sizeof(Bucket));
        // Marks the map empty without owning memory; with no buckets nothing of the
        // shared table is ever read or written.
        m_buckets = reinterpret_cast<Bucket*>(const_cast<uint32_t*>(stored_hash_map_detail::kSharedEmptyTable));
        m_bucketCount = 0;
        m_size = 0;
        m_free = 0;
    }

    size_t FindIndex(const TKey& key) const
    {
        if (IsShared())
            return m_bucketCount;
        uint32_t hash = StoredHash(key);
        size_t mask = m_bucketCount - 1;
        size_t i = hash & mask;
        for (size_t step = 1; step <= m_bucketCount; ++step)
        {
            const Bucket& b = m_buckets[i];
            if (b.hash == hash && TEqual()(b.first, key))
                return i;
            if (b.hash == stored_hash_map_detail::kEmpty)
                return m_bucketCount;
            i = (i + step) & mask;
        }
        return m_bucketCount;
    }
    size_t FindInsertIndex(uint32_t hash) const
    {
        size_t mask = m_bucketCount - 1;
        size_t i = hash & mask;
        for (size_t step = 1;; ++step)
        {
            if (m_buckets[i].hash >= stored_hash_map_detail::kDeleted)
                return i;
            i = (i + step) & mask;
        }
    }
    void Allocate(size_t count)
    {
        Bucket* fresh = static_cast<Bucket*>(AllocateWithLabel(
            count * sizeof(Bucket), alignof(Bucket) > 16 ? alignof(Bucket) : 16, m_label, 0, __FILE__, __LINE__));
        if (fresh == nullptr)
            std::abort(); // already reported by the memory manager
        for (size_t i = 0; i < count; ++i)
            fresh[i].hash = stored_hash_map_detail::kEmpty;
        m_buckets = fresh;
        m_bucketCount = count;
        m_size = 0;
        m_free = count * 2 / 3;
    }
    void Grow()
    {
        Bucket* old = m_buckets;
        size_t oldCount = m_bucketCount;
        size_t count = oldCount * 2;
        Allocate(count);
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (old[i].hash < stored_hash_map_detail::kDeleted)
            {
                Bucket& b = m_buckets[FindInsertIndex(old[i].hash)];
                new (&b.first) TKey(std::move(old[i].first));
                new (&b.second) TValue(std::move(old[i].second));
                b.hash = old[i].hash;
                old[i].first.~TKey();
                old[i].second.~TValue();
                ++m_size;
                --m_free;
            }
        }
        FreeWithLabel(old, m_label);
    }
    void Release()
    {
        if (IsShared())
            return;
        for (size_t i = 0; i < m_bucketCount; ++i)
        {
            if (m_buckets[i].hash < stored_hash_map_detail::kDeleted)
            {
                m_buckets[i].first.~TKey();
                m_buckets[i].second.~TValue();
            }
        }
        FreeWithLabel(m_buckets, m_label);
        UseSharedEmpty();
    }

    Bucket* m_buckets = nullptr;
    size_t m_bucketCount = 0;
    size_t m_size = 0;
    size_t m_free = 0;
    MemoryLabel m_label;
};

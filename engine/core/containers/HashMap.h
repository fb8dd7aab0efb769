#pragma once
// HashMap: open-addressing hash map with a chosen empty key and deleted key.
//
// Buckets: a power of two, at least 32. Probing is quadratic (triangular): the
// step grows by one each probe, which visits every bucket of a power-of-two
// table. The table doubles when an insertion would make more than half of the
// buckets used (live or deleted), and shrinks after an erase leaves fewer than a
// fifth live (never below 32). Insert returns (position, inserted) and never
// replaces a present value. Every bucket holds a constructed key and value; the
// empty and deleted keys must differ from every real key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/containers/HashFunctions.h"
#include "engine/core/memory/MemoryManager.h"

template <typename TKey, typename TValue, typename THash = HashMapDefaultHash<TKey>,
          typename TEqual = HashMapDefaultEqual<TKey>>
class HashMap
{
public:
    static constexpr size_t kMinBuckets = 32;

    struct Bucket
    {
        TKey first;
        TValue second;
    };

    template <typename TMap, typename TBucket> class IteratorBase
    {
    public:
        IteratorBase() = default;
        IteratorBase(TMap* map, TBucket* at) : m_map(map), m_at(at) {}
        TBucket& operator*() const { return *m_at; }
        TBucket* operator->() const { return m_at; }
        IteratorBase& operator++()
        {
            ++m_at;
            SkipEmptyBuckets();
            return *this;
        }
        bool operator==(const IteratorBase& o) const { return m_at == o.m_at; }
        bool operator!=(const IteratorBase& o) const { return m_at != o.m_at; }
        // Moves forward to the first live bucket at or after the current one.
        void SkipEmptyBuckets()
        {
            TBucket* end = m_map->m_buckets + m_map->m_bucketCount;
            while (m_at != end && !m_map->IsLive(m_at->first))
                ++m_at;
        }

    private:
        friend class HashMap;
        TMap* m_map = nullptr;
        TBucket* m_at = nullptr;
    };
    using Iterator = IteratorBase<HashMap, Bucket>;
    using ConstIterator = IteratorBase<const HashMap, const Bucket>;
    using iterator = Iterator;
    using const_iterator = ConstIterator;

    HashMap(const TKey& emptyKey, const TKey& deletedKey, MemoryLabel label = kMemHashMap)
        : m_emptyKey(emptyKey), m_deletedKey(deletedKey), m_label(label)
    {
        Allocate(kMinBuckets);
    }
    HashMap(const HashMap& other)
        : m_emptyKey(other.m_emptyKey), m_deletedKey(other.m_deletedKey), m_label(other.m_label)
    {
        Allocate(other.m_bucketCount);
        for (const Bucket& b : other)
            Insert(b.first, b.second);
    }
    HashMap& operator=(const HashMap& other)
    {
        if (this != &other)
        {
            HashMap copy(other);
            swap(copy);
        }
        return *this;
    }
    ~HashMap() { Release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t bucket_count() const { return m_bucketCount; }
    MemoryLabel get_memory_label() const { return m_label; }

    Iterator begin()
    {
        Iterator it(this, m_buckets);
        it.SkipEmptyBuckets();
        return it;
    }
    Iterator end() { return Iterator(this, m_buckets + m_bucketCount); }
    ConstIterator begin() const
    {
        ConstIterator it(this, m_buckets);
        it.SkipEmptyBuckets();
        return it;
    }
    ConstIterator end() const { return ConstIterator(this, m_buckets + m_bucketCount); }

    Iterator Find(const TKey& key) { return Iterator(this, m_buckets + FindIndex(key)); }
    ConstIterator Find(const TKey& key) const { return ConstIterator(this, m_buckets + FindIndex(key)); }
    bool Contains(const TKey& key) const { return FindIndex(key) != m_bucketCount; }

    // Never replaces: an existing key answers its own position and false.
    std::pair<Iterator, bool> Insert(const TKey& key, const TValue& value)
    {
        size_t found = FindIndex(key);
        if (found != m_bucketCount)
            return {Iterator(this, m_buckets + found), false};
        if ((m_size + m_deleted + 1) * 2 > m_bucketCount)
        {
            // Rehashing drops deleted buckets; double only when live entries need it.
            size_t count = m_bucketCount;
            while ((m_size + 1) * 2 > count)
                count *= 2;
            Rehash(count);
        }
        size_t at = FindInsertIndex(key);
        Bucket& b = m_buckets[at];
        if (Equal(b.first, m_deletedKey))
            --m_deleted;
        b.first = key;
        b.second = value;
        ++m_size;
        return {Iterator(this, &b), true};
    }
    TValue& operator[](const TKey& key) { return Insert(key, TValue()).first->second; }

    bool Erase(const TKey& key)
    {
        size_t at = FindIndex(key);
        if (at == m_bucketCount)
            return false;
        EraseAt(at);
        return true;
    }
    void Erase(Iterator it) { EraseAt(static_cast<size_t>(it.m_at - m_buckets)); }

    void Clear()
    {
        Release();
        Allocate(kMinBuckets);
    }

    void swap(HashMap& o) noexcept
    {
        std::swap(m_buckets, o.m_buckets);
        std::swap(m_bucketCount, o.m_bucketCount);
        std::swap(m_size, o.m_size);
        std::swap(m_deleted, o.m_deleted);
        std::swap(m_emptyKey, o.m_emptyKey);
        std::swap(m_deletedKey, o.m_deletedKey);
        std::swap(m_label, o.m_label);
    }

private:
    bool Equal(const TKey& a, const TKey& b) const { return TEqual()(a, b); }
    bool IsLive(const TKey& k) const { return !Equal(k, m_emptyKey) && !Equal(k, m_deletedKey); }

    size_t FindIndex(const TKey& key) const
    {
        size_t mask = m_bucketCount - 1;
        size_t i = static_cast<size_t>(THash()(key)) & mask;
        for (size_t step = 1; step <= m_bucketCount; ++step)
        {
            const TKey& k = m_buckets[i].first;
            if (Equal(k, m_emptyKey))
                return m_bucketCount;
            if (Equal(k, key) && !Equal(k, m_deletedKey))
                return i;
            i = (i + step) & mask;
        }
        return m_bucketCount;
    }
    // The first deleted bucket met on the key's probe path, else the empty one
    // ending it. The load rule guarantees an empty bucket exists.
    size_t FindInsertIndex(const TKey& key) const
    {
        size_t mask = m_bucketCount - 1;
        size_t i = static_cast<size_t>(THash()(key)) & mask;
        for (size_t step = 1;; ++step)
        {
            const TKey& k = m_buckets[i].first;
            if (Equal(k, m_emptyKey) || Equal(k, m_deletedKey))
                return i;
            i = (i + step) & mask;
        }
    }
    void EraseAt(size_t at)
    {
        m_buckets[at].first = m_deletedKey;
        m_buckets[at].second = TValue();
        --m_size;
        ++m_deleted;
        if (m_bucketCount > kMinBuckets && m_size * 5 < m_bucketCount)
        {
            size_t count = m_bucketCount;
            while (count > kMinBuckets && m_size * 5 < count)
                count /= 2;
            Rehash(count);
        }
    }
    void Allocate(size_t count)
    {
        m_buckets = static_cast<Bucket*>(AllocateWithLabel(
            count * sizeof(Bucket), alignof(Bucket) > 16 ? alignof(Bucket) : 16, m_label, 0, __FILE__, __LINE__));
        if (m_buckets == nullptr)
            std::abort(); // already reported by the memory manager
        for (size_t i = 0; i < count; ++i)
            new (m_buckets + i) Bucket{m_emptyKey, TValue()};
        m_bucketCount = count;
        m_size = 0;
        m_deleted = 0;
    }
    void Release()
    {
        if (m_buckets == nullptr)
            return;
        for (size_t i = 0; i < m_bucketCount; ++i)
            m_buckets[i].~Bucket();
        FreeWithLabel(m_buckets, m_label);
        m_buckets = nullptr;
    }
    void Rehash(size_t count)
    {
        Bucket* old = m_buckets;
        size_t oldCount = m_bucketCount;
        Allocate(count);
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (IsLive(old[i].first))
            {
                Bucket& b = m_buckets[FindInsertIndex(old[i].first)];
                b.first = std::move(old[i].first);
                b.second = std::move(old[i].second);
                ++m_size;
            }
            old[i].~Bucket();
        }
        FreeWithLabel(old, m_label);
    }

    Bucket* m_buckets = nullptr;
    size_t m_bucketCount = 0;
    size_t m_size = 0;
    size_t m_deleted = 0;
    TKey m_emptyKey;
    TKey m_deletedKey;
    MemoryLabel m_label;
};

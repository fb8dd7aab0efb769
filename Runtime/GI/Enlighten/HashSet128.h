#pragma once
// A set of records keyed by a 128-bit hash, kept in the order of the hash's
// first and then second 64-bit word. Records are appended unsorted; the
// first read after a change sorts them and drops later duplicates. Two sets
// with the same content hash hold the same keys, which is what decides
// whether a synchronisation of GI systems, probe sets or lights has
// anything to do.
#include <algorithm>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/hash/SpookyHash.h"

inline bool Hash128WordLess(const Hash128& a, const Hash128& b)
{
    return a.hashData.u64[0] != b.hashData.u64[0] ? a.hashData.u64[0] < b.hashData.u64[0]
                                                  : a.hashData.u64[1] < b.hashData.u64[1];
}

struct Hash128WordOrder
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128WordLess(a, b); }
};

struct HashSetKey
{
    Hash128 key;
};

// A key with the kit object's GUID (systems and probe sets present) or a
// light's instance id in the second hash's first word.
struct HashSetKeyAndGuid
{
    Hash128 key;
    Hash128 guid;
};

// Entry: a record whose first member is `Hash128 key`.
template <class Entry> class HashSet128
{
public:
    HashSet128() : m_Entries(kMemGI) {}

    void Add(const Entry& entry)
    {
        m_Entries.push_back(entry);
        m_NeedsSort = true;
    }
    // The last record moves into the removed one's place.
    bool Remove(const Hash128& key)
    {
        const int i = IndexOf(key);
        if (i < 0)
            return false;
        m_Entries[size_t(i)] = m_Entries.back();
        m_Entries.pop_back();
        m_NeedsSort = true;
        return true;
    }
    void Clear()
    {
        m_Entries.clear();
        m_NeedsSort = false;
    }
    const dynamic_array<Entry>& Entries() const
    {
        Sort();
        return m_Entries;
    }
    size_t Size() const { return Entries().size(); }
    bool Empty() const { return m_Entries.empty(); }
    const Entry* Find(const Hash128& key) const
    {
        const int i = IndexOf(key);
        return i < 0 ? nullptr : &m_Entries[size_t(i)];
    }
    bool Contains(const Hash128& key) const { return IndexOf(key) >= 0; }

    // SpookyHash V2 128-bit chained over the sorted keys, 16 bytes a key,
    // from seeds 0 and 0; 0 for an empty set.
    Hash128 ContentHash() const
    {
        uint64_t a = 0, b = 0;
        for (const Entry& e : Entries())
            SpookyHash::Hash128(e.key.hashData.bytes, 16, &a, &b);
        return Hash128(a, b);
    }

    // One merge walk over both sorted lists: keys only in `requested` are
    // added, records only in `present` (whole) are removed.
    template <class Other>
    static void Difference(const HashSet128& present, const HashSet128<Other>& requested, dynamic_array<Hash128>& added,
                           dynamic_array<Entry>& removed)
    {
        const dynamic_array<Entry>& p = present.Entries();
        const dynamic_array<Other>& r = requested.Entries();
        size_t i = 0, j = 0;
        while (i < p.size() || j < r.size())
        {
            if (j == r.size() || (i < p.size() && Hash128WordLess(p[i].key, r[j].key)))
                removed.push_back(p[i++]);
            else if (i == p.size() || Hash128WordLess(r[j].key, p[i].key))
                added.push_back(r[j++].key);
            else
                ++i, ++j;
        }
    }

private:
    void Sort() const
    {
        if (!m_NeedsSort)
            return;
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return Hash128WordLess(a.key, b.key); });
        m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                        m_Entries.end());
        m_NeedsSort = false;
    }
    int IndexOf(const Hash128& key) const
    {
        const dynamic_array<Entry>& e = Entries();
        auto it = std::lower_bound(e.begin(), e.end(), key,
                                   [](const Entry& a, const Hash128& k) { return Hash128WordLess(a.key, k); });
        return it != e.end() && it->key == key ? int(it - e.begin()) : -1;
    }

    mutable dynamic_array<Entry> m_Entries;
    mutable bool m_NeedsSort = false;
};

// A set of plain keys from a list.
inline HashSet128<HashSetKey> MakeKeySet(const dynamic_array<Hash128>& keys)
{
    HashSet128<HashSetKey> set;
    for (const Hash128& k : keys)
        set.Add(HashSetKey{k});
    return set;
}

/*
 * Maps keys to values through chained hash buckets, and builds a set on the same table. Lookups go
 * through FindEntry, which walks one bucket's chain; Add and set_Item share Insert, which looks
 * the key up first, then takes a freed slot or the next unused one, calling Resize when the arrays
 * are full. Remove unlinks an entry without moving the others, so slot numbers stay valid. A
 * version counter lets ForEach detect changes made by its body, and Keys, Values and Pairs copy
 * through ForEach into new lists. HashSet forwards its work to a Dictionary whose values are all
 * true.
 */
#pragma once
// System.Collections.Generic.Dictionary<K,V>, KeyValuePair<K,V>, HashSet<T>.
//
// Entries live in parallel arrays in the order they were added; a removed
// entry goes to a free list and the next addition reuses it, so enumeration
// follows insertion order until something is removed.

#include "System/Collections/Generic/List.h"

namespace System::Collections::Generic
{
// The generic definitions that the StaticClass functions below pass to MakeGenericInstance,
// together with the type arguments, to build the class of one instantiation.
zaltro::Class* KeyValuePairDefinition();
zaltro::Class* DictionaryDefinition();
zaltro::Class* HashSetDefinition();
[[noreturn]] void ThrowKeyNotFound();
[[noreturn]] void ThrowDuplicateKey();

template <class K, class V> struct KeyValuePair
{
    using ZaltroSelf = KeyValuePair;
    static zaltro::Class* StaticClass()
    {
        // A function-local static, so the class record is built once per K and V, on the first
        // call, and later calls return the same pointer.
        static zaltro::Class* const k = zaltro::MakeGenericInstance<KeyValuePair>(
            KeyValuePairDefinition(), {zaltro::TypeOf<K>(), zaltro::TypeOf<V>()},
            [](zaltro::Class* record)
            {
                zaltro::ClassBuilder<KeyValuePair> c(record);
                c.Field("key", &KeyValuePair::key).Private();
                c.Field("value", &KeyValuePair::value).Private();
            },
            zaltro::ClassKind::ValueType);
        return k;
    }
    K key;
    V value;
    K get_Key() const { return key; }
    V get_Value() const { return value; }
};

template <class K, class V> class Dictionary final : public Object
{
public:
    using ZaltroSelf = Dictionary;
    static zaltro::Class* StaticClass();

    // The five arrays are null until the first insertion, have equal length, and are replaced
    // together by Resize. Bucket entries are 1-based so that a newly made, zeroed array already
    // means "all buckets empty".
    Ref<zaltro::Array<int32_t>> _buckets; // 1-based entry index, 0 for none
    Ref<zaltro::Array<int32_t>> _hashes;  // -1 marks a free entry
    Ref<zaltro::Array<int32_t>> _next;    // chain within a bucket, or the free list
    Ref<zaltro::Array<K>> _keys;
    Ref<zaltro::Array<V>> _values;
    // With three entries added and one removed, _count stays 3 and _freeCount becomes 1, so
    // get_Count gives 2. Loops over the slots must therefore run to _count and skip those whose
    // hash is -1.
    int32_t _count; // entries used, free ones included
    // Index of the slot freed last, 0-based unlike the buckets; -1 ends the list.
    int32_t _freeList;
    int32_t _freeCount;
    // Changed by Insert, by a Remove that finds its key, and by a Clear that had slots to reset.
    int32_t _version;

    // Zero would name slot 0 as free, so the empty list needs an explicit -1. The other fields are
    // expected to start as zero or null.
    void ctor() { _freeList = -1; }

    int32_t get_Count() const { return _count - _freeCount; }
    int32_t Count() const { return get_Count(); }

    // On a miss the caller's value is overwritten with V(), so a default set beforehand does not
    // survive.
    bool TryGetValue(const K& key, V& value)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
        {
            value = V();
            return false;
        }
        value = _values.get()->Data()[i];
        return true;
    }
    V get_Item(const K& key)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
            ThrowKeyNotFound();
        return _values.get()->Data()[i];
    }
    // Reads only: an absent key raises instead of being inserted, and the result is a copy, so
    // assigning to it does not change the dictionary. Use set_Item to write.
    V operator[](const K& key) { return get_Item(key); }
    void set_Item(const K& key, const V& value) { Insert(key, value, false); }
    void Add(const K& key, const V& value) { Insert(key, value, true); }
    bool ContainsKey(const K& key) { return FindEntry(key) >= 0; }
    // Scans every used slot, as values are not hashed. The hash test keeps the V() left in freed
    // slots from counting as a match.
    bool ContainsValue(const V& value)
    {
        for (int32_t i = 0; i < _count; ++i)
            if (_hashes.get()->Data()[i] >= 0 && zaltro::detail::DefaultEquals(_values.get()->Data()[i], value))
                return true;
        return false;
    }
    bool Remove(const K& key)
    {
        CheckKey(key);
        if (!_buckets.get())
            return false;
        int32_t h = Hash(key);
        int32_t b = h % _buckets.get()->get_Length();
        int32_t* buckets = _buckets.get()->Data();
        int32_t last = -1;
        // Keeps the previous slot in last, because the chain is singly linked and the predecessor
        // must be pointed past the removed entry.
        for (int32_t i = buckets[b] - 1; i >= 0; last = i, i = _next.get()->Data()[i])
        {
            if (_hashes.get()->Data()[i] == h && zaltro::detail::DefaultEquals(_keys.get()->Data()[i], key))
            {
                // No predecessor means the entry heads its bucket. The +1 turns a 0-based link
                // into the bucket's 1-based form, and a link of -1 becomes 0, an empty bucket.
                if (last < 0)
                    buckets[b] = _next.get()->Data()[i] + 1;
                else
                    _next.get()->Data()[last] = _next.get()->Data()[i];
                // From here _next links free slots instead of a bucket chain, so the chain must be
                // repaired before this point. The hash of -1 hides the slot from scans, and
                // clearing key and value drops the references they held.
                _hashes.get()->Data()[i] = -1;
                _next.get()->Data()[i] = _freeList;
                _keys.get()->Data()[i] = K();
                _values.get()->Data()[i] = V();
                _freeList = i;
                ++_freeCount;
                ++_version;
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        // Tests used slots, not live entries: a dictionary whose entries were all removed still
        // goes on, which empties its free list. Passing this test also means that the arrays
        // exist.
        if (_count == 0)
            return;
        int32_t* buckets = _buckets.get()->Data();
        const int32_t bucketCount = _buckets.get()->get_Length();
        // With 31 buckets the limit is 31 / 8 = 3, so at most two used slots take the short path.
        // Freed slots need no bucket reset, since Remove has already unlinked them.
        if (_count < bucketCount / 8)
        {
            // A table grown by one busy moment that holds a few entries now
            // (a queue cleared every frame): the only buckets in use are those
            // its live entries hang from.
            const int32_t* hashes = _hashes.get()->Data();
            for (int32_t i = 0; i < _count; ++i)
                if (hashes[i] >= 0)
                    buckets[hashes[i] % bucketCount] = 0;
        }
        else
            std::fill_n(buckets, bucketCount, 0);
        // _hashes and _next keep old data, which is harmless because no bucket leads to those
        // slots and scans stop at _count. The arrays keep their length for reuse.
        std::fill_n(_keys.get()->Data(), _count, K());
        std::fill_n(_values.get()->Data(), _count, V());
        _count = 0;
        _freeList = -1;
        _freeCount = 0;
        ++_version;
    }

    // Visits the entries in enumeration order; raises when the body changes
    // the dictionary.
    template <class F> void ForEach(F body)
    {
        int32_t version = _version;
        for (int32_t i = 0; i < _count; ++i)
        {
            if (_hashes.get()->Data()[i] < 0)
                continue;
            body(_keys.get()->Data()[i], _values.get()->Data()[i]);
            // Checked after each call, the last one included. Replacing the value of an existing
            // key counts as a change too, because Insert bumps the version for it.
            if (version != _version)
                ThrowCollectionModified();
        }
    }
    // A separate list in enumeration order, sized up front so that Add need not grow it. Later
    // changes to the dictionary do not reach it, so a caller can loop over it while removing keys.
    Ref<List<K>> Keys()
    {
        auto out = zaltro::New<List<K>>(get_Count());
        ForEach([&](const K& k, const V&) { out->Add(k); });
        return out;
    }
    Ref<List<V>> Values()
    {
        auto out = zaltro::New<List<V>>(get_Count());
        ForEach([&](const K&, const V& v) { out->Add(v); });
        return out;
    }
    Ref<List<KeyValuePair<K, V>>> Pairs()
    {
        auto out = zaltro::New<List<KeyValuePair<K, V>>>(get_Count());
        ForEach([&](const K& k, const V& v) { out->Add(KeyValuePair<K, V>{k, v}); });
        return out;
    }

private:
    // Only Ref keys can be null; for other key types the test is dropped at compile time and keys
    // such as 0 are valid.
    static void CheckKey(const K& key)
    {
        if constexpr (zaltro::detail::IsRef<K>::value)
            if (!key.get())
                zaltro::ThrowArgumentNull("key");
    }
    // Clearing the sign bit keeps the hash usable as a bucket index after % and distinct from the
    // -1 of a free slot. Different keys may share a hash: the integers 0 and -1 both give 0, and
    // DefaultEquals tells them apart.
    static int32_t Hash(const K& key) { return zaltro::detail::DefaultHash(key) & 0x7FFFFFFF; }

    int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        if (!_buckets.get())
            return -1;
        int32_t h = Hash(key);
        // The stored hash is compared first, so the possibly costly DefaultEquals runs only on
        // entries whose full hash matches. The -1 turns an empty bucket's 0 into the end-of-chain
        // value.
        for (int32_t i = _buckets.get()->Data()[h % _buckets.get()->get_Length()] - 1; i >= 0;
             i = _next.get()->Data()[i])
            if (_hashes.get()->Data()[i] == h && zaltro::detail::DefaultEquals(_keys.get()->Data()[i], key))
                return i;
        return -1;
    }

    // Insert calls this only when no slot is free and _count equals the capacity. Slots keep their
    // indexes, which preserves enumeration order.
    void Resize(int32_t size)
    {
        auto buckets = zaltro::Array<int32_t>::New(size);
        auto hashes = zaltro::Array<int32_t>::New(size);
        auto next = zaltro::Array<int32_t>::New(size);
        auto keys = zaltro::Array<K>::New(size);
        auto values = zaltro::Array<V>::New(size);
        for (int32_t i = 0; i < _count; ++i)
        {
            hashes->Data()[i] = _hashes.get()->Data()[i];
            next->Data()[i] = _next.get()->Data()[i];
            keys->Data()[i] = _keys.get()->Data()[i];
            values->Data()[i] = _values.get()->Data()[i];
        }
        // Bucket numbers depend on the table size, so the chains are rebuilt and the links copied
        // above are overwritten for live entries. A hash of 5 moves from bucket 5 % 3 = 2 to 5 % 7
        // = 5. Each entry goes in at the head of its chain.
        for (int32_t i = 0; i < _count; ++i)
            if (hashes->Data()[i] >= 0)
            {
                int32_t b = hashes->Data()[i] % size;
                next->Data()[i] = buckets->Data()[b] - 1;
                buckets->Data()[b] = i + 1;
            }
        // The fields change only after all five arrays are allocated and filled.
        _buckets = buckets;
        _hashes = hashes;
        _next = next;
        _keys = keys;
        _values = values;
    }

    // With add set, an existing key raises; otherwise its value is replaced in place and it keeps
    // its position. The lookup comes first, so a null key is refused before anything changes.
    void Insert(const K& key, const V& value, bool add)
    {
        int32_t i = FindEntry(key);
        if (i >= 0)
        {
            if (add)
                ThrowDuplicateKey();
            _values.get()->Data()[i] = value;
            ++_version;
            return;
        }
        if (_freeCount > 0)
        {
            // The freed slot's _next holds the following free slot, so it must be read before the
            // link is overwritten below.
            i = _freeList;
            _freeList = _next.get()->Data()[i];
            --_freeCount;
        }
        else
        {
            int32_t capacity = _keys.get() ? _keys.get()->get_Length() : 0;
            // Capacities run 0, 3, 7, 15, 31. Odd sizes keep the lowest bit of the hash from alone
            // deciding half of the bucket number.
            if (_count == capacity)
                Resize(capacity == 0 ? 3 : capacity * 2 + 1);
            i = _count++;
        }
        int32_t h = Hash(key);
        // Computed after a possible Resize, because the bucket count may just have changed.
        int32_t b = h % _buckets.get()->get_Length();
        _hashes.get()->Data()[i] = h;
        _next.get()->Data()[i] = _buckets.get()->Data()[b] - 1;
        _keys.get()->Data()[i] = key;
        _values.get()->Data()[i] = value;
        _buckets.get()->Data()[b] = i + 1;
        ++_version;
    }
};

template <class K, class V> zaltro::Class* Dictionary<K, V>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<Dictionary>(DictionaryDefinition(), {zaltro::TypeOf<K>(), zaltro::TypeOf<V>()},
                                                [](zaltro::Class* record)
                                                {
                                                    zaltro::ClassBuilder<Dictionary> c(record);
                                                    c.Field("_buckets", &Dictionary::_buckets).Private();
                                                    c.Field("_hashes", &Dictionary::_hashes).Private();
                                                    c.Field("_next", &Dictionary::_next).Private();
                                                    c.Field("_keys", &Dictionary::_keys).Private();
                                                    c.Field("_values", &Dictionary::_values).Private();
                                                    c.Field("_count", &Dictionary::_count).Private();
                                                    c.Field("_freeList", &Dictionary::_freeList).Private();
                                                    c.Field("_freeCount", &Dictionary::_freeCount).Private();
                                                    c.Field("_version", &Dictionary::_version).Private();
                                                    c.template Ctor<&Dictionary::ctor>();
                                                    // The template keyword is required because the type
                                                    // of c depends on K and V.
                                                    c.template Method<&Dictionary::get_Count>("get_Count");
                                                });
    return k;
}

// Must be constructed through ctor, as every method uses _map. A null Ref element raises from the
// dictionary's key check.
template <class T> class HashSet final : public Object
{
public:
    using ZaltroSelf = HashSet;
    static zaltro::Class* StaticClass();

    Ref<Dictionary<T, bool>> _map;

    void ctor() { _map = zaltro::New<Dictionary<T, bool>>(); }
    int32_t get_Count() const { return _map.get()->get_Count(); }
    int32_t Count() const { return get_Count(); }
    bool Add(const T& item)
    {
        // Asking first turns a duplicate into a false result; the dictionary's own Add would
        // raise.
        if (_map->ContainsKey(item))
            return false;
        _map->Add(item, true);
        return true;
    }
    bool Contains(const T& item) { return _map->ContainsKey(item); }
    bool Remove(const T& item) { return _map->Remove(item); }
    void Clear() { _map->Clear(); }
    template <class F> void ForEach(F body)
    {
        _map->ForEach([&](const T& k, bool) { body(k); });
    }
};

template <class T> zaltro::Class* HashSet<T>::StaticClass()
{
    static zaltro::Class* const k = zaltro::MakeGenericInstance<HashSet>(HashSetDefinition(), {zaltro::TypeOf<T>()},
                                                                         [](zaltro::Class* record)
                                                                         {
                                                                             zaltro::ClassBuilder<HashSet> c(record);
                                                                             c.Field("_map", &HashSet::_map).Private();
                                                                             c.template Ctor<&HashSet::ctor>();
                                                                         });
    return k;
}
} // namespace System::Collections::Generic

#pragma once
// The non-generic collections: ArrayList and Hashtable hold objects.

#include "System/Collections/Generic/Dictionary.h"

namespace System::Collections
{
class ArrayList final : public Object
{
    ZALTRO_DECLARE(ArrayList)

    Ref<Generic::List<Ref<Object>>> _list;

    void ctor();
    int32_t get_Count();
    int32_t Add(Ref<Object> value);
    Ref<Object> get_Item(int32_t index);
    void set_Item(int32_t index, Ref<Object> value);
    void RemoveAt(int32_t index);
    bool Contains(Ref<Object> value);
    void Clear();
};

// Keys compare by Equals/GetHashCode, so boxed numbers and strings work as keys.
class Hashtable final : public Object
{
    ZALTRO_DECLARE(Hashtable)

    Ref<Generic::Dictionary<Ref<Object>, Ref<Object>>> _map;

    void ctor();
    int32_t get_Count();
    void Add(Ref<Object> key, Ref<Object> value);
    // Null when the key is absent (the managed indexer does not raise).
    Ref<Object> get_Item(Ref<Object> key);
    void set_Item(Ref<Object> key, Ref<Object> value);
    bool ContainsKey(Ref<Object> key);
    void Remove(Ref<Object> key);
};
} // namespace System::Collections

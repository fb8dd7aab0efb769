// The collections' generic definitions, their failure helpers, the default
// comparers' out-of-line parts and the non-generic collections.

#include <cstring>
#include <mutex>

#include "System/Collections/ArrayList.h"
#include "System/Collections/Generic/StackQueue.h"
#include "zaltro/metadata.h"

namespace
{
// Holds what the managed collections share whatever their element type: one class object per
// generic definition, string ordering, equality and hashing of boxed objects, and the functions
// that raise the collections' exceptions. A definition function builds its class on the first call
// and returns the same pointer afterwards; the registrar at the end calls them all during static
// initialisation. ArrayList and Hashtable keep no elements themselves: they forward to a generic
// List or Dictionary of object references, and the two registration blocks publish them under
// their managed names.
zaltro::Class* Definition(const char* ns, const char* name, int arity)
{
    return zaltro::MakeGenericDefinition(ns, name, "mscorlib.dll",
                                         zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable, arity);
}

char16_t FoldCase(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    // Covers the Latin-1 letters à to þ, whose capitals also lie 32 below: é (0xE9) becomes É
    // (0xC9). 0xF7 is the division sign, not a letter, so it is left out. Characters outside the
    // two ranges, such as Greek letters, come back unchanged.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    return c;
}
} // namespace

namespace System
{
zaltro::Class* ComparisonDefinition()
{
    // Calls MakeGenericDefinition directly because Definition() would mark the class Serializable
    // instead of Sealed.
    static zaltro::Class* const k = zaltro::MakeGenericDefinition(
        "System", "Comparison`1", "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed, 1);
    return k;
}

int32_t CompareOrdinal(const String* a, const String* b)
{
    // A null string sorts before a non-null one, and two nulls are equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    std::u16string_view x = a->View(), y = b->View();
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    // All shared characters match, so the shorter string sorts first: "ab" comes before "abc".
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Orders by case-folded characters first, so "apple" sorts before "Banana" although 'a' is greater
// than 'B' by code unit.
int32_t CompareCulture(const String* a, const String* b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    std::u16string_view x = a->View(), y = b->View();
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        char16_t p = FoldCase(x[i]), q = FoldCase(y[i]);
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // Strings that differ in case alone are still ordered, by code unit: "apple" against "Apple"
    // gives 1. The result is therefore 0 just for identical text, in agreement with StringEquals.
    return CompareOrdinal(a, b);
}

bool StringEquals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->View() == b->View();
}
} // namespace System

namespace zaltro::detail
{
bool ObjectEquals(System::Object* a, System::Object* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    Class* k = a->klass;
    if (k->IsValueType())
    {
        // The size used below is taken from a's class, so both boxes must have that class before
        // their bytes are compared.
        if (b->klass != k)
            return false;
        EnsureClass(k);
        // The boxed value starts 16 bytes after the object's address; ObjectHash relies on the
        // same offset.
        return std::memcmp(reinterpret_cast<char*>(a) + 16, reinterpret_cast<char*>(b) + 16,
                           static_cast<size_t>(k->valueSize)) == 0;
    }
    return a->Equals(b);
}

// Must stay consistent with ObjectEquals: boxes with equal bytes get equal hashes because the same
// valueSize bytes are read. Value types use 32-bit FNV-1a, where the unsigned multiplication wraps
// by design; other objects supply their own hash, and null hashes to 0.
int32_t ObjectHash(System::Object* a)
{
    if (!a)
        return 0;
    Class* k = a->klass;
    if (k->IsValueType())
    {
        EnsureClass(k);
        const auto* p = reinterpret_cast<const unsigned char*>(a) + 16;
        uint32_t h = 2166136261u;
        for (int32_t i = 0; i < k->valueSize; ++i)
            h = (h ^ p[i]) * 16777619u;
        return static_cast<int32_t>(h);
    }
    return a->GetHashCode();
}

void ThrowNotComparable(Class* k)
{
    Throw<System::ArgumentException>(
        Utf8ToUtf16("At least one object must implement IComparable (" + k->FullName() + ")."));
}
} // namespace zaltro::detail

namespace System::Collections::Generic
{
zaltro::Class* ListDefinition()
{
    // The static is initialised once, even when several threads call at the same time. The number
    // after the backtick in the name has to match the arity argument, as in the definitions below.
    static zaltro::Class* const k = Definition("System.Collections.Generic", "List`1", 1);
    return k;
}
zaltro::Class* KeyValuePairDefinition()
{
    static zaltro::Class* const k = Definition("System.Collections.Generic", "KeyValuePair`2", 2);
    return k;
}
zaltro::Class* DictionaryDefinition()
{
    static zaltro::Class* const k = Definition("System.Collections.Generic", "Dictionary`2", 2);
    return k;
}
zaltro::Class* HashSetDefinition()
{
    static zaltro::Class* const k = Definition("System.Collections.Generic", "HashSet`1", 1);
    return k;
}
zaltro::Class* StackDefinition()
{
    static zaltro::Class* const k = Definition("System.Collections.Generic", "Stack`1", 1);
    return k;
}
zaltro::Class* QueueDefinition()
{
    static zaltro::Class* const k = Definition("System.Collections.Generic", "Queue`1", 1);
    return k;
}

void ThrowArgumentOutOfRange(const char* paramName)
{
    // Built with MakeException rather than Throw<> because the parameter name must be set on the
    // object before it is raised; ArgumentException::get_Message appends that name to the text.
    auto* e = static_cast<ArgumentOutOfRangeException*>(zaltro::MakeException(
        ArgumentOutOfRangeException::StaticClass(),
        u"Index was out of range. Must be non-negative and less than the size of the collection."));
    e->_paramName = String::FromUtf8(paramName);
    zaltro::Raise(e);
}
void ThrowCollectionModified()
{
    zaltro::Throw<InvalidOperationException>(u"Collection was modified; enumeration operation may not execute.");
}
void ThrowEnumerationNotStarted()
{
    zaltro::Throw<InvalidOperationException>(u"Enumeration has either not started or has already finished.");
}
void ThrowKeyNotFound()
{
    zaltro::Throw<KeyNotFoundException>(u"The given key was not present in the dictionary.");
}
void ThrowDuplicateKey()
{
    zaltro::Throw<ArgumentException>(u"An item with the same key has already been added.");
}
void ThrowEmptyCollection(const char16_t* what)
{
    zaltro::Throw<InvalidOperationException>(what);
}
} // namespace System::Collections::Generic

namespace System::Collections
{
// The other methods dereference _list unchecked, so this has to run before them.
void ArrayList::ctor()
{
    _list = zaltro::New<Generic::List<Ref<Object>>>();
}
int32_t ArrayList::get_Count()
{
    return _list->Count();
}
int32_t ArrayList::Add(Ref<Object> value)
{
    _list->Add(value);
    // Gives the index of the new element: adding to a list of three returns 3.
    return _list->Count() - 1;
}
Ref<Object> ArrayList::get_Item(int32_t index)
{
    return _list->get_Item(index);
}
void ArrayList::set_Item(int32_t index, Ref<Object> value)
{
    _list->set_Item(index, value);
}
void ArrayList::RemoveAt(int32_t index)
{
    _list->RemoveAt(index);
}
bool ArrayList::Contains(Ref<Object> value)
{
    return _list->Contains(value);
}
void ArrayList::Clear()
{
    _list->Clear();
}

void Hashtable::ctor()
{
    _map = zaltro::New<Generic::Dictionary<Ref<Object>, Ref<Object>>>();
}
int32_t Hashtable::get_Count()
{
    return _map->Count();
}
void Hashtable::Add(Ref<Object> key, Ref<Object> value)
{
    _map->Add(key, value);
}
Ref<Object> Hashtable::get_Item(Ref<Object> key)
{
    Ref<Object> value;
    // The success flag is dropped, so a missing key raises no KeyNotFoundException and yields the
    // Ref as it was declared. Use ContainsKey where the difference matters.
    _map->TryGetValue(key, value);
    return value;
}
void Hashtable::set_Item(Ref<Object> key, Ref<Object> value)
{
    _map->set_Item(key, value);
}
bool Hashtable::ContainsKey(Ref<Object> key)
{
    return _map->ContainsKey(key);
}
void Hashtable::Remove(Ref<Object> key)
{
    _map->Remove(key);
}
} // namespace System::Collections

ZALTRO_CLASS_NAMED(System::Collections::ArrayList, "System.Collections", "ArrayList", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_list", &System::Collections::ArrayList::_list).Private();
    c.Ctor<&System::Collections::ArrayList::ctor>();
    c.Method<&System::Collections::ArrayList::get_Count>("get_Count");
    c.Method<&System::Collections::ArrayList::Add>("Add");
    c.Method<&System::Collections::ArrayList::get_Item>("get_Item");
}

ZALTRO_CLASS_NAMED(System::Collections::Hashtable, "System.Collections", "Hashtable", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_map", &System::Collections::Hashtable::_map).Private();
    c.Ctor<&System::Collections::Hashtable::ctor>();
    c.Method<&System::Collections::Hashtable::get_Count>("get_Count");
    c.Method<&System::Collections::Hashtable::get_Item>("get_Item");
    c.Method<&System::Collections::Hashtable::set_Item>("set_Item");
}

namespace
{
// The generic definitions exist from start-up, so lookups by name find them
// before any instance was made.
const zaltro::detail::Registrar g_definitions{[]()
                                              {
                                                  // The order of these calls does not matter. If
                                                  // another static initialiser asked for a definition
                                                  // earlier, the call here just gets the existing
                                                  // class.
                                                  System::ComparisonDefinition();
                                                  System::Collections::Generic::KeyValuePairDefinition();
                                                  System::Collections::Generic::DictionaryDefinition();
                                                  System::Collections::Generic::HashSetDefinition();
                                                  System::Collections::Generic::StackDefinition();
                                                  System::Collections::Generic::QueueDefinition();
                                                  return System::Collections::Generic::ListDefinition();
                                              }};
} // namespace

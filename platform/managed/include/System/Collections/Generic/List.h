/*
 * Stores elements in one growable array with a count of those in use. Adding methods call Grow
 * when the array is full, and Grow picks a size and lets set_Capacity allocate and copy. Removing
 * methods shift the tail down and reset the vacated slots so that they hold no references.
 * Changing methods bump a version counter, which Enumerator compares on every step, and the
 * range-for support is a thin layer over that enumerator. Searching and the plain Sort rely on
 * DefaultEquals and DefaultCompare.
 */
#pragma once
// System.Collections.Generic.List<T>.
//
// The engine writes lists directly: the items array is the second declared
// field (after the literal _defaultCapacity) and the 32-bit count sits right
// after it, at byte 24. So the list inherits no C++ interface: an interface
// subobject would move the fields.

#include <algorithm>

#include "System/Collections/Generic/Comparers.h"
#include "System/Exception.h"
#include "zaltro/array.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace System::Collections::Generic
{
// The generic definition from which StaticClass builds the class of each List<T>.
zaltro::Class* ListDefinition();
[[noreturn]] void ThrowArgumentOutOfRange(const char* paramName);
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowEnumerationNotStarted();

template <class T> class List final : public Object
{
public:
    using ZaltroSelf = List;
    static zaltro::Class* StaticClass();
    // Being static, it takes no room in the object and does not shift the fields below.
    static constexpr int32_t _defaultCapacity = 4;

    // Null while the capacity is 0, so code must check _size or get_Capacity before using it.
    // Slots from _size on hold T().
    Ref<zaltro::Array<T>> _items;
    int32_t _size;
    int32_t _version;
    Ref<Object> _syncRoot;

    // Sets nothing: the list counts on its fields starting as zero and null, and the first Add
    // allocates.
    void ctor() {}
    void ctor(int32_t capacity)
    {
        if (capacity < 0)
            ThrowArgumentOutOfRange("capacity");
        if (capacity > 0)
            _items = zaltro::Array<T>::New(capacity);
    }

    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    int32_t get_Capacity() const { return _items.get() ? _items.get()->get_Length() : 0; }
    // Also shrinks: any value down to _size is accepted, and 0, possible only for an empty list,
    // drops the array. The version is left alone, since the elements stay the same.
    void set_Capacity(int32_t value)
    {
        if (value < _size)
            ThrowArgumentOutOfRange("value");
        if (value == get_Capacity())
            return;
        Ref<zaltro::Array<T>> grown = value > 0 ? zaltro::Array<T>::New(value) : Ref<zaltro::Array<T>>();
        if (_size > 0)
            std::copy_n(_items.get()->Data(), _size, grown.get()->Data());
        _items = grown;
    }

    // Returns a reference into the current array. Writing through it does not bump _version, and
    // after a growth it refers to the old array, so do not keep it across an Add.
    T& operator[](int32_t index)
    {
        // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails the
        // test.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            ThrowArgumentOutOfRange("index");
        return _items.get()->Data()[index];
    }
    T get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, T value)
    {
        (*this)[index] = value;
        ++_version;
    }

    // The item is taken by value, so adding one of the list's own elements still works when Grow
    // replaces the array.
    void Add(T item)
    {
        if (_size == get_Capacity())
            Grow(_size + 1);
        _items.get()->Data()[_size++] = item;
        ++_version;
    }
    void AddRange(const Ref<List>& other)
    {
        List* o = other.operator->();
        // Read before _size changes. When a list [1, 2] is added to itself, n stays 2 and the copy
        // takes slots 0-1 into slots 2-3, giving [1, 2, 1, 2]. The source pointer is fetched after
        // Grow, so it is then the new array.
        int32_t n = o->_size;
        if (n == 0)
            return;
        if (_size + n > get_Capacity())
            Grow(_size + n);
        // Copy from a snapshot of the source: `other` may be this list.
        std::copy_n(o->_items.get()->Data(), n, _items.get()->Data() + _size);
        _size += n;
        ++_version;
    }
    void Insert(int32_t index, T item)
    {
        // An index equal to _size is allowed and appends.
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            ThrowArgumentOutOfRange("index");
        if (_size == get_Capacity())
            Grow(_size + 1);
        T* d = _items.get()->Data();
        // The ranges overlap and shift right, so the copy must run from the end; going forward
        // would overwrite elements not yet moved.
        std::move_backward(d + index, d + _size, d + _size + 1);
        d[index] = item;
        ++_size;
        ++_version;
    }
    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (zaltro::detail::DefaultEquals(_items.get()->Data()[i], item))
                return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    // Takes out the first match only; later duplicates stay.
    bool Remove(const T& item)
    {
        int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            ThrowArgumentOutOfRange("index");
        T* d = _items.get()->Data();
        std::move(d + index + 1, d + _size, d + index);
        --_size;
        d[_size] = T(); // drop the reference for the collector
        ++_version;
    }
    void RemoveRange(int32_t index, int32_t count)
    {
        // Subtracting avoids the overflow that index + count could have. With 5 elements, index 3
        // and count 3, 5 - 3 = 2 is less than 3 and raises. An index beyond the end makes the
        // difference negative and raises as well.
        if (index < 0 || count < 0 || _size - index < count)
            ThrowArgumentOutOfRange(index < 0 ? "index" : "count");
        if (count == 0)
            return;
        T* d = _items.get()->Data();
        std::move(d + index + count, d + _size, d + index);
        // Taking two at index 1 from [1, 2, 3, 4, 5] leaves [1, 4, 5, 4, 5] after the move; the
        // last two slots are stale copies and are reset.
        std::fill(d + _size - count, d + _size, T());
        _size -= count;
        ++_version;
    }
    // Keeps the array for reuse, and bumps the version even when the list was already empty.
    void Clear()
    {
        if (_size > 0)
            std::fill_n(_items.get()->Data(), _size, T());
        _size = 0;
        ++_version;
    }
    void Reverse()
    {
        if (_size > 1)
            std::reverse(_items.get()->Data(), _items.get()->Data() + _size);
        ++_version;
    }
    // Sorting is stable here, so equal keys keep their insertion order and
    // every run gives the same result.
    void Sort()
    {
        T* d = Data();
        // Element types without an ordering raise ThrowNotComparable from inside the comparison.
        // An empty list may pass a null range, which sorts nothing.
        std::stable_sort(d, d + _size, [](const T& a, const T& b) { return zaltro::detail::DefaultCompare(a, b) < 0; });
        ++_version;
    }
    void Sort(const Ref<Comparison<T>>& comparison)
    {
        Comparison<T>* cmp = comparison.operator->();
        T* d = Data();
        std::stable_sort(d, d + _size, [cmp](const T& a, const T& b) { return cmp->Invoke(a, b) < 0; });
        ++_version;
    }
    // Here less returns a bool, true when the first argument sorts before the second, not the
    // signed number of a Comparison. It must be a strict ordering, false for equal elements.
    template <class F> void SortBy(F less)
    {
        T* d = Data();
        std::stable_sort(d, d + _size, less);
        ++_version;
    }
    // The result is exactly _size long, without spare capacity, and an empty list gives an array
    // of length 0, not null.
    Ref<zaltro::Array<T>> ToArray() const
    {
        auto out = zaltro::Array<T>::New(_size);
        if (_size > 0)
            std::copy_n(_items.get()->Data(), _size, out.get()->Data());
        return out;
    }
    // The first element the predicate accepts, else the default value.
    template <class P> T Find(P match) const
    {
        // A returned T() may be a match or a miss; FindIndex tells them apart with -1.
        for (int32_t i = 0; i < _size; ++i)
            if (match(_items.get()->Data()[i]))
                return _items.get()->Data()[i];
        return T();
    }
    template <class P> int32_t FindIndex(P match) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (match(_items.get()->Data()[i]))
                return i;
        return -1;
    }

    // The managed enumerator: a value that fails once the list has changed.
    struct Enumerator
    {
        List* list;
        // Slot to be read next, so current came from index - 1.
        int32_t index;
        int32_t version;
        T current;

        bool MoveNext()
        {
            // Checked before the end test, so a change made during the last element's turn still
            // raises.
            if (version != list->_version)
                ThrowCollectionModified();
            if (index < list->_size)
            {
                current = list->_items.get()->Data()[index++];
                return true;
            }
            // Moves past the end and resets current, so that further calls on an unchanged list
            // keep returning false.
            index = list->_size + 1;
            current = T();
            return false;
        }
        T get_Current() const { return current; }
    };
    Enumerator GetEnumerator() { return Enumerator{this, 0, _version, T()}; }

    // Range-for with the enumerator's modification check.
    struct Iter
    {
        Enumerator e;
        bool more;
        T operator*() const { return e.current; }
        Iter& operator++()
        {
            more = e.MoveNext();
            return *this;
        }
        // Ignores its argument and only reports whether the last MoveNext found an element, so it
        // is fit for comparing with end() and nothing else.
        bool operator!=(const Iter&) const { return more; }
    };
    Iter begin()
    {
        // Steps onto the first element at once, because operator* reads current; for an empty list
        // more becomes false and the loop body never runs.
        Iter it{GetEnumerator(), false};
        it.more = it.e.MoveNext();
        return it;
    }
    // A placeholder: its version of 0 is never checked, as nothing advances it.
    Iter end() { return Iter{Enumerator{this, 0, 0, T()}, false}; }

    T* Data() { return _items.get() ? _items.get()->Data() : nullptr; }

private:
    void Grow(int32_t min)
    {
        // Doubled in 64 bits, as 1,100,000,000 * 2 does not fit an int32_t. The request wins over
        // doubling: capacity 4 with min 5 gives 8, with min 20 gives 20.
        int64_t cap = get_Capacity() == 0 ? _defaultCapacity : int64_t(get_Capacity()) * 2;
        if (cap > 0x7FEFFFFF)
            cap = 0x7FEFFFFF;
        if (cap < min)
            cap = min;
        set_Capacity(static_cast<int32_t>(cap));
    }
};

template <class T> zaltro::Class* List<T>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<List>(ListDefinition(), {zaltro::TypeOf<T>()},
                                          [](zaltro::Class* record)
                                          {
                                              zaltro::ClassBuilder<List> c(record);
                                              // Registration takes a pointer, so the value needs
                                              // storage that outlives this callback.
                                              static int32_t defaultCapacity = _defaultCapacity;
                                              // Registered ahead of _items, which keeps _items the
                                              // second declared field that the engine expects.
                                              c.StaticField("_defaultCapacity", &defaultCapacity).Private().Literal();
                                              c.Field("_items", &List::_items).Private();
                                              c.Field("_size", &List::_size).Private();
                                              c.Field("_version", &List::_version).Private();
                                              c.Field("_syncRoot", &List::_syncRoot).Private().NotSerialized();
                                              // The cast picks one of the two ctor overloads,
                                              // since the bare name would be ambiguous as a
                                              // template argument.
                                              c.template Ctor<static_cast<void (List::*)()>(&List::ctor)>();
                                              c.template Ctor<static_cast<void (List::*)(int32_t)>(&List::ctor)>();
                                              c.template Method<&List::get_Count>("get_Count");
                                              c.template Method<&List::get_Item>("get_Item");
                                              c.template Method<&List::set_Item>("set_Item");
                                              c.template Method<&List::Add>("Add");
                                              c.template Method<&List::Clear>("Clear");
                                          });
    return k;
}
} // namespace System::Collections::Generic

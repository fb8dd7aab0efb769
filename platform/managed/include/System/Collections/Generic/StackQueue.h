/*
 * Keeps elements in growable arrays for last-in-first-out and first-in-first-out use. Stack adds
 * and removes at the end of the used part, while Queue treats its array as a ring, so neither
 * shifts elements when one is taken out. Both start without an array, allocate four slots on first
 * use and double when full. Pop and Dequeue go through Peek, which raises on an empty collection
 * before any state changes.
 */
#pragma once
// System.Collections.Generic.Stack<T> and Queue<T>.

#include "System/Collections/Generic/List.h"

namespace System::Collections::Generic
{
zaltro::Class* StackDefinition();
zaltro::Class* QueueDefinition();
[[noreturn]] void ThrowEmptyCollection(const char16_t* what);

template <class T> class Stack final : public Object
{
public:
    using ZaltroSelf = Stack;
    static zaltro::Class* StaticClass();

    // Null until the first Push. The top element sits at _size - 1.
    Ref<zaltro::Array<T>> _array;
    int32_t _size;
    int32_t _version;

    void ctor() {}
    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    void Push(const T& item)
    {
        int32_t cap = _array.get() ? _array.get()->get_Length() : 0;
        if (_size == cap)
        {
            // The capacity is widened before doubling, so the product cannot overflow an int32_t.
            auto grown = zaltro::Array<T>::New(cap == 0 ? 4 : int64_t(cap) * 2);
            if (_size > 0)
                std::copy_n(_array.get()->Data(), _size, grown->Data());
            _array = grown;
        }
        _array.get()->Data()[_size++] = item;
        ++_version;
    }
    T Peek() const
    {
        if (_size == 0)
            ThrowEmptyCollection(u"Stack empty.");
        return _array.get()->Data()[_size - 1];
    }
    T Pop()
    {
        // Peek has to come first: it raises when _size is 0, which keeps the decrement below from
        // going negative.
        T item = Peek();
        // Resets the slot so that the array no longer holds a reference to the popped element.
        _array.get()->Data()[--_size] = T();
        ++_version;
        return item;
    }
    void Clear()
    {
        if (_size > 0)
            std::fill_n(_array.get()->Data(), _size, T());
        _size = 0;
        ++_version;
    }
    bool Contains(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (zaltro::detail::DefaultEquals(_array.get()->Data()[i], item))
                return true;
        return false;
    }
};

// _head is the slot to be read next and _tail the slot to be written next. They are equal both
// when the queue is empty and when it is full, so _size decides which it is.
template <class T> class Queue final : public Object
{
public:
    using ZaltroSelf = Queue;
    static zaltro::Class* StaticClass();

    Ref<zaltro::Array<T>> _array;
    int32_t _head;
    int32_t _tail;
    int32_t _size;
    int32_t _version;

    void ctor() {}
    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    void Enqueue(const T& item)
    {
        int32_t cap = _array.get() ? _array.get()->get_Length() : 0;
        if (_size == cap)
        {
            auto grown = zaltro::Array<T>::New(cap == 0 ? 4 : int64_t(cap) * 2);
            // Unrolls the ring into queue order. With capacity 4 and _head 2, slots 2, 3, 0, 1
            // land in 0, 1, 2, 3; copying the array as it stands would break the order once it
            // wraps at the new length.
            for (int32_t i = 0; i < _size; ++i)
                grown->Data()[i] = _array.get()->Data()[(_head + i) % cap];
            _array = grown;
            _head = 0;
            _tail = _size;
            // The wrap below must use the new length. With the old 4, _tail would go from 4 to 5 %
            // 4 = 1, a slot that holds a live element.
            cap = grown->get_Length();
        }
        _array.get()->Data()[_tail] = item;
        _tail = (_tail + 1) % cap;
        ++_size;
        ++_version;
    }
    T Peek() const
    {
        if (_size == 0)
            ThrowEmptyCollection(u"Queue empty.");
        return _array.get()->Data()[_head];
    }
    T Dequeue()
    {
        T item = Peek();
        _array.get()->Data()[_head] = T();
        // Wraps at the end: with capacity 4, a head of 3 moves to 0. Peek has already raised for
        // an empty queue, so the array exists here.
        _head = (_head + 1) % _array.get()->get_Length();
        --_size;
        ++_version;
        return item;
    }
    void Clear()
    {
        // Fills the whole array, as the live elements may be split between its end and its start.
        if (_array.get())
            std::fill_n(_array.get()->Data(), _array.get()->get_Length(), T());
        _head = _tail = _size = 0;
        ++_version;
    }
    // The element `i` places from the head.
    T At(int32_t i) const
    {
        // The check also ensures that an array exists. With capacity 4 and _head 3, At(2) reads
        // slot (3 + 2) % 4 = 1.
        if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(_size))
            ThrowArgumentOutOfRange("index");
        return _array.get()->Data()[(_head + i) % _array.get()->get_Length()];
    }
};

// Builds one class record per T on the first call and reuses it afterwards; Queue below does the
// same.
template <class T> zaltro::Class* Stack<T>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<Stack>(StackDefinition(), {zaltro::TypeOf<T>()},
                                           [](zaltro::Class* record)
                                           {
                                               zaltro::ClassBuilder<Stack> c(record);
                                               c.Field("_array", &Stack::_array).Private();
                                               c.Field("_size", &Stack::_size).Private();
                                               c.Field("_version", &Stack::_version).Private();
                                               c.template Ctor<&Stack::ctor>();
                                           });
    return k;
}
template <class T> zaltro::Class* Queue<T>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<Queue>(QueueDefinition(), {zaltro::TypeOf<T>()},
                                           [](zaltro::Class* record)
                                           {
                                               zaltro::ClassBuilder<Queue> c(record);
                                               c.Field("_array", &Queue::_array).Private();
                                               c.Field("_head", &Queue::_head).Private();
                                               c.Field("_tail", &Queue::_tail).Private();
                                               c.Field("_size", &Queue::_size).Private();
                                               c.Field("_version", &Queue::_version).Private();
                                               c.template Ctor<&Queue::ctor>();
                                           });
    return k;
}
} // namespace System::Collections::Generic

#pragma once
// One-dimensional managed arrays: header, bounds, 64-bit length, elements from
// byte 32. Array<T> is a typed view over the same layout; its indexer raises
// IndexOutOfRangeException.

#include "zaltro/object.h"

namespace System
{
class Array : public Object
{
    ZALTRO_DECLARE(Array)

    void* bounds;
    int64_t length;

    static constexpr size_t kElementsOffset = 32;
    int32_t get_Length() const { return static_cast<int32_t>(length); }
    void* ElementsRaw() { return reinterpret_cast<char*>(this) + kElementsOffset; }
};
static_assert(sizeof(Array) == 32);
} // namespace System

namespace zaltro
{
// The array class of an element class and rank, created on first request.
Class* ArrayClassOf(Class* element, int32_t rank);
// A zeroed one-dimensional array of an array class. A negative length or one
// above 2147483647 raises OverflowException.
System::Array* NewArray(Class* arrayClass, int64_t length);
[[noreturn]] void ThrowIndexOutOfRange();

template <class T> class Array final : public System::Array
{
public:
    static Class* StaticClass() { return ArrayClassOf(ClassOf<T>(), 1); }

    T* Data() { return static_cast<T*>(ElementsRaw()); }
    T& operator[](int64_t index)
    {
        if (static_cast<uint64_t>(index) >= static_cast<uint64_t>(length))
            ThrowIndexOutOfRange();
        return Data()[index];
    }
    T* begin() { return Data(); }
    T* end() { return Data() + length; }

    static Ref<Array> New(int64_t n) { return Ref<Array>(static_cast<Array*>(NewArray(StaticClass(), n))); }
};
static_assert(sizeof(Array<int32_t>) == 32);
} // namespace zaltro

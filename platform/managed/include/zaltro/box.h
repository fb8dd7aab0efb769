#pragma once
// Boxed values: a value type's value right after the object header.

#include <cstring>

#include "zaltro/object.h"

namespace zaltro
{
template <class T> class Boxed final : public System::Object
{
public:
    T value;
};

// A boxed copy of the value at `value` of a value class; a nullable without a
// value gives null. Reference classes give the reference stored at `value`.
System::Object* BoxValue(Class* k, const void* value);
// The address of the value inside a boxed object, after checking its class
// (an enumeration unboxes as its underlying type too).
void* UnboxChecked(System::Object* obj, Class* k);

template <class T> Ref<System::Object> Box(const T& v)
{
    return Ref<System::Object>(BoxValue(ClassOf<T>(), &v));
}
template <class T> T Unbox(const Ref<System::Object>& obj)
{
    T result;
    std::memcpy(static_cast<void*>(&result), UnboxChecked(obj.get(), ClassOf<T>()), sizeof(T));
    return result;
}
} // namespace zaltro

namespace zaltro
{
// The record of System.Nullable`1 over a type argument, created on first use.
Class* NullableClass(const Type* argument, int32_t size, int32_t valueOffset);
} // namespace zaltro

namespace System
{
// A value that may be absent; boxing one without a value gives null.
template <class T> struct Nullable
{
    bool hasValue;
    T value;

    static zaltro::Class* StaticClass()
    {
        static zaltro::Class* const k =
            zaltro::NullableClass(zaltro::TypeOf<T>(), int32_t(sizeof(Nullable)), int32_t(offsetof(Nullable, value)));
        return k;
    }
};
} // namespace System

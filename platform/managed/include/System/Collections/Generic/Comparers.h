#pragma once
// Default equality, hashing and ordering of collection elements, and the
// Comparison<T> delegate.
//
// Strings compare by value for equality; ordering uses the one fixed culture of
// the class library (see CompareCulture). Other objects use their virtual
// Equals/GetHashCode; numbers and plain values compare by value.

#include <cstring>
#include <functional>
#include <type_traits>

#include "System/Exception.h"
#include "zaltro/delegate.h"
#include "zaltro/string.h"

namespace System
{
// The fixed culture's string order: case-insensitive first (so "apple" sorts
// before "Banana"), then ordinal, so that the order is total and deterministic.
int32_t CompareCulture(const String* a, const String* b);
int32_t CompareOrdinal(const String* a, const String* b);
bool StringEquals(const String* a, const String* b);

zaltro::Class* ComparisonDefinition();
template <class T> class Comparison final : public zaltro::DelegateOf<int32_t(T, T)>
{
public:
    using ZaltroSelf = Comparison;
    static zaltro::Class* StaticClass()
    {
        static zaltro::Class* const k =
            zaltro::MakeGenericInstance<Comparison>(ComparisonDefinition(), {zaltro::TypeOf<T>()},
                                                    [](zaltro::Class* record)
                                                    {
                                                        zaltro::ClassBuilder<Comparison> c(record);
                                                        zaltro::RegisterDelegateClass(c);
                                                    });
        return k;
    }
};
} // namespace System

namespace zaltro::detail
{
// Virtual Equals/GetHashCode, except that boxed values compare by value.
bool ObjectEquals(System::Object* a, System::Object* b);
int32_t ObjectHash(System::Object* a);

template <class T> bool DefaultEquals(const T& a, const T& b)
{
    if constexpr (IsRef<T>::value)
    {
        using E = typename IsRef<T>::Target;
        if constexpr (std::is_same_v<E, System::String>)
            return System::StringEquals(a.get(), b.get());
        else
            return ObjectEquals(ToObject(a.get()), ToObject(b.get()));
    }
    else if constexpr (requires { a == b; })
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T> int32_t DefaultHash(const T& v)
{
    if constexpr (IsRef<T>::value)
    {
        return ObjectHash(ToObject(v.get()));
    }
    else if constexpr (std::is_floating_point_v<T>)
        return v == 0 ? 0 : static_cast<int32_t>(std::hash<T>{}(v));
    else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
    {
        auto u = static_cast<uint64_t>(v);
        return static_cast<int32_t>(u ^ (u >> 32));
    }
    else
    {
        // Plain value structs: FNV-1a over the bytes.
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < sizeof(T); ++i)
            h = (h ^ p[i]) * 16777619u;
        return static_cast<int32_t>(h);
    }
}

[[noreturn]] void ThrowNotComparable(Class* k);

template <class T> int32_t DefaultCompare(const T& a, const T& b)
{
    if constexpr (IsRef<T>::value)
    {
        using E = typename IsRef<T>::Target;
        if (!a.get())
            return b.get() ? -1 : 0;
        if (!b.get())
            return 1;
        if constexpr (std::is_same_v<E, System::String>)
            return System::CompareCulture(a.get(), b.get());
        else
            ThrowNotComparable(ToObject(a.get())->klass);
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        // NaN sorts first, as the managed comparers do.
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == b)
            return 0;
        return a != a ? (b != b ? 0 : -1) : 1;
    }
    else if constexpr (requires { a < b; })
        return a < b ? -1 : (b < a ? 1 : 0);
    else
        ThrowNotComparable(ClassOf<T>());
}
} // namespace zaltro::detail

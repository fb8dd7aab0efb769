#pragma once
// Ref<T>: a reference to a managed object, one pointer wide.
//
// `->` and `*` on null raise the managed null-reference exception. Equality and
// truth follow the static type as the managed language does: when T derives from
// a class that declares the engine-null hook (a static
// `ZaltroEngineIsNull(const Self*)`), a destroyed engine object tests as null
// and compares equal to null; for every other T they compare references.
// ReferenceEquals is always identity.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zaltro
{
[[noreturn]] void ThrowNullReference();

// The start of the object behind a pointer: managed classes start at their
// own address; an interface pointer is a subobject inside one.
template <class T> const void* IdentityOf(const T* p)
{
    if constexpr (requires { typename T::ZaltroIsManaged; } || !std::is_polymorphic_v<T>)
        return static_cast<const void*>(p);
    else
        return dynamic_cast<const void*>(p);
}

template <class T>
concept HasEngineNullHook = requires(const T* p)
{
    {
        T::ZaltroEngineIsNull(p)
        } -> std::same_as<bool>;
};
} // namespace zaltro

template <class T> class Ref
{
public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.get()) {}

    T* get() const { return ptr_; }
    T* operator->() const
    {
        if (!ptr_)
            zaltro::ThrowNullReference();
        return ptr_;
    }
    T& operator*() const { return *operator->(); }
    template <class I> decltype(auto) operator[](I index) const { return (*operator->())[index]; }

    bool IsNull() const
    {
        if constexpr (zaltro::HasEngineNullHook<T>)
            return T::ZaltroEngineIsNull(ptr_);
        else
            return ptr_ == nullptr;
    }
    explicit operator bool() const { return !IsNull(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNull(); }

    template <class U> bool operator==(const Ref<U>& other) const
    {
        if constexpr (zaltro::HasEngineNullHook<T> && requires { T::ZaltroEngineEquals(ptr_, other.get()); })
            return T::ZaltroEngineEquals(ptr_, other.get());
        else
            return zaltro::IdentityOf(ptr_) == zaltro::IdentityOf(other.get());
    }

private:
    T* ptr_ = nullptr;
};

static_assert(sizeof(Ref<int>) == sizeof(void*));
static_assert(std::is_trivially_copyable_v<Ref<int>>);
static_assert(std::is_trivially_destructible_v<Ref<int>>);

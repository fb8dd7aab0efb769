#pragma once
// Crossing to native code by value. Internal calls take managed objects by
// address; a platform call or a delegate that wraps a native function takes
// a native copy instead, made by the class's marshalling record:
//
//   ZALTRO_CLASS_NAMED(OrvexEngine::Gradient, ...)
//   {
//       c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::Gradient, &OrvexEngine::Gradient::m_Ptr>());
//   }
//
// A class without a record of its own converts as its nearest base that has
// one; a record that refuses makes both directions raise
// System.Runtime.InteropServices.MarshalDirectiveException with its message.
// Delegates cross as native function pointers: a pointer made for a delegate
// calls it (for as long as the delegate lives), and a native function pointer
// comes back as a delegate that calls it, handing each string argument over
// as a new UTF-8 copy freed after the call.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "System/Exception.h"
#include "zaltro/delegate.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace zaltro
{
struct MarshalRecord
{
    // Bytes of the native copy.
    int32_t nativeSize;
    // `managed`: the object (reference types) or the value's address.
    void (*toNative)(const void* managed, void* native);
    void (*fromNative)(const void* native, void* managed);
    void (*cleanup)(void* native);
    // Set for a class that cannot cross by value (UTF-16 message).
    const char16_t* refusal;
};

// The record `k` converts by (its own or its nearest base's), null for none.
const MarshalRecord* FindMarshalRecord(Class* k);
// The native size of `k`'s copy; raises as MarshalToNative for a class that
// cannot cross.
int32_t MarshalNativeSize(Class* k);
// The three steps of a crossing. A class that refuses, or has no record,
// raises MarshalDirectiveException.
void MarshalToNative(Class* k, const void* managed, void* native);
void MarshalFromNative(Class* k, const void* native, void* managed);
void MarshalCleanup(Class* k, void* native);

// ---- records of the common shapes

// The native copy of a native-block owner: its native pointer field.
struct NativeBlockCopy
{
    intptr_t pointer;
};
// ... and the callback its second field holds, as a native function pointer.
struct NativeBlockWithCallbackCopy
{
    intptr_t pointer;
    void* callback;
};

template <class D> void* FunctionPointerForDelegate(const Ref<D>& d);
template <class D> Ref<D> DelegateForFunctionPointer(void* fn);

template <class T, intptr_t T::*Pointer> const MarshalRecord* NativePointerMarshal()
{
    static const MarshalRecord record = {
        int32_t(sizeof(NativeBlockCopy)),
        [](const void* managed, void* native)
        { static_cast<NativeBlockCopy*>(native)->pointer = static_cast<const T*>(managed)->*Pointer; },
        [](const void* native, void* managed)
        { static_cast<T*>(managed)->*Pointer = static_cast<const NativeBlockCopy*>(native)->pointer; },
        [](void*) {},
        nullptr,
    };
    return &record;
}

template <class T, intptr_t T::*Pointer, class D, Ref<D> T::*Callback>
const MarshalRecord* NativePointerAndCallbackMarshal()
{
    static const MarshalRecord record = {
        int32_t(sizeof(NativeBlockWithCallbackCopy)),
        [](const void* managed, void* native)
        {
            const T* self = static_cast<const T*>(managed);
            auto* copy = static_cast<NativeBlockWithCallbackCopy*>(native);
            copy->pointer = self->*Pointer;
            copy->callback = FunctionPointerForDelegate<D>(self->*Callback);
        },
        [](const void* native, void* managed)
        {
            T* self = static_cast<T*>(managed);
            const auto* copy = static_cast<const NativeBlockWithCallbackCopy*>(native);
            self->*Pointer = copy->pointer;
            self->*Callback = DelegateForFunctionPointer<D>(copy->callback);
        },
        [](void*) {},
        nullptr,
    };
    return &record;
}

// A class that cannot cross by value.
template <const char16_t* Message> const MarshalRecord* RefusedMarshal()
{
    static const MarshalRecord record = {0, nullptr, nullptr, nullptr, Message};
    return &record;
}

// ---- delegates and native function pointers

namespace detail
{
// Pointers made for delegates: a few fixed entry points per delegate class,
// each calling the delegate its slot holds weakly. A slot is claimed for a
// delegate once and freed when the delegate is collected.
constexpr int kNativeCallbackSlots = 32;
struct NativeCallbackSlots
{
    uint64_t handles[kNativeCallbackSlots];
};
// The slot of `d` (the one it has, else a free one); raises the execution
// engine error when every slot is taken.
int ClaimNativeCallbackSlot(NativeCallbackSlots& slots, System::Delegate* d);
System::Delegate* NativeCallbackTarget(const NativeCallbackSlots& slots, int slot);
// A delegate of a generic method has no native entry point.
void CheckNativeCallable(System::Delegate* d);

// How one argument crosses: references as their object's address, strings as
// a UTF-8 copy the call owns, values as they are.
template <class A> struct NativeArg
{
    static_assert(std::is_trivially_copyable_v<A>, "a value crosses to native code by its bytes");
    using Type = A;
    explicit NativeArg(const A& a) : value(a) {}
    Type get() const { return value; }
    static A Back(Type n) { return n; }
    A value;
};
template <class T> struct NativeArg<Ref<T>>
{
    using Type = T*;
    explicit NativeArg(const Ref<T>& a) : value(a.get()) {}
    Type get() const { return value; }
    static Ref<T> Back(Type n) { return Ref<T>(n); }
    T* value;
};
template <> struct NativeArg<Ref<System::String>>
{
    using Type = const char*;
    explicit NativeArg(const Ref<System::String>& s)
    {
        if (s.get() == nullptr)
            return;
        const std::string utf8 = s->ToUtf8();
        utf8Copy = static_cast<char*>(std::malloc(utf8.size() + 1));
        std::memcpy(utf8Copy, utf8.c_str(), utf8.size() + 1);
    }
    NativeArg(const NativeArg&) = delete;
    NativeArg& operator=(const NativeArg&) = delete;
    ~NativeArg() { std::free(utf8Copy); }
    Type get() const { return utf8Copy; }
    static Ref<System::String> Back(Type n) { return n ? System::String::FromUtf8(n) : Ref<System::String>(); }
    char* utf8Copy = nullptr;
};

template <class R> struct NativeResult
{
    static_assert(std::is_void_v<R> || std::is_trivially_copyable_v<R>, "a result comes back by its bytes");
};

template <class D, class Sig> struct NativeCallbacks;
template <class D, class R, class... A> struct NativeCallbacks<D, R(A...)> : NativeResult<R>
{
    using Native = R (*)(typename NativeArg<A>::Type...);
    static NativeCallbackSlots& Slots()
    {
        static NativeCallbackSlots slots{};
        return slots;
    }
    template <int I> static R Entry(typename NativeArg<A>::Type... n)
    {
        auto* d = static_cast<D*>(NativeCallbackTarget(Slots(), I));
        if (d == nullptr)
            ThrowNullReference();
        return d->Invoke(NativeArg<A>::Back(n)...);
    }
    template <int... I> static const Native* Table(std::integer_sequence<int, I...>)
    {
        static const Native table[] = {&Entry<I>...};
        return table;
    }
    static const Native* Entries() { return Table(std::make_integer_sequence<int, kNativeCallbackSlots>()); }

    static void* ToPointer(D* d)
    {
        if (d == nullptr)
            return nullptr;
        CheckNativeCallable(d);
        return reinterpret_cast<void*>(Entries()[ClaimNativeCallbackSlot(Slots(), d)]);
    }
    static Ref<D> FromPointer(void* fn)
    {
        if (fn == nullptr)
            return Ref<D>();
        const Native* entries = Entries();
        for (int i = 0; i < kNativeCallbackSlots; ++i)
            if (reinterpret_cast<void*>(entries[i]) == fn)
                return Ref<D>(static_cast<D*>(NativeCallbackTarget(Slots(), i)));
        // Some other native function: the delegate calls it.
        const Native native = reinterpret_cast<Native>(fn);
        return BindLambda<D>(
            [native](A... a) -> R
            {
                std::tuple<NativeArg<A>...> args(a...);
                return std::apply([native](const NativeArg<A>&... n) -> R { return native(n.get()...); }, args);
            });
    }
};

template <class R, class... A> R (*SignatureOf(const DelegateOf<R(A...)>*))(A...);
template <class D> using DelegateSignature = std::remove_pointer_t<decltype(SignatureOf(static_cast<D*>(nullptr)))>;
} // namespace detail

// A native function pointer that calls `d` (null for null).
template <class D> void* FunctionPointerForDelegate(const Ref<D>& d)
{
    return detail::NativeCallbacks<D, detail::DelegateSignature<D>>::ToPointer(d.get());
}
// The delegate behind a pointer made by FunctionPointerForDelegate (null
// once it was collected), or a new one that calls the native function.
template <class D> Ref<D> DelegateForFunctionPointer(void* fn)
{
    return detail::NativeCallbacks<D, detail::DelegateSignature<D>>::FromPointer(fn);
}
} // namespace zaltro

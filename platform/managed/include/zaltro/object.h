#pragma once
// The root of every managed object and the allocation entry points.
//
// A managed object is a C++ object of a class deriving from System::Object. Its
// 16-byte header is {vtable pointer, class record}; the first field sits at byte
// 16. Objects live in the collected heap, zero-filled, and C++ never destroys
// them: managed classes hold only trivially destructible members, have no
// user-provided constructors and no default member initialisers (the managed
// constructor is the method ctor(...)), so "allocate without running the
// constructor" is a plain allocation.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "zaltro/ref.h"

namespace zaltro
{
struct Class;
struct Type;
struct Field;
struct Method;
struct Image;
} // namespace zaltro

namespace System
{
class String;

class Object
{
public:
    static zaltro::Class* StaticClass();
    using ZaltroIsManaged = void;

    // No virtual destructor: subclasses stay trivially destructible.
    virtual Ref<String> ToString();
    virtual bool Equals(Object* other);
    // Identity hash from the address: the collector never moves objects.
    virtual int32_t GetHashCode();
    // Runs only for classes that override it (the allocator registers those).
    virtual void Finalize();

    void ctor() {}

    zaltro::Class* klass;
};
static_assert(sizeof(Object) == 16, "the object header is two words");
} // namespace System

// Declares the class record accessor; members after it are public.
#define ZALTRO_DECLARE(T)                                                                                              \
public:                                                                                                                \
    static ::zaltro::Class* StaticClass();                                                                             \
    using ZaltroSelf = T;

namespace zaltro
{
// Primitive element kinds of the metadata (ECMA-335 element types).
enum class ElementType : uint8_t
{
    End = 0x00,
    Void = 0x01,
    Boolean = 0x02,
    Char = 0x03,
    I1 = 0x04,
    U1 = 0x05,
    I2 = 0x06,
    U2 = 0x07,
    I4 = 0x08,
    U4 = 0x09,
    I8 = 0x0a,
    U8 = 0x0b,
    R4 = 0x0c,
    R8 = 0x0d,
    String = 0x0e,
    Ptr = 0x0f,
    ByRef = 0x10,
    ValueType = 0x11,
    Class = 0x12,
    Var = 0x13,
    Array = 0x14,
    GenericInst = 0x15,
    IntPtr = 0x18,
    UIntPtr = 0x19,
    Object = 0x1c,
    SzArray = 0x1d,
    MVar = 0x1e,
};

// Class records of the primitive value types (System.Int32 ...), System.Void
// included; defined with the core library.
Class* PrimitiveClass(ElementType kind);

namespace detail
{
template <class T> struct IsRef : std::false_type
{
};
template <class T> struct IsRef<Ref<T>> : std::true_type
{
    using Target = T;
};

template <class T> constexpr ElementType PrimitiveKindOf()
{
    if constexpr (std::is_same_v<T, void>)
        return ElementType::Void;
    else if constexpr (std::is_same_v<T, bool>)
        return ElementType::Boolean;
    else if constexpr (std::is_same_v<T, char16_t>)
        return ElementType::Char;
    else if constexpr (std::is_same_v<T, int8_t>)
        return ElementType::I1;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return ElementType::U1;
    else if constexpr (std::is_same_v<T, int16_t>)
        return ElementType::I2;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return ElementType::U2;
    else if constexpr (std::is_same_v<T, int32_t>)
        return ElementType::I4;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return ElementType::U4;
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
        return ElementType::I8;
    else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>)
        return ElementType::U8;
    else if constexpr (std::is_same_v<T, float>)
        return ElementType::R4;
    else if constexpr (std::is_same_v<T, double>)
        return ElementType::R8;
    else if constexpr (std::is_pointer_v<T> && std::is_void_v<std::remove_pointer_t<T>>)
        return ElementType::IntPtr;
    else
        return ElementType::End;
}
} // namespace detail

// The class record of a C++ type: a managed class (its StaticClass), a Ref to
// one, a primitive, or an enumeration declared with ZALTRO_DECLARE_ENUM (found
// by argument-dependent lookup of ZaltroClassOf).
template <class T> Class* ClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (detail::IsRef<U>::value)
        return ClassOf<typename detail::IsRef<U>::Target>();
    else if constexpr (detail::PrimitiveKindOf<U>() != ElementType::End)
        return PrimitiveClass(detail::PrimitiveKindOf<U>());
    else if constexpr (std::is_enum_v<U>)
        return ZaltroClassOf(static_cast<U*>(nullptr));
    else
        return U::StaticClass();
}

// The metadata type of a C++ type: by-value for values and references, by-ref
// for T& and T* of value types.
const Type* ClassByvalType(Class* k);
const Type* ClassByrefType(Class* k);
template <class T> const Type* TypeOf()
{
    if constexpr (std::is_lvalue_reference_v<T>)
        return ClassByrefType(ClassOf<std::remove_cvref_t<T>>());
    else if constexpr (std::is_pointer_v<T> && !std::is_void_v<std::remove_pointer_t<T>>)
        return ClassByrefType(ClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>());
    else if constexpr (requires { typename T::ZaltroEnumeratorType; })
        return ClassByvalType(ClassOf<typename T::ZaltroEnumeratorType>());
    else
        return ClassByvalType(ClassOf<std::remove_cv_t<T>>());
}

// ---- allocation ----------------------------------------------------------
// Collected, zero-filled memory; the collector scans it for references.
void* AllocScanned(size_t size);
// Collected, zero-filled memory that holds no references (strings, numbers).
void* AllocAtomic(size_t size);
// The same, not cleared, for a maker that writes every byte it hands out.
void* AllocAtomicUncleared(size_t size);
// Makes sure the class record is complete; cheap once it is.
Class* EnsureClass(Class* k);
// Finishes an allocation: class pointer, finaliser registration.
void FinishObject(System::Object* obj, Class* k);

// Allocates an instance of T without running its managed constructor: the
// collector hands out zeroed memory and value-initialisation sets the vtable.
template <class T> T* AllocRaw(Class* k)
{
    static_assert(std::is_trivially_destructible_v<T>, "managed classes hold only trivially destructible members");
    void* mem = AllocScanned(sizeof(T));
    T* obj = ::new (mem) T();
    FinishObject(obj, k);
    return obj;
}
template <class T> T* AllocRaw()
{
    return AllocRaw<T>(T::StaticClass());
}

// Allocation plus the managed constructor.
template <class T, class... A> Ref<T> New(A&&... args)
{
    T* obj = AllocRaw<T>();
    obj->ctor(std::forward<A>(args)...);
    return Ref<T>(obj);
}

// ---- type tests and casts ------------------------------------------------
// True when `k` derives from or implements `target` (or is it).
bool ClassIsAssignableTo(const Class* k, const Class* target);
bool ClassIsInterface(const Class* k);
[[noreturn]] void ThrowInvalidCast(const Class* from, const Class* to);

// Start of the object behind any pointer into it (interface subobjects too).
template <class T> System::Object* ToObject(T* p)
{
    if (!p)
        return nullptr;
    if constexpr (std::is_base_of_v<System::Object, T>)
        return static_cast<System::Object*>(p);
    else
        return static_cast<System::Object*>(dynamic_cast<void*>(p));
}
template <class T> System::Object* ToObject(const Ref<T>& r)
{
    return ToObject(r.get());
}

namespace detail
{
// A cast to an interface is a C++ cross-cast, whose search of the class graph
// compares type names at every step. The distance it moves the pointer
// depends only on the object's dynamic type, so each thread keeps, per target,
// the last dynamic types it cast and their distances (or that there is none),
// and a repeated cast is one look-up. Plain pointers to type records: fine in
// a thread_local, which the collector does not scan.
struct CrossCastEntry
{
    const std::type_info* type;
    std::ptrdiff_t offset;
};
inline constexpr std::ptrdiff_t kNoCrossCast = PTRDIFF_MIN;
inline constexpr std::size_t kCrossCastSlots = 8;

template <class T> T* CrossCast(System::Object* obj)
{
    static thread_local CrossCastEntry cache[kCrossCastSlots];
    const std::type_info* type = &typeid(*obj);
    CrossCastEntry& e = cache[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kCrossCastSlots];
    if (e.type != type)
    {
        T* cast = dynamic_cast<T*>(obj);
        e.offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(obj) : kNoCrossCast;
        e.type = type;
        return cast;
    }
    return e.offset == kNoCrossCast ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(obj) + e.offset);
}
} // namespace detail

template <class T> T* DownCast(System::Object* obj)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return static_cast<T*>(obj);
    else
        return obj ? detail::CrossCast<T>(obj) : nullptr;
}

// The managed `as`: null when the object is not of the class.
template <class T, class S> Ref<T> IsInst(const Ref<S>& r)
{
    System::Object* obj = ToObject(r.get());
    if (!obj || !ClassIsAssignableTo(obj->klass, ClassOf<T>()))
        return Ref<T>();
    return Ref<T>(DownCast<T>(obj));
}
template <class T> Ref<T> IsInst(System::Object* obj)
{
    return IsInst<T>(Ref<System::Object>(obj));
}

// The managed cast: null passes, a wrong class raises InvalidCastException.
template <class T, class S> Ref<T> Cast(const Ref<S>& r)
{
    System::Object* obj = ToObject(r.get());
    if (!obj)
        return Ref<T>();
    Class* target = ClassOf<T>();
    if (!ClassIsAssignableTo(obj->klass, target))
        ThrowInvalidCast(obj->klass, target);
    return Ref<T>(DownCast<T>(obj));
}
template <class T> Ref<T> Cast(System::Object* obj)
{
    return Cast<T>(Ref<System::Object>(obj));
}

// Identity, whatever the static type.
template <class A, class B> bool ReferenceEquals(const Ref<A>& a, const Ref<B>& b)
{
    return ToObject(a.get()) == ToObject(b.get());
}
} // namespace zaltro

// Enumerations carry no static members: their record is found through this
// hook, declared next to the enum and defined by ZALTRO_ENUM.
#define ZALTRO_DECLARE_ENUM(E) ::zaltro::Class* ZaltroClassOf(E*);

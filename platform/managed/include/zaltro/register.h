/*
 * Turns C++ types, member pointers and function pointers into class records that can be queried
 * and called at run time. At start-up a static registrar calls a type's accessor, whose
 * function-local static makes the record from a filled ClassInit; the record keeps a build
 * callback, which later wraps it in a ClassBuilder and runs the body written after the macro. That
 * body passes offsets, types and flags down to the non-template base. For methods it also passes
 * an Invoke instance, which converts an array of untyped slots into real arguments, calls the
 * function and turns the result into an object. Creating the record and describing it are separate
 * steps, so bodies can refer to each other's classes.
 */
#pragma once
// Declaring a class's metadata, in its .cpp:
//
//   ZALTRO_CLASS(BattleController, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
//   {
//       c.Base<OrvexEngine::NovaBehaviour>();
//       c.Field("areaRow", &BattleController::areaRow);
//       c.Ctor<&BattleController::ctor>();
//       c.Method<&BattleController::FrameUpdate>("Update");
//   }
//
// Only what is serialized, read by offset or reached by name needs declaring.
// The body runs once, on the first query of the class; a static registrar puts
// the class's name into its image at start-up. Keep this header out of headers.

#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"

namespace zaltro
{
namespace detail
{
// Carries what CreateClass needs to know about T once T itself is erased: sizes as numbers,
// operations as plain function pointers. MakeClassRecord value-initialises it, so an operation
// that T does not support stays null and must be tested before use.
struct ClassInit
{
    const char* ns;
    const char* name;
    const char* image;
    uint32_t flags;
    ClassKind kind;
    // For a managed class sizeof includes the 16-byte header; for a value type it is the bare
    // value without a box.
    int32_t cppSize;
    int32_t cppAlign;
    // Null for abstract C++ types and for the Interface kind.
    System::Object* (*rawConstruct)(Class* k);
    void (*placementConstruct)(void* mem);
    // Set only for polymorphic types outside the Object hierarchy, whose subobject may lie at some
    // distance from the start of the object.
    void* (*interfaceCast)(System::Object* obj);
    bool hasFinalizer;
    void (*build)(Class* k);
    Class* genericDefinition;
    std::vector<const Type*> typeArguments;
    int32_t genericArity;
};
Class* CreateClass(const ClassInit& init);
// Records a class declared in code (not an array or generic instance made on
// demand): the set that the scripts' metadata file describes.
void NoteCompiledClass(Class* k);

// The constructor calls the accessor instead of reading a stored record, so the order in which
// source files initialise their statics does not matter: whichever caller comes first creates the
// record.
struct Registrar
{
    explicit Registrar(Class* (*get)()) { NoteCompiledClass(get()); }
};

// Data-member pointers are plain offsets under the platform's C++ ABI.
template <class T, class M> int32_t MemberOffset(M T::*member)
{
    // bit_cast compiles only when both sides have the same size, so an ABI with wider data-member
    // pointers is rejected at build time. The result counts from the start of T; in a class
    // deriving directly from Object, the first pointer-sized field gives 16.
    return static_cast<int32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

// Maps the untyped receiver of a reflective call to C. For a managed class or an interface, `self`
// is the start of the object; for a value type it is the address of the value itself, not of its
// box.
template <class C> C* SelfAs(void* self)
{
    // This branch does not check the class, so the caller must already know that the object is a
    // C.
    if constexpr (std::is_base_of_v<System::Object, C>)
        return static_cast<C*>(static_cast<System::Object*>(self));
    else if constexpr (std::is_polymorphic_v<C>)
    {
        // An interface subobject need not start where the object does, so reinterpreting the
        // address would pick up the wrong vtable. The dynamic_cast moves the pointer and also
        // detects an object that does not implement C.
        auto* obj = static_cast<System::Object*>(self);
        C* p = dynamic_cast<C*>(obj);
        if (!p)
            ThrowInvalidCast(obj->klass, C::StaticClass());
        return p;
    }
    else
        return static_cast<C*>(self); // the address of a value
}

// Defines what a slot of the argument array holds. For a Ref by value it is the object pointer
// itself, for a Ref by reference the address of a Ref variable, for a typed pointer the pointer
// itself, and for the rest, void* included, the address of the value. An int32_t argument is thus
// passed as the address of its four bytes, while a string reference is passed directly.
template <class A> decltype(auto) ArgFrom(void* slot)
{
    using U = std::remove_cvref_t<A>;
    if constexpr (IsRef<U>::value)
    {
        // decltype(auto) keeps the dereference an lvalue, so an assignment in the callee reaches
        // the caller's Ref. A `const Ref<T>&` parameter takes this path too and needs the address
        // of a Ref, not the object.
        if constexpr (std::is_lvalue_reference_v<A>)
            return *static_cast<U*>(slot); // out reference: the caller's variable
        else
            return U(slot ? DownCast<typename IsRef<U>::Target>(static_cast<System::Object*>(slot)) : nullptr);
    }
    else if constexpr (std::is_pointer_v<U> && !std::is_void_v<std::remove_pointer_t<U>>)
        return static_cast<U>(slot);
    else
        return *static_cast<U*>(slot);
}

// Gives reflective callers one result form. A null Ref becomes a null object, and a Ref to an
// interface is moved back to the start of its object. In the last branch `&r` points at the call's
// temporary result, which ends with the return expression in Call.
template <class R> System::Object* ResultToObject(R&& r)
{
    using U = std::remove_cvref_t<R>;
    if constexpr (IsRef<U>::value)
        return ToObject(r.get());
    else if constexpr (requires { r.ZaltroToObject(); })
        return r.ZaltroToObject();
    else
        return BoxValue(ClassOf<U>(), &r);
}

// Splits a function's type into receiver, result and parameters. The specialisations cover
// non-const members, const members and free functions. Since `noexcept` is part of a function's
// type, a function declared with it matches none of them and fails to compile when declared to the
// builder.
template <class F> struct FnTraits;
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...)>
{
    using Self = C;
    using Ret = R;
    static constexpr bool kMember = true;
    // The types come out in declaration order, and references become by-ref types: `(int32_t,
    // Ref<X>&)` gives Int32 by value, then X by reference. No parameters give an empty vector.
    static std::vector<const Type*> Params() { return {TypeOf<A>()...}; }
    template <auto Fn, size_t... I> static System::Object* Call(void* self, void** args, std::index_sequence<I...>)
    {
        C* obj = SelfAs<C>(self);
        // A void expression cannot be passed to ResultToObject, hence the separate branch. Its
        // null result looks the same to the caller as a returned null reference.
        if constexpr (std::is_void_v<R>)
        {
            (obj->*Fn)(ArgFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return ResultToObject((obj->*Fn)(ArgFrom<A>(args[I])...));
    }
    // Fn is a template argument, so each declared function gets its own thunk and the Method
    // parameter is not needed to find the target. A virtual Fn still dispatches on the receiver's
    // dynamic type.
    template <auto Fn> static System::Object* Invoke(const Method*, void* self, void** args)
    {
        return Call<Fn>(self, args, std::index_sequence_for<A...>{});
    }
};
// Inherits the receiver, result and parameter types; its own Call and Invoke hide the inherited
// ones and go through a const receiver.
template <class C, class R, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
    template <auto Fn, size_t... I> static System::Object* Call(void* self, void** args, std::index_sequence<I...>)
    {
        const C* obj = SelfAs<C>(self);
        if constexpr (std::is_void_v<R>)
        {
            (obj->*Fn)(ArgFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return ResultToObject((obj->*Fn)(ArgFrom<A>(args[I])...));
    }
    template <auto Fn> static System::Object* Invoke(const Method*, void* self, void** args)
    {
        return Call<Fn>(self, args, std::index_sequence_for<A...>{});
    }
};
// There is no Self here, and Invoke ignores the receiver, so callers may pass null for it.
template <class R, class... A> struct FnTraits<R (*)(A...)>
{
    using Ret = R;
    static constexpr bool kMember = false;
    static std::vector<const Type*> Params() { return {TypeOf<A>()...}; }
    template <auto Fn, size_t... I> static System::Object* Call(void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Fn(ArgFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return ResultToObject(Fn(ArgFrom<A>(args[I])...));
    }
    template <auto Fn> static System::Object* Invoke(const Method*, void*, void** args)
    {
        return Call<Fn>(args, std::index_sequence_for<A...>{});
    }
};

// Allocates for the record it is given and runs no managed constructor. A value type has no header
// of its own, so it is allocated inside a Boxed<T> to become an object.
template <class T> System::Object* RawConstruct(Class* k)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return AllocRaw<T>(k);
    else
        return AllocRaw<Boxed<T>>(k);
}

// The type of `&T::Finalize` names the class that declares the function, not T. If Mid overrides
// it and Leaf derives from Mid, `&Leaf::Finalize` is a `void (Mid::*)()`, so Leaf counts as having
// a finaliser as well. Finalize must stay accessible and not be overloaded, or the expression does
// not compile.
template <class T> constexpr bool OverridesFinalize()
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return !std::is_same_v<decltype(&T::Finalize), void (System::Object::*)()>;
    else
        return false;
}

// Gathers what the compiler knows about T and hands it to CreateClass. `build` is only stored
// here, not called, so making a record does not pull in the classes its body mentions.
template <class T>
Class* MakeClassRecord(const char* ns, const char* name, const char* image, uint32_t flags, ClassKind kind,
                       void (*build)(Class*), Class* definition = nullptr, std::vector<const Type*> args = {})
{
    static_assert(std::is_trivially_destructible_v<T>, "managed classes hold only trivially destructible members");
    ClassInit init{};
    init.ns = ns;
    init.name = name;
    init.image = image;
    init.flags = flags;
    init.kind = kind;
    init.cppSize = static_cast<int32_t>(sizeof(T));
    init.cppAlign = static_cast<int32_t>(alignof(T));
    // The abstract test must be `if constexpr`, because `T()` inside the thunks would not compile
    // for an abstract type. The kind is an ordinary argument and is therefore tested at run time.
    if constexpr (!std::is_abstract_v<T>)
        if (kind != ClassKind::Interface)
        {
            init.rawConstruct = &RawConstruct<T>;
            // Builds a bare T in memory the caller supplies, which must satisfy cppSize and
            // cppAlign. Unlike rawConstruct it neither allocates, boxes nor calls FinishObject, so
            // a managed class gets its vtable but its `klass` stays null.
            init.placementConstruct = [](void* mem) { ::new (mem) T(); };
        }
    if constexpr (std::is_polymorphic_v<T> && !std::is_base_of_v<System::Object, T>)
        init.interfaceCast = [](System::Object* obj) -> void* { return dynamic_cast<T*>(obj); };
    init.hasFinalizer = OverridesFinalize<T>();
    init.build = build;
    init.genericDefinition = definition;
    init.typeArguments = std::move(args);
    return CreateClass(init);
}
} // namespace detail

// A thin handle on a field just added. Its modifiers return the handle itself so they can be
// chained, as in `c.Field(...).Private().NotSerialized()`, and they act on the Field behind it, so
// copies of the handle change the same field.
class FieldRef
{
public:
    explicit FieldRef(Field* f) : f_(f) {}
    FieldRef& Private();
    FieldRef& Family();
    FieldRef& NotSerialized();
    FieldRef& InitOnly();
    FieldRef& Literal();
    template <class A, class... X> FieldRef& Attr(X... xs);
    Field* get() const { return f_; }

private:
    Field* f_;
};

// The counterpart of FieldRef for methods; the same chaining applies.
class MethodRef
{
public:
    explicit MethodRef(Method* m) : m_(m) {}
    MethodRef& Virtual();
    MethodRef& Abstract();
    MethodRef& Private();
    MethodRef& GenericDefinition();
    template <class A, class... X> MethodRef& Attr(X... xs);
    Method* get() const { return m_; }

private:
    Method* m_;
};

Attribute* NewAttribute(Class* attributeClass, System::Object* (*factory)(const void*), const void* arg);

namespace detail
{
// Stores an attribute's arguments now so that the attribute object can be made later by the
// factory. X is deduced by value, so a string literal is kept as a `const char*`: the pointer is
// stored, not the text, and what it points to must outlive the declaration.
template <class A, class... X> Attribute* MakeAttribute(X... xs)
{
    using Args = std::tuple<X...>;
    // The tuple is on the heap because the factory reads it after this function has returned.
    auto* stored = new Args(xs...);
    // A lambda without captures converts to a plain function pointer, so the arguments have to
    // travel through `p`. Each call makes a new object and runs the constructor that fits the
    // stored values.
    System::Object* (*factory)(const void*) = [](const void* p) -> System::Object*
    {
        const Args& t = *static_cast<const Args*>(p);
        return ToObject(std::apply([](auto... x) { return New<A>(x...); }, t).get());
    };
    return NewAttribute(ClassOf<A>(), factory, stored);
}
} // namespace detail

// Non-template part of the builder.
class ClassBuilderBase
{
public:
    explicit ClassBuilderBase(Class* k) : k_(k) {}
    Class* klass() const { return k_; }

    void SetParent(Class* parent);
    void SetDeclaringClass(Class* outer);
    // `offset` is the distance in bytes from the start of the object to the interface subobject.
    void AddInterface(Class* iface, int32_t offset);
    // An instance field passes its offset and a null address; a static field passes offset 0 and
    // the address of its variable.
    Field* AddField(std::string_view name, const Type* type, int32_t offset, uint16_t flags, void* staticAddress);
    // `invoker` and `key` are both null for a method declared without code.
    Method* AddMethod(std::string_view name, std::vector<const Type*> params, const Type* ret, uint16_t flags,
                      Invoker invoker, const void* key);
    void AddAttribute(Attribute* a);
    void AddUnreflected(int32_t offset, int32_t size);
    void AddEnumValue(std::string_view name, int64_t value);
    void SetElementClass(Class* element);
    void SetCctor(void (*cctor)());
    void SetStatics(void* address, size_t size);
    // The class's marshalling record (zaltro/marshal.h).
    void Marshal(const MarshalRecord* record) { k_->marshal = record; }

protected:
    Class* k_;
};

// The typed front used by declaration bodies. Its templates work out offsets, types and thunks
// from T and then call the base, so it holds no state beyond the record pointer. T must be a
// complete type wherever a body is compiled.
template <class T> class ClassBuilder : public ClassBuilderBase
{
public:
    using ClassBuilderBase::ClassBuilderBase;

    template <class B> void Base()
    {
        // Non-polymorphic types are exempt because value types and enums have a base in the
        // metadata that their C++ type does not inherit from.
        static_assert(std::is_base_of_v<B, T> || !std::is_polymorphic_v<T>, "the base must be a C++ base");
        SetParent(ClassOf<B>());
    }
    template <class I> void Implements()
    {
        static_assert(std::is_base_of_v<I, T>, "an implemented interface must be a C++ base");
        alignas(T) static unsigned char probe[sizeof(T)];
        auto* derived = reinterpret_cast<T*>(probe);
        int32_t offset = static_cast<int32_t>(reinterpret_cast<unsigned char*>(static_cast<I*>(derived)) - probe);
        AddInterface(ClassOf<I>(), offset);
    }
    template <class O> void DeclaredIn() { SetDeclaringClass(ClassOf<O>()); }

    // C may differ from T: a member inherited from a base has the type `M Base::*`. Converting it
    // to `M T::*` adds the base's position within T, so the recorded offset always counts from T.
    template <class M, class C> FieldRef Field(std::string_view name, M C::*member)
    {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        int32_t offset = detail::MemberOffset<T, M>(static_cast<M T::*>(member));
        // A value field at C++ offset 4 is recorded as 20, because the box's 16-byte header comes
        // first.
        if constexpr (!std::is_base_of_v<System::Object, T>)
            offset += 16; // value-type fields count from the boxed object
        return FieldRef(AddField(name, TypeOf<M>(), offset, FieldAttr::Public, nullptr));
    }
    template <class M> FieldRef StaticField(std::string_view name, M* address)
    {
        return FieldRef(AddField(name, TypeOf<M>(), 0, FieldAttr::Public | FieldAttr::Static, address));
    }
    // Native state that is deliberately not reflected.
    template <class M, class C> void Unreflected(M C::*member)
    {
        // Follows the same offset rule as Field, so both kinds of entry can be compared. Only the
        // size of M is recorded, which lets M be a type without a class record.
        int32_t offset = detail::MemberOffset<T, M>(static_cast<M T::*>(member));
        if constexpr (!std::is_base_of_v<System::Object, T>)
            offset += 16;
        AddUnreflected(offset, static_cast<int32_t>(sizeof(M)));
    }

    template <auto Fn> MethodRef Method(std::string_view name)
    {
        using Tr = detail::FnTraits<decltype(Fn)>;
        static_assert(Tr::kMember, "use StaticMethod for static functions");
        // Only the address matters. The variable exists once for each combination of T and Fn, so
        // the address identifies this declaration without comparing function pointers.
        static constexpr char key = 0;
        return MethodRef(AddMethod(name, Tr::Params(), TypeOf<typename Tr::Ret>(), MethodAttr::Public,
                                   &Tr::template Invoke<Fn>, &key));
    }
    template <auto Fn> MethodRef StaticMethod(std::string_view name)
    {
        using Tr = detail::FnTraits<decltype(Fn)>;
        static constexpr char key = 0;
        return MethodRef(AddMethod(name, Tr::Params(), TypeOf<typename Tr::Ret>(),
                                   MethodAttr::Public | MethodAttr::Static, &Tr::template Invoke<Fn>, &key));
    }
    // The thunk runs the constructor on an object that already exists and returns null, so
    // allocation must come first. The result is recorded as void and the name is the same for all
    // overloads, which leaves the parameter types to tell them apart.
    template <auto Fn> MethodRef Ctor()
    {
        using Tr = detail::FnTraits<decltype(Fn)>;
        static constexpr char key = 0;
        return MethodRef(AddMethod(".ctor", Tr::Params(), TypeOf<void>(), MethodAttr::Public | MethodAttr::SpecialName,
                                   &Tr::template Invoke<Fn>, &key));
    }
    // A method known by name and signature but without compiled code.
    template <class Sig> MethodRef MethodWithoutCode(std::string_view name)
    {
        using Tr = detail::FnTraits<Sig>;
        // Sig is used only for its types and must have a form FnTraits accepts, such as `void
        // (*)(int32_t)`. With no invoker there is nothing to call, so callers have to check for
        // null.
        return MethodRef(
            AddMethod(name, Tr::Params(), TypeOf<typename Tr::Ret>(), MethodAttr::Public, nullptr, nullptr));
    }

    template <class A, class... X> void Attr(X... xs) { AddAttribute(detail::MakeAttribute<A>(xs...)); }

    void Value(std::string_view name, int64_t value) { AddEnumValue(name, value); }

    template <class S> void Statics(S* block) { SetStatics(block, sizeof(S)); }
    void Cctor(void (*fn)()) { SetCctor(fn); }
};

template <class A, class... X> FieldRef& FieldRef::Attr(X... xs)
{
    // Attributes keep the order in which the calls are chained.
    f_->attributes.push_back(detail::MakeAttribute<A>(xs...));
    return *this;
}
template <class A, class... X> MethodRef& MethodRef::Attr(X... xs)
{
    m_->attributes.push_back(detail::MakeAttribute<A>(xs...));
    return *this;
}

// Generic instances: a template's StaticClass() creates its instance record on
// first use, interned by (definition, arguments) so reflection finds it.
template <class T>
Class* MakeGenericInstance(Class* definition, std::vector<const Type*> args, void (*build)(Class*),
                           ClassKind kind = ClassKind::GenericInstance)
{
    // The names are null and the flags zero because an instance is identified by its definition
    // and arguments. No registrar is involved, so it is not noted as a compiled class.
    return detail::MakeClassRecord<T>(nullptr, nullptr, nullptr, 0, kind, build, definition, std::move(args));
}
Class* MakeGenericDefinition(const char* ns, const char* name, const char* image, uint32_t flags, int32_t arity);
} // namespace zaltro

// Two levels are needed because `##` pastes its operands unexpanded. Through ZALTRO_CAT,
// `__LINE__` becomes a number first, giving for example `zaltro_build_40`; pasted directly, the
// name would contain the text `__LINE__` and be the same for each class.
#define ZALTRO_CAT2(a, b) a##b
#define ZALTRO_CAT(a, b) ZALTRO_CAT2(a, b)

// Ends in an open function header, so the braces after the macro become the build body and `c` is
// its builder. The forward declaration lets the accessor's lambda name that body first. Names
// depend on the line, so two declarations cannot share one. Use it at namespace scope, in a
// namespace enclosing T, after T has declared StaticClass. The body must not move into the
// static's initialiser: a class with a field of its own type would then re-enter that
// initialisation.
#define ZALTRO_CLASS_RECORD(T, NS, NAME, IMAGE, FLAGS, KIND)                                                           \
    static void ZALTRO_CAT(zaltro_build_, __LINE__)(::zaltro::ClassBuilder<T> & c);                                    \
    ::zaltro::Class* T::StaticClass()                                                                                  \
    {                                                                                                                  \
        static ::zaltro::Class* const zaltro_class =                                                                   \
            ::zaltro::detail::MakeClassRecord<T>(NS, NAME, IMAGE, FLAGS, KIND,                                         \
                                                 [](::zaltro::Class* k)                                                \
                                                 {                                                                     \
                                                     ::zaltro::ClassBuilder<T> b(k);                                   \
                                                     ZALTRO_CAT(zaltro_build_, __LINE__)(b);                           \
                                                 });                                                                   \
        return zaltro_class;                                                                                           \
    }                                                                                                                  \
    static const ::zaltro::detail::Registrar ZALTRO_CAT(zaltro_registrar_, __LINE__){&T::StaticClass};                 \
    static void ZALTRO_CAT(zaltro_build_, __LINE__)([[maybe_unused]] ::zaltro::ClassBuilder<T> & c)

// A reference class named as its C++ class.
#define ZALTRO_CLASS(T, NS, IMAGE, FLAGS) ZALTRO_CLASS_RECORD(T, NS, #T, IMAGE, FLAGS, ::zaltro::ClassKind::Class)
// For classes whose metadata name differs from the C++ identifier.
#define ZALTRO_CLASS_NAMED(T, NS, NAME, IMAGE, FLAGS)                                                                  \
    ZALTRO_CLASS_RECORD(T, NS, NAME, IMAGE, FLAGS, ::zaltro::ClassKind::Class)
// The parentheses around FLAGS keep a combined argument in one piece before Sealed is added.
#define ZALTRO_VALUE(T, NS, NAME, IMAGE, FLAGS)                                                                        \
    ZALTRO_CLASS_RECORD(T, NS, NAME, IMAGE, (FLAGS) | ::zaltro::TypeAttr::Sealed, ::zaltro::ClassKind::ValueType)
// The Interface kind also makes MakeClassRecord leave both construction thunks null, even if the
// C++ type is not abstract.
#define ZALTRO_INTERFACE(T, NS, NAME, IMAGE)                                                                           \
    ZALTRO_CLASS_RECORD(T, NS, NAME, IMAGE,                                                                            \
                        ::zaltro::TypeAttr::Public | ::zaltro::TypeAttr::Interface | ::zaltro::TypeAttr::Abstract,     \
                        ::zaltro::ClassKind::Interface)

// An enumeration; place it in the enum's own namespace (next to its
// ZALTRO_DECLARE_ENUM) and list the values with c.Value(name, value).
#define ZALTRO_ENUM(E, NS, NAME, IMAGE)                                                                                \
    static void ZALTRO_CAT(zaltro_build_, __LINE__)(::zaltro::ClassBuilder<E> & c);                                    \
    ::zaltro::Class* ZaltroClassOf(E*)                                                                                 \
    {                                                                                                                  \
        static ::zaltro::Class* const zaltro_class = ::zaltro::detail::MakeClassRecord<E>(                             \
            NS, NAME, IMAGE, ::zaltro::TypeAttr::Public | ::zaltro::TypeAttr::Sealed, ::zaltro::ClassKind::Enum,       \
            [](::zaltro::Class* k)                                                                                     \
            {                                                                                                          \
                ::zaltro::ClassBuilder<E> b(k);                                                                        \
                b.SetElementClass(::zaltro::ClassOf<std::underlying_type_t<E>>());                                     \
                ZALTRO_CAT(zaltro_build_, __LINE__)(b);                                                                \
            });                                                                                                        \
        return zaltro_class;                                                                                           \
    }                                                                                                                  \
    static const ::zaltro::detail::Registrar ZALTRO_CAT(zaltro_registrar_, __LINE__){                                  \
        []() { return ZaltroClassOf(static_cast<E*>(nullptr)); }};                                                     \
    static void ZALTRO_CAT(zaltro_build_, __LINE__)([[maybe_unused]] ::zaltro::ClassBuilder<E> & c)

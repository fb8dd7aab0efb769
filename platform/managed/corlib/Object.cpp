// System.Object, the primitive value types, String, Array, Type and the roots
// of value types.

#include <cstdint>

#include "System/Type.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace System
{
// The default text is the full name of the object's runtime class, which is also what ObjectToText
// yields for a class that does not override this.
Ref<String> Object::ToString()
{
    return String::FromUtf8(klass->FullName());
}
// Identity comparison: two separate objects are never equal here, whatever they hold. A class that
// overrides this has to override GetHashCode to match, as MethodInfo does.
bool Object::Equals(Object* other)
{
    return other == this;
}
// Derives the hash from the address, so it holds only while the object stays where it is. The
// lowest four bits are dropped, and the bits from 36 upward are folded in. The shift by 36 needs a
// 64-bit pointer.
int32_t Object::GetHashCode()
{
    auto a = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>((a >> 4) ^ (a >> 36));
}
// The empty end of the chain, which lets an override such as WeakReference::Finalize call its base
// unconditionally.
void Object::Finalize() {}

Ref<String> Type::ToString()
{
    // A Type without a class behind it gives an empty string instead of dereferencing null.
    return String::FromUtf8(_impl ? _impl->FullName() : std::string());
}
} // namespace System

ZALTRO_CLASS_NAMED(System::Object, "System", "Object", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Ctor<&System::Object::ctor>();
    c.Method<&System::Object::ToString>("ToString").Virtual();
    c.Method<&System::Object::Equals>("Equals").Virtual();
    c.Method<&System::Object::GetHashCode>("GetHashCode").Virtual();
    c.Method<&System::Object::Finalize>("Finalize").Virtual();
}

ZALTRO_CLASS_NAMED(System::String, "System", "String", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    // The name used for reflection differs from the C++ member name, so code that looks the field
    // up by name must use the string given here.
    c.Field("m_stringLength", &System::String::length).Private();
    c.Method<&System::String::get_Length>("get_Length");
    using S = System::String;
    using R = Ref<S>;
    // Concat is overloaded in C++, and the cast picks the one signature to register. Without it
    // the template argument would be ambiguous. The other casts in this block do the same job.
    c.StaticMethod<static_cast<R (*)(R, R)>(&S::Concat)>("Concat");
    c.StaticMethod<static_cast<R (*)(R, Ref<System::Object>)>(&S::Format)>("Format");
    c.StaticMethod<&S::IsNullOrEmpty>("IsNullOrEmpty");
    c.StaticMethod<static_cast<int32_t (*)(R, R)>(&S::Compare)>("Compare");
    c.Method<static_cast<R (S::*)(int32_t, int32_t)>(&S::Substring)>("Substring");
    c.Method<static_cast<int32_t (S::*)(R)>(&S::IndexOf)>("IndexOf");
    c.Method<static_cast<R (S::*)(R, R)>(&S::Replace)>("Replace");
    c.Method<&S::Split>("Split");
    c.Method<&S::Trim>("Trim");
    c.Method<&S::StartsWith>("StartsWith");
    c.Method<&S::Contains>("Contains");
    c.Method<&S::ToUpper>("ToUpper");
    c.Method<&S::ToLower>("ToLower");
}

ZALTRO_CLASS_NAMED(System::Array, "System", "Array", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Unreflected(&System::Array::bounds);
    c.Unreflected(&System::Array::length);
    c.Method<&System::Array::get_Length>("get_Length");
}

ZALTRO_CLASS_NAMED(System::Type, "System", "Type", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // _impl is a native Class pointer and not a managed reference, so it is declared apart from
    // the ordinary fields.
    c.Unreflected(&System::Type::_impl);
}

ZALTRO_CLASS_NAMED(System::ValueType, "System", "ValueType", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
}

ZALTRO_CLASS_NAMED(System::Enum, "System", "Enum", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Base<System::ValueType>();
}

ZALTRO_CLASS_NAMED(System::Attribute, "System", "Attribute", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
}

ZALTRO_VALUE(System::Void, "System", "Void", "mscorlib.dll", zaltro::TypeAttr::Public) {}

namespace zaltro
{
namespace
{
// Builds a class record for a C++ built-in type, which has no System class of its own here to
// carry a registration block. Every record made this way is a public, sealed value type in System.
template <class T> Class* Primitive(const char* name)
{
    Class* k = detail::MakeClassRecord<T>("System", name, "mscorlib.dll",
                                          TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable,
                                          ClassKind::ValueType, nullptr);
    detail::NoteCompiledClass(k);
    return k;
}

struct Primitives
{
    // Indexed by the numeric value of ElementType. Slots the constructor does not fill stay null,
    // and PrimitiveClass returns that null to its caller.
    Class* byKind[0x20] = {};
    Primitives()
    {
        // Void has its own registered C++ type, so its existing class is used instead of building
        // a second record.
        byKind[uint8_t(ElementType::Void)] = System::Void::StaticClass();
        byKind[uint8_t(ElementType::Boolean)] = Primitive<bool>("Boolean");
        byKind[uint8_t(ElementType::Char)] = Primitive<char16_t>("Char");
        byKind[uint8_t(ElementType::I1)] = Primitive<int8_t>("SByte");
        byKind[uint8_t(ElementType::U1)] = Primitive<uint8_t>("Byte");
        byKind[uint8_t(ElementType::I2)] = Primitive<int16_t>("Int16");
        byKind[uint8_t(ElementType::U2)] = Primitive<uint16_t>("UInt16");
        byKind[uint8_t(ElementType::I4)] = Primitive<int32_t>("Int32");
        byKind[uint8_t(ElementType::U4)] = Primitive<uint32_t>("UInt32");
        byKind[uint8_t(ElementType::I8)] = Primitive<int64_t>("Int64");
        byKind[uint8_t(ElementType::U8)] = Primitive<uint64_t>("UInt64");
        byKind[uint8_t(ElementType::R4)] = Primitive<float>("Single");
        byKind[uint8_t(ElementType::R8)] = Primitive<double>("Double");
        byKind[uint8_t(ElementType::IntPtr)] = Primitive<void*>("IntPtr");
    }
};

const Primitives& P()
{
    // A function-local static is built on first use, exactly once even with several threads.
    // Static initialisers elsewhere can therefore ask for a primitive class without depending on
    // initialisation order.
    static const Primitives p;
    return p;
}
// The callback returns just the Void class, but calling P() builds the whole table, so running it
// creates all the primitive records.
const detail::Registrar g_primitives{[]() { return P().byKind[uint8_t(ElementType::Void)]; }};
} // namespace

Class* PrimitiveClass(ElementType kind)
{
    // The mask keeps the index within the 32 slots whatever the kind is.
    return P().byKind[uint8_t(kind) & 0x1f];
}

// Creates the Type object for a class on first request and then keeps returning the same one, so
// Type objects can be compared by reference. A null class gives null.
System::Object* ClassTypeObject(Class* k)
{
    if (!k)
        return nullptr;
    // The acquire load pairs with the release in the exchange below, so a thread that sees the
    // pointer also sees _impl already set.
    System::Object* t = k->typeObject.load(std::memory_order_acquire);
    if (t)
        return t;
    auto* type = AllocRaw<System::Type>();
    // Has to be set before the exchange, because other threads can use the object as soon as it is
    // published.
    type->_impl = k;
    System::Object* expected = nullptr;
    if (k->typeObject.compare_exchange_strong(expected, type, std::memory_order_acq_rel))
    {
        GCHandleNew(type, true); // one per class, for the life of the process
        return type;
    }
    // Another thread published first. The failed exchange has stored its object in `expected`,
    // which is returned, and the one allocated here is dropped without a handle.
    return expected;
}

// The reverse of ClassTypeObject. Null, or an object that is not a Type, gives null instead of an
// unchecked cast.
Class* ClassFromTypeObject(System::Object* typeObject)
{
    if (!typeObject || !ClassIsAssignableTo(typeObject->klass, System::Type::StaticClass()))
        return nullptr;
    return static_cast<System::Type*>(typeObject)->_impl;
}
} // namespace zaltro

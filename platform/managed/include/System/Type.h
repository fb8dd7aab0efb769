#pragma once
// System.Type: one object per class, created on first request and never
// collected; reflection members are added by the class library.

#include "zaltro/array.h"
#include "zaltro/object.h"

namespace System::Reflection
{
class MethodInfo;
}

namespace System
{
class Type : public Object
{
    ZALTRO_DECLARE(Type)

    zaltro::Class* _impl;

    Ref<String> ToString() override;

    // Reflection members (defined with the reflection API).
    Ref<String> get_Name();
    Ref<String> get_FullName();
    Ref<String> get_Namespace();
    Ref<Type> get_BaseType();
    bool get_IsPrimitive();
    bool get_IsValueType();
    bool get_IsEnum();
    bool get_IsInterface();
    bool get_IsAbstract();
    bool get_IsGenericType();
    bool get_IsGenericTypeDefinition();
    bool IsSubclassOf(Ref<Type> c);
    bool IsAssignableFrom(Ref<Type> c);
    bool IsInstanceOfType(Ref<Object> o);
    Ref<Type> GetGenericTypeDefinition();
    Ref<zaltro::Array<Ref<Type>>> GetGenericArguments();
    // Raises ArgumentException when the definition's arity differs, and the
    // execution-engine error when the instance was not compiled in.
    Ref<Type> MakeGenericType(Ref<zaltro::Array<Ref<Type>>> typeArguments);
    Ref<zaltro::Array<Ref<Object>>> GetCustomAttributes(bool inherit);
    Ref<zaltro::Array<Ref<Object>>> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    // Null when absent; `types` null matches any parameters.
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, int32_t bindingAttr, Ref<Object> binder,
                                          Ref<zaltro::Array<Ref<Type>>> types, Ref<Object> modifiers);
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name);
    Ref<zaltro::Array<Ref<Reflection::MethodInfo>>> GetMethods(int32_t bindingAttr);
    // Invokes the method of that name whose parameters accept the arguments;
    // its exception comes wrapped in TargetInvocationException.
    Ref<Object> InvokeMember(Ref<String> name, int32_t invokeAttr, Ref<Object> binder, Ref<Object> target,
                             Ref<zaltro::Array<Ref<Object>>> args);
    // By "Namespace.Name" or an assembly-qualified name; null when unknown.
    static Ref<Type> GetType(Ref<String> typeName);
    static Ref<Type> GetTypeFromClass(zaltro::Class* k);
};

// Roots of the value types; neither has fields.
class ValueType : public Object
{
    ZALTRO_DECLARE(ValueType)
};
class Enum : public ValueType
{
    ZALTRO_DECLARE(Enum)
};
class Attribute : public Object
{
    ZALTRO_DECLARE(Attribute)
};
struct Void
{
    ZALTRO_DECLARE(Void)
};
} // namespace System

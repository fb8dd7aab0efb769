#pragma once
// The reflection API over the compiled-in metadata: MethodInfo,
// ParameterInfo, BindingFlags, Activator, WeakReference, and
// TargetInvocationException for failures of reflected calls.

#include "System/Exception.h"
#include "System/Type.h"
#include "zaltro/delegate.h"

namespace System::Reflection
{
namespace BindingFlags
{
constexpr int32_t Default = 0;
constexpr int32_t IgnoreCase = 0x1;
constexpr int32_t DeclaredOnly = 0x2;
constexpr int32_t Instance = 0x4;
constexpr int32_t Static = 0x8;
constexpr int32_t Public = 0x10;
constexpr int32_t NonPublic = 0x20;
constexpr int32_t FlattenHierarchy = 0x40;
constexpr int32_t InvokeMethod = 0x100;
constexpr int32_t CreateInstance = 0x200;
} // namespace BindingFlags

class ParameterInfo final : public Object
{
    ZALTRO_DECLARE(ParameterInfo)

    Ref<Type> _parameterType;
    Ref<String> _name;
    int32_t _position;

    Ref<Type> get_ParameterType() { return _parameterType; }
    // The metadata keeps no parameter names: "arg0", "arg1", ...
    Ref<String> get_Name() { return _name; }
    int32_t get_Position() { return _position; }
};

class MethodInfo final : public Object
{
    ZALTRO_DECLARE(MethodInfo)

    const zaltro::Method* _method;

    static Ref<MethodInfo> From(const zaltro::Method* m);
    Ref<String> get_Name();
    Ref<Type> get_DeclaringType();
    Ref<Type> get_ReturnType();
    bool get_IsStatic();
    bool get_IsPublic();
    Ref<zaltro::Array<Ref<ParameterInfo>>> GetParameters();
    // Unboxes value arguments; a wrong argument count raises
    // TargetParameterCountException, the method's own exception comes wrapped
    // in TargetInvocationException.
    Ref<Object> Invoke(Ref<Object> obj, Ref<zaltro::Array<Ref<Object>>> parameters);
    Ref<zaltro::Array<Ref<Object>>> GetCustomAttributes(bool inherit);
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
    Ref<String> ToString() override;
};

ZALTRO_SIMPLE_EXCEPTION(TargetInvocationException, System::Exception)
ZALTRO_SIMPLE_EXCEPTION(TargetParameterCountException, System::Exception)
ZALTRO_SIMPLE_EXCEPTION(TargetException, System::Exception)
ZALTRO_SIMPLE_EXCEPTION(AmbiguousMatchException, System::SystemException)
} // namespace System::Reflection

namespace System
{
struct Activator
{
    // Runs the parameterless constructor; abstract classes and interfaces
    // raise MissingMethodException, a failing constructor
    // TargetInvocationException. Value types give a boxed zero.
    static Ref<Object> CreateInstance(Ref<Type> type);
};

// Delegate creation through reflection, by method or by name.
struct DelegateFactory
{
    static Ref<Delegate> CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<Reflection::MethodInfo> method);
    // The instance method of that name on the target's class; raises
    // ArgumentException when there is none matching the delegate.
    static Ref<Delegate> CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<String> method);
};

// A reference that does not keep its target alive.
class WeakReference final : public Object
{
    ZALTRO_DECLARE(WeakReference)

    uint64_t _handle; // weak collector handle

    void ctor(Ref<Object> target);
    Ref<Object> get_Target();
    void set_Target(Ref<Object> value);
    bool get_IsAlive();
    void Finalize() override;
};
} // namespace System

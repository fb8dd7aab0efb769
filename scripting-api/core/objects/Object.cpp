/*
 * Implements the base of the engine object wrappers: their equality rule, and the forwards that
 * clone, destroy, find and name engine objects. Equality is decided on the managed side from
 * m_CachedPtr alone, and Equals, the operators and the Ref hooks lead to the same comparison. The
 * other operations pass raw wrapper pointers to internal calls, with a managed null check in front
 * only where a null must raise an exception. The registration at the end publishes the class to
 * the runtime and sets how a wrapper is passed to native code.
 */
#include "core/objects/Object.h"

#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"

namespace OrvexEngine
{
bool Object::CompareBaseObjects(const Object* lhs, const Object* rhs)
{
    if (lhs == nullptr && rhs == nullptr)
        return true;
    // At least one side is non-null from here on, so lhs can be read when rhs is null. A wrapper
    // with m_CachedPtr 0 thus equals null.
    if (rhs == nullptr)
        return lhs->m_CachedPtr == 0;
    if (lhs == nullptr)
        return rhs->m_CachedPtr == 0;
    // Two live references compare by identity, and so do two destroyed ones: distinct wrappers
    // that both hold 0 each equal null but not one another. Equality is therefore not transitive
    // across null.
    return lhs == rhs;
}

bool Object::Equals(System::Object* other)
{
    // IsInst gives null both for a null argument and for an object of another type, so the two
    // cases have to be told apart by looking at other again. Without that, a destroyed wrapper
    // would compare equal to, say, a string.
    Object* converted = zaltro::IsInst<Object>(Ref<System::Object>(other)).get();
    // An object of an unrelated managed type never equals a wrapper.
    if (other != nullptr && converted == nullptr)
        return false;
    return CompareBaseObjects(this, converted);
}

void Object::RequireArgument(Ref<System::Object> argument, Ref<System::String> message)
{
    // Tests the managed reference only. A wrapper whose engine object is gone is still a non-null
    // reference and passes.
    if (argument.get() != nullptr)
        return;
    // A null message becomes an empty view, because View can't be called without a string.
    System::String* text = message.get();
    std::u16string_view view = text ? text->View() : std::u16string_view();
    zaltro::Raise(zaltro::MakeException(System::ArgumentException::StaticClass(), view));
}

Ref<Object> Object::Instantiate(Ref<Object> source)
{
    // Runs before the internal call, so a null source raises ArgumentException with this text
    // instead of reaching the engine.
    RequireArgument(source.get(), ZSTR(u"The Object you want to instantiate is null."));
    return ZALTRO_ICALL("OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)",
                        Object * (*)(Object*))(source.get());
}

void Object::Destroy(Ref<Object> obj)
{
    Destroy(obj, 0.0f);
}

void Object::Destroy(Ref<Object> obj, float delay)
{
    ZALTRO_ICALL("OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)", void (*)(Object*, float))
    (obj.get(), delay);
}

void Object::DestroyImmediate(Ref<Object> obj)
{
    DestroyImmediate(obj, false);
}

void Object::DestroyImmediate(Ref<Object> obj, bool allowDestroyingAssets)
{
    ZALTRO_ICALL("OrvexEngine.Object::DestroyImmediate(OrvexEngine.Object,System.Boolean)", void (*)(Object*, bool))
    (obj.get(), allowDestroyingAssets);
}

Ref<zaltro::Array<Ref<Object>>> Object::FindObjectsOfType(Ref<System::Type> type)
{
    return ZALTRO_ICALL("OrvexEngine.Object::FindObjectsOfType(System.Type)",
                        zaltro::Array<Ref<Object>> * (*)(System::Type*))(type.get());
}

Ref<Object> Object::FindFirstObjectOfType(Ref<System::Type> type)
{
    // Builds the full array and keeps its first element, so it costs as much as FindObjectsOfType
    // and "first" means the engine's order. No match gives a null reference.
    Ref<zaltro::Array<Ref<Object>>> all = FindObjectsOfType(type);
    return all->get_Length() > 0 ? (*all)[0] : Ref<Object>();
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    ZALTRO_ICALL("OrvexEngine.Object::DontDestroyOnLoad(OrvexEngine.Object)", void (*)(Object*))(target.get());
}

Ref<System::String> Object::get_name()
{
    return ZALTRO_ICALL("OrvexEngine.Object::get_name()", System::String * (*)(Object*))(this);
}

void Object::set_name(Ref<System::String> value)
{
    ZALTRO_ICALL("OrvexEngine.Object::set_name(System.String)", void (*)(Object*, System::String*))(this, value.get());
}

void Object::set_hideFlags(int32_t value)
{
    ZALTRO_ICALL("OrvexEngine.Object::set_hideFlags(OrvexEngine.HideFlags)", void (*)(Object*, int32_t))(this, value);
}

Ref<System::String> Object::ToString()
{
    return ZALTRO_ICALL("OrvexEngine.Object::ToString()", System::String * (*)(Object*))(this);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Object, "OrvexEngine", "Object", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_CachedPtr", &OrvexEngine::Object::m_CachedPtr).Private();
    // A wrapper crossing to native code by value is its cached engine
    // pointer; every wrapper class without a record of its own inherits this.
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::Object, &OrvexEngine::Object::m_CachedPtr>());
    c.Ctor<&OrvexEngine::Object::ctor>();
    c.StaticMethod<&OrvexEngine::Object::CompareBaseObjects>("CompareBaseObjects").Private();
    // The op_ names are the ones .NET compilers look up for ==, != and the implicit conversion, so
    // they can't be renamed freely. The conversion yields true for a live object.
    c.StaticMethod<&OrvexEngine::Object::Equal>("op_Equality");
    c.StaticMethod<&OrvexEngine::Object::NotEqual>("op_Inequality");
    c.StaticMethod<&OrvexEngine::Object::IsAlive>("op_Implicit");
    c.Method<&OrvexEngine::Object::Equals>("Equals").Virtual();
    c.Method<&OrvexEngine::Object::GetHashCode>("GetHashCode").Virtual();
    c.Method<&OrvexEngine::Object::ToString>("ToString").Virtual();
    c.Method<&OrvexEngine::Object::get_name>("get_name");
    c.Method<&OrvexEngine::Object::set_name>("set_name");
}

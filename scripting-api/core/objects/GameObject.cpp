/*
 * Forwards the members of Component, Behaviour, ScriptableObject and GameObject to native
 * functions looked up by signature text. Each call unwraps its references to raw pointers, passes
 * the object first when the member is not static, and wraps a returned pointer again. Component's
 * single lookups go through the owning GameObject, while its list lookup and messages have native
 * entries of their own. GameObject constructors create the native object before anything is
 * attached to it.
 */
#include "core/objects/GameObject.h"

#include "core/objects/Transform.h"
#include "zaltro/icall.h"

namespace OrvexEngine
{
using System::String;
using System::Type;

// Component ------------------------------------------------------------------

Ref<Transform> Component::get_transform()
{
    // The text selects the native function and the cast states its C++ signature. The compiler
    // cannot check one against the other, so both must change together.
    return ZALTRO_ICALL("OrvexEngine.Component::get_transform()", Transform * (*)(Component*))(this);
}
Ref<GameObject> Component::get_gameObject()
{
    return ZALTRO_ICALL("OrvexEngine.Component::get_gameObject()", GameObject * (*)(Component*))(this);
}
Ref<Component> Component::GetComponent(Ref<Type> type)
{
    // Two native calls: the first finds the owner, the second searches it. Code that looks up
    // several components can fetch gameObject once and ask that.
    return get_gameObject()->GetComponent(type);
}
Ref<Component> Component::GetComponentInChildren(Ref<Type> type, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(type, includeInactive);
}
Ref<Component> Component::GetComponentInParent(Ref<Type> type)
{
    return get_gameObject()->GetComponentInParent(type);
}
void Component::GetComponents(Ref<Type> type, Ref<System::Object> results)
{
    // Nothing is returned: the results object is handed to the native side to be filled. The
    // component itself is passed, without first fetching its owner.
    ZALTRO_ICALL("OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                 void (*)(Component*, Type*, System::Object*))
    (this, type.get(), results.get());
}
void Component::SendMessage(Ref<String> methodName, Ref<System::Object> value, int32_t options)
{
    ZALTRO_ICALL("OrvexEngine.Component::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                 void (*)(Component*, String*, System::Object*, int32_t))
    (this, methodName.get(), value.get(), options);
}
void Component::SendMessage(Ref<String> methodName, Ref<System::Object> value)
{
    // The shorter overloads end in the three-argument one, with options 0 and, where no value is
    // given, a null value.
    SendMessage(methodName, value, 0);
}
void Component::SendMessage(Ref<String> methodName)
{
    SendMessage(methodName, nullptr, 0);
}

bool Behaviour::get_enabled()
{
    return ZALTRO_ICALL("OrvexEngine.Behaviour::get_enabled()", bool (*)(Behaviour*))(this);
}
void Behaviour::set_enabled(bool value)
{
    ZALTRO_ICALL("OrvexEngine.Behaviour::set_enabled(System.Boolean)", void (*)(Behaviour*, bool))(this, value);
}
bool Behaviour::get_isActiveAndEnabled()
{
    return ZALTRO_ICALL("OrvexEngine.Behaviour::get_isActiveAndEnabled()", bool (*)(Behaviour*))(this);
}

void ScriptableObject::ctor()
{
    // The managed object already exists at this point and is passed in, so the native side can
    // attach its part to it.
    ZALTRO_ICALL("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject(OrvexEngine.ScriptableObject)",
                 void (*)(ScriptableObject*))
    (this);
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<Type> type)
{
    // Unlike the constructor, this passes only the type, and the native side hands back the
    // finished object.
    return ZALTRO_ICALL("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)",
                        ScriptableObject * (*)(Type*))(type.get());
}

// GameObject -----------------------------------------------------------------

namespace
{
void CreateNative(GameObject* self, String* name)
{
    // All three GameObject constructors come through here. A null name is passed on as null and
    // stands for "no name given".
    ZALTRO_ICALL("OrvexEngine.GameObject::Internal_CreateGameObject(OrvexEngine.GameObject,System.String)",
                 void (*)(GameObject*, String*))
    (self, name);
}
} // namespace

void GameObject::ctor()
{
    CreateNative(this, nullptr);
}
void GameObject::ctor(Ref<String> name)
{
    CreateNative(this, name.get());
}
void GameObject::ctor(Ref<String> name, Ref<zaltro::Array<Ref<Type>>> components)
{
    // The native object has to exist before AddComponent can work on it.
    CreateNative(this, name.get());
    const int32_t count = components->get_Length();
    // Components are added in array order, one native call per entry, and the returned components
    // are dropped. An array of {Rigidbody, Collider} makes two calls, Rigidbody first.
    for (int32_t i = 0; i < count; ++i)
        AddComponent((*components)[i]);
}

Ref<Component> GameObject::AddComponent(Ref<Type> type)
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::Internal_AddComponentWithType(System.Type)",
                        Component * (*)(GameObject*, Type*))(this, type.get());
}
Ref<Component> GameObject::GetComponent(Ref<Type> type)
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::GetComponent(System.Type)",
                        Component * (*)(GameObject*, Type*))(this, type.get());
}
Ref<Component> GameObject::GetComponentInChildren(Ref<Type> type, bool includeInactive)
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                        Component * (*)(GameObject*, Type*, bool))(this, type.get(), includeInactive);
}
Ref<Component> GameObject::GetComponentInParent(Ref<Type> type)
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::GetComponentInParent(System.Type)",
                        Component * (*)(GameObject*, Type*))(this, type.get());
}
Ref<System::Object> GameObject::GetComponentsInternal(Ref<Type> type, bool useSearchTypeAsArrayReturnType,
                                                      bool recursive, bool includeInactive, bool reverse,
                                                      Ref<System::Object> resultList)
{
    // Four bools follow one another, so swapped arguments would still compile; keep the order
    // type-as-array, recursive, includeInactive, reverse. GetComponentsInChildren<T>(true), for
    // example, arrives as true, true, true, false with a null list, and its result is then cast to
    // an array of T.
    return ZALTRO_ICALL("OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                        "System.Boolean,System.Boolean,System.Object)",
                        System::Object * (*)(GameObject*, Type*, bool, bool, bool, bool, System::Object*))(
        this, type.get(), useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList.get());
}
Ref<Transform> GameObject::get_transform()
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::get_transform()", Transform * (*)(GameObject*))(this);
}
int32_t GameObject::get_layer()
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::get_layer()", int32_t(*)(GameObject*))(this);
}
void GameObject::set_layer(int32_t value)
{
    ZALTRO_ICALL("OrvexEngine.GameObject::set_layer(System.Int32)", void (*)(GameObject*, int32_t))(this, value);
}
void GameObject::SetActive(bool value)
{
    ZALTRO_ICALL("OrvexEngine.GameObject::SetActive(System.Boolean)", void (*)(GameObject*, bool))(this, value);
}
bool GameObject::get_activeSelf()
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::get_activeSelf()", bool (*)(GameObject*))(this);
}
bool GameObject::get_activeInHierarchy()
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::get_activeInHierarchy()", bool (*)(GameObject*))(this);
}
Ref<String> GameObject::get_tag()
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::get_tag()", String * (*)(GameObject*))(this);
}
Ref<zaltro::Array<Ref<GameObject>>> GameObject::FindGameObjectsWithTag(Ref<String> tag)
{
    // A static member: no object pointer is passed, so the tag is the first native argument.
    return ZALTRO_ICALL("OrvexEngine.GameObject::FindGameObjectsWithTag(System.String)",
                        zaltro::Array<Ref<GameObject>> * (*)(String*))(tag.get());
}
Ref<GameObject> GameObject::Find(Ref<String> name)
{
    return ZALTRO_ICALL("OrvexEngine.GameObject::Find(System.String)", GameObject * (*)(String*))(name.get());
}
// Carries the generic GetComponent<T> of both GameObject and Component. The result does not come
// back as a return value: address points at the second pointer of the caller's two-pointer record,
// and the component is written into the one before it. With 8-byte pointers, a record at 1000
// passes 1008 and the result lands at 1000. The record starts out null, so an unwritten slot reads
// as "not found".
void GameObject::CallFastPath(Object* self, FastPathOwner owner, Ref<Type> type, intptr_t address)
{
    // A null receiver becomes a managed null-reference exception here, before any native code gets
    // the pointer.
    if (self == nullptr)
        zaltro::ThrowNullReference();
    // Both entries take the same arguments, so owner must match the real class of self; the
    // compiler would not notice a mix-up. The returned pointer is ignored in both cases.
    if (owner == kGameObjectFastPath)
        ZALTRO_ICALL("OrvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
                     void* (*)(Object*, Type*, intptr_t))
    (self, type.get(), address);
    else ZALTRO_ICALL("OrvexEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
                      void* (*)(Object*, Type*, intptr_t))(self, type.get(), address);
}

void GameObject::SendMessage(Ref<String> methodName, Ref<System::Object> value, int32_t options)
{
    // Here the message starts from the GameObject, so self is of another class than in Component's
    // entry of the same name.
    ZALTRO_ICALL("OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                 void (*)(GameObject*, String*, System::Object*, int32_t))
    (this, methodName.get(), value.get(), options);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::GameObject, "OrvexEngine", "GameObject", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
    // ctor is overloaded, so each cast picks the one overload to record. A new constructor needs
    // its own line with its exact parameter list.
    c.Ctor<static_cast<void (OrvexEngine::GameObject::*)()>(&OrvexEngine::GameObject::ctor)>();
    c.Ctor<static_cast<void (OrvexEngine::GameObject::*)(Ref<System::String>)>(&OrvexEngine::GameObject::ctor)>();
    c.Ctor<static_cast<void (OrvexEngine::GameObject::*)(Ref<System::String>, Ref<zaltro::Array<Ref<System::Type>>>)>(
        &OrvexEngine::GameObject::ctor)>();
}

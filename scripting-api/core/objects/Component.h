#pragma once
// The managed bases of components and script classes: Component, Behaviour,
// NovaBehaviour (the base of every script behaviour) and ScriptableObject (the
// base of script assets without a game object). The engine tells a script
// class's kind by which of the last two it derives from.

#include "System/Collections/IEnumerator.h"
#include "core/objects/Object.h"

namespace OrvexEngine
{
class GameObject;
class Transform;

class Component : public Object
{
    ZALTRO_DECLARE(Component)
public:
    void ctor() {}
    // Members that act on the owner go through gameObject (GameObject.cpp).
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive);
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    void GetComponents(Ref<System::Type> type, Ref<System::Object> results);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, int32_t options);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value);
    void SendMessage(Ref<System::String> methodName);
    template <class T> Ref<T> GetComponent();
};

class Behaviour : public Component
{
    ZALTRO_DECLARE(Behaviour)
public:
    void ctor() {}
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

class Coroutine;

class NovaBehaviour : public Behaviour
{
    ZALTRO_DECLARE(NovaBehaviour)
public:
    void ctor() {}

    // Coroutines and delayed calls by name (NovaBehaviourCalls.cpp).
    Ref<Coroutine> StartCoroutine(Ref<System::Collections::IEnumerator> routine);
    Ref<Coroutine> StartCoroutine(Ref<System::String> methodName);
    Ref<Coroutine> StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value);
    void StopCoroutine(Ref<System::Collections::IEnumerator> routine);
    void StopCoroutine(Ref<Coroutine> routine);
    void StopCoroutine(Ref<System::String> methodName);
    void StopAllCoroutines();
    void Invoke(Ref<System::String> methodName, float time);
    void InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(Ref<System::String> methodName);
};

class ScriptableObject : public Object
{
    ZALTRO_DECLARE(ScriptableObject)
public:
    // Made with new: the engine makes the native object too (with a warning).
    void ctor();
    static Ref<ScriptableObject> CreateInstance(Ref<System::Type> type);
    template <class T> static Ref<T> CreateInstance()
    {
        return zaltro::Cast<T>(CreateInstance(System::Type::GetTypeFromClass(T::StaticClass())));
    }
};
} // namespace OrvexEngine

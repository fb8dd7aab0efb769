#pragma once
// The managed bases of components and script classes: Component, Behaviour,
// NovaBehaviour (the base of every script behaviour) and ScriptableObject (the
// base of script assets without a game object). The engine tells a script
// class's kind by which of the last two it derives from.

#include "System/Collections/IEnumerator.h"
#include "core/Object.h"

namespace OrvexEngine
{
class Component : public Object
{
    ZALTRO_DECLARE(Component)
};

class Behaviour : public Component
{
    ZALTRO_DECLARE(Behaviour)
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
    void ctor() {}
};
} // namespace OrvexEngine

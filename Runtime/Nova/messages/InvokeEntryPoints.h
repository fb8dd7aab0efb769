#pragma once
// Script operations on engine objects that go through the bridge before the
// object system or the delayed-call queue: a named message to every script of
// a game object, and a script method called by name after a delay, once or
// repeatedly. (Destruction now or later: ScriptingDestroy.h.)

#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/strings/CoreString.h"

class GameObject;
class Object;
class CoroutineList;
namespace Orvex
{
class Component;
}

// The coroutine list of a component that hosts a script instance (the script
// behaviour), or null for any other component; messages and Invoke reach
// scripts only through it. The query adds hosts of other engine types
// (minimal hosts in tests).
typedef CoroutineList* (*ScriptHostQuery)(Orvex::Component* component);
void SetScriptHostQuery(ScriptHostQuery query);
CoroutineList* GetScriptHost(Orvex::Component* component);

// True when at least one script method was called.
bool SendMessageChecked(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The same for native callers holding the name as an engine string.
bool SendMessageCheckedString(GameObject& gameObject, const CoreString& methodName, ScriptingObjectPtr argument);

// Raises the engine's managed exception for a repeat rate that is neither 0
// nor above 0.00001; nothing is scheduled then.
void InvokeDelayed(CoroutineList& host, ScriptingStringPtr* methodName, float delay, float repeatRate);
void CancelInvokeByName(CoroutineList& host, ScriptingStringPtr* methodName);
void CancelAllInvokes(CoroutineList& host);

// The delayed call's callback, clean-up and matcher; the user data is a copy
// of the method name as UTF-8.
int InvokeCallback(Object* behaviour, void* methodName);
void FreeInvokeName(void* methodName);
bool InvokeNameMatches(void* methodName, void* otherName);

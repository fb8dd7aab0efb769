#pragma once
// Calls of script methods found by name at run time (SendMessage, Invoke,
// StartCoroutine by name), with at most one argument matched against the
// method's single parameter. A method written as a coroutine starts one.
//
// The behaviour is named by its coroutine list: its owner is the behaviour,
// whose live managed wrapper is the script instance.

#include "Runtime/Nova/classes/ScriptingTypes.h"

class CoroutineList;
struct Coroutine;

// The behaviour's script instance, null when it has none.
ScriptingObjectPtr GetScriptInstance(const CoroutineList& host);
// The script class's name for messages ("" without an instance).
const char* GetScriptClassName(const CoroutineList& host);

// Calls the method on the script instance with no argument (a null argument
// counts as none) or with the one given, converted to the parameter when it
// can be; otherwise through the managed reflection call. Reports nothing: the
// exception comes back in `exception`. Argument-count mismatches are logged
// against the behaviour and skip the call.
ScriptingObjectPtr CallMethodWithArgument(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                          ScriptingExceptionPtr* exception);
// The above with the exception logged; starts a coroutine from an enumerator
// result and returns it.
Coroutine* CallMethodAndStartCoroutine(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr argument);
// Starts a coroutine named after the method when it returns an enumerator.
Coroutine* StartCoroutineIfEnumerator(CoroutineList& host, ScriptingMethodPtr method, ScriptingObjectPtr result);
// A parameterless method of that name in the class or its parents, called
// with its exception logged. False when there is none or it raised.
bool CallMethodByNameIfExists(CoroutineList& host, const char* name);

// The managed StartCoroutine entries: only on an active game object.
Coroutine* StartCoroutineByName(CoroutineList& host, const char* methodName, ScriptingObjectPtr value);
ScriptingObjectPtr StartCoroutineManaged(CoroutineList& host, ScriptingObjectPtr enumerator);
ScriptingObjectPtr StartCoroutineByNameManaged(CoroutineList& host, const char* methodName, ScriptingObjectPtr value);

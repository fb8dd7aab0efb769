#pragma once
// Small services beside the script behaviour: the execution order of objects
// (a behaviour's comes from its script class, any other component's from
// its type), the awake bucket of each type, and managed strings as engine
// strings.

#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/strings/CoreString.h"

struct TypeRecord;

// Bucket value that lets the awake queue apply its own rule for the type.
constexpr int32_t kAwakeBucketNotSet = 18;

// One entry per registered type: {awake bucket, execution order}, created
// when the bridge's classes register and released at shut-down.
void CreateTypeExecutionOrderTable();
void DestroyTypeExecutionOrderTable();
int32_t GetTypeAwakeBucket(const TypeRecord* type);

// 0 for a missing object or one that is not a component.
int32_t GetObjectExecutionOrder(int32_t instanceID);
int32_t GetObjectExecutionOrderForType(int32_t instanceID, const TypeRecord* type);
// True when a runs before b (a strict weak order).
bool CompareExecutionOrder(int32_t a, int32_t b);
// The last script callbacks before the engine's objects go at shut-down:
// every script behaviour still alive, earliest execution order first (equal
// orders in the order they were found), runs its disable callbacks as the
// script objects among them take them.
void CallFinalScriptCallbacks();

// The UTF-8 form of a managed string; null gives the empty string.
CoreString ManagedStringToCoreString(ScriptingStringPtr managed);

// Script objects: script behaviours without a game object. From a type: the
// class's new instance (its constructor runs), finished as a creation from
// code when asked; the new object's wrapper, null for a type without a class.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool finishCreation);
// The engine side of a script object constructed with `new` in a script:
// warns that CreateInstance is the way, then hosts the instance itself.
// Nothing for an instance that is already bound.
void CreateScriptableObjectForInstance(ScriptingObjectPtr instance);

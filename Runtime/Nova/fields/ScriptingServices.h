#pragma once
// What the script-field transfers use of the managed runtime: the scripting
// bridge's layer (classes, fields, types, objects, arrays, strings, wrappers)
// and the few services below, which the bridge defines. Handles are opaque
// here: nothing in the script-field code includes the runtime's headers.
//
// Type kinds are the element-type codes of the managed metadata (17 value
// type, 18 class, 21 generic instance, 29 single-dimension array, 10 and 11
// the 64-bit integers, 19 and 30 generic parameters); attribute flags are the
// metadata's own.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

enum ScriptingTypeKind : uint32_t
{
    kScriptingTypeI8 = 10,
    kScriptingTypeU8 = 11,
    kScriptingTypeValueType = 17,
    kScriptingTypeClass = 18,
    kScriptingTypeVar = 19,
    kScriptingTypeGenericInst = 21,
    kScriptingTypeSzArray = 29,
    kScriptingTypeMVar = 30,
};

constexpr uint32_t kScriptingTypeAttrInterface = 0x20;
constexpr uint32_t kScriptingTypeAttrAbstract = 0x80;
constexpr uint32_t kScriptingTypeAttrSerializable = 0x2000;
constexpr uint32_t kScriptingFieldAttrAccessMask = 0x7;
constexpr uint32_t kScriptingFieldAttrPublic = 0x6;
constexpr uint32_t kScriptingFieldAttrNotSerializable = 0xb0; // static, init-only, not-serialized

// Byte offsets of the managed object layout.
constexpr int32_t kScriptingObjectHeaderSize = 16;
constexpr int32_t kScriptingArrayDataOffset = 32;

// --- what the bridge's runtime layer does not offer itself ---------------------------
// The engine core module's class table and the core library's common classes
// come from the bridge (ModuleClassHandleTables.h, CommonScriptingClasses.h).
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr enumClass);
bool ScriptingClassIsCorlibList(ScriptingClassPtr klass);
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr listClass);
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t argumentCount);
// Whether the class's image is one of the scripts' assemblies.
bool ScriptingClassIsInScriptAssembly(ScriptingClassPtr klass);
int32_t ScriptingArrayLength(ScriptingArrayPtr array);
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, int32_t index);
// Runs the parameterless constructor; an exception is logged and swallowed.
void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object);

// Options bit: only objects already in memory or in the persistent manager's
// files are considered, read under the manager's own locks.
constexpr uint32_t kScriptingLoadOnlyLoadedObjects = 0x800000;
ScriptingObjectPtr InstanceIDToScriptingObjectWithOptions(InstanceID id, ScriptingClassPtr klass, uint32_t options);

// Calls a serialization callback without arguments on an object, or on a
// value's data for a value-type method; a managed exception is logged.
void InvokeScriptFieldCallback(ScriptingMethodPtr method, void* target);

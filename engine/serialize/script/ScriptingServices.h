#pragma once
// What the script-field transfers use of the managed runtime: classes, fields,
// types, objects, arrays, strings, engine-object wrappers and calls into
// managed code. Handles are opaque here; one adapter over the runtime defines
// these functions (ManagedScriptServices.cpp), so nothing else in the
// script-field code includes the runtime's headers.
//
// Type kinds are the element-type codes of the managed metadata (17 value
// type, 18 class, 21 generic instance, 29 single-dimension array, 10 and 11
// the 64-bit integers, 19 and 30 generic parameters); attribute flags are the
// metadata's own.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

namespace zaltro
{
struct Class;
struct Field;
struct Type;
struct Method;
struct Image;
} // namespace zaltro
namespace System
{
class Object;
class Array;
class String;
} // namespace System

typedef zaltro::Class* ScriptingClassPtr;
typedef zaltro::Field* ScriptingFieldPtr;
typedef const zaltro::Type* ScriptingTypePtr;
typedef const zaltro::Method* ScriptingMethodPtr;
typedef zaltro::Image* ScriptingImagePtr;
typedef System::Object* ScriptingObjectPtr;
typedef System::Array* ScriptingArrayPtr;
typedef System::String* ScriptingStringPtr;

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

// --- class tables ------------------------------------------------------------
// The core library's classes (System namespace unless noted); a missing one
// is logged once and stays null.
struct CommonScriptingClasses
{
    ScriptingClassPtr boolean = nullptr;
    ScriptingClassPtr byte = nullptr;
    ScriptingClassPtr charClass = nullptr;
    ScriptingClassPtr doubleClass = nullptr;
    ScriptingClassPtr int16 = nullptr;
    ScriptingClassPtr int32 = nullptr;
    ScriptingClassPtr int64 = nullptr;
    ScriptingClassPtr sByte = nullptr;
    ScriptingClassPtr single = nullptr;
    ScriptingClassPtr string = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr uInt64 = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;    // System
    ScriptingClassPtr fixedBufferAttribute = nullptr; // System.Runtime.CompilerServices
};
const CommonScriptingClasses& GetCommonScriptingClasses();

// The engine core module's classes; absent ones are null.
struct CoreModuleClassHandles
{
    ScriptingClassPtr animationCurve = nullptr;
    ScriptingClassPtr bounds = nullptr;
    ScriptingClassPtr boundsInt = nullptr;
    ScriptingClassPtr color = nullptr;
    ScriptingClassPtr color32 = nullptr;
    ScriptingClassPtr exposedReference = nullptr;
    ScriptingClassPtr gradient = nullptr;
    ScriptingClassPtr iSerializationCallbackReceiver = nullptr;
    ScriptingMethodPtr onAfterDeserialize = nullptr;
    ScriptingMethodPtr onBeforeSerialize = nullptr;
    ScriptingClassPtr layerMask = nullptr;
    ScriptingClassPtr matrix4x4 = nullptr;
    ScriptingClassPtr novaBehaviour = nullptr;
    ScriptingClassPtr object = nullptr;
    ScriptingClassPtr propertyName = nullptr;
    ScriptingClassPtr quaternion = nullptr;
    ScriptingClassPtr rect = nullptr;
    ScriptingClassPtr rectInt = nullptr;
    ScriptingClassPtr rectOffset = nullptr;
    ScriptingClassPtr scriptableObject = nullptr;
    ScriptingClassPtr serializeField = nullptr;
    ScriptingClassPtr serializePrivateVariables = nullptr;
    ScriptingClassPtr vector2 = nullptr;
    ScriptingClassPtr vector2Int = nullptr;
    ScriptingClassPtr vector3 = nullptr;
    ScriptingClassPtr vector3Int = nullptr;
    ScriptingClassPtr vector4 = nullptr;
};
const CoreModuleClassHandles& GetCoreModuleClassHandles();

// --- classes -------------------------------------------------------------------
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingGetCorlib();
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
// Appends the fields the class itself declares, in declaration order.
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr enumClass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
int32_t ScriptingClassValueSize(ScriptingClassPtr klass);
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
bool ScriptingClassIsCorlibList(ScriptingClassPtr klass);
bool ScriptingClassIsCorlibDictionary(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr listClass);
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int32_t argumentCount);
uint32_t ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromTypeOrElement(ScriptingTypePtr type);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
// Whether the class's image is one of the script assemblies.
bool ScriptingClassIsInScriptAssembly(ScriptingClassPtr klass);

// --- fields --------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
// From the start of a boxed object (header included).
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field);

// --- objects, arrays, strings ----------------------------------------------
// A new object without running a constructor; null when allocation fails.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// Runs the parameterless constructor; an exception is logged and swallowed.
void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length);
int32_t ScriptingArrayLength(ScriptingArrayPtr array);
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize);
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, int32_t index);
void ScriptingArraySetRef(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object);
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t byteLength);
// Empty for null.
CoreString ScriptingStringToUTF8(ScriptingStringPtr string);

// --- engine objects and their wrappers -------------------------------------------
// Options bit: only objects already in memory are considered, nothing loads.
constexpr uint32_t kScriptingLoadOnlyLoadedObjects = 0x800000;
InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
ScriptingObjectPtr InstanceIDToScriptingObjectWithOptions(InstanceID id, ScriptingClassPtr klass, uint32_t options);
ScriptingObjectPtr ManagedObjectHandleTarget(ManagedObjectHandle handle);

// --- calls into managed code ------------------------------------------------------
// Calls a method without arguments on an object, or on a value's data for a
// value-type method; a managed exception is logged and returned.
class ManagedCall
{
public:
    ManagedCall(ScriptingMethodPtr method, void* target) : m_Method(method), m_Target(target) {}
    ScriptingObjectPtr Invoke();

private:
    ScriptingMethodPtr m_Method;
    void* m_Target;
};
void LogScriptingException(ScriptingObjectPtr exception);

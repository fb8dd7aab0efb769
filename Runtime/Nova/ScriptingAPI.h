#pragma once
// The engine's one layer over the managed runtime: strings, arrays, objects,
// classes, methods, fields and types. Engine code outside the bridge uses
// these and never the runtime's own interface.

#include <cstddef>
#include <vector>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/core/strings/CoreString.h"

// ---- strings ----
// Null and empty give an empty string.
CoreString ScriptingStringToUTF8(ScriptingStringPtr s);
CoreString ScriptingStringToCoreString(ScriptingStringPtr* ref);
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t byteLength);
char16_t* ScriptingStringChars(ScriptingStringPtr s);
int64_t ScriptingStringLength(ScriptingStringPtr s);
int64_t ScriptingStringLength(ScriptingStringPtr* ref); // 0 for null
// Strings of at most this many units convert with scratch on the stack.
constexpr int kScriptingStringStackUnits = 499;

// ---- arrays ----
constexpr size_t kScriptingArrayElementsOffset = 32;
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, size_t elementSize, size_t length);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
int64_t ScriptingArrayGetLength(ScriptingArrayPtr array); // 0 for null
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize);
ScriptingObjectPtr* ScriptingArrayRefAddress(ScriptingArrayPtr array, size_t index);
// The same address under its other name.
inline ScriptingObjectPtr* ScriptingArrayObjectAddress(ScriptingArrayPtr array, size_t index)
{
    return ScriptingArrayRefAddress(array, index);
}
// A plain store without a type test.
void ScriptingArraySetRef(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr object);

// ---- objects ----
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass); // no constructor; null on failure
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// args: value addresses or object references, as the runtime takes them; with
// convert set they are objects, unboxed for value parameters.
ScriptingObjectPtr ScriptingInvokeRaw(ScriptingMethodPtr method, void* receiver, void** args, int argCount,
                                      ScriptingExceptionPtr* exception, bool convert);

// ---- classes ----
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* ns, const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent); // interfaces included
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent);    // class inheritance only
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGenericDefinition(ScriptingClassPtr klass);
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass);
int32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int32_t ScriptingClassValueSize(ScriptingClassPtr klass);
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass);       // null for null
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject); // null for null
ScriptingTypePtr ScriptingClassGetElementType(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name); // parents included
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool IsCorlibList(ScriptingClassPtr klass);
bool IsCorlibDictionary(ScriptingClassPtr klass);
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field);

// ---- methods, fields, types ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
int32_t ScriptingMethodGetParameterCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodIsGenericDefinition(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
int32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The index-th attribute object of that class on the field; null past the last.
ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass, int index);
int32_t ScriptingTypeGetKind(ScriptingTypePtr type);
char* ScriptingTypeGetName(ScriptingTypePtr type); // the caller frees it with free()
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromTypeOrElement(ScriptingTypePtr type);

// ---- runtime ----
ScriptingDomainPtr ScriptingGetRootDomain();
ScriptingImagePtr ScriptingGetCorlib();
ScriptingImagePtr ScriptingOpenAssembly(const char* fileName);
const char* ScriptingImageGetName(ScriptingImagePtr image);
// The image's classes in registration order; null past the last.
ScriptingClassPtr ScriptingImageGetClass(ScriptingImagePtr image, int index);
void* ScriptingThreadCurrent();
bool ScriptingIsThreadAttached();
void* ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(void* thread);
void ScriptingGCCollect();
int32_t ScriptingBeforeCollect();
void* ScriptingGetThreadSlot();
void ScriptingSetThreadSlot(void* value);

// The managed-heap walk of the unused-asset collector. Begin stops the world
// (calling stopWorld first) and answers the walk state; each reachable object
// of the filter class reaches found in batches of at most capacity; End
// reports what is left, restarts the world (then calls startWorld) and frees
// the state.
struct ScriptingReachabilityState;
typedef void (*ScriptingReachabilityFound)(ScriptingObjectPtr* objects, uint32_t count, void* userData);
ScriptingReachabilityState* ScriptingReachabilityBegin(ScriptingClassPtr filter, uint32_t capacity,
                                                       ScriptingReachabilityFound found, void* userData,
                                                       void (*stopWorld)(), void (*startWorld)());
void ScriptingReachabilityFromStatics(ScriptingReachabilityState* state);
void ScriptingReachabilityFromRoot(ScriptingObjectPtr root, ScriptingReachabilityState* state);
void ScriptingReachabilityEnd(ScriptingReachabilityState* state);

// A one-byte marker made at engine initialisation and freed at clean-up;
// null outside that span.
void* GetManagedAttributeManager();
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();

#pragma once
// The runtime's API for the engine's scripting layer: life cycle, internal
// calls, invocation, objects, strings, arrays, metadata queries, exceptions,
// collector and threads. Handles are the runtime's records and objects; the
// engine treats them as opaque.

#include <cstdint>

#include "zaltro/reachability.h"

namespace System
{
class Object;
class String;
class Array;
class Exception;
namespace Threading
{
class Thread;
}
} // namespace System

namespace zaltro
{
struct Class;
struct Field;
struct Method;
struct Type;
struct Image;
struct Domain
{
    const char* name;
};
} // namespace zaltro

using ZaltroObject = System::Object;

// ---- life cycle ----
void ZaltroSetUnhandledExceptionPolicy(int32_t policy);
void ZaltroSetCommandLineArguments(int32_t argc, const char* const* argv, const char* baseDirectory);
void ZaltroSetConfigDirectory(const char* directory);
void ZaltroSetDataDirectory(const char* directory);
// Also reads "Metadata/global-metadata.dat" from the data directory and
// compares it with the compiled registry (zaltro/global_metadata.h).
zaltro::Domain* ZaltroInit(const char* rootDomainName);
// Why the metadata file of the last ZaltroInit was refused; empty when it
// matched the compiled registry. The runtime itself runs either way: the
// caller decides whether a mismatch stops the program.
const char* ZaltroGetMetadataFailure();
void ZaltroSetApplicationConfiguration(const char* name);
void ZaltroShutdown();
zaltro::Domain* ZaltroGetRootDomain();
zaltro::Image* ZaltroGetCorlib();
// The image of an assembly file name ("Game.dll"); null when nothing is registered in it.
zaltro::Image* ZaltroDomainOpenAssembly(zaltro::Domain* domain, const char* fileName);
const char* ZaltroImageGetName(const zaltro::Image* image);
// The image's classes in registration order (nested ones too); null past the last.
zaltro::Class* ZaltroImageGetClass(const zaltro::Image* image, int32_t index);

// ---- internal calls ----
void ZaltroAddInternalCall(const char* name, const void* function);
void* ZaltroResolveInternalCall(const char* fullName);

// ---- invocation and objects ----
ZaltroObject* ZaltroRuntimeInvoke(const zaltro::Method* method, void* receiver, void** args, ZaltroObject** exc);
ZaltroObject* ZaltroRuntimeInvokeConvertArgs(const zaltro::Method* method, void* receiver, ZaltroObject** args,
                                             int32_t argCount, ZaltroObject** exc);
ZaltroObject* ZaltroObjectNew(zaltro::Class* klass);
void ZaltroRuntimeObjectInit(ZaltroObject* obj, ZaltroObject** exc);
zaltro::Class* ZaltroObjectGetClass(ZaltroObject* obj);
void* ZaltroObjectUnbox(ZaltroObject* obj);
ZaltroObject* ZaltroValueBox(zaltro::Class* klass, const void* value);
const zaltro::Method* ZaltroObjectGetVirtualMethod(ZaltroObject* obj, const zaltro::Method* method);
int32_t ZaltroObjectGetHash(ZaltroObject* obj);

// ---- strings and arrays ----
System::String* ZaltroStringNew(const char* utf8);
System::String* ZaltroStringNewLength(const char* utf8, uint32_t byteLength);
System::String* ZaltroStringNewUtf16(const char16_t* units, int32_t length);
char16_t* ZaltroStringChars(System::String* s);
int32_t ZaltroStringLength(System::String* s);
System::Array* ZaltroArrayNew(zaltro::Class* elementClass, uintptr_t length);
zaltro::Class* ZaltroArrayClassGet(zaltro::Class* elementClass, uint32_t rank);
uintptr_t ZaltroArrayLength(System::Array* array);

// ---- classes ----
zaltro::Class* ZaltroClassFromName(zaltro::Image* image, const char* ns, const char* name);
const char* ZaltroClassGetName(zaltro::Class* klass);
const char* ZaltroClassGetNamespace(zaltro::Class* klass);
zaltro::Image* ZaltroClassGetImage(zaltro::Class* klass);
zaltro::Class* ZaltroClassGetParent(zaltro::Class* klass);
zaltro::Class* ZaltroClassGetDeclaringClass(zaltro::Class* klass);
// Derives from `parent`, or with checkInterfaces implements it too (or is it).
bool ZaltroClassIsSubclassOf(zaltro::Class* klass, zaltro::Class* parent, bool checkInterfaces);
bool ZaltroClassHasParent(zaltro::Class* klass, zaltro::Class* parent);
bool ZaltroClassIsValueType(zaltro::Class* klass);
bool ZaltroClassIsEnum(zaltro::Class* klass);
bool ZaltroClassIsAbstract(zaltro::Class* klass);
// Also true for a generic parameter.
bool ZaltroClassIsInterface(zaltro::Class* klass);
bool ZaltroClassIsGenericDefinition(zaltro::Class* klass);
bool ZaltroClassIsGenericInstance(zaltro::Class* klass);
uint32_t ZaltroClassGetFlags(zaltro::Class* klass);
int32_t ZaltroClassInstanceSize(zaltro::Class* klass);
// Bytes of a value; -1 for reference types.
int32_t ZaltroClassValueSize(zaltro::Class* klass);
int32_t ZaltroClassArrayElementSize(zaltro::Class* klass);
const zaltro::Type* ZaltroClassGetType(zaltro::Class* klass);
ZaltroObject* ZaltroClassGetTypeObject(zaltro::Class* klass);
zaltro::Class* ZaltroClassFromSystemType(ZaltroObject* typeObject);
// The element type of an array, or the underlying type of an enumeration.
const zaltro::Type* ZaltroClassGetElementType(zaltro::Class* klass);
zaltro::Field* ZaltroClassGetFieldFromName(zaltro::Class* klass, const char* name);
// Iterate own members in declaration order: *iter starts null; null at the end.
zaltro::Field* ZaltroClassGetFields(zaltro::Class* klass, void** iter);
const zaltro::Method* ZaltroClassGetMethods(zaltro::Class* klass, void** iter);
zaltro::Class* ZaltroClassGetNestedTypes(zaltro::Class* klass, void** iter);
bool ZaltroClassHasAttribute(zaltro::Class* klass, zaltro::Class* attributeClass);
// Flags: 1 instance only, 2 static only, 4 no parameters only, 8 this class only.
const zaltro::Method* ZaltroClassGetMethodFromNameFlags(zaltro::Class* klass, const char* name, int32_t paramCount,
                                                        int32_t flags);
bool ZaltroClassIsCorlibList(zaltro::Class* klass);
bool ZaltroClassIsCorlibDictionary(zaltro::Class* klass);
zaltro::Field* ZaltroClassGetListItemsField(zaltro::Class* klass);
void ZaltroRunClassConstructor(zaltro::Class* klass);

// ---- methods, fields, types ----
const char* ZaltroMethodGetName(const zaltro::Method* method);
zaltro::Class* ZaltroMethodGetClass(const zaltro::Method* method);
uint32_t ZaltroMethodGetParamCount(const zaltro::Method* method);
const zaltro::Type* ZaltroMethodGetParam(const zaltro::Method* method, uint32_t index);
const zaltro::Type* ZaltroMethodGetReturnType(const zaltro::Method* method);
bool ZaltroMethodIsInstance(const zaltro::Method* method);
bool ZaltroMethodIsGenericDefinition(const zaltro::Method* method);
bool ZaltroMethodHasAttribute(const zaltro::Method* method, zaltro::Class* attributeClass);
const char* ZaltroFieldGetName(const zaltro::Field* field);
zaltro::Class* ZaltroFieldGetParent(const zaltro::Field* field);
const zaltro::Type* ZaltroFieldGetType(const zaltro::Field* field);
int32_t ZaltroFieldGetOffset(const zaltro::Field* field);
int32_t ZaltroFieldGetFlags(const zaltro::Field* field);
bool ZaltroFieldHasAttribute(const zaltro::Field* field, zaltro::Class* attributeClass);
// The index-th attribute object of that class (or a class derived from it) on
// the field, in declaration order; null past the last.
ZaltroObject* ZaltroFieldGetAttribute(const zaltro::Field* field, zaltro::Class* attributeClass, int32_t index);
int32_t ZaltroTypeGetKind(const zaltro::Type* type);
bool ZaltroTypeIsByRef(const zaltro::Type* type);
// Newly allocated with malloc; the caller frees it.
char* ZaltroTypeGetName(const zaltro::Type* type);
zaltro::Class* ZaltroClassFromType(const zaltro::Type* type);

// ---- exceptions ----
System::Exception* ZaltroExceptionFromNameMessage(zaltro::Image* image, const char* ns, const char* name,
                                                  const char* message);
System::Exception* ZaltroGetArgumentNullException(const char* paramName);
// Raises into the managed caller, unwinding the native frames in between.
[[noreturn]] void ZaltroRaiseException(System::Exception* ex);

// ---- collector ----
void ZaltroGCCollect();
int32_t ZaltroRunPendingFinalizers();
uint64_t ZaltroGCHandleNew(ZaltroObject* obj, bool pinned);
uint64_t ZaltroGCHandleNewWeakref(ZaltroObject* obj, bool trackResurrection);
ZaltroObject* ZaltroGCHandleGetTarget(uint64_t handle);
void ZaltroGCHandleFree(uint64_t handle);

// ---- threads ----
System::Threading::Thread* ZaltroThreadAttach(zaltro::Domain* domain);
void ZaltroThreadDetach(System::Threading::Thread* thread);
System::Threading::Thread* ZaltroThreadCurrent();
bool ZaltroThreadIsAttached();
void* ZaltroGetThreadSlot();
void ZaltroSetThreadSlot(void* value);

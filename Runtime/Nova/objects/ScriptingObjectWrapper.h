#pragma once
// Managed wrappers of engine objects. A wrapper holds its engine object's
// address in the pointer-sized field right after the object header; the
// engine object holds a strong handle on its wrapper until it is destroyed,
// when the wrapper's pointer is cleared (scripts then see it as null).

#include <cstdint>
#include <cstring>

#include "Runtime/Nova/classes/ScriptingTypes.h"

class Object;
struct TypeRecord;

// Offset of the engine pointer inside every wrapper.
constexpr int kScriptingWrapperCachedPtrOffset = 16;

// Handle classes (curves, coroutines, requests, notifications, keyboards)
// keep their native record's address in the same field. The field is read
// and written bytewise: the managed object gives it no pointer alignment.
template <class T = void> T* GetHandleNativePtr(ScriptingObjectPtr self)
{
    void* p = nullptr;
    if (self)
        std::memcpy(&p, reinterpret_cast<const char*>(self) + kScriptingWrapperCachedPtrOffset, sizeof(p));
    return static_cast<T*>(p);
}

inline void SetHandleNativePtr(ScriptingObjectPtr self, const void* native)
{
    std::memcpy(reinterpret_cast<char*>(self) + kScriptingWrapperCachedPtrOffset, &native, sizeof(native));
}

// Reads the record and clears the field, so a second clean-up or a later call
// finds no record instead of a freed one.
template <class T = void> T* TakeHandleNativePtr(ScriptingObjectPtr self)
{
    T* native = GetHandleNativePtr<T>(self);
    if (native)
        SetHandleNativePtr(self, nullptr);
    return native;
}

// A native record's reference to a managed object.
struct ScriptingObjectHandle
{
    enum Kind : int32_t
    {
        kNone = 0,
        kWeak = 1,
        kStrong = 2,
    };
    int64_t handle = -1;
    int32_t kind = kNone;
    ScriptingObjectPtr cached = nullptr; // strong handles only

    // A null object leaves no handle; weak handles cache nothing.
    void Acquire(ScriptingObjectPtr object, int32_t newKind);
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kStrong); }
    void Release();
    ScriptingObjectPtr Target() const;
};
ScriptingObjectPtr ManagedObjectHandleTarget(int64_t handle);

// Installs the object model's hook that unbinds a wrapper when its engine
// object goes away. Start-up calls it.
void InstallScriptingObjectHooks();

// The engine object's live wrapper, or null.
ScriptingObjectPtr GetLiveScriptingWrapper(const Object* object);
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr ScriptingInstantiateObject(ScriptingClassPtr klass, Object* object);
ScriptingObjectPtr ScriptingObjectNewWithConstructor(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
ScriptingObjectPtr ScriptingInstantiateObjectWithConstructor(ScriptingClassPtr klass, Object* object,
                                                             ScriptingExceptionPtr* exception);
ScriptingObjectPtr CreateScriptingObjectLogged(ScriptingClassPtr klass);
void RunDefaultConstructorLogged(ScriptingObjectPtr object);

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID);
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
// Raises NullReferenceException (empty message) for a null or unbound wrapper.
Object* GetNativeObjectOrThrow(ScriptingObjectPtr* wrapperReference);
// The record's live object, or a new object of the class (no constructor)
// pointing back at the record through its native pointer field.
ScriptingObjectPtr GetManagedObjectForHandleRecord(ScriptingObjectHandle& record, ScriptingClassPtr klass);

// The managed class standing for each engine class, by runtime type index;
// the script manager fills it.
void SetScriptClassForNativeType(const TypeRecord* type, ScriptingClassPtr klass);
ScriptingClassPtr GetScriptClassForNativeType(const TypeRecord* type);
// The engine type whose managed class is `klass` (the lowest type index
// when several share it), null for a script class.
const TypeRecord* FindNativeTypeForScriptClass(ScriptingClassPtr klass);
// The engine class that hosts objects of a managed class, by name up the
// class's parents: script classes (behaviours, script objects) are hosted by
// a script behaviour whatever their own name, engine classes by the engine
// class of their name. Null for a class that is no engine object.
const TypeRecord* GetNativeTypeForScriptClass(ScriptingClassPtr klass);
void ClearScriptClassesForNativeTypes();

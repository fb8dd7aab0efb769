/*
 * Ties engine objects to their managed wrappers and engine types to managed classes. Binding
 * writes the engine address into the wrapper and stores a strong handle on the engine object; the
 * release hook undoes both when the object goes. A wrapper is made on first request, using the
 * class of the nearest mapped engine type, and later requests return the same one while it lives.
 * The class table and its reverse map are shared by these lookups and have to be filled before
 * wrappers can be created from a type.
 */
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "zaltro/api.h"

namespace
{
// Indexed by runtime type index; null marks a type without a managed class.
std::vector<ScriptingClassPtr> s_ClassByTypeIndex;
// The other way round: each managed class's lowest type index. Component
// searches ask it for every GetComponent by type, so it is a lookup, kept
// whole whenever the table above changes (at start-up only).
std::unordered_map<ScriptingClassPtr, uint32_t> s_TypeIndexByClass;

// The scan runs upwards and emplace keeps the first entry, so a class set for types 3 and 7 maps
// back to 3. Rebuilding from scratch also drops classes that no longer stand for any type.
void RebuildTypeIndexByClass()
{
    s_TypeIndexByClass.clear();
    for (uint32_t i = 0; i < s_ClassByTypeIndex.size(); ++i)
        if (s_ClassByTypeIndex[i] != nullptr)
            s_TypeIndexByClass.emplace(s_ClassByTypeIndex[i], i);
}

void** CachedPtrField(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kScriptingWrapperCachedPtrOffset);
}

// The field is cleared before the handle is freed, because the handle is the way to reach the
// wrapper. A wrapper that outlives its engine object then reads as unbound instead of holding a
// stale address.
void ReleaseWrapper(Object*, ManagedObjectHandle handle)
{
    const uint64_t id = static_cast<uint64_t>(handle);
    if (ScriptingObjectPtr wrapper = ZaltroGCHandleGetTarget(id))
        *CachedPtrField(wrapper) = nullptr;
    ZaltroGCHandleFree(id);
}
} // namespace

// Overwrites the fields without freeing an earlier handle, so a record in use needs Release first,
// as GetManagedObjectForHandleRecord does. With a null object the kind is still set but the handle
// stays -1, and Target gives null.
void ScriptingObjectHandle::Acquire(ScriptingObjectPtr object, int32_t newKind)
{
    kind = newKind;
    handle = -1;
    cached = nullptr;
    if (object == nullptr)
        return;
    if (newKind == kWeak)
    {
        handle = static_cast<int64_t>(ZaltroGCHandleNewWeakref(object, false));
        return;
    }
    handle = static_cast<int64_t>(ZaltroGCHandleNew(object, true));
    cached = object;
}

// Resetting the handle to -1 makes a second call harmless.
void ScriptingObjectHandle::Release()
{
    if (handle != -1)
        ZaltroGCHandleFree(static_cast<uint64_t>(handle));
    kind = kNone;
    handle = -1;
    cached = nullptr;
}

// A strong handle keeps its object alive, so the cached pointer can be returned without a lookup.
// A weak one has to ask the collector each time and gives null once the object is collected.
ScriptingObjectPtr ScriptingObjectHandle::Target() const
{
    if (kind == kStrong && cached)
        return cached;
    return handle == -1 ? nullptr : ZaltroGCHandleGetTarget(static_cast<uint64_t>(handle));
}

ScriptingObjectPtr ManagedObjectHandleTarget(int64_t handle)
{
    return handle == -1 ? nullptr : ZaltroGCHandleGetTarget(static_cast<uint64_t>(handle));
}

void InstallScriptingObjectHooks()
{
    ObjectScriptingHooks hooks;
    hooks.releaseWrapper = &ReleaseWrapper;
    SetObjectScriptingHooks(hooks);
}

ScriptingObjectPtr GetLiveScriptingWrapper(const Object* object)
{
    return object ? ManagedObjectHandleTarget(object->GetManagedObjectHandle()) : nullptr;
}

// The first binding wins: if the object already has a live wrapper, that one is returned and the
// one passed in stays unbound. Callers must therefore use the return value and not their argument.
// The check and the binding happen under one lock, so two threads can't both bind a wrapper.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object)
{
    ObjectCreationLock lock;
    if (ScriptingObjectPtr existing = GetLiveScriptingWrapper(object))
        return existing;
    if (wrapper == nullptr)
    {
        object->SetCachedScriptingObject(kNoManagedObjectHandle);
        return nullptr;
    }
    *CachedPtrField(wrapper) = object;
    object->SetCachedScriptingObject(static_cast<ManagedObjectHandle>(ZaltroGCHandleNew(wrapper, true)));
    return wrapper;
}

// No constructor runs here; the variant with a constructor adds that step.
ScriptingObjectPtr ScriptingInstantiateObject(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    return wrapper ? BindScriptingObject(wrapper, object) : nullptr;
}

ScriptingObjectPtr ScriptingObjectNewWithConstructor(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object)
        ZaltroRuntimeObjectInit(object, exception);
    return object;
}

ScriptingObjectPtr ScriptingInstantiateObjectWithConstructor(ScriptingClassPtr klass, Object* object,
                                                             ScriptingExceptionPtr* exception)
{
    // Binding comes before the constructor, so constructor code can already reach the engine
    // object through the wrapper.
    ScriptingObjectPtr wrapper = ScriptingInstantiateObject(klass, object);
    if (wrapper)
        ZaltroRuntimeObjectInit(wrapper, exception);
    return wrapper;
}

ScriptingObjectPtr CreateScriptingObjectLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewWithConstructor(klass, &exception);
    if (exception)
        LogScriptingException(exception, 0, nullptr, true);
    return object;
}

void RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ZaltroRuntimeObjectInit(object, &exception);
    if (exception)
        LogScriptingException(exception, 0, nullptr, true);
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = GetLiveScriptingWrapper(object))
        return live;
    // Such an object supplies its own managed instance, so no generic wrapper is made for it and
    // the caller gets null until one is bound.
    if (object->CreatesOwnScriptingObject())
        return nullptr;
    // A type without a class of its own takes the one of its closest mapped base. The walk stops
    // before the root Object type, so an object with no mapped type below the root gets null.
    for (const TypeRecord* t = object->GetTypeRecord(); t && t != &Object::s_TypeRecord; t = t->base)
        if (ScriptingClassPtr klass = GetScriptClassForNativeType(t))
            return ScriptingInstantiateObject(klass, object);
    return nullptr;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(PPtrToObject(instanceID));
}

void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper ? *CachedPtrField(wrapper) : nullptr;
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return object ? object->GetInstanceID() : 0;
}

Object* GetNativeObjectOrThrow(ScriptingObjectPtr* wrapperReference)
{
    Object* object =
        wrapperReference ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(*wrapperReference)) : nullptr;
    if (object == nullptr)
        RaiseNullReferenceException("%s", "");
    return object;
}

ScriptingObjectPtr GetManagedObjectForHandleRecord(ScriptingObjectHandle& record, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr live = record.Target())
        return live;
    // A weak record may still own a handle whose target was collected; it is freed here before
    // AcquireStrong overwrites it. The new object stores the record's address, so the record must
    // not move while that object is in use.
    record.Release();
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    record.AcquireStrong(object);
    *CachedPtrField(object) = &record;
    return object;
}

void SetScriptClassForNativeType(const TypeRecord* type, ScriptingClassPtr klass)
{
    if (type == nullptr || type->runtimeTypeIndex == kInvalidRuntimeTypeIndex)
        return;
    // Setting index 12 in a table of 5 grows it to 13 entries, with the gap left null.
    if (s_ClassByTypeIndex.size() <= type->runtimeTypeIndex)
        s_ClassByTypeIndex.resize(type->runtimeTypeIndex + 1, nullptr);
    ScriptingClassPtr& slot = s_ClassByTypeIndex[type->runtimeTypeIndex];
    // Setting the same class again skips the rebuild, which walks the whole table.
    if (slot == klass)
        return;
    slot = klass;
    RebuildTypeIndexByClass();
}

ScriptingClassPtr GetScriptClassForNativeType(const TypeRecord* type)
{
    if (type == nullptr || type->runtimeTypeIndex >= s_ClassByTypeIndex.size())
        return nullptr;
    return s_ClassByTypeIndex[type->runtimeTypeIndex];
}

// Exact match only: a class derived from a mapped one isn't found here, unlike in
// GetNativeTypeForScriptClass, which climbs the parents.
const TypeRecord* FindNativeTypeForScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    auto it = s_TypeIndexByClass.find(klass);
    return it == s_TypeIndexByClass.end() ? nullptr : TypeRegistry::FindByRuntimeTypeIndex(it->second);
}

const TypeRecord* GetNativeTypeForScriptClass(ScriptingClassPtr klass)
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (core.object == nullptr)
        return nullptr;
    auto derivesFrom = [](ScriptingClassPtr k, ScriptingClassPtr base)
    { return base != nullptr && (k == base || ScriptingClassHasParent(k, base)); };
    const bool script = derivesFrom(klass, core.novaBehaviour) || derivesFrom(klass, core.scriptableObject);
    const TypeRecord* host = TypeRegistry::FindByName("NovaBehaviour", false);
    // The climb ends at the first class that isn't derived from the managed object class, so an
    // unrelated class gives null without any name lookup.
    for (ScriptingClassPtr k = klass; k && derivesFrom(k, core.object); k = ScriptingClassGetParent(k))
    {
        const char* name = ScriptingClassGetName(k);
        const char* ns = ScriptingClassGetNamespace(k);
        // Script objects are hosted by the script behaviour type, so their base class is looked up
        // under that type's name.
        if (std::strcmp(name, "ScriptableObject") == 0 && ns && std::strcmp(ns, "OrvexEngine") == 0)
            name = "NovaBehaviour";
        const TypeRecord* record = TypeRegistry::FindByName(name, false);
        if (record == nullptr)
            continue;
        const bool hostsScripts = host && record->IsDerivedFrom(host);
        // A name match counts only if both sides agree on being script. A script behaviour class
        // that shares its name with an ordinary engine type skips that type and climbs on until it
        // reaches NovaBehaviour.
        if (hostsScripts == script)
            return record;
    }
    return nullptr;
}

// Both directions are emptied together so that they can't disagree; until classes are set again,
// lookups by type or by class give null.
void ClearScriptClassesForNativeTypes()
{
    s_ClassByTypeIndex.clear();
    s_TypeIndexByClass.clear();
}

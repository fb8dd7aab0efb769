/*
 * Implements the life cycle of engine objects: ids, registration in the id map, event listeners,
 * lookup and destruction. A new object gets its id and runtime type index before it enters the
 * map, since lock-free lookups can return it from that moment. Destruction runs the other way:
 * listeners are told while the id still resolves, the map entry is cleared, then clean-up, wrapper
 * release, destructor and free follow. The object mutex guards map writes and enumeration. Loading
 * and wrapper release go through hooks that may be unset.
 */
#include "engine/objects/Object.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/InstanceIDMap.h"

// Has no base and no factory, so ProduceFromFactory returns null for a plain Object.
TypeRecord Object::s_TypeRecord = {
    nullptr, nullptr, "Object", "", kClassID_Object, static_cast<int32_t>(sizeof(Object)), kInvalidRuntimeTypeIndex, 0,
    true,    false,   nullptr,  0};

namespace
{
std::atomic<InstanceID> s_LowestInstanceID{0};
std::mutex s_ObjectMutex;
ObjectPersistenceHooks s_Persistence;
ObjectScriptingHooks s_Scripting;
std::atomic<uint32_t> s_ImmediateDestroyForbidden{0};
} // namespace

// fetch_sub returns the old value, so 2 is subtracted again to get the new one: the first call
// gives -2, the next -4. Relaxed order is enough because only uniqueness matters.
InstanceID AllocateNextInstanceID()
{
    return s_LowestInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2;
}

// The mutex is not recursive: a thread that holds it must not call anything that takes
// ObjectCreationLock.
void LockObjectCreation()
{
    s_ObjectMutex.lock();
}
void UnlockObjectCreation()
{
    s_ObjectMutex.unlock();
}

// The hooks are plain data without synchronisation, so they must be set before other threads use
// them. The two reference converters are also passed on to the file reference layer.
void SetObjectPersistenceHooks(const ObjectPersistenceHooks& hooks)
{
    s_Persistence = hooks;
    FileReferenceHooks references;
    references.localReferenceToInstanceID = hooks.localReferenceToInstanceID;
    references.instanceIDToLocalReference = hooks.instanceIDToLocalReference;
    SetFileReferenceHooks(references);
}
void SetObjectScriptingHooks(const ObjectScriptingHooks& hooks)
{
    s_Scripting = hooks;
}
bool IsInPlayMode()
{
    return true;
}

// Replaces the whole word instead of adding bits, so a caller that wants to keep outer flags must
// OR them in, as ForbidImmediateDestroy does: 4 becomes 5, and the restore brings back 4. Nested
// scopes must restore in reverse order.
uint32_t SetImmediateDestroyForbidden(uint32_t flags)
{
    return s_ImmediateDestroyForbidden.exchange(flags);
}
uint32_t IsImmediateDestroyForbidden()
{
    return s_ImmediateDestroyForbidden.load();
}
void RestoreImmediateDestroyForbidden(uint32_t saved)
{
    s_ImmediateDestroyForbidden.store(saved);
}

void* AllocateObjectMemory(size_t size, size_t alignment, MemoryLabel label)
{
    return AllocateWithLabel(size, std::max<size_t>(alignment, kDefaultMemoryAlignment), label, 0, __FILE__, __LINE__);
}

// Writes the whole flag word, so hide flags, persistence and type index start at zero; the real
// type index is set later, once the object is fully constructed.
Object::Object(MemoryLabel label, ObjectCreationMode)
{
    m_Flags = static_cast<uint32_t>(label) & kLabelMask;
}

Object::~Object()
{
    delete m_Events;
}

// Touches only bits 13 to 19: 0x3D is stored as 0x7A000, and input bits above the low seven are
// dropped.
void Object::SetHideFlags(uint32_t flags)
{
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideShift)) | ((flags & kHideFlagsMask) << kHideShift);
}

void Object::SetCachedScriptingObject(ManagedObjectHandle handle)
{
    if (handle != kNoManagedObjectHandle)
    {
        m_ManagedHandle = handle;
        return;
    }
    // The field is cleared before the hook runs, so a nested release finds no handle and the hook
    // is not called twice for it.
    ManagedObjectHandle old = m_ManagedHandle;
    m_ManagedHandle = kNoManagedObjectHandle;
    if (old != kNoManagedObjectHandle && s_Scripting.releaseWrapper)
        s_Scripting.releaseWrapper(this, old);
}

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    if (m_Events == nullptr)
        m_Events = new std::vector<EventEntry>();
    m_Events->push_back({callback, userData});
}

// Removes the first match only; a pair added twice needs two removals.
void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    if (m_Events == nullptr)
        return;
    for (auto it = m_Events->begin(); it != m_Events->end(); ++it)
        if (it->callback == callback && it->userData == userData)
        {
            m_Events->erase(it);
            return;
        }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    if (m_Events == nullptr)
        return false;
    for (const EventEntry& e : *m_Events)
        if (e.callback == callback && e.userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int32_t code)
{
    if (m_Events == nullptr)
        return;
    // A copy: a listener may remove itself or others while it runs.
    std::vector<EventEntry> entries = *m_Events;
    for (const EventEntry& e : entries)
        e.callback(e.userData, this, code);
}

void Object::InvokeAndReleaseEvents(int32_t code)
{
    // Detaching the list first means that a listener calling RemoveEvent on this object cannot
    // alter the vector being walked.
    std::vector<EventEntry>* events = m_Events;
    if (events == nullptr)
        return;
    m_Events = nullptr; // listeners added while we notify are not kept either
    for (const EventEntry& e : *events)
        e.callback(e.userData, this, code);
    delete events;
}

Object* Object::AssignNewInstanceID(Object* object)
{
    if (object == nullptr)
        return nullptr;
    ObjectCreationLock lock;
    object->m_InstanceID = AllocateNextInstanceID();
    // Both fields must be set before Insert, because readers can find the object through the map
    // without the mutex.
    object->UpdateRuntimeTypeIndex();
    GetInstanceIDMap().Insert(object->m_InstanceID, object);
    return object;
}

Object* Object::ProduceFromFactory(const TypeRecord* base, const TypeRecord* record, InstanceID id, MemoryLabel label,
                                   ObjectCreationMode mode)
{
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    object->m_InstanceID = id != 0 ? id : AllocateNextInstanceID();
    // Must precede the base check, which reads the index back from the object.
    object->SetRuntimeTypeIndex(record->runtimeTypeIndex);
    if (base != nullptr && !base->HasDerivedIndex(object->GetRuntimeTypeIndex()))
    {
        // Never entered into the map, so only the object itself is torn down.
        object->Reset();
        object->CleanupBeforeDestroy();
        DestructAndFree(object);
        return nullptr;
    }
    if (mode == kCreateObjectDefault)
    {
        ObjectCreationLock lock;
        GetInstanceIDMap().Insert(object->m_InstanceID, object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        // The caller already holds the mutex, and locking it again here would deadlock. In the
        // remaining mode the object stays out of the map, and the caller has to insert it.
        GetInstanceIDMap().Insert(object->m_InstanceID, object);
    }
    return object;
}

void Object::DestructAndFree(Object* object)
{
    // The label lives in the object's flag word, so it is read before the destructor ends the
    // object's lifetime.
    MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void Object::DestroyObject(Object* object)
{
    DestroyObjectWithPersistenceMode(object, 1);
}

void Object::DestroyObjectWithPersistenceMode(Object* object, int persistenceMode)
{
    if (object == nullptr)
        return;
    // Comes first, while the object still has its id and map entry.
    if (object->IsPersistent() && s_Persistence.makeObjectUnpersistent)
        s_Persistence.makeObjectUnpersistent(object->m_InstanceID, persistenceMode);
    object->InvokeAndReleaseEvents(kObjectWillDestroyEvent);
    {
        // The lock covers the map write alone, so listeners and CleanupBeforeDestroy run without
        // it and may take it themselves.
        ObjectCreationLock lock;
        GetInstanceIDMap().Remove(object->m_InstanceID);
    }
    object->CleanupBeforeDestroy();
    object->SetCachedScriptingObject(kNoManagedObjectHandle);
    DestructAndFree(object);
}

void Object::PrepareForDelete(Object* object)
{
    if (object == nullptr)
        return;
    object->InvokeAndReleaseEvents(kObjectWillDestroyEvent);
    // Callers of the batch path already hold the object mutex; the map is
    // written under it either way.
    GetInstanceIDMap().Remove(object->m_InstanceID);
    object->CleanupBeforeDestroy();
    // Cleared only after Remove has used it; the release hook below therefore sees an object with
    // id 0.
    object->m_InstanceID = 0;
    object->SetCachedScriptingObject(kNoManagedObjectHandle);
}

void Object::DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    {
        // Unlike in DestroyObject, the listeners, clean-up and wrapper release run with the mutex
        // held here, so they must not lock it.
        ObjectCreationLock lock;
        PrepareForDelete(object);
    }
    DestructAndFree(object);
}

namespace
{
// The callback runs under the object mutex, so it must not create or destroy objects through the
// locking calls. Entries whose object was removed hold null and are passed over.
template <typename Fn> void ForEachLiveOfType(const TypeRecord* type, Fn&& fn)
{
    if (type == nullptr || type->descendantCount == 0)
        return;
    ObjectCreationLock lock;
    InstanceIDMap& map = GetInstanceIDMap();
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        Object* o = it.object();
        if (o && type->HasDerivedIndex(o->GetRuntimeTypeIndex()))
            fn(o);
    }
}
} // namespace

void Object::FindAllObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted)
{
    // Results are appended, and only the new tail is sorted. Run-time ids count down, so ascending
    // order puts the newest of those first: -6, -4, -2, then objects from files.
    size_t first = out.size();
    ForEachLiveOfType(type, [&](Object* o) { out.push_back(o); });
    if (sorted)
        std::sort(out.begin() + first, out.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sorted)
{
    size_t first = out.size();
    ForEachLiveOfType(type, [&](Object* o) { out.push_back(o->GetInstanceID()); });
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

// Run-time objects have negative ids and no file to load from, so they never reach the hook.
Object* LoadObjectByInstanceID(InstanceID id)
{
    if (id <= 0 || s_Persistence.loadObjectByID == nullptr)
        return nullptr;
    return s_Persistence.loadObjectByID(id);
}

// A destroyed object with id -4 gives null, while a positive id that is not live goes to the load
// hook and may bring the object in.
Object* PPtrToObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* o = GetInstanceIDMap().FindObject(id))
        return o;
    return LoadObjectByInstanceID(id);
}

Object* InstanceIDToLoadedObject(InstanceID id)
{
    return id == 0 ? nullptr : GetInstanceIDMap().FindObject(id);
}

// The lock is released on return, so it does not keep the object alive for the caller.
Object* InstanceIDToObjectLocked(InstanceID id)
{
    if (id == 0)
        return nullptr;
    ObjectCreationLock lock;
    return GetInstanceIDMap().FindObject(id);
}

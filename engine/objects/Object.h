#pragma once
// Object: the root of every engine object.
//
// An object has a 32-bit instance id (0 none, negative even ids for objects
// made at run time, positive ids for objects of files) and one flag word:
//   bits 0-10  memory label the object was allocated under
//   bits 13-19 hide flags (7 bits)
//   bit  20    persistent: the object belongs to a serialized file
//   bits 21-31 runtime type index (see TypeRegistry)
// Objects are created through their type record's factory (or constructed and
// then given an id) and destroyed through DestroyObject, which notifies the
// destruction listeners, removes the id, runs the clean-up, the destructor and
// frees the memory under the stored label.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/FileReferences.h"

// Transfer kinds: defined by the serialization subsystem.
class BinaryReadTransfer;
class BinaryWriteTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class ReferenceRemapTransfer;

enum HideFlags : uint32_t
{
    kHideNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSaveInEditor = 4,
    kNotEditable = 8,
    kDontSaveInBuild = 16,
    kDontUnloadUnusedAsset = 32,
    kHideAndDontSave = 0x3D, // hidden and never saved; used for objects made for engine use
    kHideFlagsMask = 0x7F,
};

// Event codes passed to destruction/event listeners.
enum ObjectEventCode : int32_t
{
    kObjectWillDestroyEvent = 2,
};
typedef void (*ObjectEventCallback)(void* userData, class Object* object, int32_t code);

// Handle of a managed wrapper; -1 means none.
typedef intptr_t ManagedObjectHandle;
constexpr ManagedObjectHandle kNoManagedObjectHandle = -1;

class Object
{
public:
    static TypeRecord s_TypeRecord;

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- virtual operations, in slot order ---------------------------------
    virtual ~Object();
    // Clean-up before destruction, on the main thread (listeners already told).
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeAfterLoad(AwakeFromLoadMode mode) {}
    // Runs on the loading thread right after the object's data was read.
    virtual void AwakeFromLoadOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    // Reset of a component that was just added to a game object.
    virtual void ResetForNewComponent() {}
    virtual const TypeRecord* GetTypeRecord() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    // Whether the unused-asset collector passes this object by: what it refers
    // to is not kept alive through it (preload tables answer true, or they
    // would keep every asset they list loaded forever).
    virtual bool KeepsReferencesAlive() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetMemoryFootprint() const { return 0; }
    // One transfer operation per transfer kind. Object itself stores no fields;
    // each stored class overrides all five with its single transfer routine.
    virtual void TransferBinaryWrite(BinaryWriteTransfer& transfer) {}
    virtual void TransferBinaryRead(BinaryReadTransfer& transfer) {}
    virtual void TransferRemap(ReferenceRemapTransfer& transfer) {}
    virtual void TransferTypeTree(TypeTreeBuildTransfer& transfer) {}
    virtual void TransferUnusedSlot() {}
    virtual void TransferConvertingRead(ConvertingReadTransfer& transfer) {}
    virtual void TransferUnusedSlot2() {}
    // The routine every stored class's routine starts with: the Object part
    // stores nothing.
    template <class TransferFunction> void Transfer(TransferFunction&) {}
    // Whether the object creates its managed wrapper itself (script behaviours).
    virtual bool CreatesOwnScriptingObject() const { return false; }
    // With a handle: keep it (the bridge made it strong). With none: release
    // the current one, which also clears the wrapper's native pointer.
    virtual void SetCachedScriptingObject(ManagedObjectHandle handle);

    // --- identity and flags ------------------------------------------------
    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kLabelMask); }
    uint32_t GetHideFlags() const { return (m_Flags >> kHideShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool p) { m_Flags = p ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit); }
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> kTypeShift; }
    void SetRuntimeTypeIndex(uint32_t index) { m_Flags = (m_Flags & ~kTypeMask) | (index << kTypeShift); }
    // Sets the runtime type index from the object's own type record.
    void UpdateRuntimeTypeIndex() { SetRuntimeTypeIndex(GetTypeRecord()->runtimeTypeIndex); }
    bool IsDerivedFrom(const TypeRecord* type) const { return type && type->HasDerivedIndex(GetRuntimeTypeIndex()); }
    template <typename T> bool Is() const { return IsDerivedFrom(&T::s_TypeRecord); }
    uint32_t GetFlagWord() const { return m_Flags; }
    ManagedObjectHandle GetManagedObjectHandle() const { return m_ManagedHandle; }

    // --- event list ---------------------------------------------------------
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData); // absent: ignored
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int32_t code);

    // --- creation and destruction ------------------------------------------
    // Under the object mutex: a new run-time id, the runtime type index, entry
    // into the id map. Returns the object.
    static Object* AssignNewInstanceID(Object* object);
    // Calls the record's factory (label, mode). A non-zero id is used as the
    // object's id (0 asks for a new run-time id). Mode 0 inserts into the id
    // map under the object mutex, 2 inserts (the caller holds the mutex), 1
    // does not insert. An object not derived from `base` is reset, destroyed
    // and null returned; null when record or factory is missing.
    static Object* ProduceFromFactory(const TypeRecord* base, const TypeRecord* record, InstanceID id,
                                      MemoryLabel label, ObjectCreationMode mode);
    // null is ignored.
    static void DestroyObject(Object* object);
    // Destroying everything at shut-down tells the persistent manager with mode 0.
    static void DestroyObjectWithPersistenceMode(Object* object, int persistenceMode);
    // Listeners, id removal, clean-up, id = 0, wrapper released; no destructor.
    static void PrepareForDelete(Object* object);
    // PrepareForDelete, destructor and free, without script messages.
    static void DeleteObject(Object* object);

    // Every live object of the type and its derived types; sorted by instance
    // id when asked, else in the id map's enumeration order.
    static void FindAllObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted);
    static void FindAllIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sorted);

    // Runs the destructor and frees the memory under the stored label.
    static void DestructAndFree(Object* object);

protected:
    static constexpr uint32_t kLabelMask = 0x7FF;
    static constexpr uint32_t kHideShift = 13;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeShift = 21;
    static constexpr uint32_t kTypeMask = 0xFFE00000u;

private:
    struct EventEntry
    {
        ObjectEventCallback callback;
        void* userData;
    };
    void InvokeAndReleaseEvents(int32_t code);

    InstanceID m_InstanceID = 0;
    uint32_t m_Flags = 0;
    ManagedObjectHandle m_ManagedHandle = kNoManagedObjectHandle;
    std::vector<EventEntry>* m_Events = nullptr;
};

// Class declaration helpers: every engine class has a static type record and
// answers it through the type-record operation.
#define ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                                \
public:                                                                                                                \
    typedef BaseName Super;                                                                                            \
    static TypeRecord s_TypeRecord;                                                                                    \
    const TypeRecord* GetTypeRecord() const override                                                                   \
    {                                                                                                                  \
        return &s_TypeRecord;                                                                                          \
    }                                                                                                                  \
    static Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode);                                          \
                                                                                                                       \
private:

// Defines the record (and a factory unless the class is abstract).
#define ORVEX_DEFINE_OBJECT_CLASS(QualifiedName, ClassNameText, Namespace, ClassIDValue, Abstract, Sealed)             \
    Object* QualifiedName::ProduceObject(MemoryLabel label, ObjectCreationMode mode)                                   \
    {                                                                                                                  \
        if constexpr (Abstract)                                                                                        \
            return nullptr;                                                                                            \
        else                                                                                                           \
            return CreateObjectStorage<QualifiedName>(label, mode);                                                    \
    }                                                                                                                  \
    TypeRecord QualifiedName::s_TypeRecord = {&QualifiedName::Super::s_TypeRecord,                                     \
                                              (Abstract) ? nullptr : &QualifiedName::ProduceObject,                    \
                                              ClassNameText,                                                           \
                                              Namespace,                                                               \
                                              ClassIDValue,                                                            \
                                              static_cast<int32_t>(sizeof(QualifiedName)),                             \
                                              kInvalidRuntimeTypeIndex,                                                \
                                              0,                                                                       \
                                              Abstract,                                                                \
                                              Sealed,                                                                  \
                                              nullptr,                                                                 \
                                              0};

void* AllocateObjectMemory(size_t size, size_t alignment, MemoryLabel label);
template <typename T> T* CreateObjectStorage(MemoryLabel label, ObjectCreationMode mode)
{
    void* mem = AllocateObjectMemory(sizeof(T), alignof(T), label);
    return mem ? new (mem) T(label, mode) : nullptr;
}

// Creation from code: allocate under the label, construct, give a new id,
// Reset, AwakeAfterLoad with kAwakeCreatedFromCode.
template <typename T> T* CreateObjectFromCode(MemoryLabel label = kMemBaseObject)
{
    T* object = CreateObjectStorage<T>(label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Object::AssignNewInstanceID(object);
    object->Reset();
    object->AwakeAfterLoad(kAwakeCreatedFromCode);
    return object;
}

// --- ids, the object mutex, lookups -----------------------------------------
InstanceID AllocateNextInstanceID();
void LockObjectCreation();
void UnlockObjectCreation();
struct ObjectCreationLock
{
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
};

// 0 gives null; a live entry gives its object; otherwise LoadObjectByInstanceID.
Object* PPtrToObject(InstanceID id);
inline Object* InstanceIDToObject(InstanceID id)
{
    return PPtrToObject(id);
}
inline Object* PPtrDereference(InstanceID id)
{
    return PPtrToObject(id);
}
// The live object only; never loads. Safe from any thread.
Object* InstanceIDToLoadedObject(InstanceID id);
// For other threads: under the object mutex, never loads.
Object* InstanceIDToObjectLocked(InstanceID id);
// Null for ids <= 0; else the persistent manager loads it.
Object* LoadObjectByInstanceID(InstanceID id);

template <typename T> T* dynamic_object_cast(Object* o)
{
    return o && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// --- hooks filled by the persistence layer and the scripting bridge ---------
struct ObjectPersistenceHooks
{
    Object* (*loadObjectByID)(InstanceID id) = nullptr;
    void (*makeObjectUnpersistent)(InstanceID id, int mode) = nullptr;
    InstanceID (*localReferenceToInstanceID)(int32_t fileID, int64_t localID) = nullptr;
    bool (*instanceIDToLocalReference)(InstanceID id, int32_t* fileID, int64_t* localID) = nullptr;
};
void SetObjectPersistenceHooks(const ObjectPersistenceHooks& hooks);

struct ObjectScriptingHooks
{
    // Clears the wrapper's cached native pointer and releases the handle.
    void (*releaseWrapper)(Object* object, ManagedObjectHandle handle) = nullptr;
};
void SetObjectScriptingHooks(const ObjectScriptingHooks& hooks);

// The engine's play-mode flag (always set in the player).
bool IsInPlayMode();

// --- immediate-destroy rule ---------------------------------------------------
enum ImmediateDestroyForbiddenFlags : uint32_t
{
    kImmediateDestroyForbiddenInCallback = 1, // set around script callbacks
    kImmediateDestroyForbiddenInAwake = 4,    // awake, consistency checks, validation
};
uint32_t SetImmediateDestroyForbidden(uint32_t flags); // returns the previous word
uint32_t IsImmediateDestroyForbidden();
void RestoreImmediateDestroyForbidden(uint32_t saved);

// Forbids immediate destruction for as long as it lives (script code runs in
// its scope: what it destroys goes at the end of the frame), then restores
// the word it found.
class ForbidImmediateDestroy
{
public:
    ForbidImmediateDestroy()
        : m_Saved(SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback))
    {
    }
    ~ForbidImmediateDestroy() { RestoreImmediateDestroyForbidden(m_Saved); }
    ForbidImmediateDestroy(const ForbidImmediateDestroy&) = delete;
    ForbidImmediateDestroy& operator=(const ForbidImmediateDestroy&) = delete;

private:
    uint32_t m_Saved;
};

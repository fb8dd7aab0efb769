#pragma once
// Type records and the type registry. Every engine class has one static
// TypeRecord; registering them and numbering them depth-first makes "is this
// object of class C or derived from it" a single unsigned range test.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/ClassIDs.h"

class Object;
typedef Object* (*ObjectFactoryFunction)(MemoryLabel label, ObjectCreationMode mode);
typedef void (*TypeCallback)();

// One attribute of a class: an id and an opaque value. The script-reference
// attribute's value points at a ScriptReferenceInterface.
struct TypeAttribute
{
    int32_t id;
    const void* value;
};

enum TypeAttributeID : int32_t
{
    kTypeAttributeScriptReference = 1,
    // The class's routine reads differently under the converting read than
    // under the binary read even where the stored fields match its own (any
    // non-null value): its objects are never read by rewriting the stored
    // layout into the class's.
    kTypeAttributeReadsByKind = 2,
};

// Yielded by the script-reference attribute; the third operation takes the
// instance id of a script.
struct ScriptReferenceInterface
{
    virtual ~ScriptReferenceInterface() = default;
    virtual void ReleaseScripts() = 0;
    virtual void SetScriptByInstanceID(int32_t scriptInstanceID) = 0;
};

constexpr uint32_t kInvalidRuntimeTypeIndex = 0xFFFFFFFFu;
// The class id of a class made from code only: it has no persistent id.
constexpr int32_t kNoClassID = -1;
constexpr uint32_t kMaxRuntimeTypeCount = 1u << 11; // the flag word keeps 11 bits

struct TypeRecord
{
    const TypeRecord* base = nullptr;
    ObjectFactoryFunction factory = nullptr;
    const char* className = "";
    const char* classNamespace = "";
    int32_t classID = -1;
    int32_t size = -1;
    uint32_t runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    uint32_t descendantCount = 0; // this class and all classes below it
    bool isAbstract = false;
    bool isSealed = false;
    const TypeAttribute* attributes = nullptr;
    uint32_t attributeCount = 0;

    // True when a class with runtime index `index` is this class or derives from it.
    bool HasDerivedIndex(uint32_t index) const { return index - runtimeTypeIndex < descendantCount; }
    bool IsDerivedFrom(const TypeRecord* other) const { return other && other->HasDerivedIndex(runtimeTypeIndex); }
    const void* FindAttribute(int32_t id) const;
};

// What a class passes when it registers.
struct TypeRegistrationDesc
{
    TypeRecord* record;
    TypeCallback initialize = nullptr;     // once at engine start-up, before the global managers load
    TypeCallback postInitialize = nullptr; // during graphics initialisation
    TypeCallback cleanup = nullptr;        // at engine shut-down, reverse class-id order
};

class TypeRegistry
{
public:
    // Registers a class. A second class with the same id is refused with an
    // error; answers whether the record was registered. A class with
    // kNoClassID is registered without a persistent id: it gets a runtime
    // index and derived-type queries see it, but no id lookup finds it.
    static bool RegisterType(const TypeRegistrationDesc& desc);

    // Numbers every registered class depth-first (roots and siblings in
    // class-id order) and fills the descendant counts. Call after registration
    // and again after late registrations.
    static void BuildRuntimeTypeIndices();

    static const TypeRecord* FindByClassID(int32_t classID);
    // Unknown ids yield a placeholder named "[UNREGISTERED]" that keeps the id,
    // has no factory, size -1 and no derived classes; one per id.
    static const TypeRecord* FindOrPlaceholderByClassID(int32_t classID);
    static const TypeRecord* FindByName(const char* name, bool caseInsensitive);
    static const TypeRecord* FindByRuntimeTypeIndex(uint32_t index);
    // Every registered class derived from `base` (itself included), in runtime-index order.
    static void FindAllDerivedClasses(const TypeRecord* base, dynamic_array<const TypeRecord*>& out);
    static size_t GetTypeCount();

    static void InitializeAllClasses();
    static void InitializeAllClassesGraphics();
    static void CleanupAllClasses();

    // Forgets every registration (used by tests and at the very end of shut-down).
    static void ResetForTesting();
};

// Clears the 1024-bit set and sets the bit of every registered class id.
void FillRegisteredClassIDSet(uint64_t (&bits)[kMaxRegisteredClassID / 64]);

// Registers the classes of the object system itself; feature modules register
// theirs through RegisterType from their own registration functions.
void RegisterAllNativeClasses();
// Adds a feature module's registration function, which RegisterAllNativeClasses
// runs after the object system's own classes; modules call it from a static
// object's constructor, before start-up.
void AddNativeClassRegistration(void (*registerClasses)());

// Engine-wide records of the non-object value types used as message parameters.
extern const TypeRecord kTypeRecordInt;
extern const TypeRecord kTypeRecordFloat;
extern const TypeRecord kTypeRecordBool;
extern const TypeRecord kTypeRecordManagedObject;

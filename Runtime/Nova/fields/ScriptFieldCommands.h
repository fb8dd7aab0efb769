#pragma once
// Script classes have no transfer routine of their own: their serialized
// fields are found once per class and transfer kind in the runtime's
// metadata and turned into a flat list of commands (one per field, nested
// groups inlined behind a prefix command with a count, serialization
// callbacks first and last). A transfer then walks that list, calling each
// command's handler from the kind's command table.
//
// Sections: 1. keys, tables, commands  2. run state and arrays  3. lists,
// sets and the per-class cache  4. building  5. running
#include <atomic>
#include <cstdint>

#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/fields/ScriptingServices.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/transfer/TransferFlags.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class ReferenceRemapTransfer;

// ---------------------------------------------------------------------------
// 1. Keys, tables, commands
// Low byte: the transfer kind id; high byte: references-only (only fields
// that can hold engine-object references get commands).
typedef uint16_t ScriptFieldCommandKey;
constexpr ScriptFieldCommandKey kScriptFieldReferencesOnly = 0x100;
constexpr ScriptFieldCommandKey kScriptFieldKeyRemap = kTransferKindReferenceRemap | kScriptFieldReferencesOnly;
inline int ScriptFieldKeyKind(ScriptFieldCommandKey key)
{
    return key & 0xFF;
}
inline bool ScriptFieldKeyIsReferencesOnly(ScriptFieldCommandKey key)
{
    return (key & kScriptFieldReferencesOnly) != 0;
}

// The depth beyond which class, array and list fields are refused.
constexpr int kScriptFieldMaxDepth = 7;
// Meta flag of fixed-buffer commands.
constexpr TransferMetaFlags kScriptFieldFixedBufferMeta = 0x8000000;

struct ScriptFieldCommand;
struct ScriptFieldRunState;
struct ScriptArraySlot;
typedef void (*ScriptFieldHandler)(const ScriptFieldCommand& command, ScriptFieldRunState& state);
typedef void (*ScriptArrayElementHandler)(const ScriptFieldCommand& command, ScriptFieldRunState& state,
                                          ScriptArraySlot& slot);

struct ScriptFieldTypeEntry
{
    ScriptingClassPtr klass = nullptr;
    ScriptFieldHandler single = nullptr;
    ScriptArrayElementHandler array = nullptr;
    ScriptFieldHandler fixedBuffer = nullptr;
    TransferMetaFlags metaFlags = 0;
    uint8_t holdsReferences = 0;
};

struct ScriptFieldCommandTable
{
    dynamic_array<ScriptFieldTypeEntry> rows{kMemSerialization};
    ScriptFieldHandler callback = nullptr;
    ScriptFieldHandler array = nullptr;
    ScriptFieldHandler nestedClass = nullptr;
    ScriptArrayElementHandler nestedArray = nullptr;
    ScriptFieldTypeEntry objectReference;
};

struct ScriptFieldCommand
{
    ScriptFieldHandler handler = nullptr;
    // The field (for a list: its items field's place is found through the list).
    ScriptingFieldPtr field = nullptr;
    const char* name = "";
    const char* typeClassName = "";
    ScriptingClassPtr fieldClass = nullptr;
    uint32_t typeKind = 0;
    uint32_t offset = 0; // from the start of a boxed object
    TransferMetaFlags metaFlags = 0;
    // The field's own class and kind, or an array's or list's element class and kind.
    ScriptingClassPtr valueClass = nullptr;
    uint32_t valueKind = 0;
    const char* elementClassName = nullptr;
    ScriptArrayElementHandler elementHandler = nullptr;
    uint32_t nestedCount = 0;
    bool valueType = false;
    bool isList = false;
    ScriptingMethodPtr callback = nullptr;
    bool beforeWrite = false;
    bool afterRead = false;
};

// The script asset a depth-limit warning is reported against: the scripting
// side installs it (the first loaded script of the declaring class, else 0);
// it is asked only on the main thread.
typedef InstanceID (*ScriptFieldWarningObjectFinder)(ScriptingClassPtr declaringClass);
void SetScriptFieldWarningObjectFinder(ScriptFieldWarningObjectFinder finder);

// Kinds register their tables here; indexed by kind id.
void RegisterScriptFieldCommandTable(int kind, ScriptFieldCommandTable* table);
ScriptFieldCommandTable* GetScriptFieldCommandTable(ScriptFieldCommandKey key);
void AddScriptFieldTypeEntry(ScriptFieldCommandTable& table, const ScriptFieldTypeEntry& row);
// Builds the tables of kinds 1, 3, 6, 7 and 5 (once; later calls do nothing).
void InitializeScriptFieldCommandTables();
// Frees the tables (and lets a later initialisation build them again).
void CleanupScriptFieldCommandTables();
// Builds the tables again from the current class tables.
void RebuildScriptFieldTransferCaches();

// The kinds' table builders.
void BuildBinaryReadCommandTable(ScriptFieldCommandTable& table);
void BuildBinaryWriteCommandTable(ScriptFieldCommandTable& table);
void BuildTypeTreeCommandTable(ScriptFieldCommandTable& table);
void BuildReferenceRemapCommandTable(ScriptFieldCommandTable& table);
void BuildConvertingReadCommandTable(ScriptFieldCommandTable& table);

// ---------------------------------------------------------------------------
// 2. Run state and arrays
struct ScriptFieldRunState
{
    bool isObject = true;   // false: an embedded struct inside `target`
    void* target = nullptr; // the object, or the object or array holding the struct
    ScriptingClassPtr klass = nullptr;
    int32_t embeddedOffset = -1; // where the struct's data starts inside its holder
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* current = nullptr;
    const ScriptFieldCommand* end = nullptr;
    size_t remaining = 0;
    void* transfer = nullptr;

    template <class T> T& GetTransfer() const { return *static_cast<T*>(transfer); }
};

// Address of the command's field inside the run state's target.
inline uint8_t* ScriptFieldAddress(const ScriptFieldCommand& command, const ScriptFieldRunState& state)
{
    uint8_t* p = static_cast<uint8_t*>(state.target) + command.offset;
    if (!state.isObject)
        p += state.embeddedOffset - kScriptingObjectHeaderSize;
    return p;
}
// The address a value-type method runs on (the struct's data), or the object.
void* ScriptFieldCallTarget(const ScriptFieldRunState& state);

// The managed array behind an array or list field; length -1: no array.
struct ScriptArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

// Reads and stores the array of an array field, or the items array and count
// of a list field (the count is the 32-bit field right after the items).
class ScriptArrayAccessor
{
public:
    // A null list field gets a new list (stored only by SetArray).
    ScriptArrayAccessor(const ScriptFieldCommand& command, const ScriptFieldRunState& state, bool createList);
    ScriptArraySlot GetArray() const;
    void SetArray(const ScriptArraySlot& slot);

private:
    const ScriptFieldCommand& m_Command;
    const ScriptFieldRunState& m_State;
    ScriptingObjectPtr m_List = nullptr;
    int32_t m_ItemsOffset = 0;
};

// A slot's array with `count` elements: kept when the length matches, else a
// new array of the command's element class (length 0 for an invalid count).
void ResizeScriptArray(const ScriptFieldCommand& command, ScriptArraySlot& slot, int32_t count);

// Points a run state at element i of an array of serializable classes.
class ScriptArrayElementIterator
{
public:
    ScriptArrayElementIterator(const ScriptFieldCommand& command, const ScriptFieldRunState& outer,
                               const ScriptArraySlot& slot);
    // False when the element has no target (a class element that could not be made).
    bool Position(int32_t index, bool createMissing);
    ScriptFieldRunState& State() { return m_State; }

private:
    const ScriptFieldCommand& m_Command;
    const ScriptArraySlot& m_Slot;
    ScriptFieldRunState m_State;
    int32_t m_ElementSize = 0;
    bool m_ValueType = false;
};

// The object or struct a nested-class command's fields run on: the field's
// object (made with its default constructor and stored when null) or the
// struct in place; with no target, a fresh box for a struct and none for a
// class. False when there is no target.
bool GetNestedClassTarget(const ScriptFieldCommand& command, const ScriptFieldRunState& outer,
                          ScriptFieldRunState& nested, bool createMissing = true);
// The field's object, created with its default constructor and stored when null.
ScriptingObjectPtr GetOrCreateManagedFieldObject(uint8_t* address, ScriptingClassPtr klass);

// ---------------------------------------------------------------------------
// 3. Lists, sets and the per-class cache
struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands{kMemSerialization};
    bool depthWarning = false;
};

struct ScriptFieldCommandSet
{
    static constexpr int kMaxSlots = 9;
    struct Slot
    {
        ScriptFieldCommandKey key = 0;
        ScriptFieldCommandList list;
    };
    int count = 0;
    Slot slots[kMaxSlots];
};

// The per-class record the command sets hang off (its `fieldCommands` is
// installed once by compare-and-swap) is the bridge's script cache.
typedef void (*ScriptFieldCommandListBuilder)(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& depthWarning);
void RegisterScriptFieldCommandListBuilder(ScriptFieldCommandListBuilder builder);
void UnregisterScriptFieldCommandListBuilder(ScriptFieldCommandListBuilder builder);

void AddScriptFieldCommandList(ScriptFieldCommandKey key, ScriptingClassPtr klass, ScriptFieldCommandSet& set,
                               bool& depthWarning);
// The class's list for the key (building the class's set on first use), or null.
const ScriptFieldCommandList* GetScriptFieldCommandList(NovaScriptCache& cache, ScriptFieldCommandKey key,
                                                        bool* depthWarning = nullptr);

// ---------------------------------------------------------------------------
// 4. Building
struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr klass = nullptr; // class of the field type
    ScriptingTypePtr type = nullptr;
    uint32_t kind = 0;
    uint32_t flags = 0;
    const char* name = "";
    ScriptFieldCommandKey key = 0;
    int depth = 0;
    const CoreModuleClassHandles* core = nullptr;
    const ScriptFieldInfo* container = nullptr;
};

struct ScriptFieldBuildContext
{
    ScriptingClassPtr klass = nullptr;
    const CoreModuleClassHandles* core = nullptr;
    int depth = 0;
    ScriptFieldCommandKey key = 0;
    const ScriptFieldCommandTable* table = nullptr;
};

void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isBase,
                              const ScriptFieldInfo* containing);
bool FillScriptFieldInfo(ScriptFieldInfo& info, const ScriptFieldInfo* parent, ScriptingFieldPtr field,
                         ScriptingClassPtr declaringClass, const ScriptFieldBuildContext& context,
                         ScriptFieldCommandList& list);
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr declaringClass, int depth,
                                const ScriptFieldInfo& info, const CoreModuleClassHandles& core);
const ScriptFieldTypeEntry* FindScriptFieldTypeEntry(const ScriptFieldCommandTable& table, ScriptingClassPtr klass,
                                                     ScriptingFieldPtr field, const CoreModuleClassHandles& core);
bool IsSerializableScriptClass(ScriptingClassPtr klass);
// "%s::%s.%s" (namespace, class, field) or "%s.%s" without a namespace.
CoreString FormatScriptFieldPath(ScriptingFieldPtr field);

// ---------------------------------------------------------------------------
// 5. Running
void RunScriptFieldCommandList(const ScriptFieldCommandList& list, ScriptFieldRunState& state);
// Runs [begin, end) under `state` (nested groups).
void RunScriptFieldCommandRange(const ScriptFieldCommand* begin, const ScriptFieldCommand* end,
                                ScriptFieldRunState& state);
// Takes the command's nested commands out of the enclosing cursor.
void TakeNestedScriptFieldCommands(const ScriptFieldCommand& command, ScriptFieldRunState& outer,
                                   const ScriptFieldCommand*& begin, const ScriptFieldCommand*& end);

// Runs the class's command list of the transfer's key over one managed
// object (key 263 for the remap); a class without a cache or without a list
// for the key gets a temporary list.
void TransferManagedObjectFields(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache);
void TransferManagedObjectFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache);
void TransferManagedObjectFields(ConvertingReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache);
void TransferManagedObjectFields(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache);
void TransferManagedObjectFields(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                 NovaScriptCache* cache);

// Sections: 1. nested classes and arrays of them  2. callbacks and array
// fields  3. the tables and their life  4. one object  5. the scripts' calls
#include "engine/web/json/JsonScriptObjects.h"

#include <cstring>
#include <vector>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"

using namespace script_fields;

namespace
{
// ---------------------------------------------------------------------------
// 1. Nested classes and arrays of them
// The JSON transfers visit a structure through its Transfer routine; these
// stand in for a nested class (its commands run inside the member object)
// and for one element of an array of nested classes.
// The type name a nested class is read under (its fields' old names are
// registered under it): the class's own name, "Generic Nova" for a class
// without one.
const char* NestedClassTypeName(ScriptingClassPtr klass)
{
    // Covers both a null class and an empty name, so callers get a non-empty string to look old
    // names up under.
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    return name != nullptr && name[0] != '\0' ? name : "Generic Nova";
}

struct NestedFields
{
    static const char* GetTypeString() { return "Generic Nova"; }
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* end = nullptr;
    ScriptFieldRunState* state = nullptr;
    template <class TransferT> void Transfer(TransferT&) { RunScriptFieldCommandRange(begin, end, *state); }
};

struct NestedArray;
// Holds no script data, just the owning array and a position; the real element is found through
// the owner when Transfer runs.
struct NestedElement
{
    static const char* GetTypeString() { return "Generic Nova"; }
    // Points back at the NestedArray, which therefore must stay at its address once Fill has run.
    NestedArray* owner = nullptr;
    int32_t index = 0;
    template <class TransferT> void Transfer(TransferT&);
};

// The script array seen as a container: resizing it resizes the managed
// array, each element runs the nested commands on its instance.
struct NestedArray
{
    typedef NestedElement value_type;
    const ScriptFieldCommand* command = nullptr;
    const ScriptFieldRunState* outer = nullptr;
    // The caller's slot, changed in place by a resize, so the caller sees the new array and
    // length.
    ScriptArraySlot* slot = nullptr;
    // The commands for one element; the same range is run again for each element in turn.
    const ScriptFieldCommand* first = nullptr;
    const ScriptFieldCommand* last = nullptr;
    std::vector<NestedElement> elements;

    void Fill()
    {
        int32_t length = slot->array ? slot->length : 0;
        elements.assign(static_cast<size_t>(length < 0 ? 0 : length), NestedElement());
        for (size_t i = 0; i < elements.size(); ++i)
        {
            elements[i].owner = this;
            elements[i].index = static_cast<int32_t>(i);
        }
    }
    // The JSON reader calls this before it visits the elements. The script array is resized first,
    // since Fill takes its length from the slot.
    void resize(size_t count)
    {
        ResizeScriptArray(*command, *slot, static_cast<int32_t>(count));
        Fill();
    }
    size_t size() const { return elements.size(); }
    // Picked up by TransferSTLStyleArray, so that old field names of the elements are looked up
    // under the script class and not under "Generic Nova".
    const char* ElementTypeName() const { return NestedClassTypeName(command->valueClass); }
    NestedElement& operator[](size_t i) { return elements[i]; }
    auto begin() -> std::vector<NestedElement>::iterator { return elements.begin(); }
    auto end() -> std::vector<NestedElement>::iterator { return elements.end(); }
};

// Finds the script element at `index` and runs the command range on it; an element that cannot be
// positioned is skipped.
template <class TransferT> void NestedElement::Transfer(TransferT&)
{
    // A null class element gets a new instance stored into the array.
    ScriptArrayElementIterator elements(*owner->command, *owner->outer, *owner->slot);
    if (elements.Position(index, true))
        RunScriptFieldCommandRange(owner->first, owner->last, elements.State());
}
} // namespace

// The kArray category makes the JSON reader treat NestedArray as a container and call its resize
// and operator[]. The specialisation has to be declared before the templates below first use it,
// and outside the unnamed namespace.
template <> struct SerializeTraits<NestedArray>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "Array"; }
    typedef NestedElement value_type;
};

namespace
{
// Handles a field whose type is itself a script class: finds the inner instance, takes the inner
// commands, and runs them while the transfer stands inside the member.
template <class TransferT> void RunJsonNestedClass(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    NestedFields fields;
    ScriptFieldRunState nested;
    bool hasTarget = GetNestedClassTarget(command, state, nested);
    // Done before the test for a target, so the inner commands are taken even when there is
    // nothing to run them on.
    TakeNestedScriptFieldCommands(command, state, fields.begin, fields.end);
    if (!hasTarget)
        return;
    // `nested` is a local, which is enough because the transfer below finishes before this
    // function returns.
    fields.state = &nested;
    if constexpr (TransferT::kIsReading)
    {
        // Inside the member the nested class's own name is the type name.
        state.GetTransfer<TransferT>().TransferMemberWith(
            command.name, command.metaFlags, NestedClassTypeName(command.valueClass),
            [&](const JsonValue&) { fields.Transfer(state.GetTransfer<TransferT>()); });
    }
    else
        state.GetTransfer<TransferT>().Transfer(fields, command.name, command.metaFlags);
}

// Handles an array of script classes by wrapping the slot in a NestedArray and passing it to the
// transfer as an ordinary container.
template <class TransferT>
void RunJsonNestedArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    NestedArray array;
    array.command = &command;
    array.outer = &state;
    array.slot = &slot;
    TakeNestedScriptFieldCommands(command, state, array.first, array.last);
    if constexpr (!TransferT::kIsReading)
    {
        // When writing, a negative length stands for a null array; it is turned into an empty one
        // so that no elements are visited. When reading, the slot is left alone here and sized
        // later by resize.
        if (slot.length < 0)
        {
            slot.array = nullptr;
            slot.length = 0;
        }
    }
    array.Fill();
    // When reading, an absent member means that resize is not called, so the script array keeps
    // its length and contents.
    state.GetTransfer<TransferT>().Transfer(array, command.name, command.metaFlags);
}

// ---------------------------------------------------------------------------
// 2. Callbacks and array fields
void JsonReadCallback(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // The flag lets a caller read fields without running any script callback.
    if (state.GetTransfer<JsonReadTransfer>().GetFlags() & kJsonNoSerializationCallbacks)
        return;
    RunSerializationCallbackCommand(command, state);
}

void JsonWriteCallback(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // Callbacks marked afterRead belong to reading only, and without a target there is no object
    // to call.
    if (command.afterRead || state.target == nullptr)
        return;
    if (state.GetTransfer<JsonWriteTransfer>().GetFlags() & kJsonNoSerializationCallbacks)
        return;
    InvokeScriptFieldCallback(command.callback, ScriptFieldCallTarget(state));
}

void JsonWriteArrayField(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // A null array or list writes []; a null list's stand-in is never stored.
    ScriptArrayAccessor accessor(command, state, true);
    // The slot is a local copy, so clearing it below does not alter the script object's field.
    ScriptArraySlot slot = accessor.GetArray();
    if (slot.length < 0)
    {
        slot.array = nullptr;
        slot.length = 0;
    }
    // An array whose command has no element handler writes nothing.
    if (command.elementHandler)
        command.elementHandler(command, state, slot);
}

// ---------------------------------------------------------------------------
// 3. The tables and their life
ScriptFieldCommandTable* s_ReadTable = nullptr;
// The registry also holds these two pointers and may outdate them, so RemoveJsonCommandTables
// compares them with the registered tables before it frees anything.
ScriptFieldCommandTable* s_WriteTable = nullptr;

// Fills the table with the handlers for reading: the plain value rows first, then callbacks,
// arrays and nested classes, and the object reference row. These handlers fetch a JsonReadTransfer
// from the run state, so the table must not be used with another transfer type.
void BuildJsonReadCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<JsonReadTransfer>::AddRows(table);
    table.callback = &JsonReadCallback;
    table.array = &RunScriptArrayCommand;
    table.nestedClass = &RunJsonNestedClass<JsonReadTransfer>;
    table.nestedArray = &RunJsonNestedArray<JsonReadTransfer>;
    SetObjectReferenceRow<JsonReadTransfer>(table);
}

// The counterpart for writing. It uses its own array handler, which turns a null array into an
// empty one, where reading uses the general RunScriptArrayCommand.
void BuildJsonWriteCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<JsonWriteTransfer>::AddRows(table);
    table.callback = &JsonWriteCallback;
    table.array = &JsonWriteArrayField;
    table.nestedClass = &RunJsonNestedClass<JsonWriteTransfer>;
    table.nestedArray = &RunJsonNestedArray<JsonWriteTransfer>;
    SetObjectReferenceRow<JsonWriteTransfer>(table);
}

// Registered as a callback for script setup; installing again replaces the tables of an earlier
// setup.
void OnScriptClassesReady()
{
    InstallJsonCommandTables();
}

// Whenever a script class's command lists are built, its JSON reading (kind 9)
// and writing (kind 8) lists join them.
void AddJsonCommandLists(ScriptingClassPtr klass, ScriptFieldCommandSet& set, bool& depthWarning)
{
    AddScriptFieldCommandList(kTransferKindJsonRead, klass, set, depthWarning);
    AddScriptFieldCommandList(kTransferKindJsonWrite, klass, set, depthWarning);
}

void JsonModuleLate() {}

// ---------------------------------------------------------------------------
// 4. One object
const ScriptFieldCommandTable* TableOf(int kind)
{
    ScriptFieldCommandTable* table = GetScriptFieldCommandTable(static_cast<ScriptFieldCommandKey>(kind));
    if (table == nullptr)
    {
        // The tables are built on demand for callers that run before the
        // script classes were announced (tools and tests).
        InstallJsonCommandTables();
        // Looked up again because the install has just registered a new table. The result can
        // still be null, which RunObjectCommands checks.
        table = GetScriptFieldCommandTable(static_cast<ScriptFieldCommandKey>(kind));
    }
    return table;
}

// Runs the fields of one script object through a JSON transfer, in either direction. A null object
// or class, or a missing table, makes it return without reading or writing anything.
template <class TransferT>
void RunObjectCommands(TransferT& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    if (object == nullptr || klass == nullptr)
        return;
    const ScriptFieldCommandTable* table = TableOf(TransferT::kKindID);
    if (table == nullptr)
        return;
    // The list is built for every call: JSON use is rare next to loading.
    ScriptFieldCommandList list;
    ScriptFieldBuildContext context;
    context.klass = klass;
    context.core = &GetCoreModuleClassHandles();
    // The key and the table both come from TransferT. The handlers fetch the transfer back as that
    // type, so a table made for the other direction would misread it.
    context.key = static_cast<ScriptFieldCommandKey>(TransferT::kKindID);
    context.table = table;
    BuildScriptFieldCommands(context, list, false, nullptr);
    ScriptFieldRunState state;
    state.isObject = true;
    // The commands start at the object itself; nested classes get run states of their own, made
    // from this one.
    state.target = object;
    state.klass = klass;
    state.embeddedOffset = -1;
    state.transfer = &transfer;
    RunScriptFieldCommandList(list, state);
}
} // namespace

void InstallJsonCommandTables()
{
    // A rebuild of the class tables freed the previous ones; tables still
    // registered from an earlier install are freed here.
    RemoveJsonCommandTables();
    // The table is filled before it is registered, so a lookup does not find a half-built one.
    s_ReadTable = NewWithLabel(ScriptFieldCommandTable, kMemSerialization);
    BuildJsonReadCommandTable(*s_ReadTable);
    RegisterScriptFieldCommandTable(kTransferKindJsonRead, s_ReadTable);
    s_WriteTable = NewWithLabel(ScriptFieldCommandTable, kMemSerialization);
    BuildJsonWriteCommandTable(*s_WriteTable);
    RegisterScriptFieldCommandTable(kTransferKindJsonWrite, s_WriteTable);
}

// Frees a table only while the registry still holds that same pointer. If a rebuild has replaced
// or dropped it, the memory is already gone and deleting it here would free it twice.
void RemoveJsonCommandTables()
{
    if (s_ReadTable != nullptr && GetScriptFieldCommandTable(kTransferKindJsonRead) == s_ReadTable)
    {
        // Taken out of the registry before the delete, so that no lookup can return freed memory.
        RegisterScriptFieldCommandTable(kTransferKindJsonRead, nullptr);
        DeleteWithLabel(s_ReadTable, kMemSerialization);
    }
    if (s_WriteTable != nullptr && GetScriptFieldCommandTable(kTransferKindJsonWrite) == s_WriteTable)
    {
        RegisterScriptFieldCommandTable(kTransferKindJsonWrite, nullptr);
        DeleteWithLabel(s_WriteTable, kMemSerialization);
    }
    // Cleared in all cases, which makes a second call harmless and lets an install begin from
    // nothing.
    s_ReadTable = nullptr;
    s_WriteTable = nullptr;
}

// Only registers the two hooks; the tables themselves are built when script setup announces its
// classes or when TableOf first needs them.
void StartJsonScriptModule()
{
    ScriptManagerSetupCallbacks().Register(&OnScriptClassesReady);
    RegisterScriptFieldCommandListBuilder(&AddJsonCommandLists);
}

void StopJsonScriptModule()
{
    // The hooks go first, so that a later script setup cannot build the tables again after they
    // have been removed.
    ScriptManagerSetupCallbacks().Unregister(&OnScriptClassesReady);
    UnregisterScriptFieldCommandListBuilder(&AddJsonCommandLists);
    RemoveJsonCommandTables();
}

void InstallJsonScriptModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The presence of the start callback stands for all three, so calling this function twice
    // registers them once.
    if (callbacks.initializeModules.Contains(&StartJsonScriptModule))
        return;
    callbacks.initializeModules.Register(&StartJsonScriptModule);
    callbacks.initializeModulesLate.Register(&JsonModuleLate);
    callbacks.shutdownModules.Register(&StopJsonScriptModule);
}

// Adds the object's fields to a writer supplied by the caller, who also decides when the text is
// taken out of it.
void WriteScriptObjectToJson(JsonWriteTransfer& writer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    RunObjectCommands(writer, object, klass);
}

// Overwrites fields of an existing object from wherever the reader's cursor stands; fields without
// a member in the text keep their values.
void ReadScriptObjectFromJson(JsonReadTransfer& reader, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    RunObjectCommands(reader, object, klass);
}

void ScriptObjectToJsonText(ScriptingObjectPtr object, CoreString& out, bool pretty, TransferFlags flags)
{
    // A null object leaves `out` as it was, without clearing it.
    if (object == nullptr)
        return;
    JsonWriteTransfer writer(flags | 0x4000);
    WriteScriptObjectToJson(writer, object, ScriptingObjectGetClass(object));
    writer.OutputToString(out, pretty);
}

ScriptingObjectPtr JsonTextToNewScriptObject(const char* text, size_t length, ScriptingClassPtr klass,
                                             CoreString& error, TransferFlags flags)
{
    // Parsed before the object is created, so malformed text does not run a script constructor.
    // `error` is set only when loading fails.
    JsonReadTransfer* reader = LoadJsonDocument(text, length, error, flags);
    if (reader == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object != nullptr)
    {
        // The constructor runs before the read, so fields missing from the text keep the defaults
        // it gave them.
        ScriptingObjectRunDefaultConstructor(object);
        ReadScriptObjectFromJson(*reader, object, klass);
    }
    // Reached with or without an object, so the reader and its text copy are freed on both paths.
    DestroyJsonDocument(reader);
    return object;
}

// ---------------------------------------------------------------------------
// 5. The scripts' calls
ScriptingStringPtr JsonUtility_ToJson(ScriptingObjectPtr object, bool pretty)
{
    // A null object gives an empty string, not "null" or "{}".
    if (object == nullptr)
        return ScriptingStringNew("");
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    // The handle is tested first because the class may not be available; the engine type check is
    // then skipped. Plain script classes do not descend from it and go straight to writing.
    if (core.object != nullptr && ScriptingClassIsSubclassOf(klass, core.object))
    {
        // Behaviour scripts and scriptable-object scripts are script data;
        // every other engine object keeps its state on the engine side.
        bool scriptData =
            (core.novaBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, core.novaBehaviour)) ||
            (core.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, core.scriptableObject));
        if (!scriptData)
            RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    }
    CoreString text(kMemTempAlloc);
    ScriptObjectToJsonText(object, text, pretty, 0);
    return ScriptingStringNewLength(text.c_str(), text.size());
}

ScriptingObjectPtr JsonUtility_FromJson(ScriptingStringPtr text, ScriptingObjectPtr type)
{
    // Null or empty text returns null before the type is examined, so it raises nothing even when
    // the type is null as well.
    if (text == nullptr)
        return nullptr;
    CoreString utf8 = ScriptingStringToUTF8(text);
    if (utf8.empty())
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    // Refuses what cannot be created as a plain new object: abstract classes, interfaces, and
    // core.object with everything derived from it. This is stricter than ToJson, which accepts
    // behaviour and scriptable-object scripts.
    if (klass == nullptr || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass) ||
        (core.object != nullptr && (klass == core.object || ScriptingClassIsSubclassOf(klass, core.object))))
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'",
                               klass ? ScriptingClassGetName(klass) : "");
    CoreString error;
    ScriptingObjectPtr object = JsonTextToNewScriptObject(utf8.c_str(), utf8.size(), klass, error, 0);
    // The message decides and not the returned object, since a null object can also come from a
    // failed creation that sets no message. It is passed through "%s" so that a percent sign in it
    // is not taken as a format.
    if (!error.empty())
        RaiseArgumentException("%s", error.c_str());
    return object;
}

// The strings must match the scripts' class and method names exactly, and the functions'
// parameters must match the declarations there, because the cast to a plain pointer removes type
// checking.
void RegisterJsonUtilityInternalCalls()
{
    RegisterInternalCall("OrvexEngine.JsonUtility::ToJson", reinterpret_cast<const void*>(&JsonUtility_ToJson));
    RegisterInternalCall("OrvexEngine.JsonUtility::FromJson", reinterpret_cast<const void*>(&JsonUtility_FromJson));
}

namespace
{
// Constructed during static initialisation with the function above, which nothing else here calls.
InternalCallRegistrar s_JsonUtilityInternalCalls(&RegisterJsonUtilityInternalCalls);
} // namespace

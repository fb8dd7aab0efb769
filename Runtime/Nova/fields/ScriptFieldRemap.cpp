// The remap kind's command table: every engine-object reference held in a
// script instance's serialized fields goes through the transfer's functor
// with the current meta flags, and is replaced by its answer when the
// transfer writes back. Lists of this kind are built references-only.
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"

using namespace script_fields;

namespace
{
// Value rows hold no references; references-only lists never use these.
void NoReferences(const ScriptFieldCommand&, ScriptFieldRunState&) {}
void NoArrayReferences(const ScriptFieldCommand&, ScriptFieldRunState&, ScriptArraySlot&) {}

// Keeps a command's meta flags pushed for one block, so that MapID finds them as the current
// flags. Zero flags push nothing, and pushed records this so the destructor does not pop flags
// that an enclosing scope put there.
struct MetaScope
{
    MetaScope(ReferenceRemapTransfer& t, TransferMetaFlags meta) : transfer(t), pushed(meta != 0)
    {
        if (pushed)
            transfer.PushMetaFlags(meta);
    }
    ~MetaScope()
    {
        if (pushed)
            transfer.PopMetaFlags();
    }
    ReferenceRemapTransfer& transfer;
    bool pushed;
};

// The functor is called in either mode, so it sees the id even when its answer is dropped. If it
// maps 12 to 40, the result is 40 with write-back and 12 without.
InstanceID MapID(ReferenceRemapTransfer& transfer, InstanceID id)
{
    InstanceID answer = transfer.GetFunctor().MapInstanceID(id, transfer.GetCurrentMetaFlags());
    return transfer.IsWriteBack() ? answer : id;
}

void RemapObjectReferenceField(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    if (state.target == nullptr)
        return;
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    ScriptingObjectPtr* field = reinterpret_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, state));
    InstanceID id = GetInstanceIDFromScriptingWrapper(*field);
    {
        MetaScope scope(transfer, command.metaFlags);
        id = MapID(transfer, id);
    }
    // The field is stored again also without write-back: it then holds the
    // wrapper of its unchanged id.
    *field = ResolveScriptReference(id, command.valueClass, transfer.GetFlags());
}

// Runs in three passes: the ids are taken from the wrappers, mapped under one flag scope, and
// resolved back into the array. A null array counts as length 0, so the functor is not called for
// it.
void RemapObjectReferenceArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    int32_t length = slot.array ? slot.length : 0;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        ids[i] = GetInstanceIDFromScriptingWrapper(ScriptingArrayGetRef(slot.array, i));
    {
        MetaScope scope(transfer, command.metaFlags);
        for (InstanceID& id : ids)
            id = MapID(transfer, id);
    }
    // The slot itself is passed to the resize, so slot.array is tested after it, not before.
    ResizeScriptArray(command, slot, length);
    if (slot.array == nullptr)
        return;
    for (int32_t i = 0; i < length; ++i)
        ScriptingArraySetRef(slot.array, i, ResolveScriptReference(ids[i], command.valueClass, transfer.GetFlags()));
}

// A callback marked afterRead needs write-back, one marked beforeWrite is skipped for a clone, and
// one with neither mark runs whenever there is a target.
void RemapCallback(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    if (state.target == nullptr)
        return;
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    if (command.afterRead && !transfer.IsWriteBack())
        return;
    if (command.beforeWrite && (transfer.GetFlags() & kTransferClone))
        return;
    InvokeScriptFieldCallback(command.callback, ScriptFieldCallTarget(state));
}

void RemapArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    ScriptArrayAccessor accessor(command, state, transfer.IsWriteBack());
    ScriptArraySlot slot = accessor.GetArray();
    // A slot length of -1 is answered with a resize to 0 before the element handler runs; the
    // store at the end tests for -1 again.
    if (slot.length == -1)
        ResizeScriptArray(command, slot, 0);
    if (command.elementHandler)
        command.elementHandler(command, state, slot);
    if (transfer.IsWriteBack() && slot.length != -1)
        accessor.SetArray(slot);
}

// The nested range is taken from the run state before the early return, so this happens with and
// without an instance. The flags pushed here stay in force for the nested commands, which push
// their own on top.
void RemapNestedClass(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    ScriptFieldRunState nested;
    bool hasTarget = GetNestedClassTarget(command, state, nested);
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    if (!hasTarget)
        return;
    MetaScope scope(state.GetTransfer<ReferenceRemapTransfer>(), command.metaFlags);
    RunScriptFieldCommandRange(begin, end, nested);
}

// One flag scope covers all the elements, and the same command range runs again for each element
// that Position accepts. A null array gives length 0 and runs nothing.
void RemapNestedArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    MetaScope scope(state.GetTransfer<ReferenceRemapTransfer>(), command.metaFlags);
    ScriptArrayElementIterator elements(command, state, slot);
    int32_t length = slot.array ? slot.length : 0;
    for (int32_t i = 0; i < length; ++i)
        if (elements.Position(i, true))
            RunScriptFieldCommandRange(begin, end, elements.State());
}
} // namespace

void BuildReferenceRemapCommandTable(ScriptFieldCommandTable& table)
{
    // The old rows go first, so building the table again does not add to them.
    table.rows.clear_dealloc();
    for (int row = 0; row < kScriptRowCount; ++row)
    {
        ScriptFieldTypeEntry e;
        e.klass = GetScriptValueRowClass(static_cast<ScriptValueRow>(row));
        e.single = &NoReferences;
        e.array = &NoArrayReferences;
        e.metaFlags = GetScriptValueRowMetaFlags(static_cast<ScriptValueRow>(row));
        AddScriptFieldTypeEntry(table, e);
    }
    table.callback = &RemapCallback;
    table.array = &RemapArrayCommand;
    table.nestedClass = &RemapNestedClass;
    table.nestedArray = &RemapNestedArray;
    table.objectReference = ScriptFieldTypeEntry();
    table.objectReference.klass = GetCoreModuleClassHandles().object;
    table.objectReference.single = &RemapObjectReferenceField;
    table.objectReference.array = &RemapObjectReferenceArray;
    // This is the one entry that sets holdsReferences; the value rows leave it at its default.
    table.objectReference.holdsReferences = 1;
}

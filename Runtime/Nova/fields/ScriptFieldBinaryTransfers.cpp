// The streamed kinds' command tables: script fields read from and written to
// the byte stream in the layout of the built-in value forms, nested classes
// and arrays of them element after element, callbacks around each class.
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"

using namespace script_fields;

// --- shared by the reading kinds ----------------------------------------------------
namespace script_fields
{
void RunSerializationCallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    if (command.beforeWrite || state.target == nullptr)
        return;
    InvokeScriptFieldCallback(command.callback, ScriptFieldCallTarget(state));
}

void RunScriptArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    ScriptArrayAccessor accessor(command, state, true);
    ScriptArraySlot slot = accessor.GetArray();
    if (command.elementHandler)
        command.elementHandler(command, state, slot);
    if (slot.length != -1)
        accessor.SetArray(slot);
}
} // namespace script_fields

namespace
{
template <class TransferT> void ReadCallback(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // Cloning reads without the callbacks.
    if (state.GetTransfer<TransferT>().GetFlags() & kTransferClone)
        return;
    RunSerializationCallbackCommand(command, state);
}

void RunNestedClassCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    ScriptFieldRunState nested;
    bool hasTarget = GetNestedClassTarget(command, state, nested);
    TakeNestedScriptFieldCommands(command, state, begin, end);
    if (hasTarget)
        RunScriptFieldCommandRange(begin, end, nested);
}

// --- binary read -----------------------------------------------------------------------
void RunNestedArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    BinaryReadTransfer& transfer = state.GetTransfer<BinaryReadTransfer>();
    // The stored count is checked against the bytes the object has left.
    int32_t count = transfer.ReadTypelessDataSize();
    ResizeScriptArray(command, slot, count);
    ScriptArrayElementIterator elements(command, state, slot);
    for (int32_t i = 0; i < slot.length && !transfer.GetReader().HasFailed(); ++i)
        if (elements.Position(i, true))
            RunScriptFieldCommandRange(begin, end, elements.State());
}

// --- binary write ------------------------------------------------------------------------
void RunWriteSerializationCallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    if (command.afterRead || state.target == nullptr)
        return;
    if (state.GetTransfer<BinaryWriteTransfer>().GetFlags() & kTransferClone)
        return;
    InvokeScriptFieldCallback(command.callback, ScriptFieldCallTarget(state));
}

void RunScriptArrayWriteCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // A null list gets a list of its own here that is never stored: the write
    // leaves the managed graph's arrays as they are.
    ScriptArrayAccessor accessor(command, state, true);
    ScriptArraySlot slot = accessor.GetArray();
    if (slot.length < 0)
    {
        slot.array = nullptr;
        slot.length = 0;
    }
    if (command.elementHandler)
        command.elementHandler(command, state, slot);
}

void WriteNestedScriptArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
    int32_t length = slot.array ? slot.length : 0;
    transfer.WriteTypelessDataSize(length);
    ScriptArrayElementIterator elements(command, state, slot);
    for (int32_t i = 0; i < length; ++i)
        if (elements.Position(i, true))
            RunScriptFieldCommandRange(begin, end, elements.State());
}
} // namespace

void BuildBinaryReadCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<BinaryReadTransfer>::AddRows(table);
    table.callback = &ReadCallback<BinaryReadTransfer>;
    table.array = &RunScriptArrayCommand;
    table.nestedClass = &RunNestedClassCommand;
    table.nestedArray = &RunNestedArrayCommand;
    SetObjectReferenceRow<BinaryReadTransfer>(table);
}

void BuildBinaryWriteCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<BinaryWriteTransfer>::AddRows(table);
    table.callback = &RunWriteSerializationCallbackCommand;
    table.array = &RunScriptArrayWriteCommand;
    table.nestedClass = &RunNestedClassCommand;
    table.nestedArray = &WriteNestedScriptArray;
    SetObjectReferenceRow<BinaryWriteTransfer>(table);
}

// The converting read shares the binary read's callback rule.
namespace script_fields
{
ScriptFieldHandler GetConvertingReadCallbackHandler()
{
    return &ReadCallback<ConvertingReadTransfer>;
}
} // namespace script_fields

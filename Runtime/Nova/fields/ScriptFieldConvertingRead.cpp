// The converting read's command table: every script field is looked up by
// name in the stored tree (registered old names too), converted between
// basic types where its type changed and byte-swapped for big-endian data; a
// field that is not stored keeps its value.
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"

using namespace script_fields;

namespace
{
const char* const kGenericNovaTypeName = "Generic Nova";

void ConvertNestedClassField(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // The target is made before the lookup, so a null class field gets an
    // instance even when the data does not hold it.
    ScriptFieldRunState nested;
    bool hasTarget = GetNestedClassTarget(command, state, nested);
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    ConvertingReadTransfer& transfer = state.GetTransfer<ConvertingReadTransfer>();
    const char* typeName = command.valueClass ? ScriptingClassGetName(command.valueClass) : kGenericNovaTypeName;
    if (transfer.BeginTransfer(command.name, typeName, nullptr, true) == ConvertingReadTransfer::kNotFound)
        return;
    if (hasTarget)
        RunScriptFieldCommandRange(begin, end, nested);
    transfer.EndTransfer();
}

void ConvertNestedClassArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    ConvertingReadTransfer& transfer = state.GetTransfer<ConvertingReadTransfer>();
    const char* elementName = command.elementClassName ? command.elementClassName : kGenericNovaTypeName;
    if (transfer.BeginTransfer(command.name, elementName, nullptr, true) == ConvertingReadTransfer::kNotFound)
        return;
    int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count) != ConvertingReadTransfer::kNotFound)
    {
        ResizeScriptArray(command, slot, count);
        ScriptArrayElementIterator elements(command, state, slot);
        for (int32_t i = 0; i < slot.length; ++i)
        {
            if (!elements.Position(i, true))
                continue;
            if (transfer.BeginTransfer("data", elementName, nullptr, true) == ConvertingReadTransfer::kNotFound)
                break;
            RunScriptFieldCommandRange(begin, end, elements.State());
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}
} // namespace

void BuildConvertingReadCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<ConvertingReadTransfer>::AddRows(table);
    table.callback = GetConvertingReadCallbackHandler();
    table.array = &RunScriptArrayCommand;
    table.nestedClass = &ConvertNestedClassField;
    table.nestedArray = &ConvertNestedClassArray;
    SetObjectReferenceRow<ConvertingReadTransfer>(table);
}

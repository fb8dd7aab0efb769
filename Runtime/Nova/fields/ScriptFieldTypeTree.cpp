// The type-tree kind's command table: script fields described as nodes with
// the names, sizes, versions and alignment marks their values have in the
// stream. Element types of arrays are described once, without an instance.
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"

using namespace script_fields;

namespace
{
const char* const kGenericNovaTypeName = "Generic Nova";

void NoCallback(const ScriptFieldCommand&, ScriptFieldRunState&) {}

void BuildArrayTypeTree(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    // The slot is fetched for the element handler but not stored back, so the description leaves
    // the field's array in place.
    ScriptArrayAccessor accessor(command, state, false);
    ScriptArraySlot slot = accessor.GetArray();
    if (command.elementHandler)
        command.elementHandler(command, state, slot);
}

void BuildNestedClassTypeTree(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
    const char* typeName = command.valueClass ? ScriptingClassGetName(command.valueClass) : kGenericNovaTypeName;
    ScriptFieldRunState nested;
    if (!GetNestedClassTarget(command, state, nested))
    {
        // No instance: the fields are still described, from their defaults.
        nested = ScriptFieldRunState();
        // The reset leaves no target, so value handlers describe a scratch value; the transfer has
        // to be set again because each handler takes it from its own state.
        nested.transfer = state.transfer;
        nested.klass = command.valueClass;
    }
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    // The node gets the address of this local in place of field data.
    int temporary = 0;
    transfer.BeginTransfer(command.name, typeName, &temporary, command.metaFlags);
    RunScriptFieldCommandRange(begin, end, nested);
    transfer.EndTransfer();
}

void BuildNestedArrayElementTypeTree(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot&)
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* end;
    TakeNestedScriptFieldCommands(command, state, begin, end);
    TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
    const char* elementName = command.elementClassName ? command.elementClassName : kGenericNovaTypeName;
    // Three nodes are opened and closed in reverse order, and the element's fields are described
    // once, whatever the array's length. A field items with element class Foo gives items of type
    // Foo, then Array, then data of type Foo holding Foo's fields.
    transfer.BeginTransfer(command.name, elementName, nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
    transfer.BeginTransfer("data", elementName, nullptr, 0);
    // No target is set: the element is described from its class alone.
    ScriptFieldRunState element;
    element.transfer = state.transfer;
    element.klass = command.valueClass;
    RunScriptFieldCommandRange(begin, end, element);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
} // namespace

void BuildTypeTreeCommandTable(ScriptFieldCommandTable& table)
{
    ValueRowHandlers<TypeTreeBuildTransfer>::AddRows(table);
    // Callbacks are replaced with a handler that does nothing, so describing the fields does not
    // run them.
    table.callback = &NoCallback;
    table.array = &BuildArrayTypeTree;
    table.nestedClass = &BuildNestedClassTypeTree;
    table.nestedArray = &BuildNestedArrayElementTypeTree;
    SetObjectReferenceRow<TypeTreeBuildTransfer>(table);
}

/*
 * Moves one script field or array between managed memory and a transfer, with templates
 * instantiated per transfer kind. A writing kind first copies or views the managed value, then a
 * native value goes through the transfer, and a reading kind stores the result back. Single
 * handlers work on the field's address and cope with a run state that has no target; array
 * handlers resize and fill a slot and leave storing it in the field to their caller.
 * ValueRowHandlers and SetObjectReferenceRow put the handlers into a command table, through which
 * the commands reach them.
 */
#pragma once
// Handlers of the built-in value rows, shared by the binary read, binary
// write, converting read and type-tree kinds: a managed value type whose
// fields have exactly the native layout is transferred in place through the
// native type's routine; strings and object references are converted.
// Included by the kinds' table builders only.
#include <algorithm>
#include <type_traits>

#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

namespace script_fields
{
// The kind is a compile-time constant, so the if constexpr branches below drop the steps of other
// kinds instead of compiling them for a transfer that may not support them.
template <class TransferT> constexpr int kKind = TransferT::kKindID;
// The kinds that write the managed values out (the others read them in or
// only describe them).
template <class TransferT>
constexpr bool kWritesValues =
    kKind<TransferT> == kTransferKindBinaryWrite || kKind<TransferT> == kTransferKindJsonWrite;

// Storage for a value when the run state has no target (type trees of
// array elements describe a value without an instance).
template <class T> struct ScratchValue
{
    // T's constructor does not run: the value is just zero bytes, aligned to 16 so that a T with
    // an alignment of up to 16 fits.
    alignas(16) unsigned char bytes[sizeof(T)];
    ScratchValue() { memset(bytes, 0, sizeof(bytes)); }
    T& Get() { return *reinterpret_cast<T*>(bytes); }
};

// The transfer works directly on the managed field's memory, so there is no copy back after a read
// and no test of DidReadLastField. T must therefore match the managed type's layout byte for byte.
template <class TransferT, class T, bool AlignAfter>
void SingleValue(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    ScratchValue<T> scratch;
    T& value = state.target ? *reinterpret_cast<T*>(ScriptFieldAddress(command, state)) : scratch.Get();
    transfer.Transfer(value, command.name, command.metaFlags);
    // The rows set AlignAfter for one- and two-byte types, so the next field starts aligned after
    // a lone bool or short.
    if constexpr (AlignAfter)
        transfer.Align();
}

// Copies `count` elements into the slot's array (resized as needed).
template <class T>
void StoreArrayValues(const ScriptFieldCommand& command, ScriptArraySlot& slot, const T* values, size_t count)
{
    // A count of 0 still resizes, so a stored empty array empties the field, and the copy is
    // skipped. Three floats copy 3 * 4 = 12 bytes, which relies on managed and native elements
    // having the same layout.
    ResizeScriptArray(command, slot, static_cast<int32_t>(count));
    if (slot.array && count)
        memcpy(ScriptingArrayElementAddress(slot.array, 0, sizeof(T)), values, count * sizeof(T));
}

// Writing goes through a view laid over the managed elements, without a copy; the other kinds
// transfer into a temporary array. The type-tree kind stops after that transfer, since it has no
// values to store.
template <class TransferT, class T, bool SecondAlign>
void ArrayValues(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    if constexpr (kWritesValues<TransferT>)
    {
        dynamic_array<T> view(kMemTempAlloc);
        if (slot.array && slot.length > 0)
        {
            // The view borrows the managed memory, with its capacity equal to its size. A null or
            // empty array skips this, and an empty list is transferred.
            T* first = static_cast<T*>(ScriptingArrayElementAddress(slot.array, 0, sizeof(T)));
            view.assign_external(first, static_cast<size_t>(slot.length), static_cast<size_t>(slot.length));
        }
        transfer.Transfer(view, command.name, command.metaFlags);
    }
    else
    {
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, command.name, command.metaFlags);
        if constexpr (TransferT::kIsReading)
        {
            // The binary read takes its fields in order without a lookup, so its value counts as
            // read. Any other reading kind must report that it found the field; otherwise the
            // empty temporary would wipe the array the script already holds.
            bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
            if (read)
                StoreArrayValues(command, slot, values.data(), values.size());
        }
    }
    if constexpr (SecondAlign)
        transfer.Align();
}

template <class TransferT, class T, bool SecondAlign>
void FixedBufferValues(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    size_t capacity = 0;
    // A 32-byte buffer class with int32_t elements gives a capacity of 8. A size of 0 or less
    // leaves it at 0, and then nothing is viewed or copied.
    if (int32_t bytes = ScriptingClassValueSize(command.fieldClass); bytes > 0)
        capacity = static_cast<size_t>(bytes) / sizeof(T);
    T* buffer = state.target ? reinterpret_cast<T*>(ScriptFieldAddress(command, state)) : nullptr;
    if constexpr (kWritesValues<TransferT>)
    {
        dynamic_array<T> view(kMemTempAlloc);
        if (buffer && capacity)
            view.assign_external(buffer, capacity, capacity);
        transfer.Transfer(view, command.name, command.metaFlags);
    }
    else
    {
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, command.name, command.metaFlags);
        if constexpr (TransferT::kIsReading)
        {
            bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
            // The buffer cannot grow, so the count is capped: with capacity 8, ten stored values
            // fill it and the last two are dropped, while five leave the last three elements as
            // they were.
            size_t count = std::min(values.size(), capacity);
            if (read && buffer && count)
                memcpy(buffer, values.data(), count * sizeof(T));
        }
    }
    if constexpr (SecondAlign)
        transfer.Align();
}

// --- strings ----------------------------------------------------------------
template <class TransferT> void StringValue(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    ScriptingStringPtr* field =
        state.target ? reinterpret_cast<ScriptingStringPtr*>(ScriptFieldAddress(command, state)) : nullptr;
    // The text crosses as UTF-8 in a native string, as a managed string cannot be transferred in
    // place.
    CoreString text(kMemTempAlloc);
    if constexpr (kWritesValues<TransferT>)
        text = ScriptingStringToUTF8(field ? *field : nullptr);
    transfer.Transfer(text, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        // A new string replaces the old reference; managed strings are immutable, and other fields
        // may share the old one.
        if (read && field)
            *field = ScriptingStringNewLength(text.c_str(), text.size());
    }
}

template <class TransferT>
void StringArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    dynamic_array<CoreString> texts(kMemTempAlloc);
    if constexpr (kWritesValues<TransferT>)
    {
        texts.resize(slot.array && slot.length > 0 ? static_cast<size_t>(slot.length) : 0);
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = ScriptingStringToUTF8(
                reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetRef(slot.array, static_cast<int32_t>(i))));
    }
    transfer.Transfer(texts, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        if (!read)
            return;
        // A field that was not found has returned by now, so an empty list here was stored as
        // empty, and the array is resized to 0.
        ResizeScriptArray(command, slot, static_cast<int32_t>(texts.size()));
        if (slot.array == nullptr)
            return;
        for (size_t i = 0; i < texts.size(); ++i)
            ScriptingArraySetRef(
                slot.array, static_cast<int32_t>(i),
                reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLength(texts[i].c_str(), texts[i].size())));
    }
}

// --- managed objects wrapping a native value (curves, gradients, offsets) ---------
// The wrapped native value sits behind the managed object's first field.
template <class N> N* WrappedNative(ScriptingObjectPtr object)
{
    return GetHandleNativePtr<N>(object);
}

// A new instance made with its default constructor, which makes the native value.
inline ScriptingObjectPtr NewWrapper(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    ScriptingObjectRunDefaultConstructor(object);
    return object;
}

// A read array's element, made and stored first where the slot holds none.
inline ScriptingObjectPtr ArrayElementOrNewWrapper(const ScriptFieldCommand& command, ScriptArraySlot& slot,
                                                   int32_t index)
{
    // An element already in the array is kept and reused, so other references to it see the value
    // read. A new one is put in the array before its native value is filled.
    ScriptingObjectPtr element = ScriptingArrayGetRef(slot.array, index);
    if (element == nullptr)
    {
        element = NewWrapper(command.valueClass);
        ScriptingArraySetRef(slot.array, index, element);
    }
    return element;
}

// A read overwrites the native value behind the managed object, going through a local copy. When
// the field is not found, the local is dropped and the object is left alone.
template <class TransferT, class N> void WrappedValue(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    ScriptingObjectPtr* field =
        state.target ? reinterpret_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, state)) : nullptr;
    N value;
    if constexpr (kWritesValues<TransferT>)
    {
        // A null field writes the default value of a fresh instance, which is not stored.
        ScriptingObjectPtr object = field && *field ? *field : NewWrapper(command.valueClass);
        if (N* native = WrappedNative<N>(object))
            value = *native;
    }
    transfer.Transfer(value, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        if (!read || field == nullptr)
            return;
        // This comes after the test above, so a null field whose data is missing stays null.
        ScriptingObjectPtr object =
            GetOrCreateManagedFieldObject(reinterpret_cast<uint8_t*>(field), command.valueClass);
        if (N* native = WrappedNative<N>(object))
            *native = value;
    }
}

// Unlike the single form, writing makes no instance for a null element; its place in values goes
// out as the resize left it. Reading does make instances, so an array written with nulls returns
// with objects in those places.
template <class TransferT, class N>
void WrappedArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    dynamic_array<N> values(kMemTempAlloc);
    if constexpr (kWritesValues<TransferT>)
    {
        // Null elements write the engine's default value and stay null.
        values.resize(slot.array && slot.length > 0 ? static_cast<size_t>(slot.length) : 0);
        for (size_t i = 0; i < values.size(); ++i)
            if (N* native = WrappedNative<N>(ScriptingArrayGetRef(slot.array, static_cast<int32_t>(i))))
                values[i] = *native;
    }
    transfer.Transfer(values, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        if (!read)
            return;
        ResizeScriptArray(command, slot, static_cast<int32_t>(values.size()));
        if (slot.array == nullptr)
            return;
        for (size_t i = 0; i < values.size(); ++i)
            if (N* native = WrappedNative<N>(ArrayElementOrNewWrapper(command, slot, static_cast<int32_t>(i))))
                *native = values[i];
    }
}

// --- GUI styles: the record behind the managed style, through the GUI module's access ---------
// After a style read from JSON the managed style rebuilds what it derives
// from its record ("InternalOnAfterDeserialize", base classes included).
void CallStyleAfterDeserialize(ScriptingObjectPtr style);

// The get and set functions of the access are tested before use. Without them the value is still
// transferred, which keeps a binary stream in step for the fields that follow.
template <class TransferT> void GUIStyleValue(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    ScriptingObjectPtr* field =
        state.target ? reinterpret_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, state)) : nullptr;
    const ScriptGUIStyleAccess& access = GetScriptGUIStyleAccess();
    ScriptGUIStyleValue value;
    // A null field writes a new style's defaults and stays null.
    if constexpr (kWritesValues<TransferT>)
        if (field && *field && access.get)
            access.get(*field, value);
    transfer.Transfer(value, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        if (!read || field == nullptr || access.set == nullptr)
            return;
        if (ScriptingObjectPtr object =
                GetOrCreateManagedFieldObject(reinterpret_cast<uint8_t*>(field), command.valueClass))
        {
            // The record must be in place before the callback, which rebuilds from it.
            access.set(object, value);
            if constexpr (kKind<TransferT> == kTransferKindJsonRead)
                CallStyleAfterDeserialize(object);
        }
    }
}

// A null element is written as a default style record, and a read fills that place with a new
// style, since ArrayElementOrNewWrapper makes one.
template <class TransferT>
void GUIStyleArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    const ScriptGUIStyleAccess& access = GetScriptGUIStyleAccess();
    dynamic_array<ScriptGUIStyleValue> values(kMemTempAlloc);
    if constexpr (kWritesValues<TransferT>)
    {
        values.resize(slot.array && slot.length > 0 ? static_cast<size_t>(slot.length) : 0);
        for (size_t i = 0; i < values.size(); ++i)
            if (ScriptingObjectPtr element = ScriptingArrayGetRef(slot.array, static_cast<int32_t>(i));
                element && access.get)
                access.get(element, values[i]);
    }
    transfer.Transfer(values, command.name, command.metaFlags);
    if constexpr (TransferT::kIsReading)
    {
        bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
        if (!read)
            return;
        ResizeScriptArray(command, slot, static_cast<int32_t>(values.size()));
        if (slot.array == nullptr || access.set == nullptr)
            return;
        for (size_t i = 0; i < values.size(); ++i)
        {
            ScriptingObjectPtr element = ArrayElementOrNewWrapper(command, slot, static_cast<int32_t>(i));
            access.set(element, values[i]);
            if constexpr (kKind<TransferT> == kTransferKindJsonRead)
                CallStyleAfterDeserialize(element);
        }
    }
}

// --- engine-object references ----------------------------------------------------
// The wrapper of a stored reference, or null when the object is missing or
// is not of the field's class (a script field never holds a wrong type).
ScriptingObjectPtr ResolveScriptReference(InstanceID id, ScriptingClassPtr fieldClass, TransferFlags flags);
// "PPtr<$" + class name + ">" into a 128-byte buffer (names past 120 bytes are cut).
void FormatScriptPPtrTypeName(ScriptingClassPtr klass, char (&buffer)[128]);

// The type-tree kind opens the node by hand, because the node's type name depends on the field's
// class and is known only at run time. The other kinds carry the reference as an instance id
// inside a ScriptPPtrValue.
template <class TransferT> void ObjectReferenceField(const ScriptFieldCommand& command, ScriptFieldRunState& state)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    ScriptingObjectPtr* field =
        state.target ? reinterpret_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, state)) : nullptr;
    if constexpr (kKind<TransferT> == kTransferKindTypeTreeBuild)
    {
        char typeName[128];
        // A field of class Foo gives the type name PPtr<$Foo>.
        FormatScriptPPtrTypeName(command.valueClass, typeName);
        InstanceID temporary = 0;
        transfer.BeginTransfer(command.name, typeName, &temporary, command.metaFlags);
        transfer.TransferPPtr(temporary);
        transfer.EndTransfer();
    }
    else
    {
        ScriptPPtrValue value;
        if constexpr (kWritesValues<TransferT>)
            value.id = GetInstanceIDFromScriptingWrapper(field ? *field : nullptr);
        transfer.Transfer(value, command.name, command.metaFlags);
        if constexpr (TransferT::kIsReading)
        {
            // A field that was not found keeps its reference. One that was read is replaced even
            // if the id does not resolve, and then becomes null.
            bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
            if (read && field)
                *field = ResolveScriptReference(value.id, command.valueClass, transfer.GetFlags());
        }
    }
}

// In the type tree the list is a vector node over an Array node over one data node, and the PPtr
// type name goes on data; the other kinds send a list of ids.
template <class TransferT>
void ObjectReferenceArray(const ScriptFieldCommand& command, ScriptFieldRunState& state, ScriptArraySlot& slot)
{
    TransferT& transfer = state.GetTransfer<TransferT>();
    if constexpr (kKind<TransferT> == kTransferKindTypeTreeBuild)
    {
        char typeName[128];
        FormatScriptPPtrTypeName(command.valueClass, typeName);
        InstanceID temporary = 0;
        transfer.BeginTransfer(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        transfer.BeginTransfer("data", typeName, nullptr, 0);
        transfer.TransferPPtr(temporary);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        dynamic_array<ScriptPPtrValue> ids(kMemTempAlloc);
        if constexpr (kWritesValues<TransferT>)
        {
            // A null array writes a list of length 0, the same as an empty one, so the stored data
            // cannot tell them apart.
            ids.resize(slot.array && slot.length > 0 ? static_cast<size_t>(slot.length) : 0);
            for (size_t i = 0; i < ids.size(); ++i)
                ids[i].id =
                    GetInstanceIDFromScriptingWrapper(ScriptingArrayGetRef(slot.array, static_cast<int32_t>(i)));
        }
        transfer.Transfer(ids, command.name, command.metaFlags);
        if constexpr (TransferT::kIsReading)
        {
            bool read = kKind<TransferT> == kTransferKindBinaryRead || transfer.DidReadLastField();
            if (!read)
                return;
            ResizeScriptArray(command, slot, static_cast<int32_t>(ids.size()));
            if (slot.array == nullptr)
                return;
            // Ids are resolved per element, so one missing object leaves a null in its place and
            // the others keep their indices.
            for (size_t i = 0; i < ids.size(); ++i)
                ScriptingArraySetRef(slot.array, static_cast<int32_t>(i),
                                     ResolveScriptReference(ids[i].id, command.valueClass, transfer.GetFlags()));
        }
    }
}

// Object references have their own entry outside the rows. Its klass is the engine object base, so
// the handlers take the field's own class from command.valueClass when they resolve an id or name
// the type.
template <class TransferT> void SetObjectReferenceRow(ScriptFieldCommandTable& table)
{
    table.objectReference = ScriptFieldTypeEntry();
    table.objectReference.klass = GetCoreModuleClassHandles().object;
    table.objectReference.single = &ObjectReferenceField<TransferT>;
    table.objectReference.array = &ObjectReferenceArray<TransferT>;
    table.objectReference.holdsReferences = 1;
}

// Shared by the two reading kinds.
void RunSerializationCallbackCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state);
void RunScriptArrayCommand(const ScriptFieldCommand& command, ScriptFieldRunState& state);
// The reading kinds' callback handler (nothing while cloning) for the converting read.
ScriptFieldHandler GetConvertingReadCallbackHandler();

// Rows in table order, each kind supplying its handlers for a native type.
template <class TransferT> struct ValueRowHandlers
{
    // T is the native type laid over the managed one. Array and buffer alignment follow from its
    // size: int16_t is 2 bytes and aligns after its data, int32_t is 4 and does not.
    template <class T, bool AlignAfter, bool Fixed> static ScriptFieldTypeEntry Row(ScriptValueRow row)
    {
        ScriptFieldTypeEntry e;
        e.klass = GetScriptValueRowClass(row);
        e.single = &SingleValue<TransferT, T, AlignAfter>;
        e.array = &ArrayValues<TransferT, T, (sizeof(T) < 4)>;
        // C# allows fixed-size buffers of primitive numeric types, bool and char, and those are
        // the rows that set Fixed; the rest get null.
        e.fixedBuffer = Fixed ? &FixedBufferValues<TransferT, T, (sizeof(T) < 4)> : nullptr;
        e.metaFlags = GetScriptValueRowMetaFlags(row);
        return e;
    }

    template <class N> static ScriptFieldTypeEntry Wrapped(ScriptValueRow row)
    {
        ScriptFieldTypeEntry e;
        e.klass = GetScriptValueRowClass(row);
        e.single = &WrappedValue<TransferT, N>;
        e.array = &WrappedArray<TransferT, N>;
        return e;
    }

    // Starts from an empty list and adds the rows in a fixed order. Boolean and Byte share the
    // uint8_t handlers, and Char and UInt16 the uint16_t ones; such rows are told apart by the
    // class and meta flags looked up for each row.
    static void AddRows(ScriptFieldCommandTable& table)
    {
        table.rows.clear_dealloc();
        auto add = [&](const ScriptFieldTypeEntry& e) { AddScriptFieldTypeEntry(table, e); };
        add(Row<int32_t, false, true>(kScriptRowInt32));
        add(Row<uint8_t, true, true>(kScriptRowBoolean));
        add(Row<float, false, true>(kScriptRowSingle));
        // Strings and styles fill their entries by hand, as their handlers take no native type
        // parameter and they have no fixed buffer.
        ScriptFieldTypeEntry string;
        string.klass = GetScriptValueRowClass(kScriptRowString);
        string.single = &StringValue<TransferT>;
        string.array = &StringArray<TransferT>;
        add(string);
        add(Row<Vector3f, false, false>(kScriptRowVector3));
        add(Row<ScriptInt3Value, false, false>(kScriptRowVector3Int));
        add(Row<Vector2f, false, false>(kScriptRowVector2));
        add(Row<ScriptInt2Value, false, false>(kScriptRowVector2Int));
        add(Row<ScriptQuaternionValue, false, false>(kScriptRowQuaternion));
        add(Row<ColorRGBAf, false, false>(kScriptRowColor));
        add(Row<AABB, false, false>(kScriptRowBounds));
        add(Row<ScriptBoundsIntValue, false, false>(kScriptRowBoundsInt));
        add(Row<uint8_t, true, true>(kScriptRowByte));
        add(Row<int16_t, true, true>(kScriptRowInt16));
        add(Row<int64_t, false, true>(kScriptRowInt64));
        add(Row<uint16_t, true, true>(kScriptRowChar));
        add(Row<Vector4f, false, false>(kScriptRowVector4));
        add(Row<Rectf, false, false>(kScriptRowRect));
        add(Row<ScriptRectIntValue, false, false>(kScriptRowRectInt));
        add(Row<Matrix4x4f, false, false>(kScriptRowMatrix4x4));
        add(Row<ColorRGBA32, false, false>(kScriptRowColor32));
        add(Row<ScriptLayerMaskValue, false, false>(kScriptRowLayerMask));
        add(Row<ScriptPropertyNameValue, false, false>(kScriptRowPropertyName));
        add(Wrapped<AnimationCurve>(kScriptRowAnimationCurve));
        add(Wrapped<Gradient>(kScriptRowGradient));
        add(Wrapped<ScriptRectOffsetValue>(kScriptRowRectOffset));
        add(Row<int8_t, true, true>(kScriptRowSByte));
        add(Row<uint16_t, true, true>(kScriptRowUInt16));
        add(Row<uint32_t, false, true>(kScriptRowUInt32));
        add(Row<uint64_t, false, true>(kScriptRowUInt64));
        add(Row<double, false, true>(kScriptRowDouble));
        ScriptFieldTypeEntry style;
        style.klass = GetScriptValueRowClass(kScriptRowGUIStyle);
        style.single = &GUIStyleValue<TransferT>;
        style.array = &GUIStyleArray<TransferT>;
        add(style);
    }
};
} // namespace script_fields

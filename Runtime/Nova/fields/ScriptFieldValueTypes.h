#pragma once
// Stored forms of the managed value types that have a native serialized form
// but no engine class of their own (integer vectors, integer rectangles and
// bounds, property names, layer masks, object references of script fields),
// and the managed classes of the built-in rows in table order.
#include <cstring>

#include "Runtime/Nova/fields/ScriptFieldCommands.h"
#include "engine/transfer/AllTransfers.h"

struct ScriptInt2Value
{
    int32_t x, y;
};
struct ScriptInt3Value
{
    int32_t x, y, z;
};
struct ScriptBoundsIntValue
{
    ScriptInt3Value position, size;
};
struct ScriptRectIntValue
{
    int32_t x, y, width, height;
};
// Script quaternions are written in flow style, unlike the engine's own.
struct ScriptQuaternionValue
{
    float x, y, z, w;
};
struct ScriptPropertyNameValue
{
    int32_t id;
};
// The native value behind a managed rectangle offset.
struct ScriptRectOffsetValue
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
struct ScriptLayerMaskValue
{
    uint32_t bits;
};
// An object reference as script fields store it; the converting read accepts
// any stored reference type under "PPtr<$>".
struct ScriptPPtrValue
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};

template <> inline constexpr uint32_t kSerializeExtraMeta<ScriptInt2Value> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<ScriptInt3Value> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<ScriptQuaternionValue> = kTransferUsingFlowMappingStyle;

ORVEX_VALUE_TRAITS(ScriptInt2Value, "int2_storage")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
}

ORVEX_VALUE_TRAITS(ScriptInt3Value, "int3_storage")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
}

ORVEX_VALUE_TRAITS(ScriptQuaternionValue, "Quaternionf")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

ORVEX_VALUE_TRAITS(ScriptBoundsIntValue, "BoundsInt")
{
    transfer.Transfer(data.position, "m_Position");
    transfer.Transfer(data.size, "m_Size");
}

ORVEX_VALUE_TRAITS(ScriptRectIntValue, "RectInt")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.height, "height");
}

// A property name is stored as its 32-bit id under the string type name.
ORVEX_VALUE_TRAITS(ScriptPropertyNameValue, "string")
{
    transfer.Transfer(data.id, "id");
    transfer.Align();
}

ORVEX_VALUE_TRAITS(ScriptRectOffsetValue, "RectOffset")
{
    transfer.Transfer(data.left, "m_Left");
    transfer.Transfer(data.right, "m_Right");
    transfer.Transfer(data.top, "m_Top");
    transfer.Transfer(data.bottom, "m_Bottom");
}

ORVEX_VALUE_TRAITS(ScriptLayerMaskValue, "BitField")
{
    transfer.SetVersion(2);
    transfer.Transfer(data.bits, "m_Bits", 0x400001);
    // Version 1 stored 16 bits; bit 5 then also stood for bits 16 and up.
    if (transfer.IsStoredVersion(1) && (data.bits & 0x20))
        data.bits |= 0xFFFF0000u;
}

// The built-in rows in table order.
enum ScriptValueRow
{
    kScriptRowInt32,
    kScriptRowBoolean,
    kScriptRowSingle,
    kScriptRowString,
    kScriptRowVector3,
    kScriptRowVector3Int,
    kScriptRowVector2,
    kScriptRowVector2Int,
    kScriptRowQuaternion,
    kScriptRowColor,
    kScriptRowBounds,
    kScriptRowBoundsInt,
    kScriptRowByte,
    kScriptRowInt16,
    kScriptRowInt64,
    kScriptRowChar,
    kScriptRowVector4,
    kScriptRowRect,
    kScriptRowRectInt,
    kScriptRowMatrix4x4,
    kScriptRowColor32,
    kScriptRowLayerMask,
    kScriptRowPropertyName,
    kScriptRowAnimationCurve,
    kScriptRowGradient,
    kScriptRowRectOffset,
    kScriptRowSByte,
    kScriptRowUInt16,
    kScriptRowUInt32,
    kScriptRowUInt64,
    kScriptRowDouble,
    kScriptRowCount
};

// The managed class of a row (null when the runtime lacks it).
ScriptingClassPtr GetScriptValueRowClass(ScriptValueRow row);
// Row meta flags: a boolean stored as a byte, a character stored as 16 bits.
TransferMetaFlags GetScriptValueRowMetaFlags(ScriptValueRow row);

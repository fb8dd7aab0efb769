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

// A GUI style field. The style's record belongs to the immediate-mode GUI
// module; this is its stored form, in the module's field order, which the
// module copies to and from the record behind the managed style.
struct ScriptTexturePPtrValue
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
struct ScriptFontPPtrValue
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<Font>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
struct ScriptGUIStyleStateValue
{
    ScriptTexturePPtrValue background;
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};
constexpr int32_t kScriptGUIStyleStateCount = 8;
struct ScriptGUIStyleValue
{
    CoreString name{kMemTempAlloc};
    ScriptGUIStyleStateValue states[kScriptGUIStyleStateCount];
    ScriptRectOffsetValue border, margin, padding, overflow;
    ScriptFontPPtrValue font;
    int32_t fontSize = 0, fontStyle = 0, alignment = 0;
    bool wordWrap = false, richText = true;
    int32_t textClipping = 0, imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f, fixedHeight = 0.0f;
    bool stretchWidth = true, stretchHeight = false;
};

ORVEX_VALUE_TRAITS(ScriptGUIStyleStateValue, "GUIStyleState")
{
    transfer.Transfer(data.background, "m_Background");
    transfer.Transfer(data.textColor, "m_TextColor");
}

ORVEX_VALUE_TRAITS(ScriptGUIStyleValue, "GUIStyle")
{
    static const char* const kStateNames[kScriptGUIStyleStateCount] = {
        "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    transfer.Transfer(data.name, "m_Name");
    for (int32_t i = 0; i < kScriptGUIStyleStateCount; ++i)
        transfer.Transfer(data.states[i], kStateNames[i]);
    transfer.Transfer(data.border, "m_Border");
    transfer.Transfer(data.margin, "m_Margin");
    transfer.Transfer(data.padding, "m_Padding");
    transfer.Transfer(data.overflow, "m_Overflow");
    transfer.Transfer(data.font, "m_Font");
    transfer.Transfer(data.fontSize, "m_FontSize");
    transfer.Transfer(data.fontStyle, "m_FontStyle");
    transfer.Transfer(data.alignment, "m_Alignment");
    transfer.Transfer(data.wordWrap, "m_WordWrap");
    transfer.Transfer(data.richText, "m_RichText");
    transfer.Align();
    transfer.Transfer(data.textClipping, "m_TextClipping");
    transfer.Transfer(data.imagePosition, "m_ImagePosition");
    transfer.Transfer(data.contentOffset, "m_ContentOffset", 0x200000);
    transfer.Transfer(data.fixedWidth, "m_FixedWidth");
    transfer.Transfer(data.fixedHeight, "m_FixedHeight");
    transfer.Transfer(data.stretchWidth, "m_StretchWidth");
    transfer.Transfer(data.stretchHeight, "m_StretchHeight");
    transfer.Align();
}

// How a stored style reaches the record behind a managed style; the GUI
// module fills it in when it registers. Without it styles store their
// defaults and reads are dropped.
struct ScriptGUIStyleAccess
{
    bool (*get)(ScriptingObjectPtr style, ScriptGUIStyleValue& out) = nullptr;
    bool (*set)(ScriptingObjectPtr style, const ScriptGUIStyleValue& in) = nullptr;
};
ScriptGUIStyleAccess& GetScriptGUIStyleAccess();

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
    // The managed GUI style, by the class the GUI module answers.
    kScriptRowGUIStyle,
    kScriptRowCount
};

// The managed class of a row (null when the runtime lacks it).
ScriptingClassPtr GetScriptValueRowClass(ScriptValueRow row);
// Row meta flags: a boolean stored as a byte, a character stored as 16 bits.
TransferMetaFlags GetScriptValueRowMetaFlags(ScriptValueRow row);

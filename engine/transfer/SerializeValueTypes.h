/*
 * Defines how small value types are broken down into named fields, so that a transfer kind sees a
 * tree of structures ending in basic values. The math, hash and GUID types get specialisations of
 * SerializeTraits, while the structures declared at the end carry their own Transfer member. The
 * same body runs for reading and writing, so its field names and their order are the stored
 * format. Separate constants per type tell the transfer kinds which nodes carry an extra meta flag
 * and which types may be read as one block of memory.
 */
#pragma once
// Stored forms of the shared value types, the same under every transfer kind:
// vectors, quaternions, matrices, rectangles, bounds, colours, hashes, GUIDs,
// layer masks and out-of-file data references.
#include <type_traits>

#include "engine/core/hash/Hash128.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/core/text/Guid.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

// Ends with the head of the out-of-class Transfer definition, so the braces that follow a use
// become its body, with `data` and `transfer` as the parameter names. It stays defined after this
// header.
#define ORVEX_VALUE_TRAITS(Type, Name)                                                                                 \
    template <> struct SerializeTraits<Type>                                                                           \
    {                                                                                                                  \
        static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;                                  \
        static const char* GetTypeString() { return Name; }                                                            \
        template <class TransferFunction> static void Transfer(Type& data, TransferFunction& transfer);                \
    };                                                                                                                 \
    template <class TransferFunction> void SerializeTraits<Type>::Transfer(Type& data, TransferFunction& transfer)

// Types without a line here keep the default of 0. That includes ColorRGBA32, although it shares
// its type name with ColorRGBAf.
template <> inline constexpr uint32_t kSerializeExtraMeta<Vector2f> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<Vector3f> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<Vector4f> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<ColorRGBAf> = kTransferUsingFlowMappingStyle;

// Only floats, stored in the order they are declared (the Transfer bodies
// below): the memory is the stored form.
#define ORVEX_VALUE_ONE_RUN(Type, FloatCount)                                                                          \
    static_assert(sizeof(Type) == (FloatCount) * sizeof(float) && std::is_trivially_copyable_v<Type>);                 \
    template <> inline constexpr bool kSerializeAsOneRun<Type> = true;
// The assertion checks size and copyability (two floats, 8 bytes, for Vector2f) but cannot check
// order. Reordering the members or the Transfer calls of a listed type would make the block read
// disagree with the field-by-field one. Rectf and AABB are not listed and go field by field.
ORVEX_VALUE_ONE_RUN(Vector2f, 2)
ORVEX_VALUE_ONE_RUN(Vector3f, 3)
ORVEX_VALUE_ONE_RUN(Vector4f, 4)
ORVEX_VALUE_ONE_RUN(Quaternionf, 4)
ORVEX_VALUE_ONE_RUN(ColorRGBAf, 4)
#undef ORVEX_VALUE_ONE_RUN

ORVEX_VALUE_TRAITS(Vector2f, "Vector2f")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
}

ORVEX_VALUE_TRAITS(Vector3f, "Vector3f")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
}

ORVEX_VALUE_TRAITS(Vector4f, "Vector4f")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

ORVEX_VALUE_TRAITS(Quaternionf, "Quaternionf")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

ORVEX_VALUE_TRAITS(Rectf, "Rectf")
{
    // No later line asks for the stored version, so the same four fields are requested whatever
    // version the data has.
    transfer.SetVersion(2);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.height, "height");
}

ORVEX_VALUE_TRAITS(AABB, "AABB")
{
    transfer.Transfer(data.m_Center, "m_Center");
    transfer.Transfer(data.m_Extent, "m_Extent");
}

ORVEX_VALUE_TRAITS(ColorRGBAf, "ColorRGBA")
{
    transfer.Transfer(data.r, "r", kHideInEditorMask);
    transfer.Transfer(data.g, "g", kHideInEditorMask);
    transfer.Transfer(data.b, "b", kHideInEditorMask);
    transfer.Transfer(data.a, "a", kHideInEditorMask);
}

// The 8-bit colour shares the float colour's type name; version 2 tells them apart.
ORVEX_VALUE_TRAITS(ColorRGBA32, "ColorRGBA")
{
    transfer.SetVersion(2);
    uint32_t rgba;
    // Packs the four bytes from r onward into one integer, because the colour is stored as a
    // single field. Bytes 11 22 33 44 (hex) become 0x44332211 on a little-endian machine.
    memcpy(&rgba, &data.r, 4);
    // Kept so that the colour survives a read that finds no usable "rgba" field.
    uint32_t before = rgba;
    transfer.Transfer(rgba, "rgba", kHideInEditorMask);
    // Compiled for the converting read alone, as other kinds need not offer ConvertEndianess. That
    // read swaps integers from a file of the other byte order, which is wrong for packed bytes:
    // stored 11 22 33 44 arrives as 44 33 22 11 in memory, and the second swap restores it.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // The bytes keep their stored order in a big-endian file.
        if (transfer.DidReadLastField() && transfer.ConvertEndianess())
            ConvertingReadTransfer::SwapBytes(rgba);
        if (!transfer.DidReadLastField())
            rgba = before;
    }
    memcpy(&data.r, &rgba, 4);
}

ORVEX_VALUE_TRAITS(Matrix4x4f, "Matrix4x4f")
{
    // Names read as row, then column. For "e12", row 1 and column 2 give name index 1 * 4 + 2 = 6
    // and memory index 1 + 2 * 4 = 9.
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    // Stored row by row; kept column-major in memory.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            transfer.Transfer(data.m_Data[row + col * 4], kNames[row * 4 + col]);
}

ORVEX_VALUE_TRAITS(Hash128, "Hash128")
{
    static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
                                           "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
                                           "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    // Each byte is a field of its own, so a change of byte order between file and machine leaves
    // the hash as it is.
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(data.hashData.bytes[i], kNames[i]);
}

ORVEX_VALUE_TRAITS(Guid, "GUID")
{
    transfer.Transfer(data.data[0], "data[0]");
    transfer.Transfer(data.data[1], "data[1]");
    transfer.Transfer(data.data[2], "data[2]");
    transfer.Transfer(data.data[3], "data[3]");
}

// A layer mask. Version 1 stored 16 bits; bit 5 then stood for "everything
// from bit 16 upward" as well.
struct BitField
{
    uint32_t m_Bits = 0;
    // This member and Transfer are all the type needs: the general SerializeTraits template
    // forwards to them.
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Has to come before the version test below. ReferenceRemapTransfer starts a structure at
        // version 1 and compares against the last version set, so without this call a mere
        // reference visit would widen the live mask.
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
        // Tested after the transfer, since it looks at the loaded bits. A version 1 mask of 0x0021
        // has bit 5 set and becomes 0xFFFF0021, while 0x0011 stays as it is.
        if (transfer.IsStoredVersion(1) && (m_Bits & 0x20))
            m_Bits |= 0xFFFF0000u;
    }
};

// A byte range of a file next to the serialized file.
struct StreamingInfo
{
    // Offset and size are 32-bit, so a range has to start below 4 GiB. A default record describes
    // zero bytes.
    uint32_t offset = 0;
    uint32_t size = 0;
    CoreString path;
    static const char* GetTypeString() { return "StreamingInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};

// A GUID with a 64-bit id (asset references by GUID).
struct GuidAndLocalID
{
    Guid first;
    int64_t second = 0;
    // The generic type name goes with the field names "first" and "second"; all three are part of
    // the stored form, so renaming the struct is harmless to data but changing these strings is
    // not.
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

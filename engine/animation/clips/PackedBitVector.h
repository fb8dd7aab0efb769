#pragma once
// Bit-packed number lists of compressed rotation curves: unsigned integers of
// a common bit size, floats quantised over their range, and unit quaternions
// in 32 bits (the largest component dropped and rebuilt from the others).
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Quaternion.h"

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemAnimation);
    uint8_t m_BitSize = 0;

    void Pack(const uint32_t* values, uint32_t count);
    // false when the stored bits cannot hold the items.
    bool Unpack(dynamic_array<uint32_t>& out) const;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemAnimation);
    uint8_t m_BitSize = 0;

    void Pack(const float* values, uint32_t count, int bitSize);
    bool Unpack(dynamic_array<float>& out) const;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemAnimation);

    void Pack(const Quaternionf* values, uint32_t count);
    bool Unpack(dynamic_array<Quaternionf>& out) const;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

template <class TransferFunction> void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction> void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction> void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}

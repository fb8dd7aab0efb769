#pragma once
// The animated values of one evaluation laid out by a value table (each
// entry's type picks the array, its index the place in it): a value array of
// positions, rotations, scales, floats, ints and bools in one block with the
// defaults of each kind, the mask of which values are defined (no flags for
// bools: they are never masked), the weights a mixer accumulates per value,
// the value tables themselves, and the copies between them.
#include <cstdint>

#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

struct alignas(8) ValueArrayMask
{
    BlobArray<bool> m_PositionValues;
    BlobArray<bool> m_QuaternionValues;
    BlobArray<bool> m_ScaleValues;
    BlobArray<bool> m_FloatValues;
    BlobArray<bool> m_IntValues;
};

// Per value, the sum of the weights a mixer added (for an int the largest
// weight seen). The ints come before the floats here, unlike in the mask.
struct alignas(8) ValueArrayWeight
{
    BlobArray<float> m_PositionValues;
    BlobArray<float> m_QuaternionValues;
    BlobArray<float> m_ScaleValues;
    BlobArray<float> m_IntValues;
    BlobArray<float> m_FloatValues;
};

// `count` entries of `type`, entry i with id 0 and index i.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, anivex::memory::Allocator& allocator);
// A copy of the first `count` entries of `source` (no more than it has).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                            anivex::memory::Allocator& allocator);
// The first entry of that id; -1 for a null or empty table or an absent id.
inline int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    return FindValueIndexByID(constant, id);
}

// One block (alignment 64): positions (0, 0, 0, 0), rotations identity,
// scales (1, 1, 1, 0), floats, ints and bools 0. Types 6, 7 and 8 count as
// positions, rotations and scales, 1 as floats, 3 as ints, 4 and 9 as bools;
// other types are not counted.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// The table's floats alone (all 0) in one block; every other kind empty.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// Frees the one block of a value array; null does nothing.
void DestroyValueArray(ValueArray* values, anivex::memory::Allocator& allocator);
// The same counts without bools, every flag false; a header and one block
// of flags for the five arrays.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyValueArrayMask(ValueArrayMask* mask, anivex::memory::Allocator& allocator);
// The mask's counts, every weight 0; a header and one block of weights.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyValueArrayWeight(ValueArrayWeight* weights, anivex::memory::Allocator& allocator);
void ClearValueArrayWeight(ValueArrayWeight& weights);
// The entries (when present) and the header; null does nothing.
void DestroyValueArrayConstant(ValueArrayConstant* constant, anivex::memory::Allocator& allocator);

void ClearValueArrayMask(ValueArrayMask& mask);
// Each kind: the first min(source, destination) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// The five flag arrays, as many as the destination holds (and the source has).
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);

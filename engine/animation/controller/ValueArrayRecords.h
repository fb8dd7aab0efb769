#pragma once
// The animated values of one evaluation laid out by a value table (each
// entry's type picks the array, its index the place in it): a value array of
// positions, rotations, scales, floats, ints and bools in one block with the
// defaults of each kind, the mask of which values are defined (no flags for
// bools: they are never masked), and the copies between them.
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

// One block (alignment 64): positions (0, 0, 0, 0), rotations identity,
// scales (1, 1, 1, 0), floats, ints and bools 0. Types 6, 7 and 8 count as
// positions, rotations and scales, 1 as floats, 3 as ints, 4 and 9 as bools;
// other types are not counted.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// Frees the one block of a value array; null does nothing.
void DestroyValueArray(ValueArray* values, anivex::memory::Allocator& allocator);
// The same counts without bools, every flag false; a header and one block
// of flags for the five arrays.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyValueArrayMask(ValueArrayMask* mask, anivex::memory::Allocator& allocator);
// The entries (when present) and the header; null does nothing.
void DestroyValueArrayConstant(ValueArrayConstant* constant, anivex::memory::Allocator& allocator);

void ClearValueArrayMask(ValueArrayMask& mask);
// Each kind: the first min(source, destination) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// The five flag arrays, as many as the destination holds (and the source has).
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);

/*
 * Builds, clears, copies and frees the value records that animation blending works on: values,
 * per-value weights and per-value flags, all sized from a table of typed entries. A creator first
 * tallies the table by type, then reserves memory and splits it into one array per type. Value
 * arrays live in a single allocation together with their record, while weights, masks and tables
 * keep their payload in a second one, so each of those has its own destroy function. Weight and
 * mask records have no array for bools. The copy functions pair entries by position within a type
 * and stop at the shorter side.
 */
#include "engine/animation/controller/ValueArrayRecords.h"

#include <algorithm>
#include <cstring>
#include <new>

using anivex::memory::Allocator;

namespace
{
// Array lengths per storage type, not per table type: triggers are counted in bools because both
// are stored as bool.
struct Counts
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// An entry whose type has no case here, such as the kValueNone entries that
// CloneValueArrayConstant starts from, adds nothing and so gets no storage.
Counts CountByType(const ValueArrayConstant& constant)
{
    Counts c;
    for (const ValueConstant& v : constant.m_ValueArray)
        switch (v.m_Type)
        {
        case kValuePosition:
            ++c.positions;
            break;
        case kValueQuaternion:
            ++c.quaternions;
            break;
        case kValueScale:
            ++c.scales;
            break;
        case kValueFloat:
            ++c.floats;
            break;
        case kValueInt:
            ++c.ints;
            break;
        case kValueBool:
        case kValueTrigger:
            ++c.bools;
            break;
        default:
            break;
        }
    return c;
}

// Upper bound on what one Carve call takes from a block: the elements plus one alignment's worth
// of padding, since the previous array may end at any offset. Three floats give 4 * 3 + 4 = 16
// bytes. An empty array needs nothing because Carve returns before allocating.
template <typename T> size_t Room(uint32_t count)
{
    return count == 0 ? 0 : sizeof(T) * count + alignof(T);
}

// Carves `count` values of `fill` from the block (none and a null pointer
// for 0).
template <typename T> void Carve(Allocator& block, BlobArray<T>& array, uint32_t count, const T& fill)
{
    array.count = count;
    array.data.Set(nullptr);
    if (count == 0)
        return;
    T* p = static_cast<T*>(block.Allocate(sizeof(T) * count, alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T(fill);
    array.data.Set(p);
}

// Entries of the destination past the shorter length keep their old values. The copy is bytewise,
// so T must be trivially copyable.
template <typename T> void CopyFirst(const BlobArray<T>& source, BlobArray<T>& destination)
{
    const uint32_t n = std::min(source.count, destination.count);
    if (n != 0)
        std::memcpy(destination.begin(), source.begin(), sizeof(T) * n);
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant& constant, Allocator& allocator)
{
    const Counts c = CountByType(constant);
    // This sum must name every array carved below with the same element type and count, as the
    // in-place block has no other room. An array added to the record needs a term here as well as
    // a Carve call.
    const size_t bytes = sizeof(ValueArray) + alignof(ValueArray) + Room<float3>(c.positions) +
                         Room<float4>(c.quaternions) + Room<float3>(c.scales) + Room<float>(c.floats) +
                         Room<int32_t>(c.ints) + Room<bool>(c.bools);
    void* memory = allocator.Allocate(bytes, 64);
    if (memory == nullptr)
        return nullptr;
    anivex::memory::InPlaceAllocator block(memory, bytes);
    ValueArray* v = new (block.Allocate(sizeof(ValueArray), alignof(ValueArray))) ValueArray();
    // Fresh values are a neutral pose: zero position, identity rotation (w = 1) and unit scale.
    Carve(block, v->m_PositionValues, c.positions, float3{0, 0, 0, 0});
    Carve(block, v->m_QuaternionValues, c.quaternions, float4{0, 0, 0, 1});
    Carve(block, v->m_ScaleValues, c.scales, float3{1, 1, 1, 0});
    Carve(block, v->m_FloatValues, c.floats, 0.0f);
    Carve(block, v->m_IntValues, c.ints, int32_t(0));
    Carve(block, v->m_BoolValues, c.bools, false);
    return v;
}

// Carves the floats alone; the other arrays stay as the ValueArray constructor leaves them,
// whatever the table counts for them.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, Allocator& allocator)
{
    const Counts c = CountByType(constant);
    const size_t bytes = sizeof(ValueArray) + alignof(ValueArray) + Room<float>(c.floats);
    void* memory = allocator.Allocate(bytes, 64);
    if (memory == nullptr)
        return nullptr;
    anivex::memory::InPlaceAllocator block(memory, bytes);
    ValueArray* v = new (block.Allocate(sizeof(ValueArray), alignof(ValueArray))) ValueArray();
    Carve(block, v->m_FloatValues, c.floats, 0.0f);
    return v;
}

// Makes a table of `count` entries of one type, numbered 0 to count - 1 in their last member.
// Record and entries are separate allocations, and with count 0 only the record exists.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, Allocator& allocator)
{
    ValueArrayConstant* constant = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    if (count == 0)
        return constant;
    ValueConstant* entries = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, 4));
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) ValueConstant{0, type, i};
    constant->m_ValueArray.count = count;
    constant->m_ValueArray.data.Set(entries);
    return constant;
}

ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, Allocator& allocator)
{
    // Asking for more than the source holds yields the whole source: 8 requested from 5 entries
    // gives 5.
    count = std::min(count, source.m_ValueArray.count);
    // The kValueNone entries are placeholders, overwritten in full by the copy below.
    ValueArrayConstant* constant = CreateValueArrayConstant(kValueNone, count, allocator);
    if (count != 0)
        std::memcpy(constant->m_ValueArray.begin(), source.m_ValueArray.begin(), sizeof(ValueConstant) * count);
    return constant;
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, Allocator& allocator)
{
    const Counts c = CountByType(constant);
    ValueArrayWeight* w = new (allocator.Allocate(sizeof(ValueArrayWeight), 8)) ValueArrayWeight();
    const uint32_t total = c.positions + c.quaternions + c.scales + c.ints + c.floats;
    float* block = total != 0 ? static_cast<float*>(allocator.Allocate(sizeof(float) * total, 4)) : nullptr;
    // With nothing to weigh, or no memory for it, the record is returned with its arrays as
    // constructed.
    if (block == nullptr)
        return w;
    std::fill(block, block + total, 0.0f);
    float* at = block;
    // Hands out consecutive runs of the block. With 2 positions, no quaternions and 3 scales,
    // positions start at 0, quaternions get null and scales start at 2.
    auto place = [&](BlobArray<float>& array, uint32_t count)
    {
        array.count = count;
        array.data.Set(count != 0 ? at : nullptr);
        at += count;
    };
    place(w->m_PositionValues, c.positions);
    place(w->m_QuaternionValues, c.quaternions);
    place(w->m_ScaleValues, c.scales);
    place(w->m_IntValues, c.ints);
    place(w->m_FloatValues, c.floats);
    return w;
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, Allocator& allocator)
{
    // The list below must follow the order of the place calls in CreateValueArrayWeight, ints
    // before floats. Only the first non-empty array in that order holds the address that was
    // allocated; with 4 ints and 2 floats, that is the int array.
    if (weights == nullptr)
        return;
    // One block for the five arrays, starting at the first that has any.
    for (BlobArray<float>* a : {&weights->m_PositionValues, &weights->m_QuaternionValues, &weights->m_ScaleValues,
                                &weights->m_IntValues, &weights->m_FloatValues})
        if (a->count != 0)
        {
            allocator.Deallocate(a->begin());
            break;
        }
    allocator.Deallocate(weights);
}

void ClearValueArrayWeight(ValueArrayWeight& weights)
{
    for (BlobArray<float>* a : {&weights.m_PositionValues, &weights.m_QuaternionValues, &weights.m_ScaleValues,
                                &weights.m_IntValues, &weights.m_FloatValues})
        std::fill(a->begin(), a->end(), 0.0f);
}

// All flags start false, meaning no value is defined yet. Floats are placed before ints here, the
// reverse of the weights.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, Allocator& allocator)
{
    const Counts c = CountByType(constant);
    ValueArrayMask* mask = new (allocator.Allocate(sizeof(ValueArrayMask), 8)) ValueArrayMask();
    const uint32_t total = c.positions + c.quaternions + c.scales + c.floats + c.ints;
    bool* flags = total != 0 ? static_cast<bool*>(allocator.Allocate(total, 1)) : nullptr;
    if (flags != nullptr)
        std::memset(flags, 0, total);
    bool* at = flags;
    auto place = [&](BlobArray<bool>& array, uint32_t count)
    {
        // If the flags could not be allocated, every count becomes 0, so loops over the mask do
        // nothing instead of following a null pointer.
        array.count = flags != nullptr ? count : 0;
        array.data.Set(flags != nullptr && count != 0 ? at : nullptr);
        if (flags != nullptr)
            at += count;
    };
    place(mask->m_PositionValues, c.positions);
    place(mask->m_QuaternionValues, c.quaternions);
    place(mask->m_ScaleValues, c.scales);
    place(mask->m_FloatValues, c.floats);
    place(mask->m_IntValues, c.ints);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, Allocator& allocator)
{
    // The order of this list must match the place calls in CreateValueArrayMask, floats before
    // ints, or the address freed could lie in the middle of the block.
    if (mask == nullptr)
        return;
    // The flags of all five arrays are one block, starting at the first
    // array that has any.
    for (BlobArray<bool>* a : {&mask->m_PositionValues, &mask->m_QuaternionValues, &mask->m_ScaleValues,
                               &mask->m_FloatValues, &mask->m_IntValues})
        if (a->count != 0)
        {
            allocator.Deallocate(a->begin());
            break;
        }
    allocator.Deallocate(mask);
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entries go first, because their address is read from the record freed after them.
    if (constant->m_ValueArray.count != 0)
        allocator.Deallocate(constant->m_ValueArray.begin());
    allocator.Deallocate(constant);
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    for (BlobArray<bool>* a : {&mask.m_PositionValues, &mask.m_QuaternionValues, &mask.m_ScaleValues,
                               &mask.m_FloatValues, &mask.m_IntValues})
        std::fill(a->begin(), a->end(), false);
}

// Meant for arrays laid out by the same table: float 3 goes to float 3 whatever entry it belongs
// to. Between different tables the index-map copies are needed.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyFirst(source.m_PositionValues, destination.m_PositionValues);
    CopyFirst(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyFirst(source.m_ScaleValues, destination.m_ScaleValues);
    CopyFirst(source.m_FloatValues, destination.m_FloatValues);
    CopyFirst(source.m_IntValues, destination.m_IntValues);
    CopyFirst(source.m_BoolValues, destination.m_BoolValues);
}

void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyFirst(source.m_PositionValues, destination.m_PositionValues);
    CopyFirst(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyFirst(source.m_ScaleValues, destination.m_ScaleValues);
    CopyFirst(source.m_FloatValues, destination.m_FloatValues);
    CopyFirst(source.m_IntValues, destination.m_IntValues);
}

/*
 * Turns a clip's flat array of sampled curve floats into typed values (positions, rotations,
 * scales, object references, floats) and moves such values to and from skeleton poses. Slot maps
 * link a value index to its first curve; a missing or unusable slot falls back to the defaults.
 * The reading loops are templates that decide where a value comes from and hand it to a `put`
 * functor, which either stores it with its mask flag or adds it to a weighted sum. Delta readers
 * use the same slot maps on a clip's start, stop and reference constants. Pose functions then copy
 * values into bone transforms, or back, by per-bone slots.
 */
#include "engine/animation/clips/ClipValueReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/controller/ValueArrayBlend.h"

namespace
{
// Per rotation order, the signs of the two products that make up each
// component of the quaternion.
struct RotationOrderSigns
{
    // `a` scales the first product of a component and `b` the second, so a component is a *
    // product1 + b * product2 in EulerToQuaternion. Only the signs differ between rotation orders;
    // the products of sines and cosines are shared.
    float4 a, b;
};
// Indexed by the rotation order, 0 to 5. Example with x = y = 90 and z = 0 degrees: order 0 has
// b.z = -1 and gives z = -0.5, while order 2 has b.z = 1 and gives z = 0.5.
constexpr RotationOrderSigns kRotationOrders[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// No filter lets everything through, but a filter shorter than the value array rejects the indices
// past its end. The member pointer picks which kind's flags are tested, so one function serves all
// filtered kinds except the floats of EachFloat, which tests inline.
bool Passes(const ValueArrayMask* filter, const BlobArray<bool> ValueArrayMask::*kind, uint32_t i)
{
    if (filter == nullptr)
        return true;
    const BlobArray<bool>& flags = filter->*kind;
    return i < flags.count && flags[i];
}

// Whether `n` curves from `slot` lie inside the sampled values.
bool Sampled(const ClipOutput& clip, int32_t slot, int32_t n)
{
    // The sum is taken in 64 bits so a large slot cannot overflow. With 10 sampled values and n =
    // 3, slot 7 fits (7, 8, 9) and slot 8 does not.
    return slot >= 0 && clip.values != nullptr && int64_t(slot) + n <= clip.count;
}

// A missing map reads as -1 for any index, which Sampled and DeltaReader::Has reject as "no
// curve". The index is not bounded here, so a map that is given must have an entry for each value
// index the callers loop over.
int32_t SlotAt(const int16_t* slots, uint32_t i)
{
    return slots != nullptr ? slots[i] : -1;
}

// Does no range check: callers first ask Sampled for three curves from `slot`. The fourth lane is
// padding and is set to zero.
float3 Vector3At(const float* v, int32_t slot)
{
    return float3{v[slot], v[slot + 1], v[slot + 2], 0.f};
}

// Without a table each rotation uses order 0. Entries outside 0 to 5 are also taken as 0, later,
// by EulerToQuaternion.
int32_t OrderAt(const ClipValueSlots& slots, uint32_t i)
{
    return slots.rotationOrders != nullptr ? slots.rotationOrders[i] : 0;
}

// The four components are separate curves, so interpolating them does not keep unit length; the
// result is normalised here. Samples (0, 0, 0, 2) have squared length 4, are scaled by 0.5 and
// give (0, 0, 0, 1).
float4 QuaternionFromSamples(const float* v, int32_t slot)
{
    const float x = v[slot], y = v[slot + 1], z = v[slot + 2], w = v[slot + 3];
    const float lengthSquared = x * x + y * y + z * z + w * w;
    // Written as a negated "greater than" so that a NaN length also takes this branch. Near-zero
    // samples would otherwise divide by zero, so both cases yield the identity rotation.
    if (!(lengthSquared > 1e-30f))
        return float4{0, 0, 0, 1};
    const float inverse = 1.f / std::sqrt(lengthSquared);
    return float4{x * inverse, y * inverse, z * inverse, w * inverse};
}

// The entry of the object-reference table a sampled value names, when it
// names one.
bool ObjectReferenceAt(const ClipValueSlots& slots, float sampled, int32_t& id)
{
    // Converting a negative, NaN or too large float to uint32_t is undefined in C++, so the range
    // is tested before the cast. The negated form makes NaN fail the first test.
    if (!(sampled >= 0.f) || !(sampled < 4294967296.f) || slots.objectReferences == nullptr)
        return false;
    // The fraction is dropped, so a sampled 2.7 names entry 2.
    const uint32_t entry = uint32_t(sampled);
    if (entry >= slots.objectReferenceCount || slots.objectReferenceStride < sizeof(int32_t))
        return false;
    // The stride may be larger than an id and need not keep entries aligned, so the first bytes of
    // the entry are copied rather than read through an int32_t pointer. `id` is written only when
    // the function returns true.
    std::memcpy(&id, static_cast<const uint8_t*>(slots.objectReferences) + size_t(entry) * slots.objectReferenceStride,
                sizeof id);
    return true;
}

// The readers' rule, one kind at a time: value i from the clip where it
// samples the value (flag true), else the default where there is one (flag
// `defaultFlag`). Each value read goes to put(i, value, flag); the value is
// null where neither gives one. `count` bounds i; with `single` only value
// `only` is read, else only the values the filter (when given) passes.
template <class Put>
void EachPositionOrScale(BlobArray<bool> ValueArrayMask::*maskKind, const int16_t* map, const BlobArray<float3>& given,
                         uint32_t count, const ClipOutput& clip, bool defaultFlag, const ValueArrayMask* filter,
                         uint32_t only, bool single, Put&& put)
{
    // With `single` the loop body runs at most once: for only = 5 and count = 8 it handles 5 and
    // stops at 6. An `only` at or past `count` reads nothing.
    for (uint32_t i = single ? only : 0; i < count && (!single || i == only); ++i)
    {
        // A value the filter rejects gets no put call at all, so the receiver keeps both its old
        // value and its old flag. In single mode the filter is not consulted.
        if (!single && !Passes(filter, maskKind, i))
            continue;
        const int32_t slot = SlotAt(map, i);
        if (Sampled(clip, slot, 3))
        {
            // The pointer given to `put` refers to this local, so a functor must copy the value
            // during the call and not keep the pointer.
            const float3 v = Vector3At(clip.values, slot);
            put(i, &v, true);
        }
        else
            put(i, i < given.count ? &given[i] : nullptr, defaultFlag);
    }
}

template <class Put>
void EachQuaternion(const BlobArray<float4>& given, uint32_t count, const ClipOutput& clip, const ClipValueSlots& slots,
                    bool defaultFlag, const ValueArrayMask* filter, uint32_t only, bool single, Put&& put)
{
    for (uint32_t i = single ? only : 0; i < count && (!single || i == only); ++i)
    {
        if (!single && !Passes(filter, &ValueArrayMask::m_QuaternionValues, i))
            continue;
        // A rotation may be sampled as four quaternion curves or three Euler curves. The
        // quaternion is tried first, so it wins where both are present.
        const int32_t q = SlotAt(slots.quaternions, i);
        const int32_t e = SlotAt(slots.eulers, i);
        float4 v;
        if (Sampled(clip, q, 4))
            v = QuaternionFromSamples(clip.values, q);
        else if (Sampled(clip, e, 3))
            v = EulerToQuaternion(Vector3At(clip.values, e), OrderAt(slots, i));
        else
        {
            // Defaults are passed on as they are; only sampled quaternions go through
            // normalisation.
            put(i, i < given.count ? &given[i] : nullptr, defaultFlag);
            continue;
        }
        put(i, &v, true);
    }
}

// Ints are object references: a sampled value names an entry of the clip's
// object table. Not filtered.
template <class Put>
void EachObjectReference(const BlobArray<int32_t>& given, uint32_t count, const ClipOutput& clip,
                         const ClipValueSlots& slots, bool defaultFlag, Put&& put)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t slot = SlotAt(slots.ints, i);
        int32_t id = 0;
        // Being sampled is not enough: the value must also name a valid table entry. A sample of
        // -1, or an entry past the table's end, falls through to the default just like a missing
        // curve.
        if (Sampled(clip, slot, 1) && ObjectReferenceAt(slots, clip.values[slot], id))
            put(i, &id, true);
        else
            put(i, i < given.count ? &given[i] : nullptr, defaultFlag);
    }
}

// The floats, the hot kind: the arrays' addresses and bounds are taken once
// (a flag written through a bool may alias anything, and would have them
// read again per value).
template <class Put>
void EachFloat(const BlobArray<float>& defaults, uint32_t n, const ClipOutput& clip, const ClipValueSlots& slots,
               bool defaultFlag, const ValueArrayMask* filter, Put&& put)
{
    // With nothing to write, return before any array address is taken.
    if (n == 0)
        return;
    // With a filter, its flags and their count are kept apart, so the loop can tell "no filter"
    // (everything passes) from "filter with too few flags" (the rest is rejected).
    const bool* passes = filter != nullptr ? filter->m_FloatValues.begin() : nullptr;
    const uint32_t passCount = filter != nullptr ? filter->m_FloatValues.count : 0;
    const uint32_t givenCount = std::min(n, defaults.count);
    const float* given = givenCount != 0 ? defaults.begin() : nullptr;
    const float* sampled = clip.values;
    // A missing sample array becomes a count of zero, so the one comparison in the loop covers
    // both the null and the range test.
    const int64_t sampledCount = sampled != nullptr ? clip.count : 0;
    const int16_t* map = slots.floats;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (filter != nullptr && !(i < passCount && passes[i]))
            continue;
        const int32_t slot = map != nullptr ? map[i] : -1;
        // The value is passed by its address inside the sample array, so no local copy is needed
        // as in the vector and quaternion loops.
        if (slot >= 0 && int64_t(slot) + 1 <= sampledCount)
            put(i, sampled + slot, true);
        else
            put(i, i < givenCount ? given + i : nullptr, defaultFlag);
    }
}

// A put that stores into a record and its mask: a value read replaces the
// record's, and the mask takes the flag.
template <class T> auto Store(BlobArray<T>& values, BlobArray<bool>& flags)
{
    // The functor keeps raw addresses, so both arrays must stay in place while it is in use. It
    // does not bound `into`; the readers ensure this by looping to the output array's own count.
    T* into = values.begin();
    bool* marks = flags.begin();
    const uint32_t markCount = flags.count;
    return [into, marks, markCount](uint32_t i, const T* v, bool flag)
    {
        // A null value leaves the record's old value alone, yet the flag below is still written. A
        // value with neither curve nor default thus keeps its content and takes `defaultFlag`.
        if (v != nullptr)
            into[i] = *v;
        if (i < markCount)
            marks[i] = flag;
    };
}

// A put that adds a value read with its flag set into a mixer's sum by
// weight w (the weighted add's step); `count` bounds the sum's arrays.
template <class T> auto AddInto(BlobArray<T>& sum, BlobArray<bool>& defined, BlobArray<float>& weights, float w)
{
    T* into = sum.begin();
    bool* marks = defined.begin();
    float* weight = weights.begin();
    // The smallest of the three counts, because one step touches the sum, its flag and its
    // accumulated weight at the same index.
    const uint32_t count = std::min(std::min(sum.count, defined.count), weights.count);
    return [into, marks, weight, count, w](uint32_t i, const T* v, bool flag)
    {
        // Values whose flag is false add neither value nor weight. With defaultFlag false, then,
        // only values the clip really samples reach the sum; with true, the defaults are mixed in
        // as well.
        if (flag && v != nullptr && i < count)
            valueblend::WeightedAddStep(*v, into[i], marks[i], weight[i], w);
    };
}

// Positions and scales are both float3 arrays, so the member pointers choose the kind. `kind`,
// `maskKind` and `map` must name the same kind, as nothing here checks that they agree.
void ReadPositionsOrScales(BlobArray<float3> ValueArray::*kind, BlobArray<bool> ValueArrayMask::*maskKind,
                           const int16_t* map, const ValueArray& defaults, const ClipOutput& clip, ValueArray& out,
                           ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter, uint32_t only,
                           bool single)
{
    // The output array's count sets the range, so defaults may be shorter: indices past their end
    // are offered to Store as null.
    BlobArray<float3>& values = out.*kind;
    EachPositionOrScale(maskKind, map, defaults.*kind, values.count, clip, defaultFlag, filter, only, single,
                        Store(values, mask.*maskKind));
}

void ReadQuaternions(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, ValueArray& out,
                     ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter, uint32_t only, bool single)
{
    EachQuaternion(defaults.m_QuaternionValues, out.m_QuaternionValues.count, clip, slots, defaultFlag, filter, only,
                   single, Store(out.m_QuaternionValues, mask.m_QuaternionValues));
}

void ReadFloats(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, ValueArray& out,
                ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter)
{
    EachFloat(defaults.m_FloatValues, out.m_FloatValues.count, clip, slots, defaultFlag, filter,
              Store(out.m_FloatValues, mask.m_FloatValues));
}

// The delta entries of one curve group: start, stop and reference (the
// start without a reference pose).
struct DeltaReader
{
    // Held by reference, so the constant must outlive the reader. The callers create the reader as
    // a local or temporary for one call.
    const ClipMuscleConstant& constant;
    // The delta counterpart of Sampled, and the only range check: Start, Stop, Vector and
    // Quaternion index directly and need it to have passed for the same slot and width.
    bool Has(int32_t slot, int32_t n) const
    {
        return slot >= 0 && int64_t(slot) + n <= constant.m_ValueArrayDelta.count;
    }
    float Start(int32_t k) const { return constant.m_ValueArrayDelta[uint32_t(k)].m_Start; }
    float Stop(int32_t k) const { return constant.m_ValueArrayDelta[uint32_t(k)].m_Stop; }
    float Reference(int32_t k) const
    {
        const BlobArray<float>& pose = constant.m_ValueArrayReferencePose;
        // The fallback is decided per curve, not per pose: with 2 reference entries, curve 1 reads
        // the pose and curve 2 reads its start value. A vector can therefore mix both sources.
        return pose.count > 0 && uint32_t(k) < pose.count ? pose[uint32_t(k)] : Start(k);
    }
    // Taking the getter as a member pointer lets the same assembly code build the start, stop and
    // reference vectors.
    float3 Vector(float (DeltaReader::*read)(int32_t) const, int32_t slot) const
    {
        return float3{(this->*read)(slot), (this->*read)(slot + 1), (this->*read)(slot + 2), 0.f};
    }
    // The components are taken as stored, without the normalisation that sampled quaternions get.
    float4 Quaternion(float (DeltaReader::*read)(int32_t) const, int32_t slot) const
    {
        return float4{(this->*read)(slot), (this->*read)(slot + 1), (this->*read)(slot + 2), (this->*read)(slot + 3)};
    }
};

// Fills the three records together, so an index is either written in all of them or in none.
// Values that are filtered out or have no delta curves keep what the caller put there.
void DeltaVectors(const DeltaReader& d, BlobArray<float3> ValueArray::*kind, BlobArray<bool> ValueArrayMask::*maskKind,
                  const int16_t* map, const ValueArrayMask& filter, ValueArray& start, ValueArray& stop,
                  ValueArray& reference)
{
    const uint32_t count = std::min({(start.*kind).count, (stop.*kind).count, (reference.*kind).count});
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t slot = SlotAt(map, i);
        if (!Passes(&filter, maskKind, i) || !d.Has(slot, 3))
            continue;
        (start.*kind)[i] = d.Vector(&DeltaReader::Start, slot);
        (stop.*kind)[i] = d.Vector(&DeltaReader::Stop, slot);
        (reference.*kind)[i] = d.Vector(&DeltaReader::Reference, slot);
    }
}

void DeltaFloats(const DeltaReader& d, const ClipValueSlots& slots, const ValueArrayMask& filter, ValueArray& start,
                 ValueArray& stop, ValueArray& reference)
{
    // The three records may differ in size; stopping at the shortest keeps all three writes in
    // range.
    const uint32_t count =
        std::min({start.m_FloatValues.count, stop.m_FloatValues.count, reference.m_FloatValues.count});
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t slot = SlotAt(slots.floats, i);
        if (!Passes(&filter, &ValueArrayMask::m_FloatValues, i) || !d.Has(slot, 1))
            continue;
        start.m_FloatValues[i] = d.Start(slot);
        stop.m_FloatValues[i] = d.Stop(slot);
        reference.m_FloatValues[i] = d.Reference(slot);
    }
}

// The sentinel for "no value" is tested apart from the count, so a bone without the slot is told
// by the marker and a stray index by the range.
template <typename T> bool InRange(const BlobArray<T>& array, uint32_t index)
{
    return index != kNoBoneValue && index < array.count;
}

// One bone's transform from the values, or the default where a slot is none.
void BoneFromValues(const ValueArray& values, const BoneValueSlots& slot, const xform& fallback, xform& out)
{
    // The three parts fall back separately: a bone with only a rotation slot takes its rotation
    // from the values and its translation and scale from the fallback.
    out.t = InRange(values.m_PositionValues, slot.position) ? values.m_PositionValues[slot.position] : fallback.t;
    out.q =
        InRange(values.m_QuaternionValues, slot.quaternion) ? values.m_QuaternionValues[slot.quaternion] : fallback.q;
    out.s = InRange(values.m_ScaleValues, slot.scale) ? values.m_ScaleValues[slot.scale] : fallback.s;
}

// The reverse of BoneFromValues. A part without a valid slot is dropped, and the record's entry is
// not touched.
void ValuesFromBone(const xform& x, const BoneValueSlots& slot, ValueArray& out)
{
    if (InRange(out.m_PositionValues, slot.position))
        out.m_PositionValues[slot.position] = x.t;
    if (InRange(out.m_QuaternionValues, slot.quaternion))
        out.m_QuaternionValues[slot.quaternion] = x.q;
    if (InRange(out.m_ScaleValues, slot.scale))
        out.m_ScaleValues[slot.scale] = x.s;
}

// The bone's parent chain below `stopBone`, parents first, as far as the
// skeleton's size allows (a damaged parent table cannot loop).
template <typename Visit>
void VisitChain(const Skeleton& skeleton, int32_t bone, int32_t stopBone, uint32_t depth, Visit visit)
{
    // Ends the climb at the root (negative parent), at `stopBone`, which itself is not visited, or
    // at an index outside the skeleton. If `stopBone` is not an ancestor, the climb goes on to the
    // root. The depth test ends a cyclic chain after m_Count + 1 visits.
    if (bone < 0 || bone == stopBone || uint32_t(bone) >= skeleton.m_Count || depth > skeleton.m_Count)
        return;
    // Recursing before the visit gives the parents-first order. For the chain 5, 3, 1 with
    // stopBone 1, bone 3 is visited and then bone 5.
    VisitChain(skeleton, skeleton.m_Node.Get()[bone].m_ParentId, stopBone, depth + 1, visit);
    visit(uint32_t(bone));
}
} // namespace

float4 EulerToQuaternion(const float3& degrees, int32_t order)
{
    const RotationOrderSigns& signs = kRotationOrders[order >= 0 && order < 6 ? order : 0];
    // Pi / 360 converts degrees to radians and halves the angle in one step, as quaternions use
    // half angles. For 90 degrees about x, hx is about 0.785 and the result is about (0.707, 0, 0,
    // 0.707).
    constexpr float kHalfRadiansPerDegree = 3.14159265358979f / 360.f;
    const float hx = degrees.x * kHalfRadiansPerDegree, hy = degrees.y * kHalfRadiansPerDegree,
                hz = degrees.z * kHalfRadiansPerDegree;
    const float cx = std::cos(hx), cy = std::cos(hy), cz = std::cos(hz);
    const float sx = std::sin(hx), sy = std::sin(hy), sz = std::sin(hz);
    return float4{
        signs.a.x * sx * cy * cz + signs.b.x * cx * sy * sz, signs.a.y * sx * cy * sz + signs.b.y * cx * sy * cz,
        signs.a.z * cx * cy * sz + signs.b.z * sx * sy * cz, signs.a.w * cx * cy * cz + signs.b.w * sx * sy * sz};
}

// Reads all five kinds into `out` and `mask`. Object references ignore the filter, so they are
// written even where the filter limits the other kinds.
void ReadClipValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, ValueArray& out,
                    ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter)
{
    ReadPositionsOrScales(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues, slots.positions, defaults,
                          clip, out, mask, defaultFlag, filter, 0, false);
    ReadQuaternions(defaults, clip, slots, out, mask, defaultFlag, filter, 0, false);
    ReadPositionsOrScales(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, slots.scales, defaults, clip, out,
                          mask, defaultFlag, filter, 0, false);
    EachObjectReference(defaults.m_IntValues, out.m_IntValues.count, clip, slots, defaultFlag,
                        Store(out.m_IntValues, mask.m_IntValues));
    ReadFloats(defaults, clip, slots, out, mask, defaultFlag, filter);
}

// Works like ReadClipValues without a filter, but adds straight into the running sum, with no
// intermediate record. The sum's array sizes bound the loops, and `defaultFlag` decides whether
// unsampled values contribute their defaults.
void AddClipValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, bool defaultFlag,
                   float w, ValueArray& sum, ValueArrayMask& sumMask, ValueArrayWeight& weights)
{
    EachPositionOrScale(&ValueArrayMask::m_PositionValues, slots.positions, defaults.m_PositionValues,
                        sum.m_PositionValues.count, clip, defaultFlag, nullptr, 0, false,
                        AddInto(sum.m_PositionValues, sumMask.m_PositionValues, weights.m_PositionValues, w));
    EachQuaternion(defaults.m_QuaternionValues, sum.m_QuaternionValues.count, clip, slots, defaultFlag, nullptr, 0,
                   false, AddInto(sum.m_QuaternionValues, sumMask.m_QuaternionValues, weights.m_QuaternionValues, w));
    EachPositionOrScale(&ValueArrayMask::m_ScaleValues, slots.scales, defaults.m_ScaleValues, sum.m_ScaleValues.count,
                        clip, defaultFlag, nullptr, 0, false,
                        AddInto(sum.m_ScaleValues, sumMask.m_ScaleValues, weights.m_ScaleValues, w));
    EachObjectReference(defaults.m_IntValues, sum.m_IntValues.count, clip, slots, defaultFlag,
                        AddInto(sum.m_IntValues, sumMask.m_IntValues, weights.m_IntValues, w));
    EachFloat(defaults.m_FloatValues, sum.m_FloatValues.count, clip, slots, defaultFlag, nullptr,
              AddInto(sum.m_FloatValues, sumMask.m_FloatValues, weights.m_FloatValues, w));
}

void ReadClipFloatValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots,
                         ValueArray& out, ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter)
{
    ReadFloats(defaults, clip, slots, out, mask, defaultFlag, filter);
}

void ReadClipTransformValues(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                             const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots,
                             ValueArray& out, ValueArrayMask& mask, bool defaultFlag)
{
    // The sign is tested before the cast because -1 would become 4294967295. A negative index
    // skips that part, and one past the output's count reads nothing.
    if (positionIndex >= 0)
        ReadPositionsOrScales(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues, slots.positions,
                              defaults, clip, out, mask, defaultFlag, nullptr, uint32_t(positionIndex), true);
    if (quaternionIndex >= 0)
        ReadQuaternions(defaults, clip, slots, out, mask, defaultFlag, nullptr, uint32_t(quaternionIndex), true);
    if (scaleIndex >= 0)
        ReadPositionsOrScales(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, slots.scales, defaults, clip,
                              out, mask, defaultFlag, nullptr, uint32_t(scaleIndex), true);
}

void ReadClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueSlots& slots, const ValueArrayMask& filter,
                         ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    const DeltaReader d{constant};
    DeltaVectors(d, &ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues, slots.positions, filter, start,
                 stop, reference);
    // Rotations are handled here rather than in DeltaVectors because they can come from either of
    // two curve layouts, with the same quaternion-first choice as in EachQuaternion.
    const uint32_t count =
        std::min({start.m_QuaternionValues.count, stop.m_QuaternionValues.count, reference.m_QuaternionValues.count});
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!Passes(&filter, &ValueArrayMask::m_QuaternionValues, i))
            continue;
        const int32_t q = SlotAt(slots.quaternions, i);
        const int32_t e = SlotAt(slots.eulers, i);
        if (d.Has(q, 4))
        {
            start.m_QuaternionValues[i] = d.Quaternion(&DeltaReader::Start, q);
            stop.m_QuaternionValues[i] = d.Quaternion(&DeltaReader::Stop, q);
            reference.m_QuaternionValues[i] = d.Quaternion(&DeltaReader::Reference, q);
        }
        else if (d.Has(e, 3))
        {
            // One order serves start, stop and reference, so the three rotations are converted
            // alike and stay comparable.
            const int32_t order = OrderAt(slots, i);
            start.m_QuaternionValues[i] = EulerToQuaternion(d.Vector(&DeltaReader::Start, e), order);
            stop.m_QuaternionValues[i] = EulerToQuaternion(d.Vector(&DeltaReader::Stop, e), order);
            reference.m_QuaternionValues[i] = EulerToQuaternion(d.Vector(&DeltaReader::Reference, e), order);
        }
    }
    DeltaVectors(d, &ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, slots.scales, filter, start, stop,
                 reference);
    DeltaFloats(d, slots, filter, start, stop, reference);
}

void ReadClipDeltaFloatValues(const ClipMuscleConstant& constant, const ClipValueSlots& slots,
                              const ValueArrayMask& filter, ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    DeltaFloats(DeltaReader{constant}, slots, filter, start, stop, reference);
}

void ReadClipDeltaTransform(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                            const ClipMuscleConstant& constant, const ValueArrayMask& filter,
                            const ClipValueSlots& slots, xform& start, xform& stop, xform& reference)
{
    const DeltaReader d{constant};
    start = stop = reference = xform();
    // Scale is set to one explicitly, so a transform without scale curves, or with its scale
    // filtered out, comes back unscaled in all three outputs.
    start.s = stop.s = reference.s = float3{1, 1, 1, 1};
    // Joins the "no such value" test with the filter test; the sign check must come first, before
    // the index is cast to unsigned. Unlike ReadClipTransformValues, this path does honour a
    // filter.
    auto passes = [&filter](const BlobArray<bool> ValueArrayMask::*kind, int32_t i)
    { return i >= 0 && Passes(&filter, kind, uint32_t(i)); };
    if (passes(&ValueArrayMask::m_PositionValues, positionIndex))
        if (const int32_t slot = SlotAt(slots.positions, uint32_t(positionIndex)); d.Has(slot, 3))
        {
            start.t = d.Vector(&DeltaReader::Start, slot);
            stop.t = d.Vector(&DeltaReader::Stop, slot);
            reference.t = d.Vector(&DeltaReader::Reference, slot);
        }
    if (passes(&ValueArrayMask::m_QuaternionValues, quaternionIndex))
    {
        const int32_t q = SlotAt(slots.quaternions, uint32_t(quaternionIndex));
        const int32_t e = SlotAt(slots.eulers, uint32_t(quaternionIndex));
        if (d.Has(q, 4))
        {
            start.q = d.Quaternion(&DeltaReader::Start, q);
            stop.q = d.Quaternion(&DeltaReader::Stop, q);
            reference.q = d.Quaternion(&DeltaReader::Reference, q);
        }
        else if (d.Has(e, 3))
        {
            const int32_t order = OrderAt(slots, uint32_t(quaternionIndex));
            start.q = EulerToQuaternion(d.Vector(&DeltaReader::Start, e), order);
            stop.q = EulerToQuaternion(d.Vector(&DeltaReader::Stop, e), order);
            reference.q = EulerToQuaternion(d.Vector(&DeltaReader::Reference, e), order);
        }
    }
    if (passes(&ValueArrayMask::m_ScaleValues, scaleIndex))
        if (const int32_t slot = SlotAt(slots.scales, uint32_t(scaleIndex)); d.Has(slot, 3))
        {
            start.s = d.Vector(&DeltaReader::Start, slot);
            stop.s = d.Vector(&DeltaReader::Stop, slot);
            reference.s = d.Vector(&DeltaReader::Reference, slot);
        }
}

void WriteSkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                 const BoneValueSlots* slots, SkeletonPose& out, const int32_t* humanBoneMap,
                                 int32_t firstBone)
{
    // Bounds the bones by the skeleton and both poses. `slots`, and `humanBoneMap` when given,
    // carry no count and must cover this range.
    const uint32_t count = std::min({skeleton.m_Count, defaultPose.m_Count, out.m_Count});
    // A negative firstBone starts at 0. With a human bone map, only bones mapped to -1 are
    // written; the others keep what `out` already holds.
    for (uint32_t bone = firstBone > 0 ? uint32_t(firstBone) : 0; bone < count; ++bone)
        if (humanBoneMap == nullptr || humanBoneMap[bone] == -1)
            BoneFromValues(values, slots[bone], defaultPose.m_X.Get()[bone], out.m_X.Get()[bone]);
}

void WriteBoneChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                              const BoneValueSlots* slots, uint32_t slotCount, const int32_t* boneToSlot,
                              SkeletonPose& out, int32_t bone, int32_t stopBone)
{
    VisitChain(skeleton, bone, stopBone, 0,
               [&](uint32_t b)
               {
                   const int32_t c = boneToSlot[b];
                   // The slot table and the default pose are indexed by `c`, the output by
                   // skeleton bone `b`. If boneToSlot[12] is 4, bone 12 is built from slots[4] and
                   // default transform 4. A bone without a usable slot is left as it was, and the
                   // chain goes on.
                   if (c < 0 || uint32_t(c) >= slotCount || uint32_t(c) >= defaultPose.m_Count || b >= out.m_Count)
                       return;
                   BoneFromValues(values, slots[c], defaultPose.m_X.Get()[c], out.m_X.Get()[b]);
               });
}

void WriteValuesFromBoneChain(const Skeleton& skeleton, const SkeletonPose& pose, const BoneValueSlots* slots,
                              uint32_t slotCount, const int32_t* boneToSlot, ValueArray& out, int32_t bone,
                              int32_t stopBone)
{
    // Parents come first, so if two bones' slots name the same value, the one nearer `bone` is
    // written last and stays.
    VisitChain(skeleton, bone, stopBone, 0,
               [&](uint32_t b)
               {
                   const int32_t c = boneToSlot[b];
                   if (c >= 0 && uint32_t(c) < slotCount && b < pose.m_Count)
                       ValuesFromBone(pose.m_X.Get()[b], slots[c], out);
               });
}

void WriteValuesFromSkeletonPose(uint32_t boneCount, const SkeletonPose& pose, const BoneValueSlots* slots,
                                 ValueArray& out)
{
    // Here bones and slots share one index, with no mapping table. `boneCount` must not exceed the
    // slot table's size, while a shorter pose simply ends the loop early.
    for (uint32_t bone = 0; bone < boneCount && bone < pose.m_Count; ++bone)
        ValuesFromBone(pose.m_X.Get()[bone], slots[bone], out);
}

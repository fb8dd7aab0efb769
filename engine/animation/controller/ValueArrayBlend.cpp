/*
 * Combines arrays of animated values (positions, rotations, scales, floats, ints) value by value,
 * under flags that say which values are given. For a mix, the weighted add runs once per source
 * and carries sums, flags and weights along; the defaults step then reads those flags and weights
 * to finish the sums. Layer blending stacks a result on what lower layers left, and the reference
 * and difference steps edit values in place. Most operations come for whole arrays, for floats
 * alone and for one transform; the whole-array forms hand their floats to the float form. Indices
 * past an array's end are skipped.
 */
#include "engine/animation/controller/ValueArrayBlend.h"

#include <algorithm>

using namespace valueblend;
using xmath::Of;
using xmath::To3;
using xmath::To4;

namespace
{
// The five flag arrays of a mask, in their order.
struct FlagArrays
{
    // Borrowed pointers into the mask, so the mask must outlive this record. begin and end let a
    // range-for visit the five arrays.
    BlobArray<bool>* arrays[5];
    BlobArray<bool>** begin() { return arrays; }
    BlobArray<bool>** end() { return arrays + 5; }
};
// The mask has no flags for bools, so whatever walks these arrays leaves bool and trigger values
// out.
FlagArrays Flags(ValueArrayMask& mask)
{
    return {{&mask.m_PositionValues, &mask.m_QuaternionValues, &mask.m_ScaleValues, &mask.m_FloatValues,
             &mask.m_IntValues}};
}

// An index past the end reads as false, so a mask shorter than its values leaves the remaining
// values out instead of reading beyond its memory: with 3 flags, index 5 gives false.
bool Flag(const BlobArray<bool>& flags, uint32_t i)
{
    return i < flags.count && flags[i];
}

// A write past the end is dropped, which lets callers pass a transform's indices without checking
// them against each array first.
void SetFlag(BlobArray<bool>& flags, uint32_t i, bool value)
{
    if (i < flags.count)
        flags[i] = value;
}

// Merges over the shared length only; destination flags beyond the source keep their value. Source
// {1,0} into destination {0,0,1} gives {1,0,1}.
void Or(const BlobArray<bool>& source, BlobArray<bool>& destination)
{
    const uint32_t n = std::min(source.count, destination.count);
    for (uint32_t i = 0; i < n; ++i)
        destination[i] = destination[i] || source[i];
}

// Destination flags beyond the source's end are left as they were, not cleared: source {1,0} into
// destination {1,1,1} gives {1,0,1}.
void And(const BlobArray<bool>& source, BlobArray<bool>& destination)
{
    const uint32_t n = std::min(source.count, destination.count);
    for (uint32_t i = 0; i < n; ++i)
        destination[i] = destination[i] && source[i];
}

// Copies the shared leading part; a longer destination keeps its tail and a longer source is cut
// off.
template <class T> void CopyFirst(const BlobArray<T>& source, BlobArray<T>& destination)
{
    std::copy_n(source.begin(), std::min(source.count, destination.count), destination.begin());
}

template <class T> void CopyMasked(const BlobArray<T>& source, BlobArray<T>& destination, const BlobArray<bool>& mask)
{
    // The mask's count is not part of the bound, because Flag already answers false past the
    // mask's end.
    const uint32_t n = std::min(source.count, destination.count);
    for (uint32_t i = 0; i < n; ++i)
        if (Flag(mask, i))
            destination[i] = source[i];
}

// Serves values and flags alike. Both arrays must hold index i, otherwise the destination keeps
// what it had.
template <class T> void CopyOne(const BlobArray<T>& source, BlobArray<T>& destination, uint32_t i)
{
    if (i < source.count && i < destination.count)
        destination[i] = source[i];
}

// Copies the value of source entry `from` to destination entry `to` when both
// entries exist, have one type of the copied kinds and index into their arrays.
void CopyEntry(const ValueArrayConstant& sourceConstant, const ValueArray& source,
               const ValueArrayConstant& destinationConstant, ValueArray& destination, int32_t from, uint32_t to)
{
    // The sign is tested before the cast, since a negative `from` is how a map says that an entry
    // has no source.
    if (from < 0 || uint32_t(from) >= sourceConstant.m_ValueArray.count || to >= destinationConstant.m_ValueArray.count)
        return;
    const ValueConstant& s = sourceConstant.m_ValueArray[uint32_t(from)];
    const ValueConstant& d = destinationConstant.m_ValueArray[to];
    // Types must match exactly. A trigger is not copied to a bool even though both live in the
    // bool array.
    if (s.m_Type != d.m_Type)
        return;
    // An entry's position in the constant is not its position in the values: m_Index counts within
    // the array of its own type. If source entry 3 is a float with index 1 and its destination
    // entry has index 0, float 1 goes to float 0.
    auto copy = [&](const auto& in, auto& out)
    {
        if (s.m_Index < in.count && d.m_Index < out.count)
            out[d.m_Index] = in[s.m_Index];
    };
    switch (s.m_Type)
    {
    case kValueFloat:
        copy(source.m_FloatValues, destination.m_FloatValues);
        break;
    case kValueInt:
        copy(source.m_IntValues, destination.m_IntValues);
        break;
    case kValueBool:
    case kValueTrigger:
        copy(source.m_BoolValues, destination.m_BoolValues);
        break;
    case kValuePosition:
        copy(source.m_PositionValues, destination.m_PositionValues);
        break;
    case kValueQuaternion:
        copy(source.m_QuaternionValues, destination.m_QuaternionValues);
        break;
    case kValueScale:
        copy(source.m_ScaleValues, destination.m_ScaleValues);
        break;
    // A type not listed above copies nothing and leaves the destination as it was.
    default:
        break;
    }
}

// ---- the per-kind steps, each over value i of its arrays

// Weighted add of value i of one kind.
template <class T>
void WeightedAddOne(const BlobArray<T>& source, const BlobArray<bool>& sourceMask, BlobArray<T>& output,
                    BlobArray<bool>& outputMask, BlobArray<float>& weights, uint32_t i, float w)
{
    // All five arrays must cover i and the source must give the value. Otherwise sum, flag and
    // weight all stay untouched, so a source that lacks a value has no influence on its final
    // weight.
    if (i >= output.count || i >= source.count || i >= weights.count || !Flag(sourceMask, i) || i >= outputMask.count)
        return;
    WeightedAddStep(source[i], output[i], outputMask[i], weights[i], w);
}

// WeightedAddOne over every value, the counts that bound it taken once. The
// arrays' addresses are taken once too: a flag written through a bool may
// alias anything, and would have every array's address read again per value.
template <class T>
void WeightedAddKind(const BlobArray<T>& source, const BlobArray<bool>& sourceMask, BlobArray<T>& output,
                     BlobArray<bool>& outputMask, BlobArray<float>& weights, float w)
{
    // The source mask's count belongs in this bound because the loop reads its flags directly, not
    // through Flag, and so has no other guard against a short mask.
    const uint32_t n = std::min(
        std::min(std::min(output.count, source.count), std::min(weights.count, outputMask.count)), sourceMask.count);
    // Returns before any address is taken, so an empty array is never asked for its first element.
    if (n == 0)
        return;
    const T* in = source.begin();
    const bool* given = sourceMask.begin();
    T* sum = output.begin();
    bool* defined = outputMask.begin();
    float* weight = weights.begin();
    // The sum, the flag and the weight of a value go to the step by reference; together they are
    // the running state that the next source continues from.
    for (uint32_t i = 0; i < n; ++i)
        if (given[i])
            WeightedAddStep(in[i], sum[i], defined[i], weight[i], w);
}

void WeightedAddInts(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output,
                     ValueArrayMask& outputMask, ValueArrayWeight& weights, float w)
{
    // The source mask is left out of this bound because Flag covers a short one. The other four
    // arrays are indexed directly and must each hold i.
    const uint32_t n = std::min(
        {output.m_IntValues.count, source.m_IntValues.count, weights.m_IntValues.count, outputMask.m_IntValues.count});
    for (uint32_t i = 0; i < n; ++i)
        if (Flag(sourceMask.m_IntValues, i))
            WeightedAddStep(source.m_IntValues[i], output.m_IntValues[i], outputMask.m_IntValues[i],
                            weights.m_IntValues[i], w);
}

// Finishes one accumulated value. Values whose output flag is unset are left alone, so whatever
// the output held there stays.
template <class T, class Fill>
void AddDefaultsOne(const BlobArray<T>* defaults, const BlobArray<bool>& outputMask, const BlobArray<float>& weights,
                    BlobArray<T>& output, uint32_t i, Fill&& fill)
{
    if (i >= output.count || !Flag(outputMask, i))
        return;
    // A default is handed over only together with a real weight. Without either one the fill gets
    // null and does only what it does to a bare sum; the weight of 1 is then just a placeholder
    // where no weight exists.
    const bool withDefault = defaults != nullptr && i < defaults->count && i < weights.count;
    output[i] = fill(output[i], withDefault ? &(*defaults)[i] : nullptr, i < weights.count ? weights[i] : 1.0f);
}

// AddDefaultsOne over every value, the counts that bound it taken once.
template <class T, class Fill>
void AddDefaultsKind(const BlobArray<T>* defaults, const BlobArray<bool>& outputMask, const BlobArray<float>& weights,
                     BlobArray<T>& output, Fill&& fill)
{
    const uint32_t n = std::min(output.count, outputMask.count);
    if (n == 0)
        return;
    // Splits the values into ranges so that the loop needs no further bounds. With 10 outputs and
    // flags, 6 defaults and 8 weights: values 0 to 5 get a default and their weight, 6 and 7 no
    // default but their weight, 8 and 9 no default and weight 1.
    const uint32_t withDefault = defaults != nullptr ? std::min(std::min(n, defaults->count), weights.count) : 0;
    const uint32_t weighed = std::min(n, weights.count);
    // Either pointer stays null when its range is empty; the loop's comparisons against
    // withDefault and weighed then keep it from being used.
    const T* fallback = withDefault != 0 ? defaults->begin() : nullptr;
    const float* weight = weighed != 0 ? weights.begin() : nullptr;
    const bool* defined = outputMask.begin();
    T* sum = output.begin();
    for (uint32_t i = 0; i < n; ++i)
        if (defined[i])
            sum[i] = fill(sum[i], i < withDefault ? fallback + i : nullptr, i < weighed ? weight[i] : 1.0f);
}

// Used for positions and scales alike. Without a default the sum is returned unchanged.
auto VectorDefault()
{
    return [](const float3& sum, const float3* fallback, float weight)
    { return fallback ? To3(AddDefaultVector(Of(sum), weight, Of(*fallback))) : sum; };
}
// Unlike the other kinds, a rotation is changed even without a default: a weighted sum of
// quaternions is generally not of unit length, so it is normalized in both cases.
auto RotationDefault()
{
    return [](const float4& sum, const float4* fallback, float weight)
    {
        const xmath::V4 q = fallback ? AddDefaultRotation(Of(sum), weight, Of(*fallback)) : Of(sum);
        return To4(xmath::Normalize(q));
    };
}
// The float counterpart: a null default returns the sum as it is, which is why
// FloatValuesAddDefaults may return early without defaults.
auto FloatDefault()
{
    return [](float sum, const float* fallback, float weight)
    { return fallback ? AddDefaultFloat(sum, weight, *fallback) : sum; };
}

// Blends one value of a layer onto what lies below it and marks the result as set. The blend
// function decides how; this one only chooses its lower operand.
template <class T, class Blend>
void BlendLayerOne(const BlobArray<T>& base, const BlobArray<T>& layer, const BlobArray<bool>& layerMask,
                   BlobArray<T>& output, BlobArray<bool>& outputMask, uint32_t i, Blend&& blend)
{
    if (i >= layer.count || !Flag(layerMask, i) || i >= output.count)
        return;
    // A set output flag means a lower layer already wrote this value, so the new layer goes on top
    // of that result. Otherwise it starts from the base. Of two layers that both give value i, the
    // first blends with base[i] and the second with output[i].
    const bool below = Flag(outputMask, i);
    // With neither a lower result nor a base value there is nothing to blend onto, so the value
    // and its flag stay as they are.
    if (!below && i >= base.count)
        return;
    output[i] = blend(below ? output[i] : base[i], layer[i]);
    // Must follow the choice of operand above: set any earlier, the flag would make the first
    // layer blend with whatever the output happened to hold instead of the base.
    SetFlag(outputMask, i, true);
}

// Loops over the layer's count alone, as BlendLayerOne checks the other arrays for each value. The
// blend is passed on without forwarding because every value uses it again.
template <class T, class Blend>
void BlendLayerKind(const BlobArray<T>& base, const BlobArray<T>& layer, const BlobArray<bool>& layerMask,
                    BlobArray<T>& output, BlobArray<bool>& outputMask, Blend&& blend)
{
    for (uint32_t i = 0; i < layer.count; ++i)
        BlendLayerOne(base, layer, layerMask, output, outputMask, i, blend);
}

// Captures the mode and weight by value, so the returned function stays usable after this call's
// parameters are gone.
auto VectorLayer(bool additive, float w)
{
    return [=](const float3& base, const float3& layer) { return To3(LayerVector(Of(base), Of(layer), additive, w)); };
}
auto RotationLayer(bool additive, float w)
{
    return [=](const float4& base, const float4& layer)
    { return To4(LayerRotation(Of(base), Of(layer), additive, w)); };
}
auto FloatLayer(bool additive, float w)
{
    return [=](float base, float layer) { return LayerFloat(base, layer, additive, w); };
}

// Ints cannot be mixed, so the weight picks a side instead. There is no additive parameter: an
// additive layer treats its ints like any other layer.
void BlendLayerInts(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                    ValueArray& output, ValueArrayMask& outputMask, float w)
{
    const uint32_t n = std::min(layer.m_IntValues.count, output.m_IntValues.count);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!Flag(layerMask.m_IntValues, i))
            continue;
        // Above one half the layer's int replaces the output; at 0.5 exactly it does not. A layer
        // at 0.6 writes its int, one at 0.5 takes the path below.
        if (w > 0.5f)
        {
            output.m_IntValues[i] = layer.m_IntValues[i];
            SetFlag(outputMask.m_IntValues, i, true);
            continue;
        }
        // Too light a layer does not contribute its own int, but a slot that no lower layer has
        // marked is still filled from the base.
        if (!Flag(outputMask.m_IntValues, i) && i < base.m_IntValues.count)
            output.m_IntValues[i] = base.m_IntValues[i];
        SetFlag(outputMask.m_IntValues, i, false);
    }
}

// Runs the step for each flagged index below both counts. The step does its own reading and
// writing, so referenceCount must be no larger than the shortest other array the step indexes.
template <class T, class Step>
void MaskedEach(const BlobArray<bool>& mask, BlobArray<T>& values, uint32_t referenceCount, Step&& step)
{
    const uint32_t n = std::min(values.count, referenceCount);
    for (uint32_t i = 0; i < n; ++i)
        if (Flag(mask, i))
            step(i);
}
} // namespace

// ---- masks

void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    for (BlobArray<bool>* a : Flags(mask))
        std::fill(a->begin(), a->end(), value);
}

void SetFloatMask(ValueArrayMask& mask, bool value)
{
    std::fill(mask.m_FloatValues.begin(), mask.m_FloatValues.end(), value);
}

void ClearFloatMask(ValueArrayMask& mask)
{
    SetFloatMask(mask, false);
}

// Only the float flags are taken over; the flags of the other four kinds in the destination
// remain.
void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyFirst(source.m_FloatValues, destination.m_FloatValues);
}

// Leaves in the destination the union of both masks, kind by kind, over the lengths they share.
void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    Or(source.m_PositionValues, destination.m_PositionValues);
    Or(source.m_QuaternionValues, destination.m_QuaternionValues);
    Or(source.m_ScaleValues, destination.m_ScaleValues);
    Or(source.m_FloatValues, destination.m_FloatValues);
    Or(source.m_IntValues, destination.m_IntValues);
}

void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    Or(source.m_FloatValues, destination.m_FloatValues);
}

// Narrows the destination to values that both masks give, within the lengths they share.
void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    And(source.m_PositionValues, destination.m_PositionValues);
    And(source.m_QuaternionValues, destination.m_QuaternionValues);
    And(source.m_ScaleValues, destination.m_ScaleValues);
    And(source.m_FloatValues, destination.m_FloatValues);
    And(source.m_IntValues, destination.m_IntValues);
}

// Flips the stored flags only, so applying it twice restores the mask. An index past an array's
// end reads as unset both before and after.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    for (BlobArray<bool>* a : Flags(mask))
        for (bool& flag : *a)
            flag = !flag;
}

// The three indices are independent, each into the array of its own kind. If one is out of range,
// that part is skipped and the others are still set.
void SetTransformMask(const ValueTransformIndices& at, ValueArrayMask& mask, bool value)
{
    SetFlag(mask.m_PositionValues, at.position, value);
    SetFlag(mask.m_QuaternionValues, at.rotation, value);
    SetFlag(mask.m_ScaleValues, at.scale, value);
}

void ClearTransformMask(const ValueTransformIndices& at, ValueArrayMask& mask)
{
    SetTransformMask(at, mask, false);
}

// Copies cleared flags as well as set ones, so the destination's flags for this transform are
// replaced, not merged.
void CopyTransformMask(const ValueTransformIndices& at, const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyOne(source.m_PositionValues, destination.m_PositionValues, at.position);
    CopyOne(source.m_QuaternionValues, destination.m_QuaternionValues, at.rotation);
    CopyOne(source.m_ScaleValues, destination.m_ScaleValues, at.scale);
}

// ---- copies

void CopyFloatValues(const ValueArray& source, ValueArray& destination)
{
    CopyFirst(source.m_FloatValues, destination.m_FloatValues);
}

// Unflagged values in the destination survive. Bools and triggers have no mask and are not copied
// here; the map copies below do handle them.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    CopyMasked(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    CopyMasked(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    CopyMasked(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
}

void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
}

void CopyTransformValues(const ValueTransformIndices& at, const ValueArray& source, ValueArray& destination)
{
    CopyOne(source.m_PositionValues, destination.m_PositionValues, at.position);
    CopyOne(source.m_QuaternionValues, destination.m_QuaternionValues, at.rotation);
    CopyOne(source.m_ScaleValues, destination.m_ScaleValues, at.scale);
}

// The map is indexed by destination entry and names the source, so it needs one element per
// destination entry. Map {2,-1} fills destination 0 from source 2 and leaves destination 1 alone.
// A null map copies nothing.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map)
{
    for (uint32_t i = 0; map != nullptr && i < destinationConstant.m_ValueArray.count; ++i)
        CopyEntry(sourceConstant, source, destinationConstant, destination, map[i], i);
}

// The opposite direction: the map is indexed by source entry and names the destination, so it
// needs one element per source entry. Map {2,-1} sends source 0 to destination 2 and drops source
// 1. If two sources name one destination and both can be copied, the later one stays.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; map != nullptr && i < sourceConstant.m_ValueArray.count; ++i)
        if (map[i] >= 0)
            CopyEntry(sourceConstant, source, destinationConstant, destination, int32_t(i), uint32_t(map[i]));
}

// ---- weighted add

void ValueArrayWeightedAdd(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output,
                           ValueArrayMask& outputMask, ValueArrayWeight& weights, float w)
{
    // Call once per source of a mix with the same output, output mask and weights, since these
    // carry the running state from one call to the next.
    WeightedAddKind(source.m_PositionValues, sourceMask.m_PositionValues, output.m_PositionValues,
                    outputMask.m_PositionValues, weights.m_PositionValues, w);
    WeightedAddKind(source.m_QuaternionValues, sourceMask.m_QuaternionValues, output.m_QuaternionValues,
                    outputMask.m_QuaternionValues, weights.m_QuaternionValues, w);
    WeightedAddKind(source.m_ScaleValues, sourceMask.m_ScaleValues, output.m_ScaleValues, outputMask.m_ScaleValues,
                    weights.m_ScaleValues, w);
    FloatValuesWeightedAdd(source, sourceMask, output, outputMask, weights, w);
    WeightedAddInts(source, sourceMask, output, outputMask, weights, w);
}

void FloatValuesWeightedAdd(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output,
                            ValueArrayMask& outputMask, ValueArrayWeight& weights, float w)
{
    WeightedAddKind(source.m_FloatValues, sourceMask.m_FloatValues, output.m_FloatValues, outputMask.m_FloatValues,
                    weights.m_FloatValues, w);
}

// Adds one transform only. Floats and ints are not touched, so a caller that goes transform by
// transform has to add those separately.
void TransformWeightedAdd(const ValueTransformIndices& at, const ValueArray& source, const ValueArrayMask& sourceMask,
                          ValueArray& output, ValueArrayMask& outputMask, ValueArrayWeight& weights, float w)
{
    WeightedAddOne(source.m_PositionValues, sourceMask.m_PositionValues, output.m_PositionValues,
                   outputMask.m_PositionValues, weights.m_PositionValues, at.position, w);
    WeightedAddOne(source.m_QuaternionValues, sourceMask.m_QuaternionValues, output.m_QuaternionValues,
                   outputMask.m_QuaternionValues, weights.m_QuaternionValues, at.rotation, w);
    WeightedAddOne(source.m_ScaleValues, sourceMask.m_ScaleValues, output.m_ScaleValues, outputMask.m_ScaleValues,
                   weights.m_ScaleValues, at.scale, w);
}

// ---- add defaults

void ValueArrayAddDefaults(const ValueArray* defaults, const ValueArrayMask& outputMask,
                           const ValueArrayWeight& weights, ValueArray& output)
{
    // Null defaults are allowed and the call still matters then, because the summed rotations are
    // normalized here. Ints have no defaults step and keep what the weighted adds left.
    AddDefaultsKind(defaults ? &defaults->m_PositionValues : nullptr, outputMask.m_PositionValues,
                    weights.m_PositionValues, output.m_PositionValues, VectorDefault());
    AddDefaultsKind(defaults ? &defaults->m_QuaternionValues : nullptr, outputMask.m_QuaternionValues,
                    weights.m_QuaternionValues, output.m_QuaternionValues, RotationDefault());
    AddDefaultsKind(defaults ? &defaults->m_ScaleValues : nullptr, outputMask.m_ScaleValues, weights.m_ScaleValues,
                    output.m_ScaleValues, VectorDefault());
    FloatValuesAddDefaults(defaults, outputMask, weights, output);
}

void FloatValuesAddDefaults(const ValueArray* defaults, const ValueArrayMask& outputMask,
                            const ValueArrayWeight& weights, ValueArray& output)
{
    // Without defaults the fill would hand back every sum unchanged, so the loop can be skipped.
    if (defaults == nullptr)
        return;
    AddDefaultsKind(&defaults->m_FloatValues, outputMask.m_FloatValues, weights.m_FloatValues, output.m_FloatValues,
                    FloatDefault());
}

// Run it after the last weighted add for this transform, as it reads the flags and weights that
// those adds have built up.
void TransformAddDefaults(const ValueTransformIndices& at, const ValueArray* defaults, const ValueArrayMask& outputMask,
                          const ValueArrayWeight& weights, ValueArray& output)
{
    AddDefaultsOne(defaults ? &defaults->m_PositionValues : nullptr, outputMask.m_PositionValues,
                   weights.m_PositionValues, output.m_PositionValues, at.position, VectorDefault());
    AddDefaultsOne(defaults ? &defaults->m_QuaternionValues : nullptr, outputMask.m_QuaternionValues,
                   weights.m_QuaternionValues, output.m_QuaternionValues, at.rotation, RotationDefault());
    AddDefaultsOne(defaults ? &defaults->m_ScaleValues : nullptr, outputMask.m_ScaleValues, weights.m_ScaleValues,
                   output.m_ScaleValues, at.scale, VectorDefault());
}

// ---- layer blend

void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& outputMask, float w)
{
    // Call from the lowest layer up with the same output and output mask: each layer blends onto
    // what the earlier ones left there, and the base is used only for values not yet marked. The
    // additive flag reaches every kind but the ints.
    BlendLayerKind(base.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues, output.m_PositionValues,
                   outputMask.m_PositionValues, VectorLayer(additive, w));
    BlendLayerKind(base.m_QuaternionValues, layer.m_QuaternionValues, layerMask.m_QuaternionValues,
                   output.m_QuaternionValues, outputMask.m_QuaternionValues, RotationLayer(additive, w));
    BlendLayerKind(base.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, output.m_ScaleValues,
                   outputMask.m_ScaleValues, VectorLayer(additive, w));
    FloatValuesBlendLayer(base, layer, layerMask, additive, output, outputMask, w);
    BlendLayerInts(base, layer, layerMask, output, outputMask, w);
}

void FloatValuesBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                           bool additive, ValueArray& output, ValueArrayMask& outputMask, float w)
{
    BlendLayerKind(base.m_FloatValues, layer.m_FloatValues, layerMask.m_FloatValues, output.m_FloatValues,
                   outputMask.m_FloatValues, FloatLayer(additive, w));
}

// Each part of the transform finds its own lower operand, so a layer that gives only a rotation
// leaves position and scale, and their flags, unchanged.
void TransformBlendLayer(const ValueTransformIndices& at, const ValueArray& base, const ValueArray& layer,
                         const ValueArrayMask& layerMask, bool additive, ValueArray& output, ValueArrayMask& outputMask,
                         float w)
{
    BlendLayerOne(base.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues, output.m_PositionValues,
                  outputMask.m_PositionValues, at.position, VectorLayer(additive, w));
    BlendLayerOne(base.m_QuaternionValues, layer.m_QuaternionValues, layerMask.m_QuaternionValues,
                  output.m_QuaternionValues, outputMask.m_QuaternionValues, at.rotation, RotationLayer(additive, w));
    BlendLayerOne(base.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, output.m_ScaleValues,
                  outputMask.m_ScaleValues, at.scale, VectorLayer(additive, w));
}

// ---- subtract reference

void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    // Works in place, turning flagged values into their offset from the reference: a float of 5
    // against a reference of 3 becomes 2. Running it twice would subtract the reference twice.
    // Ints are left as they are.
    MaskedEach(mask.m_PositionValues, values.m_PositionValues, reference.m_PositionValues.count,
               [&](uint32_t i) {
                   values.m_PositionValues[i] = To3(Of(values.m_PositionValues[i]) - Of(reference.m_PositionValues[i]));
               });
    MaskedEach(mask.m_QuaternionValues, values.m_QuaternionValues, reference.m_QuaternionValues.count,
               [&](uint32_t i)
               {
                   // The reference comes first here, unlike in the subtractions around it. The
                   // order matters, because combining rotations is not commutative.
                   values.m_QuaternionValues[i] = To4(SubtractReferenceRotation(Of(reference.m_QuaternionValues[i]),
                                                                                Of(values.m_QuaternionValues[i])));
               });
    MaskedEach(mask.m_ScaleValues, values.m_ScaleValues, reference.m_ScaleValues.count,
               [&](uint32_t i)
               { values.m_ScaleValues[i] = To3(Of(values.m_ScaleValues[i]) - Of(reference.m_ScaleValues[i])); });
    FloatValuesSubtractReference(reference, mask, values);
}

void FloatValuesSubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    MaskedEach(mask.m_FloatValues, values.m_FloatValues, reference.m_FloatValues.count,
               [&](uint32_t i) { values.m_FloatValues[i] -= reference.m_FloatValues[i]; });
}

// Takes the reference as one transform and consults no mask: every part whose index is in range is
// changed, so the caller must decide beforehand whether the values are there to be changed.
void TransformSubtractReference(const ValueTransformIndices& at, const xform& reference, ValueArray& values)
{
    if (at.position < values.m_PositionValues.count)
        values.m_PositionValues[at.position] = To3(Of(values.m_PositionValues[at.position]) - Of(reference.t));
    if (at.rotation < values.m_QuaternionValues.count)
        values.m_QuaternionValues[at.rotation] =
            To4(SubtractReferenceRotation(Of(reference.q), Of(values.m_QuaternionValues[at.rotation])));
    if (at.scale < values.m_ScaleValues.count)
        values.m_ScaleValues[at.scale] = To3(Of(values.m_ScaleValues[at.scale]) - Of(reference.s));
}

// ---- add difference

void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values,
                             float w)
{
    // The bound is the shorter of a and b because the step reads both at the same index;
    // MaskedEach adds the limit of the values themselves.
    MaskedEach(mask.m_PositionValues, values.m_PositionValues,
               std::min(a.m_PositionValues.count, b.m_PositionValues.count),
               [&](uint32_t i)
               {
                   values.m_PositionValues[i] = To3(AddDifferenceVector(
                       Of(values.m_PositionValues[i]), Of(a.m_PositionValues[i]), Of(b.m_PositionValues[i]), w));
               });
    MaskedEach(mask.m_QuaternionValues, values.m_QuaternionValues,
               std::min(a.m_QuaternionValues.count, b.m_QuaternionValues.count),
               [&](uint32_t i)
               {
                   values.m_QuaternionValues[i] = To4(AddDifferenceRotation(
                       Of(values.m_QuaternionValues[i]), Of(a.m_QuaternionValues[i]), Of(b.m_QuaternionValues[i]), w));
               });
    MaskedEach(mask.m_ScaleValues, values.m_ScaleValues, std::min(a.m_ScaleValues.count, b.m_ScaleValues.count),
               [&](uint32_t i)
               {
                   values.m_ScaleValues[i] = To3(AddDifferenceVector(
                       Of(values.m_ScaleValues[i]), Of(a.m_ScaleValues[i]), Of(b.m_ScaleValues[i]), w));
               });
    FloatValuesAddDifference(a, b, mask, values, w);
}

void FloatValuesAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values,
                              float w)
{
    MaskedEach(mask.m_FloatValues, values.m_FloatValues, std::min(a.m_FloatValues.count, b.m_FloatValues.count),
               [&](uint32_t i) {
                   values.m_FloatValues[i] =
                       AddDifferenceFloat(values.m_FloatValues[i], a.m_FloatValues[i], b.m_FloatValues[i], w);
               });
}

// As with the reference above, no mask is consulted. The two transforms supply a and b for all
// three parts, and a part whose index is out of range is skipped.
void TransformAddDifference(const ValueTransformIndices& at, const xform& a, const xform& b, ValueArray& values,
                            float w)
{
    if (at.position < values.m_PositionValues.count)
        values.m_PositionValues[at.position] =
            To3(AddDifferenceVector(Of(values.m_PositionValues[at.position]), Of(a.t), Of(b.t), w));
    if (at.rotation < values.m_QuaternionValues.count)
        values.m_QuaternionValues[at.rotation] =
            To4(AddDifferenceRotation(Of(values.m_QuaternionValues[at.rotation]), Of(a.q), Of(b.q), w));
    if (at.scale < values.m_ScaleValues.count)
        values.m_ScaleValues[at.scale] =
            To3(AddDifferenceVector(Of(values.m_ScaleValues[at.scale]), Of(a.s), Of(b.s), w));
}

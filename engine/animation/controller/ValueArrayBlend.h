#pragma once
// The steps every blending stage takes on value arrays: the mask operations,
// the copies (direct, under a mask, of one transform, and through index maps
// between two value tables), and the five blends: the weighted add of a
// mixer's inputs, the defaults that fill a mixer's missing weight, the blend
// of a layer over the layers below it (override or additive), the
// subtraction of a reference pose and the addition of a weighted difference.
// Each blend comes for all values, for the floats alone and for one
// transform addressed by a position, a rotation and a scale index
// (kNoValueIndex skips a part). Nothing here allocates, checks or logs; the
// per-value rules sit in the inline functions of `valueblend`, which the
// flattened controller playable takes for its own poses as well.
#include <cstdint>

#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/skeleton/XformMath.h"

constexpr uint32_t kNoValueIndex = 0xFFFFFFFFu;

// A position, a rotation and a scale index of one transform.
struct ValueTransformIndices
{
    uint32_t position = kNoValueIndex;
    uint32_t rotation = kNoValueIndex;
    uint32_t scale = kNoValueIndex;
};

namespace valueblend
{
using xmath::V4;

// A mixer's sum: positions, scales and floats add w times the input; a
// rotation is first brought onto the sum's hemisphere.
inline V4 WeightedAddVector(const V4& sum, const V4& value, float w)
{
    return sum + value * w;
}
inline float WeightedAddFloat(float sum, float value, float w)
{
    return sum + w * value;
}
inline V4 WeightedAddRotation(const V4& sum, const V4& value, float w)
{
    return sum + xmath::SameHemisphere(sum, value) * w;
}
// The integer of the heaviest input: a later input replaces it only when
// strictly heavier.
inline bool IntTakesInput(float heaviest, float w)
{
    return w > heaviest;
}

// The weighted add's step on one defined input value (a position or scale, a
// rotation, a float, an int), the sum's entry, its mark and its weight: a
// value the sum does not define yet starts from zero at weight 0 (an int at
// -1, below any weight) and is marked.
inline void WeightedAddStep(const float3& value, float3& sum, bool& defined, float& weight, float w)
{
    if (!defined)
    {
        sum = float3{};
        weight = 0;
        defined = true;
    }
    weight += w;
    sum = xmath::To3(WeightedAddVector(xmath::Of(sum), xmath::Of(value), w));
}
inline void WeightedAddStep(const float4& value, float4& sum, bool& defined, float& weight, float w)
{
    if (!defined)
    {
        sum = float4{};
        weight = 0;
        defined = true;
    }
    weight += w;
    sum = xmath::To4(WeightedAddRotation(xmath::Of(sum), xmath::Of(value), w));
}
inline void WeightedAddStep(float value, float& sum, bool& defined, float& weight, float w)
{
    if (!defined)
    {
        sum = 0;
        weight = 0;
        defined = true;
    }
    weight += w;
    sum = WeightedAddFloat(sum, value, w);
}
inline void WeightedAddStep(int32_t value, int32_t& sum, bool& defined, float& heaviest, float w)
{
    if (!defined)
    {
        sum = 0;
        heaviest = -1;
        defined = true;
    }
    if (IntTakesInput(heaviest, w))
    {
        heaviest = w;
        sum = value;
    }
}

// What a sum that weighs less than 1 takes from the defaults.
inline V4 AddDefaultVector(const V4& sum, float weight, const V4& fallback)
{
    return weight < 1 ? sum + fallback * (1 - weight) : sum;
}
inline float AddDefaultFloat(float sum, float weight, float fallback)
{
    return weight < 1 ? sum + (1 - weight) * fallback : sum;
}
inline V4 AddDefaultRotation(const V4& sum, float weight, const V4& fallback)
{
    return weight < 1 ? sum + xmath::SameHemisphere(sum, fallback) * (1 - weight) : sum;
}

// One layer over what lies below it. Additive: the layer's w-part added (a
// rotation multiplied on the right, not normalised again); override below 1
// moves towards the layer by w; from 1 on the layer's value stands as it is.
inline V4 LayerVector(const V4& base, const V4& layer, bool additive, float w)
{
    if (additive)
        return base + layer * w;
    if (w < 1)
        return base + (layer - base) * w;
    return layer;
}
inline float LayerFloat(float base, float layer, bool additive, float w)
{
    if (additive)
        return base + w * layer;
    if (w < 1)
        return w * layer + (1 - w) * base;
    return layer;
}
inline V4 LayerRotation(const V4& base, const V4& layer, bool additive, float w)
{
    if (additive)
        return xmath::QuatMul(base, xmath::QuatWeight(layer, w));
    if (w < 1)
        return xmath::Normalize(base + (xmath::SameHemisphere(base, layer) - base) * w);
    return layer;
}

// A value as its difference from a reference.
inline V4 SubtractReferenceRotation(const V4& reference, const V4& value)
{
    return xmath::Normalize(xmath::QuatMul(xmath::Conjugate(reference), value));
}
// A value with the w-part of the difference a - b added.
inline V4 AddDifferenceVector(const V4& value, const V4& a, const V4& b, float w)
{
    return value + (a - b) * w;
}
inline float AddDifferenceFloat(float value, float a, float b, float w)
{
    return value + w * (a - b);
}
inline V4 AddDifferenceRotation(const V4& value, const V4& a, const V4& b, float w)
{
    return xmath::Normalize(xmath::QuatMul(value, xmath::QuatWeight(xmath::QuatMul(xmath::Conjugate(b), a), w)));
}
} // namespace valueblend

// ---- masks (counts are the destination's)

void SetValueArrayMask(ValueArrayMask& mask, bool value);
void SetFloatMask(ValueArrayMask& mask, bool value);
void ClearFloatMask(ValueArrayMask& mask);
void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertValueArrayMask(ValueArrayMask& mask);
void SetTransformMask(const ValueTransformIndices& at, ValueArrayMask& mask, bool value);
void ClearTransformMask(const ValueTransformIndices& at, ValueArrayMask& mask);
void CopyTransformMask(const ValueTransformIndices& at, const ValueArrayMask& source, ValueArrayMask& destination);

// ---- copies

// The first min(source, destination) floats.
void CopyFloatValues(const ValueArray& source, ValueArray& destination);
// Positions, rotations, scales, floats and ints whose flag is set; bools
// are left alone.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyTransformValues(const ValueTransformIndices& at, const ValueArray& source, ValueArray& destination);
// For each destination entry i, the value of source entry map[i] (-1: none)
// when both entries have the same type (float, int, bool, trigger, position,
// rotation or scale). `map` holds one entry per destination entry.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map);
// For each source entry i, its value into destination entry map[i] (-1:
// none), under the same rule. `map` holds one entry per source entry.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

// ---- blends

// output += w * source where the source is defined; a value the output did
// not hold yet starts from zero at weight 0 (an int at -1) and is marked.
// Ints take the heaviest input's value. Bools are not touched.
void ValueArrayWeightedAdd(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output,
                           ValueArrayMask& outputMask, ValueArrayWeight& weights, float w);
void FloatValuesWeightedAdd(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output,
                            ValueArrayMask& outputMask, ValueArrayWeight& weights, float w);
void TransformWeightedAdd(const ValueTransformIndices& at, const ValueArray& source, const ValueArrayMask& sourceMask,
                          ValueArray& output, ValueArrayMask& outputMask, ValueArrayWeight& weights, float w);

// The weight a defined value misses up to 1 taken from the defaults (null:
// none); every defined rotation is normalised, defaults or not.
void ValueArrayAddDefaults(const ValueArray* defaults, const ValueArrayMask& outputMask,
                           const ValueArrayWeight& weights, ValueArray& output);
void FloatValuesAddDefaults(const ValueArray* defaults, const ValueArrayMask& outputMask,
                            const ValueArrayWeight& weights, ValueArray& output);
void TransformAddDefaults(const ValueTransformIndices& at, const ValueArray* defaults, const ValueArrayMask& outputMask,
                          const ValueArrayWeight& weights, ValueArray& output);

// The layer's defined values over the output (or, where the output holds
// nothing yet, over `base`), by w, override or additive; every value the
// layer gives is marked. Ints (all values only) go by w alone: above 0.5
// the layer's, else what lay below, unmarked.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& outputMask, float w);
void FloatValuesBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                           bool additive, ValueArray& output, ValueArrayMask& outputMask, float w);
void TransformBlendLayer(const ValueTransformIndices& at, const ValueArray& base, const ValueArray& layer,
                         const ValueArrayMask& layerMask, bool additive, ValueArray& output, ValueArrayMask& outputMask,
                         float w);

// Defined values become their difference from the reference.
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void FloatValuesSubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void TransformSubtractReference(const ValueTransformIndices& at, const xform& reference, ValueArray& values);

// Defined values gain w times the difference a - b.
void ValueArrayAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values,
                             float w);
void FloatValuesAddDifference(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values,
                              float w);
void TransformAddDifference(const ValueTransformIndices& at, const xform& a, const xform& b, ValueArray& values,
                            float w);

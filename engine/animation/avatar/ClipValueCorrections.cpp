/*
 * Corrects a clip's sampled values in place, at three widths: the floats alone, one transform, or
 * the whole array. Each entry point returns at once when no correction applies; otherwise it reads
 * the clip's start, stop and reference values into temporaries that live for the call. The
 * reference is subtracted before the loop difference is added. The full version can also move the
 * motion bone, between the read and those two steps.
 */
#include "engine/animation/avatar/ClipValueCorrections.h"

#include "engine/animation/avatar/MotionBoneRebase.h"
#include "engine/animation/controller/ValueArrayBlend.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/memory/AnivexAllocator.h"

namespace
{
// Turns signed indices, where a negative one means none, into the unsigned form with
// kNoValueIndex. Zero is a real index: (4, -1, 0) gives position 4, no rotation and scale 0.
ValueTransformIndices TransformIndices(int32_t position, int32_t rotation, int32_t scale)
{
    ValueTransformIndices at;
    at.position = position >= 0 ? uint32_t(position) : kNoValueIndex;
    at.rotation = rotation >= 0 ? uint32_t(rotation) : kNoValueIndex;
    at.scale = scale >= 0 ? uint32_t(scale) : kNoValueIndex;
    return at;
}

// Copies as many floats as both arrays hold: from 10 to 8, the first 8. When `from` is the shorter
// one, the tail of `to` keeps what it had.
void CopyFloats(const ValueArray& from, ValueArray& to)
{
    const uint32_t n =
        from.m_FloatValues.count < to.m_FloatValues.count ? from.m_FloatValues.count : to.m_FloatValues.count;
    for (uint32_t i = 0; i < n; ++i)
        to.m_FloatValues[i] = from.m_FloatValues[i];
}
} // namespace

void CorrectClipFloatValues(const ClipMuscleConstant& muscle, const ValueArrayConstant& layout,
                            const ClipValueSlots& slots, ValueArray& values, const ValueArrayMask& mask, bool additive,
                            bool loopBlend, float clipPosition, const ValueArray* rest)
{
    if (!additive && !loopBlend)
        return;
    anivex::memory::AnivexAllocator temporary(kMemTempJobAlloc);
    ValueArray* start = CreateFloatValueArray(layout, temporary);
    ValueArray* stop = CreateFloatValueArray(layout, temporary);
    ValueArray* reference = CreateFloatValueArray(layout, temporary);
    // If one of the three arrays could not be made, the values stay uncorrected and control still
    // reaches the releases below.
    if (start != nullptr && stop != nullptr && reference != nullptr)
    {
        // The seeding has to come before the read: done afterwards, it would overwrite the clip's
        // own start, stop and reference values.
        if (rest != nullptr)
        {
            CopyFloats(*rest, *start);
            CopyFloats(*rest, *stop);
            CopyFloats(*rest, *reference);
        }
        ReadClipDeltaFloatValues(muscle, slots, mask, *start, *stop, *reference);
        if (additive)
            FloatValuesSubtractReference(*reference, mask, values);
        if (loopBlend)
            FloatValuesAddDifference(*start, *stop, mask, values, clipPosition);
    }
    DestroyValueArray(reference, temporary);
    DestroyValueArray(stop, temporary);
    DestroyValueArray(start, temporary);
}

void CorrectClipTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex,
                                const ClipMuscleConstant& muscle, const ClipValueSlots& slots, ValueArray& values,
                                const ValueArrayMask& mask, float clipPosition, bool additive, bool loopBlend)
{
    if (!additive && !loopBlend)
        return;
    xform start, stop, reference;
    // One transform needs no value arrays, so the three poses sit on the stack and nothing is
    // allocated. The read takes the signed indices, the two corrections below the converted ones.
    ReadClipDeltaTransform(positionIndex, rotationIndex, scaleIndex, muscle, mask, slots, start, stop, reference);
    const ValueTransformIndices at = TransformIndices(positionIndex, rotationIndex, scaleIndex);
    if (additive)
        TransformSubtractReference(at, reference, values);
    if (loopBlend)
        TransformAddDifference(at, start, stop, values, clipPosition);
}

void CorrectClipValues(const ClipMuscleConstant& muscle, const ValueArrayConstant& layout, const ClipValueSlots& slots,
                       const AvatarConstant* avatar, const BoneValueSlots* boneSlots, uint32_t boneSlotCount,
                       const MotionRecord& motion, ValueArray& values, const ValueArrayMask& mask, bool usesRootMotion,
                       bool additive, bool loopBlend, float clipPosition, const ValueArray* rest)
{
    // Root motion alone is enough to get past the return below, so a clip that is neither additive
    // nor loop blended still has its motion bone moved. An additive input never does, whatever the
    // avatar.
    const bool rebase =
        usesRootMotion && !additive && avatar != nullptr && avatar->m_MotionBoneIndex != -1 && boneSlots != nullptr;
    if (!additive && !loopBlend && !rebase)
        return;
    anivex::memory::AnivexAllocator temporary(kMemTempJobAlloc);
    ValueArray* start = CreateValueArray(layout, temporary);
    ValueArray* stop = CreateValueArray(layout, temporary);
    ValueArray* reference = CreateValueArray(layout, temporary);
    if (start != nullptr && stop != nullptr && reference != nullptr)
    {
        // What the clip does not animate stays at rest in all three, so it
        // differs by nothing.
        if (rest != nullptr)
        {
            CopyValueArray(*rest, *start);
            CopyValueArray(*rest, *stop);
            CopyValueArray(*rest, *reference);
        }
        // With the rebase alone these values are not needed: RebaseMotionBoneValues touches start
        // and stop just for a loop blend.
        if (additive || loopBlend)
            ReadClipDeltaValues(muscle, slots, mask, *start, *stop, *reference);
        // This must run before the loop difference is taken: values, start and stop are each moved
        // under their own motion transform, and the difference has to be between moved poses. The
        // reference needs no such move, since a rebase and an additive input exclude each other.
        if (rebase)
            RebaseMotionBoneValues(*avatar, boneSlots, boneSlotCount, motion, values, *start, *stop, loopBlend,
                                   temporary);
        // An additive input gives the clip's difference from its reference
        // pose (its start where it stores none).
        if (additive)
            ValueArraySubtractReference(*reference, mask, values);
        // The stop-to-start difference spread over the cycle by the clip
        // position, so the cycle ends where it starts.
        if (loopBlend)
            ValueArrayAddDifference(*start, *stop, mask, values, clipPosition);
    }
    // Released in the reverse order of creation.
    DestroyValueArray(reference, temporary);
    DestroyValueArray(stop, temporary);
    DestroyValueArray(start, temporary);
}

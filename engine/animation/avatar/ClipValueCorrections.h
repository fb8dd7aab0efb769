#pragma once
// The corrections a clip's sampled values take before they are handed on:
// an additive input subtracts the clip's reference pose, a looping clip with
// loop blend adds its start-to-stop difference by the clip position. Three
// levels: the float values alone, one transform, every value (which also
// re-bases a generic avatar's motion bone on the motion).
#include <cstdint>

#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/skeleton/MotionRecord.h"

struct ClipMuscleConstant;
struct ValueArrayConstant;

// Nothing without either flag. `rest` (may be null) holds the values the
// start, stop and reference arrays start from, so that what the clip does
// not animate differs by nothing.
void CorrectClipFloatValues(const ClipMuscleConstant& muscle, const ValueArrayConstant& layout,
                            const ClipValueSlots& slots, ValueArray& values, const ValueArrayMask& mask, bool additive,
                            bool loopBlend, float clipPosition, const ValueArray* rest = nullptr);
// One transform, by its position, rotation and scale value indices (-1:
// none); nothing without either flag.
void CorrectClipTransformValues(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex,
                                const ClipMuscleConstant& muscle, const ClipValueSlots& slots, ValueArray& values,
                                const ValueArrayMask& mask, float clipPosition, bool additive, bool loopBlend);
// Every value. With root motion, a non-additive input and an avatar with a
// motion bone, that bone's values (and with loop blend the start and stop
// values) are first re-based on the motion record.
void CorrectClipValues(const ClipMuscleConstant& muscle, const ValueArrayConstant& layout, const ClipValueSlots& slots,
                       const AvatarConstant* avatar, const BoneValueSlots* boneSlots, uint32_t boneSlotCount,
                       const MotionRecord& motion, ValueArray& values, const ValueArrayMask& mask, bool usesRootMotion,
                       bool additive, bool loopBlend, float clipPosition, const ValueArray* rest = nullptr);

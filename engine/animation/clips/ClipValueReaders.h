#pragma once
// Moving values between a sampled clip (one float per curve) and the typed
// records the animator works on: the controller's value array with its mask,
// a clip's start, stop and reference values, single transforms and skeleton
// poses. Every reader goes through index tables and takes defaults for what
// the clip does not animate; none allocates. Indices come from stored clip
// data, so each one is checked against the array it reads: an index outside
// it reads as "not animated".
#include <cstdint>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/skeleton/PoseRecords.h"
#include "engine/animation/skeleton/Skeleton.h"

// One clip's curve index per value of the value array (-1: not animated):
// positions (first of x, y, z), quaternions (first of x, y, z, w), Euler
// rotations (first of three, in degrees), rotation orders (0 to 5, per
// quaternion), scales, floats and ints; then the clip's object-reference
// table (32-bit instance ids, `objectReferenceStride` bytes apart) that int
// values index.
struct ClipValueSlots
{
    const int16_t* positions = nullptr;
    const int16_t* quaternions = nullptr;
    const int16_t* eulers = nullptr;
    const int16_t* rotationOrders = nullptr;
    const int16_t* scales = nullptr;
    const int16_t* floats = nullptr;
    const int16_t* ints = nullptr;
    const void* objectReferences = nullptr;
    uint32_t objectReferenceCount = 0;
    uint32_t objectReferenceStride = 0;
};

// Per bone, the value indices of its position, quaternion and scale
// (kNoBoneValue: none).
struct BoneValueSlots
{
    uint32_t position = 0xFFFFFFFFu, quaternion = 0xFFFFFFFFu, scale = 0xFFFFFFFFu;
};
constexpr uint32_t kNoBoneValue = 0xFFFFFFFFu;

// Degrees to a quaternion with rotation order 0 to 5 (0: X, then Y, then Z);
// not normalised. An order outside the table reads as 0.
float4 EulerToQuaternion(const float3& degrees, int32_t order);

// Every position, quaternion, scale, int and float of `out` from the clip
// (or the defaults, with `defaultFlag` in the mask); values the filter (when
// given) rejects keep what `out` held. Ints are not filtered.
void ReadClipValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, ValueArray& out,
                    ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter);
// The clip's values as ReadClipValues reads them without a filter, added by
// weight w into a mixer's sum as ValueArrayWeightedAdd adds a record under
// its mask: what ReadClipValues and then ValueArrayWeightedAdd give, without
// the record between them. A value that neither the clip nor the defaults
// give is not added (ReadClipValues would leave what its record held).
void AddClipValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots, bool defaultFlag,
                   float w, ValueArray& sum, ValueArrayMask& sumMask, ValueArrayWeight& weights);
void ReadClipFloatValues(const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots,
                         ValueArray& out, ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* filter);
// The three values of one transform; an index of -1 skips that value.
void ReadClipTransformValues(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                             const ValueArray& defaults, const ClipOutput& clip, const ClipValueSlots& slots,
                             ValueArray& out, ValueArrayMask& mask, bool defaultFlag);

// The clip's start and stop values (and reference pose values, or the start
// ones without a reference pose) of every value the filter takes; values the
// clip does not animate are left as they are.
void ReadClipDeltaValues(const ClipMuscleConstant& constant, const ClipValueSlots& slots, const ValueArrayMask& filter,
                         ValueArray& start, ValueArray& stop, ValueArray& reference);
void ReadClipDeltaFloatValues(const ClipMuscleConstant& constant, const ClipValueSlots& slots,
                              const ValueArrayMask& filter, ValueArray& start, ValueArray& stop, ValueArray& reference);
// One transform's start, stop and reference; what the clip does not animate
// (or the index skips) is the identity's part.
void ReadClipDeltaTransform(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                            const ClipMuscleConstant& constant, const ValueArrayMask& filter,
                            const ClipValueSlots& slots, xform& start, xform& stop, xform& reference);

// The bones from `firstBone` on whose human bone map entry is -1 (every
// bone without a map) from the values, or the default pose where a slot is
// kNoBoneValue.
void WriteSkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                 const BoneValueSlots* slots, SkeletonPose& out, const int32_t* humanBoneMap,
                                 int32_t firstBone);
// The chain from the bone up to (not including) the stop bone, parents
// first; bone -1 or the stop bone writes nothing. `boneToSlot` maps a bone
// to its entry of `slots` and of the default pose.
void WriteBoneChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                              const BoneValueSlots* slots, uint32_t slotCount, const int32_t* boneToSlot,
                              SkeletonPose& out, int32_t bone, int32_t stopBone);
void WriteValuesFromBoneChain(const Skeleton& skeleton, const SkeletonPose& pose, const BoneValueSlots* slots,
                              uint32_t slotCount, const int32_t* boneToSlot, ValueArray& out, int32_t bone,
                              int32_t stopBone);
void WriteValuesFromSkeletonPose(uint32_t boneCount, const SkeletonPose& pose, const BoneValueSlots* slots,
                                 ValueArray& out);

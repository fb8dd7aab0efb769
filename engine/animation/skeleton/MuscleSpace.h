#pragma once
// Muscle space of a joint: three normalised values (twist, then the two
// swings; -1 and +1 are the joint's limits) turned into a node's local
// rotation through its joint frame, and back; and the correction that keeps a
// bone pointing as it did after its rotation was edited.
#include <cstdint>

#include "engine/animation/skeleton/Skeleton.h"

enum AxesType : int32_t
{
    kAxesTangent = 0,
    kAxesSwingAfterTwist = 1,
    kAxesTwistAfterSwing = 2,
    kAxesEuler = 3,
};

// Writes the node's local rotation for the muscle values (x twist, y and z
// swings); translation and scale stay.
void MusclesToBoneRotation(const Skeleton* skeleton, SkeletonPose* pose, const float4& muscles, int32_t node);
// The muscle values of the node's local rotation.
float4 BoneRotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node);
// E turned so that the node's bone axis points as under R; E keeps its twist.
float4 KeepBoneAxis(const Skeleton* skeleton, const float4& reference, float4& edited, int32_t node);
// Adds joint frames to a skeleton built without them: node i takes axes[i]
// (count entries), the array made through the allocator.
void SetSkeletonAxes(Skeleton* skeleton, const Axes* axes, uint32_t count, anivex::memory::Allocator& allocator);

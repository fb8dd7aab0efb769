#pragma once
// The human IK pass on a human skeleton's local pose: a look-at that turns
// the spine, chest, upper chest, neck, head and eyes towards a target (its
// target first pulled into a cone about the current look when the clamp
// weight asks), then the four limb goals (feet, hands) reached by position
// with stretch and hint, then their end bones turned to the goal rotations
// with the twist handed to the middle bone. Only the local pose L is the
// result; G (the globals of L on entry) and W are working space.
#include <cstdint>

#include "engine/animation/skeleton/HumanBody.h"

// The whole pass for the pose's look-at and goal weights.
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose* local, SkeletonPose* global,
                  SkeletonPose* scratch);

// The turn about pivot c that brings the look line (from source b along the
// frame d's axis r, as long as the distance to the target) onto target a,
// its axis scaled by w.
float4 LookAtRotation(const float3& c, const float3& b, const float4& d, const float3& r, const float3& a, float w);

// The end bone of goal `goal`'s limb takes the global rotation `target`,
// and its twist goes into the middle bone.
void SetEndBoneRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose* local,
                        SkeletonPose* global, SkeletonPose* scratch);

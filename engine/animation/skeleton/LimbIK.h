#pragma once
// Two-bone limb goals on a skeleton's local pose L with its global pose G
// kept in step along the chain: the limb stretches a little when its target
// is nearly out of reach, bends at the middle joint so that the end reaches
// the goal and turns its bend plane towards a hint.
#include <cstdint>

#include "engine/animation/skeleton/Skeleton.h"

// Lengthens the two segments of top-middle-end by up to 1 + s when the target
// lies beyond 1 - s of the limb's reach.
void StretchLimb(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float3& target, float s,
                 SkeletonPose* local, SkeletonPose* global);
// Bends the middle joint to the goal's distance (after a pre-bend in muscle
// space) and turns the top towards it, by weight w (the top follows with
// 1 - (1 - w)^4).
void SolveLimb(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float3& goal,
               SkeletonPose* local, SkeletonPose* global, float w);
// Turns the limb about its top-to-end line so that the middle joint points
// towards the hint, once the limb bends more than k of its length.
void OrientLimbToHint(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint,
                      SkeletonPose* local, SkeletonPose* global, float w, float k);

// Moves the end bone's twist about its own axis into the middle bone: the end
// keeps its orientation relative to the middle's parent, the middle only
// twists about its bone axis. W is a scratch pose; nothing happens when the
// end's twist is below `thresholdDegrees`.
void MoveEndTwistToMiddle(const Skeleton* skeleton, SkeletonPose* local, SkeletonPose* scratch, int32_t middle,
                          int32_t end, float thresholdDegrees);

#pragma once
// A human pose written onto one avatar's human skeleton: the muscles become
// bone rotations in that skeleton's joint frames, the hips are placed against
// the body's centre, the root and the goals are carried into the avatar's
// space at its size, translation offsets move the trunk and limb roots, and
// each arm and leg bone hands part of its twist to its child. The same pose
// on avatars of other proportions gives each its own bone lengths with the
// same joint angles.
#include "engine/animation/skeleton/HumanBody.h"

// Fills O from A (B, when given, supplies the goals and the bone rotations
// but not the root) and writes the local pose L; G is working space.
void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const xform& x, HumanPose& o,
                         SkeletonPose* local, SkeletonPose* global);
// Moves the eight translation-offset bones by O's offsets in their frame
// bones' frames, changing only the moved bones' local transforms.
void ApplyTranslationOffsets(const Human& human, const HumanPose& o, SkeletonPose* local, SkeletonPose* global);
// Keeps `share` of the parent bone's twist muscle on it and moves the rest
// into the child, which keeps its orientation relative to the parent's
// parent. W is a scratch pose.
void DistributeTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int32_t parentBone,
                     int32_t childBone, float share);
// The eight arm and leg pairs, hands and feet first, at the human's shares.
void DistributeLimbTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch);

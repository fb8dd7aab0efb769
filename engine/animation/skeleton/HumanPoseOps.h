#pragma once
// The arithmetic of human poses: the skeleton-independent body transform,
// goals, hands, muscles and translations of a humanoid, combined by mixers
// (weighted sums and their identity remainder), layers (masked override and
// additive steps), clips (difference from a reference) and mirroring.
#include "engine/animation/skeleton/PoseRecords.h"

constexpr int kHumanMuscleCount = 55;
constexpr int kHumanGoalCount = 4;
constexpr int kHandValueCount = 20;
constexpr int kHumanTranslationCount = 8;
// Mask bits of the parts.
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 56;
constexpr int kMaskLeftHandBit = 60;
constexpr int kMaskRightHandBit = 61;
constexpr int kMaskFirstTranslationBit = 62;

HumanPoseMask FullHumanPoseMask();
bool HumanPoseMaskIsFull(const HumanPoseMask& mask);
bool HumanPoseMaskBit(const HumanPoseMask& mask, int bit);
void SetHumanPoseMaskBit(HumanPoseMask& mask, int bit, bool on);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

void HumanPoseInit(HumanPose& pose);
void HumanPoseSetIdentity(HumanPose& pose);
void HumanPoseClearForSum(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly);
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask);
// dst = a composed with b.
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
// dst = a relative to b.
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
// dst = w src.
void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w);
// dst += w src, rotations on the hemisphere of dst's.
void HumanPoseWeightedAdd(HumanPose& dst, const HumanPose& src, float w);
// After weighted adds of weights summing to `weightSum`: the rest of 1 goes
// to the identity rotation, and rotations are normalised.
void HumanPoseAddIdentityRemainder(HumanPose& pose, float weightSum);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseBlendMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
void HumanPoseAdditiveMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);

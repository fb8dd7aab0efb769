#pragma once
// The one description of the human body every humanoid shares: 25 bones, the
// 55 muscles that drive them, 8 translation degrees of freedom, 4 limb goals
// and five three-phalanx fingers a hand; and the human record of an avatar
// (its skeleton, which node is which bone, masses, size and twist shares),
// with the operations that need nothing else: muscles to bone rotations,
// folding the muscles of bones an avatar lacks, the body transform and the
// default hint of each limb.
#include <cstdint>

#include "engine/animation/skeleton/Skeleton.h"

constexpr int kHumanBoneCount = 25;
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kHandBoneCount = kFingerCount * kPhalanxCount;

enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

// A hand: the skeleton node of each phalanx, finger-major (3 finger +
// phalanx), -1 where the avatar has none.
struct Hand
{
    int32_t handBoneIndex[kHandBoneCount];
};

struct Human
{
    xform rootX;
    OffsetPtr<Skeleton> skeleton;
    OffsetPtr<SkeletonPose> skeletonPose; // the default local pose
    OffsetPtr<Hand> leftHand;
    OffsetPtr<Hand> rightHand;
    int32_t humanBoneIndex[kHumanBoneCount];
    float humanBoneMass[kHumanBoneCount];
    float scale = 1;
    float upperArmTwist = 0.5f, forearmTwist = 0.5f, upperLegTwist = 0.5f, lowerLegTwist = 0.5f;
    float armStretch = 0.05f, legStretch = 0.05f;
    float feetSpacing = 0;
    bool hasLeftHand = false, hasRightHand = false, hasTDoF = false;
};

// Names, by index; the index is not checked.
const char* GetBoneName(int32_t bone);
const char* GetMuscleName(int32_t muscle);
const char* GetFingerName(int32_t finger);
const char* GetPhalanxName(int32_t phalanx);
const char* GetFingerValueName(int32_t value);

// The muscles of a bone (first, second, third; -1 none).
const int32_t* GetBoneMuscles(int32_t bone);
// The bone a translation row moves, and the bone whose frame it moves in;
// -1 for a row outside 0 to 7.
int32_t GetTDoFBone(int32_t row);
int32_t GetTDoFFrameBone(int32_t row);
// Goal bone, top, middle and end of a goal's limb (goal 0 to 3).
const int32_t* GetLimbGoalBones(int32_t goal);
float4 GetGoalRotationOffset(int32_t goal);

// The skeleton node of a human bone, -1 when absent.
inline int32_t HumanBoneNode(const Human& human, int32_t bone)
{
    return human.humanBoneIndex[bone];
}

void FoldAbsentBoneMuscles(const Human& human, HumanPose& pose);
void BoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose* local, int32_t bone);
void HandMusclesToSkeletonPose(const Hand& hand, const Skeleton* skeleton, const HandPose& pose, SkeletonPose* local);
// The local rotations of bones 1 to 24 (never the hips) and of the fingers of
// each hand the human has.
void MusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose* local);
// The way back: the muscle and finger values of the local rotations of the
// bones the human has (muscles of absent bones, and the hands of a human
// without them, are left as they are). Read from one avatar and written onto
// another, a pose keeps its joint angles on the other's proportions.
void SkeletonPoseToMuscles(const Human& human, const SkeletonPose* local, HumanPose& pose);

float4 ComputeBonePartCentre(const Human& human, const SkeletonPose* global, int32_t bone);
float4 ComputeBodyOrientation(const Human& human, const SkeletonPose* global);
// t the mass-weighted centre (the origin when no present bone has mass), q
// the body orientation, s one.
xform ComputeBodyTransform(const Human& human, const SkeletonPose* global);
// The default hint of a goal's limb: the elbow for a hand; for a foot the
// knee, moved a quarter of the human's size against the foot's y axis.
float4 ComputeHintPosition(const Human& human, const SkeletonPose* global, int32_t goal);

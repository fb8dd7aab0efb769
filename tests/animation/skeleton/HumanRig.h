#pragma once
// A small human skeleton for the body-model and retargeting suites, built to
// given proportions: a root node, the hips at `hips` above it, legs of a
// thigh and a shin hanging `legSpread` to each side, a spine and a chest
// straight up with the head on top, and arms reaching out sideways from the
// chest (the right side along +x). Every bone turns in a joint frame of the
// swing-after-twist kind with limits of 1 radian each way and no pre- or
// post-rotation, so a muscle value is an angle in radians; the feet's bone
// length is `foot`. Neck, upper chest, shoulders, toes, eyes and jaw are
// absent. Only the hips weigh, so the body's centre is the hips' part centre.
// The left hand has an index finger of a proximal and a distal phalanx (both
// one tenth long), the other phalanges none; the human is made without hands.
#include <algorithm>
#include <vector>

#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/HumanBody.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MuscleSpace.h"
#include "engine/animation/skeleton/XformMath.h"

namespace humanrig
{
struct Proportions
{
    float hips = 1, legSpread = 0.1f, thigh = 0.45f, shin = 0.45f, spine = 0.3f, chest = 0.2f;
    float armSpread = 0.15f, upperArm = 0.3f, forearm = 0.25f, foot = 0.1f, scale = 1;
};

// The rig's nodes.
enum Node : int32_t
{
    kRootNode,
    kHipsNode,
    kLeftUpperLegNode,
    kLeftLowerLegNode,
    kLeftFootNode,
    kRightUpperLegNode,
    kRightLowerLegNode,
    kRightFootNode,
    kSpineNode,
    kChestNode,
    kHeadNode,
    kLeftUpperArmNode,
    kLeftLowerArmNode,
    kLeftHandNode,
    kRightUpperArmNode,
    kRightLowerArmNode,
    kRightHandNode,
    kLeftIndexProximalNode,
    kLeftIndexDistalNode,
    kNodeCount
};

struct Rig
{
    anivex::memory::AnivexAllocator allocator{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* defaults = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    Hand leftHand;
    Human human;

    explicit Rig(const Proportions& p = Proportions())
    {
        const int32_t parents[kNodeCount] = {-1, 0, 1, 2, 3, 1, 5, 6, 1, 8, 9, 9, 11, 12, 9, 14, 15, 13, 17};
        skeleton = CreateSkeleton(kNodeCount, parents, nullptr, allocator);
        std::vector<Axes> axes(kNodeCount);
        for (Axes& a : axes)
        {
            a.m_Type = kAxesSwingAfterTwist;
            a.m_LimitMin = float4{-1, -1, -1, 0};
            a.m_LimitMax = float4{1, 1, 1, 0};
        }
        axes[kLeftFootNode].m_Length = axes[kRightFootNode].m_Length = p.foot;
        SetSkeletonAxes(skeleton, axes.data(), kNodeCount, allocator);
        defaults = CreateSkeletonPose(kNodeCount, allocator);
        local = CreateSkeletonPose(kNodeCount, allocator);
        global = CreateSkeletonPose(kNodeCount, allocator);
        scratch = CreateSkeletonPose(kNodeCount, allocator);
        const float3 at[kNodeCount] = {
            {0, 0, 0, 0},           {0, p.hips, 0, 0},      {-p.legSpread, 0, 0, 0}, {0, -p.thigh, 0, 0},
            {0, -p.shin, 0, 0},     {p.legSpread, 0, 0, 0}, {0, -p.thigh, 0, 0},     {0, -p.shin, 0, 0},
            {0, p.spine, 0, 0},     {0, p.chest, 0, 0},     {0, 0.3f, 0, 0},         {-p.armSpread, 0, 0, 0},
            {-p.upperArm, 0, 0, 0}, {-p.forearm, 0, 0, 0},  {p.armSpread, 0, 0, 0},  {p.upperArm, 0, 0, 0},
            {p.forearm, 0, 0, 0},   {-0.1f, 0, 0, 0},       {-0.1f, 0, 0, 0}};
        for (int32_t i = 0; i < kNodeCount; ++i)
            defaults->m_X[uint32_t(i)].t = at[i];
        human.skeleton.Set(skeleton);
        human.skeletonPose.Set(defaults);
        std::fill(std::begin(human.humanBoneIndex), std::end(human.humanBoneIndex), -1);
        std::fill(std::begin(human.humanBoneMass), std::end(human.humanBoneMass), 0.0f);
        const std::pair<int32_t, int32_t> bones[] = {
            {kHips, kHipsNode},
            {kLeftUpperLeg, kLeftUpperLegNode},
            {kLeftLowerLeg, kLeftLowerLegNode},
            {kLeftFoot, kLeftFootNode},
            {kRightUpperLeg, kRightUpperLegNode},
            {kRightLowerLeg, kRightLowerLegNode},
            {kRightFoot, kRightFootNode},
            {kSpine, kSpineNode},
            {kChest, kChestNode},
            {kHead, kHeadNode},
            {kLeftUpperArm, kLeftUpperArmNode},
            {kLeftLowerArm, kLeftLowerArmNode},
            {kLeftHand, kLeftHandNode},
            {kRightUpperArm, kRightUpperArmNode},
            {kRightLowerArm, kRightLowerArmNode},
            {kRightHand, kRightHandNode},
        };
        for (const auto& [bone, node] : bones)
            human.humanBoneIndex[bone] = node;
        human.humanBoneMass[kHips] = 1;
        human.scale = p.scale;
        std::fill(std::begin(leftHand.handBoneIndex), std::end(leftHand.handBoneIndex), -1);
        leftHand.handBoneIndex[kPhalanxCount * 1 + 0] = kLeftIndexProximalNode;
        leftHand.handBoneIndex[kPhalanxCount * 1 + 2] = kLeftIndexDistalNode;
        human.leftHand.Set(&leftHand);
    }
    ~Rig()
    {
        for (SkeletonPose* pose : {scratch, global, local, defaults})
            DestroySkeletonPose(pose, allocator);
        DestroySkeleton(skeleton, allocator);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
};

inline HumanPose IdentityPose()
{
    HumanPose pose;
    HumanPoseSetIdentity(pose);
    return pose;
}
} // namespace humanrig

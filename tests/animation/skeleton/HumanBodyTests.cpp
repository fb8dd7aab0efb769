// The human body model: its names and tables, the folding of muscles of bones
// an avatar lacks, muscles turned into bone and finger rotations, the body's
// centre and orientation, and the limbs' default hints, worked by hand on the
// small rig of HumanRig.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/animation/skeleton/HumanRig.h"

using namespace humanrig;

namespace
{
const float kH = std::sqrt(0.5f);

void ExpectNear(const float4& a, const float4& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what;
}

void ExpectNear(const float3& a, const float3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST(HumanBody, NamesAndTables)
{
    EXPECT_STREQ(GetBoneName(kHips), "Hips");
    EXPECT_STREQ(GetBoneName(kJaw), "Jaw");
    EXPECT_STREQ(GetMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleName(42), "Left Forearm Stretch");
    EXPECT_STREQ(GetMuscleName(54), "Right Hand In-Out");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetPhalanxName(1), "Intermediate");
    EXPECT_STREQ(GetFingerValueName(2), "2 Stretched");
    // Every muscle drives exactly one bone.
    int owners[kHumanMuscleCount] = {};
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int k = 0; k < 3; ++k)
            if (GetBoneMuscles(bone)[k] >= 0)
                ++owners[GetBoneMuscles(bone)[k]];
    for (int m = 0; m < kHumanMuscleCount; ++m)
        EXPECT_EQ(owners[m], 1) << GetMuscleName(m);
    // Rows 0 and 7 of the translation table; any other row, negative ones
    // included, has no bone.
    EXPECT_EQ(GetTDoFBone(0), kSpine);
    EXPECT_EQ(GetTDoFBone(7), kRightShoulder);
    EXPECT_EQ(GetTDoFFrameBone(7), kUpperChest);
    EXPECT_EQ(GetTDoFBone(8), -1);
    EXPECT_EQ(GetTDoFBone(-1), -1);
    // The hand goals' offsets hold 0x3F3504F7, a step below the rounded root of one half.
    uint32_t bits = 0;
    const float x = GetGoalRotationOffset(2).x;
    std::memcpy(&bits, &x, 4);
    EXPECT_EQ(bits, 0x3F3504F7u);
    ExpectNear(GetGoalRotationOffset(0), float4{0.5f, -0.5f, 0.5f, 0.5f}, "foot offset");
}

// Each step only when its bone is absent: the neck's muscles go to the head
// whole, the upper chest's half to the chest, the chest's (with what it took)
// to the spine, and a shoulder's 0.15 and 0.28125 into its arm.
TEST(HumanBody, MusclesOfAbsentBonesFoldIntoTheirNeighbours)
{
    Rig rig;
    HumanPose pose = IdentityPose();
    for (int m = 0; m < kHumanMuscleCount; ++m)
        pose.m_DoFArray[m] = 0.01f * float(m + 1);
    const HumanPose before = pose;
    // The rig lacks neck, upper chest and shoulders, and has a chest.
    FoldAbsentBoneMuscles(rig.human, pose);
    const float* b = before.m_DoFArray;
    const float* m = pose.m_DoFArray;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(m[12 + i], b[12 + i] + b[9 + i]) << "head " << i;
        EXPECT_EQ(m[9 + i], 0.0f);
        EXPECT_FLOAT_EQ(m[3 + i], b[3 + i] + 0.5f * b[6 + i]) << "chest " << i;
        EXPECT_EQ(m[6 + i], 0.0f);
        EXPECT_FLOAT_EQ(m[i], b[i]) << "spine " << i;
    }
    EXPECT_FLOAT_EQ(m[39], b[39] + 0.15f * b[37]);
    EXPECT_FLOAT_EQ(m[40], b[40] + 0.28125f * b[38]);
    EXPECT_FLOAT_EQ(m[48], b[48] + 0.15f * b[46]);
    EXPECT_FLOAT_EQ(m[49], b[49] + 0.28125f * b[47]);
    for (int i : {37, 38, 46, 47})
        EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(m[41], b[41]);
    // Without the chest too, the spine takes the chest's values and half the
    // upper chest's: 0.04 + 0.07 / 2 + 0.01 for muscle 0.
    rig.human.humanBoneIndex[kChest] = -1;
    pose = before;
    FoldAbsentBoneMuscles(rig.human, pose);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 0.01f + 0.04f + 0.5f * 0.07f);
    EXPECT_EQ(pose.m_DoFArray[3], 0.0f);
}

// A muscle is an angle in the rig's joint frames: "Left Forearm Stretch"
// 0.5 turns the left lower arm 0.5 rad about z (its second swing), "Right Arm
// Twist In-Out" 0.3 the right upper arm 0.3 rad about x. The hips are never
// written; finger values reach the phalanges only of a hand the human has:
// the index proximal takes "Spread" 0.1 and "1 Stretched" 0.2 as its swings
// (normalise(0, tan 0.05, tan 0.1, 1), twist after none), the distal
// "3 Stretched" 0.3.
TEST(HumanBody, MusclesTurnTheBonesAndFingersOfTheHuman)
{
    Rig rig;
    HumanPose pose = IdentityPose();
    pose.m_DoFArray[42] = 0.5f;
    pose.m_DoFArray[50] = 0.3f;
    pose.m_LeftHandPose.m_DoFArray[4] = 0.2f;
    pose.m_LeftHandPose.m_DoFArray[5] = 0.1f;
    pose.m_LeftHandPose.m_DoFArray[7] = 0.3f;
    const float4 marked{0.6f, 0, 0, 0.8f};
    for (bool hand : {false, true})
    {
        rig.human.hasLeftHand = hand;
        CopySkeletonPose(rig.defaults, rig.local);
        rig.local->m_X[kHipsNode].q = marked;
        rig.local->m_X[kLeftIndexProximalNode].q = marked;
        rig.local->m_X[kLeftIndexDistalNode].q = marked;
        MusclesToSkeletonPose(rig.human, pose, rig.local);
        const std::string at = hand ? "with hand" : "without hand";
        ExpectNear(rig.local->m_X[kHipsNode].q, marked, at);
        ExpectNear(rig.local->m_X[kLeftLowerArmNode].q, float4{0, 0, std::sin(0.25f), std::cos(0.25f)}, at);
        ExpectNear(rig.local->m_X[kRightUpperArmNode].q, float4{std::sin(0.15f), 0, 0, std::cos(0.15f)}, at);
        ExpectNear(rig.local->m_X[kLeftUpperLegNode].q, float4{0, 0, 0, 1}, at);
        if (!hand)
        {
            ExpectNear(rig.local->m_X[kLeftIndexProximalNode].q, marked, at);
            ExpectNear(rig.local->m_X[kLeftIndexDistalNode].q, marked, at);
            continue;
        }
        const float ty = std::tan(0.05f), tz = std::tan(0.1f);
        const float n = 1 / std::sqrt(ty * ty + tz * tz + 1);
        ExpectNear(rig.local->m_X[kLeftIndexProximalNode].q, float4{0, ty * n, tz * n, n}, at);
        ExpectNear(rig.local->m_X[kLeftIndexDistalNode].q, float4{0, 0, std::sin(0.15f), std::cos(0.15f)}, at);
    }
}

// The rig upright at rest: the legs' tops at (-+0.1, 1, 0), the spine at
// (0, 1.3, 0), the chest at 1.5 with the arms' tops at (-+0.15, 1.5, 0), the
// head at 1.8. With the hips and the head weighing 1 each, the centre is
// halfway between the hips' part centre (0, 1.1, 0), a third of the way from
// the legs' tops to the spine, and the head: (0, 1.45, 0). Turned 90 degrees
// about y at (3, 0, 0), the body turns with it; a reference root turned so
// takes the turn back out.
TEST(HumanBody, TheBodyTransformIsTheMassWeightedCentreFacingAsTheTrunk)
{
    Rig rig;
    rig.human.humanBoneMass[kHead] = 1;
    CopySkeletonPose(rig.defaults, rig.local);
    SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
    xform body = ComputeBodyTransform(rig.human, rig.global);
    ExpectNear(body.t, float3{0, 1.45f, 0, 0}, "upright centre");
    ExpectNear(body.q, float4{0, 0, 0, 1}, "upright orientation");
    ExpectNear(body.s, float3{1, 1, 1, 1}, "scale");
    // Part centres: the left lower arm's is halfway to the hand, (-0.45 and
    // -0.7 at 1.5); the spine's halfway to the chest, or without a chest a
    // tenth of the spine and 0.45 of each upper arm.
    ExpectNear(ComputeBonePartCentre(rig.human, rig.global, kLeftLowerArm), float4{-0.575f, 1.5f, 0, 0}, "lower arm");
    ExpectNear(ComputeBonePartCentre(rig.human, rig.global, kSpine), float4{0, 1.4f, 0, 0}, "spine");
    rig.human.humanBoneIndex[kChest] = -1;
    ExpectNear(ComputeBonePartCentre(rig.human, rig.global, kSpine), float4{0, 0.13f + 1.35f, 0, 0}, "no chest");
    rig.human.humanBoneIndex[kChest] = kChestNode;

    rig.local->m_X[kRootNode].t = float3{3, 0, 0, 0};
    rig.local->m_X[kRootNode].q = float4{0, kH, 0, kH};
    SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
    body = ComputeBodyTransform(rig.human, rig.global);
    ExpectNear(body.t, float3{3, 1.45f, 0, 0}, "turned centre");
    ExpectNear(body.q, float4{0, kH, 0, kH}, "turned orientation");
    rig.human.rootX.q = float4{0, kH, 0, kH};
    ExpectNear(ComputeBodyTransform(rig.human, rig.global).q, float4{0, 0, 0, 1}, "against the reference");

    // No present bone weighs: the centre is the origin.
    std::fill(std::begin(rig.human.humanBoneMass), std::end(rig.human.humanBoneMass), 0.0f);
    ExpectNear(ComputeBodyTransform(rig.human, rig.global).t, float3{0, 0, 0, 0}, "weightless");
    // A human made without a bone the orientation needs reads it at the
    // origin instead of past the pose: the body still faces some way.
    rig.human.humanBoneIndex[kRightUpperArm] = -1;
    const float4 q = ComputeBodyTransform(rig.human, rig.global).q;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
}

// A hand's hint is its elbow; a foot's its knee, a quarter of the human's
// size below it while the foot is unturned (its y axis up), and as far along
// -z once the foot is turned 90 degrees about x (its y axis along +z).
TEST(HumanBody, HintsStandAtTheElbowsAndBesideTheKnees)
{
    Proportions p;
    p.scale = 2;
    Rig rig(p);
    CopySkeletonPose(rig.defaults, rig.local);
    SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
    ExpectNear(ComputeHintPosition(rig.human, rig.global, 2), float4{-0.45f, 1.5f, 0, 0}, "left elbow");
    ExpectNear(ComputeHintPosition(rig.human, rig.global, 3), float4{0.45f, 1.5f, 0, 0}, "right elbow");
    // The left knee stands at (-0.1, 0.55, 0); 0.25 x 2 below it.
    ExpectNear(ComputeHintPosition(rig.human, rig.global, 0), float4{-0.1f, 0.05f, 0, 0}, "left knee");
    rig.local->m_X[kRightFootNode].q = float4{kH, 0, 0, kH};
    SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
    ExpectNear(ComputeHintPosition(rig.human, rig.global, 1), float4{0.1f, 0.55f, -0.5f, 0}, "right knee");
    // Without its foot a leg's hint is its knee.
    rig.human.humanBoneIndex[kRightFoot] = -1;
    ExpectNear(ComputeHintPosition(rig.human, rig.global, 1), float4{0.1f, 0.55f, 0, 0}, "footless knee");
}

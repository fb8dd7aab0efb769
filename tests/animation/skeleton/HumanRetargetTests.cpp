// A human pose written onto human skeletons: the same muscles give the same
// joint angles on avatars of other proportions and read back as the same
// muscles; the root and goals are carried into the avatar's space at its
// size, the feet's goals a foot's length back; translation offsets move only
// their bones; and a limb bone's twist is shared with its child. Worked by
// hand on the rig of HumanRig.h.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/skeleton/HumanRetarget.h"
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

float4 AboutX(float radians)
{
    return {std::sin(radians / 2), 0, 0, std::cos(radians / 2)};
}
float4 AboutZ(float radians)
{
    return {0, 0, std::sin(radians / 2), std::cos(radians / 2)};
}

// The second, longer-limbed avatar at one and a half times the size.
Proportions Tall()
{
    Proportions p;
    p.hips = 1.5f;
    p.legSpread = 0.15f;
    p.thigh = p.shin = 0.7f;
    p.spine = 0.45f;
    p.chest = 0.3f;
    p.armSpread = 0.2f;
    p.upperArm = 0.5f;
    p.forearm = 0.4f;
    p.foot = 0.15f;
    p.scale = 1.5f;
    return p;
}

void Retarget(Rig& rig, const HumanPose& a, const HumanPose* b = nullptr, const xform& x = XformIdentity())
{
    HumanPose out = IdentityPose();
    HumanPoseToSkeleton(rig.human, a, b, x, out, rig.local, rig.global);
}
} // namespace

// One pose on two avatars: its root (1, 0, 2) turned 90 degrees about y,
// "Left Upper Leg Front-Back" -0.25, "Left Forearm Stretch" 0.5 and "Right Arm
// Twist In-Out" 0.3. On each avatar the root goes to its node at the avatar's
// size, the hips sit a third of the spine below the body's centre (the
// hips' part centre, only the hips weighing), and the three bones turn by
// their muscles in radians about z, z and x; every other bone keeps its
// default. The forearms differ (0.25 and 0.4), so the left hand ends
// forearm x (0, -sin 0.5, cos 0.5) from its elbow: the turn about z, then
// the root's about y, which takes x to -z. Read back from the first avatar,
// the muscles are the pose's own, and written onto the second they give it
// the same rotations.
TEST(HumanRetarget, TheSameMusclesGiveTheSameJointAnglesOnAvatarsOfOtherProportions)
{
    HumanPose pose = IdentityPose();
    pose.m_RootX.t = float3{1, 0, 2, 0};
    pose.m_RootX.q = float4{0, kH, 0, kH};
    pose.m_DoFArray[21] = -0.25f;
    pose.m_DoFArray[42] = 0.5f;
    pose.m_DoFArray[50] = 0.3f;
    const Proportions sizes[] = {Proportions(), Tall()};
    Rig first(sizes[0]), second(sizes[1]);
    Rig* rigs[] = {&first, &second};
    for (int i = 0; i < 2; ++i)
    {
        Rig& rig = *rigs[i];
        const Proportions& p = sizes[i];
        const std::string at = i == 0 ? "first" : "second";
        Retarget(rig, pose);
        ExpectNear(rig.local->m_X[kRootNode].t, float3{p.scale, 0, 2 * p.scale, 0}, at + " root");
        ExpectNear(rig.local->m_X[kRootNode].q, float4{0, kH, 0, kH}, at + " root turn");
        ExpectNear(rig.local->m_X[kHipsNode].t, float3{0, -p.spine / 3, 0, 0}, at + " hips");
        ExpectNear(rig.local->m_X[kHipsNode].q, float4{0, 0, 0, 1}, at + " hips turn");
        for (int32_t node = kLeftUpperLegNode; node < kNodeCount; ++node)
        {
            const std::string n = at + " node " + std::to_string(node);
            ExpectNear(rig.local->m_X[uint32_t(node)].t, rig.defaults->m_X[uint32_t(node)].t, n);
            const float4 turn = node == kLeftUpperLegNode    ? AboutZ(-0.25f)
                                : node == kLeftLowerArmNode  ? AboutZ(0.5f)
                                : node == kRightUpperArmNode ? AboutX(0.3f)
                                                             : float4{0, 0, 0, 1};
            ExpectNear(rig.local->m_X[uint32_t(node)].q, turn, n);
        }
        SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
        const float3& hand = rig.global->m_X[kLeftHandNode].t;
        const float3& elbow = rig.global->m_X[kLeftLowerArmNode].t;
        ExpectNear(float3{hand.x - elbow.x, hand.y - elbow.y, hand.z - elbow.z, 0},
                   float3{0, -p.forearm * std::sin(0.5f), p.forearm * std::cos(0.5f), 0}, at + " hand");
    }
    HumanPose back = IdentityPose();
    SkeletonPoseToMuscles(first.human, first.local, back);
    for (int m = 0; m < kHumanMuscleCount; ++m)
        EXPECT_NEAR(back.m_DoFArray[m], pose.m_DoFArray[m], 1e-5f) << GetMuscleName(m);
    back.m_RootX.t = float3{0, 0, 0, 0};
    back.m_RootX.q = float4{0, 0, 0, 1};
    Retarget(second, back);
    for (int32_t node = kLeftUpperLegNode; node < kNodeCount; ++node)
        ExpectNear(second.local->m_X[uint32_t(node)].q, first.local->m_X[uint32_t(node)].q,
                   "read back, node " + std::to_string(node));
}

// At a human scale of 2 and a reference at (0.5, 0, 0): the root (1, 2, 3)
// goes to (2.5, 4, 6) with its turn; the left foot's goal (0.1, 0, 0.2),
// turned 90 degrees about y, to (0.7, 0, 0.4) and then the foot's length 0.1
// back along its own x axis (which the turn points along -z): (0.7, 0, 0.5);
// the left hand's goal (-0.3, 1, 0) to (-0.1, 2, 0) unshifted. Goal weights,
// hints and the look-at weight of the output are left as they were. A
// second pose gives the goals and the bone rotations (its "Left Forearm
// Stretch" 0.5) but not the root.
TEST(HumanRetarget, RootAndGoalsAreCarriedAtTheHumansSize)
{
    Proportions p;
    p.scale = 2;
    Rig rig(p);
    xform x = XformIdentity();
    x.t = float3{0.5f, 0, 0, 0};
    HumanPose a = IdentityPose();
    a.m_RootX.t = float3{1, 2, 3, 0};
    a.m_RootX.q = float4{0, 0, kH, kH};
    a.m_GoalArray[0].m_X.t = float3{0.1f, 0, 0.2f, 0};
    a.m_GoalArray[0].m_X.q = float4{0, kH, 0, kH};
    a.m_GoalArray[2].m_X.t = float3{-0.3f, 1, 0, 0};
    HumanPose out = IdentityPose();
    for (HumanGoal& goal : out.m_GoalArray)
    {
        goal.m_WeightT = 0.25f;
        goal.m_HintT = float3{9, 9, 9, 0};
    }
    out.m_LookAtWeight = float4{0.5f, 0, 0, 0};
    HumanPoseToSkeleton(rig.human, a, nullptr, x, out, rig.local, rig.global);
    ExpectNear(out.m_RootX.t, float3{2.5f, 4, 6, 0}, "root");
    ExpectNear(out.m_RootX.q, float4{0, 0, kH, kH}, "root turn");
    ExpectNear(rig.local->m_X[kRootNode].t, float3{2.5f, 4, 6, 0}, "root node");
    ExpectNear(out.m_GoalArray[0].m_X.t, float3{0.7f, 0, 0.5f, 0}, "left foot");
    ExpectNear(out.m_GoalArray[0].m_X.q, float4{0, kH, 0, kH}, "left foot turn");
    ExpectNear(out.m_GoalArray[2].m_X.t, float3{-0.1f, 2, 0, 0}, "left hand");
    // The right foot's goal at the origin, unturned: the reference's place
    // and a foot back along x.
    ExpectNear(out.m_GoalArray[1].m_X.t, float3{0.4f, 0, 0, 0}, "right foot");
    for (const HumanGoal& goal : out.m_GoalArray)
    {
        EXPECT_EQ(goal.m_WeightT, 0.25f);
        EXPECT_EQ(goal.m_HintT.x, 9.0f);
    }
    EXPECT_EQ(out.m_LookAtWeight.x, 0.5f);

    HumanPose b = IdentityPose();
    b.m_RootX.t = float3{7, 7, 7, 0};
    b.m_GoalArray[2].m_X.t = float3{0, 1, 0, 0};
    b.m_DoFArray[42] = 0.5f;
    HumanPoseToSkeleton(rig.human, a, &b, x, out, rig.local, rig.global);
    ExpectNear(out.m_RootX.t, float3{2.5f, 4, 6, 0}, "root kept from the first pose");
    ExpectNear(out.m_GoalArray[2].m_X.t, float3{0.5f, 2, 0, 0}, "left hand from the second pose");
    EXPECT_EQ(out.m_DoFArray[42], 0.5f);
    ExpectNear(rig.local->m_X[kLeftLowerArmNode].q, AboutZ(0.5f), "second muscle pass");
}

// Row 0 moves the spine in the hips' frame. With the hips' post-rotation 90
// degrees about z, an offset (0, 0.1, 0) at a human scale of 2 moves the
// spine's local place by 0.2 along the post-rotated y axis, -x: from
// (0, 0.3, 0) to (-0.2, 0.3, 0); no other local transform changes. Without
// the human's translation flag the offsets do nothing.
TEST(HumanRetarget, TranslationOffsetsMoveOnlyTheirBonesInTheirFrames)
{
    Proportions p;
    p.scale = 2;
    Rig rig(p), plain(p);
    for (Rig* r : {&rig, &plain})
        r->skeleton->m_AxesArray[kHipsNode].m_PostQ = float4{0, 0, kH, kH};
    HumanPose pose = IdentityPose();
    pose.m_DoFArray[42] = 0.5f;
    pose.m_TDoFArray[0] = float3{0, 0.1f, 0, 0};
    Retarget(plain, pose);
    Retarget(rig, pose);
    for (int32_t node = 0; node < kNodeCount; ++node)
    {
        ExpectNear(rig.local->m_X[uint32_t(node)].t, plain.local->m_X[uint32_t(node)].t, "no flag");
        ExpectNear(rig.local->m_X[uint32_t(node)].q, plain.local->m_X[uint32_t(node)].q, "no flag");
    }
    rig.human.hasTDoF = true;
    Retarget(rig, pose);
    for (int32_t node = 0; node < kNodeCount; ++node)
    {
        const std::string n = "node " + std::to_string(node);
        const float3 want = node == kSpineNode ? float3{-0.2f, 0.3f, 0, 0} : plain.local->m_X[uint32_t(node)].t;
        ExpectNear(rig.local->m_X[uint32_t(node)].t, want, n);
        ExpectNear(rig.local->m_X[uint32_t(node)].q, plain.local->m_X[uint32_t(node)].q, n);
        ExpectNear(rig.local->m_X[uint32_t(node)].s, plain.local->m_X[uint32_t(node)].s, n);
    }
}

// The left lower arm twisted 0.4 rad about its bone axis (x) with the hand
// unturned: the forearm's share s of the twist stays with it and the rest
// goes to the hand, which keeps its orientation relative to the upper arm:
// the lower arm turns 0.4 s and the hand 0.4 (1 - s). With a swing of 0.3
// about z besides, the lower arm keeps the swing and its bone's direction,
// and the hand its turn relative to the upper arm. The upper arm, untwisted,
// hands nothing on.
TEST(HumanRetarget, LimbTwistIsSharedWithTheChildBone)
{
    Rig rig;
    const struct
    {
        float share;
        float4 lower, hand;
    } rows[] = {
        {1.0f, AboutX(0.4f), {0, 0, 0, 1}},
        {0.5f, AboutX(0.2f), AboutX(0.2f)},
        {0.0f, {0, 0, 0, 1}, AboutX(0.4f)},
    };
    for (const auto& row : rows)
    {
        rig.human.forearmTwist = rig.human.upperArmTwist = rig.human.lowerLegTwist = rig.human.upperLegTwist =
            row.share;
        CopySkeletonPose(rig.defaults, rig.local);
        rig.local->m_X[kLeftLowerArmNode].q = AboutX(0.4f);
        DistributeLimbTwist(rig.human, rig.local, rig.scratch);
        const std::string at = "share " + std::to_string(row.share);
        ExpectNear(rig.local->m_X[kLeftLowerArmNode].q, row.lower, at + " lower arm");
        ExpectNear(rig.local->m_X[kLeftHandNode].q, row.hand, at + " hand");
        ExpectNear(rig.local->m_X[kLeftUpperArmNode].q, float4{0, 0, 0, 1}, at + " upper arm");
    }
    // Twist 0.4 after a swing of 0.3 about z, all of the twist handed on: the
    // lower arm keeps only the swing (muscles (0, 0, 0.3)), and the hand's
    // turn relative to the upper arm, swing then twist, is unchanged.
    HumanPose pose = IdentityPose();
    pose.m_DoFArray[42] = 0.3f;
    pose.m_DoFArray[43] = 0.4f;
    CopySkeletonPose(rig.defaults, rig.local);
    MusclesToSkeletonPose(rig.human, pose, rig.local);
    const float4 q0 = rig.local->m_X[kLeftLowerArmNode].q;
    // The product q0 (hand identity) is the hand's turn relative to the upper arm.
    DistributeTwist(rig.human, rig.local, rig.scratch, kLeftLowerArm, kLeftHand, 0.0f);
    ExpectNear(rig.local->m_X[kLeftLowerArmNode].q, AboutZ(0.3f), "swing kept");
    const float4 l = rig.local->m_X[kLeftLowerArmNode].q, h = rig.local->m_X[kLeftHandNode].q;
    const float4 product{l.w * h.x + l.x * h.w + l.y * h.z - l.z * h.y, l.w * h.y - l.x * h.z + l.y * h.w + l.z * h.x,
                         l.w * h.z + l.x * h.y - l.y * h.x + l.z * h.w, l.w * h.w - l.x * h.x - l.y * h.y - l.z * h.z};
    ExpectNear(product, q0, "hand's turn relative to the upper arm");
}

// The human IK pass on the small rig: zero weights change nothing, a leg goal
// bends the knee and turns the hip to the angles of the leg's triangle, a
// rotation goal turns the foot (halfway at half weight), the head steps
// towards a look-at target by its weight and a clamp pulls a target from
// behind onto the current look.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/skeleton/HumanIK.h"
#include "tests/animation/skeleton/HumanRig.h"

using namespace humanrig;

namespace
{
constexpr float kDegrees = 57.2957795f;

// The angle of a turn about x, in degrees.
float AngleAboutX(const float4& q)
{
    return 2 * std::atan2(q.x, q.w) * kDegrees;
}

float4 AboutX(float degrees)
{
    const float h = degrees / kDegrees / 2;
    return float4{std::sin(h), 0, 0, std::cos(h)};
}

class HumanIKTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CopySkeletonPose(rig.defaults, rig.local);
        pose = IdentityPose();
    }
    void Solve()
    {
        SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
        SolveHumanIK(rig.human, pose, rig.local, rig.global, rig.scratch);
        SkeletonPoseLocalToGlobal(rig.skeleton, rig.local, rig.global);
    }
    const xform& Local(int32_t node) const { return rig.local->m_X[uint32_t(node)]; }
    const xform& Global(int32_t node) const { return rig.global->m_X[uint32_t(node)]; }

    Rig rig;
    HumanPose pose;
};
} // namespace

TEST_F(HumanIKTest, ZeroWeightsLeaveThePoseAlone)
{
    rig.local->m_X[kLeftLowerLegNode].q = AboutX(45);
    pose.m_LookAtPosition = float3{0, 5, 5, 0};
    pose.m_GoalArray[0].m_X.t = float3{1, 1, 1, 0};
    pose.m_GoalArray[2].m_HintT = float3{0, 0, -3, 0};
    Solve();
    for (uint32_t i = 0; i < kNodeCount; ++i)
    {
        const float4 expected = i == kLeftLowerLegNode ? AboutX(45) : float4{0, 0, 0, 1};
        EXPECT_FLOAT_EQ(rig.local->m_X[i].q.x, expected.x) << i;
        EXPECT_FLOAT_EQ(rig.local->m_X[i].q.w, expected.w) << i;
    }
}

// The left leg: hip T at (-0.1, 1, 0), thigh and shin 0.45 each, the knee
// bent 45 degrees about x. The goal lies 0.6 straight below the hip (no
// stretch: 0.6 / 0.9 is under 0.95). The knee's interior angle must be
// acos((0.45^2 + 0.45^2 - 0.6^2) / (2 * 0.45 * 0.45)) = acos(1/9) = 83.62
// degrees, a bend of 96.38; the bend keeps its axis (+x, from the thigh and
// shin directions). The hip then turns the foot onto the goal: in the
// isosceles triangle the base angle is (180 - 83.62) / 2 = 48.19 degrees,
// against the bend, so the hip turns by -48.19 about x.
TEST_F(HumanIKTest, ALegGoalBendsTheKneeAndTurnsTheHipByTheTriangle)
{
    rig.local->m_X[kLeftLowerLegNode].q = AboutX(45);
    pose.m_GoalArray[0].m_X.t = float3{-0.1f, 0.4f, 0, 0};
    pose.m_GoalArray[0].m_WeightT = 1;
    Solve();
    EXPECT_NEAR(AngleAboutX(Local(kLeftLowerLegNode).q), 96.38f, 0.02f);
    EXPECT_NEAR(AngleAboutX(Local(kLeftUpperLegNode).q), -48.19f, 0.02f);
    EXPECT_NEAR(Local(kLeftUpperLegNode).q.y, 0, 1e-5f);
    EXPECT_NEAR(Local(kLeftUpperLegNode).q.z, 0, 1e-5f);
    EXPECT_NEAR(Global(kLeftFootNode).t.x, -0.1f, 1e-4f);
    EXPECT_NEAR(Global(kLeftFootNode).t.y, 0.4f, 1e-4f);
    EXPECT_NEAR(Global(kLeftFootNode).t.z, 0, 1e-4f);
    // The segments keep their lengths and the other leg does not move.
    EXPECT_NEAR(Local(kLeftFootNode).t.y, -0.45f, 1e-6f);
    EXPECT_FLOAT_EQ(Local(kRightLowerLegNode).q.w, 1);
}

// At half weight the knee goes halfway (nlerp) from 45 to 96.38 degrees: the
// normalised sum of the two half-angle quaternions is the turn by their mean,
// 70.69 degrees.
TEST_F(HumanIKTest, HalfAGoalsWeightBendsTheKneeHalfway)
{
    rig.local->m_X[kLeftLowerLegNode].q = AboutX(45);
    pose.m_GoalArray[0].m_X.t = float3{-0.1f, 0.4f, 0, 0};
    pose.m_GoalArray[0].m_WeightT = 0.5f;
    Solve();
    EXPECT_NEAR(AngleAboutX(Local(kLeftLowerLegNode).q), (45 + 96.38f) / 2, 0.02f);
}

// A foot rotation goal of 30 degrees about y (the foot's twist axis is x, so
// nothing moves into the shin): at weight 1 the foot's global rotation is the
// goal's; at 0.5 the nlerp of identity and the goal, 15 degrees.
TEST_F(HumanIKTest, ARotationGoalTurnsTheFoot)
{
    const float rows[][2] = {{1, 30}, {0.5f, 15}};
    for (const auto& row : rows)
    {
        SetUp();
        pose.m_GoalArray[1].m_X.q = float4{0, std::sin(15 / kDegrees), 0, std::cos(15 / kDegrees)};
        pose.m_GoalArray[1].m_WeightR = row[0];
        Solve();
        const float4& q = Global(kRightFootNode).q;
        EXPECT_NEAR(2 * std::atan2(q.y, q.w) * kDegrees, row[1], 0.01f) << row[0];
        EXPECT_NEAR(q.x, 0, 1e-6f);
        EXPECT_FLOAT_EQ(Local(kRightLowerLegNode).q.w, 1);
    }
}

// The head looks along -y of its frame (straight down in the rig); the target
// lies 1 ahead along -z, 90 degrees away about +x, with the head as the
// pivot. Each of the three steps turns the remaining angle phi by
// 2 atan(w tan(phi / 2)) with w = z^2. Head weight 1: 90 at once. Head weight
// 0.5 (w = 0.25): 28.07, then 17.06 of the remaining 61.93, then 11.79 of the
// remaining 44.87, in all 56.92 degrees.
TEST_F(HumanIKTest, TheHeadStepsTowardsTheLookAtTarget)
{
    const float rows[][2] = {{1, 90}, {0.5f, 56.92f}};
    for (const auto& row : rows)
    {
        SetUp();
        pose.m_LookAtPosition = float3{0, 1.8f, -1, 0};
        pose.m_LookAtWeight = float4{0, 0, row[0], 0};
        Solve();
        EXPECT_NEAR(AngleAboutX(Local(kHeadNode).q), row[1], 0.02f) << row[0];
        EXPECT_FLOAT_EQ(Local(kChestNode).q.w, 1);
    }
}

// With the body weight the spine and then the chest turn (the spine by half,
// the chest, the last trunk bone, by the whole weight). A full-weight turn
// about a pivot brings the look line's point at the target's distance onto
// the ray from the pivot to the target: so afterwards the head's look point
// lies on the ray from the chest to the target. The head's own local
// rotation is untouched.
TEST_F(HumanIKTest, TheBodyWeightTurnsSpineAndChest)
{
    const float3 target{0, 1.8f, -1, 0};
    pose.m_LookAtPosition = target;
    pose.m_LookAtWeight = float4{0, 1, 0, 0};
    Solve();
    EXPECT_GT(AngleAboutX(Local(kSpineNode).q), 1);
    EXPECT_NE(Local(kChestNode).q.w, 1);
    EXPECT_FLOAT_EQ(Local(kHeadNode).q.w, 1);
    const xform& head = Global(kHeadNode);
    const float3& chest = Global(kChestNode).t;
    const float dx = target.x - head.t.x, dy = target.y - head.t.y, dz = target.z - head.t.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const xmath::V4 look = xmath::Rotate(xmath::Of(head.q), xmath::V4{0, -distance, 0, 0});
    const float px = head.t.x + look.x - chest.x, py = head.t.y + look.y - chest.y, pz = head.t.z + look.z - chest.z;
    const float ax = target.x - chest.x, ay = target.y - chest.y, az = target.z - chest.z;
    EXPECT_NEAR(py * az - pz * ay, 0, 1e-4f);
    EXPECT_NEAR(pz * ax - px * az, 0, 1e-4f);
    EXPECT_NEAR(px * ay - py * ax, 0, 1e-4f);
    EXPECT_GT(px * ax + py * ay + pz * az, 0);
}

// A target straight behind the look (above the head, which looks down): with
// clamp weight 1 the cone has no width, so the target is pulled onto the look
// line and the head stays; without the clamp the head turns half round.
TEST_F(HumanIKTest, AClampPullsATargetBehindOntoTheLook)
{
    pose.m_LookAtPosition = float3{0, 3, 0, 0};
    pose.m_LookAtWeight = float4{1, 0, 1, 0};
    Solve();
    EXPECT_NEAR(Local(kHeadNode).q.w, 1, 1e-5f);

    SetUp();
    pose.m_LookAtPosition = float3{0, 3, 0, 0};
    pose.m_LookAtWeight = float4{0, 0, 1, 0};
    Solve();
    EXPECT_NEAR(std::fabs(Local(kHeadNode).q.w), 0, 1e-3f);
}

// The avatar's frame steps and motion helpers: cycle times, repeated and
// looped deltas, velocities from turns and back, root motion integrated in
// the avatar's frame, the feet pivot and its weight, a resting foot kept in
// place, the IK pass run from the frame's pose, and the human skeleton's pose
// written under an avatar hierarchy with an extra node above the human root.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/avatar/AvatarSteps.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "tests/animation/skeleton/HumanRig.h"

using namespace humanrig;

namespace
{
constexpr float kPi = 3.14159265f;
const float kHalfRoot = std::sqrt(0.5f);

float4 AboutY(float radians)
{
    return float4{0, std::sin(radians / 2), 0, std::cos(radians / 2)};
}

MotionRecord Record(float deltaTime)
{
    MotionRecord r;
    ResetMotionRecord(r);
    r.deltaTime = deltaTime;
    return r;
}
} // namespace

TEST(AvatarMotionHelpers, ClipCycleTime)
{
    struct Row
    {
        bool loop, atEnd;
        float time, speed, position;
        int32_t cycles;
    };
    // Clip from 1 to 3: the clip time is 1 + 2 * position.
    const Row rows[] = {
        {true, false, 2.25f, 1, 0.25f, 2},
        {true, false, 2.25f, -1, 0.75f, 2},
        {false, false, 1.4f, 1, 1, 0},
        {true, true, 3.0f, 1, 1, 3},
        // -0 counts as backwards.
        {false, false, 0.25f, -0.0f, 0.75f, 0},
    };
    for (const Row& r : rows)
    {
        float position = -1;
        int32_t cycles = -1;
        const float clipTime = ComputeClipCycleTime(r.loop, r.atEnd, r.time, 1, 3, 0, r.speed, position, cycles);
        EXPECT_FLOAT_EQ(position, r.position) << r.time << " " << r.speed;
        EXPECT_EQ(cycles, r.cycles) << r.time;
        EXPECT_FLOAT_EQ(clipTime, 1 + 2 * r.position) << r.time;
    }
    // The cycle offset moves a looping clip only.
    float position = 0;
    int32_t cycles = 0;
    ComputeClipCycleTime(true, false, 0.5f, 0, 1, 0.25f, 1, position, cycles);
    EXPECT_FLOAT_EQ(position, 0.75f);
    ComputeClipCycleTime(false, false, 0.5f, 0, 1, 0.25f, 1, position, cycles);
    EXPECT_FLOAT_EQ(position, 0.5f);
}

// (1, 0, 0) and a quarter turn about y, twice: the second step's (1, 0, 0)
// turned a quarter about y is (0, 0, -1), so (1, 0, -1) and a half turn.
TEST(AvatarMotionHelpers, RepeatedAndLoopedDeltas)
{
    xform delta = XformIdentity();
    delta.t = float3{1, 0, 0, 0};
    delta.q = AboutY(kPi / 2);
    const xform twice = RepeatDeltaX(delta, 2);
    EXPECT_NEAR(twice.t.x, 1, 1e-6f);
    EXPECT_NEAR(twice.t.z, -1, 1e-6f);
    EXPECT_NEAR(twice.q.y, 1, 1e-6f);
    EXPECT_NEAR(twice.q.w, 0, 1e-6f);
    EXPECT_EQ(RepeatDeltaX(delta, 0).t.x, 0);
    EXPECT_EQ(RepeatDeltaX(delta, -3).q.w, 1);

    // A clip moving 1 along x per loop: x = (0.5, 0, 0) carried over two
    // loops is at 2.5; over two loops backwards (cycles against the speed)
    // at -1.5; with no loop x itself.
    xform x = XformIdentity();
    x.t = float3{0.5f, 0, 0, 0};
    const xform start = XformIdentity();
    xform stop = XformIdentity();
    stop.t = float3{1, 0, 0, 0};
    EXPECT_FLOAT_EQ(LoopedDeltaX(x, start, stop, 2, 1).t.x, 2.5f);
    EXPECT_FLOAT_EQ(LoopedDeltaX(x, start, stop, -2, 1).t.x, -1.5f);
    EXPECT_FLOAT_EQ(LoopedDeltaX(x, start, stop, -2, -1).t.x, 2.5f);
    EXPECT_FLOAT_EQ(LoopedDeltaX(x, start, stop, 0, 1).t.x, 0.5f);
}

// A quarter turn about y over half a second is pi rad/s about y, and back.
TEST(AvatarMotionHelpers, VelocitiesFromDeltasAndBack)
{
    MotionRecord r = Record(0.5f);
    xform delta = XformIdentity();
    delta.t = float3{1, 0, 2, 0};
    delta.q = AboutY(kPi / 2);
    SetVelocitiesFromDelta(r, delta);
    EXPECT_FLOAT_EQ(r.velocity.x, 2);
    EXPECT_FLOAT_EQ(r.velocity.z, 4);
    EXPECT_NEAR(r.angularVelocity.y, kPi, 1e-5f);
    EXPECT_NEAR(r.angularVelocity.x, 0, 1e-6f);
    const xform back = MotionDeltaFromVelocity(r);
    EXPECT_NEAR(back.t.z, 2, 1e-6f);
    EXPECT_NEAR(back.q.y, kHalfRoot, 1e-5f);
    EXPECT_NEAR(back.q.w, kHalfRoot, 1e-5f);

    // A span of 0 gives no velocities.
    MotionRecord still = Record(0);
    SetVelocitiesFromDelta(still, delta);
    EXPECT_EQ(still.velocity.x, 0);
    EXPECT_EQ(still.angularVelocity.y, 0);
    EXPECT_EQ(RotationFromAngularVelocity(still).w, 1);

    // More than a half turn is reported by its short angle: 270 degrees
    // about y is 90 degrees about -y... as |w| measures it, 90 about y.
    MotionRecord wide = Record(1);
    SetAngularVelocityFromRotation(wide, AboutY(1.5f * kPi));
    EXPECT_NEAR(std::fabs(wide.angularVelocity.y), kPi / 2, 1e-4f);
}

TEST(AvatarMotionHelpers, RootMotionKeepFlags)
{
    xform reference = XformIdentity();
    reference.t = float3{7, 8, 9, 0};
    reference.q = AboutY(1);
    struct Row
    {
        bool orientation, y, xz;
        float3 t;
        bool turned;
    };
    // From (1, 2, 3) moved by (1, 1, 1) and turned a quarter about y.
    const Row rows[] = {
        {false, false, false, {2, 3, 4, 0}, true},
        {true, false, false, {2, 3, 4, 0}, false},
        {false, true, false, {2, 8, 4, 0}, true},
        {false, false, true, {7, 3, 9, 0}, true},
    };
    for (const Row& r : rows)
    {
        xform x = XformIdentity();
        x.t = float3{1, 2, 3, 0};
        ApplyRootMotionFlags(x, float4{1, 1, 1, 0}, AboutY(kPi / 2), reference, r.orientation, r.y, r.xz);
        EXPECT_FLOAT_EQ(x.t.x, r.t.x);
        EXPECT_FLOAT_EQ(x.t.y, r.t.y);
        EXPECT_FLOAT_EQ(x.t.z, r.t.z);
        EXPECT_NEAR(x.q.y, r.turned ? kHalfRoot : reference.q.y, 1e-6f);
    }
}

namespace
{
// A human avatar over the small rig: the avatar skeleton has its own root
// and an "armature" node two units along z above the human root, then the
// rig's nodes (same ids, so human node i is avatar node i + 2).
class AvatarStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int32_t parents[kNodeCount + 2];
        uint32_t ids[kNodeCount + 2];
        parents[0] = -1;
        ids[0] = 1000;
        parents[1] = 0;
        ids[1] = 1001;
        for (int32_t i = 0; i < kNodeCount; ++i)
        {
            const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
            parents[i + 2] = p < 0 ? 1 : p + 2;
            ids[i + 2] = uint32_t(i);
        }
        avatarSkeleton = CreateSkeleton(kNodeCount + 2, parents, ids, rig.allocator);
        avatarPose = CreateSkeletonPose(kNodeCount + 2, rig.allocator);
        avatarPose->m_X[1].t = float3{0, 0, 2, 0};
        for (uint32_t i = 0; i < kNodeCount; ++i)
            avatarPose->m_X[i + 2] = rig.defaults->m_X[i];
        constant = CreateAvatarConstant(avatarSkeleton, avatarPose, avatarPose, &rig.human, nullptr, -1,
                                        XformIdentity(), rig.allocator);
        input = CreateAvatarFrameInput(rig.allocator);
        memory = CreateAvatarMemory(rig.allocator);
        scratch = CreateAvatarScratch(*constant, rig.allocator);
        output = CreateAvatarFrameOutput(*constant, true, rig.allocator);
        // No values: the steps read the motion and the poses only.
        BindAvatarFrameOutput(*output, true, noValues, rig.allocator);
    }
    void TearDown() override
    {
        DestroyAvatarFrameOutput(output, rig.allocator);
        DestroyAvatarScratch(scratch, rig.allocator);
        DestroyAvatarMemory(memory, rig.allocator);
        DestroyAvatarFrameInput(input, rig.allocator);
        DestroyAvatarConstant(constant, rig.allocator);
        DestroySkeletonPose(avatarPose, rig.allocator);
        DestroySkeleton(avatarSkeleton, rig.allocator);
    }

    Rig rig;
    Skeleton* avatarSkeleton = nullptr;
    SkeletonPose* avatarPose = nullptr;
    AvatarConstant* constant = nullptr;
    AvatarFrameInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarScratch* scratch = nullptr;
    AvatarFrameOutput* output = nullptr;
    ValueArrayConstant noValues;
};
} // namespace

TEST_F(AvatarStepsTest, RecordsAreMadeForAHumanAvatar)
{
    EXPECT_TRUE(IsHumanAvatar(*constant));
    ASSERT_EQ(constant->m_HumanToAvatarCount, uint32_t(kNodeCount));
    EXPECT_EQ(constant->m_HumanToAvatarIndices[0], 2);
    EXPECT_EQ(constant->m_HumanToAvatarIndices[kHeadNode], kHeadNode + 2);
    EXPECT_EQ(constant->m_AvatarToHumanIndices[1], -1);
    EXPECT_EQ(constant->m_AvatarToHumanIndices[kHeadNode + 2], kHeadNode);
    EXPECT_NE(output->humanPose, nullptr);
    EXPECT_NE(output->secondHumanPose, nullptr);
    EXPECT_NE(output->avatarLocalPose, nullptr);
    EXPECT_EQ(output->avatarMatrixPose, nullptr);
    EXPECT_NE(scratch->poses[2], nullptr);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(input->targetIndex, -1);

    // A first evaluation lasts through frames of no time only.
    ClearFirstEval(*memory, 0);
    EXPECT_TRUE(memory->m_FirstEval);
    ClearFirstEval(*memory, 0.1f);
    ClearFirstEval(*memory, 0);
    EXPECT_FALSE(memory->m_FirstEval);

    // The default constant of an animator without an avatar: nothing human,
    // no index maps, and records without poses.
    AvatarConstant* plain =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), rig.allocator);
    EXPECT_FALSE(IsHumanAvatar(*plain));
    EXPECT_TRUE(plain->m_HumanToAvatarIndices.IsNull());
    AvatarScratch* plainScratch = CreateAvatarScratch(*plain, rig.allocator);
    AvatarFrameOutput* plainOutput = CreateAvatarFrameOutput(*plain, true, rig.allocator);
    EXPECT_EQ(plainScratch->poses[0], nullptr);
    EXPECT_EQ(plainOutput->humanPose, nullptr);
    EXPECT_EQ(plainOutput->motion, nullptr);
    DestroyAvatarFrameOutput(plainOutput, rig.allocator);
    DestroyAvatarScratch(plainScratch, rig.allocator);
    DestroyAvatarConstant(plain, rig.allocator);
}

// Root motion (2, 0, 0) per second over half a second, for an avatar already
// turned a quarter about y and of human scale 2: it moves rotate(q, 2 * 1) =
// (0, 0, -2), and turns on by the record's turn.
TEST_F(AvatarStepsTest, RootMotionMovesTheAvatarInItsOwnFrame)
{
    rig.human.scale = 2;
    memory->m_AvatarX.q = AboutY(kPi / 2);
    MotionRecord& r = *output->motion;
    r.deltaTime = 0.5f;
    r.velocity = float4{2, 0, 0, 0};
    r.angularVelocity = float4{0, kPi, 0, 0};
    IntegrateRootMotion(*constant, *input, *output, *memory, *scratch);
    EXPECT_NEAR(memory->m_AvatarX.t.x, 0, 1e-5f);
    EXPECT_NEAR(memory->m_AvatarX.t.z, -2, 1e-5f);
    EXPECT_NEAR(memory->m_AvatarX.q.y, 1, 1e-5f);
}

// The pivot weight leans to the slower foot: speeds 0 and 0 give 0.5; left 3
// and right 1 with horizontal weight 1 give 0.5 + (0.75 - 0.5) = 0.75, and
// the pivot sits at lerp(left, right, 0.75).
TEST_F(AvatarStepsTest, ThePivotLeansTowardsTheSlowerFoot)
{
    MotionRecord& r = *output->motion;
    r.deltaTime = 1;
    r.rootXZWeight = 1;
    r.leftFootX.t = float3{-1, 0, 0, 0};
    r.rightFootX.t = float3{1, 0, 0, 0};
    UpdateFeetPivot(*constant, *input, *memory, *scratch, *output);
    EXPECT_FLOAT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_FLOAT_EQ(memory->m_Pivot.x, 0);

    r.leftFootDeltaX.t = float3{3, 0, 0, 0};
    r.rightFootDeltaX.t = float3{0, 1, 0, 0};
    UpdateFeetPivot(*constant, *input, *memory, *scratch, *output);
    EXPECT_FLOAT_EQ(memory->m_PivotWeight, 0.75f);
    EXPECT_FLOAT_EQ(memory->m_Pivot.x, 0.5f);
}

// After the first evaluation the root is corrected by the pivot's drift: the
// pivot was at x = 0 (weight 0.5 between feet at -1 and 1); this frame both
// feet were, seen from the new root, 0.2 further along x (the root moved 0.2
// with the feet planted, their deltas zero), so the predicted pivot is 0.2
// and the horizontal correction -0.2 cancels the slide: velocity 0.
TEST_F(AvatarStepsTest, ThePivotCorrectionCancelsASlide)
{
    MotionRecord& r = *output->motion;
    memory->m_FirstEval = false;
    memory->m_Pivot = float4{0, 0, 0, 0};
    r.deltaTime = 0.5f;
    r.rootXZWeight = 1;
    r.velocity = float4{0.4f, 0, 0, 0};
    r.leftFootX.t = float3{-1, 0, 0, 0};
    r.rightFootX.t = float3{1, 0, 0, 0};
    UpdateFeetPivot(*constant, *input, *memory, *scratch, *output);
    EXPECT_NEAR(r.velocity.x, 0, 1e-5f);
    // Half the feet pivot weight leaves half the slide.
    r.velocity = float4{0.4f, 0, 0, 0};
    memory->m_Pivot = float4{0, 0, 0, 0};
    input->feetPivotWeight = 0.5f;
    UpdateFeetPivot(*constant, *input, *memory, *scratch, *output);
    EXPECT_NEAR(r.velocity.x, 0.2f, 1e-5f);
}

// A body and a foot at rest (limit under 0.1 per second) keep the stabilised
// foot at its stored place; the feet spacing then moves the goal sideways,
// the left foot by -0.1 along z (its goal unturned).
TEST_F(AvatarStepsTest, AFootAtRestStaysAtItsStoredPlace)
{
    memory->m_FirstEval = false;
    memory->m_LeftFootX.t = float3{0.3f, 0, 0, 0};
    input->stabilizeFeet = true;
    input->deltaTime = 0.1f;
    rig.human.feetSpacing = 0.1f;
    HumanGoal& goal = output->secondHumanPose->m_GoalArray[0];
    goal.m_X.t = float3{0.305f, 0, 0, 0};
    goal.m_X.q = AboutY(0.001f);
    StabilizeFoot(1, *constant, *input, *memory, *scratch, *output);
    EXPECT_FLOAT_EQ(goal.m_X.t.x, 0.3f);
    EXPECT_FLOAT_EQ(goal.m_X.t.z, -0.1f);
    EXPECT_FLOAT_EQ(goal.m_X.q.w, 1);
    EXPECT_EQ(goal.m_WeightT, 1);
    EXPECT_EQ(goal.m_WeightR, 1);
    EXPECT_FLOAT_EQ(memory->m_LeftFootX.t.x, 0.3f);

    // A foot moving at 2 per second follows a drift within its limit.
    output->motion->leftFootSpeed = 2;
    goal.m_X.t = float3{0.4f, 0, 0, 0};
    StabilizeFoot(1, *constant, *input, *memory, *scratch, *output);
    EXPECT_NEAR(memory->m_LeftFootX.t.x, 0.4f, 1e-6f);
}

// The frame's pose asks for the left leg's goal (0.6 below the hip, as in the
// IK suite's triangle, worked there: knee 96.38 degrees): the IK step solves
// it into scratch pose 0, stores the goal as the left foot and clears the
// weights; the skeleton step puts the human under the avatar's armature with
// the hips at their place (the armature's offset is taken out of the hips'
// local) and every other node at its human local (the knee's turn, about the
// rig's twist axis, is shared with the foot there, so it is not compared).
TEST_F(AvatarStepsTest, TheIKAndSkeletonStepsSolveAndPlaceTheHuman)
{
    CopySkeletonPose(rig.defaults, scratch->poses[0]);
    scratch->poses[0]->m_X[kLeftLowerLegNode].q = float4{std::sin(0.3926991f), 0, 0, std::cos(0.3926991f)};
    HumanPose& o = *output->secondHumanPose;
    o.m_GoalArray[0].m_X.t = float3{-0.1f, 0.4f, 0, 0};
    o.m_GoalArray[0].m_WeightT = 1;
    SolveAvatarIK(*constant, *output, *memory, *scratch, false);
    const float4& knee = scratch->poses[0]->m_X[kLeftLowerLegNode].q;
    EXPECT_NEAR(2 * std::atan2(knee.x, knee.w) * 57.2957795f, 96.38f, 0.02f);
    EXPECT_EQ(o.m_GoalArray[0].m_WeightT, 0);
    EXPECT_FLOAT_EQ(memory->m_LeftFootX.t.y, 0.4f);

    WriteAvatarSkeletonPose(*constant, *output, *memory, *scratch);
    SkeletonPose* p = output->avatarLocalPose;
    EXPECT_TRUE(memory->m_SkeletonPoseOutputReady);
    // The human root's avatar node keeps its own local; the hips' local
    // takes the armature's two units along z out: (0, 1, -2).
    EXPECT_FLOAT_EQ(p->m_X[2].t.z, 0);
    EXPECT_NEAR(p->m_X[kHipsNode + 2].t.y, 1, 1e-6f);
    EXPECT_NEAR(p->m_X[kHipsNode + 2].t.z, -2, 1e-6f);
    EXPECT_FLOAT_EQ(p->m_X[kHeadNode + 2].t.y, 0.3f);
}

// The whole frame with the IK run flag: a first frame of no time keeps the
// first evaluation; the feet goals get the stabilised weights and are
// consumed by the IK step.
TEST_F(AvatarStepsTest, AFrameRunsTheStepsInOrder)
{
    scratch->runIKAndSkeleton = true;
    input->ikOnFeet = true;
    input->deltaTime = 0;
    RunAvatarSteps(*constant, *input, *output, *memory, *scratch, true);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_TRUE(memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(output->secondHumanPose->m_GoalArray[0].m_WeightT, 0);
    input->deltaTime = 0.1f;
    RunAvatarSteps(*constant, *input, *output, *memory, *scratch, true);
    EXPECT_FALSE(memory->m_FirstEval);
}

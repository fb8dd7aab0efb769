// A human clip's pose at chosen times, from a muscle constant made by hand
// whose slots point into a row of sampled values: read as it stands, with the
// loop pose's difference spread over the cycle, mirrored, and carried into
// the motion's frame; the start values read the same way; and the target a
// clip reports for matching, as the motion transform or a body part there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/avatar/ClipHumanPose.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"

namespace
{
const float kH = std::sqrt(0.5f);

// Curves 0-2 the root's translation (1, 2, 3), 3-6 its rotation (0, 0, 1, 1)
// (normalised: 90 degrees about z), 7-9 the left foot's
// translation (0.5, 0, 0.25) with no rotation curves, 10 and 11 muscles 0
// and 1 (0.2, -0.4), 12 the left hand's first finger value 0.7, 13 the x of
// the first translation 0.3, 14 muscle 37 (the left shoulder) 0.6.
struct HumanClip
{
    ClipMuscleConstant constant;
    float values[15] = {1, 2, 3, 0, 0, 1, 1, 0.5f, 0, 0.25f, 0.2f, -0.4f, 0.7f, 0.3f, 0.6f};
    HumanClip()
    {
        for (int k = 0; k < 7; ++k)
            constant.m_IndexArray[7 + k] = k;
        for (int k = 0; k < 3; ++k)
            constant.m_IndexArray[14 + k] = 7 + k;
        constant.m_IndexArray[42] = 10;
        constant.m_IndexArray[43] = 11;
        constant.m_IndexArray[97] = 12;
        constant.m_IndexArray[137] = 13;
        constant.m_IndexArray[42 + 37] = 14;
        // The loop pose: muscle 0 gains 0.4 over the cycle, the left foot
        // moves (0, 0, 2).
        HumanPoseInit(constant.m_DeltaPose);
        constant.m_DeltaPose.m_DoFArray[0] = 0.4f;
        constant.m_DeltaPose.m_GoalArray[0].m_X.t = float3{0, 0, 2, 0};
    }
};

void ExpectNear(const float3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

void ExpectNear(const float4& q, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR(q.x, x, 1e-5f) << what;
    EXPECT_NEAR(q.y, y, 1e-5f) << what;
    EXPECT_NEAR(q.z, z, 1e-5f) << what;
    EXPECT_NEAR(q.w, w, 1e-5f) << what;
}
} // namespace

// The motion's root: t (0, 1, 0), 90 degrees about y, which turns (x, y, z)
// into (z, y, -x). The pose's root becomes it, and each goal is carried by it.
// - As read (time 0.5): the left foot (0.5, 0, 0.25) goes to
//   (0.25, 0, -0.5) + (0, 1, 0) = (0.25, 1, -0.5); the right foot, without
//   curves, stands at the root itself; muscles 0.2 and -0.4, muscle 37 0.6,
//   the left hand 0.7, the first translation (0.3, 0, 0).
// - Loop pose at 0.25 (cycle position 0.25): muscle 0 = 0.2 + 0.25 * 0.4 =
//   0.3; the foot (0.5, 0, 0.25 + 0.5) turns to (0.75, 1, -0.5).
// - Loop pose at 1.75 (position 0.75): muscle 0 = 0.5; the foot
//   (0.5, 0, 1.75) turns to (1.75, 1, -0.5).
// - Mirrored (the playable's mirror, not the clip's): muscle 0 keeps its
//   sign, muscle 1 flips to 0.4, muscle 37 moves to 46, the hands and feet
//   change sides, the translation's x flips. The right foot is the left one
//   mirrored, (-0.5, 0, 0.25), turned half about y: carried by the root it
//   stands at (0.25, 0, 0.5) + (0, 1, 0) with 270 degrees about y
//   (0, 0.7071, 0, -0.7071); the left foot is the bare right one mirrored,
//   at the root, turned the same way.
// - Mirrored twice (clip and playable): as read.
// - Only 14 values: muscle 37's curve lies past them and reads 0.
TEST(ClipHumanPoseTest, PoseAtChosenTimesWithLoopPoseAndMirror)
{
    // A row holds the values as read; the others name what they change.
    struct Row
    {
        const char* what = "as read";
        float time = 0.5f;
        bool loop = false, clipMirror = false;
        int32_t mirror = 0, count = 15;
        float muscle0 = 0.2f, muscle1 = -0.4f, muscle37 = 0.6f, muscle46 = 0, leftHand = 0.7f, rightHand = 0,
              translationX = 0.3f;
        float3 leftFoot = {0.25f, 1, -0.5f, 0}, rightFoot = {0, 1, 0, 0};
        float4 leftFootQ = {0, kH, 0, kH}, rightFootQ = {0, kH, 0, kH};
    };
    const Row rows[] = {
        {},
        {.what = "loop at 0.25", .time = 0.25f, .loop = true, .muscle0 = 0.3f, .leftFoot = {0.75f, 1, -0.5f, 0}},
        {.what = "loop at 1.75", .time = 1.75f, .loop = true, .muscle0 = 0.5f, .leftFoot = {1.75f, 1, -0.5f, 0}},
        {.what = "mirrored",
         .mirror = 1,
         .muscle1 = 0.4f,
         .muscle37 = 0,
         .muscle46 = 0.6f,
         .leftHand = 0,
         .rightHand = 0.7f,
         .translationX = -0.3f,
         .leftFoot = {0, 1, 0, 0},
         .rightFoot = {0.25f, 1, 0.5f, 0},
         .leftFootQ = {0, kH, 0, -kH},
         .rightFootQ = {0, kH, 0, -kH}},
        {.what = "mirrored twice", .clipMirror = true, .mirror = 1},
        {.what = "values cut short", .count = 14, .muscle37 = 0},
    };
    for (const Row& r : rows)
    {
        HumanClip clip;
        clip.constant.m_LoopTime = clip.constant.m_LoopBlend = r.loop;
        clip.constant.m_Mirror = r.clipMirror;
        ClipSampleTimes times;
        times.normalizedTime = times.previousNormalizedTime = r.time;
        times.mirror = r.mirror;
        MotionRecord motion;
        ResetMotionRecord(motion);
        motion.rootX.t = float3{0, 1, 0, 0};
        motion.rootX.q = float4{0, kH, 0, kH};
        HumanPose pose;
        HumanPoseInit(pose);
        EvaluateClipHumanPose(clip.constant, times, clip.values, r.count, motion, pose);
        ExpectNear(pose.m_RootX.t, 0, 1, 0, r.what);
        ExpectNear(pose.m_RootX.q, 0, kH, 0, kH, r.what);
        EXPECT_NEAR(pose.m_DoFArray[0], r.muscle0, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_DoFArray[1], r.muscle1, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_DoFArray[37], r.muscle37, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_DoFArray[46], r.muscle46, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[0], r.leftHand, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[0], r.rightHand, 1e-6f) << r.what;
        EXPECT_NEAR(pose.m_TDoFArray[0].x, r.translationX, 1e-6f) << r.what;
        ExpectNear(pose.m_GoalArray[0].m_X.t, r.leftFoot.x, r.leftFoot.y, r.leftFoot.z, r.what);
        ExpectNear(pose.m_GoalArray[1].m_X.t, r.rightFoot.x, r.rightFoot.y, r.rightFoot.z, r.what);
        ExpectNear(pose.m_GoalArray[0].m_X.q, r.leftFootQ.x, r.leftFootQ.y, r.leftFootQ.z, r.leftFootQ.w, r.what);
        ExpectNear(pose.m_GoalArray[1].m_X.q, r.rightFootQ.x, r.rightFootQ.y, r.rightFootQ.z, r.rightFootQ.w, r.what);
        // The hands' goals have no curves: they stand at the root.
        ExpectNear(pose.m_GoalArray[2].m_X.t, 0, 1, 0, r.what);
    }
}

// The reader alone: the root's rotation (0, 0, 1, 1) normalised to 90
// degrees about z with scale 1, the left foot's rotation without curves the
// identity, a group of four zero rotation values the identity; from the
// start values, the same slots read "m_Start".
TEST(ClipHumanPoseTest, ReadersTakeTheSlotsOfValuesOrStartValues)
{
    HumanClip clip;
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_GoalArray[0].m_WeightT = 0.5f;
    ReadHumanPoseFromValues(clip.constant, clip.values, 15, pose);
    ExpectNear(pose.m_RootX.t, 1, 2, 3, "root");
    ExpectNear(pose.m_RootX.q, 0, 0, kH, kH, "root");
    EXPECT_EQ(pose.m_RootX.s.w, 1.0f);
    ExpectNear(pose.m_GoalArray[0].m_X.t, 0.5f, 0, 0.25f, "left foot");
    ExpectNear(pose.m_GoalArray[0].m_X.q, 0, 0, 0, 1, "left foot");
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.5f); // kept
    float zeros[15] = {};
    ReadHumanPoseFromValues(clip.constant, zeros, 15, pose);
    ExpectNear(pose.m_RootX.q, 0, 0, 0, 1, "zero rotation");

    // Start values: curve k starts at k / 10 and stops elsewhere.
    ValueDelta deltas[15];
    for (int k = 0; k < 15; ++k)
        deltas[k] = ValueDelta{k / 10.0f, 9};
    clip.constant.m_ValueArrayDelta.count = 15;
    clip.constant.m_ValueArrayDelta.data.Set(deltas);
    ReadHumanPoseFromDeltaStart(clip.constant, pose);
    ExpectNear(pose.m_RootX.t, 0, 0.1f, 0.2f, "start root");
    // Rotation (0.3, 0.4, 0.5, 0.6) over its length sqrt(0.86) = 0.92736.
    ExpectNear(pose.m_RootX.q, 0.3234983f, 0.4313311f, 0.5391639f, 0.6469966f, "start root");
    EXPECT_NEAR(pose.m_DoFArray[0], 1.0f, 1e-6f);
    EXPECT_NEAR(pose.m_DoFArray[37], 1.4f, 1e-6f);
    EXPECT_NEAR(pose.m_TDoFArray[0].x, 1.3f, 1e-6f);
}

// The target of a clip with motion curves (0-2: (2, 0, 0) at the target
// time) and root curves (7-9: (1, 0, 0)), against the evaluation's motion
// transform at (0.5, 0, 0):
// - kind 0: the motion there, (2, 0, 0), relative: (1.5, 0, 0);
// - kind 1 (human): the body, the root in the motion's frame (-1, 0, 0)
//   carried by the motion: (1, 0, 0), relative (0.5, 0, 0);
// - kind 2 (human): the left foot (0.5, 0, 0.25) carried by the root in the
//   motion's frame, (-0.5, 0, 0.25), then by the motion: (1.5, 0, 0.25),
//   relative (1, 0, 0.25);
// - kind 2 of a generic evaluation: the motion transform;
// - values cut short of the motion slots: no target (the identity).
TEST(ClipHumanPoseTest, TargetIsTheMotionOrABodyPartThereRelativeToTheMotion)
{
    ClipMuscleConstant constant;
    const float values[9] = {2, 0, 0, 1, 0, 0, 0.5f, 0, 0.25f};
    for (int k = 0; k < 3; ++k)
    {
        constant.m_IndexArray[k] = k;
        constant.m_IndexArray[7 + k] = 3 + k;
        constant.m_IndexArray[14 + k] = 6 + k;
    }
    xform motionX = XformIdentity();
    motionX.t = float3{0.5f, 0, 0, 0};
    const struct Row
    {
        const char* what;
        int32_t kind, count;
        bool humanoid;
        float3 t;
    } rows[] = {
        {"motion", 0, 9, false, {1.5f, 0, 0, 0}},    {"body", 1, 9, true, {0.5f, 0, 0, 0}},
        {"left foot", 2, 9, true, {1, 0, 0.25f, 0}}, {"generic foot", 2, 9, false, {1.5f, 0, 0, 0}},
        {"cut short", 0, 2, false, {0, 0, 0, 0}},
    };
    for (const Row& r : rows)
    {
        ClipSampleTimes times;
        times.normalizedTime = 0.2f;
        times.previousNormalizedTime = 0.1f;
        const xform x = EvaluateClipTargetX(constant, times, 0.8f, values, r.count, r.kind, r.humanoid, motionX);
        ExpectNear(x.t, r.t.x, r.t.y, r.t.z, r.what);
        ExpectNear(x.q, 0, 0, 0, 1, r.what);
    }
}

// The pose into an evaluation's output: the root from the motion, (2, 0, 0),
// muscle 0 sampled at 0.5. Additive, the root first carried by the motion
// transform (10, 0, 0) to (12, 0, 0), less the reference: from the start
// values (root (1, 0, 0), muscle 0.1) 11 and 0.4; from the reference values
// (root (5, 0, 0), muscle 0.3) 7 and 0.2; mirrored with the clip (both the
// pose and the reference: the reference root at (-5, 0, 0), muscle 0 keeps
// its sign) 17 and 0.2. The goals stand at rest after an additive read; the
// second pose is a copy.
TEST(ClipHumanPoseTest, AdditivePosesLoseTheirReferenceInTheMotionsFrame)
{
    const struct Row
    {
        const char* what;
        bool additive, referenceValues, mirror;
        float rootX, muscle0;
    } rows[] = {
        {"plain", false, false, false, 2, 0.5f},
        {"less the start", true, false, false, 11, 0.4f},
        {"less the reference", true, true, false, 7, 0.2f},
        {"mirrored", true, true, true, 17, 0.2f},
    };
    for (const Row& r : rows)
    {
        ClipMuscleConstant constant;
        for (int k = 0; k < 3; ++k)
            constant.m_IndexArray[7 + k] = k;
        constant.m_IndexArray[42] = 3;
        constant.m_IndexArray[14] = 4; // the left foot's x, 0.75
        constant.m_Mirror = r.mirror;
        ValueDelta deltas[5] = {{1, 0}, {0, 0}, {0, 0}, {0.1f, 0}, {0, 0}};
        float reference[5] = {5, 0, 0, 0.3f, 0};
        constant.m_ValueArrayDelta.count = 5;
        constant.m_ValueArrayDelta.data.Set(deltas);
        if (r.referenceValues)
        {
            constant.m_ValueArrayReferencePose.count = 5;
            constant.m_ValueArrayReferencePose.data.Set(reference);
        }
        const float values[5] = {3, 0, 0, 0.5f, 0.75f};
        anivex::memory::AnivexAllocator allocator(kMemAnimation);
        ValueArrayConstant layout;
        AnimationEvaluationOutput* output = CreateEvaluationOutput(layout, true, true, false, allocator);
        output->motion->rootX.t = float3{2, 0, 0, 0};
        output->motion->motionX.t = float3{10, 0, 0, 0};
        ClipSampleTimes times;
        times.normalizedTime = 0.5f;
        // The playable's mirror matches the clip's: the pose itself is read
        // unmirrored, only the reference follows the clip.
        times.mirror = r.mirror ? 1 : 0;
        EvaluateClipPoseForOutput(constant, times, values, 5, *output, r.additive);
        const HumanPose& pose = *output->humanPose;
        EXPECT_NEAR(pose.m_RootX.t.x, r.rootX, 1e-5f) << r.what;
        EXPECT_NEAR(pose.m_DoFArray[0], r.muscle0, 1e-6f) << r.what;
        // The left foot: carried by the root, (2.75, 0, 0), or at rest.
        EXPECT_NEAR(pose.m_GoalArray[0].m_X.t.x, r.additive ? 0.0f : 2.75f, 1e-5f) << r.what;
        EXPECT_NEAR(output->secondHumanPose->m_RootX.t.x, r.rootX, 1e-5f) << r.what;
        EXPECT_NEAR(output->secondHumanPose->m_DoFArray[0], r.muscle0, 1e-6f) << r.what;
        DestroyEvaluationOutput(output, allocator);
    }
}

// A clip's root motion between two samples, from the root transform's
// curves of a generic clip: the delta over the span with whole loops carried
// across the wraps (forwards and back), clamped times of a clip that does not
// loop, a turn about the vertical kept and a pitch left in the root, the
// level and orientation offsets, the keep flags, and a clip without root
// curves left at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/clips/ClipCompiler.h"
#include "engine/animation/clips/ClipSampling.h"

using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
constexpr float kPi = 3.14159265f;
const float kS = std::sqrt(0.5f);

// A linear curve through (t0, v0) and (t1, v1): exact at every time.
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    AnimationCurve c;
    Keyframe a, b;
    a.time = t0, a.value = v0, a.inSlope = a.outSlope = slope;
    b.time = t1, b.value = v1, b.inSlope = b.outSlope = slope;
    c.GetKeysForEditing().push_back(a);
    c.GetKeysForEditing().push_back(b);
    return c;
}

// A clip of one second on the animator's own transform: its position goes
// from `from` to `to`, its rotation (when given) from identity to `turn`.
struct RootClip
{
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    std::vector<AnimationCurve> curves;
    ClipMuscleConstant* constant = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
    std::vector<float> previous;

    RootClip(const float (&from)[3], const float (&to)[3], const float* turn = nullptr, bool floatOnly = false)
    {
        curves.reserve(8);
        std::vector<ClipCurveGroup> groups;
        if (floatOnly)
        {
            curves.push_back(Line(0, 0, 1, 1));
            ClipCurveGroup g;
            g.binding.attribute = 77;
            g.binding.typeID = 114;
            g.curves[0] = &curves.back();
            groups.push_back(g);
        }
        else
        {
            ClipCurveGroup position;
            position.binding.typeID = 4;
            position.binding.attribute = kBindTransformPosition;
            for (int i = 0; i < 3; ++i)
            {
                curves.push_back(Line(0, from[i], 1, to[i]));
                position.curves[i] = &curves.back();
            }
            groups.push_back(position);
            if (turn != nullptr)
            {
                ClipCurveGroup rotation;
                rotation.binding.typeID = 4;
                rotation.binding.attribute = kBindTransformRotation;
                const float identity[4] = {0, 0, 0, 1};
                for (int i = 0; i < 4; ++i)
                {
                    curves.push_back(Line(0, identity[i], 1, turn[i]));
                    rotation.curves[i] = &curves.back();
                }
                groups.push_back(rotation);
            }
        }
        dynamic_array<GenericBinding> bindings;
        constant = CompileClipMuscleConstant(groups.data(), int(groups.size()), blob, bindings);
        memory = CreateClipMemory(*constant->m_Clip, GetClipCurveCount(*constant), heap);
        output = CreateClipOutput(*constant->m_Clip, heap);
    }
    ~RootClip()
    {
        DestroyClipMemory(memory, heap);
        DestroyClipOutput(output, heap);
    }
    // The motion between the clip sampled at the two clip times (seconds).
    MotionRecord Motion(const ClipSampleTimes& times, float previousAt, float currentAt)
    {
        SampleClipCurves(*constant->m_Clip, previousAt, *memory, *output);
        previous.assign(output->values, output->values + output->count);
        SampleClipCurves(*constant->m_Clip, currentAt, *memory, *output);
        MotionRecord m;
        EvaluateClipRootMotion(*constant, times, previous.data(), output->values, m, false);
        return m;
    }
};

ClipSampleTimes Times(float previous, float current)
{
    ClipSampleTimes t;
    t.previousNormalizedTime = previous;
    t.normalizedTime = current;
    return t;
}
} // namespace

TEST(ClipRootMotionTest, TheRootCurvesFillTheRootSlotsAndTheClipsStartAndStop)
{
    const float turn[4] = {0, kS, 0, kS};
    RootClip clip({0, 2, 0}, {1, 2, 0}, turn);
    // Position curves 0 to 2, rotation 3 to 6 (all streamed, in group order).
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(clip.constant->m_IndexArray[7 + k], k) << k;
    EXPECT_EQ(clip.constant->m_IndexArray[0], -1);
    EXPECT_TRUE(HasRootCurves(*clip.constant));
    EXPECT_FALSE(HasMotionCurves(*clip.constant));
    EXPECT_FLOAT_EQ(clip.constant->m_StartX.t.y, 2.0f);
    EXPECT_FLOAT_EQ(clip.constant->m_StopX.t.x, 1.0f);
    EXPECT_NEAR(clip.constant->m_StopX.q.y, kS, 1e-6f);
}

TEST(ClipRootMotionTest, DeltasOverTheSpanAcrossLoopsAndClampedEnds)
{
    // The root goes 1 unit along x in the clip's second.
    struct Row
    {
        const char* what;
        bool loop;
        float previous, current;     // normalised times
        float previousAt, currentAt; // where the clip is sampled, seconds
        float delta, span;           // x moved, seconds the span takes
    };
    const Row rows[] = {
        {"inside", false, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f},
        {"no time", false, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0},
        // Past the end of a clip that does not loop: held at its stop.
        {"clamped", false, 0.75f, 1.5f, 0.75f, 1.0f, 0.25f, 0.75f},
        // Across a wrap: out to 1 (+0.25), in from 0 (+0.25).
        {"wrap", true, 0.75f, 1.25f, 0.75f, 0.25f, 0.5f, 0.5f},
        {"wrap back", true, 1.25f, 0.75f, 0.25f, 0.75f, -0.5f, -0.5f},
        // Three whole cycles: 0.5 to 3.5.
        {"three cycles", true, 0.5f, 3.5f, 0.5f, 0.5f, 3.0f, 3.0f},
    };
    for (const Row& r : rows)
    {
        RootClip clip({0, 0, 0}, {1, 0, 0});
        clip.constant->m_LoopTime = r.loop;
        const MotionRecord m = clip.Motion(Times(r.previous, r.current), r.previousAt, r.currentAt);
        EXPECT_FLOAT_EQ(m.deltaTime, r.span) << r.what;
        EXPECT_NEAR(m.velocity.x * m.deltaTime, r.delta, 1e-5f) << r.what;
        EXPECT_NEAR(m.velocity.y, 0, 1e-6f) << r.what;
        EXPECT_NEAR(m.angularVelocity.y, 0, 1e-6f) << r.what;
        // The motion stands where the clip is; the root is on it.
        EXPECT_NEAR(m.motionX.t.x, r.currentAt, 1e-5f) << r.what;
        EXPECT_NEAR(m.rootX.t.x, 0, 1e-6f) << r.what;
        EXPECT_FLOAT_EQ(m.rootXZWeight, 1.0f) << r.what;
        EXPECT_FLOAT_EQ(m.motionStopX.t.x, 1.0f) << r.what;
    }
    // The loop count adds the whole cycles to the motion's place: 3.5.
    RootClip clip({0, 0, 0}, {1, 0, 0});
    clip.constant->m_LoopTime = true;
    ClipSampleTimes counted = Times(0.5f, 3.5f);
    counted.loopCount = true;
    EXPECT_NEAR(clip.Motion(counted, 0.5f, 0.5f).motionX.t.x, 3.5f, 1e-5f);
}

TEST(ClipRootMotionTest, ATurnAboutTheVerticalMovesThePitchStaysInTheRoot)
{
    // Over the clip's second, from identity to a quarter turn: about y it is
    // a turn of pi/2 per second and the root stays on the motion; about x it
    // has no heading, so the motion does not turn and the root keeps the
    // pitch.
    struct Row
    {
        const char* what;
        float turn[4];
        float angularY;
        float rootQ[4];
    };
    const Row rows[] = {
        {"yaw", {0, kS, 0, kS}, kPi / 2, {0, 0, 0, 1}},
        {"pitch", {kS, 0, 0, kS}, 0, {kS, 0, 0, kS}},
    };
    for (const Row& r : rows)
    {
        RootClip clip({0, 0, 0}, {1, 0, 0}, r.turn);
        const MotionRecord m = clip.Motion(Times(0, 1), 0, 1);
        EXPECT_FLOAT_EQ(m.deltaTime, 1.0f) << r.what;
        EXPECT_NEAR(m.angularVelocity.y, r.angularY, 1e-5f) << r.what;
        EXPECT_NEAR(m.angularVelocity.x, 0, 1e-6f) << r.what;
        // The move is seen from where the root stood before: along x.
        EXPECT_NEAR(m.velocity.x, 1, 1e-5f) << r.what;
        EXPECT_NEAR(m.rootX.q.x, r.rootQ[0], 1e-5f) << r.what;
        EXPECT_NEAR(m.rootX.q.y, r.rootQ[1], 1e-5f) << r.what;
        EXPECT_NEAR(m.rootX.q.w, r.rootQ[3], 1e-5f) << r.what;
    }
}

TEST(ClipRootMotionTest, LevelOrientationOffsetAndKeepFlags)
{
    // The root stands at y = 2 and goes 1 along x.
    struct Row
    {
        const char* what;
        float level, offsetDegrees;
        bool keepY, blendOrientation, blendXZ;
        float startY, startQy, startQw, moveX, moveZ, xzWeight;
    };
    const Row rows[] = {
        // Kept height: the start is brought to the level.
        {"level kept", 0.5f, 0, true, false, false, 0.5f, 0, 1, 1, 0, 1},
        {"level added", 0.5f, 0, false, false, false, 2.5f, 0, 1, 1, 0, 1},
        // The offset turns the motion's frame, not the root's path: the move
        // along x is seen along +z from a frame turned a quarter about y,
        // and backwards from one turned half round.
        {"quarter turn", 0, 90, true, false, false, 0, kS, kS, 0, 1, 1},
        // 540 degrees wrap to half a turn.
        {"half turn", 0, 540, true, false, false, 0, -1, 0, -1, 0, 1},
        {"horizontal kept", 0, 0, true, false, true, 0, 0, 1, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        RootClip clip({0, 2, 0}, {1, 2, 0});
        clip.constant->m_Level = r.level;
        clip.constant->m_OrientationOffsetY = r.offsetDegrees;
        clip.constant->m_KeepOriginalPositionY = r.keepY;
        clip.constant->m_LoopBlendOrientation = r.blendOrientation;
        clip.constant->m_LoopBlendPositionXZ = r.blendXZ;
        const MotionRecord m = clip.Motion(Times(0, 1), 0, 1);
        EXPECT_NEAR(m.motionStartX.t.y, r.startY, 1e-5f) << r.what;
        EXPECT_NEAR(std::fabs(m.motionStartX.q.y), std::fabs(r.startQy), 1e-5f) << r.what;
        EXPECT_NEAR(std::fabs(m.motionStartX.q.w), std::fabs(r.startQw), 1e-5f) << r.what;
        EXPECT_NEAR(m.velocity.x, r.moveX, 1e-5f) << r.what;
        EXPECT_NEAR(m.velocity.z, r.moveZ, 1e-5f) << r.what;
        EXPECT_FLOAT_EQ(m.rootXZWeight, r.xzWeight) << r.what;
    }
    // Kept orientation: a turning root gives no turn.
    const float turn[4] = {0, kS, 0, kS};
    RootClip turning({0, 0, 0}, {0, 0, 0}, turn);
    turning.constant->m_LoopBlendOrientation = true;
    EXPECT_NEAR(turning.Motion(Times(0, 1), 0, 1).angularVelocity.y, 0, 1e-6f);
}

TEST(ClipRootMotionTest, AClipWithoutRootCurvesLeavesTheRecordAtRest)
{
    RootClip clip({0, 0, 0}, {0, 0, 0}, nullptr, true);
    EXPECT_FALSE(HasRootCurves(*clip.constant));
    MotionRecord m = clip.Motion(Times(0, 0.5f), 0, 0.5f);
    EXPECT_EQ(m.deltaTime, 0.0f);
    EXPECT_EQ(m.velocity.x, 0.0f);
    EXPECT_EQ(m.rootXZWeight, 0.0f);
    EXPECT_EQ(m.motionX.q.w, 1.0f);
}

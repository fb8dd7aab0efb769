#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/AnimatorEvaluationPasses.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"
#include "tests/animation/director/DirectorTestSupport.h"

namespace
{
// Writes its fixed pose (with its written marks) and counts its bindings.
class FixedPosePlayable : public AnimationPlayable
{
public:
    FixedPosePlayable() : AnimationPlayable(nullptr) {}
    void BindToAnimator(const AnimatorEvaluationBlock&) override
    {
        ++binds;
        SetAnimationFlag(kBound, true);
    }
    void ReleaseBindings() override
    {
        ++releases;
        SetAnimationFlag(kBound, false);
    }
    void RunPrePass(const AnimatorEvaluationBlock&) override
    {
        ++prePasses;
        SetAnimationFlag(kPrePassPending, false);
    }
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                           AnimatorPassOutput& out) override
    {
        out.pose = pose;
        if (human)
        {
            for (int i = 0; i < out.humanPoseCount; ++i)
                out.humanPoses[i].m_DoFArray[0] = muscle + float(i);
            out.hasHumanPose = true;
        }
    }
    void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                            AnimatorPassOutput& out) override
    {
        out.pose = pose;
    }
    AnimatorPose pose;
    // With `human`, writes muscle 0 of each human pose: `muscle`, then + 1.
    bool human = false;
    float muscle = 0;
    int binds = 0, releases = 0, prePasses = 0;
};

// Two position slots and one float; `written` marks which the playable sets.
AnimatorPose Pose(float x0, float x1, float f, uint8_t written0, uint8_t written1, uint8_t writtenF)
{
    AnimatorPose p;
    p.positions = {Vector3f(x0, 0, 0), Vector3f(x1, 0, 0)};
    p.positionSet = {written0, written1};
    p.floats = {f};
    p.floatSet = {writtenF};
    return p;
}

class EvaluationPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        graph = GetPlayableGraphRegistry().CreateGraph();
        a = AddPlayable<FixedPosePlayable>(graph);
        b = AddPlayable<FixedPosePlayable>(graph);
        defaults = Pose(4, 10, 1, 1, 1, 1);
        state.defaults = &defaults;
    }
    void TearDown() override
    {
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
        CleanupPlayableSystem();
    }
    PlayableGraph* graph = nullptr;
    FixedPosePlayable* a = nullptr;
    FixedPosePlayable* b = nullptr;
    AnimatorPose defaults;
    AnimatorEvaluationBlock state;
};

TEST_F(EvaluationPassTest, OutputsAreEvaluatedDirectlyOrBlendedByWeight)
{
    // a writes slot 0 = 2 and the float = 3; b writes slot 0 = 8, slot 1 = 20.
    a->pose = Pose(2, 99, 3, 1, 0, 1);
    b->pose = Pose(8, 20, 99, 1, 1, 0);
    struct Case
    {
        const char* what;
        std::vector<std::pair<FixedPosePlayable*, float>> outputs;
        float x0, x1, f;
    };
    const Case cases[] = {
        // Direct: unwritten slot 1 takes its default 10.
        {"a at weight 1", {{a, 1.0f}}, 2, 10, 3},
        // Blended from the defaults: 4 + (2 - 4) * 0.5 = 3; 10 stays; 1 + (3 - 1) * 0.5 = 2.
        {"a at weight 0.5", {{a, 0.5f}}, 3, 10, 2},
        // a then b, both at 1: b's slots win; b's unwritten float takes its default 1.
        {"a and b at weight 1", {{a, 1.0f}, {b, 1.0f}}, 8, 20, 1},
        // a at 1 gives (2, 10, 3); b at 0.25: 2 + 6 * 0.25 = 3.5, 10 + 10 * 0.25 = 12.5, 3 - 2 * 0.25 = 2.5.
        {"a at 1, b at 0.25", {{a, 1.0f}, {b, 0.25f}}, 3.5f, 12.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        AnimatorJob job(nullptr, 0, 0, nullptr, c.outputs[0].first->GetHandle(), c.outputs[0].second);
        for (size_t i = 1; i < c.outputs.size(); ++i)
            job.outputs.push_back(JobOutput{c.outputs[i].second, c.outputs[i].first->GetHandle()});
        AnimatorPassOutput final;
        EvaluationPassContext context;
        RunEvaluationPass(job, state, context, final, kAnimationPass);
        ASSERT_EQ(final.pose.positions.size(), 2u) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x0, 1e-6f) << c.what;
        EXPECT_NEAR(final.pose.positions[1].x, c.x1, 1e-6f) << c.what;
        EXPECT_NEAR(final.pose.floats[0], c.f, 1e-6f) << c.what;
        // In direct mode a defaulted value reads as not written.
        if (c.outputs.size() == 1 && c.outputs[0].second == 1.0f)
        {
            EXPECT_EQ(final.pose.positionSet[1], 0) << c.what;
        }
    }
    // Bound once on the first pass; never again while unflagged.
    EXPECT_EQ(a->binds, 1);
    EXPECT_EQ(b->binds, 1);
}

TEST_F(EvaluationPassTest, AnInvalidSourceIsSkippedAndFlaggedTreesAreRebound)
{
    a->pose = Pose(2, 99, 3, 1, 0, 1);
    b->pose = Pose(8, 20, 99, 1, 1, 0);
    const PlayableHandle gone = b->GetHandle();
    graph->DestroyPlayable(gone);
    graph->FlushDestroyedPlayables();
    ASSERT_FALSE(gone.IsValid());
    AnimatorJob job(nullptr, 0, 0, nullptr, gone, 1.0f);
    job.outputs.push_back(JobOutput{1.0f, a->GetHandle()});
    AnimatorPassOutput final;
    EvaluationPassContext context;
    RunEvaluationPass(job, state, context, final, kAnimationPass);
    EXPECT_NEAR(final.pose.positions[0].x, 2.0f, 1e-6f);
    EXPECT_EQ(a->binds, 1);

    // a <- mixer of another kind <- c: the walk looks through the mixer at
    // the same port. A bound, unflagged a is not walked again.
    FixedPosePlayable* c = AddPlayable<FixedPosePlayable>(graph);
    TracePlayable* mixer = AddPlayable<TracePlayable>(graph, nullptr, "mixer", kPlayableKindAny);
    a->SetInputCount(1);
    mixer->SetInputCount(1);
    ASSERT_TRUE(Connect(mixer, -1, a, 0));
    ASSERT_TRUE(Connect(c, -1, mixer, 0));
    AnimatorJob single(nullptr, 0, 0, nullptr, a->GetHandle(), 1.0f);
    RunEvaluationPass(single, state, context, final, kAnimationPass);
    EXPECT_EQ(c->binds, 0);
    a->SetAnimationFlag(AnimationPlayable::kChanged, true);
    RunEvaluationPass(single, state, context, final, kAnimationPass);
    EXPECT_EQ(a->binds, 1); // changed only: bound and not flagged for rebinding
    EXPECT_EQ(c->binds, 1); // but its inputs are walked
    EXPECT_FALSE(a->HasAnimationFlag(AnimationPlayable::kChanged));
    a->SetAnimationFlag(AnimationPlayable::kNeedsRebinding, true);
    RunEvaluationPass(single, state, context, final, kAnimationPass);
    EXPECT_EQ(a->binds, 2);
    EXPECT_EQ(a->releases, 2); // released before each bind
}

TEST_F(EvaluationPassTest, TheRootMotionPassBlendsOnlyTheRootAndRunsThePrePass)
{
    // Slot 1 is the root's position; a writes both slots.
    a->pose = Pose(2, 30, 3, 1, 1, 1);
    a->SetAnimationFlag(AnimationPlayable::kPrePassPending, true);
    state.hasRootBindings = true;
    state.rootPositionIndex = 1;
    AnimatorValueMask root;
    root.positions = {0, 1};
    root.floats = {0};
    EvaluationPassContext context;
    context.mask = &root;
    AnimatorJob job(nullptr, 0, 0, nullptr, a->GetHandle(), 0.5f);
    AnimatorPassOutput final;
    RunEvaluationPass(job, state, context, final, kRootMotionPass);
    EXPECT_EQ(a->prePasses, 1);
    // Root: 10 + (30 - 10) * 0.5 = 20; the rest stays at its default.
    EXPECT_NEAR(final.pose.positions[1].x, 20.0f, 1e-6f);
    EXPECT_NEAR(final.pose.positions[0].x, 4.0f, 1e-6f);
    EXPECT_NEAR(final.pose.floats[0], 1.0f, 1e-6f);
}

// With a human avatar the animation pass resets the target's human poses
// (one or two) before each playable, and blends an output's poses into the
// final ones by its weight only when the output wrote them.
TEST_F(EvaluationPassTest, HumanPosesAreResetAndBlendedByWeight)
{
    a->pose = Pose(2, 99, 3, 1, 0, 1);
    b->pose = Pose(8, 20, 99, 1, 1, 0);
    a->human = true;
    a->muscle = 0.8f;
    state.human = true;
    struct Case
    {
        const char* what;
        bool single;
        std::vector<std::pair<FixedPosePlayable*, float>> outputs;
        int32_t count;
        bool written;
        float muscle0, muscle1; // muscle 0 of poses 0 and 1
    };
    const Case cases[] = {
        // Direct: the playable writes the target itself.
        {"a direct", false, {{a, 1.0f}}, 2, true, 0.8f, 1.8f},
        {"a direct, one pose", true, {{a, 1.0f}}, 1, true, 0.8f, 0.0f},
        // From the rest pose: 0 + 0.8 x 0.5, 0 + 1.8 x 0.5.
        {"a at 0.5", false, {{a, 0.5f}}, 2, true, 0.4f, 0.9f},
        // b writes no human pose: the blend leaves a's alone.
        {"a then b at 1", false, {{a, 1.0f}, {b, 1.0f}}, 2, true, 0.8f, 1.8f},
        {"b direct", false, {{b, 1.0f}}, 2, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        state.singleHumanPose = c.single;
        AnimatorJob job(nullptr, 0, 0, nullptr, c.outputs[0].first->GetHandle(), c.outputs[0].second);
        for (size_t i = 1; i < c.outputs.size(); ++i)
            job.outputs.push_back(JobOutput{c.outputs[i].second, c.outputs[i].first->GetHandle()});
        AnimatorPassOutput final;
        // Whatever the final output held before is reset.
        final.humanPoses[0].m_DoFArray[0] = final.humanPoses[1].m_DoFArray[0] = 5.0f;
        final.hasHumanPose = true;
        EvaluationPassContext context;
        RunEvaluationPass(job, state, context, final, kAnimationPass);
        EXPECT_EQ(final.humanPoseCount, c.count) << c.what;
        EXPECT_EQ(final.hasHumanPose, c.written) << c.what;
        EXPECT_NEAR(final.humanPoses[0].m_DoFArray[0], c.muscle0, 1e-6f) << c.what;
        EXPECT_NEAR(final.humanPoses[1].m_DoFArray[0], c.muscle1, 1e-6f) << c.what;
    }
    // Without a human avatar nothing of the poses is touched.
    state.human = false;
    a->human = false;
    AnimatorPassOutput plain;
    plain.humanPoses[0].m_DoFArray[0] = 5.0f;
    EvaluationPassContext context;
    AnimatorJob job(nullptr, 0, 0, nullptr, a->GetHandle(), 0.5f);
    RunEvaluationPass(job, state, context, plain, kAnimationPass);
    EXPECT_EQ(plain.humanPoses[0].m_DoFArray[0], 5.0f);
    EXPECT_EQ(plain.humanPoseCount, 0);
}

TEST(AnimationPlayableOutputTest, NamedOutputsGoToTheFrontWithTheNameHash)
{
    InitializePlayableSystem();
    PlayableGraph* graph = GetPlayableGraphRegistry().CreateGraph();
    AddOutput(graph);
    AnimationPlayableOutput* named = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    PlayableOutput* first = *graph->Outputs().begin();
    EXPECT_EQ(first, named);
    EXPECT_EQ(named->GetNameHash(), ComputeCrc32("AnimatorOuput", 13));
    GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    CleanupPlayableSystem();
}
} // namespace

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/controller/SkeletonMaskRecord.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/director/DirectorTestSupport.h"

namespace
{
// Writes its fixed pose and motion and remembers the output it was given.
class SourcePlayable : public AnimationPlayable
{
public:
    SourcePlayable() : AnimationPlayable(nullptr) {}
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                           AnimatorPassOutput& out) override
    {
        lastOutput = &out;
        out.pose = pose;
    }
    void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                            AnimatorPassOutput& out) override
    {
        lastOutput = &out;
        out.pose = pose;
        out.motion = motion;
        out.hasMotion = true;
    }
    AnimatorPose pose;
    MotionRecord motion;
    const AnimatorPassOutput* lastOutput = nullptr;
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

class MixerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        graph = GetPlayableGraphRegistry().CreateGraph();
        mixer = AddPlayable<AnimationMixerPlayable>(graph);
        a = AddPlayable<SourcePlayable>(graph);
        b = AddPlayable<SourcePlayable>(graph);
        mixer->SetInputCount(2);
        defaults = Pose(4, 10, 1, 1, 1, 1);
        state.defaults = &defaults;
    }
    void TearDown() override
    {
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
        CleanupPlayableSystem();
    }
    void Evaluate(AnimatorPassOutput& final, EvaluationPassKind kind = kAnimationPass)
    {
        EvaluationPassContext context;
        RunEvaluationPass(mixer->GetHandle(), 1.0f, state, context, final, kind);
    }
    PlayableGraph* graph = nullptr;
    AnimationMixerPlayable* mixer = nullptr;
    SourcePlayable* a = nullptr;
    SourcePlayable* b = nullptr;
    AnimatorPose defaults;
    AnimatorEvaluationBlock state;
};

TEST_F(MixerPlayableTest, InputsAreSummedByTheirWeightsOverTheDefaultsAndASingleFullInputIsEvaluatedDirectly)
{
    // a writes slot 0 = 2 and the float = 3; b writes slot 0 = 8 only; nobody
    // writes slot 1, whose default is 10.
    a->pose = Pose(2, 99, 3, 1, 0, 1);
    b->pose = Pose(8, 99, 99, 1, 0, 0);
    ASSERT_TRUE(Connect(a, -1, mixer, 0));
    // b reaches port 1 through a node of another kind.
    TracePlayable* pass = AddPlayable<TracePlayable>(graph, nullptr, "pass", kPlayableKindAny);
    pass->SetInputCount(2);
    ASSERT_TRUE(Connect(b, -1, pass, 1));
    ASSERT_TRUE(Connect(pass, -1, mixer, 1));
    struct Case
    {
        const char* what;
        float wa, wb;
        float x0, x1, f;
        bool direct; // a was given the caller's output
    };
    const Case cases[] = {
        // What the weights leave short of 1 comes from the defaults (slot
        // 0: 4, the float: 1): 0.3 x 2 + 0.3 x 8 + 0.4 x 4 = 4.6; the float
        // only a wrote: 0.3 x 3 + 0.7 x 1 = 1.6.
        {"0.3 and 0.3", 0.3f, 0.3f, 4.6f, 10, 1.6f, false},
        // 0.25 x 2 + 0.75 x 8 = 6.5; the float 0.25 x 3 + 0.75 x 1 = 1.5.
        {"0.25 and 0.75", 0.25f, 0.75f, 6.5f, 10, 1.5f, false},
        {"a alone at 1", 1.0f, 0.0f, 2, 10, 3, true},
        // Through the sum, not the shortcut: 0.999 x 2 + 0.001 x 4 = 2.002,
        // the float 0.999 x 3 + 0.001 x 1 = 2.998.
        {"a alone at 0.999", 0.999f, 0.0f, 2.002f, 10, 2.998f, false},
        // b alone: its slot 0, and the defaults for the rest.
        {"b alone at 1", 0.0f, 1.0f, 8, 10, 1, false},
    };
    for (const Case& c : cases)
    {
        mixer->SetInputWeight(0, c.wa);
        mixer->SetInputWeight(1, c.wb);
        a->lastOutput = nullptr;
        AnimatorPassOutput final;
        Evaluate(final);
        ASSERT_EQ(final.pose.positions.size(), 2u) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x0, 1e-5f) << c.what;
        EXPECT_NEAR(final.pose.positions[1].x, c.x1, 1e-5f) << c.what;
        EXPECT_NEAR(final.pose.floats[0], c.f, 1e-5f) << c.what;
        EXPECT_EQ(a->lastOutput == &final, c.direct) << c.what;
        if (c.wa > 0 && !c.direct)
        {
            EXPECT_NE(a->lastOutput, nullptr) << c.what;
        }
        if (c.wa == 0)
        {
            EXPECT_EQ(a->lastOutput, nullptr) << c.what; // weight 0 is not evaluated
        }
    }
    // Nothing weighted: nothing is evaluated and nothing marked written (the
    // animator keeps its defaults).
    mixer->SetInputWeight(0, 0.0f);
    mixer->SetInputWeight(1, 0.0f);
    a->lastOutput = b->lastOutput = nullptr;
    AnimatorPassOutput none;
    none.pose = Pose(5, 5, 5, 1, 1, 1);
    EvaluationPassContext context;
    mixer->EvaluateAnimation(state, context, none);
    EXPECT_EQ(a->lastOutput, nullptr);
    EXPECT_EQ(b->lastOutput, nullptr);
    EXPECT_EQ(none.pose.positionSet, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(none.pose.floatSet, (std::vector<uint8_t>{0}));
}

// A clip playable without a clip that writes no defaults passes on the values
// its output holds so far (here its last values 3, 30 and 7), except the
// root's (slot 0) in the animation pass, where the defaults (4, 10, 1) fill
// what it leaves; the root-motion pass takes the root's value and, when it
// evaluates every value, the float (slot 1 is not the pass's and stays).
// Writing defaults, it passes nothing on and the defaults stand.
TEST_F(MixerPlayableTest, AnEmptyClipThatWritesNoDefaultsPassesOnTheValuesSoFar)
{
    AnimationClipPlayable* empty = AddPlayable<AnimationClipPlayable>(graph);
    state.rootPositionIndex = 0;
    state.hasRootBindings = true;
    AnimatorValueMask rootAndFloat;
    rootAndFloat.positions = {1, 0};
    rootAndFloat.floats = {1};
    struct Case
    {
        const char* what;
        EvaluationPassKind kind;
        bool writeDefaults;
        float x0, x1, f;
    };
    const Case cases[] = {
        {"animation, no defaults", kAnimationPass, false, 4, 30, 7},
        {"animation, defaults", kAnimationPass, true, 4, 10, 1},
        {"root motion, no defaults", kRootMotionPass, false, 3, 30, 7},
        {"root motion, defaults", kRootMotionPass, true, 4, 30, 1},
    };
    for (const Case& c : cases)
    {
        empty->SetWriteDefaults(c.writeDefaults);
        AnimatorPassOutput final;
        final.pose = Pose(3, 30, 7, 0, 0, 0);
        EvaluationPassContext context;
        if (c.kind == kRootMotionPass)
        {
            context.mask = &rootAndFloat;
            context.values = true;
        }
        RunEvaluationPass(empty->GetHandle(), 1.0f, state, context, final, c.kind);
        ASSERT_EQ(final.pose.positions.size(), 2u) << c.what;
        EXPECT_EQ(final.pose.positions[0].x, c.x0) << c.what;
        EXPECT_EQ(final.pose.positions[1].x, c.x1) << c.what;
        ASSERT_EQ(final.pose.floats.size(), 1u) << c.what;
        EXPECT_EQ(final.pose.floats[0], c.f) << c.what;
    }
}

TEST_F(MixerPlayableTest, RotationsAreSummedOnOneHemisphereAndNormalised)
{
    // Identity and a quarter turn about z given with the opposite sign: half
    // and half is the eighth turn, (0, 0, sin 22.5, cos 22.5).
    AnimatorPose pa, pb;
    pa.rotations = {Quaternionf(0, 0, 0, 1)};
    pa.rotationSet = {1};
    pb.rotations = {Quaternionf(0, 0, -0.70710678f, -0.70710678f)};
    pb.rotationSet = {1};
    a->pose = pa;
    b->pose = pb;
    AnimatorPose rest;
    rest.rotations = {Quaternionf(0, 0, 0, 1)};
    rest.rotationSet = {1};
    state.defaults = &rest;
    ASSERT_TRUE(Connect(a, -1, mixer, 0));
    ASSERT_TRUE(Connect(b, -1, mixer, 1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    AnimatorPassOutput final;
    Evaluate(final);
    ASSERT_EQ(final.pose.rotations.size(), 1u);
    const Quaternionf& q = final.pose.rotations[0];
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 0.38268343f, 1e-5f);
    EXPECT_NEAR(q.w, 0.92387953f, 1e-5f);
}

TEST_F(MixerPlayableTest, TheRootMotionPassSumsTheMotionByWeight)
{
    state.genericRootMotion = true;
    state.hasRootBindings = true;
    state.rootPositionIndex = 1;
    a->pose = Pose(2, 30, 3, 1, 1, 1);
    b->pose = Pose(8, 50, 9, 1, 1, 1);
    a->motion.rootX.t = float3{2, 0, 0};
    b->motion.rootX.t = float3{4, 0, 0};
    ASSERT_TRUE(Connect(a, -1, mixer, 0));
    ASSERT_TRUE(Connect(b, -1, mixer, 1));
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.75f);
    AnimatorPassOutput final;
    Evaluate(final, kRootMotionPass);
    EXPECT_TRUE(final.hasMotion);
    // 0.25 x 2 + 0.75 x 4 = 3.5; the root slot 0.25 x 30 + 0.75 x 50 = 45;
    // slot 0 is not the root's and keeps its default.
    EXPECT_NEAR(final.motion.rootX.t.x, 3.5f, 1e-5f);
    EXPECT_NEAR(final.pose.positions[1].x, 45.0f, 1e-5f);
    EXPECT_NEAR(final.pose.positions[0].x, 4.0f, 1e-5f);
}

TEST_F(MixerPlayableTest, APosePlayableReplaysWhatItCapturedAtTheEndOfAnEvaluation)
{
    AnimationPosePlayable* pose = AddPlayable<AnimationPosePlayable>(graph);
    a->pose = Pose(2, 20, 3, 1, 1, 1);
    ASSERT_TRUE(Connect(a, -1, mixer, 0));
    ASSERT_TRUE(Connect(pose, -1, mixer, 1));
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(1, 0.0f);
    AnimatorPassOutput first;
    Evaluate(first);
    ASSERT_NE(pose->GetStoredPose(), nullptr); // bound with the tree
    EXPECT_FALSE(pose->IsCaptureRequested());

    // Nothing captured yet: alone, the pose playable writes nothing.
    mixer->SetInputWeight(0, 0.0f);
    mixer->SetInputWeight(1, 1.0f);
    AnimatorPassOutput empty;
    Evaluate(empty);
    EXPECT_NEAR(empty.pose.positions[0].x, 4.0f, 1e-6f);

    // Captured at the end of a's evaluation, then a moves on.
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(1, 0.0f);
    pose->RequestCapture();
    AnimatorPassOutput captured;
    Evaluate(captured);
    EXPECT_FALSE(pose->IsCaptureRequested());
    a->pose = Pose(7, 70, 8, 1, 1, 1);
    mixer->SetInputWeight(0, 0.0f);
    mixer->SetInputWeight(1, 1.0f);
    AnimatorPassOutput replayed;
    Evaluate(replayed);
    EXPECT_NEAR(replayed.pose.positions[0].x, 2.0f, 1e-6f);
    EXPECT_NEAR(replayed.pose.positions[1].x, 20.0f, 1e-6f);
    EXPECT_NEAR(replayed.pose.floats[0], 3.0f, 1e-6f);
    // Half and half: (0.5 x 7 + 0.5 x 2) / 1 = 4.5.
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    AnimatorPassOutput half;
    Evaluate(half);
    EXPECT_NEAR(half.pose.positions[0].x, 4.5f, 1e-6f);
    // Released with its bindings.
    pose->ReleaseBindings();
    EXPECT_EQ(pose->GetStoredPose(), nullptr);
}
} // namespace

namespace
{
// Slot 0 is the animator's own position (path 0), slot 1 a child's at path
// 111; one float.
struct TwoTransformBindings
{
    TransformBindingEntry entries[2] = {{0, kBindTransformPosition}, {111, kBindTransformPosition}};
    ClipBindingSet set;
    TwoTransformBindings()
    {
        set.transformBindingCount = 2;
        set.transformBindings = entries;
        set.positionCount = 2;
    }
};

SkeletonMask* MaskOf(std::vector<SkeletonMaskElement> elements, anivex::memory::Allocator& allocator)
{
    return CreateSkeletonMask(uint32_t(elements.size()), elements.data(), allocator);
}

class LayerMixerTest : public MixerPlayableTest
{
protected:
    void SetUp() override
    {
        MixerPlayableTest::SetUp();
        layers = AddPlayable<AnimationLayerMixerPlayable>(graph);
        layers->SetInputCount(2);
        ASSERT_TRUE(Connect(a, -1, layers, 0));
        ASSERT_TRUE(Connect(b, -1, layers, 1));
        state.bindingSet = &bindings.set;
    }
    void EvaluateLayers(AnimatorPassOutput& final, EvaluationPassKind kind = kAnimationPass)
    {
        EvaluationPassContext context;
        RunEvaluationPass(layers->GetHandle(), 1.0f, state, context, final, kind);
    }
    AnimationLayerMixerPlayable* layers = nullptr;
    TwoTransformBindings bindings;
    anivex::memory::AnivexAllocator allocator{kMemAnimation};
};

TEST_F(LayerMixerTest, LayersAreLaidInOrderThroughTheirSkeletonMasks)
{
    a->pose = Pose(2, 20, 3, 1, 1, 1);
    b->pose = Pose(8, 80, 9, 1, 1, 1);
    SkeletonMask* excludesChild = MaskOf({{111, 0.0f}}, allocator);
    struct Case
    {
        const char* what;
        float w1;
        bool additive;
        const SkeletonMask* mask;
        float x0, x1, f;
    };
    const Case cases[] = {
        // Override at 0.5: 2 + (8 - 2) x 0.5 = 5, 20 + 60 x 0.5 = 50, 3 + 6 x 0.5 = 6.
        {"override at 0.5", 0.5f, false, nullptr, 5, 50, 6},
        // Additive at 0.5: 2 + 8 x 0.5 = 6, 20 + 80 x 0.5 = 60, 3 + 9 x 0.5 = 7.5.
        {"additive at 0.5", 0.5f, true, nullptr, 6, 60, 7.5f},
        // The mask keeps the layer off the child at path 111; the animator's
        // own transform (path 0) and the float always pass.
        {"override at 0.5, child masked out", 0.5f, false, excludesChild, 5, 20, 6},
        {"override at 1", 1.0f, false, nullptr, 8, 80, 9},
        // A layer of weight 0 is not evaluated.
        {"second layer off", 0.0f, false, nullptr, 2, 20, 3},
    };
    for (const Case& c : cases)
    {
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, c.w1);
        layers->SetLayerAdditive(1, c.additive);
        layers->SetLayerMasks(1, FullHumanPoseMask(), c.mask);
        AnimatorPassOutput final;
        EvaluateLayers(final);
        ASSERT_EQ(final.pose.positions.size(), 2u) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x0, 1e-5f) << c.what;
        EXPECT_NEAR(final.pose.positions[1].x, c.x1, 1e-5f) << c.what;
        EXPECT_NEAR(final.pose.floats[0], c.f, 1e-5f) << c.what;
    }
    DestroySkeletonMask(excludesChild, allocator);
}

TEST_F(LayerMixerTest, OnlyOverrideLayersThatReachTheRootMotionNodeChangeTheMotion)
{
    state.genericRootMotion = true;
    state.hasRootMotionNode = true;
    state.rootMotionPathHash = 111;
    a->motion.rootX.t = float3{2, 0, 0};
    b->motion.rootX.t = float3{6, 0, 0};
    SkeletonMask* withRoot = MaskOf({{111, 1.0f}}, allocator);
    SkeletonMask* withoutRoot = MaskOf({{111, 0.0f}, {222, 1.0f}}, allocator);
    struct Case
    {
        const char* what;
        bool additive;
        const SkeletonMask* mask;
        float x;
    };
    const Case cases[] = {
        {"override, no mask", false, nullptr, 6},
        {"override, mask with the root node", false, withRoot, 6},
        {"override, mask without the root node", false, withoutRoot, 2},
        {"additive", true, nullptr, 2},
    };
    for (const Case& c : cases)
    {
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, 1.0f);
        layers->SetLayerAdditive(1, c.additive);
        layers->SetLayerMasks(1, FullHumanPoseMask(), c.mask);
        AnimatorPassOutput final;
        EvaluateLayers(final, kRootMotionPass);
        EXPECT_TRUE(final.hasMotion) << c.what;
        EXPECT_NEAR(final.motion.rootX.t.x, c.x, 1e-5f) << c.what;
    }
    DestroySkeletonMask(withRoot, allocator);
    DestroySkeletonMask(withoutRoot, allocator);
}

// Writes one human pose whose every hand value is `hand`.
class HandSource : public AnimationPlayable
{
public:
    HandSource() : AnimationPlayable(nullptr) {}
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                           AnimatorPassOutput& out) override
    {
        HumanPoseInit(out.humanPoses[0]);
        for (float& v : out.humanPoses[0].m_LeftHandPose.m_DoFArray)
            v = hand;
        for (float& v : out.humanPoses[0].m_RightHandPose.m_DoFArray)
            v = hand;
        out.hasHumanPose = true;
    }
    float hand = 0;
};

// A layer lays the hand values of a human pose only for the hands the
// avatar's human has: layer 0 writes 0.2 and layer 1 (weight 1, full body
// mask) 0.8 into every hand value, so a hand the human has reads 0.8 and one
// it lacks keeps the value of the pose at rest, 0.
TEST_F(LayerMixerTest, LayersLayOnlyTheHandsTheHumanHas)
{
    auto* left = AddPlayable<HandSource>(graph);
    auto* right = AddPlayable<HandSource>(graph);
    left->hand = 0.2f;
    right->hand = 0.8f;
    Disconnect(layers, 0);
    Disconnect(layers, 1);
    ASSERT_TRUE(Connect(left, -1, layers, 0));
    ASSERT_TRUE(Connect(right, -1, layers, 1));
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 1.0f);
    layers->SetLayerWeight(1, 1.0f);
    Human human;
    AvatarConstant avatar;
    avatar.m_AvatarHuman.Set(&human);
    state.avatar = &avatar;
    state.human = true;
    state.singleHumanPose = true;
    struct Case
    {
        bool hasLeft, hasRight;
        float leftValue, rightValue;
    };
    const Case cases[] = {
        {true, true, 0.8f, 0.8f}, {true, false, 0.8f, 0.0f}, {false, true, 0.0f, 0.8f}, {false, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        human.hasLeftHand = c.hasLeft;
        human.hasRightHand = c.hasRight;
        AnimatorPassOutput final;
        EvaluateLayers(final);
        ASSERT_TRUE(final.hasHumanPose) << c.hasLeft << c.hasRight;
        for (int i = 0; i < kHandValueCount; ++i)
        {
            EXPECT_NEAR(final.humanPoses[0].m_LeftHandPose.m_DoFArray[i], c.leftValue, 1e-6f)
                << c.hasLeft << c.hasRight << " " << i;
            EXPECT_NEAR(final.humanPoses[0].m_RightHandPose.m_DoFArray[i], c.rightValue, 1e-6f)
                << c.hasLeft << c.hasRight << " " << i;
        }
    }
}

TEST_F(LayerMixerTest, LayerRecordsFollowTheInputsAndASingleOverrideLayerIsEvaluatedDirectly)
{
    EXPECT_EQ(layers->GetLayerCount(), 2);
    // A negative weight leaves the port alone but is the layer's weight.
    layers->SetInputWeight(1, 0.25f);
    layers->SetInputWeight(1, -1.0f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.25f);
    EXPECT_EQ(layers->GetLayerWeight(1), -1.0f);
    // The layer weight alone leaves the port weight.
    layers->SetLayerWeight(1, 0.75f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.25f);
    EXPECT_EQ(layers->GetLayerWeight(1), 0.75f);
    // New records take the defaults.
    layers->SetInputCount(3);
    ASSERT_EQ(layers->GetLayerCount(), 3);
    EXPECT_EQ(layers->GetLayer(2)->weight, 0.0f);
    EXPECT_FALSE(layers->GetLayer(2)->additive);
    EXPECT_EQ(layers->GetLayer(2)->skeletonMask, nullptr);

    layers->SetInputCount(1);
    layers->SetInputWeight(0, 1.0f);
    a->pose = Pose(2, 20, 3, 1, 1, 1);
    AnimatorPassOutput final;
    EvaluateLayers(final);
    EXPECT_EQ(a->lastOutput, &final);
    EXPECT_NEAR(final.pose.positions[1].x, 20.0f, 1e-6f);
    ASSERT_EQ(layers->GetLayerOutputs().size(), 1u);
    EXPECT_NEAR(layers->GetLayerOutputs()[0].pose.positions[1].x, 20.0f, 1e-6f);
}
} // namespace

namespace
{
TEST_F(MixerPlayableTest, AStateMachineMixerRewiresForTransitionsWithoutMarkingConnections)
{
    auto* machine = AddPlayable<AnimationStateMachineMixerPlayable>(graph);
    auto* current = AddPlayable<AnimationMixerPlayable>(graph);
    auto* next = AddPlayable<AnimationMixerPlayable>(graph);
    auto* frozen = AddPlayable<AnimationPosePlayable>(graph);
    machine->SetInputCount(3);
    current->SetInputCount(3);
    ASSERT_TRUE(Connect(current, -1, machine, 0));
    ASSERT_TRUE(Connect(next, -1, machine, 1));
    ASSERT_TRUE(Connect(frozen, -1, machine, 2));
    for (int i = 0; i < 3; ++i)
    {
        machine->SetInputWeight(i, 1.0f);
        current->SetInputWeight(i, 1.0f);
    }
    for (Playable* p : std::initializer_list<Playable*>{machine, current, next, frozen})
        p->SetFlag(Playable::kConnectionsChanged, false);
    auto unmarked = [&]
    {
        for (Playable* p : std::initializer_list<Playable*>{machine, current, next, frozen})
            if (p->HasFlag(Playable::kConnectionsChanged))
                return false;
        return true;
    };

    // An interruption: the frozen pose shows at input 0, the current state
    // waits at input 2.
    machine->BeginInterruptionRewiring(true);
    EXPECT_EQ(machine->GetInput(0), frozen);
    EXPECT_EQ(machine->GetInput(1), next);
    EXPECT_EQ(machine->GetInput(2), current);
    EXPECT_EQ(machine->GetPoseInputIndex(), 0);
    EXPECT_EQ(machine->GetFrozenPoseInput(), frozen);
    EXPECT_EQ(machine->GetInputWeight(2), 0.0f);
    EXPECT_TRUE(frozen->GetIKOnFeet());
    EXPECT_TRUE(unmarked());

    // Its end: the next state is current and the frozen pose is back at 2.
    machine->EndTransitionRewiring();
    EXPECT_EQ(machine->GetStateMixer(0), next);
    EXPECT_EQ(machine->GetStateMixer(1), current);
    EXPECT_EQ(machine->GetInput(2), frozen);
    EXPECT_EQ(machine->GetPoseInputIndex(), 2);
    EXPECT_FALSE(frozen->GetIKOnFeet());
    EXPECT_EQ(machine->GetInputWeight(1), 0.0f);
    EXPECT_EQ(machine->GetInputWeight(2), 0.0f);
    EXPECT_TRUE(unmarked());

    // A normal transition's end swaps the state mixers; the old current one
    // (next, now at 1) keeps only its last input, the hold pose.
    next->SetInputCount(3);
    for (int i = 0; i < 3; ++i)
        next->SetInputWeight(i, 1.0f);
    // A clip playable of the state left gives its clip up.
    auto* played = AddPlayable<AnimationClipPlayable>(graph);
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    played->SetClip(clip);
    ASSERT_TRUE(Connect(played, -1, next, 0));
    played->SetFlag(Playable::kConnectionsChanged, false);
    next->SetFlag(Playable::kConnectionsChanged, false);
    machine->EndTransitionRewiring();
    EXPECT_EQ(played->GetClip(), nullptr);
    Object::DestroyObject(clip);
    EXPECT_EQ(machine->GetStateMixer(0), current);
    EXPECT_EQ(machine->GetStateMixer(1), next);
    EXPECT_EQ(machine->GetInput(2), frozen);
    EXPECT_EQ(next->GetInputWeight(0), 0.0f);
    EXPECT_EQ(next->GetInputWeight(1), 0.0f);
    EXPECT_EQ(next->GetInputWeight(2), 1.0f);
    EXPECT_EQ(current->GetInputWeight(0), 1.0f);
    EXPECT_TRUE(unmarked());
}
} // namespace

namespace
{
// A source that plays one (stand-in) clip.
class ClipSource : public SourcePlayable
{
public:
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override { clips.push_back(clip); }
    void CollectClipPlayables(std::vector<AnimationPlayable*>& playables) override { playables.push_back(this); }
    AnimationClip* clip = nullptr;
};

TEST_F(MixerPlayableTest, WhatATreeGathersAndWhetherItsConnectionsChanged)
{
    int markers[2] = {};
    auto* x = AddPlayable<ClipSource>(graph);
    auto* y = AddPlayable<ClipSource>(graph);
    x->clip = reinterpret_cast<AnimationClip*>(&markers[0]);
    y->clip = reinterpret_cast<AnimationClip*>(&markers[1]);
    TracePlayable* pass = AddPlayable<TracePlayable>(graph, nullptr, "pass", kPlayableKindAny);
    pass->SetInputCount(2);
    ASSERT_TRUE(Connect(x, -1, mixer, 0));
    ASSERT_TRUE(Connect(y, -1, pass, 1));
    ASSERT_TRUE(Connect(pass, -1, mixer, 1));

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    mixer->CollectAnimationClips(clips);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], x->clip);
    EXPECT_EQ(clips[1], y->clip); // through the node of another kind
    std::vector<AnimationPlayable*> found;
    mixer->CollectClipPlayables(found);
    EXPECT_EQ(found, (std::vector<AnimationPlayable*>{x, y}));
    found.clear();
    mixer->CollectControllerPlayables(found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(mixer->GetAnimationAsset(), nullptr);
    EXPECT_FALSE(mixer->HasPendingChanges());

    // The connections just made are changes until the marks are cleared.
    EXPECT_TRUE(mixer->HasConnectionChanges());
    for (Playable* p : std::initializer_list<Playable*>{mixer, x, y, pass})
        p->SetFlag(Playable::kConnectionsChanged, false);
    EXPECT_FALSE(mixer->HasConnectionChanges());
    // A connection below the node of another kind is seen from the top...
    auto* z = AddPlayable<SourcePlayable>(graph);
    y->SetInputCount(1);
    ASSERT_TRUE(Connect(z, -1, y, 0));
    EXPECT_TRUE(mixer->HasConnectionChanges());
    EXPECT_FALSE(x->HasConnectionChanges());
    // ...and one made by the internal rewiring is not.
    DisconnectInternally(y, 0);
    EXPECT_FALSE(mixer->HasConnectionChanges());
    ConnectInternally(z, y, -1, 0);
    EXPECT_EQ(y->GetInput(0), z);
    EXPECT_FALSE(mixer->HasConnectionChanges());
}
} // namespace

// The tree a controller playable builds below itself in its graph: a layer
// mixer, per layer a state machine mixer of two state mixers and a frozen
// pose, each state mixer as many clip playables as its machine's largest
// blend tree has nodes and a hold pose last; and that tree kept in step with
// the state machines: weights, clips and times after each update. Clips of
// 1 s, every value worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/animator/AnimatorTestControllers.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
// A clip of 1 s whose float "f" holds `v`.
AnimationClip* ConstantClip(float v)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    KeyframeTpl<float> a, b;
    a.time = 0, a.value = v;
    b.time = 1, b.value = v;
    f.curve.GetKeysForEditing().push_back(a);
    f.curve.GetKeysForEditing().push_back(b);
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

template <class T> T* As(Playable* p)
{
    AnimationPlayable* a = p ? p->AsAnimationPlayable() : nullptr;
    return dynamic_cast<T*>(a);
}

class ControllerGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        graph = GetPlayableGraphRegistry().CreateGraph();
    }
    void TearDown() override
    {
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        for (AnimatorController* c : controllers)
            Object::DestroyObject(c);
        for (AnimationClip* c : clips)
            Object::DestroyObject(c);
        CleanupPlayableSystem();
    }
    AnimationClip* Clip(float v)
    {
        clips.push_back(ConstantClip(v));
        return clips.back();
    }
    AnimatorController* Make(const Controller& d, std::initializer_list<AnimationClip*> playing)
    {
        controllers.push_back(ControllerOf(d, playing));
        return controllers.back();
    }
    AnimatorControllerPlayable* NewPlayable(AnimatorController* controller)
    {
        auto* p = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
        graph->AddPlayable(p);
        p->SetController(controller);
        return p;
    }

    PlayableGraph* graph = nullptr;
    std::vector<AnimatorController*> controllers;
    std::vector<AnimationClip*> clips;
};

// Machine 0: one state playing a 1D tree over "Blend" (root, clip 0 at
// threshold 0, clip 1 at 1: three nodes). Machine 1: one state playing
// clip 2 (one node). Layers: base (machine 0, additive, its weight 0.2
// ignored), synced (machine 0, motion set 1, weight 0.4), extra (machine 1,
// additive, weight 0.7).
Controller ThreeLayers()
{
    Controller d;
    d.parameters = {{"Blend", kValueFloat}};
    State tree;
    tree.name = "Tree";
    tree.tree.resize(3);
    tree.tree[0].type = kBlendTree1D;
    tree.tree[0].parameterX = "Blend";
    tree.tree[0].children = {1, 2};
    tree.tree[0].thresholds = {0, 1};
    tree.tree[1].clip = 0;
    tree.tree[2].clip = 1;
    StateMachine m0;
    m0.states = {tree};
    State leaf;
    leaf.name = "Leaf";
    leaf.tree.resize(1);
    leaf.tree[0].clip = 2;
    StateMachine m1;
    m1.states = {leaf};
    d.stateMachines = {m0, m1};
    Layer base{"Base", 0, 0.2f, 1};
    Layer synced{"Synced", 0, 0.4f, 0};
    Layer extra{"Extra", 1, 0.7f, 1};
    d.layers = {base, synced, extra};
    return d;
}
} // namespace

TEST_F(ControllerGraphTest, TheTreeHasALayerMixerAStateMachineMixerPerLayerAndClipsPerTreeNode)
{
    AnimationClip* c0 = Clip(0);
    AnimationClip* c1 = Clip(10);
    AnimationClip* c2 = Clip(100);
    const uint32_t before = graph->GetPlayableCount();
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {c0, c1, c2}));
    ASSERT_TRUE(p->IsReady());
    // This playable, the layer mixer, and per layer 1 + 3 + 2 x (clips + 1):
    // layers 0 and 1 have 3 clips per state mixer, layer 2 one.
    EXPECT_EQ(graph->GetPlayableCount() - before, 1u + 1u + (4u + 2u * 4u) * 2u + (4u + 2u * 2u));

    ASSERT_EQ(p->GetInputCount(), 1);
    auto* layers = As<AnimationLayerMixerPlayable>(p->GetInput(0));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers, p->GetLayerMixer());
    ASSERT_EQ(layers->GetInputCount(), 3);
    EXPECT_EQ(p->GetStateMachineMixerCount(), 2u);
    EXPECT_EQ(layers->GetInput(0), p->GetStateMachineMixer(0, 0));
    EXPECT_EQ(layers->GetInput(1), p->GetStateMachineMixer(0, 1));
    EXPECT_EQ(layers->GetInput(2), p->GetStateMachineMixer(1, 0));
    EXPECT_EQ(p->GetStateMachineMixer(1, 1), nullptr);

    // Layer 0 weighs 1 whatever its weight says; the synced layer its weight
    // times its motion set's share (1: the state plays a motion there).
    const float ports[] = {1.0f, 0.4f, 0.7f};
    const float weights[] = {1.0f, 0.4f, 0.7f};
    // Layer 0 follows its blending mode all the same.
    const bool additive[] = {true, false, true};
    const uint32_t clipsPerSide[] = {3, 3, 1};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_FLOAT_EQ(layers->GetInputWeight(i), ports[i]);
        ASSERT_NE(layers->GetLayer(i), nullptr);
        EXPECT_FLOAT_EQ(layers->GetLayerWeight(i), weights[i]);
        EXPECT_EQ(layers->GetLayer(i)->additive, additive[i]);
        auto* machine = As<AnimationStateMachineMixerPlayable>(layers->GetInput(i));
        ASSERT_NE(machine, nullptr);
        ASSERT_EQ(machine->GetInputCount(), 3);
        EXPECT_EQ(machine->GetPoseInputIndex(), 2);
        EXPECT_NE(As<AnimationMixerPlayable>(machine->GetInput(0)), nullptr);
        EXPECT_NE(As<AnimationMixerPlayable>(machine->GetInput(1)), nullptr);
        EXPECT_NE(As<AnimationPosePlayable>(machine->GetInput(2)), nullptr);
        EXPECT_FLOAT_EQ(machine->GetInputWeight(0), 1.0f);
        EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.0f);
        EXPECT_FLOAT_EQ(machine->GetInputWeight(2), 0.0f);
        for (int side = 0; side < 2; ++side)
        {
            Playable* stateMixer = machine->GetInput(side);
            ASSERT_EQ(stateMixer->GetInputCount(), int(clipsPerSide[i]) + 1);
            for (uint32_t k = 0; k < clipsPerSide[i]; ++k)
                EXPECT_NE(As<AnimationClipPlayable>(stateMixer->GetInput(int(k))), nullptr);
            EXPECT_NE(As<AnimationPosePlayable>(stateMixer->GetInput(int(clipsPerSide[i]))), nullptr);
            EXPECT_FLOAT_EQ(stateMixer->GetInputWeight(int(clipsPerSide[i])), 0.0f);
        }
    }
    // The tree's own wiring is no connection change the animator would bind
    // again over.
    EXPECT_FALSE(p->HasFlag(Playable::kConnectionsChanged));
    EXPECT_FALSE(layers->HasFlag(Playable::kConnectionsChanged));
}

// The tree's clip playables sample the clips with their own records; the
// playable's own records are the playback state (speed 1, a request per
// layer), the memory (each layer at its default weight, a memory per state
// machine with an auto weight per motion set) and the workspace (per machine
// an output sized for its largest tree, the timing weights of the machine
// with the most motion sets, no consumed-trigger marks without a bool).
TEST_F(ControllerGraphTest, TheRecordsAreThePlaybackStateTheMemoryAndTheWorkspace)
{
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {Clip(0), Clip(10), Clip(100)}));
    ASSERT_TRUE(p->IsReady());
    const ControllerPlaybackState* playback = p->GetPlaybackState();
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->speed, 1.0f);
    ASSERT_NE(playback->layerStateRequests, nullptr);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(playback->layerStateRequests[l].stateID, 0u) << l;

    const ControllerMemory* memory = p->GetControllerMemory();
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_LayerWeights.count, 3u);
    const float weights[] = {0.2f, 0.4f, 0.7f};
    for (uint32_t l = 0; l < 3; ++l)
        EXPECT_FLOAT_EQ(memory->m_LayerWeights[l], weights[l]) << l;
    ASSERT_EQ(memory->m_StateMachineMemory.count, 2u);
    const uint32_t motionSets[] = {2, 1};
    const uint32_t capacities[] = {3, 1};
    for (uint32_t m = 0; m < 2; ++m)
    {
        const StateMachineMemory* machine = memory->m_StateMachineMemory[m].Get();
        ASSERT_NE(machine, nullptr) << m;
        EXPECT_EQ(machine, p->GetStateMachineMemory(m));
        EXPECT_EQ(machine->m_MotionSetCount, motionSets[m]);
        EXPECT_NE(machine->m_MotionSetAutoWeightArray.Get(), nullptr);
    }
    ASSERT_NE(memory->m_Values.Get(), nullptr);
    EXPECT_EQ(memory->m_Values->m_FloatValues.count, 1u);

    const ControllerWorkspace* workspace = p->GetControllerWorkspace();
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->stateMachineCount, 2u);
    EXPECT_EQ(workspace->triggerConsumed, nullptr);
    EXPECT_NE(workspace->motionSetWeights, nullptr);
    for (uint32_t m = 0; m < 2; ++m)
    {
        ASSERT_NE(workspace->stateMachineOutputs[m], nullptr) << m;
        ASSERT_NE(workspace->stateMachineWorkspaces[m], nullptr) << m;
        EXPECT_EQ(workspace->stateMachineOutputs[m]->capacity, capacities[m]) << m;
        EXPECT_EQ(workspace->stateMachineWorkspaces[m]->mixerCount, motionSets[m]) << m;
    }
}

// The layer weights the update lays onto the layer mixer are the memory's:
// written there, the next update takes them (layer 0 still weighs 1); the
// synced layer's motion set plays, so its port is its weight times 1.
TEST_F(ControllerGraphTest, TheUpdateTakesTheLayerWeightsFromTheMemory)
{
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {Clip(0), Clip(10), Clip(100)}));
    ASSERT_TRUE(p->IsReady());
    ControllerMemory* memory = p->GetControllerMemory();
    ASSERT_NE(memory, nullptr);
    memory->m_LayerWeights[0] = 0.5f;
    memory->m_LayerWeights[1] = 0.9f;
    memory->m_LayerWeights[2] = 0.25f;
    NoMessages sender;
    p->UpdateStateMachines(0.1f, 1.0f, &sender);
    AnimationLayerMixerPlayable* layers = p->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    const float expected[] = {1.0f, 0.9f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_FLOAT_EQ(layers->GetInputWeight(i), expected[i]);
        EXPECT_FLOAT_EQ(layers->GetLayerWeight(i), expected[i]);
    }
}

TEST_F(ControllerGraphTest, AnUpdatePutsTheStatesClipsTheirWeightsAndTimesIntoTheTree)
{
    AnimationClip* c0 = Clip(0);
    AnimationClip* c1 = Clip(10);
    AnimationClip* c2 = Clip(100);
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {c0, c1, c2}));
    ASSERT_TRUE(p->IsReady());
    NoMessages sender;
    ASSERT_EQ(p->SetFloat(Id("Blend"), 0.25f), kParameterWritten);
    p->UpdateStateMachines(0, 1.0f, &sender);
    p->UpdateStateMachines(0.25f, 1.0f, &sender);

    // Machine 0's current side: the tree's leaves in node order on the
    // first clip inputs, clip 0 at 0.75 and clip 1 at 0.25, both at 0.25 s
    // of their 1 s; the third input (the tree has three nodes) plays nothing.
    Playable* current = p->GetStateMachineMixer(0, 0)->GetInput(0);
    struct Row
    {
        int input;
        AnimationClip* clip;
        float weight;
    };
    const Row rows[] = {{0, c0, 0.75f}, {1, c1, 0.25f}};
    EXPECT_FLOAT_EQ(current->GetInputWeight(2), 0.0f);
    EXPECT_EQ(As<AnimationClipPlayable>(current->GetInput(2))->GetClip(), nullptr);
    for (const Row& r : rows)
    {
        SCOPED_TRACE("input " + std::to_string(r.input));
        auto* clip = As<AnimationClipPlayable>(current->GetInput(r.input));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetClip(), r.clip);
        EXPECT_FLOAT_EQ(current->GetInputWeight(r.input), r.weight);
        EXPECT_NEAR(clip->GetTime(), 0.25, 1e-6);
        EXPECT_NEAR(clip->GetPreviousLocalTime(), 0.0, 1e-6);
        EXPECT_FLOAT_EQ(clip->GetTimeScale(), 1.0f);
        EXPECT_NEAR(clip->GetStateInfo().normalizedTime, 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(clip->GetStateInfo().speed, 1.0f);
        EXPECT_EQ(clip->GetStateInfo().memory, p->GetStateMachineMemory(0));
        EXPECT_EQ(uint32_t(clip->GetStateInfo().nameId), Id("Tree"));
    }
    // The synced layer's mixer plays the same tree for its own motion set.
    Playable* synced = p->GetStateMachineMixer(0, 1)->GetInput(0);
    EXPECT_EQ(As<AnimationClipPlayable>(synced->GetInput(0))->GetClip(), c0);
    EXPECT_FLOAT_EQ(synced->GetInputWeight(0), 0.75f);
    // Machine 1 plays clip 2 alone.
    Playable* leaf = p->GetStateMachineMixer(1, 0)->GetInput(0);
    auto* leafClip = As<AnimationClipPlayable>(leaf->GetInput(0));
    EXPECT_EQ(leafClip->GetClip(), c2);
    EXPECT_FLOAT_EQ(leaf->GetInputWeight(0), 1.0f);
    EXPECT_NEAR(leafClip->GetTime(), 0.25, 1e-6);
    // The next sides play nothing outside a transition.
    for (uint32_t m : {0u, 1u})
        EXPECT_FLOAT_EQ(p->GetStateMachineMixer(m, 0)->GetInputWeight(1), 0.0f);
}

// A -> B on "go" over 0.5 s: half-way after one more update of 0.25 s; once
// complete the mixer that played B is current, holding B at weight 1, and
// the mixer A left weighs 0.
TEST_F(ControllerGraphTest, ATransitionBlendsTheSidesAndItsEndMakesTheNextMixerCurrent)
{
    AnimationClip* a = Clip(0);
    AnimationClip* b = Clip(10);
    AnimatorControllerPlayable* q = NewPlayable(BoolSwitchedController("go", "A", "B", 0.5f, a, b));
    controllers.push_back(q->GetController());
    ASSERT_TRUE(q->IsReady());
    NoMessages sender;
    q->UpdateStateMachines(0, 1.0f, &sender);
    AnimationStateMachineMixerPlayable* machine = q->GetStateMachineMixer(0, 0);
    Playable* first = machine->GetInput(0);
    Playable* second = machine->GetInput(1);
    q->SetBool(Id("go"), true);
    struct Row
    {
        float weight0, weight1;
    };
    // Update 1 starts the transition at 0; update 2 is 0.25 s of 0.5 s.
    const Row rows[] = {{1.0f, 0.0f}, {0.5f, 0.5f}};
    for (const Row& r : rows)
    {
        q->UpdateStateMachines(0.25f, 1.0f, &sender);
        EXPECT_EQ(machine->GetInput(0), first);
        EXPECT_NEAR(machine->GetInputWeight(0), r.weight0, 1e-5f);
        EXPECT_NEAR(machine->GetInputWeight(1), r.weight1, 1e-5f);
        EXPECT_EQ(As<AnimationClipPlayable>(second->GetInput(0))->GetClip(), b);
        EXPECT_FLOAT_EQ(second->GetInputWeight(0), 1.0f);
    }
    q->UpdateStateMachines(0.25f, 1.0f, &sender);
    q->UpdateStateMachines(0.25f, 1.0f, &sender);
    EXPECT_EQ(machine->GetInput(0), second);
    EXPECT_EQ(machine->GetInput(1), first);
    EXPECT_EQ(machine->GetPoseInputIndex(), 2);
    EXPECT_FLOAT_EQ(machine->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.0f);
    EXPECT_EQ(As<AnimationClipPlayable>(second->GetInput(0))->GetClip(), b);
    EXPECT_FLOAT_EQ(second->GetInputWeight(0), 1.0f);
}

// A new controller and the playable's destruction take the tree with them.
TEST_F(ControllerGraphTest, TheTreeGoesWithTheControllerAndWithThePlayable)
{
    AnimationClip* c0 = Clip(0);
    AnimationClip* c1 = Clip(10);
    const uint32_t before = graph->GetPlayableCount();
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {c0, c1, c0}));
    PlayableHandle oldMixer = p->GetLayerMixer()->GetHandle();
    controllers.push_back(OneStateController(c1));
    p->SetController(controllers.back());
    graph->FlushDestroyedPlayables();
    EXPECT_EQ(oldMixer.Resolve(), nullptr);
    // This playable, the layer mixer, one state machine mixer with its two
    // state mixers and frozen pose, and per state mixer a clip and a hold
    // pose.
    EXPECT_EQ(graph->GetPlayableCount() - before, 1u + 1u + 4u + 2u * 2u);
    ASSERT_EQ(p->GetInputCount(), 1);
    EXPECT_EQ(p->GetInput(0), p->GetLayerMixer());
    graph->DestroyPlayable(p->GetHandle());
    graph->FlushDestroyedPlayables();
    graph->FlushDestroyedPlayables();
    EXPECT_EQ(graph->GetPlayableCount(), before);
}

namespace
{
// A clip of 1 s whose float "f" and the x of "Body"'s position hold `v`.
AnimationClip* HeldClip(float v)
{
    AnimationClip* clip = ConstantClip(v);
    Vector3Curve body;
    body.path = "Body";
    body.curve.GetKeysForEditing().push_back(Key(0, Vector3f(v, 0, 0), Vector3f(0, 0, 0)));
    body.curve.GetKeysForEditing().push_back(Key(1, Vector3f(v, 0, 0), Vector3f(0, 0, 0)));
    clip->m_PositionCurves.push_back(body);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

State ClipState(const char* name, int clip)
{
    State s;
    s.name = name;
    s.tree.resize(1);
    s.tree[0].clip = clip;
    return s;
}

Transition On(uint32_t destination, const char* parameter, float duration, bool fixed)
{
    Transition t;
    t.destination = destination;
    t.duration = duration;
    t.fixedDuration = fixed;
    t.conditions = {{kConditionIf, parameter}};
    return t;
}

struct Step
{
    const char* set; // the bool set true before the update (null: none)
    float f;
};
} // namespace

// The animation pass through the tree gives the values worked by hand:
// A (f = 0), B (10), C (100),
// D (1000). A goes to B on "b" over 1 s and may be cut in by its transition
// to C on "c" (0.5 s, fixed); the any-state list goes to D on "d" (0.5 s,
// fixed), and with `twice` it may cut in on the transition to C.
//   "b": 0; 2.5 (0.25 of the way); 5; "c": cut in, the frozen pose 5;
//   0.5 * 5 + 0.5 * 100 = 52.5; 100; 100.
//   twice, after 52.5: "d": the pose 52.5 frozen anew; 0.5 * 52.5 + 0.5 *
//   1000 = 526.25; 1000; 1000.
// On a second layer of weight 0.5 over a base layer holding 0, each value
// halves.
// An update that leaves a transition interrupted (its frozen pose shown)
// asks for the poses to be captured after the evaluation; capturing them
// answers it, and an update without an interrupted transition or a held
// pose asks nothing.
TEST_F(ControllerGraphTest, AnInterruptedTransitionAsksForThePosesToBeCaptured)
{
    AnimationClip* a = HeldClip(0);
    AnimationClip* b = HeldClip(10);
    AnimationClip* c = HeldClip(100);
    clips.insert(clips.end(), {a, b, c});
    Controller d;
    d.parameters = {{"b", kValueBool}, {"c", kValueBool}};
    StateMachine sm;
    State sa = ClipState("A", 0);
    Transition toB = On(1, "b", 1.0f, false);
    toB.interruptionSource = kInterruptionSource;
    sa.transitions = {On(2, "c", 0.5f, true), toB};
    sm.states = {sa, ClipState("B", 1), ClipState("C", 2)};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    AnimatorControllerPlayable* p = NewPlayable(Make(d, {a, b, c}));
    ASSERT_TRUE(p->IsReady());
    NoMessages sender;
    p->UpdateStateMachines(0, 1.0f, &sender);
    EXPECT_FALSE(p->HasAnimationFlag(AnimationPlayable::kPoseCapturePending));
    p->SetBool(Id("b"), true);
    p->UpdateStateMachines(0.25f, 1.0f, &sender);
    ASSERT_TRUE(p->IsLayerInTransition(0));
    EXPECT_FALSE(p->GetLayerStateMachineMemory(0)->m_InInterruptedTransition);
    EXPECT_FALSE(p->HasAnimationFlag(AnimationPlayable::kPoseCapturePending));
    p->SetBool(Id("c"), true);
    p->UpdateStateMachines(0.25f, 1.0f, &sender);
    ASSERT_TRUE(p->GetLayerStateMachineMemory(0)->m_InInterruptedTransition);
    EXPECT_TRUE(p->HasAnimationFlag(AnimationPlayable::kPoseCapturePending));
    AnimatorEvaluationBlock state;
    state.bindingSet = p->GetBindingSet();
    AnimatorPassOutput tree;
    EvaluationPassContext context;
    RunEvaluationPass(p->GetHandle(), 1.0f, state, context, tree, kAnimationPass);
    p->CapturePoses(state, tree);
    EXPECT_FALSE(p->HasAnimationFlag(AnimationPlayable::kPoseCapturePending));
}

TEST_F(ControllerGraphTest, TheTreesPassGivesTheFrozenPoseBlendsOfAnInterruptedTransition)
{
    AnimationClip* a = HeldClip(0);
    AnimationClip* b = HeldClip(10);
    AnimationClip* c = HeldClip(100);
    AnimationClip* dClip = HeldClip(1000);
    AnimationClip* zero = HeldClip(0);
    clips.insert(clips.end(), {a, b, c, dClip, zero});
    for (int variant = 0; variant < 4; ++variant)
    {
        const bool twice = (variant & 1) != 0, upper = (variant & 2) != 0;
        SCOPED_TRACE(std::string(twice ? "twice" : "once") + (upper ? " on a second layer" : ""));
        Controller d;
        d.parameters = {{"b", kValueBool}, {"c", kValueBool}, {"d", kValueBool}};
        StateMachine sm;
        State sa = ClipState("A", 0);
        Transition toB = On(1, "b", 1.0f, false);
        toB.interruptionSource = kInterruptionSource;
        Transition toC = On(2, "c", 0.5f, true);
        if (twice)
            toC.interruptionSource = kInterruptionSource;
        sa.transitions = {toC, toB};
        sm.states = {sa, ClipState("B", 1), ClipState("C", 2), ClipState("D", 3)};
        sm.anyState = {On(3, "d", 0.5f, true)};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        if (upper)
        {
            StateMachine base;
            base.states = {ClipState("Still", 4)};
            d.stateMachines.insert(d.stateMachines.begin(), base);
            d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, 0.5f, 0}};
        }
        const std::vector<Step> steps =
            twice
                ? std::vector<Step>{{"b", 0},     {nullptr, 2.5f},    {nullptr, 5},    {"c", 5},       {nullptr, 52.5f},
                                    {"d", 52.5f}, {nullptr, 526.25f}, {nullptr, 1000}, {nullptr, 1000}}
                : std::vector<Step>{{"b", 0},         {nullptr, 2.5f}, {nullptr, 5},  {"c", 5},
                                    {nullptr, 52.5f}, {nullptr, 100},  {nullptr, 100}};
        const float scale = upper ? 0.5f : 1.0f;
        AnimatorControllerPlayable* p = NewPlayable(Make(d, {a, b, c, dClip, zero}));
        ASSERT_TRUE(p->IsReady());
        AnimatorEvaluationBlock state;
        state.bindingSet = p->GetBindingSet();
        NoMessages sender;
        p->UpdateStateMachines(0, 1.0f, &sender);
        for (size_t u = 0; u < steps.size(); ++u)
        {
            SCOPED_TRACE("update " + std::to_string(u + 1));
            if (steps[u].set != nullptr)
                p->SetBool(Id(steps[u].set), true);
            p->UpdateStateMachines(0.25f, 1.0f, &sender);
            AnimatorPassOutput tree;
            EvaluationPassContext context;
            ASSERT_TRUE(p->EvaluatesThroughGraph());
            RunEvaluationPass(p->GetHandle(), 1.0f, state, context, tree, kAnimationPass);
            for (const AnimatorPassOutput* out : {&tree})
            {
                ASSERT_EQ(out->pose.floats.size(), 1u);
                ASSERT_EQ(out->pose.positions.size(), 1u);
                EXPECT_EQ(out->pose.floatSet[0], 1);
                EXPECT_NEAR(out->pose.floats[0], scale * steps[u].f, 1e-3f);
                EXPECT_EQ(out->pose.positionSet[0], 1);
                EXPECT_NEAR(out->pose.positions[0].x, scale * steps[u].f, 1e-3f);
            }
        }
        graph->DestroyPlayable(p->GetHandle());
        graph->FlushDestroyedPlayables();
    }
}

namespace
{
// A clip of 1 s holding float "f" at v, with one event at 0.5 s.
AnimationClip* EventClip(float v)
{
    AnimationClip* clip = ConstantClip(v);
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Tick";
    clip->m_Events.push_back(e);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// The windows the tree's clip playables give, side by side: layer 0 plays P;
// layer 1, of weight w, goes from A to B on "go" over 1 s, set before update
// 1 (B entered at weight 0 still gives its window); update 3 is half-way.
// Asked with x:
//   update 1: p: x;  a: w * 1 * x;  b: 0
//   update 3: p: x;  a: w * 0.5 * x;  b: w * 0.5 * x
// A layer of weight 0 gives nothing.
TEST_F(ControllerGraphTest, TheTreesClipPlayablesGiveTheWindowsWeighedByLayerSideAndClip)
{
    AnimationClip* p0 = EventClip(1);
    AnimationClip* a = EventClip(2);
    AnimationClip* b = EventClip(3);
    clips.insert(clips.end(), {p0, a, b});
    AnimationClip* byIndex[] = {p0, a, b};
    struct Window
    {
        int clip;
        float weight;
    };
    struct Case
    {
        float layerWeight, asked;
        std::vector<Window> update1, update3;
    };
    const Case cases[] = {
        {1.0f, 1.0f, {{0, 1}, {1, 1}, {2, 0}}, {{0, 1}, {1, 0.5f}, {2, 0.5f}}},
        {0.5f, 1.0f, {{0, 1}, {1, 0.5f}, {2, 0}}, {{0, 1}, {1, 0.25f}, {2, 0.25f}}},
        {0.25f, 0.5f, {{0, 0.5f}, {1, 0.125f}, {2, 0}}, {{0, 0.5f}, {1, 0.0625f}, {2, 0.0625f}}},
        {0.0f, 1.0f, {{0, 1}}, {{0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("layer weight " + std::to_string(c.layerWeight) + ", asked " + std::to_string(c.asked));
        Controller d;
        d.parameters = {{"go", kValueBool}};
        StateMachine base, upper;
        base.states = {ClipState("P", 0)};
        State sa = ClipState("A", 1);
        Transition toB;
        toB.destination = 1;
        toB.duration = 1.0f;
        toB.conditions = {{kConditionIf, "go"}};
        sa.transitions = {toB};
        upper.states = {sa, ClipState("B", 2)};
        d.stateMachines = {base, upper};
        d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, c.layerWeight, 0}};
        AnimatorControllerPlayable* p = NewPlayable(Make(d, {p0, a, b}));
        ASSERT_TRUE(p->IsReady());
        ASSERT_TRUE(p->EvaluatesThroughGraph());
        AnimatorEvaluationBlock state;
        state.bindingSet = p->GetBindingSet();
        NoMessages sender;
        p->UpdateStateMachines(0, 1.0f, &sender);
        p->SetBool(Id("go"), true);
        for (int u = 1; u <= 3; ++u)
        {
            SCOPED_TRACE("update " + std::to_string(u));
            p->UpdateStateMachines(0.25f, 1.0f, &sender);
            // The evaluation binds the clip playables that took new clips.
            EvaluationPassContext context;
            AnimatorPassOutput out;
            RunEvaluationPass(p->GetHandle(), 1.0f, state, context, out, kAnimationPass);
            if (u == 2)
                continue;
            std::vector<AnimationEventWindow> windows;
            p->CollectClipEvents(windows, c.asked);
            const std::vector<Window>& want = u == 1 ? c.update1 : c.update3;
            ASSERT_EQ(windows.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
            {
                EXPECT_EQ(windows[i].clip, byIndex[want[i].clip]) << i;
                EXPECT_FLOAT_EQ(windows[i].clipInfo.weight, want[i].weight) << i;
            }
        }
        graph->DestroyPlayable(p->GetHandle());
        graph->FlushDestroyedPlayables();
    }
}

// The controller's clip list changing (an override): the states shown take
// the new clips at once, before the next update: f = 0 from the first clip,
// then 10; and back: 10, then 0.
TEST_F(ControllerGraphTest, RebindingTheStateClipsGivesTheTreeTheNewClipsAtOnce)
{
    AnimationClip* first = HeldClip(0);
    AnimationClip* second = HeldClip(10);
    clips.insert(clips.end(), {first, second});
    controllers.push_back(OneStateController(first));
    AnimatorController* controller = controllers.back();
    AnimatorControllerPlayable* p = NewPlayable(controller);
    ASSERT_TRUE(p->IsReady());
    NoMessages sender;
    p->UpdateStateMachines(0, 1.0f, &sender);
    p->UpdateStateMachines(0.25f, 1.0f, &sender);
    for (bool through : {true, false})
    {
        SCOPED_TRACE(through ? "to the second" : "back to the first");
        AnimatorEvaluationBlock state;
        state.bindingSet = p->GetBindingSet();
        EvaluationPassContext context;
        AnimatorPassOutput before;
        RunEvaluationPass(p->GetHandle(), 1.0f, state, context, before, kAnimationPass);
        ASSERT_EQ(before.pose.floats.size(), 1u);
        EXPECT_NEAR(before.pose.floats[0], through ? 0.0f : 10.0f, 1e-5f);
        controller->m_AnimationClips[0] = PPtr<AnimationClip>(through ? second : first);
        p->RebindStateClips();
        state.bindingSet = p->GetBindingSet();
        AnimatorPassOutput after;
        RunEvaluationPass(p->GetHandle(), 1.0f, state, context, after, kAnimationPass);
        ASSERT_EQ(after.pose.floats.size(), 1u);
        EXPECT_NEAR(after.pose.floats[0], through ? 10.0f : 0.0f, 1e-5f);
    }
}

// A clip playable that played a state driven by a time parameter and then
// plays one that no parameter drives carries no time parameter: A (driven by
// "t" = 0.5) goes to B on "b", B to C on "c", each at once; C comes back to
// the state mixer that played A.
TEST_F(ControllerGraphTest, AClipPlayableOfAStateWithoutATimeParameterCarriesNone)
{
    AnimationClip* a = HeldClip(0);
    AnimationClip* b = HeldClip(10);
    AnimationClip* c = HeldClip(100);
    clips.insert(clips.end(), {a, b, c});
    Controller d;
    d.parameters = {{"t", kValueFloat}, {"b", kValueBool}, {"c", kValueBool}};
    StateMachine sm;
    State sa = ClipState("A", 0);
    sa.timeParameter = "t";
    sa.transitions = {On(1, "b", 0.0f, true)};
    State sb = ClipState("B", 1);
    sb.transitions = {On(2, "c", 0.0f, true)};
    sm.states = {sa, sb, ClipState("C", 2)};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    AnimatorControllerPlayable* p = NewPlayable(Make(d, {a, b, c}));
    ASSERT_TRUE(p->IsReady());
    NoMessages sender;
    AnimationStateMachineMixerPlayable* machine = p->GetStateMachineMixer(0, 0);
    Playable* first = machine->GetInput(0);
    p->SetFloat(Id("t"), 0.5f);
    p->UpdateStateMachines(0, 1.0f, &sender);
    p->UpdateStateMachines(0.25f, 1.0f, &sender);
    auto* clipA = As<AnimationClipPlayable>(first->GetInput(0));
    ASSERT_EQ(clipA->GetClip(), a);
    EXPECT_FLOAT_EQ(clipA->GetTimeParameter(), 0.5f);
    for (const char* go : {"b", "c"})
    {
        p->SetBool(Id(go), true);
        for (int u = 0; u < 3; ++u)
            p->UpdateStateMachines(0.25f, 1.0f, &sender);
    }
    ASSERT_EQ(machine->GetInput(0), first);
    ASSERT_EQ(clipA->GetClip(), c);
    EXPECT_FLOAT_EQ(clipA->GetTimeParameter(), -1.0f);
    EXPECT_FLOAT_EQ(clipA->GetPreviousTimeParameter(), -1.0f);
}

namespace
{
// A clip of 1 s whose float "f" holds `v` and whose curve of the Animator
// class drives the parameter "drive" at `drive`.
AnimationClip* DrivingClip(float v, float drive)
{
    AnimationClip* clip = ConstantClip(v);
    FloatCurve f;
    KeyframeTpl<float> a, b;
    a.time = 0, a.value = drive;
    b.time = 1, b.value = drive;
    f.curve.GetKeysForEditing().push_back(a);
    f.curve.GetKeysForEditing().push_back(b);
    f.attribute = CoreString("drive");
    f.classID = kClassID_Animator;
    clip->m_FloatCurves.push_back(f);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// Through the tree, a clip that does not animate a curve-driven parameter
// gives, for it, the parameter's own value (0.5, what it held when the
// playable bound), not the animator's value at rest (0): A drives "drive"
// at 3 and goes to B (no such curve) on "go" over 1 s.
//   the update "go" is set in: A alone, 3;
//   then 0.25, 0.5 and 0.75 of the way: 0.75 x 3 + 0.25 x 0.5 = 2.375,
//   0.5 x 3 + 0.5 x 0.5 = 1.75, 0.25 x 3 + 0.75 x 0.5 = 1.125;
//   B alone: 0.5.
// Both passes leave the same value.
TEST_F(ControllerGraphTest, ClipsWithoutAParametersCurveGiveItTheParametersOwnValue)
{
    AnimationClip* a = DrivingClip(1, 3);
    AnimationClip* b = Clip(2);
    clips.push_back(a);
    Controller d;
    d.parameters = {{"go", kValueBool}, {"drive", kValueFloat, 0.5f}};
    StateMachine sm;
    State sa = ClipState("A", 0);
    sa.transitions = {On(1, "go", 1.0f, false)};
    sm.states = {sa, ClipState("B", 1)};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    for (EvaluationPassKind kind : {kAnimationPass, kRootMotionPass})
    {
        SCOPED_TRACE(kind == kAnimationPass ? "animation pass" : "root motion pass");
        AnimatorControllerPlayable* p = NewPlayable(Make(d, {a, b}));
        ASSERT_TRUE(p->IsReady());
        ASSERT_TRUE(p->EvaluatesThroughGraph());
        AnimatorEvaluationBlock state;
        state.bindingSet = p->GetBindingSet();
        NoMessages sender;
        p->UpdateStateMachines(0, 1.0f, &sender);
        p->SetBool(Id("go"), true);
        const float expected[] = {3.0f, 2.375f, 1.75f, 1.125f, 0.5f, 0.5f};
        for (size_t u = 0; u < 6; ++u)
        {
            SCOPED_TRACE("update " + std::to_string(u + 1));
            p->UpdateStateMachines(0.25f, 1.0f, &sender);
            AnimatorPassOutput out;
            EvaluationPassContext context;
            context.values = true;
            RunEvaluationPass(p->GetHandle(), 1.0f, state, context, out, kind);
            float drive = -1;
            ASSERT_EQ(p->GetFloat(Id("drive"), drive), 1);
            EXPECT_NEAR(drive, expected[u], 1e-5f);
        }
        graph->DestroyPlayable(p->GetHandle());
        graph->FlushDestroyedPlayables();
    }
}

// A clip playable gives its clip's event window only while the clip is bound
// to the animator's clips: of two playables with clips of an event at 0.5 s,
// played 0.25 s from 0, the one whose clip the binding set has gives the
// window 0 (entered: a hair before) to 0.25; the other, unbound, none.
TEST_F(ControllerGraphTest, OnlyAClipPlayableWhoseClipIsBoundGivesItsWindow)
{
    AnimationClip* bound = EventClip(1);
    AnimationClip* loose = EventClip(2);
    clips.insert(clips.end(), {bound, loose});
    Controller d;
    StateMachine sm;
    sm.states = {ClipState("A", 0)};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    AnimatorControllerPlayable* p = NewPlayable(Make(d, {bound}));
    ASSERT_TRUE(p->IsReady());
    AnimatorEvaluationBlock state;
    state.bindingSet = p->GetBindingSet();
    for (AnimationClip* clip : {bound, loose})
    {
        SCOPED_TRACE(clip == bound ? "bound" : "not bound");
        auto* playable = NewWithLabel(AnimationClipPlayable, kMemDirector);
        graph->AddPlayable(playable);
        playable->SetClip(clip);
        playable->SetDuration(10);
        playable->UpdateTime(0.25);
        AnimatorPassOutput out;
        EvaluationPassContext context;
        RunEvaluationPass(playable->GetHandle(), 1.0f, state, context, out, kAnimationPass);
        std::vector<AnimationEventWindow> windows;
        playable->CollectClipEvents(windows, 1.0f);
        if (clip == bound)
        {
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_EQ(windows[0].clip, bound);
            EXPECT_NEAR(windows[0].previousTime, -0.000001f, 1e-7f);
            EXPECT_NEAR(windows[0].currentTime, 0.25f, 1e-6f);
        }
        else
            EXPECT_TRUE(windows.empty());
        graph->DestroyPlayable(playable->GetHandle());
    }
}

// The graph's preparation of a frame runs the state machines once, with the
// frame's delta time, with no animator to update them. State A plays a clip
// of 1 s and leaves for B at exit time 0.5 over 0.25 of A's length; frames of
// 0.2 s: A stands at 0.2 and 0.4 after the first two; the third crosses 0.5
// 0.1 s past the exit time, so the transition starts 0.1 s in (B at 0.1);
// the fourth takes it to 0.3 s of its 0.25 s: B is current at 0.3, and 0.5
// a frame later. Machines run twice a frame would be past the exit time
// after two frames; machines the preparation does not run stay at 0.
TEST_F(ControllerGraphTest, PreparingTheGraphRunsTheStateMachinesOncePerFrame)
{
    Controller d;
    State a, b;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    b.name = "B";
    b.tree.resize(1);
    b.tree[0].clip = 1;
    Transition onward;
    onward.destination = 1;
    onward.hasExitTime = true;
    onward.exitTime = 0.5f;
    onward.duration = 0.25f;
    a.transitions = {onward};
    StateMachine sm;
    sm.states = {a, b};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorControllerPlayable* p = NewPlayable(Make(d, {Clip(0), Clip(1)}));
    ASSERT_TRUE(p->IsReady());
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "Out");
    output->SetSourcePlayable(p);
    graph->Play();
    EXPECT_EQ(p->GetFirstEvaluationMarker(), 0);

    struct Row
    {
        const char* current;
        float time;
        bool inTransition;
    };
    const Row rows[] = {
        {"A", 0.2f, false}, {"A", 0.4f, false}, {"A", 0.6f, true}, {"B", 0.3f, false}, {"B", 0.5f, false}};
    for (size_t frame = 0; frame < std::size(rows); ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        graph->EvaluateImmediately(0.2);
        const Row& r = rows[frame];
        EXPECT_EQ(p->GetFirstEvaluationMarker(), 1);
        EXPECT_EQ(p->GetCurrentStateNameID(0), Id(r.current));
        EXPECT_EQ(p->IsLayerInTransition(0), r.inTransition);
        AnimatorStateInfoData info;
        ASSERT_TRUE(p->GetLayerStateInfo(0, kStateInfoCurrent, info));
        EXPECT_NEAR(info.normalizedTime, r.time, 1e-5f);
        if (r.inTransition)
        {
            ASSERT_TRUE(p->GetLayerStateInfo(0, kStateInfoNext, info));
            EXPECT_EQ(uint32_t(info.nameHash), Id("B"));
            EXPECT_NEAR(info.normalizedTime, 0.1f, 1e-5f);
        }
    }
}

// What the state machines' behaviour sender asks of the playable: valid
// while its memory exists (not for a controller without a constant, nor
// after its clean-up), no behaviours for a controller without any, and the
// controller's own description of where they sit.
TEST_F(ControllerGraphTest, TheSenderQueriesFollowTheMemoryAndTheController)
{
    AnimatorController* controller = Make(ThreeLayers(), {Clip(0), Clip(10), Clip(100)});
    AnimatorControllerPlayable* p = NewPlayable(controller);
    EXPECT_TRUE(p->IsValid());
    EXPECT_FALSE(p->HasStateMachineBehaviours());
    EXPECT_TRUE(p->GetStateMachineBehaviours().empty());
    EXPECT_EQ(p->GetStateMachineBehaviourVectorDescription(), &controller->GetBehaviourRanges());
    p->Cleanup();
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->GetStateMachineBehaviourVectorDescription(), nullptr);

    AnimatorController* empty = CreateObjectFromCode<AnimatorController>();
    controllers.push_back(empty);
    AnimatorControllerPlayable* q = NewPlayable(empty);
    EXPECT_FALSE(q->IsValid());
    EXPECT_EQ(q->GetStateMachineBehaviourVectorDescription(), nullptr);
}

// The update by delta time alone runs at the playback state's speed: at 3, a
// tenth of a second takes the extra layer's leaf (1 s) to 0.3; without an
// animator its machines tell no behaviour.
TEST_F(ControllerGraphTest, TheUpdateByDeltaTimeRunsAtThePlaybackStatesSpeed)
{
    AnimatorControllerPlayable* p = NewPlayable(Make(ThreeLayers(), {Clip(0), Clip(10), Clip(100)}));
    ASSERT_TRUE(p->IsReady());
    p->GetPlaybackState()->speed = 3.0f;
    p->UpdateStateMachines(0.1f);
    AnimatorStateInfoData info;
    ASSERT_TRUE(p->GetLayerStateInfo(2, kStateInfoCurrent, info));
    EXPECT_EQ(uint32_t(info.nameHash), Id("Leaf"));
    EXPECT_NEAR(info.normalizedTime, 0.3f, 1e-5f);
    EXPECT_EQ(p->GetFirstEvaluationMarker(), 1);
}

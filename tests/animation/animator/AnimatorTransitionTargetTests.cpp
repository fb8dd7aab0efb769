// What the end of a transition does to the animator's matching target: the
// update in which the first state machine finishes a transition drops the
// target (the root-motion pass of that update still reports it), every other
// update keeps it. Beside it the layer's transition queries: in transition or
// not, and the next state only while in one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/animator/StateMachineBehaviourMessages.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/support/LogCapture.h"

using namespace animatortest;

namespace
{
float s_Step = 0.25f;

class TransitionTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
        // One unit along x in a second, looping: the clip is 1 s long.
        walk = CreateObjectFromCode<AnimationClip>();
        Vector3Curve move;
        move.path = "";
        move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
        walk->m_PositionCurves.push_back(move);
        walk->BuildMuscleClipFromCurves(true);
    }
    void TearDown() override
    {
        for (AnimatorController* c : controllers)
            Object::DestroyObject(c);
        Object::DestroyObject(walk);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
    }
    AnimatorController* Switched(float duration)
    {
        controllers.push_back(BoolSwitchedController("Go", "A", "B", duration, walk, walk));
        return controllers.back();
    }
    static void Frame()
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    }

    AnimationClip* walk = nullptr;
    std::vector<AnimatorController*> controllers;
};

// Updates of 0.25 s with "Go" set before the second. A transition of 0.25
// (of the 1 s source state, so 0.25 s) starts in update 2 at transition time
// 0 and reaches 0.25 / 0.25 = 1 in update 3, which finishes it: only update 3
// drops the target. A transition of duration 0 adds 1 at once, so it starts
// and finishes in update 2, which drops the target. Update 4 (and 3 for the
// instant one) plays B alone: the flag of the finish is cleared again.
struct Row
{
    bool go;
    bool inTransition, nextInfo, dropped;
};

TEST_F(TransitionTargetTest, TheUpdateThatFinishesATransitionDropsTheTargetAndNoOtherDoes)
{
    const struct Case
    {
        float duration;
        std::vector<Row> rows;
    } cases[] = {
        {0.25f,
         {{false, false, false, false},
          {true, true, true, false},
          {true, false, false, true},
          {true, false, false, false}}},
        {0.0f, {{false, false, false, false}, {true, false, false, true}, {true, false, false, false}}},
    };
    const uint32_t go = Id("Go");
    for (const Case& c : cases)
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(Switched(c.duration));
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        AnimatorEvaluationBlock block;
        block.genericRootMotion = true;
        block.targetKind = 0;
        block.targetTime = 0.5f;
        block.bindingSet = playable.GetBindingSet();
        int update = 0;
        for (const Row& r : c.rows)
        {
            ++update;
            ASSERT_EQ(playable.SetBool(go, r.go), kParameterWritten);
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            EvaluationPassContext context;
            AnimatorPassOutput output;
            RunEvaluationPass(playable.GetHandle(), 1.0f, block, context, output, kRootMotionPass);
            EXPECT_EQ(playable.IsLayerInTransition(0), r.inTransition) << c.duration << " update " << update;
            AnimatorStateInfoData info;
            EXPECT_EQ(playable.GetLayerStateInfo(0, kStateInfoNext, info), r.nextInfo)
                << c.duration << " update " << update;
            EXPECT_EQ(output.targetDropped, r.dropped) << c.duration << " update " << update;
            EXPECT_EQ(playable.DropsTargetAfterTransition(), r.dropped) << c.duration << " update " << update;
            // The finishing update's motion still reports the target.
            EXPECT_TRUE(output.hasMotion) << c.duration << " update " << update;
        }
    }
}

// The layer queries of a layer that does not exist, and of an invalid
// playable, answer as outside a transition.
TEST_F(TransitionTargetTest, TransitionQueriesOfAMissingLayerOrControllerAreFalse)
{
    animatortest::HostedControllerPlayable noneHost;
    AnimatorControllerPlayable& none = *noneHost;
    AnimatorStateInfoData info;
    EXPECT_FALSE(none.IsLayerInTransition(0));
    EXPECT_FALSE(none.DropsTargetAfterTransition());
    EXPECT_FALSE(none.GetLayerStateInfo(0, kStateInfoCurrent, info));
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(Switched(0.25f));
    NoMessages sender;
    playable.UpdateStateMachines(0, 1.0f, &sender);
    for (int layer : {-1, 1})
        EXPECT_FALSE(playable.IsLayerInTransition(layer)) << layer;
    EXPECT_TRUE(playable.GetLayerStateInfo(0, kStateInfoCurrent, info));
    EXPECT_EQ(info.nameHash, int32_t(Id("A")));
}

// A controller without state machine data is refused with a warning that
// names it, and the playable stays unready.
TEST_F(TransitionTargetTest, AControllerWithoutDataIsRefusedWithAWarning)
{
    AnimatorController* hollow = CreateObjectFromCode<AnimatorController>();
    controllers.push_back(hollow);
    hollow->SetName("Hollow");
    LogCapture log;
    animatortest::HostedControllerPlayable refusedHost;
    AnimatorControllerPlayable& refused = *refusedHost;
    refused.SetController(hollow);
    EXPECT_FALSE(refused.IsReady());
    EXPECT_NE(log.Take().find("The Animator Controller (Hollow) you have used is not valid. Animations will not play"),
              std::string::npos);
}

// The controller playable asks for IK on the feet after an update exactly
// while a state that update evaluated, in a layer of some weight, asks for
// it. A plays first; "Go" set, a transition of 0 s takes B in the next
// update (both evaluated), and B plays alone in the one after. Each row
// gives the two states' requests: A's alone, then either, then B's alone.
TEST_F(TransitionTargetTest, TheControllerAsksForIKOnTheFeetOfTheStatesItEvaluated)
{
    const struct
    {
        bool aAsks, bAsks;
    } rows[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    for (const auto& r : rows)
    {
        Controller d;
        d.parameters = {{"Go", kValueBool}};
        StateMachine sm;
        State a, b;
        a.name = "A";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        a.ikOnFeet = r.aAsks;
        b.name = "B";
        b.tree.resize(1);
        b.tree[0].clip = 0;
        b.ikOnFeet = r.bAsks;
        Transition toB;
        toB.destination = 1;
        toB.duration = 0;
        toB.conditions = {{kConditionIf, "Go"}};
        a.transitions = {toB};
        sm.states = {a, b};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        controllers.push_back(ControllerOf(d, {walk}));
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controllers.back());
        NoMessages sender;
        playable.UpdateStateMachines(0.1f, 1.0f, &sender);
        EXPECT_EQ(playable.AsksIKOnFeet(), r.aAsks) << r.aAsks << r.bAsks << " A";
        playable.SetBool(Id("Go"), true);
        playable.UpdateStateMachines(0.1f, 1.0f, &sender);
        EXPECT_EQ(playable.AsksIKOnFeet(), r.aAsks || r.bAsks) << r.aAsks << r.bAsks << " A to B";
        playable.UpdateStateMachines(0.1f, 1.0f, &sender);
        AnimatorStateInfoData info;
        ASSERT_TRUE(playable.GetLayerStateInfo(0, 0, info));
        EXPECT_EQ(info.nameHash, int32_t(Id("B")));
        EXPECT_FALSE(playable.IsLayerInTransition(0));
        EXPECT_EQ(playable.AsksIKOnFeet(), r.bAsks) << r.aAsks << r.bAsks << " B";
    }
}

// The state kinds a query names are stored numbers: 0 current, 1 next (only
// during a transition), 2 exit, 3 interrupted; any other is refused. A
// fresh machine's exit and interrupted states are state 0, A.
TEST_F(TransitionTargetTest, StateQueriesNameTheirKindByNumber)
{
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(Switched(0.25f));
    NoMessages sender;
    playable.UpdateStateMachines(0, 1.0f, &sender);
    const bool outside[] = {true, false, true, true, false, false};
    for (int32_t kind = -1; kind <= 4; ++kind)
    {
        AnimatorStateInfoData info;
        EXPECT_EQ(playable.GetLayerStateInfo(0, kind, info), kind >= 0 && outside[kind]) << kind;
    }
    playable.SetBool(Id("Go"), true);
    playable.UpdateStateMachines(0.1f, 1.0f, &sender);
    ASSERT_TRUE(playable.IsLayerInTransition(0));
    AnimatorStateInfoData info;
    ASSERT_TRUE(playable.GetLayerStateInfo(0, 1, info));
    EXPECT_EQ(info.nameHash, int32_t(Id("B")));
    EXPECT_EQ(kStateInfoCurrent, 0);
    EXPECT_EQ(kStateInfoNext, 1);
    EXPECT_EQ(kStateInfoExited, 2);
    EXPECT_EQ(kStateInfoInterrupted, 3);
}

// Through the animator: its avatar frame input holds a target (kind 0 at
// normalized time 0.5). Frames of 0.25 s with "Go" set before the second: the
// 0.25 transition finishes in frame 3, which clears the target kind to -1;
// frames 1 and 2 keep it. Set again afterwards it stays, B playing alone.
TEST_F(TransitionTargetTest, TheAnimatorsTargetKindIsClearedWhenATransitionFinishes)
{
    GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*walker, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->m_ApplyRootMotion = true;
    animator->SetController(Switched(0.25f));
    Frame();
    AvatarFrameInput* input = animator->GetAvatarFrameInput();
    ASSERT_NE(input, nullptr);
    input->targetIndex = 0;
    input->targetTime = 0.5f;
    const struct
    {
        bool go;
        int32_t kind;
    } frames[] = {{false, 0}, {true, 0}, {true, -1}};
    int frame = 0;
    for (const auto& f : frames)
    {
        ++frame;
        animator->SetBoolById(Id("Go"), f.go);
        Frame();
        EXPECT_EQ(input->targetIndex, f.kind) << "frame " << frame;
    }
    input->targetIndex = 0;
    Frame();
    EXPECT_EQ(input->targetIndex, 0);
    animator->SetController(nullptr);
    DestroyImmediateChecked(walker);
    GetPlayableGraphRegistry().ProcessCommands();
}

// A controller's sender that carries behaviours, with a player over it that
// makes script calls; the sender stops answering for the controller after
// the first message when asked to.
struct StoppingSender : IStateMachineBehaviourSender, StateMachineBehaviourPlayer
{
    StoppingSender() : StateMachineBehaviourPlayer(this, true) {}
    bool stopAfterAMessage = false;
    bool valid = true;
    int messages = 0;
    std::vector<int32_t> behaviours{1};
    bool IsValid() const override { return valid; }
    bool HasStateMachineBehaviours() const override { return true; }
    const std::vector<int32_t>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override
    {
        return nullptr;
    }
    void DeliverStateMachineMessage(uint32_t, uint32_t, int32_t) override
    {
        ++messages;
        valid = !stopAfterAMessage;
    }
};

// Two layers of two machines, both leaving A on the trigger "T": the first
// through an entry selector (which sends a message), the second straight to
// B. When the message leaves the sender invalid the update ends in the first
// machine: the second stays in A outside a transition and "T" stays set.
// With a sender that stays valid both machines take the trigger: the second
// is in transition to B and "T" is false after the update.
TEST_F(TransitionTargetTest, AnUpdateWhoseSenderTurnsInvalidEndsBeforeTheNextMachine)
{
    Controller d;
    d.parameters = {{"T", kValueTrigger}};
    for (int k = 0; k < 2; ++k)
    {
        StateMachine sm;
        State a, b;
        a.name = "A";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        b.name = "B";
        b.tree.resize(1);
        b.tree[0].clip = 0;
        Transition t;
        t.conditions = {{kConditionIf, "T"}};
        t.destination = 1;
        if (k == 0)
        {
            Selector entry;
            entry.name = "Inner/Entry";
            entry.transitions = {{1, {}}};
            sm.selectors.push_back(entry);
            t.destination = kSelectorStateEncoding + 0;
        }
        a.transitions = {t};
        sm.states = {a, b};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{k == 0 ? "Base" : "Upper", uint32_t(k), 1, 0});
    }
    const struct
    {
        bool stop;
        int messages;
        bool secondInTransition, triggerAfter;
    } rows[] = {{true, 1, false, true}, {false, 1, true, false}};
    for (const auto& r : rows)
    {
        controllers.push_back(ControllerOf(d, {walk}));
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controllers.back());
        ASSERT_TRUE(playable.IsReady());
        StoppingSender sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        ASSERT_EQ(playable.SetTrigger(Id("T")), kParameterWritten);
        sender.stopAfterAMessage = r.stop;
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        EXPECT_EQ(sender.messages, r.messages) << r.stop;
        EXPECT_EQ(playable.IsLayerInTransition(1), r.secondInTransition) << r.stop;
        EXPECT_EQ(playable.GetBool(Id("T")), r.triggerAfter) << r.stop;
    }
}

// The clips whose events an update gives, with their weights. Clips A and B
// (1 s each) carry one event each; updates of 0.25 s with "Go" set from the
// second. A 0.25 transition starts in update 2 at time 0: A still weighs 1
// and B, entered, gives its events at weight 0. Update 3 finishes it: B at 1
// and A, left, at weight 0. Update 4 plays B alone. An instant transition
// starts and finishes in update 2: A left at 0, B at 1.
TEST_F(TransitionTargetTest, TheStatesATransitionEntersAndLeavesGiveTheirEventsAtWeightZero)
{
    AnimationClip* other = CreateObjectFromCode<AnimationClip>();
    other->m_PositionCurves = walk->m_PositionCurves;
    for (AnimationClip* clip : {walk, other})
    {
        AnimationEvent e;
        e.time = 0.5f;
        e.functionName = "Tick";
        clip->m_Events.push_back(e);
        clip->BuildMuscleClipFromCurves(true);
    }
    struct Window
    {
        bool b;
        float weight;
    };
    const struct Case
    {
        float duration;
        std::vector<std::vector<Window>> updates;
    } cases[] = {
        {0.25f, {{{false, 1}}, {{false, 1}, {true, 0}}, {{false, 0}, {true, 1}}, {{true, 1}}}},
        {0.0f, {{{false, 1}}, {{false, 0}, {true, 1}}, {{true, 1}}}},
    };
    for (const Case& c : cases)
    {
        controllers.push_back(BoolSwitchedController("Go", "A", "B", c.duration, walk, other));
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controllers.back());
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        for (size_t u = 0; u < c.updates.size(); ++u)
        {
            playable.SetBool(Id("Go"), u > 0);
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            std::vector<AnimationEventWindow> windows;
            playable.CollectEventWindows(windows);
            const std::vector<Window>& want = c.updates[u];
            ASSERT_EQ(windows.size(), want.size()) << c.duration << " update " << u + 1;
            for (size_t i = 0; i < want.size(); ++i)
            {
                EXPECT_EQ(windows[i].clip, want[i].b ? other : walk) << c.duration << " update " << u + 1 << " #" << i;
                EXPECT_EQ(windows[i].clipInfo.weight, want[i].weight) << c.duration << " update " << u + 1 << " #" << i;
            }
        }
    }
    Object::DestroyObject(other);
}
} // namespace

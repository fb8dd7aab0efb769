// The controller playable's parameter reads and integer writes by id: each
// takes its own parameter types (floats, integers, bools with triggers),
// answers with the result bits (1 done, 2 wrong type, 4 no such parameter,
// 8 no controller), and a failed read gives 0.
#include <gtest/gtest.h>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/support/LogCapture.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
TEST(AnimatorParameters, ReadsAndIntegerWritesTakeTheirOwnTypes)
{
    InitializePlayableSystem();
    Controller d;
    d.parameters = {
        {"f", kValueFloat, 1.5f}, {"i", kValueInt, 0, 3}, {"b", kValueBool, 0, 0, true}, {"t", kValueTrigger}};
    StateMachine sm;
    sm.states = {State()};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        float f = -1;
        int32_t i = -1;
        bool b = true;
        EXPECT_EQ(playable.GetFloat(Id("f"), f), 1);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(playable.GetFloat(Id("i"), f), 2);
        EXPECT_EQ(f, 0.0f);
        f = -1;
        EXPECT_EQ(playable.GetFloat(Id("missing"), f), 4);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(playable.GetInteger(Id("i"), i), 1);
        EXPECT_EQ(i, 3);
        EXPECT_EQ(playable.SetInteger(Id("f"), 7), 2);
        EXPECT_EQ(playable.GetFloat(Id("f"), f), 1);
        EXPECT_EQ(f, 1.5f); // the failed write changed nothing
        EXPECT_EQ(playable.SetInteger(Id("i"), 7), 1);
        EXPECT_EQ(playable.GetInteger(Id("i"), i), 1);
        EXPECT_EQ(i, 7);
        EXPECT_EQ(playable.GetBool(Id("b"), b), 1);
        EXPECT_TRUE(b);
        EXPECT_EQ(playable.GetBool(Id("t"), b), 1); // a trigger reads as a bool
        EXPECT_FALSE(b);
        b = true;
        EXPECT_EQ(playable.GetBool(Id("f"), b), 2);
        EXPECT_FALSE(b);
    }
    {
        animatortest::HostedControllerPlayable noneHost;
        AnimatorControllerPlayable& none = *noneHost;
        float f = -1;
        int32_t i = -1;
        EXPECT_EQ(none.GetFloat(Id("f"), f), 8);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(none.GetInteger(Id("i"), i), 8);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(none.SetInteger(Id("i"), 1), 8);
    }
    Object::DestroyObject(controller);
    CleanupPlayableSystem();
}

using QuietSender = StateMachineBehaviourPlayer;

// Setting the controller a playable already plays changes nothing: the
// parameter written and the time its state has run (0.25 s of a state
// without motion, whose length counts as 1 s) both stay.
TEST(AnimatorParameters, SettingTheSameControllerAgainKeepsWhatItPlayed)
{
    InitializePlayableSystem();
    Controller d;
    d.parameters = {{"f", kValueFloat, 1.5f}};
    StateMachine sm;
    State a;
    a.name = "A";
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        QuietSender sender;
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        ASSERT_EQ(playable.SetFloat(Id("f"), 4.0f), 1);
        AnimatorStateInfoData before;
        ASSERT_TRUE(playable.GetLayerStateInfo(0, kStateInfoCurrent, before));
        playable.SetController(controller);
        float f = 0;
        EXPECT_EQ(playable.GetFloat(Id("f"), f), 1);
        EXPECT_EQ(f, 4.0f);
        AnimatorStateInfoData after;
        ASSERT_TRUE(playable.GetLayerStateInfo(0, kStateInfoCurrent, after));
        EXPECT_FLOAT_EQ(after.normalizedTime, before.normalizedTime);
        EXPECT_GT(after.normalizedTime, 0.0f);
        EXPECT_TRUE(playable.HasBeenUpdated());
    }
    Object::DestroyObject(controller);
    CleanupPlayableSystem();
}

// Setting a controller whose state machines make script calls tells the
// playable's graph at once that it may no longer run on the job workers; a
// controller that makes none leaves the graph as it was.
TEST(AnimatorParameters, AControllerThatCallsScriptsTakesItsGraphOffTheJobWorkers)
{
    InitializePlayableSystem();
    Controller d;
    StateMachine sm;
    sm.states = {State()};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    for (const bool multiThreaded : {true, false})
    {
        AnimatorController* controller = ControllerOf(d, {});
        controller->m_MultiThreadedStateMachine = multiThreaded;
        PlayableGraph* graph = GetPlayableGraphRegistry().CreateGraph();
        auto* playable = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
        graph->AddPlayable(playable);
        ASSERT_TRUE(graph->RecomputeThreadable());
        playable->SetController(controller);
        EXPECT_EQ((graph->GetFlags() & PlayableGraph::kThreadable) != 0, multiThreaded) << multiThreaded;
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
    }
    CleanupPlayableSystem();
}

// A controller without state machine data plays nothing, so its playable
// names none of its clips either.
TEST(AnimatorParameters, AnUnusableControllerGivesNoClips)
{
    InitializePlayableSystem();
    AnimatorController* hollow = CreateObjectFromCode<AnimatorController>();
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    hollow->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    {
        LogCapture log;
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(hollow);
        ASSERT_FALSE(playable.IsReady());
        dynamic_array<AnimationClip*> clips;
        playable.CollectAnimationClips(clips);
        EXPECT_TRUE(clips.empty());
    }
    Object::DestroyObject(hollow);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
// The playable is the sender its machines' player asks. Seen through that
// interface it answers for itself: invalid until it plays a controller, then
// valid, with no behaviours for a controller without any and the
// controller's behaviour ranges. A player over it that makes script calls
// tells a nested machine's entry to nobody, as the playable has no
// behaviours, and the jump through the entry goes on to B.
TEST(AnimatorParameters, ThePlayableIsTheSenderItsMachinesAsk)
{
    struct Player final : StateMachineBehaviourPlayer
    {
        explicit Player(IStateMachineBehaviourSender* sender) : StateMachineBehaviourPlayer(sender, true) {}
        int delivered = 0;
        void DeliverStateMachineMessage(uint32_t, uint32_t, int32_t) override { ++delivered; }
    };
    InitializePlayableSystem();
    Controller d;
    d.parameters = {{"go", kValueTrigger}};
    StateMachine sm;
    State a, b;
    a.name = "A";
    b.name = "B";
    sm.states = {a, b};
    Selector entry;
    entry.name = "Air/Entry";
    entry.transitions = {{1, {}}};
    sm.selectors = {entry};
    Transition jump;
    jump.destination = kSelectorStateEncoding + 0;
    jump.conditions = {{kConditionIf, "go"}};
    sm.anyState = {jump};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {});
    {
        HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        const IStateMachineBehaviourSender& sender = playable;
        EXPECT_FALSE(sender.IsValid());
        EXPECT_EQ(sender.GetStateMachineBehaviourVectorDescription(), nullptr);
        playable.SetController(controller);
        ASSERT_TRUE(sender.IsValid());
        EXPECT_FALSE(sender.HasStateMachineBehaviours());
        EXPECT_TRUE(sender.GetStateMachineBehaviours().empty());
        EXPECT_EQ(sender.GetStateMachineBehaviourVectorDescription(), &controller->GetBehaviourRanges());

        Player player(&playable);
        EXPECT_EQ(player.GetSender(), &sender);
        playable.UpdateStateMachines(0.1f, 1.0f, &player);
        ASSERT_EQ(playable.SetTrigger(Id("go")), 1);
        playable.UpdateStateMachines(0.1f, 1.0f, &player);
        EXPECT_EQ(player.delivered, 0);
        const StateMachineMemory* memory = playable.GetStateMachineMemory(0);
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(memory->m_InTransition);
        EXPECT_EQ(memory->m_NextStateIndex, 1);
    }
    Object::DestroyObject(controller);
    CleanupPlayableSystem();
}
} // namespace

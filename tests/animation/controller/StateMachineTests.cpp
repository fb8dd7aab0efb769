#include <gtest/gtest.h>

#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/StateMachine.h"

using namespace controllerdesc;
using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
// A controller playable's sender, with the player of its machines over it,
// run on the main thread: it carries behaviours and records the messages the
// player delivers.
struct TestSender : IStateMachineBehaviourSender, StateMachineBehaviourPlayer
{
    TestSender() : StateMachineBehaviourPlayer(this, true) {}
    // As when a script that hears the first message replaces the controller.
    bool invalidAfterAMessage = false;
    std::vector<int32_t> behaviours{7};
    bool IsValid() const override { return !(invalidAfterAMessage && !messages.empty()); }
    bool HasStateMachineBehaviours() const override { return true; }
    const std::vector<int32_t>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override
    {
        return nullptr;
    }
    void DeliverStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t) override
    {
        messages.push_back({message, fullPathID});
    }
    std::vector<std::pair<uint32_t, uint32_t>> messages;
};

State ClipState(const char* name, int clip)
{
    State s;
    s.name = name;
    BlendNode leaf;
    leaf.clip = clip;
    s.tree = {leaf};
    return s;
}

// A state blending clips 0 and 1 along `parameter`, at thresholds 0 and 1.
State BlendOfTwoClips(const char* name, const char* parameter)
{
    State s;
    s.name = name;
    BlendNode root;
    root.parameterX = parameter;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    BlendNode l0, l1;
    l0.clip = 0;
    l1.clip = 1;
    s.tree = {root, l0, l1};
    return s;
}

Transition To(uint32_t destination, std::vector<Condition> conditions, float duration = 0.25f)
{
    Transition t;
    t.destination = destination;
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

// Runs one state machine of a described controller, clip lengths of 1 s.
struct Machine
{
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    ControllerConstant* constant = nullptr;
    ValueArray* values = nullptr;
    uint8_t consumed[16] = {};
    StateMachineInstance* instance = nullptr;
    LayerStateRequest request;
    TestSender sender;
    float lengths[4] = {1, 1, 1, 1};
    float timing[1] = {1};
    float speed = 1; // the playable's
    int evaluations = 0;

    explicit Machine(const Controller& desc)
    {
        constant = BuildControllerConstant(desc, blob);
        values = CreateValueArrayCopy(*constant->m_DefaultValues, heap);
        instance = CreateStateMachineInstance(SM(), constant->m_Values.Get(), consumed, heap);
        InitializeStateMachine(SM(), Input(0, 1), *instance);
    }
    ~Machine()
    {
        DestroyStateMachineInstance(instance, heap);
        DestroyValueArray(values, heap);
    }
    const StateMachineConstant& SM() const { return *constant->m_StateMachineArray[0]; }
    StateMachineInput Input(float dt, int first)
    {
        StateMachineInput in;
        in.deltaTime = dt;
        in.speed = speed;
        in.clips = BlendTreeClipLengths{lengths, 4};
        in.values = values;
        in.timingWeights = timing;
        in.request = &request;
        in.firstEvaluation = first;
        in.sender = &sender;
        return in;
    }
    void Update(float dt = 0.1f)
    {
        ++evaluations;
        EvaluateStateMachine(SM(), Input(dt, evaluations == 1 ? 1 : 2), *instance);
        ResetConsumedTriggers(*values, consumed);
    }
    StateMachineMemory& M() { return *instance->memory; }
    void SetFloat(uint32_t i, float v) { values->m_FloatValues[i] = v; }
    void SetBool(uint32_t i, bool v) { values->m_BoolValues[i] = v; }
};

Controller Locomotion()
{
    Controller d;
    d.parameters = {{"speed", kValueFloat}, {"jump", kValueTrigger}, {"grounded", kValueBool}};
    StateMachine sm;
    State idle = ClipState("Idle", 0);
    idle.transitions.push_back(To(1, {{kConditionGreater, "speed", 0.1f}}));
    State walk = ClipState("Walk", 1);
    walk.transitions.push_back(To(0, {{kConditionLess, "speed", 0.1f}}));
    State jump = ClipState("Jump", 2);
    sm.states = {idle, walk, jump};
    sm.anyState.push_back(To(2, {{kConditionIf, "jump"}}, 0.1f));
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    return d;
}

TEST(StateMachineTest, StartsInTheDefaultStateWithEnterMessages)
{
    Controller d = Locomotion();
    d.stateMachines[0].defaultState = 1;
    Machine m(d);
    EXPECT_EQ(m.M().m_CurrentStateIndex, 1);
    m.Update();
    EXPECT_EQ(m.instance->workspace.currentMessages, uint32_t(kStateMessagesOnEnter));
    EXPECT_NEAR(m.M().m_CurrentStatePreviousTime, 0.1f, 1e-6f);
    m.Update();
    EXPECT_EQ(m.instance->workspace.currentMessages, uint32_t(kStateMessagesOnUpdate));
    EXPECT_EQ(m.instance->workspace.mixers[0].sides[0]->inputs[0].clipIndex, 1u);
}

TEST(StateMachineTest, AConditionStartsATransitionThatCompletesAfterItsDuration)
{
    Machine m(Locomotion());
    m.Update();
    EXPECT_FALSE(m.M().m_InTransition);
    m.SetFloat(0, 0.5f);
    m.Update();
    ASSERT_TRUE(m.M().m_InTransition);
    EXPECT_EQ(m.M().m_NextStateIndex, 1);
    EXPECT_EQ(m.instance->workspace.nextMessages, uint32_t(kStateMessagesOnEnter));
    // Duration 0.25 of a 1 s state: 0.1 s steps give 0.4, 0.8, then done.
    m.Update();
    EXPECT_NEAR(m.M().m_TransitionTime, 0.4f, 1e-5f);
    EXPECT_NEAR(m.instance->workspace.mixers[0].weights[1], 0.4f, 1e-5f);
    EXPECT_NEAR(m.instance->workspace.mixers[0].weights[0], 0.6f, 1e-5f);
    m.Update();
    m.Update();
    EXPECT_FALSE(m.M().m_InTransition);
    EXPECT_EQ(m.M().m_CurrentStateIndex, 1);
    EXPECT_EQ(m.M().m_ExitStateIndex, 0);
    EXPECT_EQ(m.instance->workspace.currentMessages, uint32_t(kStateMessagesOnExit));
    EXPECT_TRUE(m.instance->workspace.transitionFinishedThisUpdate);
    m.Update(); // rewired: the walk clip is on the current side now
    EXPECT_EQ(m.instance->workspace.mixers[0].sides[0]->inputs[0].clipIndex, 1u);
    EXPECT_FALSE(m.M().m_InTransition);
}

TEST(StateMachineTest, ExitTimeCrossingsFireWithTheirOvershoot)
{
    struct Case
    {
        float exit, prev, now;
        bool fires;
        float overshoot;
    };
    const Case cases[] = {
        {0.75f, 1.7f, 1.8f, true, 0.05f}, {0.75f, 0.7f, 1.8f, true, 1.05f}, {0.75f, 1.8f, 1.9f, false, 0},
        {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 2.6f, 2.7f, false, 0},
    };
    for (const Case& c : cases)
    {
        Controller d;
        StateMachine sm;
        State a = ClipState("A", 0);
        Transition t;
        t.destination = 1;
        t.hasExitTime = true;
        t.exitTime = c.exit;
        t.duration = 10; // long enough that the overshoot does not complete it at once
        a.transitions.push_back(t);
        sm.states = {a, ClipState("B", 1)};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        // Place the state at `prev`, then advance by now - prev (1 s state).
        m.M().m_CurrentStatePreviousTime = c.prev;
        m.Update(c.now - c.prev);
        EXPECT_EQ(m.M().m_InTransition, c.fires) << c.exit << " " << c.prev << "->" << c.now;
        if (c.fires)
        {
            EXPECT_NEAR(m.request.extraTime, 0.0f, 1e-6f); // consumed by the destination's first evaluation
            EXPECT_NEAR(m.M().m_NextStatePreviousTime, c.overshoot, 1e-4f) << c.exit;
        }
    }
}

TEST(StateMachineTest, AnyStateComesFirstAndItsTriggerIsUsedOnce)
{
    Machine m(Locomotion());
    m.Update();
    m.SetFloat(0, 0.5f); // Idle -> Walk fires too, but the any-state list is searched first
    m.SetBool(0, true);  // jump
    m.Update();
    ASSERT_TRUE(m.M().m_InTransition);
    EXPECT_EQ(m.M().m_NextStateIndex, 2);
    EXPECT_EQ(m.M().m_TransitionSourceStateIndex, -1);
    EXPECT_FALSE(m.values->m_BoolValues[0]); // consumed after the update
}

TEST(StateMachineTest, ATriggerThatFiresNothingStaysSet)
{
    Controller d = Locomotion();
    d.stateMachines[0].anyState[0].conditions.push_back({kConditionIf, "grounded"});
    Machine m(d);
    m.SetBool(0, true);
    m.Update();
    m.Update();
    EXPECT_FALSE(m.M().m_InTransition);
    EXPECT_TRUE(m.values->m_BoolValues[0]);
}

TEST(StateMachineTest, TransitionsToSelfNeedTheirFlag)
{
    for (bool canSelf : {false, true})
    {
        Controller d;
        d.parameters = {{"go", kValueBool}};
        StateMachine sm;
        State a = ClipState("A", 0);
        Transition t = To(0, {{kConditionIf, "go"}});
        t.canTransitionToSelf = canSelf;
        a.transitions.push_back(t);
        sm.states = {a};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        m.SetBool(0, true);
        m.Update();
        EXPECT_EQ(m.M().m_InTransition, canSelf);
    }
}

TEST(StateMachineTest, EntrySelectorsLeadIntoNestedStatesAndSendTheirMessage)
{
    Controller d = Locomotion();
    Selector entry;
    entry.name = "Air/Entry";
    entry.transitions = {{1, {{kConditionIf, "grounded"}}}, {2, {}}};
    d.stateMachines[0].selectors.push_back(entry);
    d.stateMachines[0].anyState[0].destination = kSelectorStateEncoding + 0;
    {
        Machine m(d);
        m.SetBool(0, true); // jump, not grounded: the second selector transition (no conditions)
        m.Update();
        ASSERT_TRUE(m.M().m_InTransition);
        EXPECT_EQ(m.M().m_NextStateIndex, 2);
        EXPECT_EQ(m.M().m_TransitionType, 1u | 2u);
        ASSERT_EQ(m.sender.messages.size(), 1u);
        EXPECT_EQ(m.sender.messages[0].first, uint32_t(kStateMachineMessageEnter));
        EXPECT_EQ(m.sender.messages[0].second, AnimatorNameID("Air/Entry"));
    }
    {
        Machine m(d);
        m.SetBool(0, true);
        m.SetBool(1, true); // grounded
        m.Update();
        EXPECT_EQ(m.M().m_NextStateIndex, 1);
    }
}

TEST(StateMachineTest, AnUpdateStopsWhereItsSenderStopsAnsweringForTheController)
{
    Controller d = Locomotion();
    Selector entry;
    entry.name = "Air/Entry";
    entry.transitions = {{2, {}}};
    d.stateMachines[0].selectors.push_back(entry);
    d.stateMachines[0].anyState[0].destination = kSelectorStateEncoding + 0;
    Machine m(d);
    m.sender.invalidAfterAMessage = true;
    m.SetFloat(0, 0.5f); // Idle's own transition to Walk holds as well
    m.SetBool(0, true);  // jump
    m.Update();
    // The any-state transition began: its trigger is used, the entry message
    // went out, and then the selector gave state 0 and nothing went further.
    ASSERT_EQ(m.sender.messages.size(), 1u);
    EXPECT_TRUE(m.M().m_InTransition);
    EXPECT_EQ(m.M().m_TransitionType, 1u | 2u);
    EXPECT_EQ(m.M().m_NextStateIndex, 0);
    EXPECT_EQ(m.M().m_TransitionIndex, -1);
    EXPECT_EQ(m.M().m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(m.M().m_TransitionTime, 0.0f);
    EXPECT_EQ(m.M().m_CurrentStateIndex, 0);
    EXPECT_FLOAT_EQ(m.M().m_CurrentStatePreviousTime, 0.1f);
    EXPECT_EQ(m.instance->workspace.nextMessages, uint32_t(kStateMessageNone));
    EXPECT_FALSE(m.values->m_BoolValues[0]);
}

// The search of a machine that plays one state, over lists of transitions
// that cannot fire and lists where one can: the first that fires starts,
// wherever it stands in its list, and a list where none can starts nothing.
TEST(StateMachineTest, ThePlayingStatesSearchStartsTheFirstTransitionThatFires)
{
    struct Case
    {
        const char* what;
        std::vector<Transition> own;
        std::vector<Transition> any;
        bool go, more; // the bool parameters "go" and "more"
        int32_t next;  // -1: no transition
        int32_t source;
    };
    Transition exitAt = To(2, {});
    exitAt.hasExitTime = true;
    exitAt.exitTime = 0.05f; // crossed by the first 0.1 s update of a 1 s state
    Transition self = To(0, {{kConditionIf, "go"}});
    const Case cases[] = {
        {"a condition that does not hold", {To(1, {{kConditionIf, "go"}})}, {}, false, false, -1, -1},
        {"a condition that holds", {To(1, {{kConditionIf, "go"}})}, {}, true, false, 1, 0},
        {"the inverse condition", {To(1, {{kConditionIfNot, "go"}})}, {}, false, false, 1, 0},
        {"no condition never fires, the next one does",
         {To(1, {}), To(2, {{kConditionIf, "go"}})},
         {},
         true,
         false,
         2,
         0},
        {"every condition must hold", {To(1, {{kConditionIf, "go"}, {kConditionIf, "more"}})}, {}, true, false, -1, -1},
        {"both hold", {To(1, {{kConditionIf, "go"}, {kConditionIf, "more"}})}, {}, true, true, 1, 0},
        {"an exit time that is crossed", {To(1, {{kConditionIf, "go"}}), exitAt}, {}, false, false, 2, 0},
        {"the any-state list first",
         {To(1, {{kConditionIf, "go"}})},
         {To(2, {{kConditionIf, "more"}})},
         true,
         true,
         2,
         -1},
        {"an any-state list that cannot fire",
         {To(1, {{kConditionIf, "go"}})},
         {To(2, {{kConditionIf, "more"}})},
         true,
         false,
         1,
         0},
        {"to itself without its flag", {self}, {}, true, false, -1, -1},
    };
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"go", kValueBool}, {"more", kValueBool}};
        StateMachine sm;
        State a = ClipState("A", 0);
        a.transitions = c.own;
        sm.states = {a, ClipState("B", 1), ClipState("C", 2)};
        sm.anyState = c.any;
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        m.SetBool(0, c.go);
        m.SetBool(1, c.more);
        m.Update();
        EXPECT_EQ(m.M().m_InTransition, c.next >= 0) << c.what;
        if (c.next >= 0)
        {
            EXPECT_EQ(m.M().m_NextStateIndex, c.next) << c.what;
            EXPECT_EQ(m.M().m_TransitionSourceStateIndex, c.source) << c.what;
        }
        EXPECT_EQ(m.M().m_CurrentStateIndex, 0) << c.what;
    }
}

// The machines reach a controller playable only through its sender
// interface, by way of the player over it: whether the playable has
// behaviours decides whether a nested machine's entry is told, and whether
// it is still valid whether the update goes on. A player that makes no
// script calls (the machines run on a job worker) tells nothing and never
// asks: nothing can end the playable meanwhile.
TEST(StateMachineTest, TheMachinesAskThePlayablesSenderThroughItsPlayer)
{
    struct Sender final : IStateMachineBehaviourSender
    {
        bool valid = true;
        bool behaviours = true;
        mutable int validityAsked = 0;
        mutable int behavioursAsked = 0;
        std::vector<int32_t> instances{3};
        bool IsValid() const override
        {
            ++validityAsked;
            return valid;
        }
        bool HasStateMachineBehaviours() const override
        {
            ++behavioursAsked;
            return behaviours;
        }
        const std::vector<int32_t>& GetStateMachineBehaviours() const override { return instances; }
        const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override
        {
            return nullptr;
        }
    };
    struct Player final : StateMachineBehaviourPlayer
    {
        Player(IStateMachineBehaviourSender* sender, bool scriptCalls)
            : StateMachineBehaviourPlayer(sender, scriptCalls)
        {
        }
        int delivered = 0;
        void DeliverStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t) override
        {
            EXPECT_EQ(message, uint32_t(kStateMachineMessageEnter));
            EXPECT_EQ(fullPathID, AnimatorNameID("Air/Entry"));
            ++delivered;
        }
    };
    // Jump from Idle through the entry selector "Air/Entry" into state 2.
    Controller d = Locomotion();
    Selector entry;
    entry.name = "Air/Entry";
    entry.transitions = {{2, {}}};
    d.stateMachines[0].selectors.push_back(entry);
    d.stateMachines[0].anyState[0].destination = kSelectorStateEncoding + 0;
    struct Case
    {
        const char* what;
        bool scriptCalls, valid, behaviours;
        int delivered;
        bool asked;    // validity
        bool jumpsTo2; // in transition to state 2 after the update
    };
    const Case cases[] = {
        // Asked at the start and after the message; the message is told once.
        {"main thread, behaviours", true, true, true, 1, true, true},
        {"main thread, no behaviours: nothing told, the jump goes on", true, true, false, 0, true, true},
        {"a playable already invalid: the entry leads nowhere, nothing told", true, false, true, 0, true, false},
        {"no script calls: neither asked nor told", false, false, true, 0, false, true},
    };
    for (const Case& c : cases)
    {
        Machine m(d);
        m.Update();
        Sender sender;
        sender.valid = c.valid;
        sender.behaviours = c.behaviours;
        Player player(&sender, c.scriptCalls);
        EXPECT_EQ(player.GetSender(), &sender) << c.what;
        m.SetBool(0, true);
        StateMachineInput in = m.Input(0.1f, 2);
        in.sender = &player;
        EvaluateStateMachine(m.SM(), in, *m.instance);
        EXPECT_EQ(player.delivered, c.delivered) << c.what;
        EXPECT_EQ(sender.validityAsked > 0, c.asked) << c.what;
        EXPECT_EQ(sender.behavioursAsked > 0, c.scriptCalls && c.valid) << c.what;
        EXPECT_EQ(m.M().m_InTransition && m.M().m_NextStateIndex == 2, c.jumpsTo2) << c.what;
    }
}

TEST(StateMachineTest, InterruptionSourcesDecideWhatMayCutIn)
{
    // A (0) has two transitions: to B (1) on "b", to C (2) on "c"; the
    // any-state list goes to C on "any". The B transition is long.
    auto make = [](int32_t source, bool ordered)
    {
        Controller d;
        d.parameters = {{"b", kValueBool}, {"c", kValueBool}, {"any", kValueBool}};
        StateMachine sm;
        State a = ClipState("A", 0);
        Transition toC = To(2, {{kConditionIf, "c"}}, 5);
        Transition toB = To(1, {{kConditionIf, "b"}}, 5);
        toB.interruptionSource = source;
        toB.orderedInterruption = ordered;
        a.transitions = {toC, toB};
        sm.states = {a, ClipState("B", 1), ClipState("C", 2)};
        sm.anyState.push_back(To(2, {{kConditionIf, "any"}}, 5));
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        return d;
    };
    struct Case
    {
        const char* name;
        int32_t source;
        bool ordered;
        int flag; // 1: "c", 2: "any"
        bool interrupted;
    };
    const Case cases[] = {
        {"none blocks even any-state", kInterruptionNone, true, 2, false},
        {"source lets any-state in", kInterruptionSource, true, 2, true},
        {"ordered source: an earlier transition of the source", kInterruptionSource, true, 1, true},
        {"destination: the source's list is not searched", kInterruptionDestination, true, 1, false},
    };
    for (const Case& c : cases)
    {
        Machine m(make(c.source, c.ordered));
        m.SetBool(0, true); // b
        m.Update();
        ASSERT_TRUE(m.M().m_InTransition) << c.name;
        ASSERT_EQ(m.M().m_NextStateIndex, 1) << c.name;
        m.SetBool(0, false);
        m.SetBool(c.flag, true);
        m.Update();
        EXPECT_EQ(m.M().m_NextStateIndex == 2, c.interrupted) << c.name;
        EXPECT_EQ(m.instance->workspace.interruptedThisUpdate, c.interrupted) << c.name;
        if (c.interrupted)
        {
            EXPECT_TRUE(m.M().m_InInterruptedTransition) << c.name;
            EXPECT_TRUE(m.instance->workspace.mixers[0].frozenAtCurrent) << c.name;
            EXPECT_EQ(m.instance->workspace.interruptedMessages, uint32_t(kStateMessagesOnExit)) << c.name;
        }
    }
}

TEST(StateMachineTest, ConditionsTestTheirParameterType)
{
    ChainedAllocator blob(4096, kMemAnimation);
    Controller d;
    d.parameters = {{"f", kValueFloat, 2.0f}, {"i", kValueInt, 0, 3}, {"b", kValueBool, 0, 0, true}};
    ControllerConstant* c = BuildControllerConstant(d, blob);
    const ValueArrayConstant* params = c->m_Values.Get();
    const ValueArray& values = *c->m_DefaultValues;
    auto cond = [&](uint32_t mode, const char* name, float threshold)
    {
        ConditionConstant k;
        k.m_ConditionMode = mode;
        k.m_EventID = AnimatorNameID(name);
        k.m_EventThreshold = threshold;
        return EvaluateCondition(k, params, values);
    };
    EXPECT_TRUE(cond(kConditionGreater, "f", 1.5f));
    EXPECT_FALSE(cond(kConditionGreater, "f", 2.0f));
    EXPECT_FALSE(cond(kConditionEquals, "f", 2.0f)); // equals never holds on a float
    EXPECT_TRUE(cond(kConditionEquals, "i", 3.0f));
    EXPECT_TRUE(cond(kConditionNotEqual, "i", 2.0f));
    EXPECT_TRUE(cond(kConditionLess, "i", 3.5f));
    EXPECT_FALSE(cond(kConditionIf, "i", 0));
    EXPECT_TRUE(cond(kConditionIf, "b", 0));
    EXPECT_FALSE(cond(kConditionIfNot, "b", 0));
    EXPECT_FALSE(cond(kConditionGreater, "b", 0));
    EXPECT_FALSE(cond(5, "f", 0));
    EXPECT_FALSE(cond(kConditionGreater, "missing", 0));
}

TEST(StateMachineTest, ASpeedParameterOfZeroStopsTheStateClock)
{
    Controller d;
    d.parameters = {{"mult", kValueFloat, 0.0f}};
    StateMachine sm;
    State a = ClipState("A", 0);
    a.speedParameter = "mult";
    sm.states = {a};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    Machine m(d);
    m.Update();
    m.Update();
    EXPECT_EQ(m.M().m_CurrentStatePreviousTime, 0.0f);
    EXPECT_TRUE(std::isinf(m.M().m_CurrentStateDuration));
    m.SetFloat(0, 2.0f);
    m.Update();
    EXPECT_NEAR(m.M().m_CurrentStatePreviousTime, 0.2f, 1e-6f);
}

// Three layers play one machine, so it keeps three motion sets; its state
// blends four clips by "x" = 1.5 over thresholds 0, 1, 2, 3, which gives the
// second and third leaf half each. Every motion set must get its own records,
// all of the tree's five nodes wide.
TEST(StateMachineTest, EachMotionSetOfAWideTreeGetsItsOwnRecords)
{
    Controller d;
    d.parameters = {{"x", kValueFloat, 1.5f}};
    StateMachine sm;
    State s;
    s.name = "Blend";
    BlendNode root;
    root.parameterX = "x";
    root.children = {1, 2, 3, 4};
    root.thresholds = {0, 1, 2, 3};
    s.tree = {root};
    for (int clip = 0; clip < 4; ++clip)
    {
        BlendNode leaf;
        leaf.clip = clip;
        s.tree.push_back(leaf);
    }
    sm.states = {s};
    d.stateMachines.push_back(sm);
    d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Second", 0, 1, 0}, Layer{"Third", 0, 1, 0}};
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    const ControllerConstant* constant = BuildControllerConstant(d, blob);
    ASSERT_NE(constant, nullptr);
    const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    ASSERT_EQ(machine.m_MotionSetCount, 3u);
    ValueArray* values = CreateValueArrayCopy(*constant->m_DefaultValues, heap);
    uint8_t consumed[4] = {};
    StateMachineInstance* instance = CreateStateMachineInstance(machine, constant->m_Values.Get(), consumed, heap);
    ASSERT_NE(instance, nullptr);
    float lengths[4] = {1, 1, 1, 1};
    float timing[3] = {1, 0, 0};
    TestSender sender;
    StateMachineInput in;
    in.clips = BlendTreeClipLengths{lengths, 4};
    in.values = values;
    in.timingWeights = timing;
    in.firstEvaluation = 1;
    in.sender = &sender;
    InitializeStateMachine(machine, in, *instance);
    in.deltaTime = 0.1f;
    in.firstEvaluation = 2;
    EvaluateStateMachine(machine, in, *instance);

    ASSERT_EQ(instance->workspace.mixerCount, 3u);
    ASSERT_EQ(instance->output.capacity, 5u);
    for (uint32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const MotionSetMixer& mixer = instance->workspace.mixers[k];
        for (int side = 0; side < 3; ++side)
            for (int other = side + 1; other < 3; ++other)
                EXPECT_NE(mixer.sides[side]->inputs, mixer.sides[other]->inputs);
        if (k > 0)
        {
            EXPECT_NE(mixer.sides[0]->inputs, instance->workspace.mixers[k - 1].sides[0]->inputs);
        }
        const StateMixer& current = *mixer.sides[0];
        ASSERT_EQ(current.capacity, 5u);
        const float expected[4] = {0, 0.5f, 0.5f, 0};
        for (uint32_t leaf = 0; leaf < 4; ++leaf)
        {
            EXPECT_EQ(current.inputs[leaf].clipIndex, leaf);
            EXPECT_NEAR(current.inputs[leaf].weight, expected[leaf], 1e-6f);
        }
        EXPECT_NEAR(current.inputs[1].localTime, 0.1f, 1e-6f);
        EXPECT_NEAR(current.inputs[2].localTime, 0.1f, 1e-6f);
        EXPECT_NE(instance->output.results[k], nullptr);
        EXPECT_NE(instance->output.scratches[k], nullptr);
        EXPECT_EQ(instance->output.scratches[k]->capacity, 5u);
    }
    EXPECT_NEAR(instance->memory->m_CurrentStatePreviousTime, 0.1f, 1e-6f);
    DestroyStateMachineInstance(instance, heap);
    DestroyValueArray(values, heap);
}

// A transition's progress at chosen updates (0.1 s each, clips of 1 s), worked
// out from the state speeds: a normalized duration counts in the source's
// duration (1 s / speed), a fixed one in seconds, and the update that starts a
// transition adds only an exit time's overshoot (scaled to seconds for a
// fixed duration). The interrupted case cuts A -> B (source interruption,
// 5 long) with A -> C, whose unit is then C's base duration over A's speed.
TEST(StateMachineTest, TransitionProgressFollowsItsDurationAndSource)
{
    struct Case
    {
        const char* name;
        float speedA;
        bool exitTime;
        bool fixed;
        float duration;
        bool interrupt;
        int startUpdate;     // the update on which the transition starts
        float progress[3];   // transition time after start, start + 1, start + 2
        float nextWeight[3]; // the next side's weight then
    };
    const Case cases[] = {
        {"normalized, speed 1", 1, false, false, 0.25f, false, 2, {0, 0.4f, 0.8f}, {0, 0.4f, 0.8f}},
        {"normalized, speed 2", 2, false, false, 0.25f, false, 2, {0, 0.8f, 0}, {0, 0.8f, 1}},
        {"fixed, speed 2", 2, false, true, 0.25f, false, 2, {0, 0.4f, 0.8f}, {0, 0.4f, 0.8f}},
        // A at 0.2 a step crosses 0.75 on the fourth update, 0.05 over.
        {"exit time, normalized", 2, true, false, 0.5f, false, 4, {0.1f, 0.5f, 0.9f}, {0.1f, 0.5f, 0.9f}},
        {"exit time, fixed", 2, true, true, 0.5f, false, 4, {0.05f, 0.25f, 0.45f}, {0.05f, 0.25f, 0.45f}},
        // A -> B: 0.1 / 0.5 / 5 = 0.04 an update; A -> C starts on update 3.
        {"interrupted", 2, false, false, 0.25f, true, 3, {0, 0.8f, 0}, {0, 0.8f, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Controller d;
        d.parameters = {{"b", kValueBool}, {"c", kValueBool}};
        StateMachine sm;
        State a = ClipState("A", 0);
        a.speed = c.speedA;
        Transition toB = c.interrupt ? To(1, {{kConditionIf, "b"}}, 5) : To(1, {{kConditionIf, "b"}}, c.duration);
        toB.fixedDuration = c.fixed;
        if (c.exitTime)
        {
            toB.conditions.clear();
            toB.hasExitTime = true;
            toB.exitTime = 0.75f;
        }
        toB.interruptionSource = c.interrupt ? kInterruptionSource : kInterruptionNone;
        a.transitions = {To(2, {{kConditionIf, "c"}}, c.duration), toB};
        sm.states = {a, ClipState("B", 1), ClipState("C", 2)};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        ASSERT_EQ(m.instance->output.plainLeafStates, 7u);
        m.Update(); // update 1
        if (!c.exitTime)
            m.SetBool(0, true);
        int update = 1;
        if (c.interrupt)
        {
            m.Update(); // update 2: A -> B starts
            ++update;
            ASSERT_EQ(m.M().m_NextStateIndex, 1);
            m.SetBool(0, false);
            m.SetBool(1, true);
        }
        while (update + 1 < c.startUpdate)
        {
            m.Update();
            ++update;
            ASSERT_FALSE(m.M().m_InTransition) << update;
        }
        for (int i = 0; i < 3; ++i)
        {
            m.Update();
            ++update;
            if (i == 0)
            {
                ASSERT_TRUE(m.M().m_InTransition) << update;
                EXPECT_EQ(m.M().m_NextStateIndex, c.interrupt ? 2 : 1);
                EXPECT_EQ(m.instance->workspace.interruptedThisUpdate, c.interrupt);
            }
            EXPECT_NEAR(m.M().m_TransitionTime, c.progress[i], 1e-5f) << update;
            EXPECT_NEAR(m.instance->workspace.mixers[0].weights[1], c.nextWeight[i], 1e-5f) << update;
            if (c.progress[i] == 0 && i > 0)
            {
                EXPECT_FALSE(m.M().m_InTransition) << update;
                EXPECT_EQ(m.M().m_CurrentStateIndex, c.interrupt ? 2 : 1);
            }
        }
    }
}

// What a state of one clip places in its input, from its own record: time
// scale = state speed / leaf duration, mirror = the leaf's flipped by the
// state's, cycle offset = a half for a mirrored state + the state's offset
// clamped to [0, 1] + the leaf's; the state lasts clip length * leaf duration
// / speed and advances speed * 0.1 / (clip length * leaf duration) an update.
// The blend state sets no mark; a speed parameter leaves the mark set.
TEST(StateMachineTest, AStateOfOneClipPlacesItsInputFromItsRecord)
{
    Controller d;
    d.parameters = {{"x", kValueFloat, 0.5f}, {"mult", kValueFloat, 3.0f}};
    StateMachine sm;
    State plain = ClipState("Plain", 0);
    plain.speed = 2;
    plain.mirror = true;
    plain.cycleOffset = 1.5f;
    plain.tree[0].duration = 0.5f;
    plain.tree[0].cycleOffset = 0.25f;
    State param = ClipState("Param", 1);
    param.speedParameter = "mult";
    param.tree[0].mirror = true;
    param.tree[0].duration = 2;
    State blend = BlendOfTwoClips("Blend", "x");
    sm.states = {plain, param, blend};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    struct Case
    {
        uint32_t state;
        float timeScale;
        bool mirror;
        float cycleOffset;
        float duration;
        float time;
    };
    const Case cases[] = {
        {0, 4, true, 1.75f, 0.25f, 0.4f},
        {1, 0.5f, true, 0, 2.0f / 3.0f, 0.15f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        d.stateMachines[0].defaultState = c.state;
        Machine m(d);
        EXPECT_EQ(m.instance->output.plainLeafStates, 3u);
        m.Update();
        const StateClipInput& input = m.instance->workspace.mixers[0].sides[0]->inputs[0];
        EXPECT_EQ(input.clipIndex, c.state);
        EXPECT_EQ(input.weight, 1.0f);
        EXPECT_NEAR(input.timeScale, c.timeScale, 1e-6f);
        EXPECT_EQ(input.mirror, c.mirror);
        EXPECT_NEAR(input.cycleOffset, c.cycleOffset, 1e-6f);
        EXPECT_EQ(input.nameID, AnimatorNameID(c.state == 0 ? "Plain" : "Param"));
        EXPECT_TRUE(input.loop);
        for (uint32_t i = 1; i < m.instance->workspace.mixers[0].sides[0]->capacity; ++i)
            EXPECT_EQ(m.instance->workspace.mixers[0].sides[0]->inputs[i].weight, 0.0f) << i;
        EXPECT_NEAR(m.M().m_CurrentStateDuration, c.duration, 1e-6f);
        EXPECT_NEAR(m.M().m_CurrentStatePreviousTime, c.time, 1e-6f);
        EXPECT_NEAR(input.normalizedTime, c.time, 1e-6f);
    }
}

// The table of plain leaves the instance works out for its marked states,
// and what a state then places: time scale = state speed / leaf duration (the
// speed alone for a leaf of duration 0), mirror = the leaf's flipped by the
// state's, cycle offset = a half for a mirrored state + the state's offset
// clamped to [0, 1] + the leaf's. With clips of 1 s and steps of 0.1 s the
// state lasts leaf duration (1 for 0) / |speed| and advances |speed| * 0.1 /
// that duration an update. The blend state is not marked.
TEST(StateMachineTest, PlainLeafTableHoldsEachMarkedStatesRecord)
{
    Controller d;
    d.parameters = {{"x", kValueFloat, 0.5f}};
    StateMachine sm;
    State s0 = ClipState("S0", 0);
    s0.speed = 2;
    s0.mirror = true;
    s0.cycleOffset = 1.5f;
    s0.tree[0].duration = 0.5f;
    s0.tree[0].cycleOffset = 0.25f;
    State s1 = ClipState("S1", 1);
    s1.speed = -1;
    s1.cycleOffset = -0.5f;
    s1.tree[0].duration = 0;
    s1.tree[0].mirror = true;
    State s2 = ClipState("S2", 2);
    s2.speed = 3;
    s2.mirror = true;
    s2.cycleOffset = 0.25f;
    s2.tree[0].mirror = true;
    s2.tree[0].duration = 4;
    s2.tree[0].cycleOffset = 0.5f;
    State blend = BlendOfTwoClips("Blend", "x");
    sm.states = {s0, s1, s2, blend};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    struct Case
    {
        uint32_t state;
        float timeScale;
        float cycleOffset;
        float leafDuration;
        bool mirror;
        float duration; // the state's, after one update
        float time;
    };
    const Case cases[] = {
        {0, 4, 1.75f, 0.5f, true, 0.25f, 0.4f},
        {1, -1, 0, 0, true, 1, 0.1f},
        {2, 0.75f, 1.25f, 4, false, 4.0f / 3.0f, 0.075f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        d.stateMachines[0].defaultState = c.state;
        Machine m(d);
        ASSERT_EQ(m.instance->output.plainLeafStates, 7u);
        ASSERT_NE(m.instance->output.plainLeaves, nullptr);
        const PlainLeafRecord& r = m.instance->output.plainLeaves[c.state];
        EXPECT_EQ(r.timeScale, c.timeScale);
        EXPECT_EQ(r.cycleOffset, c.cycleOffset);
        EXPECT_EQ(r.leafDuration, c.leafDuration);
        EXPECT_EQ(r.clipID, c.state);
        EXPECT_EQ(r.mirror, c.mirror);
        m.Update();
        const StateClipInput& input = m.instance->workspace.mixers[0].sides[0]->inputs[0];
        EXPECT_EQ(input.clipIndex, c.state);
        EXPECT_EQ(input.weight, 1.0f);
        EXPECT_EQ(input.timeScale, c.timeScale);
        EXPECT_EQ(input.mirror, c.mirror);
        EXPECT_EQ(input.cycleOffset, c.cycleOffset);
        EXPECT_NEAR(m.M().m_CurrentStateDuration, c.duration, 1e-6f);
        EXPECT_NEAR(m.M().m_CurrentStatePreviousTime, c.time, 1e-6f);
        EXPECT_NEAR(input.normalizedTime, c.time, 1e-6f);
    }
}

// A side that plays nothing takes no weight: the mixer keeps the side that
// plays whole and the motion set's automatic weight follows the transition
// (1 - t leaving a clip for a state without motion, t the other way). One
// update into a 0.25 transition of 1 s states, t = 0.4.
TEST(StateMachineTest, ATransitionWithASideWithoutMotionKeepsTheOtherWhole)
{
    struct Case
    {
        uint32_t from;
        float mixerNext, autoWeight;
    };
    const Case cases[] = {{0, 0, 0.6f}, {1, 1, 0.4f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        Controller d;
        d.parameters = {{"b", kValueBool}};
        StateMachine sm;
        State clip = ClipState("Clip", 0);
        State empty;
        empty.name = "Empty";
        clip.transitions = {To(1, {{kConditionIf, "b"}})};
        empty.transitions = {To(0, {{kConditionIf, "b"}})};
        sm.states = {clip, empty};
        sm.defaultState = c.from;
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        EXPECT_EQ(m.instance->output.plainLeafStates, 1u);
        m.Update();
        m.SetBool(0, true);
        m.Update();
        ASSERT_TRUE(m.M().m_InTransition);
        m.SetBool(0, false);
        m.Update();
        EXPECT_NEAR(m.M().m_TransitionTime, 0.4f, 1e-5f);
        EXPECT_EQ(m.instance->workspace.mixers[0].weights[1], c.mixerNext);
        EXPECT_EQ(m.instance->workspace.mixers[0].weights[0], 1 - c.mixerNext);
        EXPECT_NEAR(m.M().m_MotionSetAutoWeightArray[0], c.autoWeight, 1e-5f);
    }
}
} // namespace

// Updates of two states of one clip each, A (clip 0, 1 s) to B (clip 1, 2 s),
// step by step: the states' normalized times, what their inputs hold, the
// transition's progress and the two sides' weights, worked out by hand with
// steps of 1/8 s (5/16 s for the exit time), so every value is exact. A
// steady update adds speed * step / length to the state's time; the update that starts a transition adds only
// an exit time's overshoot (0.9375 - 0.75 over a duration of 1); a running
// one adds step / unit / duration, the unit being A's duration for a
// normalized duration (1 s / A's speed) and 1 for a fixed one. At 1 the
// transition completes and B plays on. The last case's A reads its mirror from
// a parameter, which its own record does not hold: its input is mirrored and
// half a cycle on.
TEST(StateMachineTest, OneClipStatesStepByStep)
{
    struct Check
    {
        int update;
        int current;
        bool inTransition;
        float currentTime; // normalized, also the current input's
        float nextTime;    // normalized, also the next input's (transitions)
        float progress;
        float currentWeight;
    };
    struct Case
    {
        const char* name;
        float speedA;
        bool speedFromParameter; // A's speed is 1 times the parameter "s" = speedA
        bool exitTime;           // at 0.75 instead of the condition on "b"
        bool fixed;
        float duration;
        float step;
        int setBoolBefore; // "b" turns true before this update (0: never)
        bool mirrorParameter;
        float playableSpeed;
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"steady, speed 1",
         1,
         false,
         false,
         false,
         0.5f,
         0.125f,
         0,
         false,
         1,
         {{1, 0, false, 0.125f, 0, 0, 1}, {4, 0, false, 0.5f, 0, 0, 1}, {9, 0, false, 1.125f, 0, 0, 1}}},
        {"steady, speed 2",
         2,
         false,
         false,
         false,
         0.5f,
         0.125f,
         0,
         false,
         1,
         {{1, 0, false, 0.25f, 0, 0, 1}, {3, 0, false, 0.75f, 0, 0, 1}}},
        {"steady, speed 2 from a parameter",
         2,
         true,
         false,
         false,
         0.5f,
         0.125f,
         0,
         false,
         1,
         {{1, 0, false, 0.25f, 0, 0, 1}, {3, 0, false, 0.75f, 0, 0, 1}}},
        // Starts on update 3 at A's 0.375; 0.125 / 1 / 0.5 = 0.25 an update.
        {"condition, normalized 0.5, speed 1",
         1,
         false,
         false,
         false,
         0.5f,
         0.125f,
         3,
         false,
         1,
         {{2, 0, false, 0.25f, 0, 0, 1},
          {3, 0, true, 0.375f, 0, 0, 1},
          {4, 0, true, 0.5f, 0.0625f, 0.25f, 0.75f},
          {6, 0, true, 0.75f, 0.1875f, 0.75f, 0.25f},
          {7, 1, false, 0.25f, 0.25f, 0, 0},
          {8, 1, false, 0.3125f, 0, 0, 1}}},
        // A lasts 0.5 s: 0.125 / 0.5 / 0.5 = 0.5 an update.
        {"condition, normalized 0.5, speed 2",
         2,
         false,
         false,
         false,
         0.5f,
         0.125f,
         2,
         false,
         1,
         {{2, 0, true, 0.5f, 0, 0, 1}, {3, 0, true, 0.75f, 0.0625f, 0.5f, 0.5f}, {4, 1, false, 0.125f, 0.125f, 0, 0}}},
        // In seconds: 0.125 / 1 / 0.5 = 0.25 an update, whatever A's speed.
        {"condition, fixed 0.5 s, speed 2",
         2,
         false,
         false,
         true,
         0.5f,
         0.125f,
         2,
         false,
         1,
         {{2, 0, true, 0.5f, 0, 0, 1},
          {3, 0, true, 0.75f, 0.0625f, 0.25f, 0.75f},
          {5, 0, true, 1.25f, 0.1875f, 0.75f, 0.25f},
          {6, 1, false, 0.25f, 0.25f, 0, 0}}},
        // Crosses 0.75 on update 3 (0.625 -> 0.9375), 0.1875 over: B starts at
        // 0.1875 s / 2 s, the progress at 0.1875 / 1, then 0.3125 an update.
        {"exit time 0.75, normalized 1",
         1,
         false,
         true,
         false,
         1,
         0.3125f,
         0,
         false,
         1,
         {{3, 0, true, 0.9375f, 0.09375f, 0.1875f, 0.8125f},
          {4, 0, true, 1.25f, 0.25f, 0.5f, 0.5f},
          {5, 0, true, 1.5625f, 0.40625f, 0.8125f, 0.1875f},
          {6, 1, false, 0.5625f, 0.5625f, 0, 0}}},
        // At half speed A lasts 2 s and B 4 s: A adds 0.0625 an update, B
        // 0.03125, the transition 0.0625 / 2 / 0.5 = 0.0625.
        {"condition, normalized 0.5, the playable at half speed",
         1,
         false,
         false,
         false,
         0.5f,
         0.125f,
         3,
         false,
         0.5f,
         {{3, 0, true, 0.1875f, 0, 0, 1},
          {4, 0, true, 0.25f, 0.03125f, 0.0625f, 0.9375f},
          {5, 0, true, 0.3125f, 0.0625f, 0.125f, 0.875f}}},
        {"mirror from a parameter",
         1,
         false,
         false,
         false,
         0.5f,
         0.125f,
         0,
         true,
         1,
         {{1, 0, false, 0.125f, 0, 0, 1}, {2, 0, false, 0.25f, 0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Controller d;
        d.parameters = {{"b", kValueBool}, {"s", kValueFloat, c.speedA}, {"m", kValueBool, 0, 0, true}};
        StateMachine sm;
        State a = ClipState("A", 0);
        a.speed = c.speedFromParameter ? 1 : c.speedA;
        if (c.speedFromParameter)
            a.speedParameter = "s";
        Transition toB = To(1, {{kConditionIf, "b"}}, c.duration);
        toB.fixedDuration = c.fixed;
        if (c.exitTime)
        {
            toB.conditions.clear();
            toB.hasExitTime = true;
            toB.exitTime = 0.75f;
        }
        a.transitions = {toB};
        sm.states = {a, ClipState("B", 1)};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Machine m(d);
        m.lengths[1] = 2;
        m.speed = c.playableSpeed;
        if (c.mirrorParameter)
        {
            // The builder describes no mirror parameter: set it in the
            // constant and make the instance again, which reads it.
            const_cast<StateConstant&>(*m.SM().m_StateConstantArray[0]).m_MirrorParamID = AnimatorNameID("m");
            DestroyStateMachineInstance(m.instance, m.heap);
            m.instance = CreateStateMachineInstance(m.SM(), m.constant->m_Values.Get(), m.consumed, m.heap);
            InitializeStateMachine(m.SM(), m.Input(0, 1), *m.instance);
        }
        EXPECT_EQ(m.instance->output.plainLeafStates, c.mirrorParameter ? 2u : 3u);
        size_t next = 0;
        for (int update = 1; next < c.checks.size(); ++update)
        {
            if (update == c.setBoolBefore)
                m.SetBool(0, true);
            m.Update(c.step);
            const Check& k = c.checks[next];
            if (k.update != update)
                continue;
            ++next;
            SCOPED_TRACE(update);
            const StateMachineMemory& mem = m.M();
            const MotionSetMixer& mixer = m.instance->workspace.mixers[0];
            ASSERT_EQ(mem.m_CurrentStateIndex, k.current);
            ASSERT_EQ(mem.m_InTransition, k.inTransition);
            // After a transition completes the old next side is the current
            // state's until the next update rewires the mixer.
            const bool completed = m.instance->workspace.transitionFinishedThisUpdate;
            EXPECT_EQ(mem.m_CurrentStatePreviousTime, k.currentTime);
            EXPECT_EQ(mem.m_TransitionTime, k.progress);
            EXPECT_EQ(mixer.weights[0], k.currentWeight);
            EXPECT_EQ(mixer.weights[1], 1 - k.currentWeight);
            const StateClipInput& current = mixer.sides[completed ? 1 : 0]->inputs[0];
            const float length = k.current == 0 ? 1.0f : 2.0f;
            EXPECT_EQ(current.normalizedTime, k.currentTime);
            EXPECT_EQ(current.localTime, k.currentTime * length);
            EXPECT_EQ(current.weight, 1);
            EXPECT_EQ(current.clipIndex, uint32_t(k.current));
            EXPECT_EQ(current.messages, uint32_t(update == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate));
            if (k.current == 0)
            {
                const float speed = c.speedFromParameter ? 1 : c.speedA;
                EXPECT_EQ(current.timeScale, speed);
                EXPECT_EQ(current.duration, 1 / (c.speedA * c.playableSpeed));
                EXPECT_EQ(current.mirror, c.mirrorParameter);
                EXPECT_EQ(current.cycleOffset, c.mirrorParameter ? 0.5f : 0.0f);
                EXPECT_EQ(mem.m_CurrentStateSpeedModifier, c.speedFromParameter ? c.speedA : 1);
            }
            EXPECT_EQ(m.instance->memory->m_MotionSetAutoWeightArray[0], 1);
            if (k.inTransition || completed)
            {
                EXPECT_EQ(mem.m_NextStatePreviousTime, k.nextTime);
                const StateClipInput& nextInput = mixer.sides[completed ? 0 : 1]->inputs[0];
                EXPECT_EQ(nextInput.clipIndex, completed ? 0u : 1u);
                if (!completed)
                {
                    EXPECT_EQ(nextInput.normalizedTime, k.nextTime);
                    EXPECT_EQ(nextInput.localTime, k.nextTime * 2);
                    EXPECT_EQ(nextInput.duration, 2 / c.playableSpeed);
                    EXPECT_EQ(mem.m_NextStateDuration, 2 / c.playableSpeed);
                }
            }
        }
    }
}

// A layer's request for Walk (1) from Idle (0), updates of 0.25 s over
// states of 1 s. The request's transition starts at its transition time and,
// not having fired in the search, advances in the update that takes it:
//   duration 0.5, from 0:    0 + 0.25 / 0.5 = 0.5, then 1 completes it
//   duration 0.5, from 0.25: 0.25 + 0.5 = 0.75, then 1.25 completes it
//   duration 0:              done in the update that takes it
// The destination starts at the request's normalized time 0.25 plus its
// transition time, and its time does not move in that update.
TEST(StateMachineTest, ARequestedTransitionAdvancesInTheUpdateThatTakesIt)
{
    struct Case
    {
        float duration, from;
        float progress; // after the first update (0: completed)
        bool inTransition;
    };
    const Case cases[] = {{0.5f, 0.0f, 0.5f, true}, {0.5f, 0.25f, 0.75f, true}, {0.0f, 0.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        Machine m(Locomotion());
        m.Update(0.25f);
        m.request.stateID = AnimatorNameID("Walk");
        m.request.normalizedTime = 0.25f;
        m.request.transitionDuration = c.duration;
        m.request.transitionTime = c.from;
        m.M().m_ActiveGotoState = true;
        m.Update(0.25f);
        EXPECT_EQ(m.M().m_InTransition, c.inTransition) << c.duration << " " << c.from;
        if (c.inTransition)
        {
            EXPECT_EQ(m.M().m_NextStateIndex, 1) << c.duration << " " << c.from;
            EXPECT_NEAR(m.M().m_TransitionTime, c.progress, 1e-6f) << c.duration << " " << c.from;
            EXPECT_NEAR(m.M().m_NextStatePreviousTime, 0.25f + c.from, 1e-6f) << c.duration << " " << c.from;
            m.Update(0.25f);
            EXPECT_FALSE(m.M().m_InTransition) << c.duration << " " << c.from;
        }
        else
        {
            EXPECT_EQ(m.M().m_CurrentStateIndex, 1) << c.duration;
            EXPECT_NEAR(m.M().m_CurrentStatePreviousTime, 0.25f, 1e-6f) << c.duration;
        }
    }
}

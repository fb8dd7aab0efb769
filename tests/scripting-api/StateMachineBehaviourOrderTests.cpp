// The order in which an animator tells its states' behaviours of an update:
// the current state first, then the state an interruption cut off, then the
// state entered. A goes towards B; a second transition of A's list cuts in
// (A's transitions may interrupt, in any order) and goes towards C: in that
// update A is updated, B is told it is left, and only then is C entered.
// Also the nested machines' enter and exit messages, which only state
// machines run on the main thread send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Type.h"
#include "animation/AnimationEvent.h"
#include "animation/AnimationPlayables.h"
#include "animation/Animator.h"
#include "animation/StateMachineBehaviour.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/animator/StateMachineBehaviourMessages.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/support/LogCapture.h"
#include "zaltro/register.h"

namespace
{
// The log that all recorders append to and the tests compare. It outlives each test, so a test
// clears it before its first frame and again at its end.
std::vector<std::string> s_Heard;

// Turns a name hash back into a name by hashing the three candidates. The cast is needed because
// the managed info holds the hash signed while Id is compared unsigned. An unknown hash gives "?",
// which then shows up in the failed comparison.
std::string StateName(int32_t nameHash)
{
    for (const char* name : {"A", "B", "C"})
        if (uint32_t(nameHash) == animatortest::Id(name))
            return name;
    return "?";
}
} // namespace

namespace ApiTests
{
// Writes the message and the state's name as one string, for example "enter A". As the name comes
// from the info passed in, one behaviour can serve several states and the log still tells them
// apart.
class OrderRecorder : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(OrderRecorder)
public:
    void OnStateEnter(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t)
    {
        s_Heard.push_back("enter " + StateName(info.m_Name));
    }
    void OnStateUpdate(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t)
    {
        s_Heard.push_back("update " + StateName(info.m_Name));
    }
    void OnStateExit(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t)
    {
        s_Heard.push_back("exit " + StateName(info.m_Name));
    }
};
} // namespace ApiTests

namespace ApiTests
{
// Logs the path hash as a number, since StateName knows just the states. The cast to unsigned
// matters for hashes with the top bit set: -1 would print as "-1", but is logged as "4294967295",
// the form in which the tests build their expectations.
class MachineRecorder : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(MachineRecorder)
public:
    void OnStateMachineEnter(Ref<OrvexEngine::Animator>, int32_t pathHash)
    {
        s_Heard.push_back("machine enter " + std::to_string(uint32_t(pathHash)));
    }
    void OnStateMachineExit(Ref<OrvexEngine::Animator>, int32_t pathHash)
    {
        s_Heard.push_back("machine exit " + std::to_string(uint32_t(pathHash)));
    }
};
} // namespace ApiTests

// Registers the two machine messages and no state messages, so entering or updating a state leaves
// no line in the log of a test that uses this class.
ZALTRO_CLASS_NAMED(ApiTests::MachineRecorder, "ApiTests", "MachineRecorder", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Method<&ApiTests::MachineRecorder::OnStateMachineEnter>("OnStateMachineEnter");
    c.Method<&ApiTests::MachineRecorder::OnStateMachineExit>("OnStateMachineExit");
}

// Registers the three state messages whose relative order the tests check.
ZALTRO_CLASS_NAMED(ApiTests::OrderRecorder, "ApiTests", "OrderRecorder", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Method<&ApiTests::OrderRecorder::OnStateEnter>("OnStateEnter");
    c.Method<&ApiTests::OrderRecorder::OnStateUpdate>("OnStateUpdate");
    c.Method<&ApiTests::OrderRecorder::OnStateExit>("OnStateExit");
}

namespace ApiTests
{
// Hears "OnStateEnter" with the controller playable as a fourth argument.
class PlayableRecorder : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(PlayableRecorder)
public:
    void OnStateEnter(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t,
                      OrvexEngine::Animations::AnimatorControllerPlayable playable)
    {
        s_Heard.push_back("enter " + StateName(info.m_Name));
        // Keeps the handle for the test to compare after the frame, when the argument itself is
        // gone.
        s_Playable = playable.m_Handle;
    }
    // Static because the class is not shared between animators: the message goes to the animator's
    // copy, so a member set there would not be seen on the behaviour the test created.
    static OrvexEngine::Playables::PlayableHandle s_Playable;
};
// The pair of zeros stands for "no playable received yet"; the test sets it again before its
// frame.
OrvexEngine::Playables::PlayableHandle PlayableRecorder::s_Playable{0, 0};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::PlayableRecorder, "ApiTests", "PlayableRecorder", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    // Registered under the same name as the three-parameter versions; the extra parameter in the
    // signature is what asks for the playable.
    c.Method<&ApiTests::PlayableRecorder::OnStateEnter>("OnStateEnter");
}

namespace
{
// One frame of the director, with its steps in their fixed order. The tests count in these frames:
// each call lets the state machines advance once, by the 0.25 their callback returns.
void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

// Builds A, B and C with two transitions out of A, puts one recorder on all three states, then
// steps frame by frame and compares the log after each change of parameter.
TEST(StateMachineBehaviourOrder, TheInterruptedStateIsLeftBeforeTheStateThatCutInIsEntered)
{
    using namespace controllerdesc;
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    // The fixed step makes the progress of a transition the same on every run, whatever the
    // machine's speed.
    GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    // The clip gets no curves. The states need something to play, but the test looks at messages
    // and not at a pose.
    clip->BuildMuscleClipFromCurves(true);

    Controller d;
    d.parameters = {{"toB", kValueBool}, {"toC", kValueBool}};
    State a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    for (State* s : {&a, &b, &c})
    {
        s->tree.resize(1);
        // An index into the clip list handed to ControllerOf below, which holds this one clip.
        s->tree[0].clip = 0;
    }
    Transition toB, toC;
    // Destinations are positions in sm.states: 1 is B, and 2 further down is C.
    toB.destination = 1;
    // With steps of 0.25 a duration of 1 keeps the transition to B under way in the next frame. If
    // it had finished, there would be nothing to interrupt.
    toB.duration = 1;
    // Lets the transitions of the source state A be considered while A is going to B. Without it
    // toC could not cut in.
    toB.interruptionSource = kInterruptionSource;
    // toC stands behind toB in A's list. If order counted, the later entry could not interrupt the
    // earlier one.
    toB.orderedInterruption = false;
    toB.conditions = {{kConditionIf, "toB"}};
    toC.destination = 2;
    toC.duration = 1;
    toC.conditions = {{kConditionIf, "toC"}};
    // The order here gives toB the first place, which is what makes the unordered interruption
    // above necessary.
    a.transitions = {toB, toC};
    StateMachine sm;
    sm.states = {a, b, c};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = animatortest::ControllerOf(d, {clip});

    Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
        System::Type::GetTypeFromClass(ApiTests::OrderRecorder::StaticClass()));
    NovaBehaviour* original = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
    ASSERT_NE(original, nullptr);
    NovaScript* script =
        CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::OrderRecorder::StaticClass()));
    // Ties the behaviour to its script asset while passing on the instance it already has. The
    // animator's copy is made from this original.
    original->SetScriptObject(script->GetInstanceID(), script, original->GetInstance());
    controller->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(original));
    // One behaviour on each of the three states (their full paths are
    // their names here).
    for (const char* name : {"A", "B", "C"})
    {
        StateRangePair range;
        range.first.m_StateID = animatortest::Id(name);
        range.first.m_LayerIndex = 0;
        // All three ranges name the same slice, one entry from 0, so A, B and C share one
        // behaviour.
        range.second.m_StartIndex = 0;
        range.second.m_Count = 1;
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);
    }
    // A single index entry is enough for the three ranges, as each of them starts at 0.
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);

    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    // Anything heard while the animator was being set up does not count; the comparison starts
    // with the first frame.
    s_Heard.clear();
    Frame(); // A entered
    Frame(); // A updated
    // Entering takes up the whole first frame: A gets no update in the frame that enters it, and
    // its first one comes a frame later.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"enter A", "update A"}));
    s_Heard.clear();
    animator->SetBoolById(animatortest::Id("toB"), true);
    Frame(); // towards B
    // The state entered is told when the transition starts, not when it ends. A gets no exit yet,
    // because it is still being blended out.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"update A", "enter B"}));
    s_Heard.clear();
    // Switched off so that toC is the one transition out of A whose condition holds in the next
    // frame.
    animator->SetBoolById(animatortest::Id("toB"), false);
    animator->SetBoolById(animatortest::Id("toC"), true);
    Frame(); // A -> C cuts in: B is left before C is entered
    // B gets its exit in place of an update. A gets no exit here either, since it is also the
    // source of the transition to C.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"update A", "exit B", "enter C"}));

    // The hero goes first because its animator still uses the controller and the behaviours. The
    // pending graph commands follow, and then the assets they may have referred to.
    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    DestroyImmediateChecked(original);
    DestroyImmediateChecked(script);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    s_Heard.clear();
}

// A state with two behaviours, the first switched off: only the second hears
// the state enter and update.
TEST(StateMachineBehaviourOrder, ADisabledBehaviourHearsNothing)
{
    using namespace controllerdesc;
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->BuildMuscleClipFromCurves(true);
    Controller d;
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = animatortest::ControllerOf(d, {clip});

    // Both behaviours are of one class, so they can share one script asset.
    NovaScript* script =
        CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::OrderRecorder::StaticClass()));
    std::vector<NovaBehaviour*> behaviours;
    for (int i = 0; i < 2; ++i)
    {
        Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
            System::Type::GetTypeFromClass(ApiTests::OrderRecorder::StaticClass()));
        NovaBehaviour* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
        ASSERT_NE(behaviour, nullptr);
        behaviour->SetScriptObject(script->GetInstanceID(), script, behaviour->GetInstance());
        controller->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
        // Index entry i names behaviour i, so the order in the state's slice is the order in which
        // the behaviours were created.
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(uint32_t(i));
        behaviours.push_back(behaviour);
    }
    // Must come before SetController: the animator works with copies made from these originals,
    // and the copy has to be made from one that is already off.
    behaviours[0]->SetEnabled(false);
    StateRangePair range;
    range.first.m_StateID = animatortest::Id("A");
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    // Covers both index entries, so the disabled behaviour does belong to the state; it is silent
    // because it is off and not because it is missing.
    range.second.m_Count = 2;
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);

    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    s_Heard.clear();
    Frame();
    Frame();
    // Both behaviours would write the same text, so the number of lines is what counts. If the
    // disabled one were told as well, each line would appear twice.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"enter A", "update A"}));

    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    // The originals are destroyed one by one by the test, after the controller that listed them.
    for (NovaBehaviour* behaviour : behaviours)
        DestroyImmediateChecked(behaviour);
    DestroyImmediateChecked(script);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    s_Heard.clear();
}

// A controller playable of another graph that an output hands to the
// animator: the animator tells that playable's state behaviours too, as its
// own (which has none): "B" is entered, then updated.
TEST(StateMachineBehaviourOrder, AnotherGraphsControllerPlayableHasItsStatesBehavioursTold)
{
    using namespace controllerdesc;
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->BuildMuscleClipFromCurves(true);
    // Makes a controller with a single state. The name is the only thing that differs between
    // calls, so the log shows which controller a message came from.
    auto oneState = [&](const char* name)
    {
        Controller d;
        State a;
        a.name = name;
        a.tree.resize(1);
        a.tree[0].clip = 0;
        StateMachine sm;
        sm.states = {a};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        return animatortest::ControllerOf(d, {clip});
    };
    // This controller has no behaviours. Its state is "A", so an "A" in the log would mean that
    // the wrong playable was told.
    AnimatorController* own = oneState("A");
    AnimatorController* told = oneState("B");
    NovaScript* script =
        CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::OrderRecorder::StaticClass()));
    Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
        System::Type::GetTypeFromClass(ApiTests::OrderRecorder::StaticClass()));
    NovaBehaviour* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetScriptObject(script->GetInstanceID(), script, behaviour->GetInstance());
    // The behaviour and its range are put on the second controller, so messages can come from
    // nowhere but the playable of the other graph.
    told->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
    told->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
    StateRangePair range;
    range.first.m_StateID = animatortest::Id("B");
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    range.second.m_Count = 1;
    told->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);

    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    // Gives the animator a playable of its own, so that it has two controller playables to look
    // after in one pass.
    animator->SetController(own);
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    // The test does not delete the playable itself. It belongs to the graph from here on, and
    // DestroyGraph below ends both.
    other->AddPlayable(second);
    second->SetController(told);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    // The output is the link between the two graphs: its source is the foreign playable and its
    // target the animator.
    output->SetSourcePlayable(second);
    output->SetTarget(animator);
    // Puts the graph on game time, so that it advances with the same frames as the animator.
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();
    s_Heard.clear();
    Frame();
    Frame();
    // The same sequence as for an animator's own controller: entered in the first frame, updated
    // in the second, each told once.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"enter B", "update B"}));

    // Unhooks the animator before the graph and the hero are destroyed, so neither is left
    // pointing at the other.
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(own);
    Object::DestroyObject(told);
    DestroyImmediateChecked(behaviour);
    DestroyImmediateChecked(script);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    s_Heard.clear();
}

// Another graph's controller playable whose state machines run on the main
// thread: its update, which the animator's pass runs, tells the behaviour on
// its entry selector "In" that the nested machine is entered (A -> In -> B).
TEST(StateMachineBehaviourOrder, AnotherGraphsMainThreadMachinesTellTheirNestedMachinesBehaviours)
{
    using namespace controllerdesc;
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->BuildMuscleClipFromCurves(true);
    Controller d;
    d.parameters = {{"in", kValueBool}};
    State a, b;
    a.name = "A";
    b.name = "B";
    for (State* st : {&a, &b})
    {
        st->tree.resize(1);
        st->tree[0].clip = 0;
    }
    Transition toIn;
    // Values from kSelectorStateEncoding up name a selector and not a state; adding 0 picks the
    // first entry of sm.selectors, "In".
    toIn.destination = kSelectorStateEncoding + 0;
    // With no blending time, A, the selector and B can all be passed in a single frame.
    toIn.duration = 0;
    toIn.conditions = {{kConditionIf, "in"}};
    a.transitions = {toIn};
    Selector in;
    in.name = "In";
    in.isEntry = true;
    // Leads to state 1, which is B. The empty condition list means that nothing holds the machine
    // back at the selector.
    in.transitions = {SelectorTransition{1, {}}};
    StateMachine sm;
    sm.states = {a, b};
    sm.selectors = {in};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* nested = animatortest::ControllerOf(d, {clip});
    // The messages for nested machines are sent when the state machine runs on the main thread, so
    // this test depends on the flag.
    nested->m_MultiThreadedStateMachine = false;
    NovaScript* script =
        CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::MachineRecorder::StaticClass()));
    Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
        System::Type::GetTypeFromClass(ApiTests::MachineRecorder::StaticClass()));
    NovaBehaviour* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetScriptObject(script->GetInstanceID(), script, behaviour->GetInstance());
    nested->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
    nested->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);
    StateRangePair range;
    // The range is keyed by the selector's name and not by a state's: the behaviour belongs to the
    // nested machine's entry.
    range.first.m_StateID = animatortest::Id("In");
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    range.second.m_Count = 1;
    nested->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);

    // The animator's own controller: one state, no parameters, no behaviours and no selectors, so
    // it cannot add to the log.
    Controller plain;
    State only;
    only.name = "A";
    only.tree.resize(1);
    only.tree[0].clip = 0;
    StateMachine one;
    one.states = {only};
    plain.stateMachines = {one};
    plain.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* own = animatortest::ControllerOf(plain, {clip});

    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(own);
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(nested);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetSourcePlayable(second);
    output->SetTarget(animator);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();
    s_Heard.clear();
    // Brings the machine into A first; the transition to "In" starts from there.
    Frame();
    // Set on the playable directly, because the parameter "in" exists in its controller and not in
    // the animator's own.
    second->SetBool(animatortest::Id("in"), true);
    Frame(); // A -> In -> B
    // One line is all that is expected. A and B are entered too, but the recorder does not listen
    // to state messages, and there is no exit selector on the way.
    EXPECT_EQ(s_Heard, std::vector<std::string>{"machine enter " + std::to_string(animatortest::Id("In"))});

    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(own);
    Object::DestroyObject(nested);
    DestroyImmediateChecked(behaviour);
    DestroyImmediateChecked(script);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    s_Heard.clear();
}

// A goes into the nested machine through its entry selector "In" (to B), B
// leaves it through the exit selector "Out" (to A). With the state machines
// on the main thread the behaviour on each selector's path hears the machine
// entered and left; in jobs nobody is told. A message that is none of the
// seven is reported once for each behaviour that would have heard it.
TEST(StateMachineBehaviourOrder, NestedMachinesAreEnteredAndLeftOnTheMainThread)
{
    using namespace controllerdesc;
    // Everything is built and torn down inside the loop, so the second mode starts with a fresh
    // controller, animator and playable system.
    for (const bool multiThreaded : {false, true})
    {
        // Names the mode in the failure messages, as both passes run the same checks.
        SCOPED_TRACE(multiThreaded ? "in jobs" : "on the main thread");
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->BuildMuscleClipFromCurves(true);
        Controller d;
        d.parameters = {{"in", kValueBool}, {"out", kValueBool}};
        State a, b;
        a.name = "A";
        b.name = "B";
        for (State* st : {&a, &b})
        {
            st->tree.resize(1);
            st->tree[0].clip = 0;
        }
        Transition toIn, toOut;
        toIn.destination = kSelectorStateEncoding + 0;
        toIn.duration = 0;
        toIn.conditions = {{kConditionIf, "in"}};
        // The offset follows the order of sm.selectors: 0 is "In" and 1 is "Out".
        toOut.destination = kSelectorStateEncoding + 1;
        toOut.duration = 0;
        toOut.conditions = {{kConditionIf, "out"}};
        a.transitions = {toIn};
        b.transitions = {toOut};
        Selector in, out;
        in.name = "In";
        in.isEntry = true;
        // The selectors' own destinations are states again: "In" leads to 1, B, and "Out" to 0, A.
        // Neither has a condition, so both are passed at once.
        in.transitions = {SelectorTransition{1, {}}};
        out.name = "Out";
        // Makes this the exit selector, which is why passing it is reported as the machine being
        // left.
        out.isEntry = false;
        out.transitions = {SelectorTransition{0, {}}};
        StateMachine sm;
        sm.states = {a, b};
        sm.selectors = {in, out};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = animatortest::ControllerOf(d, {clip});
        // The one setting that differs between the two passes.
        controller->m_MultiThreadedStateMachine = multiThreaded;

        NovaScript* script =
            CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::MachineRecorder::StaticClass()));
        std::vector<NovaBehaviour*> behaviours;
        for (int i = 0; i < 2; ++i)
        {
            Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
                System::Type::GetTypeFromClass(ApiTests::MachineRecorder::StaticClass()));
            NovaBehaviour* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
            ASSERT_NE(behaviour, nullptr);
            behaviour->SetScriptObject(script->GetInstanceID(), script, behaviour->GetInstance());
            controller->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
            controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(uint32_t(i));
            behaviours.push_back(behaviour);
        }
        // Behaviour 0 on "In", behaviour 1 on "Out".
        for (const char* name : {"In", "Out"})
        {
            StateRangePair range;
            range.first.m_StateID = animatortest::Id(name);
            range.first.m_LayerIndex = 0;
            // The comparison gives 0 for "In" and 1 for "Out", the position of each one's
            // behaviour in the index list.
            range.second.m_StartIndex = uint32_t(name[0] == 'O');
            range.second.m_Count = 1;
            controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);
        }
        // Puts the ranges in order of their hash, which need not be the order of the names. Each
        // range carries its own start index, so "In" keeps behaviour 0 and "Out" behaviour 1
        // wherever they end up.
        std::sort(controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.begin(),
                  controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.end(),
                  [](const StateRangePair& x, const StateRangePair& y)
                  { return x.first.m_StateID < y.first.m_StateID; });

        GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
        CoreString error;
        Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
        animator->SetController(controller);
        s_Heard.clear();
        // Enters A. That leaves no line, since the recorder hears nested machines and not states.
        Frame();
        animator->SetBoolById(animatortest::Id("in"), true);
        Frame(); // A -> In -> B
        // Must be off before the machine returns to A, or the transition back to "In" would be
        // open again at once.
        animator->SetBoolById(animatortest::Id("in"), false);
        animator->SetBoolById(animatortest::Id("out"), true);
        Frame(); // B -> Out -> A
        // Each message carries the hash of the selector that was passed, so entering reports "In"
        // and leaving reports "Out".
        const std::vector<std::string> expected =
            multiThreaded ? std::vector<std::string>{}
                          : std::vector<std::string>{"machine enter " + std::to_string(animatortest::Id("In")),
                                                     "machine exit " + std::to_string(animatortest::Id("Out"))};
        EXPECT_EQ(s_Heard, expected);

        if (!multiThreaded)
        {
            LogCapture log;
            StateMachineMessageSender sender(*animator);
            // Sends a number that is not a known message to the path of "In". One behaviour is
            // registered there, so one line is expected in the log.
            sender.SendStateMachineMessage(128, animatortest::Id("In"), 0);
            // The number is logged in hexadecimal: 128 is 0x80. The text is compared exactly, to
            // the letter and including the line break.
            EXPECT_EQ(log.Take(), "Unknow Message ID: 80\n");
        }

        DestroyImmediateChecked(hero);
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        for (NovaBehaviour* behaviour : behaviours)
            DestroyImmediateChecked(behaviour);
        DestroyImmediateChecked(script);
        Object::DestroyObject(clip);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        s_Heard.clear();
    }
}
} // namespace

// A behaviour whose "OnStateEnter" declares a fourth parameter is handed the
// controller playable there; a range index past the playable's behaviours
// delivers nothing (the range names behaviours 0 and 7 of one).
TEST(StateMachineBehaviourOrder, AFourthParameterGetsTheControllerPlayableAndIndicesPastTheListAreSkipped)
{
    using namespace controllerdesc;
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->BuildMuscleClipFromCurves(true);
    Controller d;
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = animatortest::ControllerOf(d, {clip});

    NovaScript* script =
        CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(ApiTests::PlayableRecorder::StaticClass()));
    Ref<OrvexEngine::ScriptableObject> asset = OrvexEngine::ScriptableObject::CreateInstance(
        System::Type::GetTypeFromClass(ApiTests::PlayableRecorder::StaticClass()));
    NovaBehaviour* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetScriptObject(script->GetInstanceID(), script, behaviour->GetInstance());
    controller->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(behaviour));
    // The controller has one behaviour, so entry 0 finds it while entry 7 lies past the end of the
    // list.
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices = {0, 7};
    StateRangePair range;
    range.first.m_StateID = animatortest::Id("A");
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    // Two entries, so that the range really reaches the 7; with 1 the out-of-range case would not
    // be tried.
    range.second.m_Count = 2;
    controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);

    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    s_Heard.clear();
    // Cleared so that the handle compared below must have come from this test's frame.
    ApiTests::PlayableRecorder::s_Playable = {0, 0};
    Frame();
    // One line for two index entries: the valid one was delivered and the other passed over
    // without stopping the first.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"enter A"}));
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    // The native side of the comparison, taken from the animator's own playable, which is the one
    // that sent the message.
    const PlayableHandle native = animator->GetControllerPlayable()->GetHandle();
    // The managed handle holds the node's address as an integer, so the native pointer is
    // converted before comparing.
    EXPECT_EQ(ApiTests::PlayableRecorder::s_Playable.m_Handle, intptr_t(native.node));
    // The version is compared as well as the address, since both together make up the handle. The
    // managed field is converted to unsigned to match the native one.
    EXPECT_EQ(uint32_t(ApiTests::PlayableRecorder::s_Playable.m_Version), native.version);

    // The received handle is not used after this point; the playable it names goes away with the
    // hero.
    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    DestroyImmediateChecked(behaviour);
    DestroyImmediateChecked(script);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    s_Heard.clear();
}

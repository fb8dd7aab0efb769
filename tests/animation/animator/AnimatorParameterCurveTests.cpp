// Parameters that the controller's clips drive: a clip's float curve of the
// Animator class whose attribute is a parameter's name sets that parameter
// from each evaluation, the set operations on such a parameter answer 16 and
// change nothing, and the state machines read the driven value in the next
// update.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/objects/ClassIDs.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
using Messages = StateMachineBehaviourPlayer;

// A one-second clip of straight float curves: each (class, name, value at 0,
// value at 1).
struct Line
{
    int32_t classID;
    const char* name;
    float from, to;
};
AnimationClip* LineClip(std::initializer_list<Line> lines)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (const Line& line : lines)
    {
        FloatCurve f;
        for (float t : {0.0f, 1.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = t == 0 ? line.from : line.to;
            k.inSlope = k.outSlope = line.to - line.from;
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.attribute = CoreString(line.name);
        f.classID = line.classID;
        clip->m_FloatCurves.push_back(f);
    }
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

class ParameterCurveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        // Ramp drives "drive" from 1 to 3 over its second (and "count" and
        // "flag", whose types a float curve does not fit); Still has a
        // script float only.
        ramp = LineClip({{kClassID_Animator, "drive", 1, 3},
                         {kClassID_Animator, "count", 4, 4},
                         {kClassID_Animator, "flag", 1, 1}});
        still = LineClip({{kClassID_NovaBehaviour, "other", 7, 7}});
        Controller d;
        d.parameters = {{"drive", kValueFloat, 0.5f},
                        {"count", kValueInt, 0, 2},
                        {"flag", kValueBool},
                        {"free", kValueFloat, 0.25f},
                        {"go", kValueBool}};
        State a, b;
        a.name = "Ramp";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        b.name = "Still";
        b.tree.resize(1);
        b.tree[0].clip = 1;
        // Ramp goes on to Still once the value its own curve drives passes 2.
        Transition onward;
        onward.destination = 1;
        onward.duration = 0;
        onward.conditions = {{kConditionGreater, "drive", 2.0f}};
        a.transitions = {onward};
        StateMachine sm;
        sm.states = {a, b};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        controller = ControllerOf(d, {ramp, still});
    }
    void TearDown() override
    {
        Object::DestroyObject(controller);
        Object::DestroyObject(ramp);
        Object::DestroyObject(still);
        CleanupPlayableSystem();
    }
    float Float(AnimatorControllerPlayable& playable, const char* name)
    {
        float f = -1;
        EXPECT_EQ(playable.GetFloat(Id(name), f), 1) << name;
        return f;
    }

    AnimationClip* ramp = nullptr;
    AnimationClip* still = nullptr;
    AnimatorController* controller = nullptr;
};

// Every set operation on a parameter some clip's curve drives answers 16,
// whatever the operation's type (the curve test comes before the type
// test), and leaves the value; the reads still read it. Parameters no curve
// drives are set as ever.
TEST_F(ParameterCurveTest, SetOperationsOnADrivenParameterAnswer16AndChangeNothing)
{
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(controller);
    ASSERT_TRUE(playable.IsReady());
    for (const char* name : {"drive", "count", "flag"})
        EXPECT_TRUE(playable.IsParameterDrivenByCurve(Id(name))) << name;
    for (const char* name : {"free", "go", "missing"})
        EXPECT_FALSE(playable.IsParameterDrivenByCurve(Id(name))) << name;

    EXPECT_EQ(playable.SetFloat(Id("drive"), 9.0f), 16);
    EXPECT_EQ(playable.SetInteger(Id("drive"), 9), 16); // not 2: the curve comes first
    EXPECT_EQ(playable.SetBool(Id("drive"), true), 16);
    EXPECT_EQ(playable.SetInteger(Id("count"), 9), 16);
    EXPECT_EQ(playable.SetTrigger(Id("flag")), 16);
    EXPECT_EQ(playable.ResetTrigger(Id("flag")), 16);
    EXPECT_EQ(Float(playable, "drive"), 0.5f);
    int32_t count = -1;
    EXPECT_EQ(playable.GetInteger(Id("count"), count), 1);
    EXPECT_EQ(count, 2);
    bool flag = true;
    EXPECT_EQ(playable.GetBool(Id("flag"), flag), 1);
    EXPECT_FALSE(flag);

    EXPECT_EQ(playable.SetFloat(Id("free"), 9.0f), 1);
    EXPECT_EQ(Float(playable, "free"), 9.0f);
    EXPECT_EQ(playable.SetBool(Id("go"), true), 1);
    EXPECT_EQ(playable.SetFloat(Id("missing"), 1.0f), 4);
    EXPECT_EQ(playable.SetInteger(Id("free"), 1), 2);

    animatortest::HostedControllerPlayable noneHost;

    AnimatorControllerPlayable& none = *noneHost;
    EXPECT_FALSE(none.IsParameterDrivenByCurve(Id("drive")));
    EXPECT_EQ(none.SetFloat(Id("drive"), 1.0f), 8);
}

// Each evaluation sets "drive" to its curve's value at Ramp's time (1 + 2 t
// for t in seconds: 1, 1.5, 2, 2.5 at 0, 0.25, 0.5 and 0.75); the update
// after the evaluation that gave 2.5 finds 2.5 > 2 and goes on to Still at
// once (a transition of duration 0), whose clip has no "drive" curve: the
// parameter then falls back to its value when the controller was set, 0.5.
// "count" and "flag" keep their values: a float curve's value does not fit
// their types. The updates alone never change "drive".
TEST_F(ParameterCurveTest, AnEvaluationSetsTheParameterThatTheNextUpdateReads)
{
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(controller);
    ASSERT_TRUE(playable.IsReady());
    Messages sender;
    AnimatorPose pose;
    playable.UpdateStateMachines(0, 1.0f, &sender);
    EXPECT_EQ(Float(playable, "drive"), 0.5f); // not evaluated yet
    playable.EvaluatePose(pose, nullptr);
    EXPECT_NEAR(Float(playable, "drive"), 1.0f, 1e-6f);
    const struct
    {
        float drive;       // after the evaluation
        const char* state; // after the update
    } steps[] = {{1.5f, "Ramp"}, {2.0f, "Ramp"}, {2.5f, "Ramp"}, {0.5f, "Still"}, {0.5f, "Still"}};
    for (const auto& s : steps)
    {
        const float before = Float(playable, "drive");
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        EXPECT_EQ(Float(playable, "drive"), before) << s.state;
        EXPECT_EQ(playable.GetCurrentStateNameID(0), Id(s.state)) << s.drive;
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(Float(playable, "drive"), s.drive, 1e-6f) << s.state;
    }
    int32_t count = -1;
    EXPECT_EQ(playable.GetInteger(Id("count"), count), 1);
    EXPECT_EQ(count, 2);
    bool flag = true;
    EXPECT_EQ(playable.GetBool(Id("flag"), flag), 1);
    EXPECT_FALSE(flag);
}

// A root-motion pass gives the driven parameter its curve's value (1 + 2 x
// 0.25 = 1.5 after a quarter second): it evaluates the driven floats
// whatever else it selects. The animation pass of the same update leaves
// them out: nothing writes "drive"'s slot of its pose and the parameter
// keeps 1.5. An update without a root-motion pass has the
// animation pass give the value (2 at half a second).
TEST_F(ParameterCurveTest, TheRootMotionPassDrivesTheParametersAndTheAnimationPassLeavesThemOut)
{
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(controller);
    ASSERT_TRUE(playable.IsReady());
    const ClipBindingSet* set = playable.GetBindingSet();
    ASSERT_NE(set, nullptr);
    int64_t slot = -1;
    for (int64_t b = 0; b < set->floatBindingCount; ++b)
        if (set->floatBindings[b].typeID == kClassID_Animator && set->floatBindings[b].attribute == Id("drive"))
            slot = b;
    ASSERT_GE(slot, 0);
    Messages sender;
    AnimatorPose pose;
    playable.UpdateStateMachines(0, 1.0f, &sender);
    playable.UpdateStateMachines(0.25f, 1.0f, &sender);
    MotionRecord motion;
    playable.ComputeRootMotion(motion);
    EXPECT_NEAR(Float(playable, "drive"), 1.5f, 1e-6f);
    playable.EvaluatePose(pose, nullptr);
    EXPECT_NEAR(Float(playable, "drive"), 1.5f, 1e-6f);
    ASSERT_LT(size_t(slot), pose.floats.size());
    ASSERT_LT(size_t(slot), pose.floatSet.size());
    EXPECT_EQ(pose.floatSet[size_t(slot)], 0); // nothing wrote it
    EXPECT_NE(pose.floats[size_t(slot)], 1.5f);
    playable.UpdateStateMachines(0.25f, 1.0f, &sender);
    playable.EvaluatePose(pose, nullptr);
    EXPECT_NEAR(Float(playable, "drive"), 2.0f, 1e-6f);
    ASSERT_LT(size_t(slot), pose.floats.size());
    EXPECT_NEAR(pose.floats[size_t(slot)], 2.0f, 1e-6f);
}

// The whole-pose road (one clip at weight 1 covering every slot) sets the
// driven parameter as the layer road does: 1 + 2 x 0.5 = 2 at half a second.
TEST_F(ParameterCurveTest, TheWholePoseRoadSetsTheParameterToo)
{
    AnimationClip* alone = LineClip({{kClassID_Animator, "drive", 1, 3}});
    Controller d;
    d.parameters = {{"drive", kValueFloat, 0.5f}};
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* driven = ControllerOf(d, {alone});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(driven);
        ASSERT_TRUE(playable.IsReady());
        Messages sender;
        AnimatorPose pose;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.EvaluatePose(pose, nullptr);
        playable.UpdateStateMachines(0.5f, 1.0f, &sender);
        ASSERT_TRUE(playable.EvaluateWholePose(pose, nullptr, playable.GetBindingStamp()));
        EXPECT_NEAR(Float(playable, "drive"), 2.0f, 1e-6f);
    }
    Object::DestroyObject(driven);
    Object::DestroyObject(alone);
}

// The parameter takes the blended value: while A (whose curve holds "drive"
// at 1) fades to B (at 3) over a second of A in steps of 0.25 s, the
// evaluations give 1, then 0.75 x 1 + 0.25 x 3 = 1.5, 0.5 x 1 + 0.5 x 3 = 2,
// 2.5, and 3 once B plays alone.
TEST_F(ParameterCurveTest, ATransitionBlendsTheDrivenValue)
{
    AnimationClip* low = LineClip({{kClassID_Animator, "drive", 1, 1}});
    AnimationClip* high = LineClip({{kClassID_Animator, "drive", 3, 3}});
    AnimatorController* fading = nullptr;
    {
        Controller d;
        d.parameters = {{"go", kValueBool}, {"drive", kValueFloat, 0.5f}};
        State a, b;
        a.name = "A";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        b.name = "B";
        b.tree.resize(1);
        b.tree[0].clip = 1;
        Transition toB;
        toB.destination = 1;
        toB.duration = 1;
        toB.conditions = {{kConditionIf, "go"}};
        a.transitions = {toB};
        StateMachine sm;
        sm.states = {a, b};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        fading = ControllerOf(d, {low, high});
    }
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(fading);
        ASSERT_TRUE(playable.IsReady());
        Messages sender;
        AnimatorPose pose;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.SetBool(Id("go"), true);
        // The update the transition starts in takes no step of it.
        for (float expected : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f})
        {
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            EXPECT_NEAR(Float(playable, "drive"), expected, 1e-5f);
        }
        EXPECT_EQ(playable.GetCurrentStateNameID(0), Id("B"));
    }
    Object::DestroyObject(fading);
    Object::DestroyObject(high);
    Object::DestroyObject(low);
}
} // namespace

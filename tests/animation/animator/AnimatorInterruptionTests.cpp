// The poses a controller holds for itself: the frozen pose of an interrupted
// transition, which the new transition blends from, and the hold pose of a
// state that plays no motion and leaves the defaults alone. Clips of 1 s,
// updates of 0.25 s; every value is worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
// A clip of 1 s whose float "f" and the x of "Body"'s position run from v0
// to v1 in a straight line; it loops unless `loops` is false.
AnimationClip* RampClip(float v0, float v1, bool loops = true)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve body;
    body.path = "Body";
    body.curve.GetKeysForEditing().push_back(Key(0, Vector3f(v0, 0, 0), Vector3f(v1 - v0, 0, 0)));
    body.curve.GetKeysForEditing().push_back(Key(1, Vector3f(v1, 0, 0), Vector3f(v1 - v0, 0, 0)));
    clip->m_PositionCurves.push_back(body);
    FloatCurve f;
    KeyframeTpl<float> a, b;
    a.time = 0, a.value = v0, a.inSlope = a.outSlope = v1 - v0;
    b.time = 1, b.value = v1, b.inSlope = b.outSlope = v1 - v0;
    f.curve.GetKeysForEditing().push_back(a);
    f.curve.GetKeysForEditing().push_back(b);
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
    clip->BuildMuscleClipFromCurves(loops);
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

// One parameter update and one evaluation: the value of "f" in the pose
// and whether anything wrote it.
struct Step
{
    const char* set; // the bool set true before the update (null: none)
    float f;
};

class InterruptionTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializePlayableSystem(); }
    void TearDown() override
    {
        for (AnimatorController* c : controllers)
            Object::DestroyObject(c);
        for (AnimationClip* c : clips)
            Object::DestroyObject(c);
        CleanupPlayableSystem();
    }
    AnimationClip* Ramp(float v0, float v1, bool loops = true)
    {
        clips.push_back(RampClip(v0, v1, loops));
        return clips.back();
    }
    AnimatorController* Make(const Controller& d, std::initializer_list<AnimationClip*> playing)
    {
        controllers.push_back(ControllerOf(d, playing));
        return controllers.back();
    }
    // Runs the steps on a new playable of the controller; `what` names the
    // case. The pose shows `scale` times each step's value, in "f" and in
    // the x of "Body".
    static void Run(AnimatorController* controller, const std::vector<Step>& steps, const std::string& what,
                    float scale = 1)
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady()) << what;
        const ClipBindingSet& set = *playable.GetBindingSet();
        ASSERT_EQ(set.floatBindingCount, 1) << what;
        NoMessages sender;
        AnimatorPose pose;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        for (size_t u = 0; u < steps.size(); ++u)
        {
            if (steps[u].set != nullptr)
                playable.SetBool(Id(steps[u].set), true);
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            ASSERT_EQ(pose.floatSet.size(), 1u) << what;
            ASSERT_EQ(pose.positionSet.size(), 1u) << what;
            EXPECT_EQ(pose.floatSet[0], 1) << what << ", update " << u + 1;
            EXPECT_NEAR(pose.floats[0], scale * steps[u].f, 1e-3f) << what << ", update " << u + 1;
            EXPECT_EQ(pose.positionSet[0], 1) << what << ", update " << u + 1;
            EXPECT_NEAR(pose.positions[0].x, scale * steps[u].f, 1e-3f) << what << ", update " << u + 1;
        }
    }

    std::vector<AnimatorController*> controllers;
    std::vector<AnimationClip*> clips;
};

// A (f = 0), B (f = 10), C (f = 100), D (f = 1000), all constant. A goes to
// B on "b" over 1 s (its own length) and may be cut in by its earlier
// transition to C on "c" (0.5 s, fixed); the any-state list goes to D on
// "d" (0.5 s, fixed), and the transition to C lets that list cut in when
// `twice` is set.
//   update 1 ("b"): A -> B starts at 0:            f = 0
//   update 2: progress 0.25:                       f = 0.75 * 0 + 0.25 * 10 = 2.5
//   update 3: progress 0.5, half-way:              f = 0.5 * 0 + 0.5 * 10 = 5
//   update 4 ("c"): cut in by A -> C at 0; the pose
//     of update 3 is frozen and weighs 1:         f = 5
//   update 5: 0.25 s of 0.5 s:                     f = 0.5 * 5 + 0.5 * 100 = 52.5
//   update 6: the transition to C completes:       f = 100
//   update 7: C plays alone:                       f = 100
// With `twice`, update 6 ("d") cuts in again: the pose of update 5 is
// frozen in place of the first one and the new transition blends from it.
//   update 6 ("d"): D at 0:                        f = 52.5
//   update 7: 0.25 s of 0.5 s:                     f = 0.5 * 52.5 + 0.5 * 1000 = 526.25
//   update 8: complete; update 9: D alone:         f = 1000
// The same machine on a second layer of weight 0.5, over a base layer that
// holds f = 0, shows half of each value: 0.5 * 0 + 0.5 * f.
TEST_F(InterruptionTest, AnInterruptedTransitionBlendsFromThePoseItShowedWhenCutIn)
{
    AnimationClip* a = Ramp(0, 0);
    AnimationClip* b = Ramp(10, 10);
    AnimationClip* c = Ramp(100, 100);
    AnimationClip* dClip = Ramp(1000, 1000);
    AnimationClip* zero = Ramp(0, 0);
    for (int variant = 0; variant < 4; ++variant)
    {
        const bool twice = (variant & 1) != 0, upper = (variant & 2) != 0;
        const std::string what = std::string(twice ? "twice" : "once") + (upper ? " on a second layer" : "");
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
        AnimatorController* controller = Make(d, {a, b, c, dClip, zero});
        const float scale = upper ? 0.5f : 1.0f;
        if (!twice)
            Run(controller,
                {{"b", 0}, {nullptr, 2.5f}, {nullptr, 5}, {"c", 5}, {nullptr, 52.5f}, {nullptr, 100}, {nullptr, 100}},
                what, scale);
        else
            Run(controller,
                {{"b", 0},
                 {nullptr, 2.5f},
                 {nullptr, 5},
                 {"c", 5},
                 {nullptr, 52.5f},
                 {"d", 52.5f},
                 {nullptr, 526.25f},
                 {nullptr, 1000},
                 {nullptr, 1000}},
                what, scale);
    }
}

// A ramps f = 4 t and does not loop (f stays 4 after 1 s). On "s" it goes
// to S, a state without motion that leaves the defaults alone, which holds
// the pose the layer showed the update before.
//   instant (0 s):  update 1: 1, update 2: 2, update 3 ("s"): S at once
//                   holds 2, and so on.
//   over 0.5 s:     update 3 ("s"): starts at 0, A at 0.75 s: 3;
//                   update 4: A at 1 s (4) and the hold (3), half each: 3.5;
//                   update 5: complete, the hold alone: 3.5; then 3.5.
TEST_F(InterruptionTest, AStateWithoutMotionHoldsThePoseOfTheUpdateBefore)
{
    AnimationClip* ramp = Ramp(0, 4, false);
    struct Case
    {
        const char* what;
        float duration;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"instant", 0.0f, {{nullptr, 1}, {nullptr, 2}, {"s", 2}, {nullptr, 2}, {nullptr, 2}}},
        {"over half a second",
         0.5f,
         {{nullptr, 1}, {nullptr, 2}, {"s", 3}, {nullptr, 3.5f}, {nullptr, 3.5f}, {nullptr, 3.5f}}},
    };
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"s", kValueBool}};
        StateMachine sm;
        State sa = ClipState("A", 0);
        sa.loop = false;
        sa.transitions = {On(1, "s", c.duration, true)};
        State hold;
        hold.name = "S";
        hold.writeDefaults = false;
        sm.states = {sa, hold};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        Run(Make(d, {ramp}), c.steps, c.what);
    }
}
} // namespace

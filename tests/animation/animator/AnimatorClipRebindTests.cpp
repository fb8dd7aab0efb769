// A controller playable that takes its controller's clips anew where it
// stands: the state machines keep their states, times, transitions and
// parameters, and the states shown play the clips now in the list.
#include <gtest/gtest.h>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/objects/ClassIDs.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
using Silent = StateMachineBehaviourPlayer;

// A one-second clip whose script float `name` goes from `from` to `to`.
AnimationClip* Ramp(const char* name, float from, float to)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t == 0 ? from : to;
        k.inSlope = k.outSlope = to - from;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.attribute = CoreString(name);
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

float SlotValue(const AnimatorControllerPlayable& playable, const AnimatorPose& pose, const char* name)
{
    const ClipBindingSet& set = *playable.GetBindingSet();
    for (int64_t s = 0; s < set.floatBindingCount; ++s)
        if (set.floatBindings[s].attribute == Id(name))
            return pose.floatSet[size_t(s)] ? pose.floats[size_t(s)] : -100.0f;
    return -200.0f; // no such slot
}

// A plays "f" = t (its clip's time), B "f" = 2. Half a second into A the
// list's first clip becomes one of "f" = 10 + t and "g" = 20 + t: A stays at
// 0.5 and now gives f = 10.5 and g = 20.5 (new slots, a new binding set),
// 10.75 and 20.75 a quarter of a second later; the parameter set before
// keeps its value. Taking the same list again changes nothing.
TEST(AnimatorClipRebind, TheCurrentStatePlaysTheNewClipFromWhereItWas)
{
    InitializePlayableSystem();
    AnimationClip* a = Ramp("f", 0, 1);
    AnimationClip* b = Ramp("f", 2, 2);
    AnimationClip* replacement = CreateObjectFromCode<AnimationClip>();
    for (const char* name : {"f", "g"})
    {
        AnimationClip* part = Ramp(name, name[0] == 'f' ? 10.0f : 20.0f, name[0] == 'f' ? 11.0f : 21.0f);
        replacement->m_FloatCurves.push_back(part->m_FloatCurves[0]);
        Object::DestroyObject(part);
    }
    replacement->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = BoolSwitchedController("go", "A", "B", 0.5f, a, b);
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        Silent sender;
        AnimatorPose pose;
        for (float dt : {0.0f, 0.25f, 0.25f})
            playable.UpdateStateMachines(dt, 1.0f, &sender);
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 0.5f, 1e-6f);
        EXPECT_EQ(SlotValue(playable, pose, "g"), -200.0f);
        const uint64_t stamp = playable.GetBindingStamp();

        playable.RebindStateClips(); // the same list
        EXPECT_EQ(playable.GetBindingStamp(), stamp);

        controller->m_AnimationClips[0] = PPtr<AnimationClip>(replacement);
        playable.RebindStateClips();
        EXPECT_NE(playable.GetBindingStamp(), stamp);
        EXPECT_EQ(playable.GetCurrentStateNameID(0), Id("A"));
        AnimatorStateInfoData info;
        ASSERT_TRUE(playable.GetLayerStateInfo(0, kStateInfoCurrent, info));
        EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 10.5f, 1e-5f);
        EXPECT_NEAR(SlotValue(playable, pose, "g"), 20.5f, 1e-5f);
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 10.75f, 1e-5f);
        EXPECT_NEAR(SlotValue(playable, pose, "g"), 20.75f, 1e-5f);
        EXPECT_EQ(playable.GetCurrentStateNameID(0), Id("A"));
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(replacement);
    Object::DestroyObject(b);
    Object::DestroyObject(a);
    CleanupPlayableSystem();
}

// A running transition goes on over the new clips: A (f = 1) fades to B
// (f = 2) over half a second; a quarter of a second in (half-way: weights
// 0.5 and 0.5) B's clip becomes one of f = 4, so the blend goes from
// 0.5 x 1 + 0.5 x 2 = 1.5 to 0.5 x 1 + 0.5 x 4 = 2.5, still in the
// transition, and ends in B at 4.
TEST(AnimatorClipRebind, ARunningTransitionGoesOnOverTheNewClips)
{
    InitializePlayableSystem();
    AnimationClip* a = Ramp("f", 1, 1);
    AnimationClip* b = Ramp("f", 2, 2);
    AnimationClip* c = Ramp("f", 4, 4);
    AnimatorController* controller = BoolSwitchedController("go", "A", "B", 0.5f, a, b);
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        Silent sender;
        AnimatorPose pose;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.SetBool(Id("go"), true);
        // Starts (no step in the update it fires), then 0.125 / 0.5 twice.
        for (float dt : {0.125f, 0.125f, 0.125f})
            playable.UpdateStateMachines(dt, 1.0f, &sender);
        ASSERT_TRUE(playable.IsLayerInTransition(0));
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 1.5f, 1e-5f);

        controller->m_AnimationClips[1] = PPtr<AnimationClip>(c);
        playable.RebindStateClips();
        EXPECT_TRUE(playable.IsLayerInTransition(0));
        bool go = false;
        EXPECT_EQ(playable.GetBool(Id("go"), go), 1);
        EXPECT_TRUE(go);
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 2.5f, 1e-5f);
        for (float dt : {0.125f, 0.125f})
            playable.UpdateStateMachines(dt, 1.0f, &sender);
        EXPECT_FALSE(playable.IsLayerInTransition(0));
        EXPECT_EQ(playable.GetCurrentStateNameID(0), Id("B"));
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 4.0f, 1e-5f);
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(c);
    Object::DestroyObject(b);
    Object::DestroyObject(a);
    CleanupPlayableSystem();
}

// An interrupted transition goes on from its frozen pose over the new clip
// of the state that cut in. A (f = 1) goes towards B (f = 2) over a second
// of A (steps of 0.25 s, a quarter each): after two steps the layer shows
// 0.75 x 1 + 0.25 x 2 = 1.25. A's transition to C (f = 4) then cuts in: the
// frozen side keeps the 1.25 of the update before, C starts at 0 (1.25),
// and a quarter on the layer shows 0.75 x 1.25 + 0.25 x 4 = 1.9375. C's clip
// becomes one of f = 8 (the same slots): 0.75 x 1.25 + 0.25 x 8 = 2.9375
// at once, and 0.5 x 1.25 + 0.5 x 8 = 4.625 a quarter on.
TEST(AnimatorClipRebind, AnInterruptedTransitionKeepsItsFrozenPoseOverTheNewClips)
{
    InitializePlayableSystem();
    AnimationClip* clips[] = {Ramp("f", 1, 1), Ramp("f", 2, 2), Ramp("f", 4, 4), Ramp("f", 8, 8)};
    Controller d;
    // Triggers: a transition that fired does not fire again while it runs.
    d.parameters = {{"toB", kValueTrigger}, {"toC", kValueTrigger}};
    State a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    int clip = 0;
    for (State* s : {&a, &b, &c})
    {
        s->tree.resize(1);
        s->tree[0].clip = clip++;
    }
    Transition toB, toC;
    toB.destination = 1;
    toB.duration = 1;
    toB.interruptionSource = kInterruptionSource;
    toB.orderedInterruption = false;
    toB.conditions = {{kConditionIf, "toB"}};
    toC.destination = 2;
    toC.duration = 1;
    toC.conditions = {{kConditionIf, "toC"}};
    a.transitions = {toB, toC};
    StateMachine sm;
    sm.states = {a, b, c};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {clips[0], clips[1], clips[2]});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        Silent sender;
        AnimatorPose pose;
        auto step = [&]
        {
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            return SlotValue(playable, pose, "f");
        };
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.EvaluatePose(pose, nullptr);
        playable.SetTrigger(Id("toB"));
        EXPECT_NEAR(step(), 1.0f, 1e-5f);
        EXPECT_NEAR(step(), 1.25f, 1e-5f);
        playable.SetTrigger(Id("toC"));
        EXPECT_NEAR(step(), 1.25f, 1e-5f);
        ASSERT_TRUE(playable.GetStateMachineMemory(0)->m_InInterruptedTransition);
        EXPECT_NEAR(step(), 1.9375f, 1e-5f);

        const uint64_t stamp = playable.GetBindingStamp();
        controller->m_AnimationClips[2] = PPtr<AnimationClip>(clips[3]);
        playable.RebindStateClips();
        EXPECT_NE(playable.GetBindingStamp(), stamp);
        EXPECT_TRUE(playable.GetStateMachineMemory(0)->m_InInterruptedTransition);
        EXPECT_TRUE(playable.GetStateMachineWorkspace(0)->mixers[0].frozenAtCurrent);
        playable.EvaluatePose(pose, nullptr);
        EXPECT_NEAR(SlotValue(playable, pose, "f"), 2.9375f, 1e-5f);
        EXPECT_NEAR(step(), 4.625f, 1e-5f);
    }
    Object::DestroyObject(controller);
    for (AnimationClip* c : clips)
        Object::DestroyObject(c);
    CleanupPlayableSystem();
}
} // namespace

// Where in its clip a state's clip plays, and the times of its event window:
// both in the clip's cycle as the clip plays it (the cycle offsets added,
// backwards at a negative speed), the
// current time reaching past the stop by the cycles it wrapped; and for the
// looping clip of a state that a finished transition left, no later than
// where that transition ended, an end on the loop point leaving the
// boundary's events alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A clip of 1 s holding a script float, with events at 0 and 0.5 s.
AnimationClip* EventClip(bool loop)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = 1;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
    for (float t : {0.0f, 0.5f})
    {
        AnimationEvent e;
        e.time = t;
        e.functionName = "Tick";
        clip->m_Events.push_back(e);
    }
    clip->BuildMuscleClipFromCurves(loop);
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

// The windows of `clip` after an update.
std::vector<AnimationEventWindow> WindowsOf(const AnimatorControllerPlayable& playable, const AnimationClip* clip)
{
    std::vector<AnimationEventWindow> all, of;
    playable.CollectEventWindows(all);
    for (const AnimationEventWindow& w : all)
        if (w.clip == clip)
            of.push_back(w);
    return of;
}

// One looping state over a looping clip of 1 s, its time moving by the
// steps after the first update (0). Normalized times t map to
// frac(t + offset), and to 1 - that at speed -1; a window whose current
// time is in a later cycle reaches past 1 by the cycles between. The first
// update that takes time is the controller's first evaluation, which enters
// the state: its window starts a hair (0.000001) before its previous time
// (after, at speed -1):
//   speed 1, offset 0:    0 -> 0.5: (0, 0.5);
//                         0.5 -> 1.25: (0.5, 0.25 + 1) = (0.5, 1.25);
//                         1.25 -> 3.5: (0.25, 0.5 + 2) = (0.25, 2.5)
//   speed 1, offset 0.25: 0 -> 0.5: (0.25, 0.75); 0.5 -> 1.25: (0.75, 0.5 + 1)
//   speed -1:             0 -> 0.25: (1 - 0, 1 - 0.25) = (1, 0.75);
//                         0.25 -> 0.5: (0.75, 0.5)
TEST(AnimatorEventWindowTimes, WindowTimesLieInTheClipsCycle)
{
    InitializePlayableSystem();
    AnimationClip* clip = EventClip(true);
    const struct Case
    {
        float speed, offset;
        std::vector<float> steps;
        std::vector<std::pair<float, float>> windows;
    } cases[] = {
        {1, 0, {0.5f, 0.75f, 2.25f}, {{0.0f - 0.000001f, 0.5f}, {0.5f, 1.25f}, {0.25f, 2.5f}}},
        {1, 0.25f, {0.5f, 0.75f}, {{0.25f - 0.000001f, 0.75f}, {0.75f, 1.5f}}},
        {-1, 0, {0.25f, 0.25f}, {{1.0f + 0.000001f, 0.75f}, {0.75f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        Controller d;
        State a = ClipState("A", 0);
        a.speed = c.speed;
        a.cycleOffset = c.offset;
        StateMachine sm;
        sm.states = {a};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {clip});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            Silent sender;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            EXPECT_TRUE(WindowsOf(playable, clip).empty()) << "an update that takes no time gives no window";
            for (size_t u = 0; u < c.steps.size(); ++u)
            {
                playable.UpdateStateMachines(c.steps[u], 1.0f, &sender);
                const std::vector<AnimationEventWindow> windows = WindowsOf(playable, clip);
                const std::string at = "speed " + std::to_string(c.speed) + " offset " + std::to_string(c.offset) +
                                       " update " + std::to_string(u);
                ASSERT_EQ(windows.size(), 1u) << at;
                EXPECT_FLOAT_EQ(windows[0].previousTime, c.windows[u].first) << at;
                EXPECT_FLOAT_EQ(windows[0].currentTime, c.windows[u].second) << at;
                EXPECT_TRUE(windows[0].zeroTimeFiresInLastPass) << at;
                playable.AdvanceFirstEvaluation(); // as the animator does once the messages are sent
            }
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// A (a looping clip of 1 s, or one that does not loop) goes on to B at its
// exit time over a transition of a length in A's time; the update that
// finishes the transition gives A's window (the state left) up to where the
// transition ended, from where it started in the cycle:
//   exit 0.25, length 0.125, one step of 0.5: the transition starts and
//     finishes in that step (progress 0.25 / 0.125 = 2); it ended at
//     0.25 + 0.125 = 0.375, so A's window 0 -> 0.5 stops there.
//   exit 0.75, length 0.25, steps of 0.25: it starts at 0.75 and finishes
//     at 1.0 (progress 0.25 / 0.25 = 1); its end 0.75 + 0.25 = 1 is the
//     loop point, A's window 0.75 -> 1 keeps its end and the event at 0 of
//     the next cycle (time 1) is left to B.
//   a clip that does not loop is not held back: 0 -> 0.5 as it is.
TEST(AnimatorEventWindowTimes, TheStateATransitionLeftGivesItsEventsUpToTheTransitionsEnd)
{
    InitializePlayableSystem();
    AnimationClip* looping = EventClip(true);
    AnimationClip* once = EventClip(false);
    AnimationClip* other = EventClip(true);
    const struct Case
    {
        AnimationClip* clip;
        float exitTime, duration, step;
        int updates;  // after the first (0), the last finishing the transition
        float t0, t1; // A's window in the last update
        bool fireAtEnd;
        std::vector<int> fired; // of the events at 0 and 0.5
    } cases[] = {
        // (0, 0.375] holds neither event.
        {looping, 0.25f, 0.125f, 0.5f, 1, 0, 0.375f, true, {}},
        // (0.75, 1] would hold the event at 0 of the next cycle (at 1) but
        // for the boundary being left out.
        {looping, 0.75f, 0.25f, 0.25f, 4, 0.75f, 1, false, {}},
        {once, 0.25f, 0.125f, 0.5f, 1, 0, 0.5f, true, {1}},
    };
    for (const Case& c : cases)
    {
        Controller d;
        State a = ClipState("A", 0), b = ClipState("B", 1);
        Transition onward;
        onward.destination = 1;
        onward.hasExitTime = true;
        onward.exitTime = c.exitTime;
        onward.duration = c.duration;
        a.transitions = {onward};
        StateMachine sm;
        sm.states = {a, b};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {c.clip, other});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            Silent sender;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            const std::string at = "exit " + std::to_string(c.exitTime);
            for (int u = 0; u < c.updates; ++u)
            {
                ASSERT_EQ(playable.GetCurrentStateNameID(0), Id("A")) << at << " update " << u;
                playable.UpdateStateMachines(c.step, 1.0f, &sender);
            }
            ASSERT_EQ(playable.GetCurrentStateNameID(0), Id("B")) << at;
            const std::vector<AnimationEventWindow> windows = WindowsOf(playable, c.clip);
            ASSERT_EQ(windows.size(), 1u) << at;
            EXPECT_FLOAT_EQ(windows[0].previousTime, c.t0) << at;
            EXPECT_FLOAT_EQ(windows[0].currentTime, c.t1) << at;
            EXPECT_EQ(windows[0].zeroTimeFiresInLastPass, c.fireAtEnd) << at;
            std::vector<int> fired;
            ForEachEventInWindow(c.clip->m_Events.data(), int(c.clip->m_Events.size()), 1.0f, c.clip == looping,
                                 windows[0], [&](int i) { fired.push_back(i); });
            EXPECT_EQ(fired, c.fired) << at;
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(other);
    Object::DestroyObject(once);
    Object::DestroyObject(looping);
    CleanupPlayableSystem();
}

// A ramp clip of 2 s (value = its time) sampled by a state at 0.5 s of its
// time (a step of 0.5 at speed 1, or of 0.5 at speed -1, whose time runs on
// as well): a looping state adds its cycle offset in clip lengths (0.25 x 2
// = 0.5 s: 1.0) and a mirrored one half a cycle (1 s: 1.5); a negative speed
// plays from the end (2 - 0.5 = 1.5); a state that does not loop, playing
// a clip that does not loop, takes no offset (0.5).
TEST(AnimatorEventWindowTimes, AStatePlaysItsClipsAtItsCycleOffsetAndBackwardsAtANegativeSpeed)
{
    InitializePlayableSystem();
    AnimationClip* ramp = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    for (float t : {0.0f, 2.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t;
        k.inSlope = k.outSlope = 1.0f;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    ramp->m_FloatCurves.push_back(f);
    ramp->BuildMuscleClipFromCurves(true);
    AnimationClip* once = CreateObjectFromCode<AnimationClip>();
    once->m_FloatCurves.push_back(f);
    once->BuildMuscleClipFromCurves(false);
    const struct Case
    {
        float speed, offset;
        bool mirror, loop;
        float value;
    } cases[] = {
        {1, 0, false, true, 0.5f},  {1, 0.25f, false, true, 1.0f},  {1, 0, true, true, 1.5f},
        {-1, 0, false, true, 1.5f}, {1, 0.25f, false, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        Controller d;
        State a = ClipState("A", 0);
        a.speed = c.speed;
        a.cycleOffset = c.offset;
        a.mirror = c.mirror;
        a.loop = c.loop;
        StateMachine sm;
        sm.states = {a};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {c.loop ? ramp : once});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            Silent sender;
            AnimatorPose pose;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.UpdateStateMachines(0.5f, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            const std::string at = "speed " + std::to_string(c.speed) + " offset " + std::to_string(c.offset) +
                                   (c.mirror ? " mirrored" : "") + (c.loop ? "" : " once");
            ASSERT_EQ(pose.floats.size(), 1u) << at;
            EXPECT_NEAR(pose.floats[0], c.value, 1e-5f) << at;
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(once);
    Object::DestroyObject(ramp);
    CleanupPlayableSystem();
}
} // namespace

// The weight an animation event window carries: the layer's weight (1 for
// the first layer), times the weight the playable is asked with, times the
// weight of the side of the state machine's mixer (the transition's
// progress), times the clip's weight within its state; and the state a
// window's clip plays for. Clips of 1 s with one event each, updates of
// 0.25 s; every value is worked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/animator/StateMachineBehaviourMessages.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
// A clip of 1 s holding float "f" at v, with one event at 0.5 s.
AnimationClip* EventClip(float v)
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
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Tick";
    clip->m_Events.push_back(e);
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

struct Window
{
    int clip; // 0 p, 1 a, 2 b
    float weight;
};

// Layer 0 plays P (clip p). Layer 1, of weight w, goes from A (clip a) to
// B (clip b) on "go" over 1 s. "go" is set before update 1: the transition
// starts at 0 and B, entered, gives its events at weight 0; update 3 is
// half-way, A and B at 0.5 each. The playable is asked with weight x.
//   update 1: p: x;  a: w * 1 * x;  b: w * 0 * x = 0
//   update 3: p: x;  a: w * 0.5 * x;  b: w * 0.5 * x
// A layer of weight 0 gives nothing.
TEST(AnimatorEventWeights, AWindowWeighsTheLayerTheAskedWeightTheSideAndTheClip)
{
    InitializePlayableSystem();
    AnimationClip* clips[] = {EventClip(1), EventClip(2), EventClip(3)};
    struct Case
    {
        float layerWeight, asked;
        std::vector<Window> update1, update3;
    };
    const Case cases[] = {
        {1.0f, 1.0f, {{0, 1}, {1, 1}, {2, 0}}, {{0, 1}, {1, 0.5f}, {2, 0.5f}}},
        // 0.5 * 1 * 1 = 0.5; 0.5 * 0.5 * 1 = 0.25
        {0.5f, 1.0f, {{0, 1}, {1, 0.5f}, {2, 0}}, {{0, 1}, {1, 0.25f}, {2, 0.25f}}},
        // 1 * 1 * 0.5 = 0.5; 1 * 0.5 * 0.5 = 0.25
        {1.0f, 0.5f, {{0, 0.5f}, {1, 0.5f}, {2, 0}}, {{0, 0.5f}, {1, 0.25f}, {2, 0.25f}}},
        // 0.25 * 1 * 0.5 = 0.125; 0.25 * 0.5 * 0.5 = 0.0625
        {0.25f, 0.5f, {{0, 0.5f}, {1, 0.125f}, {2, 0}}, {{0, 0.5f}, {1, 0.0625f}, {2, 0.0625f}}},
        {0.0f, 1.0f, {{0, 1}}, {{0, 1}}},
    };
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"go", kValueBool}};
        StateMachine base, upper;
        base.states = {ClipState("P", 0)};
        State a = ClipState("A", 1);
        Transition toB;
        toB.destination = 1;
        toB.duration = 1.0f;
        toB.conditions = {{kConditionIf, "go"}};
        a.transitions = {toB};
        upper.states = {a, ClipState("B", 2)};
        d.stateMachines = {base, upper};
        d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, c.layerWeight, 0}};
        AnimatorController* controller = ControllerOf(d, {clips[0], clips[1], clips[2]});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            NoMessages sender;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.SetBool(Id("go"), true);
            for (int u = 1; u <= 3; ++u)
            {
                playable.UpdateStateMachines(0.25f, 1.0f, &sender);
                if (u == 2)
                    continue;
                std::vector<AnimationEventWindow> windows;
                playable.CollectEventWindows(windows, c.asked);
                const std::vector<Window>& want = u == 1 ? c.update1 : c.update3;
                auto expect = [&](const std::vector<AnimationEventWindow>& got, float asked, const char* road)
                {
                    ASSERT_EQ(got.size(), want.size()) << road << c.layerWeight << " x " << c.asked << ", update " << u;
                    for (size_t i = 0; i < want.size(); ++i)
                    {
                        EXPECT_EQ(got[i].clip, clips[want[i].clip])
                            << road << c.layerWeight << " x " << c.asked << ", update " << u << " #" << i;
                        EXPECT_FLOAT_EQ(got[i].clipInfo.weight * asked, want[i].weight)
                            << road << c.layerWeight << " x " << c.asked << ", update " << u << " #" << i;
                    }
                };
                expect(windows, 1.0f, "");
                // The evaluation gives the windows of the clips it samples
                // (not those at weight 0) with the same weights, asked with 1.
                if (u == 3)
                {
                    std::vector<AnimationEventWindow> sampled;
                    AnimatorPose pose;
                    playable.EvaluatePose(pose, &sampled);
                    expect(sampled, c.asked, "sampled: ");
                }
            }
        }
        Object::DestroyObject(controller);
    }
    for (AnimationClip* clip : clips)
        Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
} // namespace

namespace
{
// A window carries the state its clip plays for: its ids, normalized time,
// length, speed, speed modifier and loop flag, and plays at the clip's time
// scale times the modifier. State A of speed s with its speed parameter
// "mult" at m: after one update of 0.25 s its time is 0.25 * s * m, its
// length 1 / (s * m), and the window's speed s * m (the clip's time scale is
// the state's speed over the clip's 1 s).
//   s 1,   m 2: time 0.5,   length 0.5,    speed 2
//   s 0.5, m 3: time 0.375, length 2 / 3,  speed 1.5
TEST(AnimatorEventWeights, AWindowCarriesTheStateItsClipPlaysFor)
{
    InitializePlayableSystem();
    AnimationClip* clip = EventClip(1);
    struct Case
    {
        float speed, mult;
        float time, length, windowSpeed;
    };
    const Case cases[] = {{1.0f, 2.0f, 0.5f, 0.5f, 2.0f}, {0.5f, 3.0f, 0.375f, 2.0f / 3.0f, 1.5f}};
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"mult", kValueFloat, c.mult}};
        StateMachine sm;
        State a = ClipState("A", 0);
        a.speed = c.speed;
        a.speedParameter = "mult";
        sm.states = {a};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {clip});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            NoMessages sender;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            std::vector<AnimationEventWindow> collected, sampled;
            playable.CollectEventWindows(collected);
            AnimatorPose pose;
            playable.EvaluatePose(pose, &sampled);
            for (const std::vector<AnimationEventWindow>* windows : {&collected, &sampled})
            {
                ASSERT_EQ(windows->size(), 1u) << c.speed;
                const AnimationEventWindow& w = windows->front();
                AnimatorStateInfoData info;
                std::memcpy(&info, w.stateInfo, sizeof info);
                EXPECT_EQ(info.nameHash, int32_t(Id("A"))) << c.speed;
                EXPECT_EQ(info.fullPathHash, int32_t(Id("A"))) << c.speed;
                EXPECT_FLOAT_EQ(info.normalizedTime, c.time) << c.speed;
                EXPECT_FLOAT_EQ(info.length, c.length) << c.speed;
                EXPECT_FLOAT_EQ(info.speed, c.speed) << c.speed;
                EXPECT_FLOAT_EQ(info.speedMultiplier, c.mult) << c.speed;
                EXPECT_EQ(info.loop, 1) << c.speed;
                EXPECT_FLOAT_EQ(w.speed, c.windowSpeed) << c.speed;
            }
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
} // namespace

namespace
{
// A state its float "t" drives covers, with its clip's events, the span "t"
// moved over since the update before (the clip is 1 s long, so the times in
// seconds are t's values); the state's own clock (0.25 s an update) no
// longer counts. Driven: t = 0.3, 0.6, 0.6, 0.6 gives 0 -> 0.3 (from the
// parameter's start), 0.3 -> 0.6, then 0.6 -> 0.6 twice. Not driven, the
// clock's spans: 0 -> 0.25, 0.25 -> 0.5, 0.5 -> 0.75, 0.75 -> 1.
TEST(AnimatorEventWeights, AWindowOfAStateItsTimeParameterDrivesCoversTheParametersSpan)
{
    InitializePlayableSystem();
    AnimationClip* clip = EventClip(1);
    struct Span
    {
        float from, to;
    };
    const float values[] = {0.3f, 0.6f, 0.6f, 0.6f};
    for (bool driven : {true, false})
    {
        Controller d;
        d.parameters = {{"t", kValueFloat}};
        StateMachine sm;
        State a = ClipState("A", 0);
        if (driven)
            a.timeParameter = "t";
        sm.states = {a};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {clip});
        const std::vector<Span> want = driven ? std::vector<Span>{{0, 0.3f}, {0.3f, 0.6f}, {0.6f, 0.6f}, {0.6f, 0.6f}}
                                              : std::vector<Span>{{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1}};
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            NoMessages sender;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            for (size_t u = 0; u < want.size(); ++u)
            {
                playable.SetFloat(Id("t"), values[u]);
                playable.UpdateStateMachines(0.25f, 1.0f, &sender);
                std::vector<AnimationEventWindow> windows;
                playable.CollectEventWindows(windows);
                ASSERT_EQ(windows.size(), 1u) << driven << " update " << u + 1;
                EXPECT_NEAR(windows[0].previousTime, want[u].from, 1e-6f) << driven << " update " << u + 1;
                EXPECT_NEAR(windows[0].currentTime, want[u].to, 1e-6f) << driven << " update " << u + 1;
                playable.AdvanceFirstEvaluation(); // as the animator does once the messages are sent
            }
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
} // namespace

namespace
{
// The state the machine starts in is entered at its clip's time 0, so an
// event right at 0 fires once, as the controller starts: not in an update
// that takes no time (no window before the first evaluation), then in the
// first update that takes time, which enters the state (a window from a hair
// before 0 to 0.25); a clip of 1 s with events at 0 and 0.5 s fires the
// first there and the second over 0.25 -> 0.5.
TEST(AnimatorEventWeights, TheFirstStatesEventAtItsStartFiresOnceAsTheControllerStarts)
{
    InitializePlayableSystem();
    AnimationClip* clip = EventClip(1);
    AnimationEvent atStart;
    atStart.time = 0;
    atStart.functionName = "Start";
    clip->m_Events.insert(clip->m_Events.begin(), atStart);
    Controller d;
    StateMachine sm;
    sm.states = {ClipState("A", 0)};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {clip});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        const float steps[] = {0, 0, 0.25f, 0.25f};
        const std::vector<int> fired[] = {{}, {}, {0}, {1}};
        for (int u = 0; u < 4; ++u)
        {
            playable.UpdateStateMachines(steps[u], 1.0f, &sender);
            std::vector<AnimationEventWindow> windows;
            playable.CollectEventWindows(windows);
            ASSERT_EQ(windows.size(), steps[u] == 0 ? 0u : 1u) << u;
            if (windows.empty())
                continue;
            std::vector<int> got;
            ForEachEventInWindow(clip->m_Events.data(), int(clip->m_Events.size()), 1.0f, true, windows[0],
                                 [&](int i) { got.push_back(i); });
            EXPECT_EQ(got, fired[u]) << u;
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
} // namespace

namespace
{
// The controller's first evaluation is its first update that takes time:
// updates before it leave the marker at 0, so the state the machine starts in
// is told of an update (28) and its clips give no event window; the first
// update that takes time enters it (25) and opens the windows; every later
// update is an update again. A controller whose first update takes time
// enters at once.
TEST(AnimatorEventWeights, TheFirstEvaluationIsTheFirstUpdateThatTakesTime)
{
    InitializePlayableSystem();
    AnimationClip* clip = EventClip(1);
    Controller d;
    StateMachine sm;
    sm.states = {ClipState("A", 0)};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* controller = ControllerOf(d, {clip});
    // Each update's messages are sent (the animator then tells the playable)
    // unless `told` says otherwise: until told, every update that takes time
    // is still the first one and enters the state again.
    const struct
    {
        std::vector<float> steps;
        std::vector<uint32_t> messages;
        bool told;
    } cases[] = {
        {{0, 0, 0.25f, 0.25f}, {28, 28, 25, 28}, true},
        {{0.25f, 0.25f}, {25, 28}, true},
        {{0.25f, 0.25f}, {25, 25}, false},
    };
    for (const auto& c : cases)
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        for (size_t u = 0; u < c.steps.size(); ++u)
        {
            playable.UpdateStateMachines(c.steps[u], 1.0f, &sender);
            EXPECT_EQ(playable.GetStateMachineWorkspace(0)->currentMessages, c.messages[u])
                << c.steps.size() << " steps, update " << u << (c.told ? "" : ", not told");
            std::vector<AnimationEventWindow> windows;
            playable.CollectEventWindows(windows);
            EXPECT_EQ(windows.size(), c.steps[u] == 0 ? 0u : 1u) << c.steps.size() << " steps, update " << u;
            if (c.told)
                playable.AdvanceFirstEvaluation();
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}
} // namespace

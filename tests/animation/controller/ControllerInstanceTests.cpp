/*
 * Checks that a controller instance placed in a single memory block has the expected layout and
 * behaves exactly like records allocated one by one. Fixture compiles two small clips and builds a
 * two-layer controller, and both tests create their instances from these. The first test measures
 * the block: alignment, the order of the records an update writes, and the smallest size that is
 * accepted. The second drives both sets of records with equal inputs for 90 frames and compares
 * states, times, weights and samples bit by bit. In each frame both machines are updated before
 * the consumed triggers are reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/animation/clips/ClipCompiler.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/ControllerInstance.h"
#include "engine/core/memory/MemoryManager.h"

using namespace controllerdesc;
using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
using NoMessages = StateMachineBehaviourPlayer;

// The tree is a single node, so its root is also the leaf that plays the clip.
State ClipState(const char* name, int clip)
{
    State s;
    s.name = name;
    s.tree.resize(1);
    s.tree[0].clip = clip;
    return s;
}

// Two states on "go" (a trigger) and "back" (a bool), a second layer over a
// 1D blend of both clips on "mix": single-clip trees, a tree of several nodes,
// a trigger and two layers in one instance.
Controller TwoLayers()
{
    Controller d;
    // Values are stored by type: "go" and "back" become bool values 0 and 1, and "mix" becomes
    // float value 0. The tests use those indices directly, so changing the order here changes what
    // they set.
    d.parameters = {{"go", kValueTrigger}, {"back", kValueBool}, {"mix", kValueFloat}};
    StateMachine base;
    State a = ClipState("A", 0), b = ClipState("B", 1);
    Transition toB, toA;
    toB.destination = 1;
    toB.duration = 0.1f;
    toB.conditions = {{kConditionIf, "go"}};
    toA.destination = 0;
    toA.duration = 0.1f;
    toA.conditions = {{kConditionIf, "back"}};
    a.transitions = {toB};
    b.transitions = {toA};
    base.states = {a, b};
    StateMachine blend;
    State mixed;
    mixed.name = "Mixed";
    mixed.tree.resize(3);
    mixed.tree[0].type = kBlendTree1D;
    mixed.tree[0].parameterX = "mix";
    // Indices into the same `tree` array, where element 0 is the blend node itself.
    mixed.tree[0].children = {1, 2};
    mixed.tree[0].thresholds = {0, 1};
    mixed.tree[1].clip = 0;
    mixed.tree[2].clip = 1;
    blend.states = {mixed};
    d.stateMachines = {base, blend};
    d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Over", 1, 0.5f, 0}};
    return d;
}

// Keys at 0, 0.5 and 1 on a straight line. The slope is the whole rise because the ramp lasts one
// second: from 1 to 3 gives the values 1, 2, 3 with slope 2. Equal ends give a flat curve with
// zero slopes.
AnimationCurve Ramp(float from, float to)
{
    AnimationCurve c;
    for (int k = 0; k < 3; ++k)
    {
        Keyframe key;
        key.time = float(k) * 0.5f;
        key.value = from + (to - from) * float(k) * 0.5f;
        key.inSlope = key.outSlope = (to - from);
        c.GetKeysForEditing().push_back(key);
    }
    return c;
}

struct Fixture
{
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    // Kept in the fixture because the curve groups passed to the clip compiler hold pointers to
    // these curves.
    std::vector<AnimationCurve> curves[2];
    const Clip* clips[2] = {};
    float lengths[2] = {};
    ControllerConstant* constant = nullptr;
    NoMessages sender;
    float timing[1] = {1};

    // Clip 0 holds five streamed curves, clip 1 three streamed and a constant.
    Fixture()
    {
        const int counts[2] = {5, 4};
        for (int c = 0; c < 2; ++c)
        {
            // Clip 0 has five curves, the first rising from 0 to 1. Clip 1 has four, the first
            // rising from 0 to 2 and the last held at 2, which makes it the constant one.
            for (int i = 0; i < counts[c]; ++i)
                curves[c].push_back(c == 1 && i == 3 ? Ramp(2, 2) : Ramp(float(i), float(i + c + 1)));
            // Curve addresses are taken only once all of this clip's curves have been added,
            // because a push_back may move the elements and leave earlier pointers dangling.
            std::vector<ClipCurveGroup> groups(static_cast<size_t>(counts[c]));
            for (int i = 0; i < counts[c]; ++i)
            {
                groups[size_t(i)].binding.attribute = uint32_t(i + 1);
                groups[size_t(i)].curves[0] = &curves[c][size_t(i)];
            }
            dynamic_array<GenericBinding> bindings;
            ClipMuscleConstant* muscle = CompileClipMuscleConstant(groups.data(), counts[c], blob, bindings);
            clips[c] = muscle->m_Clip.Get();
            lengths[c] = muscle->m_StopTime - muscle->m_StartTime;
        }
        constant = BuildControllerConstant(TwoLayers(), blob);
    }

    // The input points at the fixture's lengths, timing weight and sender, so it must not outlive
    // the fixture. Calls for the same machine and frame differ just in `values` and `request`,
    // which lets two sets of records be driven alike.
    StateMachineInput Input(uint32_t machine, ValueArray* values, LayerStateRequest* request, float dt, int first)
    {
        StateMachineInput in;
        in.deltaTime = dt;
        in.clips = BlendTreeClipLengths{lengths, 2};
        in.values = values;
        in.timingWeights = timing;
        in.request = request;
        in.firstEvaluation = first;
        in.sender = &sender;
        in.layerIndex = int32_t(machine);
        return in;
    }
};

// The end is exclusive: a span that finishes exactly at the block's last byte is inside.
bool Inside(const void* p, size_t n, const void* block, size_t bytes)
{
    const uint8_t* b = static_cast<const uint8_t*>(block);
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return q >= b && q + n <= b + bytes;
}

// The spans of every record an update writes, in the instance's order.
std::vector<std::pair<const uint8_t*, size_t>> HotSpans(const ControllerInstance& ci, const Fixture& f)
{
    // The order of the add() calls matters, since the layout test compares each span with the next
    // one and takes the last as the end of the updated part. A record moved in the block has to
    // move here too.
    std::vector<std::pair<const uint8_t*, size_t>> spans;
    auto add = [&](const void* p, size_t n) { spans.push_back({static_cast<const uint8_t*>(p), n}); };
    add(ci.values, ValueArrayCopyBytes(*f.constant->m_DefaultValues));
    add(ci.triggersConsumed, ci.triggerCount);
    add(ci.requests, sizeof(LayerStateRequest) * ci.layerCount);
    // `hotBytes` covers the part of a machine that updates write; its blend tree results and
    // scratches are expected after all the spans.
    for (uint32_t m = 0; m < ci.machineCount; ++m)
        add(ci.machines[m], ci.machines[m]->hotBytes);
    for (uint32_t c = 0; c < ci.clipCount; ++c)
    {
        add(ci.clipMemories[c], ClipMemoryBytes(*f.clips[c]));
        add(ci.clipOutputs[c], ClipOutputBytes(*f.clips[c]));
    }
    return spans;
}
} // namespace

TEST(ControllerInstance, OneBlockOfWholeLinesWithTheUpdatedRecordsFirstAndApart)
{
    Fixture f;
    const size_t bytes = ControllerInstanceBytes(*f.constant, f.clips, 2);
    // 64 bytes is the line size that the layout works with, so the block ends on a line boundary
    // as well as starting on one.
    EXPECT_EQ(bytes % 64, 0u);
    EXPECT_GT(bytes, 0u);
    ControllerInstance* ci = CreateControllerInstance(*f.constant, f.clips, 2, f.heap);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ci) % 64, 0u);
    EXPECT_EQ(ci->layerCount, 2u);
    EXPECT_EQ(ci->machineCount, 2u);
    EXPECT_EQ(ci->clipCount, 2u);
    // Three parameters: the trigger and the bool take a byte each.
    EXPECT_EQ(ci->triggerCount, 2u);
    const auto spans = HotSpans(*ci, f);
    for (size_t i = 0; i < spans.size(); ++i)
    {
        EXPECT_TRUE(Inside(spans[i].first, spans[i].second, ci, bytes)) << i;
        // In the order an update reaches them, none overlapping the next.
        if (i + 1 < spans.size())
        {
            EXPECT_LE(spans[i].first + spans[i].second, spans[i + 1].first) << i;
        }
    }
    // The blend tree results and scratches come after every updated record.
    const uint8_t* hotEnd = spans.back().first + spans.back().second;
    for (uint32_t m = 0; m < ci->machineCount; ++m)
    {
        const StateMachineOutput& o = ci->machines[m]->output;
        ASSERT_NE(o.results, nullptr);
        EXPECT_TRUE(o.leafRoom);
        EXPECT_GE(reinterpret_cast<const uint8_t*>(o.results), hotEnd);
        EXPECT_TRUE(Inside(o.results[0]->entries, sizeof(BlendTreeLeafWeight) * o.capacity, ci, bytes));
        EXPECT_TRUE(Inside(o.scratches[0]->childInputs, sizeof(Vector2f) * o.capacity, ci, bytes));
        // Both machines mark consumed triggers in the instance's single array, so one reset after
        // the update covers every layer.
        EXPECT_EQ(o.triggersConsumed, ci->triggersConsumed);
        // Each side's clip inputs start at a line.
        const StateMachineWorkspace& w = ci->machines[m]->workspace;
        // A mixer's `storage` holds its sides, and each side has its own input array to check.
        for (uint32_t k = 0; k < w.mixerCount; ++k)
            for (const StateMixer& side : w.mixers[k].storage)
            {
                ASSERT_NE(side.inputs, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(side.inputs) % 64, 0u);
                EXPECT_TRUE(Inside(side.inputs, sizeof(StateClipInput) * side.capacity, ci, bytes));
            }
    }
    // Fresh values are the defaults; nothing is consumed or requested yet.
    EXPECT_EQ(ci->values->m_FloatValues.count, 1u);
    EXPECT_EQ(ci->values->m_BoolValues.count, 2u);
    EXPECT_EQ(ci->values->m_FloatValues[0], 0.0f);
    // The bytes are unsigned, so a sum of zero means that both are zero.
    EXPECT_EQ(ci->triggersConsumed[0] + ci->triggersConsumed[1], 0);
    EXPECT_EQ(ci->requests[1].stateID, 0u);
    // The second machine's tree has three nodes.
    EXPECT_EQ(ci->machines[1]->output.capacity, 3u);
    DestroyControllerInstance(ci, f.heap);

    // A block one byte short of the records is refused, and so is a block off
    // a line (the clip inputs start at lines).
    uint8_t* small = static_cast<uint8_t*>(AllocateWithLabel(bytes + 64, 64, kMemTempAlloc, 0, __FILE__, __LINE__));
    size_t needed = 0;
    // Looks for the smallest accepted size rather than assuming `bytes`, since a total rounded up
    // to whole lines may be larger than what the records need.
    for (size_t n = 64; n <= bytes; ++n)
        if (PlaceControllerInstance(small, n, *f.constant, f.clips, 2) != nullptr)
        {
            needed = n;
            break;
        }
    // Stops the test if no size was accepted; otherwise `needed - 1` would wrap round to a huge
    // size.
    ASSERT_GT(needed, 0u);
    EXPECT_EQ(PlaceControllerInstance(small, needed - 1, *f.constant, f.clips, 2), nullptr);
    // The size claimed is the full one, so what differs from an acceptable call is the start, 16
    // bytes past a line.
    EXPECT_EQ(PlaceControllerInstance(small + 16, bytes, *f.constant, f.clips, 2), nullptr);
    FreeWithLabel(small, kMemTempAlloc);
}

// The records in one block update exactly as records made one by one: the
// same transitions fire and every time, weight and sample agrees to the bit.
TEST(ControllerInstance, UpdatesAndSamplesAsSeparateRecords)
{
    Fixture f;
    struct Separate
    {
        ValueArray* values;
        // Shared by both separate machines, as the instance's array is by its own. The machines
        // are given its address, so `s` has to stay in place while they are in use.
        uint8_t consumed[2] = {};
        LayerStateRequest requests[2];
        StateMachineInstance* machines[2];
        ClipMemory* memories[2];
        ClipOutput* outputs[2];
    } s;
    s.values = CreateValueArrayCopy(*f.constant->m_DefaultValues, f.heap);
    for (uint32_t m = 0; m < 2; ++m)
        s.machines[m] = CreateStateMachineInstance(*f.constant->m_StateMachineArray[m], f.constant->m_Values.Get(),
                                                   s.consumed, f.heap);
    for (int c = 0; c < 2; ++c)
    {
        s.memories[c] = CreateClipMemory(*f.clips[c], GetClipCurveCount(*f.clips[c]), f.heap);
        s.outputs[c] = CreateClipOutput(*f.clips[c], f.heap);
    }
    ControllerInstance* ci = CreateControllerInstance(*f.constant, f.clips, 2, f.heap);
    ASSERT_NE(ci, nullptr);
    int transitions = 0;
    // 90 frames of 1/30 s make three seconds, enough for a transition each way and for "mix" to
    // run from 0 to almost 1.
    for (int frame = 0; frame < 90; ++frame)
    {
        // "go" fires at frame 10, "back" holds from 40 to 60, "mix" ramps.
        for (ValueArray* v : {s.values, ci->values})
        {
            // Set once and never cleared by the test, so it stays true until a transition consumes
            // it and the reset turns it off. "back" below is a plain bool and is written every
            // frame.
            if (frame == 10)
                v->m_BoolValues[0] = true;
            v->m_BoolValues[1] = frame >= 40 && frame < 60;
            v->m_FloatValues[0] = float(frame) / 90.0f;
        }
        for (uint32_t m = 0; m < 2; ++m)
        {
            const StateMachineConstant& sm = *f.constant->m_StateMachineArray[m];
            StateMachineInput a = f.Input(m, s.values, &s.requests[m], 1.0f / 30.0f, frame == 0 ? 1 : 2);
            StateMachineInput b = f.Input(m, ci->values, &ci->requests[m], 1.0f / 30.0f, frame == 0 ? 1 : 2);
            // The first frame initialises each machine instead of evaluating it, and its input
            // carries first-evaluation value 1 where later frames carry 2.
            if (frame == 0)
            {
                InitializeStateMachine(sm, a, *s.machines[m]);
                InitializeStateMachine(sm, b, *ci->machines[m]);
            }
            else
            {
                EvaluateStateMachine(sm, a, *s.machines[m]);
                EvaluateStateMachine(sm, b, *ci->machines[m]);
            }
            const StateMachineMemory& x = *s.machines[m]->memory;
            const StateMachineMemory& y = *ci->machines[m]->memory;
            ASSERT_EQ(x.m_CurrentStateIndex, y.m_CurrentStateIndex) << frame;
            ASSERT_EQ(x.m_InTransition, y.m_InTransition) << frame;
            // Compares bits, not values: `==` would accept 0 and -0 as equal and would fail on two
            // identical NaNs.
            ASSERT_EQ(std::memcmp(&x.m_CurrentStatePreviousTime, &y.m_CurrentStatePreviousTime, sizeof(float)), 0);
            ASSERT_EQ(std::memcmp(&x.m_TransitionTime, &y.m_TransitionTime, sizeof(float)), 0);
            // Counts the frames the first machine spends in a transition, not the transitions
            // themselves. The second machine has one state and nothing to move to.
            transitions += m == 0 && x.m_InTransition ? 1 : 0;
            const MotionSetMixer& mx = s.machines[m]->workspace.mixers[0];
            const MotionSetMixer& my = ci->machines[m]->workspace.mixers[0];
            for (int side = 0; side < 2; ++side)
            {
                ASSERT_EQ(std::memcmp(&mx.weights[side], &my.weights[side], sizeof(float)), 0);
                // Goes over the whole capacity, so entries without weight have to agree too.
                for (uint32_t i = 0; i < mx.sides[side]->capacity; ++i)
                {
                    const StateClipInput& p = mx.sides[side]->inputs[i];
                    const StateClipInput& q = my.sides[side]->inputs[i];
                    ASSERT_EQ(p.clipIndex, q.clipIndex);
                    ASSERT_EQ(std::memcmp(&p.weight, &q.weight, sizeof(float)), 0);
                    ASSERT_EQ(std::memcmp(&p.localTime, &q.localTime, sizeof(float)), 0);
                    // Only clips 0 and 1 exist, so any other index must be skipped before it is
                    // used on the clip arrays below.
                    if (p.weight <= 0 || p.clipIndex > 1)
                        continue;
                    const uint32_t c = p.clipIndex;
                    // Local time can run past the end of the clip, so it is wrapped: 2.25 in a
                    // clip of length 1 samples at 0.25.
                    const float t = std::fmod(p.localTime, f.lengths[c]);
                    // Each clip has one memory that is used again by every side, layer and frame.
                    // Both sets are sampled at the same times in the same order, so their memories
                    // go through the same history; sampling one set alone would break that.
                    SampleClipCurves(*f.clips[c], t, *s.memories[c], *s.outputs[c]);
                    SampleClipCurves(*f.clips[c], t, *ci->clipMemories[c], *ci->clipOutputs[c]);
                    ASSERT_EQ(s.outputs[c]->count, ci->clipOutputs[c]->count);
                    ASSERT_EQ(std::memcmp(s.outputs[c]->values, ci->clipOutputs[c]->values,
                                          sizeof(float) * size_t(s.outputs[c]->count)),
                              0);
                }
            }
        }
        // Runs after both machines so that the second still sees a trigger consumed by the first
        // in the same frame. Each set of records resets its own values from its own consumed
        // bytes.
        ResetConsumedTriggers(*s.values, s.consumed);
        ResetConsumedTriggers(*ci->values, ci->triggersConsumed);
        ASSERT_EQ(s.values->m_BoolValues[0], ci->values->m_BoolValues[0]) << frame;
    }
    // Both transitions ran (0.1 s each at 30 frames a second: 3 frames each),
    // and the trigger was used up by the first.
    EXPECT_EQ(transitions, 6);
    EXPECT_FALSE(ci->values->m_BoolValues[0]);
    // "back" returned the machine from B to A after frame 40. With "go" already used up, nothing
    // moves it out of A again.
    EXPECT_EQ(ci->machines[0]->memory->m_CurrentStateIndex, 0);
    // One call releases the instance's whole block, while the separate records below are released
    // one by one. The requests and consumed bytes are part of the local `s` and need no call.
    DestroyControllerInstance(ci, f.heap);
    for (int c = 0; c < 2; ++c)
    {
        DestroyClipMemory(s.memories[c], f.heap);
        DestroyClipOutput(s.outputs[c], f.heap);
    }
    for (StateMachineInstance* m : s.machines)
        DestroyStateMachineInstance(m, f.heap);
    DestroyValueArray(s.values, f.heap);
}

// State machine evaluation.
//
//   1. records: parameter values, instances
//   2. parameters and conditions
//   3. states: speed, motions, evaluation, clip binding
//   4. transitions: testing, starting, selectors, triggers, search, progress
//   5. the update
#include "engine/animation/controller/StateMachine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

using anivex::memory::Allocator;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The pointee of an element pointer of the controller's arrays (states,
// transitions, conditions, blend trees and their nodes), which the
// controller's validation has found set: without the null test of Get, which
// such a pointer never takes, on the paths every update walks.
template <typename T> [[gnu::always_inline]] inline const T& Pointee(const OffsetPtr<T>& p)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&p) + p.GetOffset());
}

// The elements of an array that is not empty (or whose elements are read
// only below its count): a set array keeps its data pointer set.
template <typename T> [[gnu::always_inline]] inline const T* Elements(const BlobArray<T>& array)
{
    return &Pointee(array.data);
}

template <typename T> T* NewArray(Allocator& a, BlobArray<T>& array, uint32_t count, const T* from)
{
    array.count = count;
    array.data.Set(nullptr);
    if (count == 0)
        return nullptr;
    T* p = static_cast<T*>(a.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
    if (p == nullptr)
    {
        array.count = 0;
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T(from ? from[i] : T());
    array.data.Set(p);
    return p;
}
} // namespace

// ---- 1. records

namespace
{
template <typename T> size_t ArrayBytes(const BlobArray<T>& array)
{
    return array.count == 0 ? 0 : sizeof(T) * array.count + (alignof(T) < 4 ? 4 : alignof(T));
}
} // namespace

// The record and its arrays live in one block: an update reads the record
// and then at once the values it points to.
size_t ValueArrayCopyBytes(const ValueArray& s)
{
    return sizeof(ValueArray) + ArrayBytes(s.m_PositionValues) + ArrayBytes(s.m_QuaternionValues) +
           ArrayBytes(s.m_ScaleValues) + ArrayBytes(s.m_FloatValues) + ArrayBytes(s.m_IntValues) +
           ArrayBytes(s.m_BoolValues);
}

ValueArray* CreateValueArrayCopy(const ValueArray& s, Allocator& outer)
{
    const size_t bytes = ValueArrayCopyBytes(s);
    void* block = outer.Allocate(bytes, 16);
    if (block == nullptr)
        return nullptr;
    anivex::memory::InPlaceAllocator a(block, bytes);
    ValueArray* v = new (a.Allocate(sizeof(ValueArray), alignof(ValueArray))) ValueArray();
    NewArray(a, v->m_PositionValues, s.m_PositionValues.count, s.m_PositionValues.begin());
    NewArray(a, v->m_QuaternionValues, s.m_QuaternionValues.count, s.m_QuaternionValues.begin());
    NewArray(a, v->m_ScaleValues, s.m_ScaleValues.count, s.m_ScaleValues.begin());
    NewArray(a, v->m_FloatValues, s.m_FloatValues.count, s.m_FloatValues.begin());
    NewArray(a, v->m_IntValues, s.m_IntValues.count, s.m_IntValues.begin());
    NewArray(a, v->m_BoolValues, s.m_BoolValues.count, s.m_BoolValues.begin());
    return v;
}

void DestroyValueArray(ValueArray* v, Allocator& a)
{
    // The arrays are carved from the record's block.
    if (v != nullptr)
        a.Deallocate(v);
}

uint32_t StateMachineNodeCapacity(const StateMachineConstant& c)
{
    uint32_t capacity = 0;
    for (uint32_t s = 0; s < c.m_StateConstantArray.count; ++s)
    {
        const StateConstant& state = *c.m_StateConstantArray[s];
        for (uint32_t b = 0; b < state.m_BlendTreeConstantArray.count; ++b)
            capacity = std::max(capacity, state.m_BlendTreeConstantArray[b]->m_NodeArray.count);
    }
    return capacity;
}

namespace
{
// Room for one carved record of `bytes` bytes at an alignment of at most 16.
size_t Slot(size_t bytes)
{
    return (bytes + 15) / 16 * 16 + 16;
}

// Each side's clip inputs start at a line: an input record is a line long,
// so the one or two an update writes take that many lines and no more.
constexpr size_t kClipInputAlignment = 64;

// Room for one side's inputs at that alignment.
size_t InputSlot(size_t bytes)
{
    return (bytes + kClipInputAlignment - 1) / kClipInputAlignment * kClipInputAlignment + kClipInputAlignment;
}

// The states that may be marked in plainLeafStates have a record each in
// the table of plain leaves, which exists when some state may be marked.
uint32_t PlainLeafTableCount(const StateMachineConstant& c, uint32_t capacity)
{
    return c.m_MotionSetCount == 0 || capacity == 0 ? 0 : std::min(c.m_StateConstantArray.count, 32u);
}

// What every update reads: the instance, its memory and auto weights, the
// table of plain leaves, the mixers and their clip inputs.
size_t HotInstanceBytes(uint32_t motionSets, uint32_t capacity, uint32_t plainLeaves)
{
    size_t total = Slot(sizeof(StateMachineInstance)) + Slot(sizeof(StateMachineMemory));
    if (motionSets == 0)
        return total;
    total += Slot(sizeof(float) * motionSets) + Slot(sizeof(MotionSetMixer) * motionSets);
    if (plainLeaves != 0)
        total += Slot(sizeof(PlainLeafRecord) * plainLeaves);
    return total + (capacity == 0 ? 0 : 3 * InputSlot(sizeof(StateClipInput) * capacity)) * motionSets;
}

// What only trees of several nodes read: the blend tree results and scratches.
size_t ColdInstanceBytes(uint32_t motionSets, uint32_t capacity)
{
    if (motionSets == 0)
        return 0;
    const size_t perSet = Slot(sizeof(BlendTreeResult)) + Slot(sizeof(BlendTreeScratch)) +
                          (capacity == 0 ? 0
                                         : Slot(sizeof(BlendTreeLeafWeight) * capacity) +
                                               3 * Slot(sizeof(float) * capacity) + Slot(sizeof(Vector2f) * capacity));
    return 2 * Slot(sizeof(void*) * motionSets) + perSet * motionSets;
}
} // namespace

void StateMachineInstanceBytes(const StateMachineConstant& c, size_t& hot, size_t& cold)
{
    const uint32_t capacity = StateMachineNodeCapacity(c);
    hot = HotInstanceBytes(c.m_MotionSetCount, capacity, PlainLeafTableCount(c, capacity));
    cold = ColdInstanceBytes(c.m_MotionSetCount, capacity);
}

// Every record of an instance lives in one block, laid out in the order the
// update reads it: one animator's state machine is a single run of memory
// rather than a score of small blocks scattered over the size classes, and
// an update over many animators streams through them.
StateMachineInstance* CreateStateMachineInstance(const StateMachineConstant& c, const ValueArrayConstant* parameters,
                                                 uint8_t* triggersConsumed, Allocator& outer)
{
    size_t hot, cold;
    StateMachineInstanceBytes(c, hot, cold);
    void* block = outer.Allocate(hot + cold, 16);
    if (block == nullptr)
        return nullptr;
    anivex::memory::InPlaceAllocator a(block, hot + cold);
    return CreateStateMachineInstanceIn(c, parameters, triggersConsumed, a, a);
}

namespace
{
// A workspace's mixers, one per motion set, each side with room for
// `capacity` clip inputs.
void BuildStateMachineWorkspace(const StateMachineConstant& c, uint32_t capacity, StateMachineWorkspace& w,
                                Allocator& a)
{
    w.mixerCount = c.m_MotionSetCount;
    if (w.mixerCount != 0)
    {
        w.mixers = static_cast<MotionSetMixer*>(a.Allocate(sizeof(MotionSetMixer) * w.mixerCount, 8));
        for (uint32_t k = 0; k < w.mixerCount; ++k)
        {
            MotionSetMixer* mixer = new (w.mixers + k) MotionSetMixer();
            for (int side = 0; side < 3; ++side)
            {
                StateMixer& sm = mixer->storage[side];
                sm.capacity = capacity;
                if (capacity != 0)
                {
                    sm.inputs = static_cast<StateClipInput*>(
                        a.Allocate(sizeof(StateClipInput) * capacity, kClipInputAlignment));
                    for (uint32_t i = 0; i < capacity; ++i)
                        new (sm.inputs + i) StateClipInput();
                }
                mixer->sides[side] = &sm;
            }
        }
    }
}

// An output's blend tree results and scratches per motion set and the table
// of plain leaves (`plainLeaves`, `plainCount` records, may be null).
void BuildStateMachineOutput(const StateMachineConstant& c, const ValueArrayConstant* parameters,
                             uint8_t* triggersConsumed, uint32_t capacity, PlainLeafRecord* plainLeaves,
                             uint32_t plainCount, StateMachineOutput& o, Allocator& coldAllocator)
{
    o.parameters = parameters;
    o.triggersConsumed = triggersConsumed;
    o.capacity = capacity;
    o.motionSetCount = c.m_MotionSetCount;
    o.args.parameters = parameters;
    if (c.m_MotionSetCount != 0)
    {
        Allocator& cold = coldAllocator;
        o.results = static_cast<BlendTreeResult**>(cold.Allocate(sizeof(void*) * c.m_MotionSetCount, 8));
        o.scratches = static_cast<BlendTreeScratch**>(cold.Allocate(sizeof(void*) * c.m_MotionSetCount, 8));
        o.leafRoom = true;
        for (uint32_t k = 0; k < c.m_MotionSetCount; ++k)
        {
            o.results[k] = CreateBlendTreeResult(capacity, cold);
            o.scratches[k] = CreateBlendTreeScratch(capacity, cold);
            o.leafRoom = o.leafRoom && o.results[k] != nullptr && o.results[k]->capacity > 0 &&
                         o.scratches[k] != nullptr && o.scratches[k]->capacity >= 1;
        }
        for (uint32_t s = 0; o.leafRoom && plainLeaves != nullptr && s < plainCount; ++s)
        {
            const StateConstant& state = *c.m_StateConstantArray[s];
            const BlendTreeConstant* tree = GetStateBlendTree(state, 0);
            if (tree == nullptr || tree->m_NodeArray.count != 1 || tree->m_NodeArray[0]->m_ClipID == 0xFFFFFFFFu ||
                state.m_MirrorParamID != 0 || state.m_CycleOffsetParamID != 0)
                continue;
            o.plainLeafStates |= 1u << s;
            // What the update's general motions compute for such a state,
            // with the same operations in the same order.
            const BlendTreeNodeConstant& leaf = *tree->m_NodeArray[0];
            const bool mirror = state.m_Mirror;
            const float cycleOffset = (mirror ? 0.5f : 0.0f) + std::clamp(state.m_CycleOffset, 0.0f, 1.0f);
            PlainLeafRecord& r = plainLeaves[s];
            r.timeScale = state.m_Speed * (leaf.m_Duration == 0 ? 1.0f : 1.0f / leaf.m_Duration);
            r.cycleOffset = cycleOffset + leaf.m_CycleOffset;
            r.leafDuration = leaf.m_Duration;
            r.clipID = leaf.m_ClipID;
            r.mirror = leaf.m_Mirror != mirror;
        }
        o.plainLeaves = plainLeaves;
    }
}
} // namespace

StateMachineInstance* CreateStateMachineInstanceIn(const StateMachineConstant& c, const ValueArrayConstant* parameters,
                                                   uint8_t* triggersConsumed, Allocator& a, Allocator& coldAllocator)
{
    const uint32_t capacity = StateMachineNodeCapacity(c);
    void* at = a.Allocate(sizeof(StateMachineInstance), 8);
    if (at == nullptr)
        return nullptr;
    StateMachineInstance* inst = new (at) StateMachineInstance();
    StateMachineMemory* m = new (a.Allocate(sizeof(StateMachineMemory), 8)) StateMachineMemory();
    m->m_CurrentStateIndex = c.m_DefaultState;
    m->m_MotionSetCount = c.m_MotionSetCount;
    if (c.m_MotionSetCount != 0)
    {
        float* weights = static_cast<float*>(a.Allocate(sizeof(float) * c.m_MotionSetCount, 4));
        std::fill_n(weights, c.m_MotionSetCount, 0.0f);
        m->m_MotionSetAutoWeightArray.Set(weights);
    }
    inst->memory = m;
    const uint32_t plainCount = PlainLeafTableCount(c, capacity);
    PlainLeafRecord* plainLeaves = nullptr;
    if (plainCount != 0)
    {
        plainLeaves = static_cast<PlainLeafRecord*>(a.Allocate(sizeof(PlainLeafRecord) * plainCount, 4));
        if (plainLeaves != nullptr)
            for (uint32_t s = 0; s < plainCount; ++s)
                new (plainLeaves + s) PlainLeafRecord();
    }
    BuildStateMachineWorkspace(c, capacity, inst->workspace, a);
    // What follows (the blend tree results and scratches) only trees of
    // several nodes read.
    const uint8_t* hotEnd = static_cast<const uint8_t*>(a.Allocate(0, 1));
    inst->hotBytes = hotEnd != nullptr ? uint32_t(hotEnd - reinterpret_cast<const uint8_t*>(inst))
                                       : uint32_t(HotInstanceBytes(c.m_MotionSetCount, capacity, plainCount));
    BuildStateMachineOutput(c, parameters, triggersConsumed, capacity, plainLeaves, plainCount, inst->output,
                            coldAllocator);
    return inst;
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& c, uint32_t capacity, Allocator& a)
{
    void* at = a.Allocate(sizeof(StateMachineWorkspace), 8);
    if (at == nullptr)
        return nullptr;
    StateMachineWorkspace* w = new (at) StateMachineWorkspace();
    BuildStateMachineWorkspace(c, capacity, *w, a);
    return w;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* w, Allocator& a)
{
    if (w == nullptr)
        return;
    for (uint32_t k = 0; w->mixers != nullptr && k < w->mixerCount; ++k)
        for (StateMixer& side : w->mixers[k].storage)
            if (side.inputs != nullptr)
                a.Deallocate(side.inputs);
    if (w->mixers != nullptr)
        a.Deallocate(w->mixers);
    a.Deallocate(w);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& c, uint32_t capacity, Allocator& a)
{
    void* at = a.Allocate(sizeof(StateMachineOutput), 8);
    if (at == nullptr)
        return nullptr;
    StateMachineOutput* o = new (at) StateMachineOutput();
    const uint32_t plainCount = PlainLeafTableCount(c, capacity);
    PlainLeafRecord* plainLeaves = nullptr;
    if (plainCount != 0)
    {
        plainLeaves = static_cast<PlainLeafRecord*>(a.Allocate(sizeof(PlainLeafRecord) * plainCount, 4));
        if (plainLeaves != nullptr)
            for (uint32_t s = 0; s < plainCount; ++s)
                new (plainLeaves + s) PlainLeafRecord();
    }
    BuildStateMachineOutput(c, nullptr, nullptr, capacity, plainLeaves, plainCount, *o, a);
    return o;
}

void DestroyStateMachineOutput(StateMachineOutput* o, Allocator& a)
{
    if (o == nullptr)
        return;
    for (uint32_t k = 0; k < o->motionSetCount; ++k)
    {
        if (o->results != nullptr)
            DestroyBlendTreeResult(o->results[k], a);
        if (o->scratches != nullptr)
            DestroyBlendTreeScratch(o->scratches[k], a);
    }
    if (o->results != nullptr)
        a.Deallocate(o->results);
    if (o->scratches != nullptr)
        a.Deallocate(o->scratches);
    if (o->plainLeaves != nullptr)
        a.Deallocate(const_cast<PlainLeafRecord*>(o->plainLeaves));
    a.Deallocate(o);
}

void DestroyStateMachineInstance(StateMachineInstance* inst, Allocator& a)
{
    // The records inside are plain data carved from the instance's block.
    if (inst != nullptr)
        a.Deallocate(inst);
}

// ---- 2. parameters and conditions

int32_t FindParameter(const ValueArrayConstant* parameters, uint32_t id)
{
    return FindValueIndexByID(parameters, id);
}

namespace
{
struct Param
{
    uint32_t type = kValueNone;
    uint32_t index = 0;
};

bool Lookup(const ValueArrayConstant* parameters, uint32_t id, Param& out)
{
    // The search of FindParameter, with the table decoded once.
    if (parameters == nullptr)
        return false;
    const ValueConstant* table = Elements(parameters->m_ValueArray);
    for (uint32_t i = 0, n = parameters->m_ValueArray.count; i < n; ++i)
        if (table[i].m_ID == id)
        {
            out.type = table[i].m_Type;
            out.index = table[i].m_Index;
            return true;
        }
    return false;
}

// Id 0 means the state has no such parameter, by far the common case: that
// test stays inline and the search is a call.
[[gnu::noinline]] bool FindFloatParam(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id,
                                      float& v)
{
    Param p;
    if (!Lookup(parameters, id, p) || p.type != kValueFloat || p.index >= values.m_FloatValues.count)
        return false;
    v = values.m_FloatValues[p.index];
    return true;
}

[[gnu::noinline]] bool FindBoolParam(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id,
                                     bool& v)
{
    Param p;
    if (!Lookup(parameters, id, p) || (p.type != kValueBool && p.type != kValueTrigger) ||
        p.index >= values.m_BoolValues.count)
        return false;
    v = values.m_BoolValues[p.index];
    return true;
}

inline bool FloatParam(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, float& v)
{
    return id != 0 && FindFloatParam(parameters, values, id, v);
}

inline bool BoolParam(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, bool& v)
{
    return id != 0 && FindBoolParam(parameters, values, id, v);
}
} // namespace

namespace
{
// Inlined into the transition test, which checks a condition or two of every
// transition leaving the current state on every update.
[[gnu::always_inline]] inline bool ConditionHolds(const ConditionConstant& c, const ValueArrayConstant* parameters,
                                                  const ValueArray& values)
{
    const uint32_t mode = c.m_ConditionMode;
    if (!(mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7))
        return false;
    Param p;
    if (!Lookup(parameters, c.m_EventID, p))
        return false;
    const float t = c.m_EventThreshold;
    switch (p.type)
    {
    case kValueInt:
    {
        if (p.index >= values.m_IntValues.count)
            return false;
        const float v = float(Elements(values.m_IntValues)[p.index]);
        switch (mode)
        {
        case kConditionEquals:
            return v == t;
        case kConditionNotEqual:
            return v != t;
        case kConditionGreater:
            return v > t;
        case kConditionLess:
            return v < t;
        default:
            return false;
        }
    }
    case kValueBool:
    case kValueTrigger:
    {
        if (p.index >= values.m_BoolValues.count)
            return false;
        const bool v = Elements(values.m_BoolValues)[p.index];
        return mode == kConditionIf ? v : (mode == kConditionIfNot ? !v : false);
    }
    case kValueFloat:
    {
        if (p.index >= values.m_FloatValues.count)
            return false;
        const float v = Elements(values.m_FloatValues)[p.index];
        return mode == kConditionGreater ? v > t : (mode == kConditionLess ? v < t : false);
    }
    default:
        return false;
    }
}
} // namespace

bool EvaluateCondition(const ConditionConstant& c, const ValueArrayConstant* parameters, const ValueArray& values)
{
    return ConditionHolds(c, parameters, values);
}

void ResetConsumedTriggers(ValueArray& values, uint8_t* consumed)
{
    if (consumed == nullptr)
        return;
    for (uint32_t i = 0; i < values.m_BoolValues.count; ++i)
        if (consumed[i])
        {
            values.m_BoolValues[i] = false;
            consumed[i] = 0;
        }
}

int32_t FindStateIndex(const StateMachineConstant& c, uint32_t id)
{
    for (uint32_t s = 0; s < c.m_StateConstantArray.count; ++s)
    {
        const StateConstant& state = *c.m_StateConstantArray[s];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(s);
    }
    return -1;
}

// ---- 3 to 5: one evaluation

namespace
{
enum Side
{
    kCurrent = 0,
    kNext = 1,
};

// An update starts with no input of a mixer's sides (from `first` on)
// carrying a message, and with the current side playing alone until a
// transition says otherwise.
[[gnu::always_inline]] inline void StartMixerUpdate(MotionSetMixer& mixer, int first)
{
    for (int side = first; side <= kNext; ++side)
    {
        StateMixer& sm = *mixer.sides[side];
        StateClipInput* inputs = sm.inputs;
        const uint32_t n = sm.capacity;
        // Mixers of one input (machines whose states each play one clip)
        // are by far the most common.
        if (n == 1)
            inputs[0].messages = kStateMessageNone;
        else
            for (uint32_t i = 0; i < n; ++i)
                inputs[i].messages = kStateMessageNone;
    }
    mixer.weights[0] = 1;
    mixer.weights[1] = 0;
}

struct TransitionResult
{
    bool found = false;
    float overshoot = 0;
};

struct Evaluation
{
    const StateMachineConstant& c;
    const StateMachineInput& in;
    StateMachineWorkspace& ws;
    StateMachineMemory& m;
    StateMachineOutput& out;
    ValueArray& values;
    float lastOvershoot = 0;
    bool anyExamined = false;
    // Bit k: motion set k (below 32) of the state last given to
    // EvaluateStateMotions has a blend tree.
    uint32_t treeMask = 0;
    // Bit side: this update gave that side's mixer of motion set 0 the single
    // input of weight 1 of a marked state (see plainLeafStates), so the side
    // plays; nothing later in the update lowers that weight.
    uint32_t placedSides = 0;
    // Whether the sender still answers for this controller instance. Only a
    // message can make a script replace the instance, so the answer is asked
    // once per update and again after each message sent.
    bool senderValid = in.sender == nullptr || in.sender->IsAlwaysValid() || in.sender->IsValid();

    const StateConstant& State(int32_t index) const
    {
        return Pointee(Elements(c.m_StateConstantArray)[uint32_t(index)]);
    }
    int32_t StateIndex(Side side) const { return side == kCurrent ? m.m_CurrentStateIndex : m.m_NextStateIndex; }
    StateMixer& Mixer(uint32_t k, Side side) { return *ws.mixers[k].sides[side]; }
    bool SenderInvalid() const { return !senderValid; }
    void Send(uint32_t message, uint32_t fullPathID)
    {
        in.sender->SendStateMachineMessage(message, fullPathID, in.layerIndex);
        senderValid = in.sender->IsAlwaysValid() || in.sender->IsValid();
    }

    float ComputeStateSpeed(const StateConstant& state, Side side)
    {
        float modifier = 1;
        float v;
        if (FloatParam(out.parameters, values, state.m_SpeedParamID, v))
            modifier = v;
        (side == kCurrent ? m.m_CurrentStateSpeedModifier : m.m_NextStateSpeedModifier) = modifier;
        return in.speed * modifier * std::fabs(state.m_Speed);
    }

    // The motions of a state marked in plainLeafStates on a machine of one
    // motion set: the steps below with what the mark decides already decided
    // (no parameter to read, one set, a tree of one clip whose leaf takes the
    // whole weight), in the same order and with the same operations.
    // What depends on the records alone comes from the state's entry in the
    // table of plain leaves.
    [[gnu::always_inline]] float PlainLeafMotions(const StateConstant& state, int32_t stateIndex, Side side)
    {
        // The tree arguments' values are not set here: only a tree's
        // evaluation reads them, and the general motions set them before any.
        const PlainLeafRecord& leaf = out.plainLeaves[uint32_t(stateIndex)];
        treeMask = 1;
        StateMixer& mixer = Mixer(0, side);
        StateClipInput* inputs = mixer.inputs;
        const uint32_t capacity = mixer.capacity;
        if (capacity > 0)
        {
            for (uint32_t i = 1; i < capacity; ++i)
                inputs[i].weight = 0;
            StateClipInput& input = inputs[0];
            input.weight = 1.0f;
            input.timeScale = leaf.timeScale;
            input.mirror = leaf.mirror;
            input.cycleOffset = leaf.cycleOffset;
            input.nameID = state.m_NameID;
            input.pathID = state.m_PathID;
            input.fullPathID = state.m_FullPathID;
            input.tagID = state.m_TagID;
            input.loop = state.m_Loop;
        }
        const float length = leaf.clipID < in.clips.count ? in.clips.lengths[leaf.clipID] : 0.0f;
        const float blendedDuration = std::fabs(length * leaf.leafDuration);
        const float timing = in.timingWeights ? in.timingWeights[0] : 1.0f;
        float duration = 0;
        duration += blendedDuration * timing;
        return duration;
    }

    // kOneSet: the machine drives one motion set (its mixer count is 1),
    // which the caller has checked; the loops over motion sets then run once.
    template <bool kOneSet = false>
    [[gnu::always_inline]] float EvaluateStateMotions(const StateConstant& state, int32_t stateIndex, Side side)
    {
        if constexpr (kOneSet)
        {
            if (uint32_t(stateIndex) < 32 && (out.plainLeafStates >> stateIndex & 1u) != 0)
            {
                placedSides |= 1u << side;
                return PlainLeafMotions(state, stateIndex, side);
            }
            placedSides &= ~(1u << side);
        }
        bool mirror = state.m_Mirror;
        bool b;
        if (BoolParam(out.parameters, values, state.m_MirrorParamID, b))
            mirror = b;
        float cycle = state.m_CycleOffset;
        float f;
        if (FloatParam(out.parameters, values, state.m_CycleOffsetParamID, f))
            cycle = f;
        cycle = std::clamp(cycle, 0.0f, 1.0f);
        const float mirrorOffset = mirror ? 0.5f : 0.0f;
        const float cycleOffset = mirrorOffset + cycle;
        // Read once: the stores into the mixer inputs below could otherwise
        // alias every field of the state record.
        const float speed = state.m_Speed;
        const uint32_t nameID = state.m_NameID, pathID = state.m_PathID, fullPathID = state.m_FullPathID,
                       tagID = state.m_TagID;
        const bool loop = state.m_Loop;
        const float* timingWeights = in.timingWeights;
        const uint32_t sets = std::min(state.m_BlendTreeConstantIndexArray.count, kOneSet ? 1u : ws.mixerCount);
        float duration = 0;
        out.args.values = &values;
        treeMask = 0;
        for (uint32_t k = 0; k < sets; ++k)
        {
            StateMixer& mixer = Mixer(k, side);
            StateClipInput* inputs = mixer.inputs;
            const uint32_t capacity = mixer.capacity;
            for (uint32_t i = 0; i < capacity; ++i)
                inputs[i].weight = 0;
            const BlendTreeConstant* tree = GetStateBlendTree(state, k);
            if (tree == nullptr)
                continue;
            if (k < 32)
                treeMask |= 1u << k;
            auto place = [&](StateClipInput& input, float weight, float reciprocalDuration, bool leafMirror,
                             float leafCycleOffset)
            {
                input.weight = weight;
                input.timeScale = speed * reciprocalDuration;
                input.mirror = leafMirror != mirror;
                input.cycleOffset = cycleOffset + leafCycleOffset;
                input.nameID = nameID;
                input.pathID = pathID;
                input.fullPathID = fullPathID;
                input.tagID = tagID;
                input.loop = loop;
            };
            float blendedDuration;
            // A tree of one clip gives that clip's leaf the whole weight: the
            // leaf goes straight to its input instead of through the result
            // list, which nothing else reads.
            const BlendTreeNodeConstant* single =
                tree->m_NodeArray.count == 1 && out.leafRoom ? tree->m_NodeArray[0].Get() : nullptr;
            if (single != nullptr && single->m_ClipID != 0xFFFFFFFFu)
            {
                if (capacity > 0)
                    place(inputs[0], 1.0f, single->m_Duration == 0 ? 1.0f : 1.0f / single->m_Duration, single->m_Mirror,
                          single->m_CycleOffset);
                const float length = single->m_ClipID < in.clips.count ? in.clips.lengths[single->m_ClipID] : 0.0f;
                blendedDuration = std::fabs(length * single->m_Duration);
            }
            else
            {
                BlendTreeResult& result = *out.results[k];
                EvaluateBlendTree(*tree, out.args, result, *out.scratches[k], in.clips);
                const BlendTreeLeafWeight* entries = result.entries;
                for (uint32_t e = 0; e < result.capacity && entries[e].clipIndex != 0xFFFFFFFFu; ++e)
                {
                    const BlendTreeLeafWeight& leaf = entries[e];
                    if (leaf.leafNumber < 0 || uint32_t(leaf.leafNumber) >= capacity)
                        continue;
                    place(inputs[leaf.leafNumber], leaf.weight, leaf.reciprocalDuration, leaf.mirror, leaf.cycleOffset);
                }
                blendedDuration = result.blendedDuration;
            }
            float w = 1;
            for (uint32_t j = k + 1; j < sets; ++j)
                if (GetStateBlendTree(state, j) != nullptr)
                    w *= 1.0f - (timingWeights ? timingWeights[j] : 0.0f);
            const float timing = timingWeights ? timingWeights[k] : (k == 0 ? 1.0f : 0.0f);
            duration += w * blendedDuration * timing;
        }
        return duration;
    }

    // From the duration of a state's motions (1 when they give none): the
    // state's duration at its speed, stored on its side, and how far its
    // normalized time moves in this update.
    struct StateStep
    {
        float advance;
        float duration;
    };
    [[gnu::always_inline]] StateStep StepState(const StateConstant& state, Side side, float d)
    {
        if (d == 0)
            d = 1;
        if (side == kNext)
            m.m_NextStateBaseDuration = d;
        const float s = ComputeStateSpeed(state, side);
        const float duration = s == 0 ? kInfinity : d / std::fabs(s);
        (side == kCurrent ? m.m_CurrentStateDuration : m.m_NextStateDuration) = duration;
        return StateStep{s * in.deltaTime / d, duration};
    }

    // Inlined where it is called, so each call site knows its side.
    template <bool kOneSet = false>
    [[gnu::always_inline]] void EvaluateState(Side side, uint32_t& maskSlot, bool requestStart)
    {
        const int32_t stateIndex = StateIndex(side);
        const StateConstant& state = State(stateIndex);
        const StateStep step = StepState(state, side, EvaluateStateMotions<kOneSet>(state, stateIndex, side));
        const float advance = step.advance;
        float& T = side == kCurrent ? m.m_CurrentStatePreviousTime : m.m_NextStatePreviousTime;
        LayerStateRequest* request = in.request;
        float newTime;
        if (request != nullptr && m.m_ActiveGotoState && request->stateID == 0)
        {
            newTime = request->normalizedTime + (std::isinf(step.duration) ? 0.0f : request->extraTime / step.duration);
            T = newTime - advance;
            m.m_ActiveGotoState = false;
            request->extraTime = 0;
        }
        else if (request != nullptr && requestStart)
        {
            newTime =
                m.m_NextStatePreviousTime + (std::isinf(step.duration) ? 0.0f : request->extraTime / step.duration);
            T = newTime - advance;
            request->extraTime = 0;
        }
        else
            newTime = T + advance;

        // The time parameter, the previous time and the duration are the same
        // for every input: read them once, before the stores into the inputs.
        float t = newTime;
        bool timed = false;
        {
            float p;
            if (FloatParam(out.parameters, values, state.m_TimeParamID, p))
                t = p, timed = true;
        }
        const float previous = T;
        const float duration = step.duration;
        const bool writeDefaults = state.m_WriteDefaultValues;
        const uint32_t messages = in.firstEvaluation == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate;
        const float* lengths = in.clips.lengths;
        const uint32_t clipCount = in.clips.count;
        const uint32_t sets = std::min(state.m_BlendTreeConstantIndexArray.count, kOneSet ? 1u : ws.mixerCount);
        for (uint32_t k = 0; k < sets; ++k)
        {
            StateMixer& mixer = Mixer(k, side);
            const bool hasTree = k < 32 ? (treeMask >> k & 1u) != 0 : GetStateBlendTree(state, k) != nullptr;
            bool anyPositive = false;
            StateClipInput* inputs = mixer.inputs;
            const uint32_t capacity = hasTree ? mixer.capacity : 0;
            for (uint32_t i = 0; i < capacity; ++i)
            {
                StateClipInput& input = inputs[i];
                if (input.weight == 0 || input.clipIndex == 0xFFFFFFFFu)
                    continue;
                anyPositive |= input.weight > 0;
                if (input.messages == kStateMessageNone && input.weight > 0)
                    input.messages = messages;
                const float length = input.clipIndex < clipCount ? lengths[input.clipIndex] : 0.0f;
                PlaceInputTimes(input, length, t, previous, writeDefaults, newTime, duration, timed);
            }
            SetHoldPose(mixer, !writeDefaults && (!hasTree || !anyPositive));
        }
        if (maskSlot == kStateMessageNone)
            maskSlot = in.firstEvaluation == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate;
        T = newTime;
        ws.ikOnFeet |= state.m_IKOnFeet;
    }

    // An input's times for this update of its state, from the state's
    // normalized times: where its clip is now and was, and what it plays for.
    // `timed`: t is the state's time parameter, whose history the input keeps.
    [[gnu::always_inline]] static void PlaceInputTimes(StateClipInput& input, float length, float t, float previous,
                                                       bool writeDefaults, float newTime, float duration, bool timed)
    {
        if (!timed)
            input.previousTimeParameter = -1;
        else if (t != input.previousTimeParameter)
        {
            input.previousTimeParameter = input.timeParameter;
            input.timeParameter = t;
        }
        input.localTime = t * length;
        input.previousLocalTime = previous * length;
        input.timeWasSet = true;
        input.writeDefaults = writeDefaults;
        input.normalizedTime = newTime;
        input.duration = duration;
    }

    // A side no clip plays, of a state that leaves the defaults alone, holds
    // the pose it had.
    [[gnu::always_inline]] void SetHoldPose(StateMixer& mixer, bool hold)
    {
        if (hold)
        {
            mixer.holdPoseWeight = 1;
            mixer.capturePose = true;
            ws.holdPoseUsed = true;
        }
        else
        {
            mixer.holdPoseWeight = 0;
            ws.holdPoseUsed = false;
        }
    }

    bool IsPlainLeaf(int32_t stateIndex) const
    {
        return uint32_t(stateIndex) < 32 && (out.plainLeafStates >> stateIndex & 1u) != 0;
    }

    // EvaluateState<true> of a state marked in plainLeafStates on a machine
    // of one motion set while no request is pending (m_ActiveGotoState is
    // off and the side is not the destination of a request started in this
    // update): the same stores with the same values, from the same operations
    // in the same order, with what the mark decides already decided. The
    // mark implies mixers of at least one input, and the motions leave input
    // 0 at weight 1 and every other at 0: the time loop has input 0 alone to
    // visit, and only when a clip is bound to it.
    [[gnu::always_inline]] void PlainLeafState(int32_t stateIndex, Side side, uint32_t& maskSlot)
    {
        const StateConstant& state = State(stateIndex);
        placedSides |= 1u << side;
        const StateStep step = StepState(state, side, PlainLeafMotions(state, stateIndex, side));
        const float duration = step.duration;
        float& T = side == kCurrent ? m.m_CurrentStatePreviousTime : m.m_NextStatePreviousTime;
        const float previous = T;
        const float newTime = previous + step.advance;
        float t = newTime;
        bool timed = false;
        {
            float p;
            if (FloatParam(out.parameters, values, state.m_TimeParamID, p))
                t = p, timed = true;
        }
        const bool writeDefaults = state.m_WriteDefaultValues;
        const uint32_t messages = in.firstEvaluation == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate;
        StateMixer& mixer = Mixer(0, side);
        StateClipInput& input = mixer.inputs[0];
        const uint32_t clip = input.clipIndex;
        const bool anyPositive = clip != 0xFFFFFFFFu;
        if (anyPositive)
        {
            if (input.messages == kStateMessageNone)
                input.messages = messages;
            const float length = clip < in.clips.count ? in.clips.lengths[clip] : 0.0f;
            PlaceInputTimes(input, length, t, previous, writeDefaults, newTime, duration, timed);
        }
        SetHoldPose(mixer, !writeDefaults && !anyPositive);
        if (maskSlot == kStateMessageNone)
            maskSlot = messages;
        T = newTime;
        ws.ikOnFeet |= state.m_IKOnFeet;
    }

    void BindStateClips(Side side)
    {
        const StateConstant& state = State(StateIndex(side));
        for (uint32_t k = 0; k < ws.mixerCount; ++k)
        {
            StateMixer& mixer = Mixer(k, side);
            uint32_t slot = 0;
            if (const BlendTreeConstant* tree = GetStateBlendTree(state, k))
                for (uint32_t n = 0; n < tree->m_NodeArray.count && slot < mixer.capacity; ++n)
                    if (tree->m_NodeArray[n]->m_ClipID != 0xFFFFFFFFu)
                        mixer.inputs[slot++].clipIndex = tree->m_NodeArray[n]->m_ClipID;
            for (; slot < mixer.capacity; ++slot)
                mixer.inputs[slot].clipIndex = 0xFFFFFFFFu;
        }
    }

    // HasActiveStateInputs, answered at once for a side this update placed.
    bool Plays(uint32_t k, Side side)
    {
        return (k == 0 && (placedSides >> side & 1u) != 0) || HasActiveStateInputs(k, side);
    }

    // Whether a side of a motion set plays anything: a held pose or an input
    // of non-zero weight.
    bool HasActiveStateInputs(uint32_t k, Side side)
    {
        if (side == kCurrent && m.m_InInterruptedTransition)
            return true;
        const StateMixer& mixer = Mixer(k, side);
        if (mixer.holdPoseWeight != 0)
            return true;
        const StateClipInput* inputs = mixer.inputs;
        for (uint32_t i = 0, n = mixer.capacity; i < n; ++i)
            if (inputs[i].weight != 0)
                return true;
        return false;
    }

    void SetStateClipMessages(uint32_t mask, Side side)
    {
        for (uint32_t k = 0; k < ws.mixerCount; ++k)
        {
            if (side == kCurrent && ws.mixers[k].frozenAtCurrent)
                continue;
            StateMixer& mixer = Mixer(k, side);
            StateClipInput* inputs = mixer.inputs;
            for (uint32_t i = 0, n = mixer.capacity; i < n; ++i)
                inputs[i].messages = inputs[i].weight > 0 ? mask : uint32_t(kStateMessageNone);
        }
    }

    void FinishTransitionRewiring()
    {
        for (uint32_t k = 0; k < ws.mixerCount; ++k)
        {
            MotionSetMixer& mixer = ws.mixers[k];
            std::swap(mixer.sides[0], mixer.sides[1]);
            mixer.frozenAtCurrent = false;
        }
        m.m_CleanAfterTransition = false;
        m.m_InInterruptedTransition = false;
    }

    // ---- transitions

    const BlobPtrArray<TransitionConstant>* ListOf(int32_t source) const
    {
        if (source == -1)
            return &c.m_AnyStateTransitionConstantArray;
        if (source < 0 || uint32_t(source) >= c.m_StateConstantArray.count)
            return nullptr;
        return &State(source).m_TransitionConstantArray;
    }

    const TransitionConstant* GetActiveTransition() const
    {
        if (m.m_TransitionIndex < 0)
            return nullptr;
        const BlobPtrArray<TransitionConstant>* list = ListOf(m.m_TransitionSourceStateIndex);
        if (list == nullptr || uint32_t(m.m_TransitionIndex) >= list->count)
            return nullptr;
        return &Pointee(Elements(*list)[uint32_t(m.m_TransitionIndex)]);
    }

    void EvaluateTransition(const TransitionConstant& t, float now, float prev, TransitionResult& r)
    {
        r.found = t.m_ConditionConstantArray.count > 0;
        r.overshoot = 0;
        if (t.m_HasExitTime)
        {
            r.found = false;
            const float e = t.m_ExitTime;
            if (e > 1)
            {
                if (prev < e && now >= e)
                {
                    r.found = true;
                    r.overshoot = now - e;
                }
            }
            else
            {
                const float ip = std::trunc(prev), in = std::trunc(now);
                if (prev - ip < e && now - ip >= e)
                {
                    r.found = true;
                    r.overshoot = now - ip - e;
                }
                else if (ip != in && prev - in < e && now - in >= e)
                {
                    r.found = true;
                    r.overshoot = now - in - e;
                }
            }
            if (!r.found)
                return;
        }
        else if (t.m_ConditionConstantArray.count == 0)
            return;
        for (uint32_t i = 0; i < t.m_ConditionConstantArray.count; ++i)
        {
            r.found = ConditionHolds(*t.m_ConditionConstantArray[i], out.parameters, values);
            if (!r.found)
                return;
        }
    }

    void ConsumeTransitionTriggers(const BlobPtrArray<ConditionConstant>& conditions)
    {
        for (uint32_t i = 0; i < conditions.count; ++i)
        {
            const ConditionConstant& cond = *conditions[i];
            Param p;
            if (cond.m_ConditionMode == kConditionIf && Lookup(out.parameters, cond.m_EventID, p) &&
                p.type == kValueTrigger && out.triggersConsumed != nullptr && p.index < values.m_BoolValues.count)
                out.triggersConsumed[p.index] = 1;
        }
    }

    int32_t ResolveSelectorDestination(uint32_t destination)
    {
        // Stored loops are refused when the controller loads; the bound keeps
        // data built at run time from spinning as well.
        for (uint32_t steps = 0; steps <= c.m_SelectorStateConstantArray.count; ++steps)
        {
            if (SenderInvalid() || destination == kNoDestination)
                return 0;
            if (destination < kSelectorStateEncoding)
                return int32_t(destination);
            const uint32_t s = destination - kSelectorStateEncoding;
            if (s >= c.m_SelectorStateConstantArray.count)
                return 0;
            const SelectorStateConstant& sel = *c.m_SelectorStateConstantArray[s];
            m.m_TransitionType |= sel.m_IsEntry ? 2u : 4u;
            if (in.sender != nullptr && in.sender->SendsStateMachineMessages())
            {
                Send(sel.m_IsEntry ? kStateMachineMessageEnter : kStateMachineMessageExit, sel.m_FullPathID);
                if (SenderInvalid())
                    return 0;
            }
            const SelectorTransitionConstant* taken = nullptr;
            for (uint32_t t = 0; t < sel.m_TransitionConstantArray.count && taken == nullptr; ++t)
            {
                const SelectorTransitionConstant& st = *sel.m_TransitionConstantArray[t];
                bool hold = true;
                for (uint32_t i = 0; i < st.m_ConditionConstantArray.count && hold; ++i)
                    hold = EvaluateCondition(*st.m_ConditionConstantArray[i], out.parameters, values);
                if (hold)
                    taken = &st;
            }
            if (taken == nullptr)
                return 0;
            ConsumeTransitionTriggers(taken->m_ConditionConstantArray);
            destination = taken->m_Destination;
        }
        return 0;
    }

    bool EvaluateTransitionList(const BlobPtrArray<TransitionConstant>& list, uint32_t count, float now, float prev,
                                int32_t source)
    {
        for (uint32_t i = 0; i < count && i < list.count; ++i)
        {
            const TransitionConstant& t = *list[i];
            TransitionResult r;
            EvaluateTransition(t, now, prev, r);
            anyExamined = true;
            lastOvershoot = r.overshoot;
            if (r.found && t.m_DestinationState == m.m_CurrentStateIndex && !m.m_InTransition &&
                !t.m_CanTransitionToSelf)
                r.found = false;
            if (!r.found)
                continue;
            ConsumeTransitionTriggers(t.m_ConditionConstantArray);
            m.m_InTransition = true;
            m.m_TransitionType = 1;
            m.m_NextStateIndex = ResolveSelectorDestination(t.m_DestinationState);
            if (SenderInvalid())
                return false;
            m.m_TransitionIndex = int32_t(i);
            m.m_TransitionSourceStateIndex = source;
            m.m_TransitionTime = 0;
            m.m_TransitionDuration = t.m_TransitionDuration;
            m.m_TransitionOffset = t.m_TransitionOffset;
            m.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : now;
            m.m_ActiveGotoState = true;
            m.m_FixedTransition = t.m_HasFixedDuration;
            if (in.request != nullptr)
            {
                in.request->stateID = 0;
                in.request->normalizedTime = t.m_TransitionOffset;
                in.request->extraTime =
                    std::isinf(m.m_CurrentStateDuration) ? 0.0f : r.overshoot * m.m_CurrentStateDuration;
            }
            ws.nextMessages = kStateMessagesOnEnter;
            return true;
        }
        return false;
    }

    // Whether EvaluateTransitionList over the list's first `count` would
    // start nothing because every transition waits for no exit time and has
    // a condition that does not hold (or none at all, which never fires):
    // then the search only marks what it examined, as it is marked here. Any
    // other transition, one that may fire, is left to the search itself.
    [[gnu::always_inline]] bool NoneFires(const BlobPtrArray<TransitionConstant>& list, uint32_t count)
    {
        const OffsetPtr<TransitionConstant>* entries = Elements(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            const TransitionConstant& t = Pointee(entries[i]);
            if (t.m_HasExitTime)
                return false;
            const uint32_t n = t.m_ConditionConstantArray.count;
            if (n == 0)
                continue;
            const OffsetPtr<ConditionConstant>* conditions = Elements(t.m_ConditionConstantArray);
            bool all = true;
            for (uint32_t j = 0; j < n && all; ++j)
                all = ConditionHolds(Pointee(conditions[j]), out.parameters, values);
            if (all)
                return false;
        }
        if (count != 0)
        {
            anyExamined = true;
            lastOvershoot = 0;
        }
        return true;
    }

    // Returns whether a transition started.
    bool Search(const TransitionConstant* active, bool wasInTransition, float currentPrev)
    {
        int passes = 2;
        int32_t interruption = active ? active->m_InterruptionSource : kInterruptionNone;
        if (active != nullptr)
        {
            switch (interruption)
            {
            case kInterruptionSource:
            case kInterruptionDestination:
                passes = 2;
                break;
            case kInterruptionSourceThenDestination:
            case kInterruptionDestinationThenSource:
                passes = 3;
                break;
            default:
                // No interruption source: nothing cuts in, not even the
                // any-state list, and nothing is examined.
                return false;
            }
        }
        const int kind = m.m_TransitionSourceStateIndex == -1
                             ? 0
                             : (m.m_TransitionSourceStateIndex == int32_t(m.m_CurrentStateIndex) ? 1 : 2);
        int limit = -1; // none
        if (active != nullptr)
        {
            if (kind == 0)
                limit = 0;
            else if (interruption == kInterruptionSource)
                limit = kind == 1 ? 1 : -1;
            else if (interruption == kInterruptionDestination)
                limit = kind == 2 ? 1 : -1;
            else if (interruption == kInterruptionSourceThenDestination)
                limit = kind == 1 ? 1 : 2;
            else if (interruption == kInterruptionDestinationThenSource)
                limit = kind == 2 ? 1 : 2;
        }
        bool started = false;
        for (int p = 0; p < passes && !started && !m.m_InDynamicTransition; ++p)
        {
            Side side = kCurrent;
            int32_t source = m.m_CurrentStateIndex;
            if (p == 0)
                source = -1;
            else if (active != nullptr)
            {
                const bool next = (interruption == kInterruptionDestination) ||
                                  (interruption == kInterruptionSourceThenDestination && p == 2) ||
                                  (interruption == kInterruptionDestinationThenSource && p == 1);
                if (next)
                {
                    side = kNext;
                    source = m.m_NextStateIndex;
                }
            }
            const BlobPtrArray<TransitionConstant>* list = ListOf(source);
            if (list == nullptr)
                continue;
            uint32_t count = list->count;
            if (wasInTransition && active != nullptr && active->m_OrderedInterruption && limit >= 0)
            {
                if (p > limit)
                    count = 0;
                else if (p == limit && kind != 2)
                    count = uint32_t(std::max(m.m_TransitionIndex, 0));
            }
            // An empty list (the any-state list of most machines) examines
            // nothing and starts nothing.
            if (count == 0 || list->count == 0)
            {
                if (SenderInvalid())
                    return started;
                continue;
            }
            float now, prev;
            if (side == kNext)
            {
                now = m.m_NextStatePreviousTime;
                prev = now - in.deltaTime * in.speed / m.m_NextStateDuration;
            }
            else
            {
                now = m.m_CurrentStatePreviousTime;
                prev = currentPrev;
            }
            started = EvaluateTransitionList(*list, count, now, prev, source);
            if (SenderInvalid())
                return started;
            ws.interruptedThisUpdate = started && wasInTransition;
        }
        return started;
    }

    // `started`: a transition started in this update, from the search or
    // from a request (`requested`); one the search fired takes no step in
    // that update, a requested one does.
    template <bool kOneSet = false>
    void Progress(bool started, const TransitionConstant* active, bool requested = false)
    {
        if (started)
            BindStateClips(kNext);
        const bool fixed = m.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
        float unit = fixed ? 1.0f : m.m_CurrentStateDuration;
        if (unit == 0)
            unit = 1;
        const float step = started && !requested ? 0.0f : in.deltaTime * in.speed / unit;
        const float overshoot = anyExamined ? lastOvershoot : 0.0f;
        const float scale = fixed ? (std::isinf(m.m_CurrentStateDuration) ? 1.0f : m.m_CurrentStateDuration) : 1.0f;
        if (m.m_TransitionDuration == 0)
            m.m_TransitionTime += 1;
        else
            m.m_TransitionTime += (step + overshoot * scale) / m.m_TransitionDuration;
        EvaluateState<kOneSet>(kNext, ws.nextMessages, started && m.m_InDynamicTransition);
        if (started)
            SetStateClipMessages(kStateMessagesOnEnter, kNext);
        const float t = std::clamp(m.m_TransitionTime, 0.0f, 1.0f);
        for (uint32_t k = 0; k < ws.mixerCount; ++k)
        {
            const bool cur = Plays(k, kCurrent);
            const bool nxt = Plays(k, kNext);
            float nextWeight = t;
            if (cur && !nxt)
            {
                if (k < m.m_MotionSetCount)
                    m.m_MotionSetAutoWeightArray[k] = 1 - t;
                nextWeight = 0;
            }
            else if (!cur && nxt)
            {
                if (k < m.m_MotionSetCount)
                    m.m_MotionSetAutoWeightArray[k] = t;
                nextWeight = 1;
            }
            ws.mixers[k].weights[0] = 1 - nextWeight;
            ws.mixers[k].weights[1] = nextWeight;
        }
        if (m.m_TransitionTime >= 1)
            CompleteTransition();
    }

    // The transition's progress reached 1: the next state becomes the
    // current one, and the mixers are rewired at the start of the next update.
    void CompleteTransition()
    {
        ws.transitionFinishedThisUpdate = true;
        m.m_ExitStateIndex = m.m_CurrentStateIndex;
        m.m_ExitStatePreviousTime = m.m_CurrentStatePreviousTime;
        m.m_ExitStateDuration = m.m_CurrentStateDuration;
        m.m_ExitStateSpeedModifier = m.m_CurrentStateSpeedModifier;
        ws.currentMessages = kStateMessagesOnExit;
        SetStateClipMessages(kStateMessagesOnExit, kCurrent);
        m.m_InTransition = m.m_InDynamicTransition = false;
        m.m_TransitionTime = 0;
        m.m_TransitionIndex = m.m_TransitionSourceStateIndex = -1;
        m.m_TransitionOffset = 0;
        m.m_CurrentStateIndex = m.m_NextStateIndex;
        m.m_CurrentStatePreviousTime = m.m_NextStatePreviousTime;
        m.m_CurrentStateDuration = m.m_NextStateDuration;
        m.m_CurrentStateSpeedModifier = m.m_NextStateSpeedModifier;
        m.m_CleanAfterTransition = true;
    }

    void AutoWeights()
    {
        float* autoWeights = m.m_MotionSetAutoWeightArray.Get();
        for (uint32_t k = 0, n = std::min(m.m_MotionSetCount, ws.mixerCount); k < n; ++k)
            autoWeights[k] = Plays(k, kCurrent) ? 1.0f : 0.0f;
    }

    // The update of a machine that plays one state, outside any transition
    // and with no request pending, and drives one motion set: most machines
    // on most updates. It takes the steps of Run in the same order with what
    // that condition decides already decided: no interrupted side, no
    // request to take, no active transition (so the search is the any-state
    // list and then the current state's list, unlimited), and one mixer
    // whose current side is a state mixer. The update after a transition
    // completed, which was not interrupted, rewires the mixer first.
    bool PlayingOneSet() const
    {
        return ws.mixerCount == 1 && RoadFlags() == kNoFlag && m.m_TransitionIndex < 0 &&
               !ws.mixers[0].frozenAtCurrent && c.m_StateConstantArray.count != 0;
    }

    // The four flags both short roads test, which sit side by side in the
    // memory record (each a byte of 0 or 1), read as one word: the playing
    // road wants them all clear, the transition road only m_InTransition set.
    struct FlagBytes
    {
        bool inInterruptedTransition, inTransition, inDynamicTransition, activeGotoState;
    };
    static_assert(offsetof(StateMachineMemory, m_InTransition) ==
                      offsetof(StateMachineMemory, m_InInterruptedTransition) + 1 &&
                  offsetof(StateMachineMemory, m_InDynamicTransition) ==
                      offsetof(StateMachineMemory, m_InInterruptedTransition) + 2 &&
                  offsetof(StateMachineMemory, m_ActiveGotoState) ==
                      offsetof(StateMachineMemory, m_InInterruptedTransition) + 3);
    static constexpr uint32_t kNoFlag = std::bit_cast<uint32_t>(FlagBytes{false, false, false, false});
    static constexpr uint32_t kInTransitionOnly = std::bit_cast<uint32_t>(FlagBytes{false, true, false, false});
    uint32_t RoadFlags() const
    {
        uint32_t word;
        std::memcpy(
            &word, reinterpret_cast<const unsigned char*>(&m) + offsetof(StateMachineMemory, m_InInterruptedTransition),
            sizeof word);
        return word;
    }

    [[gnu::always_inline]] void RunPlayingOneSet()
    {
        ws.interruptedThisUpdate = false;
        ws.transitionFinishedThisUpdate = false;
        ws.currentMessages = ws.nextMessages = ws.interruptedMessages = kStateMessageNone;
        StartMixerUpdate(ws.mixers[0], kCurrent);
        if (m.m_CleanAfterTransition)
            FinishTransitionRewiring();
        if (!HasActiveStateInputs(0, kCurrent))
            BindStateClips(kCurrent);
        const float prev = m.m_CurrentStatePreviousTime;
        const int32_t current = m.m_CurrentStateIndex;
        const StateConstant* plain = nullptr;
        if (IsPlainLeaf(current))
        {
            plain = &State(current);
            PlainLeafState(current, kCurrent, ws.currentMessages);
            if (m.m_MotionSetCount != 0)
                m.m_MotionSetAutoWeightArray[0] = 1.0f;
        }
        else
        {
            EvaluateState<true>(kCurrent, ws.currentMessages, false);
            if (m.m_MotionSetCount != 0)
                m.m_MotionSetAutoWeightArray[0] = Plays(0, kCurrent) ? 1.0f : 0.0f;
        }
        if (in.sender == nullptr)
            return;
        // The search without an active transition: the any-state list, then
        // the current state's, each as a whole. Nothing in the first changes
        // the current state.
        bool started = false;
        const BlobPtrArray<TransitionConstant>& any = c.m_AnyStateTransitionConstantArray;
        if (any.count != 0 && !NoneFires(any, any.count))
            started = EvaluateTransitionList(any, any.count, m.m_CurrentStatePreviousTime, prev, -1);
        if (SenderInvalid())
            return;
        if (!started && !m.m_InDynamicTransition)
        {
            if (const BlobPtrArray<TransitionConstant>* list =
                    plain != nullptr ? &plain->m_TransitionConstantArray : ListOf(current);
                list != nullptr && list->count != 0 && !NoneFires(*list, list->count))
            {
                started = EvaluateTransitionList(*list, list->count, m.m_CurrentStatePreviousTime, prev, current);
                if (SenderInvalid())
                    return;
            }
        }
        if (m.m_InTransition)
            Progress<true>(started, nullptr);
    }

    // The running transition of a machine of one motion set between two
    // states marked in plainLeafStates, when nothing may cut in: it names no
    // interruption source (so the search examines nothing, not even the
    // any-state list), no request is pending or running, and nothing was
    // interrupted. Null when the update is not of that kind.
    const TransitionConstant* PlainTransitionOneSet() const
    {
        if (ws.mixerCount != 1 || RoadFlags() != kInTransitionOnly || m.m_CleanAfterTransition ||
            ws.mixers[0].frozenAtCurrent || in.sender == nullptr || !IsPlainLeaf(m.m_CurrentStateIndex) ||
            !IsPlainLeaf(m.m_NextStateIndex))
            return nullptr;
        const TransitionConstant* active = GetActiveTransition();
        // The sources the search makes passes for; any other value names none.
        if (active == nullptr || uint32_t(active->m_InterruptionSource - kInterruptionSource) < 4u)
            return nullptr;
        return active;
    }

    // That update: the steps of RunAny and Progress in the same order, with
    // what the condition decides already decided. The state marks imply the
    // machine has states, and each side's state places its own input, so
    // both sides play and the mixer takes the clamped progress as it is.
    [[gnu::always_inline]] void RunPlainTransition(const TransitionConstant& active)
    {
        ws.interruptedThisUpdate = false;
        ws.transitionFinishedThisUpdate = false;
        ws.currentMessages = ws.nextMessages = ws.interruptedMessages = kStateMessageNone;
        MotionSetMixer& mixer = ws.mixers[0];
        StartMixerUpdate(mixer, kCurrent);
        if (!HasActiveStateInputs(0, kCurrent))
            BindStateClips(kCurrent);
        PlainLeafState(m.m_CurrentStateIndex, kCurrent, ws.currentMessages);
        m.m_InterruptedStateIndex = m.m_NextStateIndex;
        m.m_InterruptedStatePreviousTime = m.m_NextStatePreviousTime;
        m.m_InterruptedStateDuration = m.m_NextStateDuration;
        m.m_InterruptedStateSpeedModifier = m.m_NextStateSpeedModifier;
        if (m.m_MotionSetCount != 0)
            m.m_MotionSetAutoWeightArray[0] = 1.0f;
        // The search would examine nothing and start nothing.
        if (SenderInvalid())
            return;
        // The progress of a transition that did not start in this update,
        // with no overshoot since nothing was examined.
        const bool fixed = m.m_FixedTransition || active.m_HasFixedDuration;
        float unit = fixed ? 1.0f : m.m_CurrentStateDuration;
        if (unit == 0)
            unit = 1;
        const float step = in.deltaTime * in.speed / unit;
        const float overshoot = 0.0f;
        const float scale = fixed ? (std::isinf(m.m_CurrentStateDuration) ? 1.0f : m.m_CurrentStateDuration) : 1.0f;
        if (m.m_TransitionDuration == 0)
            m.m_TransitionTime += 1;
        else
            m.m_TransitionTime += (step + overshoot * scale) / m.m_TransitionDuration;
        PlainLeafState(m.m_NextStateIndex, kNext, ws.nextMessages);
        const float t = std::clamp(m.m_TransitionTime, 0.0f, 1.0f);
        mixer.weights[0] = 1 - t;
        mixer.weights[1] = t;
        if (m.m_TransitionTime >= 1)
            CompleteTransition();
    }

    void Run()
    {
        // Raised again by the states this update evaluates.
        ws.ikOnFeet = false;
        if (PlayingOneSet())
            RunPlayingOneSet();
        else if (const TransitionConstant* active = PlainTransitionOneSet())
            RunPlainTransition(*active);
        else if (ws.mixerCount == 1)
            RunAny<true>();
        else
            RunAny<false>();
    }

    // Any update, in the order of its steps; kOneSet as for EvaluateState.
    template <bool kOneSet> [[gnu::noinline]] void RunAny()
    {
        ws.interruptedThisUpdate = false;
        if (c.m_StateConstantArray.count == 0)
        {
            for (uint32_t k = 0; k < m.m_MotionSetCount; ++k)
                m.m_MotionSetAutoWeightArray[k] = 0;
            return;
        }
        ws.transitionFinishedThisUpdate = false;
        ws.currentMessages = ws.nextMessages = ws.interruptedMessages = kStateMessageNone;
        // No input of either side carries a message until this update gives one.
        MotionSetMixer* mixers = ws.mixers;
        const uint32_t mixerCount = ws.mixerCount;
        // The current side plays alone until a transition says otherwise;
        // nothing below reads these weights before the update sets them.
        for (uint32_t k = 0; k < mixerCount; ++k)
            StartMixerUpdate(mixers[k], mixers[k].frozenAtCurrent ? kNext : kCurrent);
        if (m.m_CleanAfterTransition)
            FinishTransitionRewiring();
        if (ws.mixerCount > 0 && !HasActiveStateInputs(0, kCurrent))
            BindStateClips(kCurrent);
        const float prev = m.m_CurrentStatePreviousTime;
        if (m.m_InInterruptedTransition)
        {
            const float s = ComputeStateSpeed(State(m.m_CurrentStateIndex), kCurrent);
            m.m_CurrentStateDuration = s == 0 ? kInfinity : m.m_NextStateBaseDuration / std::fabs(s);
            ws.currentMessages = kStateMessagesOnUpdate;
        }
        else
            EvaluateState<kOneSet>(kCurrent, ws.currentMessages, false);
        const bool wasInTransition = m.m_InTransition;
        if (m.m_InTransition)
        {
            m.m_InterruptedStateIndex = m.m_NextStateIndex;
            m.m_InterruptedStatePreviousTime = m.m_NextStatePreviousTime;
            m.m_InterruptedStateDuration = m.m_NextStateDuration;
            m.m_InterruptedStateSpeedModifier = m.m_NextStateSpeedModifier;
        }
        AutoWeights();
        const TransitionConstant* active = GetActiveTransition();
        bool started = false, requested = false;
        if (m.m_ActiveGotoState && in.request != nullptr && in.request->stateID != 0)
        {
            const int32_t target = FindStateIndex(c, in.request->stateID);
            if (target >= 0)
            {
                m.m_ActiveGotoState = false;
                m.m_InTransition = m.m_InDynamicTransition = true;
                m.m_NextStateIndex = target;
                m.m_TransitionIndex = m.m_TransitionSourceStateIndex = -1;
                m.m_TransitionDuration = in.request->transitionDuration;
                m.m_TransitionOffset = in.request->normalizedTime;
                m.m_TransitionStartTime = m.m_CurrentStatePreviousTime;
                m.m_TransitionTime = in.request->transitionTime;
                m.m_FixedTransition = in.request->fixedDuration;
                m.m_NextStatePreviousTime = in.request->normalizedTime + in.request->transitionTime;
                ws.interruptedThisUpdate = wasInTransition;
                ws.nextMessages = kStateMessagesOnEnter;
                started = requested = true;
            }
        }
        if (in.sender == nullptr)
            return;
        if (!started && !m.m_InDynamicTransition)
        {
            started = Search(active, wasInTransition, prev);
            if (SenderInvalid())
                return;
        }
        if (ws.interruptedThisUpdate)
        {
            ws.interruptedMessages = kStateMessagesOnExit;
            if (!m.m_InInterruptedTransition)
            {
                for (uint32_t k = 0; k < ws.mixerCount; ++k)
                {
                    MotionSetMixer& mixer = ws.mixers[k];
                    std::swap(mixer.sides[0], mixer.sides[2]);
                    mixer.frozenAtCurrent = true;
                }
                m.m_InInterruptedTransition = true;
            }
            for (uint32_t k = 0; k < ws.mixerCount; ++k)
                ws.mixers[k].captureFrozenPose = true;
        }
        if (m.m_InTransition)
            Progress<kOneSet>(started, requested ? nullptr : active, requested);
    }
};
} // namespace

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineWorkspace& workspace, StateMachineMemory& memory, StateMachineOutput& output)
{
    if (input.values == nullptr)
        return;
    Evaluation e{constant, input, workspace, memory, output, *input.values};
    e.Run();
}

void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineWorkspace& workspace, StateMachineMemory& memory, StateMachineOutput& output)
{
    if (input.values == nullptr || constant.m_StateConstantArray.count == 0)
        return;
    StateMachineInput initial = input;
    initial.deltaTime = 0;
    initial.speed = 1;
    Evaluation e{constant, initial, workspace, memory, output, *input.values};
    e.BindStateClips(kCurrent);
    e.EvaluateState(kCurrent, workspace.currentMessages, false);
    e.AutoWeights();
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineInstance& instance)
{
    if (instance.memory != nullptr)
        EvaluateStateMachine(constant, input, instance.workspace, *instance.memory, instance.output);
}

void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineInstance& instance)
{
    if (instance.memory != nullptr)
        InitializeStateMachine(constant, input, instance.workspace, *instance.memory, instance.output);
}

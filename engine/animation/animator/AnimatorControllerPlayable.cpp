// Sections: the state mixers' walks and the pose helpers, the controllers'
// shared clip records, parameters driven by curves, the mixers' value
// records, layer poses, binding and masks, clip values and root motion,
// state machine behaviours and start-up, carrying play over and rebinding,
// layer state queries, parameters, and the layers' evaluation with their
// event windows and root motion.
#include "engine/animation/animator/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "engine/animation/avatar/ClipHumanPose.h"
#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/ValueArrayBlend.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/ChangeEpoch.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/serialize/CloneObject.h"

namespace
{
template <class Fn> [[gnu::always_inline]] inline bool WalkSide(const StateMixer& sm, float sideWeight, Fn& fn)
{
    for (uint32_t i = 0; i < sm.capacity; ++i)
    {
        if (!(sm.inputs[i].weight > 0))
            continue;
        if constexpr (std::is_same_v<decltype(fn(sm.inputs[i], 1.0f)), bool>)
        {
            if (!fn(sm.inputs[i], sideWeight * sm.inputs[i].weight))
                return false;
        }
        else
        {
            fn(sm.inputs[i], sideWeight * sm.inputs[i].weight);
        }
    }
    return true;
}

// Calls fn(input, weight) for each clip input a motion mixer weights, with
// its weight in the blend. A frozen pose has no clip to sample: the pose
// itself is mixed in by the layer's sampling, and the next side keeps its
// own weight; with kNextTakesFrozenShare the next side takes the frozen
// pose's share as well (the root motion, when no motion of the frozen pose
// was kept). An fn that returns false ends the walk, and the walk then returns
// false. The two sides are taken one after the other, the frozen flag read
// once for both.
template <bool kNextTakesFrozenShare = false, class Fn>
[[gnu::always_inline]] inline bool ForEachWeightedInput(const MotionSetMixer& mixer, Fn&& fn)
{
    const bool frozen = mixer.frozenAtCurrent;
    // A side is left out at a weight not above 0 alone (a NaN is walked).
    if (!frozen && !(mixer.weights[0] <= 0) && !WalkSide(*mixer.sides[0], mixer.weights[0], fn))
        return false;
    const float nextWeight = frozen && kNextTakesFrozenShare ? 1.0f : mixer.weights[1];
    return nextWeight <= 0 || WalkSide(*mixer.sides[1], nextWeight, fn);
}

// Moves whenever a playable takes a binding set, so that no two takings share
// a stamp (see AnimatorControllerPlayable::GetBindingStamp).
ChangeEpoch s_BindingStamps;

// Whether the pose has every slot (and mark) of the set already.
[[gnu::always_inline]] inline bool SizedFor(const AnimatorPose& pose, const ClipBindingSet& set)
{
    return pose.positions.size() == size_t(set.positionCount) && pose.rotations.size() == size_t(set.rotationCount) &&
           pose.scales.size() == size_t(set.scaleCount) && pose.floats.size() == size_t(set.floatBindingCount) &&
           pose.positionSet.size() == pose.positions.size() && pose.rotationSet.size() == pose.rotations.size() &&
           pose.scaleSet.size() == pose.scales.size() && pose.floatSet.size() == pose.floats.size();
}

void ResizePose(AnimatorPose& pose, const ClipBindingSet& set)
{
    pose.positions.resize(size_t(set.positionCount));
    pose.rotations.resize(size_t(set.rotationCount));
    pose.scales.resize(size_t(set.scaleCount));
    pose.floats.resize(size_t(set.floatBindingCount));
    // Same sizes every frame: clear the marks in place.
    auto clear = [](std::vector<uint8_t>& set, size_t n)
    {
        if (set.size() != n)
            set.resize(n);
        if (n != 0)
            std::memset(set.data(), 0, n);
    };
    clear(pose.positionSet, pose.positions.size());
    clear(pose.rotationSet, pose.rotations.size());
    clear(pose.scaleSet, pose.scales.size());
    clear(pose.floatSet, pose.floats.size());
}

// The binding set's values as one value table: its positions, rotations,
// scales, floats and object references in slot order (a clip's maps index
// exactly these).
ValueArrayConstant* CreateSlotLayout(const ClipBindingSet& set, anivex::memory::Allocator& allocator)
{
    const struct
    {
        uint32_t type;
        int64_t count;
    } kinds[] = {{kValuePosition, set.positionCount},
                 {kValueQuaternion, set.rotationCount},
                 {kValueScale, set.scaleCount},
                 {kValueFloat, set.floatBindingCount},
                 {kValueInt, set.pptrBindingCount}};
    uint32_t total = 0;
    for (const auto& k : kinds)
        total += uint32_t(std::max<int64_t>(k.count, 0));
    ValueArrayConstant* layout = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    if (total == 0)
        return layout;
    ValueConstant* entries = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * total, 4));
    uint32_t at = 0;
    for (const auto& k : kinds)
        for (uint32_t i = 0; i < uint32_t(std::max<int64_t>(k.count, 0)); ++i)
            new (entries + at++) ValueConstant{0, k.type, i};
    layout->m_ValueArray.data.Set(entries);
    layout->m_ValueArray.count = total;
    return layout;
}

// The values and marks a layer keeps of a mixer's result: the four kinds a
// pose has, copied into records of the same layout (object references are
// left undefined, as in a pose).
void KeepValues(const ValueArray& values, const ValueArrayMask& mask, ValueArray& to, ValueArrayMask& toMask)
{
    auto copy = [](const auto& from, auto& into)
    {
        const uint32_t n = std::min(from.count, into.count);
        if (n != 0)
            std::memcpy(into.begin(), from.begin(), sizeof(*from.begin()) * n);
    };
    copy(values.m_PositionValues, to.m_PositionValues);
    copy(values.m_QuaternionValues, to.m_QuaternionValues);
    copy(values.m_ScaleValues, to.m_ScaleValues);
    copy(values.m_FloatValues, to.m_FloatValues);
    copy(mask.m_PositionValues, toMask.m_PositionValues);
    copy(mask.m_QuaternionValues, toMask.m_QuaternionValues);
    copy(mask.m_ScaleValues, toMask.m_ScaleValues);
    copy(mask.m_FloatValues, toMask.m_FloatValues);
}

// The defined values into a pose of the set's slots, marked; the others
// unmarked.
void ValuesToPose(const ValueArray& values, const ValueArrayMask& mask, const ClipBindingSet& set, AnimatorPose& pose)
{
    const bool sized = SizedFor(pose, set);
    if (!sized)
        ResizePose(pose, set);
    // A pose of the set's sizes has every mark written here (the resize
    // cleared them otherwise).
    auto kind =
        [sized](const auto& from, const BlobArray<bool>& defined, auto& to, std::vector<uint8_t>& set, auto convert)
    {
        const size_t n = std::min({size_t(from.count), size_t(defined.count), to.size()});
        // Addresses taken once: the marks' bytes may alias anything.
        const auto* values = from.begin();
        const bool* has = defined.begin();
        auto* into = to.data();
        uint8_t* marks = set.data();
        for (size_t i = 0; i < n; ++i)
        {
            if (has[i])
                into[i] = convert(values[i]);
            marks[i] = has[i] ? 1 : 0;
        }
        if (sized)
            std::fill(set.begin() + std::ptrdiff_t(n), set.end(), uint8_t(0));
    };
    auto vector = [](const float3& v) { return Vector3f(v.x, v.y, v.z); };
    kind(values.m_PositionValues, mask.m_PositionValues, pose.positions, pose.positionSet, vector);
    kind(values.m_QuaternionValues, mask.m_QuaternionValues, pose.rotations, pose.rotationSet,
         [](const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); });
    kind(values.m_ScaleValues, mask.m_ScaleValues, pose.scales, pose.scaleSet, vector);
    kind(values.m_FloatValues, mask.m_FloatValues, pose.floats, pose.floatSet, [](float f) { return f; });
}
} // namespace

ValueArrayConstant* CreateBindingSetValueLayout(const ClipBindingSet& set, anivex::memory::Allocator& allocator)
{
    return CreateSlotLayout(set, allocator);
}

void BindingSetValuesToPose(const ValueArray& values, const ValueArrayMask& mask, const ClipBindingSet& set,
                            AnimatorPose& pose)
{
    ValuesToPose(values, mask, set, pose);
}

namespace
{
// What a clip's entry of SharedControllerClips::coversAllSlots says of it.
enum : uint8_t
{
    kCoversAllSlots = 1,
};
} // namespace

// What every playable of one list of clips reads of them: made for the first
// playable, shared by the others while the clips' data stays as it was made
// from (a thousand animators of one controller then read one binding set,
// which stays in the cache, instead of a thousand copies of it). Made, taken
// and let go on the main thread, as the controller is set.
struct SharedControllerClips
{
    int32_t users = 0;
    uint64_t clipGeneration = 0;
    dynamic_array<AnimationClip*> clips = dynamic_array<AnimationClip*>(kMemAnimation);
    dynamic_array<float> lengths = dynamic_array<float>(kMemAnimation);
    // Per clip, whether it gives a value for every slot of every kind
    // (kCoversAllSlots).
    dynamic_array<uint8_t> coversAllSlots = dynamic_array<uint8_t>(kMemAnimation);
    anivex::memory::AnivexAllocator allocator{kMemAnimation};
    ClipBindingSet* set = nullptr;
};

namespace
{
dynamic_array<SharedControllerClips*>& SharedClipRecords()
{
    static dynamic_array<SharedControllerClips*> s_Records(kMemAnimation);
    return s_Records;
}

// kCoversAllSlots when clip `ci` of `instance`, whose map in the set is
// `mapIndex`, gives a value for every slot of every kind (its output has
// every index its map names).
uint8_t CoversAllSlots(const ClipBindingSet* set, uint32_t mapIndex, const ControllerInstance& instance, uint32_t ci)
{
    const ClipOutput* output = ci < instance.clipCount ? instance.clipOutputs[ci] : nullptr;
    const ClipBindingMap* map = set != nullptr ? &set->maps->maps[mapIndex] : nullptr;
    bool all = map != nullptr && map->floatMap != nullptr && output != nullptr;
    for (int64_t s = 0; all && s < set->floatBindingCount; ++s)
        all = map->floatMap[s] >= 0 && map->floatMap[s] < output->count;
    // The same test as the readers' for each slot of the other kinds.
    const int32_t count = output != nullptr ? output->count : 0;
    bool every = map != nullptr && output != nullptr && (all || set->floatBindingCount == 0);
    for (int32_t s = 0; every && s < set->positionCount; ++s)
        every = map->positionMap != nullptr && map->positionMap[s] >= 0 && map->positionMap[s] + 2 < count;
    for (int32_t s = 0; every && s < set->scaleCount; ++s)
        every = map->scaleMap != nullptr && map->scaleMap[s] >= 0 && map->scaleMap[s] + 2 < count;
    for (int32_t s = 0; every && s < set->rotationCount; ++s)
        every = (map->quaternionMap != nullptr && map->quaternionMap[s] >= 0 && map->quaternionMap[s] + 3 < count) ||
                (map->eulerMap != nullptr && map->eulerMap[s] >= 0 && map->eulerMap[s] + 2 < count);
    return uint8_t(every ? kCoversAllSlots : 0);
}

// The record of these clips, made now when no live one matches; `instance`
// gives the clips' output sizes.
SharedControllerClips* AcquireSharedClips(const dynamic_array<AnimationClip*>& clips,
                                          const ControllerInstance& instance)
{
    const uint64_t generation = AnimationClip::GetDataGeneration();
    dynamic_array<SharedControllerClips*>& records = SharedClipRecords();
    for (SharedControllerClips* r : records)
        if (r->clipGeneration == generation && r->clips.size() == clips.size() &&
            std::equal(clips.begin(), clips.end(), r->clips.begin()))
        {
            ++r->users;
            return r;
        }
    SharedControllerClips* r = NewWithLabel(SharedControllerClips, kMemAnimation);
    r->users = 1;
    r->clipGeneration = generation;
    r->clips.assign(clips.begin(), clips.end());
    for (AnimationClip* clip : clips)
        r->lengths.push_back(clip ? clip->GetLength() : 0.0f);
    r->set = CreateClipBindingSet(r->clips.data(), uint32_t(r->clips.size()), r->allocator);
    for (uint32_t ci = 0; ci < clips.size(); ++ci)
        r->coversAllSlots.push_back(CoversAllSlots(r->set, ci, instance, ci));
    records.push_back(r);
    return r;
}

void ReleaseSharedClips(SharedControllerClips* r)
{
    if (r == nullptr || --r->users > 0)
        return;
    dynamic_array<SharedControllerClips*>& records = SharedClipRecords();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] == r)
        {
            records.erase(records.begin() + i);
            break;
        }
    DestroyClipBindingSet(r->set, r->allocator);
    DeleteWithLabel(r, kMemAnimation);
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : AnimationPlayable(nullptr)
{
    DeclarePlainWalk<AnimatorControllerPlayable>(m_MultiThreaded);
}

bool AnimatorControllerPlayable::HasNoScriptCallbacks() const
{
    return AnimationPlayable::HasNoScriptCallbacks() && m_MultiThreaded;
}

ScriptingClassPtr AnimatorControllerPlayable::GetPlayableClass() const
{
    // Scripts test a handle's playable type against their wrapper's class, so
    // a controller playable answers with that class while scripts run.
    if (ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage)
        if (ScriptingClassPtr klass =
                ScriptingClassFromName(image, "OrvexEngine.Animations", "AnimatorControllerPlayable"))
            return klass;
    return Playable::GetPlayableClass();
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    Release();
}

void AnimatorControllerPlayable::Release()
{
    DestroyStateMachineBehaviours();
    DestroyControllerInstance(m_Instance, m_Allocator);
    m_Instance = nullptr;
    m_Values = nullptr;
    m_MachineOwners.clear();
    m_TimingWeights.clear();
    m_TimingOffsets.clear();
    DestroyMixValues();
    ReleaseSharedClips(m_Shared);
    m_Shared = nullptr;
    m_LayerHumanPoses.clear();
    m_BindingSet = nullptr;
    m_MapOffset = 0;
    m_BindingStamp = 0;
    m_Constant = nullptr;
    m_Clips = nullptr;
    m_ClipLengths = nullptr;
    m_CoversAllSlots = nullptr;
    m_ClipCount = 0;
    m_AnyClipEvents = false;
    m_AnyTriggers = false;
    m_LayerAdditive.clear();
    m_LayerMasks.clear();
    m_PlainLayers = true;
    DestroyLayerPoses();
    m_LayerMayHold.clear();
    m_ParameterCurveSlots.clear();
    m_DrivenParameters.clear();
    m_HasCurveValues = false;
}

// ---- parameters driven by curves

void AnimatorControllerPlayable::BuildParameterCurveMap()
{
    m_ParameterCurveSlots.clear();
    m_DrivenParameters.clear();
    m_HasCurveValues = false;
    const ValueArrayConstant* parameters = m_Constant ? m_Constant->m_Values.Get() : nullptr;
    if (parameters == nullptr || parameters->m_ValueArray.count == 0 || m_BindingSet == nullptr)
        return;
    m_ParameterCurveSlots.assign(parameters->m_ValueArray.count, -1);
    bool any = false;
    for (int64_t b = 0; b < m_BindingSet->floatBindingCount; ++b)
    {
        const GenericBinding& binding = m_BindingSet->floatBindings[b];
        if (binding.typeID != kClassID_Animator)
            continue;
        const int32_t j = FindParameter(parameters, binding.attribute);
        if (j < 0)
            continue;
        m_ParameterCurveSlots[size_t(j)] = int32_t(b);
        any = true;
    }
    if (!any)
    {
        m_ParameterCurveSlots.clear();
        return;
    }
    // Only a float takes a curve's value: the values of a parameter of
    // another type and its slot's differ in type and are not copied.
    for (uint32_t j = 0; j < parameters->m_ValueArray.count; ++j)
    {
        const ValueConstant& v = parameters->m_ValueArray[j];
        if (m_ParameterCurveSlots[j] < 0 || v.m_Type != kValueFloat || m_Values == nullptr ||
            v.m_Index >= m_Values->m_FloatValues.count)
            continue;
        m_DrivenParameters.push_back(
            DrivenParameter{v.m_Index, uint32_t(m_ParameterCurveSlots[j]), m_Values->m_FloatValues[v.m_Index]});
    }
}

// ---- the mixers' value records

void AnimatorControllerPlayable::BuildMixValues()
{
    DestroyMixValues();
    m_MixDefaultsReady = false;
    if (m_BindingSet == nullptr)
        return;
    MixValues& mix = m_Mix;
    mix.layout = CreateSlotLayout(*m_BindingSet, m_Allocator);
    mix.clip = CreateValueArray(*mix.layout, m_Allocator);
    mix.clipMask = CreateValueArrayMask(*mix.layout, m_Allocator);
    mix.sum = CreateValueArray(*mix.layout, m_Allocator);
    mix.sumMask = CreateValueArrayMask(*mix.layout, m_Allocator);
    mix.weights = CreateValueArrayWeight(*mix.layout, m_Allocator);
    mix.defaults = CreateValueArray(*mix.layout, m_Allocator);
    mix.start = CreateValueArray(*mix.layout, m_Allocator);
    mix.stop = CreateValueArray(*mix.layout, m_Allocator);
    mix.reference = CreateValueArray(*mix.layout, m_Allocator);
    mix.rest = CreateValueArray(*mix.layout, m_Allocator);
    const int32_t gravity = m_BindingSet->maps != nullptr ? m_BindingSet->maps->gravityWeightIndex : -1;
    if (gravity >= 0 && gravity < m_BindingSet->floatBindingCount)
    {
        mix.gravityFilter = CreateValueArrayMask(*mix.layout, m_Allocator);
        if (mix.gravityFilter != nullptr)
            mix.gravityFilter->m_FloatValues[uint32_t(gravity)] = true;
    }
    if (!mix.clip || !mix.clipMask || !mix.sum || !mix.sumMask || !mix.weights || !mix.defaults || !mix.start ||
        !mix.stop || !mix.reference || !mix.rest)
        DestroyMixValues();
}

void AnimatorControllerPlayable::DestroyMixValues()
{
    MixValues& mix = m_Mix;
    DestroyValueArray(mix.clip, m_Allocator);
    DestroyValueArrayMask(mix.clipMask, m_Allocator);
    DestroyValueArray(mix.sum, m_Allocator);
    DestroyValueArrayMask(mix.sumMask, m_Allocator);
    DestroyValueArrayWeight(mix.weights, m_Allocator);
    DestroyValueArray(mix.defaults, m_Allocator);
    DestroyValueArrayMask(mix.gravityFilter, m_Allocator);
    for (ValueArray* values : {mix.start, mix.stop, mix.reference, mix.rest})
        DestroyValueArray(values, m_Allocator);
    DestroyValueArrayConstant(mix.layout, m_Allocator);
    mix = MixValues();
}

void AnimatorControllerPlayable::BuildLayerPoses()
{
    DestroyLayerPoses();
    const uint32_t layers = m_Constant != nullptr ? m_Constant->m_LayerArray.count : 0;
    m_LayerPoses.assign(layers, LayerPoses());
    if (m_Mix.layout == nullptr)
        return;
    for (LayerPoses& kept : m_LayerPoses)
        for (KeptValues* v : {&kept.previous, &kept.shown, &kept.frozen})
        {
            v->values = CreateValueArray(*m_Mix.layout, m_Allocator);
            v->mask = CreateValueArrayMask(*m_Mix.layout, m_Allocator);
        }
}

void AnimatorControllerPlayable::DestroyLayerPoses()
{
    for (LayerPoses& kept : m_LayerPoses)
        for (KeptValues* v : {&kept.previous, &kept.shown, &kept.frozen})
        {
            DestroyValueArray(v->values, m_Allocator);
            DestroyValueArrayMask(v->mask, m_Allocator);
            *v = KeptValues();
        }
    m_LayerPoses.clear();
}

void AnimatorControllerPlayable::PrepareMixDefaults()
{
    if (m_MixDefaultsReady)
        return;
    m_MixDefaultsReady = true;
    // The animator's values where it gave them (else the values at rest:
    // zero, identity, unit scale), and a curve-driven parameter's own value
    // where its curve is not played.
    ValueArray& defaults = *m_Mix.defaults;
    auto kind = [](auto& to, const auto* from, const auto& rest, auto convert)
    {
        for (uint32_t i = 0; i < to.count; ++i)
            to[i] = from != nullptr && i < from->size() ? convert((*from)[i]) : rest;
    };
    auto vector = [](const Vector3f& v) { return float3{v.x, v.y, v.z, 0.0f}; };
    const AnimatorPose* base = m_BaseValues;
    kind(defaults.m_PositionValues, base ? &base->positions : nullptr, float3{0, 0, 0, 0}, vector);
    kind(defaults.m_QuaternionValues, base ? &base->rotations : nullptr, float4{0, 0, 0, 1},
         [](const Quaternionf& q) {
             return float4{q.x, q.y, q.z, q.w};
         });
    kind(defaults.m_ScaleValues, base ? &base->scales : nullptr, float3{1, 1, 1, 0}, vector);
    kind(defaults.m_FloatValues, base ? &base->floats : nullptr, 0.0f, [](float f) { return f; });
    for (const DrivenParameter& driven : m_DrivenParameters)
        if (driven.slot < defaults.m_FloatValues.count)
            defaults.m_FloatValues[driven.slot] = driven.fallback;
}

ClipValueSlots AnimatorControllerPlayable::ClipSlots(uint32_t clipIndex) const
{
    return ClipValueSlotsOf(m_BindingSet->maps->maps[m_MapOffset + clipIndex]);
}

bool AnimatorControllerPlayable::IsParameterDrivenByCurve(uint32_t id) const
{
    return IsReady() && CurveDrivenResult(FindParameter(m_Constant->m_Values.Get(), id)) != 0;
}

void AnimatorControllerPlayable::BindToAnimator(const AnimatorEvaluationBlock& state)
{
    for (DrivenParameter& driven : m_DrivenParameters)
        driven.fallback = m_Values->m_FloatValues[driven.valueIndex];
    BuildCurveValues(state);
    // The tree binds again below this playable, over the same set.
    ReleaseGraphBindings();
    AnimationPlayable::BindToAnimator(state);
}

void AnimatorControllerPlayable::BuildCurveValues(const AnimatorEvaluationBlock& state)
{
    m_HasCurveValues = false;
    if (m_DrivenParameters.empty())
    {
        m_CurveValues = AnimatorPose();
        return;
    }
    if (state.defaults != nullptr)
        m_CurveValues = *state.defaults;
    else
    {
        // The values at rest over the animator's slots.
        const ClipBindingSet* set = state.bindingSet != nullptr ? state.bindingSet : m_BindingSet;
        m_CurveValues = AnimatorPose();
        if (set != nullptr)
        {
            m_CurveValues.positions.assign(size_t(std::max(set->positionCount, 0)), Vector3f(0, 0, 0));
            m_CurveValues.rotations.assign(size_t(std::max(set->rotationCount, 0)), Quaternionf(0, 0, 0, 1));
            m_CurveValues.scales.assign(size_t(std::max(set->scaleCount, 0)), Vector3f(1, 1, 1));
            m_CurveValues.floats.assign(size_t(std::max<int64_t>(set->floatBindingCount, 0)), 0.0f);
        }
    }
    for (const DrivenParameter& driven : m_DrivenParameters)
    {
        if (driven.slot >= m_CurveValues.floats.size())
            m_CurveValues.floats.resize(size_t(driven.slot) + 1, 0.0f);
        m_CurveValues.floats[driven.slot] = driven.fallback;
    }
    m_CurveValues.positionSet.assign(m_CurveValues.positions.size(), 1);
    m_CurveValues.rotationSet.assign(m_CurveValues.rotations.size(), 1);
    m_CurveValues.scaleSet.assign(m_CurveValues.scales.size(), 1);
    m_CurveValues.floatSet.assign(m_CurveValues.floats.size(), 1);
    m_HasCurveValues = true;
}

const AnimatorEvaluationBlock& AnimatorControllerPlayable::InputState(const AnimatorEvaluationBlock& state,
                                                                      AnimatorEvaluationBlock& scratch) const
{
    // Without the animator's binding set the tree binds to the controller's
    // own clips' set.
    const bool ownSet = state.bindingSet == nullptr && m_BindingSet != nullptr;
    if (!m_HasCurveValues && !ownSet)
        return state;
    scratch = state;
    if (m_HasCurveValues)
        scratch.defaults = &m_CurveValues;
    if (ownSet)
        scratch.bindingSet = m_BindingSet;
    return scratch;
}

void AnimatorControllerPlayable::ApplyParameterCurves(const AnimatorPose& pose)
{
    float* values = m_Values->m_FloatValues.begin();
    const size_t slots = pose.floats.size();
    for (const DrivenParameter& driven : m_DrivenParameters)
        values[driven.valueIndex] =
            driven.slot < slots && pose.floatSet[driven.slot] ? pose.floats[driven.slot] : driven.fallback;
}

void AnimatorControllerPlayable::BuildLayerMasks()
{
    const uint32_t layers = m_Constant->m_LayerArray.count;
    m_LayerAdditive.assign(layers, 0);
    m_LayerMasks.assign(layers, AnimatorValueMask());
    m_PlainLayers = true;
    for (uint32_t l = 0; l < layers; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        m_LayerAdditive[l] = layer.m_LayerBlendingMode == 1 ? 1 : 0;
        m_PlainLayers = m_PlainLayers && !m_LayerAdditive[l];
        const SkeletonMask* mask = layer.m_SkeletonMask.Get();
        if (mask == nullptr || mask->m_Data.count == 0 || m_BindingSet == nullptr)
            continue;
        m_PlainLayers = false;
        // A transform's values pass when it is the animator's own (path 0)
        // or the mask weights it above 0; floats always pass.
        BuildTransformValueMask(*m_BindingSet, *mask, 0, m_LayerMasks[l]);
    }
}

void AnimatorControllerPlayable::EvaluateObjectReferences(std::vector<InstanceID>& out, std::vector<uint8_t>& written)
{
    if (EvaluatesThroughGraph())
    {
        EvaluateGraphObjectReferences(out, written);
        return;
    }
    const size_t n = m_BindingSet ? size_t(m_BindingSet->pptrBindingCount) : 0;
    out.assign(n, InstanceID(0));
    written.assign(n, 0);
    if (!IsReady() || n == 0 || m_Mix.clip == nullptr)
        return;
    std::vector<float> best(n);
    std::vector<const StateClipInput*> from(n);
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const float weight = LayerWeight(l);
        if (!(weight > 0) || (l > 0 && !(weight > 0.5f)))
            continue;
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const SkeletonMask* mask = layer.m_SkeletonMask.Get();
        StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (k >= machine.workspace.mixerCount)
            continue;
        std::fill(best.begin(), best.end(), -1.0f);
        std::fill(from.begin(), from.end(), nullptr);
        const StateClipInput* read = nullptr;
        ForEachWeightedInput(machine.workspace.mixers[k],
                             [&](const StateClipInput& input, float w)
                             {
                                 const uint32_t ci = input.clipIndex;
                                 if (ci >= m_ClipCount || m_Instance->clipOutputs[ci] == nullptr)
                                     return;
                                 const int16_t* map = m_BindingSet->maps->maps[m_MapOffset + ci].pptrMap;
                                 for (size_t s = 0; map && s < n; ++s)
                                     if (map[s] >= 0 && w > best[s])
                                         best[s] = w, from[s] = &input;
                             });
        for (size_t s = 0; s < n; ++s)
        {
            if (from[s] == nullptr)
                continue;
            const uint32_t path = m_BindingSet->pptrBindings[s].path;
            if (l > 0 && mask != nullptr && mask->m_Data.count > 0 && path != 0)
            {
                bool passes = false;
                for (const SkeletonMaskElement& e : mask->m_Data)
                    if (e.m_PathHash == path)
                        passes = e.m_Weight > 0;
                if (!passes)
                    continue;
            }
            const uint32_t ci = from[s]->clipIndex;
            const int16_t at = m_BindingSet->maps->maps[m_MapOffset + ci].pptrMap[s];
            if (at < 0 || at >= m_Instance->clipOutputs[ci]->count)
                continue;
            // The clip's values through its slots, read once for all the
            // slots it gives: an int names the object of its table entry, or
            // none (0) for an entry the table lacks.
            if (read != from[s])
            {
                ReadClipValues(*m_Mix.rest, SampleClip(*from[s]), ClipSlots(ci), *m_Mix.clip, *m_Mix.clipMask, false,
                               nullptr);
                read = from[s];
            }
            out[s] = m_Mix.clipMask->m_IntValues[uint32_t(s)] ? InstanceID(m_Mix.clip->m_IntValues[uint32_t(s)]) : 0;
            written[s] = 1;
        }
    }
}

inline bool AnimatorControllerPlayable::LoopBlends(uint32_t clipIndex) const
{
    const ClipMuscleConstant& muscle = *m_Clips[clipIndex]->GetMuscleClip();
    return muscle.m_LoopTime && muscle.m_LoopBlend;
}

void AnimatorControllerPlayable::CorrectClipValues(uint32_t clipIndex, const ClipValueSlots& slots, float position)
{
    const ClipMuscleConstant& muscle = *m_Clips[clipIndex]->GetMuscleClip();
    const bool loopBlend = LoopBlends(clipIndex);
    const bool additive = m_SampleAdditive;
    if (!loopBlend && !additive)
        return;
    MixValues& mix = m_Mix;
    // What the clip does not animate stays at rest in all three, so it
    // differs by nothing.
    CopyValueArray(*mix.rest, *mix.start);
    CopyValueArray(*mix.rest, *mix.stop);
    CopyValueArray(*mix.rest, *mix.reference);
    ReadClipDeltaValues(muscle, slots, *mix.clipMask, *mix.start, *mix.stop, *mix.reference);
    if (additive)
        ValueArraySubtractReference(*mix.reference, *mix.clipMask, *mix.clip);
    if (loopBlend)
        ValueArrayAddDifference(*mix.start, *mix.stop, *mix.clipMask, *mix.clip, position);
}

bool AnimatorControllerPlayable::ComputeRootMotion(MotionRecord& motion, bool linearVelocities, int32_t targetKind,
                                                   float targetTime, bool gravityFromValues)
{
    if (EvaluatesThroughGraph())
    {
        AnimatorEvaluationBlock state;
        state.bindingSet = m_BindingSet;
        state.genericRootMotion = true;
        state.linearVelocityBlending = linearVelocities;
        state.targetKind = targetKind;
        state.targetTime = targetTime;
        EvaluationPassContext context;
        context.values = gravityFromValues;
        AnimatorPassOutput out;
        RunEvaluationPass(GetHandle(), 1.0f, state, context, out, kRootMotionPass);
        motion = out.motion;
        return out.hasMotion;
    }
    ResetMotionRecord(motion);
    if (!IsReady() || m_BindingSet == nullptr)
        return false;
    const int32_t gravitySlot =
        gravityFromValues && m_BindingSet->maps != nullptr ? m_BindingSet->maps->gravityWeightIndex : -1;
    // Without an avatar no body mask narrows the motion, and no layer mask
    // can name a root motion node.
    const HumanPoseMask body{~0u, ~0u, ~0u};
    bool valid = false;
    MotionRecord layerMotion, clipMotion;
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const float weight = LayerWeight(l);
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const SkeletonMask* mask = layer.m_SkeletonMask.Get();
        // An additive layer never blends the motion, and a layer whose
        // skeleton mask has elements has no root part to blend.
        const bool rootPart = l == 0 || mask == nullptr || mask->m_Data.count == 0;
        if (!(weight > 0) || layer.m_LayerBlendingMode == 1 || !rootPart)
            continue;
        StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (k >= machine.workspace.mixerCount)
            continue;
        // The state mixer: every weighted clip's motion summed by its weight,
        // clips without motion curves adding their share of no motion.
        ClearMotionRecordForSum(layerMotion);
        float sum = 0;
        bool layerValid = false;
        // An interrupted transition's frozen side moves on as the layer moved
        // in the update before the cut-in, by its weight.
        MotionSetMixer& mixer = machine.workspace.mixers[k];
        LayerPoses* kept = KeptPoses(l, mixer);
        const MotionRecord* frozen = kept != nullptr ? BeginLayerMotion(*kept, machine.workspace, mixer) : nullptr;
        if (frozen != nullptr)
        {
            AddWeightedMotionRecord(layerMotion, *frozen, true, false, body, mixer.weights[0]);
            sum += mixer.weights[0];
            layerValid = true;
        }
        auto addClip = [&](const StateClipInput& input, float w)
        {
            const uint32_t ci = input.clipIndex;
            if (ci >= m_ClipCount || m_Clips[ci] == nullptr)
                return;
            const ClipMuscleConstant* muscle = m_Clips[ci]->GetMuscleClip();
            ResetMotionRecord(clipMotion);
            if (muscle != nullptr && m_Instance->clipOutputs[ci] != nullptr &&
                (HasMotionCurves(*muscle) || HasRootCurves(*muscle)))
            {
                EvaluateClipMotion(input, *muscle, clipMotion, linearVelocities, targetKind, targetTime, gravitySlot);
                layerValid = true;
            }
            AddWeightedMotionRecord(layerMotion, clipMotion, true, false, body, w);
            sum += w;
        };
        if (frozen != nullptr)
            ForEachWeightedInput(mixer, addClip);
        else
            ForEachWeightedInput<true>(mixer, addClip);
        if (!layerValid)
        {
            if (kept != nullptr)
                kept->shownMotionValid = false;
            continue;
        }
        NormalizeMotionRecord(layerMotion, true, false, body, sum);
        if (kept != nullptr)
        {
            kept->shownMotion = layerMotion;
            kept->shownMotionValid = true;
        }
        // Each layer moves the motion below it towards its own by its weight.
        BlendMotionRecord(motion, layerMotion, true, false, body, weight);
        valid = true;
    }
    return valid;
}

void AnimatorControllerPlayable::EvaluateClipMotion(const StateClipInput& input, const ClipMuscleConstant& muscle,
                                                    MotionRecord& motion, bool linearVelocities, int32_t targetKind,
                                                    float targetTime, int32_t gravitySlot)
{
    const uint32_t ci = input.clipIndex;
    const float length = m_ClipLengths[ci];
    ClipSampleTimes times;
    times.normalizedTime = length > 0 ? input.localTime / length : 0.0f;
    times.previousNormalizedTime = length > 0 ? input.previousLocalTime / length : 0.0f;
    // The clip's cycle as its samples take it (SampleClip): the state's
    // cycle offset on top of the clip's, and from the end back at a negative
    // speed, whose state time still runs on. Only the sign of the speed is
    // taken: the times are the state's already.
    times.timeScale = std::signbit(input.timeScale) ? -1.0f : 1.0f;
    times.cycleOffset = input.cycleOffset;
    ClipOutput& output = *m_Instance->clipOutputs[ci];
    const Clip& clip = *muscle.m_Clip;
    // Stored clips are not checked for where their motion and root slots
    // point: one that points past the clip's curves has no motion.
    for (int32_t k = 0; k <= 13; ++k)
        if (muscle.m_IndexArray[k] >= output.count)
        {
            ResetMotionRecord(motion);
            return;
        }
    auto sampleAt = [&](float normalized)
    {
        float whole;
        const float f = ClipCyclePosition(muscle, times, normalized, whole);
        SampleClipCurves(clip, muscle.m_StartTime + (muscle.m_StopTime - muscle.m_StartTime) * f,
                         *m_Instance->clipMemories[ci], output);
    };
    sampleAt(times.previousNormalizedTime);
    m_PreviousSample.assign(output.values, output.values + output.count);
    sampleAt(times.normalizedTime);
    EvaluateClipRootMotion(muscle, times, m_PreviousSample.data(), output.values, motion, false);
    // The clip's own "GravityWeight" value of now where the pass evaluates it
    // and the clip animates it; otherwise, without an avatar, gravity weighs
    // fully.
    motion.gravityWeight = 1;
    if (gravitySlot >= 0 && gravitySlot < m_BindingSet->floatBindingCount && m_Mix.gravityFilter != nullptr)
    {
        // That float alone, through the clip's slots.
        ReadClipFloatValues(*m_Mix.rest, output, ClipSlots(ci), *m_Mix.clip, *m_Mix.clipMask, false,
                            m_Mix.gravityFilter);
        if (m_Mix.clipMask->m_FloatValues[uint32_t(gravitySlot)])
            motion.gravityWeight = m_Mix.clip->m_FloatValues[uint32_t(gravitySlot)];
    }
    if (targetKind != -1)
        motion.targetX = SampleClipTargetX(muscle, *m_Instance->clipMemories[ci], output.count, times, targetTime,
                                           targetKind, false, motion.motionX, m_TargetSample);
    if (linearVelocities)
        return;
    // The graph carries the motion as the span's delta.
    motion.velocity = float4{motion.velocity.x * motion.deltaTime, motion.velocity.y * motion.deltaTime,
                             motion.velocity.z * motion.deltaTime, 0};
    motion.angularVelocity =
        float4{motion.angularVelocity.x * motion.deltaTime, motion.angularVelocity.y * motion.deltaTime,
               motion.angularVelocity.z * motion.deltaTime, 0};
}

namespace
{
// Whether one object of the class serves every animator: its script cache
// says so, or its attributes do (a cache built before the module started
// has no mark).
bool SharedBetweenAnimators(const NovaBehaviour& behaviour, ScriptingClassPtr klass)
{
    if (const NovaScriptCache* cache = behaviour.GetScriptCache(); cache && cache->isSharedBetweenAnimators)
        return true;
    ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage;
    ScriptingClassPtr shared =
        image ? ScriptingClassFromName(image, "OrvexEngine", "SharedBetweenAnimatorsAttribute") : nullptr;
    return shared != nullptr && ScriptingClassHasAttribute(klass, shared);
}
} // namespace

namespace
{
// The controller's clips in its order, with each one's clip constant (null
// for a missing clip or one without); true when any clip has events.
bool GatherControllerClips(AnimatorController& controller, dynamic_array<AnimationClip*>& clips,
                           std::vector<const Clip*>& clipData)
{
    bool anyEvents = false;
    for (const PPtr<AnimationClip>& ref : controller.GetClipList())
    {
        AnimationClip* clip = ref;
        clips.push_back(clip);
        anyEvents = anyEvents || (clip != nullptr && !clip->m_Events.empty());
        const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
        clipData.push_back(muscle ? muscle->m_Clip.Get() : nullptr);
    }
    return anyEvents;
}
} // namespace

Object* AnimatorControllerPlayable::GetAnimationAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::AddDependencies(DependencyList& list)
{
    if (m_Controller != nullptr)
        AddLink(m_Controller->GetDependents(), list);
    AnimationPlayable::AddDependencies(list);
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    // A controller it cannot play gives no clips.
    if (m_Controller == nullptr || !IsReady())
        return;
    for (const PPtr<AnimationClip>& ref : m_Controller->GetClipList())
        if (AnimationClip* clip = ref)
            clips.push_back(clip);
}

void AnimatorControllerPlayable::InstantiateStateMachineBehaviours()
{
    if (!IsReady() || m_Controller == nullptr || !m_BehaviourInstances.empty())
        return;
    AnimatorController* controller = m_Controller;
    const dynamic_array<PPtr<NovaBehaviour>>& list = controller->GetBehaviourList();
    m_BehaviourInstances.reserve(list.size());
    CoreString lastClass;
    // The list's size is read again after each entry: a copy's Awake may
    // change the controller.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const InstanceID id = list[i].GetInstanceID();
        NovaBehaviour* source = dynamic_object_cast<NovaBehaviour>(PPtrToObject(id));
        ScriptingClassPtr klass = source ? source->GetScriptCacheClass() : nullptr;
        if (klass == nullptr)
        {
            m_BehaviourInstances.push_back(id);
            continue;
        }
        lastClass = CoreString(ScriptingClassGetName(klass));
        if (SharedBetweenAnimators(*source, klass))
        {
            m_BehaviourInstances.push_back(id);
            continue;
        }
        Object* copy = InstantiateObject(source);
        NovaBehaviour* behaviour = copy ? dynamic_object_cast<NovaBehaviour>(copy) : nullptr;
        m_BehaviourInstances.push_back(behaviour ? behaviour->GetInstanceID() : 0);
        if (copy != nullptr)
            copy->SetHideFlags(61);
        if (m_Controller != controller || !IsReady())
            break;
    }
    if ((m_Controller != controller || controller->GetBehaviourList().empty() || !IsReady()) &&
        !m_BehaviourInstances.empty())
    {
        // A copy's Awake reset the animator under this loop.
        DestroyStateMachineBehaviours();
        Release();
        LogReport(FormatString("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour",
                               lastClass.c_str())
                      .c_str(),
                  0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr);
    }
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    std::vector<InstanceID> instances;
    instances.swap(m_BehaviourInstances);
    for (InstanceID id : instances)
    {
        NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(InstanceIDToLoadedObject(id));
        ScriptingClassPtr klass = behaviour ? behaviour->GetScriptCacheClass() : nullptr;
        if (klass == nullptr || SharedBetweenAnimators(*behaviour, klass))
            continue;
        DestroyObjectWithChecks(behaviour);
    }
}

NovaBehaviour* AnimatorControllerPlayable::GetStateMachineBehaviour(uint32_t index) const
{
    if (index < m_BehaviourInstances.size())
        return dynamic_object_cast<NovaBehaviour>(PPtrToObject(m_BehaviourInstances[index]));
    if (m_Controller != nullptr && index < m_Controller->GetBehaviourList().size())
        return m_Controller->GetBehaviourList()[index];
    return nullptr;
}

void AnimatorControllerPlayable::SetController(AnimatorController* controller)
{
    // The controller it plays already: what it played goes on untouched.
    if (controller == m_Controller)
        return;
    DestroyGraph();
    Release();
    SetAnimationFlag(kNeedsRebinding, true);
    m_Controller = controller;
    const bool wasMultiThreaded = m_MultiThreaded;
    m_MultiThreaded = controller == nullptr || controller->GetMultiThreadedFlag();
    // The walk reads the answer of HasNoScriptCallbacks from the plain mark.
    DeclarePlainWalk<AnimatorControllerPlayable>(m_MultiThreaded);
    // The graph learns at once that this node's thread safety changed.
    if (m_MultiThreaded != wasMultiThreaded)
        if (PlayableGraph* graph = GetGraph())
        {
            if (HasNoScriptCallbacks())
                graph->RequestThreadabilityCheck();
            else
                graph->OnPlayableNotThreadSafe();
        }
    m_FirstEvaluation = 0;
    const ControllerConstant* c = controller ? controller->GetControllerConstant(true) : nullptr;
    if (c == nullptr || c->m_DefaultValues.Get() == nullptr)
    {
        if (controller != nullptr)
            WarningString(
                FormatString("The Animator Controller (%s) you have used is not valid. Animations will not play",
                             controller->GetName())
                    .c_str());
        return;
    }
    std::vector<const Clip*> clipData;
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    m_AnyClipEvents = GatherControllerClips(*controller, clips, clipData) || m_AnyClipEvents;
    // Every record an update writes in one block of the animator's own.
    m_Instance = CreateControllerInstance(*c, clipData.data(), uint32_t(clipData.size()), m_Allocator);
    if (m_Instance == nullptr)
    {
        m_AnyClipEvents = false;
        return;
    }
    m_Constant = c;
    m_Values = m_Instance->values;
    m_AnyTriggers = false;
    if (const ValueArrayConstant* parameters = c->m_Values.Get())
        for (uint32_t i = 0; i < parameters->m_ValueArray.count; ++i)
            m_AnyTriggers = m_AnyTriggers || parameters->m_ValueArray[i].m_Type == kValueTrigger;
    m_PreviousClipTimes.assign(clips.size(), 0.0f);
    m_Shared = AcquireSharedClips(clips, *m_Instance);
    m_Clips = m_Shared->clips.data();
    m_ClipLengths = m_Shared->lengths.data();
    m_CoversAllSlots = m_Shared->coversAllSlots.data();
    m_ClipCount = uint32_t(m_Shared->clips.size());
    m_BindingSet = m_Shared->set;
    BuildParameterCurveMap();
    BuildLayerMasks();
    BuildMixValues();
    BuildLayerPoses();
    m_LayerMayHold.assign(c->m_LayerArray.count, 0);
    for (uint32_t l = 0; l < c->m_LayerArray.count; ++l)
    {
        const uint32_t machine = c->m_LayerArray[l]->m_StateMachineIndex;
        if (machine >= c->m_StateMachineArray.count)
            continue;
        const StateMachineConstant& sm = *c->m_StateMachineArray[machine];
        for (uint32_t st = 0; st < sm.m_StateConstantArray.count && !m_LayerMayHold[l]; ++st)
            m_LayerMayHold[l] = sm.m_StateConstantArray[st]->m_WriteDefaultValues ? 0 : 1;
    }
    InstantiateStateMachineBehaviours();
    if (!IsReady())
        return;
    s_BindingStamps.Note();
    m_BindingStamp = s_BindingStamps.Get();
    for (uint32_t m = 0; m < c->m_StateMachineArray.count; ++m)
    {
        const StateMachineConstant& sm = *c->m_StateMachineArray[m];
        // The machine's timing weights: 1 for the owner's motion set, and
        // for a synced layer its weight when its motions count towards the
        // states' time, else 0. Layer weights do not change after this.
        m_TimingOffsets.push_back(uint32_t(m_TimingWeights.size()));
        m_TimingWeights.resize(m_TimingWeights.size() + sm.m_MotionSetCount, 0.0f);
        float* timing = m_TimingWeights.data() + m_TimingOffsets.back();
        if (sm.m_MotionSetCount != 0)
            timing[0] = 1.0f;
        for (uint32_t l = 0; l < c->m_LayerArray.count; ++l)
        {
            const LayerConstant& layer = *c->m_LayerArray[l];
            const uint32_t k = layer.m_StateMachineMotionSetIndex;
            if (layer.m_StateMachineIndex == m && k != 0 && k < sm.m_MotionSetCount)
                timing[k] = layer.m_SyncedLayerAffectsTiming ? layer.m_DefaultWeight : 0.0f;
        }
        int32_t owner = 0;
        for (uint32_t l = 0; l < c->m_LayerArray.count; ++l)
            if (c->m_LayerArray[l]->m_StateMachineIndex == m && c->m_LayerArray[l]->m_StateMachineMotionSetIndex == 0)
            {
                owner = int32_t(l);
                break;
            }
        m_MachineOwners.push_back(owner);
    }
    m_TimingWeightsHeldHere = m_TimingWeights.size() <= kHeldHere;
    for (size_t i = 0; i < kHeldHere; ++i)
    {
        m_MachineOwnersHere[i] = i < m_MachineOwners.size() ? m_MachineOwners[i] : 0;
        m_TimingOffsetsHere[i] = i < m_TimingOffsets.size() ? m_TimingOffsets[i] : 0;
        m_TimingWeightsHere[i] = i < m_TimingWeights.size() ? m_TimingWeights[i] : 0.0f;
    }
    StartStateMachines();
    BuildGraph();
}

// Every machine enters its default state as the controller is set, at time 0
// and speed 1: the first update then moves the states on by its delta time.
// No behaviour hears of it (no sender): the first update that takes time
// gives the entries.
void AnimatorControllerPlayable::StartStateMachines()
{
    ControllerInstance& instance = *m_Instance;
    if (instance.triggersConsumed != nullptr)
        std::memset(instance.triggersConsumed, 0, instance.triggerCount);
    for (uint32_t m = 0; m < instance.machineCount; ++m)
    {
        const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[m];
        const int32_t owner = m_MachineOwners[m];
        StateMachineInput in;
        in.deltaTime = 0;
        in.clips = BlendTreeClipLengths{m_ClipLengths, m_ClipCount};
        in.speed = 1;
        in.values = m_Values;
        in.timingWeights = sm.m_MotionSetCount == 0 ? nullptr : m_TimingWeights.data() + m_TimingOffsets[m];
        in.request = instance.layerCount == 0 ? nullptr : &instance.requests[owner];
        in.firstEvaluation = m_FirstEvaluation;
        in.sender = nullptr;
        in.layerIndex = owner;
        InitializeStateMachine(sm, in, *instance.machines[m]);
    }
}

namespace
{
// What one controller instance played carried over to another of the same
// constant whose clips differ: parameter values, consumed triggers, layer
// requests and every machine's memory, messages, mixer weights and wiring
// and clip inputs. The clip sampling records stay the new instance's own.
void CopyPlaybackState(const ControllerInstance& from, ControllerInstance& to)
{
    if (from.values != nullptr && to.values != nullptr)
        CopyValueArray(*from.values, *to.values);
    if (from.triggersConsumed != nullptr && to.triggersConsumed != nullptr)
        std::memcpy(to.triggersConsumed, from.triggersConsumed, std::min(from.triggerCount, to.triggerCount));
    for (uint32_t l = 0; l < std::min(from.layerCount, to.layerCount); ++l)
        to.requests[l] = from.requests[l];
    for (uint32_t m = 0; m < std::min(from.machineCount, to.machineCount); ++m)
    {
        const StateMachineInstance& a = *from.machines[m];
        StateMachineInstance& b = *to.machines[m];
        if (a.memory != nullptr && b.memory != nullptr)
        {
            float* weights = b.memory->m_MotionSetAutoWeightArray;
            const uint32_t sets = b.memory->m_MotionSetCount;
            *b.memory = *a.memory;
            b.memory->m_MotionSetAutoWeightArray = weights;
            b.memory->m_MotionSetCount = sets;
            for (uint32_t k = 0; k < std::min(sets, a.memory->m_MotionSetCount) && weights != nullptr; ++k)
                weights[k] = a.memory->m_MotionSetAutoWeightArray[k];
        }
        StateMachineWorkspace& ws = b.workspace;
        MotionSetMixer* mixers = ws.mixers;
        const uint32_t mixerCount = ws.mixerCount;
        ws = a.workspace;
        ws.mixers = mixers;
        ws.mixerCount = mixerCount;
        for (uint32_t k = 0; k < std::min(mixerCount, a.workspace.mixerCount); ++k)
        {
            const MotionSetMixer& x = a.workspace.mixers[k];
            MotionSetMixer& y = mixers[k];
            for (int i = 0; i < 3; ++i)
            {
                y.weights[i] = x.weights[i];
                const StateMixer& sx = x.storage[i];
                StateMixer& sy = y.storage[i];
                sy.holdPoseWeight = sx.holdPoseWeight;
                sy.capturePose = sx.capturePose;
                for (uint32_t n = 0; n < std::min(sx.capacity, sy.capacity); ++n)
                    sy.inputs[n] = sx.inputs[n];
                // The sides keep their places among the three mixers.
                const ptrdiff_t at = x.sides[i] - x.storage;
                y.sides[i] = at >= 0 && at < 3 ? &y.storage[at] : &y.storage[i];
            }
            y.frozenAtCurrent = x.frozenAtCurrent;
            y.captureFrozenPose = x.captureFrozenPose;
        }
    }
}

// Whether two binding sets give the same slots to the same bindings: poses
// kept over one then mean the same over the other.
bool SameSlots(const ClipBindingSet* a, const ClipBindingSet* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->floatBindingCount != b->floatBindingCount ||
        a->pptrBindingCount != b->pptrBindingCount || a->transformBindingCount != b->transformBindingCount ||
        a->positionCount != b->positionCount || a->rotationCount != b->rotationCount || a->scaleCount != b->scaleCount)
        return false;
    auto same = [](const GenericBinding* x, const GenericBinding* y, int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            if (x[i].path != y[i].path || x[i].attribute != y[i].attribute ||
                x[i].scriptInstanceID != y[i].scriptInstanceID || x[i].typeID != y[i].typeID ||
                x[i].customType != y[i].customType || x[i].isPPtrCurve != y[i].isPPtrCurve)
                return false;
        return true;
    };
    if (!same(a->floatBindings, b->floatBindings, a->floatBindingCount) ||
        !same(a->pptrBindings, b->pptrBindings, a->pptrBindingCount))
        return false;
    for (int64_t i = 0; i < a->transformBindingCount; ++i)
        if (a->transformBindings[i].path != b->transformBindings[i].path ||
            a->transformBindings[i].attribute != b->transformBindings[i].attribute)
            return false;
    return true;
}
} // namespace

bool AnimatorControllerPlayable::AdoptBindingSet(const ClipBindingSet* set, uint32_t firstMap)
{
    if (!IsReady() || m_Shared == nullptr)
        return set == nullptr;
    const ClipBindingSet* target = set != nullptr ? set : m_Shared->set;
    const uint32_t offset = set != nullptr ? firstMap : 0;
    if (target == m_BindingSet && offset == m_MapOffset)
        return true;
    // The controller's clips index the set's maps from `offset` on, in their
    // order.
    if (target == nullptr || target->maps == nullptr || target->maps->clipCount < offset ||
        target->maps->clipCount - offset < m_ClipCount)
        return false;
    for (uint32_t i = 0; i < m_ClipCount; ++i)
        if (target->maps->maps[offset + i].clip != m_Clips[i])
            return false;
    m_BindingSet = target;
    m_MapOffset = offset;
    if (target == m_Shared->set)
        m_CoversAllSlots = m_Shared->coversAllSlots.data();
    else
    {
        m_AdoptedCoversAllSlots.clear();
        for (uint32_t i = 0; i < m_ClipCount; ++i)
            m_AdoptedCoversAllSlots.push_back(CoversAllSlots(target, offset + i, *m_Instance, i));
        m_CoversAllSlots = m_AdoptedCoversAllSlots.data();
    }
    BuildParameterCurveMap();
    BuildLayerMasks();
    BuildMixValues();
    // Kept poses of other slots mean nothing over these.
    BuildLayerPoses();
    s_BindingStamps.Note();
    m_BindingStamp = s_BindingStamps.Get();
    SetAnimationFlag(kNeedsRebinding, true);
    ReleaseGraphBindings();
    return true;
}

void AnimatorControllerPlayable::RebindStateClips()
{
    if (!IsReady() || m_Controller == nullptr)
        return;
    std::vector<const Clip*> clipData;
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    const bool anyEvents = GatherControllerClips(*m_Controller, clips, clipData);
    const bool same = m_Shared != nullptr && clips.size() == m_ClipCount &&
                      std::equal(clips.begin(), clips.end(), m_Clips) &&
                      m_Shared->clipGeneration == AnimationClip::GetDataGeneration();
    if (!same)
    {
        // The clips' sampling records and binding set are made anew; what
        // the controller played goes on from where it was.
        ControllerInstance* fresh =
            CreateControllerInstance(*m_Constant, clipData.data(), uint32_t(clipData.size()), m_Allocator);
        if (fresh == nullptr)
            return;
        CopyPlaybackState(*m_Instance, *fresh);
        DestroyControllerInstance(m_Instance, m_Allocator);
        m_Instance = fresh;
        m_Values = fresh->values;
        // The tree stays wired as the old records were, which the new ones
        // copy.
        NoteSyncedSides();
        SharedControllerClips* previous = m_Shared;
        m_Shared = AcquireSharedClips(clips, *m_Instance);
        const bool sameSlots = SameSlots(previous->set, m_Shared->set);
        ReleaseSharedClips(previous);
        m_Clips = m_Shared->clips.data();
        m_ClipLengths = m_Shared->lengths.data();
        m_CoversAllSlots = m_Shared->coversAllSlots.data();
        m_ClipCount = uint32_t(m_Shared->clips.size());
        m_BindingSet = m_Shared->set;
        m_MapOffset = 0;
        m_AnyClipEvents = anyEvents;
        m_PreviousClipTimes.assign(clips.size(), 0.0f);
        BuildParameterCurveMap();
        BuildLayerMasks();
        BuildMixValues();
        // Poses kept of other slots mean nothing over the new ones; over the
        // same slots the frozen and held poses go on.
        if (!sameSlots)
            BuildLayerPoses();
        m_KeepTreePoses = sameSlots;
        s_BindingStamps.Note();
        m_BindingStamp = s_BindingStamps.Get();
        SetAnimationFlag(kNeedsRebinding, true);
    }
    // The states shown take their trees' clips again, in node order: the
    // next side first, then the current one unless it shows the frozen pose.
    for (uint32_t sm = 0; sm < m_Instance->machineCount; ++sm)
    {
        const StateMachineConstant& constant = *m_Constant->m_StateMachineArray[sm];
        StateMachineInstance& machine = *m_Instance->machines[sm];
        const StateMachineMemory& memory = *machine.memory;
        for (uint32_t k = 0; k < std::min(machine.workspace.mixerCount, memory.m_MotionSetCount); ++k)
        {
            MotionSetMixer& mixer = machine.workspace.mixers[k];
            for (int side : {1, 0})
            {
                if (side == 0 && mixer.frozenAtCurrent)
                    continue;
                const int32_t index = side == 0 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
                if (index < 0 || uint32_t(index) >= constant.m_StateConstantArray.count)
                    continue;
                const BlendTreeConstant* tree = GetStateBlendTree(*constant.m_StateConstantArray[uint32_t(index)], k);
                if (tree == nullptr)
                    continue;
                StateMixer& sideMixer = *mixer.sides[side];
                uint32_t slot = 0;
                for (uint32_t n = 0; n < tree->m_NodeArray.count && slot < sideMixer.capacity; ++n)
                    if (tree->m_NodeArray[n]->m_ClipID != 0xFFFFFFFFu)
                        sideMixer.inputs[slot++].clipIndex = tree->m_NodeArray[n]->m_ClipID;
            }
        }
    }
    SyncGraphToStateMachines();
}

uint32_t AnimatorControllerPlayable::GetCurrentStateNameID(int layer) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return 0;
    const LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[l.m_StateMachineIndex];
    const StateMachineMemory& mem = *m_Instance->machines[l.m_StateMachineIndex]->memory;
    if (mem.m_CurrentStateIndex < 0 || uint32_t(mem.m_CurrentStateIndex) >= sm.m_StateConstantArray.count)
        return 0;
    return sm.m_StateConstantArray[uint32_t(mem.m_CurrentStateIndex)]->m_NameID;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int layer) const
{
    if (!IsReady())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Constant->m_LayerArray.count)
        return true;
    LogReport(FormatString("Invalid Layer Index '%d'", layer).c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning,
              m_Controller != nullptr ? int32_t(m_Controller->GetInstanceID()) : 0);
    return false;
}

bool AnimatorControllerPlayable::GetLayerStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    // A next state is only there during a transition: the index of the one
    // that finished stays behind in the memory.
    if (kind == kStateInfoNext && !IsLayerInTransition(layer))
        return false;
    return ReadLayerStateInfo(layer, kind, out);
}

bool AnimatorControllerPlayable::ReadLayerStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return false;
    const LayerConstant& l = *m_Constant->m_LayerArray[uint32_t(layer)];
    if (l.m_StateMachineIndex >= m_Instance->machineCount)
        return false;
    const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[l.m_StateMachineIndex];
    const StateMachineMemory& mem = *m_Instance->machines[l.m_StateMachineIndex]->memory;
    int32_t index = -1;
    float time = 0, duration = 0, speed = 0;
    switch (kind)
    {
    case kStateInfoCurrent:
        index = mem.m_CurrentStateIndex, time = mem.m_CurrentStatePreviousTime, duration = mem.m_CurrentStateDuration;
        speed = mem.m_CurrentStateSpeedModifier;
        break;
    case kStateInfoInterrupted:
        index = mem.m_InterruptedStateIndex, time = mem.m_InterruptedStatePreviousTime;
        duration = mem.m_InterruptedStateDuration, speed = mem.m_InterruptedStateSpeedModifier;
        break;
    case kStateInfoExited:
        index = mem.m_ExitStateIndex, time = mem.m_ExitStatePreviousTime, duration = mem.m_ExitStateDuration;
        speed = mem.m_ExitStateSpeedModifier;
        break;
    case kStateInfoNext:
        index = mem.m_NextStateIndex, time = mem.m_NextStatePreviousTime, duration = mem.m_NextStateDuration;
        speed = mem.m_NextStateSpeedModifier;
        break;
    default:
        return false;
    }
    if (index < 0 || uint32_t(index) >= sm.m_StateConstantArray.count)
        return false;
    const StateConstant& state = *sm.m_StateConstantArray[uint32_t(index)];
    out.nameHash = int32_t(state.m_NameID);
    out.pathHash = int32_t(state.m_PathID);
    out.fullPathHash = int32_t(state.m_FullPathID);
    out.normalizedTime = time;
    out.length = duration;
    out.speed = state.m_Speed;
    out.speedMultiplier = speed;
    out.tagHash = int32_t(state.m_TagID);
    out.loop = state.m_Loop ? 1 : 0;
    return true;
}

const StateMachineConstant* AnimatorControllerPlayable::GetLayerStateMachineConstant(int layer) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return nullptr;
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    return machine < m_Constant->m_StateMachineArray.count ? m_Constant->m_StateMachineArray[machine].Get() : nullptr;
}

const StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int layer) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return nullptr;
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    return machine < m_Instance->machineCount ? m_Instance->machines[machine]->memory : nullptr;
}

bool AnimatorControllerPlayable::IsLayerInTransition(int layer) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return false;
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    return machine < m_Instance->machineCount && m_Instance->machines[machine]->memory->m_InTransition;
}

bool AnimatorControllerPlayable::DropsTargetAfterTransition() const
{
    return IsReady() && m_Instance != nullptr && m_Instance->machineCount > 0 &&
           m_Instance->machines[0]->memory->m_CleanAfterTransition;
}

int32_t AnimatorControllerPlayable::WriteBool(uint32_t id, bool value)
{
    if (!IsReady() || m_Values == nullptr)
        return kParameterNotReady;
    const int32_t i = FindParameter(m_Constant->m_Values.Get(), id);
    if (i < 0)
        return kParameterNotFound;
    if (const int32_t driven = CurveDrivenResult(i))
        return driven;
    const ValueConstant& v = m_Constant->m_Values->m_ValueArray[uint32_t(i)];
    if (v.m_Type != kValueBool && v.m_Type != kValueTrigger)
        return kParameterTypeMismatch;
    if (v.m_Index >= m_Values->m_BoolValues.count)
        return kParameterNotFound;
    m_Values->m_BoolValues[v.m_Index] = value;
    return kParameterWritten;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    return WriteBool(id, value);
}

int32_t AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    return WriteBool(id, true);
}

int32_t AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    return WriteBool(id, false);
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    if (!IsReady() || m_Values == nullptr)
        return kParameterNotReady;
    const int32_t i = FindParameter(m_Constant->m_Values.Get(), id);
    if (i < 0)
        return kParameterNotFound;
    if (const int32_t driven = CurveDrivenResult(i))
        return driven;
    const ValueConstant& v = m_Constant->m_Values->m_ValueArray[uint32_t(i)];
    if (v.m_Type != kValueFloat || v.m_Index >= m_Values->m_FloatValues.count)
        return kParameterTypeMismatch;
    m_Values->m_FloatValues[v.m_Index] = value;
    return kParameterWritten;
}

int32_t AnimatorControllerPlayable::FindTypedParameter(uint32_t id, uint32_t type, uint32_t alsoType, uint32_t& index,
                                                       bool forSet) const
{
    if (!IsReady() || m_Values == nullptr)
        return kParameterNotReady;
    const int32_t i = FindParameter(m_Constant->m_Values.Get(), id);
    if (i < 0)
        return kParameterNotFound;
    if (forSet)
        if (const int32_t driven = CurveDrivenResult(i))
            return driven;
    const ValueConstant& v = m_Constant->m_Values->m_ValueArray[uint32_t(i)];
    if (v.m_Type != type && v.m_Type != alsoType)
        return kParameterTypeMismatch;
    const uint32_t count = type == kValueFloat ? m_Values->m_FloatValues.count
                           : type == kValueInt ? m_Values->m_IntValues.count
                                               : m_Values->m_BoolValues.count;
    if (v.m_Index >= count)
        return kParameterNotFound;
    index = v.m_Index;
    return kParameterWritten;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& out) const
{
    uint32_t index = 0;
    const int32_t result = FindTypedParameter(id, kValueFloat, kValueFloat, index);
    out = result == kParameterWritten ? m_Values->m_FloatValues[index] : 0.0f;
    return result;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& out) const
{
    uint32_t index = 0;
    const int32_t result = FindTypedParameter(id, kValueInt, kValueInt, index);
    out = result == kParameterWritten ? m_Values->m_IntValues[index] : 0;
    return result;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int32_t result = FindTypedParameter(id, kValueInt, kValueInt, index, true);
    if (result == kParameterWritten)
        m_Values->m_IntValues[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& out) const
{
    uint32_t index = 0;
    const int32_t result = FindTypedParameter(id, kValueBool, kValueTrigger, index);
    out = result == kParameterWritten && m_Values->m_BoolValues[index];
    return result;
}

bool AnimatorControllerPlayable::GetBool(uint32_t id) const
{
    if (!IsReady() || m_Values == nullptr)
        return false;
    const int32_t i = FindParameter(m_Constant->m_Values.Get(), id);
    if (i < 0)
        return false;
    const ValueConstant& v = m_Constant->m_Values->m_ValueArray[uint32_t(i)];
    return v.m_Index < m_Values->m_BoolValues.count && m_Values->m_BoolValues[v.m_Index];
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime, float speed, StateMachineBehaviourSender* sender)
{
    if (!IsReady())
        return;
    ++m_UpdateSerial;
    if (m_FirstEvaluation == 0 && deltaTime != 0)
        m_FirstEvaluation = 1;
    ControllerInstance& instance = *m_Instance;
    const float* timingWeights = m_TimingWeightsHeldHere ? m_TimingWeightsHere : m_TimingWeights.data();
    for (uint32_t m = 0; m < instance.machineCount; ++m)
    {
        const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[m];
        const int32_t owner = m < kHeldHere ? m_MachineOwnersHere[m] : m_MachineOwners[m];
        const uint32_t timingOffset = m < kHeldHere ? m_TimingOffsetsHere[m] : m_TimingOffsets[m];
        StateMachineInput in;
        in.deltaTime = deltaTime;
        in.clips = BlendTreeClipLengths{m_ClipLengths, m_ClipCount};
        in.speed = speed;
        in.values = m_Values;
        in.timingWeights = sm.m_MotionSetCount == 0 ? nullptr : timingWeights + timingOffset;
        in.request = instance.layerCount == 0 ? nullptr : &instance.requests[owner];
        in.firstEvaluation = m_FirstEvaluation;
        in.sender = sender;
        in.layerIndex = owner;
        EvaluateStateMachine(sm, in, *instance.machines[m]);
        // A behaviour message that left the controller without an animator
        // to play for ends the update here: the machines after this one keep
        // their memory and the triggers used so far stay set (their marks go,
        // as every update starts with none).
        if (sender != nullptr && !sender->IsAlwaysValid() && !sender->IsValid())
        {
            if (instance.triggersConsumed != nullptr)
                std::memset(instance.triggersConsumed, 0, instance.triggerCount);
            return;
        }
    }
    if (m_Values && m_AnyTriggers)
        ResetConsumedTriggers(*m_Values, instance.triggersConsumed);
    SyncGraphToStateMachines();
    UpdateLayerWeights();
}

AnimatorControllerPlayable::LayerPoses* AnimatorControllerPlayable::KeptPoses(uint32_t layerIndex,
                                                                              const MotionSetMixer& mixer)
{
    if (layerIndex >= m_LayerPoses.size())
        return nullptr;
    const LayerConstant& layer = *m_Constant->m_LayerArray[layerIndex];
    const StateMachineMemory& memory = *m_Instance->machines[layer.m_StateMachineIndex]->memory;
    // An interruption freezes what the layer showed before the update that
    // cut in, which can only come while a transition runs.
    if (!m_LayerMayHold[layerIndex] && !memory.m_InTransition && !mixer.frozenAtCurrent && !mixer.captureFrozenPose)
        return nullptr;
    return &m_LayerPoses[layerIndex];
}

const MotionRecord* AnimatorControllerPlayable::BeginLayerMotion(LayerPoses& kept, const StateMachineWorkspace& ws,
                                                                 const MotionSetMixer& mixer)
{
    if (kept.motionUpdate != m_UpdateSerial)
    {
        // The first root motion since the update: what the layer moved by
        // before is the previous motion, and a cut-in in this update freezes it.
        std::swap(kept.previousMotion, kept.shownMotion);
        kept.previousMotionValid = kept.shownMotionValid;
        kept.shownMotionValid = false;
        kept.motionUpdate = m_UpdateSerial;
        if (ws.interruptedThisUpdate)
        {
            kept.frozenMotion = kept.previousMotion;
            kept.frozenMotionValid = kept.previousMotionValid;
        }
    }
    return mixer.frozenAtCurrent && mixer.weights[0] > 0 && kept.frozenMotionValid ? &kept.frozenMotion : nullptr;
}

AnimatorControllerPlayable::LayerPoseInputs AnimatorControllerPlayable::BeginLayerPoses(LayerPoses& kept,
                                                                                        MotionSetMixer& mixer)
{
    if (kept.shownUpdate != m_UpdateSerial)
    {
        // The first evaluation since the update (the root-motion pass and the
        // animation pass both evaluate): what it showed before is the
        // previous result for every evaluation of this update.
        std::swap(kept.previous, kept.shown);
        kept.previousValid = kept.shownValid;
        kept.shownValid = false;
        kept.shownUpdate = m_UpdateSerial;
    }
    if (mixer.captureFrozenPose)
    {
        // Taken once per cut-in: the transition cut in has lost its next
        // side to the new one, so what it showed is all there is of it.
        if (kept.previousValid && kept.previous.values != nullptr && kept.frozen.values != nullptr)
            KeepValues(*kept.previous.values, *kept.previous.mask, *kept.frozen.values, *kept.frozen.mask);
        kept.frozenValid = kept.previousValid;
        mixer.captureFrozenPose = false;
    }
    auto usable = [&](const KeptValues& pose, bool valid) { return valid && pose.values != nullptr ? &pose : nullptr; };
    LayerPoseInputs poses;
    const bool frozen = mixer.frozenAtCurrent;
    if (frozen && mixer.weights[0] > 0)
        poses.before = PoseInput{usable(kept.frozen, kept.frozenValid), mixer.weights[0]};
    else if (!frozen && mixer.weights[0] > 0 && mixer.sides[0]->holdPoseWeight > 0)
        poses.before =
            PoseInput{usable(kept.previous, kept.previousValid), mixer.weights[0] * mixer.sides[0]->holdPoseWeight};
    if (mixer.weights[1] > 0 && mixer.sides[1]->holdPoseWeight > 0)
        poses.after =
            PoseInput{usable(kept.previous, kept.previousValid), mixer.weights[1] * mixer.sides[1]->holdPoseWeight};
    return poses;
}

bool AnimatorControllerPlayable::SampleLayer(uint32_t layerIndex, AnimatorPose* out,
                                             std::vector<AnimationEventWindow>* windows)
{
    const LayerConstant& layer = *m_Constant->m_LayerArray[layerIndex];
    StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
    const uint32_t k = layer.m_StateMachineMotionSetIndex;
    if (k >= machine.workspace.mixerCount)
        return false;
    MotionSetMixer& mixer = machine.workspace.mixers[k];
    const size_t firstWindow = windows != nullptr ? windows->size() : 0;
    m_WindowOwner = machine.memory;
    LayerPoses* kept = KeptPoses(layerIndex, mixer);
    const LayerPoseInputs poses = kept != nullptr ? BeginLayerPoses(*kept, mixer) : LayerPoseInputs();
    SampleLayerClips(mixer, out, windows, poses);
    if (kept != nullptr && kept->shown.values != nullptr)
    {
        // The mixer's sum is the result the pose was just made of.
        KeepValues(*m_Mix.sum, *m_Mix.sumMask, *kept->shown.values, *kept->shown.mask);
        kept->shownValid = true;
    }
    FinishLayerWindows(windows, firstWindow, layerIndex, true);
    return true;
}

void AnimatorControllerPlayable::FinishLayerWindows(std::vector<AnimationEventWindow>* windows, size_t first,
                                                    uint32_t layerIndex, bool weigh) const
{
    if (windows == nullptr || first >= windows->size())
        return;
    // The windows a layer's sampling appended carry the clips' weights in
    // the layer; the layer's own weight goes on top.
    const float weight = weigh && layerIndex != 0 ? EventLayerWeight(layerIndex) : 1.0f;
    // The states whose clips the layer plays this update, with their speed
    // modifiers: the current one and, during a transition, the next one;
    // after a transition finished, the state it left and the one it entered.
    const LayerConstant& layer = *m_Constant->m_LayerArray[layerIndex];
    const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[layer.m_StateMachineIndex];
    const StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
    const StateMachineMemory& m = *machine.memory;
    struct Playing
    {
        int32_t index;
        float modifier;
    };
    Playing playing[2];
    uint32_t count = 0;
    if (machine.workspace.transitionFinishedThisUpdate)
        playing[count++] = {m.m_ExitStateIndex, m.m_ExitStateSpeedModifier};
    playing[count++] = {m.m_CurrentStateIndex, m.m_CurrentStateSpeedModifier};
    if (!machine.workspace.transitionFinishedThisUpdate && m.m_InTransition)
        playing[count++] = {m.m_NextStateIndex, m.m_NextStateSpeedModifier};
    for (size_t i = first; i < windows->size(); ++i)
    {
        AnimationEventWindow& window = (*windows)[i];
        window.clipInfo.weight *= weight;
        AnimatorStateInfoData info;
        std::memcpy(&info, window.stateInfo, sizeof info);
        for (uint32_t p = 0; p < count; ++p)
        {
            if (playing[p].index < 0 || uint32_t(playing[p].index) >= sm.m_StateConstantArray.count)
                continue;
            const StateConstant& state = *sm.m_StateConstantArray[uint32_t(playing[p].index)];
            if (int32_t(state.m_FullPathID) != info.fullPathHash)
                continue;
            info.speed = state.m_Speed;
            info.speedMultiplier = playing[p].modifier;
            window.speed *= playing[p].modifier;
            break;
        }
        std::memcpy(window.stateInfo, &info, sizeof info);
    }
}

void AnimatorControllerPlayable::SampleLayerClips(const MotionSetMixer& mixer, AnimatorPose* out,
                                                  std::vector<AnimationEventWindow>* windows,
                                                  const LayerPoseInputs& poses)
{
    MixValues& mix = m_Mix;
    const bool additive = m_SampleAdditive;
    // One clip read into the mixer's clip record. A state that writes
    // defaults gives the defaults of what its clip does not animate; an
    // additive layer's clips give differences, where what a clip does not
    // animate differs by nothing and is left undefined.
    // A clip whose values need no correction is added to the sum as it is
    // read, without the clip record between.
    auto addClip = [&](const StateClipInput& input, float w)
    {
        const uint32_t ci = input.clipIndex;
        float position = 0;
        const ClipOutput& output = SampleClip(input, &position);
        const ClipValueSlots slots = ClipSlots(ci);
        const bool writeDefaults = input.writeDefaults && !additive;
        if (writeDefaults && (m_CoversAllSlots[ci] & kCoversAllSlots) == 0)
            PrepareMixDefaults();
        if (!additive && !LoopBlends(ci))
            AddClipValues(*mix.defaults, output, slots, writeDefaults, w, *mix.sum, *mix.sumMask, *mix.weights);
        else
        {
            ReadClipValues(*mix.defaults, output, slots, *mix.clip, *mix.clipMask, writeDefaults, nullptr);
            CorrectClipValues(ci, slots, position);
            ValueArrayWeightedAdd(*mix.clip, *mix.clipMask, *mix.sum, *mix.sumMask, *mix.weights, w);
        }
        if (windows != nullptr && m_AnyClipEvents)
            AppendEventWindow(ci, input, w, *windows);
    };
    auto playable = [&](const StateClipInput& input)
    { return input.clipIndex < m_ClipCount && m_Instance->clipOutputs[input.clipIndex] != nullptr; };
    const bool anyPose = (poses.before.pose != nullptr && poses.before.weight > 0) ||
                         (poses.after.pose != nullptr && poses.after.weight > 0);
    // The sum starts empty: the first input that defines a value starts it
    // from zero. `total` is the inputs' weights summed in the same order as
    // each value's; while every input defines every value the two agree.
    ClearValueArrayMask(*mix.sumMask);
    float total = 0;
    bool partial = anyPose;
    auto addPose = [&](const PoseInput& input)
    {
        if (input.pose == nullptr || !(input.weight > 0))
            return;
        ValueArrayWeightedAdd(*input.pose->values, *input.pose->mask, *mix.sum, *mix.sumMask, *mix.weights,
                              input.weight);
    };
    addPose(poses.before);
    ForEachWeightedInput(mixer,
                         [&](const StateClipInput& input, float w)
                         {
                             if (!playable(input))
                                 return;
                             addClip(input, w);
                             partial = partial || (m_CoversAllSlots[input.clipIndex] & kCoversAllSlots) == 0;
                             total += w;
                         });
    addPose(poses.after);
    // What the inputs' weights leave short of 1 comes from the defaults
    // (differences of an additive layer have none to take). While every
    // input defines every value and the weights reach 1 no value takes any,
    // and the step only normalises the rotations.
    const bool takesDefaults = !additive && (partial || total < 1);
    if (takesDefaults)
        PrepareMixDefaults();
    ValueArrayAddDefaults(takesDefaults ? mix.defaults : nullptr, *mix.sumMask, *mix.weights, *mix.sum);
    if (out != nullptr)
        ValuesToPose(*mix.sum, *mix.sumMask, *m_BindingSet, *out);
}

[[gnu::always_inline]] inline const ClipOutput& AnimatorControllerPlayable::SampleClip(const StateClipInput& input,
                                                                                       float* position)
{
    const uint32_t ci = input.clipIndex;
    const ClipMuscleConstant* muscle = m_Clips[ci]->GetMuscleClip();
    const float length = m_ClipLengths[ci];
    float t = input.localTime;
    // A looping state plays its clips a cycle offset later (the clip's own
    // and the state's, which holds a mirrored state's half cycle).
    if (const float offset = input.cycleOffset + muscle->m_CycleOffset; offset != 0 && input.loop) [[unlikely]]
        t += offset * length;
    // A time inside the clip's first play, as a state's time mostly is, is
    // its own clip time whether the state loops or not (fmod is exact, and
    // the clamp keeps a time between its bounds, -0 included), so only a
    // time outside it is wrapped or clamped.
    if (!(t >= 0 && t < length))
    {
        if (input.loop && length > 0)
        {
            t = std::fmod(t, length);
            if (t < 0)
                t += length;
        }
        else
            t = std::clamp(t, 0.0f, length);
    }
    // A negative speed plays the clip backwards from its end while the
    // state's time goes on.
    if (std::signbit(input.timeScale)) [[unlikely]]
        t = length - t;
    ClipOutput& output = *m_Instance->clipOutputs[ci];
    SampleClipCurves(*muscle->m_Clip, muscle->m_StartTime + t, *m_Instance->clipMemories[ci], output);
    if (position != nullptr)
        *position = length > 0 ? t / length : 0.0f;
    return output;
}

bool AnimatorControllerPlayable::AllWeightedClipsCoverEverySlot(const MotionSetMixer& mixer) const
{
    // Leaves at the first input whose clip leaves a slot out.
    bool any = false;
    const bool all = ForEachWeightedInput(mixer,
                                          [&](const StateClipInput& input, float)
                                          {
                                              const uint32_t ci = input.clipIndex;
                                              if (ci >= m_ClipCount || m_Instance->clipOutputs[ci] == nullptr)
                                                  return true;
                                              any = true;
                                              return (m_CoversAllSlots[ci] & kCoversAllSlots) != 0;
                                          });
    return all && any;
}

void AnimatorControllerPlayable::AppendEventWindow(uint32_t clipIndex, const StateClipInput& input, float weight,
                                                   std::vector<AnimationEventWindow>& windows) const
{
    // The stretch of clip time this clip covered in the frame; none before
    // the first update that takes time.
    const AnimationClip* clip = m_Clips[clipIndex];
    if (clip->m_Events.empty() || m_FirstEvaluation == 0)
        return;
    AnimationEventWindow window;
    window.clip = m_Clips[clipIndex];
    const float length = m_ClipLengths[clipIndex];
    const float unit = length == 0 ? 1.0f : length;
    // A state its time parameter drives covers the span the parameter moved
    // over, not the one its own clock would have.
    float previous = input.previousLocalTime / unit, current = input.localTime / unit;
    if (input.previousTimeParameter >= 0)
        previous = input.previousTimeParameter, current = input.timeParameter;
    const float speed = input.timeScale;
    // A clip without its runtime data plays nothing, and has no window.
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    if (muscle == nullptr)
        return;
    // Both times in the clip's cycle, as the clip plays them (its own
    // cycle offset and the state's, backwards at a negative speed); a
    // current time in a later cycle than the previous one reaches past
    // the stop by the cycles between them, so that the events after the
    // previous time and those before the current one all fire.
    ClipSampleTimes times;
    times.normalizedTime = current;
    times.previousNormalizedTime = previous;
    times.timeScale = speed;
    times.cycleOffset = input.cycleOffset;
    const bool entering = (input.messages & kStateMessageEnter) != 0;
    const bool leaving = (input.messages & kStateMessageExit) != 0;
    SetClipEventWindowTimes(*muscle, times, length, entering, leaving ? m_WindowOwner : nullptr, window);
    window.clipInfo = AnimatorClipInfo{clip->GetInstanceID(), weight};
    // The speed and the state's speed and modifier are completed by the
    // layer (FinishLayerWindows), which knows the state.
    window.speed = input.timeScale;
    AnimatorStateInfoData info;
    info.nameHash = int32_t(input.nameID);
    info.pathHash = int32_t(input.pathID);
    info.fullPathHash = int32_t(input.fullPathID);
    info.normalizedTime = input.normalizedTime;
    info.length = input.duration;
    info.speed = 0;
    info.speedMultiplier = 1;
    info.tagHash = int32_t(input.tagID);
    info.loop = input.loop ? 1 : 0;
    std::memcpy(window.stateInfo, &info, sizeof info);
    windows.push_back(window);
}

inline float AnimatorControllerPlayable::EventLayerWeight(uint32_t layerIndex) const
{
    // The layer's own weight, without the share its state machine gives the
    // motion set: a layer whose state is entered from no motion still gives
    // that state's events.
    return layerIndex == 0 ? 1.0f : m_Constant->m_LayerArray[layerIndex]->m_DefaultWeight;
}

inline float AnimatorControllerPlayable::LayerWeight(uint32_t layerIndex) const
{
    // The base layer weighs fully whatever its weight and its motion set's
    // share say.
    if (layerIndex == 0)
        return 1.0f;
    const LayerConstant& layer = *m_Constant->m_LayerArray[layerIndex];
    const StateMachineMemory& memory = *m_Instance->machines[layer.m_StateMachineIndex]->memory;
    float weight = layer.m_DefaultWeight;
    if (layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount)
        weight *= memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
    return weight;
}

bool AnimatorControllerPlayable::AsksIKOnFeet() const
{
    if (!IsReady() || m_Instance == nullptr)
        return false;
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const uint32_t m = m_Constant->m_LayerArray[l]->m_StateMachineIndex;
        if (m < m_Instance->machineCount && m_Instance->machines[m]->workspace.ikOnFeet && LayerWeight(l) > 0)
            return true;
    }
    return false;
}

void AnimatorControllerPlayable::CollectEventWindows(std::vector<AnimationEventWindow>& windows, float asked) const
{
    if (!MayHaveEventWindows())
        return;
    if (EvaluatesThroughGraph())
    {
        auto& self = const_cast<AnimatorControllerPlayable&>(*this);
        if (self.HasAnimationFlag(kNeedsRebinding | kChanged) || !self.HasAnimationFlag(kBound))
        {
            AnimatorEvaluationBlock state;
            state.bindingSet = m_BindingSet;
            RebindPlayableTree(self, state);
        }
        self.CollectClipEvents(windows, asked);
        return;
    }
    // The clips the state machines weighted this frame, as the evaluation
    // will sample them: layers of weight 0 and frozen sides are left out.
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const float layerWeight = EventLayerWeight(l);
        if (layerWeight == 0)
            continue;
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (k >= machine.workspace.mixerCount)
            continue;
        // A side that a state enters or leaves this update gives its clips'
        // events even at weight 0: the state a transition starts towards
        // (at transition time 0) and the one a transition finished leaving.
        const MotionSetMixer& mixer = machine.workspace.mixers[k];
        const bool frozen = mixer.frozenAtCurrent;
        const size_t firstWindow = windows.size();
        m_WindowOwner = machine.memory;
        for (int side = frozen ? 1 : 0; side < 2; ++side)
        {
            const float v = mixer.weights[side];
            const uint32_t mask = side == 0 ? machine.workspace.currentMessages : machine.workspace.nextMessages;
            const bool marked = (mask & (kStateMessageEnter | kStateMessageExit)) != 0;
            // A side is left out at a weight not above 0 alone (a NaN is walked).
            if (!marked && v <= 0)
                continue;
            const StateMixer& sm = *mixer.sides[side];
            for (uint32_t i = 0; i < sm.capacity; ++i)
            {
                const StateClipInput& input = sm.inputs[i];
                if (input.weight == 0)
                    continue;
                const float weight = layerWeight * asked * v * input.weight;
                if (!marked && weight == 0)
                    continue;
                // A clip gives its window at a weight above 0, or at any
                // weight when it is entered or left.
                if (!(weight > 0) && (input.messages & (kStateMessageEnter | kStateMessageExit)) == 0)
                    continue;
                if (input.clipIndex < m_ClipCount && m_Instance->clipOutputs[input.clipIndex] != nullptr)
                    AppendEventWindow(input.clipIndex, input, weight, windows);
            }
        }
        FinishLayerWindows(&windows, firstWindow, l, false);
    }
}

void AnimatorControllerPlayable::EvaluatePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                                              bool marksCleared)
{
    if (!IsReady() || m_BindingSet == nullptr || m_Mix.sum == nullptr)
        return;
    if (EvaluatesThroughGraph())
    {
        AnimatorEvaluationBlock state;
        state.bindingSet = m_BindingSet;
        state.defaults = m_BaseValues;
        EvaluationPassContext context;
        AnimatorPassOutput out;
        out.pose = std::move(pose);
        RunEvaluationPass(GetHandle(), 1.0f, state, context, out, kAnimationPass);
        pose = std::move(out.pose);
        if (windows != nullptr)
            CollectClipEvents(*windows, 1.0f);
        return;
    }
    m_MixDefaultsReady = false;
    EvaluateLayers(pose, windows, marksCleared);
    // The parameters the clips' curves drive take what this evaluation gave
    // them: the state machines read them in the next update.
    if (!m_DrivenParameters.empty()) [[unlikely]]
        ApplyParameterCurves(pose);
}

void AnimatorControllerPlayable::EvaluateLayers(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                                                bool marksCleared)
{
    if (!marksCleared || !SizedFor(pose, *m_BindingSet))
        ResizePose(pose, *m_BindingSet);
    if (!m_PlainLayers)
    {
        // Additive or masked layers: each one laid over the ones below it.
        for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
        {
            const float weight = LayerWeight(l);
            if (weight <= 0)
                continue;
            m_SampleAdditive = m_LayerAdditive[l] != 0;
            const bool sampled = SampleLayer(l, nullptr, windows);
            m_SampleAdditive = false;
            // A layer without a mixer gives nothing to lay over the others.
            if (!sampled)
                continue;
            const AnimatorValueMask* mask =
                m_LayerMasks[l].positions.empty() && m_LayerMasks[l].rotations.empty() && m_LayerMasks[l].scales.empty()
                    ? nullptr
                    : &m_LayerMasks[l];
            // The layer's result is laid over the pose from the mixer's sum.
            BlendLayerPose(pose, *m_Mix.sum, *m_Mix.sumMask, m_BaseValues, mask, m_LayerAdditive[l] != 0, weight);
        }
        return;
    }
    bool anyLayer = false;
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const float weight = LayerWeight(l);
        if (weight <= 0)
            continue;
        if (!anyLayer)
        {
            // Over a pose that nothing has written yet a layer's values are
            // taken as they are, whatever its weight: the first layer that
            // plays samples straight into the pose.
            anyLayer = true;
            SampleLayer(l, &pose, windows);
            continue;
        }
        if (!SampleLayer(l, nullptr, windows))
            continue;
        // Each layer overrides the ones below it by its weight, where it
        // animates; below a value no lower layer wrote lie the animator's
        // defaults.
        BlendLayerPose(pose, *m_Mix.sum, *m_Mix.sumMask, m_BaseValues, nullptr, false, weight);
    }
}

bool AnimatorControllerPlayable::EvaluateWholePose(const AnimatorEvaluationBlock& state,
                                                   const EvaluationPassContext& context, AnimatorPassOutput& output)
{
    if (EvaluatesThroughGraph())
        return false;
    return WholePose(output.pose, context.eventWindows, false, state.defaults);
}

bool AnimatorControllerPlayable::WholePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                                           bool sizeKnown, const AnimatorPose* base)
{
    // What the pass's steps come to here: its cleared marks are all set again
    // by the blend of clips that each cover every slot, which writes every
    // slot with the values the layer samples straight into the pose (the
    // first layer that plays does, and the others play at no weight), so no
    // value is left to the pass's defaults.
    if (!IsReady() || m_BindingSet == nullptr || m_Mix.sum == nullptr || !m_PlainLayers ||
        !(sizeKnown || SizedFor(pose, *m_BindingSet)))
        return false;
    const uint32_t layers = m_Constant->m_LayerArray.count;
    const LayerConstant* playing = nullptr;
    uint32_t playingIndex = 0;
    if (layers == 1)
    {
        // The common machine of one layer: the base layer always plays.
        playing = m_Constant->m_LayerArray[0].Get();
    }
    else
    {
        uint32_t only = ~0u;
        for (uint32_t l = 0; l < layers; ++l)
        {
            if (LayerWeight(l) <= 0)
                continue;
            if (only != ~0u)
                return false;
            only = l;
        }
        if (only == ~0u)
            return false;
        playing = m_Constant->m_LayerArray[only].Get();
        playingIndex = only;
    }
    const LayerConstant& layer = *playing;
    const StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
    if (layer.m_StateMachineMotionSetIndex >= machine.workspace.mixerCount)
        return false;
    const MotionSetMixer& mixer = machine.workspace.mixers[layer.m_StateMachineMotionSetIndex];
    // A layer that keeps its results (or mixes in a pose it kept) takes the
    // layer's own road.
    if (KeptPoses(playingIndex, mixer) != nullptr)
        return false;
    // Every clip the layer weighs gives every slot a value, so the blend
    // marks every slot.
    if (!AllWeightedClipsCoverEverySlot(mixer))
        return false;
    const size_t firstWindow = windows != nullptr ? windows->size() : 0;
    m_WindowOwner = machine.memory;
    // The animator's values lie below the layer for this evaluation only.
    m_BaseValues = base;
    m_MixDefaultsReady = false;
    SampleLayerClips(mixer, &pose, windows, LayerPoseInputs());
    m_BaseValues = nullptr;
    FinishLayerWindows(windows, firstWindow, playingIndex, true);
    if (!m_DrivenParameters.empty()) [[unlikely]]
        ApplyParameterCurves(pose);
    return true;
}

void AnimatorControllerPlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                                   const EvaluationPassContext& context, AnimatorPassOutput& output)
{
    if (EvaluatesThroughGraph())
    {
        EvaluateGraphPass(kAnimationPass, state, context, output);
        return;
    }
    // The animator's values lie below the layers for this pass only: they
    // belong to its bindings, which may go before the next one.
    m_BaseValues = state.defaults;
    // The human poses first: they take a frozen pose the update asked for
    // before the values' own taking clears the request.
    if (state.human)
        EvaluateHumanPoses(state, output);
    // The animation pass has just cleared every mark the pose has.
    EvaluatePose(output.pose, context.eventWindows, true);
    m_BaseValues = nullptr;
}

void AnimatorControllerPlayable::EvaluateHumanPoses(const AnimatorEvaluationBlock& state, AnimatorPassOutput& output)
{
    ResetHumanPoses(output, state);
    if (!IsReady() || m_Instance == nullptr)
        return;
    const Human* body = state.avatar != nullptr ? state.avatar->m_AvatarHuman.Get() : nullptr;
    const int32_t count = output.humanPoseCount;
    HumanPose layerPose;
    HumanPose clipPose;
    m_LayerHumanPoses.resize(m_Constant->m_LayerArray.count);
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const float w = LayerWeight(l);
        if (!(w > 0))
            continue;
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        if (layer.m_StateMachineIndex >= m_Instance->machineCount)
            continue;
        const StateMachineInstance& machine = *m_Instance->machines[layer.m_StateMachineIndex];
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (k >= machine.workspace.mixerCount)
            continue;
        const MotionSetMixer& mixer = machine.workspace.mixers[k];
        // What the layer showed in the last update is its previous pose: a
        // state that holds its pose shows it, and a cut-in transition
        // freezes it.
        LayerHumanPoses& kept = m_LayerHumanPoses[l];
        if (kept.shownUpdate != m_UpdateSerial)
        {
            kept.previous = kept.shown;
            kept.previousValid = kept.shownValid;
            kept.shownValid = false;
            kept.shownUpdate = m_UpdateSerial;
        }
        if (mixer.captureFrozenPose)
        {
            kept.frozen = kept.previous;
            kept.frozenValid = kept.previousValid;
            // The frozen pose asks for IK on the feet as the machine's states
            // did when it was cut in.
            kept.frozenIKOnFeet = machine.workspace.ikOnFeet;
        }
        const bool additive = m_LayerAdditive[l] != 0;
        // The layer's state machine mixes the human poses of its weighted
        // clips that have muscle curves by their weights, and its held or
        // frozen pose by theirs; what the weights leave short of 1 is the
        // pose at rest.
        HumanPoseClearForSum(layerPose);
        float sum = 0;
        bool valid = false;
        // Clips ask for IK on the feet as their states do; a held pose does
        // not, a frozen one as it was taken.
        bool ikOnFeet = false;
        auto addKept = [&](const HumanPose& pose, bool poseValid, float weight)
        {
            if (!poseValid || !(weight > 0))
                return false;
            HumanPoseWeightedAdd(layerPose, pose, weight);
            sum += weight;
            valid = true;
            return true;
        };
        if (mixer.frozenAtCurrent)
            ikOnFeet = addKept(kept.frozen, kept.frozenValid, mixer.weights[0]) && kept.frozenIKOnFeet;
        else if (mixer.weights[0] > 0)
            addKept(kept.previous, kept.previousValid, mixer.weights[0] * mixer.sides[0]->holdPoseWeight);
        if (mixer.weights[1] > 0)
            addKept(kept.previous, kept.previousValid, mixer.weights[1] * mixer.sides[1]->holdPoseWeight);
        ForEachWeightedInput(
            mixer,
            [&](const StateClipInput& input, float weight)
            {
                const uint32_t ci = input.clipIndex;
                AnimationClip* clip = ci < m_ClipCount ? m_Clips[ci] : nullptr;
                const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
                if (muscle == nullptr || muscle->m_Clip.IsNull() || !HasHumanCurves(*muscle))
                    return;
                const float length = m_ClipLengths[ci];
                ClipSampleTimes times;
                times.normalizedTime = length > 0 ? input.localTime / length : 0.0f;
                times.previousNormalizedTime = times.normalizedTime;
                times.timeScale = std::signbit(input.timeScale) ? -1.0f : 1.0f;
                times.cycleOffset = input.cycleOffset;
                times.mirror = input.mirror ? 1 : 0;
                ClipOutput& values = *m_Instance->clipOutputs[ci];
                float whole;
                const float f = ClipCyclePosition(*muscle, times, times.normalizedTime, whole);
                SampleClipCurves(*muscle->m_Clip, muscle->m_StartTime + (muscle->m_StopTime - muscle->m_StartTime) * f,
                                 *m_Instance->clipMemories[ci], values);
                // The pose's root and goals stand where the clip's root is now.
                MotionRecord motion;
                EvaluateClipRootMotion(*muscle, times, values.values, values.values, motion, true);
                HumanPoseInit(clipPose);
                AnimationEvaluationOutput evaluation;
                evaluation.motion = &motion;
                evaluation.humanPose = &clipPose;
                EvaluateClipPoseForOutput(*muscle, times, values.values, int32_t(values.count), evaluation, additive);
                HumanPoseWeightedAdd(layerPose, clipPose, weight);
                sum += weight;
                valid = true;
                ikOnFeet = ikOnFeet || machine.workspace.ikOnFeet;
            });
        if (!valid)
            continue;
        HumanPoseAddIdentityRemainder(layerPose, sum);
        kept.shown = layerPose;
        kept.shownValid = true;
        // A hand the avatar's human lacks keeps its values.
        HumanPoseMask mask = layer.m_BodyMask;
        if (body == nullptr || !body->hasLeftHand)
            SetHumanPoseMaskBit(mask, kMaskLeftHandBit, false);
        if (body == nullptr || !body->hasRightHand)
            SetHumanPoseMaskBit(mask, kMaskRightHandBit, false);
        for (int32_t p = 0; p < count; ++p)
        {
            // The second pose follows only a layer that moves the root.
            if (p == 1 && !HumanPoseMaskBit(mask, kMaskRootBit))
                continue;
            if (additive)
                HumanPoseAdditiveMasked(output.humanPoses[p], layerPose, mask, w);
            else
                HumanPoseBlendMasked(output.humanPoses[p], layerPose, mask, w);
        }
        output.hasHumanPose = true;
        // Only a layer whose human pose is valid passes its request for IK
        // on the feet on.
        output.ikOnFeet = output.ikOnFeet || ikOnFeet;
    }
}

void AnimatorControllerPlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                                    const EvaluationPassContext& context, AnimatorPassOutput& output)
{
    if (EvaluatesThroughGraph())
    {
        EvaluateGraphPass(kRootMotionPass, state, context, output);
        return;
    }
    // The frame's root motion, when the animator takes it.
    if (state.genericRootMotion)
        output.hasMotion = ComputeRootMotion(output.motion, state.linearVelocityBlending, state.targetKind,
                                             state.targetTime, context.values);
    // A transition that finished in this update ends target matching: this
    // frame's motion still reports the target, the animator drops it after.
    if (DropsTargetAfterTransition())
        output.targetDropped = true;
    if (!state.hasRootBindings && !context.values)
        return;
    m_BaseValues = state.defaults;
    EvaluatePose(output.pose, nullptr);
    m_BaseValues = nullptr;
    // Only the root's own values (and the selected floats) count as written.
    auto keep = [](std::vector<uint8_t>& written, const std::vector<uint8_t>* selected, int32_t only)
    {
        for (size_t i = 0; i < written.size(); ++i)
            if (selected ? (i >= selected->size() || !(*selected)[i]) : int32_t(i) != only)
                written[i] = 0;
    };
    const AnimatorValueMask* m = context.mask;
    keep(output.pose.positionSet, m ? &m->positions : nullptr, state.rootPositionIndex);
    keep(output.pose.rotationSet, m ? &m->rotations : nullptr, state.rootRotationIndex);
    keep(output.pose.scaleSet, m ? &m->scales : nullptr, state.rootScaleIndex);
    keep(output.pose.floatSet, m ? &m->floats : nullptr, -1);
}

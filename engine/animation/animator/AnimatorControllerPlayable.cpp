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
#include "engine/animation/animator/Animator.h"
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

// The record of these clips, made now when no live one matches.
SharedControllerClips* AcquireSharedClips(const dynamic_array<AnimationClip*>& clips)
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

// Its preparation runs the state machines: the graph's walk is not the plain
// one.
AnimatorControllerPlayable::AnimatorControllerPlayable() : AnimationPlayable(nullptr) {}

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
    FreeControllerData();
    m_MachineOwners.clear();
    ReleaseSharedClips(m_Shared);
    m_Shared = nullptr;
    m_BindingSet = nullptr;
    m_MapOffset = 0;
    m_BindingStamp = 0;
    m_Constant = nullptr;
    m_Clips = nullptr;
    m_ClipLengths = nullptr;
    m_ClipCount = 0;
    m_AnyClipEvents = false;
    m_AnyTriggers = false;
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
bool GatherControllerClips(AnimatorController& controller, dynamic_array<AnimationClip*>& clips)
{
    bool anyEvents = false;
    for (const PPtr<AnimationClip>& ref : controller.GetClipList())
    {
        AnimationClip* clip = ref;
        clips.push_back(clip);
        anyEvents = anyEvents || (clip != nullptr && !clip->m_Events.empty());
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
    // The graph learns at once that this node's thread safety changed.
    if (m_MultiThreaded != wasMultiThreaded)
        if (PlayableGraph* graph = GetGraph())
        {
            if (HasNoScriptCallbacks())
                graph->RequestThreadabilityCheck();
            else
                graph->OnPlayableNotThreadSafe();
        }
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
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    m_AnyClipEvents = GatherControllerClips(*controller, clips) || m_AnyClipEvents;
    // The records an update writes, in this order. The clips are sampled by
    // the tree's clip playables, which keep their own sampling records.
    m_PlaybackState = CreateControllerPlaybackState(*c, m_Allocator);
    m_Memory = CreateControllerMemory(*c, m_Allocator);
    m_Workspace = CreateControllerWorkspace(*c, m_Allocator);
    m_Values = m_Memory != nullptr ? m_Memory->m_Values.Get() : nullptr;
    if (!HasMachineRecords())
    {
        FreeControllerData();
        m_AnyClipEvents = false;
        return;
    }
    m_Constant = c;
    m_AnyTriggers = false;
    if (const ValueArrayConstant* parameters = c->m_Values.Get())
        for (uint32_t i = 0; i < parameters->m_ValueArray.count; ++i)
            m_AnyTriggers = m_AnyTriggers || parameters->m_ValueArray[i].m_Type == kValueTrigger;
    m_PreviousClipTimes.assign(clips.size(), 0.0f);
    m_Shared = AcquireSharedClips(clips);
    m_Clips = m_Shared->clips.data();
    m_ClipLengths = m_Shared->lengths.data();
    m_ClipCount = uint32_t(m_Shared->clips.size());
    m_BindingSet = m_Shared->set;
    BuildParameterCurveMap();
    s_BindingStamps.Note();
    m_BindingStamp = s_BindingStamps.Get();
    for (uint32_t m = 0; m < c->m_StateMachineArray.count; ++m)
    {
        // The layer that owns the machine's motion set 0 gives its requests.
        int32_t owner = 0;
        for (uint32_t l = 0; l < c->m_LayerArray.count; ++l)
            if (c->m_LayerArray[l]->m_StateMachineIndex == m && c->m_LayerArray[l]->m_StateMachineMotionSetIndex == 0)
            {
                owner = int32_t(l);
                break;
            }
        m_MachineOwners.push_back(owner);
    }
    for (size_t i = 0; i < kHeldHere; ++i)
        m_MachineOwnersHere[i] = i < m_MachineOwners.size() ? m_MachineOwners[i] : 0;
    // The tree, with every machine started in it; then this playback's
    // behaviours (whose Awake may reset the animator and so this playable).
    BuildGraph();
    InstantiateStateMachineBehaviours();
}

// Every machine enters its default state as the controller is set, at time 0
// and speed 1: the first update then moves the states on by its delta time.
// No behaviour hears of it (no sender): the first update that takes time
// gives the entries.
void AnimatorControllerPlayable::StartStateMachines()
{
    ClearConsumedTriggers();
    const ControllerWorkspace& workspace = *m_Workspace;
    for (uint32_t m = 0; m < workspace.stateMachineCount; ++m)
    {
        const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[m];
        const int32_t owner = m_MachineOwners[m];
        StateMachineInput in;
        in.deltaTime = 0;
        in.clips = BlendTreeClipLengths{m_ClipLengths, m_ClipCount};
        in.speed = 1;
        in.values = m_Values;
        in.timingWeights = TimingWeights(m);
        in.request =
            m_PlaybackState->layerStateRequests == nullptr ? nullptr : &m_PlaybackState->layerStateRequests[owner];
        in.firstEvaluation = m_Memory->m_FirstEval;
        in.sender = nullptr;
        in.layerIndex = owner;
        InitializeStateMachine(sm, in, *workspace.stateMachineWorkspaces[m], *GetStateMachineMemory(m),
                               *workspace.stateMachineOutputs[m]);
    }
}

const float* AnimatorControllerPlayable::TimingWeights(uint32_t machine)
{
    const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[machine];
    float* weights = m_Workspace->motionSetWeights;
    if (sm.m_MotionSetCount == 0 || weights == nullptr)
        return nullptr;
    // 1 for the owner's motion set; a synced layer's weight when its motions
    // count towards the states' time, else 0.
    std::fill_n(weights, sm.m_MotionSetCount, 0.0f);
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (layer.m_StateMachineIndex != machine || k >= sm.m_MotionSetCount)
            continue;
        weights[k] = k == 0 ? 1.0f : layer.m_SyncedLayerAffectsTiming ? m_Memory->m_LayerWeights[l] : 0.0f;
    }
    return weights;
}

bool AnimatorControllerPlayable::HasMachineRecords() const
{
    if (m_PlaybackState == nullptr || m_Memory == nullptr || m_Workspace == nullptr || m_Values == nullptr)
        return false;
    if (m_Memory->m_StateMachineMemory.count != m_Workspace->stateMachineCount)
        return false;
    for (uint32_t m = 0; m < m_Workspace->stateMachineCount; ++m)
        if (GetStateMachineMemory(m) == nullptr || GetStateMachineWorkspace(m) == nullptr ||
            GetStateMachineOutput(m) == nullptr)
            return false;
    return true;
}

void AnimatorControllerPlayable::FreeControllerData()
{
    DestroyControllerPlaybackState(m_PlaybackState, m_Allocator);
    DestroyControllerMemory(m_Memory, m_Allocator);
    DestroyControllerWorkspace(m_Workspace, m_Allocator);
    m_PlaybackState = nullptr;
    m_Memory = nullptr;
    m_Workspace = nullptr;
    m_Values = nullptr;
}

void AnimatorControllerPlayable::ClearConsumedTriggers()
{
    if (m_Workspace != nullptr && m_Workspace->triggerConsumed != nullptr && m_Values != nullptr)
        std::memset(m_Workspace->triggerConsumed, 0, m_Values->m_BoolValues.count);
}

namespace
{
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
    BuildParameterCurveMap();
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
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    const bool anyEvents = GatherControllerClips(*m_Controller, clips);
    const bool same = m_Shared != nullptr && clips.size() == m_ClipCount &&
                      std::equal(clips.begin(), clips.end(), m_Clips) &&
                      m_Shared->clipGeneration == AnimationClip::GetDataGeneration();
    if (!same)
    {
        // The clips' binding set is made anew; the records (which hold no
        // clip) stay, so what the controller played goes on from where it was.
        SharedControllerClips* previous = m_Shared;
        m_Shared = AcquireSharedClips(clips);
        const bool sameSlots = SameSlots(previous->set, m_Shared->set);
        ReleaseSharedClips(previous);
        m_Clips = m_Shared->clips.data();
        m_ClipLengths = m_Shared->lengths.data();
        m_ClipCount = uint32_t(m_Shared->clips.size());
        m_BindingSet = m_Shared->set;
        m_MapOffset = 0;
        m_AnyClipEvents = anyEvents;
        m_PreviousClipTimes.assign(clips.size(), 0.0f);
        BuildParameterCurveMap();
        // Over the same slots the tree's frozen and held poses go on.
        m_KeepTreePoses = sameSlots;
        s_BindingStamps.Note();
        m_BindingStamp = s_BindingStamps.Get();
        SetAnimationFlag(kNeedsRebinding, true);
    }
    // The states shown take their trees' clips again, in node order: the
    // next side first, then the current one unless it shows the frozen pose.
    for (uint32_t sm = 0; sm < GetStateMachineCount(); ++sm)
    {
        const StateMachineConstant& constant = *m_Constant->m_StateMachineArray[sm];
        StateMachineWorkspace& workspace = *GetStateMachineWorkspace(sm);
        const StateMachineMemory& memory = *GetStateMachineMemory(sm);
        for (uint32_t k = 0; k < std::min(workspace.mixerCount, memory.m_MotionSetCount); ++k)
        {
            MotionSetMixer& mixer = workspace.mixers[k];
            for (int side : {1, 0})
            {
                if (side == 0 && mixer.frozenAtCurrent)
                    continue;
                const uint32_t index = side == 0 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
                if (index >= constant.m_StateConstantArray.count)
                    continue;
                const BlendTreeConstant* tree = GetStateBlendTree(*constant.m_StateConstantArray[index], k);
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
    const StateMachineMemory& mem = *GetStateMachineMemory(l.m_StateMachineIndex);
    if (mem.m_CurrentStateIndex >= sm.m_StateConstantArray.count)
        return 0;
    return sm.m_StateConstantArray[mem.m_CurrentStateIndex]->m_NameID;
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
    if (l.m_StateMachineIndex >= GetStateMachineCount())
        return false;
    const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[l.m_StateMachineIndex];
    const StateMachineMemory& mem = *GetStateMachineMemory(l.m_StateMachineIndex);
    uint32_t index = 0;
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
    if (index >= sm.m_StateConstantArray.count)
        return false;
    const StateConstant& state = *sm.m_StateConstantArray[index];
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
    return GetStateMachineMemory(machine);
}

bool AnimatorControllerPlayable::IsLayerInTransition(int layer) const
{
    if (!IsReady() || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerArray.count)
        return false;
    const uint32_t machine = m_Constant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const StateMachineMemory* memory = GetStateMachineMemory(machine);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::DropsTargetAfterTransition() const
{
    const StateMachineMemory* first = IsReady() ? GetStateMachineMemory(0) : nullptr;
    return first != nullptr && first->m_CleanAfterTransition;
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

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime, float speed, StateMachineBehaviourPlayer* sender)
{
    SetAnimationFlag(kPoseCapturePending, false);
    if (!IsReady())
        return;
    if (m_Memory->m_FirstEval == 0 && deltaTime != 0)
        m_Memory->m_FirstEval = 1;
    m_DrivenByRootPass = false;
    ClearConsumedTriggers();
    const ControllerWorkspace& workspace = *m_Workspace;
    for (uint32_t m = 0; m < workspace.stateMachineCount; ++m)
    {
        const StateMachineConstant& sm = *m_Constant->m_StateMachineArray[m];
        const int32_t owner = m < kHeldHere ? m_MachineOwnersHere[m] : m_MachineOwners[m];
        StateMachineInput in;
        in.deltaTime = deltaTime;
        in.clips = BlendTreeClipLengths{m_ClipLengths, m_ClipCount};
        in.speed = speed;
        in.values = m_Values;
        in.timingWeights = TimingWeights(m);
        in.request =
            m_PlaybackState->layerStateRequests == nullptr ? nullptr : &m_PlaybackState->layerStateRequests[owner];
        in.firstEvaluation = m_Memory->m_FirstEval;
        in.sender = sender;
        in.layerIndex = owner;
        const StateMachineMemory& memory = *GetStateMachineMemory(m);
        EvaluateStateMachine(sm, in, *workspace.stateMachineWorkspaces[m], *GetStateMachineMemory(m),
                             *workspace.stateMachineOutputs[m]);
        if (memory.m_InInterruptedTransition || workspace.stateMachineWorkspaces[m]->holdPoseUsed)
            SetAnimationFlag(kPoseCapturePending, true);
        // A behaviour message that left the controller without an animator
        // to play for ends the update here: the machines after this one keep
        // their memory and the triggers used so far stay set (their marks go,
        // as every update starts with none).
        if (sender != nullptr && !sender->IsAlwaysValid() && !sender->IsValid())
        {
            ClearConsumedTriggers();
            return;
        }
    }
    if (m_Values && m_AnyTriggers)
        ResetConsumedTriggers(*m_Values, workspace.triggerConsumed);
    SyncGraphToStateMachines();
    UpdateLayerWeights();
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    if (!IsReady())
    {
        SetAnimationFlag(kPoseCapturePending, false);
        return;
    }
    const float speed = m_PlaybackState->speed;
    if (m_BehaviourAnimator != nullptr)
    {
        StateMachineMessageSender sender(*m_BehaviourAnimator, *this);
        if (sender.SendsStateMachineMessages())
        {
            // What a behaviour destroys while the graph is walked goes at the
            // end of the frame, never under the walk's feet.
            ForbidImmediateDestroy deferred;
            UpdateStateMachines(deltaTime, speed, &sender);
            return;
        }
    }
    StateMachineBehaviourPlayer noScripts(this);
    UpdateStateMachines(deltaTime, speed, &noScripts);
}

void AnimatorControllerPlayable::PrepareFrame(PlayableTraversalContext& context)
{
    AnimationPlayable::PrepareFrame(context);
    if (!IsReady() || GetInputCount() == 0 || GetInput(0) == nullptr || context.frameData == nullptr)
        return;
    // An animator culled completely runs no state machine while unseen.
    if (m_BehaviourAnimator != nullptr && !m_BehaviourAnimator->UpdatesWhileUnseen())
        return;
    // Without an animator, machines that tell behaviours as they run are
    // left to the update of an animator that this playable's output drives.
    if (m_BehaviourAnimator == nullptr && !m_MultiThreaded && !m_BehaviourInstances.empty())
        return;
    const float deltaTime = float(context.frameData->deltaTime);
    if (deltaTime != 0 && m_Memory->m_FirstEval == 0)
        m_Memory->m_FirstEval = 1;
    UpdateStateMachines(deltaTime);
    m_PreparedUpdate = true;
    // The top of the animation tree above learns that bindings below it are
    // to be made.
    if (AnimationPlayable* top = TopOfAnimationTree())
    {
        if (HasAnimationFlag(kNeedsRebinding) || !HasAnimationFlag(kBound) || HasAnimationFlag(kChanged))
            top->SetAnimationFlag(kChanged, true);
        if (HasAnimationFlag(kPoseCapturePending))
            top->SetAnimationFlag(kPoseCapturePending, true);
    }
}

inline float AnimatorControllerPlayable::LayerWeight(uint32_t layerIndex) const
{
    // The base layer weighs fully whatever its weight and its motion set's
    // share say.
    if (layerIndex == 0)
        return 1.0f;
    const LayerConstant& layer = *m_Constant->m_LayerArray[layerIndex];
    const StateMachineMemory& memory = *GetStateMachineMemory(layer.m_StateMachineIndex);
    float weight = m_Memory->m_LayerWeights[layerIndex];
    if (layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount)
        weight *= memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
    return weight;
}

bool AnimatorControllerPlayable::AsksIKOnFeet() const
{
    if (!IsReady() || m_Workspace == nullptr)
        return false;
    for (uint32_t l = 0; l < m_Constant->m_LayerArray.count; ++l)
    {
        const uint32_t m = m_Constant->m_LayerArray[l]->m_StateMachineIndex;
        if (m < GetStateMachineCount() && GetStateMachineWorkspace(m)->ikOnFeet && LayerWeight(l) > 0)
            return true;
    }
    return false;
}

bool AnimatorControllerPlayable::ComputeRootMotion(MotionRecord& motion, bool linearVelocities, int32_t targetKind,
                                                   float targetTime, bool gravityFromValues)
{
    ResetMotionRecord(motion);
    if (!IsReady() || !HasLiveGraph())
        return false;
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

void AnimatorControllerPlayable::CollectEventWindows(std::vector<AnimationEventWindow>& windows, float asked) const
{
    if (!MayHaveEventWindows() || !HasLiveGraph())
        return;
    // The tree's clip playables give the windows once bound.
    auto& self = const_cast<AnimatorControllerPlayable&>(*this);
    if (self.HasAnimationFlag(kNeedsRebinding | kChanged) || !self.HasAnimationFlag(kBound))
    {
        AnimatorEvaluationBlock state;
        state.bindingSet = m_BindingSet;
        RebindPlayableTree(self, state);
    }
    self.CollectClipEvents(windows, asked);
}

void AnimatorControllerPlayable::EvaluatePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows)
{
    if (!IsReady() || m_BindingSet == nullptr || !HasLiveGraph())
        return;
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
}

void AnimatorControllerPlayable::EvaluateAnimation(const AnimatorEvaluationBlock& state,
                                                   const EvaluationPassContext& context, AnimatorPassOutput& output)
{
    if (HasLiveGraph())
        EvaluateGraphPass(kAnimationPass, state, context, output);
}

void AnimatorControllerPlayable::EvaluateRootMotion(const AnimatorEvaluationBlock& state,
                                                    const EvaluationPassContext& context, AnimatorPassOutput& output)
{
    if (HasLiveGraph())
        EvaluateGraphPass(kRootMotionPass, state, context, output);
}

// The Animator component.
//
//   1. registration and stored form
//   2. life cycle: graph, output and controller playable
//   3. parameters by name
//   4. binding to the hierarchy and the frame passes
#include "engine/animation/animator/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/AnimatorBindings.h"
#include "engine/animation/animator/AnimatorFrameUpdate.h"
#include "engine/animation/animator/TransformWorldPose.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/avatar/AvatarSteps.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Animator, "Animator", "", kClassID_Animator, false, false)

// ---- 1. registration and stored form

namespace
{
void AnimatorControllerModified(void* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnControllerModified();
}

void AnimatorOverrideClipModified(void* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnOverrideClipModified();
}

// Its avatar changed: the bindings go, and the next frame pass binds again.
void AnimatorMotionOrAvatarModified(void* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnMotionOrAvatarModified();
}

// A clip it plays changed or went: the same, and what depends on the
// animator hears of it.
void AnimatorMotionModified(void* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnMotionModified();
}

// A renderer added to the animator's game object may decide its visibility.
void AnimatorComponentAdded(void* receiver, int32_t, MessageData& data)
{
    Orvex::Component* added = data.GetData<Orvex::Component*>();
    if (added != nullptr && added->Is<Renderer>())
        static_cast<Animator*>(receiver)->OnRendererAdded();
}

void RegisterOnce(const TypeRegistrationDesc& desc)
{
    if (TypeRegistry::FindByClassID(desc.record->classID) == nullptr)
        TypeRegistry::RegisterType(desc);
}

} // namespace

void RegisterAnimationClasses()
{
    RegisterOnce({&Motion::s_TypeRecord});
    RegisterOnce({&AnimationClip::s_TypeRecord, [] { AnimationClip::InitializeClass(); }});
    RegisterOnce({&RuntimeAnimatorController::s_TypeRecord});
    RegisterOnce({&AnimatorController::s_TypeRecord, [] { AnimatorController::InitializeClass(); }});
    RegisterOnce({&Animator::s_TypeRecord, [] { Animator::InitializeClass(); }});
}

void Animator::InitializeClass()
{
    RegisterStateMachineBehaviourMethods();
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyAnimatorController,
                                               &AnimatorControllerModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyOverrideClip, &AnimatorOverrideClipModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMotion, &AnimatorMotionModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidDeleteMotion, &AnimatorMotionModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyAvatar, &AnimatorMotionOrAvatarModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidAddComponent, &AnimatorComponentAdded, nullptr,
                                               &Orvex::Component::s_TypeRecord);
}

Animator::Animator(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_ControllerDependency.owner = this;
}

Animator::~Animator()
{
    NoteAnimatorBatchChange();
    ClearCulling();
    // Destroyed objects have already cleared their entries; the live ones
    // must stop calling back into this animator's bindings.
    UnwatchBoundObjects(m_Bindings);
    DestroyEvaluationValues(m_Bindings.values, m_BindingAllocator);
    ClearLinks(m_ClipDependencies);
    ClearLinks(m_AnimatorDependents);
    // Playables of other graphs may still evaluate into the set: they go
    // back to their own first.
    for (const PlayableHandle& handle : m_AdoptingControllers)
        if (auto* other = dynamic_cast<AnimatorControllerPlayable*>(handle.Resolve()))
            if (other->GetBindingSet() == m_BoundClipSet)
                other->AdoptBindingSet(nullptr);
    DestroyClipBindingSet(m_BoundClipSet, m_BindingAllocator);
    ReleaseDefaultAvatarConstant();
    DestroyAvatarRecords();
}

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kAnimatorUpdatePhysics : kAnimatorUpdateNormal;
        }
    if constexpr (TransferFunction::kIsReading)
        if (m_UpdateMode < kAnimatorUpdateNormal || m_UpdateMode > kAnimatorUpdateUnscaled)
            m_UpdateMode = kAnimatorUpdateNormal;
}
ORVEX_IMPLEMENT_TRANSFERS(Animator)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Animator)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = 0;
    m_UpdateMode = 0;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// ---- 2. life cycle

RuntimeAnimatorController* Animator::GetController() const
{
    return m_Controller;
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    OnControllerModified();
    if (IsAddedToManager())
        AddToManager();
}

void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    if (PlayableGraph* graph = m_Graph.Resolve())
    {
        graph->SetTimeUpdateMode(mode == kAnimatorUpdateUnscaled ? kDirectorUpdateUnscaledGameTime
                                                                 : kDirectorUpdateGameTime);
        graph->SetUpdatePhase(mode == kAnimatorUpdatePhysics ? 0 : 3);
    }
}

void Animator::CreateGraph()
{
    if (m_Graph.IsValid())
        return;
    PlayableGraph* graph = GetPlayableGraphRegistry().CreateGraph();
    NoteAnimatorBatchChange();
    m_Graph = graph->GetHandle();
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    output->SetTarget(this);
    m_Output = output->GetHandle();
    m_KeptEpoch = 0;
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    SetUpdateMode(m_UpdateMode);
}

void Animator::CreateControllerPlayable()
{
    PlayableGraph* graph = m_Graph.Resolve();
    AnimatorController* controller = dynamic_object_cast<AnimatorController>(GetController());
    if (graph == nullptr || controller == nullptr || m_ControllerPlayable != nullptr)
        return;
    m_ControllerPlayable = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    m_KeptEpoch = 0;
    NoteAnimatorBatchChange();
    graph->AddPlayable(m_ControllerPlayable);
    m_ControllerPlayable->SetBehaviourAnimator(this);
    m_ControllerPlayable->SetController(controller);
    if (ControllerPlaybackState* playback = m_ControllerPlayable->GetPlaybackState())
        playback->speed = m_Speed;
    m_HasStateMachineBehaviours = !controller->GetBehaviourList().empty();
    // Made and set as the source here, bound with it: its mark of a new
    // node is no connection change for the animator to rebind over.
    m_ControllerPlayable->SetFlag(Playable::kConnectionsChanged, false);
    if (PlayableOutput* output = m_Output.Resolve())
        output->SetSourcePlayable(m_ControllerPlayable);
    RegisterSlot(controller->GetDependents(), m_ControllerDependency);
    // Preparing the graph only advances its playables' times, which touches
    // nothing outside it: with a controller whose state machines make no
    // script calls it is evaluated on the job workers (the scene is written
    // later, by the evaluate pass). A playing graph learns it at the next
    // command step, one not yet playing when it starts.
    if (graph->IsPlaying())
        graph->RequestThreadabilityCheck();
    else
        graph->RecomputeThreadable();
}

void Animator::DestroyGraph()
{
    NoteAnimatorBatchChange();
    UnregisterSlot(m_ControllerDependency);
    if (PlayableGraph* graph = m_Graph.Resolve())
    {
        if (m_ControllerPlayable != nullptr)
        {
            m_ControllerPlayable->SetBehaviourAnimator(nullptr);
            graph->DestroyPlayable(m_ControllerPlayable->GetHandle());
        }
        if (AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(m_Output.Resolve()))
            output->SetTarget(nullptr);
        GetPlayableGraphRegistry().DestroyGraph(m_Graph);
    }
    m_ControllerPlayable = nullptr;
    m_HasStateMachineBehaviours = false;
    m_Graph = PlayableGraphHandle::Null();
    m_Output = PlayableOutputHandle::Null();
    m_KeptOutput = nullptr;
    m_KeptEpoch = 0;
}

void Animator::AddToManager()
{
    if (!IsAddedToManager())
        return;
    CreateGraph();
    CreateControllerPlayable();
    if (PlayableGraph* graph = m_Graph.Resolve())
        graph->Play();
}

void Animator::RemoveFromManager()
{
    if (IsAddedToManager())
        return;
    if (PlayableGraph* graph = m_Graph.Resolve())
        graph->Stop();
}

void Animator::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    Unbind();
}

void Animator::Deactivate(DeactivateKind kind)
{
    Super::Deactivate(kind);
    // What the bindings wrote into renderers' own sheets goes with them.
    for (const InstanceID id : m_MaterialRenderers)
        if (auto* renderer = dynamic_cast<Renderer*>(InstanceIDToObject(id)))
            renderer->ClearPropertyBlock();
    m_MaterialRenderers.clear();
    Unbind();
}

void Animator::SetEnabled(bool enabled)
{
    if (enabled != GetEnabled())
        NoteAnimatorBatchChange();
    Super::SetEnabled(enabled);
}

void Animator::CleanupBeforeDestroy()
{
    Unbind();
    DestroyGraph();
    ClearLinks(m_AnimatorDependents);
    // Outputs of other graphs that still target the animator forget it.
    const dynamic_array<PlayableOutputHandle> targeting(m_TargetingOutputs);
    m_TargetingOutputs.clear();
    m_BoundOutputs.clear();
    m_ControllerPlayables.clear();
    for (const PlayableOutputHandle& handle : targeting)
        if (auto* output = static_cast<AnimationPlayableOutput*>(handle.Resolve()))
            output->OnTargetGoingAway(this);
    Super::CleanupBeforeDestroy();
}

void Animator::Rebind(bool reset)
{
    if (reset)
    {
        // The scene gets back what the bindings found in it, and the state
        // machines start over with a new controller playable.
        WriteDefaultValues();
        OnControllerModified();
    }
    if (m_CallbackGuard & 0x10)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    CreateGraph();
    CreateControllerPlayable();
    if (IsAddedToManager())
        if (PlayableGraph* graph = m_Graph.Resolve())
            graph->Play();
    Bind();
}

void Animator::WriteDefaultValues()
{
    if (!m_Bound || m_Bindings.values == nullptr)
        return;
    const AnimatorPose& defaults = m_Bindings.values->values;
    // With root motion the game object's own transform is the motion's.
    const Transform* own = m_ApplyRootMotion ? m_OwnTransform : nullptr;
    m_CallbackGuard |= 0x10;
    // The bound properties first: the floats, then the object references.
    for (size_t i = 0; i < m_Bindings.floats.size() && i < defaults.floats.size(); ++i)
    {
        const BoundValue& value = m_Bindings.floats[i];
        if (value.type != kBoundValueNone && SetBoundFloat(value, defaults.floats[i]) && value.target != nullptr)
            NotifyAnimatedTarget(*value.target);
    }
    for (size_t i = 0; i < m_Bindings.objects.size() && i < m_ObjectDefaults.size(); ++i)
    {
        const BoundValue& value = m_Bindings.objects[i];
        if (value.type != kBoundValueNone && SetBoundObject(value, m_ObjectDefaults[i]) && value.target != nullptr)
            NotifyAnimatedTarget(*value.target);
    }
    // A human skeleton's transforms as the binding found them.
    if (IsHumanAvatar())
        for (size_t i = 1; i < m_SkeletonTransforms.size() && i < m_SkeletonDefaults.size(); ++i)
            if (Transform* t = m_SkeletonTransforms[i])
            {
                t->SetLocalPosition(m_SkeletonDefaults[i].first);
                t->SetLocalRotation(m_SkeletonDefaults[i].second);
            }
    size_t p = 0, r = 0, s = 0;
    for (const BoundTransform& b : m_Bindings.transforms)
    {
        Transform* t = b.transform == own ? nullptr : b.transform;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            if (t && p < defaults.positions.size())
                t->SetLocalPosition(defaults.positions[p]);
            ++p;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            if (t && r < defaults.rotations.size())
                t->SetLocalRotation(defaults.rotations[r]);
            ++r;
            break;
        case kBindTransformScale:
            if (t && s < defaults.scales.size())
                t->SetLocalScale(defaults.scales[s]);
            ++s;
            break;
        default:
            break;
        }
    }
    m_CallbackGuard &= ~0x10u;
}

void Animator::OnMotionOrAvatarModified()
{
    Unbind();
}

void Animator::OnMotionModified()
{
    Unbind();
    if (m_TellingDependents)
        return;
    m_TellingDependents = true;
    SendMessageToDependents(m_AnimatorDependents, kDidDeleteMotion);
    m_TellingDependents = false;
}

// Takes the controller playable off the own output and destroys it in the graph.
void Animator::ReleaseControllerPlayable(PlayableGraph& graph)
{
    if (m_ControllerPlayable == nullptr)
        return;
    const PlayableHandle playable = m_ControllerPlayable->GetHandle();
    if (PlayableOutput* output = m_Output.Resolve())
        output->SetSourcePlayable(nullptr);
    // A script may keep the playable in another graph: it no longer tells
    // this animator's behaviours.
    m_ControllerPlayable->SetBehaviourAnimator(nullptr);
    graph.DestroyPlayable(playable);
    m_ControllerPlayable = nullptr;
    m_KeptEpoch = 0;
}

void Animator::OnControllerModified()
{
    NoteAnimatorBatchChange();
    Unbind();
    if (PlayableGraph* graph = m_Graph.Resolve())
    {
        // The own output leaves the bound outputs with its source.
        ReleaseControllerPlayable(*graph);
    }
    UnregisterSlot(m_ControllerDependency);
}

void Animator::OnOverrideClipModified()
{
    // The controller playable takes the new clips where it is, and the
    // animator binds them again.
    if (m_ControllerPlayable == nullptr)
        return;
    m_ControllerPlayable->RebindStateClips();
    NoteAnimatorBatchChange();
    Unbind();
}

// ---- 3. parameters

bool Animator::HasBoundPlayables() const
{
    return !m_BoundOutputs.empty();
}

void Animator::AddBoundOutput(PlayableOutput* output)
{
    if (output == nullptr || FindBoundOutput(output) != nullptr)
        return;
    m_BoundOutputs.push_back({output->GetHandle(), output->GetSourcePlayableHandle(), output->GetSourceOutputPort()});
    RebindOverBoundOutputs();
}

const Animator::BoundOutputEntry* Animator::FindBoundOutput(PlayableOutput* output) const
{
    const PlayableOutputHandle handle = output->GetHandle();
    for (const BoundOutputEntry& entry : m_BoundOutputs)
        if (entry.output == handle)
            return &entry;
    return nullptr;
}

void Animator::RebindOverBoundOutputs()
{
    // The bindings are made over the sources as they are at the next pass.
    Unbind();
    CollectControllerPlayables();
}

void Animator::RemoveBoundOutput(PlayableOutput* output)
{
    if (output == nullptr)
        return;
    const PlayableOutputHandle handle = output->GetHandle();
    for (size_t i = 0; i < m_BoundOutputs.size(); ++i)
    {
        if (!(m_BoundOutputs[i].output == handle))
            continue;
        // The animator's own controller playable stays with it even when its
        // output lets go of it: the graph owns it, and the output may take
        // it back with its state machines where they were.
        m_BoundOutputs.erase(m_BoundOutputs.begin() + i);
        break;
    }
    CollectControllerPlayables();
}

bool Animator::IsBoundOutput(PlayableOutput* output) const
{
    return output != nullptr && FindBoundOutput(output) != nullptr;
}

namespace
{
// Whether the playable or one of the animation playables below it asks to be
// bound again (nodes of other kinds pass the port through).
bool TreeNeedsRebinding(Playable& playable)
{
    if (AnimationPlayable* animation = playable.AsAnimationPlayable())
        if (animation->HasAnimationFlag(AnimationPlayable::kNeedsRebinding) ||
            !animation->HasAnimationFlag(AnimationPlayable::kBound))
            return true;
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* source = playable.GetInput(i);
        while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
            source = i < source->GetInputCount() ? source->GetInput(i) : nullptr;
        if (source != nullptr && TreeNeedsRebinding(*source))
            return true;
    }
    return false;
}
} // namespace

void Animator::OnOutputSourceChanged(PlayableOutput* output)
{
    if (output == nullptr)
        return;
    const PlayableOutputHandle handle = output->GetHandle();
    for (BoundOutputEntry& entry : m_BoundOutputs)
        if (entry.output == handle)
        {
            entry.source = output->GetSourcePlayableHandle();
            entry.sourcePort = output->GetSourceOutputPort();
        }
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    Playable* source = output->GetSourcePlayableIfAlive();
    const int32_t port = output->GetSourceOutputPort();
    while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
        source = port >= 0 && port < source->GetInputCount() ? source->GetInput(port) : nullptr;
    if (source == nullptr)
        return;
    NoteAnimatorBatchChange();
    if (m_Bound && TreeNeedsRebinding(*source))
    {
        WriteDefaultValues();
        Bind();
    }
    CollectControllerPlayables();
}

void Animator::NoteTargetingOutput(PlayableOutput* output, bool targets)
{
    if (output == nullptr)
        return;
    const PlayableOutputHandle handle = output->GetHandle();
    for (size_t i = 0; i < m_TargetingOutputs.size(); ++i)
        if (m_TargetingOutputs[i] == handle)
        {
            if (!targets)
                m_TargetingOutputs.erase(m_TargetingOutputs.begin() + i);
            return;
        }
    if (targets)
        m_TargetingOutputs.push_back(handle);
}

void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    m_OtherControllersHaveBehaviours = false;
    dynamic_array<Playable*> pending(kMemTempAlloc), seen(kMemTempAlloc);
    for (const BoundOutputEntry& entry : m_BoundOutputs)
    {
        pending.clear();
        if (Playable* source = entry.source.Resolve())
            pending.push_back(source);
        while (!pending.empty())
        {
            Playable* p = pending.back();
            pending.pop_back();
            if (p == nullptr || p->IsDestroyed() || std::find(seen.begin(), seen.end(), p) != seen.end())
                continue;
            seen.push_back(p);
            if (auto* controller = dynamic_cast<AnimatorControllerPlayable*>(p))
            {
                m_ControllerPlayables.push_back(controller);
                if (controller->IsReady())
                    m_MaxLayerCount = std::max(m_MaxLayerCount, int32_t(controller->GetLayerCount()));
                if (controller != m_ControllerPlayable && controller->GetController() != nullptr &&
                    !controller->GetController()->GetBehaviourList().empty())
                    m_OtherControllersHaveBehaviours = true;
                // Below a controller lies its own tree: no controller there.
                continue;
            }
            for (int port = p->GetInputCount() - 1; port >= 0; --port)
                pending.push_back(p->GetInput(port));
        }
    }
}

int32_t Animator::SetBoolById(uint32_t id, bool value)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    if (m_ControllerPlayables.empty())
        return kParameterNoControllerPlayable;
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->SetBool(id, value);
    return result;
}

int32_t Animator::SetTriggerById(uint32_t id)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    if (m_ControllerPlayables.empty())
        return kParameterNoControllerPlayable;
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->SetTrigger(id);
    return result;
}

int32_t Animator::ResetTriggerById(uint32_t id)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    if (m_ControllerPlayables.empty())
        return kParameterNoControllerPlayable;
    int32_t result = 0;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->ResetTrigger(id);
    return result;
}

int32_t Animator::SetFloatById(uint32_t id, float value)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayable ? m_ControllerPlayable->SetFloat(id, value) : kParameterNoControllerPlayable;
}

int Animator::GetLayerCount() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerCount() : 0;
}

bool Animator::IsInTransition(int layer) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->ValidateLayerIndex(layer) &&
           m_ControllerPlayable->IsLayerInTransition(layer);
}

bool Animator::GetAnimatorStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->GetLayerStateInfo(layer, kind, out);
}

CoreString Animator::ParameterResultMessage(int32_t result, const char* name)
{
    switch (result)
    {
    case kParameterDrivenByCurve:
        return FormatString("Parameter '%s' is controlled by a curve.", name);
    case kParameterNotFound:
        return FormatString("Parameter '%s' does not exist.", name);
    case kParameterTypeMismatch:
        return FormatString("Parameter type '%s' does not match.", name);
    default:
        return CoreString();
    }
}

uint32_t Animator::StringToParameterId(System::String* name)
{
    const CoreString text = ScriptingStringToUTF8(name);
    return ComputeCrc32(text.c_str(), text.size());
}

void Animator::ReportParameterError(const Animator& animator, int32_t result, const char* name)
{
    const CoreString message = ParameterResultMessage(result, name);
    if (!message.empty())
        LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, animator.GetInstanceID());
}

// ---- 4. binding and frame passes

namespace
{
// The playable an output's source gives the animator: nodes of other kinds
// pass the output's port through to their input of that index (null when the
// port is out of range or an input is empty).
AnimationPlayable* ResolveOutputSource(const PlayableOutput& output)
{
    Playable* p = output.GetSourcePlayableIfAlive();
    const int32_t port = output.GetSourceOutputPort();
    while (p != nullptr && p->GetKind() != kPlayableKindAnimation)
        p = port >= 0 && port < p->GetInputCount() ? p->GetInput(port) : nullptr;
    return p != nullptr ? p->AsAnimationPlayable() : nullptr;
}

// Every animation playable of the tree lets go of its bindings, to bind
// again when it is next evaluated (nodes of other kinds pass the port
// through).
void ReleaseTreeBindings(Playable& playable)
{
    if (AnimationPlayable* animation = playable.AsAnimationPlayable())
    {
        if (animation->HasAnimationFlag(AnimationPlayable::kBound))
            animation->ReleaseBindings();
        animation->SetAnimationFlag(AnimationPlayable::kNeedsRebinding, true);
    }
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* source = playable.GetInput(i);
        while (source != nullptr && source->GetKind() != kPlayableKindAnimation)
            source = i < source->GetInputCount() ? source->GetInput(i) : nullptr;
        if (source != nullptr)
            ReleaseTreeBindings(*source);
    }
}
} // namespace

void Animator::Unbind()
{
    if (m_CallbackGuard & 0x10)
        return;
    // Listeners on the animator learn that its bindings go (event 3).
    InvokeEvent(kAnimatorEventUnbinding);
    NoteAnimatorBatchChange();
    m_Bound = false;
    ClearCulling();
    UnwatchBoundObjects(m_Bindings);
    DestroyEvaluationValues(m_Bindings.values, m_BindingAllocator);
    m_Bindings.values = nullptr;
    m_Bindings.transforms.clear();
    m_Bindings.floats.clear();
    m_Bindings.objects.clear();
    m_ObjectDefaults.clear();
    m_Bindings.ints.clear();
    m_Hierarchy.clear();
    m_SkeletonTransforms.clear();
    m_SkeletonDefaults.clear();
    if (m_AvatarOutput != nullptr)
        UnbindAvatarFrameOutput(*m_AvatarOutput, m_AvatarAllocator);
    ReleaseDefaultAvatarConstant();
    m_CheckedStructureEpoch = 0;
    m_WrittenChanges.clear();
    m_OwnTransform = nullptr;
    m_HierarchyOwner = nullptr;
    m_HierarchyOwnerEpoch = 0;
    m_HasBoundFloats = false;
    m_HasBoundObjects = false;
    m_PoseToWrite = false;
    m_RootEvaluated = false;
    m_PoseEvaluated = false;
    m_RootGravityValue = false;
    m_Block = AnimatorEvaluationBlock();
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetAnimationFlag(AnimationPlayable::kNeedsRebinding, true);
    // The other outputs' playables drop what they took from the bindings
    // (the binding set they point into may go with them).
    for (const BoundOutputEntry& entry : m_BoundOutputs)
        if (auto* output = entry.output.Resolve())
            if (AnimationPlayable* source = ResolveOutputSource(*output))
                if (source != m_ControllerPlayable)
                    ReleaseTreeBindings(*source);
    // The set over every bound source's clips goes last: the playables
    // above pointed into it.
    ClearLinks(m_ClipDependencies);
    if (m_BoundClipSet != nullptr)
    {
        if (m_ControllerPlayable != nullptr)
            m_ControllerPlayable->AdoptBindingSet(nullptr);
        for (const PlayableHandle& handle : m_AdoptingControllers)
            if (auto* other = dynamic_cast<AnimatorControllerPlayable*>(handle.Resolve()))
                if (other->GetBindingSet() == m_BoundClipSet)
                    other->AdoptBindingSet(nullptr);
        DestroyClipBindingSet(m_BoundClipSet, m_BindingAllocator);
        m_BoundClipSet = nullptr;
    }
    m_AdoptingControllers.clear();
    m_BoundClips.clear();
    // Out of its manager with its game object inactive, the animator lets
    // its controller playable go with the bindings: its graph stops, and once
    // active again it plays its controller from the start with a new one.
    GameObject* go = GetGameObjectPtr();
    if (!IsAddedToManager() && (go == nullptr || !go->IsActive()))
        if (PlayableGraph* graph = m_Graph.Resolve())
        {
            graph->Stop();
            ReleaseControllerPlayable(*graph);
            UnregisterSlot(m_ControllerDependency);
        }
}

const ClipBindingSet* Animator::BindBoundClips(const ClipBindingSet* own)
{
    m_BoundClips.clear();
    if (m_BoundOutputs.size() <= 1 || m_ControllerPlayable == nullptr)
        return own;
    const AnimatorControllerPlayable& controller = *m_ControllerPlayable;
    m_BoundClips.assign(controller.GetClips(), controller.GetClips() + controller.GetClipCount());
    const size_t ownCount = m_BoundClips.size();
    // Controller playables of the other sources with clips of their own take
    // a run of the set each, their clips in their order; the other sources'
    // clips follow, each once.
    std::vector<AnimationPlayable*> controllers;
    dynamic_array<AnimationClip*> played(kMemTempAlloc);
    for (const BoundOutputEntry& entry : m_BoundOutputs)
        if (auto* output = entry.output.Resolve())
            if (AnimationPlayable* source = ResolveOutputSource(*output))
                if (source != m_ControllerPlayable)
                {
                    source->CollectControllerPlayables(controllers);
                    source->CollectAnimationClips(played);
                }
    std::vector<std::pair<AnimatorControllerPlayable*, uint32_t>> runs;
    for (AnimationPlayable* p : controllers)
    {
        auto* other = dynamic_cast<AnimatorControllerPlayable*>(p);
        if (other == nullptr)
            continue;
        const bool placed = std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return r.first == other; });
        if (other == m_ControllerPlayable || placed || !other->IsReady() || other->GetBindingSet() == own)
            continue;
        runs.push_back({other, uint32_t(m_BoundClips.size())});
        m_BoundClips.insert(m_BoundClips.end(), other->GetClips(), other->GetClips() + other->GetClipCount());
    }
    for (AnimationClip* clip : played)
        if (clip != nullptr && std::find(m_BoundClips.begin(), m_BoundClips.end(), clip) == m_BoundClips.end())
            m_BoundClips.push_back(clip);
    // Nothing beyond the controller's own clips: its own set serves.
    if (m_BoundClips.size() == ownCount)
    {
        m_BoundClips.clear();
        return own;
    }
    m_BoundClipSet = CreateClipBindingSet(m_BoundClips.data(), uint32_t(m_BoundClips.size()), m_BindingAllocator);
    if (m_BoundClipSet != nullptr && m_ControllerPlayable->AdoptBindingSet(m_BoundClipSet))
    {
        for (const auto& [other, first] : runs)
            if (other->AdoptBindingSet(m_BoundClipSet, first))
                m_AdoptingControllers.push_back(other->GetHandle());
        for (AnimationClip* clip : m_BoundClips)
            if (clip != nullptr)
                clip->AddDependency(m_ClipDependencies);
        return m_BoundClipSet;
    }
    DestroyClipBindingSet(m_BoundClipSet, m_BindingAllocator);
    m_BoundClipSet = nullptr;
    m_BoundClips.clear();
    return own;
}

namespace
{
// Walks the hierarchy in the order of the collection and tells whether it
// still has the same transforms in the same places.
bool SameHierarchy(const Transform& t, const dynamic_array<HierarchyBinding>& bound, size_t& at)
{
    if (at >= bound.size() || bound[at].transform != &t)
        return false;
    ++at;
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        if (!SameHierarchy(t.GetChild(i), bound, at))
            return false;
    return true;
}
} // namespace

Transform& Animator::BindingRoot(Transform& own) const
{
    if (m_AvatarConstant == nullptr || m_AvatarConstant->m_AvatarSkeleton.IsNull())
        return own;
    return FindAvatarRootTransform(own, *m_AvatarConstant->m_AvatarSkeleton.Get(), m_HasTransformHierarchy);
}

bool Animator::HierarchyChanged() const
{
    // Nearly every frame no transform anywhere changed its place: the bound
    // tree is then still the one walked last.
    const uint64_t epoch = Transform::GetStructureEpoch();
    if (epoch == m_CheckedStructureEpoch)
        return false;
    const GameObject* go = GetGameObjectPtr();
    Transform* own = go ? go->QueryComponent<Transform>() : nullptr;
    const Transform* root = own ? &BindingRoot(*own) : nullptr;
    bool changed;
    if (root == nullptr)
        changed = !m_Hierarchy.empty();
    else
    {
        size_t at = 0;
        changed = !SameHierarchy(*root, m_Hierarchy, at) || at != m_Hierarchy.size();
    }
    if (!changed)
        m_CheckedStructureEpoch = epoch;
    return changed;
}

void Animator::Bind()
{
    if (m_CallbackGuard & 0x10)
        return;
    Unbind();
    GameObject* go = GetGameObjectPtr();
    const ClipBindingSet* set = m_ControllerPlayable ? m_ControllerPlayable->GetBindingSet() : nullptr;
    if (go == nullptr || !go->IsActive() || set == nullptr)
        return;
    Transform* own = go->QueryComponent<Transform>();
    if (own == nullptr)
        return;
    set = BindBoundClips(set);
    // Read before the walk: a change during the rest of the binding moves it.
    const uint64_t epoch = Transform::GetStructureEpoch();
    Transform* root = &BindingRoot(*own);
    CollectHierarchyBindings(*root, kRootPathHashState, m_Hierarchy, nullptr, kBindThroughHierarchy);
    // Two siblings of one name share a path: the first in the walk is bound.
    std::unordered_map<uint32_t, int32_t> byPath;
    for (size_t i = 0; i < m_Hierarchy.size(); ++i)
        byPath.emplace(m_Hierarchy[i].pathHash, int32_t(i));
    auto find = [&](uint32_t path) -> int32_t
    {
        auto it = byPath.find(path);
        return it == byPath.end() ? -1 : it->second;
    };
    std::vector<int32_t> hierarchyIndex(size_t(set->transformBindingCount));
    for (int64_t i = 0; i < set->transformBindingCount; ++i)
        hierarchyIndex[size_t(i)] = find(set->transformBindings[i].path);
    const int64_t kept =
        m_AllowConstantClipSamplingOptimization
            ? CountChangingConstantBindings(*set, m_Hierarchy, hierarchyIndex.data(), nullptr, kBindThroughHierarchy)
            : set->transformBindingCount;
    m_Bindings.values = CreateEvaluationValues(*set, kept, nullptr, m_BindingAllocator);

    int32_t positions = 0, rotations = 0, scales = 0;
    for (int64_t i = 0; i < kept; ++i)
    {
        const TransformBindingEntry& b = set->transformBindings[i];
        const int32_t h = hierarchyIndex[size_t(i)];
        BoundTransform bound;
        bound.attribute = b.attribute;
        bound.transform = h >= 0 ? m_Hierarchy[size_t(h)].transform : nullptr;
        m_Bindings.transforms.push_back(bound);
        const bool isOwn = bound.transform == own;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            if (isOwn)
                m_Block.rootPositionIndex = positions;
            ++positions;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            if (isOwn)
                m_Block.rootRotationIndex = rotations;
            ++rotations;
            break;
        case kBindTransformScale:
            if (isOwn)
                m_Block.rootScaleIndex = scales;
            ++scales;
            break;
        default:
            break;
        }
    }
    m_Bindings.floats.resize_initialized(size_t(set->floatBindingCount), BoundValue());
    AnimationBindingCache& cache = GetAnimationBindingCache();
    for (int64_t i = 0; i < set->floatBindingCount; ++i)
    {
        const GenericBinding& b = set->floatBindings[i];
        const int32_t h = find(b.path);
        if (h >= 0 && !IsAnimatorInternalBinding(b))
            cache.BindFloatValue(b, *m_Hierarchy[size_t(h)].transform, m_Bindings.floats[size_t(i)]);
    }
    m_MaterialRenderers.clear();
    for (int64_t i = 0; i < set->floatBindingCount; ++i)
    {
        const Object* target = m_Bindings.floats[size_t(i)].target;
        if (set->floatBindings[i].customType != kRendererMaterialPropertyBinding || target == nullptr)
            continue;
        const InstanceID id = target->GetInstanceID();
        if (m_MaterialRenderers.empty() || m_MaterialRenderers.back() != id)
            m_MaterialRenderers.push_back(id);
    }
    m_Bindings.objects.resize_initialized(size_t(set->pptrBindingCount), BoundValue());
    for (int64_t i = 0; i < set->pptrBindingCount; ++i)
    {
        const GenericBinding& b = set->pptrBindings[i];
        const int32_t h = find(b.path);
        if (h >= 0)
            cache.BindObjectReferenceValue(b, *m_Hierarchy[size_t(h)].transform, m_Bindings.objects[size_t(i)]);
    }
    m_ObjectDefaults.assign(m_Bindings.objects.size(), InstanceID(0));
    for (size_t i = 0; i < m_Bindings.objects.size(); ++i)
        if (m_Bindings.objects[i].type != kBoundValueNone)
            m_ObjectDefaults[i] = GetBoundObject(m_Bindings.objects[i]);
    CaptureDefaultValues(m_Bindings, nullptr, kBindThroughHierarchy);
    WatchBoundObjects(m_Bindings);
    m_Block.defaults = &m_Bindings.values->values;
    m_Block.bindingSet = set;
    // The avatar's root motion node, by the path hash of its transform: the
    // layer mixers' masks decide by it whether a layer moves the root.
    m_Block.hasRootMotionNode = false;
    m_Block.rootMotionPathHash = 0;
    if (const AvatarConstant* avatar = m_AvatarConstant)
    {
        const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
        if (skeleton != nullptr && avatar->m_MotionBoneIndex >= 0 &&
            uint32_t(avatar->m_MotionBoneIndex) < skeleton->m_Count)
        {
            m_Block.hasRootMotionNode = true;
            m_Block.rootMotionPathHash = skeleton->m_ID[uint32_t(avatar->m_MotionBoneIndex)];
        }
    }
    m_Block.avatar = m_AvatarConstant;
    // A human avatar has the animation pass make human poses: one when its
    // frame asks for a single pose, else two.
    m_Block.human = IsHumanAvatar();
    m_Block.singleHumanPose = m_Block.human && m_AvatarInput != nullptr && m_AvatarInput->singleHumanPose;
    const Skeleton* avatarSkeleton = m_AvatarConstant ? m_AvatarConstant->m_AvatarSkeleton.Get() : nullptr;
    m_BoneSlots.assign(avatarSkeleton ? avatarSkeleton->m_Count : 0, BoneValueSlots());
    if (avatarSkeleton != nullptr)
        BuildBoneValueSlots(*set, avatarSkeleton->m_ID.Get(), avatarSkeleton->m_Count, m_BoneSlots.data());
    m_Block.boneSlots = m_BoneSlots.data();
    m_Block.boneSlotCount = uint32_t(m_BoneSlots.size());
    m_Block.hasRootBindings =
        m_Block.rootPositionIndex >= 0 || m_Block.rootRotationIndex >= 0 || m_Block.rootScaleIndex >= 0;
    m_RootMask.positions.assign(size_t(positions), 0);
    m_RootMask.rotations.assign(size_t(rotations), 0);
    m_RootMask.scales.assign(size_t(scales), 0);
    // The binding set's "GravityWeight" float goes with the root: the
    // root-motion pass evaluates it, and the clips' motion takes it.
    m_RootMask.floats.assign(size_t(set->floatBindingCount), 0);
    const int32_t gravity = set->maps != nullptr ? set->maps->gravityWeightIndex : -1;
    m_RootGravityValue = gravity >= 0 && gravity < set->floatBindingCount;
    if (m_RootGravityValue)
        m_RootMask.floats[size_t(gravity)] = 1;
    if (m_Block.rootPositionIndex >= 0)
        m_RootMask.positions[size_t(m_Block.rootPositionIndex)] = 1;
    if (m_Block.rootRotationIndex >= 0)
        m_RootMask.rotations[size_t(m_Block.rootRotationIndex)] = 1;
    if (m_Block.rootScaleIndex >= 0)
        m_RootMask.scales[size_t(m_Block.rootScaleIndex)] = 1;
    m_WrittenChanges.resize(m_Bindings.transforms.size(), 0);
    m_HasBoundFloats = false;
    for (const BoundValue& f : m_Bindings.floats)
        m_HasBoundFloats = m_HasBoundFloats || f.type != kBoundValueNone;
    m_HasBoundObjects = false;
    for (const BoundValue& o : m_Bindings.objects)
        m_HasBoundObjects = m_HasBoundObjects || o.type != kBoundValueNone;
    m_OwnTransform = own;
    MakeDefaultAvatarConstant();
    BindAvatarSkeleton();
    // The avatar's frame output takes the evaluation's value layout.
    if (m_AvatarOutput != nullptr && set->maps != nullptr && set->maps->valueLayout != nullptr)
        BindAvatarFrameOutput(*m_AvatarOutput, true, *set->maps->valueLayout, m_AvatarAllocator);
    // The root pose starts where the bound root stands in the world.
    if (m_AvatarOutput != nullptr)
    {
        const TransformAccess access = root->GetTransformAccess();
        const TransformWorldPose world = ComputeTransformWorldPose(*access.hierarchy, access.index);
        m_AvatarOutput->rootX.t = float3{world.position.x, world.position.y, world.position.z, 0};
        m_AvatarOutput->rootX.q = float4{world.rotation.x, world.rotation.y, world.rotation.z, world.rotation.w};
        m_AvatarOutput->rootX.s = float3{world.scale.x, world.scale.y, world.scale.z, 0};
    }
    m_Bound = true;
    SetupCulling();
    NoteAnimatorBatchChange();
    m_CheckedStructureEpoch = epoch;
}

// ---- culling

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    if (m_Bound)
        SetupCulling();
    NoteAnimatorBatchChange();
}

void Animator::OnRendererAdded()
{
    if (m_Bound && GetGameObjectPtr() && GetGameObject().IsActive())
    {
        SetupCulling();
        NoteAnimatorBatchChange();
    }
}

void Animator::ClearCulling()
{
    for (Object* r : m_VisibilityRenderers)
        r->RemoveEvent(&OnRendererEvent, this);
    m_VisibilityRenderers.clear();
}

void Animator::SetupCulling()
{
    ClearCulling();
    if (m_CullingMode == 0)
    {
        m_Visible = true;
        return;
    }
    // The game object's whole hierarchy, depth first: the bindings may start
    // below it (at the avatar's root).
    GameObject* own = GetGameObjectPtr();
    std::vector<Transform*> pending;
    if (Transform* t = own ? own->QueryComponent<Transform>() : nullptr)
        pending.push_back(t);
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            pending.push_back(&t->GetChild(i));
        GameObject* go = t->GetGameObjectPtr();
        for (size_t c = 0; go && c < go->GetComponentCount(); ++c)
        {
            Orvex::Component* component = go->GetComponentAtIndex(c);
            if (component == nullptr || !component->Is<Renderer>())
                continue;
            m_VisibilityRenderers.push_back(component);
            component->AddEvent(&OnRendererEvent, this);
        }
    }
    m_Visible = AnyTrackedRendererVisible();
}

bool Animator::AnyTrackedRendererVisible() const
{
    for (Object* r : m_VisibilityRenderers)
    {
        const Renderer& renderer = static_cast<const Renderer&>(*r);
        if (renderer.IsInScene() && renderer.IsVisibleInScene())
            return true;
    }
    return false;
}

void Animator::OnRendererEvent(void* animator, Object* renderer, int32_t code)
{
    Animator& self = *static_cast<Animator*>(animator);
    switch (code)
    {
    case 0: // became visible
        self.SetVisibility(true);
        break;
    case 1: // became invisible
        self.SetVisibility(self.AnyTrackedRendererVisible());
        break;
    case kObjectWillDestroyEvent:
        for (size_t i = 0; i < self.m_VisibilityRenderers.size(); ++i)
            if (self.m_VisibilityRenderers[i] == renderer)
            {
                self.m_VisibilityRenderers[i] = self.m_VisibilityRenderers.back();
                self.m_VisibilityRenderers.pop_back();
                break;
            }
        self.SetVisibility(self.AnyTrackedRendererVisible());
        break;
    default:
        break;
    }
}

void Animator::SetVisibility(bool visible)
{
    const bool was = m_Visible;
    m_Visible = visible;
    if (was != visible)
        NoteAnimatorBatchChange();
    if (was || !visible || !IsAddedToManager() || m_ForcedPass)
        return;
    const DirectorHostServices& host = GetDirectorHostServices();
    const float deltaTime = host.frameDeltaTime ? host.frameDeltaTime() : 0.0f;
    if (deltaTime == 0 || !m_Graph.IsValid() || !m_Bound || m_ControllerPlayable == nullptr)
        return;
    // Seen again: the pose of this frame at once. An animator that was not
    // updated while unseen runs its update first.
    m_ForcedPass = true;
    AnimatorFrameUpdateOne(*this, deltaTime, m_CullingMode == 2, true);
    m_ForcedPass = false;
}

void Animator::EnsureBound()
{
    if (m_Bound && HierarchyChanged())
        Unbind();
    if (!m_Bound)
        Bind();
}

void Animator::UpdatePass(float deltaTime)
{
    AnimatorFrameUpdateOne(*this, deltaTime, true, false);
}

void Animator::EvaluatePass()
{
    AnimatorFrameUpdateOne(*this, 0.0f, false, true);
}

void Animator::KeepHandles(uint64_t epoch) const
{
    m_KeptOutput = m_Output.Resolve();
    m_KeptPlayableResolves = m_ControllerPlayable != nullptr && m_ControllerPlayable->HandleResolvesToSelf();
    m_KeptEpoch = epoch;
}

float Animator::OutputWeight() const
{
    const uint64_t epoch = GetPlayableLifetimeEpoch();
    if (epoch != m_KeptEpoch)
        KeepHandles(epoch);
    return m_KeptOutput ? m_KeptOutput->GetWeight() : 1.0f;
}

bool Animator::ControllerPlayableResolvesToSelf() const
{
    const uint64_t epoch = GetPlayableLifetimeEpoch();
    if (epoch != m_KeptEpoch)
        KeepHandles(epoch);
    if (!m_KeptPlayableResolves)
        m_KeptPlayableResolves = m_ControllerPlayable->HandleResolvesToSelf();
    return m_KeptPlayableResolves;
}

const void* Animator::GetHierarchyOwner() const
{
    // A new parent moves the transform into another hierarchy; while the
    // structure epoch stands no transform has moved, so the one found last
    // still holds and the transform itself is not read.
    if (m_OwnTransform == nullptr)
        return nullptr;
    const uint64_t epoch = Transform::GetStructureEpoch();
    if (epoch != m_HierarchyOwnerEpoch)
    {
        m_HierarchyOwner = m_OwnTransform->GetTransformAccess().hierarchy;
        m_HierarchyOwnerEpoch = epoch;
    }
    return m_HierarchyOwner;
}

// ---- the update pass

void Animator::EnsureBoundForPass()
{
    // A controller that changed took its playable with it: the animator
    // plays it again with a new one.
    if (m_ControllerPlayable == nullptr)
        CreateControllerPlayable();
    if (m_ControllerPlayable != nullptr)
        EnsureBound();
}

bool Animator::PrepareUpdatePass()
{
    EnsureBoundForPass();
    if (m_ControllerPlayable == nullptr)
        return false;
    // Read once bound: binding sets the visibility up.
    return UpdatesWhileUnseen();
}

// Inlined into both jobs that evaluate: the update job's direct road is a
// few checks and one call, which the job's own call would nearly double.
[[gnu::always_inline]] inline void Animator::EvaluatePose(float weight)
{
    EvaluationPassContext context;
    if (m_PassOtherCount != 0)
    {
        RunOutputsPass(weight, context, m_Final, kAnimationPass);
        return;
    }
    RunEvaluationPass(m_ControllerPlayable->GetHandle(), weight, m_Block, context, m_Final, kAnimationPass);
}

void Animator::RunOutputsPass(float weight, EvaluationPassContext& context, AnimatorPassOutput& out,
                              EvaluationPassKind kind)
{
    if (m_PassOtherCount == 0)
    {
        RunEvaluationPass(m_ControllerPlayable->GetHandle(), weight, m_Block, context, out, kind);
        return;
    }
    // The own controller playable first, then the other outputs in the
    // pass's order, blended by their weights.
    AnimatorJob job(nullptr, 0, 0, this, m_ControllerPlayable->GetHandle(), weight);
    for (int i = 0; i < m_PassOtherCount; ++i)
    {
        AnimationPlayable* source = ResolveOutputSource(*m_PassOthers[i]);
        if (source == nullptr || source == m_ControllerPlayable)
            continue;
        // A controller playable evaluates into the slots of its own clips'
        // binding set: one over other clips than the animator binds would
        // write its values into the wrong slots, so it is left out.
        if (auto* controller = dynamic_cast<AnimatorControllerPlayable*>(source))
            if (controller->GetBindingSet() != m_Block.bindingSet)
                continue;
        job.outputs.push_back(JobOutput{m_PassOthers[i]->GetWeight(), source->GetHandle()});
    }
    RunEvaluationPass(job, m_Block, context, out, kind);
}

bool Animator::StateMachinesRunOnMainThread() const
{
    if (!m_HasStateMachineBehaviours || m_ControllerPlayable == nullptr)
        return false;
    const AnimatorController* controller = m_ControllerPlayable->GetController();
    return controller != nullptr && !controller->GetMultiThreadedFlag();
}

uint32_t Animator::RunUpdateJob(float deltaTime, PlayableOutput* const* others, int otherCount)
{
    m_PassOthers = others;
    m_PassOtherCount = otherCount;
    if (StateMachinesRunOnMainThread())
    {
        m_DeferredDeltaTime = deltaTime;
        return kMainThreadUpdate;
    }
    return RunUpdate(deltaTime, false);
}

uint32_t Animator::RunDeferredUpdate()
{
    if (m_ControllerPlayable == nullptr)
        return 0;
    return RunUpdate(m_DeferredDeltaTime, true);
}

uint32_t Animator::RunUpdate(float deltaTime, bool onMainThread)
{
    m_AvatarDeltaTime = deltaTime;
    if (m_AvatarMemory != nullptr)
        ClearFirstEval(*m_AvatarMemory, deltaTime);
    // The graph's preparation of this frame ran the state machines already;
    // an update the graph did not prepare (a forced or a script's) runs them
    // here.
    if (!m_ControllerPlayable->TakePreparedUpdate())
    {
        // The playable tells this animator's behaviours as its machines run
        // exactly when they run on the main thread (onMainThread).
        if (ControllerPlaybackState* playback = m_ControllerPlayable->GetPlaybackState())
            playback->speed = m_Speed;
        m_ControllerPlayable->UpdateStateMachines(deltaTime);
    }
    // A behaviour may have taken the controller away, or unbound the animator.
    if (m_ControllerPlayable == nullptr)
        return 0;
    m_RootEvaluated = m_Bound && m_Block.hasRootBindings;
    // Root motion is kept where something has it: the animator applies it,
    // a script of its game object takes it, the avatar is human or has a
    // root motion node, or the bindings drive the root (its deltas and
    // velocities are then reported while the root's own curves are written).
    m_HasRootMotion = false;
    m_RootDeltaPosition = Vector3f(0, 0, 0);
    m_RootDeltaRotation = Quaternionf(0, 0, 0, 1);
    m_RootGravityWeight = 0;
    m_Block.genericRootMotion = m_Bound && (m_ApplyRootMotion || m_Block.hasRootBindings || m_Block.hasRootMotionNode ||
                                            (GetGameObjectPtr() && GetGameObject().HasMessageReceiver(kAnimatorMove)));
    m_Block.linearVelocityBlending = m_LinearVelocityBlending;
    m_Block.targetKind = m_AvatarInput != nullptr ? m_AvatarInput->targetIndex : -1;
    m_Block.targetTime = m_AvatarInput != nullptr ? m_AvatarInput->targetTime : 1.0f;
    // Where the transform stands in the world as the update starts: the
    // frame's motion is turned into world space from there.
    TransformWorldPose world;
    if (m_Bound && m_OwnTransform != nullptr)
    {
        const TransformAccess access = m_OwnTransform->GetTransformAccess();
        world = ComputeTransformWorldPose(*access.hierarchy, access.index);
    }
    const bool human = m_Bound && m_Block.human;
    if (m_RootEvaluated || m_Block.genericRootMotion || human)
    {
        // The root's own curves are the root-motion pass's: evaluated here and
        // written with the root motion, before the rest of the pose.
        EvaluationPassContext context;
        context.mask = &m_RootMask;
        context.values = m_RootGravityValue;
        m_RootOutput.targetDropped = false;
        RunOutputsPass(OutputWeight(), context, m_RootOutput, kRootMotionPass);
        if (m_RootOutput.targetDropped)
        {
            m_Block.targetKind = -1;
            if (m_AvatarInput != nullptr)
                m_AvatarInput->targetIndex = -1;
        }
    }
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    xform rootPose;
    rootPose.t = float3{world.position.x, world.position.y, world.position.z, 0};
    rootPose.q = float4{world.rotation.x, world.rotation.y, world.rotation.z, world.rotation.w};
    rootPose.s = float3{world.scale.x, world.scale.y, world.scale.z, 0};
    m_BodyPosition = world.position;
    m_BodyRotation = world.rotation;
    if ((m_Block.genericRootMotion || human) && m_RootOutput.hasMotion)
    {
        // The graph's deltas of the frame become velocities over it (none for
        // a frame that takes no time), and the move and turn follow; a human
        // avatar's motion is in units of its human scale.
        MotionRecord& motion = m_RootOutput.motion;
        const float k = deltaTime != 0 && !m_LinearVelocityBlending ? 1 / deltaTime : 1.0f;
        motion.deltaTime = deltaTime;
        for (float4* v : {&motion.velocity, &motion.angularVelocity})
            *v = deltaTime != 0 ? float4{v->x * k, v->y * k, v->z * k, 0} : float4{0, 0, 0, 0};
        const float scale = human ? HumanScale() : 1.0f;
        const float4 t = MotionTranslationFromVelocity(motion);
        const float4 q = RotationFromAngularVelocity(motion);
        m_RootDeltaPosition = Vector3f(t.x, t.y, t.z) * scale;
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        m_RootDeltaRotation = n > 1e-30f ? Normalize(Quaternionf(q.x, q.y, q.z, q.w)) : Quaternionf(0, 0, 0, 1);
        m_RootGravityWeight = motion.gravityWeight;
        m_HasRootMotion = true;
        // In world space: the move through the transform's rotation and
        // scale, the turn about the world's axes, and the velocities alike.
        const Vector3f& s = world.scale;
        auto toWorld = [&](const Vector3f& v) { return RotateVectorByQuat(world.rotation, Scale(s, v)); };
        m_DeltaPosition = toWorld(m_RootDeltaPosition);
        m_DeltaRotation = Normalize(world.rotation * m_RootDeltaRotation * Conjugate(world.rotation));
        m_Velocity = toWorld(Vector3f(motion.velocity.x, motion.velocity.y, motion.velocity.z) * scale);
        m_AngularVelocity = RotateVectorByQuat(
            world.rotation, Vector3f(motion.angularVelocity.x, motion.angularVelocity.y, motion.angularVelocity.z));
        // The root motion pose: where the frame's motion takes the root.
        const Vector3f moved = world.position + m_DeltaPosition;
        const Quaternionf turned = Normalize(world.rotation * m_RootDeltaRotation);
        rootPose.t = float3{moved.x, moved.y, moved.z, 0};
        rootPose.q = float4{turned.x, turned.y, turned.z, turned.w};
        // The same turn in the transform's own terms, which set it: under a
        // mirroring parent its world rotation is not sign-adjusted.
        m_RootMotionRotation = Normalize((m_OwnTransform != nullptr ? m_OwnTransform->GetRotation() : world.rotation) *
                                         m_RootDeltaRotation);
        // The body: the motion's root placed on the moved root.
        const xform& body = motion.rootX;
        m_BodyPosition =
            human ? moved + RotateVectorByQuat(turned, Scale(s, Vector3f(body.t.x, body.t.y, body.t.z) * scale))
                  : moved;
        m_BodyRotation = human ? Normalize(turned * Quaternionf(body.q.x, body.q.y, body.q.z, body.q.w)) : turned;
    }
    if (m_AvatarOutput != nullptr)
        m_AvatarOutput->rootX = rootPose;
    m_EventWindows.clear();
    if (m_FireEvents && !(m_CallbackGuard & 8) && m_ControllerPlayable->MayHaveEventWindows())
    {
        // The windows come from the tree's clip playables: one given a new
        // clip by this update binds it now, so that its window is in this
        // update's.
        AnimatorControllerPlayable& playable = *m_ControllerPlayable;
        if (m_Bound && (playable.HasAnimationFlag(AnimationPlayable::kNeedsRebinding | AnimationPlayable::kChanged) ||
                        !playable.HasAnimationFlag(AnimationPlayable::kBound)))
            RebindPlayableTree(playable, m_Block);
        playable.CollectClipEvents(m_EventWindows, 1.0f);
    }

    // The pose follows from what this job just wrote, so it is evaluated now,
    // while the animator is in this thread's cache; the evaluate pass takes it
    // unless something it depends on changed in between (see RunEvaluateJob).
    m_PoseEvaluated = false;
    if (m_Bound)
    {
        m_PoseWeight = OutputWeight();
        EvaluatePose(m_PoseWeight);
        // The other outputs' playables may move before the evaluate pass
        // (their own graphs): that pass evaluates them again.
        m_PoseEvaluated = m_PassOtherCount == 0;
    }
    // The other outputs' playables give their windows at weight 1, once this
    // update has sampled them (a clip's window starts where its last
    // sampling stood).
    if (m_FireEvents && !(m_CallbackGuard & 8))
        for (int i = 0; i < m_PassOtherCount; ++i)
        {
            AnimationPlayable* source = ResolveOutputSource(*m_PassOthers[i]);
            if (source != nullptr && source != m_ControllerPlayable)
                source->CollectClipEvents(m_EventWindows, 1.0f);
        }
    // What FireEventsAndStateMessages and ApplyRootMotion would find to do.
    uint32_t work = 0;
    if ((!m_EventWindows.empty() && m_FireEvents && m_Bound && !(m_CallbackGuard & 8)) || m_HasStateMachineBehaviours ||
        m_OtherControllersHaveBehaviours)
        work |= kMainThreadEventsAndMessages;
    else
        // No message of this update is due: its first update is over now.
        m_ControllerPlayable->AdvanceFirstEvaluation();
    if (m_RootEvaluated || m_HasRootMotion)
        work |= kMainThreadRootMotion;
    return work;
}

void Animator::FireEventsAndStateMessages()
{
    if (!m_EventWindows.empty() && m_FireEvents && m_Bound && !(m_CallbackGuard & 8))
    {
        m_CallbackGuard |= 8;
        // A handler may run a pass of this animator again: it fills the list
        // anew while this frame's windows are fired from the other one.
        m_FiringWindows.swap(m_EventWindows);
        for (const AnimationEventWindow& w : m_FiringWindows)
        {
            if (!m_Bound)
                break;
            if (w.clip != nullptr)
                w.clip->FireAnimationEvents(w, *this);
        }
        m_FiringWindows.clear();
        m_CallbackGuard &= ~8u;
    }
    SendStateMachineBehaviourMessages(kStateMessageEnter | kStateMessageExit | kStateMessageUpdate);
    // The update's messages are sent: its controller playables' first update
    // is over.
    AdvanceFirstEvaluations();
}

void Animator::AdvanceFirstEvaluations()
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->AdvanceFirstEvaluation();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable != nullptr)
            playable->AdvanceFirstEvaluation();
}

void Animator::ApplyRootMotion()
{
    Transform* own = m_OwnTransform;
    GameObject* go = GetGameObjectPtr();
    m_CallbackGuard |= 2;
    // A script that takes the motion moves the object itself.
    bool delivered = false;
    if (go != nullptr && m_Bound && go->HasMessageReceiver(kAnimatorMove))
    {
        MessageData none;
        go->SendNativeMessage(kAnimatorMove, none);
        delivered = true;
    }
    if (m_Bound)
        delivered = SendStateMachineBehaviourMessages(kStateMessageMove) || delivered;
    // The root motion pose of the update (the avatar output's root): where
    // the frame's motion takes the root in the world.
    const xform* rootPose = m_AvatarOutput != nullptr ? &m_AvatarOutput->rootX : nullptr;
    bool rootMoved = false;
    if (m_Bound && own != nullptr && rootPose != nullptr && m_Block.human && m_ApplyRootMotion)
    {
        // A human avatar's root is placed at its root motion pose.
        const xform& x = *rootPose;
        own->SetPosition(Vector3f(x.t.x, x.t.y, x.t.z));
        if (m_HasRootMotion)
            own->SetRotation(m_RootMotionRotation);
        rootMoved = true;
    }
    else if (!delivered && m_ApplyRootMotion && own != nullptr && go != nullptr && m_Bound)
    {
        // The built-in move: the game object's mover (a rigid body) may take
        // the motion record; otherwise the transform moves to the root pose.
        RootMotionData motion;
        motion.deltaPosition = m_DeltaPosition;
        Quaternionf rotation = rootPose != nullptr
                                   ? Quaternionf(rootPose->q.x, rootPose->q.y, rootPose->q.z, rootPose->q.w)
                                   : (m_HasRootMotion ? m_RootMotionRotation : own->GetRotation());
        const float n =
            rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
        motion.rotation = n > 1e-30f ? Normalize(rotation) : Quaternionf(0, 0, 0, 1);
        motion.gravityWeight = m_HasRootMotion ? m_RootGravityWeight : 0.0f;
        if (go->HasMessageReceiver(kAnimatorMoveBuiltin))
        {
            MessageData data(&kTypeRecordRootMotionData, &motion);
            go->SendNativeMessage(kAnimatorMoveBuiltin, data);
        }
        const bool turns = !(m_RootDeltaRotation == Quaternionf(0, 0, 0, 1));
        const Vector3f none(0, 0, 0);
        if (!motion.handled && m_HasRootMotion && (!(m_Velocity == none) || !(m_AngularVelocity == none)))
        {
            if (rootPose != nullptr)
                own->SetPosition(Vector3f(rootPose->t.x, rootPose->t.y, rootPose->t.z));
            else
                own->SetPosition(own->GetPosition() + m_DeltaPosition);
            if (turns)
                own->SetRotation(m_RootMotionRotation);
        }
    }
    m_CallbackGuard &= ~2u;
    // Placed at its pose, the root takes only its own scale curve.
    if ((m_RootEvaluated || rootMoved) && m_Bound)
        WriteRootCurves(rootMoved);
    m_RootEvaluated = false;
    m_HasRootMotion = false;
}

void Animator::WriteRootCurves(bool scaleOnly)
{
    Transform* own = m_OwnTransform;
    const AnimatorPose& p = m_RootOutput.pose;
    if (own == nullptr)
        return;
    m_CallbackGuard |= 0x10;
    if (!m_ApplyRootMotion && !scaleOnly)
    {
        if (m_Block.rootPositionIndex >= 0 && size_t(m_Block.rootPositionIndex) < p.positions.size())
            own->SetLocalPosition(p.positions[size_t(m_Block.rootPositionIndex)]);
        if (m_Block.rootRotationIndex >= 0 && size_t(m_Block.rootRotationIndex) < p.rotations.size())
            own->SetLocalRotation(p.rotations[size_t(m_Block.rootRotationIndex)]);
    }
    if (m_Block.rootScaleIndex >= 0 && size_t(m_Block.rootScaleIndex) < p.scales.size())
        own->SetLocalScale(p.scales[size_t(m_Block.rootScaleIndex)]);
    m_CallbackGuard &= ~0x10u;
}

// ---- the evaluate pass

bool Animator::PrepareEvaluatePass()
{
    if (m_ControllerPlayable == nullptr)
        return false;
    EnsureBound();
    return m_Bound && (m_Visible || m_CullingMode == 0 || m_ForcedPass);
}

bool Animator::EvaluatedPoseHolds() const
{
    // The pose depends on the state machines (written only by an update job,
    // which evaluates again), the bindings and their defaults (a rebind goes
    // through Unbind, which drops the pose), the controller playable's binding
    // state and the output's weight: the last two are compared here.
    if (!m_PoseEvaluated || !m_Bound || OutputWeight() != m_PoseWeight)
        return false;
    const AnimationPlayable& playable = *m_ControllerPlayable;
    return playable.HasAnimationFlag(AnimationPlayable::kBound) &&
           !playable.HasAnimationFlag(AnimationPlayable::kNeedsRebinding) &&
           !playable.HasAnimationFlag(AnimationPlayable::kChanged);
}

void Animator::RunEvaluateJob(PlayableOutput* const* others, int otherCount)
{
    m_PassOthers = others;
    m_PassOtherCount = otherCount;
    const bool holds = EvaluatedPoseHolds();
    m_PoseEvaluated = false;
    if (holds)
    {
        m_PoseToWrite = true;
        return;
    }
    EvaluatePose(OutputWeight());
    m_PoseToWrite = true;
}

uint32_t Animator::WriteBackJob()
{
    if (!m_PoseToWrite)
        return 0;
    // Transforms in binding order, each attribute taking the next value of its
    // own run; the game object's own transform was written with the root
    // motion. Values are written without notifying anybody (that would touch
    // lists every hierarchy shares): the changes are noted per binding and
    // queued by FinishFrame on the main thread.
    const AnimatorPose& pose = m_Final.pose;
    const Transform* own = m_OwnTransform;
    const size_t transformCount = m_Bindings.transforms.size();
    m_WrittenChanges.resize(transformCount, 0);
    size_t p = 0, r = 0, s = 0;
    bool anyChanged = false;
    // The guard shares its line with what the main thread reads of every
    // animator between the passes: it is set only when there is a transform
    // to write, so an animator of float curves alone leaves the line clean.
    if (transformCount != 0)
        m_CallbackGuard |= 0x10;
    for (size_t i = 0; i < transformCount; ++i)
    {
        const BoundTransform& b = m_Bindings.transforms[i];
        Transform* t = b.transform == own ? nullptr : b.transform;
        uint8_t changed = 0;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            if (t && p < pose.positions.size())
            {
                const Vector3f before = t->GetLocalPosition();
                t->SetLocalPositionAndMark(pose.positions[p], 0);
                changed = before == t->GetLocalPosition() ? 0 : uint8_t(kChangedPosition);
            }
            ++p;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            if (t && r < pose.rotations.size())
            {
                const Quaternionf before = t->GetLocalRotation();
                t->SetLocalRotationAndMark(pose.rotations[r], 0);
                changed = before == t->GetLocalRotation() ? 0 : uint8_t(kChangedRotation);
            }
            ++r;
            break;
        case kBindTransformScale:
            if (t && s < pose.scales.size())
            {
                const Vector3f before = t->GetLocalScale();
                t->SetLocalScaleAndMark(pose.scales[s], 0);
                changed = before == t->GetLocalScale() ? 0 : uint8_t(kChangedScale);
            }
            ++s;
            break;
        default:
            break;
        }
        m_WrittenChanges[i] = changed;
        anyChanged = anyChanged || changed != 0;
    }
    if (transformCount != 0)
        m_CallbackGuard &= ~0x10u;
    // Nothing for FinishFrame to queue or set: the pose is done here.
    if (!anyChanged && !m_HasBoundFloats && !m_HasBoundObjects)
    {
        m_PoseToWrite = false;
        return 0;
    }
    return kMainThreadFinish;
}

void Animator::FinishFrame()
{
    if (!m_PoseToWrite)
        return;
    m_PoseToWrite = false;
    m_CallbackGuard |= 0x10;
    for (size_t i = 0; i < m_WrittenChanges.size() && i < m_Bindings.transforms.size(); ++i)
        if (m_WrittenChanges[i] != 0 && m_Bindings.transforms[i].transform != nullptr)
        {
            m_Bindings.transforms[i].transform->QueueChanges(m_WrittenChanges[i]);
            m_WrittenChanges[i] = 0;
        }
    // Then the bound properties: floats first, then integers.
    if (m_HasBoundFloats && GetGameObjectPtr() && GetGameObject().IsActive())
    {
        const AnimatorPose& pose = m_Final.pose;
        // A target hears once per run of its changed values, so a component
        // with several animated fields recomputes once.
        Object* runTarget = nullptr;
        bool runChanged = false;
        for (size_t i = 0; i < m_Bindings.floats.size() && i < pose.floats.size(); ++i)
        {
            const BoundValue& value = m_Bindings.floats[i];
            if (value.type == kBoundValueNone)
                continue;
            if (value.target != runTarget)
            {
                if (runChanged && runTarget != nullptr)
                    NotifyAnimatedTarget(*runTarget);
                runTarget = value.target;
                runChanged = false;
            }
            runChanged = SetBoundFloat(value, pose.floats[i]) || runChanged;
        }
        if (runChanged && runTarget != nullptr)
            NotifyAnimatedTarget(*runTarget);
    }
    // Then the object references the clips name now.
    if (m_HasBoundObjects && m_ControllerPlayable != nullptr && GetGameObjectPtr() && GetGameObject().IsActive())
    {
        m_ControllerPlayable->EvaluateObjectReferences(m_ObjectValues, m_ObjectWritten);
        Object* runTarget = nullptr;
        bool runChanged = false;
        for (size_t i = 0; i < m_Bindings.objects.size() && i < m_ObjectValues.size(); ++i)
        {
            const BoundValue& value = m_Bindings.objects[i];
            if (value.type == kBoundValueNone || !m_ObjectWritten[i])
                continue;
            if (value.target != runTarget)
            {
                if (runChanged && runTarget != nullptr)
                    NotifyAnimatedTarget(*runTarget);
                runTarget = value.target;
                runChanged = false;
            }
            runChanged = SetBoundObject(value, m_ObjectValues[i]) || runChanged;
        }
        if (runChanged && runTarget != nullptr)
            NotifyAnimatedTarget(*runTarget);
    }
    m_CallbackGuard &= ~0x10u;
}

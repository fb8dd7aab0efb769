// The Animator component.
//
//   1. registration and stored form
//   2. life cycle: graph, output and controller playable
//   3. parameters by name
//   4. binding to the hierarchy and the frame passes
#include "engine/animation/animator/Animator.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Animator, "Animator", "", kClassID_Animator, false, false)

// ---- 1. registration and stored form

namespace
{
void AnimatorControllerModified(void* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->OnControllerModified();
}

void RegisterOnce(const TypeRegistrationDesc& desc)
{
    if (TypeRegistry::FindByClassID(desc.record->classID) == nullptr)
        TypeRegistry::RegisterType(desc);
}

// Behaviours on states are not sent messages by this runtime yet: the sender
// answers that there are none, so state machines run without script calls.
struct NoBehaviourSender : StateMachineBehaviourSender
{
    bool IsValid() const override { return true; }
    bool HasBehaviours() const override { return false; }
    bool IsMultiThreaded() const override { return true; }
    void SendStateMachineMessage(uint32_t, uint32_t, int32_t) override {}
};
NoBehaviourSender s_NoBehaviours;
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
}

Animator::Animator(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_ControllerDependency.owner = this;
}

Animator::~Animator() = default;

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
    m_Graph = graph->GetHandle();
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    output->SetTarget(this);
    m_Output = output->GetHandle();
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
    graph->AddPlayable(m_ControllerPlayable);
    m_ControllerPlayable->SetController(controller);
    m_HasStateMachineBehaviours = !controller->GetBehaviourList().empty();
    if (PlayableOutput* output = m_Output.Resolve())
        output->SetSourcePlayable(m_ControllerPlayable);
    RegisterSlot(controller->GetDependents(), m_ControllerDependency);
    // The graph is evaluated on the main thread: the write-back touches the scene.
    graph->LeaveJobWorkers();
}

void Animator::DestroyGraph()
{
    UnregisterSlot(m_ControllerDependency);
    if (PlayableGraph* graph = m_Graph.Resolve())
    {
        if (m_ControllerPlayable != nullptr)
            graph->DestroyPlayable(m_ControllerPlayable->GetHandle());
        if (AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(m_Output.Resolve()))
            output->SetTarget(nullptr);
        GetPlayableGraphRegistry().DestroyGraph(m_Graph);
    }
    m_ControllerPlayable = nullptr;
    m_HasStateMachineBehaviours = false;
    m_Graph = PlayableGraphHandle::Null();
    m_Output = PlayableOutputHandle::Null();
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
    Unbind();
}

void Animator::CleanupBeforeDestroy()
{
    Unbind();
    DestroyGraph();
    Super::CleanupBeforeDestroy();
}

void Animator::OnControllerModified()
{
    Unbind();
    if (PlayableGraph* graph = m_Graph.Resolve())
    {
        if (m_ControllerPlayable != nullptr)
        {
            graph->DestroyPlayable(m_ControllerPlayable->GetHandle());
            m_ControllerPlayable = nullptr;
        }
    }
    UnregisterSlot(m_ControllerDependency);
}

// ---- 3. parameters

bool Animator::HasBoundPlayables() const
{
    const PlayableOutput* output = m_Output.Resolve();
    return output != nullptr && output->GetSourcePlayableIfAlive() != nullptr;
}

int32_t Animator::SetBoolById(uint32_t id, bool value)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayable ? m_ControllerPlayable->SetBool(id, value) : kParameterNoControllerPlayable;
}

int32_t Animator::SetTriggerById(uint32_t id)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayable ? m_ControllerPlayable->SetTrigger(id) : kParameterNoControllerPlayable;
}

int32_t Animator::ResetTriggerById(uint32_t id)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayable ? m_ControllerPlayable->ResetTrigger(id) : kParameterNoControllerPlayable;
}

int32_t Animator::SetFloatById(uint32_t id, float value)
{
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayable ? m_ControllerPlayable->SetFloat(id, value) : kParameterNoControllerPlayable;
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

// ---- 4. binding and frame passes

namespace
{
void CollectPaths(Transform& t, uint32_t crc, bool isRoot, std::unordered_map<uint32_t, Transform*>& out)
{
    out.emplace(isRoot ? 0u : ~crc, &t);
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        const char* name = child.GetGameObject().GetName();
        // A child's path continues its parent's running CRC with "/" and its name.
        uint32_t running = isRoot ? 0xFFFFFFFFu : Crc32Update(crc, "/", 1);
        running = Crc32Update(running, name, std::strlen(name));
        CollectPaths(child, running, false, out);
    }
}
} // namespace

void Animator::Unbind()
{
    if (m_CallbackGuard & 0x10)
        return;
    m_Bound = false;
    UnwatchBoundObjects();
    m_PositionTargets.clear();
    m_RotationTargets.clear();
    m_ScaleTargets.clear();
    m_FloatTargets.clear();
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
    Transform* root = go->QueryComponent<Transform>();
    if (root == nullptr)
        return;
    std::unordered_map<uint32_t, Transform*> paths;
    CollectPaths(*root, 0xFFFFFFFFu, true, paths);
    auto find = [&](uint32_t path) -> Transform*
    {
        auto it = paths.find(path);
        return it == paths.end() ? nullptr : it->second;
    };
    m_PositionTargets.assign(size_t(set->positionCount), nullptr);
    m_RotationTargets.assign(size_t(set->rotationCount), nullptr);
    m_ScaleTargets.assign(size_t(set->scaleCount), nullptr);
    int32_t positions = 0, rotations = 0, scales = 0;
    size_t constantAt = 0;
    for (int64_t i = 0; i < set->transformBindingCount; ++i)
    {
        const TransformBindingEntry& b = set->transformBindings[i];
        Transform* target = find(b.path);
        const bool constant = i >= set->animatedTransformCount;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            m_PositionTargets[size_t(positions++)] = target;
            if (constant && target && constantAt + 3 <= size_t(set->constantValueCount))
                target->SetLocalPosition(Vector3f(set->constantValues[constantAt], set->constantValues[constantAt + 1],
                                                  set->constantValues[constantAt + 2]));
            constantAt += constant ? 3 : 0;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            m_RotationTargets[size_t(rotations++)] = target;
            if (constant && b.attribute == kBindTransformRotation && target &&
                constantAt + 4 <= size_t(set->constantValueCount))
                target->SetLocalRotation(
                    Quaternionf(set->constantValues[constantAt], set->constantValues[constantAt + 1],
                                set->constantValues[constantAt + 2], set->constantValues[constantAt + 3]));
            constantAt += constant ? (b.attribute == kBindTransformRotation ? 4 : 3) : 0;
            break;
        case kBindTransformScale:
            m_ScaleTargets[size_t(scales++)] = target;
            if (constant && target && constantAt + 3 <= size_t(set->constantValueCount))
                target->SetLocalScale(Vector3f(set->constantValues[constantAt], set->constantValues[constantAt + 1],
                                               set->constantValues[constantAt + 2]));
            constantAt += constant ? 3 : 0;
            break;
        default:
            break;
        }
    }
    // Float curves of script fields: a float field of the behaviour's class
    // whose name's CRC-32 is the binding's attribute.
    m_FloatTargets.assign(size_t(set->floatBindingCount), FloatTarget());
    for (int64_t i = 0; i < set->floatBindingCount; ++i)
    {
        const GenericBinding& b = set->floatBindings[i];
        Transform* target = find(b.path);
        if (target == nullptr || b.typeID != kClassID_NovaBehaviour)
            continue;
        GameObject& owner = target->GetGameObject();
        for (size_t c = 0; c < owner.GetComponentCount(); ++c)
        {
            NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(owner.GetComponentAtIndex(c));
            if (behaviour == nullptr || (b.scriptInstanceID != 0 && behaviour->GetScriptID() != b.scriptInstanceID))
                continue;
            ScriptingClassPtr klass = behaviour->GetScriptCacheClass();
            std::vector<ScriptingFieldPtr> fields;
            for (ScriptingClassPtr k = klass; k != nullptr && m_FloatTargets[size_t(i)].owner == nullptr;
                 k = ScriptingClassGetParent(k))
            {
                fields.clear();
                ScriptingClassGetFields(k, fields);
                for (ScriptingFieldPtr f : fields)
                {
                    const char* name = ScriptingFieldGetName(f);
                    if (ComputeCrc32(name, std::strlen(name)) != b.attribute ||
                        ScriptingTypeGetKind(ScriptingFieldGetType(f)) != 0x0c)
                        continue;
                    m_FloatTargets[size_t(i)].owner = behaviour;
                    m_FloatTargets[size_t(i)].offset = ScriptingFieldGetOffset(f);
                    break;
                }
            }
            if (m_FloatTargets[size_t(i)].owner != nullptr)
                break;
        }
    }
    WatchBoundObjects();
    m_Bound = true;
}

void Animator::WatchBoundObjects()
{
    auto watch = [this](Object* o)
    {
        if (o != nullptr && !o->HasEvent(&OnBoundObjectDestroyed, this))
            o->AddEvent(&OnBoundObjectDestroyed, this);
    };
    for (const std::vector<Transform*>* list : {&m_PositionTargets, &m_RotationTargets, &m_ScaleTargets})
        for (Transform* t : *list)
            watch(t);
    for (const FloatTarget& f : m_FloatTargets)
        watch(f.owner);
}

void Animator::UnwatchBoundObjects()
{
    for (const std::vector<Transform*>* list : {&m_PositionTargets, &m_RotationTargets, &m_ScaleTargets})
        for (Transform* t : *list)
            if (t != nullptr)
                t->RemoveEvent(&OnBoundObjectDestroyed, this);
    for (const FloatTarget& f : m_FloatTargets)
        if (f.owner != nullptr)
            f.owner->RemoveEvent(&OnBoundObjectDestroyed, this);
}

void Animator::OnBoundObjectDestroyed(void* animator, Object* object, int32_t code)
{
    if (code != kObjectWillDestroyEvent)
        return;
    Animator& self = *static_cast<Animator*>(animator);
    for (std::vector<Transform*>* list : {&self.m_PositionTargets, &self.m_RotationTargets, &self.m_ScaleTargets})
        for (Transform*& t : *list)
            if (t == object)
                t = nullptr;
    for (FloatTarget& f : self.m_FloatTargets)
        if (f.owner == object)
            f = FloatTarget();
}

void Animator::UpdatePass(float deltaTime)
{
    if (m_ControllerPlayable == nullptr)
        return;
    if (!m_Bound)
        Bind();
    m_ControllerPlayable->UpdateStateMachines(deltaTime, m_Speed, &s_NoBehaviours);
    SendStateMachineBehaviourMessages(kStateMessageEnter | kStateMessageExit | kStateMessageUpdate);
}

void Animator::WriteBack()
{
    m_CallbackGuard |= 0x10;
    for (size_t s = 0; s < m_PositionTargets.size() && s < m_Pose.positions.size(); ++s)
        if (m_PositionTargets[s] && m_Pose.positionSet[s])
            m_PositionTargets[s]->SetLocalPosition(m_Pose.positions[s]);
    for (size_t s = 0; s < m_RotationTargets.size() && s < m_Pose.rotations.size(); ++s)
        if (m_RotationTargets[s] && m_Pose.rotationSet[s])
            m_RotationTargets[s]->SetLocalRotation(m_Pose.rotations[s]);
    for (size_t s = 0; s < m_ScaleTargets.size() && s < m_Pose.scales.size(); ++s)
        if (m_ScaleTargets[s] && m_Pose.scaleSet[s])
            m_ScaleTargets[s]->SetLocalScale(m_Pose.scales[s]);
    for (size_t s = 0; s < m_FloatTargets.size() && s < m_Pose.floats.size(); ++s)
    {
        const FloatTarget& t = m_FloatTargets[s];
        if (t.owner == nullptr || !m_Pose.floatSet[s])
            continue;
        ScriptingObjectPtr instance = static_cast<NovaBehaviour*>(t.owner)->GetInstance();
        if (instance != nullptr)
            std::memcpy(reinterpret_cast<uint8_t*>(instance) + t.offset, &m_Pose.floats[s], sizeof(float));
    }
    m_CallbackGuard &= ~0x10u;
}

void Animator::EvaluatePass()
{
    if (m_ControllerPlayable == nullptr)
        return;
    if (!m_Bound)
        Bind();
    m_EventWindows.clear();
    m_ControllerPlayable->EvaluatePose(m_Pose, m_EventWindows);
    WriteBack();
    if (!m_FireEvents || (m_CallbackGuard & 8))
        return;
    m_CallbackGuard |= 8;
    // A handler may destroy this animator's controller: fire from a copy.
    std::vector<AnimationEventWindow> windows = m_EventWindows;
    for (const AnimationEventWindow& w : windows)
        if (w.clip != nullptr)
            w.clip->FireAnimationEvents(w, *this);
    m_CallbackGuard &= ~8u;
}

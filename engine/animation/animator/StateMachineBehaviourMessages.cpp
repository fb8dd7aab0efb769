#include "engine/animation/animator/StateMachineBehaviourMessages.h"

#include <algorithm>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/animator/Animator.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"

namespace
{
ScriptingClassPtr EngineClass(const char* ns, const char* name)
{
    ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage;
    return image ? ScriptingClassFromName(image, ns, name) : nullptr;
}

// Only what the script itself declares counts: the lookup stops before the
// base class, whose own methods are empty.
ScriptingMethodPtr DeclaredMethod(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    ScriptingClassPtr base = EngineClass("OrvexEngine", "StateMachineBehaviour");
    if (base == nullptr || method == nullptr)
        return nullptr;
    return FindMethodBelow(ScriptingMethodGetName(method), klass, base);
}

bool ParametersAre(ScriptingMethodPtr method, const ScriptingClassPtr* expected, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParameterType(method, i));
        if (expected[i] == nullptr || parameter != expected[i])
            return false;
    }
    return true;
}

// (Animator, AnimatorStateInfo, Int32[, AnimatorControllerPlayable]) for the
// state messages; the state machine messages leave out the state information.
// A method with any other parameter count is taken as it is: the call
// itself then passes only when the counts match.
ScriptingMethodPtr Check(ScriptingMethodPtr method, ScriptingClassPtr klass, bool withStateInfo)
{
    ScriptingMethodPtr declared = DeclaredMethod(method, klass);
    if (declared == nullptr)
        return nullptr;
    const ScriptingClassPtr animator = EngineClass("OrvexEngine", "Animator");
    const ScriptingClassPtr info = EngineClass("OrvexEngine", "AnimatorStateInfo");
    const ScriptingClassPtr playable = EngineClass("OrvexEngine.Animations", "AnimatorControllerPlayable");
    const ScriptingClassPtr int32 = GetCommonScriptingClasses().int32;
    const ScriptingClassPtr stateList[] = {animator, info, int32, playable};
    const ScriptingClassPtr machineList[] = {animator, int32, playable};
    const ScriptingClassPtr* expected = withStateInfo ? stateList : machineList;
    const int shortCount = withStateInfo ? 3 : 2;
    const int count = ScriptingMethodGetParameterCount(declared);
    if (count == shortCount || count == shortCount + 1)
        return ParametersAre(declared, expected, count) ? declared : nullptr;
    return declared;
}

ScriptingMethodPtr CheckStateMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingObjectPtr)
{
    return Check(method, klass, true);
}

ScriptingMethodPtr CheckStateMachineMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingObjectPtr)
{
    return Check(method, klass, false);
}
} // namespace

void RegisterStateMachineBehaviourMethods()
{
    static const char* const kStateMethods[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                                "OnStateIK"};
    for (int i = 0; i < 5; ++i)
        RegisterCachedScriptMethod(kSlotFirstAnimatorState + i, &CheckStateMethod, kStateMethods[i]);
    RegisterCachedScriptMethod(kSlotFirstAnimatorState + 5, &CheckStateMachineMethod, "OnStateMachineEnter");
    RegisterCachedScriptMethod(kSlotFirstAnimatorState + 6, &CheckStateMachineMethod, "OnStateMachineExit");
}

namespace
{
// The method table entry of a message bit, or -1 for a value that is none
// of the seven.
int MessageSlot(uint32_t bit)
{
    for (int i = 0; i < 7; ++i)
        if (bit == (1u << i))
            return kSlotFirstAnimatorState + i;
    return -1;
}

void ReportUnknownMessage(uint32_t bit, const Animator& animator)
{
    LogReport(FormatString("Unknow Message ID: %x", bit).c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning,
              int32_t(animator.GetInstanceID()));
}

// The playable's own behaviours (copies, or the shared originals), kept by
// id: a behaviour may destroy another while it is told.
dynamic_array<InstanceID> BehaviourIds(AnimatorControllerPlayable* playable, AnimatorController* controller)
{
    const size_t behaviourCount =
        std::max(playable->GetStateMachineBehaviourCount(), controller->GetBehaviourList().size());
    dynamic_array<InstanceID> behaviours(kMemTempAlloc);
    for (size_t b = 0; b < behaviourCount; ++b)
    {
        NovaBehaviour* behaviour = playable->GetStateMachineBehaviour(uint32_t(b));
        behaviours.push_back(behaviour ? behaviour->GetInstanceID() : 0);
    }
    return behaviours;
}

// The behaviours on one state or state machine path, gathered once before
// any is told: the index list and the ids are copies, since a behaviour may
// change the controller or destroy another while it is told.
struct BehaviourAudience
{
    uint64_t begin = 0;
    uint64_t end = 0;
    dynamic_array<uint32_t> indices = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<InstanceID> behaviours = dynamic_array<InstanceID>(kMemTempAlloc);
    ScriptingObjectPtr animator = nullptr;
    PlayableHandle handle;
};

bool GatherAudience(Animator& animator, AnimatorControllerPlayable* playable, uint32_t fullPathID, int32_t layer,
                    BehaviourAudience& audience)
{
    AnimatorController* controller = playable ? playable->GetController() : nullptr;
    const StateMachineBehaviourVectorDescription* description =
        controller != nullptr ? playable->GetStateMachineBehaviourVectorDescription() : nullptr;
    if (description == nullptr)
        return false;
    const StateMachineBehaviourVectorDescription& ranges = *description;
    const StateRange* range = ranges.FindRange(fullPathID, layer);
    if (range == nullptr)
        return false;
    audience.indices = ranges.m_StateMachineBehaviourIndices;
    audience.begin = range->m_StartIndex;
    audience.end = std::min<uint64_t>(uint64_t(range->m_StartIndex) + range->m_Count, audience.indices.size());
    audience.behaviours = BehaviourIds(playable, controller);
    audience.animator = GetOrCreateScriptingWrapper(&animator);
    audience.handle = playable->GetHandle();
    return true;
}

// The behaviour at position i of the audience when it can hear: alive, with
// a script instance and switched on (a switched-off behaviour stays on its
// state but hears nothing); null otherwise.
NovaBehaviour* Listener(const BehaviourAudience& audience, uint64_t i)
{
    const uint32_t index = audience.indices[size_t(i)];
    if (index >= audience.behaviours.size())
        return nullptr;
    NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(PPtrToObject(audience.behaviours[index]));
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
        return nullptr;
    return behaviour;
}

// One message call with (animator, [state info,] int[, playable]): the
// state messages carry the state information and the layer, the state
// machine messages the path id; the playable goes only to a method that
// declares it. True when the call raised nothing (a call that raised was
// reported by the bridge; it is not a delivery).
bool CallBehaviour(const BehaviourAudience& audience, NovaBehaviour& behaviour, ScriptingMethodPtr method,
                   const AnimatorStateInfoData* info, int32_t value)
{
    ManagedCall call(behaviour.GetInstance(), method);
    AnimatorStateInfoData copy;
    if (info != nullptr)
        copy = *info;
    PlayableHandle playableHandle = audience.handle;
    call.AddObject(audience.animator);
    if (info != nullptr)
        call.AddStruct(&copy);
    call.AddInt(value);
    if (ScriptingMethodGetParameterCount(method) == (info != nullptr ? 4 : 3))
        call.AddStruct(&playableHandle);
    call.SetContextInstanceID(behaviour.GetInstanceID());
    ScriptingExceptionPtr exception = nullptr;
    call.InvokeWhenCountMatches(&exception);
    return exception == nullptr;
}
} // namespace

// ---- the sender of state machines run on the main thread

namespace
{
// Whether the state machines of `playable`, played by `animator`, make
// script calls: they run on the main thread and somebody listens.
bool RunsScriptCalls(const Animator& animator, const AnimatorControllerPlayable* playable, bool own)
{
    if (own)
        return animator.StateMachinesRunOnMainThread();
    const AnimatorController* controller = playable != nullptr ? playable->GetController() : nullptr;
    return controller != nullptr && !controller->GetMultiThreadedFlag();
}
} // namespace

StateMachineMessageSender::StateMachineMessageSender(Animator& animator)
    : StateMachineBehaviourPlayer(animator.GetControllerPlayable(),
                                  RunsScriptCalls(animator, animator.GetControllerPlayable(), true)),
      m_Animator(animator), m_Playable(animator.GetControllerPlayable())
{
}

StateMachineMessageSender::StateMachineMessageSender(Animator& animator, AnimatorControllerPlayable& playable)
    : StateMachineBehaviourPlayer(&playable,
                                  RunsScriptCalls(animator, &playable, &playable == animator.GetControllerPlayable())),
      m_Animator(animator), m_Playable(&playable), m_Own(&playable == animator.GetControllerPlayable())
{
}

bool StateMachineMessageSender::IsOwnerPlaying() const
{
    return m_Animator.IsBound() && (!m_Own || m_Animator.GetControllerPlayable() == m_Playable) &&
           m_Playable != nullptr && m_Playable->GetHandle().IsValid();
}

void StateMachineMessageSender::DeliverStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t layerIndex)
{
    m_Animator.SendToStateMachineBehaviours(*m_Playable, message, fullPathID, layerIndex);
}

// ---- the animator's sends

bool Animator::SendStateMachineBehaviourMessages(uint32_t mask)
{
    bool sent = false, stop = false;
    if (m_HasStateMachineBehaviours && m_ControllerPlayable != nullptr)
        sent = SendPlayableBehaviourMessages(m_ControllerPlayable, mask, stop);
    if (!m_OtherControllersHaveBehaviours || stop)
        return sent;
    // Then the controller playables of the other bound outputs, in the
    // outputs' order, each that has behaviours and has been updated; held
    // by handle, as a behaviour may take a graph away.
    dynamic_array<PlayableHandle> others(kMemTempAlloc);
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable != m_ControllerPlayable)
            others.push_back(playable->GetHandle());
    for (const PlayableHandle& handle : others)
    {
        auto* playable = dynamic_cast<AnimatorControllerPlayable*>(handle.Resolve());
        if (playable == nullptr || playable == m_ControllerPlayable || playable->GetController() == nullptr ||
            playable->GetController()->GetBehaviourList().empty() || !playable->HasBeenUpdated())
            continue;
        sent = SendPlayableBehaviourMessages(playable, mask, stop) || sent;
        if (stop || !m_Bound)
            break;
    }
    return sent;
}

bool Animator::SendPlayableBehaviourMessages(AnimatorControllerPlayable* playable, uint32_t mask, bool& stop)
{
    if (playable == nullptr || !playable->IsValid() || !playable->IsReady())
        return false;
    const bool own = playable == m_ControllerPlayable;
    const PlayableHandle handle = playable->GetHandle();
    const ControllerConstant& constant = *playable->GetConstant();
    bool sent = false;
    for (uint32_t m = 0; m < constant.m_StateMachineArray.count; ++m)
    {
        const StateMachineWorkspace* machine = playable->GetStateMachineWorkspace(m);
        if (machine == nullptr)
            continue;
        for (uint32_t l = 0; l < constant.m_LayerArray.count; ++l)
        {
            if (constant.m_LayerArray[l]->m_StateMachineIndex != m)
                continue;
            // Copied: a behaviour may run the state machine again.
            const StateMachineWorkspace ws = *machine;
            const bool finished = ws.transitionFinishedThisUpdate;
            // In this order: the current side's messages (for the state a
            // finished transition left), the interrupted side's (for the
            // state an interruption cut off, told it is left before the
            // state that cut in is entered) and the next side's (for the
            // state entered, the current one once its transition finished).
            const uint32_t words[3] = {ws.currentMessages, ws.interruptedMessages, ws.nextMessages};
            const int32_t kinds[3] = {finished ? kStateInfoExited : kStateInfoCurrent, kStateInfoInterrupted,
                                      finished ? kStateInfoCurrent : kStateInfoNext};
            for (int w = 0; w < 3; ++w)
            {
                const uint32_t bits = words[w] & mask;
                if (words[w] == kStateMessageNone || bits == 0)
                    continue;
                AnimatorStateInfoData info;
                if (playable->ReadLayerStateInfo(int(l), kinds[w], info))
                    sent = SendToStateBehaviours(playable, bits, info, int32_t(l)) || sent;
                if (!m_Bound || !handle.IsValid() || (own && m_ControllerPlayable != playable))
                {
                    stop = true;
                    return sent;
                }
            }
        }
    }
    return sent;
}

bool Animator::SendToStateBehaviours(AnimatorControllerPlayable* playable, uint32_t bits,
                                     const AnimatorStateInfoData& info, int32_t layer)
{
    BehaviourAudience audience;
    if (!GatherAudience(*this, playable, uint32_t(info.fullPathHash), layer, audience))
        return false;
    bool sent = false;
    for (uint64_t i = audience.begin; i < audience.end; ++i)
    {
        NovaBehaviour* behaviour = Listener(audience, i);
        if (behaviour == nullptr)
            continue;
        for (int bit = 0; bit < 32; ++bit)
        {
            if ((bits & (1u << bit)) == 0)
                continue;
            const int slot = MessageSlot(1u << bit);
            if (slot < 0)
            {
                ReportUnknownMessage(1u << bit, *this);
                continue;
            }
            ScriptingMethodPtr method = behaviour->GetMethod(slot);
            if (method == nullptr)
                continue;
            if (CallBehaviour(audience, *behaviour, method, &info, layer))
                sent = true;
            if (!m_Bound || m_ControllerPlayable == nullptr || !audience.handle.IsValid())
                return sent;
        }
    }
    return sent;
}

bool Animator::SendToStateMachineBehaviours(AnimatorControllerPlayable& of, uint32_t message, uint32_t fullPathID,
                                            int32_t layer)
{
    AnimatorControllerPlayable* playable = &of;
    const bool own = playable == m_ControllerPlayable;
    BehaviourAudience audience;
    if (!GatherAudience(*this, playable, fullPathID, layer, audience))
        return false;
    bool sent = false;
    for (uint64_t i = audience.begin; i < audience.end; ++i)
    {
        // A behaviour told before may have ended this controller instance.
        if (!m_Bound || (own && m_ControllerPlayable != playable) || !audience.handle.IsValid())
            return sent;
        NovaBehaviour* behaviour = Listener(audience, i);
        if (behaviour == nullptr)
            continue;
        const int slot = MessageSlot(message);
        if (slot < 0)
        {
            ReportUnknownMessage(message, *this);
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetMethod(slot);
        if (method == nullptr)
            continue;
        if (CallBehaviour(audience, *behaviour, method, nullptr, int32_t(fullPathID)))
            sent = true;
    }
    return sent;
}

#pragma once
// State machine evaluation: once per update a state machine advances its
// current (and, during a transition, its next) state, searches for a
// transition that fires, starts, interrupts, advances and completes
// transitions, and writes what its mixers must play: per motion set, the
// weights of the current and next side and, per weighted leaf clip, its time,
// speed, mirror and cycle offset. Sampling and blending happen later, in the
// playable graph that reads these records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/controller/BlendTreeEvaluation.h"
#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

enum StateMachineMessage : uint32_t
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMachineMessageEnter = 32,
    kStateMachineMessageExit = 64,
    kStateMessageNone = 128,
    kStateMessagesOnEnter = 25,
    kStateMessagesOnExit = 26,
    kStateMessagesOnUpdate = 28,
};

// The mutable parameter values of one controller instance, laid out as the
// controller's default values.
ValueArray* CreateValueArrayCopy(const ValueArray& source, anivex::memory::Allocator& allocator);
// The one block a copy of `source` takes (alignment 16).
size_t ValueArrayCopyBytes(const ValueArray& source);
void DestroyValueArray(ValueArray* values, anivex::memory::Allocator& allocator);
int32_t FindParameter(const ValueArrayConstant* parameters, uint32_t id);

// Linked by a self-relative pointer to its auto weights: the record and its
// weights move as plain bytes with the rest of the controller's memory.
struct alignas(8) StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray; // one per motion set; null without any
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0, m_NextStatePreviousTime = 0, m_InterruptedStatePreviousTime = 0,
          m_ExitStatePreviousTime = 0;
    float m_CurrentStateDuration = 0, m_NextStateDuration = 0, m_InterruptedStateDuration = 0, m_ExitStateDuration = 0,
          m_NextStateBaseDuration = 0;
    float m_CurrentStateSpeedModifier = 0, m_NextStateSpeedModifier = 0, m_InterruptedStateSpeedModifier = 0,
          m_ExitStateSpeedModifier = 0;
    float m_TransitionStartTime = 0, m_TransitionTime = 0, m_TransitionDuration = 0, m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false, m_InTransition = false, m_InDynamicTransition = false,
         m_ActiveGotoState = false, m_FixedTransition = false, m_CleanAfterTransition = false;
    // Set when the controller's playable graph must be rebuilt before the
    // next evaluation.
    bool m_ResetPlayableGraph = false;
};

struct LayerStateRequest
{
    uint32_t stateID = 0;
    float normalizedTime = 0;
    float transitionDuration = 0;
    float transitionTime = 0;
    float extraTime = 0;
    bool fixedDuration = false;
};

// One clip input of a state mixer, as the state machine leaves it. The
// flags sit together at the end, so that the record takes one line.
struct StateClipInput
{
    uint32_t clipIndex = 0xFFFFFFFFu; // none
    float weight = 0;
    float timeScale = 1;
    float cycleOffset = 0;
    uint32_t nameID = 0, pathID = 0, fullPathID = 0, tagID = 0;
    uint32_t messages = kStateMessageNone;
    float normalizedTime = 0;
    float duration = 0;
    float localTime = 0;
    float previousLocalTime = 0;
    // The state's time parameter as it was and as it is (normalized): the
    // span the clip's events cover while the parameter drives the state.
    // The earlier value is -1 while no time parameter drives it.
    float previousTimeParameter = -1;
    float timeParameter = 0;
    bool mirror = false;
    bool loop = false;
    bool writeDefaults = true;
    bool timeWasSet = false;
};
static_assert(sizeof(StateClipInput) == 64, "a clip input takes one line");

// A state mixer: `capacity` clip inputs and a hold-pose input.
struct StateMixer
{
    StateClipInput* inputs = nullptr;
    uint32_t capacity = 0;
    float holdPoseWeight = 0;
    bool capturePose = false;
};

// The three-input mixer of one motion set: current side, next side, frozen
// pose. While an interrupted transition shows, the frozen pose is the current
// side and the mixer left over from the interrupted transition sits in the
// third slot.
struct MotionSetMixer
{
    StateMixer* sides[3] = {};
    float weights[3] = {1, 0, 0};
    bool frozenAtCurrent = false;
    bool captureFrozenPose = false;
    StateMixer storage[3];
};

struct StateMachineWorkspace
{
    uint32_t currentMessages = kStateMessageNone;
    uint32_t nextMessages = kStateMessageNone;
    uint32_t interruptedMessages = kStateMessageNone;
    MotionSetMixer* mixers = nullptr;
    uint32_t mixerCount = 0;
    bool ikOnFeet = false;
    bool holdPoseUsed = false;
    bool interruptedThisUpdate = false;
    bool transitionFinishedThisUpdate = false;
};

struct StateMachineBehaviourVectorDescription;

// What a controller playable answers about the behaviours of its states:
// whether it is still valid (a script reacting to a message may have ended
// it), this playback's behaviour instances (ids, one per entry of the
// controller's behaviour list, in its order) and whether there are any, and
// the controller's description of which states they sit on (null without a
// controller).
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const std::vector<int32_t>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// What the state machines of one controller playable talk to: the
// playable's sender, asked whether the playable is still valid and whether
// it has behaviours, and the delivery of the nested machines' enter and exit
// messages to those behaviours. A player that makes no script calls (the
// machines run on a job worker, or nobody listens) delivers nothing, and as
// nothing can then end the playable while its machines run, they need not
// ask it.
class StateMachineBehaviourPlayer
{
public:
    StateMachineBehaviourPlayer() = default;
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender) {}
    virtual ~StateMachineBehaviourPlayer() = default;

    IStateMachineBehaviourSender* GetSender() const { return m_Sender; }
    bool MakesScriptCalls() const { return m_ScriptCalls; }
    bool IsAlwaysValid() const { return !m_ScriptCalls; }
    // That whoever plays the playable still plays it (asked first: the
    // playable may be on its way out) and the sender's validity (none:
    // valid).
    bool IsValid() const { return IsOwnerPlaying() && (m_Sender == nullptr || m_Sender->IsValid()); }
    // Whether the machines tell the behaviours of the nested machines they
    // enter and leave.
    bool SendsStateMachineMessages() const
    {
        return m_ScriptCalls && m_Sender != nullptr && m_Sender->HasStateMachineBehaviours();
    }
    // "OnStateMachineEnter" or "OnStateMachineExit" (bit 32 or 64) for the
    // nested machine whose selector state has `fullPathID`, while valid.
    void SendStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t layerIndex)
    {
        if (m_ScriptCalls && IsValid())
            DeliverStateMachineMessage(message, fullPathID, layerIndex);
    }

protected:
    StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender, bool scriptCalls)
        : m_Sender(sender), m_ScriptCalls(scriptCalls)
    {
    }
    void SetScriptCalls(bool scriptCalls) { m_ScriptCalls = scriptCalls; }
    virtual bool IsOwnerPlaying() const { return true; }
    virtual void DeliverStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t layerIndex)
    {
        (void)message;
        (void)fullPathID;
        (void)layerIndex;
    }

private:
    IStateMachineBehaviourSender* m_Sender = nullptr;
    bool m_ScriptCalls = false;
};

struct StateMachineInput
{
    float deltaTime = 0;
    BlendTreeClipLengths clips;
    float speed = 1;
    ValueArray* values = nullptr;
    const float* timingWeights = nullptr;
    LayerStateRequest* request = nullptr;
    int32_t firstEvaluation = 0; // 0 not yet evaluated, 1 first evaluation, 2 later
    StateMachineBehaviourPlayer* sender = nullptr;
    int32_t layerIndex = 0;
};

// What a state marked in plainLeafStates places in its one input from its
// own record and its leaf's alone, worked out with the same operations when
// the instance is made (the constant does not change after): the update
// then reads it here instead of following the state's tree to its leaf and
// dividing by the leaf's duration every time.
struct PlainLeafRecord
{
    float timeScale = 1;    // the state's speed over the leaf's duration (1 when that is 0)
    float cycleOffset = 0;  // the mirror's half cycle, the state's clamped offset and the leaf's
    float leafDuration = 0; // the leaf's duration, which scales its clip's length
    uint32_t clipID = 0;    // the leaf's clip
    bool mirror = false;    // the leaf mirrored against the state
};

struct StateMachineOutput
{
    const ValueArrayConstant* parameters = nullptr;
    uint8_t* triggersConsumed = nullptr; // one byte per bool value
    BlendTreeArgs args;
    BlendTreeResult** results = nullptr;    // per motion set
    BlendTreeScratch** scratches = nullptr; // per motion set
    uint32_t motionSetCount = 0;
    uint32_t capacity = 0; // largest node count of the machine's trees
    // Every motion set's result and scratch hold at least one node: a tree
    // of one clip may then skip both, and the update need not read them.
    bool leafRoom = false;
    // Bit s: state s (below 32) plays, in its first motion set, a tree of one
    // clip and reads no mirror or cycle offset parameter, so what it places
    // in its input depends on its own record alone. Set when the instance is
    // made, with leafRoom; the constant does not change after.
    uint32_t plainLeafStates = 0;
    // Indexed by state (below 32): the record of each state marked above;
    // the entries of unmarked states are not read.
    const PlainLeafRecord* plainLeaves = nullptr;
};

// Everything one state machine of one controller instance needs, sized once.
struct StateMachineInstance
{
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace workspace;
    StateMachineOutput output;
    // Bytes from the start of the instance through the last record every
    // update reads (its memory, mixers and their inputs), which follow it in
    // the same block.
    uint32_t hotBytes = 0;
};

StateMachineInstance* CreateStateMachineInstance(const StateMachineConstant& constant,
                                                 const ValueArrayConstant* parameters, uint8_t* triggersConsumed,
                                                 anivex::memory::Allocator& allocator);
// The same records carved from two allocators: what every update reads from
// `hot`, the blend tree results and scratches (read only by trees of several
// nodes) from `cold`. Both must outlive the instance and free nothing
// separately; StateMachineInstanceBytes gives what each must offer.
StateMachineInstance* CreateStateMachineInstanceIn(const StateMachineConstant& constant,
                                                   const ValueArrayConstant* parameters, uint8_t* triggersConsumed,
                                                   anivex::memory::Allocator& hot, anivex::memory::Allocator& cold);
void StateMachineInstanceBytes(const StateMachineConstant& constant, size_t& hot, size_t& cold);
void DestroyStateMachineInstance(StateMachineInstance* instance, anivex::memory::Allocator& allocator);
uint32_t StateMachineNodeCapacity(const StateMachineConstant& constant);
// A state machine's workspace and output on their own, for a machine whose
// trees have at most `capacity` nodes (the machine's own is
// StateMachineNodeCapacity): the workspace's mixers with their clip inputs,
// the output's blend tree results, scratches and table of plain leaves. The
// output's parameters and consumed-trigger marks are the caller's to set.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t capacity,
                                                   anivex::memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, anivex::memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t capacity,
                                             anivex::memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, anivex::memory::Allocator& allocator);

// Inline: the update asks for it several times per state and motion set.
inline const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.count)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantArray.count)
        return nullptr;
    return state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray& values);

// One update (and the first one, at delta time 0 and speed 1) of one state
// machine over its workspace, memory and output.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineWorkspace& workspace, StateMachineMemory& memory, StateMachineOutput& output);
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineWorkspace& workspace, StateMachineMemory& memory, StateMachineOutput& output);
// The same over the records of one instance.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineInstance& instance);
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineInstance& instance);
// After all state machines of an update: every trigger a firing transition used becomes false.
void ResetConsumedTriggers(ValueArray& values, uint8_t* triggersConsumed);

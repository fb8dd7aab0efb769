#pragma once
// The playable that plays an animator controller: one state machine instance
// per state machine of the controller, the parameter values, the per-layer
// requests and the controller's clip binding set. Its update runs the state
// machines and lays what they weighted onto the tree of mixers and clip
// playables it builds below itself in its graph; both evaluation passes run
// through that tree.
#include <cstdint>
#include <vector>

#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/animator/AnimatorEvaluationPasses.h"
#include "engine/animation/animator/AnimatorPose.h"
#include "engine/animation/animator/StateMachineBehaviourMessages.h"
#include "engine/animation/clips/AnimationEvent.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerMemory.h"
#include "engine/animation/controller/StateMachine.h"
#include "engine/animation/director/Playable.h"
#include "engine/animation/skeleton/MotionRecord.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

// Result codes of the parameter setters (several playables' results are ORed).
enum AnimatorParameterResult : int32_t
{
    kParameterNoControllerPlayable = 0,
    kParameterWritten = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterNotReady = 8,
    kParameterDrivenByCurve = 16,
    kParameterNoBoundOutput = 64,
};

struct SharedControllerClips;
class Animator;
class NovaBehaviour;

// The binding set's values as one value table (the layout a clip's maps
// index), and such values with their marks into a pose of the set's slots.
ValueArrayConstant* CreateBindingSetValueLayout(const ClipBindingSet& set, anivex::memory::Allocator& allocator);
void BindingSetValuesToPose(const ValueArray& values, const ValueArrayMask& mask, const ClipBindingSet& set,
                            AnimatorPose& pose);

class AnimatorControllerPlayable final : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    // Both passes evaluate through the tree below the playable.
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& output) override;
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& output) override;
    // The tree's evaluation into `pose` over the animator's values `base`
    // (null: the values at rest), appending the event windows to `windows`
    // (may be null); true when it wrote every slot of the binding set.
    bool EvaluateWholePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows, uint64_t sizedUnderStamp,
                           const AnimatorPose* base = nullptr)
    {
        (void)sizedUnderStamp;
        return WholePoseThroughGraph(pose, windows, base);
    }
    // Moves, to a value no playable had before, whenever the playable takes a
    // binding set (0 without one).
    uint64_t GetBindingStamp() const { return m_BindingStamp; }

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;
    ScriptingClassPtr GetPlayableClass() const override;
    // Binding to an animator takes the present values of the parameters its
    // clips' curves drive as what those curves fall back to.
    void BindToAnimator(const AnimatorEvaluationBlock& state) override;
    // The tree below binds and evaluates over the curve values while curves
    // drive parameters, and over the controller's own binding set when the
    // state gives none.
    const AnimatorEvaluationBlock& InputState(const AnimatorEvaluationBlock& state,
                                              AnimatorEvaluationBlock& scratch) const override;
    // A controller whose state machines make no script calls may be prepared
    // on a job worker with the rest of its graph.
    bool HasNoScriptCallbacks() const override;

    void SetController(AnimatorController* controller);
    // Takes the controller's clip list as it is now, keeping where its state
    // machines are: clips that changed get sampling records and a binding
    // set of their own (the animator then binds again), and the states shown
    // take their trees' clips again.
    void RebindStateClips();
    AnimatorController* GetController() const { return m_Controller; }
    Object* GetAnimationAsset() const override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight) override;
    void AddDependencies(DependencyList& list) override;
    void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables) override { playables.push_back(this); }
    bool IsReady() const { return m_Constant != nullptr; }
    int GetLayerCount() const { return m_Constant ? int(m_Constant->m_LayerArray.count) : 0; }
    // Whether a state the last update evaluated, in a layer of some weight,
    // asks for IK on the feet of the human pose.
    bool AsksIKOnFeet() const;
    const ClipBindingSet* GetBindingSet() const { return m_BindingSet; }
    // The records the updates write, made in this order when a controller
    // with a usable constant is set (null until then): the playback state
    // (speed and one request per layer), the memory (parameter values, layer
    // weights, every state machine's memory) and the workspace (per state
    // machine its output and workspace, the consumed-trigger marks, the
    // motion-set timing weights).
    const ControllerPlaybackState* GetPlaybackState() const { return m_PlaybackState; }
    ControllerPlaybackState* GetPlaybackState() { return m_PlaybackState; }
    const ControllerMemory* GetControllerMemory() const { return m_Memory; }
    ControllerMemory* GetControllerMemory() { return m_Memory; }
    const ControllerWorkspace* GetControllerWorkspace() const { return m_Workspace; }
    // Evaluates into the slots of `set` (an animator's set over these clips
    // and more, whose maps from `firstMap` on are this controller's clips in
    // their order) instead of its own clips' set; null goes back to its own.
    // False (nothing changed) for a set without these clips there.
    bool AdoptBindingSet(const ClipBindingSet* set, uint32_t firstMap = 0);
    // The controller's clips, in the order of its clip list.
    AnimationClip* const* GetClips() const { return m_Clips; }
    uint32_t GetClipCount() const { return m_ClipCount; }

    int32_t SetBool(uint32_t id, bool value);
    int32_t SetTrigger(uint32_t id);
    int32_t ResetTrigger(uint32_t id);
    int32_t SetFloat(uint32_t id, float value);
    bool GetBool(uint32_t id) const;
    // The reads and the integer write by parameter id, with the result bits
    // of the setters; a read that fails gives 0 (false).
    int32_t GetFloat(uint32_t id, float& out) const;
    int32_t GetInteger(uint32_t id, int32_t& out) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& out) const;

    // The update pass: every state machine once, then used triggers reset.
    void UpdateStateMachines(float deltaTime, float speed, StateMachineBehaviourPlayer* sender);
    // The same at the playback state's speed, the state machines telling the
    // behaviour animator's behaviours when they run on the main thread (its
    // behaviour player; otherwise one over this playable that makes no
    // script calls).
    void UpdateStateMachines(float deltaTime);
    // The graph's preparation of a frame runs the update pass with the
    // frame's delta time and the playback state's speed; the state machines
    // tell the animator's behaviours of the nested machines they enter and
    // leave when they run on the main thread. Nothing while the playable
    // plays no controller, has no tree below it, or its animator is culled
    // completely.
    void PrepareFrame(PlayableTraversalContext& context) override;
    // Whether a preparation ran the update pass since the last ask (the ask
    // clears it): the animator's own update then does not run it again.
    bool TakePreparedUpdate()
    {
        const bool prepared = m_PreparedUpdate;
        m_PreparedUpdate = false;
        return prepared;
    }
    // The animator whose behaviours the preparation's state machines tell
    // (null: none), and whose culling it follows.
    void SetBehaviourAnimator(Animator* animator) { m_BehaviourAnimator = animator; }
    Animator* GetBehaviourAnimator() const { return m_BehaviourAnimator; }
    // The tree's animation pass into the pose, over the values at rest;
    // appends the event windows of the weighted clips when given a list.
    void EvaluatePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows);
    // The event windows of the tree's clip playables (the tree bound first
    // when it is flagged), without sampling them: the update pass fires
    // events before the pose is evaluated. A window's weight is `weight`
    // times its layer's weight, its side's and its clip's.
    void CollectEventWindows(std::vector<AnimationEventWindow>& windows, float weight = 1.0f) const;
    // Whether CollectEventWindows may find any: without clip events it never does.
    bool MayHaveEventWindows() const { return IsReady() && m_AnyClipEvents && GetFirstEvaluationMarker() != 0; }
    // Whether an update has taken time since the controller was set (the
    // first-evaluation marker is not 0): its states then have messages due.
    bool HasBeenUpdated() const { return GetFirstEvaluationMarker() != 0; }
    // The animator has sent the messages of an update: the first update that
    // took time (marker 1) is over, and later updates tell no entry again
    // (marker 2). Until then every update is the first one.
    void AdvanceFirstEvaluation()
    {
        if (IsReady() && m_Memory->m_FirstEval == 1)
            m_Memory->m_FirstEval = 2;
    }
    // The memory's "m_FirstEval" (0 while the playable plays no controller).
    int32_t GetFirstEvaluationMarker() const { return m_Memory != nullptr ? m_Memory->m_FirstEval : 0; }

    // State machine `index`'s records; null without a controller or for a
    // machine that does not exist.
    uint32_t GetStateMachineCount() const { return m_Workspace != nullptr ? m_Workspace->stateMachineCount : 0; }
    StateMachineMemory* GetStateMachineMemory(uint32_t index) const
    {
        return m_Memory != nullptr && index < m_Memory->m_StateMachineMemory.count
                   ? m_Memory->m_StateMachineMemory[index].Get()
                   : nullptr;
    }
    StateMachineWorkspace* GetStateMachineWorkspace(uint32_t index) const
    {
        return index < GetStateMachineCount() ? m_Workspace->stateMachineWorkspaces[index] : nullptr;
    }
    StateMachineOutput* GetStateMachineOutput(uint32_t index) const
    {
        return index < GetStateMachineCount() ? m_Workspace->stateMachineOutputs[index] : nullptr;
    }
    uint32_t GetCurrentStateNameID(int layer) const;
    const ControllerConstant* GetConstant() const { return m_Constant; }
    // Whether `layer` names one of the controller's layers: false without a
    // report while the playable plays no controller, else, for an index out
    // of range, the warning "Invalid Layer Index '%d'" on the controller.
    bool ValidateLayerIndex(int layer) const;
    // The state information of a layer by kind (AnimatorStateInfoKind);
    // false when the layer fails ValidateLayerIndex (which reports it), when
    // that state does not exist, and for the next state while the layer is
    // not in a transition.
    bool GetLayerStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const;
    // The same for any kind at any time: the behaviour messages of an update
    // that finished a transition read the state it entered as the next one.
    bool ReadLayerStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const;
    // The constant and the memory of the layer's state machine (the caller
    // validates the index); null without a controller or for a layer that
    // does not exist.
    const StateMachineConstant* GetLayerStateMachineConstant(int layer) const;
    const StateMachineMemory* GetLayerStateMachineMemory(int layer) const;
    // Whether the layer's state machine is in a transition; false for a layer
    // that does not exist.
    bool IsLayerInTransition(int layer) const;
    // Whether the first state machine finished a transition in the last
    // update: the root-motion pass then drops the animator's matching target.
    bool DropsTargetAfterTransition() const;
    // The tree's root-motion pass (with generic root motion): the frame's
    // motion of the weighted clips, with `linearVelocities` as velocities
    // per second, with a target kind other than -1 reporting the motion at
    // the normalized target time in targetX, with `gravityFromValues` over
    // every value (a clip's "GravityWeight" float is its gravity weight).
    // False when no clip with root or motion curves weighs in.
    bool ComputeRootMotion(MotionRecord& motion, bool linearVelocities = false, int32_t targetKind = -1,
                           float targetTime = 1, bool gravityFromValues = false);
    // The objects the object-reference curves of the binding set give now,
    // one per slot (0 where no clip has the slot or it names no object) with
    // a written mark, from the tree's clip playables' last samplings: within
    // a layer the heaviest clip's (its side's weight times its own), and a
    // later layer's only above weight 0.5 (never for a transform its
    // skeleton mask leaves out); references are never blended.
    void EvaluateObjectReferences(std::vector<InstanceID>& out, std::vector<uint8_t>& written);
    // The behaviour the states of this playable talk to for entry `index` of
    // the controller's behaviour list: a copy of the controller's own made for
    // this playable, or the controller's own when its class is shared
    // between animators; null when there is none.
    NovaBehaviour* GetStateMachineBehaviour(uint32_t index) const;
    size_t GetStateMachineBehaviourCount() const { return m_BehaviourInstances.size(); }
    // The sender its state machines' behaviour player asks: valid while the
    // memory exists; this playback's behaviour instances (one per entry of
    // the controller's behaviour list, in its order) and whether there are
    // any; the controller's description of which states they sit on (null
    // without a controller).
    bool IsValid() const override { return m_Memory != nullptr; }
    bool HasStateMachineBehaviours() const override { return !m_BehaviourInstances.empty(); }
    const std::vector<InstanceID>& GetStateMachineBehaviours() const override { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override
    {
        return m_Controller != nullptr && IsValid() ? &m_Controller->GetBehaviourRanges() : nullptr;
    }

    // Whether a curve of the controller's clips (a float curve of the
    // Animator class whose attribute is the parameter's id) drives the
    // parameter `id`: its set operations then answer 16 and change nothing.
    bool IsParameterDrivenByCurve(uint32_t id) const;

    // The tree below the playable, built with the controller in the
    // playable's graph: a layer mixer at input 0, per layer a state machine
    // mixer (inputs: two state mixers and the frozen pose), each state mixer
    // with as many clip playables as its machine's largest blend tree and a
    // hold pose last. A controller without a constant builds none.
    void BuildGraph();
    // The tree, the behaviour instances and the records go with the playable.
    void Cleanup() override;
    // The graph destroys the layer mixer with its whole input tree.
    void DestroyGraph();
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    // The mixer of motion set `motionSet` of state machine `machine`; null
    // when there is none.
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t machine, uint32_t motionSet) const
    {
        return machine < m_StateMachineMixers.size() && motionSet < m_StateMachineMixers[machine].size()
                   ? m_StateMachineMixers[machine][motionSet]
                   : nullptr;
    }
    uint32_t GetStateMachineMixerCount() const { return uint32_t(m_StateMachineMixers.size()); }
    // The layer mixer's port weights (1 for layer 0, else the layer's weight
    // times its motion set's share in its machine), layer weights and
    // additive flags.
    void UpdateLayerWeights();
    // What the state machines' mixer records say after an update, laid onto
    // the tree: each side's weights, its clip playables' clips, times,
    // speeds, mirror, cycle offset and state, the hold and frozen poses'
    // weights and capture requests, and the frozen pose's place.
    void SyncGraphToStateMachines();
    // Whether the passes have a tree to evaluate through (the layer mixer
    // below this playable).
    bool EvaluatesThroughGraph() const { return HasLiveGraph(); }
    // Through the tree, each layer's frozen and hold poses take that layer's
    // result (the layer mixer's output of the layer), not the whole pose.
    void CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output) override;

private:
    void Release();
    void StartStateMachines();
    int32_t WriteBool(uint32_t id, bool value);
    // The curve map: per entry of the controller's parameters, the float
    // slot of the binding set whose curve drives it (-1: none), and the
    // driven float parameters with their slots and fallbacks.
    void BuildParameterCurveMap();
    // Every driven float parameter takes the value the evaluation gave its
    // slot, or its fallback where no clip of the evaluation has its curve.
    void ApplyParameterCurves(const AnimatorPose& pose);
    // The tree's default values while curves drive parameters: the
    // animator's (else the values at rest) with each driven parameter's
    // slot at the value the parameter held when the playable bound, so that
    // a clip without the parameter's curve falls back to the parameter.
    AnimatorPose m_CurveValues;
    bool m_HasCurveValues = false;
    void BuildCurveValues(const AnimatorEvaluationBlock& state);
    // The failure bits of a set operation on a found parameter (entry
    // `entry` of the parameters) that a curve drives, else 0.
    int32_t CurveDrivenResult(int32_t entry) const
    {
        return entry >= 0 && size_t(entry) < m_ParameterCurveSlots.size() && m_ParameterCurveSlots[size_t(entry)] >= 0
                   ? kParameterDrivenByCurve
                   : 0;
    }
    struct DrivenParameter
    {
        uint32_t valueIndex; // in the float values
        uint32_t slot;       // in the pose's floats
        float fallback;
    };
    std::vector<int32_t> m_ParameterCurveSlots;
    std::vector<DrivenParameter> m_DrivenParameters;
    // The pass's selection with the curve-driven floats' flags changed, and
    // whether a root-motion pass gave the driven parameters their values
    // since the last update of the state machines.
    AnimatorValueMask m_DrivenPassMask;
    bool m_DrivenByRootPass = false;
    // The pass's context with the curve-driven floats selected (the
    // root-motion pass) or left out (the animation pass, after a root-motion
    // pass gave their values); `context` itself without driven parameters.
    const EvaluationPassContext& DrivenPassContext(EvaluationPassKind kind, const EvaluationPassContext& context,
                                                   EvaluationPassContext& scratch);
    // The value index of parameter `id` when its type is `type` or
    // `alsoType`; else the result bits of the failure. `forSet`: a
    // parameter a curve drives answers 16 (before its type is tested).
    int32_t FindTypedParameter(uint32_t id, uint32_t type, uint32_t alsoType, uint32_t& index,
                               bool forSet = false) const;
    bool WholePoseThroughGraph(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                               const AnimatorPose* base);
    float LayerWeight(uint32_t layer) const;
    // What a frame's update and evaluation read comes first, right after the
    // node's own clock, so that it takes as few lines as it can.
    const ControllerConstant* m_Constant = nullptr;
    // The playback state, the memory and the workspace (see
    // GetPlaybackState); m_Values is the memory's parameter values.
    ControllerPlaybackState* m_PlaybackState = nullptr;
    ControllerMemory* m_Memory = nullptr;
    ControllerWorkspace* m_Workspace = nullptr;
    ValueArray* m_Values = nullptr;
    // Whether every state machine has its three records.
    bool HasMachineRecords() const;
    void FreeControllerData();
    // Every consumed-trigger mark cleared.
    void ClearConsumedTriggers();
    Animator* m_BehaviourAnimator = nullptr;
    bool m_PreparedUpdate = false;
    // The clips, their lengths, their binding set and, per clip, whether it
    // has a value for every slot of every kind: the same for every
    // playable of these clips, so all of them share one record (m_Shared).
    const ClipBindingSet* m_BindingSet = nullptr;
    uint64_t m_BindingStamp = 0;
    AnimationClip* const* m_Clips = nullptr;
    const float* m_ClipLengths = nullptr;
    // The map of the binding set that clip 0 reads through (0 for its own set).
    uint32_t m_MapOffset = 0;
    uint32_t m_ClipCount = 0;
    // Whether some clip has events: without any, no window is ever gathered.
    bool m_AnyClipEvents = false;
    // Whether some parameter is a trigger: only a trigger is ever marked used,
    // so without one there is nothing to reset after an update.
    bool m_AnyTriggers = false;
    // The controller's flag, kept: a playable waiting to be flushed may outlive
    // its controller and is still asked by a threadability check.
    bool m_MultiThreaded = true;
    // Per machine, the layer that owns its motion set 0 and so carries its
    // requests, fixed when the controller is set. The first few are kept
    // here as well, where the update reads them while they are all there is
    // (nearly always one machine), instead of in lines of their own.
    static constexpr size_t kHeldHere = 2;
    int32_t m_MachineOwnersHere[kHeldHere] = {};
    std::vector<int32_t> m_MachineOwners;
    // Machine `machine`'s timing weight per motion set, written into the
    // workspace's motion-set weights from the memory's layer weights: 1 for
    // motion set 0, a synced layer's weight when it affects the timing, else
    // 0; null for a machine without motion sets.
    const float* TimingWeights(uint32_t machine);
    anivex::memory::AnivexAllocator m_Allocator{kMemAnimation};
    AnimatorController* m_Controller = nullptr;
    std::vector<float> m_PreviousClipTimes;
    SharedControllerClips* m_Shared = nullptr;

    // The values below every layer (the animator's defaults), when known.
    const AnimatorPose* m_BaseValues = nullptr;
    void InstantiateStateMachineBehaviours();
    void DestroyStateMachineBehaviours();
    std::vector<InstanceID> m_BehaviourInstances;

    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    PlayableHandle m_LayerMixerHandle;
    // Every playable of the tree lets go of its bindings and binds again
    // when next evaluated (they point into the animator's binding set).
    void ReleaseGraphBindings();
    // The next release of the tree's bindings keeps the pose playables'
    // poses (the clips changed over the same slots).
    bool m_KeepTreePoses = false;
    // The tree's pass into `output` (the driver has begun it).
    void EvaluateGraphPass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                           const EvaluationPassContext& context, AnimatorPassOutput& output);
    // The layer mixer is this playable's and not yet destroyed.
    bool HasLiveGraph() const;
    std::vector<std::vector<AnimationStateMachineMixerPlayable*>> m_StateMachineMixers;
    // Per state machine and motion set, the record behind each of the three
    // inputs at the last sync (the mixer record swaps its sides as its
    // transitions end or are cut in on), and whether the frozen pose was at
    // input 0.
    struct SyncedSides
    {
        const StateMixer* sides[3] = {};
        bool frozenAtCurrent = false;
        // The layer whose mixer this is (-1: none).
        int32_t layer = -1;
    };
    // The flags of the last animation pass through the tree, which the
    // frozen and hold poses take the layer's last result under.
    AnimatorEvaluationBlock m_LastPassFlags;
    bool m_HasLastPass = false;
    // The pose playable at `port` of `mixer` takes the last result of `layer`
    // the tree gave.
    void KeepLastLayerResult(Playable* mixer, int port, int32_t layer);
    // The mixer records' sides as they are now count as laid onto the tree.
    void NoteSyncedSides();
    std::vector<std::vector<SyncedSides>> m_SyncedSides;
    void SyncStateMixer(const StateMixer& record, Playable* stateMixer, const StateMachineMemory& memory,
                        const StateMachineWorkspace& workspace, uint32_t side, int32_t layer);
};

#pragma once
// The playable that plays an animator controller: one state machine instance
// per state machine of the controller, the parameter values, the per-layer
// requests, and the sampling state of every clip of the controller. Its
// update runs the state machines; its evaluation samples the weighted clips
// and blends them, layer over layer, into one pose over the controller's
// clip binding set.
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
#include "engine/animation/controller/ControllerInstance.h"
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
class NovaBehaviour;

// The binding set's values as one value table (the layout a clip's maps
// index), and such values with their marks into a pose of the set's slots.
ValueArrayConstant* CreateBindingSetValueLayout(const ClipBindingSet& set, anivex::memory::Allocator& allocator);
void BindingSetValuesToPose(const ValueArray& values, const ValueArrayMask& mask, const ClipBindingSet& set,
                            AnimatorPose& pose);

class AnimatorControllerPlayable final : public AnimationPlayable
{
public:
    // The animation pass samples the whole pose; the root-motion pass keeps
    // only what its mask selects and leaves the rest to the pass's defaults.
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& output) override;
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& output) override;
    // One layer that plays one clip at weight 1, a clip with a value for every
    // slot, over a pose of the binding set's sizes: the clip's values are the
    // pose, every slot written.
    bool EvaluateWholePose(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& output) override;
    // The same into `pose`, appending the event windows to `windows` (may be
    // null), over the animator's values `base` (null: the values at rest). A
    // pose found sized by an evaluation under the binding stamp
    // `sizedUnderStamp` and written since only by these whole-pose
    // evaluations still has the binding set's sizes while the stamp stands,
    // so its sizes are not checked again.
    // Through the tree: its evaluation into `pose`, true when it wrote
    // every slot.
    bool EvaluateWholePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows, uint64_t sizedUnderStamp,
                           const AnimatorPose* base = nullptr)
    {
        if (EvaluatesThroughGraph())
            return WholePoseThroughGraph(pose, windows, base);
        return WholePose(pose, windows, sizedUnderStamp != 0 && sizedUnderStamp == m_BindingStamp, base);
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
    void UpdateStateMachines(float deltaTime, float speed, StateMachineBehaviourSender* sender);
    // The evaluation pass: sample and blend into the pose; appends the event
    // windows of the weighted clips when given a list. `marksCleared`: every
    // written mark the pose has is clear already, so a pose of the right
    // sizes is not cleared again.
    void EvaluatePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows, bool marksCleared = false);
    // The event windows of the clips that the last update of the state
    // machines weighted, without sampling them (the update pass fires events
    // before the pose is evaluated). A window's weight is `weight` (what the
    // playable is asked with: the animator asks with 1) times its layer's
    // weight times the weight of its clip in the layer's state machine.
    void CollectEventWindows(std::vector<AnimationEventWindow>& windows, float weight = 1.0f) const;
    // Whether CollectEventWindows may find any: without clip events it never does.
    bool MayHaveEventWindows() const { return IsReady() && m_AnyClipEvents && m_FirstEvaluation != 0; }
    // Whether an update has taken time since the controller was set (the
    // first-evaluation marker is not 0): its states then have messages due.
    bool HasBeenUpdated() const { return m_FirstEvaluation != 0; }
    // The animator has sent the messages of an update: the first update that
    // took time (marker 1) is over, and later updates tell no entry again
    // (marker 2). Until then every update is the first one.
    void AdvanceFirstEvaluation()
    {
        if (IsReady() && m_FirstEvaluation == 1)
            m_FirstEvaluation = 2;
    }
    int32_t GetFirstEvaluationMarker() const { return m_FirstEvaluation; }

    const StateMachineInstance* GetStateMachine(uint32_t index) const
    {
        return m_Instance != nullptr && index < m_Instance->machineCount ? m_Instance->machines[index] : nullptr;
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
    // The root motion of the clips between their previous and present
    // times, as the deltas of that span: each layer's weighted clips summed
    // in their motion records, and each layer blended over the ones below by
    // its weight; a looping clip carries its start-to-stop motion over every
    // cycle it wrapped. Layers that add to the ones below, or whose skeleton
    // mask has elements (none names a root motion node here), leave the
    // motion alone. False when no clip with root or motion curves weighs in.
    // With `linearVelocities` the records carry velocities per second instead.
    // A target kind other than -1 (0 the motion transform; the body and goal
    // kinds 1 to 5 are the motion transform too without a human) has every
    // clip report, in its record's targetX, its motion at the normalized
    // target time relative to its motion now, blended with the rest.
    // With `gravityFromValues` (the pass evaluates the binding set's
    // "GravityWeight" float) a clip that animates that float gives it as its
    // motion's gravity weight; every other clip weighs gravity fully.
    bool ComputeRootMotion(MotionRecord& motion, bool linearVelocities = false, int32_t targetKind = -1,
                           float targetTime = 1, bool gravityFromValues = false);
    // The objects the object-reference curves of the binding set give now,
    // one per slot (0 where no clip has the slot or it names no object) with
    // a written mark: within a layer the heaviest clip's, and a later layer's
    // only above weight 0.5 (never for a transform its skeleton mask leaves
    // out); references are never blended.
    void EvaluateObjectReferences(std::vector<InstanceID>& out, std::vector<uint8_t>& written);
    // The same through the tree: each weighted clip playable's last
    // sampling, the heaviest per slot in each layer (its side's weight times
    // its own).
    void EvaluateGraphObjectReferences(std::vector<InstanceID>& out, std::vector<uint8_t>& written);
    // The behaviour the states of this playable talk to for entry `index` of
    // the controller's behaviour list: a copy of the controller's own made for
    // this playable, or the controller's own when its class is shared
    // between animators; null when there is none.
    NovaBehaviour* GetStateMachineBehaviour(uint32_t index) const;
    size_t GetStateMachineBehaviourCount() const { return m_BehaviourInstances.size(); }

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
    // The tree goes with the playable.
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
    // Whether the passes evaluate through the tree (the layer mixer below
    // this playable) rather than through the playable's own layer blend.
    void SetEvaluatesThroughGraph(bool on) { m_EvaluatesThroughGraph = on; }
    bool EvaluatesThroughGraph() const { return m_EvaluatesThroughGraph && HasLiveGraph(); }
    // Through the tree, each layer's frozen and hold poses take that layer's
    // result (the layer mixer's output of the layer), not the whole pose.
    void CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output) override;

private:
    // The human poses of the animation pass for a human avatar: per layer of
    // some weight, its state machine's weighted clips with muscle curves and
    // its held or frozen human pose mixed by their weights (the rest at
    // rest), laid over the layers below through the layer's body mask,
    // additive layers added.
    void EvaluateHumanPoses(const AnimatorEvaluationBlock& state, AnimatorPassOutput& output);
    // Per layer, the human poses it keeps as the values' LayerPoses keep
    // theirs: what it showed in the last update and in this one, and the
    // frozen pose of a cut-in transition.
    struct LayerHumanPoses
    {
        HumanPose previous, shown, frozen;
        uint64_t shownUpdate = 0;
        bool previousValid = false, shownValid = false, frozenValid = false;
        bool frozenIKOnFeet = false;
    };
    std::vector<LayerHumanPoses> m_LayerHumanPoses;
    void Release();
    void StartStateMachines();
    // EvaluatePose's layers, laid one over the other into `pose`.
    void EvaluateLayers(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows, bool marksCleared);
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
    // The value index of parameter `id` when its type is `type` or
    // `alsoType`; else the result bits of the failure. `forSet`: a
    // parameter a curve drives answers 16 (before its type is tested).
    int32_t FindTypedParameter(uint32_t id, uint32_t type, uint32_t alsoType, uint32_t& index,
                               bool forSet = false) const;
    // One layer's state machine mixed into `pose`; null leaves the layer's
    // result in the mixer's sum and its marks. False (nothing mixed) for a
    // layer whose motion set has no mixer.
    bool SampleLayer(uint32_t layer, AnimatorPose* pose, std::vector<AnimationEventWindow>* windows);

    // The poses a layer keeps of its own results, which its state machine
    // mixes in as poses rather than clips: the hold pose of a state that
    // plays no motion and leaves the defaults alone is what the layer showed
    // in the last update's evaluation, and an interrupted transition blends
    // from the frozen pose, taken from that same result in the update that
    // cut the transition in (a further cut-in takes it anew).
    // A kept result as the mixer made it: its values and which of them it
    // defined (positions, rotations, scales and floats; the object references
    // are not kept), so that mixing it in again converts nothing.
    struct KeptValues
    {
        ValueArray* values = nullptr;
        ValueArrayMask* mask = nullptr;
    };
    struct LayerPoses
    {
        KeptValues previous; // the result of the last update's evaluation
        KeptValues shown;    // the result of this update's evaluation so far
        KeptValues frozen;
        uint64_t shownUpdate = 0; // the update `shown` was evaluated in (0: none)
        bool previousValid = false, shownValid = false, frozenValid = false;
        // The same for the layer's root motion, which the frozen side keeps.
        MotionRecord previousMotion, shownMotion, frozenMotion;
        uint64_t motionUpdate = 0;
        bool previousMotionValid = false, shownMotionValid = false, frozenMotionValid = false;
    };
    // A pose the layer mixes in, with its weight in the layer's blend.
    struct PoseInput
    {
        const KeptValues* pose = nullptr;
        float weight = 0;
    };
    // The frozen pose or a held current side (which come before the clips
    // in the mixer's order) and a held next side (after them).
    struct LayerPoseInputs
    {
        PoseInput before, after;
        bool Any() const { return before.pose != nullptr || after.pose != nullptr; }
    };
    // Every layer's record, its kept results' value records made over the
    // mixers' layout (none without one); and all of them freed.
    void BuildLayerPoses();
    void DestroyLayerPoses();
    // The layer's record when it must keep its results in this evaluation:
    // a state of its machine may hold its pose, or a transition runs that
    // may be cut in (or has been); null otherwise.
    LayerPoses* KeptPoses(uint32_t layer, const MotionSetMixer& mixer);
    // Starts the layer's evaluation: the first one after an update turns
    // what the layer showed into its previous result, and takes the frozen
    // pose when the update asked for one. Returns the poses to mix in.
    LayerPoseInputs BeginLayerPoses(LayerPoses& kept, MotionSetMixer& mixer);
    // The same for the root motion; returns the frozen side's motion when
    // it weighs in.
    const MotionRecord* BeginLayerMotion(LayerPoses& kept, const StateMachineWorkspace& ws,
                                         const MotionSetMixer& mixer);
    // The layer's mixer: every weighted clip read through its value slots
    // (with the defaults where it writes them) and the kept poses, summed by
    // their weights; what the weights leave short of 1 comes from the
    // defaults. Null `out`: the result stays in the sum.
    void SampleLayerClips(const MotionSetMixer& mixer, AnimatorPose* out, std::vector<AnimationEventWindow>* windows,
                          const LayerPoseInputs& poses);
    // The mixers' value records over the binding set's slots, made with the
    // binding set so that an evaluation allocates nothing: one clip's values,
    // the weighted sum with its weights and the defaults.
    struct MixValues
    {
        ValueArrayConstant* layout = nullptr;
        ValueArray* clip = nullptr;
        ValueArrayMask* clipMask = nullptr;
        ValueArray* sum = nullptr;
        ValueArrayMask* sumMask = nullptr;
        ValueArrayWeight* weights = nullptr;
        ValueArray* defaults = nullptr;
        // A clip's start, stop and reference values, and the values at rest
        // they start from.
        ValueArray* start = nullptr;
        ValueArray* stop = nullptr;
        ValueArray* reference = nullptr;
        ValueArray* rest = nullptr;
        // The "GravityWeight" float alone, when the set has it.
        ValueArrayMask* gravityFilter = nullptr;
    };
    MixValues m_Mix;
    void BuildMixValues();
    void DestroyMixValues();
    // The defaults of this evaluation: the animator's values below the
    // layers and the curve-driven parameters' own values; made once per
    // evaluation, when a mixer first needs them.
    void PrepareMixDefaults();
    bool m_MixDefaultsReady = false;
    ClipValueSlots ClipSlots(uint32_t clipIndex) const;
    std::vector<LayerPoses> m_LayerPoses;
    // Per layer: some state of its machine leaves the defaults alone, and
    // may so have to hold its pose.
    std::vector<uint8_t> m_LayerMayHold;
    // Counts the updates of the state machines.
    uint64_t m_UpdateSerial = 0;
    // Whether the mixer weighs some clip and every clip it weighs gives every
    // slot a value.
    bool AllWeightedClipsCoverEverySlot(const MotionSetMixer& mixer) const;
    // `sizeKnown`: the pose has the set's sizes and was last written by a
    // whole-pose evaluation.
    bool WholePose(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows, bool sizeKnown,
                   const AnimatorPose* base);
    bool WholePoseThroughGraph(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                               const AnimatorPose* base);
    // Samples an input's clip at its time in the clip; returns the clip's
    // output, and its position in the clip (0 to 1) when asked.
    inline const ClipOutput& SampleClip(const StateClipInput& input, float* position = nullptr);
    // The clip's values just read (the mixer's clip record) corrected: an
    // additive layer's as their difference from the clip's reference pose,
    // a loop-blended clip's by its start-to-stop difference at `position`.
    void CorrectClipValues(uint32_t clipIndex, const ClipValueSlots& slots, float position);
    // Whether the clip loops with its start-to-stop difference blended out.
    inline bool LoopBlends(uint32_t clipIndex) const;
    // One clip's motion between the input's two times, as the span's deltas.
    // `gravitySlot`: the float slot whose value the clip's gravity weight
    // takes where the clip animates it (-1: gravity weighs fully).
    void EvaluateClipMotion(const StateClipInput& input, const ClipMuscleConstant& muscle, MotionRecord& motion,
                            bool linearVelocities, int32_t targetKind, float targetTime, int32_t gravitySlot);
    // The clip's values at the previous time while its motion is evaluated,
    // and at the target's time.
    std::vector<float> m_PreviousSample;
    std::vector<float> m_TargetSample;
    float LayerWeight(uint32_t layer) const;
    // The weight a layer gives its clips' event windows.
    float EventLayerWeight(uint32_t layer) const;
    // Completes the windows from `first` on that the layer's clips gave:
    // their states' speeds and speed modifiers (which also scale the
    // windows' speeds) and, with `weigh`, the layer's weight on top of
    // their weights.
    void FinishLayerWindows(std::vector<AnimationEventWindow>* windows, size_t first, uint32_t layer, bool weigh) const;
    void AppendEventWindow(uint32_t clipIndex, const StateClipInput& input, float weight,
                           std::vector<AnimationEventWindow>& windows) const;
    // The memory of the state machine whose clips give windows now (their
    // layer's), set where a layer's windows start: a window of the state a
    // transition finished leaving ends where that transition ended.
    mutable const StateMachineMemory* m_WindowOwner = nullptr;

    // What a frame's update and evaluation read comes first, right after the
    // node's own clock, so that it takes as few lines as it can.
    const ControllerConstant* m_Constant = nullptr;
    // The parameter values, consumed triggers, layer requests, state machines
    // and clip sampling state, in one block; m_Values is its values.
    ControllerInstance* m_Instance = nullptr;
    ValueArray* m_Values = nullptr;
    // The clips, their lengths, their binding set and, per clip, whether it
    // has a value for every slot of every kind: the same for every
    // playable of these clips, so all of them share one record (m_Shared).
    const ClipBindingSet* m_BindingSet = nullptr;
    uint64_t m_BindingStamp = 0;
    AnimationClip* const* m_Clips = nullptr;
    const float* m_ClipLengths = nullptr;
    const uint8_t* m_CoversAllSlots = nullptr;
    // The same over an adopted set (see AdoptBindingSet).
    std::vector<uint8_t> m_AdoptedCoversAllSlots;
    // The map of the binding set that clip 0 reads through (0 for its own set).
    uint32_t m_MapOffset = 0;
    uint32_t m_ClipCount = 0;
    // The first-evaluation marker: 0 until an update takes time (states then
    // report updates and their clips give no events), 1 in that update, 2
    // in every later one.
    int32_t m_FirstEvaluation = 0;
    // Whether some clip has events: without any, no window is ever gathered.
    bool m_AnyClipEvents = false;
    // Whether some parameter is a trigger: only a trigger is ever marked used,
    // so without one there is nothing to reset after an update.
    bool m_AnyTriggers = false;
    // The controller's flag, kept: a playable waiting to be flushed may outlive
    // its controller and is still asked by a threadability check.
    bool m_MultiThreaded = true;
    // Whether m_TimingWeightsHere holds every timing weight (next to the
    // other flags, so that what an update reads ends a line sooner).
    bool m_TimingWeightsHeldHere = true;
    // Per machine, the layer that owns its motion set 0 and so carries its
    // requests, and where its timing weights start; the timing weights of
    // every machine one after the other (per motion set: 1 for motion set 0,
    // a synced layer's weight when it affects the timing, else 0). All are
    // fixed when the controller is set. The first few are kept here as well,
    // where the update reads them while they are all there is (nearly always
    // one machine of one motion set), instead of in lines of their own.
    static constexpr size_t kHeldHere = 2;
    int32_t m_MachineOwnersHere[kHeldHere] = {};
    uint32_t m_TimingOffsetsHere[kHeldHere] = {};
    float m_TimingWeightsHere[kHeldHere] = {};

    std::vector<int32_t> m_MachineOwners;
    std::vector<uint32_t> m_TimingOffsets;
    std::vector<float> m_TimingWeights;
    anivex::memory::AnivexAllocator m_Allocator{kMemAnimation};
    AnimatorController* m_Controller = nullptr;
    std::vector<float> m_PreviousClipTimes;
    SharedControllerClips* m_Shared = nullptr;

    // Per layer, whether it adds to the layers below and the transform
    // values its skeleton mask lets through (empty: all of them); with
    // neither anywhere the layers take the plain override road.
    void BuildLayerMasks();
    std::vector<uint8_t> m_LayerAdditive;
    std::vector<AnimatorValueMask> m_LayerMasks;
    bool m_PlainLayers = true;
    // Set while an additive layer samples: its clips give differences from
    // their reference pose.
    bool m_SampleAdditive = false;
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
    bool m_EvaluatesThroughGraph = true;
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

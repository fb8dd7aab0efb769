#pragma once
// One animator's evaluation over the playable outputs that feed it: every
// output's source playable evaluates into a pose, and the poses are blended
// into the animator's final pose by the outputs' weights. A single output of
// weight 1 evaluates straight into the final pose. The root-motion pass and
// the animation pass share the driver and differ in their steps.
#include <cstdint>
#include <vector>

#include "engine/animation/animator/AnimatorPose.h"
#include "engine/animation/clips/AnimationEvent.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/director/Playable.h"
#include "engine/animation/director/PlayableHandle.h"
#include "engine/animation/skeleton/MotionRecord.h"
#include "engine/animation/skeleton/PoseRecords.h"
#include "engine/core/containers/dynamic_array.h"

class Animator;
class AnimationClip;
class Object;
struct AvatarConstant;
struct BoneValueSlots;
struct ClipBindingSet;
struct ClipMemory;
struct ClipMuscleConstant;
struct ClipSampleTimes;
struct SkeletonMask;
struct StateMachineMemory;
struct DependencyList;

// Which values a pass evaluates: one flag per slot of each kind.
struct AnimatorValueMask
{
    std::vector<uint8_t> positions, rotations, scales, floats;
};

// The animator's evaluation state that the passes read.
struct AnimatorEvaluationBlock
{
    const AnimatorPose* defaults = nullptr;
    int32_t rootPositionIndex = -1, rootRotationIndex = -1, rootScaleIndex = -1;
    bool hasRootBindings = false;
    bool genericRootMotion = false;
    bool human = false;
    bool singleHumanPose = false;
    // The motion records carry velocities per second instead of the span's
    // deltas.
    bool linearVelocityBlending = false;
    // The animator's target for matching: the kind (-1 none, 0 to 5) and the
    // normalized time whose motion the clips report in targetX.
    int32_t targetKind = -1;
    float targetTime = 1;
    // The bound slots' transform paths, for skeleton masks (null: unknown,
    // and a mask then lets every slot through).
    const ClipBindingSet* bindingSet = nullptr;
    // The avatar's root motion node, by the path hash of its transform.
    bool hasRootMotionNode = false;
    uint32_t rootMotionPathHash = 0;
    // The animator's avatar (null: none), and per node of its skeleton the
    // binding set's value slots of that node's transform.
    const AvatarConstant* avatar = nullptr;
    const BoneValueSlots* boneSlots = nullptr;
    uint32_t boneSlotCount = 0;
};

struct EvaluationPassContext
{
    // Null selects every value.
    const AnimatorValueMask* mask = nullptr;
    bool values = false;
    bool mode = false;
    // Set by the driver to the final pose before each blend.
    const AnimatorPose* defaultValues = nullptr;
    // The values the playable's output holds so far (the driver's output
    // before this playable, a layer mixer's layers below it): what a
    // playable that writes no defaults passes on where it has nothing of
    // its own. Null: none.
    const AnimatorPose* valuesSoFar = nullptr;
    // Where the playables append the clip-time windows of this pass (may be null).
    std::vector<AnimationEventWindow>* eventWindows = nullptr;
    // The tree evaluates for an additive layer: clips give their difference
    // from their reference pose.
    bool additive = false;
};

// What a pass evaluates into: the pose and, in the root-motion pass, the
// root motion of the frame (only with generic root motion or a human
// avatar), with whether some playable gave any.
struct AnimatorPassOutput
{
    AnimatorPassOutput() { ResetMotionRecord(motion); }
    AnimatorPose pose;
    MotionRecord motion;
    bool hasMotion = false;
    // With a human avatar, the human poses of the animation pass (one when
    // the avatar asks for a single pose, else two), and whether some
    // playable wrote them.
    HumanPose humanPoses[2];
    int32_t humanPoseCount = 0;
    bool hasHumanPose = false;
    // Raised by clip and pose playables that ask for IK on the feet of a
    // human pose, merged by the mixers.
    bool ikOnFeet = false;
    // Set by the root-motion pass when a controller finished a transition in
    // this update: the animator then drops its matching target.
    bool targetDropped = false;
};

// A playable that evaluates into an animator's pose.
class AnimationPlayable : public Playable
{
public:
    enum AnimationFlags : uint32_t
    {
        kNeedsRebinding = 1u << 0,
        kChanged = 1u << 1,
        kBound = 1u << 2,
        kPrePassPending = 1u << 3,
        // A frozen or held pose below is to be captured after this
        // evaluation (set by a controller playable's update).
        kPoseCapturePending = 1u << 4,
    };
    explicit AnimationPlayable(ScriptingClassPtr klass) : Playable(klass, kPlayableKindAnimation) {}
    AnimationPlayable* AsAnimationPlayable() override { return this; }

    uint32_t GetAnimationFlags() const { return m_AnimationFlags; }
    void SetAnimationFlag(uint32_t f, bool on)
    {
        m_AnimationFlags = on ? (m_AnimationFlags | f) : (m_AnimationFlags & ~f);
    }
    bool HasAnimationFlag(uint32_t f) const { return (m_AnimationFlags & f) != 0; }
    // The playable's bindings are to be made again: it is flagged, and so is
    // the top of its animation tree, where the animator's walk starts.
    void MarkBindingsDirty();
    // The top of the animation tree above this playable, up through single
    // animation outputs; null when this playable is the top.
    AnimationPlayable* TopOfAnimationTree();

    virtual void BindToAnimator(const AnimatorEvaluationBlock&) { SetAnimationFlag(kBound, true); }
    virtual void ReleaseBindings() { SetAnimationFlag(kBound, false); }
    // The state the playable's inputs bind and evaluate under: the default
    // is the one it got; a playable may give its inputs other default
    // values, held in `scratch`.
    virtual const AnimatorEvaluationBlock& InputState(const AnimatorEvaluationBlock& state,
                                                      AnimatorEvaluationBlock& scratch) const
    {
        (void)scratch;
        return state;
    }
    virtual void RunPrePass(const AnimatorEvaluationBlock&) { SetAnimationFlag(kPrePassPending, false); }
    virtual void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&, AnimatorPassOutput&)
    {
    }
    virtual void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&, AnimatorPassOutput&) {}
    // After the animation pass, with its final result: playables that hold
    // a pose keep it; the default passes it on to the animation inputs.
    virtual void CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output);
    // What the tree gathers from its playables; the defaults pass the ask
    // on to the animation inputs (nodes of other kinds looked through).
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    virtual void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(std::vector<AnimationPlayable*>& playables);
    // The animation-event windows of the clips below, each input's at the
    // weight given times its port's.
    virtual void CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight);
    // Links the assets the tree plays with `list`, so that their changes reach
    // its owner.
    virtual void AddDependencies(DependencyList& list);
    // Whether a connection of this playable or of one below it changed
    // since the graph last looked.
    virtual bool HasConnectionChanges();
    // True when an animation input reports it; no playable here does itself.
    virtual bool HasPendingChanges();
    // The asset the playable plays (null: none).
    virtual Object* GetAnimationAsset() const { return nullptr; }
    virtual void SetPendingMessages(uint32_t messages) {}

private:
    uint32_t m_AnimationFlags = kNeedsRebinding;
};

struct JobOutput
{
    float weight = 0;
    PlayableHandle source;
};

struct AnimatorJob
{
    AnimatorJob(void* owner, uint64_t word0, uint64_t word1, Animator* animator, PlayableHandle first, float weight);
    // The outputs may live in the job itself: a job is built where it runs.
    AnimatorJob(const AnimatorJob&) = delete;
    AnimatorJob& operator=(const AnimatorJob&) = delete;

    void* owner = nullptr;
    uint64_t words[2] = {};
    Animator* animator = nullptr;
    // Nearly every animator has one output: it sits here, and only a second
    // one moves the list to the job-temporary heap (whose lock every job of
    // the frame would otherwise take twice).
    JobOutput firstOutput[1];
    dynamic_array<JobOutput> outputs{kMemTempJobAlloc};
    dynamic_array<AnimationEventWindow> scratch{kMemTempJobAlloc};
};

enum EvaluationPassKind
{
    kRootMotionPass = 0,
    kAnimationPass = 1,
};

// The driver with the steps of the pass kind; `final` receives the result.
void RunEvaluationPass(AnimatorJob& job, const AnimatorEvaluationBlock& state, EvaluationPassContext& context,
                       AnimatorPassOutput& final, EvaluationPassKind kind);
// The same pass over one output of `source` at `weight`: at weight 1 (the
// direct pass) no job record is made at all.
void RunEvaluationPass(PlayableHandle source, float weight, const AnimatorEvaluationBlock& state,
                       EvaluationPassContext& context, AnimatorPassOutput& final, EvaluationPassKind kind);

// Binds a flagged or unbound playable and, below it, its inputs (pass-through
// nodes are looked through at the same port).
void RebindPlayableTree(Playable& playable, const AnimatorEvaluationBlock& state);

// The blend arithmetic of the passes: `to` is blended into `into` by weight,
// slot by slot (positions, scales and floats linearly, rotations by the
// normalised sum on the shorter arc).
void BlendValues(AnimatorPose& into, const AnimatorPose& from, float weight, const AnimatorValueMask* select);
// The output's human poses at rest (none written, no IK on the feet), as many
// as the state asks.
void ResetHumanPoses(AnimatorPassOutput& output, const AnimatorEvaluationBlock& state);
// Each human pose of `into` moves toward `from`'s by the weight.
void BlendHumanPoses(AnimatorPassOutput& into, const AnimatorPassOutput& from, float weight);

// Lays one layer's values over the layers below it (`out`), slot by slot
// where the layer wrote and its mask (null: every slot) lets it through.
// Below an unwritten slot lies `base` (the scene's values; null: position
// and float 0, identity rotation, scale 1). Additive: base + w * layer, the
// rotation base * (w-weighted layer); override: w < 1 interpolates towards
// the layer (rotations normalised on the shorter arc), w >= 1 takes it.
void BlendLayerPose(AnimatorPose& out, const AnimatorPose& layer, const AnimatorPose* base,
                    const AnimatorValueMask* mask, bool additive, float w);
// The same with the layer's values and marks as its mixer left them: a value
// record and its mask over the pose's slots (its object references unused).
void BlendLayerPose(AnimatorPose& out, const ValueArray& layer, const ValueArrayMask& layerSet,
                    const AnimatorPose* base, const AnimatorValueMask* mask, bool additive, float w);

// The pass masks of a layer mask over a binding set's transform values: a
// transform's position, rotation or scale passes when it is the animator's
// own (path 0) or the mask weighs its path above 0; slots no transform
// binding reaches keep `unreached`. Floats are left out (they always pass).
void BuildTransformValueMask(const ClipBindingSet& set, const SkeletonMask& mask, uint8_t unreached,
                             AnimatorValueMask& out);
// The weight of a path in a layer mask; `found` tells whether the mask has
// the path at all (absent paths weigh 0).
float SkeletonMaskPathWeight(const SkeletonMask& mask, uint32_t path, bool& found);
// Per node id (a transform's path hash), the binding set's slots of that
// transform's position, rotation and scale (kNoBoneValue where none).
void BuildBoneValueSlots(const ClipBindingSet& set, const uint32_t* nodeIds, uint32_t count, BoneValueSlots* out);

// The stretch of a clip's time that one update covered, for its events:
// `times` holds the previous and current normalized times, the time scale and
// the cycle offset; `length` is the clip's length. Both times land in the
// clip's cycle, and a current time cycles past the previous one reaches past
// the stop by those cycles, so that every event in between fires. A clip its
// state enters starts a hair before its previous time (an event right at the
// start fires). A looping clip whose state a transition finished leaving
// (`leavingOwner`, the leaving state's memory, or null) gives its events up to
// the transition's end and not beyond.
// The matching target of a clip at `targetTime` (normalized): the clip is
// sampled once more there, through a copy of its cache `memory` and into
// `scratch` (resized to `count` values), so that its values of now stay as
// they are; the target is the motion there (kind 0), or with a human the
// body (1) or goal kind - 2 there, relative to `motionX`.
xform SampleClipTargetX(const ClipMuscleConstant& muscle, const ClipMemory& memory, int32_t count,
                        const ClipSampleTimes& times, float targetTime, int32_t kind, bool human, const xform& motionX,
                        std::vector<float>& scratch);

void SetClipEventWindowTimes(const ClipMuscleConstant& muscle, ClipSampleTimes times, float length, bool entering,
                             const StateMachineMemory* leavingOwner, AnimationEventWindow& window);

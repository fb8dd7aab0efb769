#pragma once
// The Animator component: plays an animator controller on its game object
// through a playable graph of its own (one animation output named
// "AnimatorOuput" with an AnimatorControllerPlayable as its source). Its
// update pass runs the controller's state machines, fires the animation
// events and, in the same job as the state machines, samples and blends the
// clips into the pose they give; its evaluation pass writes that pose (made
// again only when something it depends on changed in between) into the
// transforms and script fields that the clips' curves name.
#include <utility>
#include <vector>

#include "engine/animation/animator/AnimatorBindings.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/clips/DependencyList.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableHandle.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/persistence/PPtr.h"

class Transform;
class MessageDescriptor;
struct AvatarConstant;
struct AvatarFrameInput;
namespace System
{
class String;
}
struct AvatarFrameOutput;
struct AvatarMemory;
struct AvatarScratch;
struct HumanPose;
struct SkeletonPose;

enum AnimatorUpdateMode : int32_t
{
    kAnimatorUpdateNormal = 0,
    kAnimatorUpdatePhysics = 1,
    kAnimatorUpdateUnscaled = 2,
};

// The code of the event the animator invokes on its own event list when its
// bindings go.
constexpr int32_t kAnimatorEventUnbinding = 3;

// Aligned to a cache line, so that what every update job reads of it (see the
// fields) takes the same two lines in every animator.
class alignas(64) Animator : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();

    void Reset() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void SetEnabled(bool enabled) override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const;
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);

    // Parameters by id (CRC-32 of the name); results are AnimatorParameterResult bits.
    int32_t SetBoolById(uint32_t id, bool value);
    int32_t SetTriggerById(uint32_t id);
    int32_t ResetTriggerById(uint32_t id);
    int32_t SetFloatById(uint32_t id, float value);
    // The layers of the controller it plays (0 without one); a query for a
    // layer index out of range warns "Invalid Layer Index '%d'" and answers
    // false.
    int GetLayerCount() const;
    bool IsInTransition(int layer) const;
    // The layer's state of `kind` (0 current, 1 next, 2 exit, 3 interrupted).
    bool GetAnimatorStateInfo(int layer, int32_t kind, AnimatorStateInfoData& out) const;
    // The message for a result, or null (only 16, 4 and 2 have one).
    static CoreString ParameterResultMessage(int32_t result, const char* name);
    // Reports that message as a warning with the animator as its context;
    // other results report nothing.
    static void ReportParameterError(const Animator& animator, int32_t result, const char* name);
    // The id of a parameter name a script gives: the CRC-32 of its UTF-8
    // text; 0 for a null name.
    static uint32_t StringToParameterId(System::String* name);
    // True when an animation output of any graph targets this animator with
    // a source playable (`m_BoundOutputs` is not empty).
    bool HasBoundPlayables() const;

    // One animation output that targets the animator: its handle and the
    // source it had when it was entered.
    struct BoundOutputEntry
    {
        PlayableOutputHandle output;
        PlayableHandle source;
        int32_t sourcePort = 0;
    };
    // Called by the outputs when their target, source playable or source
    // port changes. Adding an output already there does nothing; otherwise
    // the entry is appended, the bindings go (the next pass binds them over
    // the new sources) and the controller playables are collected again.
    // Removing keeps the order of the others.
    void AddBoundOutput(PlayableOutput* output);
    void RemoveBoundOutput(PlayableOutput* output);
    // Called by an output already entered whose source playable or source
    // port changed to another live source: the entry takes them and, while
    // the game object is active, the animator looks at the playable the new
    // source gives (pass-through nodes followed by the port). When it or one
    // below it must be bound again and the animator is bound, the bound
    // values go back to their defaults and the animator binds anew, so that
    // what the old source left in the hierarchy is not taken for its rest
    // values. The controller playables are collected again.
    void OnOutputSourceChanged(PlayableOutput* output);
    bool IsBoundOutput(PlayableOutput* output) const;
    // Every output whose target is the animator, with a source or not: they
    // forget it when it is destroyed.
    void NoteTargetingOutput(PlayableOutput* output, bool targets);
    const dynamic_array<BoundOutputEntry>& GetBoundOutputs() const { return m_BoundOutputs; }
    const dynamic_array<InstanceID>& GetMaterialRenderers() const { return m_MaterialRenderers; }
    // The most layers any ready controller playable of the bound outputs had
    // when they were collected: raised, never lowered. The evaluate pass's
    // IK callbacks run for that many layers.
    int32_t GetMaxLayerCount() const { return m_MaxLayerCount; }
    // Every controller playable reachable from the bound outputs' sources,
    // in the outputs' order, each once.
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    // Whether the bindings to the hierarchy are made.
    bool IsBound() const { return m_Bound; }
    // Whether the bindings found anything for the pose to write (a transform
    // or a script field); set by binding. A human avatar's pose is one in
    // any case: its IK passes and its skeleton's pose, which skinned meshes
    // read, come from the evaluation.
    bool HasPoseTargets() const
    {
        return !m_Bindings.transforms.empty() || m_HasBoundFloats || m_HasBoundObjects ||
               !m_SkeletonTransforms.empty() || IsHumanAvatar();
    }

    // Sends the pending state messages of the masked kinds (StateMachineMessage
    // bits) to the state machine behaviours of the controller's states; true
    // when some behaviour received one.
    bool SendStateMachineBehaviourMessages(uint32_t mask);

    // Both frame passes of this animator alone (the director runs them for
    // all animators at once through AnimatorFrameUpdate).
    void UpdatePass(float deltaTime);
    void EvaluatePass();

    // The steps of the frame passes, in the order AnimatorFrameUpdate runs
    // them. Main thread: Prepare* (binds; false leaves the animator out of the
    // pass), FireEventsAndStateMessages, ApplyRootMotion and FinishFrame. Job
    // workers: RunUpdateJob and RunEvaluateJob, which touch only this
    // animator, and WriteBackJob, which writes its transform hierarchy and is
    // run by one job for all animators of that hierarchy. The update job also
    // evaluates the pose that its state machines give, into this animator's
    // own output; the evaluate job keeps that pose when nothing it depends on
    // has changed since, and evaluates again otherwise.
    //
    // The jobs say which main-thread steps have anything to do for this
    // animator (the bits below), so the main thread visits only those; a step
    // left out would have done nothing.
    enum MainThreadWork : uint32_t
    {
        kMainThreadEventsAndMessages = 1u << 0, // FireEventsAndStateMessages
        kMainThreadRootMotion = 1u << 1,        // ApplyRootMotion
        kMainThreadFinish = 1u << 2,            // FinishFrame
        // The job left the whole update to the main thread: the controller's
        // state machines tell behaviours of the machines they enter and
        // leave while they run (RunDeferredUpdate).
        kMainThreadUpdate = 1u << 3,
    };
    bool PrepareUpdatePass();
    // Whether the update runs now: seen, or not culled completely, or the
    // pass forced (the catch-up when seen again).
    bool UpdatesWhileUnseen() const { return m_Visible || m_CullingMode != 2 || m_ForcedPass; }
    // What PrepareUpdatePass does first: the controller playable made when
    // missing, then the bindings (for an output of the pass without a source).
    void EnsureBoundForPass();
    // `others`: the pass's further outputs that target this animator (see
    // AnimatorFrameUpdate); their sources are evaluated after the own
    // controller playable, each at its output's weight. The list must stay
    // until the pass's main-thread steps are done.
    uint32_t RunUpdateJob(float deltaTime, PlayableOutput* const* others = nullptr, int otherCount = 0);
    // Main thread, for a job that answered kMainThreadUpdate: the update with
    // the delta time the job was given, its state machines sending.
    uint32_t RunDeferredUpdate();
    // Whether the state machines must run where scripts may: the controller
    // has behaviours and does not let its state machines run in jobs.
    bool StateMachinesRunOnMainThread() const;
    void FireEventsAndStateMessages();
    void ApplyRootMotion();
    bool PrepareEvaluatePass();
    void RunEvaluateJob(PlayableOutput* const* others = nullptr, int otherCount = 0);
    uint32_t WriteBackJob();
    void FinishFrame();
    // The transform hierarchy that the write-back writes (null without a Transform).
    const void* GetHierarchyOwner() const;

    // The avatar the animator evaluates against. No avatar asset is stored
    // yet, so code hands in the constant (not owned: it must stay while the
    // animator uses it; null goes back to no avatar). With a human one the
    // animator keeps the avatar's frame records, binds the avatar skeleton's
    // nodes to the transforms whose paths hash to their ids, and runs the
    // avatar steps and the IK passes of the evaluate pass. Refused (false)
    // while the animator is in its own callbacks or writing its pose, whose
    // records it would free under them.
    // Without one, an animator that animates a transform hierarchy makes a
    // default constant of its own (no skeleton, no human, no motion bone)
    // when it binds, and frees it when it unbinds; its frame records come
    // with it.
    bool SetAvatarConstant(const AvatarConstant* constant);
    const AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    // The evaluation state the binding wrote, as the playables read it.
    const AnimatorEvaluationBlock& GetEvaluationBlock() const { return m_Block; }
    bool OwnsAvatarConstant() const { return m_OwnAvatarConstant != nullptr; }
    bool IsHumanAvatar() const;
    // The avatar's frame input the animator fills before every evaluation
    // (its matching target among it); null while the animator has no avatar.
    AvatarFrameInput* GetAvatarFrameInput() { return m_AvatarInput; }
    const AvatarFrameOutput* GetAvatarFrameOutput() const { return m_AvatarOutput; }
    // The human pose the IK passes solve: "OnAnimatorIK" receivers set its
    // goals and look-at. Null without a human avatar.
    HumanPose* GetIKPose();
    // The avatar skeleton's local pose of the last evaluation (null without one).
    const SkeletonPose* GetAvatarSkeletonPose() const;
    // The IK steps of the evaluate pass, in the order AnimatorFrameUpdate runs
    // them: the avatar steps up to the human skeleton's pose and the IK
    // passes' mark (job), then per IK pass the solve and the avatar
    // skeleton's pose (job) and their write into the transforms (main
    // thread); between the passes, for each layer, the IK callbacks when the
    // layer has its IK pass (main thread).
    void PrepareAvatarIK();
    void ApplyAvatarIK();
    void WriteAvatarSkeleton();
    int GetIKLayerCount() const;
    // Sends "OnAnimatorIK" (the layer index) and the states' IK messages when
    // the layer has its IK pass, and marks the next apply to run; otherwise
    // marks it to do nothing.
    void RunIKCallbacks(int layer);

    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    // The root motion of the last update, in world space: the move of the
    // animator's own transform and its turn.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    // Whether some renderer below the animator is seen (always with culling
    // mode 0); with mode 1 an unseen animator skips the evaluate pass, with
    // mode 2 both passes, and it catches up at once when it is seen again.
    bool IsVisible() const { return m_Visible; }
    void SetCullingMode(int32_t mode);
    // A renderer joined the game object: the culling is set up again.
    void OnRendererAdded();
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    // The last update's root velocity and angular velocity (axis times
    // radians per second), in world space; zero after an update of delta 0.
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    // Where the last update's root motion places the body, in world space:
    // for a human avatar its body (the motion's root, at the avatar's human
    // scale), otherwise the root itself.
    const Vector3f& GetBodyPosition() const { return m_BodyPosition; }
    const Quaternionf& GetBodyRotation() const { return m_BodyRotation; }
    PlayableGraphHandle GetGraphHandle() const { return m_Graph; }
    void OnControllerModified();
    // Binds again at once (while the game object is active). With `reset`
    // the bound transforms and floats first get back the values the binding
    // found in the scene (the own transform's not, with root motion) and the
    // controller playable is made anew, its state machines at their start.
    // Refused while writing back.
    void Rebind(bool reset);
    // "OnDidModifyMotion", "OnDidDeleteMotion" and "OnDidModifyAvatar": unbinds
    // (refused while writing back), the next frame pass binds again.
    void OnMotionOrAvatarModified();
    // "OnDidModifyMotion" and "OnDidDeleteMotion": the same, then the objects
    // that depend on this animator hear "OnDidDeleteMotion".
    void OnMotionModified();
    // Tells its controller playables that an update's messages are sent.
    void AdvanceFirstEvaluations();
    // The objects that depend on this animator.
    DependencyList& GetAnimatorDependents() { return m_AnimatorDependents; }
    // "OnDidModifyOverrideClip": the controller playable takes its
    // controller's clips anew where it stands, then the animator binds again.
    void OnOverrideClipModified();

    // The stored fields are declared below: the speed and the events flag
    // with what the update jobs read, the others after it.

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void CreateGraph();
    void CreateControllerPlayable();
    void DestroyGraph();
    void Bind();
    void Unbind();
    void ReleaseControllerPlayable(PlayableGraph& graph);
    // Rebinds when the transforms below the root are no longer the ones bound.
    void EnsureBound();
    bool HierarchyChanged() const;
    // The transform the bindings' paths start from: the game object's own,
    // or with an avatar skeleton the one below it that matches the skeleton
    // best.
    Transform& BindingRoot(Transform& own) const;
    float OutputWeight() const;
    // Whether the controller playable's handle resolves to it (see m_KeptEpoch).
    bool ControllerPlayableResolvesToSelf() const;
    // Looks at the handles again at `epoch`.
    void KeepHandles(uint64_t epoch) const;
    // Whether m_Final is still the pose an evaluation would give now.
    bool EvaluatedPoseHolds() const;
    // Samples and blends the clips into m_Final at the output weight given.
    inline void EvaluatePose(float weight);
    // A pass over the own controller playable at `weight` and then the
    // sources of m_PassOthers, each at its output's weight.
    void RunOutputsPass(float weight, EvaluationPassContext& context, AnimatorPassOutput& out, EvaluationPassKind kind);
    // The pass's further outputs (see RunUpdateJob).
    PlayableOutput* const* m_PassOthers = nullptr;
    int m_PassOtherCount = 0;
    // The root's own curves; with `scaleOnly` (or root motion applied) only its scale.
    void WriteRootCurves(bool scaleOnly = false);
    // The bound transforms and floats from the defaults the binding captured.
    void WriteDefaultValues();
    bool SendToStateBehaviours(AnimatorControllerPlayable* playable, uint32_t bits, const AnimatorStateInfoData& info,
                               int32_t layer);
    // The pending state messages of one controller playable's states; `stop`
    // is set when the animator or the playable went away meanwhile.
    bool SendPlayableBehaviourMessages(AnimatorControllerPlayable* playable, uint32_t mask, bool& stop);
    // "OnStateMachineEnter" (32) or "OnStateMachineExit" (64) to the
    // behaviours of the nested state machine whose selector has the full path
    // id, on the layer; true when some behaviour received it.
    bool SendToStateMachineBehaviours(AnimatorControllerPlayable& playable, uint32_t message, uint32_t fullPathID,
                                      int32_t layer);
    friend class StateMachineMessageSender;

    // What every update job reads and writes of the animator, together and
    // in about the order it reads them: the animator is line-aligned and
    // nothing before them is read by the jobs, so they take two lines.
    //
    // The evaluation state, which the binding writes: a job reads only
    // whether there are root bindings, near its end, so the rest of it sits
    // in the line before, which the jobs do not read.
    AnimatorEvaluationBlock m_Block;

public:
    // Stored fields read by every update job.
    float m_Speed = 1.0f;
    bool m_FireEvents = true;

private:
    bool m_Bound = false;
    bool m_HasStateMachineBehaviours = false;
    // Some controller playable of the bound outputs other than the own one
    // plays a controller with state machine behaviours.
    bool m_OtherControllersHaveBehaviours = false;
    // Set by the jobs, consumed by the main-thread steps that follow them.
    bool m_RootEvaluated = false;
    // The output m_Output resolved to, and whether the controller playable's
    // handle was found to resolve to it, at playable lifetime epoch
    // m_KeptEpoch (0: not looked at). A handle stops resolving only with a
    // move of the epoch, so the output is kept while it stands and the jobs
    // do not read the handles' nodes. A playable's node may be given its
    // target later without the epoch moving, so only a true answer is kept.
    mutable const PlayableOutput* m_KeptOutput = nullptr;
    mutable uint64_t m_KeptEpoch = 0;
    // What the main thread reads of every animator when it builds a pass's
    // batch (the flags above, the playable and the guard).
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    uint32_t m_CallbackGuard = 0;
    // m_Final holds the pose of the last update job, evaluated with the
    // output weight m_PoseWeight; the evaluate pass takes it while that holds.
    float m_PoseWeight = 0;
    bool m_PoseToWrite = false;
    bool m_PoseEvaluated = false;
    mutable bool m_KeptPlayableResolves = false;
    // The event windows and the pose, whose float lists come first in it.
    std::vector<AnimationEventWindow> m_EventWindows;
    AnimatorPassOutput m_Final;

public:
    // The other stored fields.
    PPtr<Object> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

private:
    // The transforms' structure epoch at which m_Hierarchy was last found to
    // match the tree (0: never): until it moves the walk is skipped.
    mutable uint64_t m_CheckedStructureEpoch = 0;
    // The game object's Transform while bound, and whether any float binding
    // found its target.
    Transform* m_OwnTransform = nullptr;
    // The hierarchy m_OwnTransform was in at structure epoch
    // m_HierarchyOwnerEpoch (0: not looked at): a transform moves to another
    // hierarchy only with a change of the structure, which moves the epoch.
    mutable const void* m_HierarchyOwner = nullptr;
    mutable uint64_t m_HierarchyOwnerEpoch = 0;
    bool m_HasBoundFloats = false;
    bool m_HasBoundObjects = false;
    std::vector<InstanceID> m_ObjectValues;
    std::vector<uint8_t> m_ObjectWritten;
    // What the object-reference bindings found as the animator bound, which
    // a reset rebind puts back.
    std::vector<InstanceID> m_ObjectDefaults;
    // The renderers whose visibility decides m_Visible, each watched.
    void SetupCulling();
    void ClearCulling();
    void SetVisibility(bool visible);
    bool AnyTrackedRendererVisible() const;
    static void OnRendererEvent(void* animator, Object* renderer, int32_t code);
    dynamic_array<Object*> m_VisibilityRenderers{kMemAnimation};
    // The renderers whose property sheets the bindings write material
    // properties into (each once in a row), by instance id: deactivation
    // clears their sheets.
    dynamic_array<InstanceID> m_MaterialRenderers = dynamic_array<InstanceID>(kMemDynamicArray);
    bool m_Visible = true;
    // Set while a catch-up runs the passes whatever the culling says.
    bool m_ForcedPass = false;
    // The update job's root motion, in the root's own frame, and whether
    // some clip moved the root this frame; the world-space results.
    bool m_HasRootMotion = false;
    // The gravity weight of the frame's root motion (0 without).
    float m_RootGravityWeight = 0;
    Vector3f m_RootDeltaPosition{0, 0, 0};
    Quaternionf m_RootDeltaRotation{0, 0, 0, 1};
    Vector3f m_DeltaPosition{0, 0, 0};
    Quaternionf m_DeltaRotation{0, 0, 0, 1};
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_AngularVelocity{0, 0, 0};
    Vector3f m_BodyPosition{0, 0, 0};
    Quaternionf m_BodyRotation{0, 0, 0, 1};
    // The transform's rotation turned by the update's root motion.
    Quaternionf m_RootMotionRotation{0, 0, 0, 1};
    // The avatar's human scale (1 without a human avatar).
    float HumanScale() const;
    DependencySlot m_ControllerDependency;
    // Bound transforms and behaviours tell the bindings when they go, so a
    // binding never writes into a destroyed object.
    anivex::memory::AnivexAllocator m_BindingAllocator{kMemAnimation};
    dynamic_array<HierarchyBinding> m_Hierarchy{kMemAnimation};
    // Per node of the avatar's skeleton, its transform's value slots.
    std::vector<BoneValueSlots> m_BoneSlots;
    ControllerBindings m_Bindings;
    // The root-motion pass's selection: the root transform's own values and
    // the "GravityWeight" float when the binding set has one (then the pass
    // evaluates float values).
    AnimatorValueMask m_RootMask;
    bool m_RootGravityValue = false;
    AnimatorPassOutput m_RootOutput;
    // Per bound transform, the change bits (position 1, rotation 2, scale 8)
    // the write-back made: a job cannot queue changes, the main thread does.
    std::vector<uint8_t> m_WrittenChanges;
    std::vector<AnimationEventWindow> m_FiringWindows;
    // The avatar's records while a constant is set (see SetAvatarConstant),
    // the transform of each avatar skeleton node (null where none), and the
    // delta of the last update, which the avatar steps take.
    void CreateAvatarRecords();
    void DestroyAvatarRecords();
    void BindAvatarSkeleton();
    // The default constant, made when binding without a set constant, and
    // freed with its records when unbinding.
    void MakeDefaultAvatarConstant();
    void ReleaseDefaultAvatarConstant();
    const AvatarConstant* m_AvatarConstant = nullptr;
    AvatarConstant* m_OwnAvatarConstant = nullptr;
    anivex::memory::AnivexAllocator m_AvatarAllocator{kMemAnimation};
    AvatarFrameInput* m_AvatarInput = nullptr;
    AvatarFrameOutput* m_AvatarOutput = nullptr;
    AvatarMemory* m_AvatarMemory = nullptr;
    AvatarScratch* m_AvatarScratch = nullptr;
    std::vector<Transform*> m_SkeletonTransforms;
    // Their local positions and rotations as the binding found them, which a
    // reset rebind puts back.
    std::vector<std::pair<Vector3f, Quaternionf>> m_SkeletonDefaults;
    float m_AvatarDeltaTime = 0;
    // The delta time of an update left to the main thread.
    float m_DeferredDeltaTime = 0;
    uint32_t RunUpdate(float deltaTime, bool onMainThread);
    // Not read by the frame's jobs (the output through m_KeptOutput).
    PlayableGraphHandle m_Graph;
    PlayableOutputHandle m_Output;
    const BoundOutputEntry* FindBoundOutput(PlayableOutput* output) const;
    // Unbinds (the next pass binds over the bound outputs' sources as they
    // are then) and collects the controller playables again.
    void RebindOverBoundOutputs();
    dynamic_array<BoundOutputEntry> m_BoundOutputs{kMemDynamicArray};
    // With further bound outputs, the clips of every bound source (the own
    // controller's first, in its order) and the binding set made over them,
    // which the own controller playable then evaluates into.
    dynamic_array<AnimationClip*> m_BoundClips{kMemDynamicArray};
    ClipBindingSet* m_BoundClipSet = nullptr;
    // Links to the clips of that set: a clip changed or deleted unbinds the
    // animator, which drops the set with its view of the clip.
    DependencyList m_ClipDependencies{this};
    DependencyList m_AnimatorDependents{this};
    // Set while the dependents are told of a changed motion: a dependent
    // that tells this animator again (two animators linked both ways) is
    // not passed on a second time.
    bool m_TellingDependents = false;
    // The controller playables of other graphs that evaluate into that set
    // too (each over its own run of its maps), by handle: their graphs may
    // go first.
    dynamic_array<PlayableHandle> m_AdoptingControllers{kMemDynamicArray};
    // The binding set to bind: the own controller playable's (`own`), or,
    // when further bound outputs play clips it does not have, one over all
    // their clips.
    const ClipBindingSet* BindBoundClips(const ClipBindingSet* own);
    dynamic_array<PlayableOutputHandle> m_TargetingOutputs{kMemDynamicArray};
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    void CollectControllerPlayables();
};

// Registers the animation classes (clip, controller, animator) with the type registry.
void RegisterAnimationClasses();

#pragma once
// Plays one clip: its local time is the playable's time, and an evaluation
// samples the clip there and writes the values the animator's binding set
// holds for it.
#include <cstdint>

#include "engine/animation/animator/AnimatorEvaluationPasses.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/MotionRecord.h"

class AnimationClip;
struct ClipMuscleConstant;
struct ClipValueSlots;
struct StateMachineMemory;

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable() : AnimationPlayable(nullptr) {}
    ~AnimationClipPlayable() override;

    // A new clip rebinds before the next evaluation.
    void SetClip(AnimationClip* clip);
    // A set time starts the next stretch of clip time where the time was.
    void SetTime(double t) override;
    // Unless the time was set this frame: the stretch starts at the time
    // before the update, the state messages go back to none, and the first
    // update that takes time enters the clip (marker 1, then 2 at the next).
    void UpdateTime(double delta) override;
    // Scripts test a handle's playable type against their wrapper's class.
    ScriptingClassPtr GetPlayableClass() const override;
    AnimationClip* GetClip() const { return m_Clip; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    float GetTimeScale() const { return m_TimeScale; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    bool GetMirror() const { return m_Mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetWriteDefaults(bool on) { m_WriteDefaults = on; }
    bool GetWriteDefaults() const { return m_WriteDefaults; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }
    void SetIKOnFeet(bool on) { m_IKOnFeet = on; }
    bool GetIKOnFeet() const { return m_IKOnFeet; }
    void SetRelativeMotion(bool on) { m_RelativeMotion = on; }
    bool GetRelativeMotion() const { return m_RelativeMotion; }
    // The normalized position in the clip of the last evaluation.
    float GetClipPosition() const { return m_ClipPosition; }
    float GetPreviousLocalTime() const { return m_PreviousLocalTime; }
    // 0 never updated, 1 after the first update that took time, 2 later.
    int32_t GetFirstEvaluationMarker() const { return m_FirstEvaluation; }
    // A state machine that plays the clip gives it its own marker.
    void SetFirstEvaluationMarker(int32_t marker) { m_FirstEvaluation = marker; }
    bool HasHumanCurves() const { return m_HasHumanCurves; }
    bool HasMotionCurves() const { return m_HasMotionCurves; }
    const MotionRecord& GetMotion() const { return m_Motion; }
    // Whether the bound clip has object-reference slot `slot` of the
    // animator's binding set; then `out` is the object its last sampling
    // named there (0: none).
    bool ReadObjectReference(uint32_t slot, int32_t& out) const;

    // What the state playing the clip tells of itself.
    struct StateInfo
    {
        StateMachineMemory* memory = nullptr;
        int32_t nameId = 0, pathId = 0, fullPathId = 0;
        float normalizedTime = 0;
        float duration = 0;
        float speed = 0;
        float speedModifier = 0;
        int32_t tagId = 0;
    };
    void SetStateInfo(const StateInfo& info) { m_StateInfo = info; }
    const StateInfo& GetStateInfo() const { return m_StateInfo; }
    // A time parameter's new value; the one before it is kept (-1: none).
    void SetTimeParameter(float value)
    {
        m_PreviousTimeParameter = m_CurrentTimeParameter;
        m_CurrentTimeParameter = value;
    }
    float GetTimeParameter() const { return m_CurrentTimeParameter; }
    float GetPreviousTimeParameter() const { return m_PreviousTimeParameter; }
    uint32_t GetPendingMessages() const { return m_PendingMessages; }
    void SetPendingMessages(uint32_t messages) override { m_PendingMessages = messages; }

    void BindToAnimator(const AnimatorEvaluationBlock& state) override;
    void ReleaseBindings() override;
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& out) override;
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& out) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    // The stretch of clip time covered since the previous evaluation, for
    // the clip's events.
    void CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight) override;
    void CollectClipPlayables(std::vector<AnimationPlayable*>& playables) override { playables.push_back(this); }
    Object* GetAnimationAsset() const override;

private:
    // The clip time of the playable's time: past the clip's end a looping
    // clip wraps (after its cycle offset) and another holds its ends; a
    // negative time scale reads the clip backwards.
    float ClipTime(float length) const;
    // The clip's values at the playable's time into the pose, corrected:
    // the animation pass (`rebaseMotionBone`) corrects every value and
    // re-bases a generic avatar's motion bone on the motion, the root motion
    // pass the root transform and, with `floatValues`, the floats. An
    // additive input's values are the clip's difference from its reference
    // pose. Only the floats `select` flags are read (all without one).
    void Sample(const AnimatorEvaluationBlock& state, AnimatorPassOutput& out, bool additive,
                const AnimatorValueMask* select, bool rebaseMotionBone = false, bool floatValues = true);
    // The clip's motion from the previous time to the current one.
    void ComputeMotion(const AnimatorEvaluationBlock& state);
    // A human animator's pose of the clip at its time, rooted at the motion's
    // root; the feet of the clip's motion go with it.
    void EvaluateHumanPose(const AnimatorEvaluationBlock& state, AnimatorPassOutput& out, bool additive);
    // Without a muscle constant: a playable that writes no defaults passes
    // on the values it receives (`rootOnly`: the root-motion pass's root
    // values, and the floats when it evaluates every value).
    void PassValuesSoFar(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                         AnimatorPassOutput& out, bool rootOnly) const;
    // The gravity weight of the motion after the values are sampled.
    float GravityWeight(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context) const;

    anivex::memory::AnivexAllocator m_Allocator{kMemAnimation};
    const ClipMuscleConstant* m_MuscleConstant = nullptr;
    const ClipBindingMap* m_Binding = nullptr;
    ClipMemory* m_ClipMemory = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
    MotionRecord m_Motion;
    float m_ClipPosition = 0;
    float m_PreviousLocalTime = 0;
    float m_TimeScale = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    bool m_WriteDefaults = true;
    float m_PreviousTimeParameter = -1;
    float m_CurrentTimeParameter = -1;
    int32_t m_FirstEvaluation = 0;
    uint32_t m_PendingMessages = 128;
    StateInfo m_StateInfo;
    bool m_Loop = false;
    AnimationClip* m_Clip = nullptr;
    bool m_IKOnFeet = true;
    bool m_RelativeMotion = false;
    bool m_HasHumanCurves = false;
    bool m_HasMotionCurves = false;

    // The clip's values in the binding set's layout, their marks and the
    // defaults below them.
    ValueArrayConstant* m_Layout = nullptr;
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    ValueArray* m_Defaults = nullptr;
    // The animator's values m_Defaults was taken from (null: the values at
    // rest); taken again when an evaluation gives others.
    const AnimatorPose* m_DefaultsFrom = nullptr;
    void TakeDefaults(const AnimatorPose* base);
    const ClipBindingSet* m_BindingSet = nullptr;
};

#pragma once
// Playables that combine or hold what the playables below them evaluate: the
// mixer (the weighted average of its inputs) and the pose playable (replays a
// pose captured at the end of an earlier evaluation).
#include <memory>

#include "engine/animation/animator/AnimatorEvaluationPasses.h"

// The animation playable feeding `port` of `playable`: nodes of other kinds
// are looked through at the same port; null when the chain ends first.
AnimationPlayable* AnimationInputOf(const Playable& playable, int port);

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(nullptr) {}
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& out) override;
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& out) override;

private:
    void Mix(EvaluationPassKind kind, const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
             AnimatorPassOutput& out);
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(nullptr) {}
    void BindToAnimator(const AnimatorEvaluationBlock& state) override;
    void ReleaseBindings() override;
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& out) override;
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& out) override;
    void CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output) override;

    // The next evaluation's result is kept when it ends.
    void RequestCapture() { m_CaptureRequested = true; }
    bool IsCaptureRequested() const { return m_CaptureRequested; }
    void SetIKOnFeet(bool on) { m_IKOnFeet = on; }
    bool GetIKOnFeet() const { return m_IKOnFeet; }
    // Null until bound.
    const AnimatorPassOutput* GetStoredPose() const { return m_Stored.get(); }

private:
    std::unique_ptr<AnimatorPassOutput> m_Stored;
    bool m_CaptureRequested = false;
    bool m_IKOnFeet = false;
};

#pragma once
// Playables that combine or hold what the playables below them evaluate: the
// mixer (the weighted average of its inputs) and the pose playable (replays a
// pose captured at the end of an earlier evaluation).
#include <memory>
#include <vector>

#include "engine/animation/animator/AnimatorEvaluationPasses.h"
#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/HumanPoseOps.h"

// The animation playable feeding `port` of `playable`: nodes of other kinds
// are looked through at the same port; null when the chain ends first.
AnimationPlayable* AnimationInputOf(const Playable& playable, int port);

// A playable whose root-motion and animation passes are one evaluation that
// takes the pass's kind.
class PassKindPlayable : public AnimationPlayable
{
public:
    using AnimationPlayable::AnimationPlayable;
    void EvaluateRootMotion(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                            AnimatorPassOutput& out) final
    {
        EvaluatePass(kRootMotionPass, state, context, out);
    }
    void EvaluateAnimation(const AnimatorEvaluationBlock& state, const EvaluationPassContext& context,
                           AnimatorPassOutput& out) final
    {
        EvaluatePass(kAnimationPass, state, context, out);
    }

protected:
    virtual void EvaluatePass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                              const EvaluationPassContext& context, AnimatorPassOutput& out) = 0;
};

class AnimationMixerPlayable : public PassKindPlayable
{
public:
    AnimationMixerPlayable() : PassKindPlayable(nullptr) {}

protected:
    void EvaluatePass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                      const EvaluationPassContext& context, AnimatorPassOutput& out) override;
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

// Layers applied in input order, each with its weight, its body mask, its
// skeleton mask and an override or additive mode. Mask changes rebuild the
// layers' value masks before the next evaluation.
class AnimationLayerMixerPlayable : public PassKindPlayable
{
public:
    struct Layer
    {
        // An owned copy; null = none.
        SkeletonMask* skeletonMask = nullptr;
        HumanPoseMask bodyMask = FullHumanPoseMask();
        float weight = 0;
        bool reserved = false;
        bool additive = false;
    };

    AnimationLayerMixerPlayable() : PassKindPlayable(nullptr) {}
    ~AnimationLayerMixerPlayable() override;

    void SetInputCount(int count) override;
    bool SetInputConnection(Playable* source, int port) override;
    void SetInputWeight(int port, float weight) override;
    void Cleanup() override;

    // The layer weight only: the port keeps its own.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    void SetLayerAdditive(int layer, bool additive);
    // The body mask, and a copy of the skeleton mask (none when null).
    void SetLayerMasks(int layer, const HumanPoseMask& bodyMask, const SkeletonMask* skeletonMask);
    const Layer* GetLayer(int layer) const;
    int GetLayerCount() const { return int(m_Layers.size()); }
    // The last result of each layer; empty before the first evaluation.
    const std::vector<AnimatorPassOutput>& GetLayerOutputs() const { return m_LayerOutputs; }

    void BindToAnimator(const AnimatorEvaluationBlock& state) override;
    void ReleaseBindings() override;
    // Only layers of a weight above 0 give their clips' windows.
    void CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight) override;

protected:
    void EvaluatePass(EvaluationPassKind kind, const AnimatorEvaluationBlock& state,
                      const EvaluationPassContext& context, AnimatorPassOutput& out) override;

private:
    void ResizeLayers();
    void MarkBindingsDirty();
    void BuildValueMasks(const AnimatorEvaluationBlock& state);
    void DestroySkeletonMasks();

    anivex::memory::AnivexAllocator m_Allocator{kMemAnimation};
    std::vector<Layer> m_Layers;
    std::vector<AnimatorPassOutput> m_LayerOutputs;
    // Per layer: the slots its skeleton mask lets through (empty kinds: all
    // pass), and whether it may change the root motion.
    std::vector<AnimatorValueMask> m_ValueMasks;
    std::vector<uint8_t> m_RootFlags;
    bool m_MasksBuilt = false;
};

// Rewiring of a controller's own tree: the graph's connect and disconnect,
// after which the connection-change marks of the playables involved are
// cleared, so that the rewiring never makes the animator bind again.
void ConnectInternally(Playable* source, Playable* destination, int sourcePort, int destinationPort);
void DisconnectInternally(Playable* playable, int inputPort);

// The mixer a state machine drives: input 0 the current state's mixer, 1 the
// next state's, and the frozen pose at the pose input (2, or 0 while an
// interrupted transition shows the frozen pose).
class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    // Side 0 the current state's mixer, 1 the next state's.
    Playable* GetStateMixer(int side) const { return GetInput(side == 0 ? 0 : 1); }
    Playable* GetFrozenPoseInput() const { return GetInput(m_PoseInputIndex); }
    int32_t GetPoseInputIndex() const { return m_PoseInputIndex; }

    // The next state becomes the current one. After a normal transition the
    // two state mixers swap and the old current one keeps only its hold
    // pose; after an interrupted one the frozen pose goes back to input 2.
    void EndTransitionRewiring();
    // The frozen pose (with IK on feet as given) takes input 0 and the
    // current state's mixer waits at input 2.
    void BeginInterruptionRewiring(bool ikOnFeet);

private:
    int32_t m_PoseInputIndex = 2;
};

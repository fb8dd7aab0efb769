#pragma once
// The animation module's start-up: the messages by which motions tell their
// dependents of changes, the module interface, and the script-cache flags of
// state machine behaviours.
#include "engine/animation/AnimationInterface.h"

class MessageDescriptor;

extern MessageDescriptor kDidModifyMotion; // "OnDidModifyMotion"
extern MessageDescriptor kDidDeleteMotion; // "OnDidDeleteMotion"
// Sent to the animator's game object: a script that receives it takes the
// frame's root motion (the animator's delta position and rotation) itself;
// the IK pass of a layer (its index as the argument).
extern MessageDescriptor kAnimatorMove; // "OnAnimatorMove"
extern MessageDescriptor kAnimatorIK;   // "OnAnimatorIK" (int layer index)

class AnivexAnimation : public IAnimation
{
public:
    ~AnivexAnimation() override = default;
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** holder) override;
    void RegisterCustomBinding(const TypeRecord* type, int32_t index, IAnimationBinding* binding) override;
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const void* floatCurves, void* managedObject) override;
    bool MapBonesToSkeleton(Animator& animator, const int32_t* hashes, int32_t count, int16_t* indices) override;
};

// Registers the module's initialisation and clean-up in the global callback
// lists (run from the engine's module registration).
void RegisterAnimationModule();
void InitializeAnimationModule();
void CleanupAnimationModule();

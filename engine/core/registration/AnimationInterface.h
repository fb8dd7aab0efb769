#pragma once
// The animation module's interface, published through the module interface
// register so that modules below it (the director's script playables, the
// skinned mesh renderer) reach it without naming it.
#include <cstdint>

class Animator;
class IAnimatedPropertyEvaluator;
class IAnimationBinding;
struct TypeRecord;

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Destroys the evaluator (if any) and clears the holder.
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** holder) = 0;
    // Puts a module's binding into slot `index` (below 31) of the binding
    // cache's custom table; a later registration for the slot replaces it.
    virtual void RegisterCustomBinding(const TypeRecord* type, int32_t index, IAnimationBinding* binding) = 0;
    // An evaluator of the float curves (a dynamic_array of FloatCurve) that
    // bind on fields of the managed object; null without curves.
    virtual IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const void* floatCurves,
                                                                        void* managedObject) = 0;
    // Maps a skinned mesh's bones (their name hashes) onto the avatar
    // skeleton of an animator without a transform hierarchy: indices[i] is
    // the skeleton node of hashes[i], written up to and including the first
    // that has none (-1), which is reported. False when the animator has a
    // transform hierarchy, no avatar skeleton, or a bone does not map.
    virtual bool MapBonesToSkeleton(Animator& animator, const int32_t* hashes, int32_t count, int16_t* indices) = 0;
};

#include "engine/core/registration/ModuleInterfaces.h"

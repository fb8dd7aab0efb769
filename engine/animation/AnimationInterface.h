#pragma once
// The animation module's interface, published through the module interface
// register so that modules below it (the director's script playables) reach
// it without naming it.
class IAnimatedPropertyEvaluator;

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Destroys the evaluator (if any) and clears the holder.
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** holder) = 0;
};

#include "engine/core/registration/ModuleInterfaces.h"

#pragma once
// The animation module's interface, published through the module interface
// register so that modules below it (the director's script playables) reach
// it without naming it.
#include <cstdint>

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
};

#include "engine/core/registration/ModuleInterfaces.h"

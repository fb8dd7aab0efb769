#pragma once
// Writes float curves into fields of a managed object by dotted field path
// (value-type fields reached through their outer field): floats, doubles and
// booleans; the playables that drive script objects call it each frame.
#include <cstdint>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/director/Playable.h"
#include "engine/core/containers/dynamic_array.h"

struct AnimatedPropertyBinding
{
    // The field's element type: 2 boolean, 12 float, 13 double.
    int32_t fieldKind = 0;
    int32_t fieldOffset = 0;
    AnimationCurve curve;
};

class AnimatedPropertyEvaluator : public IAnimatedPropertyEvaluator
{
public:
    ~AnimatedPropertyEvaluator() override;
    void Evaluate(void* objectMemory, float time) override;
    // Binds the curve's attribute path on the object's class; false (and
    // nothing kept) when no float, double or boolean field answers it.
    bool BindAnimatedProperty(const FloatCurve& curve, ScriptingObjectPtr object);
    size_t GetBindingCount() const { return m_Bindings.size(); }
    const AnimatedPropertyBinding& GetBinding(size_t i) const { return *m_Bindings[i]; }

private:
    dynamic_array<AnimatedPropertyBinding*> m_Bindings{kMemDynamicArray};
};

// An evaluator of the curves that bind on the object (null without curves).
AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves,
                                                           ScriptingObjectPtr object);

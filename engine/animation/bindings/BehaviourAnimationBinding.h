#pragma once
// What clips animate on a behaviour's enabled flag: a float curve on
// "m_Enabled" (type 24) turns the behaviour on when its value lies above
// 0.001 or below -0.001 and off otherwise, through the behaviour's own
// enable switch, so that scripts see their OnEnable and OnDisable. Reading
// gives 1 or 0. Object-reference curves on the flag bind nothing, and the
// animator's own flag is never written by its clips.
#include <cstdint>

#include "engine/animation/AnimationBindingCache.h"

constexpr int32_t kBehaviourEnabledBinding = 24;

class BehaviourEnabledBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValue& value) const override;
    void SetFloatValue(const BoundValue& value, float v) const override;
    void SetPPtrValue(const BoundValue&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundValue&) const override { return InstanceID(0); }
    bool LookupAttribute(const char* name, uint32_t& hash) const override;
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override;
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override;
};

// Registers the one binding object in the cache's slot for behaviours.
void RegisterBehaviourAnimationBinding(AnimationBindingCache& cache);

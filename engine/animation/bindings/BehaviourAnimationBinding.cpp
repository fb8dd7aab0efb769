/*
 * Binds float curves to a behaviour's enabled flag. GenerateBinding and LookupAttribute match a
 * path by its CRC-32, Resolve ties a matching binding to a component, and the float getter and
 * setter then work on that target alone. The binding object has no state of its own, so one static
 * instance serves all behaviours.
 */
#include "engine/animation/bindings/BehaviourAnimationBinding.h"

#include <cstring>

#include "engine/core/hash/Crc32.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"

namespace
{
constexpr const char* kEnabledName = "m_Enabled";
constexpr float kEnabledThreshold = 0.001f;

// The hash is computed on the first call and kept for later ones.
uint32_t EnabledHash()
{
    static const uint32_t hash = ComputeCrc32(kEnabledName, std::strlen(kEnabledName));
    return hash;
}

BehaviourEnabledBinding s_Binding;
} // namespace

float BehaviourEnabledBinding::GetFloatValue(const BoundValue& value) const
{
    const Behaviour* behaviour = dynamic_object_cast<Behaviour>(value.target);
    // A target that is no Behaviour reads as 0, just like a disabled one.
    return behaviour && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void BehaviourEnabledBinding::SetFloatValue(const BoundValue& value, float v) const
{
    Behaviour* behaviour = dynamic_object_cast<Behaviour>(value.target);
    if (behaviour == nullptr)
        return;
    // Both comparisons are strict: -0.5 turns the behaviour on, exactly 0.001 turns it off.
    const bool on = v > kEnabledThreshold || v < -kEnabledThreshold;
    // A curve that stays at 1 must not call SetEnabled again at each write.
    if (behaviour->GetEnabled() != on)
        behaviour->SetEnabled(on);
}

bool BehaviourEnabledBinding::LookupAttribute(const char* name, uint32_t& hash) const
{
    if (name == nullptr)
        return false;
    // The hash is written even when the name does not match; a null name leaves it untouched.
    hash = ComputeCrc32(name, std::strlen(name));
    return hash == EnabledHash();
}

bool BehaviourEnabledBinding::Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const
{
    if (binding.isPPtrCurve != 0 || binding.attribute != EnabledHash())
        return false;
    // The animator's curves never write into the animator itself.
    if (!component.Is<Behaviour>() || component.GetTypeRecord()->classID == kClassID_Animator)
        return false;
    // There is a single property, so the target says it all and the attribute goes unused.
    out.attribute = 0;
    out.target = &component;
    return true;
}

bool BehaviourEnabledBinding::GenerateBinding(const char* path, bool pptr, GenericBinding& out) const
{
    uint32_t hash = 0;
    if (pptr || !LookupAttribute(path, hash))
        return false;
    out.attribute = hash;
    return true;
}

void RegisterBehaviourAnimationBinding(AnimationBindingCache& cache)
{
    cache.RegisterCustomBinding(&Behaviour::s_TypeRecord, kBehaviourEnabledBinding, &s_Binding);
}

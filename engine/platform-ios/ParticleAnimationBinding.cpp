/*
 * Lets animation curves read and write particle system properties through one shared, stateless
 * binding. A property name is turned into a key by the table, Resolve checks the component and the
 * key and stores both in a BoundValue, and the float getter and setter then use that value for
 * each sample. Registration hands the binding to the animation module.
 */
#include "engine/platform-ios/ParticleAnimationBinding.h"

#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/AnimationInterface.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
const ParticleSystemPropertyBinding& Table()
{
    static const ParticleSystemPropertyBinding table;
    return table;
}

// Gives null for an empty target or one of another class; reads then yield 0 and writes do
// nothing.
ParticleSystem* SystemOf(const BoundValue& value)
{
    return value.target ? dynamic_object_cast<ParticleSystem>(value.target) : nullptr;
}

// The attribute a curve carries is the property's key (the CRC-32 of its name).
class ParticleSystemBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValue& value) const override
    {
        ParticleSystem* ps = SystemOf(value);
        return ps ? Table().Get(*ps, int32_t(value.attribute)) : 0.0f;
    }
    void SetFloatValue(const BoundValue& value, float v) const override
    {
        if (ParticleSystem* ps = SystemOf(value))
            Table().Set(*ps, int32_t(value.attribute), v);
    }
    void SetPPtrValue(const BoundValue&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundValue&) const override { return InstanceID(0); }
    bool LookupAttribute(const char* name, uint32_t& hash) const override
    {
        int32_t key = 0;
        const bool found = Table().Bind(name, key);
        // Written even when the name is unknown, so callers must go by the result and not by the
        // hash.
        hash = uint32_t(key);
        return found;
    }
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override
    {
        // Both checks come before any write, so a rejected binding leaves `out` untouched.
        if (!dynamic_object_cast<ParticleSystem>(&component) ||
            Table().ValueType(int32_t(binding.attribute)) == kParticlePropertyNone)
            return false;
        out.attribute = binding.attribute;
        out.target = &component;
        return true;
    }
    // Fills in the attribute only, and refuses object reference curves, as these properties are
    // floats.
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override
    {
        uint32_t hash = 0;
        if (pptr || !LookupAttribute(path, hash))
            return false;
        out.attribute = hash;
        return true;
    }
};

void RegisterWithAnimation()
{
    if (IAnimation* animation = GetAnimationInterface())
        animation->RegisterCustomBinding(&ParticleSystem::s_TypeRecord, kParticleSystemAnimationBinding,
                                         &GetParticleSystemAnimationBinding());
}
} // namespace

IAnimationBinding& GetParticleSystemAnimationBinding()
{
    static ParticleSystemBinding binding;
    return binding;
}

void RegisterParticleSystemAnimationBinding()
{
    // After the animation module's own start, which makes its binding cache.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Keeps a repeated call from adding the callback twice.
    if (!callbacks.initializeModules.Contains(&RegisterWithAnimation))
        callbacks.initializeModules.Register(&RegisterWithAnimation);
    // Covers a call made once the animation interface already exists; without one this does
    // nothing.
    RegisterWithAnimation();
}

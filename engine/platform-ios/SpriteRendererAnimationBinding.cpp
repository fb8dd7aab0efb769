/*
 * Lets animation clips read and set the sprite of a sprite renderer through one stateless binding
 * object. A property is recognised by the CRC-32 of its name: GenerateBinding writes that hash
 * into a binding, and Resolve later compares it and stores the component as the target. The value
 * getter and setter then work on that target alone.
 */
#include "engine/platform-ios/SpriteRendererAnimationBinding.h"

#include <cstring>

#include "engine/animation/AnimationInterface.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/sprites/SpriteRenderer.h"

namespace
{
constexpr const char* kSpriteName = "m_Sprite";

uint32_t SpriteHash()
{
    // Computed on the first call and kept, since each lookup and resolve compares against it.
    static const uint32_t hash = ComputeCrc32(kSpriteName, std::strlen(kSpriteName));
    return hash;
}

void RegisterWithAnimation()
{
    if (IAnimation* animation = GetAnimationInterface())
        animation->RegisterCustomBinding(&SpriteRenderer::s_TypeRecord, kSpriteRendererAnimationBinding,
                                         &GetSpriteRendererAnimationBinding());
}
} // namespace

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundValue& value, InstanceID id) const
{
    // A target that is not a sprite renderer is ignored here, and reads back as instance 0 in the
    // getter.
    if (SpriteRenderer* renderer = dynamic_object_cast<SpriteRenderer>(value.target))
        renderer->SetSprite(id);
}

InstanceID SpriteRendererAnimationBinding::GetPPtrValue(const BoundValue& value) const
{
    const SpriteRenderer* renderer = dynamic_object_cast<SpriteRenderer>(value.target);
    return renderer ? renderer->GetSpriteID() : InstanceID(0);
}

bool SpriteRendererAnimationBinding::LookupAttribute(const char* name, uint32_t& hash) const
{
    if (name == nullptr)
        return false;
    // The hash is written even when the name does not match, so callers must go by the returned
    // bool.
    hash = ComputeCrc32(name, std::strlen(name));
    return hash == SpriteHash();
}

bool SpriteRendererAnimationBinding::Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const
{
    // All three must hold: an object-reference curve, the sprite's hash, and a sprite renderer as
    // component. On failure the output stays untouched.
    if (binding.isPPtrCurve == 0 || binding.attribute != SpriteHash() || !component.Is<SpriteRenderer>())
        return false;
    // Only one property is bound, so the attribute carries no choice and the target is enough.
    out.attribute = 0;
    out.target = &component;
    return true;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const char* path, bool pptr, GenericBinding& out) const
{
    uint32_t hash = 0;
    if (!pptr || !LookupAttribute(path, hash))
        return false;
    out.attribute = hash;
    out.isPPtrCurve = 1;
    return true;
}

SpriteRendererAnimationBinding& GetSpriteRendererAnimationBinding()
{
    static SpriteRendererAnimationBinding s_Binding;
    return s_Binding;
}

void RegisterSpriteRendererAnimationBinding()
{
    // After the animation module's own start, which makes its binding cache.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The check keeps repeated calls from adding the callback twice. The direct call below covers
    // an animation module that is already there.
    if (!callbacks.initializeModules.Contains(&RegisterWithAnimation))
        callbacks.initializeModules.Register(&RegisterWithAnimation);
    RegisterWithAnimation();
}

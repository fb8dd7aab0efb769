#pragma once
// Clips that swap a sprite renderer's sprite: object-reference curves on
// "m_Sprite" bind through the animation module's custom binding of slot 23
// and set the sprite as a script would (the renderer's size follows a first
// sprite, its geometry the new one).
#include <cstdint>

#include "engine/animation/AnimationBindingCache.h"

constexpr int32_t kSpriteRendererAnimationBinding = 23;

class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // Float curves have nothing to drive here.
    float GetFloatValue(const BoundValue&) const override { return 0.0f; }
    void SetFloatValue(const BoundValue&, float) const override {}
    void SetPPtrValue(const BoundValue& value, InstanceID id) const override;
    InstanceID GetPPtrValue(const BoundValue& value) const override;
    bool LookupAttribute(const char* name, uint32_t& hash) const override;
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override;
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override;
};

SpriteRendererAnimationBinding& GetSpriteRendererAnimationBinding();
// With the animation module: now and after every module start.
void RegisterSpriteRendererAnimationBinding();

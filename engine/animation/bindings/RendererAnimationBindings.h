#pragma once
// What clips animate on renderers through custom bindings: the material in a
// slot (object-reference curves on "m_Materials.Array.data[i]", type 21),
// material properties written into the renderer's own property sheet
// ("material." paths, type 22) and the receive-shadows flag (type 26). The
// animation module keeps them, since renderers lie below it.
#include <cstdint>

#include "engine/animation/AnimationBindingCache.h"

constexpr int32_t kRendererMaterialSlotBinding = 21;
constexpr int32_t kRendererMaterialPropertyBinding = 22;
constexpr int32_t kRendererPropertyBinding = 26;

// Material property attributes: bits 0-27 the property (its name's hash in a
// clip, its property id once bound), bits 28-29 the component, bits 30-31
// the kind (0 a vector component, 1 a colour component, 2 a float).
constexpr uint32_t kMaterialPropertyMask = 0x0FFFFFFFu;
constexpr uint32_t kMaterialColorKind = 1u << 30;
constexpr uint32_t kMaterialFloatKind = 2u << 30;

class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValue&) const override { return 0.0f; }
    void SetFloatValue(const BoundValue&, float) const override {}
    void SetPPtrValue(const BoundValue& value, InstanceID id) const override;
    InstanceID GetPPtrValue(const BoundValue& value) const override;
    bool LookupAttribute(const char* name, uint32_t& hash) const override;
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override;
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValue& value) const override;
    void SetFloatValue(const BoundValue& value, float v) const override;
    void SetPPtrValue(const BoundValue&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundValue&) const override { return 0; }
    bool LookupAttribute(const char* name, uint32_t& hash) const override;
    bool Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const override;
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override;
};

// A property binding whose table names the path it was registered with; it
// takes a float curve on that path as its own.
class NamedPropertyBinding : public GenericPropertyBinding
{
public:
    bool GenerateBinding(const char* path, bool pptr, GenericBinding& out) const override;
};

// Creates the three bindings and registers them in the cache's slots; the
// second call frees them.
void RegisterRendererAnimationBindings(AnimationBindingCache& cache);
void DestroyRendererAnimationBindings();

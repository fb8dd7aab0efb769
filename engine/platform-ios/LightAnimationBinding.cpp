#include "engine/platform-ios/LightAnimationBinding.h"

#include <cmath>

#include "Runtime/GI/lights/Light.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/AnimationInterface.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/core/registration/GlobalCallbacks.h"

namespace
{
Light& AsLight(Object& target)
{
    return static_cast<Light&>(target);
}
// Every setter works on the light's own record: one an active-light record
// still holds keeps the values it was culled with.
SharedLightData& Writable(Object& target)
{
    Light& light = AsLight(target);
    light.EnsureUniqueSharedData();
    return *light.GetSharedDataPtr();
}
bool AsFlag(float value)
{
    return std::fabs(value) > 0.001f;
}

template <int Channel> float GetColorChannel(Object& t)
{
    const ColorRGBAf c = AsLight(t).GetColor();
    return Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a;
}
template <int Channel> void SetColorChannel(Object& t, float v)
{
    ColorRGBAf c = AsLight(t).GetColor();
    (Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a) = v;
    AsLight(t).SetColor(c);
}

float GetCookieSize(Object& t)
{
    return AsLight(t).GetSharedData().cookieSize;
}
void SetCookieSize(Object& t, float v)
{
    Writable(t).cookieSize = v;
    AsLight(t).CheckConsistency();
    AsLight(t).RefreshDerivedState();
}
float GetDrawHalo(Object& t)
{
    return AsLight(t).GetSharedData().drawHalo ? 1.0f : 0.0f;
}
void SetDrawHalo(Object& t, float v)
{
    AsLight(t).SetDrawHalo(AsFlag(v));
}
float GetIntensity(Object& t)
{
    return AsLight(t).GetIntensity();
}
void SetIntensity(Object& t, float v)
{
    AsLight(t).SetIntensity(v);
}
// An area light's reach is its derived range.
float GetRange(Object& t)
{
    const SharedLightData& d = AsLight(t).GetSharedData();
    return d.type == kLightArea ? d.areaRange : d.range;
}
void SetRange(Object& t, float v)
{
    AsLight(t).SetRange(v);
}
float GetSpotAngle(Object& t)
{
    return AsLight(t).GetSpotAngle();
}
void SetSpotAngle(Object& t, float v)
{
    AsLight(t).SetSpotAngle(v);
}
// The shadow values are stored as they come; the consistency check clamps
// them when the light is next checked.
float GetShadowStrength(Object& t)
{
    return AsLight(t).GetSharedData().shadows.strength;
}
void SetShadowStrength(Object& t, float v)
{
    Writable(t).shadows.strength = v;
}
float GetShadowBias(Object& t)
{
    return AsLight(t).GetSharedData().shadows.bias;
}
void SetShadowBias(Object& t, float v)
{
    Writable(t).shadows.bias = v;
}
float GetShadowNormalBias(Object& t)
{
    return AsLight(t).GetSharedData().shadows.normalBias;
}
void SetShadowNormalBias(Object& t, float v)
{
    Writable(t).shadows.normalBias = v;
}
float GetShadowNearPlane(Object& t)
{
    return AsLight(t).GetSharedData().shadows.nearPlane;
}
void SetShadowNearPlane(Object& t, float v)
{
    Writable(t).shadows.nearPlane = v;
}
// Clips that animate the colour temperature carry 0 or 1: the value reads
// as a flag and is written as 0 or 1, without refreshing the derived colour.
float GetColorTemperature(Object& t)
{
    return AsLight(t).GetSharedData().colorTemperature != 0.0f ? 1.0f : 0.0f;
}
void SetColorTemperature(Object& t, float v)
{
    Writable(t).colorTemperature = AsFlag(v) ? 1.0f : 0.0f;
}

void RegisterWithAnimation()
{
    if (IAnimation* animation = GetAnimationInterface())
        animation->RegisterCustomBinding(&Light::s_TypeRecord, kLightAnimationBinding, &GetLightAnimationBinding());
}
} // namespace

GenericPropertyBinding& GetLightAnimationBinding()
{
    static GenericPropertyBinding* binding = []
    {
        // Named: the clip builder binds a float curve on one of the names.
        static NamedPropertyBinding b;
        b.RegisterProperty("m_Color.r", &GetColorChannel<0>, &SetColorChannel<0>);
        b.RegisterProperty("m_Color.g", &GetColorChannel<1>, &SetColorChannel<1>);
        b.RegisterProperty("m_Color.b", &GetColorChannel<2>, &SetColorChannel<2>);
        b.RegisterProperty("m_Color.a", &GetColorChannel<3>, &SetColorChannel<3>);
        b.RegisterProperty("m_CookieSize", &GetCookieSize, &SetCookieSize);
        b.RegisterProperty("m_DrawHalo", &GetDrawHalo, &SetDrawHalo);
        b.RegisterProperty("m_Intensity", &GetIntensity, &SetIntensity);
        b.RegisterProperty("m_Range", &GetRange, &SetRange);
        b.RegisterProperty("m_Shadows.m_Strength", &GetShadowStrength, &SetShadowStrength);
        b.RegisterProperty("m_Shadows.m_Bias", &GetShadowBias, &SetShadowBias);
        b.RegisterProperty("m_Shadows.m_NormalBias", &GetShadowNormalBias, &SetShadowNormalBias);
        b.RegisterProperty("m_Shadows.m_NearPlane", &GetShadowNearPlane, &SetShadowNearPlane);
        b.RegisterProperty("m_SpotAngle", &GetSpotAngle, &SetSpotAngle);
        b.RegisterProperty("m_ColorTemperature", &GetColorTemperature, &SetColorTemperature);
        return &b;
    }();
    return *binding;
}

void RegisterLightAnimationBinding()
{
    // After the animation module's own start, which makes its binding cache.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializeModules.Contains(&RegisterWithAnimation))
        callbacks.initializeModules.Register(&RegisterWithAnimation);
    RegisterWithAnimation();
}

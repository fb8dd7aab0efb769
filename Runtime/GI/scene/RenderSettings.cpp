/*
 * Stores a scene's fog, ambient light, halo, flare and reflection settings, upgrades older stored
 * data while reading it, and pushes the result to the shader globals, the lights and the graphics
 * device. Data runs in two stages: the Update methods turn the stored fields into derived values
 * such as the fog state and the rendering ambient probe, and the Setup methods only send such
 * values on. A changed field therefore has no effect on drawing until its Update method, or Apply
 * as a whole, has run. Apply runs the stages in the order they depend on each other, and loading
 * triggers it only for the instance in the manager table.
 */
#include "Runtime/GI/scene/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/StoredHarmonics.h"
#include "Runtime/GI/scene/StoredReference.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/objects/ClassIDs.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(RenderSettings, "RenderSettings", "", RenderSettings::kClassID, false, true)

namespace
{
// Named constants because a string literal cannot itself be a template argument, which is how
// StoredReference takes the type name.
const char* const kMaterialType = "PPtr<Material>";
const char* const kTexture2DType = "PPtr<Texture2D>";
const char* const kCubemapType = "PPtr<Cubemap>";
const char* const kLightType = "PPtr<Light>";

// Alpha is passed through unconverted.
ColorRGBAf LinearRGB(const ColorRGBAf& c)
{
    return {GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a};
}
// Stored colours are in gamma space. They are converted only when the lighting colour space is 1
// and go to the device unchanged otherwise.
ColorRGBAf ToDeviceColor(const ColorRGBAf& c)
{
    return GetLightingColorSpace() == 1 ? LinearRGB(c) : c;
}
// Scales alpha along with the colour, unlike LinearRGB, which leaves it alone.
ColorRGBAf Scaled(const ColorRGBAf& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
} // namespace

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    m_AmbientProbe.SetZero();
    m_RenderingAmbientProbe.SetZero();
}

// Serves each kind of transfer with one field list, so the order and names here are the stored
// layout. Changing a field's name, order or meaning needs a higher kTransferVersion and an upgrade
// step in the block at the end. Those steps run after the plain fields are in and go from oldest
// to newest, so data of version 1 passes through all of them.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Fog, "m_Fog", 0x4000);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode", 0x4000);
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    // The wrapper points at the member, so a read through it lands in m_SkyboxMaterial; the other
    // references below work the same way.
    StoredReference<kMaterialType> skybox{&m_SkyboxMaterial};
    transfer.Transfer(skybox, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    StoredReference<kTexture2DType> halo{&m_HaloTexture};
    transfer.Transfer(halo, "m_HaloTexture");
    StoredReference<kTexture2DType> cookie{&m_SpotCookie};
    transfer.Transfer(cookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    StoredReference<kCubemapType> custom{&m_CustomReflection};
    transfer.Transfer(custom, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    StoredReference<kCubemapType> generated{&m_GeneratedSkyboxReflection};
    transfer.Transfer(generated, "m_GeneratedSkyboxReflection");
    StoredReference<kLightType> sun{&m_Sun};
    transfer.Transfer(sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // Only the converting reader compiles this block; the other transfer kinds discard it, so they
    // need no IsStoredVersionAtMost.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Version 1 had a single ambient colour. Spreading it over all three and choosing flat
        // mode gives the same light from every direction.
        if (transfer.IsStoredVersionAtMost(1))
        {
            ColorRGBAf ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat colour used to be taken from the equator field, while UpdateAmbientProbe now reads
        // it from the sky field.
        if (transfer.IsStoredVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        // UpdateAmbientProbe puts the ambient intensity through GammaToLinearSpace, so an older
        // linear value is stored as its gamma counterpart and comes out unchanged there. This has
        // to precede the next step, which multiplies by the converted intensity.
        if (transfer.IsStoredVersionAtMost(5))
        {
            if (m_AmbientMode != kAmbientTrilight && GetLightingColorSpace() == 1)
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        // Flat and trilight ambient no longer look at the intensity, so it is multiplied into the
        // colours once: a red of 0.2 at intensity 2 becomes 0.4. The intensity itself is kept, as
        // the skybox mode still uses it.
        if (transfer.IsStoredVersionAtMost(6))
        {
            m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
            m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
            m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
        }
        // The same member under its former name.
        if (transfer.IsStoredVersionAtMost(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    }
}
ORVEX_IMPLEMENT_TRANSFERS(RenderSettings)

void RegisterRenderSettingsFieldRenames()
{
    // The second name of each pair is the one Transfer asks for, so data stored under the first
    // still finds its field.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
}

// Sets the stored fields only. The fog state and the rendering ambient probe keep their previous
// values until Apply or their Update methods run.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    m_FogMode = kFogExponentialSquared;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = {0.212f, 0.227f, 0.259f, 1.0f};
    m_AmbientEquatorColor = {0.114f, 0.125f, 0.133f, 1.0f};
    m_AmbientGroundColor = {0.047f, 0.043f, 0.035f, 1.0f};
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = {0.42f, 0.478f, 0.627f, 1.0f};
    m_SkyboxMaterial = 0;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = 0;
    // The builtin soft cookie, when the builtin textures exist already.
    Texture2D* soft = GetDefaultSpotCookie();
    // Zero is acceptable here, since Apply looks for the builtin cookie again.
    m_SpotCookie = soft ? soft->GetInstanceID() : 0;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = 0;
    m_AmbientProbe.SetZero();
    m_GeneratedSkyboxReflection = 0;
    m_Sun = 0;
    m_IndirectSpecularColor = {0.0f, 0.0f, 0.0f, 1.0f};
}

// Brings loaded values into the ranges the rest of the code relies on.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not numbers take the defaults before the clamps, which
    // they would otherwise pass through.
    auto finite = [](float& v, float fallback)
    {
        if (!std::isfinite(v))
            v = fallback;
    };
    finite(m_FogDensity, 0.01f);
    finite(m_HaloStrength, 0.5f);
    finite(m_LinearFogStart, 0.0f);
    finite(m_LinearFogEnd, 300.0f);
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // A start of 50 with an end of 20 gives an end of 50.01. Equal distances pass unchanged, and
    // UpdateFog handles the empty range.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// Settings of a scene that is not the one in the manager table load without touching the globals.
void RenderSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (int32_t(mode) == 0 && GetGameManagerByIndex(kManagerRenderSettings) == this)
        Apply();
}

namespace
{
// A null texture leaves the property as it was, so whatever was bound before stays bound.
void SetGlobalTexture(ShaderPropertySheet& sheet, const char* name, const Texture* texture)
{
    if (texture)
        sheet.SetTexture(FastPropertyName(name), texture->GetTextureID(), texture->GetDimension());
}
void SetGlobalVector(ShaderPropertySheet& sheet, const char* name, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    sheet.SetVector(FastPropertyName(name), v);
}
} // namespace

// Can be called again after any settings change. Steps whose target does not exist yet, such as
// the global shader context, the probe manager or the device, are skipped, so an early call does
// only part of the work.
void RenderSettings::Apply()
{
    // The light and lightmap globals a draw outside a light's pass reads:
    // the builtin attenuation and white textures, no light, no lightmap.
    if (ShaderPassContext* global = GetGlobalShaderPassContextPtr())
    {
        ShaderPropertySheet& sheet = global->properties;
        SetGlobalTexture(sheet, "_LightTextureB0", GetAttenuationTexture());
        SetGlobalTexture(sheet, "_LightTexture0", GetWhiteTexture());
        SetGlobalTexture(sheet, "_ShadowMapTexture", GetWhiteTexture());
        sheet.SetFloat(FastPropertyName("_LightAsQuad"), 0.0f);
        SetGlobalVector(sheet, "_LightPos", 0, 0, 0, 1);
        SetGlobalVector(sheet, "_LightDir", 0, 0, 1, 0);
        SetGlobalVector(sheet, "_LightColor", 0, 0, 0, 0);
        SetGlobalVector(sheet, "orvex_Lightmap_HDR", 0, 0, 0, 0);
        SetGlobalVector(sheet, "orvex_DynamicLightmap_HDR", 0, 0, 0, 0);
    }
    // Spot lights without a cookie of their own take the scene's, which is
    // the builtin soft cookie when the scene names none that resolves.
    if (m_SpotCookie == 0 || !dynamic_object_cast<Texture2D>(InstanceIDToObject(m_SpotCookie)))
    {
        Texture2D* soft = GetDefaultSpotCookie();
        m_SpotCookie = soft ? soft->GetInstanceID() : 0;
    }
    UpdateAmbientProbe();
    UpdateFog();
    UpdateHaloTexture();
    // Every light's halo and flare take the new strengths and fade speed.
    for (Light* light : GetLightManager().GetLights())
    {
        light->UpdateHalo();
        light->UpdateFlare();
    }
    // Mode 0 names the cube made from the sky, which is captured here when
    // the scene carries none; any other mode a cube of the scene's own.
    if (ReflectionProbeManager* probes = GetReflectionProbeManagerPtr())
    {
        InstanceID reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
        // An id that no longer resolves counts as none. The captured cube goes to the probe
        // manager only and is not kept in m_GeneratedSkyboxReflection, so a later Apply under the
        // same conditions captures again.
        if (m_DefaultReflectionMode == 0 && (reflection == 0 || !InstanceIDToObject(reflection)) && HasSkybox() &&
            GetGfxDevicePtr())
            reflection = probes->RenderSkyReflection(m_DefaultReflectionResolution);
        probes->SetDefaultReflection(reflection, m_ReflectionIntensity);
    }
    // Has to come before SetupAmbient, which sends this colour to the device.
    UpdateIndirectSpecularColor();
    // The render loops write these again before they draw; writing them now
    // lets draws outside the loops see the new settings too.
    GfxDevice* device = GetGfxDevicePtr();
    ShaderPassContext* global = GetGlobalShaderPassContextPtr();
    if (device && global)
    {
        SetupFog(*device, global->keywords);
        SetupAmbient(*device);
    }
}

// Falls back to the builtin halo texture when the scene names none, or names one that does not
// resolve to a Texture2D.
void RenderSettings::UpdateHaloTexture()
{
    ShaderPassContext* global = GetGlobalShaderPassContextPtr();
    if (!global)
        return;
    const Texture2D* own = m_HaloTexture ? dynamic_object_cast<Texture2D>(InstanceIDToObject(m_HaloTexture)) : nullptr;
    SetGlobalTexture(global->properties, "_HaloFalloff", own ? own : GetHaloTexture());
}

// A set id is not enough: the material must also resolve, otherwise the ambient and specular code
// treats the scene as having no sky.
bool RenderSettings::HasSkybox() const
{
    return m_SkyboxMaterial != 0 && InstanceIDToObject(m_SkyboxMaterial) != nullptr;
}

// Builds the probe used for rendering from the stored one or from the ambient colours.
// m_AmbientProbe is only read, so repeated calls do not accumulate.
void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_RenderingAmbientProbe;
    if (m_AmbientMode == kAmbientSkybox && HasSkybox())
    {
        probe.SetZero();
        SphericalHarmonicsL2::AddWeighted(probe, m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    // A custom probe is used exactly as stored, without the ambient intensity.
    if (m_AmbientMode == kAmbientCustom)
    {
        probe = m_AmbientProbe;
        return;
    }
    // Converted whatever the lighting colour space is, so the probe built from colours is linear
    // in both.
    const ColorRGBAf sky = LinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = LinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = LinearRGB(m_AmbientGroundColor);
    // Skybox mode gets here only when the sky material is absent, and then acts as flat ambient in
    // the sky colour.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    // The equator colour is the constant base, and two opposed lights add what the sky and ground
    // differ from it. With sky 0.5, equator 0.3 and ground 0.1 the light from above adds 0.2 and
    // the one from below takes 0.2 away. In flat mode both differences are zero and only the base
    // remains.
    probe.SetZero();
    probe.AddAmbient(equator);
    probe.AddDirectionalLight(Vector3f{0.0f, 1.0f, 0.0f},
                              ColorRGBAf{sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f});
    probe.AddDirectionalLight(Vector3f{0.0f, -1.0f, 0.0f},
                              ColorRGBAf{ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f});
}

// Derives the fog values once so that SetupFog can send them without further work. With fog off,
// the distances, density and mode keep the defaults of FogState.
void RenderSettings::UpdateFog()
{
    FogState f;
    if (m_Fog && m_FogMode != kFogNone)
    {
        f.mode = m_FogMode;
        f.start = m_LinearFogStart;
        f.end = m_LinearFogEnd;
        f.density = m_FogDensity;
    }
    float inverse = 0.0f;
    if (f.mode == kFogLinear)
    {
        const float range = f.end - f.start;
        // A range of nearly zero would make the division blow up, so it yields 0 instead.
        inverse = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
    }
    f.params[0] = f.density * 1.2011224f;
    f.params[1] = f.density * 1.442695f;
    // Arranged so that z * params[2] + params[3] equals (end - z) / (end - start). For start 0 and
    // end 300 the pair is -1/300 and 1, which gives 1 at the start, 0.5 at 150 and 0 at the end.
    f.params[2] = f.mode == kFogLinear ? -inverse : 0.0f;
    f.params[3] = f.mode == kFogLinear ? f.end * inverse : 0.0f;
    // The conversion happens here and not in SetupFog, so a change of lighting colour space shows
    // in the fog only after another UpdateFog.
    f.color = ToDeviceColor(m_FogColor);
    switch (f.mode)
    {
    case kFogLinear:
        f.keyword = "FOG_LINEAR";
        break;
    case kFogExponential:
        f.keyword = "FOG_EXP";
        break;
    case kFogExponentialSquared:
        f.keyword = "FOG_EXP2";
        break;
    default:
        f.keyword = nullptr;
        break;
    }
    m_FogState = f;
}

namespace
{
Vector4f Splat(float v)
{
    return Vector4f(v, v, v, v);
}
Vector4f AsVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}
} // namespace

// The indirect specular colour is sent as it is because UpdateIndirectSpecularColor has already
// put it in the right colour space; the gamma colours are converted on the way out.
void RenderSettings::SetupAmbient(GfxDevice& device) const
{
    device.SetBuiltinVectorParam(BuiltinIndex::kLightModelAmbient, AsVector(GetLightModelAmbient()));
    device.SetBuiltinVectorParam(BuiltinIndex::kAmbientSky, AsVector(ToDeviceColor(m_AmbientSkyColor)));
    device.SetBuiltinVectorParam(BuiltinIndex::kAmbientEquator, AsVector(ToDeviceColor(m_AmbientEquatorColor)));
    device.SetBuiltinVectorParam(BuiltinIndex::kAmbientGround, AsVector(ToDeviceColor(m_AmbientGroundColor)));
    device.SetBuiltinVectorParam(BuiltinIndex::kIndirectSpecColor, AsVector(m_IndirectSpecularColor));
    device.SetBuiltinVectorParam(BuiltinIndex::kShadowColor, AsVector(ToDeviceColor(m_SubtractiveShadowColor)));
}

// Reads only the cached fog state, never the stored fields, so UpdateFog must have run after the
// last change.
void RenderSettings::SetupFog(GfxDevice& device, ShaderKeywordSet& keywords) const
{
    const FogState& f = m_FogState;
    device.SetBuiltinVectorParam(BuiltinIndex::kFogStart, Splat(f.start));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogEnd, Splat(f.end));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogDensity, Splat(f.density));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogParams,
                                 Vector4f(f.params[0], f.params[1], f.params[2], f.params[3]));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogColor, AsVector(f.color));
    // Looked up once, on the first call. The order must follow the fog mode values, since the mode
    // minus one is the index below.
    static const int32_t kFogKeywords[3] = {GetOrCreateShaderKeyword("FOG_LINEAR"), GetOrCreateShaderKeyword("FOG_EXP"),
                                            GetOrCreateShaderKeyword("FOG_EXP2")};
    // All three are cleared first so that at most one fog keyword is on, and none when there is no
    // fog.
    for (int32_t keyword : kFogKeywords)
        keywords.Disable(keyword);
    if (f.mode >= kFogLinear && f.mode <= kFogExponentialSquared)
        keywords.Enable(kFogKeywords[f.mode - 1]);
}

// Refreshes the cached state only; the device sees the change at the next SetupFog.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    UpdateFog();
}

// Takes the first coefficient of each colour channel of the stored probe, scaled by the reflection
// intensity: 0.4 at intensity 0.5 gives 0.2. It reads m_AmbientProbe and not the rendering probe,
// so the ambient intensity has no influence.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!HasSkybox())
    {
        m_IndirectSpecularColor = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    ColorRGBAf c{m_AmbientProbe.GetCoefficient(0, 0) * m_ReflectionIntensity,
                 m_AmbientProbe.GetCoefficient(1, 0) * m_ReflectionIntensity,
                 m_AmbientProbe.GetCoefficient(2, 0) * m_ReflectionIntensity, m_ReflectionIntensity};
    // Probe coefficients are linear, so a gamma pipeline needs them converted. Alpha holds the
    // plain reflection intensity and is left out.
    if (GetLightingColorSpace() == 0)
    {
        c.r = LinearToGammaSpace(c.r);
        c.g = LinearToGammaSpace(c.g);
        c.b = LinearToGammaSpace(c.b);
    }
    m_IndirectSpecularColor = c;
}

// Uses the sky colour in every ambient mode. The halving follows the colour space conversion, so
// it applies to the converted value, and alpha is halved too.
ColorRGBAf RenderSettings::GetLightModelAmbient() const
{
    return Scaled(ToDeviceColor(m_AmbientSkyColor), 0.5f);
}

// The chosen sun counts only if its id resolves to an object whose type is exactly Light;
// otherwise the brightest directional light stands in.
Light* RenderSettings::GetSun() const
{
    if (m_Sun != 0)
        if (Object* o = InstanceIDToObject(m_Sun))
            if (o->GetTypeRecord() == &Light::s_TypeRecord)
                return static_cast<Light*>(o);
    return FindBrightestDirectionalLight(true);
}

// Null when the table has no entry or the entry is of another type, so callers must check.
RenderSettings* GetRenderSettings()
{
    Object* o = GetGameManagerByIndex(kManagerRenderSettings);
    return o && o->GetTypeRecord() == &RenderSettings::s_TypeRecord ? static_cast<RenderSettings*>(o) : nullptr;
}

// Squared exponential fog: a density of 0.01 over a distance of 100 gives 1 - exp(-1), about 0.63.
// The two inputs are interchangeable, and a zero in either gives 0. The second output is a
// constant 1.
void ComputeExp2FogAmount(float a, float b, float out[2])
{
    out[0] = 1.0f - std::exp(-(a * a) * (b * b));
    out[1] = 1.0f;
}

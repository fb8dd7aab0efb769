#pragma once
// RenderSettings (manager-table entry 25, one per scene): the scene's fog,
// ambient light, skybox, halo and flare strengths, default spot cookie,
// default reflection and sun. The values it derives for rendering (the fog
// constants and keyword, the ambient harmonics, the indirect specular
// colour) are computed here; the loops read them through the accessors.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/InstanceIDMap.h"

class GfxDevice;
class Light;
class ShaderKeywordSet;

enum FogMode : int32_t
{
    kFogNone = 0,
    kFogLinear = 1,
    kFogExponential = 2,
    kFogExponentialSquared = 3,
};

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// The fog constants shaders receive.
struct FogState
{
    int32_t mode = kFogNone;
    float start = 10000.0f;
    float end = 20000.0f;
    float density = 0.0f;
    // density x 1.2011224, density x 1.442695, -1 / (end - start), end / (end - start)
    float params[4] = {};
    ColorRGBAf color;
    // "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", or null for no fog.
    const char* keyword = nullptr;
};

class RenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = 104;
    static constexpr int32_t kTransferVersion = 8;
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Recomputes every derived value from the fields.
    void Apply();
    void UpdateAmbientProbe();
    void UpdateFog();
    // "_HaloFalloff" of the global sheet: the scene's halo texture, else the builtin one.
    void UpdateHaloTexture();
    void UpdateIndirectSpecularColor();
    void SetUseFog(bool fog);
    // The ambient builtin vectors of `device`: the light-model ambient, the
    // three ambient colours, the indirect specular colour, the shadow colour.
    void SetupAmbient(GfxDevice& device) const;
    // The fog builtin vectors of `device` from the last UpdateFog, and the
    // fog keyword in `keywords` (the other two cleared).
    void SetupFog(GfxDevice& device, ShaderKeywordSet& keywords) const;

    const FogState& GetFogState() const { return m_FogState; }
    const SphericalHarmonicsL2& GetRenderingAmbientProbe() const { return m_RenderingAmbientProbe; }
    ColorRGBAf GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    // The sky colour (linear in a linear project) times 0.5.
    ColorRGBAf GetLightModelAmbient() const;
    ColorRGBAf GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // "m_Sun" when it is a live light, else the brightest directional light.
    Light* GetSun() const;

    // The stored fields.
    bool m_Fog = false;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t m_FogMode = kFogExponentialSquared;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBAf m_SubtractiveShadowColor{0.42f, 0.478f, 0.627f, 1.0f};
    InstanceID m_SkyboxMaterial = 0;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    InstanceID m_HaloTexture = 0;
    InstanceID m_SpotCookie = 0;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    InstanceID m_CustomReflection = 0;
    SphericalHarmonicsL2 m_AmbientProbe;
    InstanceID m_GeneratedSkyboxReflection = 0;
    InstanceID m_Sun = 0;
    ColorRGBAf m_IndirectSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};

private:
    bool HasSkybox() const;

    SphericalHarmonicsL2 m_RenderingAmbientProbe;
    FogState m_FogState;
};

// The active scene's render settings (manager-table entry 25), or null.
RenderSettings* GetRenderSettings();
// (1 - e^(-a^2 b^2), 1).
void ComputeExp2FogAmount(float a, float b, float out[2]);
// The class's field renames (older names of the ambient fields).
void RegisterRenderSettingsFieldRenames();

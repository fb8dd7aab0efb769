#pragma once
// Lights: a share of the new particles carry a real-time light copied from a
// template Light. The module decides at birth which particles carry one (a
// bit per particle), and after every update places one light instance per
// carrying particle: at the particle, along its velocity for non-point
// lights, coloured by the particle, with range and intensity from curves
// over its lifetime. The lighting module supplies the template's settings
// and takes the instances per camera through the hooks below.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/random/XorShiftRandom.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct Plane;
struct ParticleModuleSet;
struct ParticleSystemSettings;
struct ParticleSystemState;

constexpr uint32_t kParticleRandomLightRange = 0xAAA0982Au;
constexpr uint32_t kParticleRandomLightIntensity = 0x5B5B290Au;

// Light types of the template, as the lighting module numbers them.
enum ParticleLightType : int32_t
{
    kParticleLightSpot = 0,
    kParticleLightDirectional = 1,
    kParticleLightPoint = 2,
    kParticleLightArea = 3,
};

// What the lighting module reports of a template Light.
struct ParticleLightTemplate
{
    int32_t type = kParticleLightPoint;
    ColorRGBAf color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    float areaRange = 0.0f; // the derived range of an area light
    uint32_t cullingMask = 0xFFFFFFFFu;
    float spotAngle = 30.0f;
    bool bakedOnly = false; // lights nothing at run time
};

// One particle's light for this frame.
struct ParticleLightInstance
{
    int32_t type = kParticleLightPoint;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    ColorRGBAf color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float spotAngle = 30.0f;
    uint32_t particle = 0; // the row it was placed for
};

// Resolves a Light's instance id into its settings; false when the id names no light.
typedef bool (*ParticleLightTemplateHook)(int32_t lightID, ParticleLightTemplate& out);
void SetParticleLightTemplateHook(ParticleLightTemplateHook hook);

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void ResetRandom(uint32_t seed);
    // Decides which of rows [first, count) carry a light; n is how many the emission asked for.
    void AssignLights(ParticleStorage& particles, size_t first, size_t n);
    // Main thread, before the update: the template's settings (none without a template).
    void PrepareTemplate();
    // After the module chain: one instance per carrying particle.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                const ParticleModuleSet& modules, const ParticleStorage& particles, bool meshRenderer);
    // The instances of one type a camera takes, in particle order: at most
    // maxLights (0: no limit), skipping those without range or intensity and,
    // given the view's culling planes, those whose sphere (place, range) stays
    // outside them; none when the template is of another type, baked only or
    // lights none of the camera's layers. Called while no job of the system runs.
    size_t GatherLights(int32_t type, uint32_t cameraMask, dynamic_array<const ParticleLightInstance*>& out,
                        const Plane* planes = nullptr, int32_t planeCount = 0) const;
    int32_t TemplateLightID() const { return m_HasTemplate ? m_TemplateLightID : 0; }
    // The particles leave: the instances go back to the pool.
    void RecycleLights() { m_ActiveCount = 0; }
    const ParticleLightInstance* ActiveLights() const { return m_Instances.data(); }
    size_t ActiveLightCount() const { return m_ActiveCount; }
    bool HasTemplate() const { return m_HasTemplate; }
    // The template's reach (its area range for area lights), 1 without one.
    float TemplateRange() const
    {
        if (!m_HasTemplate)
            return 1.0f;
        return m_Template.type == kParticleLightArea ? m_Template.areaRange : m_Template.range;
    }

    float ratio = 0.0f;
    int32_t light = 0; // "PPtr<Light>"
    bool randomDistribution = true;
    bool color = true;
    bool range = true;
    bool intensity = true;
    MinMaxCurve rangeCurve{kMinMaxCurveConstant, 1.0f};
    MinMaxCurve intensityCurve{kMinMaxCurveConstant, 1.0f};
    int32_t maxLights = 20;

private:
    XorShiftRandom m_Random;
    float m_RatioAccumulator = 0.0f;
    bool m_HasTemplate = false;
    ParticleLightTemplate m_Template;
    int32_t m_TemplateLightID = 0;
    // The pool: instances are made once and reused while particles carry lights.
    dynamic_array<ParticleLightInstance> m_Instances = dynamic_array<ParticleLightInstance>(kMemParticles);
    size_t m_ActiveCount = 0;
    dynamic_array<uint32_t> m_Colors = dynamic_array<uint32_t>(kMemParticles);
};

class LightsModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};

/*
 * Gives some particles a light copied from a template. AssignLights flags new rows,
 * PrepareTemplate fetches the template through the hook, Update builds one instance for each
 * flagged row, and GatherLights hands out those a camera can use. PrepareTemplate must come before
 * Update, and Update before GatherLights. The gathered pointers lead into m_Instances, so they
 * hold only until Update, PrepareTemplate or Reset changes that array.
 */
#include "engine/particles/modules/LightsModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Plane.h"
#include "engine/core/math/Quaternion.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{
// One hook serves all systems. While it is null, PrepareTemplate finds no template and no lights
// are made.
ParticleLightTemplateHook s_TemplateHook = nullptr;
} // namespace

void SetParticleLightTemplateHook(ParticleLightTemplateHook hook)
{
    s_TemplateHook = hook;
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.SetMode(kMinMaxCurveConstant, 1.0f);
    intensityCurve.SetMode(kMinMaxCurveConstant, 1.0f);
    maxLights = 20;
    m_RatioAccumulator = 0.0f;
    m_HasTemplate = false;
    m_TemplateLightID = 0;
    m_Instances.clear();
    m_ActiveCount = 0;
}

void LightsModule::CheckConsistency()
{
    // The comparison is false for NaN, which therefore becomes 0 along with negative ratios.
    ratio = ratio >= 0.0f ? std::min(ratio, 1.0f) : 0.0f;
    rangeCurve.Sanitize(1.0f);
    rangeCurve.ClampScalar(0.0f, INFINITY, 1.0f);
    intensityCurve.Sanitize(1.0f);
    intensityCurve.ClampScalar(0.0f, INFINITY, 1.0f);
    maxLights = std::max(maxLights, 0);
}

void LightsModule::ResetRandom(uint32_t seed)
{
    // The accumulated fraction goes back to 0 with the seed, so that a restart with the same seed
    // flags the same particles.
    m_Random.Seed(seed);
    m_RatioAccumulator = 0.0f;
}

void LightsModule::AssignLights(ParticleStorage& p, size_t first, size_t n)
{
    // The bits have to be enabled before their pointer is fetched.
    p.EnableLightBits();
    uint8_t* bits = p.LightBits();
    for (size_t i = first; i < p.Count(); ++i)
    {
        // A ratio of 0.25 lights a particle that draws 0.2 but not one that draws 0.3. The ratio
        // is tested against 0 first, because a draw of exactly 0 would otherwise pass.
        if (randomDistribution)
        {
            // Every new row draws, also past the ones asked for.
            bits[i] = ratio != 0.0f && m_Random.NextFloat() <= ratio ? 1 : 0;
            continue;
        }
        // Rows past the n asked for are cleared as well, but do not move the accumulator.
        bits[i] = 0;
        if (n == 0)
            continue;
        --n;
        // Spreads lights evenly and carries the fraction over to the next call. At ratio 0.4 the
        // sum goes 0.4, 0.8, 1.2, so the third particle is lit and 0.2 remains. Setting it to 0
        // instead would light one in three.
        m_RatioAccumulator += ratio;
        if (m_RatioAccumulator >= 1.0f)
        {
            bits[i] = 1;
            m_RatioAccumulator -= 1.0f;
        }
    }
}

void LightsModule::PrepareTemplate()
{
    // Filled as a local first, so a failed lookup leaves m_Template as it was and only clears
    // m_HasTemplate.
    ParticleLightTemplate t;
    m_HasTemplate = light != 0 && s_TemplateHook && s_TemplateHook(light, t);
    if (!m_HasTemplate)
        return;
    m_Template = t;
    // Instances are copies of one template object: another object starts them afresh.
    if (light != m_TemplateLightID)
    {
        m_Instances.clear();
        m_ActiveCount = 0;
        m_TemplateLightID = light;
    }
}

void LightsModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                          const ParticleModuleSet& modules, const ParticleStorage& p, bool meshRenderer)
{
    RecycleLights();
    if (!m_HasTemplate || !p.HasLightBits())
        return;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    // Particles simulated in the world already have world positions; others still need the
    // emitter's matrix.
    const Matrix4x4f& M = world ? Matrix4x4f::identity : state.emitterMatrix;
    const Vector3f sc = state.emitterScale;
    // Reduces the emitter's scale to one factor, the cube root of its volume: (1, 1, 8) gives 2.
    // fabs allows for mirrored axes, and the floor keeps a flat emitter from giving 0.
    const float e = std::max(1e-5f, std::cbrt(std::fabs(sc.x * sc.y * sc.z)));
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const bool current = p.Uses(kParticleGroupCurrentSize);
    // The colour as drawn, for each particle that carries a light: its own,
    // then colour over lifetime and colour by speed.
    if (color || intensity)
    {
        m_Colors.resize_uninitialized(p.Count());
        for (size_t i = 0; i < p.Count(); ++i)
            m_Colors[i] = p.Colors()[i];
    }
    const uint8_t* bits = p.LightBits();
    for (size_t i = 0; i < p.Count(); ++i)
    {
        if (!bits[i])
            continue;
        // The array grows only when more lights are needed than it has held so far; otherwise old
        // entries are reused. The reference below is taken after the push, which may move the
        // elements.
        if (m_ActiveCount == m_Instances.size())
            m_Instances.push_back(ParticleLightInstance());
        ParticleLightInstance& L = m_Instances[m_ActiveCount++];
        L.particle = uint32_t(i);
        const Vector3f at = M.MultiplyPoint3(
            {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
        // A point light shines the same in all directions, so its matrix needs only a position.
        if (m_Template.type == kParticleLightPoint)
        {
            L.localToWorld = Matrix4x4f::identity;
            L.localToWorld.Get(0, 3) = at.x;
            L.localToWorld.Get(1, 3) = at.y;
            L.localToWorld.Get(2, 3) = at.z;
        }
        else
        {
            // Other light types face along the particle's total velocity, the animated part
            // included. One that hardly moves faces along x instead.
            Vector3f d(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                       p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                       p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
            const float len = Magnitude(d);
            d = len > 1e-5f ? d / len : Vector3f(1, 0, 0);
            d = M.MultiplyVector3(d);
            Quaternionf q;
            // No rotation can be built when the direction is parallel to the up vector, so a
            // particle flying straight up or down is tried again with x as up.
            if (!LookRotationToQuaternion(d, {0, 1, 0}, q))
                LookRotationToQuaternion(d, {1, 0, 0}, q);
            L.localToWorld.MakeTranslationRotation(at, q);
        }
        InvertAffine3x4(L.localToWorld, L.worldToLocal);
        const float inv = p.Get(kParticleInvStartLifetime)[i];
        // Age percent is the share of the start lifetime gone by.
        const float t = inv > 0.0f ? std::clamp(p.Get(kParticleAgePercent)[i] * 0.01f, 0.0f, 1.0f) : 0.0f;
        const uint32_t seed = p.Seeds()[i];
        // Range and intensity add different offsets to the seed, so their random factors differ,
        // yet both stay the same for a particle from step to step.
        const float rho = rangeCurve.Evaluate(t, XorShiftRandom::FirstFloat(seed + kParticleRandomLightRange));
        const float kappa =
            intensityCurve.Evaluate(t, XorShiftRandom::FirstFloat(seed + kParticleRandomLightIntensity));
        // Works on a copy, so the colour modules below change the light and not the particle's
        // stored colour.
        uint32_t c = (color || intensity) ? m_Colors[i] : 0xFFFFFFFFu;
        if ((color || intensity) && (modules.color.enabled || modules.colorBySpeed.enabled))
        {
            const ParticleRecord record = p.ReadParticle(i);
            if (modules.color.enabled)
                modules.color.ApplyToParticle(record, c);
            if (modules.colorBySpeed.enabled)
                modules.colorBySpeed.ApplyToParticle(record, c);
        }
        const ColorRGBA32 bytes = ColorRGBA32::FromUInt32(c);
        L.color = color ? ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f)
                        : m_Template.color;
        // With a curve value of 0.5, a template intensity of 2 and an alpha byte of 51, the result
        // is 0.5 * 2 * 0.2 = 0.2.
        L.intensity = kappa * m_Template.intensity * (intensity ? bytes.a / 255.0f : 1.0f);
        float r0 = m_Template.type == kParticleLightArea ? m_Template.areaRange : m_Template.range;
        if (range)
        {
            const float sx = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
            float s = sx;
            if (size3D)
            {
                const float sy = current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i];
                const float sz = current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i];
                // Takes the mean size over the axes that are drawn. A mesh of (1, 1, 8) counts as
                // 2, while without a mesh x 4 and y 1 give 2 and z plays no part.
                s = meshRenderer ? std::cbrt(sx * sy * sz) : std::sqrt(sx * sy);
            }
            r0 *= s;
        }
        // With an emitter factor of 2, a curve value of 0.5, a template range of 10 and a particle
        // size of 3, the range is 2 * 0.5 * 30 = 30.
        L.range = e * rho * r0;
        L.type = m_Template.type;
        L.cullingMask = m_Template.cullingMask;
        L.spotAngle = m_Template.spotAngle;
    }
}

size_t LightsModule::GatherLights(int32_t type, uint32_t cameraMask, dynamic_array<const ParticleLightInstance*>& out,
                                  const Plane* planes, int32_t planeCount) const
{
    // All instances share the template's type, mask and intensity, so one test here can rule out
    // the whole system before the loop.
    if (!m_HasTemplate || m_Template.type != type || m_Template.bakedOnly ||
        (m_Template.cullingMask & cameraMask) == 0 || m_Template.intensity < 0.001f)
        return 0;
    // Counts only lights that pass the tests below, so culled ones do not use up maxLights. When
    // the limit is hit, the lights of the lowest rows win.
    size_t added = 0;
    for (size_t k = 0; k < m_ActiveCount; ++k)
    {
        const ParticleLightInstance& L = m_Instances[k];
        // Written as negated comparisons so that a NaN range or intensity is dropped too.
        if (!(L.range >= 1e-6f) || !(L.intensity >= 1e-6f))
            continue;
        // The bounding sphere (the light's place and range) must reach into the view.
        if (planes && planeCount > 0)
        {
            const Vector3f at(L.localToWorld.Get(0, 3), L.localToWorld.Get(1, 3), L.localToWorld.Get(2, 3));
            // A sphere that merely touches the view, with its range equal to the distance, is left
            // out.
            if (!(L.range > DistanceOutsidePlanes(at, planes, planeCount)))
                continue;
        }
        out.push_back(&L);
        // The limit is tested after an addition: 0 sets none.
        if (int32_t(++added) == maxLights)
            break;
    }
    return added;
}

// ---------------------------------------------------------------- bindings

namespace
{
// Returns null for an index that is no flag, which lets the getter and setter go on to the numeric
// properties.
bool* LightsBool(LightsModule& m, int32_t index)
{
    switch (index)
    {
    case 0:
        return &m.enabled;
    case 2:
        return &m.randomDistribution;
    case 3:
        return &m.color;
    case 4:
        return &m.range;
    case 5:
        return &m.intensity;
    default:
        return nullptr;
    }
}
} // namespace

void LightsModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // Registration order sets the indices that LightsBool, the getter and the setter depend on: 0
    // enabled, 1 ratio, 2 to 5 the flags, 6 and 7 the range curve, 8 and 9 the intensity curve. A
    // new property in the middle would shift all those after it.
    int32_t i = 0;
    AddNamed(t, this, "LightsModule.enabled", kParticlePropertyBool, i);
    AddNamed(t, this, "LightsModule.ratio", kParticlePropertyFloat, i);
    for (const char* b : {"randomDistribution", "useParticleColor", "sizeAffectsRange", "alphaAffectsIntensity"})
        AddNamed(t, this, std::string("LightsModule.") + b, kParticlePropertyBool, i);
    AddCurve(t, this, "LightsModule.rangeCurve", i);
    AddCurve(t, this, "LightsModule.intensityCurve", i);
}

float LightsModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    LightsModule& m = ps.GetModules().lights;
    if (bool* b = LightsBool(m, index))
        return *b ? 1.0f : 0.0f;
    switch (index)
    {
    case 1:
        return m.ratio;
    case 6:
    case 7:
        return particle_bindings::GetCurve(m.rangeCurve, index == 7);
    case 8:
    case 9:
        return particle_bindings::GetCurve(m.intensityCurve, index == 9);
    default:
        return 0.0f;
    }
}

void LightsModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 9)
        return;
    // As in the other modules' setters, the sync comes before the first write and after the index
    // check.
    ps.SyncJobs(true);
    LightsModule& m = ps.GetModules().lights;
    if (bool* b = LightsBool(m, index))
        *b = particle_bindings::AsBool(value);
    else if (index == 1)
        m.ratio = value;
    else if (index == 6 || index == 7)
        particle_bindings::SetCurve(m.rangeCurve, index == 7, value);
    else if (index == 8 || index == 9)
        particle_bindings::SetCurve(m.intensityCurve, index == 9, value);
}

/*
 * Adds a turning rate over each particle's age to its angular velocity, and gives particles that
 * are created already aged the angle for the time they missed. Both paths use the same curves,
 * seeded draw and sign, so they must change together or aged particles will no longer match the
 * others. RotationBySpeedModule takes its sign from here as well. The bindings at the end reach
 * the settings through a flat index.
 */
#include "engine/particles/modules/RotationModule.h"

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

float ParticleRotationSign(uint32_t seed, float randomizeRotationDirection)
{
    // The sign depends only on the seed and the setting, so a particle keeps it while both stay
    // the same. With a setting of 0.25, a draw of 0.3 gives +1 and a draw of 0.2 gives -1.
    return XorShiftRandom::FirstFloat(seed + kParticleRandomRotationSign) > randomizeRotationDirection ? 1.0f : -1.0f;
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    x.SetMode(kMinMaxCurveConstant, 0.0f);
    y.SetMode(kMinMaxCurveConstant, 0.0f);
    curve.SetMode(kMinMaxCurveConstant, 0.7853982f);
}

void RotationModule::Update(ParticleStorage& p, float randomizeRotationDirection, size_t first, size_t end) const
{
    if (!p.Has(kParticleGroupAngularVelocity))
        return;
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const ParticleFloatStream out[3] = {kParticleAngularVelocityX, kParticleAngularVelocityY,
                                        kParticleAngularVelocityZ};
    const float* age = p.Get(kParticleAgePercent);
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        float* w = p.Get(out[axis]);
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t seed = p.Seeds()[i];
            const float r = XorShiftRandom::FirstFloat(seed + kParticleRandomRotation);
            // Age is stored as a percentage, so 50 becomes 0.5 on the curve.
            w[i] += ParticleRotationSign(seed, randomizeRotationDirection) * curves[axis]->Evaluate(age[i] * 0.01f, r);
        }
    }
}

void RotationModule::AdvanceStartRotation(ParticleStorage& p, float randomizeRotationDirection, size_t first,
                                          size_t end) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const ParticleFloatStream out[3] = {kParticleRotationX, kParticleRotationY, kParticleRotationZ};
    // The x and y rows exist only with 3D rotation.
    const int firstAxis = separateAxes && p.Uses(kParticleGroupRotation3D) ? 0 : 2;
    for (int axis = firstAxis; axis < 3; ++axis)
    {
        float* rotation = p.Get(out[axis]);
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t seed = p.Seeds()[i];
            const float r = XorShiftRandom::FirstFloat(seed + kParticleRandomRotation);
            const float t = p.Get(kParticleAgePercent)[i] * 0.01f;
            const float lifetime = 1.0f / p.Get(kParticleInvStartLifetime)[i];
            // The integral runs over normalised age, so the lifetime factor turns it into real
            // time. A constant 0.7853982 integrated to t = 0.5 gives about 0.393, and a lifetime
            // of 4 makes that about 1.57.
            rotation[i] += lifetime * ParticleRotationSign(seed, randomizeRotationDirection) *
                           IntegrateMinMaxCurve(*curves[axis], t, r);
        }
    }
}

// ---------------------------------------------------------------- bindings

void RotationModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "RotationModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"x", "y", "curve"})
        AddCurve(t, this, std::string("RotationModule.") + c, i);
}

float RotationModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    RotationModule& m = ps.GetModules().rotation;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.curve};
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Each curve takes two slots after the switch, in registration order. Index 4 gives (4 - 1) /
    // 2 = 1, the y curve, and remainder 1, the second of its two values.
    if (index >= 1 && index <= 6)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    return 0.0f;
}

void RotationModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 6)
        return;
    ps.SyncJobs(true);
    RotationModule& m = ps.GetModules().rotation;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.curve};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
}

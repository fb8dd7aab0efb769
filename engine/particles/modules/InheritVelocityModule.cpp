/*
 * Passes the emitter's velocity on to particles, scaled by a multiplier. ApplyAtBirth either adds
 * it to the particle's own velocity at once or, when NeedsBirthVelocity says so, stores it per
 * row. Update then scales the stored or the current emitter velocity and adds it to the animated
 * velocity. Both derive the random factor from the particle's seed and the same offset, so a
 * particle keeps one factor for life.
 */
#include "engine/particles/modules/InheritVelocityModule.h"

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = kInheritVelocityInitial;
    m_Curve.SetMode(kMinMaxCurveConstant, 0.0f);
}

void InheritVelocityModule::CheckConsistency()
{
    m_Curve.ClampScalar(-100000.0f, 100000.0f, 0.0f);
}

bool InheritVelocityModule::NeedsBirthVelocity() const
{
    // A curve multiplier changes as the particle ages, so its birth velocity has to be kept. With
    // one or two constants the factor is final at birth and nothing needs storing.
    const int16_t mode = m_Curve.GetState();
    return m_Mode == kInheritVelocityInitial && (mode == kMinMaxCurveCurve || mode == kMinMaxCurveTwoCurves);
}

void InheritVelocityModule::ApplyAtBirth(ParticleStorage& p, size_t first, size_t end, const Vector3f& emitterVelocity,
                                         float normalizedTime) const
{
    if (m_Mode != kInheritVelocityInitial)
        return;
    if (NeedsBirthVelocity())
    {
        // Without the columns for it there is nowhere to store the velocity, and the particle
        // inherits nothing.
        if (!p.Has(kParticleGroupInheritedVelocity))
            return;
        for (size_t i = first; i < end; ++i)
        {
            p.Get(kParticleInheritedVelocityX)[i] = emitterVelocity.x;
            p.Get(kParticleInheritedVelocityY)[i] = emitterVelocity.y;
            p.Get(kParticleInheritedVelocityZ)[i] = emitterVelocity.z;
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        // At birth the curve is read at the time passed in by the caller, while Update reads it at
        // the particle's own age.
        const float k =
            m_Curve.Evaluate(normalizedTime, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomInheritVelocity));
        p.Get(kParticleVelocityX)[i] += emitterVelocity.x * k;
        p.Get(kParticleVelocityY)[i] += emitterVelocity.y * k;
        p.Get(kParticleVelocityZ)[i] += emitterVelocity.z * k;
    }
}

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                   ParticleStorage& p, size_t first, size_t end) const
{
    if (settings.moveWithTransform != kParticleSpaceWorld)
        return;
    const bool current = m_Mode == kInheritVelocityCurrent;
    // Constant multipliers of initial mode were settled at birth.
    if (!current && !NeedsBirthVelocity())
        return;
    if (!current && !p.Has(kParticleGroupInheritedVelocity))
        return;
    const float* age = p.Get(kParticleAgePercent);
    for (size_t i = first; i < end; ++i)
    {
        // Age runs in percent, so 25 reads the curve at 0.25.
        const float k =
            m_Curve.Evaluate(age[i] * 0.01f, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomInheritVelocity));
        const Vector3f v = current
                               ? state.emitterVelocity
                               : Vector3f(p.Get(kParticleInheritedVelocityX)[i], p.Get(kParticleInheritedVelocityY)[i],
                                          p.Get(kParticleInheritedVelocityZ)[i]);
        // InitialModule::Update zeroes the animated velocity, so this share is added afresh and
        // must come after that clearing. Run before it, the share would be lost.
        p.Get(kParticleAnimatedVelocityX)[i] += v.x * k;
        p.Get(kParticleAnimatedVelocityY)[i] += v.y * k;
        p.Get(kParticleAnimatedVelocityZ)[i] += v.z * k;
    }
}

// ---------------------------------------------------------------- bindings

void InheritVelocityModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The order of registration fixes the indices used by the getter and setter below: 0 is the
    // enabled flag, 1 and 2 are the two curve values.
    int32_t i = 0;
    AddNamed(t, this, "InheritVelocityModule.enabled", kParticlePropertyBool, i);
    AddCurve(t, this, "InheritVelocityModule.m_Curve", i);
}

float InheritVelocityModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    InheritVelocityModule& m = ps.GetModules().inheritVelocity;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 1 || index == 2)
        return particle_bindings::GetCurve(m.m_Curve, index == 2);
    return 0.0f;
}

void InheritVelocityModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 2)
        return;
    // The jobs are synced before the module is written. An index out of range has already returned
    // and causes no sync.
    ps.SyncJobs(true);
    InheritVelocityModule& m = ps.GetModules().inheritVelocity;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(m.m_Curve, index == 2, value);
}

/*
 * Turns each particle's speed into angular velocity and adds it to the rows that RotationModule
 * also adds to, so the two contributions sum. Update maps the speed to a curve position through
 * range, which CheckConsistency keeps from collapsing. The bindings at the end expose the same
 * settings by index.
 */
#include "engine/particles/modules/RotationBySpeedModule.h"

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "engine/particles/modules/RotationModule.h"

void RotationBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    range = Vector2f(0.0f, 1.0f);
    x.SetMode(kMinMaxCurveConstant, 0.0f);
    y.SetMode(kMinMaxCurveConstant, 0.0f);
    curve.SetMode(kMinMaxCurveConstant, 0.7853982f);
}

void RotationBySpeedModule::CheckConsistency()
{
    // The negated less-than also catches a NaN upper bound. A range of 5..5 becomes 5..5.001.
    if (!(range.x + 0.001f < range.y))
        range.y = range.x + 0.001f;
}

void RotationBySpeedModule::Update(ParticleStorage& p, float randomizeRotationDirection, size_t first, size_t end) const
{
    if (!p.Has(kParticleGroupAngularVelocity))
        return;
    float scale, offset;
    SpeedRangeToScaleOffset(range.x, range.y, scale, offset);
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const ParticleFloatStream out[3] = {kParticleAngularVelocityX, kParticleAngularVelocityY,
                                        kParticleAngularVelocityZ};
    // Without separate axes the loop starts at 2, so curve alone turns z, and x and y are ignored.
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        float* w = p.Get(out[axis]);
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t seed = p.Seeds()[i];
            // The draw depends on the seed alone, so a particle keeps the same r on every step.
            const float r = XorShiftRandom::FirstFloat(seed + kParticleRandomRotationBySpeed);
            const float t = NormalizedParticleSpeed(p, i, scale, offset, range.x);
            w[i] += ParticleRotationSign(seed, randomizeRotationDirection) * curves[axis]->Evaluate(t, r);
        }
    }
}

// ---------------------------------------------------------------- bindings

namespace
{
particle_bindings::BySpeedProperties Properties(RotationBySpeedModule& m)
{
    // The curves go in as pointers into the module, in the order RegisterProperties names them.
    return {m.enabled, {&m.x, &m.y, &m.curve}, m.range};
}
} // namespace

void RotationBySpeedModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    static const char* const kCurves[3] = {"x", "y", "curve"};
    particle_bindings::RegisterBySpeed(t, this, "RotationBySpeedModule", kCurves);
}

float RotationBySpeedModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    return particle_bindings::GetBySpeed(Properties(ps.GetModules().rotationBySpeed), index);
}

void RotationBySpeedModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index >= particle_bindings::kBySpeedPropertyCount)
        return;
    // Jobs are synced before the write, and only once the index is known to be valid.
    ps.SyncJobs(true);
    particle_bindings::SetBySpeed(Properties(ps.GetModules().rotationBySpeed), index, value);
}

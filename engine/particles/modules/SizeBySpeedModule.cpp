/*
 * Scales particle sizes by a curve over speed and exposes the module's settings as indexed
 * properties. Update works on whole streams, one axis after another, and keeps no state between
 * calls. The property methods pass a view of the live module to helpers shared in
 * particle_bindings, which do the index decoding.
 */
#include "engine/particles/modules/SizeBySpeedModule.h"

#include <algorithm>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

void SizeBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    range = Vector2f(0.0f, 1.0f);
    curve.SetMode(kMinMaxCurveCurve, 1.0f);
    y.SetMode(kMinMaxCurveCurve, 1.0f);
    z.SetMode(kMinMaxCurveCurve, 1.0f);
}

void SizeBySpeedModule::CheckConsistency()
{
    // A NaN fails the comparison and stays as it is.
    if (range.y - 0.001f < range.x)
        range.x = range.y - 0.001f;
}

void SizeBySpeedModule::Update(ParticleStorage& p, size_t end, bool sizeWritten) const
{
    float scale, offset;
    SpeedRangeToScaleOffset(range.x, range.y, scale, offset);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    // Without separate axes the first curve drives all three, so a 3D size keeps its proportions.
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const ParticleFloatStream start[3] = {kParticleSizeX, kParticleSizeY, kParticleSizeZ};
    const ParticleFloatStream current[3] = {kParticleCurrentSizeX, kParticleCurrentSizeY, kParticleCurrentSizeZ};
    for (int axis = 0; axis < (size3D ? 3 : 1); ++axis)
    {
        // Reading the start size when nothing was written this pass keeps factors from piling up:
        // size 2 with factor 0.5 gives 1 on every update, not 1, then 0.5, then 0.25. When source
        // and out are the same stream, each row is read before it is written.
        const float* source = p.Get(sizeWritten ? current[axis] : start[axis]);
        float* out = p.Get(current[axis]);
        for (size_t i = 0; i < end; ++i)
        {
            // The draw depends only on the particle's seed, so a particle keeps the same r in
            // every update and on all axes.
            const float r = XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomSizeBySpeed);
            const float t = NormalizedParticleSpeed(p, i, scale, offset, range.x);
            out[i] = source[i] * std::max(0.0f, curves[axis]->Evaluate(t, r));
        }
    }
}

// ---------------------------------------------------------------- bindings

namespace
{
particle_bindings::BySpeedProperties Properties(SizeBySpeedModule& m)
{
    return {m.enabled, {&m.curve, &m.y, &m.z}, m.range};
}
} // namespace

void SizeBySpeedModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    // The order must match the curve pointers in Properties.
    static const char* const kCurves[3] = {"curve", "y", "z"};
    particle_bindings::RegisterBySpeed(t, this, "SizeBySpeedModule", kCurves);
}

float SizeBySpeedModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    return particle_bindings::GetBySpeed(Properties(ps.GetModules().sizeBySpeed), index);
}

void SizeBySpeedModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // A bad index returns before the job sync and changes nothing.
    if (index < 0 || index >= particle_bindings::kBySpeedPropertyCount)
        return;
    ps.SyncJobs(true);
    particle_bindings::SetBySpeed(Properties(ps.GetModules().sizeBySpeed), index, value);
}

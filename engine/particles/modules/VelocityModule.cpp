/*
 * Adds a velocity over lifetime to particles and bounds the movement it can cause. Update and
 * CatchUpEmitted share Evaluate and the same seeded randoms, so a particle created already aged
 * gets the velocity that a regular step would give it at that age. CatchUpEmitted also integrates
 * that velocity to move the particle, and AddBounds uses the range of the same integral. The
 * bindings expose the flag and the three axes by index.
 */
#include "engine/particles/modules/VelocityModule.h"

#include "engine/core/math/AABB.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

void VelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    x.SetMode(kMinMaxCurveConstant, 0.0f);
    y.SetMode(kMinMaxCurveConstant, 0.0f);
    z.SetMode(kMinMaxCurveConstant, 0.0f);
}

// x's mode picks the form for all three axes: in the constant forms y and z
// are read as constants too, whatever their own mode.
Vector3f VelocityModule::Evaluate(float t, const float r[3]) const
{
    return EvaluateAxesInFirstMode(x, y, z, t, r);
}

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleStorage& p, size_t first, size_t end) const
{
    const ModuleAxes M = ModuleSpaceMatrix(settings, state, inWorldSpace);
    const float* age = p.Get(kParticleAgePercent);
    float* ax = p.Get(kParticleAnimatedVelocityX);
    float* ay = p.Get(kParticleAnimatedVelocityY);
    float* az = p.Get(kParticleAnimatedVelocityZ);
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        // Drawn from the particle's seed, not a running generator, so a particle keeps its place
        // between minimum and maximum for life.
        ThreeRandoms(kParticleRandomVelocity, p.Seeds()[i], r);
        const Vector3f v = M.Apply(Evaluate(age[i] * 0.01f, r));
        // Adds rather than assigns, so velocity already in these columns is kept.
        ax[i] += v.x;
        ay[i] += v.y;
        az[i] += v.z;
    }
}

void VelocityModule::CatchUpEmitted(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                    ParticleStorage& p, size_t first, size_t end) const
{
    const ModuleAxes M = ModuleSpaceMatrix(settings, state, inWorldSpace);
    // The integral must follow x's mode, as Evaluate does, or distance and velocity would disagree
    // when the axes have different modes.
    const int16_t mode = x.GetState();
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        ThreeRandoms(kParticleRandomVelocity, p.Seeds()[i], r);
        const float t = p.Get(kParticleAgePercent)[i] * 0.01f;
        // The column stores the inverse, so this recovers the start lifetime in seconds.
        const float lifetime = 1.0f / p.Get(kParticleInvStartLifetime)[i];
        const Vector3f v = M.Apply(Evaluate(t, r));
        p.Get(kParticleAnimatedVelocityX)[i] += v.x;
        p.Get(kParticleAnimatedVelocityY)[i] += v.y;
        p.Get(kParticleAnimatedVelocityZ)[i] += v.z;
        float I[3];
        for (int k = 0; k < 3; ++k)
        {
            const MinMaxCurve& c = *axes[k];
            // These integrals run over normalised age from 0 to t; the lifetime below turns them
            // into distance. A constant 2 at 40 percent of a 5 second life gives 0.4 * 2 = 0.8,
            // then 0.8 * 5 = 4, the same as 2 per second for 2 seconds.
            if (mode == kMinMaxCurveConstant)
                I[k] = t * c.GetScalar();
            else if (mode == kMinMaxCurveTwoConstants)
                I[k] = t * (c.GetMinScalar() + r[k] * (c.GetScalar() - c.GetMinScalar()));
            else
                I[k] = IntegrateMinMaxCurve(c, t, r[k]);
        }
        // The axes are turned after integrating, so the whole distance uses the present
        // orientation, not the ones passed through since birth.
        const Vector3f d = M.Apply(Vector3f(I[0], I[1], I[2]) * lifetime);
        p.Get(kParticlePositionX)[i] += d.x;
        p.Get(kParticlePositionY)[i] += d.y;
        p.Get(kParticlePositionZ)[i] += d.z;
    }
}

void VelocityModule::AddBounds(MinMaxBounds& out, const Matrix4x4f& matrix, float time) const
{
    // The displacement is the velocity's integral over the lifetime: its
    // range, not the velocity's own, times the longest lifetime.
    const std::pair<float, float> rx = x.GetIntegralRange(), ry = y.GetIntegralRange(), rz = z.GetIntegralRange();
    MinMaxBounds box(Vector3f(rx.first, ry.first, rz.first) * time, Vector3f(rx.second, ry.second, rz.second) * time);
    if (inWorldSpace)
    {
        Matrix4x4f m = matrix;
        // A displacement has no origin: keeping the translation would shift the box by the
        // system's position.
        m.SetPosition(Vector3f(0, 0, 0));
        MinMaxBounds turned;
        TransformMinMaxBounds(box, m, turned);
        box = turned;
    }
    // Replaces out instead of growing it, so a caller that gathers several boxes has to combine
    // them itself.
    out = box;
}

// ---------------------------------------------------------------- bindings

void VelocityModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "VelocityModule.enabled", kParticlePropertyBool, i);
    for (const char* axis : {"x", "y", "z"})
        AddCurve(t, this, std::string("VelocityModule.") + axis, i);
}

float VelocityModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    VelocityModule& m = ps.GetModules().velocity;
    // The order must match the registration loop: after the flag each axis takes two indices, so
    // index 4 gives (4 - 1) / 2 = 1, y, and a remainder of 1, its second value.
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.z};
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index >= 1 && index <= 6)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    return 0.0f;
}

void VelocityModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 6)
        return;
    // Jobs are synced before the curves or flag are written.
    ps.SyncJobs(true);
    VelocityModule& m = ps.GetModules().velocity;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.z};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
}

/*
 * Applies an acceleration per axis to particles, in one of two ways. Update adds force times step
 * to the velocities of living particles, while UpdateCatchUp uses integrals to give particles
 * created with an age the velocity and displacement they would have gained. Both rotate the result
 * with the matrix from ModuleSpaceMatrix, and both derive per-particle randoms from the seed
 * unless per-frame randomisation is on in Update. GetDisplacementBounds estimates the reach of the
 * force from the same second integrals.
 */
#include "engine/particles/modules/ForceModule.h"

#include <algorithm>

#include "engine/core/math/AABB.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{

// The lowest and highest second integral over normalised time 0..1.
std::pair<float, float> DoubleIntegralRange(const MinMaxCurve& c)
{
    switch (c.GetState())
    {
    // A constant F integrates twice to F / 2 at the end of life, and the displacement starts from
    // zero. So 4 gives the range 0 to 2, and -4 gives -2 to 0.
    case kMinMaxCurveConstant:
        return {std::min(0.0f, 0.5f * c.GetScalar()), std::max(0.0f, 0.5f * c.GetScalar())};
    case kMinMaxCurveTwoConstants:
    {
        const float a = 0.5f * c.GetMinScalar(), b = 0.5f * c.GetScalar();
        return {std::min(a, b), std::max(a, b)};
    }
    default:
    {
        // Curves are sampled at 20 points, for both extremes of the random blend. The range starts
        // at zero so that it includes the particle's starting point, and the peak may lie before
        // the end of life if the force changes sign.
        float lo = 0.0f, hi = 0.0f;
        for (int k = 1; k <= 20; ++k)
            for (float r : {0.0f, 1.0f})
            {
                const float v = IntegrateMinMaxCurveTwice(c, 0.05f * float(k), r);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        return {lo, hi};
    }
    }
}
} // namespace

void ForceModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    x.SetMode(kMinMaxCurveConstant, 0.0f);
    y.SetMode(kMinMaxCurveConstant, 0.0f);
    z.SetMode(kMinMaxCurveConstant, 0.0f);
}

// x's mode picks the form for all three axes.
Vector3f ForceModule::Evaluate(float t, const float r[3]) const
{
    return EvaluateAxesInFirstMode(x, y, z, t, r);
}

// Not const, because per-frame randomisation advances the module's own generator. Only velocities
// change here; positions are left alone.
void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& p,
                         size_t first, size_t end, const float dt[4])
{
    const ModuleAxes M = ModuleSpaceMatrix(settings, state, inWorldSpace);
    const float* age = p.Get(kParticleAgePercent);
    float* vx = p.Get(kParticleVelocityX);
    float* vy = p.Get(kParticleVelocityY);
    float* vz = p.Get(kParticleVelocityZ);
    for (size_t g = first; g < end; g += 4)
    {
        float lanes[3][4];
        if (randomizePerFrame)
            // Three steps per group in every mode, so the sequence depends only on the group count.
            for (int k = 0; k < 3; ++k)
                random.NextFloat(lanes[k]);
        // The last group may be partial, so rows are checked against end even though four lanes
        // were drawn.
        for (size_t j = 0; j < 4 && g + j < end; ++j)
        {
            const size_t i = g + j;
            float r[3];
            if (randomizePerFrame)
                for (int k = 0; k < 3; ++k)
                    r[k] = lanes[k][j];
            else
                ThreeRandoms(kParticleRandomForce, p.Seeds()[i], r);
            // Age is stored as a percentage, so 25 samples the curve at 0.25. With the seed-based
            // randoms a particle gets the same r on each step and keeps its place between the two
            // curves.
            const Vector3f f = M.Apply(Evaluate(age[i] * 0.01f, r)) * dt[j];
            vx[i] += f.x;
            vy[i] += f.y;
            vz[i] += f.z;
        }
    }
}

// Adds only the force's own contribution; travel due to the starting velocity is not included. It
// uses the seed-based randoms even when randomizePerFrame is set, as no per-step draws exist for
// time already lived.
void ForceModule::UpdateCatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                ParticleStorage& p, size_t first, size_t end) const
{
    const ModuleAxes M = ModuleSpaceMatrix(settings, state, inWorldSpace);
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    // The mode of x decides for y and z as well, matching Evaluate, so the closed form agrees with
    // the stepped update.
    const int16_t mode = x.GetState();
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        ThreeRandoms(kParticleRandomForce, p.Seeds()[i], r);
        const float a = p.Get(kParticleAgePercent)[i] * 0.01f;
        // The column holds the inverse of the lifetime, which must not be zero.
        const float L = 1.0f / p.Get(kParticleInvStartLifetime)[i];
        float I1[3], I2[3];
        for (int k = 0; k < 3; ++k)
        {
            const MinMaxCurve& c = *axes[k];
            if (mode == kMinMaxCurveConstant || mode == kMinMaxCurveTwoConstants)
            {
                const float F = mode == kMinMaxCurveConstant
                                    ? c.GetScalar()
                                    : c.GetMinScalar() + r[k] * (c.GetScalar() - c.GetMinScalar());
                I1[k] = F * a;
                I2[k] = 0.5f * F * a * a;
            }
            else
            {
                I1[k] = IntegrateMinMaxCurve(c, a, r[k]);
                I2[k] = IntegrateMinMaxCurveTwice(c, a, r[k]);
            }
        }
        // The integrals run over normalised age, so converting to seconds takes one factor of
        // lifetime for velocity and two for displacement. With force 2, lifetime 4 and age 0.5, I1
        // is 1 and I2 is 0.25, giving velocity 4 and displacement 4, the same as 2 seconds at
        // acceleration 2.
        const Vector3f d = M.Apply(Vector3f(I2[0], I2[1], I2[2]) * (L * L));
        const Vector3f v = M.Apply(Vector3f(I1[0], I1[1], I1[2]) * L);
        p.Get(kParticlePositionX)[i] += d.x;
        p.Get(kParticlePositionY)[i] += d.y;
        p.Get(kParticlePositionZ)[i] += d.z;
        p.Get(kParticleVelocityX)[i] += v.x;
        p.Get(kParticleVelocityY)[i] += v.y;
        p.Get(kParticleVelocityZ)[i] += v.z;
    }
}

void ForceModule::GetDisplacementBounds(MinMaxBounds& out, const Matrix4x4f& worldToLocal, float time) const
{
    const std::pair<float, float> rx = DoubleIntegralRange(x), ry = DoubleIntegralRange(y), rz = DoubleIntegralRange(z);
    // The ranges cover a whole normalised life, so time is taken as the full lifetime and enters
    // squared. A constant 4 over 3 seconds reaches 2 * 9 = 18.
    const float t2 = time * time;
    MinMaxBounds box(Vector3f(rx.first, ry.first, rz.first) * t2, Vector3f(rx.second, ry.second, rz.second) * t2);
    if (inWorldSpace)
    {
        Matrix4x4f m = worldToLocal;
        // A displacement has no origin, so only the rotation and scale of the matrix may act on
        // it; a translation would shift the box by the emitter's position.
        m.SetPosition(Vector3f(0, 0, 0));
        MinMaxBounds turned;
        TransformMinMaxBounds(box, m, turned);
        box = turned;
    }
    out = box;
}

// ---------------------------------------------------------------- bindings

void ForceModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // Registration order defines the indices used below: 0 is enabled, 1 to 6 are two entries for
    // each of x, y and z, and 7 is randomizePerFrame. Inserting a property in the middle means
    // changing the getter and setter too.
    int32_t i = 0;
    AddNamed(t, this, "ForceModule.enabled", kParticlePropertyBool, i);
    for (const char* axis : {"x", "y", "z"})
        AddCurve(t, this, std::string("ForceModule.") + axis, i);
    AddNamed(t, this, "ForceModule.randomizePerFrame", kParticlePropertyBool, i);
}

float ForceModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    ForceModule& m = ps.GetModules().force;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.z};
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 7)
        return m.randomizePerFrame ? 1.0f : 0.0f;
    // Index 4 gives (4 - 1) / 2 = 1, the y curve, and a remainder of 1 picks the second of its two
    // values.
    if (index >= 1 && index <= 6)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    return 0.0f;
}

void ForceModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 7)
        return;
    // Update reads these curves and flags, so the jobs are synchronised before they change.
    ps.SyncJobs(true);
    ForceModule& m = ps.GetModules().force;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.z};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index == 7)
        m.randomizePerFrame = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
}

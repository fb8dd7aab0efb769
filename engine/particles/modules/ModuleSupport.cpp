/*
 * Supplies the shared arithmetic of the particle modules: changes of axes, integrals of curve
 * settings, speed mapping, repeatable per-particle randoms and the by-speed property table. The
 * functions keep no state between calls; results depend on the arguments and, for speeds, on the
 * particle streams. Both integrals use closed forms for constants and share one piecewise
 * quadrature for curves. The property functions agree on one index layout, set by the order of
 * registration.
 */
#include "engine/particles/modules/ModuleSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"

#include "engine/particles/ParticleSystemTypes.h"

// Takes the upper 3x3 columns and drops the translation, so the result suits directions and
// velocities, not points. The identity flag must be cleared, or Apply would return its input
// untouched.
ModuleAxes ModuleAxes::FromMatrix(const Matrix4x4f& m)
{
    ModuleAxes a;
    a.c0 = {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)};
    a.c1 = {m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)};
    a.c2 = {m.Get(0, 2), m.Get(1, 2), m.Get(2, 2)};
    a.identity = false;
    return a;
}

ModuleAxes ModuleSpaceMatrix(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                             bool moduleInWorld)
{
    const bool simulationInWorld = settings.moveWithTransform == kParticleSpaceWorld;
    const Vector3f& s = state.emitterScale;
    ModuleAxes a;
    if (simulationInWorld && !moduleInWorld)
        a = ModuleAxes::FromMatrix(state.emitterMatrix);
    else if (!simulationInWorld && moduleInWorld)
    {
        // Scaling the columns multiplies the module's x, y and z by the emitter scale before the
        // axes change.
        a = ModuleAxes::FromMatrix(state.emitterInverseMatrix);
        a.c0 = a.c0 * s.x;
        a.c1 = a.c1 * s.y;
        a.c2 = a.c2 * s.z;
    }
    else if (simulationInWorld && moduleInWorld)
    {
        // Both spaces are the world, so no rotation is needed and just the scale remains, as a
        // diagonal.
        a.c0 = {s.x, 0, 0};
        a.c1 = {0, s.y, 0};
        a.c2 = {0, 0, s.z};
        a.identity = false;
    }
    // When both spaces are local no branch ran, and the default identity is returned.
    return a;
}

void ModuleSpaceMatrices(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool moduleInWorld,
                         ModuleAxes& forward, ModuleAxes& back)
{
    const bool simulationInWorld = settings.moveWithTransform == kParticleSpaceWorld;
    forward = ModuleAxes();
    back = ModuleAxes();
    if (simulationInWorld == moduleInWorld)
        return;
    const Matrix4x4f& toWorld = state.emitterMatrix;
    const Matrix4x4f& toLocal = state.emitterInverseMatrix;
    forward = ModuleAxes::FromMatrix(simulationInWorld ? toWorld : toLocal);
    back = ModuleAxes::FromMatrix(simulationInWorld ? toLocal : toWorld);
}

namespace
{
// Between its breaks (keys, polynomial splits) a curve setting is one cubic:
// three-point Gauss-Legendre per piece is exact for it and for it times the
// linear weight of the second integral.
float IntegratePieces(const MinMaxCurve& c, float t, float random, bool twice)
{
    // Written as a negation so that a NaN t also gives 0.
    if (!(t > 0.0f))
        return 0.0f;
    float breaks[64];
    int n = 0;
    auto addKeys = [&](const AnimationCurve* curve)
    {
        if (!curve)
            return;
        // Keys stop at 60 so that the two splits and t still fit: at most 63 of the 64 slots are
        // used.
        for (int i = 0; i < curve->GetKeyCount() && n < 60; ++i)
            breaks[n++] = curve->GetKey(i).time;
    };
    addKeys(c.GetMaxCurve());
    if (c.GetState() == kMinMaxCurveTwoCurves)
        addKeys(c.GetMinCurve());
    breaks[n++] = c.GetMaxPolynomial().split;
    breaks[n++] = c.GetMinPolynomial().split;
    breaks[n++] = t;
    std::sort(breaks, breaks + n);
    // Three nodes are exact up to degree five; a cubic times the linear weight reaches degree
    // four.
    static const float kNodes[3] = {-0.774596669241483f, 0.0f, 0.774596669241483f};
    static const float kWeights[3] = {5.0f / 9.0f, 8.0f / 9.0f, 5.0f / 9.0f};
    float from = 0.0f;
    double total = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Breaks beyond t collapse onto t, and duplicates or breaks at or below the previous end
        // are skipped. With sorted breaks 0, 0.5, 0.6, 1, 1 and t = 0.6 the pieces are 0 to 0.5
        // and 0.5 to 0.6.
        const float to = std::min(breaks[i], t);
        if (to <= from)
            continue;
        const float half = 0.5f * (to - from), mid = 0.5f * (to + from);
        for (int k = 0; k < 3; ++k)
        {
            const float u = mid + half * kNodes[k];
            // The weight t - u folds the double integral into a single one. For a constant 1 it
            // gives t * t / 2, which matches the closed form in IntegrateMinMaxCurveTwice.
            total += double(kWeights[k] * half * c.Evaluate(u, random) * (twice ? t - u : 1.0f));
        }
        from = to;
    }
    return float(total);
}
} // namespace

float IntegrateMinMaxCurve(const MinMaxCurve& c, float t, float random)
{
    switch (c.GetState())
    {
    case kMinMaxCurveConstant:
        return t * c.GetScalar();
    case kMinMaxCurveTwoConstants:
        // With constants 2 and 6, random 0.25 and t = 0.5 the blended value is 3 and the integral
        // 1.5.
        return t * (c.GetMinScalar() + random * (c.GetScalar() - c.GetMinScalar()));
    default:
        return IntegratePieces(c, t, random, false);
    }
}

float IntegrateMinMaxCurveTwice(const MinMaxCurve& c, float t, float random)
{
    switch (c.GetState())
    {
    case kMinMaxCurveConstant:
        return 0.5f * t * t * c.GetScalar();
    case kMinMaxCurveTwoConstants:
        return 0.5f * t * t * (c.GetMinScalar() + random * (c.GetScalar() - c.GetMinScalar()));
    default:
        return IntegratePieces(c, t, random, true);
    }
}

float NormalizedParticleSpeed(const ParticleStorage& p, size_t i, float scale, float offset, float rangeStart)
{
    const float vx = p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i];
    const float vy = p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i];
    const float vz = p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i];
    const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    const float t = offset + scale * speed;
    // A range of 5 to 5 gives an infinite scale and a minus infinite offset, whose sum is NaN. The
    // test has to come before the clamp, which would let NaN through.
    if (std::isnan(t))
        return speed > rangeStart ? 1.0f : 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

Vector3f EvaluateAxesInFirstMode(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float t,
                                 const float r[3])
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    float v[3];
    // The state is read once, from x; the constant branches then ignore t.
    const int16_t mode = x.GetState();
    for (int k = 0; k < 3; ++k)
    {
        const MinMaxCurve& c = *axes[k];
        if (mode == kMinMaxCurveTwoConstants)
            v[k] = c.GetMinScalar() + r[k] * (c.GetScalar() - c.GetMinScalar());
        else if (mode == kMinMaxCurveConstant)
            v[k] = c.GetScalar();
        else
            v[k] = c.Evaluate(t, r[k]);
    }
    return {v[0], v[1], v[2]};
}

void ThreeRandoms(uint32_t moduleConstant, uint32_t seed, float r[3])
{
    // The same seed and constant give the same draws on each call, so a particle's randoms need no
    // storage.
    XorShiftRandom random(seed + moduleConstant);
    for (int k = 0; k < 3; ++k)
        r[k] = random.NextFloat();
}

namespace particle_bindings
{
void RegisterBySpeed(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const char* module,
                     const char* const curveNames[3])
{
    const std::string prefix = std::string(module) + ".";
    // AddNamed advances i, so the order of these calls is the index layout that GetBySpeed and
    // SetBySpeed decode.
    int32_t i = 0;
    AddNamed(table, b, prefix + "enabled", kParticlePropertyBool, i);
    for (int k = 0; k < 3; ++k)
        AddCurve(table, b, prefix + curveNames[k], i);
    AddNamed(table, b, prefix + "range.x", kParticlePropertyFloat, i);
    AddNamed(table, b, prefix + "range.y", kParticlePropertyFloat, i);
}

float GetBySpeed(const BySpeedProperties& m, int32_t index)
{
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Index 4 gives (4 - 1) / 2 = 1, the second curve, and an odd remainder, its minScalar.
    if (index >= 1 && index <= 6)
        return GetCurve(*m.curves[(index - 1) / 2], (index - 1) % 2 == 1);
    if (index == 7)
        return m.range.x;
    if (index == 8)
        return m.range.y;
    return 0.0f;
}

// The struct is const but holds references and pointers, so writes land in the module itself. An
// index outside the table changes nothing.
void SetBySpeed(const BySpeedProperties& m, int32_t index, float value)
{
    if (index == 0)
        m.enabled = AsBool(value);
    else if (index >= 1 && index <= 6)
        SetCurve(*m.curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
    else if (index == 7)
        m.range.x = value;
    else if (index == 8)
        m.range.y = value;
}
} // namespace particle_bindings

#include "engine/particles/modules/ModuleSupport.h"

#include <algorithm>

#include "engine/particles/ParticleSystemTypes.h"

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
        a = ModuleAxes::FromMatrix(state.emitterInverseMatrix);
        a.c0 = a.c0 * s.x;
        a.c1 = a.c1 * s.y;
        a.c2 = a.c2 * s.z;
    }
    else if (simulationInWorld && moduleInWorld)
    {
        a.c0 = {s.x, 0, 0};
        a.c1 = {0, s.y, 0};
        a.c2 = {0, 0, s.z};
        a.identity = false;
    }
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
// Between keys an animation curve is one cubic, for which Simpson's rule is
// exact; before the first key and after the last it holds its end values.
float IntegrateAnimationCurve(const AnimationCurve* curve, float t)
{
    if (!curve || !(t > 0.0f))
        return 0.0f;
    float from = 0.0f;
    float total = 0.0f;
    auto piece = [&](float to)
    {
        if (to <= from)
            return;
        const float mid = 0.5f * (from + to);
        total += (to - from) / 6.0f *
                 (curve->Evaluate(from, nullptr) + 4.0f * curve->Evaluate(mid, nullptr) + curve->Evaluate(to, nullptr));
        from = to;
    };
    for (int i = 0; i < curve->GetKeyCount(); ++i)
    {
        const float k = curve->GetKey(i).time;
        if (k >= t)
            break;
        piece(k);
    }
    piece(t);
    return total;
}
} // namespace

float IntegrateMinMaxCurve(const MinMaxCurve& c, float t, float random)
{
    switch (c.GetState())
    {
    case kMinMaxCurveConstant:
        return t * c.GetScalar();
    case kMinMaxCurveTwoConstants:
        return t * (c.GetMinScalar() + random * (c.GetScalar() - c.GetMinScalar()));
    case kMinMaxCurveCurve:
        return c.HasFastPath() ? c.GetMaxPolynomial().Integrate(t)
                               : IntegrateAnimationCurve(c.GetMaxCurve(), t) * c.GetScalar();
    default:
    {
        const float hi = c.HasFastPath() ? c.GetMaxPolynomial().Integrate(t)
                                         : IntegrateAnimationCurve(c.GetMaxCurve(), t) * c.GetScalar();
        const float lo = c.HasFastPath() ? c.GetMinPolynomial().Integrate(t)
                                         : IntegrateAnimationCurve(c.GetMinCurve(), t) * c.GetScalar();
        return lo + random * (hi - lo);
    }
    }
}

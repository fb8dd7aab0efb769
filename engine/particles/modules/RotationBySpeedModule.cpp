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
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        float* w = p.Get(out[axis]);
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t seed = p.Seeds()[i];
            const float r = XorShiftRandom::FirstFloat(seed + kParticleRandomRotationBySpeed);
            const float t = NormalizedParticleSpeed(p, i, scale, offset, range.x);
            w[i] += ParticleRotationSign(seed, randomizeRotationDirection) * curves[axis]->Evaluate(t, r);
        }
    }
}

// ---------------------------------------------------------------- bindings

void RotationBySpeedModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "RotationBySpeedModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"x", "y", "curve"})
        AddCurve(t, this, std::string("RotationBySpeedModule.") + c, i);
    AddNamed(t, this, "RotationBySpeedModule.range.x", kParticlePropertyFloat, i);
    AddNamed(t, this, "RotationBySpeedModule.range.y", kParticlePropertyFloat, i);
}

float RotationBySpeedModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    RotationBySpeedModule& m = ps.GetModules().rotationBySpeed;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.curve};
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index >= 1 && index <= 6)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    if (index == 7)
        return m.range.x;
    if (index == 8)
        return m.range.y;
    return 0.0f;
}

void RotationBySpeedModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 8)
        return;
    ps.SyncJobs();
    RotationBySpeedModule& m = ps.GetModules().rotationBySpeed;
    MinMaxCurve* curves[3] = {&m.x, &m.y, &m.curve};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index <= 6)
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
    else if (index == 7)
        m.range.x = value;
    else
        m.range.y = value;
}

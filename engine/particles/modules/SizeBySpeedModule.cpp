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
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const ParticleFloatStream start[3] = {kParticleSizeX, kParticleSizeY, kParticleSizeZ};
    const ParticleFloatStream current[3] = {kParticleCurrentSizeX, kParticleCurrentSizeY, kParticleCurrentSizeZ};
    for (int axis = 0; axis < (size3D ? 3 : 1); ++axis)
    {
        const float* source = p.Get(sizeWritten ? current[axis] : start[axis]);
        float* out = p.Get(current[axis]);
        for (size_t i = 0; i < end; ++i)
        {
            const float r = XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomSizeBySpeed);
            const float t = NormalizedParticleSpeed(p, i, scale, offset, range.x);
            out[i] = source[i] * std::max(0.0f, curves[axis]->Evaluate(t, r));
        }
    }
}

// ---------------------------------------------------------------- bindings

void SizeBySpeedModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "SizeBySpeedModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"curve", "y", "z"})
        AddCurve(t, this, std::string("SizeBySpeedModule.") + c, i);
    AddNamed(t, this, "SizeBySpeedModule.range.x", kParticlePropertyFloat, i);
    AddNamed(t, this, "SizeBySpeedModule.range.y", kParticlePropertyFloat, i);
}

float SizeBySpeedModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    SizeBySpeedModule& m = ps.GetModules().sizeBySpeed;
    MinMaxCurve* curves[3] = {&m.curve, &m.y, &m.z};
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

void SizeBySpeedModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 8)
        return;
    ps.SyncJobs();
    SizeBySpeedModule& m = ps.GetModules().sizeBySpeed;
    MinMaxCurve* curves[3] = {&m.curve, &m.y, &m.z};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index <= 6)
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
    else if (index == 7)
        m.range.x = value;
    else
        m.range.y = value;
}

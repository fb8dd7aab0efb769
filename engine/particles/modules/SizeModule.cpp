/*
 * Works out the current size of every particle for an update and exposes the size curves as
 * indexed properties. RunSizePass fixes the order: size over lifetime writes from the start size,
 * size by speed multiplies that, and noise comes last. If neither of the first two is enabled, the
 * start size is copied over instead, so noise always finds fresh values.
 */
#include "engine/particles/modules/SizeModule.h"

#include <algorithm>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

void SizeModule::Reset()
{
    enabled = false;
    separateAxes = false;
    curve.SetMode(kMinMaxCurveCurve, 1.0f);
    y.SetMode(kMinMaxCurveCurve, 1.0f);
    z.SetMode(kMinMaxCurveCurve, 1.0f);
}

void SizeModule::Update(ParticleStorage& p, size_t end) const
{
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const MinMaxCurve* curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    const ParticleFloatStream from[3] = {kParticleSizeX, kParticleSizeY, kParticleSizeZ};
    const ParticleFloatStream to[3] = {kParticleCurrentSizeX, kParticleCurrentSizeY, kParticleCurrentSizeZ};
    // Age is held in percent, hence the 0.01 below: an age of 25 evaluates the curve at 0.25.
    const float* age = p.Get(kParticleAgePercent);
    for (int axis = 0; axis < (size3D ? 3 : 1); ++axis)
    {
        // The source is the start size, never the last result, so updates do not compound.
        const float* source = p.Get(from[axis]);
        float* out = p.Get(to[axis]);
        for (size_t i = 0; i < end; ++i)
        {
            // Seeding from the particle alone gives it the same blend value in every update and on
            // each axis.
            const float r = XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomSize);
            // A factor below 0 would turn the particle inside out: it has no size instead.
            out[i] = source[i] * std::max(0.0f, curves[axis]->Evaluate(age[i] * 0.01f, r));
        }
    }
}

void ParticleSystem::RunSizePass()
{
    ParticleStorage& p = *m_Storage;
    if (!p.Has(kParticleGroupCurrentSize))
        return;
    // Rows are handled in fours: 5 particles give an end of 8, so the streams must have room for
    // the padded rows.
    const size_t end = RoundUpTo4(p.Count());
    const ParticleModuleSet& m = *m_Modules;
    if (m.size.enabled)
        m.size.Update(p, end);
    // The last argument says whether the current size already holds this pass's result. Passing
    // true with the size module off would multiply the previous update's output.
    if (m.sizeBySpeed.enabled)
        m.sizeBySpeed.Update(p, end, m.size.enabled);
    const bool written = m.size.enabled || m.sizeBySpeed.enabled;
    if (!written)
    {
        // With both off the current size is the start size again.
        const bool size3D = p.Uses(kParticleGroupSize3D);
        // Skipping this would leave the sizes from when a module was last enabled.
        std::copy(p.Get(kParticleSizeX), p.Get(kParticleSizeX) + end, p.Get(kParticleCurrentSizeX));
        if (size3D)
        {
            std::copy(p.Get(kParticleSizeY), p.Get(kParticleSizeY) + end, p.Get(kParticleCurrentSizeY));
            std::copy(p.Get(kParticleSizeZ), p.Get(kParticleSizeZ) + end, p.Get(kParticleCurrentSizeZ));
        }
    }
    if (m.noise.enabled)
        m.noise.UpdateSize(p, written, 0, end);
}

// ---------------------------------------------------------------- bindings

void SizeModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // Registration order sets the indices that the getter and setter decode: 0 is the switch, then
    // two for each curve.
    int32_t i = 0;
    AddNamed(t, this, "SizeModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"curve", "y", "z"})
        AddCurve(t, this, std::string("SizeModule.") + c, i);
}

float SizeModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    SizeModule& m = ps.GetModules().size;
    MinMaxCurve* curves[3] = {&m.curve, &m.y, &m.z};
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index >= 1 && index <= 6)
        return particle_bindings::GetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1);
    return 0.0f;
}

void SizeModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // This check also protects the curve lookup below, which has three entries.
    if (index < 0 || index > 6)
        return;
    ps.SyncJobs(true);
    SizeModule& m = ps.GetModules().size;
    MinMaxCurve* curves[3] = {&m.curve, &m.y, &m.z};
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        particle_bindings::SetCurve(*curves[(index - 1) / 2], (index - 1) % 2 == 1, value);
}

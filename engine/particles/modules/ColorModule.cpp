/*
 * Builds the tinted colours that particles are drawn with and exposes the module's switch and two
 * colours as properties. PrepareRenderColors copies the stored colours into a buffer and lets each
 * enabled colour module multiply into it. The tint is chosen by normalised age and a random value
 * drawn from the particle's seed.
 */
#include "engine/particles/modules/ColorModule.h"

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

void ColorModule::Reset()
{
    enabled = false;
    gradient.SetMode(kMinMaxGradientGradient);
    gradient.minColor = gradient.maxColor = ColorRGBAf(1, 1, 1, 1);
}

void ColorModule::Apply(const ParticleStorage& p, uint32_t* colors) const
{
    const size_t n = p.Count();
    // Age is stored in percent while the gradient takes 0 to 1, so an age of 25 is looked up at
    // 0.25.
    const float* age = p.Get(kParticleAgePercent);
    for (size_t g = 0; g < n; g += 4)
    {
        float t[4], r[4];
        for (size_t j = 0; j < 4; ++j)
        {
            // Padding rows past the count are read but never written back.
            t[j] = age[g + j] * 0.01f;
            r[j] = XorShiftRandom::FirstFloat(p.Seeds()[g + j] + kParticleRandomColor);
        }
        ColorRGBA32 c[4];
        gradient.Evaluate4(t, r, c);
        // A short last group writes back only its real rows: with 6 particles the second group
        // writes entries 4 and 5.
        for (size_t j = 0; j < 4 && g + j < n; ++j)
            colors[g + j] = MultiplyColorBytes(colors[g + j], c[j].AsUInt32());
    }
}

void ColorModule::ApplyToParticle(const ParticleRecord& particle, uint32_t& color) const
{
    const float life = particle.startLifetime;
    // With 1.5 of 2 seconds remaining, t is 0.25. A start lifetime of zero would divide by zero
    // and counts as age 0.
    const float t = life != 0.0f ? (life - particle.remainingLifetime) / life : 0.0f;
    const float r = XorShiftRandom::FirstFloat(particle.randomSeed + kParticleRandomColor);
    color = MultiplyColorBytesDown(color, gradient.Evaluate(t, r).AsUInt32());
}

void ParticleModuleSet::PrepareRenderColors(const ParticleStorage& p, dynamic_array<uint32_t>& colors) const
{
    const size_t n = p.Count();
    // The resized entries hold no defined values, so the copy must fill them all before a module
    // multiplies into them.
    colors.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        colors[i] = p.Colors()[i];
    // The second module multiplies bytes the first has already rounded, so swapping the two can
    // change the result slightly.
    if (color.enabled)
        color.Apply(p, colors.data());
    if (colorBySpeed.enabled)
        colorBySpeed.Apply(p, colors.data());
}

// ---------------------------------------------------------------- bindings

void ColorModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "ColorModule.enabled", kParticlePropertyBool, i);
    for (const char* which : {"minColor", "maxColor"})
        for (const char* ch : {"r", "g", "b", "a"})
            AddNamed(t, this, std::string("ColorModule.gradient.") + which + "." + ch, kParticlePropertyFloat, i);
}

float ColorModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    ColorModule& m = ps.GetModules().color;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Indices 1 to 4 are minColor and 5 to 8 maxColor, as registered; 7 gives maxColor[2], the
    // blue channel.
    if (index >= 1 && index <= 8)
        return (index <= 4 ? m.gradient.minColor : m.gradient.maxColor)[(index - 1) % 4];
    return 0.0f;
}

void ColorModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 8)
        return;
    ps.SyncJobs(true);
    ColorModule& m = ps.GetModules().color;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        (index <= 4 ? m.gradient.minColor : m.gradient.maxColor)[(index - 1) % 4] = value;
}

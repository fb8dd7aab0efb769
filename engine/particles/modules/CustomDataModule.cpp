/*
 * Fills two per-particle streams of four floats with curve values or a colour, evaluated at each
 * particle's age with a random value drawn from its seed. Update skips a stream that is not
 * written or whose group the storage lacks, then branches on the mode. The bindings number the
 * settings from 0 to 32, and the getter and setter undo that numbering by arithmetic, so
 * registration order and index formulas must change together.
 */
#include "engine/particles/modules/CustomDataModule.h"

#include <algorithm>
#include <string>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{
// Update adds a component number of 0 to 3 to the result, so the four enumerators of each stream
// must stay consecutive.
ParticleFloatStream FirstStream(int i)
{
    return i == 0 ? kParticleCustomData0X : kParticleCustomData1X;
}

// A null gradient falls back to one shared, default-constructed gradient, so ColourAt can evaluate
// without null checks.
const Gradient* GradientOr(const Gradient* g)
{
    static const Gradient s_White;
    return g ? g : &s_White;
}

// The colour of mode m at normalised age t with the particle's random r.
ColorRGBAf ColourAt(const MinMaxGradient& c, float t, float r)
{
    // The random value plays different parts. Between two colours or gradients it is the blend
    // weight, so 0.25 lies a quarter of the way from min to max; for a random colour it replaces
    // age as the lookup position; a single gradient ignores it.
    switch (c.GetState())
    {
    case kMinMaxGradientGradient:
        return GradientOr(c.GetMaxGradient())->Evaluate(t);
    case kMinMaxGradientTwoColors:
        return c.minColor + (c.maxColor - c.minColor) * r;
    case kMinMaxGradientTwoGradients:
    {
        const ColorRGBAf lo = GradientOr(c.GetMinGradient())->Evaluate(t);
        const ColorRGBAf hi = GradientOr(c.GetMaxGradient())->Evaluate(t);
        return lo + (hi - lo) * r;
    }
    case kMinMaxGradientRandomColor:
        return GradientOr(c.GetMaxGradient())->Evaluate(r);
    // States not listed above, the single colour among them, use maxColor.
    default:
        return c.maxColor;
    }
}
} // namespace

void CustomDataModule::Reset()
{
    enabled = false;
    for (int i = 0; i < kStreams; ++i)
    {
        mode[i] = kCustomDataOff;
        vectorComponentCount[i] = 4;
        color[i].SetMode(kMinMaxGradientColor);
        color[i].minColor = color[i].maxColor = ColorRGBAf(1, 1, 1, 1);
        for (MinMaxCurve& c : vector[i])
            c.SetMode(kMinMaxCurveConstant, 0.0f);
    }
}

void CustomDataModule::CheckConsistency()
{
    for (int32_t& n : vectorComponentCount)
        n = std::clamp(n, 1, kComponents);
}

void CustomDataModule::Update(ParticleStorage& p, size_t first, size_t end) const
{
    const float* age = p.Get(kParticleAgePercent);
    const uint32_t* seeds = p.Seeds();
    for (int i = 0; i < kStreams; ++i)
    {
        if (!WritesStream(i) || !p.Has(i == 0 ? kParticleGroupCustomData0 : kParticleGroupCustomData1))
            continue;
        if (mode[i] == kCustomDataVector)
        {
            // The count indexes both the curves and the consecutive streams, so it is clamped
            // again here; a larger value would reach past this stream's four floats. Components
            // beyond the count are not written and keep what they held.
            const int components = std::clamp(vectorComponentCount[i], 1, kComponents);
            for (int j = 0; j < components; ++j)
            {
                float* out = p.Get(ParticleFloatStream(FirstStream(i) + j));
                const MinMaxCurve& c = vector[i][j];
                // Each component has its own seed offset, so its random value differs from its
                // neighbours': stream 1, component 2 adds 6 to the base.
                const uint32_t offset = kParticleRandomCustomVector + uint32_t(4 * i + j);
                for (size_t k = first; k < end; ++k)
                    out[k] = c.Evaluate(age[k] * 0.01f, XorShiftRandom::FirstFloat(seeds[k] + offset));
            }
        }
        else
        {
            // The colour covers the whole system at every call, so a call
            // for a few new particles refreshes every particle's colour.
            float* out[4];
            for (int j = 0; j < 4; ++j)
                out[j] = p.Get(ParticleFloatStream(FirstStream(i) + j));
            // One random value serves all four channels, which keeps a blended colour on the line
            // between its two ends. The stream number is subtracted, so the two streams draw
            // different values.
            const uint32_t offset = kParticleRandomCustomColor - uint32_t(i);
            const size_t n = p.Count();
            for (size_t k = 0; k < n; ++k)
            {
                const ColorRGBAf c = ColourAt(color[i], age[k] * 0.01f, XorShiftRandom::FirstFloat(seeds[k] + offset));
                out[0][k] = c.r;
                out[1][k] = c.g;
                out[2][k] = c.b;
                out[3][k] = c.a;
            }
        }
    }
}

// ---------------------------------------------------------------- bindings

void CustomDataModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // Each curve takes two indices and each colour channel one: 0 is enabled, 1 to 16 the eight
    // curves, 17 to 32 the two colour settings.
    int32_t index = 0;
    AddNamed(t, this, "CustomDataModule.enabled", kParticlePropertyBool, index);
    for (int i = 0; i < CustomDataModule::kStreams; ++i)
        for (int j = 0; j < CustomDataModule::kComponents; ++j)
            AddCurve(t, this, "CustomDataModule.vector" + std::to_string(i) + "_" + std::to_string(j), index);
    for (int i = 0; i < CustomDataModule::kStreams; ++i)
        for (const char* which : {"minColor", "maxColor"})
            for (const char* channel : {"r", "g", "b", "a"})
                AddNamed(t, this, "CustomDataModule.color" + std::to_string(i) + "." + which + "." + channel,
                         kParticlePropertyFloat, index);
}

namespace
{
// Index 17 + 8 i + 4 (max) + channel: the channel of a colour setting.
float& ColourChannel(CustomDataModule& m, int32_t index)
{
    // The index must lie in 17 to 32. Index 30 gives k = 13: color[1], then 13 % 8 = 5 for
    // maxColor, and 13 % 4 = 1 for green.
    const int32_t k = index - 17;
    MinMaxGradient& g = m.color[k / 8];
    ColorRGBAf& c = (k % 8) < 4 ? g.minColor : g.maxColor;
    float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    return *channels[k % 4];
}
} // namespace

float CustomDataModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    CustomDataModule& m = ps.GetModules().customData;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index >= 1 && index <= 16)
    {
        // Index 12 gives k = 5, which is vector[1][1], and its odd offset 11 passes true for the
        // second value of the pair.
        const int32_t k = (index - 1) / 2;
        return particle_bindings::GetCurve(m.vector[k / 4][k % 4], (index - 1) % 2 == 1);
    }
    if (index >= 17 && index <= 32)
        return ColourChannel(m, index);
    return 0.0f;
}

void CustomDataModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 32)
        return;
    // The sync comes before the write because Update reads these same settings.
    ps.SyncJobs(true);
    CustomDataModule& m = ps.GetModules().customData;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index <= 16)
    {
        const int32_t k = (index - 1) / 2;
        particle_bindings::SetCurve(m.vector[k / 4][k % 4], (index - 1) % 2 == 1, value);
    }
    else
        ColourChannel(m, index) = value;
}

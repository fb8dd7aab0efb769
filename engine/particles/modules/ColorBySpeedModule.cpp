/*
 * Multiplies particle colours by a gradient colour looked up at each particle's speed, and exposes
 * the settings as numbered properties. The buffer form takes particles in groups of four to suit
 * Evaluate4; the single form fills all four lanes with the same input and uses the first. Both
 * derive the random value from the particle's seed plus a module constant, so it stays the same as
 * long as the seed does.
 */
#include "engine/particles/modules/ColorBySpeedModule.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/ModuleSupport.h"

void ColorBySpeedModule::Reset()
{
    enabled = false;
    range = Vector2f(0.0f, 1.0f);
    gradient.Reset(kMinMaxGradientGradient);
}

void ColorBySpeedModule::CheckConsistency()
{
    // Only the lower end moves: (5, 2) becomes (1.999, 2). SetPropertyValue writes the range
    // without this step, so the Apply methods have to cope with zero width themselves.
    range.x = std::min(range.x, range.y - 0.001f);
}

void ColorBySpeedModule::Apply(const ParticleStorage& p, uint32_t* colors) const
{
    float scale, offset;
    SpeedRangeToScaleOffset(range.x, range.y, scale, offset);
    // Rows are read up to the next multiple of four, so the storage must have readable padding: 5
    // particles read rows 5 to 7 as well. The colour buffer needs only Count() entries.
    const size_t n = p.Count();
    for (size_t g = 0; g < n; g += 4)
    {
        float t[4], r[4];
        for (size_t j = 0; j < 4; ++j)
        {
            const size_t i = g + j;
            const float vx = p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i];
            const float vy = p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i];
            const float vz = p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i];
            const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
            // A range written to zero width through a property maps every speed
            // past it to 1 and the rest to 0, never to NaN.
            const float mapped = speed * scale + offset;
            // NaN has to be caught before the clamp, because it compares false with both bounds
            // and would come through unchanged.
            t[j] = std::isnan(mapped) ? (speed > range.x ? 1.0f : 0.0f) : std::clamp(mapped, 0.0f, 1.0f);
            r[j] = XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomColorBySpeed);
        }
        ColorRGBA32 c[4];
        gradient.Evaluate4(t, r, c);
        for (size_t j = 0; j < 4 && g + j < n; ++j)
            colors[g + j] = MultiplyColorBytes(colors[g + j], c[j].AsUInt32());
    }
}

void ColorBySpeedModule::ApplyToParticle(const ParticleRecord& particle, uint32_t& color) const
{
    float scale, offset;
    SpeedRangeToScaleOffset(range.x, range.y, scale, offset);
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float mapped = speed * scale + offset;
    const float t = std::isnan(mapped) ? (speed > range.x ? 1.0f : 0.0f) : std::clamp(mapped, 0.0f, 1.0f);
    const float r = XorShiftRandom::FirstFloat(particle.randomSeed + kParticleRandomColorBySpeed);
    const float times[4] = {t, t, t, t};
    const float randoms[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    gradient.Evaluate4(times, randoms, g);
    color = MultiplyColorBytesDown(color, g[0].AsUInt32());
}

// ---------------------------------------------------------------- bindings

void ColorBySpeedModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The counter runs on through all the calls, so their order fixes the indices that the getter
    // and setter decode: 0 enabled, 1 to 8 the colours, 9 and 10 the range.
    int32_t i = 0;
    AddNamed(t, this, "ColorBySpeedModule.enabled", kParticlePropertyBool, i);
    for (const char* which : {"minColor", "maxColor"})
        for (const char* ch : {"r", "g", "b", "a"})
            AddNamed(t, this, std::string("ColorBySpeedModule.gradient.") + which + "." + ch, kParticlePropertyFloat,
                     i);
    AddNamed(t, this, "ColorBySpeedModule.range.x", kParticlePropertyFloat, i);
    AddNamed(t, this, "ColorBySpeedModule.range.y", kParticlePropertyFloat, i);
}

float ColorBySpeedModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    ColorBySpeedModule& m = ps.GetModules().colorBySpeed;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Four channels per colour: index 6 gives maxColor[1], its green channel.
    if (index >= 1 && index <= 8)
        return (index <= 4 ? m.gradient.minColor : m.gradient.maxColor)[(index - 1) % 4];
    if (index == 9)
        return m.range.x;
    if (index == 10)
        return m.range.y;
    return 0.0f;
}

void ColorBySpeedModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 10)
        return;
    // Jobs are synced before the settings change, so the write does not race with work still
    // reading them. An unknown index has already returned and costs no wait.
    ps.SyncJobs(true);
    ColorBySpeedModule& m = ps.GetModules().colorBySpeed;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index <= 8)
        (index <= 4 ? m.gradient.minColor : m.gradient.maxColor)[(index - 1) % 4] = value;
    else if (index == 9)
        m.range.x = value;
    else
        m.range.y = value;
}

#pragma once
// What the per-particle modules share: the change of axes between a module's
// space and the simulation's, the speed-range map of the by-speed modules, the
// exact integral of a curve setting over normalised time, and the helpers of
// their property tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"

struct ParticleSystemSettings;
struct ParticleSystemState;

// A 3x3 change of axes kept as its three columns.
struct ModuleAxes
{
    Vector3f c0{1, 0, 0}, c1{0, 1, 0}, c2{0, 0, 1};
    bool identity = true;

    Vector3f Apply(const Vector3f& v) const
    {
        if (identity)
            return v;
        return c0 * v.x + c1 * v.y + c2 * v.z;
    }
    static ModuleAxes FromMatrix(const Matrix4x4f& m);
};

// The matrix that carries a module's vector into simulation space, with the
// emitter scale applied wherever the module's values are in world units.
ModuleAxes ModuleSpaceMatrix(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                             bool moduleInWorld);
// The plain pair (to simulation, back) without scale; both identity unless
// exactly one of the two spaces is the world.
void ModuleSpaceMatrices(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool moduleInWorld,
                         ModuleAxes& forward, ModuleAxes& back);

// t = speed * scale + offset sends speed a to 0 and b to 1.
inline void SpeedRangeToScaleOffset(float a, float b, float& scale, float& offset)
{
    scale = 1.0f / (b - a);
    offset = -a / (b - a);
}

// Integral over normalised time 0..t of the setting at the given random.
float IntegrateMinMaxCurve(const MinMaxCurve& curve, float t, float random);
// The second integral over normalised time 0..t.
float IntegrateMinMaxCurveTwice(const MinMaxCurve& curve, float t, float random);

namespace particle_bindings
{
inline bool AsBool(float v)
{
    return v < -0.001f || v > 0.001f;
}
inline void AddNamed(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const std::string& name,
                     ParticlePropertyValueType type, int32_t& index)
{
    table.Add(PropertyBindingKey(name.c_str()), b, type, index++);
}
inline void AddCurve(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const std::string& name,
                     int32_t& index)
{
    AddNamed(table, b, name + ".scalar", kParticlePropertyFloat, index);
    AddNamed(table, b, name + ".minScalar", kParticlePropertyFloat, index);
}
inline float GetCurve(const MinMaxCurve& c, bool minimum)
{
    return minimum ? c.GetMinScalar() : c.GetScalar();
}
// A scalar write rebuilds the fast path; a minScalar write stores only.
inline void SetCurve(MinMaxCurve& c, bool minimum, float v)
{
    if (minimum)
        c.SetMinScalar(v);
    else
        c.SetScalar(v);
}

// The table of a by-speed module: 0 enabled, 1-6 three curves (scalar then
// minScalar each), 7 and 8 the speed range's ends.
struct BySpeedProperties
{
    bool& enabled;
    MinMaxCurve* curves[3];
    Vector2f& range;
};
constexpr int32_t kBySpeedPropertyCount = 9;
void RegisterBySpeed(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const char* module,
                     const char* const curveNames[3]);
float GetBySpeed(const BySpeedProperties& m, int32_t index);
// The caller checks the index and syncs the jobs first.
void SetBySpeed(const BySpeedProperties& m, int32_t index, float value);
} // namespace particle_bindings

// c x g / 255 rounded to nearest, per 8-bit channel, exactly.
inline uint32_t MultiplyColorBytes(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t p = ((c >> shift) & 0xFFu) * ((g >> shift) & 0xFFu) + 128u;
        out |= (((p + (p >> 8)) >> 8) & 0xFFu) << shift;
    }
    return out;
}

// c x (g + 1) >> 8 per 8-bit channel: the rounding of the one-particle forms.
inline uint32_t MultiplyColorBytesDown(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t a = (c >> shift) & 0xFFu;
        const uint32_t b = (g >> shift) & 0xFFu;
        out |= (((a * (b + 1u)) >> 8) & 0xFFu) << shift;
    }
    return out;
}

// The three axes of a velocity-like setting, all read in the first axis's
// mode: in the constant forms y and z are read as constants too, whatever
// their own mode.
Vector3f EvaluateAxesInFirstMode(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float t,
                                 const float r[3]);
// The first three draws of a generator seeded with the particle's seed plus
// the module's constant: one random a particle keeps per axis.
void ThreeRandoms(uint32_t moduleConstant, uint32_t seed, float r[3]);

class ParticleStorage;
// A particle's whole speed mapped by (scale, offset) into 0..1. A range of no
// width (possible through a property write) sends speeds past its start to 1
// and the rest to 0 instead of NaN.
float NormalizedParticleSpeed(const ParticleStorage& particles, size_t i, float scale, float offset, float rangeStart);

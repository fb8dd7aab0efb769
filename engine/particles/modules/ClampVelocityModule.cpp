/*
 * Slows particles in two passes over the range first to end: a pull towards curve limits, then
 * drag. Both passes judge the total velocity, the particle's own plus the animated one, but write
 * back the own part alone, so the drag pass starts from what the pull left. Random inputs are
 * rebuilt from each particle's seed at every step instead of being stored. The bindings class
 * exposes the same settings as flat indices 0 to 11, which the registration, the getter and the
 * setter must number alike.
 */
#include "engine/particles/modules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

void ClampVelocityModule::Reset()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    multiplyDragByParticleSize = true;
    multiplyDragByParticleVelocity = true;
    dampen = 0.0f;
    drag.SetMode(kMinMaxCurveConstant, 0.0f);
}

void ClampVelocityModule::CheckConsistency()
{
    // A NaN fails every comparison and so lands on 0 as well.
    dampen = dampen > 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    // The limits are compared with magnitudes, so a negative one would make no sense; upwards they
    // are unbounded.
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
        c->ClampScalar(0.0f, INFINITY, 0.0f);
    drag.ClampScalar(0.0f, 100000.0f, 0.0f);
}

namespace
{
// Moves s down to the limit by the share factor and leaves it alone when it is not above: 10 with
// a limit of 4 and a factor of 0.5 gives 7.
float Pull(float s, float limit, float factor)
{
    return s > limit ? s + (limit - s) * factor : s;
}
float Sign(float c)
{
    return c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                 ParticleStorage& p, size_t first, size_t end, const float dt[4]) const
{
    float* vx = p.Get(kParticleVelocityX);
    float* vy = p.Get(kParticleVelocityY);
    float* vz = p.Get(kParticleVelocityZ);
    const float* ax = p.Get(kParticleAnimatedVelocityX);
    const float* ay = p.Get(kParticleAnimatedVelocityY);
    const float* az = p.Get(kParticleAnimatedVelocityZ);
    const float* age = p.Get(kParticleAgePercent);
    if (dampen > 0.0f)
    {
        // The share of the excess removed depends on the step, once per lane.
        float factor[4];
        // What is kept of the excess is (1 - dampen) to the power 30 dt, so cutting a step in two
        // changes nothing: with dampen 0.5 a step of 1/30 removes half, and two steps of 1/60
        // remove about 0.293 of the rest each, again half.
        for (int k = 0; k < 4; ++k)
            factor[k] = 1.0f - std::pow(1.0f - dampen, 30.0f * dt[k]);
        ModuleAxes forward, back;
        if (separateAxis)
            ModuleSpaceMatrices(settings, state, inWorldSpace, forward, back);
        for (size_t i = first; i < end; ++i)
        {
            // Lanes count from first, not from particle 0: with first = 6, particle 7 takes lane
            // 1.
            const float f = factor[(i - first) & 3];
            const float t = age[i] * 0.01f;
            // Seeding from the particle again each step gives it the same random numbers, so a
            // limit picked between two curves does not flicker.
            XorShiftRandom random(p.Seeds()[i] + kParticleRandomClampLimit);
            const Vector3f animated(ax[i], ay[i], az[i]);
            const Vector3f T = Vector3f(vx[i], vy[i], vz[i]) + animated;
            Vector3f result;
            if (separateAxis)
            {
                // The draws are taken in the order x, y, z; reordering them would change every
                // particle's limits.
                const float lx = x.Evaluate(t, random.NextFloat());
                const float ly = y.Evaluate(t, random.NextFloat());
                const float lz = z.Evaluate(t, random.NextFloat());
                Vector3f c = forward.Apply(T);
                c = Vector3f(Sign(c.x) * Pull(std::fabs(c.x), lx, f), Sign(c.y) * Pull(std::fabs(c.y), ly, f),
                             Sign(c.z) * Pull(std::fabs(c.z), lz, f));
                result = back.Apply(c);
            }
            else
            {
                const float limit = magnitude.Evaluate(t, random.NextFloat());
                const float squared = T.x * T.x + T.y * T.y + T.z * T.z;
                const float speed = std::sqrt(squared);
                const Vector3f direction = squared > 1e-30f ? T * (1.0f / speed) : Vector3f(0, 0, 0);
                result = direction * Pull(speed, limit, f);
            }
            // The own velocity absorbs the whole change and may turn round: own 0, animated 3 and
            // a result of 1 store -2.
            vx[i] = result.x - animated.x;
            vy[i] = result.y - animated.y;
            vz[i] = result.z - animated.z;
        }
    }
    if (drag.GetScalar() == 0.0f)
        return;
    const bool current = p.Uses(kParticleGroupCurrentSize);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const float* sx = p.Get(current ? kParticleCurrentSizeX : kParticleSizeX);
    // Stays null without 3D sizes, so it may be read only under size3D.
    const float* sy = size3D ? p.Get(current ? kParticleCurrentSizeY : kParticleSizeY) : nullptr;
    const float* sz = size3D ? p.Get(current ? kParticleCurrentSizeZ : kParticleSizeZ) : nullptr;
    constexpr float kPi = 3.14159265358979f;
    for (size_t i = first; i < end; ++i)
    {
        const float step = dt[(i - first) & 3];
        const float C =
            drag.Evaluate(age[i] * 0.01f, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomClampDrag));
        float s = sx[i];
        if (size3D)
            s = std::max({s, sy[i], sz[i]});
        const Vector3f animated(ax[i], ay[i], az[i]);
        const Vector3f T = Vector3f(vx[i], vy[i], vz[i]) + animated;
        const float speed = std::sqrt(T.x * T.x + T.y * T.y + T.z * T.z);
        const float byVelocity = multiplyDragByParticleVelocity ? speed * speed : 1.0f;
        // The area of a disc whose diameter is the largest size: size 1 gives about 0.785. At
        // speed 10, drag 0.1 and a step of 0.1, with both multipliers on, the speed falls by 0.1 *
        // 100 * 0.1 * 0.785, to about 9.21.
        const float bySize = multiplyDragByParticleSize ? kPi * (s * 0.5f) * (s * 0.5f) : 1.0f;
        // Drag slows a particle down to rest, never past it.
        const float slowed = std::max(0.0f, speed - step * byVelocity * C * bySize);
        const Vector3f result = speed > 1e-15f ? T * (slowed / speed) : Vector3f(0, 0, 0);
        vx[i] = result.x - animated.x;
        vy[i] = result.y - animated.y;
        vz[i] = result.z - animated.z;
    }
}

// ---------------------------------------------------------------- bindings

void ClampVelocityModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The order fixes the indices: 0 enabled, 1 to 8 the four limits with two each, 9 dampen, 10
    // and 11 drag.
    int32_t i = 0;
    AddNamed(t, this, "ClampVelocityModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"x", "y", "z", "magnitude"})
        AddCurve(t, this, std::string("ClampVelocityModule.") + c, i);
    AddNamed(t, this, "ClampVelocityModule.dampen", kParticlePropertyFloat, i);
    AddCurve(t, this, "ClampVelocityModule.drag", i);
}

namespace
{
// Index 5 gives (5 - 1) / 2 = 2, the z curve, and 6 gives the same curve's minimum. Null for the
// indices that are no curve.
MinMaxCurve* ClampCurve(ClampVelocityModule& m, int32_t index)
{
    MinMaxCurve* curves[4] = {&m.x, &m.y, &m.z, &m.magnitude};
    if (index >= 1 && index <= 8)
        return curves[(index - 1) / 2];
    if (index == 10 || index == 11)
        return &m.drag;
    return nullptr;
}
bool IsMinimum(int32_t index)
{
    return index <= 8 ? (index - 1) % 2 == 1 : index == 11;
}
} // namespace

float ClampVelocityModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    ClampVelocityModule& m = ps.GetModules().clampVelocity;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 9)
        return m.dampen;
    if (MinMaxCurve* c = ClampCurve(m, index))
        return particle_bindings::GetCurve(*c, IsMinimum(index));
    return 0.0f;
}

void ClampVelocityModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 11)
        return;
    // Update reads these fields, so the sync comes before the first write; an unknown index has
    // already returned.
    ps.SyncJobs(true);
    ClampVelocityModule& m = ps.GetModules().clampVelocity;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index == 9)
        m.dampen = value;
    else if (MinMaxCurve* c = ClampCurve(m, index))
        particle_bindings::SetCurve(*c, IsMinimum(index), value);
}

/*
 * Pushes particles with the scene's wind sources. FillWindRecords turns the registered sources
 * into value records, which Update then applies to the particle velocities without touching scene
 * objects. The records must therefore be filled before Update runs; an empty list makes it return
 * at once. The property bindings at the end expose the enabled flag and the multiplier by index.
 */
#include "engine/particles/modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/AABB.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

// The list holds raw pointers that FillWindRecords dereferences, so a source has to stay alive for
// as long as it is listed. Being a function-local static, the list is built on first use and does
// not depend on static initialisation order.
dynamic_array<WindSource*>& GetWindSourceList()
{
    static dynamic_array<WindSource*> s_List(kMemParticles);
    return s_List;
}

// Averages three cosines of unrelated speed, so the pulse looks irregular; the fastest completes a
// cycle in 2 / pulseFrequency seconds. At time 0 they sum to 3, so main 2 with magnitude 0.5 gives
// 2 * (1 + 0.5 * 0.999), about 3.
float WindStrengthAt(const WindSource& s, float time)
{
    const float theta = time * 3.1415927f * s.pulseFrequency;
    return s.main * (1.0f + s.pulseMagnitude *
                                ((std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f));
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
}

void ExternalForcesModule::FillWindRecords(float time, dynamic_array<WindRecord>& records)
{
    records.clear();
    for (const WindSource* s : GetWindSourceList())
    {
        if (!s || !s->gameObject)
            continue;
        const Transform* t = s->gameObject->GetTransformPtr();
        if (!t)
            continue;
        const Matrix4x4f w = t->ComputeLocalToWorldMatrix();
        WindRecord r;
        r.position = w.GetPosition();
        r.forward = w.GetAxisZ();
        r.mode = s->mode;
        r.radius = s->radius;
        // The module's multiplier is left out, since this function is static; Update applies it.
        r.strength = WindStrengthAt(*s, time);
        records.push_back(r);
    }
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                  ParticleStorage& p, size_t first, size_t end, const float dt[4]) const
{
    const dynamic_array<WindRecord>& records = state.windRecords;
    if (records.empty())
        return;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    const Matrix4x4f& toSimulation = state.emitterInverseMatrix;
    const AABB bounds = state.bounds.IsValid() ? state.bounds.ToAABB() : AABB();
    const float* px = p.Get(kParticlePositionX);
    const float* py = p.Get(kParticlePositionY);
    const float* pz = p.Get(kParticlePositionZ);
    float* vx = p.Get(kParticleVelocityX);
    float* vy = p.Get(kParticleVelocityY);
    float* vz = p.Get(kParticleVelocityZ);
    for (const WindRecord& r : records)
    {
        // Positions and directions need different transforms: the position takes the emitter's
        // translation into account, the direction must not.
        const Vector3f at = world ? r.position : toSimulation.MultiplyPoint3(r.position);
        const Vector3f d = world ? r.forward : toSimulation.MultiplyVector3(r.forward);
        const float k = r.strength * multiplier;
        // Records with a mode other than 0 or 1 have no effect.
        if (r.mode == 0)
        {
            for (size_t i = first; i < end; ++i)
            {
                // Lanes are counted from first, not from row 0, so row first + 5 uses dt[1].
                const float f = dt[(i - first) & 3] * k;
                vx[i] += d.x * f;
                vy[i] += d.y * f;
                vz[i] += d.z * f;
            }
        }
        else if (r.mode == 1)
        {
            // A source that cannot reach the system's particles costs one test.
            if (!state.bounds.IsValid() || !SphereIntersectsAABB(bounds, Sphere{at, r.radius}))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const float f = dt[(i - first) & 3] * k;
                const Vector3f v = at - Vector3f(px[i], py[i], pz[i]);
                const float m = Dot(v, v);
                const float length = std::sqrt(m);
                // A particle on top of the source has no direction; zero avoids dividing by a
                // vanishing length.
                const Vector3f direction = m > 1e-30f ? v * (1.0f / length) : Vector3f(0, 0, 0);
                // The clamp makes the push zero beyond the radius, where 1 - t * t would otherwise
                // turn negative and reverse it. Halfway out, t is 0.5 and 0.75 of the strength
                // remains.
                const float t = std::clamp(length / r.radius, 0.0f, 1.0f);
                const float push = f * (1.0f - t * t);
                vx[i] += direction.x * push;
                vy[i] += direction.y * push;
                vz[i] += direction.z * push;
            }
        }
    }
}

// ---------------------------------------------------------------- bindings

void ExternalForcesModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The order of registration has to match the indices used by the getter and setter: 0 for
    // enabled, 1 for the multiplier.
    int32_t i = 0;
    AddNamed(t, this, "ExternalForcesModule.enabled", kParticlePropertyBool, i);
    AddNamed(t, this, "ExternalForcesModule.multiplier", kParticlePropertyFloat, i);
}

float ExternalForcesModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    const ExternalForcesModule& m = ps.GetModules().externalForces;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 1)
        return m.multiplier;
    return 0.0f;
}

void ExternalForcesModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 1)
        return;
    // The jobs are synchronised before the write because Update reads the multiplier inside a job.
    // Unknown indices have already returned and cause no wait.
    ps.SyncJobs(true);
    ExternalForcesModule& m = ps.GetModules().externalForces;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        m.multiplier = value;
}

/*
 * Limits the trail settings, records particle positions as trail points and exposes part of the
 * settings as numbered properties. RecordPoints advances the module's clock, trailTime, stamps
 * each new point with it and drops points by comparing their stamps with it. Whether a particle
 * has a trail and how long its points last are drawn from its seed at each step, so neither draw
 * needs storing. Registration order fixes the property numbers, and the getter, the setter and
 * their two helpers depend on that order.
 */
#include "engine/particles/modules/TrailModule.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/particles/modules/ModuleSupport.h"

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    lifetime.SetMode(kMinMaxCurveConstant, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = kTrailTextureStretch;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    colorOverLifetime.SetMode(kMinMaxGradientColor);
    colorOverLifetime.minColor = colorOverLifetime.maxColor = ColorRGBAf(1, 1, 1, 1);
    widthOverTrail.SetMode(kMinMaxCurveConstant, 1.0f);
    colorOverTrail.SetMode(kMinMaxGradientColor);
    colorOverTrail.minColor = colorOverTrail.maxColor = ColorRGBAf(1, 1, 1, 1);
    clearRequested = false;
    trailTime = 0.0f;
}

void TrailModule::CheckConsistency()
{
    // NaN fails every comparison: it takes the default.
    ratio = ratio >= 0.0f ? std::min(ratio, 1.0f) : (ratio < 0.0f ? 0.0f : 1.0f);
    lifetime.Sanitize(1.0f);
    // The value is a share of the particle's own lifetime, which RecordPoints turns into time,
    // hence the range 0 to 1.
    lifetime.ClampScalar(0.0f, 1.0f, 1.0f);
    // Negative becomes 0 and NaN becomes the default 0.2; there is no upper limit.
    minVertexDistance = minVertexDistance >= 0.0f ? minVertexDistance : (minVertexDistance < 0.0f ? 0.0f : 0.2f);
    widthOverTrail.Sanitize(1.0f);
    widthOverTrail.ClampScalar(0.0f, INFINITY, 1.0f);
}

bool TrailModule::ChoosesParticle(uint32_t seed) const
{
    // Tested apart because a draw of exactly 0 would pass the comparison below.
    if (ratio == 0.0f)
        return false;
    // Chosen when the draw is not above the ratio: at 0.25, a draw of 0.2 gets a trail and 0.3
    // does not.
    return !(ratio < XorShiftRandom::FirstFloat(seed + kParticleRandomTrailRatio));
}

void TrailModule::RecordPoints(ParticleStorage& p, size_t first, float stepTime, bool systemInWorld,
                               const Matrix4x4f& localToWorld)
{
    p.EnableTrails();
    // Points kept in the other space cannot be joined to new ones, so they go before anything is
    // recorded. The request is used up here.
    if (clearRequested)
    {
        p.ClearTrails();
        clearRequested = false;
    }
    // One clock serves all particles, and it advances even when no row is visited.
    trailTime += stepTime;
    const float* age = p.Get(kParticleAgePercent);
    const float* inv = p.Get(kParticleInvStartLifetime);
    const float* px = p.Get(kParticlePositionX);
    const float* py = p.Get(kParticlePositionY);
    const float* pz = p.Get(kParticlePositionZ);
    const bool toWorld = worldSpace && !systemInWorld;
    const float minDistance2 = minVertexDistance * minVertexDistance;
    for (size_t i = first; i < p.Count(); ++i)
    {
        const uint32_t seed = p.Seeds()[i];
        float life = lifetime.Evaluate(age[i] * 0.01f, XorShiftRandom::FirstFloat(seed + kParticleRandomTrailLifetime));
        // The size the particle has now when this step's size pass ran, else its start size.
        if (sizeAffectsLifetime)
            life *= ParticleCollisionSize(p, i);
        // Dividing by the inverse lifetime gives time: life 0.5 with an inverse of 0.25 keeps
        // points for 2. An inverse of 0 keeps them without limit.
        const float keep = inv[i] > 0.0f ? life / inv[i] : INFINITY;
        // Point 0 is the oldest and element 3 is its stamp. With keep 2 at clock 10, a point
        // stamped 7.5 goes (10 > 9.5) and one stamped 8 stays.
        while (p.TrailCount(i) > 0 && trailTime > keep + p.TrailPoint(i, 0)[3])
            p.DropOldestTrailPoint(i);
        // Comes after the expiry above, so the trail of a dead or unchosen particle still shrinks
        // while it gets no new points.
        if (!ChoosesParticle(seed) || age[i] >= 100.0f)
            continue;
        Vector3f at(px[i], py[i], pz[i]);
        if (toWorld)
            at = localToWorld.MultiplyPoint3(at);
        if (p.TrailCount(i) > 0)
        {
            const float* last = p.TrailNewest(i);
            const float dx = at.x - last[0], dy = at.y - last[1], dz = at.z - last[2];
            // The distance must be exceeded, so a resting particle adds nothing even with a
            // minimum of 0. The negated test also rejects a NaN position once the ring holds a
            // point.
            if (!(dx * dx + dy * dy + dz * dz > minDistance2))
                continue;
        }
        p.PushTrailPoint(i, at.x, at.y, at.z, trailTime);
    }
}

// ---------------------------------------------------------------- bindings

namespace
{
// Returning the field's address lets the getter and the setter share one numbering; null means the
// row is not a bool.
bool* TrailBool(TrailModule& m, int32_t index)
{
    switch (index)
    {
    case 0:
        return &m.enabled;
    case 5:
        return &m.dieWithParticles;
    case 6:
        return &m.sizeAffectsWidth;
    case 7:
        return &m.sizeAffectsLifetime;
    case 8:
        return &m.inheritParticleColor;
    default:
        return nullptr;
    }
}

// Rows 9-16 and 19-26: one channel of a gradient's minimum or maximum colour.
float* TrailChannel(TrailModule& m, int32_t index)
{
    MinMaxGradient* g = nullptr;
    int32_t k = 0;
    if (index >= 9 && index <= 16)
    {
        g = &m.colorOverLifetime;
        k = index - 9;
    }
    else if (index >= 19 && index <= 26)
    {
        g = &m.colorOverTrail;
        k = index - 19;
    }
    if (!g)
        return nullptr;
    // Four minimum channels come before four maximum ones: row 14 gives k = 5, the maximum
    // colour's green.
    ColorRGBAf& c = k < 4 ? g->minColor : g->maxColor;
    float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    return channels[k % 4];
}
} // namespace

void TrailModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // i runs on through all the calls. Rows: 0 enabled, 1 ratio, 2-3 lifetime, 4 distance, 5-8
    // bools, 9-16 colour over lifetime, 17-18 width, 19-26 colour over trail.
    int32_t i = 0;
    AddNamed(t, this, "TrailModule.enabled", kParticlePropertyBool, i);
    AddNamed(t, this, "TrailModule.ratio", kParticlePropertyFloat, i);
    AddCurve(t, this, "TrailModule.lifetime", i);
    AddNamed(t, this, "TrailModule.minVertexDistance", kParticlePropertyFloat, i);
    for (const char* b : {"dieWithParticles", "sizeAffectsWidth", "sizeAffectsLifetime", "inheritParticleColor"})
        AddNamed(t, this, std::string("TrailModule.") + b, kParticlePropertyBool, i);
    auto colors = [&](const char* gradient)
    {
        for (const char* end : {"minColor", "maxColor"})
            for (const char* c : {"r", "g", "b", "a"})
                AddNamed(t, this, std::string("TrailModule.") + gradient + "." + end + "." + c, kParticlePropertyFloat,
                         i);
    };
    colors("colorOverLifetime");
    AddCurve(t, this, "TrailModule.widthOverTrail", i);
    colors("colorOverTrail");
}

float TrailModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    TrailModule& m = ps.GetModules().trail;
    if (bool* b = TrailBool(m, index))
        return *b ? 1.0f : 0.0f;
    if (float* c = TrailChannel(m, index))
        return *c;
    switch (index)
    {
    case 1:
        return m.ratio;
    case 2:
    case 3:
        return particle_bindings::GetCurve(m.lifetime, index == 3);
    case 4:
        return m.minVertexDistance;
    case 17:
    case 18:
        return particle_bindings::GetCurve(m.widthOverTrail, index == 18);
    default:
        return 0.0f;
    }
}

void TrailModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // An unknown row returns before the jobs are synchronised, which has to happen before a
    // setting changes.
    if (index < 0 || index > 26)
        return;
    ps.SyncJobs(true);
    TrailModule& m = ps.GetModules().trail;
    if (bool* b = TrailBool(m, index))
        *b = particle_bindings::AsBool(value);
    else if (float* c = TrailChannel(m, index))
        *c = value;
    else if (index == 1)
        m.ratio = value;
    else if (index == 2 || index == 3)
        particle_bindings::SetCurve(m.lifetime, index == 3, value);
    else if (index == 4)
        m.minVertexDistance = value;
    else if (index == 17 || index == 18)
        particle_bindings::SetCurve(m.widthOverTrail, index == 18, value);
}

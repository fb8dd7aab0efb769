#pragma once
// Bare particle rows for the per-particle modules: a storage of n particles
// with chosen ages, lifetimes and seeds, and the settings and state that a
// module's update reads, so a table row can state its inputs and outputs.
#include <gtest/gtest.h>

#include "engine/core/curves/AnimationCurve.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemTypes.h"

namespace particle_test
{
struct ModuleRows
{
    ParticleStorage p;
    ParticleSystemSettings settings;
    ParticleSystemState state;

    // n particles at the given age percent and lifetime, seeds 100, 101, ...
    explicit ModuleRows(size_t n, float agePercent = 0.0f, float lifetime = 1.0f)
    {
        p.Resize(n);
        for (size_t i = 0; i < RoundUpTo4(n); ++i)
        {
            p.Get(kParticleAgePercent)[i] = agePercent;
            p.Get(kParticleInvStartLifetime)[i] = 1.0f / lifetime;
            p.Get(kParticleSizeX)[i] = 1.0f;
            p.Seeds()[i] = 100u + uint32_t(i);
        }
    }
    float& At(ParticleFloatStream s, size_t i) { return p.Get(s)[i]; }
    void SetVelocity(size_t i, float x, float y, float z)
    {
        At(kParticleVelocityX, i) = x;
        At(kParticleVelocityY, i) = y;
        At(kParticleVelocityZ, i) = z;
    }
};

// The k-th float (from 0) of the generator seeded with seed + offset.
inline float NthRandom(uint32_t seed, uint32_t offset, int k)
{
    XorShiftRandom r(seed + offset);
    float v = 0.0f;
    for (int i = 0; i <= k; ++i)
        v = r.NextFloat();
    return v;
}

// The setting as a curve from (0, a) to (1, b) times scalar.
inline void MakeRamp(MinMaxCurve& c, float a, float b, float scalar)
{
    c.SetMode(kMinMaxCurveCurve, scalar);
    AnimationCurve& curve = c.EditMaxCurve();
    Keyframe k0(0.0f, a), k1(1.0f, b);
    k0.outSlope = k0.inSlope = k1.inSlope = k1.outSlope = b - a;
    curve.Assign(&k0, &k0 + 1);
    curve.AddKey(k1);
    c.RebuildPolynomials();
}
} // namespace particle_test

#pragma once
// The particle system's one random generator: a 128-bit xorshift. A particle
// keeps only its 32-bit seed; every module re-creates the numbers it needs
// from that seed plus a constant of its own, so a particle's random values
// stay the same from frame to frame without any storage, and two systems
// with the same stored seed replay the same effect.
#include <cstdint>
#include <cstring>

struct XorShiftRandom
{
    // The seeding of 0, which a generator holds until it is seeded from data.
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;

    XorShiftRandom() = default;
    explicit XorShiftRandom(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t s)
    {
        x = s;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float NextFloat() { return ToFloat(Next()); }

    // The low 23 bits times one unit above 2^-23: the largest mantissa gives
    // exactly 1.0 after rounding, so the range is [0, 1] with both ends.
    static float ToFloat(uint32_t v)
    {
        const uint32_t bits = 0x34000001u;
        float scale;
        std::memcpy(&scale, &bits, sizeof scale);
        return float(v & 0x7FFFFFu) * scale;
    }
    // The first Next of a generator seeded with v, in closed form.
    static uint32_t FirstDraw(uint32_t v)
    {
        const uint32_t w0 = v * 1790253981u + 1900727103u;
        const uint32_t t = v ^ (v << 11);
        return w0 ^ (w0 >> 19) ^ t ^ (t >> 8);
    }
    static float FirstFloat(uint32_t v) { return ToFloat(FirstDraw(v)); }
};

// Four generators stepped together, one lane per particle of a group of four;
// stored word by word (the four x lanes, then y, z and w).
struct XorShiftRandom4
{
    uint32_t x[4] = {0, 0, 0, 0};
    uint32_t y[4] = {1, 1, 1, 1};
    uint32_t z[4] = {1812433254u, 1812433254u, 1812433254u, 1812433254u};
    uint32_t w[4] = {1900727103u, 1900727103u, 1900727103u, 1900727103u};

    // Lane i gets the seeding of s + 367 i.
    void SeedFourLanes(uint32_t s)
    {
        for (int i = 0; i < 4; ++i)
        {
            XorShiftRandom r(s + 367u * uint32_t(i));
            x[i] = r.x;
            y[i] = r.y;
            z[i] = r.z;
            w[i] = r.w;
        }
    }
    void Next(uint32_t out[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t t = x[i] ^ (x[i] << 11);
            x[i] = y[i];
            y[i] = z[i];
            z[i] = w[i];
            w[i] = w[i] ^ (w[i] >> 19) ^ t ^ (t >> 8);
            out[i] = w[i];
        }
    }
    void NextFloat(float out[4])
    {
        uint32_t v[4];
        Next(v);
        for (int i = 0; i < 4; ++i)
            out[i] = XorShiftRandom::ToFloat(v[i]);
    }
};

// Per-use constants added to a particle's seed.
constexpr uint32_t kParticleRandomStartSpeed = 0x96AA4DE3u;
constexpr uint32_t kParticleRandomInheritVelocity = 3401255u;
constexpr uint32_t kParticleRandomRotationSign = 0xFF2BB1A4u;
constexpr uint32_t kParticleRandomGravity = 0xE2B7C3C3u;

#pragma once
// 128-bit xorshift generator (words x, y, z, w; arithmetic modulo 2^32).
#include <bit>
#include <cstdint>

struct XorShiftRandom
{
    // The seeding of 0, which a generator holds until it is seeded.
    uint32_t x = 0u, y = 1u, z = 1812433254u, w = 1900727103u;

    XorShiftRandom() = default;
    explicit XorShiftRandom(uint32_t seed) { Seed(seed); }

    // x = s, then each further word = previous * 1812433253 + 1.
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

    // Low 23 bits times the float 0x34000001 (one unit above 2^-23): the
    // largest mantissa rounds to exactly 1.0, so [0, 1] with both ends.
    static float ToFloat(uint32_t value)
    {
        return static_cast<float>(value & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    }
    float NextFloat() { return ToFloat(Next()); }

    // The first Next() of a generator seeded with v, without seeding it.
    static uint32_t FirstDraw(uint32_t v)
    {
        const uint32_t w0 = v * 1790253981u + 1900727103u;
        const uint32_t t = v ^ (v << 11);
        return w0 ^ (w0 >> 19) ^ t ^ (t >> 8);
    }
    static float FirstFloat(uint32_t v) { return ToFloat(FirstDraw(v)); }

    static void SeedFourLanes(struct XorShiftRandom4& lanes, uint32_t seed);
};

// Four generators stepped in lockstep, stored word by word (the four x lanes,
// then y, z, w) so one vector step serves four particles.
struct XorShiftRandom4
{
    uint32_t x[4] = {0u, 0u, 0u, 0u};
    uint32_t y[4] = {1u, 1u, 1u, 1u};
    uint32_t z[4] = {1812433254u, 1812433254u, 1812433254u, 1812433254u};
    uint32_t w[4] = {1900727103u, 1900727103u, 1900727103u, 1900727103u};

    // Lane i is seeded with seed + 367 * i.
    void Seed(uint32_t seed);
    void Next(uint32_t out[4]);
    void NextFloat(float out[4])
    {
        uint32_t v[4];
        Next(v);
        for (int i = 0; i < 4; ++i)
            out[i] = XorShiftRandom::ToFloat(v[i]);
    }
    XorShiftRandom GetLane(int i) const
    {
        XorShiftRandom r;
        r.x = x[i];
        r.y = y[i];
        r.z = z[i];
        r.w = w[i];
        return r;
    }
};

inline void XorShiftRandom::SeedFourLanes(XorShiftRandom4& lanes, uint32_t seed)
{
    lanes.Seed(seed);
}

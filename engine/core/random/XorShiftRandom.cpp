/*
 * Runs four scalar generators side by side, with lane i matching an XorShiftRandom given the same
 * seed.
 */
#include "engine/core/random/XorShiftRandom.h"

void XorShiftRandom4::Seed(uint32_t seed)
{
    for (int i = 0; i < 4; ++i)
    {
        XorShiftRandom r(seed + 367u * static_cast<uint32_t>(i));
        x[i] = r.x;
        y[i] = r.y;
        z[i] = r.z;
        w[i] = r.w;
    }
}

void XorShiftRandom4::Next(uint32_t out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        // Uses the old x, so it must precede the shift.
        const uint32_t t = x[i] ^ (x[i] << 11);
        x[i] = y[i];
        y[i] = z[i];
        z[i] = w[i];
        w[i] = w[i] ^ (w[i] >> 19) ^ t ^ (t >> 8);
        out[i] = w[i];
    }
}

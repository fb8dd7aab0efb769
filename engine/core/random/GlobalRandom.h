#pragma once
// The one engine-wide xorshift generator (scripts' random numbers). It is seeded
// from the wall clock the first time it is used, unless SeedGlobalRandom ran
// first (a start-up seed option), so a run can be replayed. Main thread only.
#include <cstdint>

#include "engine/core/random/XorShiftRandom.h"

// Words s0..s3 are x, y, z, w; one step is XorShiftRandom::Next.
XorShiftRandom& GetGlobalRandomState();
void SeedGlobalRandom(uint32_t seed);

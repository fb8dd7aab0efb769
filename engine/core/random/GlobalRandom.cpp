/*
 * One lazily built generator serves all callers, who get a reference and advance the shared state
 * directly; no lock guards it.
 */
#include "engine/core/random/GlobalRandom.h"

#include <chrono>

namespace
{
struct GlobalRandom
{
    XorShiftRandom state;
    bool seeded = false;
};

GlobalRandom& Instance()
{
    static GlobalRandom s_Random;
    return s_Random;
}
} // namespace

XorShiftRandom& GetGlobalRandomState()
{
    GlobalRandom& g = Instance();
    if (!g.seeded)
    {
        // Nanoseconds folded to 32 bits: two starts in the same second still differ.
        const uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        g.state.Seed(static_cast<uint32_t>(now ^ (now >> 32)));
        g.seeded = true;
    }
    return g.state;
}

// Marking the state as seeded keeps the clock from replacing this seed; a later call restarts the
// sequence.
void SeedGlobalRandom(uint32_t seed)
{
    GlobalRandom& g = Instance();
    g.state.Seed(seed);
    g.seeded = true;
}

/*
 * Checks the generator against values worked out from its recurrence: seeding, single steps, the
 * float mapping, the four-lane variant and the global instance. The state is four 32-bit words; a
 * step moves them down by one place and puts the new value in w, which is also the result.
 */
#include <gtest/gtest.h>

#include <bit>

#include "engine/core/random/GlobalRandom.h"
#include "engine/core/random/XorShiftRandom.h"

TEST(XorShiftRandom, SequenceFromKnownStates)
{
    // Unseeded generator holds the seeding of 0.
    XorShiftRandom r;
    EXPECT_EQ(r.z, 0x6C078966u);
    EXPECT_EQ(r.w, 0x714ACB3Fu);
    const uint32_t first = r.Next();
    // Seed 0 leaves x at 0, so t is 0 and the step reduces to w ^ (w >> 19).
    EXPECT_EQ(first, 1900727103u ^ (1900727103u >> 19));
    EXPECT_EQ(XorShiftRandom::ToFloat(first), static_cast<float>(first & 0x7FFFFF) * std::bit_cast<float>(0x34000001u));

    // Reference steps computed by hand from the state words (x, y, z, w) = (1, 2, 3, 4):
    // t = 1 ^ 2048 = 2049; w' = 4 ^ 0 ^ 2049 ^ 8 = 2061; then t = 2 ^ 4096 = 4098,
    // w'' = 2061 ^ 0 ^ 4098 ^ 16 = 6175.
    XorShiftRandom k;
    k.x = 1;
    k.y = 2;
    k.z = 3;
    k.w = 4;
    EXPECT_EQ(k.Next(), 2061u);
    EXPECT_EQ(k.Next(), 6175u);
    EXPECT_EQ(k.x, 3u);
    EXPECT_EQ(k.z, 2061u);

    // Seeding: the closed forms of z and w.
    for (uint32_t s : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        XorShiftRandom seeded(s);
        EXPECT_EQ(seeded.z, s * 88293849u + 1812433254u);
        EXPECT_EQ(seeded.w, s * 1790253981u + 1900727103u);
        EXPECT_EQ(XorShiftRandom::FirstDraw(s), seeded.Next());
    }
}

TEST(XorShiftRandom, FloatEndsAndFourLanes)
{
    EXPECT_EQ(XorShiftRandom::ToFloat(0xFF800000u), 0.0f);
    // The factor is one float step above 2^-23, so 8388607 times it is 1 - 2^-46, which rounds to
    // 1.0f: the upper end is inclusive.
    EXPECT_EQ(XorShiftRandom::ToFloat(0x007FFFFFu), 1.0f);

    XorShiftRandom4 lanes;
    XorShiftRandom::SeedFourLanes(lanes, 0xFFFFFF00u);
    uint32_t out[4];
    lanes.Next(out);
    for (int i = 0; i < 4; ++i)
    {
        // Lane i is seeded 367 * i higher, with wrap-around: 0xFFFFFF00 + 367 becomes 111.
        XorShiftRandom single(0xFFFFFF00u + 367u * static_cast<uint32_t>(i));
        EXPECT_EQ(out[i], single.Next()) << i;
    }
    XorShiftRandom lane3(0xFFFFFF00u + 1101u);
    lane3.Next();
    EXPECT_EQ(lanes.GetLane(3).w, lane3.w);
    // Lane deltas of the seeding.
    XorShiftRandom4 fresh;
    fresh.Seed(77u);
    EXPECT_EQ(fresh.y[0] - fresh.y[1], 556927029u);
    // 88293849 * 367 is 2339071511 modulo 2^32, and its negation is 1955895785.
    EXPECT_EQ(fresh.z[0] - fresh.z[1], 1955895785u);
    EXPECT_EQ(fresh.w[0] - fresh.w[1], 106785261u);
}

TEST(GlobalRandom, SeedReplaysTheSequence)
{
    SeedGlobalRandom(42u);
    const uint32_t a = GetGlobalRandomState().Next();
    const uint32_t b = GetGlobalRandomState().Next();
    SeedGlobalRandom(42u);
    EXPECT_EQ(GetGlobalRandomState().Next(), a);
    EXPECT_EQ(GetGlobalRandomState().Next(), b);
    EXPECT_EQ(a, XorShiftRandom::FirstDraw(42u));
}

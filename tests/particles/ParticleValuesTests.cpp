// Random numbers and the min/max values, with values worked by hand.
#include <gtest/gtest.h>

#include "engine/particles/MinMaxValues.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/support/SerializeTestUtil.h"

// The four state words follow from the seed by one recurrence: each word is the word before it
// times 0x6C078965, plus 1, modulo 2^32. A seed of 0 therefore gives 0, 1, 0x6C078966 and
// 0x714ACB3F, so even a zero seed leaves a state that isn't all zeros.
TEST(ParticleRandom, SeedingOfZeroAndItsFirstDraw)
{
    XorShiftRandom r;
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 0x6C078966u);
    EXPECT_EQ(r.w, 0x714ACB3Fu);
    // t = 0, so the first draw is w ^ (w >> 19); 1900727103 >> 19 is 3625.
    const uint32_t expected = 1900727103u ^ 3625u;
    EXPECT_EQ(r.Next(), expected);
    // The conversion keeps the low 23 bits and scales them by 1 / (2^23 - 1), not 1 / 2^23, which
    // is what lets the largest pattern reach exactly 1.
    EXPECT_FLOAT_EQ(XorShiftRandom::ToFloat(expected), float(expected & 0x7FFFFFu) * 1.1920930e-7f);
}

// FirstDraw skips building a generator, so it must stay equal to seeding with the same value and
// stepping once. The seeds include zero, the largest signed value and all bits set, where the
// 32-bit arithmetic wraps.
TEST(ParticleRandom, FirstDrawClosedFormMatchesSeedAndStep)
{
    for (uint32_t v : {0u, 1u, 367u, 12345u, 0x96AA4DE3u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        XorShiftRandom r(v);
        EXPECT_EQ(XorShiftRandom::FirstDraw(v), r.Next()) << v;
    }
}

TEST(ParticleRandom, FloatEndsAndLanes)
{
    // Both ends are reachable. The second pattern has only its top nine bits set, and the
    // conversion drops them, so it gives 0.
    EXPECT_EQ(XorShiftRandom::ToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(XorShiftRandom::ToFloat(0xFF800000u), 0.0f);
    const uint32_t s = 4000000000u;
    XorShiftRandom4 lanes;
    lanes.Seed(s);
    // Lane i is seeded with s + 367 x i, so lane 3 has to equal a single generator seeded with s +
    // 1101.
    XorShiftRandom single(s + 1101u);
    EXPECT_EQ(lanes.x[3], single.x);
    EXPECT_EQ(lanes.y[3], single.y);
    EXPECT_EQ(lanes.z[3], single.z);
    EXPECT_EQ(lanes.w[3], single.w);
    // Lane 1 adds 367 to x and subtracts 556927029 from y.
    EXPECT_EQ(lanes.x[1], lanes.x[0] + 367u);
    // The y offset is 367 x 1812433253 modulo 2^32, which is 3738040267, the same as subtracting
    // 556927029 in unsigned arithmetic.
    EXPECT_EQ(lanes.y[1], lanes.y[0] - 556927029u);
}

namespace
{
// Keys (0, 0), (0.5, 1), (1, 0) joined by straight lines (slopes 2 and -2).
MinMaxCurve Tent(float scalar)
{
    MinMaxCurve c(kMinMaxCurveCurve, scalar);
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.0f)};
    // The slopes on both sides of each segment equal the slope of the line between its keys, so
    // the cubic through them is straight and its values can be worked by hand.
    keys[0].outSlope = 2.0f;
    keys[1].inSlope = 2.0f;
    keys[1].outSlope = -2.0f;
    keys[2].inSlope = -2.0f;
    c.EditMaxCurve().Assign(keys, keys + 3);
    // The keys are changed through the editable curve, so the polynomials derived from them are
    // rebuilt before anyone evaluates.
    c.RebuildPolynomials();
    return c;
}
} // namespace

TEST(MinMaxCurve, ThreeKeysEvaluateTheSecondSegmentInItsOwnTime)
{
    MinMaxCurve c = Tent(2.0f);
    ASSERT_TRUE(c.HasFastPath());
    // Second segment from 0.5: d = 1, c = -2 before the scalar; at u = 0.25, 1 - 0.5 = 0.5, times 2.
    EXPECT_FLOAT_EQ(c.GetMaxPolynomial().split, 0.5f);
    // The scalar is already multiplied into the coefficients: index 3 is the constant term, 1 x 2
    // = 2, and index 2 the linear one, -2 x 2 = -4. At 0.75 this gives 2 - 4 x 0.25 = 1.
    EXPECT_FLOAT_EQ(c.GetMaxPolynomial().segments[1][3], 2.0f);
    EXPECT_FLOAT_EQ(c.GetMaxPolynomial().segments[1][2], -4.0f);
    EXPECT_NEAR(c.Evaluate(0.75f, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(c.Evaluate(0.25f, 0.0f), 1.0f, 1e-6f);
    // Range: 0 at the ends, 1 at the middle key, times 2.
    EXPECT_FLOAT_EQ(c.GetRange().first, 0.0f);
    EXPECT_FLOAT_EQ(c.GetRange().second, 2.0f);
}

TEST(MinMaxCurve, KeysNotSpanningZeroToOneTakeTheSlowPath)
{
    MinMaxCurve c(kMinMaxCurveCurve, 3.0f);
    // The last key sits at 0.9 instead of 1, which rules out the polynomials. The curve must still
    // give the right value: 0.45 on the line, times the scalar 3, is 1.35.
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(0.9f, 0.9f)};
    keys[0].outSlope = keys[1].inSlope = 1.0f;
    c.EditMaxCurve().Assign(keys, keys + 2);
    c.RebuildPolynomials();
    EXPECT_FALSE(c.HasFastPath());
    EXPECT_NEAR(c.Evaluate(0.45f, 0.0f), 1.35f, 1e-5f);
}

TEST(MinMaxCurve, RangesOfConstants)
{
    // A single constant's range is widened to take in zero: -2 gives -2 to 0, and 3 gives 0 to 3.
    // Two constants are put in order, so a minimum scalar of 4 with a scalar of -1 gives -1 to 4.
    struct Row
    {
        int16_t state;
        float minScalar, scalar, lo, hi;
    } rows[] = {
        {kMinMaxCurveConstant, -2, -2, -2, 0},
        {kMinMaxCurveConstant, 3, 3, 0, 3},
        {kMinMaxCurveTwoConstants, 4, -1, -1, 4},
    };
    for (const Row& r : rows)
    {
        MinMaxCurve c(r.state, r.scalar);
        c.SetMinScalar(r.minScalar);
        EXPECT_FLOAT_EQ(c.GetRange().first, r.lo);
        EXPECT_FLOAT_EQ(c.GetRange().second, r.hi);
    }
}

TEST(MinMaxGradient, TwoColoursBlendInIntegers)
{
    // The weight is the random value times 255, cut to an integer. The blend then shifts by 8,
    // dividing by 256 rather than 255, so full weight towards white ends at 254.
    MinMaxGradient g;
    g.SetMode(kMinMaxGradientTwoColors);
    g.minColor = ColorRGBAf(0, 0, 0, 0);
    g.maxColor = ColorRGBAf(1, 1, 1, 1);
    // w = 127, (255 x 127 + 128) >> 8 = 127.
    const ColorRGBA32 c = g.Evaluate(0.0f, 0.5f);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.a, 127);
    // Random 1: w = 255, (255 x 255 + 128) >> 8 = 254.
    EXPECT_EQ(g.Evaluate(0.0f, 1.0f).g, 254);
}

// A stored gradient claiming 9 keys of the 8 it can hold evaluates its 8,
// through a particle system's read: the last key at time 1 is (255, 0, 0).
TEST(MinMaxGradient, AStoredGradientOfNineKeysEvaluatesItsEight)
{
    auto ps = MakeObject<ParticleSystem>();
    MinMaxGradient& color = ps->GetModules().initial.startColor;
    color.SetMode(kMinMaxGradientGradient);
    Gradient& g = color.EditMaxGradient();
    for (int i = 0; i < 8; ++i)
    {
        // Red i / 7 at time i / 7 of the gradient's 65535 ticks.
        g.m_Keys[i] = ColorRGBAf(float(i) / 7.0f, 0, 0, 1);
        // Colour and alpha keys share their times. Key 7 lands exactly on 65535, while keys 3 and
        // 4 fall at 28086 and 37448, on either side of the middle.
        g.m_ColorTimes[i] = g.m_AlphaTimes[i] = uint16_t((65535 * i) / 7);
    }
    // Only the counts go past the end; the key and time arrays are filled for eight entries. The
    // read has to bring both counts back to eight.
    g.m_NumColorKeys = 9;
    g.m_NumAlphaKeys = 9;
    const std::vector<uint8_t> bytes = WriteObject(*ps);
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, bytes);
    const MinMaxGradient& read = back->GetModules().initial.startColor;
    ASSERT_EQ(read.GetState(), kMinMaxGradientGradient);
    ASSERT_NE(read.GetMaxGradient(), nullptr);
    EXPECT_EQ(read.GetMaxGradient()->GetColorKeyCount(), 8);
    EXPECT_EQ(read.Evaluate(1.0f, 0.0f), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(read.Evaluate(0.0f, 0.0f), ColorRGBA32(0, 0, 0, 255));
    // Halfway: halfway between keys 3 and 4, red 0.5 (127 or 128).
    EXPECT_NEAR(read.Evaluate(0.5f, 0.0f).r, 127.5, 1.0);
}

namespace
{
// A curve as version 1 stored it: two constants in the first keys of its curves.
struct OldCurve
{
    uint16_t state = kMinMaxCurveTwoConstants;
    float scalar = 3.0f;
    // Deliberately different from the expected result: a converted curve that kept this field
    // would show 99 instead of the value taken from the key.
    float minScalar = 99.0f;
    AnimationCurve maxCurve{kMemParticles};
    AnimationCurve minCurve{kMemParticles};
};
} // namespace

template <> struct SerializeTraits<OldCurve>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    // The old layout carries the current type's name and field names, so the conversion matches it
    // to MinMaxCurve, and version 1 marks it as the older form.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class T> static void Transfer(OldCurve& c, T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(c.state, "minMaxState");
        transfer.Align();
        transfer.Transfer(c.scalar, "scalar");
        transfer.Transfer(c.minScalar, "minScalar");
        transfer.Transfer(c.maxCurve, "maxCurve");
        transfer.Transfer(c.minCurve, "minCurve");
    }
};

TEST(MinMaxCurve, VersionOneConstantsComeFromTheFirstKeys)
{
    OldCurve old;
    Keyframe hi(0.0f, 2.0f), lo(0.0f, 0.5f);
    old.maxCurve.Assign(&hi, &hi + 1);
    old.minCurve.Assign(&lo, &lo + 1);
    MinMaxCurve current;
    // Each constant becomes its first key's value times the old scalar: 0.5 x 3 = 1.5 for the
    // minimum and 2 x 3 = 6 for the maximum.
    ConvertValueThroughTree(old, current);
    EXPECT_EQ(current.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_FLOAT_EQ(current.GetMinScalar(), 1.5f);
    EXPECT_FLOAT_EQ(current.GetScalar(), 6.0f);
}

TEST(MinMaxCurve, BadStoredValuesAreRepairedOrRefused)
{
    // An unknown mode reads as a constant; NaN keys are dropped, NaN constants take the default.
    OldCurve old;
    old.state = 7;
    MinMaxCurve current;
    ConvertValueThroughTree(old, current);
    EXPECT_EQ(current.GetState(), kMinMaxCurveConstant);

    MinMaxCurve nanCurve(kMinMaxCurveCurve, NAN);
    Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(NAN, 2.0f), Keyframe(1.0f, INFINITY)};
    keys[0].outSlope = NAN;
    nanCurve.EditMaxCurve().GetKeysForEditing().assign(keys, keys + 3);
    nanCurve.Sanitize(4.0f);
    EXPECT_FLOAT_EQ(nanCurve.GetScalar(), 4.0f);
    // Only the first key stays: the second has a NaN time and the third an infinite value. The
    // first key's NaN slope doesn't cost it its place, but evaluation must still be finite before,
    // between and at the ends.
    EXPECT_EQ(nanCurve.GetMaxCurve()->GetKeyCount(), 1);
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_TRUE(std::isfinite(nanCurve.Evaluate(t, 0.5f)));
}

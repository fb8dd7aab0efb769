// Counting emission: rate over time with its carried fraction, wrapping
// steps, bursts and their repeats, and old stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/ParticleModuleSetTransfer.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "tests/support/SerializeTestUtil.h"

TEST(Emission, ConstantRateCarriesItsFraction)
{
    EmissionModule e;
    // The state lives outside the loop because its fraction carries from step to step. Made anew
    // for each step it would hold 0.16 every time, and no particle would ever come out.
    EmissionState state;
    state.Reset(1);
    // 10 per second over steps of 0.016: 0.16, 0.32 ... 0.96, then 1.12 emits one and keeps 0.12.
    const float expectedFraction[7] = {0.16f, 0.32f, 0.48f, 0.64f, 0.80f, 0.96f, 0.12f};
    const uint64_t expectedCount[7] = {0, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 7; ++k)
    {
        uint64_t rate = 0;
        // This test sets up no burst, so the returned total and the count written to rate have to
        // agree.
        const int64_t total = e.CountOverTime(state, rate, 0.016f * float(k), 0.016f * float(k + 1), 5.0f);
        EXPECT_EQ(uint64_t(total), expectedCount[k]) << k;
        EXPECT_EQ(rate, expectedCount[k]) << k;
        EXPECT_NEAR(state.fraction, expectedFraction[k], 1e-4f) << k;
    }
    // This is the reciprocal of what the last step added, 0.16, so about 6.25. It is not taken
    // from the carried sum of 1.12 or from the one particle emitted.
    EXPECT_NEAR(state.inverseCount, 1.0f / 0.16f, 1e-2f);
}

TEST(Emission, AWrappedStepCountsTheTailAtTheEnd)
{
    // Rate 10 + 20 x over the cycle: the tail 0.9..1 at x = 1 (30 per second)
    // and the head 0..0.1 at x = 0.1 (12 per second): 3 + 1.2 = 4.2.
    EmissionModule e;
    e.rateOverTime.SetMode(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, 10.0f), Keyframe(1.0f, 30.0f)};
    // A slope of (30 - 10) / 1 at both keys makes the cubic between them a straight line, which
    // the worked numbers above rely on.
    keys[0].outSlope = keys[1].inSlope = 20.0f;
    e.rateOverTime.EditMaxCurve().Assign(keys, keys + 2);
    // The keys were written straight into the curve, so the polynomials derived from them are
    // rebuilt before the count reads the rate.
    e.rateOverTime.RebuildPolynomials();
    EmissionState state;
    state.Reset(5);
    uint64_t rate = 0;
    // A start later than the end marks the step as wrapped around the cycle of 1 second.
    EXPECT_EQ(e.CountOverTime(state, rate, 0.9f, 0.1f, 1.0f), 4);
    // The fraction is the telling check: exact integrals of the rate would give 2.9 + 1.1 = 4.0,
    // also four particles but nothing carried.
    EXPECT_NEAR(state.fraction, 0.2f, 1e-4f);
}

// Firings fall at 0, 1 and 2. The first one counts when it lies at or after t0 and before t1, a
// repeat when it lies after t0 and up to t1 inclusive. That is why 0.5..1 fires and 1..1.5 does
// not: the repeat at 1 belongs to the step that ends on it.
TEST(Emission, BurstRepeatsFireOncePerStepAndStopAtTheirCount)
{
    EmissionModule e;
    // With no rate over time, whatever is counted comes from the burst.
    e.rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
    e.burstCount = 1;
    e.bursts[0].time = 0.0f;
    e.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, 5.0f);
    e.bursts[0].cycleCount = 3;
    e.bursts[0].repeatInterval = 1.0f;
    struct Row
    {
        float t0, t1;
        int64_t count;
    } rows[] = {
        {0.0f, 0.5f, 5},                  // the first firing
        {0.5f, 1.0f, 5},                  // the repeat at 1 falls on t1
        {1.0f, 1.5f, 0}, {1.5f, 2.5f, 5}, // the third firing, at 2
        {2.5f, 3.5f, 0},                  // no fourth at 3
        {0.5f, 2.5f, 5},                  // two repeats in one step fire once
    };
    for (const Row& r : rows)
    {
        // A fresh state for each row shows that a firing is decided by the step's times alone,
        // with no memory of earlier firings.
        EmissionState state;
        state.Reset(1);
        uint64_t rate = 0;
        EXPECT_EQ(e.CountOverTime(state, rate, r.t0, r.t1, 10.0f), r.count) << r.t0 << ".." << r.t1;
    }
}

TEST(Emission, AFirstFiringOnTheStepEndWaitsForTheNextStep)
{
    EmissionModule e;
    e.rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
    e.burstCount = 1;
    e.bursts[0].time = 1.0f;
    e.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, 7.0f);
    EmissionState state;
    state.Reset(1);
    uint64_t rate = 0;
    // Both calls share the edge at 1. The first step leaves the firing out and the second takes it
    // in, so adjoining steps neither lose it nor fire it twice.
    EXPECT_EQ(e.CountOverTime(state, rate, 0.5f, 1.0f, 10.0f), 0);
    EXPECT_EQ(e.CountOverTime(state, rate, 1.0f, 1.5f, 10.0f), 7);
}

TEST(Emission, TwoConstantCountsTakeOneRawDraw)
{
    MinMaxCurve counts(kMinMaxCurveTwoConstants, 5.0f);
    counts.SetMinScalar(2.0f);
    EmissionState state;
    state.Reset(0);
    // The seeding of 0 draws 1900727103 ^ 3625 first.
    const uint32_t r = 1900727103u ^ 3625u;
    // Both ends can come up: 5 - 2 + 1 = 4 outcomes, 2 to 5. Here r % 4 is 2, so the count is 4.
    EXPECT_EQ(EmissionModule::EvaluateBurstCount(state, counts, 0.0f), int32_t(2 + r % 4));
    MinMaxCurve same(kMinMaxCurveTwoConstants, 3.0f);
    EmissionState other;
    other.Reset(0);
    EXPECT_EQ(EmissionModule::EvaluateBurstCount(other, same, 0.0f), 3);
    // Equal ends still use up a draw, so the numbers drawn later from this state do not depend on
    // whether the two constants differ.
    EXPECT_EQ(other.random.x, 1u); // one step taken
}

TEST(Emission, ChecksMakeBurstCountsWholeAndClampTheirFields)
{
    EmissionModule e;
    e.burstCount = 2;
    e.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, 2.7f);
    e.bursts[0].time = 9.0f;
    e.bursts[1].countCurve.SetMode(kMinMaxCurveConstant, -4.0f);
    e.bursts[1].repeatInterval = 0.0f;
    // The field is unsigned, so -3 is held as 4294967293. The check has to read it as signed to
    // bring it to 0 instead of keeping a huge repeat count.
    e.bursts[1].cycleCount = uint32_t(-3);
    e.rateOverTime.SetMode(kMinMaxCurveConstant, -1.0f);
    e.CheckConsistency(5.0f);
    // The fraction is cut off, not rounded: 2.7 becomes 2, where the nearest whole number is 3.
    EXPECT_FLOAT_EQ(e.bursts[0].countCurve.GetScalar(), 2.0f);
    // The burst time is held to the duration passed in, 5.
    EXPECT_FLOAT_EQ(e.bursts[0].time, 5.0f);
    EXPECT_FLOAT_EQ(e.bursts[1].countCurve.GetScalar(), 0.0f);
    EXPECT_FLOAT_EQ(e.bursts[1].repeatInterval, 0.01f);
    EXPECT_EQ(e.bursts[1].cycleCount, 0u);
    EXPECT_FLOAT_EQ(e.rateOverTime.GetScalar(), 0.0f);
}

namespace
{
// The module as version 2 stored it: one rate and its kind.
struct OldEmission
{
    bool enabled = true;
    // Kind 1 makes the stored rate one over distance; kind 0 leaves the bursts in place when the
    // module is read.
    int32_t type = 1;
    MinMaxCurve rate{kMinMaxCurveConstant, 7.0f};
    int32_t burstCount = 2;
    dynamic_array<ParticleSystemEmissionBurst> bursts{kMemParticles};
};
} // namespace

template <> struct SerializeTraits<OldEmission>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    // The old layout goes out under the current module's type name, so it is read back as an
    // earlier version of that module.
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class T> static void Transfer(OldEmission& e, T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(e.enabled, "enabled");
        // The bool takes one byte; aligning after it puts the following integer back on its
        // boundary.
        transfer.Align();
        transfer.Transfer(e.type, "m_Type");
        transfer.Transfer(e.rate, "rate");
        transfer.Transfer(e.burstCount, "m_BurstCount");
        transfer.Transfer(e.bursts, "m_Bursts");
    }
};

TEST(Emission, VersionTwoDistanceRateMovesAndEmptiesTheBursts)
{
    OldEmission old;
    // Two bursts are really listed, matching the stored count, so the 0 expected below comes from
    // the conversion and not from an empty list.
    old.bursts.resize_initialized(2);
    EmissionModule current;
    ConvertValueThroughTree(old, current);
    EXPECT_EQ(current.rateOverDistance.GetState(), kMinMaxCurveConstant);
    EXPECT_FLOAT_EQ(current.rateOverDistance.GetScalar(), 7.0f);
    EXPECT_FLOAT_EQ(current.rateOverTime.GetScalar(), 0.0f);
    EXPECT_EQ(current.burstCount, 0);
}

TEST(Emission, StoredBurstCountsOutsideTheSlotsAreCut)
{
    struct Row
    {
        int32_t count;
        size_t listed;
        int32_t kept;
    } rows[] = {{9, 9, 8}, {-1, 0, 0}, {2, 5, 2}, {4, 1, 1}};
    for (const Row& r : rows)
    {
        OldEmission old;
        // Kind 1 would empty the bursts and bring each row to 0, hiding the clamping.
        old.type = 0;
        old.burstCount = r.count;
        old.bursts.resize_initialized(r.listed);
        EmissionModule current;
        ConvertValueThroughTree(old, current);
        EXPECT_LE(current.burstCount, 8);
        EXPECT_GE(current.burstCount, 0);
        EXPECT_EQ(current.burstCount, r.kept) << r.count << " " << r.listed;
    }
}

// Stored rates too large for a count (2e33 per second) or a distance that
// overflows (3e38 per second, squared in its length) count a billion and
// carry no fraction; a NaN rate counts nothing.
TEST(Emission, OverflowingAmountsCountABillionAndNaNCountsNothing)
{
    struct Case
    {
        float rateOverTime, rateOverDistance, speed;
        uint64_t expectedTime, expectedDistance;
    };
    const Case cases[] = {
        {2e33f, 0.0f, 0.0f, 1000000000u, 0u},
        {0.0f, 1.0f, 3e38f, 0u, 1000000000u},
        {std::nanf(""), std::nanf(""), 1.0f, 0u, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rateOverTime << " " << c.rateOverDistance << " " << c.speed);
        EmissionModule e;
        e.rateOverTime.SetMode(kMinMaxCurveConstant, c.rateOverTime);
        e.rateOverDistance.SetMode(kMinMaxCurveConstant, c.rateOverDistance);
        EmissionState state;
        state.Reset(3);
        uint64_t rate = 0;
        EXPECT_EQ(uint64_t(e.CountOverTime(state, rate, 0.0f, 1.0f, 5.0f)), c.expectedTime);
        EXPECT_EQ(rate, c.expectedTime);
        // Each step adds to the carried fraction, so a NaN or infinity left here would spoil the
        // counts of later steps too.
        EXPECT_TRUE(std::isfinite(state.fraction) && state.fraction >= 0.0f && state.fraction < 1.0f);
        // Clearing the fraction lets the distance count start without a remainder from the time
        // count.
        state.fraction = 0.0f;
        // The speed of 3e38 still fits a float, but its square does not, so the length is what
        // overflows.
        EXPECT_EQ(e.CountOverDistance(state, Vector3f(c.speed, 0, 0), 0.0f, 1.0f, 5.0f), c.expectedDistance);
        EXPECT_TRUE(std::isfinite(state.fraction) && state.fraction >= 0.0f && state.fraction < 1.0f);
    }
}

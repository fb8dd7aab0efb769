/*
 * Turns a step of cycle time, or a distance travelled, into a number of particles to emit.
 * CountOverTime adds the continuous rate to the result of CountBursts, which sizes each firing
 * burst through EvaluateBurstCount; CountOverDistance handles movement. Both paths draw from
 * state.random and share state.fraction, so the order of the calls affects the counts. The
 * counting code divides by duration and by each repeatInterval, so duration must not be zero, and
 * CheckConsistency keeps the intervals at 0.01 or more.
 */
#include "engine/particles/modules/EmissionModule.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/particles/ParticleSystemTypes.h"

namespace
{
// max(x, 0) that gives 0 for a NaN.
float NonNegative(float x)
{
    return x > 0.0f ? x : 0.0f;
}

// The whole particles in an amount with its carried fraction; the rest is
// carried on. Amounts past a billion (stored rates of 1e33, or an infinite
// distance) count a billion, which no system holds, and carry nothing.
uint64_t TakeWholeCount(float total, float& fraction)
{
    constexpr float kMaxCount = 1e9f;
    // Written as a negated comparison so that a NaN also lands here and does not stay in the
    // carried fraction.
    if (!(total > 0.0f))
    {
        fraction = 0.0f;
        return 0;
    }
    if (!(total < kMaxCount))
    {
        fraction = 0.0f;
        return uint64_t(kMaxCount);
    }
    const uint64_t whole = uint64_t(total);
    fraction = total - float(whole);
    return whole;
}

// Truncation toward zero that saturates instead of overflowing.
int32_t TruncToInt32(float x)
{
    // A NaN fails this comparison too and gives 0. Converting a float outside the int32 range
    // would be undefined behaviour.
    if (!(x > -2147483648.0f))
        return x != x ? 0 : INT32_MIN;
    if (x >= 2147483647.0f)
        return INT32_MAX;
    return int32_t(x);
}

float WholeNonNegative(float x)
{
    return NonNegative(std::trunc(NonNegative(x)));
}
} // namespace

void EmissionModule::Reset()
{
    enabled = true;
    rateOverTime.SetMode(kMinMaxCurveConstant, 10.0f);
    rateOverDistance.SetMode(kMinMaxCurveConstant, 0.0f);
    burstCount = 0;
    for (ParticleSystemEmissionBurst& b : bursts)
        b = ParticleSystemEmissionBurst();
}

void EmissionModule::CheckConsistency(float duration)
{
    rateOverTime.Sanitize(10.0f);
    rateOverTime.ClampScalar(0.0f, INFINITY, 10.0f);
    rateOverDistance.Sanitize(0.0f);
    rateOverDistance.ClampScalar(0.0f, INFINITY, 0.0f);
    burstCount = std::clamp(burstCount, 0, kMaxBursts);
    for (int i = 0; i < burstCount; ++i)
    {
        ParticleSystemEmissionBurst& b = bursts[i];
        if (std::isnan(b.time))
            b.time = 0.0f;
        // NaN is replaced first because std::clamp would let it through. The duration must not be
        // negative, as std::clamp needs ordered limits.
        b.time = std::clamp(b.time, 0.0f, duration);
        b.countCurve.Sanitize(30.0f);
        b.countCurve.scalar = std::isfinite(b.countCurve.scalar) ? WholeNonNegative(b.countCurve.scalar) : 0.0f;
        b.countCurve.minScalar =
            std::isfinite(b.countCurve.minScalar) ? WholeNonNegative(b.countCurve.minScalar) : 0.0f;
        b.countCurve.RebuildPolynomials();
        // A count with its top bit set becomes 0, which CountBursts treats as repeating without
        // end.
        if (int32_t(b.cycleCount) < 0)
            b.cycleCount = 0;
        // The negated test also catches NaN. The floor keeps the divisions in CountBursts away
        // from zero.
        if (!(b.repeatInterval >= 0.01f))
            b.repeatInterval = 0.01f;
    }
}

int32_t EmissionModule::EvaluateBurstCount(EmissionState& state, const MinMaxCurve& curve, float normalizedTime)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveConstant:
        return TruncToInt32(curve.GetScalar());
    case kMinMaxCurveTwoConstants:
    {
        const int32_t lo = TruncToInt32(std::min(curve.GetMinScalar(), curve.GetScalar()));
        const int32_t hi = TruncToInt32(std::max(curve.GetMinScalar(), curve.GetScalar()));
        const uint32_t r = state.random.Next();
        // Both ends are included: for 2 and 5 the span is 4, and a draw of 10 gives 2 + 10 % 4 =
        // 4. The unsigned arithmetic wraps to 0 for the full int32 range, where the raw draw is
        // used instead of a modulo by zero.
        const uint32_t span = uint32_t(hi) - uint32_t(lo) + 1u;
        return int32_t(uint32_t(lo) + (span ? r % span : r));
    }
    default:
    {
        const float f = state.random.NextFloat();
        return TruncToInt32(curve.Evaluate(normalizedTime, f));
    }
    }
}

int32_t EmissionModule::CountBursts(EmissionState& state, bool countRepeats, float duration, float t0, float t1) const
{
    const float normalized = t1 / duration;
    int64_t sum = 0;
    for (int i = 0; i < burstCount; ++i)
    {
        const ParticleSystemEmissionBurst& b = bursts[i];
        const float T = b.time;
        // The first firing uses a half-open range, so a burst exactly on a step boundary belongs
        // to the later step and does not fire twice.
        bool fires = T >= t0 && T < t1;
        if (!fires && countRepeats && T < t0 && b.cycleCount != 1)
        {
            // Elapsed repeats at the start and end of the step; a repeat fires when the whole part
            // grows. With time 1, interval 0.5 and three cycles, a step from 1.4 to 1.6 goes from
            // 0.8 to 1.2 and fires, while from 2.0 on the value has reached 2 and the burst is
            // finished.
            const float a = (t0 - T) / b.repeatInterval;
            if (b.cycleCount == 0 || !(a >= float(b.cycleCount - 1)))
            {
                const float bq = (t1 - T) / b.repeatInterval;
                fires = std::trunc(bq) > std::trunc(a);
            }
        }
        if (fires)
            sum += EvaluateBurstCount(state, b.countCurve, normalized);
    }
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int64_t EmissionModule::CountOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1,
                                      float duration) const
{
    // Drawn even when the rate is zero, so switching the rate off does not shift the draws the
    // bursts receive.
    const float f = state.random.NextFloat();
    const float s0 = NonNegative(t0), s1 = NonNegative(t1);
    float rateAmount = 0.0f;
    if (rateOverTime.GetScalar() > 0.0f)
    {
        // A wrapped step is two pieces. With a duration of 5, going from 4.9 to 0.1 emits 0.1
        // seconds at the new cycle's rate plus 0.1 seconds at the curve's end.
        if (s1 < s0)
            rateAmount = s1 * NonNegative(rateOverTime.Evaluate(s1 / duration, f)) +
                         (duration - s0) * NonNegative(rateOverTime.Evaluate(1.0f, f));
        else
            rateAmount = (s1 - s0) * NonNegative(rateOverTime.Evaluate(s1 / duration, f));
    }
    int64_t burstSum = 0;
    if (s1 < s0)
    {
        burstSum += CountBursts(state, true, duration, 0.0f, s1);
        // A burst time may equal the duration, and the range excludes its end, so the small margin
        // lets such a burst fire.
        burstSum += CountBursts(state, false, duration, s0, duration + 0.0001f);
    }
    else
        burstSum += CountBursts(state, true, duration, s0, s1);
    // The total is passed by value, so it is complete before the same fraction is overwritten
    // through the reference. A carried 0.7 plus 1.6 yields 2 particles and leaves 0.3.
    rateCount = TakeWholeCount(state.fraction + rateAmount, state.fraction);
    // CountOverDistance writes this field as well, so the value for the time part has to be read
    // before that call.
    state.inverseCount = rateAmount < 0.0001f ? 1.0f : 1.0f / rateAmount;
    return int64_t(rateCount) + burstSum;
}

uint64_t EmissionModule::CountOverDistance(EmissionState& state, const Vector3f& v, float t, float dt,
                                           float duration) const
{
    if (rateOverDistance.GetScalar() == 0.0f)
        return 0;
    const float f = state.random.NextFloat();
    // Rate times distance: a rate of 2 at speed 3 over 0.5 seconds gives 3 particles.
    const float amount =
        NonNegative(rateOverDistance.Evaluate(t / duration, f)) * dt * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const uint64_t result = TakeWholeCount(state.fraction + amount, state.fraction);
    state.inverseCount = amount < 0.0001f ? 1.0f : 1.0f / amount;
    return result;
}

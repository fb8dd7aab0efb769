/*
 * Evaluates, bounds and edits the scalar and colour settings that may vary over a particle's life
 * or by a random number. Curves store unscaled values, and the multiplier is applied on evaluation
 * or baked into polynomial coefficients. Those coefficients are copies, so a change to a curve's
 * keys or to the multiplier shows in the results only after the polynomials are rebuilt; one flag
 * tells the evaluators whether they may be used. Otherwise evaluation goes to the curve itself.
 * Curve and gradient objects belong to the setting that points to them: they are created on first
 * edit, copied deeply and deleted with it.
 */
#include "engine/particles/MinMaxValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/memory/MemoryManager.h"
#include "engine/particles/CurveIntegrals.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// A curve converts when it has at most 3 keys spanning exactly 0..1.
bool BuildPolynomial(const AnimationCurve& curve, float scalar, CurvePolynomial& out)
{
    // The output is cleared first, so a refused curve leaves an all-zero polynomial with its split
    // at 1 rather than old coefficients. An empty curve converts to that same zero polynomial,
    // which matches an empty curve counting as 0 in WidenByCurve.
    const int n = curve.GetKeyCount();
    out = CurvePolynomial();
    if (n > 3)
        return false;
    if (n == 0)
        return true;
    if (n == 1)
    {
        out.segments[0][3] = out.segments[1][3] = curve.GetKey(0).value * scalar;
        return true;
    }
    // The polynomial has no wrap or hold outside its segments, so the keys must cover the whole
    // life to within 1e-4. Keys at 0.2 and 1, for example, are refused and the setting stays on
    // the slow path.
    if (std::fabs(curve.GetKey(0).time) > 1e-4f || std::fabs(curve.GetKey(n - 1).time - 1.0f) > 1e-4f)
        return false;
    AnimationCurve::Cache cache;
    curve.FillSegmentCache(0, 1, cache);
    for (int i = 0; i < 4; ++i)
        out.segments[0][i] = cache.coeff[i] * scalar;
    if (n == 3)
    {
        curve.FillSegmentCache(1, 2, cache);
        for (int i = 0; i < 4; ++i)
            out.segments[1][i] = cache.coeff[i] * scalar;
        out.split = curve.GetKey(1).time;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            out.segments[1][i] = out.segments[0][i];
        // With two keys the split sits at the end of life, so times from 0 to 1 all read the first
        // segment.
        out.split = 1.0f;
    }
    return true;
}

// Extends lo and hi by the lowest and highest unscaled value between the curve's first and last
// key. A cubic on a closed segment has its extremes at the ends or where its slope is zero, so
// testing the keys and the slope's roots is enough without sampling. The bounds are only ever
// widened, so calls for two curves can be chained.
void WidenByCurve(const AnimationCurve& curve, float& lo, float& hi)
{
    const int n = curve.GetKeyCount();
    auto take = [&](float v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    if (n == 0)
    {
        take(0.0f);
        return;
    }
    take(curve.GetKey(0).value);
    AnimationCurve::Cache cache;
    for (int i = 0; i + 1 < n; ++i)
    {
        const float t0 = curve.GetKey(i).time, t1 = curve.GetKey(i + 1).time;
        curve.FillSegmentCache(i, i + 1, cache);
        const float a = cache.coeff[0], b = cache.coeff[1], c = cache.coeff[2], d = cache.coeff[3];
        auto at = [&](float r) { return ((a * r + b) * r + c) * r + d; };
        take(curve.GetKey(i + 1).value);
        // Interior extremes: roots of 3a r^2 + 2b r + c inside the segment.
        auto consider = [&](float r)
        {
            // Coefficients run in time since the segment's first key, so t0 is added before
            // comparing with the next key. Roots outside the segment belong to a part of the cubic
            // that the curve never shows.
            if (r >= 0.0f && t0 + r < t1)
                take(at(r));
        };
        // With a nearly zero cubic term the slope is linear, and the quadratic formula would
        // divide by almost 0. For a = 0, b = -4, c = 4, d = 0 the root is -4 / -8 = 0.5, where the
        // value is 1, although both ends of a segment of length 1 are 0. If b vanishes as well,
        // the segment is taken as a straight line and its keys bound it.
        if (std::fabs(3.0f * a) < 1e-5f)
        {
            if (std::fabs(2.0f * b) > 1e-5f)
                consider(-c / (2.0f * b));
        }
        else
        {
            const float disc = 4.0f * b * b - 12.0f * a * c;
            if (disc >= 0.0f)
            {
                const float s = std::sqrt(disc);
                consider((-2.0f * b + s) / (6.0f * a));
                consider((-2.0f * b - s) / (6.0f * a));
            }
        }
    }
}

// A missing curve passes, since EvaluateSlow gives 0 for it at any time.
bool CurveQualifies(const AnimationCurve* curve)
{
    return !curve || PiecewiseCubic::CheckCurve(*curve) == 0;
}
} // namespace

float CurvePolynomial::Integrate(float t) const
{
    auto part = [](const float* s, float x)
    { return x * (s[3] + x * (s[2] * 0.5f + x * (s[1] * (1.0f / 3.0f) + x * s[0] * 0.25f))); };
    if (t <= split)
        return part(segments[0], t);
    return part(segments[0], split) + part(segments[1], t - split);
}

// ---------------------------------------------------------------- MinMaxCurve

MinMaxCurve::~MinMaxCurve()
{
    if (minCurve)
        DeleteWithLabel(minCurve, kMemParticles);
    if (maxCurve)
        DeleteWithLabel(maxCurve, kMemParticles);
}

// Each object needs curves of its own, because the destructor deletes them. Pointers absent in the
// source stay null through their member initialisers. The polynomials are copied together with the
// flag that vouches for them, so no rebuild is needed.
MinMaxCurve::MinMaxCurve(const MinMaxCurve& other)
    : minMaxState(other.minMaxState), flags(other.flags), minScalar(other.minScalar), scalar(other.scalar),
      minPoly(other.minPoly), maxPoly(other.maxPoly)
{
    if (other.minCurve)
        minCurve = NewWithLabel(AnimationCurve, kMemParticles, *other.minCurve);
    if (other.maxCurve)
        maxCurve = NewWithLabel(AnimationCurve, kMemParticles, *other.maxCurve);
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    // Existing curve objects are assigned into rather than replaced, so references handed out by
    // the edit methods stay valid. A curve the source lacks leaves this object's own curve in
    // place.
    if (this == &other)
        return *this;
    minMaxState = other.minMaxState;
    flags = other.flags;
    minScalar = other.minScalar;
    scalar = other.scalar;
    minPoly = other.minPoly;
    maxPoly = other.maxPoly;
    if (other.minCurve)
        EditMinCurve() = *other.minCurve;
    if (other.maxCurve)
        EditMaxCurve() = *other.maxCurve;
    return *this;
}

AnimationCurve* MinMaxCurve::CreateCurve(float constant)
{
    AnimationCurve* curve = NewWithLabel(AnimationCurve, kMemParticles, kMemParticles);
    ResetCurve(*curve, constant);
    return curve;
}

void MinMaxCurve::ResetCurve(AnimationCurve& curve, float constant)
{
    // Keys hold only 1 or 0 because evaluation multiplies them by the scalar. For a constant of 5
    // the keys are 1 and the result is 1 * 5; storing 5 here would give 25.
    const float v = std::fabs(constant) > 1e-6f ? 1.0f : 0.0f;
    Keyframe keys[2] = {Keyframe(0.0f, v), Keyframe(1.0f, v)};
    curve.Assign(keys, keys + 2);
    curve.SetPreInfinity(kInternalWrapClamp);
    curve.SetPostInfinity(kInternalWrapClamp);
    curve.SetRotationOrder(4);
}

// Whoever changes the returned curve must call RebuildPolynomials afterwards. Until then, a
// setting on the fast path keeps evaluating the coefficients taken from the old keys.
AnimationCurve& MinMaxCurve::EditMaxCurve()
{
    if (!maxCurve)
        maxCurve = CreateCurve(scalar);
    return *maxCurve;
}

AnimationCurve& MinMaxCurve::EditMinCurve()
{
    if (!minCurve)
        minCurve = CreateCurve(minScalar);
    return *minCurve;
}

void MinMaxCurve::SetMode(int16_t state, float value)
{
    minMaxState = state;
    flags = 0;
    // Both scalars must be set before the curves are reset, since ResetCurve picks its flat key
    // value from them.
    minScalar = scalar = value;
    if (minCurve)
        ResetCurve(*minCurve, minScalar);
    if (maxCurve)
        ResetCurve(*maxCurve, scalar);
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
    {
        // Slopes of 1 on the sides facing the segment make the cubic a straight line, so a value
        // of 5 gives 2.5 at half life. In the two-curve state both curves get the same ramp, and
        // the random number has no effect until one of them is edited.
        Keyframe ramp[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        ramp[0].outSlope = 1.0f;
        ramp[1].inSlope = 1.0f;
        EditMaxCurve().Assign(ramp, ramp + 2);
        if (state == kMinMaxCurveTwoCurves)
            EditMinCurve().Assign(ramp, ramp + 2);
    }
    RebuildPolynomials();
}

// Both curves are multiplied by scalar; minScalar plays no part in the coefficients. The flag is
// dropped first, so the constant states and failed conversions leave it clear. The edit accessors
// create a missing curve, so after this call the curve states have the objects they need.
void MinMaxCurve::RebuildPolynomials()
{
    flags &= ~uint8_t(1);
    if (minMaxState != kMinMaxCurveCurve && minMaxState != kMinMaxCurveTwoCurves)
        return;
    bool ok = BuildPolynomial(EditMaxCurve(), scalar, maxPoly);
    // One flag covers both polynomials, so both curves must convert. Calling BuildPolynomial
    // before testing ok means minPoly is refreshed even when the maximum curve was refused.
    if (minMaxState == kMinMaxCurveTwoCurves)
        ok = BuildPolynomial(EditMinCurve(), scalar, minPoly) && ok;
    if (ok)
        flags |= 1;
}

float MinMaxCurve::EvaluateSlow(const AnimationCurve* curve, float time) const
{
    return curve ? curve->Evaluate(time, nullptr) * scalar : 0.0f;
}

// Time is normalised life; random 0 picks the minimum and 1 the maximum. Constants 2 and 6 with
// random 0.25 give 2 + 0.25 * 4 = 3. A state outside the enum acts as a constant.
float MinMaxCurve::Evaluate(float time, float random) const
{
    switch (minMaxState)
    {
    case kMinMaxCurveConstant:
        return scalar;
    case kMinMaxCurveTwoConstants:
        return minScalar + random * (scalar - minScalar);
    case kMinMaxCurveCurve:
        return HasFastPath() ? maxPoly.Evaluate(time) : EvaluateSlow(maxCurve, time);
    case kMinMaxCurveTwoCurves:
    {
        const float lo = HasFastPath() ? minPoly.Evaluate(time) : EvaluateSlow(minCurve, time);
        const float hi = HasFastPath() ? maxPoly.Evaluate(time) : EvaluateSlow(maxCurve, time);
        return lo + random * (hi - lo);
    }
    default:
        return scalar;
    }
}

void MinMaxCurve::Evaluate4(const float times[4], const float randoms[4], float out[4]) const
{
    switch (minMaxState)
    {
    case kMinMaxCurveConstant:
        for (int i = 0; i < 4; ++i)
            out[i] = scalar;
        return;
    case kMinMaxCurveTwoConstants:
        for (int i = 0; i < 4; ++i)
            out[i] = minScalar + randoms[i] * (scalar - minScalar);
        return;
    default:
        for (int i = 0; i < 4; ++i)
            out[i] = Evaluate(times[i], randoms[i]);
    }
}

std::pair<float, float> MinMaxCurve::GetRange() const
{
    switch (minMaxState)
    {
    case kMinMaxCurveTwoConstants:
        return {std::min(minScalar, scalar), std::max(minScalar, scalar)};
    case kMinMaxCurveCurve:
    case kMinMaxCurveTwoCurves:
    {
        // The infinities are replaced by the first value taken, so the range is that of the curves
        // alone and need not contain 0. A missing curve counts as a constant 0.
        float lo = kInf, hi = -kInf;
        if (maxCurve)
            WidenByCurve(*maxCurve, lo, hi);
        else
            lo = hi = 0.0f;
        if (minMaxState == kMinMaxCurveTwoCurves)
        {
            if (minCurve)
                WidenByCurve(*minCurve, lo, hi);
            else
            {
                lo = std::min(lo, 0.0f);
                hi = std::max(hi, 0.0f);
            }
        }
        // A negative multiplier turns the range over.
        const float a = lo * scalar, b = hi * scalar;
        // Curve values from -1 to 2 with a scalar of -3 give products 3 and -6, which are put back
        // in order as (-6, 3).
        return {std::min(a, b), std::max(a, b)};
    }
    default:
        return {std::min(0.0f, scalar), std::max(0.0f, scalar)};
    }
}

std::pair<float, float> MinMaxCurve::GetIntegralRange() const
{
    switch (minMaxState)
    {
    case kMinMaxCurveTwoConstants:
        // The integral of a constant v runs in a straight line from 0 to v over one unit of time,
        // so its extremes are 0 and v. Constants -2 and 3 give (-2, 3).
        return {std::min({0.0f, minScalar, scalar}), std::max({0.0f, minScalar, scalar})};
    case kMinMaxCurveCurve:
    case kMinMaxCurveTwoCurves:
    {
        float lo = 0.0f, hi = 0.0f;
        auto take = [&](std::pair<float, float> r)
        {
            lo = std::min(lo, r.first);
            hi = std::max(hi, r.second);
        };
        const bool both = minMaxState == kMinMaxCurveTwoCurves;
        for (int k = 0; k < (both ? 2 : 1); ++k)
        {
            const AnimationCurve* curve = k == 0 ? maxCurve : minCurve;
            // The polynomials already contain the scalar, so their integral range is taken as it
            // is. Otherwise the curve must pass CheckCurve before it is built into pieces, and the
            // pieces must be integrated before their range is asked for.
            if (HasFastPath())
                take(CurvePolynomialIntegralRange(k == 0 ? maxPoly : minPoly));
            else if (curve && PiecewiseCubic::CheckCurve(*curve) == 0)
            {
                PiecewiseCubic pieces;
                pieces.Build(*curve, scalar);
                pieces.Integrate();
                take(pieces.IntegralRange());
            }
            else if (curve)
            {
                // A repeating or long curve: its values bound the integral's slope.
                const std::pair<float, float> r = GetRange();
                // Over a time span of 1 an integral cannot leave the range of its integrand
                // widened to include 0: values from 2 to 3 keep it within 0 to 3. GetRange covers
                // both curves in the two-curve state, so this bound may be wider than the one
                // curve needs.
                take({std::min(0.0f, r.first), std::max(0.0f, r.second)});
            }
        }
        return {lo, hi};
    }
    default:
        return {std::min(0.0f, scalar), std::max(0.0f, scalar)};
    }
}

bool MinMaxCurve::QualifiesForProcedural() const
{
    switch (minMaxState)
    {
    case kMinMaxCurveCurve:
        return CurveQualifies(maxCurve);
    case kMinMaxCurveTwoCurves:
        return CurveQualifies(maxCurve) && CurveQualifies(minCurve);
    default:
        return true;
    }
}

void MinMaxCurve::Sanitize(float defaultValue)
{
    // The scalars and the state are repaired before the rebuild at the end, which reads the state
    // to decide whether to convert and multiplies the scalar into every coefficient.
    if (!std::isfinite(scalar))
        scalar = defaultValue;
    if (!std::isfinite(minScalar))
        minScalar = defaultValue;
    if (minMaxState < kMinMaxCurveConstant || minMaxState > kMinMaxCurveTwoConstants)
        minMaxState = kMinMaxCurveConstant;
    for (AnimationCurve* curve : {minCurve, maxCurve})
    {
        if (!curve)
            continue;
        auto& keys = curve->GetKeysForEditing();
        bool bad = false;
        for (const Keyframe& k : keys)
            bad = bad || !std::isfinite(k.time) || !std::isfinite(k.value);
        if (bad)
        {
            // Assign keeps only keys of finite time and value in increasing time.
            dynamic_array<Keyframe> copy(keys);
            // The keys are passed from a separate copy so that Assign does not read from the array
            // it is replacing.
            curve->Assign(copy.begin(), copy.end());
        }
        for (Keyframe& k : curve->GetKeysForEditing())
        {
            // A NaN slope would poison the polynomial; treat it as a step.
            if (std::isnan(k.inSlope))
                k.inSlope = kInf;
            if (std::isnan(k.outSlope))
                k.outSlope = kInf;
        }
        // The slopes were written directly into the key array, so whatever the curve cached from
        // the earlier keys has to be dropped.
        curve->InvalidateCaches();
    }
    RebuildPolynomials();
}

void MinMaxCurve::ClampScalar(float lo, float hi, float defaultValue)
{
    // NaN is tested first because each comparison with it is false, so std::max and std::min would
    // hand it through. The default is clamped too: with limits 0 and 10, a default of 20 ends as
    // 10. An infinite scalar ends at the nearer limit; lo must not exceed hi.
    if (std::isnan(scalar))
        scalar = defaultValue;
    scalar = std::min(std::max(scalar, lo), hi);
    RebuildPolynomials();
}

// ---------------------------------------------------------------- MinMaxGradient

MinMaxGradient::~MinMaxGradient()
{
    if (minGradient)
        DeleteWithLabel(minGradient, kMemParticles);
    if (maxGradient)
        DeleteWithLabel(maxGradient, kMemParticles);
}

MinMaxGradient::MinMaxGradient(const MinMaxGradient& other)
    : minColor(other.minColor), maxColor(other.maxColor), minMaxState(other.minMaxState)
{
    if (other.minGradient)
        minGradient = NewWithLabel(Gradient, kMemParticles, *other.minGradient);
    if (other.maxGradient)
        maxGradient = NewWithLabel(Gradient, kMemParticles, *other.maxGradient);
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    // As with curves, gradients are assigned in place or created, and one that the source lacks is
    // left as it was.
    if (this == &other)
        return *this;
    minColor = other.minColor;
    maxColor = other.maxColor;
    minMaxState = other.minMaxState;
    if (other.minGradient)
        EditMinGradient() = *other.minGradient;
    if (other.maxGradient)
        EditMaxGradient() = *other.maxGradient;
    return *this;
}

Gradient& MinMaxGradient::EditMaxGradient()
{
    if (!maxGradient)
        maxGradient = NewWithLabel(Gradient, kMemParticles);
    return *maxGradient;
}

Gradient& MinMaxGradient::EditMinGradient()
{
    if (!minGradient)
        minGradient = NewWithLabel(Gradient, kMemParticles);
    return *minGradient;
}

void MinMaxGradient::SetMode(uint16_t state)
{
    minColor = maxColor = ColorRGBAf(1, 1, 1, 1);
    if (minGradient)
        *minGradient = Gradient();
    if (maxGradient)
        *maxGradient = Gradient();
    minMaxState = state;
    // The random-colour state uses the maximum gradient as its palette, so it needs that object as
    // much as the gradient states do.
    if (state == kMinMaxGradientGradient || state == kMinMaxGradientTwoGradients || state == kMinMaxGradientRandomColor)
        EditMaxGradient();
    if (state == kMinMaxGradientTwoGradients)
        EditMinGradient();
}

// The random becomes a weight from 0 to 255 and the product is divided by 256, with 128 added for
// rounding. From 200 to 100 at random 0.5 the weight is 127, and (-12700 + 128) >> 8 is -50,
// giving 150. Random 0 returns lo exactly. The random must stay within 0 to 1, as a larger weight
// can carry a channel past 255, where uint8_t wraps.
ColorRGBA32 BlendColorBytes(const ColorRGBA32& lo, const ColorRGBA32& hi, float random)
{
    const int w = int(random * 255.0f);
    auto mix = [w](int a, int b) { return uint8_t(a + (((b - a) * w + 128) >> 8)); };
    return {mix(lo.r, hi.r), mix(lo.g, hi.g), mix(lo.b, hi.b), mix(lo.a, hi.a)};
}

ColorRGBA32 MinMaxGradient::Evaluate(float time, float random) const
{
    // One shared default gradient, built on the first call, stands in for a missing one, so
    // evaluation never has to create objects in a const method.
    static const Gradient kDefault;
    const Gradient& maxG = maxGradient ? *maxGradient : kDefault;
    const Gradient& minG = minGradient ? *minGradient : kDefault;
    switch (minMaxState)
    {
    case kMinMaxGradientGradient:
        return maxG.EvaluateBytes(time);
    case kMinMaxGradientTwoColors:
        return BlendColorBytes(minColor.ToBytes(), maxColor.ToBytes(), random);
    case kMinMaxGradientTwoGradients:
        return BlendColorBytes(minG.EvaluateBytes(time), maxG.EvaluateBytes(time), random);
    case kMinMaxGradientRandomColor:
        // The random number takes the place of time here, so a particle that keeps its random
        // keeps its colour for life.
        return maxG.EvaluateBytes(random);
    default:
        return maxColor.ToBytes();
    }
}

void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    if (minMaxState == kMinMaxGradientColor)
    {
        const ColorRGBA32 c = maxColor.ToBytes();
        for (int i = 0; i < 4; ++i)
            out[i] = c;
        return;
    }
    // The four-wide call needs a real gradient. If it is missing, the lanes go through Evaluate
    // below, which supplies the default.
    if (minMaxState == kMinMaxGradientGradient && maxGradient)
    {
        maxGradient->Evaluate4Bytes(times, out);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = Evaluate(times[i], randoms[i]);
}

/*
 * Turns animation curves into piecewise cubics over the time range 0 to 1, integrates them once or
 * twice in closed form, and finds the range of the results. Build fills the pieces, then either
 * Integrate or IntegrateTwice rescales the coefficients in place, and only after that do the
 * matching evaluation and range methods give meaningful values. Each piece is a polynomial in the
 * time since its own start, highest power first, with the integral accumulated up to that start
 * stored beside it. The cubic solver serves the range searches, since an integral can turn only
 * where its integrand is zero.
 */
#include "engine/particles/CurveIntegrals.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/MinMaxValues.h"

void CurveRange::Include(const float values[4])
{
    for (int i = 0; i < 4; ++i)
    {
        min = std::min(min, values[i]);
        max = std::max(max, values[i]);
    }
}

namespace
{
void IncludeOne(CurveRange& range, float v)
{
    const float four[4] = {v, v, v, v};
    range.Include(four);
}

// Roots of b x^2 + c x + d.
int SolveQuadratic(float b, float c, float d, float roots[2])
{
    // A vanishing leading coefficient would mean dividing by almost zero, so the equation is
    // treated as linear. If that slope vanishes too, no root is reported, even when d is zero.
    if (std::fabs(b) < 1e-5f)
    {
        if (std::fabs(c) > 1e-5f)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    // A discriminant of exactly zero reports the same root twice, which does no harm to a search
    // for extremes.
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    roots[0] = (s - c) / (2.0f * b);
    roots[1] = (-s - c) / (2.0f * b);
    return 2;
}
} // namespace

int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    // Written as a negated comparison so that a NaN coefficient also takes this path.
    if (!(std::fabs(a) >= 9.999999747e-5f))
        return SolveQuadratic(b, c, d, roots);
    // One real root by Cardano's formula (the largest of three when all are
    // real), in double precision; the other two from the deflated quadratic.
    const double A = a, B = b, C = c, D = d;
    // Substituting x = y - f removes the square term and leaves y^3 + 3gy + 2q = 0. The sign of
    // g^3 + q^2 then tells one real root (positive) from three. For x^3 - 6x^2 + 11x - 6, f is -2,
    // g is -1/3 and q is 0, so the trigonometric branch finds 3, and the remaining quadratic x^2 -
    // 3x + 2 gives 2 and 1.
    const double f = B / (3.0 * A);
    const double g = C / (3.0 * A) - f * f;
    const double h = g * g * g;
    const double q = D / (2.0 * A) + f * f * f - (C / A) * f / 2.0;
    const double disc = h + q * q;
    double x;
    if (g == 0.0)
        x = std::cbrt(-2.0 * q) - f; // y^3 = -2q: a single cube root, no division by zero
    else if (disc > 0.0)
    {
        const double l = std::cbrt(std::sqrt(disc) - q);
        x = l - f - g / l;
    }
    else
    {
        double k = std::sqrt(-h);
        // Here g is negative, so k is not zero. Rounding can still push the ratio slightly past 1,
        // where acos would return NaN.
        const double theta = std::acos(std::clamp(-q / k, -1.0, 1.0));
        k = std::cbrt(k);
        k = k - g / k;
        const double c0 = k * std::cos(theta / 3.0) - f;
        const double c1 = k * std::cos((theta + 6.2831854820251465) / 3.0) - f;
        const double c2 = k * std::cos((theta + 12.566370964050293) / 3.0) - f;
        x = std::max({c0, c1, c2});
    }
    const float r = float(x);
    roots[0] = r;
    // The cubic divided by (x - r) leaves a quadratic for the other roots.
    return 1 + SolveQuadratic(a, r * a + b, r * b + c + r * (r * a), roots + 1);
}

// ---------------------------------------------------------------- pieces

void PiecewiseCubic::Clear()
{
    for (int i = 0; i < kMaxSegments; ++i)
    {
        for (float& v : segment[i])
            v = 0.0f;
        integral[i] = doubleIntegral[i] = 0.0f;
        end[i] = 0.0f;
    }
    count = 1;
    // The last piece ends a little past 1, so that a time of 1 still falls inside it.
    end[0] = 1.01f;
}

// Returns 0 when the curve can be represented, 1 or 2 when it repeats before its first or after
// its last key, and 3 when it needs too many pieces. Keys at 0.2, 0.5 and 0.8 need four: two
// between keys and a constant at either end. Build drops pieces that do not fit without reporting
// it.
int PiecewiseCubic::CheckCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return 0;
    auto repeats = [](int mode) { return mode == kInternalWrapPingPong || mode == kInternalWrapLoop; };
    int segments = n - 1;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments = n;
        if (repeats(curve.GetPreInfinity()))
            return 1;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        ++segments;
        if (repeats(curve.GetPostInfinity()))
            return 2;
    }
    return segments >= kMaxSegments + 1 ? 3 : 0;
}

void PiecewiseCubic::Build(const AnimationCurve& curve, float scalar)
{
    Clear();
    const int n = curve.GetKeyCount();
    if (n == 0)
    {
        // An empty curve counts as the constant 1, times the scalar.
        segment[0][3] = scalar;
        return;
    }
    if (n == 1)
    {
        segment[0][3] = curve.GetKey(0).value * scalar;
        return;
    }
    int k = 0;
    auto constant = [&](float value, float until)
    {
        if (k >= kMaxSegments)
            return;
        segment[k][0] = segment[k][1] = segment[k][2] = 0.0f;
        segment[k][3] = value;
        end[k] = until;
        ++k;
    };
    // Times before the first key hold its value. Keys at 0.25 and 0.75 thus give a constant up to
    // 0.25, a cubic up to 0.75 and a constant for the rest.
    if (curve.GetKey(0).time != 0.0f)
        constant(curve.GetKey(0).value, curve.GetKey(0).time);
    AnimationCurve::Cache cache;
    for (int i = 0; i + 1 < n && k < kMaxSegments; ++i)
    {
        curve.FillSegmentCache(i, i + 1, cache);
        for (int l = 0; l < 4; ++l)
            segment[k][l] = cache.coeff[l];
        end[k] = curve.GetKey(i + 1).time;
        ++k;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
        constant(curve.GetKey(n - 1).value, 1.0f);
    count = std::max(k, 1);
    end[count - 1] = 1.01f;
    // The scalar is applied once at the end, to constant and cubic pieces alike; the values stored
    // above are still unscaled.
    for (int i = 0; i < count; ++i)
        for (float& v : segment[i])
            v *= scalar;
}

namespace
{
// The first integral of a plain piece over [0, u].
float IntegrateOver(const float s[4], float u)
{
    return u * (s[3] + u * (s[2] * 0.5f + u * (s[1] * (1.0f / 3.0f) + u * s[0] * 0.25f)));
}

// The integral's value at each piece's start: the sum of the whole pieces
// before it.
void AccumulatePieceStarts(const float (*segment)[4], const float* end, int count, float* integral)
{
    float L = 0.0f, S = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        integral[i] = S;
        if (i + 1 < count)
        {
            S += IntegrateOver(segment[i], end[i] - L);
            L = end[i];
        }
    }
}
} // namespace

void PiecewiseCubic::Integrate()
{
    // Has to come before the scaling, because it expects the plain coefficients. For the same
    // reason a second call without a new Build would give wrong results.
    AccumulatePieceStarts(segment, end, count, integral);
    static const float kScale[4] = {0.25f, 1.0f / 3.0f, 0.5f, 1.0f};
    for (int i = 0; i < count; ++i)
        for (int l = 0; l < 4; ++l)
            segment[i][l] *= kScale[l];
}

void PiecewiseCubic::IntegrateTwice()
{
    AccumulatePieceStarts(segment, end, count, integral);
    // Factors of integrating each power twice: u^3 becomes u^5/20, u^2 becomes u^4/12, u becomes
    // u^3/6 and a constant becomes u^2/2.
    static const float kScale[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.5f};
    for (int i = 0; i < count; ++i)
        for (int l = 0; l < 4; ++l)
            segment[i][l] *= kScale[l];
    float L = 0.0f, S = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        doubleIntegral[i] = S;
        const float e = std::max(end[i] - L, 0.0f);
        const float* s = segment[i];
        // The first integral reached at the piece's start grows linearly across it, and the piece
        // adds its own part. A leading constant of 2 up to 0.5 has s[3] = 1 and adds 0.25.
        S += integral[i] * e + e * e * (s[3] + e * (s[2] + e * (s[1] + e * s[0])));
        L = end[i];
    }
}

template <bool Twice> void PiecewiseCubic::Evaluate(const float times[4], float out[4]) const
{
    int i = 0;
    // Skips the pieces that end before all four times.
    while (i < count && end[i] < times[0] && end[i] < times[1] && end[i] < times[2] && end[i] < times[3])
        ++i;
    if (i == count)
    {
        for (int l = 0; l < 4; ++l)
            out[l] = 1.0f;
        return;
    }
    bool finished[4] = {false, false, false, false};
    for (; i < count; ++i)
    {
        const float* s = segment[i];
        bool all = true;
        for (int l = 0; l < 4; ++l)
        {
            if (finished[l])
                continue;
            const float u = times[l] - Start(i);
            // A time that lies in a later piece gets a provisional value here, which the following
            // pieces overwrite until the one containing it is reached.
            out[l] = Twice ? doubleIntegral[i] + integral[i] * u + u * u * (s[3] + u * (s[2] + u * (s[1] + u * s[0])))
                           : integral[i] + u * (s[3] + u * (s[2] + u * (s[1] + u * s[0])));
            finished[l] = end[i] >= times[l];
            all = all && finished[l];
        }
        if (all)
            break;
    }
}

void PiecewiseCubic::EvaluateIntegral(const float times[4], float out[4]) const
{
    Evaluate<false>(times, out);
}

void PiecewiseCubic::EvaluateDoubleIntegral(const float times[4], float out[4]) const
{
    Evaluate<true>(times, out);
}

std::pair<float, float> PiecewiseCubic::IntegralRange() const
{
    CurveRange range;
    auto include = [&](float t)
    {
        const float times[4] = {t, t, t, t};
        float v[4];
        EvaluateIntegral(times, v);
        range.Include(v);
    };
    for (int i = 0; i < count; ++i)
    {
        // The integrand of a' u^4 + b' u^3 + c' u^2 + d' u.
        const float* s = segment[i];
        float roots[3];
        // Multiplying by 4, 3 and 2 undoes the scaling of Integrate and recovers the original
        // curve, whose zeros are the turning points of the integral.
        const int n = SolveCubic(4.0f * s[0], 3.0f * s[1], 2.0f * s[2], s[3], roots);
        for (int r = 0; r < n; ++r)
        {
            const float T = roots[r] + Start(i);
            // Roots are relative to the piece, and those outside it belong to no real point of the
            // curve. The end is left out because it is included separately below.
            if (T >= Start(i) && T < end[i])
                include(T);
        }
        include(end[i]);
    }
    return {range.min, range.max};
}

// Samples 20 evenly spaced times, from 0.05 to 1, instead of solving for turning points, so the
// range is approximate.
std::pair<float, float> PiecewiseCubic::DoubleIntegralRange() const
{
    CurveRange range;
    for (int k = 0; k < 20; k += 4)
    {
        float times[4], v[4];
        for (int l = 0; l < 4; ++l)
            times[l] = 0.05f * float(k + l + 1);
        EvaluateDoubleIntegral(times, v);
        range.Include(v);
    }
    return {range.min, range.max};
}

std::pair<float, float> CurvePolynomialIntegralRange(const CurvePolynomial& p)
{
    CurveRange range;
    const float starts[2] = {0.0f, p.split}, ends[2] = {p.split, 1.0f};
    for (int k = 0; k < 2; ++k)
    {
        const float* s = p.segments[k];
        float roots[3];
        // These segments still hold the plain integrand, so they go to the solver without the
        // factors used in IntegralRange.
        const int n = SolveCubic(s[0], s[1], s[2], s[3], roots);
        for (int r = 0; r < n; ++r)
        {
            const float T = roots[r] + starts[k];
            if (T >= starts[k] && T < ends[k])
                IncludeOne(range, p.Integrate(T));
        }
        IncludeOne(range, p.Integrate(ends[k]));
    }
    return {range.min, range.max};
}

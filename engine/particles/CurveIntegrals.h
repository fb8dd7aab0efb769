#pragma once
// Integrals of particle curves and the ranges they take over a particle's
// life. A velocity curve's first integral bounds how far it carries a
// particle and a force curve's second integral how far the force pushes it,
// so the bounds estimate needs the range of the integral, not of the curve.
// Short curves come as their two-segment polynomial (`CurvePolynomial`);
// longer ones are turned into up to eight cubic pieces.
#include <cstdint>
#include <utility>

#include "engine/core/curves/AnimationCurve.h"

struct CurvePolynomial;

// A running (min, max) of values met.
struct CurveRange
{
    float min = 0.0f;
    float max = 0.0f;
    // Widens the range by four values.
    void Include(const float values[4]);
};

// The real roots of a x^3 + b x^2 + c x + d (a quadratic or linear equation
// when the leading terms vanish); answers how many it wrote (0 to 3).
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// A curve as up to eight cubic pieces over normalised time, each in the time
// since its start, with the running integrals at the pieces' starts.
struct PiecewiseCubic
{
    static constexpr int kMaxSegments = 8;
    // Lanes a, b, c, d: ((a u + b) u + c) u + d, or the integrated forms.
    float segment[kMaxSegments][4];
    float integral[kMaxSegments];       // first integral at each piece's start
    float doubleIntegral[kMaxSegments]; // second integral at each piece's start
    float end[kMaxSegments];            // each piece's end; the first starts at 0
    int32_t count;

    PiecewiseCubic() { Clear(); }
    // One zero piece that ends past 1.
    void Clear();

    // 0 when the curve fits; 1 when it needs a leading piece but repeats
    // before its first key; 2 the same for a trailing piece after its last
    // key; 3 when it needs more than eight pieces.
    static int CheckCurve(const AnimationCurve& curve);
    void Build(const AnimationCurve& curve, float scalar);
    // Turn the pieces into their first (or second) integral in place.
    void Integrate();
    void IntegrateTwice();
    void EvaluateIntegral(const float times[4], float out[4]) const;
    void EvaluateDoubleIntegral(const float times[4], float out[4]) const;
    // (min, max) over the curve's times, 0 (the value at time 0) included;
    // the form must have been integrated once, or twice for the second.
    std::pair<float, float> IntegralRange() const;
    std::pair<float, float> DoubleIntegralRange() const;

private:
    float Start(int i) const { return i == 0 ? 0.0f : end[i - 1]; }
    template <bool Twice> void Evaluate(const float times[4], float out[4]) const;
};

// (min, max) of the first integral of a two-segment polynomial over [0, 1].
std::pair<float, float> CurvePolynomialIntegralRange(const CurvePolynomial& polynomial);

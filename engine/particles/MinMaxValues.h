#pragma once
// The two value kinds behind almost every particle setting. A MinMaxCurve is
// a number that is a constant, a curve over normalised time, or random between
// two curves or two constants; a MinMaxGradient is a colour that is a colour,
// a gradient, random between two colours or two gradients, or a random colour
// of a gradient. Curves keep a polynomial form of at most two cubic segments,
// so the per-particle loops need no key search.
#include <cstdint>
#include <utility>

#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/curves/Gradient.h"
#include "engine/core/math/Color.h"

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoConstants = 3,
};

// Two cubic segments, highest power first; the second segment runs in the
// time since the split.
struct CurvePolynomial
{
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float split = 1.0f;

    float Evaluate(float t) const
    {
        if (t <= split)
        {
            const float* s = segments[0];
            return s[3] + t * (s[2] + t * (s[1] + t * s[0]));
        }
        const float* s = segments[1];
        const float u = t - split;
        return s[3] + u * (s[2] + u * (s[1] + u * s[0]));
    }
    // Integral from 0 to t.
    float Integrate(float t) const;
};

class MinMaxCurve
{
public:
    MinMaxCurve() { SetMode(kMinMaxCurveConstant, 1.0f); }
    MinMaxCurve(int16_t state, float value) { SetMode(state, value); }
    ~MinMaxCurve();
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);

    // The state with both constants at value; existing curves become two flat
    // keys, the curve states get the 0..1 ramp.
    void SetMode(int16_t state, float value);
    void SetScalar(float value)
    {
        scalar = value;
        RebuildPolynomials();
    }
    void SetMinScalar(float value) { minScalar = value; }
    void RebuildPolynomials();
    bool HasFastPath() const { return (flags & 1) != 0; }

    int16_t GetState() const { return minMaxState; }
    float GetScalar() const { return scalar; }
    float GetMinScalar() const { return minScalar; }

    // The curve objects, created (two flat keys) when missing.
    AnimationCurve& EditMaxCurve();
    AnimationCurve& EditMinCurve();
    const AnimationCurve* GetMaxCurve() const { return maxCurve; }
    const AnimationCurve* GetMinCurve() const { return minCurve; }
    const CurvePolynomial& GetMaxPolynomial() const { return maxPoly; }
    const CurvePolynomial& GetMinPolynomial() const { return minPoly; }

    float Evaluate(float time, float random) const;
    void Evaluate4(const float times[4], const float randoms[4], float out[4]) const;
    // Lowest and highest value the setting can take (0 always included for a constant).
    std::pair<float, float> GetRange() const;
    float GetMax() const { return GetRange().second; }
    // Lowest and highest first integral over normalised time 0..1 (0, at
    // time 0, always included): how far a velocity of this shape carries a
    // particle per second of its lifetime.
    std::pair<float, float> GetIntegralRange() const;
    // Whether the value is a pure function of time (constant forms, or curves
    // without repeating wraps and with at most 8 segments).
    bool QualifiesForProcedural() const;
    // Replaces non-finite constants by the field's default and drops keys whose
    // time or value is not finite; stored data is untrusted.
    void Sanitize(float defaultValue);
    // Clamps the constant to [lo, hi] (a NaN takes the default) and rebuilds the fast path.
    void ClampScalar(float lo, float hi, float defaultValue);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int16_t minMaxState = kMinMaxCurveConstant;
    uint8_t flags = 0;
    float minScalar = 1.0f;
    float scalar = 1.0f;

private:
    AnimationCurve* CreateCurve(float constant);
    void ResetCurve(AnimationCurve& curve, float constant);
    float EvaluateSlow(const AnimationCurve* curve, float time) const;

    AnimationCurve* minCurve = nullptr;
    AnimationCurve* maxCurve = nullptr;
    CurvePolynomial minPoly;
    CurvePolynomial maxPoly;
};

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4,
};

class MinMaxGradient
{
public:
    MinMaxGradient() { SetMode(kMinMaxGradientColor); }
    ~MinMaxGradient();
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);

    // Both colours opaque white, the gradients that exist back to the default
    // gradient (two opaque white keys), the mode set and the gradients it
    // needs created.
    void SetMode(uint16_t state);
    void Reset(uint16_t state) { SetMode(state); }
    uint16_t GetState() const { return minMaxState; }
    Gradient& EditMaxGradient();
    Gradient& EditMinGradient();
    const Gradient* GetMaxGradient() const { return maxGradient; }
    const Gradient* GetMinGradient() const { return minGradient; }

    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 Evaluate(float time, float random) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    ColorRGBAf minColor{1, 1, 1, 1};
    ColorRGBAf maxColor{1, 1, 1, 1};
    uint16_t minMaxState = kMinMaxGradientColor;

private:
    Gradient* minGradient = nullptr;
    Gradient* maxGradient = nullptr;
};

// The integer blend of two 8-bit colours by a random in [0, 1].
ColorRGBA32 BlendColorBytes(const ColorRGBA32& lo, const ColorRGBA32& hi, float random);

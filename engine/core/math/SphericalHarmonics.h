#pragma once
// Order-2 (nine coefficient) spherical harmonics lighting for three colour
// channels: coefficient i of channel c is sh[c * 9 + i]. Basis order: 1, y, z,
// x, xy, yz, 3z^2 - 1, xz, x^2 - y^2 (real, orthonormal constants).
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3f.h"

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 27;
    float sh[kFloatCount] = {};

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    // dst += src, coefficient by coefficient.
    static void Add(SphericalHarmonicsL2& dst, const SphericalHarmonicsL2& src);
    // dst += src * weight (dst is not cleared).
    static void AddWeighted(SphericalHarmonicsL2& dst, const SphericalHarmonicsL2& src, float weight);
    // Adds the colour's r, g, b to coefficient 0 of each channel.
    void AddAmbient(const ColorRGBAf& color);
    // Adds a directional light of the colour from the unit direction: the colour
    // scaled by 2.956793 (the windowed normalisation 16 pi / 17) times each basis
    // function evaluated at the direction.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // Irradiance-like value of the expansion in a direction (for checks and probes).
    ColorRGBAf Evaluate(const Vector3f& direction) const;
};

// The nine basis functions at a unit direction.
void EvaluateSHBasisL2(const Vector3f& d, float out[9]);

/*
 * Accumulates ambient and directional light as nine coefficients per colour channel and evaluates
 * the sum in a direction. Projection and evaluation share EvaluateSHBasisL2, so its order and
 * constants define what the stored coefficients mean. The adding methods never clear, so start
 * from a new object or call SetZero.
 */
#include "engine/core/math/SphericalHarmonics.h"

void EvaluateSHBasisL2(const Vector3f& d, float out[9])
{
    out[0] = 0.282094792f;
    out[1] = 0.488602512f * d.y;
    out[2] = 0.488602512f * d.z;
    out[3] = 0.488602512f * d.x;
    out[4] = 1.092548431f * d.x * d.y;
    out[5] = 1.092548431f * d.y * d.z;
    // The constant -1 assumes a unit d; along z the value is 0.630783.
    out[6] = 0.315391565f * (3.0f * d.z * d.z - 1.0f);
    out[7] = 1.092548431f * d.x * d.z;
    out[8] = 0.546274215f * (d.x * d.x - d.y * d.y);
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL2::Add(SphericalHarmonicsL2& dst, const SphericalHarmonicsL2& src)
{
    for (int i = 0; i < kFloatCount; ++i)
        dst.sh[i] += src.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(SphericalHarmonicsL2& dst, const SphericalHarmonicsL2& src, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        dst.sh[i] += src.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    for (int c = 0; c < 3; ++c)
        GetCoefficient(c, 0) += color[c];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    float basis[9];
    EvaluateSHBasisL2(direction, basis);
    // A white light evaluated in its own direction gives 2.956793 * 9 / (4 pi), about 2.118.
    const float scale = 2.956793f;
    for (int c = 0; c < 3; ++c)
    {
        const float k = color[c] * scale;
        for (int i = 0; i < kCoefficientCount; ++i)
            GetCoefficient(c, i) += basis[i] * k;
    }
}

ColorRGBAf SphericalHarmonicsL2::Evaluate(const Vector3f& direction) const
{
    float basis[9];
    EvaluateSHBasisL2(direction, basis);
    // Alpha stays 1. Colour channels are not clamped and can be negative: a lone white light gives
    // about -0.35 at right angles to it.
    ColorRGBAf out(0.0f, 0.0f, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kCoefficientCount; ++i)
            out[c] += GetCoefficient(c, i) * basis[i];
    return out;
}

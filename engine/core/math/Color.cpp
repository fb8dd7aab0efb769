/*
 * Converts colours between packed words, bytes and floats, decodes gamma, and turns a temperature
 * into a light filter. The word conversions copy raw memory, so they undo each other on any byte
 * order. Float channels pass through one clamping helper on their way to bytes, while the gamma
 * functions leave values above 1 unclamped.
 */
#include "engine/core/math/Color.h"

#include <cmath>
#include <cstring>

uint32_t ColorRGBA32::AsUInt32() const
{
    uint32_t w;
    std::memcpy(&w, this, 4);
    return w;
}

ColorRGBA32 ColorRGBA32::FromUInt32(uint32_t word)
{
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    return {b[0], b[1], b[2], b[3]};
}

namespace
{
uint8_t ChannelToByte(float v)
{
    // NaN falls to 0 through the first comparison.
    if (!(v > 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
    // 255.5, cut to 255.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
} // namespace

ColorRGBA32 ColorRGBAf::ToBytes() const
{
    return {ChannelToByte(r), ChannelToByte(g), ChannelToByte(b), ChannelToByte(a)};
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    // A NaN fails each comparison here and leaves through the last pow, still a NaN.
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    return {GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a};
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // Planckian locus in CIE 1960 (u, v) by a rational approximation accurate to
    // well below a just-noticeable difference over 1000..15000 K, then xyY with
    // Y = 1, XYZ, and linear RGB with the sRGB / Rec.709 primaries.
    const double t = std::fmin(40000.0, std::fmax(1000.0, std::isfinite(kelvin) ? kelvin : 6500.0));
    const double u =
        (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v =
        (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    const double den = 2.0 * u - 8.0 * v + 4.0;
    const double x = 3.0 * u / den, y = 2.0 * v / den;
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    double rgb[3] = {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z, -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
                     0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
    double largest = 0.0;
    for (double& c : rgb)
    {
        // Some temperatures lie outside the RGB gamut: at 1000 K blue comes to about -0.09 and is
        // raised to 0, so the filter holds no negative channel.
        c = std::fmax(c, 0.0);
        largest = std::fmax(largest, c);
    }
    return {static_cast<float>(rgb[0] / largest), static_cast<float>(rgb[1] / largest),
            static_cast<float>(rgb[2] / largest), 1.0f};
}

#pragma once
// Colours: four floats (ColorRGBAf, stored as "ColorRGBA") and four bytes
// (ColorRGBA32, bytes r, g, b, a in memory order).
#include <cstdint>

struct ColorRGBA32
{
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    // The four bytes as one word in memory order (little-endian: r lowest).
    uint32_t AsUInt32() const;
    static ColorRGBA32 FromUInt32(uint32_t word);
};
static_assert(sizeof(ColorRGBA32) == 4);

struct ColorRGBAf
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit constexpr ColorRGBAf(const ColorRGBA32& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
    {
    }

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    constexpr ColorRGBAf operator+(const ColorRGBAf& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr ColorRGBAf operator-(const ColorRGBAf& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr ColorRGBAf operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    ColorRGBA32 ToBytes() const;
};
static_assert(sizeof(ColorRGBAf) == 16);
typedef ColorRGBAf ColorRGBA;

// One channel from sRGB gamma space to linear: x <= 0.04045: x / 12.92; below 1:
// ((x + 0.055) / 1.055)^2.4; exactly 1 stays 1; above 1 (HDR values): x^2.2.
float GammaToLinearSpace(float value);
// r, g, b converted, alpha kept.
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c);

// Colour of a black body at `kelvin` (clamped to 1000..40000) as a linear RGB
// filter whose largest channel is 1, alpha 1.
ColorRGBAf ColorTemperatureToRGB(float kelvin);
inline ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    return ColorTemperatureToRGB(kelvin);
}

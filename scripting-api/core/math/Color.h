/*
 * Holds colours either as four floats, for arithmetic without range limits, or as four bytes, with
 * conversions between the two. Float channels are brought into range only on the way to bytes, and
 * equality and hashing go through Vector4.
 */
#pragma once
// OrvexEngine.Color (four floats, the engine's colour record's layout),
// Color32 (four bytes, r in the low byte) and ColorUtility (HTML colour texts
// through the engine's parser).

#include <cmath>
#include <cstdint>

#include "core/math/Vector.h"

namespace OrvexEngine
{
// The brace initialisers below fill the fields in declared order, so r, g, b, a must stay in this
// order.
struct Color
{
    ZALTRO_DECLARE(Color)
    float r;
    float g;
    float b;
    float a;

    void ctor(float r_, float g_, float b_, float a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }
    void ctor(float r_, float g_, float b_) { ctor(r_, g_, b_, 1.0f); }
    static Color Add(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    static Color Subtract(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    static Color Scale(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
    // There is no check for zero: a positive channel becomes infinity and 0 / 0 becomes NaN, which
    // FromColor later turns into 255 and 0.
    static Color Divide(Color c, float d) { return {c.r / d, c.g / d, c.b / d, c.a / d}; }
    // Alpha is blended like the other channels. Going from 0.2 to 0.6 at t = 0.25 gives 0.3.
    static Color Lerp(Color x, Color y, float t)
    {
        t = detail::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static Vector4 ToVector4(Color c) { return {c.r, c.g, c.b, c.a}; }
    // Compares through Vector4::Equal, whereas Equals tests each channel with detail::FloatEquals,
    // so the two need not agree.
    static bool Equal(Color x, Color y) { return Vector4::Equal(ToVector4(x), ToVector4(y)); }
    static bool NotEqual(Color x, Color y) { return !Equal(x, y); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return ToVector4(*this).GetHashCode(); }
    Ref<System::String> ToString() const;

    static Color get_red() { return {1, 0, 0, 1}; }
    static Color get_green() { return {0, 1, 0, 1}; }
    static Color get_white() { return {1, 1, 1, 1}; }
    static Color get_black() { return {0, 0, 0, 1}; }
    // A softer yellow than (1, 1, 0): green is about 0.922 and blue about 0.016.
    static Color get_yellow() { return {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}; }
    static Color get_gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color get_clear() { return {0, 0, 0, 0}; }
};

struct Color32
{
    ZALTRO_DECLARE(Color32)
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    void ctor(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }
    // Truncation makes this lossy: 0.5 becomes 127, which ToColor turns back into about 0.498.
    static Color32 FromColor(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
    static Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    Ref<System::String> ToString() const;

private:
    // Below 0 (or NaN) gives 0; above 1 counts as 1; truncated toward zero.
    static uint8_t Byte(float v)
    {
        // The negated form is what catches NaN. With v < 0.0f instead, NaN would pass, fail the
        // next comparison as well and come out as 255.
        if (!(v >= 0.0f))
            return 0;
        return static_cast<uint8_t>((v < 1.0f ? v : 1.0f) * 255.0f);
    }
};

class ColorUtility : public System::Object
{
    ZALTRO_DECLARE(ColorUtility)
    static bool TryParseHtmlString(Ref<System::String> htmlString, Color& color);
};
} // namespace OrvexEngine

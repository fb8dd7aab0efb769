#pragma once
// Colours written as text: one of 22 names (ASCII case ignored) or '#' with
// 3, 4, 6 or 8 hex digits of either case (3 and 4 digits are doubled; without
// alpha the alpha is 255).
#include <cstddef>
#include <cstdint>

struct ColorRGBA32
{
    uint8_t r, g, b, a;
    // 0xRRGGBBAA
    uint32_t ToHex() const { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a; }
    bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The colour is written in every case: the parsed value, or all bits set when
// the text is an unknown name, longer than 9 characters, a '#' form of another
// length, or holds a non-hex digit.
bool ParseHtmlColor(const char* text, size_t length, ColorRGBA32& color);
bool ParseHtmlColor(const char* text, ColorRGBA32& color);
inline bool ParseHtmlColorText(const char* text, ColorRGBA32& color)
{
    return ParseHtmlColor(text, color);
}

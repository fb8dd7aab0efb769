#pragma once
// Colours written as text: one of 22 names (ASCII case ignored) or '#' with
// 3, 4, 6 or 8 hex digits of either case (3 and 4 digits are doubled; without
// alpha the alpha is 255).
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Color.h"

// 0xRRGGBBAA of a colour.
inline uint32_t ColorToHex(const ColorRGBA32& c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

// The colour is written in every case: the parsed value, or all bits set when
// the text is an unknown name, longer than 9 characters, a '#' form of another
// length, or holds a non-hex digit.
bool ParseHtmlColor(const char* text, size_t length, ColorRGBA32& color);
bool ParseHtmlColor(const char* text, ColorRGBA32& color);
inline bool ParseHtmlColorText(const char* text, ColorRGBA32& color)
{
    return ParseHtmlColor(text, color);
}

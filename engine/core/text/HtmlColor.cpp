/*
 * Turns a colour name or a '#' hex form into four 8-bit channels. The first character decides the
 * route: names go through a linear search of the table, hex digits are first all converted to
 * values and then combined into channels. The output is set to opaque white before any check, so
 * every failing return leaves that value.
 */
#include "engine/core/text/HtmlColor.h"

#include <cstring>

#include "engine/core/text/StringCompare.h"

namespace
{
struct NamedColor
{
    const char* name;
    uint32_t rgba;
};

const NamedColor kNamedColors[] = {
    {"red", 0xFF0000FF},       {"cyan", 0x00FFFFFF},    {"blue", 0x0000FFFF},   {"darkblue", 0x0000A0FF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF},  {"yellow", 0xFFFF00FF}, {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF},   {"white", 0xFFFFFFFF},   {"silver", 0xC0C0C0FF}, {"grey", 0x808080FF},
    {"black", 0x000000FF},     {"orange", 0xFFA500FF},  {"brown", 0xA52A2AFF},  {"maroon", 0x800000FF},
    {"green", 0x008000FF},     {"olive", 0x808000FF},   {"navy", 0x000080FF},   {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},      {"magenta", 0xFF00FFFF},
};

// Nine covers '#' with eight digits and also the longest name, "lightblue"; a longer name added to
// the table could not match unless this grows too.
constexpr size_t kMaxColorTextLength = 9;

ColorRGBA32 FromHex(uint32_t rgba)
{
    return ColorRGBA32{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool ParseHtmlColor(const char* text, size_t length, ColorRGBA32& color)
{
    color = ColorRGBA32{255, 255, 255, 255};
    if (text == nullptr || length == 0 || length > kMaxColorTextLength)
        return false;

    if (text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            // The length test keeps a mere beginning such as "re" from matching "red", and the
            // bounded compare means text needs no terminator.
            if (std::strlen(named.name) == length && CompareStringsNoCaseN(text, named.name, length) == 0)
            {
                color = FromHex(named.rgba);
                return true;
            }
        }
        return false;
    }

    const size_t digits = length - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
        return false;
    int values[8];
    for (size_t i = 0; i < digits; ++i)
        if ((values[i] = HexValue(text[1 + i])) < 0)
            return false;
    // Alpha keeps this 255 when the text has only three colour channels.
    uint8_t channels[4] = {255, 255, 255, 255};
    const bool shortForm = digits <= 4;
    const size_t channelCount = shortForm ? digits : digits / 2;
    // Multiplying by 17 repeats a hex digit: 8 becomes 136, which is 0x88, so "#F80" gives 255,
    // 136, 0, 255. The long form joins two digits, so "80" gives 8 << 4 | 0 = 128.
    for (size_t c = 0; c < channelCount; ++c)
        channels[c] = shortForm ? uint8_t(values[c] * 17) : uint8_t(values[2 * c] << 4 | values[2 * c + 1]);
    color = ColorRGBA32{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

bool ParseHtmlColor(const char* text, ColorRGBA32& color)
{
    return ParseHtmlColor(text, text != nullptr ? std::strlen(text) : 0, color);
}

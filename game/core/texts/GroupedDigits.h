#pragma once
// Money and counts as a player reads them: the digits in groups of three
// from the right, with each language's own mark between the groups (0
// English "1,234,567", 1 French "1 234 567" with a no-break space, 2 German
// and 3 Spanish "1.234.567"). Numbers under 1000 read as they are.

#include <cstdint>
#include <string>
#include <string_view>

#include "zaltro/string.h"

namespace GroupedDigits
{
inline const char* Mark(int32_t language)
{
    switch (language)
    {
    case 1:
        return "\u00a0";
    case 2:
    case 3:
        return ".";
    default:
        return ",";
    }
}

// A text of digits (a leading minus allowed) grouped; any other text as it is.
inline std::string Group(std::string_view text, int32_t language)
{
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == sign)
        return std::string(text);
    for (size_t i = sign; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::string(text);
    std::string out(text.substr(0, sign));
    const size_t digits = text.size() - sign;
    for (size_t i = 0; i < digits; ++i)
    {
        if (i > 0 && (digits - i) % 3 == 0)
            out += Mark(language);
        out += text[sign + i];
    }
    return out;
}

inline Ref<System::String> Of(int64_t value, int32_t language)
{
    return System::String::FromUtf8(Group(std::to_string(value), language));
}

inline Ref<System::String> OfText(const Ref<System::String>& text, int32_t language)
{
    if (text == nullptr)
        return text;
    return System::String::FromUtf8(Group(text->ToUtf8(), language));
}
} // namespace GroupedDigits

/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each public function loops over
 * its input, letting a decoder advance the read position and then writing the code point in the
 * other form. The decoders set a shared replaced flag but never clear it, so one bad sequence
 * anywhere makes the two appending converters return false, with the output still complete.
 */
#include "engine/core/strings/UnicodeConversion.h"

namespace
{
// Decodes one code point at p (end exclusive); advances p. Malformed input gives
// the replacement character and consumes the maximal invalid prefix (at least one byte).
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end, bool& replaced)
{
    unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t cp, min;
    // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so these
    // fall through to the replacement together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    }
    else
    {
        replaced = true;
        return kReplacementCharacter;
    }
    for (int i = 0; i < extra; ++i)
    {
        // The offending byte is not consumed, so it is decoded afresh: E2 41 gives U+FFFD and then
        // 'A'.
        if (p == end || (*p & 0xC0) != 0x80)
        {
            replaced = true;
            return kReplacementCharacter;
        }
        // Each step adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 80 80 yields 0, below its minimum of 0x800,
    // and ED A0 80 yields the surrogate D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        replaced = true;
        return kReplacementCharacter;
    }
    return cp;
}

// Decodes one code point from UTF-16 units; advances i.
char32_t DecodeUtf16(const char16_t* units, size_t count, size_t& i, bool& replaced)
{
    char32_t u = units[i++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    // A high surrogate counts only with a low one right after it: D83D DE00 gives 0xF400 + 0x200 +
    // 0x10000 = U+1F600. Otherwise just the one unit is consumed.
    if (u <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
    {
        char32_t low = units[i++];
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    replaced = true;
    return kReplacementCharacter;
}

// Writes one to four bytes without a NUL and returns how many; the caller provides the room.
size_t EncodeUtf8(char32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}
} // namespace

bool ConvertUtf8ToUtf16(const char* utf8, size_t length, dynamic_array<char16_t>& out)
{
    bool replaced = false;
    if (utf8 == nullptr)
        return true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + length;
    // Enough for the whole result, as no byte yields more than one unit: four bytes give at most a
    // pair.
    out.reserve(out.size() + length);
    while (p < end)
    {
        char32_t cp = DecodeUtf8(p, end, replaced);
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return !replaced;
}

bool ConvertUtf16ToUtf8(const char16_t* units, size_t count, CoreString& out)
{
    bool replaced = false;
    if (units == nullptr)
        return true;
    // Only a lower bound, exact for ASCII; append grows the string when units need two or three
    // bytes.
    out.reserve(out.size() + count);
    size_t i = 0;
    char buffer[4];
    while (i < count)
    {
        char32_t cp = DecodeUtf16(units, count, i, replaced);
        out.append(buffer, EncodeUtf8(cp, buffer));
    }
    return !replaced;
}

void Utf16ToUtf8Length(const char16_t* units, int count, char* out, int* outBytes)
{
    size_t written = 0;
    if (units != nullptr && out != nullptr && count > 0)
    {
        bool replaced = false;
        size_t i = 0, n = static_cast<size_t>(count);
        // A pair of units gives 4 bytes, a single unit at most 3: never past 3 per unit.
        while (i < n)
            written += EncodeUtf8(DecodeUtf16(units, n, i, replaced), out + written);
    }
    // Runs for null units or a zero count too, so a non-null out always ends up terminated.
    if (out != nullptr)
        out[written] = '\0';
    if (outBytes != nullptr)
        *outBytes = static_cast<int>(written);
}

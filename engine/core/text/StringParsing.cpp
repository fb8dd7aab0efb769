/*
 * Converts texts to numbers, hex to bytes and back, and splits or lowercases strings. The number
 * readers take the longest valid beginning and report no error, so a caller cannot tell "0" from
 * text without digits. HexToBytes is the one conversion that reports failure. SplitString and
 * ToLowerCopy are thin wrappers over SplitText and ToLowerInPlace.
 */
#include "engine/core/text/StringParsing.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/text/StringCompare.h"

long StringToLong(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtol reads what atol reads, with a defined result on overflow.
    return std::strtol(text, nullptr, 10);
}

uint64_t StringToUInt64(const char* text)
{
    if (text == nullptr)
        return 0;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // This asks whether value * 10 + digit would pass the maximum without computing it. With
        // value 1844674407370955161 a digit 5 still fits and a 6 saturates. Once saturated, the
        // value stays there for all further digits, as the maximum is above the limit for each of
        // them.
        if (value > (UINT64_MAX - digit) / 10)
            value = UINT64_MAX;
        else
            value = value * 10 + digit;
    }
    return value;
}

float StringToFloatSimple(const char* text, size_t length)
{
    if (text == nullptr)
        return 0.0f;
    size_t i = 0;
    bool negative = false;
    // Either sign is consumed, but only '-' sets the flag.
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0.0;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        value = value * 10.0 + (text[i++] - '0');
    if (i < length && text[i] == '.')
    {
        ++i;
        double scale = 0.1;
        while (i < length && text[i] >= '0' && text[i] <= '9')
        {
            // Each fraction digit weighs a tenth of the one before: "2.25" adds 2 * 0.1 and 5 *
            // 0.01 to 2. The sum is kept in double and narrowed once at the end.
            value += (text[i++] - '0') * scale;
            scale *= 0.1;
        }
    }
    return static_cast<float>(negative ? -value : value);
}

float StringToFloatSimple(const char* text)
{
    return StringToFloatSimple(text, text != nullptr ? std::strlen(text) : 0);
}

CoreString BytesToHex(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    CoreString result(kMemString);
    result.resize_uninitialized(count * 2);
    char* out = result.data();
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        // The high half of the byte comes first, so 0x3F gives "3f". The loop fills every
        // character that the resize left unset.
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 15];
    }
    return result;
}

namespace
{
int HexDigitValue(char c)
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

bool HexToBytes(const char* hex, size_t hexLength, void* bytes, size_t count)
{
    // Halving hexLength avoids the overflow that count * 2 could have. Surplus text is ignored,
    // and a count of 0 succeeds even with null pointers.
    if (count > hexLength / 2 || (count > 0 && (hex == nullptr || bytes == nullptr)))
        return false;
    uint8_t* out = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        // Both digits are checked before they are combined, as -1 would corrupt the byte. Bytes
        // stored by earlier rounds remain after a failure.
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

dynamic_array<CoreString> SplitText(const char* text, size_t length, char separator, size_t maxCount)
{
    dynamic_array<CoreString> pieces(kMemString);
    if (text == nullptr)
        return pieces;
    size_t start = 0;
    // The limit counts kept pieces, not separators: "a,,b,c" split at ',' with a maximum of 2
    // gives "a" and "b".
    while (start < length && (maxCount == 0 || pieces.size() < maxCount))
    {
        const void* found = std::memchr(text + start, separator, length - start);
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : length;
        if (end > start)
            pieces.push_back(CoreString(text + start, end - start, kMemString));
        // When no separator was found, end equals length, so this steps past the text and ends the
        // loop.
        start = end + 1;
    }
    return pieces;
}

dynamic_array<CoreString> SplitString(const CoreString& text, char separator, size_t maxCount)
{
    return SplitText(text.data(), text.size(), separator, maxCount);
}

CoreString ToLowerCopy(const CoreString& text)
{
    CoreString copy(text);
    ToLowerInPlace(copy);
    return copy;
}

void ToLowerInPlace(CoreString& text)
{
    if (text.empty())
        return;
    char* p = text.data();
    for (size_t i = 0, n = text.size(); i < n; ++i)
        p[i] = ToLowerAscii(p[i]);
}

/*
 * Compares and matches NUL-terminated texts, folding ASCII letters one byte at a time where case
 * is ignored. The case-insensitive prefix and suffix tests both rest on CompareStringsNoCaseN. No
 * pointer is checked, so callers must pass non-null texts.
 */
#include "engine/core/text/StringCompare.h"

#include <cstring>

int CompareStrings(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int CompareStringsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // The unsigned cast puts bytes from 0x80 up after ASCII even where char is signed.
        const unsigned char ca = static_cast<unsigned char>(ToLowerAscii(*a));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAscii(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CompareStringsNoCaseN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both bytes are equal here, so a zero means both texts ended before n.
        if (ca == 0)
            return 0;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWithNoCase(const char* text, const char* prefix)
{
    return CompareStringsNoCaseN(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const char* text, const char* suffix)
{
    const size_t t = std::strlen(text), s = std::strlen(suffix);
    // The length test must come first, as otherwise text + t - s could point before the start of
    // the text.
    return s <= t && std::memcmp(text + t - s, suffix, s) == 0;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    const size_t t = std::strlen(text), s = std::strlen(suffix);
    return s <= t && CompareStringsNoCaseN(text + t - s, suffix, s) == 0;
}

#pragma once
// Byte-wise and ASCII case-insensitive comparisons of NUL-terminated texts.
// Only 'A'..'Z' fold; other bytes (UTF-8 included) compare as unsigned values.
#include <cstddef>

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// <0, 0, >0 as unsigned bytes.
int CompareStrings(const char* a, const char* b);
int CompareStringsNoCase(const char* a, const char* b);
// At most n bytes.
int CompareStringsNoCaseN(const char* a, const char* b, size_t n);

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithNoCase(const char* text, const char* prefix);
bool EndsWith(const char* text, const char* suffix);
bool EndsWithNoCase(const char* text, const char* suffix);

#pragma once
// Number and hex parsing, splitting and case conversion of texts. All of them
// take untrusted text: they stop at the end of the text, never read past a
// given length and never overflow.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

// Leading decimal integer as the C library reads it (blanks, sign, digits);
// 0 when none. Out-of-range values saturate at LONG_MIN / LONG_MAX.
long StringToLong(const char* text);

// Unsigned decimal digits from the start, stopping at the first non-digit;
// 0 when the text starts with none. Saturates at UINT64_MAX.
uint64_t StringToUInt64(const char* text);

// Optional '+' or '-', digits, optional '.' and digits; no exponent. Stops at
// the first other character; 0 when nothing was read.
float StringToFloatSimple(const char* text);
float StringToFloatSimple(const char* text, size_t length);

// Two lower-case hex digits per byte, in memory order.
CoreString BytesToHex(const void* bytes, size_t count);
// Reads 2 x count hex digits ('0'-'9', 'a'-'f', 'A'-'F') into count bytes.
// false, leaving the output unspecified, when the text is shorter or holds
// another character in that range.
bool HexToBytes(const char* hex, size_t hexLength, void* bytes, size_t count);

// The pieces between separators; empty pieces are dropped. With maxCount > 0,
// at most that many pieces are returned and the rest of the text is ignored.
dynamic_array<CoreString> SplitText(const char* text, size_t length, char separator, size_t maxCount = 0);
dynamic_array<CoreString> SplitString(const CoreString& text, char separator, size_t maxCount = 0);

// ASCII lower case; other bytes unchanged. The copy keeps the source's label.
CoreString ToLowerCopy(const CoreString& text);
void ToLowerInPlace(CoreString& text);

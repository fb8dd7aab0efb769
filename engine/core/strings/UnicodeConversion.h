#pragma once
// UTF-8 <-> UTF-16 conversion. Input is untrusted: every malformed sequence
// (stray continuation byte, truncated or overlong sequence, encoded surrogate,
// value above U+10FFFF, unpaired UTF-16 surrogate) becomes one U+FFFD and
// decoding goes on after it.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-16 form of the bytes; false when a replacement was needed.
bool ConvertUtf8ToUtf16(const char* utf8, size_t length, dynamic_array<char16_t>& out);
// Appends the UTF-8 form of the units; false when a replacement was needed.
bool ConvertUtf16ToUtf8(const char16_t* units, size_t count, CoreString& out);

// Converts `count` units into `out`, which has room for 4 bytes per unit (at most
// 3 are used, so a terminating NUL always fits and is written); `outBytes`
// receives the bytes written before the NUL. A negative count converts nothing.
void Utf16ToUtf8Length(const char16_t* units, int count, char* out, int* outBytes);

#pragma once
// printf-style and indexed formatting into CoreString, and the small number
// formatters the engine prints with.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/core/strings/CoreString.h"

// Formats through a 10,240-byte stack buffer. Longer output is formatted again
// into a heap block of the exact size, so the result is never cut short.
// Label "String".
constexpr size_t kFormatStringStackBufferSize = 10240;
CoreString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
CoreString FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Replaces "{n}" (one digit) by argument n of the null-terminated list of C
// strings that follows the message. "{n}" without an argument n stays as it
// is; "{{" and "}}" give single braces; any other brace stays.
CoreString FormatIndexed(const char* message, ...);
// The same over an array of count arguments (null entries count as absent).
CoreString FormatIndexedArray(const char* message, const char* const* args, size_t count);

// "%lld B" below 1 KB, "%01.1f KB" below 1 MB, "%01.1f MB" below 1 GB, else "%01.2f GB"
// (1 KB = 1024 bytes).
CoreString FormatBytes(int64_t bytes);

CoreString IntToString(int32_t value);     // "%i"
CoreString UInt64ToString(uint64_t value); // "%llu"

#pragma once
// BuiltinStringTable: the common string table, a fixed block of NUL-terminated
// type and field names. Stored type trees refer to its entries by offset, so
// its content and order are part of the file format and never change. The empty
// string is the block's last byte.
#include <cstddef>
#include <cstdint>

class BuiltinStringTable
{
public:
    static constexpr size_t kSize = 1094;
    static constexpr size_t kBucketCount = 20;

    static const char* GetBlock();
    static bool Contains(const char* text);
    // The argument itself when it points into the block, else the block's copy
    // of an equal string, else null (also for null).
    static const char* Find(const char* text);
    // The entry's offset, or -1 when the text is not in the table.
    static int32_t FindOffset(const char* text);
    // The text at an offset read from a file; null when the offset is outside the
    // block (the block ends in a NUL, so any inside offset gives a terminated text).
    static const char* GetString(uint32_t offset);
    static const char* GetEmptyString() { return GetBlock() + kSize - 1; }
    // Builds the hash index (under the "String" label); Find builds it on first
    // use otherwise. Safe to call from several threads.
    static void Initialize();
};

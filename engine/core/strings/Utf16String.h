#pragma once
// Utf16String: an owned, NUL-terminated array of UTF-16 code units with its
// length, under the "UTF16String" label (text layout input, GUI texts).
#include <cstddef>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

class Utf16String
{
public:
    explicit Utf16String(MemoryLabel label = kMemUTF16String);
    // From UTF-8 text (malformed bytes become U+FFFD).
    explicit Utf16String(const CoreString& utf8, MemoryLabel label = kMemUTF16String);
    explicit Utf16String(const char* utf8, MemoryLabel label = kMemUTF16String);
    // From UTF-16 units (a managed string's characters).
    Utf16String(const char16_t* units, size_t count, MemoryLabel label = kMemUTF16String);
    Utf16String(const Utf16String&) = default;
    Utf16String(Utf16String&&) noexcept = default;
    Utf16String& operator=(const Utf16String&) = default;
    Utf16String& operator=(Utf16String&&) noexcept = default;

    const char16_t* text() const { return m_units.size() ? m_units.data() : u""; }
    size_t length() const { return m_units.size() ? m_units.size() - 1 : 0; }
    bool empty() const { return length() == 0; }
    MemoryLabel get_memory_label() const { return m_units.get_memory_label(); }
    CoreString ToUtf8() const;

    friend bool operator==(const Utf16String& a, const Utf16String& b) { return a.m_units == b.m_units; }

private:
    void Terminate();
    dynamic_array<char16_t> m_units; // with the terminating 0 unit, or empty
};

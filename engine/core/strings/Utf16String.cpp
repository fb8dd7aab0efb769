/*
 * Holds text as UTF-16 units; the constructors that take text decode or copy it into the array and
 * then call Terminate, which must come last.
 */
#include "engine/core/strings/Utf16String.h"

#include <cstring>

#include "engine/core/strings/UnicodeConversion.h"

Utf16String::Utf16String(MemoryLabel label) : m_units(label) {}

Utf16String::Utf16String(const CoreString& utf8, MemoryLabel label) : m_units(label)
{
    ConvertUtf8ToUtf16(utf8.data(), utf8.size(), m_units);
    Terminate();
}

Utf16String::Utf16String(const char* utf8, MemoryLabel label) : m_units(label)
{
    if (utf8 != nullptr)
        ConvertUtf8ToUtf16(utf8, std::strlen(utf8), m_units);
    Terminate();
}

Utf16String::Utf16String(const char16_t* units, size_t count, MemoryLabel label) : m_units(label)
{
    if (units != nullptr && count != 0)
        m_units.assign(units, units + count);
    Terminate();
}

void Utf16String::Terminate()
{
    // Empty text gets no NUL, so its array holds no units at all.
    if (!m_units.empty())
        m_units.push_back(u'\0');
}

CoreString Utf16String::ToUtf8() const
{
    CoreString out;
    // Unpaired surrogates come out as U+FFFD; the result reporting them is dropped.
    ConvertUtf16ToUtf8(text(), length(), out);
    return out;
}

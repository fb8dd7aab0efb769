#pragma once
// System.String: UTF-16 units with a length, the units at byte 20 of the
// object, NUL-terminated for convenience. Strings hold no references, so they
// come from the collector's pointer-free memory.

#include <string>
#include <string_view>

#include "zaltro/object.h"

namespace System
{
class String final : public Object
{
    ZALTRO_DECLARE(String)

    int32_t length;

    static constexpr size_t kCharsOffset = 20;
    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kCharsOffset); }
    const char16_t* Chars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kCharsOffset);
    }
    int32_t get_Length() const { return length; }
    std::u16string_view View() const { return {Chars(), static_cast<size_t>(length)}; }
    char16_t operator[](int32_t index) const;

    // A string of `n` units, all zero, ready to be filled.
    static Ref<String> Allocate(int32_t n);
    static Ref<String> FromUtf16(std::u16string_view units);
    static Ref<String> FromUtf8(std::string_view utf8);
    static Ref<String> FromUtf8(const char* nulTerminated);
    static Ref<String> Empty();

    std::string ToUtf8() const;
    Ref<String> ToString() override;
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
};
} // namespace System

namespace zaltro
{
// UTF-8 to UTF-16: malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8: unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
// Writes UTF-8 into `out` (room for 3 bytes per unit is always enough) and
// returns the number of bytes written.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out);
// UTF-8 of a string reference; null and empty both give "".
std::string ToUtf8(const Ref<System::String>& s);

// An interned string that is never collected, for literals.
System::String* InternLiteral(std::u16string_view units);
} // namespace zaltro

// A string literal as a managed string, created once per call site.
#define ZSTR(lit)                                                                                                      \
    ([]() -> Ref<::System::String> {                                                                                   \
        static ::System::String* const zaltro_literal = ::zaltro::InternLiteral(lit);                                  \
        return Ref<::System::String>(zaltro_literal);                                                                  \
    }())

#pragma once
// System.String: UTF-16 units with a length, the units at byte 20 of the
// object, NUL-terminated for convenience. Strings hold no references, so they
// come from the collector's pointer-free memory.

#include <string>
#include <string_view>

#include "zaltro/object.h"

namespace zaltro
{
template <class T> class Array;
}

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
    // Each byte one unit (ASCII and Latin-1 texts), widened without a
    // temporary copy.
    static Ref<String> FromLatin1(std::string_view bytes);
    static Ref<String> FromUtf8(std::string_view utf8);
    static Ref<String> FromUtf8(const char* nulTerminated);
    static Ref<String> Empty();

    std::string ToUtf8() const;

    // Members of the managed string class. Positions and lengths are checked:
    // a bad range raises ArgumentOutOfRangeException, a null argument where a
    // string is required ArgumentNullException.
    static Ref<String> Concat(Ref<String> a, Ref<String> b);
    static Ref<String> Concat(Ref<String> a, Ref<String> b, Ref<String> c);
    static Ref<String> Concat(Ref<String> a, Ref<String> b, Ref<String> c, Ref<String> d);
    static Ref<String> Concat(Ref<zaltro::Array<Ref<String>>> values);
    // Text of objects as Convert.ToString gives it (null gives "").
    static Ref<String> Concat(Ref<Object> a, Ref<Object> b);
    // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for
    // braces. A bad item or an index past the arguments raises FormatException.
    static Ref<String> Format(Ref<String> format, Ref<Object> arg0);
    static Ref<String> Format(Ref<String> format, Ref<Object> arg0, Ref<Object> arg1);
    static Ref<String> Format(Ref<String> format, Ref<Object> arg0, Ref<Object> arg1, Ref<Object> arg2);
    static Ref<String> Format(Ref<String> format, Ref<zaltro::Array<Ref<Object>>> args);
    static Ref<String> Join(Ref<String> separator, Ref<zaltro::Array<Ref<String>>> values);
    static bool IsNullOrEmpty(Ref<String> value);
    // Ordinal (unit by unit) equality; null equals only null.
    static bool Equals(Ref<String> a, Ref<String> b);
    // The class library's fixed culture order; null sorts first.
    static int32_t Compare(Ref<String> a, Ref<String> b);
    static int32_t CompareOrdinal(Ref<String> a, Ref<String> b);

    // Empty pieces are kept; a null or empty separator list splits at white space.
    Ref<zaltro::Array<Ref<String>>> Split(Ref<zaltro::Array<char16_t>> separators);
    Ref<String> Substring(int32_t startIndex);
    Ref<String> Substring(int32_t startIndex, int32_t length);
    int32_t IndexOf(char16_t value);
    int32_t IndexOf(char16_t value, int32_t startIndex);
    // Ordinal search; the empty string is found at 0.
    int32_t IndexOf(Ref<String> value);
    int32_t LastIndexOf(char16_t value);
    Ref<String> Replace(char16_t oldChar, char16_t newChar);
    // A null or empty old value raises; a null new value removes.
    Ref<String> Replace(Ref<String> oldValue, Ref<String> newValue);
    Ref<String> Trim();
    Ref<String> TrimStart();
    Ref<String> TrimEnd();
    bool StartsWith(Ref<String> value);
    bool EndsWith(Ref<String> value);
    bool Contains(Ref<String> value);
    Ref<String> ToUpper();
    Ref<String> ToLower();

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
    (                                                                                                                  \
        []() -> Ref<::System::String>                                                                                  \
        {                                                                                                              \
            static ::System::String* const zaltro_literal = ::zaltro::InternLiteral(lit);                              \
            return Ref<::System::String>(zaltro_literal);                                                              \
        }())

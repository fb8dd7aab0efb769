// Number parsing and formatting, Math and Convert.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "System/Convert.h"
#include "System/Exception.h"
#include "System/Math.h"
#include "System/Number.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace zaltro
{
namespace
{
// This test serves both trimming before a parse and whitespace skipping in FromBase64String, so a
// change here alters what both accept. The range from tab to carriage return covers codes 9 to 13,
// and 0xA0 is the no-break space.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0;
}

// Returns a narrower view of the same characters without copying, so the result lives no longer
// than the text behind the argument. Text made up of whitespace alone ends as an empty view.
std::u16string_view Trim(std::u16string_view t)
{
    while (!t.empty() && IsSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

[[noreturn]] void ThrowFormat()
{
    Throw<System::FormatException>(u"Input string was not in a correct format.");
}
[[noreturn]] void ThrowRange(const char16_t* type)
{
    Throw<System::OverflowException>(std::u16string(u"Value was either too large or too small for ") + type + u".");
}
// The view borrows the string's characters, so the caller has to keep the string alive while it
// uses the result. A null reference throws here, before any parsing starts.
std::u16string_view ViewOrThrow(const Ref<System::String>& s)
{
    if (!s.get())
        ThrowArgumentNull("s");
    return s.get()->View();
}

// Narrows one UTF-16 unit to one byte, replacing anything outside ASCII with a question mark.
// ParseDouble calls it after its shape check, when nothing but digits, signs, a point and an
// exponent letter can remain.
std::string Ascii(std::u16string_view t)
{
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

// Returns a status instead of throwing, so that Parse and TryParse can share it. `out` is written
// on Ok and left untouched on the other results, and `min` and `max` are both inclusive.
ParseStatus ParseInt64(std::u16string_view text, int64_t min, int64_t max, int64_t& out)
{
    std::u16string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == u'-' || t.front() == u'+'))
    {
        negative = t.front() == u'-';
        t.remove_prefix(1);
    }
    // Catches empty text, whitespace and a lone sign, none of which would enter the digit loop and
    // which would otherwise read as zero.
    if (t.empty())
        return ParseStatus::Format;
    // Accumulate as a negative number: its range holds the minimum.
    int64_t v = 0;
    // The loop carries on after an overflow because a bad character further along still has to
    // win: a long run of digits ending in "x" is a Format error, not an Overflow.
    bool overflow = false;
    for (char16_t c : t)
    {
        if (c < u'0' || c > u'9')
            return ParseStatus::Format;
        int d = c - u'0';
        // Tests whether v * 10 - d would fall below the minimum before computing it, since signed
        // overflow is undefined. Division truncates toward zero, which rounds a negative bound up.
        // With v at -922337203685477580, a next digit of 8 gives the bound -922337203685477580 and
        // is accepted, while 9 gives -922337203685477579 and is refused.
        if (v < (std::numeric_limits<int64_t>::min() + d) / 10)
            overflow = true;
        else
            v = v * 10 - d;
    }
    if (overflow)
        return ParseStatus::Overflow;
    if (!negative)
    {
        // The minimum has no positive counterpart in 64 bits, so "9223372036854775808" without a
        // minus sign stops here, before the negation below could overflow.
        if (v == std::numeric_limits<int64_t>::min())
            return ParseStatus::Overflow;
        v = -v;
    }
    // Applies the caller's narrower range once the sign is settled. For Int32, "-2147483648"
    // passes, while "2147483648" fits in 64 bits but is above the maximum and reports Overflow.
    if (v < min || v > max)
        return ParseStatus::Overflow;
    out = v;
    return ParseStatus::Ok;
}

// Recognises the three special words, checks the shape by hand and then leaves the conversion to
// the library. As in ParseInt64, `out` is written on Ok and not otherwise.
ParseStatus ParseDouble(std::u16string_view text, double& out)
{
    std::u16string_view t = Trim(text);
    // The special words are compared exactly, including case, and after trimming. They have to be
    // handled before the shape check, which requires at least one digit.
    if (t == u"NaN")
    {
        out = std::numeric_limits<double>::quiet_NaN();
        return ParseStatus::Ok;
    }
    if (t == u"Infinity" || t == u"-Infinity" || t == u"+Infinity")
    {
        out = t.front() == u'-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return ParseStatus::Ok;
    }
    // Shape check: sign, digits, optional point and digits, optional exponent.
    size_t i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // One counter covers both sides of the point, so "5." and ".5" are accepted while "." and a
    // lone sign are rejected below.
    size_t digits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i, ++digits;
    if (i < t.size() && t[i] == u'.')
    {
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++digits;
    }
    if (digits == 0)
        return ParseStatus::Format;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E'))
    {
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++expDigits;
        // An exponent letter must be followed by at least one digit, so "1e" and "1e+" are Format
        // errors instead of being read as 1.
        if (expDigits == 0)
            return ParseStatus::Format;
    }
    // Anything left over means the text had a character outside the accepted shape, such as a
    // group separator or a hexadecimal prefix.
    if (i != t.size())
        return ParseStatus::Format;
    std::string a = Ascii(t);
    const char* first = a.data();
    // std::from_chars takes a leading minus but not a leading plus, so the plus is stepped over
    // here.
    if (*first == '+')
        ++first;
    double v = 0;
    auto r = std::from_chars(first, a.data() + a.size(), v);
    // from_chars reports the same code for a value that is too large and one that is too small,
    // and leaves `v` unchanged. The strtod probe tells them apart: "1e400" becomes infinite and
    // reports Overflow, while "1e-400" becomes 0 and is Ok.
    if (r.ec == std::errc::result_out_of_range)
    {
        // Underflow reads as zero; overflow is an error.
        double probe = std::strtod(a.c_str(), nullptr);
        if (std::isinf(probe))
            return ParseStatus::Overflow;
        out = probe;
        return ParseStatus::Ok;
    }
    if (r.ec != std::errc() || r.ptr != a.data() + a.size())
        return ParseStatus::Format;
    out = v;
    return ParseStatus::Ok;
}

// Gets digits and a decimal exponent from scientific notation, then lays them out again as fixed
// or exponent text. A positive `precision` is the number of significant digits; zero asks for the
// shortest digits that read back as the same double.
std::string FormatDouble(double v, int precision)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    // Negative zero also compares equal to 0, so it prints as "0" without a sign.
    if (v == 0)
        return "0";
    // Significant digits and decimal exponent.
    char buf[64];
    if (precision > 0)
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
    else
    {
        // One byte is held back from to_chars because it does not terminate its output, and the
        // terminator is written right after.
        auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
        *r.ptr = '\0';
        precision = 15;
    }
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    // Both branches above yield text such as "1.2345e+03", so the letter is present. Everything
    // before it, minus the point, is the digits, and atoi reads the signed exponent after it.
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
    // Trailing zeros carry no value once the exponent is known separately, and one digit is always
    // kept. 1234.5 at precision 15 arrives as "1.23450000000000e+03" and shrinks to the digits
    // 12345 with exponent 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Applies to the shortest form, which can need up to 17 digits; the snprintf form never yields
    // more than it was asked for. The larger value also moves the limit for fixed notation below.
    if (static_cast<int>(digits.size()) > precision)
        precision = 17;
    std::string out = negative ? "-" : "";
    // Fixed notation covers exponents from -4 up to one below the precision. At precision 15, 1e14
    // prints as "100000000000000" and 1e15 as "1E+15"; 0.0001 stays fixed and 0.00001 becomes
    // "1E-05".
    if (exponent > -5 && exponent < precision)
    {
        // The three cases put the point before, after or inside the digits. Digits 12 with
        // exponent -4 give "0.00012", digits 12 with exponent 3 are padded to "1200", and digits
        // 12345 with exponent 3 split into "1234.5".
        if (exponent < 0)
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        else if (static_cast<int>(digits.size()) <= exponent + 1)
            out += digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
        else
            out += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                   digits.substr(static_cast<size_t>(exponent + 1));
    }
    else
    {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char ex[16];
        // The exponent carries an explicit sign and at least two digits, growing to three when
        // needed, as in "E+100".
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    }
    return out;
}

// Turns any object into UTF-8 text, with null giving an empty string. Strings, enums and
// primitives are read straight from memory; whatever is left goes through the object's own
// ToString.
std::string ObjectToText(System::Object* obj)
{
    if (!obj)
        return std::string();
    Class* k = obj->klass;
    // The payload of a boxed value starts 16 bytes into the object, after its header. The pointer
    // is meaningful for value types and enums alone and is not read for other classes.
    const void* p = reinterpret_cast<const char*>(obj) + 16;
    if (k == System::String::StaticClass())
        return static_cast<System::String*>(obj)->ToUtf8();
    if (k->kind == ClassKind::Enum)
    {
        // The class is prepared before its list of enum values is read.
        EnsureClass(k);
        int64_t value = 0;
        std::memcpy(&value, p, static_cast<size_t>(std::min(k->valueSize, 8)));
        // The copy above leaves the upper bytes zero, so a 4-byte -1 would read as 4294967295.
        // Reading it again as a signed 32-bit value extends the sign, and the comparison sees -1.
        if (k->valueSize == 4)
            value = *static_cast<const int32_t*>(p);
        // When several names share a value, the first in the list is returned. A value without a
        // name of its own, including a combination of flags, falls through and prints as a number.
        for (const EnumValue& ev : EnumValues(k))
            if (ev.value == value)
                return ev.name;
        return std::to_string(value);
    }
    if (k->kind == ClassKind::ValueType)
        switch (k->byval.kind)
        {
        case ElementType::Boolean:
            return *static_cast<const bool*>(p) ? "True" : "False";
        case ElementType::Char:
            return Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(p), 1));
        case ElementType::I1:
            return std::to_string(*static_cast<const int8_t*>(p));
        case ElementType::U1:
            return std::to_string(*static_cast<const uint8_t*>(p));
        case ElementType::I2:
            return std::to_string(*static_cast<const int16_t*>(p));
        case ElementType::U2:
            return std::to_string(*static_cast<const uint16_t*>(p));
        case ElementType::I4:
            return std::to_string(*static_cast<const int32_t*>(p));
        case ElementType::U4:
            return std::to_string(*static_cast<const uint32_t*>(p));
        case ElementType::I8:
            return std::to_string(*static_cast<const int64_t*>(p));
        case ElementType::U8:
            return std::to_string(*static_cast<const uint64_t*>(p));
        case ElementType::R4:
            // The digit counts, 7 for float and 15 for double, match Single::ToString and
            // Double::ToString, so a boxed value and a plain one print alike.
            return FormatDouble(*static_cast<const float*>(p), 7);
        case ElementType::R8:
            return FormatDouble(*static_cast<const double*>(p), 15);
        default:
            // Other structs leave the switch and are handled by the ToString call at the end.
            break;
        }
    if (k->name == "DBNull" && k->namespaze == "System")
        return std::string();
    Ref<System::String> s = obj->ToString();
    return ToUtf8(s);
}
} // namespace zaltro

namespace System
{
namespace
{
// Converts a parse status into the matching exception. The cast to T loses nothing as long as
// `min` and `max` lie within T, as they do for both callers.
template <class T> T ParseOrThrow(const Ref<String>& s, int64_t min, int64_t max, const char16_t* type)
{
    int64_t v = 0;
    switch (zaltro::ParseInt64(zaltro::ViewOrThrow(s), min, max, v))
    {
    case zaltro::ParseStatus::Ok:
        return static_cast<T>(v);
    case zaltro::ParseStatus::Format:
        zaltro::ThrowFormat();
    case zaltro::ParseStatus::Overflow:
        zaltro::ThrowRange(type);
    }
    // The throwing helpers never return, so the cases above do not run into each other. This line
    // is reached just for a status outside the three listed ones.
    zaltro::ThrowFormat();
}
double ParseDoubleOrThrow(const Ref<String>& s, double limit, const char16_t* type)
{
    double v = 0;
    switch (zaltro::ParseDouble(zaltro::ViewOrThrow(s), v))
    {
    case zaltro::ParseStatus::Ok:
        // The limit is compared while the value is still a double, before a caller narrows it.
        // Infinity and NaN written as words skip the test, so they parse for Single too, whereas
        // "1e39" exceeds the float range and throws.
        if (std::isfinite(v) && std::fabs(v) > limit)
            zaltro::ThrowRange(type);
        return v;
    case zaltro::ParseStatus::Format:
        zaltro::ThrowFormat();
    case zaltro::ParseStatus::Overflow:
        zaltro::ThrowRange(type);
    }
    zaltro::ThrowFormat();
}
Ref<String> Text(const std::string& s)
{
    return String::FromUtf8(s);
}
} // namespace

int32_t Int32::Parse(Ref<String> s)
{
    return ParseOrThrow<int32_t>(s, INT32_MIN, INT32_MAX, u"an Int32");
}
// Never throws for bad text: null, malformed and out-of-range input all return false and set
// `result` to 0.
bool Int32::TryParse(Ref<String> s, int32_t& result)
{
    int64_t v = 0;
    bool ok = s.get() && zaltro::ParseInt64(s.get()->View(), INT32_MIN, INT32_MAX, v) == zaltro::ParseStatus::Ok;
    result = ok ? static_cast<int32_t>(v) : 0;
    return ok;
}
Ref<String> Int32::ToString(int32_t value)
{
    return Text(std::to_string(value));
}

int64_t Int64::Parse(Ref<String> s)
{
    return ParseOrThrow<int64_t>(s, INT64_MIN, INT64_MAX, u"an Int64");
}
bool Int64::TryParse(Ref<String> s, int64_t& result)
{
    int64_t v = 0;
    bool ok = s.get() && zaltro::ParseInt64(s.get()->View(), INT64_MIN, INT64_MAX, v) == zaltro::ParseStatus::Ok;
    result = ok ? v : 0;
    return ok;
}
Ref<String> Int64::ToString(int64_t value)
{
    return Text(std::to_string(value));
}

double Double::Parse(Ref<String> s)
{
    return ParseDoubleOrThrow(s, std::numeric_limits<double>::max(), u"a Double");
}
// Shares ParseDouble with Parse, so both accept the same texts. Any failure, including null,
// leaves `result` at 0.
bool Double::TryParse(Ref<String> s, double& result)
{
    double v = 0;
    bool ok = s.get() && zaltro::ParseDouble(s.get()->View(), v) == zaltro::ParseStatus::Ok;
    result = ok ? v : 0;
    return ok;
}
Ref<String> Double::ToString(double value)
{
    return Text(zaltro::FormatDouble(value, 15));
}
// "R" in either case asks for the shortest digits that read back exactly, through precision 0.
// Null, empty and "G" use the 15-digit form, and any other specifier throws.
Ref<String> Double::ToString(double value, Ref<String> format)
{
    if (format.get() && (format.get()->View() == u"R" || format.get()->View() == u"r"))
        return Text(zaltro::FormatDouble(value, 0));
    if (!format.get() || format.get()->length == 0 || format.get()->View() == u"G")
        return ToString(value);
    zaltro::Throw<FormatException>(u"Format specifier was invalid.");
}

float Single::Parse(Ref<String> s)
{
    return static_cast<float>(ParseDoubleOrThrow(s, std::numeric_limits<float>::max(), u"a Single"));
}
bool Single::TryParse(Ref<String> s, float& result)
{
    double v = 0;
    // Repeats the range rule of ParseDoubleOrThrow with the float maximum, because ParseDouble
    // itself knows just the range of a double.
    bool ok = s.get() && zaltro::ParseDouble(s.get()->View(), v) == zaltro::ParseStatus::Ok &&
              !(std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max());
    result = ok ? static_cast<float>(v) : 0.0f;
    return ok;
}
Ref<String> Single::ToString(float value)
{
    return Text(zaltro::FormatDouble(value, 7));
}
Ref<String> Single::ToString(float value, Ref<String> format)
{
    if (format.get() && (format.get()->View() == u"R" || format.get()->View() == u"r"))
    {
        // Shortest text that reads back as the same float.
        if (!std::isfinite(value))
            return ToString(value);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        // The shortest decimal text of the float is read back as a double instead of widening the
        // float itself. Widening 0.1f would bring in its binary error, 0.10000000149, whereas
        // going through the text gives 0.1.
        double asDouble = std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
        int digits = 0;
        // Counts the significant digits before the exponent, leaving out the sign and the point,
        // so FormatDouble is asked for as many digits as the shortest text holds.
        for (char* c = buf; c < r.ptr && *c != 'e'; ++c)
            digits += (*c >= '0' && *c <= '9');
        return Text(zaltro::FormatDouble(asDouble, std::max(digits, 1)));
    }
    if (!format.get() || format.get()->length == 0 || format.get()->View() == u"G")
        return ToString(value);
    zaltro::Throw<FormatException>(u"Format specifier was invalid.");
}

bool Boolean::Parse(Ref<String> s)
{
    std::u16string_view t = zaltro::Trim(zaltro::ViewOrThrow(s));
    // Setting bit 0x20 lowers an ASCII capital, so the second argument has to be given in lower
    // case. Since every letter is compared after that, mixed forms such as "tRuE" are accepted.
    auto equalsFolded = [](std::u16string_view a, std::u16string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] | 0x20) != b[i])
                return false;
        return true;
    };
    if (equalsFolded(t, u"true"))
        return true;
    if (equalsFolded(t, u"false"))
        return false;
    zaltro::Throw<FormatException>(u"String was not recognized as a valid Boolean.");
}
Ref<String> Boolean::ToString(bool value)
{
    return value ? ZSTR(u"True") : ZSTR(u"False");
}

// ---- Math --------------------------------------------------------------------
int32_t Math::Abs(int32_t v)
{
    // The most negative value has no positive counterpart, and negating it would be undefined, so
    // it throws before the negation. The 64-bit overload keeps the same rule.
    if (v == INT32_MIN)
        zaltro::Throw<OverflowException>(u"Negating the minimum value of a twos complement number is invalid.");
    return v < 0 ? -v : v;
}
int64_t Math::Abs(int64_t v)
{
    if (v == INT64_MIN)
        zaltro::Throw<OverflowException>(u"Negating the minimum value of a twos complement number is invalid.");
    return v < 0 ? -v : v;
}
double Math::Abs(double v)
{
    return std::fabs(v);
}
float Math::Abs(float v)
{
    return std::fabs(v);
}
// Returns NaN when either argument is NaN. The explicit test covers `a`; a NaN in `b` makes the
// comparison false, so `b` is returned. Max works the same way.
double Math::Min(double a, double b)
{
    return (a < b || std::isnan(a)) ? a : b;
}
double Math::Max(double a, double b)
{
    return (a > b || std::isnan(a)) ? a : b;
}
double Math::Floor(double v)
{
    return std::floor(v);
}
double Math::Ceiling(double v)
{
    return std::ceil(v);
}
// Rounds halves to the even neighbour. 2.5 has floor 2, which is even, and stays 2; 3.5 has floor
// 3 and goes up to 4; -2.5 has floor -3 and goes up to -2.
double Math::Round(double v)
{
    double r = std::floor(v);
    double diff = v - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0))
        r += 1;
    return r;
}
double Math::Round(double v, int32_t digits)
{
    if (digits < 0 || digits > 15)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Rounding digits must be between 0 and 15, inclusive.");
    // Doubles this large have no fractional part, so there is nothing to round, and returning
    // early avoids scaling them by up to 1e15.
    if (std::fabs(v) >= 1e16)
        return v;
    double scale = std::pow(10.0, digits);
    // Scales, rounds half to even and scales back: 1.25 to one digit becomes 12.5, then 12, then
    // 1.2.
    return Round(v * scale) / scale;
}
double Math::Pow(double x, double y)
{
    return std::pow(x, y);
}
double Math::Sqrt(double v)
{
    return std::sqrt(v);
}
int32_t Math::Clamp(int32_t v, int32_t lo, int32_t hi)
{
    // Checked first because with the bounds reversed the result would depend on which comparison
    // ran first.
    if (lo > hi)
        zaltro::Throw<ArgumentException>(u"'min' cannot be greater than max.");
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---- Convert -----------------------------------------------------------------
namespace
{
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The inverse of the kBase64 table, giving 0 to 63, or -1 for any other character. The padding
// sign also gives -1, so the decoder has to test for it before calling.
int Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}
[[noreturn]] void ThrowBase64()
{
    zaltro::Throw<FormatException>(
        u"The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
        u"characters, or an illegal character among the padding characters.");
}
} // namespace

Ref<String> Convert::ToBase64String(Ref<zaltro::Array<uint8_t>> bytes)
{
    if (!bytes.get())
        zaltro::ThrowArgumentNull("inArray");
    const uint8_t* d = bytes.get()->Data();
    size_t n = static_cast<size_t>(bytes.get()->length);
    std::u16string out;
    // Every group of up to three bytes becomes four characters, so the byte count is rounded up to
    // whole groups: 1 byte needs 4 characters and 4 bytes need 8.
    out.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3)
    {
        // Packs up to three bytes into 24 bits, with missing bytes left as zero, then cuts them
        // into four 6-bit indexes. The single byte 0x4D becomes 0x4D0000, whose first two indexes
        // are 19 and 16, and the result is "TQ==".
        uint32_t v = uint32_t(d[i]) << 16;
        if (i + 1 < n)
            v |= uint32_t(d[i + 1]) << 8;
        if (i + 2 < n)
            v |= d[i + 2];
        out.push_back(static_cast<char16_t>(kBase64[(v >> 18) & 63]));
        out.push_back(static_cast<char16_t>(kBase64[(v >> 12) & 63]));
        out.push_back(i + 1 < n ? static_cast<char16_t>(kBase64[(v >> 6) & 63]) : u'=');
        out.push_back(i + 2 < n ? static_cast<char16_t>(kBase64[v & 63]) : u'=');
    }
    return String::FromUtf16(out);
}

Ref<zaltro::Array<uint8_t>> Convert::FromBase64String(Ref<String> s)
{
    if (!s.get())
        zaltro::ThrowArgumentNull("s");
    // Whitespace is dropped before the length test, so line breaks inside the text do not affect
    // the multiple-of-four rule.
    std::u16string chars;
    for (char16_t c : s.get()->View())
        if (!zaltro::IsSpace(c))
            chars.push_back(c);
    if (chars.size() % 4 != 0)
        zaltro::Throw<FormatException>(u"Invalid length for a Base-64 char array or string.");
    // Counts the run of padding signs at the very end. The loop below uses this count to tell
    // allowed padding from a sign that appears too early.
    size_t padding = 0;
    while (padding < chars.size() && chars[chars.size() - 1 - padding] == u'=')
        ++padding;
    if (padding > 2)
        ThrowBase64();
    std::vector<uint8_t> out;
    out.reserve(chars.size() / 4 * 3);
    for (size_t i = 0; i < chars.size(); i += 4)
    {
        uint32_t v = 0;
        int valid = 0;
        for (size_t j = 0; j < 4; ++j)
        {
            char16_t c = chars[i + j];
            int x = 0;
            if (c == u'=')
            {
                if (i + j < chars.size() - padding)
                    ThrowBase64(); // padding in the middle
            }
            else if ((x = Base64Value(c)) < 0)
                ThrowBase64();
            else
                ++valid;
            // Padding contributes six zero bits, so each group still fills 24 bits and the bytes
            // sit at fixed positions.
            v = (v << 6) | uint32_t(x);
        }
        // The number of real characters decides how many bytes come out: two give one byte, three
        // give two and four give three. "TQ==" yields 0x4D0000 with two real characters, so just
        // 0x4D is stored.
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (valid > 2)
            out.push_back(static_cast<uint8_t>(v >> 8));
        if (valid > 3)
            out.push_back(static_cast<uint8_t>(v));
    }
    auto a = zaltro::Array<uint8_t>::New(static_cast<int64_t>(out.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given, so empty
    // input skips the copy and returns an array of length 0.
    if (!out.empty())
        std::memcpy(a->Data(), out.data(), out.size());
    return a;
}

Ref<String> Convert::ToString(Ref<Object> value)
{
    return String::FromUtf8(zaltro::ObjectToText(value.get()));
}

// Null converts to 0 and strings go through Int32::Parse with its exceptions. Boxed numbers either
// return directly or pass through a double for one shared range check.
int32_t Convert::ToInt32(Ref<Object> value)
{
    Object* obj = value.get();
    if (!obj)
        return 0;
    if (obj->klass == String::StaticClass())
        return Int32::Parse(Ref<String>(static_cast<String*>(obj)));
    const void* p = reinterpret_cast<const char*>(obj) + 16;
    zaltro::Class* k = obj->klass;
    if (k->kind == zaltro::ClassKind::ValueType || k->kind == zaltro::ClassKind::Enum)
    {
        double d = 0;
        // An enum is converted by its underlying type, which is read from elementClass once
        // EnsureClass has prepared the class.
        switch (k->kind == zaltro::ClassKind::Enum ? zaltro::EnsureClass(k)->elementClass->byval.kind : k->byval.kind)
        {
        case zaltro::ElementType::Boolean:
            return *static_cast<const bool*>(p) ? 1 : 0;
        case zaltro::ElementType::U1:
            return *static_cast<const uint8_t*>(p);
        case zaltro::ElementType::I2:
            return *static_cast<const int16_t*>(p);
        case zaltro::ElementType::I4:
            return *static_cast<const int32_t*>(p);
        case zaltro::ElementType::I8:
            // A large 64-bit value may be rounded in a double, but not back into the 32-bit range,
            // and values inside that range are exact. The range check therefore still decides
            // correctly.
            d = double(*static_cast<const int64_t*>(p));
            break;
        case zaltro::ElementType::R4:
            d = Math::Round(*static_cast<const float*>(p));
            break;
        case zaltro::ElementType::R8:
            // Rounding comes before the range check, with halves going to even: 2.5 gives 2, and
            // 2147483647.5 rounds up to 2147483648 and throws.
            d = Math::Round(*static_cast<const double*>(p));
            break;
        default:
            zaltro::ThrowInvalidCast(k, zaltro::PrimitiveClass(zaltro::ElementType::I4));
        }
        // Written as a negated "in range" test so that NaN, for which both comparisons are false,
        // throws as well instead of reaching the cast.
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            zaltro::Throw<OverflowException>(u"Value was either too large or too small for an Int32.");
        return static_cast<int32_t>(d);
    }
    zaltro::ThrowInvalidCast(k, zaltro::PrimitiveClass(zaltro::ElementType::I4));
}
} // namespace System

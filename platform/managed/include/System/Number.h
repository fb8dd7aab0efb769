#pragma once
// Parsing and formatting of numbers in the class library's one fixed culture:
// "." is the decimal point, "-" the negative sign, no group separators on
// output. Parse accepts surrounding white space and a leading sign; bad text
// raises FormatException, a value out of range OverflowException, null
// ArgumentNullException. TryParse reports the same cases as false.

#include <string>

#include "zaltro/string.h"

namespace System
{
struct Int32
{
    static int32_t Parse(Ref<String> s);
    static bool TryParse(Ref<String> s, int32_t& result);
    static Ref<String> ToString(int32_t value);
};
struct Int64
{
    static int64_t Parse(Ref<String> s);
    static bool TryParse(Ref<String> s, int64_t& result);
    static Ref<String> ToString(int64_t value);
};
struct Double
{
    static double Parse(Ref<String> s);
    static bool TryParse(Ref<String> s, double& result);
    // Default form ("G", 15 significant digits) and the round-trip form "R".
    static Ref<String> ToString(double value);
    static Ref<String> ToString(double value, Ref<String> format);
};
struct Single
{
    static float Parse(Ref<String> s);
    static bool TryParse(Ref<String> s, float& result);
    // Default form ("G", 7 significant digits) and the round-trip form "R".
    static Ref<String> ToString(float value);
    static Ref<String> ToString(float value, Ref<String> format);
};
struct Boolean
{
    // "True"/"False" in any case, with surrounding white space.
    static bool Parse(Ref<String> s);
    static Ref<String> ToString(bool value);
};
} // namespace System

namespace zaltro
{
enum class ParseStatus
{
    Ok,
    Format,
    Overflow,
};
// The parsers on plain text, for callers that hold no managed string.
ParseStatus ParseInt64(std::u16string_view text, int64_t min, int64_t max, int64_t& out);
ParseStatus ParseDouble(std::u16string_view text, double& out);
// "G" layout with `precision` significant digits; round-trip when precision is 0.
std::string FormatDouble(double v, int precision);
// Text of a boxed value or any object as Convert.ToString gives it: null
// gives "", numbers in the fixed culture, enums by name, else ToString().
std::string ObjectToText(System::Object* obj);
} // namespace zaltro

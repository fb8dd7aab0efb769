// Numbers, text, dates, Math and Convert in the fixed culture.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClassLibraryCheck.h"
#include "System/Convert.h"
#include "System/DateTime.h"
#include "System/Math.h"
#include "System/Number.h"
#include "System/Text/Encoding.h"
#include "System/Text/Regex.h"
#include "System/Text/StringBuilder.h"

using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;

// Sends each text through both Parse and TryParse and requires them to agree: where Parse raises,
// whatever the class, TryParse must return false and must not raise, even for null.
TEST(Numbers, IntegerParsing)
{
    struct Case
    {
        const char* text;
        // Compared only in rows that succeed; the 0 in failing rows is a filler.
        int64_t value;
        const char* raised; // "" for success
    };
    // The rows sit on both edges of the 32-bit range: 2147483647 parses and 2147483648 overflows.
    // Well-formed digits that are too large raise an overflow however long they are, while a space
    // between sign and digits, a second sign or a decimal point is a format error.
    const Case cases[] = {
        {"42", 42, ""},
        {"  -17\t", -17, ""},
        {"+8", 8, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483648LL, ""},
        {"2147483648", 0, "System.OverflowException"},
        {"99999999999999999999999", 0, "System.OverflowException"},
        {"", 0, "System.FormatException"},
        {"   ", 0, "System.FormatException"},
        {"12a", 0, "System.FormatException"},
        {"- 5", 0, "System.FormatException"},
        {"1.0", 0, "System.FormatException"},
        {"--1", 0, "System.FormatException"},
        {nullptr, 0, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
    {
        // The last row has a null text, so the trace needs a substitute to show.
        SCOPED_TRACE(c.text ? c.text : "(null)");
        int32_t parsed = 0;
        EXPECT_EQ(RaisedClass([&] { parsed = System::Int32::Parse(S(c.text)); }), c.raised);
        // Starts at a value that no failing row expects, so the check for 0 below proves that
        // TryParse wrote to its output on failure.
        int32_t tried = -1;
        bool ok = System::Int32::TryParse(S(c.text), tried);
        EXPECT_EQ(ok, std::string(c.raised).empty());
        if (ok)
        {
            EXPECT_EQ(parsed, c.value);
            EXPECT_EQ(tried, c.value);
        }
        else
            EXPECT_EQ(tried, 0);
    }
    // The digits of the smallest value exceed the positive maximum by one, so they are valid only
    // together with the minus sign. The next check parses the same digits without it and must
    // overflow.
    EXPECT_EQ(System::Int64::Parse(S("-9223372036854775808")), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(RaisedClass([] { System::Int64::Parse(S("9223372036854775808")); }), "System.OverflowException");
}

// Checks the general form, the "R" form and parsing against each other, first for double and then
// for single precision.
TEST(Numbers, FloatingPointTextBothWays)
{
    struct Format
    {
        double value;
        const char* general;
        const char* roundTrip;
    };
    // The general form keeps at most 15 significant digits and "R" as many as are needed to
    // restore the value, so one third shows 15 threes against 16. A 15-digit integer is still
    // written out, while 1e15 switches to an exponent. Negative zero prints without its sign.
    const Format formats[] = {
        {0.1, "0.1", "0.1"},
        {1.0 / 3.0, "0.333333333333333", "0.3333333333333333"},
        {-2.5, "-2.5", "-2.5"},
        {100.0, "100", "100"},
        {1e15, "1E+15", "1E+15"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e-5, "1E-05", "1E-05"},
        {0.0001, "0.0001", "0.0001"},
        {-0.0, "0", "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"},
    };
    for (const Format& f : formats)
    {
        SCOPED_TRACE(f.general);
        EXPECT_EQ(U(System::Double::ToString(f.value)), f.general);
        EXPECT_EQ(U(System::Double::ToString(f.value, S("R"))), f.roundTrip);
        // Parses the "R" text rather than the general one, since 15 digits do not restore one
        // third.
        double back = System::Double::Parse(S(f.roundTrip));
        // NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(f.value))
        {
            EXPECT_TRUE(std::isnan(back));
        }
        else
        {
            // The comparison is exact, with no tolerance. Negative zero passes although its text
            // is "0", because the two zeros compare equal.
            EXPECT_EQ(back, f.value);
        }
    }
    EXPECT_EQ(U(System::Single::ToString(0.1f)), "0.1");
    EXPECT_EQ(U(System::Single::ToString(1.0f / 3.0f)), "0.3333333");
    // Seven digits are not enough to identify this float, so "R" adds an eighth. The next line
    // parses that text and must get the same float back.
    EXPECT_EQ(U(System::Single::ToString(1.0f / 3.0f, S("R"))), "0.33333334");
    EXPECT_EQ(System::Single::Parse(S("0.33333334")), 1.0f / 3.0f);

    struct Parse
    {
        const char* text;
        double value;
        const char* raised;
    };
    // The two ends of the range behave differently: 1e-400 is too small and quietly becomes 0,
    // while 1e400 raises. Digits may be absent on one side of the point but not on both, and a
    // comma is not taken as a decimal point.
    const Parse parses[] = {
        {" 1.5 ", 1.5, ""},
        {"-2.5e3", -2500, ""},
        {".5", 0.5, ""},
        {"5.", 5, ""},
        {"1e-400", 0, ""},
        {"1e400", 0, "System.OverflowException"},
        {"abc", 0, "System.FormatException"},
        {"1e", 0, "System.FormatException"},
        {".", 0, "System.FormatException"},
        {"1,5", 0, "System.FormatException"},
    };
    for (const Parse& p : parses)
    {
        SCOPED_TRACE(p.text);
        // Starts at -1 so that the 1e-400 row passes only if Parse really returned 0.
        double v = -1;
        EXPECT_EQ(RaisedClass([&] { v = System::Double::Parse(S(p.text)); }), p.raised);
        if (!*p.raised)
        {
            EXPECT_EQ(v, p.value);
        }
    }
    // 1e39 fits a double but lies above the largest float, about 3.4e38, so the range check has to
    // be the one for single precision.
    EXPECT_EQ(RaisedClass([] { System::Single::Parse(S("1e39")); }), "System.OverflowException");
}

TEST(Numbers, MathAndConvert)
{
    // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The value 2.4999
    // is no tie and simply rounds down. For -0.5 the comparison cannot tell -0.0 from 0.0.
    const std::pair<double, double> rounds[] = {{0.5, 0},   {1.5, 2},    {2.5, 2}, {-0.5, -0.0},
                                                {-1.5, -2}, {2.4999, 2}, {3.51, 4}};
    for (auto [v, r] : rounds)
        EXPECT_EQ(System::Math::Round(v), r) << v;
    EXPECT_EQ(System::Math::Round(0.125, 2), 0.12); // exactly half: to even
    // Also an exact tie, since 0.375 has an exact binary form: 37.5 hundredths go to the even 38,
    // where 12.5 went down to 12.
    EXPECT_EQ(System::Math::Round(0.375, 2), 0.38);
    // The smallest int has no positive counterpart in 32 bits, so Abs has to raise instead of
    // returning a negative number.
    EXPECT_EQ(RaisedClass([] { System::Math::Abs(INT32_MIN); }), "System.OverflowException");
    // A NaN operand wins over a number, unlike in std::fmax, which would return 1.0.
    EXPECT_TRUE(std::isnan(System::Math::Max(std::nan(""), 1.0)));

    // Lengths 0 to 6 go twice through every remainder modulo 3, and so through every amount of
    // padding: two signs, one or none. Entries pair up by index with the array below, so both must
    // grow together.
    const char* texts[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        auto bytes = System::Text::Encoding::get_UTF8()->GetBytes(S(texts[i]));
        EXPECT_EQ(U(System::Convert::ToBase64String(bytes)), encoded[i]);
        auto back = System::Convert::FromBase64String(S(encoded[i]));
        EXPECT_EQ(U(System::Text::Encoding::get_UTF8()->GetString(back)), texts[i]);
    }
    // White space at the ends and in the middle is skipped: eight symbols remain, which decode to
    // six bytes.
    EXPECT_EQ(System::Convert::FromBase64String(S(" Zm9v\nYmFy "))->get_Length(), 6);
    // In order: a length that is not a multiple of four, a symbol outside the alphabet, too much
    // padding, data after the padding, and padding at the front.
    for (const char* bad : {"Zm9", "Zm9v!A==", "Z===", "Zg==Zg==", "=Zg="})
        EXPECT_EQ(RaisedClass([&] { System::Convert::FromBase64String(S(bad)); }), "System.FormatException") << bad;

    EXPECT_EQ(U(System::Convert::ToString(nullptr)), "");
    EXPECT_EQ(U(System::Convert::ToString(zaltro::Box<int32_t>(-12))), "-12");
    EXPECT_EQ(U(System::Convert::ToString(zaltro::Box<double>(0.25))), "0.25");
    EXPECT_EQ(U(System::Convert::ToString(zaltro::Box<bool>(true))), "True");
    EXPECT_EQ(U(System::Convert::ToString(zaltro::Box<System::DateTimeKind>(System::DateTimeKind::Utc))), "Utc");
    // Conversion rounds ties to even as Math::Round does, so 2.5 gives 2. It does not simply cut
    // off the fraction, which this value alone would not show.
    EXPECT_EQ(System::Convert::ToInt32(zaltro::Box<double>(2.5)), 2);
    EXPECT_EQ(System::Convert::ToInt32(zaltro::Box<int64_t>(7)), 7);
    EXPECT_EQ(RaisedClass([] { System::Convert::ToInt32(zaltro::Box<double>(3e9)); }), "System.OverflowException");
}

TEST(Text, BuilderEncodingAndRegexSplit)
{
    auto sb = zaltro::New<System::Text::StringBuilder>();
    // The calls chain on one builder: the appends give "héllo 42", the insert puts ">" in front,
    // and the removal then takes out the "h" at index 1.
    sb->Append(S("héllo"))->Append(u' ')->Append(42)->Insert(0, S(">"))->Remove(1, 1);
    EXPECT_EQ(U(sb->ToString()), ">éllo 42");
    sb->set_Length(3);
    EXPECT_EQ(U(sb->ToString()), ">él");
    // Depends on the cut to three characters above: start 2 is inside the text, but 2 + 5 reaches
    // past its end.
    EXPECT_EQ(RaisedClass([&] { sb->Remove(2, 5); }), "System.ArgumentOutOfRangeException");

    auto utf8 = System::Text::Encoding::get_UTF8();
    auto bytes = utf8->GetBytes(S("a€😀"));
    // The letter takes one byte, the euro sign three and the emoji four. The offsets used below
    // rest on this layout.
    EXPECT_EQ(bytes->get_Length(), 1 + 3 + 4);
    EXPECT_EQ(U(utf8->GetString(bytes, 1, 3)), "€");
    // Overwrites the first byte of the euro sign and leaves its two continuation bytes orphaned.
    // Only the first two decoded characters are compared, so the test does not fix how many
    // replacements follow.
    bytes->Data()[1] = 0xFF; // malformed input decodes to the replacement character
    EXPECT_EQ(utf8->GetString(bytes)->View().substr(0, 2), std::u16string_view(u"a\uFFFD"));
    // The range ends at 5 + 4 = 9, one past the eight bytes.
    EXPECT_EQ(RaisedClass([&] { utf8->GetString(bytes, 5, 4); }), "System.ArgumentOutOfRangeException");

    struct Case
    {
        const char* input;
        const char* pattern;
        const char* pieces; // joined with '|'
    };
    // Adjacent or outer separators leave empty pieces, as in "one||two" and "|a|". Text matched by
    // a capture group is kept as a piece of its own, so "(=)" returns the equals sign as well.
    const Case cases[] = {
        {"a, b,c", ",\\s*", "a|b|c"},
        {"one  two", " ", "one||two"},
        {"x1y22z", "\\d+", "x|y|z"},
        {"k=v", "(=)", "k|=|v"},
        {"", ",", ""},
        {",a,", ",", "|a|"},
    };
    for (const Case& c : cases)
    {
        auto parts = System::Text::RegularExpressions::Regex::Split(S(c.input), S(c.pattern));
        std::string joined;
        // The bar goes before each piece but the first, so empty pieces still show up in the
        // joined text.
        for (int32_t i = 0; i < parts->get_Length(); ++i)
            joined += (i ? "|" : "") + U((*parts.get())[i]);
        EXPECT_EQ(joined, c.pieces) << c.input << " / " << c.pattern;
    }
    EXPECT_EQ(RaisedClass([] { System::Text::RegularExpressions::Regex::Split(S("a"), S("(")); }),
              "System.ArgumentException");
}

TEST(Dates, TextArithmeticAndLimits)
{
    using System::DateTime;
    using System::TimeSpan;
    struct Case
    {
        DateTime value;
        const char* text;
    };
    // Midnight and noon are both written as hour 12, with AM and PM, and the year is padded to
    // four digits while month and day are not. Each text must also parse back to the value it came
    // from.
    const Case cases[] = {
        {DateTime::New(2024, 3, 7, 13, 5, 9), "3/7/2024 1:05:09 PM"},
        {DateTime::New(2024, 12, 31, 0, 0, 0), "12/31/2024 12:00:00 AM"},
        {DateTime::New(1, 1, 1), "1/1/0001 12:00:00 AM"},
        {DateTime::New(2000, 2, 29, 12, 30, 0), "2/29/2000 12:30:00 PM"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U(c.value.ToString()), c.text);
        EXPECT_EQ(DateTime::Parse(S(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(DateTime::Parse(S("2024-03-07T13:05:09")), DateTime::New(2024, 3, 7, 13, 5, 9));
    // The digits after the point are a fraction of a second, so .5 means 500 milliseconds and not
    // 5.
    EXPECT_EQ(DateTime::Parse(S("2024-03-07T13:05:09.5")).get_Millisecond(), 500);
    EXPECT_EQ(DateTime::Parse(S("3/7/2024")), DateTime::New(2024, 3, 7));
    // The bad texts include a day the month lacks, a month 13, hour 13 combined with PM, and a
    // year-first date without zero padding.
    for (const char* bad : {"2/30/2024", "13/1/2024 1:00:00 PM", "3/7/2024 13:00:00 PM", "2024-3-7", "now", ""})
        EXPECT_EQ(RaisedClass([&] { DateTime::Parse(S(bad)); }), "System.FormatException") << bad;

    DateTime offer = DateTime::New(2024, 12, 31, 23, 50, 0);
    // Crosses minute, hour, day, month and year at once: 23:50 on 31 December plus 30 minutes is
    // 00:20 on 1 January.
    DateTime later = offer.AddMinutes(30);
    EXPECT_EQ(U(later.ToString()), "1/1/2025 12:20:00 AM");
    EXPECT_EQ((later - offer).get_TotalMinutes(), 30.0);
    EXPECT_TRUE(offer < later);
    // 90061.5 seconds are 86400 + 3600 + 60 + 1.5, that is one day, one hour, one minute and 1.5
    // seconds. A fraction is written with seven digits.
    EXPECT_EQ(U(TimeSpan::FromSeconds(90061.5).ToString()), "1.01:01:01.5000000");
    // The last day of the year 9999 is the end of the range, so adding a day raises instead of
    // wrapping.
    EXPECT_EQ(RaisedClass([] { DateTime::New(9999, 12, 31).AddDays(1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([] { DateTime::New(2023, 2, 29); }), "System.ArgumentOutOfRangeException");

    // Local and universal time convert back and forth.
    DateTime utc = DateTime::FromUnixSeconds(1700000000);
    // Comparing after the full round trip keeps the check independent of the time zone set on the
    // machine.
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);
    EXPECT_EQ(utc.get_Year(), 2023);
}

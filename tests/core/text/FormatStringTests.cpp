/*
 * Covers printf-style formatting, indexed placeholders and number-to-text helpers, mostly through
 * tables of input and expected text. Results are copied into std::string by S for comparison.
 */
#include "engine/core/text/FormatString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string S(const CoreString& s)
{
    return std::string(s.data(), s.size());
}

TEST(FormatString, ShortAndBeyondTheStackBuffer)
{
    EXPECT_EQ(S(FormatString("rtBlend%d %s %.2f", 3, "x", 1.5)), "rtBlend3 x 1.50");
    // The brackets add two characters, so even the first length yields output one longer than the
    // buffer size and cannot stay on the stack.
    for (size_t length :
         {kFormatStringStackBufferSize - 1, kFormatStringStackBufferSize, kFormatStringStackBufferSize * 3 + 7})
    {
        const std::string big(length, 'z');
        const CoreString out = FormatString("[%s]", big.c_str());
        EXPECT_EQ(S(out), "[" + big + "]") << length;
        EXPECT_EQ(out.get_memory_label(), kMemString);
    }
}

TEST(FormatIndexed, Table)
{
    struct Case
    {
        const char* message;
        const char* expected;
    };
    // Doubled braces become single ones. A placeholder without a matching argument, or without its
    // closing brace, stays as written.
    const Case cases[] = {
        {"{0} and {1}", "A and B"},     {"{1}{0}{1}", "BAB"},
        {"{2} missing", "{2} missing"}, {"{9}", "{9}"},
        {"{{0}} {{", "{0} {"},          {"}} }", "} }"},
        {"{x} {0", "{x} {0"},           {"{10}", "{10}"},
        {"trailing {", "trailing {"},   {"", ""},
    };
    // The null pointer ends the argument list, so {2} has no value here.
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatIndexed(c.message, "A", "B", nullptr)), c.expected) << c.message;
    EXPECT_EQ(S(FormatIndexed("{0}", nullptr)), "{0}");
}

TEST(FormatBytes, Table)
{
    struct Case
    {
        int64_t bytes;
        const char* expected;
    };
    // The unit is chosen before rounding: one byte below 1 MB is still KB and prints as 1024.0.
    // Gigabytes get two decimals.
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1024 * 1024 - 1, "1024.0 KB"},
        {1024 * 1024, "1.0 MB"},
        {256ll * 1024 * 1024, "256.0 MB"},
        {1024ll * 1024 * 1024, "1.00 GB"},
        {5ll * 1024 * 1024 * 1024 + 1024ll * 1024 * 1024 / 4, "5.25 GB"},
        {-5, "-5 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatBytes(c.bytes)), c.expected) << c.bytes;
}

TEST(NumberToString, Table)
{
    EXPECT_EQ(S(IntToString(0)), "0");
    EXPECT_EQ(S(IntToString(INT32_MIN)), "-2147483648");
    EXPECT_EQ(S(UInt64ToString(UINT64_MAX)), "18446744073709551615");
}
} // namespace

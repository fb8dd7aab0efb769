// Start-up options: boot.config's "key=value" lines, then the command line's
// "-key value" pairs, which win.
#include "engine/platform-ios/BootConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
TEST(BootConfig, FileLinesThenCommandLinePairs)
{
    // Options live in a store shared by the process, so each test empties it first.
    ClearBootConfig();
    const std::string path = ::testing::TempDir() + "boot.config";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Covers the line rules: a carriage return and outer blanks are trimmed while inner blanks
    // stay, lines lacking a key or an equals sign are skipped, and the last line needs no newline.
    std::fputs("gfx-enable-gfx-jobs=0\r\n  spaced key = spaced value  \nno equals sign\n=no key\nwait=1", f);
    std::fclose(f);
    // "-wait 2" replaces the file's 1. An argument that starts with a dash is not consumed as the
    // value of the key before it, so "-force-gfx-st" becomes a key itself and takes "loose".
    ASSERT_TRUE(ReadBootConfig(path.c_str(), {"-wait", "2", "-batchmode", "-force-gfx-st", "loose"}));

    const struct
    {
        const char* key;
        const char* value; // null: absent
    } cases[] = {
        {"gfx-enable-gfx-jobs", "0"},
        {"spaced key", "spaced value"},
        {"no equals sign", nullptr},
        {"", nullptr},
        {"wait", "2"},
        {"batchmode", ""},
        {"force-gfx-st", "loose"},
    };
    for (const auto& c : cases)
    {
        const char* got = GetBootConfigValue(c.key);
        if (!c.value)
            EXPECT_EQ(got, nullptr) << c.key;
        else
        {
            ASSERT_NE(got, nullptr) << c.key;
            EXPECT_STREQ(got, c.value) << c.key;
        }
    }
}

TEST(BootConfig, MissingFileIsReportedAndArgumentsStillCount)
{
    ClearBootConfig();
    // The return value speaks only for the file; the arguments are stored even when it is false.
    EXPECT_FALSE(ReadBootConfig("/nonexistent/Data/boot.config", {"-stackTraceLogType", "Full"}));
    ASSERT_NE(GetBootConfigValue("stackTraceLogType"), nullptr);
    EXPECT_STREQ(GetBootConfigValue("stackTraceLogType"), "Full");
}
} // namespace

namespace
{
TEST(BootConfig, MalformedFilesAreRefusedWithAReasonAndContributeNothing)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason; // null: taken
    };
    // The NUL row passes its length of 9 because the string would otherwise end at offset 4. The
    // two long rows are 4 bytes over the limit and exactly at it. Their filler has no equals sign
    // and adds no option.
    const Case cases[] = {
        {"text", "a=1\nb=2\n", nullptr},
        {"nul byte", std::string("a=1\n\0b=2\n", 9), "boot.config is not a text file (NUL byte at offset 4)"},
        {"too large", "a=1\n" + std::string(kMaxBootConfigBytes, '#'), "boot.config is larger than 64 KiB"},
        {"exactly the limit", "a=1\n" + std::string(kMaxBootConfigBytes - 4, '#'), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearBootConfig();
        const std::string path = ::testing::TempDir() + "malformed-boot.config";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Written by length, so the NUL byte and what follows it reach the file.
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::fclose(f);
        std::string error;
        EXPECT_EQ(ReadBootConfig(path.c_str(), {"-wait", "3"}, &error), c.reason == nullptr);
        EXPECT_EQ(error, c.reason ? c.reason : "");
        // In the NUL row "a=1" comes before the bad byte, yet it must not be kept: a file is taken
        // whole or not at all.
        EXPECT_EQ(GetBootConfigValue("a") != nullptr, c.reason == nullptr);
        ASSERT_NE(GetBootConfigValue("wait"), nullptr) << "the command line counts in any case";
        EXPECT_STREQ(GetBootConfigValue("wait"), "3");
    }
}
} // namespace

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
    // The options are shared by the whole process, so values from an earlier test have to go
    // first.
    ClearBootConfig();
    const std::string path = ::testing::TempDir() + "boot.config";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Covers a CRLF ending, spaces around key and value, a line without "=", an empty key, and a
    // last line without a newline.
    std::fputs("gfx-enable-gfx-jobs=0\r\n  spaced key = spaced value  \nno equals sign\n=no key\nwait=1", f);
    std::fclose(f);
    // "-batchmode" is followed by another dash word, so it gets an empty value, while "loose"
    // becomes the value of "-force-gfx-st".
    ASSERT_TRUE(ReadBootConfig(path.c_str(), {"-wait", "2", "-batchmode", "-force-gfx-st", "loose"}));

    const struct
    {
        const char* key;
        const char* value;  // null: absent
    } cases[] = {
        {"gfx-enable-gfx-jobs", "0"}, {"spaced key", "spaced value"}, {"no equals sign", nullptr},
        {"", nullptr},                {"wait", "2"},                  {"batchmode", ""},
        {"force-gfx-st", "loose"},
    };
    for (const auto& c : cases)
    {
        const char* got = GetBootConfigValue(c.key);
        // An absent key gives null and a key without a value gives "", so the two are checked
        // apart.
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
    // Cleared so that the value found below can come only from this call's arguments.
    ClearBootConfig();
    EXPECT_FALSE(ReadBootConfig("/nonexistent/Data/boot.config", {"-stackTraceLogType", "Full"}));
    ASSERT_NE(GetBootConfigValue("stackTraceLogType"), nullptr);
    EXPECT_STREQ(GetBootConfigValue("stackTraceLogType"), "Full");
}
}

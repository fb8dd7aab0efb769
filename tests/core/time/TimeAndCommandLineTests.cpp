/*
 * Checks the engine clock, Unix time conversion and command line queries, mostly with tables of
 * inputs and expected results. The clock source, parsed arguments, batch mode and stack trace
 * settings are global state, so the tests put them back afterwards. The clock is driven by a
 * settable counter, which makes its results exact.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/log/LogReport.h"
#include "engine/core/time/CommandLine.h"
#include "engine/core/time/DateTime.h"
#include "engine/core/time/EngineClock.h"

namespace
{
std::atomic<uint64_t> g_FakeNow{0};
uint64_t FakeClock()
{
    return g_FakeNow.load();
}

TEST(EngineClock, SecondsSinceStartSampleOfTheSource)
{
    // Set before the source is installed, because this value becomes the start sample.
    g_FakeNow = 5000000000ull;
    SetEngineClockSource(&FakeClock);
    struct Case
    {
        uint64_t now;
        double seconds;
    };
    // Nanoseconds less the start sample: 6500000000 - 5000000000 is 1.5 s. The last row lies
    // before the start and must give 0, not a wrapped unsigned difference.
    const Case cases[] = {{5000000000ull, 0.0}, {6500000000ull, 1.5}, {5000000001ull, 1e-9}, {4000000000ull, 0.0}};
    for (const Case& c : cases)
    {
        g_FakeNow = c.now;
        EXPECT_DOUBLE_EQ(ReadEngineClock(), c.seconds) << c.now;
    }
    SetEngineClockSource(nullptr);
    const double a = ReadEngineClock();
    EXPECT_GE(ReadEngineClock(), a);
}

TEST(DateTime, FromUnixTime)
{
    struct Case
    {
        int64_t seconds;
        int64_t ticks;
    };
    // Ticks are 100 ns, so one second adds 10000000, and they count from year 1.
    const Case cases[] = {
        {0, 621355968000000000},
        {1, 621355968010000000},
        {1700000000, 638355968000000000},
        {-62135596800, 0},                   // 0001-01-01
        {253402300799, 3155378975990000000}, // 9999-12-31 23:59:59
        {-62135596801, 0},                   // before year 1: clamped
        {INT64_MAX, DateTime::kMaxTicks},    // would overflow: clamped
        {INT64_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTime::FromUnixTime(c.seconds).ticks, c.ticks) << c.seconds;
}

class CommandLineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Parsing also switches batch mode and stack trace types, so clearing the arguments is not
        // enough; all three are reset after each test.
        ParseCommandLine(0, nullptr);
        SetBatchMode(false);
        for (int c = 0; c < kLogCategoryCount; ++c)
            SetStackTraceLogType(c, kStackTraceLogScriptOnly);
    }
};

TEST_F(CommandLineTest, SwitchesAndValues)
{
    const char* argv[] = {"-automated", "-BatchMode", "-stackTraceLogType", "full", "plain", "-force-gfx-jobs"};
    ParseCommandLine(6, argv);
    struct Case
    {
        const char* name;
        bool present;
        const char* value;
    };
    // Names match whole and ignore case. A value is simply the next argument, even one with a
    // dash, which is why batchmode yields "-stackTraceLogType".
    const Case cases[] = {
        {"batchmode", true, "-stackTraceLogType"},
        {"BATCHMODE", true, "-stackTraceLogType"},
        {"stacktracelogtype", true, "full"},
        {"force-gfx-jobs", true, nullptr}, // last: no value
        {"plain", false, nullptr},         // no dash
        {"automated", false, nullptr},     // argv[0] is the program
        {"batch", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HasCommandLineArgument(c.name), c.present) << c.name;
        const char* value = GetCommandLineArgumentValue(c.name);
        // Null is split off because EXPECT_STREQ compares text, while an absent value must be a
        // null pointer.
        if (c.value == nullptr)
        {
            EXPECT_EQ(value, nullptr) << c.name;
        }
        else
        {
            EXPECT_STREQ(value, c.value) << c.name;
        }
    }
    EXPECT_TRUE(IsBatchMode());
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);

    // The copy outlives the caller's array.
    argv[4] = "changed";
    EXPECT_STREQ(GetCommandLineArgument(4), "plain");
    // Six arguments make 5 the last valid index.
    EXPECT_EQ(GetCommandLineArgument(6), nullptr);
    EXPECT_EQ(GetCommandLineArgument(-1), nullptr);
}

TEST_F(CommandLineTest, InteractiveSession)
{
    struct Case
    {
        const char* argument;
        bool interactive;
    };
    // The dash and the full name both matter: "runTests" and "-runTest" leave the session
    // interactive. "-automated" counts here because it follows the program name.
    const Case cases[] = {
        {"-batchmode", false}, {"-runTests", false}, {"-RUNEDITORTESTS", false}, {"-automated", false},
        {"runTests", true},    {"-runTest", true},   {"-force-gfx-st", true},
    };
    for (const Case& c : cases)
    {
        const char* argv[] = {"player", c.argument};
        // Each parse must replace the one before; if an earlier row's switch lingered, the later
        // interactive rows would fail.
        ParseCommandLine(2, argv);
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.argument;
    }
    ParseCommandLine(0, nullptr);
    EXPECT_TRUE(IsInteractiveSession());
}
} // namespace

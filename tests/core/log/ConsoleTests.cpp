#include "engine/core/log/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/core/log/ConsoleCapture.h"

namespace
{
TEST(Console, PrintLongTextInLinesCutsAt1023)
{
    ConsoleCapture console;
    const std::string longLine(2500, 'x');
    const std::string text = longLine + "\n\nshort\n" + std::string(1023, 'y');
    PrintLongTextInLines(text.c_str());
    const std::vector<std::string> pieces = console.Pieces();
    const std::vector<std::string> expected = {
        std::string(1023, 'x') + "\n", std::string(1023, 'x') + "\n", std::string(454, 'x') + "\n", "\n", "short\n",
        std::string(1023, 'y') + "\n",
    };
    EXPECT_EQ(pieces, expected);

    // An explicit length stops inside the text.
    console.Clear();
    PrintLongTextInLines("abc\ndef", 5);
    EXPECT_EQ(console.Text(), "abc\nd\n");
}

TEST(Console, PrintfBeyondStackBufferIsWhole)
{
    ConsoleCapture console;
    const std::string big(5000, 'q');
    ConsolePrintf("<%s|%d>", big.c_str(), 9);
    EXPECT_EQ(console.Text(), "<" + big + "|9>");
}

TEST(ConsoleDeathTest, StartupFailurePrintsAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetConsolePrintHook(&ConsoleCapture::ToStderr, nullptr);
            ExitWithStartupFailure("No data folder");
        },
        ::testing::ExitedWithCode(1), "^   No data folder\n");
}

TEST(ConsoleDeathTest, MainThreadCheckStopsOtherThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_TRUE(CheckMainThread("void Sound::Update()"));
    EXPECT_DEATH(
        {
            SetConsolePrintHook(&ConsoleCapture::ToStderr, nullptr);
            std::thread([] { CheckMainThread("void Sound::Update()"); }).join();
        },
        "Function void Sound::Update\\(\\) may only be called from main thread!");
}
}

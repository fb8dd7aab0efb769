/*
 * Checks how console text is split, formatted and printed when the process is about to stop. In
 * the plain tests a ConsoleCapture collects the output, read back as separate pieces or as one
 * text. The death tests run their statement in a child process, so the print hook is set inside
 * that statement and sends the text to stderr, where gtest matches it.
 */
#include "engine/core/log/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/core/log/ConsoleCapture.h"

namespace
{
// Appends rather than using operator+ on temporaries, which trips a false
// bounds warning of one compiler configuration.
std::string Line(size_t count, char c)
{
    std::string line(count, c);
    line.push_back('\n');
    return line;
}

TEST(Console, PrintLongTextInLinesCutsAt1023)
{
    ConsoleCapture console;
    const std::string longLine(2500, 'x');
    std::string text = longLine;
    text.append("\n\nshort\n");
    // Exactly 1023 characters without a final newline must give one piece with a newline added,
    // and no empty piece after it.
    text.append(1023, 'y');
    PrintLongTextInLines(text.c_str());
    const std::vector<std::string> pieces = console.Pieces();
    std::vector<std::string> expected;
    // 2500 = 1023 + 1023 + 454; the text's own newline ends the third piece, and the second
    // newline gives the empty line.
    expected.push_back(Line(1023, 'x'));
    expected.push_back(Line(1023, 'x'));
    expected.push_back(Line(454, 'x'));
    expected.push_back("\n");
    expected.push_back("short\n");
    expected.push_back(Line(1023, 'y'));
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
    std::string expected = "<";
    expected.append(big);
    expected.append("|9>");
    EXPECT_EQ(console.Text(), expected);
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
    // The check has to end the process from inside the thread: if join returned, the statement
    // would complete and the death test would fail.
    EXPECT_DEATH(
        {
            SetConsolePrintHook(&ConsoleCapture::ToStderr, nullptr);
            std::thread([] { CheckMainThread("void Sound::Update()"); }).join();
        },
        "Function void Sound::Update\\(\\) may only be called from main thread!");
}
} // namespace

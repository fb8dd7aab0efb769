/*
 * Drives the logging calls and compares the exact console text, the entries handed to callbacks
 * and the number of stack trace requests. The fixture owns the ConsoleCapture and resets the
 * process-wide logging state after each test, so no test depends on the one before. Callbacks get
 * their state through a user pointer, while the trace hook has none and counts in a static. The
 * last test reports from several threads at once and checks that each report arrives as one piece.
 */
#include "engine/core/log/LogReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "tests/core/log/ConsoleCapture.h"

namespace
{
struct TraceHook
{
    // The hook's signature carries no user pointer, so the count has to be static and is set back
    // to zero before each case.
    static inline int calls = 0;
    static void Fill(CoreString& stripped, CoreString& full, const char*, int32_t* line, int32_t)
    {
        ++calls;
        stripped.assign("S\n");
        full.assign("F1\nF2\n");
        *line = 77;
    }
};

class LogReportTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Hook and trace levels are global and would leak into the next test. The console member
        // is still alive here, because gtest destroys the fixture only after TearDown.
        SetScriptStackTraceCallback(nullptr);
        for (int c = 0; c < kLogCategoryCount; ++c)
            SetStackTraceLogType(c, kStackTraceLogScriptOnly);
        ShutdownLogging();
    }
    ConsoleCapture console;
};

TEST_F(LogReportTest, ConsoleLineForm)
{
    struct Case
    {
        const char* message;
        int32_t errorNum;
        int32_t mode;
        bool traceHook;
        StackTraceLogType level;
        const char* expected;
    };
    const Case cases[] = {
        {"boom", 0, kLogModeError, false, kStackTraceLogScriptOnly, "boom (Filename: a.cpp Line: 12)\n"},
        {"boom", 5, kLogModeError, false, kStackTraceLogScriptOnly, "boom (Error: 5 Filename: a.cpp Line: 12)\n"},
        {"x > 0", 0, kLogModeAssert, false, kStackTraceLogScriptOnly,
         "Assertion failed: x > 0 (Filename: a.cpp Line: 12)\n"},
        // The hook fills both traces and moves the line; the level picks the trace.
        {"w", 0, kLogModeScriptingWarning, true, kStackTraceLogScriptOnly, "w S\n(Filename: a.cpp Line: 77)\n"},
        {"w", 0, kLogModeScriptingWarning, true, kStackTraceLogFull, "w F1\nF2\n(Filename: a.cpp Line: 77)\n"},
        {"w", 0, kLogModeScriptingWarning, true, kStackTraceLogNone, "w (Filename: a.cpp Line: 77)\n"},
        // 0x40000: the hook is not asked.
        {"e", 0, kLogModeError | kLogModeDontExtractStacktrace, true, kStackTraceLogFull,
         "e (Filename: a.cpp Line: 12)\n"},
    };
    for (const Case& c : cases)
    {
        console.Clear();
        TraceHook::calls = 0;
        SetScriptStackTraceCallback(c.traceHook ? &TraceHook::Fill : nullptr);
        // The level is stored per log type, so the type is derived from the case's mode first; the
        // same type is put back to script-only after the checks.
        SetStackTraceLogType(LogTypeFromMode(c.mode), c.level);
        LogReport(c.message, c.errorNum, "a.cpp", 12, c.mode);
        EXPECT_EQ(console.Text(), c.expected) << c.message << " mode " << c.mode;
        EXPECT_EQ(TraceHook::calls, c.traceHook && !(c.mode & kLogModeDontExtractStacktrace) ? 1 : 0);
        SetStackTraceLogType(LogTypeFromMode(c.mode), kStackTraceLogScriptOnly);
    }
}

struct Seen
{
    // The record keeps its own copy of the text, so it can be checked after the entry is gone.
    std::string message;
    int32_t instanceID;
    int32_t identifier;
    LogType type;
    bool fromMainThread;
};

void RecordEntry(void* user, const LogEntry& entry, LogType type, bool fromMainThread)
{
    // No lock is needed for the vector: the test joins its worker thread before the main thread
    // reports again.
    static_cast<std::vector<Seen>*>(user)->push_back(
        Seen{entry.message, entry.instanceID, entry.identifier, type, fromMainThread});
}

TEST_F(LogReportTest, CallbacksSeeEntryTypeAndThread)
{
    std::vector<Seen> seen;
    ASSERT_TRUE(RegisterLogEntryCallback(&RecordEntry, &seen));
    LogReport("main", 0, "", 1, 0x20100, 42, 7);
    std::thread([] { LogReport("worker", 0, "", 2, kLogModeScriptingWarning); }).join();
    LogEntry quiet;
    quiet.message = "printed only";
    quiet.forwardToCallbacks = false;
    ProcessLogEntry(quiet);
    // Removal takes the same function and user pointer as the registration. The "after" report
    // must then leave the count at two, as must the quiet entry, which goes to the console only.
    UnregisterLogEntryCallback(&RecordEntry, &seen);
    LogReport("after", 0, "", 3, kLogModeLog);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, "main");
    EXPECT_EQ(seen[0].instanceID, 42);
    EXPECT_EQ(seen[0].identifier, 7);
    EXPECT_EQ(seen[0].type, kLogTypeException);
    EXPECT_TRUE(seen[0].fromMainThread);
    EXPECT_EQ(seen[1].message, "worker");
    EXPECT_EQ(seen[1].type, kLogTypeWarning);
    EXPECT_FALSE(seen[1].fromMainThread);
    EXPECT_NE(console.Text().find("printed only"), std::string::npos);
}

// A callback that reports for every entry it sees: the report made while
// reporting goes through, the one made inside that is dropped.
void ReportAgain(void* user, const LogEntry&, LogType, bool)
{
    ++*static_cast<int*>(user);
    LogReport("nested", 0, "", 0, kLogModeError);
}

TEST_F(LogReportTest, NestedReportGoesThroughOnceDeeperDropped)
{
    int calls = 0;
    RegisterLogEntryCallback(&ReportAgain, &calls);
    LogReport("outer", 0, "", 0, kLogModeError);
    // The outer report calls back (1), the nested one calls back again (2), and the report made
    // inside that is dropped. "nested" comes first in the text because it is printed while the
    // outer report is still in its callback.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(console.Text(), "nested (Filename:  Line: 0)\nouter (Filename:  Line: 0)\n");

    // The depth is restored: the next report behaves the same.
    console.Clear();
    LogReport("outer", 0, "", 0, kLogModeError);
    EXPECT_EQ(calls, 4);
}

TEST_F(LogReportTest, MessageOnceByTextModeAndInstance)
{
    struct Step
    {
        const char* text;
        int32_t mode;
        int32_t instanceID;
        bool printed;
    };
    // Text, mode and instance together form the key. Steps 3, 4 and 5 each change one part of step
    // 1 and print. Step 6 repeats step 4 with another message in between, so remembering only the
    // latest message would not pass.
    const Step steps[] = {
        {"a", 0x100, 0, true}, {"a", 0x100, 0, false}, {"a", 0x100, 5, true},
        {"a", 0x200, 0, true}, {"b", 0x100, 0, true},  {"a", 0x200, 0, false},
    };
    for (const Step& s : steps)
    {
        console.Clear();
        LogMessageOnce(s.text, s.mode, s.instanceID);
        EXPECT_EQ(!console.Text().empty(), s.printed) << s.text << " " << s.mode << " " << s.instanceID;
    }
    ClearLogOnceMessages();
    console.Clear();
    LogMessageOnce("a", 0x100, 0);
    EXPECT_FALSE(console.Text().empty());
}

TEST_F(LogReportTest, CallbackLimit)
{
    // Each registration gets its own user pointer, so all the pairs differ; the extra slot is for
    // the one that must be refused.
    static int slots[kMaxLogEntryCallbacks + 1];
    for (int i = 0; i < kMaxLogEntryCallbacks; ++i)
        ASSERT_TRUE(RegisterLogEntryCallback(&ReportAgain, &slots[i]));
    EXPECT_FALSE(RegisterLogEntryCallback(&ReportAgain, &slots[kMaxLogEntryCallbacks]));
}

TEST_F(LogReportTest, ConcurrentReportsStayWhole)
{
    constexpr int kThreads = 4, kReports = 50;
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable changes while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kReports; ++i)
                    LogReport(("thread " + std::to_string(t)).c_str(), 0, "f", i, kLogModeLog);
            });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> pieces = console.Pieces();
    // 4 threads x 50 reports = 200 pieces. A report written in two parts would raise the count,
    // and text mixed into another line would break the prefix or newline check.
    ASSERT_EQ(pieces.size(), static_cast<size_t>(kThreads * kReports));
    for (const std::string& piece : pieces)
    {
        EXPECT_EQ(piece.rfind("thread ", 0), 0u) << piece;
        EXPECT_EQ(piece.back(), '\n');
    }
}
} // namespace

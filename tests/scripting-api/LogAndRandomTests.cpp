// Script logging (the logger's filter, the engine entries it makes, the
// forward to managed handlers) and the engine-wide random numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/random/GlobalRandom.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace ApiTests
{
// A handler that keeps what reached it.
class RecordingHandler : public System::Object, public OrvexEngine::ILogHandler
{
    ZALTRO_DECLARE(RecordingHandler)
public:
    int32_t calls;
    int32_t lastType;
    void LogFormat(OrvexEngine::LogType logType, Ref<OrvexEngine::Object>, Ref<System::String>,
                   Ref<zaltro::Array<Ref<System::Object>>>) override
    {
        ++calls;
        lastType = static_cast<int32_t>(logType);
    }
    void LogException(Ref<System::Exception>, Ref<OrvexEngine::Object>) override
    {
        ++calls;
        // An exception call carries no LogType, so the handler stores 4 itself, the number the
        // filter table below uses for exceptions.
        lastType = 4;
    }
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::RecordingHandler, "ApiTests", "RecordingHandler", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Implements<OrvexEngine::ILogHandler>();
    c.Field("calls", &ApiTests::RecordingHandler::calls);
    c.Field("lastType", &ApiTests::RecordingHandler::lastType);
}

namespace
{
using OrvexEngine::Debug;
using OrvexEngine::Logger;
using OrvexEngine::LogType;

struct Heard
{
    std::string message;
    int32_t mode;
    int32_t line;
    std::string file;
};
std::vector<Heard> s_Heard;
// Copies the entry's fields into s_Heard, so the test can read them after the callback has been
// unregistered.
void Hear(void*, const LogEntry& entry, ::LogType, bool)
{
    s_Heard.push_back({entry.message, entry.mode, entry.line, entry.file});
}

TEST(Logger, FilterAndSwitch)
{
    Ref<ApiTests::RecordingHandler> handler = zaltro::New<ApiTests::RecordingHandler>();
    Ref<Logger> logger = zaltro::New<Logger>(Ref<OrvexEngine::ILogHandler>(handler.get()));
    struct Case
    {
        // The numbers run error 0, warning 2, log 3, exception 4. A filter lets through types up
        // to its own number, and exceptions in every enabled row. With Warning, types 0, 1, 2 and
        // 4 pass and 3 is dropped. With Exception only 4 passes, although 0 to 3 are smaller.
        LogType filter;
        bool enabled;
        // Whether types 0 (error) to 4 (exception) pass.
        bool passes[5];
    };
    const Case cases[] = {
        {LogType::Log, true, {true, true, true, true, true}},
        {LogType::Warning, true, {true, true, true, false, true}},
        {LogType::Exception, true, {false, false, false, false, true}},
        {LogType::Error, true, {true, false, false, false, true}},
        {LogType::Log, false, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        logger->set_filterLogType(c.filter);
        logger->set_logEnabled(c.enabled);
        for (int type = 0; type <= 4; ++type)
        {
            // One handler serves the whole table, so the count starts again at zero before each
            // call and the expectation is simply 1 or 0.
            handler->calls = 0;
            logger->Log(static_cast<LogType>(type), System::String::FromUtf8("m"));
            EXPECT_EQ(handler->calls, c.passes[type] ? 1 : 0) << int(c.filter) << " " << type;
        }
        // Exceptions skip the type filter, not the switch.
        handler->calls = 0;
        logger->LogException(zaltro::New<System::Exception>(System::String::FromUtf8("x")), nullptr);
        EXPECT_EQ(handler->calls, c.enabled ? 1 : 0);
    }
    EXPECT_EQ(Logger::GetString(nullptr)->ToUtf8(), "Null");
}

TEST(Debug, EntriesCarryTheScriptModeAndBindingLine)
{
    s_Heard.clear();
    RegisterLogEntryCallback(&Hear);
    Debug::Log(System::String::FromUtf8("hello"));
    Debug::LogWarning(System::String::FromUtf8("careful"));
    Debug::LogError(System::String::FromUtf8("broken"));
    OrvexEngine::DebugLogHandler::Internal_Log(static_cast<LogType>(7), System::String::FromUtf8("odd"), nullptr);
    Debug::LogException(zaltro::New<System::InvalidOperationException>(System::String::FromUtf8("bad state")));
    // Unregistering comes before the assertions because a failed ASSERT leaves the test at once
    // and would keep Hear registered for later tests.
    UnregisterLogEntryCallback(&Hear);
    ASSERT_EQ(s_Heard.size(), 5u);
    EXPECT_EQ(s_Heard[0].message, "hello");
    EXPECT_EQ(s_Heard[0].mode, 0x400 | 0x4000);
    EXPECT_EQ(s_Heard[0].file, "DebugBindings.gen");
    // File and line name a place in the binding, not the script call, so they change when that
    // source is laid out differently.
    EXPECT_EQ(s_Heard[0].line, 51);
    EXPECT_EQ(s_Heard[1].mode, 0x200 | 0x4000);
    EXPECT_EQ(s_Heard[2].mode, 0x100 | 0x4000);
    // A type outside the enumeration reports as an assert.
    EXPECT_EQ(s_Heard[3].mode, 0x200000 | 0x4000);
    EXPECT_EQ(s_Heard[4].message, "InvalidOperationException: bad state");
    // The exception entry has no 0x4000 bit, unlike the four message entries above, but shares
    // 0x100 with the error entry.
    EXPECT_EQ(s_Heard[4].mode, 0x20100);
}

std::vector<std::string> s_Forwarded;
void OnLog(Ref<System::String> message, Ref<System::String>, LogType type)
{
    s_Forwarded.push_back(message->ToUtf8() + "/" + std::to_string(static_cast<int>(type)));
}

TEST(Application, LogMessagesReachTheManagedHandlers)
{
    using OrvexEngine::Application;
    s_Forwarded.clear();
    // The same delegate is added twice and removed twice. Each add brings one more delivery and
    // each removal takes one away: "twice" arrives two times, "once" one time and "nobody" not at
    // all.
    Ref<Application::LogCallback> handler = zaltro::BindStatic<Application::LogCallback, &OnLog>();
    Application::add_logMessageReceived(handler);
    Application::add_logMessageReceived(handler);
    Debug::LogWarning(System::String::FromUtf8("twice"));
    Application::remove_logMessageReceived(handler);
    Debug::Log(System::String::FromUtf8("once"));
    // Entries from other threads reach only the threaded handler.
    Application::CallLogCallback(System::String::FromUtf8("elsewhere"), System::String::Empty(), 3, false);
    Application::remove_logMessageReceived(handler);
    Debug::Log(System::String::FromUtf8("nobody"));
    EXPECT_EQ(s_Forwarded, (std::vector<std::string>{"twice/2", "twice/2", "once/3"}));
}

// The generator's step, written out here: t = x ^ (x << 11); shift the words
// down; w = w ^ (w >> 19) ^ t ^ (t >> 8).
struct Reference
{
    uint32_t x, y, z, w;
    uint32_t Next()
    {
        // t must be taken before x is overwritten, and w is copied to z before it changes. The new
        // w is both the result and part of the next state.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

TEST(Random, RangesFromAFixedSeed)
{
    SeedGlobalRandom(1234);
    // The seed's words: x = seed, then each word = previous * 1812433253 + 1.
    Reference r{1234u, 0, 0, 0};
    // Each word needs the one before it, so the order y, z, w is fixed. The arithmetic wraps at 32
    // bits: 1234 * 1812433253 + 1 leaves y = 3159640283.
    r.y = r.x * 1812433253u + 1u;
    r.z = r.y * 1812433253u + 1u;
    r.w = r.z * 1812433253u + 1u;
    for (int i = 0; i < 20; ++i)
    {
        const uint32_t v = r.Next();
        // The low 23 bits are scaled by 1/8388607, so f runs from 0 to 1 with both ends included.
        // It weights the first bound: f = 0 gives 6, f = 1 gives -2 and f = 0.25 gives 4.
        const float f = static_cast<float>(v & 0x7FFFFFu) * 1.1920930376163597e-07f;
        EXPECT_EQ(OrvexEngine::Random::Range(-2.0f, 6.0f), f * -2.0f + (1.0f - f) * 6.0f);
        const uint32_t u = r.Next();
        // The upper bound is left out: u % 7 is 0 to 6, so results are 10 to 16. u = 20 gives 16.
        EXPECT_EQ(OrvexEngine::Random::RangeInteger(10, 17), static_cast<int32_t>(10u + u % 7u));
        const uint32_t d = r.Next();
        // Reversed bounds count down from the first one, and the second is left out: 5, 4 or 3,
        // never 2.
        const int32_t down = OrvexEngine::Random::RangeInteger(5, 2);
        EXPECT_EQ(down, static_cast<int32_t>(5u - d % 3u));
        EXPECT_TRUE(down >= 3 && down <= 5);
    }
    // Equal bounds return the bound and leave the generator where it was.
    EXPECT_EQ(OrvexEngine::Random::RangeInteger(3, 3), 3);
    EXPECT_EQ(OrvexEngine::Random::Range(5.0f, 5.0f), 5.0f);
    // The reference steps once here, so the two equal-bound calls above together use up one
    // number, and the last draw is compared with the one after it.
    r.Next();
    EXPECT_EQ(OrvexEngine::Random::RangeInteger(0, 1000), static_cast<int32_t>(r.Next() % 1000u));
}
} // namespace

namespace
{
TEST(Debug, ReplacedLoggersAndHandlers)
{
    // The logger is shared by the whole process, so it is kept here and put back at the end for
    // the tests that log later.
    Ref<OrvexEngine::ILogger> original = Debug::get_logger();
    Debug::set_logger(nullptr);
    EXPECT_THROW(Debug::Log(System::String::FromUtf8("x")), zaltro::ManagedException);
    Ref<Logger> handlerless = zaltro::New<Logger>(Ref<OrvexEngine::ILogHandler>());
    handlerless->set_filterLogType(LogType::Warning);
    Debug::set_logger(Ref<OrvexEngine::ILogger>(handlerless.get()));
    // Filtered out: nothing reaches the missing handler.
    EXPECT_NO_THROW(Debug::Log(System::String::FromUtf8("quiet")));
    // A warning passes the Warning filter, so the logger goes on to its null handler and raises.
    // Building the logger without a handler was accepted.
    EXPECT_THROW(Debug::LogWarning(System::String::FromUtf8("loud")), zaltro::ManagedException);
    Debug::set_logger(original);
}
} // namespace

// Calls into managed methods with typed arguments, and exception reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/log/LogReport.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "zaltro/array.h"

namespace
{
using namespace novatests;

struct LoggedEntry
{
    std::string message;
    int32_t mode;
    int32_t instanceID;
    LogType type;
};
struct EntryCapture
{
    EntryCapture() { RegisterLogEntryCallback(&EntryCapture::OnEntry, this); }
    ~EntryCapture() { UnregisterLogEntryCallback(&EntryCapture::OnEntry, this); }
    static void OnEntry(void* self, const LogEntry& entry, LogType type, bool)
    {
        static_cast<EntryCapture*>(self)->entries.push_back({entry.message, entry.mode, entry.instanceID, type});
    }
    std::vector<LoggedEntry> entries;
};

ScriptingMethodPtr ProbeMethod(const char* name)
{
    return FindMethodByName(Probe::StaticClass(), name);
}

TEST(ManagedCall, PassesEveryArgumentKind)
{
    ScriptingObjectPtr object = ScriptingObjectNew(Probe::StaticClass());
    auto* numbers = zaltro::Array<int32_t>::New(2).get();
    (*numbers)[0] = 9;
    Vec2 v{1.5f, -2.0f};
    int marker = 0;

    ManagedCall call(ProbeMethod("Kinds"));
    call.AddBool(true);
    call.AddInt(-17);
    call.AddFloat(0.25f);
    call.AddString("text \xC3\xA9");
    call.AddObject(object);
    call.AddStruct(&v);
    call.AddArray(reinterpret_cast<ScriptingArrayPtr>(numbers));
    call.AddEnum(7);
    call.AddInt64(-5000000000LL);
    call.AddNativePointer(&marker);

    const int32_t expectedKinds[] = {kArgBool,   kArgInt,   kArgFloat, kArgString, kArgObject,
                                     kArgStruct, kArgArray, kArgEnum,  kArgInt64,  kArgNativePointer};
    ASSERT_EQ(call.GetArgumentCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(call.GetArgumentKind(i), expectedKinds[i]) << i;

    // A copy passes the same values after its source is gone.
    ManagedCall* source = new ManagedCall(call);
    ManagedCall copy(*source);
    std::memset(static_cast<void*>(source), 0xAB, sizeof(ManagedCall));
    delete source;

    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(copy.InvokeInt(&exception), 10);
    ASSERT_EQ(exception, nullptr);
    const std::string expected[] = {"true",
                                    "-17",
                                    std::to_string(0.25f),
                                    "text \xC3\xA9",
                                    std::to_string(reinterpret_cast<uintptr_t>(object)),
                                    std::to_string(1.5f) + "," + std::to_string(-2.0f),
                                    "2:9",
                                    "7",
                                    "-5000000000",
                                    std::to_string(reinterpret_cast<intptr_t>(&marker))};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(LastKinds().values[i], expected[i]) << "argument " << i;
}

TEST(ManagedCall, InstanceCallsAndResultKinds)
{
    ScriptingObjectPtr probe = ScriptingObjectNew(Probe::StaticClass());
    reinterpret_cast<Probe*>(probe)->offset = 5;
    ManagedCall add = ManagedCall::ByName(probe, "AddOffset");
    add.AddInt(3);
    EXPECT_EQ(add.InvokeInt(nullptr), 8);
    ManagedCall onObject = ManagedCall::ManagedCallOnObject(probe, FindMethodByName(Probe::StaticClass(), "AddOffset"));
    onObject.AddInt(10);
    EXPECT_EQ(onObject.InvokeInt(nullptr), 15) << "the probe's offset 5 plus 10";

    EXPECT_TRUE(ManagedCall(ProbeMethod("ReturnsTrue")).InvokeBool(nullptr));
    EXPECT_EQ(ManagedCall::OnClass(Probe::StaticClass(), "Returns42").InvokeInt(nullptr), 42);
    EXPECT_EQ(ManagedCall::InAssembly("NovaTests", "NovaTests", "Probe", "Returns42").InvokeInt(nullptr), 42);

    // Arguments beyond the method's parameters are dropped by the clamp; the
    // count test then holds.
    ManagedCall twice(ProbeMethod("Twice"));
    twice.AddInt(21);
    twice.AddInt(99);
    EXPECT_FALSE(twice.ArgumentCountMatches());
    EXPECT_EQ(twice.InvokeWhenCountMatches(nullptr), nullptr);
    twice.ClampArgumentCount();
    EXPECT_TRUE(twice.ArgumentCountMatches());
    ScriptingObjectPtr boxed = twice.InvokeWhenCountMatches(nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(boxed)), 42);
}

TEST(ManagedCall, EscapingExceptionIsLoggedAgainstTheContextObject)
{
    struct Case
    {
        bool callerWantsException;
        size_t expectedEntries;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}})
    {
        EntryCapture log;
        ManagedCall call(ProbeMethod("Throws"));
        call.SetContextInstanceID(4242);
        if (c.callerWantsException)
            call.SetLogExceptions(false);
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(call.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
        ASSERT_EQ(log.entries.size(), c.expectedEntries);
        if (c.expectedEntries)
        {
            EXPECT_EQ(log.entries[0].type, kLogTypeException);
            EXPECT_EQ(log.entries[0].mode, 0x20100);
            EXPECT_EQ(log.entries[0].instanceID, 4242);
            EXPECT_NE(log.entries[0].message.find("probe failed"), std::string::npos);
        }
    }
    EntryCapture quiet;
    ManagedCall intCall(ProbeMethod("Throws"));
    intCall.SetLogExceptions(false);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(intCall.InvokeInt(&exception), 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_FALSE(ManagedCall(ProbeMethod("Throws")).InvokeBool(&exception));
    EXPECT_EQ(quiet.entries.size(), 1u); // the bool call logged, the int call handed it over
}

TEST(ManagedCall, RefusesArgumentsBeyondTheBlock)
{
    EntryCapture log;
    ManagedCall call(ProbeMethod("Twice"));
    for (int i = 0; i < ManagedCall::kMaxArguments + 3; ++i)
        call.AddInt(i);
    EXPECT_EQ(call.GetArgumentCount(), ManagedCall::kMaxArguments);
    EXPECT_EQ(log.entries.size(), 3u);
}

TEST(ManagedCall, ScriptStackTraceHookSkipsWhereNoTraceApplies)
{
    CoreString stripped, full;
    int32_t line = 3;
    ScriptStackTraceForLog(stripped, full, "file.cpp", &line, kLogModeDontExtractStacktrace);
    EXPECT_TRUE(full.empty());
    // Without the managed stack-trace helper loaded there is no trace either.
    ScriptStackTraceForLog(stripped, full, "file.cpp", &line, kLogModeError);
    EXPECT_TRUE(full.empty());
}
} // namespace

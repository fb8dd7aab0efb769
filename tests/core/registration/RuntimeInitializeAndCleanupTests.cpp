/*
 * Tests records that pair an initialisation with a cleanup, and the startup sequence in
 * GlobalCallbacks that runs pending ones. Initialisations run in ascending order value, once per
 * record; cleanups run in descending order, for records that an initialisation pass has covered.
 * The callbacks write to g_Trace, where the list test reads + as an initialisation and - as a
 * cleanup.
 */
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/registration/GlobalCallbacks.h"
#include "tests/core/log/ConsoleCapture.h"

namespace
{
std::string g_Trace;
RuntimeInitializeAndCleanupList* g_List;

void Init(void* name)
{
    g_Trace += "+" + std::string(static_cast<const char*>(name));
}
void Cleanup(void* name)
{
    g_Trace += "-" + std::string(static_cast<const char*>(name));
}
// Registers a record in the middle of an initialisation pass. Its order of -100 would put it ahead
// of b's -1, yet it must wait for the next pass.
void InitRegistersLate(void* name)
{
    Init(name);
    static char late[] = "late";
    static RegisterRuntimeInitializeAndCleanup s_Late(*g_List, &Init, &Cleanup, -100, late);
}

TEST(RuntimeInitializeAndCleanup, InitsByOrderOnceCleanupsReversed)
{
    RuntimeInitializeAndCleanupList list;
    g_List = &list;
    char a[] = "a", b[] = "b", c[] = "c", d[] = "d", e[] = "e";
    RegisterRuntimeInitializeAndCleanup ra(list, &Init, &Cleanup, 5, a);
    RegisterRuntimeInitializeAndCleanup rb(list, &InitRegistersLate, &Cleanup, -1, b);
    RegisterRuntimeInitializeAndCleanup rc(list, &Init, &Cleanup, 5, c);
    RegisterRuntimeInitializeAndCleanup rd(list, nullptr, &Cleanup, 0, d);
    g_Trace.clear();
    list.ExecuteInitializations();
    // Equal orders keep registration order; the record registered by b's init waits.
    EXPECT_EQ(g_Trace, "+b+a+c");
    g_Trace.clear();
    list.ExecuteInitializations();
    EXPECT_EQ(g_Trace, "+late");

    // A record registered after the last initialisation has nothing to clean up.
    RegisterRuntimeInitializeAndCleanup re(list, &Init, &Cleanup, 1, e);
    g_Trace.clear();
    list.ExecuteCleanups();
    // Cleanup goes by order value, not by the time of initialisation: late was initialised last
    // but has order -100, so it is also cleaned up last. d has no init function and still gets its
    // cleanup.
    EXPECT_EQ(g_Trace, "-c-a-d-b-late");
    g_Trace.clear();
    list.ExecuteCleanups();
    EXPECT_EQ(g_Trace, "");
}

TEST(RuntimeInitializeAndCleanupDeathTest, MoreThan500EndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto list = std::make_unique<RuntimeInitializeAndCleanupList>();
    auto records = std::make_unique<std::unique_ptr<RegisterRuntimeInitializeAndCleanup>[]>(501);
    for (int i = 0; i < 500; ++i)
        records[i] = std::make_unique<RegisterRuntimeInitializeAndCleanup>(*list, nullptr, nullptr, i, nullptr);
    EXPECT_EQ(list->GetCount(), 500);
    // The threadsafe style runs the test again in a child process, so the 500 registrations are
    // repeated there. The hook is set inside the statement and so affects the child alone, whose
    // stderr is matched against the message.
    EXPECT_DEATH(
        {
            SetConsolePrintHook(&ConsoleCapture::ToStderr, nullptr);
            RegisterRuntimeInitializeAndCleanup extra(*list, nullptr, nullptr, 0, nullptr);
        },
        "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 501 MaxLimit 500");
}

void Step(void* name)
{
    g_Trace += std::string(static_cast<const char*>(name)) + " ";
}
void ScriptingCallbacks()
{
    g_Trace += "scripting ";
}

TEST(GlobalCallbacks, EnsureModulesRegisteredRunsItsSequenceOnce)
{
    static char pendingName[] = "pending-init";
    static RegisterRuntimeInitializeAndCleanup s_Pending(&Step, nullptr, 0, pendingName);
    char fourth[] = "fourth-list";
    GlobalCallbacks callbacks;
    callbacks.SetRegisterModuleScriptingCallbacks(&ScriptingCallbacks);
    callbacks.modulesRegistered.Register(&Step, fourth);
    g_Trace.clear();
    // The scripting callbacks come first, then pending initialisations, then the modulesRegistered
    // list; the second call must add nothing to the trace.
    callbacks.EnsureModulesRegistered();
    callbacks.EnsureModulesRegistered();
    EXPECT_EQ(g_Trace, "scripting pending-init fourth-list ");
    EXPECT_TRUE(callbacks.AreModulesRegistered());
}
} // namespace

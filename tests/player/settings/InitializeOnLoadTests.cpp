// The initialise-on-load methods: resolved by name through the scripting
// bridge and called in the stored order, engine lists before project lists,
// the before group from the scene-load hook of the first scene only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "System/Exception.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/player/settings/RuntimeInitializeOnLoadManager.h"
#include "tests/player/settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "zaltro/exception.h"
#include "zaltro/object.h"
#include "zaltro/register.h"

namespace initonload
{
// The methods below add their names here as they run, so its contents show both which ones ran and
// in what order.
std::vector<std::string> s_Calls;

// A managed class with one method for each outcome: static ones without arguments that can be
// called, one that throws, and two that exist but cannot be called without an argument or an
// object.
class Boot : public System::Object
{
    ZALTRO_DECLARE(Boot)
public:
    static void Engine() { s_Calls.push_back("Engine"); }
    static void First() { s_Calls.push_back("First"); }
    static void Second() { s_Calls.push_back("Second"); }
    static void Fails()
    {
        // Recorded before the throw, so the list proves that the method was entered.
        s_Calls.push_back("Fails");
        zaltro::Throw<System::InvalidOperationException>(u"start-up method failed");
    }
    static void TakesOne(int32_t) { s_Calls.push_back("TakesOne"); }
    void OnInstance() { s_Calls.push_back("OnInstance"); }
};

// Inherits its methods.
class LateBoot : public Boot
{
    ZALTRO_DECLARE(LateBoot)
};
} // namespace initonload

using namespace initonload;

// The assembly, namespace and method names must match the strings in Describe and the assembly
// list in SetUp, since the manager finds the methods by these names alone.
ZALTRO_CLASS(Boot, "Game", "InitOnLoadTests.dll", zaltro::TypeAttr::Public)
{
    c.StaticMethod<&Boot::Engine>("Engine");
    c.StaticMethod<&Boot::First>("First");
    c.StaticMethod<&Boot::Second>("Second");
    c.StaticMethod<&Boot::Fails>("Fails");
    c.StaticMethod<&Boot::TakesOne>("TakesOne");
    c.Method<&Boot::OnInstance>("OnInstance");
}

ZALTRO_CLASS(LateBoot, "Game", "InitOnLoadTests.dll", zaltro::TypeAttr::Public)
{
    // No method is registered here, so "First" on this class can only be found by searching the
    // base.
    c.Base<Boot>();
}

namespace
{
// Starts the scripting runtime only if none is running and shuts down only what it started, so a
// runtime shared with other tests is left alone.
class InitializeOnLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        if (!IsScriptingRuntimeInitialized())
        {
            const char* argv[] = {""};
            ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            // Set after the check, so a failed start is not followed by a shutdown.
            m_StartedRuntime = true;
        }
        // "Missing.dll" from Describe is left out of this list, which makes its class
        // unresolvable.
        SetLoadedScriptingAssemblies({"InitOnLoadTests.dll"});
        s_Calls.clear();
    }
    void TearDown() override
    {
        SetLoadedScriptingAssemblies({});
        if (m_StartedRuntime)
            ShutdownScriptingRuntime();
    }

    // Classes: 0 Boot, 1 LateBoot, 2 a class no assembly holds, 3 Boot in
    // an assembly that is not loaded; methods as listed.
    static void Describe(RuntimeInitializeOnLoadManager& m)
    {
        m.m_AssemblyNames = {core::string("InitOnLoadTests.dll"), core::string("Missing.dll")};
        m.m_NamespaceNames = {core::string("Game")};
        const char* classes[] = {"Boot", "LateBoot", "Nowhere", "Boot"};
        for (int i = 0; i < 4; ++i)
        {
            RuntimeInitializeClassInfo info;
            info.m_ClassName = classes[i];
            // The last class has the same name as the first but points at "Missing.dll", so only
            // the assembly tells the two apart.
            info.m_AssemblyNameIndex = i == 3 ? 1 : 0;
            m.m_ClassInfos.push_back(info);
        }
        struct Method
        {
            int32_t klass;
            const char* name;
        };
        // The execution lists refer to these rows by position, so a new row belongs at the end.
        // The class index 7 is outside the four classes on purpose.
        const Method methods[] = {
            {0, "Engine"},     // 0
            {0, "First"},      // 1
            {0, "Second"},     // 2
            {0, "Fails"},      // 3
            {1, "First"},      // 4: found in the base class
            {2, "First"},      // 5: class nowhere
            {0, "Absent"},     // 6: no such method
            {0, "TakesOne"},   // 7: needs an argument
            {0, "OnInstance"}, // 8: needs an object
            {3, "First"},      // 9: assembly not loaded
            {7, "First"},      // 10: class index outside the list
        };
        for (const Method& method : methods)
        {
            RuntimeInitializeMethodInfo info;
            info.m_ClassIndex = method.klass;
            info.m_MethodName = method.name;
            m.m_ClassMethodInfos.push_back(info);
        }
    }

    bool m_StartedRuntime = false;
};

TEST_F(InitializeOnLoadTest, ListsRunInOrderAndSkipWhatDoesNotResolve)
{
    ObjectPtr<RuntimeInitializeOnLoadManager> m = MakeObject<RuntimeInitializeOnLoadManager>();
    Describe(*m);
    struct Case
    {
        const char* what;
        std::vector<int32_t> list;
        std::vector<std::string> calls;
        bool logged;
    };
    // In the third row 5 to 10 fail to resolve for the reasons given in Describe, while 11 and -1
    // lie outside the eleven methods. Only 1 and 2 remain, and they keep their order.
    const Case cases[] = {
        {"stored order, repeats included", {2, 1, 2}, {"Second", "First", "Second"}, false},
        {"inherited method", {4}, {"First"}, false},
        {"unresolvable entries are skipped", {5, 6, 1, 7, 8, 9, 10, 11, -1, 2}, {"First", "Second"}, false},
        {"a failing method is logged and the list goes on", {3, 1}, {"Fails", "First"}, true},
        {"empty", {}, {}, false},
    };
    for (const Case& c : cases)
    {
        s_Calls.clear();
        // A new capture per case, so the failure logged by one is not found again in the next.
        LogCapture log;
        m->ExecuteMethods(c.list);
        EXPECT_EQ(s_Calls, c.calls) << c.what;
        EXPECT_EQ(log.Take().find("start-up method failed") != std::string::npos, c.logged) << c.what;
    }
}

// The expected calls are the engine list followed by the project list: {0} and {3, 1} give Engine,
// Fails, First before the scene, and {0, 0} and {2} give Engine, Engine, Second after it.
TEST_F(InitializeOnLoadTest, GroupsRunTheEngineListFirstAndOnlyForTheFirstScene)
{
    ScopedManager<RuntimeInitializeOnLoadManager> m(kManagerRuntimeInitializeOnLoadManager);
    Describe(*m);
    m->m_BeforeOrvexMethodExecutionOrders = {0};
    m->m_BeforeMethodExecutionOrders = {3, 1};
    m->m_AfterOrvexMethodExecutionOrders = {0, 0};
    m->m_AfterMethodExecutionOrders = {2};
    // Installs the scene-awake callback and the after-load hook that the rest of the test goes
    // through.
    RuntimeInitializeOnLoadManager::InitializeClass();

    struct Case
    {
        uint32_t loadMode;
        std::vector<std::string> before;
    };
    // Single and additive loads must run nothing. The mode 4 must behave like the first scene.
    for (const Case& c :
         {Case{kSceneLoadSingle, {}}, Case{kSceneLoadAdditive, {}},
          Case{kSceneLoadFirstScene, {"Engine", "Fails", "First"}}, Case{4, {"Engine", "Fails", "First"}}})
    {
        s_Calls.clear();
        LogCapture log;
        // The argument types are spelt out because they could not be deduced as intended from a
        // bare nullptr.
        GetEngineEventCallbacks().beforeSceneAwake().Invoke<int32_t, AwakeAfterLoadQueue*, uint32_t>(0, nullptr,
                                                                                                     c.loadMode);
        EXPECT_EQ(s_Calls, c.before) << c.loadMode;
    }

    s_Calls.clear();
    ASSERT_NE(GetSceneLoadHooks().runAfterSceneLoadMethods, nullptr);
    // This hook takes no load mode, so the after group runs on each call to it.
    GetSceneLoadHooks().runAfterSceneLoadMethods();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Engine", "Engine", "Second"}));

    // The manager is still registered at this point, so the silence of the last call comes from
    // the callback's removal and not from a missing manager.
    RuntimeInitializeOnLoadManager::CleanupClass();
    EXPECT_FALSE(
        GetEngineEventCallbacks().beforeSceneAwake().Contains(&RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded));
    EXPECT_EQ(GetSceneLoadHooks().runAfterSceneLoadMethods, nullptr);
    s_Calls.clear();
    GetEngineEventCallbacks().beforeSceneAwake().Invoke<int32_t, AwakeAfterLoadQueue*, uint32_t>(0, nullptr,
                                                                                                 kSceneLoadFirstScene);
    EXPECT_TRUE(s_Calls.empty());
}
} // namespace

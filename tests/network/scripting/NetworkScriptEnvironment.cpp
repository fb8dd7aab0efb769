// The object system, the network manager and the managed runtime with the
// engine's script assemblies and the tests' own, started once for the suite
// the way the player starts them; the test view is the manager's view lookup.
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/network/scripting/NetworkScriptSupport.h"

namespace
{
// The type test has to come before the cast, since any component can be passed in; one of another
// class gives null. The pointer leads into the component itself, so it is good only as long as
// that component lives.
NetworkView* ViewOf(Orvex::Component& c)
{
    return c.Is<networktest::TestNetworkView>() ? &static_cast<networktest::TestNetworkView&>(c).view : nullptr;
}

class NetworkScriptEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // All classes, the tests' own included, are registered before the type indices are built,
        // and the handler tables come after that.
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        NetworkManager::RegisterModule();
        networktest::NetworkMessageLog::Register();
        networktest::TestNetworkView::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        // A failed ASSERT returns from SetUp at once, leaving no NovaManager and no view lookup
        // installed.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The second array holds one zero for each assembly name, so its length of 3 has to change
        // along with the list.
        manager->SetAssemblies(
            {CoreString("NetworkTests.dll"), CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
            dynamic_array<int32_t>(3, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        NetworkManager::SetNetworkViewLookup(&ViewOf);
    }
    void TearDown() override
    {
        // Undone in roughly the reverse order of SetUp: the lookup and the manager object go while
        // the runtime and the classes they rely on still exist.
        NetworkManager::SetNetworkViewLookup(nullptr);
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
// Registered during static initialization, before main runs the tests. GoogleTest takes ownership
// and deletes the object, so nothing here may do so.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new NetworkScriptEnvironment);
} // namespace

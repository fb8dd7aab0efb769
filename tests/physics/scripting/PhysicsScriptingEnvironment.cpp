// The 3D physics module and the managed runtime with the engine's script
// assemblies, started once for the suite the way the player starts them.
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics/PhysicsManager.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestController.h"

namespace
{
class PhysicsScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(1);
        RegisterAllNativeClasses();
        // The script classes join the native ones before the type indices are built, since the
        // tests create NovaManager, NovaScript and NovaBehaviour objects.
        RegisterNovaClasses();
        PhysicsManager::RegisterModule();
        PhysicsTestCollider::Register();
        PhysicsTestController::Register();
        physicstest::MessageLog::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        // A failure returns from SetUp at once, so no NovaManager is created without a running
        // script runtime.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The integer array needs one entry for each assembly name, four here, so both lists must
        // grow together. The last name is the assembly that HitListener is registered under.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.PhysicsModule.dll"), CoreString("PhysicsScriptTests.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        // Waking comes after SetAssemblies, so the manager already has its list at that point.
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    // The NovaManager goes while the script runtime is still up. Native classes, modules and the
    // job system follow in that order.
    void TearDown() override
    {
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new PhysicsScriptingEnvironment);
} // namespace

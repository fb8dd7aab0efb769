// The 2D physics module and the managed runtime with the engine's script
// assemblies, started once for the suite the way the player starts them.
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace physics2dscripting
{
void RegisterProbes();
}

namespace
{
class Physics2DScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        Physics2DSettings::RegisterModule();
        physics2dtest::MessageLog::Register();
        // The probe's type record and message callbacks go in here because the type indices and
        // handler tables are built just below from what has been registered by then.
        physics2dscripting::RegisterProbes();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        // A failed start leaves SetUp at this line, so the manager below is never created without
        // a running script runtime.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The 4 in the second list matches the four names, so another assembly means raising it as
        // well.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.Physics2DModule.dll"), CoreString("Physics2DScriptTests.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // The manager goes while the runtime and the class registry are still up, and the modules
        // shut down last, roughly the reverse of SetUp.
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
// The initialiser runs before main. GoogleTest takes ownership of the environment and deletes it,
// so nothing here may.
[[maybe_unused]] testing::Environment* const s_Env =
    testing::AddGlobalTestEnvironment(new Physics2DScriptingEnvironment);
} // namespace

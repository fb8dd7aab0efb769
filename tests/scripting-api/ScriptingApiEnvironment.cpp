// The scripting API's suite runs the managed runtime with the engine's classes
// and the script manager, as the player has them after start-up.

#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/animation/animator/Animator.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/LeftoverObjects.h"

namespace
{
class ScriptingApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Downloads load their images into real engine textures.
        RegisterTextureClasses();
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        // The animation API is tested against the real animator.
        RegisterAnimationClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.OrvexConnectModule.dll"), CoreString("ScriptingApiTests.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // What the tests left (game objects, script instances, the script
        // records of their classes) goes before the runtime.
        DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new ScriptingApiEnvironment);
} // namespace

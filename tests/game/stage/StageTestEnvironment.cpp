// The stage's behaviours run here as in the field's test world, with the
// animation module besides (the window layer's curtain is an animator): the
// managed runtime with the engine's classes, the sprite, canvas, text, audio
// and animation modules and the game's assembly, on the suite's own clock.

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/animation/animator/Animator.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialBindings.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/bindings/TextBindings.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasBindings.h"
#include "engine/textures/TexturesModule.h"
#include "tests/game/presentation/FieldFixture.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/LeftoverObjects.h"

void RegisterAllNativeClasses();

namespace
{
// Brings the engine and the managed runtime up once, before the first test of the process, and
// takes them down after the last. The tests share this one runtime, so what a test leaves behind
// lasts until TearDown unless the test removes it. The steps depend on their order: classes are
// registered, then indexed and initialized, then native calls are bound, and only then does
// managed code start.
class StageTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(1);
        EnsureShaderRegistries();
        RegisterTextureClasses();
        RegisterAudioModule();
        RegisterAnimationClasses();
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        RegisterCameraModule();
        RegisterMaterialClass();
        UI::RegisterCanvasClasses();
        TextRendering::RegisterFontClass();
        // The indices cover the classes registered so far, so the registration of a further class
        // belongs above this line.
        TypeRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        // The native functions that managed code calls are bound before the runtime starts, so
        // they are in place when the first script runs.
        RegisterGraphicsInternalCalls();
        RegisterMaterialInternalCalls();
        UI::RegisterCanvasInternalCalls();
        RegisterTextInternalCalls();
        const char* argv[] = {""};
        // On failure ASSERT_TRUE returns from SetUp, so no manager is created without a runtime,
        // and gtest then runs no tests.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.AudioModule.dll"), CoreString("OrvexEngine.UIModule.dll"),
                                CoreString("OrvexEngine.UI.dll"), CoreString("Game.dll"), CoreString("GameTests.dll"),
                                CoreString("GameFieldTests.dll")},
                               dynamic_array<int32_t>(7, 0, kMemDynamicArray));
        // The manager is made in code and not read from a file, so this step of loading has to be
        // called by hand, after the assembly list is set.
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        fieldtest::RegisterStandIns();
    }
    void TearDown() override
    {
        // Objects the tests left go first, while the manager and the runtime still exist to end
        // them. The manager follows, then the runtime, and the job system, started first, stops
        // last.
        DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
// Runs during static initialization, before main starts the tests. gtest owns the environment and
// deletes it, so nothing here may. The variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new StageTestEnvironment);
} // namespace

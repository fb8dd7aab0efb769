// The game's start-up, game system, achievement and facade behaviours run
// here as the player runs them after start-up: the managed runtime with the
// engine's classes, the sprite, canvas, text, audio and animation modules and
// the game's assembly. The clock is the suite's own (GameWorld drives it
// frame by frame); the stand-ins of GameWorld answer the engine services.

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
#include "tests/game/support/GameWorld.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/LeftoverObjects.h"

void RegisterAllNativeClasses();

namespace
{
class GameTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(1);
        EnsureShaderRegistries();
        RegisterTextureClasses();
        RegisterAudioModule();
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        RegisterCameraModule();
        RegisterAnimationClasses();
        RegisterMaterialClass();
        UI::RegisterCanvasClasses();
        TextRendering::RegisterFontClass();
        TypeRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        RegisterGraphicsInternalCalls();
        RegisterMaterialInternalCalls();
        UI::RegisterCanvasInternalCalls();
        RegisterTextInternalCalls();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.AudioModule.dll"), CoreString("OrvexEngine.UIModule.dll"),
                                CoreString("OrvexEngine.UI.dll"), CoreString("Game.dll"), CoreString("GameTests.dll")},
                               dynamic_array<int32_t>(7, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        // The data layer's fake registers its calls once; the world's own
        // answers replace those of the same names before any is resolved.
        gametest::FakeEngine::Reset();
        gameworld::RegisterStandIns();
    }
    void TearDown() override
    {
        DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new GameTestEnvironment);
} // namespace

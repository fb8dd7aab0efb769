/*
 * Starts the engine inside the test process and shuts it down again, once per test program, from
 * the suite's environment. Starting goes from the job system and the native classes through module
 * set-up and internal calls to the managed runtime, and ends with the list of assemblies. Each
 * stage builds on the ones before it, so a new module has to join at the matching stage rather
 * than at the end.
 */
#include "tests/support/game/GameEngineSetup.h"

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
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/LeftoverObjects.h"

// Declared outside the namespace so that the call below links to the global function.
void RegisterAllNativeClasses();

namespace gametest
{
bool StartGameEngine(std::initializer_list<const char*> suiteAssemblies)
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
    // The indices are built from the classes registered so far, so a new class registration
    // belongs above this line.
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
    if (!InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv))
        return false;
    std::vector<CoreString> assemblies = {CoreString("OrvexEngine.dll"),
                                          CoreString("OrvexEngine.CoreModule.dll"),
                                          CoreString("OrvexEngine.AudioModule.dll"),
                                          CoreString("OrvexEngine.UIModule.dll"),
                                          CoreString("OrvexEngine.UI.dll"),
                                          CoreString("Game.dll")};
    // The suite's assemblies come after the engine's and the game's, whose classes they extend;
    // FieldSwitches, for one, derives from the game's GuidePager.
    for (const char* name : suiteAssemblies)
        assemblies.push_back(CoreString(name));
    NovaManager* manager = CreateObjectFromCode<NovaManager>();
    // The second array runs parallel to the first, with one zero for each assembly.
    manager->SetAssemblies(assemblies, dynamic_array<int32_t>(assemblies.size(), 0, kMemDynamicArray));
    // The manager is made in code, so it is woken here as if it had been loaded from a file.
    manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    return true;
}

// Takes things down roughly in reverse. Objects left by tests and then the manager go while the
// runtime is still up, and the job system, started first, stops last.
void StopGameEngine()
{
    DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
    Object::DestroyObject(GetNovaManagerIfLoaded());
    ShutdownScriptingRuntime();
    TypeRegistry::CleanupAllClasses();
    GetGlobalCallbacks().shutdownModules.Invoke<>();
    ShutdownJobSystem();
}
} // namespace gametest

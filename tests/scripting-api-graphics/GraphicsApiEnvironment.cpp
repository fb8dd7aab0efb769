// The graphics scripting API against the camera, mesh, material and 2D
// physics modules, with the managed runtime and the script manager running
// as the player has them after start-up.
#include <gtest/gtest.h>

#include "Runtime/GI/GIModule.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialBindings.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/bindings/TextBindings.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasBindings.h"
#include "engine/textures/TexturesModule.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/scripting-api-graphics/RendererSupport.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
// Passed by address as a host service in SetUp, so it must stay a plain function with no state; a
// capturing lambda would not convert to the pointer.
int32_t Width()
{
    return graphicsapitest::kScreenWidth;
}
int32_t Height()
{
    return graphicsapitest::kScreenHeight;
}

// Brings the engine up once for the whole test program, before the first test, and takes it down
// after the last. All tests therefore share one runtime and one script manager, and whatever a
// test leaves changed in them is seen by the tests that follow.
class GraphicsApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(2);
        EnsureShaderRegistries();
        // Texture classes join the native registration, so they go first.
        RegisterTextureClasses();
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        RegisterCameraModule();
        RegisterMaterialClass();
        UI::RegisterCanvasClasses();
        Physics2DSettings::RegisterModule();
        graphicsapitest::TestRenderer::Register();
        TextRendering::RegisterFontClass();
        RegisterGIModule();
        // Class registrations stand above this step, the suite's own renderer class included. A
        // new one belongs there too, so that the indices and the class initialisation below cover
        // it.
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        // Separate from TestRenderer::Register above: that adds the class to the type registry,
        // while this hands its update functions to the renderer update manager, which is used only
        // after the modules have started.
        graphicsapitest::RegisterTestRendererType();
        CameraHostServices& host = GetCameraHostServices();
        // The camera module gets functions to call, not numbers, and through them sees a screen of
        // 1024 by 768.
        host.screenWidth = &Width;
        host.screenHeight = &Height;
        RegisterGraphicsInternalCalls();
        RegisterMouseEventsStep();
        RegisterMaterialInternalCalls();
        UI::RegisterCanvasInternalCalls();
        RegisterTextInternalCalls();
        graphicsapitest::RegisterPointerStandIns();
        const char* argv[] = {""};
        // On failure the assertion returns from SetUp at once, so no manager is created, and
        // googletest skips the tests but still calls TearDown.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The 2D physics module's assembly: its queries hand back its hit records;
        // the immediate-mode GUI's: the engine calls its event and GUI bracket;
        // the UI module's: the canvas classes.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("GraphicsApiTests.dll"), CoreString("Assembly-Tests.dll"),
                                CoreString("OrvexEngine.Physics2DModule.dll"),
                                CoreString("OrvexEngine.IMGUIModule.dll"), CoreString("OrvexEngine.UIModule.dll"),
                                CoreString("OrvexEngine.UI.dll")},
                               dynamic_array<int32_t>(7, 0, kMemDynamicArray));
        // The manager is made in code but woken as if read from a file. The assembly list has to
        // be set before this call.
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    // Undoes SetUp roughly backwards: the manager is destroyed while the runtime is still up, and
    // the job system, started first, stops last.
    void TearDown() override
    {
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
// The initialiser runs before main, which is how the environment is in place before the tests
// start. Googletest owns the object and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new GraphicsApiEnvironment);
} // namespace

/*
 * Brings the player engine up in stages and starts the first scene. The stage without graphics
 * sets up paths, classes, modules and the settings managers; the graphics stage checks the device,
 * gives shaders their time source and loads the remaining managers. Each stage builds on the one
 * before it and stops at the first failure with a console line. File-level flags record which
 * stages have run, so repeated calls do no second round of work until the flags are cleared. The
 * last part loads the build's first scene and holds the routine that runs after a scene load.
 */
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/startup/BatchDelete.h"

#include <cstdlib>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingMetadataCheck.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/cache/ProceduralCacheServices.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/startup/GlobalManagerLoading.h"
#include "engine/player/startup/PlayerSceneLoading.h"
#include "engine/player/time/TimeManager.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"

namespace
{
uint8_t s_EarlyInitialized = 0;
uint8_t s_GraphicsInitialized = 0;
bool s_DebuggerAttachRequested = false;
// One 64-bit word for every 64 class ids, filled once registration is complete.
uint64_t s_RegisteredClassIDs[kMaxRegisteredClassID / 64] = {};

const char* const kGlobalGameManagersFile = "globalgamemanagers";
const char* const kGlobalGameManagersAssetsFile = "globalgamemanagers.assets";
const char* const kEngineVersionText = "7.3.0f1 (orvex-player)";
} // namespace

void PlayerEarlyInitialize()
{
    if (s_EarlyInitialized)
        return;
    // Whichever thread makes this call becomes the main thread, so it must be the one that will
    // run the engine.
    SetMainThreadID(CurrentThreadID());
    s_EarlyInitialized = 1;
    InitializeMainThreadScratch();
    CreateVirtualFileSystem();
    // Runs last, so the registered initialisations already find the main thread, its scratch
    // memory and the file system in place.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

bool IsPlayerEarlyInitialized()
{
    return s_EarlyInitialized != 0;
}

bool WasDebuggerAttachRequested()
{
    return s_DebuggerAttachRequested;
}

bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& applicationPath)
{
    // Only recorded: nothing in the player waits for a debugger.
    s_DebuggerAttachRequested = std::getenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;

    // Scripts' data and streaming-assets folders are found from the bundle's
    // own path; without it they would come out relative to the process's
    // working folder.
    LocalFileSystemPosix::SetApplicationPath(applicationPath.c_str());
    // The managers files are later passed on by bare name, so the current directory has to be the
    // data folder before any of them is opened.
    GetVirtualFileSystem().SetCurrentDirectory(dataPath.c_str());
    CreatePersistentManager();
    PersistentManager& pm = GetPersistentManager();
    // The first remap leads to a full path: application path "/apps/Game.app" gives
    // "/apps/Game.app/Data/orvex default resources". The second stays relative.
    pm.SetPathRemap("library/orvex default resources",
                    JoinPath(applicationPath, core::string("Data/orvex default resources")).c_str());
    pm.SetPathRemap("resources/orvex_builtin_extra", "Resources/orvex_builtin_extra");

    if (!InitializeEngineNoGraphics())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    const core::string archivePath = JoinPath(dataPath, core::string("data.orvexhub"));
    // Mounted before the managers file is looked for, so whatever the archive provides is
    // available by then.
    GetVirtualFileSystem().MountPlayerDataArchive(dataPath.c_str(), archivePath.c_str());

    const core::string managersPath = JoinPath(dataPath, core::string(kGlobalGameManagersFile));
    if (!FileExists(managersPath.c_str()))
    {
        ConsolePrintf("No GlobalGameManagers file was found at %s, quitting player!\n", dataPath.c_str());
        return false;
    }

    // Data built for other scripts than the compiled ones would misread every
    // script field: stop before the managers load.
    const char* scriptsFailure = GetScriptingMetadataFailure();
    // Failures here and in the manager loading travel as text, and an empty text means success.
    if (scriptsFailure[0] != '\0')
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: %s\n", scriptsFailure);
        return false;
    }

    // Just the settings managers load at this point. The others wait for PlayerInitEngineGraphics,
    // which needs a working device first.
    const core::string error = LoadGlobalGameManagerSettings(kGlobalGameManagersFile);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }

    // Listeners can rely on the settings managers being loaded; each failing path above returns
    // without raising the event.
    GetEngineEventCallbacks().playerInitNoGraphicsDone().Invoke();
    return true;
}

bool InitializeEngineNoGraphics()
{
    // Set here as well as in PlayerEarlyInitialize, because this function can also be called
    // directly.
    SetMainThreadID(CurrentThreadID());
    BatchDelete::Start();
    // A host that registered the object system's classes itself (a tool, a
    // test) keeps its records.
    if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
        RegisterAllNativeClasses();
    RegisterPlayerClasses();
    // Runs after both groups of classes are registered, so that the indices cover the player's
    // classes as well as the native ones.
    TypeRegistry::BuildRuntimeTypeIndices();
    FillRegisteredClassIDSet(s_RegisteredClassIDs);
    if (!AsyncReadManagerExists())
        CreateAsyncReadManager();
    MessageDispatcher::Initialize();
    RegisterGameManagerClasses();
    CreateTempRenderTexturePool();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The callback list must be complete before it is invoked, since a module added afterwards
    // would miss its initialisation.
    callbacks.EnsureModulesRegistered();
    callbacks.initializeModules.Invoke();
    InitScreenManager();
    TypeRegistry::InitializeAllClasses();
    InstallDefaultFrameSteps();
    // Follows the default frame steps because it puts its preload update into the frame-step
    // services, where a later default set-up could replace it.
    InstallPlayerSceneLoading();
    return true;
}

namespace
{
// Handed to the shader code as a callback. Without a time manager it returns the inputs as they
// were constructed, so it can be called at any point of start-up or shut-down.
ShaderTimeInputs ReadShaderTimeInputs()
{
    ShaderTimeInputs inputs;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        inputs.time = time->GetCurTime();
        inputs.deltaTime = time->GetDeltaTime();
        inputs.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
    return inputs;
}
} // namespace

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // A device the player cannot run on stops the start here.
    const GfxDevice* device = GetGfxDevicePtr();
    // Without a device the check is made for renderer 0; the text it returns is the reason for
    // refusing, or empty when the requirements are met.
    const CoreString gpuError =
        GetGfxCaps().CheckGPURequirements(device ? device->GetRenderer() : 0, QueryActiveColorSpace());
    if (!gpuError.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError.c_str());
        return false;
    }
    // Shaders read their time values from the time manager from here on.
    SetShaderTimeSource(&ReadShaderTimeInputs);
    // Pushes one set of values by hand, so the device has them before the first frame updates
    // them.
    if (GfxDevice* gfx = GetGfxDevicePtr())
        SetShaderTimeValuesFromSource(*gfx);
    InitGlobalMaximumLOD();
    InstallProceduralMaterialServices();
    // Comes after the device check, so a device that is refused ends the start before these
    // managers and their assets file are read.
    const core::string error = LoadGlobalGameManagers(kGlobalGameManagersFile, kGlobalGameManagersAssetsFile);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    GetEngineEventCallbacks().playerInitGraphicsDone().Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    // A repeated call succeeds without registering the built-in resources or raising the event
    // again.
    if (s_GraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersionText);
    // A host may already have created the job system; in that case it is kept.
    if (GetJobQueue() == nullptr)
        InitializeJobSystem();
    TypeRegistry::InitializeAllClassesGraphics();
    MessageDispatcher::BuildHandlerTables();
    if (BuiltinResourceTable* builtins = GetBuiltinResourceTable())
        builtins->RegisterAll();
    // Set before the event, so a listener that asks IsEngineGraphicsInitialized already gets true.
    s_GraphicsInitialized = 1;
    GetEngineEventCallbacks().engineGraphicsInitialized().Invoke();
    return true;
}

bool CleanupEngineGraphics()
{
    // The built-in resources are destroyed only if the graphics stage registered them. Clearing
    // the flag afterwards makes a second clean-up harmless and lets a later start register them
    // again.
    if (s_GraphicsInitialized)
        if (BuiltinResourceTable* builtins = GetBuiltinResourceTable())
            builtins->DestroyAll();
    s_GraphicsInitialized = 0;
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_GraphicsInitialized != 0;
}

AsyncOperation* BeginFirstSceneLoad(bool asynchronous)
{
    // The scene is created before the event, so listeners that run ahead of the first load already
    // have a scene to work with.
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->CreateFirstScene();
    GetEngineEventCallbacks().beforeFirstSceneLoad().Invoke();
    return LoadFirstBuildScene(asynchronous);
}

AsyncOperation* LoadFirstBuildScene(bool asynchronous)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    if (scenes)
        scenes->GetDontDestroyOnLoadScene().DetachAllRoots();
    // Placed ahead of the null check below, so the clocks restart even when there is no scene
    // manager and nothing gets loaded.
    if (TimeManager* time = GetTimeManagerPtr())
        time->RestartClocks(true);
    if (scenes == nullptr)
        return nullptr;
    const BuildSceneList* list = GetBuildSceneList();
    // An empty scene list leaves just the path empty; the level and shared-assets names are fixed,
    // so the load still asks for "level0".
    const CoreString path = list && list->GetSceneCount() > 0 ? list->GetScenePath(0) : CoreString();
    const CoreString levelPath("level0");
    const CoreString sharedAssetsPath("sharedassets0.assets");
    // The load itself goes on (an empty first scene), but a player without
    // its first scene's file says where it looked.
    const CoreString levelFile = ResolvePath(levelPath.c_str());
    if (!FileExists(levelFile.c_str()))
        LogReport(FormatString("The first scene's file was not found at %s", levelFile.c_str()).c_str(), 0, __FILE__,
                  __LINE__, kLogModeError);
    // Both forms ask for the same first-scene load. This one hands the operation to the caller,
    // who then owns a reference.
    if (asynchronous)
        return scenes->CreateScene(path, levelPath, sharedAssetsPath, nullptr, 0, kSceneLoadFirstScene, false);
    // The synchronous form runs the queue until the scene is in and keeps no operation.
    scenes->LoadSceneSync(path, levelPath, sharedAssetsPath, nullptr, 0, kSceneLoadFirstScene);
    return nullptr;
}

void PlayerAfterSceneLoaded()
{
    GetEngineEventCallbacks().afterSceneLoaded().Invoke<void*, void*, int>(nullptr, nullptr, 0);
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseUnused(0);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    ClearLogOnceMessages();
    // What the unloaded scenes' scripts held goes now, not in the middle of a later frame.
    ScriptingGCCollect();
    // The hook is optional. It is read once into a local, so the pointer tested is the pointer
    // called.
    if (void (*prepare)() = GetFrameStepServices().prepareSceneForRender)
        prepare();
    // The physics settings take hold again for the bodies the new scene brought.
    if (Object* physics = GetGameManagerByIndex(kManagerPhysicsManager))
        physics->AwakeAfterLoad(kAwakeDefault);
    // Releases the delayed calls waiting for this stage, after the render preparation and the
    // physics settings have run, so they see the scene set up.
    GetDelayedCallManager().Update(kDelayedCallScenePrepared);
    if (QualitySettings* quality = GetQualitySettingsIfLoaded())
        quality->ApplyCurrentLevel();
}

Object* GetRuntimeInitializeOnLoadManager()
{
    return GetGameManagerByIndex(kManagerRuntimeInitializeOnLoadManager);
}

void ClearPlayerStartupFlags()
{
    // Resets the flags and nothing else, so it belongs after the real shut-down. Clearing them
    // while the engine is up would let start-up run over live objects.
    s_EarlyInitialized = 0;
    s_GraphicsInitialized = 0;
}

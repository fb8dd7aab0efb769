// The entry points through which the shell starts, drives, pauses and stops
// the engine. Sections: start-up, frames, pause and focus, shut-down,
// platform events, small queries.
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/loading/AsyncOperation.h"
#include "engine/platform-ios/CrashReportContext.h"
#include "engine/platform-ios/EngineSplashScreen.h"
#include "engine/platform-ios/WebConnectionGlue.h"

#include "Classes/ShellApi.h"
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/random/GlobalRandom.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/text/PathText.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/core/time/CommandLine.h"
#include "engine/core/time/EngineClock.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/meshes/MeshesModule.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/platform-ios/AnimationModuleGlue.h"
#include "engine/platform-ios/AssetCatalogFileSystemHandler.h"
#include "engine/platform-ios/BootConfig.h"
#include "engine/platform-ios/CameraModuleGlue.h"
#include "engine/platform-ios/DeviceInfo.h"
#include "engine/platform-ios/EngineSettingsAccess.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/GIModuleGlue.h"
#include "engine/platform-ios/IMGUIModuleGlue.h"
#include "engine/platform-ios/NotificationHandles.h"
#include "engine/platform-ios/ParticlesModuleGlue.h"
#include "engine/platform-ios/Physics2DModuleGlue.h"
#include "engine/platform-ios/PhysicsModuleGlue.h"
#include "engine/platform-ios/PlayerPrefs.h"
#include "engine/platform-ios/PluginMessageQueue.h"
#include "engine/platform-ios/ShaderModuleGlue.h"
#include "engine/platform-ios/SpriteRendererAnimationBinding.h"
#include "engine/platform-ios/TextModuleGlue.h"
#include "engine/platform-ios/UnhandledExceptionBindings.h"
#include "engine/platform-ios/WebModuleGlue.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"
#include "engine/platform-ios/input/KeyboardBindings.h"
#include "engine/platform-ios/input/KeyboardParams.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/platform-ios/screen/DisplayBindings.h"
#include "engine/platform-ios/screen/RenderingSurfaceGlue.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "engine/platform-ios/screen/ScreenManagerIPhone.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/input/TouchMouseEmulation.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/scripting/PlayerScriptBindings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/startup/ApplicationMessages.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "engine/sprites/SpritesModule.h"
#include "engine/textures/TexturesModule.h"
#include "platform/core/ExitProcess.h"
#include "platform/core/FrameDrawing.h"
#include "platform/darwin/Clock.h"
#include "platform/eagl/Context.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Plug-in messages reach the game object's scripts the way SendMessage does.
bool SendPluginMessageToScripts(GameObject& gameObject, const char* methodName, void* managedArgument)
{
    // The argument travels through the plug-in queue's interface as a plain pointer and gets its
    // managed type back here. It must therefore really be a managed object or null.
    return SendMessageChecked(gameObject, methodName, static_cast<ScriptingObjectPtr>(managedArgument));
}
} // namespace

namespace
{
// State shared by the entry points. Shell calls set the pause and display flags, and
// ProcessDeferredPlatformEvents turns them into script messages later. The scene load and the
// shut-down flag link start-up, the frame loop and PlayerShutdown.
struct EntryState
{
    // Set by the prepare functions when they defer a pause or resume message. The next OrvexPause
    // then sends none of its own and clears the flag, so scripts do not hear the same change
    // twice.
    bool pauseMessageSuppressed = false;
    uint8_t deferredPause = 0;
    uint8_t deferredResume = 0;
    uint8_t displaysUpdated = 0;
    bool firstInputFrame = false;
    std::vector<std::string> localNotifications;
    EngineLogHandler logHandler = nullptr;
    int64_t frames = 0;
    // The first scene loading behind the splash screen (held until it is in).
    AsyncOperation* firstSceneLoad = nullptr;
    // Set once PlayerShutdown ran: the application's terminate that follows
    // a quit request finds the engine already down.
    bool shutDown = false;
};

// Built on first use, so an entry point called before start-up, such as the one that installs a
// log handler, already finds valid state.
EntryState& State()
{
    static EntryState s_State;
    return s_State;
}

// Steps 2 and 3 of start-up never return on failure.
[[noreturn]] void FailStartup(const char* message)
{
    ConsolePrintf("   %s\n", message);
    // Flushed before the process ends, so that text still in the stdout buffer is not lost with
    // it.
    std::fflush(stdout);
    plat::ExitProcess(1);
}

// Engine time follows the platform's uptime clock, which the headless host
// replaces with its virtual one, so a scripted run reads the same times.
uint64_t PlatformUptimeNanoseconds()
{
    double seconds = plat::darwin::SystemUptime();
    // Converting a negative double to an unsigned integer is undefined, so anything not above zero
    // becomes 0. An uptime of 1.5 seconds gives 1500000000.
    return seconds > 0 ? uint64_t(seconds * 1e9) : 0;
}

// Reaches all active game objects at once. OrvexPause calls it directly, and
// ProcessDeferredPlatformEvents calls it for changes announced ahead of time.
void SendPauseMessage(bool paused)
{
    MessageData data(&kTypeRecordBool, paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

// Passes console text on to the shell's handler. The handler takes a va_list, so the variadic
// lambda exists only to build one from ordinary arguments.
void LogHandlerHook(void*, const char* text, size_t length)
{
    EngineLogHandler handler = State().logHandler;
    if (!handler)
        return;
    // The system log takes a format; the console text is passed as an argument
    // so that a '%' in it is printed as it stands.
    auto call = [&](const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        handler(0, format, args);
        va_end(args);
    };
    // One trailing newline is dropped, so "abc\n" passes on three characters and a lone newline
    // passes on nothing. The length goes along as the precision, so the text need not be
    // null-terminated.
    int n = length > 0 && text[length - 1] == '\n' ? int(length - 1) : int(length);
    if (n > 0)
        call("%.*s", n, text);
}

// The input manager's part of each snapshot: the touches drive the mouse.
void RunInputTouchStep()
{
    // The manager may be absent, before start-up or after shut-down, and the step then does
    // nothing.
    InputManager* input = GetInputManagerPtr();
    if (input && input->GetSimulateMouseWithTouches())
        SimulateMouseWithTouches(0);
}

// Gives the input code its touches from the touch tracker. PlayerStartupNoGraphics installs it
// before the engine is initialised.
const TouchSnapshotSource kTrackerSource = {
    &GetTouchCount,
    &GetTouch,
    [] { return uint32_t(GetActiveTouchCount()); },
};

} // namespace

namespace
{
// What audio reads of the player core: time, play mode, pause, rendering.
void InstallAudioHostServices()
{
    AudioHostServices& host = GetAudioHostServices();
    // Audio objects can outlive the player's managers (a scene built after a
    // shut-down in the same process): without a time manager, time stands.
    host.deltaTime = []
    {
        const TimeManager* t = GetTimeManagerPtr();
        return t ? t->GetDeltaTime() : 0.0f;
    };
    host.unscaledDeltaTime = []
    {
        const TimeManager* t = GetTimeManagerPtr();
        return t ? t->GetUnscaledDeltaTime() : 0.0f;
    };
    host.inverseDeltaTime = []
    {
        const TimeManager* t = GetTimeManagerPtr();
        if (!t)
            return 1.0f;
        // Inside a fixed step the fixed length is used, otherwise the frame's own. A step of 0.02
        // gives 50. Steps of 0.00001 or less, as when time stands still, give 1 instead of a
        // division by zero or a huge factor.
        float dt = t->IsInsideFixedStep() ? t->GetFixedDeltaTime() : t->GetDeltaTime();
        return dt > 0.00001f ? 1.0f / dt : 1.0f;
    };
    host.isInPlayModeThisFrame = [] { return IsInPlayModeThisFrame(); };
    host.isRenderingEnabled = [] { return IsRenderingEnabled(); };
    host.isGfxDeviceValid = []
    {
        // The device is looked up on each call, so audio sees it come and go with
        // PlayerStartupGraphics and PlayerShutdown.
        GfxDevice* device = GetGfxDevicePtr();
        return device != nullptr && device->IsValidState();
    };
    host.playerPauseState = [] { return int32_t(GetPlayerPauseState()); };
}
} // namespace

// ---------------------------------------------------------------- start-up

extern "C" void PlayerReadBootConfigAndArguments(int argc, const char* const* argv)
{
    // The clock source is installed before anything else here, so whatever reads engine time
    // during start-up already gets the platform's clock.
    SetEngineClockSource(&PlatformUptimeNanoseconds);
    const char* bundle = ShellGetBundlePath();
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s/%s", bundle ? bundle : "", "Data", "boot.config");
    std::vector<std::string> pairs;
    // The first argument is the program's own name and is skipped. A null argument becomes an
    // empty string, so the pairs keep their positions.
    for (int i = 1; i < argc; ++i)
        pairs.push_back(argv[i] ? argv[i] : "");
    std::string error;
    // The test for "cannot be opened" relies on the wording of ReadBootConfig's error. It
    // separates a file that is simply missing, which gets only the general warning, from one that
    // was found and refused. The second call passes no path but the same arguments, so the command
    // line still counts.
    if (!ReadBootConfig(path, pairs, &error))
    {
        // A file that exists but was refused says why before the fallback.
        if (!error.empty() && error.find("cannot be opened") == std::string::npos)
            WarningString(error.c_str());
        WarningString("no boot config - using default values");
        ReadBootConfig(nullptr, pairs);
    }
    // Has to come before the random seed lookup below and before PlayerStartupNoGraphics, both of
    // which read the parsed arguments back.
    ParseCommandLine(argc, argv);
    SelectGfxThreadingMode();
    // "-randomSeed N" makes the scripts' random numbers replayable.
    if (const char* seed = GetCommandLineArgumentValue("randomSeed"))
        SeedGlobalRandom(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    PlayerEarlyInitialize();
}

extern "C" void PlayerStartupNoGraphics(const char* bundlePath)
{
    // Cleared so that an engine started again in the same process can be shut down again;
    // otherwise PlayerShutdown would return at once.
    State().shutDown = false;
    const CoreString bundle = bundlePath ? bundlePath : "";
    const CoreString dataPath = JoinPath(bundle, "Data");
    const CoreString managedPath = JoinPath(dataPath, "Managed");
    // The runtime gets the managed folder for both of its directories and the
    // command line the engine parsed at start.
    std::vector<const char*> args;
    // The vector holds pointers to the parsed arguments, not copies. It lives until the end of
    // this function, well past the runtime's initialisation.
    for (int i = 0; i < GetCommandLineArgumentCount(); ++i)
        args.push_back(GetCommandLineArgument(i));
    // All internal calls and modules are registered before the scripting runtime is initialised,
    // so they are in place before any script code can run.
    RegisterPlayerPrefsInternalCalls();
    RegisterDeviceInfoInternalCalls();
    RegisterNotificationInternalCalls();
    RegisterApplicationQuitInternalCalls();
    RegisterPlayerScriptBindings();
    RegisterUnhandledExceptionInternalCalls();
    RegisterCrashReportContext();
    RegisterKeyboardInternalCalls();
    RegisterDisplayInternalCalls();
    RegisterGameCenterModule();
    RegisterAnimationModuleWithPlayer();
    RegisterParticlesModuleWithPlayer();
    RegisterPhysics2DModuleWithPlayer();
    RegisterPhysicsModuleWithPlayer();
    RegisterShaderModuleWithPlayer();
    RegisterMeshesModule();
    RegisterSpritesModule();
    RegisterSpriteRendererAnimationBinding();
    RegisterCameraModuleWithPlayer();
    RegisterGIModuleWithPlayer();
    InstallShellWebConnections();
    RegisterWebModuleWithPlayer();
    RegisterAudioModule();
    InstallAudioHostServices();
    RegisterTexturesModule();
    RegisterTextModuleWithPlayer();
    RegisterIMGUIModuleWithPlayer();
    RegisterEngineSplashScreen();
    if (!InitializeScriptingRuntime(managedPath, managedPath, static_cast<int>(args.size()), args.data()))
        FailStartup("Zaltro intialization failed");

    // Undone by PlayerShutdown, which unmounts it before the engine itself is taken down.
    MountAssetCatalogFileSystem();

    // These hooks are how the engine core reaches the platform code, and they are set before
    // PlayerInitEngineNoGraphics so that initialisation already finds them.
    // ProcessDeferredPlatformEvents, further down, is run through one of them.
    SetTouchSnapshotSource(&kTrackerSource);
    SetTouchFrameStep(&RunInputTouchStep);
    SetPlatformEventsHandler(&ProcessDeferredPlatformEvents);
    GetFrameStepServices().deliverPluginMessages = &ProcessPluginPendingEntries;
    GetFrameStepServices().sendPluginMessages = &DeliverPluginMessages;
    SetPluginMessageReceiver(&SendPluginMessageToScripts);
    PlayerShutdownHooks shutdownHooks;
    shutdownHooks.syncPreferences = &PlayerPrefs::Sync;
    shutdownHooks.touchTrackerShutdown = &TouchTrackerShutdown;
    SetPlayerShutdownHooks(shutdownHooks);
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    // The current hooks are read, one is changed and the set is written back, so that hooks
    // installed by others survive.
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.hideKeyboard = &KeyboardHide;
    SetSceneLoadHooks(hooks);

    if (!PlayerInitEngineNoGraphics(dataPath, bundle))
        FailStartup("engine intialization failed");

    // The player settings are read only after the engine is initialised. The allowed orientations
    // are set before the default one is requested, so the request is made with the permitted set
    // known.
    const EnginePlayerSettingsView settings = ReadEnginePlayerSettings();
    InstallScreenGlueHooks();
    ScreenManager& screen = GetScreenManager();
    screen.SetAllowedOrientationsFromPlayerSettings(
        settings.allowedAutorotateToPortrait, settings.allowedAutorotateToPortraitUpsideDown,
        settings.allowedAutorotateToLandscapeRight, settings.allowedAutorotateToLandscapeLeft);
    // A stored value of 4 is queued as an orientation change; every other value goes through the
    // default-orientation request.
    if (settings.defaultScreenOrientation == 4)
        screen.QueueOrientationChange(5);
    else
        screen.RequestDefaultOrientation(settings.defaultScreenOrientation);
}

namespace
{
// Returns false and leaves the outputs untouched while the shell has not provided a colour
// surface.
bool GetBackBufferGLES(uint32_t* framebuffer, int* width, int* height)
{
    const RenderSurfaceGlueState glue = GetRenderSurfaceGlueState();
    if (!glue.backBufferColor)
        return false;
    // Asked in the context current now: the shell registers its framebuffers per context.
    *framebuffer = LookUpFramebufferGLES(glue.backBufferColor);
    *width = glue.backBufferColor->width;
    *height = glue.backBufferColor->height;
    return true;
}

// Both outputs are written in either case. The result depends on the colour surface alone, so the
// depth surface can be null even when this returns true.
bool GetBackBufferMetal(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    const RenderSurfaceGlueState glue = GetRenderSurfaceGlueState();
    *color = glue.backBufferColor;
    *depth = glue.backBufferDepth;
    return glue.backBufferColor != nullptr;
}

void* NextDrawableMetal(void* shellSurface)
{
    return ShellGetNextDrawableTexture(static_cast<OrvexDisplaySurfaceBase*>(shellSurface));
}

void PresentThroughShell(const void* frameStats)
{
    // The device bound framebuffers of its own; the glue's record of the
    // bindings is read again before the shell binds through it.
    if (plat::eagl::Context* current = plat::eagl::Context::Current())
        EngineSetCurrentContextGLES(current);
    // The shell presents last, once the bindings have been refreshed. Without a current GLES
    // context, as under Metal, the refresh is skipped and only this call remains.
    ShellPresent(frameStats);
}
} // namespace

namespace
{
// The device's creation reads the player settings here: the command line's
// graphics-jobs choice overrides the stored one first.
int QueryMTRenderingBaked()
{
    // The answer has three values: -1 when there are no player settings yet, otherwise 1 or 0. The
    // caller can therefore tell "unknown" from "off".
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (!settings)
        return -1;
    if (const char* jobs = GetCommandLineArgumentValue("force-gfx-jobs"))
        settings->ApplyForceGraphicsJobsOption(jobs);
    return settings->GetMobileMTRenderingBaked() ? 1 : 0;
}
} // namespace

// Second stage of start-up, run after PlayerStartupNoGraphics because it uses the screen manager
// and player settings made there. A failure to create the device or to initialise the graphics
// side ends the process.
extern "C" void PlayerStartupGraphics()
{
    // The device reaches the shell only through these.
    GfxDeviceShellHooks hooks;
    hooks.present = PresentThroughShell;
    hooks.notifyGfxInited = ShellNotifyGfxInited;
    hooks.selectedRenderingAPI = OrvexSelectedRenderingAPI;
    hooks.makeMainContextCurrentGLES = EngineMainSurfaceGLES;
    hooks.initContextGLES = EngineInitGLESContext;
    hooks.releaseCurrentContextGLES = EngineClearCurrentContextGLES;
    hooks.releasePresentObjectsGLES = EngineReleasePresentObjectsGLES;
    hooks.getBackBufferGLES = GetBackBufferGLES;
    hooks.nextDrawableMetal = NextDrawableMetal;
    hooks.mainSurfaceCommandQueueMetal = [] { return static_cast<void*>(ShellGetMainSurfaceCommandQueue()); };
    hooks.getBackBufferMetal = GetBackBufferMetal;
    hooks.frameStartMetal = ShellStartFrameRendering;
    hooks.frameEndMetal = ShellEndFrameRendering;
    hooks.systemVersionNumber = GetSystemVersionNumber;
    hooks.physicalMemoryRoundedMB = QueryPhysicalMemoryRoundedMegabytes;
    hooks.processorCount = EngineProcessorCount;
    hooks.deviceGeneration = [] { return int32_t(ShellGetDeviceGeneration()); };
    hooks.metalBundle = [] { return static_cast<void*>(ShellGetMetalBundle()); };
    hooks.initRenderingMetal = ShellInitRendering;
    hooks.metalDevice = ShellGetMetalDevice;
    hooks.acquireDrawableMetal = ShellAcquireDrawableMetal;
    // The hooks and the queries below must all be installed before CreateGfxDevice, because the
    // device calls them while it is being created.
    SetGfxDeviceShellHooks(hooks);
    SetGfxPlayerSettingsQuery(QueryMTRenderingBaked);
    SetGfxPhysicalMemoryQuery(QueryPhysicalMemoryMegabytes);
    SetShaderColorSpaceQuery([] { return int(QueryActiveColorSpace()); });
    GfxColorGamutSources gamuts;
    gamuts.frameCounter = ReadTimeFrameCounter;
    gamuts.gamutCount = ReadColorGamutCount;
    gamuts.gamutAt = ReadColorGamut;
    gamuts.isGamutSupported = EngineIsColorGamutSupported;
    SetGfxColorGamutSources(gamuts);
    if (!CreateGfxDevice())
        FailStartup("gfx device intialization failed");
    // The screen's graphics side: the texture the final blit draws from.
    GetScreenManager().GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    ShellSensorsInit();
    TouchTrackerFirstFrame();
    // Started last, when the device, the sensors and the touch tracker are ready.
    if (SplashSequenceIsEnabled())
        BeginSplashSequence();
}

// Third stage of start-up. With the splash enabled, the load it begins is finished by
// TendFirstSceneBehindSplash over the following frames.
extern "C" void PlayerStartFirstScene()
{
    // Without the splash screen the first scene loads now; with it, the
    // scene loads behind the splash and waits there to be let in.
    if (!SplashSequenceIsEnabled())
        BeginFirstSceneLoad(false);
    else if (AsyncOperation* load = BeginFirstSceneLoad(true))
    {
        // The load may run but the scene may not come in. The pointer is kept until the load is
        // done, or until PlayerShutdown releases it. If no load was begun, nothing is stored and
        // the splash is not held.
        load->SetAllowSceneActivation(false);
        State().firstSceneLoad = load;
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->BeginStatsTimer();
}

namespace
{
// Once the splash has shown its logos, the first scene may come in: the
// splash holds at the start of its fade-out while the load runs, then fades
// out over the scene.
void TendFirstSceneBehindSplash()
{
    EntryState& s = State();
    if (!s.firstSceneLoad || !SplashSequenceIsFading())
        return;
    // Runs over several frames. The first time the splash reports fading, the scene is let in, the
    // fade-out is begun and its clock is stopped. Later frames return early while the load is
    // unfinished. When it is done, the code below releases it and lets the clock run. A load
    // already finished at the first check goes straight to the release.
    if (!s.firstSceneLoad->IsDone())
    {
        // Let in once: the fade-out then holds until the load is done.
        if (s.firstSceneLoad->GetAllowSceneActivation())
            return;
        s.firstSceneLoad->SetAllowSceneActivation(true);
        SplashSequenceBeginFadeOut();
        SplashSequenceHoldClock(true);
        return;
    }
    // Clearing the pointer after the release stops later frames, and PlayerShutdown, from
    // releasing the load a second time.
    s.firstSceneLoad->Release();
    s.firstSceneLoad = nullptr;
    SplashSequenceHoldClock(false);
}
} // namespace

// ---------------------------------------------------------------- frames

void PlayerLoopOnce(bool batchMode)
{
    // Counted before the loop runs, so during the first frame GetEngineFrameCount already returns
    // 1.
    ++State().frames;
    SetBatchMode(batchMode);
    SetRenderingEnabled(!batchMode);
    // Set anew each frame before the loop, so that a frame the host does not want drawn can still
    // be simulated.
    GetPlayerFrameFlags().drawSkipped = plat::HostWantsFrameDrawn() ? 0 : 1;
    PlayerLoop();
    TendFirstSceneBehindSplash();

    // Exit and quit requests are looked at only after the whole frame, so a script that asks to
    // leave does not have the engine torn down beneath it. The manager is fetched here because it
    // may be absent.
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;
    // An exit request takes precedence over a quit request. Both shut the engine down first; the
    // exit then runs the shell's quit handler, while the quit only stops the display link so that
    // no more frames arrive.
    if (input->GetExitRequested())
    {
        PlayerShutdown();
        ShellRunQuitHandler();
    }
    else if (input->GetQuitRequested())
    {
        PlayerShutdown();
        ShellDestroyDisplayLink();
    }
}

extern "C" void EngineRunFrame()
{
    PlayerLoopOnce(false);
}

// Blocks until the device has finished its submitted commands, and does nothing without a device.
extern "C" void EngineWaitForRendering()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishCommands();
}

extern "C" void EngineFrameInput()
{
    // The pause test comes first, so the splash sequence does not advance while the player is
    // paused. While the splash update returns false, sensors and touches are not updated either.
    if (GetPlayerPauseState() != 0 || !SplashSequenceUpdate())
        return;
    EntryState& s = State();
    // Done once, on the first frame that gets past the checks above, before the tracker's regular
    // update.
    if (!s.firstInputFrame)
    {
        TouchTrackerFirstFrame();
        s.firstInputFrame = true;
    }
    ShellSensorsUpdate();
    TouchTrackerUpdateFrame();
}

extern "C" void EngineBeforeRepaint()
{
    // A keyboard requested by script code comes up here, between frames.
    ShowKeyboardIfRequested();
}

// ---------------------------------------------------------------- pause and focus

void CheckPauseCalledOnMainThread()
{
    // Only warns; the pause call goes ahead on whichever thread it came from.
    if (!CurrentThreadIsMainThread())
        std::printf("Warning: Calling OrvexPause functions should be done on the main thread!\n");
}

extern "C" void OrvexPause(int paused)
{
    CheckPauseCalledOnMainThread();
    EntryState& s = State();
    if (!s.pauseMessageSuppressed)
        SendPauseMessage(paused == 1);
    // The suppression covers a single call. The next pause or resume sends its message again
    // unless it was prepared too.
    s.pauseMessageSuppressed = false;
    // State 2 is what EngineIsPausedByApplication tests for, and 0 means running. The message is
    // sent before the state changes, so on a pause the scripts still run in the old state.
    SetPlayerPauseState(paused != 0 ? 2 : 0, true);
    // Preferences are written at this point because iOS may end a suspended application without
    // any further notice.
    SyncPlayerPrefs();
}

extern "C" bool EngineIsPausedByApplication()
{
    return GetPlayerPauseState() == 2;
}

// Lets scripts hear of a pause while frames still run. This call sets the flags, the next
// ProcessDeferredPlatformEvents sends the message with true, and the OrvexPause that follows
// changes the state without a second message. Nothing happens if the player is already paused or a
// resume message is still waiting.
extern "C" void EnginePrepareForPause()
{
    CheckPauseCalledOnMainThread();
    if (GetPlayerPauseState() == 2)
        return;
    EntryState& s = State();
    if (!s.deferredResume)
    {
        s.pauseMessageSuppressed = true;
        s.deferredPause = 1;
    }
}

// The mirror of EnginePrepareForPause: it acts only while the player is paused by the application
// and no pause message is waiting. The resume message goes out with the next deferred events.
extern "C" void EnginePrepareForResume()
{
    CheckPauseCalledOnMainThread();
    if (GetPlayerPauseState() != 2)
        return;
    EntryState& s = State();
    if (!s.deferredPause)
    {
        s.pauseMessageSuppressed = true;
        s.deferredResume = 1;
    }
}

extern "C" void EngineNotifyFocusChanged(int focused)
{
    SendApplicationFocus(focused != 0);
}

extern "C" void EngineNotifyLowMemory()
{
    HandleLowMemory();
}

extern "C" int EngineAppInBackgroundBehavior()
{
    return ReadEnginePlayerSettings().appInBackgroundBehavior;
}

// A requested rate is capped at 60, and anything not above zero gives 30. So 120 returns 60, 45
// returns 45 and -1 returns 30.
extern "C" int EngineTargetFrameRate()
{
    int rate = GetTargetFrameRate();
    if (rate > 0)
        return rate > 60 ? 60 : rate;
    return 30;
}

extern "C" void EngineInstallLogHandler(EngineLogHandler handler)
{
    // Stored before the hook is set, so that the first text to reach LogHandlerHook finds the
    // handler. Passing null clears both and ends the forwarding.
    State().logHandler = handler;
    SetConsolePrintHook(handler ? &LogHandlerHook : nullptr, nullptr);
}

// Null is stored as an empty entry, so it still counts in GetQueuedLocalNotificationCount.
extern "C" void EngineQueueLocalNotification(const char* notification)
{
    State().localNotifications.push_back(notification ? notification : "");
}

int64_t GetEngineFrameCount()
{
    return State().frames;
}

int GetQueuedLocalNotificationCount()
{
    return int(State().localNotifications.size());
}

// ---------------------------------------------------------------- shut-down

extern "C" void PlayerShutdown()
{
    if (State().shutDown)
        return;
    // Set before the work begins, so that a call arriving during the shut-down returns at once
    // instead of starting a second one.
    State().shutDown = true;
    // A quit while the splash still holds the first scene's load.
    if (AsyncOperation*& load = State().firstSceneLoad)
    {
        load->Release();
        load = nullptr;
    }
    // The order matters from here on: the engine goes down while the graphics device still exists,
    // then the shell's display surfaces, then the device itself, and the final cleanup runs last.
    UnmountAssetCatalogFileSystem();
    UnregisterCrashReportContext();
    ShutdownPlayerEngine(true);
    ShellDestroyDisplaySurfaces();
    DestroyGfxDevice();
    PlayerFinalCleanup();
}

// An engine that is already down agrees to quit at once; otherwise PlayerRequestQuit decides.
extern "C" bool EngineRequestQuit()
{
    if (State().shutDown)
        return true;
    return PlayerRequestQuit(false);
}

// ---------------------------------------------------------------- platform events

void ProcessDeferredPlatformEvents()
{
    EntryState& s = State();
    // Scripts hear that the displays changed; before the scripts run the
    // flag is only consumed.
    if (s.displaysUpdated && IsScriptingRuntimeInitialized())
        if (ScriptingMethodPtr method = GetCoreModuleClassHandles().display_FireDisplaysUpdated)
        {
            ManagedCall call(method);
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception);
        }
    s.displaysUpdated = 0;
    // Each flag is cleared before its message goes out, so a request made by a script during the
    // message is kept for later. If both flags are set, scripts hear the pause first and then the
    // resume.
    if (s.deferredPause)
    {
        s.deferredPause = 0;
        SendPauseMessage(true);
    }
    if (s.deferredResume)
    {
        s.deferredResume = 0;
        SendPauseMessage(false);
    }
}

void NotifyDisplaysUpdated()
{
    State().displaysUpdated = 1;
}

// Sets only the message flag. Unlike EnginePrepareForPause it does not suppress the message of the
// next OrvexPause, and it does not look at the current state.
void RequestDeferredPauseMessage()
{
    State().deferredPause = 1;
}

void RequestDeferredResumeMessage()
{
    State().deferredResume = 1;
}

bool IsDeferredPauseMessagePending()
{
    return State().deferredPause != 0;
}

bool IsDeferredResumeMessagePending()
{
    return State().deferredResume != 0;
}

EngineEntryPointState GetEngineEntryPointState()
{
    const EntryState& s = State();
    // The values are matched to the result's fields by position, so their order has to follow the
    // declaration of EngineEntryPointState.
    return {s.pauseMessageSuppressed, s.deferredPause != 0, s.deferredResume != 0, s.displaysUpdated != 0,
            s.firstInputFrame};
}

// ---------------------------------------------------------------- screen and API list

extern "C" int EngineListAllowedRenderingAPIs(int capacity, int* outCodes)
{
    // At most three codes are read from the build. The shell's capacity is applied separately,
    // when the list is filtered into its buffer.
    int32_t apis[3];
    int count = ReadBuildGraphicsApis(apis, 3);
    return ListAllowedRenderingApis(apis, count, capacity, outCodes);
}

// The default step bodies the engine core installs into the frame step table.
// Each keeps the condition its position asks for (play mode, rendering
// enabled, batch mode, presentation status); work owned by another subsystem
// goes through that subsystem's registered service.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/time/CommandLine.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/player/input/InputEvent.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/rendering/FrameRendering.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/time/TimeManager.h"

namespace
{
// Carries the GUI input flag from step 55 to step 109 of the same frame, where a change between
// the two is detected.
bool s_GUIInputFlagAtStep55 = false;

const FrameStepServices& Services()
{
    return GetFrameStepServices();
}

template <typename... Args> void CallService(void (*fn)(Args...), Args... args)
{
    // A service nobody registered makes its step do nothing. Args is deduced from both the pointer
    // and the arguments, so the argument types must match the service's parameters exactly.
    if (fn)
        fn(args...);
}

// Presentation status: 1 normal, 0 the device does not present on its own.
int PresentationStatus()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device the answer is 1, so the steps that act on status 0 stay idle.
    return device ? device->IsRenderingAllowed() : 1;
}

bool DeviceIsValid()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Here a missing device counts as not valid, the opposite default to PresentationStatus.
    return device && device->IsValidState();
}

void PlayerLoopUpdateTime()
{
    const FrameStepServices& s = Services();
    // Sorting needs both callbacks: one to ask whether the order is stale and one to restore it.
    if (s.camerasNeedSorting && s.camerasNeedSorting() && s.sortCameras)
        s.sortCameras();
    // This is the first step of the frame, so the steps after it work with the updated time.
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void PlayerLoopApplyAsyncUploadSettings()
{
    GfxDevice* device = GetGfxDevicePtr();
    QualitySettings* quality = GetQualitySettingsIfLoaded();
    if (device && quality)
    {
        // Read from the current level every frame, so a change of quality level reaches the device
        // on the next pass without any notification.
        const QualitySetting& level = quality->GetCurrent();
        device->SetAsyncUploadSettings(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, 0);
        // The streamed texture uploads of this frame, within the level's slice.
        device->AsyncResourceUpload(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, TextureID());
    }
}

// These three hold their places in the step table with a body that does nothing; RunSteps would
// skip a null field with the same effect.
void PlayerLoopEmptyStep1() {}
void PlayerLoopEmptyStep2() {}
void PlayerLoopEmptyFixedStep() {}

void PlayerLoopRunMainThreadCallbacks()
{
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->RunMainThreadTasks();
}

void PlayerLoopUpdateMouseInWindow()
{
    // There is no window to test the cursor against in batch mode.
    if (IsBatchMode())
        return;
    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (input == nullptr || screen == nullptr)
        return;
    const Vector2f& p = input->GetMousePosition();
    // All four edges count as inside: in a window 800 wide, x = 0 and x = 800 both pass and x =
    // 801 does not.
    screen->SetCursorInsideWindow(p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(screen->GetWidth()) &&
                                  p.y <= static_cast<float>(screen->GetHeight()));
}

void PlayerLoopCheckDeviceBeforeFrame()
{
    // A frame left unpresented by the previous loop is presented now.
    if (!IsBatchMode() && GetGfxDevicePtr() && PresentationStatus() == 0 && GetPlayerFrameFlags().frameRendered)
        PresentRenderedFrameWithHooks();
}

void PlayerLoopCheckDeviceState()
{
    // Counterpart of PlayerLoopDeviceEndOfFrame. With status 0 the previous frame may be presented
    // only in the step just before this one, so its statistics are reset here and not at the end
    // of the loop.
    if (GfxDevice* device = GetGfxDevicePtr(); device && PresentationStatus() == 0)
        device->ResetFrameStats();
}

void PlayerLoopDeliverPluginMessages()
{
    CallService(Services().deliverPluginMessages);
}

void PlayerLoopUpdatePreloading()
{
    CallService(Services().updatePreloading);
}

void PlayerLoopRenderBookkeeping()
{
    if (IsRenderingEnabled())
        CallService(Services().rendererFrameBookkeeping);
}

void PlayerLoopReleaseTemporaryTextures()
{
    ReleaseUnusedTemporaryRenderTextures();
}

void PlayerLoopUpdateInputAxes()
{
    // Outside play mode the axes keep the values they had.
    if (IsInPlayModeThisFrame())
        if (InputManager* input = GetInputManagerPtr())
            input->UpdateAxes();
}

void PlayerLoopDelayedCallsStartOfFrame()
{
    // Every delayed-call pass hands over the clocks first, so that Update judges due times by the
    // current time and not by that of an earlier pass.
    SyncDelayedCallClocks();
    GetDelayedCallManager().Update(kDelayedCallExtraPass);
}

void PlayerLoopProcessPlatformEvents()
{
    CallService(Services().processPlatformEvents);
}

void PlayerLoopFixedUpdateScripts()
{
    if (IsInPlayModeThisFrame())
        GetFixedBehaviourManager().Update();
}

void PlayerLoopDelayedCallsAfterFixedUpdate()
{
    // Runs once per fixed step, possibly several times a frame, so the clocks are handed over
    // again each time.
    if (IsInPlayModeThisFrame())
    {
        SyncDelayedCallClocks();
        GetDelayedCallManager().Update(kDelayedCallFixedClock);
    }
}

void PlayerLoopExecuteSynchronizationContext()
{
    CallService(Services().executeSynchronizationContextTasks);
}

void PlayerLoopRememberGUIInputFlag()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager false is remembered, so a stale value from an earlier frame cannot
    // survive.
    s_GUIInputFlagAtStep55 = input && input->GetGUIInputFlag();
}

void PlayerLoopSendMouseEvents()
{
    BuildSettings* build = GetBuildSettingsIfLoaded();
    // Sent only when the build settings are loaded and say that scripts use mouse events. The cast
    // gives CallService the exact parameter type to deduce.
    if (IsInPlayModeThisFrame() && build && build->usesOnMouseEvents)
        CallService(Services().doSendMouseEvents, int32_t(1));
}

void PlayerLoopUpdateScripts()
{
    // Unlike the fixed update, this has no play-mode test of its own; the late update is the same.
    GetBehaviourManager().Update();
}

void PlayerLoopDelayedCallsAfterUpdate()
{
    SyncDelayedCallClocks();
    // First of two passes over the frame clock. The second, after the late stages, gives calls
    // queued in between a chance to run in the same frame.
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
}

void PlayerLoopUpdateNetworkManager()
{
    if (IsInPlayModeThisFrame())
        CallService(Services().updateNetworkManager);
}

void PlayerLoopUpdateMasterServer()
{
    if (IsInPlayModeThisFrame())
        CallService(Services().updateMasterServer);
}

void PlayerLoopLateUpdateScripts()
{
    GetLateBehaviourManager().Update();
}

void PlayerLoopBeforeRender()
{
    // Runs the four before-render hooks; the last of them is InvokeOnBeforeRender, installed at
    // the end of this table.
    PlayerBeforeRenderStage();
}

void PlayerLoopDelayedCallsAfterLateStages()
{
    SyncDelayedCallClocks();
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
}

void PlayerLoopRenderCanvases()
{
    PlayerCanvasStage();
}

void PlayerLoopUpdateProceduralMaterials()
{
    CallService(Services().updateProceduralMaterials);
}

void PlayerLoopUpdateTextures()
{
    // Texture updates need a device in a valid state, which also rules out having no device.
    if (IsRenderingEnabled() && DeviceIsValid())
        CallService(Services().updateTextures);
}

void PlayerLoopPrepareSceneForRender()
{
    CallService(Services().prepareSceneForRender);
}

void PlayerLoopSendPluginMessages()
{
    CallService(Services().sendPluginMessages);
}

void PlayerLoopCanvasAfterScripts()
{
    // Hook D runs before hook C. Hooks A and B have already run in PlayerCanvasStage, at the
    // earlier canvas step.
    if (FrameStepFunction d = gFrameSteps.canvasHookD)
        d();
    if (FrameStepFunction c = gFrameSteps.canvasHookC)
        c();
}

void PlayerLoopRender()
{
    // A frame whose end some script waits for (to read its pixels back, as a
    // screenshot does) is drawn even when the host would skip it.
    PlayerFrameFlags& flags = GetPlayerFrameFlags();
    // The flag is cleared for the rest of the frame, so PlayerLoopPresent sees it too and does not
    // hold back the frame drawn here.
    if (flags.drawSkipped && GetDelayedCallManager().HasQueuedCallsFor(kDelayedCallEndOfFrame))
        flags.drawSkipped = 0;
    // In batch mode, without a device or with rendering disabled, a frame not marked as skipped
    // takes neither branch.
    if (IsRenderingEnabled() && !IsBatchMode() && !flags.drawSkipped && GetGfxDevicePtr())
        RenderPlayerFrame(false);
    else if (flags.drawSkipped)
        // What this frame handed its cameras (the world and camera canvases'
        // batches) was for this frame alone: a camera empties its list when it
        // renders, so a skipped frame empties them here, or the next drawn
        // frame would draw every skipped frame's batches over one another.
        ClearEveryCameraIntermediateRenderers();
}

void PlayerLoopBatchModeRenderUpdate()
{
    // The batch-mode alternative to PlayerLoopRender: the two test IsBatchMode in opposite ways,
    // so at most one of them does its work in a frame.
    if (IsRenderingEnabled() && IsBatchMode())
        CallService(Services().batchModeLightingUpdate);
}

void PlayerLoopEndOfFrame()
{
    // Does not look at drawSkipped, so scripts waiting for the end of the frame are resumed even
    // when nothing was drawn.
    if (IsRenderingEnabled())
        PlayerEndOfFrameStage(true);
}

void PlayerLoopPresent()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!IsRenderingEnabled() || IsBatchMode() || GetPlayerFrameFlags().drawSkipped || device == nullptr)
        return;
    // The status is taken before EndFrame, so the presentation below acts on the state the frame
    // was drawn under. An open device frame has to be closed before it is presented.
    const int status = PresentationStatus();
    if (device->IsInsideFrame())
        device->EndFrame();
    PresentRenderedFrameIfRequested(status);
}

void PlayerLoopPostRenderCleanup()
{
    CallService(Services().rendererPostFrameCleanup);
}

void PlayerLoopAfterEndOfFrameHook()
{
    if (IsRenderingEnabled())
        if (FrameStepFunction hook = gFrameSteps.afterEndOfFrameHook)
            hook();
}

void PlayerLoopUpdateScreenManager()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // When Update reports true, the frame just drawn is marked as not rendered, which keeps the
    // check before the next frame from presenting it. A new presentation is requested instead.
    if (screen && screen->Update())
    {
        PlayerFrameFlags& flags = GetPlayerFrameFlags();
        flags.frameRendered = 0;
        flags.presentRequested = 1;
    }
}

void PlayerLoopClearInputFrameState()
{
    // Placed after the script updates, so that every script of the frame can see the keys that
    // went down or up in it.
    if (InputManager* input = GetInputManagerPtr())
        input->ClearFrameState();
}

void PlayerLoopClearInputEvents()
{
    // Events left unread are dropped here and do not reach the next frame's GUI.
    GetGUIEventQueue().Clear();
}

void PlayerLoopApplyShaderChanges()
{
    CallService(Services().applyShaderChanges);
}

void PlayerLoopResetInputIfGUIFlagRaised()
{
    InputManager* input = GetInputManagerPtr();
    // Resets only on a change from lowered at step 55 to raised now. A flag already up at step 55
    // causes no reset, so holding it up does not wipe the axes every frame.
    if (input && input->GetGUIInputFlag() && !s_GUIInputFlagAtStep55)
        input->ResetInputAxes();
}

void PlayerLoopAllocatorFrameMaintenance()
{
    // Every frame ages job memory, drawn or not: what a frame's jobs took is
    // given back within four frames whatever the host draws.
    MemoryManagerInstance().FrameMaintenance(false);
}

void PlayerLoopDeviceEndOfFrame()
{
    // The status 1 case of the reset in PlayerLoopCheckDeviceState; testing for different values
    // keeps a frame with a steady status from being reset twice.
    if (GfxDevice* device = GetGfxDevicePtr(); device && PresentationStatus() == 1)
        device->ResetFrameStats();
}

void InvokeOnBeforeRender()
{
    CallService(Services().invokeOnBeforeRender);
}
} // namespace

void InstallDefaultFrameSteps()
{
    // Only the fields named here are written. Steps owned by other subsystems, such as physics or
    // audio, keep what they hold, while anything set earlier in a field listed here is replaced.
    FrameStepTable& t = gFrameSteps;
    t.updateTime = PlayerLoopUpdateTime;
    t.applyAsyncUploadSettings = PlayerLoopApplyAsyncUploadSettings;
    t.emptyStep1 = PlayerLoopEmptyStep1;
    t.runMainThreadCallbacks = PlayerLoopRunMainThreadCallbacks;
    t.updateMouseInWindow = PlayerLoopUpdateMouseInWindow;
    t.emptyStep2 = PlayerLoopEmptyStep2;
    t.checkDeviceBeforeFrame = PlayerLoopCheckDeviceBeforeFrame;
    t.checkDeviceState = PlayerLoopCheckDeviceState;
    t.deliverPluginMessages = PlayerLoopDeliverPluginMessages;
    t.updatePreloading = PlayerLoopUpdatePreloading;
    t.renderBookkeeping = PlayerLoopRenderBookkeeping;
    t.releaseTemporaryTextures = PlayerLoopReleaseTemporaryTextures;
    t.updateInputAxes = PlayerLoopUpdateInputAxes;
    t.delayedCallsStartOfFrame = PlayerLoopDelayedCallsStartOfFrame;
    t.processPlatformEvents = PlayerLoopProcessPlatformEvents;
    t.emptyFixedStep = PlayerLoopEmptyFixedStep;
    t.fixedUpdateScripts = PlayerLoopFixedUpdateScripts;
    t.delayedCallsAfterFixedUpdate = PlayerLoopDelayedCallsAfterFixedUpdate;
    t.executeSynchronizationContext = PlayerLoopExecuteSynchronizationContext;
    t.rememberGUIInputFlag = PlayerLoopRememberGUIInputFlag;
    t.sendMouseEvents = PlayerLoopSendMouseEvents;
    t.updateScripts = PlayerLoopUpdateScripts;
    t.delayedCallsAfterUpdate = PlayerLoopDelayedCallsAfterUpdate;
    t.updateNetworkManager = PlayerLoopUpdateNetworkManager;
    t.updateMasterServer = PlayerLoopUpdateMasterServer;
    t.lateUpdateScripts = PlayerLoopLateUpdateScripts;
    t.beforeRender = PlayerLoopBeforeRender;
    t.renderCanvases = PlayerLoopRenderCanvases;
    t.delayedCallsAfterLateStages = PlayerLoopDelayedCallsAfterLateStages;
    t.updateProceduralMaterials = PlayerLoopUpdateProceduralMaterials;
    t.updateTextures = PlayerLoopUpdateTextures;
    t.prepareSceneForRender = PlayerLoopPrepareSceneForRender;
    t.sendPluginMessages = PlayerLoopSendPluginMessages;
    t.canvasAfterScripts = PlayerLoopCanvasAfterScripts;
    t.render = PlayerLoopRender;
    t.batchModeRenderUpdate = PlayerLoopBatchModeRenderUpdate;
    t.endOfFrame = PlayerLoopEndOfFrame;
    t.present = PlayerLoopPresent;
    t.postRenderCleanup = PlayerLoopPostRenderCleanup;
    t.callAfterEndOfFrameHook = PlayerLoopAfterEndOfFrameHook;
    t.updateScreenManager = PlayerLoopUpdateScreenManager;
    t.clearInputFrameState = PlayerLoopClearInputFrameState;
    t.clearInputEvents = PlayerLoopClearInputEvents;
    t.applyShaderChanges = PlayerLoopApplyShaderChanges;
    t.resetInputIfGUIFlagRaised = PlayerLoopResetInputIfGUIFlagRaised;
    t.allocatorFrameMaintenance = PlayerLoopAllocatorFrameMaintenance;
    t.deviceEndOfFrame = PlayerLoopDeviceEndOfFrame;
    // Not a numbered step: PlayerBeforeRenderStage calls it as the last of its four hooks.
    t.beforeRenderHook4 = InvokeOnBeforeRender;
}

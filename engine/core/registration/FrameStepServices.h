#pragma once
// Work that default frame steps hand to the subsystem that owns it: the step
// keeps its position and condition (rendering enabled, batch mode, play mode),
// the owner registers the body when it starts. A service nobody registered is
// skipped, like an empty step.
#include <cstdint>

struct FrameStepServices
{
    // Cameras and rendering.
    bool (*camerasNeedSorting)() = nullptr;
    void (*sortCameras)() = nullptr;
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderOnscreenCameras)(int32_t displayIndex) = nullptr;
    // Whether any camera renders to a display; without one the frame is
    // cleared to the player's background colour.
    bool (*hasOnscreenCameras)() = nullptr;
    void (*rendererFrameBookkeeping)() = nullptr;
    void (*rendererPostFrameCleanup)() = nullptr;
    void (*prepareSceneForRender)() = nullptr;
    void (*batchModeLightingUpdate)() = nullptr;
    void (*updateTextures)() = nullptr;
    void (*updateProceduralMaterials)() = nullptr;
    void (*applyShaderChanges)() = nullptr;
    // Loading.
    void (*updatePreloading)() = nullptr;
    // Platform glue: deferred pause/focus/display events and the native
    // plug-in message queue.
    void (*processPlatformEvents)() = nullptr;
    void (*deliverPluginMessages)() = nullptr;
    void (*sendPluginMessages)() = nullptr;
    // Legacy networking managers' per-frame updates.
    void (*updateNetworkManager)() = nullptr;
    void (*updateMasterServer)() = nullptr;
    // Managed static methods the default steps invoke.
    void (*executeSynchronizationContextTasks)() = nullptr; // OrvexSynchronizationContext.ExecuteTasks
    void (*doSendMouseEvents)(int32_t mode) = nullptr;      // SendMouseEvents.DoSendMouseEvents
    void (*invokeOnBeforeRender)() = nullptr;               // Application.InvokeOnBeforeRender
    // Splash-screen overlay: finished? and draw.
    bool (*splashSequenceFinished)() = nullptr;
    void (*splashSequenceDraw)() = nullptr;
    // Per-display query of the display list (the shell's display count and
    // which displays are active); without it display 0 alone is rendered.
    int32_t (*displayCount)() = nullptr;
    bool (*isDisplayActive)(int32_t displayIndex) = nullptr;
};

FrameStepServices& GetFrameStepServices();

// The platform glue's deferred events; same as setting processPlatformEvents.
void SetPlatformEventsHandler(void (*handler)());

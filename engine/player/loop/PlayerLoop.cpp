#include "engine/player/loop/PlayerLoop.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/Object.h"
#include "engine/player/time/TimeManager.h"

namespace
{
PlayerFrameFlags s_FrameFlags;
uint8_t s_InsideLoop = 0;
uint8_t s_PlayingThisFrame = 0;

typedef FrameStepFunction FrameStepTable::*StepField;

// The call order. A field is read right before its call, so a step may fill
// or clear a later step of the same frame.
constexpr StepField kPreFrameSteps[] = {
    &FrameStepTable::updateTime,               // 1
    &FrameStepTable::applyAsyncUploadSettings, // 2
    &FrameStepTable::preFrameSlot3,            // 3
    &FrameStepTable::preFrameSlot2,            // 4
    &FrameStepTable::preFrameSlot4,            // 5
    &FrameStepTable::preFrameSlot5,            // 6
    &FrameStepTable::preFrameSlot6,            // 7
    &FrameStepTable::emptyStep1,               // 8
    &FrameStepTable::analyticsSessionUpdate,   // 9
    &FrameStepTable::cloudWebServicesUpdate,   // 10
    &FrameStepTable::preFrameSlot11,           // 11
    &FrameStepTable::webRequestsUpdate,        // 12
    &FrameStepTable::runMainThreadCallbacks,   // 13
    &FrameStepTable::updateMouseInWindow,      // 14
    &FrameStepTable::preFrameSlot15,           // 15
    &FrameStepTable::emptyStep2,               // 16
    &FrameStepTable::checkDeviceBeforeFrame,   // 17
    &FrameStepTable::checkDeviceState,         // 18
    &FrameStepTable::deliverPluginMessages,    // 19
    &FrameStepTable::preFrameSlot20,           // 20
    &FrameStepTable::updatePreloading,         // 21
    &FrameStepTable::renderBookkeeping,        // 22
    &FrameStepTable::releaseTemporaryTextures, // 23
    &FrameStepTable::preFrameSlot24,           // 24
    &FrameStepTable::canvasUpdateEarly,        // 25
    &FrameStepTable::updateInputAxes,          // 26
    &FrameStepTable::preFrameSlot27,           // 27
    &FrameStepTable::preFrameSlot28,           // 28
    &FrameStepTable::preFrameSlot37,           // 29
    &FrameStepTable::delayedCallsStartOfFrame, // 30
    &FrameStepTable::preFrameSlot30,           // 31
    &FrameStepTable::processPlatformEvents,    // 32
    &FrameStepTable::preFrameSlot32,           // 33
    &FrameStepTable::directorPreFrame,         // 34
    &FrameStepTable::physicsPreSimulation,     // 35
    &FrameStepTable::preFrameSlot35,           // 36
    &FrameStepTable::spriteAtlasUpdate,        // 37
    &FrameStepTable::preFrameSlot38,           // 38
};

constexpr StepField kFixedSteps[] = {
    &FrameStepTable::emptyFixedStep,                // 39
    &FrameStepTable::fixedSlot52,                   // 40
    &FrameStepTable::directorFixedPrepare,          // 41
    &FrameStepTable::audioFixedUpdate,              // 42
    &FrameStepTable::fixedUpdateScripts,            // 43
    &FrameStepTable::directorStage0,                // 44
    &FrameStepTable::fixedSlot44,                   // 45
    &FrameStepTable::fixedSlot45,                   // 46
    &FrameStepTable::physicsSimulate,               // 47
    &FrameStepTable::physics2DSimulate,             // 48
    &FrameStepTable::directorStage1,                // 49
    &FrameStepTable::delayedCallsAfterFixedUpdate,  // 50
    &FrameStepTable::executeSynchronizationContext, // 51
    &FrameStepTable::fixedSlot51,                   // 52
};

constexpr StepField kPostFixedSteps[] = {
    &FrameStepTable::physicsPostSimulation,       // 53
    &FrameStepTable::physics2DPostSimulation,     // 54
    &FrameStepTable::rememberGUIInputFlag,        // 55
    &FrameStepTable::immediateGUIUpdate,          // 56
    &FrameStepTable::postSlot61,                  // 57
    &FrameStepTable::sendMouseEvents,             // 58
    &FrameStepTable::postSlot58,                  // 59
    &FrameStepTable::windZoneUpdate,              // 60
    &FrameStepTable::postSlot60,                  // 61
    &FrameStepTable::updateScripts,               // 62
    &FrameStepTable::directorStage2,              // 63
    &FrameStepTable::delayedCallsAfterUpdate,     // 64
    &FrameStepTable::postSlot65,                  // 65
    &FrameStepTable::directorStage3,              // 66
    &FrameStepTable::postSlot67,                  // 67
    &FrameStepTable::directorStage4,              // 68
    &FrameStepTable::directorUpdate,              // 69
    &FrameStepTable::updateNetworkManager,        // 70
    &FrameStepTable::updateMasterServer,          // 71
    &FrameStepTable::postSlot72,                  // 72
    &FrameStepTable::gfxDeviceFrameStep,          // 73
    &FrameStepTable::particleUpdateFirstHalf,     // 74
    &FrameStepTable::lateUpdateScripts,           // 75
    &FrameStepTable::beforeRender,                // 76
    &FrameStepTable::directorLateStages,          // 77
    &FrameStepTable::delayedCallsAfterLateStages, // 78
    &FrameStepTable::postSlot114,                 // 79
    &FrameStepTable::canvasUpdateLate,            // 80
    &FrameStepTable::renderCanvases,              // 81
    &FrameStepTable::audioUpdate,                 // 82
    &FrameStepTable::postSlot83,                  // 83
    &FrameStepTable::particleUpdateSecondHalf,    // 84
    &FrameStepTable::updateProceduralMaterials,   // 85
    &FrameStepTable::updateTextures,              // 86
    &FrameStepTable::prepareSceneForRender,       // 87
    &FrameStepTable::globalIlluminationUpdate,    // 88
    &FrameStepTable::postSlot89,                  // 89
    &FrameStepTable::sendPluginMessages,          // 90
    &FrameStepTable::sortingGroupUpdate,          // 91
    &FrameStepTable::audioLateUpdate,             // 92
    &FrameStepTable::postSlot80,                  // 93
    &FrameStepTable::directorStage6,              // 94
    &FrameStepTable::postSlot94,                  // 95
    &FrameStepTable::canvasAfterScripts,          // 96
    &FrameStepTable::postSlot115,                 // 97
    &FrameStepTable::render,                      // 98
    &FrameStepTable::batchModeRenderUpdate,       // 99
    &FrameStepTable::endOfFrame,                  // 100
    &FrameStepTable::postSlot99,                  // 101
    &FrameStepTable::present,                     // 102
    &FrameStepTable::postRenderCleanup,           // 103
    &FrameStepTable::callAfterEndOfFrameHook,     // 104
    &FrameStepTable::updateScreenManager,         // 105
    &FrameStepTable::clearInputFrameState,        // 106
    &FrameStepTable::clearInputEvents,            // 107
    &FrameStepTable::applyShaderChanges,          // 108
    &FrameStepTable::resetInputIfGUIFlagRaised,   // 109
    &FrameStepTable::postSlot108,                 // 110
    &FrameStepTable::postSlot109,                 // 111
    &FrameStepTable::allocatorFrameMaintenance,   // 112
    &FrameStepTable::processGameCenterCallbacks,  // 113
    &FrameStepTable::deviceEndOfFrame,            // 114
};

static_assert(std::size(kPreFrameSteps) == 38 && std::size(kFixedSteps) == 14 && std::size(kPostFixedSteps) == 62,
              "114 steps are called");

template <size_t N> void RunSteps(const StepField (&steps)[N])
{
    for (StepField field : steps)
        if (FrameStepFunction fn = gFrameSteps.*field)
            fn();
}

void CallHook(FrameStepFunction FrameStepTable::*field)
{
    if (FrameStepFunction fn = gFrameSteps.*field)
        fn();
}
} // namespace

PlayerFrameFlags& GetPlayerFrameFlags()
{
    return s_FrameFlags;
}

void PlayerLoop()
{
    if (s_InsideLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                    "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                    "the problem and troubleshoot it.");
        return; // the outer frame clears the guard
    }
    s_InsideLoop = 1;
    s_PlayingThisFrame = IsInPlayMode() ? 1 : 0;

    RunSteps(kPreFrameSteps);
    while (TimeManager* time = GetTimeManagerPtr())
    {
        if (!time->AdvanceFixedStep())
            break;
        RunSteps(kFixedSteps);
    }
    RunSteps(kPostFixedSteps);

    s_InsideLoop = 0;
}

bool IsInPlayModeThisFrame()
{
    return s_PlayingThisFrame != 0;
}

bool IsRenderingEnabled()
{
    return s_FrameFlags.renderingEnabled != 0;
}

void SetRenderingEnabled(bool enabled)
{
    s_FrameFlags.renderingEnabled = enabled ? 1 : 0;
}

int32_t GetTargetFrameRate()
{
    return s_FrameFlags.targetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    s_FrameFlags.targetFrameRate = rate;
}

void PlayerBeforeRenderStage()
{
    CallHook(&FrameStepTable::beforeRenderHook1);
    CallHook(&FrameStepTable::beforeRenderHook2);
    CallHook(&FrameStepTable::beforeRenderHook3);
    CallHook(&FrameStepTable::beforeRenderHook4);
}

void SyncDelayedCallClocks()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    GetDelayedCallManager().SetClocks(time->GetFixedClock().curFrameTime, time->GetFrameClock().curFrameTime,
                                      time->GetCurTime(), time->GetFrameCount());
}

void PlayerEndOfFrameStage(bool callHook)
{
    SyncDelayedCallClocks();
    GetDelayedCallManager().Update(32);
    if (callHook)
        CallHook(&FrameStepTable::endOfFrameHook);
}

void PlayerCanvasStage()
{
    CallHook(&FrameStepTable::canvasHookA);
    CallHook(&FrameStepTable::canvasHookB);
}

void ThreadSleepTenMilliseconds()
{
    ThreadSleep(0.01);
}

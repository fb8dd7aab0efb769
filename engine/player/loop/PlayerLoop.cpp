/*
 * Runs one frame of the player by walking three ordered lists of fields in the global step table.
 * The pre-frame steps run once, the fixed steps repeat for as long as the time manager grants
 * another fixed step, and the remaining steps run once after that. Play mode is sampled at the
 * start of the frame, and steps ask for that sample through IsInPlayModeThisFrame. The stage
 * functions further down are called from inside steps, to run hooks and delayed calls at their
 * place in the frame.
 */
#include "engine/player/loop/PlayerLoop.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/Object.h"
#include "engine/player/time/TimeManager.h"

namespace
{
// Shared through GetPlayerFrameFlags: steps both read and change these flags, so a change made by
// one step is seen by later ones in the same frame.
PlayerFrameFlags s_FrameFlags;
uint8_t s_InsideLoop = 0;
// Written only at the top of PlayerLoop, so every step of a frame gets the same answer even if the
// play mode changes midway.
uint8_t s_PlayingThisFrame = 0;

// A pointer to a table member, not to a function: the lists can be constants while the functions
// are looked up at call time.
typedef FrameStepFunction FrameStepTable::*StepField;

// The call order. A field is read right before its call, so a step may fill
// or clear a later step of the same frame.
constexpr StepField kPreFrameSteps[] = {
    &FrameStepTable::updateTime,               // 1
    &FrameStepTable::applyAsyncUploadSettings, // 2
    &FrameStepTable::sparePreFrameStep3,       // 3
    &FrameStepTable::sparePreFrameStep4,       // 4
    &FrameStepTable::sparePreFrameStep5,       // 5
    &FrameStepTable::sparePreFrameStep6,       // 6
    &FrameStepTable::sparePreFrameStep7,       // 7
    &FrameStepTable::emptyStep1,               // 8
    &FrameStepTable::analyticsSessionUpdate,   // 9
    &FrameStepTable::cloudWebServicesUpdate,   // 10
    &FrameStepTable::sparePreFrameStep11,      // 11
    &FrameStepTable::webRequestsUpdate,        // 12
    &FrameStepTable::runMainThreadCallbacks,   // 13
    &FrameStepTable::updateMouseInWindow,      // 14
    &FrameStepTable::sparePreFrameStep15,      // 15
    &FrameStepTable::emptyStep2,               // 16
    &FrameStepTable::checkDeviceBeforeFrame,   // 17
    &FrameStepTable::checkDeviceState,         // 18
    &FrameStepTable::deliverPluginMessages,    // 19
    &FrameStepTable::sparePreFrameStep20,      // 20
    &FrameStepTable::updatePreloading,         // 21
    &FrameStepTable::renderBookkeeping,        // 22
    &FrameStepTable::releaseTemporaryTextures, // 23
    &FrameStepTable::sparePreFrameStep24,      // 24
    &FrameStepTable::canvasUpdateEarly,        // 25
    &FrameStepTable::updateInputAxes,          // 26
    &FrameStepTable::sparePreFrameStep27,      // 27
    &FrameStepTable::sparePreFrameStep28,      // 28
    &FrameStepTable::sparePreFrameStep29,      // 29
    &FrameStepTable::delayedCallsStartOfFrame, // 30
    &FrameStepTable::sparePreFrameStep31,      // 31
    &FrameStepTable::processPlatformEvents,    // 32
    &FrameStepTable::sparePreFrameStep33,      // 33
    &FrameStepTable::directorPreFrame,         // 34
    &FrameStepTable::physicsPreSimulation,     // 35
    &FrameStepTable::sparePreFrameStep36,      // 36
    &FrameStepTable::spriteAtlasUpdate,        // 37
    &FrameStepTable::sparePreFrameStep38,      // 38
};

// Run as a group once per fixed step, so zero, one or several times a frame. Scripts come before
// the physics simulation, and delayed calls on the fixed clock come after it.
constexpr StepField kFixedSteps[] = {
    &FrameStepTable::emptyFixedStep,                // 39
    &FrameStepTable::spareFixedStep40,              // 40
    &FrameStepTable::directorFixedPrepare,          // 41
    &FrameStepTable::audioFixedUpdate,              // 42
    &FrameStepTable::fixedUpdateScripts,            // 43
    &FrameStepTable::directorStage0,                // 44
    &FrameStepTable::spareFixedStep45,              // 45
    &FrameStepTable::spareFixedStep46,              // 46
    &FrameStepTable::physicsSimulate,               // 47
    &FrameStepTable::physics2DSimulate,             // 48
    &FrameStepTable::directorStage1,                // 49
    &FrameStepTable::delayedCallsAfterFixedUpdate,  // 50
    &FrameStepTable::executeSynchronizationContext, // 51
    &FrameStepTable::spareFixedStep52,              // 52
};

// Runs once a frame, after the last fixed step. Positions matter: the input state is cleared at
// 106 and 107, after the script updates at 62 and 75, and presenting at 102 follows rendering at
// 98.
constexpr StepField kPostFixedSteps[] = {
    &FrameStepTable::physicsPostSimulation,       // 53
    &FrameStepTable::physics2DPostSimulation,     // 54
    &FrameStepTable::rememberGUIInputFlag,        // 55
    &FrameStepTable::immediateGUIUpdate,          // 56
    &FrameStepTable::sparePostFixedStep57,        // 57
    &FrameStepTable::sendMouseEvents,             // 58
    &FrameStepTable::sparePostFixedStep59,        // 59
    &FrameStepTable::windZoneUpdate,              // 60
    &FrameStepTable::sparePostFixedStep61,        // 61
    &FrameStepTable::updateScripts,               // 62
    &FrameStepTable::directorStage2,              // 63
    &FrameStepTable::delayedCallsAfterUpdate,     // 64
    &FrameStepTable::sparePostFixedStep65,        // 65
    &FrameStepTable::directorStage3,              // 66
    &FrameStepTable::sparePostFixedStep67,        // 67
    &FrameStepTable::directorStage4,              // 68
    &FrameStepTable::directorUpdate,              // 69
    &FrameStepTable::updateNetworkManager,        // 70
    &FrameStepTable::updateMasterServer,          // 71
    &FrameStepTable::sparePostFixedStep72,        // 72
    &FrameStepTable::gfxDeviceFrameStep,          // 73
    &FrameStepTable::particleUpdateFirstHalf,     // 74
    &FrameStepTable::lateUpdateScripts,           // 75
    &FrameStepTable::beforeRender,                // 76
    &FrameStepTable::directorLateStages,          // 77
    &FrameStepTable::delayedCallsAfterLateStages, // 78
    &FrameStepTable::sparePostFixedStep79,        // 79
    &FrameStepTable::canvasUpdateLate,            // 80
    &FrameStepTable::renderCanvases,              // 81
    &FrameStepTable::audioUpdate,                 // 82
    &FrameStepTable::sparePostFixedStep83,        // 83
    &FrameStepTable::particleUpdateSecondHalf,    // 84
    &FrameStepTable::updateProceduralMaterials,   // 85
    &FrameStepTable::updateTextures,              // 86
    &FrameStepTable::prepareSceneForRender,       // 87
    &FrameStepTable::globalIlluminationUpdate,    // 88
    &FrameStepTable::sparePostFixedStep89,        // 89
    &FrameStepTable::sendPluginMessages,          // 90
    &FrameStepTable::sortingGroupUpdate,          // 91
    &FrameStepTable::audioLateUpdate,             // 92
    &FrameStepTable::sparePostFixedStep93,        // 93
    &FrameStepTable::directorStage6,              // 94
    &FrameStepTable::sparePostFixedStep95,        // 95
    &FrameStepTable::canvasAfterScripts,          // 96
    &FrameStepTable::sparePostFixedStep97,        // 97
    &FrameStepTable::render,                      // 98
    &FrameStepTable::batchModeRenderUpdate,       // 99
    &FrameStepTable::endOfFrame,                  // 100
    &FrameStepTable::sparePostFixedStep101,       // 101
    &FrameStepTable::present,                     // 102
    &FrameStepTable::postRenderCleanup,           // 103
    &FrameStepTable::callAfterEndOfFrameHook,     // 104
    &FrameStepTable::updateScreenManager,         // 105
    &FrameStepTable::clearInputFrameState,        // 106
    &FrameStepTable::clearInputEvents,            // 107
    &FrameStepTable::applyShaderChanges,          // 108
    &FrameStepTable::resetInputIfGUIFlagRaised,   // 109
    &FrameStepTable::sparePostFixedStep110,       // 110
    &FrameStepTable::sparePostFixedStep111,       // 111
    &FrameStepTable::allocatorFrameMaintenance,   // 112
    &FrameStepTable::processGameCenterCallbacks,  // 113
    &FrameStepTable::deviceEndOfFrame,            // 114
};

// 38 + 14 + 62 = 114. The numbers beside the entries run on across the three lists, so adding or
// dropping an entry breaks the build until the counts and numbers are looked at again.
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
    // A step that calls PlayerLoop again would run a frame inside a frame. The inner call is
    // logged and refused, and the outer one carries on with its remaining steps.
    if (s_InsideLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                    "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                    "the problem and troubleshoot it.");
        return; // the outer frame clears the guard
    }
    s_InsideLoop = 1;
    // Sampled before the first step, because steps of all three lists depend on it.
    s_PlayingThisFrame = IsInPlayMode() ? 1 : 0;

    RunSteps(kPreFrameSteps);
    // The manager is fetched anew for each round, as a step may have changed it; without one no
    // fixed steps run. If AdvanceFixedStep answers true three times and then false, the list of 14
    // runs three times.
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
    // Between frames this still gives the answer of the last frame, and false before the first
    // one.
    return s_PlayingThisFrame != 0;
}

bool IsRenderingEnabled()
{
    // Tested by the individual steps and not by PlayerLoop, so with rendering disabled the
    // scripts, time and input steps still run.
    return s_FrameFlags.renderingEnabled != 0;
}

void SetRenderingEnabled(bool enabled)
{
    s_FrameFlags.renderingEnabled = enabled ? 1 : 0;
}

int32_t GetTargetFrameRate()
{
    // PlayerLoop does not read this value, so changing it has no effect on the steps of a frame.
    return s_FrameFlags.targetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    s_FrameFlags.targetFrameRate = rate;
}

void PlayerBeforeRenderStage()
{
    // Called in this order from the beforeRender step; empty hooks are skipped.
    CallHook(&FrameStepTable::beforeRenderHook1);
    CallHook(&FrameStepTable::beforeRenderHook2);
    CallHook(&FrameStepTable::beforeRenderHook3);
    CallHook(&FrameStepTable::beforeRenderHook4);
}

void SyncDelayedCallClocks()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delayed calls keep the clocks they were last given.
    if (time == nullptr)
        return;
    // The fixed clock's time goes first and the frame clock's second. Swapping them would make the
    // fixed and frame passes judge due times by each other's clock.
    GetDelayedCallManager().SetClocks(time->GetFixedClock().curFrameTime, time->GetFrameClock().curFrameTime,
                                      time->GetCurTime(), time->GetFrameCount());
}

void PlayerEndOfFrameStage(bool callHook)
{
    SyncDelayedCallClocks();
    // Calls waiting for the end of the frame run before the hook, so the hook sees their results.
    // Passing false for callHook runs the calls alone.
    GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    if (callHook)
        CallHook(&FrameStepTable::endOfFrameHook);
}

void PlayerCanvasStage()
{
    // The first half of the canvas hooks; D and C follow later in the frame, from the
    // canvasAfterScripts step.
    CallHook(&FrameStepTable::canvasHookA);
    CallHook(&FrameStepTable::canvasHookB);
}

void ThreadSleepTenMilliseconds()
{
    // The argument is in seconds: 0.01 is ten milliseconds.
    ThreadSleep(0.01);
}

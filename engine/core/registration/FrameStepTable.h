#pragma once
// The frame step table: one process-wide record of nullable callbacks that the
// player loop walks every frame. Modules fill their own fields when they
// initialise (and may clear them at shut-down); the loop never names a module.
//
// Fields are in declared order. Positions 0..115 are frame steps (the call
// order is the loop's, not the declaration's), 116 is unused, 117..128 are
// stage hooks called by the default step bodies and the rendering stages.
// Field names say what the step does; a field that nothing in this system
// fills is named spare<Phase>Step<N>, after the step at which the loop calls
// it. Beside each field: its position in the record and its step (the call
// order, counted from 1), which is how modules name the steps they fill.
#include <cstddef>

typedef void (*FrameStepFunction)();
typedef void (*FrameStepDisplayHook)(int displayIndex);

struct FrameStepTable
{
    // Pre-frame phase.
    FrameStepFunction updateTime;               // position 0, step 1
    FrameStepFunction applyAsyncUploadSettings; // position 1, step 2
    FrameStepFunction sparePreFrameStep4;       // position 2, step 4
    FrameStepFunction sparePreFrameStep3;       // position 3, step 3
    FrameStepFunction sparePreFrameStep5;       // position 4, step 5
    FrameStepFunction sparePreFrameStep6;       // position 5, step 6
    FrameStepFunction sparePreFrameStep7;       // position 6, step 7
    FrameStepFunction neverCalled7;             // position 7
    FrameStepFunction emptyStep1;               // position 8, step 8
    FrameStepFunction analyticsSessionUpdate;   // position 9, step 9
    FrameStepFunction cloudWebServicesUpdate;   // position 10, step 10
    FrameStepFunction sparePreFrameStep11;      // position 11, step 11
    FrameStepFunction webRequestsUpdate;        // position 12, step 12
    FrameStepFunction runMainThreadCallbacks;   // position 13, step 13
    FrameStepFunction updateMouseInWindow;      // position 14, step 14
    FrameStepFunction sparePreFrameStep15;      // position 15, step 15
    FrameStepFunction emptyStep2;               // position 16, step 16
    FrameStepFunction checkDeviceBeforeFrame;   // position 17, step 17
    FrameStepFunction checkDeviceState;         // position 18, step 18
    FrameStepFunction deliverPluginMessages;    // position 19, step 19
    FrameStepFunction sparePreFrameStep20;      // position 20, step 20
    FrameStepFunction updatePreloading;         // position 21, step 21
    FrameStepFunction renderBookkeeping;        // position 22, step 22
    FrameStepFunction releaseTemporaryTextures; // position 23, step 23
    FrameStepFunction sparePreFrameStep24;      // position 24, step 24
    FrameStepFunction canvasUpdateEarly;        // position 25, step 25
    FrameStepFunction updateInputAxes;          // position 26, step 26
    FrameStepFunction sparePreFrameStep27;      // position 27, step 27
    FrameStepFunction sparePreFrameStep28;      // position 28, step 28
    FrameStepFunction delayedCallsStartOfFrame; // position 29, step 30
    FrameStepFunction sparePreFrameStep31;      // position 30, step 31
    FrameStepFunction processPlatformEvents;    // position 31, step 32
    FrameStepFunction sparePreFrameStep33;      // position 32, step 33
    FrameStepFunction directorPreFrame;         // position 33, step 34
    FrameStepFunction physicsPreSimulation;     // position 34, step 35
    FrameStepFunction sparePreFrameStep36;      // position 35, step 36
    FrameStepFunction spriteAtlasUpdate;        // position 36, step 37
    FrameStepFunction sparePreFrameStep29;      // position 37, step 29
    FrameStepFunction sparePreFrameStep38;      // position 38, step 38
    // Fixed-update loop.
    FrameStepFunction emptyFixedStep;                // position 39, step 39
    FrameStepFunction directorFixedPrepare;          // position 40, step 41
    FrameStepFunction audioFixedUpdate;              // position 41, step 42
    FrameStepFunction fixedUpdateScripts;            // position 42, step 43
    FrameStepFunction directorStage0;                // position 43, step 44
    FrameStepFunction spareFixedStep45;              // position 44, step 45
    FrameStepFunction spareFixedStep46;              // position 45, step 46
    FrameStepFunction physicsSimulate;               // position 46, step 47
    FrameStepFunction physics2DSimulate;             // position 47, step 48
    FrameStepFunction directorStage1;                // position 48, step 49
    FrameStepFunction delayedCallsAfterFixedUpdate;  // position 49, step 50
    FrameStepFunction executeSynchronizationContext; // position 50, step 51
    FrameStepFunction spareFixedStep52;              // position 51, step 52
    FrameStepFunction spareFixedStep40;              // position 52, step 40
    // Post-fixed phase.
    FrameStepFunction physicsPostSimulation;       // position 53, step 53
    FrameStepFunction physics2DPostSimulation;     // position 54, step 54
    FrameStepFunction rememberGUIInputFlag;        // position 55, step 55
    FrameStepFunction immediateGUIUpdate;          // position 56, step 56
    FrameStepFunction sendMouseEvents;             // position 57, step 58
    FrameStepFunction sparePostFixedStep59;        // position 58, step 59
    FrameStepFunction windZoneUpdate;              // position 59, step 60
    FrameStepFunction sparePostFixedStep61;        // position 60, step 61
    FrameStepFunction sparePostFixedStep57;        // position 61, step 57
    FrameStepFunction updateScripts;               // position 62, step 62
    FrameStepFunction directorStage2;              // position 63, step 63
    FrameStepFunction delayedCallsAfterUpdate;     // position 64, step 64
    FrameStepFunction sparePostFixedStep65;        // position 65, step 65
    FrameStepFunction directorStage3;              // position 66, step 66
    FrameStepFunction sparePostFixedStep67;        // position 67, step 67
    FrameStepFunction directorStage4;              // position 68, step 68
    FrameStepFunction directorUpdate;              // position 69, step 69
    FrameStepFunction updateNetworkManager;        // position 70, step 70
    FrameStepFunction updateMasterServer;          // position 71, step 71
    FrameStepFunction sparePostFixedStep72;        // position 72, step 72
    FrameStepFunction gfxDeviceFrameStep;          // position 73, step 73
    FrameStepFunction particleUpdateFirstHalf;     // position 74, step 74
    FrameStepFunction lateUpdateScripts;           // position 75, step 75
    FrameStepFunction beforeRender;                // position 76, step 76
    FrameStepFunction canvasUpdateLate;            // position 77, step 80
    FrameStepFunction renderCanvases;              // position 78, step 81
    FrameStepFunction audioUpdate;                 // position 79, step 82
    FrameStepFunction sparePostFixedStep93;        // position 80, step 93
    FrameStepFunction directorLateStages;          // position 81, step 77
    FrameStepFunction delayedCallsAfterLateStages; // position 82, step 78
    FrameStepFunction sparePostFixedStep83;        // position 83, step 83
    FrameStepFunction particleUpdateSecondHalf;    // position 84, step 84
    FrameStepFunction updateProceduralMaterials;   // position 85, step 85
    FrameStepFunction updateTextures;              // position 86, step 86
    FrameStepFunction prepareSceneForRender;       // position 87, step 87
    FrameStepFunction globalIlluminationUpdate;    // position 88, step 88
    FrameStepFunction sparePostFixedStep89;        // position 89, step 89
    FrameStepFunction sendPluginMessages;          // position 90, step 90
    FrameStepFunction sortingGroupUpdate;          // position 91, step 91
    FrameStepFunction audioLateUpdate;             // position 92, step 92
    FrameStepFunction directorStage6;              // position 93, step 94
    FrameStepFunction sparePostFixedStep95;        // position 94, step 95
    FrameStepFunction canvasAfterScripts;          // position 95, step 96
    FrameStepFunction render;                      // position 96, step 98
    FrameStepFunction batchModeRenderUpdate;       // position 97, step 99
    FrameStepFunction endOfFrame;                  // position 98, step 100
    FrameStepFunction sparePostFixedStep101;       // position 99, step 101
    FrameStepFunction present;                     // position 100, step 102
    FrameStepFunction postRenderCleanup;           // position 101, step 103
    FrameStepFunction afterEndOfFrameHook;         // position 102 (hook, called by step 104's body)
    FrameStepFunction updateScreenManager;         // position 103, step 105
    FrameStepFunction clearInputFrameState;        // position 104, step 106
    FrameStepFunction clearInputEvents;            // position 105, step 107
    FrameStepFunction applyShaderChanges;          // position 106, step 108
    FrameStepFunction resetInputIfGUIFlagRaised;   // position 107, step 109
    FrameStepFunction sparePostFixedStep110;       // position 108, step 110
    FrameStepFunction sparePostFixedStep111;       // position 109, step 111
    FrameStepFunction allocatorFrameMaintenance;   // position 110, step 112
    FrameStepFunction processGameCenterCallbacks;  // position 111, step 113
    FrameStepFunction deviceEndOfFrame;            // position 112, step 114
    FrameStepFunction callAfterEndOfFrameHook;     // position 113, step 104
    FrameStepFunction sparePostFixedStep79;        // position 114, step 79
    FrameStepFunction sparePostFixedStep97;        // position 115, step 97
    FrameStepFunction unused116;                   // position 116
    // Stage hooks.
    FrameStepFunction canvasHookA;                  // position 117
    FrameStepFunction canvasHookB;                  // position 118
    FrameStepFunction canvasHookC;                  // position 119
    FrameStepFunction canvasHookD;                  // position 120
    FrameStepDisplayHook displayOverlayHook;        // position 121
    FrameStepDisplayHook displayGUIHook;            // position 122
    FrameStepFunction beforeRenderHook1;            // position 123
    FrameStepFunction endOfFrameHook;               // position 124
    FrameStepFunction beforeRenderHook3;            // position 125
    FrameStepFunction beforeRenderHook4;            // position 126
    FrameStepFunction beforeRenderHook2;            // position 127
    FrameStepFunction afterTemporaryTextureRelease; // position 128
};

static_assert(sizeof(FrameStepTable) == 129 * sizeof(void*), "one pointer per field, no padding");

// The one table; all null at process start.
extern FrameStepTable gFrameSteps;

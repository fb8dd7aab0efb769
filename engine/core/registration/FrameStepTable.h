#pragma once
// The frame step table: one process-wide record of nullable callbacks that the
// player loop walks every frame. Modules fill their own fields when they
// initialise (and may clear them at shut-down); the loop never names a module.
//
// Fields are in declared order. Positions 0..115 are frame steps (the call
// order is the loop's, not the declaration's), 116 is unused, 117..128 are
// stage hooks called by the default step bodies and the rendering stages.
// Field names say what the step does; positions are listed beside them.
#include <cstddef>

typedef void (*FrameStepFunction)();
typedef void (*FrameStepDisplayHook)(int displayIndex);

struct FrameStepTable
{
    // Pre-frame phase.
    FrameStepFunction updateTime;               // 0
    FrameStepFunction applyAsyncUploadSettings; // 1
    FrameStepFunction preFrameSlot2;            // 2
    FrameStepFunction preFrameSlot3;            // 3
    FrameStepFunction preFrameSlot4;            // 4
    FrameStepFunction preFrameSlot5;            // 5
    FrameStepFunction preFrameSlot6;            // 6
    FrameStepFunction neverCalled7;             // 7
    FrameStepFunction emptyStep1;               // 8
    FrameStepFunction analyticsSessionUpdate;   // 9
    FrameStepFunction cloudWebServicesUpdate;   // 10
    FrameStepFunction preFrameSlot11;           // 11
    FrameStepFunction webRequestsUpdate;        // 12
    FrameStepFunction runMainThreadCallbacks;   // 13
    FrameStepFunction updateMouseInWindow;      // 14
    FrameStepFunction preFrameSlot15;           // 15
    FrameStepFunction emptyStep2;               // 16
    FrameStepFunction checkDeviceBeforeFrame;   // 17
    FrameStepFunction checkDeviceState;         // 18
    FrameStepFunction deliverPluginMessages;    // 19
    FrameStepFunction preFrameSlot20;           // 20
    FrameStepFunction updatePreloading;         // 21
    FrameStepFunction renderBookkeeping;        // 22
    FrameStepFunction releaseTemporaryTextures; // 23
    FrameStepFunction preFrameSlot24;           // 24
    FrameStepFunction canvasUpdateEarly;        // 25
    FrameStepFunction updateInputAxes;          // 26
    FrameStepFunction preFrameSlot27;           // 27
    FrameStepFunction preFrameSlot28;           // 28
    FrameStepFunction delayedCallsStartOfFrame; // 29
    FrameStepFunction preFrameSlot30;           // 30
    FrameStepFunction processPlatformEvents;    // 31
    FrameStepFunction preFrameSlot32;           // 32
    FrameStepFunction directorPreFrame;         // 33
    FrameStepFunction physicsPreSimulation;     // 34
    FrameStepFunction preFrameSlot35;           // 35
    FrameStepFunction spriteAtlasUpdate;        // 36
    FrameStepFunction preFrameSlot37;           // 37
    FrameStepFunction preFrameSlot38;           // 38
    // Fixed-update loop.
    FrameStepFunction emptyFixedStep;                // 39
    FrameStepFunction directorFixedPrepare;          // 40
    FrameStepFunction audioFixedUpdate;              // 41
    FrameStepFunction fixedUpdateScripts;            // 42
    FrameStepFunction directorStage0;                // 43
    FrameStepFunction fixedSlot44;                   // 44
    FrameStepFunction fixedSlot45;                   // 45
    FrameStepFunction physicsSimulate;               // 46
    FrameStepFunction physics2DSimulate;             // 47
    FrameStepFunction directorStage1;                // 48
    FrameStepFunction delayedCallsAfterFixedUpdate;  // 49
    FrameStepFunction executeSynchronizationContext; // 50
    FrameStepFunction fixedSlot51;                   // 51
    FrameStepFunction fixedSlot52;                   // 52
    // Post-fixed phase.
    FrameStepFunction physicsPostSimulation;       // 53
    FrameStepFunction physics2DPostSimulation;     // 54
    FrameStepFunction rememberGUIInputFlag;        // 55
    FrameStepFunction immediateGUIUpdate;          // 56
    FrameStepFunction sendMouseEvents;             // 57
    FrameStepFunction postSlot58;                  // 58
    FrameStepFunction windZoneUpdate;              // 59
    FrameStepFunction postSlot60;                  // 60
    FrameStepFunction postSlot61;                  // 61
    FrameStepFunction updateScripts;               // 62
    FrameStepFunction directorStage2;              // 63
    FrameStepFunction delayedCallsAfterUpdate;     // 64
    FrameStepFunction postSlot65;                  // 65
    FrameStepFunction directorStage3;              // 66
    FrameStepFunction postSlot67;                  // 67
    FrameStepFunction directorStage4;              // 68
    FrameStepFunction directorUpdate;              // 69
    FrameStepFunction updateNetworkManager;        // 70
    FrameStepFunction updateMasterServer;          // 71
    FrameStepFunction postSlot72;                  // 72
    FrameStepFunction gfxDeviceFrameStep;          // 73
    FrameStepFunction particleUpdateFirstHalf;     // 74
    FrameStepFunction lateUpdateScripts;           // 75
    FrameStepFunction beforeRender;                // 76
    FrameStepFunction canvasUpdateLate;            // 77
    FrameStepFunction renderCanvases;              // 78
    FrameStepFunction audioUpdate;                 // 79
    FrameStepFunction postSlot80;                  // 80
    FrameStepFunction directorLateStages;          // 81
    FrameStepFunction delayedCallsAfterLateStages; // 82
    FrameStepFunction postSlot83;                  // 83
    FrameStepFunction particleUpdateSecondHalf;    // 84
    FrameStepFunction updateProceduralMaterials;   // 85
    FrameStepFunction updateTextures;              // 86
    FrameStepFunction prepareSceneForRender;       // 87
    FrameStepFunction globalIlluminationUpdate;    // 88
    FrameStepFunction postSlot89;                  // 89
    FrameStepFunction sendPluginMessages;          // 90
    FrameStepFunction sortingGroupUpdate;          // 91
    FrameStepFunction audioLateUpdate;             // 92
    FrameStepFunction directorStage6;              // 93
    FrameStepFunction postSlot94;                  // 94
    FrameStepFunction canvasAfterScripts;          // 95
    FrameStepFunction render;                      // 96
    FrameStepFunction batchModeRenderUpdate;       // 97
    FrameStepFunction endOfFrame;                  // 98
    FrameStepFunction postSlot99;                  // 99
    FrameStepFunction present;                     // 100
    FrameStepFunction postRenderCleanup;           // 101
    FrameStepFunction afterEndOfFrameHook;         // 102 (hook, called by step 104's body)
    FrameStepFunction updateScreenManager;         // 103
    FrameStepFunction clearInputFrameState;        // 104
    FrameStepFunction clearInputEvents;            // 105
    FrameStepFunction applyShaderChanges;          // 106
    FrameStepFunction resetInputIfGUIFlagRaised;   // 107
    FrameStepFunction postSlot108;                 // 108
    FrameStepFunction postSlot109;                 // 109
    FrameStepFunction allocatorFrameMaintenance;   // 110
    FrameStepFunction processGameCenterCallbacks;  // 111
    FrameStepFunction deviceEndOfFrame;            // 112
    FrameStepFunction callAfterEndOfFrameHook;     // 113
    FrameStepFunction postSlot114;                 // 114
    FrameStepFunction postSlot115;                 // 115
    FrameStepFunction unused116;                   // 116
    // Stage hooks.
    FrameStepFunction canvasHookA;                  // 117
    FrameStepFunction canvasHookB;                  // 118
    FrameStepFunction canvasHookC;                  // 119
    FrameStepFunction canvasHookD;                  // 120
    FrameStepDisplayHook displayOverlayHook;        // 121
    FrameStepDisplayHook displayGUIHook;            // 122
    FrameStepFunction beforeRenderHook1;            // 123
    FrameStepFunction endOfFrameHook;               // 124
    FrameStepFunction beforeRenderHook3;            // 125
    FrameStepFunction beforeRenderHook4;            // 126
    FrameStepFunction beforeRenderHook2;            // 127
    FrameStepFunction afterTemporaryTextureRelease; // 128
};

static_assert(sizeof(FrameStepTable) == 129 * sizeof(void*), "one pointer per field, no padding");

// The one table; all null at process start.
extern FrameStepTable gFrameSteps;

#pragma once
// The player loop: one engine frame walks the frame step table in its fixed
// order, with an inner fixed-update loop whose length the time manager
// decides. Modules bind their work by filling fields of the table.
#include <cstdint>

#include "engine/core/registration/FrameStepTable.h"

// Shared with frame rendering; lives for the whole process.
struct PlayerFrameFlags
{
    uint8_t presentRequested = 1; // a present is owed even with presentation status 0
    uint8_t frameRendered = 1;    // a rendered frame waits for its present
    uint8_t renderingEnabled = 1; // set before every frame by the glue
    // Set before every frame by the glue: the host wants this frame's
    // update without its drawing (no camera rendering, no present; a
    // present owed stays owed until a frame is drawn).
    uint8_t drawSkipped = 0;
    int32_t targetFrameRate = -1; // scripts' request; -1 none
};
PlayerFrameFlags& GetPlayerFrameFlags();

// One frame. A nested call (a step calling back into the loop) is reported
// and returns without running anything.
void PlayerLoop();

// Stores the default step bodies; every other field is left alone.
void InstallDefaultFrameSteps();

bool IsInPlayModeThisFrame();
bool IsRenderingEnabled();
void SetRenderingEnabled(bool enabled);
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);

// Stage bodies shared with other modules.
void PlayerBeforeRenderStage();
// Hands the time manager's clocks (fixed, scaled frame, active) and frame
// count to the delayed-call queue, which measures waits against them.
void SyncDelayedCallClocks();
void PlayerEndOfFrameStage(bool callHook);
void PlayerCanvasStage();

// The preload queue's wait.
void ThreadSleepTenMilliseconds();

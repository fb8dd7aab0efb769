#pragma once
#include <cstdint>
// The engine side of the shell's entry points that the engine itself calls:
// the frame with its batch-mode flag, the platform-events frame step, and the
// flags through which events that arrive outside a frame are delivered
// inside the next one.

// One player-loop frame, then the quit check. Rendering is on unless in batch mode.
void PlayerLoopOnce(bool batchMode);

// The platform-events frame step: the displays-changed notice, then the
// deferred pause and resume messages, each at most once.
void ProcessDeferredPlatformEvents();

void NotifyDisplaysUpdated();
void RequestDeferredPauseMessage();
void RequestDeferredResumeMessage();
bool IsDeferredPauseMessagePending();
bool IsDeferredResumeMessagePending();
// Prints a warning when called off the main thread; the caller carries on.
void CheckPauseCalledOnMainThread();

// Player-loop frames run through the shell since start.
int64_t GetEngineFrameCount();

// Local notifications received by the application, oldest first.
int GetQueuedLocalNotificationCount();

// What the shell-facing state looked like to a test: the flags above and the
// one-shot first-input-frame flag.
struct EngineEntryPointState
{
    bool pauseMessageSuppressed;
    bool deferredPause;
    bool deferredResume;
    bool displaysUpdated;
    bool firstInputFrameDone;
};
EngineEntryPointState GetEngineEntryPointState();

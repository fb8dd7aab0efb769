#pragma once
// The touch tracker: up to 128 touches followed from the view's touch
// callbacks, the several callbacks a touch may get between two frames merged
// into one state, and once per frame a snapshot of every tracked touch that
// scripts and the mouse emulation read.
#include <cstdint>

#include "engine/player/input/Touch.h"
#include "platform/uikit/Touch.h"

// The touch record is the player core's, shared with scripts.
constexpr int kMaxTrackedTouches = 128;

// Frame counter 1, every slot reset, accelerometer queue cleared.
void TouchTrackerFirstFrame();
// Every slot free with its id, phase cancelled; used and snapshot counts 0.
void TouchTrackerReset();
// Turns the touches gathered since the last frame into this frame's
// snapshot, then runs the input manager's touch step.
void TouchTrackerUpdateFrame();
// Reset, accelerometer queue cleared, orientation notifications stopped.
void TouchTrackerShutdown();

// `touches` in enumeration order and the touches currently down. Touches
// whose view is ignored are skipped; a tracked touch missing from `allTouches`
// is cancelled.
void TouchTrackerProcessTouches(const plat::ui::TouchSet& touches, const plat::ui::TouchSet& allTouches);

// ---- the snapshot
uint32_t GetTouchCount();
// False (and *out untouched) when index is not below the snapshot count.
bool GetTouch(uint32_t index, Touch* out);
// Snapshot entries that are down (not ended or cancelled) and not indirect.
int GetActiveTouchCount();
bool IsMousePresent();
bool IsMultiTouchEnabled();
// Force touch or stylus pressure; computed once.
bool IsTouchPressureSupported();
// The same question asked now: force touch on the main screen, else a
// stylus-capable tablet generation on 9.1 or later.
bool TouchPressureSupportedByDevice();

// The tracker's frame counter (the frame the next update belongs to).
uint32_t TouchTrackerFrame();

// Views whose touches are ignored (mode 0) or measured in the main view (mode 1).
void TouchTrackerSetViewMode(plat::ui::View* view, int mode);

// The per-frame step of the input manager that runs after each snapshot
// (the touch-to-mouse emulation). The player installs it; none by default.
using TouchFrameStep = void (*)();
void SetTouchFrameStep(TouchFrameStep step);

// ---- accelerometer samples (delivered from the motion queue's thread)
struct AccelerometerSample
{
    float x, y, z;
    float timeDelta;
};
constexpr int kMaxAccelerometerSamples = 120;
void EngineQueueAccelerometerSampleImpl(float x, float y, float z, double timestamp);
// This frame's samples (copied under the queue lock); returns the count.
int GetAccelerometerSamples(AccelerometerSample* out, int capacity);
void GetLastAcceleration(float out[3]);

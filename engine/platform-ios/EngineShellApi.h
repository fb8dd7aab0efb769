#pragma once
// The C functions through which the application shell starts, drives,
// pauses and stops the engine, and hands it touches. The shell calls nothing
// else of the engine; everything runs on the main thread.
#include <cstdarg>

#include "platform/uikit/Touch.h"

// The log handler the shell installs: log type, format and its arguments;
// answers non-zero when it printed the message.
typedef int (*EngineLogHandler)(int logType, const char* format, va_list args);

// Starts the engine clock (the engine's own start-up routine, called first by main).
void InitializeTimeBase();

extern "C" {
// ---- start-up, frames, shut-down
void PlayerReadBootConfigAndArguments(int argc, const char* const* argv);
// Steps that fail print their message and end the process with code 1.
void PlayerStartupNoGraphics(const char* bundlePath);
void PlayerStartupGraphics(void);
void PlayerStartFirstScene(void);
void PlayerShutdown(void);
void EngineFrameInput(void);
void EngineRunFrame(void);
void EngineBeforeRepaint(void);

// ---- pause, focus, memory
void OrvexPause(int paused);
bool EngineIsPausedByApplication(void);
void EnginePrepareForPause(void);
void EnginePrepareForResume(void);
void EngineNotifyFocusChanged(int focused);
void EngineNotifyLowMemory(void);
int EngineAppInBackgroundBehavior(void);
int EngineTargetFrameRate(void);
void EngineInstallLogHandler(EngineLogHandler handler);
void EngineQueueLocalNotification(const char* notification);
// The Info.plist value "UILaunchStoryboardName" (read once), or null.
const char* EngineLaunchStoryboardName(void);

// ---- touches: the touches of one callback and the event (every touch down)
void EngineTouchesBegan(const plat::ui::TouchSet* touches, const plat::ui::Event* event);
void EngineTouchesMoved(const plat::ui::TouchSet* touches, const plat::ui::Event* event);
void EngineTouchesEnded(const plat::ui::TouchSet* touches, const plat::ui::Event* event);
void EngineTouchesCancelled(const plat::ui::TouchSet* touches, const plat::ui::Event* event);
void EngineSetViewTouchMode(plat::ui::View* view, int mode);

// ---- motion, location, controllers and keys (the motion queue's thread
// may deliver accelerometer samples; everything else on the main thread)
void EngineQueueAccelerometerSample(float x, float y, float z, double timestamp);
void EngineStoreGyroRate(float x, float y, float z);
void EngineStoreGyroRateUnbiased(float x, float y, float z);
void EngineStoreGravity(float x, float y, float z);
void EngineStoreUserAcceleration(float x, float y, float z);
void EngineStoreAttitude(float x, float y, float z, float w);
void EngineStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                         float verticalAccuracy);
void EngineStoreHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
                        double timestamp);
// The player setting "accelerometerFrequency".
int EngineAccelerometerFrequency(void);
// Out-of-range indices are ignored.
void EngineReportControllerAxis(int joystick, int axis, float value);
void EngineReportKeyState(int keyCode, int down);
// 0 for an empty or unknown name.
int EngineKeyCodeFromName(const char* name);

// ---- screen and rendering-API glue
// Up to `capacity` API codes in preference order; at least OpenGL ES 2.
int EngineListAllowedRenderingAPIs(int capacity, int* outCodes);
// Reports the view's pixel size and interface orientation; answers the
// orientation corrected to the shape.
int EngineSetScreenSize(int width, int height, int orientation);
void EngineRequestedRenderingSize(int* width, int* height);
void EngineScreenSizeChanged(int width, int height);
}

#pragma once
// The C functions through which the application shell starts, drives,
// pauses and stops the engine, and hands it touches. The shell calls nothing
// else of the engine; everything runs on the main thread.
#include <cstdarg>

#include "platform/uikit/Touch.h"

#include <cstdint>

namespace plat::ui
{
class Screen;
}
namespace plat::eagl
{
class Context;
}
namespace plat::mtl
{
class CommandBuffer;
class Texture;
} // namespace plat::mtl
struct RenderSurfaceBase;
struct OrvexDisplaySurfaceBase;

// One entry of the engine's display table: the shell's display handle
// (null = free slot) and the display's rendering size in pixels.
struct DisplayRecord
{
    plat::ui::Screen* display;
    int32_t renderingWidth;
    int32_t renderingHeight;
};

// What an engine render surface is made of: size in pixels and samples.
struct RenderSurfaceDesc
{
    int32_t width;
    int32_t height;
    int32_t samples;
};

// The log handler the shell installs: log type, format and its arguments;
// answers non-zero when it printed the message.
typedef int (*EngineLogHandler)(int logType, const char* format, va_list args);

// Starts the engine clock (the engine's own start-up routine, called first by main).
void InitializeTimeBase();

extern "C"
{
    // ---- start-up, frames, shut-down
    void PlayerReadBootConfigAndArguments(int argc, const char* const* argv);
    // Steps that fail print their message and end the process with code 1.
    void PlayerStartupNoGraphics(const char* bundlePath);
    void PlayerStartupGraphics(void);
    void PlayerStartFirstScene(void);
    void PlayerShutdown(void);
    // The user asks the application to quit (a window closed): scripts hear
    // the quit request and may cancel it. True when the quit stands (the
    // shell then terminates, and the shut-down does not ask again), false
    // when a script cancelled it and the game goes on.
    bool EngineRequestQuit(void);
    void EngineFrameInput(void);
    void EngineRunFrame(void);
    // Returns once the graphics device has run every command given so far,
    // on the graphics thread too when it has one (presents included).
    void EngineWaitForRendering(void);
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
    void EngineStoreLocation(double timestamp, float latitude, float longitude, float altitude,
                             float horizontalAccuracy, float verticalAccuracy);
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
    // The API the shell selected (2, 3, 4; 0 none).
    int EngineSelectedRenderingAPI(void);
    // The requested orientation while a request is pending, else the current one.
    int EngineRequestedOrientation(void);
    bool EngineHasOrientationRequest(void);
    void EngineClearOrientationRequest(void);
    // The last orientation request was auto-rotation (5).
    bool EngineAutorotationEnabled(void);
    // Orientation 1..4 is in the screen manager's auto-rotation permissions.
    bool EngineIsOrientationAllowed(int orientation);
    bool EngineUseOSAutorotation(void);
    // The shell's connected displays, main first (at most 8 are recorded).
    void EngineSetDisplayList(plat::ui::Screen* const* displays, int count);
    void EngineDisplaySurfaceRecreated(plat::ui::Screen* display);
    // Null for an index outside the table or a free slot; fetches the
    // rendering size from the shell the first time after a change.
    DisplayRecord* EngineDisplayRecord(int index);
    bool EngineIsMainDisplay(int index);

    // ---- rendering surfaces
    // The quality level's anti-aliasing samples (else `defaultValue`), 0..4.
    int EngineQualityAntiAliasing(int defaultValue);
    bool EngineIsLinearColorSpace(void);
    bool EngineDisableDepthAndStencil(void);
    bool EngineMetalFramebufferOnly(void);
    // Whether the active colour gamut (the first stored one the display and
    // the device show, worked out once per frame) is the wide one, 3.
    bool EngineIsWideColorGamut(void);
    // 0 always; 3 when the display generation shows it and the device
    // allows it; no other gamut.
    bool EngineIsColorGamutSupported(int32_t gamut);
    // False for every name with the "no-extensions" switch.
    bool EngineHasGLESExtension(const char* name);
    void EngineNotifyOrientationChanged(void);
    // Creates (surface null) or updates an engine surface over a GL texture or renderbuffer.
    RenderSurfaceBase* EngineCreateSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                               uint32_t renderbuffer, uint32_t storageFormat,
                                               const RenderSurfaceDesc* desc);
    RenderSurfaceBase* EngineCreateSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* texture,
                                                plat::mtl::Texture* resolveTexture, const RenderSurfaceDesc* desc,
                                                OrvexDisplaySurfaceBase* shellSurface);
    RenderSurfaceBase* EngineCreateDepthSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* depth,
                                                     plat::mtl::Texture* stencil, const RenderSurfaceDesc* desc);
    // A storage-less surface of the selected API (null for other APIs), or an
    // existing one reset to the description with one sample.
    RenderSurfaceBase* EngineCreateEmptySurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDesc* desc);
    void EngineDestroySurface(RenderSurfaceBase* surface);
    void EngineDetachSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void EngineSetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void EngineRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    // Target 0 draw, 1 read; a bind of the framebuffer already bound is skipped.
    void EngineBindFramebufferGLES(int target, uint32_t framebuffer);
    void EngineSetCurrentContextGLES(plat::eagl::Context* context);
    void EngineSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void EngineBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // The Metal device's current command buffer (null without a Metal
    // device or before its first GPU work): the frame's drawable is
    // presented on it.
    plat::mtl::CommandBuffer* EngineGetCurrentMetalCommandBuffer(void);
    bool EngineBeforePresentHook(void);
    void EngineAfterPresentHook(void);

    // ---- web connections: the delegate's reports; `transport` is the user
    // data the connection was created with. Operation-queue threads.
    void EngineWebRequestHttpError(void* transport, int status, const char* statusText);
    void EngineWebRequestResponse(void* transport, int status, int expectedLength, const char* headerText);
    void EngineWebRequestReceivedData(void* transport, const void* bytes, int length, int expectedLength);
    void EngineWebRequestFailed(void* transport, int errorCode, const char* description);
    void EngineWebRequestFinished(void* transport);
    void EngineWebRequestSentData(void* transport, int totalWritten, int totalExpected);
}

#pragma once
// The C functions through which the engine reaches the application shell.
// The engine calls nothing else of the shell; everything runs on the main
// thread. Platform objects cross as pointers to the stand-in types.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace plat::ui
{
class View;
class ViewController;
} // namespace plat::ui
namespace plat::eagl
{
class Context;
}
namespace plat::ns
{
class Bundle;
}
namespace plat::ui
{
class Screen;
}
namespace plat::mtl
{
class CommandQueue;
class Texture;
} // namespace plat::mtl

// Rendering API codes.
enum ShellRenderingAPI
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

struct OrvexDisplaySurfaceBase;
struct RenderSurfaceBase;

extern "C"
{
    // ---- application delegate
    plat::ui::ViewController* ShellGetRootViewController(void);
    plat::ui::View* ShellGetMainView(void);
    int ShellGetContentOrientation(void);
    void ShellDestroyDisplayLink(void);
    // The application's quit handler, or the end of the process with code 0.
    void ShellRunQuitHandler(void);

    // ---- rendering
    void ShellNotifyGfxInited(void);
    // `frameStats`: the engine's frame statistics record (read-only, not used here).
    void ShellPresent(const void* frameStats);
    void ShellInitRendering(void);
    plat::ns::Bundle* ShellGetMetalBundle(void);
    void* ShellGetMetalDevice(void);
    plat::eagl::Context* ShellGetMainEAGLContext(void);
    int OrvexSelectedRenderingAPI(void);
    void ShellEndFrameRendering(void);
    // The main display's surface record (null before the first surface exists).
    OrvexDisplaySurfaceBase* ShellGetMainDisplaySurface(void);

    // ---- display surfaces
    void ShellDestroyDisplaySurfaces(void);
    int ShellGetDisplayCount(void);
    // Nothing for a null screen; else makes sure the display can render and
    // writes its surface's system (layer) or rendering size in pixels.
    void ShellGetDisplaySystemResolution(plat::ui::Screen* screen, int* width, int* height);
    void ShellGetDisplayRenderingResolution(plat::ui::Screen* screen, int* width, int* height);
    int ShellIsDisplayPresentDisabled(plat::ui::Screen* screen);
    // The context of the main display's OpenGL ES surface (both alike).
    plat::eagl::Context* ShellGetMainDisplaySurfaceGLES(void);
    plat::eagl::Context* ShellGetMainDisplaySurfaceGLESForContext(void);
    void ShellStartFrameRendering(void);
    void ShellMakeEAGLContextCurrent(plat::eagl::Context* context);
    plat::eagl::Context* ShellGetCurrentEAGLContext(void);
    // The next drawable's texture of a Metal surface; null without a surface or drawable.
    plat::mtl::Texture* ShellGetNextDrawableTexture(OrvexDisplaySurfaceBase* surface);
    // The command queue of the main display's Metal surface; null without one.
    plat::mtl::CommandQueue* ShellGetMainSurfaceCommandQueue(void);
    // The main display's Metal surface's second (drawable) queue; null without one.
    plat::mtl::CommandQueue* ShellGetMainSurfaceSecondCommandQueue(void);
    // The main display surface's render colour and depth surfaces; null without a surface.
    RenderSurfaceBase* ShellGetMainSurface(void);
    RenderSurfaceBase* ShellGetMainSurfaceLayer(void);
    // Makes those two the engine's current render targets.
    void ShellAcquireDrawableMetal(void);

    // ---- orientation
    void ShellAttemptRotationToDeviceOrientation(void);

    // ---- paths and device facts (texts are the shell's, kept for the process)
    const char* ShellGetBundlePath(void);
    const char* ShellGetDocumentsPath(void);
    const char* ShellGetLibraryPath(void);
    const char* ShellGetCachesPath(void);
    // Sets or removes the backup-exclusion attribute; true when the call succeeded.
    bool ShellSetExcludeFromBackup(const char* path, bool exclude);
    // The first preferred language ("en-US"), null when there is none.
    const char* ShellGetPreferredLanguages(void);
    // Four CJK fallback font names in the order the preferred language chooses.
    const char* const* ShellGetFallbackFontOrder(void);
    // The device's fallback font families, null-terminated: those four first,
    // then the device's other script families, ".LastResort" last.
    const char* const* ShellGetFallbackFontNames(void);
    const char* ShellGetDeviceName(void);
    const char* ShellGetSystemName(void);
    const char* ShellGetSystemVersion(void);
    const char* ShellGetDeviceModel(void);
    int ShellGetProcessorCount(void);
    unsigned ShellGetDeviceGeneration(void);
    bool ShellIsDeviceGenerationInSet(void);
    bool ShellIsDeviceGenerationFlagged(void);
    float ShellGetScreenDPI(void);
    const char* ShellGetVendorIdentifier(void);
    // Null when the advertising framework is absent.
    const char* ShellGetAdvertisingIdentifier(void);
    bool ShellIsAdvertisingTrackingEnabled(void);
    void ShellInstallExceptionLogger(void);
    // Ends the process at once with a trap.
    void ShellUnsupportedEntry(void);

    // ---- motion sensors, game controllers, location
    void ShellSensorsInit(void);
    void ShellSensorsUpdate(void);
    void ShellSensorsStop(void);
    bool ShellIsGyroAvailable(void);
    void ShellPadsUpdate(void);
    bool ShellIsHeadingAvailable(void);

    // ---- on-screen keyboard (engine keyboard types 0..10; 8 maps to the default keyboard)
    void ShellKeyboardSetParams(unsigned type, int autocorrection, int multiline, int secure, int alert,
                                const char* text, const char* placeholder);
    void ShellKeyboardShow(void);
    void ShellKeyboardHide(void);
    void ShellKeyboardSetText(const char* text);
    // The current text (the initial text after a cancel); valid until the next call.
    const char* ShellKeyboardGetText(void);
    bool ShellKeyboardIsActive(void);
    bool ShellKeyboardIsDone(void);
    bool ShellKeyboardWasCanceled(void);
    void ShellKeyboardSetInputHidden(int hidden);
    bool ShellKeyboardIsCreated(void);
    void ShellKeyboardGetSelection(int* location, int* length);

    // ---- web connections (one URL connection per call of ShellWebCreateRequest;
    // its delegate reports through the EngineWebRequest* entry points, with
    // `userData` as their first argument, on the web operation queue, or the
    // file operation queue for file URLs)
    void* ShellWebCreateRequest(void* userData, const char* method, void* headerDictionary, const char* url);
    // Sends the body (copied) and returns when the connection has ended when
    // `synchronous`; the time-out is in whole seconds, all ones for none.
    void ShellWebStartRequest(void* connection, const void* body, size_t bodyLength, int synchronous,
                              uint64_t timeoutSeconds);
    void ShellWebWaitRequest(void* connection);
    void ShellWebAbortRequest(void* connection);
    void ShellWebDestroyRequest(void* connection);

    // ---- system log (the engine's console when standard output is a pipe or terminal)
    int ShellLogToSystemLog(int logType, const char* format, va_list args);
}

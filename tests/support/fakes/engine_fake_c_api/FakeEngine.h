#pragma once
// A recording stand-in for the engine's C entry points, so the shell can be
// tested without an engine: every call is logged by name (with its argument
// where it has one), and the answers the shell reads are set by the test.
// Pausing and the frame behave as the engine's do where the shell depends on
// it: OrvexPause changes the paused state, a frame presents through the
// shell, graphics start-up reports back to the shell.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fake_engine
{
struct Answers
{
    std::vector<int> allowedApis{2};
    int targetFrameRate = 30;
    int appInBackgroundBehavior = 0;
    bool pausedByApplication = false;
    bool presentInFrame = true;                  // EngineRunFrame calls ShellPresent
    bool notifyGfxInitedOnStartup = true;        // PlayerStartupGraphics calls ShellNotifyGfxInited
    int requestedWidth = 0, requestedHeight = 0; // 0: the last reported screen size
    // Orientation requests and permissions as the screen glue would answer.
    bool orientationRequest = false;
    int requestedOrientation = 0;
    bool autorotation = true;
    uint32_t allowedOrientations = 0xF; // bit o-1 for orientation o
    bool useOSAutorotation = true;
    // Surface settings.
    int antiAliasing = 0;
    bool linearColorSpace = false;
    bool wideColorGamut = false;
    bool disableDepthAndStencil = false;
    bool metalFramebufferOnly = false;
    int accelerometerFrequency = 60;
    // EngineRequestQuit: whether the quit stands (false: a script cancelled it).
    bool quitStands = true;
};

// What the engine side last received about displays and surfaces.
struct Seen
{
    std::vector<void*> displayList; // the last EngineSetDisplayList
    int displayListUpdates = 0;
    void* backBufferColor = nullptr;
    void* backBufferDepth = nullptr;
    void* renderTargetColor = nullptr; // the last EngineSetRenderTargets
    void* renderTargetDepth = nullptr;
    int surfacesRecreated = 0;        // EngineSurfaceRecreated (main display)
    int displaySurfacesRecreated = 0; // EngineDisplaySurfaceRecreated (any display)
    int blits = 0;
    int liveSurfaces = 0; // engine surfaces created and not yet destroyed
    int lastScreenWidth = 0, lastScreenHeight = 0, lastScreenOrientation = 0;
};
Seen& Observed();

Answers& Get();
// Calls in order, e.g. "OrvexPause(1)", "EngineRunFrame".
std::vector<std::string>& Calls();
// The calls whose text starts with `prefix`.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
// Key codes handed out by name (from 1, stable for the process) and back.
int KeyCode(const std::string& name);
std::string KeyName(int code);
// Logs "name[v1 v2 ...]" with the values printed as %g (negative zero as 0).
void RecordValues(const std::string& name, std::initializer_list<float> values);
// Forgets calls and restores the default answers.
void Reset();
} // namespace fake_engine

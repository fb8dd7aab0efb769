#pragma once
// Everything the host decides before the shell starts: where the bundle and
// the sandbox home are, which driver runs the frames, which GL the headless
// driver makes, the device pretended to be, which run-time-loaded frameworks
// exist, and the files for input script, captures and trace. Built once by the
// player's entry point (or by a test) and read by every stand-in through
// Current().
#include "platform/core/DeviceProfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat
{
enum class HostKind
{
    Headless,
    Windowed,
};

enum class GlMode
{
    Egl,  // EGL surfaceless context (headless) or SDL's context (windowed)
    None, // no GL API initialises
};

struct HostConfig
{
    std::string bundle; // application bundle folder: Info.plist, Data/...
    std::string home;   // sandbox root: Documents, Library, AppGroups, ...
    HostKind kind = HostKind::Headless;
    double windowScale = 1;
    GlMode gl = GlMode::Egl;
    // The context version the headless driver pretends to report (-1: the real one).
    int glMajorVersion = -1;
    int glMinorVersion = 0;
    DeviceProfile device;
    // Frameworks that load at run time; default GameKit and GameController.
    std::vector<std::string> frameworks{"GameKit", "GameController"};
    int64_t frames = -1; // stop after this many display-link ticks; -1 runs on
    bool terminateAtEnd = true;
    std::string script;     // input and life-cycle script
    std::string captureDir; // PNG captures of presented frames
    int captureEvery = 1;
    // Headless runs: only every drawEvery-th tick's frame is drawn and
    // presented (and any frame a script capture asks for); the others run
    // their update, layout and input without drawing.
    int drawEvery = 1;
    std::string trace;      // one JSON line per tick
    std::string frameTimes; // headless runs: each tick's main-thread time and collection pauses, for benchmarks
    std::string audioWav;   // headless runs: the audio mix as a WAV file; empty: no sound output
    std::string gameCenter; // Game Center fixture (JSON); empty: Game Center unavailable
    std::string icloud;     // key-value store file; empty: home/Library/iCloud.plist
    int icloudLatency = 1;  // ticks before a key-value store answer reaches the main run loop

    static HostConfig Headless();

    // The configuration in force (a default headless one until Set is called).
    static const HostConfig& Current();
    static void SetCurrent(const HostConfig& config);
};
} // namespace plat

#pragma once
// End-to-end helpers: fixture bundles written by the project's data builder
// in a child process (so this process's engine state stays untouched), and
// runs of the player executable with captured output.
#include "tools/datagen/Bundle.h"

#include <string>
#include <vector>

struct FixtureOptions
{
    // A bundle description (JSON text, as datagen reads it) in place of the
    // sample's; its text files are named by absolute path.
    std::string description;
    // Or a description file (its text files found beside it).
    std::string descriptionFile;
    BundleFault fault = kBundleFaultNone;
    int defaultScreenOrientation = 0; // portrait
    int accelerometerFrequency = 0;
    int appInBackgroundBehavior = 0;
    bool dynamicBatching = true; // the build settings' "enableDynamicBatching"
    // The build settings' stored "m_Version"; empty keeps the description's.
    std::string buildVersion;
};

// Writes the sample game's bundle (or the given description's) with the
// options into `dir`; empty on success, else the reason.
std::string WriteFixtureBundle(const std::string& dir, const FixtureOptions& options);

// Packs the bundle's serialized data files into "Data/data.orvexhub" with
// blocks of the codec (0 stored, 2 LZ4) and removes the loose ones; the boot
// options and the scripts' metadata stay loose, as they are read before the
// archive is mounted and by the managed runtime. Empty on success.
std::string PackBundleData(const std::string& bundleDir, int blockCodec);

struct PlayerRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the player with `args` (and extra environment "NAME=value" entries);
// waits for it to end.
PlayerRun RunPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// The same with a time limit: a player still running after `seconds` is
// killed and the run's exit code is kPlayerTimedOut.
constexpr int kPlayerTimedOut = -2;
PlayerRun RunPlayerWithin(double seconds, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {});
// Starts `count` runs of the player with the same arguments at once and waits
// for them all: runs that share the machine's cores, for faults that show in
// some runs only.
std::vector<PlayerRun> RunPlayerTogether(int count, const std::vector<std::string>& args,
                                         const std::vector<std::string>& env = {});
// For runs whose start-up fails on purpose: the player exits at once and
// leaves what it had built, which the sanitizer build's leak check would
// count; the check stays on for every run that starts.
inline const std::vector<std::string> kFailedStartEnv = {
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"};

// A fresh folder under the test temporary directory.
std::string MakeTempDir(const std::string& name);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);
// PNG files in a folder.
std::vector<std::string> ListPngs(const std::string& dir);

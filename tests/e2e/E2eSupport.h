#pragma once
// End-to-end helpers: fixture bundles written by the project's data builder
// in a child process (so this process's engine state stays untouched), and
// runs of the player executable with captured output.
#include "tools/datagen/Bundle.h"

#include <string>
#include <vector>

struct FixtureOptions
{
    BundleFault fault = kBundleFaultNone;
    int defaultScreenOrientation = 0; // portrait
    int accelerometerFrequency = 0;
    int appInBackgroundBehavior = 0;
    // The scripting API's exercise on level0 and its resource.
    bool apiExercise = false;
};

// Writes the sample game's bundle with the options into `dir`; empty on
// success, else the reason.
std::string WriteFixtureBundle(const std::string& dir, const FixtureOptions& options);

struct PlayerRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the player with `args` (and extra environment "NAME=value" entries);
// waits for it to end.
PlayerRun RunPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// A fresh folder under the test temporary directory.
std::string MakeTempDir(const std::string& name);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);
// PNG files in a folder.
std::vector<std::string> ListPngs(const std::string& dir);

#pragma once
// A run of the player on the game's test bundle with its probe
// (tests/scripts/GameProbe.h), as the probe runs (the menus', the
// dispatch's) start it: a fresh folder under the temporary one with the
// save written into the game's container, the bundle copied beside it and
// the input script ending in "terminate"; the probe's lines ("probe FRAME
// (SECONDS s): NAME = VALUE") are read back from the log, and the pictures
// the script took by name from the captures folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"

namespace proberun
{
struct ProbeLine
{
    int frame;
    std::string name, value;
};

struct Shot
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the box (screen pixels from the bottom left) within 12 of
    // the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
            }
        return n;
    }
};

struct ProbeRun
{
    std::string root;
    int exitCode = -1;
    std::string log;
    std::vector<ProbeLine> probe;

    // The values printed for one name, in order.
    std::vector<std::string> Of(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const ProbeLine& p : probe)
            if (p.name == name)
                out.push_back(p.value);
        return out;
    }
    // The frame the name first showed the value, -1 if it never did.
    int When(const std::string& name, const std::string& value) const
    {
        for (const ProbeLine& p : probe)
            if (p.name == name && p.value == value)
                return p.frame;
        return -1;
    }
    // The frame of the name's last line, -1 without one.
    int Last(const std::string& name) const
    {
        int frame = -1;
        for (const ProbeLine& p : probe)
            if (p.name == name)
                frame = p.frame;
        return frame;
    }
    // The picture the script captured under the name.
    Shot Picture(const std::string& name) const
    {
        Shot s;
        EXPECT_TRUE(plat::host::ReadPng(root + "/captures/" + name + ".png", &s.width, &s.height, &s.rgba)) << name;
        return s;
    }
};

// How a run starts: the player and the probe's bundle (the paths the build
// gives the test's source), its folder's name (under the temporary folder,
// the process id appended), the command that writes slot 0 into the folder
// given after it (made from the run's folder, where it may first leave its
// input), and the player's options past the common ones. The tick limit is
// far above what a run needs: the script ends the run itself.
struct ProbeLaunch
{
    std::string player, bundle;
    std::string folder;
    std::function<std::string(const std::string& root)> saveCommand;
    std::string playerOptions;
    // Variables set for the player ("A=1 B=2 "): e2e::Undrawn for a run read
    // only through its probe's lines, never its pixels
    // (tests/game/e2e/Undrawn.h).
    std::string environment{};
};

inline ProbeRun RunProbePlayer(const ProbeLaunch& launch, const std::string& script)
{
    namespace fs = std::filesystem;
    ProbeRun run;
    run.root = (fs::temp_directory_path() / (launch.folder + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(run.root);
    fs::create_directories(run.root + "/captures");
    const std::string container = run.root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    EXPECT_EQ(std::system((launch.saveCommand(run.root) + " '" + container + "' > /dev/null").c_str()), 0);
    fs::copy(launch.bundle, run.root + "/bundle", fs::copy_options::recursive);
    std::ofstream(run.root + "/script") << script << "+5 terminate\n";
    const std::string command = launch.environment + "'" + launch.player + "' --headless --bundle='" + run.root +
                                "/bundle' --home='" + run.root + "/home' --frames=20000 --capture='" + run.root +
                                "/captures' --capture-every=100000 --draw-every=4 --script='" + run.root + "/script'" +
                                (launch.playerOptions.empty() ? "" : " " + launch.playerOptions) + " > '" + run.root +
                                "/log' 2>&1";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(run.root + "/log");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::regex line(R"(probe (\d+) \([0-9.]+ s\): (.+?) = (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line))
            run.probe.push_back({std::stoi(m[1]), m[2], m[3]});
    return run;
}

// What every run must show: a clean exit, every wait met, no exception.
inline void ExpectClean(const ProbeRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
}
} // namespace proberun

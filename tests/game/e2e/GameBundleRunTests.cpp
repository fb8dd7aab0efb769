// The player on the game's bundle, as its own program: it passes the start-up
// scene, shows the title, whose menu loads the master data and reads the
// current slot, and a touch on Start opens the slot panel with three empty
// slots; a second start reads the master-data cache the first one wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"

namespace
{
namespace fs = std::filesystem;

struct PlayerRun
{
    int exitCode = -1;
    std::string log;
};

PlayerRun Player(const std::string& bundle, const std::string& home, const std::string& captures, int frames,
                 const std::string& script = "")
{
    const std::string logPath = home + ".log";
    std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + bundle + "' --home='" +
                          home + "' --frames=" + std::to_string(frames) + " --capture='" + captures +
                          "' --capture-every=" + std::to_string(frames);
    if (!script.empty())
    {
        const std::string scriptPath = home + ".script";
        std::ofstream(scriptPath) << script;
        command += " --script='" + scriptPath + "'";
    }
    command += " > '" + logPath + "' 2>&1";
    PlayerRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logPath);
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the canvas rectangle (pixels from the bottom left) within 40
    // of the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
            }
        return n;
    }
};

Picture LastCapture(const std::string& dir)
{
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png")
            pngs.push_back(e.path().string());
    std::sort(pngs.begin(), pngs.end());
    Picture p;
    EXPECT_FALSE(pngs.empty()) << dir;
    if (!pngs.empty())
    {
        EXPECT_TRUE(plat::host::ReadPng(pngs.back(), &p.width, &p.height, &p.rgba));
    }
    return p;
}

TEST(GameBundleRun, TheTitleShowsItsMenuAndStartOpensTheEmptySlots)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-game-run-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    // A copy of its own: the game keeps its master-data cache in the bundle.
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    fs::remove(root + "/bundle/Data/Raw/master.cache");
    // The start-up scene waits 1 s, the title's menu shows 2 s after the
    // title starts (no wait in language 0): Start, centred at (667, 328)
    // screen pixels from the bottom left, is touched at 5 s in view points
    // (half the pixels, from the top left).
    const PlayerRun first = Player(root + "/bundle", root + "/home", root + "/captures", 330,
                                   "300 touch down 0 333 211\n302 touch up 0 333 211\n");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_NE(first.log.find("Building the master tables from the database"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("Master data cache written"), std::string::npos);
    EXPECT_NE(first.log.find("Save slot 0: no save yet"), std::string::npos);
    // The title's behaviours start without a failure.
    EXPECT_EQ(first.log.find("Object reference not set to an instance of an object."), std::string::npos);
    const Picture shot = LastCapture(root + "/captures");
    ASSERT_EQ(shot.width, 1334);
    ASSERT_EQ(shot.height, 750);
    // The slot panel (177, 80, 980 x 560) on its dark ground (69, 51, 38):
    // row 0's name line (237, 470, 360 x 80) says "empty" in the dark text
    // colour (41, 31, 26) on the row's lighter plate (the ground under white
    // at 0.35: 134, 122, 114).
    EXPECT_GT(shot.Count(180, 85, 30, 300, 69, 51, 38), 5000);
    EXPECT_GT(shot.Count(237, 490, 120, 40, 41, 31, 26), 100);
    EXPECT_GT(shot.Count(237, 470, 360, 80, 134, 122, 114), 10000);

    // A second start finds the cache and builds nothing.
    fs::remove_all(root + "/captures");
    fs::create_directories(root + "/captures");
    const PlayerRun second = Player(root + "/bundle", root + "/home", root + "/captures", 250);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(second.log.find("Building the master tables"), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find("Master data cache written"), std::string::npos);
    fs::remove_all(root);
}
} // namespace

// The player on the game's bundle, as its own program: it starts on the game
// scene, whose set-up loads the master data and a new save slot and shows the
// money and the log's first line; a second start reads the master-data cache
// the first one wrote.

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

PlayerRun Player(const std::string& bundle, const std::string& home, const std::string& captures, int frames)
{
    const std::string logPath = home + ".log";
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + bundle +
                                "' --home='" + home + "' --frames=" + std::to_string(frames) + " --capture='" +
                                captures + "' --capture-every=" + std::to_string(frames) + " > '" + logPath + "' 2>&1";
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

TEST(GameBundleRun, TheGameSceneShowsTheMoneyAndTheLogsFirstLine)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-game-run-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    // A copy of its own: the game keeps its master-data cache in the bundle.
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    fs::remove(root + "/bundle/Data/Raw/master.cache");
    const PlayerRun first = Player(root + "/bundle", root + "/home", root + "/captures", 20);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_NE(first.log.find("Building the master tables from the database"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("Master data cache written"), std::string::npos);
    EXPECT_NE(first.log.find("Save slot 0: no save yet"), std::string::npos);
    // The game core's own behaviours start without a failure.
    for (const char* who : {"GameBootstrap:", "GameSystem:", "AchievementManager:"})
        EXPECT_EQ(
            first.log.find(std::string("Exception: ") + "Object reference not set to an instance of an object. " + who),
            std::string::npos)
            << who;
    const Picture shot = LastCapture(root + "/captures");
    ASSERT_EQ(shot.width, 1334);
    ASSERT_EQ(shot.height, 750);
    // The money box (24, 666, 300 x 60) shows "0" in the money colour
    // (255, 219, 76) on its dark ground; the log box (24, 24, 900 x 52) the
    // first line in the log's colour (53, 65, 73) on its light ground.
    EXPECT_GT(shot.Count(40, 672, 60, 48, 255, 219, 76), 40);
    EXPECT_EQ(shot.Count(120, 672, 190, 48, 255, 219, 76), 0); // one digit only
    EXPECT_GT(shot.Count(40, 30, 400, 40, 53, 65, 73), 200);
    EXPECT_GT(shot.Count(40, 30, 400, 40, 234, 229, 209), 2000);

    // A second start finds the cache and builds nothing.
    fs::remove_all(root + "/captures");
    fs::create_directories(root + "/captures");
    const PlayerRun second = Player(root + "/bundle", root + "/home", root + "/captures", 5);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(second.log.find("Building the master tables"), std::string::npos) << second.log;
    fs::remove_all(root);
}
} // namespace

// The player on the game's bundle for the workshop menus: on a save past the
// guided start (tests/support/game/MenuSaveWriter.cpp), continued from the
// title, a tap on the field plot opens its menu on its first tab of kinds,
// its close button closes it, a tap on the storehouse opens the picker with
// the owned entries beside the entry detail, and its sell button sells the
// first entry: the money text changes and the picker stays open on the entry
// left.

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
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;

struct Shot
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the rectangle (screen pixels from the bottom left) within 12
    // of the colour in each channel.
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

Shot Read(const std::string& path)
{
    Shot s;
    EXPECT_TRUE(plat::host::ReadPng(path, &s.width, &s.height, &s.rgba)) << path;
    return s;
}

// Touches in view points (half the screen pixels, from the top left). The
// script waits for each scene to be active, so a slow load only makes the
// run longer; the pictures are taken by name.
constexpr const char* kScript = "wait scene Title\n"
                                "+150 touch down 0 333 211\n" // the title's Start, once its menu shows
                                "+2 touch up 0 333 211\n"
                                "+38 touch down 0 348 120\n" // slot 0's Play
                                "+2 touch up 0 348 120\n"
                                "wait scene Game\n"
                                "+40 capture before\n"
                                "+20 touch down 0 184 112\n" // the field plot, design (-150, 75)
                                "+2 touch up 0 184 112\n"
                                "+39 capture menu\n"
                                "+5 touch down 0 558 43\n" // the menu's close button, design (224, 144)
                                "+2 touch up 0 558 43\n"
                                "+13 capture closed\n"
                                "+1 touch down 0 84 88\n" // the storehouse, design (-250, 100)
                                "+2 touch up 0 84 88\n"
                                "+79 capture picker\n"
                                "+9 touch down 0 462 97\n" // the sell button, design (129, 90)
                                "+2 touch up 0 462 97\n"
                                "+169 capture sold\n"
                                "+5 terminate\n";

TEST(MenuRun, AWorkshopOpensItsMenuAndTheStorehouseSellsFromThePicker)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-menus-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_MENU_SAVE_WRITER) + "' '" + container + "' > /dev/null").c_str()),
              0);
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    std::ofstream(root + "/script") << kScript;
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + root +
                                "/bundle' --home='" + root + "/home' --frames=20000 --capture='" + root +
                                "/captures' --capture-every=100000 --draw-every=8 --script='" + root + "/script' > '" +
                                root + "/log' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(root + "/log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("menu: "), std::string::npos) << log;
    EXPECT_EQ(log.find("item list: "), std::string::npos) << log;
    EXPECT_EQ(log.find("script: the run ended while"), std::string::npos) << log;

    auto shot = [&](const char* name) { return Read(root + "/captures/" + name + ".png"); };
    // The parchment (sand, 246 214 170) of the menu's worker panel, design
    // (8..228, -145..125), and then of the entry detail, design (40..290,
    // -162..138), fills a box of design (90..200, -92..-2) of grass before;
    // the worker panel's stat lines stand there on their dark backing (ink at
    // 0.92 over the sand: 44 37 47), which counts as the panel too.
    auto parchment = [](const Shot& s)
    { return s.Count(847, 190, 220, 180, 246, 214, 170) + s.Count(847, 190, 220, 180, 44, 37, 47); };
    const Shot before = shot("before"), menu = shot("menu"), closed = shot("closed"), picker = shot("picker"),
               sold = shot("sold");
    EXPECT_LT(parchment(before), 4000);
    EXPECT_GT(parchment(menu), 20000);
    EXPECT_LT(parchment(closed), 4000) << "the close button closes the menu";
    EXPECT_GT(parchment(picker), 20000);
    // The plot's first tab lists the three materials the save knows: their
    // grey ore icons (128 128 144) sit in the inventory's first cells, design
    // (-231..-136, 29..59); the field there before holds no such grey.
    auto ore = [](const Shot& s) { return s.Count(205, 433, 190, 60, 128, 128, 144); };
    EXPECT_EQ(ore(before), 0);
    EXPECT_GT(ore(menu), 900);
    EXPECT_EQ(ore(closed), 0);
    // The sale pays once its visitor has come to the counter, 4.5 s (135
    // ticks) after it: the money text (gold, 255 219 77, in the box at the
    // top left) reads another number; the picker stays open on the entry left.
    auto money = [](const Shot& s) { return s.Count(24, 666, 300, 60, 255, 219, 77); };
    EXPECT_GT(money(picker), 50);
    EXPECT_NE(money(sold), money(picker));
    EXPECT_GT(parchment(sold), 20000);
    fs::remove_all(root);
}
} // namespace

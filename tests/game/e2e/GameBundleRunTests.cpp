// The player on the game's bundle, as its own program, on the road of a first
// game: the start-up scene, the title (whose menu loads the master data and
// reads the current slot), Start and the slot panel with three empty slots,
// the empty slot 0, the new-game scene (a typed name, character 1, the
// second companion; its drawn art in the palette's colours), the opening
// skipped, and the game scene with the money and the log's first line; a
// second start reads the master-data cache the first one wrote. On a save
// some way into a game, continued from the title, the yard shows its built
// workshops and the workers at their stand points under the HUD. And the
// bundle the build writes stays within its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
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
#include "tools/artgen/Palette.h"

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
    // Pixels of the canvas rectangle (pixels from the bottom left) within
    // `near` (40 unless given) of the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b, int near = 40) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += std::abs(p[0] - r) < near && std::abs(p[1] - g) < near && std::abs(p[2] - b) < near;
            }
        return n;
    }
    // Pixels of the whole picture for which the test holds.
    template <class F> int CountWhere(F&& test) const
    {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            n += test(int(rgba[i]), int(rgba[i + 1]), int(rgba[i + 2]));
        return n;
    }
};

// Pixels of the box (from the bottom left) whose colour is none of the art
// palette's sixteen (within 2 in each channel), leaving out those near
// `ground` (within 10), the plain panel a sprite may stand on.
int OffPalette(const Picture& p, int x0, int y0, int w, int h, const std::array<int, 3>* ground = nullptr)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + h, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, p.width); ++x)
        {
            const uint8_t* c = &p.rgba[(size_t(p.height - 1 - y) * size_t(p.width) + size_t(x)) * 4];
            auto near = [&](int r, int g, int b, int by)
            { return std::abs(c[0] - r) <= by && std::abs(c[1] - g) <= by && std::abs(c[2] - b) <= by; };
            if (ground && near((*ground)[0], (*ground)[1], (*ground)[2], 10))
                continue;
            bool in = false;
            for (const artgen::Colour& k : artgen::kPalette)
                in = in || near(k.r, k.g, k.b, 2);
            n += !in;
        }
    return n;
}

Picture Capture(const std::string& path)
{
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(path, &p.width, &p.height, &p.rgba)) << path;
    return p;
}

// The last capture of a run, by its frame number.
Picture LastCapture(const std::string& dir)
{
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png")
            pngs.push_back(e.path().string());
    std::sort(pngs.begin(), pngs.end());
    EXPECT_FALSE(pngs.empty()) << dir;
    return pngs.empty() ? Picture{} : Capture(pngs.back());
}

// Touches in view points (half the screen pixels, from the top left), each
// named by the screen-pixel centre (from the bottom left) of what it hits.
constexpr const char* kFirstGame = "300 touch down 0 333 211\n" // Start (667, 328)
                                   "302 touch up 0 333 211\n"
                                   "340 touch down 0 348 120\n" // slot 0's Play (697, 510)
                                   "342 touch up 0 348 120\n"
                                   "400 touch down 0 333 104\n" // the name field (667, 542)
                                   "402 touch up 0 333 104\n"
                                   "406 key type \"Ada\"\n"
                                   "420 touch down 0 398 225\n" // character 1 (797, 300)
                                   "422 touch up 0 398 225\n"
                                   "430 touch down 0 333 296\n" // confirm (667, 158)
                                   "432 touch up 0 333 296\n"
                                   "450 touch down 0 436 170\n" // the next companion (872, 410)
                                   "452 touch up 0 436 170\n"
                                   "470 touch down 0 333 296\n" // begin (667, 158)
                                   "472 touch up 0 333 296\n"
                                   "530 touch down 0 611 348\n" // skip (1222, 54)
                                   "532 touch up 0 611 348\n";

TEST(GameBundleRun, AFirstGameGoesFromTheTitleThroughTheNewGameToTheGameScene)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-game-run-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    // A copy of its own: the game keeps its master-data cache in the bundle.
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    fs::remove(root + "/bundle/Data/Raw/master.cache");
    // The start-up scene waits 1 s, the title's menu shows 2 s after the
    // title starts (no wait in language 0).
    std::string log;
    {
        const std::string logPath = root + "/home.log";
        const std::string scriptPath = root + "/input.txt";
        std::ofstream(scriptPath) << kFirstGame;
        const std::string command =
            std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" + root +
            "/bundle' --home='" + root + "/home' --frames=760 --capture='" + root +
            "/captures' --capture-every=20 --script='" + scriptPath + "' > '" + logPath + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(logPath);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(log.find("Building the master tables from the database"), std::string::npos) << log;
    EXPECT_NE(log.find("Master data cache written"), std::string::npos);
    EXPECT_NE(log.find("Save slot 0: no save yet"), std::string::npos);
    // No behaviour of the road fails.
    EXPECT_EQ(log.find("Object reference not set to an instance of an object."), std::string::npos);
    // Frame 321: the slot panel (17, 80, 1300 x 560) on its dark ground
    // (69, 51, 38); row 0's name line (77, 470, 360 x 80) says "Empty" in
    // the dark text colour (41, 31, 26) on the row's lighter plate (the
    // ground under white at 0.35: 134, 122, 114).
    const Picture slots = Capture(root + "/captures/frame-000321.png");
    ASSERT_EQ(slots.width, 1334);
    ASSERT_EQ(slots.height, 750);
    EXPECT_GT(slots.Count(20, 85, 30, 300, 69, 51, 38), 5000);
    EXPECT_GT(slots.Count(77, 490, 120, 40, 41, 31, 26), 100);
    EXPECT_GT(slots.Count(77, 470, 360, 80, 134, 122, 114), 10000);
    // Frame 401: the new game's name panel (267, 110, 800 x 560) on the same
    // ground, its name field (417, 510, 500 x 64) light (245, 235, 209).
    const Picture name = Capture(root + "/captures/frame-000401.png");
    EXPECT_GT(name.Count(270, 115, 100, 200, 69, 51, 38), 15000);
    EXPECT_GT(name.Count(420, 515, 490, 54, 245, 235, 209), 20000);
    // The new game's generated art in the palette's colours (tools/artgen/
    // STYLE.md): the backdrop either side of the panel, the town at night
    // (its sky a dither of plum #4a3052 and navy #28427e under gold #ecc44c
    // and ice #a8deec stars over the houses, which take the sides' lower
    // part: the sky keeps well over half of each 260 x 750 side, 97,500
    // pixels); the two portrait buttons (the boxes from (470, 230) and (735,
    // 230), their frames included): skin sand #f6d6aa with the ink #1a1624
    // outline, the first in blue clothes (sky #4e8ece), the second with red
    // hair (brick #943a3c) in green (leaf #549648). Every pixel of these
    // boxes is one of the sixteen.
    {
        EXPECT_EQ(OffPalette(name, 0, 0, 260, 750), 0);
        EXPECT_EQ(OffPalette(name, 1070, 0, 264, 750), 0);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1070, 0}})
        {
            EXPECT_GT(name.Count(x, y, 260, 750, 0x4a, 0x30, 0x52, 3) + name.Count(x, y, 260, 750, 0x28, 0x42, 0x7e, 3),
                      97500)
                << x;
            EXPECT_GT(name.Count(x, y, 260, 750, 0xec, 0xc4, 0x4c, 3), 100) << x;
            EXPECT_GT(name.Count(x, y, 260, 750, 0xa8, 0xde, 0xec, 3), 100) << x;
        }
        EXPECT_EQ(OffPalette(name, 470, 230, 130, 130), 0);
        EXPECT_EQ(OffPalette(name, 735, 230, 125, 130), 0);
        const struct
        {
            const char* what;
            int x;
            int r, g, b;
            int atLeast;
        } portraits[] = {
            {"the first's skin", 470, 0xf6, 0xd6, 0xaa, 3000},   {"the first's outline", 470, 0x1a, 0x16, 0x24, 500},
            {"the first's clothes", 470, 0x4e, 0x8e, 0xce, 500}, {"the second's skin", 735, 0xf6, 0xd6, 0xaa, 3000},
            {"the second's hair", 735, 0x94, 0x3a, 0x3c, 2000},  {"the second's clothes", 735, 0x54, 0x96, 0x48, 300},
        };
        for (const auto& c : portraits)
            EXPECT_GE(name.Count(c.x, 230, 130, 130, c.r, c.g, c.b, 3), c.atLeast) << c.what;
        // Frame 461, the companion page: the grey creature (stone #808090,
        // ink outline) standing on the panel's plain ground; every pixel of
        // its box but that ground is in the palette.
        const Picture companion = Capture(root + "/captures/frame-000461.png");
        const std::array<int, 3> panelGround{68, 52, 40};
        EXPECT_EQ(OffPalette(companion, 610, 308, 112, 187, &panelGround), 0);
        EXPECT_GT(companion.Count(610, 308, 112, 187, 0x80, 0x80, 0x90, 3), 5000);
        EXPECT_GT(companion.Count(610, 308, 112, 187, 0x1a, 0x16, 0x24, 3), 1000);
        // Under both pages nothing of the opening's companion shows: it
        // waits wholly behind the panels (its feet at 122 from the bottom,
        // the panels' lower edge at 110), so the strip below the panels'
        // middle (x 560 to 774, 60 rows from 50) is the backdrop alone: the
        // same on both pages, pixel for pixel, and all in the palette.
        EXPECT_EQ(OffPalette(name, 560, 50, 214, 60), 0);
        int differ = 0;
        for (int y = 50; y < 110; ++y)
            for (int x = 560; x < 774; ++x)
            {
                const size_t at = (size_t(name.height - 1 - y) * size_t(name.width) + size_t(x)) * 4;
                differ += name.rgba[at] != companion.rgba[at] || name.rgba[at + 1] != companion.rgba[at + 1] ||
                          name.rgba[at + 2] != companion.rgba[at + 2];
            }
        EXPECT_EQ(differ, 0);
        // Frame 521, the opening's first step: the companion stands at its
        // start over the backdrop (the backdrop sorts below the figures in
        // its plane), its 72 x 96 box from (631, 122) outlined in ink.
        const Picture opening = Capture(root + "/captures/frame-000521.png");
        EXPECT_GT(opening.Count(631, 122, 72, 96, 0x1a, 0x16, 0x24, 3), 300);
    }
    // The slot file is written by the option's confirm: the typed name,
    // character 1, the second companion (index 1), no money, story step 0.
    const std::string slotFile = root + "/home/AppGroups/group.orvex.sample/save0";
    ASSERT_TRUE(fs::exists(slotFile));
    {
        const std::string dumpPath = root + "/dump.txt";
        const std::string command =
            std::string("'") + ORVEX_GAMEDATADUMP_PATH + "' '" + slotFile + "' > '" + dumpPath + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dumpPath);
        const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* line :
             {"slotLabel = \"Ada\"\n", "  valueE = 1\n", "  valueD = 1\n", "  money = 0\n", "  storyStep = 0\n"})
            EXPECT_NE(dump.find(line), std::string::npos) << line << dump.substr(0, 2000);
    }
    // Frame 761, the game scene: the money box (24, 666, 300 x 60) shows "0"
    // in the money colour (255, 219, 76) on its dark ground, and its unit
    // "G" at its right end (x 272 to 312); the log box
    // (24, 4, 900 x 50, its text 40 high from 5 above its foot: y 9 to 49)
    // the first line in the log's colour (53, 65, 73) on its light ground.
    const Picture game = Capture(root + "/captures/frame-000761.png");
    EXPECT_GT(game.Count(40, 672, 60, 48, 255, 219, 76), 40);
    EXPECT_EQ(game.Count(120, 672, 140, 48, 255, 219, 76), 0); // one digit only
    EXPECT_GT(game.Count(272, 672, 40, 48, 255, 219, 76), 20);
    // Between the digit and the unit (x 120 to 260, y 700 to 740, inside the
    // box's 24 to 324 by 694 to 746) every pixel is the box's own ground,
    // 255 x (0.16, 0.2, 0.24), drawn as (40, 51, 61): an opaque box. The grass
    // under it (84, 150, 72 with lighter and darker specks) would show
    // through a box of alpha 0.9 as (45, 61, 62) and lighter, speck by speck.
    EXPECT_EQ(game.Count(120, 700, 140, 40, 40, 51, 61, 3), 140 * 40);
    EXPECT_GT(game.Count(40, 9, 400, 40, 53, 65, 73), 200);
    EXPECT_GT(game.Count(40, 9, 400, 40, 234, 229, 209), 2000);

    // A second start finds the cache and builds nothing.
    fs::remove_all(root + "/captures");
    fs::create_directories(root + "/captures");
    const PlayerRun second = Player(root + "/bundle", root + "/home", root + "/captures", 250);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(second.log.find("Building the master tables"), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find("Master data cache written"), std::string::npos);
    fs::remove_all(root);
}
// The title's backdrop tells the current slot's chapter: a slot written by
// savegen at chapter 0 shows the green backdrop, at chapter 3 (and at 7,
// which counts as 3) the plum one, drawn in the art palette's colours.
TEST(GameBundleRun, TheTitleBackdropShowsTheSlotsChapter)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-game-chapter-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    const auto greenish = [](int r, int g, int b) { return g > r + 30 && g > b + 30; };
    const auto plum = [](int r, int g, int b) { return r > g + 20 && b > g + 20; };
    const int all = 1334 * 750;
    for (const int chapter : {0, 3, 7})
    {
        const std::string home = root + "/home" + std::to_string(chapter);
        const std::string description = root + "/slots.json";
        std::ofstream(description) << "{\"slots\": [{\"slot\": 0, \"slotLabel\": \"Ada\", \"valueB\": " << chapter
                                   << "}]}";
        const std::string command = std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + description + "' '" + home +
                                    "/AppGroups/group.orvex.sample'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::remove_all(root + "/captures");
        fs::create_directories(root + "/captures");
        // At 2.5 s the title (from 1 s) shows its backdrop; the menu comes at 3 s.
        const PlayerRun run = Player(root + "/bundle", home, root + "/captures", 150);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        const Picture shot = Capture(root + "/captures/frame-000151.png");
        // Above the menu's buttons (the top 270 rows), the backdrop and the
        // wordmark: every pixel one of the art palette's colours, and no
        // clear pixel of a backdrop letting the camera's ground through.
        EXPECT_EQ(OffPalette(shot, 0, 480, 1334, 270), 0) << chapter;
        if (chapter == 0)
        {
            EXPECT_GT(shot.CountWhere(greenish), all / 3) << chapter;
            EXPECT_LT(shot.CountWhere(plum), all / 20) << chapter;
        }
        else
        {
            EXPECT_GT(shot.CountWhere(plum), all / 4) << chapter;
            EXPECT_LT(shot.CountWhere(greenish), all / 20) << chapter;
        }
    }
    fs::remove_all(root);
}

// Palette colours of the generated art (tools/artgen/STYLE.md).
struct Rgb
{
    int r, g, b;
};
constexpr Rgb kInk{0x1a, 0x16, 0x24}, kBrick{0x94, 0x3a, 0x3c}, kBark{0x72, 0x4c, 0x36}, kGold{0xec, 0xc4, 0x4c},
    kSky{0x4e, 0x8e, 0xce}, kStone{0x80, 0x80, 0x90};

// The save (tests/support/game/YardSaveWriter.cpp): column 0 of every
// category and the storehouse at level 1, the plot of column 1 at level 2,
// members 2 and 3 at the plot and the forge of column 0. The yard
// (data/scenes/field/Yard.json) is in design pixels, two screen pixels each,
// with the origin at the capture's centre (667, 375): categories 0 to 3 in
// rows at heights 72, 6, -60 and -126, their columns 0 and 1 at x -150 and
// -62, the storehouse's column at -250 and the gate's at 212. A workshop
// stands on its place (its pivot at the bottom middle), 64 pixels square at
// level 1, 72 at level 2; a worker (24 x 32, the soles at its pivot) stands
// at the slot's work spot, 28 right of and 4 below the place, half a pixel up;
// the lead stands beside the gate with its soles at (236, 0).
TEST(GameBundleRun, TheYardShowsTheBuiltWorkshopsAndTheWorkersAtTheirStandPoints)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-game-yard-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_YARD_SAVE_WRITER) + "' '" + container + "' > /dev/null").c_str()),
              0);
    ASSERT_TRUE(fs::exists(container + "/save0"));
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    // The title's Start, then slot 0's Play continues the saved game through
    // the loading screen; the game scene has stood a while by the last tick.
    const PlayerRun run = Player(root + "/bundle", root + "/home", root + "/captures", 700,
                                 "300 touch down 0 333 211\n302 touch up 0 333 211\n"
                                 "340 touch down 0 348 120\n342 touch up 0 348 120\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("field object spawner:"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const Picture shot = LastCapture(root + "/captures");
    ASSERT_EQ(shot.width, 1334);
    ASSERT_EQ(shot.height, 750);

    // Pixels of a colour (within 12 in each channel) in a box of the yard,
    // given in design pixels from its lower left corner.
    auto inYard = [&](double x0, double y0, double w, double h, const Rgb& c)
    { return shot.Count(int(667 + 2 * x0), int(375 + 2 * y0), int(2 * w), int(2 * h), c.r, c.g, c.b, 12); };
    const struct
    {
        const char* what;
        double x, y, w, h;
        Rgb colour;
        int atLeast;
    } shown[] = {
        {"the storehouse's brick roof", -282, 72, 64, 64, kBrick, 1000},
        {"the plot's outline", -182, 72, 64, 64, kInk, 500},
        {"the plot's wooden fence", -182, 72, 64, 64, kBark, 1000},
        {"the level-2 plot's ripe crops", -98, 72, 72, 72, kGold, 150},
        {"the forge's stone walls", -182, 6, 64, 64, kStone, 2000},
        {"the workbench's gold block", -182, -60, 64, 64, kGold, 100},
        {"the enchanting table's crystal", -182, -126, 64, 64, kSky, 120},
        {"the expedition gate's timber", 180, 72, 64, 64, kBark, 2000},
        {"the expedition gate's wheels", 180, 72, 64, 64, kStone, 200},
        {"the plot's worker: blue hat", -134, 75, 24, 24, kSky, 60},
        {"the plot's worker: gold clothes", -134, 75, 24, 24, kGold, 60},
        {"the forge's worker: gold clothes", -134, 9, 24, 24, kGold, 60},
        {"the lead's outline", 224, 0, 24, 32, kInk, 100},
    };
    for (const auto& c : shown)
        EXPECT_GE(inYard(c.x, c.y, c.w, c.h, c.colour), c.atLeast) << c.what;
    // Nothing stands where nothing is built or nobody works.
    EXPECT_LT(inYard(-94, 6, 64, 64, kInk), 20) << "column 1 of the forge's row";
    EXPECT_LT(inYard(-94, -126, 64, 64, kInk), 20) << "column 1 of the enchanting table's row";
    EXPECT_LT(inYard(180, 6, 40, 64, kInk), 20) << "column 1 of the gate, left of the lead";
    EXPECT_LT(inYard(-134, -57, 24, 24, kSky) + inYard(-134, -57, 24, 24, kGold), 10) << "at the workbench";

    // The menu bar at its shown position, its bar from (814, 90) to
    // (1320, 180): the light faces (216, 204, 165) of its open buttons, at
    // least two of the seven 62 x 62 ones, and nothing of them above the bar.
    EXPECT_GT(shot.Count(822, 98, 490, 62, 216, 204, 165, 12), 2 * 62 * 62);
    EXPECT_EQ(shot.Count(814, 190, 506, 60, 216, 204, 165, 12), 0);
    fs::remove_all(root);
}

// The game bundle as the build writes it stays under 40 MB (40,000,000
// bytes), every file under its folder counted. The master-data cache is left
// out: the game itself writes it into the bundle's streaming-assets folder
// at its first start (./play runs on this very folder), the build does not.
TEST(GameBundle, TheBuiltBundleStaysUnderFortyMegabytes)
{
    const fs::path bundle = ORVEX_GAME_BUNDLE_DIR;
    const fs::path cache = bundle / "Data" / "Raw" / "master.cache";
    ASSERT_TRUE(fs::exists(bundle / "Data" / "globalgamemanagers")) << bundle;
    uintmax_t total = 0;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(bundle))
        if (e.is_regular_file() && e.path() != cache)
        {
            total += e.file_size();
            ++files;
        }
    EXPECT_GT(files, 1);
    EXPECT_LT(total, uintmax_t(40'000'000)) << files << " files";
    std::printf("the game bundle: %ju bytes in %d files\n", total, files);
}
} // namespace

// A picture of every screen a player reaches, and a reading of its
// canvases: the start (the title and the settings in each of the four
// languages, the slots, the new game, the opening, the game scene) on the
// start probe's bundle, and the game scene's windows on the game probe's
// bundle from a save some way into a game. Before each picture the script
// presses the screen check's key (tests/scripts/ScreenCheck.h), whose report
// names every visible text that leaves its rectangle, shows markup or a
// text's id, or holds a character the font lacks, and every image drawn
// without the sprite it needs. The pictures are kept in the build's
// `screens` folder with a contact sheet of them all (`contact.png`, in the
// order of `index.txt`), so a person can look every screen through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/game/e2e/ProbeRun.h"
#include "tools/artgen/ArtGenerator.h"

namespace
{
namespace fs = std::filesystem;
using proberun::ProbeRun;

// One screen: its picture's name and the faults its report named.
struct Screen
{
    std::string name;
    int texts = -1;
    std::vector<std::string> faults;
};

// The script's "shot NAME" lines become the check's key and the picture of
// the same screen a tick later.
std::string Expand(const std::string& script, std::vector<std::string>& names)
{
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("shot ", 0) == 0)
        {
            names.push_back(line.substr(5));
            out += "+20 key press f9\n+1 capture " + names.back() + "\n";
        }
        else
            out += line + "\n";
    }
    return out;
}

// The reports of a run, in the order of its shots.
std::vector<Screen> Reports(const ProbeRun& run, const std::vector<std::string>& names)
{
    std::vector<Screen> screens(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        screens[i].name = names[i];
    const std::regex head(R"(screen (\d+): (\d+) texts, (\d+) images, (\d+) faults)");
    const std::regex fault(R"(screen (\d+) fault: (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
    {
        std::smatch m;
        if (std::regex_match(l, m, head) && size_t(std::stoi(m[1])) - 1 < screens.size())
            screens[size_t(std::stoi(m[1])) - 1].texts = std::stoi(m[2]);
        else if (std::regex_match(l, m, fault) && size_t(std::stoi(m[1])) - 1 < screens.size())
            screens[size_t(std::stoi(m[1])) - 1].faults.push_back(m[2]);
    }
    return screens;
}

// The run's pictures into the build's screens folder, as GNN-NAME.png: G
// the test's letter, NN the picture's number in it.
void Keep(const ProbeRun& run, const std::vector<Screen>& screens, char group, int& number)
{
    fs::create_directories(ORVEX_SCREENS_DIR);
    for (const Screen& s : screens)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%c%02d-", group, ++number);
        std::error_code ec;
        fs::copy_file(run.root + "/captures/" + s.name + ".png",
                      std::string(ORVEX_SCREENS_DIR) + "/" + prefix + s.name + ".png",
                      fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << s.name << ": " << ec.message();
    }
}

// Every screen was read (its report came) and had nothing to fault.
void ExpectSound(const ProbeRun& run, const std::vector<Screen>& screens)
{
    proberun::ExpectClean(run);
    for (const Screen& s : screens)
    {
        EXPECT_GT(s.texts, 0) << s.name << ": no report, or no text on the screen";
        std::string all;
        for (const std::string& f : s.faults)
            all += "\n  " + f;
        EXPECT_TRUE(s.faults.empty()) << s.name << ":" << all;
    }
}

// The contact sheet of every kept picture, a quarter of its size each, four
// to a row on the art's navy, in the order of their names.
void WriteContactSheet()
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(ORVEX_SCREENS_DIR))
        if (e.path().extension() == ".png" && e.path().filename() != "contact.png")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const int cell = 4, cw = 1334 / cell, ch = 750 / cell, gap = 8, cols = 4;
    const int rows = int(files.size() + cols - 1) / cols;
    artgen::Picture sheet;
    sheet.width = cols * (cw + gap) + gap;
    sheet.height = rows * (ch + gap) + gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4)
        sheet.rgba[i] = 0x28, sheet.rgba[i + 1] = 0x42, sheet.rgba[i + 2] = 0x7e, sheet.rgba[i + 3] = 255;
    std::ofstream index(std::string(ORVEX_SCREENS_DIR) + "/index.txt");
    for (size_t n = 0; n < files.size(); ++n)
    {
        index << fs::path(files[n]).filename().string() << "\n";
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (!plat::host::ReadPng(files[n], &w, &h, &rgba) || w < cw * cell || h < ch * cell)
            continue;
        // Cell (col, row) from the sheet's top left; the pictures' rows run from the top.
        const int x0 = gap + int(n % cols) * (cw + gap), top = gap + int(n / cols) * (ch + gap);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
            {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < cell; ++dy)
                    for (int dx = 0; dx < cell; ++dx)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += rgba[(size_t(y * cell + dy) * size_t(w) + size_t(x * cell + dx)) * 4 + size_t(c)];
                const size_t at = (size_t(sheet.height - 1 - (top + y)) * size_t(sheet.width) + size_t(x0 + x)) * 4;
                for (int c = 0; c < 3; ++c)
                    sheet.rgba[at + size_t(c)] = uint8_t(sum[c] / (cell * cell));
            }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(artgen::EncodePicturePNG(sheet, png));
    std::ofstream(std::string(ORVEX_SCREENS_DIR) + "/contact.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

ProbeRun StartRun(const std::string& name, const std::string& script, const std::string& options)
{
    return proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_START_PROBE_BUNDLE_DIR, "orvex-screens-" + name,
                                     [](const std::string& root)
                                     {
                                         std::ofstream(root + "/slots.json") << "{\"slots\": []}";
                                         return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
                                     },
                                     options},
                                    script);
}

// A save past the guided start: money to spend, a yard of workshops.
ProbeRun GameRun(const std::string& name, const std::string& script)
{
    return proberun::RunProbePlayer(
        {ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-screens-" + name,
         [](const std::string& root)
         {
             std::ofstream(root + "/slots.json")
                 << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 5000, "storyStep": 50}]})";
             return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
         },
         ""},
        script);
}

// Touches are view points (half the screen pixels, from the top left).
std::string Tap(int x, int y, int after = 10)
{
    return "+" + std::to_string(after) + " touch down 0 " + std::to_string(x) + " " + std::to_string(y) +
           "\n+2 touch up 0 " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

class ScreenRun : public ::testing::Test
{
protected:
    int number = 0;
    static void TearDownTestSuite() { WriteContactSheet(); }
};

// The title in each language (the device's language picks it at the first
// start) and its settings panel (the title's second button).
TEST_F(ScreenRun, TitleAndSettingsInEachLanguage)
{
    for (const char* language : {"en", "fr", "de", "es"})
    {
        std::vector<std::string> names;
        const std::string l = language;
        const std::string script = Expand("wait \"main panel\" shown\nshot title-" + l + "\n" + Tap(333, 258, 20) +
                                              "shot settings-" + l + "\n",
                                          names);
        const ProbeRun run = StartRun("title-" + l, script, "--languages=" + l);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'a', number);
        ExpectSound(run, screens);
    }
}

// The slots, the new game's panels, the opening and the game scene.
TEST_F(ScreenRun, FromTheSlotsToTheGame)
{
    std::vector<std::string> names;
    const std::string script =
        Expand("wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\nshot slots\n" +
                   Tap(348, 120) + "wait \"new game panel\" name\nshot new-game-name\n" + Tap(333, 104) +
                   "+4 key type \"Ada\"\n" + Tap(398, 225) + Tap(333, 296, 8) +
                   "wait \"new game panel\" option\nshot new-game-companion\n" + Tap(333, 296) +
                   "wait skip shown\nshot opening\n" + Tap(611, 348) + "wait scene Game\nshot game\n",
               names);
    const ProbeRun run = StartRun("start", script, "");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'b', number);
    ExpectSound(run, screens);
}

// The game scene's windows: the menu bar's buttons (view x 427.5 + 35 i,
// y 310), each window closed by its Close (view (568, 57)); the roster's
// skill tab; a workshop's menu; the battle view, closed by its own Close
// (433, 34); the pause menu and its save message.
TEST_F(ScreenRun, TheGameScenesWindows)
{
    std::vector<std::string> names;
    std::string script = "wait money 5000\n+100 key press f9\n+1 capture yard\n";
    names.push_back("yard");
    const char* windows[] = {nullptr, "entries", "roster", "catalogue", "shop", "stock"};
    for (int i = 1; i <= 5; ++i)
    {
        script += Tap(427 + 35 * i, 310, 20);
        script += Expand(std::string("shot ") + windows[i] + "\n", names);
        if (i == 2)
        {
            script += Tap(289, 115);
            script += Expand("shot roster-skill\n", names);
        }
        script += Tap(568, 57, 5);
    }
    script += Tap(637, 310, 20);
    script += Expand("shot battle-view\n", names);
    script += Tap(433, 34, 5) + Tap(184, 112, 30);
    script += Expand("shot workshop-menu\n", names);
    script += Tap(568, 57, 5) + Tap(590, 26, 30);
    script += Expand("shot pause\n", names);
    script += Tap(333, 140) + "wait \"pause message\" Saved.\n";
    script += Expand("shot saved\n", names);
    const ProbeRun run = GameRun("windows", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'c', number);
    ExpectSound(run, screens);
}
} // namespace

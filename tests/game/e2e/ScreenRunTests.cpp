// A picture of every screen a player reaches, and a reading of its
// canvases: the start (the title and the settings in each of the four
// languages, the slots, the new game, the opening, the game scene) on the
// start probe's bundle, and the game scene's windows on the game probe's
// bundle from a save some way into a game, and the battle view's lanes and
// result panel on the battle runs' bundle. Before each picture the script
// presses the screen check's key (tests/scripts/ScreenCheck.h), whose report
// names every visible text that leaves its rectangle, shows markup or a
// text's id, or holds a character the font lacks, and every image drawn
// without the sprite it needs. The pictures are kept in the build's
// `screens` folder with a contact sheet of them all (`contact.png`, in the
// order of `index.txt`), so a person can look every screen through.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/host/FrameCapture.h"
#include "tests/game/e2e/ProbeRun.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"
#include "tools/artgen/ArtGenerator.h"

namespace
{
namespace fs = std::filesystem;
using proberun::ProbeRun;

// A text's box on the screen (pixels from the bottom left: x0, y0, x1, y1)
// and its colour.
struct TextBox
{
    int box[4];
    double colour[3];
    bool dimmed; // under a modal's dimmer: not there to be read
    std::string path;
};

// One screen: its picture's name, its texts' boxes and the faults its
// report named.
struct Screen
{
    std::string name;
    int texts = -1;
    std::vector<TextBox> boxes;
    std::vector<std::string> faults;
};

// The script's "shot NAME" lines become the check's key 20 ticks on and the
// picture of the same screen a tick later; "shot at once NAME" presses the
// key on the next tick, for a screen that stands only a few ticks.
std::string Expand(const std::string& script, std::vector<std::string>& names)
{
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("shot at once ", 0) == 0)
        {
            names.push_back(line.substr(13));
            out += "+1 key press f9\n+1 capture " + names.back() + "\n";
        }
        else if (line.rfind("shot ", 0) == 0)
        {
            names.push_back(line.substr(5));
            out += "+20 key press f9\n+1 capture " + names.back() + "\n";
        }
        else
            out += line + "\n";
    }
    return out;
}

// The relative luminance of an sRGB colour (0 to 255 a channel).
double Luminance(double r, double g, double b)
{
    auto lin = [](double c)
    {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// The contrast of two colours, 1 (the same) to 21 (black on white).
double Contrast(const double a[3], const double b[3])
{
    const double la = Luminance(a[0], a[1], a[2]), lb = Luminance(b[0], b[1], b[2]);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of a text's box by how many pixels have them (in steps of 16
// a channel). The text's ink as the picture shows it is the colour nearest
// its own among those with a share of the pixels (half a percent: a small
// text's thin strokes in a wide box are few); the background it is read
// on is the most common of the colours unlike the ink in the box's middle. False when no colour
// of the box is near the text's (an overlay tints it: not there to be read).
bool BackgroundAndInk(const std::vector<uint8_t>& rgba, int w, int h, const int box[4], const double text[3],
                      double back[3], double ink[3])
{
    std::map<int, std::array<double, 4>> bins;
    int total = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], h); ++y)
        for (int x = std::max(box[0], 0); x < std::min(box[2], w); ++x)
        {
            const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            std::array<double, 4>& bin = bins[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            bin[0] += p[0], bin[1] += p[1], bin[2] += p[2], bin[3] += 1;
            ++total;
        }
    auto distance = [](const double a[3], const double b[3])
    { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); };
    double nearest = 1e9;
    for (const auto& [key, bin] : bins)
    {
        if (bin[3] < std::max(3.0, 0.005 * total))
            continue;
        const double colour[3] = {bin[0] / bin[3], bin[1] / bin[3], bin[2] / bin[3]};
        if (const double d = distance(colour, text); d < nearest)
        {
            nearest = d;
            for (int k = 0; k < 3; ++k)
                ink[k] = colour[k];
        }
    }
    if (nearest > 90)
        return false;
    // The background from the box's middle (its inner half each way), where
    // a label sits on its button's face rather than on the button's frame.
    std::map<int, std::array<double, 4>> middle;
    const int bw = box[2] - box[0], bh = box[3] - box[1];
    for (int y = std::max(box[1] + bh / 4, 0); y < std::min(box[3] - bh / 4, h); ++y)
        for (int x = std::max(box[0] + bw / 4, 0); x < std::min(box[2] - bw / 4, w); ++x)
        {
            const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            const double colour[3] = {double(p[0]), double(p[1]), double(p[2])};
            if (distance(colour, ink) <= 60)
                continue;
            std::array<double, 4>& bin = middle[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            bin[0] += p[0], bin[1] += p[1], bin[2] += p[2], bin[3] += 1;
        }
    double most = 0;
    for (const auto& [key, bin] : middle)
        if (bin[3] > most)
        {
            most = bin[3];
            for (int k = 0; k < 3; ++k)
                back[k] = bin[size_t(k)] / bin[3];
        }
    return most > 0;
}

// The reports of a run, in the order of its shots.
std::vector<Screen> Reports(const ProbeRun& run, const std::vector<std::string>& names)
{
    std::vector<Screen> screens(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        screens[i].name = names[i];
    const std::regex head(R"(screen (\d+): (\d+) texts, (\d+) images, (\d+) faults)");
    const std::regex fault(R"(screen (\d+) fault: (.*))");
    const std::regex box(R"(screen (\d+) box (-?\d+) (-?\d+) (-?\d+) (-?\d+) (\d+) (\d+) (\d+) ([01]) (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
    {
        std::smatch m;
        if (std::regex_match(l, m, head) && size_t(std::stoi(m[1])) - 1 < screens.size())
            screens[size_t(std::stoi(m[1])) - 1].texts = std::stoi(m[2]);
        else if (std::regex_match(l, m, fault) && size_t(std::stoi(m[1])) - 1 < screens.size())
            screens[size_t(std::stoi(m[1])) - 1].faults.push_back(m[2]);
        else if (std::regex_match(l, m, box) && size_t(std::stoi(m[1])) - 1 < screens.size())
            screens[size_t(std::stoi(m[1])) - 1].boxes.push_back(
                {{std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])},
                 {std::stod(m[6]), std::stod(m[7]), std::stod(m[8])},
                 m[9] == "1",
                 m[10]});
    }
    // Every text is read against the picture behind it: at least 3 to 1, the
    // contrast the art style asks of the game's texts.
    for (Screen& s : screens)
    {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (!plat::host::ReadPng(run.root + "/captures/" + s.name + ".png", &w, &h, &rgba))
            continue;
        for (const TextBox& t : s.boxes)
        {
            if (t.dimmed)
                continue;
            double back[3], ink[3];
            if (!BackgroundAndInk(rgba, w, h, t.box, t.colour, back, ink))
                continue;
            if (const double c = Contrast(ink, back); c < 3.0)
            {
                char line[160];
                std::snprintf(line, sizeof line, "contrast %.1f: text %.0f %.0f %.0f on %.0f %.0f %.0f, ", c, ink[0],
                              ink[1], ink[2], back[0], back[1], back[2]);
                s.faults.push_back(line + t.path);
            }
        }
    }
    return screens;
}

// Whether a test of this name is one of the binary's own.
bool IsATestHere(const std::string& name)
{
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
            if (name == std::string(suite.name()) + "." + suite.GetTestInfo(j)->name())
                return true;
    }
    return false;
}

// The run's pictures into the screens folder DIR, as GNN-NAME.png: G the
// test's letter, NN the picture's number in it. A test's first pictures
// clear the letter's older ones first, so that the folder holds only what
// the tests' last runs showed. Each letter belongs to one test (OWNER, its
// full name), noted in DIR/keepers: a second test with the same letter would
// clear the first one's pictures off the sheet, so it keeps nothing and the
// fault names both. A note left by a test that is no longer here is stale.
std::string KeepIn(const std::string& dir, const ProbeRun& run, const std::vector<Screen>& screens, char group,
                   int& number, const std::string& owner)
{
    fs::create_directories(dir + "/keepers");
    const std::string note = dir + "/keepers/" + std::to_string(int(static_cast<unsigned char>(group)));
    std::string keeper;
    std::getline(std::ifstream(note), keeper);
    if (!keeper.empty() && keeper != owner && IsATestHere(keeper))
        return std::string("the letter ") + group + " is " + keeper + "'s, not " + owner + "'s";
    std::ofstream(note) << owner << "\n";
    if (number == 0)
    {
        const std::regex own(std::string(1, group) + R"(\d\d-.*\.png)");
        std::vector<fs::path> old;
        for (const auto& e : fs::directory_iterator(dir))
            if (std::regex_match(e.path().filename().string(), own))
                old.push_back(e.path());
        for (const fs::path& f : old)
            fs::remove(f);
    }
    for (const Screen& s : screens)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%c%02d-", group, ++number);
        std::error_code ec;
        fs::copy_file(run.root + "/captures/" + s.name + ".png", dir + "/" + prefix + s.name + ".png",
                      fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << s.name << ": " << ec.message();
    }
    return "";
}

void Keep(const ProbeRun& run, const std::vector<Screen>& screens, char group, int& number)
{
    const ::testing::TestInfo& self = *::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_EQ(
        KeepIn(ORVEX_SCREENS_DIR, run, screens, group, number, std::string(self.test_suite_name()) + "." + self.name()),
        "");
}

// Every screen was read (its report came) and had nothing to fault.
void ExpectSound(const ProbeRun& run, const std::vector<Screen>& screens)
{
    proberun::ExpectClean(run);
    for (const Screen& s : screens)
    {
        EXPECT_GE(s.texts, 0) << s.name << ": no report";
        std::string all;
        for (const std::string& f : s.faults)
            all += "\n  " + f;
        EXPECT_TRUE(s.faults.empty()) << s.name << ":" << all;
    }
}

// The caption under a contact sheet's cell: the picture's file name in a
// small block font (3 x 5 cells a letter, each cell 2 x 2 pixels), light on
// the sheet's navy. Letters it has no glyph for leave a space.
void DrawCaption(artgen::Picture& sheet, int x0, int top, const std::string& text)
{
    static const std::map<char, const char*> glyphs = {
        {'-', "000000111000000"}, {'.', "000000000000010"}, {'0', "111101101101111"}, {'1', "010110010010111"},
        {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
        {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
        {'a', "010101111101101"}, {'b', "110101110101110"}, {'c', "011100100100011"}, {'d', "110101101101110"},
        {'e', "111100110100111"}, {'f', "111100110100100"}, {'g', "011100101101011"}, {'h', "101101111101101"},
        {'i', "111010010010111"}, {'j', "001001001101010"}, {'k', "101101110101101"}, {'l', "100100100100111"},
        {'m', "101111111101101"}, {'n', "110101101101101"}, {'o', "010101101101010"}, {'p', "110101110100100"},
        {'q', "010101101110011"}, {'r', "110101110101101"}, {'s', "011100010001110"}, {'t', "111010010010010"},
        {'u', "101101101101111"}, {'v', "101101101101010"}, {'w', "101101111111101"}, {'x', "101101010101101"},
        {'y', "101101010010010"}, {'z', "111001010100111"},
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto g = glyphs.find(char(std::tolower(static_cast<unsigned char>(text[i]))));
        if (g == glyphs.end())
            continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (g->second[row * 3 + col] == '1')
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            const int x = x0 + int(i) * 8 + col * 2 + dx, y = top + row * 2 + dy;
                            if (x < 0 || x >= sheet.width || y < 0 || y >= sheet.height)
                                continue;
                            const size_t at = (size_t(sheet.height - 1 - y) * size_t(sheet.width) + size_t(x)) * 4;
                            sheet.rgba[at] = 0xee, sheet.rgba[at + 1] = 0xe6, sheet.rgba[at + 2] = 0xcc;
                        }
    }
}

// The contact sheet of every kept picture in DIR, a quarter of its size
// each, four to a row on the art's navy, in the order of their names, each
// with its name under it.
constexpr int kSheetCell = 4, kSheetGap = 8, kSheetCaption = 14, kSheetColumns = 4;

void WriteContactSheetIn(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png" && e.path().filename() != "contact.png")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const int cell = kSheetCell, cw = 1334 / cell, ch = 750 / cell, gap = kSheetGap, cols = kSheetColumns;
    const int rowHeight = ch + kSheetCaption + gap;
    const int rows = int(files.size() + cols - 1) / cols;
    artgen::Picture sheet;
    sheet.width = cols * (cw + gap) + gap;
    sheet.height = rows * rowHeight + gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4)
        sheet.rgba[i] = 0x28, sheet.rgba[i + 1] = 0x42, sheet.rgba[i + 2] = 0x7e, sheet.rgba[i + 3] = 255;
    std::ofstream index(dir + "/index.txt");
    for (size_t n = 0; n < files.size(); ++n)
    {
        const std::string name = fs::path(files[n]).filename().string();
        index << name << "\n";
        // Cell (col, row) from the sheet's top left; the pictures' rows run from the top.
        const int x0 = gap + int(n % cols) * (cw + gap), top = gap + int(n / cols) * rowHeight;
        DrawCaption(sheet, x0, top + ch + 2, name.substr(0, name.size() - 4));
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (!plat::host::ReadPng(files[n], &w, &h, &rgba) || w < cw * cell || h < ch * cell)
            continue;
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
    std::ofstream(dir + "/contact.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void WriteContactSheet()
{
    WriteContactSheetIn(ORVEX_SCREENS_DIR);
}

TEST(ScreenPictures, TheContactSheetNamesEachPictureUnderItsCell)
{
    // Two plain pictures: under each cell its name in light letters, the two
    // names drawn apart (their letters differ), and nothing light in the
    // pictures' own cells.
    const std::string dir = (fs::temp_directory_path() / "orvex-screens-sheet").string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"a01-yard", "b02-shop-fr"})
    {
        artgen::Picture p;
        p.width = 1334, p.height = 750;
        p.rgba.assign(size_t(p.width) * size_t(p.height) * 4, 40);
        std::vector<uint8_t> png;
        ASSERT_TRUE(artgen::EncodePicturePNG(p, png));
        std::ofstream(dir + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    WriteContactSheetIn(dir);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(dir + "/contact.png", &w, &h, &rgba));
    const int cw = 1334 / kSheetCell, ch = 750 / kSheetCell;
    // The light pixels of a box (from the sheet's top left), row by row.
    const auto light = [&](int x0, int y0, int bw, int bh)
    {
        std::string marks;
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x)
            {
                const uint8_t* px = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; // rows from the top
                marks += px[0] > 200 && px[1] > 200 ? '#' : '.';
            }
        return marks;
    };
    const int captionTop = kSheetGap + ch;
    const std::string first = light(kSheetGap, captionTop, cw, kSheetCaption);
    const std::string second = light(2 * kSheetGap + cw, captionTop, cw, kSheetCaption);
    // The lit cells of the glyphs, counted by hand: "a01-yard" 10 + 12 + 8 + 3 + 7 + 10 + 10 + 10 = 70,
    // "b02-shop-fr" 10 + 12 + 8 + 3 + 7 + 11 + 8 + 8 + 3 + 8 + 10 = 88; 4 pixels a cell.
    EXPECT_EQ(std::count(first.begin(), first.end(), '#'), 70 * 4);
    EXPECT_EQ(std::count(second.begin(), second.end(), '#'), 88 * 4);
    EXPECT_NE(first, second);
    const std::string picture = light(kSheetGap, kSheetGap, cw, ch);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '#'), 0);
    std::ifstream index(dir + "/index.txt");
    std::string line;
    std::getline(index, line);
    EXPECT_EQ(line, "a01-yard.png");
    fs::remove_all(dir);
}

// The pictures a test keeps replace the ones its letter kept before (a
// picture a test no longer takes goes), and leave the other tests' alone;
// the run's second pictures follow its first.
TEST(ScreenPictures, ATestsPicturesReplaceItsOldOnesOnly)
{
    const std::string dir = (fs::temp_directory_path() / "orvex-screens-keep").string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/run/captures");
    for (const char* name : {"d01-job-menu.png", "d02-battle-idle.png", "c01-yard.png", "dd-notes.png"})
        std::ofstream(dir + "/" + name) << "old";
    for (const char* name : {"idle.png", "cleared.png"})
        std::ofstream(dir + "/run/captures/" + name) << "new";
    ProbeRun run;
    run.root = dir + "/run";
    std::vector<Screen> first(1), second(1);
    first[0].name = "idle";
    second[0].name = "cleared";
    int number = 0;
    EXPECT_EQ(KeepIn(dir, run, first, 'd', number, "ScreenRun.TheBattleViewsLanesAndResults"), "");
    EXPECT_EQ(KeepIn(dir, run, second, 'd', number, "ScreenRun.TheBattleViewsLanesAndResults"), "");
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"c01-yard.png", "d01-idle.png", "d02-cleared.png", "dd-notes.png"}));
    std::ifstream in(dir + "/d01-idle.png");
    std::string body;
    std::getline(in, body);
    EXPECT_EQ(body, "new");
    fs::remove_all(dir);
}

// Two tests of one letter: the second keeps nothing and says whose the
// letter is, so neither clears the other's pictures off the sheet; a note
// left by a test that is gone gives the letter to the one keeping now.
TEST(ScreenPictures, ALetterKeepsOneTestsPictures)
{
    const std::string dir = (fs::temp_directory_path() / "orvex-screens-letter").string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/run/captures");
    std::ofstream(dir + "/run/captures/yard.png") << "first";
    std::ofstream(dir + "/run/captures/roster.png") << "second";
    ProbeRun run;
    run.root = dir + "/run";
    std::vector<Screen> first(1), second(1);
    first[0].name = "yard";
    second[0].name = "roster";
    const std::string spanish = "ScreenRun.TheGameScenesWindowsInSpanish",
                      lists = "ScreenRun.TheListsAndTheAreaPanelAfterTitleAndPlay";
    int number = 0;
    EXPECT_EQ(KeepIn(dir, run, first, 'u', number, spanish), "");
    number = 0;
    EXPECT_EQ(KeepIn(dir, run, second, 'u', number, lists),
              "the letter u is ScreenRun.TheGameScenesWindowsInSpanish's, not "
              "ScreenRun.TheListsAndTheAreaPanelAfterTitleAndPlay's");
    EXPECT_TRUE(fs::exists(dir + "/u01-yard.png"));
    EXPECT_FALSE(fs::exists(dir + "/u01-roster.png"));
    // The same test again keeps its pictures in place of its old ones.
    number = 0;
    EXPECT_EQ(KeepIn(dir, run, second, 'u', number, spanish), "");
    EXPECT_FALSE(fs::exists(dir + "/u01-yard.png"));
    EXPECT_TRUE(fs::exists(dir + "/u01-roster.png"));
    // A test no longer in the binary left the note: the letter passes on.
    std::ofstream(dir + "/keepers/" + std::to_string(int('u'))) << "ScreenRun.AWindowNoLongerTaken\n";
    number = 0;
    EXPECT_EQ(KeepIn(dir, run, first, 'u', number, lists), "");
    EXPECT_TRUE(fs::exists(dir + "/u01-yard.png"));
    fs::remove_all(dir);
}

// SLOTS: the home's save slots, as savegen reads them (none by default).
ProbeRun StartRun(const std::string& name, const std::string& script, const std::string& options,
                  const std::string& slots = "[]")
{
    return proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_START_PROBE_BUNDLE_DIR, "orvex-screens-" + name,
                                     [slots](const std::string& root)
                                     {
                                         std::ofstream(root + "/slots.json") << "{\"slots\": " << slots << "}";
                                         return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
                                     },
                                     options},
                                    script);
}

// The menu save (tests/support/game/MenuSaveWriter.cpp): money 100, a
// member working the field plot, ores known and two entries owned.
// With "workshops", the same game with a slot of every category in the
// first column; with "stocked", four of the town's entries open and ores
// and herbs in the storehouse. Another writer (WRITER) saves its own game.
ProbeRun GameRun(const std::string& name, const std::string& script, const std::string& save = "",
                 const std::string& writer = ORVEX_MENU_SAVE_WRITER, int language = 0)
{
    return proberun::RunProbePlayer(
        {ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-screens-" + name,
         [save, writer, language](const std::string& root)
         {
             // The game scene reads the language the title stored (LANGUAGE,
             // 0 English): the run starts past the title, so its preference
             // is written here.
             if (language != 0)
             {
                 fs::create_directories(root + "/home/Library/Preferences");
                 std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
                     << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     << "<key>language</key><integer>" << language << "</integer></dict></plist>\n";
             }
             return "'" + writer + "' " + save;
         },
         ""},
        script);
}

// The box of the image at PATH on screen N of the run (pixels from the
// bottom left: x0, y0, x1, y1); zeros when it was not shown.
std::array<int, 4> ImageBox(const ProbeRun& run, size_t screen, const std::string& path)
{
    const std::regex line("screen " + std::to_string(screen) + R"( image (-?\d+) (-?\d+) (-?\d+) (-?\d+) (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line) && m[5] == path)
            return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return {0, 0, 0, 0};
}

// Touches are view points (half the screen pixels, from the top left).
std::string Tap(int x, int y, int after = 10)
{
    return "+" + std::to_string(after) + " touch down 0 " + std::to_string(x) + " " + std::to_string(y) +
           "\n+2 touch up 0 " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The caption of a dropdown drawn with the button art (a light face over a
// darker lip, in a dark outline) stands in the middle of the light face:
// down a column of the face right of the caption (26 pixels left of the
// arrow's box), the light rows are the face and the brown ones below them
// the lip; the rows from the lip's foot to the face's top holding the
// caption's dark letters (between its left end and that column) lie on the
// face, their middle within 3 pixels of
// the face's. BOX is the dropdown's box on the screen.
void ExpectCaptionOnItsFace(const ProbeRun& run, const std::string& shot, const std::array<int, 4>& box)
{
    SCOPED_TRACE(shot);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/" + shot + ".png", &w, &h, &rgba));
    ASSERT_GT(box[2] - box[0], 200) << "no dropdown";
    auto at = [&](int x, int y) { return &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; };
    const int column = box[2] - 70;
    int faceLow = h, faceHigh = -1, lipLow = h, lipHigh = -1;
    for (int y = box[1]; y < box[3]; ++y)
    {
        const uint8_t* p = at(column, y);
        if (p[0] > 200 && p[1] > 150)
            faceLow = std::min(faceLow, y), faceHigh = std::max(faceHigh, y);
        else if (p[0] > 90 && p[0] < 160 && p[2] < 90)
            lipLow = std::min(lipLow, y), lipHigh = std::max(lipHigh, y);
    }
    ASSERT_LE(faceLow, faceHigh) << "no light face";
    ASSERT_GE(lipHigh, 0) << "no lip";
    ASSERT_LT(lipHigh, faceLow) << "the lip is not under the face";
    int inkLow = h, inkHigh = -1;
    for (int y = lipLow; y <= faceHigh; ++y)
        for (int x = box[0] + 45; x < column; ++x)
            if (const uint8_t* p = at(x, y); p[0] + p[1] + p[2] < 200)
                inkLow = std::min(inkLow, y), inkHigh = std::max(inkHigh, y);
    ASSERT_LE(inkLow, inkHigh) << "no caption";
    EXPECT_GT(inkLow, lipHigh) << "the caption's letters reach the lip";
    EXPECT_LE(std::abs((inkLow + inkHigh) - (faceLow + faceHigh)), 6)
        << "the caption (rows " << inkLow << " to " << inkHigh << ") is off the middle of its face (rows " << faceLow
        << " to " << faceHigh << ")";
}

class ScreenRun : public ::testing::Test
{
protected:
    int number = 0;
    static void TearDownTestSuite() { WriteContactSheet(); }
};

std::string ShownText(const ProbeRun& run, size_t screen, const std::string& path);

// The title in each language (the device's language picks it at the first
// start), its settings panel (the title's second button) and the settings'
// help panel (its "?", at design 967..1167 x 360..420), titled in the
// player's language as the credits panel is.
TEST_F(ScreenRun, TitleAndSettingsInEachLanguage)
{
    const struct
    {
        const char* language;
        const char* helpTitle;
    } cases[] = {{"en", "Help"}, {"fr", "Aide"}, {"de", "Hilfe"}, {"es", "Ayuda"}};
    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        const std::string l = c.language;
        const std::string script =
            Expand("wait \"main panel\" shown\nshot title-" + l + "\n" + Tap(333, 258, 20) + "shot settings-" + l +
                       "\n" + Tap(533, 180, 10) + "shot settings-help-" + l + "\n",
                   names);
        const ProbeRun run = StartRun("title-" + l, script, "--languages=" + l);
        const std::vector<Screen> screens = Reports(run, names);
        ExpectCaptionOnItsFace(run, names[1], ImageBox(run, 2, "Title UI/Settings Panel/Language Dropdown"));
        // The Credits button comes and goes with the title's main panel: left
        // lit under the settings, its panel would open behind them.
        const std::array<int, 4> none = {0, 0, 0, 0};
        EXPECT_NE(ImageBox(run, 1, "Title UI/Title Root/Credits Button"), none) << l << ": no Credits on the title";
        EXPECT_EQ(ImageBox(run, 2, "Title UI/Title Root/Credits Button"), none) << l << ": Credits under the settings";
        Keep(run, screens, 'a', number);
        ExpectSound(run, screens);
        EXPECT_EQ(ShownText(run, 3, "/Sub Panel B/Help Title"), c.helpTitle) << l;
        // Each volume bar lights its track up to its handle's middle: at the
        // first start's full volume, the bar (design x 310, 330 wide, on the
        // panel at 67) has its track 5 in from each end, 382 to 702, and its
        // handle the last 0.15 of it, 654 to 702: lit from 382 to 678.
        for (const char* bar : {"Music Bar", "Effects Bar"})
        {
            const std::string b = bar;
            const std::array<int, 4> fill =
                ImageBox(run, 2, "Title UI/Settings Panel/" + b + "/" + b + " Area/" + b + " Fill");
            EXPECT_NEAR(fill[0], 382, 1) << l << " " << b;
            EXPECT_NEAR(fill[2], 678, 1) << l << " " << b;
        }
        // The help panel dims the settings under it, as the other modals
        // do: its dimmer covers the screen and the settings' labels read as
        // under it.
        const std::array<int, 4> dimmer = ImageBox(run, 3, "Title UI/Settings Panel/Sub Panel B");
        EXPECT_TRUE(dimmer[0] <= 0 && dimmer[1] <= 0 && dimmer[2] >= 1334 && dimmer[3] >= 750)
            << l << ": no dimmer under the help panel";
        const auto label = std::find_if(screens[2].boxes.begin(), screens[2].boxes.end(),
                                        [](const TextBox& t) { return t.path == "Title UI/Settings Panel/Label 0"; });
        ASSERT_NE(label, screens[2].boxes.end()) << l;
        EXPECT_TRUE(label->dimmed) << l << ": the settings' first label reads undimmed under the help panel";
        if (!HasFailure())
            fs::remove_all(run.root); // the pictures are kept in the screens folder
    }
}

// The screen check's own screen (the key "f8", tests/scripts/ScreenCheck.cpp)
// laid over the title: each case's plate holds a layout the check must
// fault or pass. The letters of a text inside its rectangle that touch its
// plate's outline, a button beside it, or another text's letters, and a
// list's row shown past its plate's outline, a label best fit shrank and a
// text set in small type (letters under 10.5 pixels on a window 667 wide)
// and a text in a box too short for its one line (drawn as nothing) are
// faults; the same kept clear, or large, are not. A word with a coloured
// shadow two points off is drawn twice; with an outline it is not.
TEST_F(ScreenRun, TheCheckFaultsLettersOnAnEdgeAndRowsPastTheirPanel)
{
    std::vector<std::string> names;
    const std::string script = Expand("wait \"main panel\" shown\n+5 key press f8\nshot check-fixture\n", names);
    const ProbeRun run = StartRun("check-fixture", script, "--languages=en");
    const std::vector<Screen> screens = Reports(run, names);
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_NE(run.log.find("check fixture: laid out on"), std::string::npos) << run.log;
    Keep(run, screens, 'A', number);
    const struct
    {
        const char* kind;    // the fault's first words
        const char* subject; // the element it names, after the fixture's name
        bool faulted;
    } cases[] = {
        {"touches its box", "Edge Plate/Check Fixture Edge Text on ", true},
        {"touches its box", "Clear Plate/Check Fixture Clear Text on ", false},
        {"touches a neighbour", "Offer Plate/Check Fixture Offer Text beside ", true},
        {"touches a neighbour", "Apart Plate/Check Fixture Apart Text beside ", false},
        {"touches a neighbour", "Words Plate/Check Fixture Words Left beside ", true},
        {"crosses its panel", "List Plate/Check Fixture List/Check Fixture List Row 1 on ", true},
        {"crosses its panel", "List Plate/Check Fixture List/Check Fixture List Row 2 on ", false},
        {"crosses its panel", "Rows Plate/Check Fixture Loose List/Check Fixture Loose Row(Clone) on ", true},
        {"past the screen's edge", "Rows Plate/Check Fixture Loose List/Check Fixture Low Row(Clone): ", true},
        {"past the screen's edge", "Rows Plate/Check Fixture Loose List/Check Fixture Loose Row(Clone): ", false},
        {"crosses its panel", "Rows Plate/Check Fixture View/Check Fixture Cut Row(Clone) on ", false},
        {"shrunk past reading", "Fit Plate/Check Fixture Squeezed Button/", true},
        {"shrunk past reading", "Fit Plate/Check Fixture Roomy Button/", false},
        {"too small to read", "Type Plate/Check Fixture Small Type:", true},
        {"too small to read", "Type Plate/Check Fixture Large Type:", false},
        {"too small to read", "Fit Plate/Check Fixture Roomy Button/", false},
        {"not drawn", "Room Plate/Check Fixture Cramped Type:", true},
        {"not drawn", "Room Plate/Check Fixture Roomy Type:", false},
        {"word left alone", "Break Plate/Check Fixture Stranded Break:", true},
        {"word left alone", "Break Plate/Check Fixture Kept Break:", false},
        {"drawn twice", "Copy Plate/Check Fixture Shadowed Word:", true},
        {"drawn twice", "Copy Plate/Check Fixture Outlined Word:", false},
        {"cut short", "Cut Plate/Check Fixture Cut Name:", true},
        {"cut short", "Cut Plate/Check Fixture Whole Name:", false},
    };
    std::string all;
    for (const std::string& f : screens[0].faults)
        all += "\n  " + f;
    for (const auto& c : cases)
    {
        const std::string head = std::string(c.kind) + " ", subject = std::string("Check Fixture ") + c.subject;
        const bool found = std::any_of(screens[0].faults.begin(), screens[0].faults.end(),
                                       [&](const std::string& f)
                                       { return f.rfind(head, 0) == 0 && f.find(subject) != std::string::npos; });
        EXPECT_EQ(found, c.faulted) << c.kind << " " << c.subject << ":" << all;
    }
    // The plates' own texts beside nothing but their plate touch nothing.
    for (const char* quiet : {"Clear Text", "Apart Text", "Apart Button", "Offer Button", "Edge Text beside"})
        for (const std::string& f : screens[0].faults)
            EXPECT_FALSE(f.rfind("touches a neighbour ", 0) == 0 &&
                         f.find(std::string("Check Fixture ") + quiet) != std::string::npos &&
                         f.find(std::string("Check Fixture ") + quiet) < f.find(" beside "))
                << f;
    if (!HasFailure())
        fs::remove_all(run.root);
}

std::string ShownText(const ProbeRun& run, size_t screen, const std::string& path);

// Every text shown on SCREEN of the run, by its path.
std::map<std::string, std::string> ShownTexts(const ProbeRun& run, size_t screen)
{
    std::map<std::string, std::string> texts;
    const std::regex line("screen " + std::to_string(screen) + R"( text (.*): rect .*, canvas -?\d+: (.*))");
    std::istringstream lines(run.log);
    std::string* last = nullptr;
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line))
            last = &(texts[m[1]] = m[2]);
        else if (last && l.rfind("screen ", 0) != 0 && l.rfind("probe ", 0) != 0)
            *last += "\n" + l; // a text of several lines goes on
        else
            last = nullptr;
    return texts;
}

// The title, its credits panel and the slot panel (with its cloud buttons)
// in each language, and the loading word of the new game's load: in French,
// German and Spanish no text of them reads as the English run's does
// (but the build's version line), and the labels the player's language
// gives them are the ones below. The Credits and its panel's Close come
// from the text table (rows 332 and 18).
TEST_F(ScreenRun, TheTitleAndTheSlotPanelSpeakEachLanguage)
{
    const char* languages[] = {"en", "fr", "de", "es"};
    const struct
    {
        const char* path;
        const char* words[4];
    } labels[] = {
        {"/Credits Button Label", {"Credits", "Crédits", "Mitwirkende", "Créditos"}},
        {"/Credits Close Label", {"Close", "Fermer", "Schließen", "Cerrar"}},
        {"/Credits Title", {"Credits", "Crédits", "Mitwirkende", "Créditos"}},
        {"/Credits Thanks", {"Thank you for playing", "Merci d'avoir joué", "Danke fürs Spielen", "Gracias por jugar"}},
        {"/Slot Upload 0 Label", {"Upload", "Envoyer", "Senden", "Subir"}},
        {"/Slot Download 2 Label", {"Download", "Recevoir", "Abrufen", "Bajar"}},
    };
    const char* loading[] = {"Loading ", "Chargement ", "Laden ", "Cargando "};
    const std::vector<std::string> shots = {"title-words", "credits", "slots-words"};
    std::vector<std::map<std::string, std::string>> english(shots.size());
    for (size_t l = 0; l < 4; ++l)
    {
        SCOPED_TRACE(languages[l]);
        const std::string code = languages[l];
        std::vector<std::string> names;
        // Credits (view (53, 353)), its panel's Close (333, 269), Start,
        // then slot 0's Play: the new game loads.
        const std::string script = Expand("wait \"main panel\" shown\nshot title-words-" + code + "\n" +
                                              Tap(53, 353, 5) + "shot credits-" + code + "\n" + Tap(333, 269, 5) +
                                              Tap(333, 211, 5) + "wait \"slot panel\" shown\nshot slots-words-" + code +
                                              "\n" + Tap(348, 120, 5) + "wait scene NewGame\n",
                                          names);
        const ProbeRun run = StartRun("words-" + code, script, "--languages=" + code);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'm', number);
        ExpectSound(run, screens);
        for (size_t s = 0; s < shots.size(); ++s)
        {
            const std::map<std::string, std::string> shown = ShownTexts(run, s + 1);
            EXPECT_FALSE(shown.empty()) << shots[s];
            if (l == 0)
                english[s] = shown;
            else
            {
                for (const auto& [path, text] : shown)
                {
                    const auto e = english[s].find(path);
                    if (e != english[s].end() && path.find("/Version") == std::string::npos)
                    {
                        EXPECT_NE(text, e->second) << shots[s] << ": " << path << " reads in English";
                    }
                }
            }
        }
        for (const auto& label : labels)
        {
            std::string seen;
            for (size_t s = 0; s < shots.size() && seen.empty(); ++s)
                seen = ShownText(run, s + 1, label.path);
            EXPECT_EQ(seen, label.words[l]) << label.path;
        }
        // The credits panel wears a frame: along its middle row, from its
        // left edge in, a dark rim, then a gold line, then the brown body;
        // and a dim cover lies over the title beside it (the middle of the
        // picture's top row is no longer the bright sky: under 3 x 150).
        {
            int w = 0, h = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/credits-" + code + ".png", &w, &h, &rgba));
            std::smatch m;
            const std::regex panel(R"(screen 2 image (\d+) (\d+) (\d+) (\d+) .*/Extra Panel Face\n)");
            ASSERT_TRUE(std::regex_search(run.log, m, panel)) << "no credits panel on the second screen";
            const int x0 = std::stoi(m[1]), y = (std::stoi(m[2]) + std::stoi(m[4])) / 2;
            std::string kinds;
            for (int x = x0; x < x0 + 24 && x < w; ++x)
            {
                const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                const char kind = p[0] + p[1] + p[2] < 120 ? 'd' : p[0] > 180 && p[1] > 130 && p[2] < 110 ? 'g' : 'b';
                if (kinds.empty() || kinds.back() != kind)
                    kinds += kind;
            }
            EXPECT_EQ(kinds.substr(0, 3), "dgb") << "the panel's edge reads " << kinds;
            const uint8_t* sky = &rgba[size_t(w / 2) * 4];
            EXPECT_LT(sky[0] + sky[1] + sky[2], 450) << "no dim cover over the title";
        }
        // The start probe's lines: "probe N (T s, game G s): loading = TEXT".
        int words = 0;
        const std::regex shownLoading(R"(probe \d+ \([^)]*\): loading = (.*))");
        std::istringstream lines(run.log);
        for (std::string line; std::getline(lines, line);)
            if (std::smatch m; std::regex_match(line, m, shownLoading))
            {
                ++words;
                EXPECT_EQ(m[1].str().rfind(loading[l], 0), 0u) << m[1];
            }
        EXPECT_GT(words, 0) << "the load shows its progress";
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// A language chosen in the settings and applied relabels the title at once
// (Apply loads the scene again only for a new screen size): back on its main panel, Start and
// Credits read in German. The language drop-down at view (271, 71), its
// third entry (271, 149), Apply (408, 297) and the way back to the title
// (118, 297).
TEST_F(ScreenRun, ALanguageAppliedInTheSettingsRelabelsTheTitle)
{
    std::vector<std::string> names;
    const std::string script = Expand("wait \"main panel\" shown\n" + Tap(333, 258, 20) + Tap(271, 71, 10) +
                                          Tap(271, 149, 10) + Tap(408, 297, 10) + Tap(118, 297, 10) +
                                          "wait \"main panel\" shown\n+30 key up f12\nshot relabelled\n",
                                      names);
    const ProbeRun run = StartRun("relabel", script, "--languages=en");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'n', number);
    ExpectSound(run, screens);
    EXPECT_EQ(ShownText(run, 1, "/Start Button Label"), "Starten");
    EXPECT_EQ(ShownText(run, 1, "/Credits Button Label"), "Mitwirkende");
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The colours of a picture, in steps of 16 a channel.
size_t Colours(const std::string& path)
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!plat::host::ReadPng(path, &w, &h, &rgba))
        return 0;
    std::vector<bool> seen(4096);
    size_t n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (const int key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4); !seen[size_t(key)])
            seen[size_t(key)] = true, ++n;
    return n;
}

// The first pixel of a text's box that is neither the plain colour behind
// the text (the box's most common one) nor a blend of it with the text's
// ink: a star, a spark or the sky's dither seen between the letters. Empty
// when the box holds only the text on its plate.
std::string FieldInTextBox(const std::vector<uint8_t>& rgba, int w, int h, const TextBox& text)
{
    std::map<uint32_t, int> counts;
    auto at = [&](int x, int y) { return &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; };
    const int x0 = std::max(text.box[0], 0), y0 = std::max(text.box[1], 0), x1 = std::min(text.box[2], w),
              y1 = std::min(text.box[3], h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = at(x, y);
            ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
        }
    if (counts.empty())
        return "";
    const uint32_t plate =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const double back[3] = {double(plate >> 16), double((plate >> 8) & 255), double(plate & 255)};
    const double e[3] = {text.colour[0] - back[0], text.colour[1] - back[1], text.colour[2] - back[2]};
    const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = at(x, y);
            const double d[3] = {p[0] - back[0], p[1] - back[1], p[2] - back[2]};
            const double t = ee > 0 ? std::clamp((d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / ee, 0.0, 1.0) : 0.0;
            const double r = std::hypot(d[0] - t * e[0], d[1] - t * e[1], d[2] - t * e[2]);
            if (r > 24)
                return std::to_string(x) + " " + std::to_string(y) + " is " + std::to_string(p[0]) + " " +
                       std::to_string(p[1]) + " " + std::to_string(p[2]);
        }
    return "";
}

// The start-up screen, the slots, the new game's panels, the opening and
// the game scene, before and after a first tap in the yard's opening event
// (which shows the mark that the event goes on). The start-up screen shows
// its picture and the wordmark, not a plain colour: more than the few navy
// tones of its backdrop alone, where a cleared screen has one colour.
TEST_F(ScreenRun, FromTheStartUpToTheGame)
{
    std::vector<std::string> names;
    const std::string script =
        Expand("wait scene Startup\nshot start-up\nwait \"main panel\" shown\n" + Tap(333, 211, 2) +
                   "wait \"slot panel\" shown\nshot slots\n" + Tap(348, 120) +
                   "wait \"new game panel\" name\nshot new-game-name\n" + Tap(333, 104) + "+4 key type \"Ada\"\n" +
                   Tap(398, 225) + Tap(333, 296, 8) + "wait \"new game panel\" option\nshot new-game-companion\n" +
                   Tap(333, 296) + "wait skip shown\nshot opening\n" + Tap(611, 348) + "wait scene Game\nshot game\n" +
                   Tap(333, 250, 60) + "shot game-first-tap\n",
               names);
    const ProbeRun run = StartRun("start", script, "");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'b', number);
    ExpectSound(run, screens);
    // The start-up screen is its backdrop and wordmark, not one plain colour:
    // the art's few flat palette colours (six where nothing blends them).
    EXPECT_GE(Colours(run.root + "/captures/start-up.png"), 5u);
    // The slot panel stands in front of the title's wordmark and hides it
    // whole: no edge of the wordmark peeks past the panel.
    const std::array<int, 4> none = {0, 0, 0, 0}, panel = ImageBox(run, 2, "Title UI/Slot Panel"),
                             mark = ImageBox(run, 2, "Title UI/Title Root/Wordmark");
    EXPECT_NE(panel, none) << "no slot panel on the slots' screen";
    // The title's Credits hides while the slot panel covers the title.
    EXPECT_EQ(ImageBox(run, 2, "Title UI/Title Root/Credits Button"), none) << "Credits under the slot panel";
    if (mark != none)
    {
        EXPECT_TRUE(mark[0] >= panel[0] && mark[1] >= panel[1] && mark[2] <= panel[2] && mark[3] <= panel[3])
            << "the wordmark " << mark[0] << " " << mark[1] << " " << mark[2] << " " << mark[3]
            << " peeks past the slot panel " << panel[0] << " " << panel[1] << " " << panel[2] << " " << panel[3];
    }
    if (!HasFailure())
        fs::remove_all(run.root);
}

bool Overlap(const int a[4], const int b[4]);

// The new game's name and companion panels in French, German and Spanish:
// their buttons' labels keep to their faces (the screen check faults one
// that runs past them), and the companion shown has its name under it.
TEST_F(ScreenRun, TheNewGameInEachLanguage)
{
    for (const char* language : {"fr", "de", "es"})
    {
        SCOPED_TRACE(language);
        std::vector<std::string> names;
        const std::string tag = std::string("-") + language;
        const std::string script =
            Expand("wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" + Tap(348, 120) +
                       "wait \"new game panel\" name\n" + Tap(333, 104) + "+4 key type \"Ada\"\n" + Tap(398, 225) +
                       "shot new-game-name" + tag + "\n" + Tap(333, 296, 8) +
                       "wait \"new game panel\" option\nshot new-game-companion" + tag + "\n",
                   names);
        const ProbeRun run = StartRun(std::string("new-game") + tag, script, std::string("--languages=") + language);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'x', number);
        ExpectSound(run, screens);
        // The companion shown is named under its portrait.
        EXPECT_EQ(ShownText(run, 2, "/Companion Name 0"), "Tobble");
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// The yard's first story after the opening: its fifth line is said by the
// whole cast at once, three balloons over speakers who stand close
// together. Each balloon stands clear of the others (the check reads any
// two that lie on each other as a fault), and none has left its speaker far
// behind: each stays within two balloons' height of the lowest. Each has a
// tail of its own, under its own body and reaching down to the speakers'
// heads (as low as the lowest balloon's tail), at its own speaker (the
// three tails apart), and no tail runs over another balloon's body.
TEST_F(ScreenRun, TheYardsFirstStorySaidByTheWholeCast)
{
    std::vector<std::string> names;
    std::string script = "wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" +
                         Tap(348, 120) + "wait \"new game panel\" name\n" + Tap(333, 104) + "+4 key type \"Ada\"\n" +
                         Tap(398, 225) + Tap(333, 296, 8) + "wait \"new game panel\" option\n" + Tap(333, 296) +
                         "wait skip shown\n" + Tap(611, 348) + "wait scene Game\n";
    // Four lines by one speaker each, each closed by a tap once it stands
    // complete; then the cast's line.
    for (int k = 1; k <= 4; ++k)
        script += "wait \"story line\" " + std::to_string(k) + "-shown\n" + Tap(40, 120, 5);
    script += "wait \"story line\" 5-shown\n+10 key up f12\n";
    script += Expand("shot yard-cast-line\n", names);
    const ProbeRun run = StartRun("cast-line", script, "");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'q', number);
    ExpectSound(run, screens);
    // A balloon's tail is printed before its body.
    const std::regex part(R"(screen 1 image (-?\d+) (-?\d+) (-?\d+) (-?\d+) .*/Balloon (Body|Tail))");
    std::vector<std::array<int, 4>> boxes, tails, pending;
    for (std::sregex_iterator i(run.log.begin(), run.log.end(), part), end; i != end; ++i)
    {
        const std::array<int, 4> box = {std::stoi((*i)[1]), std::stoi((*i)[2]), std::stoi((*i)[3]), std::stoi((*i)[4])};
        if ((*i)[5] == "Tail")
            pending = {box};
        else
        {
            boxes.push_back(box);
            tails.insert(tails.end(), pending.begin(), pending.end());
            pending.clear();
        }
    }
    ASSERT_EQ(boxes.size(), 3u) << "the whole cast speaks the line";
    ASSERT_EQ(tails.size(), 3u) << "each balloon has its tail";
    int tip = tails[0][1];
    for (const auto& t : tails)
        tip = std::min(tip, t[1]);
    for (size_t a = 0; a < tails.size(); ++a)
    {
        EXPECT_TRUE(tails[a][0] >= boxes[a][0] && tails[a][2] <= boxes[a][2]) << "tail " << a << " off its body";
        EXPECT_LE(std::abs(tails[a][3] - boxes[a][1]), 1) << "tail " << a << " hangs from its body";
        EXPECT_LE(tails[a][1] - tip, 1) << "tail " << a << " stops short of its speaker";
        for (size_t b = 0; b < boxes.size(); ++b)
            if (b != a)
            {
                EXPECT_FALSE(Overlap(tails[a].data(), boxes[b].data())) << "tail " << a << " over balloon " << b;
                EXPECT_GE(std::abs((tails[a][0] + tails[a][2]) - (tails[b][0] + tails[b][2])) / 2, 20)
                    << "tails " << a << " and " << b << " point at one speaker";
            }
    }
    int lowest = boxes[0][1];
    for (const auto& b : boxes)
        lowest = std::min(lowest, b[1]);
    for (size_t a = 0; a < boxes.size(); ++a)
    {
        EXPECT_LE(boxes[a][1] - lowest, 2 * (boxes[a][3] - boxes[a][1]) + 2) << "balloon " << a << " climbed too far";
        for (size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(Overlap(boxes[a].data(), boxes[b].data())) << "balloons " << a << " and " << b;
    }
    // Each balloon is as wide as its line: the balloon's margins are 18
    // units across (36 pixels on this window of two pixels a unit), with a
    // unit to spare and the letters' side bearings, so the ink of its
    // letters (their dark brown, 41 31 26) leaves no more than 56 pixels of
    // its body unwritten across. The prefab's 150 units left "Let us get
    // to work!" (about 90 units of ink) 120 pixels of blank.
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/" + screens[0].name + ".png", &w, &h, &rgba));
    for (size_t a = 0; a < boxes.size(); ++a)
    {
        int left = w, right = -1;
        for (int y = std::max(0, h - boxes[a][3]); y < std::min(h, h - boxes[a][1]); ++y)
            for (int x = std::max(0, boxes[a][0]); x < std::min(w, boxes[a][2]); ++x)
            {
                const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (p[0] < 90 && p[1] < 90 && p[2] < 90)
                    left = std::min(left, x), right = std::max(right, x);
            }
        ASSERT_GE(right, left) << "balloon " << a << " shows no letters";
        EXPECT_LE((boxes[a][2] - boxes[a][0]) - (right - left + 1), 56)
            << "balloon " << a << " is wider than its line: " << boxes[a][2] - boxes[a][0] << " pixels for "
            << right - left + 1 << " of letters";
    }
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The yard's first story, paused while its first line types: the tap on
// the pause button (view 587, 15), on Save (333, 140) and on Resume
// (333, 100) are the menu's. While the menu is up the line neither
// completes nor closes (the probe's "story line" stays "1-typing"), and
// once the game goes on it types out by itself ("1-shown", no tap), the
// second line still to come.
TEST_F(ScreenRun, APausedStoryLineWaitsUnderThePauseMenuAndTypesOnAfterIt)
{
    const std::string script =
        "wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" + Tap(348, 120) +
        "wait \"new game panel\" name\n" + Tap(333, 104) + "+4 key type \"Ada\"\n" + Tap(398, 225) + Tap(333, 296, 8) +
        "wait \"new game panel\" option\n" + Tap(333, 296) + "wait skip shown\n" + Tap(611, 348) +
        "wait scene Game\nwait \"story line\" 1-typing\n" + Tap(587, 15, 1) + "wait \"pause menu\" shown\n" +
        Tap(333, 140, 30) + "wait \"pause done\" shown\n" + Tap(333, 100, 60) +
        "wait \"pause menu\" hidden\nwait \"story line\" 1-shown\n+30 key up f12\n";
    const ProbeRun run = StartRun("paused-line", script, "");
    // The start probe's lines also carry the game clock: "probe N (real s,
    // game s): name = value".
    struct Seen
    {
        int frame;
        std::string name, value;
    };
    std::vector<Seen> seen;
    const std::regex line(R"(probe (\d+) \([^)]*\): (story line|pause menu) = (.*))");
    for (std::sregex_iterator i(run.log.begin(), run.log.end(), line), end; i != end; ++i)
        seen.push_back({std::stoi((*i)[1]), (*i)[2], (*i)[3]});
    auto when = [&](const std::string& name, const std::string& value)
    {
        for (const Seen& v : seen)
            if (v.name == name && v.value == value)
                return v.frame;
        return -1;
    };
    const int typing = when("story line", "1-typing"), opened = when("pause menu", "shown");
    int shut = -1; // the menu's close after it opened
    for (const Seen& v : seen)
        if (v.name == "pause menu" && v.value == "hidden" && v.frame > opened && shut < 0)
            shut = v.frame;
    ASSERT_GT(typing, 0);
    ASSERT_GT(opened, typing);
    ASSERT_GT(shut, opened);
    std::string during = "1-typing", after;
    for (const Seen& v : seen)
        if (v.name == "story line" && v.frame > typing)
        {
            if (v.frame <= shut)
                during = v.value;
            else if (after.empty())
                after = v.value;
        }
    EXPECT_EQ(during, "1-typing") << "the line was completed or closed under the pause menu";
    EXPECT_EQ(after, "1-shown") << "the line did not type on by itself once the game went on";
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The opening watched through without its skip, in each language (German's
// balloon lines run longest), at the headless run's 30 frames a second: a picture of each of its six balloons
// once its line has typed itself out, of the companion's "Hm…", and of the
// last page of the story. While the figures walk and speak the story block
// stands aside (the companion walks up to where it stands): no story line
// in the view. Its last four lines come on a page of their own, each inside
// the view, after the eight of the first page (ten fit the block). Each
// balloon's line keeps inside it. Between the story lines' letters nothing
// of the starry field shows: no star, spark or dither of the sky in a
// line's box. The lines speak of the town and its workshop, and the scene
// shows them: below the view's first two thirds stand the yard's fence and
// the street, no longer the night sky's navy and plum dither (under half of
// those pixels are its two colours, the street's cobbles dithered plum on a
// third of the rows; the starry field was all of them), and when the
// companion first knocks the workshop's door is there above its balloon:
// the backdrop, three times its size with its centre on the view's, has
// the door's planks from 236 to 248 across and 143 to 167 down, so the
// point 5 left of the view's middle and 35 above it (backdrop 238, 148)
// is the door's wood (bark, 114 76 54) on a window 1334 x 750. The
// balloon at the gate leaves the whole door seen: none of the door's
// pixels, 656 to 694 across and 325 to 399 down (13 and 25 backdrop pixels
// from 6 left and 15 above that point), is the balloon's cream (250 245 230).
TEST_F(ScreenRun, TheOpeningWatchedThrough)
{
    for (const char* language : {"en", "de", "fr", "es"})
    {
        const std::string l = language;
        std::vector<std::string> names;
        std::string script = "wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" +
                             Tap(348, 120) + "wait \"new game panel\" name\n" + Tap(333, 104) +
                             "+4 key type \"Ada\"\n" + Tap(398, 225) + Tap(333, 296, 8) +
                             "wait \"new game panel\" option\n" + Tap(333, 296) + "wait skip shown\n";
        // Each balloon is read as soon as its line has typed itself out (the
        // check faults a balloon still typing): the last lines stand whole
        // for less than a shot's usual 20 ticks before the next comes.
        for (int k = 1; k <= 6; ++k)
        {
            script += "wait \"opening balloons typed\" \"" + std::to_string(k) +
                      " typed\"\nshot at once opening-balloon-" + std::to_string(k) + "-" + l + "\n";
            // The companion's first "Hm…" follows the first balloon.
            if (k == 1)
                script += "wait \"companion balloon\" shown\n+10 key up f12\nshot opening-hm-" + l + "\n";
        }
        // After the last balloon the first page still holds its eight
        // lines; the count comes down to the new page's.
        script += "wait \"story lines\" 4\n+60 key up f12\nshot opening-last-page-" + l + "\n";
        script += Tap(611, 348) + "wait scene Game\n";
        const ProbeRun run = StartRun("opening-" + l, Expand(script, names), "--languages=" + l);
        const std::vector<Screen> screens = Reports(run, names);
        for (const Screen& screen : screens)
        {
            int w = 0, h = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/" + screen.name + ".png", &w, &h, &rgba));
            int lines = 0;
            for (const TextBox& text : screen.boxes)
                if (text.path.find("/Story/") != std::string::npos && !text.dimmed && text.box[2] > 0 &&
                    text.box[0] < w)
                {
                    ++lines;
                    EXPECT_GE(text.box[0], 0) << screen.name << ": " << text.path;
                    EXPECT_LE(text.box[2], w) << screen.name << ": " << text.path;
                    const std::string field = FieldInTextBox(rgba, w, h, text);
                    EXPECT_EQ(field, "") << screen.name << ": the field shows in " << text.path;
                }
            const bool lastPage = screen.name.find("last-page") != std::string::npos;
            EXPECT_EQ(lines, lastPage ? 4 : 0) << screen.name;
            auto is = [&](int x, int y, int r, int g, int b)
            {
                const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
            };
            if (screen.name.find("opening-balloon-") == 0)
            {
                int sky = 0, all = 0;
                for (int y = h * 2 / 3; y < h; ++y)
                    for (int x = 0; x < w; ++x, ++all)
                        sky += is(x, y, 40, 66, 126) || is(x, y, 74, 48, 82);
                EXPECT_LT(sky * 2, all) << screen.name << ": the lowest third is the night sky";
            }
            // The companion's "Hm?" stands in a balloon fitted to it: 4 of
            // its font's 24 wide at least (96), else its letters and the
            // margins of 24 with a unit to spare and the letters' bearings
            // (under 49 more than its ink); the prefab's 420 left it
            // adrift in blank. Its cream (250 245 230) lies in the view's
            // lower half, away from the moon.
            if (screen.name.find("opening-hm-") == 0)
            {
                int creamLeft = w, creamRight = -1, inkLeft = w, inkRight = -1;
                for (int y = h / 2; y < h * 3 / 4; ++y)
                    for (int x = 0; x < w; ++x)
                        if (is(x, y, 250, 245, 230))
                            creamLeft = std::min(creamLeft, x), creamRight = std::max(creamRight, x);
                for (int y = h / 2; y < h * 3 / 4; ++y)
                    for (int x = creamLeft; x <= creamRight; ++x)
                        if (is(x, y, 41, 31, 26))
                            inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                ASSERT_GE(inkRight, inkLeft) << screen.name << ": no balloon with letters";
                const int wide = creamRight - creamLeft + 1, ink = inkRight - inkLeft + 1;
                EXPECT_LE(wide, std::max(w * 96 / 1334 + 2, ink + w * 49 / 1334))
                    << screen.name << ": a balloon " << wide << " wide for " << ink << " of letters";
            }
            if (screen.name.find("opening-balloon-1-") == 0)
            {
                EXPECT_TRUE(is(w * 662 / 1334, h * 340 / 750, 114, 76, 54)) << screen.name << ": no door";
                int covered = 0;
                for (int y = h * 325 / 750; y <= h * 399 / 750; ++y)
                    for (int x = w * 656 / 1334; x <= w * 694 / 1334; ++x)
                        covered += is(x, y, 250, 245, 230);
                EXPECT_EQ(covered, 0) << screen.name << ": the balloon covers the door";
            }
        }
        Keep(run, screens, 'p', number);
        ExpectSound(run, screens);
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// The game scene's windows: the menu bar's buttons (view x 427.5 + 35 i,
// y 310), each window closed by its own Close; the roster's
// skill tab; a workshop's menu; the battle view, closed by its own Close
// (229, 15); the pause menu and its save message.
TEST_F(ScreenRun, TheGameScenesWindows)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+100 key press f9\n+1 capture yard\n";
    names.push_back("yard");
    // Each window's Close: the entry list's at its top right, the list
    // windows' beside their title, the stock's at its top right, left of the menu bar's collapse button.
    const struct
    {
        const char* name;
        int closeX, closeY;
    } windows[] = {
        {"entries", 568, 57}, {"roster", 498, 80}, {"catalogue", 498, 80}, {"shop", 498, 80}, {"stock", 597, 45}};
    for (int i = 1; i <= 5; ++i)
    {
        script += Tap(427 + 35 * i, 310, 20);
        script += Expand(std::string("shot ") + windows[i - 1].name + "\n", names);
        if (i == 2)
        {
            script += Tap(261, 115);
            script += Expand("shot roster-skill\n", names);
        }
        script += Tap(windows[i - 1].closeX, windows[i - 1].closeY, 5);
    }
    script += Tap(637, 310, 20);
    script += Expand("shot battle-view\n", names);
    // The field plot (design (-150, 75)) opens its menu on the ores' tab.
    script += Tap(229, 15, 5) + Tap(184, 112, 30) + "wait \"window 6\" open\n";
    script += Expand("shot workshop-menu\n", names);
    // Its Close (design (224, 144)), then the pause button.
    script += Tap(558, 43, 5) + "wait \"window 6\" closed\n" + Tap(590, 26, 30);
    script += Expand("shot pause\n", names);
    script += Tap(333, 140) + "wait \"pause message\" Saved.\n";
    script += Expand("shot saved\n", names);
    // The message's OK (view (333, 297)), then the menu's Quit and Title
    // (view (333, 220) and (333, 180)), each question put away by its
    // Cancel (view (333, 265)).
    script += Tap(333, 297) + Tap(333, 220, 20);
    script += Expand("shot quit-question\n", names);
    script += Tap(333, 265) + Tap(333, 180, 20);
    script += Expand("shot title-question\n", names);
    script += Tap(333, 265);
    const ProbeRun run = GameRun("windows", script, "stocked");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'c', number);
    ExpectSound(run, screens);
    // The task list shows the four open entries of its first tab, and the
    // stock window the storehouse's kinds with their counts (the save's
    // ores 1 to 3 and herb 60, named as the master items name them).
    auto shownAt = [&](const std::string& shot, const std::string& end)
    {
        const size_t n = size_t(std::find(names.begin(), names.end(), shot) - names.begin()) + 1;
        std::vector<std::string> texts;
        const std::regex line("screen " + std::to_string(n) + R"( text (.*): rect .*, canvas -?\d+: (.*))");
        std::istringstream lines(run.log);
        for (std::string l; std::getline(lines, l);)
            if (std::smatch m; std::regex_match(l, m, line) && m[1].str().size() >= end.size() &&
                               m[1].str().compare(m[1].str().size() - end.size(), end.size(), end) == 0)
                texts.push_back(m[2]);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    EXPECT_EQ(shownAt("entries", "/Entry Row(Clone)/Entry Title").size(), 4u);
    EXPECT_EQ(shownAt("entries", "/Entry Row(Clone)/Entry Reward").size(), 4u);
    EXPECT_EQ(shownAt("stock", "/Stock Row(Clone)/Stock Row Name"),
              (std::vector<std::string>{"Corane Ore", "Dunyx Ore", "Eskium Ore", "Gallumhu Herb"}));
    EXPECT_EQ(shownAt("stock", "/Stock Row(Clone)/Stock Row Count"), (std::vector<std::string>{"2", "3", "4", "6"}));
    // The pause menu's questions before the game is left say, under their
    // heading, that the game is saved first.
    EXPECT_EQ(shownAt("quit-question", "/Pause Confirm Quit Question"), (std::vector<std::string>{"Quit"}));
    EXPECT_EQ(shownAt("quit-question", "/Pause Confirm Quit Body"),
              (std::vector<std::string>{"Your progress is saved first, then the game closes."}));
    EXPECT_EQ(shownAt("title-question", "/Pause Confirm Question"), (std::vector<std::string>{"Back to the title"}));
    EXPECT_EQ(shownAt("title-question", "/Pause Confirm Title Body"),
              (std::vector<std::string>{"Your progress is saved first, then the title screen opens."}));
    // The stock window keeps clear of the menu bar's collapse button, which
    // the screen's overlay draws over every window.
    const size_t stock = size_t(std::find(names.begin(), names.end(), "stock") - names.begin()) + 1;
    const std::array<int, 4> panel = ImageBox(run, stock, "Lists Windows/Stock Panel"),
                             collapse = ImageBox(run, stock, "HUD/Field Windows/Collapse Button");
    ASSERT_GT(panel[2], panel[0]);
    ASSERT_GT(collapse[2], collapse[0]);
    EXPECT_TRUE(panel[2] <= collapse[0] || collapse[2] <= panel[0] || panel[3] <= collapse[1] ||
                collapse[3] <= panel[1])
        << "the collapse button lies over the stock window";
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The game scene's windows in German, on the stocked save: the task list,
// the roster, the catalogue, the shop, the stock window (each closed by its
// own Close, as in English), a workshop's menu and the pause menu.
TEST_F(ScreenRun, TheGameScenesWindowsInGerman)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+100 key press f9\n+1 capture yard-de\n";
    names.push_back("yard-de");
    const struct
    {
        const char* name;
        int closeX, closeY;
    } windows[] = {{"entries-de", 568, 57},
                   {"roster-de", 498, 80},
                   {"catalogue-de", 498, 80},
                   {"shop-de", 498, 80},
                   {"stock-de", 597, 45}};
    for (int i = 1; i <= 5; ++i)
        script += Tap(427 + 35 * i, 310, 20) + Expand(std::string("shot ") + windows[i - 1].name + "\n", names) +
                  Tap(windows[i - 1].closeX, windows[i - 1].closeY, 5);
    script += Tap(184, 112, 30) + "wait \"window 6\" open\n" + Expand("shot workshop-menu-de\n", names);
    script += Tap(558, 43, 5) + "wait \"window 6\" closed\n" + Tap(590, 26, 30) + Expand("shot pause-de\n", names);
    script += Tap(333, 220, 20) + Expand("shot quit-question-de\n", names) + Tap(333, 265);
    const ProbeRun run = GameRun("windows-de", script, "stocked", ORVEX_MENU_SAVE_WRITER, 2);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'o', number);
    ExpectSound(run, screens);
    // The windows' own labels in German: the stock window's title and the
    // Closes from the text table (texts 54 and 18), the pause menu's Quit
    // (202), the others in the scenes' own words.
    const struct
    {
        size_t screen;
        const char* path;
        const char* shown;
    } labels[] = {
        {2, "/Entry Tab 0/Entry Tab 0 Label", "Stadt"},
        {2, "/Entry Action/Entry Action Label", "Abgeben"},
        {2, "/Entry Details/Entry Details Label", "Wo?"},
        {3, "/Roster Window Title", "Mitglieder"},
        {3, "/Roster Close Label", "Schließen"},
        {5, "/Shop Tab 1 Label", "Ausbauten"},
        {5, "/Shop Offer 0 Label", "Kaufen"},
        {6, "/Stock Panel/Stock Title", "Bestand"},
        {6, "/Stock Close/Stock Close Label", "Schließen"},
        {8, "/Resume Label", "Weiter"},
        {8, "/Quit Game Label", "Beenden"},
        {9, "/Pause Confirm Quit Question", "Beenden"},
        {9, "/Pause Confirm Quit Body", "Dein Fortschritt wird zuerst gespeichert, dann wird das Spiel beendet."},
    };
    for (const auto& l : labels)
        EXPECT_EQ(ShownText(run, l.screen, l.path), l.shown) << names[l.screen - 1] << ": " << l.path;
    if (!HasFailure())
        fs::remove_all(run.root);
}

bool Overlap(const int a[4], const int b[4]);
std::string ShownText(const ProbeRun& run, size_t screen, const std::string& path);

// The same windows in French and in Spanish (the game scene's language 1
// and 3), each a run of its own on the stocked save, with the labels a
// player reads first in each.
struct ShownLabel
{
    size_t screen;
    const char* path;
    const char* shown;
};

void WindowsInALanguage(const std::string& code, int language, char group, const std::vector<ShownLabel>& labels)
{
    int number = 0;
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+100 key press f9\n+1 capture yard-" + code + "\n";
    names.push_back("yard-" + code);
    const struct
    {
        const char* name;
        int closeX, closeY;
    } windows[] = {
        {"entries", 568, 57}, {"roster", 498, 80}, {"catalogue", 498, 80}, {"shop", 498, 80}, {"stock", 597, 45}};
    for (int i = 1; i <= 5; ++i)
    {
        script +=
            Tap(427 + 35 * i, 310, 20) + Expand("shot " + std::string(windows[i - 1].name) + "-" + code + "\n", names);
        // From the roster, the first row's Status opens the member's window
        // (its Close at view (505, 81)).
        // Its toggle beside the Close (view (463, 81)) opens the element
        // page.
        if (i == 2)
        {
            script += Tap(459, 142, 20) + Expand("shot status-" + code + "\n", names);
            script += Tap(463, 81, 10) + Expand("shot elements-" + code + "\n", names) + Tap(505, 81, 10);
        }
        script += Tap(windows[i - 1].closeX, windows[i - 1].closeY, 5);
    }
    script += Tap(184, 112, 30) + "wait \"window 6\" open\n" + Expand("shot workshop-menu-" + code + "\n", names);
    script +=
        Tap(558, 43, 5) + "wait \"window 6\" closed\n" + Tap(590, 26, 30) + Expand("shot pause-" + code + "\n", names);
    const ProbeRun run = GameRun("windows-" + code, script, "stocked", ORVEX_MENU_SAVE_WRITER, language);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, group, number);
    ExpectSound(run, screens);
    for (const ShownLabel& l : labels)
        EXPECT_EQ(ShownText(run, l.screen, l.path), l.shown) << names[l.screen - 1] << ": " << l.path;
    // The element page's fourteen labels and values lie on the member's
    // window, none past its edge over the yard.
    const std::array<int, 4> window = ImageBox(run, 5, "Lists Windows/Status Window");
    EXPECT_NE(window, (std::array<int, 4>{0, 0, 0, 0})) << "no member window on the element page";
    int onThePage = 0;
    for (const TextBox& t : screens[4].boxes)
        if (t.path.find("/Status Detail/") != std::string::npos)
        {
            ++onThePage;
            EXPECT_TRUE(t.box[0] >= window[0] && t.box[1] >= window[1] && t.box[2] <= window[2] &&
                        t.box[3] <= window[3])
                << t.path << " " << t.box[0] << " " << t.box[1] << " " << t.box[2] << " " << t.box[3]
                << " past the window " << window[0] << " " << window[1] << " " << window[2] << " " << window[3];
        }
    EXPECT_EQ(onThePage, 28);
    if (!::testing::Test::HasFailure())
        fs::remove_all(run.root);
}

TEST_F(ScreenRun, TheGameScenesWindowsInFrench)
{
    WindowsInALanguage("fr", 1, 't',
                       {{2, "/Entry Tab 0/Entry Tab 0 Label", "Ville"},
                        {3, "/Roster Close Label", "Fermer"},
                        {4, "/Status Window Title", "Membre"},
                        {4, "/Status Toggle/Status Toggle Label", "État"},
                        {5, "/Status Toggle/Status Toggle Label", "Fermer"},
                        {5, "/Status Detail/Status Detail Label 0", "Braise\u00a0: attaque"},
                        {5, "/Status Detail/Status Detail Label 13", "Arme\u00a0: résistance"},
                        {7, "/Shop Offer 0 Label", "Acheter"},
                        {8, "/Stock Panel/Stock Title", "Réserve"},
                        {8, "/Stock Close/Stock Close Label", "Fermer"},
                        {10, "/Resume Label", "Reprendre"}});
}

TEST_F(ScreenRun, TheGameScenesWindowsInSpanish)
{
    WindowsInALanguage("es", 3, 'E',
                       {{2, "/Entry Tab 0/Entry Tab 0 Label", "Pueblo"},
                        {3, "/Roster Close Label", "Cerrar"},
                        {4, "/Status Window Title", "Miembro"},
                        {4, "/Status Toggle/Status Toggle Label", "Estado"},
                        {5, "/Status Toggle/Status Toggle Label", "Cerrar"},
                        {5, "/Status Detail/Status Detail Label 6", "Brasa: resistencia"},
                        {5, "/Status Detail/Status Detail Label 12", "Arma: ataque"},
                        {7, "/Shop Offer 0 Label", "Comprar"},
                        {8, "/Stock Panel/Stock Title", "Existencias"},
                        {8, "/Stock Close/Stock Close Label", "Cerrar"},
                        {10, "/Resume Label", "Continuar"}});
}

// The yard's (the game probe's key "y": each says a
// line in a balloon that stays), then the members' window and a member's
// status window opened over them: the balloons draw in the yard, under
// every window.
TEST_F(ScreenRun, BalloonsUnderTheWindows)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+10 key press y\n+60 key up f12\n";
    script += Expand("shot yard-balloons\n", names);
    script += Tap(497, 310, 20) + Expand("shot roster-balloons\n", names);
    script += Tap(459, 142, 20) + Expand("shot status-balloons\n", names);
    const ProbeRun run = GameRun("balloons", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'i', number);
    ExpectSound(run, screens);
    // The balloons were up on every screen, and on the members' screen one
    // lies over the window's place: the check read it against the window.
    const std::array<int, 4> window = ImageBox(run, 2, "Lists Windows/Roster Window");
    for (size_t n = 1; n <= names.size(); ++n)
    {
        const std::regex balloon("screen " + std::to_string(n) +
                                 R"( image (-?\d+) (-?\d+) (-?\d+) (-?\d+) .*/Balloon Body)");
        int shown = 0, overWindow = 0;
        for (std::sregex_iterator i(run.log.begin(), run.log.end(), balloon), end; i != end; ++i, ++shown)
        {
            const int box[4] = {std::stoi((*i)[1]), std::stoi((*i)[2]), std::stoi((*i)[3]), std::stoi((*i)[4])};
            overWindow += Overlap(box, window.data()) ? 1 : 0;
        }
        EXPECT_GT(shown, 0) << names[n - 1] << ": no balloon shown";
        if (n == 2)
        {
            EXPECT_GT(overWindow, 0) << "no balloon lies over the members' window";
        }
    }
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The guide's band on one of the battle view's pages (the probe's key "g"
// opens page 25) with the battle view open (the menu bar's last button, view
// (637, 310)): the band lies low over
// the battle view, its page readable there.
TEST_F(ScreenRun, TheGuidesBattlePageOverTheBattleView)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n" + Tap(637, 310, 30) + "+10 key press g\n+60 key up f12\n";
    script += Expand("shot guide-battle-view\n", names);
    const ProbeRun run = GameRun("guide-battle", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'v', number);
    ExpectSound(run, screens);
    // The band's page was on the screen, with the battle view up.
    EXPECT_NE(run.log.find("/Guide Text: rect"), std::string::npos) << run.log;
    EXPECT_NE(run.Of("battle view").back(), "closed");
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The guide's band while the pause menu (the pause button, view (590, 26))
// is up, and over its save message (Save, view (333, 140)): the band keeps
// clear of the log line at the screen's foot, of the menu's buttons and of
// the message and its Close, and its page is read there.
TEST_F(ScreenRun, TheGuidesBandUnderThePauseMenu)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+10 key press g\n" + Tap(590, 26, 30) + "wait \"pause menu\" open\n";
    script += Expand("shot guide-pause\n", names);
    script += Tap(333, 140) + "wait \"pause message\" Saved.\n";
    script += Expand("shot guide-pause-saved\n", names);
    const ProbeRun run = GameRun("guide-pause", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'y', number);
    ExpectSound(run, screens);
    for (size_t n = 1; n <= names.size(); ++n)
    {
        SCOPED_TRACE(names[n - 1]);
        const std::array<int, 4> band = ImageBox(run, n, "Guide Layer/Guide Window");
        ASSERT_GT(band[2], band[0]) << "the band is not shown";
        // Boxes in the screen's pixels (the design's 1334 x 750, bottom left):
        // what the band must leave clear.
        std::vector<std::pair<std::string, std::array<int, 4>>> clear = {
            {"the log box", ImageBox(run, n, "HUD/Log Box")},
            {"the resume button", ImageBox(run, n, "HUD/Pause Menu/Resume")},
            {"the quit button", ImageBox(run, n, "HUD/Pause Menu/Quit Game")},
            {"the speed button", ImageBox(run, n, "HUD/Pause Menu/Pause Speed")},
        };
        if (n == 2)
            clear.push_back({"the save message", ImageBox(run, n, "HUD/Pause Menu/Pause Message")});
        for (const auto& [what, box] : clear)
        {
            if (box[2] <= box[0])
                continue; // not drawn
            EXPECT_TRUE(band[2] <= box[0] || box[2] <= band[0] || band[3] <= box[1] || box[3] <= band[1])
                << "the band lies over " << what;
        }
    }
    EXPECT_NE(run.log.find("/Guide Text: rect"), std::string::npos) << run.log;
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The guide's band (the probe's key "g" opens a page) over what a page
// needs: in the yard with a job on the field plot of the top row (its menu
// at design (-150, 75), its first kind made, the menu closed), the plot's
// bar at work. The screen check faults whatever the band lies on: none of
// it is hidden. Then the band's own notices, laid on the band: its close
// (view (455, 13)) asks first, Cancel (view (423, 44)) keeps the guide, and
// the on arrow (view (452, 46)) on the page opened last, whose step waits,
// says so on the band, not in the screen's middle over the yard. Last the
// task list (the menu bar's second button, view (462, 310)) with the save's
// four open tasks: the band at the screen's foot, in the log box's place,
// below its rows.
TEST_F(ScreenRun, TheGuidesBandHidesNothingAPageNeeds)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n" + Tap(184, 112, 30) + "wait \"window 6\" open\n";
    script += Tap(116, 142, 10) + Tap(116, 142, 10) + "+30 key up f12\n";
    script += Tap(558, 43, 5) + "wait \"window 6\" closed\n+10 key press g\n+60 key up f12\n";
    script += Expand("shot guide-plot-at-work\n", names);
    script += Tap(455, 13, 10) + "+30 key up f12\n";
    script += Expand("shot guide-close-asks\n", names);
    script += Tap(423, 44, 10) + Tap(452, 46, 20) + "+30 key up f12\n";
    script += Expand("shot guide-page-waits\n", names);
    script += Tap(452, 46, 10) + Tap(462, 310, 20) + "+60 key up f12\n";
    script += Expand("shot guide-task-list\n", names);
    const ProbeRun run = GameRun("guide-hides", script, "stocked");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'H', number);
    ExpectSound(run, screens);
    for (size_t n = 1; n <= names.size(); ++n)
    {
        SCOPED_TRACE(names[n - 1]);
        const std::array<int, 4> band = ImageBox(run, n, "Guide Layer/Guide Window");
        EXPECT_GT(band[2], band[0]) << "the band is not shown";
        // Each notice lies on the band, in its place.
        const char* notice = n == 2   ? "Guide Layer/Guide Window/Guide Close Ask"
                             : n == 3 ? "Guide Layer/Guide Window/Guide Waits Notice"
                                      : nullptr;
        if (notice)
        {
            EXPECT_EQ(ImageBox(run, n, notice), band) << notice;
        }
        EXPECT_FALSE(std::regex_search(run.log, std::regex("screen " + std::to_string(n) +
                                                           R"( image -?\d+ -?\d+ -?\d+ -?\d+ .*/Message Window\n)")))
            << "a notice in the screen's middle";
    }
    EXPECT_EQ(run.Of("guide page").back(), "25") << "Cancel kept the guide";
    // The task list's four rows are on the screen above the band, and the
    // log box has stepped aside.
    const size_t tasks = names.size();
    EXPECT_EQ(ImageBox(run, tasks, "Guide Layer/Guide Window")[1], 0) << "the band at the foot";
    EXPECT_EQ(ImageBox(run, tasks, "HUD/Log Box")[2], 0) << "the log box still shows";
    const std::regex title("screen " + std::to_string(tasks) + R"( text [^\n]*/Entry Row\(Clone\)/Entry Title: )");
    EXPECT_EQ(std::distance(std::sregex_iterator(run.log.begin(), run.log.end(), title), std::sregex_iterator()), 4)
        << "the four tasks' titles";
    if (!HasFailure())
        fs::remove_all(run.root);
}

// Six tasks on the task list's first tab, more than its view holds, with
// the guide's band at the screen's foot: the rows stand in a view that ends
// above the band and clips them there, and a drag up the list (view (350,
// 280) to (350, 100), inside the view) brings the last task in. No row is
// drawn past the window, under the band or off the screen.
TEST_F(ScreenRun, TheTaskListScrollsToItsLastTask)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+10 key press g\n+30 key up f12\n" + Tap(462, 310, 20);
    script += Expand("shot tasks-top\n", names);
    script += "+10 touch down 0 350 280\n";
    for (int i = 1; i <= 20; ++i)
        script += "+1 touch move 0 350 " + std::to_string(280 - 9 * i) + "\n";
    script += "+4 touch up 0 350 100\n+60 key up f12\n";
    script += Expand("shot tasks-end\n", names);
    const ProbeRun run = GameRun("tasks", script, "tasks");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'K', number);
    ExpectSound(run, screens);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(ImageBox(run, 1, "Guide Layer/Guide Window")[1], 0) << "the band at the foot";
    // The tab lists the met tasks first: 0, 1, 3 and 5 (0 and 5 are both
    // "News from town"), then 4 and 25, whose title is the last.
    auto shown = [&](size_t n, const std::string& words)
    {
        const std::regex title("screen " + std::to_string(n) +
                               R"( text [^\n]*/Entry Row\(Clone\)/Entry Title: [^\n]*)" + words + "\n");
        return std::distance(std::sregex_iterator(run.log.begin(), run.log.end(), title), std::sregex_iterator());
    };
    EXPECT_EQ(shown(1, "News from town"), 2) << "the list starts at its first rows";
    EXPECT_EQ(shown(1, "Wanted: Quarium Ore"), 0) << "the last row shows before the list is scrolled";
    EXPECT_EQ(shown(2, "Wanted: Quarium Ore"), 1) << "the drag did not bring the last task in";
    EXPECT_EQ(shown(2, "News from town"), 1) << "the first row stays at the view's top";
    // The view ends above the band: the window's foot, drawn over the
    // view's lower edge, reaches up to the band's top or past it.
    const std::array<int, 4> foot = ImageBox(run, 2, "Entry List Layer/Entry List/Entry List Foot"),
                             band = ImageBox(run, 2, "Guide Layer/Guide Window");
    EXPECT_GE(foot[3], band[3]) << "the view reaches under the band";
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The guide's close question and a waiting page's notice on the band in
// French, German and Spanish (the close at view (455, 13), Cancel at (423,
// 44), the on arrow at (452, 46)): each reads in its language, inside its
// box and its buttons' faces, and Cancel keeps the guide.
TEST_F(ScreenRun, TheGuidesCloseQuestionAndWaitingNoticeInEachLanguage)
{
    const struct
    {
        const char* code;
        int language;
        const char* question; // text 26's part 24
        const char* confirm;  // text 212
    } cases[] = {
        {"fr", 1, "Fermer le guide\u00a0? Il ne reviendra plus dans cette partie.", "Valider"},
        {"de", 2, "Die Führung schließen? Sie kommt in diesem Spiel nicht wieder.", "Bestätigen"},
        {"es", 3, "¿Cerrar la guía? No volverá en esta partida.", "Confirmar"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::vector<std::string> names;
        std::string script =
            "wait \"money text\" 100\n+10 key press g\n+60 key up f12\n" + Tap(455, 13, 10) + "+30 key up f12\n";
        script += Expand(std::string("shot guide-close-asks-") + c.code + "\n", names);
        script += Tap(423, 44, 10) + Tap(452, 46, 20) + "+30 key up f12\n";
        script += Expand(std::string("shot guide-page-waits-") + c.code + "\n", names);
        const ProbeRun run =
            GameRun(std::string("guide-asks-") + c.code, script, "stocked", ORVEX_MENU_SAVE_WRITER, c.language);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'G', number);
        ExpectSound(run, screens);
        const std::map<std::string, std::string> asks = ShownTexts(run, 1);
        const std::string ask = "Guide Layer/Guide Window/Guide Close Ask/";
        EXPECT_EQ(asks.count(ask + "Guide Close Question") ? asks.at(ask + "Guide Close Question") : "", c.question);
        EXPECT_EQ(asks.count(ask + "Guide Close Yes/Guide Close Yes Label")
                      ? asks.at(ask + "Guide Close Yes/Guide Close Yes Label")
                      : "",
                  c.confirm);
        EXPECT_EQ(ShownTexts(run, 2).count("Guide Layer/Guide Window/Guide Waits Notice/Guide Waits Text"), 1u);
        EXPECT_EQ(run.Of("guide page").back(), "25") << "Cancel kept the guide";
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// The guided start's first step (a save at story step 0): the menu bar's
// task list button (view (462, 310)) stays unlit while the guide's page asks
// for the shop, and a tap on it says why nothing opens, on the guide's band,
// in each language (text 26's part 40).
TEST_F(ScreenRun, AButtonTheGuideHasNotLitYetSaysWhyWhenTapped)
{
    const struct
    {
        const char* code;
        int language;
        const char* notice;
    } cases[] = {
        {"en", 0,
         "Follow the guide first: the band says what to tap now. This button lights up when the guide comes to it."},
        {"fr", 1,
         "Suivez d'abord le guide\u00a0: le bandeau dit quoi toucher maintenant. Ce bouton s'allumera quand le guide y "
         "arrivera."},
        {"de", 2,
         "Folge zuerst der Führung: Das Band sagt, was du jetzt tippen sollst. Dieser Knopf leuchtet auf, wenn er "
         "dran ist."},
        {"es", 3,
         "Sigue primero la guía: la banda dice qué tocar ahora. Este botón se encenderá cuando la guía llegue a él."},
    };
    const std::string slots =
        (fs::temp_directory_path() / ("orvex-screens-unlit-slots-" + std::to_string(::getpid()))).string();
    fs::create_directories(slots);
    std::ofstream(slots + "/slots.json")
        << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "money": 500, "storyStep": 0}]})";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::vector<std::string> names;
        std::string script = "wait \"story step\" 0\n" + Tap(462, 310, 90) + "+30 key up f12\n";
        script += Expand(std::string("shot guide-unlit-tap-") + c.code + "\n", names);
        const ProbeRun run = GameRun(std::string("unlit-") + c.code, script, "'" + slots + "/slots.json'",
                                     ORVEX_SAVEGEN_PATH, c.language);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'L', number);
        ExpectSound(run, screens);
        EXPECT_EQ(ShownText(run, 1, "/Guide Waits Notice/Guide Waits Text"), c.notice);
        if (!HasFailure())
            fs::remove_all(run.root);
    }
    fs::remove_all(slots);
}

// The guided start's first step (a save at story step 0, 500 money): the
// shop's button (view (566, 310)) is marked; once the shop is open the page
// names its Workbench, and the marker points at that offer's Buy button
// inside the window, the bar's marker put away under the window; the shop
// closed (its Close, view (498, 80)), the bar's marker is back on the shop's
// button.
TEST_F(ScreenRun, InsideTheOpenShopTheGuidesMarkerPointsAtTheOfferThePageNames)
{
    const std::string slots =
        (fs::temp_directory_path() / ("orvex-screens-shop-marker-slots-" + std::to_string(::getpid()))).string();
    fs::create_directories(slots);
    std::ofstream(slots + "/slots.json")
        << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "money": 500, "storyStep": 0}]})";
    std::vector<std::string> names;
    std::string script = "wait \"story step\" 0\n" + Tap(566, 310, 90) + "wait \"window 5\" open\n+30 key up f12\n";
    script += Expand("shot guide-shop-marker\n", names);
    script += Tap(498, 80, 10) + "+30 key up f12\n" + Expand("shot guide-shop-closed\n", names);
    const ProbeRun run = GameRun("shop-marker", script, "'" + slots + "/slots.json'", ORVEX_SAVEGEN_PATH);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'M', number);
    ExpectSound(run, screens);
    const std::array<int, 4> none = {0, 0, 0, 0};
    const std::string bar = "Menu Bar Layer/Menu Bar/Guide Marker 1";
    std::array<int, 4> inShop = none, buy = none;
    const std::regex image(R"(screen 1 image (-?\d+) (-?\d+) (-?\d+) (-?\d+) (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, image))
        {
            const std::array<int, 4> box = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
            const std::string path = m[5];
            if (path.size() > 18 && path.compare(path.size() - 18, 18, "/Shop Guide Marker") == 0)
                inShop = box;
            else if (path.size() > 13 && path.compare(path.size() - 13, 13, "/Shop Offer 2") == 0)
                buy = box;
        }
    ASSERT_NE(inShop, none) << "no marker inside the open shop";
    ASSERT_NE(buy, none) << "no Workbench offer's Buy button";
    // The arrow stands just left of the Buy button (4 apart), level with
    // its middle.
    EXPECT_NEAR(inShop[2], buy[0] - 4, 2);
    EXPECT_NEAR((inShop[1] + inShop[3]) / 2, (buy[1] + buy[3]) / 2, 2);
    EXPECT_EQ(ImageBox(run, 1, bar), none) << "the bar's marker stays on the shop's button under the window";
    EXPECT_NE(ImageBox(run, 2, bar), none) << "the bar's marker is not back with the shop closed";
    if (!HasFailure())
        fs::remove_all(run.root);
    fs::remove_all(slots);
}

// The menu bar folded away by its collapse button (view (644, 266)) and
// brought back: the yard under the folded bar is the yard, with nothing of
// the bar left along the screen's foot.
TEST_F(ScreenRun, TheMenuBarFoldsAway)
{
    std::vector<std::string> names;
    std::string script =
        "wait \"money text\" 100\n" + Tap(644, 266, 30) + "wait \"menu collapsed\" yes\n+90 key up f12\n";
    script += Expand("shot menu-folded\n", names);
    script += Tap(644, 266, 10) + "wait \"menu collapsed\" no\n+90 key up f12\n";
    script += Expand("shot menu-unfolded\n", names);
    const ProbeRun run = GameRun("fold", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'k', number);
    ExpectSound(run, screens);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// A job under way: the field plot's menu (design (-150, 75)) on its ores'
// tab, its first kind chosen and tapped again to make it, the menu with the
// job at the head of its queue, then the yard with the plot at work.
TEST_F(ScreenRun, AJobUnderWay)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n" + Tap(184, 112, 30) + "wait \"window 6\" open\n";
    script += Tap(116, 142, 10) + Tap(116, 142, 10) + "+100 key up f12\n";
    script += Expand("shot job-menu\n", names);
    script += Tap(558, 43, 5) + "wait \"window 6\" closed\n+60 key up f12\n";
    script += Expand("shot job-yard\n", names);
    const ProbeRun run = GameRun("job", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'l', number);
    ExpectSound(run, screens);
    // The menu's bar on its dark track: green from the track's left end, the
    // track still dark at its right end while the job has most of its way
    // to go.
    std::smatch m;
    const std::regex track(R"(screen 1 image (\d+) (\d+) (\d+) (\d+) .*/Menu Progress Track)");
    ASSERT_TRUE(std::regex_search(run.log, m, track)) << "no progress bar on the menu";
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/job-menu.png", &w, &h, &rgba));
    const int x0 = std::stoi(m[1]), y = (std::stoi(m[2]) + std::stoi(m[4])) / 2, x1 = std::stoi(m[3]);
    auto green = [&](int x)
    {
        const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return p[1] > p[0] + 40 && p[1] > p[2] + 40;
    };
    bool filledAtLeft = false;
    for (int x = x0; x < x0 + 14; ++x)
        filledAtLeft = filledAtLeft || green(x);
    EXPECT_TRUE(filledAtLeft) << "the bar does not fill from its left end";
    EXPECT_FALSE(green(x1 - 6)) << "the bar is full at its start";
    if (!HasFailure())
        fs::remove_all(run.root);
}

// Every workshop's menu: the first column's slots from the field plot down
// to the refinery, and the gate. The save knows ores only, so the forge and
// the workbench open with the message of a workshop that knows no piece
// yet over their menus; a tap on the message closes it.
TEST_F(ScreenRun, EveryWorkshopsMenu)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n+100 key press f9\n+1 capture workshops\n";
    names.push_back("workshops");
    // The buildings in view points: the column's four down the yard, the
    // gate at the top right; each menu closed by its Close (224, 144).
    const struct
    {
        const char* name;
        int x, y;
        bool says;
    } menus[] = {{"plot", 184, 112, false},
                 {"forge", 180, 158, true},
                 {"workbench", 184, 228, true},
                 {"refinery", 184, 290, false},
                 {"gate", 545, 92, false}};
    for (const auto& m : menus)
    {
        script += Tap(m.x, m.y, 30) + "wait \"window 6\" open\n";
        script += Expand(std::string("shot menu-") + m.name + "\n", names);
        if (m.says)
            script += Tap(333, 187, 10);
        script += Tap(558, 43, 5) + "wait \"window 6\" closed\n";
    }
    // The plot's menu again and its first help topic (the "?" at design
    // (178, 116)) in the message window.
    script += Tap(184, 112, 30) + "wait \"window 6\" open\n" + Tap(511, 71, 10);
    script += Expand("shot menu-help\n", names);
    const ProbeRun run = GameRun("workshops", script, "workshops");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'e', number);
    ExpectSound(run, screens);
    // The gate's numbers are named for what they are: its areas.
    EXPECT_EQ(ShownText(run, 6, "/Menu Area Caption"), "Areas");
    if (!HasFailure())
        fs::remove_all(run.root);
}

// A kind's detail in the field plot's menu (the herbs' save: the plot at
// view (184, 112), its herb, made of two materials, the first kind at (116,
// 142)): its material lines' icons lead their names and keep off their
// letters.
TEST_F(ScreenRun, AKindsDetailWithItsMaterials)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 200\n" + Tap(184, 112, 30) + "wait \"window 6\" open\n";
    script += Tap(116, 142, 10) + "+30 key up f12\n";
    script += Expand("shot kind-detail\n", names);
    // The button at the line's end (design (82, -62) in the detail, view
    // (533, 259)) lists where the material is found.
    script += Tap(533, 259, 10) + "+30 key up f12\n";
    script += Expand("shot kind-material-where\n", names);
    const ProbeRun run = GameRun("kind-detail", script, "herbs");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'r', number);
    ExpectSound(run, screens);
    // The detail showed a material line, so its icon was read against it.
    EXPECT_NE(ShownText(run, 1, "/Menu Material Name 0"), "") << "no material line in the detail";
    // Each line's button says what it does, in the task list's word.
    EXPECT_EQ(ShownText(run, 1, "/Menu Material Info 0 Label"), "Where?");
    EXPECT_EQ(ShownText(run, 1, "/Menu Material Info 1 Label"), "Where?");
    EXPECT_EQ(ShownText(run, 2, "/Message Window/Message Title"), "Where to find it");
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The picker over a member's status (the menu save: the roster, the first
// row's Status, then the first equipment place): the detail's title clear
// of its Close, and its lines readable on its parchment; its Close closes
// it whole.
TEST_F(ScreenRun, ThePickerOverAStatus)
{
    std::vector<std::string> names;
    std::string script =
        "wait \"money text\" 100\n" + Tap(497, 310, 100) + Tap(459, 142, 20) + Tap(415, 118, 20) + "+30 key up f12\n";
    script += Expand("shot status-picker\n", names);
    // Then the picker's Close (drawn at pixels 1201 to 1241 across, 619 to
    // 659 up: view (610, 55)).
    script += Tap(610, 55, 10) + "wait \"window 2\" closed\n";
    const ProbeRun run = GameRun("status-picker", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 's', number);
    ExpectSound(run, screens);
    // Its grid (window 0) and its detail (window 2) open and close together;
    // the status (window 3) stays open under them.
    const std::vector<std::string> openThenClosed = {"closed", "open", "closed"};
    EXPECT_EQ(run.Of("window 0"), openThenClosed);
    EXPECT_EQ(run.Of("window 2"), openThenClosed);
    EXPECT_EQ(run.Last("window 0"), run.Last("window 2"));
    EXPECT_EQ(run.Of("window 3"), (std::vector<std::string>{"closed", "open"}));
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The tabs of the menu bar's windows: the shop's four (view x 174 + 65 t,
// y 115), the roster's six (x 171, 221, 261, 301, 341, 436), and a member's status window
// from the roster row's Status button.
TEST_F(ScreenRun, TheWindowsTabs)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n" + Tap(567, 310, 100);
    const char* shopTabs[] = {"shop-offers", "shop-upgrades", "shop-looks", "shop-awards"};
    for (int t = 0; t < 4; ++t)
        script += Tap(174 + 65 * t, 115, 20) + Expand(std::string("shot ") + shopTabs[t] + "\n", names);
    script += Tap(498, 80, 5) + Tap(497, 310, 20);
    const char* rosterTabs[] = {"roster-name",   "roster-strength",  "roster-skill",
                                "roster-spirit", "roster-toughness", "roster-work"};
    const int rosterTabX[] = {171, 221, 261, 301, 341, 436};
    for (int t = 0; t < 6; ++t)
        script += Tap(rosterTabX[t], 115, 20) + Expand(std::string("shot ") + rosterTabs[t] + "\n", names);
    script += Tap(459, 142, 20) + Expand("shot status\n", names);
    const ProbeRun run = GameRun("tabs", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'f', number);
    ExpectSound(run, screens);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The share button on this machine, whose share sheet is a folder (the
// home's Outbox): the picture goes to share-1.png there, and the message
// window says so, naming the file, inside its panel.
TEST_F(ScreenRun, TheShareButtonSaysWhereThePictureWent)
{
    std::vector<std::string> names;
    std::string script = "wait \"money text\" 100\n" + Tap(556, 18, 30) + "+30 key up f12\n";
    script += Expand("shot share\n", names);
    const ProbeRun run = GameRun("share", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'N', number);
    ExpectSound(run, screens);
    const std::string file = run.root + "/home/Outbox/share-1.png";
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(ShownText(run, 1, "/Message Window/Message Title"), "My workshop");
    // The file's path stands on lines of its own under the sentence (the
    // report reads a text's first line), broken after a folder's "/" so the
    // check finds nothing shrunk: the report's next lines end with the file.
    EXPECT_EQ(ShownText(run, 1, "/Message Window/Message Body"), "The picture of your workshop is saved as");
    const size_t said = run.log.find("The picture of your workshop is saved as\n");
    ASSERT_NE(said, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("home/", said), std::string::npos);
    EXPECT_NE(run.log.find("\nOutbox/share-1.png", said), std::string::npos) << run.log.substr(said, 200);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The task list's second tab past story step 51 (the "offers" save): its two
// timed offers come first, each with its countdown beside its buttons, in
// each language; the check faults a countdown that runs into "Where?".
TEST_F(ScreenRun, TheTimedOffersInEachLanguage)
{
    const struct
    {
        const char* code;
        int language;
        const char* countdown; // text 305, the countdown's head
    } cases[] = {
        {"en", 0, "Next offer in"}, {"fr", 1, "Suivante dans"}, {"de", 2, "Nächstes in"}, {"es", 3, "Siguiente en"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::vector<std::string> names;
        const std::string script = "wait \"money text\" 100\n" + Tap(462, 310, 20) + Tap(193, 51, 20) +
                                   Expand(std::string("shot offers-") + c.code + "\n", names);
        const ProbeRun run =
            GameRun(std::string("offers-") + c.code, script, "offers", ORVEX_MENU_SAVE_WRITER, c.language);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'C', number);
        ExpectSound(run, screens);
        // Each offer's row shows its countdown (the rows share their paths:
        // the report's lines are counted).
        const std::regex countdown("screen 1 text .*/Entry Row\\(Clone\\)/[^:]*: rect .*, canvas -?\\d+: " +
                                   std::string(c.countdown) + " \\d+:\\d\\d");
        int countdowns = 0;
        std::istringstream lines(run.log);
        for (std::string l; std::getline(lines, l);)
            countdowns += std::regex_match(l, countdown) ? 1 : 0;
        EXPECT_EQ(countdowns, 2);
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// The slot panel's comparison dialog: the first slot's upload button (Up,
// view (500, 116)) asks before it copies the slot to the cloud.
TEST_F(ScreenRun, TheSlotPanelsComparison)
{
    std::vector<std::string> names;
    // Slot 0 holds a game: its upload (view (498, 116)) is lit.
    const std::string script = Expand("wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" +
                                          Tap(498, 116, 10) + "+30 key up f12\n" + "shot slot-compare\n",
                                      names);
    const ProbeRun run =
        StartRun("compare", script, "", R"([{"slot": 0, "slotLabel": "Yard", "storyStep": 50, "money": 500}])");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'g', number);
    ExpectSound(run, screens);
    // The dialog covers the whole panel: nothing of the slots' rows shows
    // beside it, not their download buttons at the rows' ends either (the
    // picture is the dialog's dark brown where each button lies).
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/slot-compare.png", &w, &h, &rgba));
    const std::regex button(R"(screen 1 image (\d+) (\d+) (\d+) (\d+) .*/Slot Download \d)");
    int seen = 0;
    for (std::sregex_iterator i(run.log.begin(), run.log.end(), button), end; i != end; ++i, ++seen)
    {
        const int x = (std::stoi((*i)[1]) + std::stoi((*i)[3])) / 2, y = (std::stoi((*i)[2]) + std::stoi((*i)[4])) / 2;
        const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        EXPECT_LT(int(p[0]) + p[1] + p[2], 240) << "a download button shows beside the dialog at " << x << " " << y;
    }
    EXPECT_EQ(seen, 3);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The roster of the lists' save (tests/support/game/ListsSaveWriter.cpp:
// nine members, money 5000): seven rows fit its window whole, the rest
// scroll under its edge, and every row's texts stay inside the row.
TEST_F(ScreenRun, ARosterOfNine)
{
    std::vector<std::string> names;
    const std::string script = Expand("wait \"money text\" 5,000\n" + Tap(497, 310, 100) + "shot roster-nine\n", names);
    const ProbeRun run = GameRun("roster-nine", script, "", ORVEX_LISTS_SAVE_WRITER);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'h', number);
    ExpectSound(run, screens);
    // The rows the list shows whole: the first seven of nine, each inside
    // the list's viewport (boxes in pixels from the bottom left).
    const std::array<int, 4> rows = ImageBox(run, 1, "Lists Windows/Roster Window/Roster Window Parchment");
    const std::regex row(
        R"(screen 1 image (-?\d+) (-?\d+) (-?\d+) (-?\d+) Lists Windows/Roster Window/Roster Rows/Roster Row\(Clone\))");
    int whole = 0;
    for (std::sregex_iterator i(run.log.begin(), run.log.end(), row), end; i != end; ++i)
        if (std::stoi((*i)[2]) >= rows[1] && std::stoi((*i)[4]) <= rows[3])
            ++whole;
    EXPECT_GE(whole, 7);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The battle runs' bundle (tests/game/e2e/battle) on the finishing lanes'
// save (tests/support/game/BattleLaneSlots.h): the title's Start and slot
// 0's Play, then the driver's keys start the lanes.
ProbeRun BattleRun(const std::string& name, const std::string& script, const std::string& options = "")
{
    return proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_BATTLE_RUN_BUNDLE_DIR, "orvex-screens-" + name,
                                     [](const std::string& root)
                                     {
                                         std::ofstream(root + "/slots.json") << gametest::BattleFinishSlots();
                                         return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
                                     },
                                     (options.empty() ? "" : options + " ") + "--lockstep-loading -randomSeed 1234"},
                                    script);
}

// The text shown at the end of PATH on screen N of the run ("" when none).
std::string ShownText(const ProbeRun& run, size_t screen, const std::string& path)
{
    const std::regex line("screen " + std::to_string(screen) + R"( text (.*): rect .*, canvas -?\d+: (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line) && m[1].str().size() >= path.size() &&
                           m[1].str().compare(m[1].str().size() - path.size(), path.size(), path) == 0)
            return m[2];
    return "";
}

// The battle view in German: a lane defeated beside the others, then its
// result panel, which a tap on the lane's banner brings. A defeated lane's
// banner shows its mark in every language (the word "Besiegt..." stands on
// the lane's result label); the stop buttons and the panel's and the view's
// buttons read in the player's language: the stop button in the view's own
// words, the buttons from the text table (18 "Schließen", 309 "Wiederholen").
TEST_F(ScreenRun, TheBattleViewInGerman)
{
    std::vector<std::string> names;
    const std::string script =
        Expand("100 touch down 0 333 211\n102 touch up 0 333 211\n130 touch down 0 348 120\n132 touch up 0 348 120\n"
               "wait \"battle driver\" ready\n" +
                   Tap(637, 310, 30) + "+1 key press 3\n+0 key press j\n" +
                   "wait \"lane 2\" defeated\nshot battle-defeated-de\n" + Tap(263, 227, 1) +
                   "wait result rest\nshot battle-result-de\n",
               names);
    const ProbeRun run = BattleRun("battle-de", script, "--languages=de");
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'j', number);
    ExpectSound(run, screens);
    EXPECT_EQ(ShownText(run, 1, "/Stop Button 2 Label"), "STOPP");
    EXPECT_EQ(ShownText(run, 1, "/Defeat Label 2"), "✕ ✕ ✕");
    EXPECT_EQ(ShownText(run, 1, "/Battle View Close Label"), "Schließen");
    EXPECT_EQ(ShownText(run, 2, "/Result Close Label"), "Schließen");
    EXPECT_EQ(ShownText(run, 2, "/Result Run Again Label"), "Wiederholen");
    // A stat gone up is marked as risen ("HOCH" read as "high").
    EXPECT_EQ(ShownText(run, 2, "/Result Level Up 2"), "GESTIEGEN");
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The battle view in Spanish and in French, as in German: the lanes under
// way with their pick-up lines, a lane defeated (its stop button's label),
// its result by a tap on its banner. Each label keeps to its button's face and each lane's line to its
// box, short of the view's Close (the screen check faults either).
TEST_F(ScreenRun, TheBattleViewInSpanish)
{
    const struct
    {
        const char* language;
        const char* stop;
        const char* defeat;
        const char* close;
        int titleWait; // frames from the title scene to its menu (French waits seven seconds at a first start)
    } cases[] = {{"es", "PARAR", "✕ ✕ ✕", "Cerrar", 200}, {"fr", "ARRÊT", "✕ ✕ ✕", "Fermer", 700}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        std::vector<std::string> names;
        const std::string tag = std::string("-") + c.language;
        const std::string script =
            Expand("wait scene Title\n+" + std::to_string(c.titleWait) +
                       " touch down 0 333 211\n+2 touch up 0 333 211\n+30 touch down 0 348 120\n+2 "
                       "touch up 0 348 120\n"
                       "wait \"battle driver\" ready\n" +
                       Tap(637, 310, 30) + "+1 key press 3\n+0 key press j\nshot battle-under-way" + tag +
                       "\nwait \"lane 2\" defeated\nshot battle-defeated" + tag + "\n" + Tap(263, 227, 1) +
                       "wait result rest\nshot battle-result" + tag + "\n",
                   names);
        const ProbeRun run = BattleRun("battle" + tag, script, std::string("--languages=") + c.language);
        const std::vector<Screen> screens = Reports(run, names);
        Keep(run, screens, 'w', number);
        ExpectSound(run, screens);
        EXPECT_EQ(ShownText(run, 2, "/Stop Button 2 Label"), c.stop);
        EXPECT_EQ(ShownText(run, 2, "/Defeat Label 2"), c.defeat);
        EXPECT_EQ(ShownText(run, 2, "/Battle View Close Label"), c.close);
        EXPECT_EQ(ShownText(run, 3, "/Result Close Label"), c.close);
        if (!HasFailure())
            fs::remove_all(run.root);
    }
}

// The battle lanes' save (tests/support/game/BattleLaneSlots.h) from the
// title: Start, slot 0's Play, then the lists the menu bar opens (the
// roster, the catalogue, the shop, the stock window, each closed by its own
// Close), Ada's status from the roster (her held blade and axe, two open
// technique places) and the technique window her first place opens (view
// (182, 283)), which covers the status's place icons, the notice of her
// third place that nothing she owns fits (the picker empty), and the gate of
// column 0 (view (545, 87)) with area 1's panel: its tier's word keeps clear
// of the tier arrows beside it. The yard's figures say their idle lines at
// random times; lines said just before a window opened may still type
// under it, or two of them stand over each other, so each picture waits
// for their balloons to close (no new one starts while a window is open).
TEST_F(ScreenRun, TheListsAndTheAreaPanelAfterTitleAndPlay)
{
    std::vector<std::string> names;
    const auto shot = [&](const std::string& name)
    { return "wait \"balloons up\" 0\n" + Expand("shot " + name + "\n", names); };
    std::string script = "wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" +
                         Tap(348, 120) + "wait scene Game\n+100 key up f12\n";
    const struct
    {
        const char* name;
        int button, closeX, closeY;
    } windows[] = {{"play-roster", 2, 498, 80},
                   {"play-catalogue", 3, 498, 80},
                   {"play-shop", 4, 498, 80},
                   {"play-stock", 5, 597, 45}};
    for (const auto& w : windows)
        script += Tap(427 + 35 * w.button, 310, 30) + shot(w.name) + Tap(w.closeX, w.closeY, 5) + "+60 key up f12\n";
    script += Tap(497, 310, 30) + Tap(459, 142, 30) + "+30 key up f12\n" + shot("play-status");
    script += Tap(182, 283, 30) + "+30 key up f12\n" + shot("play-technique");
    // The technique window's Close, then her third place, which nothing she
    // owns fits: the picker's notice; a tap closes it, then the status's and
    // the roster's Close.
    script += Tap(498, 80, 30) + Tap(415, 174, 30) + "+30 key up f12\n" + shot("play-picker-empty");
    script += Tap(333, 187, 20) + Tap(505, 81, 20) + Tap(498, 80, 20) + "+30 key up f12\n";
    // The start's probe watches no windows: each step waits its time.
    script += Tap(545, 87, 30) + Tap(141, 227, 40) + "+30 key up f12\n";
    script += shot("area-panel");
    const ProbeRun run =
        proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_START_PROBE_BUNDLE_DIR, "orvex-screens-play",
                                  [](const std::string& root)
                                  {
                                      std::ofstream(root + "/slots.json") << gametest::BattleLaneSlots();
                                      return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
                                  },
                                  ""},
                                 script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'u', number);
    ExpectSound(run, screens);
    if (!HasFailure())
        fs::remove_all(run.root);
}

// The gate's area panel (as above) with the first foe and the first find of
// area 1's morning met (the save's area row 0, its columns 15 and 1): a tap
// on the foe's place (view (367, 131)) names it in a notice, which a tap
// closes, and a tap on the find's place (367, 167) names the find.
TEST_F(ScreenRun, ATapOnAFoeOrAFindTheAreaPanelShows)
{
    std::string save = gametest::BattleLaneSlots();
    const std::string zeros = "\"0\": " + gametest::BattleLaneZeros(22);
    const size_t row = save.find(zeros, save.find("\"state40\""));
    ASSERT_NE(row, std::string::npos);
    std::string met = "\"0\": [";
    for (int k = 0; k < 22; ++k)
        met += std::string(k ? ", " : "") + (k == 1 || k == 15 ? "\"1\"" : "\"0\"");
    save.replace(row, zeros.size(), met + "]");
    std::vector<std::string> names;
    std::string script = "wait \"main panel\" shown\n" + Tap(333, 211, 2) + "wait \"slot panel\" shown\n" +
                         Tap(348, 120) + "wait scene Game\n+100 key up f12\n";
    script += Tap(545, 87, 30) + Tap(141, 227, 40) + "+30 key up f12\n" + Expand("shot area-met\n", names);
    script += Tap(367, 131, 20) + "+30 key up f12\n" + Expand("shot area-foe-named\n", names);
    script += Tap(333, 187, 20) + Tap(367, 167, 20) + "+30 key up f12\n" + Expand("shot area-find-named\n", names);
    const ProbeRun run =
        proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_START_PROBE_BUNDLE_DIR, "orvex-screens-area-met",
                                  [save](const std::string& root)
                                  {
                                      std::ofstream(root + "/slots.json") << save;
                                      return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json'";
                                  },
                                  ""},
                                 script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'z', number);
    ExpectSound(run, screens);
    // The notice's title is the foe's name, then the find's.
    EXPECT_NE(ShownText(run, 2, "/Message Title"), "");
    EXPECT_NE(ShownText(run, 3, "/Message Title"), "");
    EXPECT_NE(ShownText(run, 2, "/Message Title"), ShownText(run, 3, "/Message Title"));
    // The notice's Close stands on a button face, its letters inside it.
    for (size_t n : {2u, 3u})
    {
        SCOPED_TRACE(names[n - 1]);
        EXPECT_EQ(ShownText(run, n, "/Message Window/Message Footer"), "Close");
        const std::array<int, 4> face = ImageBox(run, n, "HUD/Message Window/Message Footer Face");
        ASSERT_GT(face[2], face[0]) << "the Close has no face";
        int read = 0;
        for (const TextBox& t : screens[n - 1].boxes)
            if (t.path == "HUD/Message Window/Message Footer")
            {
                ++read;
                EXPECT_TRUE(t.box[0] >= face[0] && t.box[1] >= face[1] && t.box[2] <= face[2] && t.box[3] <= face[3])
                    << "the Close's letters " << t.box[0] << " " << t.box[1] << " " << t.box[2] << " " << t.box[3]
                    << " leave its face " << face[0] << " " << face[1] << " " << face[2] << " " << face[3];
            }
        EXPECT_EQ(read, 1);
    }
    if (!HasFailure())
        fs::remove_all(run.root);
}

// Whether two boxes (x0, y0, x1, y1) share any of their area.
bool Overlap(const int a[4], const int b[4])
{
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// The battle view with its lanes in each state: idle (no run on any lane:
// no stop buttons), under way (the members walking on, one already
// fighting), a lane defeated beside lanes that have won fights (their
// loot in their rows), the result panel of the defeated lane with an
// achievement's pop-up showing over it, the lane emptied once that result
// is closed, a lane cleared, and the result panel of the cleared lane with
// its loot (the defeated lane's result taken by its stop button, the
// cleared lane's by a tap on its banner, view (263, 67)). The pop-up keeps clear of the result panel's texts (its
// header, the member's name and portrait, at the top).
TEST_F(ScreenRun, TheBattleViewsLanesAndResults)
{
    std::vector<std::string> names;
    const std::string script = Expand(
        "100 touch down 0 333 211\n102 touch up 0 333 211\n130 touch down 0 348 120\n132 touch up 0 348 120\n"
        "wait \"battle driver\" ready\n" +
            Tap(637, 310, 30) + "shot battle-idle\n+1 key press 3\n+0 key press j\nshot battle-under-way\n" +
            "wait \"lane 0 numbers\" shown\nshot battle-blows\n" + "wait \"lane 2\" defeated\nshot battle-defeated\n" +
            Tap(588, 255, 1) + "wait result rest\n+1 key press u\nshot battle-result\n" + Tap(273, 318, 5) +
            "shot battle-emptied\n" + "wait \"lane 0\" cleared\nshot battle-cleared\n" + Tap(263, 67, 1) +
            "wait result rest\nshot battle-result-loot\n",
        names);
    const ProbeRun run = BattleRun("battle", script);
    const std::vector<Screen> screens = Reports(run, names);
    Keep(run, screens, 'd', number);
    ExpectSound(run, screens);
    const auto shown =
        std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.name == "battle-result"; });
    ASSERT_NE(shown, screens.end());
    int popup = 0, panel = 0;
    for (const TextBox& p : shown->boxes)
    {
        if (p.path.find("Achievement Pop-up") == std::string::npos)
            continue;
        ++popup;
        for (const TextBox& t : shown->boxes)
            if (t.path.find("Battle Result Window") != std::string::npos)
            {
                ++panel;
                EXPECT_FALSE(Overlap(p.box, t.box)) << p.path << " over " << t.path;
            }
    }
    EXPECT_GT(popup, 0) << "the pop-up shows";
    EXPECT_GT(panel, 6) << "the panel's texts show";
    // The view's Close stands in the band above the lanes (boxes count up
    // from the screen's foot): the view's middle is the screen's (375) at two
    // pixels a unit, lane 0's back reaches 159 units above it, to 375 + 318 =
    // 693; the money box ends at x 24 + 300 = 324 and the achievement pop-up
    // slides in from x 575.
    for (const char* at : {"battle-idle", "battle-result"})
    {
        const size_t report = size_t(std::find(names.begin(), names.end(), at) - names.begin()) + 1;
        const std::array<int, 4> close = ImageBox(run, report, "Battle View/Battle Canvas/Battle View Close");
        EXPECT_GT(close[2], close[0]) << at << ": the view's Close is not drawn";
        EXPECT_LE(close[3], 750) << at;
        EXPECT_GE(close[1], 693) << at << ": the view's Close lies on lane 0's strip";
        EXPECT_GT(close[0], 324) << at << ": the view's Close lies on the money box";
        EXPECT_LT(close[2], 575) << at << ": the view's Close lies under the achievement pop-up";
    }
    // Both result panels name their six stat rows, in the player's language
    // (English here: texts 314 to 319 of the master texts).
    const std::vector<std::string> statNames = {"HP", "Strength", "Skill", "Spirit", "Guard", "Fortune"};
    for (const char* result : {"battle-result", "battle-result-loot"})
    {
        const size_t report = size_t(std::find(names.begin(), names.end(), result) - names.begin()) + 1;
        std::vector<std::string> shownNames(6);
        const std::regex line(R"(screen (\d+) text .*/Battle Result Window/Result Stat (\d): rect .*: (.*))");
        std::istringstream lines(run.log);
        for (std::string l; std::getline(lines, l);)
            if (std::smatch m; std::regex_match(l, m, line) && size_t(std::stoi(m[1])) == report)
                shownNames[size_t(std::stoi(m[2]))] = m[3];
        EXPECT_EQ(shownNames, statNames) << result;
    }
    // A result panel is a dimmer over the whole screen holding its face: the
    // lanes' texts under it read as dimmed and its own do not, and down the
    // middle of lane 3's loot row the picture just below the face's foot is
    // dimmed: under a 0.6 dimmer of about 13 a channel even white comes to
    // 0.4 x 255 + 0.6 x 13 = 110, where the row's icons, their counts and
    // its gauge undimmed reach 180 and more.
    for (const char* result : {"battle-result", "battle-result-loot"})
    {
        const size_t report = size_t(std::find(names.begin(), names.end(), result) - names.begin()) + 1;
        const std::array<int, 4> dimmer = ImageBox(run, report, "Battle View/Battle Canvas/Battle Result Window"),
                                 face = ImageBox(run, report,
                                                 "Battle View/Battle Canvas/Battle Result Window/Battle Result Face");
        EXPECT_TRUE(dimmer[0] <= 0 && dimmer[1] <= 0 && dimmer[2] >= 1334 && dimmer[3] >= 750)
            << result << ": no dimmer under the result panel (" << dimmer[0] << " " << dimmer[1] << " " << dimmer[2]
            << " " << dimmer[3] << ")";
        // The face stands where the panel stood: 340 x 290 view units, two
        // pixels each, in the middle of the 1334 x 750 screen.
        EXPECT_EQ(face, (std::array<int, 4>{327, 85, 1007, 665})) << result;
        const auto screen =
            std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == result; });
        ASSERT_NE(screen, screens.end());
        int lanes = 0, own = 0;
        for (const TextBox& t : screen->boxes)
        {
            if (t.path.find("/Battle Area/") != std::string::npos)
            {
                ++lanes;
                EXPECT_TRUE(t.dimmed) << result << ": " << t.path << " reads undimmed under the result panel";
            }
            // The cleared lane's result opens with the money bags' notice
            // over it, whose own dimmer dims the panel in turn.
            if (t.path.find("Battle Result Window") != std::string::npos && std::string(result) == "battle-result")
            {
                ++own;
                EXPECT_FALSE(t.dimmed) << result << ": " << t.path << " reads as dimmed";
            }
        }
        EXPECT_GT(lanes, 3) << result << ": the lanes' texts show under the panel";
        EXPECT_GT(own, std::string(result) == "battle-result" ? 6 : -1) << result;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/" + std::string(result) + ".png", &w, &h, &rgba));
        ASSERT_EQ(w, 1334);
        // The picture's rows 666 to 690 from its top (the face's foot is at
        // 665; the loot row's icons reach 25 rows below it), x 540 to 650.
        int brightest = 0;
        for (int y = 666; y <= 690; ++y)
            for (int x = 540; x <= 650; ++x)
            {
                const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                brightest = std::max({brightest, int(p[0]), int(p[1]), int(p[2])});
            }
        EXPECT_LE(brightest, 120) << result << ": the loot row below the face is drawn undimmed";
    }
    // The lanes' damage numbers are drawn while they fight: a lane fighting
    // shows numbers of digits, none of them dropped for want of room; they
    // go as the row moves on, and a defeated lane's with its banner, so
    // beside the two defeated lanes none stands over a lane between fights
    // or a banner; once lane 0 is cleared its banner stands with none of its
    // numbers.
    for (const char* at : {"battle-blows", "battle-defeated", "battle-cleared"})
    {
        const size_t report = size_t(std::find(names.begin(), names.end(), at) - names.begin()) + 1;
        const std::regex line(R"(screen (\d+) text .*/Battle Lane (\d)/HP Number\(Clone\): rect .*: ([0-9,]+))");
        int numbers = 0, lane0 = 0;
        std::istringstream lines(run.log);
        for (std::string l; std::getline(lines, l);)
            if (std::smatch m; std::regex_match(l, m, line) && size_t(std::stoi(m[1])) == report)
                ++numbers, lane0 += m[2] == "0";
        const Screen& screen = screens[report - 1];
        for (const std::string& f : screen.faults)
            EXPECT_EQ(f.find("HP Number"), std::string::npos) << at << ": " << f;
        if (std::string(at) == "battle-cleared")
            EXPECT_EQ(lane0, 0) << "lane 0's numbers stay over its cleared banner";
        else if (std::string(at) == "battle-blows")
            EXPECT_GT(lane0, 0) << at << ": no damage number shown over the fighting lane";
        else
            EXPECT_EQ(numbers, 0) << at << ": a beaten foe's number hangs over a lane between its events";
    }
    if (!HasFailure())
        fs::remove_all(run.root);
}
} // namespace

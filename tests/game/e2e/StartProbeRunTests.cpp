// The start of a game through the player on the game's start test bundle,
// whose probe (tests/scripts/StartProbe.h) stands before the start-up scene
// and prints what it sees on the way: the new-game road to the game scene
// (the loading screen's percentage, the companion the option chose), the
// whole opening, the pause menu (time standing, the save's two messages,
// the way back to the title), and achievements with the share sheet. Every
// tap waits in the input script for the probe to show the screen it needs
// ("wait NAME VALUE"); pictures are taken by name at those moments. No run
// uses lockstep loading, so the loading screen's percentage rises as the
// load goes. Touches are view points (half the screen pixels, from the top
// left); picture positions are screen pixels from the bottom left. The
// headless game runs 30 frames a second, one frame a tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;

struct ProbeLine
{
    int frame;
    double real, game;
    std::string name, value;
};

struct Shot
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the box within `near` of the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b, int near = 12) const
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
    // Pixels of the box that differ from the other picture's.
    int Differing(const Shot& other, int x0, int y0, int w, int h) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const size_t at = (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
                n += !std::equal(&rgba[at], &rgba[at + 3], &other.rgba[at]);
            }
        return n;
    }
};

struct ProbeRun
{
    ProbeRun() = default;
    ProbeRun(ProbeRun&& o) noexcept
        : root(std::move(o.root)), exitCode(o.exitCode), log(std::move(o.log)), probe(std::move(o.probe))
    {
        o.root.clear();
    }
    ProbeRun(const ProbeRun&) = delete;
    // The run's folder goes with it.
    ~ProbeRun()
    {
        if (!root.empty())
            fs::remove_all(root);
    }
    std::string root;
    int exitCode = -1;
    std::string log;
    std::vector<ProbeLine> probe;

    // The name's lines in order.
    std::vector<ProbeLine> Of(const std::string& name) const
    {
        std::vector<ProbeLine> out;
        for (const ProbeLine& p : probe)
            if (p.name == name)
                out.push_back(p);
        return out;
    }
    // The first line of the name showing the value at or after the frame;
    // a line of frame -1 when there is none.
    ProbeLine When(const std::string& name, const std::string& value, int from = 0) const
    {
        for (const ProbeLine& p : probe)
            if (p.frame >= from && p.name == name && p.value == value)
                return p;
        return {-1, 0, 0, name, value};
    }
    // The name's value at the end of a frame (the last line up to it).
    std::string At(const std::string& name, int frame) const
    {
        std::string value;
        for (const ProbeLine& p : probe)
            if (p.frame <= frame && p.name == name)
                value = p.value;
        return value;
    }
    Shot Picture(const std::string& name) const
    {
        Shot s;
        EXPECT_TRUE(plat::host::ReadPng(root + "/captures/" + name + ".png", &s.width, &s.height, &s.rgba)) << name;
        return s;
    }
};

// A run on a home of its own: `slots` (savegen's slot list, may be empty)
// written first, then the script, which ends the run itself.
ProbeRun RunPlayer(const std::string& name, const std::string& slots, const std::string& script,
                   const std::string& extra = "")
{
    ProbeRun run;
    run.root = (fs::temp_directory_path() / ("orvex-start-probe-" + name + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(run.root);
    fs::create_directories(run.root + "/captures");
    const std::string container = run.root + "/home/AppGroups/group.orvex.sample";
    if (!slots.empty())
    {
        std::ofstream(run.root + "/slots.json") << "{\"slots\": [" << slots << "]}";
        EXPECT_EQ(std::system(("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + run.root + "/slots.json' '" + container +
                               "' > /dev/null")
                                  .c_str()),
                  0);
    }
    fs::copy(ORVEX_GAME_START_PROBE_BUNDLE_DIR, run.root + "/bundle", fs::copy_options::recursive);
    std::ofstream(run.root + "/script") << script << "+5 terminate\n";
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + run.root +
                                "/bundle' --home='" + run.root + "/home' --frames=20000 --capture='" + run.root +
                                "/captures' --capture-every=100000 --draw-every=8 --script='" + run.root + "/script' " +
                                extra + " > '" + run.root + "/log' 2>&1";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(run.root + "/log");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::regex line(R"(probe (\d+) \(([0-9.]+) s, game ([0-9.]+) s\): (.+?) = (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line))
            run.probe.push_back({std::stoi(m[1]), std::stod(m[2]), std::stod(m[3]), m[4], m[5]});
    return run;
}

// What every run must show: a clean exit, every wait met, no exception.
void ExpectClean(const ProbeRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
}

// The title's Start (667, 328), then slot 0's button (697, 510): Play on a
// saved slot, the new game on an empty one.
constexpr const char* kToSlot0 = "wait \"main panel\" shown\n"
                                 "+2 touch down 0 333 211\n"
                                 "+2 touch up 0 333 211\n"
                                 "wait \"slot panel\" shown\n"
                                 "+10 touch down 0 348 120\n"
                                 "+2 touch up 0 348 120\n";

// The new game's name panel: the name field (667, 542) and the typed name,
// character 1 (797, 300), confirm (667, 158); then the option panel.
constexpr const char* kNameAndCharacter = "wait \"new game panel\" name\n"
                                          "+10 touch down 0 333 104\n"
                                          "+2 touch up 0 333 104\n"
                                          "+4 key type \"Ada\"\n"
                                          "+10 touch down 0 398 225\n"
                                          "+2 touch up 0 398 225\n"
                                          "+8 touch down 0 333 296\n"
                                          "+2 touch up 0 333 296\n"
                                          "wait \"new game panel\" option\n";

// The option panel's next-companion button (872, 410) `steps` times, then
// its confirm (667, 158), which starts the opening.
std::string ChooseOption(int steps)
{
    std::string s;
    for (int i = 1; i <= steps; ++i)
        s += "+10 touch down 0 436 170\n+2 touch up 0 436 170\nwait option " + std::to_string(i) + "\n";
    return s + "+10 touch down 0 333 296\n+2 touch up 0 333 296\nwait skip shown\n";
}

// The companion's place in the game scene: the figure stands at the scene's
// origin (the screen's centre, 667, 375), two screen pixels to each of its
// 24 x 32 pixels; the box is its upper half, over the grass.
constexpr int kFigureX = 643, kFigureY = 400, kFigureW = 48, kFigureH = 32;

// A new game through the name panel and each of the three options, the
// opening skipped (1222, 54) at once: the loading screen counts up to 100 % before
// the game scene replaces it, and the game scene shows the option's
// companion, drawn in its fur (tools/artgen/Figures.cpp: the fox's main fur
// gold with brown, the owl's grey with plum, the toad's brown with gold;
// gold #ecc44c, stone #808090, bark #724c36, the brown ramp's middle): the
// main fur's colour covers at least 150 of the box's pixels and more than
// twice the second's, a colour the figure does not wear hardly any.
TEST(StartProbeRun, ANewGameCountsItsLoadingTo100AndShowsTheChosenCompanion)
{
    enum Colour
    {
        kGoldFur,
        kStoneFur,
        kBarkFur,
    };
    const struct
    {
        int option;
        const char* companion;
        Colour main;
        int second; // -1: none
    } cases[] = {
        {0, "Companion Fox(Clone)", kGoldFur, kBarkFur},
        {1, "Companion Owl(Clone)", kStoneFur, -1},
        {2, "Companion Toad(Clone)", kBarkFur, kGoldFur},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.companion);
        const ProbeRun run = RunPlayer("option" + std::to_string(c.option), "",
                                       std::string(kToSlot0) + kNameAndCharacter + ChooseOption(c.option) +
                                           "+10 touch down 0 611 348\n+2 touch up 0 611 348\n"
                                           "wait scene Game\n+20 capture game\n");
        ExpectClean(run);
        // The skip ends the opening at once: its touch ends 13 ticks after
        // the frame that showed the skip button (the wait is met in the next
        // tick, then 10 and 2), and that frame shows the loading screen.
        EXPECT_EQ(run.When("loading overlay", "shown").frame - run.When("skip", "shown").frame, 13);
        // The skip's load: from its first text to the last before the game
        // scene, the percentage never falls and ends at 100.
        const int game = run.When("scene", "Game").frame;
        ASSERT_GT(game, 0);
        std::vector<int> loads;
        const std::regex text(R"(Loading (\d+)%)");
        for (const ProbeLine& p : run.Of("loading"))
            if (std::smatch m; p.frame > run.When("skip", "shown").frame && std::regex_match(p.value, m, text))
            {
                EXPECT_LT(p.frame, game);
                loads.push_back(std::stoi(m[1]));
            }
        ASSERT_GE(loads.size(), 2u);
        EXPECT_EQ(loads.front(), 0);
        EXPECT_TRUE(std::is_sorted(loads.begin(), loads.end())) << ::testing::PrintToString(loads);
        EXPECT_EQ(loads.back(), 100) << ::testing::PrintToString(loads);
        EXPECT_EQ(run.At("loading", game - 1), "Loading 100%");

        EXPECT_EQ(run.At("companion", game), c.companion);
        const Shot shot = run.Picture("game");
        const int counts[3] = {shot.Count(kFigureX, kFigureY, kFigureW, kFigureH, 0xec, 0xc4, 0x4c, 4),
                               shot.Count(kFigureX, kFigureY, kFigureW, kFigureH, 0x80, 0x80, 0x90, 4),
                               shot.Count(kFigureX, kFigureY, kFigureW, kFigureH, 0x72, 0x4c, 0x36, 4)};
        const std::string seen = "gold " + std::to_string(counts[0]) + ", stone " + std::to_string(counts[1]) +
                                 ", bark " + std::to_string(counts[2]);
        EXPECT_GE(counts[c.main], 150) << seen;
        for (int k = 0; k < 3; ++k)
        {
            if (k == c.second)
            {
                EXPECT_GT(counts[c.main], 2 * counts[k]) << seen;
            }
            else if (k != c.main)
            {
                EXPECT_LE(counts[k], 20) << seen;
            }
        }
    }
}

// The whole opening, with game time running four times as fast from the
// option panel on (the probe's key "f"): its 64 steps wait 100.5 s of game
// time in all, from the option's confirm to the loading screen; a frame is
// 4 / 30 s of game time, so the last step comes in the first frame at or
// past 100.5 s, the 754th (753.75 frames; at speed 1 it is the 3015th, which
// is 6030 refreshes of the 60 Hz display). The load itself starts one frame
// later (its 0.02 s wait), with the loading screen's first text.
TEST(StartProbeRun, TheWholeOpeningLasts100Point5SecondsOfGameTime)
{
    const ProbeRun run =
        RunPlayer("opening", "",
                  std::string(kToSlot0) + kNameAndCharacter + "+2 key press f\nwait \"time scale\" 4.0\n" +
                      ChooseOption(0) + "wait \"loading overlay\" shown\nwait scene Game\n");
    ExpectClean(run);
    const ProbeLine confirm = run.When("skip", "shown");
    ASSERT_GT(confirm.frame, 0);
    EXPECT_EQ(run.At("time scale", confirm.frame), "4.0");
    const ProbeLine shown = run.When("loading overlay", "shown");
    EXPECT_EQ(shown.frame - confirm.frame, 754);
    EXPECT_NEAR(shown.game - confirm.game, 754 * 4.0 / 30.0, 0.01);
    EXPECT_NEAR(shown.real - confirm.real, 754 / 30.0, 0.001);
    // The loading screen, set up in the next frame, sets time back to speed 1.
    EXPECT_EQ(run.At("time scale", shown.frame + 1), "1.0");
    EXPECT_EQ(run.When("loading", "Loading 0%", confirm.frame).frame, shown.frame + 1);
    EXPECT_EQ(run.At("companion", run.When("scene", "Game").frame), "Companion Fox(Clone)");
}

// Where the opening shows its words, on the new-game scene's canvas (1334 x
// 750, its centre at the world's origin, the figures' world). The story
// block stands at (267, 200) on the canvas, 800 x 480: world x -400 to 400,
// y -175 to 305. Each line comes in at the block's top and the next under
// it, one step lower each time; the newest stays inside the block, and a
// picture 2 s after the first shows its light ink (#f5ebd1) along the
// block's top while the same band under the block has none. The
// companion's balloon (96 x 56 for its "Hm?", its foot's middle 30 above the figure)
// stands over the companion in the view, the picture showing its paper
// (#faf5e6 at 0.95 over the dark backdrop) over most of its box a second
// of game time after it comes (it closes after two); the backdrop covers
// the view while it drifts. Game time runs four
// times as fast once the first lines are in.
TEST(StartProbeRun, TheOpeningsStoryLinesAndTheCompanionsBalloonShowInTheView)
{
    const ProbeRun run =
        RunPlayer("story", "",
                  std::string(kToSlot0) + kNameAndCharacter + ChooseOption(0) +
                      "wait \"story lines\" 1\n+60 capture lines\nwait \"story lines\" 4\n+1 capture drift\n"
                      "+2 key press f\nwait \"companion balloon\" shown\n+8 capture balloon\n"
                      "+2 touch down 0 611 348\n+2 touch up 0 611 348\nwait scene Game\n");
    ExpectClean(run);
    // Each line's place once laid out: the second value of its number (the
    // first is the frame it comes in). The first page's lines only: the
    // block steps aside once the companion walks in (its newest line with
    // it) and the last lines begin a page of their own (a smaller number).
    std::vector<std::pair<int, int>> lines;
    std::map<int, int> reports;
    int last = 0;
    for (const ProbeLine& p : run.Of("story line at"))
    {
        int n = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(p.value.c_str(), "%d: %d %d", &n, &x, &y), 3) << p.value;
        if (n < last)
            break;
        last = n;
        if (++reports[n] != 2)
            continue;
        lines.resize(std::max<size_t>(lines.size(), size_t(n)));
        lines[size_t(n) - 1] = {x, y};
    }
    // The first eight lines come before the companion speaks.
    ASSERT_GE(lines.size(), 8u);
    for (size_t n = 0; n < 8; ++n)
    {
        EXPECT_EQ(lines[n].first, 0) << "line " << n;
        EXPECT_GT(lines[n].second, -175) << "line " << n;
        EXPECT_LT(lines[n].second, 305) << "line " << n;
        if (n > 0)
        {
            EXPECT_LT(lines[n].second, lines[n - 1].second) << "line " << n;
            EXPECT_EQ(lines[n - 1].second - lines[n].second, lines[0].second - lines[1].second) << "line " << n;
        }
    }
    // The block's top band (screen y 680 down to the first line's middle)
    // and the same band 300 pixels lower, under the block's last lines.
    const Shot shot = run.Picture("lines");
    const int top = lines[0].second + 375;
    const int inked = shot.Count(267, top - 8, 800, 16, 0xf5, 0xeb, 0xd1, 24);
    const int below = shot.Count(267, top - 308, 800, 16, 0xf5, 0xeb, 0xd1, 24);
    EXPECT_GE(inked, 200) << "below: " << below;
    EXPECT_LE(below, inked / 10) << "inked: " << inked;

    // 12 s in, the drifting backdrop still covers the view to its edges: no
    // pixel of the camera's clear colour (#14121f) in the outer 32 columns.
    const Shot drift = run.Picture("drift");
    EXPECT_EQ(drift.Count(0, 0, 32, 750, 0x14, 0x12, 0x1f, 6) + drift.Count(1302, 0, 32, 750, 0x14, 0x12, 0x1f, 6), 0);

    int bx = 0, by = 0, cx = 0, cy = 0;
    const std::vector<ProbeLine> at = run.Of("companion balloon at");
    const std::vector<ProbeLine> figure = run.Of("companion at");
    ASSERT_FALSE(at.empty());
    ASSERT_FALSE(figure.empty());
    ASSERT_EQ(std::sscanf(at.front().value.c_str(), "%d %d", &bx, &by), 2);
    ASSERT_EQ(std::sscanf(figure.front().value.c_str(), "%d %d", &cx, &cy), 2);
    EXPECT_EQ(bx, cx);
    EXPECT_EQ(by, cy + 30);
    // The companion's "Hm?" balloon is fitted to its word: the least width,
    // 4 of its font's 24 (96), and the prefab's height, 56.
    EXPECT_GE(bx - 48, -667);
    EXPECT_LE(bx + 48, 667);
    EXPECT_GE(by, -375);
    EXPECT_LE(by + 56, 375);
    const Shot balloon = run.Picture("balloon");
    const int paper = balloon.Count(bx + 667 - 48, by + 375, 96, 56, 0xf2, 0xed, 0xdf, 12);
    EXPECT_GE(paper, 96 * 56 * 3 / 4);
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A saved game (slot 0 at story step 12 with 500 money) continued from the
// title in language 1 (the system's French): the first title holds its
// start-up wait. In the game scene the pause button (1180, 698) stops game
// time: the game clock prints nothing and the screen stays the same from one
// picture to the next a second and a half later. Save (667, 470) saves the
// slot in one frame: while it runs the message reads text 330 ("Sauvegarde..."
// in French), then text 331 ("Partie sauvegardée.") with the done button, time
// stopped again. Done (667, 155), Resume (667, 550): time runs again. Paused
// once more, the title button (667, 390) and the confirmation's yes (667,
// 320) go back to the title in the same launch: no start-up wait and no
// notice, the menu 2 s (60 frames) after the title starts, where the first
// title's came after 7 s (210 frames).
TEST(StartProbeRun, PausedTimeStandsTheSaveShowsItsTwoMessagesAndTheTitleComesBackWithoutItsWait)
{
    const ProbeRun run = RunPlayer(
        "pause", R"({"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 500, "storyStep": 12})",
        std::string(kToSlot0) +
            "wait scene Game\n+30 touch down 0 590 26\n+2 touch up 0 590 26\nwait \"time scale\" 0.0\n"
            "+2 capture paused-a\n+45 capture paused-b\n"
            "+2 touch down 0 333 140\n+2 touch up 0 333 140\nwait \"pause message\" \"Partie sauvegardée.\"\n"
            "+10 touch down 0 333 297\n+2 touch up 0 333 297\n+10 touch down 0 333 100\n+2 touch up 0 333 100\n"
            "wait \"time scale\" 1.0\n+20 touch down 0 590 26\n+2 touch up 0 590 26\nwait \"time scale\" 0.0\n"
            "+10 touch down 0 333 180\n+2 touch up 0 333 180\n+10 touch down 0 333 215\n+2 touch up 0 333 215\n"
            "wait scene Title\nwait \"main panel\" shown\n",
        "--languages=fr");
    ExpectClean(run);
    const ProbeLine paused = run.When("time scale", "0.0");
    ASSERT_GT(paused.frame, 0);
    const ProbeLine resumed = run.When("time scale", "1.0", paused.frame);
    ASSERT_GT(resumed.frame, paused.frame);
    // Between the pause and the resume the game clock stands.
    for (const ProbeLine& p : run.Of("game clock"))
        EXPECT_FALSE(p.frame > paused.frame && p.frame < resumed.frame) << "frame " << p.frame << ": " << p.value;
    const Shot a = run.Picture("paused-a"), b = run.Picture("paused-b");
    ASSERT_EQ(a.width, 1334);
    EXPECT_EQ(a.Differing(b, 0, 0, 1334, 750), 0);
    // The save: text 330 while it runs, then 331 with the done button; the
    // indicator off again and the time scale back at 0.
    EXPECT_NE(run.log.find("probe save: Save slot 0 in place while the message reads Sauvegarde...\n"),
              std::string::npos)
        << run.log;
    const ProbeLine saved = run.When("pause message", "Partie sauvegardée.");
    ASSERT_GT(saved.frame, paused.frame);
    EXPECT_EQ(run.When("pause message", "Sauvegarde...").frame, -1) << "text 330 shows in no frame";
    EXPECT_EQ(run.At("pause done", saved.frame), "shown");
    EXPECT_EQ(run.At("pause saving", saved.frame), "hidden");
    EXPECT_EQ(run.At("time scale", saved.frame), "0.0");
    // Back at the title of the same launch.
    const int firstTitle = run.When("scene", "Title").frame;
    const int firstMenu = run.When("main panel", "shown", firstTitle).frame;
    EXPECT_NEAR(firstMenu - firstTitle, 210, 3);
    const int secondTitle = run.When("scene", "Title", resumed.frame).frame;
    ASSERT_GT(secondTitle, resumed.frame);
    const int secondMenu = run.When("main panel", "shown", secondTitle).frame;
    EXPECT_NEAR(secondMenu - secondTitle, 60, 3);
    EXPECT_EQ(run.At("notice", secondTitle), "hidden");
    EXPECT_EQ(run.When("notice", "shown", secondTitle).frame, -1);
}

// A saved game whose record flags achievements 40, 41 and 42 (savegen's
// "achievementFlags"), on the Game Center build with a signed-in player: the
// game scene's set-up unlocks the three at once. Their pop-ups come one
// after the other, each shown 3 s (90 frames) and the next 1 s (30 frames)
// after it went, with the names of rows 40 to 42 of the achievement table
// ("Road Warden I" to "III"), on the HUD at (575, 696) while shown (the top band,
// between the speed selector and the pause buttons) and above the screen at
// (575, 900) between; Game Center is sent all three. The
// share button (1110, 698) writes the share sheet's message (text 362, a
// space and the store page) and a picture of the screen, 1334 x 750, to the
// outbox.
TEST(StartProbeRun, AchievementsPopUpOneAfterAnotherReachGameCenterAndTheShareGoesToTheOutbox)
{
    const std::string gameCenter =
        (fs::temp_directory_path() / ("orvex-start-probe-gc-" + std::to_string(::getpid()) + ".json")).string();
    std::ofstream(gameCenter)
        << R"({"available": true, "authenticate": "ok", "player": {"alias": "Ada", "playerID": "G:1"}})";
    const ProbeRun run =
        RunPlayer("achievements",
                  R"({"slot": 0, "slotLabel": "Ada", "money": 500, "storyStep": 12, "achievementFlags": [40, 41, 42]})",
                  std::string(kToSlot0) +
                      "wait \"achievement popup\" \"Road Warden I\"\n+10 capture first\n"
                      "wait \"achievement popup\" \"Road Warden III\"\n+10 touch down 0 555 26\n+2 touch up 0 555 26\n"
                      "+30 capture shared\n",
                  "--gamecenter='" + gameCenter + "'");
    fs::remove(gameCenter);
    ExpectClean(run);
    // Each of the 131 awards has a badge of its own (the pop-up's and the
    // awards list's picture).
    ASSERT_FALSE(run.Of("award badges").empty());
    EXPECT_EQ(run.Of("award badges").front().value, "131 of 131");
    // The first pop-up shows in the game scene's first frame.
    std::vector<ProbeLine> popups = run.Of("achievement popup");
    ASSERT_GE(popups.size(), 5u);
    EXPECT_EQ(popups[0].frame, run.When("scene", "Game").frame);
    const char* expected[] = {"Road Warden I", "hidden", "Road Warden II", "hidden", "Road Warden III"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(popups[i].value, expected[i]) << i;
    EXPECT_NEAR(popups[1].frame - popups[0].frame, 90, 3);
    EXPECT_NEAR(popups[2].frame - popups[1].frame, 30, 2);
    EXPECT_NEAR(popups[3].frame - popups[2].frame, 90, 3);
    EXPECT_NEAR(popups[4].frame - popups[3].frame, 30, 2);
    // Shown along the screen's top edge (750 high), hidden above it.
    EXPECT_EQ(run.At("achievement popup at", popups[0].frame + 2), "575 696");
    EXPECT_EQ(run.At("achievement popup at", popups[1].frame + 2), "575 900");
    // The pop-up on screen (500 x 54): mostly its dark ground, and the
    // name's gold letters.
    const Shot first = run.Picture("first");
    EXPECT_GT(first.Count(575, 696, 500, 54, 36, 31, 51, 16), 500 * 54 / 2);
    EXPECT_GT(first.Count(631, 724, 300, 20, 0xec, 0xc4, 0x4c, 40), 120);

    const std::string submissions = Read(run.root + "/home/GameCenter/submissions.jsonl");
    for (const char* id : {"40", "41", "42"})
        EXPECT_NE(submissions.find(std::string("\"op\":\"reportAchievement\",\"id\":\"") + id + "\",\"value\":100"),
                  std::string::npos)
            << id << "\n"
            << submissions;
    EXPECT_EQ(Read(run.root + "/home/Outbox/share-1.txt"),
              "Look how my workshop is coming along! https://orvex.example/store/orvex-workshop");
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/home/Outbox/share-1.png", &w, &h, &rgba));
    EXPECT_EQ(w, 1334);
    EXPECT_EQ(h, 750);
}

// Leaderboards on a phone title with no score service (no Game Center
// fixture, so no one is signed in): the third button (667, 138) presents
// no view that would hold the input; the title says the leaderboards are
// unavailable in a notice (its ground 800 x 260 at (267, 250), its words
// the scene's), whose Close (667, 312) hides it, and the title goes on: Start
// opens the slot panel.
TEST(StartProbeRun, LeaderboardsWithoutAScoreServiceSayTheyAreUnavailableAndTheTitleGoesOn)
{
    const ProbeRun run = RunPlayer("no-scores", "",
                                   "wait \"main panel\" shown\n+10 capture before\n"
                                   "+2 touch down 0 333 306\n+2 touch up 0 333 306\n"
                                   "wait \"scores notice\" shown\n+10 capture notice\n"
                                   "+2 touch down 0 333 219\n+2 touch up 0 333 219\n"
                                   "wait \"scores notice\" hidden\n"
                                   "+10 touch down 0 333 211\n+2 touch up 0 333 211\n"
                                   "wait \"slot panel\" shown\n");
    ExpectClean(run);
    EXPECT_NE(run.log.find("The leaderboards are unavailable"), std::string::npos) << run.log;
    EXPECT_EQ(run.When("slot panel", "shown").frame > run.When("scores notice", "hidden").frame, true);
    // The notice's ground (0.27, 0.2, 0.15) left of its Close button fills
    // the box on the notice's picture and is not there before.
    const Shot before = run.Picture("before"), notice = run.Picture("notice");
    EXPECT_LT(before.Count(280, 260, 260, 80, 69, 51, 38, 6), 260 * 80 / 10);
    EXPECT_GT(notice.Count(280, 260, 260, 80, 69, 51, 38, 6), 260 * 80 * 9 / 10);
}

// Names that are no names: a confirm on the empty name field keeps the name
// panel up; a pasted 10,000 characters with control characters among the
// letters ("Ada", SOH, BEL, tab, "B", ESC, again and again) are cut to the
// field's 12 ("Ada", SOH, BEL, tab, "B", ESC, "Ada", SOH), the five control
// characters are left out with a warning, and the game goes on with the
// name "AdaBAda", which the slot file keeps.
TEST(StartProbeRun, AnEmptyNameIsRefusedAndControlCharactersAreLeftOutOfALongName)
{
    std::string pasted;
    while (pasted.size() < 10000)
        pasted += "Ada\x01\x07\tB\x1b";
    pasted.resize(10000);
    const ProbeRun run =
        RunPlayer("names", "",
                  std::string(kToSlot0) +
                      "wait \"new game panel\" name\n"
                      "+10 touch down 0 333 296\n+2 touch up 0 333 296\n" // confirm, no name
                      "+20 touch down 0 333 104\n+2 touch up 0 333 104\n+4 key type \"" +
                      pasted +
                      "\"\n+10 touch down 0 333 296\n+2 touch up 0 333 296\n"
                      "wait \"new game panel\" option\n" +
                      ChooseOption(0) + "+10 touch down 0 611 348\n+2 touch up 0 611 348\nwait scene Game\n");
    ExpectClean(run);
    // The empty confirm, 12 ticks after the name panel showed, changed
    // nothing: the option panel came with the named confirm, 50 ticks after it.
    const int namePanel = run.When("new game panel", "name").frame;
    EXPECT_GE(run.When("new game panel", "option").frame - namePanel, 50);
    EXPECT_NE(run.log.find("The name's control characters were left out"), std::string::npos);
    EXPECT_NE(run.When("scene", "Game").frame, -1);
    const std::string dump = run.root + "/dump.txt";
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_GAMEDATADUMP_PATH) + "' '" + run.root +
                           "/home/AppGroups/group.orvex.sample/save0' > '" + dump + "' 2>&1")
                              .c_str()),
              0);
    EXPECT_NE(Read(dump).find("slotLabel = \"AdaBAda\"\n"), std::string::npos) << Read(dump).substr(0, 400);
}
} // namespace

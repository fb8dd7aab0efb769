// The busy game through the player, once, as a player past the guided start
// plays it: on a save (written by savegen) with the four dispatch gates
// manned, a worker is carried to an empty plot and another dropped on him
// (the two change places), the four gates send their workers out on their
// lanes, and every button of the menu bar opens its window, which its own
// close (or the pause menu's Resume) closes again. The run loads in lockstep
// with a fixed seed; every step waits in the input script for the probe
// (tests/scripts/GameProbe.h) to show what it needs, so a slow machine only
// makes it longer. What it must show besides: a clean end, no managed
// exception and no warning from the game's links between its parts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/e2e/ProbeRun.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"

namespace
{
namespace fs = std::filesystem;
using proberun::ProbeRun;

// The lanes' save (tests/support/game/BattleLaneSlots.h: Ada, Bo, Cy and Di,
// members 1 to 4, at the gates of columns 0 to 3, stat levels 60, 1, 20 and
// 30, areas 0, 1, 4, 29 and 32 to 39 open, 5000 money), with Eda (5) at the
// plot of column 0 and Fen (6) at the plot of column 1 (facility cell 6),
// and the drag switch on.
std::string BusySlots()
{
    std::string s = gametest::BattleLaneSlots();
    const std::string rows = "\"state60\": {";
    s.replace(s.find(rows), rows.size(),
              rows + "\"5\": " + gametest::BattleLaneMember("Eda", 50, 10) +
                  ", \"6\": " + gametest::BattleLaneMember("Fen", 50, 10) + ", ");
    // Bo (2) and Di (4) hold a blade in hand A: a worker with empty hands
    // is warned at Set out before it goes.
    const std::string hands = "\"state290\": {";
    s.replace(s.find(hands), hands.size(),
              hands + "\"10\": [\"120\", \"1\", \"0\", \"12\", \"13\", \"0\", \"0\", \"0\"], "
                      "\"20\": [\"120\", \"1\", \"0\", \"12\", \"13\", \"0\", \"0\", \"0\"], ");
    for (int column : {0, 1})
    {
        // The column's facility row: its gate worker is cell 10; cell 6 takes the plot's.
        const std::string row = "\"" + std::to_string(column) + "\": [\"1\", \"0\", \"0\", \"0\", \"1\", \"0\", \"0\"";
        s.replace(s.find(row), row.size(),
                  "\"" + std::to_string(column) + "\": [\"1\", \"0\", \"0\", \"0\", \"1\", \"0\", \"" +
                      std::to_string(column + 5) + "\"");
    }
    return s;
}

// Touches are view points (half the screen pixels, from the top left).
std::string Tap(int x, int y)
{
    return "+10 touch down 0 " + std::to_string(x) + " " + std::to_string(y) + "\n+2 touch up 0 " + std::to_string(x) +
           " " + std::to_string(y) + "\n";
}
// One finger from a worker's body to a drop place, in 20 moves.
std::string Carry(int x0, int y0, int x1, int y1)
{
    std::string s = "+30 touch down 0 " + std::to_string(x0) + " " + std::to_string(y0) + "\n";
    for (int i = 1; i <= 20; ++i)
        s += "+1 touch move 0 " + std::to_string(x0 + (x1 - x0) * i / 20) + " " +
             std::to_string(y0 + (y1 - y0) * i / 20) + "\n";
    return s + "+4 touch up 0 " + std::to_string(x1) + " " + std::to_string(y1) + "\n";
}

std::string BusyScript()
{
    // Eda (view (211, 104)) to the empty plot of column 2, Fen (299, 104)
    // onto her there; the carried worker hangs below the pointer, so the
    // drop place is the plot's (359, 73).
    std::string s = "wait \"story step\" 50\n" + Carry(211, 104, 359, 73) + "wait \"facility 2 cell 6\" 5\n" +
                    Carry(299, 104, 359, 73) + "wait \"facility 2 cell 6\" 6\n";
    // Gate c (view (545, 87 + 66 c); the fourth's top above the menu bar),
    // area 1 of its supply place, Set out.
    for (int c = 0; c < 4; ++c)
        s += Tap(545, c < 3 ? 87 + 66 * c : 262) + "wait \"window 6\" open\n" + Tap(141, 227) +
             "wait \"menu area panel\" shown\n" + Tap(451, 309) + "wait \"gate " + std::to_string(c) + " busy\" yes\n";
    // The menu bar's seven buttons (view x 427.5 + 35 k, y 308), each window
    // closed by its own close.
    const struct
    {
        const char *watch, *open, *closed;
        int closeX, closeY;
    } windows[] = {{"pause menu", "open", "closed", 333, 100}, // Resume
                   {"entry list", "open", "closed", 568, 56},  {"window 1", "open", "closed", 497, 79},
                   {"window 4", "open", "closed", 497, 79},    {"window 5", "open", "closed", 498, 79},
                   {"stock panel", "open", "closed", 596, 44}, {"battle view", "open", "closed", 229, 15}};
    for (int k = 0; k < 7; ++k)
    {
        const auto& w = windows[k];
        s += Tap(427 + 35 * k + (k % 2), 308) + "wait \"" + w.watch + "\" " + w.open + "\n+20 capture bar" +
             std::to_string(k) + "\n" + Tap(w.closeX, w.closeY) + "wait \"" + w.watch + "\" " + w.closed + "\n";
    }
    return s;
}

TEST(BusyRun, CarriesSwapsFourDispatchesAndEveryMenuBarWindowRunCleanly)
{
    const ProbeRun run =
        proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-busy",
                                  [](const std::string& root)
                                  {
                                      std::ofstream(root + "/slots.json") << BusySlots();
                                      fs::create_directories(root + "/home/Library/Preferences");
                                      std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
                                          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                             "<dict>\n\t<key>field_drag</key>\n\t<integer>1</integer>\n"
                                             "</dict>\n</plist>\n";
                                      return "'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json'";
                                  },
                                  "--lockstep-loading -randomSeed 4321"},
                                 BusyScript());
    proberun::ExpectClean(run);
    // No button names an operation its target's class lacks.
    EXPECT_EQ(run.log.find("which the button action on"), std::string::npos) << run.log;
    using List = std::vector<std::string>;
    // The carry moves Eda from the plot of column 0 (its cell empties) to
    // column 2's; Fen dropped on her changes places with her.
    EXPECT_EQ(run.Of("facility 0 cell 6"), (List{"5", "0"}));
    EXPECT_EQ(run.Of("facility 2 cell 6"), (List{"0", "5", "6"}));
    EXPECT_EQ(run.Of("facility 1 cell 6"), (List{"6", "5"}));
    // Four fees, each the worker's five stat levels / 5: 60, 1, 20 and 30.
    const List money = run.Of("money");
    ASSERT_GE(money.size(), 5u) << run.log;
    EXPECT_EQ(List(money.begin(), money.begin() + 5), (List{"5000", "4940", "4939", "4919", "4889"}));
    for (int c = 0; c < 4; ++c)
    {
        const List lane = run.Of("lane " + std::to_string(c) + " run");
        ASSERT_FALSE(lane.empty()) << c;
        EXPECT_EQ(lane.front(), std::to_string(c + 1) + " in 0 busy") << c;
    }
    // Every window came and went (the waits met them); the shop's picture
    // shows its own dark header over the yard (view (200, 70), 60 x 6, the
    // header's (84, 59, 34)).
    const proberun::Shot shop = run.Picture("bar4");
    EXPECT_GT(shop.Count(400, 750 - 152, 120, 12, 84, 59, 34), 120 * 12 * 9 / 10);
    fs::remove_all(run.root);
}
} // namespace

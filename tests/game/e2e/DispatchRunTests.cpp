// A dispatch from the yard through the player, on the game's test bundle
// with its probe (tests/scripts/GameProbe.h): the save (written by savegen)
// has Ada (member 1) at the expedition gate of column 0 and area 0 open at
// its final tier. A tap on the gate opens its menu with the supply place and
// the area buttons; area 1's button shows the area panel and its Set out
// button sends Ada out: the fee goes once, the gate is marked out and the
// battle lane of column 0 runs the dispatch. A second tap on the gate opens
// the battle view, where the lane meets the stage's leader at position 9 and
// the music follows it; once the run is through, the lane's stop button
// hands it to the result panel, which applies it, and its Close brings Ada
// back to the gate. Every tap waits in the input script for the probe to
// show what it needs; the run loads in lockstep with a fixed seed, so the
// battle goes the same way every time. Touches are view points (half the
// screen pixels, from the top left); the design area's (x, y) is view point
// (333.5 + x, 187.5 - y).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/game/e2e/ProbeRun.h"
#include "tests/game/e2e/Undrawn.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"

namespace
{
namespace fs = std::filesystem;

using proberun::ProbeRun;

// Ada (member 1): hit points 9000, every other stat at level 900 with no
// points, no techniques, the Gallum blade (kind 140) in her first hand. Column
// 0 has only the gate (level 1) with Ada on it; area 0 is open at its final
// tier (tier 4: area row 32, open too), nothing met or found yet; no
// discount is bought.
// `tier` is area 0's stored tier; `dispatched` the gate's recorded run
// (area row + 1, 0 for none).
std::string GateSlots(int tier = 4, int dispatched = 0)
{
    std::ostringstream s;
    s << R"({"slots": [{"slot": 0, "slotLabel": "Gate", "money": 1000, "storyStep": 50,)"
      << R"( "ints": {"intsB": {"0": -1}, "intsC": {"0": )" << tier << "}}, \"rows\": {";
    s << "\"state60\": {\"1\": " << gametest::BattleLaneMember("Ada", 9000, 900) << "}, ";
    s << R"("state290": {"5": ["140", "1", "0", "12", "18", "1", "3", "5"]}, )";
    s << R"("state4": {"0": ["0", "0", "0", "0", "1", "0", "0", "0", "0", "0", "1", "0", "0", ")" << dispatched
      << "\"]}, ";
    s << "\"state40\": {\"0\": " << gametest::BattleLaneZeros(22) << ", \"32\": " << gametest::BattleLaneZeros(22)
      << "}, \"state300a\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << gametest::BattleLaneZeros(4);
    s << "}, \"state300b\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << gametest::BattleLaneZeros(60);
    s << "}}}]}";
    return s.str();
}

// The save goes through savegen from the run's folder; the run loads in
// lockstep with a fixed seed.
// Only the gate's run reads a picture (its captured area panel); the others
// are read through the probe's lines alone, and run undrawn.
ProbeRun RunPlayer(const std::string& name, const std::string& script, const std::string& slots = GateSlots(),
                   bool undrawn = true)
{
    return proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-dispatch-" + name,
                                     [slots](const std::string& root)
                                     {
                                         std::ofstream(root + "/slots.json") << slots;
                                         return "'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json'";
                                     },
                                     "--lockstep-loading -randomSeed 4321",
                                     undrawn ? e2e::Undrawn(ORVEX_SOURCE_DIR) : ""},
                                    script);
}

// The area buttons sit in the supply place (area 1 at design (-192, -40));
// Set out is the area panel's bottom button (design (118, -122), 134 x 28),
// tapped at its centre above the menu bar's band. Key 3 runs the game at speed 3. The lane's
// stop button (design (255, 92)) hands the ended run to the panel. Every run
// here opens the gate's menu and area 1's panel first, and most then send Ada
// out at once.
const std::string kToAreaPanel = "wait \"story step\" 50\n"
                                 "+90 touch down 0 545 87\n" // the gate, design (212, 100)
                                 "+2 touch up 0 545 87\n"
                                 "wait \"window 6\" open\n"
                                 "+10 touch down 0 141 227\n" // area 1
                                 "+2 touch up 0 141 227\n"
                                 "wait \"menu area panel\" shown\n";
const std::string kSetOutNow = "+10 touch down 0 451 309\n" // Set out
                               "+2 touch up 0 451 309\n"
                               "wait \"gate 0 busy\" yes\n";
const std::string kDispatch = kToAreaPanel + "+10 capture setout\n" + kSetOutNow +
                              "+2 key press 3\n"
                              "+10 touch down 0 545 87\n" // the gate again: the battle view
                              "+2 touch up 0 545 87\n"
                              "wait \"battle view\" open\n"
                              "wait \"lane 0 position\" 10\n"
                              "+30 touch down 0 588 95\n" // lane 0's stop button
                              "+2 touch up 0 588 95\n"
                              "wait \"battle result\" open\n"
                              "+60 touch down 0 273 318\n" // the result panel's Close
                              "+2 touch up 0 273 318\n"
                              "wait \"gate 0 busy\" no\n";

TEST(DispatchRun, AYardGateSendsItsWorkerOutOnItsLaneForOneFeeAndTakesTheResultBack)
{
    const ProbeRun run = RunPlayer("gate", kDispatch, GateSlots(), false);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    using List = std::vector<std::string>;

    // The menu shows the supply place, then area 1's panel at its final tier.
    EXPECT_EQ(run.Of("menu supply"), (List{"shown"}));
    const int area = run.When("menu area panel", "shown");
    ASSERT_GT(area, 0);
    EXPECT_EQ(run.When("menu entry", "0"), area);
    // The open menu covers the menu bar's band (view y 285..330 from x 407):
    // Set out (view x 384.5..518.5, y 295.5..323.5; pixels x 769..1036, y
    // 103..158 from the bottom) shows its face at its right end (x 1020..1025)
    // as at its left end, which the bar never reached (x 780..785).
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(run.root + "/captures/setout.png", &width, &height, &rgba));
    ASSERT_EQ(width, 1334);
    const auto pixel = [&](int x, int y) { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; };
    int unlike = 0;
    for (int y = 110; y < 152; ++y)
        for (int dx = 0; dx < 6; ++dx)
        {
            const uint8_t *left = pixel(780 + dx, y), *right = pixel(1025 - dx, y);
            unlike += std::abs(left[0] - right[0]) > 8 || std::abs(left[1] - right[1]) > 8 ||
                      std::abs(left[2] - right[2]) > 8;
        }
    EXPECT_EQ(unlike, 0);

    // Set out: the fee is Ada's five stat levels / 5 = 4500 / 5 = 900, taken
    // once (1000 -> 100); in the same frame the gate is out (its marker up,
    // Ada neither shown nor carriable) and lane 0 runs member 1 in area row
    // 32 (area 0's final stage), which the log announces (text 275 and the
    // row's name).
    EXPECT_EQ(run.Of("money"), (List{"1000", "100"}));
    const int out = run.When("money", "100");
    ASSERT_GT(out, area);
    EXPECT_EQ(run.When("gate 0 busy", "yes"), out);
    EXPECT_EQ(run.When("gate 0 marker", "shown"), out);
    EXPECT_EQ(run.When("gate 0 worker", "out"), out);
    EXPECT_EQ(run.When("lane 0 run", "1 in 32 busy"), out);
    EXPECT_EQ(run.When("log", "Ada sets out for Gallumhu Fields"), out);
    EXPECT_EQ(run.Of("lane 0 run"), (List{"1 in 32 busy", "1 in 32 idle"})) << "one run, not restarted";

    // The run: the reward cell (item 9 of units.csv) of each opponent beaten
    // adds up: three of the stage's 33s, then its leader, unit 177, 60.
    EXPECT_EQ(run.Of("lane 0 points"), (List{"0", "33", "66", "99", "159"}));
    // A final stage puts its leader A (177) at position 9: meeting it writes
    // the lane's entry and the music turns to the battle view's active track
    // (2, as 177 is neither 78 nor 178); the idle tune (0 or 1) played before.
    const List tracks = run.Of("battle track");
    ASSERT_EQ(tracks.size(), 3u) << run.log;
    EXPECT_TRUE(tracks[0] == "0" || tracks[0] == "1") << tracks[0];
    EXPECT_EQ(tracks[1], "2");
    const int leader = run.When("lane 0 entry", "177");
    EXPECT_GT(leader, run.When("lane 0 position", "9"));
    EXPECT_EQ(run.When("battle track", "2"), leader);
    EXPECT_EQ(run.When("log", "Ada spots the rare <b>Tide Skarub</b>!"), leader);

    // The result panel applies the run: Ada's blade (item 11 of kind 140:
    // 1 + 3 x (140 - 120) / 180 = 1, boosting stat 1, item 12) turns the 159
    // points into 159 x 1 x 1 = 159 of stat 1's experience; at level 900 a
    // level costs the top step, 3000, so the stat stays at 900 and keeps 159.
    const int shown = run.When("battle result", "open");
    ASSERT_GT(shown, leader);
    EXPECT_EQ(run.Of("member 1 cell 3"), (List{"900"}));
    EXPECT_EQ(run.Of("member 1 cell 4"), (List{"0", "159"}));
    EXPECT_EQ(run.When("member 1 cell 4", "159"), shown);

    // Close ends the lane's run: Ada is back at the gate (marker down,
    // carriable again), the log says so (text 274), the lane's entry is 0
    // again and the music returns to an idle tune.
    EXPECT_EQ(run.Of("gate 0 busy"), (List{"no", "yes", "no"}));
    const int back = run.Last("gate 0 busy");
    EXPECT_GT(back, shown);
    EXPECT_EQ(run.Of("gate 0 marker"), (List{"hidden", "shown", "hidden"}));
    EXPECT_EQ(run.Of("gate 0 worker"), (List{"here", "out", "here"}));
    const List entries = run.Of("lane 0 entry");
    EXPECT_EQ(entries, (List{"0", "177", "0"}));
    EXPECT_TRUE(tracks[2] == "0" || tracks[2] == "1") << tracks[2];
    const List log = run.Of("log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Ada is back from the dispatch.");
    EXPECT_EQ(run.Last("log"), back);
    EXPECT_EQ(run.Last("lane 0 entry"), back);
    EXPECT_EQ(run.Last("battle track"), back);
    EXPECT_EQ(run.Of("money").back(), "100") << "no second fee";
    fs::remove_all(run.root);
}

// A dispatch out when the game is saved is in the slot file: the gate's
// facility row keeps the run's area row (32 for area 0's final stage, held
// as 33 in cell 13), so that a restart on the same home sends Ada out again
// on the run the fee paid for, from its beginning and without a second fee:
// the gate is out, lane 0 runs member 1 in row 32 and the money stays at
// 1000 - 900 = 100. The save is the F5 key's, as the game's own shortcut.
const std::string kSetOutAndSave = kToAreaPanel + kSetOutNow + "+30 key press f5\n";

TEST(DispatchRun, ADispatchOutAtSaveTimeGoesOutAgainAfterARestartWithoutASecondFee)
{
    const ProbeRun first = RunPlayer("saved", kSetOutAndSave);
    proberun::ExpectClean(first);
    using List = std::vector<std::string>;
    ASSERT_EQ(first.Of("money"), (List{"1000", "100"})) << first.log;
    const std::string saved = first.root + "/saved-home";
    fs::copy(first.root + "/home/AppGroups/group.orvex.sample", saved, fs::copy_options::recursive);
    const ProbeRun again =
        proberun::RunProbePlayer({ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-dispatch-restart",
                                  [&](const std::string&) { return "cp -r '" + saved + "/.'"; },
                                  "--lockstep-loading -randomSeed 4321", e2e::Undrawn(ORVEX_SOURCE_DIR)},
                                 "wait \"story step\" 50\n+120 key press 3\n");
    proberun::ExpectClean(again);
    EXPECT_EQ(again.Of("money"), (List{"100"})) << "no second fee, no refund";
    const List gate = again.Of("gate 0 busy");
    ASSERT_FALSE(gate.empty()) << again.log;
    EXPECT_EQ(gate.back(), "yes");
    EXPECT_EQ(again.Of("gate 0 worker").back(), "out");
    const List lane = again.Of("lane 0 run");
    ASSERT_FALSE(lane.empty()) << again.log;
    EXPECT_EQ(lane.front(), "1 in 32 busy");
    EXPECT_EQ(again.When("log", "Ada sets out for Gallumhu Fields"), again.When("lane 0 run", "1 in 32 busy"));
    fs::remove_all(first.root);
    fs::remove_all(again.root);
}
// The provision place's "+" (design (-157, 8)) with no provision owned
// tells so in a notice; a tap beside the notice, on Set out, reaches nothing
// under it: the gate keeps its worker, the fee stays unpaid and the notice
// stays up, until a tap on the notice itself closes it, the gate's menu
// still open under it. The whole notice closes it: the notice stands at
// view (183, 100) to (483, 275); its body's middle (333, 187), the face of
// its footer (view (253, 242) to (413, 269), read "Close") at (333, 255),
// and its bare corner above the title (which starts at x 195, y 110) at
// (186, 104).
std::string ProvisionNotice(int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return kToAreaPanel +
           "+10 touch down 0 176 179\n" // the provision place's +
           "+2 touch up 0 176 179\n"
           "wait \"message window\" open\n"
           "+10 touch down 0 451 309\n" // Set out, beside the notice
           "+2 touch up 0 451 309\n"
           "+60 touch down 0 " +
           at + "\n+2 touch up 0 " + at + "\n+60 key up f12\n";
}

TEST(DispatchRun, ATapBesideTheProvisionNoticeReachesNothingUnderItAndATapOnItClosesIt)
{
    struct Case
    {
        const char* where;
        int x, y;
    };
    for (const Case& c : {Case{"body", 333, 187}, Case{"footer", 333, 255}, Case{"corner", 186, 104}})
    {
        SCOPED_TRACE(c.where);
        const ProbeRun run = RunPlayer(std::string("provision-notice-") + c.where, ProvisionNotice(c.x, c.y));
        proberun::ExpectClean(run);
        using List = std::vector<std::string>;
        EXPECT_EQ(run.Of("message window"), (List{"closed", "open", "closed"})) << run.log;
        // Closed by the tap on it, not by the one beside it.
        EXPECT_GT(run.Last("message window"), run.When("message window", "open") + 40);
        EXPECT_EQ(run.Of("gate 0 busy"), (List{"no"}));
        EXPECT_EQ(run.Of("money"), (List{"1000"}));
        EXPECT_EQ(run.Of("window 6").back(), "open");
        fs::remove_all(run.root);
    }
}

// Area 0 with its first stage (row 0) and its final stage (row 32) open and
// tiers 1 to 3 closed, as a task leaves it: a save whose area 0 tier is 1
// (row 1, not open) and whose gate records a run there, as the tier arrows
// used to allow. Row 1 has no save row for the run to count in, so such a
// run broke at its first place and froze, again after every restart. Now
// the recorded run is refused at load (the gate keeps its worker), the
// panel shows the first stage, and Set out sends Ada to row 0, whose run
// ends.
const std::string kClosedTier = kToAreaPanel + kSetOutNow +
                                "+2 key press 3\n"
                                "wait \"lane 0 position\" 10\n";

TEST(DispatchRun, ARunIsNeverSentToATierWhoseAreaRowIsNotOpen)
{
    const ProbeRun run = RunPlayer("closed-tier", kClosedTier, GateSlots(1, 2));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    using List = std::vector<std::string>;
    // The recorded run to row 1 does not go out again: the gate is here.
    EXPECT_NE(run.log.find("area row 1 is not open"), std::string::npos) << run.log;
    const List gate = run.Of("gate 0 busy");
    ASSERT_FALSE(gate.empty());
    EXPECT_EQ(gate.front(), "no");
    // Set out runs the first stage for one fee (900) and the run ends.
    EXPECT_EQ(run.Of("lane 0 run").front(), "1 in 0 busy");
    EXPECT_EQ(run.Of("money"), (List{"1000", "100"}));
    EXPECT_GT(run.When("lane 0 position", "10"), run.When("lane 0 run", "1 in 0 busy"));
    EXPECT_NE(run.When("log", "Ada cleared the area."), -1);
    fs::remove_all(run.root);
}

// A member as fresh as after the guide, sent to the first field's day (the
// stage tasks 4 opens after the guide): Nonesu (member 3) at his character
// row's levels (HP 19, strike 1, aim 2, spirit 3, guard 3, luck 3) with a
// workbench blade in hand A (kind 120, attack 12 to 12), on the gate of
// column 0; area 0 open at its morning and day rows (0 and 1), its stored
// tier the day's (1). Set out costs his five stat levels / 5 = 12 / 5 = 2.
std::string FreshDaySlots()
{
    std::ostringstream s;
    s << R"({"slots": [{"slot": 0, "slotLabel": "Day", "money": 1000, "storyStep": 50,)"
      << R"( "ints": {"intsB": {"0": -1}, "intsC": {"0": 1}}, "rows": {)";
    s << "\"state60\": {\"3\": "
      << gametest::BattleMemberRow("Nonesu", {19, 1, 2, 3, 3, 3}, {0, 0, 0, 0, 0, 0}, {999, 999, 999, 999, 999})
      << "}, ";
    s << R"("state290": {"15": ["120", "1", "0", "12", "12", "0", "0", "0"]}, )";
    s << R"("state4": {"0": ["0", "0", "0", "0", "1", "0", "0", "0", "0", "0", "3", "0", "0", "0"]}, )";
    s << "\"state40\": {\"0\": " << gametest::BattleLaneZeros(22) << ", \"1\": " << gametest::BattleLaneZeros(22)
      << "}, \"state300a\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << gametest::BattleLaneZeros(4);
    s << "}, \"state300b\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << gametest::BattleLaneZeros(60);
    s << "}}}]}";
    return s.str();
}

// Set out, the battle view, and once the run is through the lane's stop
// button takes its result.
const std::string kFreshDay = kToAreaPanel + kSetOutNow +
                              "+2 key press 3\n"
                              "+10 touch down 0 545 87\n" // the gate again: the battle view
                              "+2 touch up 0 545 87\n"
                              "wait \"battle view\" open\n"
                              "wait \"lane 0 position\" 10\n"
                              "+30 touch down 0 588 95\n" // lane 0's stop button
                              "+2 touch up 0 588 95\n"
                              "wait \"lane 0 run\" \"3 in 1 idle\"\n"
                              "+30 terminate\n";

// The day run goes through to its end and the member stands: the area is
// cleared and its result applies the run's points to the blade's stat
// (Strength, cell 3, from level 1); the money never falls below what the
// fee left, and a run that found money bags (the rare drop of the day's
// Thogesh) is paid at least one draw of 10,000 to 99,999. (With this seed
// Nonesu beats a Dusk Mordul, a Dawn Kragik and a Thogesh, whose one bag
// brings 998 -> 31,995 G.)
TEST(DispatchRun, AFreshMemberWithAWorkbenchBladeClearsTheFieldsDay)
{
    const ProbeRun run = RunPlayer("fresh-day", kFreshDay, FreshDaySlots());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    using List = std::vector<std::string>;
    EXPECT_EQ(run.Of("lane 0 run").front(), "3 in 1 busy");
    const List money = run.Of("money");
    ASSERT_GE(money.size(), 2u) << run.log;
    EXPECT_EQ(money[0], "1000");
    EXPECT_EQ(money[1], "998");
    for (const std::string& m : money)
        EXPECT_GE(std::stoi(m), 998) << m;
    EXPECT_NE(run.When("log", "Nonesu cleared the area."), -1) << run.log;
    EXPECT_EQ(run.log.find("Nonesu was defeated."), std::string::npos);
    const List strength = run.Of("member 3 cell 3");
    ASSERT_FALSE(strength.empty());
    EXPECT_EQ(strength.front(), "1");
    EXPECT_GT(std::stoi(strength.back()), 1) << "the run's points grew the blade's stat";
    if (std::stoi(money.back()) > 998)
    {
        EXPECT_GE(std::stoi(money.back()), 998 + 10000) << "a bag is one draw of 10,000 or more";
    }
    fs::remove_all(run.root);
}
} // namespace

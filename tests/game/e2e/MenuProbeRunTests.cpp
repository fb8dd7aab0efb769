// The menus through the player on the game's test bundle with its probe
// (tests/scripts/GameProbe.h), which starts on the save the test wrote and
// prints what the tests look at. Every tap waits in the input script for
// the probe to show the screen it needs ("wait NAME VALUE"), so a slow or
// loaded machine only makes the run take more ticks; the pictures are taken
// by name at those moments. Touches are view points (half the screen
// pixels, from the top left); the design area's (x, y) is view point
// (333.5 + x, 187.5 - y).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/game/e2e/ProbeRun.h"
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;
using proberun::ExpectClean;
using proberun::ProbeLine;
using proberun::ProbeRun;
using proberun::Shot;

// Pixels of the box (screen pixels from the bottom left) where two
// pictures of one size differ by more than 24 in some channel.
int Changed(const Shot& a, const Shot& b, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + h, a.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, a.width); ++x)
        {
            const size_t at = (size_t(a.height - 1 - y) * size_t(a.width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 24)
                {
                    ++n;
                    break;
                }
        }
    return n;
}

// `makeSave` is made from the run's folder (where it may first leave its
// input, which goes with the folder) and writes slot 0 into the folder given
// after it.
ProbeRun RunPlayer(const std::string& name, const std::function<std::string(const std::string& root)>& makeSave,
                   const std::string& script)
{
    return proberun::RunProbePlayer(
        {ORVEX_PLAYER_PATH, ORVEX_GAME_PROBE_BUNDLE_DIR, "orvex-menu-probe-" + name, makeSave, ""}, script);
}

ProbeRun RunPlayer(const std::string& name, const std::string& makeSave, const std::string& script)
{
    return RunPlayer(
        name, [&](const std::string&) { return makeSave; }, script);
}

// Slot 0 written by savegen from the slots file given, which it leaves in
// the run's folder.
std::function<std::string(const std::string& root)> SavegenSlots(const std::string& slotsJson)
{
    return [slotsJson](const std::string& root)
    {
        const std::string slots = root + "/slots.json";
        std::ofstream(slots) << slotsJson;
        return std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + slots + "'";
    };
}

// The menu save (tests/support/game/MenuSaveWriter.cpp): money 100, member
// 2 works the field plot (category 0, column 0), three ores known, two
// entries owned (kind 120 worth 40 first, kind 121 worth 25).
//
// The plot opens its menu on the ores' tab; the first tap on the first ore
// (kind 1, cell 0 at design (-215, 44)) chooses it, the second makes it.
// Its fee: the kind is below the first bound, so 5 × its base value (item
// 9 of row 1 of items.csv: 1, as for every gathered ore) = 5, no discount
// bought (the save's first discount cell is -1): the money goes 100 → 95.
// The closed menu's
// storehouse (design (-250, 100)) opens the picker on the owned entries
// with entry 0 shown; its sell button (design (129, 90)) sells it: the
// list keeps one entry, and the visitor who comes pays 40 (item 9 of the
// entry) when it reaches the counter: 95 → 135, the log line reading "+40 G".
constexpr const char* kMakeAndSell = "wait \"money text\" 100\n"
                                     "+1 touch down 0 184 112\n" // the field plot, design (-150, 75)
                                     "+2 touch up 0 184 112\n"
                                     "wait \"window 6\" open\n"
                                     "+10 capture menu\n"
                                     "+1 touch down 0 118 143\n" // ore cell 0
                                     "+2 touch up 0 118 143\n"
                                     "wait \"menu entry\" 1\n"
                                     "+1 touch down 0 118 143\n" // again: make it
                                     "+2 touch up 0 118 143\n"
                                     "wait \"menu queue cells\" \"1 0 0\"\n"
                                     "+10 capture started\n"
                                     "+1 touch down 0 558 43\n" // the close button, design (224, 144)
                                     "+2 touch up 0 558 43\n"
                                     "wait \"window 6\" closed\n"
                                     "+5 touch down 0 84 88\n" // the storehouse
                                     "+2 touch up 0 84 88\n"
                                     "wait \"window 0\" open\n"
                                     "+10 touch down 0 462 97\n" // sell
                                     "+2 touch up 0 462 97\n"
                                     "wait entries 1\n"
                                     "wait \"money text\" 135\n";

TEST(MenuProbeRun, ASecondTapOnAKindMakesItForItsFeeAndASaleRisesTheMoneyByTheEntrysPrice)
{
    const ProbeRun run = RunPlayer("make", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kMakeAndSell);
    ExpectClean(run);
    // The money and its text: 100, then less the fee, then plus the price.
    EXPECT_EQ(run.Of("money text"), (std::vector<std::string>{"100", "95", "135"}));
    EXPECT_EQ(run.Of("money"), (std::vector<std::string>{"100", "95", "135"}));
    // The job: in the save's first queue cell of the slot, its name at the
    // queue's head, and the plot's bar running on the field, all in the
    // frame the fee went.
    const int paid = run.When("money text", "95");
    ASSERT_GT(paid, 0);
    EXPECT_EQ(run.When("menu queue cells", "1 0 0"), paid);
    EXPECT_EQ(run.When("menu queue head", "Corane Ore"), paid);
    EXPECT_EQ(run.When("slot 0/0 busy", "yes"), paid);
    EXPECT_LT(run.When("menu entry", "1"), paid) << "the first tap only chooses";
    // Queue place 0 (screen pixels (212..266, 584..638)) shows the ore's
    // grey (128, 128, 144) once the job is queued, and nothing of it before.
    auto ore = [](const Shot& s) { return s.Count(212, 584, 54, 54, 128, 128, 144); };
    EXPECT_EQ(ore(run.Picture("menu")), 0);
    EXPECT_GT(ore(run.Picture("started")), 40);
    // The sale: one entry left, the visitor's payment in the log.
    EXPECT_EQ(run.Of("entries"), (std::vector<std::string>{"2", "1"}));
    const auto log = run.Of("log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("+40 G"), std::string::npos) << log.back();
    EXPECT_GT(run.When("money text", "135"), run.When("entries", "1")) << "paid when the visitor comes";
    fs::remove_all(run.root);
}

// The menu's add-on button (its worker panel's, design (188, 82)) opens the
// slot's upgrade window over the menu: the field plot at level 1 offers
// level 2, kind 1102 of items.csv ("Gathering bench II", price 150000); the
// window's close (design (138, 108)) closes it and leaves the menu open.
constexpr const char* kAddOn = "wait \"money text\" 100\n"
                               "+1 touch down 0 184 112\n" // the field plot
                               "+2 touch up 0 184 112\n"
                               "wait \"window 6\" open\n"
                               "+10 touch down 0 521 105\n" // the add-on button
                               "+2 touch up 0 521 105\n"
                               "wait \"add-on window\" open\n"
                               "+10 capture addon\n"
                               "+1 touch down 0 471 79\n" // its close
                               "+2 touch up 0 471 79\n"
                               "wait \"add-on window\" closed\n";

TEST(MenuProbeRun, TheAddOnButtonOpensTheSlotsUpgradeWindow)
{
    const ProbeRun run = RunPlayer("add-on", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kAddOn);
    ExpectClean(run);
    using List = std::vector<std::string>;
    EXPECT_EQ(run.Of("add-on window"), (List{"closed", "open", "closed"}));
    // The price box reads as the money box does, grouped.
    EXPECT_EQ(run.Of("add-on option 0"), (List{"Gathering bench II for 150,000"}));
    EXPECT_EQ(run.Of("window 6").back(), "open") << "the menu stays open under it";
    fs::remove_all(run.root);
}

// The guided start: a save at step 0 with 9,000 money (what the
// workbench and the storehouse ask). The shop (menu button
// 4) opens with the guide on page 1; a tap on offer 0's Buy button does
// nothing; offer 2 (the workbench, 4,000 in offers.csv, column 0 empty so 1 ×
// the price) is bought: 9,000 → 5,000, step 1, the workbench (category 2,
// column 0) stands on the field and the guide turns to page 2.
constexpr const char* kGuided = "wait \"story step\" 0\n"
                                "+90 touch down 0 566 310\n" // menu button 4, the bar slid in (1 s)
                                "+2 touch up 0 566 310\n"
                                "wait \"window 5\" open\n"
                                "+20 touch down 0 412 140\n" // offer 0's Buy
                                "+2 touch up 0 412 140\n"
                                "+20 touch down 0 412 176\n" // offer 2's Buy
                                "+2 touch up 0 412 176\n"
                                "wait \"story step\" 1\n"
                                "wait \"guide page\" 2\n";

TEST(MenuProbeRun, TheGuidedStartsWorkbenchOfferBuildsTheWorkbenchAndTurnsTheGuideToPageTwo)
{
    const ProbeRun run = RunPlayer(
        "guided", SavegenSlots(R"({"slots": [{"slot": 0, "slotLabel": "Ada", "money": 9000, "storyStep": 0}]})"),
        kGuided);
    ExpectClean(run);
    // One change of each: offer 0's tap moved nothing.
    EXPECT_EQ(run.Of("money text"), (std::vector<std::string>{"9,000", "5,000"}));
    EXPECT_EQ(run.Of("story step"), (std::vector<std::string>{"0", "1"}));
    const int bought = run.When("story step", "1");
    EXPECT_EQ(run.When("money text", "5,000"), bought);
    // The workbench's slot appears on the field with the purchase.
    EXPECT_EQ(run.When("slot 2/0 busy", "no"), bought);
    // The guide shows page 1 while the shop is open and turns to page 2 with
    // the purchase (before the shop opens, the scene's start shows what it
    // sets up).
    const auto pages = run.Of("guide page");
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[pages.size() - 2], "1");
    EXPECT_EQ(pages.back(), "2");
    EXPECT_EQ(run.Last("guide page"), bought);
    fs::remove_all(run.root);
}

// The roster on the lists save (tests/support/game/ListsSaveWriter.cpp):
// nine members, member m with skill 100 - 10m, every workshop of column 0
// at level 1 with member 2 at the workbench. The skill tab puts member 1
// (skill 90) first; its work button assigns it to the first free workshop,
// the field plot (category 0, column 0): the plot's worker stands on the
// field. The row's open button shows member 1's status, stats in white.
constexpr const char* kRoster = "wait \"story step\" 50\n"
                                "+90 touch down 0 496 310\n" // menu button 2, the bar slid in (1 s)
                                "+2 touch up 0 496 310\n"
                                "wait \"window 1\" open\n"
                                "+20 touch down 0 261 115\n" // the skill tab
                                "+2 touch up 0 261 115\n"
                                "+20 touch down 0 491 143\n" // row 0's work button
                                "+2 touch up 0 491 143\n"
                                "wait \"slot 0/0 worker\" 1\n"
                                "+20 touch down 0 459 143\n" // row 0's open button
                                "+2 touch up 0 459 143\n"
                                "wait \"window 3\" open\n";

TEST(MenuProbeRun, TheRostersWorkButtonPutsTheFirstMemberBySkillOnTheFreeFieldPlot)
{
    const ProbeRun run = RunPlayer("roster", std::string("'") + ORVEX_LISTS_SAVE_WRITER + "'", kRoster);
    ExpectClean(run);
    EXPECT_EQ(run.Of("slot 0/0 worker"), (std::vector<std::string>{"none", "1"}));
    EXPECT_EQ(run.Of("facility 0 cell 6"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(run.Of("slot 2/0 worker"), (std::vector<std::string>{"2"})) << "the bench keeps its worker";
    EXPECT_EQ(run.Of("status member"), (std::vector<std::string>{"1"}));
    // Member 1: vigour 30, strength 10, skill 90, the rest 20, nothing held.
    EXPECT_EQ(run.Of("status stat 1"), (std::vector<std::string>{"10 in 1.00 1.00 1.00"}));
    EXPECT_EQ(run.Of("status stat 2"), (std::vector<std::string>{"90 in 1.00 1.00 1.00"}));
    fs::remove_all(run.root);
}

// The storehouse's picker on the menu save shows owned entry 0 (kind 120
// at grade 0, values 3 and 7, made by member 2, price 40) in its detail
// panel, every line read from the text table and items.csv by hand:
// - title: text 59 "Piece"; class: kind 120 is below the first equipment
//   bound (660) and holds class 1 (item 16), text 3 "One-handed";
// - name: grade 0 gives n = rounded((9 - 0) x 0.5) = 5, three stars; no
//   refinement, so no prefix; grade word row 0 "Masterwork ", then the
//   kind's name "Riquilsa Blade";
// - values: text 324 "Strike value", the values 3 and 7; no refinement:
//   the wrap point " ";
// - bonus: item 12 is stat 1, text 315 "Strength", text 11 "bonus", " +"
//   and item 11 "3";
// - technique: item 13 is 9, in the first band (0 to 100), text 12 "Blade
//   art", a line break and the technique's name "Gale Edge";
// - price: text 16 "Price: " and the entry's 40; maker: text 17 "Made by",
//   the member's name "Brin";
// - the owned list's two buttons: text 1 "Sell" and text 297 "Sell all".
constexpr const char* kDetail = "wait \"money text\" 100\n"
                                "+1 capture yard\n"
                                "+5 touch down 0 84 88\n" // the storehouse
                                "+2 touch up 0 84 88\n"
                                "wait \"window 0\" open\n"
                                "wait \"detail name\" \"★★★ Masterwork Riquilsa Blade\"\n"
                                "+10 capture detail\n";

TEST(MenuProbeRun, TheEntryDetailPanelReadsItsOwnWordsAndTheEntrysComposedName)
{
    const ProbeRun run = RunPlayer("detail", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kDetail);
    ExpectClean(run);
    const std::pair<const char*, const char*> lines[] = {
        {"detail title", "Piece"},
        {"detail type", "One-handed"},
        {"detail name", "★★★ Masterwork Riquilsa Blade"},
        {"detail value", "Strike value 3 - 7"},
        {"detail refine", " "},
        {"detail bonus", "Strength training rate +1"}, // kind 120, the first blade: growth factor 1
        {"detail technique", "Blade art\\nGale Edge"},
        {"detail price", "Price: 40"},
        {"detail maker", "Made by Brin"},
        {"detail action", "Sell"},
        {"detail toggle", "Sell all"},
    };
    for (const auto& [name, text] : lines)
    {
        const auto values = run.Of(name);
        ASSERT_FALSE(values.empty()) << name;
        EXPECT_EQ(values.back(), text) << name;
    }
    // The panel is drawn: most of the box where it stands (screen pixels
    // (760..1240, 60..640)) changed from the yard seen before.
    const Shot yard = run.Picture("yard"), detail = run.Picture("detail");
    ASSERT_EQ(yard.width, detail.width);
    ASSERT_EQ(yard.height, detail.height);
    EXPECT_GT(Changed(yard, detail, 760, 60, 480, 580), 480 * 580 / 2);
    fs::remove_all(run.root);
}

// Two herb jobs and the second taken back, on the herb save: the plot's one
// tab lists herb 60 (items.csv: base value 1, as for every gathered herb,
// materials 2 of kind 4 and 2 of kind 8). Its fee: 60 is below the first
// equipment bound (120), so 5 × 1 = 5, no discount bought. The first tap
// chooses the herb, the second queues it (200 → 195; stock 4 and 8: 4 → 2),
// the third queues it again (195 → 190; stock 0). Queue place 1 (design (-182, 118)) holds the second
// job; its remove button (design (-175, 125)) takes it back: the queue
// closes up, and the herb's two materials come back (stock 0 → 2 each). The
// fee is not given back: taking a job back returns its materials alone.
constexpr const char* kTakeBack = "wait \"money text\" 200\n"
                                  "+1 touch down 0 184 112\n" // the field plot
                                  "+2 touch up 0 184 112\n"
                                  "wait \"window 6\" open\n"
                                  "+10 touch down 0 118 143\n" // herb cell 0
                                  "+2 touch up 0 118 143\n"
                                  "wait \"menu entry\" 60\n"
                                  "+1 touch down 0 118 143\n" // make it
                                  "+2 touch up 0 118 143\n"
                                  "wait \"menu queue cells\" \"60 0 0\"\n"
                                  "+1 touch down 0 118 143\n" // and again
                                  "+2 touch up 0 118 143\n"
                                  "wait \"menu queue cells\" \"60 60 0\"\n"
                                  "+10 capture queued\n"
                                  "+1 touch down 0 158 62\n" // queue place 1's remove button
                                  "+2 touch up 0 158 62\n"
                                  "wait \"stock 4\" 2\n"
                                  "wait \"stock 8\" 2\n"
                                  "+10 capture taken\n";

TEST(MenuProbeRun, TakingBackAQueuedJobHandsItsMaterialsBack)
{
    const ProbeRun run = RunPlayer("takeback", std::string("'") + ORVEX_MENU_SAVE_WRITER + "' herbs", kTakeBack);
    ExpectClean(run);
    EXPECT_EQ(run.Of("money"), (std::vector<std::string>{"200", "195", "190"}));
    EXPECT_EQ(run.Of("stock 4"), (std::vector<std::string>{"4", "2", "0", "2"}));
    EXPECT_EQ(run.Of("stock 8"), (std::vector<std::string>{"4", "2", "0", "2"}));
    EXPECT_EQ(run.Of("menu queue cells"), (std::vector<std::string>{"0 0 0", "60 0 0", "60 60 0", "60 0 0"}));
    EXPECT_EQ(run.Of("menu queue places"), (std::vector<std::string>{"1", "2", "1"}));
    // The materials come back in the frame the queue closes up.
    const int taken = run.Last("stock 4");
    EXPECT_GT(taken, run.When("menu queue cells", "60 60 0"));
    EXPECT_EQ(run.Last("menu queue cells"), taken);
    EXPECT_EQ(run.Last("stock 8"), taken);
    fs::remove_all(run.root);
}

// The look chooser on the menu save (a fresh chooser: the first group of
// three looks open, every menu icon in look 0). The shop (menu button 4),
// its third tab (the look page) and the page's option 2: the chosen look of
// column 0 is 2, so menu icon 0 shows entry 2 of its look list, the sprite
// "menulook/2/0" of the interface sheet; the other icons keep look 0. The
// bar is pictured with no window open, before and after.
constexpr const char* kLooks = "wait \"story step\" 20\n"
                               "+90 capture bar\n"
                               "+1 touch down 0 566 310\n" // menu button 4, the bar slid in
                               "+2 touch up 0 566 310\n"
                               "wait \"window 5\" open\n"
                               "+20 touch down 0 304 115\n" // shop tab 2: the looks
                               "+2 touch up 0 304 115\n"
                               "+20 touch down 0 307 177\n" // look option 2
                               "+2 touch up 0 307 177\n"
                               "wait \"menu icon 0\" ui:menulook/2/0\n"
                               "+10 touch down 0 498 80\n" // the shop's Close: the window is over the bar
                               "+2 touch up 0 498 80\n"
                               "wait \"window 5\" closed\n"
                               "+10 capture chosen\n";

TEST(MenuProbeRun, ChoosingALookReskinsTheMenuBarsIcon)
{
    const ProbeRun run = RunPlayer("looks", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kLooks);
    ExpectClean(run);
    // The shop's tab shows the look page, whose chooser refreshes its
    // options as it is shown: none of them is switched while the page's
    // own activation runs (the engine refuses that with an error each).
    EXPECT_EQ(run.log.find("already being activated or deactivated"), std::string::npos) << run.log;
    EXPECT_EQ(run.Of("menu icon 0"), (std::vector<std::string>{"ui:menulook/0/0", "ui:menulook/2/0"}));
    // Icons 1 to 8 show look 0 of their lists and never change: icons 4 to
    // 6 are the shop button's (list 5, its sign 4), icons 7 and 8 the last
    // two buttons' (lists 6 and 7, signs 5 and 6).
    const char* kept[] = {"ui:menulook/0/1", "ui:menulook/0/2", "ui:menulook/0/3", "ui:menulook/0/4",
                          "ui:menulook/0/4", "ui:menulook/0/4", "ui:menulook/0/5", "ui:menulook/0/6"};
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(run.Of("menu icon " + std::to_string(k)), (std::vector<std::string>{kept[k - 1]})) << k;
    // On the screen: icon 0 (screen pixels (832..872, 110..150)) is drawn
    // anew, icon 1 beside it (902..942) is as it was.
    const Shot before = run.Picture("bar"), after = run.Picture("chosen");
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    EXPECT_GT(Changed(before, after, 832, 110, 40, 40), 100);
    EXPECT_EQ(Changed(before, after, 902, 110, 40, 40), 0);
    fs::remove_all(run.root);
}

// A save at step 50 (past the guided start), for the runs below.
std::string StepFiftySave(const std::string& root)
{
    return SavegenSlots(R"({"slots": [{"slot": 0, "slotLabel": "Ada", "money": 500, "storyStep": 50}]})")(root);
}

// The bar's buttons stand 35 view points apart from button 0 at view x
// 427.5 (y 310). Button 5 opens the stock list; its Close (design (1265,
// 590)) shuts it. Button 6 slides the battle view in, which covers the bar;
// the view's own Close (world (100, 153): view (433.5, 34.5)) takes it out.
// Button 0 opens the pause menu, which stops the clock.
constexpr const char* kBarButtons = "wait \"story step\" 50\n"
                                    "+90 capture bar\n"
                                    "+1 touch down 0 602 310\n" // button 5
                                    "+2 touch up 0 602 310\n"
                                    "wait \"stock panel\" open\n"
                                    "+10 touch down 0 597 45\n" // the stock list's Close
                                    "+2 touch up 0 597 45\n"
                                    "wait \"stock panel\" closed\n"
                                    "+10 touch down 0 637 310\n" // button 6
                                    "+2 touch up 0 637 310\n"
                                    "wait \"battle view\" open\n"
                                    "+10 touch down 0 229 15\n" // the battle view's Close
                                    "+2 touch up 0 229 15\n"
                                    "wait \"battle view\" closed\n"
                                    "+10 touch down 0 427 310\n" // button 0
                                    "+2 touch up 0 427 310\n"
                                    "wait \"pause menu\" open\n";

TEST(MenuProbeRun, TheBarsFirstAndLastTwoButtonsOpenThePauseMenuTheStockListAndTheBattleView)
{
    const ProbeRun run = RunPlayer("bar", &StepFiftySave, kBarButtons);
    ExpectClean(run);
    EXPECT_EQ(run.Of("stock panel"), (std::vector<std::string>{"closed", "open", "closed"}));
    EXPECT_EQ(run.Of("battle view"), (std::vector<std::string>{"closed", "open", "closed"}));
    EXPECT_EQ(run.Of("pause menu"), (std::vector<std::string>{"closed", "open"}));
    EXPECT_EQ(run.When("time scale", "0.0"), run.When("pause menu", "open")) << "the pause menu stops the clock";
    // One after the other, never two at once.
    EXPECT_LT(run.Last("stock panel"), run.When("battle view", "open"));
    EXPECT_LT(run.Last("battle view"), run.When("pause menu", "open"));
    // The seven icons (screen pixels (832 + 70k, 110), 40 square) all stand
    // on look 0's gold disc; their signs differ, so every two of them differ
    // in far more pixels than an edge's worth (the smallest sign, the two
    // bars, covers about 2 x 4 x 13 sheet pixels, some 140 screen pixels).
    const Shot bar = run.Picture("bar");
    auto differ = [&](int i, int j)
    {
        int n = 0;
        for (int y = 110; y < 150; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const uint8_t* a =
                    &bar.rgba[(size_t(bar.height - 1 - y) * size_t(bar.width) + size_t(832 + 70 * i + x)) * 4];
                const uint8_t* b =
                    &bar.rgba[(size_t(bar.height - 1 - y) * size_t(bar.width) + size_t(832 + 70 * j + x)) * 4];
                n += std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24 || std::abs(a[2] - b[2]) > 24;
            }
        return n;
    };
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j)
            EXPECT_GT(differ(i, j), 60) << "icons " << i << " and " << j;
    fs::remove_all(run.root);
}

// Escape and the right button close the stock list like any other window
// of the stack (the lowest open one first); only with no window open does
// escape open the pause menu.
constexpr const char* kStockEscape = "wait \"story step\" 50\n"
                                     "+90 touch down 0 602 310\n" // button 5
                                     "+2 touch up 0 602 310\n"
                                     "wait \"stock panel\" open\n"
                                     "+10 key press escape\n"
                                     "wait \"stock panel\" closed\n"
                                     "+10 touch down 0 602 310\n" // button 5 again
                                     "+2 touch up 0 602 310\n"
                                     "wait \"stock panel\" open\n"
                                     "+10 touch down 0 290 200\n" // a two-finger tap: the right button
                                     "+0 touch down 1 300 200\n"
                                     "+2 touch up 0 290 200\n"
                                     "+0 touch up 1 300 200\n"
                                     "wait \"stock panel\" closed\n"
                                     "+10 key press escape\n"
                                     "wait \"pause menu\" open\n";

TEST(MenuProbeRun, EscapeClosesTheStockListBeforeItOpensThePauseMenu)
{
    const ProbeRun run = RunPlayer("stock-escape", &StepFiftySave, kStockEscape);
    ExpectClean(run);
    EXPECT_EQ(run.Of("stock panel"), (std::vector<std::string>{"closed", "open", "closed", "open", "closed"}));
    EXPECT_EQ(run.Of("pause menu"), (std::vector<std::string>{"closed", "open"}));
    EXPECT_GT(run.When("pause menu", "open"), run.Last("stock panel"));
    fs::remove_all(run.root);
}

// The pause menu (button 0) and its Title (design (557..777, 360..420)):
// the confirmation opens with text 353 of the text table, "Back to the
// title", as its question, over a box that hides the menu's buttons. A tap
// on the menu's Save (design (557..777, 440..500), view (333.5, 140)) while
// it is open saves nothing, and escape leaves the menu open; the Cancel
// (design (567..767, 190..250)) closes the confirmation alone, and Save then
// saves ("Saved.", text 331); escape now resumes. Opened again, the menu's
// Quit (design (557..777, 280..340)) opens the same confirmation headed by
// text 202, "Quit", which Cancel closes again.
constexpr const char* kConfirm = "wait \"story step\" 50\n"
                                 "+90 touch down 0 427 310\n" // button 0
                                 "+2 touch up 0 427 310\n"
                                 "wait \"pause menu\" open\n"
                                 "+10 capture pause\n"
                                 "+1 touch down 0 333 180\n" // Title
                                 "+2 touch up 0 333 180\n"
                                 "wait \"pause confirm\" open\n"
                                 "+10 capture confirm\n"
                                 "+1 touch down 0 333 140\n" // where Save lies
                                 "+2 touch up 0 333 140\n"
                                 "+20 key press escape\n"
                                 "+20 touch down 0 333 265\n" // Cancel
                                 "+2 touch up 0 333 265\n"
                                 "wait \"pause confirm\" closed\n"
                                 "+10 touch down 0 333 140\n" // Save
                                 "+2 touch up 0 333 140\n"
                                 "wait \"pause message\" Saved.\n"
                                 "+10 key press escape\n"
                                 "wait \"pause menu\" closed\n"
                                 "+10 touch down 0 427 310\n" // button 0 again
                                 "+2 touch up 0 427 310\n"
                                 "wait \"pause menu\" open\n"
                                 "+10 touch down 0 333 220\n" // Quit
                                 "+2 touch up 0 333 220\n"
                                 "wait \"pause question\" Quit\n"
                                 "+10 touch down 0 333 265\n" // Cancel
                                 "+2 touch up 0 333 265\n"
                                 "wait \"pause confirm\" closed\n";

// The pause menu's Quit, then the confirmation's Confirm (design
// (567..767, 290..350), view (333, 215)): the application ends as an
// application does, through its delegate's terminate ("->
// applicationWillTerminate()" once), well before the run's 20000 frames.
constexpr const char* kQuit = "wait \"story step\" 50\n"
                              "+90 touch down 0 427 310\n" // button 0
                              "+2 touch up 0 427 310\n"
                              "wait \"pause menu\" open\n"
                              "+10 touch down 0 333 220\n" // Quit
                              "+2 touch up 0 333 220\n"
                              "wait \"pause question\" Quit\n"
                              "+10 touch down 0 333 215\n" // Confirm
                              "+2 touch up 0 333 215\n";

TEST(MenuProbeRun, QuitFromThePauseMenuEndsThroughTheApplicationsTerminate)
{
    const ProbeRun run = RunPlayer("quit", &StepFiftySave, kQuit);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const std::string terminated = "-> applicationWillTerminate()";
    const size_t at = run.log.find(terminated);
    ASSERT_NE(at, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(terminated, at + 1), std::string::npos) << "terminated twice";
    ASSERT_FALSE(run.probe.empty());
    EXPECT_LT(run.probe.back().frame, 19000) << "the run went on after the quit";
    fs::remove_all(run.root);
}

// The window's close button asks before the game ends. On the menu save
// (money 100) the field plot makes its first ore for its fee of 5 (as in
// the make-and-sell run above): 100 -> 95, the job in the slot's first
// queue cell. A close then opens the quit panel (design (467..867,
// 250..500)) and the game goes on: its Back (design (687..827, 280..340),
// view (378, 220)) closes it, the plot's bar still runs. A second close
// opens it again, and its Quit (design (507..647, 280..340), view (288,
// 220)) saves the slot and ends through the application's terminate. A
// second run on that run's save starts with the 95 and the busy plot.
constexpr const char* kCloseAndQuit = "wait \"money text\" 100\n"
                                      "+1 touch down 0 184 112\n" // the field plot
                                      "+2 touch up 0 184 112\n"
                                      "wait \"window 6\" open\n"
                                      "+10 touch down 0 118 143\n" // ore cell 0
                                      "+2 touch up 0 118 143\n"
                                      "wait \"menu entry\" 1\n"
                                      "+1 touch down 0 118 143\n" // again: make it
                                      "+2 touch up 0 118 143\n"
                                      "wait \"money text\" 95\n"
                                      "+1 touch down 0 558 43\n" // the menu's close button
                                      "+2 touch up 0 558 43\n"
                                      "wait \"window 6\" closed\n"
                                      "+10 close\n"
                                      "wait \"quit panel\" open\n"
                                      "+30 touch down 0 378 220\n" // Back
                                      "+2 touch up 0 378 220\n"
                                      "wait \"quit panel\" closed\n"
                                      "+30 close\n"
                                      "wait \"quit panel\" open\n"
                                      "+10 touch down 0 288 220\n" // Quit
                                      "+2 touch up 0 288 220\n";

TEST(MenuProbeRun, AWindowCloseAsksTheQuitQuestionAndItsQuitKeepsWhatWasBought)
{
    const ProbeRun run = RunPlayer("close", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kCloseAndQuit);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    // Asked twice, terminated once, after the second answer.
    const std::string asked = "-> applicationShouldTerminate()";
    const std::string terminated = "-> applicationWillTerminate()";
    const size_t first = run.log.find(asked);
    ASSERT_NE(first, std::string::npos) << run.log;
    const size_t second = run.log.find(asked, first + 1);
    ASSERT_NE(second, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(asked, second + 1), std::string::npos);
    const size_t at = run.log.find(terminated);
    ASSERT_NE(at, std::string::npos) << run.log;
    EXPECT_GT(at, second);
    EXPECT_EQ(run.log.find(terminated, at + 1), std::string::npos) << "terminated twice";
    EXPECT_EQ(run.Of("quit panel"), (std::vector<std::string>{"closed", "open", "closed", "open"}));
    // The game went on under the question: its frames ran on from the first
    // close to the second (over 60 ticks of the script apart).
    std::vector<int> opened;
    for (const ProbeLine& p : run.probe)
        if (p.name == "quit panel" && p.value == "open")
            opened.push_back(p.frame);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_GT(opened[1] - opened[0], 60);
    EXPECT_EQ(run.Of("money"), (std::vector<std::string>{"100", "95"}));
    ASSERT_FALSE(run.probe.empty());
    EXPECT_LT(run.probe.back().frame, 19000) << "the run went on after the quit";

    const std::string saved = run.root + "/home/AppGroups/group.orvex.sample/.";
    const ProbeRun again = RunPlayer("close-again", "cp -a '" + saved + "'", "wait \"money text\" 95\n");
    ExpectClean(again);
    const auto money = again.Of("money");
    ASSERT_FALSE(money.empty());
    EXPECT_EQ(money.front(), "95") << "the slot was not saved at the quit";
    EXPECT_EQ(again.Of("slot 0/0 busy").empty() ? "" : again.Of("slot 0/0 busy").front(), "yes");
    fs::remove_all(run.root);
    fs::remove_all(again.root);
}

// Pause (bar button 0, view (427, 310)), Title and its Confirm (view (333,
// 215)), then the title's Start (view (333, 211)) and slot 0's Play (view
// (348, 120)) in the same process: the game scene comes back as it was. A
// trip takes a picture before and after, and the box in both reads the same.
// The second is timed from the second game scene's start as the first from
// the first's: a count of frames from the tap on Play would let the time
// the scene takes to load decide how long the yard has run, and from 15 s
// on its figures may say an idle line over the box.
constexpr const char* kTitleAndPlay = "wait \"pause menu\" open\n"
                                      "+10 touch down 0 333 180\n" // Title
                                      "+2 touch up 0 333 180\n"
                                      "wait \"pause confirm\" open\n"
                                      "+10 touch down 0 333 215\n" // Confirm
                                      "+2 touch up 0 333 215\n"
                                      "wait \"title main panel\" shown\n"
                                      "+10 touch down 0 333 211\n" // the title's Start
                                      "+2 touch up 0 333 211\n"
                                      "wait \"title slot panel\" shown\n"
                                      "+10 touch down 0 348 120\n" // slot 0's Play
                                      "+2 touch up 0 348 120\n"
                                      "wait \"game scene\" ready\n";

struct TitleTrip
{
    const char* name;
    const char* run; // the run's folder and save name
    std::string (*save)(const std::string& root);
    const char* before; // up to the pause menu's button, the first picture taken
    const char* after;  // the second picture taken
    const char* firstShot;
    const char* secondShot;
    // The box: screen pixels from the left, and from the top to its bottom edge.
    int x0, bottom, w, h;
    int maxChanged;
    // Pixels of the ink each picture shows in the box at least; 0 for none asked.
    int minInk;
    uint8_t ink[3];
};

// A trip shows as its name in the tests' list.
void PrintTo(const TitleTrip& trip, std::ostream* out)
{
    *out << trip.name;
}

std::string MenuSave(const std::string&)
{
    return std::string("'") + ORVEX_MENU_SAVE_WRITER + "'";
}

const TitleTrip kTitleTrips[] = {
    // The lead stands at her place right of the yard (screen pixels
    // (1110..1165, 310..380) from the top left) in both pictures, covering
    // well over 600 pixels of the box over the grass; her prefab's look must
    // outlive the title's clean-up of unused assets.
    {.name = "BringsTheYardBackWithItsLead",
     .run = "title-back",
     .save = &StepFiftySave,
     .before = "wait \"story step\" 50\n"
               "+200 capture first\n"
               "+1 touch down 0 427 310\n" // button 0
               "+2 touch up 0 427 310\n",
     .after = "+200 capture second\n",
     .firstShot = "first",
     .secondShot = "second",
     .x0 = 1110,
     .bottom = 380,
     .w = 55,
     .h = 70,
     .maxChanged = 150,
     .minInk = 0,
     .ink = {0, 0, 0}},
    // The roster (bar button 2, view (496, 310); its Close at view (500,
    // 82)) before and after, on the menu save: its one row (member 2,
    // "Brin", working at the gathering bench) reads the same, its name, stats
    // and workshop lines in the row's box (screen pixels (290..1010,
    // 258..302) from the top) as they were; the rows are made of a prefab
    // whose font must outlive the title's clean-up. The row's pale letters
    // (242, 235, 214) on its dark face: about 170 pixels of them in both
    // pictures.
    {.name = "KeepsTheRostersRowTexts",
     .run = "title-roster",
     .save = &MenuSave,
     .before = "wait \"money text\" 100\n"
               "+100 touch down 0 496 310\n"
               "+2 touch up 0 496 310\n"
               "+60 capture roster1\n"
               "+5 touch down 0 500 82\n"
               "+2 touch up 0 500 82\n"
               "+30 touch down 0 427 310\n" // button 0
               "+2 touch up 0 427 310\n",
     .after = "+100 touch down 0 496 310\n"
              "+2 touch up 0 496 310\n"
              "+60 capture roster2\n",
     .firstShot = "roster1",
     .secondShot = "roster2",
     .x0 = 290,
     .bottom = 302,
     .w = 720,
     .h = 44,
     .maxChanged = 60,
     .minInk = 100,
     .ink = {242, 235, 214}},
};

class TitleThenPlayInOneProcess : public testing::TestWithParam<TitleTrip>
{
};

TEST_P(TitleThenPlayInOneProcess, TheBoxReadsAsBefore)
{
    const TitleTrip& trip = GetParam();
    const ProbeRun run = RunPlayer(trip.run, trip.save, std::string(trip.before) + kTitleAndPlay + trip.after);
    ExpectClean(run);
    const Shot first = run.Picture(trip.firstShot), second = run.Picture(trip.secondShot);
    ASSERT_EQ(first.width, second.width);
    ASSERT_EQ(first.height, second.height);
    const int y0 = first.height - trip.bottom;
    if (trip.minInk > 0)
    {
        EXPECT_GT(first.Count(trip.x0, y0, trip.w, trip.h, trip.ink[0], trip.ink[1], trip.ink[2]), trip.minInk);
        EXPECT_GT(second.Count(trip.x0, y0, trip.w, trip.h, trip.ink[0], trip.ink[1], trip.ink[2]), trip.minInk);
    }
    EXPECT_LT(Changed(first, second, trip.x0, y0, trip.w, trip.h), trip.maxChanged);
    fs::remove_all(run.root);
}

INSTANTIATE_TEST_SUITE_P(MenuProbeRun, TitleThenPlayInOneProcess, testing::ValuesIn(kTitleTrips),
                         [](const testing::TestParamInfo<TitleTrip>& info) { return std::string(info.param.name); });

// The yard's balloons before and after the same road through the title:
// the probe's key "y" has every character of the yard say one line in a
// balloon that stays up; its picture is taken, once every balloon has typed
// its whole line (under load 60 frames were not always enough), in the
// first game scene and
// again in the second one (counted from the second scene's start, as the
// first from the first's money box), the same balloons in the same places. The
// balloon is made of a prefab whose font and face must outlive the title's
// clean-up, as the rows above.
constexpr const char* kBalloonsAfterTitle = "wait \"money text\" 100\n"
                                            "+60 key press y\n"
                                            "wait \"balloons\" typed\n"
                                            "+10 capture balloons1\n"
                                            "+5 touch down 0 427 310\n" // button 0
                                            "+2 touch up 0 427 310\n"
                                            "wait \"pause menu\" open\n"
                                            "+10 touch down 0 333 180\n" // Title
                                            "+2 touch up 0 333 180\n"
                                            "wait \"pause confirm\" open\n"
                                            "+10 touch down 0 333 215\n" // Confirm
                                            "+2 touch up 0 333 215\n"
                                            "wait \"title main panel\" shown\n"
                                            "+10 touch down 0 333 211\n" // the title's Start
                                            "+2 touch up 0 333 211\n"
                                            "wait \"title slot panel\" shown\n"
                                            "+10 touch down 0 348 120\n" // slot 0's Play
                                            "+2 touch up 0 348 120\n"
                                            "wait \"game scene\" ready\n"
                                            "+60 key press y\n"
                                            "wait \"balloons\" typed\n"
                                            "+10 capture balloons2\n";

TEST(MenuProbeRun, TitleThenPlayInOneProcessKeepsTheYardsBalloons)
{
    const ProbeRun run =
        RunPlayer("title-balloons", std::string("'") + ORVEX_MENU_SAVE_WRITER + "'", kBalloonsAfterTitle);
    ExpectClean(run);
    const Shot first = run.Picture("balloons1"), second = run.Picture("balloons2");
    ASSERT_EQ(first.width, second.width);
    ASSERT_EQ(first.height, second.height);
    // The member's balloon over the field plot (screen pixels 274..574,
    // 112..178 from the top) and the lead's (988..1288, 248..314): their
    // dark grey letters (118, 110, 102) on the pale face, about 320 pixels
    // of them in each balloon of both pictures, which match.
    for (const int left : {274, 988})
    {
        const int top = left == 274 ? 112 : 248, w = 300, h = 66, y0 = first.height - top - h;
        EXPECT_GT(first.Count(left, y0, w, h, 118, 110, 102), 200) << left;
        EXPECT_GT(second.Count(left, y0, w, h, 118, 110, 102), 200) << left;
        EXPECT_LT(Changed(first, second, left, y0, w, h), 60) << left;
    }
    fs::remove_all(run.root);
}

TEST(MenuProbeRun, ThePauseConfirmationAsksItsQuestionOverTheMenuAndKeepsItsTapsFromSave)
{
    const ProbeRun run = RunPlayer("confirm", &StepFiftySave, kConfirm);
    ExpectClean(run);
    EXPECT_EQ(run.Of("pause question"), (std::vector<std::string>{"Back to the title", "Quit"}));
    EXPECT_EQ(run.Of("pause confirm"), (std::vector<std::string>{"closed", "open", "closed", "open", "closed"}));
    // The frame of the n-th line (from 1) of the name with the value.
    auto nth = [&](const std::string& name, const std::string& value, int n)
    {
        for (const ProbeLine& p : run.probe)
            if (p.name == name && p.value == value && --n == 0)
                return p.frame;
        return -1;
    };
    // Nothing saved while the confirmation was open; the escape there left
    // the menu open: it closed once, after the save, before it was opened
    // again.
    const int closed = nth("pause confirm", "closed", 2);
    const auto messages = run.Of("pause message");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "");
    EXPECT_EQ(messages.back(), "Saved.");
    for (const ProbeLine& p : run.probe)
    {
        if (p.name == "pause message" && !p.value.empty())
        {
            EXPECT_GT(p.frame, closed) << p.value;
        }
    }
    EXPECT_GT(closed, run.When("pause confirm", "open"));
    EXPECT_EQ(run.Of("pause menu"), (std::vector<std::string>{"closed", "open", "closed", "open"}));
    EXPECT_GT(nth("pause menu", "closed", 2), run.When("pause message", "Saved."));
    // The Resume button (design (557..777, 520..580)) shows in its own
    // colour on the open menu; with the confirmation open the box covers it.
    const Shot pause = run.Picture("pause"), confirm = run.Picture("confirm");
    const uint8_t* resume = &pause.rgba[(size_t(pause.height - 1 - 525) * size_t(pause.width) + 562) * 4];
    EXPECT_GT(pause.Count(557, 520, 220, 60, resume[0], resume[1], resume[2]), 220 * 60 / 2);
    EXPECT_EQ(confirm.Count(557, 520, 220, 60, resume[0], resume[1], resume[2]), 0);
    // The question is drawn: its box (design (447..887, 480..600)) changed
    // from the menu seen before.
    EXPECT_GT(Changed(pause, confirm, 447, 480, 440, 120), 500);
    fs::remove_all(run.root);
}
} // namespace

// The lists' windows in the player, on saves made for them, continued from
// the title (Start, then slot 0's Play; the script waits for each scene to
// be active, so a slow load only makes the run longer):
// the guided start's shop, where only the workbench offer answers and buying
// it moves the guide to the storehouse offer; and the roster, whose tabs
// re-sort the members' rows, and a row's button that opens the member's
// status window. Colours are read at chosen pixels of captures the script
// names; positions are screen pixels from the bottom left, touches view
// points (half the pixels, from the top left).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }
    bool Near(int x, int y, int r, int g, int b) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
    }
};

Picture Capture(const std::string& path)
{
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(path, &p.width, &p.height, &p.rgba)) << path;
    return p;
}

// Pixels of a box that differ between two captures.
int Changed(const Picture& a, const Picture& b, int x0, int y0, int w, int h)
{
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return -1;
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
    return n;
}

// Pixels of a box not near one colour.
int Unlike(const Picture& p, int x0, int y0, int w, int h, int r, int g, int b)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += !p.Near(x, y, r, g, b);
    return n;
}

// A button's face where its label does not reach: enabled or greyed.
bool Enabled(const Picture& p, int x, int y)
{
    return p.Near(x, y, 140, 102, 61);
}
bool Greyed(const Picture& p, int x, int y)
{
    return p.Near(x, y, 173, 150, 115);
}

struct ListsRunResult
{
    std::string root;
    int exitCode = -1;
    std::string log;
    Picture At(const std::string& name) const { return Capture(root + "/captures/" + name + ".png"); }
};

// The title's Start once its menu shows (2 s after the title starts) and
// slot 0's Play, then the run's own lines from the game scene's start.
constexpr const char* kContinue = "wait scene Title\n"
                                  "+150 touch down 0 333 211\n+2 touch up 0 333 211\n"
                                  "+38 touch down 0 348 120\n+2 touch up 0 348 120\n"
                                  "wait scene Game\n";

ListsRunResult Play(const std::string& name, const std::string& makeSave, const std::string& lines)
{
    ListsRunResult run;
    run.root = (fs::temp_directory_path() / ("orvex-lists-" + name + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(run.root);
    fs::create_directories(run.root + "/captures");
    const std::string container = run.root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    EXPECT_EQ(std::system((makeSave + " '" + container + "' > /dev/null").c_str()), 0);
    fs::copy(ORVEX_GAME_BUNDLE_DIR, run.root + "/bundle", fs::copy_options::recursive);
    std::ofstream(run.root + "/input.txt") << kContinue << lines << "+5 terminate\n";
    // The tick limit is far above what the run needs: the script ends it.
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + run.root +
                                "/bundle' --home='" + run.root + "/home' --frames=20000 --capture='" + run.root +
                                "/captures' --capture-every=100000 --draw-every=8 --script='" + run.root +
                                "/input.txt' > '" + run.root + "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(run.root + "/log.txt");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << run.log;
    return run;
}

// The shop page's Buy button of offer i (its left part) and the money box.
int OfferY(int i)
{
    return 472 - 40 * i;
}
constexpr int kBuyX = 790;

TEST(ListsRun, TheGuidedStartsShopAnswersOnlyTheWorkbenchOfferAndMovesOnWhenItIsBought)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-lists-desc-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    const std::string description = root + "/slots.json";
    // What the workbench (4,000) and the storehouse (5,000) the guide's
    // first steps buy ask together.
    std::ofstream(description) << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "money": 9000, "storyStep": 0}]})";
    // The shop (menu button 4) once the menu bar has slid in, offer 0 40
    // ticks later, offer 2 40 after that; each picture 21 ticks after its tap.
    const ListsRunResult run = Play("guided", std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + description + "'",
                                    "+100 touch down 0 566 310\n+2 touch up 0 566 310\n+19 capture open\n"
                                    "+19 touch down 0 412 139\n+2 touch up 0 412 139\n+19 capture offer0\n"
                                    "+19 touch down 0 412 179\n+2 touch up 0 412 179\n+19 capture offer2\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const Picture open = run.At("open"), afterOffer0 = run.At("offer0"), afterOffer2 = run.At("offer2");
    // Step 0: only the workbench (offer 2) can be bought; the upgrades tab is locked.
    EXPECT_TRUE(Enabled(open, kBuyX, OfferY(2)));
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8})
        EXPECT_TRUE(Greyed(open, kBuyX, OfferY(i))) << i;
    // The open shop tab is lit, its tab colour (0.55, 0.4, 0.24) brightened
    // by 1.6 to (224, 163, 98); the locked upgrades tab is greyed: the two
    // no longer look alike.
    EXPECT_TRUE(open.Near(300, 520, 224, 163, 98)); // the shop tab, shown
    EXPECT_TRUE(Greyed(open, 430, 520));            // the upgrades tab, locked
    // A tap on offer 0 changes nothing: the money box is as it was.
    EXPECT_EQ(Changed(open, afterOffer0, 24, 666, 300, 60), 0);
    // The workbench is bought: the money text changes, its offer is done and
    // the guide's next step offers the storehouse of column 0.
    EXPECT_GT(Changed(afterOffer0, afterOffer2, 24, 666, 300, 60), 50);
    EXPECT_TRUE(Greyed(afterOffer2, kBuyX, OfferY(2)));
    EXPECT_TRUE(Enabled(afterOffer2, kBuyX, OfferY(5)));
    EXPECT_TRUE(Greyed(afterOffer2, kBuyX, OfferY(6)));
    fs::remove_all(run.root);
    fs::remove_all(root);
}

TEST(ListsRun, TheRosterTabsResortTheRowsAssignAMemberAndARowOpensTheMembersStatus)
{
    // The roster (menu button 2: the bar takes the tap with no window open)
    // once the menu bar has slid in, the skill tab
    // 30 ticks later, the first row's work button 20 after that and its open
    // button 30 after that; the pictures between the taps.
    const ListsRunResult run = Play("roster", std::string("'") + ORVEX_LISTS_SAVE_WRITER + "'",
                                    "+100 touch down 0 496 310\n+2 touch up 0 496 310\n+19 capture byName\n"
                                    "+9 touch down 0 261 115\n+2 touch up 0 261 115\n+9 capture bySkill\n"
                                    "+9 touch down 0 491 143\n+2 touch up 0 491 143\n+9 capture assigned\n"
                                    "+19 touch down 0 459 143\n+2 touch up 0 459 143\n+19 capture status\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const Picture byName = run.At("byName"), bySkill = run.At("bySkill"), assigned = run.At("assigned"),
                  status = run.At("status");
    // The first row's work place changes from free to the workshop it took.
    EXPECT_GT(Changed(bySkill, assigned, 728, 440, 150, 48), 50);
    EXPECT_EQ(Changed(bySkill, assigned, 340, 440, 160, 48), 0); // the same member
    // The name tab is the chosen one, then the skill tab (x 483..554, its
    // word about 503..535: read left of the word).
    EXPECT_TRUE(Greyed(byName, 300, 520));
    EXPECT_TRUE(Enabled(byName, 490, 520));
    EXPECT_TRUE(Greyed(bySkill, 490, 520));
    EXPECT_TRUE(Enabled(bySkill, 300, 520));
    // The first row shows another member: the last by name order is first by skill.
    EXPECT_GT(Changed(byName, bySkill, 340, 440, 160, 48), 50);
    // Nine rows: the scrollbar beside them is shown.
    EXPECT_TRUE(byName.Near(1037, 240, 77, 82, 92));
    // The status window comes over the roster.
    EXPECT_GT(Changed(assigned, status, 290, 300, 300, 200), 5000);
    // Its technique places 3 and 4 (the window at (267, 120), the places at
    // (480, 40) and (632, 40) in it, 146 x 48) reach down into the menu bar's
    // band (y 90..180, x 814..1319) beside it: their bottom 20 pixels (y
    // 160..179) show the place's face as its top does (y 204), left of the
    // icon (x + 0..3) and right of the info and remove buttons (x + 144..145),
    // not the bar.
    for (const int x : {747, 899})
    {
        const uint8_t* top = status.At(x + 2, 204);
        EXPECT_EQ(Unlike(status, x, 160, 4, 20, top[0], top[1], top[2]), 0) << "place at x " << x;
        EXPECT_EQ(Unlike(status, x + 144, 160, 2, 20, top[0], top[1], top[2]), 0) << "place at x " << x;
    }
    fs::remove_all(run.root);
}

// Green text pixels (the boosted stat's colour) in a box.
int GreenPixels(const Picture& p, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
        {
            const uint8_t* c = p.At(x, y);
            n += c[1] > 150 && c[0] < 100 && c[2] < 100;
        }
    return n;
}

TEST(ListsRun, EquippingFromAStatusPlaceOpensThePickerOverTheStatusAndTurnsTheBoostedStatGreen)
{
    // The first member's status as in the roster run, then its first
    // equipment place, then the entry detail's action button over it.
    const ListsRunResult run = Play("equip", std::string("'") + ORVEX_LISTS_SAVE_WRITER + "'",
                                    "+100 touch down 0 496 310\n+2 touch up 0 496 310\n+19 capture byName\n"
                                    "+9 touch down 0 261 115\n+2 touch up 0 261 115\n+18 touch down 0 491 143\n"
                                    "+2 touch up 0 491 143\n+28 touch down 0 459 143\n+2 touch up 0 459 143\n"
                                    "+19 capture status\n+9 touch down 0 415 118\n+2 touch up 0 415 118\n"
                                    "+19 capture picker\n+9 touch down 0 462 97\n+2 touch up 0 462 97\n"
                                    "+19 capture equipped\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const Picture status = run.At("status"), picker = run.At("picker"), equipped = run.At("equipped");
    // The strength value cell: the status window at (267, 120), the cell at
    // (136, 250) in it, 60 x 32: pixels x 403..462, y 370..401.
    EXPECT_EQ(GreenPixels(status, 403, 370, 60, 32), 0);
    // The picker's grid and the detail come over the status window: its
    // stat lines (x 290..640, y 220..440) are covered.
    EXPECT_GT(Changed(status, picker, 290, 220, 350, 220), 50000);
    // The action button took: the window closed back to the status, whose
    // strength value is green now and whose first place holds the blade.
    EXPECT_GT(GreenPixels(equipped, 403, 370, 60, 32), 20);
    EXPECT_EQ(Changed(status, equipped, 290, 420, 100, 60), 0);  // the portrait as it was
    EXPECT_GT(Changed(status, equipped, 860, 500, 140, 30), 50); // place 0's text
    fs::remove_all(run.root);
}
// Pixels of a box whose colour is light (a light text's) or dark (the
// wooden panels'), by their channel sum.
int Light(const Picture& p, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2] > 600;
    return n;
}
int Dark(const Picture& p, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2] < 300;
    return n;
}

TEST(ListsRun, TheCatalogueReadsBesideItsBoxesTheShopsIconsStandByTheirOffersAndTheEntryListsCloseShowsWhole)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-lists-look-desc-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    const std::string description = root + "/slots.json";
    std::ofstream(description)
        << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 500, "storyStep": 12}]})";
    // The catalogue (menu button 3) once the menu bar has slid in, its Close,
    // then the shop (menu button 4).
    const ListsRunResult run = Play("look", std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + description + "'",
                                    "+100 touch down 0 531 310\n+2 touch up 0 531 310\n+19 capture catalogue\n"
                                    "+5 touch down 0 498 80\n+2 touch up 0 498 80\n"
                                    "+19 touch down 0 566 310\n+2 touch up 0 566 310\n+19 capture shop\n"
                                    "+5 touch down 0 498 80\n+2 touch up 0 498 80\n"
                                    "+19 touch down 0 462 310\n+2 touch up 0 462 310\n+19 capture entries\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const Picture catalogue = run.At("catalogue"), shop = run.At("shop"), entries = run.At("entries");
    // The catalogue's detail panel: the list window at (267, 120), the panel
    // at (400, 20) in it, 370 x 350: x 667..1036, y 140..489. Its first kind
    // is shown, with no class: "Common kind", in white (the class colour of
    // none), at (100, 270) in the panel, 260 x 26 (x 767..1026, y 410..435),
    // reads on the panel's dark wood: light text pixels on dark ground.
    EXPECT_GT(Light(catalogue, 767, 410, 260, 26), 100);
    EXPECT_GT(Dark(catalogue, 767, 410, 260, 26), 3000);
    // The three parts' boxes (40 x 40 at x 10, 130, 250 in the panel, y 10)
    // each with its "(still hidden)" label to its right (76 x 52 at x 54,
    // 174, 294): no label's light pixel inside a box, every label beside it.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(Light(catalogue, 677 + 120 * k, 150, 40, 40), 0) << "box " << k;
        EXPECT_GT(Light(catalogue, 721 + 120 * k, 150, 70, 40), 40) << "label " << k;
    }
    // The shop page: the window at (267, 120), the page at (12, 12) in it.
    // Offers 5 to 8 (the storehouses of columns 0 to 3) stand at y 125 - 40 k
    // in the page, 30 high, each row 40 high (a name and the line under it);
    // each column's icon (30 x 30) beside its offer's price at page x 690
    // (screen x 969..998), level with it: y 257, 217, 177, 137. Right of the
    // icons, before the scrollbar (screen x 1000..1029), the parchment is
    // bare down to the page's foot (y 132).
    const uint8_t* parchment = shop.At(1010, 150); // bare parchment between the icons and the scrollbar

    for (int k = 0; k < 4; ++k)
        EXPECT_GT(Unlike(shop, 969, 257 - 40 * k, 30, 30, parchment[0], parchment[1], parchment[2]), 100)
            << "column " << k << "'s icon";
    EXPECT_EQ(Unlike(shop, 1000, 132, 30, 160, parchment[0], parchment[1], parchment[2]), 0)
        << "nothing right of the icons";
    // The entry list (menu button 1): the panel at (117, 60), its Close at
    // (960, 548) in it, 120 x 54 (x 1077..1196, y 608..661), the Close's
    // colour (0.7, 0.3, 0.25). The HUD's share and pause buttons (y 668 up)
    // leave its face whole: all 54 of its rows show at its left edge (x
    // 1082, where the label does not reach), none above it.
    int closeRows = 0;
    for (int y = 590; y < 700; ++y)
        closeRows += entries.Near(1082, y, 179, 77, 64);
    EXPECT_EQ(closeRows, 54);
    fs::remove_all(run.root);
    fs::remove_all(root);
}
} // namespace

// The guided start played by what the screen says: the player on the game's
// start test bundle from an empty home, the title's Start, slot 0, a typed
// name, character 1, the first companion and the opening's skip by the
// start's own buttons; from the yard on, the guide follower
// (tests/scripts/GuideFollower.h) reads each page the guide's band shows and
// its marker, and does only what the words say, finding every button and
// building on the screen by what it shows, and posting the point on the
// script board, which the run's script taps. The run ends when the follower
// stops: at a fault, or at the last page its table holds.

#include <gtest/gtest.h>

#include <algorithm>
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

#include "tests/game/e2e/Undrawn.h"
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;

struct FollowRun
{
    int exitCode = -1;
    std::string log;
    std::vector<std::string> pages, faults;
    std::string reached;
};

// The start's taps (view points): the title's Start, slot 0's button, the
// name field and "Ada", character 1, confirm, confirm of the first
// companion, the opening's skip; then the follower plays.
constexpr const char* kToTheYard = "wait \"main panel\" shown\n"
                                   "+2 touch down 0 333 211\n+2 touch up 0 333 211\n"
                                   "wait \"slot panel\" shown\n"
                                   "+10 touch down 0 348 120\n+2 touch up 0 348 120\n"
                                   "wait \"new game panel\" name\n"
                                   "+10 touch down 0 333 104\n+2 touch up 0 333 104\n"
                                   "+4 key type \"Ada\"\n"
                                   "+10 touch down 0 398 225\n+2 touch up 0 398 225\n"
                                   "+8 touch down 0 333 296\n+2 touch up 0 333 296\n"
                                   "wait \"new game panel\" option\n"
                                   "+10 touch down 0 333 296\n+2 touch up 0 333 296\n"
                                   "wait skip shown\n"
                                   "+10 touch down 0 611 348\n+2 touch up 0 611 348\n"
                                   "wait follow stopped\n"
                                   "+5 terminate\n";

// The road to the guide's end takes about 24,000 frames at the game's speed.
constexpr int kFrames = 36000;

// `language` empty: the device's own (English); else the device's language
// ("fr"), which the game shows at its first start.
FollowRun Follow(const std::string& order, const std::string& language = "", int frames = kFrames)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-follow-" + order + language + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    fs::copy(ORVEX_GAME_START_PROBE_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    // The follower's taps: every 16 ticks the script touches the point the
    // follower posted under "follow-tap" (an empty list touches nothing), and
    // lifts the finger where it went down.
    std::string taps;
    // Then a carry, if the follower posted one under "follow-drag": pressed,
    // ten moves along the points it lists, let go.
    for (int tick = 400; tick < frames - 100; tick += 16)
    {
        taps += std::to_string(tick) + " touch down 0 @follow-tap 0\n" + std::to_string(tick + 2) + " touch up 0 @ 0\n";
        taps += std::to_string(tick + 3) + " touch down 0 @follow-drag 0\n";
        for (int i = 1; i <= 10; ++i)
            taps += std::to_string(tick + 3 + i) + " touch move 0 @follow-drag " + std::to_string(i) + "\n";
        taps += std::to_string(tick + 15) + " touch up 0 @ 0\n";
    }
    std::ofstream(root + "/script") << kToTheYard << taps;
    // The follower finds what it taps by the screen's layout, not by its
    // pixels: the run is undrawn (tests/game/e2e/Undrawn.h), every 8th
    // frame going through the cameras and canvases, the others not. Loads end at
    // frames that follow the frames alone, so that one seed plays one run
    // however busy the machine is.
    const std::string command =
        "ORVEX_FOLLOW_GUIDE='" + order + "' " + e2e::Undrawn(ORVEX_SOURCE_DIR) + "'" + std::string(ORVEX_PLAYER_PATH) +
        "' --headless --bundle='" + root + "/bundle' --home='" + root + "/home' --frames=" + std::to_string(frames) +
        " --capture='" + root + "/captures' --capture-every=100000 --draw-every=8 --lockstep-loading --script='" +
        root + "/script' -randomSeed 2027" + (language.empty() ? "" : " --languages=" + language) + " > '" + root +
        "/log' 2>&1";
    FollowRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(root + "/log");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream lines(run.log);
    const std::regex page(R"(follow page (\d+): (.*))"), fault(R"(follow fault: (.*))"),
        reached(R"(follow reached the guide's end after page (\d+))");
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, page))
            run.pages.push_back(m[1]);
        else if (std::regex_match(l, m, fault))
            run.faults.push_back(m[1]);
        else if (std::regex_match(l, m, reached))
            run.reached = m[1];
    if (std::getenv("ORVEX_FOLLOW_KEEP") == nullptr)
        fs::remove_all(root);
    return run;
}

// The guide's order: the shop and its two offers, the members list and
// Work, the workbench on the field and its first piece made, the job's
// pages 7 and 8 (the job done passes page 9 by), "Your first piece is made!"
// (page 10), the task list with the news and then the order for the blade
// handed in (page 11), the gate bought from the shop the page names (12),
// the menu bar folded by the marked arrow (13), the worker carried from the
// workbench onto the gate and the bar brought back (14), the members list
// (15), Status on the gate worker's row (16), the first place (17): the
// order took the only blade, so page 22 says to put a free member to Work
// and make one; once it is made the guide goes back to page 15, and the
// place's picker (18) equips it, a technique place (20) and its Set (21),
// the gate (23) and its first area's Set out (24), the battle's pages
// (25 to 28 and 31: pages 29 and 30 speak of a finished lane and wait for
// one, and the guided run's third win comes before its end), the third
// win's page (32): once the run ends the gate's tap
// takes the bags, the task list's Story tab hands in the great task; pages
// 33 and 34, a piece made at the workbench, and the on arrow shows the
// closing word (page 33's, read again with the band still at page 34),
// whose own on arrow closes the guide. Every page is read with nothing drawn over the band: the
// workshop's menu open over the yard (page 6), the task list (pages 11 and
// 32) and the battle view included.
//
// The pages every order meets: page 22 too, since before the tasks the
// second piece lacks its materials (the news pays them), and after them it
// is still being made when the worker is carried to the gate, which cancels
// the job.
const std::vector<std::string> kRoad = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "10", "11", "12",
                                        "13", "14", "15", "16", "17", "22", "15", "16", "17", "18", "20", "21",
                                        "23", "24", "25", "26", "27", "28", "31", "32", "33", "34", "34"};

// One order's run (each its own test, so that they run side by side): its
// pages, the taps on the workshop's first piece (two per piece made), the
// great task handed in on the Story tab.
void ExpectTheRoad(const std::string& order, size_t pieceTaps, const std::string& language, const char* storyTab)
{
    const FollowRun run = Follow(order, language);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    EXPECT_EQ(run.reached, "34");
    EXPECT_EQ(run.pages, kRoad);
    size_t taps = 0;
    for (size_t at = run.log.find("the first piece"); at != std::string::npos;
         at = run.log.find("the first piece", at + 1))
        ++taps;
    EXPECT_EQ(taps, pieceTaps);
    // The last page's words: the piece made there is sold at the storehouse.
    EXPECT_NE(run.log.find("follow sold a piece: money "), std::string::npos);
    EXPECT_NE(run.log.find(std::string("\"") + storyTab + "\" Entry List"), std::string::npos);
    // Page 24's run sets out by the marker on the area panel's Set out.
    const size_t gate = run.log.find("follow page 24:"), battle = run.log.find("follow page 25:");
    const size_t marked = run.log.find("follow tap ", run.log.find("\"1\"", gate));
    ASSERT_NE(gate, std::string::npos);
    EXPECT_LT(marked, battle);
    EXPECT_NE(run.log.substr(marked, run.log.find('\n', marked) - marked).find(" the marked "), std::string::npos)
        << run.log.substr(marked, 200);
    EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos);
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos);
}

TEST(FollowTheGuideRun, InTheGuidesOrderEachPagesWordsLeadToTheNextToTheGuidesEnd)
{
    ExpectTheRoad("guide", 6, "", "Story");
}

// A second piece made at the workbench before the tasks are handed in.
TEST(FollowTheGuideRun, WithAPieceMadeBeforeTheTasksEachPagesWordsLeadToTheNextToTheGuidesEnd)
{
    ExpectTheRoad("piece-before-tasks", 8, "", "Story");
}

// A second piece made after the tasks, before the gate.
TEST(FollowTheGuideRun, WithAPieceMadeAfterTheTasksEachPagesWordsLeadToTheNextToTheGuidesEnd)
{
    ExpectTheRoad("piece-after-tasks", 8, "", "Story");
}

// The guide's order in French: the follower acts on each page's French
// words and the labels the French screen shows ("Acheter", "Travail",
// "Fermer", "Faire", "État", "Utiliser", "Choisir", "En route",
// "Histoire"), so every French page is checked to lead on as well.
TEST(FollowTheGuideRun, InFrenchEachPagesWordsLeadToTheNextToTheGuidesEnd)
{
    ExpectTheRoad("guide", 6, "fr", "Histoire");
}
// The guided run stopped on its lane (STOP in the battle view) once the
// view's second page shows: the band then says the run ended before its
// third win and leads back to the gate (page 59), whose menu shows the
// area page again; the run set out from there brings the battle's pages
// anew, and the road goes on to the guide's end.
TEST(FollowTheGuideRun, AStoppedGuidedRunLeadsBackToTheGateAndOnToTheGuidesEnd)
{
    const FollowRun run = Follow("stopped-run");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    EXPECT_EQ(run.reached, "34");
    std::vector<std::string> road(kRoad.begin(), kRoad.begin() + 28); // to page 26
    for (const char* p : {"59", "24", "25", "26", "27", "28", "31", "32", "33", "34", "34"})
        road.push_back(p);
    EXPECT_EQ(run.pages, road) << run.log;
    const size_t stop = run.log.find("\"STOP\""), again = run.log.find("follow page 59:");
    ASSERT_NE(stop, std::string::npos) << run.log;
    EXPECT_LT(stop, again);
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos);
}

// The guided run sent out unarmed: at the area page the blade is taken off
// under the gate window's Status, and Set out is tapped again past the
// warning. The member turns back, strikeless (the guided foe never lands a
// blow either); the band says the run ended before its third win (59) and
// stays over the gate's menu while the worker's hands are empty; a blade
// given under Status brings the area page, and the road goes on to the
// guide's end.
TEST(FollowTheGuideRun, AnUnarmedGuidedRunLeadsBackToABladeAndTheGateAndOnToTheGuidesEnd)
{
    const FollowRun run = Follow("unarmed-run");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    EXPECT_EQ(run.reached, "34");
    const auto again = std::find(run.pages.begin(), run.pages.end(), "59");
    ASSERT_NE(again, run.pages.end()) << run.log;
    const std::vector<std::string> after(again, run.pages.end());
    EXPECT_EQ(after, (std::vector<std::string>{"59", "24", "25", "26", "27", "28", "31", "32", "33", "34", "34"}))
        << run.log;
    // The blade went back on under the gate window's Status, with page 59 up.
    const size_t at = run.log.find("follow page 59:");
    EXPECT_NE(run.log.find("\"Use\"", at), std::string::npos);
    EXPECT_LT(run.log.find("\"Use\"", at), run.log.find("follow page 24:", at));
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos);
}

// Past the guide: the guide's order to its close, then the three workshops
// the shop offers bought with what the guide paid (no run for money first),
// the task that teaches the forge its first piece handed in, and a piece
// made in each of the four workshops by what the screen offers, the worker
// carried from one to the next: the gathering bench's first piece, then the
// forge's, the workbench's and the refinery's first, each from the stock
// the guide left and that one ore, with no trip back to the gathering bench
// for a material short.
TEST(FollowTheGuideRun, PastTheGuideEveryWorkshopMakesAPiece)
{
    const FollowRun run = Follow("past-guide", "", 60000);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    EXPECT_EQ(run.reached, "34");
    EXPECT_EQ(run.log.find("\"Set out\" Menu", run.log.find("follow reached the guide's end")), std::string::npos);
    for (const char* row : {"Gathering bench", "Forge", "Refinery"})
        EXPECT_NE(run.log.find(std::string("\"Buy\" by \"") + row + "\""), std::string::npos) << row;
    EXPECT_NE(run.log.find("Renpe Blade joins the collection"), std::string::npos);
    // The jobs in the order the workshops were visited.
    const std::regex done(R"(follow job done: (.*))");
    std::vector<std::string> jobs;
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, done))
            jobs.push_back(m[1]);
    ASSERT_EQ(jobs.size(), 4u) << run.log;
    EXPECT_NE(jobs[0].find(" made 1 × Marond Ore."), std::string::npos) << jobs[0];
    EXPECT_NE(jobs[1].find(" made "), std::string::npos) << jobs[1];
    EXPECT_NE(jobs[1].find("Renpe Blade."), std::string::npos) << jobs[1];
    EXPECT_NE(jobs[2].find(" made "), std::string::npos) << jobs[2];
    EXPECT_NE(jobs[2].find("Riquilsa Blade."), std::string::npos) << jobs[2];
    EXPECT_NE(jobs[3].find(" refined "), std::string::npos) << jobs[3];
    EXPECT_NE(jobs[3].find("Renpe Blade."), std::string::npos) << jobs[3];
    EXPECT_EQ(run.log.find("follow short of "), std::string::npos);
    EXPECT_NE(run.log.find("follow made a piece in every workshop"), std::string::npos);
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos);
}
} // namespace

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

FollowRun Follow(const std::string& order)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-follow-" + order + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    fs::copy(ORVEX_GAME_START_PROBE_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    // The follower's taps: every 16 ticks the script touches the point the
    // follower posted under "follow-tap" (an empty list touches nothing), and
    // lifts the finger where it went down.
    std::string taps;
    for (int tick = 400; tick < 29900; tick += 16)
        taps += std::to_string(tick) + " touch down 0 @follow-tap 0\n" + std::to_string(tick + 2) + " touch up 0 @ 0\n";
    std::ofstream(root + "/script") << kToTheYard << taps;
    const std::string command =
        "ORVEX_FOLLOW_GUIDE='" + order + "' '" + std::string(ORVEX_PLAYER_PATH) + "' --headless --bundle='" + root +
        "/bundle' --home='" + root + "/home' --frames=30000 --capture='" + root +
        "/captures' --capture-every=100000 --script='" + root + "/script' -randomSeed 2027 > '" + root + "/log' 2>&1";
    FollowRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(root + "/log");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream lines(run.log);
    const std::regex page(R"(follow page (\d+): (.*))"), fault(R"(follow fault: (.*))"),
        reached(R"(follow reached page (\d+))");
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, page))
            run.pages.push_back(m[1]);
        else if (std::regex_match(l, m, fault))
            run.faults.push_back(m[1]);
        else if (std::regex_match(l, m, reached))
            run.reached = m[1];
    fs::remove_all(root);
    return run;
}

// The guide's order: the shop and its two offers, the members list and
// Work, the workbench on the field and its first piece made, the job's
// pages 7 and 8 (the job done passes page 9 by), "Your first piece is made!"
// (page 10), the task list with the news and then the order for the blade
// handed in (page 11), the gate bought from the shop the page names (12), up
// to the fold of the menu bar (page 13). Every page is read with nothing
// drawn over the band: the workshop's menu open over the yard (page 6) and
// the task list (page 11) included.
TEST(FollowTheGuideRun, InTheGuidesOrderAndTwoOthersEachPagesWordsLeadToTheNextUpToTheFold)
{
    // The orders: the pages' own, a second piece made at the workbench
    // before the tasks are handed in, and one made after them, before the
    // gate. Each meets the same pages.
    struct Order
    {
        const char* name;
        int pieceTaps; // taps on the workshop's first piece: two per piece made
    };
    for (const Order& order : {Order{"guide", 2}, Order{"piece-before-tasks", 4}, Order{"piece-after-tasks", 4}})
    {
        const FollowRun run = Follow(order.name);
        EXPECT_EQ(run.exitCode, 0) << order.name << "\n" << run.log;
        EXPECT_TRUE(run.faults.empty()) << order.name << ": " << run.faults.front();
        EXPECT_EQ(run.reached, "13") << order.name;
        const std::vector<std::string> pages = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "10", "11", "12", "13"};
        EXPECT_EQ(run.pages, pages) << order.name;
        size_t taps = 0;
        for (size_t at = run.log.find("the first piece"); at != std::string::npos;
             at = run.log.find("the first piece", at + 1))
            ++taps;
        EXPECT_EQ(taps, size_t(order.pieceTaps)) << order.name;
        EXPECT_EQ(run.log.find("script: the run ended while"), std::string::npos) << order.name;
        EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << order.name;
    }
}
} // namespace

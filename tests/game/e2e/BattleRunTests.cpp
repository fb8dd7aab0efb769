// The battle runs through the player, on the game bundle with the battle
// runs' test driver (tests/game/e2e/battle): a savegen slot with members 1
// to 4 on the four battle lanes, a fixed seed, the title's Start and slot 0's
// Play, and the key that starts the lanes (areas 0, 1, 32 and 4). Captures
// the script names show the member walked in to its place, the lane that a tap
// on its stop button ends and the result panel that then opens; the
// driver's trace of every lane's message line and position shows the stop
// and the end of the run after the panel's Close, and is the same in a
// second run at speed 3 in a third of the frames. A second run on a save of
// members made to finish (tests/support/game/BattleLaneSlots.h), at speed 3,
// shows the gauges' colours, the cleared and defeat banners, the result
// panel a tap on a finished lane opens, with its gauges and loot grid, and
// Run again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/game/e2e/Undrawn.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"

namespace
{
namespace fs = std::filesystem;

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of a box given in design units from the screen's centre (two
    // pixels a unit, y up) for which the test holds.
    template <class F> int Count(double x0, double y0, double w, double h, F&& test) const
    {
        int n = 0;
        const int px0 = int(667 + 2 * x0), py0 = int(375 + 2 * y0);
        for (int y = std::max(py0, 0); y < std::min(py0 + int(2 * h), height); ++y)
            for (int x = std::max(px0, 0); x < std::min(px0 + int(2 * w), width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += test(int(p[0]), int(p[1]), int(p[2]));
            }
        return n;
    }
    // The smallest box (design units) holding the pixels of a box for which
    // the test holds; left > right when none does.
    struct Box
    {
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    };
    template <class F> Box Extent(double x0, double y0, double w, double h, F&& test) const
    {
        Box box;
        const int px0 = int(667 + 2 * x0), py0 = int(375 + 2 * y0);
        for (int y = std::max(py0, 0); y < std::min(py0 + int(2 * h), height); ++y)
            for (int x = std::max(px0, 0); x < std::min(px0 + int(2 * w), width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                if (!test(int(p[0]), int(p[1]), int(p[2])))
                    continue;
                box.left = std::min(box.left, (x - 667) / 2.0);
                box.right = std::max(box.right, (x + 1 - 667) / 2.0);
                box.bottom = std::min(box.bottom, (y - 375) / 2.0);
                box.top = std::max(box.top, (y + 1 - 375) / 2.0);
            }
        return box;
    }
};

Picture Named(const std::string& dir, const std::string& name)
{
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(dir + "/" + name + ".png", &p.width, &p.height, &p.rgba)) << dir << " " << name;
    return p;
}

// Pixels of a box in design units that were hidden for two ticks: the
// pictures before and after show them alike, the two pictures taken
// between them show them alike too, and otherwise. (The few effects that
// move without the game's clock change between one of these pairs.)
int Hidden(const Picture& before, const Picture& hidden, const Picture& stillHidden, const Picture& after, double x0,
           double y0, double w, double h)
{
    int n = 0;
    const int px0 = int(667 + 2 * x0), py0 = int(375 + 2 * y0);
    for (int y = std::max(py0, 0); y < std::min(py0 + int(2 * h), before.height); ++y)
        for (int x = std::max(px0, 0); x < std::min(px0 + int(2 * w), before.width); ++x)
        {
            const size_t at = (size_t(before.height - 1 - y) * size_t(before.width) + size_t(x)) * 4;
            bool changed = false, moved = false;
            for (int k = 0; k < 3; ++k)
            {
                changed = changed || std::abs(before.rgba[at + k] - hidden.rgba[at + k]) > 24;
                moved = moved || std::abs(before.rgba[at + k] - after.rgba[at + k]) > 8 ||
                        std::abs(hidden.rgba[at + k] - stillHidden.rgba[at + k]) > 8;
            }
            n += changed && !moved;
        }
    return n;
}

// Within 12 of the colour in each channel.
auto Near(int r0, int g0, int b0)
{
    return [=](int r, int g, int b) { return std::abs(r - r0) < 12 && std::abs(g - g0) < 12 && std::abs(b - b0) < 12; };
}

// How far along the box (from its left end, 0 to 1) pixels pass the test.
template <class F> double LitTo(const Picture& p, double x0, double y0, double w, double h, F&& test)
{
    double last = 0;
    for (double x = x0; x < x0 + w; x += 0.5)
        if (p.Count(x, y0, 0.5, h, test) > 0)
            last = x + 0.5 - x0;
    return last / w;
}

std::string Fixed2(double v)
{
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", v);
    return out;
}

bool Ink(int r, int g, int b)
{
    return std::abs(r - 26) < 14 && std::abs(g - 22) < 14 && std::abs(b - 36) < 14;
}
// The outline ink of lane 0's figure in a box around x, over its height.
int FigureAt(const Picture& p, double x)
{
    return p.Count(x - 14, 98, 28, 34, Ink);
}
// The result panel's back, (0.12, 0.1, 0.16) nearly opaque.
bool PanelBack(int r, int g, int b)
{
    return std::abs(r - 31) < 10 && std::abs(g - 26) < 10 && std::abs(b - 41) < 10;
}

// Touches in view points (half the screen pixels, from the top left): the
// design point (x, y) is view point (333.5 + x, 187.5 - y).
constexpr const char* kScript = "300 touch down 0 333 211\n" // the title's Start
                                "302 touch up 0 333 211\n"
                                "340 touch down 0 348 120\n" // slot 0's Play
                                "342 touch up 0 348 120\n"
                                "480 key press k\n"          // the driver starts the lanes
                                "700 touch down 0 588 335\n" // lane 3's stop button
                                "702 touch up 0 588 335\n"
                                "940 touch down 0 273 318\n" // the result panel's Close
                                "942 touch up 0 273 318\n";

// A line of the driver: its kind ("trace", "view", "result", "money"), the
// frame it printed in (counted from the lanes' start) and the rest.
struct DriverLine
{
    std::string kind;
    int frame = 0;
    std::string text;
};

struct PlayerRun
{
    int exitCode = -1;
    std::string log;
    std::vector<std::string> trace;
    std::vector<DriverLine> lines;

    std::vector<DriverLine> Of(const std::string& kind) const
    {
        std::vector<DriverLine> out;
        for (const DriverLine& l : lines)
            if (l.kind == kind)
                out.push_back(l);
        return out;
    }
    // The first line of the kind holding `part`, or null.
    const DriverLine* Find(const std::string& kind, const std::string& part) const
    {
        for (const DriverLine& l : lines)
            if (l.kind == kind && l.text.find(part) != std::string::npos)
                return &l;
        return nullptr;
    }
};

// How a run draws: every frame (its captures are read by their frame
// numbers); only every 8th and each frame its script names a capture of
// (the pictures it reads are all named); or not at all
// (tests/game/e2e/Undrawn.h: a run read only through its log and trace).
// Rasterizing is most of a run's processor time.
enum class Draw
{
    EveryFrame,
    NamedCaptures,
    Nothing
};

PlayerRun Player(const std::string& root, const std::string& slots, const std::string& script,
                 const std::string& captures, int frames, int captureEvery, Draw draw = Draw::EveryFrame)
{
    const std::string home = root + "/home";
    fs::remove_all(home);
    fs::remove_all(captures);
    fs::create_directories(captures);
    std::ofstream(root + "/slots.json") << slots;
    const std::string gen = std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + root + "/slots.json' '" + home +
                            "/AppGroups/group.orvex.sample' > /dev/null";
    EXPECT_EQ(std::system(gen.c_str()), 0);
    std::ofstream(root + "/script") << script;
    const std::string logPath = root + "/log";
    const std::string command = (draw == Draw::Nothing ? e2e::Undrawn(ORVEX_SOURCE_DIR) : std::string()) + "'" +
                                ORVEX_PLAYER_PATH + "' --headless --bundle='" + root + "/bundle' --home='" + home +
                                "' --frames=" + std::to_string(frames) + " --capture='" + captures +
                                "' --capture-every=" + std::to_string(captureEvery) +
                                (draw == Draw::NamedCaptures ? " --draw-every=8" : "") + " --script='" + root +
                                "/script' --lockstep-loading -randomSeed 1234 > '" + logPath + "' 2>&1";
    PlayerRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logPath);
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream lines(run.log);
    static const std::regex kLine(R"(battle (trace|view|result|money) frame (\d+)(.*))");
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch m;
        if (!std::regex_match(line, m, kLine))
            continue;
        if (m[1] == "trace")
            run.trace.push_back(line);
        run.lines.push_back({m[1], std::stoi(m[2]), m[3]});
    }
    return run;
}

// A fresh folder with the bundle of the battle runs.
std::string RunRoot(const std::string& name)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-battle-" + name + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(ORVEX_BATTLE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    return root;
}

// The lines without their frames.
std::vector<std::string> Texts(const std::vector<DriverLine>& lines)
{
    std::vector<std::string> out;
    for (const DriverLine& l : lines)
        out.push_back(l.text);
    return out;
}

TEST(BattleRun, FourLanesRunAStoppedLaneShowsItsResultUntilClosedAndTwoRunsTraceAlike)
{
    const std::string root = RunRoot("run");
    const std::string shots = root + "/captures";
    // The pictures read below, named by the script (each the frame of its
    // tick): the run draws only those and every 8th frame.
    const std::string script = std::string(kScript) + "481 capture t481\n601 capture t601\n881 capture t881\n"
                                                      "921 capture t921\n1001 capture t1001\n";
    const PlayerRun run = Player(root, gametest::BattleLaneSlots(), script, shots, 1040, 100000, Draw::NamedCaptures);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NE(run.log.find("battle driver: lane " + std::to_string(lane) + " member " + std::to_string(lane + 1)),
                  std::string::npos);
    EXPECT_NE(run.log.find("lane 0 member 1 area 0 started"), std::string::npos) << run.log;

    // Lane 0 (its stage 120 above the centre, the figure's soles 36 below
    // that): when the lanes start the member is not on the stage yet; 120
    // ticks later (2 s of game time at the running speed 1) it stands at its
    // place 90 right of the lineup (x -278.6 at 16:9), beside the lineup.
    const Picture start = Named(shots, "t481"), stands = Named(shots, "t601");
    EXPECT_LT(FigureAt(start, -188.6), 20);
    EXPECT_GT(FigureAt(stands, -188.6), FigureAt(stands, -278.6) + 30);

    // The stop button ends lane 3: the lane is finished, the member walks
    // out at the run's next step, and the panel takes the finished lane
    // (its flag cleared) and opens the result panel in the middle; Close
    // hides it.
    bool stopped = false, taken = false;
    for (const std::string& line : run.trace)
        if (line.find(" lane 3: ") != std::string::npos)
        {
            stopped = stopped || line.find("finished 1") != std::string::npos;
            taken = taken || (stopped && line.find("finished 0") != std::string::npos);
        }
    EXPECT_TRUE(stopped && taken) << "lane 3 was stopped and its result taken";
    const auto panel = [&](int tick)
    { return Named(shots, "t" + std::to_string(tick)).Count(-160, -120, 320, 240, PanelBack); };
    // (The stages' dark ground has a few pixels of the panel's colour.)
    const int before = panel(881), shown = panel(921), closed = panel(1001);
    EXPECT_GT(shown, before + 50000) << "the result panel opens when the member is back";
    EXPECT_LT(closed, shown - 50000) << "Close hides it";

    // The driver seeds the random numbers when it starts the lanes, and the
    // runs load in lockstep, so the game scene starts at the same frame
    // however busy the machine is (before, a slow load shifted the yard's
    // timers against the seed and lane 2 met another enemy): a second run
    // prints the same trace. The sanitizer builds skip the second run, which
    // would double the test's long time there.
    EXPECT_GE(run.trace.size(), 16u);
#ifndef ORVEX_SANITIZER_BUILD
    const PlayerRun second = Player(root, gametest::BattleLaneSlots(), kScript, shots, 1040, 100000, Draw::Nothing);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(run.trace, second.trace);
#endif
    fs::remove_all(root);
}

// Lane 0 alone (the driver's key "l", Ada in area 0) at speed 1 and, with
// the key 3 pressed in the tick the lane starts, at speed 3. Every wait of
// the run is in game time, so the lane prints the same trace, message for
// message, in a third of the frames, and walks in to its place in 2 s of
// game time, 40 ticks. (A wait ends at the first frame at or past its time,
// so at speed 3 each wait may end up to one frame, 0.05 s of game time,
// later than at speed 1: three times a gap between two lines at speed 3 is
// the gap at speed 1 give or take three frames of speed 3 (the lines are up
// to three waits apart). With the four lanes
// drawing from one random sequence, that slip reorders their draws, so the
// speeds are compared on one lane.)
TEST(BattleRun, SpeedThreeRunsALaneThriceAsFastWithTheSameTrace)
{
    const std::string root = RunRoot("speed");
    const std::string shots = root + "/captures";
    const std::string start = "100 touch down 0 333 211\n" // the title's Start
                              "102 touch up 0 333 211\n"
                              "130 touch down 0 348 120\n" // slot 0's Play
                              "132 touch up 0 348 120\n"
                              "wait \"battle driver\" ready\n";
    const PlayerRun slow =
        Player(root, gametest::BattleLaneSlots(), start + "+1 key press l\n", shots, 620, 100000, Draw::Nothing);
    ASSERT_EQ(slow.exitCode, 0) << slow.log;
    const PlayerRun fast = Player(root, gametest::BattleLaneSlots(),
                                  start + "+1 key press 3\n+0 key press l\n+0 capture start\n+40 capture stands\n",
                                  shots, 340, 100000, Draw::NamedCaptures);
    ASSERT_EQ(fast.exitCode, 0) << fast.log;
    EXPECT_EQ(fast.log.find("Exception: "), std::string::npos) << fast.log;

    std::vector<DriverLine> lane, quick;
    for (const DriverLine& l : slow.Of("trace"))
        if (l.text.rfind(" lane 0: ", 0) == 0)
            lane.push_back(l);
    for (const DriverLine& l : fast.Of("trace"))
        if (l.text.rfind(" lane 0: ", 0) == 0)
            quick.push_back(l);
    ASSERT_GE(lane.size(), 8u);
    ASSERT_GE(quick.size(), lane.size()) << "the run at speed 3 goes on a little past the other's last frame";
    quick.resize(lane.size());
    EXPECT_EQ(Texts(quick), Texts(lane));
    for (size_t i = 1; i < lane.size(); ++i)
    {
        const int gap = lane[i].frame - lane[i - 1].frame, fastGap = quick[i].frame - quick[i - 1].frame;
        EXPECT_LE(std::abs(3 * fastGap - gap), 9)
            << lane[i].text << ": " << gap << " frames at speed 1, " << fastGap << " at speed 3";
    }
    EXPECT_GT(lane.back().frame, 250);
    EXPECT_LT(std::abs(3 * quick.back().frame - lane.back().frame), lane.back().frame / 10) << "a third of the frames";

    // The walk in at speed 3: not on the stage when the lane starts, at its
    // place 40 ticks later.
    const Picture before = Named(shots, "start"), after = Named(shots, "stands");
    EXPECT_LT(FigureAt(before, -188.6), 20);
    EXPECT_GT(FigureAt(after, -188.6), FigureAt(after, -278.6) + 30);
    fs::remove_all(root);
}

// The finishing lanes' run at speed 3 (the save of BattleFinishSlots, the
// driver's key "j": lanes 0 to 3 run areas 0, 1, 32 and 4 with Ada, Di, Cy
// and Bo). Each tap waits in the script for the driver to show the state it
// needs: 40 ticks after the start the lanes are captured; when Cy's lane is defeated the defeat is captured, and its
// label 40 ticks later when its pulse is over, and its stop button tapped, which opens the result panel; when its
// gauges rest it is captured and closed; when Ada's lane is cleared it is captured the same way (the later picture also
// shows the gauges of Di's lane) and its stop button tapped, the message of the bags her run found closed, the result
// captured at rest, and Run again tapped.
constexpr const char* kFinishScript = "100 touch down 0 333 211\n" // the title's Start
                                      "102 touch up 0 333 211\n"
                                      "130 touch down 0 348 120\n" // slot 0's Play
                                      "132 touch up 0 348 120\n"
                                      "wait \"battle driver\" ready\n"
                                      "+1 key press 3\n"
                                      "+0 key press j\n"
                                      "+40 capture lanes\n"
                                      "wait \"lane 2\" defeated\n"
                                      "+1 capture defeat\n"
                                      "+40 capture defeat-label\n"
                                      "+1 touch down 0 588 255\n" // lane 2's stop button
                                      "+2 touch up 0 588 255\n"
                                      "wait result rest\n"
                                      "+1 capture result-cy\n"
                                      "+5 touch down 0 273 318\n" // Close
                                      "+2 touch up 0 273 318\n"
                                      "+30 capture cy-closed\n"
                                      "wait \"lane 0\" cleared\n"
                                      "+1 capture cleared\n"
                                      "+40 capture cleared-label\n"
                                      "+1 key press o\n" // the loot check: the clock stops,
                                      "+2 capture loot-shown\n"
                                      "+1 key press o\n" // the icons are hidden,
                                      "+0 capture loot-hidden\n"
                                      "+1 capture loot-still-hidden\n"
                                      "+1 key press o\n" // shown again,
                                      "+0 capture loot-again\n"
                                      "+1 key press o\n"         // and the clock goes on
                                      "+1 touch down 0 588 95\n" // lane 0's stop button
                                      "+2 touch up 0 588 95\n"
                                      "wait result rest\n"
                                      "+1 touch down 0 333 187\n" // the bags' message, closed
                                      "+2 touch up 0 333 187\n"
                                      "+3 capture result-ada\n"
                                      "+5 touch down 0 393 318\n" // Run again
                                      "+2 touch up 0 393 318\n"
                                      "+10 capture again\n";

// The item names of the master table (column 2 of data/master/items.csv) by id.
std::vector<std::string> ItemNames()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/master/items.csv");
    std::vector<std::string> names;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
    {
        std::stringstream cells(line);
        std::string id, category, name;
        std::getline(cells, id, ',');
        std::getline(cells, category, ',');
        std::getline(cells, name, ',');
        const size_t at = size_t(std::stoi(id));
        names.resize(std::max(names.size(), at + 1));
        names[at] = name;
    }
    return names;
}

// The items a loot line names ("<b>Ada</b> +3 × Money bag, 1 × Corane Ore"):
// pieces between ", ", a run of one item as its count and " × ", each name
// matched against the master table's names.
std::vector<std::string> LootNames(std::string text, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    static const std::regex kCounted(R"((\d+) × (.*))");
    while (!text.empty())
    {
        const size_t comma = text.find(", ");
        std::string piece = text.substr(0, comma);
        text = comma == std::string::npos ? std::string() : text.substr(comma + 2);
        int count = 1;
        if (std::smatch m; std::regex_match(piece, m, kCounted))
        {
            count = std::stoi(m[1]);
            piece = m[2];
        }
        if (std::find(names.begin(), names.end(), piece) == names.end())
            return {};
        out.insert(out.end(), size_t(count), piece);
    }
    return out;
}

TEST(BattleRun, FinishedLanesShowGaugeColoursBannersAndTheResultPanelATapOpensAndRunAgainPays)
{
    const std::string root = RunRoot("finish");
    const std::string shots = root + "/captures";
    const PlayerRun run =
        Player(root, gametest::BattleFinishSlots(), kFinishScript, shots, 1500, 100000, Draw::NamedCaptures);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    ASSERT_NE(run.Find("result", ": rest lane 0"), nullptr) << run.log;

    // The gauges: every shown gauge has the colour of its length, red up to
    // a quarter, yellow up to a half, green above (with this seed Di, HP
    // 100, first takes 4 or so: green; Bo, HP 60, 30: exactly half, yellow;
    // Cy, HP 200, 194: 0.03, red). A member at full HP shows no gauge; an enemy's gauge
    // never shows 0 in a colour of its own: it drops to nothing in the
    // colour it had and is hidden half a second (ten frames at speed 3)
    // later.
    const std::vector<DriverLine> views = run.Of("view");
    for (size_t i = 0; i < views.size(); ++i)
        for (const char* side : {" player ", " enemy "})
        {
            const DriverLine& l = views[i];
            const size_t at = l.text.find(side);
            ASSERT_NE(at, std::string::npos) << l.text;
            std::istringstream words(l.text.substr(at + std::strlen(side)));
            std::string band;
            double length = 0;
            words >> band;
            if (band == "off")
                continue;
            words >> length;
            if (std::string(side) == " enemy " && length == 0)
            {
                const std::string lane = l.text.substr(0, l.text.find(':') + 1);
                const auto next =
                    std::find_if(views.begin() + long(i) + 1, views.end(),
                                 [&](const DriverLine& v) { return v.text.compare(0, lane.size(), lane) == 0; });
                ASSERT_NE(next, views.end()) << l.text;
                EXPECT_NE(next->text.find(" enemy off "), std::string::npos) << next->text;
                EXPECT_LE(next->frame - l.frame, 12) << next->text;
                continue;
            }
            EXPECT_EQ(band, length <= 0.25 ? "red" : length <= 0.5 ? "yellow" : "green") << l.text;
        }
    // The first blow each of the three members takes, against the HP of
    // the save: the member's gauge shows what is left, in its band.
    std::set<std::string> bands;
    for (const auto& [lane, name, hp] : {std::tuple{1, "Di", 100}, std::tuple{2, "Cy", 200}, std::tuple{3, "Bo", 60}})
    {
        const std::string prefix = " lane " + std::to_string(lane) + ": <b>" + name + "</b> takes ";
        const DriverLine* hit = run.Find("trace", prefix);
        ASSERT_NE(hit, nullptr) << name;
        const int damage = std::stoi(hit->text.substr(prefix.size()));
        const double left = double(hp - damage) / hp;
        const std::string band = left <= 0.25 ? "red" : left <= 0.5 ? "yellow" : "green";
        bands.insert(band);
        const DriverLine* shown =
            run.Find("view", " lane " + std::to_string(lane) + ": player " + band + " " + Fixed2(left) + " enemy ");
        ASSERT_NE(shown, nullptr) << name << " takes " << damage;
        EXPECT_LE(shown->frame, hit->frame) << "the gauge moves with the damage's number";
    }
    EXPECT_EQ(bands, (std::set<std::string>{"green", "yellow", "red"}));
    // In the pictures of the lanes 40 ticks after the start key (Ada's
    // first enemy) and of the banners and their labels (taken a tick and 41
    // ticks after the driver first shows the banner): every gauge the driver
    // shows for a while around the picture (no change two ticks either side)
    // is drawn in its band's colour, over what the lanes and the yard draw.
    // The member's frame hangs 5 under the standing place (lane's middle 120
    // - 80 x lane, plus the stand line -20; x -278.59 at 1334 x 750 plus 90),
    // the enemy's 5 under the fought position (x -278.59 + 190); each 44 x 8.
    const std::map<std::string, bool (*)(int, int, int)> inks = {
        {"red", [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }},
        {"yellow", [](int r, int g, int b) { return r > 200 && g > 180 && b < 60; }},
        {"green", [](int r, int g, int b) { return r < 60 && g > 200 && b < 60; }}};
    const auto firstShown = [&](const std::string& prefix)
    {
        for (const DriverLine& l : views)
            if (l.text.compare(0, prefix.size(), prefix) == 0)
                return l.frame;
        return -1000;
    };
    const int defeatFrame = firstShown(" lane 2: player red 0.00 enemy green 1.00 banner defeat");
    const int clearedFrame = firstShown(" lane 0: player off enemy off banner cleared");
    const std::vector<DriverLine> results = run.Of("result");
    std::set<int> lanesSeen;
    int gaugesSeen = 0;
    for (const auto& [name, tick] :
         {std::pair{"lanes", 40}, std::pair{"defeat", defeatFrame + 1}, std::pair{"defeat-label", defeatFrame + 41},
          std::pair{"cleared", clearedFrame + 1}, std::pair{"cleared-label", clearedFrame + 41}})
    {
        // The result panel covers the middle lanes while it is open.
        const DriverLine* panel = nullptr;
        for (const DriverLine& l : results)
            if (l.frame <= tick + 2)
                panel = &l;
        if (panel != nullptr && panel->text != ": closed")
            continue;
        const Picture picture = Named(shots, name);
        for (int lane = 0; lane < 4; ++lane)
        {
            const std::string prefix = " lane " + std::to_string(lane) + ": ";
            const DriverLine* state = nullptr;
            bool settled = true;
            for (const DriverLine& l : views)
                if (l.text.compare(0, prefix.size(), prefix) == 0)
                {
                    if (l.frame <= tick)
                        state = &l;
                    if (l.frame >= tick - 2 && l.frame <= tick + 2)
                        settled = false;
                }
            if (state == nullptr || !settled)
                continue;
            for (const auto& [side, x] : {std::pair{" player ", -188.59}, std::pair{" enemy ", -88.59}})
            {
                std::istringstream words(state->text.substr(state->text.find(side) + std::strlen(side)));
                std::string band;
                double length = 0;
                words >> band >> length;
                if (band == "off" || length < 0.1)
                    continue;
                const double y = 120 - 80 * lane - 25;
                const int own = picture.Count(x - 22, y - 4, 44, 8, inks.at(band));
                EXPECT_GT(own, 20) << "tick " << tick << state->text << " (" << side << ")";
                for (const auto& [other, ink] : inks)
                {
                    if (other != band)
                    {
                        EXPECT_LT(picture.Count(x - 22, y - 4, 44, 8, ink), own) << "tick " << tick << state->text;
                    }
                }
                lanesSeen.insert(lane);
                ++gaugesSeen;
            }
        }
    }
    EXPECT_EQ(lanesSeen, (std::set<int>{0, 1, 2, 3})) << gaugesSeen << " gauges seen";
    // The banners: Cy's defeat shows the red banner, the label "Defeated..."
    // outlined in red's deep shade (half of it: 128, drawn about 126), the line of the trait that learns from a defeat
    // and the status of a knocked-out member (no longer that of a lane on its way, "On the way"); Ada's clear shows the
    // green banner, "Area cleared!" outlined in green's deep shade and the status "Result ready" (the lane says
    // "cleared" once), its slot's progress full.
    EXPECT_NE(run.Find("view",
                       " lane 2: player red 0.00 enemy green 1.00 banner defeat label \"Defeated...\" 0.50,0.00,0.00 "
                       "status \"Knocked out\" progress 1.0"),
              nullptr);
    EXPECT_NE(run.Find("trace", " lane 2: <b>Cy</b> learns from the defeat."), nullptr);
    EXPECT_NE(run.Find("view",
                       " lane 0: player off enemy off banner cleared label \"Area cleared!\" 0.00,0.50,0.00 status "
                       "\"Result ready\" progress 1.0"),
              nullptr);
    EXPECT_NE(run.Find("trace", " lane 0: Area cleared! @10"), nullptr);
    // In the picture: Cy's red banner (180 x 26, its middle 70 left of the
    // lane's and 40 below the centre: x -160 to 20), none on Ada's lane then
    // (120 above: a banner there would light over 8000 pixels; her red enemy
    // standing in the box lights a few hundred); the labels (220 x 30, 160
    // right of the middle: x 50 to 270) outlined in deep red and deep green once their
    // pulse is over.
    const auto reddish = [](int r, int g, int b) { return r > g + 80 && r > b + 80; };
    const Picture defeat = Named(shots, "defeat");
    EXPECT_GT(defeat.Count(-160, -53, 180, 26, reddish), 8000);
    EXPECT_LT(defeat.Count(-160, 107, 180, 26, reddish), 1500);
    EXPECT_GT(Named(shots, "defeat-label").Count(50, -55, 220, 30, Near(126, 0, 0)), 20);
    EXPECT_GT(Named(shots, "cleared-label").Count(50, 105, 220, 30, Near(0, 126, 0)), 20);
    // A finished lane shows its banner and its label side by side, each read
    // whole: the banner's opaque fill (green 0.1, 0.55, 0.2 is 26, 140, 51;
    // red 0.6, 0.1, 0.1 is 153, 26, 26) fills its box, x -160 to 20 and 13
    // either side of the lane's middle; the label's outline lies wholly
    // right of it (its text, centred at 160, about 130 wide for "Area
    // cleared!", 110 for "Defeated...", begins near 95 or 105), inside the
    // lane, below the status line (from 22 above the middle) and short of
    // the lane's right end. Cy's lane in the defeat's later picture; Ada's
    // and Bo's (defeated long before) in the clear's.
    const auto stateAt = [&](int lane, int tick)
    {
        const std::string prefix = " lane " + std::to_string(lane) + ": ";
        std::string state;
        for (const DriverLine& l : views)
            if (l.frame <= tick && l.text.compare(0, prefix.size(), prefix) == 0)
                state = l.text;
        return state;
    };
    const auto exact = [](int r0, int g0, int b0)
    {
        return [=](int r, int g, int b)
        { return std::abs(r - r0) <= 3 && std::abs(g - g0) <= 3 && std::abs(b - b0) <= 3; };
    };
    for (const auto& [name, tick, lane, shown, fill, outline] :
         {std::tuple{"defeat-label", defeatFrame + 41, 2, "banner defeat label \"Defeated...\" 0.50,0.00,0.00",
                     exact(153, 26, 26), Near(126, 0, 0)},
          std::tuple{"cleared-label", clearedFrame + 41, 0, "banner cleared label \"Area cleared!\" 0.00,0.50,0.00",
                     exact(26, 140, 51), Near(0, 126, 0)},
          std::tuple{"cleared-label", clearedFrame + 41, 3, "banner defeat label \"Defeated...\" 0.50,0.00,0.00",
                     exact(153, 26, 26), Near(126, 0, 0)}})
    {
        SCOPED_TRACE(std::string(name) + ", lane " + std::to_string(lane));
        ASSERT_NE(stateAt(lane, tick).find(shown), std::string::npos) << stateAt(lane, tick);
        const Picture shot = Named(shots, name);
        const double middle = 120 - 80 * lane;
        const Picture::Box banner = shot.Extent(-284, middle - 40, 568, 80, fill);
        const Picture::Box label = shot.Extent(-284, middle - 40, 568, 80, outline);
        EXPECT_NEAR(banner.left, -160, 1);
        EXPECT_NEAR(banner.right, 20, 1);
        EXPECT_NEAR(banner.bottom, middle - 13, 1);
        EXPECT_NEAR(banner.top, middle + 13, 1);
        // (the banner's word, white, takes a part of its box)
        EXPECT_GT(shot.Count(-160, middle - 13, 180, 26, fill), 180 * 26 * 4 * 8 / 10);
        ASSERT_LT(label.left, label.right) << "the label shows";
        EXPECT_GT(label.left, banner.right + 40);
        EXPECT_LT(label.right, 250);
        EXPECT_GT(label.bottom, middle - 20);
        EXPECT_LT(label.top, middle + 22);
    }
    // The horizon (tinted to 0.85) lies under the gathering points: in the
    // first picture Di's lane has a bush at position 3 (x -278.59 + 190 +
    // 128 = 39.4, its soles at the stand line, 20 below the lane's middle
    // 40): drawn over the horizon it keeps its outline's ink (26, 22, 36)
    // and its gold berries (236, 196, 76) exact, about 240 and 130 pixels
    // in the 30 x 25 box above its soles; under the horizon's tint half of
    // them lose it.
    const Picture lanes = Named(shots, "lanes");
    EXPECT_GT(lanes.Count(24.5, 20, 30, 25, exact(26, 22, 36)), 200);
    EXPECT_GT(lanes.Count(24.5, 20, 30, 25, exact(236, 196, 76)), 100);
    // Every lane of every picture of the finishing lanes shows something: a
    // running lane its stage, a lane whose result was taken (Cy's after the
    // panel's Close, Ada's after Run again) the wooden board under it with
    // the last run's lines, never the near-black of the view behind the
    // lanes. A lane is 568 x 80 units, 181760 pixels; less than a tenth of
    // them, 18176, may be that dark (each channel below 20; the stages'
    // darkest ground is above it).
    const auto black = [](int r, int g, int b) { return r < 20 && g < 20 && b < 20; };
    for (const char* name : {"lanes", "defeat", "defeat-label", "cleared", "cleared-label", "loot-shown", "again"})
    {
        const Picture shot = Named(shots, name);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_LT(shot.Count(-284, 80 - 80 * lane, 568, 80, black), 18176) << name << ", lane " << lane;
        // Beside the lanes (their ends at -284 and 284, the screen's at
        // -333.5 and 333.5) the view's dark covers what the stages draw on
        // past them: ink (26, 22, 36) tinted 0.15, 0.27, 0.14 is 4, 6, 5.
        // Each margin is 49.5 x 320 units, 99 x 640 = 63360 pixels; the
        // menu bar's arrow of the yard's HUD (over the right one) takes a
        // few hundred of them. (A tick after a banner shows, its label's
        // pulse starts five times its size, faint, over the lanes and
        // beside them.)
        if (std::string(name) == "defeat" || std::string(name) == "cleared")
            continue;
        // The HUD's speed panel stands in the left margin (screen pixels 24
        // to 88 across, 290 to 490 up: -42.5 to 57.5 units), drawn over
        // the view as the menu bar's arrow is: below it the margin's 99 x 235
        // pixels and above it 99 x 205 are the view's dark.
        EXPECT_GT(shot.Count(-333.5, -160, 49.5, 117.5, Near(4, 6, 5)) +
                      shot.Count(-333.5, 57.5, 49.5, 102.5, Near(4, 6, 5)),
                  99 * (235 + 205) * 95 / 100)
            << name << " beside x -333.5";
        EXPECT_GT(shot.Count(284.0, -160, 49.5, 320, Near(4, 6, 5)), 63360 * 95 / 100) << name << " beside x 284";
    }

    // The loot rows, from the four pictures of the loot check (the clock
    // stopped; every lane's loot icons drawn, hidden for two ticks, drawn
    // again). Lane k's rectangle is 568 x 80 with its middle 120 - 80 k
    // above the screen's; its icon n rests 16 n right of the lane's loot
    // anchor (-52, -28 from the middle), 24 x 24, in a row of up to 17, and
    // 268 / (count - 1) apart in a longer one: the row lies in the lane's
    // bottom 24 units from x -64 on, right of the foe's gauge (-110 to -66),
    // and Ada's 30 icons reach to -52 + 268 + 12 = 228, short of the stop
    // button (x 230); each of hers shows in its own column as wide as the
    // step (the next one covers the rest of it). Nothing is hidden in
    // another lane or outside the lanes.
    const std::string check = "battle driver: loot check icons hidden, icons";
    const size_t counted = run.log.find(check);
    ASSERT_NE(counted, std::string::npos) << run.log;
    std::istringstream perLane(run.log.substr(counted + check.size()));
    int lootIcons[4] = {};
    perLane >> lootIcons[0] >> lootIcons[1] >> lootIcons[2] >> lootIcons[3];
    ASSERT_GT(lootIcons[0], 12) << "Ada's cleared lane holds her run's loot";
    const Picture lootShown = Named(shots, "loot-shown"), lootHidden = Named(shots, "loot-hidden"),
                  lootStillHidden = Named(shots, "loot-still-hidden"), lootAgain = Named(shots, "loot-again");
    const auto hidden = [&](double x, double y, double w, double h)
    { return Hidden(lootShown, lootHidden, lootStillHidden, lootAgain, x, y, w, h); };
    int inLanes = 0;
    for (int lane = 0; lane < 4; ++lane)
    {
        SCOPED_TRACE("lane " + std::to_string(lane) + ", " + std::to_string(lootIcons[lane]) + " icons");
        const double bottom = 120 - 80 * lane - 40;
        const int own = hidden(-284, bottom, 568, 80);
        inLanes += own;
        if (lootIcons[lane] == 0)
        {
            EXPECT_EQ(own, 0);
            continue;
        }
        EXPECT_GT(own, 0);
        EXPECT_EQ(hidden(-64, bottom, 348, 24), own) << "the row's band holds them all";
        const double step = lootIcons[lane] > 17 ? 268.0 / (lootIcons[lane] - 1) : 16.0;
        // (An icon of a lane still running may be on its way in from 100
        // right of its place; Ada's have come to rest.)
        for (int n = 0; lane == 0 && n < lootIcons[lane]; ++n)
            EXPECT_GT(hidden(-52 + step * n - 8, bottom, step, 24), 50) << "icon " << n;
        // The lowest lane's icons show whole, down to the lane's foot: the
        // yard's log box (screen pixels 4 to 54 from the bottom, design y
        // -185.5 to -160.5) ends below the lane (-160). Their bottom ten
        // units (-160 to -150) hold every icon's foot; Bo's lane is over,
        // so her icons have come to rest.
        for (int n = 0; lane == 3 && n < lootIcons[lane]; ++n)
            EXPECT_GT(hidden(-52 + step * n - 8, bottom, step, 10), 40) << "icon " << n << "'s foot";
    }
    EXPECT_GT(lootIcons[3], 0) << "Bo's lane holds loot";
    // The top lane's message line (design y 142..158, from x -240 on, its
    // letters about 146 to 156) reads whole: the HUD's money box (screen
    // pixels 24..323 across, design x -321.5..-172) ends 56 pixels below the
    // screen's top, design y 159.5, above it. Light text pixels where the
    // line's letters lie under it.
    const auto light = [](int r, int g, int b) { return r > 200 && g > 190 && b > 120; };
    EXPECT_GT(lootShown.Count(-240, 146, 68, 12, light), 20) << "lane 0's message by the money box";
    EXPECT_EQ(hidden(-334, -188, 668, 376), inLanes) << "nothing outside the lanes";

    // A tap on a finished lane's stop button opens the result panel with
    // that lane's member; before it the panel stays closed.
    const DriverLine* cy = run.Find("result", ": open lane 2 member 3 name \"Cy\"");
    ASSERT_NE(cy, nullptr);
    EXPECT_GT(cy->frame, run.Find("view", " lane 2: player red 0.00 enemy green 1.00 banner defeat")->frame + 20);
    // Cy's result, by hand: the defeat taught 10 points (trait 266, no enemy
    // beaten), the axe in the guard place gives stat 2 its bonus 3 squared:
    // 90 experience. Level 100 needs (int)(100 x 100 / 200 + 0.5) = 50: one
    // level up, green, "+1" and its mark, 40 left of the (int)(101 x 101 /
    // 200 + 0.5) = 51 of level 101: 0.784. The other stats gain nothing from
    // 0. The defeat keeps no loot on a level-1 slot: "No loot".
    EXPECT_NE(run.Find("result", ": rest lane 2 member 3 name \"Cy\" levels 200/white 40/white 101/green 40/white "
                                 "40/white 40/white plus - - +1 - - - ups 0 0 1 0 0 0 fills 0.000 0.000 0.784 0.000 "
                                 "0.000 0.000 loot \"No loot\" icons stock"),
              nullptr);
    // In the picture: gauge 2 (120 units from x -80, at y 46) lit from its
    // left end to 0.784 of it, gauge 0 (at y 84) not lit.
    const Picture cyResult = Named(shots, "result-cy");
    const auto fill = [](int, int g, int) { return g > 100; };
    EXPECT_NEAR(LitTo(cyResult, -80, 42, 120, 8, fill), 0.784, 0.03);
    EXPECT_LT(cyResult.Count(-80, 80, 120, 8, fill), 20);

    // Cy's lane after its result is closed is an empty lane: no banner, no
    // result label, no status, no stop button and no member on its stage.
    // In the picture (lane 2's middle 40 below the centre): none of the
    // label's red outline right of the banner's place, none of the stop
    // button's gold face (x 230 to 280, 28 below the middle), none of the
    // figure's outline ink where Cy stood (x -188.6, her soles 20 below the
    // middle).
    const DriverLine* emptied = run.Find("view", " lane 2: player off enemy off banner none label off status \"\"");
    ASSERT_NE(emptied, nullptr);
    EXPECT_GT(emptied->frame, cy->frame);
    const Picture cyClosed = Named(shots, "cy-closed");
    EXPECT_EQ(cyClosed.Count(50, -55, 220, 30, Near(126, 0, 0)), 0);
    EXPECT_LT(cyClosed.Count(230, -77, 50, 18, [](int r, int g, int b) { return r > 200 && g > 150 && b < 110; }), 10);
    EXPECT_LT(cyClosed.Count(-202.6, -62, 28, 34, Ink), 10);
    // The same boxes on the finished lane before the tap: all three show.
    const Picture defeatLabel = Named(shots, "defeat-label");
    EXPECT_GT(defeatLabel.Count(230, -77, 50, 18, [](int r, int g, int b) { return r > 200 && g > 150 && b < 110; }),
              100);
    EXPECT_GT(defeatLabel.Count(-202.6, -62, 28, 34, Ink), 30);

    // Ada's result after the tap on her cleared lane, by hand: stat 1 is
    // held by her learned 351 (gauge 0); her blade and axe boost only stat 1,
    // so the others keep their experience: HP level 300 needs (int)(300 x
    // 300 / 1000 + 0.5) / 5 = 18, 9 of it is 0.5; the others at level 60
    // need (int)(60 x 60 / 200 + 0.5) = 18: 9, 0, 12 and 3 are 0.5, 0,
    // 0.667 and 0.167. The cleared lane keeps all its loot: "Loot".
    const DriverLine* ada = run.Find("result", ": rest lane 0 member 1 name \"Ada\"");
    ASSERT_NE(ada, nullptr);
    EXPECT_NE(ada->text.find("levels 300/white 60/white 60/white 60/white 60/white 60/white plus - - - - - - ups 0 0 0 "
                             "0 0 0 fills 0.500 0.000 0.500 0.000 0.667 0.167 loot \"Loot\" icons "),
              std::string::npos)
        << ada->text;
    // The loot grid holds every item the lane's loot lines named, in order,
    // twelve to a row from (-145, -50), 26 apart, rows 26 apart; each item's
    // stock is the number of its icons (the save had none of them). A money
    // bag (kind 112, every drop of the guided foe of Ada's first area) is
    // named by its line but takes no place in the grid and no stock: the
    // result pays for it.
    const std::vector<std::string> names = ItemNames();
    std::vector<std::string> announced;
    std::string previous;
    for (const DriverLine& l : run.Of("trace"))
    {
        static const std::regex kLane(R"( lane 0: (.*) @\d+ finished .*)");
        static const std::regex kLoot(R"(<b>Ada</b> \+(.+))");
        std::smatch m, loot;
        if (l.frame >= ada->frame || !std::regex_match(l.text, m, kLane))
            continue;
        // A line is printed again when only the position moves on.
        const std::string message = m[1];
        if (message != previous && std::regex_match(message, loot, kLoot))
        {
            const std::vector<std::string> items = LootNames(loot[1], names);
            announced.insert(announced.end(), items.begin(), items.end());
        }
        previous = message;
    }
    std::vector<std::string> grid;
    std::copy_if(announced.begin(), announced.end(), std::back_inserter(grid),
                 [&](const std::string& name) { return name != names[112]; });
    const long bags = long(announced.size() - grid.size());
    ASSERT_GT(grid.size(), 12u) << "the grid has a second row";
    std::istringstream icons(ada->text.substr(ada->text.find(" icons ") + 7));
    std::map<int, int> counts;
    for (size_t k = 0; k < grid.size(); ++k)
    {
        std::string icon;
        icons >> icon;
        int id = -1, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(icon.c_str(), "%d@%d,%d", &id, &x, &y), 3) << icon;
        ASSERT_GE(id, 0);
        EXPECT_EQ(names[size_t(id)], grid[k]) << "icon " << k;
        EXPECT_EQ(x, 26 * int(k % 12) - 145) << "icon " << k;
        EXPECT_EQ(y, -26 * int(k / 12) - 50) << "icon " << k;
        ++counts[id];
    }
    std::string word;
    icons >> word;
    EXPECT_EQ(word, "stock") << "no more icons";
    for (const auto& [id, n] : counts)
        EXPECT_NE(ada->text.find(" " + std::to_string(id) + "=" + std::to_string(n)), std::string::npos) << id;
    EXPECT_EQ(ada->text.find(" 112="), std::string::npos) << "no bag in stock";
    // In the picture: an icon in every place of the grid (the panel's back
    // shows through less than half of a cell's middle), the third row's
    // too, which lies above the buttons.
    const Picture adaResult = Named(shots, "result-ada");
    const auto cell = [&](size_t k)
    { return adaResult.Count(26.0 * double(k % 12) - 145 - 5, -26.0 * double(k / 12) - 50 - 5, 10, 10, PanelBack); };
    for (size_t k = 0; k < grid.size(); ++k)
        EXPECT_LT(cell(k), 200) << "icon " << k;

    // Run again, by hand: the fee is a fifth of Ada's five stat levels, 300
    // / 5 = 60 (no discount in the save): 5000 becomes 4940, and the result
    // paid her bags before it, one draw of 10000 to 99999 for each. The end
    // of the run used up her loaded 738, and the chosen 745 is loaded again
    // from the stock (2 becomes 1). The panel closes and the lane's banner
    // goes.
    const std::vector<DriverLine> money = run.Of("money");
    ASSERT_FALSE(money.empty());
    EXPECT_EQ(money.front().text.substr(0, 38), ": money 5000 lane 0 738/745 stock 2 la");
    const std::string last = money.back().text;
    ASSERT_EQ(last.compare(0, 8, ": money "), 0) << last;
    const long paid = std::strtol(last.c_str() + 8, nullptr, 10) - 4940;
    if (bags == 0)
        EXPECT_EQ(paid, 0) << last;
    else
    {
        EXPECT_EQ(paid % bags, 0) << last << ", " << bags << " bags";
        EXPECT_GE(paid / bags, 10000) << last;
        EXPECT_LE(paid / bags, 99999) << last;
    }
    EXPECT_NE(last.find(" lane 0 745/745 stock 1 la"), std::string::npos) << last;
    EXPECT_GT(money.back().frame, ada->frame);
    EXPECT_EQ(run.Of("result").back().text, ": closed");
    // The lane ends its run before the next starts: its banner and its
    // result label go together.
    const auto after = std::find_if(views.begin(), views.end(),
                                    [&](const DriverLine& l)
                                    {
                                        return l.frame > ada->frame && l.text.rfind(" lane 0: ", 0) == 0 &&
                                               l.text.find(" banner none ") != std::string::npos;
                                    });
    ASSERT_NE(after, views.end());
    EXPECT_NE(after->text.find(" lane 0: player off enemy off banner none label off"), std::string::npos)
        << after->text;
    // The panel is closed: the middle of the view holds less than half the
    // panel colour it held while the panel showed Ada's result (what lies
    // under the panel there is the lanes' own wood and the yard beside it).
    const int open = adaResult.Count(-160, -120, 320, 240, PanelBack);
    const int closed = Named(shots, "again").Count(-160, -120, 320, 240, PanelBack);
    EXPECT_LT(closed, open / 2) << "the panel is closed: " << closed << " against " << open << " open";
    if (!HasFailure())
        fs::remove_all(root);
}
} // namespace

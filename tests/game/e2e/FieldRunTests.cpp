// The workshop field and the entry list through the player, on the game's
// test bundle (data/GameProbeBundle.json): its probe (tests/scripts/GameProbe.h)
// goes straight to the game scene on a save written by savegen and prints the
// changes of the values looked at here, with its frame and the game time.
//
// The save: story step 50, the first column of every category and the
// storehouse at level 1, the plot of column 1 at level 2; member Brin (2)
// at the plot of column 0 with the plot's stat (4) at level 30, member Cato
// (47, a figure beyond the first six) at the forge; the plot's queue holds kind 1 (Corane Ore, job base 26 s),
// and the permanent upgrade of job lengths is at step 3. So the job lasts
// 26 x 0.5 = 13 s before the speed bonus, 13 / (1 + 30 / 100) = 10 s after
// it; it gives 1 x (26 / 5) = 5 growth points, and level 30 needs
// trunc(30 x 30 / 200 + 0.5) = 5: level 31 with 0 points left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;

std::string Slots(int storyStep)
{
    return R"({"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": )" + std::to_string(storyStep) +
           R"(, "money": 500,
  "ints": {"intsB": {"1": 3}},
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 47, 0, 0, 0, 0, 0], "1": [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state11": {"0": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "47": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]})";
}

std::string IntPreference(const std::string& key, int value)
{
    return "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(value) + "</integer>\n";
}
std::string TextPreference(const std::string& key, const std::string& value)
{
    return "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
}
std::string DragSwitch(int on)
{
    return IntPreference("field_drag", on);
}

// One line of the probe: "probe FRAME (TIME s): NAME = VALUE".
struct ProbeLine
{
    int frame;
    double time;
    std::string name, value;
};

struct FieldRun
{
    int exitCode = -1;
    std::string log;
    std::vector<ProbeLine> probe;
    std::string captures;

    // The lines about one name, in order.
    std::vector<ProbeLine> Of(const std::string& name) const
    {
        std::vector<ProbeLine> out;
        for (const ProbeLine& p : probe)
            if (p.name == name)
                out.push_back(p);
        return out;
    }
};

FieldRun RunField(const std::string& root, const std::string& slots, int frames, const std::string& script,
                  int captureEvery, const std::string& preferences = "")
{
    FieldRun run;
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    if (!preferences.empty())
    {
        // The player's preferences file, with the entries given (plist XML).
        fs::create_directories(root + "/home/Library/Preferences");
        std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << preferences << "</dict>\n</plist>\n";
    }
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    std::ofstream(root + "/slots.json") << slots;
    EXPECT_EQ(std::system(
                  ("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json' '" + container + "'").c_str()),
              0);
    // A copy of its own: the game writes its master-data cache into the bundle.
    fs::copy(ORVEX_GAME_PROBE_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    std::ofstream(root + "/input.txt") << script;
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + root +
                                "/bundle' --home='" + root + "/home' --frames=" + std::to_string(frames) +
                                " --capture='" + root + "/captures' --capture-every=" + std::to_string(captureEvery) +
                                " --script='" + root + "/input.txt' > '" + root + "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(root + "/log.txt");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::regex line(R"(probe (\d+) \(([0-9.]+) s\): (.+?) = (.*))");
    std::istringstream lines(run.log);
    for (std::string l; std::getline(lines, l);)
        if (std::smatch m; std::regex_match(l, m, line))
            run.probe.push_back({std::stoi(m[1]), std::stod(m[2]), m[3], m[4]});
    run.captures = root + "/captures";
    return run;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const // from the bottom left
    {
        return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    }
};

Picture Capture(const std::string& path)
{
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(path, &p.width, &p.height, &p.rgba)) << path;
    return p;
}

// Pixels of the box (screen pixels from the bottom left) that differ between
// two pictures by more than 40 in a channel.
int Changed(const Picture& a, const Picture& b, int x0, int y0, int w, int h)
{
    if (a.width != b.width || a.height != b.height || a.rgba.empty())
        return -1;
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
        {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            n += std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
        }
    return n;
}

// Touches in view points (half the screen pixels, from the top left). A
// two-finger tap is the right mouse button through the touch emulation.
constexpr const char* kInputs = "5 key press 3\n"           // speed 3
                                "10 touch down 0 644 266\n" // the collapse button (1289, 217)
                                "12 touch up 0 644 266\n"
                                "14 key press h\n"          // the probe lets the job icons glow red
                                "60 key press o\n"          // the probe opens windows 1 and 4
                                "64 touch down 0 644 266\n" // the collapse button again
                                "66 touch up 0 644 266\n"
                                "70 touch down 0 330 330\n" // a two-finger tap on the grass
                                "70 touch down 1 340 330\n"
                                "72 touch up 0 330 330\n"
                                "72 touch up 1 340 330\n"
                                "80 touch down 0 330 330\n" // and a second one
                                "80 touch down 1 340 330\n"
                                "82 touch up 0 330 330\n"
                                "82 touch up 1 340 330\n";

// Speed 3, a job that runs and finishes, the window stack's back action and
// the menu bar's collapse button, in one start of the player.
TEST(FieldRun, AJobFinishesAtTheChosenSpeedAndBackAndCollapseAnswer)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-field-run-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, Slots(50), 130, kInputs, 5);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("work slot "), std::string::npos) << run.log;

    // Key 3 sets the time scale in the frame it goes down.
    const auto scale = run.Of("time scale");
    ASSERT_EQ(scale.size(), 2u) << run.log;
    EXPECT_EQ(scale[0].value, "1.0");
    EXPECT_EQ(scale[1].value, "3.0");
    EXPECT_LE(scale[1].frame, 10);

    // The job starts with the scene and ends about 4.2 s of game time later:
    // its kind's 10 s at this bench's half, 5 s, shortened by Brin's stat of
    // 20 to 5 / (1 + 20 / 100) = 4.17 s; at speed 3 (0.1 s a frame) that is
    // about 42 frames, and a few more for the first frames at speed 1.
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 2u) << run.log;
    EXPECT_EQ(busy[0].value, "yes");
    EXPECT_EQ(busy[1].value, "no");
    // (a frame of 0.1 s at most before the end is seen)
    EXPECT_NEAR(busy[1].time - busy[0].time, 4.3, 0.2);
    EXPECT_GE(busy[1].frame - busy[0].frame, 42);
    EXPECT_LE(busy[1].frame - busy[0].frame, 52);
    // The column-1 plot has no worker and stays idle.
    for (const ProbeLine& p : run.Of("slot 0/1 busy"))
        EXPECT_EQ(p.value, "no");

    // The stock of kind 1 goes up by the yield, the log line names the
    // member, the count and the kind, and the plot's stat gains the job's
    // 10 s / 5 = 2 points: at level 20 a level costs trunc(20 x 20 / 200 +
    // 0.5) = 2 points, so the level grows to 21 and no point is left over.
    const auto stock = run.Of("stock 1");
    ASSERT_EQ(stock.size(), 1u) << run.log;
    EXPECT_EQ(stock[0].frame, busy[1].frame);
    const int count = std::stoi(stock[0].value);
    EXPECT_GE(count, 1);
    const auto log = run.Of("log");
    ASSERT_EQ(log.size(), 2u) << run.log;
    EXPECT_EQ(log[0].value, "The workshop opens its doors.");
    EXPECT_EQ(log[1].value.rfind("Brin", 0), 0u) << log[1].value;
    EXPECT_NE(log[1].value.find(std::to_string(count)), std::string::npos) << log[1].value;
    EXPECT_NE(log[1].value.find(" made "), std::string::npos) << log[1].value;
    // The job's kind comes first; a rare by-product may follow it (" and 1
    // × Dunyx Ore.").
    EXPECT_NE(log[1].value.find(" × Corane Ore"), std::string::npos) << log[1].value;
    EXPECT_EQ(log[1].value.back(), '.') << log[1].value;
    const auto level = run.Of("member 2 cell 9");
    ASSERT_EQ(level.size(), 2u) << run.log;
    EXPECT_EQ(level[0].value, "20");
    EXPECT_EQ(level[1].value, "21");
    EXPECT_EQ(run.Of("member 2 cell 10").size(), 1u) << "0 points before and after";

    // Back: windows 1 and 4 open, the first two-finger tap closes 1, the
    // second 4.
    const auto w1 = run.Of("window 1"), w4 = run.Of("window 4");
    ASSERT_EQ(w1.size(), 3u) << run.log;
    ASSERT_EQ(w4.size(), 3u) << run.log;
    EXPECT_EQ(w1[1].value, "open");
    EXPECT_EQ(w4[1].value, "open");
    EXPECT_EQ(w1[2].value, "closed");
    EXPECT_EQ(w4[2].value, "closed");
    EXPECT_LT(w1[2].frame, w4[2].frame);
    EXPECT_LT(w4[2].frame, w1[2].frame + 15);
    for (int i : {0, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(run.Of("window " + std::to_string(i)).size(), 1u) << i;

    // The collapse button folds the menu bar's buttons away and brings them
    // back: at frame 31 the light faces (216, 204, 165) of the seven 62 x 62
    // buttons, from (822, 98), are gone, at frame 111 they are back.
    const auto collapsed = run.Of("menu collapsed");
    ASSERT_EQ(collapsed.size(), 3u) << run.log;
    EXPECT_EQ(collapsed[1].value, "yes");
    EXPECT_EQ(collapsed[2].value, "no");
    auto faces = [](const Picture& p)
    {
        int n = 0;
        for (int y = 98; y < 160; ++y)
            for (int x = 822; x < 1312; ++x)
            {
                const uint8_t* c = p.At(x, y);
                n += std::abs(c[0] - 216) < 12 && std::abs(c[1] - 204) < 12 && std::abs(c[2] - 165) < 12;
            }
        return n;
    };

    // Half-way through the job the bar over the plot (40 x 16 design pixels
    // about design (-150, 116), screen (327..407, 599..616)) is green over
    // about half its width: it fills from its left end.
    // (The job runs from frame 2 to about frame 50, 0.1 s a frame from frame
    // 5 on: frame 31 is about 2.5 s of its 4.2 s.)
    const Picture middle = Capture(run.captures + "/frame-000031.png");
    auto green = [&](int x0, int w)
    {
        int n = 0;
        for (int y = 599; y < 617; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const uint8_t* p = middle.At(x, y);
                n += p[0] < 24 && p[1] > 100 && p[2] < 24;
            }
        return n;
    };
    EXPECT_GT(green(327, 80), 350);
    EXPECT_LT(green(327, 80), 800);
    EXPECT_GT(green(327, 14), 14 * 6) << "the bar's left end is green";
    EXPECT_EQ(green(393, 14), 0) << "its right end is not reached yet";

    // The floating icon stands over the plot just after the job: the box
    // above the plot's marker, at design (-150, 150), screen (367, 675),
    // changed from the picture in the middle of the job.
    const Picture justAfter = Capture(run.captures + "/frame-000056.png");
    EXPECT_GT(Changed(middle, justAfter, 340, 655, 60, 60), 150);
    const Picture after = Capture(run.captures + "/frame-000111.png");
    EXPECT_EQ(faces(middle), 0);
    // The plot's job icon (24 x 24 design pixels about design (-150, 92),
    // screen (343..391, 535..583)) glows red once the probe switches its
    // highlight on, and not before.
    const Picture plain = Capture(run.captures + "/frame-000011.png");
    auto red = [](const Picture& p)
    {
        int n = 0;
        for (int y = 535; y < 583; ++y)
            for (int x = 343; x < 391; ++x)
            {
                const uint8_t* c = p.At(x, y);
                n += c[0] > c[1] + 80 && c[0] > c[2] + 80;
            }
        return n;
    };
    EXPECT_EQ(red(plain), 0);
    EXPECT_GT(red(middle), 250);
    // A second (of game time) after the job the level-up pop-up names the
    // plot's stat and the level gained in pale gold (255, 247, 209) over the
    // plot.
    const Picture popup = Capture(run.captures + "/frame-000061.png");
    int gold = 0;
    for (int y = 650; y < 696; ++y)
        for (int x = 320; x < 416; ++x)
        {
            const uint8_t* c = popup.At(x, y);
            gold += std::abs(c[0] - 255) < 12 && std::abs(c[1] - 247) < 12 && std::abs(c[2] - 209) < 12;
        }
    EXPECT_GT(gold, 40);
    EXPECT_GT(faces(after), 7 * 50 * 50);
    // Back closed both windows: the middle of the screen shows the yard again.
    EXPECT_EQ(Changed(middle, after, 560, 300, 200, 100), 0);
    fs::remove_all(root);
}

// A job at speed 1 on a worker whose trained stat is at level 0 (no speed
// bonus): Brin at the plot of column 0 with the plot's stat (4) at 0 and
// trait 518 learned. Kind 1's base of 26 s × 0.8 (the trait) = 20 s, × 0.5
// (the permanent upgrade at step 3) = 10 s: 300 frames of 1/30 s, 600 ticks
// of the 60 Hz display link. It yields 1 (level 0: no extra chance) and
// 1 x (26 / 5) = 5 growth points; levels 0 to 4 cost 1 point each
// (trunc(l x l / 200 + 0.5) is below 1), so the stat ends at level 5 with 0
// points.
std::string LevelZeroSlots()
{
    return R"({"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": 50, "money": 500,
  "ints": {"intsB": {"1": 3}},
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 47, 0, 0, 0, 0, 0], "1": [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state11": {"0": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 518, 0, 0, 0, 0, 0, 0],
                "47": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]})";
}

TEST(FieldRun, AFourSecondJobAtSpeedOneFillsItsBarFromTheLeftAndEndsAfterTwoHundredFortyTicks)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-speed1-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, LevelZeroSlots(), 340, "", 5);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const auto scale = run.Of("time scale");
    ASSERT_EQ(scale.size(), 1u) << run.log;
    EXPECT_EQ(scale[0].value, "1.0");

    // The job ends 4 s of game time (its kind's 10 s at this bench's 0.4:
    // 240 ticks of the 60 Hz link, 120 frames) after it starts. Its progress
    // sums the frame times, so the sum reaches 1 in the 120th or 121st frame
    // and the end is seen in the frame after: from 4.0 s to 4.1 s, 120 to
    // 124 frames (the first frames after loading are shorter).
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 2u) << run.log;
    EXPECT_EQ(busy[0].value, "yes");
    EXPECT_EQ(busy[1].value, "no");
    EXPECT_GE(busy[1].frame - busy[0].frame, 120);
    EXPECT_LE(busy[1].frame - busy[0].frame, 124);
    EXPECT_GE(busy[1].time - busy[0].time, 4.0);
    EXPECT_LE(busy[1].time - busy[0].time, 4.1);

    // Stock one up, the stat's level and points, the log line: the member's
    // name, text 86, the count, text 88 and the kind's name. The job's
    // 10 s / 5 = 2 points each buy a level at levels 0 and 1 (a level costs
    // at least one point), so the level goes 0 -> 2 and the points stay 0.
    const auto stock = run.Of("stock 1");
    ASSERT_EQ(stock.size(), 1u) << run.log;
    EXPECT_EQ(stock[0].value, "1");
    EXPECT_EQ(stock[0].frame, busy[1].frame);
    const auto level = run.Of("member 2 cell 9");
    ASSERT_EQ(level.size(), 2u) << run.log;
    EXPECT_EQ(level[0].value, "0");
    EXPECT_EQ(level[1].value, "2");
    const auto points = run.Of("member 2 cell 10");
    ASSERT_EQ(points.size(), 1u) << "0 points before and after";
    EXPECT_EQ(points[0].value, "0");
    const auto log = run.Of("log");
    ASSERT_EQ(log.size(), 2u) << run.log;
    EXPECT_EQ(log[1].value, "Brin made 1 × Corane Ore.");

    // At tick 120 of the job (frame 60 after its start) the bar over the
    // plot, screen (327..407, 599..616), is green on its left half and not
    // on its right half (a margin of 3 pixels about the middle, 367).
    // (Captures every 5th frame from frame 1: the nearest is at most 2
    // frames, under a pixel of the bar, away.)
    auto nearest = [&](int frame)
    {
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06d.png", 1 + (frame - 1 + 2) / 5 * 5);
        return Capture(run.captures + name);
    };
    const Picture half = nearest(busy[0].frame + 60);
    // Columns of the bar with green in them: all of the left half, none of
    // the right.
    auto greenColumns = [&](int x0, int w)
    {
        int n = 0;
        for (int x = x0; x < x0 + w; ++x)
        {
            bool green = false;
            for (int y = 599; y < 617; ++y)
            {
                const uint8_t* p = half.At(x, y);
                green |= p[0] < 24 && p[1] > 100 && p[2] < 24;
            }
            n += green;
        }
        return n;
    };
    EXPECT_EQ(greenColumns(330, 34), 34) << "the left half";
    EXPECT_EQ(greenColumns(370, 34), 0) << "the right half";
    // Just after the end the floating icon stands over the plot (24 x 24
    // design pixels about design (-150, 150): screen (343..391, 651..699),
    // above the bar's rows), where the picture at the middle showed none.
    const Picture after = nearest(busy[1].frame + 5);
    EXPECT_GT(Changed(half, after, 343, 668, 48, 30), 150);
    fs::remove_all(root);
}

// Until story step 50 the guided start takes no shortcut: key 3 leaves the
// speed at 1, and the right button closes no window.
TEST(FieldRun, TheGuidedStartTakesNoShortcut)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-guided-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, Slots(49), 90, kInputs, 90);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto scale = run.Of("time scale");
    ASSERT_EQ(scale.size(), 1u) << run.log;
    EXPECT_EQ(scale[0].value, "1.0");
    const auto w1 = run.Of("window 1");
    ASSERT_EQ(w1.size(), 2u) << run.log;
    EXPECT_EQ(w1[1].value, "open");
    // At speed 1 the job is still running at frame 90.
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 1u) << run.log;
    EXPECT_EQ(busy[0].value, "yes");
    fs::remove_all(root);
}
// A two-finger hold (the right mouse button) lifts Cato from the forge,
// carries him over the empty plot of column 1 and lets him go: he stands at
// its work spot and the facility cells say so; then Brin is carried from the
// busy plot of column 0 onto Cato, and the two change places, the job of
// column 0 starting again under Cato. The pointer holds the carried worker
// 50 screen pixels below it.
constexpr const char* kDrags = "10 touch down 0 211 170\n" // Cato at the forge, screen (423, 411)
                               "10 touch down 1 213 170\n"
                               "14 touch move 0 240 120\n"
                               "14 touch move 1 242 120\n"
                               "18 touch move 0 271 73\n" // over the plot of column 1, design (-62, 115)
                               "18 touch move 1 273 73\n"
                               "24 touch up 0 271 73\n"
                               "24 touch up 1 273 73\n"
                               "40 touch down 0 211 104\n" // Brin at the plot of column 0, screen (423, 543)
                               "40 touch down 1 213 104\n"
                               "44 touch move 0 230 90\n"
                               "44 touch move 1 232 90\n"
                               "48 touch move 0 271 73\n" // over Cato's plot
                               "48 touch move 1 273 73\n"
                               "54 touch up 0 271 73\n"
                               "54 touch up 1 273 73\n";

TEST(FieldRun, AWorkerCarriedToAnotherWorkshopMovesOrChangesPlaces)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-field-drag-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, Slots(50), 70, kDrags, 35, DragSwitch(1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    // The first drop: Cato (47) leaves the forge of column 0 (row 0, cell 7)
    // for the plot of column 1 (row 1, cell 6).
    const auto forge = run.Of("facility 0 cell 7"), plot1 = run.Of("facility 1 cell 6"),
               plot0 = run.Of("facility 0 cell 6");
    ASSERT_GE(forge.size(), 2u) << run.log;
    EXPECT_EQ(forge[0].value, "47");
    EXPECT_EQ(forge[1].value, "0");
    ASSERT_EQ(plot1.size(), 3u) << run.log;
    EXPECT_EQ(plot1[1].value, "47");
    EXPECT_LT(plot1[1].frame, 35);
    // The second: Brin (2) and Cato change places.
    EXPECT_EQ(plot1[2].value, "2");
    ASSERT_EQ(plot0.size(), 2u) << run.log;
    EXPECT_EQ(plot0[0].value, "2");
    EXPECT_EQ(plot0[1].value, "47");
    // Brin's job stops when he is lifted and starts again under Cato.
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 3u) << run.log;
    EXPECT_EQ(busy[1].value, "no");
    EXPECT_EQ(busy[2].value, "yes");
    EXPECT_GE(busy[1].frame, 40);
    // The capture after the first drop shows a figure at the work spot of
    // the plot of column 1 (design (-42..-18, 68..100)) and none left at the
    // forge's (design (-134..-110, 2..34)), against the first picture.
    const Picture before = Capture(run.captures + "/frame-000001.png");
    const Picture moved = Capture(run.captures + "/frame-000036.png");
    EXPECT_GT(Changed(before, moved, 583, 511, 48, 64), 200);
    EXPECT_GT(Changed(before, moved, 399, 379, 48, 64), 200);
    fs::remove_all(root);
}

// Over a dispatch workshop that is out on a run the carried worker goes
// home: the save also has Dana (5) at the expedition gate of column 0
// (design (212, 72)), which the probe's key "d" marks out on a run, as a
// dispatch from its menu does (DispatchRunTests.cpp runs a real one). Cato
// is carried from the forge onto it and let go: he stands at the forge
// again, both facility cells keep their workers and the gate stays busy.
std::string BusyGateSlots()
{
    return R"({"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": 50, "money": 500,
  "ints": {"intsB": {"1": 3}},
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 47, 0, 0, 5, 0, 0], "1": [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state11": {"0": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "5": ["Dana", 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0],
                "47": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]})";
}
constexpr const char* kDragToGate = "4 key press d\n"
                                    "10 touch down 0 211 170\n" // Cato at the forge, screen (423, 411)
                                    "10 touch down 1 213 170\n"
                                    "14 touch move 0 380 120\n"
                                    "14 touch move 1 382 120\n"
                                    "18 touch move 0 545 73\n" // over the gate, design (212, 115)
                                    "18 touch move 1 547 73\n"
                                    "24 touch up 0 545 73\n"
                                    "24 touch up 1 547 73\n";

TEST(FieldRun, AWorkerLetGoOverABusyDispatchWorkshopGoesHome)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-field-gate-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, BusyGateSlots(), 40, kDragToGate, 39, DragSwitch(1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const auto gate = run.Of("gate 0 busy");
    ASSERT_EQ(gate.size(), 2u) << run.log;
    EXPECT_EQ(gate[0].value, "no");
    EXPECT_EQ(gate[1].value, "yes");
    EXPECT_LT(gate[1].frame, 10) << "out before the drag";
    const auto forge = run.Of("facility 0 cell 7"), gateCell = run.Of("facility 0 cell 10");
    ASSERT_EQ(forge.size(), 1u) << run.log;
    EXPECT_EQ(forge[0].value, "47");
    ASSERT_EQ(gateCell.size(), 1u) << run.log;
    EXPECT_EQ(gateCell[0].value, "5");
    // The capture shows Cato at the forge's stand point again (design
    // (-134..-110, 2..34)): a figure's dark outline (26, 22, 36) there, as in
    // the first picture (he works on, so his frames differ).
    const Picture before = Capture(run.captures + "/frame-000001.png");
    const Picture after = Capture(run.captures + "/frame-000040.png");
    auto outline = [](const Picture& p)
    {
        int n = 0;
        for (int y = 379; y < 379 + 64; ++y)
            for (int x = 399; x < 399 + 48; ++x)
            {
                const uint8_t* c = p.At(x, y);
                n += std::abs(c[0] - 26) < 12 && std::abs(c[1] - 22) < 12 && std::abs(c[2] - 36) < 12;
            }
        return n;
    };
    EXPECT_GT(outline(before), 60);
    EXPECT_GT(outline(after), outline(before) / 2);
    fs::remove_all(root);
}

// The lead stands by the yard's first extra place (design (236, 0)) and at
// no workshop, so she is not one to be carried: a press on her moved onto
// the gate that is out (design (212, 115)) picks nothing up. Before, the
// carry began with the work slot she does not have and failed in every
// frame from then on, leaving a pick-up sprite over her head each time.
constexpr const char* kLeadToGate = "4 key press d\n"
                                    "10 touch down 0 569 184\n"
                                    "14 touch move 0 560 140\n"
                                    "18 touch move 0 545 73\n"
                                    "24 touch up 0 545 73\n";

TEST(FieldRun, TheLeadIsNoWorkerToCarry)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-field-lead-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, BusyGateSlots(), 40, kLeadToGate, 39, DragSwitch(1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const auto gate = run.Of("gate 0 busy"), gateCell = run.Of("facility 0 cell 10");
    ASSERT_FALSE(gate.empty()) << run.log;
    EXPECT_EQ(gate.back().value, "yes");
    ASSERT_EQ(gateCell.size(), 1u) << run.log;
    EXPECT_EQ(gateCell[0].value, "5");
    // Where she stood (design (224..248, 0..32), screen pixels (1127..1175,
    // 375..439) from the bottom left) the picture is the same before and
    // after: she was not lifted.
    const Picture before = Capture(run.captures + "/frame-000001.png");
    const Picture after = Capture(run.captures + "/frame-000040.png");
    int changed = 0;
    for (int y = 375; y < 439; ++y)
        for (int x = 1127; x < 1175; ++x)
        {
            const uint8_t* a = before.At(x, y);
            const uint8_t* b = after.At(x, y);
            changed += std::abs(a[0] - b[0]) > 40 || std::abs(a[1] - b[1]) > 40 || std::abs(a[2] - b[2]) > 40;
        }
    EXPECT_LT(changed, 300) << "the lead left her place";
    fs::remove_all(root);
}

// One finger, as the phone's touch and the window's left button give it:
// a press on Cato at the forge (screen (423, 411)), held still for a while,
// then 20 moves to the empty plot of column 1 (design (-62, 115)) and a
// release. However long the hold, he is carried: the forge's cell (row 0,
// cell 7) empties and the plot's (row 1, cell 6) takes him (47), and the
// release over the plot is his drop, not a tap that opens its menu. A tap
// on Brin at the plot of column 0 (screen (423, 543)) without a move is no
// carry: his job runs on and the plot's menu opens.
std::string OneFingerCarry(int holdTicks)
{
    std::string script = "10 touch down 0 211 170\n";
    const int start = 10 + holdTicks;
    for (int i = 1; i <= 20; ++i)
        script += std::to_string(start + i) + " touch move 0 " + std::to_string(211 + (271 - 211) * i / 20) + " " +
                  std::to_string(170 - (170 - 73) * i / 20) + "\n";
    return script + std::to_string(start + 24) + " touch up 0 271 73\n";
}

TEST(FieldRun, OneFingerCarriesAWorkerAfterAnyHoldAndATapOpensTheWorkshop)
{
    const struct
    {
        const char* name;
        int holdTicks; // at 60 ticks a second
    } cases[] = {{"no hold", 0}, {"0.6 s hold", 36}, {"1.2 s hold", 72}};
    for (const auto& c : cases)
    {
        const std::string root =
            (fs::temp_directory_path() / ("orvex-field-finger-" + std::to_string(::getpid()))).string();
        const int frames = 10 + c.holdTicks + 40;
        const FieldRun run = RunField(root, Slots(50), frames, OneFingerCarry(c.holdTicks), frames, DragSwitch(1));
        ASSERT_EQ(run.exitCode, 0) << c.name << run.log;
        EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << c.name << run.log;
        const auto forge = run.Of("facility 0 cell 7"), plot1 = run.Of("facility 1 cell 6");
        ASSERT_EQ(forge.size(), 2u) << c.name << run.log;
        EXPECT_EQ(forge[1].value, "0") << c.name;
        ASSERT_EQ(plot1.size(), 2u) << c.name << run.log;
        EXPECT_EQ(plot1[1].value, "47") << c.name;
        EXPECT_GT(plot1[1].frame, 10 + c.holdTicks + 20) << c.name << ": dropped at the release";
        EXPECT_TRUE(run.Of("menu slot").empty()) << c.name << ": no workshop menu opened";
        fs::remove_all(root);
    }
    const std::string root = (fs::temp_directory_path() / ("orvex-field-tap-" + std::to_string(::getpid()))).string();
    const FieldRun run =
        RunField(root, Slots(50), 40, "10 touch down 0 211 104\n14 touch up 0 211 104\n", 40, DragSwitch(1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto menu = run.Of("menu slot");
    ASSERT_EQ(menu.size(), 1u) << run.log;
    EXPECT_EQ(menu[0].value, "0/0") << "the plot of column 0";
    EXPECT_EQ(run.Of("facility 0 cell 6").size(), 1u) << "Brin stays";
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 1u) << run.log;
    EXPECT_EQ(busy[0].value, "yes") << "his job runs on";
    fs::remove_all(root);
}

// The worker panel's Status over the plot's menu: a tap on Brin's plot
// (screen (423, 543)) opens the menu, its Status button (screen (903, 619))
// the member window (window 3), which comes before the menu (window 6) in
// the window stack and so draws over it: its title band, the status
// window's own dark brown (0.33, 0.22, 0.13 at 0.97 over the menu's
// parchment, about (89, 61, 37)), covers screen x 420..770, y 140..185 from
// the top, where the menu shows its light parchment and panels. The save's
// plot knows no kind yet, so its menu opens with the message that says how
// a workshop learns one; a tap on it (view (333, 187)) closes it first.
TEST(FieldRun, TheMemberWindowOpensOverTheWorkshopMenu)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-status-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, Slots(50), 80,
                                  "10 touch down 0 211 104\n14 touch up 0 211 104\n26 touch down 0 333 187\n"
                                  "28 touch up 0 333 187\n40 touch down 0 451 310\n42 touch up 0 451 310\n",
                                  80, DragSwitch(1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    const auto menu = run.Of("window 6"), status = run.Of("window 3");
    ASSERT_FALSE(menu.empty()) << run.log;
    EXPECT_EQ(menu.back().value, "open");
    ASSERT_FALSE(status.empty()) << run.log;
    EXPECT_EQ(status.back().value, "open");
    const Picture shot = Capture(run.captures + "/frame-000081.png");
    int brown = 0, all = 0;
    for (int y = 750 - 185; y < 750 - 140; ++y)
        for (int x = 420; x < 770; ++x, ++all)
        {
            const uint8_t* c = shot.At(x, y);
            brown += std::abs(c[0] - 89) < 20 && std::abs(c[1] - 61) < 20 && std::abs(c[2] - 37) < 20;
        }
    EXPECT_GT(brown, all * 9 / 10) << brown << " of " << all;
    fs::remove_all(root);
}

// With the drag switch off nothing is lifted.
TEST(FieldRun, WithTheDragSwitchOffNoWorkerMoves)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-nodrag-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, Slots(50), 30, kDrags, 30, DragSwitch(0));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Of("facility 0 cell 7").size(), 1u) << run.log;
    EXPECT_EQ(run.Of("facility 1 cell 6").size(), 1u) << run.log;
    fs::remove_all(root);
}
// The entry list through the player, late in the story (step 51): money 50,
// 8 of item 26, entries 3 ("C100": 100 money, not met) and 25 ("G26@N8": 8
// of item 26, met; its reward "D1@C26000" and its openers E26 and E32) open,
// the auto-save switch on, and offer A's stamp from 2020, long run out.
// Menu button 1 opens the list on its first tab: entry 25 first with its
// button lit, entry 3 after it. Its action pays: the 8 items go, 26,000
// money come (the money box shows 50 + 26,000 = 26,050), 25 is done and 26 and 32 open, the
// message window shows and the game saves with its indicator. A tap closes
// the message; the second tab starts with the two offers and their
// countdowns, offer A drawn anew, and the third row's details button tells
// what its asked-for kind is.
constexpr const char* kEntrySlots = R"({"slots": [{"slot": 0, "slotLabel": "Late", "storyStep": 51, "money": 50,
  "ints": {"counts1002": {"26": 8}, "counts350": {"3": 1, "25": 1}},
  "rows": {"state4": {"0": [1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]}}}]})";
// The taps wait for the menu bar to slide in (about a second).
constexpr const char* kEntryInputs = "50 touch down 0 461 310\n" // menu button 1, screen (923, 129)
                                     "52 touch up 0 461 310\n"
                                     "65 touch down 0 533 90\n" // row 0's action, screen (1067, 569)
                                     "67 touch up 0 533 90\n"
                                     "80 touch down 0 333 187\n" // the message window
                                     "82 touch up 0 333 187\n"
                                     "90 touch down 0 193 51\n" // tab 1, screen (387, 648)
                                     "92 touch up 0 193 51\n"
                                     "100 touch down 0 533 223\n" // row 2's details, screen (1067, 303)
                                     "102 touch up 0 533 223\n";

TEST(EntryListRun, TheListOpensSortsPaysAndShowsTheOffersCountdowns)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-entry-run-" + std::to_string(::getpid()))).string();
    const std::string oldStamp = "1/1/2020 12:00:00 AM";
    const FieldRun run = RunField(
        root, kEntrySlots, 110, kEntryInputs, 20,
        IntPreference("title_balloons", 1) + TextPreference("orvex.offerA.stamp", oldStamp) +
            TextPreference("orvex.offerA.requirement", "W351@N1") + TextPreference("orvex.offerA.reward", "C1") +
            IntPreference("orvex.offerA.icon", 100) + IntPreference("orvex.offerA.claimed", 1));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("is left out of the list"), std::string::npos) << run.log;

    // The completion, in one frame, then the save's indicator for 0.2 s.
    auto one = [&](const std::string& name, const std::string& value)
    {
        const auto lines = run.Of(name);
        EXPECT_FALSE(lines.empty()) << name;
        return lines.empty() || lines.back().value != value ? -1 : lines.back().frame;
    };
    const int paid = one("money", "26050");
    EXPECT_GT(paid, 65);
    EXPECT_EQ(one("stock 26", "0"), paid);
    EXPECT_EQ(one("entry 25", "2"), paid);
    EXPECT_EQ(one("entry 26", "1"), paid);
    EXPECT_EQ(one("entry 32", "1"), paid);
    EXPECT_EQ(run.Of("entry 3").size(), 1u) << "entry 3 stays open";
    // The money box's text object shows 50 from the start and 26,050 from the
    // frame of the payment on, drawn all the while.
    const auto moneyText = run.Of("money text");
    ASSERT_EQ(moneyText.size(), 2u) << run.log;
    EXPECT_EQ(moneyText[0].value, "50");
    EXPECT_EQ(moneyText[1].value, "26,050");
    EXPECT_EQ(moneyText[1].frame, paid);
    const auto message = run.Of("message window"), saving = run.Of("saving indicator");
    ASSERT_EQ(message.size(), 4u) << run.log;
    EXPECT_EQ(message[1].value, "open");
    EXPECT_EQ(message[1].frame, paid);
    EXPECT_EQ(message[2].value, "closed");
    // The details of entry 26 ("W146@N3@M3") tell what kind 146 is.
    EXPECT_EQ(message[3].value, "open");
    EXPECT_GT(message[3].frame, 100);
    const auto titles = run.Of("message title");
    ASSERT_EQ(titles.size(), 3u) << run.log;
    EXPECT_EQ(titles[1].value, "Task done");
    EXPECT_EQ(titles[1].frame, paid);
    // Titled by the piece the entry asks for: kind 146 is the Mimon Blade.
    EXPECT_EQ(titles[2].value, "Mimon Blade");
    EXPECT_EQ(titles[2].frame, message[3].frame);
    ASSERT_EQ(saving.size(), 3u) << run.log;
    EXPECT_EQ(saving[1].value, "shown");
    EXPECT_EQ(saving[2].value, "hidden");
    EXPECT_NEAR(saving[2].time - saving[1].time, 0.2, 0.05);

    // The saved slot holds what was worked out.
    const std::string dumpPath = root + "/dump.txt";
    const std::string dumpCommand = std::string("'") + ORVEX_GAMEDATADUMP_PATH + "' '" + root +
                                    "/home/AppGroups/group.orvex.sample/save0' > '" + dumpPath + "' 2>&1";
    ASSERT_EQ(std::system(dumpCommand.c_str()), 0);
    std::ifstream in(dumpPath);
    const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"  money = 26050\n", "  valueB = 1\n", "  counts1002 = System.Int32[1002] [0 (x1002)]\n",
                             "  counts350 = System.Int32[350] [0, 0, 0, 1, 0 (x21), 2, 1, 0 (x5), 1, 0 (x317)]\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump.substr(0, 1500);

    // Frame 61, tab 0: the shown tab greyed (its face (43, 56, 70) against
    // the others' (76, 102, 127)), row 0's action lit (76, 140, 76), row 1's
    // not (52, 80, 61). Frame 101, tab 1: tab 1 greyed, tab 0 not, and the
    // two offers' countdown texts (light) in their rows' timer boxes, which
    // tab 0's first row does not show.
    const Picture first = Capture(run.captures + "/frame-000061.png");
    const Picture second = Capture(run.captures + "/frame-000101.png");
    auto is = [](const Picture& p, int x, int y, int r, int g, int b)
    {
        const uint8_t* c = p.At(x, y);
        return std::abs(c[0] - r) < 10 && std::abs(c[1] - g) < 10 && std::abs(c[2] - b) < 10;
    };
    const int tabY = 669; // a row of the tabs clear of their labels
    EXPECT_TRUE(is(first, 147, tabY, 43, 56, 70));
    EXPECT_TRUE(is(first, 317, tabY, 76, 102, 127));
    EXPECT_TRUE(is(second, 147, tabY, 76, 102, 127));
    EXPECT_TRUE(is(second, 317, tabY, 43, 56, 70));
    // Row 0's icon (88 x 88 from (145, 500)) shows a portrait, not the
    // image's plain white.
    int white = 0;
    for (int y = 500; y < 588; ++y)
        for (int x = 145; x < 233; ++x)
            white += is(first, x, y, 255, 255, 255);
    EXPECT_LT(white, 88 * 88 / 4);
    EXPECT_TRUE(is(first, 987, 579, 76, 140, 76));
    // The money box's digits in the money colour (255, 219, 76), in its top
    // rows (y 688 to 726) that the list's panel leaves clear: "50" at frame
    // 61 (from x 44 to 82), "26,050" from the payment on (frame 81: past 128).
    const Picture paidShot = Capture(run.captures + "/frame-000081.png");
    auto moneyPixels = [](const Picture& p, int x0, int x1)
    {
        int n = 0;
        for (int y = 688; y < 726; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* c = p.At(x, y);
                n += std::abs(c[0] - 255) < 40 && std::abs(c[1] - 219) < 40 && std::abs(c[2] - 76) < 40;
            }
        return n;
    };
    EXPECT_GT(moneyPixels(first, 40, 88), 100);
    EXPECT_EQ(moneyPixels(first, 88, 140), 0);
    EXPECT_GT(moneyPixels(paidShot, 40, 88), 100);
    EXPECT_GT(moneyPixels(paidShot, 88, 140), 100);
    EXPECT_TRUE(is(first, 987, 469, 52, 80, 61));
    auto light = [](const Picture& p, int x0, int y0, int w, int h)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const uint8_t* c = p.At(x, y);
                n += c[0] > 170 && c[1] > 170 && c[2] > 170;
            }
        return n;
    };
    EXPECT_GT(light(second, 805, 508, 170, 26), 60) << "offer A's countdown";
    EXPECT_GT(light(second, 805, 400, 170, 26), 60) << "offer B's countdown";
    EXPECT_EQ(light(first, 805, 508, 170, 26), 0);

    // Offer A had run out: it is drawn anew, with a new stamp, unclaimed.
    std::ifstream prefsIn(root + "/home/Library/Preferences/org.orvex.sample.plist");
    const std::string prefs((std::istreambuf_iterator<char>(prefsIn)), std::istreambuf_iterator<char>());
    const std::regex stamp(R"(<key>orvex\.offerA\.stamp</key>\s*<string>([^<]*)</string>)");
    const std::regex claimed(R"(<key>orvex\.offerA\.claimed</key>\s*<integer>([0-9]+)</integer>)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(prefs, m, stamp)) << prefs;
    EXPECT_NE(m[1].str(), oldStamp);
    ASSERT_TRUE(std::regex_search(prefs, m, claimed)) << prefs;
    EXPECT_EQ(m[1].str(), "0");
    fs::remove_all(root);
}
} // namespace

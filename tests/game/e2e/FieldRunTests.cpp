// The workshop field through the player, on the game's test bundle
// (data/GameProbeBundle.json): its probe (tests/scripts/GameProbe.h) goes
// straight to the game scene on a save written by savegen and prints the
// changes of the values looked at here, with its frame and the game time.
//
// The save: story step 50, the first column of every category and the
// storehouse at level 1, the plot of column 1 at level 2; member Brin (2)
// at the plot of column 0 with the plot's stat (4) at level 30, member Cato
// (3) at the forge; the plot's queue holds kind 1 (Lowen Ore, job base 26 s),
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

namespace
{
namespace fs = std::filesystem;

std::string Slots(int storyStep)
{
    return R"({"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": )" + std::to_string(storyStep) +
           R"(, "money": 500,
  "ints": {"intsB": {"1": 3}},
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 0], "1": [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state11": {"0": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "3": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]})";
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

FieldRun RunField(const std::string& root, int storyStep, int frames, const std::string& script, int captureEvery,
                  int fieldDrag = -1)
{
    FieldRun run;
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    if (fieldDrag >= 0)
    {
        // The player's preferences file, with the field's drag switch.
        fs::create_directories(root + "/home/Library/Preferences");
        std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>orvex.fieldDrag</key>\n\t<integer>"
            << fieldDrag << "</integer>\n</dict>\n</plist>\n";
    }
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    std::ofstream(root + "/slots.json") << Slots(storyStep);
    EXPECT_EQ(std::system(("'" ORVEX_SAVEGEN_PATH "' '" + root + "/slots.json' '" + container + "'").c_str()), 0);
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
                                "30 touch down 0 644 266\n" // the collapse button (1289, 217)
                                "32 touch up 0 644 266\n"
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
    const FieldRun run = RunField(root, 50, 130, kInputs, 55);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("work slot "), std::string::npos) << run.log;

    // Key 3 sets the time scale in the frame it goes down.
    const auto scale = run.Of("time scale");
    ASSERT_EQ(scale.size(), 2u) << run.log;
    EXPECT_EQ(scale[0].value, "1.0");
    EXPECT_EQ(scale[1].value, "3.0");
    EXPECT_LE(scale[1].frame, 10);

    // The job starts with the scene and ends 10 s of game time later, which
    // at speed 3 (0.1 s a frame) is about 100 frames.
    const auto busy = run.Of("slot 0/0 busy");
    ASSERT_EQ(busy.size(), 2u) << run.log;
    EXPECT_EQ(busy[0].value, "yes");
    EXPECT_EQ(busy[1].value, "no");
    // (a frame of 0.1 s at most before the end is seen)
    EXPECT_NEAR(busy[1].time - busy[0].time, 10.1, 0.15);
    EXPECT_GE(busy[1].frame - busy[0].frame, 98);
    EXPECT_LE(busy[1].frame - busy[0].frame, 106);
    // The column-1 plot has no worker and stays idle.
    for (const ProbeLine& p : run.Of("slot 0/1 busy"))
        EXPECT_EQ(p.value, "no");

    // The stock of kind 1 goes up by the yield, the log line names the
    // member, the count and the kind, and the plot's stat grows to 31.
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
    EXPECT_TRUE(log[1].value.size() > 10 && log[1].value.compare(log[1].value.size() - 10, 10, "Lowen Ore.") == 0)
        << log[1].value;
    const auto level = run.Of("member 2 cell 9");
    ASSERT_EQ(level.size(), 2u) << run.log;
    EXPECT_EQ(level[0].value, "30");
    EXPECT_EQ(level[1].value, "31");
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
    // back: at frame 56 the light faces (216, 204, 165) of the seven 62 x 62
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
    // about design (-150, 141), screen (327..407, 649..666)) is green over
    // about half its width: it grows from its middle.
    const Picture middle = Capture(run.captures + "/frame-000056.png");
    auto green = [&](int x0, int w)
    {
        int n = 0;
        for (int y = 649; y < 667; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const uint8_t* p = middle.At(x, y);
                n += p[0] < 24 && p[1] > 100 && p[2] < 24;
            }
        return n;
    };
    EXPECT_GT(green(327, 80), 350);
    EXPECT_LT(green(327, 80), 800);
    EXPECT_EQ(green(327, 18), 0) << "the bar's left end is not reached yet";
    EXPECT_EQ(green(389, 18), 0) << "nor its right end";

    // The floating icon stands over the plot just after the job: the box
    // above the plot's marker, at design (-150, 150), screen (367, 675),
    // changed from the picture in the middle of the job.
    const Picture after = Capture(run.captures + "/frame-000111.png");
    EXPECT_GT(Changed(middle, after, 340, 655, 60, 60), 150);
    EXPECT_EQ(faces(middle), 0);
    EXPECT_GT(faces(after), 7 * 50 * 50);
    // Back closed both windows: the middle of the screen shows the yard again.
    EXPECT_EQ(Changed(middle, after, 560, 300, 200, 100), 0);
    fs::remove_all(root);
}

// Until story step 50 the guided start takes no shortcut: key 3 leaves the
// speed at 1, and the right button closes no window.
TEST(FieldRun, TheGuidedStartTakesNoShortcut)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-guided-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, 49, 90, kInputs, 90);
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
    const FieldRun run = RunField(root, 50, 70, kDrags, 35, 1);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    // The first drop: Cato (3) leaves the forge of column 0 (row 0, cell 7)
    // for the plot of column 1 (row 1, cell 6).
    const auto forge = run.Of("facility 0 cell 7"), plot1 = run.Of("facility 1 cell 6"),
               plot0 = run.Of("facility 0 cell 6");
    ASSERT_GE(forge.size(), 2u) << run.log;
    EXPECT_EQ(forge[0].value, "3");
    EXPECT_EQ(forge[1].value, "0");
    ASSERT_EQ(plot1.size(), 3u) << run.log;
    EXPECT_EQ(plot1[1].value, "3");
    EXPECT_LT(plot1[1].frame, 35);
    // The second: Brin (2) and Cato change places.
    EXPECT_EQ(plot1[2].value, "2");
    ASSERT_EQ(plot0.size(), 2u) << run.log;
    EXPECT_EQ(plot0[0].value, "2");
    EXPECT_EQ(plot0[1].value, "3");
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

// With the drag switch off nothing is lifted.
TEST(FieldRun, WithTheDragSwitchOffNoWorkerMoves)
{
    const std::string root =
        (fs::temp_directory_path() / ("orvex-field-nodrag-" + std::to_string(::getpid()))).string();
    const FieldRun run = RunField(root, 50, 30, kDrags, 30, 0);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Of("facility 0 cell 7").size(), 1u) << run.log;
    EXPECT_EQ(run.Of("facility 1 cell 6").size(), 1u) << run.log;
    fs::remove_all(root);
}
} // namespace

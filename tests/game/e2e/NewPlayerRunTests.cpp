// A new player's first game through the player, as its own program, from an
// empty home: the title, slot 0, a typed name, character 1, the second
// companion, the opening skipped, the game speed set to 3 from the pause
// menu's selector, the first story event tapped through, and the guided
// start by the guide's own pointers: the workbench and the storehouse bought
// in the shop, the first member put to work from the roster, the first job
// made at the workbench, two tasks handed in from the task list, a second
// blade made and the gate bought, which leaves the guide at step 6 with 496
// money; the guide's arrows page back and on. Then the guide's own road on:
// the menu bar folded away, Velsin carried from the bench onto the gate and
// the bar brought back (step 7), the roster, his status, the second blade put
// in his first place (step 8), the technique it teaches set (step 9), the
// gate's menu, the first area and Set out for his fee (2: 494 left). The pause
// menu saves; Velsin's run beats the guided foe three times and clears the
// area (step 10, page 32), the pause menu saves again and the gate's tap
// takes what the run found: the money bags the guided foe carries, paid with
// their message. Then the guide's road to its end: the great task (entry 2)
// handed in from the task list's story tab for its 60000 (step 11: pages 33
// and 34 three seconds apart, then step 99), Nonesu put to work at the
// workbench, a blade made from the materials the task paid, and sold from
// the storehouse: a visitor comes and pays its price. The guide's close
// (its question's Confirm) frees the menu bar and is kept in the slot; the pause menu saves, the
// player is killed (SIGKILL) and a second start on the same home continues
// the slot at the same step and money, the guide still closed.
//
// The run's random numbers are seeded, so its finds are the same every
// time; the checks hold for whatever the bags paid (one draw of 10000 to
// 99999 per bag), read from the slot file the pause menu saved.
//
// The money along the road, from data/master (entries.csv, offers.csv,
// items.csv): the event's outcome is entry 0, which pays 9,500, gives member 2
// (Velsin), makes kind 120 (a blade the workbench makes) known and gives 4
// of kinds 7 and 15; the workbench costs 1 x 4,000 and the storehouse 5,000:
// 500 left. Kind 120 needs 2 of kinds 7 and 15, and Velsin's fee is his five levels' mean (3, 1, 2, 2,
// 2: 10 / 5 = 2), which a new game's discount cell (-1) leaves whole: the
// job takes 2 (498 left); the second job, with his skill grown to 3 (the
// blade's 10-second job: 10 / 5 = 2 points, a level each), takes (3 + 3 + 2
// + 2 + 2) / 5 = 2, the dispatch with skill 5 (3 + 5 + 2 + 2 + 2) / 5 = 2. Entry 5 ("Z0") pays 500
// (998), makes kinds 7 and 15 known and opens entry 1, which asks for the blade just made ("W120@N1"),
// pays 8,500 (9,498), brings member 3 (Nonesu), who waits in the roster for
// the next step, opens the first area (0) for the gate's dispatch and lists
// the great task (entry 2); the second job takes 2 (9,496) and the gate
// costs 1 x 9,000: 496. Past the dispatch: the great task asks 60000 and
// pays area 32 and 2 each of kinds 7 and 15, what kind 120 needs; Nonesu's
// fee is his levels' mean (3, 1, 2, 3, 3: 12 / 5 = 2).
//
// Captures count presented frames (30 a second); touches are in view points
// (half the screen pixels, from the top left); picture positions are screen
// pixels from the bottom left.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

namespace
{
namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }
    bool Near(int x, int y, int r, int g, int b, int by = 12) const
    {
        if (rgba.empty() || x < 0 || y < 0 || x >= width || y >= height)
            return false;
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= by && std::abs(p[1] - g) <= by && std::abs(p[2] - b) <= by;
    }
    // Pixels of the box within `by` of the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b, int by = 12) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
                n += Near(x, y, r, g, b, by);
        return n;
    }
};

// Pixels of the box that differ between two pictures by more than 40 in a
// channel; -1 when the pictures do not compare.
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

struct PlayerRun
{
    std::string root, home, captures, log;
    Picture At(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(plat::host::ReadPng(captures + "/" + name + ".png", &p.width, &p.height, &p.rgba)) << name;
        return p;
    }
};

std::string Command(const PlayerRun& run, int frames, const std::string& script)
{
    return std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" + run.root +
           "/bundle' --home='" + run.home + "' --frames=" + std::to_string(frames) + " --capture='" + run.captures +
           "' --capture-every=100000 --draw-every=8 --script='" + script + "' -randomSeed 2027";
}

// The log's faults: a button action naming an operation its target's class
// lacks, a managed exception that reached the engine, a managed class or
// method the engine asked for and did not find, or an object changed while
// it was being shown or hidden.
void ExpectCleanLog(const std::string& log)
{
    for (const char* fault : {"which the button action on", "Exception:", "NullReference", "Unable to find",
                              "is already being activated or deactivated"})
        if (const size_t at = log.find(fault); at != std::string::npos)
        {
            const size_t from = log.rfind('\n', at), to = log.find('\n', at);
            ADD_FAILURE() << "the log says: "
                          << log.substr(from == std::string::npos ? 0 : from + 1,
                                        (to == std::string::npos ? log.size() : to) -
                                            (from == std::string::npos ? 0 : from + 1));
        }
}

// One tap (down, and up two ticks later) at a tick.
struct Tap
{
    int tick;
    int x, y;
};

std::string Script(const std::vector<Tap>& taps, const std::vector<std::pair<int, const char*>>& captures,
                   const std::string& extra = "")
{
    std::string s = extra;
    for (const Tap& t : taps)
        s += std::to_string(t.tick) + " touch down 0 " + std::to_string(t.x) + " " + std::to_string(t.y) + "\n" +
             std::to_string(t.tick + 2) + " touch up 0 " + std::to_string(t.x) + " " + std::to_string(t.y) + "\n";
    for (const auto& [tick, name] : captures)
        s += std::to_string(tick) + " capture " + name + "\n";
    return s;
}

// The places the road taps, in view points, each named by what it hits.
constexpr Tap kStart{120, 333, 211}, kPlaySlot0{160, 348, 120};
constexpr int kPauseX = 588, kPauseY = 15;                              // the pause button "II"
constexpr int kSpeedX = 333, kSpeedY = 60;                              // the pause menu's Speed
constexpr int kSpeed3X = 488, kSpeed3Y = 60;                            // its selector's 3x
constexpr int kResumeX = 333, kResumeY = 100;                           // Resume
constexpr int kSaveX = 333, kSaveY = 140;                               // Save
constexpr int kSavedOkX = 333, kSavedOkY = 297;                         // the saved message's button
constexpr int kGuideBackX = 188, kGuideBackY = 30;                      // the guide's arrow back
constexpr int kGuideOnX = 452, kGuideOnY = 46;                          // its arrow on
constexpr int kGuideCloseX = 455, kGuideCloseY = 13;                    // its close
constexpr int kGuideConfirmX = 423, kGuideConfirmY = 16;                // the close's Confirm
constexpr int kShopX = 566, kRosterX = 496, kTasksX = 461, kBarY = 310; // menu buttons 4, 2, 1
constexpr int kOfferX = 412;                                            // an offer's Buy: y 139 + 20 x offer
constexpr int kCollapseX = 644, kCollapseY = 266;                       // the menu bar's collapse button
constexpr int kGateX = 545, kGateY = 112;                               // the gate on the field
constexpr int kMessageX = 333, kMessageY = 187;                         // the message window

std::vector<Tap> FirstGameTaps()
{
    std::vector<Tap> t = {kStart,
                          kPlaySlot0,
                          {190, 333, 104}, // the name field
                          {210, 398, 225}, // character 1
                          {220, 333, 296}, // confirm
                          {240, 436, 170}, // the next companion
                          {260, 333, 296}, // begin
                          {320, 611, 348}, // skip the opening
                          // Speed 3 from the pause menu once the yard stands.
                          {380, kPauseX, kPauseY},
                          {410, kSpeedX, kSpeedY},
                          {430, kSpeed3X, kSpeed3Y},
                          {450, kResumeX, kResumeY}};
    // The story event: a tap every six ticks on the grass completes a typing
    // line, the next one closes it.
    for (int k = 470; k < 800; k += 6)
        t.push_back({k, 150, 60});
    const std::vector<Tap> guided = {
        {810, 333, 187},              // the outcome's message window
        {840, kShopX, kBarY},         // the shop (marked)
        {880, kOfferX, 139 + 20 * 2}, // the workbench
        {910, kOfferX, 139 + 20 * 5}, // the storehouse of column 0
        {940, kRosterX, kBarY},       // the roster (marked)
        {970, 491, 143},              // the first row's Work
        {1000, 500, 82},              // the roster's Close
        {1020, 187, 232},             // the workbench on the field
        {1060, 118, 143},             // the first kind: shown
        {1075, 118, 143},             // again: made
        {1400, kTasksX, kBarY},       // the task list, once the job is done
        {1430, 532, 90},              // the first row's "Do it": entry 5
        {1450, 333, 187},             // its message
        {1465, 532, 90},              // entry 1, now the first row
        {1485, 333, 187},             // its message
        {1500, 568, 58},              // the list's Close
        // A second blade for the equipment step: the workbench again, its
        // first kind shown, its Make, the menu's close; it is made while the
        // gate is bought and before Velsin leaves the bench.
        {1505, 187, 232},
        {1520, 118, 143},
        {1535, 418, 315},
        {1550, 557, 43},
        {1565, kShopX, kBarY},         // the shop again (marked)
        {1585, kOfferX, 139 + 20 * 4}, // the gate
        {1620, kGuideBackX, kGuideBackY},
        {1640, kGuideOnX, kGuideOnY},
        // Step 6: the marked collapse button folds the bar away (page 14);
        // Velsin is carried from the bench to the gate (the script's drag
        // below) and the same button brings the bar back: step 7.
        {1910, kCollapseX, kCollapseY},
        {2050, kCollapseX, kCollapseY},
        {2080, kRosterX, kBarY}, // the roster (marked): page 16
        {2120, 458, 171},        // Velsin's Status: page 17
        {2150, 415, 118},        // his first place: the picker
        {2190, 462, 97},         // the blade's Use: step 8, page 20
        {2230, 182, 283},        // his first technique place: page 21
        {2280, 428, 289},        // the technique's Set: step 9, page 23
        {2320, kGateX, kGateY},  // the gate: its menu, page 24
        {2370, 142, 227},        // the first area
        {2410, 451, 309},        // Set out: the fee (4) is paid
        {2460, kPauseX, kPauseY},
        {2480, kSaveX, kSaveY},
        {2525, kSavedOkX, kSavedOkY},
        {2540, kResumeX, kResumeY},
        // Velsin's run: the guided foe at every fighting place, each felled
        // by the blade, the area cleared; the three wins turn the story to
        // step 10. The pause menu saves again, and the gate's tap takes what
        // the run found: the bags' message, closed by a tap, and a save.
        {3420, kPauseX, kPauseY},
        {3440, kSaveX, kSaveY},
        {3485, kSavedOkX, kSavedOkY},
        {3500, kResumeX, kResumeY},
        {3520, kGateX, kGateY},
        {3580, kMessageX, kMessageY},
        {3590, kPauseX, kPauseY},
        {3610, kSaveX, kSaveY},
        {3655, kSavedOkX, kSavedOkY},
        {3670, kResumeX, kResumeY},
        // The great task: the task list, its story tab, the row's "Do it";
        // its message and the list closed at once, so that page 33 shows
        // before page 34 takes its place.
        {3700, kTasksX, kBarY},
        {3730, 448, 51}, // the story tab
        {3760, 532, 90}, // "Do it": entry 2
        {3766, kMessageX, kMessageY},
        {3774, 568, 58}, // the list's Close
        // Nonesu to the workbench (the roster's first row now), a blade
        // made there, and the pause menu's save once it is done.
        {3870, kRosterX, kBarY},
        {3900, 491, 143},
        {3920, 500, 82},
        {3940, 180, 219}, // the workbench's top (its foot is the yard's)
        {3960, 118, 143},
        {3980, 418, 315},
        {4000, 557, 43},
        {4320, kPauseX, kPauseY},
        {4340, kSaveX, kSaveY},
        {4385, kSavedOkX, kSavedOkY},
        {4400, kResumeX, kResumeY},
        // The sale: the storehouse shows the owned pieces, Sell.
        {4430, 83, 85},
        {4480, 463, 98},
        // The guide's close (it asks first: Confirm), and the last save.
        {4600, kGuideCloseX, kGuideCloseY},
        {4615, kGuideConfirmX, kGuideConfirmY},
        {4630, kPauseX, kPauseY},
        {4650, kSaveX, kSaveY},
        {4695, kSavedOkX, kSavedOkY},
        {4710, kResumeX, kResumeY},
    };
    t.insert(t.end(), guided.begin(), guided.end());
    return t;
}

const std::vector<std::pair<int, const char*>> kFirstGameCaptures = {
    {300, "opening"}, {400, "paused"},    {425, "speeds"},   {445, "speed3"},    {830, "guide0"},     {1050, "menu"},
    {1420, "tasks"},  {1610, "page13"},   {1630, "page12"},  {1650, "page13b"},  {1930, "collapsed"}, {2040, "carried"},
    {2070, "step7"},  {2100, "roster7"},  {2140, "status7"}, {2170, "picker"},   {2210, "status8"},   {2260, "skills"},
    {2300, "step9"},  {2340, "gatemenu"}, {2440, "setout"},  {2520, "saved"},    {2550, "resumed"},   {3410, "cleared"},
    {3560, "found"},  {3680, "bagged"},   {3750, "great"},   {3782, "page33"},   {3830, "page34"},    {4410, "made"},
    {4470, "store"},  {4580, "paid"},     {4620, "closed"},  {4730, "kill-now"},
};

// Velsin carried from the bench (his standing point, view (211, 238)) to
// the gate (545, 112): pressed, moved in 20 steps, let go.
std::string CarryToTheGate()
{
    std::string s = "1950 touch down 0 211 238\n";
    for (int i = 1; i <= 20; ++i)
        s += std::to_string(1950 + 3 * i) + " touch move 0 " + std::to_string(211 + (545 - 211) * i / 20) + " " +
             std::to_string(238 + (112 - 238) * i / 20) + "\n";
    return s + "2020 touch up 0 545 112\n";
}

// A file copied while the player runs, once a capture shows that the save
// before it is written: the slot file as it stood at that point of the road.
struct CopyAt
{
    std::string capture, from, to;
};

// The player in the background until the capture `name` is written; then
// SIGKILL. False when the player ended before it.
bool RunUntilCaptureThenKill(const std::string& command, const std::string& capture, std::string* log,
                             const std::string& logPath, std::vector<CopyAt> copies = {})
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command + " > '" + logPath + "' 2>&1").c_str(), (char*)nullptr);
        ::_exit(127);
    }
    bool seen = false;
    for (;;)
    {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        for (CopyAt& c : copies)
            if (!c.capture.empty() && fs::exists(c.capture) && fs::file_size(c.capture) > 0)
            {
                fs::copy_file(c.from, c.to, fs::copy_options::overwrite_existing);
                c.capture.clear();
            }
        if (fs::exists(capture) && fs::file_size(capture) > 0)
        {
            // The picture is written whole before its file is named; give
            // the writer a moment, then end the player without a word.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            seen = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *log = Read(logPath);
    return seen;
}

std::string Dump(const std::string& slotFile)
{
    const std::string out = slotFile + ".dump";
    EXPECT_EQ(
        std::system(("'" + std::string(ORVEX_GAMEDATADUMP_PATH) + "' '" + slotFile + "' > '" + out + "' 2>&1").c_str()),
        0);
    return Read(out);
}

// A number field of the record's dump ("  money = 231"); -1 when missing.
long Field(const std::string& dump, const std::string& name)
{
    const std::string key = "\n  " + name + " = ";
    const size_t at = dump.find(key);
    return at == std::string::npos ? -1 : std::strtol(dump.c_str() + at + key.size(), nullptr, 10);
}

// An integer array of the dump ("[0, 3, 0 (x5), 2]": runs of one value
// written once with their length), spelled out.
std::vector<long> Ints(const std::string& dump, const std::string& name)
{
    std::vector<long> out;
    const size_t at = dump.find("\n  " + name + " = ");
    if (at == std::string::npos)
        return out;
    const size_t open = dump.find(" [", at), close = dump.find(']', open);
    std::string list = dump.substr(open + 2, close - open - 2);
    for (size_t from = 0; from < list.size();)
    {
        size_t to = list.find(", ", from);
        if (to == std::string::npos)
            to = list.size();
        const std::string item = list.substr(from, to - from);
        const long value = std::strtol(item.c_str(), nullptr, 10);
        const size_t times = item.find("(x");
        const long n = times == std::string::npos ? 1 : std::strtol(item.c_str() + times + 2, nullptr, 10);
        out.insert(out.end(), size_t(n), value);
        from = to + 2;
    }
    return out;
}

// The text in cell `cell` of the first row of the owned list (stateList);
// empty when the list has no row.
std::string OwnedCell(const std::string& dump, int cell)
{
    const size_t list = dump.find("\n  stateList = ");
    const size_t row = dump.find("[0] list(", list);
    if (list == std::string::npos || row == std::string::npos || row > dump.find("\n  state15 = ", list))
        return "";
    const std::string key = "[" + std::to_string(cell) + "] \"";
    const size_t at = dump.find(key, row);
    return at == std::string::npos ? ""
                                   : dump.substr(at + key.size(), dump.find('"', at + key.size()) - at - key.size());
}

// The guide lies in its band along the top (340, 630, 600 x 120) on its
// dark ground; its arrow back at (348, 670), on at (876, 638), 56 x 40: red
// where a page lies that way, white where none does.
constexpr int kGuideX = 340, kGuideY = 630, kGuideW = 600, kGuideH = 120;
constexpr int kGroundR = 32, kGroundG = 46, kGroundB = 52;
bool GuideShown(const Picture& p)
{
    return p.Count(kGuideX, kGuideY, kGuideW, kGuideH, kGroundR, kGroundG, kGroundB, 6) > 30000;
}
bool BackRed(const Picture& p)
{
    return p.Count(348, 670, 56, 40, 255, 0, 0, 20) > 1000;
}
bool BackWhite(const Picture& p)
{
    return p.Count(348, 670, 56, 40, 255, 255, 255, 10) > 1000;
}
bool OnRed(const Picture& p)
{
    return p.Count(876, 638, 56, 40, 255, 0, 0, 20) > 1000;
}
bool OnWhite(const Picture& p)
{
    return p.Count(876, 638, 56, 40, 255, 255, 255, 10) > 1000;
}
// The page's text (the band less its arrows and close).
constexpr int kTextX = 412, kTextY = 636, kTextW = 456, kTextH = 108;

TEST(NewPlayerRun, TheGuidedStartLeadsAFirstGameToTheGateAndItsSaveOutlivesAKill)
{
    PlayerRun run;
    run.root = (fs::temp_directory_path() / ("orvex-new-player-" + std::to_string(::getpid()))).string();
    run.home = run.root + "/home";
    run.captures = run.root + "/captures";
    fs::remove_all(run.root);
    fs::create_directories(run.captures);
    fs::copy(ORVEX_GAME_BUNDLE_DIR, run.root + "/bundle", fs::copy_options::recursive);
    const std::string script = run.root + "/first.txt";
    std::ofstream(script) << Script(FirstGameTaps(), kFirstGameCaptures, "196 key type \"Ada\"\n" + CarryToTheGate());
    // The slot file as the saves at step 10 (before the gate's tap), after
    // the bags and before the sale left it.
    const std::string slotFile = run.home + "/AppGroups/group.orvex.sample/save0";
    // The run goes on well past the kill's picture (tick 4730), so that the
    // kill finds it alive however fast its undrawn frames run.
    ASSERT_TRUE(RunUntilCaptureThenKill(Command(run, 7200, script), run.captures + "/kill-now.png", &run.log,
                                        run.root + "/first.log",
                                        {{run.captures + "/found.png", slotFile, run.root + "/step10"},
                                         {run.captures + "/bagged.png", slotFile, run.root + "/bagged"},
                                         {run.captures + "/made.png", slotFile, run.root + "/made"}}))
        << run.log.substr(0, 4000);
    ExpectCleanLog(run.log);

    // The opening plays with the chosen companion (option 1, the grey one:
    // stone #808090) at its start, its 72 x 96 box from (631, 122), and no
    // pale square where the first twinkle starts (120, 600).
    const Picture opening = run.At("opening");
    EXPECT_GT(opening.Count(631, 122, 72, 96, 0x80, 0x80, 0x90, 3), 300);
    EXPECT_EQ(opening.Count(100, 580, 80, 80, 233, 224, 150, 12), 0);

    // The pause menu's Speed opens the selector beside it (797, 603, 220 x
    // 54): paused, the running speed (1x) is marked, its gold outline
    // (offset 4 right and 4 down); 3x marked (x 1007..1011) once chosen,
    // the others not.
    const Picture paused = run.At("paused"), speeds = run.At("speeds"), speed3 = run.At("speed3");
    const auto gold = [](const Picture& p, int button)
    { return p.Count(797 + 10 + 70 * button + 60, 601, 4, 50, 255, 219, 76, 20); };
    EXPECT_EQ(paused.Count(797, 603, 220, 54, 0x28, 0x33, 0x3d, 8), 0) << "the selector waits for Speed";
    EXPECT_GT(Changed(paused, speeds, 797, 603, 220, 54), 5000);
    EXPECT_GT(gold(speeds, 0), 100) << "the running speed marked while paused";
    EXPECT_EQ(gold(speeds, 1), 0);
    EXPECT_EQ(gold(speeds, 2), 0);
    EXPECT_EQ(gold(speed3, 0), 0);
    EXPECT_EQ(gold(speed3, 1), 0);
    EXPECT_GT(gold(speed3, 2), 100);

    // After the event: the guide's band on page 0, both arrows white.
    const Picture guide0 = run.At("guide0");
    EXPECT_TRUE(GuideShown(guide0));
    EXPECT_TRUE(BackWhite(guide0));
    EXPECT_TRUE(OnWhite(guide0));
    // The guide lies over the windows, so its page reads while the window it
    // speaks of is up: over the workbench's menu the band stays along the
    // top, whole on its dark ground; while the task list is up (its tabs
    // fill the top) the band stands low instead (340, 58), just above the
    // log box, whole over the list, and the list's own face shows at the top
    // (600, 660).
    const Picture menu = run.At("menu"), tasks = run.At("tasks");
    // Over the workshop's window the band stands right of the window's
    // title (x 440), whole on its dark ground, and the title's place at the
    // window's top left (207 to 439) shows no band.
    EXPECT_GT(menu.Count(440, kGuideY, kGuideW, kGuideH, kGroundR, kGroundG, kGroundB, 6), 30000)
        << "the band over the menu";
    EXPECT_LT(menu.Count(207, kGuideY, 232, kGuideH, kGroundR, kGroundG, kGroundB, 6), 1000)
        << "the workshop's title clear of the band";
    EXPECT_FALSE(tasks.Near(600, 660, kGroundR, kGroundG, kGroundB, 6)) << "the task list";
    EXPECT_GT(tasks.Count(kGuideX, 58, kGuideW, kGuideH, kGroundR, kGroundG, kGroundB, 6), 30000)
        << "the band low over the list";

    // At step 6 the guide shows page 13 with page 12 behind it: the arrow back
    // steps to 12 (its text changes, the arrow on turns red), the arrow on
    // back to 13, the same page as before.
    const Picture page13 = run.At("page13"), page12 = run.At("page12"), page13b = run.At("page13b");
    EXPECT_TRUE(BackRed(page13));
    EXPECT_TRUE(OnWhite(page13));
    EXPECT_GT(Changed(page13, page12, kTextX, kTextY, kTextW, kTextH), 200);
    EXPECT_TRUE(OnRed(page12));
    EXPECT_EQ(Changed(page13, page13b, kTextX, kTextY, kTextW, kTextH), 0);
    EXPECT_TRUE(OnWhite(page13b));

    // Past the gate the guide turns a page at every step (14 collapsed, 15
    // at step 7, 16 the roster, 17 the status, 20 at step 8, 21 the
    // techniques, 23 at step 9), and the carry itself turns none.
    const std::vector<std::string> pages = {"page13b", "collapsed", "step7",  "roster7",
                                            "status7", "status8",   "skills", "step9"};
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_GT(Changed(run.At(pages[i - 1]), run.At(pages[i]), kTextX, kTextY, kTextW, kTextH), 200)
            << pages[i - 1] << " -> " << pages[i];
    const Picture collapsed = run.At("collapsed"), carried = run.At("carried"), step7 = run.At("step7");
    EXPECT_EQ(Changed(collapsed, carried, kTextX, kTextY, kTextW, kTextH), 0);
    // The collapse takes the bar's buttons away; expanding with Velsin at
    // the gate brings them back.
    EXPECT_GT(Changed(page13b, collapsed, 822, 98, 490, 62), 2000);
    EXPECT_GT(Changed(collapsed, step7, 822, 98, 490, 62), 2000);
    // The windows of the road, each by its own face: the members' list and
    // the member's status on their parchment (237, 221, 183), the piece
    // picker and the gate's menu on theirs (246, 214, 170), the technique
    // list on its pale page (242, 234, 214); the field's grass before them.
    const Picture step9 = run.At("step9");
    EXPECT_TRUE(run.At("roster7").Near(600, 300, 237, 221, 183)) << "the members' list";
    EXPECT_TRUE(run.At("status7").Near(700, 200, 237, 221, 183)) << "the status";
    EXPECT_TRUE(run.At("picker").Near(330, 300, 246, 214, 170)) << "the picker";
    EXPECT_TRUE(run.At("skills").Near(460, 300, 242, 234, 214)) << "the techniques";
    EXPECT_TRUE(run.At("gatemenu").Near(330, 300, 246, 214, 170)) << "the gate's menu";
    EXPECT_FALSE(step9.Near(330, 300, 246, 214, 170)) << "no window at step 9";
    // Set out pays the fee: the money box changes (496 -> 494).
    const Picture setout = run.At("setout");
    EXPECT_GT(Changed(step9, setout, 24, 666, 300, 60), 50);

    // The close (at step 99, after the sale) hides the guide and frees the
    // menu bar: every button's face lit, no guide marker over the bar
    // (markers are the red arrows standing on its buttons' tops, y
    // 160..192, brick 148, 58, 60 in their middle), where the guided bar
    // of step 99 shows three.
    const Picture resumed = run.At("resumed"), closed = run.At("closed");
    EXPECT_TRUE(GuideShown(resumed));
    EXPECT_FALSE(GuideShown(closed));
    const int arrowsLeading = resumed.Count(814, 155, 506, 45, 148, 58, 60, 24);
    const int arrowsClosed = closed.Count(814, 155, 506, 45, 148, 58, 60, 24);
    EXPECT_GT(arrowsLeading - arrowsClosed, 60) << "markers while the guide leads";
    EXPECT_GT(Changed(resumed, closed, 822, 98, 490, 62), 2000) << "the guided buttons lit";

    // The gate's tap takes what the run found: the bags' message window
    // (its face 28, 36, 42 over the yard's middle, x 400..900, 250..500 up);
    // the result's icons stay with the battle view, so once the message is
    // closed the yard below the workbench (x 360..970, 150..295 up) is as
    // the run left it.
    EXPECT_GT(run.At("found").Count(400, 250, 500, 250, 28, 36, 42, 6), 100000) << "the bags' message";
    EXPECT_EQ(Changed(run.At("cleared"), run.At("bagged"), 360, 150, 610, 145), 0) << "no icons over the yard";

    // The slot file the pause menu saved at step 10.
    const std::string dump = Dump(run.root + "/step10");
    for (const char* line :
         {"slotLabel = \"Ada\"\n", "  valueE = 1\n", "  valueD = 1\n", "  money = 494\n", "  storyStep = 10\n",
          "  valueC = 10\n",
          // entries 0, 1 and 5 done; 2 to 4 and 6 to 8 listed
          "counts350 = System.Int32[350] [2, 2, 1, 1, 1, 2, 1, 1, 1, 0 (x341)]",
          // kinds 7 and 15 (entry 5 made them known for the gathering
          // bench) and 120 known; the two jobs took all four of 7 and 15
          "flags1001 = System.Boolean[1001] [false (x7), true, false (x7), true, false (x104), true, "
          "false (x880)]",
          "counts1002 = System.Int32[1002] [0 (x1002)]",
          // Velsin's first place (2 x 5 + 0) holds the second blade
          "state290 = System.Collections.Generic.List`1<System.String>[290] {\n    [10] list(10) {\n"
          "      [0] \"120\""})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump.substr(0, 3000);
    // The first area is open: its first stage's row (state40 row 0) exists.
    EXPECT_NE(dump.find("state40 = System.Collections.Generic.List`1<System.String>[40] {\n    [0] list(22) {"),
              std::string::npos)
        << dump.substr(0, 600);
    // Velsin (2) and Nonesu (3) are members.
    const size_t members = dump.find("state60 = ");
    ASSERT_NE(members, std::string::npos);
    const std::string memberRows = dump.substr(members, dump.find("state300b = ", members) - members);
    for (const char* row : {"[2] list(19) {\n      [0] \"Velsin\"", "[3] list(19) {\n      [0] \"Nonesu\""})
        EXPECT_NE(memberRows.find(row), std::string::npos) << row << "\n" << memberRows;
    // Velsin's first technique place holds what the blade teaches (kind
    // 120's technique, 9), the other four are empty.
    const size_t velsin = memberRows.find("[2] list(19) {");
    EXPECT_NE(memberRows.find("[13] \"9\"\n      [14] \"999\"", velsin), std::string::npos) << memberRows;
    // Column 0: the workbench (2), the gate (4) and the storehouse (5) at
    // level 1, Velsin (member 2) carried from the workbench (value 6 + 2,
    // now "0") to the gate (value 6 + 4).
    const size_t row0 = dump.find("state4 = ");
    ASSERT_NE(row0, std::string::npos);
    const std::string facilities = dump.substr(row0, 600);
    for (const char* cell : {"[2] \"1\"", "[4] \"1\"", "[5] \"1\"", "[8] \"0\"", "[10] \"2\""})
        EXPECT_NE(facilities.find(cell), std::string::npos) << cell << "\n" << facilities;

    // After the bags: still step 10; the money is the 494 of the dispatch
    // and what the bags held: every roll of the guided foe is a bag, three
    // for each of its six fighting places in the guided lineup, eighteen
    // paid as eighteen times one draw of 10000 to 99999. Bags go to no stock
    // (kind 112 stays at 0).
    const std::string bagged = Dump(run.root + "/bagged");
    EXPECT_EQ(Field(bagged, "storyStep"), 10);
    const long money = Field(bagged, "money");
    EXPECT_EQ((money - 494) % 18, 0) << money;
    EXPECT_GE((money - 494) / 18, 10000) << money;
    EXPECT_LE((money - 494) / 18, 99999) << money;
    const std::vector<long> stock = Ints(bagged, "counts1002");
    ASSERT_EQ(stock.size(), 1002u) << bagged.substr(0, 600);
    EXPECT_EQ(stock[112], 0);
    // The guide: page 32 at step 10, page 33 at the hand-in, page 34 three
    // seconds later (each a new text), still shown after the sale.
    const Picture page32 = run.At("bagged"), page33 = run.At("page33"), page34 = run.At("page34"),
                  paid = run.At("paid");
    for (const Picture* p : {&page32, &page33, &page34, &paid})
        EXPECT_TRUE(GuideShown(*p));
    EXPECT_GT(Changed(page32, page33, kTextX, kTextY, kTextW, kTextH), 200) << "page 33";
    EXPECT_GT(Changed(page33, page34, kTextX, kTextY, kTextW, kTextH), 200) << "page 34";
    EXPECT_EQ(Changed(page34, paid, kTextX, kTextY, kTextW, kTextH), 0) << "page 34 stays";

    // The save once the blade is made, by hand: step 99 (11, then 99 after
    // the two pages); entry 2 done and entry 10 listed; area 32 open; the
    // money less the task's 60000 (a third of the eighteen bags' least) and Nonesu's fee
    // 2; the task pays 8 of kinds 7 and 15 and the job uses 2 of each, so
    // 6 of each more than the bags left, the stock otherwise as they left
    // it; one owned piece, kind 120, with its price in cell 9.
    const std::string made = Dump(run.root + "/made");
    EXPECT_EQ(Field(made, "storyStep"), 99);
    EXPECT_EQ(Field(made, "money"), money - 60000 - 2);
    const std::vector<long> states = Ints(made, "counts350");
    ASSERT_GT(states.size(), 10u);
    EXPECT_EQ(states[2], 2);
    EXPECT_EQ(states[10], 1);
    std::vector<long> afterJob = stock;
    afterJob[7] += 6;
    afterJob[15] += 6;
    EXPECT_EQ(Ints(made, "counts1002"), afterJob);
    EXPECT_NE(made.find("\n    [32] list("), std::string::npos) << "area 32";
    EXPECT_EQ(OwnedCell(made, 0), "120");
    const long price = std::strtol(OwnedCell(made, 9).c_str(), nullptr, 10);
    EXPECT_GT(price, 0);
    // The storehouse's tap shows the piece on the picker's parchment; the
    // visitor pays its price.
    EXPECT_TRUE(run.At("store").Near(600, 150, 246, 214, 170)) << "the owned pieces";
    EXPECT_FALSE(paid.Near(600, 150, 246, 214, 170)) << "the window closes with its last piece";

    // The last save, after the sale and the guide's close: the piece is
    // gone, its price paid, and the slot keeps the guide closed.
    const std::string last = Dump(slotFile);
    EXPECT_EQ(Field(last, "storyStep"), 99);
    EXPECT_EQ(Field(last, "money"), money - 60000 - 2 + price);
    EXPECT_NE(last.find("\n  stateList = list(0) []"), std::string::npos);
    EXPECT_NE(last.find("\n  guideOff = true\n"), std::string::npos);
    EXPECT_NE(made.find("\n  guideOff = false\n"), std::string::npos);

    // A second start on the same home: Start, slot 0's Play, and the yard
    // at step 99: the same money in the money box as at the kill, and the
    // guide the player closed stays closed.
    PlayerRun again = run;
    again.captures = run.root + "/captures-again";
    fs::create_directories(again.captures);
    const std::string script2 = run.root + "/again.txt";
    std::ofstream(script2) << Script({kStart, kPlaySlot0}, {{420, "yard"}});
    const int status = std::system((Command(again, 421, script2) + " > '" + run.root + "/again.log' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    again.log = Read(run.root + "/again.log");
    ExpectCleanLog(again.log);
    const Picture yard = again.At("yard");
    EXPECT_EQ(Changed(run.At("kill-now"), yard, 24, 666, 300, 60), 0) << "the money box";
    EXPECT_FALSE(GuideShown(yard));
    fs::remove_all(run.root);
}
} // namespace

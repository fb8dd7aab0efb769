// The player on the game's bundle, as its own program, on the roads of the
// start that the first game does not take: the first launch in language 1
// (the start-up notice and its five seconds) and a later launch that keeps
// the player's choices; cloud copies between two homes that share one
// key-value store file, and a download whose bytes are not a save; the pause
// menu's save, the speed panel's 2x and the way back to the title.
//
// Captures count presented frames; the headless game runs 30 of them a
// second. Touches are in view points (half the screen pixels, from the top
// left); picture positions are screen pixels from the bottom left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

struct PlayerRun
{
    int exitCode = -1;
    std::string log;
};

// One headless run of `frames` ticks, a capture every `every` presented frames.
PlayerRun Player(const std::string& bundle, const std::string& home, int frames, int every, const std::string& script,
                 const std::string& extra = "")
{
    const std::string captures = home + ".captures";
    fs::remove_all(captures);
    fs::create_directories(captures);
    std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + bundle + "' --home='" +
                          home + "' --frames=" + std::to_string(frames) + " --capture='" + captures +
                          "' --capture-every=" + std::to_string(every) + " " + extra;
    if (!script.empty())
    {
        std::ofstream(home + ".script") << script;
        command += " --script='" + home + ".script'";
    }
    command += " > '" + home + ".log' 2>&1";
    PlayerRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(home + ".log");
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the rectangle within `near` of the colour in each channel.
    int Count(int x0, int y0, int w, int h, int r, int g, int b, int near = 40) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += std::abs(p[0] - r) < near && std::abs(p[1] - g) < near && std::abs(p[2] - b) < near;
            }
        return n;
    }
    template <class F> int CountWhere(F&& test) const
    {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            n += test(int(rgba[i]), int(rgba[i + 1]), int(rgba[i + 2]));
        return n;
    }
};

Picture Frame(const std::string& home, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(home + ".captures" + name, &p.width, &p.height, &p.rgba)) << name;
    return p;
}

// A fresh folder with a copy of the bundle of its own (the game keeps its
// master-data cache in the bundle), at root/bundle.
std::string Root(const char* what)
{
    const std::string root =
        (fs::temp_directory_path() / (std::string("orvex-start-") + what + "-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    return root;
}

// A slot file written by savegen into a home's container.
void WriteSlot(const std::string& root, const std::string& home, const std::string& slotJson)
{
    const std::string description = root + "/slots.json";
    std::ofstream(description) << "{\"slots\": [" << slotJson << "]}";
    const std::string command = std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + description + "' '" + home +
                                "/AppGroups/group.orvex.sample' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The title's pieces: the Start button's gold face (the main panel), the
// loading picture in the middle of the start-up wait and the notice's light
// text line above it.
constexpr int kGoldR = 236, kGoldG = 196, kGoldB = 76;
bool MenuShown(const Picture& p)
{
    return p.Count(560, 300, 220, 50, kGoldR, kGoldG, kGoldB) > 2000;
}
// The middle of the screen: the start-up scene's blue backdrop behind its
// wordmark, or the title's loading picture (warm colours on its own dark
// ground, no start-up blue).
bool StartUpShown(const Picture& p)
{
    return p.Count(547, 275, 240, 160, 40, 66, 126, 12) > 240 * 160 / 2;
}
bool LoadingPictureShown(const Picture& p)
{
    return !StartUpShown(p) && p.Count(547, 275, 240, 160, 25, 35, 51, 12) < 240 * 160 / 2;
}
bool NoticeShown(const Picture& p)
{
    return p.Count(130, 560, 1070, 40, 236, 232, 214, 40) > 500;
}

// The title scene starts with presented frame 32 (the start-up scene's one
// second). In language 1 its first title holds the start-up wait of 5 s, then
// the menu comes 2 s later: absent at 6.9 s (frame 239), shown at 7.1 s (245).
TEST(GameStartRun, TheFirstLaunchInLanguage1WaitsSevenSecondsAndALaterOneKeepsThePlayersChoices)
{
    const std::string root = Root("languages");
    const std::string home = root + "/home";
    const PlayerRun first = Player(root + "/bundle", home, 246, 2, "", "--languages=fr");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_TRUE(StartUpShown(Frame(home, 31))) << "still the start-up scene";
    EXPECT_FALSE(LoadingPictureShown(Frame(home, 31))) << "still the start-up scene";
    const Picture loading = Frame(home, 33);
    EXPECT_TRUE(LoadingPictureShown(loading));
    EXPECT_TRUE(NoticeShown(loading));
    EXPECT_FALSE(MenuShown(Frame(home, 239)));
    EXPECT_TRUE(MenuShown(Frame(home, 245)));
    // The first start's choices: language 1 from the system's French, both
    // volumes 1, the three switches on, slot 0.
    const std::string prefs = Read(home + "/Library/Preferences/org.orvex.sample.plist");
    for (const char* entry :
         {"<key>language</key>\n\t<integer>1</integer>", "<key>music_volume</key>\n\t<real>1</real>",
          "<key>effects_volume</key>\n\t<real>1</real>", "<key>field_drag</key>\n\t<integer>1</integer>",
          "<key>idle_chatter</key>\n\t<integer>1</integer>", "<key>title_balloons</key>\n\t<integer>1</integer>",
          "<key>orvex.currentSlot</key>\n\t<integer>0</integer>"})
        EXPECT_NE(prefs.find(entry), std::string::npos) << entry << "\n" << prefs;

    // A later launch on an English system keeps language 1; the start-up
    // scene resets the notice at every launch, so its title waits again
    // with the notice shown.
    const PlayerRun second = Player(root + "/bundle", home, 62, 60, "", "--languages=en");
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const Picture again = Frame(home, 61);
    EXPECT_TRUE(LoadingPictureShown(again));
    EXPECT_TRUE(NoticeShown(again));
    EXPECT_FALSE(MenuShown(again));
    EXPECT_NE(
        Read(home + "/Library/Preferences/org.orvex.sample.plist").find("<key>language</key>\n\t<integer>1</integer>"),
        std::string::npos);
    fs::remove_all(root);
}

// The title's menu shows at frame 92 in language 0. Start (667, 328); on
// the slot panel row 1's upload button (996, 360) and download button
// (1182, 360); the comparison dialog's confirm (514, 232) and cancel
// (824, 232).
constexpr const char* kUploadSlot1 = "120 touch down 0 333 211\n122 touch up 0 333 211\n"
                                     "140 touch down 0 498 180\n142 touch up 0 498 180\n"
                                     "160 touch down 0 257 259\n162 touch up 0 257 259\n";
// The first dialog's time request is answered after its end-of-frame check,
// so the download asks twice: cancel, then the second dialog shows the
// answer and confirms.
constexpr const char* kDownloadSlot1 = "120 touch down 0 333 211\n122 touch up 0 333 211\n"
                                       "140 touch down 0 591 180\n142 touch up 0 591 180\n"
                                       "160 touch down 0 412 259\n162 touch up 0 412 259\n"
                                       "170 touch down 0 591 180\n172 touch up 0 591 180\n"
                                       "190 touch down 0 257 259\n192 touch up 0 257 259\n";

TEST(GameStartRun, ASlotGoesThroughTheCloudFromOneHomeToAnotherAndBytesThatAreNoSaveAreRefused)
{
    const std::string root = Root("cloud");
    const std::string cloud = root + "/cloud.plist";
    const std::string a = root + "/a", b = root + "/b", c = root + "/c";
    const std::string slot1 = "/AppGroups/group.orvex.sample/save1";
    WriteSlot(root, a, R"({"slot": 1, "slotLabel": "Ada", "valueB": 2, "money": 1234})");

    const PlayerRun upload = Player(root + "/bundle", a, 180, 1000, kUploadSlot1, "--icloud='" + cloud + "'");
    ASSERT_EQ(upload.exitCode, 0) << upload.log;
    const std::string store = Read(cloud);
    EXPECT_NE(store.find("<key>1</key>\n\t<data>"), std::string::npos);
    EXPECT_NE(store.find("<key>1_time</key>\n\t<string>"), std::string::npos);

    const PlayerRun download = Player(root + "/bundle", b, 210, 180, kDownloadSlot1, "--icloud='" + cloud + "'");
    ASSERT_EQ(download.exitCode, 0) << download.log;
    ASSERT_TRUE(fs::exists(b + slot1));
    EXPECT_EQ(Read(b + slot1), Read(a + slot1)) << "the copy is the uploaded slot, byte for byte";
    // Frame 181: the second dialog (294, 160, 750 x 400) on its dark ground,
    // its body's three light lines: the local time ("Empty"), the cloud time
    // and the question.
    const Picture dialog = Frame(b, 181);
    EXPECT_GT(dialog.Count(320, 380, 450, 100, 236, 232, 214, 40), 1500);

    // A store whose slot-1 bytes are not a save record: the download is
    // refused with its reason and the slot of the third home stays as it was.
    const std::string bad = root + "/bad.plist";
    std::ofstream(bad) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "\t<key>1</key>\n\t<data>bm90IGEgcmVjb3Jk</data>\n"
                          "\t<key>1_time</key>\n\t<string>12/28/2026 8:00:00 PM</string>\n</dict>\n</plist>\n";
    WriteSlot(root, c, R"({"slot": 1, "slotLabel": "Bo", "money": 7})");
    const std::string before = Read(c + slot1);
    const PlayerRun refused = Player(root + "/bundle", c, 210, 1000, kDownloadSlot1, "--icloud='" + bad + "'");
    ASSERT_EQ(refused.exitCode, 0) << refused.log;
    EXPECT_NE(refused.log.find("The cloud copy is not a save record and was not taken"), std::string::npos)
        << refused.log;
    EXPECT_EQ(Read(c + slot1), before);
    fs::remove_all(root);
}

// A saved game continued from the title (Start, slot 0's Play) stands in the
// game scene by frame 161. The pause button (1180, 698) dims the screen;
// Save (667, 470) writes the slot and shows text 331 in the message panel;
// its done button (667, 155) and Resume (667, 550) close it; the speed
// panel's 2x (56, 390: the panel upright in the left margin) marks its
// button; paused again, the title button
// (667, 390) and the confirmation's yes (667, 320) go back to the title.
constexpr const char* kPauseRoad = "100 touch down 0 333 211\n102 touch up 0 333 211\n"
                                   "130 touch down 0 348 120\n132 touch up 0 348 120\n"
                                   "170 touch down 0 590 26\n172 touch up 0 590 26\n"
                                   "190 touch down 0 333 140\n192 touch up 0 333 140\n"
                                   "215 touch down 0 333 297\n217 touch up 0 333 297\n"
                                   "225 touch down 0 333 100\n227 touch up 0 333 100\n"
                                   "235 touch down 0 28 180\n237 touch up 0 28 180\n"
                                   "260 touch down 0 590 26\n262 touch up 0 590 26\n"
                                   "270 touch down 0 333 180\n272 touch up 0 333 180\n"
                                   "280 touch down 0 333 215\n282 touch up 0 333 215\n";

TEST(GameStartRun, ThePauseMenuSavesResumesAtTheChosenSpeedAndGoesBackToTheTitle)
{
    const std::string root = Root("pause");
    const std::string home = root + "/home";
    WriteSlot(root, home, R"({"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 500, "storyStep": 12})");
    const std::string slot0 = home + "/AppGroups/group.orvex.sample/save0";
    const auto writtenBefore = fs::last_write_time(slot0);
    // Taps at fixed ticks: the loads end at the same frames on any machine.
    const PlayerRun run = Player(root + "/bundle", home, 330, 5, kPauseRoad, "--lockstep-loading");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
    // The grass (84, 150, 72) of the field in the middle, then dimmed.
    const int grass = 300 * 100;
    EXPECT_GT(Frame(home, 161).Count(500, 120, 300, 100, 84, 150, 72, 30), grass / 2);
    EXPECT_GT(Frame(home, 181).Count(500, 120, 300, 100, 38, 68, 32, 20), grass / 2);
    // Saved: the message panel's light text, the slot file written again.
    EXPECT_GT(Frame(home, 201).Count(470, 130, 390, 100, 236, 232, 214, 30), 200);
    EXPECT_NE(run.log.find("Save slot 0 in place"), std::string::npos);
    EXPECT_NE(fs::last_write_time(slot0), writtenBefore);
    // Resumed at 2x: no dimming, and of the three speed buttons (60 x 50 at
    // x 26, y 430 (1x), 365 (2x) and 300 (3x): the panel upright in the left
    // margin, clear of the windows and the battle view) only 2x has the gold
    // outline.
    const Picture resumed = Frame(home, 246);
    EXPECT_GT(resumed.Count(500, 120, 300, 100, 84, 150, 72, 30), grass / 2);
    EXPECT_GT(resumed.Count(22, 361, 68, 58, kGoldR, kGoldG, kGoldB), 400);
    EXPECT_EQ(resumed.Count(22, 426, 68, 58, kGoldR, kGoldG, kGoldB), 0);
    EXPECT_EQ(resumed.Count(22, 296, 68, 58, kGoldR, kGoldG, kGoldB), 0);
    EXPECT_GT(resumed.Count(24, 666, 300, 60, 45, 61, 62, 12), 5000) << "the money box";
    // Back at the title: its backdrop's undimmed green and no money box.
    const Picture title = Frame(home, 331);
    EXPECT_GT(title.Count(500, 120, 300, 100, 84, 150, 72, 30), grass / 2);
    EXPECT_EQ(title.Count(24, 666, 300, 60, 45, 61, 62, 12), 0) << "no money box";
    fs::remove_all(root);
}
// Damaged input on the way to the slot panel: preferences out of their
// ranges or holding text where numbers belong, and a slot file cut in half.
// Each run says what it found, goes on to the slot panel and loses nothing:
// slot 0 (at chapter 3, the plum backdrop) is untouched and the cut file is
// kept aside under a name of its own.
TEST(GameStartRun, DamagedPreferencesAndASlotFileCutInHalfAreReportedAndTheGameGoesOn)
{
    const std::string root = Root("damaged");
    const struct
    {
        const char* name;
        const char* prefs; // the preferences' entries
        std::vector<std::string> logged;
    } cases[] = {
        {"out of range",
         "<key>language</key><integer>9</integer><key>orvex.currentSlot</key><integer>7</integer>",
         {"The language preference holds 9; language 0 is used",
          "The current-slot preference holds 7; slot 0 is used"}},
        {"text for numbers",
         "<key>language</key><string>nine</string><key>orvex.currentSlot</key><string>x</string>"
         "<key>music_volume</key><string>loud</string>",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string home = root + "/" + std::string(c.name).replace(std::string(c.name).find(' '), 1, "-");
        WriteSlot(root, home, R"({"slot": 0, "slotLabel": "Ada", "valueB": 3}, {"slot": 1, "slotLabel": "Bo"})");
        const std::string container = home + "/AppGroups/group.orvex.sample";
        const std::string whole = Read(container + "/save1");
        std::ofstream(container + "/save1", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
        const std::string slot0 = Read(container + "/save0");
        fs::create_directories(home + "/Library/Preferences");
        std::ofstream(home + "/Library/Preferences/org.orvex.sample.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << c.prefs
            << "</dict></plist>\n";
        const PlayerRun run =
            Player(root + "/bundle", home, 130, 90, "100 touch down 0 333 211\n102 touch up 0 333 211\n");
        ASSERT_EQ(run.exitCode, 0) << run.log;
        for (const std::string& line : c.logged)
            EXPECT_NE(run.log.find(line), std::string::npos) << line;
        EXPECT_NE(run.log.find("The unreadable save was kept as"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("Exception: "), std::string::npos) << run.log;
        // Frame 91, the title: the backdrop of slot 0's chapter 3 (plum).
        const Picture title = Frame(home, 91);
        EXPECT_GT(title.CountWhere([](int r, int g, int b) { return r > g + 20 && b > g + 20; }), 1334 * 750 / 4);
        // Nothing saved is lost: slot 0 as written, the cut file kept aside.
        EXPECT_EQ(Read(container + "/save0"), slot0);
        bool keptAside = false;
        for (const auto& e : fs::directory_iterator(container))
            keptAside = keptAside || (e.path().filename().string().rfind("save1", 0) == 0 &&
                                      Read(e.path().string()) == whole.substr(0, whole.size() / 2));
        EXPECT_TRUE(keptAside);
    }
    fs::remove_all(root);
}
} // namespace

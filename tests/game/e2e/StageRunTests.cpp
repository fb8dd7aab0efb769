// The player on the game's bundle for the story stage and its music: a save
// at story step 0 with no money, continued from the title, plays the opening
// event on the field. The captures show the menu bar slid away, the cast at
// its stage places and a balloon over the first speaker typing dark text;
// taps complete a line and then close it; the curtain blacks the screen; at
// the end the cast is gone, the menu bar is back and the outcome's reward is
// in the money. The audio mix carries the story tune during the event and the
// field tune after it, at half the saved music volume.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"
#include "tools/artgen/Sound.h"

namespace
{
namespace fs = std::filesystem;

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the rectangle (screen pixels from the bottom left) for which the test holds.
    template <class F> int Count(int x0, int y0, int w, int h, F&& test) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x)
            {
                const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
                n += test(int(p[0]), int(p[1]), int(p[2]));
            }
        return n;
    }
};

Picture Capture(const std::string& dir, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    Picture p;
    EXPECT_TRUE(plat::host::ReadPng(dir + name, &p.width, &p.height, &p.rgba)) << name;
    return p;
}

bool Near(int r, int g, int b, int R, int G, int B, int d)
{
    return std::abs(r - R) < d && std::abs(g - G) < d && std::abs(b - B) < d;
}

// The look of the scene's parts (data/scenes/game/stage, tools/artgen/STYLE.md).
const auto kBalloon = [](int r, int g, int b) { return Near(r, g, b, 250, 245, 230, 10); };
const auto kDarkText = [](int r, int g, int b) { return r < 120 && g < 120 && b < 120; };
const auto kInk = [](int r, int g, int b) { return Near(r, g, b, 0x1a, 0x16, 0x24, 12); };
const auto kBlack = [](int r, int g, int b) { return r < 10 && g < 10 && b < 10; };
const auto kMenuFace = [](int r, int g, int b) { return Near(r, g, b, 216, 204, 165, 12); };
const auto kGold = [](int r, int g, int b) { return Near(r, g, b, 255, 219, 76, 40); };

// The stage places stand 138 design pixels below where the cast walks up to,
// at (60 + 40 p, -52) once there; a design pixel is two screen pixels, the
// origin at the screen's centre (667, 375). A figure is 24 x 32 with its soles
// at its place; a balloon 150 x 34 stands 30 above the soles.
int PlaceX(int p)
{
    return 667 + 2 * (60 + 40 * p);
}
constexpr int kSoles = 375 - 2 * 52, kBalloonBottom = 375 - 2 * 22;

int Figure(const Picture& shot, int p)
{
    return shot.Count(PlaceX(p) - 24, kSoles, 48, 64, kInk);
}

// The mix as mono samples (the mean of the two channels) and its rate.
struct Mix
{
    int rate = 0;
    std::vector<float> mono;
};

Mix ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Mix mix;
    auto u32 = [&](size_t at)
    {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return mix;
    int channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0)
        {
            channels = uint8_t(bytes[at + 10]);
            mix.rate = int(u32(at + 12));
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && channels == 2)
        {
            const size_t frames = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            mix.mono.resize(frames);
            for (size_t i = 0; i < frames; ++i)
            {
                int16_t l = 0, r = 0;
                std::memcpy(&l, bytes.data() + at + 8 + 4 * i, 2);
                std::memcpy(&r, bytes.data() + at + 10 + 4 * i, 2);
                mix.mono[i] = (float(l) + float(r)) / 65536.0f;
            }
        }
        at += 8 + size;
    }
    return mix;
}

// Loudness every 50 ms.
std::vector<double> Envelope(const float* samples, size_t count, int rate)
{
    const size_t block = size_t(rate) / 20;
    std::vector<double> out;
    for (size_t at = 0; at + block <= count; at += block)
    {
        double sum = 0;
        for (size_t i = 0; i < block; ++i)
            sum += double(samples[at + i]) * double(samples[at + i]);
        out.push_back(std::sqrt(sum / double(block)));
    }
    return out;
}

struct Match
{
    double correlation = -1; // of the loudness curves, at the best offset
    double level = 0;        // the mix's loudness over the track's there
};

// How well a stretch of the mix follows a generated track (played from its
// start, then its loop again and again) at the best offset into it.
Match Follow(const std::vector<double>& window, const artgen::Clip& clip)
{
    std::vector<float> pcm(clip.pcm.begin(), clip.pcm.end());
    for (float& s : pcm)
        s /= 32768.0f;
    std::vector<double> track = Envelope(pcm.data(), pcm.size(), clip.rate);
    const size_t loop = size_t(clip.loopStart) * 20 / size_t(clip.rate);
    const std::vector<double> once = track;
    for (int k = 0; k < 2; ++k)
        track.insert(track.end(), once.begin() + std::ptrdiff_t(std::min(loop, once.size())), once.end());
    Match best;
    const size_t n = window.size();
    for (size_t off = 0; off + n <= track.size(); ++off)
    {
        double ma = 0, mb = 0;
        for (size_t i = 0; i < n; ++i)
            ma += window[i], mb += track[off + i];
        ma /= double(n), mb /= double(n);
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double a = window[i] - ma, b = track[off + i] - mb;
            ab += a * b, aa += a * a, bb += b * b;
        }
        const double c = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1;
        if (c > best.correlation)
            best = {c, mb > 0 ? ma / mb : 0};
    }
    return best;
}

const artgen::Clip& Track(const char* name)
{
    static std::vector<artgen::Clip> clips;
    for (const artgen::Clip& c : clips)
        if (c.name == name)
            return c;
    for (const artgen::Score& s : artgen::GameScores())
        if (std::string(s.name) == name)
        {
            artgen::Clip c;
            std::string error;
            EXPECT_TRUE(artgen::RenderScore(s.name, s.text, c, error)) << error;
            c.name = name;
            clips.push_back(std::move(c));
            return clips.back();
        }
    ADD_FAILURE() << "no score " << name;
    static artgen::Clip none;
    return none;
}

// The title's Start and slot 0's Play (view points, half the screen pixels
// from the top left); the game scene stands from about frame 360. Then a tap
// every ten frames on the grass (frames 5 past each capture): a tap while a
// line types completes it, the next one closes it, a tap with nothing shown
// does nothing. Captures every tenth frame, from frame 1.
constexpr int kRunFrames = 1560, kEvery = 10;
std::string Script()
{
    std::string s = "300 touch down 0 333 211\n302 touch up 0 333 211\n"
                    "340 touch down 0 348 120\n342 touch up 0 348 120\n";
    for (int f = 405; f < 1400; f += kEvery)
        s += std::to_string(f) + " touch down 0 450 280\n" + std::to_string(f + 2) + " touch up 0 450 280\n";
    return s;
}

TEST(StageRun, TheOpeningEventPlaysOnTheFieldToItsTuneAndEndsWithItsOutcome)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-stage-run-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    std::ofstream(root + "/slots.json") << R"({"slots": [{"slot": 0, "slotLabel": "Ada"}]})";
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json' '" + root +
                           "/home/AppGroups/group.orvex.sample' > /dev/null")
                              .c_str()),
              0);
    // The yard's idle lines off (the settings' "Field chatter"): the lead's
    // hints and the figures' remarks come at random times, and a line's
    // blips over the field tune's window after the event would drown the
    // tune the mix is read for. The title fills in the other settings.
    fs::create_directories(root + "/home/Library/Preferences");
    std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>idle_chatter</key>\n\t<integer>0</integer>\n</dict>\n</plist>\n";
    std::ofstream(root + "/input.txt") << Script();
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" +
                                root + "/bundle' --home='" + root + "/home' --frames=" + std::to_string(kRunFrames) +
                                " --capture='" + root + "/captures' --capture-every=" + std::to_string(kEvery) +
                                " --script='" + root + "/input.txt' --audio-wav='" + root + "/mix.wav' > '" + root +
                                "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    {
        std::ifstream in(root + "/log.txt");
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The event plays every token: no error line names it, nothing raises.
    EXPECT_EQ(log.find("story event 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
    const std::string captures = root + "/captures";

    // The captures in order. A balloon over the first or the third speaker
    // shows in the strip of it that no other speaker's balloon covers.
    std::vector<int> frames;
    for (int f = 1; f <= kRunFrames; f += kEvery)
        frames.push_back(f);
    std::vector<Picture> shots;
    for (int f : frames)
        shots.push_back(Capture(captures, f));
    const int strip[2] = {PlaceX(0) - 148, PlaceX(2) + 78}, speaker[2] = {0, 2};
    auto balloon = [&](size_t i, int k) { return shots[i].Count(strip[k], kBalloonBottom, 70, 68, kBalloon) > 2000; };
    auto text = [&](size_t i, int k)
    { return shots[i].Count(PlaceX(speaker[k]) - 140, kBalloonBottom + 4, 280, 60, kDarkText); };
    size_t first = 0;
    while (first < shots.size() && !balloon(first, 0))
        ++first;
    ASSERT_LT(first + 3, shots.size()) << "no balloon over the first speaker";
    // The first line: the menu bar has slid below the screen, the cast
    // stands at its three places, and over the first speaker a balloon
    // shows dark text.
    EXPECT_EQ(shots[first].Count(822, 98, 490, 62, kMenuFace), 0);
    for (int p = 0; p < 3; ++p)
        EXPECT_GT(Figure(shots[first], p), 150) << "cast member " << p;
    EXPECT_GT(text(first, 0), 5);
    // Lines type, a tap completes one (its balloon still open, with more
    // text), the next tap closes it: over the event's lines, some capture
    // catches a line typing and the next one the same balloon complete, and
    // some balloon closes from one capture to the next.
    bool completed = false, closed = false;
    for (size_t i = first; i + 1 < shots.size(); ++i)
        for (int k = 0; k < 2; ++k)
        {
            completed |= balloon(i, k) && balloon(i + 1, k) && text(i + 1, k) > text(i, k) + 50;
            closed |= balloon(i, k) && !balloon(i + 1, k);
        }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(closed);

    // The curtain: the screen's centre is black while it is down; after it
    // has risen the cast walks off and is gone.
    auto black = [&](size_t i) { return shots[i].Count(567, 275, 200, 200, kBlack) == 200 * 200; };
    size_t curtain = first;
    while (curtain < shots.size() && !black(curtain))
        ++curtain;
    ASSERT_LT(curtain, shots.size()) << "no curtain";
    auto castGone = [&](size_t i)
    { return !black(i) && Figure(shots[i], 0) < 10 && Figure(shots[i], 1) < 10 && Figure(shots[i], 2) < 10; };
    size_t gone = curtain;
    while (gone < shots.size() && !castGone(gone))
        ++gone;
    ASSERT_LT(gone + 25, shots.size()) << "the cast did not leave";
    // Five seconds on: the menu bar is back and the opening's outcome paid
    // its reward, 200 (three digits in the money box where a new game shows
    // one), with its message window over the field.
    const Picture& after = shots[gone + 15];
    EXPECT_GT(after.Count(822, 98, 490, 62, kMenuFace), 2000);
    EXPECT_GT(after.Count(64, 672, 46, 48, kGold), 40);
    // The outcome opens the guide (its band along the top at (340, 630), 600
    // x 120, clear of the message window below it): its first page in light
    // text over the band's dark ground (the text from (412, 636), 456 x 108),
    // and its two arrows, white while there is no page either way.
    const auto white = [](int r, int g, int b) { return r > 245 && g > 245 && b > 245; };
    const auto guideText = [](int r, int g, int b) { return Near(r, g, b, 237, 230, 204, 30); };
    EXPECT_GT(after.Count(412, 636, 456, 108, guideText), 200);
    EXPECT_GT(after.Count(348, 670, 56, 40, white), 1200) << "the arrow back";
    EXPECT_GT(after.Count(876, 638, 56, 40, white), 1200) << "the arrow on";

    // The mix at 30 frames a second: the story tune from the event's start
    // to its end, the field tune after. Each is followed at half the saved
    // music volume (1 for a new player), which the mixer spreads over the two
    // channels at equal power (1/sqrt 2 each, so the channels' mean carries
    // 0.354 of the track). The windows, counted from the first line's
    // balloon and from the cast's walking off (the event ends 3 s later),
    // are stretches where no spot sound plays over the music.
    const Mix mix = ReadWav(root + "/mix.wav");
    ASSERT_GT(mix.rate, 0);
    const double firstLine = frames[first] / 30.0, left = frames[gone] / 30.0;
    ASSERT_GE(mix.mono.size(), size_t((left + 8) * mix.rate));
    auto window = [&](double from, double to)
    { return Envelope(mix.mono.data() + size_t(from * mix.rate), size_t((to - from) * mix.rate), mix.rate); };
    const std::vector<double> during = window(firstLine + 9, firstLine + 14), later = window(left + 5, left + 8);
    const Match storyDuring = Follow(during, Track("story")), fieldDuring = Follow(during, Track("field"));
    const Match storyLater = Follow(later, Track("story")), fieldLater = Follow(later, Track("field"));
    EXPECT_GT(storyDuring.correlation, 0.8);
    EXPECT_GT(storyDuring.correlation, fieldDuring.correlation + 0.2);
    EXPECT_NEAR(storyDuring.level, 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_GT(fieldLater.correlation, 0.8);
    EXPECT_GT(fieldLater.correlation, storyLater.correlation + 0.2);
    EXPECT_NEAR(fieldLater.level, 0.5 / std::sqrt(2.0), 0.05);
    fs::remove_all(root);
}

// A sale on a save past the opening (the yard's fixture): the stage's test
// driver sells an entry worth 250 two seconds after the game scene starts
// (tests/game/e2e/stage). The visitor walks 2 s to its place in the queue,
// P + (-20, 138) with P the stage's first place (60, -190), steps up to the
// counter in 0.5 s, greets for 2 s and pays: the money rises by 250 and the
// log reads text 141, the value and the currency suffix, 4.5 s after the sale.
TEST(StageRun, ASaleSendsAVisitorWhoQueuesGreetsAndPays)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-stage-sale-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_YARD_SAVE_WRITER) + "' '" + container + "' > /dev/null").c_str()),
              0);
    fs::copy(ORVEX_STAGE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    std::ofstream(root + "/input.txt") << "300 touch down 0 333 211\n302 touch up 0 333 211\n"
                                          "340 touch down 0 348 120\n342 touch up 0 348 120\n";
    // Loading takes frames by the real clock's budgets, so the game scene may
    // start later on a slow machine: the run leaves room for its 14 s of mix.
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" +
                                root + "/bundle' --home='" + root + "/home' --frames=1000 --capture='" + root +
                                "/captures' --capture-every=10 --script='" + root + "/input.txt' --audio-wav='" + root +
                                "/mix.wav' > '" + root + "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    {
        std::ifstream in(root + "/log.txt");
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
    EXPECT_EQ(log.find("visitor prefab"), std::string::npos) << log;
    // The driver's lines: the sale, then each change of the money text and
    // the log's newest line, with the seconds since the game scene started.
    double saleAt = -1, paidAt = -1;
    std::string paidLog, moneyBefore;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0;
        char money[64] = {0};
        if (std::sscanf(line.c_str(), "stage trace sale 250 at %lf", &t) == 1)
            saleAt = t;
        else if (std::sscanf(line.c_str(), "stage trace at %lf money %63s", &t, money) == 2)
        {
            // The log's newest line shows from the frame after the payment.
            if (std::string(money) == "250" && paidAt < 0)
                paidAt = t;
            else if (paidAt < 0)
                moneyBefore = money;
            if (std::string(money) == "250" && paidLog.empty() && t - paidAt < 0.1)
                if (const std::string shown = line.substr(line.find(" log ") + 5);
                    shown.find("250 G") != std::string::npos)
                    paidLog = shown;
        }
    }
    ASSERT_GE(saleAt, 2.0) << log;
    ASSERT_GE(paidAt, 0) << log;
    EXPECT_EQ(moneyBefore, "0");
    EXPECT_NEAR(paidAt - saleAt, 4.5, 0.1);
    // Text 141 serves the battle's loot line too (a name, then its items).
    EXPECT_EQ(paidLog, " +250 G");

    // The game scene's start on the run's clock, as the driver saw it (the
    // title's music plays before it, so the mix's first sound is not it).
    const Mix mix = ReadWav(root + "/mix.wav");
    ASSERT_GT(mix.rate, 0);
    double start = -1.0;
    std::istringstream again(log);
    for (std::string line; std::getline(again, line);)
        std::sscanf(line.c_str(), "stage trace scene starts at %lf", &start);
    ASSERT_GT(start, 5.0) << log;
    ASSERT_GE(mix.mono.size(), size_t((start + 14) * mix.rate));

    // About 2 s after the sale the visitor reaches its queue place (40, -52)
    // in design pixels, two screen pixels each from the centre; half a second
    // later it stands at the counter (60, -52) under its greeting balloon.
    // The balloon fits its line (one of 33 greetings, drawn at random), so
    // it is read in the middle over its speaker, where the narrowest one
    // (four font sizes: 36 design pixels, 72 on the screen) still lies.
    const int sale = int((start + saleAt) * 30.0 + 0.5);
    auto capture = [&](int frame) { return Capture(root + "/captures", 1 + (frame - 1 + 9) / 10 * 10); };
    bool queued = false, greeted = false;
    for (int f = sale + 45; f <= sale + 75 && !queued; f += 10)
        queued = capture(f).Count(667 + 80 - 24, kSoles, 48, 64, kInk) > 60;
    for (int f = sale + 80; f <= sale + 130 && !greeted; f += 10)
    {
        const Picture p = capture(f);
        greeted = p.Count(PlaceX(0) - 24, kSoles, 48, 64, kInk) > 60 &&
                  p.Count(PlaceX(0) - 28, kBalloonBottom, 56, 68, kBalloon) > 2000 &&
                  p.Count(PlaceX(0) - 140, kBalloonBottom + 4, 280, 60, kDarkText) > 20;
    }
    EXPECT_TRUE(queued);
    EXPECT_TRUE(greeted);
    // After the payment: the money box holds three digits.
    EXPECT_GT(capture(sale + 160).Count(64, 672, 46, 48, kGold), 40);

    // The mix: the field tune after the visitor has paid and gone (7 to 9 s
    // after the scene's start), then, with the battle view the driver opens at
    // 9 s and no dispatch running, one of the view's two idle tunes, at half
    // the music volume as the field's.
    auto window = [&](double from, double to)
    { return Envelope(mix.mono.data() + size_t(from * mix.rate), size_t((to - from) * mix.rate), mix.rate); };
    const std::vector<double> field = window(start + 7, start + 9), view = window(start + 10, start + 14);
    EXPECT_GT(Follow(field, Track("field")).correlation, 0.8);
    const Match idleA = Follow(view, Track("panel_idle_a")), idleB = Follow(view, Track("panel_idle_b"));
    const Match idle = idleA.correlation > idleB.correlation ? idleA : idleB;
    EXPECT_GT(idle.correlation, 0.8);
    EXPECT_GT(idle.correlation, Follow(view, Track("field")).correlation + 0.2);
    EXPECT_NEAR(idle.level, 0.5 / std::sqrt(2.0), 0.05);
    fs::remove_all(root);
}

// A tap on a waiting visitor pays at once: the same sale as above, with a
// tap every ten frames on the counter where the front visitor greets, P +
// (0, 138) = (60, -52) in design pixels, its figure's middle 16 above its
// soles: screen pixel (787, 303) from the bottom left, view point (394, 224)
// (half the screen pixels, from the top left). Taps while it still walks do
// nothing; the first one after its greeting starts (2.5 s after the sale)
// pays, a whole 1.7 s before it would pay by itself at 4.5 s: the money
// rises by the price once, the log reads the payment and the coin it pays
// with stands above it, 40 design pixels over its soles.
TEST(StageRun, ATapOnAWaitingVisitorPaysAtOnce)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-stage-tap-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    fs::create_directories(container);
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_YARD_SAVE_WRITER) + "' '" + container + "' > /dev/null").c_str()),
              0);
    fs::copy(ORVEX_STAGE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    {
        std::ofstream input(root + "/input.txt");
        input << "300 touch down 0 333 211\n302 touch up 0 333 211\n340 touch down 0 348 120\n342 touch up 0 348 120\n";
        for (int f = 400; f < 880; f += 10)
            input << f << " touch down 0 394 224\n" << f + 2 << " touch up 0 394 224\n";
    }
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" +
                                root + "/bundle' --home='" + root + "/home' --frames=900 --capture='" + root +
                                "/captures' --capture-every=10 --script='" + root + "/input.txt' > '" + root +
                                "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    {
        std::ifstream in(root + "/log.txt");
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
    double start = -1, saleAt = -1, paidAt = -1;
    std::string paidLog;
    std::vector<std::string> amounts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0;
        char money[64] = {0};
        std::sscanf(line.c_str(), "stage trace scene starts at %lf", &start);
        if (std::sscanf(line.c_str(), "stage trace sale 250 at %lf", &t) == 1)
            saleAt = t;
        else if (std::sscanf(line.c_str(), "stage trace at %lf money %63s", &t, money) == 2)
        {
            if (amounts.empty() || amounts.back() != money)
                amounts.push_back(money);
            if (std::string(money) == "250" && paidAt < 0)
                paidAt = t;
            if (std::string(money) == "250" && paidLog.empty())
                if (const std::string shown = line.substr(line.find(" log ") + 5);
                    shown.find("250 G") != std::string::npos)
                    paidLog = shown;
        }
    }
    ASSERT_GT(start, 0) << log;
    ASSERT_GE(saleAt, 2.0) << log;
    ASSERT_GE(paidAt, 0) << log;
    // Paid by the first tap on the greeting visitor, not by its own wait.
    EXPECT_GE(paidAt - saleAt, 2.45);
    EXPECT_LE(paidAt - saleAt, 2.95);
    // Once: from nothing to the price, and never more.
    EXPECT_EQ(amounts, (std::vector<std::string>{"0", "250"}));
    EXPECT_EQ(paidLog, " +250 G");

    // The coin (16 design pixels, gold) over the visitor's soles by 40 stands
    // in the capture after the payment and not in the one before the sale.
    const int paid = int((start + paidAt) * 30.0 + 0.5);
    auto capture = [&](int frame) { return Capture(root + "/captures", 1 + (frame - 1 + 9) / 10 * 10); };
    auto coin = [&](const Picture& p) { return p.Count(PlaceX(0) - 20, kSoles + 80 - 20, 40, 40, kGold); };
    EXPECT_GT(coin(capture(paid + 1)), 40);
    EXPECT_LT(coin(capture(int((start + saleAt) * 30.0) - 10)), 10);
    fs::remove_all(root);
}

// A tap on a dispatch gate that is out on a run opens the battle view, on
// the game's test bundle with its probe (tests/scripts/GameProbe.h): the
// save has Dana (5) at the yard's gate of column 0, the probe's key "d"
// marks it out on a run as a dispatch from its menu does, and a tap on the
// gate (design (212, 100)) opens the view: the probe prints it open, the
// four columns stand at design y 120, 40, -40, -120 over the screen's width
// where the yard was, and the mix turns from the field tune to one of the
// view's idle tunes (no lane of the view runs), at half the music volume.
TEST(StageRun, ATapOnABusyDispatchGateOpensTheBattleViewToItsTune)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-stage-view-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/captures");
    const std::string container = root + "/home/AppGroups/group.orvex.sample";
    std::ofstream(root + "/slots.json") << R"({"slots": [{"slot": 0, "slotLabel": "Yard", "storyStep": 50, "money": 500,
  "rows": {
    "state4": {"0": [1, 1, 1, 1, 1, 1, 2, 47, 0, 0, 5, 0, 0]},
    "state60": {"2": ["Brin", 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                "5": ["Dana", 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0],
                "47": ["Cato", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}]})";
    ASSERT_EQ(std::system(("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json' '" + container +
                           "' > /dev/null")
                              .c_str()),
              0);
    fs::copy(ORVEX_GAME_PROBE_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    // The music at full volume, as a new player's settings have it (the
    // probe goes past the title, which would set it).
    fs::create_directories(root + "/home/Library/Preferences");
    std::ofstream(root + "/home/Library/Preferences/org.orvex.sample.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>music_volume</key>\n\t<real>1</real>\n</dict>\n</plist>\n";
    // The tap in view points (half the screen pixels, from the top left).
    std::ofstream(root + "/input.txt") << "4 key press d\n90 touch down 0 545 87\n92 touch up 0 545 87\n";
    const std::string command = std::string("'") + ORVEX_PLAYER_PATH + "' --headless --lockstep-loading --bundle='" +
                                root + "/bundle' --home='" + root + "/home' --frames=300 --capture='" + root +
                                "/captures' --capture-every=10 --script='" + root + "/input.txt' --audio-wav='" + root +
                                "/mix.wav' > '" + root + "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    {
        std::ifstream in(root + "/log.txt");
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
    // The probe's lines: the gate out on a run, then the view open after the tap.
    int gateAt = -1, openAt = -1, openLines = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        int frame = 0;
        double t = 0;
        char value[32] = {0};
        if (std::sscanf(line.c_str(), "probe %d (%lf s): gate 0 busy = %31s", &frame, &t, value) == 3 &&
            std::string(value) == "yes")
            gateAt = frame;
        if (std::sscanf(line.c_str(), "probe %d (%lf s): battle view = %31s", &frame, &t, value) == 3 &&
            std::string(value) == "open")
            openAt = frame, ++openLines;
    }
    ASSERT_GE(gateAt, 1) << log;
    EXPECT_LT(gateAt, 10);
    ASSERT_GE(openAt, 90) << log;
    EXPECT_LE(openAt, 96);
    EXPECT_EQ(openLines, 1);

    // Two seconds after the tap the four columns (design rows of 80 about
    // y 120, 40, -40, -120: screen rows about 615, 455, 295, 135 from the
    // bottom) cover the yard across the screen: a band through each row's
    // middle differs from the yard's picture before the tap over most of
    // the screen's width.
    const Picture yard = Capture(root + "/captures", 81), view = Capture(root + "/captures", 151);
    ASSERT_EQ(yard.width, view.width);
    for (int row : {615, 455, 295, 135})
    {
        int changed = 0;
        for (int x = 40; x < view.width - 40; ++x)
        {
            const int y = view.height - 1 - row;
            const uint8_t* a = &yard.rgba[(size_t(y) * size_t(yard.width) + size_t(x)) * 4];
            const uint8_t* b = &view.rgba[(size_t(y) * size_t(view.width) + size_t(x)) * 4];
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
        EXPECT_GT(changed, (view.width - 80) * 6 / 10) << "row " << row;
    }

    // The mix at 30 frames a second: the field tune before the tap (from
    // frame 30 to 85), one of the view's idle tunes from a second after it.
    const Mix mix = ReadWav(root + "/mix.wav");
    ASSERT_GT(mix.rate, 0);
    auto window = [&](double from, double to)
    { return Envelope(mix.mono.data() + size_t(from * mix.rate), size_t((to - from) * mix.rate), mix.rate); };
    const double tap = openAt / 30.0;
    ASSERT_GE(mix.mono.size(), size_t((tap + 5.5) * mix.rate));
    const std::vector<double> before = window(1.0, tap - 0.3), after = window(tap + 1.5, tap + 5.5);
    EXPECT_GT(Follow(before, Track("field")).correlation, 0.8);
    const Match idleA = Follow(after, Track("panel_idle_a")), idleB = Follow(after, Track("panel_idle_b"));
    const Match idle = idleA.correlation > idleB.correlation ? idleA : idleB;
    EXPECT_GT(idle.correlation, 0.8);
    EXPECT_GT(idle.correlation, Follow(after, Track("field")).correlation + 0.2);
    EXPECT_NEAR(idle.level, 0.5 / std::sqrt(2.0), 0.05);
    fs::remove_all(root);
}
} // namespace

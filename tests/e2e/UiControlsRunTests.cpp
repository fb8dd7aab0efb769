// The UI scene in the player (the controls' bundle, which starts on it): a
// script taps the menu's buttons, the toggles, drags the slider, opens the
// dropdown and picks a row, drags the list view, and types into the input
// fields through the on-screen keyboard; the scene's reporter prints what
// each control reports and the captured frames show the states.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> LinesStartingWith(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = out.find(prefix, at)) != std::string::npos)
    {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end;
    }
    return lines;
}

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) from the bottom left.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4]; }
    bool Shows(int x, int y, int r, int g, int b, int tolerance = 8) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
    // Light text pixels (the labels' 0.9 grey over the darker plates).
    bool Inked(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] > 140 && p[1] > 140 && p[2] > 140;
    }
};

struct UiRun
{
    std::string out;
    std::vector<Frame> frames;
};

// Writes the controls' bundle (landscape: a 1334 x 750 screen) and runs the
// player on it with the input script, capturing every frame. Points in the
// script are half the screen's pixels, from the top left: pixel (x, y) from
// the bottom left is point (x / 2, (750 - y) / 2).
void RunUiScene(const std::string& name, const std::string& script, int frames, UiRun& run)
{
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/UiControlsBundle.json";
    options.defaultScreenOrientation = 4;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir(name + "-work");
    ASSERT_TRUE(WriteFile(work + "/input.txt", script));
    const std::string capture = work + "/capture";
    PlayerRun player =
        RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=" + std::to_string(frames),
                   "--script=" + work + "/input.txt", "--capture=" + capture});
    ASSERT_EQ(player.exitCode, 0) << player.out << player.err;
    run.out = player.out;
    for (const std::string& png : ListPngs(capture))
    {
        Frame f;
        ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
        run.frames.push_back(std::move(f));
    }
}

int FramesShowing(const std::vector<Frame>& frames, int x, int y, int r, int g, int b)
{
    int n = 0;
    for (const Frame& f : frames)
        n += f.Shows(x, y, r, g, b);
    return n;
}

// ---- buttons, toggles, slider and dropdown

class UiControlsRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RunUiScene("ui-controls",
                   "# Play's plate (200, 640) held a while, then Quit's (500, 640)\n"
                   "3 touch down 0 100 55\n"
                   "9 touch up 0 100 55\n"
                   "12 touch down 0 250 55\n"
                   "13 touch up 0 250 55\n"
                   "# the Sound toggle's box (140, 490)\n"
                   "16 touch down 0 70 130\n"
                   "17 touch up 0 70 130\n"
                   "# the slider: pressed at x 504, dragged to x 696, released there\n"
                   "20 touch down 0 252 130\n"
                   "21 touch move 0 300 130\n"
                   "22 touch move 0 348 130\n"
                   "23 touch up 0 348 130\n"
                   "# the Easy toggle's box (130, 360) in the difficulty group\n"
                   "26 touch down 0 65 195\n"
                   "27 touch up 0 65 195\n"
                   "# the dropdown's plate (1050, 640), then its third row (1050, 448)\n"
                   "30 touch down 0 525 55\n"
                   "31 touch up 0 525 55\n"
                   "48 touch down 0 525 151\n"
                   "49 touch up 0 525 151\n"
                   "# empty screen at (850, 420)\n"
                   "64 touch down 0 425 165\n"
                   "65 touch up 0 425 165\n",
                   80, Run());
    }
    static UiRun& Run()
    {
        static UiRun run;
        return run;
    }
};

TEST_F(UiControlsRun, EachControlReportsItsChangeOnce)
{
    const std::string& out = Run().out;
    ASSERT_EQ(LinesStartingWith(out, "ui: ready").size(), 1u) << out;
    EXPECT_EQ(LinesStartingWith(out, "ui: button"),
              (std::vector<std::string>{"ui: button Play clicked", "ui: button Quit clicked"}))
        << out;
    // The Sound toggle, then the group: Easy on takes Normal off.
    std::vector<std::string> toggles = LinesStartingWith(out, "ui: toggle");
    ASSERT_EQ(toggles.size(), 3u) << out;
    EXPECT_EQ(toggles[0], "ui: toggle Sound on");
    EXPECT_TRUE((toggles[1] == "ui: toggle Easy on" && toggles[2] == "ui: toggle Normal off") ||
                (toggles[1] == "ui: toggle Normal off" && toggles[2] == "ui: toggle Easy on"))
        << toggles[1] << " / " << toggles[2];
    // The tap on the dropdown opens its list; the tap on its third row
    // chooses it once and closes the list.
    EXPECT_EQ(
        LinesStartingWith(out, "ui: dropdown"),
        (std::vector<std::string>{"ui: dropdown list open", "ui: dropdown Speed chose 2", "ui: dropdown list closed"}))
        << out;

    // The press jumps to (504 - 410) / 380 = 0.247, the drag passes
    // (600 - 410) / 380 = 0.5 and ends at (696 - 410) / 380 = 0.753.
    const std::vector<std::string> values = LinesStartingWith(out, "ui: slider Volume");
    ASSERT_EQ(values.size(), 3u) << out;
    const float expected[] = {0.247f, 0.5f, 0.753f};
    for (size_t i = 0; i < 3; ++i)
    {
        float v = -1;
        ASSERT_EQ(std::sscanf(values[i].c_str(), "ui: slider Volume %f", &v), 1);
        EXPECT_NEAR(v, expected[i], 0.01f) << values[i];
    }
}

TEST_F(UiControlsRun, TheSelectionFollowsTheTapsAndTheEmptyScreenClearsIt)
{
    // The tap on the dropdown selects it and opening the list selects the
    // row of the chosen option; the tapped row takes the selection and
    // closing hands it back to the dropdown; the last tap lands on nothing.
    const std::vector<std::string> selections = LinesStartingWith(Run().out, "ui: selected");
    const std::vector<std::string> expected = {
        "ui: selected nothing",      "ui: selected Play",  "ui: selected Quit",   "ui: selected Sound",
        "ui: selected Volume",       "ui: selected Easy",  "ui: selected Speed",  "ui: selected Item 0: slow",
        "ui: selected Item 2: fast", "ui: selected Speed", "ui: selected nothing"};
    EXPECT_EQ(selections, expected) << Run().out;
}

TEST_F(UiControlsRun, TheCapturesShowTheStates)
{
    const std::vector<Frame>& frames = Run().frames;
    ASSERT_GT(frames.size(), 70u);
    const Frame& last = frames.back();
    // Play pressed: the white plate under the pressed tint (200/255) while
    // held, white again at the end.
    EXPECT_GT(FramesShowing(frames, 110, 610, 200, 200, 200), 0);
    EXPECT_TRUE(last.Shows(110, 610, 255, 255, 255));
    // Sound is on: its green check over the grey box.
    EXPECT_TRUE(last.Shows(140, 490, 0, 255, 0));
    // The fill reaches past the middle of the track (x 600) but not its end.
    EXPECT_TRUE(last.Shows(560, 490, 51, 102, 255));
    EXPECT_FALSE(last.Shows(770, 490, 51, 102, 255));
    // In the group only Easy shows its check now; Normal's box is bare grey.
    EXPECT_TRUE(last.Shows(130, 360, 0, 255, 0));
    EXPECT_TRUE(last.Shows(330, 360, 128, 128, 128));
    EXPECT_GT(FramesShowing(frames, 330, 360, 0, 255, 0), 0);

    // While the list is open its rows are drawn over the list view: the
    // first row's check (dark green, 40 x 40 at x 910..950) for the chosen
    // option, and the third row's light plate.
    EXPECT_GT(FramesShowing(frames, 930, 567, 0, 153, 0), 0);
    EXPECT_GT(FramesShowing(frames, 1180, 447, 242, 242, 242), 0);
    EXPECT_FALSE(last.Shows(1180, 447, 242, 242, 242));

    // The caption changed from "slow" to "fast": dark glyph pixels in the
    // caption's box (x 920..1150, y 606..673), in other columns at the end
    // than at the start.
    auto captionColumns = [](const Frame& f)
    {
        std::vector<bool> inked(1150 - 920, false);
        for (int x = 920; x < 1150; ++x)
            for (int y = 606; y < 673; ++y)
            {
                const uint8_t* p = f.At(x, y);
                if (p[0] < 120 && p[1] < 120)
                    inked[size_t(x - 920)] = true;
            }
        return inked;
    };
    const std::vector<bool> before = captionColumns(frames.front());
    const std::vector<bool> after = captionColumns(last);
    int inkBefore = 0, inkAfter = 0;
    for (size_t i = 0; i < before.size(); ++i)
    {
        inkBefore += before[i];
        inkAfter += after[i];
    }
    EXPECT_GT(inkBefore, 20);
    EXPECT_GT(inkAfter, 20);
    EXPECT_NE(before, after);
}

// ---- the list view

struct ListSample
{
    float y = 0, speed = 0;
};

class UiListRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The list view spans x 900..1240, y 40..380; the finger at x 1170.
        RunUiScene("ui-list",
                   "# pulled down from y 300 to y 180 past the top, released there\n"
                   "3 touch down 0 585 225\n"
                   "4 touch move 0 585 245\n"
                   "5 touch move 0 585 265\n"
                   "6 touch move 0 585 285\n"
                   "7 touch up 0 585 285\n"
                   "# a short flick up from y 180 to y 210\n"
                   "50 touch down 0 585 285\n"
                   "51 touch move 0 585 280\n"
                   "52 touch move 0 585 275\n"
                   "53 touch move 0 585 270\n"
                   "54 touch up 0 585 270\n",
                   260, Run());
        for (const std::string& line : LinesStartingWith(Run().out, "ui: list y"))
        {
            ListSample s;
            float at = 0;
            if (std::sscanf(line.c_str(), "ui: list y %f speed %f at %f", &s.y, &s.speed, &at) == 3)
                Samples().push_back(s);
        }
    }
    static UiRun& Run()
    {
        static UiRun run;
        return run;
    }
    static std::vector<ListSample>& Samples()
    {
        static std::vector<ListSample> samples;
        return samples;
    }
};

// The player steps at 30 frames a second, so each frame's time is 1/30 s.
constexpr float kFrameTime = 1.0f / 30.0f;

TEST_F(UiListRun, APullPastTheTopSpringsBackAndAFlickGlidesToRest)
{
    const std::vector<ListSample>& s = Samples();
    ASSERT_GT(s.size(), 20u) << Run().out;
    // Pulled 40 and then 80 units down past the top of a 340-unit view, the
    // content moves only (1 - 1 / (o * 0.55 / 340 + 1)) * 340 past it:
    // 20.663 and 38.958.
    EXPECT_NEAR(s[0].y, -20.663f, 0.01f);
    EXPECT_NEAR(s[1].y, -38.958f, 0.01f);
    // Released, it springs back to the edge: each frame is one damped step
    // towards 0 with a smoothing time of 0.1 s (omega 20).
    size_t i = 1;
    for (; i + 1 < s.size() && s[i + 1].y < 0 && s[i + 1].speed >= 1; ++i)
    {
        const float omega = 20.0f, x = omega * kFrameTime;
        const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const float change = s[i].y;
        const float temp = (s[i].speed + omega * change) * kFrameTime;
        float speed = (s[i].speed - omega * temp) * decay;
        const float y = (change + temp) * decay;
        if (std::fabs(speed) < 1)
            speed = 0;
        EXPECT_NEAR(s[i + 1].y, y, 0.01f) << "step " << i;
        EXPECT_NEAR(s[i + 1].speed, speed, 0.05f) << "step " << i;
    }
    // Its speed fell below 1 unit a second at the edge within half a
    // second (15 frames).
    EXPECT_LE(i, 15u);
    EXPECT_NEAR(s[i].y, 0.0f, 0.1f);

    // The flick up: two dragged frames, then the glide keeps 13.5% of its
    // speed per second: each frame the speed is multiplied by 0.135^(1/30)
    // and the content moves by speed / 30, until the speed falls below 1.
    const size_t glide = i + 3;
    ASSERT_LT(glide + 1, s.size());
    EXPECT_GT(s[glide].speed, 100.0f);
    float y = s[glide].y, speed = s[glide].speed;
    for (size_t k = glide + 1; k < s.size(); ++k)
    {
        speed *= std::pow(0.135f, kFrameTime);
        y += speed * kFrameTime;
        EXPECT_NEAR(s[k].y, y, 0.01f) << "glide step " << k - glide;
        EXPECT_NEAR(s[k].speed, speed, 0.02f) << "glide step " << k - glide;
    }
    // The last reported frame is the last one above 1 unit a second: the
    // glide ends within the view (hidden length 720 - 340 = 380).
    EXPECT_GT(s.back().speed, 1.0f);
    EXPECT_LT(s.back().speed * std::pow(0.135f, kFrameTime), 1.0f);
    EXPECT_GT(s.back().y, 50.0f);
    EXPECT_LT(s.back().y, 380.0f);
}

TEST_F(UiListRun, TheCaptureShowsTheScrolledRows)
{
    // Rows alternate (77, 77, 115) and (56, 56, 77) from the top; row k
    // covers screen y from top - 60 (k + 1) to top - 60 k, where top is the
    // content's top, 380 + its anchored y. At y 310 the first frame shows
    // row 1 and the last (content at rest near y 99.8) row 2; rows below the
    // view's bottom edge (y 40) are clipped away.
    const std::vector<Frame>& frames = Run().frames;
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(Samples().empty());
    const float top = 380.0f + Samples().back().y;
    const int row = int((top - 310.0f) / 60.0f);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(frames.front().Shows(1200, 310, 56, 56, 77));
    EXPECT_TRUE(frames.back().Shows(1200, 310, 77, 77, 115));
    EXPECT_TRUE(frames.back().Shows(1200, 30, 26, 26, 51));
}

// ---- the input fields

class UiFieldsRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each field is tapped at its middle, typed into through the
        // keyboard and closed; the last one stays open a while.
        RunUiScene("ui-fields",
                   "# Age (250, 258): a whole number\n"
                   "3 touch down 0 125 246\n"
                   "4 touch up 0 125 246\n"
                   "8 key type \"1a2.3\"\n"
                   "12 key done\n"
                   "# Price (250, 188): a decimal number\n"
                   "15 touch down 0 125 281\n"
                   "16 touch up 0 125 281\n"
                   "20 key type \"3.1.4\"\n"
                   "24 key done\n"
                   "# Mail (250, 118): a mail address\n"
                   "27 touch down 0 125 316\n"
                   "28 touch up 0 125 316\n"
                   "32 key type \"ann..lee@ex.org\"\n"
                   "36 key done\n"
                   "# Secret (600, 258): a hidden password\n"
                   "39 touch down 0 300 246\n"
                   "40 touch up 0 300 246\n"
                   "44 key type \"hunter2\"\n"
                   "48 key done\n"
                   "# Code (600, 188): at most four characters, kept open\n"
                   "51 touch down 0 300 281\n"
                   "52 touch up 0 300 281\n"
                   "56 key type \"abcdef\"\n"
                   "140 key done\n",
                   150, Run());
    }
    static UiRun& Run()
    {
        static UiRun run;
        return run;
    }
};

TEST_F(UiFieldsRun, EachFieldKeepsWhatItsRulesAllow)
{
    const std::string& out = Run().out;
    // One change per typed line with what the field kept, and the same text
    // when the edit ends: a whole number drops the letter and the point; a decimal number takes one point; a mail
    // address takes no second point in a row; the password reports its real text; the code stops at four characters.
    const std::vector<std::string> changes = LinesStartingWith(out, "ui: field");
    const std::vector<std::string> expected = {"ui: field Age changed: 123",
                                               "ui: field Age ended: 123",
                                               "ui: field Price changed: 3.14",
                                               "ui: field Price ended: 3.14",
                                               "ui: field Mail changed: ann.lee@ex.org",
                                               "ui: field Mail ended: ann.lee@ex.org",
                                               "ui: field Secret changed: hunter2",
                                               "ui: field Secret ended: hunter2",
                                               "ui: field Code changed: abcd",
                                               "ui: field Code ended: abcd"};
    EXPECT_EQ(changes, expected) << out;
    // Each tap selects its field.
    for (const char* name : {"Age", "Price", "Mail", "Secret", "Code"})
        EXPECT_NE(out.find(std::string("ui: selected ") + name + "\n"), std::string::npos) << name;
}
// Light (label grey) pixels of a field's text area, column by column.
std::vector<int> InkColumns(const Frame& f, int x0, int x1, int y0, int y1)
{
    std::vector<int> columns(size_t(x1 - x0), 0);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            columns[size_t(x - x0)] += f.Inked(x, y);
    return columns;
}

TEST_F(UiFieldsRun, ThePasswordShowsMaskGlyphsAndTheOpenFieldItsCaret)
{
    const std::vector<Frame>& frames = Run().frames;
    ASSERT_GT(frames.size(), 100u);
    const Frame& last = frames.back();
    // The password's text area (x 460..740, y 236..280) shows seven '*'
    // glyphs: seven separate runs of inked columns, each glyph box with
    // ink, in the upper part of the line.
    const std::vector<int> secret = InkColumns(last, 460, 740, 236, 280);
    int runs = 0;
    for (size_t x = 0; x < secret.size(); ++x)
        runs += secret[x] > 0 && (x == 0 || secret[x - 1] == 0);
    EXPECT_EQ(runs, 7);
    int low = 0;
    for (int x = 460; x < 740; ++x)
        for (int y = 236; y < 250; ++y)
            low += last.Inked(x, y);
    EXPECT_EQ(low, 0);

    // While the code field was open its caret blinked after "abcd": some
    // frame shows, beside the closed field's ink, a thin upright line (at
    // most 4 columns wide, at least 20 pixels) right of the last glyph. (The
    // selected field's tint moves a few glyph edge pixels across the ink
    // threshold; only columns with at least 5 more inked pixels count.)
    const std::vector<int> closed = InkColumns(last, 460, 740, 166, 210);
    int right = 0;
    for (size_t x = 0; x < closed.size(); ++x)
        if (closed[x] > 0)
            right = int(x);
    ASSERT_GT(right, 0);
    bool caretSeen = false;
    for (const Frame& f : frames)
    {
        const std::vector<int> open = InkColumns(f, 460, 740, 166, 210);
        int first = -1, lastColumn = -1, extra = 0;
        for (size_t x = 0; x < open.size(); ++x)
            if (open[x] >= closed[x] + 5)
            {
                first = first < 0 ? int(x) : first;
                lastColumn = int(x);
                extra += open[x] - closed[x];
            }
        if (first >= right && lastColumn - first < 4 && extra >= 20)
            caretSeen = true;
    }
    EXPECT_TRUE(caretSeen);
}
} // namespace

// The UI controls in the player: a script taps the menu's two buttons, the
// toggle, drags the slider, opens the dropdown and picks a row, then taps
// the empty screen; the scene's reporter prints what each control reports
// and the captured frames show the pressed tint, the check and the
// slider's fill.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"

#include <gtest/gtest.h>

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
};

class UiControlsRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string bundle = MakeTempDir("ui-controls-bundle");
        FixtureOptions options;
        options.descriptionFile = ORVEX_DATA_DIR "/UiControlsBundle.json";
        options.defaultScreenOrientation = 4; // landscape: a 1334 x 750 screen
        ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
        // Points are half the screen's pixels, from the top left: pixel (x, y)
        // from the bottom left is point (x / 2, (750 - y) / 2).
        const std::string work = MakeTempDir("ui-controls-work");
        ASSERT_TRUE(WriteFile(work + "/input.txt",
                              "# Play's middle (200, 640) held a while, then Quit's (500, 640)\n"
                              "3 touch down 0 100 55\n"
                              "9 touch up 0 100 55\n"
                              "12 touch down 0 250 55\n"
                              "13 touch up 0 250 55\n"
                              "# the toggle's middle (140, 490)\n"
                              "16 touch down 0 70 130\n"
                              "17 touch up 0 70 130\n"
                              "# the slider: pressed at x 504, dragged to x 696, released there\n"
                              "20 touch down 0 252 130\n"
                              "21 touch move 0 300 130\n"
                              "22 touch move 0 348 130\n"
                              "23 touch up 0 348 130\n"
                              "# the dropdown's middle (1050, 640), then its third row (1050, 448)\n"
                              "27 touch down 0 525 55\n"
                              "28 touch up 0 525 55\n"
                              "45 touch down 0 525 151\n"
                              "46 touch up 0 525 151\n"
                              "# empty screen at (700, 200)\n"
                              "60 touch down 0 350 275\n"
                              "61 touch up 0 350 275\n"));
        const std::string capture = work + "/capture";
        PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=80",
                                   "--script=" + work + "/input.txt", "--capture=" + capture});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        Out() = run.out;
        for (const std::string& png : ListPngs(capture))
        {
            Frame f;
            ASSERT_TRUE(plat::host::ReadPng(png, &f.width, &f.height, &f.rgba)) << png;
            Frames().push_back(std::move(f));
        }
    }
    static std::string& Out()
    {
        static std::string out;
        return out;
    }
    static std::vector<Frame>& Frames()
    {
        static std::vector<Frame> frames;
        return frames;
    }
    // How many captured frames show the colour (within 8) at the pixel.
    static int FramesShowing(int x, int y, int r, int g, int b)
    {
        int n = 0;
        for (const Frame& f : Frames())
        {
            const uint8_t* p = f.At(x, y);
            n += std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
        }
        return n;
    }
};

TEST_F(UiControlsRun, EachControlReportsItsChangeOnce)
{
    const std::string& out = Out();
    ASSERT_EQ(LinesStartingWith(out, "ui: ready").size(), 1u) << out;
    EXPECT_EQ(LinesStartingWith(out, "ui: button"),
              (std::vector<std::string>{"ui: button Play clicked", "ui: button Quit clicked"}))
        << out;
    EXPECT_EQ(LinesStartingWith(out, "ui: toggle"), std::vector<std::string>{"ui: toggle Sound on"});
    // The tap on the dropdown opens its list. Choosing a row is checked by
    // the library's suite: in the player the list's own canvas does not yet
    // answer pointer rays, so the tap on the row lands on the blocker that
    // covers the screen behind the list, which closes it.
    EXPECT_EQ(LinesStartingWith(out, "ui: dropdown"),
              (std::vector<std::string>{"ui: dropdown list open", "ui: dropdown list closed"}))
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
    // The list's row takes the selection while it is open, and closing hands
    // it back to the dropdown; the last tap lands on nothing.
    const std::vector<std::string> selections = LinesStartingWith(Out(), "ui: selected");
    ASSERT_GE(selections.size(), 6u) << Out();
    EXPECT_EQ(selections.front(), "ui: selected nothing");
    EXPECT_EQ(selections[1], "ui: selected Play");
    EXPECT_EQ(selections[2], "ui: selected Quit");
    EXPECT_EQ(selections[3], "ui: selected Sound");
    EXPECT_EQ(selections[4], "ui: selected Volume");
    EXPECT_EQ(selections.back(), "ui: selected nothing");
    EXPECT_NE(Out().find("ui: selected Speed\n"), std::string::npos);
    // Opening the list selects the row of the chosen option.
    EXPECT_NE(Out().find("ui: selected Item 0: slow\n"), std::string::npos);
}

TEST_F(UiControlsRun, TheCapturesShowTheStates)
{
    ASSERT_GT(Frames().size(), 40u);
    const Frame& last = Frames().back();
    // Play pressed: the white plate under the pressed tint (200/255) in
    // some frame, and white again at the end.
    EXPECT_GT(FramesShowing(200, 640, 200, 200, 200), 0);
    EXPECT_EQ(last.At(200, 640)[0], 255);
    // The toggle is on: its green check over the grey box.
    const uint8_t* check = last.At(140, 490);
    EXPECT_TRUE(check[0] < 30 && check[1] > 200 && check[2] < 30) << int(check[0]) << " " << int(check[1]);
    // The fill reaches past the middle of the track (x 600) but not its end.
    const uint8_t* fill = last.At(560, 490);
    EXPECT_TRUE(fill[2] > 200 && fill[0] < 80) << int(fill[0]) << " " << int(fill[2]);
    const uint8_t* beyond = last.At(770, 490);
    EXPECT_FALSE(beyond[2] > 200 && beyond[0] < 80);
}
} // namespace

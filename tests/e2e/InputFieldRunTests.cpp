// An input field in the player: the script taps the name field of the
// fixture bundle, types through the on-screen keyboard and closes it; the
// field keeps the text under its name rules (capitals at word starts, no
// second space) and reports it, and the captured frame shows the label's
// glyphs inside the boxes the text generator laid them out in.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cstdio>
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

TEST(InputFieldRun, TypingThroughTheKeyboardFollowsTheNameRulesAndTheLabelShowsIt)
{
    const std::string bundle = MakeTempDir("input-field-bundle");
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/InputFieldBundle.json";
    options.defaultScreenOrientation = 4; // the sample's own: auto-rotation, landscape here
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    // The field's middle is pixel (400, 540) from the bottom left of the
    // 1334 x 750 screen: point (200, 105) from the top left.
    const std::string work = MakeTempDir("input-field-work");
    ASSERT_TRUE(WriteFile(work + "/input.txt", "3 touch down 0 200 105\n"
                                               "4 touch up 0 200 105\n"
                                               "8 key type \"mary  ann\"\n"
                                               "12 key done\n"));
    const std::string capture = work + "/capture";
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=20",
                               "--script=" + work + "/input.txt", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // One change for the typed text, refused second space included, then the
    // end of the edit with the same text.
    EXPECT_EQ(LinesStartingWith(run.out, "input field changed:"),
              std::vector<std::string>{"input field changed: Mary Ann"})
        << run.out;
    EXPECT_EQ(LinesStartingWith(run.out, "input field ended:"),
              std::vector<std::string>{"input field ended: Mary Ann"});

    // Seven glyphs with ink ("Mary Ann" less its space), each box holding
    // label-white pixels over the grey plate (64, 64, 77).
    const std::vector<std::string> boxes = LinesStartingWith(run.out, "input field glyph box:");
    ASSERT_EQ(boxes.size(), 7u) << run.out;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty());
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &width, &height, &rgba));
    auto inked = [&](int x, int y)
    {
        const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
        return p[0] > 128 && p[1] > 128 && p[2] > 128;
    };
    int right = 0;
    for (const std::string& line : boxes)
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "input field glyph box: %d %d %d %d", &x0, &y0, &x1, &y1), 4) << line;
        ASSERT_TRUE(x0 >= 100 && x1 <= 700 && y0 >= 500 && y1 <= 580) << line; // inside the field
        // Glyphs, not filled boxes: ink and bare plate inside every box.
        int ink = 0, bare = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                (inked(x, y) ? ink : bare) += 1;
        EXPECT_GT(ink, 0) << line;
        EXPECT_GT(bare, 0) << line;
        right = x1 > right ? x1 : right;
    }
    // Past the last glyph the field shows its plate only.
    int stray = 0;
    for (int y = 500; y < 580; ++y)
        for (int x = right + 4; x < 700; ++x)
            stray += inked(x, y);
    EXPECT_EQ(stray, 0);
}
} // namespace

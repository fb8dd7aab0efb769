// The immediate-mode GUI seen through the player's captures: the sample
// scene's GUI panel script draws, in its OnGUI, a box at (10, 10, 160, 60)
// and a label at (20, 24, 140, 36) inside it (GUI coordinates: pixels from
// the top left corner). The box shows the built-in box style's charcoal
// fill inside its light rim; the label's glyphs leave light ink inside the
// label's rectangle and nowhere else in the box.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool Is(int x, int y, int r, int g, int b) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }
    // Light glyph ink over the dark fill.
    bool IsInk(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] > 100 && p[1] > 100 && p[2] > 100;
    }
};

Image LastSampleCapture()
{
    const std::string capture = MakeTempDir("gui-capture");
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("gui-home"),
                               "--headless", "--frames=3", "--capture=" + capture});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    Image image;
    if (!pngs.empty())
    {
        EXPECT_TRUE(plat::host::ReadPng(pngs.back(), &image.width, &image.height, &image.rgba)) << pngs.back();
    }
    return image;
}
} // namespace

TEST(GUICapture, OnGUIBoxAndLabelShowWhereTheyAreDrawn)
{
    const Image image = LastSampleCapture();
    ASSERT_GE(image.width, 200);
    ASSERT_GE(image.height, 100);

    const int fill[3] = {34, 34, 34}, background[3] = {51, 102, 153}, rim[3] = {200, 200, 200};
    struct Point
    {
        const char* what;
        int x, y;
        const int* colour;
    };
    const Point points[] = {
        {"box fill, top left", 13, 13, fill},
        {"box fill, bottom right", 166, 66, fill},
        {"box fill, right of the label", 165, 40, fill},
        {"box rim, left", 10, 40, rim},
        {"box rim, top", 80, 10, rim},
        {"left of the box", 8, 40, background},
        {"below the box", 80, 72, background},
        {"right of the box", 172, 40, background},
    };
    for (const Point& p : points)
        EXPECT_TRUE(image.Is(p.x, p.y, p.colour[0], p.colour[1], p.colour[2]))
            << p.what << ": " << int(image.At(p.x, p.y)[0]) << ", " << int(image.At(p.x, p.y)[1]) << ", "
            << int(image.At(p.x, p.y)[2]);

    // Ink inside the label's rectangle, none elsewhere inside the box's rim.
    int inkInside = 0, inkOutside = 0;
    for (int y = 12; y < 68; ++y)
        for (int x = 12; x < 168; ++x)
        {
            const bool inLabel = x >= 20 && x < 160 && y >= 24 && y < 60;
            if (image.IsInk(x, y))
                (inLabel ? inkInside : inkOutside) += 1;
        }
    EXPECT_GT(inkInside, 40) << "the label's glyphs";
    EXPECT_EQ(inkOutside, 0) << "ink outside the label";
}

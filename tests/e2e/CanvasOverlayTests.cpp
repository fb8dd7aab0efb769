// The sample's overlay canvas over the first display: panels painted through
// canvas renderers in hierarchy order (a child over its parent), a bar clipped
// to its left half, and a square under a canvas group at half alpha blended
// over the camera's clear colour. Canvas units are screen pixels from the
// bottom left; the expected colours are worked out from the sample's
// description by hand.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Rgb
{
    int r, g, b;
};

TEST(CanvasOverlay, ElementsDrawInHierarchyOrderWithClippingAndGroupAlpha)
{
    const std::string capture = MakeTempDir("canvas-overlay-capture");
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("canvas-overlay-home"),
                   "--headless", "--frames=3", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty());
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &width, &height, &rgba));
    auto at = [&](int x, int y) -> Rgb
    {
        const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    };

    // Grey 0.5 is 127.5 as a byte colour, 128 once rounded; the clear colour
    // is (0.2, 0.4, 0.6) = (51, 102, 153); white at half alpha over it is
    // (255 + 51) / 2, (255 + 102) / 2, (255 + 153) / 2.
    const Rgb grey{128, 128, 128}, orange{255, 128, 0}, green{0, 255, 0}, clear{51, 102, 153};
    const Rgb faded{153, 179, 204};
    struct Case
    {
        const char* what;
        int x, y;
        Rgb expected;
    } cases[] = {
        {"panel alone", 10, 50, grey},
        {"badge over the panel", 30, 30, orange},
        {"bar inside its clip rectangle", 60, 30, green},
        {"bar at the clip rectangle's right edge, inside", 75, 30, green},
        {"bar past the clip rectangle: the panel shows", 78, 30, grey},
        {"bar past the clip rectangle, far end", 94, 30, grey},
        {"faded square at half alpha", 120, 20, faded},
        {"outside every element", 150, 20, clear},
    };
    for (const Case& c : cases)
    {
        const Rgb got = at(c.x, c.y);
        EXPECT_NEAR(got.r, c.expected.r, 2) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 2) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 2) << c.what;
    }
}
} // namespace

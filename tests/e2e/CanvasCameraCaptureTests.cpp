// Canvases drawn through a camera, seen in the player's captures. The main
// camera is orthographic, size 5 (ten world units from the bottom of the
// picture to its top), at z = -10 looking along +z, clearing to
// (0.2, 0.4, 0.6) = (51, 102, 153).
//
// - Sorting: a world canvas (order 0) between a red quad (order -1) and a
//   blue one (order 1) draws over the red and under the blue, although the
//   blue quad stands behind it.
// - Distance: with equal sorting, a world canvas between a far red quad and a
//   near blue one draws after the far one (its colour shows over it) and
//   before the near one.
// - Group alpha: a white plate under a canvas group of alpha 0.5 blends half
//   over the clear colour.
// - A screen-space camera canvas, 5 units in front of the camera: one canvas
//   unit is one pixel from the view's centre; a grey quad between the camera
//   and that plane hides it, a yellow one behind the plane is covered by it.
//   A second one on a layer the camera leaves out is not drawn.
//
// - Clipping: four world canvases share the default UI material, each with
//   one green quad half a unit wide. The left one of each pair is clipped to its left
//   half; the upper pair hands the clipped canvas over first, the lower pair
//   the unclipped one first.
//
// - Scrolled views: two windows like the game's task list, a world canvas
//   (over the yellow quad) and a screen-space camera canvas (over the clear
//   colour, between the middle and the faded plate), each with a
//   view that a rect mask clips and rows of the default UI material inside
//   it scrolled by half a row, so that the first row crosses the view's top
//   edge and the last its foot; unmasked plates of the same material beside
//   the view, drawn after the rows, reach above and below it.
//
// The quads use a flat-colour material in the transparent queue (they write
// depth); canvases test depth and do not write it.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Rgb
{
    int r, g, b;
};

#define COLOUR_MATERIAL(name, r, g, b, queue)                                                                          \
    "{\"class\": \"Material\", \"name\": \"" name "\", \"fields\": {\"m_Shader\": {\"shader\": \"Unlit/Color\"}, "     \
    "\"m_CustomRenderQueue\": " #queue ", \"m_SavedProperties\": {\"m_Colors\": [{\"first\": \"_Color\", "             \
    "\"second\": {\"r\": " #r ", \"g\": " #g ", \"b\": " #b ", \"a\": 1}}]}}},"

#define QUAD(name, mesh, material, x, y, z, order)                                                                     \
    "{\"name\": \"" name "\", \"position\": [" #x ", " #y ", " #z "], \"components\": ["                               \
    "{\"class\": \"MeshFilter\", \"fields\": {\"m_Mesh\": {\"asset\": \"" mesh "\"}}},"                                \
    "{\"class\": \"MeshRenderer\", \"fields\": {\"m_SortingOrder\": " #order                                           \
    ", \"m_Materials\": [{\"asset\": \"" material "\"}]}}]},"

// A world canvas of one unit square (100 canvas units) at (x, y) holding one element.
#define WORLD_CANVAS(name, x, y, element)                                                                              \
    "{\"name\": \"" name "\", \"position\": [" #x ", " #y ", 0], \"scale\": [0.005, 0.005, 0.005],"                    \
    "\"components\": [{\"class\": \"Canvas\", \"fields\": {\"m_RenderMode\": 2}}], \"children\": [" element "]},"

// A green element over the canvas's square, clipped to its left half or not.
#define SQUARE(name, clip)                                                                                             \
    "{\"name\": \"" name "\", \"position\": [0, 0, 0], \"components\": [{\"class\": \"CanvasRenderer\"},"              \
    "{\"script\": \"CanvasPainter\", \"fields\": {\"color\": {\"r\": 0, \"g\": 1, \"b\": 0, \"a\": 1},"                \
    "\"area\": {\"x\": -50, \"y\": -50, \"width\": 100, \"height\": 100}, \"clip\": " #clip ","                        \
    "\"clipArea\": {\"x\": -50, \"y\": -50, \"width\": 50, \"height\": 100}}}]}"

// A painted element: a canvas renderer with the tests' painter over an area of canvas units.
#define PAINTED(name, r, g, b, x, y, w, h)                                                                             \
    "{\"name\": \"" name "\", \"position\": [0, 0, 0], \"components\": [{\"class\": \"CanvasRenderer\"},"              \
    "{\"script\": \"CanvasPainter\", \"fields\": {\"color\": {\"r\": " #r ", \"g\": " #g ", \"b\": " #b ", \"a\": 1}," \
    "\"area\": {\"x\": " #x ", \"y\": " #y ", \"width\": " #w ", \"height\": " #h "}}}]}"

// A flat-tinted element of the UI library, w x h canvas units, centred at
// (x, y) from its parent's anchor, which is the parent's centre unless
// `anchorY` puts it at the parent's top (1).
std::string UiImage(const char* name, const char* rgb, double x, double y, double w, double h, double anchorY = 0.5)
{
    char text[640];
    std::snprintf(
        text, sizeof text,
        R"({"name": "%s", "rect": {"anchorMin": [0.5, %g], "anchorMax": [0.5, %g], "pivot": [0.5, 0.5], )"
        R"("anchoredPosition": [%g, %g], "sizeDelta": [%g, %g]}, "components": [{"class": "CanvasRenderer"}, )"
        R"({"script": "UIImage", "fields": {"tintColor": {%s, "a": 1}}}]})",
        name, anchorY, anchorY, x, y, w, h, rgb);
    return text;
}

// A window's scrolled view: a square of `side` canvas units centred at
// (x, y) that a rect mask clips, holding three rows `row` units high
// (green, blue, red from the top) scrolled down by half a row, so that the
// first row stands half above the view and the last half below it (the
// side is two rows); then two white plates right of the view, centred on
// its top and foot edges, which no mask clips.
std::string ScrolledView(double x, double y, double side)
{
    const double row = side / 2;
    char view[640];
    std::snprintf(
        view, sizeof view,
        R"({"name": "View", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], )"
        R"("anchoredPosition": [%g, %g], "sizeDelta": [%g, %g]}, "components": [{"script": "UIRectMask2D"}], )"
        R"("children": [{"name": "Rows", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], )"
        R"("pivot": [0.5, 1], "anchoredPosition": [0, %g], "sizeDelta": [%g, %g]}, "children": [)",
        x, y, side, side, row / 2, side, 3 * row);
    // Rows centred a half, three halves and five halves of a row below the
    // content's top, which stands half a row above the view's.
    return std::string(view) + UiImage("Row 1", R"("r": 0, "g": 1, "b": 0)", 0, -row / 2, side, row, 1) + "," +
           UiImage("Row 2", R"("r": 0, "g": 0, "b": 1)", 0, -3 * row / 2, side, row, 1) + "," +
           UiImage("Row 3", R"("r": 1, "g": 0, "b": 0)", 0, -5 * row / 2, side, row, 1) + "]}]}," +
           UiImage("Head Plate", R"("r": 1, "g": 1, "b": 1)", x + side / 2 + side / 8, y + side / 2, side / 8, row) +
           "," +
           UiImage("Foot Plate", R"("r": 1, "g": 1, "b": 1)", x + side / 2 + side / 8, y - side / 2, side / 8, row);
}

const std::string kDescription =
    R"({
  "infoPlist": ")" +
    std::string(ORVEX_DATA_DIR) + R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll",
                                                   "OrvexEngine.UIModule.dll", "OrvexEngine.TextRenderingModule.dll",
                                                   "OrvexEngine.UI.dll"],
                               "m_AssemblyTypes": [0, 0, 0, 0, 0, 0]}},
  "scripts": [{"name": "CanvasPainter", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts", "class": "CanvasPainter"},
              {"name": "UIImage", "assembly": "OrvexEngine.UI.dll", "namespace": "OrvexEngine.UI", "class": "UIImage"},
              {"name": "UIRectMask2D", "assembly": "OrvexEngine.UI.dll", "namespace": "OrvexEngine.UI", "class": "UIRectMask2D"}],
  "shaders": [{"source": ")" +
    std::string(ORVEX_DATA_DIR) + R"(/shaders/UIDefault.shader"},
              {"source": ")" +
    std::string(ORVEX_DATA_DIR) +
    R"(/shaders/UnlitColor.shader"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex",
    "assets": [)" COLOUR_MATERIAL("Red", 1, 0, 0, 3000) COLOUR_MATERIAL("Blue", 0, 0, 1, 3000)
        COLOUR_MATERIAL("Grey", 0.5, 0.5, 0.5, -1) COLOUR_MATERIAL("Yellow", 1, 1, 0, -1) R"(
      {"class": "Mesh", "name": "Quad", "shape": {"kind": "quad", "size": 1}},
      {"class": "Mesh", "name": "Quad2", "shape": {"kind": "quad", "size": 2}},
      {"class": "Mesh", "name": "Quad10", "shape": {"kind": "quad", "size": 10}}
    ],
    "gameObjects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0.2, 0.4, 0.6, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100, "m_CullingMask": {"m_Bits": 4294967039}}}]},)" QUAD(
            "Sorted Back", "Quad2", "Red", -2, 3, 0.5, -1)
            QUAD("Sorted Front", "Quad", "Blue", -1, 3, 0.5, 1) R"(
      {"name": "Sorted Plate", "position": [-1.5, 3, 0], "scale": [0.01, 0.01, 0.01],
       "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2}}], "children": [)" PAINTED(
                "Plate", 0, 1, 0, -50, -50, 100, 100) R"(]},)" QUAD("Far", "Quad2", "Red", -2, 0, 1, 0)
                QUAD("Near", "Quad", "Blue", -1, 0, -1, 0) R"(
      {"name": "Middle Plate", "position": [-1.5, 0, 0], "scale": [0.01, 0.01, 0.01],
       "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2}}], "children": [)" PAINTED("Plate", 0, 1, 0, -50, -50, 100, 100) R"(]},
      {"name": "Faded Plate", "position": [-1.5, -3, 0], "scale": [0.01, 0.01, 0.01],
       "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2}}], "children": [
        {"name": "Group", "position": [0, 0, 0], "components": [{"class": "CanvasGroup", "fields": {"m_Alpha": 0.5}}], "children": [)" PAINTED(
                    "Plate", 1, 1, 1, -50, -50, 100, 100) R"(]}]},)" QUAD("Blocker", "Quad10", "Grey", 5, -5, -7, 0)
                    QUAD("Backdrop", "Quad10", "Yellow", 5, 5, 2, 0) R"(
      )" WORLD_CANVAS("Clipped First", -2, 4.6, SQUARE("Square", true))
                        WORLD_CANVAS("Whole Second", -1, 4.6, SQUARE("Square", false))
                            WORLD_CANVAS("Whole First", -1, -4.4, SQUARE("Square", false))
                                WORLD_CANVAS("Clipped Second", -2, -4.4, SQUARE("Square", true)) R"(
      {"name": "Camera HUD", "components": [{"class": "Canvas", "fields": {"m_RenderMode": 1,
        "m_Camera": {"gameObject": "Main Camera", "component": "Camera"}, "m_PlaneDistance": 5}}], "children": [)" PAINTED(
                                    "Marker", 0, 1, 0, 40, -40, 80, 80) R"(]},
      {"name": "Left Out HUD", "layer": 8, "components": [{"class": "Canvas", "fields": {"m_RenderMode": 1,
        "m_Camera": {"gameObject": "Main Camera", "component": "Camera"}, "m_PlaneDistance": 5}}], "children": [)" PAINTED("Marker",
                                                                                                                           1,
                                                                                                                           0,
                                                                                                                           1,
                                                                                                                           40,
                                                                                                                           60,
                                                                                                                           80,
                                                                                                                           40) R"(]},
      {"name": "Task Window", "position": [1.6, 2.6, 0], "scale": [0.01, 0.01, 0.01],
       "rect": {"sizeDelta": [240, 240]}, "components": [{"class": "Canvas", "fields": {"m_RenderMode": 2}}],
       "children": [)" +
    ScrolledView(-20, 0, 160) + R"(]},
      {"name": "Task HUD", "components": [{"class": "Canvas", "fields": {"m_RenderMode": 1,
        "m_Camera": {"gameObject": "Main Camera", "component": "Camera"}, "m_PlaneDistance": 5}}],
       "children": [)" +
    ScrolledView(-240, -250, 100) + R"(]}
    ]}]
})";

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb Pixel(int x, int row) const
    {
        if (x < 0 || row < 0 || x >= width || row >= height)
            return {-1, -1, -1};
        const uint8_t* p = &rgba[(size_t(row) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // A world point in the main camera's view.
    Rgb AtWorld(double x, double y) const
    {
        const double unit = height / 10.0;
        return Pixel(int(width / 2.0 + x * unit), int(height / 2.0 - y * unit));
    }
    // A point of a screen-space camera canvas: canvas units are pixels from the view's centre, y up.
    Rgb AtCanvas(double x, double y) const { return Pixel(int(width / 2.0 + x), int(height / 2.0 - y)); }
};

void ExpectColour(const Rgb& got, const Rgb& expected, const char* what)
{
    EXPECT_NEAR(got.r, expected.r, 2) << what;
    EXPECT_NEAR(got.g, expected.g, 2) << what;
    EXPECT_NEAR(got.b, expected.b, 2) << what;
}

class CanvasCameraCapture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string bundle = MakeTempDir("canvas-camera-bundle");
        FixtureOptions options;
        options.description = kDescription;
        const std::string error = WriteFixtureBundle(bundle, options);
        ASSERT_EQ(error, "");
        const std::string capture = MakeTempDir("canvas-camera-capture");
        PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("canvas-camera-home"), "--headless",
                                   "--frames=4", "--capture=" + capture});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::vector<std::string> pngs = ListPngs(capture);
        ASSERT_FALSE(pngs.empty());
        s_Picture = new Picture;
        ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &s_Picture->width, &s_Picture->height, &s_Picture->rgba));
    }
    static void TearDownTestSuite()
    {
        delete s_Picture;
        s_Picture = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_Picture, nullptr) << "the player run failed"; }
    static Picture* s_Picture;
};
Picture* CanvasCameraCapture::s_Picture = nullptr;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kClear{51, 102, 153};
const Rgb kGrey{128, 128, 128}, kYellow{255, 255, 0};

struct WorldCase
{
    const char* what;
    double x, y;
    Rgb colour;
};

TEST_F(CanvasCameraCapture, AWorldCanvasSortsByLayerAndOrderBeforeDistance)
{
    // Red quad [-3, -1] x [2, 4] at z 0.5, order -1; canvas [-2, -1] x [2.5, 3.5]
    // at z 0, order 0; blue quad [-1.5, -0.5] x [2.5, 3.5] at z 0.5, order 1.
    const WorldCase cases[] = {
        {"red quad alone", -2.5, 3.0, kRed},
        {"canvas over the red quad", -1.75, 3.0, kGreen},
        {"blue quad over the canvas, though farther", -1.25, 3.0, kBlue},
        {"blue quad beside the canvas", -0.75, 3.0, kBlue},
    };
    for (const WorldCase& c : cases)
        ExpectColour(s_Picture->AtWorld(c.x, c.y), c.colour, c.what);
}

TEST_F(CanvasCameraCapture, AWorldCanvasDrawsBetweenAFarAndANearQuad)
{
    // Far red quad [-3, -1] x [-1, 1] at z 1; canvas [-2, -1] x [-0.5, 0.5] at
    // z 0; near blue quad [-1.5, -0.5] x [-0.5, 0.5] at z -1. Drawn far to near,
    // the canvas covers the red quad; drawn the other way round the red quad
    // (which the canvas leaves no depth for) would cover it.
    const WorldCase cases[] = {
        {"far quad alone", -2.5, 0.0, kRed},
        {"canvas after the far quad", -1.75, 0.0, kGreen},
        {"near quad over the canvas", -1.25, 0.0, kBlue},
        {"far quad above the canvas and the near quad", -1.25, 0.75, kRed},
    };
    for (const WorldCase& c : cases)
        ExpectColour(s_Picture->AtWorld(c.x, c.y), c.colour, c.what);
}

TEST_F(CanvasCameraCapture, CanvasGroupAlphaBlendsThroughTheCamera)
{
    // White at alpha 0.5 over the clear colour: (255 + 51) / 2, (255 + 102) / 2, (255 + 153) / 2.
    ExpectColour(s_Picture->AtWorld(-1.5, -3.0), {153, 179, 204}, "faded plate");
    ExpectColour(s_Picture->AtWorld(-2.5, -3.0), kClear, "beside the faded plate");
}

TEST_F(CanvasCameraCapture, EachCanvasBatchKeepsItsOwnClipWhateverTheOrderHandedOver)
{
    // Clipped squares [-2.25, -1.75] x [y - 0.25, y + 0.25], clip
    // [-2.25, -2]; whole squares [-1.25, -0.75] x the same rows, y 4.6
    // (clipped one handed over first) and -4.4 (whole one first).
    const WorldCase cases[] = {
        {"clipped first: its left half", -2.125, 4.6, kGreen},
        {"clipped first: its right half, cut away", -1.875, 4.6, kClear},
        {"whole second: its left half", -1.125, 4.6, kGreen},
        {"whole second: its right half", -0.875, 4.6, kGreen},
        {"whole first: its left half", -1.125, -4.4, kGreen},
        {"whole first: its right half", -0.875, -4.4, kGreen},
        {"clipped second: its left half", -2.125, -4.4, kGreen},
        {"clipped second: its right half, cut away", -1.875, -4.4, kClear},
    };
    for (const WorldCase& c : cases)
        ExpectColour(s_Picture->AtWorld(c.x, c.y), c.colour, c.what);
}

TEST_F(CanvasCameraCapture, ACameraCanvasDrawsAtItsPlaneInViewPixels)
{
    // The marker covers pixels 40 to 120 right of the centre and 40 either
    // side of it. The grey quad (z -7, in front of the plane at z -5) covers
    // the lower half of the picture's right side, the yellow one (z 2) its upper half.
    struct Case
    {
        const char* what;
        double x, y;
        Rgb colour;
    } cases[] = {
        {"marker over the yellow quad behind its plane", 80, 20, kGreen},
        {"marker's left edge, inside", 42, 20, kGreen},
        {"left of the marker", 36, 20, kYellow},
        {"marker's right edge, inside", 118, 20, kGreen},
        {"right of the marker", 124, 20, kYellow},
        {"above the marker", 80, 44, kYellow},
        {"grey quad in front of the plane hides the marker", 80, -20, kGrey},
        {"the layer the camera leaves out: not drawn", 80, 80, kYellow},
    };
    for (const Case& c : cases)
        ExpectColour(s_Picture->AtCanvas(c.x, c.y), c.colour, c.what);
}

// The rows scrolled by half a row are cut at their view's edges on both
// windows: of the first row only its lower half shows, of the last only its
// upper half, the view's inside shows every row, and the plates beside it,
// of the same material but under no mask, show whole above and below it.
TEST_F(CanvasCameraCapture, AScrolledRowIsCutAtItsMaskedViewsEdgesOnBothKindsOfCameraCanvas)
{
    const Rgb kWhite{255, 255, 255};
    // The world window, over the yellow quad: canvas units of 0.01 world
    // units from (1.6, 2.6); the view spans canvas x -100..60 and y -80..80,
    // its rows 80 high (first 40..120, second -40..40, last -120..-40), its
    // plates x 70..90 around y 80 and -80. At canvas x -20 (world 1.4):
    // world y 2.6 + canvas y / 100.
    const WorldCase world[] = {
        {"first row above the view's top, cut away", 1.4, 3.6, kYellow},
        {"first row inside the view", 1.4, 3.2, kGreen},
        {"second row, whole inside", 1.4, 2.6, kBlue},
        {"last row inside the view", 1.4, 2.0, kRed},
        {"last row below the view's foot, cut away", 1.4, 1.6, kYellow},
        {"the plate over the top edge, above it", 2.4, 3.6, kWhite},
        {"the plate over the foot edge, below it", 2.4, 1.6, kWhite},
    };
    for (const WorldCase& c : world)
        ExpectColour(s_Picture->AtWorld(c.x, c.y), c.colour, c.what);
    // The screen-space camera window, in view pixels from the centre: the
    // view spans x -290..-190 and y -300..-200, its rows 50 high (first
    // -225..-175, second -275..-225, last -325..-275), its plates x
    // -183.75..-171.25 around y -200 and -300.
    struct Case
    {
        const char* what;
        double x, y;
        Rgb colour;
    } hud[] = {
        {"first row above the view's top, cut away", -240, -188, kClear},
        {"first row inside the view", -240, -212, kGreen},
        {"second row, whole inside", -240, -250, kBlue},
        {"last row inside the view", -240, -288, kRed},
        {"last row below the view's foot, cut away", -240, -312, kClear},
        {"the plate over the top edge, above it", -177, -188, kWhite},
        {"the plate over the foot edge, below it", -177, -312, kWhite},
    };
    for (const Case& c : hud)
        ExpectColour(s_Picture->AtCanvas(c.x, c.y), c.colour, c.what);
}
} // namespace

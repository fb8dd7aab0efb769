// 3D text seen through the player's captures: every character of a text mesh
// leaves ink inside the box its line and column give it, and nothing is drawn
// outside those boxes; a space leaves its box empty; lines break at line
// feeds; left-aligned lines start at the anchor, right-aligned ones end there.
// Text tests depth inside a camera: a nearer opaque quad hides the glyphs
// behind it.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// DejaVu Sans Mono: every glyph advances 1233 / 2048 of the em; at 32 pixels
// with one world unit per 32 font pixels, a character is 0.602 units wide. A
// line is about 37.5 font pixels (ascent plus descent plus gap), 1.17 units.
constexpr double kFontPixel = 1.0 / 32.0;
constexpr double kAdvance = 1233.0 / 2048.0 * 32.0 * kFontPixel;
constexpr double kLine = 37.25 * kFontPixel;
// Hinting moves advances and line heights by up to a pixel and glyph edges
// spill a little past their cell; boxes are widened by this much.
constexpr double kSlack = 2.5 * kFontPixel;

struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Ink: the white text over the black clear colour.
    bool InkAt(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] > 96 && p[1] > 96 && p[2] > 96;
    }
    // Orthographic size 5: ten units from the bottom to the top; the
    // portrait picture is about 5.6 units wide.
    double Unit() const { return height / 10.0; }
    double WorldX(int x) const { return (x + 0.5 - width / 2.0) / Unit(); }
    double WorldY(int y) const { return (height / 2.0 - (y + 0.5)) / Unit(); }
};

struct Box
{
    double left, right, bottom, top;
    bool Holds(double x, double y, double slack) const
    {
        return x >= left - slack && x <= right + slack && y >= bottom - slack && y <= top + slack;
    }
};

// The character boxes of a text whose lines are laid out from the anchor at
// (x, y): left-aligned lines start at x, right-aligned ones end at x.
std::vector<std::pair<char, Box>> Boxes(const std::vector<std::string>& lines, double x, double y, bool right)
{
    std::vector<std::pair<char, Box>> boxes;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        const double start = right ? x - double(lines[l].size()) * kAdvance : x;
        for (size_t i = 0; i < lines[l].size(); ++i)
            boxes.push_back({lines[l][i], Box{start + double(i) * kAdvance, start + double(i + 1) * kAdvance,
                                              y - double(l + 1) * kLine, y - double(l) * kLine}});
    }
    return boxes;
}

int InkInside(const Image& image, const Box& box, double inset)
{
    int count = 0;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px)
        {
            const double wx = image.WorldX(px), wy = image.WorldY(py);
            if (wx > box.left + inset && wx < box.right - inset && wy > box.bottom + inset && wy < box.top - inset &&
                image.InkAt(px, py))
                ++count;
        }
    return count;
}

void CheckText(const Image& image, const std::vector<std::pair<char, Box>>& boxes, const Box& region,
               const std::string& what)
{
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const int ink = InkInside(image, boxes[i].second, kSlack);
        if (boxes[i].first == ' ')
            EXPECT_EQ(ink, 0) << what << ": the space's box";
        else
            EXPECT_GT(ink, 4) << what << ": character " << i << " '" << boxes[i].first << "'";
    }
    int stray = 0;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px)
        {
            const double wx = image.WorldX(px), wy = image.WorldY(py);
            if (!region.Holds(wx, wy, 0.0) || !image.InkAt(px, py))
                continue;
            bool inside = false;
            for (const auto& [c, box] : boxes)
                inside = inside || (c != ' ' && box.Holds(wx, wy, kSlack));
            stray += inside ? 0 : 1;
        }
    EXPECT_EQ(stray, 0) << what << ": ink outside every character's box";
}

TEST(TextMeshCapture, GlyphsInkTheirBoxesAndNothingElse)
{
    FixtureOptions options;
    // The engine splash stays off: behind it the scene loads on the loading
    // thread, and a run of a few frames on a busy machine can end before it is in.
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"PlayerSettings": {"m_ShowOrvexSplashScreen": false},
               "NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]}},
  "shaders": [{"source": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/shaders/UIText.shader"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex",
    "assets": [
      {"class": "Texture2D", "name": "MonoTexture"},
      {"class": "Font", "name": "Mono", "fontFile": "DejaVuSansMono.ttf",
       "fields": {"m_FontSize": 32, "m_PixelScale": 1, "m_Texture": {"asset": "MonoTexture"}}},
      {"class": "Material", "name": "Text", "fields": {"m_Shader": {"shader": "UI/Default Font"},
        "m_SavedProperties": {
          "m_TexEnvs": [{"first": "_MainTex", "second": {"m_Texture": {"asset": "MonoTexture"}, "m_Scale": [1, 1], "m_Offset": [0, 0]}}],
          "m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}}
    ],
    "gameObjects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100}}]},
      {"name": "Left", "position": [-2.5, 4, 0], "components": [
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Text"}]}},
        {"class": "TextMesh", "fields": {"m_Text": "AB DE\nFGH", "m_Font": {"asset": "Mono"},
          "m_CharacterSize": 0.03125, "m_Anchor": 0, "m_Alignment": 0, "m_LineSpacing": 1, "m_TabSize": 4}}]},
      {"name": "Right", "position": [2.5, 0, 0], "components": [
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Text"}]}},
        {"class": "TextMesh", "fields": {"m_Text": "MN\nWXYZ", "m_Font": {"asset": "Mono"},
          "m_CharacterSize": 0.03125, "m_Anchor": 2, "m_Alignment": 2, "m_LineSpacing": 1, "m_TabSize": 4}}]}
    ]}]
})";
    const std::string bundle = MakeTempDir("textmesh-bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("textmesh-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("textmesh-home"), "--headless",
                               "--lockstep-loading", "--frames=3", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty());
    Image image;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &image.width, &image.height, &image.rgba));

    CheckText(image, Boxes({"AB DE", "FGH"}, -2.5, 4.0, false), Box{-2.8, 0.9, 1.0, 4.5}, "left-aligned");
    CheckText(image, Boxes({"MN", "WXYZ"}, 2.5, 0.0, true), Box{-0.2, 2.8, -3.0, 0.5}, "right-aligned");
}

TEST(TextMeshCapture, ANearerQuadHidesTheTextBehindIt)
{
    // "MMMM" from (-2.5, 1) at z 0 spans x -2.5 .. -0.09 and y -0.16 .. 1. A
    // grey opaque quad 2 units square centred at (-2.5, 0.5) and 1 unit nearer
    // covers x -3.5 .. -1.5 and y -0.5 .. 1.5: the first one and a half
    // characters lie behind it, the last two beside it.
    FixtureOptions options;
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]}},
  "shaders": [{"source": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/shaders/UIText.shader"},
              {"source": ")" +
                          std::string(ORVEX_DATA_DIR) + R"(/shaders/UnlitColor.shader"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex",
    "assets": [
      {"class": "Texture2D", "name": "MonoTexture"},
      {"class": "Font", "name": "Mono", "fontFile": "DejaVuSansMono.ttf",
       "fields": {"m_FontSize": 32, "m_PixelScale": 1, "m_Texture": {"asset": "MonoTexture"}}},
      {"class": "Material", "name": "Text", "fields": {"m_Shader": {"shader": "UI/Default Font"},
        "m_SavedProperties": {
          "m_TexEnvs": [{"first": "_MainTex", "second": {"m_Texture": {"asset": "MonoTexture"}, "m_Scale": [1, 1], "m_Offset": [0, 0]}}],
          "m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
      {"class": "Material", "name": "Grey", "fields": {"m_Shader": {"shader": "Unlit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.5, "g": 0.5, "b": 0.5, "a": 1}}]}}},
      {"class": "Mesh", "name": "Quad2", "shape": {"kind": "quad", "size": 2}}
    ],
    "gameObjects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0, 0, 0, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100}}]},
      {"name": "Words", "position": [-2.5, 1, 0], "components": [
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Text"}]}},
        {"class": "TextMesh", "fields": {"m_Text": "MMMM", "m_Font": {"asset": "Mono"},
          "m_CharacterSize": 0.03125, "m_Anchor": 0, "m_Alignment": 0, "m_LineSpacing": 1, "m_TabSize": 4}}]},
      {"name": "Blocker", "position": [-2.5, 0.5, -1], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "Quad2"}}},
        {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Grey"}]}}]}
    ]}]
})";
    const std::string bundle = MakeTempDir("textdepth-bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string capture = MakeTempDir("textdepth-capture");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("textdepth-home"), "--headless",
                               "--lockstep-loading", "--frames=3", "--capture=" + capture});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pngs = ListPngs(capture);
    ASSERT_FALSE(pngs.empty());
    Image image;
    ASSERT_TRUE(plat::host::ReadPng(pngs.back(), &image.width, &image.height, &image.rgba));

    // Inside the quad every pixel is its grey, 0.5 of 255.
    int grey = 0, other = 0;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px)
        {
            const double wx = image.WorldX(px), wy = image.WorldY(py);
            if (wx < -3.4 || wx > -1.6 || wy < -0.4 || wy > 1.4)
                continue;
            const uint8_t* p = &image.rgba[(size_t(py) * size_t(image.width) + size_t(px)) * 4];
            const bool isGrey = std::abs(p[0] - 128) <= 2 && std::abs(p[1] - 128) <= 2 && std::abs(p[2] - 128) <= 2;
            ++(isGrey ? grey : other);
        }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(other, 0) << "text drawn over the nearer quad";
    // The two characters beside the quad still ink their boxes.
    const std::vector<std::pair<char, Box>> boxes = Boxes({"MMMM"}, -2.5, 1.0, false);
    EXPECT_GT(InkInside(image, boxes[2].second, kSlack), 4);
    EXPECT_GT(InkInside(image, boxes[3].second, kSlack), 4);
}
} // namespace

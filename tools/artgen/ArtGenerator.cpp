#include "tools/artgen/ArtGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/textures/images/ImageConversion.h"
#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
struct RGBA
{
    uint8_t r, g, b, a;
};

RGBA Mix(RGBA a, RGBA b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Source-over blend of a colour with coverage `cover` (0..1).
void Blend(Picture& p, int32_t x, int32_t y, RGBA c, float cover)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height || cover <= 0.0f)
        return;
    uint8_t* d = p.At(x, y);
    const float sa = float(c.a) / 255.0f * std::min(cover, 1.0f);
    const float da = float(d[3]) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    if (oa <= 0.0f)
        return;
    const uint8_t src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        d[i] = uint8_t(std::lround((float(src[i]) * sa + float(d[i]) * da * (1.0f - sa)) / oa));
    d[3] = uint8_t(std::lround(oa * 255.0f));
}

// Signed distance of a rounded rectangle (centre cx, cy; half sizes hx, hy; corner radius r).
float RoundedBoxDistance(float px, float py, float cx, float cy, float hx, float hy, float r)
{
    const float qx = std::fabs(px - cx) - (hx - r), qy = std::fabs(py - cy) - (hy - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Fills by a signed distance function with a one-pixel soft edge, and an
// outline of `outline` pixels inside the edge.
template <typename Distance>
void Shape(Picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Distance distance, RGBA fillTop, RGBA fillBottom,
           RGBA line, float outline)
{
    for (int32_t y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, p.width); ++x)
        {
            const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0.0f)
                continue;
            const float t = float(y - y0) / float(std::max(1, y1 - y0 - 1));
            RGBA c = Mix(fillBottom, fillTop, t);
            if (outline > 0.0f)
                c = Mix(c, line, std::clamp(d + outline + 0.5f, 0.0f, 1.0f));
            Blend(p, x, y, c, cover);
        }
}

void RoundedRect(Picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float radius, RGBA top, RGBA bottom,
                 RGBA line, float outline)
{
    const float cx = (float(x0) + float(x1)) * 0.5f, cy = (float(y0) + float(y1)) * 0.5f;
    const float hx = (float(x1) - float(x0)) * 0.5f, hy = (float(y1) - float(y0)) * 0.5f;
    Shape(
        p, x0, y0, x1, y1, [&](float px, float py) { return RoundedBoxDistance(px, py, cx, cy, hx, hy, radius); }, top,
        bottom, line, outline);
}

void Circle(Picture& p, float cx, float cy, float radius, RGBA top, RGBA bottom, RGBA line, float outline)
{
    Shape(
        p, int32_t(cx - radius - 1), int32_t(cy - radius - 1), int32_t(cx + radius + 2), int32_t(cy + radius + 2),
        [&](float px, float py) { return std::hypot(px - cx, py - cy) - radius; }, top, bottom, line, outline);
}

// A regular polygon (n corners, first corner straight up) by its edge distances.
void Polygon(Picture& p, float cx, float cy, float radius, int corners, RGBA top, RGBA bottom, RGBA line, float outline)
{
    const float apothem = radius * std::cos(3.14159265f / float(corners));
    Shape(
        p, int32_t(cx - radius - 1), int32_t(cy - radius - 1), int32_t(cx + radius + 2), int32_t(cy + radius + 2),
        [&](float px, float py)
        {
            float d = -1e9f;
            for (int i = 0; i < corners; ++i)
            {
                const float a = 3.14159265f * (2.0f * float(i) + 1.0f) / float(corners) + 1.5707963f;
                d = std::max(d, (px - cx) * std::cos(a) + (py - cy) * std::sin(a) - apothem);
            }
            return d;
        },
        top, bottom, line, outline);
}

const RGBA kInk{24, 28, 40, 255};

void DrawPanel(Picture& p)
{
    p = Picture(48, 48);
    RoundedRect(p, 0, 0, 48, 48, 10.0f, {92, 120, 168, 255}, {52, 70, 112, 255}, kInk, 2.0f);
    // An inner bevel line, inside the nine-slice border so it tiles along the edges.
    RoundedRect(p, 4, 4, 44, 44, 7.0f, {0, 0, 0, 0}, {0, 0, 0, 0}, {200, 214, 240, 160}, 1.0f);
}

void DrawButton(Picture& p)
{
    p = Picture(64, 24);
    RoundedRect(p, 0, 0, 64, 24, 6.0f, {250, 196, 92, 255}, {214, 132, 40, 255}, kInk, 2.0f);
}

void DrawAtlas(Picture& p)
{
    // 8 x 4 icons of 16 x 16: six shapes in rotating colours, each outlined.
    p = Picture(128, 64);
    static const RGBA kColours[8] = {{230, 72, 72, 255},  {240, 170, 60, 255}, {236, 226, 92, 255},
                                     {96, 196, 96, 255},  {72, 180, 220, 255}, {96, 110, 230, 255},
                                     {180, 96, 220, 255}, {200, 200, 208, 255}};
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 8; ++col)
        {
            const float cx = float(col * 16) + 8.0f, cy = float(row * 16) + 8.0f;
            const RGBA c = kColours[(col + row * 3) % 8];
            const RGBA dark = Mix(c, kInk, 0.45f);
            switch ((col + row) % 6)
            {
            case 0:
                Circle(p, cx, cy, 6.5f, c, dark, kInk, 1.2f);
                break;
            case 1:
                RoundedRect(p, col * 16 + 2, row * 16 + 2, col * 16 + 14, row * 16 + 14, 2.0f, c, dark, kInk, 1.2f);
                break;
            case 2:
                Polygon(p, cx, cy - 0.5f, 7.0f, 3, c, dark, kInk, 1.2f);
                break;
            case 3:
                Polygon(p, cx, cy, 7.0f, 4, c, dark, kInk, 1.2f);
                break;
            case 4:
                Polygon(p, cx, cy, 7.0f, 6, c, dark, kInk, 1.2f);
                break;
            default:
                Circle(p, cx, cy, 6.5f, c, dark, kInk, 1.2f);
                Circle(p, cx, cy, 3.0f, {255, 255, 255, 255}, {220, 220, 230, 255}, kInk, 1.0f);
                break;
            }
        }
}

void DrawHero(Picture& p)
{
    p = Picture(32, 32);
    // Body, head and a little shadow; y runs upwards.
    Circle(p, 16.0f, 3.0f, 2.5f, {0, 0, 0, 90}, {0, 0, 0, 90}, {0, 0, 0, 0}, 0.0f);
    RoundedRect(p, 9, 3, 23, 17, 4.0f, {70, 120, 200, 255}, {40, 70, 140, 255}, kInk, 1.5f);
    Circle(p, 16.0f, 22.0f, 7.0f, {255, 222, 190, 255}, {230, 186, 150, 255}, kInk, 1.5f);
    Circle(p, 13.5f, 23.0f, 1.0f, kInk, kInk, kInk, 0.0f);
    Circle(p, 18.5f, 23.0f, 1.0f, kInk, kInk, kInk, 0.0f);
}

void DrawGrass(Picture& p)
{
    p = Picture(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            // A vertical gradient with a fixed speckle pattern from a small hash.
            uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            const float shade = float((h >> 24) & 15) / 15.0f;
            const RGBA base = Mix({74, 150, 70, 255}, {96, 178, 84, 255}, float(y) / 31.0f);
            const RGBA c = Mix(base, {40, 110, 48, 255}, shade > 0.8f ? 0.6f : 0.0f);
            uint8_t* d = p.At(x, y);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = 255;
        }
}

void DrawGradient(Picture& p)
{
    p = Picture(64, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const RGBA c = Mix({20, 30, 80, 255}, {240, 120, 60, 255}, float(x) / 63.0f);
            uint8_t* d = p.At(x, y);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = uint8_t(128 + y * 8);
        }
}

// The engine's splash logo: a white rounded plate with a grey cube drawn as
// three rhombi at its left end; white in the middle, so it takes the tint it
// is drawn with.
void DrawSplashLogo(Picture& p)
{
    p = Picture(128, 32);
    const RGBA white{255, 255, 255, 255};
    Shape(
        p, 0, 0, 128, 32, [](float x, float y) { return RoundedBoxDistance(x, y, 64.0f, 16.0f, 63.0f, 15.0f, 6.0f); },
        white, white, white, 0.0f);
    // The cube: a top face and two side faces around the point (16, 16).
    const RGBA faces[3] = {{200, 200, 200, 255}, {150, 150, 150, 255}, {110, 110, 110, 255}};
    for (int32_t y = 4; y < 28; ++y)
        for (int32_t x = 6; x < 27; ++x)
        {
            const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
            const float up = dy - std::fabs(dx) * 0.5f;
            if (std::fabs(dx) > 9.0f || dy > 10.0f - std::fabs(dx) * 0.5f + 1.0f || dy < -10.0f + std::fabs(dx) * 0.5f)
                continue;
            const int face = up > 0.0f ? 0 : (dx < 0.0f ? 1 : 2);
            Blend(p, x, y, faces[face], 1.0f);
        }
}

// Flat colours whose place in the picture is easy to check in a capture: a
// 32 x 32 square in four quadrants (y runs upwards): red bottom-left, green
// bottom-right, blue top-left, white top-right.
void DrawQuadrants(Picture& p)
{
    p = Picture(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            const bool right = x >= 16, top = y >= 16;
            const RGBA c = top ? (right ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 255, 255})
                               : (right ? RGBA{0, 255, 0, 255} : RGBA{255, 0, 0, 255});
            uint8_t* d = p.At(x, y);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = c.a;
        }
}

// A 48 x 48 frame for nine-slicing: a flat 12-pixel magenta border around a flat teal centre.
void DrawFrame(Picture& p)
{
    p = Picture(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
        {
            const bool border = x < 12 || y < 12 || x >= 36 || y >= 36;
            const RGBA c = border ? RGBA{200, 0, 200, 255} : RGBA{0, 160, 160, 255};
            uint8_t* d = p.At(x, y);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = c.a;
        }
}

// The default GUI skin's backgrounds: 8 x 8, a one-texel light rim around an
// opaque fill (two-texel nine-slice borders keep the rim thin at any size);
// the fill is charcoal at rest, lighter under the mouse, darker when pressed.
void DrawGUIBox(Picture& p, uint8_t fill)
{
    p = Picture(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const bool rim = x == 0 || y == 0 || x == 7 || y == 7;
            uint8_t* d = p.At(x, y);
            d[0] = d[1] = d[2] = rim ? 200 : fill;
            d[3] = 255;
        }
}
void DrawGUIBoxNormal(Picture& p)
{
    DrawGUIBox(p, 34);
}
void DrawGUIBoxHover(Picture& p)
{
    DrawGUIBox(p, 64);
}
void DrawGUIBoxActive(Picture& p)
{
    DrawGUIBox(p, 16);
}

// A soft round particle: white, its alpha falling smoothly from the centre
// to nothing at the rim (32 x 32).
void DrawParticleSoft(Picture& p)
{
    p = Picture(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            const double dx = (x + 0.5 - 16.0) / 16.0, dy = (y + 0.5 - 16.0) / 16.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = r >= 1.0 ? 0.0 : (1.0 - r * r) * (1.0 - r * r);
            uint8_t* d = p.At(x, y);
            d[0] = d[1] = d[2] = 255;
            d[3] = uint8_t(a * 255.0 + 0.5);
        }
}

// A 4 x 2 sheet of smoke puffs (16 x 16 tiles), each tile a round puff of
// its own colour, frames 0 to 7: red, orange, yellow, green, cyan, blue,
// magenta, white. The sheet's first row of frames is its upper half in
// texture space (v 0.5 to 1); a picture's first pixel row becomes v 0, so
// frames 0 to 3 are drawn in the picture's lower half.
void DrawSmokeSheet(Picture& p)
{
    static const uint8_t kTiles[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                         {0, 255, 255}, {0, 0, 255},   {255, 0, 255}, {255, 255, 255}};
    p = Picture(64, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const uint8_t* c = kTiles[(1 - y / 16) * 4 + x / 16];
            const double dx = (x % 16 + 0.5 - 8.0) / 8.0, dy = (y % 16 + 0.5 - 8.0) / 8.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            uint8_t* d = p.At(x, y);
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
            // Solid to 0.6 of the radius, then fading to nothing at the tile's edge.
            const double a = r <= 0.6 ? 1.0 : (r >= 0.95 ? 0.0 : (0.95 - r) / 0.35);
            d[3] = uint8_t(a * 255.0 + 0.5);
        }
}

// A ribbon's cross-section: white, solid across the middle, soft at its two
// long edges (v), the same all along (u) (8 x 16).
void DrawTrailBand(Picture& p)
{
    p = Picture(8, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const double v = std::fabs((y + 0.5) / 8.0 - 1.0);
            uint8_t* d = p.At(x, y);
            d[0] = d[1] = d[2] = 255;
            d[3] = uint8_t((v < 0.7 ? 1.0 : (1.0 - v) / 0.3) * 255.0 + 0.5);
        }
}

// Lightmaps of the lit scenes, in texels the tests can read back: a picture
// of `size` texels whose lower-left `block` x `block` texels are `inside` and
// the rest `outside` (alpha included: it carries the RGBM range).
void DrawLightmapBlock(Picture& p, int32_t size, int32_t block, const uint8_t inside[4], const uint8_t outside[4])
{
    p = Picture(size, size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
        {
            const uint8_t* from = x < block && y < block ? inside : outside;
            std::copy(from, from + 4, p.At(x, y));
        }
}

// RGBM: (128, 64, 32) at a range of 0.2 (alpha 51) in the lower-left 4 x 4,
// which decodes at 5 x 0.2 = 1; a bluish texel elsewhere.
void DrawWallLightmap(Picture& p)
{
    const uint8_t inside[4] = {128, 64, 32, 51}, outside[4] = {32, 64, 128, 51};
    DrawLightmapBlock(p, 8, 4, inside, outside);
}

// Every face of the lit scene's baked reflection: a flat amber the mirror
// in its box shows as it is.
void DrawBakedProbeFace(Picture& p)
{
    const uint8_t amber[4] = {200, 120, 40, 255};
    DrawLightmapBlock(p, 4, 4, amber, amber);
}

// Double-LDR grey 64 (x 2: 128) in the lower-left 2 x 2; its alpha (153, a
// range of 0.6) only matters when an RGBM decode reads it.
void DrawTileLightmap(Picture& p)
{
    const uint8_t inside[4] = {64, 64, 64, 153}, outside[4] = {255, 0, 0, 255};
    DrawLightmapBlock(p, 4, 2, inside, outside);
}

// The tile's directional lightmap: every texel's light arrives along
// (0, 0, -1), stored as (0, 0, -1) x 0.5 + 0.5 with a length of 1.
void DrawTileDirections(Picture& p)
{
    const uint8_t texel[4] = {128, 128, 0, 255};
    DrawLightmapBlock(p, 4, 4, texel, texel);
}

// A lens flare's images in the layout of one large, two medium and eight
// small (64 x 64, white, as bright as they are opaque): across the first
// half a wide soft glow, then two rings in the left quarter rows, and eight
// dots of falling softness in the right half's small cells.
void DrawLensFlare(Picture& p)
{
    p = Picture(64, 64);
    auto put = [&p](int32_t x, int32_t y, double a)
    {
        const uint8_t v = uint8_t(std::clamp(a, 0.0, 1.0) * 255.0 + 0.5);
        uint8_t* d = p.At(x, y);
        d[0] = d[1] = d[2] = d[3] = v;
    };
    // The cell (x0, y0, w, h) holding pixel (x, y): its centred, cell-sized radius.
    auto radius = [](int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t w, int32_t h)
    {
        const double dx = (x - x0 + 0.5) / (w * 0.5) - 1.0, dy = (y - y0 + 0.5) / (h * 0.5) - 1.0;
        return std::sqrt(dx * dx + dy * dy);
    };
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            double a = 0.0;
            if (y < 32)
            {
                // The glow: bright at its heart, falling off with the square.
                const double r = radius(x, y, 0, 0, 64, 32);
                a = r < 1.0 ? (1.0 - r) * (1.0 - r) : 0.0;
            }
            else if (x < 32)
            {
                // Two rings, the second thinner.
                const int32_t y0 = y < 48 ? 32 : 48;
                const double r = radius(x, y, 0, y0, 32, 16), width = y < 48 ? 0.25 : 0.12;
                a = std::max(0.0, 1.0 - std::fabs(r - 0.7) / width);
            }
            else
            {
                // Dots: cell k of eight (two columns, four rows), softer as k grows.
                const int32_t c = (x - 32) / 16, row = (y - 32) / 8, k = row * 2 + c;
                const double r = radius(x, y, 32 + c * 16, 32 + row * 8, 16, 8);
                const double edge = 0.5 + 0.06 * k;
                a = r < edge ? 1.0 : (r < 1.0 ? (1.0 - r) / (1.0 - edge) : 0.0);
            }
            put(x, y, a);
        }
}

struct Entry
{
    const char* name;
    void (*draw)(Picture&);
    int32_t border[4];
};
const Entry kEntries[] = {
    {"panel", &DrawPanel, {12, 12, 12, 12}},
    {"button", &DrawButton, {8, 8, 8, 8}},
    {"icons", &DrawAtlas, {}},
    {"hero", &DrawHero, {}},
    {"grass", &DrawGrass, {}},
    {"gradient", &DrawGradient, {}},
    {"splash-logo", &DrawSplashLogo, {}},
    {"quadrants", &DrawQuadrants, {}},
    {"frame", &DrawFrame, {12, 12, 12, 12}},
    {"gui-box", &DrawGUIBoxNormal, {2, 2, 2, 2}},
    {"gui-box-hover", &DrawGUIBoxHover, {2, 2, 2, 2}},
    {"gui-box-active", &DrawGUIBoxActive, {2, 2, 2, 2}},
    {"particle-soft", &DrawParticleSoft, {}},
    {"smoke-sheet", &DrawSmokeSheet, {}},
    {"trail-band", &DrawTrailBand, {}},
    {"lightmap-wall-rgbm", &DrawWallLightmap, {}},
    {"lightmap-tile-ldr", &DrawTileLightmap, {}},
    {"lightmap-tile-dir", &DrawTileDirections, {}},
    {"lens-flare", &DrawLensFlare, {}},
    {"probe-baked-face", &DrawBakedProbeFace, {}},
};
} // namespace

const std::vector<std::string>& PictureNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> n;
        for (const Entry& e : kEntries)
            n.emplace_back(e.name);
        return n;
    }();
    return names;
}

// "sheet:PATH": a sheet that artgen --sheets wrote, read back from its PNG.
bool ReadSheetPicture(const std::string& path, Picture& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    ImageDecoder* decoder = bytes.empty() ? nullptr : CreateImageDecoder(bytes.data(), bytes.size());
    bool ok = decoder && !decoder->Failed() && decoder->GetWidth() > 0 && decoder->GetHeight() > 0 &&
              decoder->GetWidth() <= 16384 && decoder->GetHeight() <= 16384;
    if (ok)
    {
        out = Picture(decoder->GetWidth(), decoder->GetHeight());
        ok = decoder->Decode(out.rgba.data(), out.width * 4, true, kTexFormatRGBA32);
    }
    if (decoder)
        DestroyImageDecoder(decoder);
    return ok;
}

// "sheet:PATH#x,y,w,h;x,y,w,h...": only those frames of the sheet, packed anew.
bool ReadSheetFrames(const std::string& spec, Picture& out)
{
    const size_t hash = spec.rfind('#');
    if (hash == std::string::npos)
        return ReadSheetPicture(spec, out);
    std::vector<std::array<int32_t, 4>> rects;
    const char* p = spec.c_str() + hash + 1;
    while (*p)
    {
        std::array<int32_t, 4> r{};
        for (int i = 0; i < 4; ++i)
        {
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end == p || v < 0 || v > 16384 || (i < 3 ? *end != ',' : (*end != ';' && *end != '\0')))
                return false;
            r[size_t(i)] = int32_t(v);
            // A separator is followed by a number: no empty rectangle at the end.
            if (*end && end[1] == '\0')
                return false;
            p = *end ? end + 1 : end;
        }
        rects.push_back(r);
    }
    Picture whole;
    return !rects.empty() && ReadSheetPicture(spec.substr(0, hash), whole) && CutSheetPicture(whole, rects, out);
}

bool DrawPicture(const std::string& name, Picture& out)
{
    if (name.rfind("sheet:", 0) == 0)
        return ReadSheetFrames(name.substr(6), out);
    for (const Entry& e : kEntries)
        if (name == e.name)
        {
            e.draw(out);
            return true;
        }
    return false;
}

bool PictureBorder(const std::string& name, int32_t border[4])
{
    for (const Entry& e : kEntries)
        if (name == e.name && (e.border[0] || e.border[1] || e.border[2] || e.border[3]))
        {
            std::copy(e.border, e.border + 4, border);
            return true;
        }
    return false;
}

bool EncodePicturePNG(const Picture& picture, std::vector<uint8_t>& png)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    if (!EncodePNG(picture.rgba.data(), picture.width, picture.height, picture.width * 4, true, out))
        return false;
    png.assign(out.begin(), out.end());
    return true;
}
} // namespace artgen

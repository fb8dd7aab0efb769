// The places: the field (ground, paths, props, the workshops of the six
// categories growing with their level, the storehouse door), the battle's
// 24 background tiles (8 areas x 3 looks) that tile seamlessly sideways, 8
// horizons, the four title backdrops (one dominant colour per chapter), the
// start-up and new-game backdrops, six loading pictures, the hazards and the
// gathering points in four stages.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/artgen/Figures.h"
#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
constexpr float kTau = 6.2831853f;

// Ordered dithering: true where a cell at (x, y) takes the second colour of a
// blend of `t` (0..1).
bool Dither(int32_t x, int32_t y, float t)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return t * 16.f > float(kBayer[y & 3][x & 3]) + 0.5f;
}

// A height that repeats every `width` pixels: integer harmonics with phases
// from the seed, so a strip drawn with it tiles without a seam.
float Ridge(float x, int32_t width, uint64_t seed, int harmonics, float amplitude)
{
    Rng rng(seed);
    float h = 0, norm = 0;
    for (int k = 1; k <= harmonics; ++k)
    {
        const float phase = float(rng.Below(1000)) / 1000.f * kTau;
        const float a = 1.f / float(k);
        h += a * std::sin(kTau * float(k) * x / float(width) + phase);
        norm += a;
    }
    return h / norm * amplitude;
}

// A sky from `top` to `bottom` colour, dithered in bands.
void Sky(Sprite8& s, int32_t y0, int32_t y1, uint8_t top, uint8_t bottom)
{
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = 0; x < s.w; ++x)
        {
            const float t = float(y - y0) / float(std::max(1, y1 - y0 - 1));
            s.Set(x, y, Dither(x, y, t) ? bottom : top);
        }
}

// Rows y0 to y1 in one colour.
void Band(Sprite8& s, int32_t y0, int32_t y1, uint8_t colour)
{
    for (int32_t y = std::max(0, y0); y < std::min(s.h, y1); ++y)
        for (int32_t x = 0; x < s.w; ++x)
            s.Set(x, y, colour);
}

// A silhouette layer: every column filled from its ridge height down.
void Layer(Sprite8& s, float base, float amplitude, int harmonics, uint64_t seed, uint8_t colour, uint8_t edge,
           int32_t period = 0)
{
    const int32_t w = period ? period : s.w;
    for (int32_t x = 0; x < s.w; ++x)
    {
        const int32_t top = int32_t(std::lround(base + Ridge(float(x), w, seed, harmonics, amplitude)));
        for (int32_t y = std::max(0, top); y < s.h; ++y)
            s.Set(x, y, y == top ? edge : colour);
    }
}

// Speckles that repeat every `period` columns (so a tile stays seamless).
void Speckle(Sprite8& s, int32_t y0, int32_t y1, int percent, uint64_t seed, uint8_t colour, int32_t period)
{
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = 0; x < s.w; ++x)
        {
            Rng r(seed ^ (uint64_t(y) * 1315423911ull) ^ (uint64_t(x % period) * 2654435761ull));
            if (r.Chance(percent))
                s.Set(x, y, colour);
        }
}

struct Area
{
    const char* name;
    uint8_t skyTop, skyBottom, far, farEdge, near, nearEdge, ground, groundDark, speck;
};
const Area kAreas[8] = {
    {"meadow", kSky, kIce, kLeaf, kLime, kPine, kLeaf, kLeaf, kPine, kLime},
    {"forest", kNavy, kSky, kPine, kLeaf, kInk, kPine, kPine, kInk, kLeaf},
    {"cave", kInk, kPlum, kPlum, kStone, kInk, kPlum, kStone, kPlum, kBone},
    {"shore", kSky, kIce, kNavy, kSky, kSky, kIce, kSand, kTan, kBone},
    {"desert", kEmber, kGold, kTan, kSand, kBark, kTan, kSand, kTan, kGold},
    {"snow", kSky, kBone, kIce, kBone, kStone, kIce, kBone, kIce, kSky},
    {"ruins", kPlum, kTan, kStone, kBone, kPlum, kStone, kTan, kBark, kStone},
    {"final", kInk, kBrick, kPlum, kBrick, kInk, kPlum, kPlum, kInk, kEmber},
};

Sprite8 BattleTile(int area, int look)
{
    const int32_t w = 128, h = 160;
    const Area& a = kAreas[area];
    Sprite8 s(w, h);
    // The hills and the ground come from the area alone: a lane lays the
    // area's looks side by side at random, and any two of them join there
    // as a tile joins itself. Only the sky, above what a lane shows, and
    // the night's stars in it are the look's own.
    const uint64_t seed = SeedOf("battle hills", uint64_t(area));
    const uint64_t skySeed = SeedOf("battle", uint64_t(area), uint64_t(look));
    // Dusk and night looks darken the sky.
    const uint8_t top = look == 2 ? uint8_t(kInk) : look == 1 ? uint8_t(kPlum) : a.skyTop;
    const uint8_t bottom = look == 1 ? uint8_t(kEmber) : look == 2 ? uint8_t(kNavy) : a.skyBottom;
    Sky(s, 0, h, top, bottom);
    if (look == 2)
        Speckle(s, 0, 60, 2, skySeed + 9, kBone, w);
    // The far hills' ridge stays above row 80, the top of the half a lane
    // shows, so no look's sky shows between them there.
    Layer(s, 66, 14, 3, seed, a.far, a.farEdge);
    Layer(s, 96, 8, 4, seed + 1, a.near, a.nearEdge);
    // The ground band the battlers stand on.
    for (int32_t y = 118; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            s.Set(x, y, y == 118 ? a.nearEdge : Dither(x, y, float(y - 118) / 42.f) ? a.groundDark : a.ground);
    Speckle(s, 120, h, 4, seed + 2, a.speck, w);
    return s;
}

Sprite8 Horizon(int area)
{
    const Area& a = kAreas[area];
    Sprite8 s(256, 48);
    const uint64_t seed = SeedOf("horizon", uint64_t(area));
    Layer(s, 20, 12, 5, seed, a.far, a.farEdge);
    Layer(s, 34, 6, 6, seed + 1, a.near, a.nearEdge);
    return s;
}

// A title backdrop: the chapter's colour fills most of the picture.
Sprite8 TitleBackdrop(int chapter)
{
    Sprite8 s(480, 320);
    const uint64_t seed = SeedOf("title", uint64_t(chapter));
    switch (chapter)
    {
    case 0: // the meadow: green hills under a pale sky
        // The first hills' ridge dips to row 128, below the sky's band: the
        // sky's lowest colour goes on down to it, so no pixel stays clear.
        Sky(s, 0, 120, kSky, kIce);
        Band(s, 120, 140, kIce);
        Layer(s, 110, 18, 3, seed, kLeaf, kLime);
        Layer(s, 180, 16, 4, seed + 1, kLeaf, kLime);
        Speckle(s, 190, 320, 3, seed + 2, kLime, 480);
        break;
    case 1: // the sea: sky and water
        Sky(s, 0, 200, kSky, kIce);
        for (int32_t y = 200; y < 320; ++y)
            for (int32_t x = 0; x < 480; ++x)
                s.Set(x, y, Dither(x, y, float(y - 200) / 200.f) ? kNavy : kSky);
        Speckle(s, 205, 320, 2, seed, kIce, 480);
        Layer(s, 186, 6, 2, seed + 1, kNavy, kSky);
        for (int32_t y = 200; y < 320; ++y)
            for (int32_t x = 0; x < 480; ++x)
                if (s.Get(x, y) == kNavy && y < 206)
                    s.Set(x, y, kSky);
        break;
    case 2: // the sunset: ember sky over dark hills
        // The dark hills' ridge dips to row 250, below the sky's band.
        Sky(s, 0, 240, kEmber, kGold);
        Band(s, 240, 260, kGold);
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 480; ++x)
                if (Dither(x, y, 1.f - float(y) / 80.f))
                    s.Set(x, y, kBrick);
        {
            Painter sun(480, 320);
            sun.Ellipse(330, 200, 34, 34, sun.NewPart(Ramp{kGold, kGold, kBone}));
            s.Stamp(sun.Render(false), 0, 0);
        }
        Layer(s, 230, 20, 3, seed, kBrick, kEmber);
        Layer(s, 276, 10, 4, seed + 1, kPlum, kBrick);
        break;
    default: // the night: plum sky with stars and a moon
        Sky(s, 0, 320, kInk, kPlum);
        for (int32_t y = 100; y < 320; ++y)
            for (int32_t x = 0; x < 480; ++x)
                s.Set(x, y, kPlum);
        Speckle(s, 0, 200, 1, seed, kBone, 480);
        {
            Painter moon(480, 320);
            moon.Ellipse(110, 70, 22, 22, moon.NewPart(Ramp{kIce, kBone, kBone}));
            moon.EraseEllipse(121, 63, 18, 18);
            s.Stamp(moon.Render(false), 0, 0);
        }
        Layer(s, 250, 16, 3, seed + 1, kNavy, kPlum);
        break;
    }
    return s;
}

Sprite8 StartupBackdrop()
{
    Sprite8 s(480, 320);
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 480; ++x)
        {
            const float dx = (float(x) - 240.f) / 240.f, dy = (float(y) - 160.f) / 160.f;
            s.Set(x, y, Dither(x, y, std::min(1.f, (dx * dx + dy * dy) * 0.6f)) ? kInk : kNavy);
        }
    return s;
}

// The opening's night in the small town: stars over the roofs, the
// town's houses with a few windows still lit, and in the middle the old
// workshop, dark and quiet, its door at the end of a path through a gate in
// its fence from the street. At three times its size with its centre on
// the view's, the door stands where the opening's figures knock and come
// out (its sill 24 below the centre, five right of it), the gate where the
// companion passes from the street (81 to 150 below), the street below.
Sprite8 NewGameBackdrop()
{
    Sprite8 s(480, 320);
    const uint64_t seed = SeedOf("newgame");
    constexpr int32_t kGround = 168; // the row the houses and the workshop stand on
    Sky(s, 0, kGround, kNavy, kPlum);
    Speckle(s, 0, 110, 1, seed, kIce, 480);
    Speckle(s, 0, 110, 1, seed + 1, kGold, 480);
    // Thin cloud bands high over the roofs.
    for (int band = 0; band < 2; ++band)
        for (int32_t x = 0; x < 480; ++x)
        {
            const int32_t c = 40 + band * 36 + int32_t(Ridge(float(x), 480, seed + 2 + uint64_t(band), 3, 8));
            for (int32_t y = c; y < c + 4; ++y)
                if (Dither(x, y, 0.5f))
                    s.Set(x, y, kPlum);
        }
    {
        Painter moon(480, 320);
        moon.Ellipse(392, 44, 14, 14, moon.NewPart(Ramp{kIce, kBone, kBone}));
        moon.EraseEllipse(399, 40, 12, 12);
        s.Stamp(moon.Render(false), 0, 0);
    }
    // The ground: the yard's dark grass before the houses, the street
    // across below the fence, and the cobbles' dither under the moon.
    for (int32_t y = kGround; y < 320; ++y)
        for (int32_t x = 0; x < 480; ++x)
        {
            const bool street = y >= 200 && y < 228;
            if (street)
                s.Set(x, y, Dither(x, y, 0.35f) ? kStone : kPlum);
            else
                s.Set(x, y, Dither(x, y, y < 200 ? 0.3f : 0.15f) ? kPine : kInk);
        }
    for (int32_t x = 0; x < 480; ++x)
        s.Set(x, 228, kInk), s.Set(x, 199, kInk);
    // The town: a row of houses either side of the workshop, walls in the
    // dark, roofs against the sky, a window lit here and there.
    {
        Painter town(480, 320);
        const int wall = town.NewPart(Ramp{kInk, kPlum, kBark});
        const int roof = town.NewPart(Ramp{kInk, kNavy, kStone});
        Rng rng(seed + 7);
        std::vector<std::array<int32_t, 3>> lit;
        for (int32_t x = 2; x < 476;)
        {
            const int32_t width = 30 + int32_t(rng.Below(22)), height = 22 + int32_t(rng.Below(18));
            if (x + width > 196 && x < 288)
            {
                x = std::max(x + 4, 290);
                continue;
            }
            const int32_t top = kGround - 1 - height;
            town.Rect(x, top, x + width - 1, kGround - 1, wall);
            town.Polygon({float(x - 3), float(top + 1), float(x) + float(width) / 2, float(top - 14),
                          float(x + width + 2), float(top + 1)},
                         roof);
            for (int32_t wx = x + 5; wx + 5 < x + width; wx += 11)
                lit.push_back({wx, top + 7, rng.Below(3) == 0 ? 1 : 0});
            x += width + 6 + int32_t(rng.Below(6));
        }
        s.Stamp(town.Render(), 0, 0);
        for (const auto& w : lit)
        {
            s.Fill(w[0], w[1], w[0] + 4, w[1] + 5, w[2] != 0 ? kGold : kNavy);
            s.Fill(w[0], w[1] + 3, w[0] + 4, w[1] + 3, kInk);
        }
    }
    // The old workshop: plank walls, a red roof gone dark, a cold chimney,
    // two dark windows, the sign of the anvil and the door.
    {
        Painter shop(480, 320);
        shop.Rect(259, 98, 267, 120, shop.NewPart(ramps::kStoneRamp));
        shop.Rect(206, 124, 276, kGround - 1, shop.NewPart(Ramp{kInk, kPlum, kBark}));
        shop.Polygon({196.f, 127.f, 241.f, 94.f, 286.f, 127.f}, shop.NewPart(Ramp{kInk, kPlum, kBrick}));
        const int glass = shop.NewPart(Ramp{kInk, kNavy, kSky});
        shop.Rect(213, 136, 225, 148, glass);
        shop.Rect(257, 136, 269, 148, glass);
        shop.Rect(229, 128, 254, 137, shop.NewPart(ramps::kWood));
        shop.Rect(236, 143, 248, kGround - 1, shop.NewPart(Ramp{kPlum, kBark, kTan}));
        Sprite8 drawn = shop.Render();
        // The planks' seams, the window bars, the anvil on the sign and the
        // door's handle.
        for (int32_t y = 130; y < kGround; y += 6)
            for (int32_t x = 207; x < 276; ++x)
                if (drawn.Get(x, y) != kClear && (x < 235 || x > 249) && (y < 135 || y > 149 || (x > 226 && x < 256)))
                    drawn.Set(x, y, kInk);
        for (int32_t k = 0; k < 2; ++k)
        {
            const int32_t x0 = k == 0 ? 213 : 257;
            drawn.Fill(x0 + 6, 137, x0 + 6, 147, kStone);
            drawn.Fill(x0 + 1, 142, x0 + 11, 142, kStone);
        }
        drawn.Fill(237, 131, 246, 132, kInk);
        drawn.Fill(239, 133, 244, 133, kInk);
        drawn.Fill(238, 134, 245, 134, kInk);
        drawn.Fill(242, 150, 242, kGround - 2, kPlum);
        drawn.Fill(245, 156, 246, 157, kGold);
        s.Stamp(drawn, 0, 0);
    }
    // The path from the door down to the gate, the fence with its gate
    // open, and the street beyond.
    for (int32_t y = kGround; y < 200; ++y)
        for (int32_t x = 234; x <= 250; ++x)
            s.Set(x, y, Dither(x, y, 0.5f) ? kStone : kTan);
    {
        Painter fence(480, 320);
        const int wood = fence.NewPart(ramps::kWood);
        for (int32_t side = 0; side < 2; ++side)
        {
            const int32_t x0 = side == 0 ? 150 : 254, x1 = side == 0 ? 230 : 334;
            fence.Rect(x0, 188, x1, 189, wood);
            for (int32_t x = x0; x <= x1; x += 8)
                fence.Rect(x, 184, x + 1, 196, wood);
        }
        s.Stamp(fence.Render(), 0, 0);
    }
    return s;
}

// A workshop of category 0-5 at level 1-5: 64 pixels at level 1, 8 more per level.
Sprite8 Workshop(int category, int level)
{
    const int32_t size = 64 + 8 * (level - 1);
    const float k = float(size) / 64.f;
    Painter p(size, size);
    auto R = [&](float x0, float y0, float x1, float y1, int part)
    { p.Rect(int32_t(x0 * k), int32_t(y0 * k), int32_t(x1 * k), int32_t(y1 * k), part); };
    auto Poly = [&](std::vector<float> xy, int part)
    {
        for (float& v : xy)
            v *= k;
        p.Polygon(xy, part);
    };
    auto E = [&](float cx, float cy, float rx, float ry, int part) { p.Ellipse(cx * k, cy * k, rx * k, ry * k, part); };
    const int wood = p.NewPart(ramps::kWood);
    const int stone = p.NewPart(ramps::kStoneRamp);
    const int roof = p.NewPart(ramps::kClothRed);
    const int gold = p.NewPart(ramps::kClothGold);
    const int leaf = p.NewPart(ramps::kFoliage);
    const int fire = p.NewPart(ramps::kFire);
    const int water = p.NewPart(ramps::kWater);
    switch (category)
    {
    case 0: // vegetable plot
        R(4, 40, 59, 61, p.NewPart(Ramp{kPlum, kBark, kTan}));
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 5 + (level > 2 ? 1 : 0); ++i)
                E(9 + float(i) * 9, 44 + float(row) * 6, 2.5f, 2.f, i % 2 && level > 1 ? gold : leaf);
        for (int i = 0; i < 8; ++i)
            R(2 + float(i) * 8, 34, 3 + float(i) * 8, 41, wood);
        R(2, 35, 61, 36, wood);
        if (level > 3)
            Poly({44, 33, 52, 20, 60, 33}, roof), R(46, 26, 58, 33, wood); // a shed
        break;
    case 1: // forge: stone hut, chimney, anvil
        R(8, 24, 48, 60, stone);
        Poly({4, 26, 28, 8, 52, 26}, roof);
        R(36, 4, 43, 20, stone); // chimney
        E(39.5f, 2, 3, 2, p.NewPart(Ramp{kStone, kBone, kBone}));
        R(20, 40, 32, 60, p.NewPart(Ramp{kInk, kInk, kInk}));
        E(26, 52, 4, 4, fire);
        R(50, 48, 60, 52, p.NewPart(ramps::kMetal)), R(53, 52, 57, 60, p.NewPart(ramps::kMetal)); // anvil
        break;
    case 2: // workbench with tools
        R(6, 36, 58, 41, wood);
        R(8, 41, 11, 60, wood), R(53, 41, 56, 60, wood);
        R(14, 30, 16, 36, p.NewPart(ramps::kMetal)), R(12, 28, 19, 31, p.NewPart(ramps::kMetal)); // hammer
        Poly({24, 36, 34, 26, 36, 28, 27, 36}, p.NewPart(ramps::kMetal));                         // saw
        R(40, 28, 50, 35, gold);                                                                  // planks
        if (level > 1)
            R(4, 12, 60, 15, wood), Poly({2, 14, 32, 2, 62, 14}, roof);
        break;
    case 3: // enchanting table with a crystal
        R(12, 40, 52, 46, p.NewPart(ramps::kClothPlum));
        R(16, 46, 20, 60, wood), R(44, 46, 48, 60, wood);
        Poly({26, 38, 32, 14, 38, 38}, water);
        E(32, 26, 2, 6, p.NewPart(Ramp{kIce, kBone, kBone}));
        for (int i = 0; i < level; ++i)
            E(14 + float(i) * 9, 20 - float(i % 2) * 6, 1.5f, 1.5f, gold);
        break;
    case 4: // expedition gate with a cart
        R(6, 14, 12, 60, wood), R(52, 14, 58, 60, wood);
        R(4, 10, 60, 16, wood);
        R(18, 38, 46, 52, wood);
        E(22, 55, 5, 5, p.NewPart(ramps::kMetal)), E(42, 55, 5, 5, p.NewPart(ramps::kMetal));
        R(20, 32, 44, 38, p.NewPart(ramps::kClothBrown)); // the load
        break;
    default: // storehouse: a barn with a big door
        R(6, 22, 58, 61, wood);
        Poly({2, 24, 32, 4, 62, 24}, roof);
        R(22, 36, 42, 61, p.NewPart(ramps::kClothBrown));
        p.Line(22 * k, 36 * k, 42 * k, 61 * k, 1.5f * k, wood);
        p.Line(42 * k, 36 * k, 22 * k, 61 * k, 1.5f * k, wood);
        break;
    }
    // Detail that grows with the level: a banner, lanterns, stock piles.
    if (level >= 3)
        R(56, 4, 57, 20, wood), Poly({57, 4, 63, 7, 57, 10}, p.NewPart(ramps::kClothBlue));
    if (level >= 4)
        E(4, 30, 2.2f, 2.8f, fire), E(60, 30, 2.2f, 2.8f, fire);
    if (level >= 2)
        for (int i = 0; i < level - 1; ++i)
            E(6 + float(i) * 5, 59, 2.5f, 2.f, category == 0 ? leaf : category == 1 ? stone : gold);
    return p.Render(true);
}

Sprite8 Hazard(int32_t id, int frame)
{
    static const Ramp rs[6] = {ramps::kMetal, ramps::kFire,      ramps::kClothGreen,
                               ramps::kWater, ramps::kStoneRamp, ramps::kClothPlum};
    const Ramp r = rs[id / 6 % 6];
    Painter p(32, 32);
    const int a = p.NewPart(r), b = p.NewPart(Ramp{r.shade, r.shade, r.base});
    const float f = float(frame);
    switch (id % 6)
    {
    case 0: // spikes
        for (int i = 0; i < 4; ++i)
            p.Polygon({3.f + float(i) * 7, 30, 9.f + float(i) * 7, 30, 6.f + float(i) * 7, 16 - f * 3}, a);
        break;
    case 1: // a vent with a flame
        p.Ellipse(16, 27, 12, 4, b);
        p.Polygon({9, 27, 16, 6 - f * 4, 23, 27}, a);
        break;
    case 2: // a pool
        p.Ellipse(16, 25, 14, 6, a);
        p.Ellipse(12 + f * 6, 23, 2, 1.5f, b);
        break;
    case 3: // falling rocks
        p.Ellipse(16, 10 + f * 8, 6, 5, a);
        p.Ellipse(8, 28, 5, 3, b), p.Ellipse(24, 28, 5, 3, b);
        break;
    case 4: // a pit
        p.Ellipse(16, 24, 14, 7, b);
        p.Ellipse(16, 25, 10 - f, 4.5f - f * 0.5f, p.NewPart(Ramp{kInk, kInk, kInk}));
        break;
    default: // a thorn vine
        p.Line(2, 28, 30, 12 + f * 3, 3, a);
        for (int i = 0; i < 4; ++i)
            p.Polygon({6.f + float(i) * 7, 24 - float(i) * 2, 9.f + float(i) * 7, 24 - float(i) * 2,
                       7.5f + float(i) * 7, 17 - float(i) * 2},
                      b);
        break;
    }
    Sprite8 out = p.Render(true);
    for (int i = 0; i <= id / 6 / 6; ++i)
        out.Set(1 + 2 * i, 1, kBone);
    return out;
}

// A gathering point: kind 0 rock, 1 bush, 2 tree, in the colours of one of the
// eight areas; stage 0 whole to 3 used up.
Sprite8 GatherPoint(int32_t k, int stage)
{
    const int kind = k % 3, area = k / 3;
    static const Ramp tints[8] = {ramps::kClothGold, ramps::kClothGreen, ramps::kWater,     ramps::kClothBlue,
                                  ramps::kFire,      ramps::kClothGrey,  ramps::kClothPlum, ramps::kClothRed};
    Painter p(32, 32);
    const float shrink = 1.f - float(stage) * 0.22f;
    const int tint = p.NewPart(tints[area]);
    if (kind == 0)
    {
        p.Polygon({4, 30, 6 + float(stage) * 2, 30 - 20 * shrink, 16, 30 - 26 * shrink, 27 - float(stage) * 2,
                   30 - 18 * shrink, 28, 30},
                  p.NewPart(ramps::kStoneRamp));
        for (int i = 0; i < 3 - stage; ++i)
            p.Ellipse(11 + float(i) * 5, 30 - 12 * shrink + float(i % 2) * 3, 2, 2, tint);
    }
    else if (kind == 1)
    {
        p.Ellipse(16, 30 - 9 * shrink, 13 * shrink + 1, 9 * shrink + 1, p.NewPart(ramps::kFoliage));
        for (int i = 0; i < 4 - stage; ++i)
            p.Ellipse(9 + float(i) * 5, 24 - float(i % 2) * 5, 1.8f, 1.8f, tint);
    }
    else
    {
        p.Rect(13, 30 - int32_t(14 * shrink), 18, 30, p.NewPart(ramps::kWood));
        if (stage < 3)
            p.Ellipse(16, 30 - 18 * shrink, 12 * shrink, 10 * shrink, p.NewPart(ramps::kFoliage));
        for (int i = 0; i < 3 - stage; ++i)
            p.Ellipse(11 + float(i) * 5, 30 - 17 * shrink, 1.6f, 1.6f, tint);
        if (stage == 3)
            p.Ellipse(15.5f, 30 - 14 * shrink, 3, 1.5f, p.NewPart(ramps::kSkinWarm)); // the cut stump
    }
    return p.Render(true);
}

// A loading picture: one of six small scenes with a figure of the cast.
Sprite8 LoadingPicture(int index)
{
    Sprite8 s(240, 160);
    const int area = (index * 3) % 8;
    const Area& a = kAreas[area];
    const uint64_t seed = SeedOf("loading", uint64_t(index));
    Sky(s, 0, 160, a.skyTop, a.skyBottom);
    Layer(s, 80, 12, 3, seed, a.far, a.farEdge);
    Layer(s, 112, 6, 4, seed + 1, a.near, a.nearEdge);
    s.Stamp(Workshop(index % 6, 1 + index % 4), 140, 150 - (64 + 8 * (index % 4)));
    const FigureRecipe hero = RecipeForKind(index % 2);
    s.Stamp(DrawFigure(hero,
                       FindMotion(index % 3 == 0   ? "walk_right"
                                  : index % 3 == 1 ? "hammer"
                                                   : "victory"),
                       0),
            90, 120);
    s.Stamp(DrawFigure(RecipeForKind(60 + index % 3), FindMotion("walk_right"), index % 3), 64, 122);
    return s;
}

Frame Ground(std::string name, Sprite8 image)
{
    Frame f{std::move(name), std::move(image)};
    f.pivotY = 1.0f / float(f.image.h);
    return f;
}
} // namespace

std::vector<SheetContent> MakePlaceSheets()
{
    // The field: ground tiles that repeat both ways, props, workshops.
    SheetContent field{"field", {}};
    {
        Sprite8 grass(32, 32, kLeaf);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                Rng r(SeedOf("grass", uint64_t(x), uint64_t(y)));
                const int v = r.Below(100);
                if (v < 8)
                    grass.Set(x, y, kPine);
                else if (v < 14)
                    grass.Set(x, y, kLime);
            }
        field.frames.push_back(Frame{"ground/grass", grass});
        Sprite8 path(32, 32, kTan);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                Rng r(SeedOf("path", uint64_t(x), uint64_t(y)));
                const int v = r.Below(100);
                if (v < 10)
                    path.Set(x, y, kBark);
                else if (v < 16)
                    path.Set(x, y, kSand);
            }
        field.frames.push_back(Frame{"ground/path", path});
        Sprite8 flowers = grass;
        for (int i = 0; i < 6; ++i)
        {
            Rng r(SeedOf("flower", uint64_t(i)));
            const int32_t x = r.Range(2, 29), y = r.Range(2, 29);
            const uint8_t c = i % 3 == 0 ? kGold : i % 3 == 1 ? kBone : kEmber;
            flowers.Set(x, y, c), flowers.Set(x - 1, y, c), flowers.Set(x + 1, y, c), flowers.Set(x, y - 1, c);
        }
        field.frames.push_back(Frame{"ground/flowers", flowers});
    }
    {
        Painter fence(32, 16);
        const int w = fence.NewPart(ramps::kWood);
        fence.Rect(3, 2, 5, 14, w), fence.Rect(26, 2, 28, 14, w);
        fence.Rect(0, 5, 31, 6, fence.NewPart(ramps::kWood)), fence.Rect(0, 10, 31, 11, fence.NewPart(ramps::kWood));
        field.frames.push_back(Ground("prop/fence", fence.Render(false)));
        Painter tree(32, 48);
        tree.Rect(13, 30, 18, 46, tree.NewPart(ramps::kWood));
        tree.Ellipse(16, 18, 13, 14, tree.NewPart(ramps::kFoliage));
        tree.Ellipse(11, 12, 5, 4, tree.NewPart(Ramp{kLeaf, kLime, kLime}));
        field.frames.push_back(Ground("prop/tree", tree.Render(true)));
        Painter well(32, 32);
        well.Ellipse(16, 24, 12, 6, well.NewPart(ramps::kStoneRamp));
        well.Ellipse(16, 22, 8, 3, well.NewPart(ramps::kWater));
        well.Rect(4, 4, 6, 22, well.NewPart(ramps::kWood)), well.Rect(25, 4, 27, 22, well.NewPart(ramps::kWood));
        well.Polygon({1, 6, 16, 0, 31, 6}, well.NewPart(ramps::kClothRed));
        field.frames.push_back(Ground("prop/well", well.Render(true)));
        Painter sign(16, 24);
        sign.Rect(7, 8, 8, 22, sign.NewPart(ramps::kWood));
        sign.Rect(1, 3, 14, 9, sign.NewPart(ramps::kWood));
        sign.DotLine(3, 6, 12, 6, kPlum);
        field.frames.push_back(Ground("prop/signpost", sign.Render(true)));
        Painter rock(16, 12);
        rock.Ellipse(8, 7, 6.5f, 4.5f, rock.NewPart(ramps::kStoneRamp));
        field.frames.push_back(Ground("prop/rock", rock.Render(true)));
        Painter house(96, 80);
        house.Rect(10, 34, 85, 78, house.NewPart(ramps::kWood));
        house.Polygon({2, 38, 48, 4, 94, 38}, house.NewPart(ramps::kClothBlue));
        house.Rect(40, 52, 55, 78, house.NewPart(ramps::kClothBrown));
        house.Rect(18, 46, 30, 58, house.NewPart(ramps::kWater)),
            house.Rect(66, 46, 78, 58, house.NewPart(ramps::kWater));
        house.Rect(70, 8, 77, 24, house.NewPart(ramps::kStoneRamp));
        field.frames.push_back(Ground("prop/house", house.Render(true)));
    }
    for (int c = 0; c <= 5; ++c)
        for (int level = 1; level <= (c == 5 ? 5 : 4); ++level)
            field.frames.push_back(
                Ground("workshop/" + std::to_string(c) + "/" + std::to_string(level), Workshop(c, level)));
    // The storehouse door: closed, two opening, open.
    for (int f = 0; f < 4; ++f)
    {
        Painter door(20, 26);
        const int w = door.NewPart(ramps::kClothBrown);
        door.Rect(1, 1, 18, 24, door.NewPart(Ramp{kInk, kInk, kPlum}));
        const int32_t open = f * 5;
        if (f < 3)
            door.Rect(1 + open / 2, 1, 18 - open / 2, 24, w);
        field.frames.push_back(Ground("door/" + std::to_string(f), door.Render(true)));
    }

    SheetContent battle{"battle", {}};
    for (int area = 0; area < 8; ++area)
        for (int look = 0; look < 3; ++look)
            battle.frames.push_back(
                Ground("tile/" + std::to_string(area) + "/" + std::to_string(look), BattleTile(area, look)));
    for (int area = 0; area < 8; ++area)
        battle.frames.push_back(Ground("horizon/" + std::to_string(area), Horizon(area)));
    for (int32_t id = 0; id < 33; ++id)
        for (int f = 0; f < 2; ++f)
            battle.frames.push_back(Ground("hazard/" + std::to_string(id) + "/" + std::to_string(f), Hazard(id, f)));
    for (int32_t k = 0; k < 24; ++k)
        for (int stage = 0; stage < 4; ++stage)
            battle.frames.push_back(
                Ground("gather/" + std::to_string(k) + "/" + std::to_string(stage), GatherPoint(k, stage)));

    SheetContent title{"title", {}};
    for (int c = 0; c < 4; ++c)
        title.frames.push_back(Frame{"title/" + std::to_string(c), TitleBackdrop(c)});
    SheetContent loading{"loading", {}};
    for (int i = 0; i < 6; ++i)
        loading.frames.push_back(Frame{"loading/" + std::to_string(i), LoadingPicture(i)});
    SheetContent startup{"startup", {Frame{"startup", StartupBackdrop()}}};
    SheetContent newgame{"newgame", {Frame{"newgame", NewGameBackdrop()}}};
    return {field, battle, title, loading, startup, newgame};
}
} // namespace artgen

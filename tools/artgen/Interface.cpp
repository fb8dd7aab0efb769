// The interface parts: nine-slice windows in four looks, buttons in their
// four states, tabs, toggles and marks, slider and scroll-bar parts, the
// drop-down arrow, pause, share and speed icons, the saving indicator, gauges, the
// speech balloon, menu icons and the title wordmark.
#include <cmath>
#include <utility>

#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
struct Look
{
    const char* name;
    Ramp rim;
    uint8_t body;
    uint8_t inner;
};
const Look kLooks[4] = {
    {"wood", ramps::kInterface, kNavy, kSky},
    {"frost", ramps::kWater, kInk, kNavy},
    {"stone", ramps::kStoneRamp, kPlum, kBrick},
    {"leaf", ramps::kFoliage, kInk, kPine},
};

Frame Framed(const std::string& name, Sprite8 image, int32_t border)
{
    Frame f;
    f.name = name;
    f.image = std::move(image);
    for (int32_t& b : f.border)
        b = border;
    return f;
}

Frame Plain(const std::string& name, Sprite8 image)
{
    Frame f;
    f.name = name;
    f.image = std::move(image);
    return f;
}

// A window: a two-pixel rim of the look's ramp, a body, an inner line.
Sprite8 Window(const Look& look, int32_t size)
{
    Painter p(size, size);
    const int rim = p.NewPart(look.rim);
    p.Rect(1, 1, size - 2, size - 2, rim);
    const int body = p.NewPart(Ramp{look.body, look.body, look.body});
    p.Rect(4, 4, size - 5, size - 5, body);
    for (int32_t i = 4; i < size - 4; ++i)
        p.Dot(i, 4, look.inner), p.Dot(4, i, look.inner);
    // Rivets in the corners.
    for (int32_t c : {2, size - 3})
        for (int32_t d : {2, size - 3})
            p.Dot(c, d, kBone);
    return p.Render(true);
}

Sprite8 Button(int32_t w, int32_t h, Ramp ramp, bool pressed)
{
    Painter p(w, h);
    const int face = p.NewPart(pressed ? Ramp{ramp.shade, ramp.shade, ramp.base} : ramp);
    p.Rect(1, pressed ? 2 : 1, w - 2, h - 2, face);
    if (!pressed)
    {
        const int lip = p.NewPart(Ramp{ramp.shade, ramp.shade, ramp.shade});
        p.Rect(1, h - 3, w - 2, h - 2, lip);
    }
    return p.Render(true);
}

Sprite8 Icon(int32_t size, const std::function<void(Painter&)>& draw)
{
    Painter p(size, size);
    draw(p);
    return p.Render(true);
}

// The sign of a menu button's function, drawn over its plate (the plate is
// part `plate`, every part made here comes after it). The sign is shaped in
// a 24-pixel box about (12, 12) and scaled there by `k`, so the looks whose
// plates leave less room draw it a little smaller; each function keeps its
// own shape and colours in every look:
//   0 the pause menu: two bars        1 the entry list: a written sheet
//   2 the roster: two members         3 the catalogue: an open book
//   4 the shop: a money bag           5 the stock: a crate
//   6 the battle view: crossed blades 7 a gear, 8 a plus (spare icons)
// A ring of ink parts the sign from the plate, so that it reads on plates of
// every colour.
void MenuSign(Painter& p, int m, int plate, float k)
{
    auto X = [k](float v) { return 12 + (v - 12) * k; };
    auto box = [&](float x0, float y0, float x1, float y1, int part) {
        p.Polygon({X(x0), X(y0), X(x1), X(y0), X(x1), X(y1), X(x0), X(y1)}, part);
    };
    auto line = [&](float x0, float y0, float x1, float y1, float t, int part)
    { p.Line(X(x0), X(y0), X(x1), X(y1), t * k, part); };
    auto dots = [&](float x0, float y0, float x1, float y1, uint8_t c)
    {
        p.DotLine(int32_t(std::lround(X(x0))), int32_t(std::lround(X(y0))), int32_t(std::lround(X(x1))),
                  int32_t(std::lround(X(y1))), c);
    };
    const Ramp paper{kTan, kSand, kBone};
    switch (m)
    {
    case 0: // two bars
    {
        const int bar = p.NewPart(Ramp{kStone, kBone, kBone});
        box(6.5f, 5.5f, 10.5f, 18.5f, bar);
        box(13.5f, 5.5f, 17.5f, 18.5f, bar);
        break;
    }
    case 1: // a written sheet with a red seal
    {
        box(6.5f, 3.5f, 17.5f, 20.5f, p.NewPart(paper));
        for (float y : {7.0f, 10.0f, 13.0f})
            dots(8.5f, y, 15.5f, y, kBark);
        p.Ellipse(X(14.5f), X(17), 2 * k, 2 * k, p.NewPart(ramps::kClothRed));
        break;
    }
    case 2: // two members side by side, the nearer one in front
    {
        const int back = p.NewPart(ramps::kClothGreen), front = p.NewPart(ramps::kClothBlue);
        p.Ellipse(X(15.5f), X(7.5f), 2.5f * k, 2.5f * k, back);
        box(12.5f, 11.5f, 19.5f, 18.5f, back);
        p.Ellipse(X(9), X(9), 3 * k, 3 * k, front);
        box(4.5f, 13.5f, 13.5f, 20.5f, front);
        break;
    }
    case 3: // an open book: two pages on a red cover
    {
        box(3.5f, 6.5f, 20.5f, 18.5f, p.NewPart(ramps::kClothRed));
        const int page = p.NewPart(paper);
        box(4.5f, 5.5f, 11.5f, 16.5f, page);
        box(12.5f, 5.5f, 19.5f, 16.5f, page);
        for (float y : {8.0f, 11.0f, 14.0f})
            dots(6, y, 10, y, kStone), dots(14, y, 18, y, kStone);
        break;
    }
    case 4: // a tied money bag with a coin mark
    {
        const int bag = p.NewPart(ramps::kClothBrown);
        p.Ellipse(X(12), X(14.5f), 6.5f * k, 5.5f * k, bag);
        p.Polygon({X(9), X(5), X(15), X(5), X(13.5f), X(9.5f), X(10.5f), X(9.5f)}, bag);
        dots(9.5f, 9, 14.5f, 9, kGold);
        p.Ellipse(X(12), X(15), 2.5f * k, 2.5f * k, p.NewPart(ramps::kClothGold));
        break;
    }
    case 5: // a crate of planks with a cross brace
    {
        box(4.5f, 5.5f, 19.5f, 19.5f, p.NewPart(ramps::kWood));
        dots(5, 10, 19, 10, kPlum), dots(5, 15, 19, 15, kPlum);
        dots(6, 7, 18, 18, kTan);
        break;
    }
    case 6: // two crossed blades with gold guards
    {
        const int blade = p.NewPart(ramps::kMetal), guard = p.NewPart(ramps::kClothGold);
        line(5, 19, 18, 6, 2.5f, blade);
        line(5, 6, 18, 19, 2.5f, blade);
        line(4, 15, 8, 19, 1.5f, guard);
        line(15, 19, 19, 15, 1.5f, guard);
        break;
    }
    case 7: // a gear
    {
        const int gear = p.NewPart(Ramp{kBone, kBone, kBone});
        p.Ellipse(X(12), X(12), 5 * k, 5 * k, gear);
        p.EraseEllipse(X(12), X(12), 2 * k, 2 * k);
        break;
    }
    default: // a plus
    {
        const int plus = p.NewPart(Ramp{kBone, kBone, kBone});
        box(6, 11, 17, 13, plus);
        box(11, 6, 13, 17, plus);
        break;
    }
    }
    // The ink ring: plate pixels that touch the sign.
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            if (p.PartAt(x, y) == plate)
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                    if (p.PartAt(x + dx, y + dy) > plate)
                    {
                        p.Dot(x, y, kInk);
                        break;
                    }
}
} // namespace

std::vector<SheetContent> MakeInterfaceSheets()
{
    SheetContent ui{"ui", {}};
    for (const Look& look : kLooks)
    {
        ui.frames.push_back(Framed(std::string("window/") + look.name, Window(look, 32), 8));
        // The title bar strip of a window, also nine-sliced.
        Painter bar(32, 14);
        const int b = bar.NewPart(look.rim);
        bar.Rect(1, 1, 30, 12, b);
        ui.frames.push_back(Framed(std::string("titlebar/") + look.name, bar.Render(true), 5));
    }
    // Buttons: normal, highlighted, pressed, disabled.
    const Ramp normal = ramps::kClothGold;
    const Ramp high{kGold, kBone, kBone};
    const Ramp disabled{kPlum, kStone, kStone};
    ui.frames.push_back(Framed("button/normal", Button(48, 18, normal, false), 6));
    ui.frames.push_back(Framed("button/highlighted", Button(48, 18, high, false), 6));
    ui.frames.push_back(Framed("button/pressed", Button(48, 18, normal, true), 6));
    ui.frames.push_back(Framed("button/disabled", Button(48, 18, disabled, false), 6));
    ui.frames.push_back(Framed("tab/normal", Button(40, 16, ramps::kClothBrown, false), 5));
    ui.frames.push_back(Framed("tab/selected", Button(40, 16, ramps::kClothGold, false), 5));
    // Toggles and their marks.
    ui.frames.push_back(Plain("toggle/box", Icon(14,
                                                 [](Painter& p)
                                                 {
                                                     p.Rect(1, 1, 12, 12, p.NewPart(ramps::kInterface));
                                                     p.Rect(3, 3, 10, 10, p.NewPart(Ramp{kNavy, kNavy, kNavy}));
                                                 })));
    ui.frames.push_back(Plain("toggle/mark", Icon(14,
                                                  [](Painter& p)
                                                  {
                                                      const int m = p.NewPart(ramps::kClothGreen);
                                                      p.Line(2.5f, 7.5f, 5.5f, 10.5f, 2, m);
                                                      p.Line(5.5f, 10.5f, 11.5f, 3.5f, 2, m);
                                                  })));
    ui.frames.push_back(Plain("toggle/cross", Icon(14,
                                                   [](Painter& p)
                                                   {
                                                       const int m = p.NewPart(ramps::kClothRed);
                                                       p.Line(3, 3, 11, 11, 2, m);
                                                       p.Line(11, 3, 3, 11, 2, m);
                                                   })));
    // Slider and scroll bar.
    ui.frames.push_back(Framed("slider/track",
                               Icon(16,
                                    [](Painter& p) {
                                        p.Rect(1, 5, 14, 10, p.NewPart(Ramp{kInk, kPlum, kBark}));
                                    }),
                               4));
    ui.frames.push_back(
        Framed("slider/fill", Icon(16, [](Painter& p) { p.Rect(1, 5, 14, 10, p.NewPart(ramps::kClothGold)); }), 4));
    ui.frames.push_back(
        Plain("slider/handle", Icon(14, [](Painter& p) { p.Ellipse(7, 7, 5.5f, 5.5f, p.NewPart(ramps::kMetal)); })));
    ui.frames.push_back(Framed("scrollbar/track",
                               Icon(12,
                                    [](Painter& p) {
                                        p.Rect(1, 1, 10, 10, p.NewPart(Ramp{kInk, kPlum, kPlum}));
                                    }),
                               4));
    ui.frames.push_back(Framed("scrollbar/handle",
                               Icon(12,
                                    [](Painter& p)
                                    {
                                        // Its grip sits in the ends, which keep their size.
                                        p.Rect(1, 1, 10, 10, p.NewPart(ramps::kInterface));
                                        p.Dot(2, 2, kBone), p.Dot(9, 9, kBone);
                                    }),
                               4));
    ui.frames.push_back(
        Plain("dropdown/arrow", Icon(12,
                                     [](Painter& p) {
                                         p.Polygon({1.5f, 3.5f, 10.5f, 3.5f, 6, 9}, p.NewPart(ramps::kClothGold));
                                     })));
    // Pause and speed.
    ui.frames.push_back(Plain("icon/pause", Icon(20,
                                                 [](Painter& p)
                                                 {
                                                     p.Rect(5, 4, 8, 15, p.NewPart(ramps::kClothGrey));
                                                     p.Rect(11, 4, 14, 15, p.NewPart(ramps::kClothGrey));
                                                 })));
    // Share: an arrow rising out of a tray.
    ui.frames.push_back(Plain("icon/share", Icon(20,
                                                 [](Painter& p)
                                                 {
                                                     const int m = p.NewPart(ramps::kClothGrey);
                                                     p.Rect(3, 11, 4, 17, m);
                                                     p.Rect(15, 11, 16, 17, m);
                                                     p.Rect(3, 16, 16, 17, m);
                                                     p.Rect(9, 6, 10, 13, m);
                                                     p.Polygon({9.5f, 1.5f, 14.5f, 7, 4.5f, 7}, m);
                                                 })));
    for (int s = 1; s <= 3; ++s)
        ui.frames.push_back(Plain("icon/speed" + std::to_string(s),
                                  Icon(20,
                                       [s](Painter& p)
                                       {
                                           for (int i = 0; i < s; ++i)
                                           {
                                               const float x = 3.f + float(i) * 5.f + float(3 - s) * 2.5f;
                                               p.Polygon({x, 4, x + 6, 10, x, 16}, p.NewPart(ramps::kClothGold));
                                           }
                                       })));
    ui.frames.push_back(Plain("icon/speedmark",
                              Icon(8, [](Painter& p) { p.Ellipse(4, 4, 2.5f, 2.5f, p.NewPart(ramps::kClothGreen)); })));
    // The saving indicator: eight frames of a dot turning round a ring.
    for (int f = 0; f < 8; ++f)
        ui.frames.push_back(Plain("saving/" + std::to_string(f),
                                  Icon(16,
                                       [f](Painter& p)
                                       {
                                           for (int i = 0; i < 8; ++i)
                                           {
                                               const float a = float(i) * 0.785398f;
                                               const bool lead = i == f;
                                               p.Ellipse(8 + std::sin(a) * 5, 8 - std::cos(a) * 5, lead ? 1.8f : 1.f,
                                                         lead ? 1.8f : 1.f,
                                                         p.NewPart(lead ? ramps::kClothGold : ramps::kClothGrey));
                                           }
                                       })));
    // Gauges: a frame and the fills of hit points and progress.
    ui.frames.push_back(Framed("gauge/frame",
                               Icon(16,
                                    [](Painter& p) {
                                        p.Rect(1, 4, 14, 11, p.NewPart(Ramp{kInk, kPlum, kStone}));
                                    }),
                               4));
    ui.frames.push_back(
        Framed("gauge/hp", Icon(16, [](Painter& p) { p.Rect(1, 5, 14, 10, p.NewPart(ramps::kClothRed)); }), 3));
    ui.frames.push_back(
        Framed("gauge/progress", Icon(16, [](Painter& p) { p.Rect(1, 5, 14, 10, p.NewPart(ramps::kClothGreen)); }), 3));
    // The work slots' bar: the progress fill with its pivot at its left end,
    // so a bar scaled to its progress fills from the left.
    Frame fill =
        Framed("gauge/fill", Icon(16, [](Painter& p) { p.Rect(1, 5, 14, 10, p.NewPart(ramps::kClothGreen)); }), 3);
    fill.pivotX = 0.0f;
    ui.frames.push_back(fill);
    // The battle's HP bars: a flat light fill that takes its band's colour
    // from the renderer's tint, pivoted at its left end.
    Frame bar = Framed("gauge/bar",
                       Icon(16,
                            [](Painter& p) {
                                p.Rect(1, 5, 14, 10, p.NewPart(Ramp{kBone, kBone, kBone}));
                            }),
                       3);
    bar.pivotX = 0.0f;
    ui.frames.push_back(bar);
    // The speech balloon: a nine-sliced body and its tail.
    ui.frames.push_back(Framed("balloon/body",
                               Icon(24,
                                    [](Painter& p)
                                    {
                                        const int b = p.NewPart(Ramp{kIce, kBone, kBone});
                                        p.Rect(3, 1, 20, 22, b);
                                        p.Rect(1, 3, 22, 20, b);
                                        p.Rect(2, 2, 21, 21, b);
                                    }),
                               7));
    Frame tail = Plain("balloon/tail", Icon(12,
                                            [](Painter& p) {
                                                p.Polygon({2, 0, 10, 0, 3, 11}, p.NewPart(Ramp{kIce, kBone, kBone}));
                                            }));
    tail.pivotY = 1.0f;
    ui.frames.push_back(tail);
    ui.frames.push_back(
        Plain("balloon/next", Icon(10,
                                   [](Painter& p) {
                                       p.Polygon({1.5f, 2.5f, 8.5f, 2.5f, 5, 7.5f}, p.NewPart(ramps::kClothRed));
                                   })));
    // Menu icons (the signs of the menu buttons' functions, and the collapse pair).
    for (int m = 0; m < 9; ++m)
        ui.frames.push_back(Plain("menu/" + std::to_string(m), Icon(24,
                                                                    [m](Painter& p)
                                                                    {
                                                                        const int plate = p.NewPart(ramps::kClothGold);
                                                                        p.Ellipse(12, 12, 10.5f, 10.5f, plate);
                                                                        MenuSign(p, m, plate, 1.0f);
                                                                    })));
    ui.frames.push_back(Plain("menu/collapse", Icon(16,
                                                    [](Painter& p) {
                                                        p.Polygon({3, 10, 8, 4, 13, 10}, p.NewPart(ramps::kClothGold));
                                                    })));
    ui.frames.push_back(Plain("menu/expand", Icon(16,
                                                  [](Painter& p) {
                                                      p.Polygon({3, 5, 13, 5, 8, 11}, p.NewPart(ramps::kClothGold));
                                                  })));
    // The menu icons again in the twelve looks the chooser offers, in its
    // four groups of three: the group gives the plate's colour, the place in
    // the group its shape (disc, square, diamond); the sign of the function
    // stays the same in every look.
    for (int look = 0; look < 12; ++look)
        for (int m = 0; m < 9; ++m)
            ui.frames.push_back(Plain("menulook/" + std::to_string(look) + "/" + std::to_string(m),
                                      Icon(24,
                                           [look, m](Painter& p)
                                           {
                                               static const Ramp rs[4] = {ramps::kClothGold, ramps::kClothBlue,
                                                                          ramps::kClothGreen, ramps::kClothPlum};
                                               const int plate = p.NewPart(rs[look / 3]);
                                               if (look % 3 == 0)
                                                   p.Ellipse(12, 12, 10.5f, 10.5f, plate);
                                               else if (look % 3 == 1)
                                                   p.Rect(2, 2, 21, 21, plate);
                                               else
                                                   p.Polygon({12, 1, 23, 12, 12, 23, 1, 12}, plate);
                                               MenuSign(p, m, plate, look % 3 == 2 ? 0.8f : 0.9f);
                                           })));
    // Small icons the lists and the head-up display show.
    ui.frames.push_back(Plain("icon/empty", Icon(24,
                                                 [](Painter& p)
                                                 {
                                                     const int d = p.NewPart(Ramp{kStone, kStone, kStone});
                                                     for (int i = 3; i <= 20; i += 3)
                                                         p.SetPart(i, 3, d), p.SetPart(i, 20, d), p.SetPart(3, i, d),
                                                             p.SetPart(20, i, d);
                                                 })));
    ui.frames.push_back(Plain("icon/money", Icon(16,
                                                 [](Painter& p)
                                                 {
                                                     p.Ellipse(8, 8, 6, 6, p.NewPart(ramps::kClothGold));
                                                     p.DotLine(8, 5, 8, 10, kBark);
                                                 })));
    for (int s = 0; s < 4; ++s)
        ui.frames.push_back(
            Plain("stat/" + std::to_string(s),
                  Icon(16,
                       [s](Painter& p)
                       {
                           switch (s)
                           {
                           case 0: // strength: a hammer
                               p.Line(4, 13, 10, 7, 1.5f, p.NewPart(ramps::kWood));
                               p.Line(8, 3, 13, 8, 3, p.NewPart(ramps::kMetal));
                               break;
                           case 1: // skill: a feather
                               p.Polygon({3, 14, 12, 2, 14, 4, 5, 13}, p.NewPart(ramps::kClothBlue));
                               break;
                           case 2: // magic: a star
                               p.Polygon({8, 1, 10, 6, 15, 7, 11, 10, 12, 15, 8, 12, 4, 15, 5, 10, 1, 7, 6, 6},
                                         p.NewPart(ramps::kClothPlum));
                               break;
                           default: // stamina: a heart
                               p.Ellipse(5.5f, 6, 3.5f, 3.5f, p.NewPart(ramps::kClothRed));
                               p.Ellipse(10.5f, 6, 3.5f, 3.5f, p.NewPart(ramps::kClothRed));
                               p.Polygon({2, 7, 14, 7, 8, 14}, p.NewPart(ramps::kClothRed));
                               break;
                           }
                       })));
    // Reactions over a figure's head, in a small balloon, and the closing one.
    for (int r = 0; r <= 8; ++r)
        ui.frames.push_back(Plain(r < 8 ? "reaction/" + std::to_string(r) : std::string("reaction/close"),
                                  Icon(16,
                                       [r](Painter& p)
                                       {
                                           p.Ellipse(8, 7, 7, 6, p.NewPart(Ramp{kIce, kBone, kBone}));
                                           p.Polygon({5, 11, 9, 11, 4, 15}, p.NewPart(Ramp{kIce, kBone, kBone}));
                                           switch (r)
                                           {
                                           case 0:
                                               p.Dot(6, 5, kBrick), p.Dot(10, 5, kBrick), p.DotLine(6, 6, 8, 9, kBrick),
                                                   p.DotLine(10, 6, 8, 9, kBrick);
                                               break;
                                           case 1:
                                               p.DotLine(9, 3, 9, 8, kInk), p.Dot(8, 9, kInk), p.Dot(7, 9, kInk),
                                                   p.Dot(10, 3, kInk);
                                               break;
                                           case 2:
                                               p.DotLine(8, 3, 8, 7, kBrick), p.Dot(8, 9, kBrick);
                                               break;
                                           case 3:
                                               p.DotLine(7, 3, 9, 3, kNavy), p.Dot(10, 4, kNavy), p.Dot(9, 5, kNavy),
                                                   p.Dot(8, 6, kNavy), p.Dot(8, 8, kNavy);
                                               break;
                                           case 4:
                                               p.Dot(8, 4, kSky), p.DotLine(7, 5, 9, 5, kSky),
                                                   p.DotLine(7, 6, 9, 7, kSky);
                                               break;
                                           case 5:
                                               p.DotLine(5, 4, 7, 6, kBrick), p.DotLine(11, 4, 9, 6, kBrick),
                                                   p.DotLine(5, 9, 7, 7, kBrick), p.DotLine(11, 9, 9, 7, kBrick);
                                               break;
                                           case 6:
                                               p.DotLine(5, 4, 8, 4, kNavy), p.DotLine(8, 4, 5, 8, kNavy),
                                                   p.DotLine(5, 8, 8, 8, kNavy), p.Dot(11, 3, kNavy);
                                               break;
                                           case 7:
                                               p.DotLine(8, 2, 8, 10, kGold), p.DotLine(4, 6, 12, 6, kGold),
                                                   p.Dot(6, 4, kGold), p.Dot(10, 8, kGold);
                                               break;
                                           default:
                                               p.DotLine(5, 4, 11, 10, kInk), p.DotLine(11, 4, 5, 10, kInk);
                                               break;
                                           }
                                       })));
    // The palette's swatches and the ramps, for STYLE.md's readers.
    for (int c = 0; c < kPaletteSize; ++c)
        ui.frames.push_back(Plain("palette/" + std::to_string(c), Sprite8(8, 8, uint8_t(c))));
    int rampCount = 0;
    const NamedRamp* named = NamedRamps(rampCount);
    for (int r = 0; r < rampCount; ++r)
    {
        Sprite8 s(18, 8);
        s.Fill(0, 0, 5, 7, named[r].ramp.shade);
        s.Fill(6, 0, 11, 7, named[r].ramp.base);
        s.Fill(12, 0, 17, 7, named[r].ramp.light);
        ui.frames.push_back(Plain("ramp/" + std::to_string(r), std::move(s)));
    }
    // The wordmark: our own capitals, gold with a shadow tone and the outline.
    {
        const char* word = "ORVEX";
        const int32_t scale = 3, w = LettersWidth(word, scale) + 6, h = 7 * scale + 8;
        Sprite8 letters(w, h);
        DrawLetters(letters, 3, 3, word, kGold, scale);
        Painter p(w, h);
        const int gold = p.NewPart(ramps::kClothGold);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (letters.Get(x, y) != kClear)
                    p.SetPart(x, y, gold);
        Sprite8 mark = p.Render(false);
        // A drop shadow one pixel down and right, then the outline.
        Sprite8 out(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (mark.Get(x, y) != kClear)
                    out.Set(x + 1, y + 1, kBrick);
        out.Stamp(mark, 0, 0);
        out.Outline(kInk);
        ui.frames.push_back(Plain("wordmark", std::move(out)));
    }
    return {ui};
}
} // namespace artgen

// The workshop menus' parts: the wooden window frame and the parchment panel
// (both nine-sliced), the make button in its two states, the eleven list
// categories' tab pictograms, the selection cursor, the repeat mark, the
// "new" badge, the empty cell, the money coin, the tier arrows and the
// four stat icons of the worker panel.
#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
// Sets every border entry to the same width, so the four corners keep their size while the strips
// between them stretch. With border 9 on a 32-pixel image, 14 pixels in the middle stretch. Detail
// that must keep its shape has to lie within the border.
Frame Sliced(const std::string& name, Sprite8 image, int32_t border)
{
    Frame f;
    f.name = name;
    f.image = std::move(image);
    for (int32_t& b : f.border)
        b = border;
    return f;
}

// Leaves the border at whatever default Frame gives it, so this suits images that are drawn at one
// size and not stretched over an area.
Frame Whole(const std::string& name, Sprite8 image)
{
    Frame f;
    f.name = name;
    f.image = std::move(image);
    return f;
}

// Runs the drawing callback once on a blank canvas, then renders the result. The callback has
// finished before Paint returns, so its captures need not outlive the call. The callers in this
// file all keep the default outline.
template <class Draw> Sprite8 Paint(int32_t w, int32_t h, Draw draw, bool outline = true)
{
    Painter p(w, h);
    draw(p);
    return p.Render(outline);
}
} // namespace

// Builds one sheet whose frames stand in the order they are pushed. Each frame is painted, wrapped
// by Sliced or Whole and named with a path-like string such as "tab/3". Loops build the numbered
// names, so their ranges decide which names exist.
std::vector<SheetContent> MakeMenuSheets()
{
    SheetContent menus{"menus", {}};
    // The frame: a wooden rim with rivets around a dark inner line.
    menus.frames.push_back(Sliced("frame/wood",
                                  Paint(32, 32,
                                        [](Painter& p)
                                        {
                                            p.Rect(1, 1, 30, 30, p.NewPart(ramps::kWood));
                                            // A ramp of one colour three times gives a flat face,
                                            // since whichever shade is picked is the same sand.
                                            p.Rect(5, 5, 26, 26, p.NewPart(Ramp{kSand, kSand, kSand}));
                                            // The tan line runs along the top and left edges only,
                                            // from 5 to 26, the same span as the sand rectangle.
                                            // It lies inside the 9-pixel border, so its distance
                                            // from the rim stays fixed when the window grows.
                                            for (int32_t i = 5; i < 27; ++i)
                                                p.Dot(i, 5, kTan), p.Dot(5, i, kTan);
                                            // The rivets mirror each other, as 28 is 31 - 3. Both
                                            // values fall inside the 9-pixel corners, so the
                                            // rivets are not stretched.
                                            for (int32_t c : {3, 28})
                                                for (int32_t d : {3, 28})
                                                    p.Dot(c, d, kGold);
                                        }),
                                  9));
    // The parchment panel inside the frame. Its grain lies in the corners
    // only: the rest widens with the panel, where a fleck becomes a blot.
    menus.frames.push_back(Sliced("panel/parchment",
                                  Paint(24, 24,
                                        [](Painter& p)
                                        {
                                            p.Rect(1, 1, 22, 22, p.NewPart(Ramp{kTan, kSand, kBone}));
                                            // With border 6 on 24 pixels the corners cover 0 to 5
                                            // and 18 to 23, which hold both flecks. A fleck at 6
                                            // would already land in a stretching strip.
                                            p.Dot(4, 4, kTan), p.Dot(19, 19, kTan);
                                        }),
                                  6));
    // The first pair spells out its type so that the second can use plain braces. The lambda
    // copies ramp through an init-capture because a structured binding cannot be captured by plain
    // name before C++20.
    for (const auto& [state, ramp] :
         {std::pair<const char*, Ramp>{"normal", ramps::kClothGreen}, {"disabled", Ramp{kPlum, kStone, kStone}}})
        menus.frames.push_back(
            Sliced(std::string("button/") + state,
                   Paint(40, 16,
                         [ramp = ramp](Painter& p)
                         {
                             p.Rect(1, 1, 38, 14, p.NewPart(ramp));
                             // The lower lip takes rows 12 to 14 in the ramp's shade colour.
                             // Border 5 on a height of 16 keeps rows 11 to 15 unstretched, so the
                             // lip stays equally thick on taller buttons.
                             p.Rect(1, 12, 38, 14, p.NewPart(Ramp{ramp.shade, ramp.shade, ramp.shade}));
                         }),
                   5));
    // Tab pictograms, one per list category 1..11.
    static const Ramp kTabRamps[11] = {ramps::kStoneRamp, ramps::kFoliage,   ramps::kMetal,     ramps::kWood,
                                       ramps::kMetal,     ramps::kClothBlue, ramps::kClothGold, ramps::kClothPlum,
                                       ramps::kClothRed,  ramps::kWater,     ramps::kFire};
    // Categories count from 1 but the ramp table from 0, so tab 1 takes the first ramp and tab 11
    // the last. A twelfth category needs a table entry as well as a higher limit, or the lookup
    // runs past the end.
    for (int32_t t = 1; t <= 11; ++t)
        menus.frames.push_back(
            Whole("tab/" + std::to_string(t),
                  Paint(20, 20,
                        [t](Painter& p)
                        {
                            // The part in the category's own ramp is made before the switch. Cases
                            // that need a second material add another part with a fixed ramp.
                            const int s = p.NewPart(kTabRamps[t - 1]);
                            switch (t)
                            {
                            case 1: // ore
                                // Polygon takes a flat list of x, y pairs, so these ten numbers
                                // are five corners, given in order round the outline.
                                p.Polygon({4, 15, 8, 5, 14, 4, 17, 12, 12, 16}, s);
                                break;
                            case 2: // herb
                                // The two leaves are centred at x 7 and 13, three pixels either
                                // side of the stem at x 10.
                                p.Ellipse(7, 8, 4, 3, s), p.Ellipse(13, 8, 4, 3, s);
                                p.Line(10, 9, 10, 17, 1.5f, s);
                                break;
                            case 3: // blade
                                p.Line(4, 16, 15, 4, 2.5f, s);
                                // The crosspiece slopes against the blade. Its midpoint (7, 13)
                                // lies almost on the blade's line, which passes y 12.7 at x 7.
                                p.Line(5, 11, 9, 15, 1.5f, p.NewPart(ramps::kWood));
                                break;
                            case 4: // axe
                                // Here the category's ramp colours the shaft and the head gets the
                                // extra part; for the spear and the staff it is the other way
                                // round.
                                p.Line(6, 17, 12, 4, 1.5f, s);
                                p.Ellipse(13, 6, 4, 3, p.NewPart(ramps::kMetal));
                                break;
                            case 5: // spear
                                p.Line(4, 17, 14, 5, 1.5f, p.NewPart(ramps::kWood));
                                p.Polygon({13, 3, 17, 3, 16, 8}, s);
                                break;
                            case 6: // staff
                                p.Line(7, 17, 11, 6, 1.5f, p.NewPart(ramps::kWood));
                                p.Ellipse(12, 5, 3, 3, s);
                                break;
                            case 7: // guard
                                p.Polygon({4, 4, 16, 4, 15, 11, 10, 17, 5, 11}, s);
                                break;
                            case 8: // accessory
                                // The hole is cut after the disc is filled. Radius 6 less 3.5
                                // leaves a band 2.5 pixels wide.
                                p.Ellipse(10, 10, 6, 6, s), p.EraseEllipse(10, 10, 3.5f, 3.5f);
                                break;
                            case 9: // gem
                                p.Polygon({10, 3, 16, 9, 10, 17, 4, 9}, s);
                                break;
                            case 10: // special
                                // The ten points alternate between a tip and a notch, starting at
                                // the top tip (10, 2) with the notch (12, 8) next. Swapping
                                // neighbours would make the star's edges cross.
                                p.Polygon({10, 2, 12, 8, 18, 9, 13, 12, 14, 18, 10, 14, 6, 18, 7, 12, 2, 9, 8, 8}, s);
                                break;
                            default: // supply
                                // Only category 11 gets here, as the loop stops there. The lid's
                                // lower edge and the body's top share y 7, which leaves no gap.
                                p.Rect(4, 7, 16, 16, s), p.Rect(6, 4, 14, 7, p.NewPart(ramps::kWood));
                                break;
                            }
                        })));
    // The cursor: four gold corners around a cell.
    menus.frames.push_back(Whole("cursor", Paint(22, 22,
                                                 [](Painter& p)
                                                 {
                                                     const int g = p.NewPart(ramps::kClothGold);
                                                     for (int32_t x : {1, 16})
                                                         for (int32_t y : {1, 16})
                                                             p.Rect(x, y, x + 4, y + 4, g);
                                                     // Round bites turn the filled squares into corner
                                                     // brackets. Their centres fall at 4.5 and 17.5,
                                                     // mirrored about the middle of the 22-pixel image,
                                                     // so the inner side of each square goes and the
                                                     // outer side stays. That is why the left start is 3
                                                     // and not the square's own 1.
                                                     for (int32_t x : {3, 16})
                                                         for (int32_t y : {3, 16})
                                                             p.EraseEllipse(float(x) + 1.5f, float(y) + 1.5f, 1.5f,
                                                                            1.5f);
                                                 })));
    menus.frames.push_back(Whole("repeat", Paint(10, 10,
                                                 [](Painter& p)
                                                 {
                                                     const int b = p.NewPart(ramps::kClothBlue);
                                                     p.Ellipse(5, 5, 4, 4, b), p.EraseEllipse(5, 5, 2, 2);
                                                     // The arrowhead comes after the hole is cut. Its
                                                     // corner (6, 4) is about 1.4 from the centre, inside
                                                     // the hole's radius of 2, so erasing later would
                                                     // bite it off.
                                                     p.Polygon({6, 0, 9, 2, 6, 4}, p.NewPart(ramps::kClothGold));
                                                 })));
    menus.frames.push_back(Whole("new", Paint(16, 9,
                                              [](Painter& p)
                                              {
                                                  p.Rect(1, 1, 14, 7, p.NewPart(ramps::kClothRed));
                                                  const uint8_t w = kBone;
                                                  // Columns 4 and 8 are the posts of an N, and the
                                                  // three dots below join them as its diagonal. Column
                                                  // 11 is a separate upright stroke.
                                                  for (int32_t y = 2; y <= 6; ++y)
                                                      p.Dot(4, y, w), p.Dot(8, y, w), p.Dot(11, y, w);
                                                  p.Dot(5, 3, w), p.Dot(6, 4, w), p.Dot(7, 5, w);
                                              })));
    menus.frames.push_back(Whole("cell/empty", Paint(18, 18,
                                                     [](Painter& p)
                                                     {
                                                         p.Rect(1, 1, 16, 16, p.NewPart(Ramp{kInk, kPlum, kPlum}));
                                                         // The inner square starts two pixels further in on
                                                         // each side, which leaves a two-pixel rim of the
                                                         // outer ramp.
                                                         p.Rect(3, 3, 14, 14, p.NewPart(Ramp{kBark, kBark, kBark}));
                                                     })));
    menus.frames.push_back(Whole("money", Paint(12, 12,
                                                [](Painter& p)
                                                {
                                                    p.Ellipse(6, 6, 5, 5, p.NewPart(ramps::kClothGold));
                                                    // The bar covers columns 5 to 6 and rows 3 to 8,
                                                    // centred on the 12-pixel coin.
                                                    p.Rect(5, 3, 6, 8, p.NewPart(Ramp{kBark, kBark, kBark}));
                                                })));
    menus.frames.push_back(Whole("arrow/left", Paint(12, 12,
                                                     [](Painter& p) {
                                                         p.Polygon({9, 2, 9, 10, 3, 6}, p.NewPart(ramps::kClothGold));
                                                     })));
    menus.frames.push_back(Whole("arrow/right", Paint(12, 12,
                                                      [](Painter& p) {
                                                          // This is the left arrow with each x replaced by 12
                                                          // - x, so change both together to keep them a
                                                          // matching pair.
                                                          p.Polygon({3, 2, 3, 10, 9, 6}, p.NewPart(ramps::kClothGold));
                                                      })));
    // Border 3 on 12 by 8 leaves 6 columns and 2 rows to stretch, so the ends keep their shape as
    // the bar lengthens.
    menus.frames.push_back(
        Sliced("bar/fill", Paint(12, 8, [](Painter& p) { p.Rect(1, 1, 10, 6, p.NewPart(ramps::kClothGreen)); }), 3));
    // The worker stats that drive the categories: strength, skill, spirit, speed.
    for (int32_t st = 0; st < 4; ++st)
        menus.frames.push_back(Whole("stat/" + std::to_string(st),
                                     Paint(12, 12,
                                           [st](Painter& p)
                                           {
                                               static const Ramp rs[4] = {ramps::kClothRed, ramps::kClothBlue,
                                                                          ramps::kClothPlum, ramps::kClothGreen};
                                               const int s = p.NewPart(rs[st]);
                                               // The shape and the ramp both follow st, and the
                                               // last branch serves st 3. A fifth stat would need
                                               // its own ramp and its own branch.
                                               if (st == 0)
                                                   p.Rect(2, 4, 9, 9, s), p.Rect(4, 2, 7, 4, s);
                                               else if (st == 1)
                                                   p.Line(2, 10, 10, 2, 2, s);
                                               else if (st == 2)
                                                   p.Ellipse(6, 6, 4.5f, 4.5f, s);
                                               else
                                                   p.Polygon({2, 2, 10, 6, 2, 10}, s);
                                           })));
    // The braces build the vector from an initializer list, so the sheet is copied into it, not
    // moved.
    return {menus};
}
} // namespace artgen

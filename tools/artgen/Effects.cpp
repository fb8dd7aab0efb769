// Effect flipbooks: the battle's 68 effects (heal, the six kind bursts in the
// kind colours, slashes, rings, shields, arrows, drains), six frames each,
// and the field's small effects (sparkle, dust, coin, level-up, puff, star,
// hammer sparks, stir swirl, glint).
#include <cmath>

#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
// Turns an effect's number or name plus a frame index into a small picture, working every position
// out afresh from the frame, so nothing carries over between frames. MakeEffectSheets runs the two
// drawing functions in nested loops and gathers the results as named frames of one sheet. The id
// ranges tested in BattleEffect must stay in step with the loop that feeds them, and each frame
// count with the divisor behind t. In a picture, holes are cut after their shape is filled, and
// the final render adds the ink outline.
constexpr float kTau = 6.2831853f;
constexpr int kEffectFrames = 6;
constexpr int32_t kEffectSize = 40;

// Wraps the number, so callers may add an offset that runs past the end: the last drain asks for 7
// + 3 = 10 and gets entry 2, the red ramp. A negative number could index before the table.
Ramp EffectRamp(int id)
{
    static const Ramp rs[8] = {ramps::kClothGold, ramps::kClothBlue, ramps::kClothRed, ramps::kClothGreen,
                               ramps::kClothGrey, ramps::kClothPlum, ramps::kFire,     ramps::kWater};
    return rs[id % 8];
}

// Each test relies on the earlier ones having failed, so subtracting the previous bound gives the
// number within the range. Id 14 is a burst: (14 - 4) / 4 makes it kind 3, and (14 - 4) % 4 makes
// it style 2, the ring.
Sprite8 BattleEffect(int id, int frame)
{
    // Dividing by 5, not 6, lets the last frame reach exactly 1.
    const float t = float(frame) / float(kEffectFrames - 1); // 0..1 through the flipbook
    const float c = float(kEffectSize) / 2.f;
    Painter p(kEffectSize, kEffectSize);
    if (id < 4) // heal: motes rising and a soft cross
    {
        const int part = p.NewPart(id % 2 ? ramps::kClothGold : ramps::kClothGreen);
        for (int i = 0; i < 5 + id; ++i)
        {
            // Columns repeat after four motes (6, 13, 20, 27). Heights wrap every 30 rows, and t *
            // 30 is one full wrap, so the last frame puts the motes back where the first had them.
            const float x = 6 + float((i * 7) % 28), y = 34 - std::fmod(t * 30 + float(i * 11), 30.f);
            p.Ellipse(x, y, 1.5f, 1.5f, part);
        }
        // The half-length of the arms swells from 3 to about 7.8 in the middle frames and shrinks
        // back to 3.
        const float s = 3 + 5 * std::sin(t * 3.14159f);
        p.Rect(int32_t(c - 1.5f), int32_t(c - s), int32_t(c + 1.5f), int32_t(c + s), p.NewPart(ramps::kClothGreen));
        p.Rect(int32_t(c - s), int32_t(c - 1.5f), int32_t(c + s), int32_t(c + 1.5f), p.NewPart(ramps::kClothGreen));
    }
    else if (id < 28) // kind bursts: four styles in each of the six kind colours
    {
        const int kind = 1 + (id - 4) / 4, style = (id - 4) % 4;
        const int part = p.NewPart(KindRamp(kind));
        const float r = 3 + t * 15;
        if (style == 0)
            for (int i = 0; i < 8; ++i)
            {
                const float a = float(i) * kTau / 8.f;
                p.Line(c + std::cos(a) * r * 0.4f, c + std::sin(a) * r * 0.4f, c + std::cos(a) * r, c + std::sin(a) * r,
                       2.5f - t, part);
            }
        else if (style == 1)
            for (int i = 0; i < 6; ++i)
            {
                const float a = float(i) * kTau / 6.f + t;
                const float x = c + std::cos(a) * r, y = c + std::sin(a) * r;
                p.Polygon({x, y - 3, x + 2, y, x, y + 3, x - 2, y}, part);
            }
        else if (style == 2)
        {
            p.Ellipse(c, c, r, r, part);
            // The band widens from 3 to 7 pixels as the ring grows: at frame 1 the radius is 6 and
            // the hole 2.2. At frame 0 the two terms cancel, and the clamp keeps rounding from
            // giving a negative radius.
            p.EraseEllipse(c, c, std::max(0.f, r - 3 - t * 4), std::max(0.f, r - 3 - t * 4));
        }
        else
            for (int i = 0; i < 10; ++i)
            {
                // Angle and distance both grow with i, which lays the motes on a spiral; t turns
                // it and stretches its outer end from about 5.8 to 20.2 pixels.
                const float a = float(i) * 0.7f + t * 4, rr = float(i) * 1.6f * (0.4f + t);
                p.Ellipse(c + std::cos(a) * rr, c + std::sin(a) * rr, 2, 2, part);
            }
    }
    else if (id < 36) // slashes: an arc swept across
    {
        const int v = id - 28;
        const int part = p.NewPart(EffectRamp(v));
        const float a0 = -2.3f + float(v % 4) * 0.4f, sweep = 2.4f * t + 0.3f;
        // A step of 0.08 radians at radius 15 is 1.2 pixels, less than a blob's radius, so the
        // blobs merge into one stroke. A coarser step would break it into beads.
        for (float a = a0; a < a0 + sweep; a += 0.08f)
            p.Ellipse(c + std::cos(a) * 15, c + std::sin(a) * 15, 1.5f + float(v / 4), 1.5f + float(v / 4), part);
    }
    else if (id < 44) // rings: growing and thinning
    {
        const int v = id - 36;
        const float r = 4 + t * 14;
        p.Ellipse(c, c, r, r * (v % 2 ? 0.5f : 1.f), p.NewPart(EffectRamp(v)));
        // The hole is flattened by the same factor as the disc, otherwise odd variants would lose
        // their band at top and bottom. The band thins from 2.5 to 1.5 pixels at the sides.
        p.EraseEllipse(c, c, r - 2.5f + t, (r - 2.5f + t) * (v % 2 ? 0.5f : 1.f));
    }
    else if (id < 52) // shields: a dome that flashes in
    {
        const int v = id - 44;
        // Full size is reached halfway: radius 10, 12.4, 14.8, then 16 from frame 3 on.
        const float r = 10 + 6 * std::min(1.f, t * 2);
        const int part = p.NewPart(EffectRamp(v + 1));
        p.Ellipse(c, c + 4, r, r, part);
        p.EraseEllipse(c, c + 4, r - 2, r - 2);
        for (int i = 0; i < 3; ++i)
            p.Line(c - r + 3, c + 4 - float(i) * 5, c + r - 3, c + 4 - float(i) * 5, 1, part);
        // A glint runs over the dome once it stands.
        const float g = -2.6f + t * 2.2f;
        p.Ellipse(c + std::cos(g) * (r - 1), c + 4 + std::sin(g) * (r - 1), 2, 2, p.NewPart(Ramp{kIce, kBone, kBone}));
        p.Rect(0, int32_t(c + 5), kEffectSize - 1, kEffectSize - 1, 0);
        // Clearing from row 25 down has to come after the bars and the glint, as it trims them
        // along with the lower half of the circle and leaves a flat-footed dome.
        for (int32_t y = int32_t(c + 5); y < kEffectSize; ++y)
            for (int32_t x = 0; x < kEffectSize; ++x)
                p.Erase(x, y);
    }
    else if (id < 60) // arrows flying right to left
    {
        const int v = id - 52;
        // At frame 0 the shaft spans 36 to 50 on a 40-pixel canvas, so the arrow enters from
        // beyond the right edge; at the last frame its tip is at 1. Variants differ in lane (4 up,
        // level, 4 down) and in how far they bow upwards, 0 to 3 pixels.
        const float x = 36 - t * 32, y = c + float(v % 3 - 1) * 4 - std::sin(t * 3.14159f) * float(v % 4);
        p.Line(x, y, x + 14, y, 1.2f, p.NewPart(ramps::kWood));
        p.Polygon({x - 3, y, x + 2, y - 2.5f, x + 2, y + 2.5f}, p.NewPart(ramps::kMetal));
        p.Polygon({x + 12, y, x + 16, y - 3, x + 16, y + 3}, p.NewPart(EffectRamp(v)));
    }
    else // drains: motes drawn in to the centre
    {
        const int v = id - 60;
        const int part = p.NewPart(EffectRamp(v + 2));
        for (int i = 0; i < 8; ++i)
        {
            const float a = float(i) * kTau / 8.f + float(v) * 0.3f, r = 17 * (1 - t) + 2;
            p.Ellipse(c + std::cos(a) * r, c + std::sin(a) * r, 1.8f, 1.8f, part);
        }
        // Drawn last so that it covers the motes: at the end they sit 2 pixels out with radius
        // 1.8, inside this disc of radius 5.
        p.Ellipse(c, c, 2 + t * 3, 2 + t * 3, p.NewPart(EffectRamp(v + 3)));
    }
    return p.Render(true);
}

// A name that matches no test gets the glint, so a misspelt name shows up as a wrong picture and
// not as an error.
Sprite8 FieldEffect(const std::string& name, int frame)
{
    const float t = float(frame) / 3.f;
    if (name == "levelup")
    {
        Painter p(32, 32);
        // Uses the frame number directly, since this flipbook has six frames and t is scaled for
        // four.
        const float y = 26 - float(frame) * 3;
        p.Polygon({16, y - 8, 23, y, 19, y, 19, y + 6, 13, y + 6, 13, y, 9, y}, p.NewPart(ramps::kClothGold));
        for (int i = 0; i < 3; ++i)
            p.Dot(6 + i * 10, int32_t(std::fmod(30.f - float(frame * 4 + i * 7), 30.f)), kBone);
        return p.Render(true);
    }
    Painter p(16, 16);
    if (name == "sparkle")
    {
        const float s = 1 + 5 * std::sin(t * 3.14159f);
        p.Polygon({8, 8 - s, 9, 7, 8 + s, 8, 9, 9, 8, 8 + s, 7, 9, 8 - s, 8, 7, 7}, p.NewPart(ramps::kClothGold));
        p.Dot(2 + frame * 4, 13 - frame * 3, kBone); // a mote that drifts up past it
    }
    else if (name == "dust" || name == "puff")
    {
        const int part = p.NewPart(name == "dust" ? ramps::kClothBrown : ramps::kClothGrey);
        // Three blobs 4 pixels apart, the middle one higher; growing from radius 2 to 3.5 makes
        // them run together into one cloud.
        for (int i = 0; i < 3; ++i)
            p.Ellipse(4 + float(i) * 4, 11 - t * 3 - float(i % 2) * 2, 2 + t * 1.5f, 2 + t * 1.5f, part);
    }
    else if (name == "coin")
    {
        // The half-widths are 6, 4.5, 1 and 4.5: 45-degree steps of a half turn, so playing on
        // from the last frame to the first continues the spin. The edge-on frame is too narrow for
        // the mark below.
        const float w = 5 * std::fabs(std::cos(t * 3.14159f * 0.75f)) + 1;
        p.Ellipse(8, 8, w, 5.5f, p.NewPart(ramps::kClothGold));
        if (w > 3)
            p.DotLine(8, 5, 8, 10, kBark);
    }
    else if (name == "star")
    {
        const float r = 2 + t * 5;
        // The four notches stay 1.5 pixels from the centre lines while the tips move out from 2 to
        // 7, so a small lump sharpens into a star.
        p.Polygon({8, 8 - r, 9.5f, 6.5f, 8 + r, 8, 9.5f, 9.5f, 8, 8 + r, 6.5f, 9.5f, 8 - r, 8, 6.5f, 6.5f},
                  p.NewPart(ramps::kClothGold));
    }
    else if (name == "hammer_sparks")
    {
        for (int i = 0; i < 4; ++i)
        {
            // Angles from -2.6 to about -0.95 point upwards because y grows downwards; the sparks
            // fan out above the point (8, 12).
            const float a = -2.6f + float(i) * 0.55f, r = 2 + t * 6;
            p.Line(8 + std::cos(a) * r, 12 + std::sin(a) * r, 8 + std::cos(a) * (r + 2), 12 + std::sin(a) * (r + 2), 1,
                   p.NewPart(ramps::kFire));
        }
    }
    else if (name == "swirl")
    {
        for (int i = 0; i < 6; ++i)
        {
            const float a = float(i) * 1.05f + t * 3, r = 1.5f + float(i) * 0.9f;
            p.Ellipse(8 + std::cos(a) * r, 8 + std::sin(a) * r, 1.2f, 1.2f, p.NewPart(ramps::kClothPlum));
        }
    }
    else // glint
    {
        const float s = 1 + 4 * std::sin(t * 3.14159f);
        p.Line(8 - s, 8, 8 + s, 8, 1, p.NewPart(Ramp{kIce, kBone, kBone}));
        p.Line(8, 8 - s, 8, 8 + s, 1, p.NewPart(Ramp{kIce, kBone, kBone}));
        p.Dot(3 + frame * 3, 3 + frame * 3, kIce);
    }
    return p.Render(true);
}
} // namespace

std::vector<SheetContent> MakeEffectSheets()
{
    SheetContent effects{"effects", {}};
    for (int id = 0; id < 68; ++id)
        for (int f = 0; f < kEffectFrames; ++f)
            effects.frames.push_back(Frame{"fx/" + std::to_string(id) + "/" + std::to_string(f), BattleEffect(id, f)});
    // Four frames each, matching the division by 3 in FieldEffect: frame 3 gives t = 1.
    for (const char* name : {"sparkle", "dust", "coin", "puff", "star", "hammer_sparks", "swirl", "glint"})
        for (int f = 0; f < 4; ++f)
            effects.frames.push_back(
                Frame{std::string("field/") + name + "/" + std::to_string(f), FieldEffect(name, f)});
    for (int f = 0; f < 6; ++f)
        effects.frames.push_back(Frame{"field/levelup/" + std::to_string(f), FieldEffect("levelup", f)});
    // The pick-up arrow.
    Painter arrow(16, 16);
    // Points down, its tip at row 14. It is a single picture, so its name carries no frame number.
    arrow.Polygon({8, 14, 14, 7, 10, 7, 10, 2, 6, 2, 6, 7, 2, 7}, arrow.NewPart(ramps::kClothGold));
    effects.frames.push_back(Frame{"field/arrow", arrow.Render(true)});
    return {effects};
}
} // namespace artgen

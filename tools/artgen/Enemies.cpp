// The 101 enemies of the battle (entries 0-100): nine families of our own
// (jelly, beast, bird, plant, spirit, walker, construct, bug, serpent), each
// with its own body plan, sized and coloured by variant, and two specials
// drawn larger (99 a winged drake, 100 a crowned colossus). Each has idle (2
// frames), strike, hit and knocked-out frames, facing left towards the member.
#include <cmath>

#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
// Derives each enemy's look from its number alone and draws it from fixed shape plans, so there is
// no table of enemies to maintain. SpecFor turns the number into traits, EnemyFrame turns a motion
// name into a pose, and DrawEnemy combines the two through EPen, which maps a 32-unit plan to
// pixels. MakeEnemySheets loops over numbers and motions and collects the named frames. Within a
// plan the order of calls is the stacking order, as a later shape covers an earlier one. Changing
// the ramp list or the arithmetic in SpecFor recolours or reshapes many enemies at once.
const Ramp kBodyRamps[] = {ramps::kClothRed,  ramps::kClothBlue, ramps::kClothGreen, ramps::kClothGold,
                           ramps::kClothPlum, ramps::kClothGrey, ramps::kFire,       ramps::kClothBrown,
                           ramps::kHairBlack, ramps::kHairSilver};
constexpr int kBodyRampCount = int(sizeof(kBodyRamps) / sizeof(kBodyRamps[0]));

// The traits are requests that each family's plan reads in its own way. Horns are a crest on the
// bird, a plume on the walker and a glowing spot on the bug; spikes are a pale belly patch on the
// bird and a glowing shield on the walker, while the spirit ignores them.
struct EnemySpec
{
    int family;  // 0-8, 9 the drake, 10 the colossus
    int variant; // 0-10 within the family
    int32_t size;
    Ramp body, second;
    bool horns, spikes, extraEyes;
    int style; // 0-2: a family's second choice of shape
};

// Enemy 40, for example, is family 40 % 9 = 4 and variant 40 / 9 = 4: size 40, body entry (28 +
// 12) % 10 = 0, second entry 5, style 1, an extra eye, and neither horns nor spikes. Numbers 0 to
// 98 fill nine families of eleven variants exactly.
EnemySpec SpecFor(int32_t id)
{
    EnemySpec s{};
    if (id >= 99)
    {
        // The variant and style stay zero from the initialiser above. Any number over 99 becomes
        // the colossus.
        s.family = id == 99 ? 9 : 10;
        s.size = 64;
        s.body = id == 99 ? ramps::kClothRed : ramps::kStoneRamp;
        s.second = id == 99 ? ramps::kClothGold : ramps::kClothPlum;
        s.horns = s.spikes = true;
        return s;
    }
    s.family = id % 9;
    s.variant = id / 9;
    // The variant's traits in mixed radix, so two enemies of one family share
    // at most a few of size, colour, shape, horns, spikes and eyes.
    static const int32_t sizes[3] = {32, 40, 48};
    s.size = sizes[s.variant % 3];
    // 7 shares no factor with the 10 ramps, so variants 0 to 9 of a family all get different body
    // colours. Variant 10 repeats the colour of variant 0 but differs in size and spikes. Changing
    // the number of ramps can break this spread.
    s.body = kBodyRamps[(s.variant * 7 + s.family * 3) % kBodyRampCount];
    // An offset of 5 in a list of 10 can never land on the body's own entry.
    s.second = kBodyRamps[(s.variant * 7 + s.family * 3 + 5) % kBodyRampCount];
    // Changes every three variants, just when the size cycle starts over, so the first nine
    // variants pair each size with each style once.
    s.style = (s.variant / 3) % 3;
    // Horns, spikes and the extra eye are the three lowest bits of the variant: 5 is binary 101,
    // giving horns and an extra eye but no spikes.
    s.horns = s.variant % 2;
    s.spikes = (s.variant / 2) % 2;
    s.extraEyes = (s.variant / 4) % 2;
    return s;
}

// A frame's pose: a shift, a squash and how the face looks.
struct EnemyPose
{
    // Measured in plan units, so a shift scales with the enemy. Negative dx moves it left, the way
    // it faces, and positive dy moves it down.
    float dx = 0, dy = 0;
    float squash = 1; // height factor about the ground
    int eyes = 0;     // 0 open, 1 shut, 2 crossed
    bool mouth = false;
    bool flash = false; // the hit frame's light tones
    bool grey = false;  // knocked out
};

// Lets the plans be written once in a 32-unit square, whatever the canvas size or pose. It holds
// the painter and the pose by reference and must not outlive them.
struct EPen
{
    Painter& p;
    float k; // pixels per unit of the 32-unit plan
    const EnemyPose& pose;
    float ground; // the ground line in pixels
    float X(float x) const { return (x + pose.dx) * k; }
    // Heights are measured up from plan row 31, so squashing pulls everything towards the feet and
    // leaves the ground line in place. At size 48 the scale is 1.5 and the ground 46.25: row 15
    // lands at 22.25, or at 33.05 with a squash of 0.55.
    float Y(float y) const { return ground - (31.f - y - pose.dy) * k * pose.squash; }
    void Ellipse(float cx, float cy, float rx, float ry, int part)
    {
        p.Ellipse(X(cx), Y(cy), rx * k, ry * k * pose.squash, part);
    }
    void Line(float x0, float y0, float x1, float y1, float t, int part)
    {
        // Only the end points follow the squash; the thickness does not, so limbs keep their
        // weight in a flattened pose.
        p.Line(X(x0), Y(y0), X(x1), Y(y1), t * k, part);
    }
    void Rect(float x0, float y0, float x1, float y1, int part)
    {
        // The far corner is inclusive in plan units, hence the + 1: a leg ending at row 30 reaches
        // row 31, the ground. A polygon keeps the fractional edges that scales such as 1.25
        // produce.
        p.Polygon({X(x0), Y(y0), X(x1 + 1), Y(y0), X(x1 + 1), Y(y1 + 1), X(x0), Y(y1 + 1)}, part);
    }
    // Takes the list by value because it overwrites it with pixel coordinates; even entries are x,
    // odd ones y.
    void Poly(std::vector<float> xy, int part)
    {
        for (size_t i = 0; i < xy.size(); ++i)
            xy[i] = i % 2 ? Y(xy[i]) : X(xy[i]);
        p.Polygon(xy, part);
    }
    void Eye(float x, float y)
    {
        // Eyes are placed on whole pixels and drawn as details, so their colours do not change
        // with the flash or grey ramps.
        const int32_t px = int32_t(std::floor(X(x))), py = int32_t(std::floor(Y(y)));
        // The scale rounded to whole pixels: 1 for sizes 32 and 40, 2 for 48 and 64.
        const int32_t n = std::max(1, int32_t(k + 0.5f));
        if (pose.eyes == 1)
        {
            for (int32_t i = 0; i <= n; ++i)
                p.Dot(px + i, py + n, kInk);
            return;
        }
        if (pose.eyes == 2)
        {
            for (int32_t i = 0; i <= n; ++i)
                p.Dot(px + i, py + i, kInk), p.Dot(px + n - i, py + i, kInk);
            return;
        }
        for (int32_t j = 0; j <= n; ++j)
            for (int32_t i = 0; i < n; ++i)
                p.Dot(px + i, py + j, kInk);
        // The highlight replaces the top-left ink pixel, so it has to follow the loop.
        p.Dot(px, py, kBone);
    }
    void Mouth(float x, float y, float w)
    {
        if (!pose.mouth)
            return;
        // Steps in pixels, not plan units, so the row has no gaps at larger scales.
        for (float i = 0; i < w * k; i += 1)
            p.Dot(int32_t(X(x) + i), int32_t(Y(y)), kBrick);
    }
};

// Sets up the scale, the four shared ramps and the pen, then draws one family's plan. Poses reach
// the plans mostly through the pen, so a new plan gets the shift, squash and eye states as long as
// it draws through it.
void DrawEnemy(Painter& paint, const EnemySpec& s, const EnemyPose& pose)
{
    const float k = float(s.size) / 32.f;
    // The ground lies a little over a pixel above the bottom edge, leaving room for the outline
    // under the feet.
    EPen e{paint, k, pose, float(s.size) - 1.f - k * 0.5f};
    Ramp bodyRamp = s.body, secondRamp = s.second;
    // Moves each tone up one slot: the old base becomes the darkest, the old light the middle, and
    // bone the brightest. The enemy keeps its hue while it flashes.
    if (pose.flash)
        bodyRamp = Ramp{s.body.base, s.body.light, kBone}, secondRamp = Ramp{s.second.base, s.second.light, kBone};
    if (pose.grey)
        bodyRamp = Ramp{kPlum, kStone, kStone}, secondRamp = Ramp{kInk, kPlum, kStone};
    const int body = paint.NewPart(bodyRamp);
    const int second = paint.NewPart(secondRamp);
    const int bone = paint.NewPart(Ramp{kStone, kBone, kBone});
    // Glow must go grey too, or flames, lamps and orbs would stay lit on a knocked-out enemy.
    const int glow = paint.NewPart(pose.grey ? Ramp{kPlum, kStone, kStone} : ramps::kFire);
    // A small growth step from 0 to 3 that the plans add to widths and radii; variants 4 and 8
    // start again from 0.
    const float v = float(s.variant % 4);
    switch (s.family)
    {
    case 0: // jelly: a dome that drips
    {
        const float w = 11.f + v * 0.6f, h = 8.f + float(s.style);
        // The ellipse rests on row 31 and tops out at 31 - 2h, which is where spikes and horns
        // attach. Style raises h from 8 to 10 and so moves the top from row 15 to row 11. The
        // rectangle below squares off the lower half.
        e.Ellipse(16, 31 - h, w, h, body);
        e.Rect(16 - w, 31 - h, 16 + w - 1, 30, body);
        for (int i = 0; i < 3; ++i)
            e.Ellipse(9 + float(i) * 7, 31, 2, 1.5f, body);
        if (s.spikes)
            for (int i = -1; i <= 1; ++i)
                e.Poly({16 + float(i) * 5 - 2, 31 - 2 * h + 2, 16 + float(i) * 5 + 2, 31 - 2 * h + 2, 16 + float(i) * 5,
                        31 - 2 * h - 3},
                       second);
        // The comma keeps both calls under the one condition; with a semicolon the tip would
        // appear on jellies without horns. The other plans use commas in the same way.
        if (s.horns)
            e.Line(12, 31 - 2 * h + 1, 9, 31 - 2 * h - 4, 1.2f, second), e.Ellipse(9, 31 - 2 * h - 4, 1.5f, 1.5f, glow);
        e.Ellipse(12, 31 - h * 1.3f, 2.5f, 1.8f, second);
        e.Eye(9, 31 - h), e.Eye(15, 31 - h);
        if (s.extraEyes)
            e.Eye(12, 31 - h * 1.5f);
        e.Mouth(10, 31 - h + 3, 4);
        break;
    }
    case 1: // beast on four legs
    {
        const float len = 9.f + v, tall = 5.f + float(s.style);
        e.Line(26, 21, 30, 13 - float(s.style) * 2, 1.6f, second); // tail
        // Legs are spaced by body length, so a longer beast stands wider. They come before the
        // body, which then hides their tops.
        for (int i = 0; i < 4; ++i)
            e.Rect(10 + float(i) * (len * 0.55f), 24, 11.5f + float(i) * (len * 0.55f), 30, second);
        e.Ellipse(18, 21, len, tall, body);
        // Must precede the head, which covers its front and leaves a rim showing behind.
        if (s.style == 2)
            e.Ellipse(11, 16, 6, 6, second); // a mane
        e.Ellipse(8, 16, 5.5f, 5, body);
        e.Poly({2, 17, 5, 16, 5, 20, 2, 19}, body); // snout
        if (s.horns)
            e.Poly({8, 12, 12, 12, 13, 5}, bone), e.Poly({5, 12, 8, 12, 6, 6}, bone);
        else
            e.Poly({9, 12, 12, 12, 11, 8}, second);
        if (s.spikes)
            for (int i = 0; i < 4; ++i)
                e.Poly({14 + float(i) * 3, 16.5f, 17 + float(i) * 3, 16.5f, 15.5f + float(i) * 3, 12}, second);
        e.Eye(6, 14);
        if (s.extraEyes)
            e.Eye(9, 13);
        e.Mouth(2, 19, 3);
        break;
    }
    case 2: // bird
    {
        const float r = 7.f + v * 0.5f;
        e.Line(14, 24, 13, 30, 1, glow), e.Line(18, 24, 19, 30, 1, glow);
        e.Poly({22, 18, 31, 14 - float(s.style) * 2, 30, 21}, second); // tail
        e.Ellipse(16, 18, r, r, body);
        // The bird has no mouth row; on a strike the same flag raises the wing tip by 4 units.
        const float lift = pose.mouth ? -4.f : 0.f;
        e.Poly({14, 16, 26, 8 + lift - float(s.style) * 2, 24, 20}, second); // wing
        e.Poly({9, 15, 3, 17, 9, 19}, glow);                                 // beak
        if (s.horns)
            e.Poly({14, 11, 17, 4, 18, 12}, second);
        e.Eye(11, 14);
        if (s.extraEyes)
            e.Eye(14, 12);
        if (s.spikes)
            e.Ellipse(16, 21, 3, 2, bone);
        break;
    }
    case 3: // biting plant
    {
        for (int i = 0; i < 2; ++i)
            e.Poly({16, 30, 6 + float(i) * 20, 24 - v, 16 + float(i) * 2 - 1, 27}, second);
        e.Line(16, 30, 15 + float(s.style) * 2, 17, 2.5f, second);
        if (s.spikes)
            for (int i = 0; i < 6; ++i)
            {
                // Six petals at 60-degree steps, 8 units out. The head is drawn after them and
                // hides their inner parts.
                const float a = float(i) * 1.047f;
                e.Ellipse(15 + std::cos(a) * 8, 12 + std::sin(a) * 8, 3, 3, glow);
            }
        e.Ellipse(15, 12, 7.f + v * 0.5f, 6.f + v * 0.3f, body);
        e.Poly({8, 12, 15, 10, 15, 14}, second); // the mouth's gap
        for (int i = 0; i < 3; ++i)
            e.Poly({9 + float(i) * 2, 11, 10 + float(i) * 2, 11, 9.5f + float(i) * 2, 12.5f}, bone);
        e.Eye(15, 7);
        if (s.extraEyes)
            e.Eye(19, 8);
        if (s.horns)
            e.Line(18, 7, 22, 2, 1, second);
        break;
    }
    case 4: // spirit: a flame with a trailing tail and orbs
    {
        const float r = 7.f + v * 0.5f;
        e.Poly({9, 18, 23, 18, 26, 26 + float(s.style), 21, 24, 18, 29, 14, 24, 10, 27}, body);
        e.Ellipse(16, 15, r, r, body);
        e.Poly({11, 10, 16, 1 + float(s.style), 21, 10}, body);
        const int orbs = 2 + s.style;
        for (int i = 0; i < orbs; ++i)
        {
            // Style gives 2, 3 or 4 orbs, spread evenly around an oval 12 units wide and 9 high
            // from its centre.
            const float a = float(i) * 6.283f / float(orbs) + pose.dy;
            e.Ellipse(16 + std::cos(a) * 12, 15 + std::sin(a) * 9, 1.8f, 1.8f, glow);
        }
        if (s.horns)
            e.Poly({10, 10, 12, 3, 14, 9}, second), e.Poly({18, 9, 20, 3, 22, 10}, second);
        e.Eye(12, 13), e.Eye(18, 13);
        if (s.extraEyes)
            e.Eye(15, 9);
        e.Mouth(13, 18, 5);
        break;
    }
    case 5: // armoured walker
    {
        e.Rect(11, 23, 14, 30, second), e.Rect(18, 23, 21, 30, second);
        e.Rect(10, 13, 22, 23, body);
        e.Ellipse(16, 9, 5.f + v * 0.3f, 5, body);
        e.Rect(11, 8, 21, 9, second); // the visor slit
        if (s.horns)
            e.Poly({18, 5, 24, 1, 21, 7}, glow); // a plume
        if (s.style != 1)
            e.Line(25, 4, 25, 30, 1.3f, second), e.Poly({23, 5, 27, 5, 25, 0}, bone); // spear
        else
            e.Line(24, 12, 28, 2, 2, bone);                                     // a raised blade
        // Drawn after the body and legs so that it overlaps them on the left, the side the walker
        // faces.
        e.Ellipse(8, 19, 4.f + float(s.style), 5.5f, s.spikes ? glow : second); // shield
        if (s.extraEyes)
            e.Eye(13, 8), e.Eye(18, 8);
        else
            e.Eye(14, 8);
        break;
    }
    case 6: // construct
    {
        if (s.style == 0)
            e.Ellipse(11, 28, 3, 3, second), e.Ellipse(21, 28, 3, 3, second); // wheels
        else
            e.Line(12, 22, 9, 30, 2, second), e.Line(20, 22, 23, 30, 2, second);
        e.Rect(7, 12, 25, 25, body);
        e.Rect(11, 4 + v * 0.5f, 21, 11, body);
        e.Line(16, 4, 16, 0, 1, second);
        e.Ellipse(16, 0.5f, 1.5f, 1.5f, glow);
        e.Ellipse(16, 18, 4, 4, second); // a gear
        if (s.spikes)
            for (int i = 0; i < 4; ++i)
                e.Rect(8 + float(i) * 5, 10, 9 + float(i) * 5, 11, bone);
        // Lamps in the glow ramp take the place of eyes, so the pose's eye states do not show on a
        // construct; its knocked-out look comes from the ramps.
        e.Ellipse(14, 7.5f, 2.2f, 2.2f, glow);
        if (s.extraEyes)
            e.Ellipse(19, 7.5f, 1.5f, 1.5f, glow);
        if (s.horns)
            e.Line(5, 14, 2, 8, 1.5f, second), e.Line(27, 14, 30, 8, 1.5f, second);
        break;
    }
    case 7: // bug
    {
        for (int i = 0; i < 3; ++i)
        {
            const float x = 11 + float(i) * 5;
            e.Line(x, 24, x - 3, 30, 1, second), e.Line(x, 24, x + 3, 30, 1, second);
        }
        // Abdomen, middle and head go from back to front, each overlapping the one before.
        e.Ellipse(23, 22, 7.f + v * 0.4f, 5, body);
        e.Ellipse(15, 21, 4, 4, body);
        e.Ellipse(8, 19, 5, 4.5f, body);
        if (s.style == 1)
            e.Poly({4, 16, 0, 12, 3, 20}, bone), e.Poly({4, 22, 0, 25, 5, 24}, bone); // pincers
        else
            e.Line(6, 15, 2, 8, 1, second), e.Line(9, 15, 9, 8, 1, second); // feelers
        if (s.spikes)
            for (int i = 0; i < 3; ++i)
                e.Poly({19 + float(i) * 3, 18, 22 + float(i) * 3, 18, 20.5f + float(i) * 3, 13}, second);
        if (s.horns)
            e.Ellipse(23, 21, 3, 2, glow);
        e.Eye(6, 18);
        if (s.extraEyes)
            e.Eye(9, 17);
        break;
    }
    case 8: // serpent
    {
        // Counts down so that the tail is drawn first and each segment nearer the head overlaps
        // the next. From head to tail x runs from 8 to 28 and the radius shrinks from 4.5 to 2.5,
        // along one full wave whose starting point shifts with style.
        for (int i = 7; i >= 0; --i)
        {
            const float t = float(i) / 7.f;
            const float x = 8 + t * 20, y = 20 + std::sin(t * 6.283f + float(s.style)) * 5;
            e.Ellipse(x, y, 4.5f - t * 2, 4.5f - t * 2, i % 2 ? second : body);
        }
        e.Ellipse(7, 16, 5.5f + v * 0.3f, 4.5f, body);
        if (s.spikes)
            e.Poly({8, 12, 14, 11, 11, 6}, second); // a fin
        if (s.horns)
            e.Poly({5, 12, 8, 12, 7, 7}, bone);
        e.Poly({2, 18, 4, 18, 3, 21}, bone); // fang
        e.Eye(6, 14);
        if (s.extraEyes)
            e.Eye(9, 14);
        e.Mouth(1, 18, 4);
        break;
    }
    case 9: // the drake
    {
        e.Line(24, 22, 31, 12, 2.5f, body);
        // The wing comes before the body, which covers its root.
        e.Poly({14, 16, 22, 2, 30, 6, 24, 16}, second); // wing
        for (int i = 0; i < 2; ++i)
            e.Rect(12 + float(i) * 8, 24, 14 + float(i) * 8, 30, body);
        e.Ellipse(18, 20, 9, 6, body);
        e.Line(11, 18, 7, 11, 3, body);
        e.Ellipse(6, 10, 4.5f, 3.5f, body);
        e.Poly({1, 10, 4, 9, 4, 12}, body);
        e.Poly({6, 7, 8, 7, 9, 2}, bone), e.Poly({3, 7, 5, 7, 3, 3}, bone);
        e.Poly({12, 23, 24, 23, 18, 26}, second); // the belly plates
        e.Eye(5, 9);
        e.Mouth(1, 12, 3);
        break;
    }
    // Also catches any family number without a case of its own.
    default: // the colossus
    {
        e.Rect(9, 23, 14, 30, second), e.Rect(18, 23, 23, 30, second);
        e.Rect(6, 11, 26, 24, body);
        e.Line(6, 13, 2, 24, 3, body), e.Line(26, 13, 30, 24, 3, body);
        e.Rect(11, 3, 21, 10, body);
        e.Poly({11, 3, 12, 0, 14, 2, 16, 0, 18, 2, 20, 0, 21, 3}, glow); // crown
        e.Ellipse(16, 17, 3, 3, glow);
        e.Eye(13, 6), e.Eye(18, 6);
        break;
    }
    }
}

// Works out the spec again for each frame; as it depends only on the number, an enemy's shape and
// colours agree between its motions.
Sprite8 EnemyFrame(int32_t id, const std::string& motion, int frame)
{
    EnemySpec s = SpecFor(id);
    // The list icon: the same plan drawn at the smallest size.
    if (motion == "icon")
        s.size = 32;
    EnemyPose pose;
    if (motion == "idle")
        pose.squash = frame ? 0.94f : 1.f, pose.dy = frame ? 0.f : 0.f;
    else if (motion == "strike")
        pose.dx = -3, pose.mouth = true;
    else if (motion == "hit")
        pose.dx = 2, pose.eyes = 1, pose.flash = true;
    else
        pose.squash = 0.55f, pose.eyes = 2, pose.grey = true;
    // The canvas is as large as the spec's size, from which DrawEnemy also takes its scale, so
    // plan and canvas always match.
    Painter paint(s.size, s.size);
    DrawEnemy(paint, s, pose);
    return paint.Render(true);
}
} // namespace

// Produces six frames for each of the 101 numbers, 606 in all, with names such as
// enemy/40/strike/0.
std::vector<SheetContent> MakeEnemySheets()
{
    SheetContent sheet{"enemies", {}};
    // The motion text goes into the frame's name and also selects the pose in EnemyFrame, so
    // renaming one here means changing the test there.
    const std::pair<const char*, int> motions[] = {
        {"idle", 2}, {"strike", 1}, {"hit", 1}, {"knocked_out", 1}, {"icon", 1}};
    for (int32_t id = 0; id <= 100; ++id)
        for (const auto& [motion, frames] : motions)
            for (int f = 0; f < frames; ++f)
            {
                Frame frame{"enemy/" + std::to_string(id) + "/" + motion + "/" + std::to_string(f),
                            EnemyFrame(id, motion, f)};
                // One pixel as a fraction of the picture's height, 0.03125 at size 32 and half
                // that at 64. It reads the image and therefore has to come before the move below.
                frame.pivotY = 1.0f / float(frame.image.h);
                sheet.frames.push_back(std::move(frame));
            }
    return {sheet};
}
} // namespace artgen

/*
 * Draws small pixel figures from a recipe and lays them out as named frames for sprite sheets.
 * RecipeForKind turns a kind number into body plan, colours and gear, and PoseFor turns a motion
 * and frame into angles and pixel offsets. DrawFigure joins the two: DrawInto picks the person or
 * creature routine by plan, and both paint through a Pen that scales figure coordinates onto a
 * Painter. DrawPortrait sends a fixed pose down the same path at a larger scale. MakeFigureSheets
 * runs this for each kind and gathers the portraits in a last sheet.
 */
#include "tools/artgen/Figures.h"

#include <cmath>

namespace artgen
{
namespace
{
// DrawFigure swaps kRight for kLeft before drawing and mirrors the finished sprite, so the drawing
// routines hold just one side view, facing left. A routine handed kRight directly would still draw
// the figure facing left.
enum Facing
{
    kDown,
    kUp,
    kLeft,
    kRight,
};
// A pose carries one mark at a time. DrawMark places it by the top of the head, except kSparkle,
// which goes by the hand.
enum Mark
{
    kNoMark,
    kSweat,
    kStars,
    kSleepZ,
    kBang,
    kDots,
    kSparkle,
    kOrb,
    kNote,
    kTear,
};

// What one frame changes of the figure. Arm angles in degrees: 0 hangs down,
// 90 points out to the side (forward when seen from the side), 180 straight up.
struct Pose
{
    // Only the walks and the spin change this; the other motions are front views.
    int facing = kDown;
    // Y grows downwards, so a negative value raises the body. The feet stay on the ground line,
    // and the legs take up the difference.
    int bob = 0;                  // the upper body's drop in pixels
    int liftA = 0, liftB = 0;     // a foot raised (front and back views) in pixels
    int strideA = 0, strideB = 0; // a foot forward (side views) in pixels
    float armA = 10, armB = 10;   // A on the viewer's left in the front view, the far arm seen from the side
    // In degrees, added to arm B's angle, since arm B is the one that holds the item.
    float itemAngle = 0;          // the held item's turn against the arm
    // False empties the hands: it hides the held item, even an overridden one, and the shield in
    // the front view.
    bool item = true;
    // Anything but None replaces the recipe's own item for this pose, so a figure that carries
    // nothing can still hammer or stir.
    Held heldOverride = Held::None;
    int eyes = 0; // 0 open, 1 closed, 2 crossed, 3 looking up
    bool mouth = false;
    int crouch = 0;   // legs bent by this many pixels
    int headDrop = 0; // the head lowered into the shoulders
    int lean = 0;     // the upper body shifted sideways
    int mark = kNoMark;
    bool lying = false;
};

// A motion's number is its position here, so inserting or reordering entries renumbers motions for
// callers. PoseFor goes by name, so each new name also needs a branch there; without one it gets
// the default standing pose. The second value is the frame count MakeFigureSheets loops over.
const std::vector<MotionInfo> kMotions = {
    {"idle", 2},     {"walk_down", 3},   {"walk_up", 3}, {"walk_left", 3}, {"walk_right", 3}, {"pose", 1},
    {"hammer", 2},   {"stir", 2},        {"lift", 2},    {"strike", 3},    {"cast", 2},       {"guard", 1},
    {"hit", 1},      {"knocked_out", 1}, {"victory", 2}, {"special", 4},   {"talk", 2},       {"nod", 2},
    {"surprise", 1}, {"sit", 1},         {"sleep", 2},   {"wave", 2},      {"jump", 2},       {"think", 1},
    {"sad", 1},      {"laugh", 2},       {"bow", 1},
};

// Starts from the neutral pose and changes just what the motion needs. A motion number out of
// range, such as the -1 from FindMotion, falls back to idle. The frame is not bounded here, and
// several branches use it directly as an amount (bob, crouch, headDrop), so callers must keep it
// below the motion's frame count.
Pose PoseFor(int32_t motion, int32_t frame)
{
    Pose p;
    const std::string name = motion >= 0 && motion < int32_t(kMotions.size()) ? kMotions[size_t(motion)].name : "idle";
    if (name == "idle")
    {
        // Breathing: the chest drops a pixel, the arms settle.
        p.bob = frame;
        p.armA = p.armB = frame ? 6.f : 10.f;
    }
    else if (name.rfind("walk_", 0) == 0)
    {
        // The prefix test above lets in every walk, and a walk that is not down, up or left counts
        // as right.
        p.facing = name == "walk_down" ? kDown : name == "walk_up" ? kUp : name == "walk_left" ? kLeft : kRight;
        // Frames: a step, standing, the other step (played 0, 1, 2, 1).
        if (frame != 1)
        {
            // Both steps raise the body a pixel over the standing frame, which gives the walk its
            // bounce.
            p.bob = -1;
            const bool first = frame == 0;
            // Lift and stride are both set whatever the facing, because the views and creature
            // plans read different ones. Frame 0 gives liftA 2 and strideA 3 with strideB -3;
            // frame 2 swaps the feet.
            p.liftA = first ? 2 : 0;
            p.liftB = first ? 0 : 2;
            p.strideA = first ? 3 : -3;
            p.strideB = -p.strideA;
            p.armA = first ? 35.f : -25.f;
            p.armB = first ? -25.f : 35.f;
            // From the front or back a swinging arm would look like it flaps sideways, so these
            // views replace the wide swing with 25 and 5 degrees.
            if (p.facing == kDown || p.facing == kUp)
                p.armA = first ? 25.f : 5.f, p.armB = first ? 5.f : 25.f;
        }
    }
    else if (name == "pose")
    {
        p.armA = 150, p.armB = 40, p.mouth = true, p.itemAngle = -30;
    }
    else if (name == "hammer")
    {
        // The mallet swings from 170 degrees in frame 0 to 60 in frame 1, where the crouch and
        // sparkle mark the blow.
        p.heldOverride = Held::Hammer;
        p.armB = frame ? 60.f : 170.f;
        p.itemAngle = frame ? 20.f : -20.f;
        p.crouch = frame;
        p.mark = frame ? kSparkle : kNoMark;
    }
    else if (name == "stir")
    {
        p.heldOverride = Held::Staff;
        p.armA = frame ? 55.f : 35.f;
        p.armB = frame ? 35.f : 55.f;
        // The item's turn makes up for the arm's movement: 55 + 130 and 35 + 150 both give 185
        // degrees. DrawHeld adds 180, so the staff keeps pointing almost straight down while the
        // hand moves. Change armB and itemAngle together.
        p.itemAngle = frame ? 150.f : 130.f;
        p.lean = frame ? 1 : -1;
    }
    else if (name == "lift")
    {
        p.item = false;
        p.armA = p.armB = frame ? 170.f : 80.f;
        p.crouch = frame ? 0 : 2;
        p.eyes = frame ? 0 : 1;
    }
    else if (name == "strike")
    {
        // The arm comes down through 160, 90 and 40 degrees while the body goes from leaning back
        // one pixel to leaning one pixel the other way.
        p.armB = frame == 0 ? 160.f : frame == 1 ? 90.f : 40.f;
        p.itemAngle = frame == 0 ? 10.f : frame == 1 ? -10.f : -40.f;
        p.lean = frame == 0 ? -1 : 1;
        p.crouch = frame == 2 ? 1 : 0;
        p.mouth = frame == 1;
    }
    else if (name == "cast")
    {
        p.armA = p.armB = frame ? 150.f : 110.f;
        p.mark = kOrb;
        p.eyes = frame ? 1 : 0;
    }
    else if (name == "guard")
    {
        p.armA = p.armB = 95, p.crouch = 2, p.itemAngle = 60, p.eyes = 1;
    }
    else if (name == "hit")
    {
        p.armA = p.armB = 60, p.lean = 2, p.eyes = 1, p.mouth = true, p.mark = kStars, p.headDrop = -1;
    }
    else if (name == "knocked_out")
    {
        // The lying flag makes DrawFigure overwrite crouch, headDrop, both arms and bob, so values
        // for those set here would be lost. Eyes and mark do carry through.
        p.lying = true, p.eyes = 2, p.item = false, p.mark = kStars;
    }
    else if (name == "victory")
    {
        p.armA = frame ? 165.f : 130.f, p.armB = frame ? 130.f : 165.f;
        p.bob = frame ? -2 : 0;
        p.mouth = true, p.mark = kSparkle;
    }
    else if (name == "special")
    {
        // A spin: the figure turns through its four facings with arms out.
        static const int order[4] = {kDown, kLeft, kUp, kRight};
        // The mask keeps the index within the four entries for larger frame numbers too.
        p.facing = order[frame & 3];
        p.armA = p.armB = 100;
        p.bob = -1 - (frame & 1);
        p.mark = kSparkle;
    }
    else if (name == "talk")
        p.mouth = frame == 0, p.armB = frame ? 20.f : 45.f;
    else if (name == "nod")
        p.headDrop = frame ? 1 : 0, p.eyes = frame;
    else if (name == "surprise")
        p.bob = -2, p.armA = p.armB = 120, p.mark = kBang, p.mouth = true;
    else if (name == "sit")
        p.crouch = 4, p.armA = p.armB = 30, p.item = false;
    else if (name == "sleep")
        p.crouch = 4, p.eyes = 1, p.headDrop = 1 + frame, p.mark = kSleepZ, p.item = false;
    else if (name == "wave")
        p.armB = 160, p.itemAngle = 0, p.item = false, p.armA = 10, p.lean = frame ? 1 : 0, p.mouth = true,
        p.armB = frame ? 140.f : 170.f;
    else if (name == "jump")
        p.bob = frame ? -4 : 2, p.crouch = frame ? 0 : 2, p.armA = p.armB = frame ? 150.f : 40.f;
    else if (name == "think")
        p.armB = 150, p.item = false, p.eyes = 3, p.mark = kDots;
    else if (name == "sad")
        p.headDrop = 1, p.eyes = 1, p.armA = p.armB = 0, p.mark = kTear;
    else if (name == "laugh")
        p.mouth = true, p.eyes = 1, p.bob = frame, p.armA = p.armB = frame ? 30.f : 50.f, p.mark = kNote;
    else if (name == "bow")
        p.headDrop = 3, p.crouch = 1, p.armA = p.armB = 20, p.eyes = 1, p.item = false;
    return p;
}

constexpr float kPi = 3.14159265f;

// Draws in figure coordinates (24 x 32) scaled by `s` and moved by (ox, oy),
// so the portrait is the same recipe drawn larger.
struct Pen
{
    // The pen only borrows the painter, which must outlive it.
    Painter& paint;
    float s, ox, oy;
    float X(float x) const { return ox + x * s; }
    float Y(float y) const { return oy + y * s; }
    void Ellipse(float cx, float cy, float rx, float ry, int part)
    {
        paint.Ellipse(X(cx), Y(cy), rx * s, ry * s, part);
    }
    void Rect(float x0, float y0, float x1, float y1, int part)
    {
        // Both edges are inclusive in figure pixels. Scaling x1 + 1 and stepping back one pixel
        // fills the whole last figure pixel: at scale 3 with no offset, x 2 to 4 becomes 6 to 14,
        // nine pixels wide. A rectangle starting at 5 then begins at 15, so neighbours meet
        // without a gap or overlap.
        paint.Rect(int32_t(std::lround(X(x0))), int32_t(std::lround(Y(y0))), int32_t(std::lround(X(x1 + 1))) - 1,
                   int32_t(std::lround(Y(y1 + 1))) - 1, part);
    }
    void Line(float x0, float y0, float x1, float y1, float t, int part)
    {
        paint.Line(X(x0), Y(y0), X(x1), Y(y1), t * s, part);
    }
    // The list holds x and y in turn, so even indices are x and odd ones y. It is taken by value
    // because the points are scaled in place.
    void Polygon(std::vector<float> xy, int part)
    {
        for (size_t i = 0; i < xy.size(); ++i)
            xy[i] = i % 2 ? Y(xy[i]) : X(xy[i]);
        paint.Polygon(xy, part);
    }
    void Dot(float x, float y, uint8_t c)
    {
        // One figure pixel becomes a k by k block, so eyes and marks grow with a portrait: 3 by 3
        // at scale 3. The lower limit keeps a dot visible at scales below 1.
        const int32_t k = std::max(1, int32_t(s));
        for (int32_t j = 0; j < k; ++j)
            for (int32_t i = 0; i < k; ++i)
                paint.Dot(int32_t(std::lround(X(x))) + i, int32_t(std::lround(Y(y))) + j, c);
    }
};

// Callers pass the top of the head and a hand position already moved by the pose, so the mark
// follows bob, lean and headDrop as far as those are in the given points.
void DrawMark(Pen& pen, int mark, float headX, float headTop, float handX, float handY)
{
    switch (mark)
    {
    case kSweat:
        pen.Dot(headX + 6, headTop + 3, kIce), pen.Dot(headX + 6, headTop + 4, kSky);
        break;
    case kStars:
        // The offsets are -4, 0 and 4, with the middle dot one pixel lower.
        for (int i = 0; i < 3; ++i)
            pen.Dot(headX - 4 + float(i) * 4, headTop - 1 + float(i % 2), kGold);
        break;
    case kSleepZ:
        pen.Dot(headX + 5, headTop - 1, kBone), pen.Dot(headX + 6, headTop - 1, kBone);
        pen.Dot(headX + 5, headTop, kBone), pen.Dot(headX + 6, headTop + 1, kBone),
            pen.Dot(headX + 5, headTop + 1, kBone);
        break;
    case kBang:
        // The row at headTop + 1 is left empty to part the stroke from its point.
        pen.Dot(headX + 7, headTop - 1, kGold), pen.Dot(headX + 7, headTop, kGold),
            pen.Dot(headX + 7, headTop + 2, kGold);
        break;
    case kDots:
        for (int i = 0; i < 3; ++i)
            pen.Dot(headX + 3 + float(i) * 2, headTop - 1, kBone);
        break;
    case kSparkle:
        pen.Dot(handX, handY - 2, kBone), pen.Dot(handX - 1, handY - 1, kGold), pen.Dot(handX + 1, handY - 1, kGold);
        break;
    case kOrb:
    {
        // Unlike the other marks, the orb is a shape with a ramp of its own, so it needs a new
        // part instead of plain dots.
        const int part = pen.paint.NewPart(ramps::kFire);
        pen.Ellipse(headX, headTop - 2.5f, 2.2f, 2.2f, part);
        break;
    }
    case kNote:
        pen.Dot(headX + 6, headTop, kGold), pen.Dot(headX + 6, headTop + 1, kGold),
            pen.Dot(headX + 5, headTop + 2, kGold);
        break;
    case kTear:
        // For a person with head radius 6 this is three pixels below the head's centre, just under
        // the closed eye two pixels below it.
        pen.Dot(headX - 3, headTop + 9, kIce);
        break;
    default:
        break;
    }
}

// Expects the hand's position and the arm's angle plus the item's turn. The mirrored flag flips
// the item sideways for an arm that reaches to the left.
void DrawHeld(Pen& pen, Held held, float hx, float hy, float angleDeg, bool mirrored)
{
    if (held == Held::None)
        return;
    // The item points along the arm turned by angleDeg, upwards when the arm hangs.
    const float a = (angleDeg + 180.f) * kPi / 180.f;
    const float side = mirrored ? -1.f : 1.f;
    // (dx, dy) is a unit vector, so the factors below are lengths in figure pixels. For an angle
    // of 0 it is (0, -1), which is straight up. Its perpendicular is (-dy, dx), used for the cross
    // pieces.
    const float dx = std::sin(a) * side, dy = std::cos(a);
    const int wood = pen.paint.NewPart(ramps::kWood);
    const int metal = pen.paint.NewPart(ramps::kMetal);
    switch (held)
    {
    case Held::Sword:
        pen.Line(hx, hy, hx + dx * 9, hy + dy * 9, 2, metal);
        // The guard crosses the blade at the hand, two pixels to either side along the
        // perpendicular.
        pen.Line(hx - dy * 2, hy + dx * 2, hx + dy * 2, hy - dx * 2, 1, pen.paint.NewPart(ramps::kClothGold));
        break;
    case Held::Staff:
        // The shaft also runs three pixels past the hand the other way, so the staff is gripped
        // above its end.
        pen.Line(hx - dx * 3, hy - dy * 3, hx + dx * 9, hy + dy * 9, 1.5f, wood);
        pen.Ellipse(hx + dx * 10, hy + dy * 10, 1.8f, 1.8f, pen.paint.NewPart(ramps::kWater));
        break;
    case Held::Wand:
        pen.Line(hx, hy, hx + dx * 6, hy + dy * 6, 1.2f, wood);
        pen.Dot(hx + dx * 7, hy + dy * 7, kGold);
        break;
    case Held::Hammer:
        pen.Line(hx, hy, hx + dx * 7, hy + dy * 7, 1.5f, wood);
        // The head is centred on the handle's end at 7 and reaches 2.5 pixels to each side, at a
        // right angle to the handle.
        pen.Line(hx + dx * 7 - dy * 2.5f, hy + dy * 7 + dx * 2.5f, hx + dx * 7 + dy * 2.5f, hy + dy * 7 - dx * 2.5f, 3,
                 metal);
        break;
    case Held::Axe:
        pen.Line(hx, hy, hx + dx * 8, hy + dy * 8, 1.5f, wood);
        // The blade sits on one side only, so its offset needs the side factor. dx is already
        // flipped when mirrored; without the factor the blade would move to the wrong side of the
        // handle.
        pen.Ellipse(hx + dx * 7 + dy * 2 * side, hy + dy * 7 - dx * 2 * side, 2.2f, 2.2f, metal);
        break;
    case Held::Spear:
        pen.Line(hx - dx * 4, hy - dy * 4, hx + dx * 10, hy + dy * 10, 1.2f, wood);
        pen.Line(hx + dx * 10, hy + dy * 10, hx + dx * 13, hy + dy * 13, 2, metal);
        break;
    default:
        break;
    }
}

// People: the person and lead plans, in all four facings.
void DrawPerson(Pen& pen, const FigureRecipe& r, const Pose& p)
{
    Painter& paint = pen.paint;
    const bool side = p.facing == kLeft || p.facing == kRight;
    // 11.5 is the middle between pixels 0 and 23 of a 24 pixel wide figure. Mirroring maps x to 23
    // - x, so an upright figure keeps its place when flipped.
    const float cx = 11.5f + float(p.lean);
    const float ground = 30.f;
    const int legLen = r.legLength;
    // The body is built upwards from the ground line. With legLength 6 and a neutral pose the hip
    // is at 24 and the shoulder at 17; a crouch of 4 moves the hip to 28 and everything above it
    // by the same amount, while the feet stay at 30.
    const float hip = ground - float(legLen) + float(p.crouch) + float(p.bob);
    const float torso = 7.f;
    const float shoulder = hip - torso;
    const float headR = float(r.headRadius) + (r.plan == BodyPlan::Lead ? 0.5f : 0.f);
    // The 1.5 sinks the head into the shoulders so that no neck shows. With head radius 6 the
    // centre is at 12.5 in the case above.
    const float headCY = shoulder - headR + 1.5f + float(p.headDrop);

    const int skin = paint.NewPart(r.skin);
    const int legs = paint.NewPart(r.cloth2);
    const int boots = paint.NewPart(ramps::kWood);
    const int shirt = paint.NewPart(r.cloth);
    const int sleeveA = paint.NewPart(r.cloth);
    const int sleeveB = paint.NewPart(r.cloth);
    // A hood is drawn with the long hair's shapes, but takes the second cloth colour.
    const int hair = paint.NewPart(r.hair == HairStyle::Hood ? r.cloth2 : r.hairColour);
    const int handA = paint.NewPart(r.skin), handB = paint.NewPart(r.skin);
    const Held held = p.heldOverride != Held::None ? p.heldOverride : r.held;

    // Draws a five pixel arm from the shoulder and returns the hand's position. dir is 1 for an
    // arm reaching right and -1 for left. At angle 0 the hand is straight below the shoulder, at
    // 90 level with it. The item comes between sleeve and hand so that the hand closes over it.
    auto arm = [&](float sx, float sy, float angle, float dir, int sleeve, int hand, bool holds)
    {
        const float a = angle * kPi / 180.f;
        const float ex = sx + std::sin(a) * 5.f * dir, ey = sy + std::cos(a) * 5.f;
        pen.Line(sx, sy, ex, ey, 2.2f, sleeve);
        if (holds && p.item)
            DrawHeld(pen, held, ex, ey, p.itemAngle + angle, dir < 0);
        pen.Ellipse(ex, ey, 1.3f, 1.3f, hand);
        return std::pair<float, float>(ex, ey);
    };

    // Both views below replace this with arm B's hand, which is where a sparkle goes.
    std::pair<float, float> handPos{cx, shoulder};
    if (!side)
    {
        // Legs, then body, arms, head.
        for (int i = 0; i < 2; ++i)
        {
            // The legs are three pixels wide, as Rect includes both edges. The lift shortens the
            // leg from below and takes the boot up with it.
            const float lx0 = i == 0 ? cx - 3.5f : cx + 1.5f;
            const float lift = float(i == 0 ? p.liftA : p.liftB);
            const float footY = ground - lift;
            pen.Rect(lx0, hip, lx0 + 2, footY - 2, legs);
            pen.Rect(lx0, footY - 1, lx0 + 2, footY, boots);
        }
        if (r.robe)
            pen.Polygon({cx - 4, shoulder, cx + 4, shoulder, cx + 5.5f, ground - 2, cx - 5.5f, ground - 2}, shirt);
        else
            pen.Rect(cx - 3.5f, shoulder, cx + 3.5f, hip, shirt);
        const int belt = paint.NewPart(r.cloth2);
        if (!r.robe)
            pen.Rect(cx - 3.5f, hip - 1, cx + 3.5f, hip - 1, belt);
        if (r.plan == BodyPlan::Lead)
            pen.Rect(cx - 4, shoulder, cx + 4, shoulder + 1, paint.NewPart(ramps::kClothGold));
        // The shield hangs on arm A's side, opposite the held item, and like the item it is left
        // out of the back view.
        if (r.shield && p.item && p.facing == kDown)
            pen.Ellipse(cx - 6, shoulder + 5, 2.5f, 3.2f, paint.NewPart(ramps::kMetal));
        arm(cx - 4.5f, shoulder + 1.5f, p.armA, -1.f, sleeveA, handA, false);
        // Passing false for the back view hides the held item, but the hand's position is still
        // needed for the mark.
        handPos = arm(cx + 4.5f, shoulder + 1.5f, p.armB, 1.f, sleeveB, handB, p.facing == kDown);
        // Head and hair.
        if (r.hair == HairStyle::Bald)
            pen.Ellipse(cx, headCY, headR, headR - 0.5f, skin);
        else
        {
            const float hairDown = p.facing == kUp ? 0.f : -1.f;
            // The hair is a full ellipse slightly wider than the head. The smaller face ellipse
            // further down leaves a rim of it showing, and the back view skips the face so that
            // only hair is seen.
            pen.Ellipse(cx, headCY + hairDown * 0.5f, headR + 0.6f, headR, hair);
            if (r.hair == HairStyle::Long || r.hair == HairStyle::Hood)
            {
                pen.Rect(cx - headR - 0.5f, headCY, cx - headR + 1.5f, shoulder + 3, hair);
                pen.Rect(cx + headR - 1.5f, headCY, cx + headR + 0.5f, shoulder + 3, hair);
            }
            if (r.hair == HairStyle::Spiky)
                for (int i = -1; i <= 1; ++i)
                    pen.Polygon({cx + float(i) * 3.5f - 2, headCY - headR + 2, cx + float(i) * 3.5f + 2,
                                 headCY - headR + 2, cx + float(i) * 4.f, headCY - headR - 2.5f},
                                hair);
            if (r.hair == HairStyle::Bun)
                pen.Ellipse(cx, headCY - headR - 0.5f, 2.5f, 2.f, hair);
            if (p.facing == kDown)
                pen.Ellipse(cx, headCY + 1.2f, headR - 0.8f, headR - 1.5f, skin);
        }
        if (r.hat)
        {
            const int hat = paint.NewPart(r.cloth2);
            pen.Polygon({cx - headR - 1.5f, headCY - headR + 2.5f, cx + headR + 1.5f, headCY - headR + 2.5f, cx + 1,
                         headCY - headR - 5.f},
                        hat);
        }
        if (p.facing == kDown)
        {
            const float ey = headCY + 1.f;
            for (int i = 0; i < 2; ++i)
            {
                // The offsets differ because of rounding: 11.5 - 2.5 is 9 and 11.5 + 2 = 13.5
                // rounds to 14. Pixels 9 and 14 are mirror images around 11.5.
                const float ex = i == 0 ? cx - 2.5f : cx + 2.f;
                if (p.eyes == 0 || p.eyes == 3)
                {
                    pen.Dot(ex, ey - (p.eyes == 3 ? 1.f : 0.f), kInk);
                    pen.Dot(ex, ey + 1 - (p.eyes == 3 ? 1.f : 0.f), kInk);
                }
                else if (p.eyes == 1)
                    pen.Dot(ex, ey + 1, kBark);
                else
                    pen.Dot(ex, ey, kInk), pen.Dot(ex + 1, ey + 1, kInk), pen.Dot(ex + 1, ey, kInk),
                        pen.Dot(ex, ey + 1, kInk);
            }
            if (p.mouth)
                pen.Dot(cx, headCY + 3.5f, kBrick);
        }
    }
    else
    {
        // Seen from the side, facing left (the right facing is the mirror).
        const float footA = cx + float(-p.strideA) * 0.7f, footB = cx + float(-p.strideB) * 0.7f;
        // Forward is to the left, so a positive stride lowers x. In frame 0 of walk_left strideA 3
        // puts foot A at 11.5 - 2.1 = 9.4 and foot B at 13.6. Both legs start at one hip point,
        // and a lift counts only half here.
        auto leg = [&](float fx, int lift, int part, int bootPart)
        {
            pen.Line(cx, hip + 1, fx, ground - 1.5f - float(lift) * 0.5f, 2.6f, part);
            // The boot reaches two pixels to the front and one to the back, so the toe shows the
            // walking direction.
            pen.Rect(fx - 2, ground - 1 - float(lift) * 0.5f, fx + 1, ground - float(lift) * 0.5f, bootPart);
        };
        const int legsB = paint.NewPart(r.cloth2);
        // The order runs from far to near: far arm, far leg, near leg, body, near arm, head.
        // Changing it would put limbs on the wrong side of the body.
        arm(cx + 0.5f, shoulder + 1.5f, -p.armA, -1.f, sleeveA, handA, false);
        leg(footB, p.liftB, legsB, paint.NewPart(ramps::kWood));
        leg(footA, p.liftA, legs, boots);
        if (r.robe)
            pen.Polygon({cx - 3, shoulder, cx + 3, shoulder, cx + 4, ground - 2, cx - 4, ground - 2}, shirt);
        else
            pen.Rect(cx - 2.5f, shoulder, cx + 2.5f, hip, shirt);
        if (r.plan == BodyPlan::Lead)
            pen.Rect(cx - 3, shoulder, cx + 4, shoulder + 1, paint.NewPart(ramps::kClothGold));
        handPos = arm(cx - 0.5f, shoulder + 1.5f, p.armB, -1.f, sleeveB, handB, true);
        if (r.hair == HairStyle::Bald)
            pen.Ellipse(cx, headCY, headR, headR - 0.5f, skin);
        else
        {
            // The hair is shifted back and the face below it forward, which turns the round head
            // into a profile.
            pen.Ellipse(cx + 0.8f, headCY - 0.5f, headR + 0.5f, headR, hair);
            if (r.hair == HairStyle::Long || r.hair == HairStyle::Hood)
                pen.Rect(cx + 1, headCY, cx + headR + 0.5f, shoulder + 3, hair);
            if (r.hair == HairStyle::Spiky)
                pen.Polygon({cx - 2, headCY - headR + 2, cx + 5, headCY - headR + 2, cx + 4, headCY - headR - 3}, hair);
            if (r.hair == HairStyle::Bun)
                pen.Ellipse(cx + 3, headCY - headR, 2.5f, 2.f, hair);
            pen.Ellipse(cx - 1.8f, headCY + 1.2f, headR - 1.6f, headR - 1.5f, skin);
        }
        if (r.hat)
            pen.Polygon({cx - headR - 1.5f, headCY - headR + 2.5f, cx + headR + 1.5f, headCY - headR + 2.5f, cx + 2,
                         headCY - headR - 5.f},
                        paint.NewPart(r.cloth2));
        // Only one eye is seen from the side, placed from the front edge of the head so that it
        // follows the head radius.
        const float ex = cx - headR + 2.f, ey = headCY + 1.f;
        if (p.eyes == 0 || p.eyes == 3)
            pen.Dot(ex, ey, kInk), pen.Dot(ex, ey + 1, kInk);
        else
            pen.Dot(ex, ey + 1, kBark);
        if (p.mouth)
            pen.Dot(ex - 0.5f, headCY + 3.5f, kBrick);
    }
    DrawMark(pen, p.mark, cx, headCY - headR, handPos.first, handPos.second);
}

// The companion animal and the five creature plans.
void DrawCreature(Pen& pen, const FigureRecipe& r, const Pose& p)
{
    // Of the recipe, only the plan and the two cloth colours are used here. Hair, hat, skin and
    // held items have no effect on these plans.
    Painter& paint = pen.paint;
    const bool side = p.facing == kLeft || p.facing == kRight;
    const bool back = p.facing == kUp;
    const float cx = 11.5f + float(p.lean);
    const float ground = 30.f;
    // A crouch counts half for creatures: the sitting pose's 4 lowers the body by 2.
    const float bob = float(p.bob) + float(p.crouch) * 0.5f;
    const int body = paint.NewPart(r.cloth);
    const int second = paint.NewPart(r.cloth2);
    // Each case must set these, because the shared eye, mouth and mark code after the switch
    // relies on them.
    float eyeY = 0, eyeX0 = 0, eyeX1 = 0, top = 0;
    switch (r.plan)
    {
    case BodyPlan::Animal:
    {
        const int legs = paint.NewPart(r.cloth2);
        if (side)
        {
            pen.Line(cx + 7, 21 + bob, cx + 10, 15 + bob, 2, second); // tail
            for (int i = 0; i < 4; ++i)
            {
                // Neighbouring legs take opposite strides, so with strides of 3 and -3 they move
                // 1.5 pixels apart from rest in turn.
                const float lx = cx - 5 + float(i) * 3.3f + float(i % 2 ? p.strideA : p.strideB) * 0.5f;
                pen.Rect(lx, 24 + bob, lx + 1, ground, legs);
            }
            pen.Ellipse(cx + 1, 22 + bob, 7.5f, 4.5f, body);
            pen.Ellipse(cx - 5, 16 + bob, 5, 4.5f, body);
            pen.Polygon({cx - 8, 13 + bob, cx - 6, 8 + bob, cx - 4, 12 + bob}, second);
            pen.Polygon({cx - 4, 12 + bob, cx - 1, 8 + bob, cx, 13 + bob}, second);
            pen.Ellipse(cx - 9, 17.5f + bob, 1.5f, 1.2f, second); // snout
            // An x of -100 means there is no second eye in this view; the code after the switch
            // tests for values below -50.
            eyeY = 15 + bob, eyeX0 = cx - 7, eyeX1 = -100, top = 9 + bob;
        }
        else
        {
            if (back)
                pen.Line(cx, 24 + bob, cx + 2, 14 + bob, 2, second);
            for (int i = 0; i < 2; ++i)
            {
                const float lx = i == 0 ? cx - 4 : cx + 2;
                pen.Rect(lx, 25 + bob, lx + 2, ground - float(i == 0 ? p.liftA : p.liftB) * 0.5f, legs);
            }
            pen.Ellipse(cx, 23 + bob, 6, 5, body);
            pen.Ellipse(cx, 15 + bob, 6, 5, body);
            pen.Polygon({cx - 6, 12 + bob, cx - 5, 7 + bob, cx - 2, 11 + bob}, second);
            pen.Polygon({cx + 2, 11 + bob, cx + 5, 7 + bob, cx + 6, 12 + bob}, second);
            if (!back)
                pen.Ellipse(cx, 17.5f + bob, 2, 1.5f, paint.NewPart(ramps::kSkinLight));
            eyeY = 14 + bob, eyeX0 = cx - 3, eyeX1 = cx + 2, top = 8 + bob;
        }
        break;
    }
    case BodyPlan::Blob:
    {
        const float squash = float(p.crouch) + (p.liftA || p.liftB ? 1.f : 0.f);
        // The blob gets wider as it gets lower. A crouch of 2 takes the height radius from 8.5 to
        // 7.1 and the width radius from 9 to 10. Its centre is derived from ry, so the underside
        // stays on the ground.
        const float ry = 8.5f - squash * 0.7f, rx = 9.f + squash * 0.5f;
        // A hop leans the jelly towards the foot it pushes off.
        const float sway = float(p.liftA - p.liftB) * 0.5f + float(p.strideA) * 0.3f;
        pen.Ellipse(cx + sway, ground - ry + 0.5f, rx, ry, body);
        pen.Ellipse(cx - 3 + sway, ground - ry * 1.5f, 2.f, 1.5f, second);
        top = ground - 2 * ry;
        eyeY = ground - ry - 1, eyeX0 = side ? cx - 5 : cx - 3, eyeX1 = side ? -100 : cx + 2;
        break;
    }
    case BodyPlan::Sprout:
    {
        pen.Rect(cx - 1, 16 + bob, cx, 22 + bob, second);
        pen.Polygon({cx, 22 + bob, cx - 7, 28 + bob, cx - 6, ground, cx + 6, ground, cx + 7, 28 + bob}, body);
        // The leaves move by the difference between the arms: one rises as the other sinks. Poses
        // with equal arm angles leave them level. In walk_down frame 0 it is (25 - 5) * 0.03 = 0.6
        // pixels.
        const float wave = (p.armA - p.armB) * 0.03f;
        pen.Polygon({cx, 16 + bob, cx - 9, 10 + bob - wave, cx - 3, 9 + bob}, second);
        pen.Polygon({cx, 16 + bob, cx + 9, 10 + bob + wave, cx + 3, 9 + bob}, second);
        pen.Ellipse(cx, 12 + bob, 3, 3, paint.NewPart(ramps::kFire));
        top = 8 + bob, eyeY = 25 + bob, eyeX0 = side ? cx - 4 : cx - 3, eyeX1 = side ? -100 : cx + 2;
        break;
    }
    case BodyPlan::Bird:
    {
        const int feet = paint.NewPart(ramps::kClothGold);
        pen.Line(cx - 2, 26 + bob, cx - 2 - float(p.strideA) * 0.3f, ground, 1, feet);
        pen.Line(cx + 2, 26 + bob, cx + 2 - float(p.strideB) * 0.3f, ground, 1, feet);
        pen.Ellipse(cx, 19 + bob, 7, 7.5f, body);
        // The arm angle becomes a wing beat. The resting 10 degrees gives 1.6 and lifts the wing
        // tip 3.2 pixels; 150 degrees gives 7.2 and lifts it 14.4.
        const float wa = (p.armA + 30) * 0.04f, wb = (p.armB + 30) * 0.04f;
        if (!side)
        {
            pen.Polygon({cx - 6, 17 + bob, cx - 11, 19 + bob - wa * 2, cx - 7, 24 + bob}, second);
            pen.Polygon({cx + 6, 17 + bob, cx + 11, 19 + bob - wb * 2, cx + 7, 24 + bob}, second);
        }
        else
            pen.Polygon({cx - 2, 18 + bob, cx + 7, 17 + bob - wb * 2, cx + 4, 24 + bob}, second);
        pen.Polygon({cx - 1, 12 + bob, cx + 1, 8 + bob, cx + 3, 12 + bob}, second); // crest
        if (!back)
        {
            const int beak = paint.NewPart(ramps::kFire);
            if (side)
                pen.Polygon({cx - 6, 17 + bob, cx - 10, 18.5f + bob, cx - 6, 20 + bob}, beak);
            else
                pen.Polygon({cx - 1.5f, 18 + bob, cx + 1.5f, 18 + bob, cx, 21 + bob}, beak);
        }
        top = 9 + bob, eyeY = 15 + bob, eyeX0 = side ? cx - 4 : cx - 3, eyeX1 = side ? -100 : cx + 2;
        break;
    }
    case BodyPlan::Golem:
    {
        const int legs = paint.NewPart(r.cloth2);
        pen.Rect(cx - 5, 24 + bob, cx - 2, ground - float(p.liftA) * 0.5f, legs);
        pen.Rect(cx + 2, 24 + bob, cx + 5, ground - float(p.liftB) * 0.5f, legs);
        pen.Rect(cx - 7, 13 + bob, cx + 7, 24 + bob, body);
        // Arm A is the one on the left, hence the minus before its sine below. The angles work as
        // for people: 0 hangs down, 90 points outwards.
        const float a = p.armA * kPi / 180.f, b = p.armB * kPi / 180.f;
        pen.Line(cx - 8, 15 + bob, cx - 8 - std::sin(a) * 6, 15 + bob + std::cos(a) * 6, 3, second);
        pen.Line(cx + 8, 15 + bob, cx + 8 + std::sin(b) * 6, 15 + bob + std::cos(b) * 6, 3, second);
        pen.Rect(cx - 4, 6 + bob + float(p.headDrop), cx + 4, 12 + bob + float(p.headDrop), body);
        pen.Dot(cx - 3, 18 + bob, kGold); // a rune on the chest
        pen.Dot(cx + 2, 20 + bob, kGold);
        top = 6 + bob, eyeY = 8 + bob + float(p.headDrop), eyeX0 = side ? cx - 3 : cx - 2, eyeX1 = side ? -100 : cx + 1;
        break;
    }
    default: // Wisp: a floating flame with a trailing tail
    {
        // This uses the pose's bob alone, so a crouch does not lower the flame. At rest the lowest
        // tail point is 27 + 3 = 30, the ground line.
        const float lift = 3 + float(p.bob);
        // The tail swings to the side opposite the way it drifts.
        const float tail = float(p.liftA - p.liftB + p.strideA) * 0.8f;
        // Only the tail points take the sideways swing; the top edge stays put. The first walking
        // frame gives (2 - 0 + 3) * 0.8 = 4 pixels to the right, the last one 4 to the left.
        pen.Polygon({cx - 7, 18 + lift, cx + 7, 18 + lift, cx + 3 + tail, 26 + lift, cx + 1 + tail, 24 + lift,
                     cx - 1 + tail, 27 + lift, cx - 3 + tail, 24 + lift},
                    body);
        pen.Ellipse(cx, 15 + lift, 7, 7, body);
        pen.Polygon({cx - 4, 10 + lift, cx, 2 + lift, cx + 4, 10 + lift}, body);
        pen.Ellipse(cx - 2, 13 + lift, 2.5f, 2, second);
        top = 3 + lift, eyeY = 15 + lift, eyeX0 = side ? cx - 4 : cx - 3, eyeX1 = side ? -100 : cx + 2;
        break;
    }
    }
    if (!back)
    {
        // Covers one or two eyes for every plan. Looking up is drawn like open eyes here.
        for (float ex : {eyeX0, eyeX1})
        {
            if (ex < -50)
                continue;
            if (p.eyes == 1)
                pen.Dot(ex, eyeY + 1, kInk);
            else if (p.eyes == 2)
                pen.Dot(ex, eyeY, kInk), pen.Dot(ex + 1, eyeY + 1, kInk);
            else
                pen.Dot(ex, eyeY, kInk), pen.Dot(ex, eyeY + 1, kInk);
        }
        // With two eyes the mouth goes midway between them; in a side view it goes one pixel in
        // front of the single eye.
        if (p.mouth)
            pen.Dot(eyeX1 > -50 ? (eyeX0 + eyeX1) * 0.5f : eyeX0 - 1, eyeY + 3, kBrick);
    }
    // Creatures give no hand position, so a sparkle takes a fixed spot to the right of and below
    // the top.
    DrawMark(pen, p.mark, cx, top, cx + 6, top + 6);
}

void DrawInto(Painter& paint, float s, float ox, float oy, const FigureRecipe& r, const Pose& p)
{
    Pen pen{paint, s, ox, oy};
    if (r.plan == BodyPlan::Person || r.plan == BodyPlan::Lead)
        DrawPerson(pen, r, p);
    else
        DrawCreature(pen, r, p);
}
} // namespace

const std::vector<MotionInfo>& FigureMotions()
{
    return kMotions;
}

// Compares the whole name exactly and returns its position in the motion list, or -1 if there is
// none. DrawFigure accepts that -1 and draws idle.
int32_t FindMotion(const std::string& name)
{
    for (size_t i = 0; i < kMotions.size(); ++i)
        if (name == kMotions[i].name)
            return int32_t(i);
    return -1;
}

// The same kind gives the same recipe each time, because the generator is seeded from the kind
// alone. A full random person is rolled first, then the special kinds overwrite parts of it.
FigureRecipe RecipeForKind(int32_t kind)
{
    static const Ramp skins[] = {ramps::kSkinLight, ramps::kSkinWarm, ramps::kSkinDeep};
    static const Ramp hairs[] = {ramps::kHairBrown, ramps::kHairBlack, ramps::kHairGold, ramps::kHairRed,
                                 ramps::kHairSilver};
    static const Ramp cloths[] = {ramps::kClothRed,  ramps::kClothBlue,  ramps::kClothGreen, ramps::kClothGold,
                                  ramps::kClothGrey, ramps::kClothBrown, ramps::kClothPlum};
    static const Held helds[] = {Held::None, Held::Sword, Held::Staff, Held::Hammer,
                                 Held::Axe,  Held::Spear, Held::Wand};
    Rng rng(SeedOf("figure", uint64_t(kind)));
    FigureRecipe r;
    r.seed = uint64_t(kind);
    // Each roll advances the one generator, so adding, removing or moving a roll changes the looks
    // that follow it for existing kinds. The limits must match the sizes of the tables above.
    r.skin = skins[rng.Below(3)];
    r.hairColour = hairs[rng.Below(5)];
    r.cloth = cloths[rng.Below(7)];
    r.cloth2 = cloths[rng.Below(7)];
    // Keeps the two cloth colours apart, so that legs and belt stand out from the shirt. Brown is
    // the replacement, unless the shirt itself is brown; then it is grey.
    if (r.cloth2.base == r.cloth.base)
        r.cloth2 = ramps::kClothBrown.base == r.cloth.base ? ramps::kClothGrey : ramps::kClothBrown;
    // The cast needs the hair styles to be numbered 0 to 5 without gaps.
    r.hair = HairStyle(rng.Below(6));
    r.held = helds[rng.Below(7)];
    r.robe = rng.Chance(25);
    r.hat = rng.Chance(15);
    // The shield roll happens only for sword bearers, so the rolls for head and legs below come
    // one step later for them.
    r.shield = r.held == Held::Sword && rng.Chance(50);
    r.headRadius = rng.Chance(50) ? 5 : 6;
    r.legLength = rng.Range(5, 7);
    // The two leads are fixed by hand, so the rolls above leave no trace in what is drawn of them.
    if (kind == 0 || kind == 1)
    {
        r.plan = BodyPlan::Lead;
        r.headRadius = 6;
        r.legLength = 6;
        r.robe = r.hat = false;
        r.skin = ramps::kSkinLight;
        r.hair = kind == 0 ? HairStyle::Spiky : HairStyle::Long;
        r.hairColour = kind == 0 ? ramps::kHairBrown : ramps::kHairRed;
        r.cloth = kind == 0 ? ramps::kClothBlue : ramps::kClothGreen;
        r.cloth2 = ramps::kClothBrown;
        r.held = kind == 0 ? Held::Sword : Held::Staff;
        r.shield = kind == 0;
    }
    else if (kind >= 60 && kind <= 62)
    {
        // The condition above limits kind - 60 to the rows 0 to 2. Another animal kind needs both
        // a wider range and another row.
        static const Ramp furs[3][2] = {{ramps::kClothGold, ramps::kClothBrown},
                                        {ramps::kClothGrey, ramps::kClothPlum},
                                        {ramps::kClothBrown, ramps::kClothGold}};
        r.plan = BodyPlan::Animal;
        r.cloth = furs[kind - 60][0];
        r.cloth2 = furs[kind - 60][1];
    }
    else if (kind >= 100)
    {
        static const BodyPlan plans[5] = {BodyPlan::Blob, BodyPlan::Sprout, BodyPlan::Bird, BodyPlan::Golem,
                                          BodyPlan::Wisp};
        // The plans repeat every five kinds: 100 is a Blob, 104 a Wisp, 105 a Blob again, and 163
        // gives 63 % 5 = 3, a Golem.
        r.plan = plans[(kind - 100) % 5];
        if (r.plan == BodyPlan::Golem)
            r.cloth = ramps::kStoneRamp;
        if (r.plan == BodyPlan::Sprout)
            r.cloth2 = ramps::kFoliage;
        if (r.plan == BodyPlan::Wisp && rng.Chance(50))
            r.cloth = ramps::kFire;
    }
    else if (kind >= 63)
        r.hat = r.hat || rng.Chance(30);
    // Kinds outside the special ranges arrive here with the plan a new recipe starts with. From 63
    // to 99 a second roll can add a hat but not take one away.
    return r;
}

Sprite8 DrawFigure(const FigureRecipe& recipe, int32_t motion, int32_t frame)
{
    const Pose pose = PoseFor(motion, frame);
    Painter paint(kFigureWidth, kFigureHeight);
    // Changes go into a copy, because the original facing is still needed at the end to decide on
    // mirroring.
    Pose drawn = pose;
    if (pose.facing == kRight)
        drawn.facing = kLeft;
    // For kind 0 these values move the head's centre from 12 down to 22, close to the ground line
    // at 30.
    if (pose.lying)
    {
        // Knocked out: slumped low, head on the ground, seen from the front.
        drawn.crouch = 5, drawn.headDrop = 3, drawn.armA = drawn.armB = 70, drawn.bob = 2;
    }
    DrawInto(paint, 1.0f, 0.f, 0.f, recipe, drawn);
    Sprite8 out = paint.Render(true);
    // The whole sprite is flipped, so the held item and the mark change sides with the figure.
    return pose.facing == kRight ? out.Mirrored() : out;
}

Sprite8 DrawPortrait(const FigureRecipe& recipe)
{
    // Works on a default pose with the mouth open and empty hands, so a portrait depends on the
    // recipe alone.
    Painter paint(kPortraitSize, kPortraitSize);
    Pose p;
    p.mouth = true;
    p.item = false;
    // The head and shoulders fill the picture: a person at three times the
    // size with the head in the upper middle, a creature at twice the size.
    const bool person = recipe.plan == BodyPlan::Person || recipe.plan == BodyPlan::Lead;
    const float s = person ? 3.f : 2.f;
    // The x offset puts the figure's middle at 24 for either scale: 24 - 11.5 * s + 11.5 * s. For
    // a person y becomes 3y - 14, so a head centre at 12 lands at 22. Outer parts get coordinates
    // beyond the picture: a hat tip at 1.5 lands at -9.5, so the painter must cope with those.
    DrawInto(paint, s, 24.f - 11.5f * s, person ? 4.f - 6.f * s : -10.f, recipe, p);
    return paint.Render(true);
}
} // namespace artgen

#include "tools/artgen/Sheets.h"

namespace artgen
{
// Returns one sheet per kind in order of kind, so a sheet's index equals its kind, followed by the
// portraits as the last one.
std::vector<SheetContent> MakeFigureSheets()
{
    std::vector<SheetContent> sheets;
    SheetContent portraits{"portraits", {}};
    // The limit covers kinds 0 to 163. A higher limit adds more creatures, since kinds from 100 on
    // cycle through the five creature plans.
    for (int32_t kind = 0; kind < 164; ++kind)
    {
        const FigureRecipe recipe = RecipeForKind(kind);
        SheetContent sheet{"figure-" + std::to_string(kind), {}};
        for (size_t m = 0; m < FigureMotions().size(); ++m)
            for (int32_t f = 0; f < FigureMotions()[m].frames; ++f)
            {
                Frame frame;
                // Names join motion and frame number, as in "idle/0" or "walk_down/2", so renaming
                // a motion also renames its frames.
                frame.name = std::string(FigureMotions()[m].name) + "/" + std::to_string(f);
                frame.image = DrawFigure(recipe, int32_t(m), f);
                frame.pivotY = 1.0f / float(kFigureHeight); // the soles, above the outline row
                sheet.frames.push_back(std::move(frame));
            }
        // The sheet is moved into the list and must not be used after this; the next round builds
        // a new one.
        sheets.push_back(std::move(sheet));
        Frame portrait;
        // One portrait is added per round, so its index among the portraits is the kind as well.
        portrait.name = "portrait/" + std::to_string(kind);
        portrait.image = DrawPortrait(recipe);
        portraits.frames.push_back(std::move(portrait));
    }
    sheets.push_back(std::move(portraits));
    return sheets;
}
} // namespace artgen

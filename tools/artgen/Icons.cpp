// Item icons for the 1,130 kinds (a silhouette per group, tinted and marked
// by id so neighbours differ), action icons with their kind variants, the
// 131 achievement badges and the 35 status icons.
#include <cmath>

#include "tools/artgen/Sheets.h"

namespace artgen
{
namespace
{
enum Group
{
    kNothing,
    kOre,
    kHerb,
    kBlade,
    kAxe,
    kSpear,
    kStaff,
    kGuard,
    kCharm,
    kRing,
    kTool,
    kGem,
    kGoods,
    kRelic,
    kPotion,
    kGroupCount,
};
const char* const kGroupNames[kGroupCount] = {"Nothing", "Ore",  "Herb", "Blade", "Axe",   "Spear", "Staff", "Guard",
                                              "Charm",   "Ring", "Tool", "Gem",   "Goods", "Relic", "Potion"};
std::vector<int32_t> gGroups; // by kind, when the item table was given

const Ramp kTints[] = {ramps::kClothRed,  ramps::kClothBlue, ramps::kClothGreen, ramps::kClothGold,
                       ramps::kClothPlum, ramps::kClothGrey, ramps::kFire,       ramps::kClothBrown};
constexpr int kTintCount = int(sizeof(kTints) / sizeof(kTints[0]));

// A group's silhouette in a tint and one of three shape variants.
Sprite8 GroupShape(int32_t group, Ramp tint, int variant)
{
    const float v = float(variant);
    Painter p(24, 24);
    const int metal = p.NewPart(ramps::kMetal);
    const int wood = p.NewPart(ramps::kWood);
    const int colour = p.NewPart(tint);
    switch (group)
    {
    case kOre:
        p.Polygon({4, 16 - v, 8, 6, 15, 4 + v, 20, 10, 19, 19, 9, 20}, p.NewPart(ramps::kStoneRamp));
        p.Ellipse(10 + v, 11, 2, 2, colour);
        p.Ellipse(15, 15 - v, 1.6f, 1.6f, colour);
        break;
    case kHerb:
        p.Line(12, 21, 12, 9, 1.4f, p.NewPart(ramps::kFoliage));
        p.Ellipse(8 - v * 0.5f, 13, 3.5f, 2, p.NewPart(ramps::kFoliage));
        p.Ellipse(16 + v * 0.5f, 11, 3.5f, 2, p.NewPart(ramps::kFoliage));
        p.Ellipse(12, 6 + v * 0.5f, 2.5f + v * 0.4f, 2.5f, colour);
        break;
    case kBlade:
        p.Line(6, 18, 18 - v, 5 + v, 2.5f + (variant == 2 ? 1.f : 0.f), metal);
        p.Line(4, 14, 10, 20, 2, colour);
        p.Line(3, 21, 6, 18, 2, wood);
        break;
    case kAxe:
        p.Line(6, 20, 16, 5, 1.8f, wood);
        p.Line(5, 21, 8, 16, 2.5f, colour); // the grip
        p.Polygon({13, 4, 20 + v, 5, 21, 12 + v, 16, 10}, metal);
        p.Ellipse(15, 7, 1.5f, 1.5f, colour);
        break;
    case kSpear:
        p.Line(4, 20, 16, 8, 1.4f, wood);
        p.Polygon({15, 6, 20, 3, 18 - v, 9}, metal);
        p.Line(14, 10, 12, 8, 2, colour);
        p.Line(4, 20, 7, 17, 2.2f, colour);
        break;
    case kStaff:
        p.Line(6, 21, 15, 8, 1.8f, wood);
        p.Ellipse(16.5f, 6.5f, 3 + v * 0.5f, 3 + v * 0.5f, colour);
        break;
    case kGuard:
        p.Polygon({4, 4, 20, 4, 20, 12, 12, 21, 4, 12}, variant == 1 ? colour : metal);
        p.Polygon({9, 8, 15, 8, 15, 12, 12, 16, 9, 12}, variant == 1 ? metal : colour);
        break;
    case kCharm:
        p.Line(7, 3, 12, 10, 1, wood);
        p.Line(17, 3, 12, 10, 1, wood);
        p.Polygon({12, 9, 17 + v, 14, 12, 20, 7 - v, 14}, colour);
        break;
    case kRing:
        p.Ellipse(12, 14, 7, 6, p.NewPart(ramps::kClothGold));
        p.EraseEllipse(12, 14.5f, 4, 3.5f);
        p.Ellipse(12, 7, 2.5f + v * 0.3f, 2.5f, colour);
        break;
    case kTool:
        p.Line(5, 20, 15, 10, 1.8f, wood);
        p.Line(4, 21, 8, 17, 2.5f, colour); // the grip
        p.Line(11 - v, 5, 20, 14 + v, 3, metal);
        p.Ellipse(15.5f, 9.5f, 1.5f, 1.5f, colour);
        break;
    case kGem:
        p.Polygon({7, 9, 10, 5, 14, 5, 17, 9, 12, 19}, colour);
        p.DotLine(8, 9, 16, 9, tint.light);
        p.Dot(11, 7, kBone);
        break;
    case kGoods:
        if (variant == 0)
            p.Rect(5, 8, 18, 19, wood), p.Rect(5, 12, 18, 13, colour);
        else
            p.Ellipse(12, 14, 7, 6, p.NewPart(ramps::kClothBrown)), p.Rect(10, 5, 13, 8, colour);
        break;
    case kRelic:
        if (variant == 2)
            p.Polygon({5, 16, 5, 7, 9, 11, 12, 5, 15, 11, 19, 7, 19, 16}, p.NewPart(ramps::kClothGold));
        else
            p.Polygon({7, 4, 17, 4, 14, 12, 13, 16, 17, 20, 7, 20, 11, 16, 10, 12}, p.NewPart(ramps::kClothGold));
        p.Ellipse(12, 9, 1.8f, 1.8f, colour);
        break;
    case kPotion:
        p.Rect(10, 3, 13, 7, p.NewPart(ramps::kClothBrown));
        p.Ellipse(11.5f, 14, 6, 6.5f, p.NewPart(ramps::kWater));
        p.Ellipse(11.5f, 15.5f, 5, 4.5f, colour);
        break;
    default: // nothing: an empty dashed ring
        for (int i = 0; i < 12; i += 2)
        {
            const float a = float(i) * 0.5236f;
            p.Dot(int32_t(12 + std::sin(a) * 7), int32_t(12 - std::cos(a) * 7), kStone);
        }
        break;
    }
    return p.Render(true);
}

// The item table's workshop rows (1100 + 4 x category + level, levels 1 to
// 4, so 1101 to 1120; 1100 is the first category with none built) are the
// workshops themselves: a gathering bench's basket, a forge's anvil and
// flame, a workbench with its hammer, a refinery's flask, the gate's arch;
// the level in gold edges.
constexpr int32_t kFirstWorkshopKind = 1100, kLastWorkshopKind = 1120;

Sprite8 WorkshopIcon(int32_t category, int32_t level)
{
    Painter p(24, 24);
    const int metal = p.NewPart(ramps::kMetal);
    const int wood = p.NewPart(ramps::kWood);
    switch (category)
    {
    case 0: // gathering bench: a basket of a leaf and an ore
        p.Ellipse(9, 9, 4, 3, p.NewPart(ramps::kFoliage));
        p.Ellipse(15, 10, 3.5f, 3, p.NewPart(ramps::kStoneRamp));
        p.Polygon({3, 11, 21, 11, 18, 20, 6, 20}, wood);
        p.DotLine(5, 14, 19, 14, kTan);
        break;
    case 1: // forge: an anvil under a flame
        p.Polygon({12, 2, 16, 8, 12, 11, 8, 8}, p.NewPart(ramps::kFire));
        p.Polygon({3, 12, 21, 12, 17, 15, 7, 15}, metal);
        p.Rect(9, 15, 15, 18, metal);
        p.Rect(6, 19, 18, 20, metal);
        break;
    case 2: // workbench: a table with a hammer on it
        p.Rect(3, 11, 20, 13, wood);
        p.Rect(4, 14, 5, 20, wood), p.Rect(18, 14, 19, 20, wood);
        p.Line(8, 9, 16, 4, 1.5f, wood);
        p.Rect(14, 2, 18, 5, metal);
        break;
    case 3: // refinery: a round flask with its neck, over a flame
        p.Rect(10, 2, 13, 8, p.NewPart(ramps::kClothGrey));
        p.Ellipse(11.5f, 13, 6.5f, 5.5f, p.NewPart(ramps::kWater));
        p.Ellipse(11.5f, 14.5f, 4.5f, 3, p.NewPart(ramps::kClothPlum));
        p.Polygon({9, 19, 14, 19, 11.5f, 22}, p.NewPart(ramps::kFire));
        break;
    default: // the gate: a stone arch with a dark way through
        p.Rect(3, 8, 20, 21, p.NewPart(ramps::kStoneRamp));
        p.Ellipse(11.5f, 8, 8.5f, 6, p.NewPart(ramps::kStoneRamp));
        p.Rect(8, 11, 15, 21, p.NewPart(Ramp{kInk, kNavy, kNavy}));
        p.Ellipse(11.5f, 11, 3.5f, 3, p.NewPart(Ramp{kInk, kNavy, kNavy}));
        break;
    }
    Sprite8 out = p.Render(true);
    // The level in gold edges: a built workshop stands on a gold line,
    // level II adds a line above; the two ends a level-II workshop may take
    // add one down a side, III its left and IV its right.
    for (int32_t i = 0; i < 24; ++i)
    {
        if (level >= 1)
            out.Set(i, 23, kGold);
        if (level >= 2)
            out.Set(i, 0, kGold);
        if (level == 3)
            out.Set(0, i, kGold);
        if (level == 4)
            out.Set(23, i, kGold);
    }
    return out;
}

Sprite8 ItemIcon(int32_t kind)
{
    if (kind == kFirstWorkshopKind)
        return WorkshopIcon(0, 0);
    if (kind > kFirstWorkshopKind && kind <= kLastWorkshopKind)
        return WorkshopIcon((kind - kFirstWorkshopKind - 1) / 4, (kind - kFirstWorkshopKind - 1) % 4 + 1);
    const int32_t group = ItemGroup(kind);
    const Ramp tint = group == kGem ? KindRamp(1 + kind % 6) : kTints[kind % kTintCount];
    Sprite8 out = GroupShape(group, tint, (kind / kTintCount) % 3);
    // A tier numeral in the lower right corner: the last digit of the id.
    if (group != kNothing)
        DrawDigits(out, 19, 17, kind % 10, kBone);
    return out;
}

// A technique icon, drawn by the band of the action table its id falls in:
// weapon techniques (below 101) a blade's arc, skills (101-199) a guard's
// shape, passive traits (200-400) sparks, abilities (401-500) an element's
// drop, support ids (501 on) a mending cross. Its frame takes one of the six
// element colours by id, its sign one of four forms by id / 6, and gold pips
// count id / 56, so neighbouring ids differ.
Sprite8 SkillIcon(int32_t id)
{
    const int band = id < 101 ? 0 : id < 200 ? 1 : id < 401 ? 2 : id < 501 ? 3 : 4;
    const int form = (id / 6) % 4;
    Painter p(24, 24);
    p.Rect(1, 1, 22, 22, p.NewPart(KindRamp(1 + id % 6)));
    p.Rect(4, 4, 19, 19, p.NewPart(Ramp{kInk, kNavy, kNavy}));
    const int sign = p.NewPart(Ramp{kStone, kBone, kBone});
    const float f = float(form);
    switch (band)
    {
    case 0: // a blade's arc: a crescent swept from the lower left, and the blade
        p.Ellipse(12, 12, 7, 7, sign);
        p.EraseEllipse(14 + f, 10 - f * 0.5f, 6, 6);
        p.Line(7, 17, 11 + f, 13 - f, 1.5f, sign);
        break;
    case 1: // a guard: a shield, its boss or band by form
        p.Polygon({6, 6, 18, 6, 18, 12, 12, 18, 6, 12}, sign);
        if (form % 2 == 0)
            p.EraseEllipse(12, 10, 1.5f + f * 0.5f, 1.5f + f * 0.5f);
        else
            p.Rect(7, 9 + form, 17, 9 + form, 0);
        break;
    case 2: // sparks: three to six rays about a point
        for (int r = 0; r < 3 + form; ++r)
        {
            const float a = 3.14159265f * (float(r) + 0.5f) / float(3 + form);
            p.Line(12 - 6 * std::cos(a), 12 - 6 * std::sin(a), 12 + 6 * std::cos(a), 12 + 6 * std::sin(a), 1.5f, sign);
        }
        break;
    case 3: // an element's drop, taller with the form
        p.Ellipse(12, 14, 4.5f, 4.5f, sign);
        p.Polygon({8, 13, 12, 5.0f - f * 0.5f, 16, 13}, sign);
        break;
    default: // a mending cross, its arms thinner with the form
        p.Rect(7, 11 - (3 - form) / 2, 16, 12 + (3 - form) / 2, sign);
        p.Rect(11 - (3 - form) / 2, 7, 12 + (3 - form) / 2, 16, sign);
        break;
    }
    Sprite8 out = p.Render(true);
    for (int i = 0; i <= (id / 56) % 10; ++i)
        out.Set(2 + i * 2, 21, kGold);
    return out;
}

Sprite8 ActionIcon(int32_t id, int32_t kind)
{
    Painter p(24, 24);
    p.Ellipse(12, 12, 10.5f, 10.5f, p.NewPart(kind ? KindRamp(kind) : ramps::kClothGrey));
    p.Ellipse(12, 12, 8, 8, p.NewPart(Ramp{kNavy, kNavy, kPlum}));
    const int sign = p.NewPart(Ramp{kStone, kBone, kBone});
    switch (id % 8)
    {
    case 0:
        p.Line(7, 17, 17, 7, 2, sign);
        break;
    case 1:
        p.Line(6, 12, 17, 12, 2, sign), p.Polygon({15, 8, 19, 12, 15, 16}, sign);
        break;
    case 2:
        p.Rect(8, 6, 15, 10, sign), p.Rect(11, 10, 12, 18, sign);
        break;
    case 3:
        p.Polygon({13, 4, 8, 13, 12, 13, 10, 20, 16, 10, 12, 10}, sign);
        break;
    case 4:
        p.Polygon({7, 7, 17, 7, 17, 12, 12, 18, 7, 12}, sign);
        break;
    case 5:
        p.Rect(10, 6, 13, 17, sign), p.Rect(6, 10, 17, 13, sign);
        break;
    case 6:
        p.Line(6, 18, 17, 7, 1.2f, sign), p.Polygon({14, 6, 18, 6, 18, 10}, sign);
        break;
    default:
        p.Ellipse(12, 12, 5, 5, sign), p.EraseEllipse(13, 11, 2.5f, 2.5f);
        break;
    }
    Sprite8 out = p.Render(true);
    for (int i = 0; i <= (id / 8) % 5; ++i)
        out.Set(3 + i * 2, 21, kGold);
    return out;
}

Sprite8 Badge(int32_t id)
{
    static const Ramp rs[7] = {ramps::kClothGold, ramps::kClothGrey,  ramps::kClothBrown, ramps::kClothBlue,
                               ramps::kClothRed,  ramps::kClothGreen, ramps::kClothPlum};
    const int group = (id / 20) % 7;
    Painter p(32, 32);
    const int ribbon = p.NewPart(rs[(group + 3) % 7]);
    p.Polygon({9, 18, 14, 18, 12, 30, 9, 27}, ribbon);
    p.Polygon({18, 18, 23, 18, 23, 27, 20, 30}, ribbon);
    const int face = p.NewPart(rs[group]);
    switch (group)
    {
    case 0:
        p.Ellipse(16, 14, 11, 11, face);
        break;
    case 1:
        p.Polygon({5, 3, 27, 3, 27, 15, 16, 26, 5, 15}, face);
        break;
    case 2:
        p.Polygon({16, 2, 19, 10, 28, 10, 21, 16, 24, 25, 16, 20, 8, 25, 11, 16, 4, 10, 13, 10}, face);
        break;
    case 3:
        p.Polygon({16, 2, 27, 8, 27, 20, 16, 26, 5, 20, 5, 8}, face);
        break;
    case 4:
        p.Polygon({16, 1, 28, 14, 16, 27, 4, 14}, face);
        break;
    case 5:
        p.Rect(5, 4, 26, 23, face);
        break;
    default:
        p.Polygon({6, 3, 26, 3, 23, 14, 16, 19, 9, 14}, face), p.Rect(13, 19, 18, 23, face);
        break;
    }
    p.Ellipse(16, 14, 7, 7, p.NewPart(Ramp{rs[group].shade, rs[group].shade, rs[group].base}));
    Sprite8 out = p.Render(true);
    DrawDigits(out, 16 - DigitsWidth(id) / 2, 12, id, kBone);
    return out;
}

Sprite8 StatusIcon(int32_t id)
{
    static const Ramp rs[5] = {ramps::kClothRed, ramps::kClothGreen, ramps::kClothBlue, ramps::kClothGold,
                               ramps::kClothPlum};
    const Ramp r = rs[id / 7 % 5];
    Painter p(16, 16);
    const int a = p.NewPart(r);
    switch (id % 7)
    {
    case 0:
        p.Polygon({8, 1, 13, 9, 8, 14, 3, 9}, a);
        break; // drop
    case 1:
        p.Polygon({8, 1, 13, 8, 11, 14, 5, 14, 3, 8, 6, 6}, a);
        break; // flame
    case 2:
        p.Polygon({8, 2, 14, 8, 10, 8, 10, 14, 6, 14, 6, 8, 2, 8}, a);
        break; // up
    case 3:
        p.Polygon({6, 2, 10, 2, 10, 8, 14, 8, 8, 14, 2, 8, 6, 8}, a);
        break; // down
    case 4:
        p.Ellipse(8, 7, 5, 5, a), p.Rect(6, 11, 10, 13, a);
        break; // skull-like head
    case 5:
        p.Ellipse(8, 8, 6, 6, a), p.EraseEllipse(9, 7, 3, 3);
        break; // crescent
    default:
        p.Polygon({8, 1, 10, 6, 15, 8, 10, 10, 8, 15, 6, 10, 1, 8, 6, 6}, a);
        break; // star
    }
    Sprite8 out = p.Render(true);
    for (int i = 0; i <= id / 7 / 5; ++i)
        out.Set(1 + i * 2, 14, kBone);
    return out;
}
} // namespace

void SetItemNames(const std::vector<std::string>& englishNames)
{
    gGroups.assign(englishNames.size(), kGoods);
    for (size_t i = 0; i < englishNames.size(); ++i)
    {
        const std::string& n = englishNames[i];
        const size_t space = n.find_last_of(' ');
        const std::string last = space == std::string::npos ? n : n.substr(space + 1);
        for (int g = 0; g < kGroupCount; ++g)
            if (last == kGroupNames[g])
                gGroups[i] = g;
    }
}

int32_t ItemGroup(int32_t kind)
{
    if (kind >= 0 && size_t(kind) < gGroups.size())
        return gGroups[size_t(kind)];
    // Our own ranges, as the item table lays the kinds out.
    static const int32_t ends[][2] = {{0, kNothing}, {59, kOre},    {119, kHerb},   {299, kBlade}, {419, kAxe},
                                      {539, kSpear}, {659, kStaff}, {799, kGuard},  {849, kCharm}, {899, kRing},
                                      {949, kTool},  {999, kGem},   {1059, kGoods}, {1129, kRelic}};
    for (const auto& e : ends)
        if (kind <= e[0])
            return e[1];
    return kPotion;
}

const char* ItemGroupName(int32_t group)
{
    return group >= 0 && group < kGroupCount ? kGroupNames[group] : "";
}

std::vector<SheetContent> MakeIconSheets()
{
    SheetContent icons{"icons", {}};
    for (int32_t kind = 0; kind < kItemKinds; ++kind)
        icons.frames.push_back(Frame{"item/" + std::to_string(kind), ItemIcon(kind)});
    SheetContent actions{"actions", {}};
    for (int32_t id = 0; id < 40; ++id)
        for (int32_t kind = 0; kind <= 6; ++kind)
            actions.frames.push_back(
                Frame{"action/" + std::to_string(id) + "/" + std::to_string(kind), ActionIcon(id, kind)});
    for (int32_t id = 0; id < 35; ++id)
        actions.frames.push_back(Frame{"status/" + std::to_string(id), StatusIcon(id)});
    actions.frames.push_back(Frame{"status/none", []
                                   {
                                       Painter p(16, 16);
                                       p.Ellipse(8, 8, 5.5f, 5.5f, p.NewPart(ramps::kClothGrey));
                                       p.EraseEllipse(8, 8, 3.5f, 3.5f);
                                       return p.Render(true);
                                   }()});
    // The list tabs' icons: each group's silhouette, untinted.
    for (int32_t g = 0; g < kGroupCount; ++g)
        icons.frames.push_back(Frame{"group/" + std::to_string(g), GroupShape(g, ramps::kClothGrey, 0)});
    SheetContent skills{"skills", {}};
    for (int32_t id = 0; id < 600; ++id)
        skills.frames.push_back(Frame{"skill/" + std::to_string(id), SkillIcon(id)});
    SheetContent badges{"badges", {}};
    for (int32_t id = 0; id < 131; ++id)
        badges.frames.push_back(Frame{"badge/" + std::to_string(id), Badge(id)});
    return {icons, actions, skills, badges};
}
} // namespace artgen

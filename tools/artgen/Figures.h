#pragma once
// The parametric figure: a body plan, head, hair, clothes, held item, colours
// and size, posed once per frame of every named motion. Figures are 24 x 32
// pixels with the pivot at the middle of the feet; portraits are 48 x 48
// pictures of the same recipe drawn at twice the size.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/Canvas.h"

namespace artgen
{
constexpr int32_t kFigureWidth = 24, kFigureHeight = 32, kPortraitSize = 48;

enum class BodyPlan
{
    Person,
    Lead,   // a player character: a person with a scarf and a larger head
    Animal, // a companion animal on four legs
    Blob,   // the five creature plans of the visitors
    Sprout,
    Bird,
    Golem,
    Wisp,
};
enum class HairStyle
{
    Short,
    Long,
    Spiky,
    Bun,
    Bald,
    Hood,
};
enum class Held
{
    None,
    Sword,
    Staff,
    Hammer,
    Axe,
    Spear,
    Wand,
};

struct FigureRecipe
{
    BodyPlan plan = BodyPlan::Person;
    HairStyle hair = HairStyle::Short;
    Ramp skin = ramps::kSkinLight;
    Ramp hairColour = ramps::kHairBrown;
    Ramp cloth = ramps::kClothBlue;   // shirt, robe, body of a creature
    Ramp cloth2 = ramps::kClothBrown; // trousers, belt, a creature's second colour
    Held held = Held::None;
    bool robe = false;
    bool hat = false;
    bool shield = false;
    int32_t headRadius = 5; // 5 or 6
    int32_t legLength = 6;  // 5 to 7: the figure's height
    uint64_t seed = 0;
};

// The recipe of a character kind (0-163): 0 and 1 the player characters,
// 2-59 the members, 60-62 the companion animals, 63-99 the story cast,
// 100-163 the visitors' creatures (the five plans in turn).
FigureRecipe RecipeForKind(int32_t kind);

struct MotionInfo
{
    const char* name;
    int32_t frames;
};
// The 27 named motions, in the effect table's order (STYLE.md lists them).
const std::vector<MotionInfo>& FigureMotions();
int32_t FindMotion(const std::string& name); // -1 when unknown

// One frame (24 x 32, palette indices).
Sprite8 DrawFigure(const FigureRecipe& recipe, int32_t motion, int32_t frame);
// The 48 x 48 portrait (head and shoulders).
Sprite8 DrawPortrait(const FigureRecipe& recipe);
} // namespace artgen

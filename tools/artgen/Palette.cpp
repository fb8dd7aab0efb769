/*
 * Holds the fixed colour table, looks up names and ramps for it, and hashes names into repeatable
 * seeds. The lookups hand out pointers to static data, which callers must not free. Nothing here
 * changes after it is initialised.
 */
#include "tools/artgen/Palette.h"

namespace artgen
{
// A colour's position is its index, so reordering rows would recolour the art and must be matched
// in PaletteName.
const Colour kPalette[kPaletteSize] = {
    {26, 22, 36},    // ink
    {74, 48, 82},    // plum
    {148, 58, 60},   // brick
    {222, 122, 64},  // ember
    {246, 214, 170}, // sand
    {204, 146, 104}, // tan
    {114, 76, 54},   // bark
    {236, 196, 76},  // gold
    {40, 92, 64},    // pine
    {84, 150, 72},   // leaf
    {170, 212, 96},  // lime
    {40, 66, 126},   // navy
    {78, 142, 206},  // sky
    {168, 222, 236}, // ice
    {128, 128, 144}, // stone
    {244, 242, 228}, // bone
};

// An index outside the table gives an empty string, never null.
const char* PaletteName(int index)
{
    static const char* const names[kPaletteSize] = {"ink",  "plum", "brick", "ember", "sand", "tan", "bark",  "gold",
                                                    "pine", "leaf", "lime",  "navy",  "sky",  "ice", "stone", "bone"};
    return index >= 0 && index < kPaletteSize ? names[index] : "";
}

const NamedRamp* NamedRamps(int& count)
{
    static const NamedRamp list[] = {
        {"skin (light)", ramps::kSkinLight},
        {"skin (warm)", ramps::kSkinWarm},
        {"skin (deep)", ramps::kSkinDeep},
        {"hair (brown)", ramps::kHairBrown},
        {"hair (black)", ramps::kHairBlack},
        {"hair (gold)", ramps::kHairGold},
        {"hair (red)", ramps::kHairRed},
        {"hair (silver)", ramps::kHairSilver},
        {"cloth (red)", ramps::kClothRed},
        {"cloth (blue)", ramps::kClothBlue},
        {"cloth (green)", ramps::kClothGreen},
        {"cloth (gold)", ramps::kClothGold},
        {"cloth (grey)", ramps::kClothGrey},
        {"cloth (brown)", ramps::kClothBrown},
        {"cloth (plum)", ramps::kClothPlum},
        {"metal", ramps::kMetal},
        {"wood", ramps::kWood},
        {"foliage", ramps::kFoliage},
        {"stone", ramps::kStoneRamp},
        {"water", ramps::kWater},
        {"interface", ramps::kInterface},
        {"fire", ramps::kFire},
    };
    // The count is computed from the list, so a new ramp needs only its own row.
    count = int(sizeof(list) / sizeof(list[0]));
    return list;
}

Ramp KindRamp(int kind)
{
    switch (kind)
    {
    case 1:
        return ramps::kFire;
    case 2:
        return ramps::kWater;
    case 3:
        return ramps::kFoliage;
    case 4:
        return Ramp{kPlum, kBark, kTan};
    case 5:
        return ramps::kHairGold;
    case 6:
        return ramps::kClothPlum;
    // Kind 0, negative kinds and those above 6 all come out grey.
    default:
        return ramps::kClothGrey;
    }
}

// Changing any step alters every seed, including the serial numbers of encoded sound streams.
uint64_t SeedOf(const std::string& family, uint64_t a, uint64_t b)
{
    // FNV-1a over the name, then the numbers folded in.
    uint64_t h = 0xcbf29ce484222325ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended, and the product
    // wraps modulo 2^64.
    for (unsigned char c : family)
        h = (h ^ c) * 0x100000001b3ull;
    h = (h ^ (a + 0x51ull)) * 0x100000001b3ull;
    h = (h ^ (b + 0x7Full)) * 0x100000001b3ull;
    return h;
}
} // namespace artgen

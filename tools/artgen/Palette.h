#pragma once
// The game's one palette: sixteen colours of our own, and the three-tone ramps
// (shadow, base, light) that every material is shaded with. Light falls from
// the upper left; a one-pixel ink outline closes every sprite. STYLE.md shows
// the swatches and the rules.
#include <cstdint>
#include <string>

namespace artgen
{
constexpr int kPaletteSize = 16;
// A cell of an indexed picture that shows nothing.
constexpr uint8_t kClear = 255;

enum PaletteIndex : uint8_t
{
    kInk = 0,
    kPlum = 1,
    kBrick = 2,
    kEmber = 3,
    kSand = 4,
    kTan = 5,
    kBark = 6,
    kGold = 7,
    kPine = 8,
    kLeaf = 9,
    kLime = 10,
    kNavy = 11,
    kSky = 12,
    kIce = 13,
    kStone = 14,
    kBone = 15,
};

struct Colour
{
    uint8_t r, g, b;
};
extern const Colour kPalette[kPaletteSize];
const char* PaletteName(int index);

struct Ramp
{
    uint8_t shade, base, light;
};

// The named ramps. Materials share colours: sixteen colours cannot give every
// ramp its own three.
namespace ramps
{
constexpr Ramp kSkinLight{kTan, kSand, kBone};
constexpr Ramp kSkinWarm{kBark, kTan, kSand};
constexpr Ramp kSkinDeep{kPlum, kBark, kTan};
constexpr Ramp kHairBrown{kPlum, kBark, kTan};
constexpr Ramp kHairBlack{kInk, kPlum, kStone};
constexpr Ramp kHairGold{kBark, kGold, kBone};
constexpr Ramp kHairRed{kPlum, kBrick, kEmber};
constexpr Ramp kHairSilver{kStone, kIce, kBone};
constexpr Ramp kClothRed{kPlum, kBrick, kEmber};
constexpr Ramp kClothBlue{kNavy, kSky, kIce};
constexpr Ramp kClothGreen{kPine, kLeaf, kLime};
constexpr Ramp kClothGold{kBark, kGold, kBone};
constexpr Ramp kClothGrey{kPlum, kStone, kBone};
constexpr Ramp kClothBrown{kPlum, kBark, kTan};
constexpr Ramp kClothPlum{kInk, kPlum, kBrick};
constexpr Ramp kMetal{kNavy, kStone, kBone};
constexpr Ramp kWood{kPlum, kBark, kTan};
constexpr Ramp kFoliage{kPine, kLeaf, kLime};
constexpr Ramp kStoneRamp{kPlum, kStone, kBone};
constexpr Ramp kWater{kNavy, kSky, kIce};
constexpr Ramp kInterface{kPlum, kBark, kGold};
constexpr Ramp kFire{kBrick, kEmber, kGold};
constexpr Ramp kShadowFlat{kInk, kInk, kInk};
} // namespace ramps

// The ramps by name, for STYLE.md's table and the contact sheet of swatches.
struct NamedRamp
{
    const char* name;
    Ramp ramp;
};
const NamedRamp* NamedRamps(int& count);

// The six kind colours of the game (kinds 1 to 6, opposite pairs 1-2, 3-4, 5-6).
Ramp KindRamp(int kind);

// A small random source of our own (SplitMix64): the same seed gives the same
// numbers on every machine, which the standard distributions do not promise.
struct Rng
{
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    int Below(int n) { return int(Next() % uint64_t(n)); }
    // lo .. hi inclusive.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
};
// A seed mixed from a family name and numbers, so families never share streams.
uint64_t SeedOf(const std::string& family, uint64_t a = 0, uint64_t b = 0);
} // namespace artgen

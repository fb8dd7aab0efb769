// The art generator's sheets: sizes and pivots the game's scenes expect, no
// empty or flat frame, every pixel in the palette, walk cycles that step and
// come back, neighbouring item icons that differ, packing without overlap,
// and the same bytes from two generations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/textures/images/ImageConversion.h"
#include "tests/support/BuildTreePath.h"
#include "tools/artgen/Figures.h"
#include "tools/artgen/Sheets.h"
#include "tools/datagen/SpriteSheets.h"

namespace
{
using namespace artgen;

// The families, each made once when a test first asks for one of its sheets
// (the generators are pure functions; a test process makes only what it reads).
std::map<std::string, SheetContent>& Made()
{
    static std::map<std::string, SheetContent> sheets;
    return sheets;
}

void MakeFamily(const std::string& family)
{
    static std::set<std::string> done;
    if (!done.insert(family).second)
        return;
    for (const Family& f : Families())
        if (family == f.name)
            for (SheetContent& s : f.make())
                Made()[s.name] = std::move(s);
}

// The family a sheet comes from, by the sheet names of STYLE.md.
std::string FamilyOf(const std::string& sheet)
{
    if (sheet.rfind("figure-", 0) == 0 || sheet == "portraits")
        return "figures";
    if (sheet == "ui")
        return "interface";
    if (sheet == "icons" || sheet == "actions" || sheet == "skills" || sheet == "badges")
        return "icons";
    if (sheet == "enemies" || sheet == "effects")
        return sheet;
    return "places";
}

const std::map<std::string, SheetContent>& AllSheets()
{
    for (const Family& f : Families())
        MakeFamily(f.name);
    return Made();
}

const SheetContent& SheetNamed(const std::string& sheet)
{
    MakeFamily(FamilyOf(sheet));
    static const SheetContent none;
    auto it = Made().find(sheet);
    return it == Made().end() ? none : it->second;
}

const Frame* FindFrame(const std::string& sheet, const std::string& frame)
{
    for (const Frame& f : SheetNamed(sheet).frames)
        if (f.name == frame)
            return &f;
    return nullptr;
}

int32_t Difference(const Sprite8& a, const Sprite8& b)
{
    int32_t n = 0;
    for (size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
        n += a.px[i] != b.px[i];
    return n + int32_t(a.px.size() > b.px.size() ? a.px.size() - b.px.size() : b.px.size() - a.px.size());
}

uint64_t Fnv(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// The roles the game's scenes name: sheet, frame, size and pivot.
struct Role
{
    const char* sheet;
    const char* frame;
    int32_t w, h;
    float pivotX, pivotY;
};
const Role kRoles[] = {
    {"figure-0", "walk_down/0", 24, 32, 0.5f, 1.0f / 32},
    {"figure-1", "idle/1", 24, 32, 0.5f, 1.0f / 32},
    {"figure-61", "walk_left/2", 24, 32, 0.5f, 1.0f / 32},
    {"figure-163", "knocked_out/0", 24, 32, 0.5f, 1.0f / 32},
    {"figure-59", "special/3", 24, 32, 0.5f, 1.0f / 32},
    {"figure-100", "hammer/1", 24, 32, 0.5f, 1.0f / 32},
    {"portraits", "portrait/0", 48, 48, 0.5f, 0.5f},
    {"portraits", "portrait/163", 48, 48, 0.5f, 0.5f},
    {"icons", "item/0", 24, 24, 0.5f, 0.5f},
    {"icons", "item/1129", 24, 24, 0.5f, 0.5f},
    {"actions", "action/39/6", 24, 24, 0.5f, 0.5f},
    {"actions", "status/34", 16, 16, 0.5f, 0.5f},
    {"badges", "badge/0", 32, 32, 0.5f, 0.5f},
    {"badges", "badge/130", 32, 32, 0.5f, 0.5f},
    {"ui", "window/wood", 32, 32, 0.5f, 0.5f},
    {"ui", "button/disabled", 48, 18, 0.5f, 0.5f},
    {"ui", "balloon/tail", 12, 12, 0.5f, 1.0f},
    {"ui", "saving/7", 16, 16, 0.5f, 0.5f},
    {"ui", "icon/pause", 20, 20, 0.5f, 0.5f},
    {"ui", "toggle/mark", 14, 14, 0.5f, 0.5f},
};

TEST(ArtSheets, EveryRoleTheScenesNameExistsWithItsSizeAndPivot)
{
    for (const Role& r : kRoles)
    {
        SCOPED_TRACE(std::string(r.sheet) + ":" + r.frame);
        const Frame* f = FindFrame(r.sheet, r.frame);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->image.w, r.w);
        EXPECT_EQ(f->image.h, r.h);
        EXPECT_FLOAT_EQ(f->pivotX, r.pivotX);
        EXPECT_FLOAT_EQ(f->pivotY, r.pivotY);
    }
}

TEST(ArtSheets, CountsOfEachList)
{
    struct Count
    {
        const char* sheet;
        const char* prefix;
        size_t count;
    };
    // 164 kinds; 27 motions with 52 frames; 1,130 items; 131 badges; 35 statuses and "none"; 40 actions x 7
    // kinds; 600 trait and technique icons; 9 menu icons in 7 looks; 15 item groups; 8 reactions and the
    // closing one; 4 stats; 101 enemies with 6 frames each.
    const Count counts[] = {{"figure-0", "", 52},       {"portraits", "portrait/", 164},
                            {"icons", "item/", 1130},   {"badges", "badge/", 131},
                            {"actions", "status/", 36}, {"actions", "action/", 280},
                            {"ui", "saving/", 8},       {"ui", "button/", 4},
                            {"ui", "menu/", 11}};
    for (const Count& c : counts)
    {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.prefix);
        ASSERT_FALSE(SheetNamed(c.sheet).frames.empty());
        size_t n = 0;
        for (const Frame& f : SheetNamed(c.sheet).frames)
            n += f.name.rfind(c.prefix, 0) == 0;
        EXPECT_EQ(n, c.count);
    }
    size_t figures = 0;
    MakeFamily("figures");
    for (const auto& [name, sheet] : Made())
        figures += name.rfind("figure-", 0) == 0;
    EXPECT_EQ(figures, 164u);
    EXPECT_EQ(FigureMotions().size(), 27u);
}

TEST(ArtSheets, NoFrameIsEmptyOrOneFlatColour)
{
    for (const auto& [name, sheet] : AllSheets())
        for (const Frame& f : sheet.frames)
        {
            std::set<uint8_t> colours(f.image.px.begin(), f.image.px.end());
            colours.erase(kClear);
            // A palette swatch is one colour by design; everything else shows at least two.
            const size_t least = f.name.rfind("palette/", 0) == 0 ? 1 : 2;
            EXPECT_GE(colours.size(), least) << name << ":" << f.name;
            EXPECT_GT(f.image.CountDrawn(), 0) << name << ":" << f.name;
        }
}

// A sliced frame is drawn with its corners as they are and the part
// between its left and right borders stretched across: the panels and bars
// widen far more than they grow tall. A mark there grows with the panel into
// a blot, so each row of that part is one colour along its length.
TEST(ArtSheets, TheWidenedPartOfASlicedFrameHoldsNoMarks)
{
    for (const auto& [name, sheet] : AllSheets())
        for (const Frame& f : sheet.frames)
        {
            const int32_t left = f.border[0], right = f.border[2];
            if (left + f.border[1] + right + f.border[3] == 0)
                continue;
            const Sprite8& im = f.image;
            int marks = 0;
            for (int32_t y = 0; y < im.h; ++y)
                for (int32_t x = left + 1; x < im.w - right; ++x)
                    if (im.Get(x, y) != im.Get(left, y))
                        ++marks;
            EXPECT_EQ(marks, 0) << name << ":" << f.name;
        }
}

TEST(ArtSheets, EveryPixelOfTheWrittenSheetsIsAPaletteColourOrClear)
{
    std::set<uint32_t> palette;
    for (const Colour& c : kPalette)
        palette.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    for (const char* name : {"figure-0", "figure-62", "figure-140", "portraits", "icons", "actions", "badges", "ui"})
    {
        SCOPED_TRACE(name);
        PackedSheet packed;
        std::string error;
        ASSERT_TRUE(PackSheet(SheetNamed(name), packed, error)) << error;
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePicturePNG(ToPicture(packed.image), png));
        // Decoded back from the PNG bytes, as the bundle reads them.
        ImageDecoder* decoder = CreateImageDecoder(png.data(), png.size());
        ASSERT_TRUE(decoder && !decoder->Failed());
        const int32_t w = decoder->GetWidth(), h = decoder->GetHeight();
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        ASSERT_TRUE(decoder->Decode(rgba.data(), w * 4, true, kTexFormatRGBA32));
        DestroyImageDecoder(decoder);
        size_t off = 0, drawn = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            if (rgba[i + 3] == 0)
                continue;
            ++drawn;
            off += rgba[i + 3] != 255 ||
                   !palette.count(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
        }
        EXPECT_GT(drawn, 0u);
        EXPECT_EQ(off, 0u);
    }
}

TEST(ArtSheets, WalkCyclesStepTouchTheGroundAndComeBack)
{
    for (int32_t kind : {0, 1, 5, 33, 60, 61, 70, 100, 101, 102, 103, 104})
        for (const char* walk : {"walk_down", "walk_up", "walk_left", "walk_right"})
        {
            SCOPED_TRACE("figure-" + std::to_string(kind) + " " + walk);
            const std::string sheet = "figure-" + std::to_string(kind);
            const Frame* f[3];
            for (int i = 0; i < 3; ++i)
            {
                f[i] = FindFrame(sheet, std::string(walk) + "/" + std::to_string(i));
                ASSERT_NE(f[i], nullptr);
            }
            // Played 0, 1, 2, 1: every step of the loop changes the picture,
            // and no step jumps much further than the others (the way back
            // from 1 to 0 is as long as the way out).
            const int32_t d01 = Difference(f[0]->image, f[1]->image), d12 = Difference(f[1]->image, f[2]->image),
                          d02 = Difference(f[0]->image, f[2]->image);
            EXPECT_GT(d01, 4);
            EXPECT_GT(d12, 4);
            EXPECT_GT(d02, 4);
            EXPECT_LE(d01, 3 * d12);
            EXPECT_LE(d12, 3 * d01);
            // A walker's feet stay on the ground line (the rows at the pivot)
            // in every frame, except for the wisp, which floats.
            if (kind == 104)
                continue;
            for (const Frame* frame : f)
            {
                int32_t ground = 0;
                for (int32_t x = 0; x < frame->image.w; ++x)
                    ground += frame->image.Get(x, 30) != kClear;
                EXPECT_GT(ground, 0);
            }
        }
}

TEST(ArtSheets, NeighbouringItemIconsDiffer)
{
    for (int32_t k = 0; k + 1 < kItemKinds; ++k)
    {
        const Frame* a = FindFrame("icons", "item/" + std::to_string(k));
        const Frame* b = FindFrame("icons", "item/" + std::to_string(k + 1));
        ASSERT_TRUE(a && b) << k;
        EXPECT_GE(Difference(a->image, b->image), 12) << k;
    }
    for (int32_t id = 0; id + 1 < 600; ++id)
        EXPECT_GE(Difference(FindFrame("skills", "skill/" + std::to_string(id))->image,
                             FindFrame("skills", "skill/" + std::to_string(id + 1))->image),
                  12)
            << "skill " << id;
}

TEST(ArtSheets, PackedFramesLieInsideTheSheetAndNeverOverlap)
{
    for (const char* name : {"icons", "ui", "figure-3"})
    {
        SCOPED_TRACE(name);
        PackedSheet packed;
        std::string error;
        ASSERT_TRUE(PackSheet(SheetNamed(name), packed, error)) << error;
        std::vector<uint8_t> owner(size_t(packed.image.w) * size_t(packed.image.h), 0);
        for (const PackedFrame& f : packed.frames)
        {
            ASSERT_GE(f.x, 0);
            ASSERT_GE(f.y, 0);
            ASSERT_LE(f.x + f.w, packed.image.w);
            ASSERT_LE(f.y + f.h, packed.image.h);
            for (int32_t y = f.y; y < f.y + f.h; ++y)
                for (int32_t x = f.x; x < f.x + f.w; ++x)
                    EXPECT_EQ(owner[size_t(y) * size_t(packed.image.w) + size_t(x)]++, 0) << f.name;
        }
        // A frame's pixels are where its rectangle says (rows counted from the bottom).
        const Frame& first = SheetNamed(name).frames[0];
        const PackedFrame& at = packed.frames[0];
        const int32_t top = packed.image.h - at.y - at.h;
        for (int32_t y = 0; y < first.image.h; ++y)
            for (int32_t x = 0; x < first.image.w; ++x)
                ASSERT_EQ(packed.image.Get(at.x + x, top + y), first.image.Get(x, y));
    }
}

TEST(ArtSheets, ABadSheetIsRefusedWithItsName)
{
    PackedSheet packed;
    std::string error;
    EXPECT_FALSE(PackSheet(SheetContent{"empty", {}}, packed, error));
    EXPECT_NE(error.find("\"empty\""), std::string::npos);
    EXPECT_FALSE(PackSheet(SheetContent{"huge", {Frame{"big", Sprite8(5000, 4)}}}, packed, error));
    EXPECT_NE(error.find("\"huge\""), std::string::npos);
    EXPECT_FALSE(PackSheet(SheetContent{"flat", {Frame{"none", Sprite8(0, 4)}}}, packed, error));
    EXPECT_NE(error.find("\"none\""), std::string::npos);
}

// An enemy's idle frame reduced to 8 x 8 cells of premultiplied colour over
// the largest enemy's 64 x 64 square, standing at its bottom middle, so that
// size, outline and colour all count.
std::vector<float> Downscaled(const Sprite8& s)
{
    std::vector<float> cells(8 * 8 * 3, 0.f);
    const int32_t ox = (64 - s.w) / 2, oy = 64 - s.h;
    for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x)
            if (uint8_t c = s.Get(x, y); c != kClear)
            {
                float* cell = &cells[size_t(((oy + y) / 8) * 8 + (ox + x) / 8) * 3];
                cell[0] += float(kPalette[c].r) / (255.f * 64.f);
                cell[1] += float(kPalette[c].g) / (255.f * 64.f);
                cell[2] += float(kPalette[c].b) / (255.f * 64.f);
            }
    return cells;
}

TEST(ArtSheets, NoTwoEnemiesLookAlike)
{
    std::vector<std::vector<float>> small;
    for (int id = 0; id <= 100; ++id)
    {
        const Frame* f = FindFrame("enemies", "enemy/" + std::to_string(id) + "/idle/0");
        ASSERT_NE(f, nullptr) << id;
        small.push_back(Downscaled(f->image));
    }
    // The mean difference per covered cell and channel.
    auto distance = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        // Over the cells either enemy covers, so a small enemy's few cells
        // are not drowned in the empty ones.
        float d = 0;
        int cells = 0;
        for (size_t i = 0; i < a.size(); i += 3)
        {
            if (a[i] + a[i + 1] + a[i + 2] + b[i] + b[i + 1] + b[i + 2] == 0)
                continue;
            ++cells;
            for (size_t c = 0; c < 3; ++c)
                d += std::fabs(a[i + c] - b[i + c]);
        }
        return d / float(3 * std::max(cells, 1));
    };
    constexpr float kAlike = 0.03f;
    // The measure calls a near copy alike: an enemy moved by one pixel.
    for (int id : {0, 40, 99})
    {
        const Sprite8& image = FindFrame("enemies", "enemy/" + std::to_string(id) + "/idle/0")->image;
        Sprite8 moved(image.w, image.h);
        moved.Stamp(image, 1, 0);
        EXPECT_LT(distance(Downscaled(image), Downscaled(moved)), kAlike) << id;
    }
    float least = 1e9f;
    std::pair<int, int> closest;
    for (size_t a = 0; a < small.size(); ++a)
        for (size_t b = a + 1; b < small.size(); ++b)
        {
            const float d = distance(small[a], small[b]);
            if (d < least)
                least = d, closest = {int(a), int(b)};
        }
    EXPECT_GT(least, kAlike) << "enemies " << closest.first << " and " << closest.second;
}

// How much the picture changes over four columns (the dither repeats every
// four, so only what is drawn counts) at its steepest place inside, against
// the same across the seam when it is laid beside itself: the last four
// columns to the first four.
std::pair<float, float> ColumnJumps(const Sprite8& s)
{
    auto jump = [&](int32_t a, int32_t b)
    {
        int32_t n = 0;
        for (int32_t y = 0; y < s.h; ++y)
            n += s.Get(a, y) != s.Get(b, y);
        return float(n);
    };
    // Averaged over four neighbouring places; inside, the steepest place.
    std::vector<float> steps;
    for (int32_t x = 0; x + 4 < s.w; ++x)
        steps.push_back(jump(x, x + 4));
    float inside = 0, seam = 0;
    for (size_t x = 0; x + 4 <= steps.size(); ++x)
        inside = std::max(inside, (steps[x] + steps[x + 1] + steps[x + 2] + steps[x + 3]) / 4.f);
    for (int32_t i = 0; i < 4; ++i)
        seam += jump(s.w - 4 + i, i);
    return {inside, seam / 4.f};
}

Sprite8 Transposed(const Sprite8& s)
{
    Sprite8 t(s.h, s.w);
    for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x)
            t.Set(y, x, s.Get(x, y));
    return t;
}

TEST(ArtSheets, BackgroundTilesAndHorizonsTileSeamlessly)
{
    std::vector<std::pair<std::string, Sprite8>> strips;
    for (int area = 0; area < 8; ++area)
    {
        for (int look = 0; look < 3; ++look)
        {
            const std::string name = "tile/" + std::to_string(area) + "/" + std::to_string(look);
            ASSERT_NE(FindFrame("battle", name), nullptr) << name;
            strips.emplace_back(name, FindFrame("battle", name)->image);
        }
        const std::string horizon = "horizon/" + std::to_string(area);
        ASSERT_NE(FindFrame("battle", horizon), nullptr) << horizon;
        strips.emplace_back(horizon, FindFrame("battle", horizon)->image);
    }
    // The field's ground repeats both ways.
    for (const char* ground : {"ground/grass", "ground/path", "ground/flowers"})
    {
        strips.emplace_back(ground, FindFrame("field", ground)->image);
        strips.emplace_back(std::string(ground) + " (rows)", Transposed(FindFrame("field", ground)->image));
    }
    for (const auto& [name, image] : strips)
    {
        const auto [inside, seam] = ColumnJumps(image);
        // The seam is no harder a step than the picture takes inside.
        EXPECT_LE(seam, inside) << name;
    }
    // A tile cut off in the middle of its pattern would show: the check sees it.
    Sprite8 cut = FindFrame("battle", "tile/0/0")->image;
    Sprite8 half(cut.w / 2 + 4, cut.h);
    half.Stamp(cut, 0, 0);
    EXPECT_GT(ColumnJumps(half).second, ColumnJumps(half).first);
}

// A lane lays an area's tiles side by side, each look drawn at random, and
// shows their lower half (the hills and the ground; the sky above is out of
// the lane): there any two looks of an area join as a tile joins itself.
TEST(ArtSheets, AnyTwoLooksOfAnAreaJoinWhereTheLanesShowThem)
{
    // The step from the last four columns of l's lower half to the first
    // four of r's, as ColumnJumps takes it at a tile's own seam.
    const auto join = [](const Sprite8& l, const Sprite8& r)
    {
        float seam = 0;
        for (int32_t i = 0; i < 4; ++i)
        {
            int32_t n = 0;
            for (int32_t y = l.h / 2; y < l.h; ++y)
                n += l.Get(l.w - 4 + i, y) != r.Get(i, y);
            seam += float(n) / 4.f;
        }
        return seam;
    };
    const auto lowerHalf = [](const Sprite8& s)
    {
        Sprite8 lower(s.w, s.h / 2);
        for (int32_t y = 0; y < lower.h; ++y)
            for (int32_t x = 0; x < lower.w; ++x)
                lower.Set(x, y, s.Get(x, y + s.h / 2));
        return lower;
    };
    for (int area = 0; area < 8; ++area)
        for (int left = 0; left < 3; ++left)
            for (int right = 0; right < 3; ++right)
            {
                const std::string a = "tile/" + std::to_string(area) + "/" + std::to_string(left);
                const std::string b = "tile/" + std::to_string(area) + "/" + std::to_string(right);
                ASSERT_NE(FindFrame("battle", a), nullptr) << a;
                ASSERT_NE(FindFrame("battle", b), nullptr) << b;
                const Sprite8& l = FindFrame("battle", a)->image;
                const Sprite8& r = FindFrame("battle", b)->image;
                // No harder a step than either picture takes inside or where it joins itself.
                const float inside = std::max(
                    {ColumnJumps(lowerHalf(l)).first, ColumnJumps(lowerHalf(r)).first, join(l, l), join(r, r)});
                EXPECT_LE(join(l, r), inside) << a << " beside " << b;
            }
}

TEST(ArtSheets, EachTitleBackdropHasItsOwnDominantColour)
{
    std::set<int> dominant;
    for (int chapter = 0; chapter < 4; ++chapter)
    {
        const Frame* f = FindFrame("title", "title/" + std::to_string(chapter));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->image.w, 480);
        EXPECT_EQ(f->image.h, 320);
        int counts[kPaletteSize] = {};
        for (uint8_t c : f->image.px)
            if (c < kPaletteSize)
                ++counts[c];
        const int top = int(std::max_element(counts, counts + kPaletteSize) - counts);
        // The dominant colour covers at least a quarter of the picture.
        EXPECT_GT(counts[top] * 4, 480 * 320) << chapter;
        dominant.insert(top);
    }
    EXPECT_EQ(dominant.size(), 4u);
}

TEST(ArtSheets, WorkshopsGrowWithTheirLevelAndGatheringPointsWearDown)
{
    for (int category = 0; category <= 5; ++category)
    {
        int32_t lastSize = 0, lastDrawn = 0;
        for (int level = 1; level <= (category == 5 ? 5 : 4); ++level)
        {
            const std::string name = "workshop/" + std::to_string(category) + "/" + std::to_string(level);
            const Frame* f = FindFrame("field", name);
            ASSERT_NE(f, nullptr) << name;
            EXPECT_GE(f->image.w, 64) << name;
            EXPECT_LE(f->image.w, 96) << name;
            EXPECT_GT(f->image.w, lastSize) << name;
            EXPECT_GT(f->image.CountDrawn(), lastDrawn) << name;
            lastSize = f->image.w, lastDrawn = f->image.CountDrawn();
        }
    }
    for (int k = 0; k < 24; ++k)
    {
        int32_t last = 1 << 30;
        for (int stage = 0; stage < 4; ++stage)
        {
            const std::string name = "gather/" + std::to_string(k) + "/" + std::to_string(stage);
            const Frame* f = FindFrame("battle", name);
            ASSERT_NE(f, nullptr) << name;
            EXPECT_LT(f->image.CountDrawn(), last) << name;
            last = f->image.CountDrawn();
        }
    }
}

TEST(ArtSheets, FlipbooksMoveFromFrameToFrame)
{
    struct Book
    {
        const char* sheet;
        std::string prefix;
        int frames;
    };
    std::vector<Book> books;
    for (int id = 0; id < 68; ++id)
        books.push_back({"effects", "fx/" + std::to_string(id) + "/", 6});
    for (const char* name : {"sparkle", "dust", "coin", "puff", "star", "hammer_sparks", "swirl", "glint"})
        books.push_back({"effects", std::string("field/") + name + "/", 4});
    books.push_back({"effects", "field/levelup/", 6});
    books.push_back({"ui", "saving/", 8});
    for (int id = 0; id < 33; ++id)
        books.push_back({"battle", "hazard/" + std::to_string(id) + "/", 2});
    for (const Book& b : books)
        for (int f = 0; f + 1 < b.frames; ++f)
        {
            const Frame* x = FindFrame(b.sheet, b.prefix + std::to_string(f));
            const Frame* y = FindFrame(b.sheet, b.prefix + std::to_string(f + 1));
            ASSERT_TRUE(x && y) << b.prefix << f;
            EXPECT_GT(Difference(x->image, y->image), 0) << b.prefix << f;
        }
    EXPECT_EQ(FindFrame("effects", "fx/68/0"), nullptr);
    EXPECT_EQ(FindFrame("battle", "hazard/33/0"), nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(FindFrame("loading", "loading/" + std::to_string(i)), nullptr) << i;
    EXPECT_NE(FindFrame("startup", "startup"), nullptr);
    EXPECT_NE(FindFrame("newgame", "newgame"), nullptr);
}

// Every sheet's frame list written to a folder, as the build writes them.
std::string WriteFrameLists()
{
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-art-lists-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return std::string();
        for (const auto& [name, content] : AllSheets())
        {
            PackedSheet packed;
            std::string error;
            if (!PackSheet(content, packed, error) || !WriteFile(pattern + "/" + name + ".json", SheetJson(packed)))
                return std::string();
        }
        return pattern;
    }
}

TEST(ArtSheets, EverySheetFrameTheGameDescriptionsNameExists)
{
    const std::string dir = WriteFrameLists();
    ASSERT_FALSE(dir.empty());
    setenv("ORVEX_ART_DIR", dir.c_str(), 1);
    // The references the game's scenes are written with (STYLE.md), then
    // every description and scene file under data/: a sheet asset, a frame
    // pattern or a single frame that no sheet has fails here.
    std::vector<std::pair<std::string, std::string>> texts = {{"roles", R"({"assets": [
        {"sheet": "figure-0"}, {"sheet": "portraits"}, {"sheet": "ui", "frames": ["window/", "button/"]}],
      "lists": [{"sheetFrames": "icons:item/{0-1129}"}, {"sheetFrames": "badges:badge/{0-130}"},
                {"sheetFrames": "actions:status/{0-34}"}, {"sheetFrames": "enemies:enemy/{0-100}/idle/0"},
                {"sheetFrames": "battle:tile/{0-7}/0"}, {"sheetFrames": "title:title/{0-3}"},
                {"sheetFrames": "loading:loading/{0-5}"}, {"sheetFrames": "field:workshop/5/{1-5}"},
                {"sheetFrames": "effects:fx/{0-67}/5"}, {"sheetFrames": "figure-163:walk_right/{0-2}"},
                {"sheetFrames": ["startup:startup", "newgame:newgame", "ui:wordmark", "ui:saving/7"]}]})"}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ORVEX_SOURCE_DIR) + "/data"))
    {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        texts.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    size_t references = 0;
    for (const auto& [name, text] : texts)
    {
        if (text.find("sheet") == std::string::npos)
            continue;
        JsonNode root;
        std::string error;
        ASSERT_TRUE(ParseJsonText(text, root, error)) << name << ": " << error;
        EXPECT_TRUE(ExpandSpriteSheets(root, error)) << name << ": " << error;
        ++references;
    }
    EXPECT_GE(references, 1u);
    unsetenv("ORVEX_ART_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(ArtSheets, PicturesThatFillTheScreenOrTileHaveNoClearPixel)
{
    // What stands behind everything else: a clear pixel there shows the
    // camera's ground colour through the picture.
    struct Picture
    {
        const char* sheet;
        std::string frame;
    };
    std::vector<Picture> pictures = {{"startup", "startup"}, {"newgame", "newgame"}};
    for (int c = 0; c < 4; ++c)
        pictures.push_back({"title", "title/" + std::to_string(c)});
    for (int i = 0; i < 6; ++i)
        pictures.push_back({"loading", "loading/" + std::to_string(i)});
    for (int area = 0; area < 8; ++area)
        for (int look = 0; look < 3; ++look)
            pictures.push_back({"battle", "tile/" + std::to_string(area) + "/" + std::to_string(look)});
    for (const char* ground : {"ground/grass", "ground/path", "ground/flowers"})
        pictures.push_back({"field", ground});
    for (const Picture& p : pictures)
    {
        const Frame* f = FindFrame(p.sheet, p.frame);
        ASSERT_NE(f, nullptr) << p.frame;
        EXPECT_EQ(f->image.CountDrawn(), f->image.w * f->image.h) << p.frame;
    }
}

TEST(ArtSheets, TwoGenerationsGiveTheSameBytes)
{
    // A hash per sheet over the PNG and the frame list, from two separate
    // generations of every family.
    auto hashes = []
    {
        std::map<std::string, uint64_t> out;
        for (const Family& family : Families())
            for (const SheetContent& s : family.make())
            {
                if (s.name.rfind("figure-", 0) == 0 && s.name != "figure-0" && s.name != "figure-120")
                    continue; // two figures stand for the 164
                PackedSheet packed;
                std::string error;
                std::vector<uint8_t> png;
                EXPECT_TRUE(PackSheet(s, packed, error));
                EXPECT_TRUE(EncodePicturePNG(ToPicture(packed.image), png));
                const std::string json = SheetJson(packed);
                png.insert(png.end(), json.begin(), json.end());
                out[s.name] = Fnv(png);
            }
        return out;
    };
    const auto first = hashes(), second = hashes();
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, h] : first)
        EXPECT_EQ(second.at(name), h) << name;
}
} // namespace

namespace
{
// The shape of an icon: which of its cells are drawn.
std::vector<bool> Silhouette(const Sprite8& s)
{
    std::vector<bool> drawn(s.px.size());
    for (size_t i = 0; i < s.px.size(); ++i)
        drawn[i] = s.px[i] != kClear;
    return drawn;
}

int32_t ShapeDifference(const Sprite8& a, const Sprite8& b)
{
    const std::vector<bool> x = Silhouette(a), y = Silhouette(b);
    int32_t n = 0;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        n += x[i] != y[i];
    return n;
}
} // namespace

TEST(ArtSheets, EachWorkshopHasAnIconOfItsOwnShapeAndNoneIsTheMoneyBag)
{
    // Drawn as the game's build draws them, with the item table's names
    // (the money bag, 112, is then a bag among the goods).
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/master/items.csv");
    std::vector<std::string> names;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
    {
        size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
        names.push_back(line.substr(b + 1, c - b - 1));
    }
    ASSERT_EQ(names.size(), 1130u);
    SetItemNames(names);
    const std::vector<SheetContent> sheets = MakeIconSheets();
    SetItemNames({});
    const auto icon = [&](int32_t kind) -> const Sprite8*
    {
        for (const SheetContent& s : sheets)
            for (const Frame& f : s.frames)
                if (f.name == "item/" + std::to_string(kind))
                    return &f.image;
        return nullptr;
    };
    const Sprite8* bag = icon(112);
    ASSERT_NE(bag, nullptr);
    // A workshop at its first level: 1101 + 4 x category (gathering bench,
    // forge, workbench, refinery, gate).
    for (int32_t c = 0; c < 5; ++c)
    {
        const Sprite8* own = icon(1101 + 4 * c);
        ASSERT_NE(own, nullptr) << c;
        EXPECT_GE(ShapeDifference(*own, *bag), 40) << "workshop " << c << " looks like the money bag";
        for (int32_t d = 0; d < c; ++d)
            EXPECT_GE(ShapeDifference(*own, *icon(1101 + 4 * d)), 40) << "workshops " << d << " and " << c;
        // Each level of a workshop (rows 1101 + 4 x category to 1104 + 4 x
        // category) differs from the one below it, and the two ends a
        // level-II workshop may take (III and IV) from each other; each
        // level keeps the workshop's own shape.
        for (int32_t level = 2; level <= 4; ++level)
            EXPECT_GE(Difference(*icon(1100 + 4 * c + level), *icon(1100 + 4 * c + (level == 4 ? 2 : level - 1))), 12)
                << "workshop " << c << " level " << level;
        EXPECT_GE(Difference(*icon(1104 + 4 * c), *icon(1103 + 4 * c)), 12) << "workshop " << c;
        for (int32_t level = 2; level <= 4; ++level)
            for (int32_t d = 0; d < 5; ++d)
            {
                if (d == c)
                    continue;
                EXPECT_GE(ShapeDifference(*icon(1100 + 4 * c + level), *icon(1101 + 4 * d)), 40)
                    << "workshop " << c << " level " << level << " looks like workshop " << d;
            }
    }
}

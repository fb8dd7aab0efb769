#pragma once
// Sprite sheets: named frames packed into one picture, written as a PNG and a
// JSON frame list, and the contact sheets a person reviews. Every family of
// the art (figures, icons, interface, ...) is a function from its parameters
// and seed to sheets, so two runs write the same bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/artgen/Canvas.h"

namespace artgen
{
struct Frame
{
    std::string name;
    Sprite8 image;
    float pivotX = 0.5f, pivotY = 0.5f; // as sprites take them: 0..1 from the bottom left
    int32_t border[4] = {0, 0, 0, 0};   // nine-slice borders (left, bottom, right, top) in pixels
};

struct SheetContent
{
    std::string name;
    std::vector<Frame> frames;
};

struct PackedFrame
{
    std::string name;
    int32_t x = 0, y = 0, w = 0, h = 0; // in the texture, y from the bottom (as sprite rectangles)
    float pivotX = 0.5f, pivotY = 0.5f;
    int32_t border[4] = {0, 0, 0, 0};
};

struct PackedSheet
{
    std::string name;
    Sprite8 image; // rows from the top
    std::vector<PackedFrame> frames;
};

// Packs the frames in shelves (tallest first, then in their given order) into
// the narrowest power-of-two width up to 4096 that keeps the sheet no taller
// than wide, one empty pixel between frames. False when a frame is empty of
// size or the frames do not fit.
bool PackSheet(const SheetContent& content, PackedSheet& out, std::string& error);
// Where PackSheet puts frames of these sizes (width, height), in this order:
// the sheet's size and each frame's rectangle (x, y from the bottom, w, h).
bool LayoutFrames(const std::vector<std::array<int32_t, 2>>& sizes, int32_t& width, int32_t& height,
                  std::vector<std::array<int32_t, 4>>& rects, std::string& error);
// The frames at `rects` (x, y from the bottom, w, h) of a sheet's picture,
// packed anew as LayoutFrames lays them out; false when a rectangle leaves the
// picture.
bool CutSheetPicture(const Picture& source, const std::vector<std::array<int32_t, 4>>& rects, Picture& out);
// The frame list as JSON text (format: STYLE.md).
std::string SheetJson(const PackedSheet& sheet);
// A contact sheet: every frame on a grid with a checker behind it, scaled up,
// with the frame numbers, so a person can look the family through.
Sprite8 ContactSheet(const SheetContent& content, int32_t scale);

// A family: a name and the sheets it makes.
struct Family
{
    const char* name;
    std::function<std::vector<SheetContent>()> make;
};
const std::vector<Family>& Families();

// The families' makers (one file each).
std::vector<SheetContent> MakeFigureSheets();
std::vector<SheetContent> MakeInterfaceSheets();
std::vector<SheetContent> MakeIconSheets();
std::vector<SheetContent> MakeEnemySheets();
std::vector<SheetContent> MakePlaceSheets();
std::vector<SheetContent> MakeEffectSheets();
std::vector<SheetContent> MakeMenuSheets();

// The item groups of the 1,130 kinds, by id, from the item table when given
// (the last word of each English name: Ore, Herb, Blade, ...), else our own
// ranges. Set before the icons are made.
void SetItemNames(const std::vector<std::string>& englishNames);
int32_t ItemGroup(int32_t kind);
const char* ItemGroupName(int32_t group);
constexpr int32_t kItemKinds = 1130;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::string& text);
} // namespace artgen

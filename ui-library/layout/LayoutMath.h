#pragma once
// The arithmetic of the layout components, apart from the rect transforms it
// is applied to: how a linear group sums its children's sizes and shares its
// space among them, how a grid counts and places its cells, how the size
// sources of one element resolve to one value, and what the aspect fitter
// makes of a parent rectangle. The components read sizes and write
// rectangles; everything they decide is decided here, so it can be checked
// number by number.
//
// Axis 0 is horizontal (width), axis 1 vertical (height); positions run from
// the left edge rightward and from the top edge downward.

#include <cstdint>
#include <vector>

namespace OrvexEngine::UI::LayoutMath
{
// What one child reports on one axis (already resolved by the size query when
// the group controls the size; otherwise min = preferred = its own size).
struct ChildSizes
{
    float min;
    float preferred;
    float flexible;
};

struct Totals
{
    float min;
    float preferred;
    float flexible;
};

// A child's place on one axis: its near edge's distance inside the group's
// edge and its size.
struct Placement
{
    float position;
    float size;
};

struct Margin
{
    int32_t left, right, top, bottom;
    float Along(int axis) const { return axis == 0 ? float(left + right) : float(top + bottom); }
    float Start(int axis) const { return axis == 0 ? float(left) : float(top); }
};

// The nine alignments, row by row from the upper left.
inline float AlignmentFraction(int32_t anchor, int axis)
{
    return axis == 0 ? float(anchor % 3) * 0.5f : float(anchor / 3) * 0.5f;
}

// The sizes a linear group takes for a child: reported sizes when it controls
// them, the child's own size otherwise; expanding gives every child a weight.
ChildSizes LinearChildSizes(const ChildSizes& reported, float ownSize, bool controlSize, bool expand);

Totals LinearTotals(const std::vector<ChildSizes>& children, float pad, float spacing, bool isMain);

// Offset of a block of the given size (without the margin) aligned in the group.
float StartOffset(float groupSize, const Margin& margin, int axis, float requiredWithoutMargin, float alignment);

struct LinearSettings
{
    Margin margin;
    int32_t childAnchor;
    float spacing;
    bool controlSize; // of the axis being placed
};

// Places children along the main axis or across it. ownSizes are the
// children's current sizes on the axis (used when the size is not controlled).
std::vector<Placement> LinearPlaceMain(const std::vector<ChildSizes>& children, const std::vector<float>& ownSizes,
                                       const Totals& totals, float groupSize, const LinearSettings& s, int axis);
std::vector<Placement> LinearPlaceCross(const std::vector<ChildSizes>& children, const std::vector<float>& ownSizes,
                                        float groupSize, const LinearSettings& s, int axis);

enum class GridCorner : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3
};
enum class GridFill : int32_t
{
    RowsFirst = 0,
    ColumnsFirst = 1
};
enum class GridLines : int32_t
{
    Free = 0,
    FixedColumns = 1,
    FixedRows = 2
};

struct GridSettings
{
    Margin margin;
    int32_t childAnchor;
    GridCorner corner;
    GridFill fill;
    float cellX, cellY;
    float spacingX, spacingY;
    GridLines lines;
    int32_t lineCount;
};

Totals GridWidthTotals(const GridSettings& g, int32_t n);
Totals GridHeightTotals(const GridSettings& g, int32_t n, float groupWidth);
// Each child's cell: its left and top offsets (the cell size is the grid's).
std::vector<Placement> GridPlaceCells(const GridSettings& g, int32_t n, float width, float height, int axis);

// Size sources of one element: the highest priority with an opinion (a value
// of 0 or more) wins, the largest value among equal priorities.
struct SizeOpinion
{
    bool active;
    int32_t priority;
    float value;
};
// The index of the winning source, or -1 when the fallback stays.
float ResolveSize(const std::vector<SizeOpinion>& sources, float fallback, int32_t* winner = nullptr);

enum class AspectMode : int32_t
{
    Off = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInside = 3,
    CoverParent = 4
};
// The size the parent modes give a rectangle stretched over its parent.
void AspectParentFit(AspectMode mode, float ratio, float parentX, float parentY, float& sizeX, float& sizeY);
} // namespace OrvexEngine::UI::LayoutMath

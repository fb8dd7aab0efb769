/*
 * Works out layout sizes and positions from plain numbers, with no state kept between calls. A
 * linear group takes two steps: its children's sizes are folded into totals, and the main-axis
 * placement then reads those totals together with the size the group really got, while the cross
 * axis needs no totals. A grid needs its width first, because the row count of a free grid follows
 * from the columns that fit that width. Linear and grid placement share one alignment offset, so
 * surplus space is handled alike in both.
 */
#include "ui-library/layout/LayoutMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace OrvexEngine::UI::LayoutMath
{
namespace
{
// The lower bound wins when the bounds cross.
float ClampLowWins(float v, float low, float high)
{
    // Testing low first settles crossed bounds: v 40 with low 50 and high 30 gives 50, a case in
    // which std::clamp is undefined.
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

// Whole quotients must not round up: 6 / 3 is 2 columns, not 3.
int32_t CeilLines(int32_t n, int32_t per)
{
    // 7 / 3 becomes about 2.332 and still rounds up to 3; n = 0 gives 0 lines.
    return int32_t(std::ceil(float(n) / float(per) - 0.001f));
}

// How many cells fit, at least 1. One spacing is added to the room because n cells have n - 1
// gaps: size 320, pad 20, cell 90 and spacing 15 give 315 / 105 = 3. The 0.001 keeps such an exact
// fit from rounding down to 2.
int32_t FreeCells(float size, float pad, float cell, float spacing)
{
    // INT_MAX means no limit, since a step of zero cannot divide the room. Callers must test or
    // clamp it before calculating with it.
    if (cell + spacing <= 0)
        return INT_MAX;
    return std::max(1, int32_t(std::floor((size - pad + spacing + 0.001f) / (cell + spacing))));
}
} // namespace

ChildSizes LinearChildSizes(const ChildSizes& reported, float ownSize, bool controlSize, bool expand)
{
    // With min equal to preferred, an uncontrolled child's slot never shrinks below its own size.
    ChildSizes s = controlSize ? reported : ChildSizes{ownSize, ownSize, 0};
    // A reported weight above 1 survives; anything lower is raised to 1.
    if (expand)
        s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

// The main axis adds the children up, the other axis takes the largest one. With pad 10, spacing 5
// and preferred sizes 30 and 40, the main axis gives 10 + 35 + 45 - 5 = 85 and the cross axis 50.
Totals LinearTotals(const std::vector<ChildSizes>& children, float pad, float spacing, bool isMain)
{
    Totals t{pad, pad, 0};
    for (const ChildSizes& c : children)
    {
        if (isMain)
        {
            t.min += c.min + spacing;
            t.preferred += c.preferred + spacing;
            t.flexible += c.flexible;
        }
        else
        {
            t.min = std::max(c.min + pad, t.min);
            t.preferred = std::max(c.preferred + pad, t.preferred);
            t.flexible = std::max(c.flexible, t.flexible);
        }
    }
    // The loop adds one spacing per child, one more than there are gaps. An empty group had none
    // added and stays at its padding.
    if (isMain && !children.empty())
    {
        t.min -= spacing;
        t.preferred -= spacing;
    }
    // LinearPlaceMain divides by preferred - min, so preferred must not end up below min.
    t.preferred = std::max(t.min, t.preferred);
    return t;
}

// Group 200, margins 10 and 10, content 100 and alignment 0.5 leave a surplus of 80, so the block
// starts at 10 + 40 = 50. Content too large makes the surplus negative, and a centred block then
// overflows at both ends.
float StartOffset(float groupSize, const Margin& margin, int axis, float requiredWithoutMargin, float alignment)
{
    const float required = requiredWithoutMargin + margin.Along(axis);
    const float surplus = groupSize - required;
    return margin.Start(axis) + surplus * alignment;
}

// Sizes grow from min to preferred and then by weight. The totals must come from the same
// children, margin and spacing, and ownSizes must run parallel to children when the size is not
// controlled.
std::vector<Placement> LinearPlaceMain(const std::vector<ChildSizes>& children, const std::vector<float>& ownSizes,
                                       const Totals& totals, float groupSize, const LinearSettings& s, int axis)
{
    const float alignment = AlignmentFraction(s.childAnchor, axis);
    float pos = s.margin.Start(axis);
    // Alignment matters only when space is left that no flexible child takes up. The margin is
    // subtracted here because StartOffset adds it again.
    if (totals.flexible == 0 && totals.preferred < groupSize)
        pos = StartOffset(groupSize, s.margin, axis, totals.preferred - s.margin.Along(axis), alignment);
    // The share of the way from min to preferred: a group of 150 between 100 and 200 gives 0.5.
    // Below the minimum it stays 0 and the children run past the group's end.
    const float t = totals.min == totals.preferred
                        ? 0.0f
                        : std::clamp((groupSize - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    // A group of 300 with preferred 200 and weights 1 and 3 gives 25 per weight, so the children
    // gain 25 and 75.
    const float perWeight =
        groupSize > totals.preferred && totals.flexible > 0 ? (groupSize - totals.preferred) / totals.flexible : 0.0f;
    std::vector<Placement> out;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const ChildSizes& c = children[i];
        const float size = c.min + (c.preferred - c.min) * t + c.flexible * perWeight;
        // An uncontrolled child keeps its size and is aligned inside its slot; the position still
        // advances by the whole slot.
        if (s.controlSize)
            out.push_back({pos, size});
        else
            out.push_back({pos + (size - ownSizes[i]) * alignment, ownSizes[i]});
        pos += size + s.spacing;
    }
    return out;
}

std::vector<Placement> LinearPlaceCross(const std::vector<ChildSizes>& children, const std::vector<float>& ownSizes,
                                        float groupSize, const LinearSettings& s, int axis)
{
    const float alignment = AlignmentFraction(s.childAnchor, axis);
    const float inner = groupSize - s.margin.Along(axis);
    std::vector<Placement> out;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const ChildSizes& c = children[i];
        // With inner 90, a child of min 20 and preferred 50 gets 50, or 90 if it is flexible. A
        // min of 120 wins over both and overflows.
        const float space = ClampLowWins(inner, c.min, c.flexible > 0 ? groupSize : c.preferred);
        const float start = StartOffset(groupSize, s.margin, axis, space, alignment);
        if (s.controlSize)
            out.push_back({start, space});
        else
            out.push_back({start + (space - ownSizes[i]) * alignment, ownSizes[i]});
    }
    return out;
}

Totals GridWidthTotals(const GridSettings& g, int32_t n)
{
    int32_t minColumns = 1, preferredColumns = 1;
    switch (g.lines)
    {
    case GridLines::FixedColumns:
        minColumns = preferredColumns = g.lineCount;
        break;
    case GridLines::FixedRows:
        minColumns = preferredColumns = CeilLines(n, g.lineCount);
        break;
    case GridLines::Free:
        minColumns = 1;
        // Prefers a roughly square grid: 10 children give 4 columns.
        preferredColumns = int32_t(std::ceil(std::sqrt(float(n))));
        break;
    }
    const float pad = g.margin.Along(0);
    // Each column brings a spacing and the last one is taken back: 3 columns of 50 with spacing 10
    // take 170 plus the margin.
    return {pad + (g.cellX + g.spacingX) * float(minColumns) - g.spacingX,
            pad + (g.cellX + g.spacingX) * float(preferredColumns) - g.spacingX, -1};
}

// Min and preferred are the same height. In a free grid, 10 children at 4 columns need 3 rows, so
// groupWidth has to be the final width.
Totals GridHeightTotals(const GridSettings& g, int32_t n, float groupWidth)
{
    int32_t minRows = 1;
    switch (g.lines)
    {
    case GridLines::FixedColumns:
        minRows = CeilLines(n, g.lineCount);
        break;
    case GridLines::FixedRows:
        minRows = g.lineCount;
        break;
    case GridLines::Free:
    {
        // Cells of no width give one row of everything.
        const int32_t columns = FreeCells(groupWidth, g.margin.Along(0), g.cellX, g.spacingX);
        minRows = columns == INT_MAX ? (n > 0 ? 1 : 0) : int32_t(std::ceil(float(n) / float(columns)));
        break;
    }
    }
    const float h = g.margin.Along(1) + (g.cellY + g.spacingY) * float(minRows) - g.spacingY;
    return {h, h, -1};
}

// The fields of Placement change meaning with the axis: for axis 1, position holds the left offset
// and size the top offset.
std::vector<Placement> GridPlaceCells(const GridSettings& g, int32_t n, float width, float height, int axis)
{
    std::vector<Placement> out;
    if (axis == 0)
    {
        // The width pass only sizes the cells; all placing is done with the heights.
        for (int32_t i = 0; i < n; ++i)
            out.push_back({0, g.cellX});
        return out;
    }
    int32_t cellsX = 1, cellsY = 1;
    switch (g.lines)
    {
    case GridLines::FixedColumns:
        cellsX = g.lineCount;
        cellsY = CeilLines(n, cellsX);
        break;
    case GridLines::FixedRows:
        cellsY = g.lineCount;
        cellsX = CeilLines(n, cellsY);
        break;
    case GridLines::Free:
        cellsX = FreeCells(width, g.margin.Along(0), g.cellX, g.spacingX);
        cellsY = FreeCells(height, g.margin.Along(1), g.cellY, g.spacingY);
        break;
    }
    // The corner's low bit means right and its high bit means bottom, so BottomRight (3) gives 1
    // and 1.
    const int32_t cornerX = int32_t(g.corner) % 2;
    const int32_t cornerY = int32_t(g.corner) / 2;
    int32_t perLine, usedX, usedY;
    if (g.fill == GridFill::RowsFirst)
    {
        perLine = cellsX;
        // The used counts cover only occupied cells, so 2 children in a row with room for 5 are
        // aligned as a block of 2. The clamp also brings an unlimited INT_MAX down to n.
        usedX = std::clamp(cellsX, 1, std::max(n, 1));
        usedY = std::clamp(cellsY, 1, std::max(1, int32_t(std::ceil(float(n) / float(perLine)))));
    }
    else
    {
        perLine = cellsY;
        usedY = std::clamp(cellsY, 1, std::max(n, 1));
        usedX = std::clamp(cellsX, 1, std::max(1, int32_t(std::ceil(float(n) / float(perLine)))));
    }
    const float requiredX = float(usedX) * g.cellX + float(usedX - 1) * g.spacingX;
    const float requiredY = float(usedY) * g.cellY + float(usedY - 1) * g.spacingY;
    const float startX = StartOffset(width, g.margin, 0, requiredX, AlignmentFraction(g.childAnchor, 0));
    const float startY = StartOffset(height, g.margin, 1, requiredY, AlignmentFraction(g.childAnchor, 1));
    for (int32_t i = 0; i < n; ++i)
    {
        // With 3 per line and rows first, child 5 lands at x 2, y 1.
        int32_t x = g.fill == GridFill::RowsFirst ? i % perLine : i / perLine;
        int32_t y = g.fill == GridFill::RowsFirst ? i / perLine : i % perLine;
        // Mirrors inside the used block, so column 0 of 3 becomes column 2.
        if (cornerX == 1)
            x = usedX - 1 - x;
        if (cornerY == 1)
            y = usedY - 1 - y;
        out.push_back({startX + (g.cellX + g.spacingX) * float(x), startY + (g.cellY + g.spacingY) * float(y)});
    }
    return out;
}

float ResolveSize(const std::vector<SizeOpinion>& sources, float fallback, int32_t* winner)
{
    float best = fallback;
    int32_t bestPriority = INT_MIN;
    int32_t from = -1;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const SizeOpinion& s = sources[i];
        // Negative values are skipped before priorities are compared, so a high-priority source
        // without an opinion does not block lower ones.
        if (!s.active || s.priority < bestPriority || s.value < 0)
            continue;
        // A higher priority replaces the best value even with a smaller one: 80 at priority 0
        // loses to 50 at priority 1.
        if (s.priority > bestPriority)
        {
            best = s.value;
            bestPriority = s.priority;
            from = int32_t(i);
        }
        else if (s.value > best)
        {
            best = s.value;
            from = int32_t(i);
        }
    }
    if (winner)
        *winner = from;
    return best;
}

void AspectParentFit(AspectMode mode, float ratio, float parentX, float parentY, float& sizeX, float& sizeY)
{
    sizeX = parentX;
    sizeY = parentY;
    // Parent 400 by 200 with ratio 1 is wide: FitInside gives 200 by 200, and any other mode gives
    // 400 by 400. The ratio must not be zero.
    const bool wide = parentY * ratio < parentX;
    if (wide != (mode == AspectMode::FitInside))
        sizeY = parentX / ratio;
    else
        sizeX = parentY * ratio;
}
} // namespace OrvexEngine::UI::LayoutMath

// Sections: grid helpers, mapping into tiles, the outline, scheduling.
#include "engine/sprites/TiledColliderOutline.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Turns the box of a collider, given as two opposite corners in the sprite's own space, into box
// paths that follow the sprite once it is sliced or tiled to a new size. Scheduling packs the
// input and eighteen scratch polygons into one block for a job, which builds the outline and then
// frees all of that. The outline step finds the nine-slice region of each corner, maps the corner
// into the tiles of that region's cell, and pairs the two sets of copies into boxes. Regions are
// numbered 0 to 8, row by row from the bottom left, and the tables, cells and scratch polygons
// rely on that numbering.
constexpr float kEpsilon = 1e-6f;

// Which sides of each grid region are outer edges of the sprite: left, bottom, right, top.
constexpr bool kOuterSides[9][4] = {
    {true, true, false, false},  {false, true, false, false},  {false, true, true, false},
    {true, false, false, false}, {false, false, false, false}, {false, false, true, false},
    {true, false, false, true},  {false, false, false, true},  {false, false, true, true},
};

// The edges of the sprite and of its borders, measured from the pivot. A sprite 4 wide with pivot
// 0.5 and side borders of 1 has its outer edges at -2 and 2 and its inner edges at -1 and 1.
struct Grid
{
    float c, d, e, f, g, h; // inner left, inner bottom, outer left, inner right, inner top, outer bottom
    float outerRight, outerTop;
    // Lower left corner of each region, indexed by region number; corners are made relative to it
    // before they are mapped into tiles.
    Vector2f origins[9];
};

Grid MakeGrid(const SpriteTilingProperty& p)
{
    Grid g;
    const float a = p.pivot.x * p.oldSize.x, b = p.pivot.y * p.oldSize.y;
    g.e = -a;
    g.outerRight = p.oldSize.x - a;
    g.h = -b;
    g.outerTop = p.oldSize.y - b;
    g.c = p.border.x - a;
    g.f = p.oldSize.x - p.border.z - a;
    g.d = p.border.y - b;
    g.g = p.oldSize.y - p.border.w - b;
    // Column is i % 3 and row is i / 3, so region 5 starts at the inner right and inner bottom
    // edges.
    const float xs[3] = {g.e, g.c, g.f}, ys[3] = {g.h, g.d, g.g};
    for (int i = 0; i < 9; ++i)
        g.origins[i] = Vector2f(xs[i % 3], ys[i / 3]);
    return g;
}

// Truncation alone rounds negative values up: -1.5 truncates to -1, which is greater than the
// input, so one is taken off to give -2.
float RoundDown(float r)
{
    const float t = std::trunc(r);
    return t > r ? t - 1 : t;
}

// Tile counts and tile size of a cell for the property's draw mode.
void TilesOf(const SpriteTilingProperty& p, const NineSliceCell& cell, Vector2f& counts, Vector2f& tile)
{
    // Sliced mode stretches one tile over the whole cell, so nothing is repeated or cut.
    if (p.drawMode == kSpriteDrawModeSliced)
    {
        counts = Vector2f(1, 1);
        tile = cell.targetSize;
        return;
    }
    const float source[2] = {cell.sourceSize.x, cell.sourceSize.y};
    const float target[2] = {cell.targetSize.x, cell.targetSize.y};
    float n[2], size[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        // A source without extent on this axis counts as one tile, which avoids dividing by zero.
        const float r = source[axis] > 0 ? target[axis] / source[axis] : 1.0f;
        // Without adaptive tiling the tile keeps its source size and the count may be fractional:
        // a target of 5 over a source of 2 gives 2.5 tiles, the last one cut in half.
        if (!p.adaptiveTiling)
        {
            n[axis] = r;
            size[axis] = source[axis];
            continue;
        }
        const float whole = RoundDown(r);
        float count = whole + ((r - whole) > p.adaptiveTilingThreshold * source[axis] ? 1.0f : 0.0f);
        // At least one tile remains however small the target is, which also keeps the division
        // below valid. With a source of 1 and a threshold of 0.5, a target of 4.8 becomes 5 tiles
        // of 0.96, and 4.2 becomes 4 tiles of 1.05.
        count = std::max(count, 1.0f);
        n[axis] = count;
        size[axis] = target[axis] / count;
    }
    counts = Vector2f(n[0], n[1]);
    tile = Vector2f(size[0], size[1]);
}

// Compares squared distances and counts a point exactly at the tolerance as near, so a tolerance
// of zero still catches exact duplicates.
bool WithinTolerance(const dynamic_array<Vector2f>& points, const Vector2f& p, float tolerance)
{
    for (const Vector2f& q : points)
    {
        const float dx = q.x - p.x, dy = q.y - p.y;
        if (dx * dx + dy * dy <= tolerance * tolerance)
            return true;
    }
    return false;
}

// The position of a cell in the list need not equal its region number, so the list is searched.
// The result points into data.cells and is null when no cell covers the region.
const NineSliceCell* CellWithIndex(const TiledColliderJobData& data, int32_t gridIndex)
{
    for (int32_t i = 0; i < data.cellCount; ++i)
        if (data.cells[i].gridIndex == gridIndex)
            return &data.cells[i];
    return nullptr;
}

// Recovers the list position by pointer subtraction, so the cell must point into data.cells; null
// gives -1.
int32_t CellNumber(const TiledColliderJobData& data, const NineSliceCell* cell)
{
    return cell ? int32_t(cell - data.cells) : -1;
}

// A cell standing in for a corner whose own region has none.
const NineSliceCell* Substitute(const TiledColliderJobData& data, int32_t gridIndex, const NineSliceCell* other)
{
    static const int32_t kChoices[9][4] = {
        {-1, -1, -1, -1}, {0, 2, -1, -1},   {-1, -1, -1, -1}, {0, 6, -1, -1},   {1, 3, 5, 7},
        {2, 8, -1, -1},   {-1, -1, -1, -1}, {6, 8, -1, -1},   {-1, -1, -1, -1},
    };
    // Corner regions have no substitutes of their own and take the cell of the other box corner
    // instead.
    if (gridIndex < 0 || gridIndex > 8 || kChoices[gridIndex][0] < 0)
        return other;
    // The cells form the outer loop, so when several choices are present the one that comes first
    // in the cell list wins, not the first in the table.
    for (int32_t i = 0; i < data.cellCount; ++i)
        for (int32_t choice : kChoices[gridIndex])
            if (choice >= 0 && data.cells[i].gridIndex == choice)
                return &data.cells[i];
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- grid helpers

int32_t ClassifyNineSliceRegion(const Vector2f& p, const Vector2f& innerMin, const Vector2f& innerMax,
                                const Vector2f& outerMin, const Vector2f& outerMax)
{
    // Bands are tried from the top down, and one without thickness is passed over. A point on an
    // inner edge belongs to the band above it or to its right. Points outside the sprite still get
    // a region. With inner edges at -1 and 1 and outer edges at -2 and 2, the point (1.5, 0) gets
    // row 3 and column 2, which is region 5.
    int32_t row;
    if (p.y >= innerMax.y && std::fabs(innerMax.y - outerMax.y) > kEpsilon)
        row = 6;
    else if (p.y >= innerMin.y && std::fabs(innerMin.y - outerMax.y) > kEpsilon)
        row = 3;
    else if (innerMin.y >= outerMin.y && std::fabs(innerMin.y - outerMin.y) > kEpsilon)
        row = 0;
    else
        row = 3;
    int32_t column;
    if (p.x >= innerMax.x && std::fabs(innerMax.x - outerMax.x) > kEpsilon)
        column = 2;
    else if (p.x >= innerMin.x && std::fabs(innerMin.x - outerMax.x) > kEpsilon)
        column = 1;
    else if (innerMin.x >= outerMin.x && std::fabs(innerMin.x - outerMin.x) > kEpsilon)
        column = 0;
    else
        column = 1;
    return row + column;
}

void SortPointsByDistance(dynamic_array<Vector2f>& points, const Vector2f& reference)
{
    // The squared distance gives the same order as the distance and needs no square root.
    auto distance = [&](const Vector2f& p)
    {
        const float dx = p.x - reference.x, dy = p.y - reference.y;
        return dx * dx + dy * dy;
    };
    SortRangeWithBudget(points.begin(), points.end(), int64_t(points.size()),
                        [&](const Vector2f& a, const Vector2f& b) { return distance(a) < distance(b); });
}

// ---------------------------------------------------------------- mapping into tiles

void MapPointsToTiles(TiledColliderJobData& data, int32_t cellIndex)
{
    // Reads points relative to the region's origin from data.source and appends one path per tile
    // and source path to data.mapped, rows from the bottom and columns from the left. The outline
    // step depends on this order when it pairs copies. Existing mapped paths are kept, so a caller
    // that reuses a region must clear it first.
    const NineSliceCell& cell = data.cells[cellIndex];
    const int32_t G = cell.gridIndex;
    Polygon2D& source = *data.source[G];
    if (source.GetPathCount() == 0)
        return;
    const SpriteTilingProperty& p = data.property;
    Vector2f counts, tile;
    TilesOf(p, cell, counts, tile);
    const Vector2f src = cell.sourceSize;
    const Vector2f scale(src.x > 0 ? tile.x / src.x : 1.0f, src.y > 0 ? tile.y / src.y : 1.0f);
    // Zero or negative: how far the far edge moves inwards when the target is smaller than the
    // source. A source of 3 in a target of 2 gives -1.
    const Vector2f shift(src.x > cell.targetSize.x ? cell.targetSize.x - src.x : 0.0f,
                         src.y > cell.targetSize.y ? cell.targetSize.y - src.y : 0.0f);
    const bool* outer = kOuterSides[G];
    // Only tiled mode without adaptive tiling can leave a cut tile at the end of a row or column.
    const bool continuous = p.drawMode != kSpriteDrawModeSliced && !p.adaptiveTiling;
    const float tol = data.tolerance;
    Polygon2D& mapped = *data.mapped[G];

    dynamic_array<Vector2f> T(kMemTempJobAlloc), C(kMemTempJobAlloc);
    int32_t k = 0;
    // A count of 2.5 runs three times with 2.5, 1.5 and 0.5 rows left, giving fractions of 1, 1
    // and 0.5.
    for (float rowsLeft = counts.y; float(k) < counts.y; ++k, rowsLeft -= 1.0f)
    {
        const float fy = rowsLeft > 1.0f ? 1.0f : (p.adaptiveTiling ? 1.0f : rowsLeft);
        int32_t j = 0;
        for (float colsLeft = counts.x; float(j) < counts.x; ++j, colsLeft -= 1.0f)
        {
            const float fx = colsLeft > 1.0f ? 1.0f : (p.adaptiveTiling ? 1.0f : colsLeft);
            const Vector2f origin(cell.targetPosition.x + float(j) * tile.x, cell.targetPosition.y + float(k) * tile.y);
            const bool partial = continuous && (fx < 1.0f || fy < 1.0f);
            // The part of this tile that is really there, measured from its lower left corner.
            const Vector2f limit(tile.x * fx, tile.y * fy);
            for (size_t path = 0; path < source.GetPathCount(); ++path)
            {
                const Polygon2D::TPath& points = source.GetPath(path);
                if (points.empty())
                    continue;
                T.clear();
                // The path is closed, so the point before the first one is the last.
                Vector2f previous = points.back();
                for (const Vector2f& R : points)
                {
                    if (!partial)
                    {
                        float out[2];
                        const float r[2] = {R.x, R.y}, s[2] = {src.x, src.y}, t[2] = {tile.x, tile.y},
                                    sc[2] = {scale.x, scale.y};
                        const bool nearOuter[2] = {outer[0], outer[1]};
                        for (int axis = 0; axis < 2; ++axis)
                        {
                            // Works from the tile's centre. Points inside the source scale with
                            // the tile, while an overhang past the edge keeps its length. With a
                            // source of 2 and a tile of 3, a point at 0.5 lands at 0.75 from the
                            // tile's left edge, and one at 2.25 lands at 3.25.
                            if (r[axis] > s[axis])
                                out[axis] = t[axis] / 2 + (r[axis] - s[axis]);
                            else if (r[axis] < 0 && nearOuter[axis])
                                out[axis] = -(t[axis] / 2 - r[axis]);
                            else
                                out[axis] = sc[axis] * (r[axis] - s[axis] / 2);
                        }
                        const Vector2f m(origin.x + tile.x / 2 + out[0], origin.y + tile.y / 2 + out[1]);
                        if (!WithinTolerance(T, m, tol))
                            T.push_back(m);
                        previous = R;
                        continue;
                    }
                    C.clear();
                    Vector2f q = R;
                    // The point lies within the visible part and keeps its place, except that an
                    // overhang on a side shared with another region is pulled back to the tile's
                    // edge.
                    if (R.x <= limit.x && R.y <= limit.y)
                    {
                        if (!outer[0] && q.x < 0)
                            q.x = 0;
                        if (!outer[1] && q.y < 0)
                            q.y = 0;
                        const Vector2f m(origin.x + q.x, origin.y + q.y);
                        if (!WithinTolerance(T, m, tol))
                            C.push_back(m);
                    }
                    else if (outer[2] || outer[3])
                    {
                        // Points past the source edge first follow the moved far edge, then
                        // everything is capped at the cut. The previous point goes through the
                        // same steps because it is the reference for the sort below.
                        auto adjust = [&](Vector2f v)
                        {
                            if (v.x > src.x)
                                v.x += shift.x;
                            if (v.y > src.y)
                                v.y += shift.y;
                            v.x = std::min(v.x, limit.x);
                            v.y = std::min(v.y, limit.y);
                            return v;
                        };
                        q = adjust(q);
                        previous = adjust(previous);
                        const Vector2f m(origin.x + q.x, origin.y + q.y);
                        if (!WithinTolerance(T, m, tol))
                            C.push_back(m);
                    }
                    // Adds the point clamped to the visible part on the sides that are not outer
                    // edges. A point that the cut removed comes back on the cut line this way, and
                    // one that is already present is not added twice.
                    if (data.clampToPartialTiles)
                    {
                        Vector2f v = q;
                        if (!outer[0])
                            v.x = std::max(v.x, 0.0f);
                        if (!outer[1])
                            v.y = std::max(v.y, 0.0f);
                        if (!outer[2])
                            v.x = std::min(v.x, limit.x);
                        if (!outer[3])
                            v.y = std::min(v.y, limit.y);
                        const Vector2f m(origin.x + v.x, origin.y + v.y);
                        if (!WithinTolerance(T, m, tol) && !WithinTolerance(C, m, tol))
                            C.push_back(m);
                    }
                    // Up to two candidates can come from one source point; the one nearer the
                    // previous point goes first so that the path carries on from there.
                    SortPointsByDistance(C, Vector2f(origin.x + previous.x, origin.y + previous.y));
                    for (const Vector2f& m : C)
                        T.push_back(m);
                    previous = R;
                }
                // A tile with too few points left adds no path, so the number of mapped paths can
                // be lower than the number of tiles.
                if (int32_t(T.size()) >= data.minimumPoints)
                {
                    const size_t at = mapped.GetPathCount();
                    mapped.SetPathCount(at + 1);
                    mapped.SetPath(at, T);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- the outline

void GenerateTiledColliderOutline(TiledColliderJobData& data)
{
    const SpriteTilingProperty& p = data.property;
    Polygon2D& first = *data.source[0];
    if (first.GetPathCount() == 0 || first.GetPath(0).size() < 2)
        return;
    // The corners arrive in source[0], which is also the scratch polygon of region 0, so they are
    // copied out before it is cleared.
    Vector2f corner[2] = {first.GetPath(0)[0], first.GetPath(0)[1]};
    first.Clear();
    const Grid grid = MakeGrid(p);

    // How far inside the middle band each corner lies, as a fraction of the band.
    float bx = 0, ax = 0, by = 0, ay = 0;
    // The check avoids dividing by zero when the borders leave no middle band. With the band from
    // -1 to 1, a first corner at -0.5 gives 0.25. Zero means the box reaches the band's edge or
    // lies outside it, so there is no gap between tiles on that side.
    if (std::fabs(grid.c - grid.f) > kEpsilon)
    {
        const float w = grid.f - grid.c;
        bx = (grid.c <= corner[0].x && corner[0].x <= grid.f) ? (corner[0].x - grid.c) / w : 0.0f;
        ax = (grid.c <= corner[1].x && corner[1].x <= grid.f) ? (grid.f - corner[1].x) / w : 0.0f;
    }
    if (std::fabs(grid.d - grid.g) > kEpsilon)
    {
        const float h = grid.g - grid.d;
        by = (grid.d <= corner[0].y && corner[0].y <= grid.g) ? (corner[0].y - grid.d) / h : 0.0f;
        ay = (grid.d <= corner[1].y && corner[1].y <= grid.g) ? (grid.g - corner[1].y) / h : 0.0f;
    }

    const float border[4] = {p.border.x, p.border.y, p.border.z, p.border.w};
    // Lays the cells out over the target size with the pivot at the origin, the same frame the
    // corners use.
    ComputeNineSliceCells(border, Vector2f(-(p.newSize.x * p.pivot.x), -(p.newSize.y * p.pivot.y)), p.newSize,
                          p.oldSize, data.cells, data.cellCount);

    const Vector2f innerMin(grid.c, grid.d), innerMax(grid.f, grid.g), outerMin(grid.e, grid.h),
        outerMax(grid.outerRight, grid.outerTop);
    int32_t index[2];
    const NineSliceCell* cell[2];
    for (int k = 0; k < 2; ++k)
    {
        index[k] = ClassifyNineSliceRegion(corner[k], innerMin, innerMax, outerMin, outerMax);
        cell[k] = CellWithIndex(data, index[k]);
    }
    // Returning here, as on the other early exits, leaves the output polygon as it was.
    if (!cell[0] && !cell[1])
        return;
    for (int k = 0; k < 2; ++k)
        if (!cell[k])
        {
            cell[k] = Substitute(data, index[k], cell[1 - k]);
            // The region number must follow the substitute cell, since it selects the origin and
            // the scratch polygons used below.
            if (cell[k])
                index[k] = cell[k]->gridIndex;
        }
    if (!cell[0] && !cell[1])
        return;
    // A corner can be classed into the middle row and still lie outside it. If both lie beyond the
    // same edge, the box misses the band and gives no outline.
    const bool middleRow = index[0] >= 3 && index[0] <= 5 && index[1] >= 3 && index[1] <= 5;
    if (middleRow && ((corner[0].y < grid.d && corner[1].y < grid.d) || (corner[0].y > grid.g && corner[1].y > grid.g)))
        return;
    const bool middleColumn = index[0] % 3 == 1 && index[1] % 3 == 1;
    if (middleColumn &&
        ((corner[0].x < grid.c && corner[1].x < grid.c) || (corner[0].x > grid.f && corner[1].x > grid.f)))
        return;

    const bool sliced = p.drawMode == kSpriteDrawModeSliced;
    dynamic_array<Vector2f> copies[2] = {dynamic_array<Vector2f>(kMemTempJobAlloc),
                                         dynamic_array<Vector2f>(kMemTempJobAlloc)};
    Vector2f counts[2], tiles[2];
    for (int k = 0; k < 2; ++k)
    {
        // No substitute was found, so this corner shares the other one's cell. The mapped polygon
        // may still hold the first corner's copies and has to be emptied before it is filled
        // again.
        if (!cell[k])
        {
            cell[k] = cell[1 - k];
            index[k] = index[1 - k];
            data.mapped[index[k]]->Clear();
        }
        Vector2f& point = corner[k];
        // Keeps the corner inside its middle band. The bounds are ordered first because std::clamp
        // needs low before high, and borders wider than the sprite swap them.
        if (index[k] >= 3 && index[k] <= 5)
            point.y = std::clamp(point.y, std::min(grid.d, grid.g), std::max(grid.d, grid.g));
        if (index[k] % 3 == 1)
            point.x = std::clamp(point.x, std::min(grid.c, grid.f), std::max(grid.c, grid.f));
        TilesOf(p, *cell[k], counts[k], tiles[k]);
        Polygon2D& source = *data.source[index[k]];
        source.Clear();
        const Vector2f relative(point.x - grid.origins[index[k]].x, point.y - grid.origins[index[k]].y);
        source.SetPathCount(1);
        source.SetPath(0, &relative, 1);
        MapPointsToTiles(data, CellNumber(data, cell[k]));
        const Polygon2D& mapped = *data.mapped[index[k]];
        // A corner without a gap on either axis needs one copy only: the first tile's for the
        // first corner and the last tile's for the second. Together they span the whole run of
        // tiles.
        const bool single = sliced || (k == 0 ? (bx <= 0 && by <= 0) : (ax <= 0 && ay <= 0));
        if (single)
        {
            if (mapped.GetPathCount() > 0)
            {
                const Polygon2D::TPath& path = k == 0 ? mapped.GetPath(0) : mapped.GetPath(mapped.GetPathCount() - 1);
                if (!path.empty())
                    copies[k].push_back(k == 0 ? path.front() : path.back());
            }
            // The pairing below must now see a one by one grid for this corner.
            counts[k] = Vector2f(1, 1);
        }
        else
        {
            for (size_t i = 0; i < mapped.GetPathCount(); ++i)
                for (const Vector2f& v : mapped.GetPath(i))
                    copies[k].push_back(v);
        }
        // Both corners use the same mapped polygon here. The copies are already taken, so it is
        // emptied to keep the first corner's points out of the second one's.
        if (index[0] == index[1])
            data.mapped[index[k]]->Clear();
    }
    if (copies[0].empty() || copies[1].empty())
        return;

    Polygon2D& out = *data.output;
    // No gaps anywhere, so one box from the first copy to the second covers everything.
    if (sliced || (bx <= 0 && by <= 0 && ax <= 0 && ay <= 0))
    {
        const Vector2f a = copies[0].front(), b = copies[1].front();
        const Vector2f box[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
        out.Clear();
        out.SetPathCount(1);
        out.SetPath(0, box, 4);
        return;
    }
    // Rounding up matches the number of loop steps in MapPointsToTiles: 2.5 tiles make 3 columns.
    const int32_t cols0 = std::max(1, int32_t(std::ceil(counts[0].x))),
                  rows0 = std::max(1, int32_t(std::ceil(counts[0].y)));
    const int32_t cols1 = std::max(1, int32_t(std::ceil(counts[1].x))),
                  rows1 = std::max(1, int32_t(std::ceil(counts[1].y)));
    // The corners may lie in cells with different tile counts. The larger grid is walked, and each
    // corner's indices are held within its own.
    const int32_t rows = std::max(rows0, rows1), columns = std::max(cols0, cols1);
    const NineSliceCell& c0 = *cell[0];
    const NineSliceCell& c1 = *cell[1];
    out.Clear();
    out.SetPathCount(size_t(rows) * size_t(columns));
    size_t written = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t j = 0; j < columns; ++j)
        {
            // Copies are stored row by row, so with 3 columns, row 1 and column 2 give index 5.
            // The cap at the last copy covers tiles that produced no point.
            const size_t i0 = std::min(size_t(std::min(r, rows0 - 1)) * size_t(cols0) + size_t(std::min(j, cols0 - 1)),
                                       copies[0].size() - 1);
            const Vector2f copy0 = copies[0][i0];
            // This index is not capped; past the last copy, the upper right corner of the matching
            // tile in the first corner's cell is used.
            const size_t i1 = size_t(std::min(r, rows1 - 1)) * size_t(cols1) + size_t(std::min(j, cols1 - 1));
            const Vector2f copy1 = i1 < copies[1].size() ? copies[1][i1]
                                                         : Vector2f(c0.targetPosition.x + float(j + 1) * tiles[0].x,
                                                                    c0.targetPosition.y + float(r + 1) * tiles[0].y);
            // Past the first corner's own columns, the box starts at the left edge of the tile in
            // the second corner's cell.
            const float left = j < cols0 ? copy0.x : c1.targetPosition.x + float(j) * tiles[1].x;
            const float bottom = r < rows0 ? copy0.y : c1.targetPosition.y + float(r) * tiles[1].y;
            // Without a gap on the right, a box before the last column runs to its tile's edge, so
            // it meets the next tile; otherwise it ends at the second corner's copy.
            const float right = (ax > 0 || j >= cols0 - 1) ? copy1.x : c0.targetPosition.x + float(j + 1) * tiles[0].x;
            const float top = (ay > 0 || r >= rows0 - 1) ? copy1.y : c0.targetPosition.y + float(r + 1) * tiles[0].y;
            const Vector2f box[4] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
            out.SetPath(written++, box, 4);
        }
}

// ---------------------------------------------------------------- scheduling

void TiledColliderOutlineJob(void* raw)
{
    // The job owns the data block and its scratch polygons and frees them whether or not an
    // outline was made. The output belongs to the caller and is left alone.
    auto* data = static_cast<TiledColliderJobData*>(raw);
    GenerateTiledColliderOutline(*data);
    for (int i = 8; i >= 0; --i)
        DeleteWithLabel(data->mapped[i], kMemTempJobAlloc);
    for (int i = 8; i >= 0; --i)
        DeleteWithLabel(data->source[i], kMemTempJobAlloc);
    // The block was built with placement new, so its destructor is called by hand before the
    // memory is returned.
    data->~TiledColliderJobData();
    ORVEX_FREE(kMemTempJobAlloc, data);
}

void ScheduleTiledColliderOutline(JobTicket& fence, const SpriteTilingProperty& property, const Vector2f corners[2],
                                  Polygon2D& output, float tolerance)
{
    // The first corner must be the lower left and the second the upper right, because gaps are
    // measured from the left and bottom for one and from the right and top for the other. The
    // property is copied, but the output is held by address, so it must stay alive and untouched
    // until the job on the ticket has finished.
    void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(TiledColliderJobData), 16);
    auto* data = new (memory) TiledColliderJobData();
    for (int i = 0; i < 9; ++i)
    {
        data->source[i] = NewWithLabel(Polygon2D, kMemTempJobAlloc, kMemTempJobAlloc);
        data->source[i]->Clear();
        data->mapped[i] = NewWithLabel(Polygon2D, kMemTempJobAlloc, kMemTempJobAlloc);
        data->mapped[i]->Clear();
    }
    // Source 0 carries the two corners into the job; the other polygons start empty.
    data->source[0]->SetPathCount(1);
    data->source[0]->SetPath(0, corners, 2);
    data->property = property;
    data->output = &output;
    data->tolerance = tolerance;
    SubmitJob(fence, &TiledColliderOutlineJob, data);
}

// Layout arithmetic by tables: linear groups along and across their axis with
// margins, spacing, alignment, child control and expanding; grids in every
// line rule, corner and fill order; size resolution; the aspect fitter's
// parent modes. Every expected number was worked out by hand from the rules
// (the comments show the working where it is not obvious).

#include <gtest/gtest.h>

#include <climits>

#include "ui-library/layout/LayoutMath.h"

namespace
{
using namespace OrvexEngine::UI::LayoutMath;

struct LinearCase
{
    const char* what;
    std::vector<ChildSizes> reported;
    float ownSize;
    bool control, expand;
    Margin margin;
    float spacing;
    int32_t anchor;
    float groupSize;
    Totals totals;
    std::vector<Placement> placed;
};

TEST(LayoutMath, LinearGroupAlongItsMainAxis)
{
    const Margin m55{5, 5, 0, 0}, none{0, 0, 0, 0};
    const std::vector<ChildSizes> three = {{50, 50, 0}, {60, 60, 0}, {70, 70, 0}};
    const std::vector<ChildSizes> two = {{20, 50, 0}, {30, 60, 0}};
    const std::vector<LinearCase> cases = {
        // 10 + 180 + 2 x 10 = 210; 90 extra over 3 weights = 30 each.
        {"expanding children share the surplus",
         three,
         0,
         true,
         true,
         m55,
         10,
         0,
         300,
         {210, 210, 3},
         {{5, 80}, {95, 90}, {195, 100}}},
        // No weights and 210 < 300: the block keeps its sizes and is aligned.
        {"upper left block", three, 0, true, false, m55, 10, 0, 300, {210, 210, 0}, {{5, 50}, {65, 60}, {135, 70}}},
        {"upper right block", three, 0, true, false, m55, 10, 2, 300, {210, 210, 0}, {{95, 50}, {155, 60}, {225, 70}}},
        {"upper centre block", three, 0, true, false, m55, 10, 1, 300, {210, 210, 0}, {{50, 50}, {110, 60}, {180, 70}}},
        // Between min 50 and preferred 110: t = (80 - 50) / 60 = 0.5.
        {"between minimum and preferred", two, 0, true, false, none, 0, 0, 80, {50, 110, 0}, {{0, 35}, {35, 45}}},
        // Below the minimum nothing is shared: minimums, running past the end.
        {"below the minimum", two, 0, true, false, none, 0, 0, 40, {50, 110, 0}, {{0, 20}, {20, 30}}},
        // Not controlled: every child counts as its own 40, with a weight of 1
        // from expanding; the 40 extra makes 60-wide slots, the children stay
        // 40 and sit at the slots' start (alignment 0).
        {"own sizes in expanded slots", two, 40, false, true, none, 0, 0, 120, {80, 80, 2}, {{0, 40}, {60, 40}}},
        {"an empty group reports its margin", {}, 0, true, true, m55, 10, 0, 300, {10, 10, 0}, {}},
    };
    for (const LinearCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<ChildSizes> sizes;
        std::vector<float> own;
        for (const ChildSizes& r : c.reported)
        {
            sizes.push_back(LinearChildSizes(r, c.ownSize, c.control, c.expand));
            own.push_back(c.ownSize);
        }
        const Totals t = LinearTotals(sizes, c.margin.Along(0), c.spacing, true);
        EXPECT_FLOAT_EQ(t.min, c.totals.min);
        EXPECT_FLOAT_EQ(t.preferred, c.totals.preferred);
        EXPECT_FLOAT_EQ(t.flexible, c.totals.flexible);
        const std::vector<Placement> p =
            LinearPlaceMain(sizes, own, t, c.groupSize, {c.margin, c.anchor, c.spacing, c.control}, 0);
        ASSERT_EQ(p.size(), c.placed.size());
        for (size_t i = 0; i < p.size(); ++i)
        {
            EXPECT_FLOAT_EQ(p[i].position, c.placed[i].position) << "child " << i;
            EXPECT_FLOAT_EQ(p[i].size, c.placed[i].size) << "child " << i;
        }
    }
}

TEST(LayoutMath, LinearGroupAcrossItsAxis)
{
    // Group 100 wide with margins 5 and 15, so 80 inside. A child without a
    // weight gets at most its preferred 40; one with a weight may take the
    // group's full width, so it gets the inner 80.
    const Margin m{5, 15, 0, 0};
    const std::vector<ChildSizes> kids = {{10, 40, 0}, {10, 40, 1}};
    struct Case
    {
        const char* what;
        int32_t anchor;
        bool control;
        std::vector<Placement> placed;
    };
    const std::vector<Case> cases = {
        {"controlled, upper left", 0, true, {{5, 40}, {5, 80}}},
        // Surplus for the 40-wide child: 100 - (40 + 20) = 40, all of it before.
        {"controlled, upper right", 2, true, {{45, 40}, {5, 80}}},
        // Own size 30 is both bounds: the slot is 30; (100 - 50) x 0.5 = 25.
        {"own sizes, centred", 1, false, {{30, 30}, {30, 30}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<ChildSizes> sizes;
        for (const ChildSizes& r : kids)
            sizes.push_back(LinearChildSizes(r, 30, c.control, false));
        const std::vector<Placement> p = LinearPlaceCross(sizes, {30, 30}, 100, {m, c.anchor, 0, c.control}, 0);
        ASSERT_EQ(p.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(p[i].position, c.placed[i].position) << "child " << i;
            EXPECT_FLOAT_EQ(p[i].size, c.placed[i].size) << "child " << i;
        }
    }
    // Across, the totals are the largest child plus the margin.
    const Totals t = LinearTotals(kids, 20, 7, false);
    EXPECT_FLOAT_EQ(t.min, 30);
    EXPECT_FLOAT_EQ(t.preferred, 60);
    EXPECT_FLOAT_EQ(t.flexible, 1);
}

TEST(LayoutMath, GridCountsAndPlacesCells)
{
    const Margin none{0, 0, 0, 0};
    GridSettings free{none, 0, GridCorner::TopLeft, GridFill::RowsFirst, 100, 100, 0, 0, GridLines::Free, 2};
    // Five cells: one column at least, ceil(sqrt 5) = 3 preferred; 250 wide
    // fits floor(250.001 / 100) = 2 columns, so ceil(5 / 2) = 3 rows.
    Totals w = GridWidthTotals(free, 5);
    EXPECT_FLOAT_EQ(w.min, 100);
    EXPECT_FLOAT_EQ(w.preferred, 300);
    EXPECT_FLOAT_EQ(w.flexible, -1);
    EXPECT_FLOAT_EQ(GridHeightTotals(free, 5, 250).min, 300);
    std::vector<Placement> cells = GridPlaceCells(free, 5, 250, 300, 1);
    ASSERT_EQ(cells.size(), 5u);
    const std::vector<Placement> rowsFirst = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(cells[i].position, rowsFirst[i].position) << "child " << i;
        EXPECT_FLOAT_EQ(cells[i].size, rowsFirst[i].size) << "child " << i;
    }

    // Bottom right, columns first, 2 x 2: child 0 lower right, 1 upper right,
    // 2 lower left, 3 upper left.
    GridSettings corner = free;
    corner.corner = GridCorner::BottomRight;
    corner.fill = GridFill::ColumnsFirst;
    cells = GridPlaceCells(corner, 4, 200, 200, 1);
    const std::vector<Placement> fromCorner = {{100, 100}, {100, 0}, {0, 100}, {0, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(cells[i].position, fromCorner[i].position) << "child " << i;
        EXPECT_FLOAT_EQ(cells[i].size, fromCorner[i].size) << "child " << i;
    }

    // Spacing, margin and alignment: 3 fixed columns of 40 with 10 between
    // need 140; the group is 200 wide with margins 4 + 6, middle centre: the
    // block starts at 4 + (200 - 150) x 0.5 = 29; two rows of 30 with 5
    // between need 65 of 100 - 0: 0 + 35 x 0.5 = 17.5.
    GridSettings spaced{
        {4, 6, 0, 0}, 4, GridCorner::TopLeft, GridFill::RowsFirst, 40, 30, 10, 5, GridLines::FixedColumns, 3};
    cells = GridPlaceCells(spaced, 4, 200, 100, 1);
    const std::vector<Placement> aligned = {{29, 17.5f}, {79, 17.5f}, {129, 17.5f}, {29, 52.5f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(cells[i].position, aligned[i].position) << "child " << i;
        EXPECT_FLOAT_EQ(cells[i].size, aligned[i].size) << "child " << i;
    }
    // 4 + 6 + 3 x 50 - 10 = 150 wide; two rows: 0 + 2 x 35 - 5 = 65 high.
    EXPECT_FLOAT_EQ(GridWidthTotals(spaced, 4).preferred, 150);
    EXPECT_FLOAT_EQ(GridHeightTotals(spaced, 4, 0).preferred, 65);
}

TEST(LayoutMath, FixedRowCountsRoundOnlyBrokenQuotientsUp)
{
    const Margin none{0, 0, 0, 0};
    GridSettings rows{none, 0, GridCorner::TopLeft, GridFill::RowsFirst, 100, 100, 0, 0, GridLines::FixedRows, 3};
    struct Case
    {
        int32_t children;
        float width;
    };
    for (const Case& c : std::vector<Case>{{7, 300}, {6, 200}, {3, 100}, {1, 100}})
        EXPECT_FLOAT_EQ(GridWidthTotals(rows, c.children).preferred, c.width) << c.children << " children";
}

TEST(LayoutMath, SizeSourcesResolveByPriorityThenLargestValue)
{
    struct Case
    {
        const char* what;
        std::vector<SizeOpinion> sources;
        float expected;
        int32_t winner;
    };
    const std::vector<Case> cases = {
        {"no source keeps the fallback", {}, 0, -1},
        {"a layout element with no opinion leaves the other source", {{true, 1, -1}, {true, 0, 70}}, 70, 1},
        {"equal priorities: the larger value", {{true, 0, 50}, {true, 0, 80}}, 80, 1},
        {"higher priority wins though smaller", {{true, 0, 90}, {true, 1, 40}}, 40, 1},
        {"an inactive source is skipped", {{false, 5, 10}, {true, 0, 30}}, 30, 1},
        {"zero is an opinion", {{true, 1, 30}, {true, 2, 0}}, 0, 1},
        {"the lowest priority meets the fallback by value", {{true, INT_MIN, 5}}, 5, 0},
    };
    for (const Case& c : cases)
    {
        int32_t winner = 99;
        EXPECT_FLOAT_EQ(ResolveSize(c.sources, 0, &winner), c.expected) << c.what;
        EXPECT_EQ(winner, c.winner) << c.what;
    }
}

TEST(LayoutMath, AspectFitterParentModes)
{
    struct Case
    {
        AspectMode mode;
        float parentX, parentY, ratio;
        float x, y;
    };
    const std::vector<Case> cases = {
        {AspectMode::FitInside, 400, 300, 2, 400, 200}, {AspectMode::CoverParent, 400, 300, 2, 600, 300},
        {AspectMode::FitInside, 400, 100, 2, 200, 100}, {AspectMode::CoverParent, 400, 100, 2, 400, 200},
        {AspectMode::FitInside, 400, 200, 2, 400, 200}, {AspectMode::CoverParent, 400, 200, 2, 400, 200},
    };
    for (const Case& c : cases)
    {
        float x = 0, y = 0;
        AspectParentFit(c.mode, c.ratio, c.parentX, c.parentY, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << int(c.mode) << " " << c.parentX << "x" << c.parentY;
        EXPECT_FLOAT_EQ(y, c.y) << int(c.mode) << " " << c.parentX << "x" << c.parentY;
    }
}
} // namespace

// The data tools' probe cells: small point sets worked by hand, searched
// through the engine's own cell walk.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tools/datagen/ProbeTetrahedralizer.h"

namespace
{
dynamic_array<Vector3f> Points(std::initializer_list<Vector3f> list)
{
    dynamic_array<Vector3f> out;
    for (const Vector3f& p : list)
        out.push_back(p);
    return out;
}

const Vector3f kCorner{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

bool IsOuter(const ProbeTetrahedron& c)
{
    return c.indices[3] < 0;
}

double Det(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
           double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
}

// The point the cell's weights give back: the corners' mix, for an outer
// cell the corners moved t along their rays.
Vector3f Rebuild(const ProbeTetrahedralization& d, const ProbeTetrahedron& cell, const Vector4f& w, float t)
{
    const float weights[4] = {w.x, w.y, w.z, w.w};
    Vector3f p{};
    for (int k = 0; k < (IsOuter(cell) ? 3 : 4); ++k)
    {
        Vector3f corner = d.positions[size_t(cell.indices[k])];
        if (IsOuter(cell))
            corner = corner + t * d.hullRays[size_t(cell.indices[k])];
        p = p + weights[k] * corner;
    }
    return p;
}

// Finds the point from every cell as hint; each search must end in a cell
// holding it: weights at least 0 summing to 1 that give the point back.
void ExpectFoundFromEveryHint(const ProbeTetrahedralization& d, const Vector3f& p, bool outside)
{
    for (int32_t hint = 0; hint < int32_t(d.tetrahedra.size()); ++hint)
    {
        int32_t cell = hint;
        Vector4f w;
        float t = 0;
        FindProbeCell(d, p, cell, w, t);
        ASSERT_GE(cell, 0);
        const ProbeTetrahedron& c = d.tetrahedra[size_t(cell)];
        EXPECT_EQ(IsOuter(c), outside) << p.x << " " << p.y << " " << p.z << " from " << hint;
        for (float v : {w.x, w.y, w.z, w.w})
            EXPECT_GE(v, -1e-5f) << p.x << " " << p.y << " " << p.z << " from " << hint;
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
        const Vector3f back = Rebuild(d, c, w, t);
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
}

// Four probes make one tetrahedron and its four outer cells, one per face.
TEST(ProbeTetrahedralizer, FourProbesMakeOneTetrahedronAndFourOuterCells)
{
    ProbeTetrahedralization d;
    std::string error;
    ASSERT_TRUE(TetrahedralizeProbes(Points({kCorner, kX, kY, kZ}), d, error)) << error;
    ASSERT_EQ(d.tetrahedra.size(), 5u);
    const ProbeTetrahedron& tet = d.tetrahedra[0];
    EXPECT_FALSE(IsOuter(tet));
    std::set<int32_t> across(tet.neighbors, tet.neighbors + 4);
    EXPECT_EQ(across, (std::set<int32_t>{1, 2, 3, 4}));
    for (size_t i = 1; i < 5; ++i)
    {
        const ProbeTetrahedron& outer = d.tetrahedra[i];
        EXPECT_TRUE(IsOuter(outer));
        // The hull triangle faces the tetrahedron; its other faces the other outer cells.
        EXPECT_EQ(outer.neighbors[3], 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(outer.neighbors[k] >= 1 && outer.neighbors[k] <= 4 && size_t(outer.neighbors[k]) != i);
        // (h2 - h0) x (h1 - h0) faces away from the fourth probe.
        std::set<int32_t> hull(outer.indices, outer.indices + 3);
        int32_t away = 0;
        while (hull.count(away))
            ++away;
        const Vector3f h0 = d.positions[size_t(outer.indices[0])], h1 = d.positions[size_t(outer.indices[1])],
                       h2 = d.positions[size_t(outer.indices[2])];
        EXPECT_LT(Det(d.positions[size_t(away)] - h0, h2 - h0, h1 - h0), 0.0) << "outer cell " << i;
    }
    // The rays run from the centroid (0.25, 0.25, 0.25) to each probe.
    const Vector3f rays[4] = {
        {-0.25f, -0.25f, -0.25f}, {0.75f, -0.25f, -0.25f}, {-0.25f, 0.75f, -0.25f}, {-0.25f, -0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(d.hullRays[size_t(i)].x, rays[i].x) << i;
        EXPECT_FLOAT_EQ(d.hullRays[size_t(i)].y, rays[i].y) << i;
        EXPECT_FLOAT_EQ(d.hullRays[size_t(i)].z, rays[i].z) << i;
    }
    // Straight out from the slanted face: (2, 2, 2) = (0.25, 0.25, 0.25) + 7
    // ((1/3, 1/3, 1/3) - (0.25, 0.25, 0.25)), the face scaled by 1 + t = 21
    // about the centroid: t = 20, and the face's centre takes a third from each corner.
    {
        int32_t cell = 0;
        Vector4f w;
        float t = 0;
        FindProbeCell(d, Vector3f{2, 2, 2}, cell, w, t);
        ASSERT_TRUE(IsOuter(d.tetrahedra[size_t(cell)]));
        EXPECT_NEAR(t, 20.0f, 1e-3f);
        EXPECT_NEAR(w.x, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.y, 1.0f / 3.0f, 1e-5f);
        EXPECT_NEAR(w.z, 1.0f / 3.0f, 1e-5f);
        EXPECT_EQ(w.w, 0.0f);
    }
    // (0.1, 0.2, 0.3) = 0.4 corner + 0.1 x + 0.2 y + 0.3 z.
    int32_t cell = 3;
    Vector4f w;
    float t = 0;
    FindProbeCell(d, Vector3f{0.1f, 0.2f, 0.3f}, cell, w, t);
    ASSERT_EQ(cell, 0);
    const float expected[4] = {0.4f, 0.1f, 0.2f, 0.3f}; // by probe index
    const float got[4] = {w.x, w.y, w.z, w.w};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], expected[tet.indices[k]], 1e-5f) << "probe " << tet.indices[k];
    for (const Vector3f& p : {Vector3f{0.2f, 0.2f, -1.0f}, Vector3f{-0.5f, 0.3f, 0.3f}, Vector3f{2, 2, 2},
                              Vector3f{-1, -1, -1}, Vector3f{3, -0.1f, 0.2f}})
        ExpectFoundFromEveryHint(d, p, true);
}

// A cube's eight corners all lie on one sphere (centre (0.5, 0.5, 0.5),
// radius^2 0.75), so any split of the cube into tetrahedra without new
// corners is Delaunay: five (a corner cut off at each of four corners around
// a middle one) or six. Its hull is 12 triangles (2 V - 4 for V = 8), two on
// each face, and the tetrahedra fill the unit volume.
TEST(ProbeTetrahedralizer, ACubesCornersFillItOnceAndCloseItWithTwelveOuterCells)
{
    dynamic_array<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    ProbeTetrahedralization d;
    std::string error;
    ASSERT_TRUE(TetrahedralizeProbes(corners, d, error)) << error;
    size_t tetrahedra = 0, outer = 0;
    double volume = 0;
    for (const ProbeTetrahedron& c : d.tetrahedra)
    {
        if (IsOuter(c))
        {
            ++outer;
            // A hull triangle lies in one face of the cube: its three corners share a coordinate.
            const Vector3f a = d.positions[size_t(c.indices[0])], b = d.positions[size_t(c.indices[1])],
                           e = d.positions[size_t(c.indices[2])];
            EXPECT_TRUE((a.x == b.x && b.x == e.x) || (a.y == b.y && b.y == e.y) || (a.z == b.z && b.z == e.z));
            continue;
        }
        ++tetrahedra;
        const Vector3f v3 = d.positions[size_t(c.indices[3])];
        const double six = std::fabs(Det(d.positions[size_t(c.indices[0])] - v3, d.positions[size_t(c.indices[1])] - v3,
                                         d.positions[size_t(c.indices[2])] - v3));
        EXPECT_GT(six, 0.0);
        volume += six / 6.0;
    }
    EXPECT_EQ(outer, 12u);
    EXPECT_TRUE(tetrahedra == 5 || tetrahedra == 6) << tetrahedra;
    EXPECT_NEAR(volume, 1.0, 1e-9);
    // Every corner is a hull probe whose ray runs from the centre to it.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(d.hullRays[i].x, d.positions[i].x - 0.5f);
        EXPECT_EQ(d.hullRays[i].y, d.positions[i].y - 0.5f);
        EXPECT_EQ(d.hullRays[i].z, d.positions[i].z - 0.5f);
    }

    // Points off every plane through three corners (x = y, x + y = 1,
    // x + y + z = 1 and the like: no signed sum of 0.11, 0.13 and 0.17 is a
    // multiple of 0.2) lie in exactly one tetrahedron, which the walk finds
    // from any hint.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k)
            {
                const Vector3f p{0.11f + 0.2f * i, 0.13f + 0.2f * j, 0.17f + 0.2f * k};
                int holding = 0, holder = -1;
                for (size_t n = 0; n < d.tetrahedra.size(); ++n)
                {
                    const ProbeTetrahedron& c = d.tetrahedra[n];
                    if (IsOuter(c))
                        continue;
                    // Barycentrics by Cramer's rule from the positions alone.
                    const Vector3f v3 = d.positions[size_t(c.indices[3])];
                    const Vector3f e0 = d.positions[size_t(c.indices[0])] - v3,
                                   e1 = d.positions[size_t(c.indices[1])] - v3,
                                   e2 = d.positions[size_t(c.indices[2])] - v3, q = p - v3;
                    const double whole = Det(e0, e1, e2);
                    const double w0 = Det(q, e1, e2) / whole, w1 = Det(e0, q, e2) / whole, w2 = Det(e0, e1, q) / whole;
                    if (w0 >= 0 && w1 >= 0 && w2 >= 0 && 1 - w0 - w1 - w2 >= 0)
                        ++holding, holder = int(n);
                }
                ASSERT_EQ(holding, 1) << p.x << " " << p.y << " " << p.z;
                int32_t cell = 0;
                Vector4f w;
                float t = 0;
                FindProbeCell(d, p, cell, w, t);
                EXPECT_EQ(cell, holder);
                ExpectFoundFromEveryHint(d, p, false);
            }
    for (const Vector3f& p :
         {Vector3f{0.5f, 0.5f, 2.0f}, Vector3f{-1.0f, 0.3f, 0.4f}, Vector3f{2, 2, 2}, Vector3f{0.3f, -0.2f, 0.6f}})
        ExpectFoundFromEveryHint(d, p, true);
}

// A probe grid with probes inside: interior probes get no ray, and every
// point of the grid's box is found in a tetrahedron.
TEST(ProbeTetrahedralizer, AGridWithInnerProbesIsFilledAndInnerProbesHaveNoRay)
{
    dynamic_array<Vector3f> grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                grid.push_back(Vector3f{float(i), float(j), float(k)});
    ProbeTetrahedralization d;
    std::string error;
    ASSERT_TRUE(TetrahedralizeProbes(grid, d, error)) << error;
    // Probe 13 is (1, 1, 1), the middle one.
    EXPECT_EQ(d.hullRays[13].x, 0.0f);
    EXPECT_EQ(d.hullRays[13].y, 0.0f);
    EXPECT_EQ(d.hullRays[13].z, 0.0f);
    double volume = 0;
    for (const ProbeTetrahedron& c : d.tetrahedra)
        if (!IsOuter(c))
        {
            const Vector3f v3 = d.positions[size_t(c.indices[3])];
            volume += std::fabs(Det(d.positions[size_t(c.indices[0])] - v3, d.positions[size_t(c.indices[1])] - v3,
                                    d.positions[size_t(c.indices[2])] - v3)) /
                      6.0;
        }
    EXPECT_NEAR(volume, 8.0, 1e-9); // the 2 x 2 x 2 box
    for (const Vector3f& p : {Vector3f{0.3f, 1.7f, 0.9f}, Vector3f{1.41f, 0.23f, 1.87f}, Vector3f{1.9f, 1.9f, 0.1f}})
        ExpectFoundFromEveryHint(d, p, false);
    ExpectFoundFromEveryHint(d, Vector3f{1.0f, 1.3f, 3.5f}, true);
}

TEST(ProbeTetrahedralizer, PointSetsWithoutVolumeAreRefused)
{
    struct Case
    {
        const char* what;
        dynamic_array<Vector3f> points;
        const char* message;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"three", Points({kCorner, kX, kY}), "light probes need at least four positions, not 3"},
        {"a shared place", Points({kCorner, kX, kY, kZ, kX}), "light probes 1 and 4 share a place"},
        {"one plane", Points({kCorner, kX, kY, Vector3f{1, 1, 0}, Vector3f{2, 3, 0}}),
         "the light probes all lie in one plane"},
        {"one line", Points({kCorner, kX, Vector3f{2, 0, 0}, Vector3f{3, 0, 0}}),
         "the light probes all lie on one line"},
        {"not finite", Points({kCorner, kX, Vector3f{0, nan, 0}, kZ}),
         "light probe 2 has a position that is not finite"},
    };
    for (const Case& c : cases)
    {
        ProbeTetrahedralization d;
        std::string error;
        EXPECT_FALSE(TetrahedralizeProbes(c.points, d, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}
} // namespace

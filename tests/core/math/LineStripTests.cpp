// The strip builder's segment lengths, side directions and corner offsets,
// its handling of coincident points, and the two vertex writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/LineStrip.h"

namespace
{
struct Built
{
    std::vector<Vector4f> positions;
    std::vector<float> lengths, widths;
    std::vector<Vector2f> normals, corners;
    float total[4] = {0, 0, 0, 0};
};

Built Build(const std::vector<float>& xyz, int alignment, float width, const Matrix4x4f& m = Matrix4x4f::identity)
{
    const size_t n = xyz.size() / 3;
    Built b;
    b.positions.resize(n);
    b.lengths.resize(n);
    b.widths.resize(n);
    b.normals.resize(n);
    b.corners.resize(n);
    LineStrip s;
    s.positions = b.positions.data();
    s.segmentLengths = b.lengths.data();
    s.relativeWidths = b.widths.data();
    s.normals = b.normals.data();
    s.cornerOffsets = b.corners.data();
    s.count = n;
    s.alignment = alignment;
    BuildLineStrip(s, b.total, m, xyz.data(), width);
    return b;
}
} // namespace

TEST(LineStrip, AStraightStripMeasuresItsSegmentsAndOffsetsCornersByTheNegatedSide)
{
    // Along +x, facing z: D = previous - current = (-1, 0), side (D.y, -D.x) = (0, 1).
    const Built b = Build({0, 0, 0, 1, 0, 0, 2, 0, 0}, 1, 0.1f);
    EXPECT_EQ(b.lengths[0], 0.0f);
    EXPECT_EQ(b.lengths[1], 1.0f);
    EXPECT_EQ(b.lengths[2], 1.0f);
    for (float t : b.total)
        EXPECT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(b.widths[1], 5.0f); // 1 / (2 x 0.1)
    for (const Vector2f& n : b.normals)
    {
        EXPECT_FLOAT_EQ(n.x, 0.0f);
        EXPECT_FLOAT_EQ(n.y, 1.0f);
    }
    EXPECT_FLOAT_EQ(b.corners[0].x, 0.0f);
    EXPECT_FLOAT_EQ(b.corners[0].y, -1.0f);
}

TEST(LineStrip, ARightAngleCornerReachesTheMiterPointAtRootTwo)
{
    // Right along x, then up along y: sides (0, 1) then (-1, 0); the offset
    // edges y = -1 and x = 1 (nearly: the vertical slope is clamped) meet at (1, -1).
    const Built b = Build({0, 0, 0, 1, 0, 0, 1, 1, 0}, 1, 0.1f);
    EXPECT_NEAR(b.corners[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.corners[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(b.corners[0]), std::sqrt(2.0f), 1e-4f);
    // A strip as wide as its segments is limited to length 1 + the width share.
    const Built wide = Build({0, 0, 0, 0.1f, 0, 0, 0.1f, 0.1f, 0}, 1, 0.5f);
    EXPECT_LE(Magnitude(wide.corners[0]), 1.0f + 1e-5f);
}

TEST(LineStrip, CoincidentPointsTakeTheNextDirectionAndAllCoincidentTakeX)
{
    const Built b = Build({0, 0, 0, 0, 0, 0, 1, 0, 0}, 1, 0.1f);
    EXPECT_FLOAT_EQ(b.normals[1].y, 1.0f); // from point 1 to 2, like the segment after it
    const Built same = Build({2, 2, 0, 2, 2, 0, 2, 2, 0}, 1, 0.1f);
    for (const Vector2f& n : same.normals) // direction (1, 0, 0): side (0, -1)
    {
        EXPECT_FLOAT_EQ(n.x, 0.0f);
        EXPECT_FLOAT_EQ(n.y, -1.0f);
    }
    // Two points: no corners, and a total of at least 1e-6.
    const Built two = Build({5, 5, 5, 5, 5, 5}, 1, 0.1f);
    EXPECT_EQ(two.total[0], 1e-6f);
    EXPECT_EQ(two.corners[0].x, 0.0f);
}

TEST(LineStrip, FacingTheViewerCrossesTheViewRayWithTheDirection)
{
    // Points 10 in front of the eye along -z: R x D for D = (-1, 0, 0) has xy (0, 10) -> side (0, 1).
    Matrix4x4f toCamera = Matrix4x4f::identity;
    toCamera.Get(2, 3) = -10.0f;
    const Built b = Build({0, 0, 0, 1, 0, 0}, 0, 0.1f, toCamera);
    EXPECT_FLOAT_EQ(b.positions[1].z, -10.0f);
    EXPECT_NEAR(b.normals[1].x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.normals[1].y, 1.0f, 1e-5f);
}

TEST(LineStrip, WritersPlaceTheVertexAndTheLightingFrame)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = 1.0f;
    m.Get(1, 3) = 2.0f;
    uint8_t buffer[sizeof(LitTrailVertex)];
    uint8_t* end = WriteTrailVertex(buffer, m, {1, 1, 1}, 0x11223344u, 0.25f, 1.0f);
    EXPECT_EQ(end - buffer, 24);
    TrailVertex v;
    std::memcpy(&v, buffer, sizeof(v));
    EXPECT_EQ(v.position[0], 2.0f);
    EXPECT_EQ(v.position[1], 3.0f);
    EXPECT_EQ(v.position[2], 1.0f);
    EXPECT_EQ(v.color, 0x11223344u);
    EXPECT_EQ(v.uv[0], 0.25f);
    EXPECT_EQ(v.uv[1], 1.0f);
    end = WriteLitTrailVertex(buffer, m, {0, 0, 0}, 7u, 0.5f, {0.6f, 0.8f}, 0.0f);
    EXPECT_EQ(end - buffer, 52);
    LitTrailVertex l;
    std::memcpy(&l, buffer, sizeof(l));
    EXPECT_EQ(l.normal[2], 1.0f); // the third column
    // first column x side.y + second column x side.x = (0.8, 0.6, 0), w = 1
    EXPECT_FLOAT_EQ(l.tangent[0], 0.8f);
    EXPECT_FLOAT_EQ(l.tangent[1], 0.6f);
    EXPECT_EQ(l.tangent[3], 1.0f);
}

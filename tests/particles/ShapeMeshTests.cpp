// Mesh shapes: the area table and its lookup, the three placements'
// distributions at a fixed seed, strips sampled like their triangle lists,
// untrusted indices, and a shape module resolving a mesh with its
// material index kept within the sub-meshes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/particles/modules/ShapeMesh.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
// Triangle A (area 3) at x 0..3 and triangle B (area 1) at x 10..11, no shared corners.
const std::vector<Vector3f> kTwo = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}};
const std::vector<uint16_t> kTwoList = {3, 4, 5, 0, 1, 2};

ShapeMeshVertices Vertices(const std::vector<Vector3f>& positions)
{
    ShapeMeshVertices v;
    v.positions = reinterpret_cast<const uint8_t*>(positions.data());
    v.positionStride = 12;
    v.vertexCount = uint32_t(positions.size());
    return v;
}

// The share of points with x below 5 over 1000 calls of four.
float ShareOnA(int placement, const ShapeMeshTable& table, const ShapeMeshVertices& v)
{
    XorShiftRandom4 random;
    random.Seed(99u);
    int onA = 0;
    for (int call = 0; call < 1000; ++call)
    {
        ShapeMeshPoints pts;
        if (placement == 0)
            SampleMeshVertex(table, v, 0.0f, random, pts);
        else if (placement == 1)
            SampleMeshEdge(table, v, 0.0f, random, pts);
        else
            SampleMeshTriangle(table, v, 0.0f, random, pts);
        for (const Vector3f& p : pts.position)
            onA += p.x < 5.0f;
    }
    return float(onA) / 4000.0f;
}
} // namespace

TEST(ShapeMesh, TrianglesAreSortedByAreaWithALookupOverTheirSums)
{
    ShapeMeshTable table;
    const ShapeMeshVertices v = Vertices(kTwo);
    const ShapeMeshSubMesh sm{kTwoList.data(), 6, 0};
    ASSERT_TRUE(table.Build(v, &sm, 1, true));
    ASSERT_EQ(table.Triangles().size(), 2u);
    EXPECT_EQ(table.Triangles()[0].area, 3.0f); // the larger first, though listed second
    EXPECT_EQ(table.Triangles()[0].i0, 0u);
    EXPECT_EQ(table.TotalArea(), 4.0f);
    // Two entries, step 2: the first starts at 0 on triangle 0; at target 2 triangle 0 (area 3) is not passed.
    ASSERT_EQ(table.Lookup().size(), 2u);
    EXPECT_EQ(table.Lookup()[1].areaBefore, 0.0f);
    EXPECT_EQ(table.Lookup()[1].triangle, 0);
    EXPECT_EQ(table.ChooseByArea(0.7f), 0);
    EXPECT_EQ(table.ChooseByArea(0.8f), 1);
    EXPECT_EQ(table.ChooseByArea(1.0f), 1);
    // Without a lookup the walk starts at the first triangle and chooses the same.
    table.DropLookup();
    EXPECT_EQ(table.ChooseByArea(0.7f), 0);
    EXPECT_EQ(table.ChooseByArea(0.8f), 1);
}

TEST(ShapeMesh, PlacementsShareThePointsByAreaOrByTriangle)
{
    ShapeMeshTable table;
    const ShapeMeshVertices v = Vertices(kTwo);
    const ShapeMeshSubMesh sm{kTwoList.data(), 6, 0};
    ASSERT_TRUE(table.Build(v, &sm, 1, true));
    // Triangle and Edge placement follow area (3 of 4); Vertex picks each triangle half the time.
    EXPECT_NEAR(ShareOnA(2, table, v), 0.75f, 0.03f);
    EXPECT_NEAR(ShareOnA(1, table, v), 0.75f, 0.03f);
    EXPECT_NEAR(ShareOnA(0, table, v), 0.5f, 0.03f);
    // Edge points lie on an edge of triangle B's right angle corner (x = 10, y = 0 or the hypotenuse).
    XorShiftRandom4 random;
    random.Seed(5u);
    for (int call = 0; call < 50; ++call)
    {
        ShapeMeshPoints pts;
        SampleMeshEdge(table, v, 0.0f, random, pts);
        for (const Vector3f& p : pts.position)
        {
            const float x = p.x < 5.0f ? p.x / 3.0f : p.x - 10.0f, y = p.y / 2.0f;
            const bool onEdge = std::fabs(x) < 1e-4f || std::fabs(y) < 1e-4f || std::fabs(x + y - 1.0f) < 1e-4f;
            EXPECT_TRUE(onEdge) << p.x << " " << p.y;
        }
    }
}

TEST(ShapeMesh, AStripSamplesTheSameSurfaceAsItsTriangleList)
{
    // The quad (0,0)-(2,0)-(0,1)-(2,1) as a strip, with a degenerate repeat, and as its list.
    const std::vector<Vector3f> quad = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    const std::vector<uint16_t> strip = {0, 1, 2, 3, 3};
    const std::vector<uint16_t> list = {0, 1, 2, 2, 1, 3};
    const ShapeMeshVertices v = Vertices(quad);
    ShapeMeshTable a, b;
    const ShapeMeshSubMesh s{strip.data(), 5, 1}, l{list.data(), 6, 0};
    ASSERT_TRUE(a.Build(v, &s, 1, true));
    ASSERT_TRUE(b.Build(v, &l, 1, true));
    ASSERT_EQ(a.Triangles().size(), 2u);
    for (size_t t = 0; t < 2; ++t)
    {
        EXPECT_EQ(a.Triangles()[t].area, b.Triangles()[t].area);
        EXPECT_EQ(a.Triangles()[t].i0, b.Triangles()[t].i0);
        EXPECT_EQ(a.Triangles()[t].i2, b.Triangles()[t].i2);
    }
    XorShiftRandom4 ra, rb;
    ra.Seed(3u);
    rb.Seed(3u);
    for (int call = 0; call < 20; ++call)
    {
        ShapeMeshPoints pa, pb;
        SampleMeshTriangle(a, v, 0.0f, ra, pa);
        SampleMeshTriangle(b, v, 0.0f, rb, pb);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pa.position[k], pb.position[k]);
    }
}

TEST(ShapeMesh, MeshesThatCannotBeSampledLeaveTheTableEmpty)
{
    const ShapeMeshVertices v = Vertices(kTwo);
    const std::vector<uint16_t> outside = {0, 1, 6};
    const struct
    {
        ShapeMeshSubMesh sm;
    } cases[] = {{{nullptr, 6, 0}}, {{kTwoList.data(), 6, 3}}, {{outside.data(), 3, 0}}};
    for (const auto& c : cases)
    {
        ShapeMeshTable table;
        EXPECT_FALSE(table.Build(v, &c.sm, 1, true));
        EXPECT_TRUE(table.Empty());
        EXPECT_EQ(table.TotalArea(), 0.0f);
    }
}

TEST(ShapeMesh, TheShapeResolvesItsMeshClampsTheMaterialIndexAndEmitsOnTheSurface)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kTwo.data(), uint32_t(kTwo.size())));
    mesh->SetSubMeshCount(3);
    const uint32_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(a, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(b, 3, 1, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(b, 3, 2, kPrimitiveTriangles));
    {
        SystemHolder h;
        MakePlain(h.ps());
        ShapeModule& shape = h.ps().GetModules().shape;
        shape.enabled = true;
        shape.type = kShapeMesh;
        shape.m_Mesh = mesh->GetInstanceID();
        shape.placementMode = kShapePlacementTriangle;
        shape.m_MeshMaterialIndex = 7;
        shape.m_UseMeshMaterialIndex = true;
        shape.PrepareMesh();
        EXPECT_EQ(shape.m_MeshMaterialIndex, 2);
        ASSERT_TRUE(shape.HasMeshTable());
        EXPECT_EQ(shape.mesh.table.Triangles().size(), 1u); // only sub-mesh 2
        EXPECT_EQ(shape.mesh.table.SubMeshColors().size(), 1u);
        // Emitted particles start on triangle B (sub-mesh 2) with no speed to move them.
        ParticleSystem& ps = h.ps();
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
        ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 100.0f);
        TestClock().maximum = 1.0f;
        ps.Play();
        ps.Update(0, 0, 0.1f);
        ASSERT_GT(ps.GetParticleCount(), 0u);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const float x = ps.GetStorage().Get(kParticlePositionX)[i] - 10.0f;
            const float y = ps.GetStorage().Get(kParticlePositionY)[i] / 2.0f;
            EXPECT_GE(x, -1e-4f);
            EXPECT_GE(y, -1e-4f);
            EXPECT_LE(x + y, 1.0f + 1e-4f);
        }
        // A sub-mesh of lines drops the whole mesh.
        const uint32_t line[2] = {0, 1};
        ASSERT_TRUE(mesh->SetIndices(line, 2, 2, kPrimitiveLines));
        shape.PrepareMesh();
        EXPECT_FALSE(shape.HasMeshTable());
    }
    DestroyObjectWithChecks(mesh);
}

// Mesh shapes: the area table and its lookup, the three placements'
// distributions at a fixed seed, strips sampled like their triangle lists,
// untrusted indices, a shape module resolving a mesh with its material index
// kept within the sub-meshes, and a skinned renderer's shape emitting from
// the renderer's current pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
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
        // The bounds estimate starts from the first sub-mesh's box.
        const AABB first = mesh->GetSubMesh(0).localAABB;
        EXPECT_GT(first.m_Extent.x, 0.0f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(shape.meshBounds.m_Center[k], first.m_Center[k]) << k;
            EXPECT_EQ(shape.meshBounds.m_Extent[k], first.m_Extent[k]) << k;
        }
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

// A skinned triangle in a pose worked by hand. Bind poses are the identity;
// bone 0 stands at (5, 0, 0), bone 1 at the origin turned 90 degrees about z,
// which takes (x, y, z) to (-y, x, z). Corner 0 follows bone 0, corner 1
// bone 1, corner 2 both by halves; the unused vertex 3 names bone 7, which
// does not exist. So, with every bone of a vertex:
//   corner 0: (0, 0, 0) + (5, 0, 0)                       = (5, 0, 0)
//   corner 1: (1, 0, 0) turned                            = (0, 1, 0)
//   corner 2: 0.5 (0 + 5, 1, 0) + 0.5 (-1, 0, 0)          = (2, 0.5, 0)
// and with one bone a vertex (its first, bone 0) corner 2 = (5, 1, 0).
// A blend shape moving corner 0 by (0, 0, 2) at full weight 100, set to 50,
// adds (0, 0, 1) before the bones: corner 0 = (5, 0, 1).
// The renderer stands at (0, 0, 10) and is the emitter, so the pose taken in
// its frame comes back to these world places through the emitter matrix.
TEST(ShapeMesh, ASkinnedRenderersShapeEmitsFromTheCurrentPose)
{
    const std::vector<Vector3f> bind = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 3}};
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(bind.data(), uint32_t(bind.size())));
    ASSERT_TRUE(mesh->SetNormals(normals.data(), uint32_t(normals.size())));
    const uint32_t tri[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles));
    BoneWeights4 w[4];
    w[0].weight[0] = 1.0f;
    w[1].weight[0] = 1.0f;
    w[1].boneIndex[0] = 1;
    w[2].weight[0] = w[2].weight[1] = 0.5f;
    w[2].boneIndex[1] = 1;
    w[3].weight[0] = 1.0f;
    w[3].boneIndex[0] = 7;
    mesh->SetBoneWeights(w, 4);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindPoses(poses, 2);
    BlendShapeData& shapes = mesh->GetBlendShapes();
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 0, 2);
    delta.index = 0;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);

    GameObject* bone0 = CreateGameObject("Bone 0", "Transform", nullptr);
    GameObject* bone1 = CreateGameObject("Bone 1", "Transform", nullptr);
    bone0->GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    bone1->GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    GameObject* body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    body->GetTransformPtr()->SetPosition(Vector3f(0, 0, 10));
    auto* skinned = body->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    skinned->SetMeshInstanceID(mesh->GetInstanceID());
    const InstanceID boneTransforms[2] = {bone0->GetTransformPtr()->GetInstanceID(),
                                          bone1->GetTransformPtr()->GetInstanceID()};
    skinned->SetBones(boneTransforms, 2);

    // A vertex naming a bone past the matrices stays in the renderer's frame.
    {
        SkinningData* pose = skinned->PrepareSkinningData(Matrix4x4f::identity);
        ASSERT_NE(pose, nullptr);
        Vector3f p = bind[3], n(0, 0, 1);
        pose->PoseVertex(3, p, n);
        EXPECT_NEAR(p.x, 3.0f, 1e-5f);
        EXPECT_NEAR(p.z, 13.0f, 1e-5f);
        SkinningData::Release(pose);
    }

    struct Case
    {
        int32_t quality;
        float blendWeight;
        Vector3f corners[3];
    } cases[] = {
        {4, 0.0f, {{5, 0, 0}, {0, 1, 0}, {2, 0.5f, 0}}},
        {2, 0.0f, {{5, 0, 0}, {0, 1, 0}, {2, 0.5f, 0}}},
        {1, 0.0f, {{5, 0, 0}, {0, 1, 0}, {5, 1, 0}}},
        {4, 50.0f, {{5, 0, 1}, {0, 1, 0}, {2, 0.5f, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quality);
        skinned->SetQuality(c.quality);
        skinned->SetBlendShapeWeight(0, c.blendWeight);
        SystemHolder h;
        MakePlain(h.ps());
        ParticleSystem& ps = h.ps();
        ShapeModule& shape = ps.GetModules().shape;
        shape.enabled = true;
        shape.type = kShapeSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
        shape.placementMode = kShapePlacementVertex;
        ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
        ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 400.0f);
        TestClock().maximum = 1.0f;
        ps.Play();
        // What the frame's first particle step does before the update.
        shape.PrepareMesh(ps.GetEmitterWorldToLocal());
        ps.Update(0, 0, 0.1f);
        ps.SyncJobs();
        ASSERT_GE(ps.GetParticleCount(), 20u);
        int hits[3] = {0, 0, 0};
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const Vector3f p(ps.GetStorage().Get(kParticlePositionX)[i], ps.GetStorage().Get(kParticlePositionY)[i],
                             ps.GetStorage().Get(kParticlePositionZ)[i]);
            int corner = -1;
            for (int k = 0; k < 3; ++k)
                if (Magnitude(p - c.corners[k]) < 1e-4f)
                    corner = k;
            ASSERT_GE(corner, 0) << p.x << ", " << p.y << ", " << p.z;
            ++hits[corner];
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(hits[k], 0) << k;
    }
    // Edge and Triangle placement blend the posed corners A (5, 0, 0),
    // B (0, 1, 0), C (2, 0.5, 0): every point lies on a side of ABC, or
    // inside it (in the plane z = 0 with barycentric weights in [0, 1]).
    skinned->SetQuality(4);
    skinned->SetBlendShapeWeight(0, 0.0f);
    const Vector3f A(5, 0, 0), B(0, 1, 0), C(2, 0.5f, 0);
    auto onSegment = [](const Vector3f& p, const Vector3f& a, const Vector3f& b)
    {
        const Vector3f ab = b - a;
        const float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0f, 1.0f);
        return Magnitude(p - (a + ab * t)) < 1e-4f;
    };
    auto inside = [&](const Vector3f& p)
    {
        // Weights of B and C by the 2D cross products over the signed area of ABC.
        auto cross = [](const Vector3f& u, const Vector3f& v) { return u.x * v.y - u.y * v.x; };
        const float area = cross(B - A, C - A);
        const float wb = cross(p - A, C - A) / area, wc = cross(B - A, p - A) / area;
        return std::fabs(p.z) < 1e-4f && wb >= -1e-4f && wc >= -1e-4f && wb + wc <= 1.0f + 1e-4f;
    };
    for (int32_t placement : {kShapePlacementEdge, kShapePlacementTriangle})
    {
        SCOPED_TRACE(placement);
        SystemHolder h;
        MakePlain(h.ps());
        ParticleSystem& ps = h.ps();
        ShapeModule& shape = ps.GetModules().shape;
        shape.enabled = true;
        shape.type = kShapeSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
        shape.placementMode = placement;
        ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
        ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 400.0f);
        TestClock().maximum = 1.0f;
        ps.Play();
        shape.PrepareMesh(ps.GetEmitterWorldToLocal());
        ps.Update(0, 0, 0.1f);
        ps.SyncJobs();
        ASSERT_GE(ps.GetParticleCount(), 20u);
        int interior = 0;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const Vector3f p(ps.GetStorage().Get(kParticlePositionX)[i], ps.GetStorage().Get(kParticlePositionY)[i],
                             ps.GetStorage().Get(kParticlePositionZ)[i]);
            const bool edge = onSegment(p, A, B) || onSegment(p, B, C) || onSegment(p, C, A);
            if (placement == kShapePlacementEdge)
            {
                EXPECT_TRUE(edge) << p.x << ", " << p.y << ", " << p.z;
            }
            else
            {
                EXPECT_TRUE(inside(p)) << p.x << ", " << p.y << ", " << p.z;
                interior += !edge;
            }
        }
        if (placement == kShapePlacementTriangle)
        {
            EXPECT_GT(interior, 0);
        }
    }
    // A renderer that goes away leaves the shape without a mesh.
    {
        SystemHolder h;
        MakePlain(h.ps());
        ShapeModule& shape = h.ps().GetModules().shape;
        shape.enabled = true;
        shape.type = kShapeSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
        shape.PrepareMesh();
        EXPECT_TRUE(shape.HasMeshTable());
        DestroyObjectWithChecks(body);
        shape.PrepareMesh();
        EXPECT_FALSE(shape.HasMeshTable());
    }
    DestroyObjectWithChecks(bone0);
    DestroyObjectWithChecks(bone1);
    DestroyObjectWithChecks(mesh);
}

// Mesh particles: the vertices the geometry job writes for each particle
// (alignment, rotation, size and emitter scale, normals, tangents, colours,
// texture coordinates with the sheet's frames, custom streams, the walk in
// sort order and its ranges), and the renderer's mesh cache and layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <xxhash.h>

#include "engine/core/math/Vector4f.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
constexpr float kPi = 3.14159265358979f;

// Three vertices on the axes, normals along x, tangents along x (w -1),
// colours (255, 128, 0, 255), texture coordinates (1, 1), (0, 1), (1, 0).
Mesh* AxisMesh(bool withUV2 = false)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f positions[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3f normals[3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
    const ColorRGBA32 colors[3] = {{255, 128, 0, 255}, {255, 128, 0, 255}, {255, 128, 0, 255}};
    const float uv[6] = {1, 1, 0, 1, 1, 0};
    const float uv2[6] = {0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetVertices(positions, 3));
    EXPECT_TRUE(mesh->SetNormals(normals, 3));
    EXPECT_TRUE(mesh->SetTangents(tangents, 3));
    EXPECT_TRUE(mesh->SetColors32(colors, 3));
    EXPECT_TRUE(mesh->SetUv(0, uv, 2, 3));
    if (withUV2)
    {
        EXPECT_TRUE(mesh->SetUv(2, uv2, 2, 3));
    }
    EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));
    return mesh;
}

// One geometry job over a storage of `n` particles drawing `mesh`, with the
// built-in mesh layout of the mesh's channels unless a custom one is given.
struct MeshJob
{
    ParticleStorage storage;
    ParticleGeometryJobData job;

    MeshJob(Mesh* mesh, size_t n, int uvChannels = 1)
    {
        storage.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            storage.Get(kParticlePositionX)[i] = 1.0f;
            storage.Get(kParticlePositionY)[i] = 2.0f;
            storage.Get(kParticlePositionZ)[i] = 3.0f;
            storage.Get(kParticleSizeX)[i] = 2.0f;
            storage.Get(kParticleInvStartLifetime)[i] = 1.0f;
            storage.Colors()[i] = 0xFF3264C8u; // (200, 100, 50, 255)
        }
        job.storage = &storage;
        job.count = uint32_t(n);
        job.meshMode = true;
        job.settings.renderMode = kParticleRenderMesh;
        job.settings.renderAlignment = kParticleAlignWorld;
        ParticleMeshPlan& plan = job.mesh;
        plan.meshes[0] = mesh->AcquireSharedMeshData();
        plan.vertexCounts[0] = mesh->GetVertexCount();
        plan.indexCounts[0] = mesh->GetTotalIndexCount();
        plan.indexData[0] = plan.meshes[0]->GetIndices();
        plan.meshCount = 1;
        EXPECT_TRUE(PlanParticleMeshDraw(plan, storage.Seeds(), n));
        BuildParticleMeshVertexLayout(true, true, uvChannels, job.layout);
    }
    ~MeshJob() { ReleaseParticleMeshPlan(job.mesh); }
    const float* Vertex(size_t index, int offset = 0) const
    {
        return reinterpret_cast<const float*>(job.customVertices.data() + index * job.layout.vertexStride + offset);
    }
    Vector3f Position(size_t index) const
    {
        const float* f = Vertex(index);
        return {f[0], f[1], f[2]};
    }
};

void ExpectNear(const Vector3f& got, const Vector3f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A renderer on a game object of its own, destroyed with the holder.
struct RendererHolder
{
    GameObject* go = CreateGameObject("Mesh Particles", "Transform", "ParticleSystemRenderer", nullptr);
    ParticleSystemRenderer* r = go->QueryComponent<ParticleSystemRenderer>();
    ~RendererHolder() { DestroyObjectWithChecks(go); }
    ParticleSystemRenderer* operator->() { return r; }
};

Matrix4x4f Translation(const Vector3f& p)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetPosition(p);
    return m;
}

// A turn of 90 degrees about z: x goes to y.
Matrix4x4f QuarterTurnZ()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0;
    m.Get(1, 0) = 1;
    m.Get(0, 1) = -1;
    m.Get(1, 1) = 0;
    return m;
}
} // namespace

// A particle of size 2 at (1, 2, 3): each mesh vertex lands at the centre
// plus twice its turned position.
TEST(MeshParticles, AlignmentAndRotationPlaceEachVertex)
{
    const struct
    {
        const char* what;
        int32_t alignment;
        Vector3f velocity;
        Matrix4x4f cameraToWorld, emitterRotation;
        bool axis;         // an axis stream of (0, 0, 1)
        Vector3f rotation; // rotation x, y (with 3D rotation), z
        bool rotation3D, negate;
        Vector3f expected[3]; // the vertices (1,0,0), (0,1,0), (0,0,1) turned
    } cases[] = {
        {"world",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"about the axis z",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         true,
         {0, 0, kPi / 2},
         false,
         false,
         {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {"no axis: about y",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {0, 0, kPi / 2},
         false,
         false,
         {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"local",
         kParticleAlignLocal,
         {},
         Matrix4x4f::identity,
         QuarterTurnZ(),
         false,
         {},
         false,
         false,
         {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {"view: the camera frame turned round",
         kParticleAlignView,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {"velocity along z",
         kParticleAlignVelocity,
         {0, 0, 5},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"velocity along x",
         kParticleAlignVelocity,
         {5, 0, 0},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"facing a camera behind",
         kParticleAlignFacing,
         {},
         Translation({1, 2, -7}),
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"facing a camera on the right",
         kParticleAlignFacing,
         {},
         Translation({11, 2, 3}),
         Matrix4x4f::identity,
         false,
         {},
         false,
         false,
         {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {"3D: x a quarter turn",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {kPi / 2, 0, 0},
         true,
         false,
         {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {"3D negated along the direction",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {kPi / 2, 0, 0},
         true,
         true,
         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"3D: z first, then x",
         kParticleAlignWorld,
         {},
         Matrix4x4f::identity,
         Matrix4x4f::identity,
         false,
         {kPi / 2, 0, kPi / 2},
         true,
         false,
         {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},
    };
    Mesh* mesh = AxisMesh();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshJob f(mesh, 1);
        f.job.settings.renderAlignment = c.alignment;
        f.job.cameraToWorld = c.cameraToWorld;
        f.job.emitterRotation = c.emitterRotation;
        f.job.negateRotation = c.negate;
        f.storage.Get(kParticleVelocityX)[0] = c.velocity.x;
        f.storage.Get(kParticleVelocityY)[0] = c.velocity.y;
        f.storage.Get(kParticleVelocityZ)[0] = c.velocity.z;
        if (c.axis)
        {
            f.storage.Enable(kParticleGroupAxisOfRotation);
            f.storage.Get(kParticleAxisOfRotationX)[0] = 0;
            f.storage.Get(kParticleAxisOfRotationY)[0] = 0;
            f.storage.Get(kParticleAxisOfRotationZ)[0] = 1;
        }
        if (c.rotation3D)
        {
            f.storage.Enable(kParticleGroupRotation3D);
            f.storage.Get(kParticleRotationX)[0] = c.rotation.x;
            f.storage.Get(kParticleRotationY)[0] = c.rotation.y;
        }
        f.storage.Get(kParticleRotationZ)[0] = c.rotation.z;
        GenerateParticleMeshes(f.job);
        ASSERT_EQ(f.job.customVertices.size(), 3u * f.job.layout.vertexStride);
        for (int v = 0; v < 3; ++v)
            ExpectNear(f.Position(size_t(v)), Vector3f(1, 2, 3) + c.expected[v] * 2.0f, "vertex");
    }
    Object::DestroyObject(mesh);
}

TEST(MeshParticles, EmitterScalePivotAndDeathScaleTheInstance)
{
    Mesh* mesh = AxisMesh();
    {
        // Emitter scale (3, 1, 1) on the x column: (1, 0, 0) x size 2 x 3.
        MeshJob f(mesh, 1);
        f.job.emitterScale = Vector3f(3, 1, 1);
        GenerateParticleMeshes(f.job);
        ExpectNear(f.Position(0), {7, 2, 3}, "scaled x");
        ExpectNear(f.Position(1), {1, 4, 3}, "y keeps its scale");
    }
    {
        // Pivot (0.5, 0, 0): every vertex moves by 0.5 x size along x.
        MeshJob f(mesh, 1);
        f.job.settings.pivot = Vector3f(0.5f, 0, 0);
        GenerateParticleMeshes(f.job);
        ExpectNear(f.Position(0), {1 + 2 * 1.5f, 2, 3}, "pivot");
        ExpectNear(f.Position(1), {1 + 2 * 0.5f, 4, 3}, "pivot");
    }
    {
        // A dead particle keeps its place with no size.
        MeshJob f(mesh, 1);
        f.storage.Get(kParticleAgePercent)[0] = 100.0f;
        GenerateParticleMeshes(f.job);
        for (int v = 0; v < 3; ++v)
            ExpectNear(f.Position(size_t(v)), {1, 2, 3}, "dead");
    }
    Object::DestroyObject(mesh);
}

// Turned a quarter about z: the normal and the tangent turn without the
// size; colours multiply as (particle x (mesh + 1)) >> 8.
TEST(MeshParticles, NormalsTangentsAndColoursFollowTheParticle)
{
    Mesh* mesh = AxisMesh();
    MeshJob f(mesh, 1);
    f.storage.Enable(kParticleGroupAxisOfRotation);
    f.storage.Get(kParticleAxisOfRotationZ)[0] = 1;
    f.storage.Get(kParticleAxisOfRotationY)[0] = 0;
    f.storage.Get(kParticleRotationZ)[0] = kPi / 2;
    GenerateParticleMeshes(f.job);
    const ParticleVertexLayout& L = f.job.layout;
    const float* n = f.Vertex(0, L.normalOffset);
    EXPECT_NEAR(n[0], 0, 1e-5f);
    EXPECT_NEAR(n[1], 1, 1e-5f);
    EXPECT_NEAR(n[2], 0, 1e-5f);
    const float* t = f.Vertex(0, L.tangentOffset);
    EXPECT_NEAR(t[0], 0, 1e-5f);
    EXPECT_NEAR(t[1], 1, 1e-5f);
    EXPECT_EQ(t[3], -1.0f);
    uint8_t c[4];
    std::memcpy(c, f.job.customVertices.data() + L.colorOffset, 4);
    // 200 x 256 >> 8, 100 x 129 >> 8, 50 x 1 >> 8, 255 x 256 >> 8.
    EXPECT_EQ(c[0], 200);
    EXPECT_EQ(c[1], 50);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 255);
    Object::DestroyObject(mesh);
}

// Texture coordinates in the built-in layout: channel 0 (u, v), channel 1
// (u, v, frame blend, frame position), channel 2 (u, v).
TEST(MeshParticles, TextureChannelsTakeTheSheetsFramesOrTheMeshsDefaults)
{
    Mesh* mesh = AxisMesh(true); // UV0 and UV2; UV1 repeats UV0
    const struct
    {
        const char* what;
        bool sheet, sprites;
        uint32_t mask;
        float frame;
        float uv0[2], uv1[4], uv2[2]; // of the first vertex, whose UV0 is (1, 1)
    } cases[] = {
        {"no sheet", false, false, 0, 0, {1, 1}, {1, 1, 0, 0}, {0.5f, 0.25f}},
        // 4 x 2 tiles at 0.7: F = 5.6, tile 5 (column 1, row 1) and tile 6 (column 2, row 1).
        {"grid", true, false, 3, 0.7f, {0.5f, 0.5f}, {0.75f, 0.5f, 0.6f, 5.6f}, {0.5f, 0.25f}},
        // Channel 2 as well: tile 6 for (0.5, 0.25): (0.125 + 0.5, 0.125).
        {"grid on channel 2", true, false, 5, 0.7f, {0.5f, 0.5f}, {1, 1, 0, 0}, {0.625f, 0.125f}},
        // Two sprites at 0.3: F = 0.6, sprite 0 then sprite 1 for the later channels.
        {"sprites", true, true, 3, 0.3f, {0.25f, 0.5f}, {0.75f, 0.5f, 0.6f, 0.6f}, {0.5f, 0.25f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshJob f(mesh, 1, 3);
        if (c.sheet)
        {
            f.job.sheetBits = MakeParticleSheetBits(c.sprites ? 1 : 4, c.sprites ? 1 : 2, c.mask, true, false);
            f.job.sheetFrameCount = c.sprites ? 2.0f : 8.0f;
            f.job.frames.push_back(c.frame);
            f.job.spriteMode = c.sprites;
            if (c.sprites)
            {
                ParticleSpriteRecord a, b;
                a.u1 = 0.25f;
                a.v1 = 0.5f;
                b.u0 = 0.25f;
                b.u1 = 0.75f;
                b.v1 = 0.5f;
                f.job.sprites.push_back(a);
                f.job.sprites.push_back(b);
            }
        }
        GenerateParticleMeshes(f.job);
        ASSERT_EQ(f.job.layout.vertexStride, 12 + 12 + 4 + 8 + 16 + 8 + 16);
        const float* uv = f.Vertex(0, f.job.layout.packedOffset);
        EXPECT_NEAR(uv[0], c.uv0[0], 1e-5f);
        EXPECT_NEAR(uv[1], c.uv0[1], 1e-5f);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(uv[2 + k], c.uv1[k], 1e-5f) << k;
        EXPECT_NEAR(uv[6], c.uv2[0], 1e-5f);
        EXPECT_NEAR(uv[7], c.uv2[1], 1e-5f);
    }
    Object::DestroyObject(mesh);
}

TEST(MeshParticles, CustomStreamsCarryTheMeshVertexValues)
{
    Mesh* mesh = AxisMesh();
    MeshJob f(mesh, 1);
    const uint8_t streams[] = {0, 3, 4, 10, 11, 19, 45};
    BuildParticleVertexLayout(streams, f.job.layout);
    f.job.customStreams = true;
    f.storage.Enable(kParticleGroupAxisOfRotation);
    f.storage.Get(kParticleAxisOfRotationY)[0] = 0;
    f.storage.Get(kParticleAxisOfRotationZ)[0] = 1;
    f.storage.Get(kParticleRotationZ)[0] = kPi / 2;
    f.storage.Get(kParticleVelocityX)[0] = 3.0f;
    GenerateParticleMeshes(f.job);
    // 12 + 4 fixed bytes, then UV0 (2), Center (3), VertexIndex (1), Velocity (3).
    ASSERT_EQ(f.job.layout.vertexStride, 16 + 36);
    const float meshUV[3][2] = {{1, 1}, {0, 1}, {1, 0}};
    for (int v = 0; v < 3; ++v)
    {
        const float* s = f.Vertex(size_t(v), 16);
        EXPECT_FLOAT_EQ(s[0], meshUV[v][0]) << v;
        EXPECT_FLOAT_EQ(s[1], meshUV[v][1]) << v;
        EXPECT_FLOAT_EQ(s[2], 1.0f);
        EXPECT_FLOAT_EQ(s[3], 2.0f);
        EXPECT_FLOAT_EQ(s[4], 3.0f);
        EXPECT_FLOAT_EQ(s[5], float(v));
        // The velocity turned with the particle: (3, 0, 0) to (0, 3, 0).
        EXPECT_NEAR(s[6], 0.0f, 1e-5f);
        EXPECT_NEAR(s[7], 3.0f, 1e-5f);
        EXPECT_NEAR(s[8], 0.0f, 1e-5f);
    }
    Object::DestroyObject(mesh);
}

TEST(MeshParticles, TheWalkFollowsTheSortOrder)
{
    Mesh* mesh = AxisMesh();
    MeshJob f(mesh, 2);
    f.storage.Get(kParticlePositionZ)[0] = 5.0f;
    f.storage.Get(kParticlePositionZ)[1] = 1.0f;
    f.job.settings.sortMode = kParticleSortDistance;
    // A camera at z = 10 looking down -z: the particle at z 1 lies deeper.
    f.job.cameraToWorld.SetPosition(Vector3f(0, 0, 10));
    SortParticles(f.job);
    GenerateParticleMeshes(f.job);
    // The farther particle (z 1, the second stored) first: its first vertex at (1 + 2, 2, 1).
    ExpectNear(f.Position(0), {3, 2, 1}, "first drawn");
    ExpectNear(f.Position(3), {3, 2, 5}, "second drawn");
    Object::DestroyObject(mesh);
}

// 24 vertices and 36 indices a mesh, 3000 particles: the first range ends
// before particle 2730 (2730 x 24 = 65520), the second holds the rest, and
// its indices start again from its own first vertex.
TEST(MeshParticles, RangesCloseBeforeSixteenBitIndicesRunOut)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> positions(24, Vector3f(0, 0, 0));
    std::vector<uint32_t> indices(36);
    for (uint32_t i = 0; i < 36; ++i)
        indices[i] = (i * 5) % 24;
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 24));
    ASSERT_TRUE(mesh->SetIndices(indices.data(), 36, 0, kPrimitiveTriangles));
    {
        ParticleStorage storage;
        storage.Resize(3000);
        ParticleGeometryJobData job;
        job.storage = &storage;
        job.count = 3000;
        job.meshMode = true;
        ParticleMeshPlan& plan = job.mesh;
        plan.meshes[0] = mesh->AcquireSharedMeshData();
        plan.vertexCounts[0] = 24;
        plan.indexCounts[0] = 36;
        plan.indexData[0] = plan.meshes[0]->GetIndices();
        plan.meshCount = 1;
        ASSERT_TRUE(PlanParticleMeshDraw(plan, storage.Seeds(), 3000));
        BuildParticleMeshVertexLayout(false, false, 0, job.layout);
        GenerateParticleMeshes(job);
        ASSERT_EQ(plan.rangeCount, 2);
        EXPECT_EQ(plan.ranges[0].particle, 2730u);
        EXPECT_EQ(plan.ranges[0].vertices, 65520u);
        EXPECT_EQ(plan.ranges[0].indices, 98280u);
        EXPECT_EQ(plan.ranges[1].particle, 3000u);
        EXPECT_EQ(plan.ranges[1].vertices, 72000u);
        EXPECT_EQ(plan.ranges[1].indices, 108000u);
        ASSERT_EQ(job.meshIndices.size(), 108000u);
        // Particle 2729's last index (35 x 5 % 24 = 7, plus 2729 x 24) and
        // particle 2730's first (0, from the second range's start).
        EXPECT_EQ(job.meshIndices[98279], uint16_t(7 + 2729 * 24));
        EXPECT_EQ(job.meshIndices[98280], 0);
        EXPECT_EQ(job.meshIndices[98281], 5);
        ReleaseParticleMeshPlan(plan);
    }
    Object::DestroyObject(mesh);
}

TEST(ParticleMeshCache, CompactsUsableMeshesConvertsStripsAndEmptiesADeletedOnesSlot)
{
    Mesh* twoParts = AxisMesh();
    twoParts->SetSubMeshCount(2);
    Mesh* list = AxisMesh();
    Mesh* strip = CreateObjectFromCode<Mesh>();
    const Vector3f corners[4] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 0}};
    const uint32_t stripIndices[5] = {0, 1, 2, 2, 3};
    ASSERT_TRUE(strip->SetVertices(corners, 4));
    ASSERT_TRUE(strip->SetIndices(stripIndices, 5, 0, kPrimitiveTriangleStrip));
    RendererHolder r;
    r->SetMeshID(0, twoParts->GetInstanceID());
    r->SetMeshID(1, list->GetInstanceID());
    r->SetMeshID(3, strip->GetInstanceID());
    // The two-part mesh and the empty slot give way: the list mesh is first.
    EXPECT_EQ(r->GetCachedMesh(0), list);
    EXPECT_EQ(r->GetCachedMesh(1), strip);
    EXPECT_EQ(r->GetCachedMesh(2), nullptr);
    EXPECT_TRUE(r->GetCachedTriangleList(0).empty());
    // Strip 0 1 2 2 3: (0, 1, 2), then (1, 2, 2) and (2, 2, 3) are
    // degenerate and dropped.
    const dynamic_array<uint16_t>& triangles = r->GetCachedTriangleList(1);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[0], 0);
    EXPECT_EQ(triangles[1], 1);
    EXPECT_EQ(triangles[2], 2);
    // The strip mesh's box: extents (2, 1, 0), length sqrt(5).
    EXPECT_NEAR(r->GetLargestMeshExtent(), std::sqrt(5.0f), 1e-5f);
    // A deleted mesh leaves its slot at once; the others stay where they
    // are until the next awake lays the cache out again.
    DestroyObjectWithChecks(list);
    EXPECT_EQ(r->GetCachedMesh(0), nullptr);
    EXPECT_EQ(r->GetCachedMesh(1), strip);
    ASSERT_EQ(r->GetCachedTriangleList(1).size(), 3u);
    r->AwakeAfterLoad(kAwakeDefault);
    EXPECT_EQ(r->GetCachedMesh(0), strip);
    EXPECT_EQ(r->GetCachedMesh(1), nullptr);
    ASSERT_EQ(r->GetCachedTriangleList(0).size(), 3u);
    EXPECT_NEAR(r->GetLargestMeshExtent(), std::sqrt(5.0f), 1e-5f);
    Object::DestroyObject(twoParts);
    Object::DestroyObject(strip);
}

TEST(ParticleMeshCache, TheBuiltInMeshLayoutFollowsTheFirstMeshAndCustomListsAreHashed)
{
    Mesh* mesh = AxisMesh();
    const float uv1[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(mesh->SetUv(1, uv1, 2, 3));
    RendererHolder r;
    r->GetSettings().renderMode = kParticleRenderMesh;
    r->SetMeshID(0, mesh->GetInstanceID());
    const ParticleVertexLayout& built = r->UpdateVertexLayout();
    // Position, normal, colour, UV0 (2 floats), UV1 (4), tangent: 68 bytes.
    EXPECT_EQ(built.vertexStride, 68);
    EXPECT_EQ(built.channels.channels[kShaderChannelTexCoord0].dimension, 2);
    EXPECT_EQ(built.channels.channels[kShaderChannelTexCoord1].dimension, 4);
    EXPECT_EQ(built.channels.channels[kShaderChannelTangent].offset, 52);
    EXPECT_EQ(built.streamHash, 0u);
    EXPECT_NE(built.vertexFormat, nullptr);
    // Rebuilt every time: a third UV channel on the mesh shows at once.
    const float uv2[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(mesh->SetUv(2, uv2, 2, 3));
    EXPECT_EQ(r->UpdateVertexLayout().vertexStride, 68 + 8);
    // A custom list is hashed over its 46 bytes, the end marker repeated.
    const uint8_t ids[3] = {0, 3, 21};
    r->SetStreams(ids, 3);
    r->SetUseCustomVertexStreams(true);
    uint8_t bytes[46];
    std::memset(bytes, 45, sizeof bytes);
    std::memcpy(bytes, ids, 3);
    EXPECT_EQ(r->UpdateVertexLayout().streamHash, XXH32(bytes, 46, 0x8F37154Bu));
    EXPECT_EQ(r->UpdateVertexLayout().vertexStride, 12 + 4 + 4);
    Object::DestroyObject(mesh);
}

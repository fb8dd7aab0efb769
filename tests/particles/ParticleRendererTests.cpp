// The particle renderer's stored form, its transform data and its quads:
// corners, texture coordinates, size limits, draw order and the ranges of one
// index block.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformHierarchy.h"
#include "engine/particles/ParticleRendererTransforms.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Writes an old renderer record (only the fields given) and reads it into a new renderer.
template <class Fill> ObjectPtr<ParticleSystemRenderer> ReadOld(int version, Fill fill)
{
    TypeTree tree(kMemTypeTree);
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "ParticleSystemRenderer", nullptr, 0);
        build.SetVersion(version);
        fill(build);
        build.EndTransfer();
    }
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        fill(write);
        write.GetWriter().CompleteWriting();
    }
    const std::vector<uint8_t> bytes = WriterBytes(writer);
    auto r = MakeObject<ParticleSystemRenderer>();
    ConvertRead(*r, tree, bytes);
    return r;
}

struct OldFields
{
    uint16_t mode = 0;
    Vector3f pivot{0, 0, 0};
    int32_t mask = -1;
    std::vector<uint8_t> streams;
    template <class T> void operator()(T& t)
    {
        t.Transfer(mode, "m_RenderMode");
        t.Transfer(pivot, "m_Pivot");
        if (mask >= 0)
            t.Transfer(mask, "m_VertexStreamMask");
        if (!streams.empty())
        {
            dynamic_array<uint8_t> list(kMemTempAlloc);
            list.assign(streams.data(), streams.data() + streams.size());
            t.Transfer(list, "m_VertexStreams");
        }
    }
};
} // namespace

TEST(ParticleRendererStoredForm, VersionThreeStretchHalvesThePivot)
{
    OldFields stretch;
    stretch.mode = kParticleRenderStretch;
    stretch.pivot = Vector3f(1, 2, 4);
    auto r = ReadOld(3, stretch);
    EXPECT_FLOAT_EQ(r->GetSettings().pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(r->GetSettings().pivot.y, 1.0f);
    EXPECT_FLOAT_EQ(r->GetSettings().pivot.z, 2.0f);
    OldFields billboard;
    billboard.pivot = Vector3f(1, 2, 4);
    EXPECT_FLOAT_EQ(ReadOld(3, billboard)->GetSettings().pivot.z, 4.0f);
    OldFields mesh;
    mesh.mode = kParticleRenderMesh;
    EXPECT_EQ(ReadOld(3, mesh)->GetSettings().renderAlignment, kParticleAlignLocal);
}

TEST(ParticleRendererStoredForm, OldStreamMasksBecomeStreamLists)
{
    struct Row
    {
        int version;
        int32_t mask;
        std::vector<uint8_t> streams;
        bool custom;
    } rows[] = {
        {2, 27, {0, 1, 3, 4, 5}, false},
        {1, 31, {0, 1, 2, 3, 4, 5}, true},
    };
    for (const Row& row : rows)
    {
        OldFields f;
        f.mask = row.mask;
        auto r = ReadOld(row.version, f);
        ASSERT_EQ(r->GetStreamCount(), int(row.streams.size())) << row.mask;
        for (size_t i = 0; i < row.streams.size(); ++i)
            EXPECT_EQ(r->GetStreams()[i], row.streams[i]);
        EXPECT_EQ(r->GetUseCustomVertexStreams(), row.custom);
    }
}

TEST(ParticleRendererStoredForm, AStoredStreamListOfMoreThan45IdsKeepsItsFirst45)
{
    OldFields f;
    for (int i = 0; i < 50; ++i)
        f.streams.push_back(uint8_t(i % 40));
    auto r = ReadOld(4, f);
    ASSERT_EQ(r->GetStreamCount(), 45);
    EXPECT_EQ(r->GetStreams()[44], 44 % 40);
    EXPECT_EQ(r->GetStreams()[45], kParticleStreamEnd);
}

TEST(ParticleRendererStoredForm, ChecksRepairLimitsAndLongStreamListsAreCut)
{
    auto r = MakeObject<ParticleSystemRenderer>();
    EXPECT_EQ(r->GetStreamCount(), 4);
    r->GetSettings().minParticleSize = -1.0f;
    r->GetSettings().maxParticleSize = -2.0f;
    r->GetSettings().normalDirection = 3.0f;
    r->CheckConsistency();
    EXPECT_FLOAT_EQ(r->GetSettings().minParticleSize, 0.0f);
    EXPECT_FLOAT_EQ(r->GetSettings().maxParticleSize, 0.0f);
    EXPECT_FLOAT_EQ(r->GetSettings().normalDirection, 1.0f);
    // A full list of 45 ids goes through a write and a read whole.
    auto big = MakeObject<ParticleSystemRenderer>();
    uint8_t ids[45];
    for (int i = 0; i < 45; ++i)
        ids[i] = uint8_t(i % 40);
    big->SetStreams(ids, 45);
    std::vector<uint8_t> longBytes = WriteObject(*big);
    auto back = MakeObject<ParticleSystemRenderer>();
    ReadObject(*back, longBytes);
    EXPECT_EQ(back->GetStreamCount(), 45);
}

namespace
{
struct QuadFixture
{
    ParticleStorage storage;
    ParticleGeometryJobData job;

    explicit QuadFixture(size_t n)
    {
        storage.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            storage.Get(kParticlePositionX)[i] = float(i);
            storage.Get(kParticleSizeX)[i] = 1.0f;
            storage.Get(kParticleAgePercent)[i] = 10.0f * float(i);
            storage.Get(kParticleInvStartLifetime)[i] = 1.0f;
            storage.Colors()[i] = 0xFF00FF00u;
        }
        job.storage = &storage;
        job.count = uint32_t(n);
        job.maxSize = -1.0f;
    }
};
} // namespace

TEST(ParticleQuads, BillboardCornersAndTextureCoordinatesInOrder)
{
    // Camera right (1, 0, 0) and up (0, 1, 0): corners c -/+ 0.5 right, +/- 0.5 up.
    // A sprite frame (0.75 of two sprites: the second) of size scale (2, 0.5)
    // and pivot (0.25, -0.5): half sizes 1 and 0.25, pivot terms 0.25 x 2 =
    // 0.5 and -0.5 x 0.5 = -0.25, so x from -0.5 to 1.5 and y from -0.5 to
    // 0; its rectangle u 0.5 to 1, v 0.25 to 0.75 gives the coordinates.
    const struct
    {
        bool sprite;
        float expected[4][4];
    } rows[] = {
        {false, {{-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}, {0.5f, -0.5f, 1, 0}, {-0.5f, -0.5f, 0, 0}}},
        {true,
         {{-0.5f, 0.0f, 0.5f, 0.75f},
          {1.5f, 0.0f, 1.0f, 0.75f},
          {1.5f, -0.5f, 1.0f, 0.25f},
          {-0.5f, -0.5f, 0.5f, 0.25f}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.sprite);
        QuadFixture f(1);
        if (row.sprite)
        {
            f.job.spriteMode = true;
            f.job.spriteFrames = 2.0f;
            f.job.sheetBits = MakeParticleSheetBits(1, 1, 1, true, false);
            ParticleSpriteRecord first, second;
            first.u1 = first.v1 = 0.5f;
            second.u0 = 0.5f;
            second.v0 = 0.25f;
            second.u1 = 1.0f;
            second.v1 = 0.75f;
            second.pivotX = 0.25f;
            second.pivotY = -0.5f;
            second.scaleX = 2.0f;
            second.scaleY = 0.5f;
            f.job.sprites.push_back(first);
            f.job.sprites.push_back(second);
            f.job.frames.push_back(0.75f);
        }
        GenerateParticleQuads(f.job);
        // One particle asks for four quads' room: 16 vertices.
        ASSERT_EQ(f.job.vertices.size(), 16u);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(f.job.vertices[v].position[0], row.expected[v][0]) << v;
            EXPECT_FLOAT_EQ(f.job.vertices[v].position[1], row.expected[v][1]) << v;
            EXPECT_FLOAT_EQ(f.job.vertices[v].uv[0], row.expected[v][2]) << v;
            EXPECT_FLOAT_EQ(f.job.vertices[v].uv[1], row.expected[v][3]) << v;
            EXPECT_EQ(f.job.vertices[v].color, 0xFF00FF00u);
        }
    }
}

// Systems of 5, 17 and 0 particles ask for 8 x 4, 20 x 4 and no vertices;
// the rows past the last particle repeat its quad.
TEST(ParticleQuads, RequestsRoundTheParticlesUpToFourAndRepeatTheLastQuad)
{
    const struct
    {
        size_t particles, vertices;
    } cases[] = {{5, 32}, {17, 80}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.particles);
        QuadFixture f(c.particles);
        GenerateParticleQuads(f.job);
        ASSERT_EQ(f.job.vertices.size(), c.vertices);
        for (size_t v = c.particles * 4; v < c.vertices; ++v)
        {
            const ParticleQuadVertex& last = f.job.vertices[(c.particles - 1) * 4 + v % 4];
            EXPECT_FLOAT_EQ(f.job.vertices[v].position[0], last.position[0]);
            EXPECT_FLOAT_EQ(f.job.vertices[v].position[1], last.position[1]);
            EXPECT_FLOAT_EQ(f.job.vertices[v].uv[0], last.uv[0]);
        }
        // The repeated quad is the last particle's: centred on x = particles - 1.
        if (c.vertices > c.particles * 4)
        {
            float sum = 0.0f;
            for (size_t v = c.vertices - 4; v < c.vertices; ++v)
                sum += f.job.vertices[v].position[0];
            EXPECT_NEAR(sum / 4.0f, float(c.particles - 1), 1e-4f);
        }
    }
}

TEST(ParticleQuads, OrthographicSizeLimitsScaleWithTheViewWidth)
{
    QuadFixture f(1);
    f.storage.Get(kParticleSizeX)[0] = 8.0f;
    f.job.settings.maxParticleSize = 0.5f;
    // A view 10 wide: at most 5 units.
    SetParticleSizeLimits(f.job, 10.0f, 0.3f, true);
    EXPECT_FLOAT_EQ(f.job.maxSize, 5.0f);
    GenerateParticleQuads(f.job);
    EXPECT_FLOAT_EQ(f.job.vertices[1].position[0] - f.job.vertices[0].position[0], 5.0f);
    // Perspective: per unit of (negative) view depth, limit x -width / near.
    SetParticleSizeLimits(f.job, 2.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(f.job.maxSize, -2.0f);
    // Size factor 2 and projection factor 4: 0.5 x -2 / 4 = -0.25 per depth.
    SetParticleSizeLimits(f.job, 2.0f, 4.0f, false);
    EXPECT_FLOAT_EQ(f.job.maxSize, -0.25f);
    // No projection (near plane 0): infinite limits, stored as 0 and -1.
    f.job.settings.minParticleSize = 0.1f;
    for (float width : {2.0f, 0.0f})
    {
        SetParticleSizeLimits(f.job, width, 0.0f, false);
        EXPECT_EQ(f.job.minSize, 0.0f) << width;
        EXPECT_EQ(f.job.maxSize, -1.0f) << width;
    }
}

TEST(ParticleQuads, SortModesOrderByDistanceAndAge)
{
    struct Row
    {
        uint16_t mode;
        std::vector<uint32_t> order;
    } rows[] = {
        {kParticleSortDistance, {0, 1, 2}},        // camera at x = 10: particle 0 is farthest
        {kParticleSortOldestInFront, {0, 1, 2}},   // youngest first
        {kParticleSortYoungestInFront, {2, 1, 0}}, // oldest first
    };
    for (const Row& r : rows)
    {
        QuadFixture f(3);
        f.job.settings.sortMode = r.mode;
        f.job.cameraToWorld.SetPosition(Vector3f(10, 0, 0));
        SortParticles(f.job);
        ASSERT_EQ(f.job.order.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(f.job.order[i], r.order[i]) << r.mode;
    }
}

TEST(ParticleQuads, ManyParticlesDrawInRangesOfOneIndexBlock)
{
    uint32_t ranges[8];
    ASSERT_EQ(SplitParticleRanges(40000, ranges, 8), 3);
    EXPECT_EQ(ranges[0], 16384u);
    EXPECT_EQ(ranges[1], 16384u);
    EXPECT_EQ(ranges[2], 7232u);
    EXPECT_EQ(SplitParticleRanges(0, ranges, 8), 0);
}

TEST(ParticleQuads, StretchedQuadsAreLongerAlongTheirVelocity)
{
    QuadFixture f(1);
    f.storage.Get(kParticleVelocityY)[0] = 4.0f;
    f.job.settings.renderMode = kParticleRenderStretch;
    f.job.settings.lengthScale = 2.0f;
    f.job.settings.velocityScale = 0.5f;
    f.job.cameraToWorld.SetPosition(Vector3f(0, 0, 10));
    GenerateParticleQuads(f.job);
    // Head at the particle, tail 1 x 2 + 4 x 0.5 = 4 behind along -y, 1 wide across.
    const ParticleQuadVertex* v = f.job.vertices.data();
    EXPECT_NEAR(v[0].position[1] - v[1].position[1], 4.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].position[0] - v[3].position[0]), 1.0f, 1e-5f);
}

namespace
{
// A camera as the engine builds one: its transform at (0, 0, -10) looking
// along +z, the camera-to-world matrix carrying the z flip of camera space.
Matrix4x4f CameraLookingAlongZ()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(2, 2) = -1.0f;
    m.SetPosition(Vector3f(0, 0, -10));
    return m;
}

Matrix4x4f RotationAboutZ(float quarterTurns)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float a = 1.5707964f * quarterTurns;
    m.Get(0, 0) = std::cos(a);
    m.Get(1, 0) = std::sin(a);
    m.Get(0, 1) = -std::sin(a);
    m.Get(1, 1) = std::cos(a);
    return m;
}

void ExpectCorners(const ParticleGeometryJobData& job, const float expected[4][3], float tolerance = 1e-5f)
{
    ASSERT_GE(job.vertices.size(), 4u);
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(job.vertices[v].position[k], expected[v][k], tolerance) << "corner " << v << " axis " << k;
}
} // namespace

// One particle of size 1 per row; the corners worked out from the frame each
// alignment builds (right R and up U: corner 0 = c - R/2 + U/2, 1 = c + R/2 +
// U/2, 2 = c + R/2 - U/2, 3 = c - R/2 - U/2).
TEST(ParticleQuads, EachAlignmentRotationAndScaleBuildsItsFrame)
{
    const float s = 0.35355339f; // half of a unit along a diagonal
    struct Row
    {
        const char* name;
        int32_t alignment;
        Vector3f position, velocity, scale, pivot;
        float rotation;
        Matrix4x4f emitterRotation;
        float corners[4][3];
    } rows[] = {
        {"view",
         kParticleAlignView,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         0.0f,
         Matrix4x4f::identity,
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        // R = right cos r - up sin r = -up, U = right sin r + up cos r = right.
        {"view turned a quarter",
         kParticleAlignView,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         1.5707964f,
         Matrix4x4f::identity,
         {{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}}},
        // Right times the x scale, up times the z scale.
        {"view scaled (2, 3, 4)",
         kParticleAlignView,
         {0, 0, 0},
         {0, 0, 0},
         {2, 3, 4},
         {0, 0, 0},
         0.0f,
         Matrix4x4f::identity,
         {{-1, 2, 0}, {1, 2, 0}, {1, -2, 0}, {-1, -2, 0}}},
        // The emitter turned a quarter about z: right (0, 1, 0), up (-1, 0, 0).
        {"local",
         kParticleAlignLocal,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         0.0f,
         RotationAboutZ(1.0f),
         {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}}},
        {"world ignores the emitter",
         kParticleAlignWorld,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         0.0f,
         RotationAboutZ(1.0f),
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        // Seen from (0, 0, -10) at (10, 0, 0): e = (1, 0, 1) / sqrt 2, R = up x e
        // = (1, 0, -1) / sqrt 2, U = e x R = (0, 1, 0).
        {"facing",
         kParticleAlignFacing,
         {10, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         0.0f,
         Matrix4x4f::identity,
         {{10 - s, 0.5f, s}, {10 + s, 0.5f, -s}, {10 + s, -0.5f, -s}, {10 - s, -0.5f, s}}},
        // v = (0, 0.6, 0.8): R = (-v.y, v.x, 0) / 0.6 = (-1, 0, 0), U = v x R =
        // (0, -0.8, 0.6).
        {"velocity",
         kParticleAlignVelocity,
         {0, 0, 0},
         {0, 3, 4},
         {1, 1, 1},
         {0, 0, 0},
         0.0f,
         Matrix4x4f::identity,
         {{0.5f, -0.4f, 0.3f}, {-0.5f, -0.4f, 0.3f}, {-0.5f, 0.4f, -0.3f}, {0.5f, 0.4f, -0.3f}}},
        // Pivot x 1 times size 1 along R.
        {"pivoted",
         kParticleAlignView,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0},
         0.0f,
         Matrix4x4f::identity,
         {{0.5f, 0.5f, 0}, {1.5f, 0.5f, 0}, {1.5f, -0.5f, 0}, {0.5f, -0.5f, 0}}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        QuadFixture f(1);
        f.storage.Get(kParticlePositionX)[0] = r.position.x;
        f.storage.Get(kParticlePositionY)[0] = r.position.y;
        f.storage.Get(kParticlePositionZ)[0] = r.position.z;
        f.storage.Get(kParticleVelocityX)[0] = r.velocity.x;
        f.storage.Get(kParticleVelocityY)[0] = r.velocity.y;
        f.storage.Get(kParticleVelocityZ)[0] = r.velocity.z;
        f.storage.Get(kParticleRotationZ)[0] = r.rotation;
        f.job.cameraToWorld = CameraLookingAlongZ();
        f.job.settings.renderAlignment = r.alignment;
        f.job.settings.pivot = r.pivot;
        f.job.emitterScale = r.scale;
        f.job.emitterRotation = r.emitterRotation;
        GenerateParticleQuads(f.job);
        ExpectCorners(f.job, r.corners);
    }
}

TEST(ParticleQuads, ThreeDimensionalRotationTurnsTheQuadOutOfTheView)
{
    // Rotation x a quarter alone: R = right, U = -(camera back) = (0, 0, 1).
    QuadFixture f(1);
    f.storage.Enable(kParticleGroupRotation3D);
    f.storage.Get(kParticleRotationX)[0] = 1.5707964f;
    f.job.cameraToWorld = CameraLookingAlongZ();
    GenerateParticleQuads(f.job);
    const float expected[4][3] = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}};
    ExpectCorners(f.job, expected);
}

TEST(ParticleQuads, HorizontalAndVerticalQuadsSpanTheirSizeInTheirPlane)
{
    // A camera straight above, looking down: right (1, 0, 0), up (0, 0, -1), back (0, 1, 0).
    Matrix4x4f down = Matrix4x4f::identity;
    down.Get(1, 1) = 0.0f;
    down.Get(2, 1) = -1.0f;
    down.Get(1, 2) = 1.0f;
    down.Get(2, 2) = 0.0f;
    down.SetPosition(Vector3f(0, 10, 0));
    // The half diagonal of a unit quad (0.7071) along 45 degrees: 0.5 on the up axis.
    const float k = 0.5f;
    struct Row
    {
        uint16_t mode;
        Matrix4x4f camera;
        float corners[4][3];
    } rows[] = {
        // Flat in the x-z plane: half diagonals (-1/2, 0, 1/2) and (1/2, 0, 1/2).
        {kParticleRenderHorizontalBillboard,
         CameraLookingAlongZ(),
         {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}}},
        // Upright, facing the camera that looks along z.
        {kParticleRenderVerticalBillboard,
         CameraLookingAlongZ(),
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        // Seen from straight above an upright quad has no sideways axis: only
        // the up axis is left, so the corners fall on a vertical line.
        {kParticleRenderVerticalBillboard, down, {{0, k, 0}, {0, k, 0}, {0, -k, 0}, {0, -k, 0}}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        QuadFixture f(1);
        f.job.cameraToWorld = r.camera;
        f.job.settings.renderMode = r.mode;
        GenerateParticleQuads(f.job);
        ExpectCorners(f.job, r.corners);
    }
}

TEST(ParticleQuads, NormalsBendFromTheViewAxisTowardsTheCorners)
{
    // Normal direction d: the corner weight cos(90 d) x 0.7071, the axis sin(90 d)
    // times the camera's back axis (0, 0, -1); corner 0 lies along (-1, 1, 0) / sqrt 2.
    struct Row
    {
        float direction;
        float corner0[3], corner2[3];
    } rows[] = {
        {1.0f, {0, 0, -1}, {0, 0, -1}},
        {0.0f, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}},
        {0.5f, {-0.35355339f, 0.35355339f, -0.70710678f}, {0.35355339f, -0.35355339f, -0.70710678f}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.direction);
        QuadFixture f(1);
        f.job.cameraToWorld = CameraLookingAlongZ();
        f.job.settings.normalDirection = r.direction;
        GenerateParticleQuads(f.job);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(f.job.vertices[0].normal[k], r.corner0[k], 1e-5f) << k;
            EXPECT_NEAR(f.job.vertices[2].normal[k], r.corner2[k], 1e-5f) << k;
        }
    }
}

TEST(ParticleQuads, APerspectiveMinimumSizeCollapsesParticlesBehindTheCamera)
{
    // Minimum 0.1 of a near plane 2 wide at 0.5: -0.4 per unit of depth; in
    // front (depth -10) at least 4 units, behind (depth +10) nothing.
    struct Row
    {
        float z, width;
    } rows[] = {{0.0f, 4.0f}, {-20.0f, 0.0f}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.z);
        QuadFixture f(1);
        f.storage.Get(kParticlePositionZ)[0] = r.z;
        f.job.cameraToWorld = CameraLookingAlongZ();
        f.job.settings.minParticleSize = 0.1f;
        f.job.settings.maxParticleSize = 1e9f;
        SetParticleSizeLimits(f.job, 2.0f, 0.5f, false);
        GenerateParticleQuads(f.job);
        EXPECT_NEAR(f.job.vertices[1].position[0] - f.job.vertices[0].position[0], r.width, 1e-4f);
    }
}

TEST(ParticleQuads, SheetFramesPickTheirTileAndFlipsSwapTheCorners)
{
    // Sheet 4 x 2, frame 0.7: frame index floor(5.6) = 5 in row 1, u 0.25 to 0.5,
    // v 0 to 0.5. The flips permute which corner's coordinates a vertex takes:
    // U (1, 0, 3, 2), V (3, 2, 1, 0).
    struct Row
    {
        const char* name;
        float flipU, flipV;
        bool frames;
        float uv[4][2];
    } rows[] = {
        {"tile", 0, 0, true, {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0.25f, 0}}},
        {"flip u", 1, 0, false, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {"flip v", 0, 1, false, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"both", 1, 1, false, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        QuadFixture f(1);
        f.storage.Seeds()[0] = 12345u;
        ASSERT_LT(XorShiftRandom::FirstFloat(12345u + 0x294FB5C7u), 1.0f);
        ASSERT_LT(XorShiftRandom::FirstFloat(12345u + 0x00D4CB82u), 1.0f);
        f.job.sheetBits =
            MakeParticleSheetBits(r.frames ? 4 : 1, r.frames ? 2 : 1, 1u, r.frames, r.flipU > 0 || r.flipV > 0);
        f.job.flipU = r.flipU;
        f.job.flipV = r.flipV;
        if (r.frames)
            f.job.frames.push_back(0.7f);
        GenerateParticleQuads(f.job);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_NEAR(f.job.vertices[v].uv[0], r.uv[v][0], 1e-6f) << v;
            EXPECT_NEAR(f.job.vertices[v].uv[1], r.uv[v][1], 1e-6f) << v;
        }
    }
}

TEST(ParticleQuads, AStretchedParticleMovingWithTheCameraHasNoLength)
{
    QuadFixture f(1);
    f.storage.Get(kParticleVelocityY)[0] = 4.0f;
    f.job.settings.renderMode = kParticleRenderStretch;
    f.job.settings.velocityScale = 0.5f;
    f.job.settings.cameraVelocityScale = 1.0f;
    f.job.cameraToWorld.SetPosition(Vector3f(0, 0, 10));
    f.job.cameraVelocity = Vector3f(0, 4, 0);
    GenerateParticleQuads(f.job);
    for (int v = 1; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f.job.vertices[v].position[k], f.job.vertices[0].position[k], 1e-5f) << v;
}

// A particle renderer made in code starts with no shadow casting, no shadow
// receiving and no reflection or light probes (bits 6 to 8 and 14 to 17 of
// its flag word clear), where other renderers start with them on; its type
// is 8, and the rest of the word is the base renderer's.
TEST(ParticleRendererStoredForm, ANewRendererCastsAndReceivesNoShadowsAndUsesNoProbes)
{
    particle_test::SystemHolder h;
    CoreString error;
    auto* r = static_cast<ParticleSystemRenderer*>(
        AddComponent(h.go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
    ASSERT_NE(r, nullptr) << error.c_str();
    const uint32_t flags = r->GetFlags();
    EXPECT_EQ(flags & 0x3Fu, 8u);
    EXPECT_EQ(flags & 0x1C0u, 0u);     // bits 6 to 8
    EXPECT_EQ(flags & 0x3C000u, 0u);   // bits 14 to 17
    EXPECT_NE(flags & (1u << 10), 0u); // motion vectors as every renderer's
    EXPECT_NE(flags & (1u << 18), 0u); // dynamic occludee as every renderer's
}

TEST(ParticleRendererStoredForm, MaskInteractionSetsItsShaderProperty)
{
    for (int32_t mask : {0, 1, 2})
    {
        particle_test::SystemHolder h;
        CoreString error;
        auto* r = static_cast<ParticleSystemRenderer*>(
            AddComponent(h.go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(r, nullptr) << error.c_str();
        r->SetMaskInteraction(mask);
        r->AwakeAfterLoad(kAwakeDefault);
        ShaderPropertySheet* sheet = r->GetWritablePropertySheet();
        ASSERT_NE(sheet, nullptr);
        const int32_t at =
            sheet->FindPropertyIndex(FastPropertyName("_MaskInteractionEnabled"), ShaderPropertySheet::kFloat);
        ASSERT_GE(at, 0);
        EXPECT_FLOAT_EQ(sheet->GetFloatAt(at), mask != 0 ? 1.0f : 0.0f) << mask;
        EXPECT_EQ(r->GetMaterialCount(), 2);
    }
}

// A particle node carries its renderer's sort bias and its frame's custom
// layout hash as its batch key (0 for the built-in layouts), so only nodes of
// one layout batch together.
TEST(ParticleRenderNodes, ANodeCarriesTheSortBiasAndTheLayoutHash)
{
    struct Row
    {
        float bias;
        uint32_t layoutHash;
    };
    for (const Row& row : {Row{0.0f, 0u}, Row{2.5f, 0x1234ABCDu}, Row{-0.75f, 7u}})
    {
        particle_test::SystemHolder h;
        CoreString error;
        auto* r = static_cast<ParticleSystemRenderer*>(
            AddComponent(h.go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(r, nullptr) << error.c_str();
        r->GetSettings().sortingFudge = row.bias;
        ParticleGeometryJobData* job = NewWithLabel(ParticleGeometryJobData, kMemTempJobAlloc);
        job->count = 1;
        job->layout.streamHash = row.layoutHash;
        r->SetFrameGeometry(job);
        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNodePages pages(queue.customDataPages);
        queue.nodes.resize_uninitialized(1);
        const RenderNodeRequest request{r, 0.0f, 0, &pages};
        ASSERT_EQ(r->AddAsRenderNode(queue, request), 0);
        EXPECT_EQ(queue.nodes[0].batchKey, row.layoutHash);
        EXPECT_FLOAT_EQ(queue.nodes[0].sortingBias, row.bias);
        queue.ReleaseNodes();
        r->SetFrameGeometry(nullptr);
    }
}

namespace
{
// The null device's dynamic geometry, keeping the ranges of every chunk draw.
class RangeRecordingVBO : public GenericDynamicVBO
{
public:
    using GenericDynamicVBO::GenericDynamicVBO;
    std::vector<std::vector<DrawBuffersRange>> draws;
    // The immediate chunk is not used here.
    bool GetChunk(uint32_t, uint32_t, uint32_t, int32_t, void**, uint16_t**) override { return false; }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const VertexChannelsLayout&, uint32_t) override {}
    using DynamicVBO::DrawChunk;
    using DynamicVBO::GetChunk;
    using DynamicVBO::ReleaseChunk;

protected:
    void DrawChunkImpl(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*,
                       const DrawBuffersRange* records, int count, uint32_t) override
    {
        draws.emplace_back(records, records + count);
    }
};

class RangeRecordingDevice : public GfxDevice
{
public:
    RangeRecordingVBO& Recorder() { return static_cast<RangeRecordingVBO&>(GetDynamicVBO()); }

protected:
    DynamicVBO* CreateDynamicVBO() override { return NewWithLabel(RangeRecordingVBO, kMemGfxDevice, *this); }
};

struct Drawn
{
    uint32_t vertexStart; // the byte offset of an indexed range's first vertex, else of its first vertex
    uint32_t vertexCount, firstIndexByte, indexCount;
};
} // namespace

// Particle nodes draw from the frame's shared chunks: a batch of quad nodes
// takes one chunk draw holding a range per run of at most 16384 quads, all
// reading the shared quad indices from the same byte; the ribbons of a batch
// take one draw of their own; a mesh node draws each range of its plan apart.
TEST(ParticleRenderNodes, ABatchOfNodesDrawsItsQuadsAndItsRibbonsInOneChunkDrawEach)
{
    RangeRecordingDevice* device = NewWithLabel(RangeRecordingDevice, kMemGfxDevice);
    SetThreadGfxDevice(device);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle quads, ribbons;
    ASSERT_TRUE(vbo.GetChunk(36, 8, 6, kPrimitiveTriangles, quads));
    vbo.ReleaseChunk(quads, 8, 6);
    ASSERT_TRUE(vbo.GetChunk(24, 8, 0, kPrimitiveTriangleStrip, ribbons));
    vbo.ReleaseChunk(ribbons, 8, 0);

    // Node 0: 5 quads from byte 0 with 6 ribbon vertices from byte 0; node 1:
    // 40000 quads from byte 72000 and 10 ribbon vertices from byte 240; node 2:
    // meshes in three ranges ending at (4, 6), (12, 18) and (20, 30).
    struct Node
    {
        bool mesh;
        uint32_t count, firstVertexByte, trailVertices, firstTrailByte;
    };
    const Node nodes[3] = {{false, 5, 0, 6, 0}, {false, 40000, 72000, 10, 240}, {true, 3, 1000, 0, 0}};
    std::vector<particle_test::SystemHolder> holders(3);
    std::vector<ParticleSystemRenderer*> renderers;
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodePages pages(queue.customDataPages);
    queue.nodes.resize_uninitialized(3);
    for (int n = 0; n < 3; ++n)
    {
        CoreString error;
        auto* r = static_cast<ParticleSystemRenderer*>(
            AddComponent(holders[size_t(n)].go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(r, nullptr) << error.c_str();
        ParticleGeometryJobData* job = NewWithLabel(ParticleGeometryJobData, kMemTempJobAlloc);
        job->count = nodes[n].count;
        job->vertexStride = 36;
        job->firstVertexByte = nodes[n].firstVertexByte;
        job->firstIndexByte = nodes[n].mesh ? 40 : 96;
        job->chunk = quads;
        job->chunkVertexCount = 20;
        job->chunkIndexCount = 30;
        job->meshMode = nodes[n].mesh;
        if (nodes[n].mesh)
        {
            job->mesh.rangeCount = 3;
            job->mesh.ranges[0] = {1, 4, 6};
            job->mesh.ranges[1] = {2, 12, 18};
            job->mesh.ranges[2] = {3, 20, 30};
        }
        job->trailSubset = 1;
        job->trailStride = 24;
        job->trailVertexCount = nodes[n].trailVertices;
        job->firstTrailVertexByte = nodes[n].firstTrailByte;
        job->trailChunk = ribbons;
        r->SetFrameGeometry(job);
        const RenderNodeRequest request{r, 0.0f, n, &pages};
        ASSERT_EQ(r->AddAsRenderNode(queue, request), n);
        ASSERT_NE(queue.nodes[size_t(n)].batchDrawCallback, nullptr) << n;
        renderers.push_back(r);
    }
    const RenderNode& first = queue.nodes[0];
    EXPECT_EQ(queue.nodes[1].batchDrawCallback, first.batchDrawCallback) << "quads of one mask batch together";
    EXPECT_NE(queue.nodes[2].batchDrawCallback, first.batchDrawCallback) << "meshes draw by their own";

    // 16384 quads are 65536 vertices of 36 bytes: 2359296 bytes a run.
    const std::vector<std::vector<Drawn>> particles = {
        {{0, 20, 96, 30}, {72000, 65536, 96, 98304}, {2431296, 65536, 96, 98304}, {4790592, 28928, 96, 43392}}};
    const std::vector<std::vector<Drawn>> trails = {{{0, 6, 0, 0}, {240, 10, 0, 0}}};
    // The second range starts 36 x 4 bytes after the node's first vertex and
    // 2 x 6 bytes after its first index.
    const std::vector<std::vector<Drawn>> meshes = {{{1000, 4, 40, 6}}, {{1144, 8, 52, 12}}, {{1432, 8, 76, 12}}};
    struct Case
    {
        const char* what;
        uint32_t node, subMesh;
        std::vector<std::vector<Drawn>> expected;
    };
    const Case cases[] = {
        {"the particles of two quad nodes", 0, 0, particles},
        {"their ribbons, with the second material", 0, 1, trails},
        {"a mesh node", 2, 0, meshes},
    };
    for (const Case& c : cases)
    {
        device->Recorder().draws.clear();
        const RenderNode& node = queue.nodes[c.node];
        const RenderNodeBatchEntry entries[2] = {{c.node, c.subMesh}, {c.node + 1, c.subMesh}};
        const BatchDrawRequest request{entries, c.node == 2 ? 1u : 2u, 1, 0, 1, nullptr};
        node.batchDrawCallback(queue, request, 13);
        const auto& draws = device->Recorder().draws;
        ASSERT_EQ(draws.size(), c.expected.size()) << c.what;
        for (size_t d = 0; d < draws.size(); ++d)
        {
            ASSERT_EQ(draws[d].size(), c.expected[d].size()) << c.what << " draw " << d;
            for (size_t k = 0; k < draws[d].size(); ++k)
            {
                const DrawBuffersRange& got = draws[d][k];
                const Drawn& want = c.expected[d][k];
                const bool indexed = want.indexCount > 0;
                EXPECT_EQ(indexed ? uint32_t(got.baseVertex) : got.firstVertex, want.vertexStart)
                    << c.what << " draw " << d << " range " << k;
                EXPECT_EQ(got.vertexCount, want.vertexCount) << c.what << " draw " << d << " range " << k;
                EXPECT_EQ(got.firstIndexByte, want.firstIndexByte) << c.what << " draw " << d << " range " << k;
                EXPECT_EQ(got.indexCount, want.indexCount) << c.what << " draw " << d << " range " << k;
            }
        }
    }
    // A node drawn alone is a batch of one: node 1's quads in three runs.
    device->Recorder().draws.clear();
    queue.nodes[1].drawCallback(queue, 1, 13, 0);
    ASSERT_EQ(device->Recorder().draws.size(), 1u);
    EXPECT_EQ(device->Recorder().draws[0].size(), 3u);

    queue.ReleaseNodes();
    for (ParticleSystemRenderer* r : renderers)
        r->SetFrameGeometry(nullptr);
    SetThreadGfxDevice(nullptr);
    DeleteWithLabel(device, kMemGfxDevice);
}

TEST(ParticleVertexStreams, LayoutsPackTheirFloatsFourToAChannel)
{
    struct Row
    {
        std::vector<uint8_t> streams;
        int stride, packed;
        int uv[4];
    } rows[] = {
        {{0, 1, 3, 4}, 36, 8, {2, 0, 0, 0}},
        // Position, Color, UV0, Center, SizeX: 2 + 3 + 1 floats, 24 extra bytes.
        {{0, 3, 4, 10, 12}, 40, 24, {4, 2, 0, 0}},
        // Position, Color, UV0, Center, SizeX, Speed, NormalizedAge: 8 floats.
        {{0, 3, 4, 10, 12, 20, 21}, 48, 32, {4, 4, 0, 0}},
        {{0, 21, 10}, 28, 16, {4, 0, 0, 0}},
        {{0, 10, 10}, 36, 24, {4, 2, 0, 0}},
        {{0, 50, 3}, 16, 0, {0, 0, 0, 0}}, // id 50 reported and left out
    };
    for (const Row& r : rows)
    {
        std::vector<uint8_t> list = r.streams;
        list.push_back(45);
        ParticleVertexLayout layout;
        BuildParticleVertexLayout(list.data(), layout);
        EXPECT_EQ(layout.vertexStride, r.stride) << int(r.streams.back());
        EXPECT_EQ(layout.packedStreamBytes, r.packed);
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(layout.channels.channels[kShaderChannelTexCoord0 + t].dimension, r.uv[t]) << t;
    }
}

TEST(ParticleVertexStreams, CustomStreamsCarryCentreSizeAndAge)
{
    QuadFixture f(1);
    f.storage.Get(kParticlePositionX)[0] = 2.0f;
    f.storage.Get(kParticleSizeX)[0] = 3.0f;
    f.storage.Get(kParticleAgePercent)[0] = 40.0f;
    const uint8_t list[] = {0, 3, 10, 12, 21, 11, 45};
    f.job.customStreams = true;
    BuildParticleVertexLayout(list, f.job.layout);
    ASSERT_EQ(f.job.layout.vertexStride, 12 + 4 + 24);
    GenerateParticleQuads(f.job);
    // One particle asks for four quads of 40-byte vertices.
    ASSERT_EQ(f.job.customVertices.size(), 16u * 40u);
    for (int v = 0; v < 4; ++v)
    {
        float packed[6];
        std::memcpy(packed, f.job.customVertices.data() + v * 40 + 16, sizeof packed);
        EXPECT_FLOAT_EQ(packed[0], 2.0f);     // centre x
        EXPECT_FLOAT_EQ(packed[3], 3.0f);     // size x
        EXPECT_FLOAT_EQ(packed[4], 0.4f);     // normalised age
        EXPECT_FLOAT_EQ(packed[5], float(v)); // vertex index
        uint32_t color;
        std::memcpy(&color, f.job.customVertices.data() + v * 40 + 12, 4);
        EXPECT_EQ(color, 0xFF00FF00u);
    }
}

TEST(ParticleVertexStreams, CustomDataStreamsCarryTheirFirstComponents)
{
    // Position, then custom data 0 as XYZW (id 34) and custom data 1 as XY
    // (id 36): 4 + 2 floats; stream 1 absent reads as zeros.
    QuadFixture f(1);
    f.storage.Enable(kParticleGroupCustomData0);
    for (int k = 0; k < 4; ++k)
        f.storage.Get(ParticleFloatStream(kParticleCustomData0X + k))[0] = float(k + 1);
    const uint8_t list[] = {0, 34, 36, 45};
    f.job.customStreams = true;
    BuildParticleVertexLayout(list, f.job.layout);
    ASSERT_EQ(f.job.layout.vertexStride, 12 + 24);
    GenerateParticleQuads(f.job);
    for (int v = 0; v < 4; ++v)
    {
        float packed[6];
        std::memcpy(packed, f.job.customVertices.data() + v * 36 + 12, sizeof packed);
        const float want[6] = {1, 2, 3, 4, 0, 0};
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(packed[k], want[k]) << v << " " << k;
    }
}

TEST(ParticleVertexStreams, NoiseStreamsCarryTheSumAndTheLastSample)
{
    // Position, then the noise sum as XYZ (id 41) and the sample as XY (id
    // 43): 3 + 2 floats; without the rows both read as zeros.
    for (bool present : {true, false})
    {
        QuadFixture f(1);
        if (present)
        {
            f.storage.Enable(kParticleGroupNoiseSum);
            f.storage.Enable(kParticleGroupNoiseSample);
            for (int k = 0; k < 3; ++k)
            {
                f.storage.Get(ParticleFloatStream(kParticleNoiseSumX + k))[0] = float(k + 1);
                f.storage.Get(ParticleFloatStream(kParticleNoiseSampleX + k))[0] = -float(k + 5);
            }
        }
        const uint8_t list[] = {0, 41, 43, 45};
        f.job.customStreams = true;
        BuildParticleVertexLayout(list, f.job.layout);
        ASSERT_EQ(f.job.layout.vertexStride, 12 + 20);
        GenerateParticleQuads(f.job);
        for (int v = 0; v < 4; ++v)
        {
            float packed[5];
            std::memcpy(packed, f.job.customVertices.data() + v * 32 + 12, sizeof packed);
            const float want[5] = {1, 2, 3, -5, -6};
            for (int k = 0; k < 5; ++k)
                EXPECT_FLOAT_EQ(packed[k], present ? want[k] : 0.0f) << v << " " << k;
        }
    }
}

// The per-particle values of one quad's streams, as its first vertex carries them.
std::vector<float> PackedValues(QuadFixture& f, std::vector<uint8_t> ids)
{
    ids.insert(ids.begin(), 0);
    ids.push_back(45);
    f.job.customStreams = true;
    BuildParticleVertexLayout(ids.data(), f.job.layout);
    GenerateParticleQuads(f.job);
    std::vector<float> out(f.job.layout.packedStreamBytes / 4);
    std::memcpy(out.data(), f.job.customVertices.data() + f.job.layout.packedOffset, out.size() * 4);
    return out;
}

TEST(ParticleVertexStreams, RandomStreamsAreFixedForLifeOrFollowTheAge)
{
    // Component k of FixedRandom2 (24) is the first float of seed + 0x3FB09A55
    // + k; AgeRandom2 (28) adds int(agePercent x 100000) to the seed.
    const uint32_t seed = 123456u;
    auto first = [](uint32_t s) { return XorShiftRandom::FirstFloat(s); };
    for (float age : {25.0f, 25.00001f, 60.0f})
    {
        SCOPED_TRACE(age);
        QuadFixture f(1);
        f.storage.Seeds()[0] = seed;
        f.storage.Get(kParticleAgePercent)[0] = age;
        const std::vector<float> v = PackedValues(f, {24, 28});
        ASSERT_EQ(v.size(), 4u);
        const uint32_t ageSeed = uint32_t(int32_t(age * 100000.0f));
        for (uint32_t k = 0; k < 2; ++k)
        {
            EXPECT_EQ(v[k], first(seed + 0x3FB09A55u + k)) << k;
            EXPECT_EQ(v[2 + k], first(ageSeed + seed + 0x3FB09A55u + k)) << k;
        }
    }
    // One step of 0.00001 in agePercent moves the age streams, never the fixed ones.
    QuadFixture a(1), b(1);
    a.storage.Get(kParticleAgePercent)[0] = 25.0f;
    b.storage.Get(kParticleAgePercent)[0] = 25.00001f;
    const std::vector<float> va = PackedValues(a, {24, 28}), vb = PackedValues(b, {24, 28});
    EXPECT_EQ(va[0], vb[0]);
    EXPECT_EQ(va[1], vb[1]);
    EXPECT_NE(va[2], vb[2]);
}

TEST(ParticleVertexStreams, FrameAndAngularStreams)
{
    const struct
    {
        const char* what;
        bool frames, angular;
        std::vector<float> want; // FrameBlend, FrameNumber, AngularSpeedZ
    } cases[] = {
        // Frame 0.37 of 4 frames: F = 1.48, its fraction 0.48.
        {"sheet and spin", true, true, {0.48f, 1.48f, 2.5f}},
        // No frame array, no angular velocity stream (no rotation module): zeros.
        {"neither", false, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuadFixture f(1);
        if (c.frames)
        {
            f.job.sheetBits = MakeParticleSheetBits(4, 1, 1, true, false);
            f.job.frames.push_back(0.37f);
        }
        if (c.angular)
        {
            f.storage.Enable(kParticleGroupAngularVelocity);
            f.storage.Get(kParticleAngularVelocityZ)[0] = 2.5f;
        }
        const std::vector<float> v = PackedValues(f, {8, 9, 17});
        ASSERT_EQ(v.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(v[k], c.want[k], 1e-5f) << k;
    }
}

TEST(ParticleVertexStreams, AnIdPastTheTableIsReportedAndTakesNoRoom)
{
    for (uint8_t id : {46, 50, 255})
    {
        LogCapture log;
        const uint8_t list[] = {0, id, 21, 45};
        ParticleVertexLayout layout;
        BuildParticleVertexLayout(list, layout);
        EXPECT_EQ(layout.vertexStride, 12 + 4) << int(id);
        EXPECT_EQ(layout.packedStreamBytes, 4) << int(id);
        EXPECT_NE(log.Take().find("Unexpected Particle System vertex stream (" + std::to_string(id) + ")"),
                  std::string::npos)
            << int(id);
    }
}

TEST(ParticleMeshes, DrawPlansCloseRangesBelow65535Vertices)
{
    // A 24-vertex, 36-index mesh: 2730 particles fill 65520 vertices, the
    // 2731st would reach 65544; 3000 particles end at 72000 and 108000.
    ParticleMeshPlan plan;
    plan.meshCount = 1;
    plan.vertexCounts[0] = 24;
    plan.indexCounts[0] = 36;
    std::vector<uint32_t> seeds(3000, 7u);
    ASSERT_TRUE(PlanParticleMeshDraw(plan, seeds.data(), seeds.size()));
    ASSERT_EQ(plan.rangeCount, 2);
    EXPECT_EQ(plan.ranges[0].particle, 2730u);
    EXPECT_EQ(plan.ranges[0].vertices, 65520u);
    EXPECT_EQ(plan.ranges[0].indices, 98280u);
    EXPECT_EQ(plan.ranges[1].particle, 3000u);
    EXPECT_EQ(plan.ranges[1].vertices, 72000u);
    EXPECT_EQ(plan.ranges[1].indices, 108000u);
}

TEST(ParticleMeshes, MoreThanEightRangesDropTheRestWithAWarning)
{
    ParticleMeshPlan plan;
    plan.meshCount = 1;
    plan.vertexCounts[0] = 65535;
    plan.indexCounts[0] = 3;
    std::vector<uint32_t> seeds(9, 1u);
    LogCapture log;
    ASSERT_TRUE(PlanParticleMeshDraw(plan, seeds.data(), seeds.size()));
    EXPECT_EQ(plan.rangeCount, 8);
    // The first range is empty; particles 0 to 6 are drawn.
    EXPECT_EQ(plan.ranges[7].particle, 7u);
    EXPECT_NE(log.Take().find("Mesh particle system has too many vertices - some particles will be ignored (589815 "
                              "exceeds limit of 524280)"),
              std::string::npos);
}

TEST(ParticleMeshes, ParticlesPickTheirMeshFromTheirSeed)
{
    // t = the first float of seed - 1135456673: mesh floor(t x n).
    for (uint32_t seed : {0u, 5u, 1135456673u, 4000000000u})
    {
        const float t = XorShiftRandom::ToFloat(XorShiftRandom::FirstDraw(seed - 1135456673u));
        const int expected = std::min(int(t * 3.0f), 2);
        EXPECT_EQ(PickParticleMesh(seed, 3), expected) << seed;
        EXPECT_EQ(PickParticleMesh(seed, 1), 0);
    }
}

// Distance sorts by depth along the view axis (a camera at z = 10 looking
// down -z): the farthest in front first, equal depths in storage order, and
// whatever lies behind the camera last. Age sorts by the share of the life
// gone, whatever the lifetimes: oldest in front draws by 100 - age percent,
// largest first; youngest in front by age percent, largest first.
TEST(ParticleQuads, SortKeysAreDepthAlongTheViewAndTheShareOfLife)
{
    const Vector3f at[4] = {{5, 0, 0}, {0, 0, -5}, {0, 0, 20}, {-8, 0, 0}};
    const float agePercent[4] = {50, 60, 10, 30};
    const float lifetime[4] = {10, 1, 100, 2};
    struct Row
    {
        uint16_t mode;
        std::vector<uint32_t> order;
    } rows[] = {
        {kParticleSortDistance, {1, 0, 3, 2}},
        {kParticleSortOldestInFront, {2, 3, 0, 1}},
        {kParticleSortYoungestInFront, {1, 0, 3, 2}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.mode);
        QuadFixture f(4);
        for (size_t i = 0; i < 4; ++i)
        {
            f.storage.Get(kParticlePositionX)[i] = at[i].x;
            f.storage.Get(kParticlePositionY)[i] = at[i].y;
            f.storage.Get(kParticlePositionZ)[i] = at[i].z;
            f.storage.Get(kParticleAgePercent)[i] = agePercent[i];
            f.storage.Get(kParticleInvStartLifetime)[i] = 1.0f / lifetime[i];
        }
        f.job.settings.sortMode = r.mode;
        f.job.cameraToWorld.SetPosition(Vector3f(0, 0, 10));
        SortParticles(f.job);
        ASSERT_EQ(f.job.order.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(f.job.order[i], r.order[i]) << i;
    }
}

namespace
{
struct TransformCase
{
    const char* name;
    bool withSystem;
    int32_t scalingMode;
    Vector3f parentScale;
    float childTurnAboutZ; // radians
    Vector3f childPosition;
    AABB worldBounds;
    AABB expectedWorld;
    AABB expectedLocal;
};
} // namespace

// The renderer's boxes: the system's world box as it stands, and that box in
// the transform's space (the whole rotation and scale with the hierarchy
// scaling mode, the rotation alone otherwise).
TEST(ParticleRendererTransforms, TheLocalBoxIsTheWorldBoxInTheTransformsSpace)
{
    const float quarter = float(M_PI) / 2.0f;
    const AABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const TransformCase cases[] = {
        {"no system at (1, 2, 3)",
         false,
         kParticleScalingHierarchy,
         {1, 1, 1},
         0,
         {1, 2, 3},
         zero,
         AABB({1, 2, 3}, {0, 0, 0}),
         zero},
        {"hierarchy under a parent of scale 2",
         true,
         kParticleScalingHierarchy,
         {2, 2, 2},
         0,
         {0, 0, 0},
         AABB({4, 0, 0}, {2, 2, 2}),
         AABB({4, 0, 0}, {2, 2, 2}),
         AABB({2, 0, 0}, {1, 1, 1})},
        {"local scaling under a parent of scale 2",
         true,
         kParticleScalingLocal,
         {2, 2, 2},
         0,
         {0, 0, 0},
         AABB({4, 0, 0}, {2, 2, 2}),
         AABB({4, 0, 0}, {2, 2, 2}),
         AABB({4, 0, 0}, {2, 2, 2})},
        {"hierarchy under a parent of scale 0",
         true,
         kParticleScalingHierarchy,
         {0, 0, 0},
         0,
         {0, 0, 0},
         AABB({4, 0, 0}, {2, 2, 2}),
         AABB({4, 0, 0}, {2, 2, 2}),
         zero},
        // A flat parent: the pseudo-inverse halves x and y and drops z.
        {"hierarchy under a parent of scale (2, 2, 0)",
         true,
         kParticleScalingHierarchy,
         {2, 2, 0},
         0,
         {0, 0, 0},
         AABB({4, 2, 6}, {2, 2, 2}),
         AABB({4, 2, 6}, {2, 2, 2}),
         AABB({2, 1, 0}, {1, 1, 0})},
        // A quarter turn about z takes world +y onto local +x.
        {"shape scaling, turned a quarter about z",
         true,
         kParticleScalingShape,
         {1, 1, 1},
         quarter,
         {0, 0, 0},
         AABB({0, 4, 0}, {1, 2, 3}),
         AABB({0, 4, 0}, {1, 2, 3}),
         AABB({4, 0, 0}, {2, 1, 3})},
        // A parent mirrored in x flips the rotation's x axis.
        {"local scaling under a parent mirrored in x",
         true,
         kParticleScalingLocal,
         {-1, 1, 1},
         0,
         {0, 0, 0},
         AABB({3, 1, 0}, {1, 1, 1}),
         AABB({3, 1, 0}, {1, 1, 1}),
         AABB({-3, 1, 0}, {1, 1, 1})},
    };
    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
        GameObject* child = c.withSystem ? CreateGameObject("Child", "Transform", "ParticleSystem", nullptr)
                                         : CreateGameObject("Child", "Transform", "ParticleSystemRenderer", nullptr);
        Transform& t = *child->GetTransformPtr();
        t.SetParent(parent->GetTransformPtr());
        parent->GetTransformPtr()->SetLocalScale(c.parentScale);
        t.SetLocalPosition(c.childPosition);
        t.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), c.childTurnAboutZ));
        if (ParticleSystem* ps = child->QueryComponent<ParticleSystem>())
            ps->GetSettings().scalingMode = c.scalingMode;
        ParticleSystemRenderer& r = *child->QueryComponent<ParticleSystemRenderer>();
        r.SetWorldBounds(c.worldBounds);
        RendererUpdateJobData data{nullptr, 5, AABB()};
        const TransformAccess access = t.GetTransformAccess();
        UpdateParticleRendererTransforms(&data, &access, 1);
        const TransformInfo& info = r.GetTransformInfoRaw();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(info.worldAABB.m_Center[k], c.expectedWorld.m_Center[k], 1e-5f);
            EXPECT_NEAR(info.worldAABB.m_Extent[k], c.expectedWorld.m_Extent[k], 1e-5f);
            EXPECT_NEAR(info.localAABB.m_Center[k], c.expectedLocal.m_Center[k], 1e-4f);
            EXPECT_NEAR(info.localAABB.m_Extent[k], c.expectedLocal.m_Extent[k], 1e-4f);
            EXPECT_NEAR(data.scratchBounds.m_Center[k], c.expectedWorld.m_Center[k], 1e-5f);
        }
        EXPECT_NEAR(info.worldMatrix.GetPosition().x, c.parentScale.x * c.childPosition.x, 1e-6f);
        DestroyObjectWithChecks(parent);
    }
}

// The previous world matrix is the one of the frame before: the first update
// sets both to the new matrix, a second update in the same frame keeps it.
TEST(ParticleRendererTransforms, ThePreviousMatrixIsTheFrameBefores)
{
    GameObject* go = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
    Transform& t = *go->GetTransformPtr();
    ParticleSystemRenderer& r = *go->QueryComponent<ParticleSystemRenderer>();
    const TransformAccess access = t.GetTransformAccess();
    auto update = [&](int32_t frame, float x)
    {
        t.SetLocalPosition(Vector3f(x, 0, 0));
        RendererUpdateJobData data{nullptr, frame, AABB()};
        UpdateParticleRendererTransforms(&data, &access, 1);
        const TransformInfo& info = r.GetTransformInfoRaw();
        return std::make_pair(info.worldMatrix.GetPosition().x, info.previousWorldMatrix.GetPosition().x);
    };
    EXPECT_EQ(update(0, 1.0f), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(update(1, 2.0f), std::make_pair(2.0f, 1.0f));
    EXPECT_EQ(update(1, 3.0f), std::make_pair(3.0f, 1.0f));
    EXPECT_EQ(update(2, 4.0f), std::make_pair(4.0f, 3.0f));
    DestroyObjectWithChecks(go);
}

// A system added to a game object brings a renderer along unless the game
// object already has one, which it then keeps: one renderer either way,
// nothing logged.
TEST(ParticleSystemRendererPairing, AnAddedSystemBringsItsRendererAlong)
{
    for (const bool rendererFirst : {false, true})
    {
        SCOPED_TRACE(rendererFirst ? "renderer there before" : "bare game object");
        GameObject* go = CreateGameObject("Particles", "Transform", nullptr);
        Object* before =
            rendererFirst ? AddComponent(*go, &ParticleSystemRenderer::s_TypeRecord, nullptr, nullptr) : nullptr;
        LogCapture log;
        CoreString error;
        ASSERT_NE(AddComponent(*go, &ParticleSystem::s_TypeRecord, nullptr, &error), nullptr) << error.c_str();
        int renderers = 0;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentAtIndex(i)->GetTypeRecord() == &ParticleSystemRenderer::s_TypeRecord)
                ++renderers;
        EXPECT_EQ(renderers, 1);
        if (rendererFirst)
        {
            EXPECT_EQ(go->QueryComponent<ParticleSystemRenderer>(), before);
        }
        EXPECT_TRUE(log.messages.empty());
        DestroyObjectWithChecks(go);
    }
}

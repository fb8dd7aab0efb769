// Collision meshes from meshes: extraction errors, welding, strips, the byte
// stream's growth and the cooking parameters around one call.
#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/Mesh.h"
#include "engine/physics/MeshCooking.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace physicstest
{
namespace
{
// A closed box of 8 corners (half size 1), as a triangle list.
ObjectPtr<Mesh> CubeMesh(int32_t topology = kPrimitiveTriangles)
{
    ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
    Vector3f v[8];
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
    // is (1, -1, 1). The triangle table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        v[i] = Vector3f(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    mesh->SetVertices(v, 8);
    const uint32_t triangles[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetSubMeshCount(1);
    // The list holds 12 triangles, two for each of the six faces, and the tests count on that 12.
    // Other topologies take only the first 8 indices, which divide evenly into two quads or four
    // lines, so it is the topology that gets refused and not an odd index count.
    mesh->SetIndices(triangles, topology == kPrimitiveTriangles ? 36 : 8, 0, topology);
    return mesh;
}

class CookingTest : public SceneFixture
{
};

TEST_F(CookingTest, StripsBecomeTriangleLists)
{
    // In the first strip every second triangle has its first two indices swapped to keep the
    // winding: 1, 2, 3 comes out as 2, 1, 3. In the second, the windows 0, 1, 1 and 1, 1, 2 repeat
    // an index and are dropped, leaving one triangle. Two indices are too few for a triangle and
    // give an empty list.
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint16_t> triangles;
    } cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {{0, 1, 1, 2, 3}, {1, 2, 3}},
        {{0, 1}, {}},
    };
    for (const Case& c : cases)
    {
        // The converter writes into a buffer sized by this count, so the two functions must drop
        // the same degenerate triangles. Too high a count would leave trailing zeros in `out` and
        // fail the comparison; too low a count would let the converter write past its end.
        const uint32_t n = CountTrianglesInStrip(c.strip.data(), uint32_t(c.strip.size()));
        std::vector<uint16_t> out(3 * n);
        ConvertStripToTriangleList(c.strip.data(), uint32_t(c.strip.size()), out.data());
        EXPECT_EQ(out, c.triangles);
    }
}

TEST_F(CookingTest, WeldingMergesOnlyExactDuplicates)
{
    // The last x is the next float above 1, so it differs from vertex 1 by one step and must
    // survive. Vertex 2 repeats vertex 0 exactly and is the one that goes.
    std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1.0000001f, 0, 0}};
    std::vector<uint16_t> indices = {0, 1, 2, 3, 2, 1};
    std::vector<uint16_t> remap;
    WeldVertices(v, indices, remap);
    EXPECT_EQ(v.size(), 3u);
    // `remap` is indexed by the old vertex number and gives the new one: old 2 folds into 0, and
    // old 3 moves down to 2 because one vertex before it has gone. The indices are rewritten
    // through it in place, so 0, 1, 2, 3, 2, 1 becomes 0, 1, 0, 2, 0, 1.
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 1, 0, 2}));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 0, 2, 0, 1}));
}

TEST_F(CookingTest, ExtractionErrorsNameTheProblem)
{
    KeptLog log;
    std::vector<Vector3f> v;
    std::vector<uint16_t> i, r;
    ObjectPtr<Mesh> quads = CubeMesh(kPrimitiveQuads);
    EXPECT_FALSE(ExtractCollisionData(*quads, v, i, r));
    EXPECT_EQ(log.Count("Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" "
                        "or \"Triangles\". Please make sure you have unchecked \"Keep Quads\""),
              1u);
    ObjectPtr<Mesh> lines = CubeMesh(kPrimitiveLines);
    EXPECT_FALSE(ExtractCollisionData(*lines, v, i, r));
    EXPECT_EQ(log.Count("unsupported primitive type \"Lines\". Please use either \"TriangleStrip\" or "
                        "\"Triangles\". Mesh asset path"),
              1u);
    // The log still holds the quads message from above, so a count of 1 here shows that the lines
    // message came without the "Keep Quads" hint.
    EXPECT_EQ(log.Count("Keep Quads"), 1u);
    // A NaN in vertex 7: its index and coordinates, and no kit mesh.
    ObjectPtr<Mesh> bad = CubeMesh();
    Vector3f corners[8];
    // Starting from the cube's own corners leaves vertex 7 as the sole bad one. Its z is changed
    // to 2 as well, so the expected text also shows that the finite coordinates are printed from
    // the same vertex.
    bad->GetVertices(corners);
    corners[7] = Vector3f(1.0f, NAN, 2.0f);
    bad->SetVertices(corners, 8);
    physkit::TriangleMesh* kit = nullptr;
    Matrix4x4f identity;
    identity.MakeIdentity();
    EXPECT_FALSE(CreateKitMesh(*bad, false, false, identity, 0, 0.0f, nullptr, &kit));
    EXPECT_EQ(kit, nullptr);
    EXPECT_EQ(log.Count("Failed extracting collision mesh because vertex at index 7 contains a non-finite value "
                        "(1.000000, nan, 2.000000)."),
              1u);
}

// The mesh's usage flags say which kit meshes it wants: bit 2 the triangle
// mesh, bit 1 the convex one; made ones are kept, released ones cleared.
TEST_F(CookingTest, CollisionMeshDataMakesTheMeshesItsUsageAsksFor)
{
    ASSERT_NE(GetPhysicsInterface(), nullptr);
    // Usage 2 is bit 1 alone, 4 is bit 2 alone and 6 is both. Usage 0 asks for nothing, so both
    // pointers must stay null.
    const struct
    {
        int32_t usage;
        bool triangles, convex;
    } cases[] = {{0, false, false}, {2, false, true}, {4, true, false}, {6, true, true}};
    for (const auto& c : cases)
    {
        ObjectPtr<Mesh> cube = CubeMesh();
        cube->SetMeshUsageFlags(c.usage);
        CollisionMeshData data;
        data.CreateMissing(*cube);
        EXPECT_EQ(data.triangles != nullptr, c.triangles) << c.usage;
        EXPECT_EQ(data.convex != nullptr, c.convex) << c.usage;
        // The flag is brought up to date with a call to UpdateFlag before each reading, once after
        // creating and once after releasing. Either mesh alone is enough to set it.
        data.UpdateFlag();
        EXPECT_EQ(data.hasCollisionData, c.triangles || c.convex);
        physkit::TriangleMesh* before = data.triangles;
        // A second call with the usage unchanged must find the first mesh and leave it in place;
        // cooking again would replace the pointer. Where the usage wants no triangle mesh, the
        // pointer stays null through both calls.
        data.CreateMissing(*cube);
        EXPECT_EQ(data.triangles, before) << "a made mesh is kept";
        if (data.triangles)
        {
            EXPECT_EQ(data.triangles->getNbTriangles(), 12u);
        }
        data.Release();
        EXPECT_EQ(data.triangles, nullptr);
        EXPECT_EQ(data.convex, nullptr);
        data.UpdateFlag();
        EXPECT_FALSE(data.hasCollisionData);
    }
}

TEST_F(CookingTest, CookedMeshesLoadAndTheParametersComeBack)
{
    ObjectPtr<Mesh> cube = CubeMesh();
    Matrix4x4f identity;
    identity.MakeIdentity();
    physkit::TriangleMesh* triangles = nullptr;
    // The first flag chooses between convex (true) and triangle (false), and the mesh comes back
    // through the matching one of the last two pointers while the other is null. The caller owns
    // the result and releases it.
    ASSERT_TRUE(CreateKitMesh(*cube, false, false, identity, 0, 0.0f, nullptr, &triangles));
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    triangles->release();
    // Inflating pushes the hull out by the skin width.
    physkit::ConvexMesh* plain = nullptr;
    physkit::ConvexMesh* inflated = nullptr;
    // Both hulls are given a width of 0.1, but only the second sets the inflate flag. The first
    // therefore keeps its corner at x = 1, and the second reaches 1 + 0.1 = 1.1.
    ASSERT_TRUE(CreateKitMesh(*cube, true, false, identity, 0, 0.1f, &plain, nullptr));
    ASSERT_TRUE(CreateKitMesh(*cube, true, true, identity, 0, 0.1f, &inflated, nullptr));
    EXPECT_NEAR(plain->getLocalBounds().maximum.x, 1.0f, 1e-5f);
    EXPECT_NEAR(inflated->getLocalBounds().maximum.x, 1.1f, 1e-4f);
    plain->release();
    inflated->release();
    // Bytes for a big-endian target, and the global parameters unchanged afterwards.
    const int32_t before = GetPhysicsGlobals().cooking->getParams().targetPlatform;
    std::vector<uint8_t> bytes;
    CookMeshToBytes(*cube, false, false, true, bytes);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(GetPhysicsGlobals().cooking->getParams().targetPlatform, before);
    physkit::TriangleMesh* loaded = nullptr;
    ASSERT_TRUE(CreateKitMeshFromBytes(false, bytes.data(), uint32_t(bytes.size()), nullptr, &loaded));
    EXPECT_EQ(loaded->getNbTriangles(), 12u);
    loaded->release();
    // Cut bytes give no mesh.
    EXPECT_FALSE(CreateKitMeshFromBytes(false, bytes.data(), uint32_t(bytes.size() / 2), nullptr, &loaded));
}

// A mesh keeps its own kit collision meshes through the physics module: the
// one its usage asks for is cooked when it loads, stored cooked bytes become
// kit meshes, and the mesh's clean-up releases what it holds.
TEST_F(CookingTest, AMeshGetsItsCollisionMeshesThroughThePhysicsModule)
{
    const MeshCollisionInterface* seam = GetMeshCollisionInterface();
    ASSERT_NE(seam, nullptr);
    const struct
    {
        int32_t usage;
        bool triangles, convex;
    } cases[] = {{0, false, false}, {2, false, true}, {4, true, false}};
    for (const auto& c : cases)
    {
        ObjectPtr<Mesh> cube = CubeMesh();
        cube->SetMeshUsageFlags(c.usage);
        // Called by hand to stand in for a load, after the usage flags are set, since they decide
        // what gets cooked here.
        cube->AwakeFromLoadOnLoadingThread();
        // `held` is a reference to the mesh's own record, so the checks after Release see the
        // cleared handles without fetching it again. The handles are plain integers, with 0 for
        // none, and are cast back to the kit type for use.
        const CookedCollisionMeshes& held = cube->GetCollisionMeshes();
        EXPECT_EQ(held.triangle != 0, c.triangles) << c.usage;
        EXPECT_EQ(held.convex != 0, c.convex) << c.usage;
        if (held.triangle)
        {
            EXPECT_EQ(reinterpret_cast<physkit::TriangleMesh*>(held.triangle)->getNbTriangles(), 12u);
        }
        cube->GetCollisionMeshes().Release();
        EXPECT_EQ(held.triangle, 0u);
        EXPECT_EQ(held.convex, 0u);
    }

    ObjectPtr<Mesh> cube = CubeMesh();
    std::vector<uint8_t> bytes;
    CookMeshToBytes(*cube, false, false, false, bytes);
    ASSERT_FALSE(bytes.empty());
    // The seam returns a handle instead of filling a pointer, and reports failure as 0, as the
    // halved byte count below shows. A handle made this way belongs to no mesh, so the test gives
    // it back through releaseTriangle.
    const uintptr_t baked = seam->createFromBaked(0, bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(baked, 0u);
    EXPECT_EQ(reinterpret_cast<physkit::TriangleMesh*>(baked)->getNbTriangles(), 12u);
    seam->releaseTriangle(baked);
    EXPECT_EQ(seam->createFromBaked(0, bytes.data(), uint32_t(bytes.size() / 2)), 0u) << "cut bytes make nothing";
}

TEST_F(CookingTest, StreamGrowth)
{
    MemoryStream stream(kMemTempAlloc);
    // Different fill values make the join visible: bytes 0 to 99 are 1 and everything after is 2.
    // The first 200 bytes read back therefore span both writes, and byte 150 must come from the
    // second.
    std::vector<uint8_t> small(100, 1), large(10000, 2);
    stream.write(small.data(), 100);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    // A stream of capacity 4096 receiving a 10000-byte write grows by 20000.
    stream.write(large.data(), 10000);
    EXPECT_EQ(stream.GetCapacity(), 24096u);
    EXPECT_EQ(stream.GetSize(), 10100u);
    MemoryStream reader(stream.GetData(), stream.GetSize());
    uint8_t out[200];
    EXPECT_EQ(reader.read(out, 200), 200u);
    EXPECT_EQ(out[150], 2);
    std::vector<uint8_t> rest(20000);
    // After 200 of the 10100 bytes are read, 9900 remain. Asking for 20000 returns the number
    // actually read, so a caller must look at the result to notice a short read.
    EXPECT_EQ(reader.read(rest.data(), 20000), 9900u);
}

// The manager's own cooking object takes the kit's defaults with the second
// further word set; without a foundation there is none, with a warning.
TEST_F(CookingTest, TheManagerHasItsOwnFastCooker)
{
    physkit::Cooking* fast = manager->GetFastCooker();
    ASSERT_NE(fast, nullptr);
    EXPECT_NE(fast, GetPhysicsGlobals().cooking);
    const physkit::CookingParams p = fast->getParams();
    EXPECT_EQ(p.targetPlatform, 3);
    EXPECT_FLOAT_EQ(p.skinWidth, 0.025f);
    EXPECT_FLOAT_EQ(p.areaTestEpsilon, 0.06f);
    EXPECT_FALSE(p.flag0);
    EXPECT_FALSE(p.flag1);
    EXPECT_FLOAT_EQ(p.scale.length, 1.0f);
    EXPECT_FLOAT_EQ(p.scale.mass, 1000.0f);
    EXPECT_FLOAT_EQ(p.scale.speed, 10.0f);
    EXPECT_EQ(p.further0, 0u);
    // This word separates the two cookers: it is 1 here and still 0 in the global cooking object,
    // checked below, so setting it on one must not touch the other.
    EXPECT_EQ(p.further1, 1u);
    EXPECT_EQ(p.further2, 0u);
    EXPECT_FLOAT_EQ(p.sizePerformanceTradeOff, 0.55f);
    EXPECT_EQ(GetPhysicsGlobals().cooking->getParams().further1, 0u);

    LogCapture log;
    EXPECT_EQ(CreateFastCooker(nullptr), nullptr);
    EXPECT_NE(log.Take().find("Could not initialize FastCooker because PxFoundation is null."), std::string::npos);
    // Releasing a null cooker is accepted and the pointer stays null, so clean-up can follow a
    // failed creation without a test of its own.
    physkit::Cooking* none = nullptr;
    ReleaseFastCooker(none);
    EXPECT_EQ(none, nullptr);
}
} // namespace
} // namespace physicstest

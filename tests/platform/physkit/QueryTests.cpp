// Scene and geometry queries of the kit: rays against every geometry, sweeps,
// overlaps, filters and touch batches. Expected values are worked by hand.
#include <cmath>

#include "tests/platform/physkit/KitFixture.h"

namespace physkit_test
{
namespace
{
class QueryTest : public KitTest
{
protected:
    void TearDown() override { KitTest::TearDown(); }
    // Cooks the eight corners of a cube with half extent h. Only points are passed, and the
    // compute flag leaves it to the cooker to find the hull.
    ConvexMesh* CookCube(float h)
    {
        Vec3 points[8];
        // The three low bits of i choose the signs of x, y and z: i = 5 is binary 101 and gives
        // (h, -h, h).
        for (int i = 0; i < 8; ++i)
            points[i] = Vec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
        Cooking* cooking = CreateCooking(kVersion, *foundation, CookingParams(ToleranceScale()));
        ConvexMeshDesc desc;
        desc.points = {8, sizeof(Vec3), points};
        desc.flags = kConvexComputeConvex;
        VectorStream stream;
        // EXPECT is used because ASSERT returns without a value and so works only in void
        // functions. The caller tests the returned pointer instead.
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        cooking->release();
        // The same stream serves for writing and reading, since writes append to the bytes and
        // reads start at position 0.
        return physics->createConvexMesh(stream);
    }
    // The square -1..1 in x and z at y = 0, facing +y, after one degenerate source triangle.
    TriangleMesh* CookQuad()
    {
        Vec3 points[4] = {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)};
        // The first triple repeats corner 0 and has no area. The other two are wound so that their
        // normals point to +y: for 0, 2, 1 the edges (2, 0, 2) and (2, 0, 0) have the cross
        // product (0, 4, 0). That triangle covers the half where x > z, and 0, 3, 2 covers the
        // half where x < z.
        uint16_t triangles[9] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
        Cooking* cooking = CreateCooking(kVersion, *foundation, CookingParams(ToleranceScale()));
        TriangleMeshDesc desc;
        desc.points = {4, sizeof(Vec3), points};
        // Three triangles, 6 bytes apart, which is three 16-bit indices each. The flag below must
        // agree with this index size.
        desc.triangles = {3, 6, triangles};
        desc.flags = kMesh16BitIndices;
        VectorStream stream;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        cooking->release();
        return physics->createTriangleMesh(stream);
    }
    HeightField* FlatField()
    {
        // Nine samples in 3 rows and 3 columns make 2 by 2 cells of two triangles each, all at
        // height 0.
        int16_t samples[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        HeightFieldDesc desc;
        desc.nbRows = 3;
        desc.nbColumns = 3;
        desc.samples = samples;
        return physics->createHeightField(desc);
    }
};

struct RayCase
{
    const char* name;
    // Index into the geometries array of the test below, so the two orders must stay in step.
    int geometry; // 0 sphere, 1 box, 2 capsule, 3 convex, 4 triangles, 5 height field
    Vec3 origin, dir;
    Vec3 point, normal;
    float distance;
    uint32_t face;
};

TEST_F(QueryTest, RayAgainstEachGeometryGivesPointNormalDistanceAndFace)
{
    ConvexMesh* cube = CookCube(1.0f);
    TriangleMesh* quad = CookQuad();
    HeightField* field = FlatField();
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(field, nullptr);
    // The last three geometries refer to the cooked objects, which are therefore released only
    // after the final query.
    const Geometry geometries[] = {Geometry::Sphere(1.0f),        Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)),
                                   Geometry::Capsule(0.5f, 1.0f), Geometry::Convex(cube),
                                   Geometry::Triangles(quad),     Geometry::Heights(field, 1.0f, 1.0f, 1.0f)};
    const uint32_t none = 0xFFFFFFFFu;
    // Distances follow from the extents. The capsule lies along x with radius 0.5 and half height
    // 1, so its cap ends at 1.5 and a ray from x = 5 travels 3.5. In the height field, (0.5, 0.25)
    // and (0.75, 0.75) lie on opposite sides of the diagonal x + z = 1 of cell 0. The point x =
    // 1.5, z = 0.25 is in row 1, column 0, which is cell 1 * 2 + 0 = 2, whose first triangle is 2
    // * 2 = 4.
    const RayCase cases[] = {
        {"sphere", 0, {0, 0, -5}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, 4.0f, none},
        {"box", 1, {0, 0, -5}, {0, 0, 1}, {0, 0, -0.5f}, {0, 0, -1}, 4.5f, none},
        {"box from the side", 1, {3, 0.25f, 0}, {-1, 0, 0}, {0.5f, 0.25f, 0}, {1, 0, 0}, 2.5f, none},
        {"capsule cap", 2, {5, 0, 0}, {-1, 0, 0}, {1.5f, 0, 0}, {1, 0, 0}, 3.5f, none},
        {"capsule side", 2, {0.5f, 5, 0}, {0, -1, 0}, {0.5f, 0.5f, 0}, {0, 1, 0}, 4.5f, none},
        {"convex", 3, {0, 0, -5}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, 4.0f, none},
        {"triangles, first", 4, {0.5f, 3, 0.25f}, {0, -1, 0}, {0.5f, 0, 0.25f}, {0, 1, 0}, 3.0f, 0},
        {"triangles, second", 4, {-0.5f, 3, 0.25f}, {0, -1, 0}, {-0.5f, 0, 0.25f}, {0, 1, 0}, 3.0f, 1},
        {"height field cell 0 lower", 5, {0.5f, 5, 0.25f}, {0, -1, 0}, {0.5f, 0, 0.25f}, {0, 1, 0}, 5.0f, 0},
        {"height field cell 0 upper", 5, {0.75f, 5, 0.75f}, {0, -1, 0}, {0.75f, 0, 0.75f}, {0, 1, 0}, 5.0f, 1},
        {"height field cell 2", 5, {1.5f, 5, 0.25f}, {0, -1, 0}, {1.5f, 0, 0.25f}, {0, 1, 0}, 5.0f, 4},
    };
    for (const RayCase& c : cases)
    {
        // Adds the case name to any failure message inside the loop, as all cases share the same
        // checks.
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // ASSERT rather than EXPECT, because the fields of hit mean nothing after a miss.
        ASSERT_TRUE(GeometryQuery::raycast(c.origin, c.dir, geometries[c.geometry], Pose(), 100.0f, 0, hit));
        EXPECT_NEAR(hit.position.x, c.point.x, 1e-5f);
        EXPECT_NEAR(hit.position.y, c.point.y, 1e-5f);
        EXPECT_NEAR(hit.position.z, c.point.z, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        EXPECT_EQ(hit.faceIndex, c.face);
    }
    // The degenerate first source triangle was dropped: kit triangles 0 and 1 came from source triangles 1 and 2.
    ASSERT_EQ(quad->getNbTriangles(), 2u);
    EXPECT_EQ(quad->getTrianglesRemap()[0], 1u);
    EXPECT_EQ(quad->getTrianglesRemap()[1], 2u);

    // From below the one-sided quad is missed unless both sides are asked for.
    RaycastHit hit;
    EXPECT_FALSE(GeometryQuery::raycast(Vec3(0.5f, -3, 0.25f), Vec3(0, 1, 0), geometries[4], Pose(), 100.0f, 0, hit));
    EXPECT_TRUE(GeometryQuery::raycast(Vec3(0.5f, -3, 0.25f), Vec3(0, 1, 0), geometries[4], Pose(), 100.0f,
                                       kHitMeshBothSides, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    // A ray starting inside a solid reports distance 0.
    EXPECT_TRUE(GeometryQuery::raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), geometries[1], Pose(), 100.0f, 0, hit));
    // Compared exactly: the result has to be zero itself, not merely close to it.
    EXPECT_EQ(hit.distance, 0.0f);
    // Too short a ray misses.
    EXPECT_FALSE(GeometryQuery::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), geometries[1], Pose(), 4.0f, 0, hit));
    // These are not in the fixture's actor list, so TearDown does not release them.
    cube->release();
    quad->release();
    field->release();
}

TEST_F(QueryTest, RayAgainstAPosedShape)
{
    // A box turned 90 degrees about y and moved to (10, 0, 0): its half extents (2, 0.5, 0.5) now lie along z.
    const float s = std::sqrt(0.5f);
    // The quaternion is given as x, y, z, w, with the sine and cosine of the half angle, 45
    // degrees, both equal to sqrt(0.5).
    Pose pose(Quat(0, s, 0, s), Vec3(10, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(GeometryQuery::raycast(Vec3(10, 0, -5), Vec3(0, 0, 1), Geometry::Box(Vec3(2, 0.5f, 0.5f)), pose, 100.0f,
                                       0, hit));
    // The near face is at z = -2, so the ray from z = -5 travels 3. If the turn were ignored, the
    // face would be at -0.5 and the distance 4.5. If the move were ignored, the ray would miss.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
}

TEST_F(QueryTest, SphereSweepsAndBoxOverlaps)
{
    const Geometry box = Geometry::Box(Vec3(0.5f, 0.5f, 0.5f));
    SweepHit hit;
    // The sphere's front reaches the face z = -0.5 when its centre is at z = -1: 4 units of travel.
    ASSERT_TRUE(
        GeometryQuery::sweep(Vec3(0, 0, 1), 10.0f, Geometry::Sphere(0.5f), Pose(Vec3(0, 0, -5)), box, Pose(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // Starting inside by 0.2: distance 0, or with the translation asked for, -0.2 along (0, 0, -1).
    ASSERT_TRUE(
        GeometryQuery::sweep(Vec3(0, 0, 1), 10.0f, Geometry::Sphere(0.5f), Pose(Vec3(0, 0, -0.8f)), box, Pose(), hit));
    EXPECT_EQ(hit.distance, 0.0f);
    // The sphere's front is at z = -0.8 + 0.5 = -0.3, which is 0.2 past the face at -0.5. Going
    // back 0.2 puts the centre at z = -1, where the two just touch. The negative distance stands
    // for this step against the sweep direction.
    ASSERT_TRUE(GeometryQuery::sweep(Vec3(0, 0, 1), 10.0f, Geometry::Sphere(0.5f), Pose(Vec3(0, 0, -0.8f)), box, Pose(),
                                     hit, kHitMTD));
    EXPECT_NEAR(hit.distance, -0.2f, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // A sweep that passes beside misses.
    EXPECT_FALSE(
        GeometryQuery::sweep(Vec3(0, 0, 1), 10.0f, Geometry::Sphere(0.5f), Pose(Vec3(2, 0, -5)), box, Pose(), hit));
    // Boxes 0.9 apart overlap, 1.1 apart do not.
    EXPECT_TRUE(GeometryQuery::overlap(box, Pose(Vec3(0.9f, 0, 0)), box, Pose()));
    // The half extents add up to 1 along x, so a centre distance of 1.1 leaves a gap of 0.1.
    EXPECT_FALSE(GeometryQuery::overlap(box, Pose(Vec3(1.1f, 0, 0)), box, Pose()));
}

// Keeps every touch handed over, batch by batch.
class Collect : public RaycastCallback
{
public:
    // The base is constructed before buffer, so at this point it may take the address but not use
    // the elements. The count must match the array size below. Copying a Collect would leave the
    // copy's base pointing at the old buffer.
    Collect() : RaycastCallback(buffer, 128) {}
    bool processTouches(const RaycastHit* hits, uint32_t count) override
    {
        batches.push_back(count);
        // The hits are copied out because the buffer is filled again for the next batch.
        all.insert(all.end(), hits, hits + count);
        // The test counts on true letting the query carry on after a full batch.
        return true;
    }
    RaycastHit buffer[128];
    std::vector<uint32_t> batches;
    std::vector<RaycastHit> all;
};

class TouchAll : public QueryFilterCallback
{
public:
    // Calling every shape a touch, never a block, lets the ray pass through all of them. A shape
    // whose word0 equals skipWord is left out.
    HitType preFilter(const FilterData&, const Shape* shape, const Actor*, uint32_t&) override
    {
        return shape->getQueryFilterData().word0 == skipWord ? HitType::kNone : HitType::kTouch;
    }
    HitType postFilter(const FilterData&, const QueryHit&) override { return HitType::kTouch; }
    uint32_t skipWord = 0xFFFFFFFFu;
};

TEST_F(QueryTest, RayThroughManyShapesComesInBatches)
{
    // Spheres of radius 0.25 at z = 0 to 299 leave gaps of 0.5, so the ray along z meets each of
    // them once.
    for (int i = 0; i < 300; ++i)
        Static(Geometry::Sphere(0.25f), Vec3(0, 0, float(i)));
    Collect hits;
    TouchAll filter;
    QueryFilterData fd;
    // The pre-filter flag is needed here, as the filter is what turns the hits into touches.
    fd.flags = kQueryStatic | kQueryDynamic | kQueryPrefilter;
    EXPECT_TRUE(scene->raycast(Vec3(0, 0, -1), Vec3(0, 0, 1), 1000.0f, hits, 0, fd, &filter));
    EXPECT_EQ(hits.all.size(), 300u);
    // 300 hits through a buffer of 128 give two full batches and a last one of 300 - 256 = 44,
    // which must also arrive through processTouches().
    EXPECT_EQ(hits.batches, (std::vector<uint32_t>{128, 128, 44}));
}

TEST_F(QueryTest, ClosestHitAnyHitAndFilters)
{
    // The farther box is added first, so a query that simply returned the first shape added would
    // fail. The near faces are at z = 4.5 and 1.5, which from z = -5 gives the distances 9.5 and
    // 6.5.
    Static(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0, 0, 5));
    RigidStatic* nearer = Static(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0, 0, 2));
    FilterData word;
    word.word0 = 7;
    // The mark has no effect on the first query, which passes no filter. Skip looks for it later.
    FirstShape(nearer)->setQueryFilterData(word);
    HitBuffer<RaycastHit> closest;
    QueryFilterData fd;
    ASSERT_TRUE(scene->raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 100.0f, closest, 0, fd, nullptr));
    EXPECT_NEAR(closest.block.distance, 6.5f, 1e-5f);
    EXPECT_EQ(closest.block.actor, nearer);

    // A pre-filter that drops the nearer box leaves the far one.
    class Skip : public QueryFilterCallback
    {
    public:
        HitType preFilter(const FilterData&, const Shape* s, const Actor*, uint32_t&) override
        {
            return s->getQueryFilterData().word0 == 7 ? HitType::kNone : HitType::kBlock;
        }
        HitType postFilter(const FilterData&, const QueryHit&) override { return HitType::kBlock; }
    } skip;
    // Or-ing keeps the default flags, under which the first query already found static shapes.
    fd.flags |= kQueryPrefilter;
    HitBuffer<RaycastHit> far;
    ASSERT_TRUE(scene->raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 100.0f, far, 0, fd, &skip));
    EXPECT_NEAR(far.block.distance, 9.5f, 1e-5f);
    // Static shapes only when the static flag is given.
    fd.flags = kQueryDynamic;
    // The plain assignment above also cleared kQueryPrefilter, so this query passes no filter.
    HitBuffer<RaycastHit> dynamicOnly;
    EXPECT_FALSE(scene->raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 100.0f, dynamicOnly, 0, fd, nullptr));
    // Any hit stops at the first.
    fd.flags = kQueryStatic | kQueryAnyHit;
    HitBuffer<RaycastHit> any;
    EXPECT_TRUE(scene->raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 100.0f, any, 0, fd, nullptr));
    // Neither distance nor actor is checked, since either box is a valid answer.
    EXPECT_TRUE(any.hasBlock);
    // The largest finite distance is a valid limit.
    fd.flags = kQueryStatic;
    HitBuffer<RaycastHit> huge;
    EXPECT_TRUE(scene->raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 3.4028235e38f, huge, 0, fd, nullptr));
    // The distance must come out as with the limit of 100, so the huge length must not upset the
    // arithmetic.
    EXPECT_NEAR(huge.block.distance, 6.5f, 1e-5f);
}

TEST_F(QueryTest, SceneSweepAndOverlapFindShapes)
{
    RigidStatic* box = Static(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0, 0, 0));
    // This box is off the path of the sweep and matters only to the overlaps further down.
    Static(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(5, 0, 0));
    HitBuffer<SweepHit> sweep;
    QueryFilterData fd;
    ASSERT_TRUE(
        scene->sweep(Geometry::Sphere(0.5f), Pose(Vec3(0, 0, -5)), Vec3(0, 0, 1), 100.0f, sweep, 0, fd, nullptr));
    // The sphere's front starts at z = -4.5 and meets the face at z = -0.5 after 4 units.
    EXPECT_NEAR(sweep.block.distance, 4.0f, 2e-3f);
    EXPECT_EQ(sweep.block.actor, box);

    OverlapHit buffer[8];
    class Touches : public OverlapCallback
    {
    public:
        // The caller owns the buffer, which must hold at least 8 hits and outlive this object.
        Touches(OverlapHit* b) : OverlapCallback(b, 8) {}
        bool processTouches(const OverlapHit*, uint32_t) override { return true; }
    } overlaps(buffer);
    class AllTouch : public QueryFilterCallback
    {
    public:
        // Touches rather than blocks, so that both boxes are reported instead of a single blocking
        // hit.
        HitType preFilter(const FilterData&, const Shape*, const Actor*, uint32_t&) override { return HitType::kTouch; }
        HitType postFilter(const FilterData&, const QueryHit&) override { return HitType::kTouch; }
    } touch;
    fd.flags = kQueryStatic | kQueryPrefilter;
    // The query box reaches from x = -0.5 to 5.5 and so takes in both boxes.
    EXPECT_TRUE(scene->overlap(Geometry::Box(Vec3(3, 1, 1)), Pose(Vec3(2.5f, 0, 0)), overlaps, fd, &touch));
    EXPECT_EQ(overlaps.nbTouches, 2u);
    // A second buffer and callback keep the two touches found above out of this result.
    OverlapHit none[8];
    Touches nothing(none);
    // This query box spans x = 2 to 3, inside the empty stretch between 0.5 and 4.5.
    EXPECT_FALSE(scene->overlap(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Pose(Vec3(2.5f, 0, 0)), nothing, fd, &touch));
}

TEST_F(QueryTest, InvalidGeometryIsRefusedWithAnError)
{
    // One bad value each: a zero radius, a NaN radius, a negative half extent, a negative half
    // height and a missing mesh.
    const Geometry bad[] = {Geometry::Sphere(0.0f), Geometry::Sphere(NAN), Geometry::Box(Vec3(1, -1, 1)),
                            Geometry::Capsule(0.5f, -1.0f), Geometry::Convex(nullptr)};
    for (const Geometry& g : bad)
    {
        // Cleared for each geometry, so the count below shows that one refusal reports exactly one
        // error.
        errors.messages.clear();
        EXPECT_EQ(physics->createShape(g, *material, kSimulationShape), nullptr);
        // ASSERT guards the reads of messages[0] that follow.
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0].code, kErrorInvalidParameter);
        EXPECT_NE(errors.messages[0].file.find("PhysKit"), std::string::npos);
    }
    // Poses are checked as well: a NaN position is refused, and so is the quaternion below, whose
    // length is 2 instead of 1. Only the null result is tested for these two.
    EXPECT_EQ(physics->createRigidDynamic(Pose(Vec3(NAN, 0, 0))), nullptr);
    EXPECT_EQ(physics->createRigidDynamic(Pose(Quat(0, 0, 0, 2), Vec3())), nullptr);
}
} // namespace
} // namespace physkit_test

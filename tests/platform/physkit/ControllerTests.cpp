// Character controllers of the kit: moves against a floor and a ramp with
// the contacts they report, slides, the filters, controllers meeting each
// other, and the manager's ownership. Expected values are worked by hand.
#include <cmath>

#include "tests/platform/physkit/KitFixture.h"

namespace physkit_test
{
namespace
{
struct Heard
{
    bool controller = false; // met another controller
    Controller* other = nullptr;
    Shape* shape = nullptr;
    ExtendedVec3 point;
    Vec3 normal, dir;
    float length = 0.0f;
};

class HitLog : public UserControllerHitReport
{
public:
    void onShapeHit(const ControllerShapeHit& hit) override
    {
        Heard h = Common(hit);
        h.shape = hit.shape;
        heard.push_back(h);
    }
    void onControllerHit(const ControllersHit& hit) override
    {
        Heard h = Common(hit);
        h.controller = true;
        h.other = hit.other;
        heard.push_back(h);
    }
    void onObstacleHit(const ControllerObstacleHit&) override {}
    std::vector<Heard> heard;

private:
    static Heard Common(const ControllerHit& hit)
    {
        Heard h;
        h.point = hit.worldPos;
        h.normal = hit.worldNormal;
        h.dir = hit.dir;
        h.length = hit.length;
        return h;
    }
};

class ControllerTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        manager = CreateControllerManager(*scene);
        // The floor's top is y = 0. The ramp is a box 4 x 1 x 2 turned about z by the angle whose cosine
        // is 0.8 (half-angle quaternion sqrt 0.1, sqrt 0.9): its top face, normal (-0.6, 0.8, 0), rises
        // from the floor at x 2.5 along (0.8, 0.6, 0) and covers z -1..1. The face's centre is
        // (2.5, 0, 0) + 2 * (0.8, 0.6, 0) = (4.1, 1.2, 0), the box's centre half a unit below it along the
        // normal, (4.4, 0.8, 0).
        floor = Static(Geometry::Box(Vec3(10, 0.5f, 10)), Vec3(0, -0.5f, 0));
        ramp = physics->createRigidStatic(Pose(Quat(0, 0, 0.31622777f, 0.94868330f), Vec3(4.4f, 0.8f, 0)));
        ramp->attachShape(
            *physics->createShape(Geometry::Box(Vec3(2, 0.5f, 1)), *material, kSimulationShape | kSceneQueryShape));
        scene->addActor(*ramp);
        actors.push_back(ramp);
    }
    void TearDown() override
    {
        manager->release();
        KitTest::TearDown();
    }
    // A capsule of radius 0.5 and cylinder height 1 (2 tall), skin 0.1.
    Controller* Capsule(const ExtendedVec3& at)
    {
        ControllerDesc desc;
        desc.position = at;
        desc.radius = 0.5f;
        desc.height = 1.0f;
        desc.contactOffset = 0.1f;
        desc.material = material;
        desc.reportCallback = &log;
        return manager->createController(desc);
    }

    ControllerManager* manager = nullptr;
    RigidStatic* floor = nullptr;
    RigidStatic* ramp = nullptr;
    HitLog log;
};

void ExpectNear(const Vec3& v, float x, float y, float z, float tolerance, const char* what)
{
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

TEST_F(ControllerTest, MovesAgainstTheFloorAndTheStepReportTheirContacts)
{
    struct Case
    {
        const char* name;
        Vec3 start, motion;
        bool hit;
        Vec3 point, normal, dir;
        float length;
        uint32_t flags;
        Vec3 end;
    } cases[] = {
        // The capsule's bottom (centre - 1) is 1.1 above the floor: 1.1 of the 2.1 swept (2 plus the skin)
        // reaches it, the capsule stops the skin short, at 1.1, and nothing is left to slide.
        {"falls onto the floor",
         {0, 2.1f, 0},
         {0, -2, 0},
         true,
         {0, 0, 0},
         {0, 1, 0},
         {0, -1, 0},
         2.0f,
         kControllerCollisionDown,
         {0, 1.1f, 0}},
        // Resting a skin above the floor: the floor is met at once and the capsule stays.
        {"presses on the floor it stands on",
         {0, 1.1f, 0},
         {0, -0.5f, 0},
         true,
         {0, 0, 0},
         {0, 1, 0},
         {0, -1, 0},
         0.5f,
         kControllerCollisionDown,
         {0, 1.1f, 0}},
        {"leaves the floor", {0, 1.1f, 0}, {0, 1, 0}, false, {}, {}, {}, 0.0f, 0, {0, 2.1f, 0}},
        // Along (1, -2)/sqrt 5 the bottom sphere (centre y 1.6) meets the floor after a drop of 1.1, at
        // x 0.55, travel 1.1 * sqrt 5 / 2 = 1.2298. The capsule stops 0.1 of travel short, at
        // (0.50528, 1.08944); the 1.10623 left, (0.49472, -0.98944), loses its downward part and the
        // capsule slides on to x 1.
        {"slides along the floor",
         {0, 2.1f, 0},
         {1, -2, 0},
         true,
         {0.55f, 0, 0},
         {0, 1, 0},
         {0.4472136f, -0.8944272f, 0},
         2.2360680f,
         kControllerCollisionDown,
         {1.0f, 1.08944f, 0}},
        // Walking into the ramp: the bottom sphere (centre y 0.6) is 0.5 from the face's plane
        // -0.6 (x - 2.5) + 0.8 y = 0 when -0.6 (x - 2.5) + 0.48 = 0.5, at x 2.46667, touching it at
        // (2.46667, 0.6) - 0.5 * (-0.6, 0.8) = (2.76667, 0.2). The capsule stops at x 2.36667; the 0.63333
        // left loses its part into the face, -0.38 * (-0.6, 0.8), and goes on up the ramp by
        // (0.40533, 0.304), parallel to the face and 0.06 off it. A face this flat is underfoot.
        {"walks up the ramp",
         {0, 1.1f, 0},
         {3, 0, 0},
         true,
         {2.76667f, 0.2f, 0},
         {-0.6f, 0.8f, 0},
         {1, 0, 0},
         3.0f,
         kControllerCollisionDown,
         {2.772f, 1.404f, 0}},
        {"moves less than the minimum distance",
         {0, 2.1f, 0},
         {0, -0.0005f, 0},
         false,
         {},
         {},
         {},
         0.0f,
         0,
         {0, 2.1f, 0}},
    };
    for (const Case& c : cases)
    {
        log.heard.clear();
        Controller* controller = Capsule(ExtendedVec3(c.start.x, c.start.y, c.start.z));
        ASSERT_NE(controller, nullptr) << c.name;
        ControllerFilters filters;
        EXPECT_EQ(controller->move(c.motion, 0.001f, 0.02f, filters), c.flags) << c.name;
        const ExtendedVec3 end = controller->getPosition();
        ExpectNear(Vec3(float(end.x), float(end.y), float(end.z)), c.end.x, c.end.y, c.end.z, 4e-3f, c.name);
        // The actor follows the controller.
        const Pose pose = controller->getActor()->getGlobalPose();
        EXPECT_NEAR(pose.p.y, float(end.y), 1e-5f) << c.name;
        ASSERT_EQ(log.heard.size(), c.hit ? 1u : 0u) << c.name;
        if (c.hit)
        {
            const Heard& h = log.heard[0];
            EXPECT_FALSE(h.controller) << c.name;
            const ExtendedVec3& p = h.point;
            ExpectNear(Vec3(float(p.x), float(p.y), float(p.z)), c.point.x, c.point.y, c.point.z, 4e-3f, c.name);
            ExpectNear(h.normal, c.normal.x, c.normal.y, c.normal.z, 2e-3f, c.name);
            ExpectNear(h.dir, c.dir.x, c.dir.y, c.dir.z, 1e-5f, c.name);
            EXPECT_NEAR(h.length, c.length, 1e-5f) << c.name;
            EXPECT_EQ(h.shape, FirstShape(c.point.x > 1.0f ? static_cast<Actor*>(ramp) : floor)) << c.name;
        }
        controller->release();
    }
}

TEST_F(ControllerTest, ABoxControllerLandsFlatOnTheFloor)
{
    ControllerDesc desc;
    desc.type = ControllerShapeType::kBox;
    desc.position = ExtendedVec3(-5, 2.5, 5);
    desc.halfHeight = 1.0f;
    desc.halfSideExtent = 0.5f;
    desc.halfForwardExtent = 0.5f;
    desc.material = material;
    desc.reportCallback = &log;
    Controller* box = manager->createController(desc);
    ASSERT_NE(box, nullptr);
    // Bottom at 1.5: it stops a skin above the floor, centre at 1.1.
    EXPECT_EQ(box->move(Vec3(0, -3, 0), 0.001f, 0.02f, ControllerFilters()), kControllerCollisionDown);
    EXPECT_NEAR(box->getPosition().y, 1.1, 4e-3);
    ASSERT_EQ(log.heard.size(), 1u);
    ExpectNear(log.heard[0].normal, 0, 1, 0, 2e-3f, "normal");
    // Face against face: the point lies somewhere on the bottom face, on the floor.
    EXPECT_NEAR(log.heard[0].point.y, 0.0, 4e-3);
    EXPECT_LE(std::fabs(log.heard[0].point.x + 5.0), 0.5 + 4e-3);
    EXPECT_LE(std::fabs(log.heard[0].point.z - 5.0), 0.5 + 4e-3);
}

class RefuseShape : public QueryFilterCallback
{
public:
    HitType preFilter(const FilterData&, const Shape* shape, const Actor*, uint32_t&) override
    {
        return shape == refused ? HitType::kNone : HitType::kBlock;
    }
    HitType postFilter(const FilterData&, const QueryHit&) override { return HitType::kBlock; }
    const Shape* refused = nullptr;
};

TEST_F(ControllerTest, TheShapeFilterLetsAMovePassThroughWhatItRefuses)
{
    Controller* controller = Capsule(ExtendedVec3(0, 1.1, 0));
    RefuseShape refuse;
    refuse.refused = FirstShape(ramp);
    ControllerFilters filters;
    filters.filterCallback = &refuse;
    EXPECT_EQ(controller->move(Vec3(3, 0, 0), 0.001f, 0.02f, filters), 0u);
    EXPECT_NEAR(controller->getPosition().x, 3.0, 1e-5);
    EXPECT_TRUE(log.heard.empty());
}

class PassThrough : public ControllerFilterCallback
{
public:
    bool filter(const Controller& a, const Controller& b) override
    {
        seen.push_back({&a, &b});
        return block;
    }
    bool block = true;
    std::vector<std::pair<const Controller*, const Controller*>> seen;
};

TEST_F(ControllerTest, ControllersBlockEachOtherUnlessTheirFilterSaysNo)
{
    // Side by side at z = 5, 3 apart: A's side reaches B's at x 2.5 after 2 of travel; it stops at 1.9.
    Controller* a = Capsule(ExtendedVec3(0, 1.1, 5));
    Controller* b = Capsule(ExtendedVec3(3, 1.1, 5));
    EXPECT_EQ(manager->getNbControllers(), 2u);
    EXPECT_EQ(manager->findController(b->getActor()), b);
    EXPECT_EQ(manager->findController(floor), nullptr);
    PassThrough cct;
    ControllerFilters filters;
    filters.cctFilterCallback = &cct;
    EXPECT_EQ(a->move(Vec3(5, 0, 0), 0.001f, 0.02f, filters), kControllerCollisionSides);
    EXPECT_NEAR(a->getPosition().x, 1.9, 4e-3);
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_TRUE(log.heard[0].controller);
    EXPECT_EQ(log.heard[0].other, b);
    ExpectNear(log.heard[0].normal, -1, 0, 0, 2e-3f, "normal");
    EXPECT_NEAR(log.heard[0].point.x, 2.5, 4e-3);
    EXPECT_NEAR(log.heard[0].point.z, 5.0, 4e-3);
    EXPECT_NEAR(log.heard[0].length, 5.0f, 1e-5f);
    ASSERT_FALSE(cct.seen.empty());
    EXPECT_EQ(cct.seen[0].first, a);
    EXPECT_EQ(cct.seen[0].second, b);
    // Refused, A passes through B to x 6.9 and meets nothing.
    log.heard.clear();
    cct.block = false;
    EXPECT_EQ(a->move(Vec3(5, 0, 0), 0.001f, 0.02f, filters), 0u);
    EXPECT_NEAR(a->getPosition().x, 6.9, 4e-3);
    EXPECT_TRUE(log.heard.empty());
}

TEST_F(ControllerTest, AControllerStartingInsideTheFloorStepsOut)
{
    // Bottom 0.2 below the floor: the move first steps out by the depth, to centre y 1.0, then the
    // downward motion is taken away by the floor.
    Controller* controller = Capsule(ExtendedVec3(0, 0.8, -5));
    EXPECT_EQ(controller->move(Vec3(0, -0.1f, 0), 0.001f, 0.02f, ControllerFilters()), kControllerCollisionDown);
    EXPECT_NEAR(controller->getPosition().y, 1.0, 4e-3);
    ASSERT_FALSE(log.heard.empty());
    ExpectNear(log.heard[0].normal, 0, 1, 0, 2e-3f, "normal");
}

TEST_F(ControllerTest, PositionsAndMovesThatAreNotFiniteAreRefused)
{
    Controller* controller = Capsule(ExtendedVec3(0, 1.1, 0));
    const float nan = std::nanf("");
    const size_t messages = errors.messages.size();
    EXPECT_EQ(controller->move(Vec3(nan, 0, 0), 0.001f, 0.02f, ControllerFilters()), 0u);
    EXPECT_EQ(controller->move(Vec3(0, 1e38f, 1e38f), 0.001f, 0.02f, ControllerFilters()), 0u);
    ASSERT_EQ(errors.messages.size(), messages + 2);
    EXPECT_EQ(errors.messages.back().code, kErrorInvalidParameter);
    EXPECT_FALSE(controller->setPosition(ExtendedVec3(0, std::nan(""), 0)));
    EXPECT_EQ(controller->getPosition().x, 0.0);
    EXPECT_NEAR(controller->getPosition().y, 1.1, 1e-6);
    EXPECT_TRUE(log.heard.empty());
}

TEST_F(ControllerTest, TheManagerOwnsItsControllersAndTheirActors)
{
    const uint32_t before = scene->getNbActors(ActorType::kRigidDynamic);
    Controller* a = Capsule(ExtendedVec3(0, 1.1, 0));
    Capsule(ExtendedVec3(0, 1.1, 5));
    EXPECT_EQ(scene->getNbActors(ActorType::kRigidDynamic), before + 2);
    EXPECT_EQ(&manager->getScene(), scene);
    EXPECT_TRUE(a->getActor()->getRigidBodyFlags() & kKinematic);
    a->release();
    EXPECT_EQ(manager->getNbControllers(), 1u);
    EXPECT_EQ(scene->getNbActors(ActorType::kRigidDynamic), before + 1);
    // Releasing the manager takes the rest (the fixture's allocator finds nothing left).
    manager->release();
    EXPECT_EQ(scene->getNbActors(ActorType::kRigidDynamic), before);
    manager = CreateControllerManager(*scene);
    // Bad descriptions are refused with an error.
    ControllerDesc bad;
    bad.material = material;
    bad.radius = 0.0f;
    const size_t messages = errors.messages.size();
    EXPECT_EQ(manager->createController(bad), nullptr);
    bad.radius = 0.5f;
    bad.position = ExtendedVec3(std::nan(""), 0, 0);
    EXPECT_EQ(manager->createController(bad), nullptr);
    ASSERT_EQ(errors.messages.size(), messages + 2);
    EXPECT_EQ(errors.messages.back().code, kErrorInvalidParameter);
    EXPECT_EQ(manager->getNbControllers(), 0u);
}
} // namespace
} // namespace physkit_test

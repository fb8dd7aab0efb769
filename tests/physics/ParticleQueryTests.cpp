// The particle collision queries through hand-built groups of four particles.
#include <cmath>

#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/physics/ParticleQueries.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
class ParticleQueryTest : public SceneFixture
{
protected:
    // The kit actors belong to no GameObject, so the base teardown, which walks only its own
    // object list, would leave them behind. They are released first, then the height fields their
    // shapes were built from. The base runs last because it asks the manager to recreate the scene
    // if it is empty.
    void TearDown() override
    {
        for (physkit::Actor* a : kitActors)
            a->release();
        for (physkit::HeightField* f : fields)
            f->release();
        SceneFixture::TearDown();
    }
    // Puts a bare static actor with one shape straight into the scene, without a GameObject or
    // collider component. The pose holds only a translation, and kitActors keeps the pointer so
    // that TearDown can release it.
    void KitStatic(const physkit::Geometry& g, const Vector3f& at)
    {
        PhysicsGlobals& globals = GetPhysicsGlobals();
        physkit::RigidStatic* a = globals.physics->createRigidStatic(physkit::Pose(physkit::Vec3(at.x, at.y, at.z)));
        a->attachShape(*globals.physics->createShape(g, *globals.defaultMaterial,
                                                     physkit::kSimulationShape | physkit::kSceneQueryShape));
        globals.scene->addActor(*a);
        kitActors.push_back(a);
    }
    physkit::HeightField* Field()
    {
        // The array must hold nbRows times nbColumns samples, here 2 x 2 = 4. Equal samples make a
        // flat field.
        int16_t samples[4] = {0, 0, 0, 0};
        physkit::HeightFieldDesc desc;
        desc.nbRows = 2;
        desc.nbColumns = 2;
        desc.samples = samples;
        fields.push_back(GetPhysicsGlobals().physics->createHeightField(desc));
        return fields.back();
    }
    // Gives all four lanes the same segment and radius and numbers them first to first + 3, so a
    // group made with first = 4 holds particles 4 to 7. A test that needs lanes to differ
    // overwrites single entries afterwards.
    static ParticleQueryGroup Group(const Vector3f& start, const Vector3f& end, float radius, int32_t first)
    {
        ParticleQueryGroup g{};
        for (int l = 0; l < 4; ++l)
        {
            g.index[l] = first + l;
            g.startX[l] = start.x;
            g.startY[l] = start.y;
            g.startZ[l] = start.z;
            g.endX[l] = end.x;
            g.endY[l] = end.y;
            g.endZ[l] = end.z;
            g.radius[l] = radius;
        }
        return g;
    }
    std::vector<physkit::Actor*> kitActors;
    std::vector<physkit::HeightField*> fields;
};

TEST_F(ParticleQueryTest, HeightFieldsEndTheListInReverseOrder)
{
    // Fields and boxes are added in turn and lie only 0.1 apart, so all six overlap the query
    // volume and the grouping checked below cannot come from the order of insertion.
    for (int i = 0; i < 3; ++i)
    {
        KitStatic(physkit::Geometry::Heights(Field(), 1.0f, 1.0f, 1.0f), Vector3f(float(i) * 0.1f, 0, 0));
        KitStatic(physkit::Geometry::Box(physkit::Vec3(0.5f, 0.5f, 0.5f)), Vector3f(float(i) * 0.1f, 0, 0));
    }
    BroadphaseShapeEntry all[6];
    ASSERT_EQ(CollectBroadphaseShapes(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 6, all, -1, true, 0), 6u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NE(all[k].shape->getGeometryType(), physkit::GeometryType::kHeightField);
        EXPECT_EQ(all[3 + k].shape->getGeometryType(), physkit::GeometryType::kHeightField);
    }
    BroadphaseShapeEntry four[4];
    // Room for four of the six shapes: one box and all three fields must remain. four[1] to
    // four[3] have to equal all[3] to all[5], which is the layout that results when fields are
    // placed from the last slot downwards.
    ASSERT_EQ(CollectBroadphaseShapes(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 4, four, -1, true, 0), 4u);
    EXPECT_EQ(four[0].shape, all[0].shape);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(four[1 + k].shape, all[3 + k].shape);
}

TEST_F(ParticleQueryTest, ParticleStartingInsideReportsTheReversedNormal)
{
    GameObject* go = MakeObject("Box", Vector3f(0, 0, 0));
    PhysicsTestCollider* box = AddBox(*go, Vector3f(1, 1, 1));
    IRaycast* raycast = GetRaycastInterface();
    // The unit box reaches from -0.5 to 0.5, so both 0.4 and 0.45 lie inside it. The particle
    // moves up towards the top face, whose outward normal is +1 in y, and the test expects -1.
    ParticleQueryGroup group = Group(Vector3f(0, 0.4f, 0), Vector3f(0, 0.45f, 0), 0.1f, 0);
    ParticleCollisionSettings settings;
    std::vector<ParticleCollisionHit> hits;
    std::vector<ParticleColliderForce> forces;
    raycast->BatchParticleCollisions(0.02f, &group, 1, 1, settings, hits, forces);
    // All four lanes hold the same segment, but the particle count passed is 1, so a single hit is
    // expected.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].colliderInstanceID, box->GetInstanceID());
    EXPECT_NEAR(hits[0].normal.y, -1.0f, 1e-3f);
    EXPECT_TRUE(forces.empty());
}

TEST_F(ParticleQueryTest, ForcesFollowTheSettingsAndSkipKinematicBodies)
{
    struct Case
    {
        bool kinematic;
        size_t forces;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject("Target", Vector3f(0, 0, 0));
        Rigidbody* body = AddBody(*go);
        // Without gravity, the downward velocity checked after the step can only come from the
        // applied particle force.
        body->SetUseGravity(false);
        AddBox(*go, Vector3f(1, 1, 1));
        body->SetIsKinematic(c.kinematic);
        // Speed 2 downwards; lanes 1 to 3 are past the particle count.
        ParticleQueryGroup group = Group(Vector3f(0, 0.6f, 0), Vector3f(0, 0.56f, 0), 0.1f, 0);
        ParticleCollisionSettings settings;
        settings.colliderForce = 10.0f;
        settings.multiplyBySpeed = 1;
        std::vector<ParticleCollisionHit> hits;
        std::vector<ParticleColliderForce> forces;
        GetRaycastInterface()->BatchParticleCollisions(0.02f, &group, 1, 1, settings, hits, forces);
        // The kinematic case still reports its hit; only the force entry is left out.
        EXPECT_EQ(hits.size(), 1u);
        ASSERT_EQ(forces.size(), c.forces);
        if (!forces.empty())
        {
            // The particle covers 0.04 in 0.02 seconds, which is speed 2. Multiplied by
            // colliderForce 10, that gives 20 along the downward motion.
            EXPECT_NEAR(forces[0].force.y, -20.0f, 1e-3f);
            EXPECT_NEAR(forces[0].force.x, 0.0f, 1e-6f);
            EXPECT_EQ(forces[0].body, body);
            GetRaycastInterface()->ApplyParticleCollisionForces(forces);
            ASSERT_TRUE(Step());
            EXPECT_LT(body->GetVelocity().y, 0.0f);
        }
        // Both cases build their target at the origin, so this one has to go before the next is
        // made, or the particle would meet two boxes.
        Destroy(go);
    }
}

TEST_F(ParticleQueryTest, TriggerTestMarksLanesThatTouch)
{
    GameObject* go = MakeObject("Zone", Vector3f(0, 0, 0));
    Collider* zone = AddBox(*go, Vector3f(1, 1, 1), true);
    // Start and end are equal, so this tests resting spheres, not swept ones. The second group
    // starts at y = 3, far above the zone's top at 0.5.
    ParticleQueryGroup groups[2] = {Group(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.1f, 0),
                                    Group(Vector3f(0, 3, 0), Vector3f(0, 3, 0), 0.1f, 4)};
    groups[1].startY[0] = groups[1].endY[0] = 0.2f; // the one lane of the second group inside
    Collider* list[1] = {zone};
    GetRaycastInterface()->BatchParticleTriggerTest(groups, 2, list, 1);
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(groups[0].result[l], 1);
    EXPECT_EQ(groups[1].result[0], 1);
    EXPECT_EQ(groups[1].result[1], 0);
}
} // namespace
} // namespace physicstest

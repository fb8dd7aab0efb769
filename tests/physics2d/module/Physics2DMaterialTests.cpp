// 2D physics materials: where a collider takes its friction and bounciness
// from, that the values change what the simulation does, and that bad values
// are clamped.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace
{
// Checks how friction and bounciness travel from a material object to a collider's fixtures and
// from there into the motion of a box. Material creates the objects and the fixture keeps them for
// TearDown; a collider, a rigid body or the settings then refer to one by instance id. Changing
// such an id does nothing to existing fixtures until ApplyMaterial runs, which is why Assign ends
// with it. The bounce and sliding tests build a new scene per row and compare heights and
// distances with simple formulas.
class Physics2DMaterial : public physics2dtest::SceneFixture
{
protected:
    PhysicsMaterial2D* Material(float friction, float bounciness)
    {
        // Both numbers go through the setters, so a bad argument is clamped here before a test
        // sees the material.
        PhysicsMaterial2D* m = CreateObjectFromCode<PhysicsMaterial2D>(kMemPhysics2D);
        m->SetFriction(friction);
        m->SetBounciness(bounciness);
        m_Materials.push_back(m);
        return m;
    }
    void TearDown() override
    {
        // The scene goes first, so that its colliders are gone before the materials they refer to
        // are destroyed. Clearing the list matters because tests also call TearDown between rows,
        // and a second pass would destroy the same objects again.
        SceneFixture::TearDown();
        for (PhysicsMaterial2D* m : m_Materials)
            DestroyObjectWithChecks(m);
        m_Materials.clear();
    }
    std::vector<PhysicsMaterial2D*> m_Materials;
};

// Says which object is given the material. Apart from kNone, the order is the one in which a
// collider looks: its own material, then the rigid body's, then the default from the settings.
enum Source
{
    kNone,
    kCollider,
    kRigidbody,
    kDefault
};

void Assign(Source source, PhysicsMaterial2D* material, Collider2D* collider, Rigidbody2D* body,
            Physics2DSettings* settings)
{
    // The material is read before the source is looked at, so it must not be null even for kNone.
    // The body may be null; kRigidbody then assigns nothing.
    InstanceID id = material->GetInstanceID();
    if (source == kCollider)
        collider->m_Material.instanceID = id;
    else if (source == kRigidbody && body)
        body->m_Material.instanceID = id;
    else if (source == kDefault)
        settings->m_DefaultMaterial.instanceID = id;
    collider->ApplyMaterial();
}

TEST_F(Physics2DMaterial, TheFirstMaterialThatResolvesWins)
{
    GameObject* go = MakeObject("Box", {0, 0, 0}, true, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
    PhysicsMaterial2D* own = Material(0.1f, 0.2f);
    PhysicsMaterial2D* bodys = Material(0.3f, 0.4f);
    PhysicsMaterial2D* fallback = Material(0.5f, 0.6f);
    struct Case
    {
        // An id of 0 means not set. The first row has no material at all and so shows the built-in
        // values, friction 0.4 and bounciness 0.
        InstanceID collider, rigidbody, settingsDefault;
        float friction, bounciness;
    } cases[] = {
        {0, 0, 0, 0.4f, 0.0f},
        {0, 0, fallback->GetInstanceID(), 0.5f, 0.6f},
        {0, bodys->GetInstanceID(), fallback->GetInstanceID(), 0.3f, 0.4f},
        {own->GetInstanceID(), bodys->GetInstanceID(), fallback->GetInstanceID(), 0.1f, 0.2f},
        // An id that names no material (here the game object) is passed over.
        {go->GetInstanceID(), 0, fallback->GetInstanceID(), 0.5f, 0.6f},
    };
    for (const Case& c : cases)
    {
        box->m_Material.instanceID = c.collider;
        body->m_Material.instanceID = c.rigidbody;
        settings->m_DefaultMaterial.instanceID = c.settingsDefault;
        // Called on the box once all three ids are written, so the lookup sees the row's full
        // state and nothing from the row before.
        box->ApplyMaterial();
        ASSERT_EQ(box->GetFixtures().size(), 1u);
        EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), c.friction);
        EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetRestitution(), c.bounciness);
    }
    // Editing the material reaches the fixtures that use it at once.
    box->m_Material.instanceID = own->GetInstanceID();
    box->ApplyMaterial();
    // No ApplyMaterial follows these two setters: they must update the fixtures themselves.
    own->SetFriction(0.9f);
    own->SetBounciness(0.75f);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetRestitution(), 0.75f);
}

// A box dropped 2 m onto the ground rises again to bounciness^2 x 2 m (energy
// after the bounce is e^2 of the energy before it). The pair's bounciness is the
// larger of the two, so the ground keeps bounciness 0.
TEST_F(Physics2DMaterial, BouncinessSetsTheReboundHeight)
{
    struct Case
    {
        Source source;
        float bounciness;
        // From the formula above: 0.5 x 0.5 x 2 = 0.5, 0.8 x 0.8 x 2 = 1.28 and 1 x 1 x 2 = 2. The
        // tolerance widens with the height to allow for the finite step.
        float peak;
        float tolerance;
    } cases[] = {
        {kNone, 0.0f, 0.0f, 0.02f},
        {kCollider, 0.5f, 0.5f, 0.08f},
        {kRigidbody, 0.8f, 1.28f, 0.12f},
        {kDefault, 1.0f, 2.0f, 0.15f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounciness);
        TearDown();
        SetUp();
        GameObject* ground = MakeGround();
        GameObject* go = MakeObject("Box", {0.0f, 2.5f, 0.0f}, true, true);
        Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
        body->SetConstraints(4);
        BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
        if (c.source != kNone)
            Assign(c.source, Material(0.4f, c.bounciness), box, body, settings);
        // The default would otherwise apply to the ground as well. A material of its own with
        // bounciness 0 leaves the box as the only bouncy side of the pair.
        if (c.source == kDefault)
            ground->QueryComponent<BoxCollider2D>()->m_Material.instanceID = Material(0.4f, 0.0f)->GetInstanceID();
        ground->QueryComponent<BoxCollider2D>()->ApplyMaterial();
        bool bounced = false;
        float peak = 0.0f, lastVy = 0.0f;
        // 250 steps of 0.005 s make 1.25 s. The fall from 2 m takes about 0.63 s and the highest
        // rebound needs about as long again, so the run ends close to the top of that rise.
        for (int i = 0; i < 250; ++i)
        {
            manager->Simulate(0.005f);
            float vy = body->GetBody()->GetLinearVelocity().y;
            // Gravity changes the speed by only 0.05 m/s per step, and downwards, so a jump of
            // more than 1 m/s upwards while falling must be the impact. A landing without rebound
            // counts too, and its peak then stays near 0.
            if (lastVy < -1.0f && vy > lastVy + 1.0f)
                bounced = true;
            lastVy = vy;
            // Heights count only after the impact, or the 2 m at the start would win. Taking off
            // half the box's height gives the height of its underside.
            if (bounced)
                peak = std::max(peak, body->GetBody()->GetPosition().y - 0.5f);
        }
        EXPECT_NEAR(peak, c.peak, c.tolerance);
    }
}

// A box sliding at 5 m/s on the ground stops after v^2 / (2 mu g): the pair's
// friction is the square root of the product of both frictions.
TEST_F(Physics2DMaterial, FrictionSetsTheStoppingDistance)
{
    struct Case
    {
        // The pair's friction is sqrt(0.5 x 0.5) = 0.5 and sqrt(1 x 0.25) = 0.5, both giving 25 /
        // (2 x 0.5 x 10) = 2.5 m. The second row thus tells the root of the product from an
        // average. With a 0 on one side the product is 0 and nothing slows the box.
        float boxFriction, groundFriction;
        float distance; // < 0: still sliding at the end
    } cases[] = {
        {0.5f, 0.5f, 2.5f},
        {1.0f, 0.25f, 2.5f},
        {1.0f, 1.0f, 1.25f},
        {0.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.boxFriction);
        TearDown();
        SetUp();
        settings->m_Gravity = Vector2f(0.0f, -10.0f);
        GameObject* ground = MakeGround();
        // The box without friction covers 5 m/s x 3 s = 15 m, so the ground has to be long enough
        // for it not to slide off the end.
        ground->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(40.0f, 1.0f));
        GameObject* go = MakeObject("Box", {-5.0f, 0.5f + 0.01f, 0.0f}, true, true);
        Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
        body->SetConstraints(4);
        Assign(kCollider, Material(c.boxFriction, 0.0f), go->QueryComponent<BoxCollider2D>(), body, settings);
        Assign(kCollider, Material(c.groundFriction, 0.0f), ground->QueryComponent<BoxCollider2D>(), nullptr, settings);
        // The box starts 0.01 m above the ground; these 0.1 s let it land and settle before the
        // push, so that friction acts from the first sliding step.
        for (int i = 0; i < 10; ++i)
            manager->Simulate(0.01f);
        const float start = body->GetBody()->GetPosition().x;
        body->GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
        // 3 s is enough for each braked row: at friction 0.5 the box slows by 5 m/s each second
        // and stops after about 1 s.
        for (int i = 0; i < 300; ++i)
            manager->Simulate(0.01f);
        const float travelled = body->GetBody()->GetPosition().x - start;
        if (c.distance < 0.0f)
            EXPECT_NEAR(body->GetBody()->GetLinearVelocity().x, 5.0f, 0.05f);
        else
            EXPECT_NEAR(travelled, c.distance, c.distance * 0.06f);
    }
}

TEST_F(Physics2DMaterial, BadValuesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Negative and not-a-number inputs become 0, values above a million are cut to it,
        // infinity included, and 0.7 passes unchanged. The same range applies to both properties,
        // so bounciness may exceed 1.
        float in, out;
    } cases[] = {{-1.0f, 0.0f}, {nan, 0.0f}, {inf, 1000000.0f}, {2e6f, 1000000.0f}, {0.7f, 0.7f}};
    for (const Case& c : cases)
    {
        PhysicsMaterial2D* m = Material(c.in, c.in);
        EXPECT_FLOAT_EQ(m->GetFriction(), c.out);
        EXPECT_FLOAT_EQ(m->GetBounciness(), c.out);
        // Stored values go through the consistency check on load.
        m->m_Friction = c.in;
        m->m_Bounciness = c.in;
        // The fields were written without the setters, so the bad values are still there until
        // this call, as they would be just after reading stored data.
        m->CheckConsistency();
        EXPECT_FLOAT_EQ(m->GetFriction(), c.out);
        EXPECT_FLOAT_EQ(m->GetBounciness(), c.out);
    }
}
} // namespace

// Colliders and rigid bodies on game objects, stepped by the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/geometry/Polygon2D.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Effector2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using physics2dtest::MessageLog;

// Builds small scenes of colliders and rigid bodies, steps them through the manager and checks
// what comes out: fixtures, body state, transforms, messages and effector records. The last two
// flags of MakeObject choose a rigid body and a box collider, and a collider without a rigid body
// puts its fixture on the manager's ground body. Transform edits reach the solver through
// SyncTransforms or the next Simulate. Tests that write a collider's fields directly call Recreate
// afterwards, so that the fixtures are built from the new values. Logs and effectors are attached
// before the step whose events they are to record.
class Physics2DScene : public physics2dtest::SceneFixture
{
};

TEST_F(Physics2DScene, DefaultBoxOnTheGroundBody)
{
    GameObject* go = MakeObject("Box", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    b2Fixture* fixture = box->GetFixtures()[0];
    EXPECT_EQ(fixture->GetBody(), manager->GetGroundBody());
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
    ASSERT_EQ(shape->m_count, 4);
    EXPECT_FLOAT_EQ(shape->m_radius, b2_polygonRadius);
    // Corners are looked up by value, since the order in which the shape stores its vertices is
    // not what is tested.
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 4; ++i)
        corners.emplace_back(shape->m_vertices[i].x, shape->m_vertices[i].y);
    for (auto expected :
         std::vector<std::pair<float, float>>{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
        EXPECT_NE(std::find(corners.begin(), corners.end(), expected), corners.end());
    // The edge radius is added to Box2D's own polygon skin instead of replacing it. The fixture is
    // fetched again afterwards, because the pointer taken above may not outlive a rebuild.
    box->SetEdgeRadius(0.25f);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetShape()->m_radius, 0.25f + b2_polygonRadius);
}

// A polygon sent to a box collider fits the box around all its points: the
// centre of their bounds becomes the offset, their extent the size. A polygon
// without points has no bounds and leaves the box as it was.
TEST_F(Physics2DScene, APolygonMessageFitsTheBoxAroundItsPoints)
{
    GameObject* go = MakeObject("Fitted", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    Polygon2D outline(kMemTempAlloc);
    outline.SetPathCount(2);
    // Neither path gives the bounds alone. The first spans x 1 to 3 and y 2 to 5, the second x -1
    // to 0 and y 3 to 6; together they span -1 to 3 and 2 to 6, so a fit that read one path would
    // fail.
    const Vector2f first[] = {{1, 2}, {3, 2}, {2, 5}};
    const Vector2f second[] = {{-1, 3}, {0, 6}};
    outline.SetPath(0, first, 3);
    outline.SetPath(1, second, 2);
    MessageData data(&kTypeRecordPolygon2D, &outline);
    go->SendNativeMessage(kSetPolygon2D, data);
    EXPECT_EQ(box->GetOffset().x, 1.0f); // x from -1 to 3
    EXPECT_EQ(box->GetOffset().y, 4.0f); // y from 2 to 6
    EXPECT_EQ(box->GetSize().x, 4.0f);
    EXPECT_EQ(box->GetSize().y, 4.0f);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    // Both start far outside the shape, so the first vertex replaces them. The left edge is then 1
    // - 4/2 = -1 and the top 4 + 4/2 = 6.
    float minX = 1e9f, maxY = -1e9f;
    for (int i = 0; i < shape->m_count; ++i)
    {
        minX = std::min(minX, shape->m_vertices[i].x);
        maxY = std::max(maxY, shape->m_vertices[i].y);
    }
    EXPECT_FLOAT_EQ(minX, -1.0f) << "the fixtures were rebuilt";
    EXPECT_FLOAT_EQ(maxY, 6.0f);

    Polygon2D empty(kMemTempAlloc);
    empty.Clear();
    MessageData nothing(&kTypeRecordPolygon2D, &empty);
    go->SendNativeMessage(kSetPolygon2D, nothing);
    EXPECT_EQ(box->GetOffset().x, 1.0f);
    EXPECT_EQ(box->GetSize().y, 4.0f);
}

// Each side is raised to at least 0.0001 on its own, so {-3, 2} becomes {0.0001, 2}, but a NaN in
// one side resets both to 1. A side of 0.0001 is too thin for a polygon: the collider then has no
// fixture and reports its shapes as missing.
TEST_F(Physics2DScene, DegenerateSizesAreClampedAndMakeNoShape)
{
    GameObject* go = MakeObject("Thin", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    struct Case
    {
        Vector2f size;
        Vector2f expected;
        bool hasFixture;
    } cases[] = {
        {{0.0f, 5.0f}, {0.0001f, 5.0f}, false},
        {{-3.0f, 2.0f}, {0.0001f, 2.0f}, false},
        {{NAN, 2.0f}, {1.0f, 1.0f}, true},
        {{2.0f, 3.0f}, {2.0f, 3.0f}, true},
    };
    // The rows share one collider, so the third also shows that it gets a fixture again after two
    // sizes that left it without one.
    for (const Case& c : cases)
    {
        // The size is written straight into the field, so clamping and rebuilding are asked for by
        // hand. Clamping comes first, or the fixtures would be built from the raw size.
        box->m_Size = c.size;
        box->CheckConsistency();
        box->Recreate(nullptr);
        EXPECT_EQ(box->GetSize().x, c.expected.x);
        EXPECT_EQ(box->GetSize().y, c.expected.y);
        EXPECT_EQ(!box->GetFixtures().empty(), c.hasFixture);
        EXPECT_EQ(box->GetShapesMissing(), !c.hasFixture);
    }
}

TEST_F(Physics2DScene, FallingBoxSettlesOnTheGroundAndTransformsFollow)
{
    MakeGround();
    GameObject* go = MakeObject("Crate", {0.3f, 4.0f, 2.0f}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    ASSERT_NE(rb->GetBody(), nullptr);
    // The fixture hangs on the crate's own body and not on the ground body; without that the body
    // would fall with no shape to land on.
    ASSERT_EQ(go->QueryComponent<BoxCollider2D>()->GetFixtures()[0]->GetBody(), rb->GetBody());
    // 150 steps of 0.02 are 3 seconds, enough to drop the 3.5 units from 4 to the resting height,
    // settle and fall asleep. The unit box rests with its centre at 0.5 because the ground's top
    // is at 0.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(manager->Simulate(0.02f));
    Vector3f p = go->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.3f, 0.01f);
    EXPECT_EQ(p.z, 2.0f) << "depth is the transform's own";
    EXPECT_TRUE(rb->IsBodySleeping());
}

TEST_F(Physics2DScene, TransformEditsReachTheSolver)
{
    GameObject* go = MakeObject("Moved", {0, 0, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    go->GetTransformPtr()->SetPosition(Vector3f(3.0f, -2.0f, 0.0f));
    // No step runs in this test, so a changed body position can come from the transform and not
    // from motion.
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().y, -2.0f);
    // A tiny edit below the threshold leaves the body alone.
    go->GetTransformPtr()->SetPosition(Vector3f(3.00005f, -2.0f, 0.0f));
    manager->SyncTransforms();
    // The edit was 0.00005. The comparison tolerates about 0.000001 at this size, so a body that
    // had followed the edit would fail here.
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, 3.0f);
}

// The transform holds the angle only up to whole turns: a body spinning past
// half a turn keeps counting, and an edit of the transform turns it the short way.
TEST_F(Physics2DScene, SpinningBodiesKeepTheirTurns)
{
    GameObject* go = MakeObject("Spinner", {0, 0, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    // Damping would slow the spin and spoil the expected 6 radians, so it is turned off before the
    // velocity is set.
    rb->GetBody()->SetAngularDamping(0.0f);
    rb->GetBody()->SetAngularVelocity(3.0f);
    for (int i = 0; i < 100; ++i)
        manager->Simulate(0.02f);
    // 3 rad/s for 2 s.
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 6.0f, 1e-3f);
    // Set the transform to 90 degrees: the nearest angle with that rotation is pi/2 + 2 pi.
    go->GetTransformPtr()->SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    manager->SyncTransforms();
    // The body stands at 6 radians. The candidates for 90 degrees are 1.571, which is 4.43 away,
    // and 7.854, which is 1.85 away, so the second is taken and the full turn is kept.
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 1.5707964f + 6.2831853f, 1e-3f);
}

TEST_F(Physics2DScene, ColliderOnAChildRidesTheParentBody)
{
    GameObject* parent = MakeObject("Parent", {1, 1, 0}, true, false);
    GameObject* child = MakeObject("Child", {0, 0, 0}, false, false);
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    child->GetTransformPtr()->SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // The box is added last, when the child is already parented and placed. No sync runs before
    // the checks, so the fixture must find the parent's body as the collider is added.
    AddBox(*child);
    BoxCollider2D* box = child->QueryComponent<BoxCollider2D>();
    Rigidbody2D* rb = parent->QueryComponent<Rigidbody2D>();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), rb->GetBody());
    EXPECT_EQ(box->GetAttachedRigidbody(false), rb);
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    // The shape is stored in the space of the body it hangs on. The child is at (3, 1) in the
    // world but 2 to the right of the parent, so the centroid is (2, 0).
    EXPECT_NEAR(shape->m_centroid.x, 2.0f, 1e-5f);
    EXPECT_NEAR(shape->m_centroid.y, 0.0f, 1e-5f);
}

TEST_F(Physics2DScene, CollisionMessagesEnterStayExitInOrder)
{
    MakeGround();
    GameObject* go = MakeObject("Ball", {0, 0.7f, 0}, true, true);
    MessageLog* log = AddLog(*go);
    GameObject* ground = FindGround();
    MessageLog* groundLog = AddLog(*ground);
    // The loop ends with the step that brings the first message, so that the next step can be
    // checked for Stay. The box starts 0.2 above the ground and needs far fewer than 30 steps.
    for (int i = 0; i < 30 && log->events.empty(); ++i)
        manager->Simulate(0.02f);

    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events[0], "OnCollisionEnter2D");
    ASSERT_FALSE(groundLog->events.empty());
    EXPECT_EQ(groundLog->events[0], "OnCollisionEnter2D");
    // The message names the other side's collider, so the ID is compared with the box and not with
    // the game object.
    EXPECT_EQ(log->otherIds[0], ground->QueryComponent<BoxCollider2D>()->GetInstanceID());
    manager->Simulate(0.02f);
    EXPECT_EQ(log->events.back(), "OnCollisionStay2D");
    // Lift it away: the pair ends.
    go->GetTransformPtr()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // Exit is not sent by the edit itself: this step syncs the new position, ends the contact,
    // tells both sides and drops the pair's record.
    manager->Simulate(0.02f);
    EXPECT_EQ(log->events.back(), "OnCollisionExit2D");
    EXPECT_EQ(groundLog->events.back(), "OnCollisionExit2D");
    EXPECT_EQ(manager->GetContactRecordCount(), 0u);
}

TEST_F(Physics2DScene, TriggerMessagesCarryTheOtherCollider)
{
    GameObject* zone = MakeObject("Zone", {0, 0, 0}, false, true);
    zone->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    // The zone now reaches from y -2 to 2, and the faller's lower edge starts at 2.5. It therefore
    // begins outside, enters from above and leaves below within the 2 seconds.
    zone->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(4.0f, 4.0f));
    MessageLog* zoneLog = AddLog(*zone);
    GameObject* go = MakeObject("Faller", {0, 3.0f, 0}, true, true);
    MessageLog* log = AddLog(*go);
    for (int i = 0; i < 100; ++i)
        manager->Simulate(0.02f);
    // The size is asserted first because front and back need entries. Checking just the two ends
    // leaves open how many messages come between them.
    ASSERT_GE(log->events.size(), 2u);
    EXPECT_EQ(log->events.front(), "OnTriggerEnter2D");
    EXPECT_EQ(log->events.back(), "OnTriggerExit2D");
    EXPECT_EQ(log->otherIds.front(), zone->QueryComponent<BoxCollider2D>()->GetInstanceID());
    EXPECT_EQ(zoneLog->events.front(), "OnTriggerEnter2D");
    EXPECT_EQ(zoneLog->otherIds.front(), go->QueryComponent<BoxCollider2D>()->GetInstanceID());
}

TEST_F(Physics2DScene, TouchAndSeparateInOneStepGivesEnterThenExit)
{
    // A trigger reports the positions the step ended with, so a body that
    // starts inside it and leaves within the step gets both messages at once.
    GameObject* wall = MakeObject("Wall", {0, 0, 0}, false, true);
    wall->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    // At -1.2 the unit box ends at -0.7, short of the wall's edge at -0.5, so the pair does not
    // touch yet when the log is added.
    GameObject* go = MakeObject("Fast", {-1.2f, 0, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    MessageLog* log = AddLog(*go);
    // At -0.99 the box reaches -0.49 and overlaps the wall by 0.01. The velocity set next points
    // away from the wall, and even a small part of its 6 units per step is enough to separate
    // them.
    go->GetTransformPtr()->SetPosition(Vector3f(-0.99f, 0.0f, 0.0f));
    rb->GetBody()->SetLinearVelocity(b2Vec2(-300.0f, 0.0f));
    manager->Simulate(0.02f);
    ASSERT_EQ(log->events.size(), 2u);
    EXPECT_EQ(log->events[0], "OnTriggerEnter2D");
    EXPECT_EQ(log->events[1], "OnTriggerExit2D");
    EXPECT_EQ(manager->GetContactRecordCount(), 0u);
}

TEST_F(Physics2DScene, BodyTypeAndConstraints)
{
    GameObject* go = MakeObject("Pinned", {2, 3, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    // The freeze is carried out by a joint in the world, as the joint count below shows. It covers
    // x alone, so the body still falls.
    rb->SetConstraints(Rigidbody2D::kFreezePositionX);
    rb->GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
    for (int i = 0; i < 30; ++i)
        manager->Simulate(0.02f);
    // The joint works against a velocity of 5 along x, so a little drift is allowed here where an
    // exact value would be too strict.
    EXPECT_NEAR(go->GetTransformPtr()->GetPosition().x, 2.0f, 0.006f);
    EXPECT_LT(go->GetTransformPtr()->GetPosition().y, 3.0f);
    EXPECT_EQ(manager->GetWorld()->GetJointCount(), 1);
    // Turning static removes the constraint's joint and clears the velocity; a joint left behind
    // would still show in the world's count.
    rb->SetBodyType(Rigidbody2D::kStatic, false);
    EXPECT_EQ(manager->GetWorld()->GetJointCount(), 0);
    EXPECT_EQ(rb->GetBody()->GetLinearVelocity().x, 0.0f);
    // A mass of zero is raised to 0.0001, so the stored mass stays above zero.
    rb->SetMass(0.0f);
    EXPECT_EQ(rb->GetMass(), 0.0001f);
}

TEST_F(Physics2DScene, DeactivatingTheBodyMovesItsCollidersToTheGround)
{
    GameObject* go = MakeObject("Body", {0, 0, 0}, true, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    ASSERT_EQ(box->GetFixtures()[0]->GetBody(), rb->GetBody());
    // Box2D destroys a body's fixtures along with the body, so the collider needs a fixture of its
    // own again. It gets one on the ground body, the place of a collider without a rigid body.
    rb->Deactivate(kDeactivateNormal);
    EXPECT_EQ(rb->GetBody(), nullptr);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
}

// Bodies below learn of a rigid body added above them, and of its going:
// a grandchild's nearest body changes from the root's to the new one and back.
TEST_F(Physics2DScene, BodiesBelowFindTheirParentBodyWhenOneIsAddedOrRemovedAbove)
{
    GameObject* root = MakeObject("Root", {0, 0, 0}, true, false);
    GameObject* middle = MakeObject("Middle", {0, 0, 0}, false, false);
    GameObject* leaf = MakeObject("Leaf", {0, 0, 0}, true, false);
    middle->GetTransformPtr()->SetParent(root->GetTransformPtr());
    leaf->GetTransformPtr()->SetParent(middle->GetTransformPtr());
    // Reparenting is picked up by the sync. Middle has no rigid body yet, so the search from the
    // leaf passes over it and ends at the root.
    manager->SyncTransforms();
    Rigidbody2D* rootBody = root->QueryComponent<Rigidbody2D>();
    Rigidbody2D* leafBody = leaf->QueryComponent<Rigidbody2D>();
    ASSERT_EQ(leafBody->GetParentBody(), rootBody);

    // No sync follows the adding or the deactivating, so the leaf must learn of both changes at
    // once.
    AddComponent(*middle, &Rigidbody2D::s_TypeRecord, nullptr, nullptr);
    Rigidbody2D* middleBody = middle->QueryComponent<Rigidbody2D>();
    EXPECT_EQ(leafBody->GetParentBody(), middleBody);

    middleBody->Deactivate(kDeactivateNormal);
    EXPECT_EQ(leafBody->GetParentBody(), rootBody) << "the removed body is passed over";
}

TEST_F(Physics2DScene, InterpolationBlendsBetweenSteps)
{
    GameObject* go = MakeObject("Smooth", {0, 10, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    // Mode 1 blends between the last two poses; mode 2, used in the extrapolation test, runs ahead
    // of the last one.
    rb->SetInterpolate(1);
    // The variable is static so that the lambda, which captures nothing, can read it. Setting it
    // moves the frame time without waiting.
    static double s_Now = 0.0;
    manager->SetFrameClock({[] { return s_Now; }});
    manager->Simulate(0.02f);
    // A second step makes the previous pose one that a step has produced too, and the fall keeps
    // the two heights apart.
    manager->Simulate(0.02f);
    float before = rb->GetPoseRecord().previousPosition.y;
    float after = rb->GetPoseRecord().currentPosition.y;
    ASSERT_LT(after, before);
    // 0.01 after the last step is half of a 0.02 step, so the blend lies halfway between the two
    // heights.
    s_Now = manager->GetLastSimulationTime() + 0.01;
    manager->Interpolate();
    EXPECT_NEAR(go->GetTransformPtr()->GetPosition().y, 0.5f * (before + after), 1e-4f);
    // One second is 50 steps' worth of time. The blend stops at the current pose and does not run
    // past it.
    s_Now = manager->GetLastSimulationTime() + 1.0;
    manager->Interpolate();
    EXPECT_NEAR(go->GetTransformPtr()->GetPosition().y, after, 1e-5f);
    // Takes the test's clock away again, so that the manager does not go on reading s_Now.
    manager->SetFrameClock({});
}

} // namespace

namespace
{
TEST_F(Physics2DScene, RotationMoveTakesTheShortWayInOneStep)
{
    GameObject* go = MakeObject("Turner", {0, 0, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    rb->GetBody()->SetTransform(b2Vec2(0, 0), 170.0f * 0.017453292f);
    rb->GetBody()->SetAngularVelocity(0.5f);
    // The transform gets the same 170 degrees as the body, since a sync that found them different
    // would turn the body. A quaternion about z holds the sine and cosine of half the angle.
    go->GetTransformPtr()->SetRotation(
        Quaternionf(0.0f, 0.0f, std::sin(0.5f * 170.0f * 0.017453292f), std::cos(0.5f * 170.0f * 0.017453292f)));
    rb->MoveRotation(-170.0f);
    // From 170 to -170 degrees the short way is +20. Covered in one step of 0.02 seconds that is
    // 1000 degrees, or about 17.45 radians, per second.
    EXPECT_NEAR(rb->GetBody()->GetAngularVelocity(), 20.0f * 0.017453292f / 0.02f, 1e-3f) << "+20 degrees, not -340";
    EXPECT_NEAR(rb->GetAngularVelocityDegrees(), 0.5f * 57.29578f, 1e-3f) << "scripts see the saved velocity";
    manager->Simulate(0.02f);
    // The angle goes on to 190 degrees and does not wrap to -170, in keeping with the rule that
    // bodies count their turns.
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 190.0f * 0.017453292f, 1e-3f);
    EXPECT_NEAR(rb->GetBody()->GetAngularVelocity(), 0.5f, 1e-6f) << "restored after the step";
    // The move may change the damping for its one step, so the body must have the component's own
    // drag back afterwards.
    EXPECT_FLOAT_EQ(rb->GetBody()->GetAngularDamping(), rb->m_AngularDrag);
    rb->SetBodyType(Rigidbody2D::kStatic, false);
    // The capture starts after the valid move, so the single message it holds comes from the
    // static body.
    LogCapture log;
    rb->MoveRotation(10.0f);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Cannot use 'MoveRotation' on a static body.");
}
} // namespace

namespace
{
TEST_F(Physics2DScene, FilterRulesForEffectorsLayersAndStaticPairs)
{
    MakeGround();
    GameObject* marked = MakeObject("Marked", {-3, 1.0f, 0}, true, true);
    // The collider is marked but has no effector. The field is written directly, so Recreate has
    // to follow for the new fixture to be filtered by it.
    marked->QueryComponent<BoxCollider2D>()->m_UsedByEffector = true;
    marked->QueryComponent<BoxCollider2D>()->Recreate(nullptr);
    GameObject* layered = MakeObject("Layered", {3, 1.0f, 0}, true, true);
    layered->SetLayer(9);
    // The matrix has one row of bits per layer, so a pair of layers appears twice. Bit 0 of row 9
    // and bit 9 of row 0 are both cleared to keep it symmetric.
    settings->m_LayerCollisionMatrix[9] &= ~1u;
    settings->m_LayerCollisionMatrix[0] &= ~(1u << 9);
    layered->QueryComponent<BoxCollider2D>()->Recreate(nullptr);
    // An ordinary box between the other two: it must land, or their falling through would prove
    // nothing about the filters.
    GameObject* plain = MakeObject("Plain", {0, 1.0f, 0}, true, true);
    for (int i = 0; i < 60; ++i)
        manager->Simulate(0.02f);
    EXPECT_LT(marked->GetTransformPtr()->GetPosition().y, -1.0f) << "a collider marked for an effector meets nothing";
    EXPECT_LT(layered->GetTransformPtr()->GetPosition().y, -1.0f) << "its layer ignores the ground's";
    EXPECT_NEAR(plain->GetTransformPtr()->GetPosition().y, 0.5f, 0.02f);
    // Two static colliders that overlap never get a contact.
    MakeObject("StaticA", {10, 0, 0}, false, true);
    // The boxes span x 9.5 to 10.5 and 9.7 to 10.7, so they do overlap, and a contact is absent
    // because neither body is dynamic.
    MakeObject("StaticB", {10.2f, 0, 0}, false, true);
    manager->Simulate(0.02f);
    for (b2Contact* c = manager->GetWorld()->GetContactList(); c; c = c->GetNext())
        EXPECT_TRUE(c->GetFixtureA()->GetBody()->GetType() == b2_dynamicBody ||
                    c->GetFixtureB()->GetBody()->GetType() == b2_dynamicBody);
}
} // namespace

namespace
{
TEST_F(Physics2DScene, IgnoredPairsNeverCollideUntilDeactivated)
{
    MakeGround();
    GameObject* ghost = MakeObject("Ghost", {0, 1.0f, 0}, true, true);
    BoxCollider2D* ghostBox = ghost->QueryComponent<BoxCollider2D>();
    BoxCollider2D* groundBox = FindGround()->QueryComponent<BoxCollider2D>();
    manager->IgnoreCollision(ghostBox, groundBox, true);
    // The fixtures are made anew after the pair is ignored, so the next step meets them with the
    // rule already in place.
    ghostBox->Recreate(nullptr);
    for (int i = 0; i < 40; ++i)
        manager->Simulate(0.02f);
    EXPECT_LT(ghost->GetTransformPtr()->GetPosition().y, -1.0f);
    // Deactivating the collider forgets the pair: back in place, it lands.
    ghost->SetActive(false);
    // The move happens while the object is inactive, so it comes back above the ground and not
    // below it, where the fall had taken it.
    ghost->GetTransformPtr()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    ghost->SetActive(true);
    for (int i = 0; i < 60; ++i)
        manager->Simulate(0.02f);
    // At rest on the ground again: were the pair still ignored, 1.2 seconds of falling would have
    // taken the box far below.
    EXPECT_NEAR(ghost->GetTransformPtr()->GetPosition().y, 0.5f, 0.02f);
}
} // namespace

namespace
{
TEST_F(Physics2DScene, ReparentingMovesAColliderToItsNewBody)
{
    GameObject* carrier = MakeObject("Carrier", {0, 0, 0}, true, false);
    carrier->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
    GameObject* part = MakeObject("Part", {3, 0, 0}, false, true);
    BoxCollider2D* box = part->QueryComponent<BoxCollider2D>();
    ASSERT_EQ(box->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
    part->GetTransformPtr()->SetParent(carrier->GetTransformPtr());
    // Setting the parent does not rebuild the fixture by itself here; the sync notices the new
    // parent and moves the collider from the ground body to the carrier's.
    manager->SyncTransforms();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), carrier->QueryComponent<Rigidbody2D>()->GetBody());
}
} // namespace

namespace
{
TEST_F(Physics2DScene, ALoadedColliderAwakenedBeforeItsBodyMovesOntoIt)
{
    // As a scene load may leave them: the collider awakes first and sits on the
    // ground body; the rigid body's awakening carries it over.
    GameObject* go = MakeObject("Loaded", {0, 2, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    ASSERT_EQ(box->GetFixtures()[0]->GetBody(), manager->GetGroundBody());
    // The rigid body is built step by step in place of AddComponent, so that attaching and
    // awakening are separate. It gets its ID and default values before it is attached, and it is
    // awakened last.
    Object* o = Object::ProduceFromFactory(&Rigidbody2D::s_TypeRecord, &Rigidbody2D::s_TypeRecord, 0, kMemBaseObject,
                                           kCreateObjectDefault);
    Object::AssignNewInstanceID(o);
    Rigidbody2D* rb = static_cast<Rigidbody2D*>(o);
    rb->Reset();
    go->AddComponentInternal(rb);
    rb->AwakeAfterLoad(kAwakeAfterFileLoad);
    ASSERT_NE(rb->GetBody(), nullptr);
    // The collider was not touched after its own awakening, so the move to the new body is the
    // work of the rigid body's awakening.
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), rb->GetBody());
}
} // namespace

namespace
{
TEST_F(Physics2DScene, MessagesReachTheBodyOfAChildColliderOnceEach)
{
    MakeGround();
    GameObject* body = MakeObject("Cart", {0, 1.2f, 0}, true, false);
    MessageLog* bodyLog = AddLog(*body);
    GameObject* wheel = MakeObject("Wheel", {0, 0, 0}, false, false);
    wheel->GetTransformPtr()->SetParent(body->GetTransformPtr());
    // The wheel's centre is at 1.2 - 0.5 = 0.7, so its box starts 0.2 above the ground. The cart
    // has no collider itself and can hear of the contact just through the wheel.
    wheel->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, -0.5f, 0.0f));
    AddBox(*wheel);
    MessageLog* wheelLog = AddLog(*wheel);
    // Stopping at the first message keeps Stay out of both logs, so a size of 1 means that the
    // message was delivered once.
    for (int i = 0; i < 40 && wheelLog->events.empty(); ++i)
        manager->Simulate(0.02f);
    ASSERT_EQ(wheelLog->events.size(), 1u);
    EXPECT_EQ(wheelLog->events[0], "OnCollisionEnter2D");
    ASSERT_EQ(bodyLog->events.size(), 1u) << "the rigid body on the parent hears its collider's message";
    EXPECT_EQ(bodyLog->events[0], "OnCollisionEnter2D");

    // A rigid body on the collider's own game object hears it once, through that game object.
    GameObject* crate = MakeObject("Crate", {3, 0.7f, 0}, true, true);
    MessageLog* crateLog = AddLog(*crate);
    for (int i = 0; i < 40 && crateLog->events.empty(); ++i)
        manager->Simulate(0.02f);
    // The crate's collider and rigid body share a game object, so sending to each of them in turn
    // would log the message twice.
    EXPECT_EQ(crateLog->events.size(), 1u);
}
} // namespace

namespace
{
TEST_F(Physics2DScene, SleepingPairsStopStayMessagesUntilWoken)
{
    MakeGround();
    GameObject* go = MakeObject("Sleeper", {0, 0.7f, 0}, true, true);
    MessageLog* log = AddLog(*go);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    // The box gets up to 4 seconds to land and fall asleep. The assertion after the loop separates
    // a body that never slept from a failure of the message rule.
    for (int i = 0; i < 200 && !rb->IsBodySleeping(); ++i)
        manager->Simulate(0.02f);
    ASSERT_TRUE(rb->IsBodySleeping());
    size_t before = log->events.size();
    for (int i = 0; i < 5; ++i)
        manager->Simulate(0.02f);
    EXPECT_EQ(log->events.size(), before) << "no Stay while both sides sleep";
    // The false does not put the body to sleep: it was asleep already, and this call wakes it, as
    // the Stay after the next step shows.
    rb->SetAwakeState(false);
    manager->Simulate(0.02f);
    ASSERT_GT(log->events.size(), before);
    EXPECT_EQ(log->events.back(), "OnCollisionStay2D");
}
} // namespace

namespace
{
TEST_F(Physics2DScene, ComponentsOutliveTheWorldSafely)
{
    GameObject* go = MakeObject("Survivor", {0, 0, 0}, true, true);
    // Box2D frees bodies and fixtures with their world, so the components must let go of their
    // pointers to them, or the getters would return dead ones.
    manager->DestroyWorld();
    EXPECT_EQ(go->QueryComponent<Rigidbody2D>()->GetBody(), nullptr);
    EXPECT_TRUE(go->QueryComponent<BoxCollider2D>()->GetFixtures().empty());
    manager->CreateWorld(Vector2f(0.0f, -10.0f));
    // Destroying them afterwards (the fixture's tear-down) touches no freed memory.
}
} // namespace

namespace
{
TEST_F(Physics2DScene, ExtrapolationRunsAheadOnTheVelocity)
{
    GameObject* go = MakeObject("Ahead", {0, 0, 3}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    rb->SetInterpolate(2);
    rb->GetBody()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    static double s_Now = 0.0;
    manager->SetFrameClock({[] { return s_Now; }});
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    float x = rb->GetPoseRecord().currentPosition.x;
    s_Now = manager->GetLastSimulationTime() + 0.01;
    manager->Interpolate();
    Vector3f p = go->GetTransformPtr()->GetPosition();
    // The pose runs ahead of the last step by velocity times elapsed time, 2 * 0.01 = 0.02 units.
    // Depth is not part of the 2D pose and stays at 3.
    EXPECT_NEAR(p.x, x + 2.0f * 0.01f, 1e-4f);
    EXPECT_EQ(p.z, 3.0f);
    manager->SetFrameClock({});
}
} // namespace

namespace
{
// An effector of the test's own: answers its tests from fields and counts
// what it is handed.
struct RecordingEffector : Effector2D
{
    bool enabled = true;
    bool accept = true;
    // Compared by address, so the default null excludes no collider.
    const Collider2D* excluded = nullptr;
    int begins = 0;
    int steps = 0;
    // A copy, so that it can still be compared after the record it came from has changed or gone.
    EffectorContact2D lastBegin;
    bool IsEffectorEnabled() const override { return enabled; }
    bool IsExcluded(const Collider2D& other) const override { return &other == excluded; }
    bool AcceptContact(int, Collider2D&, Collider2D&, b2Contact*) override { return accept; }
    void ContactBegin(const EffectorContact2D& record) override
    {
        ++begins;
        lastBegin = record;
    }
    void ContactStep(const EffectorContact2D&) override { ++steps; }
};

// One row of the rule table. The mask has one bit per layer and counts when useMask is set, and
// expected must hold whichever collider is passed first.
struct EffectorRuleCase
{
    const char* what;
    bool marked;
    bool hasEffector;
    bool useMask;
    int32_t mask;
    bool excludeOther;
    bool otherDisabled;
    bool expected;
};

TEST_F(Physics2DScene, TheEffectorRuleHoldsBothWays)
{
    // The other collider sits on layer 9.
    const EffectorRuleCase cases[] = {
        {"two ordinary colliders", false, false, false, 0, false, false, true},
        {"marked, no effector", true, false, false, 0, false, false, false},
        {"effector without a mask", true, true, false, 0, false, false, true},
        {"mask holds layer 9", true, true, true, 1 << 9, false, false, true},
        {"mask lacks layer 9", true, true, true, ~(1 << 9), false, false, false},
        {"other excluded", true, true, true, -1, true, false, false},
        {"other disabled", false, false, false, 0, false, true, false},
    };
    GameObject* own = MakeObject("Own", {0, 0, 0}, false, true);
    // The boxes stand 5 apart and no step runs: the rule is asked directly and needs no contact.
    GameObject* other = MakeObject("Other", {5, 0, 0}, false, true);
    other->SetLayer(9);
    BoxCollider2D* ownBox = own->QueryComponent<BoxCollider2D>();
    BoxCollider2D* otherBox = other->QueryComponent<BoxCollider2D>();
    for (const EffectorRuleCase& c : cases)
    {
        // A new effector for each row starts from the default fields, so nothing carries over from
        // the row before.
        RecordingEffector effector;
        effector.m_UseColliderMask = c.useMask;
        // The mask is tested against the other collider's layer. The row with -1 lets every layer
        // through, so its refusal can come from the exclusion alone.
        effector.m_ColliderMask = c.mask;
        effector.excluded = c.excludeOther ? otherBox : nullptr;
        ownBox->m_UsedByEffector = c.marked;
        ownBox->SetEffector(c.hasEffector ? &effector : nullptr);
        otherBox->SetEnabled(!c.otherDisabled);
        EXPECT_EQ(EffectorAllowsCollision(ownBox, otherBox), c.expected) << c.what;
        // The effector belongs to ownBox, but a pair may arrive in either order, so the rule has
        // to look at both sides.
        EXPECT_EQ(EffectorAllowsCollision(otherBox, ownBox), c.expected) << c.what << " (reversed)";
        otherBox->SetEnabled(true);
    }
    ownBox->m_UsedByEffector = false;
    ownBox->SetEffector(nullptr);
}

TEST_F(Physics2DScene, AnEffectorHearsItsContactsBeginStepAndEnd)
{
    GameObject* ground = MakeGround();
    BoxCollider2D* groundBox = ground->QueryComponent<BoxCollider2D>();
    RecordingEffector effector;
    groundBox->m_UsedByEffector = true;
    groundBox->SetEffector(&effector);
    // The mark and the effector are in place before the fixtures are rebuilt and before the box
    // exists, so the first contact is already the effector's.
    groundBox->Recreate(nullptr);
    GameObject* box = MakeObject("Box", {0, 0.6f, 0}, true, true);
    BoxCollider2D* boxCollider = box->QueryComponent<BoxCollider2D>();
    for (int i = 0; i < 30; ++i)
        manager->Simulate(0.02f);
    // It lands: the effector without a mask lets the pair collide.
    EXPECT_NEAR(box->GetTransformPtr()->GetPosition().y, 0.5f, 0.02f);
    // One begin against more than ten steps shows that the contact lasted, instead of ending and
    // beginning again while the box settled.
    EXPECT_EQ(effector.begins, 1);
    EXPECT_GT(effector.steps, 10);
    ASSERT_EQ(effector.m_Contacts.size(), 1u);
    // The reference points into the effector's list, so it may be used just until the contact ends
    // further down.
    const EffectorContact2D& r = effector.m_Contacts[0];
    EXPECT_EQ(r.collider, groundBox);
    EXPECT_EQ(r.otherCollider, boxCollider);
    EXPECT_EQ(r.body, manager->GetGroundBody());
    EXPECT_EQ(r.otherBody, box->QueryComponent<Rigidbody2D>()->GetBody());
    EXPECT_EQ(r.fixture, groundBox->GetFixtures()[0]);
    // Box2D decides which fixture of a contact is A, so the record notes on which side the
    // effector's own fixture ended up.
    EXPECT_EQ(r.ownIsFixtureA, r.contact->GetFixtureA() == groundBox->GetFixtures()[0]);
    EXPECT_EQ(effector.lastBegin.contact, r.contact);

    // A disabled effector is told nothing more; the end still drops the record.
    effector.enabled = false;
    int steps = effector.steps;
    manager->Simulate(0.02f);
    EXPECT_EQ(effector.steps, steps);
    box->GetTransformPtr()->SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
    for (int i = 0; i < 3; ++i)
        manager->Simulate(0.02f);
    EXPECT_TRUE(effector.m_Contacts.empty());

    // An effector that refuses the contact keeps no record but still hears it begin.
    effector.enabled = true;
    effector.accept = false;
    box->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.55f, 0.0f));
    for (int i = 0; i < 5; ++i)
        manager->Simulate(0.02f);
    // One begin from the landing and one from the refused contact; none was counted while the
    // effector was disabled.
    EXPECT_EQ(effector.begins, 2);
    EXPECT_TRUE(effector.m_Contacts.empty());
    // The effector is a local of this test and is gone before the fixture's tear-down, so the
    // collider must let go of it here.
    groundBox->SetEffector(nullptr);
}
} // namespace

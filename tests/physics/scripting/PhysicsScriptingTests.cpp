// The managed 3D physics classes over the real module: ray queries, kinematic
// moves and collider members through the registered internal calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Transform.h"
#include "engine/objects/transform/Transform.h"
#include "physics/Physics.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace
{
using OrvexEngine::Physics;
using OrvexEngine::Vector3;
using physicstest::KeptLog;

// The cast is unchecked, so the caller must name the managed class that matches the native object.
// Tests compare the returned pointers, which relies on one object giving the same wrapper each
// time.
template <class Managed> Managed* WrapperOf(Object* object)
{
    return reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(object));
}

// Returns the text of a managed exception, or a fixed phrase when the call finishes normally.
// Other exception types pass through to the test runner.
template <class F> std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const zaltro::ManagedException& e)
    {
        return e.what();
    }
    return "nothing raised";
}

class PhysicsScripting : public physicstest::SceneFixture
{
};

TEST_F(PhysicsScripting, RaysReachTheSceneAndComeBackWithScriptColliders)
{
    GameObject* go = MakeObject("Box", Vector3f(0, 0, 0));
    PhysicsTestCollider* box = AddBox(*go, Vector3f(1, 1, 1));
    OrvexEngine::RaycastHit hit{};
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, -5}, Vector3{0, 0, 5}, hit));
    EXPECT_EQ(hit.get_collider().get(), WrapperOf<OrvexEngine::Collider>(box));
    // The ray starts at z = -5 and meets the near face at -0.5, which gives 4.5. The direction has
    // length 5, so this also shows that the distance is in world units and not a fraction of the
    // direction.
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-5f);
    EXPECT_NEAR(hit.get_point().z, -0.5f, 1e-5f);
    EXPECT_NEAR(hit.get_normal().z, -1.0f, 1e-5f);
    EXPECT_EQ(hit.get_triangleIndex(), -1);
    EXPECT_TRUE(Physics::Raycast(Vector3{0, 0, -5}, Vector3{0, 0, 1}));
    // A miss leaves the record as passed, except its collider.
    OrvexEngine::RaycastHit passed{};
    // A distance of 7 and a real collider are planted so that an untouched field can be told from
    // a cleared one. The ray runs at y = 5, well above the box's top at 0.5.
    passed.m_Distance = 7.0f;
    passed.m_Collider = hit.m_Collider;
    EXPECT_FALSE(Physics::Raycast(Vector3{0, 5, -5}, Vector3{0, 0, 1}, passed));
    EXPECT_EQ(passed.m_Distance, 7.0f);
    EXPECT_EQ(passed.get_collider().get(), nullptr);
    // RaycastAll: a zero direction gives an empty array, (0, 0, 5) counts as (0, 0, 1).
    auto none = Physics::RaycastAll(Vector3{0, 0, -5}, Vector3{0, 0, 0});
    // Checks that the array itself exists, since an empty result must be an array of length 0 and
    // not null.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Length(), 0);
    EXPECT_FALSE(Physics::Raycast(Vector3{0, 0, -5}, Vector3{0, 0, 0}));
    auto all = Physics::RaycastAll(Vector3{0, 0, -5}, Vector3{0, 0, 5});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->get_Length(), 1);
    EXPECT_NEAR((*all)[0].get_distance(), 4.5f, 1e-5f);
}

TEST_F(PhysicsScripting, KinematicMovesAndColliderMembers)
{
    // The log must exist before the calls it watches, as it starts to listen in its constructor.
    KeptLog log;
    GameObject* go = MakeObject("Body", Vector3f(0, 0, 0));
    Rigidbody* body = AddBody(*go);
    PhysicsTestCollider* collider = AddBox(*go, Vector3f(1, 1, 1));
    body->SetIsKinematic(true);
    auto* managed = WrapperOf<OrvexEngine::Rigidbody>(body);
    managed->MovePosition(Vector3{1, 2, 3});
    physkit::Pose target;
    // No step runs in this test, so this reads the pending target that MovePosition set, not a
    // pose the body has reached.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.y, 2.0f);
    // This quaternion has length 1.02, far enough from 1 to be refused with a logged message.
    managed->MoveRotation(OrvexEngine::Quaternion{0, 0, 0, 1.02f});
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    // A body whose native object is gone raises and nothing moves.
    GameObject* goneObject = MakeObject("Gone", Vector3f(0, 0, 0));
    Rigidbody* goneBody = AddBody(*goneObject);
    // The wrapper is fetched while the body still exists, because afterwards the native pointer
    // may no longer be used.
    auto* gone = WrapperOf<OrvexEngine::Rigidbody>(goneBody);
    Destroy(goneObject);
    EXPECT_NE(Raised(
                  [&] {
                      gone->MovePosition(Vector3{9, 9, 9});
                  })
                  .find("System.NullReferenceException"),
              std::string::npos);
    // Reads the first body's target again: x is still 1, so the call that raised, which asked for
    // 9, did not reach it.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.x, 1.0f);
    auto* managedCollider = WrapperOf<OrvexEngine::Collider>(collider);
    EXPECT_EQ(managedCollider->get_attachedRigidbody().get(), managed);
    managedCollider->set_enabled(false);
    EXPECT_FALSE(collider->GetEnabled());
    // Disabling the collider through its managed property also takes away its native shape.
    EXPECT_EQ(collider->GetShape(), nullptr);
    GameObject* loose = MakeObject("Loose", Vector3f(5, 0, 0));
    auto* looseCollider = WrapperOf<OrvexEngine::Collider>(AddBox(*loose, Vector3f(1, 1, 1)));
    EXPECT_EQ(looseCollider->get_attachedRigidbody().get(), nullptr);
}
// A hit names the collider's rigid body and the transform to move: the
// body's when there is one, else the collider's; a miss or a destroyed
// collider names neither.
TEST_F(PhysicsScripting, HitsNameTheRigidBodyAndTheTransformToMove)
{
    // The three unit boxes stand 5 apart along x, so a ray along z at one of them cannot touch
    // another.
    GameObject* moving = MakeObject("Moving", Vector3f(0, 0, 0));
    Rigidbody* body = AddBody(*moving);
    body->SetIsKinematic(true);
    AddBox(*moving, Vector3f(1, 1, 1));
    GameObject* loose = MakeObject("Loose", Vector3f(5, 0, 0));
    AddBox(*loose, Vector3f(1, 1, 1));
    GameObject* gone = MakeObject("Gone", Vector3f(-5, 0, 0));
    PhysicsTestCollider* goneBox = AddBox(*gone, Vector3f(1, 1, 1));

    OrvexEngine::RaycastHit onBody{};
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, -5}, Vector3{0, 0, 1}, onBody));
    EXPECT_EQ(onBody.get_rigidbody().get(), WrapperOf<OrvexEngine::Rigidbody>(body));
    EXPECT_EQ(onBody.get_transform().get(), WrapperOf<OrvexEngine::Transform>(moving->GetTransformPtr()));

    OrvexEngine::RaycastHit onLoose{};
    ASSERT_TRUE(Physics::Raycast(Vector3{5, 0, -5}, Vector3{0, 0, 1}, onLoose));
    EXPECT_EQ(onLoose.get_rigidbody().get(), nullptr);
    EXPECT_EQ(onLoose.get_transform().get(), WrapperOf<OrvexEngine::Transform>(loose->GetTransformPtr()));

    OrvexEngine::RaycastHit miss{};
    EXPECT_FALSE(Physics::Raycast(Vector3{0, 9, -5}, Vector3{0, 0, 1}, miss));
    EXPECT_EQ(miss.get_rigidbody().get(), nullptr);
    EXPECT_EQ(miss.get_transform().get(), nullptr);

    OrvexEngine::RaycastHit stale{};
    // No ray is cast here. The collider is written into the record while its object lives, then
    // the object is destroyed. Both getters must answer null, unlike MovePosition on a destroyed
    // body, which raises.
    stale.m_Collider = Ref<OrvexEngine::Collider>(WrapperOf<OrvexEngine::Collider>(goneBox));
    Destroy(gone);
    EXPECT_EQ(stale.get_rigidbody().get(), nullptr);
    EXPECT_EQ(stale.get_transform().get(), nullptr);
}
} // namespace

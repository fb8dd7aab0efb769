// Rigid bodies, their reports to scripts, interpolation and the scene queries,
// driven through the manager with the test collider.
#include <cmath>

#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace physicstest
{
namespace
{
// Fixture for rigid body tests. A test makes crates, sets state on the body or its transform,
// usually runs Step() for one 0.02 s simulation step, then reads the result from the body, the
// kit's actor, the transform or a message log. Tests that change settings on the shared manager,
// such as the automatic sync, the layer matrix or the time source, put them back before they end,
// so a new test that touches them has to do the same.
class BodyTest : public SceneFixture
{
protected:
    // A body with a unit box at the position.
    Rigidbody* Crate(const Vector3f& at, GameObject** out = nullptr)
    {
        // The body is added before the box, so each crate exercises a collider joining a body that
        // already exists.
        GameObject* go = MakeObject("Crate", at);
        Rigidbody* body = AddBody(*go);
        AddBox(*go, Vector3f(1, 1, 1));
        if (out)
            *out = go;
        return body;
    }
};

TEST_F(BodyTest, MassIsClamped)
{
    Rigidbody* body = Crate(Vector3f(0, 5, 0));
    struct Case
    {
        // The limits are 1e-7 and 1e9: 0 is raised, 2e9 is lowered and 3 passes unchanged. NaN
        // compares false with everything, so a plain min/max can let it through; this row pins it
        // to the lower limit.
        float given, stored;
    } cases[] = {{0.0f, 1e-7f}, {2e9f, 1e9f}, {3.0f, 3.0f}, {NAN, 1e-7f}};
    for (const Case& c : cases)
    {
        body->SetMass(c.given);
        EXPECT_EQ(body->GetMass(), c.stored) << c.given;
        // The kit's actor has to hold the same clamped mass as the body, otherwise the simulation
        // and the getter would disagree.
        EXPECT_EQ(body->GetActor()->getMass(), c.stored) << c.given;
    }
}

TEST_F(BodyTest, LoosenedConstraintsAndGravitySwitchedOnWakeASleepingBody)
{
    Rigidbody* body = Crate(Vector3f(0, 5, 0));
    struct Case
    {
        const char* what;
        int32_t constraintsBefore, constraintsAfter;
        bool gravityBefore, gravityAfter;
        bool wakes;
    };
    // Giving the body more freedom wakes it, taking freedom away does not. A body asleep under a
    // constraint that has just been lifted might otherwise hang in place.
    const Case cases[] = {
        {"a constraint bit removed", Rigidbody::kFreezeRotation,
         Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationY, true, true, true},
        {"a position bit added", Rigidbody::kFreezePositionX, Rigidbody::kFreezePositionX | Rigidbody::kFreezePositionY,
         true, true, false},
        {"gravity switched on", 0, 0, false, true, true},
        {"gravity switched off", 0, 0, true, false, false},
    };
    // (A rotation bit rewrites the inertia tensor and the angular velocity,
    // which wakes the body whatever the change.)
    for (const Case& c : cases)
    {
        // One body serves all the cases, so each row first sets its whole starting state. The
        // sleep comes after these setters because they can wake the body themselves.
        body->SetConstraints(c.constraintsBefore);
        body->SetUseGravity(c.gravityBefore);
        body->GetActor()->putToSleep();
        ASSERT_TRUE(body->IsSleeping()) << c.what;
        body->SetConstraints(c.constraintsAfter);
        // Both setters run in each case, even where the value stays the same. In "a position bit
        // added" gravity is set to true a second time, and that repeated call must not wake the
        // body either.
        body->SetUseGravity(c.gravityAfter);
        EXPECT_EQ(!body->IsSleeping(), c.wakes) << c.what;
    }
}

// A body as stored at class version 1: "m_FreezeRotation" where version 2
// stores "m_Constraints".
struct StoredGameObjectLink
{
    InstanceID id = 0;
    // The type name goes into the type tree with the field. The link itself is just an id, so the
    // old form can be written without a live object.
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
struct RigidbodyVersion1
{
    StoredGameObjectLink gameObject;
    float mass = 2.0f, drag = 0.5f, angularDrag = 0.25f;
    bool useGravity = false, isKinematic = false;
    uint8_t interpolate = 0;
    bool hasFreezeRotation = true;
    bool freezeRotation = false;
    int32_t collisionDetection = 1;
    // The same function describes the fields to the type tree and writes the bytes, so the two
    // cannot drift apart. The order of the calls is the stored layout.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(useGravity, "m_UseGravity");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        // Three one-byte fields come before this point; the padding brings the stream back to its
        // alignment before the next field.
        transfer.Align();
        // When the flag is off, the field is missing from both the tree and the bytes, as in data
        // that was stored without it.
        if (hasFreezeRotation)
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
};

TEST(BodyStoredForm, VersionOneFreezeRotationReadsAsTheRotationConstraints)
{
    struct Case
    {
        const char* what;
        bool hasField, freeze;
        int32_t constraints;
    };
    // 112 is 16 + 32 + 64, the three rotation bits together. A false flag and a missing field both
    // have to read as no constraints.
    const Case cases[] = {{"m_FreezeRotation true", true, true, 112},
                          {"m_FreezeRotation false", true, false, 0},
                          {"no m_FreezeRotation", false, false, 0}};
    for (const Case& c : cases)
    {
        RigidbodyVersion1 old;
        old.hasFreezeRotation = c.hasField;
        old.freezeRotation = c.freeze;
        TypeTree tree(kMemTypeTree);
        {
            // First pass: only the layout is recorded, under a root node, for the reader to match
            // fields by name.
            TypeTreeBuildTransfer build(tree, 0);
            build.BeginTransfer("Base", "Rigidbody", nullptr, 0);
            old.Transfer(build);
            build.EndTransfer();
        }
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        {
            // Second pass: the same object is written as bytes. CompleteWriting has to run before
            // WriterBytes reads the cache.
            BinaryWriteTransfer write(0);
            write.GetWriter().InitWrite(writer);
            old.Transfer(write);
            write.GetWriter().CompleteWriting();
        }
        auto body = MakeObject<Rigidbody>();
        body->SetConstraints(Rigidbody::kFreezePositionX); // what the read replaces
        ConvertRead(*body, tree, WriterBytes(writer));
        // The body held kFreezePositionX before the read. Getting 0 in the last two cases shows
        // that the old value is replaced, not kept or merged with the new bits.
        EXPECT_EQ(body->GetConstraints(), c.constraints) << c.what;
        EXPECT_EQ(body->GetMass(), 2.0f) << c.what << ": the other fields read by name";
        // This field is stored after the optional flag, so a right value in all three cases shows
        // that the reader stays in step whether the flag is there or not.
        EXPECT_EQ(body->GetCollisionDetectionMode(), 1) << c.what;
    }
}

TEST_F(BodyTest, AddForceModes)
{
    // Mass 2, no gravity: the velocity after one 0.02 s step shows what the kit got.
    struct Case
    {
        // Modes 0 and 5 differ by the mass: with mode 0, 100 / 2 * 0.02 = 1, while mode 5 first
        // multiplies by the mass, 100 * 2 / 2 * 0.02 = 2, so the mass cancels out.
        int mode;
        Vector3f force;
        float expectVx;
    } cases[] = {
        {2, {1, 0, 0}, 1.0f},   // velocity change: an impulse of (2, 0, 0) on mass 2
        {1, {1, 0, 0}, 0.5f},   // impulse
        {0, {100, 0, 0}, 1.0f}, // force: 100 / 2 * 0.02
        {3, {100, 0, 0}, 1.0f}, // a plain force
        {5, {100, 0, 0}, 2.0f}, // acceleration: force times mass
        {0, {0, 0, 0}, 0.0f},   // nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GameObject* go = nullptr;
        // A new crate for each case, destroyed at the end of the loop, so that no velocity carries
        // over and no two crates overlap at the same spot.
        Rigidbody* body = Crate(Vector3f(0, 50, 0), &go);
        body->SetUseGravity(false);
        body->SetMass(2.0f);
        body->AddForce(c.force, c.mode);
        ASSERT_TRUE(Step());
        EXPECT_NEAR(body->GetVelocity().x, c.expectVx, 1e-4f);
        Destroy(go);
    }
}

TEST_F(BodyTest, MoveRotationChecksUnitLength)
{
    KeptLog log;
    Rigidbody* body = Crate(Vector3f(0, 5, 0));
    // Kinematic, so that MoveRotation sets a kinematic target, which is read back from the actor
    // below.
    body->SetIsKinematic(true);
    // The check has a tolerance: a length of 1.005 is accepted, while 1.02 and NaN are refused
    // with one error each.
    const float s = 1.005f;
    body->MoveRotation(Quaternionf(0, 0, 0, s));
    EXPECT_EQ(log.Count(kRotationUnitLengthError), 0u);
    body->MoveRotation(Quaternionf(0, 0, 0, 1.02f));
    body->MoveRotation(Quaternionf(NAN, 0, 0, 1));
    EXPECT_EQ(log.Count(kRotationUnitLengthError), 2u);
    physkit::Pose target;
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    // The accepted quaternion had w = 1.005, so a value of 1 within 1e-6 shows that it was
    // normalised before it reached the kit. The refused NaN has not overwritten the target.
    EXPECT_NEAR(target.q.w, 1.0f, 1e-6f);
}

TEST_F(BodyTest, ContactRequestBitsFollowHandledMessages)
{
    // Handling stay adds the bit 0x800 to what enter and exit ask for: 0x21400 + 0x800 = 0x21C00.
    // With no handled message nothing is requested.
    EXPECT_EQ(Rigidbody::ContactRequestBits(kCollisionStay.SupportedMaskBit()), 0x21C00u);
    EXPECT_EQ(Rigidbody::ContactRequestBits(kCollisionExit.SupportedMaskBit()), 0x21400u);
    EXPECT_EQ(Rigidbody::ContactRequestBits(kCollisionEnter.SupportedMaskBit()), 0x21400u);
    EXPECT_EQ(Rigidbody::ContactRequestBits(0), 0u);
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 5, 0), &go);
    // The box is already attached when the layer and the message handler change, so both changes
    // have to be carried into the filter word of the existing shape.
    go->SetLayer(5);
    AddLog(*go);
    physkit::Shape* shape = nullptr;
    body->GetActor()->getShapes(&shape, 1);
    ASSERT_NE(shape, nullptr);
    // The log handles every collision message, stay included; the layer byte is kept.
    EXPECT_EQ(shape->getSimulationFilterData().word0, 0x21C00u | 5u);
}

TEST_F(BodyTest, TriggerOnlyBodyGetsUnitTensorAndCentreAtOrigin)
{
    GameObject* go = MakeObject("Zone", Vector3f(0, 5, 0));
    Rigidbody* body = AddBody(*go);
    PhysicsTestCollider* c = AddBox(*go, Vector3f(2, 2, 2), true);
    // A solid cube of side 2 and mass 3 would give 3 / 12 * (4 + 4) = 2 on each axis of the tensor
    // and move the centre of mass to x = 1. A trigger contributes neither, so the checks expect 1
    // and 0, with the mass still stored.
    c->center = Vector3f(1, 0, 0);
    c->SetBox(Vector3f(2, 2, 2));
    body->SetMass(3.0f);
    physkit::Vec3 tensor = body->GetActor()->getMassSpaceInertiaTensor();
    EXPECT_EQ(tensor.x, 1.0f);
    EXPECT_EQ(tensor.z, 1.0f);
    EXPECT_EQ(body->GetActor()->getMass(), 3.0f);
    EXPECT_EQ(body->GetActor()->getCMassLocalPose().p.x, 0.0f);
}

TEST_F(BodyTest, InertiaErrorKeepsTensorAndClearsImplicitFlag)
{
    KeptLog log;
    Rigidbody* body = Crate(Vector3f(0, 5, 0));
    const physkit::Vec3 before = body->GetActor()->getMassSpaceInertiaTensor();
    // One zero component is enough to refuse the whole tensor. The call still clears the implicit
    // flag, which is why the later mass change does not recompute the tensor.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_EQ(log.Count("Inertia tensor must be larger then zero in all coordinates."), 1u);
    EXPECT_FALSE(body->HasImplicitInertiaTensor());
    EXPECT_EQ(body->GetActor()->getMassSpaceInertiaTensor().y, before.y);
    // A later mass change keeps the tensor.
    body->SetMass(10.0f);
    // An implicit tensor scales with the mass, so an unchanged y shows that nothing was
    // recomputed.
    EXPECT_EQ(body->GetActor()->getMassSpaceInertiaTensor().y, before.y);
}

TEST_F(BodyTest, RecreationKeepsVelocitiesExceptFrozenComponents)
{
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 5, 0), &go);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetConstraints(Rigidbody::kFreezePositionY);
    // Deactivating takes the body out of the scene. The velocity (1, 2, 3) then reads (1, 0, 3): x
    // and z are carried over and the frozen y is dropped.
    go->Deactivate();
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(body->GetVelocity().x, 1.0f);
    EXPECT_EQ(body->GetVelocity().y, 0.0f);
    EXPECT_EQ(body->GetVelocity().z, 3.0f);
}

TEST_F(BodyTest, InterpolationRecordOnlyWhileInterpolatingInTheScene)
{
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 5, 0), &go);
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
    body->SetInterpolation(1);
    EXPECT_NE(body->GetInterpolationRecord(), nullptr);
    EXPECT_EQ(manager->GetInterpolatedCount(), 1u);
    go->Deactivate();
    // Leaving the scene drops the record and the manager's count together, although the
    // interpolation mode was not changed by the test.
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
    EXPECT_EQ(manager->GetInterpolatedCount(), 0u);
}

TEST_F(BodyTest, DepthBuckets)
{
    KeptLog log;
    Rigidbody* body = Crate(Vector3f(0, 5, 0));
    // 62 is the deepest level placed without a warning. At 63 the body still gets a bucket, but
    // the warning is logged once.
    manager->SetBodyDepth(*body, 62);
    EXPECT_EQ(manager->GetBodyBucket(*body), 62);
    EXPECT_EQ(log.entries.size(), 0u);
    manager->SetBodyDepth(*body, 63);
    EXPECT_EQ(manager->GetBodyBucket(*body), 63);
    EXPECT_EQ(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
}

// The time source is given plain functions, which carry no state, so the time a test wants to set
// lives in a global.
double g_Now = 0.0;
double NowClock()
{
    return g_Now;
}
double FixedClock()
{
    return 1.0;
}

TEST_F(BodyTest, InterpolationDrawsBetweenTheLastTwoPoses)
{
    PhysicsTimeSource time;
    time.currentTime = &NowClock;
    time.fixedTime = &FixedClock;
    manager->SetTimeSource(time);
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0, 0), &go);
    body->SetInterpolation(1);
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(0, -20, 0)); // (0, -0.4, 0) after one 0.02 s step
    ASSERT_TRUE(Step());                    // the step started at fixed time 1.00
    EXPECT_NEAR(body->GetPose().p.y, -0.4f, 1e-5f);
    struct Case
    {
        // The fraction between the poses is (now - 1.00) / 0.02, held to 0..1. At 1.005 it is
        // 0.25, so y = 0.25 * -0.4 = -0.1; 0.9 is held at the old pose and 2.0 at the new one.
        double now;
        float y;
    } cases[] = {{1.005, -0.1f}, {0.9, 0.0f}, {2.0, -0.4f}};
    for (const Case& c : cases)
    {
        g_Now = c.now;
        manager->InterpolateBodies();
        // The drawn position goes to the transform, so the check reads that and not the body's
        // pose.
        EXPECT_NEAR(go->GetTransformPtr()->GetPosition().y, c.y, 1e-5f) << c.now;
    }
    // Extrapolation: current pose plus velocity times the time elapsed; no spin keeps the rotation.
    body->SetInterpolation(2);
    body->SetVelocity(Vector3f(2, 0, 0));
    g_Now = 1.005;
    manager->InterpolateBodies();
    // 0.005 s after the fixed time at 2 units per second: 2 * 0.005 = 0.01, starting from x = 0.
    EXPECT_NEAR(go->GetTransformPtr()->GetPosition().x, 0.01f, 1e-5f);
    EXPECT_NEAR(go->GetTransformPtr()->GetRotation().w, 1.0f, 1e-6f);
    manager->SetTimeSource(PhysicsTimeSource());
}

TEST_F(BodyTest, AutoSyncOffQueriesSeeTheOldPoseUntilTheNextSync)
{
    GameObject* box = MakeObject("Box", Vector3f(0, 0, 5));
    AddBox(*box, Vector3f(1, 1, 1));
    // With the automatic sync off, a transform move stays pending until SyncTransforms is called.
    manager->m_AutoSyncTransforms = false;
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0, 0), &go);
    go->GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    EXPECT_EQ(body->GetPosition().x, 0.0f);
    manager->SyncTransforms();
    EXPECT_EQ(body->GetPosition().x, 10.0f);
    manager->m_AutoSyncTransforms = true;
}

// A move marked by hand for the physics' teleport kind reaches a dynamic body
// without teleporting it; a plain move teleports it.
TEST_F(BodyTest, AMoveMarkedForTeleportKindIsPushedWithoutTeleporting)
{
    manager->m_AutoSyncTransforms = false;
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0, 0), &go);
    Transform* t = go->GetTransformPtr();
    t->SetPosition(Vector3f(4, 0, 0));
    const TransformAccess access = t->GetTransformAccess();
    // Marks are made per hierarchy node, hence the hierarchy and index from the transform's
    // access. The mark has to come after SetPosition and before the sync that consumes it.
    GetTransformChangeDispatch().MarkNode(*access.hierarchy, access.index, kInterestPhysics);
    manager->SyncTransforms();
    // The transform is at x = 4, but the dynamic body's pose is still 0 after the sync. The
    // unmarked move to 6 that follows is a teleport and shows up at once.
    EXPECT_EQ(body->GetPosition().x, 0.0f);
    t->SetPosition(Vector3f(6, 0, 0));
    manager->SyncTransforms();
    EXPECT_EQ(body->GetPosition().x, 6.0f);
    manager->m_AutoSyncTransforms = true;
}

// A kinematic body's new rotation target starts from the synchronised pose:
// a transform move still waiting to be pushed is taken in first, so the next
// step does not replace the script's rotation by the transform's.
TEST_F(BodyTest, AKinematicRotationTargetTakesInAPendingTransformMoveFirst)
{
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0, 0), &go);
    body->SetIsKinematic(true);
    Crate(Vector3f(0, 10, 0)); // a dynamic body, so the step runs
    ASSERT_TRUE(Step());
    // This move is left pending on purpose; SetRotation has to take it in. If it were pushed
    // later, the step would bring back the transform's old rotation.
    go->GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5).
    const float h = std::sqrt(0.5f);
    const Quaternionf quarter(0, h, 0, h); // 90 degrees about y
    body->SetRotation(quarter);
    ASSERT_TRUE(Step());
    const physkit::Pose pose = body->GetPose();
    EXPECT_NEAR(pose.p.x, 5.0f, 1e-4f);
    // Compared without the sign because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(pose.q.y), h, 1e-4f);
    EXPECT_NEAR(std::fabs(pose.q.w), h, 1e-4f);
}

TEST_F(BodyTest, CollisionMessagesWithSidesAndRelativeVelocity)
{
    GameObject* ground = MakeGround();
    MessageLog* groundLog = AddLog(*ground);
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0.51f, 0), &go);
    MessageLog* log = AddLog(*go);
    body->SetVelocity(Vector3f(0, -1, 0));
    // The loop stops at the first message, so the velocity read below is the one right after the
    // step that reported the contact.
    for (int i = 0; i < 10 && log->received.empty(); ++i)
        ASSERT_TRUE(Step());
    ASSERT_FALSE(log->received.empty());
    EXPECT_EQ(log->received[0].message, "OnCollisionEnter");
    EXPECT_EQ(groundLog->received[0].message, "OnCollisionEnter");
    // Each side sees the other's velocity minus its own, and normals pointing away from the other.
    // The ground is static: the crate sees minus its own velocity after the step.
    EXPECT_NEAR(log->received[0].relativeVelocity.y, -body->GetVelocity().y, 1e-5f);
    EXPECT_NEAR(log->received[0].relativeVelocity.y, -groundLog->received[0].relativeVelocity.y, 1e-5f);
    ASSERT_GT(log->received[0].points, 0u);
    EXPECT_NEAR(log->received[0].normal.y, -groundLog->received[0].normal.y, 1e-5f);
    // The argument names the other side's body if it has one, otherwise its collider: the crate
    // gets the ground's collider, the ground gets the crate's body.
    EXPECT_EQ(log->received[0].argument, ground->QueryComponent<PhysicsTestCollider>()->GetInstanceID());
    EXPECT_EQ(groundLog->received[0].argument, body->GetInstanceID());
}

TEST_F(BodyTest, TriggerMessagesReachTheObjectsOfBothSides)
{
    // A body on a parent with its trigger collider on a child; a plain collider passes through.
    GameObject* parent = MakeObject("Parent", Vector3f(0, 0, 0));
    Rigidbody* body = AddBody(*parent);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    GameObject* child = MakeObject("Child", Vector3f(0, 0, 0));
    // The child is parented before it gets its collider, so the trigger is created beneath the
    // parent's body.
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    PhysicsTestCollider* trigger = AddBox(*child, Vector3f(2, 2, 2), true);
    MessageLog* parentLog = AddLog(*parent);
    MessageLog* childLog = AddLog(*child);
    GameObject* visitor = MakeObject("Visitor", Vector3f(0, 0, 0));
    Rigidbody* visitorBody = AddBody(*visitor);
    visitorBody->SetUseGravity(false);
    AddSphere(*visitor, 0.25f);
    MessageLog* visitorLog = AddLog(*visitor);
    ASSERT_TRUE(Step());
    // The stay map is walked after the enter events: the first stay comes in the same step.
    const std::vector<std::string> first{"OnTriggerEnter", "OnTriggerStay"};
    // One touching pair reaches three objects: the trigger's own, the one with the body it belongs
    // to, and the visitor.
    EXPECT_EQ(childLog->Names(), first);
    EXPECT_EQ(parentLog->Names(), first);
    EXPECT_EQ(visitorLog->Names(), first);
    // For triggers the argument is the collider even though the trigger belongs to a body, unlike
    // the collision messages, which name the body.
    EXPECT_EQ(visitorLog->received[0].argument, trigger->GetInstanceID());
    // The logs handle "OnTriggerStay": the pair is in the stay map and stays are sent.
    EXPECT_EQ(manager->GetStayPairCount(), 1u);
    ASSERT_TRUE(Step());
    EXPECT_EQ(visitorLog->Names().back(), "OnTriggerStay");
    // Disabling the touching trigger gives an exit with the stored colliders.
    trigger->SetEnabled(false);
    // The exit is sent by the next step, not by SetEnabled, so it depends on the colliders
    // remembered for the pair.
    ASSERT_TRUE(Step());
    EXPECT_EQ(visitorLog->Names().back(), "OnTriggerExit");
    EXPECT_EQ(visitorLog->received.back().argument, trigger->GetInstanceID());
    EXPECT_EQ(childLog->Names().back(), "OnTriggerExit");
    EXPECT_EQ(manager->GetStayPairCount(), 0u);
}

TEST_F(BodyTest, LayersWhoseMatrixBitIsClearNeverTouch)
{
    GameObject* ground = MakeGround();
    ground->SetLayer(3);
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 0.6f, 0), &go);
    go->SetLayer(4);
    MessageLog* log = AddLog(*go);
    manager->SetLayerCollision(3, 4, false);
    // 30 steps are 0.6 s, a fall of about 1.8 units from y = 0.6, which ends near -1.2. A crate
    // held up by the ground would stay above zero.
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_LT(body->GetPosition().y, -1.0f);
    EXPECT_TRUE(log->received.empty());
    manager->SetLayerCollision(3, 4, true);
}

class Gather : public ColliderCollector
{
public:
    // Keeps the pointers in the order they are reported and owns none of them.
    void Collect(Collider* c) override { found.push_back(c); }
    std::vector<Collider*> found;
};

TEST_F(BodyTest, QueriesApplyLayersTriggersAndDetectCollisions)
{
    GameObject* wall = MakeObject("Wall", Vector3f(0, 0, 5));
    PhysicsTestCollider* wallCollider = AddBox(*wall, Vector3f(1, 1, 1));
    wall->SetLayer(5);
    GameObject* zone = MakeObject("Zone", Vector3f(0, 0, 2));
    PhysicsTestCollider* zoneCollider = AddBox(*zone, Vector3f(1, 1, 1), true);
    const PhysicsRay ray{Vector3f(0, 0, -5), Vector3f(0, 0, 1)};
    RaycastHit hit;
    // Layer 5 only with bit 5.
    EXPECT_FALSE(manager->Raycast(ray, ~(1 << 5) & ~1, 2, hit, 100.0f));
    // The wall's near face is at z = 4.5 and the ray starts at -5, hence the distance 9.5. The
    // trigger zone in between is left out by the layer mask.
    ASSERT_TRUE(manager->Raycast(ray, 1 << 5, 0, hit, 100.0f));
    EXPECT_EQ(hit.collider, wallCollider);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
    EXPECT_EQ(hit.faceIndex, -1);
    // Trigger interaction against both settings.
    struct Case
    {
        // 0 follows the manager's setting, 1 ignores triggers and 2 hits them, whatever the
        // setting. When the zone is passed over, the wall behind it answers, so the ray hits
        // something in each case.
        int32_t interaction;
        bool setting;
        bool hitsZone;
    } cases[] = {{0, true, true},   {0, false, false}, {1, true, false},
                 {1, false, false}, {2, true, true},   {2, false, true}};
    for (const Case& c : cases)
    {
        manager->m_QueriesHitTriggers = c.setting;
        RaycastHit h;
        ASSERT_TRUE(manager->Raycast(ray, -1, c.interaction, h, 100.0f));
        EXPECT_EQ(h.collider == zoneCollider, c.hitsZone) << c.interaction << " " << c.setting;
    }
    manager->m_QueriesHitTriggers = true;
    // +infinity behaves as the largest float.
    EXPECT_TRUE(manager->RaycastTest(ray, -1, 0, INFINITY));
    // A miss leaves the out record untouched.
    RaycastHit untouched;
    // A marker value: the miss must leave it in place, so callers can keep an earlier result in
    // the same record.
    untouched.distance = 42.0f;
    EXPECT_FALSE(manager->Raycast(PhysicsRay{Vector3f(0, 10, 0), Vector3f(0, 1, 0)}, -1, 0, untouched, 100.0f));
    EXPECT_EQ(untouched.distance, 42.0f);
    // Detect-collisions off hides a body from rays but not from the box overlap.
    GameObject* go = nullptr;
    // This crate stands in front of the zone and the wall, so it would be the first hit if rays
    // could see it.
    Rigidbody* body = Crate(Vector3f(0, 0, -2), &go);
    body->SetUseGravity(false);
    body->SetDetectCollisions(false);
    RaycastHit first;
    ASSERT_TRUE(manager->Raycast(ray, -1, 0, first, 100.0f));
    EXPECT_NE(first.collider, go->QueryComponent<PhysicsTestCollider>());
    Gather collect;
    manager->OverlapBox(Vector3f(0, 0, -2), Vector3f(0.1f, 0.1f, 0.1f), Quaternionf(), -1, 0, collect);
    ASSERT_EQ(collect.found.size(), 1u);
    EXPECT_EQ(collect.found[0], go->QueryComponent<PhysicsTestCollider>());
    // Through the interface other modules use.
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    RaycastHit viaInterface;
    ASSERT_TRUE(raycast->Raycast(RaycastRay{Vector3f(0, 0, -5), Vector3f(0, 0, 1)}, 1 << 5, 0, viaInterface, 100.0f));
    EXPECT_EQ(raycast->GetHitOwner(viaInterface), wall);
    // An empty hit has no collider, so its owner is null.
    EXPECT_EQ(raycast->GetHitOwner(RaycastHit()), nullptr);
}

TEST_F(BodyTest, RaycastAllReturnsEveryHitInKitOrder)
{
    for (int i = 0; i < 300; ++i)
    {
        GameObject* go = MakeObject("Post", Vector3f(0, 0, float(i)));
        AddSphere(*go, 0.25f);
    }
    const std::vector<RaycastHit>& hits =
        manager->RaycastAll(PhysicsRay{Vector3f(0, 0, -1), Vector3f(0, 0, 1)}, -1, 0, 1000.0f);
    // The posts stand 1 apart with radius 0.25, so each gives a separate hit. The last one is met
    // at a distance of 299.75, well within 1000.
    EXPECT_EQ(hits.size(), 300u);
}

TEST_F(BodyTest, ARayStartingInsideABoxDoesNotHitIt)
{
    GameObject* a = MakeObject("A", Vector3f(0, 0, 0));
    AddBox(*a, Vector3f(2, 2, 2));
    GameObject* b = MakeObject("B", Vector3f(0, 0, 5));
    PhysicsTestCollider* far = AddBox(*b, Vector3f(1, 1, 1));
    RaycastHit hit;
    // The ray starts at the centre of A and leaves through its far side, which does not count as a
    // hit, so B is the first.
    ASSERT_TRUE(manager->Raycast(PhysicsRay{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, -1, 0, hit, 100.0f));
    EXPECT_EQ(hit.collider, far);
}

TEST_F(BodyTest, BadInputIsRefusedWithoutSpreading)
{
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 5, 0), &go);
    body->SetVelocity(Vector3f(NAN, 0, 0));
    body->SetPosition(Vector3f(INFINITY, 0, 0));
    body->AddForce(Vector3f(NAN, 1, 0), 0);
    go->GetTransformPtr()->SetPosition(Vector3f(NAN, 0, 0));
    // A single non-finite value that got into the simulation would spread to whatever it is
    // computed with, so the step runs after all four bad inputs and the pose and velocity have to
    // stay finite.
    ASSERT_TRUE(Step());
    EXPECT_TRUE(std::isfinite(body->GetPose().p.x));
    EXPECT_TRUE(std::isfinite(body->GetVelocity().x));
    // Box sizes of zero and negative scales are clamped or forced positive, with the warning at the next step.
    bool negative = false;
    // 2 * -1 / 2 gives -1, which is made positive; the flag reports the sign so that the caller
    // can warn.
    Vector3f half = BoxHalfExtents(Vector3f(2, 2, 2), Vector3f(-1, 1, 1), Vector3f(1, 1, 1), negative);
    EXPECT_TRUE(negative);
    EXPECT_EQ(half.x, 1.0f);
    half = BoxHalfExtents(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(1, 1, 1), negative);
    EXPECT_EQ(half.y, 1.1920929e-7f);
    // The log starts here, so the count covers just the mirrored box.
    KeptLog log;
    GameObject* mirrored = MakeObject("Mirrored", Vector3f(5, 0, 0));
    mirrored->GetTransformPtr()->SetLocalScale(Vector3f(-1, 1, 1));
    AddBox(*mirrored, Vector3f(2, 2, 2));
    ASSERT_TRUE(Step());
    EXPECT_EQ(log.Count("BoxColliders does not support negative scale or size."), 1u);
}

TEST_F(BodyTest, CapsuleAndSphereSizeRules)
{
    float r = 0, h = 0;
    // Height 1 less two radii of 0.5 leaves 0 between the caps, which is raised to 1e-5.
    CapsuleGlobalSize(0.5f, 1.0f, 1, Vector3f(1, 1, 1), Vector3f(1, 1, 1), r, h);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(h, 1e-5f);
    CapsuleGlobalSize(0.5f, 4.0f, 0, Vector3f(2, 3, 1), Vector3f(1, 1, 1), r, h);
    EXPECT_EQ(r, 1.5f); // 0.5 * max(|3|, |1|)
    EXPECT_EQ(h, 5.0f); // |4 * 2| - 2 * 1.5
    // The axis with the largest absolute scale decides: 2 * 0.5 * |-3| = 3.
    EXPECT_EQ(SphereWorldDiameter(0.5f, Vector3f(1, -3, 2)), 3.0f);
}
} // namespace
} // namespace physicstest

namespace physicstest
{
namespace
{
TEST_F(BodyTest, BuiltInRootMotionMovesTheBody)
{
    // Kinematic: moved by the delta and turned to the rotation.
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(1, 0, 0), &go);
    body->SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0, 0, 2);
    // The message carries a pointer to the record, so the handler's mark in motion.handled is
    // visible here after the call.
    MessageData data(&kTypeRecordRootMotionData, &motion);
    go->SendNativeMessage(kAnimatorMoveBuiltin, data);
    EXPECT_EQ(motion.handled, 1);
    EXPECT_EQ(body->GetPose().p.z, 2.0f);
    // A record already applied is left alone.
    go->SendNativeMessage(kAnimatorMoveBuiltin, data);
    // A second application would have given z = 4.
    EXPECT_EQ(body->GetPose().p.z, 2.0f);
    // Dynamic: the delta over the frame time becomes the velocity; gravity weight 1 keeps the fall.
    PhysicsTimeSource time;
    // 50 is the inverse of a 0.02 s frame: the delta 0.02 * 50 gives the velocity 1.
    time.inverseFrameTime = [] { return 50.0f; };
    manager->SetTimeSource(time);
    GameObject* other = nullptr;
    Rigidbody* walker = Crate(Vector3f(5, 0, 0), &other);
    walker->SetVelocity(Vector3f(0, -3, 0));
    RootMotionData walk;
    walk.deltaPosition = Vector3f(0.02f, 0, 0);
    walk.gravityWeight = 1.0f;
    MessageData walkData(nullptr, &walk);
    other->SendNativeMessage(kAnimatorMoveBuiltin, walkData);
    EXPECT_NEAR(walker->GetVelocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(walker->GetVelocity().y, -3.0f, 1e-5f);
    manager->SetTimeSource(PhysicsTimeSource());
}
} // namespace
} // namespace physicstest

namespace physicstest
{
namespace
{
TEST_F(BodyTest, ModuleInterfaceReachesBodiesAndColliders)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetGravity().y, -9.81f);
    GameObject* go = nullptr;
    Rigidbody* body = Crate(Vector3f(0, 5, 0), &go);
    go->GetTransformPtr()->SetLocalScale(Vector3f(2, 1, 1));
    // The state is read, changed in one field and written back whole, so the other fields keep
    // their values.
    RigidbodyState state = physics->GetBodyState(*body);
    EXPECT_EQ(state.position.y, 5.0f);
    state.velocity = Vector3f(1, 0, 0);
    physics->SetBodyState(*body, state);
    EXPECT_EQ(physics->GetBodyVelocity(*body).x, 1.0f);
    EXPECT_FALSE(physics->IsBodyKinematic(*body));
    ColliderShapeDescription shape;
    ASSERT_TRUE(physics->GetColliderShape(go->QueryComponent<PhysicsTestCollider>(), shape));
    EXPECT_EQ(shape.kind, 1);
    // The size is in world units: the unit box times the scale of 2 along x.
    EXPECT_EQ(shape.size.x, 2.0f);
    // A body is a component but not a collider, so the query fails instead of describing a shape.
    EXPECT_FALSE(physics->GetColliderShape(body, shape));
    // Children's colliders; disabled ones left out unless asked for.
    GameObject* child = MakeObject("Child", Vector3f(0, 5, 0));
    child->GetTransformPtr()->SetParent(go->GetTransformPtr());
    PhysicsTestCollider* off = AddSphere(*child, 0.25f);
    off->SetEnabled(false);
    std::vector<Collider*> found;
    physics->GetCollidersInChildren(*go, false, false, found);
    EXPECT_EQ(found.size(), 1u);
    physics->GetCollidersInChildren(*go, false, true, found);
    // The same vector is passed twice, and 2 rather than 1 + 2 = 3 shows that the call replaces
    // its contents.
    EXPECT_EQ(found.size(), 2u);
    physics->SetAutoSyncTransforms(false);
    EXPECT_FALSE(physics->GetAutoSyncTransforms());
    physics->SetAutoSyncTransforms(true);
}
} // namespace
} // namespace physicstest

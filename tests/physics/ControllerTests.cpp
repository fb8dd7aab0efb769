// Character controllers through the module: the hit records a move delivers
// as "OnControllerColliderHit", the filters (layer matrix, triggers, ignored
// colliders, controllers against controllers), the records kept only for
// objects that receive the message, and the controller manager following
// the scene. Expected values are worked by hand.
#include <gtest/gtest.h>

#include "engine/objects/transform/Transform.h"
#include "engine/physics/ControllerCallbacks.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestController.h"

namespace
{
using physicstest::MessageLog;

class ControllerTest : public physicstest::SceneFixture
{
protected:
    // A capsule of radius 0.5 and cylinder height 1 (2 tall) with a skin of 0.1, on `layer`.
    PhysicsTestController* AddController(const char* name, const Vector3f& at, int layer = 0)
    {
        GameObject* go = MakeObject(name, at);
        go->SetLayer(layer);
        auto* c = static_cast<PhysicsTestController*>(
            AddComponent(*go, &PhysicsTestController::s_TypeRecord, nullptr, nullptr));
        EXPECT_TRUE(c->MakeCapsule(0.5f, 1.0f));
        return c;
    }
    std::vector<physicstest::Received> Hits(const MessageLog& log)
    {
        std::vector<physicstest::Received> hits;
        for (const physicstest::Received& r : log.received)
            if (r.message == "OnControllerColliderHit")
                hits.push_back(r);
        return hits;
    }
};

void ExpectNear(const Vector3f& v, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}

TEST_F(ControllerTest, MovesDeliverTheirHitsToTheControllersObject)
{
    GameObject* ground = MakeGround();
    // A crate 2 x 1 x 2 whose top is y = 1, around x = 5; a ball of radius 0.5 at (-5, 0.5, 3).
    GameObject* crate = MakeObject("Crate", Vector3f(5, 0.5f, 0));
    AddBox(*crate, Vector3f(2, 1, 2));
    GameObject* ball = MakeObject("Ball", Vector3f(-5, 0.5f, 3));
    AddSphere(*ball, 0.5f);
    struct Case
    {
        const char* name;
        Vector3f start, motion;
        GameObject* met;
        Vector3f point, normal, direction;
        float length;
        uint32_t flags;
        Vector3f end;
    } cases[] = {
        // Bottom 1.1 above the ground: stops a skin short, at 1.1.
        {"falls to the ground",
         {0, 2.1f, 0},
         {0, -2, 0},
         ground,
         {0, 0, 0},
         {0, 1, 0},
         {0, -1, 0},
         2.0f,
         physkit::kControllerCollisionDown,
         {0, 1.1f, 0}},
        // Bottom 2.1 above the ground, 1.1 above the crate's top.
        {"lands on the crate",
         {5, 3.1f, 0},
         {0, -3, 0},
         crate,
         {5, 1, 0},
         {0, 1, 0},
         {0, -1, 0},
         3.0f,
         physkit::kControllerCollisionDown,
         {5, 2.1f, 0}},
        // The bottom sphere (centre y 0.6) meets the ball when the centres are 1 apart: z 3 - sqrt 0.99 =
        // 2.00501, at the midpoint (-5, 0.55, 2.50251), normal (0, 0.1, -0.99499). The capsule stops at z
        // 1.90501; the 0.29499 left loses its part into the ball, leaving (0, 0.02935, 0.00295), which
        // passes clear of it.
        {"walks into the ball",
         {-5, 1.1f, 0},
         {0, 0, 2.2f},
         ball,
         {-5, 0.55f, 2.502506f},
         {0, 0.1f, -0.994987f},
         {0, 0, 1},
         2.2f,
         physkit::kControllerCollisionSides,
         {-5, 1.129351f, 1.907963f}},
    };
    for (const Case& c : cases)
    {
        PhysicsTestController* controller = AddController("Walker", c.start);
        MessageLog* log = AddLog(controller->GetGameObject());
        EXPECT_EQ(controller->Move(c.motion), c.flags) << c.name;
        ExpectNear(controller->GetGameObject().GetTransformPtr()->GetPosition(), c.end, 4e-3f, c.name);
        // Sent during the move, and the records emptied.
        EXPECT_TRUE(GetControllerHitReport().GetHits().empty()) << c.name;
        const auto hits = Hits(*log);
        ASSERT_EQ(hits.size(), 1u) << c.name;
        const ControllerHitRecord& hit = hits[0].hit;
        EXPECT_EQ(hit.controller, controller) << c.name;
        EXPECT_EQ(hits[0].argument, c.met->QueryComponent<PhysicsTestCollider>()->GetInstanceID()) << c.name;
        ExpectNear(hit.point, c.point, 4e-3f, c.name);
        ExpectNear(hit.normal, c.normal, 2e-3f, c.name);
        ExpectNear(hit.moveDirection, c.direction, 1e-5f, c.name);
        EXPECT_NEAR(hit.moveLength, c.length, 1e-5f) << c.name;
        Destroy(&controller->GetGameObject());
    }
}

TEST_F(ControllerTest, MovesPassThroughMaskedLayersTriggersAndIgnoringColliders)
{
    MakeGround();
    enum Blocker
    {
        kMaskedLayer,
        kTrigger,
        kIgnoring,
        kPlain
    };
    struct Case
    {
        const char* name;
        Blocker blocker;
        bool landsOnIt;
    } cases[] = {
        {"a layer the controller's layer does not collide with", kMaskedLayer, false},
        {"a trigger", kTrigger, false},
        {"a collider ignoring the controller", kIgnoring, false},
        {"a plain collider", kPlain, true},
    };
    manager->SetLayerCollision(0, 8, false);
    for (const Case& c : cases)
    {
        // A slab 2 x 0.2 x 2 whose top is y = 1 under a capsule whose bottom is at 2.
        GameObject* slab = MakeObject("Slab", Vector3f(0, 0.9f, 0));
        if (c.blocker == kMaskedLayer)
            slab->SetLayer(8);
        PhysicsTestCollider* collider = AddBox(*slab, Vector3f(2, 0.2f, 2), c.blocker == kTrigger);
        PhysicsTestController* controller = AddController("Walker", Vector3f(0, 3, 0));
        if (c.blocker == kIgnoring)
        {
            // A pair ignores each other from both sides.
            collider->IgnoreCollision(*controller, true);
            controller->IgnoreCollision(*collider, true);
        }
        MessageLog* log = AddLog(controller->GetGameObject());
        controller->Move(Vector3f(0, -3, 0));
        // On the slab the centre ends at 2.1; through it, on the ground, at 1.1.
        const float endY = controller->GetGameObject().GetTransformPtr()->GetPosition().y;
        EXPECT_NEAR(endY, c.landsOnIt ? 2.1f : 1.1f, 4e-3f) << c.name;
        const auto hits = Hits(*log);
        ASSERT_EQ(hits.size(), 1u) << c.name;
        EXPECT_EQ(hits[0].hit.hitObject == collider, c.landsOnIt) << c.name;
        Destroy(&controller->GetGameObject());
        Destroy(slab);
    }
}

TEST_F(ControllerTest, ControllersBlockEachOtherByTheLayerMatrixAndIgnoreLists)
{
    struct Case
    {
        const char* name;
        bool layersCollide;
        bool ignored;
        bool blocks;
    } cases[] = {
        {"layers that collide", true, false, true},
        {"layers whose matrix bit is clear", false, false, false},
        {"controllers ignoring each other", true, true, false},
    };
    for (const Case& c : cases)
    {
        manager->SetLayerCollision(9, 10, c.layersCollide);
        // Side by side, 3 apart: the mover's side reaches the other's after 2 of travel and stops at 1.9.
        PhysicsTestController* mover = AddController("Mover", Vector3f(0, 1.1f, 0), 9);
        PhysicsTestController* other = AddController("Other", Vector3f(3, 1.1f, 0), 10);
        if (c.ignored)
            mover->IgnoreCollision(*other, true);
        MessageLog* log = AddLog(mover->GetGameObject());
        mover->Move(Vector3f(5, 0, 0));
        EXPECT_NEAR(mover->GetGameObject().GetTransformPtr()->GetPosition().x, c.blocks ? 1.9f : 5.0f, 4e-3f) << c.name;
        const auto hits = Hits(*log);
        ASSERT_EQ(hits.size(), c.blocks ? 1u : 0u) << c.name;
        if (c.blocks)
        {
            EXPECT_EQ(hits[0].hit.hitObject, other) << c.name;
            EXPECT_EQ(hits[0].hit.controller, mover) << c.name;
            ExpectNear(hits[0].hit.normal, Vector3f(-1, 0, 0), 2e-3f, c.name);
        }
        Destroy(&mover->GetGameObject());
        Destroy(&other->GetGameObject());
    }
}

TEST_F(ControllerTest, HitsAreRecordedOnlyForObjectsThatReceiveTheMessage)
{
    MakeGround();
    PhysicsTestController* deaf = AddController("Deaf", Vector3f(0, 2.1f, 0));
    PhysicsTestController* listening = AddController("Listening", Vector3f(5, 2.1f, 0));
    AddLog(listening->GetGameObject());
    // Straight through the kit: the hit report keeps what the move met until someone sends it.
    physkit::ControllerFilters filters;
    deaf->GetController()->move(physkit::Vec3(0, -2, 0), 0.001f, 0.02f, filters);
    EXPECT_TRUE(GetControllerHitReport().GetHits().empty());
    listening->GetController()->move(physkit::Vec3(0, -2, 0), 0.001f, 0.02f, filters);
    ASSERT_EQ(GetControllerHitReport().GetHits().size(), 1u);
    EXPECT_EQ(GetControllerHitReport().GetHits()[0].controller, listening);
    SendControllerHits();
    EXPECT_TRUE(GetControllerHitReport().GetHits().empty());
    EXPECT_EQ(Hits(*listening->GetGameObject().QueryComponent<MessageLog>()).size(), 1u);
}

TEST_F(ControllerTest, TheControllerManagerFollowsTheScene)
{
    PhysicsGlobals& g = GetPhysicsGlobals();
    ASSERT_NE(g.controllers, nullptr);
    EXPECT_EQ(&g.controllers->getScene(), g.scene);
    // A controller's actor keeps the scene, and the manager with it.
    PhysicsTestController* controller = AddController("Walker", Vector3f(0, 2.1f, 0));
    manager->RecreateSceneIfEmpty();
    EXPECT_EQ(g.controllers->getNbControllers(), 1u);
    Destroy(&controller->GetGameObject());
    EXPECT_EQ(g.controllers->getNbControllers(), 0u);
    // Emptied, the scene is rebuilt with a manager of its own: controllers made now live in the new scene
    // and meet what is in it.
    manager->RecreateSceneIfEmpty();
    ASSERT_NE(g.controllers, nullptr);
    EXPECT_EQ(&g.controllers->getScene(), g.scene);
    MakeGround();
    controller = AddController("Walker", Vector3f(0, 2.1f, 0));
    EXPECT_EQ(g.controllers->getNbControllers(), 1u);
    EXPECT_EQ(controller->GetController()->getActor()->getScene(), g.scene);
    MessageLog* log = AddLog(controller->GetGameObject());
    controller->Move(Vector3f(0, -2, 0));
    EXPECT_EQ(Hits(*log).size(), 1u);
}
} // namespace

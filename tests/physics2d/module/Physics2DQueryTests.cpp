// Ray casts, point overlaps and camera rays against colliders on game objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Queries2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace
{
// Places boxes without a rigid body in the scene and builds the filters the queries share. Box
// positions are three-dimensional: x and y place the shape, while z is the depth that filters,
// point overlaps and camera rays go by.
class Physics2DQueries : public physics2dtest::SceneFixture
{
protected:
    // Gives a 1 x 1 box centred on the position, so its left face is at x - 0.5.
    BoxCollider2D* Box(const char* name, Vector3f at, int layer = 0, bool trigger = false)
    {
        GameObject* go = MakeObject(name, at, false, true);
        go->SetLayer(layer);
        BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
        if (trigger)
            box->SetIsTrigger(true);
        return box;
    }
    // Lets every layer and depth through. A case narrows it by setting a filter's flag together
    // with its bounds, since bounds without the flag have no effect.
    ContactFilter2D AllLayers(bool triggers = true)
    {
        ContactFilter2D f;
        f.includeTriggers = triggers;
        f.normalAngleMax = 359.9999f;
        return f;
    }
};

TEST_F(Physics2DQueries, RayCastOrdersHitsAndAppliesTheRules)
{
    BoxCollider2D* near = Box("Near", {2, 0, 0});
    BoxCollider2D* far = Box("Far", {5, 0, 0}, 3);
    BoxCollider2D* trigger = Box("Zone", {8, 0, 0}, 0, true);
    RaycastHit2D hits[4];
    // The left faces are at 1.5, 4.5 and 7.5, all within the distance of 10, and the hits come
    // back nearest first.
    int n = Raycast2D({0, 0}, {1, 0}, 10.0f, AllLayers(), nullptr, false, hits, 4);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(hits[0].m_Collider, near);
    EXPECT_EQ(hits[1].m_Collider, far);
    EXPECT_EQ(hits[2].m_Collider, trigger);
    // An unrounded box is cast against its vertices; the skin plays no part.
    EXPECT_NEAR(hits[0].m_HitPoint.x, 1.5f, 1e-5f);
    // The fraction is of the cast's length: 1.5 / 10 = 0.15.
    EXPECT_NEAR(hits[0].m_HitFraction, 0.15f, 1e-6f);
    EXPECT_NEAR(hits[0].m_HitDistance, 1.5f, 1e-5f);
    EXPECT_NEAR(hits[0].m_HitNormal.x, -1.0f, 1e-5f);

    // Each case repeats the ray above, which meets three boxes unfiltered; the expected number is
    // what the filter leaves of them.
    struct Case
    {
        const char* name;
        ContactFilter2D filter;
        int expected;
    } cases[] = {
        {"no triggers", AllLayers(false), 2},
        {"layer 3 only",
         [&]
         {
             ContactFilter2D f = AllLayers();
             f.filterLayers = true;
             f.layerBits = 1 << 3;
             return f;
         }(),
         1},
        {"layer 0 only",
         [&]
         {
             ContactFilter2D f = AllLayers();
             f.filterLayers = true;
             // Two remain because the trigger is on layer 0 as well as the near box.
             f.layerBits = 1 << 0;
             return f;
         }(),
         2},
        {"depth range excludes all at z = 0",
         [&]
         {
             ContactFilter2D f = AllLayers();
             f.filterDepth = true;
             f.depthMin = 1.0f;
             f.depthMax = INFINITY;
             return f;
         }(),
         0},
        {"normal angle 170..190 keeps left faces",
         [&]
         {
             ContactFilter2D f = AllLayers();
             f.filterNormalAngle = true;
             // The bounds are given in reverse on purpose. The left faces' normals point at 180
             // degrees, so all three hits survive only if the bounds are put in order; read as a
             // range wrapping through 0, they would exclude 180.
             f.normalAngleMin = 190.0f;
             f.normalAngleMax = 170.0f;
             return f;
         }(),
         3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raycast2D({0, 0}, {1, 0}, 10.0f, c.filter, nullptr, false, hits, 4), c.expected) << c.name;

    // The project setting overrules the filter: includeTriggers is true below and the trigger is
    // still left out.
    settings->m_QueriesHitTriggers = false;
    EXPECT_EQ(Raycast2D({0, 0}, {1, 0}, 10.0f, AllLayers(true), nullptr, false, hits, 4), 2);
    // The collider passed here is ignored, so with triggers off as well only the far box is left.
    EXPECT_EQ(Raycast2D({0, 0}, {1, 0}, 10.0f, AllLayers(true), near, false, hits, 4), 1);
    // The count is limited by the room in the array, so a capacity of 0 gives 0 hits.
    EXPECT_EQ(Raycast2D({0, 0}, {1, 0}, 10.0f, AllLayers(true), nullptr, false, hits, 0), 0);
}

TEST_F(Physics2DQueries, StartInsideAndInfiniteDistance)
{
    BoxCollider2D* box = Box("Box", {0, 0, 0});
    BoxCollider2D* beyond = Box("Beyond", {50, 0, 0});
    RaycastHit2D hits[3];
    // The start lies inside the first box, which spans -0.5 to 0.5. That box is reported at
    // fraction and distance 0, with the reversed ray direction as its normal.
    int n = Raycast2D({0.1f, 0}, {1, 0}, INFINITY, AllLayers(), nullptr, false, hits, 3);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(hits[0].m_Collider, box);
    EXPECT_EQ(hits[0].m_HitFraction, 0.0f);
    EXPECT_EQ(hits[0].m_HitDistance, 0.0f);
    EXPECT_NEAR(hits[0].m_HitNormal.x, -1.0f, 1e-6f);
    EXPECT_EQ(hits[1].m_Collider, beyond);
    // An infinite cast has no length to take a fraction of, so the field holds the distance: the
    // second box's face at 49.5 less the start at 0.1 gives 49.4.
    EXPECT_NEAR(hits[1].m_HitFraction, hits[1].m_HitDistance, 1e-2f) << "fractions read as distances";
    // The box around the start is now skipped, and the other one's face at 49.5 lies beyond the
    // distance of 10, so nothing is left.
    settings->m_QueriesStartInColliders = false;
    n = Raycast2D({0.1f, 0}, {1, 0}, 10.0f, AllLayers(), nullptr, false, hits, 3);
    EXPECT_EQ(n, 0);
}

TEST_F(Physics2DQueries, OverlapPointInDepthOrder)
{
    // Created first but deeper, so a result in creation order would fail: the smaller z has to
    // come first.
    BoxCollider2D* back = Box("Back", {0, 0, 5});
    BoxCollider2D* front = Box("Front", {0.2f, 0, -1});
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ASSERT_EQ(OverlapPoint2D({0.1f, 0.1f}, AllLayers(), nullptr, found), 2);
    EXPECT_EQ(found[0], front);
    EXPECT_EQ(found[1], back);
    found.clear();
    EXPECT_EQ(OverlapPoint2D({3.0f, 0.0f}, AllLayers(), nullptr, found), 0);
}

TEST_F(Physics2DQueries, RayIntersectionFollowsDepth)
{
    BoxCollider2D* near = Box("Near", {0, 0, 1});
    BoxCollider2D* far = Box("Far", {0.3f, 0, 4});
    Box("Behind", {0, 0, -5});
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Starts at z = -2 and looks along +z, so the box at z = -5 is behind it and is not hit.
    Ray3D into{{0.1f, 0.1f, -2.0f}, {0, 0, 1}};
    ASSERT_EQ(GetRayIntersectionAll2D(into, INFINITY, -1, nullptr, hits), 2);
    EXPECT_EQ(hits[0].m_Collider, near);
    EXPECT_EQ(hits[1].m_Collider, far);
    // The distance runs to the collider's depth plane: from z = -2 to z = 1 is 3.
    EXPECT_NEAR(hits[0].m_HitDistance, 3.0f, 1e-5f);
    EXPECT_EQ(hits[0].m_HitFraction, hits[0].m_HitDistance);
    EXPECT_NEAR(hits[0].m_HitPoint.x, 0.1f, 1e-6f);
    // Looking the other way from z = 10, the ray crosses all three planes and meets z = 4 first.
    // The array still holds the earlier hits, and far at index 0 shows that it is refilled, not
    // appended to.
    Ray3D outOf{{0.1f, 0.1f, 10.0f}, {0, 0, -1}};
    ASSERT_EQ(GetRayIntersectionAll2D(outOf, INFINITY, -1, nullptr, hits), 3);
    EXPECT_EQ(hits[0].m_Collider, far);
    // A ray with no z component never crosses a depth plane, so it hits nothing even though it
    // runs through the boxes' outlines.
    Ray3D flat{{0.1f, 0.1f, 0.0f}, {1, 0, 0}};
    EXPECT_EQ(GetRayIntersectionAll2D(flat, INFINITY, -1, nullptr, hits), 0);
    RaycastHit2D one;
    EXPECT_EQ(GetRayIntersection2D(into, 2.5f, -1, nullptr, &one, 1), 0) << "the near plane lies beyond 2.5";
    // 3.5 reaches the near plane at distance 3 but not the far one at 6.
    EXPECT_EQ(GetRayIntersection2D(into, 3.5f, -1, nullptr, &one, 1), 1);
    EXPECT_EQ(one.m_Collider, near);
}

// A minimal camera: orthographic, looking down +z from z = -10, one world unit
// per 100 pixels, screen origin at world (-4, -3).
class OrthoCamera : public IRayCamera
{
public:
    // The direction is the same for every pixel; only the origin moves. Pixel (500, 350) gives x =
    // -4 + 5 = 1 and y = -3 + 3.5 = 0.5, the centre of the card in the tests below.
    Ray3D ScreenPointToRay(const Vector2f& s) const override
    {
        return Ray3D{{-4.0f + s.x / 100.0f, -3.0f + s.y / 100.0f, -10.0f}, {0, 0, 1}};
    }
};

TEST_F(Physics2DQueries, ATouchFindsTheColliderUnderIt)
{
    GameObject* card = MakeObject("Card", {1.0f, 0.5f, 0.0f}, false, true);
    // The card now spans x from 0.68 to 1.32. Pixel 560 maps to x = 1.6 and misses it.
    card->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(0.64f, 0.64f));
    OrthoCamera camera;
    EXPECT_EQ(FindColliderUnderScreenPoint(camera, {500.0f, 350.0f}, -1), card->QueryComponent<BoxCollider2D>());
    EXPECT_EQ(FindColliderUnderScreenPoint(camera, {560.0f, 350.0f}, -1), nullptr);
    // The mask holds layer 4 alone, and the card is not on it.
    EXPECT_EQ(FindColliderUnderScreenPoint(camera, {500.0f, 350.0f}, 1 << 4), nullptr);
}

// The scripted run: a touch picks a card, a box falls and settles; the trace is
// the same on two runs.
TEST_F(Physics2DQueries, ScriptedRunGivesTheSameTraceTwice)
{
    // Captures this rather than the manager, so the second call uses whatever manager and settings
    // SetUp left by then. The trace is returned by value and outlives the scene it describes.
    auto run = [this]()
    {
        std::string trace;
        MakeGround();
        GameObject* card = MakeObject("Card", {1.0f, 0.5f, 0.0f}, false, true);
        card->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(0.64f, 0.64f));
        GameObject* crate = MakeObject("Crate", {-2.0f, 5.0f, 0.0f}, true, true);
        OrthoCamera camera;
        char line[128];
        Collider2D* picked = FindColliderUnderScreenPoint(camera, {500.0f, 350.0f}, -1);
        std::snprintf(line, sizeof line, "touch %s\n", picked ? picked->GetGameObject().GetName() : "none");
        trace += line;
        // 120 steps of 0.02 make 2.4 s. At a gravity of 9.81 the 4.5 units down to rest take about
        // 0.96 s, which leaves the crate time to settle and fall asleep.
        for (int i = 0; i < 120; ++i)
        {
            manager->Simulate(0.02f);
            Vector3f p = crate->GetTransformPtr()->GetPosition();
            // Positions are compared as text with six decimals, so a smaller difference between
            // the runs does not show.
            std::snprintf(line, sizeof line, "%d %.6f %.6f\n", i, p.x, p.y);
            trace += line;
        }
        std::snprintf(line, sizeof line, "asleep %d\n", crate->QueryComponent<Rigidbody2D>()->IsBodySleeping());
        trace += line;
        return trace;
    };
    std::string first = run();
    // Rebuilds the fixture by hand between the runs; otherwise the second would start with the
    // first one's ground, card and crate still in the scene.
    TearDown();
    SetUp();
    std::string second = run();
    EXPECT_EQ(first, second);
    // Equal traces alone would also pass if both runs picked nothing or never settled, so the
    // expected events are checked too.
    EXPECT_NE(first.find("touch Card"), std::string::npos);
    EXPECT_NE(first.find("asleep 1"), std::string::npos);
}

} // namespace

namespace
{
TEST_F(Physics2DQueries, ModuleInterfaceAnswersRaysAndHitObjects)
{
    GameObject* parent = MakeObject("Body", {0, 0, 0}, true, false);
    GameObject* child = MakeObject("Shape", {0, 0, 2}, false, false);
    // Parented before the box is added, so the new collider already has the parent's rigid body
    // above it.
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    AddBox(*child);
    // Without gravity, the push below is what sets the body moving.
    parent->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
    IPhysics2D* physics = manager;
    RaycastHit2D hit;
    ASSERT_TRUE(physics->GetRayIntersection(Ray3D{{0, 0, -5}, {0, 0, 1}}, INFINITY, -1, hit));
    EXPECT_EQ(hit.m_Collider, child->QueryComponent<BoxCollider2D>());
    // The hit names the child's collider, but the object reported is the one that holds the rigid
    // body.
    EXPECT_EQ(physics->GetHitGameObject(hit), parent) << "the rigid body's game object";
    EXPECT_EQ(physics->GetHitGameObject(RaycastHit2D()), nullptr);
    EXPECT_FALSE(physics->IsKinematic(*parent->QueryComponent<Rigidbody2D>()));
    IPhysics2D::ParticleForce push{{10.0f, 0.0f}, {0.0f, 0.0f}, parent->QueryComponent<Rigidbody2D>()};
    b2Body* solverBody = parent->QueryComponent<Rigidbody2D>()->GetBody();
    ASSERT_TRUE(solverBody->IsAwake());
    solverBody->SetSleepTime(0.3f); // an awake body well into its countdown
    physics->ApplyParticleForces(&push, 1);
    EXPECT_EQ(solverBody->GetSleepTime(), 0.0f) << "a push restarts the countdown";
    // The force turns into velocity when the world steps, so the velocity is read after a
    // simulation.
    manager->Simulate(0.02f);
    EXPECT_GT(physics->GetRigidbodyVelocity(*parent->QueryComponent<Rigidbody2D>()).x, 0.0f);
}
} // namespace

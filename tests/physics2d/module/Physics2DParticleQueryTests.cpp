// The particle queries of the 2D physics: the first collider a swept circle
// meets, the rules of what it may meet, the pushes on dynamic bodies, and the
// trigger test's point and segment checks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/ParticleQueries2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

using namespace physics2dtest;

namespace
{
struct Lane
{
    float fromX, fromY, toX, toY, radius;
};

// One packet; lanes past the given ones repeat the first with the count as index.
ParticleQueryGroup Packet(std::initializer_list<Lane> lanes)
{
    ParticleQueryGroup g{};
    const Lane* list = lanes.begin();
    for (int l = 0; l < 4; ++l)
    {
        const bool real = size_t(l) < lanes.size();
        const Lane& x = real ? list[l] : list[0];
        g.index[l] = real ? l : int32_t(lanes.size());
        g.startX[l] = x.fromX;
        g.startY[l] = x.fromY;
        g.endX[l] = x.toX;
        g.endY[l] = x.toY;
        g.radius[l] = x.radius;
    }
    return g;
}

class ParticleQuery2D : public SceneFixture
{
protected:
    std::vector<ParticleCollisionHit> hits;
    std::vector<ParticleColliderForce2D> forces;
    ParticleCollisionSettings query;
    void Query(const ParticleQueryGroup& g, uint32_t count)
    {
        hits.clear();
        forces.clear();
        FindParticleCollisions2D(0.1f, &g, 1, count, query, hits, forces);
    }
};
} // namespace

TEST_F(ParticleQuery2D, AFallingCircleHitsTheGroundsTopEdge)
{
    GameObject* ground = MakeGround(); // top edge at y = 0
    Query(Packet({{0, 1, 0, -1, 0.1f}}), 1);
    ASSERT_EQ(hits.size(), 1u);
    const ParticleCollisionHit& h = hits[0];
    EXPECT_EQ(h.particleIndex, 0);
    EXPECT_EQ(h.start.y, 1.0f);
    // The unit direction of the move (0, -2).
    EXPECT_EQ(h.direction.x, 0.0f);
    EXPECT_EQ(h.direction.y, -1.0f);
    EXPECT_NEAR(h.normal.y, 1.0f, 1e-5f);
    // The circle's centre where it touches: one radius above the edge, within the solver's skin.
    EXPECT_NEAR(h.point.y, 0.1f, 0.02f);
    EXPECT_NEAR(h.point.x, 0.0f, 1e-5f);
    const Collider2D* collider = ground->QueryComponent<BoxCollider2D>();
    EXPECT_EQ(h.colliderInstanceID, collider->GetInstanceID());
    EXPECT_EQ(h.bodyInstanceID, collider->GetInstanceID()); // no rigid body: the collider's own id
    EXPECT_TRUE(forces.empty());
}

TEST_F(ParticleQuery2D, WhatIsNotHit)
{
    MakeGround();
    struct Row
    {
        const char* what;
        Lane lane;
        uint32_t count;
        int32_t maxShapes;
    };
    const Row rows[] = {
        {"no shapes allowed", {0, 1, 0, -1, 0.1f}, 1, 0},
        {"radius at the threshold", {0, 1, 0, -1, 0.0001f}, 1, 256},
        {"index past the count", {0, 1, 0, -1, 0.1f}, 0, 256},
        {"a path clear of the ground", {0, 3, 0, 2, 0.1f}, 1, 256},
        {"beside the ground", {30, 1, 30, -1, 0.1f}, 1, 256},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        query.maxCollisionShapes = r.maxShapes;
        Query(Packet({r.lane}), r.count);
        EXPECT_TRUE(hits.empty());
    }
}

TEST_F(ParticleQuery2D, ThroughTwoCollidersOnlyTheFirstReached)
{
    GameObject* near = MakeObject("Near", {0, 3, 0}, false, true); // 1 x 1 box, top at 3.5
    MakeObject("Far", {0, 1, 0}, false, true);
    Query(Packet({{0, 6, 0, -1, 0.1f}}), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].colliderInstanceID, near->QueryComponent<BoxCollider2D>()->GetInstanceID());
    EXPECT_NEAR(hits[0].point.y, 3.6f, 0.02f);
}

TEST_F(ParticleQuery2D, AParticleAtRestInsideIsHitAtItsPlaceWithNoDirection)
{
    MakeObject("Block", {0, 0, 0}, false, true);
    Query(Packet({{0.1f, 0.1f, 0.1f, 0.1f, 0.1f}}), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].direction.x, 0.0f);
    EXPECT_EQ(hits[0].direction.y, 0.0f);
    EXPECT_EQ(hits[0].start.x, 0.1f);
}

TEST_F(ParticleQuery2D, DynamicBodiesAndTriggersFollowTheirSwitches)
{
    GameObject* crate = MakeObject("Crate", {0, 0, 0}, true, true);
    crate->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
    query.collidesWithDynamic = 0;
    Query(Packet({{0, 2, 0, -1, 0.1f}}), 1);
    EXPECT_TRUE(hits.empty());
    query.collidesWithDynamic = 1;
    Query(Packet({{0, 2, 0, -1, 0.1f}}), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].bodyInstanceID, crate->QueryComponent<Rigidbody2D>()->GetInstanceID());

    GameObject* zone = MakeObject("Zone", {10, 0, 0}, false, true);
    zone->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    settings->m_QueriesHitTriggers = false;
    Query(Packet({{10, 2, 10, -1, 0.1f}}), 1);
    EXPECT_TRUE(hits.empty());
    settings->m_QueriesHitTriggers = true;
    Query(Packet({{10, 2, 10, -1, 0.1f}}), 1);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(ParticleQuery2D, ForcesGoToDynamicBodiesOnly)
{
    // The particle moves (0, -3) in 0.1 s: v = (0, -30), |v| 30, d = (0, -1).
    GameObject* crate = MakeObject("Crate", {0, 0, 0}, true, true);
    crate->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
    GameObject* wall = MakeObject("Wall", {10, 0, 0}, true, true);
    wall->QueryComponent<Rigidbody2D>()->SetBodyType(Rigidbody2D::kKinematic, true);
    query.colliderForce = 2.0f;
    struct Row
    {
        bool angle, speed, size;
        float force; // head-on: angle factor max(0, -(d . n)) = 1
    };
    const Row rows[] = {
        {false, false, false, 2.0f},
        {true, false, false, 2.0f},
        {false, true, false, 60.0f},                      // 2 x 30
        {false, false, true, 2.0f * 3.14159265f * 0.01f}, // 2 x pi x 0.1^2
    };
    for (const Row& r : rows)
    {
        query.multiplyByAngle = r.angle;
        query.multiplyBySpeed = r.speed;
        query.multiplyBySize = r.size;
        Query(Packet({{0, 2.5f, 0, -0.5f, 0.1f}, {10, 2.5f, 10, -0.5f, 0.1f}}), 2);
        ASSERT_EQ(hits.size(), 2u);
        ASSERT_EQ(forces.size(), 1u); // the kinematic wall gets a hit but no push
        EXPECT_EQ(forces[0].body, crate->QueryComponent<Rigidbody2D>());
        EXPECT_NEAR(forces[0].force.x, 0.0f, 1e-5f);
        EXPECT_NEAR(forces[0].force.y, -r.force, 1e-4f);
        // Applied at the circle's touching point: one radius below its centre.
        EXPECT_NEAR(forces[0].point.y, 0.5f, 0.02f);
    }
}

TEST_F(ParticleQuery2D, TheTriggerTestSetsLanesThatStartInsideOrCrossAndClearsNone)
{
    GameObject* zone = MakeObject("Zone", {0, 0, 0}, false, true); // [-0.5, 0.5]^2
    Collider2D* colliders[1] = {zone->QueryComponent<BoxCollider2D>()};
    ParticleQueryGroup g = Packet({{0.1f, 0.1f, 3, 3, 0.1f},        // starts inside
                                   {-3, 0, 3, 0, 0.1f},             // crosses
                                   {2, 2, 3, 3, 0.1f},              // outside all along
                                   {-3, 0.2f, -0.4f, 0.2f, 0.1f}}); // ends inside
    g.result[2] = 1;                                                // set before: kept
    TestParticlesInColliders2D(&g, 1, colliders, 1);
    EXPECT_EQ(g.result[0], 1);
    EXPECT_EQ(g.result[1], 1);
    EXPECT_EQ(g.result[2], 1);
    EXPECT_EQ(g.result[3], 1);
    ParticleQueryGroup h = Packet({{2, 2, 3, 3, 0.1f}});
    TestParticlesInColliders2D(&h, 1, colliders, 1);
    EXPECT_EQ(h.result[0], 0);
}

TEST_F(ParticleQuery2D, ManyCandidatesGiveTheSameHitsAsFew)
{
    // Twenty 1 x 1 boxes two units apart (more than the broad phase's
    // threshold); a particle over box k lands on box k. With the limit at
    // twenty the candidates are walked one by one instead: the same answers.
    std::vector<GameObject*> boxes;
    for (int k = 0; k < 20; ++k)
        boxes.push_back(MakeObject("Box", {float(k) * 2.0f, 0, 0}, false, true));
    for (int32_t limit : {256, 20})
    {
        SCOPED_TRACE(limit);
        query.maxCollisionShapes = limit;
        Query(Packet({{26, 2, 26, -2, 0.1f}, {7, 2, 7, -2, 0.1f}, {0, 2, 0, -2, 0.1f}}), 3);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].particleIndex, 0);
        EXPECT_EQ(hits[0].colliderInstanceID, boxes[13]->QueryComponent<BoxCollider2D>()->GetInstanceID());
        EXPECT_NEAR(hits[0].point.y, 0.6f, 0.02f);
        EXPECT_EQ(hits[1].particleIndex, 2);
        EXPECT_EQ(hits[1].colliderInstanceID, boxes[0]->QueryComponent<BoxCollider2D>()->GetInstanceID());
    }
}

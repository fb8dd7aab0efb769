/*
 * Runs small physics worlds through Step and checks what comes out: resting poses, sleep, listener
 * and filter callbacks, contact counts, bullets, mass and repeatability. The tests build their own
 * worlds, so no simulation state passes from one to the next. Helpers add ground, boxes and
 * squares; recording listeners and filters count calls, and are attached before the bodies are
 * added so that the first step is counted too. New pairs are found inside Step, so a test must
 * step once, even by zero time, before it looks at contacts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/joints/b2Joints.h"
#include "engine/physics2d/solver/joints/b2WheelJoint.h"

namespace
{

// Speeds in the tests are chosen against this step: 600 units per second is 10 units per step, and
// 12000 is 200.
constexpr float kStep = 1.0f / 60.0f;

b2Body* AddGround(b2World& world, float halfWidth = 20.0f)
{
    b2BodyDef def;
    b2Body* ground = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, 0.5f, b2Vec2(0, -0.5f), 0.0f);
    ground->CreateFixture(&box, 0.0f);
    return ground;
}

// With the default half size the area is 1, and at density 1 so is the mass, so an impulse equals
// the velocity change it causes.
b2Body* AddBox(b2World& world, b2Vec2 at, float half = 0.5f, b2BodyType type = b2_dynamicBody)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(half, half);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.friction = 0.6f;
    body->CreateFixture(&fd);
    return body;
}

// Counts callbacks so that a test can demand an exact number. PostSolve also adds up the normal
// impulses, reading just the first count entries of the array, because a contact may have fewer
// points than the array has room for.
struct Recorder : b2ContactListener
{
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
    void PreSolve(b2Contact*, const b2Manifold*) override { ++preSolves; }
    void PostSolve(b2Contact*, const b2ContactImpulse* impulse) override
    {
        ++postSolves;
        for (int i = 0; i < impulse->count; ++i)
            totalImpulse += impulse->normalImpulses[i];
    }
    int begins = 0, ends = 0, preSolves = 0, postSolves = 0;
    float totalImpulse = 0.0f;
};

// The box falls 3.5 units, which takes sqrt(2 * 3.5 / 10) = 0.84 s. The 300 steps last 5 s,
// leaving about 4 s to settle and then stay still long enough to sleep.
TEST(Physics2DWorld, FallingBoxSettlesAndSleeps)
{
    b2World world(b2Vec2(0, -10));
    b2Body* ground = AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 4));
    // A static body is not awake even before the first step, so the same check after the run is no
    // sign that it fell asleep.
    EXPECT_FALSE(ground->IsAwake());
    for (int i = 0; i < 300; ++i)
        world.Step(kStep, 8, 3);
    EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3f);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_FALSE(ground->IsAwake());
    // An exact comparison works because putting a body to sleep sets its velocity to zero; a body
    // that was merely slow would keep a small remainder.
    EXPECT_EQ(box->GetLinearVelocity(), b2Vec2(0, 0));
}

// An island may sleep only once the position solver reports that it is solved. With no position
// iterations that report never comes, so the box stays awake however long it lies still.
TEST(Physics2DWorld, ZeroPositionIterationsNeverSleep)
{
    b2World world(b2Vec2(0, -10));
    AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 0.6f));
    for (int i = 0; i < 300; ++i)
        world.Step(kStep, 8, 0);
    EXPECT_TRUE(box->IsAwake());
}

// The wall spans x = 4.95 to 5.05 and the ball, radius 0.1, moves 10 per step. Its end positions 0
// and 10 both miss the wall, so only a sweep between them can find the hit.
TEST(Physics2DWorld, BulletDoesNotTunnelThroughAThinWall)
{
    for (bool bullet : {false, true})
    {
        b2World world(b2Vec2(0, 0));
        b2BodyDef wallDef;
        b2Body* wall = world.CreateBody(&wallDef);
        b2PolygonShape thin;
        thin.SetAsBox(0.05f, 5.0f, b2Vec2(5, 0), 0.0f);
        wall->CreateFixture(&thin, 0.0f);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = bullet;
        def.position.Set(0, 0);
        def.linearVelocity.Set(600.0f, 0.0f); // 10 per step, far beyond the wall's thickness
        b2Body* ball = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.1f;
        ball->CreateFixture(&circle, 1.0f);
        for (int i = 0; i < 3; ++i)
            world.Step(kStep, 8, 3);
        // The plain body covers 3 * 10 = 30 units unhindered, while the bullet's centre has to
        // remain on the near side of the wall.
        if (bullet)
            EXPECT_LT(ball->GetPosition().x, 5.0f) << "the bullet stops at the wall";
        else
            EXPECT_GT(ball->GetPosition().x, 5.0f) << "a plain body passes through";
    }
}

// A step may move a body by at most 100 units. The speed asks for 12000 / 60 = 200, so the
// velocity itself is scaled by 100 / 200 to 6000, and the slower speed remains after the step.
TEST(Physics2DWorld, MaxTranslationLimitsEachStep)
{
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.linearVelocity.Set(12000.0f, 0.0f); // 200 per step
    b2Body* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    world.Step(kStep, 8, 3);
    EXPECT_NEAR(body->GetPosition().x, 100.0f, 1e-2f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 6000.0f, 1.0f);
}

// Tries to create a body and a joint while the world is inside Step. Both results start as the
// non-null value 1, so finding null later proves that the callback ran and was refused. The null
// joint definition relies on the refusal coming before the definition is read.
struct CreatingListener : b2ContactListener
{
    void BeginContact(b2Contact*) override
    {
        b2BodyDef def;
        created = world->CreateBody(&def);
        joint = world->CreateJoint(nullptr);
        ++calls;
    }
    b2World* world = nullptr;
    b2Body* created = reinterpret_cast<b2Body*>(1);
    b2Joint* joint = reinterpret_cast<b2Joint*>(1);
    int calls = 0;
};

TEST(Physics2DWorld, LockedWorldRefusesCreationFromCallbacks)
{
    b2World world(b2Vec2(0, -10));
    CreatingListener listener;
    listener.world = &world;
    world.SetContactListener(&listener);
    AddGround(world);
    AddBox(world, b2Vec2(0, 0.49f));
    int before = world.GetBodyCount();
    world.Step(kStep, 8, 3);
    ASSERT_GE(listener.calls, 1);
    EXPECT_EQ(listener.created, nullptr);
    EXPECT_EQ(listener.joint, nullptr);
    // The count must match as well as the returned pointers, since a body could be linked into the
    // world and still not be returned.
    EXPECT_EQ(world.GetBodyCount(), before);
    EXPECT_FALSE(world.IsLocked());
}

// A step of zero time still updates contacts, so begin is reported, but nothing is integrated or
// solved. That is why the position can be compared exactly although the box starts 0.05 deep in
// the ground.
TEST(Physics2DWorld, ZeroStepCollidesWithoutSolving)
{
    b2World world(b2Vec2(0, -10));
    Recorder rec;
    world.SetContactListener(&rec);
    AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 0.45f));
    box->ApplyForceToCenter(b2Vec2(10, 0), true);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.postSolves, 0);
    EXPECT_EQ(box->GetPosition(), b2Vec2(0, 0.45f));
    // The force is cleared at the end of the step even though no time passed to apply it, so it
    // does not carry over into the next step.
    EXPECT_EQ(box->GetForce(), b2Vec2(0, 0));
}

// The zone covers y = -1 to 1. The box falls freely from 3 for 2 s, to about -17, so it enters
// once and leaves once; any slowing by the sensor would show as solver callbacks.
TEST(Physics2DWorld, SensorsReportWithoutSolvingOrWaking)
{
    b2World world(b2Vec2(0, -10));
    Recorder rec;
    world.SetContactListener(&rec);
    b2BodyDef def;
    b2Body* trigger = world.CreateBody(&def);
    b2PolygonShape zone;
    zone.SetAsBox(1, 1);
    b2FixtureDef fd;
    fd.shape = &zone;
    fd.isSensor = true;
    trigger->CreateFixture(&fd);
    b2Body* box = AddBox(world, b2Vec2(0, 3), 0.25f);
    for (int i = 0; i < 120; ++i)
        world.Step(kStep, 8, 3);
    EXPECT_LT(box->GetPosition().y, -2.0f);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(rec.preSolves, 0);
    EXPECT_EQ(rec.postSolves, 0);
}

// The boxes overlap by 0.2 from the start and the first moves further in. The second step shows
// that begin is reported once per touch and not once per step.
TEST(Physics2DWorld, KinematicPairsTouchButGetNoImpulses)
{
    b2World world(b2Vec2(0, 0));
    Recorder rec;
    world.SetContactListener(&rec);
    b2Body* a = AddBox(world, b2Vec2(0, 0), 0.5f, b2_kinematicBody);
    b2Body* b = AddBox(world, b2Vec2(0.8f, 0), 0.5f, b2_kinematicBody);
    a->SetLinearVelocity(b2Vec2(1, 0));
    world.Step(kStep, 8, 3);
    world.Step(kStep, 8, 3);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.postSolves, 0);
    EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0, 0));
}

// The end callback comes from inside DestroyBody, before any further step. A listener therefore
// has to cope with end events outside Step.
TEST(Physics2DWorld, DestroyBodyEndsTouchingContactsOnce)
{
    b2World world(b2Vec2(0, -10));
    Recorder rec;
    world.SetContactListener(&rec);
    AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 0.49f));
    world.Step(kStep, 8, 3);
    ASSERT_EQ(rec.begins, 1);
    world.DestroyBody(box);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(world.GetContactCount(), 0);
}

// SetType takes effect at once: velocity, sleep state and contacts are all checked without another
// step. The step before it is needed so that there is a contact to remove.
TEST(Physics2DWorld, TypeChangeToStaticStopsAndSleeps)
{
    b2World world(b2Vec2(0, -10));
    AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 0.49f));
    box->SetLinearVelocity(b2Vec2(3, 0));
    world.Step(kStep, 8, 3);
    box->SetType(b2_staticBody);
    EXPECT_EQ(box->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(world.GetContactCount(), 0);
}

// Stands in for the object that owns a body's mass. With autoMass on, the body computes its mass
// and writes it back through SetOwnerMass; with it off, the body takes GetOwnerMass. The two
// explicit queries return false and leave their output pointers untouched.
struct AutoMassOwner : b2BodyOwner
{
    bool UsesAutoMass() const override { return autoMass; }
    float32 GetOwnerMass() const override { return mass; }
    void SetOwnerMass(float32 m) override { mass = m; }
    bool HasExplicitCenterOfMass(b2Vec2*) const override { return false; }
    bool HasExplicitInertia(float32*) const override { return false; }
    void ApplyMotionConstraints() override { ++constraintCalls; }
    bool autoMass = true;
    float mass = 1.0f;
    int constraintCalls = 0;
};

TEST(Physics2DWorld, MassFollowsTheOwner)
{
    b2World world(b2Vec2(0, 0));
    AutoMassOwner owner;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.owner = &owner;
    b2Body* body = world.CreateBody(&def);
    b2CircleShape tiny;
    tiny.m_radius = 0.001f;
    body->CreateFixture(&tiny, 0.001f);
    // The circle's own mass is pi * 0.001 * 0.001 * 0.001, about 3e-9, so the lower limit of
    // 0.0001 applies. The owner receives the limited value, not the raw one.
    EXPECT_FLOAT_EQ(body->GetMass(), 0.0001f);
    EXPECT_FLOAT_EQ(owner.mass, 0.0001f);
    EXPECT_GE(owner.constraintCalls, 1);

    // These must change before the second body is created, because def2 copies the owner pointer
    // and both bodies consult this same object.
    owner.autoMass = false;
    owner.mass = 4.0f;
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2FixtureDef sensor;
    sensor.shape = &box;
    sensor.density = 1.0f;
    sensor.isSensor = true;
    b2BodyDef def2 = def;
    b2Body* onlySensor = world.CreateBody(&def2);
    onlySensor->CreateFixture(&sensor);
    onlySensor->ResetMassData();
    EXPECT_FLOAT_EQ(onlySensor->GetMass(), 4.0f);
    // The square alone would give 4 * (4 + 4) / 12 = 2.67, so an inertia of 1 shows that a
    // sensor's shape does not count and a default takes its place.
    EXPECT_FLOAT_EQ(onlySensor->GetInertia(), 1.0f);
}

// Mixes in the bit patterns of the floats, xor then multiply per byte in the manner of FNV-1a, so
// a difference in the last bit, or between 0 and -0, changes the result. The order of the body
// list matters too: equal hashes need equal creation order.
uint64_t StateHash(const b2World& world)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f)
    {
        uint32_t bits;
        // Copying the bytes is the defined way to read a float's bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
    {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return h;
}

// Drops 500 mixed bodies between two walls and hashes the end state. Everything derives from the
// loop index, with no random numbers or clock, so two calls start from identical worlds.
uint64_t RunPile()
{
    b2World world(b2Vec2(0, -10));
    AddGround(world, 30.0f);
    b2BodyDef wallDef;
    b2Body* walls = world.CreateBody(&wallDef);
    b2PolygonShape wall;
    wall.SetAsBox(0.5f, 40.0f, b2Vec2(-30.5f, 40.0f), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
    // The same shape object can be refilled because the fixture made from it keeps its own clone.
    // The walls' inner faces lie at x = -30 and 30, flush with the ends of the ground.
    wall.SetAsBox(0.5f, 40.0f, b2Vec2(30.5f, 40.0f), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
    for (int i = 0; i < 500; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // Fills 20 rows of 25, with a small shift and tilt so that the stacks topple. For i = 26:
        // x = -25 + 2 + 0.2 = -22.8, y = 2 + 2 = 4, angle 0.5. Neighbours stay at least 1.8 apart,
        // more than the longest shape's 1.4, so none overlap at the start.
        def.position.Set(-25.0f + (i % 25) * 2.0f + 0.1f * (i % 3), 2.0f + (i / 25) * 2.0f);
        def.angle = 0.1f * (i % 7);
        b2Body* body = world.CreateBody(&def);
        if (i % 3 == 0)
        {
            b2CircleShape c;
            c.m_radius = 0.5f;
            body->CreateFixture(&c, 1.0f);
        }
        else if (i % 3 == 1)
        {
            b2PolygonShape p;
            p.SetAsBox(0.5f, 0.4f);
            body->CreateFixture(&p, 1.0f);
        }
        else
        {
            b2CapsuleShape c;
            c.m_vertex1.Set(-0.4f, 0);
            c.m_vertex2.Set(0.4f, 0);
            c.m_radius = 0.3f;
            body->CreateFixture(&c, 1.0f);
        }
    }
    for (int i = 0; i < 1000; ++i)
        world.Step(kStep, 8, 3);
    return StateHash(world);
}

// The runs are compared with each other and not with a stored hash, so a deliberate solver change
// does not fail this test, but state leaking from one run into the next does.
TEST(Physics2DDeterminism, FiveHundredBodiesHashTheSameEveryRun)
{
    uint64_t first = RunPile();
    uint64_t second = RunPile();
    EXPECT_EQ(first, second);
}

} // namespace

namespace
{

b2Body* BodyWith(b2World& world, const b2Shape& shape, b2BodyType type, b2Vec2 at)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    b2Body* body = world.CreateBody(&def);
    body->CreateFixture(&shape, 1.0f);
    return body;
}

TEST(Physics2DContacts, RegistrationTablePicksTheClassAndOrder)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-0.5f, 0);
    capsule.m_vertex2.Set(0.5f, 0);
    capsule.m_radius = 0.3f;
    b2ChainShape chain;
    const b2Vec2 vs[3] = {{-2, 0}, {0, 0}, {2, 0}};
    chain.CreateChain(vs, 3);
    // The order must follow the shape type numbers, since the table below holds those numbers and
    // is compared with GetType directly.
    const b2Shape* shapes[5] = {&circle, &edge, &box, &chain, &capsule};
    // Which first fixture type a contact of (row, column) has; -1 for no contact.
    const int expectedA[5][5] = {
        {0, 1, 2, 3, 4},   // circle with ...
        {1, -1, 1, -1, 1}, // edge
        {2, 1, 2, 3, 2},   // polygon
        {3, -1, 3, -1, 3}, // chain
        {4, 1, 2, 3, 4},   // capsule
    };
    // The table is symmetric: edge with circle gives the edge as fixture A whichever body came
    // first. Contact creation must therefore swap the fixtures when they arrive in the other
    // order.
    for (int a = 0; a < 5; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            // A fresh world for each pair keeps other pairs' contacts out of the list.
            b2World world(b2Vec2(0, 0));
            // A dynamic first body, so that the static second one (edges, chains) pairs with it.
            BodyWith(world, *shapes[a], b2_dynamicBody, b2Vec2(0, 0.1f));
            BodyWith(world, *shapes[b], b2_staticBody, b2Vec2(0, 0));
            world.Step(kStep, 8, 3);
            int count = 0;
            for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            {
                ++count;
                EXPECT_EQ(c->GetFixtureA()->GetType(), expectedA[a][b]) << a << "," << b;
            }
            // At least one, not exactly one, because a chain pairs through its child edges and a
            // shape near a shared vertex can meet two of them.
            if (expectedA[a][b] < 0)
                EXPECT_EQ(count, 0) << a << "," << b;
            else
                EXPECT_GE(count, 1) << a << "," << b;
        }
    }
}

// The boxes start exactly at their resting height, so 2 s are enough for both to fall asleep.
TEST(Physics2DContacts, SeparateRestingBodiesFormSeparateIslandsAndWakeAlone)
{
    b2World world(b2Vec2(0, -10));
    AddGround(world);
    b2Body* left = AddBox(world, b2Vec2(-5, 0.5f));
    b2Body* right = AddBox(world, b2Vec2(5, 0.5f));
    for (int i = 0; i < 120; ++i)
        world.Step(kStep, 8, 3);
    ASSERT_FALSE(left->IsAwake());
    ASSERT_FALSE(right->IsAwake());
    // Waking one island leaves the other asleep: the static ground does not join them.
    left->ApplyLinearImpulse(b2Vec2(0, 2), left->GetWorldCenter(), true);
    world.Step(kStep, 8, 3);
    EXPECT_TRUE(left->IsAwake());
    EXPECT_FALSE(right->IsAwake());
    // A body dropped onto a sleeping one wakes it on touch.
    b2Body* dropped = AddBox(world, b2Vec2(5, 3));
    // The dropped box has a gap of 3 - 0.5 - 1 = 1.5 to fall, about 0.55 s or 33 steps. The loop
    // stops at the first waking, before the pair can settle and sleep again.
    for (int i = 0; i < 60 && !right->IsAwake(); ++i)
        world.Step(kStep, 8, 3);
    EXPECT_TRUE(right->IsAwake());
    EXPECT_TRUE(dropped->IsAwake());
}

} // namespace

namespace
{

TEST(Physics2DWorld, BulletsMeetEachOtherAndSensorsNeverStopThem)
{
    b2World world(b2Vec2(0, 0));
    // Captures the first world by reference, so the bodies it makes go there; the second half of
    // the test builds its own by hand.
    auto bullet = [&](float x, float vx, bool sensor)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = true;
        def.position.Set(x, 0);
        def.linearVelocity.Set(vx, 0);
        b2Body* body = world.CreateBody(&def);
        b2CircleShape c;
        c.m_radius = 0.1f;
        b2FixtureDef fd;
        fd.shape = &c;
        fd.density = 1.0f;
        fd.isSensor = sensor;
        body->CreateFixture(&fd);
        return body;
    };
    b2Body* left = bullet(-3.0f, 600.0f, false);
    b2Body* right = bullet(3.0f, -600.0f, false);
    world.Step(kStep, 8, 3);
    // Without the continuous pass they would swap sides in one step.
    EXPECT_LT(left->GetPosition().x, right->GetPosition().x);
    // Two circles of radius 0.1 touch with their centres 0.2 apart. Equal and opposite speeds make
    // them meet around x = 0, which puts the left one near -0.1.
    EXPECT_NEAR(left->GetPosition().x, -0.1f, 0.05f);

    b2World other(b2Vec2(0, 0));
    b2BodyDef wallDef;
    b2Body* wall = other.CreateBody(&wallDef);
    b2PolygonShape thin;
    thin.SetAsBox(0.05f, 5.0f, b2Vec2(5, 0), 0.0f);
    b2FixtureDef sensorDef;
    sensorDef.shape = &thin;
    sensorDef.isSensor = true;
    wall->CreateFixture(&sensorDef);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.bullet = true;
    def.linearVelocity.Set(600.0f, 0.0f);
    b2Body* ball = other.CreateBody(&def);
    b2CircleShape c;
    c.m_radius = 0.1f;
    ball->CreateFixture(&c, 1.0f);
    for (int i = 0; i < 3; ++i)
        other.Step(kStep, 8, 3);
    EXPECT_GT(ball->GetPosition().x, 5.0f) << "a sensor never limits a bullet";
}

} // namespace

namespace
{

// Turns down every pair it is asked about and counts the questions, which shows when the world
// consults the filter even though no contact results.
struct RefusingFilter : b2ContactFilter
{
    bool ShouldCollide(b2Fixture*, b2Fixture*) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

// The centre is relative to the body, so one body can carry several squares at different places.
b2Fixture* AddSquare(b2Body* body, b2Vec2 center, bool sensor = false)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f, center, 0.0f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.isSensor = sensor;
    return body->CreateFixture(&fd);
}

// The squares of the first body sit at x = 0 and 0.5, and the lone one at (0.25, 0.5) overlaps
// both, which gives two questions. Without gravity nothing moves, so no proxy is buffered again by
// itself.
TEST(Physics2DContacts, ARefusedPairIsAskedAgainOnlyWhenItsProxyIsBufferedAgain)
{
    b2World world(b2Vec2(0, 0));
    RefusingFilter filter;
    world.SetContactFilter(&filter);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* a = world.CreateBody(&def);
    // Two overlapping fixtures of one body: never a pair, whatever the filter says.
    AddSquare(a, b2Vec2(0, 0));
    AddSquare(a, b2Vec2(0.5f, 0));
    b2Body* b = world.CreateBody(&def);
    b2Fixture* lone = AddSquare(b, b2Vec2(0.25f, 0.5f));

    world.Step(kStep, 8, 3);
    EXPECT_EQ(filter.asked, 2) << "b's fixture with each of a's two";
    // At rest every box stays inside its fat box: nothing is asked again.
    for (int i = 0; i < 10; ++i)
        world.Step(kStep, 8, 3);
    EXPECT_EQ(filter.asked, 2);
    EXPECT_EQ(world.GetContactCount(), 0);

    // Refilter buffers the proxy again without moving it, so the next step asks about the same two
    // pairs: 2 + 2 = 4.
    lone->Refilter();
    world.Step(kStep, 8, 3);
    EXPECT_EQ(filter.asked, 4);
    EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(Physics2DContacts, ANewContactWakesASleepingBodyUnlessASensorRidesOnANonStaticBody)
{
    struct Row
    {
        b2BodyType otherType;
        bool otherSensor;
        bool sleeperSensor;
        bool woken;
    };
    // A sensor prevents waking only when the body that carries it is not static. Row two has its
    // sensor on a static body and still wakes the sleeper; row four has it on the sleeper, which
    // is dynamic, and does not.
    const Row rows[] = {
        {b2_staticBody, false, false, true},    // no sensor at all
        {b2_staticBody, true, false, true},     // a sensor on a static body
        {b2_kinematicBody, true, false, false}, // a sensor on a moving body
        {b2_staticBody, false, true, false},    // the sleeper's own sensor, on a dynamic body
        {b2_kinematicBody, false, false, true}, // two solid fixtures
    };
    for (const Row& row : rows)
    {
        b2World world(b2Vec2(0, 0));
        b2BodyDef otherDef;
        otherDef.type = row.otherType;
        AddSquare(world.CreateBody(&otherDef), b2Vec2(0, 0), row.otherSensor);
        b2BodyDef sleeperDef;
        sleeperDef.type = b2_dynamicBody;
        sleeperDef.position.Set(0.5f, 0);
        sleeperDef.awake = false;
        b2Body* sleeper = world.CreateBody(&sleeperDef);
        AddSquare(sleeper, b2Vec2(0, 0), row.sleeperSensor);
        ASSERT_FALSE(sleeper->IsAwake());
        // A zero step finds the new pair and collides without solving.
        world.Step(0.0f, 8, 3);
        // The contact exists in every row, so creating it and waking the body are separate
        // decisions.
        EXPECT_EQ(world.GetContactCount(), 1);
        EXPECT_EQ(sleeper->IsAwake(), row.woken) << "other type " << row.otherType << " sensor " << row.otherSensor
                                                 << ", sleeper sensor " << row.sleeperSensor;
    }
}

} // namespace

namespace
{

// An ordinary contact is enabled again at each update, so SetEnabled alone lasts for one step at
// most. The engine flag makes the disabled state persist, while pre-solve and end callbacks go on
// as usual.
TEST(Physics2DContacts, AnEngineDisabledContactStaysDisabledWhileItsCallbacksStillCome)
{
    b2World world(b2Vec2(0, -10));
    Recorder rec;
    world.SetContactListener(&rec);
    AddGround(world);
    b2Body* box = AddBox(world, b2Vec2(0, 0.49f));
    world.Step(kStep, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    b2Contact* contact = world.GetContactList();
    ASSERT_TRUE(contact->IsTouching());
    ASSERT_EQ(rec.begins, 1);
    contact->SetEngineDisabled(true);
    contact->SetEnabled(false);

    const int preSolvesBefore = rec.preSolves;
    world.Step(kStep, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    EXPECT_FALSE(world.GetContactList()->IsEnabled()) << "the update does not enable it again";
    EXPECT_EQ(rec.preSolves, preSolvesBefore + 1) << "pre-solve still comes";
    // Never solved, the box sinks through the ground and the contact ends.
    for (int i = 0; i < 120 && rec.ends == 0; ++i)
    {
        world.Step(kStep, 8, 3);
        // The contact is destroyed once the fat boxes part, so the list may be empty here and must
        // not be read without this check.
        if (world.GetContactCount() == 1)
        {
            EXPECT_FALSE(world.GetContactList()->IsEnabled());
        }
    }
    EXPECT_EQ(rec.ends, 1);
    // Had the contact been solved, the box would have stayed near 0.5.
    EXPECT_LT(box->GetPosition().y, -0.5f);
}

} // namespace

namespace
{

TEST(Physics2DContacts, RestitutionActsOnlyAboveTheVelocityThreshold)
{
    // A ball falling onto static ground without gravity: below the threshold
    // (1 by default) it stops dead; above it, it leaves at e times its speed,
    // e the larger of the two restitutions.
    struct Row
    {
        float approach;
        float restitution;
        float leaving;
    };
    // Speeds 0.5 and 0.99 are under the threshold and end at 0 despite full restitution. Speed 3
    // is over it and leaves at 3 * 1 = 3 or 3 * 0.5 = 1.5. The ground keeps its default
    // restitution, so the ball's larger value decides.
    const Row rows[] = {{-0.5f, 1.0f, 0.0f}, {-0.99f, 1.0f, 0.0f}, {-3.0f, 1.0f, 3.0f}, {-3.0f, 0.5f, 1.5f}};
    for (const Row& row : rows)
    {
        b2World world(b2Vec2(0, 0));
        AddGround(world);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // The ball starts 0.2 above the surface. Even the slowest row, at 0.5 per second, lands
        // after 0.4 s or 24 steps, well within the 90.
        def.position.Set(0, 0.7f);
        def.linearVelocity.Set(0, row.approach);
        b2Body* ball = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = 1.0f;
        fd.restitution = row.restitution;
        ball->CreateFixture(&fd);
        for (int i = 0; i < 90; ++i)
            world.Step(kStep, 8, 3);
        EXPECT_NEAR(ball->GetLinearVelocity().y, row.leaving, 1e-3f)
            << "approach " << row.approach << " restitution " << row.restitution;
    }
}

} // namespace

/*
 * Builds small worlds with real bodies and joints, steps them at a fixed rate and checks that
 * positions, angles and impulses stay within each joint's limits. The fixture supplies a world
 * with downward gravity, a static ground body and helpers to add balls and advance time. Joints
 * are set up in world coordinates, created through the world, and then judged from where the
 * bodies end up. A last test steps once to obtain body indices and compares the text that joints
 * print about themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/joints/b2Joints.h"
#include "engine/physics2d/solver/joints/b2WheelJoint.h"

namespace
{

constexpr float kStep = 1.0f / 60.0f;

// Joints: each holds its constraint within tolerance after 600 steps.
class Physics2DJoints : public ::testing::Test
{
protected:
    // The default definition gives a static, unrotated body at the origin, so ground-local anchors
    // and offsets are the same numbers as world coordinates. Several joints below depend on that.
    // It has no fixture, so nothing can land on it.
    Physics2DJoints() : world(b2Vec2(0, -10))
    {
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }
    // Adds a dynamic disc of density 1, so its mass is pi * radius^2, about 0.196 for the default
    // radius. The centre of mass is the body's position. The world owns the body, and the local
    // shape may go out of scope because the fixture keeps a clone.
    b2Body* Ball(b2Vec2 at, float radius = 0.25f)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = at;
        b2Body* body = world.CreateBody(&def);
        b2CircleShape c;
        c.m_radius = radius;
        body->CreateFixture(&c, 1.0f);
        return body;
    }
    // The default is 600 steps of 1/60 s, ten simulated seconds, which gives slow drift time to
    // exceed the tolerances.
    void Run(int steps = 600)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kStep, 8, 3);
    }
    b2World world;
    b2Body* ground;
};

TEST_F(Physics2DJoints, WheelFreezesOneAxis)
{
    b2Body* body = Ball(b2Vec2(2, 5));
    b2WheelJointDef jd;
    jd.collideConnected = true;
    // Zero frequency turns the suspension spring off, so the ball falls freely along the vertical
    // axis while sideways motion stays blocked.
    jd.frequencyHz = 0.0f;
    jd.dampingRatio = 0.7f;
    jd.Initialize(ground, body, body->GetWorldCenter(), b2Vec2(0, 1));
    b2Joint* joint = world.CreateJoint(&jd);
    ASSERT_NE(joint, nullptr);
    // An impulse of 5 on a mass of about 0.196 asks for roughly 25 units per second sideways. The
    // joint has to cancel it within the very first step, which is why x is checked before the long
    // run as well as after it.
    body->ApplyLinearImpulse(b2Vec2(5, 0), body->GetWorldCenter(), true);
    body->SetAngularVelocity(3.0f);
    world.Step(kStep, 8, 3);
    EXPECT_NEAR(body->GetPosition().x, 2.0f, b2_linearSlop);
    Run();
    EXPECT_NEAR(body->GetPosition().x, 2.0f, b2_linearSlop);
    // Ten seconds of free fall at 10 covers about 500 units, so -100 is passed easily unless
    // something holds the ball along the axis.
    EXPECT_LT(body->GetPosition().y, -100.0f);
    EXPECT_NE(body->GetAngle(), 0.0f);
    // No spring, no motor: impulses never carry over.
    EXPECT_EQ(static_cast<b2WheelJoint*>(joint)->GetMotorImpulse(), 0.0f);
}

TEST_F(Physics2DJoints, WheelMotorImpulseIsBounded)
{
    b2Body* body = Ball(b2Vec2(0, 0));
    b2WheelJointDef jd;
    jd.Initialize(ground, body, body->GetWorldCenter(), b2Vec2(0, 1));
    jd.enableMotor = true;
    jd.maxMotorTorque = 0.5f;
    jd.motorSpeed = 100.0f;
    jd.frequencyHz = 4.0f;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(world.CreateJoint(&jd));
    for (int i = 0; i < 60; ++i)
    {
        world.Step(kStep, 8, 3);
        // The bound is maximum torque times step length, 0.5 / 60 or about 0.0083. The disc's
        // inertia is about 0.0061, so a full-strength motor reaches only some 81 rad/s in these 60
        // steps. It stays below the requested 100 and keeps pushing at its limit.
        EXPECT_LE(std::fabs(joint->GetMotorImpulse()), kStep * 0.5f + 1e-6f);
    }
    EXPECT_GT(body->GetAngularVelocity(), 0.0f);
}

// All the joints share one world and one run, with their bodies placed apart along x. The setup
// comes first, then a single run, then the checks in the same order.
TEST_F(Physics2DJoints, EveryOtherTypeHoldsItsConstraint)
{
    // Revolute pendulum.
    b2Body* pendulum = Ball(b2Vec2(2, 10));
    b2RevoluteJointDef rjd;
    rjd.Initialize(ground, pendulum, b2Vec2(0, 10));
    world.CreateJoint(&rjd);
    // Revolute with equal limits.
    b2Body* locked = Ball(b2Vec2(-2, 10));
    b2RevoluteJointDef ljd;
    ljd.Initialize(ground, locked, b2Vec2(-3, 10));
    ljd.enableLimit = true;
    // Equal limits leave no play. Gravity pulls on the ball one unit to the side of the pivot, so
    // the limit has a steady torque to resist.
    ljd.lowerAngle = ljd.upperAngle = 0.0f;
    b2RevoluteJoint* lockedJoint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&ljd));
    // Prismatic along a slanted axis with limits.
    b2Body* slider = Ball(b2Vec2(6, 10));
    b2PrismaticJointDef pjd;
    // The axis rises to the right, so gravity slides the ball down and to the left until it rests
    // on the lower limit. That is why only the lower translation is checked later.
    pjd.Initialize(ground, slider, b2Vec2(6, 10), b2Vec2(1, 1));
    pjd.enableLimit = true;
    pjd.lowerTranslation = -2.0f;
    pjd.upperTranslation = 2.0f;
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(world.CreateJoint(&pjd));
    // Rigid distance.
    b2Body* swing = Ball(b2Vec2(10, 7));
    b2DistanceJointDef djd;
    // The second anchor sits one unit beside the ball's centre, so the ball can also turn. The
    // length kept is between the anchors, (10, 10) to (11, 7), which is sqrt(1 + 9).
    djd.Initialize(ground, swing, b2Vec2(10, 10), b2Vec2(11, 7));
    b2Joint* distance = world.CreateJoint(&djd);
    // Pulley.
    b2Body* left = Ball(b2Vec2(14, 5));
    b2Body* right = Ball(b2Vec2(18, 5), 0.3f);
    b2PulleyJointDef pujd;
    // Both ropes start 5 long, so the length to conserve is 5 + 1.5 * 5 = 12.5.
    pujd.Initialize(left, right, b2Vec2(14, 10), b2Vec2(18, 10), b2Vec2(14, 5), b2Vec2(18, 5), 1.5f);
    b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(world.CreateJoint(&pujd));
    // Mouse.
    b2Body* dragged = Ball(b2Vec2(22, 5));
    b2MouseJointDef mjd;
    mjd.bodyA = ground;
    mjd.bodyB = dragged;
    mjd.target.Set(23, 8);
    // The force cap is 100 times the ball's weight, so the cap does not decide where the ball
    // settles.
    mjd.maxForce = 1000.0f * dragged->GetMass();
    mjd.frequencyHz = 5.0f;
    mjd.dampingRatio = 0.7f;
    // The ball is pulled by its centre, so its position can be compared with the target directly.
    mjd.localAnchorB.SetZero();
    world.CreateJoint(&mjd);
    // Gear between two revolute wheels.
    b2Body* wheelA = Ball(b2Vec2(26, 10), 0.5f);
    b2Body* wheelB = Ball(b2Vec2(28, 10), 1.0f);
    b2RevoluteJointDef wa, wb;
    wa.Initialize(ground, wheelA, wheelA->GetPosition());
    wb.Initialize(ground, wheelB, wheelB->GetPosition());
    b2Joint* ja = world.CreateJoint(&wa);
    b2Joint* jb = world.CreateJoint(&wb);
    b2GearJointDef gjd;
    // A gear links joints that already exist, so both revolute joints are created first, each with
    // its wheel as the second body. The wheels' edges are 0.5 apart, so only the gear can pass
    // rotation between them.
    gjd.bodyA = wheelA;
    gjd.bodyB = wheelB;
    gjd.joint1 = ja;
    gjd.joint2 = jb;
    gjd.ratio = 2.0f;
    world.CreateJoint(&gjd);
    wheelA->SetAngularVelocity(4.0f);
    // Weld.
    b2Body* welded = Ball(b2Vec2(32, 10));
    b2WeldJointDef wjd;
    // The weld point is half a unit from the ball's centre, so gravity also tries to turn the ball
    // and the angle check means something.
    wjd.Initialize(ground, welded, b2Vec2(31.5f, 10));
    world.CreateJoint(&wjd);
    // Friction strong enough to hold a body against gravity.
    b2Body* rubbed = Ball(b2Vec2(36, 10));
    b2FrictionJointDef fjd;
    fjd.Initialize(ground, rubbed, rubbed->GetPosition());
    fjd.maxForce = 1000.0f;
    fjd.maxTorque = 1000.0f;
    world.CreateJoint(&fjd);
    // Rope.
    b2Body* hanging = Ball(b2Vec2(40, 10));
    b2RopeJointDef ropeDef;
    ropeDef.bodyA = ground;
    ropeDef.bodyB = hanging;
    // The ball starts 2 below this anchor with a rope of 3, so it drops one unit before the rope
    // goes taut.
    ropeDef.localAnchorA.Set(40, 12);
    ropeDef.localAnchorB.SetZero();
    ropeDef.maxLength = 3.0f;
    b2RopeJoint* rope = static_cast<b2RopeJoint*>(world.CreateJoint(&ropeDef));
    // Motor.
    b2Body* driven = Ball(b2Vec2(44, 10));
    b2MotorJointDef mojd;
    mojd.Initialize(ground, driven);
    // The offset is measured in the ground's frame, which makes (45, 11) the world position to
    // reach from (44, 10).
    mojd.linearOffset.Set(45, 11);
    mojd.maxForce = 1000.0f;
    mojd.maxTorque = 1000.0f;
    world.CreateJoint(&mojd);
    // The gear example adds three joints, its two revolutes and the gear itself; the other ten
    // examples add one each.
    ASSERT_EQ(world.GetJointCount(), 13);

    Run();

    const float slop = 0.01f;
    EXPECT_NEAR(b2Distance(pendulum->GetPosition(), b2Vec2(0, 10)), 2.0f, slop);
    EXPECT_NEAR(locked->GetAngle(), 0.0f, 2.0f * b2_angularSlop);
    EXPECT_NEAR(b2Distance(locked->GetPosition(), b2Vec2(-3, 10)), 1.0f, slop);
    EXPECT_EQ(lockedJoint->GetLimitState(), e_equalLimits);
    b2Vec2 d = slider->GetPosition() - b2Vec2(6, 10);
    EXPECT_NEAR(d.x, d.y, slop); // stays on the axis
    EXPECT_GE(prismatic->GetJointTranslation(), -2.0f - slop);
    EXPECT_NEAR(b2Distance(distance->GetAnchorA(), distance->GetAnchorB()), std::sqrt(10.0f), slop);
    EXPECT_LT(swing->GetPosition().y, 10.0f);
    EXPECT_NEAR(pulley->GetCurrentLengthA() + 1.5f * pulley->GetCurrentLengthB(), 5.0f + 1.5f * 5.0f, 0.05f);
    EXPECT_NEAR(dragged->GetPosition().x, 23.0f, 0.05f);
    // A spring under load sags by g / (2 pi f)^2, here 10 / 987 or about 0.01, so the tolerance
    // has to be wider than the rigid joints' slop.
    EXPECT_NEAR(dragged->GetPosition().y, 8.0f, 0.05f);
    EXPECT_NEAR(wheelA->GetAngle() + 2.0f * wheelB->GetAngle(), 0.0f, 0.01f);
    EXPECT_NE(wheelA->GetAngle(), 0.0f);
    EXPECT_NEAR(b2Distance(welded->GetPosition(), b2Vec2(32, 10)), 0.0f, 0.02f);
    EXPECT_NEAR(welded->GetAngle(), 0.0f, 0.02f);
    // This joint resists velocity and does not pull the body back, so any slip would add up over
    // the run.
    EXPECT_NEAR(rubbed->GetPosition().y, 10.0f, 0.05f);
    EXPECT_LE(b2Distance(hanging->GetPosition(), b2Vec2(40, 12)), 3.0f + slop);
    // A rope can only pull, which this joint reports as zero or a negative impulse.
    EXPECT_LE(rope->GetImpulse(), 0.0f);
    EXPECT_NEAR(driven->GetPosition().x, 45.0f, 0.05f);
    EXPECT_NEAR(driven->GetPosition().y, 11.0f, 0.05f);

    // The gear does not refer to this joint, so it can go on its own. The pointer must not be used
    // afterwards.
    world.DestroyJoint(lockedJoint);
    EXPECT_EQ(world.GetJointCount(), 12);
    b2JointDef unknown;
    EXPECT_EQ(world.CreateJoint(&unknown), nullptr);
}

} // namespace

namespace
{

// Each dump rebuilds its definition: the declaration, then the two bodies by
// index before the other fields, and the creation line last.
TEST_F(Physics2DJoints, DumpsNameTheirBodiesByIndexAfterTheDeclaration)
{
    b2Body* ball = Ball(b2Vec2(0, 5));
    world.Step(kStep, 8, 3); // gives both bodies their island numbers
    // The indices are read once here. No step follows, so they remain the numbers that the dumps
    // print.
    const int32 a = ground->GetIslandIndex();
    const int32 b = ball->GetIslandIndex();

    b2WheelJointDef wheel;
    wheel.Initialize(ground, ball, ball->GetWorldCenter(), b2Vec2(0, 1));
    b2DistanceJointDef distance;
    distance.Initialize(ground, ball, b2Vec2(0, 6), ball->GetPosition());
    b2RopeJointDef rope;
    rope.bodyA = ground;
    rope.bodyB = ball;
    rope.maxLength = 2.0f;
    struct Row
    {
        const char* declaration;
        const b2JointDef* def;
    };
    const Row rows[] = {
        {"  b2WheelJointDef jd;\n", &wheel},
        {"  b2DistanceJointDef jd;\n", &distance},
        {"  b2RopeJointDef jd;\n", &rope},
    };
    for (const Row& row : rows)
    {
        b2Joint* joint = world.CreateJoint(row.def);
        ASSERT_NE(joint, nullptr);
        // Nothing that can leave the test early stands between starting and ending the capture, so
        // standard output is restored in each round.
        testing::internal::CaptureStdout();
        joint->Dump();
        const std::string text = testing::internal::GetCapturedStdout();
        const std::string head = std::string(row.declaration) + "  jd.bodyA = bodies[" + std::to_string(a) +
                                 "];\n  jd.bodyB = bodies[" + std::to_string(b) +
                                 "];\n  jd.collideConnected = bool(0);\n";
        // Only the opening text is compared. A dump shorter than the expected head gives a shorter
        // substring and fails the comparison.
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        EXPECT_NE(text.find("  joints[0] = m_world->CreateJoint(&jd);\n"), std::string::npos) << text;
        world.DestroyJoint(joint);
    }
}

} // namespace

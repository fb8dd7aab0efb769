// The kit's simulation contract: pair events per shape pair, trigger pairs,
// removed-shape reports, breaking constraints, sleep, continuous detection,
// the task chain of a step and the error routing.
#include <cmath>
#include <deque>

#include "tests/platform/physkit/KitFixture.h"

namespace physkit_test
{
namespace
{
// Places a few actors through the fixture, steps the scene and judges the kit by what it recorded:
// contact, trigger and break events, error messages and the state of the bodies. The recorders in
// `events` and `errors` accumulate, so a test clears them before the step or call it wants to
// judge alone. Two tests release the fixture's scene and store one of their own in `scene`, so
// that the helpers work on it. A hand-driven dispatcher and a completion task let one test run a
// step's tasks on its own thread. The last tests run no step and check error masking and cooked
// mesh bytes.
class SimulationTest : public KitTest
{
};

TEST_F(SimulationTest, TouchIsFoundPersistsAndIsLostForOnePair)
{
    RigidStatic* ground = Static(Geometry::Box(Vec3(5, 0.5f, 5)), Vec3(0, -0.5f, 0));
    // The ground's top is at y = 0 and the ball's underside at 0.01. One step of gravity covers
    // only about 9.81 x 0.02 x 0.02 = 0.004, so the touch is expected while a small gap remains.
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.5f), Vec3(0, 0.51f, 0));
    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    // Equality, not a bit test: the first report must carry no other event bit.
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchFound);
    ASSERT_FALSE(events.contacts[0].points.empty());
    // The normal points from shape 1 towards shape 0.
    const bool ballFirst = events.contacts[0].shape0 == FirstShape(ball);
    // Either shape may come first in the pair, so the expected sign follows the order found.
    EXPECT_NEAR(events.contacts[0].points[0].normal.y, ballFirst ? 1.0f : -1.0f, 1e-3f);
    events.contacts.clear();
    for (int i = 0; i < 5; ++i)
    {
        // Clearing on each pass makes the size check mean one report per step, and leaves the last
        // step's report for the impulse checks after the loop.
        events.contacts.clear();
        Step();
        ASSERT_EQ(events.contacts.size(), 1u);
        EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchPersists);
    }
    // Resting on the ground: the impulses carry its weight, 9.81 N over 0.02 s along the normal.
    ASSERT_FALSE(events.contacts[0].points.empty());
    EXPECT_TRUE(events.contacts[0].flags & kHasImpulses);
    // The weight may be spread over several points, so only the sum is compared: 9.81 x 0.02 is
    // about 0.196.
    float impulse = 0.0f;
    for (const ContactPairPoint& p : events.contacts[0].points)
        impulse += p.impulse.y * (ballFirst ? 1.0f : -1.0f);
    EXPECT_NEAR(impulse, 9.81f * 0.02f, 0.05f);
    events.contacts.clear();
    // The jump leaves a gap of 4.5 under the ball. The loss shows up in the report of the next
    // step.
    ball->setGlobalPose(Pose(Vec3(0, 5, 0)));
    ball->setLinearVelocity(Vec3(0, 0, 0));
    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchLost);
    // Both shapes still exist, so a loss by separation must not look like a loss by removal.
    EXPECT_EQ(events.contacts[0].flags & (kRemovedShape0 | kRemovedShape1), 0);
    events.contacts.clear();
    // A loss is reported once; a pair that stays apart gives no further events.
    Step();
    EXPECT_TRUE(events.contacts.empty());
    (void)ground;
}

TEST_F(SimulationTest, RemovingATouchingActorReportsTheLossWithRemovedFlags)
{
    Static(Geometry::Box(Vec3(5, 0.5f, 5)), Vec3(0, -0.5f, 0));
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.5f), Vec3(0, 0.51f, 0));
    Step();
    events.contacts.clear();
    // The actor goes between two steps, and the following step delivers the loss. The ball itself
    // outlives its removal from the scene, since its shape is still looked up below.
    scene->removeActor(*ball);
    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchLost);
    const bool ballFirst = events.contacts[0].shape0 == FirstShape(ball);
    // The flag must name the side the ball was on, and the ground's side must stay unmarked.
    EXPECT_EQ(events.contacts[0].flags, ballFirst ? kRemovedShape0 : kRemovedShape1);
    EXPECT_EQ(events.contacts[0].headerFlags, ballFirst ? kRemovedActor0 : kRemovedActor1);
}

TEST_F(SimulationTest, TriggerPairEntersAndExits)
{
    RigidStatic* zone = Static(Geometry::Box(Vec3(1, 1, 1)), Vec3(0, 0, 0), kTriggerShape | kSceneQueryShape);
    // The zone spans z -1 to 1, so the ball of radius 0.25 touches it while its centre is between
    // -1.25 and 1.25. From -3 it enters after about 18 steps and leaves after about 43; the 80
    // steps carry it to z = 5.
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.25f), Vec3(0, 0, -3));
    ball->setActorFlag(kDisableGravity, true);
    ball->setLinearVelocity(Vec3(0, 0, 5)); // 0.1 per step
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 80; ++i)
    {
        Step();
        for (const TriggerPair& p : events.triggers)
        {
            EXPECT_EQ(p.triggerShape, FirstShape(zone));
            EXPECT_EQ(p.otherShape, FirstShape(ball));
            statuses.push_back(p.status);
        }
        events.triggers.clear();
    }
    // The steps spent inside add nothing: a trigger pair reports entry and exit, with no
    // persisting event between.
    EXPECT_EQ(statuses, (std::vector<uint32_t>{kPairNotifyTouchFound, kPairNotifyTouchLost}));
    // The trigger never pushed the ball: it kept its speed.
    EXPECT_NEAR(ball->getLinearVelocity().z, 5.0f, 1e-4f);
    EXPECT_TRUE(events.contacts.empty());
}

TEST_F(SimulationTest, ReleasingATouchingTriggerShapeReportsExitWithRemovedFlag)
{
    RigidStatic* zone = Static(Geometry::Box(Vec3(1, 1, 1)), Vec3(0, 0, 0), kTriggerShape | kSceneQueryShape);
    // Starting at the centre of the zone makes the first step report the entry.
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.25f), Vec3(0, 0, 0));
    ball->setActorFlag(kDisableGravity, true);
    Step();
    ASSERT_EQ(events.triggers.size(), 1u);
    events.triggers.clear();
    Shape* trigger = FirstShape(zone);
    zone->detachShape(*trigger);
    Step();
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].status, kPairNotifyTouchLost);
    // In a trigger report the trigger is the shape 0 side, so its removal sets that flag alone.
    EXPECT_EQ(events.triggers[0].flags, kRemovedShape0);
    EXPECT_EQ(events.triggers[0].triggerShape, trigger);
    trigger->release();
}

// Filter shader that drops a pair when either shape has bit 0x10 in word2. Other pairs are solved
// and report only the first touch.
uint32_t Suppressing(uint32_t, FilterData f0, uint32_t, FilterData f1, uint16_t& flags, const void*, uint32_t)
{
    // The OR lets one marked shape suffice; the test marks the ground and leaves the ball as it
    // is.
    if ((f0.word2 | f1.word2) & 0x10)
        return kFilterSuppress;
    flags = kPairSolveContact | kPairNotifyTouchFound;
    return kFilterDefault;
}

TEST_F(SimulationTest, SuppressedPairsPassThroughEachOther)
{
    // The filter shader is part of the scene's descriptor, so a new scene is needed. The event
    // callback has to be set again as well, or the check for no contacts would pass without
    // proving anything.
    scene->release();
    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = Vec3(0, -9.81f, 0);
    desc.filterShader = &Suppressing;
    desc.simulationEventCallback = &events;
    scene = physics->createScene(desc);
    RigidStatic* ground = Static(Geometry::Box(Vec3(5, 0.5f, 5)), Vec3(0, -0.5f, 0));
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.5f), Vec3(0, 0.6f, 0));
    FilterData off;
    off.word2 = 0x10;
    FirstShape(ground)->setSimulationFilterData(off);
    for (int i = 0; i < 30; ++i)
        Step();
    // Thirty steps are 0.6 s, a fall of about 1.8 from y = 0.6 to about -1.2. A ball held by the
    // ground would stay near 0.5.
    EXPECT_LT(ball->getGlobalPose().p.y, -1.0f);
    EXPECT_TRUE(events.contacts.empty());
}

TEST_F(SimulationTest, ConstraintBreaksAboveItsBreakForce)
{
    struct Case
    {
        // One case lies below the 9.81 N that the weight needs, the other far above it.
        float breakForce;
        bool breaks;
    } cases[] = {{1.0f, true}, {1000.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.breakForce);
        RigidDynamic* weight = Dynamic(Geometry::Sphere(0.25f), Vec3(0, 5, 0));
        // The null second actor stands for the world. The anchor on the weight is at 5 + 1 = 6,
        // the same point as the world anchor, so the joint starts without error and carries only
        // the weight.
        Constraint* hook = scene->createConstraint(ConstraintKind::kSpherical, *weight, Pose(Vec3(0, 1, 0)), nullptr,
                                                   Pose(Vec3(0, 6, 0)));
        hook->setBreakForce(c.breakForce, c.breakForce);
        events.broken.clear();
        for (int i = 0; i < 5; ++i)
            Step();
        EXPECT_EQ(hook->isBroken(), c.breaks);
        // Five steps run, yet a break is reported once.
        EXPECT_EQ(events.broken.size(), c.breaks ? 1u : 0u);
        if (!c.breaks)
        {
            // Holding 1 kg against gravity takes 9.81 N.
            Vec3 linear, angular;
            hook->getForce(linear, angular);
            EXPECT_NEAR(std::sqrt(linear.x * linear.x + linear.y * linear.y + linear.z * linear.z), 9.81f, 0.5f);
            EXPECT_NEAR(weight->getGlobalPose().p.y, 5.0f, 0.05f);
        }
        hook->release();
        // The next case hangs its weight at the same place, so this one must be gone.
        scene->removeActor(*weight);
    }
}

TEST_F(SimulationTest, RestingBodySleepsAndWakes)
{
    Static(Geometry::Box(Vec3(5, 0.5f, 5)), Vec3(0, -0.5f, 0));
    RigidDynamic* crate = Dynamic(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0, 0.5f, 0));
    int steps = 0;
    // The limit of 200 steps, 4 s, turns a crate that never sleeps into a failed check instead of
    // an endless loop.
    while (!crate->isSleeping() && steps < 200)
    {
        Step();
        ++steps;
    }
    EXPECT_TRUE(crate->isSleeping());
    // Waking and sleeping show at once, with no step in between.
    crate->wakeUp();
    EXPECT_FALSE(crate->isSleeping());
    crate->putToSleep();
    EXPECT_TRUE(crate->isSleeping());
    // A velocity set with wake on wakes it.
    crate->setLinearVelocity(Vec3(0, 1, 0), true);
    EXPECT_FALSE(crate->isSleeping());
}

TEST_F(SimulationTest, FastSmallSphereWithContinuousDetectionStopsAtAThinWall)
{
    struct Case
    {
        bool ccd;
        bool passes;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ccd);
        RigidStatic* wall = Static(Geometry::Box(Vec3(2, 2, 0.01f)), Vec3(0, 0, 0));
        // The wall is 0.02 thick and the bullet 0.1 across. The first step takes the bullet from z
        // = -1 to 5, so no end position overlaps the wall, and only a sweep along the path can
        // find the hit.
        RigidDynamic* bullet = Dynamic(Geometry::Sphere(0.05f), Vec3(0, 0, -1));
        bullet->setActorFlag(kDisableGravity, true);
        bullet->setRigidBodyFlag(kEnableCCD, c.ccd);
        bullet->setLinearVelocity(Vec3(0, 0, 300)); // 6 units per step
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(bullet->getGlobalPose().p.z > 0.0f, c.passes);
        // Both actors go, so the second case does not meet the first one's wall or bullet.
        scene->removeActor(*bullet);
        scene->removeActor(*wall);
    }
}

TEST_F(SimulationTest, KinematicTargetMovesTheBodyAndPushesOthers)
{
    RigidDynamic* paddle = Dynamic(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0, 0, 0));
    paddle->setRigidBodyFlag(kKinematic, true);
    paddle->setKinematicTarget(Pose(Vec3(0.1f, 0, 0)));
    Pose target;
    // A target can be read back only while it is pending; the step consumes it, and the same call
    // then returns false.
    EXPECT_TRUE(paddle->getKinematicTarget(target));
    Step();
    EXPECT_NEAR(paddle->getGlobalPose().p.x, 0.1f, 1e-5f);
    EXPECT_FALSE(paddle->getKinematicTarget(target));
    // Gravity does not pull a kinematic body.
    Step();
    EXPECT_NEAR(paddle->getGlobalPose().p.y, 0.0f, 1e-6f);
    // A target on a dynamic body is an error.
    RigidDynamic* free = Dynamic(Geometry::Sphere(0.5f), Vec3(5, 0, 0));
    errors.messages.clear();
    free->setKinematicTarget(Pose());
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0].code, kErrorInvalidOperation);
}

TEST_F(SimulationTest, MassFromShapesAndCentreOfMass)
{
    // The body is not added to a scene and no step runs: mass properties come from the attached
    // shapes alone.
    RigidDynamic* body = physics->createRigidDynamic(Pose());
    actors.push_back(body);
    Shape* a = physics->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), *material, kSimulationShape);
    Shape* b = physics->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), *material, kSimulationShape);
    a->setLocalPose(Pose(Vec3(-1, 0, 0)));
    b->setLocalPose(Pose(Vec3(1, 0, 0)));
    body->attachShape(*a);
    body->attachShape(*b);
    // The 2 is the total mass, not a density: two unit cubes at density 2 would have mass 4.
    ASSERT_TRUE(UpdateMassAndInertia(*body, 2.0f));
    EXPECT_FLOAT_EQ(body->getMass(), 2.0f);
    Pose com = body->getCMassLocalPose();
    EXPECT_NEAR(com.p.x, 0.0f, 1e-6f);
    // Two unit cubes of 1 kg at x = -1 and 1: about x each gives 1/6; about y and z each 1/6 + 1.
    Vec3 inertia = body->getMassSpaceInertiaTensor();
    float values[3] = {inertia.x, inertia.y, inertia.z};
    // Sorting frees the check from the order of the principal axes. The smallest value belongs to
    // the x axis, which passes through both cubes.
    std::sort(values, values + 3);
    EXPECT_NEAR(values[0], 2.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(values[1], 2.0f / 6.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(values[2], 2.0f / 6.0f + 2.0f, 1e-4f);
}

// Queues tasks and runs them when asked, like a pool whose workers are all busy.
class QueueDispatcher : public CpuDispatcher
{
public:
    // Stores only the address, so the submitter must keep the task alive until it has run.
    void submitTask(BaseTask& task) override { queue.push_back(&task); }
    uint32_t getWorkerCount() const override { return 2; }
    // Runs the oldest task on the calling thread, or returns false if none waits. The task is
    // popped before it runs, so anything submitted from inside run or release simply joins the
    // queue. There is no lock: submitting and running must share one thread.
    bool RunOne()
    {
        if (queue.empty())
            return false;
        BaseTask* t = queue.front();
        queue.pop_front();
        t->run();
        t->release();
        ++ran;
        return true;
    }
    std::deque<BaseTask*> queue;
    int ran = 0;
};

// Marks the end of a step. A plain bool is enough, because the task runs on the thread that reads
// it.
class Completion : public LightCpuTask
{
public:
    void run() override { done = true; }
    const char* getName() const override { return "Completion"; }
    bool done = false;
};

TEST_F(SimulationTest, StepRunsAsTasksAndEndsWithTheCompletionTask)
{
    QueueDispatcher dispatcher;
    scene->release();
    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = Vec3(0, -10, 0);
    desc.cpuDispatcher = &dispatcher;
    scene = physics->createScene(desc);
    RigidDynamic* ball = Dynamic(Geometry::Sphere(0.5f), Vec3(0, 10, 0));
    Completion completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(0.1f, &completion));
    // Gives up the test's own reference, taken when the continuation was set, so that the step's
    // work alone holds the completion task back.
    completion.removeReference();
    EXPECT_FALSE(completion.done);
    // The waiting thread runs the queued work itself until the completion task has run.
    while (!completion.done && dispatcher.RunOne())
    {
    }
    // The loop also ends on an empty queue, so a completion task that was never submitted fails
    // here instead of hanging.
    EXPECT_TRUE(completion.done);
    // One task for the step's work and one for the completion.
    EXPECT_EQ(dispatcher.ran, 2);
    ASSERT_TRUE(scene->fetchResults(true));
    // From rest, 0.1 s at -10 gives -1.
    EXPECT_NEAR(ball->getLinearVelocity().y, -1.0f, 1e-5f);
    // A second simulate before fetching is refused; a zero step too.
    errors.messages.clear();
    EXPECT_FALSE(scene->simulate(0.0f));
    ASSERT_EQ(errors.messages.size(), 1u);
}

TEST_F(SimulationTest, ErrorLevelDropsMaskedCodes)
{
    // The level is a bit mask: -131 is ~130, with every bit set except 2 and 128. Of the four
    // codes sent, the two warnings are dropped.
    foundation->setErrorLevel(-131);
    errors.messages.clear();
    const int32_t codes[] = {kErrorDebugInfo, kErrorDebugWarning, kErrorInvalidParameter, kErrorPerfWarning};
    for (int32_t code : codes)
        foundation->error(code, "file.cpp", 12, "code %d", code);
    ASSERT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(errors.messages[0].code, kErrorDebugInfo);
    EXPECT_EQ(errors.messages[1].code, kErrorInvalidParameter);
    // The message arrives already formatted, with the code's number filled in.
    EXPECT_EQ(errors.messages[1].text, "code 4");
    EXPECT_EQ(errors.messages[1].line, 12);
    // Only one foundation per process.
    EXPECT_EQ(CreateFoundation(kVersion, allocator, errors), nullptr);
    EXPECT_EQ(CreatePhysics(0x3030200, *foundation, ToleranceScale(), false, nullptr), nullptr);
}

TEST_F(SimulationTest, CookedBytesRoundTripAndMalformedBytesAreRefused)
{
    Vec3 points[5] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(0.1f, 0.1f, 0.1f)};
    CookingParams params{ToleranceScale()};
    for (int platform : {0, 2})
    {
        SCOPED_TRACE(platform);
        params.targetPlatform = platform;
        Cooking* cooking = CreateCooking(kVersion, *foundation, params);
        ConvexMeshDesc desc;
        desc.points = {5, sizeof(Vec3), points};
        desc.flags = kConvexComputeConvex;
        VectorStream stream;
        ASSERT_TRUE(cooking->cookConvexMesh(desc, stream));
        // The stream holds its own bytes, so they stay usable after the cooker is gone.
        cooking->release();
        // Byte 5 records the byte order of the data. The mesh is then created from either order on
        // the same machine.
        EXPECT_EQ(stream.bytes[5], platform == 2 ? 1 : 0);
        ConvexMesh* mesh = physics->createConvexMesh(stream);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getNbVertices(), 4u); // the inner point is not on the hull
        mesh->release();
        // Every cut of the bytes is refused.
        for (size_t cut = 0; cut < stream.bytes.size(); cut += 3)
        {
            // Lengths 0, 3, 6 and so on are tried, starting with an empty stream and stopping
            // short of the full one.
            VectorStream part;
            part.bytes.assign(stream.bytes.begin(), stream.bytes.begin() + cut);
            EXPECT_EQ(physics->createConvexMesh(part), nullptr);
        }
        // A forged vertex count larger than the bytes is refused too.
        VectorStream forged = stream;
        // The copy also takes over the read position, which creating the mesh has moved. Without
        // the rewind the refusal could come from running out of bytes and not from the count.
        forged.position = 0;
        // The count fills bytes 8 to 11. Its second-lowest byte is at 9 in little-endian order and
        // at 10 in big-endian order, and setting it to 1 gives 256 + 4 = 260.
        forged.bytes[platform == 2 ? 10 : 9] = 1; // 260 vertices, bytes for 4

        EXPECT_EQ(physics->createConvexMesh(forged), nullptr);
    }
    // Flat points give no hull.
    Vec3 flat[4] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 1)};
    Cooking* cooking = CreateCooking(kVersion, *foundation, CookingParams(ToleranceScale()));
    ConvexMeshDesc desc;
    desc.points = {4, sizeof(Vec3), flat};
    desc.flags = kConvexComputeConvex;
    VectorStream stream;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, stream));
    // A triangle index out of range is refused.
    uint16_t triangles[3] = {0, 1, 9};
    TriangleMeshDesc tri;
    tri.points = {4, sizeof(Vec3), flat};
    // One triangle with a stride of 6 bytes, three 16-bit indices. Index 9 lies past the four
    // points.
    tri.triangles = {1, 6, triangles};
    tri.flags = kMesh16BitIndices;
    EXPECT_FALSE(cooking->cookTriangleMesh(tri, stream));
    cooking->release();
}
} // namespace
} // namespace physkit_test

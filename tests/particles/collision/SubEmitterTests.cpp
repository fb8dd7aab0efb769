// Sub-emitters: the update order of spawners and targets, the collected list,
// what a child inherits from its parent particle, emission on death and
// collision, and the stored forms of the module.
#include <gtest/gtest.h>

#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSetTransfer.h"
#include "engine/particles/ParticleSubEmitters.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/particles/collision/CollisionTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace collision_test;

namespace
{
void Link(Emitter& parent, Emitter& child, int32_t type, int32_t properties = 0)
{
    parent.m().sub.enabled = true;
    SubEmitterData e;
    e.emitter = child.ps().GetInstanceID();
    e.type = type;
    e.properties = properties;
    parent.m().sub.subEmitters.push_back(e);
}

// A child that answers a death or collision with one burst of `count`.
void Burst(Emitter& child, float count)
{
    child.m().emission.enabled = true;
    child.m().emission.burstCount = 1;
    child.m().emission.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, count);
}
} // namespace

TEST(SubEmitters, ATargetIsUpdatedAfterItsSpawnerAndAtTheDeeperDepthOnly)
{
    // A spawns C at birth and B at death; B spawns C at birth. C is met at
    // depth 0 under A first, then at depth 1 under B: only the second stays.
    Emitter a("A"), b("B"), c("C");
    Link(a, c, 0);
    Link(a, b, 2);
    Link(b, c, 0);
    std::vector<ParticleSystem*> order, after;
    CollectParticleJobOrder(a.ps(), order, after);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &a.ps());
    EXPECT_EQ(order[1], &b.ps());
    EXPECT_EQ(order[2], &c.ps());
    EXPECT_EQ(after[0], nullptr);
    EXPECT_EQ(after[1], &a.ps());
    EXPECT_EQ(after[2], &b.ps());
}

// Two spawners whose dying particles both fire the same target: a wiring
// fault the frame reports once and survives, updating the target after each
// spawner in turn, so it holds the bursts of both.
TEST(SubEmitters, ATargetSharedByTwoSpawnersIsReportedAndUpdatedAfterEach)
{
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = [] { return 0.02f; };
    host.unscaledDeltaTime = [] { return 0.02f; };
    {
        Emitter a("A"), b("B"), puff("Puff");
        Burst(puff, 5);
        Link(a, puff, 2);
        Link(b, puff, 2);
        for (Emitter* spawner : {&a, &b})
        {
            spawner->ps().Play();
            spawner->Add({1, 2, 0}, {0, 0, 0}, 0.2f);
            spawner->p().Get(kParticleAgePercent)[0] = 99.9f; // 10 s lifetime: dies within the step
        }
        LogCapture log;
        ParticleSystemsBeginUpdate();
        ParticleSystemsEndUpdate();
        EXPECT_EQ(a.p().Count(), 0u);
        EXPECT_EQ(b.p().Count(), 0u);
        EXPECT_EQ(puff.p().Count(), 10u);
        size_t reports = 0;
        for (const std::string& m : log.messages)
            reports += m == "Sub-emitters must be children of the system that spawns them";
        EXPECT_EQ(reports, 1u);
        ParticleSystemsSyncAll();
    }
    host = saved;
}

TEST(SubEmitters, ACycleOfSubEmittersIsFollowedOnce)
{
    Emitter a("A"), b("B");
    Link(a, b, 0);
    Link(b, a, 0);
    std::vector<ParticleSystem*> order, after;
    CollectParticleJobOrder(a.ps(), order, after);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], &b.ps());
}

TEST(SubEmitters, TheCollectedListIsSortedWithoutRepeats)
{
    Emitter parent, x("X"), y("Y");
    // Death X, birth Y, death X again (once), birth X: births then deaths.
    Link(parent, x, 2);
    Link(parent, y, 0, 1);
    Link(parent, x, 2, 4);
    Link(parent, x, 0);
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    int32_t births = 0, collisions = 0, deaths = 0;
    EXPECT_EQ(parent.m().sub.CollectSubEmitters(systems, &properties, births, collisions, deaths), 3);
    EXPECT_EQ(births, 2);
    EXPECT_EQ(collisions, 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(systems[2], &x.ps());
    // Disabled: nothing.
    parent.m().sub.enabled = false;
    EXPECT_EQ(parent.m().sub.CollectSubEmitters(systems, &properties, births, collisions, deaths), 0);
    EXPECT_EQ(births + collisions + deaths, 0);
}

// Up to 31 entries are put in order by moving each left past greater ones
// only, so of repeated (type, emitter) entries the first listed is the one kept.
TEST(SubEmitters, OfRepeatedEntriesTheFirstListedIsKept)
{
    Emitter parent, x("X");
    for (int32_t k = 0; k < 20; ++k)
        Link(parent, x, 0, k);
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    int32_t births = 0, collisions = 0, deaths = 0;
    ASSERT_EQ(parent.m().sub.CollectSubEmitters(systems, &properties, births, collisions, deaths), 1);
    EXPECT_EQ(births, 1);
    EXPECT_EQ(properties[0], 0);
}

TEST(SubEmitters, WhatTheChildInherits)
{
    Emitter parent;
    const size_t i = parent.Add({1, 2, 3}, {0, 0, 0}, 0.5f);
    parent.p().Get(kParticleRotationZ)[i] = 30.0f;
    parent.p().Get(kParticleAgePercent)[i] = 75.0f;
    parent.p().Get(kParticleInvStartLifetime)[i] = 0.25f; // 4 s
    parent.p().Colors()[i] = 0x80402010u;
    struct Row
    {
        int32_t flags;
        Vector3f rotation;
        float lifetime;
        Vector3f size;
        uint32_t color;
    };
    const Row rows[] = {
        {0, {0, 0, 0}, 1.0f, {1, 1, 1}, 0xFFFFFFFFu},
        {kSubEmitterInheritRotation, {30, 30, 30}, 1.0f, {1, 1, 1}, 0xFFFFFFFFu},
        // (1 - 0.75) / 0.25 = 1 s left.
        {kSubEmitterInheritLifetime, {0, 0, 0}, 1.0f, {1, 1, 1}, 0xFFFFFFFFu},
        {kSubEmitterInheritSize | kSubEmitterInheritColor, {0, 0, 0}, 1.0f, {0.5f, 0.5f, 0.5f}, 0x80402010u},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.flags);
        SubEmitterEmitParams params;
        FillSubEmitterInheritance(parent.ps(), i, r.flags, params);
        EXPECT_EQ(params.rotation.x, r.rotation.x);
        EXPECT_EQ(params.rotation.y, r.rotation.y);
        EXPECT_EQ(params.rotation.z, r.rotation.z);
        EXPECT_FLOAT_EQ(params.lifetime, r.lifetime);
        EXPECT_EQ(params.size.x, r.size.x);
        EXPECT_EQ(params.size.z, r.size.z);
        EXPECT_EQ(params.color, r.color);
    }
    // The lifetime bit at 50 % of 4 s passes 2 s.
    parent.p().Get(kParticleAgePercent)[i] = 50.0f;
    SubEmitterEmitParams half;
    FillSubEmitterInheritance(parent.ps(), i, kSubEmitterInheritLifetime, half);
    EXPECT_FLOAT_EQ(half.lifetime, 2.0f);
}

TEST(SubEmitters, ADyingParticleFiresItsDeathSubEmitterBurstAtItsPlace)
{
    Emitter parent("Sparks"), puff("Puff"), silent("Silent");
    Burst(puff, 5);
    Link(parent, puff, 2, kSubEmitterInheritLifetime);
    Link(parent, silent, 2); // no bursts: emits nothing
    parent.Add({1, 2, 0}, {0, 0, 0}, 0.2f);
    parent.p().Get(kParticleAgePercent)[0] = 99.95f; // 10 s lifetime: dies within the step
    parent.Add({7, 7, 0}, {0, 0, 0}, 0.2f);
    // Shorter than one fixed step: the new particles (whose inherited
    // lifetime is what the parent had left) are not simulated forward.
    parent.ps().Simulate(0.01f, false, false);
    EXPECT_EQ(parent.p().Count(), 1u);
    EXPECT_EQ(parent.Position(0).x, 7.0f);
    ASSERT_EQ(puff.p().Count(), 5u);
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(puff.Position(k).x, 1.0f);
        EXPECT_EQ(puff.Position(k).y, 2.0f);
    }
    EXPECT_EQ(silent.p().Count(), 0u);
    EXPECT_TRUE(puff.ps().GetState().isSubEmitter);
}

// A child's shape is turned to look along its parent particle's velocity
// (with up (0, |d.z|, 1 - |d.z|)) before its own rotation: a cone of angle 0
// and radius 0 sends every child along the cone's axis, local z, which then
// points where the parent flew. A parent at rest leaves the child's own
// orientation.
TEST(SubEmitters, ADeathSubEmittersShapeLooksAlongItsParentsVelocity)
{
    struct Case
    {
        const char* what;
        Vector3f parentVelocity;
        float childTurnY; // degrees about y of the child's transform
        Vector3f childVelocity;
    };
    const Case cases[] = {
        {"along +x", {3, 0, 0}, 0, {2, 0, 0}},
        {"along -y", {0, -0.5f, 0}, 0, {0, -2, 0}},
        {"at rest", {0, 0, 0}, 0, {0, 0, 2}},
        // The child's quarter turn about y takes its z to +x.
        {"at rest, child turned", {0, 0, 0}, 90, {2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Emitter parent("Sparks"), puff("Puff");
        Burst(puff, 3);
        puff.m().shape.enabled = true;
        puff.m().shape.type = kShapeCone;
        puff.m().shape.angle = 0.0f;
        puff.m().shape.radius.value = 0.0f;
        puff.m().initial.startSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
        puff.go().GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), c.childTurnY * 0.017453292f));
        puff.ps().UpdateEmitterTransform();
        Link(parent, puff, 2);
        parent.Add({1, 2, 0}, c.parentVelocity, 0.2f);
        parent.p().Get(kParticleAgePercent)[0] = 99.9f; // 10 s lifetime: dies within the step
        parent.ps().Simulate(0.02f, false, false);
        ASSERT_EQ(parent.p().Count(), 0u) << c.what;
        ASSERT_EQ(puff.p().Count(), 3u) << c.what;
        for (size_t k = 0; k < 3; ++k)
        {
            const Vector3f v = puff.Velocity(k);
            EXPECT_NEAR(v.x, c.childVelocity.x, 1e-4f) << c.what << " " << k;
            EXPECT_NEAR(v.y, c.childVelocity.y, 1e-4f) << c.what << " " << k;
            EXPECT_NEAR(v.z, c.childVelocity.z, 1e-4f) << c.what << " " << k;
        }
    }
}

// A child's new particles start the time the spawner still has to simulate
// behind them: they are taken forward in fixed steps of 0.02 s while that
// time lasts, and none are made when it outlasts their lifetime.
TEST(SubEmitters, NewChildParticlesAreSimulatedForwardByTheSpawnersTimeLeft)
{
    ASSERT_EQ(ParticleFixedDeltaTime(false), 0.02f);
    struct Case
    {
        const char* what;
        float frame;         // the parent's step, all of it left when it dies
        float childLifetime; // seconds
        size_t count;
        float z, age; // of every child after the frame
    };
    const Case cases[] = {
        // 0.05 s: two steps of 0.02 (0.01 s is left over): z = 2 x 0.04,
        // age 0.04 / 5 s = 0.8 percent.
        {"two steps", 0.05f, 5.0f, 3, 0.08f, 0.8f},
        // 0.01 s is shorter than one step: the children stay where they start.
        {"shorter than a step", 0.01f, 5.0f, 3, 0.0f, 0.0f},
        // 0.05 s outlasts a lifetime of 0.04 s: nothing is emitted.
        {"outlasting the lifetime", 0.05f, 0.04f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Emitter parent("Sparks"), puff("Puff");
        Burst(puff, 3);
        puff.m().shape.enabled = true;
        puff.m().shape.type = kShapeCone;
        puff.m().shape.angle = 0.0f;
        puff.m().shape.radius.value = 0.0f;
        puff.m().initial.startSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
        puff.m().initial.startLifetime.SetMode(kMinMaxCurveConstant, c.childLifetime);
        puff.ps().UpdateEmitterTransform();
        Link(parent, puff, 2);
        parent.Add({0, 0, 0}, {0, 0, 0}, 0.2f);
        parent.p().Get(kParticleAgePercent)[0] = 99.95f; // 10 s lifetime: dies within either step
        parent.ps().Simulate(c.frame, false, false);
        ASSERT_EQ(parent.p().Count(), 0u) << c.what;
        ASSERT_EQ(puff.p().Count(), c.count) << c.what;
        for (size_t k = 0; k < c.count; ++k)
        {
            EXPECT_NEAR(puff.Position(k).z, c.z, 1e-5f) << c.what << " " << k;
            EXPECT_NEAR(puff.p().Get(kParticleAgePercent)[k], c.age, 1e-4f) << c.what << " " << k;
        }
    }
}

TEST(SubEmitters, ACollisionSubEmitterFiresOnTheHitAndNeedsABurst)
{
    Emitter parent, sparks("Sparks"), silent("Silent");
    Burst(sparks, 3);
    Link(parent, sparks, 1);
    Link(parent, silent, 1);
    GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
    CollisionModule& c = parent.m().collision;
    c.enabled = true;
    c.planes[0] = floor->GetTransformPtr()->GetInstanceID();
    parent.Add({0, 0.05f, 0}, {0, -1, 0}, 0.2f);
    parent.ps().Simulate(0.02f, false, false);
    EXPECT_EQ(sparks.p().Count(), 3u);
    EXPECT_EQ(silent.p().Count(), 0u);
    DestroyObjectWithChecks(floor);
}

TEST(SubEmitters, KillingTheLastParticleCopiesItOntoItself)
{
    Emitter parent;
    parent.Add({1, 0, 0}, {0, 0, 0});
    parent.Add({2, 0, 0}, {0, 0, 0});
    KillParticleWithDeathSubEmitters(parent.ps(), 1);
    ASSERT_EQ(parent.p().Count(), 1u);
    EXPECT_EQ(parent.Position(0).x, 1.0f);
    KillParticleWithDeathSubEmitters(parent.ps(), 0);
    EXPECT_EQ(parent.p().Count(), 0u);
}

namespace
{
// The element as stored at version 1.
struct OldSubEmitterData
{
    InstanceID emitter = 0;
    int32_t type = 0;
    int32_t properties = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        PPtr<ParticleSystem> system(emitter);
        transfer.Transfer(system, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};
// The module as stored at class version 1: six fixed references.
struct OldSubModule
{
    bool enabled = true;
    InstanceID death1 = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        for (const char* name : {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
                                 "subEmitterDeath", "subEmitterDeath1"})
        {
            PPtr<ParticleSystem> system(std::string(name) == "subEmitterDeath1" ? death1 : 0);
            transfer.Transfer(system, name);
        }
    }
};
} // namespace

template <> struct SerializeTraits<OldSubEmitterData>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction> static void Transfer(OldSubEmitterData& d, TransferFunction& t) { d.Transfer(t); }
};
template <> struct SerializeTraits<OldSubModule>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction> static void Transfer(OldSubModule& d, TransferFunction& t) { d.Transfer(t); }
};
TEST(SubEmitterStoredForm, OldElementsLoseTheLifetimeBit)
{
    OldSubEmitterData old;
    old.type = 2;
    old.properties = 15;
    SubEmitterData now;
    ConvertValueThroughTree(old, now);
    EXPECT_EQ(now.type, 2);
    EXPECT_EQ(now.properties, 7);
}

TEST(SubEmitterStoredForm, VersionOneFieldsBecomeEntries)
{
    Emitter target("Target");
    OldSubModule old;
    old.death1 = target.ps().GetInstanceID();
    SubModule now;
    ConvertValueThroughTree(old, now);
    ASSERT_EQ(now.subEmitters.size(), 1u);
    EXPECT_EQ(now.subEmitters[0].type, 2);
    EXPECT_EQ(now.subEmitters[0].properties, 0);
    EXPECT_EQ(now.subEmitters[0].emitter, target.ps().GetInstanceID());
    EXPECT_TRUE(now.enabled);

    // No old field set: one entry with no emitter, which collecting skips.
    OldSubModule none;
    SubModule empty;
    ConvertValueThroughTree(none, empty);
    ASSERT_EQ(empty.subEmitters.size(), 1u);
    EXPECT_EQ(empty.subEmitters[0].emitter, 0);
    EXPECT_EQ(empty.SubEmitterCount(), 0);
}

// With autoRandomSeed off a restart replays the whole effect, the particles
// the spawner hands its birth sub-emitter included: the restart reseeds the
// target's generators from the target's own seed, and a stop at once empties
// the target with its spawner.
TEST(SubEmitters, ARestartReplaysTheSubEmittersParticles)
{
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = [] { return 0.02f; };
    host.unscaledDeltaTime = [] { return 0.02f; };
    {
        Emitter spawner("Spawner"), child("Child");
        child.ps().GetSettings().randomSeed = 4321;
        spawner.m().emission.enabled = true;
        spawner.m().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 100.0f);
        child.m().emission.enabled = true;
        child.m().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 200.0f);
        Link(spawner, child, 0);
        auto run = [&]
        {
            spawner.ps().Play();
            for (int frame = 0; frame < 6; ++frame)
            {
                ParticleSystemsBeginUpdate();
                ParticleSystemsEndUpdate();
            }
            ParticleSystemsSyncAll();
            const ParticleStorage& p = child.p();
            std::vector<uint32_t> seeds(p.Seeds(), p.Seeds() + p.Count());
            // Stopping at once takes the target's particles too.
            spawner.ps().StopWithChildren(true, 0);
            EXPECT_EQ(child.p().Count(), 0u);
            return seeds;
        };
        const std::vector<uint32_t> first = run();
        ASSERT_GT(first.size(), 4u);
        // Something else draws from the target's generators in between.
        child.m().initial.ResetRandom(99);
        EXPECT_EQ(run(), first);
        EXPECT_EQ(run(), first);
    }
    host = saved;
}

// The start values of particles emitted for a parent particle carry what it
// hands down, through the main module's start: a size scale (a, b, c) on a
// start size v without per-axis sizes gives (a v, b a v, c a v); the rotation
// sign turns offset and start rotation together; an axis is taken unchanged
// unless its squared length is at most 1e-5; the lifetime scales, the colour
// multiplies.
TEST(SubEmitters, TheChildsStartValuesCarryWhatItInherits)
{
    Emitter child("Child");
    InitialModule& initial = child.m().initial;
    initial.startSize.SetMode(kMinMaxCurveConstant, 2.0f);
    initial.startRotation.SetMode(kMinMaxCurveConstant, 0.25f);
    initial.startLifetime.SetMode(kMinMaxCurveConstant, 4.0f);
    ParticleStorage& p = child.p();
    p.Enable(kParticleGroupSize3D);
    p.Enable(kParticleGroupCurrentSize);
    p.Enable(kParticleGroupAxisOfRotation);
    const struct
    {
        float randomize;
        Vector3f axis, wantAxis;
    } rows[] = {
        {0.0f, {0, 0, 0.001f}, {0, 0, 1}}, // squared length 1e-6: no axis
        {0.5f, {0, 2, 0}, {0, 2, 0}},      // not normalised
        {1.0f, {0.002f, 0, 0.001f}, {0, 0, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.randomize);
        p.Clear();
        initial.randomizeRotationDirection = row.randomize;
        EmissionState emission;
        SubEmitterEmitParams params;
        params.emissionState = &emission;
        params.position = {1, 2, 3};
        params.count = 8;
        params.color = 0x80402010u;
        params.size = {0.5f, 2.0f, 3.0f};
        params.rotation = {0, 0, 0.5f};
        params.axisOfRotation = row.axis;
        params.lifetime = 0.5f;
        child.ps().EmitFromParent(params);
        ASSERT_EQ(p.Count(), 8u);
        int positive = 0, negative = 0;
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_FLOAT_EQ(p.Get(kParticleSizeX)[i], 1.0f);
            EXPECT_FLOAT_EQ(p.Get(kParticleSizeY)[i], 2.0f);
            EXPECT_FLOAT_EQ(p.Get(kParticleSizeZ)[i], 3.0f);
            EXPECT_FLOAT_EQ(p.Get(kParticleCurrentSizeY)[i], 2.0f);
            EXPECT_FLOAT_EQ(p.Get(kParticleCurrentSizeZ)[i], 3.0f);
            const float z = p.Get(kParticleRotationZ)[i];
            EXPECT_FLOAT_EQ(std::fabs(z), 0.75f);
            (z > 0 ? positive : negative) += 1;
            EXPECT_EQ(p.Get(kParticleAxisOfRotationX)[i], row.wantAxis.x);
            EXPECT_EQ(p.Get(kParticleAxisOfRotationY)[i], row.wantAxis.y);
            EXPECT_EQ(p.Get(kParticleAxisOfRotationZ)[i], row.wantAxis.z);
            // 0.5 x 4 s.
            EXPECT_FLOAT_EQ(p.Get(kParticleInvStartLifetime)[i], 0.5f);
            EXPECT_EQ(p.Colors()[i], 0x80402010u);
        }
        if (row.randomize == 0.0f)
            EXPECT_EQ(negative, 0);
        else if (row.randomize == 1.0f)
            EXPECT_EQ(positive, 0);
        else
            EXPECT_TRUE(positive > 0 && negative > 0) << positive << " " << negative;
    }
    // Only that emission inherited: the module is back to its defaults.
    EXPECT_EQ(initial.inheritedColor, 0xFFFFFFFFu);
    EXPECT_EQ(initial.inheritedSizeScale.y, 1.0f);
    EXPECT_EQ(initial.inheritedRotationOffset.z, 0.0f);
    EXPECT_EQ(initial.inheritedAxisOfRotation.y, 0.0f);
    EXPECT_EQ(initial.inheritedLifetimeScale, 1.0f);
}

// A stop that clears at once takes the spawner's sub-emitters with it, also
// one that sits below it, which the walk then does not stop a second time;
// a stop that lets particles run out leaves the sub-emitters emitting for
// the spawner's living particles. Without children the walk ends at the spawner.
TEST(SubEmitters, AStopAtOnceTakesTheSubEmittersWithIt)
{
    const struct
    {
        bool withChildren;
        int behaviour;
        bool childEmpty, childEmitting, otherEmpty;
    } rows[] = {
        {true, 1, false, true, false},
        {true, 0, true, false, true},
        {false, 0, true, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.withChildren << " " << row.behaviour);
        Emitter spawner("Spawner"), child("Child"), other("Other");
        child.go().GetTransformPtr()->SetParent(spawner.go().GetTransformPtr());
        other.go().GetTransformPtr()->SetParent(spawner.go().GetTransformPtr());
        Link(spawner, child, 0);
        for (Emitter* e : {&spawner, &child, &other})
        {
            e->ps().Play();
            e->Add({0, 0, 0}, {0, 0, 0});
        }
        spawner.ps().StopWithChildren(row.withChildren, row.behaviour);
        EXPECT_EQ(child.p().Count() == 0, row.childEmpty);
        EXPECT_EQ(child.ps().GetState().stopEmitting == 0, row.childEmitting);
        EXPECT_EQ(other.p().Count() == 0, row.otherEmpty);
        EXPECT_EQ(spawner.p().Count() == 0, row.behaviour == 0);
        child.go().GetTransformPtr()->SetParent(nullptr);
        other.go().GetTransformPtr()->SetParent(nullptr);
    }
}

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
    parent.p().Get(kParticleAgePercent)[0] = 99.9f; // 10 s lifetime: dies within the step
    parent.Add({7, 7, 0}, {0, 0, 0}, 0.2f);
    parent.ps().Simulate(0.02f, false, false);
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

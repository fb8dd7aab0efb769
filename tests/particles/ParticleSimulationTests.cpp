// The step driver: step sizes, the start delay, simulation speed 0, the
// end of a non-looping cycle, world-space spawning behind a moving emitter,
// and the frame steps around the update jobs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
void Frame(ParticleSystem& ps, float dt)
{
    TestClock().now += dt;
    ps.Update(0, 0, dt);
}

// Whole player frames of 0.25 s: the begin and the end step of every system.
void PlayerFrames(int count)
{
    TestClock().dt = 0.25f;
    for (int frame = 0; frame < count; ++frame)
    {
        TestClock().now += 0.25;
        ParticleSystemsBeginUpdate();
        ParticleSystemsEndUpdate();
    }
}

// No emission over time, one burst of `count` at 0.
void OneBurst(ParticleSystem& ps, float count)
{
    EmissionModule& e = ps.GetModules().emission;
    e.rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
    e.burstCount = 1;
    e.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, count);
}

ParticleSystemRenderer* AddRenderer(SystemHolder& h)
{
    CoreString error;
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        AddComponent(h.go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
    EXPECT_NE(renderer, nullptr) << error.c_str();
    return renderer;
}
} // namespace

TEST(ParticleSimulation, LongFramesRunInEqualStepsBelowTheMaximum)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 0.03f;
    ShapeModule& shape = h.ps().GetModules().shape;
    shape.enabled = true;
    h.ps().Play();
    // The shape's loop position advances once per step by the step: four steps of 0.025.
    Frame(h.ps(), 0.1f);
    EXPECT_NEAR(shape.loopPositions[2], 0.1f, 1e-6f);
    EXPECT_NEAR(shape.loopPositions[2] - shape.loopPositions[3], 0.025f, 1e-6f);
    EXPECT_NEAR(h.ps().GetState().time, 0.1f, 1e-6f);
}

TEST(ParticleSimulation, StartDelayEmitsOnlyWhatIsLeftOfTheStepWhereItEnds)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().startDelay.SetMode(kMinMaxCurveConstant, 0.375f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 80.0f);
    ps.Play();
    // 0.375 of delay in steps of 0.25: nothing in the first, 0.125 s worth (10) in the second.
    Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), 10u);
    EXPECT_NEAR(ps.GetState().time, 0.125f, 1e-6f);
    Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), 30u);
}

TEST(ParticleSimulation, SimulationSpeedZeroChangesNothing)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.Play();
    Frame(ps, 0.25f);
    const size_t count = ps.GetParticleCount();
    ASSERT_GT(count, 0u);
    const float x = ps.GetStorage().Get(kParticlePositionZ)[0];
    const float age = ps.GetStorage().Get(kParticleAgePercent)[0];
    const float time = ps.GetState().time;
    ps.GetSettings().simulationSpeed = 0.0f;
    Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), count);
    EXPECT_EQ(ps.GetStorage().Get(kParticlePositionZ)[0], x);
    EXPECT_EQ(ps.GetStorage().Get(kParticleAgePercent)[0], age);
    EXPECT_EQ(ps.GetState().time, time);
}

TEST(ParticleSimulation, ParticlesAgeMoveAndDie)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    InitialModule& initial = ps.GetModules().initial;
    initial.startLifetime.SetMode(kMinMaxCurveConstant, 1.0f);
    initial.startSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
    OneBurst(ps, 3.0f);
    ps.Play();
    // The burst at 0 fires in the first step; its particles are born at the
    // step's end (no spread for bursts), so they have not moved yet.
    Frame(ps, 0.25f);
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    EXPECT_FLOAT_EQ(ps.GetStorage().Get(kParticlePositionZ)[0], 0.0f);
    Frame(ps, 0.25f);
    EXPECT_NEAR(ps.GetStorage().Get(kParticlePositionZ)[0], 0.5f, 1e-6f);
    EXPECT_NEAR(ps.GetStorage().Get(kParticleAgePercent)[0], 25.0f, 1e-4f);
    for (int i = 0; i < 3; ++i)
        Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), 3u);
    Frame(ps, 0.25f);
    EXPECT_EQ(ps.GetParticleCount(), 0u);
}

TEST(ParticleSimulation, ANonLoopingSystemStopsEmittingAtItsEndAndIsRetired)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().looping = false;
    ps.GetSettings().lengthInSec = 1.0f;
    ps.GetSettings().stopAction = kParticleStopActionDisable;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 0.5f);
    ps.Play();
    ASSERT_GE(ps.GetUpdateListIndex(), 0);
    PlayerFrames(4);
    EXPECT_TRUE(ps.GetState().stopEmitting);
    EXPECT_GT(ps.GetParticleCount(), 0u);
    PlayerFrames(3);
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_EQ(ps.GetUpdateListIndex(), -1);
    EXPECT_EQ(ps.GetState().playState, kParticleStopped);
    EXPECT_FALSE(h.go().IsActive());
}

// The renderer of a playing system is allowed to draw; when the system
// retires it is switched off, and the next Play switches it on again.
TEST(ParticleSimulation, ARetiredSystemsRendererStopsRenderingUntilItPlaysAgain)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystemRenderer* renderer = AddRenderer(h);
    ASSERT_NE(renderer, nullptr);
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().looping = false;
    ps.GetSettings().lengthInSec = 0.5f;
    ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 0.5f);
    // Not procedural (a velocity limit that changes nothing), so that an
    // unseen renderer does not cull the system off the update list.
    ps.GetModules().clampVelocity.enabled = true;
    ps.Play();
    PlayerFrames(1);
    EXPECT_TRUE(renderer->IsRenderingAllowed());
    PlayerFrames(6);
    ASSERT_EQ(ps.GetState().playState, kParticleStopped);
    EXPECT_FALSE(renderer->IsRenderingAllowed());
    ps.Play();
    PlayerFrames(1);
    EXPECT_EQ(ps.GetState().playState, kParticlePlaying);
    EXPECT_TRUE(renderer->IsRenderingAllowed());
}

TEST(ParticleSimulation, WorldSpaceParticlesStartBehindTheMovingEmitter)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
    ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 100.0f);
    ps.Play();
    Frame(ps, 0.1f);
    ps.Clear();
    ps.GetState().playState = kParticlePlaying;
    // Move the emitter 1 unit in the 0.1 s frame: 10 units per second.
    ps.GetState().previousEmitterPosition = ps.GetState().emitterMatrix.GetPosition();
    h.transform().SetPosition(Vector3f(1, 0, 0));
    ps.UpdateEmitterTransform();
    Frame(ps, 0.1f);
    ASSERT_EQ(ps.GetParticleCount(), 10u);
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        lo = std::min(lo, ps.GetStorage().Get(kParticlePositionX)[i]);
        hi = std::max(hi, ps.GetStorage().Get(kParticlePositionX)[i]);
    }
    EXPECT_GE(lo, 0.0f - 1e-5f);
    EXPECT_LE(hi, 1.0f + 1e-5f);
    EXPECT_LT(lo, 0.2f); // the earliest of the step sits near the start of the path
}

TEST(ParticleSimulation, UpdateJobsRunBetweenTheTwoFrameSteps)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    TestClock().maximum = 1.0f;
    ps.Play();
    TestClock().dt = 0.1f;
    ParticleSystemsBeginUpdate();
    EXPECT_TRUE(ps.IsJobScheduled());
    // A main-thread user waits for the job first.
    ps.SyncJobs();
    EXPECT_FALSE(ps.IsJobScheduled());
    EXPECT_EQ(ps.GetParticleCount(), 1u);
    ParticleSystemsEndUpdate();
    EXPECT_GE(ps.GetUpdateListIndex(), 0);
}

TEST(ParticleSimulation, EqualSeedsGiveEqualParticles)
{
    SystemHolder a, b;
    for (SystemHolder* h : {&a, &b})
    {
        MakePlain(h->ps(), 99);
        InitialModule& initial = h->ps().GetModules().initial;
        initial.startLifetime.SetMode(kMinMaxCurveTwoConstants, 3.0f);
        initial.startLifetime.SetMinScalar(1.0f);
        initial.startSize.SetMode(kMinMaxCurveTwoConstants, 2.0f);
        initial.startSize.SetMinScalar(0.5f);
        h->ps().GetModules().shape.enabled = true;
        h->ps().GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 200.0f);
        h->ps().Play();
        for (int i = 0; i < 5; ++i)
            h->ps().Update(0, 0, 0.05f);
    }
    ASSERT_EQ(a.ps().GetParticleCount(), b.ps().GetParticleCount());
    ASSERT_GT(a.ps().GetParticleCount(), 40u);
    for (size_t i = 0; i < a.ps().GetParticleCount(); ++i)
    {
        EXPECT_EQ(a.ps().GetStorage().Seeds()[i], b.ps().GetStorage().Seeds()[i]);
        EXPECT_EQ(a.ps().GetStorage().Get(kParticlePositionX)[i], b.ps().GetStorage().Get(kParticlePositionX)[i]);
        EXPECT_EQ(a.ps().GetStorage().Get(kParticleSizeX)[i], b.ps().GetStorage().Get(kParticleSizeX)[i]);
    }
}

TEST(ParticleSimulation, WorldSpaceParticlesStayWhereTheMovingEmitterLeftThem)
{
    struct Row
    {
        int32_t space;
        float worldXAfterMove; // the particle's world x once the emitter moved from 0 to 5
    } rows[] = {{kParticleSpaceWorld, 0.0f}, {kParticleSpaceLocal, 5.0f}};
    for (const Row& r : rows)
    {
        SystemHolder h;
        MakePlain(h.ps());
        TestClock().maximum = 1.0f;
        ParticleSystem& ps = h.ps();
        ps.GetSettings().moveWithTransform = r.space;
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
        OneBurst(ps, 1.0f);
        ps.Play();
        Frame(ps, 0.1f);
        ASSERT_EQ(ps.GetParticleCount(), 1u);
        h.transform().SetPosition(Vector3f(5, 0, 0));
        ps.GetState().previousEmitterPosition = ps.GetState().emitterMatrix.GetPosition();
        ps.UpdateEmitterTransform();
        Frame(ps, 0.1f);
        const Vector3f p(ps.GetStorage().Get(kParticlePositionX)[0], 0, 0);
        const float worldX = r.space == kParticleSpaceWorld ? p.x : ps.GetState().emitterMatrix.MultiplyPoint3(p).x;
        EXPECT_NEAR(worldX, r.worldXAfterMove, 1e-5f) << r.space;
    }
}

TEST(ParticleSimulation, WithoutThePhysicsModuleGravityIsTheStandardValue)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    InitialModule& initial = ps.GetModules().initial;
    initial.startLifetime.SetMode(kMinMaxCurveConstant, 10.0f);
    initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    initial.gravityModifier.SetMode(kMinMaxCurveConstant, 2.0f);
    OneBurst(ps, 1.0f);
    ps.Play();
    Frame(ps, 0.25f); // born at the end of this step
    Frame(ps, 0.25f);
    // A quarter second at twice 9.81 down.
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_NEAR(ps.GetStorage().Get(kParticleVelocityY)[0], -2.0f * 9.81f * 0.25f, 1e-4f);
}

// The shared helpers: a speed range (2, 6) maps speed 2 to 0 and 6 to 1; the
// playback time of a 5 s cycle goes forward with the duration taken off once
// past its end, however long the step.
TEST(ParticleSimulation, SpeedRangeAndPlaybackTimeHelpers)
{
    float scale = 0.0f, offset = 0.0f;
    SpeedRangeToScaleOffset(2.0f, 6.0f, scale, offset);
    EXPECT_FLOAT_EQ(scale, 0.25f);
    EXPECT_FLOAT_EQ(offset, -0.5f);

    const struct
    {
        bool looping;
        float time, dt, wantTime;
        int32_t wantLoops;
    } rows[] = {
        {true, 4.9f, 0.2f, 0.1f, 1},
        {false, 4.9f, 0.2f, 5.0f, 0},
        {true, 1.0f, 2.0f, 3.0f, 0},
        // A step longer than the cycle: 4 + 12 - 5 = 11, one loop.
        {true, 4.0f, 12.0f, 11.0f, 1},
    };
    for (const auto& row : rows)
    {
        ParticleSystemSettings s;
        s.lengthInSec = 5.0f;
        s.looping = row.looping;
        ParticleSystemState st;
        st.time = row.time;
        st.AdvanceTime(s, row.dt);
        EXPECT_NEAR(st.time, row.wantTime, 1e-5f) << row.looping << " " << row.time << " " << row.dt;
        EXPECT_EQ(st.loopCount, row.wantLoops) << row.looping << " " << row.time << " " << row.dt;
    }
}

// A culled system is off the update list, yet when its transform moves it
// takes its emitter matrix again and hands its renderer the bounds where it
// now is, so that a camera can see it come into view.
TEST(ParticleSimulation, ACulledSystemsBoundsFollowItsTransform)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystemRenderer* renderer = AddRenderer(h);
    ASSERT_NE(renderer, nullptr);
    TestClock().maximum = 1.0f;
    h.ps().Play();
    h.ps().Update(0, 0, 0.5f);
    h.ps().CompleteUpdate();
    ASSERT_GT(h.ps().GetParticleCount(), 0u);
    h.ps().Cull();
    ASSERT_EQ(h.ps().GetUpdateListIndex(), -1);
    const float before = renderer->GetWorldBounds().m_Center.x;
    h.transform().SetPosition({10, 0, 0});
    ParticleSystemsBeginUpdate();
    ParticleSystemsEndUpdate();
    EXPECT_NEAR(renderer->GetWorldBounds().m_Center.x, before + 10.0f, 1e-4f);
    EXPECT_EQ(h.ps().GetUpdateListIndex(), -1);
    EXPECT_TRUE(h.ps().GetState().culled);
}

// A playing system that gets another parent hands its playOnAwake down to
// every system below it (children and theirs), not to the new parent's.
TEST(ParticleSimulation, AReparentedSystemHandsItsPlayOnAwakeDown)
{
    SystemHolder top("Top"), child("Child"), grandchild("Grandchild"), other("Other");
    child.transform().SetParent(&top.transform());
    grandchild.transform().SetParent(&child.transform());
    for (SystemHolder* h : {&top, &child, &grandchild, &other})
    {
        MakePlain(h->ps());
        h->ps().GetSettings().playOnAwake = true;
    }
    top.ps().GetSettings().playOnAwake = false;
    top.ps().Play();
    GetTransformHierarchyChangeDispatch().DispatchSystems();
    EXPECT_TRUE(child.ps().GetSettings().playOnAwake);
    top.transform().SetParent(&other.transform());
    GetTransformHierarchyChangeDispatch().DispatchSystems();
    EXPECT_FALSE(child.ps().GetSettings().playOnAwake);
    EXPECT_FALSE(grandchild.ps().GetSettings().playOnAwake);
    EXPECT_TRUE(other.ps().GetSettings().playOnAwake);
    top.transform().SetParent(nullptr);
    child.transform().SetParent(nullptr);
    grandchild.transform().SetParent(nullptr);
}

// A system drawn as meshes keeps an axis of rotation per particle, which the
// sphere shape sets at birth to (-d.y, d.x, 0) normalised for the particle's
// start direction d; drawn as billboards it keeps none.
TEST(ParticleSimulation, MeshParticlesGetTheShapesAxisOfRotation)
{
    for (const bool meshes : {true, false})
    {
        SCOPED_TRACE(meshes ? "meshes" : "billboards");
        SystemHolder h;
        MakePlain(h.ps());
        ParticleSystemRenderer* renderer = AddRenderer(h);
        ASSERT_NE(renderer, nullptr);
        renderer->GetSettings().renderMode = meshes ? kParticleRenderMesh : kParticleRenderBillboard;
        ParticleModuleSet& m = h.ps().GetModules();
        h.ps().GetSettings().moveWithTransform = kParticleSpaceWorld;
        m.shape.enabled = true;
        m.shape.type = kShapeSphere;
        m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, 40.0f);
        h.ps().Simulate(0.5f, true, false);
        const ParticleStorage& p = h.ps().GetStorage();
        ASSERT_GT(p.Count(), 4u);
        EXPECT_EQ(p.Has(kParticleGroupAxisOfRotation), meshes);
        if (!meshes)
            continue;
        for (size_t i = 0; i < p.Count(); ++i)
        {
            const float vx = p.Get(kParticleVelocityX)[i], vy = p.Get(kParticleVelocityY)[i];
            const float l = std::sqrt(vx * vx + vy * vy);
            const Vector3f axis(p.Get(kParticleAxisOfRotationX)[i], p.Get(kParticleAxisOfRotationY)[i],
                                p.Get(kParticleAxisOfRotationZ)[i]);
            const float speed =
                std::sqrt(vx * vx + vy * vy + p.Get(kParticleVelocityZ)[i] * p.Get(kParticleVelocityZ)[i]);
            // A direction too close to the z axis falls back on the offset's
            // axis, which is the same one for a sphere (offset and direction agree).
            if (l <= 0.1f * speed)
                continue;
            EXPECT_NEAR(axis.x, -vy / l, 1e-3f) << i;
            EXPECT_NEAR(axis.y, vx / l, 1e-3f) << i;
            EXPECT_EQ(axis.z, 0.0f) << i;
        }
    }
}

// Jobs and sharing: the same particles with any number of job workers, a
// system destroyed while a geometry job still draws its storage, and
// setters that wait for the system's update job.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "engine/particles/geometry/ParticleGeometryScheduling.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
// FNV-1a over the rows of every system, in list order.
uint64_t HashSystems(const std::vector<SystemHolder*>& systems)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&](const void* data, size_t bytes)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    for (SystemHolder* s : systems)
    {
        const ParticleStorage& st = s->ps().GetStorage();
        const size_t n = st.Count();
        add(&n, sizeof n);
        for (ParticleFloatStream f : {kParticlePositionX, kParticlePositionY, kParticlePositionZ, kParticleAgePercent})
            add(st.Get(f), n * sizeof(float));
        add(st.Seeds(), n * sizeof(uint32_t));
        add(st.Colors(), n * sizeof(uint32_t));
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t points = st.TrailCount(i);
            add(&points, sizeof points);
            for (uint32_t k = 0; k < points; ++k)
                add(st.TrailPoint(i, k), 4 * sizeof(float));
        }
        if (st.HasLightBits())
            add(st.LightBits(), n);
    }
    return h;
}

// Every module that shapes the particles, on one system.
void EnableAllModules(ParticleSystem& ps, int i)
{
    ParticleModuleSet& m = ps.GetModules();
    m.color.enabled = true;
    m.color.gradient.minColor = m.color.gradient.maxColor = ColorRGBAf(1, 0.5f, 0.25f, 1);
    m.size.enabled = true;
    m.rotation.enabled = true;
    m.velocity.enabled = true;
    m.velocity.x.SetMode(kMinMaxCurveConstant, 0.5f);
    m.inheritVelocity.enabled = true;
    m.force.enabled = true;
    m.force.y.SetMode(kMinMaxCurveConstant, -2.0f);
    m.force.randomizePerFrame = i % 2 == 0;
    m.externalForces.enabled = true;
    m.clampVelocity.enabled = true;
    m.clampVelocity.magnitude.SetMode(kMinMaxCurveConstant, 3.0f);
    m.noise.enabled = true;
    m.sizeBySpeed.enabled = true;
    m.rotationBySpeed.enabled = true;
    m.colorBySpeed.enabled = true;
    m.uv.enabled = true;
    m.customData.enabled = true;
    m.trail.enabled = true;
    m.trail.ratio = 0.5f;
    m.trail.dieWithParticles = i % 3 != 0;
    m.lights.enabled = true;
    m.lights.ratio = 0.3f;
    m.lights.randomDistribution = i % 2 == 1;
}

uint64_t RunFixedScene(int workers, bool allModules = false)
{
    ShutdownJobSystem();
    InitializeJobSystem(workers);
    TestClock().dt = 1.0f / 60.0f;
    TestClock().maximum = 0.03f;
    std::vector<SystemHolder*> systems;
    for (int i = 0; i < 50; ++i)
    {
        SystemHolder* h = new SystemHolder();
        MakePlain(h->ps(), uint32_t(1000 + i));
        h->ps().GetModules().shape.enabled = true;
        h->ps().GetModules().shape.type = i % 2 ? kShapeSphere : kShapeCone;
        h->ps().GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 1.0f + float(i % 5) * 0.25f);
        h->ps().GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 20.0f + float(i));
        if (allModules)
            EnableAllModules(h->ps(), i);
        h->ps().Play();
        systems.push_back(h);
    }
    for (int frame = 0; frame < 600; ++frame)
    {
        TestClock().now += 1.0 / 60.0;
        ParticleSystemsBeginUpdate();
        ParticleSystemsEndUpdate();
    }
    const uint64_t hash = HashSystems(systems);
    for (SystemHolder* h : systems)
        delete h;
    ShutdownJobSystem();
    InitializeJobSystem(2);
    return hash;
}
} // namespace

TEST(ParticleThreading, TheSameParticlesWithAnyNumberOfWorkers)
{
    const uint64_t none = RunFixedScene(0);
    EXPECT_EQ(RunFixedScene(1), none);
    EXPECT_EQ(RunFixedScene(7), none);
    EXPECT_EQ(RunFixedScene(7), none);
}

TEST(ParticleThreading, TheSameParticlesWithEveryModuleOnAnyNumberOfWorkers)
{
    const uint64_t none = RunFixedScene(0, true);
    EXPECT_NE(none, RunFixedScene(0, false));
    EXPECT_EQ(RunFixedScene(1, true), none);
    EXPECT_EQ(RunFixedScene(7, true), none);
    EXPECT_EQ(RunFixedScene(7, true), none);
}

TEST(ParticleThreading, AGeometryJobKeepsTheStorageOfADestroyedSystem)
{
    ParticleGeometryJobData job;
    {
        SystemHolder h;
        MakePlain(h.ps());
        TestClock().maximum = 1.0f;
        h.ps().Play();
        h.ps().Update(0, 0, 1.0f);
        ASSERT_EQ(h.ps().GetParticleCount(), 10u);
        job.storage = &h.ps().GetStorage();
        job.modules = &h.ps().GetModules();
        job.storage->Retain();
        job.count = uint32_t(h.ps().GetParticleCount());
        job.maxSize = -1.0f;
        SubmitJob(
            job.ticket,
            [](void* data)
            {
                auto& j = *static_cast<ParticleGeometryJobData*>(data);
                GenerateParticleQuads(j);
            },
            &job);
        GetParticleManager().AddGeometryWork(job.ticket);
    } // destroyed: its deactivation waits for the geometry work before it clears
    EXPECT_TRUE(IsJobTicketComplete(job.ticket));
    EXPECT_EQ(job.storage->References(), 1);
    // Ten particles ask for twelve quads: 48 vertices.
    EXPECT_EQ(job.vertices.size(), 48u);
    EXPECT_EQ(job.storage->Count(), 0u);
    ParticleSystem::ReleaseShared(job.storage, job.modules);
}

TEST(ParticleThreading, SettersWaitForTheUpdateJob)
{
    SystemHolder h;
    MakePlain(h.ps());
    TestClock().maximum = 1.0f;
    TestClock().dt = 0.5f;
    h.ps().Play();
    ParticleSystemsBeginUpdate();
    // A main-thread change first finishes the job: the job's particles are all there.
    h.ps().SyncJobs();
    EXPECT_FALSE(h.ps().IsJobScheduled());
    EXPECT_EQ(h.ps().GetParticleCount(), 5u);
    h.ps().Stop(0);
    EXPECT_EQ(h.ps().GetParticleCount(), 0u);
    ParticleSystemsEndUpdate();
    EXPECT_EQ(h.ps().GetUpdateListIndex(), -1);
}

namespace
{
// The null device with fences of its own: each one inserted has the next
// number, and every wait is recorded.
class FenceDevice : public GfxDevice
{
public:
    uint32_t InsertCPUFence() override { return ++last; }
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    uint32_t last = 40;
    std::vector<uint32_t> waited;
};
} // namespace

// Scheduled for a camera, a system's geometry job fills its part of the
// device's chunk and a fence follows it; the next particle update waits on
// that fence and for the job before any particle changes.
TEST(ParticleThreading, TheNextUpdateWaitsForTheCamerasGeometryJobsAndTheirFence)
{
    SystemHolder h;
    MakePlain(h.ps());
    CoreString error;
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        AddComponent(h.go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    TestClock().maximum = 1.0f;
    h.ps().Play();
    h.ps().Update(0, 0, 1.0f);
    h.ps().CompleteUpdate();
    ASSERT_EQ(h.ps().GetParticleCount(), 10u);

    FenceDevice* device = NewWithLabel(FenceDevice, kMemGfxDevice);
    SetThreadGfxDevice(device);
    BaseRenderer* renderers[1] = {renderer};
    ScheduleParticleGeometryJobs(renderers, 1, nullptr, Matrix4x4f::identity);
    ParticleGeometryJobData* job = renderer->GetFrameGeometry();
    ASSERT_NE(job, nullptr);
    // Ten particles ask for twelve quads of 36-byte vertices, from the
    // chunk's start; the shared indices come after no mesh indices.
    EXPECT_EQ(job->firstVertexByte, 0u);
    EXPECT_EQ(job->firstIndexByte, 0u);
    EXPECT_EQ(job->vertexStride, 36u);
    EXPECT_EQ(GetParticleManager().GetGeometryFence(0), 41u);
    EXPECT_EQ(GetParticleManager().GetGeometryFence(1), 0u);

    const JobTicket ticket = job->ticket;
    ParticleSystemsBeginUpdate();
    EXPECT_EQ(device->waited, (std::vector<uint32_t>{41u}));
    EXPECT_TRUE(IsJobTicketComplete(ticket));
    EXPECT_EQ(GetParticleManager().GetGeometryFence(0), 0u);
    // The camera has drawn: the update takes the geometry back.
    EXPECT_EQ(renderer->GetFrameGeometry(), nullptr);
    h.ps().SyncJobs();
    SetThreadGfxDevice(nullptr);
    DeleteWithLabel(device, kMemGfxDevice);
}

// The manager lists the renderers that hold a camera's geometry until the
// next update takes it back; a renderer destroyed before that leaves the list
// with its geometry, and a second camera's geometry replaces the first's
// without listing the renderer twice.
TEST(ParticleThreading, ARendererDestroyedBeforeTheNextUpdateLeavesTheHoldersOfGeometry)
{
    TestClock().maximum = 1.0f;
    SystemHolder kept, gone;
    std::vector<ParticleSystemRenderer*> renderers;
    for (SystemHolder* h : {&kept, &gone})
    {
        MakePlain(h->ps());
        CoreString error;
        renderers.push_back(static_cast<ParticleSystemRenderer*>(
            AddComponent(h->go(), &ParticleSystemRenderer::s_TypeRecord, nullptr, &error)));
        ASSERT_NE(renderers.back(), nullptr) << error.c_str();
        h->ps().Play();
        h->ps().Update(0, 0, 1.0f);
        h->ps().CompleteUpdate();
    }
    FenceDevice* device = NewWithLabel(FenceDevice, kMemGfxDevice);
    SetThreadGfxDevice(device);
    ParticleManager& manager = GetParticleManager();
    const size_t listedBefore = manager.FrameGeometryHolderCount();
    const int64_t blocksBefore = MemoryManagerInstance().GetLabelStatistics(kMemTempJobAlloc).count;
    BaseRenderer* both[2] = {renderers[0], renderers[1]};
    for (int camera = 0; camera < 2; ++camera)
    {
        ScheduleParticleGeometryJobs(both, 2, nullptr, Matrix4x4f::identity);
        ASSERT_NE(renderers[0]->GetFrameGeometry(), nullptr);
        ASSERT_NE(renderers[1]->GetFrameGeometry(), nullptr);
        EXPECT_EQ(manager.FrameGeometryHolderCount(), listedBefore + 2) << "camera " << camera;
    }
    // Taken off the list as it goes: the update below reaches only the kept one.
    DestroyObjectWithChecks(renderers[1]);
    EXPECT_EQ(manager.FrameGeometryHolderCount(), listedBefore + 1);
    ParticleSystemsBeginUpdate();
    EXPECT_EQ(renderers[0]->GetFrameGeometry(), nullptr);
    EXPECT_EQ(manager.FrameGeometryHolderCount(), listedBefore);
    ParticleSystemsEndUpdate();
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(kMemTempJobAlloc).count, blocksBefore);
    SetThreadGfxDevice(nullptr);
    DeleteWithLabel(device, kMemGfxDevice);
}

namespace
{
// With no job workers a job runs only when somebody waits for it, so what a
// step finished is what it waited for.
struct NoWorkers
{
    NoWorkers()
    {
        ShutdownJobSystem();
        InitializeJobSystem(0);
        TestClock().dt = 0.02f;
        TestClock().maximum = 0.03f;
    }
    ~NoWorkers()
    {
        ShutdownJobSystem();
        InitializeJobSystem(2);
    }
};
} // namespace

// Trigger callbacks and world collision hand their results on before script
// LateUpdate: the begin step returns with those jobs done, and leaves a plain
// system's job to the workers.
TEST(ParticleThreading, TheBeginStepFinishesTheJobsOfTriggerAndWorldCollisionSystems)
{
    NoWorkers noWorkers;
    SystemHolder plain, trigger, world;
    for (SystemHolder* h : {&plain, &trigger, &world})
    {
        MakePlain(h->ps());
        h->ps().Play();
    }
    trigger.ps().GetModules().trigger.enabled = true;
    world.ps().GetModules().collision.enabled = true;
    world.ps().GetModules().collision.type = CollisionModule::kWorld;
    ParticleSystemsBeginUpdate();
    EXPECT_TRUE(IsJobTicketComplete(trigger.ps().GetUpdateJob()));
    EXPECT_TRUE(IsJobTicketComplete(world.ps().GetUpdateJob()));
    EXPECT_TRUE(plain.ps().IsJobScheduled());
    ParticleSystemsEndUpdate();
}

// A completed scene load runs both steps at once, so a load followed by three
// frames advances a playing system by four steps of 0.02 s.
TEST(ParticleThreading, ASceneLoadIsFollowedByOneMoreUpdate)
{
    NoWorkers noWorkers;
    SystemHolder h;
    MakePlain(h.ps());
    h.ps().Play();
    ASSERT_FLOAT_EQ(h.ps().GetState().time, 0.0f);
    GetEngineEventCallbacks().levelLoaded().Invoke<>();
    EXPECT_FALSE(h.ps().IsJobScheduled());
    EXPECT_NEAR(h.ps().GetState().time, 0.02f, 1e-6f);
    for (int frame = 0; frame < 3; ++frame)
    {
        ParticleSystemsBeginUpdate();
        ParticleSystemsEndUpdate();
    }
    EXPECT_NEAR(h.ps().GetState().time, 0.08f, 1e-5f);
}

// The camera render set-up waits for every particle update still in flight
// before it reads a renderer.
TEST(ParticleThreading, TheRenderSetUpCompletesEveryPendingUpdate)
{
    NoWorkers noWorkers;
    SystemHolder a, b;
    for (SystemHolder* h : {&a, &b})
    {
        MakePlain(h->ps());
        h->ps().Play();
    }
    ParticleSystemsBeginUpdate();
    ASSERT_TRUE(a.ps().IsJobScheduled());
    ASSERT_TRUE(b.ps().IsJobScheduled());
    PrepareSceneForRender();
    EXPECT_FALSE(a.ps().IsJobScheduled());
    EXPECT_FALSE(b.ps().IsJobScheduled());
    EXPECT_NEAR(a.ps().GetState().time, 0.02f, 1e-6f);
    EXPECT_NEAR(b.ps().GetState().time, 0.02f, 1e-6f);
    ParticleSystemsEndUpdate();
}

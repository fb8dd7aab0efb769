// Jobs and sharing: the same particles with any number of job workers, a
// system destroyed while a geometry job still draws its storage, and
// setters that wait for the system's update job.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/jobs/JobSystem.h"
#include "engine/particles/geometry/ParticleGeometry.h"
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
    }
    return h;
}

uint64_t RunFixedScene(int workers)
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
    EXPECT_EQ(job.vertices.size(), 40u);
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

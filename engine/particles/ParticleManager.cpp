#include "engine/particles/ParticleManager.h"

#include <algorithm>
#include <ctime>

#include "engine/core/jobs/JobBatchSubmitter.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
ParticleManager* s_Manager = nullptr;

struct ParticleUpdateJob
{
    ParticleSystem* system;
    float deltaTime;
    int32_t budget;
};

void RunParticleUpdateJob(void* data)
{
    ParticleUpdateJob* job = static_cast<ParticleUpdateJob*>(data);
    job->system->Update(0, job->budget, job->deltaTime);
    DeleteWithLabel(job, kMemTempJobAlloc);
}
} // namespace

double ParticleNow()
{
    const ParticleHostServices& h = GetParticleHostServices();
    return h.currentTime ? h.currentTime() : 0.0;
}

bool ParticleWorldIsPlaying()
{
    const ParticleHostServices& h = GetParticleHostServices();
    return h.isWorldPlaying ? h.isWorldPlaying() : true;
}

float ParticleFixedDeltaTime(bool unscaled)
{
    const ParticleHostServices& h = GetParticleHostServices();
    if (unscaled && h.unscaledFixedDeltaTime)
        return h.unscaledFixedDeltaTime();
    return h.fixedDeltaTime ? h.fixedDeltaTime() : 0.02f;
}

float ParticleMaximumDeltaTime()
{
    const ParticleHostServices& h = GetParticleHostServices();
    return h.maximumParticleDeltaTime ? h.maximumParticleDeltaTime() : 0.03f;
}

ParticleManager::ParticleManager() : m_Systems(kMemParticles)
{
    m_Systems.reserve(32);
    m_SeedRandom.Seed(uint32_t(std::time(nullptr)));
}

void CreateParticleManager()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(ParticleManager, kMemManager);
}

void DestroyParticleManager()
{
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemManager);
    s_Manager = nullptr;
}

ParticleManager* GetParticleManagerPtr()
{
    return s_Manager;
}

ParticleManager& GetParticleManager()
{
    CreateParticleManager();
    return *s_Manager;
}

void ParticleManager::Add(ParticleSystem* system)
{
    m_Systems.push_back(system);
    system->SetUpdateListIndex(int32_t(m_Systems.size() - 1));
}

void ParticleManager::Remove(ParticleSystem* system)
{
    const int32_t i = system->GetUpdateListIndex();
    if (i < 0 || size_t(i) >= m_Systems.size() || m_Systems[size_t(i)] != system)
        return;
    ParticleSystem* last = m_Systems.back();
    m_Systems[size_t(i)] = last;
    last->SetUpdateListIndex(i);
    m_Systems.pop_back();
    system->SetUpdateListIndex(-1);
}

float ParticleManager::DeltaTimeFor(const ParticleSystemSettings& settings) const
{
    return settings.useUnscaledTime ? m_UnscaledDeltaTime : m_DeltaTime;
}

void ParticleManager::AddGeometryWork(const JobTicket& ticket)
{
    // Two slots: the previous frame's work and this frame's.
    if (!m_GeometryWork[0].IsEmpty())
        WaitForJobTicket(m_GeometryWork[1]);
    m_GeometryWork[1] = m_GeometryWork[0];
    m_GeometryWork[0] = ticket;
}

void ParticleManager::FinishGeometryWork()
{
    WaitForJobTicket(m_GeometryWork[0]);
    WaitForJobTicket(m_GeometryWork[1]);
}

void ParticleManager::HandToRenderer(ParticleSystem& system)
{
    if (m_RendererHandOff)
        m_RendererHandOff(system);
}

// ---------------------------------------------------------------- frame steps

void ParticleSystemsBeginUpdate()
{
    ParticleManager& manager = GetParticleManager();
    const ParticleHostServices& h = GetParticleHostServices();
    manager.SetDeltaTimes(h.deltaTime ? h.deltaTime() : 0.0f, h.unscaledDeltaTime ? h.unscaledDeltaTime() : 0.0f);
    // Emitter transforms: every listed system takes its transform again, so a
    // moved emitter is seen the frame it moved.
    for (ParticleSystem* ps : manager.Systems())
    {
        ParticleSystemState& st = ps->GetState();
        st.previousEmitterPosition = st.emitterMatrix.GetPosition();
        st.transformDirty = 0;
        ps->UpdateEmitterTransform();
        // The wind sources are read here, on the main thread, while no job of
        // the system runs; the job sees only the copies.
        if (ps->GetModules().externalForces.enabled)
            ExternalForcesModule::FillWindRecords(h.currentTime ? float(h.currentTime()) : 0.0f, st.windRecords);
        else
            st.windRecords.clear();
        // The lights' template is read here too, for the same reason.
        if (ps->GetModules().lights.enabled)
            ps->GetModules().lights.PrepareTemplate();
        if (ps->GetModules().shape.enabled)
            ps->GetModules().shape.PrepareMesh();
    }
    manager.FinishGeometryWork();
    JobBatchSubmitter submitter(0, 100);
    const dynamic_array<ParticleSystem*>& systems = manager.Systems();
    for (ParticleSystem* ps : systems)
    {
        ParticleUpdateJob* job = NewWithLabel(ParticleUpdateJob, kMemTempJobAlloc);
        job->system = ps;
        job->deltaTime = manager.DeltaTimeFor(ps->GetSettings());
        job->budget = 0;
        ps->SetJobScheduled(true);
        submitter.AddJob(ps->GetUpdateJob(), &RunParticleUpdateJob, job);
    }
    submitter.Kick();
}

void ParticleSystemsEndUpdate()
{
    ParticleManager& manager = GetParticleManager();
    const dynamic_array<ParticleSystem*>& systems = manager.Systems();
    size_t i = 0;
    while (i < systems.size())
    {
        ParticleSystem* ps = systems[i];
        ps->SyncJobs();
        ParticleSystemState& st = ps->GetState();
        if (ps->GetStorage().Empty() && st.stopEmitting && st.emissionBatches.empty())
        {
            st.playState = kParticleStopped;
            ps->RemoveFromUpdateList();
            manager.HandToRenderer(*ps);
            const int32_t action = ps->GetSettings().stopAction;
            GameObject* go = ps->GetGameObjectPtr();
            if (go && ParticleWorldIsPlaying() && !st.isSubEmitter && action != kParticleStopActionNone)
            {
                if (action == kParticleStopActionDestroy)
                    DestroyObjectDelayed(go, 0.0f);
                else
                    go->Deactivate();
            }
            continue;
        }
        ++i;
    }
}

void ParticleSystemsSyncAll()
{
    for (ParticleSystem* ps : GetParticleManager().Systems())
        ps->SyncJobs();
}

size_t GetListedParticleSystemCount()
{
    return s_Manager ? s_Manager->Systems().size() : 0;
}

/*
 * Keeps the list of particle systems that need updating and runs them once a frame as jobs. The
 * begin step refreshes emitter transforms, sets delta times, marks sub-emitters, shares out the
 * collision ray budget and finishes the geometry work built from the old particles, and then
 * schedules every root followed by the systems it spawns into. The end step waits for those jobs
 * and drops systems that have run dry. The manager is a single shared object, and each listed
 * system stores its own index in the list, so adding and removing need no search. The begin step
 * must come before the end step, as the jobs started by one are collected by the other.
 */
#include "engine/particles/ParticleManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/core/log/LogReport.h"

#include "engine/core/jobs/JobBatchSubmitter.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace
{
// Null until something calls CreateParticleManager or GetParticleManager, and again after
// DestroyParticleManager.
ParticleManager* s_Manager = nullptr;

// Allocated for one scheduled update and deleted by RunParticleUpdateJob when the update returns.
// Time and ray budget are copied in, so the job need not read them from the manager.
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

// Counts as playing when the host gives no answer, which leaves stop actions in force.
bool ParticleWorldIsPlaying()
{
    const ParticleHostServices& h = GetParticleHostServices();
    return h.isWorldPlaying ? h.isWorldPlaying() : true;
}

// Falls back in steps: the unscaled service if asked for and present, then the scaled one, then
// 0.02 seconds.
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

ParticleManager::ParticleManager() : m_Systems(kMemParticles), m_GeometryHolders(kMemParticles)
{
    m_Systems.reserve(32);
    m_SeedRandom.Seed(uint32_t(std::time(nullptr)));
}

// The renderers let go of their frame geometry while the holder list still exists, because each
// release edits that list.
ParticleManager::~ParticleManager()
{
    ReleaseFrameGeometry();
    if (m_TransformSystem >= 0)
        GetTransformChangeDispatch().UnregisterSystem(m_TransformSystem);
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

// Returns null when there is no manager, for callers that must not create one.
ParticleManager* GetParticleManagerPtr()
{
    return s_Manager;
}

ParticleManager& GetParticleManager()
{
    CreateParticleManager();
    return *s_Manager;
}

// The system must not be listed already: it can store one index, and Remove finds it by that index
// alone.
void ParticleManager::Add(ParticleSystem* system)
{
    m_Systems.push_back(system);
    system->SetUpdateListIndex(int32_t(m_Systems.size() - 1));
}

void ParticleManager::Remove(ParticleSystem* system)
{
    const int32_t i = system->GetUpdateListIndex();
    // An index of -1, or one whose slot holds another system, means the system is not listed, so a
    // repeated Remove does nothing.
    if (i < 0 || size_t(i) >= m_Systems.size() || m_Systems[size_t(i)] != system)
        return;
    // The last system fills the gap, so removal takes constant time but changes the order:
    // removing B from A, B, C, D leaves A, D, C with D at index 1.
    ParticleSystem* last = m_Systems.back();
    m_Systems[size_t(i)] = last;
    last->SetUpdateListIndex(i);
    m_Systems.pop_back();
    // Must stay after the last system's index is set. When the removed system is itself the last
    // one, that call writes i into it and this one corrects it to -1.
    system->SetUpdateListIndex(-1);
}

float ParticleManager::DeltaTimeFor(const ParticleSystemSettings& settings) const
{
    return settings.useUnscaledTime ? m_UnscaledDeltaTime : m_DeltaTime;
}

// Lets two pieces of work be in flight. Adding A, B and then C waits for A before C is stored,
// which leaves B and C in the slots.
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
    // The device has passed what it was given of the geometry before the
    // particles it was built from change.
    for (uint32_t& fence : m_GeometryFences)
    {
        // Zero means that no fence is pending. It is cleared even when there is no device to wait
        // on, so a fence is not waited for twice.
        if (GfxDevice* device = fence != 0 ? GetGfxDevicePtr() : nullptr)
            device->WaitOnCPUFence(fence);
        fence = 0;
    }
    WaitForJobTicket(m_GeometryWork[0]);
    WaitForJobTicket(m_GeometryWork[1]);
}

// Safe to call again with the same value: nothing happens unless the renderer's listing has to
// change. Leaving the list uses the same swap with the last entry as Remove, with the index reset
// to -1 at the end for the same reason.
void ParticleManager::SetHoldsFrameGeometry(ParticleSystemRenderer& renderer, bool holds)
{
    const int32_t i = renderer.GetGeometryHolderIndex();
    const bool listed = i >= 0 && size_t(i) < m_GeometryHolders.size() && m_GeometryHolders[size_t(i)] == &renderer;
    if (holds == listed)
        return;
    if (holds)
    {
        m_GeometryHolders.push_back(&renderer);
        renderer.SetGeometryHolderIndex(int32_t(m_GeometryHolders.size() - 1));
        return;
    }
    ParticleSystemRenderer* last = m_GeometryHolders.back();
    m_GeometryHolders[size_t(i)] = last;
    last->SetGeometryHolderIndex(i);
    m_GeometryHolders.pop_back();
    renderer.SetGeometryHolderIndex(-1);
}

// The loop ends because SetFrameGeometry(nullptr) has to lead back to SetHoldsFrameGeometry with
// false; a renderer that stayed listed would keep it running forever.
void ParticleManager::ReleaseFrameGeometry()
{
    // Each release takes the renderer off the list.
    while (!m_GeometryHolders.empty())
        m_GeometryHolders.back()->SetFrameGeometry(nullptr);
}

// Registers on first use. A negative id means not registered, so the next call tries again.
int32_t ParticleManager::TransformChangeSystem()
{
    if (m_TransformSystem < 0)
        m_TransformSystem = GetTransformChangeDispatch().RegisterSystem(kInterestAllPose);
    return m_TransformSystem;
}

void ParticleManager::WatchCulledTransform(ParticleSystem& system, bool watch)
{
    GameObject* go = system.GetGameObjectPtr();
    Transform* t = go ? go->GetTransformPtr() : nullptr;
    // Ending a watch before anything was registered has nothing to undo, so it returns here
    // instead of registering for no purpose.
    if (!t || (!watch && m_TransformSystem < 0))
        return;
    const int32_t id = TransformChangeSystem();
    if (id >= 0)
        GetTransformChangeDispatch().SetSystemInterested(t->GetTransformAccess(), id, watch);
}

// Does nothing until a hand-off callback is set.
void ParticleManager::HandToRenderer(ParticleSystem& system)
{
    if (m_RendererHandOff)
        m_RendererHandOff(system);
}

// ---------------------------------------------------------------- scheduling

namespace
{
// One planned update. A null system marks an entry replaced by a deeper one, which users of the
// list must skip. The dependency points at the spawner's own ticket rather than a copy, because
// that ticket is filled in when the spawner is scheduled, after this entry is made.
struct ParticleJobEntry
{
    ParticleSystem* system;
    JobTicket* dependency;
    int32_t depth;
};

// The usable sub-emitters of a system (one per kind and target).
void SubEmitterTargets(const ParticleSystem& ps, dynamic_array<ParticleSystem*>& out)
{
    int32_t b = 0, c = 0, d = 0;
    ps.GetModules().sub.CollectSubEmitters(out, nullptr, b, c, d);
}

// Marks the targets of a system and follows those that are not on the update list, since
// MarkSubEmitters would not reach them itself. The path holds the chain being followed and stops
// the recursion on a cycle.
void MarkTargets(ParticleSystem& ps, std::vector<ParticleSystem*>& path)
{
    dynamic_array<ParticleSystem*> targets(kMemTempAlloc);
    SubEmitterTargets(ps, targets);
    for (ParticleSystem* t : targets)
    {
        // A system that spawns into itself is not marked, so it can still be scheduled as a root.
        if (t == &ps)
            continue;
        ParticleSystemState& st = t->GetState();
        // The first flag keeps the target out of the roots, the second makes UpdateBounds measure
        // its real particles, and the third lets the end step drop it once it is empty.
        st.isSubEmitter = 1;
        st.neverProcedural = 1;
        st.stopEmitting = 1;
        // A cycle of sub-emitters is followed once around.
        if (t->GetUpdateListIndex() < 0 && std::find(path.begin(), path.end(), t) == path.end())
        {
            path.push_back(t);
            MarkTargets(*t, path);
            path.pop_back();
        }
    }
}

void MarkSubEmitters(ParticleManager& manager)
{
    // Clearing is a pass of its own, because a system may mark one that stands earlier in the
    // list; clearing and marking in one loop would wipe or keep marks depending on order.
    for (ParticleSystem* ps : manager.Systems())
        ps->GetState().isSubEmitter = 0;
    for (ParticleSystem* ps : manager.Systems())
        if (ps->GetModules().sub.enabled)
        {
            std::vector<ParticleSystem*> path{ps};
            MarkTargets(*ps, path);
        }
}

// Walks the sub-emitters depth first and appends each target after its spawner, so that scheduling
// in list order finds the spawner's ticket ready. The path must already end with s when this is
// called, which also makes s skip itself as a target.
void ExpandJobList(ParticleSystem* s, int32_t depth, std::vector<ParticleJobEntry>& entries,
                   std::vector<ParticleSystem*>& path)
{
    dynamic_array<ParticleSystem*> targets(kMemTempAlloc);
    SubEmitterTargets(*s, targets);
    for (ParticleSystem* t : targets)
    {
        // A cycle of sub-emitters is cut where it closes.
        if (!t || std::find(path.begin(), path.end(), t) != path.end())
            continue;
        for (ParticleJobEntry& e : entries)
            if (e.system == t)
            {
                // The shallower entry is blanked, not erased. If A spawns into C and then B, and B
                // spawns into C, the entry of C under A is blanked and C runs after B.
                if (e.depth < depth)
                    e.system = nullptr;
                break;
            }
        entries.push_back(ParticleJobEntry{t, &s->GetUpdateJob(), depth});
        // The path is the chain from the root to here and not every system seen, so a target
        // shared by two branches is not mistaken for a cycle.
        path.push_back(t);
        ExpandJobList(t, depth + 1, entries, path);
        path.pop_back();
    }
}

// Readies one system and adds its job to the batch. For a target it first makes sure that the
// system is playing and listed, so that the particles spawned into it are updated and the end step
// sees it.
void ScheduleParticleJob(ParticleManager& manager, JobBatchSubmitter& submitter, const ParticleJobEntry& entry,
                         bool target)
{
    ParticleSystem* ps = entry.system;
    ParticleSystemState& st = ps->GetState();
    if (target)
    {
        GameObject* go = ps->GetGameObjectPtr();
        if (go && go->IsActive())
        {
            if (st.playState != kParticlePlaying)
            {
                st.playState = kParticlePlaying;
                st.stopped = 0;
            }
            if (ps->GetUpdateListIndex() < 0)
            {
                ps->AddToUpdateList();
                // A system that was off the list was passed over by this frame's transform pass,
                // so it takes its matrices now.
                ps->UpdateEmitterTransform();
            }
        }
        st.stopEmitting = 1;
        st.stopTime = ParticleNow();
    }
    ps->PrepareModulesForUpdate();
    // A job can wait for one spawner. A target that already has a job was therefore not ordered
    // behind this system, and that job has to finish before this one may spawn into it.
    for (const SubEmitterLink& link : st.context.subEmitters)
        if (link.system && link.system->IsJobScheduled())
        {
            LogReport("Sub-emitters must be children of the system that spawns them", 0, __FILE__, __LINE__,
                      kLogModeError, ps->GetInstanceID());
            // The target's job may still sit in the unkicked batch (behind its
            // first spawner's): hand the batch over before waiting, or the
            // wait never ends. Its completion runs once, in the end step,
            // after its last update this frame.
            link.system->SetJobScheduled(false);
            submitter.Kick();
            WaitForJobTicket(link.system->GetUpdateJob());
        }
    ParticleUpdateJob* job = NewWithLabel(ParticleUpdateJob, kMemTempJobAlloc);
    job->system = ps;
    job->deltaTime = manager.DeltaTimeFor(ps->GetSettings());
    // AssignRaycastBudgets must have run before this copy is made.
    job->budget = st.raycastBudget;
    ps->SetJobScheduled(true);
    // The ticket is read at this moment, so the spawner must have been added already; the order
    // from ExpandJobList sees to that. Roots pass an empty ticket and wait for nothing.
    submitter.AddJob(ps->GetUpdateJob(), &RunParticleUpdateJob, job,
                     entry.dependency ? *entry.dependency : JobTicket());
}

} // namespace

// World collision's share of the quality level's query budget.
void AssignRaycastBudgets(ParticleManager& manager)
{
    std::vector<ParticleSystem*> sharing;
    for (ParticleSystem* ps : manager.Systems())
    {
        ParticleSystemState& st = ps->GetState();
        ParticleUpdateContext& c = st.context;
        const CollisionModule& collision = ps->GetModules().collision;
        // A change of quality restarts the countdown. At quality 2 it starts at 4 and the system
        // takes part when it reaches 0, so it queries on the fifth frame and then on every fifth;
        // other qualities reset to 0 and can query each frame.
        if (collision.quality != c.lastCollisionQuality)
        {
            c.lastCollisionQuality = collision.quality;
            c.collisionCountdown = c.collisionCountdownReset = collision.quality == 2 ? 4 : 0;
        }
        st.raycastBudget = 0;
        GameObject* go = ps->GetGameObjectPtr();
        const bool takesPart = collision.enabled && collision.type == CollisionModule::kWorld &&
                               c.collisionCountdown == 0 && go && go->IsActive();
        if (takesPart)
        {
            // Below quality 1 the system gets one ray per particle and does not draw on the shared
            // budget.
            if (collision.quality < 1)
                st.raycastBudget = int32_t(ps->GetParticleCount());
            else
                sharing.push_back(ps);
        }
        // Moves on even for systems that took no part this frame, or a countdown above zero would
        // never run out.
        c.collisionCountdown = c.collisionCountdown > 0 ? c.collisionCountdown - 1 : c.collisionCountdownReset;
    }
    if (sharing.empty())
        return;
    const ParticleHostServices& h = GetParticleHostServices();
    // A negative budget from the host counts as none, and 4096 stands in when the host has no such
    // service.
    int64_t budget = h.particleRaycastBudget ? std::max(h.particleRaycastBudget(), 0) : 4096;
    // Two passes hand out the budget. With 100 rays for systems of 10 and 200 particles, the share
    // is 50: the first takes 10, the second 50, and the 40 left over go to the second, which ends
    // with 90.
    const int64_t share = budget / int64_t(sharing.size());
    for (ParticleSystem* ps : sharing)
    {
        const int64_t take = std::min<int64_t>({share, int64_t(ps->GetParticleCount()), budget});
        ps->GetState().raycastBudget = int32_t(take);
        budget -= take;
    }
    // Leftovers go out in list order, so earlier systems are served first when there is not enough
    // for everyone.
    for (ParticleSystem* ps : sharing)
    {
        const int64_t more = std::min<int64_t>(int64_t(ps->GetParticleCount()) - ps->GetState().raycastBudget, budget);
        if (more > 0)
        {
            ps->GetState().raycastBudget += int32_t(more);
            budget -= more;
        }
    }
}

// Gives the order that the begin step would use for one root, without scheduling anything. The two
// lists run in parallel: for a root A that spawns into B they are A, B and null, A.
void CollectParticleJobOrder(ParticleSystem& root, std::vector<ParticleSystem*>& systems,
                             std::vector<ParticleSystem*>& dependencies)
{
    std::vector<ParticleJobEntry> entries{ParticleJobEntry{&root, nullptr, 0}};
    std::vector<ParticleSystem*> path{&root};
    ExpandJobList(&root, 0, entries, path);
    systems.clear();
    dependencies.clear();
    for (const ParticleJobEntry& e : entries)
        if (e.system)
        {
            systems.push_back(e.system);
            ParticleSystem* spawner = nullptr;
            // The spawner is recognised by the address of its ticket, which works because entries
            // point at the ticket inside the system.
            for (const ParticleJobEntry& f : entries)
                if (f.system && e.dependency == &f.system->GetUpdateJob())
                    spawner = f.system;
            dependencies.push_back(spawner);
        }
}

// ---------------------------------------------------------------- frame steps

void ParticleSystemsUpdateEmitterTransforms()
{
    ParticleManager* manager = GetParticleManagerPtr();
    if (!manager)
        return;
    for (ParticleSystem* ps : manager->Systems())
    {
        // A job still in flight reads the matrices; it keeps the ones it started with.
        if (ps->IsJobScheduled())
            continue;
        ParticleSystemState& st = ps->GetState();
        // Taken before the matrix is renewed; afterwards the old position is gone and the emitter
        // would seem not to have moved.
        st.previousEmitterPosition = st.emitterMatrix.GetPosition();
        st.transformDirty = 0;
        ps->UpdateEmitterTransform();
        ps->CaptureRigidbody();
        // A culled system with nothing playing and no particles has nothing to show, so its
        // renderer is left alone.
        if (st.culled && (ps->IsPlaying() || !ps->GetStorage().Empty()))
            manager->HandToRenderer(*ps);
    }
    // Culled systems are off the list; one whose transform moved takes its
    // matrices again and hands its renderer the bounds where it now is, so
    // that a camera sees it come into view.
    const int32_t watch = manager->TransformChangeSystem();
    if (watch < 0)
        return;
    dynamic_array<TransformAccess> moved(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(watch, moved);
    for (const TransformAccess& access : moved)
    {
        // The index is checked against the hierarchy as it is now, before it is used to look up
        // the transform.
        if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
            continue;
        Transform* t = access.hierarchy->transforms[size_t(access.index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        ParticleSystem* ps = go ? go->QueryComponent<ParticleSystem>() : nullptr;
        // Listed systems were handled by the loop above, and one with a job in flight must keep
        // its matrices.
        if (!ps || ps->GetUpdateListIndex() >= 0 || ps->IsJobScheduled() || !ps->GetState().culled)
            continue;
        if (!ps->IsPlaying() && ps->GetStorage().Empty())
            continue;
        ps->UpdateEmitterTransform();
        manager->HandToRenderer(*ps);
    }
}

void ParticleSystemsBeginUpdate()
{
    ParticleManager& manager = GetParticleManager();
    const ParticleHostServices& h = GetParticleHostServices();
    // Every listed system takes its transform again, so a moved emitter is
    // seen the frame it moved.
    ParticleSystemsUpdateEmitterTransforms();
    // Must come before scheduling, as each job copies its delta time. Without a host clock the
    // time step is 0.
    manager.SetDeltaTimes(h.deltaTime ? h.deltaTime() : 0.0f, h.unscaledDeltaTime ? h.unscaledDeltaTime() : 0.0f);
    for (ParticleSystem* ps : manager.Systems())
    {
        // The lights' template is read here, on the main thread, while no
        // job of the system runs; the job sees only the copy.
        if (ps->GetModules().lights.enabled)
            ps->GetModules().lights.PrepareTemplate();
        // Uses the emitter's inverse matrix, so it has to follow the transform pass at the top.
        if (ps->GetModules().shape.enabled)
            ps->GetModules().shape.PrepareMesh(ps->GetEmitterWorldToLocal());
    }
    // Decides who is a root, so it must run before the roots are gathered below.
    MarkSubEmitters(manager);
    AssignRaycastBudgets(manager);
    // Jobs scheduled further down change the particles, so geometry still being built from them
    // has to be finished first, and before its holders release it.
    manager.FinishGeometryWork();
    // The last frame's cameras have drawn: what they scheduled goes now.
    manager.ReleaseFrameGeometry();
    // Roots first; each root's sub-emitters after it, a target reached at two
    // depths only at the deeper one.
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    // The roots are copied out because scheduling a target can add to the manager's list, which
    // must not grow while it is being walked.
    for (ParticleSystem* ps : manager.Systems())
        if (!ps->GetState().isSubEmitter)
            roots.push_back(ps);
    JobBatchSubmitter submitter(0, 100);
    std::vector<ParticleJobEntry> entries;
    // Trigger callbacks and world collision use what their jobs found before
    // script LateUpdate runs: those jobs are finished here.
    std::vector<ParticleSystem*> waitList;
    for (ParticleSystem* root : roots)
    {
        entries.clear();
        entries.reserve(16);
        // Entry 0 is the root itself; every later entry is a target, which is what i > 0 tells
        // ScheduleParticleJob.
        entries.push_back(ParticleJobEntry{root, nullptr, 0});
        std::vector<ParticleSystem*> path{root};
        ExpandJobList(root, 0, entries, path);
        for (size_t i = 0; i < entries.size(); ++i)
            if (ParticleSystem* ps = entries[i].system)
            {
                ScheduleParticleJob(manager, submitter, entries[i], i > 0);
                const ParticleModuleSet& m = ps->GetModules();
                if (m.trigger.enabled || (m.collision.enabled && m.collision.type == CollisionModule::kWorld))
                    waitList.push_back(ps);
            }
    }
    // Jobs in the batch may not have started yet, so this must come before the waits below.
    submitter.Kick();
    // Counts down in a form that also ends correctly for an empty list, where an unsigned index
    // tested with >= 0 would wrap around.
    for (size_t i = waitList.size(); i-- > 0;)
        WaitForJobTicket(waitList[i]->GetUpdateJob());
    // Only the waited-for systems query the physics world, so every system
    // with something to hand over is finished here; the pushes reach the
    // bodies before script LateUpdate.
    for (ParticleSystem* ps : waitList)
        ps->HandCollisionQueriesToPhysics();
}

// Waits for each listed system's job and retires those that are finished. A system goes when it
// has no particles, has stopped emitting and has no emission batches left.
void ParticleSystemsEndUpdate()
{
    ParticleManager& manager = GetParticleManager();
    const dynamic_array<ParticleSystem*>& systems = manager.Systems();
    size_t i = 0;
    while (i < systems.size())
    {
        ParticleSystem* ps = systems[i];
        // The job writes the state and storage read below, so it has to be complete first.
        ps->SyncJobs();
        ParticleSystemState& st = ps->GetState();
        if (ps->GetStorage().Empty() && st.stopEmitting && st.emissionBatches.empty())
        {
            st.playState = kParticleStopped;
            ps->RemoveFromUpdateList();
            manager.HandToRenderer(*ps);
            const int32_t action = ps->GetSettings().stopAction;
            GameObject* go = ps->GetGameObjectPtr();
            // Sub-emitter targets run empty between spawns and are listed again by their spawner,
            // so a stop action here would destroy or deactivate them too early.
            if (go && ParticleWorldIsPlaying() && !st.isSubEmitter && action != kParticleStopActionNone)
            {
                if (action == kParticleStopActionDestroy)
                    DestroyObjectDelayed(go, 0.0f);
                else
                    go->Deactivate();
            }
            // The index stays put: removal moved the last system into this slot, and it has to be
            // looked at too. With A, B, C and A finished, C is next at index 0.
            continue;
        }
        ++i;
    }
}

// Runs both steps back to back, so the listed systems have completed an update when this returns.
void ParticleSystemsAfterSceneLoad()
{
    // A load completed while updates were in flight (one made from a script
    // between the two steps) finishes them before scheduling again.
    ParticleSystemsSyncAll();
    ParticleSystemsBeginUpdate();
    ParticleSystemsEndUpdate();
}

// Covers the systems on the update list; a culled one that is off the list is not waited for.
void ParticleSystemsSyncAll()
{
    for (ParticleSystem* ps : GetParticleManager().Systems())
        ps->SyncJobs();
}

// Reads the pointer directly, so asking for the count does not create a manager.
size_t GetListedParticleSystemCount()
{
    return s_Manager ? s_Manager->Systems().size() : 0;
}

// Sections: host services and the manager, settings, life cycle and stored
// form, play control, the list and the frame steps, class registration. The
// update itself is ParticleSimulation.cpp, prewarm and culling
// ParticlePrewarm.cpp, bounds ParticleBounds.cpp.
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/jobs/JobBatchSubmitter.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/core/registration/IParticleSystem.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSetTransfer.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/wind/WindZone.h"
#include "engine/transfer/AllTransfers.h"

namespace
{
// A system whose transform got another parent hands its playOnAwake down to
// every system below it.
int32_t s_HierarchySystem = -1;

// For each changed transform that carries a ParticleSystem, its playOnAwake is written over the
// setting of the systems in the subtree below it. InitializeClass registers this for parent
// changes, and SetHierarchyInterest switches a system's interest on in Play and off in Deactivate.
void OnParticleParentChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& a = transforms[i];
        // The sign test has to come before the cast: an index of -1 turned into size_t would
        // become a huge number, not a negative one.
        if (!a.hierarchy || a.index < 0 || size_t(a.index) >= a.hierarchy->transforms.size())
            continue;
        Transform* t = a.hierarchy->transforms[size_t(a.index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        const ParticleSystem* ps = go ? go->QueryComponent<ParticleSystem>() : nullptr;
        if (!ps)
            continue;
        const bool playOnAwake = ps->GetSettings().playOnAwake;
        // The stack starts with the children, so the system that moved is only read. The walk also
        // goes on through objects without a particle system, so a grandchild below a plain object
        // is still reached.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        for (size_t c = 0; c < t->GetChildrenCount(); ++c)
            pending.push_back(&t->GetChild(c));
        while (!pending.empty())
        {
            Transform* child = pending.back();
            pending.pop_back();
            GameObject* owner = child->GetGameObjectPtr();
            if (ParticleSystem* below = owner ? owner->QueryComponent<ParticleSystem>() : nullptr)
                below->GetSettings().playOnAwake = playOnAwake;
            for (size_t c = 0; c < child->GetChildrenCount(); ++c)
                pending.push_back(&child->GetChild(c));
        }
    }
}

// s_HierarchySystem is -1 before InitializeClass and after CleanupClass. The test lets a system be
// deactivated in either state without handing the dispatch an index it never gave out.
void SetHierarchyInterest(const ParticleSystem& ps, bool interested)
{
    GameObject* go = ps.GetGameObjectPtr();
    Transform* t = go ? go->GetTransformPtr() : nullptr;
    if (t && s_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(t->GetTransformAccess(), s_HierarchySystem,
                                                                  interested);
}

} // namespace

ORVEX_DEFINE_OBJECT_CLASS(ParticleSystem, "ParticleSystem", "", ParticleSystem::kClassID, false, true)

ParticleHostServices& GetParticleHostServices()
{
    // A function-local static is built on the first call, so the services exist however early
    // another unit asks for them, and callers share the one instance.
    static ParticleHostServices s_Services;
    return s_Services;
}

// ---------------------------------------------------------------- settings

void ParticleSystemSettings::Reset()
{
    startDelay.SetMode(kMinMaxCurveConstant, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kParticleStopActionNone;
    moveWithTransform = kParticleSpaceLocal;
    scalingMode = kParticleScalingLocal;
}

// Brings settings from stored data into the ranges the rest of the class relies on. Transfer calls
// it on each read, before the modules are transferred with these settings.
void ParticleSystemSettings::CheckConsistency()
{
    // A NaN would pass every clamp below: it takes the field's default.
    if (std::isnan(lengthInSec))
        lengthInSec = 5.0f;
    // The length never reaches zero: a stored 0 becomes 0.1.
    lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
    // The scalar is floored at zero before the polynomials are rebuilt, so that they are made from
    // the corrected delay.
    startDelay.Sanitize(0.0f);
    startDelay.scalar = std::max(startDelay.scalar, 0.0f);
    startDelay.RebuildPolynomials();
    if (std::isnan(simulationSpeed))
        simulationSpeed = 1.0f;
    simulationSpeed = std::clamp(simulationSpeed, 0.0f, 100.0f);
    // Prewarm needs a looping system, and a prewarmed system has no start delay: looping with
    // prewarm and a delay of 2 ends up with a constant 0. Play relies on the same rule when it
    // sets delayRemaining.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.SetMode(kMinMaxCurveConstant, 0.0f);
    // These hold enumeration values as plain integers, so a stored 7 becomes 2 and -1 becomes 0.
    moveWithTransform = std::clamp(moveWithTransform, 0, 2);
    scalingMode = std::clamp(scalingMode, 0, 2);
    stopAction = std::clamp(stopAction, 0, 2);
}

// ---------------------------------------------------------------- life cycle

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode)
{
    // The state and settings belong to this object alone. The storage and module set can outlive
    // it while a geometry job still uses them, which is why the destructor frees the two pairs
    // differently.
    m_Storage = NewWithLabel(ParticleStorage, kMemParticles);
    m_Settings = NewWithLabel(ParticleSystemSettings, kMemParticles);
    m_State = NewWithLabel(ParticleSystemState, kMemParticles);
    m_Modules = NewWithLabel(ParticleModuleSet, kMemParticles);
}

ParticleSystem::~ParticleSystem()
{
    // Leaving the list comes first, so the manager holds no pointer to a system whose state is
    // already gone.
    RemoveFromUpdateList();
    DeleteWithLabel(m_State, kMemParticles);
    DeleteWithLabel(m_Settings, kMemParticles);
    ReleaseShared(m_Storage, m_Modules);
}

// The module set has no count of its own and lives as long as the storage's references. If a
// geometry job still holds one when the destructor calls this, nothing is deleted, and the call
// that drops the last reference frees both. The modules go first because the count sits in the
// storage.
void ParticleSystem::ReleaseShared(ParticleStorage* storage, ParticleModuleSet* modules)
{
    if (storage && storage->Release())
    {
        DeleteWithLabel(modules, kMemParticles);
        DeleteWithLabel(storage, kMemParticles);
    }
}

void ParticleSystem::CleanupBeforeDestroy()
{
    // The update job works on the module set, so it has to finish before the mesh and the lights
    // are taken from it.
    SyncJobs();
    RemoveFromUpdateList();
    // The mesh the shape samples and the light instances are let go now, not
    // when the last geometry job drops the module set.
    m_Modules->shape.mesh.Release();
    m_Modules->lights.RecycleLights();
    Super::CleanupBeforeDestroy();
}

void ParticleSystem::Reset()
{
    Super::Reset();
    // The job must be done before the settings and modules it reads are rewritten. Resetting the
    // settings leaves the seed at 0, so a new one is fetched straight after.
    SyncJobs();
    m_Settings->Reset();
    m_Settings->randomSeed = GetParticleManager().NextSeed();
    m_Modules->ResetAll();
}

// A system added to a game object brings its renderer along, so that what
// it emits is drawn; a game object that already has one keeps it.
void ParticleSystem::ResetForNewComponent()
{
    Super::ResetForNewComponent();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponent<ParticleSystemRenderer>() != nullptr)
        return;
    CoreString error(kMemString);
    // Without a renderer the system still exists, so a failure is only logged. The message goes
    // through "%s" so that a percent sign in it is not taken as a format code.
    if (AddComponent(*go, &ParticleSystemRenderer::s_TypeRecord, nullptr, &error) == nullptr)
        LogReport(FormatString("%s", error.c_str()).c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0);
}

void ParticleSystem::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // These two modes return before the per-load state is touched, so a change to an animated
    // field neither restarts the system nor resets its module generators.
    if (mode == kAwakeAnimatedFields || mode == kAwakeDefault)
        return;
    GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    // The modules are brought into range before the generators are seeded and the procedural flag
    // is worked out from them.
    m_Modules->CheckConsistency(*m_Settings);
    m_Modules->shape.ResetRandom(m_Settings->randomSeed);
    m_Modules->collision.ResetRandom(m_Settings->randomSeed);
    m_Modules->force.ResetRandom(m_Settings->randomSeed);
    m_State->maxSizeSeen = 0.0f;
    m_State->neverProcedural = 0;
    m_State->keepRotation3D = m_State->keepSize3D = 0;
    m_State->isProcedural = ComputeIsProcedural() ? 1 : 0;
    // Outside a playing world nothing starts here, whatever playOnAwake says.
    if (ParticleWorldIsPlaying() && m_Settings->playOnAwake)
        Play(true);
    // A system that is neither playing nor holding particles stays off the list and costs no
    // update. If Play has already added it, the second add does nothing.
    if (!m_Storage->Empty() || IsPlaying())
        AddToUpdateList();
}

// The order matters. Update and geometry work finish first, because Clear empties the storage they
// read. stopEmitting is set before Clear, because Clear moves playState to stopped only when that
// flag is set.
void ParticleSystem::Deactivate(DeactivateKind kind)
{
    Super::Deactivate(kind);
    SyncJobs(true);
    m_State->stopped = 1;
    m_State->stopEmitting = 1;
    m_State->stopTime = ParticleNow();
    Clear();
    RemoveFromUpdateList();
    SetHierarchyInterest(*this, false);
}

// One body serves reading, writing and reference remapping. A remap only needs the object
// references, so the plain fields are compiled out for it. The order of the calls and the Align
// points are part of the stored layout, and moving one changes how existing data is read.
template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    ParticleSystemSettings& s = *m_Settings;
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(s.lengthInSec, "lengthInSec");
        transfer.Transfer(s.simulationSpeed, "simulationSpeed");
        transfer.Transfer(s.stopAction, "stopAction");
        transfer.Transfer(s.looping, "looping");
        transfer.Transfer(s.prewarm, "prewarm");
        transfer.Transfer(s.playOnAwake, "playOnAwake");
        transfer.Transfer(s.useUnscaledTime, "useUnscaledTime");
        transfer.Transfer(s.autoRandomSeed, "autoRandomSeed");
        transfer.Transfer(s.useRigidbodyForVelocity, "useRigidbodyForVelocity");
        transfer.Align();
    }
    // These stay false except in a converting read, so the other passes use the current layout.
    // Data of version 3, for example, sets legacySeed and legacyMove but neither legacyDelay nor
    // noScaling.
    bool legacyDelay = false, legacyMove = false, legacySeed = false, noScaling = false;
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        legacyDelay = transfer.IsStoredVersionAtMost(1);
        noScaling = transfer.IsStoredVersionAtMost(1);
        legacySeed = transfer.IsStoredVersionAtMost(3);
        legacyMove = transfer.IsStoredVersionAtMost(4);
    }
    if (legacyDelay)
    {
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        {
            // NAN marks a field that was not found. If the old data has no startDelay, the value
            // stays NAN and the present delay is kept.
            float stored = NAN;
            transfer.Transfer(stored, "startDelay");
            if (!std::isnan(stored))
                s.startDelay.SetMode(kMinMaxCurveConstant, stored);
        }
    }
    else
        transfer.Transfer(s.startDelay, "startDelay");
    transfer.Align();
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        if (legacyMove)
        {
            if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
            {
                // Old data stored whether particles move with the transform.
                bool move = s.moveWithTransform == kParticleSpaceLocal;
                // The flag starts from the current setting, so a missing field leaves a local
                // system local. The old form knew two spaces only, so a converted system never
                // ends up in the custom one.
                transfer.Transfer(move, "moveWithTransform");
                s.moveWithTransform = move ? kParticleSpaceLocal : kParticleSpaceWorld;
            }
        }
        else
            transfer.Transfer(s.moveWithTransform, "moveWithTransform");
        transfer.Align();
    }
    // This stands outside the compile-time branches because a remap must visit it too. The
    // settings keep a bare instance ID, so it is wrapped for the transfer and the possibly
    // remapped ID is written back.
    PPtr<Transform> custom(s.moveWithCustomTransform);
    transfer.Transfer(custom, "moveWithCustomTransform");
    s.moveWithCustomTransform = custom.GetInstanceID();
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        // The old value is kept to notice a change: the mode decides how UpdateEmitterTransform
        // splits scale between matrix and shape, so a new one makes the stored transform stale.
        const int32_t scalingBefore = s.scalingMode;
        if (noScaling)
            s.scalingMode = kParticleScalingShape;
        else
            transfer.Transfer(s.scalingMode, "scalingMode");
        // The seed is stored as a signed number, and the casts keep its bits: 0xFFFFFFFF is
        // written as -1 and read back unchanged.
        int32_t seed = int32_t(s.randomSeed);
        if (legacySeed)
            seed = 0;
        transfer.Transfer(seed, "randomSeed");
        s.randomSeed = uint32_t(seed);
        // Here the seed itself says whether it was automatic: 0, or no stored seed at all, turns
        // automatic seeding on, and a seed of 42 turns it off and is kept.
        if (legacySeed)
            s.autoRandomSeed = seed == 0;
        if constexpr (TransferFunction::kIsReading)
        {
            // Clamping comes before the comparison, so a stored mode of 9 is compared as 2 and
            // does not mark the transform dirty when the mode was already 2.
            s.CheckConsistency();
            if (s.scalingMode != scalingBefore)
                m_State->transformDirty = 1;
        }
    }
    TransferModules(*m_Modules, s, transfer);
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Old data kept the inherited velocity in the main module; the
        // module that owns it now has no settings of its own yet.
        if (transfer.IsStoredVersionAtMost(1) && m_Modules->initial.legacyInheritVelocity > 0.0f)
            m_Modules->inheritVelocity.enabled = true;
    }
    // This comes last because the flag depends on settings and modules that have only now been
    // read.
    if constexpr (TransferFunction::kIsReading)
        m_State->isProcedural = ComputeIsProcedural() ? 1 : 0;
}
ORVEX_IMPLEMENT_TRANSFERS(ParticleSystem)

size_t ParticleSystem::GetParticleCount() const
{
    return m_Storage->Count();
}

// ---------------------------------------------------------------- module set

void ParticleModuleSet::ResetAll()
{
    initial.Reset();
    shape.Reset();
    emission.Reset();
    size.Reset();
    rotation.Reset();
    color.Reset();
    uv.Reset();
    velocity.Reset();
    inheritVelocity.Reset();
    force.Reset();
    externalForces.Reset();
    clampVelocity.Reset();
    noise.Reset();
    sizeBySpeed.Reset();
    rotationBySpeed.Reset();
    colorBySpeed.Reset();
    collision.Reset();
    trigger.Reset();
    sub.Reset();
    lights.Reset();
    trail.Reset();
    customData.Reset();
}

// Emission is the one module checked against a system setting, the loop length, so the settings
// should be in range before this is called.
void ParticleModuleSet::CheckConsistency(const ParticleSystemSettings& settings)
{
    initial.CheckConsistency();
    shape.CheckConsistency();
    emission.CheckConsistency(settings.lengthInSec);
    inheritVelocity.CheckConsistency();
    sizeBySpeed.CheckConsistency();
    rotationBySpeed.CheckConsistency();
    colorBySpeed.CheckConsistency();
    clampVelocity.CheckConsistency();
    uv.CheckConsistency();
    customData.CheckConsistency();
    noise.CheckConsistency();
    collision.CheckConsistency();
    trigger.CheckConsistency();
    lights.CheckConsistency();
    trail.CheckConsistency();
}

// Puts the generators back to the state that belongs to the seed, so a replay with a fixed seed
// draws the same numbers. Play calls it once the seed of the run is chosen.
void ParticleModuleSet::ResetRandom(uint32_t seed)
{
    initial.ResetRandom(seed);
    shape.ResetRandom(seed);
    collision.ResetRandom(seed);
    force.ResetRandom(seed);
    noise.ResetScrollOffset();
    lights.ResetRandom(seed);
}

// ---------------------------------------------------------------- play control

void ParticleSystem::ReserveForPlay()
{
    // Estimates the most particles alive at once, as lifetime times the highest rates plus the
    // heaviest run of bursts, and reserves that much ahead. It is only a guess: the distance rate
    // is counted as if the emitter moved one unit per second.
    const InitialModule& initial = m_Modules->initial;
    const EmissionModule& emission = m_Modules->emission;
    const float lifetime = initial.startLifetime.GetMax();
    double estimate = 0.0;
    if (emission.enabled)
    {
        estimate = std::ceil(double(lifetime) *
                             (double(emission.rateOverTime.GetMax()) + double(emission.rateOverDistance.GetMax())));
        // The largest sum of burst counts within one lifetime of a burst, bursts in time order.
        float times[EmissionModule::kMaxBursts];
        double counts[EmissionModule::kMaxBursts];
        // The count is clamped to the size of the local arrays, which a larger one would overrun.
        // Indices are sorted, not the bursts, so the module's own order stays as it is.
        int n = std::clamp(emission.burstCount, 0, EmissionModule::kMaxBursts);
        int order[EmissionModule::kMaxBursts];
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::sort(order, order + n, [&](int a, int b) { return emission.bursts[a].time < emission.bursts[b].time; });
        for (int i = 0; i < n; ++i)
        {
            times[i] = emission.bursts[order[i]].time;
            counts[i] = std::max(0.0f, emission.bursts[order[i]].countCurve.GetMax());
        }
        double best = 0.0;
        // Each burst in turn opens a window one lifetime long. With a lifetime of 5 and bursts of
        // 10, 20 and 30 at times 0, 3 and 7, the windows sum to 30, 50 and 30, so 50 is added to
        // the estimate.
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            for (int j = i; j < n && times[j] - times[i] <= lifetime; ++j)
                sum += counts[j];
            best = std::max(best, sum);
        }
        estimate += best;
    }
    // An endless lifetime gives infinity, or NaN when multiplied by a rate of 0. Either would make
    // the later cast to size_t undefined, so the ceiling is used.
    if (!std::isfinite(estimate))
        estimate = 50000.0;
    const double capped = std::min<double>(double(initial.maxNumParticles), std::min(estimate, 50000.0));
    // Rounds up to a multiple of 32: 50 reserves 64, 64 stays 64 and 0 stays 0. The rounding
    // follows the cap, so a maximum of 1000 particles can reserve 1024.
    const size_t reserve = (size_t(std::max(capped, 0.0)) + 31) & ~size_t(31);
    m_Storage->Reserve(reserve);
}

// Does nothing on an inactive game object. A system marked stopped is set up from time zero, while
// any other keeps its time, loop count and seed. withChildren is read only to decide on the
// prewarm.
void ParticleSystem::Play(bool withChildren)
{
    GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    // The reserve below changes the storage, so a running update job has to be finished first.
    SyncJobs();
    ReserveForPlay();
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    if (st.isSubEmitter)
    {
        // A sub-emitter gets its play state, its place in the list and perhaps a new seed, but its
        // time, delay and emission state are left alone. Playing it again while it plays changes
        // none of these.
        if (st.playState != kParticlePlaying)
        {
            st.playState = kParticlePlaying;
            st.stopped = 1;
            AddToUpdateList();
            if (s.autoRandomSeed)
                s.randomSeed = GetParticleManager().NextSeed();
        }
        return;
    }
    if (st.stopped)
    {
        // The seed is settled first, because the emission state, the module generators and the
        // start delay below are all derived from it.
        if (s.autoRandomSeed)
            s.randomSeed = GetParticleManager().NextSeed();
        st.playState = kParticlePlaying;
        st.time = 0.0f;
        st.loopCount = 0;
        st.neverProcedural = 0;
        st.keepRotation3D = st.keepSize3D = 0;
        st.isProcedural = ComputeIsProcedural() ? 1 : 0;
        st.accumulatedTime = 0.0f;
        st.emissionState.Reset(s.randomSeed);
        m_Modules->ResetRandom(s.randomSeed);
        // The systems it spawns into replay with it: each takes its own seed again.
        if (m_Modules->sub.enabled)
        {
            dynamic_array<ParticleSystem*> targets(kMemTempAlloc);
            int32_t births = 0, collisions = 0, deaths = 0;
            m_Modules->sub.CollectSubEmitters(targets, nullptr, births, collisions, deaths);
            for (ParticleSystem* target : targets)
                if (target && target != this)
                {
                    // The target may have an update job of its own running on the modules that are
                    // about to be reseeded.
                    target->SyncJobs();
                    target->m_Modules->ResetRandom(target->m_Settings->randomSeed);
                    target->m_Modules->CheckConsistency(*target->m_Settings);
                }
        }
        m_Modules->CheckConsistency(s);
        // The random part of the delay is the first number drawn from the seed, so a fixed seed
        // waits equally long on each run.
        if (!s.prewarm)
            st.delayRemaining = s.startDelay.Evaluate(0.0f, XorShiftRandom::FirstFloat(s.randomSeed));
        else
            st.delayRemaining = 0.0f;
        if (s.prewarm && withChildren && s.looping)
        {
            Simulate(0.0f, true, true);
            if (st.stopped)
                return; // the prewarm failed and left the system stopped and cleared
        }
    }
    st.playState = kParticlePlaying;
    st.stopEmitting = 0;
    // This must be set before CaptureRigidbody, which then takes the current position as the
    // previous one too. A system last played at x = 0 and replayed at x = 100 would otherwise seem
    // to have jumped 100 units.
    st.resetEmitterVelocity = 1;
    UpdateEmitterTransform();
    CaptureRigidbody();
    SetHierarchyInterest(*this, true);
    if (st.culled && st.isProcedural && !st.neverProcedural)
    {
        // Still out of view: its renderer learns where it plays from now.
        UpdateBounds();
        if (ParticleManager* manager = GetParticleManagerPtr())
            manager->HandToRenderer(*this);
        Cull();
    }
    else
        AddToUpdateList();
}

// Behaviour 0 removes the particles at once, and any other value lets them live out unless there
// is nothing left to wait for. Only Clear moves playState to stopped, and it needs stopEmitting
// set beforehand. This does not wait for jobs, so the caller must call SyncJobs first, as
// StopWithChildren does.
void ParticleSystem::Stop(int behaviour)
{
    ParticleSystemState& st = *m_State;
    st.stopped = 1;
    st.stopEmitting = 1;
    st.stopTime = ParticleNow();
    if (behaviour == 0 || (m_Storage->Empty() && st.emissionBatches.empty()))
        Clear();
}

void ParticleSystem::StopWithChildren(bool withChildren, int behaviour)
{
    // The systems a stopped system spawns into stop with it (at once when the
    // particles go at once), and a system met again as such a target is not
    // stopped a second time with the softer behaviour.
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    visited.reserve(32);
    auto stop = [&](ParticleSystem& ps)
    {
        ps.SyncJobs();
        if (ps.m_Modules->sub.enabled)
        {
            dynamic_array<ParticleSystem*> targets(kMemTempAlloc);
            int32_t births = 0, collisions = 0, deaths = 0;
            ps.m_Modules->sub.CollectSubEmitters(targets, nullptr, births, collisions, deaths);
            for (ParticleSystem* target : targets)
            {
                if (!target)
                    continue;
                visited.push_back(target);
                if (behaviour == 0)
                {
                    // Stop(0) empties the target's storage, so the target's own job has to finish
                    // first.
                    target->SyncJobs();
                    target->Stop(0);
                }
            }
        }
        // The system's own targets are recorded before this test, and targets of systems met
        // earlier are in the list as well.
        if (std::find(visited.begin(), visited.end(), &ps) == visited.end())
            ps.Stop(behaviour);
    };
    GameObject* go = GetGameObjectPtr();
    Transform* root = go ? go->GetTransformPtr() : nullptr;
    if (!root)
    {
        stop(*this);
        return;
    }
    // Depth first: the system itself, then its children's systems.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(root);
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        GameObject* owner = t->GetGameObjectPtr();
        if (ParticleSystem* ps = owner ? owner->QueryComponent<ParticleSystem>() : nullptr)
            stop(*ps);
        // The root has been handled by now, so leaving here limits the stop to this system.
        if (!withChildren)
            break;
        // Pushing in reverse makes the first child come off the stack first, so the systems are
        // met in hierarchy order.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            pending.push_back(&t->GetChild(i));
    }
}

// Also used on a system that goes on emitting: its particles vanish but playState stays, since
// only a system with stopEmitting set becomes stopped. The lights are recycled because the
// particles they stood for are gone, and the bounds come last so that they are taken from the
// empty storage.
void ParticleSystem::Clear()
{
    m_Storage->Clear();
    m_Modules->lights.RecycleLights();
    ParticleSystemState& st = *m_State;
    st.emissionBatches.clear();
    st.cullTime = 0.0;
    st.stopTime = 0.0;
    if (st.stopEmitting)
        st.playState = kParticleStopped;
    UpdateBounds();
}

// Judges by the clock alone whether particles could still exist at moment x. For a system that
// does not loop, with length 5, lifetime 2, cullTime 100 and time 3, moment 103 gives 6, within
// the limit of 7, while 105 gives 8 and ends it. With emission stopped, it ends once more than one
// lifetime has passed since stopTime.
bool ParticleSystem::IsAliveAt(double x) const
{
    const ParticleSystemSettings& s = *m_Settings;
    const ParticleSystemState& st = *m_State;
    const double lifetime = m_Modules->initial.startLifetime.GetScalar();
    if (!s.looping && x - st.cullTime + st.time > double(s.lengthInSec) + lifetime)
        return false;
    if (st.stopEmitting && x - st.stopTime > lifetime)
        return false;
    return true;
}

bool ParticleSystem::IsPlaying() const
{
    // Only a culled system is judged by the clock; for the rest playState decides.
    if (m_State->culled && !IsAliveAt(ParticleNow()))
        return false;
    return m_State->playState == kParticlePlaying;
}

void ParticleSystem::SyncJobs(bool runDelayedWork)
{
    if (m_JobScheduled)
    {
        // The flag is cleared before the wait and the completion, so a SyncJobs call reached from
        // CompleteUpdate finds nothing scheduled and does not complete the same update twice.
        m_JobScheduled = 0;
        WaitForJobTicket(m_UpdateJob);
        ParticleManager* manager = GetParticleManagerPtr();
        // With a delta time of zero the job is still waited for, but no events or forces are sent
        // and nothing new goes to the renderer.
        if (manager && manager->DeltaTimeFor(*m_Settings) != 0.0f)
            CompleteUpdate();
    }
    // This stands apart from the update job: geometry work may still be pending when no update is
    // scheduled.
    if (runDelayedWork)
        if (ParticleManager* manager = GetParticleManagerPtr())
            manager->FinishGeometryWork();
}

void ParticleSystem::CompleteUpdate()
{
    SendEventsAndForces();
    if (ParticleManager* manager = GetParticleManagerPtr())
        manager->HandToRenderer(*this);
}

// ---------------------------------------------------------------- list

void ParticleSystem::AddToUpdateList()
{
    // An index of zero or more means the system is already listed, so callers may add it without
    // checking.
    if (m_UpdateListIndex >= 0)
        return;
    GetParticleManager().Add(this);
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (m_UpdateListIndex < 0)
        return;
    // A system outliving the manager (destroyed after the class clean-up) has no list left.
    if (ParticleManager* manager = GetParticleManagerPtr())
        manager->Remove(this);
    // The index is reset even when there is no manager, so a later call returns at once.
    m_UpdateListIndex = -1;
}

// Works out the emitter's matrix, scale, rotation and inverse from its transform. Take a local
// scale of 3 under a parent scaled by 2, without rotation: local scaling gives an emitter scale of
// 3, shape scaling gives 1 with a shape scale of 6, and hierarchy scaling gives 6.
void ParticleSystem::UpdateEmitterTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->GetTransformPtr() : nullptr;
    if (!t)
        return;
    ParticleSystemState& st = *m_State;
    const ParticleSystemSettings& s = *m_Settings;
    int32_t scalingMode = s.scalingMode;
    // A shape on a renderer's mesh emits from where that renderer is, scaled as it is.
    if (Transform* r = ShapeRendererTransform())
    {
        t = r;
        scalingMode = kParticleScalingHierarchy;
    }
    switch (scalingMode)
    {
    case kParticleScalingLocal:
        st.emitterScale = t->GetLocalScale();
        st.shapeScale = {1, 1, 1};
        // The matrix is fetched without scale and its columns are then multiplied by the local
        // scale, which keeps the parents' scale out of the axes.
        st.emitterMatrix = t->GetLocalToWorldMatrixNoScale();
        st.emitterMatrix.ScaleColumns(st.emitterScale);
        break;
    case kParticleScalingShape:
        st.emitterScale = {1, 1, 1};
        st.emitterMatrix = t->GetLocalToWorldMatrixNoScale();
        st.shapeScale = t->GetLossyScale();
        break;
    default:
        st.shapeScale = {1, 1, 1};
        st.emitterMatrix = t->ComputeLocalToWorldMatrix();
        st.emitterScale = t->GetLossyScale();
        break;
    }
    // Outside the custom space the two matrices are the same.
    st.emitterRelativeMatrix = st.emitterMatrix;
    if (s.moveWithTransform == kParticleSpaceCustom)
    {
        // Splits the emitter's frame in two: emitterMatrix becomes the custom frame and the
        // relative matrix places the emitter inside it. With the emitter at x = 10 and the custom
        // transform at x = 4, the relative offset is 6. Without a custom transform the frame is
        // the identity, and the relative matrix equals the emitter's own.
        Matrix4x4f C = Matrix4x4f::identity;
        if (Transform* custom = dynamic_object_cast<Transform>(PPtrToObject(s.moveWithCustomTransform)))
            C = custom->ComputeLocalToWorldMatrix();
        Matrix4x4f inverse;
        if (!Matrix4x4f::InvertGeneral(C, inverse))
            inverse = Matrix4x4f::identity;
        MultiplyMatrices4x4(inverse, st.emitterMatrix, st.emitterRelativeMatrix);
        st.emitterMatrix = C;
    }
    st.emitterRotation = t->GetRotation();
    // This must follow the custom branch, since the inverse belongs to the final emitterMatrix. A
    // matrix flattened by a zero scale has no inverse, and the identity stands in.
    if (!Matrix4x4f::InvertGeneral(st.emitterMatrix, st.emitterInverseMatrix))
        st.emitterInverseMatrix = Matrix4x4f::identity;
}

void ParticleSystem::CaptureRigidbody()
{
    ParticleSystemState& st = *m_State;
    const bool had = st.hasRigidbody != 0;
    // Cleared first, so that each early return below leaves the system without a body. The old
    // value is kept in `had` for the previous position.
    st.hasRigidbody = 0;
    if (!ParticleWorldIsPlaying() || !m_Settings->useRigidbodyForVelocity)
        return;
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    // The nearest body on the game object or its parents, a 3D one first;
    // without any, a 2D one moving in its plane.
    static const TypeRecord* s_Rigidbody = nullptr;
    static const TypeRecord* s_Rigidbody2D = nullptr;
    // A type that was not found stays null and is looked up again on the next call, so one
    // registered later is still picked up.
    if (!s_Rigidbody)
        s_Rigidbody = TypeRegistry::FindByName("Rigidbody", false);
    if (!s_Rigidbody2D)
        s_Rigidbody2D = TypeRegistry::FindByName("Rigidbody2D", false);
    Transform* bodyTransform = nullptr;
    Vector3f velocity(0, 0, 0);
    if (IPhysics* physics = GetPhysicsInterface(); physics && s_Rigidbody)
        for (Transform* t = go->GetTransformPtr(); t && !bodyTransform; t = t->GetParent())
        {
            GameObject* owner = t->GetGameObjectPtr();
            Orvex::Component* body = owner ? owner->QueryComponent(s_Rigidbody) : nullptr;
            if (!body)
                continue;
            // The body class derives from the component alone: the same object.
            velocity = physics->GetBodyVelocity(*reinterpret_cast<Rigidbody*>(body));
            bodyTransform = t;
        }
    if (IParticlePhysics2D* physics2D = GetParticlePhysics2DInterface(); !bodyTransform && physics2D && s_Rigidbody2D)
        for (Transform* t = go->GetTransformPtr(); t; t = t->GetParent())
        {
            GameObject* owner = t->GetGameObjectPtr();
            Orvex::Component* body = owner ? owner->QueryComponent(s_Rigidbody2D) : nullptr;
            if (!body)
                continue;
            Vector2f planar;
            // If the nearest 2D body gives no velocity, the search ends without a body and does
            // not go on to its parents.
            if (!physics2D->GetBodyVelocity(*body, planar))
                return;
            velocity = Vector3f(planar.x, planar.y, 0.0f);
            bodyTransform = t;
            break;
        }
    if (!bodyTransform)
        return;
    const Vector3f position = bodyTransform->GetPosition();
    // The last position counts only if a body was captured last time and no velocity reset is
    // pending. Otherwise both positions are equal and the movement between them is zero.
    st.rigidbodyPreviousPosition = had && !st.resetEmitterVelocity ? st.rigidbodyPosition : position;
    st.rigidbodyPosition = position;
    st.rigidbodyVelocity = velocity;
    st.hasRigidbody = 1;
}

// Returns null for a disabled shape, any other shape type or a missing renderer, and
// UpdateEmitterTransform then uses the system's own transform.
Transform* ParticleSystem::ShapeRendererTransform() const
{
    const ShapeModule& shape = m_Modules->shape;
    if (!shape.enabled)
        return nullptr;
    Renderer* r = nullptr;
    if (shape.type == kShapeMeshRenderer)
        r = dynamic_object_cast<MeshRenderer>(PPtrToObject(shape.m_MeshRenderer));
    else if (shape.type == kShapeSkinnedMeshRenderer)
        r = dynamic_object_cast<SkinnedMeshRenderer>(PPtrToObject(shape.m_SkinnedMeshRenderer));
    GameObject* go = r ? r->GetGameObjectPtr() : nullptr;
    return go ? go->GetTransformPtr() : nullptr;
}

Matrix4x4f ParticleSystem::GetEmitterWorldToLocal() const
{
    const ParticleSystemState& st = *m_State;
    if (m_Settings->moveWithTransform != kParticleSpaceCustom)
        return st.emitterInverseMatrix;
    // In a custom space the emitter's own frame is the custom frame times the relative one.
    Matrix4x4f own, inverse;
    // With the custom frame at x = 4 and a relative offset of 6, the product puts the emitter at x
    // = 10, and its inverse takes world points back by 10. In the other spaces emitterMatrix is
    // already the emitter's own frame, so the stored inverse serves.
    MultiplyMatrices4x4(st.emitterMatrix, st.emitterRelativeMatrix, own);
    if (!Matrix4x4f::InvertGeneral(own, inverse))
        return Matrix4x4f::identity;
    return inverse;
}

// ---------------------------------------------------------------- registration

namespace
{
class ParticlesModuleInterface final : public IParticleSystem
{
public:
    void SyncAllParticleUpdates() override { ParticleSystemsSyncAll(); }
};
// A static object, because its address is handed out in InitializeClass and has to stay valid
// until CleanupClass takes it back.
ParticlesModuleInterface s_ParticlesInterface;
} // namespace

void ParticleSystem::InitializeClass()
{
    // Lets data that stored the value under "speed" be read into simulationSpeed.
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    // The manager is created before the frame steps and callbacks are hooked up, so none of them
    // can run without it.
    CreateParticleManager();
    gFrameSteps.particleUpdateFirstHalf = &ParticleSystemsBeginUpdate;
    gFrameSteps.particleUpdateSecondHalf = &ParticleSystemsEndUpdate;
    gFrameSteps.windZoneUpdate = &WindZoneFrameStep;
    // The first frame after a load is due its step as the load completes.
    CallbackArray& loaded = GetEngineEventCallbacks().levelLoaded();
    // This test and the index test below keep a second call from registering the same callback
    // twice.
    if (!loaded.Contains(&ParticleSystemsAfterSceneLoad))
        loaded.Register(&ParticleSystemsAfterSceneLoad);
    SetParticleSystemInterface(&s_ParticlesInterface);
    if (s_HierarchySystem < 0)
        s_HierarchySystem =
            GetTransformHierarchyChangeDispatch().RegisterSystem(kHierarchyParentChanged, &OnParticleParentChanged);
}

// Undoes InitializeClass. Each slot is cleared only if it still holds this module's entry, so a
// replacement set by other code stays in place. The manager goes last, after the hooks that lead
// to it are removed.
void ParticleSystem::CleanupClass()
{
    if (GetParticleSystemInterface() == &s_ParticlesInterface)
        SetParticleSystemInterface(nullptr);
    GetEngineEventCallbacks().levelLoaded().Unregister(&ParticleSystemsAfterSceneLoad);
    if (s_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(s_HierarchySystem);
    // With the index back at -1, SetHierarchyInterest does nothing and a later InitializeClass
    // registers anew.
    s_HierarchySystem = -1;
    if (gFrameSteps.particleUpdateFirstHalf == &ParticleSystemsBeginUpdate)
        gFrameSteps.particleUpdateFirstHalf = nullptr;
    if (gFrameSteps.particleUpdateSecondHalf == &ParticleSystemsEndUpdate)
        gFrameSteps.particleUpdateSecondHalf = nullptr;
    if (gFrameSteps.windZoneUpdate == &WindZoneFrameStep)
        gFrameSteps.windZoneUpdate = nullptr;
    DestroyParticleManager();
}

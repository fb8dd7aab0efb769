#pragma once
// ParticleSystem: the component that owns one particle effect, its stored
// main settings, its run-time state, the fixed set of 22 modules and the
// particle storage. Every frame a playing system is advanced once, as a job
// scheduled before script LateUpdate and collected after the audio update
// (ParticleUpdateManager); any main-thread user of a system finishes that
// job first (SyncJobs).
#include <cstdint>

#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "engine/particles/ParticleSystemTypes.h"

class ParticleStorage;
struct ParticleModuleSet;
struct SubEmitterEmitParams;
class Transform;

// What the particle module needs from the player: its clocks and settings.
// The player's start-up fills these; a service left empty reads as given.
struct ParticleHostServices
{
    double (*currentTime)() = nullptr; // the frame time in seconds (0)
    float (*deltaTime)() = nullptr;    // the frame's delta time (0)
    float (*unscaledDeltaTime)() = nullptr;
    float (*fixedDeltaTime)() = nullptr; // "Fixed Timestep" (0.02)
    float (*unscaledFixedDeltaTime)() = nullptr;
    float (*maximumParticleDeltaTime)() = nullptr; // "Maximum Particle Timestep" (0.03)
    bool (*isWorldPlaying)() = nullptr;            // (true)
    int32_t (*particleRaycastBudget)() = nullptr;
};
ParticleHostServices& GetParticleHostServices();

// Update flags.
enum ParticleUpdateFlags : uint32_t
{
    kParticleUpdateFixedStep = 1,
    kParticleUpdateAnalytic = 2,
};

class ParticleSystem final : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystem, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_ParticleSystem;
    static constexpr int kStoredVersion = 5;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetForNewComponent() override;
    void CleanupBeforeDestroy() override;
    void Deactivate(DeactivateKind kind) override;

    // --- play control (main thread) ---
    void Play(bool withChildren = true);
    // behaviour 0 clears the particles, 1 lets them live out their lifetimes.
    void Stop(int behaviour = 0);
    void StopWithChildren(bool withChildren, int behaviour);
    void Clear();
    void Simulate(float t, bool restart, bool fixedStep);
    bool IsPlaying() const;
    bool IsAliveAt(double time) const;
    bool IsStopped() const { return m_State->stopped != 0; }
    // Finishes this system's update job (and with runDelayedWork the
    // previous frame's geometry work).
    void SyncJobs(bool runDelayedWork = false);
    void CompleteUpdate();
    // Main thread: collision and trigger messages, pushes for physics bodies.
    void SendEventsAndForces();
    // Main thread, the update job finished: the pushes that world collision
    // found go to the physics world they were found in.
    void HandCollisionQueriesToPhysics();

    // --- the update (job body, or synchronous inside Simulate) ---
    void Update(uint32_t flags, int32_t raycastBudget, float deltaTime);
    void UpdateEmitterTransform();
    // Main thread, with the emitter transform: the velocity of the 3D rigid
    // body that moves the emitter, when there is one and it is to be used.
    void CaptureRigidbody();
    // The transform of the renderer whose mesh the shape emits from (the
    // emitter then), or null.
    Transform* ShapeRendererTransform() const;
    // World space into the emitter's own frame (in a custom space too).
    Matrix4x4f GetEmitterWorldToLocal() const;
    // Emits a parent particle's sub-emitter particles into this system.
    void EmitFromParent(const SubEmitterEmitParams& params);
    // Main thread, before the update job: the collision planes and sub-emitter links.
    void PrepareModulesForUpdate();
    void UpdateBounds();
    AABB GetWorldBounds() const;
    bool ComputeIsProcedural() const;
    bool Prewarm(float x, float& simulateTime);
    void BecameVisible();
    void BecameInvisible();
    void Cull();

    // --- the manager's list ---
    void AddToUpdateList();
    void RemoveFromUpdateList();
    int32_t GetUpdateListIndex() const { return m_UpdateListIndex; }
    void SetUpdateListIndex(int32_t index) { m_UpdateListIndex = index; }
    bool IsJobScheduled() const { return m_JobScheduled != 0; }
    JobTicket& GetUpdateJob() { return m_UpdateJob; }
    void SetJobScheduled(bool on) { m_JobScheduled = on ? 1 : 0; }

    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleModuleSet& GetModules() { return *m_Modules; }
    const ParticleModuleSet& GetModules() const { return *m_Modules; }
    ParticleStorage& GetStorage() { return *m_Storage; }
    const ParticleStorage& GetStorage() const { return *m_Storage; }
    size_t GetParticleCount() const;

    // Takes a reference on the storage and module set for a geometry job;
    // ReleaseShared drops it and frees both when it was the last.
    static void ReleaseShared(ParticleStorage* storage, ParticleModuleSet* modules);

    // Engine start: registers the class machinery (frame steps, manager).
    static void InitializeClass();
    static void CleanupClass();

private:
    void StepLoop(float step, bool analytic);
    // One step of the rows from `first` (a multiple of 4) to the end.
    void StepExisting(float dt, size_t first = 0);
    // Rows appended from `first` on, taken forward by `t` seconds in fixed
    // steps, while any is left.
    void SimulateNewRowsForward(size_t first, float t);
    // The steps after the module chain: sub-emitter births, collisions, triggers.
    void BeginPostModules();
    void RunPostModules(const float dt[4], size_t first = 0);
    // The trail rings' step: record and expire, or empty them while trails are off.
    void RecordTrails(float dt, size_t first = 0);
    void SpawnAt(size_t count, size_t spread, float t, float stepDt, float stepsLeft);
    // mainPass: the step of the living particles (false for a batch of new ones).
    void RunModuleChain(size_t first, size_t end, const float dt[4], bool mainPass);
    void SelectStreams();
    // The current sizes after the size modules, for drawing and bounds.
    void RunSizePass();
    void ReserveForPlay();
    void AnalyticSpawn();

    ParticleStorage* m_Storage = nullptr;
    ParticleSystemSettings* m_Settings = nullptr;
    ParticleSystemState* m_State = nullptr;
    ParticleModuleSet* m_Modules = nullptr;
    int32_t m_UpdateListIndex = -1;
    uint8_t m_JobScheduled = 0;
    JobTicket m_UpdateJob;
};

// The frame steps, run by the player loop (and back to back after a scene load).
void ParticleSystemsBeginUpdate();
void ParticleSystemsEndUpdate();
void ParticleSystemsAfterSceneLoad();
// The begin step's emitter pass alone: every listed system takes its
// emitter matrix again (the render hook runs it before building geometry, so
// an emitter moved after the update draws where it is now).
void ParticleSystemsUpdateEmitterTransforms();
// Completes every listed system's update (other modules, before reading particles).
void ParticleSystemsSyncAll();
size_t GetListedParticleSystemCount();

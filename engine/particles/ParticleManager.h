#pragma once
// The one list of particle systems updated each frame, with the frame's
// delta times, the generator of automatic seeds and the previous frame's
// geometry work that the next update waits for.
#include <cstdint>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/particles/ParticleRandom.h"

class ParticleSystem;
class ParticleSystemRenderer;
struct ParticleSystemSettings;

class ParticleManager
{
public:
    ParticleManager();
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    void Add(ParticleSystem* system);
    void Remove(ParticleSystem* system);
    const dynamic_array<ParticleSystem*>& Systems() const { return m_Systems; }
    uint32_t NextSeed() { return m_SeedRandom.Next(); }
    float DeltaTimeFor(const ParticleSystemSettings& settings) const;
    void SetDeltaTimes(float dt, float unscaled)
    {
        m_DeltaTime = dt;
        m_UnscaledDeltaTime = unscaled;
    }
    // The previous frame's geometry jobs: finished before particles change.
    void AddGeometryWork(const JobTicket& ticket);
    // The device's fences behind the geometry (0) and trail (1) chunks of the
    // last camera, which the next update waits on too (0: none).
    void SetGeometryFence(int which, uint32_t fence) { m_GeometryFences[which & 1] = fence; }
    uint32_t GetGeometryFence(int which) const { return m_GeometryFences[which & 1]; }
    void FinishGeometryWork();
    // The renderers that hold geometry a camera scheduled for them. It is
    // that frame's: the next update takes it back from all of them, so a
    // renderer no camera culls again (stopped, emptied, moved out of view,
    // disabled) does not keep its block of job memory for frame after frame.
    void SetHoldsFrameGeometry(ParticleSystemRenderer& renderer, bool holds);
    void ReleaseFrameGeometry();
    size_t FrameGeometryHolderCount() const { return m_GeometryHolders.size(); }
    // Main-thread completion: bounds and visibility to the renderer.
    void HandToRenderer(ParticleSystem& system);

    // The change system through which culled systems, which leave the list,
    // still hear that their transform moved (-1 until first asked).
    int32_t TransformChangeSystem();
    // Whether the moves of a culled system's transform are watched.
    void WatchCulledTransform(ParticleSystem& system, bool watch);

    typedef void (*RendererHandOff)(ParticleSystem& system);
    void SetRendererHandOff(RendererHandOff handOff) { m_RendererHandOff = handOff; }

private:
    dynamic_array<ParticleSystem*> m_Systems;
    dynamic_array<ParticleSystemRenderer*> m_GeometryHolders;
    XorShiftRandom m_SeedRandom;
    float m_DeltaTime = 1.0f;
    float m_UnscaledDeltaTime = 1.0f;
    JobTicket m_GeometryWork[2];
    uint32_t m_GeometryFences[2] = {0, 0};
    RendererHandOff m_RendererHandOff = nullptr;
    int32_t m_TransformSystem = -1;
};

void CreateParticleManager();
void DestroyParticleManager();
ParticleManager& GetParticleManager();
// Null before the class start-up made it and after its clean-up.
ParticleManager* GetParticleManagerPtr();

// The frame's share of the raycast budget: systems colliding with the world at
// quality 0 take all their particles, the others share the quality's budget
// evenly, then what is left in list order; quality 2 takes part every fifth frame.
void AssignRaycastBudgets(ParticleManager& manager);

// The order in which a root and its sub-emitters are updated in a frame, each
// with the system whose job it waits for (null for the root).
void CollectParticleJobOrder(ParticleSystem& root, std::vector<ParticleSystem*>& systems,
                             std::vector<ParticleSystem*>& dependencies);

// The host's clocks, with the defaults of a missing service.
double ParticleNow();
bool ParticleWorldIsPlaying();
float ParticleFixedDeltaTime(bool unscaled);
float ParticleMaximumDeltaTime();

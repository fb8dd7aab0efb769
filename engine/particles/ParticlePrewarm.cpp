// Advancing a system by more than one frame: Simulate, the prewarm of a
// looping system, and the catch-up of a system that was culled while its
// renderer was invisible. Systems whose state is a pure function of time
// ("procedural") skip the stepped simulation and place particles analytically.
#include <algorithm>
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRendererHooks.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
// One hook shared by all systems; while it is null, callers get a default-constructed
// ParticleRendererInfo.
ParticleRendererInfoHook s_RendererInfoHook = nullptr;
}

ParticleRendererInfo GetParticleRendererInfo(const ParticleSystem& system)
{
    return s_RendererInfoHook ? s_RendererInfoHook(system) : ParticleRendererInfo();
}

void SetParticleRendererInfoHook(ParticleRendererInfoHook hook)
{
    s_RendererInfoHook = hook;
}

bool ParticleSystem::ComputeIsProcedural() const
{
    const ParticleSystemSettings& s = *m_Settings;
    const ParticleModuleSet& m = *m_Modules;
    // Particles outside local space, or emitted by distance travelled, depend on the path the
    // transform took, which time alone cannot give back.
    if (s.moveWithTransform != kParticleSpaceLocal || m.emission.rateOverDistance.GetScalar() != 0.0f)
        return false;
    if (m.externalForces.enabled || m.clampVelocity.enabled || m.rotationBySpeed.enabled || m.collision.enabled ||
        m.trigger.enabled || m.sub.enabled || m.noise.enabled || m.trail.enabled)
        return false;
    // Gravity passes in its constant state whatever its strength; a curve or a random range does
    // not.
    if (m.initial.gravityModifier.GetState() != kMinMaxCurveConstant)
        return false;
    // The radius and arc modes matter only while the shape is enabled: a disabled shape with a
    // non-zero arc mode still passes.
    if (m.shape.enabled && (m.shape.radius.mode != 0 || m.shape.arc.mode != 0))
        return false;
    return true;
}

// Without restart, one Update carries the current state forward by t. With restart the system is
// cleared and played again, Prewarm chooses a starting time and a span to simulate, and a looping
// system with t above zero then gets a second Update for t itself. On success the system is left
// paused and off the update list.
void ParticleSystem::Simulate(float t, bool restart, bool fixedStep)
{
    SyncJobs();
    if (m_Modules->shape.enabled)
        m_Modules->shape.PrepareMesh(GetEmitterWorldToLocal());
    if (m_Modules->lights.enabled)
        m_Modules->lights.PrepareTemplate();
    ParticleSystemState& st = *m_State;
    const ParticleSystemSettings& s = *m_Settings;
    // NaN, infinite and negative times all count as zero.
    if (!std::isfinite(t) || t < 0.0f)
        t = 0.0f;
    const uint32_t fixed = fixedStep ? kParticleUpdateFixedStep : 0u;
    if (!restart)
    {
        st.playState = kParticlePlaying;
        PrepareModulesForUpdate();
        Update(fixed, 0, t);
        CompleteUpdate();
    }
    else
    {
        m_Modules->CheckConsistency(s);
        st.stopped = st.stopEmitting = 1;
        st.stopTime = ParticleNow();
        Clear();
        Play(false);
        const bool simple = t == 0.0f || !s.looping;
        float c = 0.0f;
        if (simple && st.time == 0.0f)
        {
            // The start delay uses up t first. With a delay of 2, t = 5 leaves c = 3 and no delay,
            // while t = 1 leaves c = 0 and a delay of 1.
            st.delayRemaining -= t;
            c = st.delayRemaining < 0.0f ? -st.delayRemaining : 0.0f;
            st.delayRemaining = std::max(st.delayRemaining, 0.0f);
        }
        float simulate = 0.0f;
        if (!Prewarm(c, simulate))
        {
            // The system cannot be placed at its prewarmed time: it stays
            // stopped and empty (Play sees stopped and goes no further)
            // rather than emitting from a state nobody asked for.
            st.stopped = st.stopEmitting = 1;
            st.stopTime = ParticleNow();
            Clear();
            RemoveFromUpdateList();
            return;
        }
        else
        {
            // The analytic flag goes only with the prewarm span; the second Update for t runs
            // without it.
            const bool analytic = st.isProcedural && !st.neverProcedural;
            PrepareModulesForUpdate();
            Update(fixed | (analytic ? kParticleUpdateAnalytic : 0u), 0, simulate);
            CompleteUpdate();
            if (!simple)
            {
                PrepareModulesForUpdate();
                Update(fixed, 0, t);
                CompleteUpdate();
            }
        }
    }
    st.playState = kParticlePaused;
    st.stopped = 0;
    RemoveFromUpdateList();
}

// Picks the time h at which simulation must start so that sim seconds later the system stands at
// x. One longest lifetime is enough, since older particles would be dead by then. Sets the state's
// time and emission fraction, and returns false when the system cannot be placed.
bool ParticleSystem::Prewarm(float x, float& simulateTime)
{
    const ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    const float a = ParticleFixedDeltaTime(false) > 0.0f ? ParticleFixedDeltaTime(false) : 0.02f;
    const float d = s.lengthInSec;
    const float L0 = m_Modules->initial.startLifetime.GetMax();
    // A one-shot system is over once its last particle has died: duration 5 and lifetime 3 end at
    // 8, so x = 9 is refused.
    if (!s.looping && L0 + d < x)
        return false;
    const float L = L0;
    // The part of x that is no whole step moves into sim. With x = 10.1, L = 3 and a step of 0.25,
    // h is 7 and sim is 3.1.
    float h = x - L - std::fmod(x, a);
    float sim = L + std::fmod(x, a);
    // Without prewarm nothing exists before time zero, so x = 1 and L = 3 give h = 0 and sim = 1
    // instead of h = -2 and sim = 3.
    if (!s.prewarm)
    {
        h = std::max(h, 0.0f);
        sim = std::min(sim, x);
    }
    sim = sim / std::max(s.simulationSpeed, 0.001f);
    // A negative start is wrapped into the loop: h = -2 with a duration of 5 starts at 3.
    const float m = h >= 0.0f ? h : h + d * std::ceil(-h / d);
    st.time = std::fmod(m, d);
    EmissionState replay;
    replay.Reset(s.randomSeed);
    const float tEnd = std::fabs(h) + m;
    // At large times a float can no longer take up one step: near 1048576 adding 0.02 changes
    // nothing, and the loop below would never end. The negated comparisons also catch NaN.
    if (!(tEnd + a > tEnd) || m + a == m || !(m + a > m))
    {
        LogReport("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too "
                  "large value.",
                  0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    float f = 0.0f;
    if (tEnd > m + 1e-4f && m_Modules->emission.enabled)
    {
        // Advance the carried fraction over the skipped window without emitting.
        for (float pos = m; pos + a < tEnd - 1e-4f; pos += a)
        {
            uint64_t rate = 0;
            m_Modules->emission.CountOverTime(replay, rate, std::fmod(pos, d), std::fmod(pos + a, d), d);
        }
        f = replay.fraction;
    }
    // A negative start takes the complement, so f = 0.25 becomes 0.7501; f = 0 gives 1.0001, which
    // the next step brings back below one.
    st.emissionState.fraction = (h >= 0.0f ? f : 1.0f - f) + 1e-4f;
    if (st.emissionState.fraction >= 1.0f)
        st.emissionState.fraction -= 1.0f;
    simulateTime = sim;
    return true;
}

void ParticleSystem::Cull()
{
    if (!ParticleWorldIsPlaying())
        return;
    m_State->culled = 1;
    m_State->cullTime = ParticleNow();
    RemoveFromUpdateList();
    if (ParticleManager* manager = GetParticleManagerPtr())
        manager->WatchCulledTransform(*this, true);
}

// Only procedural systems are culled here, since their state can be worked out later. The culled
// test keeps a repeated call from moving cullTime forward.
void ParticleSystem::BecameInvisible()
{
    ParticleSystemState& st = *m_State;
    if (!st.culled && st.isProcedural && !st.neverProcedural)
        Cull();
}

// Ends the culling and replays the missed time in fixed steps, then resumes play. The flag and the
// transform watch are cleared before any early return.
void ParticleSystem::BecameVisible()
{
    ParticleSystemState& st = *m_State;
    const ParticleSystemSettings& s = *m_Settings;
    if (!st.culled)
        return;
    st.culled = 0;
    if (ParticleManager* manager = GetParticleManagerPtr())
        manager->WatchCulledTransform(*this, false);
    if (!IsPlaying() && st.playState != kParticlePlaying)
        return;
    if (!ParticleWorldIsPlaying())
        return;
    const double now = ParticleNow();
    if (!IsAliveAt(now))
    {
        st.stopped = st.stopEmitting = 1;
        st.stopTime = now;
        Clear();
        return;
    }
    // Kept because the replay changes the flag and Play runs afterwards; putting both back at the
    // end lets a system that was already ending go on ending.
    const uint8_t savedStopEmitting = st.stopEmitting;
    const double savedStopTime = st.stopTime;
    double elapsed = now - st.cullTime;
    // The system was stopped while culled, so the replay has two parts. A non-looping one culled
    // at 10, stopped at 13 and seen at 15 runs 3 seconds emitting, then 2 without.
    if (st.cullTime < st.stopTime)
    {
        st.stopEmitting = 0;
        double g = st.stopTime - st.cullTime;
        if (s.looping)
            g = std::fmod(g, double(s.lengthInSec));
        Simulate(float(g), false, true);
        st.stopEmitting = 1;
        elapsed -= g;
        if (s.looping)
            elapsed = std::fmod(elapsed, double(s.lengthInSec));
        Simulate(float(elapsed), false, true);
    }
    else if (elapsed > 0.0)
    {
        // Whole loops are dropped: 12.5 seconds of a 5 second loop replay as 2.5.
        if (s.looping)
            elapsed = std::fmod(elapsed, double(s.lengthInSec));
        Simulate(float(elapsed), false, true);
    }
    st.stopped = 0;
    Play(true);
    st.stopEmitting = savedStopEmitting;
    st.stopTime = savedStopTime;
}

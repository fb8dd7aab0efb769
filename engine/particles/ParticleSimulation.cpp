// The update of one system over one frame of time: steps, cycle time and
// start delay, emission by time and distance, spawning spread over each step,
// the module chain, ageing, moving and killing.
#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRendererHooks.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSubEmitters.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace
{
constexpr float kMaxStepsPerUpdate = 100000.0f;

// In variable mode a long frame is cut into equal steps no longer than the maximum: dt 0.1 with
// maximum 0.03 gives ceil(3.33) = 4 steps of 0.025. A maximum of zero or less turns the cutting
// off. Fixed mode ignores dt.
float StepSize(bool fixedStep, bool unscaled, float dt)
{
    if (fixedStep)
        return ParticleWorldIsPlaying() ? ParticleFixedDeltaTime(unscaled) : 0.02f;
    const float maximum = ParticleMaximumDeltaTime();
    if (maximum > 0.0f && dt > maximum)
        return dt / std::ceil(dt / maximum);
    return dt;
}
} // namespace

// Runs in each Update before any step, so the streams exist when the module chain writes to them.
void ParticleSystem::SelectStreams()
{
    ParticleStorage& p = *m_Storage;
    const InitialModule& initial = m_Modules->initial;
    const bool wantSize3D = initial.size3D;
    // Any one of these sources is enough. StepExisting turns particles about X and Y only while
    // this group is in use; Z needs just the angular velocity group.
    const bool wantRotation3D = initial.rotation3D || (m_Modules->shape.enabled && m_Modules->shape.alignToDirection) ||
                                (m_Modules->rotation.enabled && m_Modules->rotation.separateAxes) ||
                                (m_Modules->rotationBySpeed.enabled && m_Modules->rotationBySpeed.separateAxes);
    // The rotation modules add to an angular velocity cleared at every step.
    if (m_Modules->rotation.enabled || m_Modules->rotationBySpeed.enabled)
        p.Enable(kParticleGroupAngularVelocity);
    if (m_Modules->size.enabled || m_Modules->sizeBySpeed.enabled)
        p.Enable(kParticleGroupCurrentSize);
    if (m_Modules->inheritVelocity.enabled && m_Modules->inheritVelocity.NeedsBirthVelocity())
        p.Enable(kParticleGroupInheritedVelocity);
    // Custom data streams exist while the module writes them.
    if (m_Modules->customData.WritesStream(0))
        p.Enable(kParticleGroupCustomData0);
    if (m_Modules->customData.WritesStream(1))
        p.Enable(kParticleGroupCustomData1);
    // The noise module records its field for the renderer's streams and its size pass.
    if (m_Modules->noise.enabled)
    {
        p.Enable(kParticleGroupNoiseSum);
        p.Enable(kParticleGroupNoiseSample);
        if (m_Modules->noise.sizeAmount.GetScalar() != 0.0f)
            p.Enable(kParticleGroupCurrentSize);
    }
    if (wantSize3D)
        p.Enable(kParticleGroupSize3D);
    else if (!m_State->keepSize3D)
        p.SetUnused(kParticleGroupSize3D);
    if (wantRotation3D)
        p.Enable(kParticleGroupRotation3D);
    else if (!m_State->keepRotation3D)
        p.SetUnused(kParticleGroupRotation3D);
}

// The order carries meaning: the clamp follows the modules for velocity, noise, inherited velocity
// and forces, so it limits their combined result, and rotation by speed runs after the clamp. dt
// holds one time for each row of a group of four; StepExisting passes four equal values, SpawnAt a
// different one for each new particle. mainPass is false for newborn rows and only the noise
// module receives it.
void ParticleSystem::RunModuleChain(size_t first, size_t end, const float dt[4], bool mainPass)
{
    ParticleModuleSet& m = *m_Modules;
    m.initial.Update(*m_Settings, *m_State, *m_Storage, first, end, dt, true);
    if (m.rotation.enabled)
        m.rotation.Update(*m_Storage, m.initial.randomizeRotationDirection, first, end);
    if (m.velocity.enabled)
        m.velocity.Update(*m_Settings, *m_State, *m_Storage, first, end);
    if (m.noise.enabled)
        m.noise.Update(*m_Settings, m_State->time, *m_Storage, first, end, dt, mainPass);
    if (m.inheritVelocity.enabled)
        m.inheritVelocity.Update(*m_Settings, *m_State, *m_Storage, first, end);
    if (m.force.enabled)
        m.force.Update(*m_Settings, *m_State, *m_Storage, first, end, dt);
    if (m.externalForces.enabled)
        m.externalForces.Update(*m_Settings, *m_State, *m_Storage, first, end, dt);
    if (m.clampVelocity.enabled)
        m.clampVelocity.Update(*m_Settings, *m_State, *m_Storage, first, end, dt);
    if (m.rotationBySpeed.enabled)
        m.rotationBySpeed.Update(*m_Storage, m.initial.randomizeRotationDirection, first, end);
    // Last, so it sees every other module's results of the step.
    if (m.customData.enabled)
        m.customData.Update(*m_Storage, first, end);
}

void ParticleSystem::Update(uint32_t flags, int32_t raycastBudget, float deltaTime)
{
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    // Negative budgets become 0 and others round up to a multiple of four: 5 becomes 8.
    st.raycastBudget = (std::max(raycastBudget, 0) + 3) & ~3;
    BeginPostModules();
    const Vector3f emitterPosition = st.emitterMatrix.GetPosition();
    // After a reset the previous position is the current one, so a jump of the emitter is not read
    // as speed. The start delay is drawn only for a system still at time zero, and from the
    // system's seed, so an equal seed gives an equal delay.
    if (st.resetEmitterVelocity)
    {
        st.previousEmitterPosition = emitterPosition;
        if (st.time == 0.0f && st.cullTime == 0.0)
            st.delayRemaining = std::max(0.0f, s.startDelay.Evaluate(0.0f, XorShiftRandom::FirstFloat(s.randomSeed)));
        st.resetEmitterVelocity = 0;
    }
    // The velocity divides by deltaTime, so a nearly empty frame keeps the last value instead of
    // producing a huge one.
    if (deltaTime > 1e-4f && st.playState == kParticlePlaying)
    {
        // If in 0.5 s the emitter moved 3 units and the body 2, with a body velocity of 4, the
        // extra unit counts as 2 per second and the result is 6.
        if (st.hasRigidbody)
            // The body's velocity, and whatever moved the emitter against the body.
            st.emitterVelocity = ((st.rigidbodyPreviousPosition - st.previousEmitterPosition) -
                                  (st.rigidbodyPosition - emitterPosition)) *
                                     (1.0f / deltaTime) +
                                 st.rigidbodyVelocity;
        else
            st.emitterVelocity = (emitterPosition - st.previousEmitterPosition) * (1.0f / deltaTime);
    }
    SelectStreams();
    // A negative speed or a non-finite frame time counts as no time at all, so neither can get
    // into accumulatedTime.
    const float scaledDt = std::max(s.simulationSpeed, 0.0f) * (std::isfinite(deltaTime) ? deltaTime : 0.0f);
    const float step = StepSize((flags & kParticleUpdateFixedStep) != 0, s.useUnscaledTime, scaledDt);
    // Only time and emission depend on this test. A paused system still gets its size pass, lights
    // and bounds below.
    if (step >= 1e-5f && st.playState == kParticlePlaying)
    {
        // Time that does not fill a step is carried over: with steps of 0.02 a frame of 0.05 runs
        // two and leaves 0.01 for the next update.
        st.accumulatedTime += scaledDt;
        const EmissionModule& emission = m_Modules->emission;
        if (!st.stopEmitting && emission.enabled && emission.rateOverDistance.GetScalar() > 0.0f)
        {
            // Distance emission is counted once for the whole frame, at the cycle time the frame
            // will end on. With a length of 5, a time of 4.5 and 1 s to add, a looping system gets
            // 0.5 and a one-shot system stays at 5.
            float t = st.accumulatedTime + st.time;
            t = s.looping ? std::fmod(t, s.lengthInSec) : std::min(s.lengthInSec, t);
            const uint64_t count =
                emission.CountOverDistance(st.emissionState, st.emitterVelocity, t, scaledDt, s.lengthInSec);
            if (count)
                SpawnAt(size_t(count), size_t(count), t, scaledDt, 0.0f);
        }
        // In analytic mode the loop only records and ages emission batches; AnalyticSpawn then
        // turns them into particles in one go.
        const bool analytic = (flags & kParticleUpdateAnalytic) != 0;
        StepLoop(step, analytic);
        if (analytic)
            AnalyticSpawn();
    }
    RunSizePass();
    if (m_Modules->lights.enabled)
        m_Modules->lights.Update(s, st, *m_Modules, *m_Storage, GetParticleRendererInfo(*this).renderMode == 4);
    UpdateBounds();
}

void ParticleSystem::StepLoop(float step, bool analytic)
{
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    // Too little time for a step leaves accumulatedTime untouched for a later update. Written as a
    // negation, so NaN also returns.
    if (!(step <= st.accumulatedTime))
        return;
    const float duration = s.lengthInSec;
    const float startTime = st.time;
    float s_prev = 0.0f;
    float used = step;
    auto advance = [&](float by) { st.AdvanceTime(s, by); };
    do
    {
        // Long catch-ups use coarse steps. With 12 s to make up, a step of 0.02 and a duration of
        // 5, seven steps of 1 s run until 5 s are left, and the rest goes in steps of 0.02. s_prev
        // keeps the coarse size while more than 5 s remain.
        float sv = step;
        if (st.accumulatedTime > 10.0f)
            sv = s_prev > 1.0f ? s_prev : std::min(duration, 1.0f);
        else if (st.accumulatedTime > 5.0f)
            sv = s_prev > 0.2f ? s_prev : std::min(duration, 0.2f);
        // Stored settings can ask for catch-ups of years (a lifetime of
        // 100000 s at a simulation speed of 0.001): the steps grow so that
        // one update never runs more than kMaxStepsPerUpdate of them.
        if (st.accumulatedTime > sv * kMaxStepsPerUpdate)
            sv = st.accumulatedTime / kMaxStepsPerUpdate;
        used = sv;
        s_prev = sv;
        // Kept from before the clock moves, because the emission count below covers the span from
        // t0 to the new time.
        const float t0 = st.time;
        if (st.delayRemaining == 0.0f)
            advance(sv);
        // Ending a one-shot system stops emission only; particles already alive go on being
        // stepped.
        if (!s.looping && st.time >= duration && !st.stopEmitting)
        {
            st.stopped = 1;
            st.stopEmitting = 1;
            st.stopTime = ParticleNow();
        }
        // Old batches and particles advance before this step's emission, so new ones do not also
        // receive the full step; SpawnAt gives them just their own part of it.
        if (analytic)
            for (ParticleEmissionBatch& b : st.emissionBatches)
                b.age += sv;
        else
            StepExisting(sv);
        if (!st.stopEmitting)
        {
            float e = sv;
            float from = t0;
            if (startTime == 0.0f && st.delayRemaining > 0.0f)
            {
                // With a delay of 0.05 and steps of 0.02 the remainder goes 0.03, 0.01, -0.01. The
                // third step therefore emits for 0.01 s, and the clock, held until now, advances
                // by that much. Steps wholly inside the delay get e = 0 and emit nothing.
                st.delayRemaining -= e;
                if (st.delayRemaining > 0.0f)
                    e = 0.0f;
                else
                {
                    // The cycle starts where the delay ran out, within this step.
                    e = -st.delayRemaining;
                    st.delayRemaining = 0.0f;
                    from = st.time;
                    advance(e);
                }
            }
            if (e > 0.0f && m_Modules->emission.enabled)
            {
                // Receives how many of the counted particles are to be spread over the step; the
                // others get no offset within it.
                uint64_t rateCount = 0;
                const int64_t count =
                    m_Modules->emission.CountOverTime(st.emissionState, rateCount, from, st.time, duration);
                if (count > 0)
                {
                    // Steps still to run in this update after the current one: 0.1 s accumulated
                    // at 0.02 a step gives 4. SpawnAt needs it to place particles where the
                    // emitter was at that moment.
                    const float stepsLeft = std::max(st.accumulatedTime / sv - 1.0f, 0.0f);
                    if (analytic)
                    {
                        size_t pending = 0;
                        for (const ParticleEmissionBatch& b : st.emissionBatches)
                            pending += b.count;
                        // Recording stops once the waiting batches could fill the system. Their
                        // sum may still pass the maximum, because only each batch is clipped to
                        // it; AnalyticSpawn cuts the total.
                        if (pending < size_t(m_Modules->initial.maxNumParticles))
                        {
                            ParticleEmissionBatch b;
                            b.time = st.time;
                            b.age = 0.0f;
                            b.offset = st.emissionState.fraction;
                            // Offset and spacing describe the birth times inside the step, with
                            // the spacing in seconds, since emissionState may change before the
                            // batch is used.
                            b.spacing = e * st.emissionState.inverseCount;
                            b.count = uint32_t(std::min<int64_t>(count, m_Modules->initial.maxNumParticles));
                            b.spreadCount = uint32_t(std::min<uint64_t>(rateCount, b.count));
                            st.emissionBatches.push_back(b);
                        }
                    }
                    else
                        SpawnAt(size_t(count), size_t(rateCount), st.time, e, stepsLeft);
                }
            }
        }
        st.accumulatedTime -= sv;
    } while (used <= st.accumulatedTime);
}

void ParticleSystem::StepExisting(float dt, size_t first)
{
    ParticleStorage& p = *m_Storage;
    if (m_Modules->shape.enabled)
        m_Modules->shape.Update(*m_Settings, *m_State, dt);
    const float dts[4] = {dt, dt, dt, dt};
    // The chain works on whole groups of four, so 5 particles run as 8 rows and the storage must
    // have room for the spare ones.
    RunModuleChain(first, RoundUpTo4(p.Count()), dts, true);
    const size_t n = p.Count();
    float* age = p.Get(kParticleAgePercent);
    const float* inv = p.Get(kParticleInvStartLifetime);
    float* px = p.Get(kParticlePositionX);
    float* py = p.Get(kParticlePositionY);
    float* pz = p.Get(kParticlePositionZ);
    const float* vx = p.Get(kParticleVelocityX);
    const float* vy = p.Get(kParticleVelocityY);
    const float* vz = p.Get(kParticleVelocityZ);
    const float* ax = p.Get(kParticleAnimatedVelocityX);
    const float* ay = p.Get(kParticleAnimatedVelocityY);
    const float* az = p.Get(kParticleAnimatedVelocityZ);
    for (size_t i = first; i < n; ++i)
    {
        // Age is a percentage of lifetime: a step of 0.02 adds 1 to a particle that lives 2 s. The
        // cap lies just above 100 so that the death test below, age above 100, still holds for a
        // capped row.
        age[i] = std::min(age[i] + dt * 100.0f * inv[i], 100.00001f);
        // The animated velocity moves the particle without being added to its stored velocity.
        px[i] += (vx[i] + ax[i]) * dt;
        py[i] += (vy[i] + ay[i]) * dt;
        pz[i] += (vz[i] + az[i]) * dt;
    }
    // Runs after the move and before the kills, so these modules see new positions and the
    // particles that die in this step.
    RunPostModules(dts, first);
    // A dead particle fires its death sub-emitters as it goes; a trail that
    // outlives its particle keeps the dead particle until the trail is empty.
    const bool deathSubs = m_Modules->sub.enabled && m_State->context.deathCount > 0;
    const TrailModule& trail = m_Modules->trail;
    const bool keepForTrail = trail.enabled && !trail.dieWithParticles && p.HasTrails();
    // Count() is read again on each pass because kills shrink it, and i stays put after a kill so
    // that the row now in that slot is tested too.
    for (size_t i = first; i < p.Count();)
    {
        if (age[i] > 100.0f && !(keepForTrail && p.TrailCount(i) > 0))
        {
            if (deathSubs)
                KillParticleWithDeathSubEmitters(*this, i);
            else
                p.Kill(i);
        }
        else
            ++i;
    }
    if (p.Has(kParticleGroupAngularVelocity))
    {
        // Read afresh, since n still counts the particles killed above.
        const size_t count = p.Count();
        for (size_t i = first; i < count; ++i)
            p.Get(kParticleRotationZ)[i] += p.Get(kParticleAngularVelocityZ)[i] * dt;
        if (p.Uses(kParticleGroupRotation3D))
            for (size_t i = first; i < count; ++i)
            {
                p.Get(kParticleRotationX)[i] += p.Get(kParticleAngularVelocityX)[i] * dt;
                p.Get(kParticleRotationY)[i] += p.Get(kParticleAngularVelocityY)[i] * dt;
            }
    }
    RecordTrails(dt, first);
}

// Points left over from a trail module that has been switched off are cleared, so they cannot
// reappear when it is enabled again.
void ParticleSystem::RecordTrails(float dt, size_t first)
{
    ParticleStorage& p = *m_Storage;
    TrailModule& trail = m_Modules->trail;
    if (trail.enabled)
        trail.RecordPoints(p, first, dt, m_Settings->moveWithTransform == kParticleSpaceWorld, m_State->emitterMatrix);
    else if (p.HasTrails())
        p.ClearTrails();
}

void ParticleSystem::SimulateNewRowsForward(size_t first, float t)
{
    // The fixed step, longer for long offsets as in the update's catch-up.
    const float duration = m_Settings->lengthInSec;
    // Zero is passed as frame time because a fixed step does not use it.
    float w = StepSize(true, m_Settings->useUnscaledTime, 0.0f);
    if (t > 10.0f)
        w = std::max(w, std::min(duration, 1.0f));
    else if (t > 5.0f)
        w = std::max(w, std::min(duration, 0.2f));
    // A step too short to use up the offset would never end the loop.
    if (!(w > 1e-4f))
        return;
    // Only rows from first on are stepped, and the loop ends early if they all die. A remainder
    // shorter than a step is dropped: 0.05 at steps of 0.02 runs two.
    while (t >= w && m_Storage->Count() > first)
    {
        StepExisting(w, first);
        t -= w;
    }
}

void ParticleSystem::SpawnAt(size_t count, size_t spread, float t, float stepDt, float stepsLeft)
{
    ParticleStorage& p = *m_Storage;
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    const size_t oldCount = p.Count();
    size_t added = 0;
    // added can be smaller than count when the system is near its maximum. EndAppend closes the
    // append on every path, also when no row was granted.
    const size_t first = p.BeginAppend(count, size_t(std::max(m_Modules->initial.maxNumParticles, 0)), added);
    if (added == 0)
    {
        p.EndAppend(first, oldCount, 0);
        return;
    }
    const float u = t / s.lengthInSec;
    const bool world = s.moveWithTransform == kParticleSpaceWorld;
    // Zero outside world space, which cancels the shift along the emitter's path further down.
    const Vector3f emitterVelocity = world ? st.emitterVelocity : Vector3f(0, 0, 0);
    const Matrix4x4f& M = s.moveWithTransform != kParticleSpaceLocal ? st.emitterRelativeMatrix : Matrix4x4f::identity;
    m_Modules->initial.Start(p, M, first, u);
    if (m_Modules->shape.enabled)
        m_Modules->shape.Emit(st, p, st.emissionState, M, first, true, count);
    if (m_Modules->lights.enabled)
        m_Modules->lights.AssignLights(p, first, count);
    const size_t end = first + added;
    const MinMaxCurve& speed = m_Modules->initial.startSpeed;
    // Up to here the velocity serves as a direction that the start speed scales. Inherited
    // velocity is applied after this loop, so the start speed does not multiply it.
    for (size_t i = first; i < end; ++i)
    {
        const float v = speed.Evaluate(u, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomStartSpeed));
        p.Get(kParticleVelocityX)[i] *= v;
        p.Get(kParticleVelocityY)[i] *= v;
        p.Get(kParticleVelocityZ)[i] *= v;
    }
    // Only a world-space system leaves its emitter's motion behind for particles to inherit.
    if (world && m_Modules->inheritVelocity.enabled)
        m_Modules->inheritVelocity.ApplyAtBirth(p, first, end, st.emitterVelocity, u);
    const float interval = st.emissionState.inverseCount;
    const float offset = st.emissionState.fraction;
    // The last group may reach past end; its extra rows are computed but not counted.
    for (size_t g = first; g < end; g += 4)
    {
        float dtk[4], D[4];
        for (int j = 0; j < 4; ++j)
        {
            const size_t k = g + size_t(j) - first;
            // D is the part of the step a particle has already lived. With interval 0.25 and
            // offset 0.5 the first four get 0.125, 0.375, 0.625 and 0.875, so a step of 0.02 ages
            // the first by 0.0025 s. Rows from spread on get 0 and are born at the step's end.
            D[j] = k < spread ? std::clamp(interval * (offset + float(k)), 0.0f, 1.0f) : 0.0f;
            dtk[j] = stepDt * D[j];
        }
        RunModuleChain(g, g + 4, dtk, false);
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = g + size_t(j);
            p.Get(kParticleAgePercent)[i] += dtk[j] * 100.0f * p.Get(kParticleInvStartLifetime)[i];
            // Moves the birth point back to where the emitter was. At emitter speed 10, a step of
            // 0.02, 4 steps left and D = 0.5, the shift is 10 * 0.02 * 4.5 = 0.9 units.
            const float back = stepDt * (stepsLeft + D[j]);
            p.Get(kParticlePositionX)[i] +=
                (p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i]) * dtk[j] -
                emitterVelocity.x * back;
            p.Get(kParticlePositionY)[i] +=
                (p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i]) * dtk[j] -
                emitterVelocity.y * back;
            p.Get(kParticlePositionZ)[i] +=
                (p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]) * dtk[j] -
                emitterVelocity.z * back;
            if (p.Has(kParticleGroupAngularVelocity))
                p.Get(kParticleRotationZ)[i] += p.Get(kParticleAngularVelocityZ)[i] * dtk[j];
        }
    }
    // New rows already past their lifetime never appear.
    size_t last = end;
    // The last row fills the gap and is tested in turn, so order is not kept. Kill is not used,
    // and no death sub-emitters fire for these rows.
    for (size_t i = first; i < last;)
    {
        if (p.Get(kParticleAgePercent)[i] > 100.0f)
        {
            --last;
            if (i != last)
                p.CopyRow(last, i);
        }
        else
            ++i;
    }
    p.EndAppend(first, oldCount, last - first);
}

// Places each particle directly at its present age with the constant-acceleration formula instead
// of stepping it there. The order is rows from the batches, shape, motion, module catch-up,
// removal of the expired, then rotation.
void ParticleSystem::AnalyticSpawn()
{
    ParticleSystemState& st = *m_State;
    ParticleSystemSettings& s = *m_Settings;
    if (st.emissionBatches.empty())
        return;
    ParticleStorage& p = *m_Storage;
    InitialModule& initial = m_Modules->initial;
    // Gravity is a world-space vector, so it is turned into the emitter's space unless particles
    // live in world space.
    Vector3f g = initial.GetGravity() * initial.gravityModifier.GetScalar();
    if (s.moveWithTransform != kParticleSpaceWorld)
        g = st.emitterInverseMatrix.MultiplyVector3(g);
    size_t total = 0;
    for (const ParticleEmissionBatch& b : st.emissionBatches)
        total += b.count;
    const size_t maxParticles = size_t(std::max(initial.maxNumParticles, 0));
    const size_t oldCount = p.Count();
    // The comparison comes before the subtraction because the sizes are unsigned: with a maximum
    // of 100 and 120 particles alive the room is 0, not a wrapped huge number.
    total = std::min(total, maxParticles > oldCount ? maxParticles - oldCount : 0);
    p.Resize(oldCount + total + 4);
    const Matrix4x4f& M = s.moveWithTransform == kParticleSpaceWorld ? st.emitterRelativeMatrix : Matrix4x4f::identity;
    size_t count = oldCount;
    dynamic_array<float> rowTime(kMemTempAlloc);
    rowTime.resize_initialized(oldCount + total + 4, 0.0f);
    for (const ParticleEmissionBatch& b : st.emissionBatches)
    {
        if (count >= oldCount + total)
            break;
        ParticleEmissionBatch clipped = b;
        // The batch that crosses the limit is cut to the room left, and later ones are dropped by
        // the break above.
        clipped.count = uint32_t(std::min<size_t>(b.count, oldCount + total - count));
        const size_t before = count;
        initial.StartBatch(s, p, M, clipped, count);
        // StartBatch moves count past the rows it wrote. Each keeps its batch's cycle time,
        // because the start speed below is read from the curve at that time and the rows no longer
        // show their batch.
        for (size_t i = before; i < count; ++i)
            rowTime[i] = b.time / s.lengthInSec;
    }
    p.Resize(count);
    if (m_Modules->shape.enabled)
    {
        EmissionState none;
        m_Modules->shape.Emit(st, p, none, M, oldCount, true, count - oldCount);
    }
    if (m_Modules->lights.enabled)
        m_Modules->lights.AssignLights(p, oldCount, total);
    for (size_t i = oldCount; i < count; ++i)
    {
        const float inv = p.Get(kParticleInvStartLifetime)[i];
        // Turns the percentage back into seconds: 25 percent with an inverse lifetime of 0.5 gives
        // 0.25 / 0.5 = 0.5 s.
        const float age = p.Get(kParticleAgePercent)[i] * 0.01f / inv;
        const float speed = initial.startSpeed.Evaluate(
            rowTime[i], XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomStartSpeed));
        const Vector3f w(p.Get(kParticleVelocityX)[i] * speed, p.Get(kParticleVelocityY)[i] * speed,
                         p.Get(kParticleVelocityZ)[i] * speed);
        // For w = 3, g = -10 and an age of 0.5 the particle has moved 1.5 - 1.25 = 0.25 and its
        // velocity is now 3 - 5 = -2.
        p.Get(kParticlePositionX)[i] += w.x * age + 0.5f * g.x * age * age;
        p.Get(kParticlePositionY)[i] += w.y * age + 0.5f * g.y * age * age;
        p.Get(kParticlePositionZ)[i] += w.z * age + 0.5f * g.z * age * age;
        p.Get(kParticleVelocityX)[i] = w.x + g.x * age;
        p.Get(kParticleVelocityY)[i] = w.y + g.y * age;
        p.Get(kParticleVelocityZ)[i] = w.z + g.z * age;
    }
    if (m_Modules->velocity.enabled)
        m_Modules->velocity.CatchUpEmitted(s, st, p, oldCount, count);
    if (m_Modules->force.enabled)
        m_Modules->force.UpdateCatchUp(s, st, p, oldCount, count);
    for (size_t i = oldCount; i < p.Count();)
    {
        if (p.Get(kParticleAgePercent)[i] > 100.0f)
            p.Kill(i);
        else
            ++i;
    }
    // Uses the fresh Count(), as the loop above may have removed rows.
    if (m_Modules->rotation.enabled)
        m_Modules->rotation.AdvanceStartRotation(p, initial.randomizeRotationDirection, oldCount, p.Count());
    // Batches left here would be spawned again by the next analytic update.
    st.emissionBatches.clear();
}

// ---------------------------------------------------------------- after the module chain

void ParticleSystem::PrepareModulesForUpdate()
{
    ParticleUpdateContext& context = m_State->context;
    // Mesh particles turn about an axis of their own, which the shape and the
    // Initial module write at birth; the renderer is read here, on the main
    // thread, before the update.
    if (GetParticleRendererInfo(*this).renderMode == kParticleRenderMesh)
        m_Storage->Enable(kParticleGroupAxisOfRotation);
    // The wind sources are read here, on the main thread, before every
    // update (a job's or a script's Simulate); the update sees only the copies.
    if (m_Modules->externalForces.enabled)
        ExternalForcesModule::FillWindRecords(float(ParticleNow()), m_State->windRecords);
    else
        m_State->windRecords.clear();
    // Freshly gathered planes need converting again. BeginPostModules does that once and sets the
    // flag, so several updates after one preparation do not transform them twice.
    context.planesInSimulationSpace = false;
    if (m_Modules->collision.enabled)
        m_Modules->collision.PreparePlanes(context.collisionPlanes);
    else
        context.collisionPlanes.clear();
    if (m_Modules->sub.enabled)
        CollectSubEmittersForUpdate(*this, context);
    else
    {
        context.subEmitters.clear();
        // A zero deathCount also makes StepExisting take the plain Kill path.
        context.birthCount = context.collisionCount = context.deathCount = 0;
    }
}

void ParticleSystem::BeginPostModules()
{
    ParticleUpdateContext& context = m_State->context;
    // Cleared ahead of the enabled test, so switching collision off leaves no events from an
    // earlier update.
    context.collisionEvents.clear();
    CollisionModule& collision = m_Modules->collision;
    if (!collision.enabled)
        return;
    // Quality 0 queries every particle; above it the frame's share of the budget.
    context.collisionQueryBudget =
        collision.quality == 0 ? int32_t(RoundUpTo4(m_Storage->Count())) : m_State->raycastBudget;
    // World-space particles are tested against the planes as they are; other spaces need them in
    // the emitter's frame.
    if (collision.type == CollisionModule::kPlanes && m_Settings->moveWithTransform != kParticleSpaceWorld &&
        !context.planesInSimulationSpace)
    {
        collision.TransformPlanesToLocal(context.collisionPlanes, m_State->emitterInverseMatrix);
        context.planesInSimulationSpace = true;
    }
}

void ParticleSystem::RunPostModules(const float dt[4], size_t first)
{
    ParticleModuleSet& m = *m_Modules;
    // Taken before birth sub-emitters run, so they cover just the rows present at this point.
    const size_t count = m_Storage->Count();
    if (m.sub.enabled)
        m.sub.EmitBirth(*this, first, count, dt);
    if (m.collision.enabled)
        m.collision.Update(*this, first, dt);
    // One time is enough here because StepExisting fills all four entries with the same step.
    if (m.trigger.enabled)
        m.trigger.Update(*this, first, dt[0]);
}

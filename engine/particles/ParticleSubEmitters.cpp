// Index: inheritance; one emission from a parent particle; death removal;
// the child's side (EmitFromParent).
#include "engine/particles/ParticleSubEmitters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{
// The velocity is the sum of the simulated and the animated part. Rows that aren't in world space
// go through the emitter matrix, the position as a point and the velocity as a vector, so that the
// emitter's translation doesn't enter the velocity.
void WorldPositionAndVelocity(const ParticleSystem& parent, size_t i, Vector3f& position, Vector3f& velocity)
{
    const ParticleStorage& p = parent.GetStorage();
    position = Vector3f(p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]);
    velocity = Vector3f(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                        p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                        p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
    if (parent.GetSettings().moveWithTransform != kParticleSpaceWorld)
    {
        const Matrix4x4f& l2w = parent.GetState().emitterMatrix;
        position = l2w.MultiplyPoint3(position);
        velocity = l2w.MultiplyVector3(velocity);
    }
}
} // namespace

// Whatever the flags don't ask for gets a fixed value: white, size 1, no rotation, no axis and a
// lifetime of 1.
void FillSubEmitterInheritance(const ParticleSystem& parent, size_t i, int32_t flags, SubEmitterEmitParams& out)
{
    const ParticleStorage& p = parent.GetStorage();
    out.color = (flags & kSubEmitterInheritColor) ? p.Colors()[i] : 0xFFFFFFFFu;
    if (flags & kSubEmitterInheritSize)
    {
        // Asks Uses rather than Has, because a group marked unused keeps its rows allocated and
        // they may no longer be up to date.
        const bool current = p.Uses(kParticleGroupCurrentSize);
        const float x = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
        out.size = Vector3f(x, x, x);
        if (p.Uses(kParticleGroupSize3D))
        {
            out.size.y = current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i];
            out.size.z = current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i];
        }
    }
    else
        out.size = Vector3f(1, 1, 1);
    out.rotation = Vector3f(0, 0, 0);
    // A zero axis is also a signal: EmitFromParent takes it to mean that the parent hands down no
    // axis.
    out.axisOfRotation = Vector3f(0, 0, 0);
    if (flags & kSubEmitterInheritRotation)
    {
        const float z = p.Get(kParticleRotationZ)[i];
        out.rotation = p.Uses(kParticleGroupRotation3D)
                           ? Vector3f(p.Get(kParticleRotationX)[i], p.Get(kParticleRotationY)[i], z)
                           : Vector3f(z, z, z);
        if (p.Has(kParticleGroupAxisOfRotation))
            out.axisOfRotation = Vector3f(p.Get(kParticleAxisOfRotationX)[i], p.Get(kParticleAxisOfRotationY)[i],
                                          p.Get(kParticleAxisOfRotationZ)[i]);
    }
    // The inherited lifetime is what the parent has left, not its full span: at 25 percent age
    // with an inverse lifetime of 0.5 it is 1.5 seconds.
    out.lifetime = (flags & kSubEmitterInheritLifetime)
                       ? (1.0f - p.Get(kParticleAgePercent)[i] * 0.01f) / p.Get(kParticleInvStartLifetime)[i]
                       : 1.0f;
}

// Starts an emission with nothing carried over from an earlier one. The seed comes from the
// particle's own seed and the parent's random state, so the same two values repeat the same draws.
void SeedSubEmitterEmission(const ParticleSystem& parent, size_t index, EmissionState& out)
{
    out.inverseCount = 0.0f;
    out.fraction = 0.0f;
    out.random.Seed(parent.GetStorage().Seeds()[index] + parent.GetState().emissionState.random.x);
}

// The number counts within its kind. Collision and death make one emission from the child's first
// burst; birth makes two, one for the distance travelled and one for the time passed, with the
// same inherited values.
void EmitSubEmitterFromParticle(ParticleSystem& parent, EmissionState& emission, const SubEmitterLink& link,
                                SubEmitterKind kind, int32_t number, size_t index, float time, float normalizedTime,
                                float deltaTime)
{
    if (!link.system)
        return;
    const ParticleUpdateContext& context = parent.GetState().context;
    SubEmitterEmitParams params;
    params.emissionState = &emission;
    WorldPositionAndVelocity(parent, index, params.position, params.velocity);
    // Numbers the links of all kinds in one sequence: births, then collisions, then deaths. With 2
    // birth links and 1 collision link, the first death link gets index 3.
    params.subEmitterIndex = number + (kind == kSubEmitterCollision ? context.birthCount
                                       : kind == kSubEmitterDeath   ? context.birthCount + context.collisionCount
                                                                    : 0);
    FillSubEmitterInheritance(parent, index, link.inheritFlags, params);
    params.deltaTime = deltaTime;
    params.normalizedTime = normalizedTime;
    params.stateTime = parent.GetState().accumulatedTime;
    ParticleSystem& child = *link.system;
    const EmissionModule& childEmission = child.GetModules().emission;
    if (kind != kSubEmitterBirth)
    {
        // Collision and death fire the child's first burst, and nothing without one.
        if (childEmission.burstCount <= 0)
            return;
        // A burst curve below zero counts as no particles, and EmitFromParent returns at once for
        // a count of 0.
        params.count = std::max(
            0, EmissionModule::EvaluateBurstCount(emission, childEmission.bursts[0].countCurve, normalizedTime));
        params.rateCount = 0;
        child.EmitFromParent(params);
        return;
    }
    // A looping child never reaches an end, so its duration is made practically unlimited.
    const float duration = child.GetSettings().looping ? FLT_MAX : child.GetSettings().lengthInSec;
    params.count = int64_t(childEmission.CountOverDistance(emission, params.velocity, time, deltaTime, duration));
    params.rateCount = params.count;
    child.EmitFromParent(params);
    uint64_t rate = 0;
    // The window covers the last step and is cut off at the particle's birth: at time 0.01 with a
    // step of 0.02 it runs from 0 to 0.01.
    params.count = std::max<int64_t>(
        0, childEmission.CountOverTime(emission, rate, std::max(time - deltaTime, 0.0f), time, duration));
    params.rateCount = int64_t(rate);
    child.EmitFromParent(params);
}

// Emits for every death link first and kills last, because Kill moves the last particle into this
// row and the links would then read the wrong one. After the return, the index refers to that
// moved particle or lies past the count.
void KillParticleWithDeathSubEmitters(ParticleSystem& parent, size_t index)
{
    const ParticleUpdateContext& context = parent.GetState().context;
    for (int32_t i = 0; i < context.deathCount; ++i)
    {
        // A fresh state per link, so that the draws of one don't shift those of the next.
        EmissionState emission;
        SeedSubEmitterEmission(parent, index, emission);
        EmitSubEmitterFromParticle(parent, emission, context.Links(kSubEmitterDeath)[i], kSubEmitterDeath, i, index,
                                   0.0f, 1.0f, 0.0001f);
    }
    parent.GetStorage().Kill(index);
}

// ---------------------------------------------------------------- the child's side

void ParticleSystem::EmitFromParent(const SubEmitterEmitParams& params)
{
    // The new particles start the spawner's time left to simulate behind:
    // when that outlasts their lifetime, none would be seen.
    const float offset = params.stateTime;
    // Returns before BeginAppend, so there is no open append to close on this path.
    if (params.count <= 0 || offset >= m_Modules->initial.startLifetime.GetScalar())
        return;
    ParticleStorage& p = *m_Storage;
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemState& st = *m_State;
    // Has to be read before BeginAppend, which raises the count to cover the new rows.
    const size_t oldCount = p.Count();
    size_t added = 0;
    // The limit is raised to 0 before the cast, since a negative value would turn into a huge
    // size_t and lift the limit.
    const size_t first =
        p.BeginAppend(size_t(params.count), size_t(std::max(m_Modules->initial.maxNumParticles, 0)), added);
    if (added == 0)
    {
        // Puts the count back: with 5 particles BeginAppend had raised it to 8 although nothing
        // fitted.
        p.EndAppend(first, oldCount, 0);
        return;
    }
    // The emission basis: the child's emitter turned to look along the
    // parent's velocity (up (0, |d.z|, 1 - |d.z|); no turn for a parent at
    // rest), then by its own rotation, placed at the parent particle; brought
    // into the emitter's space unless the child simulates in world space, and
    // scaled by the emitter's scale.
    const bool world = s.moveWithTransform == kParticleSpaceWorld;
    Quaternionf look = Quaternionf::Identity();
    const float speed2 = SqrMagnitude(params.velocity);
    // Below a speed of about 0.00001 the direction would come from dividing by almost nothing, so
    // the parent counts as at rest.
    if (speed2 > 1e-10f)
    {
        const Vector3f d = params.velocity * (1.0f / std::sqrt(speed2));
        const float az = std::fabs(d.z);
        // The up vector follows the direction: (0, 1, 0) when looking along z and (0, 0, 1) when
        // looking straight up. If the two still give no rotation, the child isn't turned.
        if (!LookRotationToQuaternion(d, Vector3f(0, az, 1.0f - az), look))
            look = Quaternionf::Identity();
    }
    Matrix4x4f M;
    QuaternionToMatrix(look * st.emitterRotation, M);
    M.SetPosition(params.position);
    if (!world)
    {
        // A copy, so that the multiplication doesn't read the matrix it is writing.
        const Matrix4x4f placed = M;
        MultiplyMatrices4x4(st.emitterInverseMatrix, placed, M);
    }
    M.ScaleColumns(st.emitterScale);
    const Vector3f velocity = world ? params.velocity : st.emitterInverseMatrix.MultiplyVector3(params.velocity);
    const float u = st.time / s.lengthInSec;
    // What the parent particle hands down reaches the start values through
    // the main module, for this emission only.
    m_Modules->initial.SetInheritedValues(params.color, params.size, params.rotation, params.axisOfRotation,
                                          params.lifetime);
    m_Modules->initial.Start(p, M, first, u);
    m_Modules->initial.ResetInheritedValues();
    if (m_Modules->shape.enabled)
    {
        // True when the parent handed down no axis. The storage's default axis (0, 1, 0) has
        // length 1 and gives false.
        const bool setAxis = SqrMagnitude(params.axisOfRotation) < 1e-5f;
        m_Modules->shape.Emit(st, p, *params.emissionState, M, first, setAxis, added);
    }
    const size_t end = first + added;
    const MinMaxCurve& speed = m_Modules->initial.startSpeed;
    for (size_t i = first; i < end; ++i)
    {
        // The random value comes from the particle's seed plus an offset for start speed, so it
        // can be repeated and uses up no shared random state.
        const float v = speed.Evaluate(u, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomStartSpeed));
        p.Get(kParticleVelocityX)[i] *= v;
        p.Get(kParticleVelocityY)[i] *= v;
        p.Get(kParticleVelocityZ)[i] *= v;
    }
    // Runs after the start speed has been applied, so what it writes to the velocity isn't
    // multiplied by that speed.
    if (m_Modules->inheritVelocity.enabled)
        m_Modules->inheritVelocity.ApplyAtBirth(p, first, end, velocity, u);
    // A new row may be one a killed particle used before, and resizing zeroes only rows that are
    // added, so these values are cleared by hand.
    for (size_t i = first; i < end; ++i)
    {
        if (p.Has(kParticleGroupTriggerInside))
            p.Get(kParticleTriggerInside)[i] = 0.0f;
        if (p.Has(kParticleGroupSubEmitterAccumulator))
        {
            p.Get(kParticleSubEmitterAccumulator0)[i] = 0.0f;
            p.Get(kParticleSubEmitterAccumulator1)[i] = 0.0f;
        }
    }
    // Needs the new rows in one unbroken run from first, so it comes before EndAppend moves some
    // of them into the gap.
    SimulateNewRowsForward(first, offset);
    // The number is taken from the count again, since particles may have died on the way forward.
    // With a first row of 8, 7 added and 2 dead, the count is 13 and 5 remain.
    p.EndAppend(first, oldCount, p.Count() > first ? p.Count() - first : 0);
    st.isSubEmitter = 1;
}

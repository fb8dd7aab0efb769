/*
 * Gives new particles their start values and applies gravity to living ones. Start serves
 * immediate emission and StartBatch the catch-up of a restarted system; both fill rows in groups
 * of four and then share StartSizeRotationColour. The values are drawn from initialRandom, which
 * moves on with each draw, so the number and order of draws decide what a given seed produces.
 * Update adds gravity to the velocity and clears the animated velocity that other modules add to.
 */
#include "engine/particles/modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{
// Shared by all systems in the process. test_and_set returns false to the first caller alone, so
// the warning appears once even when several threads ask for gravity together.
std::atomic_flag s_GravityWarningGiven = ATOMIC_FLAG_INIT;

uint32_t PackColor(const ColorRGBA32& c)
{
    return c.AsUInt32();
}
} // namespace

void InitialModule::Reset()
{
    enabled = true;
    startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
    startSpeed.SetMode(kMinMaxCurveConstant, 5.0f);
    startColor.SetMode(kMinMaxGradientColor);
    startSize.SetMode(kMinMaxCurveConstant, 1.0f);
    startSizeY.SetMode(kMinMaxCurveConstant, 1.0f);
    startSizeZ.SetMode(kMinMaxCurveConstant, 1.0f);
    startRotationX.SetMode(kMinMaxCurveConstant, 0.0f);
    startRotationY.SetMode(kMinMaxCurveConstant, 0.0f);
    startRotation.SetMode(kMinMaxCurveConstant, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.SetMode(kMinMaxCurveConstant, 0.0f);
    legacyInheritVelocity = 0.0f;
    ResetInheritedValues();
}

void InitialModule::CheckConsistency()
{
    // This module cannot be switched off, so a false value from elsewhere is overridden here.
    enabled = true;
    startLifetime.Sanitize(5.0f);
    startLifetime.ClampScalar(0.05f, 100000.0f, 5.0f);
    startSpeed.Sanitize(5.0f);
    startSpeed.ClampScalar(-100000.0f, 100000.0f, 5.0f);
    startSize.Sanitize(1.0f);
    startSize.ClampScalar(0.0f, 100000.0f, 1.0f);
    startSizeY.Sanitize(1.0f);
    startSizeY.ClampScalar(0.0f, 100000.0f, 1.0f);
    startSizeZ.Sanitize(1.0f);
    startSizeZ.ClampScalar(0.0f, 100000.0f, 1.0f);
    startRotationX.Sanitize(0.0f);
    startRotationY.Sanitize(0.0f);
    startRotation.Sanitize(0.0f);
    // NaN is replaced first because std::clamp compares, and comparisons with NaN are false, so it
    // would come through the clamp unchanged.
    if (std::isnan(randomizeRotationDirection))
        randomizeRotationDirection = 0.0f;
    randomizeRotationDirection = std::clamp(randomizeRotationDirection, 0.0f, 1.0f);
    maxNumParticles = std::max(maxNumParticles, 0);
    gravityModifier.Sanitize(0.0f);
    gravityModifier.ClampScalar(-100000.0f, 100000.0f, 0.0f);
    if (!std::isfinite(legacyInheritVelocity))
        legacyInheritVelocity = 0.0f;
}

Vector3f InitialModule::GetGravity() const
{
    // A system without a gravity modifier leaves here, before the physics interface is asked and
    // before the warning could be given.
    if (gravityModifier.GetScalar() == 0.0f)
        return {0, 0, 0};
    // The 3D physics settings' gravity when that module is in the build; only
    // without it does the standard value stand in, and the first use says so.
    if (IPhysics* physics = GetPhysicsInterface())
        return physics->GetGravity();
    if (!s_GravityWarningGiven.test_and_set())
        LogReport("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default "
                  "value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                  0, __FILE__, __LINE__, kLogModeScriptingWarning);
    return {0.0f, -9.81f, 0.0f};
}

// The start values both emission paths share after the lifetime: the rotation
// sign, size, rotation, cleared velocities, colour and axis of the group of
// four rows at g.
void InitialModule::StartSizeRotationColour(ParticleStorage& p, size_t g, const float T[4], const uint32_t seeds[4],
                                            bool immediate)
{
    float r[4], v[4];
    float sign[4];
    // The sign comes from the particle's seed, so it uses up no draw of initialRandom. With
    // randomizeRotationDirection at 0.25, a draw of 0.6 gives +1 and a draw of 0.2 gives -1.
    for (int j = 0; j < 4; ++j)
        sign[j] = XorShiftRandom::FirstFloat(seeds[j] + kParticleRandomRotationSign) > randomizeRotationDirection
                      ? 1.0f
                      : -1.0f;
    // The batched form (catch-up of a restarted system) inherits nothing.
    const Vector3f scale = immediate ? inheritedSizeScale : Vector3f(1, 1, 1);
    const Vector3f offset = immediate ? inheritedRotationOffset : Vector3f(0, 0, 0);
    initialRandom.NextFloat(r);
    startSize.Evaluate4(T, r, v);
    float sx[4], sy[4], sz[4];
    for (int j = 0; j < 4; ++j)
    {
        // Negative curve results are cut to 0. With a result of 1 and an inherited scale of (2, 3,
        // 1), the sizes become 2, 6 and 2, since y and z start from the scaled x.
        sx[j] = scale.x * std::max(0.0f, v[j]);
        // Without per-axis sizes the other axes follow x, its scale included.
        sy[j] = scale.y * std::max(0.0f, sx[j]);
        sz[j] = scale.z * std::max(0.0f, sx[j]);
    }
    // These two extra draws happen only with per-axis sizes on. Switching size3D therefore shifts
    // the later draws, and rotation, colour and the following particles come out differently for
    // the same seed.
    if (p.Uses(kParticleGroupSize3D) && size3D)
    {
        initialRandom.NextFloat(r);
        startSizeY.Evaluate4(T, r, v);
        for (int j = 0; j < 4; ++j)
            sy[j] = scale.y * std::max(0.0f, v[j]);
        initialRandom.NextFloat(r);
        startSizeZ.Evaluate4(T, r, v);
        for (int j = 0; j < 4; ++j)
            sz[j] = scale.z * std::max(0.0f, v[j]);
    }
    for (int j = 0; j < 4; ++j)
    {
        p.Get(kParticleSizeX)[g + j] = sx[j];
        if (p.Has(kParticleGroupSize3D))
        {
            p.Get(kParticleSizeY)[g + j] = sy[j];
            p.Get(kParticleSizeZ)[g + j] = sz[j];
        }
        // The current size begins as the start size, so it holds a valid value even before
        // anything has modified it.
        if (p.Has(kParticleGroupCurrentSize))
        {
            p.Get(kParticleCurrentSizeX)[g + j] = sx[j];
            p.Get(kParticleCurrentSizeY)[g + j] = sy[j];
            p.Get(kParticleCurrentSizeZ)[g + j] = sz[j];
        }
    }
    // The sign turns the whole start rotation, offset included.
    initialRandom.NextFloat(r);
    startRotation.Evaluate4(T, r, v);
    // With sign -1, offset 0.5 and a curve value of 1 the rotation becomes -1.5.
    for (int j = 0; j < 4; ++j)
        p.Get(kParticleRotationZ)[g + j] = sign[j] * (offset.z + v[j]);
    if (p.Has(kParticleGroupRotation3D))
    {
        // The columns may exist while 3D rotation is off. They are then filled with 0, and the
        // inherited x and y offsets are left out.
        float rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};
        if (p.Uses(kParticleGroupRotation3D) && rotation3D)
        {
            initialRandom.NextFloat(r);
            startRotationX.Evaluate4(T, r, v);
            for (int j = 0; j < 4; ++j)
                rx[j] = sign[j] * (offset.x + v[j]);
            initialRandom.NextFloat(r);
            startRotationY.Evaluate4(T, r, v);
            for (int j = 0; j < 4; ++j)
                ry[j] = sign[j] * (offset.y + v[j]);
        }
        for (int j = 0; j < 4; ++j)
        {
            p.Get(kParticleRotationX)[g + j] = rx[j];
            p.Get(kParticleRotationY)[g + j] = ry[j];
        }
    }
    // Start rotation is set above, but spin begins at nothing: a reused row could otherwise carry
    // over the angular velocity of its previous particle.
    if (p.Has(kParticleGroupAngularVelocity))
        for (int j = 0; j < 4; ++j)
        {
            p.Get(kParticleAngularVelocityX)[g + j] = 0.0f;
            p.Get(kParticleAngularVelocityY)[g + j] = 0.0f;
            p.Get(kParticleAngularVelocityZ)[g + j] = 0.0f;
        }
    // InheritVelocityModule::ApplyAtBirth may overwrite these zeros with the emitter velocity, so
    // it has to run after this step.
    if (immediate && p.Has(kParticleGroupInheritedVelocity))
        for (int j = 0; j < 4; ++j)
        {
            p.Get(kParticleInheritedVelocityX)[g + j] = 0.0f;
            p.Get(kParticleInheritedVelocityY)[g + j] = 0.0f;
            p.Get(kParticleInheritedVelocityZ)[g + j] = 0.0f;
        }
    // Drawn even when the colour mode has no use for a random value, which keeps the sequence
    // independent of the mode.
    initialRandom.NextFloat(r);
    ColorRGBA32 colors[4];
    startColor.Evaluate4(T, r, colors);
    for (int j = 0; j < 4; ++j)
        p.Colors()[g + j] = immediate ? MultiplyColorBytes(PackColor(colors[j]), inheritedColor) : PackColor(colors[j]);
    // The noise records start at 0 at birth: a new particle may take the row
    // of one that died, whose sum the noise module would otherwise add to.
    for (const ParticleFloatStream first : {kParticleNoiseSumX, kParticleNoiseSampleX})
        if (p.Has(first == kParticleNoiseSumX ? kParticleGroupNoiseSum : kParticleGroupNoiseSample))
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 4; ++j)
                    p.Get(ParticleFloatStream(first + k))[g + j] = 0.0f;
    // Custom data starts at 0 at birth; the module writes it from then on.
    for (int stream = 0; stream < 2; ++stream)
        if (p.Has(stream == 0 ? kParticleGroupCustomData0 : kParticleGroupCustomData1))
            for (int k = 0; k < 4; ++k)
            {
                // Adding k to the first stream relies on the four components being neighbours in
                // the enum, in order. The noise streams above rely on the same for their three.
                float* out =
                    p.Get(ParticleFloatStream((stream == 0 ? kParticleCustomData0X : kParticleCustomData1X) + k));
                for (int j = 0; j < 4; ++j)
                    out[g + j] = 0.0f;
            }
    if (p.Has(kParticleGroupAxisOfRotation))
    {
        // An inherited axis is taken as it is (not normalised) unless it is
        // too short to mean a direction.
        const Vector3f& a = inheritedAxisOfRotation;
        // The limit applies to the squared length, so an axis shorter than about 0.003 counts as
        // none. The default (0, 0, 0) therefore gives the z axis.
        const Vector3f axis = immediate && a.x * a.x + a.y * a.y + a.z * a.z > 1e-5f ? a : Vector3f(0, 0, 1);
        for (int j = 0; j < 4; ++j)
        {
            p.Get(kParticleAxisOfRotationX)[g + j] = axis.x;
            p.Get(kParticleAxisOfRotationY)[g + j] = axis.y;
            p.Get(kParticleAxisOfRotationZ)[g + j] = axis.z;
        }
    }
}

// Expects the new rows to be counted in the storage already. The last group is written whole: with
// first 4 and a count of 10, rows 4 to 11 are touched, so the columns need room for the rounded-up
// group.
void InitialModule::Start(ParticleStorage& p, const Matrix4x4f& m, size_t first, float normalizedTime)
{
    const size_t count = p.Count();
    const float T[4] = {normalizedTime, normalizedTime, normalizedTime, normalizedTime};
    const Vector3f point = m.GetPosition();
    Vector3f dir = m.GetAxisZ();
    const float len2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    // A matrix whose z axis has collapsed to zero length gives no direction instead of a division
    // by zero.
    dir = len2 > 1e-30f ? dir * (1.0f / std::sqrt(len2)) : Vector3f(0, 0, 0);
    for (size_t g = first; g < count; g += 4)
    {
        uint32_t seeds[4];
        // Here the seeds are drawn before the lifetime, in StartBatch after it. Swapping them
        // would change every particle that a given seed yields.
        initialRandom.Next(seeds);
        float r[4], v[4];
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = g + j;
            p.Seeds()[i] = seeds[j];
            p.Get(kParticlePositionX)[i] = point.x;
            p.Get(kParticlePositionY)[i] = point.y;
            p.Get(kParticlePositionZ)[i] = point.z;
            // This is only the unit direction; startSpeed is not applied in this function.
            p.Get(kParticleVelocityX)[i] = dir.x;
            p.Get(kParticleVelocityY)[i] = dir.y;
            p.Get(kParticleVelocityZ)[i] = dir.z;
            p.Get(kParticleAnimatedVelocityX)[i] = 0.0f;
            p.Get(kParticleAnimatedVelocityY)[i] = 0.0f;
            p.Get(kParticleAnimatedVelocityZ)[i] = 0.0f;
            p.Get(kParticleAgePercent)[i] = 0.0f;
        }
        initialRandom.NextFloat(r);
        startLifetime.Evaluate4(T, r, v);
        // The lifetime is stored inverted, and the floor keeps the division finite. A lifetime of
        // 5 with an inherited scale of 0.5 lasts 2.5 seconds and is stored as 0.4.
        for (int j = 0; j < 4; ++j)
            p.Get(kParticleInvStartLifetime)[g + j] = 1.0f / std::max(1e-5f, inheritedLifetimeScale * v[j]);
        StartSizeRotationColour(p, g, T, seeds, true);
    }
}

// The caller owns the running count, which rises by the rows really asked for while whole groups
// are written. A batch of 6 adds 4 and then 2, leaving two surplus rows that the next group
// overwrites. The columns need room for up to three rows past the final count.
void InitialModule::StartBatch(const ParticleSystemSettings& settings, ParticleStorage& p, const Matrix4x4f& m,
                               const ParticleEmissionBatch& batch, size_t& count)
{
    // One time serves the whole batch, so its particles read the start curves at the same point
    // even though their ages differ.
    const float t = batch.time / settings.lengthInSec;
    const float T[4] = {t, t, t, t};
    const Vector3f point = m.GetPosition();
    Vector3f dir = m.GetAxisZ();
    const float len2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    dir = len2 > 1e-30f ? dir * (1.0f / std::sqrt(len2)) : Vector3f(0, 0, 0);
    for (uint32_t k = 0; k < batch.count; k += 4)
    {
        float r[4], L[4], age[4], rem[4];
        // The lifetime is drawn first so that a group can be dropped before any row is written. A
        // dropped group still uses up this one draw, but no seeds.
        initialRandom.NextFloat(r);
        startLifetime.Evaluate4(T, r, L);
        bool anyAlive = false;
        for (int j = 0; j < 4; ++j)
        {
            L[j] = std::max(1e-6f, L[j]);
            const uint32_t index = k + uint32_t(j);
            // Particles below spreadCount are spaced out in age, the rest take the batch age as it
            // is. With age 1, spacing 0.1 and offset 0.5, index 2 is 1 + 0.1 * 2.5 = 1.25 seconds
            // old.
            age[j] = batch.age + (index < batch.spreadCount ? batch.spacing * (batch.offset + float(index)) : 0.0f);
            rem[j] = L[j] - age[j];
            anyAlive = anyAlive || rem[j] > 0.0f;
        }
        // One surviving lane keeps the whole group. A lane already past its lifetime is then
        // written too, with an age of 100 percent or more.
        if (!anyAlive)
            continue;
        const size_t g = count;
        count += std::min<uint32_t>(4, batch.count - k);
        uint32_t seeds[4];
        initialRandom.Next(seeds);
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = g + j;
            p.Seeds()[i] = seeds[j];
            p.Get(kParticlePositionX)[i] = point.x;
            p.Get(kParticlePositionY)[i] = point.y;
            p.Get(kParticlePositionZ)[i] = point.z;
            p.Get(kParticleVelocityX)[i] = dir.x;
            p.Get(kParticleVelocityY)[i] = dir.y;
            p.Get(kParticleVelocityZ)[i] = dir.z;
            p.Get(kParticleAnimatedVelocityX)[i] = 0.0f;
            p.Get(kParticleAnimatedVelocityY)[i] = 0.0f;
            p.Get(kParticleAnimatedVelocityZ)[i] = 0.0f;
            // A lifetime of 4 at age 1 leaves 3 seconds, which gives 25 percent.
            p.Get(kParticleAgePercent)[i] = (1.0f - rem[j] / L[j]) * 100.0f;
            p.Get(kParticleInvStartLifetime)[i] = 1.0f / L[j];
        }
        StartSizeRotationColour(p, g, T, seeds, false);
    }
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStorage& p,
                           size_t first, size_t end, const float dt[4], bool clearAngularVelocity) const
{
    // Gravity is in world space. toSimulation below turns each step into the emitter's space when
    // particles are not simulated in the world, as a direction without translation.
    const Vector3f g = GetGravity();
    // The modifier follows the system's time, not the particle's age.
    const float tau = state.time / settings.lengthInSec;
    auto toSimulation = [&](const Vector3f& v)
    { return settings.moveWithTransform != kParticleSpaceWorld ? state.emitterInverseMatrix.MultiplyVector3(v) : v; };
    float* vx = p.Get(kParticleVelocityX);
    float* vy = p.Get(kParticleVelocityY);
    float* vz = p.Get(kParticleVelocityZ);
    const int16_t mode = gravityModifier.GetState();
    if (mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoConstants)
    {
        // Two-value modes give each particle its own factor, taken from its seed and thus the same
        // random number in each step.
        for (size_t i = first; i < end; ++i)
        {
            // dt holds one step length per lane, counted from first and not from row 0: row first
            // + 5 uses dt[1]. The caller has to line up its four values accordingly.
            const Vector3f step = toSimulation(g * dt[(i - first) & 3]);
            const float v =
                gravityModifier.Evaluate(tau, XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomGravity));
            vx[i] += step.x * v;
            vy[i] += step.y * v;
            vz[i] += step.z * v;
        }
    }
    else if (g.x * g.x + g.y * g.y + g.z * g.z > 9.999999e-9f)
    {
        // Without a random range one factor fits all rows and is evaluated once. This branch is
        // reached only when gravity is longer than about 0.0001, so systems without gravity skip
        // the loop.
        const float v = gravityModifier.Evaluate(tau, 1.0f);
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f step = toSimulation(g * (v * dt[(i - first) & 3]));
            vx[i] += step.x;
            vy[i] += step.y;
            vz[i] += step.z;
        }
    }
    // The animated velocity is rebuilt from 0 in each step. Modules that add to it, such as
    // InheritVelocityModule::Update, must run afterwards, or their share is wiped.
    float* ax = p.Get(kParticleAnimatedVelocityX);
    float* ay = p.Get(kParticleAnimatedVelocityY);
    float* az = p.Get(kParticleAnimatedVelocityZ);
    for (size_t i = first; i < end; ++i)
        ax[i] = ay[i] = az[i] = 0.0f;
    // The caller decides whether spin is kept, and the columns are touched only if they exist.
    if (clearAngularVelocity && p.Has(kParticleGroupAngularVelocity))
        for (size_t i = first; i < end; ++i)
            p.Get(kParticleAngularVelocityX)[i] = p.Get(kParticleAngularVelocityY)[i] =
                p.Get(kParticleAngularVelocityZ)[i] = 0.0f;
}

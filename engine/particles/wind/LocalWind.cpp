// Sections: random numbers, transitions, gusts, advancing, outputs.
#include "engine/particles/wind/LocalWind.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
// ---------------------------------------------------------------- random numbers

struct XorShift128
{
    // The state must not be all zero, since xorshift would then return zero for ever.
    uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
// One sequence serves every wind, so the gusts of one depend on the draws made by others.
XorShift128 s_Random;

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3f Normalized(const Vector3f& v)
{
    const float length = Length(v);
    // A zero vector stays zero instead of dividing by zero.
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

float Sigmoid(float g)
{
    // An S-curve centred on 0.5 that does not quite reach its ends: 0 gives about 0.0025 and 1
    // about 0.9975.
    return 1.0f / (1.0f + std::exp(-(12.0f * g - 6.0f)));
}

// The part of a transition from `start` over `length` done at `time`.
float Fraction(float time, float start, float length)
{
    // A transition without length counts as finished, which also avoids dividing by zero.
    return length > 0.0f ? std::clamp((time - start) / length, 0.0f, 1.0f) : 1.0f;
}

float RandomBetween(float low, float high)
{
    return low + (high - low) * LocalWindRandom();
}
} // namespace

const char* GetWindOutputPropertyName(int32_t index)
{
    // The order is that of the slots WriteOutputs fills, so a name and its o[] entry must move
    // together.
    static const char* const kNames[kWindOutputCount] = {
        "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
        "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
        "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
        "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
    return index >= 0 && index < kWindOutputCount ? kNames[index] : "";
}

float LocalWindRandom()
{
    // Keeps 23 bits, which a float holds exactly, and scales them to between 0 and 1.
    return float(s_Random.Next() & 0x7FFFFFu) * 1.192093e-7f;
}

void ResetLocalWindRandom()
{
    s_Random = XorShift128();
}

// ---------------------------------------------------------------- transitions

void LocalWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const float now = m_LastTime;
    // Only a changed target starts a transition, so repeating the same call does not restart it.
    // The transition leaves from the current blended direction, at the time of the last Advance.
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y || direction.z != m_TargetDirection.z)
    {
        m_TargetDirection = direction;
        m_DirectionFrom = m_Direction;
        m_DirectionHalfway = Normalized((m_Direction + direction) * 0.5f);
        m_DirectionStart = now;
        // For unit vectors f is 0 when aligned, 0.5 at a right angle and 1 when opposite, so the
        // turn takes between half and all of the response time. A response of 2 gives 1, 1.5 and
        // 2.
        const float f = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f;
        const float b = params.directionResponse;
        m_DirectionLength = b * f + b * 0.5f * (1.0f - f);
    }
    if (strength != m_TargetStrength)
    {
        m_TargetStrength = strength;
        m_StrengthFrom = m_Strength;
        m_StrengthStart = now;
        // Small changes still take half the response time: a change of 0.4 with a response of 2
        // takes 0.8 + 0.6 = 1.4.
        const float f = std::fabs(strength - m_Strength);
        const float b = params.strengthResponse;
        m_StrengthLength = b * f + b * 0.5f * (1.0f - f);
    }
}

// ---------------------------------------------------------------- gusts

void LocalWind::UpdateGust(float elapsed)
{
    const float t = m_LastTime;
    const bool fallen = t >= m_GustFallEnd;
    const bool holding = t >= m_GustRiseEnd && t < m_GustHoldEnd;
    // A new gust can start while the last one holds or after it has died away, not while it rises
    // or falls. Elapsed is on both sides, so with a positive step the chance per call is
    // gustFrequency percent whatever the step's length, and a step of zero starts none.
    if ((fallen || holding) && (1.0f - LocalWindRandom()) * elapsed < params.gustFrequency * elapsed * 0.01f)
    {
        m_GustFrom = m_Gust;
        // Limited to the room left above the base strength: at strength 0.8 a gust aims for 0.2 at
        // most.
        m_GustTarget = std::min(RandomBetween(params.gustStrengthMin, params.gustStrengthMax), 1.0f - m_Strength);
        const float d = std::fabs(m_GustTarget - m_Strength);
        const float unit = params.strengthResponse * (d + 0.5f * (1.0f - d));
        // A gust replacing a stronger one during its hold goes down to its target, so it uses the
        // fall scalar.
        const float riseScale = m_GustTarget > m_Gust ? params.gustRiseScalar : params.gustFallScalar;
        m_GustStart = t;
        // The three end times build on each other, and the branches below rely on their order to
        // pick the phase.
        m_GustRiseEnd = t + RandomBetween(1.0f, 2.0f) * unit * riseScale;
        m_GustHoldEnd = m_GustRiseEnd + RandomBetween(params.gustDurationMin, params.gustDurationMax);
        m_GustFallEnd = m_GustHoldEnd + RandomBetween(2.0f, 3.0f) * unit * params.gustFallScalar;
    }
    if (t < m_GustRiseEnd)
    {
        const float s = Sigmoid(Fraction(t, m_GustStart, m_GustRiseEnd - m_GustStart));
        m_Gust = m_GustTarget * s + m_GustFrom * (1.0f - s);
    }
    else if (t < m_GustHoldEnd)
        m_Gust = m_GustTarget;
    else if (t < m_GustFallEnd)
    {
        const float g = Fraction(t, m_GustHoldEnd, m_GustFallEnd - m_GustHoldEnd);
        // Half linear, half S-curve: midway through the fall, a target of 0.4 has dropped to 0.2.
        m_Gust = m_GustTarget * (1.0f - (0.5f * g + 0.5f * Sigmoid(g)));
    }
    else
        m_Gust = 0.0f;
    m_Gust = std::clamp(m_Gust, 0.0f, 1.0f);
}

// ---------------------------------------------------------------- advancing

void LocalWind::Advance(bool enabled, float time)
{
    // A last time of -1 marks a wind that has not advanced yet; its first step counts as zero, so
    // the phases do not jump by the whole clock time.
    const float elapsed = m_LastTime == -1.0f ? 0.0f : time - m_LastTime;
    // Stored before UpdateGust, which reads it as the present time, and also while disabled, so
    // enabling the wind again does not bring one huge step.
    m_LastTime = time;
    if (!enabled)
    {
        ResetOutputs();
        return;
    }
    if (params.gusts)
        UpdateGust(elapsed);
    else
        m_Gust = 0.0f;

    const float e = Fraction(time, m_DirectionStart, m_DirectionLength);
    // Averages linear and smoothstep progress: e = 0.25 gives 0.125 + 0.078 = 0.203.
    const float w = 0.5f * e + 0.5f * (3.0f * e * e - 2.0f * e * e * e);
    Vector3f direction;
    // The turn has two legs meeting at the halfway direction when w is 0.5; w = 0.75 is the middle
    // of the second leg.
    if (w < 0.5f)
        direction = m_DirectionFrom * (1.0f - 2.0f * w) + m_DirectionHalfway * (2.0f * w);
    else
    {
        const float w2 = 2.0f * w - 1.0f;
        direction = m_DirectionHalfway * (1.0f - w2) + m_TargetDirection * w2;
    }
    // Blending between directions shortens the vector, so its length is restored.
    m_Direction = Normalized(direction);
    const float f = Fraction(time, m_StrengthStart, m_StrengthLength);
    const float s = 3.0f * f * f - 2.0f * f * f * f;
    m_Strength = m_TargetStrength * s + m_StrengthFrom * (1.0f - s);

    m_Effective = std::clamp(m_Strength + m_Gust, 0.0f, 1.0f);
    const float sway = elapsed * params.swayRate * m_Effective;
    m_Sway[0] += sway * m_Direction.x;
    m_Sway[1] += sway * m_Direction.y;
    // Phases accumulate rate times step. Multiplying the clock by the current rate instead would
    // make them jump whenever the strength changes. The first kWindPhaseCount curves hold these
    // rates, under the same index as their phase.
    for (int32_t i = 0; i < kWindPhaseCount; ++i)
        m_Phases[i] += elapsed * CurveAt(i, m_Effective);
    WriteOutputs();
}

float LocalWind::CurveAt(int32_t curve, float a) const
{
    const float* samples = params.curves[curve];
    const float at = std::clamp(a, 0.0f, 1.0f) * float(kWindCurveSamples - 1);
    const int32_t i = int32_t(at);
    // The last sample is returned directly, because interpolating there would read past the end.
    // With 11 samples, for example, 0.25 lands at 2.5, halfway between samples 2 and 3.
    if (i >= kWindCurveSamples - 1)
        return samples[kWindCurveSamples - 1];
    const float t = at - float(i);
    return samples[i] + (samples[i + 1] - samples[i]) * t;
}

// ---------------------------------------------------------------- outputs

void LocalWind::WriteOutputs()
{
    const float a = m_Effective;
    const Vector3f anchor = params.anchorBase + Normalized(m_Direction + Vector3f(0, params.anchorLift, 0)) *
                                                    (params.anchorDistance * params.scale);
    // Kept in a member because ResetOutputs still reports it when the wind is off.
    m_AnchorLength = Length(anchor);
    const Vector3f unit = Normalized(anchor);
    Vector4f* o = m_Outputs;
    o[0] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, a);
    o[1] = Vector4f(m_Phases[kWindCurvePhaseGlobal], CurveAt(kWindCurveGlobalDistance, a), params.globalHeight,
                    params.globalHeightExponent);
    o[2] = Vector4f(m_Phases[kWindCurvePhaseBranch1], CurveAt(kWindCurveBranchDistance, a),
                    m_Phases[kWindCurvePhaseBranch2], 0.0f);
    o[3] = Vector4f(m_Phases[kWindCurvePhaseBranchTwitch], CurveAt(kWindCurveBranchTwitch, a), 0.0f, 0.0f);
    o[4] = Vector4f(CurveAt(kWindCurveBranchWhip, a), 0.0f, 0.0f, 0.0f);
    o[5] = Vector4f(unit.x, unit.y, unit.z, m_AnchorLength);
    o[6] = Vector4f(m_Sway[0], m_Sway[1], 0.0f, 0.0f);
    o[7] = Vector4f(CurveAt(kWindCurveTurbulence, a), 0.0f, 0.0f, 0.0f);
    // Both leaf sets read the same amplitude curves; ripple and tumble differ between them by
    // phase alone.
    o[8] =
        Vector4f(m_Phases[kWindCurvePhaseLeaf1Ripple], CurveAt(kWindCurveLeafRipple, a), params.leafRippleScale, 0.0f);
    o[9] = Vector4f(m_Phases[kWindCurvePhaseLeaf1Tumble], CurveAt(kWindCurveLeafTumble, a), 0.0f, 0.0f);
    o[10] = Vector4f(m_Phases[kWindCurvePhaseLeaf1Twitch], CurveAt(kWindCurveLeafTwitch, a), 0.0f, 0.0f);
    o[11] =
        Vector4f(m_Phases[kWindCurvePhaseLeaf2Ripple], CurveAt(kWindCurveLeafRipple, a), params.leafRippleScale, 0.0f);
    o[12] = Vector4f(m_Phases[kWindCurvePhaseLeaf2Tumble], CurveAt(kWindCurveLeafTumble, a), 0.0f, 0.0f);
    // The second leaf set twitches with the first one's phase.
    o[13] = Vector4f(m_Phases[kWindCurvePhaseLeaf1Twitch], CurveAt(kWindCurveLeafTwitch, a), 0.0f, 0.0f);
    o[14] =
        Vector4f(m_Phases[kWindCurvePhaseFrondRipple], CurveAt(kWindCurveFrondRipple, a), 0.0f, params.frondRippleTile);
}

void LocalWind::ResetOutputs()
{
    for (Vector4f& v : m_Outputs)
        v = Vector4f();
    // Not everything rests at zero: the direction stays a unit vector, and the height, exponent,
    // scale and tile slots take 1 in place of their parameters.
    m_Outputs[0] = Vector4f(1, 0, 0, 0);
    m_Outputs[1] = Vector4f(0, 0, 1, 1);
    m_Outputs[5].w = m_AnchorLength; // the anchor keeps its length
    m_Outputs[8].z = 1.0f;
    m_Outputs[11].z = 1.0f;
    m_Outputs[14] = Vector4f(0, 0, 0, 1);
}

namespace
{
FixedSizePool* s_LocalWindPool = nullptr;

void DestroyLocalWindPool(void*)
{
    // The pointer is cleared as the pool is deleted, so a later DeleteLocalWind returns early and
    // a later NewLocalWind builds a new pool.
    if (s_LocalWindPool != nullptr)
        DeleteWithLabel(std::exchange(s_LocalWindPool, nullptr), kMemTerrain);
}

RegisterRuntimeInitializeAndCleanup s_LocalWindPoolRegistration(nullptr, &DestroyLocalWindPool, 0);
} // namespace

LocalWind* NewLocalWind()
{
    // The pool is created with the first wind, so GetLocalWindPool returns null before that.
    if (s_LocalWindPool == nullptr)
        s_LocalWindPool = NewWithLabel(FixedSizePool, kMemTerrain, kMemTerrain, false, "SpeedTreeLocalWind",
                                       sizeof(LocalWind), 16 * 1024, alignof(LocalWind));
    void* block = s_LocalWindPool->Allocate(sizeof(LocalWind));
    // Constructs in the pool's block, and returns null if the pool gave none.
    return block ? new (block) LocalWind() : nullptr;
}

void DeleteLocalWind(LocalWind* wind)
{
    if (wind == nullptr || s_LocalWindPool == nullptr)
        return;
    // Placement new needs an explicit destructor call before the block goes back. The wind must
    // come from NewLocalWind; once the pool is gone the call does nothing.
    wind->~LocalWind();
    s_LocalWindPool->Deallocate(wind);
}

FixedSizePool* GetLocalWindPool()
{
    return s_LocalWindPool;
}

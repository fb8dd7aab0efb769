#pragma once
// How many new particles a system emits: continuously over time, in
// proportion to the distance the emitter travels, and in bursts at fixed
// times of the cycle, each optionally repeated. The module only counts; the
// counting state that must survive between calls lives in the caller's
// EmissionState.
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/modules/ParticleSystemModule.h"

struct EmissionState;

struct ParticleSystemEmissionBurst
{
    float time = 0.0f;
    MinMaxCurve countCurve{kMinMaxCurveConstant, 30.0f};
    uint32_t cycleCount = 1;
    float repeatInterval = 0.01f;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 8;

    EmissionModule() { Reset(); }
    void Reset();
    void CheckConsistency(float duration);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // One simulation step from cycle time t0 to t1 (t1 < t0 when the step
    // wrapped): the rate part goes to rateCount, the result adds the bursts.
    int64_t CountOverTime(EmissionState& state, uint64_t& rateCount, float t0, float t1, float duration) const;
    uint64_t CountOverDistance(EmissionState& state, const Vector3f& emitterVelocity, float t, float dt,
                               float duration) const;
    int32_t CountBursts(EmissionState& state, bool countRepeats, float duration, float t0, float t1) const;
    static int32_t EvaluateBurstCount(EmissionState& state, const MinMaxCurve& curve, float normalizedTime);

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t burstCount = 0;
    ParticleSystemEmissionBurst bursts[kMaxBursts];
};

#pragma once
// A mixer group's faders: "EmbeddedFader" (the group's attenuation at its
// place in the effect chain) and "VUFader" (the group's last unit, which
// applies the attenuation when no embedded fader does, meters the group and
// measures the level that decides whether an idle mixer may suspend).
//
// The main thread writes the target gain and the flags; the mixing thread
// runs the fader and publishes the meters. Both sides only exchange whole
// atomic values, so a reader on any thread sees a block's meters whole or the
// previous block's.
#include "Modules/Audio/Public/AudioPluginEffects.h"

#include <atomic>
#include <cstdint>

enum MixerFaderFlags : uint32_t
{
    kMixerFaderApplyGain = 1, // multiply by the gain
    kMixerFaderMeter = 2,     // run the RMS and peak meters
    kMixerFaderMaySuspend = 4 // measure the level the mixer's suspension reads
};

enum
{
    kMixerMeterChannels = 8
};

struct MixerChannelMeter
{
    float rms; // smoothed mean square
    float rmsHold;
    float peak;
    float peakHold;
    int32_t rmsHoldCount;
    int32_t peakHoldCount;
};

// What a group's meter shows: the largest over its channels at the end of
// the last block, as amplitudes (the RMS values are square roots of the
// smoothed mean squares).
struct MixerMeterReading
{
    float rms;
    float rmsHold;
    float peak;
    float peakHold;
};

struct MixerFaderState
{
    std::atomic<float> targetGain;
    float currentGain;
    float rmsCoefficient;        // smoothing of the squared samples
    float peakDecay;             // per sample
    float holdDecay;             // per sample, once a held value's hold time ran out
    std::atomic<float> rmsLevel; // the last block's largest squared sample (a power)
    int32_t holdSamples;
    std::atomic<uint32_t> flags;
    std::atomic<int32_t> suspendCountdown; // samples; -1 while suspended
    MixerChannelMeter channels[kMixerMeterChannels];
    std::atomic<float> published[4]; // rms, rms hold, peak, peak hold
};

// Meter coefficients for a sample rate: RMS smoothing 1 - 0.01^(1/(0.3 r)),
// peak decay 0.1^(1/(1.7 r)), held-value decay 10^(-0.5/r), hold 2 r samples.
void InitializeMixerMeter(MixerFaderState& state, int sampleRate);
MixerMeterReading ReadMixerMeter(const MixerFaderState& state);

// One block through a fader (both definitions run this on their state).
void ProcessMixerFader(MixerFaderState& state, const float* in, float* out, uint32_t frames, int32_t channels);

// The built-in definitions; an instance takes its MixerFaderState as effect data.
const AudioPluginEffectDefinition& GetMixerEmbeddedFaderDefinition();
const AudioPluginEffectDefinition& GetMixerVUFaderDefinition();

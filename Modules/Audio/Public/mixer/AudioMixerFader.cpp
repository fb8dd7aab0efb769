/*
 * Runs one block of a mixer group's audio through gain, metering and level measurement, each
 * switched by a flag in the state. Gain comes first, so the meters and the suspend level see the
 * faded output. Detector and hold values stay in the state from block to block, and the results
 * are published through atomics for ReadMixerMeter. InitializeMixerMeter has to fill in the
 * coefficients before metering starts. The two definitions share one callback, so it is the flags
 * that set their behaviour apart.
 */
#include "Modules/Audio/Public/mixer/AudioMixerFader.h"

#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// At 48000 Hz the mean square closes about 99% of a step in 0.3 s, peaks fall to a tenth in 1.7 s,
// and held values wait 96000 samples (2 s), then fall by 10 dB a second. A rate of zero or less is
// taken as 48000.
void InitializeMixerMeter(MixerFaderState& state, int sampleRate)
{
    const double r = double(sampleRate > 0 ? sampleRate : 48000);
    state.rmsCoefficient = MixerSmoothingCoefficient(0.99f, float(0.3 * r));
    state.peakDecay = float(std::pow(0.1, 1.0 / (1.7 * r)));
    state.holdDecay = float(std::pow(10.0, -0.5 / r));
    state.holdSamples = int32_t(2.0 * r);
}

MixerMeterReading ReadMixerMeter(const MixerFaderState& state)
{
    return {state.published[0].load(std::memory_order_relaxed), state.published[1].load(std::memory_order_relaxed),
            state.published[2].load(std::memory_order_relaxed), state.published[3].load(std::memory_order_relaxed)};
}

namespace
{
// A held value follows its detector upward at once, stays for the hold time,
// then decays until the detector reaches it again.
void Hold(float value, float& held, int32_t& count, int32_t holdSamples, float decay)
{
    // Equality restarts the hold time too, so a steady level never starts to decay.
    if (value >= held)
    {
        held = value;
        count = holdSamples;
    }
    else if (count > 0)
        --count;
    else
        held *= decay;
}
} // namespace

void ProcessMixerFader(MixerFaderState& state, const float* in, float* out, uint32_t frames, int32_t channels)
{
    const size_t c = size_t(std::max(0, channels));
    const size_t n = size_t(frames) * c;
    const uint32_t flags = state.flags.load(std::memory_order_relaxed);
    const float target = state.targetGain.load(std::memory_order_relaxed);
    if ((flags & kMixerFaderApplyGain) && std::fabs(target - 1.0f) >= 0.001f && frames > 0)
    {
        // The gain moves from where the last block left it to the target over this block.
        const float from = state.currentGain;
        // Going from 1 to 0.5 over 4 frames gives 0.875, 0.75, 0.625, 0.5. The last frame takes
        // the target itself, so rounding does not carry into the next block.
        const float step = (target - from) / float(frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float g = i + 1 == frames ? target : from + step * float(i + 1);
            for (size_t ch = 0; ch < c; ++ch)
                out[i * c + ch] = in[i * c + ch] * g;
        }
    }
    else if (out != in)
        std::memmove(out, in, n * sizeof(float));
    // With gain off, 1 is remembered, so switching it on later starts from unity.
    state.currentGain = (flags & kMixerFaderApplyGain) ? target : 1.0f;

    if (flags & kMixerFaderMeter)
    {
        // Channels past the eighth pass through unmetered.
        const size_t metered = std::min<size_t>(c, kMixerMeterChannels);
        float rms = 0, rmsHold = 0, peak = 0, peakHold = 0;
        for (size_t ch = 0; ch < metered; ++ch)
        {
            MixerChannelMeter& m = state.channels[ch];
            for (uint32_t i = 0; i < frames; ++i)
            {
                const float x = out[i * c + ch];
                m.rms += state.rmsCoefficient * (x * x - m.rms);
                m.peak = std::max(std::fabs(x), m.peak * state.peakDecay);
                Hold(m.rms, m.rmsHold, m.rmsHoldCount, state.holdSamples, state.holdDecay);
                Hold(m.peak, m.peakHold, m.peakHoldCount, state.holdSamples, state.holdDecay);
            }
            rms = std::max(rms, m.rms);
            rmsHold = std::max(rmsHold, m.rmsHold);
            peak = std::max(peak, m.peak);
            peakHold = std::max(peakHold, m.peakHold);
        }
        // The running values stay mean squares; only the published copy is an amplitude, so 0.25
        // shows as 0.5.
        state.published[0].store(std::sqrt(rms), std::memory_order_relaxed);
        state.published[1].store(std::sqrt(rmsHold), std::memory_order_relaxed);
        state.published[2].store(peak, std::memory_order_relaxed);
        state.published[3].store(peakHold, std::memory_order_relaxed);
    }

    if (flags & kMixerFaderMaySuspend)
    {
        // Covers every channel, including those past the metered ones.
        float largest = 0.0f;
        for (size_t i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(out[i]));
        // Compared with a power threshold, so it is kept squared.
        state.rmsLevel.store(largest * largest, std::memory_order_relaxed);
        // Counts down by frames and stops at 0, since -1 marks a suspended mixer: 1000 left with a
        // block of 1024 becomes 0. Zero and negative values are left alone.
        const int32_t countdown = state.suspendCountdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            state.suspendCountdown.store(std::max<int32_t>(0, countdown - int32_t(frames)), std::memory_order_relaxed);
    }
}

namespace
{
int32_t FaderProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    if (auto* fader = static_cast<MixerFaderState*>(state->effectData))
        ProcessMixerFader(*fader, in, out, length, inChannels);
    else
        std::memcpy(out, in, size_t(length) * size_t(std::max(0, inChannels)) * sizeof(float));
    return 0;
}

AudioPluginEffectDefinition FaderDefinition(const char* name)
{
    AudioPluginEffectDefinition d{};
    d.structSize = 136;
    d.paramStructSize = 64;
    // The struct is zeroed and one byte is held back, so a long name is cut but still terminated.
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = &FaderProcess;
    return d;
}
} // namespace

const AudioPluginEffectDefinition& GetMixerEmbeddedFaderDefinition()
{
    static const AudioPluginEffectDefinition s_Definition = FaderDefinition("EmbeddedFader");
    return s_Definition;
}

const AudioPluginEffectDefinition& GetMixerVUFaderDefinition()
{
    static const AudioPluginEffectDefinition s_Definition = FaderDefinition("VUFader");
    return s_Definition;
}

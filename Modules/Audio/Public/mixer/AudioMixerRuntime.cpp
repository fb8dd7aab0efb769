/*
 * Supplies the mixer's decibel and smoothing arithmetic, the curves that blend parameter values,
 * and three built-in effects. Send adds its input, scaled by a ramped level, into a side-chain
 * buffer and passes the input on; Receive adds such a buffer to its own signal. Duck Volume
 * follows the level of a mix of its input and side chain and turns it into a gain for the input.
 * Each effect is a set of callbacks built on first request; the ducker allocates its own state in
 * create and frees it in release, while a send takes its level data from outside.
 */
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float MixerDecibelsToGain(float decibels)
{
    // Written as a negation so that NaN also gives silence. Below, 3.322996 is close to log2(10),
    // which makes the exponent the log2 of the gain: -6 dB gives -0.997 and a gain of about 0.501.
    if (!(decibels > -80.0f))
        return 0.0f;
    float exponent = std::max(-127.0f, decibels * 0.05f * 3.322996f);
    const float whole = std::floor(exponent);
    const float f = exponent - whole;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
}

namespace
{
// 2^y: the exponent clamped at -127, the fraction's power by a quadratic.
float FastPow2(float y)
{
    y = std::max(-127.0f, y);
    const float whole = std::floor(y);
    const float f = y - whole;
    // The quadratic gives 1 at f = 0 and 2 at f = 1, so the curve has no jump where the whole part
    // changes.
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
}

// log2 x for x > 0: the binary exponent plus a cubic in the mantissa's fraction.
float FastLog2(float x)
{
    int exponent = 0;
    // frexp answers a mantissa in [0.5, 1); doubling it is why 1 is taken off the exponent below.
    // For 8 it gives 0.5 and 4, so the result is 3.
    const float mantissa = 2.0f * std::frexp(x, &exponent); // in [1, 2)
    const float d = mantissa - 1.0f;
    return float(exponent - 1) + 1.4379071f * d + d * d * (0.19438113f * d - 0.6322882f);
}
} // namespace

// The per-step factor that closes the share a of a gap in b steps, 1 - (1 - a)^(1/b), by the fast
// approximations: a = 0.99 and b = 14400 give about 0.0003. A step count of zero or less gives 1,
// which follows the input at once.
float MixerSmoothingCoefficient(float a, float b)
{
    const float rest = 1.0f - a;
    if (!(b > 0.0f) || !(rest > 0.0f))
        return 1.0f;
    return 1.0f - FastPow2(FastLog2(rest) / b);
}

// From 0 to 10 at t = 0.25, types 0 to 5 give 2.5, 1.5625, 0.625, 5, 10 and 0. Equal ends return
// before the type is looked at; otherwise an unknown type gives 0. Only type 1 uses the clamped t.
float MixerBlendValue(int32_t transitionType, float start, float target, float t)
{
    if (start == target)
        return target;
    const float u = std::clamp(t, 0.0f, 1.0f);
    switch (transitionType)
    {
    case 0:
        return start + t * (target - start);
    case 1:
        return start + (3.0f * u * u - 2.0f * u * u * u) * (target - start);
    case 2:
        return start + t * t * (target - start);
    case 3:
        return start + std::sqrt(std::max(0.0f, t)) * (target - start);
    case 4:
        return t > 1e-9f ? target : start;
    case 5:
        return t >= 1.0f ? target : start;
    default:
        return 0.0f;
    }
}

namespace
{
int32_t SendProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                    int32_t outChannels)
{
    const size_t channels = size_t(std::max(0, inChannels));
    std::memcpy(out, in, size_t(length) * channels * sizeof(float));
    auto* level = static_cast<MixerSendLevel*>(state->effectData);
    float* buffer = state->sideChainBuffer;
    if (!level || !buffer || length == 0)
        return 0;
    // The level moves from where the last block ended to its new value over
    // this block, so a change never steps.
    const float from = level->previousLevel.load(std::memory_order_relaxed);
    const float to = level->level.load(std::memory_order_relaxed);
    const float step = (to - from) / float(length);
    for (uint32_t i = 0; i < length; ++i)
    {
        const float g = from + step * float(i + 1);
        // Added, not assigned, so several sends can feed one buffer.
        for (size_t c = 0; c < channels; ++c)
            buffer[i * channels + c] += g * in[i * channels + c];
    }
    level->previousLevel.store(to, std::memory_order_relaxed);
    return 0;
}

int32_t ReceiveProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                       int32_t outChannels)
{
    const size_t count = size_t(length) * size_t(std::max(0, inChannels));
    const float* buffer = state->sideChainBuffer;
    // Without a buffer the input passes through. The layout is the one SendProcess writes,
    // interleaved by frame.
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (buffer ? buffer[i] : 0.0f);
    return 0;
}

// ---- "Duck Volume"

enum DuckParameter
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttack,
    kDuckRelease,
    kDuckMakeUp,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount
};

// Indexed by DuckParameter, so the rows have to keep the enum's order.
AudioPluginParameterDefinition s_DuckParameters[kDuckParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, {}},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, {}},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, {}},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, {}},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, {}},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, {}},
    {"Sidechain Mix",
     "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain "
     "signal.",
     0.0f,
     1.0f,
     1.0f,
     {}},
};

// The envelope is a smoothed power, the gain a linear amplitude factor that moves by gainStep each
// frame, and the countdown the frames left until that step is worked out again.
struct DuckState
{
    float values[kDuckParameterCount];
    float envelope;
    float gain;
    float gainStep;
    int32_t countdown;
};

DuckState* DuckOf(AudioPluginEffectState* state)
{
    return static_cast<DuckState*>(state->effectData);
}

int32_t DuckCreate(AudioPluginEffectState* state)
{
    auto* duck = static_cast<DuckState*>(AllocateWithLabel(sizeof(DuckState), 16, kMemAudio, 0, __FILE__, __LINE__));
    // With countdown at 0 the first processed frame works out a gain step at once, and the gain
    // rises from 0.
    std::memset(static_cast<void*>(duck), 0, sizeof(DuckState));
    // A new ducker starts from the parameters' defaults until they are set.
    for (int i = 0; i < kDuckParameterCount; ++i)
        duck->values[i] = s_DuckParameters[i].defaultValue;
    state->effectData = duck;
    return 0;
}

int32_t DuckRelease(AudioPluginEffectState* state)
{
    if (DuckState* duck = DuckOf(state))
        FreeWithLabel(duck, kMemAudio);
    state->effectData = nullptr;
    return 0;
}

int32_t DuckSetFloat(AudioPluginEffectState* state, int32_t index, float value)
{
    if (DuckState* duck = DuckOf(state); duck && index >= 0 && index < kDuckParameterCount)
        duck->values[index] = value;
    return 0;
}

int32_t DuckGetFloat(AudioPluginEffectState* state, int32_t index, float* value, char*)
{
    DuckState* duck = DuckOf(state);
    if (duck && value && index >= 0 && index < kDuckParameterCount)
        *value = duck->values[index];
    return 0;
}

int32_t DuckMetering(AudioPluginEffectState* state, const char*, float* buffer, int32_t count)
{
    DuckState* duck = DuckOf(state);
    if (!duck || !buffer || count < 2)
        return 0;
    // The envelope is a power and the gain an amplitude, hence the factors 10 and 20.
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->gain);
    return 0;
}

float DetectorCoefficient(int32_t channels, float time, int32_t rate)
{
    // A time of 0 gives a coefficient of 1, so the envelope jumps to the new level.
    const float product = float(channels) * time * float(rate);
    return MixerSmoothingCoefficient(0.99f, product);
}

float DuckTargetGain(const DuckState& d)
{
    const float e = d.envelope * std::pow(10.0f, -d.values[kDuckThreshold] / 10.0f);
    const float knee = d.values[kDuckKnee];
    const float makeUp = std::pow(10.0f, d.values[kDuckMakeUp] / 20.0f);
    const float p = (1.0f / d.values[kDuckRatio] - 1.0f) * 0.5f;
    if (e < std::pow(10.0f, -knee / 10.0f))
        return makeUp;
    // Within the knee, v runs from 0 to twice the knee and the reduction grows with its square,
    // meeting the neighbouring branches at both ends. At the threshold itself, knee 10 and ratio 2
    // give about -1.25 dB. A knee of 0 skips this branch, which divides by it.
    if (knee > 0.0f && e < std::pow(10.0f, knee / 10.0f))
    {
        const float v = 10.0f * std::log10(e) + knee;
        return makeUp * std::pow(10.0f, v * (p * 0.025f / knee) * v);
    }
    return makeUp * std::pow(e, p);
}

int32_t DuckProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                    int32_t outChannels)
{
    DuckState* duck = DuckOf(state);
    const size_t channels = size_t(std::max(0, inChannels));
    if (!duck)
    {
        std::memcpy(out, in, size_t(length) * channels * sizeof(float));
        return 0;
    }
    const float attack = DetectorCoefficient(inChannels, duck->values[kDuckAttack], state->sampleRate);
    const float release = DetectorCoefficient(inChannels, duck->values[kDuckRelease], state->sampleRate);
    const float mix = duck->values[kDuckSidechainMix];
    const float* side = state->sideChainBuffer;
    for (uint32_t i = 0; i < length; ++i)
    {
        // A floor above zero, so in silence the envelope settles towards a positive value and its
        // logarithm stays finite.
        float level = 1e-11f;
        for (size_t c = 0; c < channels; ++c)
        {
            const float x = in[i * channels + c];
            const float s = side ? side[i * channels + c] : 0.0f;
            const float d = x + (s - x) * mix;
            // The loudest channel decides, and all channels get one gain, which keeps their
            // balance.
            level = std::max(level, d * d);
        }
        duck->envelope += (level > duck->envelope ? attack : release) * (level - duck->envelope);
        if (--duck->countdown <= 0)
        {
            // The target is worked out once in 8 frames and the step is an eighth of the distance:
            // from 1 to 0.6 it is -0.05 a frame, reaching the target as the next one is due.
            duck->countdown = 8;
            duck->gainStep = (DuckTargetGain(*duck) - duck->gain) * 0.125f;
        }
        duck->gain += duck->gainStep;
        for (size_t c = 0; c < channels; ++c)
            out[i * channels + c] = in[i * channels + c] * duck->gain;
    }
    return 0;
}

AudioPluginEffectDefinition MakeDefinition(const char* name, uint64_t flags, AudioPluginProcessCallback process)
{
    AudioPluginEffectDefinition d{};
    d.structSize = 136;
    d.paramStructSize = 64;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = process;
    return d;
}
} // namespace

const AudioPluginEffectDefinition& GetMixerSendDefinition()
{
    // A send writes the buffer it shares with its receive; the receive (a
    // side-chain effect) clears it after reading.
    static const AudioPluginEffectDefinition s_Send = MakeDefinition("Send", 0, &SendProcess);
    return s_Send;
}

const AudioPluginEffectDefinition& GetMixerDuckVolumeDefinition()
{
    // A local static is built once, on the first call, even when several threads arrive together,
    // and the returned reference stays valid until the program exits.
    static const AudioPluginEffectDefinition s_Duck = []
    {
        AudioPluginEffectDefinition d = MakeDefinition("Duck Volume", kAudioPluginSideChain, &DuckProcess);
        d.create = &DuckCreate;
        d.release = &DuckRelease;
        d.setFloatParameter = &DuckSetFloat;
        d.getFloatParameter = &DuckGetFloat;
        d.getFloatBuffer = &DuckMetering;
        d.parameterCount = kDuckParameterCount;
        d.parameters = s_DuckParameters;
        return d;
    }();
    return s_Duck;
}

const AudioPluginEffectDefinition& GetMixerReceiveDefinition()
{
    static const AudioPluginEffectDefinition s_Receive =
        MakeDefinition("Receive", kAudioPluginSideChain, &ReceiveProcess);
    return s_Receive;
}

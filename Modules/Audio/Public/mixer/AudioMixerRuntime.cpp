#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float MixerDecibelsToGain(float decibels)
{
    if (!(decibels > -80.0f))
        return 0.0f;
    float exponent = std::max(-127.0f, decibels * 0.05f * 3.322996f);
    const float whole = std::floor(exponent);
    const float f = exponent - whole;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
}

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
    const float from = level->previousLevel;
    const float step = (level->level - from) / float(length);
    for (uint32_t i = 0; i < length; ++i)
    {
        const float g = from + step * float(i + 1);
        for (size_t c = 0; c < channels; ++c)
            buffer[i * channels + c] += g * in[i * channels + c];
    }
    level->previousLevel = level->level;
    return 0;
}

int32_t ReceiveProcess(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                       int32_t outChannels)
{
    const size_t count = size_t(length) * size_t(std::max(0, inChannels));
    const float* buffer = state->sideChainBuffer;
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (buffer ? buffer[i] : 0.0f);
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

const AudioPluginEffectDefinition& GetMixerReceiveDefinition()
{
    static const AudioPluginEffectDefinition s_Receive =
        MakeDefinition("Receive", kAudioPluginSideChain, &ReceiveProcess);
    return s_Receive;
}

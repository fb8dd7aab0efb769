#pragma once
// Pieces of the audio mixer's run time: the decibel curve every volume and
// mix level goes through, the snapshot transition curves, and the built-in
// "Send" and "Receive" effects that move audio between groups through shared
// send buffers (delivered as plug-in effect definitions).
#include "Modules/Audio/Public/AudioPluginEffects.h"

#include <atomic>
#include <cstdint>

// 0 at -80 dB or below, else 10^(dB/20) by a fast base-2 power.
float MixerDecibelsToGain(float decibels);
// The one-pole smoothing coefficient 1 - (1 - a)^(1/b) in fast base-2
// arithmetic (the meters and the ducking detector); 1 when b is 0 or less.
float MixerSmoothingCoefficient(float a, float b);

// The value a parameter takes between its start value and a snapshot's value
// at transition progress t, by the snapshot's transition type.
float MixerBlendValue(int32_t transitionType, float start, float target, float t);

// What a send effect instance reads: its level (set on the main thread) and
// the level it ended its last block with (the mixing thread's).
struct MixerSendLevel
{
    std::atomic<float> level;
    std::atomic<float> previousLevel;
};

// The built-in definitions. A "Send" instance takes its MixerSendLevel as
// effect data and the target's send buffer as side-chain buffer; a "Receive"
// instance takes its own send buffer as side-chain buffer.
const AudioPluginEffectDefinition& GetMixerSendDefinition();
// The side-chain compressor: its output ducks while the side chain (mixed
// with its own input by "Sidechain Mix") is loud.
const AudioPluginEffectDefinition& GetMixerDuckVolumeDefinition();
const AudioPluginEffectDefinition& GetMixerReceiveDefinition();

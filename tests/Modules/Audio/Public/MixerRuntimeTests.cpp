// The mixer run time's decibel curve, snapshot transitions, and the built-in
// send and receive effects carrying audio between two groups.
#include "Modules/Audio/Public/mixer/AudioMixerFader.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace audiotest;

TEST(MixerRuntime, DecibelsBecomeGainsOnTheFastCurve)
{
    // 2^x with x = dB * 0.05 * 3.322996, the fraction f of x by 1 + 0.6822701 f + 0.31772992 f^2.
    const struct
    {
        float decibels, gain;
    } cases[] = {
        {0.0f, 1.0f},          {-80.0f, 0.0f}, {-100.0f, 0.0f},
        {20.0f, 10.028145f},   // x = 3.322996: 8 * (1 + 0.6822701 * 0.322996 + 0.31772992 * 0.322996^2)
        {-20.0f, 0.1004704f},  // x = -3.322996 = -4 + 0.677004: (1 + 0.461899 + 0.145627) / 16
        {6.0206f, 2.0004387f}, // the curve is a little above the exact 2 here
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MixerDecibelsToGain(c.decibels), c.gain, 2e-5f) << c.decibels;
}

// 1 - (1 - a)^(1/b) through the fast base-2 logarithm (exponent plus
// 1.4379071 d + d^2 (0.19438113 d - 0.6322882) of the mantissa's fraction d)
// and the fast power above; the meters and the ducker use it.
TEST(MixerRuntime, SmoothingCoefficientsUseTheFastLogarithmAndPower)
{
    const struct
    {
        float a, b, coefficient;
    } cases[] = {
        // log2 0.01 = -7 + 0.35731 (d = 0.28); / 14400, then 2^-1 x 1.9993922: the meter at 48000 Hz
        {0.99f, 14400.0f, 0.000303889f},
        // log2 0.5 = -1 exactly; 2^-0.5 = 2^-1 x (1 + 0.34113505 + 0.07943248)
        {0.5f, 2.0f, 0.2897162f},
        // log2 0.1 = -4 + 0.6780376 (d = 0.6); the curve misses the exact 0.9
        {0.9f, 1.0f, 0.8995225f},
        {0.99f, 0.0f, 1.0f},
        {0.99f, -3.0f, 1.0f},
    };
    // A few float steps of 1 (6e-8 each) apart at most; the exact forms differ by far more
    // (3.1975e-4, 0.2928932 and 0.9).
    for (const auto& c : cases)
        EXPECT_NEAR(MixerSmoothingCoefficient(c.a, c.b), c.coefficient, 3e-7f) << c.a << " " << c.b;

    MixerFaderState meter{};
    InitializeMixerMeter(meter, 48000);
    EXPECT_NEAR(meter.rmsCoefficient, 0.000303889f, 3e-7f);
}

TEST(MixerRuntime, SnapshotTransitionsFollowTheirCurves)
{
    const struct
    {
        int32_t type;
        float start, target, t, expect;
    } cases[] = {
        {0, 2, 6, 0.5f, 4.0f},   {1, 2, 6, 0.5f, 4.0f},   {1, 2, 6, 0.25f, 2.625f}, // 3/16 - 2/64 = 0.15625
        {2, 2, 6, 0.5f, 3.0f},   {3, 2, 6, 0.25f, 4.0f},  {4, 2, 6, 0.0f, 2.0f},
        {4, 2, 6, 0.001f, 6.0f}, {5, 2, 6, 0.999f, 2.0f}, {5, 2, 6, 1.0f, 6.0f},
        {1, 2, 6, 1.5f, 6.0f},   {9, 2, 6, 0.5f, 0.0f},   {9, 3, 3, 0.5f, 3.0f}, // equal ends give the end
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MixerBlendValue(c.type, c.start, c.target, c.t), c.expect) << c.type << " " << c.t;
}

TEST(MixerRuntime, ASendFeedsItsReceiveThroughTheSharedBuffer)
{
    // One block of 4 stereo frames through a send whose level moves from 0.5
    // to 1, then through the receive that shares its buffer.
    const uint32_t frames = 4;
    const int channels = 2;
    std::vector<float> buffer(frames * channels, 0.0f);
    MixerSendLevel level{1.0f, 0.5f};
    AudioPluginEffectState sendState{};
    sendState.effectData = &level;
    sendState.sideChainBuffer = buffer.data();
    std::vector<float> in = {0.4f, -0.4f, 0.4f, -0.4f, 0.4f, -0.4f, 0.4f, -0.4f};
    std::vector<float> out(in.size());
    ASSERT_EQ(GetMixerSendDefinition().process(&sendState, in.data(), out.data(), frames, channels, channels), 0);
    EXPECT_EQ(out, in); // the send's own output is its input
    // Levels 0.625, 0.75, 0.875, 1 over the four frames.
    const float levels[] = {0.625f, 0.75f, 0.875f, 1.0f};
    for (uint32_t i = 0; i < frames; ++i)
    {
        EXPECT_FLOAT_EQ(buffer[i * 2], 0.4f * levels[i]) << i;
        EXPECT_FLOAT_EQ(buffer[i * 2 + 1], -0.4f * levels[i]) << i;
    }
    EXPECT_EQ(level.previousLevel, 1.0f);

    AudioPluginEffectState receiveState{};
    receiveState.sideChainBuffer = buffer.data();
    std::vector<float> quiet(in.size(), 0.1f), mixed(in.size());
    ASSERT_EQ(
        GetMixerReceiveDefinition().process(&receiveState, quiet.data(), mixed.data(), frames, channels, channels), 0);
    for (uint32_t i = 0; i < frames; ++i)
        EXPECT_FLOAT_EQ(mixed[i * 2], 0.1f + 0.4f * levels[i]) << i;
    EXPECT_EQ(GetMixerReceiveDefinition().flags & kAudioPluginSideChain, kAudioPluginSideChain);
}

TEST(MixerRuntime, BuiltInEffectsBecomeKitEffects)
{
    AudioManager* m = StartManager("mixer-builtins.wav");
    std::vector<float> buffer(8192, 0.0f);
    MixerSendLevel level{0.0f, 0.0f};
    for (const AudioPluginEffectDefinition* d : {&GetMixerSendDefinition(), &GetMixerReceiveDefinition()})
    {
        AudioPluginEffectRef* ref = NewPluginEffectRef(*d);
        AudioKit::DSP* dsp = InstantiatePluginEffect(*ref, m->GetFMODSystem(), &level, buffer.data(), nullptr);
        ASSERT_NE(dsp, nullptr) << d->name;
        char name[32] = {};
        ASSERT_EQ(dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr), AudioKit::kOK);
        EXPECT_STREQ(name, d->name);
        EXPECT_EQ(GetEffectReferenceCount(*ref), 2);
        ReleasePluginEffectRef(ref);
        EXPECT_EQ(dsp->release(), AudioKit::kOK);
    }
    StopManager();
}

TEST(MixerRuntime, TheDuckerFollowsItsSideChain)
{
    // Attack 0 makes the detector take the side chain's level at once: a
    // side chain of 1.0 gives an envelope of 1. With ratio 2 the exponent p is
    // (1/2 - 1)/2 = -0.25; the gain then moves to its target in eight steps.
    const struct
    {
        float threshold, knee, makeUp, target;
    } cases[] = {
        {-10.0f, 0.0f, 0.0f, 0.5623413f}, // e = 10, above the knee: 10^-0.25
        {0.0f, 10.0f, 0.0f, 0.8659643f},  // e = 1, inside the knee: v = 10, 10^(10 * (-0.25 * 0.025 / 10) * 10)
        {0.0f, 0.0f, 6.0f, 1.9952623f},   // e = 1 is not below a knee start of 1: 1^p times 10^(6/20)
    };
    for (const auto& c : cases)
    {
        const AudioPluginEffectDefinition& duck = GetMixerDuckVolumeDefinition();
        AudioPluginEffectState state{};
        state.sampleRate = 48000;
        std::vector<float> side(16, 1.0f), in(16, 0.5f), out(16);
        state.sideChainBuffer = side.data();
        ASSERT_EQ(duck.create(&state), 0);
        duck.setFloatParameter(&state, 0, c.threshold);
        duck.setFloatParameter(&state, 2, 0.0f); // attack
        duck.setFloatParameter(&state, 5, c.knee);
        duck.setFloatParameter(&state, 4, c.makeUp);
        duck.setFloatParameter(&state, 9, 123.0f); // not a parameter: ignored
        ASSERT_EQ(duck.process(&state, in.data(), out.data(), 16, 1, 1), 0);
        const float target = c.target;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(out[size_t(i)], 0.5f * target * float(i + 1) / 8.0f, 1e-5f) << i;
        for (int i = 8; i < 16; ++i)
            EXPECT_NEAR(out[size_t(i)], 0.5f * target, 1e-5f) << i;
        float meters[2] = {};
        duck.getFloatBuffer(&state, "Metering", meters, 2);
        EXPECT_NEAR(meters[0], 0.0f, 1e-4f);
        EXPECT_NEAR(meters[1], 20.0f * std::log10(target), 1e-4f);
        duck.release(&state);
    }
    EXPECT_STREQ(GetMixerDuckVolumeDefinition().parameters[6].name, "Sidechain Mix");
    EXPECT_EQ(GetMixerDuckVolumeDefinition().parameters[1].defaultValue, 2.0f);
}

// A mixer's groups heard through the kit: fader gains and pitches on exact
// samples, solo and mute by path, snapshot transitions and exposed
// parameters, meters, suspension, release, and constant data that is refused.
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "tests/Modules/Audio/Public/mixer/MixerTestData.h"
#include "tests/support/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kittest;
using namespace mixertest;

namespace
{
constexpr unsigned kBlock = 256; // the test kit's DSP block

struct MixerKit
{
    ClockedSystem kit;
    MixerConstantData constant;
    AudioMixerRuntime* state = nullptr;
    AudioKit::ChannelGroup* master = nullptr;

    explicit MixerKit(const char* wav) : kit(wav) { kit.system->getMasterChannelGroup(&master); }
    ~MixerKit() { Release(); }

    bool Build(uint32_t flags = 0)
    {
        state = CreateMixerRuntime(constant, kit.system, kMemAudio, 0, flags);
        if (state)
            AttachToMixerRoot(*state, master);
        return state != nullptr;
    }
    AudioKit::ChannelGroup* Group(int32_t g) const
    {
        return GetGroupChannelGroup(constant, *state, constant.groups[size_t(g)].id);
    }
    // Plays interleaved stereo samples into a group (looping when asked).
    AudioKit::Channel* Play(const std::vector<float>& stereo, int32_t group, bool loop = false)
    {
        const uint32_t mode = AudioKit::kModeCreateSample | AudioKit::kMode2D |
                              (loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
        AudioKit::Sound* sound = MemorySound(kit.system, FloatWav(stereo, 2, 48000), mode);
        AudioKit::Channel* channel = nullptr;
        EXPECT_EQ(kit.system->playSound(AudioKit::kChannelFree, sound, true, &channel), AudioKit::kOK);
        channel->setChannelGroup(Group(group));
        channel->setPaused(false);
        return channel;
    }
    void Release()
    {
        if (state)
            ReleaseMixerRuntime(state, constant, kit.system);
        state = nullptr;
    }
    std::vector<int16_t> Finish()
    {
        Release();
        return kit.Finish();
    }
};

std::vector<float> Constant(float value, int frames)
{
    return std::vector<float>(size_t(frames) * 2, value);
}
} // namespace

TEST(MixerGroups, FaderGainAndPitchShapeExactSamples)
{
    // Gains on the curve: 2^-1 exactly at the half-gain point; -20 dB is
    // 2^-4 x (1 + 0.6822701 f + 0.31772992 f^2) with f = 0.677004.
    // With an "EmbeddedFader" in the chain the gain moves there and is applied once.
    const struct
    {
        float volume, pitch, gain;
        int step;
        bool embedded;
    } cases[] = {{kHalfGainDB, 1.0f, 0.5f, 1, false},
                 {-20.0f, 1.0f, 0.10047038f, 1, false},
                 {0.0f, 2.0f, 1.0f, 2, false},
                 {kHalfGainDB, 1.0f, 0.5f, 1, true}};
    const std::vector<float> sine = Sine(4096, 2, 1000.0, 48000, 0.5f);
    for (const auto& c : cases)
    {
        MixerKit m("mixer-gain.wav");
        AddGroups(m.constant, {{"Master", -1}, {"Music", 0}});
        AddSnapshot(m.constant, {0.0f, c.volume});
        m.constant.snapshotValues[3] = c.pitch;
        if (c.embedded)
            AddEffect(m.constant, kMixerEffectEmbeddedFader, 1);
        ASSERT_TRUE(m.Build());
        EXPECT_EQ((m.state->faderB[1].flags.load() & kMixerFaderApplyGain) != 0, !c.embedded);
        m.Play(sine, 1);
        m.kit.MixTo(kBlock * 5);
        const std::vector<int16_t> out = m.Finish();
        ASSERT_GE(out.size(), size_t(kBlock) * 10);
        // The fader ramps from silence over the first block, then holds its gain.
        for (size_t i = kBlock; i < kBlock * 5; i += 7)
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(out[i * 2 + ch], To16(sine[i * size_t(c.step) * 2 + ch] * c.gain), 1)
                    << c.volume << " " << c.pitch << " " << c.embedded << " frame " << i;
    }
}

TEST(MixerGroups, SoloAndMuteSilenceByPath)
{
    // Master, A and B under it, A1 under A; each plays its own level, so the
    // sum tells which were heard.
    const float levels[4] = {0.01f, 0.02f, 0.04f, 0.08f};
    const struct
    {
        const char* what;
        uint8_t solo[4], mute[4];
        bool heard[4];
    } cases[] = {
        {"nothing set", {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"mute A", {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 0}},
        {"mute master", {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {"solo A", {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}},
        {"solo A1 ignores mute A", {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}},
        {"solo B and A1", {0, 0, 1, 1}, {0, 0, 1, 0}, {0, 0, 1, 1}},
        {"solo master", {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        MixerKit m("mixer-mute.wav");
        AddGroups(m.constant, {{"Master", -1}, {"A", 0}, {"B", 0}, {"A1", 1}});
        AddSnapshot(m.constant, {0, 0, 0, 0});
        ASSERT_TRUE(m.Build());
        uint8_t muted[4] = {};
        ComputeMixerGroupMuting(m.constant, c.solo, c.mute, muted);
        float expected = 0.0f;
        for (int32_t g = 0; g < 4; ++g)
        {
            EXPECT_EQ(muted[g] == 0, c.heard[g]) << c.what << " group " << g;
            SetGroupMuted(m.constant, *m.state, g, muted[g] != 0);
            m.Play(Constant(levels[g], 2048), g);
            expected += c.heard[g] ? levels[g] : 0.0f;
        }
        m.kit.MixTo(kBlock * 2);
        const std::vector<int16_t> out = m.Finish();
        ASSERT_GE(out.size(), size_t(kBlock) * 4);
        for (size_t i = 0; i < kBlock * 2; i += 31)
            EXPECT_NEAR(out[i * 2], To16(expected), 1) << c.what << " frame " << i;
    }
}

TEST(MixerGroups, SnapshotTransitionReachesItsTargetAtTheStatedTime)
{
    MixerKit m("mixer-snapshot.wav");
    AddGroups(m.constant, {{"Master", -1}, {"Music", 0}});
    const int32_t stepped = AddParameter(m.constant); // follows a type-5 override: jumps at the end
    AddSnapshot(m.constant, {0.0f, 0.0f}, 0, {3.0f});
    AddSnapshot(m.constant, {0.0f, -20.0f}, 0, {7.0f});
    m.constant.overrides.push_back({stepped, 5});
    m.constant.snapshots[1].firstOverride = 0;
    m.constant.snapshots[1].overrideCount = 1;
    m.constant.exposedParameters.push_back(0); // the master volume
    ASSERT_TRUE(m.Build());
    const std::vector<float> sine = Sine(4096, 2, 1000.0, 48000, 0.5f);
    m.Play(sine, 1);
    m.kit.MixTo(kBlock * 2);

    // 0.5 seconds of 60 Hz frames: linear from 0 to -20 dB, the override
    // holds its start until the last frame.
    ASSERT_TRUE(TransitionToSnapshot(m.constant, *m.state, 1, 0.5f));
    const struct
    {
        int frames;
        float volume, stepped;
    } checkpoints[] = {{15, -10.0f, 3.0f}, {29, -19.333334f, 3.0f}, {30, -20.0f, 7.0f}, {40, -20.0f, 7.0f}};
    int done = 0;
    for (const auto& p : checkpoints)
    {
        for (; done < p.frames; ++done)
            UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 1.0f / 60.0f, 0.0f);
        EXPECT_NEAR(GetMixerParameterValue(*m.state, 2), p.volume, 2e-4f) << p.frames;
        EXPECT_EQ(GetMixerParameterValue(*m.state, stepped), p.stepped) << p.frames;
    }
    EXPECT_EQ(GetMixerParameterValue(*m.state, 2), -20.0f); // exactly, once the time is up

    // A script's value overrides the snapshot until it is cleared.
    ASSERT_TRUE(SetExposedParameter(*m.state, 0, -6.0f));
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 0.0f, 0.0f);
    EXPECT_EQ(GetMixerParameterValue(*m.state, 0), -6.0f);
    ASSERT_TRUE(SetExposedParameter(*m.state, 0, -std::numeric_limits<float>::infinity()));
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 0.0f, 0.0f);
    EXPECT_EQ(GetMixerParameterValue(*m.state, 0), 0.0f);
    EXPECT_FALSE(SetExposedParameter(*m.state, 1, 0.0f));
    EXPECT_FALSE(TransitionToSnapshot(m.constant, *m.state, 2, 1.0f));

    // Heard: untouched before the transition, at -20 dB a block after it.
    m.kit.MixTo(kBlock * 5);
    const std::vector<int16_t> out = m.Finish();
    ASSERT_GE(out.size(), size_t(kBlock) * 10);
    for (size_t i = 0; i < kBlock * 2; i += 13)
        EXPECT_NEAR(out[i * 2], To16(sine[i * 2]), 1) << i;
    for (size_t i = kBlock * 3; i < kBlock * 5; i += 13)
        EXPECT_NEAR(out[i * 2], To16(sine[i * 2] * 0.10047038f), 1) << i;
}

TEST(MixerGroups, DirectBlendMovesEveryParameterToItsValue)
{
    MixerKit m("mixer-direct.wav");
    AddGroups(m.constant, {{"Master", -1}, {"Music", 0}});
    AddSnapshot(m.constant, {0.0f, -10.0f});
    ASSERT_TRUE(m.Build());
    const float values[4] = {-4.0f, 0.5f, 10.0f, 2.0f};
    TransitionToValues(*m.state, values, 2.0f);
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 0.5f, 0.0f);
    const float quarter[4] = {-1.0f, 0.875f, -5.0f, 1.25f}; // start + (target - start) / 4
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_FLOAT_EQ(GetMixerParameterValue(*m.state, p), quarter[p]) << p;
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 1.5f, 0.0f);
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(GetMixerParameterValue(*m.state, p), values[p]) << p;
}

TEST(MixerGroups, MetersReadTheKnownPeakOfASine)
{
    MixerKit m("mixer-meter.wav");
    AddGroups(m.constant, {{"Master", -1}, {"Music", 0}, {"Quiet", 0}});
    AddSnapshot(m.constant, {0.0f, 0.0f, kHalfGainDB});
    ASSERT_TRUE(m.Build());
    SetGroupMetering(*m.state, 1, true);
    SetGroupMetering(*m.state, 2, true);
    // 1 kHz at 48 kHz: every 48th left sample is the crest, exactly 0.5.
    const std::vector<float> sine = Sine(4800, 2, 1000.0, 48000, 0.5f);
    m.Play(sine, 1, true);
    m.Play(sine, 2, true);
    m.kit.MixTo(kBlock * 188); // just over a second: the RMS detector has settled
    const MixerMeterReading music = GetGroupMeter(*m.state, 1);
    const MixerMeterReading quiet = GetGroupMeter(*m.state, 2);
    const MixerMeterReading master = GetGroupMeter(*m.state, 0);
    EXPECT_EQ(music.peakHold, 0.5f);
    EXPECT_NEAR(quiet.peakHold, 0.25f, 1e-6f);
    EXPECT_NEAR(master.peakHold, 0.75f, 1e-6f);
    // The peak decays by 0.1^(1/81600) a sample: at most 47 samples since a crest.
    EXPECT_LE(music.peak, 0.5f);
    EXPECT_GE(music.peak, 0.5f * 0.9986f);
    // A sine's RMS is its amplitude over the square root of 2.
    EXPECT_NEAR(music.rms, 0.35355339f, 0.35355339f * 0.01f);
    EXPECT_NEAR(quiet.rms, 0.1767767f, 0.1767767f * 0.01f);
    EXPECT_GE(music.rmsHold, music.rms);
    // A group whose metering is off reads nothing.
    SetGroupMetering(*m.state, 1, false);
    EXPECT_EQ(GetGroupMeter(*m.state, 7).peak, 0.0f);
}

TEST(MixerGroups, AnIdleMixerSuspendsAndAPlayingChannelWakesIt)
{
    MixerKit m("mixer-suspend.wav");
    int before = 0;
    m.master->getNumGroups(&before);
    AddGroups(m.constant, {{"Master", -1}, {"Music", 0}});
    AddSnapshot(m.constant, {0.0f, 0.0f});
    ASSERT_TRUE(m.Build(kMixerMaySuspend));
    // Built idle with the creation's high threshold: suspended at once.
    EXPECT_TRUE(IsMixerSuspended(*m.state));
    EXPECT_EQ(m.state->faderB[0].suspendCountdown.load(), -1);
    AudioKit::Channel* channel = m.Play(Constant(0.25f, 4096), 1);
    m.kit.MixTo(kBlock);
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 1.0f / 60.0f, 1e-8f);
    EXPECT_FALSE(IsMixerSuspended(*m.state));
    EXPECT_EQ(m.state->faderB[0].suspendCountdown.load(), 48000); // a second before it may suspend again
    m.kit.MixTo(kBlock * 3);
    EXPECT_EQ(m.state->faderB[0].suspendCountdown.load(), 48000 - int(kBlock) * 2);
    // Silent again: it stays awake until that second has been mixed.
    channel->stop();
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 1.0f / 60.0f, 1e-8f);
    EXPECT_FALSE(IsMixerSuspended(*m.state));
    m.kit.MixTo(kBlock * (3 + 188)); // 188 blocks pass 48000 samples
    UpdateMixerRuntime(m.constant, *m.state, m.kit.system, 1.0f / 60.0f, 1e-8f);
    EXPECT_TRUE(IsMixerSuspended(*m.state));
    m.Release();
    int after = -1;
    m.master->getNumGroups(&after);
    EXPECT_EQ(after, before); // nothing of the mixer stays in the kit's tree
    const std::vector<int16_t> out = m.kit.Finish();
    ASSERT_GE(out.size(), size_t(kBlock) * 6);
    for (size_t i = 0; i < kBlock; i += 11)
        EXPECT_EQ(out[i * 2], 0) << "suspended " << i;
    for (size_t i = kBlock; i < kBlock * 3; i += 11)
        EXPECT_NEAR(out[i * 2], To16(0.25f), 1) << "awake " << i;
}

TEST(MixerGroups, ConstantDataThatDoesNotHoldTogetherIsRefused)
{
    const struct
    {
        const char* what;
        void (*spoil)(MixerConstantData&);
    } cases[] = {
        {"a parent after its child", [](MixerConstantData& c) { c.groups[1].parent = 2; }},
        {"a root with a parent", [](MixerConstantData& c) { c.groups[0].parent = 1; }},
        {"a volume parameter past the end", [](MixerConstantData& c) { c.groups[1].volumeParameter = 99; }},
        {"a name past the texts", [](MixerConstantData& c) { c.groups[2].nameOffset = 1000; }},
        {"snapshot values short", [](MixerConstantData& c) { c.snapshotValues.pop_back(); }},
        {"no snapshot", [](MixerConstantData& c) { c.snapshots.clear(), c.snapshotValues.clear(); }},
        {"an effect on no group", [](MixerConstantData& c) { AddEffect(c, kMixerEffectReceive, 5); }},
        {"a send to no effect", [](MixerConstantData& c) { AddEffect(c, kMixerEffectSend, 1, -1, 4); }},
        {"effect parameters past the list",
         [](MixerConstantData& c) { c.effects[size_t(AddEffect(c, kMixerEffectDuckVolume, 1))].parameterCount = 3; }},
        {"an override past the parameters",
         [](MixerConstantData& c) {
             c.overrides.push_back({42, 0}), c.snapshots[0].overrideCount = 1;
         }},
        {"an exposed parameter past the end", [](MixerConstantData& c) { c.exposedParameters.push_back(-3); }},
    };
    for (const auto& c : cases)
    {
        MixerKit m("mixer-refused.wav");
        AddGroups(m.constant, {{"Master", -1}, {"A", 0}, {"B", 0}});
        AddSnapshot(m.constant, {0, 0, 0});
        ASSERT_TRUE(m.constant.IsValid()) << c.what;
        c.spoil(m.constant);
        EXPECT_FALSE(m.constant.IsValid()) << c.what;
        EXPECT_FALSE(m.Build()) << c.what;
    }
}

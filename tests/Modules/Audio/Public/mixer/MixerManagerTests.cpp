// Mixers in the audio manager: a source whose output is a mixer group plays
// at the group's gain and goes silent while the group is muted, a send
// reaches its receive, a mixer feeds another mixer's group (or the device
// when that group is missing), snapshots drive effect parameters and the
// manager's frame step moves them, and a mixer that cannot start leaves its
// sources to the device.
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/Modules/Audio/Public/mixer/MixerTestData.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace audiotest;
using namespace kittest;
using namespace mixertest;

namespace
{
// Instance ids the test's mixer groups answer to, clear of any object's.
constexpr InstanceID kMusicGroup = 0x7F000001;
constexpr InstanceID kOtherRoot = 0x7F000002;

struct MixerManager : ::testing::Test
{
    AudioManager* manager = nullptr;
    std::vector<float> sine;
    std::string sinePath;

    void SetUp() override
    {
        manager = StartManager("mixer-manager.wav");
        sine = Sine(48000, 1, 1000.0, 48000, 0.5f);
        sinePath = TempPath("mixer-sine.wav");
        WriteFile(sinePath, FloatWav(sine, 1, 48000));
    }
    void TearDown() override
    {
        GetAudioHostServices() = AudioHostServices();
        StopManager();
    }
    // A 2D source heard only on the left, whose output is the given group.
    AudioSource* MakeSource(AudioClip* clip, InstanceID group)
    {
        CoreString error;
        GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
        auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        s->Reset();
        s->m_PlayOnAwake = false;
        s->m_PlayOnAwakePending = false;
        s->m_Pan2D = -1.0f;
        s->m_OutputAudioMixerGroup = group;
        s->SetAudioClip(clip);
        return s;
    }
    std::vector<int16_t> FinishOutput()
    {
        DestroyAll();
        StopManager();
        return ReadWav16(TempPath("mixer-manager.wav"));
    }
};
} // namespace

TEST_F(MixerManager, ASourceInAGroupPlaysAtItsGainAndMutingSilencesIt)
{
    MixerConstantData constant;
    AddGroups(constant, {{"Master", -1}, {"Music", 0}});
    AddSnapshot(constant, {0.0f, kHalfGainDB});
    AudioMixer mixer(constant, "Main");
    mixer.BindGroupInstanceID(1, kMusicGroup);
    manager->AddMixer(&mixer);
    AudioSource* source = MakeSource(MakeClip(sinePath, 1, 48000, 1.0f), kMusicGroup);
    source->Play();
    ASSERT_TRUE(mixer.IsInitialized());
    const uint64_t block = uint64_t(manager->GetDSPBufferLength());
    RunAudioTo(block * 4);
    mixer.SetGroupMute(1, true);
    RunAudioTo(block * 8);
    mixer.SetGroupMute(1, false);
    RunAudioTo(block * 12);
    manager->RemoveMixer(&mixer);
    const std::vector<int16_t> out = FinishOutput();
    ASSERT_GE(out.size(), size_t(block) * 24);
    // Half the clip once the fader's first block has ramped in; nothing while muted.
    for (size_t i = block; i < block * 4; i += 29)
        EXPECT_NEAR(out[i * 2], To16(sine[i] * 0.5f), 1) << i;
    for (size_t i = block * 4; i < block * 8; i += 29)
        EXPECT_EQ(out[i * 2], 0) << "muted " << i;
    for (size_t i = block * 8; i < block * 12; i += 29)
        EXPECT_NEAR(out[i * 2], To16(sine[i] * 0.5f), 1) << "unmuted " << i;
}

TEST_F(MixerManager, ASendFeedsAReceiveThroughItsWetAndDryPaths)
{
    // Music sends at level 0.5 (wet 0.5 and dry 0.5 keep Music itself whole)
    // to a receive on Bus: the output hears Music plus half of it.
    MixerConstantData constant;
    AddGroups(constant, {{"Master", -1}, {"Music", 0}, {"Bus", 0}});
    const int32_t sendLevel = AddParameter(constant);
    AddSnapshot(constant, {0, 0, 0}, 0, {kHalfGainDB});
    constant.sendBufferCount = 1;
    const int32_t receive = AddEffect(constant, kMixerEffectReceive, 2);
    AddEffect(constant, kMixerEffectSend, 1, sendLevel, receive);
    AudioMixer mixer(constant, "Sends");
    mixer.BindGroupInstanceID(1, kMusicGroup);
    manager->AddMixer(&mixer);
    const std::string dcPath = TempPath("mixer-dc.wav");
    WriteFile(dcPath, FloatWav(std::vector<float>(48000, 0.2f), 1, 48000));
    MakeSource(MakeClip(dcPath, 1, 48000, 1.0f), kMusicGroup)->Play();
    const uint64_t block = uint64_t(manager->GetDSPBufferLength());
    RunAudioTo(block * 6);
    const std::vector<int16_t> out = FinishOutput();
    ASSERT_GE(out.size(), size_t(block) * 12);
    // The send's level ramps up over its first block and the receive may hear it a block later.
    for (size_t i = block * 3; i < block * 6; i += 31)
        EXPECT_NEAR(out[i * 2], To16(0.3f), 1) << i;
}

TEST_F(MixerManager, SnapshotsDriveEffectParametersAndAMissingPlugInIsReported)
{
    // A ducker on Music with a silent side chain applies only its make-up
    // gain: +6.0206 dB doubles Music (10^(6.0206/20) = 2.0000), then a snapshot
    // that jumps (type 4) brings it back to 0 dB. An effect naming a plug-in
    // nobody delivers is reported and left out.
    MixerConstantData constant;
    AddGroups(constant, {{"Master", -1}, {"Music", 0}});
    const float duck[2][7] = {{0, 2, 0, 0, 6.0206f, 0, 1}, {0, 2, 0, 0, 0, 0, 1}};
    const int32_t first = constant.parameterCount;
    for (int i = 0; i < 7; ++i)
        AddParameter(constant);
    AddSnapshot(constant, {0, 0}, 0,
                {duck[0][0], duck[0][1], duck[0][2], duck[0][3], duck[0][4], duck[0][5], duck[0][6]});
    AddSnapshot(constant, {0, 0}, 4,
                {duck[1][0], duck[1][1], duck[1][2], duck[1][3], duck[1][4], duck[1][5], duck[1][6]});
    constant.sendBufferCount = 1;
    const int32_t ducker = AddEffect(constant, kMixerEffectDuckVolume, 1);
    for (int i = 0; i < 7; ++i)
        constant.effectParameters.push_back(first + i);
    constant.effects[size_t(ducker)].parameterCount = 7;
    const char missing[] = "Nowhere";
    constant.effectNames.insert(constant.effectNames.end(), missing, missing + sizeof(missing));
    AddEffect(constant, kMixerEffectPluginBase, 1);
    AudioMixer mixer(constant, "Ducking");
    mixer.BindGroupInstanceID(1, kMusicGroup);
    manager->AddMixer(&mixer);
    const std::string dcPath = TempPath("mixer-duck-dc.wav");
    WriteFile(dcPath, FloatWav(std::vector<float>(48000, 0.2f), 1, 48000));
    LogCapture log;
    MakeSource(MakeClip(dcPath, 1, 48000, 1.0f), kMusicGroup)->Play();
    EXPECT_NE(log.Take().find("Audio effect Nowhere could not be found. Check that the project contains the correct "
                              "native audio plugin libraries and that the importer settings are set up correctly."),
              std::string::npos);
    const uint64_t block = uint64_t(manager->GetDSPBufferLength());
    RunAudioTo(block * 2);
    ASSERT_TRUE(mixer.TransitionToSnapshot(1, 1.0f));
    mixer.Update(0.001f); // a type-4 snapshot takes its values as soon as the transition moves
    RunAudioTo(block * 4);
    const std::vector<int16_t> out = FinishOutput();
    ASSERT_GE(out.size(), size_t(block) * 8);
    // The ducker's gain reaches its target eight frames into the first block.
    for (size_t i = 16; i < block * 2; i += 23)
        EXPECT_NEAR(out[i * 2], To16(0.4f), 1) << i;
    for (size_t i = block * 2 + 16; i < block * 4; i += 23)
        EXPECT_NEAR(out[i * 2], To16(0.2f), 1) << i;
}

TEST_F(MixerManager, AMixerFeedsAnotherMixersGroupOrElseTheDevice)
{
    MixerConstantData mainData, subData;
    AddGroups(mainData, {{"Master", -1}, {"Music", 0}});
    AddSnapshot(mainData, {0.0f, kHalfGainDB});
    AddGroups(subData, {{"Sub", -1}});
    AddSnapshot(subData, {0.0f});
    AudioMixer main(mainData, "Main"), sub(subData, "Sub");
    sub.BindGroupInstanceID(0, kOtherRoot);
    sub.SetOutput(&main, 1);
    manager->AddMixer(&main);
    manager->AddMixer(&sub);
    AudioSource* source = MakeSource(MakeClip(sinePath, 1, 48000, 1.0f), kOtherRoot);
    source->Play();
    const uint64_t block = uint64_t(manager->GetDSPBufferLength());
    RunAudioTo(block * 4);
    {
        // Without the group it named, the mixer goes straight to the device.
        LogCapture log;
        sub.SetOutput(&main, 5);
        EXPECT_NE(log.Take().find("Invalid AudioMixerGroup output for mixer: Sub, routing directly to device output."),
                  std::string::npos);
    }
    RunAudioTo(block * 8);
    const std::vector<int16_t> out = FinishOutput();
    ASSERT_GE(out.size(), size_t(block) * 16);
    for (size_t i = block; i < block * 4; i += 29)
        EXPECT_NEAR(out[i * 2], To16(sine[i] * 0.5f), 1) << "through Main's Music " << i;
    for (size_t i = block * 4; i < block * 8; i += 29)
        EXPECT_NEAR(out[i * 2], To16(sine[i]), 1) << "to the device " << i;
}

TEST_F(MixerManager, TheFrameStepMovesSnapshotsOnItsMixersTime)
{
    static float s_Delta = 0.0f;
    GetAudioHostServices().deltaTime = [] { return s_Delta; };
    GetAudioHostServices().unscaledDeltaTime = [] { return 1.0f / 60.0f; };
    MixerConstantData constant;
    AddGroups(constant, {{"Master", -1}});
    AddSnapshot(constant, {0.0f});
    AddSnapshot(constant, {-30.0f});
    AudioMixer scaled(constant, "Scaled"), unscaled(constant, "Unscaled");
    unscaled.m_UpdateUnscaled = true;
    manager->AddMixer(&scaled);
    manager->AddMixer(&unscaled);
    ASSERT_TRUE(scaled.TransitionToSnapshot(1, 0.5f));
    ASSERT_TRUE(unscaled.TransitionToSnapshot(1, 0.5f));
    // Game time stands still (delta 0) while real time runs 30 frames: only
    // the unscaled mixer arrives.
    for (int frame = 0; frame < 30; ++frame)
        AudioUpdateStep();
    EXPECT_EQ(GetMixerParameterValue(*scaled.GetRuntime(), 0), 0.0f);
    EXPECT_EQ(GetMixerParameterValue(*unscaled.GetRuntime(), 0), -30.0f);
    s_Delta = 0.25f;
    AudioUpdateStep();
    EXPECT_FLOAT_EQ(GetMixerParameterValue(*scaled.GetRuntime(), 0), -15.0f);
    // Closing the sound system takes every mixer's run time with it.
    manager->CloseSoundSystem();
    EXPECT_FALSE(scaled.IsInitialized());
    EXPECT_FALSE(unscaled.IsInitialized());
}

TEST_F(MixerManager, AMixerThatCannotStartIsReportedAndItsSourcesPlayToTheDevice)
{
    MixerConstantData constant; // groups but no snapshot: nothing to start from
    AddGroups(constant, {{"Master", -1}});
    AudioMixer mixer(constant, "Broken");
    mixer.BindGroupInstanceID(0, kMusicGroup);
    manager->AddMixer(&mixer);
    LogCapture log;
    MakeSource(MakeClip(sinePath, 1, 48000, 1.0f), kMusicGroup)->Play();
    EXPECT_NE(log.Take().find("Mixer is not initialized"), std::string::npos);
    EXPECT_FALSE(mixer.IsInitialized());
    const uint64_t block = uint64_t(manager->GetDSPBufferLength());
    RunAudioTo(block * 2);
    const std::vector<int16_t> out = FinishOutput();
    ASSERT_GE(out.size(), size_t(block) * 4);
    for (size_t i = 0; i < block * 2; i += 29)
        EXPECT_NEAR(out[i * 2], To16(sine[i]), 1) << i;
}

// Plug-in effects: the list built from what plug-ins deliver, the lookups of
// the configured spatializer, instances running in the mix, and a source's
// spatializer unit with the block it reads.
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace audiotest;

namespace
{
AudioPluginParameterDefinition s_Gain{"Gain", "dB", "How much louder", -80.0f, 20.0f, 0.0f, {}};

AudioPluginEffectDefinition Definition(const char* name, uint64_t flags)
{
    AudioPluginEffectDefinition d{};
    d.structSize = 136;
    d.paramStructSize = 64;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.parameterCount = 1;
    d.parameters = &s_Gain;
    return d;
}

std::vector<AudioPluginEffectDefinition*> s_Delivered;
int32_t Deliver(AudioPluginEffectDefinition*** out)
{
    *out = s_Delivered.data();
    return int32_t(s_Delivered.size());
}

struct Seen
{
    uint32_t structSize = 0;
    uint32_t hostInterface = 0;
    int32_t sampleRate = 0;
    float sideChainAtProcess = -1;
    int calls = 0;
};
Seen s_Seen;
int32_t Process(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                int32_t outChannels)
{
    s_Seen.structSize = state->structSize;
    s_Seen.hostInterface = state->hostInterface;
    s_Seen.sampleRate = state->sampleRate;
    if (state->sideChainBuffer && s_Seen.calls == 0)
        s_Seen.sideChainAtProcess = state->sideChainBuffer[0];
    ++s_Seen.calls;
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

class PluginEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Delivered.clear();
        s_Seen = Seen{};
        RegisterAudioPluginEffectSource(&Deliver);
    }
    void TearDown() override
    {
        StopManager();
        UnregisterAudioPluginEffectSource(&Deliver);
        s_Delivered.clear();
    }
};
} // namespace

TEST_F(PluginEffects, TheListFollowsWhatPluginsDeliver)
{
    StartManager("plugins-list.wav");
    AudioPluginEffectDefinition echo = Definition("Echo", 0);
    AudioPluginEffectDefinition echoAgain = Definition("Echo", 1);
    AudioPluginEffectDefinition room = Definition("Room", kAudioPluginSpatializer);
    s_Delivered = {&echo, &echoAgain, &room};
    AudioPluginEffectRef** entries = nullptr;
    ASSERT_EQ(RefreshPluginEffects(&entries), 2);
    EXPECT_STREQ(GetEffectDefinition(*entries[0]).name, "Echo");
    EXPECT_EQ(GetEffectDefinition(*entries[0]).flags, 0u); // the first delivery made the entry
    EXPECT_STREQ(GetEffectDefinition(*entries[1]).name, "Room");
    EXPECT_EQ(GetEffectReferenceCount(*entries[0]), 1);

    AudioPluginEffectRef* found[4] = {};
    ASSERT_EQ(CollectPluginEffects(kAudioPluginSpatializer, found, 4), 1);
    EXPECT_STREQ(GetEffectDefinition(*found[0]).name, "Room");

    // The plug-in no longer offers the echo: its entry goes.
    s_Delivered = {&room};
    ASSERT_EQ(RefreshPluginEffects(&entries), 1);
    EXPECT_STREQ(GetEffectDefinition(*entries[0]).name, "Room");
}

TEST_F(PluginEffects, TheConfiguredSpatializerMustCarryTheSpatializerFlag)
{
    AudioPluginEffectDefinition room = Definition("Room", kAudioPluginSpatializer);
    AudioPluginEffectDefinition hall = Definition("Hall", kAudioPluginAmbisonicDecoder);
    s_Delivered = {&room, &hall};
    const struct
    {
        const char* spatializer;
        const char* decoder;
        const char* expectSpatializer;
        const char* expectDecoder;
    } cases[] = {
        {"Room", "Hall", "Room", "Hall"},
        {"Hall", "Room", "", ""}, // each names an effect of the other kind
        {"", "", "", ""},
        {"room", "Hall", "", "Hall"}, // names compare exactly
    };
    for (const auto& c : cases)
    {
        StartManager("plugins-names.wav",
                     [&](AudioManager& m)
                     {
                         m.m_SpatializerPlugin = c.spatializer;
                         m.m_AmbisonicDecoderPlugin = c.decoder;
                     });
        EXPECT_STREQ(GetSpatializerPluginName(), c.expectSpatializer) << c.spatializer;
        EXPECT_STREQ(GetAmbisonicDecoderPluginName(), c.expectDecoder) << c.decoder;
        EXPECT_EQ(FindSpatializerPlugin() != nullptr, *c.expectSpatializer != 0);
        StopManager();
    }
}

TEST_F(PluginEffects, AnInstanceRunsInTheMixAndClearsItsSideChainAfterEachBlock)
{
    AudioManager* m = StartManager("plugins-mix.wav");
    AudioPluginEffectDefinition duck = Definition("Duck", kAudioPluginSideChain);
    duck.process = &Process;
    s_Delivered = {&duck};
    AudioPluginEffectRef** entries = nullptr;
    ASSERT_EQ(RefreshPluginEffects(&entries), 1);
    std::vector<float> sideChain(8192, 0.5f);
    AudioKit::DSP* dsp = InstantiatePluginEffect(*entries[0], m->GetFMODSystem(), nullptr, sideChain.data(), nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(GetEffectReferenceCount(*entries[0]), 2);
    ASSERT_EQ(m->GetMasterGroup()->addDSP(dsp, nullptr), AudioKit::kOK);

    RunAudioTo(uint64_t(m->GetDSPBufferLength()));
    ASSERT_GE(s_Seen.calls, 1);
    EXPECT_EQ(s_Seen.structSize, 80u);
    EXPECT_EQ(s_Seen.hostInterface, 66560u);
    EXPECT_EQ(s_Seen.sampleRate, 48000);
    // The first block saw what was put in the side chain; afterwards it is empty.
    EXPECT_EQ(s_Seen.sideChainAtProcess, 0.5f);
    EXPECT_EQ(sideChain[0], 0.0f);
    EXPECT_EQ(sideChain[2 * size_t(m->GetDSPBufferLength()) - 1], 0.0f);

    dsp->release();
    EXPECT_EQ(GetEffectReferenceCount(*entries[0]), 1);

    // An instance outlives the list entry it was made from.
    AudioKit::DSP* second = InstantiatePluginEffect(*entries[0], m->GetFMODSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    s_Delivered.clear();
    EXPECT_EQ(RefreshPluginEffects(&entries), 0);
    EXPECT_EQ(second->release(), AudioKit::kOK);
}

namespace
{
// A spatializer that does its own distance attenuation: a quarter, whatever it is asked.
struct AttenuationAsked
{
    float distance = -1;
    float attenuation = -1;
    int calls = 0;
};
AttenuationAsked s_Asked;
int32_t QuarterAttenuation(AudioPluginEffectState*, float* result, float distance, float attenuation)
{
    s_Asked.distance = distance;
    s_Asked.attenuation = attenuation;
    ++s_Asked.calls;
    *result = 0.25f;
    return 0;
}
int32_t InstallAttenuation(AudioPluginEffectState* state)
{
    reinterpret_cast<AudioSpatializerData*>(state->spatializerData)->distanceAttenuation = &QuarterAttenuation;
    return 0;
}
int32_t RefuseToStart(AudioPluginEffectState*)
{
    return 1;
}

AudioSource* MakeSpatialSource(const Vector3f& position)
{
    CoreString error;
    GameObject* listener = MakeObject("listener", Vector3f(0, 0, 0));
    AddComponent(*listener, &AudioListener::s_TypeRecord, nullptr, &error);
    GameObject* go = MakeObject("spatial source", position);
    auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    s->Reset();
    s->m_PlayOnAwake = false;
    s->m_PlayOnAwakePending = false;
    return s;
}
} // namespace

// A spatialized source plays through the configured spatializer's unit: the
// unit's attenuation callback replaces the source's own, the channel leaves
// distance to the unit, the source's settings and matrices reach the block,
// and the audibility goes into the unit's input or the source's volume.
TEST_F(PluginEffects, ASpatializedSourceFeedsItsUnitsBlockAndTakesItsAttenuation)
{
    const struct
    {
        bool postEffects;
        bool bypassEffects;
        uint64_t extraFlags;
        float volume; // handed to the channels
        float inputMix;
    } cases[] = {
        // attenuation 0.25 at full 3D blend: the audibility is 0.25 (source volume 0.8)
        {false, false, 0, 0.2f, 1.0f},
        {true, false, 0, 0.8f, 0.25f},
        {true, true, 0, 0.2f, 1.0f},
        {false, false, kAudioPluginAppliesAudibility, 0.8f, 1.0f},
    };
    for (const auto& c : cases)
    {
        AudioPluginEffectDefinition room = Definition("Room", kAudioPluginSpatializer | c.extraFlags);
        room.create = &InstallAttenuation;
        s_Delivered = {&room};
        s_Asked = AttenuationAsked{};
        StartManager("plugins-spatial.wav", [](AudioManager& m) { m.m_SpatializerPlugin = "Room"; });
        const std::string clipPath = kittest::TempPath("plugins-spatial-clip.wav");
        kittest::WriteFile(clipPath, kittest::FloatWav(std::vector<float>(4800, 0.1f), 1, 48000));
        AudioSource* s = MakeSpatialSource(Vector3f(10, 0, 0));
        s->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 1; // fully 3D
        s->m_SpreadCustomCurve.GetKeysForEditing()[0].value = 0.5f;
        s->m_ReverbZoneMixCustomCurve.GetKeysForEditing()[0].value = 0.5f;
        s->m_Pan2D = 0.25f;
        s->m_Volume = 0.8f;
        s->m_SpatializePostEffects = c.postEffects;
        s->m_BypassEffects = c.bypassEffects;
        s->SetSpatialize(true);
        ASSERT_NE(s->m_SpatializerDSP, nullptr);
        ASSERT_NE(s->m_SpatializerData, nullptr);
        s->SetAudioClip(MakeClip(clipPath, 1, 48000, 0.1f));
        s->Play();
        s->Update(); // the block now holds the blend the audibility is computed from

        // Logarithmic rolloff from distance 1, at 10: 0.1 before the unit's say.
        EXPECT_EQ(s_Asked.distance, 10.0f);
        EXPECT_FLOAT_EQ(s_Asked.attenuation, 0.1f);
        EXPECT_EQ(s->GetCache().attenuation, 0.25f);
        EXPECT_FLOAT_EQ(s->GetCache().volume, c.volume) << c.postEffects << c.bypassEffects << c.extraFlags;
        AudioKit::DSPConnection* connection = nullptr;
        ASSERT_EQ(s->m_SpatializerDSP->getInput(0, nullptr, &connection), AudioKit::kOK);
        ASSERT_NE(connection, nullptr);
        float mix = -1;
        ASSERT_EQ(connection->getMix(&mix), AudioKit::kOK);
        EXPECT_FLOAT_EQ(mix, c.inputMix);

        const AudioSpatializerData& block = *s->m_SpatializerData;
        EXPECT_EQ(block.spatialBlend, 1.0f);
        EXPECT_EQ(block.spread, 180.0f);
        EXPECT_EQ(block.stereoPan, 0.25f);
        EXPECT_EQ(block.reverbZoneMix, 0.5f);
        EXPECT_EQ(block.sourceMatrix[12], 10.0f); // the source's translation
        EXPECT_EQ(block.listenerMatrix[0], 1.0f);
        EXPECT_EQ(block.listenerMatrix[12], 0.0f);
        ASSERT_NE(s->m_Channel.GetInstance(), nullptr);
        EXPECT_EQ(s->m_Channel.GetInstance()->m_DistanceAttenuation.load(), 1.0f) << "the unit attenuates";

        // Switching spatialization off lets the unit and its block go.
        s->SetSpatialize(false);
        EXPECT_EQ(s->m_SpatializerDSP, nullptr);
        EXPECT_EQ(s->m_SpatializerData, nullptr);
        StopManager();
    }
}

// Without a unit the source plays on, after a warning saying why.
TEST_F(PluginEffects, ASpatializerThatCannotBeMadeIsReported)
{
    const struct
    {
        const char* configured;
        bool refuses;
        const char* warning;
    } cases[] = {
        {"Room", true,
         "Audio source failed to initialize audio spatializer. Please check that the project audio settings and "
         "make sure that the selected spatializer is compatible with the target."},
        {"Hall", false,
         "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
         "project settings, but the associated plugin was not found or initialized properly. Please make sure that "
         "the selected spatializer is compatible with the target."},
    };
    for (const auto& c : cases)
    {
        AudioPluginEffectDefinition room = Definition("Room", kAudioPluginSpatializer);
        if (c.refuses)
            room.create = &RefuseToStart;
        s_Delivered = {&room};
        StartManager("plugins-spatial-fail.wav", [&](AudioManager& m) { m.m_SpatializerPlugin = c.configured; });
        AudioSource* s = MakeSpatialSource(Vector3f(1, 0, 0));
        LogCapture log;
        s->SetSpatialize(true);
        EXPECT_EQ(s->m_SpatializerDSP, nullptr);
        EXPECT_EQ(s->m_SpatializerData, nullptr);
        EXPECT_NE(log.Take().find(c.warning), std::string::npos) << c.configured << ": " << log.Take();
        StopManager();
    }
}

namespace
{
// A decoder with two parameters: it knows the first (3.5) and not the second,
// records what is set, and attenuates to a quarter through the source's block.
struct DecoderSeen
{
    const float* block = nullptr;
    std::vector<std::pair<int32_t, float>> set;
};
DecoderSeen s_Decoder;
AudioPluginParameterDefinition s_DecoderParameters[2] = {
    {"Order", "", "Ambisonic order", 0.0f, 8.0f, 1.0f, {}},
    {"Width", "", "Image width", 0.0f, 1.0f, 1.0f, {}},
};
int32_t DecoderCreate(AudioPluginEffectState* state)
{
    s_Decoder.block = state->spatializerData;
    reinterpret_cast<AudioSpatializerData*>(state->spatializerData)->distanceAttenuation = &QuarterAttenuation;
    return 0;
}
int32_t DecoderSetFloat(AudioPluginEffectState*, int32_t index, float value)
{
    s_Decoder.set.emplace_back(index, value);
    return 0;
}
int32_t DecoderGetFloat(AudioPluginEffectState*, int32_t index, float* value, char*)
{
    if (index != 0)
        return 1;
    *value = 3.5f;
    return 0;
}
} // namespace

// An ambisonic clip plays through a decoder unit of its channel that reads
// the source's own block: identity matrices and full blend to start with,
// then the source's matrices, settings and output channel count; the block's
// attenuation callback gives the channel's volume factor, and the decoder's
// parameter values are kept for the next channel.
TEST_F(PluginEffects, AnAmbisonicClipIsDecodedThroughTheSourcesBlock)
{
    AudioPluginEffectDefinition hall = Definition("Hall", kAudioPluginAmbisonicDecoder);
    hall.parameterCount = 2;
    hall.parameters = s_DecoderParameters;
    hall.create = &DecoderCreate;
    hall.setFloatParameter = &DecoderSetFloat;
    hall.getFloatParameter = &DecoderGetFloat;
    s_Delivered = {&hall};
    s_Decoder = DecoderSeen{};
    s_Asked = AttenuationAsked{};
    AudioManager* m =
        StartManager("plugins-ambisonic.wav", [](AudioManager& a) { a.m_AmbisonicDecoderPlugin = "Hall"; });
    const std::string clipPath = kittest::TempPath("plugins-ambisonic-clip.wav");
    kittest::WriteFile(clipPath, kittest::FloatWav(std::vector<float>(4800 * 4, 0.1f), 4, 48000));
    AudioClip* clip = MakeClip(clipPath, 4, 48000, 0.1f);
    clip->m_Ambisonic = true;
    AudioSource* s = MakeSpatialSource(Vector3f(10, 0, 0));
    s->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 1; // fully 3D
    s->m_ReverbZoneMixCustomCurve.GetKeysForEditing()[0].value = 0.5f;
    s->m_Volume = 0.8f;
    s->SetAudioClip(clip);
    s->Play();

    SoundChannelInstance* channel = s->m_Channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->m_AmbisonicDecoder, nullptr);
    ASSERT_NE(s->m_AmbisonicData, nullptr);
    EXPECT_EQ(s_Decoder.block, reinterpret_cast<const float*>(&s->m_AmbisonicData->block));
    EXPECT_EQ(s->m_AmbisonicData->parameters, (std::vector<float>{3.5f, std::numeric_limits<float>::infinity()}));
    EXPECT_TRUE(s_Decoder.set.empty()) << "nothing was set yet";

    s->Update();
    const AudioAmbisonicData& data = *s->m_AmbisonicData;
    EXPECT_EQ(data.block.sourceMatrix[12], 10.0f);
    EXPECT_EQ(data.block.listenerMatrix[5], 1.0f);
    EXPECT_EQ(data.block.spatialBlend, 1.0f);
    EXPECT_EQ(data.block.reverbZoneMix, 0.5f);
    EXPECT_EQ(data.outputChannelCount, m->GetSpeakerModeChannelCount());
    // The channel keeps the source's attenuation (0.1 at 10 from distance 1);
    // the decoder's callback makes the volume factor a quarter.
    EXPECT_FLOAT_EQ(channel->m_DistanceAttenuation.load(), 0.1f);
    EXPECT_FLOAT_EQ(s_Asked.attenuation, 0.1f);
    EXPECT_EQ(channel->m_AmbisonicAttenuation, 0.25f);
    EXPECT_FLOAT_EQ(channel->m_SourceVolume, 0.8f * 0.25f);

    // A new channel's decoder is given the value read before.
    s->Stop(true);
    s->Play();
    ASSERT_NE(s->m_Channel.GetInstance(), nullptr);
    EXPECT_NE(s->m_Channel.GetInstance()->m_AmbisonicDecoder, nullptr);
    EXPECT_EQ(s_Decoder.set, (std::vector<std::pair<int32_t, float>>{{0, 3.5f}}));
    StopManager();
}

// Without the configured decoder the clip plays undecoded, after a warning.
TEST_F(PluginEffects, AnAmbisonicClipWithoutADecoderIsReportedAndPlays)
{
    StartManager("plugins-no-decoder.wav", [](AudioManager& a) { a.m_AmbisonicDecoderPlugin = "Hall"; });
    const std::string clipPath = kittest::TempPath("plugins-no-decoder-clip.wav");
    kittest::WriteFile(clipPath, kittest::FloatWav(std::vector<float>(4800, 0.1f), 1, 48000));
    AudioClip* clip = MakeClip(clipPath, 1, 48000, 0.1f);
    clip->m_Ambisonic = true;
    AudioSource* s = MakeSpatialSource(Vector3f(1, 0, 0));
    s->SetAudioClip(clip);
    LogCapture log;
    s->Play();
    ASSERT_NE(s->m_Channel.GetInstance(), nullptr);
    EXPECT_EQ(s->m_Channel.GetInstance()->m_AmbisonicDecoder, nullptr);
    EXPECT_NE(log.Take().find("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be "
                              "created successfully. Make sure an ambisonic decoder is selected in the audio "
                              "settings."),
              std::string::npos)
        << log.Take();
    StopManager();
}

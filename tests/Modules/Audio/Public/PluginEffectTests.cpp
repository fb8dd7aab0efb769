// Plug-in effects: the list built from what plug-ins deliver, the lookups of
// the configured spatializer, and instances running in the mix.
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// The stored layouts of the audio settings and clips: the bytes the binary
// transfer writes, worked out field by field, and a read that gives back what
// was written.
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/SerializeTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
void PutF(std::vector<uint8_t>& v, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(v, u);
}
void PutString(std::vector<uint8_t>& v, const std::string& s)
{
    Put32(v, uint32_t(s.size()));
    v.insert(v.end(), s.begin(), s.end());
    while (v.size() % 4)
        v.push_back(0);
}
} // namespace

TEST(AudioStoredLayout, ManagerSettingsAreWrittenInTheirStoredOrder)
{
    auto m = MakeObject<AudioManager>();
    m->Reset();
    m->m_Volume = 0.75f;
    m->m_RolloffScale = 2;
    m->m_DopplerFactor = 0.5f;
    m->m_DefaultSpeakerMode = 1;
    m->m_SampleRate = 44100;
    m->m_DSPBufferSize = 512;
    m->m_VirtualVoiceCount = 64;
    m->m_RealVoiceCount = 16;
    m->m_SpatializerPlugin = "Spatial";
    m->m_DisableAudio = true;
    m->m_VirtualizeEffects = false;
    std::vector<uint8_t> expected;
    PutF(expected, 0.75f);
    PutF(expected, 2);
    PutF(expected, 0.5f);
    for (uint32_t x : {1u, 44100u, 512u, 64u, 16u})
        Put32(expected, x);
    PutString(expected, "Spatial");
    PutString(expected, "");
    expected.push_back(1);
    expected.push_back(0);
    expected.push_back(0);
    expected.push_back(0);
    std::vector<uint8_t> bytes = WriteObject(*m);
    ASSERT_GE(bytes.size(), expected.size());
    // The game-manager part comes first; the audio fields end the record.
    std::vector<uint8_t> tail(bytes.end() - long(expected.size()), bytes.end());
    EXPECT_EQ(tail, expected);

    auto back = MakeObject<AudioManager>();
    back->Reset();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(back->m_SampleRate, 44100);
    EXPECT_EQ(std::string(back->m_SpatializerPlugin.c_str()), "Spatial");
    EXPECT_TRUE(back->m_DisableAudio);
    EXPECT_FALSE(back->m_VirtualizeEffects);
}

TEST(AudioStoredLayout, ClipReadsBackWhatItWrote)
{
    auto clip = MakeObject<AudioClip>();
    clip->Reset();
    clip->SetName("Chime");
    clip->m_LoadType = 2;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.5f;
    clip->m_Ambisonic = true;
    clip->m_SubsoundIndex = 3;
    clip->m_PreloadAudioData = false;
    clip->m_Legacy3D = true;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 4096;
    clip->m_Resource.m_Size = 123456;
    clip->m_CompressionFormat = 7;
    std::vector<uint8_t> bytes = WriteObject(*clip);
    EXPECT_EQ(bytes.size() % 4, 0u);
    auto back = MakeObject<AudioClip>();
    back->Reset();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(std::string(back->GetName()), "Chime");
    EXPECT_EQ(back->m_LoadType, 2);
    EXPECT_EQ(back->m_Channels, 2);
    EXPECT_EQ(back->m_Frequency, 44100);
    EXPECT_EQ(back->m_Length, 1.5f);
    EXPECT_TRUE(back->m_Ambisonic);
    EXPECT_EQ(back->m_SubsoundIndex, 3);
    EXPECT_FALSE(back->m_PreloadAudioData);
    EXPECT_TRUE(back->m_Legacy3D);
    EXPECT_TRUE(back->m_Resource == clip->m_Resource);
    EXPECT_EQ(back->m_CompressionFormat, 7);
}

TEST(AudioStoredLayout, SourceReadsBackItsSettingsAndCurves)
{
    auto source = MakeObject<AudioSource>();
    source->Reset();
    source->m_Volume = 0.5f;
    source->m_Pitch = 1.25f;
    source->m_Loop = true;
    source->m_Priority = 7;
    source->m_MaxDistance = 40;
    source->m_RolloffMode = 1;
    source->m_BypassReverbZones = true;
    source->m_PlayOnAwake = false;
    source->m_SpreadCustomCurve.GetKeysForEditing()[0].value = 0.25f;
    std::vector<uint8_t> bytes = WriteObject(*source);
    auto back = MakeObject<AudioSource>();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(back->m_Volume, 0.5f);
    EXPECT_EQ(back->m_Pitch, 1.25f);
    EXPECT_TRUE(back->m_Loop);
    EXPECT_EQ(back->m_Priority, 7);
    EXPECT_EQ(back->m_MaxDistance, 40.0f);
    EXPECT_EQ(back->m_RolloffMode, 1);
    EXPECT_TRUE(back->m_BypassReverbZones);
    EXPECT_FALSE(back->m_PlayOnAwake);
    ASSERT_EQ(back->m_SpreadCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(back->m_SpreadCustomCurve.GetKey(0).value, 0.25f);
    EXPECT_EQ(back->m_RolloffCustomCurve.GetKeyCount(), 2);
}

// The stored layouts of the audio settings and clips: the bytes the binary
// transfer writes, worked out field by field, and a read that gives back what
// was written.
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/SerializeTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Appends the value least significant byte first, whatever the host's byte order: 44100 is 0xAC44
// and becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
// Stores the bit pattern of the float and not a converted number: 0.75 is 0x3F400000, so the bytes
// are 00 00 40 3F. The memcpy avoids reading the float through a pointer of another type.
void PutF(std::vector<uint8_t>& v, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(v, u);
}
// Length, then the characters without a terminator, then zeros up to a multiple of four: "Spatial"
// takes 4 + 7 + 1 = 12 bytes. Padding is counted from the start of the vector, so the vector must
// begin where the record is aligned too.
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
    // Speaker mode, sample rate, buffer size, then virtual before real voices. The five values
    // differ, so a swapped pair would show.
    for (uint32_t x : {1u, 44100u, 512u, 64u, 16u})
        Put32(expected, x);
    PutString(expected, "Spatial");
    PutString(expected, "");
    // One byte for each of the two flags, then two zero bytes that bring the tail to 52, a
    // multiple of four.
    expected.push_back(1);
    expected.push_back(0);
    expected.push_back(0);
    expected.push_back(0);
    std::vector<uint8_t> bytes = WriteObject(*m);
    // Guards the subtraction below, which would step before the start of a shorter record.
    ASSERT_GE(bytes.size(), expected.size());
    // The game-manager part comes first; the audio fields end the record.
    std::vector<uint8_t> tail(bytes.end() - long(expected.size()), bytes.end());
    EXPECT_EQ(tail, expected);

    auto back = MakeObject<AudioManager>();
    back->Reset();
    // The read must use up exactly the bytes written. A field present on just one side of the
    // transfer would shift this count.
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
    // The record ends on a four-byte boundary even though it holds single-byte flags and a name of
    // five characters.
    EXPECT_EQ(bytes.size() % 4, 0u);
    // A separate object, reset on its own: a field lost on the way shows its reset value here
    // wherever that differs from the one written.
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
    // Edits the existing key in place, so the curve still has one key when it is read back.
    source->m_SpreadCustomCurve.GetKeysForEditing()[0].value = 0.25f;
    std::vector<uint8_t> bytes = WriteObject(*source);
    auto back = MakeObject<AudioSource>();
    // The target is not Reset before this read. The curves checked below have to come out right
    // from the record and the constructor alone.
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

// The type tree names both references by their classes, the output group's
// too, followed by the play-on-awake flag.
TEST(AudioStoredLayout, SourceTypeTreeNamesTheReferencesByClass)
{
    auto source = MakeObject<AudioSource>();
    source->Reset();
    const std::string tree = DescribeTree(BuildTree(*source));
    // The leading number is the depth in the tree and the trailing 12 is the size of a reference:
    // 4 bytes of file id and 8 of path id, the two children looked up below.
    const size_t group = tree.find("1 OutputAudioMixerGroup PPtr<AudioMixerGroup> 12 ");
    const size_t clip = tree.find("1 m_audioClip PPtr<AudioClip> 12 ");
    ASSERT_NE(group, std::string::npos) << tree;
    ASSERT_NE(clip, std::string::npos) << tree;
    EXPECT_LT(group, clip);
    // Searching from the group's position keeps a reference stored earlier in the record from
    // satisfying the check.
    EXPECT_NE(tree.find("2 m_FileID int 4 ", group), std::string::npos);
    EXPECT_NE(tree.find("2 m_PathID SInt64 8 ", group), std::string::npos);
}

namespace
{
// Old stored forms of a source, written under the current class's name.
struct SourceVersion1
{
    // The last three exist in this layout but not among the current source's settings. The reader
    // turns them into a rolloff curve.
    float volume, pitch, minVolume, maxVolume, rolloffFactor;
    bool playOnAwake, loop;
    int32_t priority; // not a field of this layout's reading: it must be passed over
    // ReadOld runs this once to build the type tree and once to write the bytes, so both describe
    // the same fields in the same order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Transfer(loop, "Loop");
        // The two flags take two bytes. This pads them to four, so the floats start on a boundary.
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(priority, "Priority");
    }
};

// Holds just the fields whose meaning changed with the version. The version itself is not a stored
// field but goes out through SetVersion, so one struct serves versions 2 and 3, and version 4 as
// the comparison.
struct SourceVersion2Or3
{
    int version;
    float maxDistance;
    AnimationCurve rolloff, panLevel, spread, reverbMix;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverbMix, "reverbZoneMixCustomCurve");
    }
};

// Plays the part of an old file: describes the old layout as a type tree, writes its bytes, then
// lets the converting read match them to the current class by that tree. Callers reset the target
// first, because fields missing from the old layout are not supplied by the data.
template <typename Old> void ReadOld(Old& old, Object& into)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        // The root carries the current class's name, so the tree is taken as an older form of
        // AudioSource.
        build.BeginTransfer("Base", "AudioSource", nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Transfer(write);
        // Writing is completed before the bytes are collected below, so that nothing is left
        // behind in the writer.
        write.GetWriter().CompleteWriting();
    }
    std::vector<uint8_t> bytes = WriterBytes(writer);
    ConvertRead(into, tree, bytes);
}

// A curve with a single key whose two slopes are equal, so one expected number covers both after a
// conversion.
AnimationCurve OneKey(float time, float value, float slope)
{
    AnimationCurve c;
    Keyframe k(time, value);
    k.inSlope = k.outSlope = slope;
    c.AddKey(k);
    return c;
}
} // namespace

TEST(AudioStoredLayout, FirstSourceLayoutRebuildsTheRolloffCurve)
{
    auto source = MakeObject<AudioSource>();
    source->Reset();
    // Values follow the order of declaration, not of transfer: volume 1, pitch 1.5, volume limits
    // 0 and 1, rolloff factor 1, then the flags and the priority.
    SourceVersion1 old{1.0f, 1.5f, 0.0f, 1.0f, 1.0f, false, true, 7};
    ReadOld(old, *source);
    EXPECT_TRUE(source->m_NeedsLegacyUpgrade);
    EXPECT_FALSE(source->m_PlayOnAwake);
    EXPECT_TRUE(source->m_Loop);
    EXPECT_EQ(source->m_Pitch, 1.5f);
    EXPECT_EQ(source->m_Priority, 128); // nothing past the first layout's fields is read
    // Mode 2 is the one that evaluates the custom curve, so the rebuilt keys take effect.
    EXPECT_EQ(source->m_RolloffMode, 2);
    // Keys at 0, then 0.1 doubling while below the maximum distance 500
    // (0.1 .. 409.6, thirteen keys), then 500. The volume at distance d is
    // min(1, 1 / d) past the first metre and 1 at distance 0.
    const AnimationCurve& c = source->m_RolloffCustomCurve;
    // Key 13 lies at 0.1 * 2^12 = 409.6. The next doubling, 819.2, is past 500, so the end key
    // follows: 1 + 13 + 1 = 15.
    ASSERT_EQ(c.GetKeyCount(), 15);
    EXPECT_EQ(c.GetKey(0).time, 0.0f);
    EXPECT_EQ(c.GetKey(0).value, 1.0f);
    EXPECT_FLOAT_EQ(c.GetKey(1).time, 0.1f);
    // 1 / 0.1 would be 10, and the cap holds it at 1.
    EXPECT_EQ(c.GetKey(1).value, 1.0f);
    EXPECT_NEAR(c.GetKey(13).time, 409.6f, 1e-3f);
    EXPECT_NEAR(c.GetKey(13).value, 1.0f / 409.6f, 1e-6f);
    EXPECT_EQ(c.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(c.GetKey(14).value, 0.002f);
    EXPECT_EQ(c.GetKey(14).inSlope, 0.0f);
}

TEST(AudioStoredLayout, SecondSourceLayoutHadItsCurvesOverDistance)
{
    // Times are divided by the maximum distance and slopes multiplied by it, because squeezing the
    // time axis steepens the curve by the same factor. Key values do not change.
    struct Case
    {
        int version;
        float maxDistance;
        float expectTime, expectSlope;
        bool expectUpgrade;
    } cases[] = {
        {2, 50.0f, 0.5f, 100.0f, true}, // 25 / 50; slope 2 * 50
        {3, 50.0f, 25.0f, 2.0f, true},  // already over 0..1: read as stored
        {4, 50.0f, 25.0f, 2.0f, false},
        {2, 0.0f, 25.0f, 2.0f, true}, // no distance to divide by: left as read
    };
    for (const Case& c : cases)
    {
        auto source = MakeObject<AudioSource>();
        // The old layout does not store the other settings, so they start from known defaults.
        source->Reset();
        SourceVersion2Or3 old{c.version,
                              c.maxDistance,
                              OneKey(25.0f, 0.5f, 2.0f),
                              OneKey(25.0f, 0.5f, 2.0f),
                              OneKey(25.0f, 0.5f, 2.0f),
                              OneKey(25.0f, 0.5f, 2.0f)};
        ReadOld(old, *source);
        // Versions 2 and 3 ask for the later upgrade step whether or not the curves were rescaled.
        // Version 4 does not.
        EXPECT_EQ(source->m_NeedsLegacyUpgrade, c.expectUpgrade) << c.version;
        // These three curves run over distance and are rescaled together for version 2. The reverb
        // mix is checked apart, below.
        for (const AnimationCurve* curve :
             {&source->m_RolloffCustomCurve, &source->m_PanLevelCustomCurve, &source->m_SpreadCustomCurve})
        {
            ASSERT_EQ(curve->GetKeyCount(), 1);
            EXPECT_FLOAT_EQ(curve->GetKey(0).time, c.expectTime) << c.version;
            EXPECT_FLOAT_EQ(curve->GetKey(0).inSlope, c.expectSlope) << c.version;
            EXPECT_FLOAT_EQ(curve->GetKey(0).outSlope, c.expectSlope) << c.version;
            EXPECT_EQ(curve->GetKey(0).value, 0.5f);
        }
        // The reverb-zone mix was always over 0..1.
        EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).time, 25.0f) << c.version;
    }
}

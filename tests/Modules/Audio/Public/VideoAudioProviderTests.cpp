// A video's sound through an audio source: the ring's size per channel count
// and rate, the "Video Audio" unit's reads in order with silence after what
// is buffered, a pending skip dropping exactly its frames, and a destroyed
// source taking its outputs with it.
#include "Modules/Audio/Public/VideoAudioProvider.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace audiotest;

namespace
{
struct ProviderTest : ::testing::Test
{
    void SetUp() override { StartManager("video-audio.wav"); }
    void TearDown() override
    {
        DestroyAll();
        StopManager();
    }
    AudioSource* MakeSource()
    {
        GameObject* go = MakeObject("video source", Vector3f(0, 0, 0));
        CoreString error;
        auto* source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        source->Reset();
        source->m_PlayOnAwake = false;
        source->m_PlayOnAwakePending = false;
        return source;
    }
};

// Reads through the unit's callback as the mixing thread would.
std::vector<float> ReadFrames(VideoAudioProvider& provider, unsigned frames)
{
    std::vector<float> out(frames * 2, -1.0f);
    AudioKit::DSPState state{provider.dsp, nullptr};
    EXPECT_EQ(VideoAudioProvider::ReadCallback(&state, nullptr, out.data(), frames, 2, 2), AudioKit::kOK);
    return out;
}
} // namespace

TEST(AudioSampleRing, CapacityIsThePowerOfTwoBelowEightBytesAFrameSecond)
{
    struct Case
    {
        int32_t channels, rate;
        uint32_t bytes;
    };
    // 8 x c x r - 1, rounded down to a power of two.
    const Case cases[] = {{2, 48000, 524288}, {1, 44100, 262144}, {6, 48000, 2097152}, {1, 1, 4}, {2, 32768, 262144}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioSampleRingBuffer::CapacityFor(c.channels, c.rate), c.bytes) << c.channels << " x " << c.rate;
}

TEST_F(ProviderTest, TheUnitReadsTheFramesInOrderAndASkipDropsExactlyItsFrames)
{
    AudioSource* source = MakeSource();
    VideoAudioProvider* provider = source->CreateVideoAudioProvider(2, 48000);
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->dsp, nullptr);
    char name[32] = {};
    provider->dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Video Audio");
    EXPECT_EQ(provider->ring.GetCapacity(), 524288u);
    EXPECT_EQ(source->GetVideoAudioProviderCount(), 1u);

    // Nothing buffered: silence, nothing moves.
    std::vector<float> silent = ReadFrames(*provider, 64);
    EXPECT_EQ(silent, std::vector<float>(128, 0.0f));

    // 1,000 frames whose left sample is the frame number and right its negation.
    std::vector<float> frames(2000);
    for (int i = 0; i < 1000; ++i)
    {
        frames[size_t(2 * i)] = float(i);
        frames[size_t(2 * i + 1)] = -float(i);
    }
    ASSERT_EQ(provider->WriteFrames(frames.data(), 1000), 1000u);
    std::vector<float> first = ReadFrames(*provider, 400);
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_EQ(first[size_t(2 * i)], float(i)) << i;
        ASSERT_EQ(first[size_t(2 * i + 1)], -float(i)) << i;
    }
    // A skip of 100 drops frames 400 to 499; the next read starts at 500 and
    // ends, after the last 500 frames, in silence.
    provider->SkipFrames(100);
    std::vector<float> rest = ReadFrames(*provider, 512);
    EXPECT_EQ(provider->pendingSkip.load(), 0);
    EXPECT_EQ(rest[0], 500.0f);
    EXPECT_EQ(rest[2 * 499], 999.0f);
    EXPECT_EQ(rest[2 * 500], 0.0f);
    EXPECT_EQ(rest[2 * 511 + 1], 0.0f);
    EXPECT_EQ(provider->ring.GetBufferedBytes(), 0u);

    // A skip larger than what is buffered drops it all and keeps the rest pending.
    ASSERT_EQ(provider->WriteFrames(frames.data(), 30), 30u);
    provider->SkipFrames(50);
    ReadFrames(*provider, 8);
    EXPECT_EQ(provider->pendingSkip.load(), 20);
    RunAudioTo(4096); // the mixer reads it too, and the mix goes on
}

TEST_F(ProviderTest, DestroyingTheSourceReleasesItsOutputs)
{
    AudioSource* source = MakeSource();
    ASSERT_NE(source->CreateVideoAudioProvider(1, 44100), nullptr);
    ASSERT_NE(source->CreateVideoAudioProvider(2, 48000), nullptr);
    EXPECT_EQ(source->GetVideoAudioProviderCount(), 2u);
    EXPECT_EQ(source->CreateVideoAudioProvider(0, 48000), nullptr) << "a track without channels has no output";
    source->ReleaseVideoAudioProviders();
    EXPECT_EQ(source->GetVideoAudioProviderCount(), 0u);
    ASSERT_NE(source->CreateVideoAudioProvider(2, 48000), nullptr);
    ASSERT_TRUE(DestroyObjectWithChecks(source));
    RunAudioTo(4096); // no unit of the destroyed source is read any more
}

// A video track that plays through a source writes into that source's
// output; once the source is gone the track's output is detached and takes
// nothing, and the track lets go of it last.
TEST_F(ProviderTest, AVideoTrackWithASourcePlaysThroughTheSourcesOutput)
{
    AudioSource* source = MakeSource();
    VideoTrackTable table(2);
    table.track(0)->audioSource = source;
    ASSERT_TRUE(table.ConfigureVideoAudioTrack(0, 2, 48000));
    ASSERT_TRUE(table.ConfigureVideoAudioTrack(1, 2, 48000)) << "a track without a source needs no output";
    EXPECT_EQ(source->GetVideoAudioProviderCount(), 1u);
    EXPECT_EQ(table.track(0)->output, nullptr) << "no ring of the track's own";
    ASSERT_NE(table.track(0)->sink, nullptr);
    auto* provider = static_cast<VideoAudioProvider*>(table.track(0)->sink.get());
    EXPECT_EQ(provider->ring.GetCapacity(), 524288u);

    std::vector<float> frames(200);
    for (int i = 0; i < 100; ++i)
    {
        frames[size_t(2 * i)] = float(i + 1);
        frames[size_t(2 * i + 1)] = -float(i + 1);
    }
    ASSERT_TRUE(table.PushVideoAudioSamples(0, frames.data(), 100));
    EXPECT_EQ(provider->ring.GetBufferedBytes(), 100u * 2u * 4u);
    ASSERT_TRUE(table.SkipVideoAudioFrames(0, 10));
    std::vector<float> heard = ReadFrames(*provider, 4);
    EXPECT_EQ(heard, (std::vector<float>{11, -11, 12, -12, 13, -13, 14, -14}));
    EXPECT_FALSE(table.SkipVideoAudioFrames(1, 10)) << "the sourceless track has no source output";

    ASSERT_TRUE(DestroyObjectWithChecks(source));
    EXPECT_TRUE(table.track(0)->sink->IsDetached());
    EXPECT_FALSE(table.PushVideoAudioSamples(0, frames.data(), 100));
    EXPECT_FALSE(table.SkipVideoAudioFrames(0, 1));
    table.resize(0); // the track's reference was the last one
}

// Disabling the source mutes its video outputs (they keep running); enabling
// it again routes them into its new dry group and unmutes them.
TEST_F(ProviderTest, ADisabledSourceMutesItsVideoOutputsUntilItIsEnabledAgain)
{
    AudioSource* source = MakeSource();
    VideoAudioProvider* provider = source->CreateVideoAudioProvider(2, 48000);
    ASSERT_NE(provider, nullptr);
    SoundChannelInstance* channel = provider->channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    AudioKit::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    EXPECT_FALSE(channel->m_Params.mute);

    source->SetEnabled(false);
    EXPECT_TRUE(channel->m_Params.mute);
    bool playing = false;
    ASSERT_EQ(kit->isPlaying(&playing), AudioKit::kOK);
    EXPECT_TRUE(playing) << "the output keeps running";

    source->SetEnabled(true);
    EXPECT_FALSE(channel->m_Params.mute);
    ASSERT_NE(source->GetDryGroup(), nullptr);
    AudioKit::ChannelGroup* group = nullptr;
    ASSERT_EQ(kit->getChannelGroup(&group), AudioKit::kOK);
    EXPECT_EQ(group, source->GetDryGroup());
    RunAudioTo(4096);
}

// The per-frame pass pushes the source's settings to its video outputs as to
// its own channel, and a source that only plays a video's sound stays on the
// active list while that output runs.
TEST_F(ProviderTest, TheFrameUpdateReachesTheVideoOutputsAndKeepsTheSourceActive)
{
    AudioSource* source = MakeSource();
    VideoAudioProvider* provider = source->CreateVideoAudioProvider(2, 48000);
    ASSERT_NE(provider, nullptr);
    SoundChannelInstance* channel = provider->channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    const float volumes[] = {0.25f, 0.75f};
    for (float volume : volumes)
    {
        source->m_Volume = volume;
        source->m_Mute = volume > 0.5f;
        source->Update(); // the manager's per-frame pass over its active sources
        EXPECT_FLOAT_EQ(channel->m_SourceVolume, volume);
        EXPECT_EQ(channel->m_Params.mute, volume > 0.5f);
        EXPECT_TRUE(source->m_ActiveNode.IsInList()) << volume;
    }
}

// The sound layer over a kit system of its own: sharing, load states,
// deferred plays, buffered channel parameters and disposal.
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "tests/support/AudioKitTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace
{
// Shared ground for the tests: the kit member is built first, SetUp lays a manager over its
// system, and TearDown deletes that manager while the kit still exists. Handles and channels are
// locals of the test bodies, so they are gone before TearDown runs.
struct SoundLayer : ::testing::Test
{
    ClockedSystem kit{"sound-layer.wav"};
    SoundManager* manager = nullptr;
    std::string clipPath;

    void SetUp() override
    {
        manager = new SoundManager(kit.system);
        clipPath = TempPath("layer-clip.wav");
        // 4800 mono frames at 48000 Hz last 100 ms, the length the sharing test expects back.
        WriteFile(clipPath, FloatWav(Sine(4800, 1, 440, 48000, 0.5f), 1, 48000));
    }
    // Deleting null does nothing, so a test may delete the manager early as long as it also clears
    // the pointer.
    void TearDown() override { delete manager; }

    StreamedResource Resource() const
    {
        StreamedResource r;
        r.m_Source = clipPath.c_str();
        return r;
    }
    // Without the non-blocking flag the sound is already loaded when GetHandle returns; the
    // deferred play test adds that flag.
    static constexpr uint32_t kSample = AudioKit::kModeCreateSample | AudioKit::kMode2D | AudioKit::kModeLoopOff;
};
} // namespace

TEST_F(SoundLayer, SameResourceSharesOneInstanceUnlessItIsAStream)
{
    SoundHandle a = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    SoundHandle b = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetInstance(), b.GetInstance());
    EXPECT_EQ(a.GetLoadState(), SoundHandle::kLoaded);
    EXPECT_FLOAT_EQ(a.GetLengthMS(), 100.0f);

    // Streams are never shared: each request opens its own.
    a.Release();
    b.Release();
    // Only the fourth argument differs from the shared requests above; the mode stays kSample, so
    // that argument alone decides against sharing.
    SoundHandle s1 = manager->GetHandle(Resource(), 0, kSample, 1, nullptr, false);
    SoundHandle s2 = manager->GetHandle(Resource(), 0, kSample, 1, nullptr, false);
    // Both handles are still held here, so the two instances cannot merely have reused one
    // address.
    EXPECT_NE(s1.GetInstance(), s2.GetInstance());
}

TEST_F(SoundLayer, LastHandleDisposesTheSoundOnTheNextUpdate)
{
    SoundHandle a = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    SoundHandle copy = a;
    a.Release();
    EXPECT_EQ(manager->DisposedCount(), 0u);
    // The last release only queues the sound: the disposed count goes to 1 and stays there until
    // Update empties the queue.
    copy.Release();
    EXPECT_EQ(manager->DisposedCount(), 1u);
    manager->Update();
    EXPECT_EQ(manager->DisposedCount(), 0u);
    EXPECT_EQ(manager->LoadedCount(), 0u);
    EXPECT_EQ(copy.GetLoadState(), SoundHandle::kNone);
}

TEST_F(SoundLayer, EmptyHandleAnswersNeutralValues)
{
    SoundHandle none;
    EXPECT_EQ(none.GetLoadState(), SoundHandle::kNone);
    EXPECT_EQ(none.GetLengthMS(), 0.0f);
    EXPECT_FALSE(none.CreateChannel(false).IsValid());
}

TEST_F(SoundLayer, MissingFileGivesAnEmptyHandle)
{
    StreamedResource r;
    r.m_Source = "/nonexistent/clip.wav";
    EXPECT_FALSE(manager->GetHandle(r, 0, kSample, 0, nullptr, false).IsValid());
}

TEST_F(SoundLayer, PlayRequestedWhileLoadingStartsWhenTheSoundIsLoaded)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample | AudioKit::kModeNonBlocking, 0, nullptr, false);
    ASSERT_TRUE(h.IsValid());
    SoundChannel ch = h.CreateChannel(false);
    ASSERT_TRUE(ch.IsValid());
    ch->setPan(-1.0f);
    // Waits at most 500 x 2 ms, about a second, and calls Update each round so the load can
    // progress. No Update follows the loop, so the play must have been attached by the time the
    // state reads loaded.
    for (int i = 0; i < 500 && h.GetLoadState() != SoundHandle::kLoaded; ++i)
    {
        usleep(2000);
        manager->Update();
    }
    ASSERT_EQ(h.GetLoadState(), SoundHandle::kLoaded);
    ASSERT_TRUE(ch.IsValid());
    ASSERT_NE(ch->GetFMODChannel(), nullptr);
    // Starts as true so that a getPaused that wrote nothing would fail the check.
    bool paused = true;
    ch->GetFMODChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
}

TEST_F(SoundLayer, WaitingWrapperBuffersAndAttachingAppliesVolumeAndPitchRules)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    // Create makes a wrapper with no kit channel even though the sound is loaded, which keeps it
    // waiting until SetFMODChannel below.
    SoundChannel ch = SoundChannel::Create(h, true);
    SoundChannelInstance* c = ch.GetInstance();
    bool flag = false;
    c->isVirtual(&flag);
    EXPECT_TRUE(flag);
    c->isPlaying(&flag);
    EXPECT_FALSE(flag);
    c->setMute(true);
    c->set3DPanLevel(1.5f);
    c->m_SourceVolume = 0.5f;
    c->m_OneShotVolumeScale = 0.4f;
    // Bit 0 lets the one-shot scale count: 0.5 x 0.4 = 0.2 while it is set, and the plain source
    // volume 0.5 once it is cleared.
    c->m_Flags |= 1u;
    c->m_Pitch = 2.0f;
    c->m_DopplerPitch = 0.5f;
    AudioKit::Channel* kc = nullptr;
    ASSERT_EQ(kit.system->playSound(AudioKit::kChannelFree, h->m_Sound, true, &kc), AudioKit::kOK);
    c->SetFMODChannel(kc);
    float volume = 0, frequency = 0;
    kc->getVolume(&volume);
    kc->getFrequency(&frequency);
    EXPECT_FLOAT_EQ(volume, 0.2f);
    EXPECT_FLOAT_EQ(frequency, 48000.0f); // 2 x 0.5 x the channel's own rate
    c->m_Flags &= ~1u;
    c->UpdateVolume();
    kc->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    // The mute and pan level set while waiting must not remain marked after attaching.
    EXPECT_EQ(c->m_Params.pending, 0u);
}

// An attached wrapper hands a missing reverb record to the kit as it came and
// reports the kit's refusal; a waiting one neither stores nor marks it.
TEST_F(SoundLayer, AMissingReverbRecordReachesTheKitAndItsRefusalIsReported)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    SoundChannel waiting = SoundChannel::Create(h, true);
    EXPECT_EQ(waiting->setReverbProperties(nullptr), AudioKit::kOK);
    EXPECT_EQ(waiting->m_Params.pending, 0u);

    SoundChannel ch = h.CreateChannel(true);
    ASSERT_NE(ch->GetFMODChannel(), nullptr);
    // Capturing starts after the waiting wrapper's call, so the text comes from the attached one.
    LogCapture log;
    EXPECT_EQ(ch->setReverbProperties(nullptr), AudioKit::kErrInvalidParam);
    const std::string text = log.Take();
    EXPECT_NE(text.find(") : Error executing m_FMODChannel->setReverbProperties(reverbproperties) (An invalid "
                        "parameter was passed"),
              std::string::npos)
        << text;
    // No kit channel is attached whose end could destroy this wrapper, so it is stopped by hand.
    waiting->Stop();
}

TEST_F(SoundLayer, StopOnAWaitingWrapperDestroysItAtOnce)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    SoundChannel ch = SoundChannel::Create(h, true);
    EXPECT_EQ(manager->ChannelCount(), 1u);
    ch->Stop();
    // The handle notices that its instance is gone, so ch must not be dereferenced after Stop.
    EXPECT_FALSE(ch.IsValid());
    EXPECT_EQ(manager->ChannelCount(), 0u);
}

TEST_F(SoundLayer, KitEndCallbackDestroysOnlyWrappers)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    SoundChannel ch = h.CreateChannel(true);
    ASSERT_TRUE(ch.IsValid());
    // Fetched while the wrapper exists, because ch can no longer supply it once the wrapper is
    // destroyed.
    AudioKit::Channel* kc = ch->GetFMODChannel();
    // User data of a sound, not a wrapper: nothing happens.
    AudioKit::Channel* other = nullptr;
    kit.system->playSound(AudioKit::kChannelFree, h->m_Sound, true, &other);
    other->setUserData(&h->m_UserData);
    // Called directly, so the channel need not really end; the callback has to tell from the user
    // data that no wrapper is behind it.
    SoundChannelInstance::FMODChannelCallback(other, AudioKit::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_TRUE(ch.IsValid());
    // Its own end: the wrapper goes.
    kc->stop();
    EXPECT_FALSE(ch.IsValid());
}

TEST_F(SoundLayer, ChannelPlaysTheSoundThroughTheKit)
{
    SoundHandle h = manager->GetHandle(Resource(), 0, kSample, 0, nullptr, false);
    // Created paused so that pan and volume are in place before the first sample is mixed.
    SoundChannel ch = h.CreateChannel(true);
    ch->setPan(-1.0f);
    ch->m_SourceVolume = 0.5f;
    ch->m_Paused = false;
    // The two fields above were written directly, past any setter, and this call carries them to
    // the kit channel.
    ch->ApplyBufferedParameters();
    kit.MixTo(512);
    std::vector<float> clip = Sine(4800, 1, 440, 48000, 0.5f);
    // Channel, sound and manager go in that order before the kit finishes, and the cleared pointer
    // keeps TearDown from deleting the manager twice.
    ch.Release();
    h.Release();
    delete manager;
    manager = nullptr;
    std::vector<int16_t> out = kit.Finish();
    // The output is interleaved stereo, so clip frame 41 is compared with out[82], its left
    // sample; full left pan leaves the mono clip there at the source volume of 0.5.
    for (int i = 0; i < 512; i += 41)
        EXPECT_NEAR(out[size_t(i) * 2], To16(clip[size_t(i)] * 0.5f), 1);
}

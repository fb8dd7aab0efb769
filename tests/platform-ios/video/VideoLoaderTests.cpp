// The video loader on clips the encoder made: properties, frames in order,
// seeking, looping, the end callback, error messages, the playback-rate
// multiplier, and the audio tap feeding the engine's ring through the
// file-range loader.
#include "engine/meshes/video/VideoTrackTable.h"
#include "engine/platform-ios/video/AVFoundationMediaLoader.h"
#include "engine/platform-ios/video/VideoReadBufferPool.h"
#include "platform/darwin/Dispatch.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VideoClips.h"

#include "engine/files/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using plat::cm::TimeGetSeconds;
using plat::cm::TimeMakeWithSeconds;

namespace
{
// Stands in for the engine's video playback: one ring per audio track.
class TestPlayback : public AVFoundationVideoPlayback
{
public:
    explicit TestPlayback(size_t tracks = 2) : table(tracks)
    {
        for (size_t i = 0; i < tracks; ++i)
            table.track(i)->audioSource = this; // every track plays through a source
    }
    bool AudioTrackIsEnabled(uint16_t t) override { return table.TrackIsEnabled(t); }
    bool AudioTrackHasOutput(uint16_t t) override { return withOutput && table.TrackHasAudioSource(t); }
    bool ConfigureAudioTrack(uint16_t t, uint32_t channels, uint32_t rate) override
    {
        configured[t] = {channels, rate};
        return table.ConfigureVideoAudioTrack(t, channels, rate);
    }
    void QueueAudioSamples(uint16_t t, const float* samples, uint32_t frames) override
    {
        table.PushVideoAudioSamples(t, samples, frames);
    }
    VideoTrackTable table;
    bool withOutput = true;
    std::map<uint16_t, std::pair<uint32_t, uint32_t>> configured;
};

struct Events
{
    int ready = 0, ended = 0;
    std::vector<std::string> errors;
};

struct Harness
{
    TestPlayback playback;
    PlayerPriv priv;
    Events events;
    std::unique_ptr<AVFoundationMediaLoader> loader;

    Harness()
    {
        UseVirtualVideoClock();
        if (GetVirtualFileSystemIfExists() == nullptr)
            CreateVirtualFileSystem();
        priv.playback = &playback;
        loader = std::make_unique<AVFoundationMediaLoader>(&priv, false);
        loader->SetReadyCallback([](void* e) { ++static_cast<Events*>(e)->ready; }, &events);
        loader->SetReachedEndCallback([](void* e) { ++static_cast<Events*>(e)->ended; }, &events);
        loader->SetErrorCallback(
            [](void* e, const CoreString& m) { static_cast<Events*>(e)->errors.emplace_back(m.c_str()); }, &events);
    }
    ~Harness()
    {
        loader->StopOutput();
        loader.reset();
        // Key loading still running on the global queues ends before the
        // next test (and before the process exits).
        plat::darwin::GlobalQueueWaitIdle();
        plat::darwin::DrainMainQueue();
        // The engine's clean-up stops the read-buffer pool's timer at
        // shutdown; a test stops it itself, so no timer outlives the process.
        ClearVideoReadBufferPool();
    }
    bool WaitReady()
    {
        return PumpMainQueueUntil([&] { return events.ready > 0 || !events.errors.empty(); });
    }
    // The frame the loader hands out for its current time, or -1.
    int FrameNow()
    {
        plat::cm::CMTime t = loader->GetCurrentTime();
        auto frame = loader->copyPixelBufferForItemTime(&t);
        return frame ? BarsFrameIndex(*frame) : -1;
    }
};

TEST(VideoLoader, OpensTheBarsClipWithItsProperties)
{
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().bars.c_str()));
    EXPECT_EQ(h.loader->GetTimeScale(), 1000000000); // before the tracks are known
    EXPECT_EQ(h.loader->GetWidth(), 0u);
    ASSERT_TRUE(h.WaitReady());
    ASSERT_TRUE(h.events.errors.empty()) << h.events.errors[0];
    EXPECT_TRUE(h.loader->IsReady());
    EXPECT_EQ(h.loader->GetWidth(), 128u);
    EXPECT_EQ(h.loader->GetHeight(), 64u);
    EXPECT_NEAR(h.loader->GetFrameRate(), 10.0, 1e-3);
    EXPECT_NEAR(h.loader->GetDuration(), 2.0, 0.01);
    EXPECT_EQ(h.loader->GetPixelFormat(), 0);
    EXPECT_EQ(h.loader->GetNumAudioTracks(), 0);
    EXPECT_EQ(h.loader->GetCompositionRateMultiplier(), 1);
}

TEST(VideoLoader, HandsOutTwentyFramesInOrderAndReachesTheEnd)
{
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().bars.c_str()));
    h.loader->Play(); // before readiness: playback starts once the outputs exist
    ASSERT_TRUE(h.WaitReady());
    EXPECT_TRUE(h.loader->IsPlaying());
    std::vector<int> frames;
    // 2.2 s of display refreshes at 60 Hz; each new frame is taken once.
    for (int tick = 0; tick <= 132; ++tick)
    {
        const int f = h.FrameNow();
        if (f != -1)
            frames.push_back(f);
        AdvanceVideoClock(1.0 / 60);
    }
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(frames, expected);
    ASSERT_TRUE(PumpMainQueueUntil([&] { return h.events.ended == 1; }));
    EXPECT_FALSE(h.loader->IsPlaying()); // the player paused at the end
}

TEST(VideoLoader, SeeksToOneSecondAndResumesFromFrameTen)
{
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().bars.c_str()));
    ASSERT_TRUE(h.WaitReady());
    h.loader->Play();
    AdvanceVideoClock(0.35);
    EXPECT_EQ(h.FrameNow(), 3);
    bool seeked = false;
    h.loader->SeekTo(
        TimeMakeWithSeconds(1.0, 600), true, [](void* s) { *static_cast<bool*>(s) = true; }, &seeked,
        plat::cm::TimeZero(), plat::cm::TimeZero());
    ASSERT_TRUE(PumpMainQueueUntil([&] { return seeked; }));
    EXPECT_NEAR(TimeGetSeconds(h.loader->GetCurrentTime()), 1.0, 1e-3);
    EXPECT_EQ(h.FrameNow(), 10);
    AdvanceVideoClock(0.1);
    EXPECT_EQ(h.FrameNow(), 11);
    // Backwards too.
    h.loader->SeekTo(TimeMakeWithSeconds(0.5, 600));
    EXPECT_EQ(h.FrameNow(), 5);
}

TEST(VideoLoader, LoopsBackToTheFirstFrame)
{
    Harness h;
    h.loader->SetLoop(true); // before readiness: no effect
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().bars.c_str()));
    ASSERT_TRUE(h.WaitReady());
    EXPECT_FALSE(h.loader->GetLoop());
    h.loader->SetLoop(true);
    EXPECT_TRUE(h.loader->GetLoop());
    h.loader->Play();
    AdvanceVideoClock(1.95);
    EXPECT_EQ(h.FrameNow(), 19);
    AdvanceVideoClock(0.1);
    ASSERT_TRUE(PumpMainQueueUntil([&] { return h.events.ended == 1; }));
    EXPECT_TRUE(h.loader->IsPlaying());
    EXPECT_LT(TimeGetSeconds(h.loader->GetCurrentTime()), 0.1);
    EXPECT_EQ(h.FrameNow(), 0);
    AdvanceVideoClock(0.25);
    EXPECT_EQ(h.FrameNow(), 2);
}

// A sound file of another container kind: a second of 8 kHz mono 16-bit PCM.
std::string WriteWaveFile()
{
    const std::string path = TestVideoClips().dir + "/sound.wav";
    const uint32_t dataBytes = 16000;
    std::string bytes = "RIFF";
    auto u32 = [&bytes](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&bytes](uint16_t v)
    {
        bytes.push_back(char(v & 0xFF));
        bytes.push_back(char(v >> 8));
    };
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // samples a second
    u32(16000); // bytes a second
    u16(2);     // block size
    u16(16);    // bits a sample
    bytes += "data";
    u32(dataBytes);
    bytes.append(dataBytes, '\0');
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

TEST(VideoLoader, ReportsErrorsWithTheirMessages)
{
    const VideoClips& c = TestVideoClips();
    const std::string wave = WriteWaveFile();
    struct Case
    {
        std::string path;
        std::string message;
    } cases[] = {
        {c.missing, "Player failed to load \"file://" + c.missing + "\""},
        {c.garbage, "Player failed to load \"file://" + c.garbage + "\""},
        {c.audioOnly, "No video tracks found in file://" + c.audioOnly},
        // Only movie containers are opened at all.
        {wave, "Player failed to load \"file://" + wave + "\""},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.path);
        Harness h;
        ASSERT_TRUE(h.loader->OpenWithURL(k.path.c_str()));
        ASSERT_TRUE(PumpMainQueueUntil([&] { return !h.events.errors.empty(); }));
        EXPECT_EQ(h.events.errors[0], k.message);
        EXPECT_EQ(h.events.ready, 0);
    }
    // An empty text fails at once: closed, status 2.
    Harness h;
    EXPECT_FALSE(h.loader->OpenWithURL(""));
    EXPECT_EQ(h.loader->GetStatus(), 2);
    // Opening an open loader closes it and leaves status 2.
    ASSERT_TRUE(h.loader->OpenWithURL(c.bars.c_str()));
    EXPECT_FALSE(h.loader->OpenWithURL(c.bars.c_str()));
    EXPECT_EQ(h.loader->GetStatus(), 2);
    EXPECT_FALSE(h.loader->IsReady());
}

TEST(VideoLoader, ADamagedClipFailsOrEndsWithoutCrashing)
{
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().corrupt.c_str()));
    h.loader->Play();
    ASSERT_TRUE(PumpMainQueueUntil([&] { return h.events.ready > 0 || !h.events.errors.empty(); }));
    // Whatever the container still yields, asking for frames is safe.
    for (int i = 0; i < 30; ++i)
    {
        h.FrameNow();
        AdvanceVideoClock(0.1);
    }
    SUCCEED();
}

TEST(VideoLoader, RewritesBackslashesInURLsWithAWarning)
{
    LogCapture log;
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL("http://127.0.0.1:9\\clips\\bars.mp4"));
    const std::string expected = "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. "
                                 "They were changed to '/'.\nhttp://127.0.0.1:9\\clips\\bars.mp4\n";
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages[0], expected);
    // Port 9 refuses: the open fails through the error callback, no crash.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return !h.events.errors.empty(); }));
    EXPECT_EQ(h.events.errors[0], "Player failed to load \"http://127.0.0.1:9/clips/bars.mp4\"");
}

TEST(VideoLoader, OpensAFileURLTextAsALocalPath)
{
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithURL(("FILE://" + TestVideoClips().bars).c_str()));
    ASSERT_TRUE(h.WaitReady());
    EXPECT_TRUE(h.events.errors.empty());
    EXPECT_EQ(h.loader->GetWidth(), 128u);
}

// Multiplier and player rate for a requested rate, from multiplier a: the
// power of two nearest |r| on a log scale is taken when |r| > 2a or (a >= 2
// and |r| <= a / 2); the player runs at r / c.
TEST(VideoLoader, ChoosesTheCompositionMultiplierForARate)
{
    struct Case
    {
        float first, rate;
        int multiplier;
        float playerRate;
    } cases[] = {
        {1, 3, 4, 0.75f},   // log2 3 = 1.58, floor(2.08) = 2
        {1, 5, 4, 1.25f},   // log2 5 = 2.32, floor(2.82) = 2
        {1, -2, 1, -2.0f},  // |r| = 2 is not above 2
        {3, 0.4f, 1, 0.4f}, // from 4: 0.4 <= 2, floor(max(log2 0.4, 0) + 0.5) = 0
        {1, 1, 1, 1.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.rate);
        Harness h;
        ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().bars.c_str()));
        ASSERT_TRUE(h.WaitReady());
        h.loader->Play();
        // The frame loop drains the main queue between refreshes; the seek
        // that starting playback makes completes there.
        ASSERT_TRUE(PumpMainQueueUntil([&] { return !h.loader->IsSeekPending(); }));
        AdvanceVideoClock(0.5);
        h.loader->SetPlaybackRate(k.first);
        ASSERT_TRUE(PumpMainQueueUntil([&] { return !h.loader->IsSeekPending(); }));
        h.loader->SetPlaybackRate(k.rate);
        EXPECT_EQ(h.loader->GetCompositionRateMultiplier(), k.multiplier);
        EXPECT_FLOAT_EQ(h.loader->player()->rate(), k.playerRate);
        EXPECT_FLOAT_EQ(h.loader->GetPlaybackRate(), k.rate);
        // The position survives the change (0.5 s in asset time).
        EXPECT_NEAR(TimeGetSeconds(h.loader->GetCurrentTime()), 0.5, 0.02);
        ASSERT_TRUE(PumpMainQueueUntil([&] { return !h.loader->IsSeekPending(); }));
        EXPECT_NEAR(TimeGetSeconds(h.loader->GetCurrentTime()), 0.5, 0.02);
    }
}

// Interleaved stereo samples per channel.
int ZeroCrossings(const std::vector<float>& interleaved, int channel, size_t from, size_t frames)
{
    int n = 0;
    for (size_t i = from + 1; i < from + frames; ++i)
    {
        const float a = interleaved[(i - 1) * 2 + channel], b = interleaved[i * 2 + channel];
        if ((a < 0) != (b < 0))
            ++n;
    }
    return n;
}

TEST(VideoLoader, TheAudioTapFeedsTheToneThroughTheFileRangeLoader)
{
    const VideoClips& c = TestVideoClips();
    Harness h;
    ASSERT_TRUE(h.loader->OpenWithFile(c.embedded.c_str(), c.embeddedOffset, c.embeddedSize));
    ASSERT_TRUE(h.WaitReady());
    ASSERT_TRUE(h.events.errors.empty()) << h.events.errors[0];
    ASSERT_EQ(h.loader->GetNumAudioTracks(), 1);
    EXPECT_EQ(h.loader->GetNumAudioChannels(0), 2);
    EXPECT_EQ(h.loader->GetNumAudioChannels(1), 0);
    EXPECT_STREQ(h.loader->GetAudioLanguageCode(0).c_str(), "eng");
    EXPECT_STREQ(h.loader->GetAudioLanguageCode(3).c_str(), "");
    EXPECT_EQ(h.playback.configured[0], (std::pair<uint32_t, uint32_t>(2, 44100)));
    EXPECT_EQ(h.FrameNow(), 0); // the picture comes through the provider too

    h.loader->Play();
    AdvanceVideoClock(1.2);
    VideoAudioOutput* out = h.playback.table.track(0)->output.get();
    ASSERT_NE(out, nullptr);
    const size_t frames = 48000;
    ASSERT_TRUE(PumpMainQueueUntil([&] { return out->ring.AvailableBytes() >= frames * 2 * 4; }));
    std::vector<float> samples(frames * 2);
    ASSERT_EQ(out->ring.Read(samples.data(), static_cast<uint32_t>(samples.size())), samples.size());
    // One second after the encoder's start-up: 440 Hz crosses zero 880
    // times, 880 Hz 1760 times; the channels stay apart when interleaved.
    EXPECT_NEAR(ZeroCrossings(samples, 0, 2048, 44100), 880, 6);
    EXPECT_NEAR(ZeroCrossings(samples, 1, 2048, 44100), 1760, 10);
    // Amplitude 0.5: a sine's RMS is 0.5 / sqrt 2 = 0.354.
    double sum = 0;
    for (size_t i = 2048; i < 2048 + 44100; ++i)
        sum += double(samples[i * 2]) * samples[i * 2];
    EXPECT_NEAR(std::sqrt(sum / 44100), 0.354, 0.03);

    // The loader's answers to the framework's byte requests.
    plat::av::ResourceLoadingRequest info;
    info.url = *plat::ns::URL::URLWithString("orvexvideo://x");
    info.m_HasInfo = true;
    EXPECT_TRUE(h.loader->shouldWaitForLoadingOfRequestedResource(info));
    EXPECT_EQ(info.contentInformationRequest()->contentType, "public.mpeg-4");
    EXPECT_EQ(info.contentInformationRequest()->contentLength, static_cast<int64_t>(c.embeddedSize));
    EXPECT_TRUE(info.contentInformationRequest()->byteRangeAccessSupported);
    plat::av::ResourceLoadingRequest data;
    data.url = info.url;
    data.m_HasData = true;
    data.m_Data.requestedOffset = 0;
    data.m_Data.requestedLength = 20 << 20;
    EXPECT_TRUE(h.loader->shouldWaitForLoadingOfRequestedResource(data));
    EXPECT_TRUE(data.m_Finished);
    EXPECT_EQ(data.m_Received.size(), c.embeddedSize); // one chunk once the tracks are known
    plat::av::ResourceLoadingRequest other;
    other.url = *plat::ns::URL::URLWithString("https://example.invalid/x");
    other.m_HasInfo = true;
    EXPECT_FALSE(h.loader->shouldWaitForLoadingOfRequestedResource(other));
}

TEST(VideoLoader, AnEnabledTrackWithoutAnOutputPlaysDirectly)
{
    Harness h;
    h.playback.withOutput = false;
    ASSERT_TRUE(h.loader->OpenWithURL(TestVideoClips().tone.c_str()));
    ASSERT_TRUE(h.WaitReady());
    ASSERT_EQ(h.loader->DirectAudioInfos().size(), 1u);
    EXPECT_FLOAT_EQ(h.loader->GetDirectAudioVolume(0), 1.0f);
    EXPECT_FALSE(h.loader->GetDirectAudioMute(0));
    EXPECT_FALSE(h.loader->GetDirectAudioMute(5));
    EXPECT_FLOAT_EQ(h.loader->GetDirectAudioVolume(5), 0.0f);
    // A volume set while muted is kept and applied when unmuting.
    h.loader->SetDirectAudioMute(true, 0);
    h.loader->SetDirectAudioVolume(0.25f, 0);
    auto item = h.loader->player()->currentItem();
    ASSERT_EQ(item->audioMix()->inputParameters.size(), 1u);
    EXPECT_FLOAT_EQ(item->audioMix()->inputParameters[0]->volume, 0.0f);
    h.loader->SetDirectAudioMute(false, 0);
    EXPECT_FLOAT_EQ(h.loader->player()->currentItem()->audioMix()->inputParameters[0]->volume, 0.25f);
    EXPECT_TRUE(h.playback.configured.empty());
}

} // namespace

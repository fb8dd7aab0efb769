// The engine's video pieces: the audio ring, the track table and the file
// range provider, and the loader's pool of read buffers.
#include "engine/meshes/video/VideoDataFileProvider.h"
#include "engine/meshes/video/VideoTrackTable.h"
#include "engine/platform-ios/video/VideoReadBufferPool.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VideoClips.h"

#include "engine/files/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{
TEST(VideoAudioRing, KeepsWholeFramesAndWrapsAroundTheEnd)
{
    VideoAudioRingBuffer ring(8000);
    ASSERT_EQ(ring.capacity(), 8192u); // rounded up to a power of two
    // 24 stereo frames in, 24 out: the positions now sit 192 bytes in.
    std::vector<float> in(2048 * 2), out(2048 * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i);
    EXPECT_EQ(ring.Write(in.data(), 48, 2), 48u);
    EXPECT_EQ(ring.Read(out.data(), 48), 48u);
    // 1024 frames (8192 bytes) fill it completely, wrapping past the end.
    EXPECT_EQ(ring.Write(in.data(), 2048, 2), 2048u);
    EXPECT_EQ(ring.AvailableBytes(), 8192u);
    EXPECT_EQ(ring.Write(in.data(), 2, 2), 0u); // full
    EXPECT_EQ(ring.Read(out.data(), 2048), 2048u);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(out[i], in[i]);
    // Three channels: 12-byte frames; 64 bytes of room take 5 frames.
    VideoAudioRingBuffer small(64);
    EXPECT_EQ(small.Write(in.data(), 30, 3), 15u); // 60 of 64 bytes
}

TEST(VideoTrackTable, DropsWhatDoesNotFitWithAWarning)
{
    VideoTrackTable table(2);
    int source = 0;
    table.track(0)->audioSource = &source;
    EXPECT_TRUE(table.ConfigureVideoAudioTrack(0, 0, 44100)); // nothing to do
    EXPECT_EQ(table.track(0)->output, nullptr);
    EXPECT_TRUE(table.ConfigureVideoAudioTrack(1, 2, 44100)); // no audio source: true, no output
    EXPECT_EQ(table.track(1)->channelCount, 2);
    EXPECT_EQ(table.track(1)->output, nullptr);
    EXPECT_FALSE(table.PushVideoAudioSamples(1, nullptr, 10));
    EXPECT_FALSE(table.PushVideoAudioSamples(7, nullptr, 10));
    // A ring with room for exactly 1000 stereo frames: 1 s at 1000 Hz is
    // 8000 bytes, rounded up to 8192; 24 frames (192 bytes) already wait.
    ASSERT_TRUE(table.ConfigureVideoAudioTrack(0, 2, 1000));
    std::vector<float> samples(1024 * 2, 0.5f);
    ASSERT_TRUE(table.PushVideoAudioSamples(0, samples.data(), 24));
    LogCapture log;
    ASSERT_TRUE(table.PushVideoAudioSamples(0, samples.data(), 1024));
    EXPECT_EQ(table.track(0)->output->ring.AvailableBytes(), 8192u);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "VideoPlayback audio buffer overflow.  24 sample frames discarded.");
    table.track(0)->active = 0;
    EXPECT_FALSE(table.PushVideoAudioSamples(0, samples.data(), 1));
}

TEST(VideoDataFileProvider, ReadsOnlyItsRange)
{
    if (GetVirtualFileSystemIfExists() == nullptr)
        CreateVirtualFileSystem();
    const std::string path = TestVideoClips().dir + "/range.bin";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < 1000; ++i)
            std::fputc(i & 0xFF, f);
        std::fclose(f);
    }
    VideoDataFileProvider p;
    ASSERT_TRUE(p.Init(path.c_str(), 100, 0));
    EXPECT_EQ(p.GetSize(), 900u); // the rest of the file after the offset
    EXPECT_EQ(p.GetPosition(), 0u);
    uint8_t bytes[16];
    ASSERT_EQ(p.ReadAt(0, bytes, 4), 4u);
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(p.ReadAt(898, bytes, 16), 2u); // clipped at the range's end
    EXPECT_EQ(bytes[1], (999 & 0xFF));
    EXPECT_EQ(p.ReadAt(900, bytes, 16), 0u);
    ASSERT_TRUE(p.Seek(10));
    ASSERT_EQ(p.Read(3, bytes), 3u);
    EXPECT_EQ(bytes[0], 110);
    EXPECT_EQ(p.GetPosition(), 13u);
    ASSERT_TRUE(p.Init(path.c_str(), 200, 50));
    EXPECT_EQ(p.GetSize(), 50u);
    // Ranges outside the file and missing files are refused.
    EXPECT_FALSE(p.Init(path.c_str(), 1001, 0));
    EXPECT_FALSE(p.Init(path.c_str(), 900, 101));
    EXPECT_FALSE(p.Init((path + ".missing").c_str(), 0, 0));
    EXPECT_EQ(p.GetSize(), 0u);
    EXPECT_EQ(p.ReadAt(0, bytes, 4), 0u);
    EXPECT_FALSE(p.Seek(0));
}

void WaitForTicks(uint64_t n)
{
    ASSERT_TRUE(PumpMainQueueUntil([&] { return VideoReadBufferPoolTimerTicks() >= n; }, 60));
}

TEST(VideoReadBufferPool, AgesIdleBuffersAndFreesThemOnTheTenthTick)
{
    UseVirtualVideoClock();
    ClearVideoReadBufferPool();
    const uint64_t base = VideoReadBufferPoolTimerTicks();
    void* a = AcquireVideoReadBuffer();
    ReleaseVideoReadBuffer(a);
    EXPECT_TRUE(VideoReadBufferPoolTimerRunning());
    // The timer fires at once: age 0 -> 1.
    WaitForTicks(base + 1);
    EXPECT_EQ(VideoReadBufferPoolAges(), std::vector<int32_t>({1}));
    // The newest idle buffer is reused first.
    EXPECT_EQ(AcquireVideoReadBuffer(), a);
    ReleaseVideoReadBuffer(a);
    for (int tick = 2; tick <= 9; ++tick)
    {
        AdvanceVideoClock(1.0);
        WaitForTicks(base + tick);
    }
    // Ages: released again at 0 after tick 1, so 8 after tick 9 (limit 9 with one idle).
    EXPECT_EQ(VideoReadBufferPoolAges(), std::vector<int32_t>({8}));
    AdvanceVideoClock(1.0);
    WaitForTicks(base + 10);
    EXPECT_EQ(VideoReadBufferPoolAges(), std::vector<int32_t>({9}));
    AdvanceVideoClock(1.0);
    WaitForTicks(base + 11);
    EXPECT_TRUE(VideoReadBufferPoolAges().empty());
    ASSERT_TRUE(PumpMainQueueUntil([] { return !VideoReadBufferPoolTimerRunning(); }, 10));
}

TEST(VideoReadBufferPool, FreesEveryIdleBufferAtOnceWhenMoreThanTenWait)
{
    UseVirtualVideoClock();
    ClearVideoReadBufferPool();
    const uint64_t base = VideoReadBufferPoolTimerTicks();
    std::vector<void*> buffers;
    for (int i = 0; i < 12; ++i)
        buffers.push_back(AcquireVideoReadBuffer());
    for (void* b : buffers)
        ReleaseVideoReadBuffer(b);
    // The first tick may have run while they came back; the first one that
    // sees all twelve (n = 12, limit -2) keeps none.
    AdvanceVideoClock(1.0);
    EXPECT_TRUE(PumpMainQueueUntil([] { return VideoReadBufferPoolAges().empty(); }, 60));
    EXPECT_LE(VideoReadBufferPoolTimerTicks(), base + 2);
    ClearVideoReadBufferPool();
}
} // namespace

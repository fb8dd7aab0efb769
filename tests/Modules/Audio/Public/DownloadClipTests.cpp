// Clips made from downloads and from queued PCM bytes: the audio type from
// the URL, the refusals, the download file callbacks, and sounds that wait
// for their data.
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace audiotest;

namespace
{
// A download whose bytes the test hands over piece by piece.
class FakeDownload final : public AudioDownloadSource
{
public:
    // Takes the complete content up front, but none of it counts as received until Arrive is
    // called. An empty download is done from the start.
    explicit FakeDownload(std::vector<uint8_t> all) : m_All(std::move(all)) {}
    // The count starts at 0 and the test itself takes no reference, so refs shows just what the
    // code under test still holds. Release never deletes, because the tests keep the download on
    // the stack.
    void Retain() override { ++refs; }
    void Release() override { --refs; }
    bool IsDone() override { return m_Received == m_All.size(); }
    void LockData() override { ++locks; }
    void UnlockData() override { --locks; }
    uint32_t GetExpectedSize() override { return uint32_t(m_All.size()); }
    // Hands out the whole buffer, including bytes that have not arrived yet. A reader has to limit
    // itself by GetReceivedCount.
    const uint8_t* GetData() override { return m_All.data(); }
    uint32_t GetReceivedCount() override { return uint32_t(m_Received); }
    // Capped at the full size, so a test can pass a large count to finish the download. Nobody is
    // notified of the new bytes.
    void Arrive(size_t count) { m_Received = std::min(m_All.size(), m_Received + count); }
    // A download that started over has fewer bytes than a reader saw before.
    void StartOver(size_t count) { m_Received = std::min(m_All.size(), count); }

    int refs = 0;
    int locks = 0;

private:
    std::vector<uint8_t> m_All;
    size_t m_Received = 0;
};

// Receives what DownloadStreamFile::Open writes. The handle and user values are then passed back
// to Seek, Read and Close.
struct OpenFile
{
    void* handle = nullptr;
    void* user = nullptr;
    unsigned size = 0;
};
} // namespace

// The cases cover an upper-case extension, a query string after the extension, a given type that
// is used in place of the URL, and a trailing slash that leaves the last component empty. An
// expected type of 0 means that none was found and the call must return false.
TEST(DownloadClips, AudioTypeComesFromTheLastPathComponentsExtension)
{
    StartManager("download-types.wav");
    const struct
    {
        const char* url;
        int32_t given;
        int32_t expect;
    } cases[] = {
        {"http://example.test/music/Theme.OGG", 0, 14}, {"http://example.test/a.mp3", 0, 13},
        {"http://example.test/a.mp2", 0, 13},           {"http://example.test/a.wav?version=2", 0, 20},
        {"http://example.test/loop.xm", 0, 21},         {"http://example.test/sound", 20, 20}, // a given type wins
        {"http://example.test/a.ogg/", 0, 0}, // the last component has no extension
    };
    for (const auto& c : cases)
    {
        FakeDownload download({1, 2, 3, 4});
        AudioClip* clip = MakeClip("", 1, 44100, 1.0f);
        LogCapture log;
        const bool made = CreateClipFromDownload(*clip, &download, c.url, false, false, c.given);
        // The legacy data must exist even after a refusal, since the type is read from it in every
        // case.
        ASSERT_NE(clip->m_LegacyData, nullptr);
        EXPECT_EQ(clip->m_LegacyData->audioType, c.expect) << c.url;
        EXPECT_EQ(made, c.expect != 0) << c.url;
        if (c.expect == 0)
        {
            EXPECT_NE(log.Take().find("Unable to determine the audio type from the URL (" + std::string(c.url) +
                                      ") . Please specify the type."),
                      std::string::npos);
        }
        DestroyAll(); // the clip holds the download, which ends with this iteration
    }
    StopManager();
}

TEST(DownloadClips, StreamedTrackerDownloadsAndUnknownTypesMakeNoClip)
{
    StartManager("download-refusals.wav");
    FakeDownload download({1, 2, 3, 4});
    LogCapture log;
    EXPECT_EQ(CreateAudioClipFromDownload(&download, "http://example.test/song.xm", true, false, 0), nullptr);
    EXPECT_NE(log.Take().find("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully "
                              "downloaded before they can play."),
              std::string::npos);
    // The extension has to match as a whole: "ogg3" is not taken for "ogg".
    EXPECT_EQ(CreateAudioClipFromDownload(&download, "http://example.test/song.ogg3", false, false, 0), nullptr);
    // Nothing was kept of the download.
    EXPECT_EQ(download.refs, 0);
    StopManager();
}

TEST(DownloadClips, FileCallbacksReadOnlyWhatHasArrived)
{
    std::vector<uint8_t> bytes(5000);
    // The pattern lets a byte tell its offset, modulo 256, so the checks below show that a read
    // began at the right place.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    FakeDownload download(bytes);
    StartManager("download-file.wav");
    AudioClip* clip = MakeClip("", 1, 44100, 1.0f);
    // Keep the source registered under its name without making a sound: a
    // streamed request would try to open it at once.
    EnsureLegacyData(*clip);
    ASSERT_FALSE(CreateClipFromDownload(*clip, &download, "http://example.test/x.unknown", false, false, 0));
    ASSERT_TRUE(CreateClipFromDownload(*clip, &download, "http://example.test/x.wav", false, false, 0));
    // Two attempts were made on this clip, but the refused one left no reference behind.
    EXPECT_EQ(download.refs, 1);
    const std::string name = DownloadStreamFile::NameOf(&download);

    OpenFile f;
    // A name that belongs to no registered download is an invalid parameter, while the right name
    // with no bytes received, as in the next Open, is merely not ready.
    EXPECT_EQ(DownloadStreamFile::Open("download-source:0x1", 0, &f.size, &f.handle, &f.user),
              AudioKit::kErrInvalidParam);
    EXPECT_EQ(DownloadStreamFile::Open(name.c_str(), 0, &f.size, &f.handle, &f.user), AudioKit::kErrNotReady);
    download.Arrive(3000);
    ASSERT_EQ(DownloadStreamFile::Open(name.c_str(), 0, &f.size, &f.handle, &f.user), AudioKit::kOK);
    // The size is the expected total, not the 3000 bytes received so far.
    EXPECT_EQ(f.size, 5000u);

    std::vector<uint8_t> out(4096);
    unsigned got = 0;
    EXPECT_EQ(DownloadStreamFile::Seek(f.handle, 2000, f.user), AudioKit::kOK);
    // From 2000 only 1000 of the 3000 received bytes remain, so the 4096-byte request is cut
    // short: the bytes are delivered, and the result is end of file although the download goes on.
    EXPECT_EQ(DownloadStreamFile::Read(f.handle, out.data(), 4096, &got, f.user), AudioKit::kErrFileEOF);
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(out[0], uint8_t(2000 * 7));
    EXPECT_EQ(out[999], uint8_t(2999 * 7));
    // Seeking is limited by what has arrived, here 3000. Once all 5000 bytes are in, the limit
    // moves to the end and 5001 is the offset refused.
    EXPECT_EQ(DownloadStreamFile::Seek(f.handle, 3001, f.user), AudioKit::kErrFileCouldNotSeek);
    download.Arrive(2000);
    EXPECT_EQ(DownloadStreamFile::Seek(f.handle, 5001, f.user), AudioKit::kErrFileCouldNotSeek);
    EXPECT_EQ(DownloadStreamFile::Seek(f.handle, 4000, f.user), AudioKit::kOK);
    EXPECT_EQ(DownloadStreamFile::Read(f.handle, out.data(), 500, &got, f.user), AudioKit::kOK);
    EXPECT_EQ(got, 500u);
    EXPECT_EQ(out[0], uint8_t(4000 * 7));
    // Every LockData made by the callbacks, including those on the failing paths, has been matched
    // by an UnlockData.
    EXPECT_EQ(download.locks, 0);
    EXPECT_EQ(DownloadStreamFile::Close(nullptr, f.user), AudioKit::kErrInvalidParam);
    EXPECT_EQ(DownloadStreamFile::Close(f.handle, f.user), AudioKit::kOK);
    // Destroying the clip gives back the one reference. This has to happen while the download, a
    // local of this test, still exists.
    DestroyAll();
    EXPECT_EQ(download.refs, 0);
    StopManager();
}

TEST(DownloadClips, ReadBeyondTheArrivedBytesIsNotReady)
{
    std::vector<uint8_t> bytes(100, 1);
    FakeDownload download(bytes);
    StartManager("download-notready.wav");
    AudioClip* clip = MakeClip("", 1, 44100, 1.0f);
    ASSERT_TRUE(CreateClipFromDownload(*clip, &download, "http://example.test/x.wav", false, false, 0));
    download.Arrive(10);
    OpenFile f;
    const std::string name = DownloadStreamFile::NameOf(&download);
    ASSERT_EQ(DownloadStreamFile::Open(name.c_str(), 0, &f.size, &f.handle, &f.user), AudioKit::kOK);
    // A position equal to the received count is still a valid seek target.
    ASSERT_EQ(DownloadStreamFile::Seek(f.handle, 10, f.user), AudioKit::kOK);
    std::vector<uint8_t> out(16);
    // Starts at a nonzero value so that the 0 expected below proves that Read wrote it.
    unsigned got = 99;
    // At the end of what arrived: nothing more to read yet.
    EXPECT_EQ(DownloadStreamFile::Read(f.handle, out.data(), 16, &got, f.user), AudioKit::kErrFileEOF);
    EXPECT_EQ(got, 0u);
    // Behind the reader's position: the read waits for the bytes.
    download.StartOver(4);
    // The position is 10 but just 4 bytes are there. Position equal to the count gave end of file
    // above; position beyond it gives not ready.
    EXPECT_EQ(DownloadStreamFile::Read(f.handle, out.data(), 16, &got, f.user), AudioKit::kErrNotReady);
    DownloadStreamFile::Close(f.handle, f.user);
    StopManager();
}

TEST(DownloadClips, AWholeDownloadBecomesASoundOnlyWhenDone)
{
    std::vector<float> tone = kittest::Sine(4800, 1, 440.0, 48000, 0.5f);
    FakeDownload download(kittest::FloatWav(tone, 1, 48000));
    StartManager("download-sound.wav");
    AudioClip* clip = MakeClip("", 1, 48000, 0.1f);
    download.Arrive(100);
    // The call succeeds with 100 bytes received: the clip accepts the download and stays without a
    // sound, with load status 3, until the data is complete.
    ASSERT_TRUE(CreateClipFromDownload(*clip, &download, "http://example.test/tone.wav", false, false, 0));
    EXPECT_FALSE(clip->m_Sound.IsValid());
    EXPECT_EQ(clip->m_LegacyData->loadStatus, 3);
    // Far more than the file holds (4800 float samples are 19200 bytes plus the header), so Arrive
    // caps it and IsDone becomes true.
    download.Arrive(1u << 20);
    // The arrival alone changes nothing in the clip; this call makes it look at the download again
    // and create the sound.
    ReloadLegacySound(*clip);
    EXPECT_TRUE(clip->m_Sound.IsValid());
    EXPECT_EQ(clip->m_LegacyData->loadStatus, 0);
    StopManager();
}

TEST(DownloadClips, QueuedBytesAreHandedOutOnlyWhole)
{
    StartManager("download-queue.wav");
    AudioClip* plain = MakeClip("", 1, 48000, 0.1f);
    uint8_t out[8] = {};
    LogCapture log;
    // Nothing was ever queued on this clip, so it has no legacy data and the request is refused
    // with an error. QueueAudioData is what makes the second clip usable here.
    EXPECT_FALSE(GetQueuedAudioData(*plain, out, 4));
    EXPECT_NE(log.Take().find("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on "
                              "non-legacy AudioClip!"),
              std::string::npos);
    AudioClip* clip = MakeClip("", 1, 48000, 0.1f);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    QueueAudioData(*clip, bytes, 6);
    // Asking for 8 of 6 bytes fails and consumes nothing, as the next read still starts at byte 1.
    // After 4 are taken, 2 remain: a request for 4 fails again and one for 2 returns 5 and 6.
    EXPECT_FALSE(GetQueuedAudioData(*clip, out, 8));
    ASSERT_TRUE(GetQueuedAudioData(*clip, out, 4));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    EXPECT_FALSE(GetQueuedAudioData(*clip, out, 4));
    ASSERT_TRUE(GetQueuedAudioData(*clip, out, 2));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    StopManager();
}

#pragma once
// The container and codec layer under the media stand-ins: one open movie
// (a path, or bytes served by a ByteSource), its tracks, and decoding of its
// video track into 32-bit BGRA pixel buffers and of its audio tracks into
// planar 32-bit float samples. Every read checks what the container claims
// (sizes, stream counts, timestamps) before use; a damaged file fails with
// a message and never crashes.
#include "platform/corevideo/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::av
{
// Random-access bytes of a movie; called from decoding threads.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Total size, or -1 when it cannot be known.
    virtual int64_t size() = 0;
    // Bytes read into `dst` at `position` (0 at the end), or -1 on an error.
    virtual int64_t read(int64_t position, void* dst, int64_t length) = 0;
};

enum class TrackKind
{
    Video,
    Audio,
    Other,
};

struct TrackInfo
{
    TrackKind kind = TrackKind::Other;
    int trackID = 0;     // 1-based, in the container's order
    int streamIndex = 0; // the container's stream number
    // Video: pixel size, natural time scale, frames per second, alpha.
    int width = 0, height = 0;
    int32_t timeScale = 0;
    double frameRate = 0;
    bool hasAlpha = false;
    // Audio.
    int channels = 0;
    int sampleRate = 0;
    std::string language;
    double startSeconds = 0;
    double durationSeconds = 0;
    bool decodable = false;
};

struct VideoFrame
{
    double seconds = 0; // presentation time from the start of the movie
    std::shared_ptr<cv::PixelBuffer> pixels;
};

struct AudioBlock
{
    int audioTrack = 0; // index among the audio tracks
    double seconds = 0;
    int frames = 0;
    int channels = 0;
    std::vector<float> planar; // channel c's samples at [c * frames, (c + 1) * frames)
};

class MediaFile
{
public:
    // Null with `error` set when the movie cannot be opened or has no stream.
    static std::unique_ptr<MediaFile> OpenPath(const std::string& path, std::string* error);
    static std::unique_ptr<MediaFile> OpenSource(std::shared_ptr<ByteSource> source, std::string* error);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    const std::vector<TrackInfo>& tracks() const { return m_Tracks; }
    double durationSeconds() const { return m_Duration; }
    const TrackInfo* firstVideoTrack() const;
    size_t audioTrackCount() const;

    // Video: frames of the first video track in presentation order. Seeking
    // moves to the key frame at or before the time; frames before it are
    // decoded and dropped by the caller as it needs. False at the end or on
    // a decoding error (`lastError` says which).
    bool seekVideo(double seconds);
    bool nextVideoFrame(VideoFrame* out);
    // Audio: blocks of every decodable audio track, in file order.
    bool seekAudio(double seconds);
    bool nextAudioBlock(AudioBlock* out);
    const std::string& lastError() const { return m_LastError; }

    struct Impl;

private:
    MediaFile();
    bool openCommon(std::string* error);
    std::unique_ptr<Impl> m_Impl;
    std::vector<TrackInfo> m_Tracks;
    double m_Duration = 0;
    std::string m_LastError;
};
} // namespace plat::av

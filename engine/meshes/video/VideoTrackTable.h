#pragma once
// The audio tracks of one playing video: per track, whether it is enabled,
// whether it plays through an audio source, its channel count and, once
// configured, its audio output (the ring its samples wait in for the mixer).
#include "engine/meshes/video/VideoAudioRingBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Where a track's samples go when it plays through an engine audio source:
// that source's video output, made by the audio module (which registers the
// factory at its start-up). The output may outlive its source; it then
// answers detached and takes nothing.
class VideoAudioSink
{
public:
    // Frames of interleaved samples; answers the frames queued.
    virtual uint32_t WriteFrames(const float* samples, uint32_t frames) = 0;
    // Frames the reader is to drop before it reads again (a seek).
    virtual void SkipFrames(int64_t frames) = 0;
    virtual bool IsDetached() const = 0;
    // The video side lets go of it.
    virtual void ReleaseFromVideo() = 0;

protected:
    ~VideoAudioSink() = default;
};
// audioSource is the track's source (not owned); null answers when no output could be made.
using VideoAudioSinkFactory = VideoAudioSink* (*)(void* audioSource, uint32_t channels, uint32_t sampleRate);
void SetVideoAudioSinkFactory(VideoAudioSinkFactory factory);
VideoAudioSinkFactory GetVideoAudioSinkFactory();

struct VideoAudioSinkRelease
{
    void operator()(VideoAudioSink* sink) const { sink->ReleaseFromVideo(); }
};

struct VideoAudioOutput
{
    VideoAudioOutput(uint32_t capacityBytes, uint32_t channels, uint32_t sampleRate)
        : ring(capacityBytes), channels(channels), sampleRate(sampleRate)
    {
    }
    VideoAudioRingBuffer ring;
    uint32_t channels;
    uint32_t sampleRate;
    std::atomic<bool> tearingDown{false};
};

struct VideoTrack
{
    std::unique_ptr<VideoAudioOutput> output;
    // With an audio source and the audio module present, the source's output.
    std::unique_ptr<VideoAudioSink, VideoAudioSinkRelease> sink;
    // The engine audio source the track plays through (not owned); null when none.
    void* audioSource = nullptr;
    uint16_t channelCount = 0;
    uint8_t enabled = 1;
    uint8_t active = 1;
};

class VideoTrackTable
{
public:
    // Seconds of audio an output's ring holds.
    static constexpr double kRingSeconds = 1.0;

    explicit VideoTrackTable(size_t trackCount = 0) : m_Tracks(trackCount) {}
    size_t size() const { return m_Tracks.size(); }
    VideoTrack* track(size_t index) { return index < m_Tracks.size() ? &m_Tracks[index] : nullptr; }
    void resize(size_t count) { m_Tracks.resize(count); }

    bool TrackHasAudioSource(size_t index) const { return index < m_Tracks.size() && m_Tracks[index].audioSource; }
    bool TrackIsEnabled(size_t index) const { return index < m_Tracks.size() && m_Tracks[index].enabled != 0; }

    // Channel count or rate 0: nothing, true. Otherwise stores the channel
    // count; without an audio source answers true; else asks the audio module
    // for the source's output (or, without the module, creates the track's
    // own ring of kRingSeconds) and answers whether it was made.
    bool ConfigureVideoAudioTrack(size_t index, uint32_t channels, uint32_t sampleRate);
    // Queues n frames of interleaved samples; false for an unknown,
    // inactive or unconfigured track. Samples that do not fit are dropped
    // with a warning.
    bool PushVideoAudioSamples(size_t index, const float* samples, uint32_t frames);
    // After a seek: the source's output drops this many frames before it
    // reads again; false when the track plays through no source output.
    bool SkipVideoAudioFrames(size_t index, int64_t frames);

private:
    std::vector<VideoTrack> m_Tracks;
};

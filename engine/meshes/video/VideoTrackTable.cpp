/*
 * Routes the samples of each track to one of two outputs. Configuring a track that has an audio
 * source asks the registered factory for a sink or, with no factory, creates a ring; pushing
 * prefers the sink and falls back to the ring. The factory is shared by all tables and consulted
 * only while configuring, so it must be set before then. Pushing to a track with neither output
 * fails.
 */
#include "engine/meshes/video/VideoTrackTable.h"

#include "engine/core/log/LogReport.h"

#include <cstdio>

namespace
{
VideoAudioSinkFactory s_SinkFactory = nullptr;

void WarnOverflow(uint64_t framesDropped)
{
    char message[128];
    std::snprintf(message, sizeof(message), "VideoPlayback audio buffer overflow.  %u sample frames discarded.",
                  static_cast<unsigned>(framesDropped));
    WarningString(message);
}
} // namespace

void SetVideoAudioSinkFactory(VideoAudioSinkFactory factory)
{
    s_SinkFactory = factory;
}

VideoAudioSinkFactory GetVideoAudioSinkFactory()
{
    return s_SinkFactory;
}

bool VideoTrackTable::ConfigureVideoAudioTrack(size_t index, uint32_t channels, uint32_t sampleRate)
{
    if (channels == 0 || sampleRate == 0)
        return true;
    // The channel count is stored in 16 bits, so a larger one is refused rather than truncated.
    if (index >= m_Tracks.size() || channels > 0xFFFF)
        return false;
    VideoTrack& t = m_Tracks[index];
    t.channelCount = static_cast<uint16_t>(channels);
    if (t.audioSource == nullptr)
        return true;
    if (s_SinkFactory)
    {
        // The factory runs before reset lets go of the previous sink through ReleaseFromVideo, so
        // both exist for a moment. A null answer leaves the track without a sink.
        t.sink.reset(s_SinkFactory(t.audioSource, channels, sampleRate));
        return t.sink != nullptr;
    }
    // Computed in double so that large rates cannot overflow. 48000 Hz stereo needs 384000 bytes,
    // which the ring rounds up to 524288.
    const double bytes = kRingSeconds * sampleRate * channels * 4.0;
    if (bytes > double(1u << 30))
        return false;
    t.output = std::make_unique<VideoAudioOutput>(static_cast<uint32_t>(bytes), channels, sampleRate);
    return t.output != nullptr;
}

bool VideoTrackTable::PushVideoAudioSamples(size_t index, const float* samples, uint32_t frames)
{
    if (index >= m_Tracks.size())
        return false;
    VideoTrack& t = m_Tracks[index];
    if (t.active == 0)
        return false;
    if (t.sink)
    {
        if (t.sink->IsDetached())
            return false;
        // Dividing the limit avoids overflowing frames times channels; a channel count of 0 counts
        // as 1 to keep the division valid.
        if (frames > (1u << 28) / (t.channelCount ? t.channelCount : 1u))
            return false;
        const uint32_t queued = t.sink->WriteFrames(samples, frames);
        if (queued < frames)
            WarnOverflow(frames - queued);
        return true;
    }
    if (!t.output || t.output->tearingDown.load(std::memory_order_acquire))
        return false;
    const uint32_t c = t.channelCount;
    const uint64_t want = uint64_t(frames) * c;
    // Also catches a channel count of 0, which would divide by zero in the overflow report below.
    if (want == 0)
        return true;
    if (want > (1u << 28))
        return false;
    const uint32_t written = t.output->ring.Write(samples, static_cast<uint32_t>(want), c);
    // The ring takes whole frames, so this divides evenly: 2048 floats wanted and 1536 written in
    // stereo are 256 frames dropped. The push still counts as successful.
    if (written < want)
        WarnOverflow((want - written) / c);
    return true;
}

bool VideoTrackTable::SkipVideoAudioFrames(size_t index, int64_t frames)
{
    if (index >= m_Tracks.size() || !m_Tracks[index].sink || m_Tracks[index].sink->IsDetached() || frames < 0)
        return false;
    m_Tracks[index].sink->SkipFrames(frames);
    return true;
}

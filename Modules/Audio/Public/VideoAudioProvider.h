#pragma once
// A video's sound played through an engine audio source: the video side
// writes decoded samples into a ring, and a kit DSP named "Video Audio",
// playing on a channel of the source, reads them on the mixing thread. One
// writer and one reader: each moves only its own position, with atomic adds.
#include "Modules/Audio/Public/sound/AudioKitReport.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/meshes/video/VideoTrackTable.h"
#include "platform/audiokit/AudioKit.h"

#include <atomic>
#include <cstdint>

class AudioSampleRingBuffer
{
public:
    // 2 to the power floor(log2(8 x channels x rate - 1)) bytes: about two
    // seconds of float samples, a power of two.
    static uint32_t CapacityFor(int32_t channels, int32_t sampleRate);

    explicit AudioSampleRingBuffer(uint32_t capacityBytes);
    ~AudioSampleRingBuffer();
    AudioSampleRingBuffer(const AudioSampleRingBuffer&) = delete;
    AudioSampleRingBuffer& operator=(const AudioSampleRingBuffer&) = delete;

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetBufferedBytes() const { return m_Write.load() - m_Read.load(); }
    bool HasData() const { return m_Data != nullptr; }

    // Writer: whole frames of `channels` floats, as many as fit; answers the floats written.
    uint32_t Write(const float* samples, uint32_t count, int32_t channels);
    // Reader: up to `count` floats in whole frames, in at most two pieces
    // around the wrap; answers the floats copied.
    uint32_t Read(float* out, uint32_t count, int32_t channels);
    // Reader: drops up to `bytes` buffered bytes; answers the bytes dropped.
    uint32_t Drop(uint32_t bytes);

private:
    uint8_t* m_Data = nullptr;
    bool m_OwnsData = true;
    MemoryLabel m_Label = kMemAudio;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
};

// Held by its source and, once a video track writes to it, by the track too:
// the last of the two to let go frees it.
struct VideoAudioProvider final : VideoAudioSink
{
    VideoAudioProvider(int32_t channelCount, int32_t rate)
        : ring(AudioSampleRingBuffer::CapacityFor(channelCount, rate)), channels(channelCount), sampleRate(rate)
    {
    }

    AudioListNode<VideoAudioProvider> node{this};
    AudioKit::DSP* dsp = nullptr;
    SoundChannel channel;
    AudioSampleRingBuffer ring;
    int32_t channels;
    int32_t sampleRate;
    // Set when the source that owned it is destroyed: nothing reads it any more.
    std::atomic<bool> detached{false};
    // Frames the reader is to drop before it reads again (a seek of the video).
    std::atomic<int64_t> pendingSkip{0};

    std::atomic<int32_t> references{1};

    // Writer side: frames of interleaved samples; answers the frames queued
    // (none once detached).
    uint32_t WriteFrames(const float* samples, uint32_t frames) override;
    void SkipFrames(int64_t frames) override { pendingSkip.fetch_add(frames); }
    bool IsDetached() const override { return detached.load(); }
    void ReleaseFromVideo() override { Release(); }
    void Retain() { references.fetch_add(1); }
    void Release();

    // The factory the video side reaches through (registered by the module):
    // the output of the AudioSource at audioSource, with the track's reference.
    static VideoAudioSink* CreateForVideoTrack(void* audioSource, uint32_t channels, uint32_t sampleRate);

    static AudioKit::Result ReadCallback(AudioKit::DSPState* state, float* in, float* out, unsigned length,
                                         int inChannels, int outChannels);
};

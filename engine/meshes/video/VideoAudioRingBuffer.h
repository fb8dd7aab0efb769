#pragma once
// The audio of a playing video's track on its way to the mixer: a ring of
// interleaved float samples with one producer (the platform's audio tap
// thread) and one consumer (the audio thread). Positions are byte counters
// that only grow (wrapping at 2^32); the byte index is position AND
// (capacity - 1), so the capacity is a power of two.
#include <atomic>
#include <cstdint>

class VideoAudioRingBuffer
{
public:
    // Capacity in bytes, rounded up to a power of two (at least 64).
    explicit VideoAudioRingBuffer(uint32_t capacityBytes);
    ~VideoAudioRingBuffer();
    VideoAudioRingBuffer(const VideoAudioRingBuffer&) = delete;
    VideoAudioRingBuffer& operator=(const VideoAudioRingBuffer&) = delete;

    uint32_t capacity() const { return m_Capacity; }
    // Producer: copies whole frames of `channels` floats; answers the floats written.
    uint32_t Write(const float* source, uint32_t floatCount, uint32_t channels);
    // Consumer: copies up to `floatCount` floats out; answers the floats read.
    uint32_t Read(float* destination, uint32_t floatCount);
    // Bytes written and not yet read.
    uint32_t AvailableBytes() const;

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
};

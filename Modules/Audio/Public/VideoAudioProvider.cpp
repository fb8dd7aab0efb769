/*
 * Queues a video's interleaved float samples in a byte ring and plays them from a DSP callback.
 * WriteFrames fills the ring on the video side; ReadCallback first works off any pending skip,
 * then copies out what is buffered and fills the rest with silence. Both positions run on without
 * being reduced to the ring's size, so their difference is the buffered byte count and their low
 * bits are the offset. The provider is reference counted, and the detached flag keeps both ends
 * off the ring.
 */
#include "Modules/Audio/Public/VideoAudioProvider.h"
#include "Modules/Audio/Public/AudioSource.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kFile = "Modules/Audio/Public/AudioSource";
}

// The power of two lets offsets be taken with a mask. Two channels at 48000 Hz ask for 768000
// bytes and get 524288. Counts of zero or less are taken as 1, and the loop stops at 2^30, so the
// result fits 32 bits.
uint32_t AudioSampleRingBuffer::CapacityFor(int32_t channels, int32_t sampleRate)
{
    const uint64_t bytes = 8ull * uint64_t(channels > 0 ? channels : 1) * uint64_t(sampleRate > 0 ? sampleRate : 1);
    uint64_t capacity = 1;
    while (capacity * 2 <= bytes - 1 && capacity < (1ull << 30))
        capacity *= 2;
    return uint32_t(capacity);
}

AudioSampleRingBuffer::AudioSampleRingBuffer(uint32_t capacityBytes) : m_Capacity(capacityBytes)
{
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC(m_Label, capacityBytes));
    // After a failed allocation Write, Read and Drop all answer 0.
    if (!m_Data)
        m_Capacity = 0;
}

AudioSampleRingBuffer::~AudioSampleRingBuffer()
{
    if (m_OwnsData)
        ORVEX_FREE(m_Label, m_Data);
}

uint32_t AudioSampleRingBuffer::Write(const float* samples, uint32_t count, int32_t channels)
{
    if (!m_Data || channels <= 0)
        return 0;
    const uint32_t frameBytes = uint32_t(channels) * 4u;
    const uint32_t write = m_Write.load();
    // Unsigned subtraction stays right after a position overflows: read at 0xFFFFFFF8 and write at
    // 4 are 12 bytes apart.
    const uint32_t space = m_Capacity - (write - m_Read.load());
    uint32_t bytes = std::min(space, count * 4u);
    bytes -= bytes % frameBytes;
    const uint32_t offset = write & (m_Capacity - 1);
    const uint32_t first = std::min(bytes, m_Capacity - offset);
    std::memcpy(m_Data + offset, samples, first);
    std::memcpy(m_Data, reinterpret_cast<const uint8_t*>(samples) + first, bytes - first);
    // Advanced after both copies, so the reader never sees a position whose samples are not yet in
    // place.
    m_Write.fetch_add(bytes);
    return bytes / 4u;
}

uint32_t AudioSampleRingBuffer::Read(float* out, uint32_t count, int32_t channels)
{
    if (!m_Data || channels <= 0)
        return 0;
    const uint32_t frameBytes = uint32_t(channels) * 4u;
    uint32_t wanted = count * 4u;
    uint32_t copied = 0;
    for (int piece = 0; piece < 2 && wanted > 0; ++piece)
    {
        const uint32_t read = m_Read.load();
        const uint32_t offset = read & (m_Capacity - 1);
        uint32_t bytes = std::min({m_Capacity - offset, m_Write.load() - read, wanted});
        bytes -= bytes % frameBytes;
        if (bytes == 0)
            break;
        std::memcpy(reinterpret_cast<uint8_t*>(out) + copied, m_Data + offset, bytes);
        m_Read.fetch_add(bytes);
        copied += bytes;
        wanted -= bytes;
    }
    return copied / 4u;
}

uint32_t AudioSampleRingBuffer::Drop(uint32_t bytes)
{
    uint32_t dropped = 0;
    // Only the read position moves; a second piece carries on from the ring's start when the first
    // stops at its end.
    for (int piece = 0; piece < 2 && bytes > 0 && m_Capacity > 0; ++piece)
    {
        const uint32_t read = m_Read.load();
        const uint32_t offset = read & (m_Capacity - 1);
        const uint32_t n = std::min({m_Capacity - offset, m_Write.load() - read, bytes});
        if (n == 0)
            break;
        m_Read.fetch_add(n);
        dropped += n;
        bytes -= n;
    }
    return dropped;
}

uint32_t VideoAudioProvider::WriteFrames(const float* samples, uint32_t frames)
{
    if (channels <= 0 || detached.load())
        return 0;
    return ring.Write(samples, frames * uint32_t(channels), channels) / uint32_t(channels);
}

void VideoAudioProvider::Release()
{
    // fetch_sub answers the count before the call, so 1 means this was the last reference.
    if (references.fetch_sub(1) == 1)
        DeleteWithLabel(this, kMemVideo);
}

VideoAudioSink* VideoAudioProvider::CreateForVideoTrack(void* audioSource, uint32_t channels, uint32_t sampleRate)
{
    if (!audioSource || channels == 0 || sampleRate == 0 || channels > 0x7FFFFFFF || sampleRate > 0x7FFFFFFF)
        return nullptr;
    VideoAudioProvider* provider =
        static_cast<AudioSource*>(audioSource)->CreateVideoAudioProvider(int32_t(channels), int32_t(sampleRate));
    if (!provider)
        return nullptr;
    // The count starts at 1 for the source; this adds the track's own, which ReleaseFromVideo
    // gives back.
    provider->Retain();
    return provider;
}

AudioKit::Result VideoAudioProvider::ReadCallback(AudioKit::DSPState* state, float*, float* out, unsigned length, int,
                                                  int outChannels)
{
    void* user = nullptr;
    ReportKitResult(state->instance->getUserData(&user), kFile, __LINE__, "dsp->getUserData((void**)&data)");
    const int32_t ch = outChannels > 0 ? outChannels : 1;
    const uint32_t total = uint32_t(length) * uint32_t(ch);
    auto* provider = static_cast<VideoAudioProvider*>(user);
    uint32_t copied = 0;
    if (provider && !provider->detached.load())
    {
        const int64_t skip = provider->pendingSkip.load();
        if (skip > 0)
        {
            const uint64_t frameBytes = uint64_t(ch) * 4u;
            // The byte count is capped to 32 bits and a short buffer drops less; what is left
            // stays pending for later blocks. In stereo, a skip of 100 frames wants 800 bytes;
            // with 480 buffered, 60 frames go and 40 remain.
            const uint64_t want = std::min<uint64_t>(uint64_t(skip) * frameBytes, 0xFFFFFFFFu);
            const uint32_t dropped = provider->ring.Drop(uint32_t(want));
            provider->pendingSkip.fetch_sub(int64_t(dropped / frameBytes));
        }
        copied = provider->ring.Read(out, total, ch);
    }
    std::memset(out + copied, 0, size_t(total - copied) * sizeof(float));
    return AudioKit::kOK;
}

/*
 * Passes audio bytes from one writing thread to one reading thread without a lock. Write copies
 * samples in and then advances m_Write; Read copies them out and then advances m_Read, which gives
 * the space back. Each side changes only its own position and loads the other's with acquire, so
 * it sees the bytes or the free space that position announces. A second producer or consumer would
 * break this.
 */
#include "engine/meshes/video/VideoAudioRingBuffer.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

VideoAudioRingBuffer::VideoAudioRingBuffer(uint32_t capacityBytes)
{
    // Doubles from 64 until the request fits: 100 gives 128. Growth stops at 2^30, so a larger
    // request gets a smaller ring than it asked for.
    uint32_t c = 64;
    while (c < capacityBytes && c < (1u << 30))
        c <<= 1;
    m_Capacity = c;
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemVideo, c, 16));
}

VideoAudioRingBuffer::~VideoAudioRingBuffer()
{
    ORVEX_FREE(kMemVideo, m_Data);
}

uint32_t VideoAudioRingBuffer::AvailableBytes() const
{
    // Unsigned subtraction stays right after a counter wraps: write 16 and read 4294967280 give 32
    // bytes.
    return m_Write.load(std::memory_order_acquire) - m_Read.load(std::memory_order_acquire);
}

uint32_t VideoAudioRingBuffer::Write(const float* source, uint32_t floatCount, uint32_t channels)
{
    // The 2^28 limit keeps the byte count at or below 2^30, so the multiplication by 4 cannot
    // overflow.
    if (m_Data == nullptr || source == nullptr || channels == 0 || floatCount == 0 || floatCount > (1u << 28))
        return 0;
    const uint32_t b = floatCount * 4;
    const uint32_t f = channels * 4;
    const uint32_t read = m_Read.load(std::memory_order_acquire);
    const uint32_t write = m_Write.load(std::memory_order_relaxed);
    // Whole frames that fit in the free space; a frame may wrap around the
    // end of the storage (the consumer reads the bytes in order), so the
    // write position only ever advances by bytes that were really written.
    uint32_t n = std::min(b, m_Capacity - (write - read));
    n -= n % f;
    const uint32_t index = write & (m_Capacity - 1);
    const uint32_t first = std::min(n, m_Capacity - index);
    std::memcpy(m_Data + index, source, first);
    if (n > first)
        std::memcpy(m_Data, reinterpret_cast<const uint8_t*>(source) + first, n - first);
    // Must follow the copies: the release makes the bytes visible to the consumer before the new
    // position.
    m_Write.fetch_add(n, std::memory_order_acq_rel);
    return n / 4;
}

uint32_t VideoAudioRingBuffer::Read(float* destination, uint32_t floatCount)
{
    if (m_Data == nullptr || destination == nullptr)
        return 0;
    const uint32_t write = m_Write.load(std::memory_order_acquire);
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    uint32_t want = std::min(floatCount * 4, write - read);
    want -= want % 4;
    auto* out = reinterpret_cast<uint8_t*>(destination);
    uint32_t done = 0;
    // Runs at most twice. With capacity 64, read index 56 and 16 bytes wanted, it copies 8 from
    // the end and 8 from the start.
    while (done < want)
    {
        const uint32_t index = read & (m_Capacity - 1);
        const uint32_t n = std::min(want - done, m_Capacity - index);
        std::memcpy(out + done, m_Data + index, n);
        done += n;
        read += n;
    }
    m_Read.fetch_add(done, std::memory_order_acq_rel);
    return done / 4;
}

/*
 * Serves the kit's reads from one cached block or straight from the file, and returns either the
 * full item count or 0.
 */
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

size_t OrvexGeoStream::Read(void* buffer, size_t itemSize, size_t itemCount)
{
    if (itemSize == 0 || itemCount == 0)
        return 0;
    // Tested by division, since the product itself would wrap.
    if (itemCount > std::numeric_limits<size_t>::max() / itemSize)
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t total = uint64_t(itemSize) * uint64_t(itemCount);
    if (total > std::numeric_limits<uint64_t>::max() - m_Position)
    {
        m_Ok = false;
        return 0;
    }
    auto inCache = [&] { return m_Position >= m_CacheStart && m_Position + total <= m_CacheStart + m_CacheLength; };
    // Rounds down to a block: position 5000 gives 4096. From there 100 bytes fit the block, while
    // 100 bytes at 8150 cross 8192 and go direct.
    const uint64_t blockStart = m_Position & ~(kCacheSize - 1);
    if (!inCache() && m_Position + total <= blockStart + kCacheSize)
    {
        uint64_t read = 0;
        if (!m_File.ReadAt(blockStart, kCacheSize, m_Cache, &read))
        {
            m_CacheLength = 0;
            m_Ok = false;
            return 0;
        }
        m_CacheStart = blockStart;
        // Keeps the length really read, so a request past a short block misses the cache and fails
        // in the direct path.
        m_CacheLength = read;
    }
    if (inCache())
        std::memcpy(buffer, m_Cache + (m_Position - m_CacheStart), size_t(total));
    else
    {
        uint8_t* to = static_cast<uint8_t*>(buffer);
        for (uint64_t done = 0; done < total;)
        {
            const uint64_t piece = std::min(kMaxPiece, total - done);
            uint64_t read = 0;
            if (!m_File.ReadAt(m_Position + done, piece, to + done, &read) || read != piece)
            {
                m_Ok = false;
                return 0;
            }
            done += piece;
        }
        m_Bypassed = true;
    }
    // Reached only on success; a failed read leaves the position alone.
    m_Position += total;
    return itemCount;
}

size_t OrvexGeoStream::Write(const void*, size_t, size_t)
{
    m_Ok = false;
    return 0;
}

/*
 * Copies text into fixed-size chunks allocated on demand and joins them on request. m_size alone
 * fixes the write position: chunk m_size / 512, offset m_size % 512.
 */
#include "engine/core/strings/ChunkedTextBuilder.h"

#include <cstring>

void ChunkedTextBuilder::Append(const char* bytes, size_t length)
{
    if (bytes == nullptr)
        return;
    while (length > 0)
    {
        size_t used = m_size % kChunkSize;
        // At 512 bytes with one chunk, used is 0 and 512 / 512 equals the chunk count, so a second
        // chunk is needed. If its allocation fails, the bytes already copied stay and the rest is
        // dropped.
        if (used == 0 && m_size / kChunkSize == m_chunks.size())
        {
            char* chunk = static_cast<char*>(
                AllocateWithLabel(kChunkSize, kDefaultMemoryAlignment, m_label, 0, __FILE__, __LINE__));
            if (chunk == nullptr)
                return; // reported by the memory manager
            m_chunks.push_back(chunk);
        }
        // An append of 700 bytes to an empty builder copies 512, then 188.
        size_t room = kChunkSize - used;
        size_t n = length < room ? length : room;
        std::memcpy(m_chunks[m_size / kChunkSize] + used, bytes, n);
        m_size += n;
        bytes += n;
        length -= n;
    }
}

void ChunkedTextBuilder::AppendCString(const char* text)
{
    if (text != nullptr)
        Append(text, std::strlen(text));
}

CoreString ChunkedTextBuilder::ToString() const
{
    CoreString out(m_label);
    out.resize_uninitialized(m_size);
    char* p = out.data();
    for (size_t done = 0, i = 0; done < m_size; ++i)
    {
        size_t n = m_size - done < kChunkSize ? m_size - done : kChunkSize;
        std::memcpy(p + done, m_chunks[i], n);
        done += n;
    }
    return out;
}

void ChunkedTextBuilder::Clear()
{
    for (char* chunk : m_chunks)
        FreeWithLabel(chunk, m_label);
    m_chunks.clear_dealloc();
    m_size = 0;
}

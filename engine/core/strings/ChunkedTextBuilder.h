#pragma once
// ChunkedTextBuilder: text assembled in 512-byte chunks, so appending never moves
// what was already written; ToString joins the chunks into one CoreString.
#include <cstddef>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

class ChunkedTextBuilder
{
public:
    static constexpr size_t kChunkSize = 512;

    explicit ChunkedTextBuilder(MemoryLabel label = kMemString) : m_chunks(label), m_label(label) {}
    ChunkedTextBuilder(const ChunkedTextBuilder&) = delete;
    ChunkedTextBuilder& operator=(const ChunkedTextBuilder&) = delete;
    ~ChunkedTextBuilder() { Clear(); }

    void Append(const char* bytes, size_t length);
    void AppendCString(const char* text);
    CoreString ToString() const;
    size_t size() const { return m_size; }
    size_t chunk_count() const { return m_chunks.size(); }
    void Clear();

private:
    dynamic_array<char*> m_chunks;
    MemoryLabel m_label;
    size_t m_size = 0;
};

#pragma once
// A stack (bump) allocator over one block: allocation moves the top up, freeing
// the most recent block moves it back down. Blocks are meant to be freed in
// reverse order; one freed out of order is only marked, and the top drops past it
// once everything above it is gone.
#include <cstddef>
#include <cstdint>

class StackAllocator
{
public:
    // Manages [memory, memory + bytes); the memory stays the caller's.
    StackAllocator(void* memory, size_t bytes);
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Null when the block does not fit (the caller falls back to the heap).
    void* Allocate(size_t size, size_t alignment);
    // Grows or shrinks the top block in place, else moves within the stack; null
    // (block untouched) when it does not fit.
    void* Reallocate(void* block, size_t size, size_t alignment);
    void Free(void* block);

    bool Owns(const void* block) const
    {
        return static_cast<const char*>(block) >= m_Begin && static_cast<const char*>(block) < m_End;
    }
    size_t BlockSize(const void* block) const;
    size_t Capacity() const { return static_cast<size_t>(m_End - m_Begin); }
    size_t Used() const { return static_cast<size_t>(m_Top - m_Begin); }
    size_t Peak() const { return m_Peak; }
    size_t LiveBlocks() const { return m_LiveBlocks; }

private:
    struct Header
    {
        uint32_t prevTop;  // offset of the top before this block
        uint32_t prevLast; // offset of the previous block, kNone for the first
        uint32_t size;
        uint32_t freed;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    Header* HeaderOf(const void* block) const
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
    }
    void PopFreedBlocks();
    void PoisonAbove();

    char* m_Begin;
    char* m_End;
    char* m_Top;
    char* m_Last = nullptr; // most recent live-or-marked block
    size_t m_Peak = 0;
    size_t m_LiveBlocks = 0;
};

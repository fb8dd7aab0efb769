#pragma once
// The animation runtime builds its constant data (clip and controller
// constants, bindings, evaluation buffers) through a small allocator interface
// of its own, so that one builder can fill an asset's long-lived blob, an
// animator's buffers or a job's scratch memory.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

namespace anivex
{
namespace memory
{
class Allocator
{
public:
    virtual ~Allocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

// Forwards to the memory manager under one label.
class AnivexAllocator : public Allocator
{
public:
    explicit AnivexAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Chains large blocks and frees them only all together: the home of a blob
// that lives as long as its asset.
class ChainedAllocator : public Allocator
{
public:
    ChainedAllocator(size_t blockSize, MemoryLabel label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() override { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Adds a block of exactly n usable bytes (16-aligned) for a blob of known size.
    void Reserve(size_t n);
    // Frees every block.
    void Release();

    struct Block
    {
        Block* next;
        uint8_t* usable;
        size_t usableSize;
    };
    const Block* FirstBlock() const { return m_First; }
    int BlockCount() const;

private:
    Block* MakeBlock(size_t size, size_t alignment);
    void Append(Block* block);

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    uint8_t* m_Position = nullptr;
    size_t m_BlockSize;
    MemoryLabel m_Label;
};

// Carves allocations out of one region sized in advance; owns nothing.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* region, size_t size)
        : m_Position(static_cast<uint8_t*>(region)), m_Start(static_cast<uint8_t*>(region)), m_Size(size)
    {
    }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Position;
    uint8_t* m_Start;
    size_t m_Size;
};
} // namespace memory
} // namespace anivex

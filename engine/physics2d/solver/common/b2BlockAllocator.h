#pragma once
// Small-block allocator for long-lived solver objects (bodies, fixtures,
// shapes, proxy arrays, contacts, joints): 14 size classes cut from 16 KB
// chunks; blocks return to their class's free list and only go back to the
// heap when the allocator is destroyed.

#include "engine/physics2d/solver/common/b2Settings.h"

constexpr int32 b2_chunkSize = 16 * 1024;
constexpr int32 b2_maxBlockSize = 640;
constexpr int32 b2_blockSizes = 14;
constexpr int32 b2_chunkArrayIncrement = 128;

struct b2Block;
struct b2Chunk;

class b2BlockAllocator
{
public:
    b2BlockAllocator();
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    void* Allocate(int32 size);
    void Free(void* p, int32 size);
    void Clear();

    int32 GetChunkCount() const { return m_chunkCount; }

    static const int32 s_blockSizes[b2_blockSizes];

private:
    b2Chunk* m_chunks;
    int32 m_chunkCount;
    int32 m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizes];
};

/*
 * Serves small requests from per-class free lists and passes sizes above b2_maxBlockSize straight
 * to b2Alloc. A shared table maps a size to its class; an empty list makes Allocate cut a new
 * chunk into linked blocks, and Free pushes a block back onto the list of its class. Blocks carry
 * no record of their size, so Free must be given the size that was passed to Allocate.
 */
#include "engine/physics2d/solver/common/b2BlockAllocator.h"

#include <cstring>

struct b2Chunk
{
    int32 blockSize;
    b2Block* blocks;
};

// Link laid over the first bytes of a free block; once the block is handed out, those bytes belong
// to the caller.
struct b2Block
{
    b2Block* next;
};

const int32 b2BlockAllocator::s_blockSizes[b2_blockSizes] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};

namespace
{
// Size to class, built on the first construction of any allocator.
uint8 s_blockSizeLookup[b2_maxBlockSize + 1];
bool s_blockSizeLookupInitialized = false;
} // namespace

b2BlockAllocator::b2BlockAllocator()
{
    m_chunkSpace = b2_chunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int32>(sizeof(b2Chunk))));
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
    if (!s_blockSizeLookupInitialized)
    {
        int32 j = 0;
        for (int32 i = 1; i <= b2_maxBlockSize; ++i)
        {
            // Classes ascend and i grows by one, so a single step is enough: 16 maps to class 0,
            // 17 to class 1 (32 bytes).
            if (i > s_blockSizes[j])
                ++j;
            s_blockSizeLookup[i] = static_cast<uint8>(j);
        }
        s_blockSizeLookupInitialized = true;
    }
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2BlockAllocator::Allocate(int32 size)
{
    if (size <= 0)
        return nullptr;
    if (size > b2_maxBlockSize)
        return b2Alloc(size);
    int32 index = s_blockSizeLookup[size];
    if (m_freeLists[index])
    {
        b2Block* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }
    if (m_chunkCount == m_chunkSpace)
    {
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int32>(sizeof(b2Chunk))));
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }
    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<b2Block*>(b2Alloc(b2_chunkSize));
    int32 blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    // Rounds down: the 640-byte class gets 16384 / 640 = 25 blocks and leaves 384 bytes of the
    // chunk unused.
    int32 blockCount = b2_chunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int32 i = 0; i < blockCount - 1; ++i)
    {
        b2Block* block = reinterpret_cast<b2Block*>(base + blockSize * i);
        block->next = reinterpret_cast<b2Block*>(base + blockSize * (i + 1));
    }
    reinterpret_cast<b2Block*>(base + blockSize * (blockCount - 1))->next = nullptr;
    // The first block goes to the caller, so the free list starts at the second.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int32 size)
{
    if (size <= 0 || !p)
        return;
    if (size > b2_maxBlockSize)
    {
        b2Free(p);
        return;
    }
    int32 index = s_blockSizeLookup[size];
    b2Block* block = static_cast<b2Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

// Frees the chunks but keeps the chunk array for reuse. Small blocks handed out earlier become
// invalid; larger ones are not tracked here and stay allocated.
void b2BlockAllocator::Clear()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    m_chunkCount = 0;
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}

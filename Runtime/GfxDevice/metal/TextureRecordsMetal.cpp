/*
 * Hands out texture records from fixed-size blocks and ties them to texture ids. The table takes a
 * record from the shared pool when an id is first used and publishes its address in TextureIdMap;
 * erasing the id or destroying the table withdraws that entry, then returns the record. Blocks
 * last as long as the pool and records do not move, so a record's address holds until it is freed.
 * No lock is taken here.
 */
#include "Runtime/GfxDevice/metal/TextureRecordsMetal.h"

#include <new>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "platform/mtl/Device.h"

struct MetalTextureRecordPool::Block
{
    // Raw bytes, so a record is constructed only when handed out and destroyed when it comes back.
    alignas(MetalTextureRecord) unsigned char storage[kBlockRecords * sizeof(MetalTextureRecord)];
    // next[i]: the free record after record i in the block's free list.
    uint8_t next[kBlockRecords];
    // Links are single bytes, so kBlockRecords must not exceed 256.
    uint8_t head = 0;
    uint32_t freeCount = kBlockRecords;

    Block()
    {
        for (uint32_t i = 0; i < kBlockRecords; ++i)
            next[i] = uint8_t(i + 1);
    }
    MetalTextureRecord* At(uint32_t i) { return reinterpret_cast<MetalTextureRecord*>(storage) + i; }
    bool Holds(const MetalTextureRecord* r) const
    {
        const auto* first = reinterpret_cast<const MetalTextureRecord*>(storage);
        return r >= first && r < first + kBlockRecords;
    }
};

MetalTextureRecordPool::~MetalTextureRecordPool()
{
    for (Block* block : m_Blocks)
    {
        // Records still out are ended with their block.
        bool free[kBlockRecords] = {};
        // Walks by freeCount because the list has no end mark; the link of its last record must
        // not be followed.
        for (uint32_t i = block->head, n = 0; n < block->freeCount; i = block->next[i], ++n)
            free[i] = true;
        for (uint32_t i = 0; i < kBlockRecords; ++i)
            if (!free[i])
                block->At(i)->~MetalTextureRecord();
        DeleteWithLabel(block, kMemGfxDevice);
    }
}

MetalTextureRecord* MetalTextureRecordPool::Allocate()
{
    Block* block = nullptr;
    for (Block* b : m_Blocks)
        if (b->freeCount > 0)
        {
            block = b;
            break;
        }
    if (!block)
    {
        block = NewWithLabel(Block, kMemGfxDevice);
        m_Blocks.push_back(block);
    }
    // Once the last record is taken, head no longer names a free one; freeCount of 0 keeps the
    // block from being picked.
    const uint32_t index = block->head;
    block->head = block->next[index];
    --block->freeCount;
    return new (block->At(index)) MetalTextureRecord();
}

void MetalTextureRecordPool::Free(MetalTextureRecord* record)
{
    if (!record)
        return;
    for (Block* block : m_Blocks)
        if (block->Holds(record))
        {
            const uint32_t index = uint32_t(record - block->At(0));
            record->~MetalTextureRecord();
            // The freed record becomes the head, so it is the next one this block hands out: after
            // freeing 3 and then 5, 5 goes out first.
            block->next[index] = block->head;
            block->head = uint8_t(index);
            ++block->freeCount;
            return;
        }
}

uint32_t MetalTextureRecordPool::FreeCount(size_t block) const
{
    return block < m_Blocks.size() ? m_Blocks[block]->freeCount : 0;
}

namespace
{
MetalTextureRecordPool* s_Pool = nullptr;

void InitMetalTextureRecordPool(void*)
{
    if (!s_Pool)
        s_Pool = NewWithLabel(MetalTextureRecordPool, kMemGfxDevice);
}

void CleanupMetalTextureRecordPool(void*)
{
    if (s_Pool)
        DeleteWithLabel(s_Pool, kMemGfxDevice);
    s_Pool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterTextureRecordPool(InitMetalTextureRecordPool,
                                                                CleanupMetalTextureRecordPool);
} // namespace

MetalTextureRecordPool& GetMetalTextureRecordPool()
{
    // Makes the pool on demand, so a call ahead of the registered initializer works; the
    // initializer then keeps the existing pool.
    InitMetalTextureRecordPool(nullptr);
    return *s_Pool;
}

MetalTextureTable::~MetalTextureTable()
{
    for (auto& entry : m_Map)
    {
        TextureIdMap::Remove(TextureID{entry.first});
        GetMetalTextureRecordPool().Free(entry.second);
    }
}

MetalTextureRecord& MetalTextureTable::operator[](int32_t id)
{
    MetalTextureRecord*& record = m_Map[id];
    if (!record)
    {
        record = GetMetalTextureRecordPool().Allocate();
        // The engine-wide id map names the record too (native texture lookups).
        TextureIdMap::UpdateTexture(TextureID{id}, reinterpret_cast<uintptr_t>(record));
    }
    return *record;
}

void MetalTextureTable::erase(int32_t id)
{
    auto it = m_Map.find(id);
    if (it == m_Map.end())
        return;
    // Withdrawn before the record is destroyed, so the id map does not name a dead record.
    TextureIdMap::Remove(TextureID{id});
    GetMetalTextureRecordPool().Free(it->second);
    m_Map.erase(it);
}

#pragma once
// The Metal device's native texture records and where they come from: a
// process-wide pool of blocks of 255 records, each block keeping its free
// records in a list of index bytes (a head index and a count), so a freed
// record returns to its own block and a block is added only when none has
// room. The device's table maps texture ids to records of the pool.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plat::mtl
{
class Texture;
class SamplerState;
} // namespace plat::mtl

struct MetalTextureRecord
{
    std::shared_ptr<plat::mtl::Texture> texture;
    std::shared_ptr<plat::mtl::SamplerState> sampler;
    // False for a texture someone else made (a surface's, the shell's).
    bool owned = true;
};

class MetalTextureRecordPool
{
public:
    static constexpr uint32_t kBlockRecords = 255;

    MetalTextureRecordPool() = default;
    MetalTextureRecordPool(const MetalTextureRecordPool&) = delete;
    MetalTextureRecordPool& operator=(const MetalTextureRecordPool&) = delete;
    ~MetalTextureRecordPool();

    // A default record from the first block with a free one.
    MetalTextureRecord* Allocate();
    // Back to the block it came from; null and foreign pointers are ignored.
    void Free(MetalTextureRecord* record);

    size_t BlockCount() const { return m_Blocks.size(); }
    // Free records of one block.
    uint32_t FreeCount(size_t block) const;

private:
    struct Block;
    std::vector<Block*> m_Blocks;
};

// The process's pool: made at start-up (and on first use before it),
// destroyed at shut-down.
MetalTextureRecordPool& GetMetalTextureRecordPool();

// Texture id -> record of the pool. Destroying the table returns its records.
class MetalTextureTable
{
public:
    using Map = std::unordered_map<int32_t, MetalTextureRecord*>;

    MetalTextureTable() = default;
    MetalTextureTable(const MetalTextureTable&) = delete;
    MetalTextureTable& operator=(const MetalTextureTable&) = delete;
    ~MetalTextureTable();

    // The id's record, taken from the pool when the id has none.
    MetalTextureRecord& operator[](int32_t id);
    Map::iterator find(int32_t id) { return m_Map.find(id); }
    Map::iterator end() { return m_Map.end(); }
    Map::const_iterator find(int32_t id) const { return m_Map.find(id); }
    Map::const_iterator end() const { return m_Map.end(); }
    void erase(int32_t id);
    size_t size() const { return m_Map.size(); }

private:
    Map m_Map;
};

#pragma once
// View-id batches: the server hands each player whole batches of allocated
// view ids (batch n covers n x size up to (n + 1) x size - 1); a client keeps
// the batches it was given and the ranges still free in them.
#include <cstdint>
#include <vector>

class NetworkViewIDAllocator
{
public:
    struct Range
    {
        uint32_t first;
        uint32_t count;
    };

    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    // Stores the four values and forgets every batch.
    void Clear(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer);
    // Server: the next batch number, owned from now on by `playerIndex`.
    int32_t AllocateBatch(int32_t playerIndex);
    // Client: a batch the server gave this player.
    void FeedAvailableBatch(int32_t batch);
    // Server: the ids of a batch it allocated for itself become free to take
    // (its batches are told apart by the owners table, not as own batches).
    void AddAvailableRange(int32_t batch);
    // The lowest free id of the first range that has one (never 0, the id of
    // no view); false when none is left.
    bool TakeViewID(uint32_t& id);
    // Ids still free in all ranges.
    uint64_t CountAvailable() const;
    // Owner of an allocated view id (see the rules in the .cpp), -1 when unknown.
    int32_t FindOwnerOfAllocatedID(uint32_t id) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetServerPlayer() const { return m_ServerPlayer; }
    int32_t GetOwnPlayer() const { return m_OwnPlayer; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<int32_t>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<Range>& GetAvailableRanges() const { return m_Available; }
    int32_t m_PendingBatchRequests = 0;

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<int32_t> m_OwnBatches;
    std::vector<Range> m_Available;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_ServerPlayer = 0;
    int32_t m_OwnPlayer = -1;
};

/*
 * Keeps track of which player owns which batch of view ids and hands out free ids one at a time.
 * Clear sets the batch size on which both the range arithmetic and the owner lookup depend.
 * AllocateBatch fills the owners table, while FeedAvailableBatch records a received batch and
 * opens its range, from which TakeViewID draws.
 */
#include "engine/network/NetworkViewIDAllocator.h"

#include <algorithm>
#include <cstddef>

void NetworkViewIDAllocator::Clear(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_Available.clear();
    m_PendingBatchRequests = 0;
}

int32_t NetworkViewIDAllocator::AllocateBatch(int32_t playerIndex)
{
    // The batch number is the index into the owners table, so numbers run from 0 without gaps.
    const int32_t batch = static_cast<int32_t>(m_BatchOwners.size());
    m_BatchOwners.push_back(playerIndex);
    return batch;
}

void NetworkViewIDAllocator::FeedAvailableBatch(int32_t batch)
{
    m_OwnBatches.push_back(batch);
    AddAvailableRange(batch);
}

bool NetworkViewIDAllocator::TakeViewID(uint32_t& id)
{
    for (size_t i = 0; i < m_Available.size(); ++i)
    {
        Range& r = m_Available[i];
        // Allocated id 0 is the all-zero id that stands for no view: never
        // handed out.
        if (r.first == 0 && r.count > 0)
        {
            // A fresh batch 0 of 50 ids, {0, 50}, becomes {1, 49}: the first id taken is 1 and {2,
            // 48} remains.
            r.first = 1;
            r.count -= 1;
        }
        if (r.count == 0)
            continue;
        id = r.first;
        r.first += 1;
        r.count -= 1;
        if (r.count == 0)
            m_Available.erase(m_Available.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

uint64_t NetworkViewIDAllocator::CountAvailable() const
{
    uint64_t n = 0;
    for (const Range& r : m_Available)
        n += r.first == 0 && r.count > 0 ? r.count - 1 : r.count;
    return n;
}

void NetworkViewIDAllocator::AddAvailableRange(int32_t batch)
{
    // The numbers come from the wire: the range is computed in 64 bits and
    // clipped to the id space rather than wrapping.
    const uint64_t size = m_BatchSize > 0 ? static_cast<uint64_t>(m_BatchSize) : 0;
    // Batch 3 of size 50 gives ids 150 to 199. Batch 85899345 would start at 4294967250, where
    // only 45 ids are left.
    const uint64_t first = static_cast<uint64_t>(static_cast<uint32_t>(batch)) * size;
    const uint64_t clippedFirst = std::min<uint64_t>(first, 0xFFFFFFFFu);
    const uint64_t count = std::min<uint64_t>(size, 0xFFFFFFFFu - clippedFirst);
    m_Available.push_back({static_cast<uint32_t>(clippedFirst), static_cast<uint32_t>(count)});
}

int32_t NetworkViewIDAllocator::FindOwnerOfAllocatedID(uint32_t id) const
{
    const uint32_t batch = m_BatchSize > 0 ? id / static_cast<uint32_t>(m_BatchSize) : 0;
    // Without own batches the owners table decides: id 120 at size 50 falls in batch 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    for (int32_t own : m_OwnBatches)
        if (static_cast<uint32_t>(own) == batch)
            return m_OwnPlayer;
    return m_ServerPlayer;
}

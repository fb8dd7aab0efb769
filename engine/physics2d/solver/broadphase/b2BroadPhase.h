/*
 * Turns proxy changes into candidate pairs for a callback. Changes collect in the move buffer
 * until the pair update queries the tree with each buffered proxy's fat box, gathers the hits
 * through the query callback, sorts them and hands over the user data of both proxies. The pair
 * buffer and the current query id are scratch state of that update, so one update must finish
 * before another starts.
 */
#pragma once
// Broad phase: proxies in a dynamic tree; moved proxies are buffered and only
// they are queried for new pairs, which are reported once each in ascending
// order of (smaller id, larger id).

#include <algorithm>

#include "engine/physics2d/solver/broadphase/b2DynamicTree.h"

struct b2Pair
{
    int32 proxyIdA;
    int32 proxyIdB;
};

class b2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    int32 CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32 proxyId);
    void MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    void TouchProxy(int32 proxyId);
    const b2AABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }
    // Compares the stored fat boxes, so true means the pair is still a candidate, not that the
    // shapes touch.
    bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32 GetProxyCount() const { return m_proxyCount; }
    int32 GetMoveCount() const { return m_moveCount; }
    // Drops pending moves without querying them; their new pairs stay unreported until those
    // proxies are buffered again.
    void ClearMoveBuffer() { m_moveCount = 0; }

    template <typename T> void UpdatePairs(T* callback);
    template <typename T> void Query(T* callback, const b2AABB& aabb) const { m_tree.Query(callback, aabb); }
    template <typename T> void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    const b2DynamicTree& GetTree() const { return m_tree; }

    // Tree query callback of the pair update.
    bool QueryCallback(int32 proxyId);

private:
    void BufferMove(int32 proxyId);

    b2DynamicTree m_tree;
    int32 m_proxyCount;
    int32* m_moveBuffer;
    int32 m_moveCapacity;
    int32 m_moveCount;
    b2Pair* m_pairBuffer;
    int32 m_pairCapacity;
    int32 m_pairCount;
    // Set before each tree query, because the callback receives only the id it hit.
    int32 m_queryProxyId;
};

template <typename T> void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        const b2AABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }
    // Emptied before any pair is reported, so a proxy that the callback buffers is kept for the
    // next update.
    m_moveCount = 0;
    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount,
              [](const b2Pair& a, const b2Pair& b)
              { return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB); });
    int32 i = 0;
    while (i < m_pairCount)
    {
        const b2Pair* primaryPair = m_pairBuffer + i;
        callback->AddPair(m_tree.GetUserData(primaryPair->proxyIdA), m_tree.GetUserData(primaryPair->proxyIdB));
        ++i;
        while (i < m_pairCount)
        {
            const b2Pair* pair = m_pairBuffer + i;
            // After sorting, equal pairs are neighbours: (3, 7), (3, 7), (4, 5) reports (3, 7),
            // skips its copy and stops at (4, 5).
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}

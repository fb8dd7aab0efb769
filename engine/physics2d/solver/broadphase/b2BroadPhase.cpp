/*
 * Keeps two growing arrays beside the tree: ids of proxies due for a pair query, and the candidate
 * pairs found. Creating, touching or moving a proxy can append to the first; the pair update
 * drains it, and its tree queries call back here to fill the second. Both may hold duplicates.
 */
#include "engine/physics2d/solver/broadphase/b2BroadPhase.h"

#include <cstring>

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;
    m_pairCapacity = 16;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int32>(sizeof(b2Pair))));
    m_moveCapacity = 16;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32*>(b2Alloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));
    m_queryProxyId = e_nullProxy;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32 b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    int32 proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32 proxyId)
{
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        // Blanked rather than closed up, and scanned to the end because one id can be buffered
        // several times; the pair update skips blanks, so it never looks up a destroyed proxy.
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32 proxyId)
{
    BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32 proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        int32* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32*>(b2Alloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));
        std::memcpy(m_moveBuffer, oldBuffer, m_moveCount * sizeof(int32));
        b2Free(oldBuffer);
    }
    m_moveBuffer[m_moveCount++] = proxyId;
}

bool b2BroadPhase::QueryCallback(int32 proxyId)
{
    // A proxy's box overlaps itself; returning true only lets the query continue.
    if (proxyId == m_queryProxyId)
        return true;
    if (m_pairCount == m_pairCapacity)
    {
        b2Pair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int32>(sizeof(b2Pair))));
        std::memcpy(m_pairBuffer, oldBuffer, m_pairCount * sizeof(b2Pair));
        b2Free(oldBuffer);
    }
    // Ordering the ids makes 7 finding 3 and 3 finding 7 the same pair (3, 7), so the duplicate
    // can be dropped later.
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}

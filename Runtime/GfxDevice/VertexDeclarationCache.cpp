/*
 * Hands out one vertex declaration per distinct layout. A lookup tries the published map without a
 * lock, then the pending map under the mutex, and creates what neither holds. Publish moves
 * pending entries across, and Clear publishes first so that one loop can destroy them all.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // Written only by Publish and Clear, which never run beside a lookup.
    Map::const_iterator published = m_Published.find(layout);
    if (published != m_Published.end())
        return published->second;
    MutexLockGuard guard(m_Lock);
    Map::const_iterator pending = m_Pending.find(layout);
    if (pending != m_Pending.end())
        return pending->second;
    // Created with the lock still held, so two threads asking for the same new layout get one
    // declaration. A null result is not stored, and the next request tries again.
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    if (declaration)
        m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Publish()
{
    MutexLockGuard guard(m_Lock);
    // An equal key already published keeps its entry; the pending node goes.
    m_Published.merge(m_Pending);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    Publish();
    for (auto& entry : m_Published)
        DestroyVertexDeclaration(entry.second);
    m_Published.clear();
}

size_t VertexDeclarationCache::PendingCount() const
{
    MutexLockGuard guard(m_Lock);
    return m_Pending.size();
}

VertexDeclaration* BasicVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    VertexDeclaration* declaration = NewWithLabel(VertexDeclaration, m_Label);
    declaration->layout = layout;
    return declaration;
}

void BasicVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    DeleteWithLabel(declaration, m_Label);
}

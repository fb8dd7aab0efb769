/*
 * Keeps a list of textures, each stamped with the pool frame of its last use, and destroys those
 * left idle too long. Add and Touch refresh the stamp, while ReleaseUnused moves the frame count
 * on and then sweeps the list.
 */
#include "engine/player/rendering/TempRenderTexturePool.h"

#include "engine/core/memory/MemoryManager.h"

void TempRenderTexturePool::Add(void* texture)
{
    if (texture != nullptr && !Touch(texture))
        m_Entries.push_back({texture, m_Frame});
}

bool TempRenderTexturePool::Touch(void* texture)
{
    for (Entry& e : m_Entries)
        if (e.texture == texture)
        {
            e.lastUsed = m_Frame;
            return true;
        }
    return false;
}

void TempRenderTexturePool::ReleaseUnused(uint32_t maxAge)
{
    ++m_Frame;
    size_t kept = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry e = m_Entries[i];
        const bool wrapped = e.lastUsed > m_Frame;
        // With maxAge 15, a texture stamped at frame 10 survives frame 25 (15 is not above 15) and
        // goes at 26. A stamp above the count means the counter wrapped past zero; such entries go
        // too.
        if (wrapped || m_Frame - e.lastUsed > maxAge)
        {
            if (m_Destroy)
                m_Destroy(e.texture);
        }
        else
            m_Entries[kept++] = e;
    }
    m_Entries.resize(kept);
}

void TempRenderTexturePool::ReleaseAll()
{
    for (const Entry& e : m_Entries)
        if (m_Destroy)
            m_Destroy(e.texture);
    m_Entries.clear();
}

namespace
{
TempRenderTexturePool* s_Pool = nullptr;
} // namespace

void CreateTempRenderTexturePool()
{
    if (s_Pool == nullptr)
        s_Pool = NewWithLabel(TempRenderTexturePool, kMemTexture);
}

void DestroyTempRenderTexturePool()
{
    DeleteWithLabel(s_Pool, kMemTexture);
    s_Pool = nullptr;
}

TempRenderTexturePool* GetTempRenderTexturePool()
{
    return s_Pool;
}

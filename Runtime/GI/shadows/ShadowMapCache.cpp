/*
 * Keeps one shadow map per light id and lends out pointers to the entries; Clear returns their
 * textures to the pool.
 */
#include "Runtime/GI/shadows/ShadowMapCache.h"

#include "engine/textures/TempRenderTexturePool.h"

const CachedShadowMap* ShadowMapCache::Find(int32_t light) const
{
    const auto it = m_Entries.find(light);
    return it == m_Entries.end() ? nullptr : &it->second;
}

const CachedShadowMap* ShadowMapCache::Store(const CachedShadowMap& map, int32_t light)
{
    // emplace leaves an existing entry alone, and std::map never moves its nodes, so returned
    // pointers hold until Clear or destruction.
    return &m_Entries.emplace(light, map).first->second;
}

void ShadowMapCache::Clear(TempRenderTexturePool* pool)
{
    if (pool)
        for (auto& [light, map] : m_Entries)
            if (map.texture)
                pool->ReleaseTempBuffer(map.texture);
    m_Entries.clear();
}

ShadowMapCache* CreateShadowMapCache()
{
    return new ShadowMapCache();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    delete cache;
}

#pragma once
// A camera's shadow maps of one render: the first stage that renders a
// light's map stores it under the light's instance id, and later stages
// (the forward passes, the screen-space collection) take it from here.
// Clearing hands every cached texture back to the temporary texture pool.
#include <cstdint>
#include <map>

#include "engine/camera/renderloops/ForwardShadows.h"

class RenderTexture;
class TempRenderTexturePool;

struct CachedShadowMap
{
    // The temporary texture the map was rendered into (may be null).
    RenderTexture* texture = nullptr;
    ShadowMapCacheEntry entry;
};

class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    // Null when the light has no map in this render.
    const CachedShadowMap* Find(int32_t light) const;
    // Stores a copy; a light already cached keeps its first map, which is answered.
    const CachedShadowMap* Store(const CachedShadowMap& map, int32_t light);
    // Hands each texture back to the pool (when there is one), then forgets every entry.
    void Clear(TempRenderTexturePool* pool);
    size_t Size() const { return m_Entries.size(); }

private:
    std::map<int32_t, CachedShadowMap> m_Entries;
};

ShadowMapCache* CreateShadowMapCache();
// Accepts null. Frees the entries without touching the pool.
void DestroyShadowMapCache(ShadowMapCache* cache);

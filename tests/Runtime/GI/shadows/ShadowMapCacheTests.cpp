// A camera's shadow-map cache: first map kept per light, lookups, and the
// textures handed back to the temporary pool when it is cleared.
#include <gtest/gtest.h>

#include "Runtime/GI/shadows/ShadowMapCache.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "tests/Runtime/GI/GITestSupport.h"

namespace
{
class ShadowMapCacheTest : public gitest::LightFixture
{
protected:
    void SetUp() override { CreateTempRenderTexturePool(); }
    void TearDown() override
    {
        DestroyTempRenderTexturePool();
        gitest::LightFixture::TearDown();
    }
    static CachedShadowMap Map(RenderTexture* texture, int32_t cascades)
    {
        CachedShadowMap map;
        map.texture = texture;
        map.entry.cascadeCount = cascades;
        map.entry.splitDistances[1] = 10.0f * static_cast<float>(cascades);
        return map;
    }
};

TEST_F(ShadowMapCacheTest, TheFirstMapOfALightIsKept)
{
    ShadowMapCache* cache = CreateShadowMapCache();
    EXPECT_EQ(cache->Find(7), nullptr);
    const CachedShadowMap* first = cache->Store(Map(nullptr, 2), 7);
    ASSERT_NE(first, nullptr);
    // A second map for light 7 is dropped; the stored one comes back.
    EXPECT_EQ(cache->Store(Map(nullptr, 4), 7), first);
    cache->Store(Map(nullptr, 1), 9);
    ASSERT_NE(cache->Find(7), nullptr);
    EXPECT_EQ(cache->Find(7)->entry.cascadeCount, 2);
    EXPECT_FLOAT_EQ(cache->Find(7)->entry.splitDistances[1], 20.0f);
    EXPECT_EQ(cache->Find(9)->entry.cascadeCount, 1);
    EXPECT_EQ(cache->Size(), 2u);
    DestroyShadowMapCache(cache);
    DestroyShadowMapCache(nullptr);
}

TEST_F(ShadowMapCacheTest, ClearingHandsTheTexturesBackToThePool)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* a = pool.GetTempBufferWithDefaults(16, 16, 0, 0, 0, 1, 1, 0);
    RenderTexture* b = pool.GetTempBufferWithDefaults(32, 32, 0, 0, 0, 1, 1, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.GetInUseCount(), 2u);
    ShadowMapCache cache;
    cache.Store(Map(a, 1), 1);
    cache.Store(Map(b, 1), 2);
    // A map without a texture is forgotten without touching the pool.
    cache.Store(Map(nullptr, 1), 3);
    cache.Clear(&pool);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_EQ(cache.Find(3), nullptr);
}
} // namespace

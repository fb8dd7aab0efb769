#pragma once
// A fake shadow system for the shadow suites of the forward and deferred
// paths: it records what the paths ask of it, in order, and answers with
// tokens and fixed values, and a fixture that installs it around each test
// with an orthographic camera (far 100) and an identity world-to-camera.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "tests/camera/CameraTestSupport.h"

namespace shadowfake
{
// The builtin shadow keyword bits.
constexpr int32_t kShadowsDepth = 5, kShadowsScreen = 6, kShadowsCube = 7, kShadowsSoft = 8, kShadowsSplitSpheres = 9;

// A light the fake describes as it is given.
struct FakeLight
{
    ShadowLightDesc desc;
};
inline const ActiveLight* AsLight(const FakeLight& light)
{
    return reinterpret_cast<const ActiveLight*>(&light);
}
// A light at (0, 0, z) of strength 0.75.
inline FakeLight MakeLight(int32_t type, InstanceID id, float z, float range, int32_t shadowType = 1)
{
    FakeLight light;
    light.desc.type = type;
    light.desc.shadowType = shadowType;
    light.desc.shadowStrength = 0.75f;
    light.desc.range = range;
    light.desc.position = Vector3f(0, 0, z);
    light.desc.instanceID = id;
    return light;
}

// What the fake was asked, in order, and what it holds. Its maps are 1024 by
// 512, numbered from nextMap; its masks are texture 900, 64 by 32; its fade
// is centre (1, 2, 3), L = 20, D = 10.
struct FakeShadowSystem
{
    std::vector<std::string> calls;
    std::vector<std::pair<Vector3f, Vector3f>> culledBounds;
    std::map<InstanceID, ShadowMapCacheEntry> cache;
    int releasedCasters = 0;
    int masksReleased = 0;
    int nextMap = 500;
    bool cascaded = true;
    bool castersFound = true;
    // Whether a mask's call names its target flags ("mask of 500 flags 0").
    bool maskFlagsInCalls = false;
    // Whether only a cache keeps a map: stored in none (a null cache), the
    // map goes back to the pool; otherwise the fake keeps it whatever cache
    // it is given.
    bool keepsOnlyInACache = false;
};
inline FakeShadowSystem* s_Fake = nullptr;
inline int s_CasterTokens[8];
inline int s_MaskToken;
inline int s_CacheToken;

inline void InstallFake(FakeShadowSystem& fake)
{
    s_Fake = &fake;
    ShadowSystemServices& s = GetShadowSystemServices();
    s.describeLight = [](const ActiveLight* light, ShadowLightDesc& out)
    {
        if (!light)
            return false;
        out = reinterpret_cast<const FakeLight*>(light)->desc;
        return true;
    };
    s.cullShadowCasters = [](const void*, const ActiveLight* light, const Vector3f& mn, const Vector3f& mx)
    {
        s_Fake->calls.push_back("cull " + std::to_string(reinterpret_cast<const FakeLight*>(light)->desc.instanceID));
        s_Fake->culledBounds.push_back({mn, mx});
        return reinterpret_cast<ShadowCasterData*>(&s_CasterTokens[s_Fake->culledBounds.size() % 8]);
    };
    s.finishShadowCasterCulling = [](ShadowCasterData*) { return s_Fake->castersFound; };
    s.releaseShadowCasterData = [](ShadowCasterData*) { ++s_Fake->releasedCasters; };
    s.renderShadowMap = [](ShadowCasterData*, ShaderPassContext&, int32_t flags, ShadowMapCacheEntry& out)
    {
        s_Fake->calls.push_back("map " + std::to_string(flags));
        out = ShadowMapCacheEntry();
        out.texture.id = TextureID{s_Fake->nextMap++};
        out.texture.width = 1024;
        out.texture.height = 512;
        out.worldToShadow[0].m_Data[12] = 4.0f;
        return true;
    };
    s.renderScreenSpaceShadows = [](Camera&, const ActiveLight*, const ShadowTextureBinding& map, int32_t, int32_t,
                                    ShaderPassContext&, int32_t flags) -> RenderTexture*
    {
        s_Fake->calls.push_back("mask of " + std::to_string(map.id.m_ID) +
                                (s_Fake->maskFlagsInCalls ? " flags " + std::to_string(flags) : ""));
        return reinterpret_cast<RenderTexture*>(&s_MaskToken);
    };
    s.describeTexture = [](RenderTexture*)
    {
        ShadowTextureBinding b;
        b.id = TextureID{900};
        b.width = 64;
        b.height = 32;
        return b;
    };
    s.setCascadeData = [](const ShadowMapCacheEntry&, ShaderPassContext&) { s_Fake->calls.push_back("cascades"); };
    s.findCachedShadowMap = [](void* cache, InstanceID id) -> const ShadowMapCacheEntry*
    {
        auto it = s_Fake->cache.find(id);
        return (cache || !s_Fake->keepsOnlyInACache) && it != s_Fake->cache.end() ? &it->second : nullptr;
    };
    s.storeCachedShadowMap = [](void* cache, const ShadowMapCacheEntry& entry,
                                InstanceID id) -> const ShadowMapCacheEntry*
    {
        if (!cache && s_Fake->keepsOnlyInACache)
        {
            s_Fake->calls.push_back("back to the pool " + std::to_string(entry.texture.id.m_ID));
            return nullptr;
        }
        s_Fake->calls.push_back("store " + std::to_string(id) + " texture " + std::to_string(entry.texture.id.m_ID));
        return &(s_Fake->cache[id] = entry);
    };
    s.getShadowFadeParameters = [](const void*, Vector3f& center, bool& flag, float& L, float& D)
    {
        center = Vector3f(1, 2, 3);
        flag = true;
        L = 20.0f;
        D = 10.0f;
    };
    s.useCascadedShadowMaps = []() { return s_Fake->cascaded; };
    s.applyCameraRenderState = [](Camera&, ShaderPassContext&, uint32_t flags)
    { s_Fake->calls.push_back("camera state " + std::to_string(flags)); };
    s.releaseTempTexture = [](RenderTexture*)
    {
        ++s_Fake->masksReleased;
        s_Fake->calls.push_back("mask released");
    };
    s.createShadowMapCache = []() -> void* { return &s_CacheToken; };
}

// The fake installed around each test, the camera of the render loop's
// context an orthographic one (far 100) with an identity world-to-camera.
class FakeShadowTest : public cameratest::SceneFixture
{
protected:
    void SetUp() override
    {
        InstallFake(m_Fake);
        m_Context.camera = MakeOrthographicCamera("Eye"); // far 100
        m_Context.worldToCamera = Matrix4x4f::identity;
    }
    void TearDown() override
    {
        ResetShadowSystemServices();
        s_Fake = nullptr;
        SceneFixture::TearDown();
    }
    FakeShadowSystem m_Fake;
    RenderLoopContext m_Context{kMemTempJobAlloc};
};
} // namespace shadowfake

// Per-draw state: a node's lightmap keywords and textures follow its two
// lightmap indices and the scene's directionality, the shadow mask falls back
// to the white texture, a light's shadow-mask keywords follow how it mixes
// with baked lighting, decode vectors land in the pass context, and
// candidate reflection probes order by importance, weight, then nearness.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/PerDrawState.h"
#include "engine/shaders/ShaderPassContext.h"

namespace
{
TextureID Id(int32_t v)
{
    TextureID t;
    t.m_ID = v;
    return t;
}

// The lightmap and shadow-mask textures are the device's builtin texture slots.
int32_t Bound(const char* name)
{
    const int32_t slot = FindBuiltinTextureName(name);
    EXPECT_GE(slot, 0) << name;
    return GetGfxDevice().GetBuiltinTextureParam(slot).texture.m_ID;
}

void Preset(const char* name, int32_t id)
{
    GetGfxDevice().SetBuiltinTextureParam(FindBuiltinTextureName(name), Id(id), kTexDim2D);
}

// What an earlier node left in a slot this one does not bind.
constexpr int32_t kLeft = 999;

DrawLightmapData TwoLightmaps(int32_t directionality, int32_t mode)
{
    DrawLightmapData data;
    data.directionality = directionality;
    data.lightmapsMode = mode;
    data.lightmaps.push_back({Id(101), Id(102), Id(103)});
    data.lightmaps.push_back({Id(111), Id(112), Id(113)});
    data.dynamicLightmaps.push_back({Id(201), Id(202), Id(203)});
    return data;
}

TEST(PerDrawState, NodeLightmapKeywordsAndTexturesFollowItsIndices)
{
    struct Case
    {
        const char* what;
        uint16_t s, d;
        int32_t directionality, mode;
        bool lightmapOn, dynamicOn, directional;
        int32_t lightmap, lightmapInd, dynamic, dynamicDir; // kLeft: not bound
    };
    const Case cases[] = {
        {"no lightmaps", 0xFFFE, 0xFFFF, 1, 0, false, false, false, kLeft, kLeft, kLeft, kLeft},
        {"second static lightmap", 1, 0xFFFF, 0, 0, true, false, false, 111, 112, kLeft, kLeft},
        {"directional static", 0, 0xFFFF, 1, 0, true, false, true, 101, 102, kLeft, kLeft},
        {"directional, but mode 2", 0, 0xFFFF, 1, 2, true, false, false, 101, 102, kLeft, kLeft},
        {"index at the array size: zero ids", 2, 0xFFFF, 0, 0, true, false, false, 0, 0, kLeft, kLeft},
        {"dynamic without directionality", 0xFFFF, 0, 0, 0, false, true, false, kLeft, kLeft, 201, kLeft},
        {"dynamic with directionality", 0xFFFF, 0, 2, 0, false, true, false, kLeft, kLeft, 201, 202},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext context;
        // Keywords left on by an earlier node are switched off where this one has none.
        context.keywords.Enable(kKeywordLightmapOn);
        context.keywords.Enable(kKeywordDynamicLightmapOn);
        context.keywords.Enable(kKeywordDirLightmapCombined);
        for (const char* name :
             {"orvex_Lightmap", "orvex_LightmapInd", "orvex_DynamicLightmap", "orvex_DynamicDirectionality"})
            Preset(name, kLeft);
        SetNodeLightmapState(TwoLightmaps(c.directionality, c.mode), c.s, c.d, context);
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLightmapOn), c.lightmapOn) << c.what;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordDynamicLightmapOn), c.dynamicOn) << c.what;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordDirLightmapCombined), c.directional) << c.what;
        EXPECT_EQ(Bound("orvex_Lightmap"), c.lightmap) << c.what;
        EXPECT_EQ(Bound("orvex_LightmapInd"), c.lightmapInd) << c.what;
        EXPECT_EQ(Bound("orvex_DynamicLightmap"), c.dynamic) << c.what;
        EXPECT_EQ(Bound("orvex_DynamicDirectionality"), c.dynamicDir) << c.what;
    }
}

TEST(PerDrawState, ShadowMaskBindsTheLightmapsMaskOrTheFallback)
{
    // No builtin textures exist here: the fallback is the empty id.
    const DrawLightmapData data = TwoLightmaps(0, 0);
    ShaderPassContext context;
    SetShadowMaskTexture(true, data, 1, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_EQ(Bound("orvex_ShadowMask"), 113);
    SetShadowMaskTexture(true, data, 5, context);
    EXPECT_EQ(Bound("orvex_ShadowMask"), 0) << "an entry without a mask binds the fallback";
    SetShadowMaskTexture(false, data, 1, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_EQ(Bound("orvex_ShadowMask"), 0);

    const float s[4] = {2, 2.2f, 0, 0}, d[4] = {1, 1, 0, 0};
    SetLightmapDecodeValues(s, d, context);
    int32_t count = 0;
    const float* got =
        context.properties.GetValues(FastPropertyName("orvex_Lightmap_HDR"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[1], 2.2f);
}

TEST(PerDrawState, ALightsShadowMaskKeywordsFollowHowItMixes)
{
    // Bake modes 0 real-time, 1 mixed, 2 baked; channel -1 none; baking
    // flags 1 real-time, 2 baked, 4 mixed, 8 uses the shadow mask. "plain":
    // the quality level's shadow-mask mode is 0 (not distance shadow mask).
    const struct
    {
        const char* what;
        int32_t bakeMode, channel, flags;
        bool plain;
        bool shadowmask, mixing;
        Vector4f selector;
        // The node's (lightmap 1) shadow mask, 113, or the fallback: no
        // builtin textures exist here, so the fallback is the empty id 0.
        int32_t boundMask;
    } cases[] = {
        {"real-time", 0, -1, 1, true, false, false, {1, 0, 0, 0}, 0},
        // Its light and shadows lie in the lightmaps.
        {"mixed, no channel", 1, -1, 4, true, false, true, {1, 0, 0, 0}, 0},
        {"mixed through channel 2", 1, 2, 12, true, true, true, {0, 0, 1, 0}, 113},
        {"mixed through channel 2, distance shadow mask", 1, 2, 12, false, true, false, {0, 0, 1, 0}, 113},
        // Whether the light uses the shadow mask is its flags' bit value 8
        // alone: a channel without it selects nothing, the bit without a
        // channel binds the mask and keeps channel 0.
        {"mixed with a channel, not using the mask", 1, 2, 4, true, false, true, {1, 0, 0, 0}, 0},
        {"using the mask without a channel", 1, -1, 12, true, true, true, {1, 0, 0, 0}, 113},
        // A channel on a light that does not mix selects nothing of it.
        {"real-time with a channel", 0, 3, 1, true, false, false, {1, 0, 0, 0}, 0},
        {"baked", 2, -1, 2, true, false, true, {1, 0, 0, 0}, 0},
    };
    const DrawLightmapData data = TwoLightmaps(0, 0);
    const int32_t selectorIndex = FindBuiltinVectorParam("orvex_OcclusionMaskSelector");
    ASSERT_GE(selectorIndex, 0);
    for (const auto& c : cases)
    {
        ShaderPassContext context;
        // What an earlier light left set.
        context.keywords.Enable(kKeywordShadowsShadowmask);
        context.keywords.Enable(kKeywordLightmapShadowMixing);
        Preset("orvex_ShadowMask", 77);
        LightMixing light;
        light.bakeMode = c.bakeMode;
        light.shadowmaskChannel = c.channel;
        light.bakingFlags = c.flags;
        SetLightShadowMaskState(c.plain, light, data, 1, context);
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordShadowsShadowmask), c.shadowmask) << c.what;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordLightmapShadowMixing), c.mixing) << c.what;
        const Vector4f& got = GetGfxDevice().GetBuiltinVectorParam(selectorIndex);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], c.selector[k]) << c.what << " selector " << k;
        EXPECT_EQ(Bound("orvex_ShadowMask"), c.boundMask) << c.what;
    }
}

TEST(PerDrawState, ReflectionProbeCandidatesOrderByImportanceWeightThenNearness)
{
    const Vector3f node{0, 0, 0};
    struct Case
    {
        const char* what;
        ReflectionProbeCandidate a, b;
        bool aFirst;
    };
    const Case cases[] = {
        {"more important first, whatever the weight", {0, 0.1f, 2, {9, 0, 0}}, {1, 0.9f, 1, {0, 0, 0}}, true},
        {"equal importance: heavier first", {0, 0.2f, 1, {0, 0, 0}}, {1, 0.8f, 1, {9, 0, 0}}, false},
        {"weights within the tolerance: nearer first", {0, 0.500f, 1, {3, 0, 0}}, {1, 0.501f, 1, {1, 0, 0}}, false},
        {"nearer first", {0, 0.5f, 1, {1, 0, 0}}, {1, 0.5f, 1, {2, 0, 0}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReflectionProbeCandidateBefore(c.a, c.b, node), c.aFirst) << c.what;
}
} // namespace

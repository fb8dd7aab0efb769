/*
 * Turns a draw's lightmap indices, light mixing and replacement shader into keywords, builtin
 * textures and a sub-shader index. Keywords and decode vectors go into the ShaderPassContext the
 * caller passes, while textures, the mask selector and the world matrix go straight to the global
 * graphics device, so a draw depends on both. Per-light state runs from SetLightShadowMaskState
 * through the selector to the mask texture, and the replacement choice runs from
 * ChooseReplacementSubShader into FindReplacementSubShader. No state is kept here between calls.
 */
#include "engine/camera/PerDrawState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/math/Vector4f.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace
{
// "orvex_OcclusionMaskSelector" in the builtin vector table.
constexpr int32_t kOcclusionMaskSelector = 45;

// Only these two values switch a lightmap off. Another index past the array still counts as
// lightmapped: its keyword goes on and EntryAt supplies zero ids.
bool IsNone(uint16_t index)
{
    return index == kLightmapIndexNone || index == kLightmapIndexNoneAlt;
}

// An index past the array selects an entry of zero texture ids.
LightmapEntry EntryAt(const dynamic_array<LightmapEntry>& entries, uint16_t index)
{
    return index < entries.size() ? entries[index] : LightmapEntry{};
}

void SetKeyword(ShaderPassContext& context, int32_t keyword, bool on)
{
    if (on)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

// The lightmap and shadow-mask textures are builtin texture slots of the device.
void SetBuiltinTexture(const char* name, TextureID texture)
{
    GetGfxDevice().SetBuiltinTextureParam(FindBuiltinTextureName(name), texture, kTexDim2D);
}

int32_t ActiveSubShader(const Shader& shader)
{
    const ShaderLabShader* runtime = shader.GetShaderLabShader();
    return runtime ? runtime->activeSubShader : 0;
}
} // namespace

int32_t FindReplacementSubShader(const Shader& drawn, const Shader* replacement, ShaderTagID tag, ShaderTagID value)
{
    if (!replacement)
        return ActiveSubShader(drawn);
    // Without a tag to match, the replacement's sub-shader 0 serves whatever shader is drawn.
    if (tag <= 0)
        return 0;
    if (value <= 0)
    {
        // No value from the caller means the drawn shader's own tag decides; a shader without the
        // tag gives -1, as a failed match does.
        const ShaderLabShader* runtime = drawn.GetShaderLabShader();
        value = runtime ? runtime->GetTag(tag, true) : 0;
        if (value <= 0)
            return -1;
    }
    return FindSubShaderWithTagValue(replacement->GetShaderLabShader(), tag, value);
}

int32_t ChooseReplacementSubShader(const Shader& drawn, const Shader* replacement, ShaderTagID tag,
                                   const Material* material)
{
    if (!replacement)
        return ActiveSubShader(drawn);
    // The material's override wins over the shader's tag. Passing 0 makes FindReplacementSubShader
    // read the drawn shader's value instead.
    const ShaderTagID value = material ? material->GetTagOverride(tag) : 0;
    return FindReplacementSubShader(drawn, replacement, tag, value > 0 ? value : 0);
}

void SetNodeLightmapState(const DrawLightmapData& data, uint16_t staticIndex, uint16_t dynamicIndex,
                          ShaderPassContext& context)
{
    const bool noStatic = IsNone(staticIndex), noDynamic = IsNone(dynamicIndex);
    // One lightmap of either kind is enough. Static index 3, dynamic 0xFFFF, directionality 1 and
    // mode 0 turn the keyword on; with both indices none it goes off whatever the mode.
    SetKeyword(context, kKeywordDirLightmapCombined,
               !(noStatic && noDynamic) && data.directionality == 1 && data.lightmapsMode != 2);
    SetKeyword(context, kKeywordLightmapOn, !noStatic);
    // With no static lightmap the previous textures stay bound; only the cleared keyword tells the
    // shader not to read them.
    if (!noStatic)
    {
        const LightmapEntry e = EntryAt(data.lightmaps, staticIndex);
        SetBuiltinTexture("orvex_Lightmap", e.color);
        SetBuiltinTexture("orvex_LightmapInd", e.direction);
    }
    SetKeyword(context, kKeywordDynamicLightmapOn, !noDynamic);
    if (!noDynamic)
    {
        const LightmapEntry e = EntryAt(data.dynamicLightmaps, dynamicIndex);
        SetBuiltinTexture("orvex_DynamicLightmap", e.color);
        if (data.directionality != 0)
            SetBuiltinTexture("orvex_DynamicDirectionality", e.direction);
    }
}

void SetShadowMaskTexture(bool usesShadowMask, const DrawLightmapData& data, uint16_t staticIndex,
                          ShaderPassContext& context)
{
    // The "none" indices are not tested here: they lie past the end of any shorter array, so they
    // yield an invalid mask and the fallback below.
    const LightmapEntry e = EntryAt(data.lightmaps, staticIndex);
    Texture2D* white = GetWhiteTexture();
    const TextureID fallback = white ? white->GetTextureID() : TextureID();
    SetKeyword(context, kKeywordShadowsShadowmask, usesShadowMask);
    // The keyword follows the light alone, so a node without a valid mask still runs with it on
    // and must have the fallback bound.
    const TextureID bound = usesShadowMask && e.shadowMask.IsValid() ? e.shadowMask : fallback;
    SetBuiltinTexture("orvex_ShadowMask", bound);
}

bool LightMixesThroughShadowmask(const LightMixing& light)
{
    return (light.bakingFlags & 8) != 0;
}

void SetLightOcclusionMaskSelector(bool plainShadowmask, const LightMixing& light, ShaderPassContext& context)
{
    // The selector has a single 1 in the light's channel: channel 2 gives (0, 0, 1, 0), while -1
    // or 4 keeps this (1, 0, 0, 0).
    Vector4f selector(1.0f, 0.0f, 0.0f, 0.0f);
    if (light.shadowmaskChannel >= 0 && light.shadowmaskChannel < 4)
    {
        selector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        selector[light.shadowmaskChannel] = 1.0f;
    }
    // A light that does not use the shadow mask reads channel 0.
    const bool throughMask = LightMixesThroughShadowmask(light);
    if (!throughMask)
        selector = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    GetGfxDevice().SetBuiltinVectorParam(kOcclusionMaskSelector, selector);
    // For example, flags 8 without plainShadowmask give shadow mask on and mixing off; flags 4
    // with bakeMode 1 give shadow mask off and mixing on.
    SetKeyword(context, kKeywordShadowsShadowmask, throughMask);
    // A light whose light lies in the lightmaps (mixed or baked) mixes its
    // shadows with them there.
    SetKeyword(context, kKeywordLightmapShadowMixing, throughMask ? plainShadowmask : light.bakeMode != 0);
}

void SetLightShadowMaskState(bool plainShadowmask, const LightMixing& light, const DrawLightmapData& data,
                             uint16_t staticIndex, ShaderPassContext& context)
{
    SetLightOcclusionMaskSelector(plainShadowmask, light, context);
    // Another light's mask must not stay bound for one that reads none.
    SetShadowMaskTexture(LightMixesThroughShadowmask(light), data, staticIndex, context);
}

void SetLightmapDecodeValues(const float staticDecode[4], const float dynamicDecode[4], ShaderPassContext& context)
{
    context.properties.SetVector(FastPropertyName("orvex_Lightmap_HDR"), staticDecode);
    context.properties.SetVector(FastPropertyName("orvex_DynamicLightmap_HDR"), dynamicDecode);
}

void SetDeviceWorldMatrixAndType(const Matrix4x4f& world, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(world, transformType);
}

bool ReflectionProbeCandidateBefore(const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b,
                                    const Vector3f& nodeCenter)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // The squared difference must pass 0.00001, a gap of about 0.0032. Weights 0.50 and 0.51
    // (0.0001) are ordered by weight; 0.500 and 0.502 (0.000004) fall through to distance.
    const float dw = a.weight - b.weight;
    if (dw * dw > 0.00001f)
        return a.weight > b.weight;
    // Squared distances order the same as distances and save the roots. Equal ones give false both
    // ways.
    return SqrMagnitude(a.center - nodeCenter) < SqrMagnitude(b.center - nodeCenter);
}

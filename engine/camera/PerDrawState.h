#pragma once
// Small decisions the render loops take before each draw: the sub-shader a
// replacement render uses, the lightmap and shadow-mask keywords and
// textures of a node, the lightmap decode vectors, the device's world matrix,
// and the order of a node's candidate reflection probes.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/shaders/ShaderTags.h"

class Material;
class Shader;
struct ShaderPassContext;

// Keyword numbers of the builtin lightmap and shadow-mask keywords.
enum : int32_t
{
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDynamicLightmapOn = 13,
    kKeywordLightmapShadowMixing = 14,
    kKeywordShadowsShadowmask = 15,
};

// Lightmap indices that mean "no lightmap".
constexpr uint16_t kLightmapIndexNone = 0xFFFF;
constexpr uint16_t kLightmapIndexNoneAlt = 0xFFFE;

struct LightmapEntry
{
    TextureID color;
    TextureID direction;
    TextureID shadowMask;
};

// The scene's lightmaps as the draws bind them.
struct DrawLightmapData
{
    int32_t lightmapsMode = 0;
    int32_t directionality = 0;
    dynamic_array<LightmapEntry> lightmaps{kMemRenderer};
    dynamic_array<LightmapEntry> dynamicLightmaps{kMemRenderer};
};

// The drawn shader's active sub-shader without a replacement; else the
// replacement's sub-shader matching the material's override of the tag (or
// the drawn shader's own value), -1 when no sub-shader matches.
int32_t ChooseReplacementSubShader(const Shader& drawn, const Shader* replacement, ShaderTagID tag,
                                   const Material* material);
int32_t FindReplacementSubShader(const Shader& drawn, const Shader* replacement, ShaderTagID tag, ShaderTagID value);

void SetNodeLightmapState(const DrawLightmapData& data, uint16_t staticIndex, uint16_t dynamicIndex,
                          ShaderPassContext& context);
void SetShadowMaskTexture(bool usesShadowMask, const DrawLightmapData& data, uint16_t staticIndex,
                          ShaderPassContext& context);
// How a light mixes with baked lighting, as the camera's record of it says.
struct LightMixing
{
    // 0 real-time, 1 mixed, 2 baked.
    int32_t bakeMode = 0;
    // The shadow-mask channel its baked occlusion lies in (0-3), -1 none.
    int32_t shadowmaskChannel = -1;
    // The light's baking flag word (bit value 1 real-time, 2 baked, 4
    // mixed, 8 uses the shadow mask).
    int32_t bakingFlags = 0;
};
// A light whose baking flags say it uses the shadow mask (bit value 8).
bool LightMixesThroughShadowmask(const LightMixing& light);
// A light's shadow-mask keywords, `plainShadowmask` saying the quality
// level's shadow-mask mode is 0: "orvex_OcclusionMaskSelector" picks the
// light's channel; a light using the shadow mask sets
// "SHADOWS_SHADOWMASK" and, with `plainShadowmask`, "LIGHTMAP_SHADOW_MIXING";
// any other light selects channel 0, clears "SHADOWS_SHADOWMASK" and sets
// "LIGHTMAP_SHADOW_MIXING" when it is mixed or baked (its light and shadows
// lie in the lightmaps).
void SetLightOcclusionMaskSelector(bool plainShadowmask, const LightMixing& light, ShaderPassContext& context);
// The light's shadow-mask keywords, then the shadow-mask texture: the
// node's for a light mixing through a shadow mask, the fallback for any
// other.
void SetLightShadowMaskState(bool plainShadowmask, const LightMixing& light, const DrawLightmapData& data,
                             uint16_t staticIndex, ShaderPassContext& context);
void SetLightmapDecodeValues(const float staticDecode[4], const float dynamicDecode[4], ShaderPassContext& context);
void SetDeviceWorldMatrixAndType(const Matrix4x4f& world, uint32_t transformType);

// A node's candidate reflection probe and the order the probe selection
// sorts candidates in (true: a before b).
struct ReflectionProbeCandidate
{
    int32_t probe;
    float weight;
    int32_t importance;
    Vector3f center;
};
bool ReflectionProbeCandidateBefore(const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b,
                                    const Vector3f& nodeCenter);

#pragma once
// The forward loop's shadow side: one record per light whose shadows a draw
// list receives, receiver bounds grown while the list is prepared, caster
// culling against them, shadow maps and screen-space masks rendered on the
// main thread before the render jobs (or taken from the camera's shadow-map
// cache), and the per-draw operation that binds a light's shadow constants
// and keywords inside the jobs.
//
// The shadow system itself (lights, caster culling, map and mask rendering,
// cascade data, keywords, the cache) belongs to lighting, which fills the
// services below; until it registers, every light is unknown, nothing is
// culled or rendered and the cache is empty.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/InstanceIDMap.h"

class Camera;
class RenderTexture;
struct AABB;
struct ActiveLight;
struct ActiveLights;
struct ShadowCasterData;
struct ShaderPassContext;
struct ForwardShaderRenderLoop;

enum ShadowLightType : int32_t
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2,
    kShadowLightArea = 3,
};

// What the shadow code reads of an active light.
struct ShadowLightDesc
{
    int32_t type = kShadowLightSpot;
    // 0 none, 1 hard, 2 soft.
    int32_t shadowType = 0;
    float shadowStrength = 1.0f;
    // The range, or an area light's own extent.
    float range = 0.0f;
    Vector3f position;
    InstanceID instanceID = 0;
};

// The texture receivers sample: the shadow map or the mask replacing it.
struct ShadowTextureBinding
{
    TextureID id;
    int32_t dimension = kTexDim2D;
    int32_t width = 0;
    int32_t height = 0;
};

// One light's entry in a camera's shadow-map cache, and what rendering a
// map gives.
struct ShadowMapCacheEntry
{
    ShadowTextureBinding texture;
    // The temporary texture behind the binding (the pool takes it back when
    // the camera's cache is cleared), and whether it is a screen-space mask.
    RenderTexture* renderTexture = nullptr;
    uint8_t screenSpace = 0;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 1;
};

struct LightShadowRecord
{
    const ActiveLight* light = nullptr;
    ShadowTextureBinding shadowTexture;
    RenderTexture* mask = nullptr;
    Matrix4x4f worldToShadow;
    Vector3f receiverMin;
    Vector3f receiverMax;
    const ShadowMapCacheEntry* cachedEntry = nullptr;
    ShadowCasterData* casterData = nullptr;
    uint8_t ownsMask = 0;
    // The receivers sample the screen-space mask, not the map.
    uint8_t screenSpace = 0;
};
// An empty record: bounds from +infinity to -infinity.
LightShadowRecord MakeEmptyLightShadowRecord();

// Around a shadow map rendered for a stereo camera, the camera's view and
// projection (an eye's) give way to the render's combined ones, which the
// context copied from the culling results; End puts the camera's back.
// Outside stereo both do nothing.
struct StereoShadowMatrixScope
{
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera, projection, unmodifiedProjection;
    uint8_t implicitWorldToCamera = 1, implicitProjection = 1, implicitUnmodifiedProjection = 1;
};
struct RenderLoopContext;
void BeginStereoShadowMatrices(const RenderLoopContext& context, StereoShadowMatrixScope& scope);
void EndStereoShadowMatrices(StereoShadowMatrixScope& scope);

// What a forward loop keeps of shadows.
struct ForwardShadowData
{
    LightShadowRecord mainShadow = MakeEmptyLightShadowRecord();
    dynamic_array<LightShadowRecord> additionalShadows{kMemTempJobAlloc};
    // The shadow fade parameters L and D.
    float fadeL = 0.0f;
    float fadeD = 0.0f;
    int32_t shadowProjection = 0;
    // The camera's shadow-map cache and whether the camera renders in stereo.
    void* cache = nullptr;
    bool stereo = false;
};

// The shadow system lighting registers. Every entry is set: the defaults
// stand for a scene without shadow-casting lights.
struct ShadowSystemServices
{
    // False for a light the shadow system does not know.
    bool (*describeLight)(const ActiveLight* light, ShadowLightDesc& out);
    // The light's caster culling result (one reference), none for empty bounds.
    ShadowCasterData* (*cullShadowCasters)(const void* cullingResults, const ActiveLight* light,
                                           const Vector3f& receiverMin, const Vector3f& receiverMax);
    // Drops one reference; the last frees the data.
    void (*releaseShadowCasterData)(ShadowCasterData* data);
    // Waits for the culling the data's jobs do; false when they found no caster.
    bool (*finishShadowCasterCulling)(ShadowCasterData* data);
    // Renders the light's shadow map into a temporary texture; false when none was made.
    bool (*renderShadowMap)(ShadowCasterData* data, ShaderPassContext& passContext, int32_t targetFlags,
                            ShadowMapCacheEntry& out);
    // A directional light's screen-space mask, a temporary render texture (null: none).
    RenderTexture* (*renderScreenSpaceShadows)(Camera& camera, const ActiveLight* light,
                                               const ShadowTextureBinding& shadowMap, int32_t shadowType,
                                               int32_t shadowProjection, ShaderPassContext& passContext,
                                               int32_t targetFlags);
    void (*setCascadeData)(const ShadowMapCacheEntry& entry, ShaderPassContext& passContext);
    void (*setLightColorAndCookie)(const ActiveLight* light, ShaderPassContext& passContext);
    void (*clearShadowKeywords)(ShaderPassContext& passContext);
    void (*setShadowKeywords)(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                              int32_t shadowProjection, bool screenSpace, bool softUsable);
    const ShadowMapCacheEntry* (*findCachedShadowMap)(void* cache, InstanceID light);
    // Stores a copy; answers the stored entry.
    const ShadowMapCacheEntry* (*storeCachedShadowMap)(void* cache, const ShadowMapCacheEntry& entry, InstanceID light);
    // Fade centre, fade type flag, L and D of the culling results.
    void (*getShadowFadeParameters)(const void* cullingResults, Vector3f& center, bool& typeFlag, float& L, float& D);
    bool (*softShadowsUsable)();
    int32_t (*shadowProjection)();
    // The current graphics tier's "useCascadedShadowMaps".
    bool (*useCascadedShadowMaps)();
    void (*applyCameraRenderState)(Camera& camera, ShaderPassContext& passContext, uint32_t setupFlags);
    void (*releaseTempTexture)(RenderTexture* texture);
    ShadowTextureBinding (*describeTexture)(RenderTexture* texture);
    // The camera's main light when it casts shadows, else null.
    const ActiveLight* (*mainShadowLight)(const ActiveLights* lights);
    // Whether the render of these culling results collects a directional
    // light's shadows in screen space (the camera then draws its depth texture).
    bool (*wantsScreenSpaceShadows)(const void* cullingResults);
    // The camera's shadow-map cache: made on first use, emptied after each
    // render (its textures back to the pool), destroyed with the camera.
    void* (*createShadowMapCache)();
    void (*clearShadowMapCache)(void* cache);
    void (*destroyShadowMapCache)(void* cache);
};
ShadowSystemServices& GetShadowSystemServices();
void ResetShadowSystemServices();

// The builtin shadow keywords: "SHADOWS_DEPTH" to "SHADOWS_SINGLE_CASCADE".
void ClearShadowKeywordBits(ShaderPassContext& passContext);
void SetShadowKeywordBits(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                          int32_t shadowProjection, bool screenSpace, bool softUsable);

// (1 - strength, far / L, 5 / L, 1 - 5 D / L), or (1 - strength, +inf, 0, 1) when D <= 0.
Vector4f ComputeShadowData(float cameraFar, float strength, float L, float D);

// Whether `bounds` touch the main light's shadow-receiving region of these
// culling results (a CameraCullingResults): the shadow sphere when the
// shadow system fits one, else the results' shadow-culling planes.
bool IsInMainShadowRegion(const void* cullingResults, const AABB& bounds);
void AddShadowReceiverBounds(const Vector3f& nodeMin, const Vector3f& nodeMax, const ActiveLight* light,
                             const Matrix4x4f& worldToCamera, dynamic_array<LightShadowRecord>& additionalShadows,
                             float shadowDistance);
const ActiveLight* PrepareForwardShadowCasters(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight,
                                               const void* cullingResults);
void PrepareLightShadowCasters(LightShadowRecord& record, const ActiveLight* light, const void* cullingResults,
                               void* cache);
void RenderForwardShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight, uint32_t cameraSetupFlags,
                             const void* cullingResults, ShaderPassContext& passContext);
void RenderForwardLightShadow(ForwardShaderRenderLoop& loop, LightShadowRecord& record, bool softUsable,
                              ShaderPassContext& passContext);
RenderTexture* RenderScreenSpaceShadowMask(ForwardShaderRenderLoop& loop, const ShadowMapCacheEntry& entry,
                                           const ActiveLight* light, ShaderPassContext& passContext);
bool SetLightShadowConstants(ForwardShaderRenderLoop& loop, const ActiveLight* light,
                             const ShadowTextureBinding& shadowTexture, const Matrix4x4f& worldToShadow,
                             ShaderPassContext& passContext);

// One per render job.
struct ShadowDrawState
{
    ShaderPassContext* passContext = nullptr;
    ForwardShaderRenderLoop* loop = nullptr;
    uint8_t active = 0;
};
// The record of an additional light with shadows, or null.
const LightShadowRecord* FindLightShadowRecord(const ForwardShadowData& shadows, const ActiveLight* light);
void ApplyLightShadowState(ShadowDrawState& state, const ActiveLight* light, const LightShadowRecord& record,
                           bool screenSpace);
// Clears the keywords of an active state.
void ClearShadowDrawState(ShadowDrawState& state);

void ReleaseForwardShadowResources(ForwardShaderRenderLoop& loop);
void ReleaseShadowCasterData(ForwardShaderRenderLoop& loop);

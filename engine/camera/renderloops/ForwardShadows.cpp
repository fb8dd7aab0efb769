// Forward shadows. Sections: services and keywords, receivers, caster
// preparation, shadow maps and masks, shadow constants, jobs, release.
#include "engine/camera/renderloops/ForwardShadows.h"

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/RenderTexture.h"

namespace
{
// Builtin keyword bits.
constexpr int32_t kKeywordShadowsDepth = 5;
constexpr int32_t kKeywordShadowsScreen = 6;
constexpr int32_t kKeywordShadowsCube = 7;
constexpr int32_t kKeywordShadowsSoft = 8;
constexpr int32_t kKeywordShadowsSplitSpheres = 9;
// Last bit of the run 5 to 10 that ClearShadowKeywordBits walks, so the six bits have to stay
// consecutive. SetShadowKeywordBits neither sets nor clears this one.
constexpr int32_t kKeywordShadowsSingleCascade = 10;
// Builtin value indices.
constexpr int32_t kVectorLightPositionRange = 42;
constexpr int32_t kVectorLightmapFade = 44;
// First of four consecutive vectors, 47 to 50; SetLightShadowConstants writes base + 0 to base +
// 3, which ends just before index 51.
constexpr int32_t kVectorShadowOffsets0 = 47;
constexpr int32_t kVectorLightShadowData = 51;
constexpr int32_t kVectorShadowFadeCenterAndType = 61;
constexpr int32_t kMatrixWorldToShadow0 = 6;
// Loop flag bits.
constexpr uint8_t kLoopSomeLightCastsShadows = 1;
// Bit 3 of ForwardShaderRenderLoop::flags, as the bit above is bit 0. RenderForwardShadowMaps sets
// both and ApplyLightShadowState reads this one back, so the values must agree with the layout
// described at that field.
constexpr uint8_t kLoopSoftShadowsUsable = 8;
// Added to the caller's setup flags when the camera state is applied again after the shadow maps.
constexpr uint32_t kCameraSetupAgainAfterShadows = 4;
constexpr int32_t kShadowTargetFlags = 32;

// Default for describeLight. While it is installed AddShadowReceiverBounds makes no record,
// because it returns as soon as the light can't be described.
bool NoLight(const ActiveLight*, ShadowLightDesc&)
{
    return false;
}
// Null caster data means nothing to cast, so with this default PrepareForwardShadowCasters returns
// null for a main light without a cached map.
ShadowCasterData* NoCasters(const void*, const ActiveLight*, const Vector3f&, const Vector3f&)
{
    return nullptr;
}
void NoRelease(ShadowCasterData*) {}
bool NoShadowMap(ShadowCasterData*, ShaderPassContext&, int32_t, ShadowMapCacheEntry&)
{
    return false;
}
RenderTexture* NoMask(Camera&, const ActiveLight*, const ShadowTextureBinding&, int32_t, int32_t, ShaderPassContext&,
                      int32_t)
{
    return nullptr;
}
void NoCascades(const ShadowMapCacheEntry&, ShaderPassContext&) {}
void NoLightColor(const ActiveLight*, ShaderPassContext&) {}
const ShadowMapCacheEntry* NothingCached(void*, InstanceID)
{
    return nullptr;
}
const ShadowMapCacheEntry* NoCache(void*, const ShadowMapCacheEntry&, InstanceID)
{
    return nullptr;
}
// Zero L and D lead ComputeShadowData to its branch without a division, and the false flag makes
// IsInMainShadowRegion test the culling planes instead of a sphere.
void NoFade(const void*, Vector3f& center, bool& typeFlag, float& L, float& D)
{
    center = Vector3f(0, 0, 0);
    typeFlag = false;
    L = 0.0f;
    D = 0.0f;
}
bool NoSoftShadows()
{
    return false;
}
// 1 is the value for which SetShadowKeywordBits turns on the split spheres keyword for directional
// lights with shadows.
int32_t DefaultShadowProjection()
{
    return 1;
}
// False keeps RenderForwardLightShadow off the screen-space mask path, so records keep the plain
// shadow map.
bool NoCascadedMaps()
{
    return false;
}
void NoCameraState(Camera&, ShaderPassContext&, uint32_t) {}
void NoTempRelease(RenderTexture*) {}
// A null texture gives a default binding. SetLightShadowConstants and FindLightShadowRecord judge
// a binding by its id alone.
ShadowTextureBinding DescribeRenderTexture(RenderTexture* texture)
{
    ShadowTextureBinding binding;
    if (texture)
    {
        binding.id = texture->GetTextureID();
        binding.width = texture->GetGLWidth();
        binding.height = texture->GetGLHeight();
    }
    return binding;
}
const ActiveLight* NoShadowLight(const ActiveLights*)
{
    return nullptr;
}
bool NoScreenSpaceShadows(const void*)
{
    return false;
}
void* NoCacheMade()
{
    return nullptr;
}
void NoCacheWork(void*) {}

// Default for finishShadowCasterCulling: any data that exists counts as having found casters.
bool CullingFound(ShadowCasterData* data)
{
    return data != nullptr;
}

// The entries are matched to the services by position. Several share a signature, such as the two
// NoCacheWork entries or the functions returning bool without arguments, so the compiler would not
// catch two of them being swapped.
const ShadowSystemServices kDefaultShadowServices = {
    &NoLight,
    &NoCasters,
    &NoRelease,
    &CullingFound,
    &NoShadowMap,
    &NoMask,
    &NoCascades,
    &NoLightColor,
    &ClearShadowKeywordBits,
    &SetShadowKeywordBits,
    &NothingCached,
    &NoCache,
    &NoFade,
    &NoSoftShadows,
    &DefaultShadowProjection,
    &NoCascadedMaps,
    &NoCameraState,
    &NoTempRelease,
    &DescribeRenderTexture,
    &NoShadowLight,
    &NoScreenSpaceShadows,
    &NoCacheMade,
    &NoCacheWork,
    &NoCacheWork,
};
// The table in use, a mutable copy of the defaults. Calls in this file go through it, so replacing
// one member redirects the later calls of that service.
ShadowSystemServices s_ShadowServices = kDefaultShadowServices;

// Extends the record's receiver box to enclose another box. It also works from the inverted
// infinite box of MakeEmptyLightShadowRecord, where the first box simply becomes the bounds.
void GrowBounds(LightShadowRecord& record, const Vector3f& mn, const Vector3f& mx)
{
    for (int i = 0; i < 3; ++i)
    {
        record.receiverMin[i] = std::fmin(record.receiverMin[i], mn[i]);
        record.receiverMax[i] = std::fmax(record.receiverMax[i], mx[i]);
    }
}

// True when there is a finished map to reuse or there are casters to draw.
// PrepareLightShadowCasters leaves a light without either when culling finds nothing, and such a
// light is skipped.
bool HasShadowWork(const LightShadowRecord& record)
{
    return record.cachedEntry || record.casterData;
}
} // namespace

// ---------------------------------------------------------------- services and keywords

ShadowSystemServices& GetShadowSystemServices()
{
    // Returns the live table and not a copy, so a caller can install its own services by writing
    // to the members.
    return s_ShadowServices;
}

void ResetShadowSystemServices()
{
    s_ShadowServices = kDefaultShadowServices;
}

void ClearShadowKeywordBits(ShaderPassContext& passContext)
{
    for (int32_t bit = kKeywordShadowsDepth; bit <= kKeywordShadowsSingleCascade; ++bit)
        passContext.keywords.Disable(bit);
}

// Picks one of the screen, cube and depth keywords, then adds the soft and split sphere ones. For
// example, a directional light with shadowType 2, projection 1, no screen-space mask and soft
// shadows usable ends with bits 5, 8 and 9 on.
void SetShadowKeywordBits(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                          int32_t shadowProjection, bool screenSpace, bool softUsable)
{
    // Keywords of the previous light have to go first, since the lights share a pass context and
    // the steps below only enable bits.
    ShaderKeywordSet& k = passContext.keywords;
    k.Disable(kKeywordShadowsDepth);
    k.Disable(kKeywordShadowsScreen);
    k.Disable(kKeywordShadowsCube);
    k.Disable(kKeywordShadowsSoft);
    k.Disable(kKeywordShadowsSplitSpheres);
    // Screen space is tested before the light type: a mask is sampled the same way whatever light
    // it was made for.
    if (screenSpace)
        k.Enable(kKeywordShadowsScreen);
    else if (lightType == kShadowLightPoint)
        k.Enable(kKeywordShadowsCube);
    else
        k.Enable(kKeywordShadowsDepth);
    // shadowType 2 asks for soft shadows, but the light falls back to the hard variant when they
    // aren't usable.
    if (shadowType == 2 && softUsable)
        k.Enable(kKeywordShadowsSoft);
    if (shadowProjection == 1 && shadowType != 0 && lightType == kShadowLightDirectional)
        k.Enable(kKeywordShadowsSplitSpheres);
}

// Packs the shadow strength and distance fade into one vector. With z as scale and w as bias, d *
// z + w is 0 at d = D - L/5 and 1 at d = D. For L = D = 100 that gives z = 0.05 and w = -4, so the
// ramp runs from 80 to 100. x is what remains of the light in full shadow: strength 0.8 gives 0.2.
Vector4f ComputeShadowData(float cameraFar, float strength, float L, float D)
{
    if (D > 0.0f)
        return Vector4f(1.0f - strength, cameraFar / L, 5.0f / L, 1.0f - 5.0f * D / L);
    // Without a fade distance L may be zero too, so nothing is divided by it. Scale 0 and bias 1
    // make the ramp the constant 1.
    return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

LightShadowRecord MakeEmptyLightShadowRecord()
{
    const float inf = std::numeric_limits<float>::infinity();
    LightShadowRecord record;
    // Inverted bounds, min at +infinity and max at -infinity, stand for "no receiver yet": the
    // first box merged by GrowBounds replaces them without a special case.
    record.receiverMin = Vector3f(inf, inf, inf);
    record.receiverMax = Vector3f(-inf, -inf, -inf);
    record.worldToShadow = Matrix4x4f::identity;
    return record;
}

// ---------------------------------------------------------------- receivers

bool IsInMainShadowRegion(const void* cullingResults, const AABB& bounds)
{
    // Without culling results there is no region to test against, so every object counts as
    // inside.
    const auto* results = static_cast<const CameraCullingResults*>(cullingResults);
    if (!results)
        return true;
    Vector3f center;
    bool sphere = false;
    float L = 0.0f, D = 0.0f;
    GetShadowSystemServices().getShadowFadeParameters(cullingResults, center, sphere, L, D);
    // With a sphere D is its radius.
    if (sphere)
        return SphereIntersectsAABB(bounds, Sphere{center, D});
    // The fade parameters gave no sphere, so the region is the volume bounded by the six shadow
    // culling planes.
    return AABBInsidePlanes(bounds, results->parameters.shadowCullingPlanes, 6);
}

void AddShadowReceiverBounds(const Vector3f& nodeMin, const Vector3f& nodeMax, const ActiveLight* light,
                             const Matrix4x4f& worldToCamera, dynamic_array<LightShadowRecord>& additionalShadows,
                             float shadowDistance)
{
    // Each light has at most one record in the list, which FindLightShadowRecord relies on when it
    // stops at the first match. A light seen before only has its box grown; the distance test
    // below need not run again, as it doesn't depend on the node.
    for (LightShadowRecord& record : additionalShadows)
        if (record.light == light)
        {
            GrowBounds(record, nodeMin, nodeMax);
            return;
        }
    ShadowLightDesc desc;
    if (!s_ShadowServices.describeLight(light, desc))
        return;
    if (desc.type != kShadowLightDirectional)
    {
        // Camera depth of the light: minus row 2 of worldToCamera at (position, 1).
        const Vector3f& p = desc.position;
        // The matrix is stored by columns, so row 2 is at 2, 6, 10 and 14. The camera looks down
        // negative z, hence the minus sign that makes depths in front of it positive.
        const float depth = -(worldToCamera.m_Data[2] * p.x + worldToCamera.m_Data[6] * p.y +
                              worldToCamera.m_Data[10] * p.z + worldToCamera.m_Data[14]);
        // Skips a light whose whole range starts beyond the shadow distance. At depth 50 with
        // range 10 its nearest reach is 40, so a shadow distance of 30 drops it and one of 45
        // keeps it. Directional lights have no position and skip this test.
        if (shadowDistance < depth - desc.range)
            return;
    }
    LightShadowRecord record = MakeEmptyLightShadowRecord();
    record.light = light;
    record.receiverMin = nodeMin;
    record.receiverMax = nodeMax;
    // The append can move the array, so pointers to records must not be held while receivers are
    // still being added.
    additionalShadows.push_back(record);
}

// ---------------------------------------------------------------- caster preparation

void PrepareLightShadowCasters(LightShadowRecord& record, const ActiveLight* light, const void* cullingResults,
                               void* cache)
{
    record.light = light;
    ShadowLightDesc desc;
    s_ShadowServices.describeLight(light, desc);
    // The cache is keyed by the light's instance ID. On a hit no culling is started, and the map
    // made earlier serves this loop as well.
    record.cachedEntry = s_ShadowServices.findCachedShadowMap(cache, desc.instanceID);
    if (record.cachedEntry)
        return;
    // Widens the box by 0.01 on each side so that a flat receiver still has volume: a ground plane
    // at y = 0 becomes -0.01 to 0.01. The record itself is changed, so preparing it twice would
    // widen it twice.
    for (int i = 0; i < 3; ++i)
    {
        record.receiverMin[i] -= 0.01f;
        record.receiverMax[i] += 0.01f;
    }
    record.casterData =
        s_ShadowServices.cullShadowCasters(cullingResults, light, record.receiverMin, record.receiverMax);
}

namespace
{
// The light's culling jobs are done; a light they found no caster for casts nothing.
void FinishLightShadowCasters(LightShadowRecord& record)
{
    // Clearing the pointer after the release matters twice: HasShadowWork then skips the light,
    // and ReleaseShadowCasterData doesn't release the data again.
    if (record.casterData && !s_ShadowServices.finishShadowCasterCulling(record.casterData))
    {
        s_ShadowServices.releaseShadowCasterData(record.casterData);
        record.casterData = nullptr;
    }
}
} // namespace

// Starts and collects the caster culling of all lights of the loop, and returns the main light, or
// null when it has neither a cached map nor casters. The caller should go on with the returned
// light, since RenderForwardShadowMaps takes it as the sign that the main light casts shadows.
const ActiveLight* PrepareForwardShadowCasters(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight,
                                               const void* cullingResults)
{
    ForwardShadowData& shadows = loop.shadows;
    // Every light's culling jobs go out first and run side by side; the
    // answers are collected after.
    if (mainLight)
        PrepareLightShadowCasters(shadows.mainShadow, mainLight, cullingResults, shadows.cache);
    // The main light can also have a record in this list. It is passed over here and in the
    // collecting loop below, as its work is done through mainShadow; the second half of the test
    // keeps a null mainShadow.light from matching.
    for (LightShadowRecord& record : shadows.additionalShadows)
        if (!(record.light == shadows.mainShadow.light && shadows.mainShadow.light))
            PrepareLightShadowCasters(record, record.light, cullingResults, shadows.cache);
    if (mainLight)
    {
        FinishLightShadowCasters(shadows.mainShadow);
        if (shadows.mainShadow.cachedEntry)
        {
            // A cached map is complete already, so the record can be filled in now. Records with
            // casters get these fields when RenderForwardLightShadow draws their map.
            shadows.mainShadow.shadowTexture = shadows.mainShadow.cachedEntry->texture;
            shadows.mainShadow.worldToShadow = shadows.mainShadow.cachedEntry->worldToShadow[0];
            shadows.mainShadow.screenSpace = shadows.mainShadow.cachedEntry->screenSpace;
        }
        else if (!shadows.mainShadow.casterData)
            mainLight = nullptr;
    }
    // Unlike the main light, an additional light without casters stays in the list; having no
    // valid shadow texture is what makes FindLightShadowRecord ignore it.
    for (LightShadowRecord& record : shadows.additionalShadows)
    {
        if (record.light == shadows.mainShadow.light && shadows.mainShadow.light)
            continue;
        FinishLightShadowCasters(record);
        if (record.cachedEntry)
        {
            record.shadowTexture = record.cachedEntry->texture;
            record.worldToShadow = record.cachedEntry->worldToShadow[0];
            record.screenSpace = record.cachedEntry->screenSpace;
        }
    }
    return mainLight;
}

// ---------------------------------------------------------------- shadow maps and masks

void RenderForwardShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight, uint32_t cameraSetupFlags,
                             const void* cullingResults, ShaderPassContext& passContext)
{
    ForwardShadowData& shadows = loop.shadows;
    s_ShadowServices.clearShadowKeywords(passContext);
    // The bits are worked out again for this run, so stale answers are dropped first. The other
    // flag bits are kept.
    loop.flags = uint8_t(loop.flags & ~(kLoopSomeLightCastsShadows | kLoopSoftShadowsUsable));
    const bool soft = s_ShadowServices.softShadowsUsable();
    if (soft)
        loop.flags |= kLoopSoftShadowsUsable;
    if (mainLight || !shadows.additionalShadows.empty())
        loop.flags |= kLoopSomeLightCastsShadows;
    // The projection and the fade values below are stored before any light is drawn, because
    // keyword setup and SetLightShadowConstants read them from the loop, both for the masks made
    // here and later in ApplyLightShadowState.
    shadows.shadowProjection = s_ShadowServices.shadowProjection();

    Vector3f center;
    bool typeFlag = false;
    s_ShadowServices.getShadowFadeParameters(cullingResults, center, typeFlag, shadows.fadeL, shadows.fadeD);
    // w tells the shader which kind of fade it has: 1 for a sphere around the center, 0 otherwise.
    GetGfxDevice().SetBuiltinVectorParam(kVectorShadowFadeCenterAndType,
                                         Vector4f(center.x, center.y, center.z, typeFlag ? 1.0f : 0.0f));

    if (mainLight && HasShadowWork(shadows.mainShadow))
        RenderForwardLightShadow(loop, shadows.mainShadow, soft, passContext);
    for (LightShadowRecord& record : shadows.additionalShadows)
        if (HasShadowWork(record))
            RenderForwardLightShadow(loop, record, soft, passContext);

    // Drawing shadow maps changes the targets, matrices and keywords, so the camera's state is
    // applied again and the last light's keywords are removed before the forward passes draw.
    // Without shadow lights none of that was touched.
    if (loop.flags & kLoopSomeLightCastsShadows)
    {
        if (loop.context && loop.context->camera)
            s_ShadowServices.applyCameraRenderState(*loop.context->camera, passContext,
                                                    cameraSetupFlags | kCameraSetupAgainAfterShadows);
        s_ShadowServices.clearShadowKeywords(passContext);
    }
}

// Gets one light's shadow texture ready, from the cache or by drawing it, and turns a cascaded
// directional map into a screen-space mask. The result goes into the record, which the draws read,
// and a newly drawn map also goes into the cache.
void RenderForwardLightShadow(ForwardShaderRenderLoop& loop, LightShadowRecord& record, bool softUsable,
                              ShaderPassContext& passContext)
{
    ForwardShadowData& shadows = loop.shadows;
    ShadowLightDesc desc;
    s_ShadowServices.describeLight(record.light, desc);
    // Screen space is passed as false because these keywords serve the shadow map itself, before
    // any mask exists.
    s_ShadowServices.setShadowKeywords(passContext, desc.type, desc.shadowType, shadows.shadowProjection, false,
                                       softUsable);
    if (loop.context)
        GetGfxDevice().SetViewMatrix(loop.context->worldToCamera);

    const bool cached = record.cachedEntry != nullptr;
    // A working copy: the changes below must not reach the cached entry that record.cachedEntry
    // points to.
    ShadowMapCacheEntry entry;
    if (cached)
        entry = *record.cachedEntry;
    else
    {
        // While the map is drawn in stereo the camera carries this loop's view and projection. The
        // scope is closed right after, whether or not the drawing succeeded.
        StereoShadowMatrixScope stereoMatrices;
        if (loop.context && shadows.stereo)
            BeginStereoShadowMatrices(*loop.context, stereoMatrices);
        if (!s_ShadowServices.renderShadowMap(record.casterData, passContext, kShadowTargetFlags, entry))
            entry = ShadowMapCacheEntry();
        EndStereoShadowMatrices(stereoMatrices);
    }
    record.shadowTexture = entry.texture;
    record.worldToShadow = entry.worldToShadow[0];
    record.screenSpace = entry.screenSpace;
    record.mask = nullptr;
    record.ownsMask = 0;

    // Without cascades, a map or a directional light there is no mask to collect, so the record
    // keeps the plain map set above and samples it directly.
    if (!s_ShadowServices.useCascadedShadowMaps() || !entry.texture.id.IsValid() ||
        desc.type != kShadowLightDirectional)
        s_ShadowServices.clearShadowKeywords(passContext);
    else if (!cached || shadows.stereo)
    {
        s_ShadowServices.setShadowKeywords(passContext, kShadowLightDirectional, desc.shadowType,
                                           shadows.shadowProjection, false, softUsable);
        RenderTexture* mask = RenderScreenSpaceShadowMask(loop, entry, record.light, passContext);
        if (mask)
        {
            record.shadowTexture = s_ShadowServices.describeTexture(mask);
            record.screenSpace = 1;
            if (shadows.stereo)
            {
                // The record owns a stereo mask until ReleaseForwardShadowResources gives it back.
                // Otherwise the mask travels with the cache entry, and the record must not release
                // it.
                record.mask = mask;
                record.ownsMask = 1;
            }
            else
            {
                // The collection gave the map back: the mask stands in its place.
                entry.texture = record.shadowTexture;
                entry.renderTexture = mask;
                entry.screenSpace = 1;
            }
        }
        else
        {
            // No collection (the map went back to the pool all the same):
            // the light draws without shadows.
            record.shadowTexture = ShadowTextureBinding();
            entry = ShadowMapCacheEntry();
        }
    }
    // Only a newly drawn entry with a valid texture is stored. By this point it holds the mask
    // outside stereo and the shadow map in stereo.
    if (!cached && entry.texture.id.IsValid())
        record.cachedEntry = s_ShadowServices.storeCachedShadowMap(shadows.cache, entry, desc.instanceID);
}

// Puts the loop's view and projection on a stereo camera and keeps the previous matrices in the
// scope. A null scope.camera means nothing was changed, and EndStereoShadowMatrices then does
// nothing.
void BeginStereoShadowMatrices(const RenderLoopContext& context, StereoShadowMatrixScope& scope)
{
    scope.camera = nullptr;
    if (!context.camera || !CameraIsStereo(*context.camera))
        return;
    Camera& camera = *context.camera;
    CameraMatrixState saved;
    // Has to come before the two setters, which overwrite what is saved here. The implicit flags
    // are saved too, so that a matrix the camera derives itself doesn't come back as an explicit
    // one.
    camera.SaveMatrixState(saved);
    scope.camera = &camera;
    scope.worldToCamera = saved.worldToCamera;
    scope.projection = saved.projection;
    scope.unmodifiedProjection = saved.unmodifiedProjection;
    scope.implicitWorldToCamera = saved.implicitWorldToCamera;
    scope.implicitProjection = saved.implicitProjection;
    scope.implicitUnmodifiedProjection = saved.implicitUnmodifiedProjection;
    camera.SetWorldToCameraMatrix(context.worldToCamera);
    camera.SetProjectionMatrix(context.projection);
}

void EndStereoShadowMatrices(StereoShadowMatrixScope& scope)
{
    if (!scope.camera)
        return;
    CameraMatrixState saved;
    saved.worldToCamera = scope.worldToCamera;
    saved.projection = scope.projection;
    saved.unmodifiedProjection = scope.unmodifiedProjection;
    saved.implicitWorldToCamera = scope.implicitWorldToCamera;
    saved.implicitProjection = scope.implicitProjection;
    saved.implicitUnmodifiedProjection = scope.implicitUnmodifiedProjection;
    scope.camera->RestoreMatrixState(saved);
    // Closes the scope, so a second call restores nothing.
    scope.camera = nullptr;
}

RenderTexture* RenderScreenSpaceShadowMask(ForwardShaderRenderLoop& loop, const ShadowMapCacheEntry& entry,
                                           const ActiveLight* light, ShaderPassContext& passContext)
{
    if (!loop.context || !loop.context->camera)
        return nullptr;
    Camera& camera = *loop.context->camera;
    // The shadow map was just drawn to its own target, so the camera's state has to be applied
    // before its mask is made.
    s_ShadowServices.applyCameraRenderState(camera, passContext, 0);
    GfxDevice& device = GetGfxDevice();
    const int stereoMode = device.GetSinglePassStereo();
    // Indexed by the stereo mode. Entry 0 is never used, because both uses are guarded by the
    // check for modes 1 to 3.
    static const int32_t kStereoKeywords[4] = {-1, 27, 29, 30};
    // The light's constants, cascades and color are set with single-pass stereo off. The mode and
    // its keyword are both restored before the mask is drawn, and have to change together.
    if (stereoMode >= 1 && stereoMode <= 3)
    {
        device.SetSinglePassStereo(0);
        passContext.keywords.Disable(kStereoKeywords[stereoMode]);
    }
    SetLightShadowConstants(loop, light, entry.texture, entry.worldToShadow[0], passContext);
    s_ShadowServices.setCascadeData(entry, passContext);
    s_ShadowServices.setLightColorAndCookie(light, passContext);
    if (stereoMode >= 1 && stereoMode <= 3)
    {
        device.SetSinglePassStereo(stereoMode);
        passContext.keywords.Enable(kStereoKeywords[stereoMode]);
    }
    ShadowLightDesc desc;
    s_ShadowServices.describeLight(light, desc);
    return s_ShadowServices.renderScreenSpaceShadows(camera, light, entry.texture, desc.shadowType,
                                                     loop.shadows.shadowProjection, passContext, kShadowTargetFlags);
}

// ---------------------------------------------------------------- shadow constants

bool SetLightShadowConstants(ForwardShaderRenderLoop& loop, const ActiveLight* light,
                             const ShadowTextureBinding& shadowTexture, const Matrix4x4f& worldToShadow,
                             ShaderPassContext& passContext)
{
    // Nothing is written for an invalid texture. ApplyLightShadowState takes the false as its cue
    // to draw the light without shadows.
    if (!shadowTexture.id.IsValid())
        return false;
    GfxDevice& device = GetGfxDevice();
    device.SetBuiltinMatrixParam(kMatrixWorldToShadow0, worldToShadow);
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    passContext.properties.SetTexture(kShadowMapTexture, shadowTexture.id, shadowTexture.dimension);
    ShadowLightDesc desc;
    s_ShadowServices.describeLight(light, desc);
    if (desc.type == kShadowLightPoint)
        device.SetBuiltinVectorParam(kVectorLightPositionRange,
                                     Vector4f(desc.position.x, desc.position.y, desc.position.z, 1.0f / desc.range));
    const float cameraFar = loop.context && loop.context->camera ? loop.context->camera->GetFar() : 0.0f;
    // Uses the fade values stored by RenderForwardShadowMaps. The same vector goes to two builtin
    // slots below.
    const Vector4f data = ComputeShadowData(cameraFar, desc.shadowStrength, loop.shadows.fadeL, loop.shadows.fadeD);
    device.SetBuiltinVectorParam(kVectorLightmapFade, data);
    device.SetBuiltinVectorParam(kVectorLightShadowData, data);
    // Half a texel in texture coordinates, used with both signs for the four corners around a
    // sample. A 2048 by 1024 map gives hx of about 0.000244 and hy of about 0.000488; an unknown
    // size gives 0 instead of a division by zero.
    const float hx = shadowTexture.width > 0 ? 0.5f / float(shadowTexture.width) : 0.0f;
    const float hy = shadowTexture.height > 0 ? 0.5f / float(shadowTexture.height) : 0.0f;
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 0, Vector4f(-hx, -hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 1, Vector4f(hx, -hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 2, Vector4f(-hx, hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 3, Vector4f(hx, hy, 0, 0));
    return true;
}

// ---------------------------------------------------------------- jobs

const LightShadowRecord* FindLightShadowRecord(const ForwardShadowData& shadows, const ActiveLight* light)
{
    // Searches the additional lights only; mainShadow isn't looked at. A record whose map or mask
    // could not be made counts as no record, so the light draws unshadowed.
    for (const LightShadowRecord& record : shadows.additionalShadows)
        if (record.light == light)
            return record.shadowTexture.id.IsValid() ? &record : nullptr;
    return nullptr;
}

// Sets up one light's shadows for the draws that follow in a pass context. state.active records
// whether shadow keywords were turned on, so that ClearShadowDrawState knows if there is anything
// to undo.
void ApplyLightShadowState(ShadowDrawState& state, const ActiveLight* light, const LightShadowRecord& record,
                           bool screenSpace)
{
    if (SetLightShadowConstants(*state.loop, light, record.shadowTexture, record.worldToShadow, *state.passContext))
    {
        ShadowLightDesc desc;
        s_ShadowServices.describeLight(light, desc);
        s_ShadowServices.setShadowKeywords(*state.passContext, desc.type, desc.shadowType,
                                           state.loop->shadows.shadowProjection, screenSpace,
                                           (state.loop->flags & kLoopSoftShadowsUsable) != 0);
        state.active = 1;
    }
    else
    {
        // Removes the keywords a previous light may have left, since otherwise this light's draws
        // would pick a shadowed variant without a map.
        s_ShadowServices.clearShadowKeywords(*state.passContext);
        state.active = 0;
    }
}

void ClearShadowDrawState(ShadowDrawState& state)
{
    // Leaves the keywords alone when no light turned them on, so it can be called before any
    // unshadowed draw.
    if (!state.active)
        return;
    s_ShadowServices.clearShadowKeywords(*state.passContext);
    state.active = 0;
}

// ---------------------------------------------------------------- release

void ReleaseShadowCasterData(ForwardShaderRenderLoop& loop)
{
    // Each pointer is cleared once released, so a second call finds nothing to do and the data can
    // be freed before the loop's final release.
    ForwardShadowData& shadows = loop.shadows;
    if (shadows.mainShadow.casterData)
    {
        s_ShadowServices.releaseShadowCasterData(shadows.mainShadow.casterData);
        shadows.mainShadow.casterData = nullptr;
    }
    for (LightShadowRecord& record : shadows.additionalShadows)
        if (record.casterData)
        {
            s_ShadowServices.releaseShadowCasterData(record.casterData);
            record.casterData = nullptr;
        }
}

void ReleaseForwardShadowResources(ForwardShaderRenderLoop& loop)
{
    ForwardShadowData& shadows = loop.shadows;
    // Masks are stored in the records only in stereo, so shadows.stereo must still have the value
    // it had when the maps were drawn.
    if (shadows.stereo)
    {
        auto releaseMask = [](LightShadowRecord& record)
        {
            if (record.mask && record.ownsMask)
                s_ShadowServices.releaseTempTexture(record.mask);
            record.mask = nullptr;
            record.ownsMask = 0;
        };
        releaseMask(shadows.mainShadow);
        for (LightShadowRecord& record : shadows.additionalShadows)
            releaseMask(record);
    }
    // Runs in both cases: caster data belongs to the loop with or without stereo.
    ReleaseShadowCasterData(loop);
}

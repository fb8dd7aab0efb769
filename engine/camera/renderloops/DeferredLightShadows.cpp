// Shadows of the deferred paths' lights. Sections: the fade, receivers and
// casters, one light's shadows, release.
#include "engine/camera/renderloops/DeferredLightShadows.h"

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/shaders/ShaderPassContext.h"

namespace
{
// Builtin value indices.
constexpr int32_t kMatrixWorldToShadow0 = 6;
// The four corner offsets take this index and the next three, 47 to 50, so the last one sits
// directly below the light shadow data at 51. Another offset would overwrite that value.
constexpr int32_t kVectorLightPositionRange = 42;
constexpr int32_t kVectorShadowOffsets0 = 47;
constexpr int32_t kVectorLightShadowData = 51;
constexpr int32_t kVectorShadowFadeCenterAndType = 61;
// The light passes render their maps and masks with no extra target flags.
constexpr int32_t kDeferredShadowTargetFlags = 0;

void SetShadowOffsets(const ShadowTextureBinding& texture)
{
    GfxDevice& device = GetGfxDevice();
    // Half a texel in texture coordinates: a map 2048 texels wide gives 0.5 / 2048, about
    // 0.000244. A width or height of zero yields a zero offset instead of a division by zero. The
    // four vectors are the sign combinations of hx and hy, one for each corner around a sample.
    const float hx = texture.width > 0 ? 0.5f / float(texture.width) : 0.0f;
    const float hy = texture.height > 0 ? 0.5f / float(texture.height) : 0.0f;
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 0, Vector4f(-hx, -hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 1, Vector4f(hx, -hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 2, Vector4f(-hx, hy, 0, 0));
    device.SetBuiltinVectorParam(kVectorShadowOffsets0 + 3, Vector4f(hx, hy, 0, 0));
}
} // namespace

// ---------------------------------------------------------------- the fade

DeferredShadowFade SetupDeferredShadowFade(const RenderLoopContext& context)
{
    DeferredShadowFade fade;
    Vector3f center(0, 0, 0);
    bool typeFlag = false;
    // Without a shadow state the centre stays at the origin, the flag stays false, and L and D
    // keep the values the fade was constructed with. The device vector is still written below, so
    // a previous camera's fade centre does not linger.
    if (context.shadowState)
        GetShadowSystemServices().getShadowFadeParameters(context.shadowState, center, typeFlag, fade.L, fade.D);
    fade.centerAndType = Vector4f(center.x, center.y, center.z, typeFlag ? 1.0f : 0.0f);
    GetGfxDevice().SetBuiltinVectorParam(kVectorShadowFadeCenterAndType, fade.centerAndType);
    const float cameraFar = context.camera ? context.camera->GetFar() : 0.0f;
    // Strength 1: the lights put their own strength into "_LightShadowData".
    fade.S = ComputeShadowData(cameraFar, 1.0f, fade.L, fade.D);
    return fade;
}

// Tests the nearest point of the object's box along the axis rather than its centre, so an object
// straddling the limit counts as inside. With distance 40, depth 42, axis (0, 0, 1) and extents
// (1, 1, 3), the reach is 3 and 42 - 3 = 39 lies within 40.
bool DeferredObjectInShadowDistance(float shadowDistance, float cameraDepth, const Vector3f& axis, const Vector3f& ext)
{
    const float reach = std::fabs(axis.x) * ext.x + std::fabs(axis.y) * ext.y + std::fabs(axis.z) * ext.z;
    return shadowDistance >= cameraDepth || shadowDistance >= cameraDepth - reach;
}

// ---------------------------------------------------------------- receivers and casters

DeferredReceiverBounds::DeferredReceiverBounds()
{
    // Inverted infinities are the neutral start for Grow: the first finite box replaces both
    // corners, with no special case for it.
    const float inf = std::numeric_limits<float>::infinity();
    min = Vector3f(inf, inf, inf);
    max = Vector3f(-inf, -inf, -inf);
}

void DeferredReceiverBounds::Grow(const Vector3f& boxMin, const Vector3f& boxMax)
{
    for (int i = 0; i < 3; ++i)
    {
        // std::fmin and std::fmax return the other operand when one is NaN, so a NaN in an
        // incoming box leaves that bound as it was.
        min[i] = std::fmin(min[i], boxMin[i]);
        max[i] = std::fmax(max[i], boxMax[i]);
    }
}

void PrepareDeferredLightShadowCasters(const RenderLoopContext& context, const DeferredReceiverBounds& receivers,
                                       dynamic_array<DeferredLight>& lights)
{
    const ShadowSystemServices& services = GetShadowSystemServices();
    void* cache = context.camera ? context.camera->GetShadowMapCache() : nullptr;
    Vector3f mn = receivers.min, mx = receivers.max;
    const bool empty = receivers.Empty();
    for (int i = 0; i < 3 && !empty; ++i)
    {
        // Padding gives flat receivers some thickness: a floor lying exactly at y = 0 is passed on
        // as -0.01 to 0.01. Empty bounds skip this and are never handed to the culling.
        mn[i] -= 0.01f;
        mx[i] += 0.01f;
    }
    // Every light's culling jobs go out first and run side by side.
    for (DeferredLight& light : lights)
    {
        // Both pointers are overwritten without a release, so caster data from an earlier call
        // must already have gone through ReleaseDeferredLightList.
        light.casterData = nullptr;
        light.cachedShadow = nullptr;
        ShadowLightDesc desc;
        if (!light.activeLight || !services.describeLight(light.activeLight, desc))
            continue;
        light.cachedShadow = services.findCachedShadowMap(cache, desc.instanceID);
        // A light whose map is already cached needs no casters, and its cached pointer is kept for
        // RenderDeferredLightShadow. With shadows off, no receivers or no shadow state, both stay
        // unset or unused and the light draws unshadowed.
        if (light.cachedShadow || desc.shadowType == 0 || empty || !context.shadowState)
            continue;
        light.casterData = services.cullShadowCasters(context.shadowState, light.activeLight, mn, mx);
    }
    // Finishing waits for a second pass because doing it in the first would hold up the next
    // light's jobs. When finishing fails, the data is released and the pointer cleared, so
    // RenderDeferredLightShadow takes its unshadowed exit and the data is not released twice.
    for (DeferredLight& light : lights)
        if (light.casterData && !services.finishShadowCasterCulling(light.casterData))
        {
            services.releaseShadowCasterData(light.casterData);
            light.casterData = nullptr;
        }
}

void ReleaseDeferredLightList(dynamic_array<DeferredLight>& lights)
{
    const ShadowSystemServices& services = GetShadowSystemServices();
    for (DeferredLight& light : lights)
    {
        // Only the caster data is owned by the list. The cached entry is merely pointed at, so it
        // is dropped without a release.
        if (light.casterData)
            services.releaseShadowCasterData(light.casterData);
        light.casterData = nullptr;
        light.cachedShadow = nullptr;
    }
}

// ---------------------------------------------------------------- one light's shadows

DeferredLightShadowResult RenderDeferredLightShadow(RenderLoopContext& context, const DeferredLight& light,
                                                    bool leftoverReceivers, ShaderPassContext& passContext)
{
    // Prepares one light's shadow map, binds it with matching keywords and reports what must be
    // given back. Pass the result to ReleaseDeferredLightShadow only after the light is drawn,
    // since its texture may be the one bound here.
    const ShadowSystemServices& services = GetShadowSystemServices();
    DeferredLightShadowResult result;
    ShadowLightDesc desc;
    if (!light.activeLight || !services.describeLight(light.activeLight, desc))
    {
        // Clearing the keywords keeps this light from drawing with those a previous light left
        // set.
        services.clearShadowKeywords(passContext);
        return result;
    }
    // Set before the next early exit, so a described light reports its strength even when it ends
    // up without a shadow.
    result.strength = desc.shadowStrength;
    if (desc.shadowType == 0 || (!light.casterData && !light.cachedShadow) || !context.camera)
    {
        services.clearShadowKeywords(passContext);
        return result;
    }
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const bool stereo = CameraIsStereo(camera);
    const int32_t projection = services.shadowProjection();
    const bool directional = desc.type == kShadowLightDirectional;
    const bool soft = desc.shadowType == 2 && services.softShadowsUsable();
    // Taken before any shadow rendering and put back at the end. The exits above have not touched
    // the matrices and need no restore.
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    // The casters draw with the light's keywords (a point light's distances).
    services.setShadowKeywords(passContext, desc.type, desc.shadowType, projection, false, soft);
    device.SetViewMatrix(context.worldToCamera);
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);

    const bool cached = light.cachedShadow != nullptr;
    ShadowMapCacheEntry entry;
    if (cached)
        entry = *light.cachedShadow;
    else
    {
        // A stereo camera's map covers both eyes: it is fitted to the
        // render's combined view.
        StereoShadowMatrixScope stereoMatrices;
        BeginStereoShadowMatrices(context, stereoMatrices);
        if (!services.renderShadowMap(light.casterData, passContext, kDeferredShadowTargetFlags, entry))
            entry = ShadowMapCacheEntry();
        EndStereoShadowMatrices(stereoMatrices);
    }
    // From here `entry` is the map to be cached or given back, while `used` is the texture the
    // light samples. They part ways in stereo, where the light samples a mask and the entry keeps
    // the map.
    bool screenSpace = entry.screenSpace != 0;
    ShadowTextureBinding used = entry.texture;
    if (used.id.IsValid())
    {
        if (desc.type == kShadowLightPoint)
            device.SetBuiltinVectorParam(kVectorLightPositionRange, Vector4f(desc.position.x, desc.position.y,
                                                                             desc.position.z, 1.0f / desc.range));
        // The x component is the light left in full shadow: strength 0.8 stores 0.2.
        device.SetBuiltinVectorParam(kVectorLightShadowData, Vector4f(1.0f - desc.shadowStrength, 0, 0, 0));
        if (desc.type == kShadowLightSpot || directional)
            device.SetBuiltinMatrixParam(kMatrixWorldToShadow0, entry.worldToShadow[0]);
        if (directional)
        {
            services.setCascadeData(entry, passContext);
            // Outside stereo, a directional entry cached by this function already holds the
            // collected mask, so it is used as it is. In stereo the cache holds the map itself, so
            // the mask is collected again on each call.
            if (!cached || stereo)
            {
                // The soft collection's taps straddle the map's texels.
                SetShadowOffsets(entry.texture);
                RenderTexture* mask =
                    services.renderScreenSpaceShadows(camera, light.activeLight, entry.texture, desc.shadowType,
                                                      projection, passContext, kDeferredShadowTargetFlags);
                if (mask)
                {
                    used = services.describeTexture(mask);
                    screenSpace = true;
                    if (stereo)
                        result.releaseMask = mask;
                    else
                    {
                        // The collection gave the map back: the mask stands in its place.
                        entry.texture = used;
                        entry.renderTexture = mask;
                        entry.screenSpace = 1;
                    }
                }
                else
                {
                    // No collection: outside stereo the map went back all
                    // the same, and the light draws unshadowed.
                    used = ShadowTextureBinding();
                    // An emptied entry fails the validity test below, so a map that has already
                    // gone back is neither cached nor released again.
                    if (!stereo)
                        entry = ShadowMapCacheEntry();
                }
            }
        }
    }
    // A fresh map stays in the camera's cache when the forward passes after
    // the path have receivers for it (a directional light's only where
    // those passes sample the mask too); otherwise it goes back once the
    // light is drawn.
    if (!cached && entry.texture.id.IsValid())
    {
        // Stereo always stores, because its map is collected again later. Otherwise leftover
        // receivers are required, and a directional light also needs cascaded shadow maps in use.
        if (stereo || (leftoverReceivers && !(directional && !services.useCascadedShadowMaps())))
            services.storeCachedShadowMap(camera.GetShadowMapCache(), entry, desc.instanceID);
        else
        {
            result.releaseEntry = true;
            result.entry = entry;
        }
    }
    if (used.id.IsValid())
    {
        // Set again because `used` may be the mask, whose size can differ from the map the offsets
        // were last computed for.
        SetShadowOffsets(used);
        static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
        passContext.properties.SetTexture(kShadowMapTexture, used.id, used.dimension);
        // Repeats the earlier keyword call, which passed false for screen space, now that it is
        // known whether the light samples a mask or a map.
        services.setShadowKeywords(passContext, desc.type, desc.shadowType, projection, screenSpace, soft);
        result.shadowed = true;
    }
    else
        services.clearShadowKeywords(passContext);
    // Shadow rendering and collection may leave their own matrices and winding behind. The light's
    // own draw needs the camera's, so this runs whether or not a shadow was produced.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(context.worldToCamera);
    device.SetMirroredFrontFace(false);
    return result;
}

// ---------------------------------------------------------------- release

void ReleaseDeferredLightShadow(DeferredLightShadowResult& result)
{
    const ShadowSystemServices& services = GetShadowSystemServices();
    if (result.releaseEntry)
    {
        // Stored in no cache: the shadow system takes it back to the pool.
        services.storeCachedShadowMap(nullptr, result.entry, 0);
    }
    if (result.releaseMask)
        services.releaseTempTexture(result.releaseMask);
    // Clearing both fields makes a second call with the same result do nothing.
    result.releaseEntry = false;
    result.releaseMask = nullptr;
}

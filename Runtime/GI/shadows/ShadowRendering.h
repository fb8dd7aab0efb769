#pragma once
// Shadows drawn for real: each shadowed light's casters culled from the
// camera's scene lists, their depth rendered into a temporary shadow map with
// their materials' "ShadowCaster" passes (a directional light's cascades in
// one map, a spot light's single view), a directional light's cascades
// collected into a screen-sized mask, and the receiver constants and
// keywords of the forward passes. All of it reaches the forward loop through
// the shadow services this file registers.
#include <cstddef>
#include <cstdint>

#include "engine/camera/renderloops/ForwardShadows.h"

class Shader;

// What the current quality level and graphics tier say of shadows.
struct ShadowQualityValues
{
    // 0 none, 1 hard only, 2 hard and soft.
    int32_t shadows = 2;
    // 0 close fit, 1 stable fit.
    int32_t shadowProjection = 1;
    float shadowDistance = 50.0f;
    int32_t cascadeCount = 1;
    float cascade2Split = 1.0f / 3.0f;
    float cascade4Split[3] = {0.0667f, 0.2f, 0.467f};
    float nearPlaneOffset = 3.0f;
    // 0 low to 3 very high.
    int32_t shadowResolution = 1;
    // 0 shadow mask, 1 distance shadow mask.
    int32_t shadowmaskMode = 0;
    // The graphics tier's "useCascadedShadowMaps": directional shadows go
    // through cascades and the screen-space collection.
    bool tierUsesCascades = false;
    // The graphics tier's "prefer32BitShadowMaps": the maps take the deeper
    // depth buffer.
    bool tierPrefers32BitShadowMaps = false;
};
// The player registers the query of its quality level; without one the
// values above stand (and the graphics settings' current tier, when loaded).
typedef void (*ShadowQualityQuery)(ShadowQualityValues& out);
void SetShadowQualityQuery(ShadowQualityQuery query);
ShadowQualityValues GetShadowQuality();

// The screen-space collection's shader: the graphics settings' builtin
// entry, unless a getter is set (tests, tools).
void SetScreenSpaceShadowShaderGetter(Shader* (*getter)());

// The stereo device's eye texture as the screen-space shadow mask reads it:
// its size and texture dimension (5: a 2D array, one slice per eye).
struct StereoEyeTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t dimension = 2;
    int32_t slices = 1;
};
// Where a stereo camera's eye texture is asked; false without a stereo
// device (the default), and the mask then takes the screen's size.
void SetStereoEyeTextureQuery(bool (*query)(StereoEyeTextureDesc& out));

// The screen-space shadow mask's size: for a stereo camera with an eye
// texture, the viewport's fractions of the eye texture's size (rounded) and
// a 2D array when the eye texture is one; otherwise -1 x -1 (the screen).
struct ScreenSpaceShadowTarget
{
    int32_t width = -1;
    int32_t height = -1;
    bool array = false;
    int32_t slices = 1;
};
ScreenSpaceShadowTarget ChooseScreenSpaceShadowTarget(bool stereo, float viewportWidth, float viewportHeight,
                                                      const StereoEyeTextureDesc* eyeTexture);

// Whether shadows can be drawn at all on this device and quality level.
bool AreShadowsEnabled(bool requirePositiveDistance);
bool DeviceSupportsShadows();
// The device side of that: the capability record's render-texture support
// (format 0), depth textures and native depth maps all present.
struct GraphicsCaps;
bool DeviceCapsSupportShadows(const GraphicsCaps& caps);

class CameraCullingResults;
// The shadow-caster culling of the camera's shadowed lights from `first` on,
// as its light culling found them: each record gets the camera's culling
// parameters bounded by the light's caster planes (the camera's volume out
// to the shadow distance, seen from the light) and its caster culling jobs.
// Nothing without the camera's shadow culling block or a shadow distance.
void CullShadowCastersOfLights(CameraCullingResults& results, size_t first);

// Fills the forward loop's shadow services (and the camera culling's
// shadow-caster set-up); the cleanup lets the collection's material go.
void RegisterShadowServices();
void CleanupShadowRendering();

class Camera;
// The four far-plane corners of one eye's view frustum in view space (x
// right, y up, z forward, z at the camera's far distance), bottom-left,
// bottom-right, top-right, top-left: the rays of the screen-space shadow
// collection. A camera that is not in stereo takes them through its own
// viewport; a stereo one from its field of view and aspect when it computes
// its projection itself, else from the eye's projection matrix.
void ComputeScreenSpaceShadowFarCorners(const Camera& camera, int32_t eye, Vector3f out[4]);

class Material;
// The screen-space shadow pass by its "ShadowmapFilter" tag: soft with an
// inverse projection "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS" (else "PCF_SOFT"),
// soft "PCF_SOFT", hard with an inverse projection
// "HardShadow_FORCE_INV_PROJECTION_IN_PS", otherwise pass 0; a tag no pass
// carries gives pass 0.
int32_t ChooseScreenSpaceShadowPass(Material& material, bool soft, bool inverseProjection);

#pragma once
// Shadow map setup: the map size a light gets, the cascade split distances of
// a directional light, the cascade grid inside one map, the corners of a
// camera frustum slice, and the fit of one cascade's light view around the
// points it must cover (snapped to whole texels so the map does not swim as
// the camera moves).
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

// The smallest power of two >= x (1 for x <= 1).
int32_t ShadowNextPowerOfTwo(int32_t x);

struct ShadowMapDeviceLimits
{
    int32_t maxRenderTextureSize = 8192;
    int32_t maxCubemapSize = 8192;
    int32_t graphicsMemoryMB = 512;
};

// Kind 0 spot, 1 directional, 2 point; any other kind gives 8192.
int32_t MaxShadowMapSize(int32_t kind, int32_t customResolution, int32_t resolutionShift,
                         const ShadowMapDeviceLimits& limits);

// Light type 0 spot, 1 directional, 2 point; others give 128. The screen
// rectangle is the light's, as fractions of the screen.
int32_t CalculateShadowMapSize(int32_t lightType, int32_t screenWidth, int32_t screenHeight, float rectWidth,
                               float rectHeight, int32_t resolutionShift, int32_t customResolution,
                               const ShadowMapDeviceLimits& limits);

struct ShadowSplitSettings
{
    bool directional = true;
    bool orthographicCamera = false;
    bool tierUsesCascades = true;
    int32_t qualityCascadeCount = 1;
    float cascade2Split = 1.0f / 3.0f;
    float cascade4Split[3] = {0.0667f, 0.2f, 0.467f};
    float nearClip = 0.3f;
    float shadowDistance = 50.0f;
};

struct ShadowSplits
{
    int32_t cascadeCount = 1;
    float distances[5] = {};
    float fractions[5] = {};
};

// Cascade count, five split distances and fractions. Counts other than 2 and
// 4 keep the fractions (0, 1); slots past the last split go on from it,
// each 1.01 times the one before.
ShadowSplits ComputeShadowSplits(const ShadowSplitSettings& settings);

struct ShadowCascadeGrid
{
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t records = 1;
};
// 1 gives 1 x 1, 2 gives 2 x 1, 4 gives 2 x 2; any other count one record.
ShadowCascadeGrid ComputeShadowCascadeGrid(int32_t cascadeCount);

// The eight world-space corners of a perspective camera's frustum between
// two view distances: near face first, each face (-x -y, +x -y, +x +y, -x +y).
void ComputeFrustumSliceCorners(const Matrix4x4f& cameraToWorld, float fovYDegrees, float aspect, float nearDistance,
                                float farDistance, Vector3f out[8]);

struct ShadowCascadeFitInput
{
    // The light's local-to-world matrix: right, up and forward columns.
    Matrix4x4f lightToWorld;
    // Bounds of the collected shadow casters.
    MinMaxBounds casterBounds;
    // The points the cascade must cover.
    const Vector3f* points = nullptr;
    int32_t pointCount = 0;
    int32_t cascadeWidth = 0;
    int32_t cascadeHeight = 0;
    int32_t cascadeCount = 1;
    float nearPlaneOffset = 0.0f;
    bool reversedDepth = false;
};

struct ShadowCascadeFit
{
    bool enabled = false;
    // Light frame: at the casters' centre, backed off along the light.
    Vector3f framePosition;
    // The light-space box's sizes, texel sizes and the snapped view position.
    float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;
    float texelWidth = 0.0f, texelHeight = 0.0f;
    Vector3f viewPosition;
    float projectionNear = 0.0f, projectionFar = 0.0f;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
};

// Fits one cascade's orthographic light view to the points (the minimum and
// maximum of them on each light axis). No points, no finite sizes or empty
// caster bounds leave it disabled with identity matrices.
ShadowCascadeFit FitShadowCascade(const ShadowCascadeFitInput& input);

// A stable-fit cascade covers a sphere around its slice: the bounding sphere
// of the slice's eight corners (its centre in world space). The cascade then
// reaches as far from the camera as the sphere does, the radius plus |z| of the centre in
// view space, but never past the shadow distance.
struct StableCascadeSphere
{
    Vector3f center;
    float radius = 0.0f;
    float farDistance = 0.0f;
};
StableCascadeSphere FitStableCascadeSphere(const Vector3f corners[8], const Matrix4x4f& worldToCamera,
                                           float shadowDistance);

// Places a cascade's world-to-shadow matrix in its cell of the map's grid.
Matrix4x4f PlaceCascadeInGrid(const Matrix4x4f& worldToShadow, const ShadowCascadeGrid& grid, int32_t column,
                              int32_t row);

// How much of the camera's depth range the cascades cover: the end fraction
// (shadow distance x a - near) / (far - near), a = 1 for close fit; stable
// fit widens a so the cascade spheres reach the frustum's far corners.
// Zero or below 0.00001 means no cascade has volume.
float ComputeCascadeEndFraction(int32_t shadowProjection, const Matrix4x4f& cameraProjection, bool orthographic,
                                float fovYDegrees, float nearDistance, float farDistance, float shadowDistance);

// The sphere shadow casting is limited to: for stable fit (projection 1) it
// sits k x distance ahead of the camera with radius (1 - k) x distance,
// k = 0.4 (orthographic) or 0.4 x (1 - fov / 180), never below 0; close fit
// gives radius 1e15 and no sphere.
struct ShadowCullSphere
{
    Vector3f center;
    float radius = 1.0e15f;
    bool used = false;
};
ShadowCullSphere ComputeShadowCullSphere(int32_t shadowProjection, const Vector3f& cameraPosition,
                                         const Vector3f& cameraForward, bool orthographic, float fovYDegrees,
                                         float shadowDistance);

struct GraphicsCaps;
// The render-texture format of a point light's shadow cube: 8-bit ARGB (0)
// where the device keeps point shadows in it, else the first it draws into
// of single float (14), two floats (12) and single half (15); -1 when none
// is usable (the light then gets no shadow map).
int32_t ChoosePointLightShadowFormat(const GraphicsCaps& caps);
// The render-texture format of a spot or directional light's map: the native
// shadow map (3, a depth texture the receivers compare through) where the
// device has native shadow maps and draws into that format, else the depth
// texture (1) the receivers compare against themselves.
int32_t ChooseShadowMapFormat(const GraphicsCaps& caps);
// A spot light's world-to-shadow matrix: the bias into 0..1 times the device
// projection (its depth row negated where depth is reversed) times the view.
Matrix4x4f SpotWorldToShadow(const Matrix4x4f& view, const Matrix4x4f& projection, bool reversedDepth);

// The depth buffer of a shadow map: 2 (the deeper one) when the graphics tier
// prefers 32-bit shadow maps and the device's renderer keeps that preference
// (renderers 2, 13, 18 and 22; the OpenGL ES and Metal renderers do not),
// else 1.
int32_t ChooseShadowMapDepthBits(bool tierPrefers32Bit, int32_t renderer);

// The factor on a directional light's normal bias: soft shadows filter over
// a wider footprint, so their casters are pushed 3.65 times as far along
// their normals. Soft shadows are in force for a soft light (type 2) on a
// device with the soft-shadow capability that does not switch them off,
// when the graphics tier uses cascades, the quality level allows soft
// shadows (above 1) and its shadow distance is above 0.
float ShadowNormalBiasScale(int32_t lightShadowType, bool deviceSoftCapable, bool deviceDisablesSoft,
                            bool tierUsesCascades, int32_t qualityShadows, float shadowDistance);
// The soft-shadow capability: bit 7 of the device's shader capabilities.
bool DeviceHasSoftShadowCapability(const GraphicsCaps& caps);

// The filter mode of a shadow map: bilinear (1) for a native shadow map
// (format 3) that the device filters, or that cascades or a soft light
// sample across texels; else point (0), which plain depth and distance
// maps need since their texels are compared one by one.
int32_t ShadowMapFilterMode(int32_t format, bool deviceShadowFiltering, bool tierUsesCascades, int32_t lightShadowType);
// `in` copied into `out`, its third row (the z output) negated when `flip`
// is set: a projection made for depth 0 near, 1 far turned around for a
// device whose depth is reversed.
void FlipMatrixDepth(bool flip, const Matrix4x4f& in, Matrix4x4f& out);
// A spot light's depth bias in the device's depth units: doubled where depth
// runs -1..1, negated where depth is reversed.
float SpotShadowDepthBias(float bias, bool openGLDepthRange, bool reversedDepth);

// A world-to-shadow matrix no cascade uses: zero, but for element [14] = 1
// where depth is reversed, so that what samples it reads the far plane.
Matrix4x4f UnusedWorldToShadow(bool reversedDepth);

struct LightCullingParameters;
// A camera's shadow-culling sphere for its light culling, from the eye
// position, view direction and shadow distance already in `parameters`:
// stable fit sets the sphere and its flag, close fit gives radius 1e15 and
// clears the flag (local lights' shadows then follow the planes).
void SetupShadowCullSphere(LightCullingParameters& parameters, int32_t shadowProjection, bool orthographic,
                           float fovYDegrees);

// Stable fit: the cascades a caster's sphere (`centre`, `radius`) can shadow.
// The sphere is drawn out along the light (the z axis of `lightToWorld`) to
// where its ray leaves the camera volume (`cameraPlanes`, normals inwards),
// lengthened by radius / (tan of the ray's angle to that plane + 0.0001); no
// plane in its way, no drawing out. Bit i is set for each enabled cascade
// (`enabled[i]`) whose split sphere (xyz centre, w radius) it meets in light
// space: within the summed radii across the light, and the caster's sphere
// not wholly beyond the split sphere's far side; the scan ends at the first
// split sphere that holds the whole drawn-out sphere.
uint32_t StableFitCasterCascades(const Vector3f& centre, float radius, const Matrix4x4f& lightToWorld,
                                 const Plane cameraPlanes[6], const Vector4f* splitSpheres, const bool* enabled,
                                 int32_t cascadeCount);

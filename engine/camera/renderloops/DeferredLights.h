#pragma once
// What the two deferred paths share: the lights they draw one at a time over
// what the objects wrote (described by lighting, which sits above the cameras
// and registers the describer at its start), the light-layer stencil bits,
// the light volume meshes, the quad over the camera's view, the stencil marks
// of light volumes and the draw of one light with its stencil and depth
// states.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/InstanceIDMap.h"

struct DeviceStencilState;
class Camera;
class RenderTexture;
class ShaderLabPass;
class SharedMaterialData;
class Material;
class Mesh;
class Shader;
struct ActiveLight;
struct ActiveLights;
struct ShadowCasterData;
struct ShadowMapCacheEntry;
struct ShaderPassContext;

enum DeferredLightType : int32_t
{
    kDeferredLightSpot = 0,
    kDeferredLightDirectional = 1,
    kDeferredLightPoint = 2,
    kDeferredLightArea = 3,
};

// One light as the deferred passes draw it.
struct DeferredLight
{
    int32_t type = kDeferredLightPoint;
    Vector3f position;
    // The light's forward axis (where a directional or spot light shines).
    Vector3f direction{0.0f, 0.0f, 1.0f};
    float range = 10.0f;
    // The colour the light adds (intensity and colour space applied).
    Vector4f color;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // Cotangent of half the spot angle.
    float spotCotangent = 1.0f;
    float cookieSize = 10.0f;
    uint8_t hasCookie = 0;
    // What the light samples as "_LightTexture0": its cookie, or for a spot
    // without one the scene's (or the builtin) spot cookie; 0 none.
    InstanceID cookieTexture = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The light's bake mode: 0 real-time, 1 mixed (lights only what has no
    // baked lighting), 2 baked (two passes: what has none, then everything).
    int32_t mixedMode = 0;
    // A mixed light whose shadows are baked into the lightmaps (no shadow
    // mask channel): as the main light, baked objects are drawn forward.
    uint8_t mixedBakedShadows = 0;
    // The shadow-mask channel its baked occlusion lies in, -1 none, and
    // whether the quality level's shadow-mask mode is 0 (not distance
    // shadow mask): the light's shadow-mask keywords.
    int32_t shadowmaskChannel = -1;
    uint8_t plainShadowmask = 1;
    // The light's baking flag word (bit value 8: it uses the shadow mask).
    int32_t bakingFlags = 0;
    // The light's volume reaches the camera's near plane / past its far plane.
    uint8_t intersectsNear = 0;
    uint8_t intersectsFar = 0;
    // x, y, width, height of the light on screen, in fractions of the view.
    float screenRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The same for a stereo camera's right eye (screenRect is the left's).
    float rightEyeScreenRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t isMainLight = 0;
    // The camera's record of the light (null: a light of no record, which
    // draws unshadowed), its culled shadow casters (one reference, or none)
    // and its entry in the camera's shadow-map cache (or none).
    const ActiveLight* activeLight = nullptr;
    ShadowCasterData* casterData = nullptr;
    const ShadowMapCacheEntry* cachedShadow = nullptr;
};

struct DeferredLightingServices
{
    // Appends the camera's visible lights in the order they draw: the
    // others in list order, the main light last. Null (the default): none.
    void (*listLights)(const ActiveLights* lights, dynamic_array<DeferredLight>& out);
    // The scene's fog switch, which the deferred shading path's forward
    // leftovers draw without. Null (the default): no fog to switch.
    bool (*getFog)();
    void (*setFog)(bool on);
};
// A stencil state of the deferred passes: enabled, the same compare and
// operations on front and back faces.
const DeviceStencilState* CreateDeferredStencilState(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t pass,
                                                     uint8_t fail, uint8_t zfail);
// A deferred pass's material of `shader`, kept in `slot` and made again
// when the shader changes; null (the slot untouched) when the shader is
// missing, unsupported or has fewer than `minPasses` passes in its first
// sub-shader.
Material* CachedDeferredMaterial(Material*& slot, Shader* shader, size_t minPasses);
DeferredLightingServices& GetDeferredLightingServices();
void ResetDeferredLightingServices();
// The lights of `lights` (none without a describer or a list).
void ListDeferredLights(const ActiveLights* lights, dynamic_array<DeferredLight>& out);

// Light layers through stencil bits 0-3: the first four layers (from 0 up)
// of `usedLayers & excludedLayers` get the bits 3, 2, 1 and 0 in that order;
// later layers and all others none (-1), so every light lights them.
struct LightLayerStencilBits
{
    uint32_t excludedLayers = 0;
    int32_t bit[32];
    int32_t count = 0;
};
LightLayerStencilBits BuildLightLayerStencilBits(uint32_t usedLayers, uint32_t excludedLayers);
// The layers some light leaves out: the complement of the AND of all
// non-zero culling masks (0 without lights).
uint32_t ComputeExcludedLightLayers(const dynamic_array<DeferredLight>& lights);
// The stencil bits of the layers with a bit that `cullingMask` leaves out.
uint32_t LightExcludedStencilBits(const LightLayerStencilBits& bits, uint32_t cullingMask);
// A draw's stencil bit for its layer (0 when the layer has none).
uint32_t LayerStencilBit(const LightLayerStencilBits& bits, uint32_t layer);

// The meshes the light volumes draw ("icosahedron.fbx", "icosphere.fbx",
// "pyramid.fbx" and "Cube.fbx" of the builtin resources), found through the
// getter the player installs (tests install their own). Null entries: the
// light draws as a quad over its screen rectangle.
struct LightVolumeMeshes
{
    Mesh* icosahedron = nullptr;
    Mesh* icosphere = nullptr;
    Mesh* pyramid = nullptr;
    Mesh* cube = nullptr;
};
void SetLightVolumeMeshGetter(Mesh* (*getter)(const char* name));
LightVolumeMeshes LoadLightVolumeMeshes();

// The builtin shaders of the deferred paths: the graphics settings'
// deferred and legacy deferred shaders (ours by name when the settings name
// none); a getter replaces the lookup (tests). The stencil marks draw with
// the builtin "Hidden/Internal-StencilWrite" material.
void SetDeferredShadingShaderGetter(Shader* (*getter)());
void SetLegacyDeferredShaderGetter(Shader* (*getter)());
Shader* GetDeferredShadingShader();
Shader* GetLegacyDeferredShader();

// "orvex_WorldToLight" of the light passes: point lights their world-to-
// light matrix; directional lights scale (1 / cookie size, 1 / cookie size,
// 0) then move by (0.5, 0.5, 0); spot lights project with the cone (x and y
// times the cotangent, w minus the depth), after scaling by (-0.5, -0.5, 1),
// then move by (0.5, 0.5, 0), so a point inside the cone reads its cookie at
// xy / w.
Matrix4x4f ComputeDeferredWorldToLight(const DeferredLight& light);
// Drawn as a quad: directional and area lights, and lights whose volume
// reaches both the near and the far plane.
bool DeferredLightDrawnAsQuad(const DeferredLight& light);

// The light's keywords ("SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE",
// "POINT", "POINT_COOKIE"), "orvex_WorldToLight", its cookie on the
// material, and "_LightAsQuad", "_LightPos" (position, 1 / range^2),
// "_LightDir" and "_LightColor" in the pass context's sheet.
void SetDeferredLightValues(const DeferredLight& light, Material& material, ShaderPassContext& passContext);
// The inverse of the device's current projection times view, for the light
// passes to rebuild each pixel's world position from the depth texture.
void SetDeferredInverseViewProjection(Material& material);

// A quad over the whole view of `camera` at `distance` in front of it (its
// corners unprojected from the viewport), drawn with the applied pass. For
// `eye` 0 or 1 (a stereo camera's eye) the eye's view and projection, the
// eye alone as the device's active eye and, side by side, the eye's half
// of the target are set first and the device's own restored afterwards;
// -1 draws over the camera's view.
void DrawDeferredScreenQuad(Camera& camera, float distance, int32_t eye = -1);
// The quad once per eye for a stereo camera in single-pass stereo, else once.
void DrawDeferredScreenQuadPerEye(Camera& camera, float distance);
// The light's shape: point lights the sphere ("icosphere" when the light's
// screen rectangle is taller than a quarter, else the icosahedron) scaled by
// the range; spot lights the pyramid with the light's matrix scaled by
// (range / cotangent, range / cotangent, range); others, lights drawn as a
// quad and lights whose mesh is missing a quad at 1.001 times the near distance.
void DrawDeferredLightShape(Camera& camera, const DeferredLight& light, uint32_t channelMask);

// One light over the stencil marks of the objects: stencil marking of its
// volume first (spot and point lights of mixed mode 0 that reach neither
// plane), then its passes (one, or two for mixed mode 2) with pass
// `materialPass` of `material`, depth compared less-or-equal without writes,
// or, for a volume that reaches only the near plane, its back faces with
// depth greater. `beforePass(i)` sets the pass's own values.
//
// Each pass sets "orvex_LightmapFade" and "_LightShadowData" from the shadow
// fade vector S: the first pass (every pass of modes 0 and 1) (S.x, S.y, 0, 0)
// and (1 - strength, S.y, S.z, S.w), so real-time shadows fade out towards
// the shadow distance; the second pass of mode 2 S and (1 - strength, S.y,
// 0, 0).
struct DeferredLightDrawSettings
{
    uint32_t excludedStencilBits = 0;
    int32_t materialPass = 0;
    Vector4f shadowFade{0.0f, 0.0f, 0.0f, 1.0f};
    float shadowStrength = 1.0f;
    void (*beforePass)(void* user, int32_t pass, bool first) = nullptr;
    void* user = nullptr;
};
void DrawDeferredLight(Camera& camera, const DeferredLight& light, Material& material,
                       const DeferredLightDrawSettings& settings, ShaderPassContext& passContext);
// A light that is not directional is scissored to its screen rectangle
// in `viewport` while it draws: for a stereo camera side by side (single-
// pass mode 1) both eyes' rectangles in their halves, instanced (modes 2
// and 3) the span of both, one eye at a time that eye's. False: the light
// draws unscissored.
bool BeginDeferredLightScissor(Camera& camera, const DeferredLight& light, const RectInt& viewport);
// The stencil test of pass `pass` of a light of mixed mode `mode` (0, 1 or
// 2) with `excluded` layer bits; `marked`: the light's volume was marked in
// bit 4 first, and the pass clears the marks as it draws. Every pixel the
// deferred pass drew has bit 7; bit 6 says it has no baked lighting. Mode 0
// lights every pixel, mode 1 only those without baked lighting, mode 2
// those without baked lighting in its first pass and the others in its
// second, so that no pixel takes the light twice.
struct DeferredLightStencil
{
    uint8_t readMask, writeMask, reference;
    // Pass, fail and depth-fail operation.
    uint8_t op;
};
DeferredLightStencil ComputeDeferredLightStencil(int32_t mode, int32_t pass, uint32_t excluded, bool marked);

// A temporary target of the paths (no depth, point filtering), created: the
// camera stack's builtin temporary of `builtinType` (kept until the stack
// has rendered), or one from the pool without a stack; null when none can
// be had.
RenderTexture* BorrowDeferredTarget(int32_t builtinType, int32_t width, int32_t height, int32_t colorFormat,
                                    int32_t readWrite, const char* name);
// Gives a target back to the pool when the pool lent it.
void ReturnDeferredTarget(RenderTexture* texture);
// The texture as a global texture of the pass context (0 for null).
void PublishDeferredTexture(ShaderPassContext& passContext, const char* name, RenderTexture* texture);
// Whether the material switched off the pass's light mode.
bool DeferredMaterialDisablesPass(const SharedMaterialData& material, const ShaderLabPass& pass);

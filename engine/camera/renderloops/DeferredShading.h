#pragma once
// The deferred shading path: the opaque objects' "DEFERRED" passes write
// their surfaces into a G-buffer of four targets (albedo, specular, normal,
// gathered light; a fifth for the shadowmask) with stencil marks; the
// reflection probes are drawn over it and added to the light (see
// DeferredReflections); then every light is drawn once over the screen with
// the builtin deferred shader, adding into the camera's target (HDR) or into
// a light buffer that a final pass turns into colour (LDR). Objects it
// cannot draw are handed back for the forward loop.
#include <cstdint>

#include "engine/camera/renderloops/DeferredLightShadows.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector4f.h"

class Shader;
struct ActiveLights;
struct ShaderPassContext;
struct LightLayerStencilBits;

// Per-object flags of the preparation.
constexpr uint8_t kDeferredObjectInShadowDistance = 1;
constexpr uint8_t kDeferredObjectLeftover = 2;

// The sort order of the G-buffer draws (true: a before b).
bool CompareDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, bool coarseDistance);

// What the preparation of the opaque list decides for each object: its
// sub-shader (-1: none, the object goes to the leftovers), its flags, the
// layers of the objects the G-buffer draws, and the bounds of the shadow
// receivers within the shadow distance.
struct DeferredPreparation
{
    dynamic_array<int32_t> subShaders = dynamic_array<int32_t>(kMemTempJobAlloc);
    dynamic_array<uint8_t> objectFlags = dynamic_array<uint8_t>(kMemTempJobAlloc);
    uint32_t layerMask = 0;
    DeferredReceiverBounds receivers;
};
// `pathSlot` is the shaders' sub-shader slot of the path (deferred or light
// pre-pass); `shadowDistance` the culling results' shadow distance L.
// In shadowmask mode 2 (kDeferredShadowmaskWithoutTarget) lightmapped
// objects are leftovers too: the G-buffer has no target for their masks.
void PrepareDeferredObjects(const RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                            int32_t pathSlot, float shadowDistance, DeferredPreparation& out,
                            dynamic_array<RenderObjectData>& leftovers, int32_t shadowmaskMode = 0);

// How the G-buffer keeps the scene's shadowmask: not at all (no shadowmask
// in use), in a fifth target (the device has at least 5 render targets), or
// without a target (the lightmapped objects are drawn forward).
enum DeferredShadowmaskMode : int32_t
{
    kDeferredShadowmaskNone = 0,
    kDeferredShadowmaskInGBuffer = 1,
    kDeferredShadowmaskWithoutTarget = 2,
};
int32_t ChooseDeferredShadowmaskMode(bool usesShadowmask, int32_t maxRenderTargets);
// The stencil reference of a G-buffer draw: bit 7 always, bit 6 without baked
// lighting, bit 5 beyond the shadow distance, bits 0-3 the layer's bit.
uint32_t DeferredStencilReference(bool bakedLighting, bool insideShadowDistance, uint32_t layer,
                                  const LightLayerStencilBits& bits);

// Draws `opaqueList` by the path; what it cannot draw goes to `leftovers`.
// False when the path could not run at all (no deferred shader, or no
// G-buffer: the camera draws into the back buffer, or the device has too
// few targets): then every object is a leftover.
bool DeferredShadingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                         dynamic_array<RenderObjectData>& leftovers, ShaderPassContext& passContext);
// Forgets the path's builtin materials (graphics shut-down, tests).
void CleanupDeferredShadingMaterial();
// The shader of the path's depth-normals texture, "Hidden/Internal-
// CombineDepthNormals" by name unless a getter replaces the lookup (tests).
void SetCombineDepthNormalsShaderGetter(Shader* (*getter)());

// Whether the path copies the G-buffer's depth into a depth texture of its
// own for the light passes (renderers 11 and 17, which resolve depth);
// elsewhere they read the camera's depth texture.
bool DeferredDepthResolves(int32_t renderer);

// The blend the G-buffer pass gives every object while deferred
// reflections are on: both probes the black cube with zero decode values.
ReflectionProbeBlend DeferredReflectionsObjectBlend();

// "orvex_Ambient": the ambient colour's red, green and blue taken to linear
// in linear colour space (x <= 0.04045: x / 12.92; below 1: ((x + 0.055) /
// 1.055)^2.4; above 1: x^2.2; exactly 1 stays 1), as they are in gamma space.
Vector4f ComputeDeferredAmbient(const Vector4f& ambient, bool linearColorSpace);
// Where the path reads the scene's ambient colour and colour space, and
// whether the camera's lights use the shadowmask (lighting installs it; null
// members: black, gamma space, no shadowmask).
struct DeferredAmbientSource
{
    Vector4f (*ambientColor)();
    bool (*linearColorSpace)();
    bool (*usesShadowmask)(const ActiveLights* lights);
};
DeferredAmbientSource& GetDeferredAmbientSource();

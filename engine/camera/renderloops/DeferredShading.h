#pragma once
// The deferred shading path: the opaque objects' "DEFERRED" passes write
// their surfaces into a G-buffer of four targets (albedo, specular, normal,
// gathered light) with stencil marks; then every light is drawn once over
// the screen with the builtin deferred shader, adding into the camera's
// target (HDR) or into a light buffer that a final pass turns into colour
// (LDR). Objects it cannot draw are handed back for the forward loop.
#include <cstdint>

#include "engine/camera/renderloops/DeferredLightShadows.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"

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
void PrepareDeferredObjects(const RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                            int32_t pathSlot, float shadowDistance, DeferredPreparation& out,
                            dynamic_array<RenderObjectData>& leftovers);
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
// Forgets the path's builtin material (graphics shut-down, tests).
void CleanupDeferredShadingMaterial();

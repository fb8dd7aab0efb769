#pragma once
// The deferred shading path: the opaque objects' "DEFERRED" passes write
// their surfaces into a G-buffer of four targets (albedo, specular, normal,
// gathered light) with stencil marks; then every light is drawn once over
// the screen with the builtin deferred shader, adding into the camera's
// target (HDR) or into a light buffer that a final pass turns into colour
// (LDR). Objects it cannot draw are handed back for the forward loop.
#include <cstdint>

#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"

struct ShaderPassContext;

// Draws `opaqueList` by the path; what it cannot draw goes to `leftovers`.
// False when the path could not run at all (no deferred shader, or no
// G-buffer: the camera draws into the back buffer, or the device has too
// few targets): then every object is a leftover.
bool DeferredShadingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                         dynamic_array<RenderObjectData>& leftovers, ShaderPassContext& passContext);
// Forgets the path's builtin material (graphics shut-down, tests).
void CleanupDeferredShadingMaterial();

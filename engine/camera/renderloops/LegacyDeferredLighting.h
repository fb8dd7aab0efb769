#pragma once
// The light pre-pass path: the opaque objects' "PREPASSBASE" passes write
// their normals into the "Deferred NormalsSpec" texture with stencil marks,
// every light adds its light into the "Light Buffer" with the builtin legacy
// deferred shader, and the objects' "PREPASSFINAL" passes draw them again
// reading that buffer. Objects without the passes are handed back for the
// forward loop.
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"

struct ShaderPassContext;

// Draws `opaqueList` by the path; what it cannot draw goes to `leftovers`.
// False when the path could not run (the camera draws into the back
// buffer): then every object is a leftover.
// `textures` gets the depth-normals texture made when the camera asks for
// it, which the caller gives back.
bool LegacyDeferredLightingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                                dynamic_array<RenderObjectData>& leftovers, RenderPathDepthTextures& textures,
                                ShaderPassContext& passContext);
// Forgets the path's lighting material (graphics shut-down, tests).
void CleanupLegacyDeferredMaterial();

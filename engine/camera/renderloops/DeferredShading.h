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

#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredLightShadows.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector4f.h"

class RenderTexture;
class Shader;
struct ActiveLights;
struct ShaderPassContext;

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

// Draws `opaqueList` by the path; what it cannot draw goes to `leftovers`.
// False when the path could not run at all (no deferred shader, or no
// G-buffer: the camera draws into the back buffer, or the device has too
// few targets): then every object is a leftover and `textures` is empty.
// `textures` says the scene's depth and the depth-normals texture made
// (when the camera asks for it), which the caller gives back.
bool DeferredShadingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                         dynamic_array<RenderObjectData>& leftovers, RenderPathDepthTextures& textures,
                         ShaderPassContext& passContext);
// Forgets the path's builtin materials (graphics shut-down, tests).
void CleanupDeferredShadingMaterial();
// The depth-normals texture "Camera DepthNormals" (built-in type 4) from a
// buffer of world normals in 0..1 and the published "_CameraDepthTexture",
// over the pixels whose stencil the deferred object pass marked (bit 7 of
// `depth`); cleared to (0.5, 0.5, 1, 1) elsewhere. Published as
// "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture" and
// left bound; the caller gives it back (ReturnDeferredTarget). Null
// without the combining shader.
RenderTexture* RenderCameraDepthNormalsFromNormals(RenderLoopContext& context, RenderTexture* normals,
                                                   RenderSurfaceBase* depth, int32_t width, int32_t height,
                                                   ShaderPassContext& passContext);
// The shader of the path's depth-normals texture, "Hidden/Internal-
// CombineDepthNormals" by name unless a getter replaces the lookup (tests).
void SetCombineDepthNormalsShaderGetter(Shader* (*getter)());

// Whether the path copies the G-buffer's depth into a depth texture of its
// own for the light passes (renderers 11 and 17, which resolve depth);
// elsewhere they read the camera's depth texture.
bool DeferredDepthResolves(int32_t renderer);
// Whether the legacy deferred lighting path draws the scene's depth again
// into a depth texture of its own (renderer 8, whose depth can be neither
// resolved nor read from the camera's target).
bool DeferredDepthFromBasePass(int32_t renderer);
// "Deferred BasePassDepth": a depth texture of the camera's size (the camera
// stack's temporary of built-in type 6, else one from the pool: `owned`),
// made current and cleared (colour, depth and stencil, black), with the
// loop's objects drawn into it by their "PREPASSBASE" passes under the
// context's view. Null when none can be had. It stays bound.
RenderTexture* RenderDeferredBasePassDepth(const DeferredRenderLoop& loop, int32_t width, int32_t height,
                                           ShaderPassContext& passContext, bool& owned);
// "Deferred Depth": the depth of the targets `bind` binds (given `user`),
// copied into a depth texture by the device's depth resolve: the camera
// stack's temporary of built-in type 5, else one from the pool (`owned`
// says the pool lent it). Null where the device does not resolve or has no
// depth textures. The targets stay bound.
RenderTexture* ResolveDeferredDepth(int32_t width, int32_t height, void (*bind)(const void* user), const void* user,
                                    bool& owned);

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

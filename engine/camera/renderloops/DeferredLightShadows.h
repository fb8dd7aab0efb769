#pragma once
// The shadows of the deferred paths' lights. Before the lights draw, each
// light is looked up in the camera's shadow-map cache, and a light the cache
// does not hold has its casters culled against the bounds of the receivers
// the objects' pass drew. While the lights draw, a shadowed light renders
// (or takes from the cache) its shadow map on the main thread, a
// directional light collects it into a screen-space mask, and the light's
// shadow constants and keywords are set for its passes; a map the forward
// passes after the path will want stays in the cache, any other goes back
// to the temporary pool once the light is drawn.
//
// The shadow system itself is lighting's, reached through the forward
// shadows' services (ForwardShadows.h).
#include <cstdint>

#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

class RenderTexture;
struct RenderLoopContext;
struct ShaderPassContext;

// What the camera's culling results say of fading shadows out: the fade
// centre and type, the shadow distance L and the fade distance D, and the
// shadow data vector S = (0, far / L, 5 / L, 1 - 5 D / L), or (0, +infinity,
// 0, 1) for D <= 0.
struct DeferredShadowFade
{
    Vector4f centerAndType{0.0f, 0.0f, 0.0f, 0.0f};
    float L = 0.0f;
    float D = 0.0f;
    Vector4f S{0.0f, 0.0f, 0.0f, 1.0f};
};
// The fade of the context's render ("orvex_ShadowFadeCenterAndType" is set
// on the device).
DeferredShadowFade SetupDeferredShadowFade(const RenderLoopContext& context);

// Whether an object reaches into the shadow distance: its camera depth, or
// its depth less its bounds' extent along the camera's forward axis, is
// within it.
bool DeferredObjectInShadowDistance(float shadowDistance, float cameraDepth, const Vector3f& forwardAxis,
                                    const Vector3f& boundsExtent);

// The receivers' bounds of a path: empty (+infinity to -infinity) until
// grown.
struct DeferredReceiverBounds
{
    Vector3f min, max;
    // Receivers the forward passes after the path draw were found.
    bool leftoverReceivers = false;
    DeferredReceiverBounds();
    bool Empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Grow(const Vector3f& boxMin, const Vector3f& boxMax);
};

// Looks every light of `lights` up in the camera's cache; culls the casters
// of the others that cast shadows against `receivers` grown by 0.01 on
// every side (none for empty bounds). Lights whose casters turn out to be
// none keep no caster data.
void PrepareDeferredLightShadowCasters(const RenderLoopContext& context, const DeferredReceiverBounds& receivers,
                                       dynamic_array<DeferredLight>& lights);
// Drops the lights' caster data.
void ReleaseDeferredLightList(dynamic_array<DeferredLight>& lights);

// One light's shadows, set for its passes: what to give back after it draws.
struct DeferredLightShadowResult
{
    bool shadowed = false;
    // The light's shadow strength (1 for a light without shadows).
    float strength = 1.0f;
    // The freshly rendered map or mask that no cache keeps, and a stereo
    // camera's mask.
    bool releaseEntry = false;
    ShadowMapCacheEntry entry;
    RenderTexture* releaseMask = nullptr;
};
// Renders or takes the light's shadow map and sets its shadow keywords and
// constants ("orvex_WorldToShadow0", the cascades, "_LightPositionRange",
// "_LightShadowData", "_ShadowOffsets0".."3", "_ShadowMapTexture"); without
// shadows the shadow keywords are cleared. The device's view and projection
// are put back afterwards; the caller binds its light target again.
DeferredLightShadowResult RenderDeferredLightShadow(RenderLoopContext& context, const DeferredLight& light,
                                                    bool leftoverReceivers, ShaderPassContext& passContext);
// Gives back what the light's shadows left to release.
void ReleaseDeferredLightShadow(DeferredLightShadowResult& result);

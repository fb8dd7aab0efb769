#pragma once
// What lighting gives the forward loop: the scene's ambient and fog values
// per pass, the ambient harmonics objects start from, each object's main
// light, and the builtin light values of a base pass.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class RenderSettings;
struct ActiveLight;
struct DeferredLight;
struct ActiveLights;
struct ObjectLightBlock;
struct SceneLightingEnvironment;
struct ShaderPassContext;

// The camera's main light (its first record, when it has one) for an object
// on `layer`: when the light's culling mask takes the layer and it has no
// cookie; else null.
const ActiveLight* FindForwardMainLight(const ActiveLights* lights, uint32_t layer);
// The base pass's light values. Main light: its direction towards the
// light (w 0) and its render colour times the block's main light factor, or
// zeros without a main light; with a pass context, also its kind keyword.
// Vertex lights (up to four): lanes of positions, 25 / range^2 and colours,
// with "VERTEXLIGHT_ON" set; without them the keyword is cleared.
void SetupForwardBaseLights(const ObjectLightBlock& block, GfxDevice& device, ShaderPassContext* passContext = nullptr);
// An additive pass's light: position (directional: towards the light, w 0;
// others: position, w 1), colour times `weight`, the world-to-light matrix,
// the kind keyword, and "_LightTexture0" (the cookie, else the attenuation
// texture for a point light).
void SetupForwardAddLight(const ActiveLight& light, float weight, GfxDevice& device, ShaderPassContext& passContext);
// A local light's screen rectangle (fractions of the viewport, as culling
// gives it) in pixels: scaled by the viewport's size, offset by its origin
// when asked, and rounded as viewports are (x' = floor(x + 0.5), width' =
// trunc(x + width + 0.5) - x', likewise y and height).
RectInt ComputeLightScissorRect(const float rect[4], const RectInt& viewport, bool addViewportOffset);
// Restricts drawing to the light's screen rectangle in `viewport`: its
// first, or with `useCurrentEye` the current eye's (0 or 1). On a double-wide
// stereo target both eyes' at once, the origin's x halved and the right
// eye's shifted by half the target's width (at least 1).
void SetLightScissorRect(const ActiveLight& light, bool useCurrentEye, int32_t currentEye, const RectInt& viewport,
                         bool addViewportOffset, int32_t renderTargetWidth, GfxDevice& device);
// After a light's draws: the saved rectangle again when `restore`, else no
// scissor at all.
void EndLightScissor(bool restore, const RectInt& saved, GfxDevice& device);
// A vertex-lit pass's lights, the block's vertex lights (up to eight), in
// the device's view space: "orvex_LightColor" i (colour times the light's
// fade and factor, alpha 1), "orvex_LightPosition" i (position, w 1; a
// directional light the direction towards it, w 0), "orvex_SpotDirection" i
// (a spot's axis back towards the light, else (0, 0, 1)), "orvex_LightAtten" i
// (a spot's cone: cosine of half the angle and 1 / (cosine of a quarter -
// that), else -1 and 1; then the attenuation factor and the squared range),
// and "orvex_VertexLightParams" (the count, 0, 1, 0). Unused slots get colour
// zero at (0, 0, 1, 0). With keywords: the light kind is SPOT when any light
// is a spot, else POINT when any is not directional.
struct LightRenderData;
class ShaderKeywordSet;
void SetVertexLitLightConstants(int32_t count, const LightRenderData* lights, GfxDevice& device,
                                ShaderKeywordSet* keywords = nullptr);
void SetupVertexLitLights(const ObjectLightBlock& block, GfxDevice& device, ShaderKeywordSet* keywords = nullptr);
// The deferred paths' record of an active light.
void DescribeDeferredLight(const ActiveLight& active, DeferredLight& out);
// The pixel-light limit objects are lit with (the quality level's count once
// the player registers it; 4 before).
typedef int32_t (*PixelLightCountQuery)();
void SetPixelLightCountQuery(PixelLightCountQuery query);
int32_t GetPixelLightCount();
// The scene's ambient and fog values, from `settings` or, without settings,
// those of a scene without fog and with black ambient.
void SetupSceneLighting(const RenderSettings* settings, GfxDevice& device, ShaderPassContext& passContext);
// The ambient harmonics of `settings` (zero without settings).
void CaptureSceneLighting(const RenderSettings* settings, SceneLightingEnvironment& out);
// Fills the forward loop's lighting services with the ones above, reading
// the active scene's render settings.
void RegisterForwardLightingServices();

#pragma once
// What lighting gives the forward loop: the scene's ambient and fog values
// per pass, the ambient harmonics objects start from, each object's main
// light, and the builtin light values of a base pass.
#include <cstdint>

class GfxDevice;
class RenderSettings;
struct ActiveLight;
struct ActiveLights;
struct ObjectLightBlock;
struct SceneLightingEnvironment;
struct ShaderPassContext;

// The camera's main light (its first record, when it has one) for an object
// on `layer`: when the light's culling mask takes the layer and it has no
// cookie; else null.
const ActiveLight* FindForwardMainLight(const ActiveLights* lights, uint32_t layer);
// The base pass's light position and colour: the main light's direction
// towards the light (w 0) and its render colour times the block's main
// light factor, or zeros without a main light.
void SetupForwardBaseLights(const ObjectLightBlock& block, GfxDevice& device);
// The scene's ambient and fog values, from `settings` or, without settings,
// those of a scene without fog and with black ambient.
void SetupSceneLighting(const RenderSettings* settings, GfxDevice& device, ShaderPassContext& passContext);
// The ambient harmonics of `settings` (zero without settings).
void CaptureSceneLighting(const RenderSettings* settings, SceneLightingEnvironment& out);
// Fills the forward loop's lighting services with the ones above, reading
// the active scene's render settings.
void RegisterForwardLightingServices();

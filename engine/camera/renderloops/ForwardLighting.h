#pragma once
// What the forward loop asks of lighting: the scene's ambient and fog values,
// the ambient harmonics every object starts from, the main light of an
// object, and the builtin light values of its base pass. Lighting sits above
// the cameras and fills these at its start; until then the defaults below
// give a scene without lights or render settings (black ambient, no fog, no
// main light, light position and colour zero).
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"

struct ActiveLight;
struct ActiveLights;
struct DrawLightmapData;
struct ObjectLightBlock;
struct RenderNode;
struct SceneLightingEnvironment;
struct ShaderPassContext;

// The scene's baked lightmaps as one forward pass draws them: a snapshot the
// pass holds until its draws are done, whatever the main thread changes.
struct ForwardLightmaps
{
    // The snapshot and how it is let go (null: nothing held).
    void* snapshot = nullptr;
    void (*release)(void* snapshot) = nullptr;
    // 0 non-directional, 1 directional.
    int32_t lightmapsMode = 0;
    // Per lightmap three texture ids: colour, direction, shadow mask.
    const TextureID* baked = nullptr;
    int32_t bakedCount = 0;
    const TextureID* realtime = nullptr;
    int32_t realtimeCount = 0;
    float decode[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float realtimeDecode[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // The quality level's shadow-mask mode: 0 shadow mask, 1 distance
    // shadow mask.
    int32_t shadowmaskMode = 0;
};

struct LightMixing;

// One object as the light setup sees it, besides the lights.
struct ObjectLightingInput
{
    uint32_t layer = 0;
    AABB bounds;
    // The object's render node: lighting takes the node's per-object light
    // list when it built one for the camera's nodes, else ranks the lights
    // here.
    const RenderNode* node = nullptr;
    // The harmonics every object starts from (27 floats).
    const float* ambientSH = nullptr;
    bool vertexLit = false;
    // The forward path leaves out the lights that are only near the view,
    // when its light list reaches one.
    bool leaveOutOffscreen = false;
    // Lit by light probes and by no lightmap: the harmonics start from zero
    // and take `probeSH` (27 floats; null: none), and each light's part is
    // scaled by the object's baked occlusion in its channel.
    bool probeLit = false;
    int32_t probeUsage = 0; // 1 the interpolated probe, 2 a proxy volume
    const float* probeSH = nullptr;
    float probeOcclusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Added to an interpolated probe's occlusion (not a volume's).
    float occlusionBias = 0.0f;
};

struct ForwardLightingServices
{
    // Once per forward pass, on the main thread before the draws: the scene's
    // ambient and fog builtin values and keywords. Default: nothing.
    void (*setupSceneLighting)(ShaderPassContext& passContext);
    // The ambient harmonics (and probe data) of this render. Default: zero.
    void (*captureLightingEnvironment)(SceneLightingEnvironment& out);
    // The light that lights an object on `layer` as its main light, or null.
    // Default: null.
    const ActiveLight* (*findMainLight)(const ActiveLights* lights, uint32_t layer);
    // The builtin light values of a base pass drawn with `block`. Default:
    // light position and colour zero.
    void (*setupForwardBaseLights)(const ObjectLightBlock& block, ShaderPassContext& passContext);
    // The builtin light values of the additive pass for the block's pixel
    // light `index`. Default: nothing (no block has pixel lights).
    void (*setupForwardAddLight)(const ObjectLightBlock& block, int32_t index, ShaderPassContext& passContext);
    // Appends the light block of `object` (its main, pixel and vertex
    // lights with their probe-occlusion factors, and its harmonics with the
    // lights folded in) and returns its offset. Null (the default): every
    // object gets the ambient harmonics and its main light.
    uint32_t (*appendObjectLightBlock)(dynamic_array<uint8_t>& blocks, const ActiveLights& lights,
                                       const ObjectLightingInput& object);
    // Once per forward pass on the main thread: takes the scene's lightmaps
    // (a snapshot with a reference of its own). Default: none.
    void (*acquireLightmaps)(ForwardLightmaps& out);
    // The builtin light values of a vertex-lit pass drawn with `block` (its
    // vertex lights). Null (the default): the pass reads what is there.
    void (*setupVertexLights)(const ObjectLightBlock& block, ShaderPassContext& passContext);
    // How a light of the camera's records mixes with baked lighting. Null
    // (the default): as a real-time light.
    void (*describeLightMixing)(const ActiveLight& light, LightMixing& out);
    // The screen rectangle of a light that is not directional (x, y, width,
    // height as fractions of the view; one per eye), for the additive pass's
    // scissor; false for a directional light. Null (the default): no light
    // is scissored.
    bool (*lightScreenRects)(const ActiveLight& light, float out[2][4]);
};
ForwardLightingServices& GetForwardLightingServices();
// Puts the defaults back (lighting shut-down, tests).
void ResetForwardLightingServices();

// The scene's lightmaps for one pass over a list (main thread): the camera
// render's shared snapshot when `shared` holds one (the pass takes no hold
// of its own: the render's shared data keeps it), else a snapshot taken
// through the services; its entries copied into `data`, which the per-draw
// state binds. Let go with ReleaseDrawLightmaps once the pass's draws are
// done.
void CaptureDrawLightmaps(ForwardLightmaps& lightmaps, DrawLightmapData& data,
                          const ForwardLightmaps* shared = nullptr);
void ReleaseDrawLightmaps(ForwardLightmaps& lightmaps);

// Builtin vector indices of the light values (the name tables' order).
namespace BuiltinIndex
{
constexpr int32_t kLightModelAmbient = 33;
constexpr int32_t kWorldSpaceLightPos0 = 34;
constexpr int32_t kLightColor0 = 35;
constexpr int32_t kShadowColor = 62;
constexpr int32_t kFogStart = 82;
constexpr int32_t kFogEnd = 83;
constexpr int32_t kFogDensity = 84;
constexpr int32_t kFogColor = 85;
constexpr int32_t kFogParams = 86;
constexpr int32_t kAmbientSky = 93;
constexpr int32_t kAmbientEquator = 94;
constexpr int32_t kAmbientGround = 95;
constexpr int32_t kIndirectSpecColor = 96;
} // namespace BuiltinIndex

#pragma once
// A camera's light culling: the global light list becomes the camera's active
// lights. Directional lights always reach the view (the brightest one first,
// as the main light); spot and point lights are kept when their bounding
// sphere meets the view, or, as offscreen lights with a fade, when it lies
// less than one radius further out. Each record holds a counted reference to
// its light's shared data until the list is cleared.
#include <cstdint>

#include "Runtime/GI/lights/SharedLightData.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3f.h"

class Light;

struct ActiveLight
{
    SharedLightData* light = nullptr;
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
    int32_t shadowedLightIndex = -1;
    uint8_t isInShadowRange = 0;
    uint8_t visible = 0;
    int32_t bakeMode = 0;
    uint32_t cullingMask = 0;
    uint8_t intersectsNear = 0;
    uint8_t intersectsFar = 0;
    AABB bounds;
    float screenRect[2][4] = {};
    uint8_t stereo = 0;
    uint8_t hasCookie = 0;
    int32_t renderMode = 0;
    int32_t type = kLightPoint;
    float boundingSphere[4] = {};
    float positionAndRange[4] = {};
    float luminance = 0.0f;
    uint8_t offscreen = 0;
    float fade = 1.0f;
};

struct ActiveLights
{
    ActiveLights() = default;
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;
    ~ActiveLights() { Clear(); }
    // Releases the records' references.
    void Clear();

    dynamic_array<ActiveLight> lights{kMemDefault};
    uint8_t hasMainLight = 0;
    int32_t numDirLights = 0;
    int32_t numSpotLights = 0;
    int32_t numPointLights = 0;
    int32_t numOffScreenSpotLights = 0;
    int32_t numOffScreenPointLights = 0;
    uint8_t hasDirectionalShadowLights = 0;
    uint8_t directionalBit3 = 0;
    uint8_t localBit3 = 0;
};

// What a camera hands to light culling.
struct LightCullingParameters
{
    const Plane* cullingPlanes = nullptr;
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f eyePosition;
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    // The view's world-to-clip matrix local lights' screen rectangles are
    // projected with; without it a visible light covers the whole view.
    Matrix4x4f viewProjection;
    bool hasViewProjection = false;
};

// A spot or point light's screen rectangle (x, y, width, height as
// fractions of the view, from its lower left): its volume (a point light's
// cube of half-size its range, a spot light's pyramid to its cone's square at
// its range) clipped just in front of the near plane and projected, kept
// within the view. False, and zeros, when nothing of it shows.
bool CalculateLightScreenRect(const LightCullingParameters& parameters, const SharedLightData& data, float rect[4]);

bool LightHasEffect(const SharedLightData& data);
bool IsLightActiveForCamera(const SharedLightData& data, uint32_t cullingMask);
// The index of the main directional light, or -1.
int32_t FindMainLightIndex(const Light* const* lights, int32_t count);
// The brightest directional light of the list; with onlyActive, among those
// that light any layer.
Light* FindBrightestDirectionalLight(bool onlyActive);
// Fills `out` (cleared first) from the global light list, then from the
// lights other modules own (a particle system's lights) through the hook.
void CullLights(const LightCullingParameters& parameters, ActiveLights& out);

// Lights that other modules own join each camera's culling here: the hook
// runs once per local light type (spot, then point) right after the scene's
// visible lights of that type and appends the ones it finds visible with
// AddVisibleLocalLight; the cleanup runs when lighting shuts down.
typedef void (*ExtraLightCullingHook)(const LightCullingParameters& parameters, int32_t type, ActiveLights& out);
void SetExtraLightCulling(ExtraLightCullingHook hook, void (*cleanup)());
void CleanupExtraLightCulling();
// Appends a visible spot or point light (taking a reference to its data) and
// counts it among the visible lights of its type; the record's derived values
// must be current (SharedLightData::Precompute).
void AddVisibleLocalLight(const LightCullingParameters& parameters, SharedLightData& data, ActiveLights& out);

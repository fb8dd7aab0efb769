#pragma once
// A camera's light culling: the global light list becomes the camera's active
// lights. Directional lights always reach the view (the brightest one first,
// as the main light); spot and point lights are kept when their bounding
// sphere meets the view, or, as offscreen lights with a fade, when it lies
// less than one radius further out. Each record holds a counted reference to
// its light's shared data until the list is cleared.
#include <cstdint>

#include "Runtime/GI/lights/SharedLightData.h"
#include "engine/camera/VisibleLightList.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3f.h"
#include "engine/shaders/materials/TextureBinding.h"

class Light;

// What a camera hands to light culling.
struct LightCullingParameters
{
    const Plane* cullingPlanes = nullptr;
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Lights of scenes whose culling mask shares no bit with this one stay out.
    uint64_t sceneCullingMask = ~uint64_t(0);
    Vector3f eyePosition;
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    // The view's world-to-clip matrix local lights' screen rectangles are
    // projected with; without it a visible light covers the whole view.
    Matrix4x4f viewProjection;
    bool hasViewProjection = false;
    // A stereo view projects each eye through its own matrix.
    bool stereo = false;
    Matrix4x4f stereoViewProjection[2];
    // Where shadows are kept: a sphere when enabled, else the planes (none:
    // everywhere).
    Vector3f shadowCullingSphereCenter;
    float shadowCullingSphereRadius = 0.0f;
    bool shadowCullingSphereEnabled = false;
    const Plane* shadowCullingPlanes = nullptr;
    int32_t shadowCullingPlaneCount = 0;
};

// Whether a box may hold visible shadows: inside the shadow-culling sphere
// (its centre within the radius, else the exact overlap) when there is one,
// else within the shadow-culling planes.
bool IsBoundsInShadowCullingVolume(const LightCullingParameters& parameters, const AABB& bounds);

// A spot or point light's screen rectangles (x, y, width, height as
// fractions of the view, from its lower left), one per eye (two when
// stereo): its volume (a point light's cube of half-size its range, a spot
// light's pyramid to its cone's square at its range) clipped just in front
// of the near plane and projected, kept within the view. Bit e of the mask
// is set for each eye it shows in; the others' rectangles are zeros.
void CalculateLightScreenRects(const LightCullingParameters& parameters, const SharedLightData& data, float rects[2][4],
                               int32_t& eyeMask);
// The first eye's rectangle; false, and zeros, when nothing of it shows.
bool CalculateLightScreenRect(const LightCullingParameters& parameters, const SharedLightData& data, float rect[4]);

bool LightHasEffect(const SharedLightData& data);
bool IsLightActiveForCamera(const SharedLightData& data, uint32_t cullingMask);
// The index of the main directional light, or -1.
int32_t FindMainLightIndex(const Light* const* lights, int32_t count);
// The brightest directional light of the list; with onlyActive, among those
// that light any layer.
Light* FindBrightestDirectionalLight(bool onlyActive);

// One camera's light culling between its steps. The local lights' arrays
// run in step (index i is the same light in each); the jobs fill the visible
// and offscreen lists.
struct LightCullingContext
{
    explicit LightCullingContext(MemoryLabel label = kMemTempJobAlloc);
    // The eye plane: view direction and -(view direction . eye position).
    Vector3f eyePlaneNormal{0.0f, 0.0f, 1.0f};
    float eyePlaneDistance = 0.0f;
    float farDistance = 0.0f;
    uint8_t shadowsPossible = 0;
    uint32_t cullingMask = 0;
    // The records the culling hooks add: spot records first
    // (numSpotLights of them), then point records (numPointLights).
    ActiveLights extraLights;
    dynamic_array<Light*> directional;
    dynamic_array<Light*> lights;
    dynamic_array<Vector4f> spheres; // centre, radius
    dynamic_array<uint8_t> shadowFlags;
    dynamic_array<float> rects; // 8 per light: both eyes' rectangles
    dynamic_array<int32_t> eyeMasks;
    dynamic_array<float> fades;
    dynamic_array<int32_t> visible;
    dynamic_array<int32_t> offscreen;
};

// The steps, in the order a camera runs them.
// 1. The light list in order: directional lights to `directional`, spot and
// point lights with their bounding spheres (a spot's radius its range over
// the cosine of half its angle) and shadow flags (shadows of a non-zero type
// at full strength) to the context; lights of other scenes and inactive
// ones left out. Any other type reports "Unsupported light type".
void GatherLightsForCulling(const LightCullingParameters& parameters, LightCullingContext& context);
// 2. The directional records: the main light first, then the others.
void AddDirectionalActiveLights(Light* const* directional, int32_t count, ActiveLights& out);
// 3. The context's eye plane, far distance, shadows-possible and mask.
void SetupLightCullingParameters(const LightCullingParameters& parameters, LightCullingContext& context);
// 4. The light-culling hooks (GetGlobalCallbacks().lightCulling), spot then
// point: each appends the records of that type it finds visible to the
// context's extra records (AddVisibleLocalLight) and counts them.
typedef void (*LightCullingHook)(const LightCullingContext& context, const LightCullingParameters& parameters,
                                 ActiveLights& extra, int32_t& count, int32_t type);
typedef void (*LightCullingHookWithData)(void* userData, const LightCullingContext& context,
                                         const LightCullingParameters& parameters, ActiveLights& extra, int32_t& count,
                                         int32_t type);
void InvokeLightCullingHooks(LightCullingContext& context, const LightCullingParameters& parameters);
// 5. The spot and point lights against the culling planes, in up to 16
// jobs of consecutive lights: inside (with their screen rectangles and eye
// masks) to the visible list, within one more radius (with a fade from 1 at
// the planes to 0 there) to the offscreen list; the completion joins the
// jobs' parts in job order. Nothing is scheduled without local lights.
void ScheduleLightCullingJobs(JobTicket& ticket, const LightCullingParameters& parameters,
                              LightCullingContext& context);
// 6. After the jobs: the local records (visible spots, the hooks' spots,
// visible points, the hooks' points, offscreen spots, offscreen points); a
// visible light that shows in no eye goes offscreen at full strength.
void AddLocalActiveLights(const LightCullingParameters& parameters, LightCullingContext& context, ActiveLights& out);

// Fills `out` (cleared first) through the steps above, waiting for the jobs;
// `tested`, when given, receives the bounding sphere of every spot and point
// light the jobs tested, in gathering order.
void CullLights(const LightCullingParameters& parameters, ActiveLights& out, dynamic_array<Vector4f>* tested = nullptr);
class CameraCullingResults;
// The same without waiting: the gathering, the directional records and the
// hooks run here; the culling jobs go under `cullingTicket`, and a completion
// job after them (under `completionTicket`) adds the local records, fills
// `tested` and, with `results`, finishes the camera's light culling
// (FinishLightCulling). The lights must stay until the completion ran.
void ScheduleCullLights(const LightCullingParameters& parameters, ActiveLights& out, dynamic_array<Vector4f>* tested,
                        JobTicket& cullingTicket, JobTicket& completionTicket, CameraCullingResults* results = nullptr,
                        bool shadowsAllowed = false);

// Registers a culling hook into the global list, and a clean-up that runs
// when lighting shuts down (before the lights go: a module's records may be
// copies of them).
void RegisterLightCullingHook(LightCullingHook hook, void (*cleanup)() = nullptr);
void RegisterLightCullingHook(LightCullingHookWithData hook, void* userData, void (*cleanup)() = nullptr);
void UnregisterLightCullingHook(LightCullingHook hook);
void UnregisterLightCullingHook(LightCullingHookWithData hook, void* userData);
void CleanupExtraLightCulling();
// Appends a visible spot or point light to a hook's records (taking a
// reference to its data) and counts it; the record's derived values must be
// current (SharedLightData::Precompute).
void AddVisibleLocalLight(const LightCullingParameters& parameters, SharedLightData& data, ActiveLights& extra,
                          int32_t& count);

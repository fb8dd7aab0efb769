#pragma once
// A shadow-casting light's casters among the camera's scene lists: every
// renderer that casts shadows, sits on a layer the light lights and lies
// inside the light's caster planes (and, for a spot light, inside its cone's
// frustum; for a point light, inside its range). The culling runs as jobs:
// each non-empty list is split into ranges of at least 4096 renderers, culled
// side by side, and a completion job per list unites the ranges' bounds and
// packs their survivors into one list in node order. The main-thread form
// gives the same lists and bounds and serves where no jobs should run.
#include <cstdint>

#include "Runtime/GI/shadows/ShadowCasterPlanes.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"

// Renderers per range job, at least.
constexpr int kShadowCasterCullingGranularity = 4096;

struct ShadowCasterCullInput
{
    // The camera's scene lists (nodes and their bounds), one per renderer kind.
    SceneNodeList lists[kVisibleListCount] = {};
    ShadowCasterPlanes planes;
    // 0 spot, 1 directional, 2 point.
    int32_t lightType = 1;
    uint32_t lightCullingMask = 0xFFFFFFFFu;
    // Spot lights: the planes of the cone's frustum.
    Plane spotPlanes[6];
    // Point lights: the range sphere.
    Vector3f lightPosition;
    float lightRange = 0.0f;
    // A light whose contribution is baked casts no real-time shadows of
    // lightmapped renderers.
    bool lightIsBaked = false;
    // Per-layer shadow cull distances (0: none): spheres around the camera
    // position, or along the camera's forward axis out to the distance plus
    // the offset.
    float shadowCullDistances[32] = {};
    bool shadowCullSpherical = false;
    Vector3f cameraPosition;
    Vector3f cameraForward{0.0f, 0.0f, 1.0f};
    float shadowCullOffset = 0.0f;
    // A spot light's frustum also meets each renderer's own box in its
    // space (the renderers' transform data is read).
    bool testLocalBounds = false;
};

// Whether the box passes the layer's shadow cull distance.
bool PassesShadowCullDistance(const ShadowCasterCullInput& input, uint32_t layer, const AABB& bounds);
// Whether a renderer's local box lies inside the planes, each taken into
// the renderer's space through its world matrix.
bool LocalBoxInsidePlanes(const AABB& localBox, const Matrix4x4f& localToWorld, const Plane* planes, int count);

struct ShadowCasterCullOutput
{
    // Indices into the input's lists, in node order.
    VisibleIndexList casters[kVisibleListCount];
    // The union of the casters' bounds (empty when there are none).
    MinMaxBounds bounds;
    int32_t CasterCount() const;
    void Free();
};

// Whether node i of the list casts the light's shadows.
bool IsShadowCaster(const ShadowCasterCullInput& input, const SceneNodeList& list, uint32_t i);

// Culls on the calling thread; the output's lists are (re)allocated.
void CullShadowCastersOnMainThread(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output);

// Schedules the range and completion jobs of every non-empty list into the
// ticket; the jobs keep a copy of the input, the output must stay put until
// the ticket has been waited for. The output's lists are (re)allocated here,
// its bounds emptied.
void ScheduleShadowCasterCulling(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output, JobTicket& ticket);
// The same jobs into a camera's shadowed-light record: its five caster lists
// ((re)allocated here), its caster bounds (emptied here) and count, under its
// caster culling ticket. The record must stay put until that ticket was
// waited for.
void ScheduleShadowCasterCulling(const ShadowCasterCullInput& input, ShadowedLight& light);

class BaseRenderer;

// A renderer type's preparation of its renderers that cast a light's shadows,
// before their render nodes are made: the type's renderers among the light's
// casters (in the lists' order), the camera's culling parameters and the
// light's world-to-local matrix.
using ShadowCasterPrepareCallback = void (*)(BaseRenderer* const* renderers, int32_t count,
                                             const SceneCullingParameters& parameters,
                                             const Matrix4x4f& lightWorldToLocal);
// One callback per renderer type (0 to 11); null takes it away. A type out
// of that range is refused (false).
bool RegisterShadowCasterPrepareCallback(uint32_t rendererType, ShadowCasterPrepareCallback callback);
ShadowCasterPrepareCallback GetShadowCasterPrepareCallback(uint32_t rendererType);

// Groups the light's casters of the camera's five lists by renderer type and
// calls each type's callback with its group; types without a callback are
// not gathered.
void PrepareShadowCasterRenderers(const SceneNodeList (&lists)[kVisibleListCount],
                                  const VisibleIndexList (&casters)[kVisibleListCount],
                                  const SceneCullingParameters& parameters, const Matrix4x4f& lightWorldToLocal);

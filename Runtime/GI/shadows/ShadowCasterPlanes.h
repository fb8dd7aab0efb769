#pragma once
// The planes that bound a light's shadow casters for one camera: the camera
// planes that face the light, and planes through the silhouette edges of the
// camera volume as seen from the light, so that casters outside the view
// whose shadows can still fall into it are kept. Never more than ten.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3f.h"

constexpr int32_t kMaxShadowCasterPlanes = 10;

struct ShadowCasterPlanes
{
    Plane planes[kMaxShadowCasterPlanes];
    int32_t count = 0;
};

struct ShadowCasterPlaneInput
{
    bool orthographic = false;
    // Left, right, bottom, top, near, far; normals inwards.
    const Plane* cameraPlanes = nullptr;
    Matrix4x4f clipToWorld;
    Vector3f cameraPosition;
    // Directional lights give their direction (where the light travels), others their position.
    bool directional = true;
    Vector3f lightVector;
    // Camera planes to leave out (nonzero: out), in the same order.
    uint8_t excluded[6] = {};
    // How far the edge end points lie along the way from the camera (perspective only).
    float nearFraction = 1.0f;
    float farFraction = 1.0f;
};

void CalculateShadowCasterCullingPlanes(const ShadowCasterPlaneInput& input, ShadowCasterPlanes& out);

// The caster planes of each of `cascadeCount` cascades of a perspective view:
// `base` with its near and far planes moved to distances[c] and
// distances[c + 1] from the camera (the view's near plane lies at
// `nearDistance`, its far plane at `farDistance`), its side planes left out,
// and so the near plane of the first cascade and the far plane of the last,
// which are the view's own. When `farDistances` is given, cascade c's far
// plane lies at farDistances[c] instead (a stable-fit cascade reaches as far
// as its sphere does).
void CalculateCascadeCasterPlanes(const ShadowCasterPlaneInput& base, float nearDistance, float farDistance,
                                  const float* distances, int32_t cascadeCount, ShadowCasterPlanes* out,
                                  const float* farDistances = nullptr);

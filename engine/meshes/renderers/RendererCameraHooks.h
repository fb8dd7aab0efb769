#pragma once
// What renderers learn of the camera that is being rendered. The camera
// module sits above the renderers, so it fills these in when it starts.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class BaseRenderer;
class CallbackArray;

// The camera parameter block handed to the per-renderer-type camera lists.
struct RendererCameraParameters
{
    Vector3f position;
    Vector3f forward;
    Matrix4x4f worldToClip;
    float nearPlane;
    float farPlane;
    float fieldOfView;
    float orthographicSize;
    uint8_t orthographic;
    int32_t cameraInstanceID;
    Vector3f velocity; // world units per second
};

struct RendererCameraHooks
{
    // Fills the block and the view matrix from the camera manager's current
    // camera; false (block untouched) when there is none.
    bool (*fillCurrentCamera)(RendererCameraParameters& parameters, Matrix4x4f& view) = nullptr;
};
RendererCameraHooks& GetRendererCameraHooks();

// Entries of a per-renderer-type list take (renderers, count, camera block, view matrix).
typedef void (*RendererTypeCameraCallback)(BaseRenderer* const* renderers, int count,
                                           const RendererCameraParameters* parameters, const Matrix4x4f* view);
void InvokeRendererTypeCallbacks(const CallbackArray& list, BaseRenderer* const* renderers, int count,
                                 const RendererCameraParameters& parameters, const Matrix4x4f& view);

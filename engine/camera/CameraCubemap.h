#pragma once
// Rendering a camera's surroundings into the six faces of a cube map
// (Camera::RenderToCubemap is declared with the camera) and the face tables
// that capture and cube filtering share.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

// Per face 0..5 (+X, -X, +Y, -Y, +Z, -Z) the three rows of the face's view
// rotation; the capture looks along minus the third row.
extern const Vector3f kCubeFaceBasis[6][3];

// The world-to-camera matrix of face `face` seen from `position`: the
// face's rotation rows times the translation by -position.
Matrix4x4f CubeFaceWorldToCamera(int32_t face, const Vector3f& position);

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

class GfxDevice;
class Material;
class RenderTexture;

// Per face the four directions at the corners of a full-target quad, used as
// its 3D texture coordinates (c0..c3).
extern const Vector3f kCubeFaceCorners[6][4];

// Binds mip `mip` of face `face` of the target and draws one quad over it
// with the material's first pass applied, its texture coordinates the
// face's corner directions.
void DrawCubeFaceQuad(GfxDevice& device, Material& material, RenderTexture* target, int32_t mip, int32_t face,
                      float depth);
// Blends cube A into cube B by t (clamped to 0..1) into every mip level of
// the target; false without the blend shader.
bool CubeBlend(RenderTexture* a, RenderTexture* b, RenderTexture* target, float t);
// Builds blurred mip levels of `a` (its mip 0 the source) by blurring each
// level from the one above, turn about between `a` and `b`; the final pass
// then resamples the chain into the levels a rough surface reads. -1 when a
// texture or a shader is missing; 1 when the result stands complete in `a`.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool copyDone, uint32_t faceMask, int32_t firstBlurMip,
                        int32_t lastMip, bool finalPass);
// The level the final pass reads mip `mip` of a cube `width` wide from.
float ConvolutionSourceLevel(int32_t width, int32_t mip);
// Drops the filtering materials (the device goes).
void ForgetCubeFilterMaterials();

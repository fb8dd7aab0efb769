#pragma once
// Outline meshes for sprites: the mesh follows the solid pixels of the
// texture (or outlines the caller gives) instead of the full rectangle, so
// transparent areas cost no fill; and reading a texture's pixels as RGBA32.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/Mesh.h"
#include "engine/textures/Texture2D.h"

typedef dynamic_array<dynamic_array<Vector2f>> SpriteOutlinePaths;

// The rectangle rounded outwards to whole texels and clamped to the texture;
// true when it is refused (starts below 0, or ends more than one texel past
// the texture before clamping).
bool ComputePixelRect(int32_t textureWidth, int32_t textureHeight, const Rectf& rect, int32_t& x0, int32_t& y0,
                      int32_t& x1, int32_t& y1);

// Mip `mip` as RGBA32 in the texture's row order; false without a CPU copy,
// for a degenerate image, a too small buffer or an unreadable format.
bool GetPixels32(Texture2D& texture, int32_t mip, ColorRGBA32* dest, int64_t capacity);

// The extrusion and detail values handed to the tracer.
int32_t ClampOutlineExtrude(uint32_t extrude);
float OutlineTracerDetail(float detail);

// Traces the solid pixels (alpha above the tolerance) of a W x H image into
// closed outlines, pushed outwards by `extrude` texels and kept inside the
// image. Paths are in pixel coordinates of the image.
void TraceAlphaOutlines(const ColorRGBA32* pixels, int32_t width, int32_t height, uint8_t alphaTolerance,
                        bool holeDetection, int32_t extrude, bool simplify, float detail, SpriteOutlinePaths& out);

// Writes positions, indices, one sub-mesh and the uvTransform of the outline
// mesh. Nothing changes when the texture does not resolve or the pixel
// rectangle is refused.
void GenerateSpriteOutlineMesh(Texture2D* texture, const Rectf& rect, const Vector2f& offset, uint8_t alphaTolerance,
                               bool holeDetection, uint32_t extrude, bool simplify, bool isPolygon, float pixelsPerUnit,
                               float detail, SpriteOutlinePaths* outlinePaths, SharedMeshData* mesh, Rectf* coveredRect,
                               Vector4f* uvTransform);

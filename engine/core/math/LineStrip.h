#pragma once
// A polyline prepared for drawing as a strip of a given width that faces the
// viewer: the points moved into the drawing space, the length of each
// segment, a unit side direction in the drawing plane per point and, per
// inner point, the corner (miter) offset that joins its two segments. The
// two writers emit one strip vertex each, short or with a lighting frame.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

// The caller provides arrays of `count` entries each; the builder fills them.
struct LineStrip
{
    Vector4f* positions = nullptr;
    float* segmentLengths = nullptr; // from each point to the one before (0 for the first)
    float* relativeWidths = nullptr; // the segment's length in the drawing plane over twice the width
    Vector2f* normals = nullptr;
    Vector2f* cornerOffsets = nullptr; // entry i belongs to inner point i + 1; count - 2 of them
    uint64_t count = 0;                // a closed strip counts three wrap entries too
    int32_t alignment = 0;             // 1: faces the space's z axis; otherwise the viewer
    bool closed = false;
};

// `points` holds packed x, y, z triples: count of them for an open strip,
// count - 3 for a closed one. The total length comes back in four lanes.
void BuildLineStrip(LineStrip& strip, float totalLength[4], const Matrix4x4f& transform, const float* points,
                    float width);

// 24 bytes: position (transform x p), colour, u, v.
struct TrailVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(TrailVertex) == 24, "the short strip vertex is 24 bytes");

// 52 bytes: position, normal (the transform's third column), colour, u, v and
// a tangent (first column x side.y + second column x side.x, w = 1).
struct LitTrailVertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(LitTrailVertex) == 52, "the lit strip vertex is 52 bytes");

// Each writes one vertex at the cursor and returns the cursor past it.
uint8_t* WriteTrailVertex(uint8_t* cursor, const Matrix4x4f& transform, const Vector3f& position, uint32_t color,
                          float u, float v);
uint8_t* WriteLitTrailVertex(uint8_t* cursor, const Matrix4x4f& transform, const Vector3f& position, uint32_t color,
                             float u, const Vector2f& side, float v);

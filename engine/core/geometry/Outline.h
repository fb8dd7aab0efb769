#pragma once
// Outlines traced from images: closed paths of points, outer outlines counter-
// clockwise and holes clockwise (y up), and their tessellation into triangles.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"

struct OutlinePath
{
    dynamic_array<Vector2f> points{kMemGeometry};
    // Derived from the points and the image size: each point divided by the image
    // size (a texture coordinate when the points are in pixels, i.e. traced at scale 1).
    dynamic_array<Vector2f> uvs{kMemGeometry};
    Rectf bounds;
    int imageWidth = 0;
    int imageHeight = 0;

    // Stores the image size and recomputes the derived data and bounds.
    void SetImageSize(int width, int height);
    void Recalculate();
};

typedef dynamic_array<OutlinePath> OutlineSet;

// False when the set holds no point; else the union of the paths' bounds
// (min x, min y, width, height).
bool GetOutlineBounds(const OutlineSet& outlines, Rectf& bounds);

struct OutlineBuilder
{
    OutlineSet outlines{kMemGeometry};
};

enum OutlineSimplifyMode
{
    kOutlineSimplifyDefault = 0,
    kOutlineSimplifyKeepFive = 1, // never fewer than 5 points per outline
};

// Traces the outlines of an RGBA8 image (rows bottom to top):
//   - a pixel is solid when its alpha is above alphaTolerance;
//   - the solid mask grows by `extrude` pixels;
//   - outer outlines and holes are traced along pixel edges (diagonal neighbours
//     are separate shapes); holes are dropped unless holeDetection is set, and with
//     a negative detail also holes smaller than a quarter of the image;
//   - a negative detail becomes an automatic value in 0..1 from the traced area
//     and point counts;
//   - each outline of more than 4 points is simplified to
//     (1 - min(detail, 1)) x its point count points (at least 3, or 5 in
//     kOutlineSimplifyKeepFive), removing the points that carry least area first;
//   - points are rounded to whole pixels, then multiplied by scale.
// False (builder emptied) when the image arguments are unusable.
bool TraceAlphaOutlines(OutlineBuilder& builder, const ColorRGBA32* pixels, int width, int height,
                        uint8_t alphaTolerance, bool holeDetection, int extrude, int simplifyMode, float detail,
                        float scale);

// Tessellates every path (non-zero winding) into a vertex list without duplicates
// (two vertices within 1e-5 on both axes are one) and 16-bit indices, three per
// triangle; with roundToPixels the vertices are rounded to whole units first.
// Both outputs are cleared first. False (outputs empty) when the tessellator
// fails or more than 65536 distinct vertices would be needed.
bool TriangulateOutlines(const OutlineSet& outlines, dynamic_array<Vector2f>& vertices,
                         dynamic_array<uint16_t>& indices, bool roundToPixels);

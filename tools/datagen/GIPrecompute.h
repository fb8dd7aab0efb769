#pragma once
// The real-time GI precompute: from a system's surfaces (world-space
// triangles with lightmap coordinates, each placed in a rectangle of the
// system's output) and the scene's occluding triangles, the cores the GI
// kit's readers take.
//
// The model, simple enough to work values out by hand:
// - Every output texel whose centre falls inside a surface triangle (in its
//   lightmap coordinates, 0 to 1 over the surface's rectangle) gets one input
//   point there: the triangle's position and normal at that place, the
//   texel's share A of the surface's area (triangle area over its coordinate
//   area, times one texel's coordinate area), its own texel as albedo and
//   output texel.
// - Output texel t (point x_t, normal n_t) gathers every point q of the
//   other surfaces with weight A_q max(0, n_t . d) max(0, -n_q . d) / (pi r^2),
//   d the unit direction from x_t to x_q and r their distance, when the
//   segment between the two points (each lifted 1e-3 along its normal)
//   crosses no occluding triangle.
// - A probe at P gathers every point q with the solid angle it covers,
//   A_q max(0, -n_q . d) / r^2 (d from P to x_q), under the same test; and
//   each of the six axis directions takes the environment weight 4 pi / 6
//   when a ray from P along it meets no occluder, 0 otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gikit/GIKit.h"
#include "platform/gikit/GIKitFiles.h"

struct GIVector3
{
    float x = 0, y = 0, z = 0;
};

struct GIPrecomputeSurface
{
    // Triangle lists: three indices each, corners winding clockwise seen
    // from the side the normals face.
    std::vector<GIVector3> positions;
    std::vector<GIVector3> normals;
    std::vector<float> uv; // two per vertex
    std::vector<uint32_t> indices;
    // The surface's rectangle in the system's output texels.
    int32_t rectX = 0, rectY = 0, rectWidth = 1, rectHeight = 1;
    // The material instance the surface's points take albedo from.
    Geo::GeoGuid material;
};

struct GIPrecomputeTriangle
{
    GIVector3 a, b, c;
};

struct GIPrecomputeSystem
{
    Geo::GeoGuid guid;
    int32_t outputWidth = 1, outputHeight = 1;
    std::vector<GIPrecomputeSurface> surfaces;
};

struct GIPrecomputeResult
{
    Enlighten::InputWorkspace input;
    Enlighten::RadSystemCore core;
    Enlighten::ClusterAlbedoWorkspaceMaterialData materials;
    Enlighten::PrecomputedVisibilityData visibility;
    // Per output texel: (nx, ny, nz) x 127.5 + 127.5 of its point and 255,
    // or (128, 128, 128, 0) without a point.
    Geo::GeoRGBXTexture rgbx;
    // Per output texel the chart (its surface's number + 1, 0 for none).
    std::vector<float> charts;
    // The area each input point stands for, in the order of the points.
    std::vector<float> pointAreas;
};

// The system's cores; false with the reason for a surface that does not fit
// the output or has a damaged triangle list.
bool PrecomputeGISystem(const GIPrecomputeSystem& system, const std::vector<GIPrecomputeTriangle>& occluders,
                        GIPrecomputeResult& out, std::string& error);

// A probe set over a system's points (its `guid` and `system` set by the
// caller). Positions are in world space.
void PrecomputeGIProbeSet(const Enlighten::InputWorkspace& input, const std::vector<float>& pointAreas,
                          const std::vector<GIVector3>& probes, const std::vector<GIPrecomputeTriangle>& occluders,
                          Enlighten::RadProbeSetCore& out);

// Whether the segment from p to q crosses one of the triangles.
bool SegmentBlocked(const GIVector3& p, const GIVector3& q, const std::vector<GIPrecomputeTriangle>& occluders);

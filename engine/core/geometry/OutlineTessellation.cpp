/*
 * Converts outline paths into an indexed triangle list. The tessellator returns loose triangle
 * corners as x, y pairs; these are optionally rounded, welded by position and then numbered in
 * order of first use. Rounding has to come before welding, so that corners landing on the same
 * whole unit merge.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/geometry/Outline.h"
#include "engine/core/log/LogReport.h"
#include "platform/tess/Tess.h"

namespace
{
constexpr float kWeldDistance = 1e-5f;
// 16-bit indices reach 0 to 65535, which is 65536 distinct vertices.
constexpr size_t kMaxVertices = 65536;
} // namespace

bool TriangulateOutlines(const OutlineSet& outlines, dynamic_array<Vector2f>& vertices,
                         dynamic_array<uint16_t>& indices, bool roundToPixels)
{
    vertices.clear();
    indices.clear();

    dynamic_array<tess::Contour> contours(kMemTempAlloc);
    contours.reserve(outlines.size());
    // Each contour points straight into the path's own storage, so the outlines must stay
    // unchanged until the tessellator returns. The cast relies on Vector2f being two packed
    // floats. Paths with fewer than three points enclose nothing and are left out.
    for (const OutlinePath& path : outlines)
        if (path.points.size() >= 3)
            contours.push_back({reinterpret_cast<const float*>(path.points.data()), path.points.size()});
    // Nothing to fill counts as success, with both outputs empty.
    if (contours.empty())
        return true;

    // The tessellator lives below the engine and collects into its own vector.
    std::vector<float> triangles;
    if (!tess::TriangulateNonZero(contours.data(), contours.size(), triangles))
    {
        ErrorString("Failed to triangulate the outlines.");
        return false;
    }

    const size_t corners = triangles.size() / 2;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    points.resize_uninitialized(corners);
    for (size_t i = 0; i < corners; ++i)
    {
        Vector2f p(triangles[2 * i], triangles[2 * i + 1]);
        if (roundToPixels)
            p = {std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)};
        points[i] = p;
    }

    // Weld: sort by x, and give each corner the id of an earlier corner (in x
    // order) lying within the weld distance on both axes.
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(corners);
    for (size_t i = 0; i < corners; ++i)
        order[i] = uint32_t(i);
    // Ties on x fall back to the corner index, which makes the order total and the result
    // repeatable.
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              { return points[a].x < points[b].x || (points[a].x == points[b].x && a < b); });
    dynamic_array<uint32_t> representative(kMemTempAlloc);
    representative.resize_uninitialized(corners);
    for (size_t k = 0; k < corners; ++k)
    {
        const uint32_t i = order[k];
        representative[i] = i;
        // Walks back through corners with smaller or equal x and stops once the gap in x is too
        // wide, since all earlier ones are at least as far away.
        for (size_t j = k; j-- > 0;)
        {
            const uint32_t other = order[j];
            if (points[i].x - points[other].x > kWeldDistance)
                break;
            if (std::fabs(points[i].y - points[other].y) <= kWeldDistance)
            {
                // Taking over the other's representative joins chains: at equal y, x values of 0,
                // 0.000008 and 0.000016 all end up with the first.
                representative[i] = representative[other];
                break;
            }
        }
    }

    // Vertices in order of first use, so the output is deterministic.
    dynamic_array<int32_t> slot(corners, -1, kMemTempAlloc);
    indices.reserve(corners);
    for (size_t t = 0; t + 2 < corners; t += 3)
    {
        uint16_t tri[3];
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t r = representative[t + c];
            if (slot[r] < 0)
            {
                // Tested only when a new vertex is needed, so a full list can still serve further
                // triangles that reuse its vertices.
                if (vertices.size() >= kMaxVertices)
                {
                    ErrorString("Failed to triangulate the outlines: more than 65536 vertices.");
                    vertices.clear();
                    indices.clear();
                    return false;
                }
                slot[r] = int32_t(vertices.size());
                vertices.push_back(points[r]);
            }
            tri[c] = uint16_t(slot[r]);
        }
        // Rounding or welding can collapse a sliver triangle to a line.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
            continue;
        indices.push_back(tri[0]);
        indices.push_back(tri[1]);
        indices.push_back(tri[2]);
    }
    return true;
}

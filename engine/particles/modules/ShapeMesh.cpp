/*
 * Picks random points on a mesh's vertices, edges or surface, four at a time.
 * ShapeMeshTable::Build turns the sub-meshes into triangles sorted largest first, with their areas
 * and, on request, a lookup of running sums. ChooseByArea maps a number in 0..1 to a triangle, and
 * Blend mixes that triangle's corners into a position, normal and colour. The table holds indices
 * rather than vertices, so the samplers need the vertex data it was built from, and a Build that
 * returned true.
 */
#include "engine/particles/modules/ShapeMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/Color.h"
#include "engine/meshes/TriangleStrips.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"

namespace
{
Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t index)
{
    // A mesh without normals arrives here with a null base; the zero normal then makes
    // normalOffset move nothing, unless a skin supplies one.
    if (!base)
        return {0, 0, 0};
    float f[3];
    std::memcpy(f, base + size_t(index) * stride, 12);
    return {f[0], f[1], f[2]};
}

uint32_t ReadColor(const ShapeMeshVertices& v, uint32_t index)
{
    const uint8_t* at = v.colors + size_t(index) * v.colorStride;
    if (v.floatColors)
    {
        ColorRGBAf c;
        std::memcpy(&c, at, 16);
        return c.ToBytes().AsUInt32();
    }
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// x * b / 255 with exact rounding, per 8-bit channel, for a byte weight b.
uint32_t ScaleColor(uint32_t c, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // 200 at weight 127 gives 25528 with the rounding half added, then (25528 + 99) >> 8 =
        // 100, the nearest whole number to 99.6.
        const uint32_t p = ((c >> shift) & 0xFFu) * b + 128u;
        out |= (((p + (p >> 8)) >> 8) & 0xFFu) << shift;
    }
    return out;
}

uint32_t AddSaturated(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min(((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu), 255u) << shift;
    return out;
}

float Clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

uint32_t Corner(const ShapeMeshTriangle& t, int k)
{
    return k == 0 ? t.i0 : (k == 1 ? t.i1 : t.i2);
}

// The weighted point of a triangle's three corners.
void Blend(const ShapeMeshTable& table, const ShapeMeshVertices& v, const ShapeMeshTriangle& t, const float w[3],
           float normalOffset, ShapeMeshPoints& out, int lane)
{
    Vector3f p(0, 0, 0), n(0, 0, 0);
    uint32_t color = 0;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t index = Corner(t, k);
        Vector3f cp = ReadVector(v.positions, v.positionStride, index);
        Vector3f cn = ReadVector(v.normals, v.normalStride, index);
        if (v.skin)
            v.skin->PoseVertex(index, cp, cn);
        p = p + cp * w[k];
        n = n + cn * w[k];
        if (v.colorStride)
            color = AddSaturated(color, ScaleColor(ReadColor(v, index), uint32_t(w[k] * 255.0f)));
    }
    // The blended normal is not renormalised: where unit corner normals differ it is shorter than
    // one, and the offset shrinks with it.
    out.normal[lane] = n;
    out.position[lane] = p + n * normalOffset;
    out.color[lane] = v.colorStride ? color : table.SubMeshColors()[t.colorSlot];
}
} // namespace

ShapeMeshTable::ShapeMeshTable() : m_Triangles(kMemParticles), m_Lookup(kMemParticles), m_SubMeshColors(kMemParticles)
{
}

void ShapeMeshTable::Clear()
{
    m_Triangles.clear();
    m_Lookup.clear();
    m_SubMeshColors.clear();
    m_TotalArea = 0.0f;
}

bool ShapeMeshTable::Build(const ShapeMeshVertices& v, const ShapeMeshSubMesh* subMeshes, size_t count,
                           bool buildLookup)
{
    Clear();
    if (!v.positions || count == 0)
        return false;
    // The first pass checks every sub-mesh and counts triangles before one is stored. Topology 0
    // is a list, where 7 indices count as 2 triangles, and 1 is a strip.
    size_t total = 0;
    for (size_t s = 0; s < count; ++s)
    {
        const ShapeMeshSubMesh& sm = subMeshes[s];
        if (!sm.indices || (sm.topology != 0 && sm.topology != 1))
            return false;
        total += sm.topology == 0 ? sm.indexCount / 3 : CountTrianglesInStrip(sm.indices, sm.indexCount);
    }
    // Slots are 16-bit, like the corner indices.
    if (count > 0xFFFFu)
        return false;
    m_Triangles.reserve(total);
    dynamic_array<uint16_t> list(kMemTempAlloc);
    for (size_t s = 0; s < count; ++s)
    {
        const ShapeMeshSubMesh& sm = subMeshes[s];
        const uint16_t* indices = sm.indices;
        uint32_t n = sm.indexCount / 3;
        if (sm.topology == 1)
        {
            n = CountTrianglesInStrip(sm.indices, sm.indexCount);
            list.resize_uninitialized(size_t(n) * 3);
            ConvertStripToTriangleList(sm.indices, sm.indexCount, list.data());
            indices = list.data();
        }
        for (uint32_t t = 0; t < n; ++t)
        {
            const uint16_t a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
            // Stored indices are outside input: one past the vertices drops the mesh.
            if (a >= v.vertexCount || b >= v.vertexCount || c >= v.vertexCount)
            {
                Clear();
                return false;
            }
            const Vector3f A = ReadVector(v.positions, v.positionStride, a);
            const Vector3f B = ReadVector(v.positions, v.positionStride, b);
            const Vector3f C = ReadVector(v.positions, v.positionStride, c);
            const float area = 0.5f * Magnitude(Cross(B - A, C - A));
            // A NaN area would break the ordering the sort relies on, and any non-finite one would
            // spoil the total, so it counts as zero. The triangle itself stays in the table.
            m_Triangles.push_back({std::isfinite(area) ? area : 0.0f, a, b, c, uint16_t(s)});
            m_TotalArea += m_Triangles.back().area;
        }
    }
    m_SubMeshColors.resize_initialized(count, 0xFFFFFFFFu);
    // Equal areas keep their mesh order, so the table is the same on every run.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const ShapeMeshTriangle& x, const ShapeMeshTriangle& y) { return x.area > y.area; });
    if (buildLookup && !m_Triangles.empty())
    {
        const size_t T = m_Triangles.size();
        const size_t N = std::min<size_t>(T, 50);
        const float step = m_TotalArea / float(N);
        size_t i = 0;
        float g = 0.0f;
        m_Lookup.resize_uninitialized(N);
        for (size_t f = 0; f < N; ++f)
        {
            // Entry f records the triangle in which f steps of area fall, and the area before it.
            // Areas 4, 3, 2, 1 give a step of 2.5 and the entries {0, 0}, {0, 0}, {4, 1}, {7, 2}.
            const float target = step * float(f);
            while (i < T && g + m_Triangles[i].area <= target)
                g += m_Triangles[i++].area;
            m_Lookup[f] = {g, int32_t(std::min(i, T - 1))};
        }
    }
    return !m_Triangles.empty();
}

int32_t ShapeMeshTable::ChooseByArea(float u) const
{
    const int32_t T = int32_t(m_Triangles.size());
    if (T == 0)
        return 0;
    const float v = m_TotalArea * u;
    int32_t i = 0;
    float s = 0.0f;
    const int32_t N = int32_t(m_Lookup.size());
    if (N > 0)
    {
        // The nearest entry is only a starting guess, capped because u near 1 rounds up to N. With
        // areas 4, 3, 2, 1, u = 0.6 rounds 2.4 to entry 2, starts at triangle 1 with 4 before it,
        // and stops there because 7 >= 6.
        const int32_t k = std::min(int32_t(std::nearbyint(u * float(N))), N - 1);
        i = std::clamp(m_Lookup[size_t(std::max(k, 0))].triangle, 0, T - 1);
        s = m_Lookup[size_t(std::max(k, 0))].areaBefore;
    }
    if (s <= v)
    {
        for (int32_t j = i; j < T; ++j)
        {
            s += m_Triangles[size_t(j)].area;
            if (s >= v)
                return j;
        }
        // The total was summed in mesh order and s in sorted order, so rounding can leave s just
        // below v; the largest triangle is then used.
        return 0;
    }
    // Rounding to the nearest entry can overshoot: with the same areas u = 0.39 also starts at
    // triangle 1, but 4 is past 3.9, so the walk steps back to triangle 0.
    for (int32_t j = i; j > 0;)
    {
        s -= m_Triangles[size_t(j - 1)].area;
        --j;
        if (s < v)
            return j;
    }
    return 0;
}

void SampleMeshVertex(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                      XorShiftRandom4& random, ShapeMeshPoints& out)
{
    uint32_t tri[4], corner[4];
    random.Next(tri);
    random.Next(corner);
    const uint32_t T = uint32_t(table.Triangles().size());
    for (int lane = 0; lane < 4; ++lane)
    {
        // The modulo ignores area, so small triangles come up as often as large ones, and a vertex
        // shared by several triangles comes up more often.
        const ShapeMeshTriangle& t = table.Triangles()[tri[lane] % T];
        float w[3] = {0, 0, 0};
        w[corner[lane] % 3] = 1.0f;
        Blend(table, v, t, w, normalOffset, out, lane);
    }
}

void SampleMeshEdge(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                    XorShiftRandom4& random, ShapeMeshPoints& out)
{
    float u[4], u2[4];
    random.NextFloat(u);
    random.NextFloat(u2);
    for (int lane = 0; lane < 4; ++lane)
    {
        const ShapeMeshTriangle& t = table.Triangles()[size_t(table.ChooseByArea(u[lane]))];
        // A place on the perimeter in [0, 3]: a third of the points on each edge.
        const float s = 3.0f * (1.0f - u2[lane]);
        // s walks from i0 to i1 to i2 and back to i0. At s = 1.5 the weights are 0, 0.5, 0.5,
        // halfway along the second edge; at 2.25 they are 0.25, 0, 0.75.
        const float w[3] = {Clamp01(1.0f - s) + Clamp01(s - 2.0f), Clamp01(s) - Clamp01(s - 1.0f),
                            Clamp01(s - 1.0f) - Clamp01(s - 2.0f)};
        Blend(table, v, t, w, normalOffset, out, lane);
    }
}

void SampleMeshTriangle(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                        XorShiftRandom4& random, ShapeMeshPoints& out)
{
    float u[4], a[4], b[4];
    random.NextFloat(u);
    random.NextFloat(a);
    random.NextFloat(b);
    for (int lane = 0; lane < 4; ++lane)
    {
        const ShapeMeshTriangle& t = table.Triangles()[size_t(table.ChooseByArea(u[lane]))];
        float x = a[lane], y = b[lane];
        // Pairs in the far half of the unit square are folded back, which keeps the third weight
        // from going negative and the coverage even: 0.8, 0.6 becomes 0.2, 0.4 and leaves 0.4.
        if (x + y > 1.0f)
        {
            x = 1.0f - x;
            y = 1.0f - y;
        }
        const float w[3] = {x, y, 1.0f - x - y};
        Blend(table, v, t, w, normalOffset, out, lane);
    }
}

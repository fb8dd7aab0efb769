#include "tools/datagen/MeshShapes.h"

#include <cmath>
#include <utility>

#include "engine/meshes/Mesh.h"
#include "engine/transfer/AllTransfers.h"

namespace
{
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<float> uv;
    std::vector<uint32_t> indices;

    uint32_t Add(Vector3f p, Vector3f n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(u);
        uv.push_back(v);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // Two triangles over four corners given in the order that winds
    // clockwise seen from the side the face shows (front faces wind clockwise).
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        for (uint32_t i : {a, b, c, a, c, d})
            indices.push_back(i);
    }
};

void MakeQuad(Geometry& g, float h)
{
    const Vector3f n(0, 0, -1);
    // Named first: the order in which call arguments are evaluated is unspecified.
    uint32_t a = g.Add({-h, -h, 0}, n, 0, 0);
    uint32_t b = g.Add({h, -h, 0}, n, 1, 0);
    uint32_t c = g.Add({h, h, 0}, n, 1, 1);
    uint32_t d = g.Add({-h, h, 0}, n, 0, 1);
    // Seen from -Z, where the normal points, a d c b runs clockwise.
    g.Quad(a, d, c, b);
}

void MakeCube(Geometry& g, float h)
{
    // Each face its own four vertices so that normals stay flat.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        Vector3f v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
        Vector3f c = n * h;
        uint32_t a = g.Add(c - u * h - v * h, n, 0, 0);
        uint32_t b = g.Add(c + u * h - v * h, n, 1, 0);
        uint32_t e = g.Add(c + u * h + v * h, n, 1, 1);
        uint32_t d = g.Add(c - u * h + v * h, n, 0, 1);
        g.Quad(a, b, e, d);
    }
}

void MakeDisc(Geometry& g, float r, int segments)
{
    const Vector3f n(0, 0, -1);
    uint32_t centre = g.Add({0, 0, 0}, n, 0.5f, 0.5f);
    for (int i = 0; i < segments; ++i)
    {
        double a = 2.0 * M_PI * i / segments;
        float x = static_cast<float>(std::cos(a)), y = static_cast<float>(std::sin(a));
        g.Add({x * r, y * r, 0}, n, 0.5f + 0.5f * x, 0.5f + 0.5f * y);
    }
    for (int i = 0; i < segments; ++i)
        // The rim runs counter-clockwise seen from -Z: each fan triangle takes it backwards.
        for (uint32_t k : {centre, centre + 1 + uint32_t((i + 1) % segments), centre + 1 + uint32_t(i)})
            g.indices.push_back(k);
}

void MakeGrid(Geometry& g, float size, int cells)
{
    const Vector3f n(0, 0, -1);
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
        {
            float u = float(x) / cells, v = float(y) / cells;
            g.Add({(u - 0.5f) * size, (v - 0.5f) * size, 0}, n, u, v);
        }
    const uint32_t row = uint32_t(cells) + 1;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            uint32_t a = uint32_t(y) * row + uint32_t(x);
            g.Quad(a, a + row, a + 1 + row, a + 1);
        }
}
// A sphere of `segments` slices around Y and half as many rings, the seam
// and poles given vertices of their own so that texture coordinates run
// 0 to 1; normals point out.
void MakeSphere(Geometry& g, float r, int segments)
{
    const int rings = segments / 2;
    for (int i = 0; i <= rings; ++i)
    {
        const double theta = M_PI * (double(i) / rings - 0.5);
        for (int j = 0; j <= segments; ++j)
        {
            const double phi = 2.0 * M_PI * j / segments - M_PI / 2.0;
            const Vector3f n(float(std::cos(theta) * std::cos(phi)), float(std::sin(theta)),
                             float(std::cos(theta) * std::sin(phi)));
            g.Add(n * r, n, float(j) / segments, float(i) / rings);
        }
    }
    // Up a ring, then along the slices: clockwise seen from outside (at
    // phi = -pi / 2, the side facing -Z, phi grows towards +X).
    const uint32_t row = uint32_t(segments) + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const uint32_t a = uint32_t(i) * row + uint32_t(j);
            g.Quad(a, a + row, a + row + 1, a + 1);
        }
}

// Turns every triangle so that it faces away from `inside` (front faces
// wind as the quad's do: the cross product of the first two edges points
// towards the side they show).
void FaceOutwards(Geometry& g, const Vector3f& inside)
{
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.indices[t]];
        const Vector3f& b = g.positions[g.indices[t + 1]];
        const Vector3f& c = g.positions[g.indices[t + 2]];
        const Vector3f e = b - a, f = c - a;
        const Vector3f n(e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x);
        const Vector3f out = (a + b + c) * (1.0f / 3.0f) - inside;
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0)
            std::swap(g.indices[t + 1], g.indices[t + 2]);
    }
}

// The twenty-sided solid with its corners on the sphere of radius r, each
// face split `levels` times into four with the new corners pushed out onto
// the sphere. Normals point out from the centre.
void MakeIcosphere(Geometry& g, float r, int levels)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f corners[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<Vector3f> unit;
    for (const Vector3f& c : corners)
        unit.push_back(c * (1.0f / std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z)));
    std::vector<uint32_t> faces = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                   4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                   6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    for (int level = 0; level < levels; ++level)
    {
        std::vector<uint32_t> split;
        auto middle = [&](uint32_t a, uint32_t b)
        {
            Vector3f m = (unit[a] + unit[b]) * 0.5f;
            m = m * (1.0f / std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z));
            // Corners shared by two faces are made twice; the solid stays closed.
            for (uint32_t i = 12; i < unit.size(); ++i)
                if (std::fabs(unit[i].x - m.x) + std::fabs(unit[i].y - m.y) + std::fabs(unit[i].z - m.z) < 1e-6f)
                    return i;
            unit.push_back(m);
            return uint32_t(unit.size() - 1);
        };
        for (size_t f = 0; f + 2 < faces.size(); f += 3)
        {
            const uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            for (uint32_t i : {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca})
                split.push_back(i);
        }
        faces.swap(split);
    }
    for (const Vector3f& u : unit)
        g.Add(u * r, u, 0.5f + 0.5f * u.x, 0.5f + 0.5f * u.y);
    g.indices = faces;
    FaceOutwards(g, Vector3f(0, 0, 0));
}

// A square pyramid with its apex at the origin and its base at z = depth,
// the base's corners at (+-depth, +-depth): the cone of a light whose
// half angle has a tangent of 1, closed.
void MakePyramid(Geometry& g, float depth)
{
    const float d = depth;
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {{-d, -d, d}, {d, -d, d}, {d, d, d}, {-d, d, d}};
    auto add = [&](const Vector3f& p)
    { return g.Add(p, p.z > 0 ? p * (1.0f / std::sqrt(3.0f) / d) : Vector3f(0, 0, -1), 0, 0); };
    const uint32_t top = add(apex);
    uint32_t corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = add(base[i]);
    for (int i = 0; i < 4; ++i)
        for (uint32_t k : {top, corner[i], corner[(i + 1) % 4]})
            g.indices.push_back(k);
    for (uint32_t k : {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]})
        g.indices.push_back(k);
    FaceOutwards(g, Vector3f(0, 0, 0.75f * d));
}
} // namespace

bool BuildMeshShape(Mesh& mesh, const MeshShapeDesc& desc, std::string& error)
{
    if (!(desc.size > 0) || !std::isfinite(desc.size))
        return error = "a mesh shape needs a positive size", false;
    if (desc.compression < 0 || desc.compression > 3)
        return error = "mesh compression is 0 to 3", false;
    Geometry g;
    if (desc.kind == "quad")
        MakeQuad(g, desc.size * 0.5f);
    else if (desc.kind == "cube")
        MakeCube(g, desc.size * 0.5f);
    else if (desc.kind == "icosahedron")
        MakeIcosphere(g, desc.size * 0.5f, 0);
    else if (desc.kind == "icosphere")
        MakeIcosphere(g, desc.size * 0.5f, 2);
    else if (desc.kind == "pyramid")
        MakePyramid(g, desc.size);
    else if (desc.kind == "disc" || desc.kind == "grid" || desc.kind == "sphere")
    {
        // Every vertex must be reachable by a 16-bit index: a disc has
        // segments + 1 vertices, a grid (cells + 1) squared, a sphere
        // (segments + 1) (segments / 2 + 1); a sphere needs two rings.
        const int most = desc.kind == "disc" ? 65534 : desc.kind == "grid" ? 254 : 360;
        const int least = desc.kind == "sphere" ? 4 : 3;
        if (desc.segments < least || desc.segments > most)
            return error = "mesh segments are " + std::to_string(least) + " to " + std::to_string(most), false;
        if (desc.kind == "disc")
            MakeDisc(g, desc.size * 0.5f, desc.segments);
        else if (desc.kind == "grid")
            MakeGrid(g, desc.size, desc.segments);
        else
            MakeSphere(g, desc.size * 0.5f, desc.segments);
    }
    else
        return error = "unknown mesh shape \"" + desc.kind + "\"", false;

    const uint32_t n = static_cast<uint32_t>(g.positions.size());
    std::vector<ColorRGBA32> colors(n, ColorRGBA32(desc.color[0], desc.color[1], desc.color[2], desc.color[3]));
    if (!mesh.SetVertices(g.positions.data(), n) || !mesh.SetNormals(g.normals.data(), n) ||
        !mesh.SetUv(0, g.uv.data(), 2, n) ||
        (desc.lightmapUVs && (!mesh.SetUv(1, g.uv.data(), 2, n) || !mesh.SetUv(2, g.uv.data(), 2, n))) ||
        !mesh.SetColors32(colors.data(), n) ||
        !mesh.SetIndices(g.indices.data(), static_cast<uint32_t>(g.indices.size()), 0, kPrimitiveTriangles))
        return error = "the mesh refused the shape's geometry", false;
    mesh.SetMeshCompression(static_cast<uint8_t>(desc.compression));
    return true;
}

std::vector<uint8_t> MeshShapeBytes(const MeshShapeDesc& desc)
{
    Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    std::string error;
    std::vector<uint8_t> out;
    if (mesh && BuildMeshShape(*mesh, desc, error))
    {
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(writer);
        mesh->TransferBinaryWrite(transfer);
        transfer.GetWriter().CompleteWriting();
        out.resize(writer.GetLength());
        MemoryCacheReaderOverWriter reader(writer);
        ReadFromCache(reader, out.data(), 0, out.size());
    }
    if (mesh)
        Object::DestructAndFree(mesh);
    return out;
}

// Cooking: source points and triangles into the kit's byte format, and that
// format back into meshes. The bytes come from data files, so reading checks
// every count against what the stream actually holds.
//
// Format: 4-byte tag ("PKCX" convex, "PKTM" triangles), a version byte (1), a
// byte order byte (0 little, 1 big), two zero bytes; then
//   convex:    u32 vertex count, vertices as float triples;
//   triangles: u32 vertex count, u32 triangle count, vertices, u32 index
//              triples, u32 source-triangle remap per triangle.
#include <cmath>
#include <cstring>

#include <LinearMath/btConvexHull.h>
#include <LinearMath/btGeometryUtil.h>

#include "platform/physkit/PhysKitInternal.h"

namespace physkit
{
namespace
{
using namespace detail;

// Upper limits for the counts in a cooked header, checked before a mesh is allocated. They also
// keep later arithmetic in range: 8,388,608 triangles times 3 is 25,165,824 indices, which fits a
// uint32_t.
constexpr uint32_t kMaxCookedVertices = 1u << 22;
constexpr uint32_t kMaxCookedTriangles = 1u << 23;

// Writes in the target's byte order, whatever the host's order is. Errors are sticky: after one
// short write m_Ok stays false and later calls skip the stream, so a caller may write everything
// and test Ok() once at the end.
class ByteWriter
{
public:
    ByteWriter(OutputStream& stream, bool bigEndian) : m_Stream(stream), m_Big(bigEndian) {}
    // Shifts take the bytes from the value, not from its place in memory. 258 (0x102) goes out as
    // 00 00 01 02 when big, 02 01 00 00 when little.
    void U32(uint32_t v)
    {
        unsigned char b[4];
        if (m_Big)
        {
            b[0] = static_cast<unsigned char>(v >> 24);
            b[1] = static_cast<unsigned char>(v >> 16);
            b[2] = static_cast<unsigned char>(v >> 8);
            b[3] = static_cast<unsigned char>(v);
        }
        else
        {
            b[0] = static_cast<unsigned char>(v);
            b[1] = static_cast<unsigned char>(v >> 8);
            b[2] = static_cast<unsigned char>(v >> 16);
            b[3] = static_cast<unsigned char>(v >> 24);
        }
        m_Ok = m_Ok && m_Stream.write(b, 4) == 4;
    }
    void F32(float f)
    {
        uint32_t v;
        // The float's bits are copied unchanged into an integer, so floats get the same byte
        // ordering as integers.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Built from single bytes, so a reader can parse it before it knows the byte order. The tag
    // must have at least four characters.
    void Header(const char* tag)
    {
        unsigned char h[8] = {static_cast<unsigned char>(tag[0]),
                              static_cast<unsigned char>(tag[1]),
                              static_cast<unsigned char>(tag[2]),
                              static_cast<unsigned char>(tag[3]),
                              1,
                              static_cast<unsigned char>(m_Big ? 1 : 0),
                              0,
                              0};
        m_Ok = m_Ok && m_Stream.write(h, 8) == 8;
    }
    bool Ok() const { return m_Ok; }

private:
    OutputStream& m_Stream;
    bool m_Big;
    bool m_Ok = true;
};

// The counterpart of ByteWriter. Header() has to come first, because it sets m_Big, which the
// later reads use to put the bytes together. Each read returns false on a short stream, and
// callers stop there.
class ByteReader
{
public:
    explicit ByteReader(InputStream& stream) : m_Stream(stream) {}
    bool Header(const char* tag)
    {
        unsigned char h[8];
        if (m_Stream.read(h, 8) != 8)
            return false;
        // The order byte may be 0 or 1; any other value is refused, not taken as one of the two.
        if (std::memcmp(h, tag, 4) != 0 || h[4] != 1 || h[5] > 1)
            return false;
        m_Big = h[5] == 1;
        return true;
    }
    bool U32(uint32_t& v)
    {
        unsigned char b[4];
        if (m_Stream.read(b, 4) != 4)
            return false;
        if (m_Big)
            v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        else
            v = (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
        return true;
    }
    // Fails on a short read and also on NaN or infinity, so a vertex that gets through Vertices()
    // is finite. In the second case f has already been overwritten.
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f);
    }
    // Appends to out. On failure the vertices read so far stay in it, and the callers release the
    // whole mesh.
    bool Vertices(std::vector<Vec3>& out, uint32_t count)
    {
        // Grown as the bytes arrive, so a forged count cannot reserve memory the stream does not hold.
        for (uint32_t i = 0; i < count; ++i)
        {
            Vec3 v;
            if (!F32(v.x) || !F32(v.y) || !F32(v.z))
                return false;
            out.push_back(v);
        }
        return true;
    }

private:
    InputStream& m_Stream;
    bool m_Big = false;
};

// Reads point i of a strided array. The caller has checked that data is not null, that i is below
// the count and that the stride is at least sizeof(Vec3). The copy goes through memcpy because a
// free stride may leave the floats unaligned.
bool ReadPoint(const BoundedData& data, uint32_t i, Vec3& out)
{
    const unsigned char* base = static_cast<const unsigned char*>(data.data) + static_cast<size_t>(i) * data.stride;
    std::memcpy(&out, base, sizeof(Vec3));
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// Points that all lie on one plane (or line) enclose nothing.
bool HasVolume(const std::vector<btVector3>& points)
{
    const btVector3& p0 = points[0];
    size_t i1 = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if ((points[i] - p0).length2() > (points[i1] - p0).length2())
            i1 = i;
    btVector3 axis = points[i1] - p0;
    float size = axis.length();
    // A size of zero means that all points coincide with the first.
    if (size <= 0.0f)
        return false;
    size_t i2 = 0;
    float best = 0.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The cross product's length is the axis length times the distance from the axis. The axis
        // is fixed, so the largest value marks the farthest point.
        float d = axis.cross(points[i] - p0).length2();
        if (d > best)
        {
            best = d;
            i2 = i;
        }
    }
    btVector3 normal = axis.cross(points[i2] - p0);
    // The normal's length is size times that distance, so this rejects a distance of at most a
    // millionth of size. For a cloud 10 units long, points within 0.00001 of the line count as
    // collinear. It also keeps a zero vector out of normalize().
    if (normal.length() <= 1e-6f * size * size)
        return false;
    normal.normalize();
    // With size 10, a point has to lie more than 0.0001 off the plane, on either side, to give
    // volume.
    for (const btVector3& p : points)
        if (std::fabs(normal.dot(p - p0)) > 1e-5f * size)
            return true;
    return false;
}

// Holds its own copy of the parameters, so a setParams() call affects the cooks that follow it.
// The object frees itself in release() and must not be used afterwards.
class KitCooking final : public Cooking
{
public:
    explicit KitCooking(const CookingParams& params) : m_Params(params) {}
    void release() override { Delete(this); }
    void setParams(const CookingParams& params) override { m_Params = params; }
    const CookingParams& getParams() const override { return m_Params; }
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) override;
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) override;

private:
    bool BigEndian() const { return m_Params.targetPlatform == static_cast<int32_t>(CookingPlatform::kPlayStation3); }
    CookingParams m_Params;
};

// Checks the input, computes the hull, optionally inflates it and writes the corners. Writing
// begins after the last check, so rejected input leaves the stream untouched; a failing write can
// leave part of a mesh behind. Faces are not stored: ReadConvexMesh derives the planes again from
// the corners.
bool KitCooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream)
{
    if (!desc.points.data || desc.points.count < 4 || desc.points.stride < sizeof(Vec3))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "Cooking::cookConvexMesh: user-provided convex mesh descriptor is invalid!");
        return false;
    }
    if ((desc.flags & kConvexComputeConvex) == 0)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "Cooking::cookConvexMesh: only hull computation is supported.");
        return false;
    }
    std::vector<btVector3> points;
    points.reserve(desc.points.count);
    for (uint32_t i = 0; i < desc.points.count; ++i)
    {
        Vec3 v;
        if (!ReadPoint(desc.points, i, v))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cooking::cookConvexMesh: non-finite vertex.");
            return false;
        }
        points.push_back(ToBt(v));
    }
    // Flat input is turned away before the hull library sees it. This path returns false without a
    // report.
    if (!HasVolume(points))
        return false;
    HullDesc hullDesc(QF_TRIANGLES, desc.points.count, points.data(), sizeof(btVector3));
    // Four corners are the fewest that enclose a volume, so a smaller limit, zero included, is
    // raised to 4.
    hullDesc.mMaxVertices = desc.vertexLimit < 4 ? 4 : desc.vertexLimit;
    hullDesc.mNormalEpsilon = 1e-6f;
    HullLibrary library;
    HullResult result;
    if (library.CreateConvexHull(hullDesc, result) != QE_OK || result.mNumOutputVertices < 4)
    {
        library.ReleaseResult(result);
        return false;
    }
    // The corners are copied out because ReleaseResult() frees the arrays that result points to.
    btAlignedObjectArray<btVector3> hull;
    for (unsigned i = 0; i < result.mNumOutputVertices; ++i)
        hull.push_back(result.m_OutputVertices[i]);
    library.ReleaseResult(result);
    if (desc.flags & kConvexInflateConvex)
    {
        // Inflating moves every face plane out by the skin width and takes the new corners.
        btAlignedObjectArray<btVector3> planes;
        btGeometryUtil::getPlaneEquationsFromVertices(hull, planes);
        // A plane satisfies n.x + d = 0, so lowering d moves it outwards. The face x = 1 has d =
        // -1; a skin of 0.025 makes it -1.025, which puts the face at x = 1.025.
        for (int i = 0; i < planes.size(); ++i)
            planes[i][3] -= m_Params.skinWidth;
        btAlignedObjectArray<btVector3> inflated;
        btGeometryUtil::getVerticesFromPlaneEquations(planes, inflated);
        // If the moved planes give fewer than four corners, the hull stays as it was before
        // inflation.
        if (inflated.size() >= 4)
            hull = inflated;
    }
    // A flat or degenerate set of points has no volume and gives no hull.
    btAlignedObjectArray<btVector3> planes;
    btGeometryUtil::getPlaneEquationsFromVertices(hull, planes);
    // ReadConvexMesh applies the same four-plane minimum when it loads the mesh.
    if (planes.size() < 4)
        return false;
    ByteWriter writer(stream, BigEndian());
    writer.Header("PKCX");
    writer.U32(static_cast<uint32_t>(hull.size()));
    for (int i = 0; i < hull.size(); ++i)
    {
        writer.F32(hull[i].x());
        writer.F32(hull[i].y());
        writer.F32(hull[i].z());
    }
    return writer.Ok();
}

// Validates and copies the source, drops triangles without area and writes the rest. Vertices are
// all kept, even those no longer referenced, so indices need no renumbering. As with convex
// meshes, nothing is written until the whole input has been checked.
bool KitCooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream)
{
    const bool small = (desc.flags & kMesh16BitIndices) != 0;
    const uint32_t indexSize = small ? 2u : 4u;
    // The smallest stride depends on the index width: 6 bytes per triangle for 16-bit indices, 12
    // for 32-bit ones.
    if (!desc.points.data || desc.points.count == 0 || desc.points.stride < sizeof(Vec3) || !desc.triangles.data ||
        desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "Cooking::cookTriangleMesh: user-provided triangle mesh descriptor is invalid!");
        return false;
    }
    std::vector<Vec3> vertices(desc.points.count);
    for (uint32_t i = 0; i < desc.points.count; ++i)
    {
        if (!ReadPoint(desc.points, i, vertices[i]))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cooking::cookTriangleMesh: non-finite vertex.");
            return false;
        }
    }
    std::vector<uint32_t> triangles;
    // Entry n is the source number of kept triangle n. If triangle 1 of 0, 1, 2 is dropped, the
    // remap holds 0 and 2, and callers can still look up per-triangle data of the source mesh.
    std::vector<uint32_t> remap;
    triangles.reserve(desc.triangles.count * 3);
    for (uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        const unsigned char* base =
            static_cast<const unsigned char*>(desc.triangles.data) + static_cast<size_t>(t) * desc.triangles.stride;
        uint32_t idx[3];
        for (int k = 0; k < 3; ++k)
        {
            if (small)
            {
                uint16_t v;
                std::memcpy(&v, base + k * 2, 2);
                idx[k] = v;
            }
            else
                std::memcpy(&idx[k], base + k * 4, 4);
            // Has to come before the area test below, which uses the indices to fetch vertices.
            if (idx[k] >= desc.points.count)
            {
                ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                            "Cooking::cookTriangleMesh: triangle %u has an index out of range.", t);
                return false;
            }
        }
        // Swapping two corners reverses the winding and with it the normal: (0, 1, 2) becomes (0,
        // 2, 1). The area test gives the same result either way.
        if (desc.flags & kMeshFlipNormals)
            std::swap(idx[1], idx[2]);
        // Triangles without area cannot be hit or collided with: they are dropped, the remap keeps the rest.
        btVector3 a = ToBt(vertices[idx[0]]), b = ToBt(vertices[idx[1]]), c = ToBt(vertices[idx[2]]);
        if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2] || (b - a).cross(c - a).length2() <= 0.0f)
            continue;
        triangles.insert(triangles.end(), idx, idx + 3);
        remap.push_back(t);
    }
    ByteWriter writer(stream, BigEndian());
    writer.Header("PKTM");
    writer.U32(static_cast<uint32_t>(vertices.size()));
    // The count of kept triangles, not desc.triangles.count. The index and remap arrays that
    // follow both depend on it.
    writer.U32(static_cast<uint32_t>(remap.size()));
    for (const Vec3& v : vertices)
    {
        writer.F32(v.x);
        writer.F32(v.y);
        writer.F32(v.z);
    }
    for (uint32_t i : triangles)
        writer.U32(i);
    for (uint32_t r : remap)
        writer.U32(r);
    return writer.Ok();
}
} // namespace

// A version mismatch is reported through the foundation passed in, which is not stored. The
// parameters are copied, and the caller ends the object's life with release().
Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    if (version != kVersion)
    {
        foundation.error(kErrorInvalidParameter, __FILE__, __LINE__,
                         "Wrong version: the kit is 0x%x, the caller asked for 0x%x.", kVersion, version);
        return nullptr;
    }
    return New<KitCooking>(params);
}

namespace detail
{
// Returns a mesh that the caller must release, or null after a report. The counts are checked
// before anything is allocated, and each failure after that releases the half-built mesh.
ConvexMesh* ReadConvexMesh(InputStream& stream)
{
    ByteReader reader(stream);
    uint32_t count = 0;
    if (!reader.Header("PKCX") || !reader.U32(count) || count < 4 || count > kMaxCookedVertices)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "createConvexMesh: the stream is not a cooked convex mesh.");
        return nullptr;
    }
    KitConvexMesh* mesh = New<KitConvexMesh>();
    if (!reader.Vertices(mesh->m_Vertices, count))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "createConvexMesh: the cooked convex mesh is cut short or holds non-finite values.");
        mesh->release();
        return nullptr;
    }
    // Derives the face planes from the vertices just read. Their number then serves as the volume
    // test, since a closed solid has at least four faces.
    mesh->BuildDerived();
    if (mesh->m_Planes.size() < 4)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "createConvexMesh: the cooked convex mesh has no volume.");
        mesh->release();
        return nullptr;
    }
    return mesh;
}

// Reads the arrays in the order cookTriangleMesh writes them: vertices, indices, remap. The ok
// flag carries the first failure past the remaining loops to a single cleanup.
TriangleMesh* ReadTriangleMesh(InputStream& stream)
{
    ByteReader reader(stream);
    uint32_t vertexCount = 0, triangleCount = 0;
    if (!reader.Header("PKTM") || !reader.U32(vertexCount) || !reader.U32(triangleCount) || vertexCount == 0 ||
        vertexCount > kMaxCookedVertices || triangleCount == 0 || triangleCount > kMaxCookedTriangles)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "createTriangleMesh: the stream is not a cooked triangle mesh.");
        return nullptr;
    }
    KitTriangleMesh* mesh = New<KitTriangleMesh>();
    bool ok = reader.Vertices(mesh->m_Vertices, vertexCount);
    for (uint32_t i = 0; ok && i < triangleCount * 3; ++i)
    {
        uint32_t index = 0;
        // An index that fails here is still appended, but ok ends the loop and the mesh is
        // released before Bullet sees it. BuildDerived() therefore receives indices below
        // vertexCount.
        ok = reader.U32(index) && index < vertexCount;
        mesh->m_Triangles.push_back(index);
    }
    for (uint32_t i = 0; ok && i < triangleCount; ++i)
    {
        uint32_t source = 0;
        ok = reader.U32(source);
        mesh->m_Remap.push_back(source);
    }
    if (!ok)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "createTriangleMesh: the cooked triangle mesh is cut short or out of range.");
        mesh->release();
        return nullptr;
    }
    // Comes last because Bullet is given pointers into these vectors, and further growth could
    // move their storage.
    mesh->BuildDerived();
    return mesh;
}
} // namespace detail
} // namespace physkit

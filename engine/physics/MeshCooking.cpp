/*
 * Turns engine meshes into collision meshes of the physics kit. ExtractCollisionData gathers
 * positions and 16-bit triangle indices and welds them, CookMesh writes the cooked form to a
 * stream, and CreateKitMesh reads that stream back into a live kit object. CookMeshToBytes stops
 * at the bytes, which CreateKitMeshFromBytes can load later. The cooking object is shared through
 * PhysicsGlobals, so code that changes its parameters restores them after the cook.
 */
#include "engine/physics/MeshCooking.h"

#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/physics/PhysicsManager.h"

// Keeps the first of each group of equal vertices, in order of appearance, and records in remap
// where each old vertex went. Vertices A, B, A, C become A, B, C with remap 0, 1, 0, 2, so an
// index of 3 turns into 2.
void WeldVertices(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap)
{
    // Exact equality of the bits: near duplicates stay apart.
    struct Key
    {
        uint32_t x, y, z;
        // The map needs a strict ordering, which comparing the bits as integers gives for any
        // float. It also means that 0.0 and -0.0 are different keys and are not welded.
        bool operator<(const Key& o) const { return x != o.x ? x < o.x : (y != o.y ? y < o.y : z < o.z); }
    };
    std::map<Key, uint16_t> seen;
    std::vector<Vector3f> kept;
    remap.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        Key k;
        std::memcpy(&k.x, &vertices[i].x, 4);
        std::memcpy(&k.y, &vertices[i].y, 4);
        std::memcpy(&k.z, &vertices[i].z, 4);
        auto it = seen.find(k);
        if (it == seen.end())
        {
            it = seen.emplace(k, static_cast<uint16_t>(kept.size())).first;
            kept.push_back(vertices[i]);
        }
        remap[i] = it->second;
    }
    // Must use the old vertex count, which is remap's size; an index beyond it is left as it was.
    for (uint16_t& index : indices)
        if (index < remap.size())
            index = remap[index];
    vertices.swap(kept);
}

MemoryStream::MemoryStream(MemoryLabel label) : m_OwnsBuffer(true), m_Label(label) {}

// A read-only view of the caller's bytes, which must outlive the stream. Casting const away does
// no harm because write refuses a stream that doesn't own its buffer and the destructor doesn't
// free it.
MemoryStream::MemoryStream(const void* data, uint32_t length)
    : m_OwnsBuffer(false), m_Label(kMemTempAlloc), m_Capacity(length), m_Size(length),
      m_Buffer(static_cast<uint8_t*>(const_cast<void*>(data)))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer)
        FreeWithLabel(m_Buffer, m_Label);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    // Zero bytes written tells the kit that a view can't be written to.
    if (!m_OwnsBuffer)
        return 0;
    // The sum is taken in 64 bits so that it can't wrap. The buffer also grows on an exact fit: a
    // first write of 100 bytes into an empty stream allocates 4096, and one of 5000 allocates
    // 10000.
    if (!(uint64_t(m_Size) + count < m_Capacity))
    {
        const uint32_t growth = count <= 4096 ? 4096u : 2u * count;
        uint8_t* grown =
            static_cast<uint8_t*>(AllocateWithLabel(size_t(m_Capacity) + growth, 16, m_Label, 0, __FILE__, __LINE__));
        if (m_Buffer)
        {
            // Just the bytes written so far are moved; the old block is freed after the copy.
            std::memcpy(grown, m_Buffer, m_Size);
            FreeWithLabel(m_Buffer, m_Label);
        }
        m_Buffer = grown;
        m_Capacity += growth;
    }
    std::memcpy(m_Buffer + m_Size, source, count);
    m_Size += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    // For a view the capacity is the data length, so a request past the end is shortened: asking
    // for 10 bytes with 4 left copies 4 and returns 4.
    if (uint64_t(m_Position) + count > m_Capacity)
        count = m_Capacity - m_Position;
    if (count)
        std::memcpy(destination, m_Buffer + m_Position, count);
    m_Position += count;
    return count;
}

namespace
{
const char* TopologyName(int32_t topology)
{
    static const char* const names[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology <= 5 ? names[topology] : "Unknown type";
}

std::string Join(const std::string& a, const char* separator, const std::string& b)
{
    // The separator appears only when both sides have text, so an empty part leaves no stray
    // blank.
    return a + (!a.empty() && !b.empty() ? separator : "") + b;
}

void Report(const Mesh& mesh, const std::string& text)
{
    const std::string full = Join(text, " ", GetCollisionMeshContext(mesh));
    LogReport(full.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}
} // namespace

std::string GetCollisionMeshContext(const Mesh& mesh)
{
    // A mesh records no owning object here, so the hierarchy part is empty
    // and the join leaves it out; the player knows no asset paths.
    const std::string owner;
    const std::string asset = "Mesh asset path \"\"";
    const std::string name = std::string("Mesh name \"") + mesh.GetName() + "\"";
    const std::string place = owner + (!owner.empty() && !asset.empty() ? ", " : "") + asset;
    // For a mesh named Rock the result is: Mesh asset path "" Mesh name "Rock".
    return place + (!place.empty() && !name.empty() ? " " : "") + name;
}

bool ExtractCollisionData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices,
                          std::vector<uint16_t>& remap)
{
    // Fails as a whole on the first problem, with a log entry except for a mesh without vertices,
    // which is refused silently. The output vectors may be partly filled after a failure, so they
    // are meaningful only when the result is true.
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.IsReadable())
    {
        Report(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    vertices.resize(vertexCount);
    mesh.GetVertices(vertices.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // One NaN or infinity in any vertex rejects the mesh, and the message names the index so
        // that the vertex can be found.
        const Vector3f& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Failed extracting collision mesh because vertex at index %i contains a non-finite value "
                          "(%f, %f, %f).",
                          int(i), v.x, v.y, v.z);
            Report(mesh, text);
            return false;
        }
    }
    // The submeshes index the same vertex array, so their triangles can be appended to one list
    // without an offset.
    indices.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        dynamic_array<uint32_t> wide(kMemTempAlloc);
        // A single submesh without indices fails the whole mesh, even when the others are usable.
        if (sub.indexCount == 0 || !mesh.GetIndices(s, wide) || wide.empty())
        {
            char text[96];
            std::snprintf(text, sizeof text, "Failed getting triangles. Submesh %u has no indices.", s);
            Report(mesh, text);
            return false;
        }
        std::vector<uint16_t> sixteen(wide.size());
        for (size_t i = 0; i < wide.size(); ++i)
        {
            // An index past the vertices would read outside them.
            if (wide[i] >= vertexCount || wide[i] > 0xFFFF)
            {
                char text[128];
                std::snprintf(text, sizeof text, "Failed getting triangles. Submesh %u has an index out of range.", s);
                Report(mesh, text);
                return false;
            }
            // The range check above keeps this cast lossless; without it an index of 70000 would
            // silently become 4464.
            sixteen[i] = static_cast<uint16_t>(wide[i]);
        }
        // Leftover indices that don't complete a triangle are dropped: of 8 indices, 6 are kept.
        if (sub.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), sixteen.begin(), sixteen.end() - sixteen.size() % 3);
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            // The conversion writes straight into the list, so room for the counted triangles is
            // made first. The start is kept as an index because the resize may move the storage.
            const uint32_t n = CountTrianglesInStrip(sixteen.data(), uint32_t(sixteen.size()));
            const size_t at = indices.size();
            indices.resize(at + 3 * size_t(n));
            ConvertStripToTriangleList(sixteen.data(), uint32_t(sixteen.size()), indices.data() + at);
        }
        else
        {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". "
                          "Please use either \"%s\" or \"%s\".",
                          s, TopologyName(sub.topology), "TriangleStrip", "Triangles");
            std::string message = text;
            if (sub.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            Report(mesh, message);
            return false;
        }
    }
    // Welding comes last because the indices read above refer to the original vertices. Afterwards
    // remap leads from an original vertex to its welded one.
    WeldVertices(vertices, indices, remap);
    return true;
}

bool CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t flags,
              physkit::OutputStream& stream)
{
    physkit::Cooking* cooking = GetPhysicsGlobals().cooking;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices, remap;
    if (!cooking || !ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    // The matrix counts only when flags is nonzero; with flags 0 the vertices keep their mesh
    // coordinates whatever matrix was passed.
    if (flags != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyPoint3(v);
    if (convex)
    {
        physkit::ConvexMeshDesc desc;
        // The stride of 12 bytes is one Vector3f of three floats. A convex mesh is cooked from the
        // points alone, so the triangle indices go unused here.
        desc.points = {uint32_t(vertices.size()), 12, vertices.data()};
        desc.flags = inflate ? 12u : 4u;
        desc.vertexLimit = 256;
        if (cooking->cookConvexMesh(desc, stream))
            return true;
        char text[512];
        std::snprintf(text, sizeof text,
                      "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many "
                      "smooth surface regions. Please reduce the surface smoothness of the source mesh. "
                      "Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
                      mesh.GetName());
        LogReport(text, 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
        return false;
    }
    // Less than one triangle, for instance when a list of 2 indices was trimmed to none. This
    // fails without a log entry.
    if (indices.size() < 3)
        return false;
    physkit::TriangleMeshDesc desc;
    desc.points = {uint32_t(vertices.size()), 12, vertices.data()};
    // A triangle is three 16-bit indices, hence the stride of 6 bytes; it has to agree with the
    // 16-bit flag set below.
    desc.triangles = {uint32_t(indices.size() / 3), 6, indices.data()};
    desc.flags = physkit::kMesh16BitIndices | ((flags & 4) ? physkit::kMeshFlipNormals : 0u);
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

bool CreateKitMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t flags,
                   float skinWidth, physkit::ConvexMesh** convexOut, physkit::TriangleMesh** trianglesOut)
{
    // Cooks into a temporary stream and creates the kit mesh from it at once. The skin width is a
    // parameter of the shared cooking object, so it is set for this one cook.
    PhysicsGlobals& g = GetPhysicsGlobals();
    if (!g.cooking || !g.physics)
        return false;
    MemoryStream stream(kMemTempAlloc);
    const physkit::CookingParams saved = g.cooking->getParams();
    physkit::CookingParams params = saved;
    params.skinWidth = skinWidth;
    g.cooking->setParams(params);
    bool ok = CookMesh(mesh, convex, inflate, matrix, flags, stream);
    // Restored before the result is looked at, so that a failed cook doesn't leave this mesh's
    // skin width behind for the next one.
    g.cooking->setParams(saved);
    if (!ok)
        return false;
    // Reads the cooked bytes in place, so the first stream has to stay alive until the mesh has
    // been created.
    MemoryStream input(stream.GetData(), stream.GetSize());
    if (convex && convexOut)
        *convexOut = g.physics->createConvexMesh(input);
    else if (!convex && trianglesOut)
        *trianglesOut = g.physics->createTriangleMesh(input);
    // Success needs the out pointer that matches convex. Without it the mesh is cooked but none is
    // created, and the result is false.
    return convex ? (convexOut && *convexOut) : (trianglesOut && *trianglesOut);
}

void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool bigEndianTarget, std::vector<uint8_t>& bytes)
{
    // Emptied first, so an empty vector afterwards means that nothing was cooked.
    bytes.clear();
    physkit::Cooking* cooking = GetPhysicsGlobals().cooking;
    if (!cooking)
        return;
    const physkit::CookingParams saved = cooking->getParams();
    physkit::CookingParams params = saved;
    params.targetPlatform = bigEndianTarget ? 2 : 0;
    cooking->setParams(params);
    MemoryStream stream(kMemTempAlloc);
    // CookMesh ignores the matrix when flags is 0, so the identity just fills the argument.
    Matrix4x4f identity;
    identity.MakeIdentity();
    if (CookMesh(mesh, convex, inflate, identity, 0, stream))
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    // The target platform was changed on the shared cooking object; left in place, later cooks
    // would be made for the wrong platform.
    cooking->setParams(saved);
}

bool CreateKitMeshFromBytes(bool convex, const void* bytes, uint32_t length, physkit::ConvexMesh** convexOut,
                            physkit::TriangleMesh** trianglesOut)
{
    // The bytes must have been cooked with the same convex choice, since that alone decides which
    // kind of mesh is created from them.
    physkit::Physics* physics = GetPhysicsGlobals().physics;
    if (!physics || !bytes || length == 0)
        return false;
    MemoryStream stream(bytes, length);
    if (convex)
    {
        physkit::ConvexMesh* mesh = physics->createConvexMesh(stream);
        // Without an out pointer nobody would own the new mesh, so it is released again and the
        // call merely tells whether the bytes load.
        if (convexOut)
            *convexOut = mesh;
        else if (mesh)
            mesh->release();
        return mesh != nullptr;
    }
    physkit::TriangleMesh* mesh = physics->createTriangleMesh(stream);
    if (trianglesOut)
        *trianglesOut = mesh;
    else if (mesh)
        mesh->release();
    return mesh != nullptr;
}

void CollisionMeshData::CreateMissing(const Mesh& mesh)
{
    Matrix4x4f identity;
    identity.MakeIdentity();
    // Usage bit 4 asks for the triangle mesh and bit 2 for the convex one, so a value of 6 asks
    // for both. A mesh that already exists is kept, which makes repeated calls cheap.
    const int32_t usage = mesh.GetMeshUsageFlags();
    if ((usage & 4) && !triangles)
        CreateKitMesh(mesh, false, false, identity, 0, 0.0f, nullptr, &triangles);
    if ((usage & 2) && !convex)
        CreateKitMesh(mesh, true, false, identity, 0, 0.0f, &convex, nullptr);
}

void CollisionMeshData::Release()
{
    // Clearing the pointers makes a second call harmless and lets CreateMissing build the meshes
    // again.
    IPhysics* physics = GetPhysicsInterface();
    if (triangles && physics)
        physics->ReleaseTriangleMesh(triangles);
    triangles = nullptr;
    if (convex && physics)
        physics->ReleaseConvexMesh(convex);
    convex = nullptr;
}

physkit::Cooking* CreateFastCooker(physkit::Foundation* foundation)
{
    // Logs a warning and returns null without a foundation. Otherwise the caller owns the cooker
    // and gives it back through ReleaseFastCooker.
    if (!foundation)
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
        return nullptr;
    }
    physkit::ToleranceScale scale;
    physkit::CookingParams params(scale);
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    params.further1 = 1;
    return physkit::CreateCooking(physkit::kVersion, *foundation, params);
}

void ReleaseFastCooker(physkit::Cooking*& cooker)
{
    // Takes the pointer by reference so that the caller's copy becomes null and can't be released
    // twice.
    if (cooker)
        cooker->release();
    cooker = nullptr;
}

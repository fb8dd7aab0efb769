#pragma once
// Collision meshes from meshes: extraction with precise messages, welding,
// the byte stream the cooking writes into, and the kit meshes made from a
// mesh or from cooked bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/meshes/TriangleStrips.h"
#include "platform/physkit/PhysKit.h"

class Mesh;

// Removes every vertex exactly equal to an earlier one (kept in order), fills
// the remap (old index to new) and rewrites the indices through it.
void WeldVertices(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap);

// The cooking's byte stream: grows by 4096 bytes, or twice the write when
// that is larger; reads stop at the capacity.
class MemoryStream final : public physkit::OutputStream, public physkit::InputStream
{
public:
    // An owning, initially empty stream.
    explicit MemoryStream(MemoryLabel label);
    // Reads a block it does not own.
    MemoryStream(const void* data, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    uint32_t write(const void* source, uint32_t count) override;
    uint32_t read(void* destination, uint32_t count) override;
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    MemoryLabel m_Label;
    uint32_t m_Position = 0;
    uint32_t m_Capacity = 0;
    uint32_t m_Size = 0;
    uint8_t* m_Buffer = nullptr;
};

// The text the extraction and cooking messages end with: where the mesh is
// used, its asset path and its name ("Mesh name \"...\"").
std::string GetCollisionMeshContext(const Mesh& mesh);
bool ExtractCollisionData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices,
                          std::vector<uint16_t>& remap);
bool CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t flags,
              physkit::OutputStream& stream);
// A kit convex mesh or triangle mesh (as physkit::ConvexMesh* / TriangleMesh* in `convexOut` / `trianglesOut`).
bool CreateKitMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t flags,
                   float skinWidth, physkit::ConvexMesh** convexOut, physkit::TriangleMesh** trianglesOut);
void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool bigEndianTarget, std::vector<uint8_t>& bytes);
bool CreateKitMeshFromBytes(bool convex, const void* bytes, uint32_t length, physkit::ConvexMesh** convexOut,
                            physkit::TriangleMesh** trianglesOut);

// A mesh's pair of kit collision meshes. Bit 2 of the mesh's usage flags
// asks for the triangle mesh, bit 1 for the convex one.
struct CollisionMeshData
{
    physkit::ConvexMesh* convex = nullptr;
    physkit::TriangleMesh* triangles = nullptr;
    bool hasCollisionData = false;

    // Cooks (identity, no flags, skin width 0) each wanted mesh not made yet.
    void CreateMissing(const Mesh& mesh);
    // The triangle mesh, then the convex one, through the module interface.
    void Release();
    void UpdateFlag() { hasCollisionData = convex != nullptr || triangles != nullptr; }
};

// The physics manager's own cooking object (the kit's defaults with the second
// further word set); it cooks nothing here. Without a foundation: a warning and none.
physkit::Cooking* CreateFastCooker(physkit::Foundation* foundation);
void ReleaseFastCooker(physkit::Cooking*& cooker);

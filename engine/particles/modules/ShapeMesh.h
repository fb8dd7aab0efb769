#pragma once
// Mesh shapes: the triangle table of the sub-meshes a shape samples (sorted
// by area, largest first, with up to 50 evenly spaced starting points over
// the summed areas), and the three samplers that give four mesh points at a
// time: a corner of a uniformly chosen triangle, a point on the edges of a
// triangle chosen by area, or a point inside one.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/random/XorShiftRandom.h"

struct SkinningData;

struct ShapeMeshTriangle
{
    float area;
    uint16_t i0, i1, i2;
    uint16_t colorSlot; // the sub-mesh's place among the used ones
};

struct ShapeMeshLookupEntry
{
    float areaBefore;
    int32_t triangle;
};

// The vertex channels sampled, read in place. A stride of 0 reads one value
// for every vertex (no normals: zero; no colours: the sub-mesh colours).
struct ShapeMeshVertices
{
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 12;
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    const uint8_t* colors = nullptr;
    uint32_t colorStride = 0;
    bool floatColors = false; // four floats per colour, else four bytes
    uint32_t vertexCount = 0;
    // A skinned mesh's pose of this update: each sampled corner is posed
    // before it is blended (the table's areas stay those of the bind pose).
    const SkinningData* skin = nullptr;
};

struct ShapeMeshSubMesh
{
    const uint16_t* indices = nullptr; // null: the mesh keeps no index data
    uint32_t indexCount = 0;
    int32_t topology = 0; // 0 list, 1 strip
};

class ShapeMeshTable
{
public:
    ShapeMeshTable();
    // False (and the table empty) when a sub-mesh has no indices, another
    // topology or an index past the vertices.
    bool Build(const ShapeMeshVertices& vertices, const ShapeMeshSubMesh* subMeshes, size_t count, bool buildLookup);
    void Clear();
    bool Empty() const { return m_Triangles.empty(); }

    const dynamic_array<ShapeMeshTriangle>& Triangles() const { return m_Triangles; }
    const dynamic_array<ShapeMeshLookupEntry>& Lookup() const { return m_Lookup; }
    float TotalArea() const { return m_TotalArea; }
    // One colour per used sub-mesh (white until a renderer's materials fill them).
    dynamic_array<uint32_t>& SubMeshColors() { return m_SubMeshColors; }
    const dynamic_array<uint32_t>& SubMeshColors() const { return m_SubMeshColors; }
    // The triangle at the share u of the summed areas (0 when none is reached).
    int32_t ChooseByArea(float u) const;
    void DropLookup() { m_Lookup.clear(); }

private:
    dynamic_array<ShapeMeshTriangle> m_Triangles;
    dynamic_array<ShapeMeshLookupEntry> m_Lookup;
    dynamic_array<uint32_t> m_SubMeshColors;
    float m_TotalArea = 0.0f;
};

struct SharedMeshData;

// What a mesh shape keeps of its mesh between updates: the mesh it resolved,
// a reference to the mesh data the table was built from (so the vertex data
// stays alive and a changed mesh is seen by its new data), the table and the
// channels. A copy starts empty.
struct ShapeMeshCache
{
    ShapeMeshCache() = default;
    ShapeMeshCache(const ShapeMeshCache&) {}
    ShapeMeshCache& operator=(const ShapeMeshCache&)
    {
        Release();
        return *this;
    }
    ~ShapeMeshCache() { Release(); }
    void Release();

    // Replaces the pose of the last update (null: none).
    void SetSkinning(SkinningData* pose);

    int32_t meshID = 0;
    SharedMeshData* data = nullptr;
    SkinningData* skinning = nullptr;
    ShapeMeshTable table;
    ShapeMeshVertices vertices;
};

// Four points, one per lane; colours as 8-bit RGBA words.
struct ShapeMeshPoints
{
    Vector3f position[4];
    Vector3f normal[4];
    uint32_t color[4];
};

// Placement modes 0, 1, 2: each advances the four lanes two, two and three times.
void SampleMeshVertex(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                      XorShiftRandom4& random, ShapeMeshPoints& out);
void SampleMeshEdge(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                    XorShiftRandom4& random, ShapeMeshPoints& out);
void SampleMeshTriangle(const ShapeMeshTable& table, const ShapeMeshVertices& v, float normalOffset,
                        XorShiftRandom4& random, ShapeMeshPoints& out);

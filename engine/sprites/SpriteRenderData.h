#pragma once
// What a sprite is drawn with: the texture and where its pixels lie in it,
// the mapping from mesh positions to texels, the mesh itself and the GPU
// buffers that hold it once uploaded.
//
// The mesh and the GPU buffers are reference-counted records shared with
// render nodes in flight: every change to the geometry first takes a private
// copy of a shared record (copy on write), so a node queued for drawing keeps
// the version it was made with and the last holder frees the old one.
#include <cstdint>

#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/textures/Texture2D.h"

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Releases the GPU buffers and both references; the references stay empty.
    void Clear();

    // The mesh with one more reference; the caller gives it back with SharedMeshData::Release.
    SharedMeshData* AcquireMeshData();
    SharedMeshData* AcquireWritableMeshData();
    MeshGPUBuffers* AcquireMeshBuffers();
    // The records without a new reference: for a caller that adds the
    // references itself before the data can change (render node preparation).
    SharedMeshData* PeekMeshData() const { return m_MeshData; }
    MeshGPUBuffers* PeekMeshBuffers() const { return m_MeshBuffers; }
    void UnshareMeshData();
    void UnshareMeshBuffers();

    // rect in texels, pivotOffset = the pivot's offset from the rectangle's centre in texels.
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit);
    // The outline mesh of the texture's solid pixels inside rect, else the
    // rectangle; answers the rectangle the outline covers, in texels relative
    // to the rect rounded down to whole texels.
    Rectf GenerateTightMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude, bool isPolygon,
                            dynamic_array<dynamic_array<Vector2f>>* outlinePaths, float pixelsPerUnit, float detail);
    // false when the texture does not resolve (nothing changes then).
    bool GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    void UploadToGPU();
    void InvalidateGPUBuffers();

    Texture2D* GetTexture() const;
    bool IsReadyForDrawing() const { return m_MeshBuffers != nullptr && !m_UVsDirty && !m_UploadDirty; }
    void SetDirty()
    {
        m_UVsDirty = true;
        m_UploadDirty = true;
    }
    bool AreUVsDirty() const { return m_UVsDirty; }
    // Geometry written with its texture coordinates (sliced and tiled meshes).
    void MarkUVsGenerated() { m_UVsDirty = false; }
    bool IsUploadDirty() const { return m_UploadDirty; }

    // Read-only views for render nodes and tests.
    const SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MeshGPUBuffers* GetMeshBuffers() const { return m_MeshBuffers; }
    uint32_t GetPackingRotation() const { return (settingsRaw >> 2) & 0xF; }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
    // Where the renderers' registry holds this data (kNotRegistered when it
    // does not), so adding and removing a renderer costs the same however
    // many renderers live.
    static constexpr uint32_t kNotRegistered = ~0u;
    uint32_t registryIndex = kNotRegistered;

private:
    SharedMeshData* m_MeshData = nullptr;
    MeshGPUBuffers* m_MeshBuffers = nullptr;
    bool m_UVsDirty = true;
    bool m_UploadDirty = true;
};

// Resizes the mesh to `count` vertices holding exactly positions (channel 0)
// and first texture coordinates (channel 3) in the default stream layout.
void SetSpriteVertexCount(SharedMeshData& mesh, uint32_t count);
// Resizes the index buffer to `count` 16-bit indices (count taken as 31 bits).
void SetSpriteIndexCount(SharedMeshData& mesh, uint32_t count);

/*
 * Holds a sprite's geometry in a reference-counted CPU mesh and a matching set of GPU buffers, and
 * moves data from one to the other. A quad or outline mesh is generated, or stored geometry is
 * read; GenerateUVs then fills texture coordinates from the positions, and UploadToGPU copies the
 * result to the device. Dirty flags let the last two steps return early when nothing changed. Both
 * blocks may be shared with other holders, so writers first make sure they have their own: the
 * mesh is copied, the GPU buffers are replaced by empty ones.
 */
#include "engine/sprites/SpriteRenderData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteOutline.h"
#include "engine/sprites/SpriteVertex.h"
#include "engine/transfer/AllTransfers.h"

void SetSpriteVertexCount(SharedMeshData& mesh, uint32_t count)
{
    // Position and the first texture coordinate are the channels sprites use here; the remaining
    // ones go in the opposite mask, and all are assigned to stream 0.
    constexpr uint32_t kKeep = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    const uint32_t streams[kMaxVertexStreams] = {kAllShaderChannelsMask, 0, 0, 0};
    mesh.vertexData.Resize(count, kKeep, kAllShaderChannelsMask & ~kKeep, streams, kDefaultChannelFormats);
}

void SetSpriteIndexCount(SharedMeshData& mesh, uint32_t count)
{
    // Two bytes per index. Masking the top bit keeps the doubled value within 32 bits, and the new
    // bytes are uninitialized, so the caller must fill them.
    mesh.indexBuffer.resize_uninitialized(size_t(count & 0x7FFFFFFFu) * 2);
}

// Both blocks exist from the start, and this object keeps one reference to each until Clear.
SpriteRenderData::SpriteRenderData()
    : m_MeshData(NewWithLabel(SharedMeshData, kMemSprites, kMemSprites)),
      m_MeshBuffers(NewWithLabel(MeshGPUBuffers, kMemSprites, kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    Clear();
}

// Leaves both pointers null. The object can be filled again afterwards, because the unshare
// methods allocate when they find null.
void SpriteRenderData::Clear()
{
    if (m_MeshBuffers)
    {
        m_MeshBuffers->ReleaseAll(GetGfxDevicePtr());
        MeshGPUBuffers::Release(m_MeshBuffers);
        m_MeshBuffers = nullptr;
    }
    SharedMeshData::Release(m_MeshData);
    m_MeshData = nullptr;
}

// Copy on write: afterwards m_MeshData is non-null and no other holder sees changes made to it.
void SpriteRenderData::UnshareMeshData()
{
    if (!m_MeshData)
        m_MeshData = NewWithLabel(SharedMeshData, kMemSprites, kMemSprites);
    else if (m_MeshData->refCount.load(std::memory_order_acquire) != 1)
    {
        // The copy is made before the release, since letting go of the old block first could
        // destroy the data being copied.
        SharedMeshData* copy = NewWithLabel(SharedMeshData, kMemSprites, *m_MeshData, m_MeshData->label);
        SharedMeshData::Release(m_MeshData);
        m_MeshData = copy;
    }
}

// Unlike the mesh, shared buffers are not copied: the replacement starts empty and has to be
// uploaded again.
void SpriteRenderData::UnshareMeshBuffers()
{
    if (!m_MeshBuffers)
        m_MeshBuffers = NewWithLabel(MeshGPUBuffers, kMemVertexData, kMemVertexData);
    else if (m_MeshBuffers->refCount.load(std::memory_order_acquire) != 1)
    {
        // The old buffers stay with the nodes that still draw them.
        MeshGPUBuffers::Release(m_MeshBuffers);
        m_MeshBuffers = NewWithLabel(MeshGPUBuffers, kMemVertexData, kMemVertexData);
    }
}

// For reading. The mesh may be shared, and the caller owes one SharedMeshData::Release for the
// reference it gets.
SharedMeshData* SpriteRenderData::AcquireMeshData()
{
    if (!m_MeshData)
        UnshareMeshData();
    m_MeshData->AddRef();
    return m_MeshData;
}

SharedMeshData* SpriteRenderData::AcquireWritableMeshData()
{
    // Unsharing has to come before AddRef: with the caller's reference already counted, the mesh
    // would look shared and be copied each time.
    UnshareMeshData();
    m_MeshData->AddRef();
    return m_MeshData;
}

// Returns null when there are no buffers instead of allocating them; otherwise the caller owes one
// release.
MeshGPUBuffers* SpriteRenderData::AcquireMeshBuffers()
{
    if (!m_MeshBuffers)
        return nullptr;
    m_MeshBuffers->AddRef();
    return m_MeshBuffers;
}

Texture2D* SpriteRenderData::GetTexture() const
{
    return texture;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit)
{
    const float w = rect.width, h = rect.height;
    // Scale and pivot in texture pixels, for each axis: a 16 x 16 rect at (32, 0) with no offset
    // and 100 pixels per unit gives (100, 40, 100, 8).
    uvTransform =
        Vector4f(pixelsPerUnit, rect.x + w / 2 + pivotOffset.x, pixelsPerUnit, rect.y + h / 2 + pivotOffset.y);
    SharedMeshData* mesh = AcquireWritableMeshData();
    SetSpriteVertexCount(*mesh, 4);
    SetSpriteIndexCount(*mesh, 6);
    // Top left, top right, bottom left, bottom right, relative to the pivot. A 100 x 100 rect at
    // 100 pixels per unit spans -0.5 to 0.5; an offset of (50, 50) moves that to -1 to 0.
    const Vector3f positions[4] = {
        Vector3f((-w / 2 - pivotOffset.x) / pixelsPerUnit, (h / 2 - pivotOffset.y) / pixelsPerUnit, 0),
        Vector3f((w / 2 - pivotOffset.x) / pixelsPerUnit, (h / 2 - pivotOffset.y) / pixelsPerUnit, 0),
        Vector3f((-w / 2 - pivotOffset.x) / pixelsPerUnit, (-h / 2 - pivotOffset.y) / pixelsPerUnit, 0),
        Vector3f((w / 2 - pivotOffset.x) / pixelsPerUnit, (-h / 2 - pivotOffset.y) / pixelsPerUnit, 0),
    };
    uint32_t posStride = 0, uvStride = 0;
    uint8_t* pos = mesh->vertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    uint8_t* uv = mesh->vertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    // Texture coordinates are only zeroed here; GenerateUVs computes them once the texture is
    // available.
    const float zero[2] = {0, 0};
    for (int i = 0; i < 4; ++i)
    {
        memcpy(pos + i * posStride, &positions[i], sizeof(Vector3f));
        memcpy(uv + i * uvStride, zero, sizeof(zero));
    }
    // Both triangles run clockwise with y up, the same facing as the reversed fans of the outline
    // mesh. They share the edge between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(mesh->indexBuffer.data(), indices, sizeof(indices));
    SubMesh sub;
    sub.firstByte = 0;
    sub.indexCount = 6;
    sub.topology = kPrimitiveTriangles;
    sub.firstVertex = 0;
    sub.vertexCount = 4;
    mesh->subMeshes.push_back(sub);
    SharedMeshData::Release(mesh);
    SetDirty();
}

Rectf SpriteRenderData::GenerateTightMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude,
                                          bool isPolygon, dynamic_array<dynamic_array<Vector2f>>* outlinePaths,
                                          float pixelsPerUnit, float detail)
{
    SharedMeshData* mesh = AcquireWritableMeshData();
    // This full-size default is what the caller gets when outline generation gives up early.
    Rectf covered(0, 0, rect.width, rect.height);
    // The tolerance of 0 makes each pixel with non-zero alpha solid, so faint edges stay inside
    // the outline.
    GenerateSpriteOutlineMesh(GetTexture(), rect, pivotOffset, 0, true, extrude, true, isPolygon, pixelsPerUnit, detail,
                              outlinePaths, mesh, &covered, &uvTransform);
    // Less than two bytes means not even one 16-bit index, so there is no outline to draw and the
    // quad takes its place.
    if (mesh->indexBuffer.size() < 2)
    {
        // The outline step may have appended an empty sub-mesh, which would otherwise sit in front
        // of the quad's.
        mesh->subMeshes.clear_dealloc();
        // Given back before GenerateQuadMesh, which would otherwise count two references and copy
        // the mesh needlessly.
        SharedMeshData::Release(mesh);
        GenerateQuadMesh(rect, pivotOffset, pixelsPerUnit);
        return covered;
    }
    SharedMeshData::Release(mesh);
    SetDirty();
    return covered;
}

bool SpriteRenderData::GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    // True means the coordinates are current, whether or not this call did any work.
    if (!m_UVsDirty && !force)
        return true;
    Texture2D* tex = GetTexture();
    // The dirty flag stays set here, so a later call tries again once the texture resolves.
    if (!tex)
        return false;
    SharedMeshData* mesh = AcquireWritableMeshData();
    VertexData& vd = mesh->vertexData;
    uint32_t count = vd.GetVertexCount();
    // A mesh without vertices or without either channel has nothing to compute, yet still counts
    // as done.
    if (count > 0 && vd.HasChannel(kShaderChannelVertex) && vd.HasChannel(kShaderChannelTexCoord0))
    {
        uint32_t posStride = 0, uvStride = 0;
        const uint8_t* pos = vd.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
        uint8_t* uv = vd.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
        ComputeSpriteUVs(uv, uvStride, count, pos, posStride, *tex, pivot, rect, uvTransform, textureRect,
                         downscaleMultiplier, textureRectOffset, GetPackingRotation());
    }
    SharedMeshData::Release(mesh);
    m_UVsDirty = false;
    // The CPU copy has changed, so UploadToGPU must run after this for the new coordinates to be
    // drawn.
    m_UploadDirty = true;
    return true;
}

void SpriteRenderData::UploadToGPU()
{
    if (!m_UploadDirty)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device the flag stays set and the upload is left to a later call.
    if (!device)
        return;
    // Comes before ReleaseAll so that only this object's own buffers are freed, not ones another
    // holder still draws from.
    UnshareMeshBuffers();
    m_MeshBuffers->ReleaseAll(device);
    SharedMeshData* mesh = AcquireMeshData();
    const VertexData& vd = mesh->vertexData;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = vd.GetStream(s);
        MeshGPUBuffers::Stream& slot = m_MeshBuffers->streams[s];
        // Streams that carry no channel or no data get no buffer.
        if (vd.GetVertexCount() == 0 || stream.channelMask == 0 || !vd.GetDataPtr())
        {
            m_MeshBuffers->ReleaseVertexBuffer(device, s);
            continue;
        }
        GfxBufferDesc desc;
        // A stride of 20 bytes and 4 vertices make 80 bytes.
        desc.size = uint32_t(stream.stride) * vd.GetVertexCount();
        desc.target = kGfxBufferTargetVertex;
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = stream.stride;
        // Immutable buffers take their contents at creation, which is why changed geometry means
        // new buffers rather than an update.
        slot.buffer = device->CreateBuffer(desc, vd.GetDataPtr() + stream.offset);
        if (slot.buffer)
            device->SetBufferName(slot.buffer, "Sprite-Mesh-VB");
        slot.stride = stream.stride;
    }
    m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vd.GetLayout());
    if (mesh->indexBuffer.size() >= 2)
    {
        GfxBufferDesc desc;
        // Rounds down to whole indices: 13 bytes would give 12.
        desc.size = uint32_t(mesh->indexBuffer.size() / 2) * 2;
        desc.target = kGfxBufferTargetIndex;
        desc.mode = kGfxBufferModeImmutable;
        m_MeshBuffers->indexBuffer = device->CreateBuffer(desc, mesh->indexBuffer.data());
        if (m_MeshBuffers->indexBuffer)
            device->SetBufferName(m_MeshBuffers->indexBuffer, "Sprite-Mesh-IB");
    }
    SharedMeshData::Release(mesh);
    m_UploadDirty = false;
}

void SpriteRenderData::InvalidateGPUBuffers()
{
    // If the buffers are shared, this swaps in an empty set, and the release below then leaves the
    // other holders' buffers alone.
    UnshareMeshBuffers();
    m_MeshBuffers->ReleaseAll(GetGfxDevicePtr());
    SetDirty();
}

namespace
{
// Stored geometry that names index bytes or vertices it does not have would
// make every draw read outside its buffers; such a mesh is dropped whole.
bool SpriteGeometryIsSound(const SharedMeshData& mesh)
{
    uint32_t vertexCount = mesh.vertexData.GetVertexCount();
    // An odd number of bytes cannot be a list of 16-bit indices.
    if (mesh.indexBuffer.size() & 1)
        return false;
    for (const SubMesh& sm : mesh.subMeshes)
    {
        // Computed in 64 bits: an index count of 0x80000000 doubles to 0x100000000, which 32 bits
        // would wrap to 0 and let through.
        uint64_t end = uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * 2;
        // An odd start would also misalign the 16-bit reads below.
        if ((sm.firstByte & 1) || end > mesh.indexBuffer.size())
            return false;
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.indexBuffer.data() + sm.firstByte);
        // With 4 vertices the indices 0 to 3 pass and 4 fails. A mesh without sub-meshes never
        // gets here and passes.
        for (uint32_t i = 0; i < sm.indexCount; ++i)
            if (indices[i] >= vertexCount)
                return false;
    }
    return true;
}
} // namespace

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Reading fills m_MeshData in place, so it must not be shared; this also allocates the mesh if
    // Clear left it null.
    UnshareMeshData();
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(m_MeshData->subMeshes, "m_SubMeshes", kAlignAfter);
    // Version 1 stored whole vertices and a separate index list. Reading converts them into the
    // buffers that newer data stores directly.
    if (transfer.IsStoredVersionAtMost(1))
    {
        dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        transfer.Transfer(vertices, "vertices", kAlignAfter);
        transfer.Transfer(indices, "indices", kAlignAfter);
        if constexpr (TransferFunction::kIsReading)
        {
            // The vertex limit matters because the indices are 16-bit; data that fails this test
            // is not converted.
            if (!vertices.empty() && !indices.empty() && vertices.size() <= Mesh::kMaxVertices)
            {
                SetSpriteIndexCount(*m_MeshData, uint32_t(indices.size()));
                memcpy(m_MeshData->indexBuffer.data(), indices.data(), indices.size() * 2);
                // Resized first, because the channel pointers fetched below would not survive a
                // resize.
                SetSpriteVertexCount(*m_MeshData, uint32_t(vertices.size()));
                uint32_t posStride = 0, uvStride = 0;
                uint8_t* pos = m_MeshData->vertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
                uint8_t* uv = m_MeshData->vertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
                for (size_t i = 0; i < vertices.size(); ++i)
                {
                    memcpy(pos + i * posStride, &vertices[i].pos, sizeof(Vector3f));
                    memcpy(uv + i * uvStride, &vertices[i].uv, sizeof(Vector2f));
                }
                // Replaces the sub-meshes read above with a single one spanning all the converted
                // indices and vertices.
                m_MeshData->subMeshes.clear();
                SubMesh sub;
                sub.indexCount = uint32_t(indices.size());
                sub.vertexCount = uint32_t(vertices.size());
                m_MeshData->subMeshes.push_back(sub);
            }
        }
    }
    else
    {
        transfer.Transfer(m_MeshData->indexBuffer, "m_IndexBuffer", kAlignAfter);
        transfer.Transfer(m_MeshData->vertexData, "m_VertexData", kAlignAfter);
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    if constexpr (TransferFunction::kIsReading)
    {
        // Checked last, when sub-meshes, indices and vertices have been read, so one test covers
        // both stored versions.
        if (!SpriteGeometryIsSound(*m_MeshData))
        {
            ErrorString("Sprite render data refers to indices or vertices it does not hold; its mesh is dropped");
            // All three are emptied together so that they still agree; UploadToGPU then creates no
            // buffers. The textures and rectangles that were read are kept.
            m_MeshData->subMeshes.clear();
            m_MeshData->indexBuffer.clear();
            SetSpriteVertexCount(*m_MeshData, 0);
        }
    }
}

// The template's body is only in this source file, so a transfer type used elsewhere needs its own
// line here or linking fails.
template void SpriteRenderData::Transfer(BinaryReadTransfer&);
template void SpriteRenderData::Transfer(BinaryWriteTransfer&);
template void SpriteRenderData::Transfer(ConvertingReadTransfer&);
template void SpriteRenderData::Transfer(TypeTreeBuildTransfer&);
template void SpriteRenderData::Transfer(ReferenceRemapTransfer&);

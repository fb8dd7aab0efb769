// The mesh's stored form: one routine for every transfer kind, with the
// compressed alternative of the geometry, the upgrade of legacy vertex
// arrays, and the checks that keep loaded geometry inside its own arrays.
#include <algorithm>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/CompressedMesh.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"

namespace
{
// With this option the geometry is stored plain whatever the mesh's level.
constexpr TransferFlags kTransferMeshGeometryPlain = 0x4000;

// Raw byte blobs have no element type to swap by, so the routine asks here whether it must reorder
// them itself.
template <class TransferFunction> bool SwapsEndianness(TransferFunction& transfer)
{
    return (transfer.GetFlags() & kTransferSwapEndianness) != 0;
}

// Stored versions up to 5 keep each vertex attribute in an array of its own. They are read into
// these temporary arrays and then copied into the channel-based vertex data; an array that stays
// empty means the mesh lacks that attribute.
struct LegacyGeometry
{
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv1 = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector4f> tangents = dynamic_array<Vector4f>(kMemTempAlloc);
    dynamic_array<Vector3f> normals = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors = dynamic_array<ColorRGBA32>(kMemTempAlloc);
};

// Spreads a tightly packed array over one channel, stepping by the channel's stride, so the
// channel's stored element must have T's size. An absent channel gives a null pointer and nothing
// is copied. With 100 vertices and 80 values, 80 are written and the other 20 vertices are left as
// they were.
template <typename T> void CopyLegacy(VertexData& vd, int channel, const dynamic_array<T>& values)
{
    uint32_t stride = 0;
    uint8_t* p = vd.GetChannelPointer(channel, 0, &stride);
    uint32_t n = std::min<uint32_t>(vd.GetVertexCount(), static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; p && i < n; ++i, p += stride)
        memcpy(p, &values[i], sizeof(T));
}
} // namespace

// Loaded geometry that names vertices or index bytes it does not have would
// make every draw read outside its buffers: it is refused as a whole.
static bool LoadedGeometryIsSound(Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedData();
    uint32_t vertexCount = mesh.GetVertexCount();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sm = shared.subMeshes[s];
        // Added in 64 bits because a damaged record could wrap a 32-bit sum back into range. A
        // first byte of 12 with 6 indices ends at byte 24, which a buffer of exactly 24 bytes
        // still satisfies.
        uint64_t end = uint64_t(sm.firstByte) + uint64_t(sm.indexCount) * 2;
        // The bytes are read as 16-bit indices below, so an odd start is refused along with a
        // range that ends too late. This has to precede the index loop, which reads the range
        // without further checks.
        if ((sm.firstByte & 1) || end > shared.indexBuffer.size())
        {
            ErrorString(FormatString("Mesh '%s': sub-mesh %u reaches past the index buffer (%llu of %zu bytes); "
                                     "the mesh is not drawn",
                                     mesh.GetName(), s, static_cast<unsigned long long>(end), shared.indexBuffer.size())
                            .c_str());
            return false;
        }
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(shared.indexBuffer.data() + sm.firstByte);
        for (uint32_t i = 0; i < sm.indexCount; ++i)
            if (indices[i] >= vertexCount)
            {
                ErrorString(FormatString("Mesh '%s': sub-mesh %u has index %u but only %u vertices; the mesh is not "
                                         "drawn",
                                         mesh.GetName(), s, indices[i], vertexCount)
                                .c_str());
                return false;
            }
    }
    return true;
}

// One body serves reading and writing, so a change in the sequence of the transfer calls changes
// the stored layout for both. What applies to loading alone sits under kIsReading and is not
// compiled into the other transfers.
template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // The fields below are transferred straight into and out of m_Shared, so the mesh first needs
    // shared data of its own; otherwise a load would also alter the data seen by other holders.
    UnshareMeshData();
    bool colorsWereInDeviceOrder = (m_State & kColorsInDeviceOrder) != 0;
    RestoreColorByteOrder(true);

    transfer.Transfer(m_Shared->subMeshes, "m_SubMeshes", kAlignAfter);
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Transfer(m_Shared->bindPoses, "m_BindPose", kAlignAfter);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kAlignAfter);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kAlignAfter);
    transfer.Align();

    // Level 0 is plain, and so is any level when the option is set. Reader and writer must reach
    // the same answer, because it decides whether the geometry is looked for in the plain fields
    // or in the compressed record.
    bool plain = m_MeshCompression == 0 || (transfer.GetFlags() & kTransferMeshGeometryPlain) != 0;
    if (plain)
    {
        transfer.Transfer(m_Shared->indexBuffer, "m_IndexBuffer", kAlignAfter);
        // The indices travel as bytes, which the transfer cannot reorder as 16-bit values, so each
        // pair is exchanged here: bytes 12 34 become 34 12. The bound i + 1 keeps an odd last byte
        // from being paired with one past the end.
        if constexpr (TransferFunction::kIsReading)
            if (SwapsEndianness(transfer))
                for (size_t i = 0; i + 1 < m_Shared->indexBuffer.size(); i += 2)
                    std::swap(m_Shared->indexBuffer[i], m_Shared->indexBuffer[i + 1]);
        transfer.Transfer(m_Shared->skin, "m_Skin", kAlignAfter);
        if (transfer.IsStoredVersionAtMost(5))
        {
            LegacyGeometry legacy;
            transfer.Transfer(legacy.vertices, "m_Vertices", kAlignAfter);
            transfer.Transfer(legacy.uv, "m_UV", kAlignAfter);
            transfer.Transfer(legacy.uv1, "m_UV1", kAlignAfter);
            transfer.Transfer(legacy.tangents, "m_Tangents", kAlignAfter);
            transfer.Transfer(legacy.normals, "m_Normals", kAlignAfter);
            transfer.Transfer(legacy.colors, "m_Colors", kAlignAfter);
            if constexpr (TransferFunction::kIsReading)
            {
                // The count follows the positions alone, capped at the vertex limit; other arrays
                // may be shorter or longer, and CopyLegacy limits each copy.
                uint32_t count = static_cast<uint32_t>(std::min<size_t>(legacy.vertices.size(), kMaxVertices));
                uint32_t channels = 1u << kShaderChannelVertex;
                if (!legacy.normals.empty())
                    channels |= 1u << kShaderChannelNormal;
                if (!legacy.tangents.empty())
                    channels |= 1u << kShaderChannelTangent;
                if (!legacy.uv.empty())
                    channels |= 1u << kShaderChannelTexCoord0;
                if (!legacy.uv1.empty())
                    channels |= 1u << kShaderChannelTexCoord1;
                if (!legacy.colors.empty())
                    channels |= 1u << kShaderChannelColor;
                uint32_t streams[kMaxVertexStreams];
                GetStreamSplit(streams);
                // The channels must exist before the copies, since CopyLegacy skips a channel that
                // has no storage. Only channels with legacy data were put in the mask, so a mesh
                // without normals gets none.
                ResizeVerticesWithFormats(count, channels, 0, kDefaultChannelFormats, streams);
                VertexData& vd = m_Shared->vertexData;
                CopyLegacy(vd, kShaderChannelVertex, legacy.vertices);
                CopyLegacy(vd, kShaderChannelNormal, legacy.normals);
                CopyLegacy(vd, kShaderChannelTexCoord0, legacy.uv);
                CopyLegacy(vd, kShaderChannelTexCoord1, legacy.uv1);
                CopyLegacy(vd, kShaderChannelTangent, legacy.tangents);
                CopyLegacy(vd, kShaderChannelColor, legacy.colors);
            }
        }
        else
        {
            transfer.Transfer(m_Shared->vertexData, "m_VertexData", kAlignAfter);
            if constexpr (TransferFunction::kIsReading)
                if (SwapsEndianness(transfer))
                    m_Shared->vertexData.SwapEndian();
        }
    }
    else
    {
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertexData;
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kAlignAfter);
        transfer.Transfer(skin, "m_Skin", kAlignAfter);
        transfer.Transfer(vertexData, "m_VertexData", kAlignAfter);
    }

    // This record is transferred in both forms and stays empty for plain geometry. It is filled
    // only for a binary write, so other transfer kinds never run the compressor.
    CompressedMesh compressed;
    if constexpr (TransferFunction::kKindID == kTransferKindBinaryWrite)
    {
        MeshCompressionWidths widths;
        if (!plain && GetMeshCompressionWidths(m_MeshCompression, widths))
            CompressMesh(compressed, *this, widths);
    }
    transfer.Transfer(compressed, "m_CompressedMesh");
    // Unpacking comes before the vertex and index checks further down, so those cover compressed
    // and plain geometry alike.
    if constexpr (TransferFunction::kIsReading)
        if (!plain)
            DecompressMesh(compressed, *this);

    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    // The baked collision data is not kept by the mesh: a write passes these arrays empty, and a
    // load hands their bytes to the collision interface, after which they go.
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangle(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kAlignAfter);
    transfer.Transfer(bakedTriangle, "m_BakedTriangleCollisionMesh", kAlignAfter);

    if constexpr (TransferFunction::kIsReading)
    {
        // Shapes built from the previous geometry are released first, even when the load brings no
        // baked data to replace them.
        m_Collision.Release();
        if (const MeshCollisionInterface* p = GetMeshCollisionInterface(); p && p->createFromBaked)
        {
            if (!bakedConvex.empty())
                m_Collision.convex =
                    p->createFromBaked(1, bakedConvex.data(), static_cast<uint32_t>(bakedConvex.size()));
            if (!bakedTriangle.empty())
                m_Collision.triangle =
                    p->createFromBaked(0, bakedTriangle.data(), static_cast<uint32_t>(bakedTriangle.size()));
        }
        // This must run before the index check. Once the vertices are dropped the count is 0, so
        // any remaining index fails that check and the sub-meshes are emptied too.
        if (GetVertexCount() > kMaxVertices)
        {
            // Indices are 16-bit: no draw can reach vertices past the limit.
            ErrorString(FormatString("Mesh '%s': %u stored vertices are more than a mesh may have (%u); the vertices "
                                     "are dropped",
                                     GetName(), GetVertexCount(), kMaxVertices)
                            .c_str());
            // After the swap the local object holds the oversized data and frees it when the block
            // ends, while the mesh keeps an empty one with the right owner label.
            VertexData empty;
            empty.SetOwnerLabel(m_Shared->label);
            m_Shared->vertexData.Swap(empty);
        }
        if (!LoadedGeometryIsSound(*this))
        {
            // The sub-meshes stay in place with empty ranges, so their number is unchanged. A
            // range of 0 bytes at offset 0 fits the cleared buffer.
            m_Shared->indexBuffer.clear();
            for (SubMesh& sm : m_Shared->subMeshes)
            {
                sm.firstByte = 0;
                sm.indexCount = 0;
                sm.firstVertex = 0;
                sm.vertexCount = 0;
            }
        }
        // Everything derived from the former geometry is stale after a load, so both parts are
        // marked changed and the derived data is dropped.
        m_State |= kVerticesChanged | kIndicesChanged;
        ClearDerivedData();
    }
    if (colorsWereInDeviceOrder)
        m_State |= kColorsInDeviceOrder;
}
ORVEX_IMPLEMENT_TRANSFERS(Mesh)

void RegisterMeshClasses()
{
    // Repeated calls register nothing twice. The flag is set before the work, so a nested call
    // returns at once too.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    TypeRegistry::RegisterType({&Mesh::s_TypeRecord});
    TypeRegistry::RegisterType({&MeshFilter::s_TypeRecord});
    MeshFilter::InitializeClass();
}

// Defined with the object system's own class registration.

namespace
{
// Whatever links the mesh class registers it with the object system before start-up.
struct MeshClassRegistration
{
    // Runs during static initialisation, so it only hands over the function's address; the type
    // records are touched later, when that function is called.
    MeshClassRegistration() { AddNativeClassRegistration(&RegisterMeshClasses); }
} s_MeshClassRegistration;
} // namespace

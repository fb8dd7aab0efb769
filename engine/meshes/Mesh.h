#pragma once
// The geometry asset: vertex channels, a 16-bit index buffer cut into
// sub-meshes, bounds, blend shapes, bind poses and bone weights.
//
// The geometry lives in a reference-counted SharedMeshData that render nodes
// and other threads hold while they read it; every writer first takes a
// private copy when the record is shared (copy on write). The mesh uploads
// into GPU buffers on demand, tracks what changed since the last upload,
// tells its users and listeners of changes, and, when loaded as not
// readable, drops its CPU copy after the first upload.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/SubMesh.h"
#include "engine/meshes/VertexData.h"
#include "engine/objects/NamedObject.h"

class MessageDescriptor;
class Mesh;

extern MessageDescriptor kDidModifyMesh;       // "OnDidModifyMesh"
extern MessageDescriptor kDidModifyMeshBounds; // "OnDidModifyMeshBounds"
extern MessageDescriptor kDidModifyMeshDelete; // "OnDidModifyMeshDelete"

// The two strongest bone weights of a vertex, renormalised to sum to 1.
struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct SharedMeshData
{
    explicit SharedMeshData(MemoryLabel label);
    // A deep copy with its own count of 1.
    SharedMeshData(const SharedMeshData& other, MemoryLabel label);

    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer = dynamic_array<uint8_t>(kMemVertexData); // 16-bit indices
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f> bindPoses = dynamic_array<Matrix4x4f>(kMemVertexData);
    dynamic_array<BoneWeights4> skin = dynamic_array<BoneWeights4>(kMemVertexData);
    // Derived from the skin on first request, dropped whenever the geometry changes.
    dynamic_array<BoneWeights2> twoBoneWeights = dynamic_array<BoneWeights2>(kMemVertexData);
    dynamic_array<int32_t> oneBoneIndices = dynamic_array<int32_t>(kMemVertexData);

    uint32_t GetIndexCount() const { return static_cast<uint32_t>(indexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(indexBuffer.data()); }
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    static void Release(SharedMeshData* data);
    // Drops `count` references at once; the last frees the data.
    static void ReleaseRefs(SharedMeshData* data, int32_t count);
};

struct BlendShapeVertex
{
    Vector3f vertex, normal, tangent;
    uint32_t index = 0;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents", kAlignAfter);
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    CoreString name = CoreString(kMemVertexData);
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", kAlignAfter);
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices = dynamic_array<BlendShapeVertex>(kMemDynamicArray);
    dynamic_array<MeshBlendShape> shapes = dynamic_array<MeshBlendShape>(kMemDynamicArray);
    dynamic_array<MeshBlendShapeChannel> channels = dynamic_array<MeshBlendShapeChannel>(kMemDynamicArray);
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemDynamicArray);
    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices", kAlignAfter);
        transfer.Transfer(shapes, "shapes", kAlignAfter);
        transfer.Transfer(channels, "channels", kAlignAfter);
        transfer.Transfer(fullWeights, "fullWeights", kAlignAfter);
    }
};

// Told when a mesh goes away or its bounds change.
class MeshListener
{
public:
    virtual ~MeshListener() = default;
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// What the mesh asks of the 3D physics module for its collision meshes; all
// entries stay null while no physics module is present.
struct MeshCollisionInterface
{
    // kind 0 triangle mesh, 1 convex mesh; 0 when nothing was made.
    uintptr_t (*cookMesh)(Mesh& mesh, int kind) = nullptr;
    uintptr_t (*createFromBaked)(int kind, const uint8_t* bytes, uint32_t count) = nullptr;
    void (*releaseTriangle)(uintptr_t handle) = nullptr;
    void (*releaseConvex)(uintptr_t handle) = nullptr;
};
void SetMeshCollisionInterface(const MeshCollisionInterface* physics);
const MeshCollisionInterface* GetMeshCollisionInterface();

struct CookedCollisionMeshes
{
    uintptr_t convex = 0;
    uintptr_t triangle = 0;
    bool stale = false;
    void Release();
    void MarkStale() { stale = stale || convex != 0 || triangle != 0; }
    void Cook(Mesh& mesh);
};

// Options of Mesh::SetIndexData.
enum MeshIndexOptions : uint32_t
{
    kMeshIndices16Bit = 1,
    kMeshKeepSubMeshBounds = 2,
};

class Mesh : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    enum StateBits : uint8_t
    {
        kVerticesChanged = 1,
        kIndicesChanged = 2,
        kDynamicUsage = 4,
        kSecondBufferHint = 8,
        kColorsInDeviceOrder = 16,
    };
    static constexpr uint32_t kMaxVertices = 65535;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadOnLoadingThread() override;

    // ---- reading
    const SharedMeshData& GetSharedData() const { return *m_Shared; }
    const VertexData& GetVertexData() const { return m_Shared->vertexData; }
    uint32_t GetVertexCount() const { return m_Shared->vertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_Shared->vertexData.GetChannelMask(); }
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_Shared->subMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t i) const { return m_Shared->subMeshes[i]; }
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;
    uint32_t GetTotalIndexCount() const { return m_Shared->GetIndexCount(); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& box) { m_LocalAABB = box; }
    uint8_t GetStateBits() const { return m_State; }
    uint32_t GetMeshID() const { return m_MeshID; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    BlendShapeData& GetBlendShapes() { return m_Shapes; }
    const dynamic_array<BoneWeights4>& GetBoneWeights() const { return m_Shared->skin; }
    // Bone weights for 1 (int32 bone indices), 2 (BoneWeights2) or 4
    // (BoneWeights4) bones per vertex; null without weights or for another count.
    const void* GetBoneWeights(int bonesPerVertex);
    void SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_Shared->bindPoses; }
    void SetBindPoses(const Matrix4x4f* poses, uint32_t count);
    // The name hashes of the bones, in bind-pose order, and of the root bone:
    // what an avatar skeleton's node ids are matched against.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    CookedCollisionMeshes& GetCollisionMeshes() { return m_Collision; }

    // Positions as 3 floats, colours as 4 bytes (converted from the stored format).
    void GetVertices(Vector3f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    // The sub-mesh's indices widened to 32 bits; false (and empty) for a bad sub-mesh.
    bool GetIndices(uint32_t subMesh, dynamic_array<uint32_t>& out) const;
    // The device draw range; strips or quads draw their triangle-list copy
    // when asked to (quads whenever the flag is clear).
    DrawBuffersRange GetSubMeshDrawRange(uint32_t subMesh, bool replaceStrips) const;

    SharedMeshData* AcquireSharedMeshData();
    MeshGPUBuffers* AcquireGpuBuffers();

    // ---- writing (main thread)
    bool SetVertices(const Vector3f* values, uint32_t count);
    bool SetNormals(const Vector3f* values, uint32_t count);
    bool SetTangents(const Vector4f* values, uint32_t count);
    bool SetUv(int set, const float* values, int components, uint32_t count);
    bool SetColors32(const ColorRGBA32* values, uint32_t count);
    bool SetColors(const ColorRGBAf* values, uint32_t count);
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int32_t topology,
                    bool recomputeBounds = true);
    bool SetIndexData(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t options);
    void SetSubMeshCount(uint32_t count, bool recomputeBounds = true);
    void Clear(bool keepVertexLayout);
    void ResizeVertices(uint32_t count, uint32_t channels);
    void ResizeVerticesWithFormats(uint32_t count, uint32_t channels, uint32_t forced,
                                   const VertexFormatDimension formats[kShaderChannelCount],
                                   const uint32_t streamMasks[kMaxVertexStreams]);
    void AddChannel(int channel);
    void SetChannelFormat(int channel, uint32_t format, uint32_t dimension);
    void RemoveChannel(int channel);
    void GetStreamSplit(uint32_t out[kMaxVertexStreams]) const;
    // This mesh becomes the source moved by the matrix: positions as points,
    // normals by the inverse transpose and tangents by the matrix, both
    // normalised (zero when shorter than 1e-5), everything else copied; the
    // bounds are copied untransformed.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void MarkModified(uint32_t channelMask, bool indicesChanged);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void CalculateBounds();
    void CalculateSubMeshBounds(uint32_t subMesh);
    // A private copy of the shared geometry when others hold it.
    void UnshareMeshData();
    void RestoreColorByteOrder(bool convert);
    void ApplyDeviceColorByteOrder(bool convert);
    // Vertex bytes for writers that fill a resized block directly (decompression).
    VertexData& GetWritableVertexData() { return m_Shared->vertexData; }
    dynamic_array<uint8_t>& GetWritableIndexBuffer() { return m_Shared->indexBuffer; }
    dynamic_array<BoneWeights4>& GetWritableSkin() { return m_Shared->skin; }
    void SetStateBits(uint8_t bits) { m_State |= bits; }
    void ClearStateBits(uint8_t bits) { m_State &= static_cast<uint8_t>(~bits); }

    // ---- users and listeners
    void AddUser(Object* user);
    void RemoveUser(Object* user);
    void AddListener(MeshListener* listener);
    void RemoveListener(MeshListener* listener);
    void NotifyUsers(MessageDescriptor& message);

    // ---- GPU side
    void UploadMeshData();
    void UploadIfChanged()
    {
        if (m_State & (kVerticesChanged | kIndicesChanged))
            UploadMeshData();
    }
    // Bindings for the requested channels; false when there is nothing to draw.
    bool GetVertexStreams(MeshVertexStreams& out, uint32_t requestedChannels, Mesh* additional = nullptr);
    void ReleaseGpuData();
    void UnshareGpuBuffers();
    const MeshGPUBuffers& GetGpuBuffers() const { return *m_GpuBuffers; }
    void UploadAfterLoad();

private:
    bool CheckChannelCount(uint32_t count, int channel);
    // Drops what is derived from the geometry (the one- and two-bone weights).
    void ClearDerivedData();
    VertexFormatDimension CurrentOrDefault(int channel) const;
    template <typename T> void CopyIntoChannel(int channel, const T* values, uint32_t count);

    SharedMeshData* m_Shared = nullptr;
    MeshGPUBuffers* m_GpuBuffers = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_State = kVerticesChanged | kIndicesChanged;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    CookedCollisionMeshes m_Collision;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    dynamic_array<Object*> m_Users;
    dynamic_array<MeshListener*> m_Listeners;
};

// Registers the Mesh class with the type registry (also done by linking this library).
void RegisterMeshClasses();

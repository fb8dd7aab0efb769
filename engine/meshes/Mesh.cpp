// The mesh asset.
//
//   1. shared geometry, collision meshes, class record
//   2. life cycle
//   3. reading
//   4. vertex channel setters
//   5. indices and sub-meshes
//   6. resizing and channels
//   7. bounds and notifications
//   8. GPU upload and draw bindings
#include "engine/meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/memory/HandleTable.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/MessageDispatcher.h"

// Keeps a mesh's geometry in one reference-counted record and its GPU buffers in another, so that
// renderers and the device can hold on to either while the mesh changes. Writers first take a
// private copy of the geometry record if somebody else holds it, then edit it and set state bits
// for changed vertices or indices. Uploading turns the marked data into buffers and clears the
// bits; asking for the vertex streams does this on demand. Edits also mark the collision meshes
// stale, drop skinning data derived from the geometry, and tell registered users by message.
// Listeners are called directly when bounds change or the mesh is destroyed.
MessageDescriptor kDidModifyMesh("OnDidModifyMesh", 0);
MessageDescriptor kDidModifyMeshBounds("OnDidModifyMeshBounds", 0);
MessageDescriptor kDidModifyMeshDelete("OnDidModifyMeshDelete", 0);

// ---- 1. shared geometry, collision meshes, class record

ORVEX_DEFINE_OBJECT_CLASS(Mesh, "Mesh", "", kClassID_Mesh, false, false)

SharedMeshData::SharedMeshData(MemoryLabel label) : label(label), subMeshes(label)
{
    vertexData.SetOwnerLabel(label);
}

// Copies the geometry but not the derived two-bone and one-bone arrays. They start empty in the
// copy, and GetBoneWeights rebuilds them when asked.
SharedMeshData::SharedMeshData(const SharedMeshData& other, MemoryLabel label)
    : label(label), vertexData(other.vertexData, kAllShaderChannelsMask, label), indexBuffer(other.indexBuffer),
      subMeshes(label), bindPoses(other.bindPoses), skin(other.skin)
{
    subMeshes.assign(other.subMeshes.begin(), other.subMeshes.end());
}

void SharedMeshData::Release(SharedMeshData* data)
{
    ReleaseRefs(data, 1);
}

void SharedMeshData::ReleaseRefs(SharedMeshData* data, int32_t count)
{
    // fetch_sub returns the count before the subtraction, so exactly one caller sees its own share
    // equal to what was left and deletes the record. With 3 references, dropping 2 returns 3 and
    // keeps it; dropping 1 more returns 1 and deletes it. The acquire-release order makes other
    // holders' earlier writes visible before the deletion.
    if (data && count > 0 && data->refCount.fetch_sub(count, std::memory_order_acq_rel) == count)
        DeleteWithLabel(data, data->label);
}

namespace
{
// The graphics device drops references through this (in its command order).
const bool s_DeviceReleaseInstalled = []
{
    SetGfxSharedMeshDataRelease(SharedMeshData::Release);
    return true;
}();
} // namespace

namespace
{
// Null until an interface is set. Cooking and releasing test both this and the function pointer
// before a call.
const MeshCollisionInterface* s_Physics = nullptr;

// Built on first use, which avoids depending on the order in which static objects are initialised.
HandleTable& MeshIDGenerator()
{
    static HandleTable s_Table(kMemMesh);
    return s_Table;
}
} // namespace

// Keeps the pointer and not a copy, so the interface must outlive its use by meshes.
void SetMeshCollisionInterface(const MeshCollisionInterface* physics)
{
    s_Physics = physics;
}

const MeshCollisionInterface* GetMeshCollisionInterface()
{
    return s_Physics;
}

// Handles are reset to 0 even when no interface is there to release them, so that a later Cook
// builds them again.
void CookedCollisionMeshes::Release()
{
    if (triangle && s_Physics && s_Physics->releaseTriangle)
        s_Physics->releaseTriangle(triangle);
    triangle = 0;
    if (convex && s_Physics && s_Physics->releaseConvex)
        s_Physics->releaseConvex(convex);
    convex = 0;
}

// The usage flags are compared as whole values, so a combination such as 6 cooks neither form
// here. A handle that is already set is kept and not cooked again.
void CookedCollisionMeshes::Cook(Mesh& mesh)
{
    if (!s_Physics || !s_Physics->cookMesh)
        return;
    if (mesh.GetMeshUsageFlags() == 4 && !triangle)
        triangle = s_Physics->cookMesh(mesh, 0);
    if (mesh.GetMeshUsageFlags() == 2 && !convex)
        convex = s_Physics->cookMesh(mesh, 1);
}

// ---- 2. life cycle

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_Users(label), m_Listeners(label)
{
    m_Shared = NewWithLabel(SharedMeshData, label, label);
    m_GpuBuffers = NewWithLabel(MeshGPUBuffers, label, label);
    // Starts with one empty sub-mesh, so indices can be set on sub-mesh 0 without calling
    // SetSubMeshCount.
    m_Shared->subMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    // Objects destroyed without their clean-up (loading failures) still give
    // back their records, and their buffers when nobody else holds them.
    if (m_GpuBuffers && m_GpuBuffers->refCount.load(std::memory_order_acquire) == 1)
        m_GpuBuffers->ReleaseAll(GetGfxDevicePtr());
    // After a normal CleanupBeforeDestroy the pointer is null and this does nothing.
    SharedMeshData::Release(m_Shared);
    MeshGPUBuffers::Release(m_GpuBuffers);
}

// Users hear of the deletion first, while geometry and buffers still exist. The records are
// dropped after the collision and GPU data, and their pointers are nulled so that the destructor
// does not release them a second time.
void Mesh::CleanupBeforeDestroy()
{
    NotifyUsers(kDidModifyMeshDelete);
    m_Users.clear();
    // The calls go over a copy and the list is already empty, so a listener may call
    // RemoveListener from OnMeshDestroyed without disturbing the loop.
    dynamic_array<MeshListener*> listeners(m_Listeners);
    m_Listeners.clear();
    for (MeshListener* listener : listeners)
        listener->OnMeshDestroyed(*this);
    m_Collision.Release();
    ReleaseGpuData();
    SharedMeshData::Release(m_Shared);
    m_Shared = nullptr;
    MeshGPUBuffers::Release(m_GpuBuffers);
    m_GpuBuffers = nullptr;
    if (m_MeshID)
        MeshIDGenerator().Free(m_MeshID);
    m_MeshID = 0;
    Super::CleanupBeforeDestroy();
}

void Mesh::AwakeFromLoadOnLoadingThread()
{
    m_Collision.Cook(*this);
}

void Mesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Meshes made from code upload when they are first drawn.
    if (mode & kAwakeLoadedFromFile)
        UploadAfterLoad();
    // An ID of 0 means none yet. A mesh that awakes again keeps the one it has;
    // CleanupBeforeDestroy returns it to the table.
    if (!m_MeshID)
        m_MeshID = MeshIDGenerator().AllocateIndex();
}

// Uploads the loaded geometry and then drops the CPU copy that is no longer needed. The copy stays
// when the mesh is readable, has a skin, or there is no device to have uploaded it to.
void Mesh::UploadAfterLoad()
{
    ClearDerivedData();
    ApplyDeviceColorByteOrder(true);
    if (m_State & (kVerticesChanged | kIndicesChanged))
        UploadMeshData();
    if (m_IsReadable || !m_Shared->skin.empty() || !GetGfxDevicePtr())
        return;
    // Another holder of the record still needs its vertices, so this mesh frees them in a record
    // of its own.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_Shared->vertexData.FreeData();
    if (!m_KeepIndices)
    {
        m_Shared->indexBuffer.clear();
        m_Shared->indexBuffer.shrink_to_fit();
    }
}

// ---- 3. reading

const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    // A null result covers a bad sub-mesh number, an empty index buffer and a range that starts
    // past its end. Callers that get a pointer may therefore subtract firstByte from the buffer
    // size without wrapping.
    if (subMesh >= GetSubMeshCount() || m_Shared->indexBuffer.empty())
        return nullptr;
    uint32_t first = m_Shared->subMeshes[subMesh].firstByte;
    if (first >= m_Shared->indexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_Shared->indexBuffer.data() + first);
}

// out must hold GetVertexCount() elements. The view describes the caller's array as a one-channel
// vertex layout, so the general channel copy can write into it.
void Mesh::GetVertices(Vector3f* out) const
{
    if (GetVertexCount() == 0)
        return;
    VertexData view;
    view.InitExternalChannel(out, GetVertexCount(), kShaderChannelVertex, MakeFormatDimension(kVertexFormatFloat, 3));
    // Cleared first so that the caller gets zeros, not leftover memory, wherever the copy writes
    // nothing.
    memset(static_cast<void*>(out), 0, sizeof(Vector3f) * GetVertexCount());
    VertexData::CopyChannels(GetVertexCount(), 1u << kShaderChannelVertex, m_Shared->vertexData, view);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    if (GetVertexCount() == 0)
        return;
    VertexData view;
    // Asks for the byte colour format, whatever format the mesh itself stores.
    view.InitExternalChannel(out, GetVertexCount(), kShaderChannelColor, MakeFormatDimension(kVertexFormatColor, 4));
    memset(static_cast<void*>(out), 0, sizeof(ColorRGBA32) * GetVertexCount());
    VertexData::CopyChannels(GetVertexCount(), 1u << kShaderChannelColor, m_Shared->vertexData, view);
}

bool Mesh::GetIndices(uint32_t subMesh, dynamic_array<uint32_t>& out) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        LogReport("Failed getting indices. Submesh index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
        return false;
    }
    const SubMesh& sm = m_Shared->subMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    // A sub-mesh without index data is not an error: the result is true with an empty array.
    if (!indices)
        return true;
    // Limits the count to what the buffer holds. With 20 bytes and a first byte of 12 there are 4
    // indices, even if the sub-mesh claims 6.
    uint32_t available = static_cast<uint32_t>((m_Shared->indexBuffer.size() - sm.firstByte) / 2);
    uint32_t count = std::min(sm.indexCount, available);
    out.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = indices[i];
    return true;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool replaceStrips) const
{
    DrawBuffersRange range;
    if (subMesh >= GetSubMeshCount())
        return range;
    const SubMesh& sm = m_Shared->subMeshes[subMesh];
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    // Quads are swapped for their triangle list when replaceStrips is false, and strips when it is
    // true. The list's range is written into the sub-mesh by AppendTriangleListRanges during an
    // index upload, so it is current only after that upload.
    if ((!replaceStrips && sm.topology == kPrimitiveQuads) || (replaceStrips && sm.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sm.triangleListFirstByte;
        range.indexCount = sm.triangleListIndexCount;
    }
    return range;
}

// The caller owns the added reference and has to give it back through Release. While it is held, a
// write to the mesh goes to a new copy.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_Shared->AddRef();
    return m_Shared;
}

MeshGPUBuffers* Mesh::AcquireGpuBuffers()
{
    m_GpuBuffers->AddRef();
    return m_GpuBuffers;
}

// Makes the geometry record private before a write; with a single reference nothing is copied.
// Otherwise m_Shared points to a new record afterwards, so references and pointers taken from the
// old one no longer belong to this mesh and must be fetched again.
void Mesh::UnshareMeshData()
{
    if (m_Shared->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMeshData* copy = NewWithLabel(SharedMeshData, GetMemoryLabel(), *m_Shared, GetMemoryLabel());
    SharedMeshData::Release(m_Shared);
    m_Shared = copy;
}

// Both device back-ends keep colours in their stored byte order, so the
// order bit is bookkeeping only: the conversion is a plain copy.
void Mesh::RestoreColorByteOrder(bool)
{
    m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
}

void Mesh::ApplyDeviceColorByteOrder(bool)
{
    // The bit is cleared unless the mesh has colours in the byte format; with byte colours it
    // stays as it was.
    const ChannelInfo& c = m_Shared->vertexData.GetChannel(kShaderChannelColor);
    if (c.dimension == 0 || c.format != kVertexFormatColor)
        m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
}

// ---- 4. vertex channel setters

void Mesh::GetStreamSplit(uint32_t out[kMaxVertexStreams]) const
{
    // Skinned meshes and those with blend shapes use a fixed split instead of their current one.
    // The two masks share no bit and together cover 0xFF.
    if (!m_Shared->skin.empty() || !m_Shapes.channels.empty())
    {
        out[0] = 0x83;
        out[1] = 0x7C;
        out[2] = out[3] = 0;
        return;
    }
    m_Shared->vertexData.GetStreamMasks(out);
    // Stream 0 takes whatever the others do not claim, so a channel that is new to the mesh lands
    // there.
    out[0] = kAllShaderChannelsMask & ~(out[1] | out[2] | out[3]);
}

VertexFormatDimension Mesh::CurrentOrDefault(int channel) const
{
    // A dimension of 0 marks a channel the mesh does not have.
    const ChannelInfo& c = m_Shared->vertexData.GetChannel(channel);
    return c.dimension ? MakeFormatDimension(c.format, c.dimension) : kDefaultChannelFormats[channel];
}

// Sets the positions and, through them, the vertex count. Both checks come before the record is
// unshared, so a refused call changes nothing.
bool Mesh::SetVertices(const Vector3f* values, uint32_t count)
{
    if (count > kMaxVertices)
    {
        LogReport("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", 0, __FILE__, __LINE__,
                  kLogModeError, GetInstanceID());
        return false;
    }
    uint32_t oldCount = GetVertexCount();
    // Shrinking is the case that can leave an index pointing past the end. With a new count of 4,
    // an index of 4 is refused while 3 is accepted.
    if (count < oldCount && !m_Shared->indexBuffer.empty())
    {
        const uint16_t* indices = m_Shared->GetIndices();
        for (uint32_t i = 0, n = m_Shared->GetIndexCount(); i < n; ++i)
            if (indices[i] >= count)
            {
                LogReport("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                          "referenced by the triangles array.",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
                return false;
            }
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        uint32_t streams[kMaxVertexStreams];
        GetStreamSplit(streams);
        // Bit 0 is the position channel; it joins the mask so that a mesh without positions gains
        // them.
        ResizeVerticesWithFormats(count, GetChannelMask() | 1u, 0, kDefaultChannelFormats, streams);
        uint32_t others = GetChannelMask() & ~1u;
        // The added vertices have no values yet in channels other than the position, which is
        // written below.
        if (oldCount != 0 && count > oldCount && others)
            m_Shared->vertexData.FillDefaultValues(oldCount, count - oldCount, others);
    }
    // Needed when the count did not change and the resize was skipped: positions may be absent or
    // in another format.
    AddChannel(kShaderChannelVertex);
    uint32_t stride = 0;
    // Fetched after the resize and the channel change, since both can move the vertex data.
    uint8_t* p = m_Shared->vertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
    for (uint32_t i = 0; p && i < std::min(count, GetVertexCount()); ++i, p += stride)
        memcpy(p, &values[i], sizeof(Vector3f));
    m_State |= kVerticesChanged;
    m_Collision.MarkStale();
    ClearDerivedData();
    NotifyUsers(kDidModifyMesh);
    // With an unchanged count the old bounds stay in place until RecalculateBounds is called.
    if (count != oldCount)
        RecalculateBounds();
    return true;
}

bool Mesh::CheckChannelCount(uint32_t count, int channel)
{
    if (count == GetVertexCount())
        return true;
    LogReport(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                           "Mesh.vertices array.",
                           kShaderChannelNames[channel])
                  .c_str(),
              0, __FILE__, __LINE__, kLogModeError);
    return false;
}

template <typename T> void Mesh::CopyIntoChannel(int channel, const T* values, uint32_t count)
{
    uint32_t stride = 0;
    uint8_t* p = m_Shared->vertexData.GetChannelPointer(channel, 0, &stride);
    const ChannelInfo& c = m_Shared->vertexData.GetChannel(channel);
    // Takes the smaller of the element and the channel, so the copy neither reads past a value nor
    // writes into the neighbouring channel. A 16-byte value going into a channel of three 4-byte
    // floats copies 12 bytes.
    size_t bytes = std::min<size_t>(sizeof(T), VertexFormatSize(c.format) * c.dimension);
    for (uint32_t i = 0; p && i < count; ++i, p += stride)
        memcpy(p, &values[i], bytes);
}

// Null or an empty array removes the channel; any other count must equal the vertex count. The
// order matters: unshare, bring the channel to its default format, then write, because each step
// can replace the memory the next one uses.
bool Mesh::SetNormals(const Vector3f* values, uint32_t count)
{
    if (!values || count == 0)
    {
        RemoveChannel(kShaderChannelNormal);
        return true;
    }
    if (!CheckChannelCount(count, kShaderChannelNormal))
        return false;
    UnshareMeshData();
    AddChannel(kShaderChannelNormal);
    CopyIntoChannel(kShaderChannelNormal, values, count);
    m_State |= kVerticesChanged;
    NotifyUsers(kDidModifyMesh);
    return true;
}

// Takes the same steps as SetNormals, including the removal on empty input.
bool Mesh::SetTangents(const Vector4f* values, uint32_t count)
{
    if (!values || count == 0)
    {
        RemoveChannel(kShaderChannelTangent);
        return true;
    }
    if (!CheckChannelCount(count, kShaderChannelTangent))
        return false;
    UnshareMeshData();
    AddChannel(kShaderChannelTangent);
    CopyIntoChannel(kShaderChannelTangent, values, count);
    m_State |= kVerticesChanged;
    NotifyUsers(kDidModifyMesh);
    return true;
}

// values is tightly packed with the given number of components per vertex. That number becomes the
// channel's dimension, so going from 2 to 3 components rebuilds the vertex layout.
bool Mesh::SetUv(int set, const float* values, int components, uint32_t count)
{
    if (set < 0 || set > 3 || components < 1 || components > 4)
        return false;
    int channel = kShaderChannelTexCoord0 + set;
    if (!values || count == 0)
    {
        RemoveChannel(channel);
        return true;
    }
    if (!CheckChannelCount(count, channel))
        return false;
    UnshareMeshData();
    SetChannelFormat(channel, kVertexFormatFloat, static_cast<uint32_t>(components));
    uint32_t stride = 0;
    uint8_t* p = m_Shared->vertexData.GetChannelPointer(channel, 0, &stride);
    // With 3 components, vertex 5 is read from float 15.
    for (uint32_t i = 0; p && i < count; ++i, p += stride)
        memcpy(p, values + size_t(i) * components, sizeof(float) * components);
    // Marks the vertices and notifies the users. The channel is not the position, so the collision
    // meshes and derived skin stay valid.
    MarkModified(1u << channel, false);
    return true;
}

bool Mesh::SetColors32(const ColorRGBA32* values, uint32_t count)
{
    if (!values || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
        return true;
    }
    if (!CheckChannelCount(count, kShaderChannelColor))
        return false;
    UnshareMeshData();
    // Changes the format if the mesh held float colours, so the four bytes per vertex match what
    // is copied in.
    SetChannelFormat(kShaderChannelColor, kVertexFormatColor, 4);
    CopyIntoChannel(kShaderChannelColor, values, count);
    m_State |= kVerticesChanged;
    ApplyDeviceColorByteOrder(true);
    NotifyUsers(kDidModifyMesh);
    return true;
}

// Stores four floats per vertex without conversion, so values outside 0 to 1 survive, unlike in
// the byte format.
bool Mesh::SetColors(const ColorRGBAf* values, uint32_t count)
{
    if (!values || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
        return true;
    }
    if (!CheckChannelCount(count, kShaderChannelColor))
        return false;
    UnshareMeshData();
    SetChannelFormat(kShaderChannelColor, kVertexFormatFloat, 4);
    CopyIntoChannel(kShaderChannelColor, values, count);
    m_State |= kVerticesChanged;
    // The order bit concerns byte colours and has no meaning for floats.
    m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
    NotifyUsers(kDidModifyMesh);
    return true;
}

// Takes effect only on a record this mesh holds alone, so writers call it after UnshareMeshData.
// The null test allows for a mesh that has been cleaned up.
void Mesh::ClearDerivedData()
{
    if (!m_Shared)
        return;
    // Shared records are left to their other holders; this mesh's own copy is cleared.
    if (m_Shared->refCount.load(std::memory_order_acquire) == 1)
    {
        m_Shared->twoBoneWeights.clear();
        m_Shared->oneBoneIndices.clear();
    }
}

// Returns the full skin for 4 bones and a reduced form, built on first request, for 2 or 1; other
// numbers and meshes without a skin give null. The pointer leads into the shared record and is
// valid until the skin or the derived data changes.
const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    const dynamic_array<BoneWeights4>& skin = m_Shared->skin;
    if (skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return skin.data();
    if (bonesPerVertex == 2)
    {
        // The size is the whole test for being up to date, which is why changing the skin has to
        // clear the derived arrays.
        if (m_Shared->twoBoneWeights.size() != skin.size())
        {
            // The record may be replaced here, so the code below reads the skin through m_Shared
            // again and not through the reference taken above.
            UnshareMeshData();
            dynamic_array<BoneWeights2>& out = m_Shared->twoBoneWeights;
            out.resize_uninitialized(m_Shared->skin.size());
            for (size_t i = 0; i < out.size(); ++i)
            {
                const BoneWeights4& w = m_Shared->skin[i];
                const float sum = w.weight[0] + w.weight[1];
                // Scales the two kept weights to add up to 1: 0.5 and 0.3 have a sum of 0.8 and
                // become 0.625 and 0.375. If both are 0 they stay 0, which avoids a division by
                // zero.
                const float inverse = sum != 0.0f ? 1.0f / sum : 0.0f;
                out[i] = BoneWeights2{{w.weight[0] * inverse, w.weight[1] * inverse}, {w.boneIndex[0], w.boneIndex[1]}};
            }
        }
        return m_Shared->twoBoneWeights.data();
    }
    if (bonesPerVertex == 1)
    {
        if (m_Shared->oneBoneIndices.size() != skin.size())
        {
            UnshareMeshData();
            dynamic_array<int32_t>& out = m_Shared->oneBoneIndices;
            out.resize_uninitialized(m_Shared->skin.size());
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = m_Shared->skin[i].boneIndex[0];
        }
        return m_Shared->oneBoneIndices.data();
    }
    return nullptr;
}

void Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    UnshareMeshData();
    m_Shared->skin.assign(weights, weights + count);
    m_State |= kVerticesChanged;
    // Without this, a new skin of the same length would keep returning the old reduced arrays.
    ClearDerivedData();
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    m_Shared->bindPoses.assign(poses, poses + count);
}

// ---- 5. indices and sub-meshes

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, int32_t topology, bool recomputeBounds)
{
    // The option has the opposite sense of the parameter: it asks for the old sub-mesh bounds to
    // be kept.
    return SetIndexData(indices, count, subMesh, topology, recomputeBounds ? 0u : uint32_t(kMeshKeepSubMeshBounds));
}

// Replaces one sub-mesh's indices inside the joint 16-bit index buffer and shifts those that
// follow. All input is checked before the record is unshared, so a failure leaves the mesh
// unchanged. A null pointer with a count of 0 is valid and empties the sub-mesh.
bool Mesh::SetIndexData(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t options)
{
    auto fail = [&](const char* message)
    {
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    };
    if (!indices && count != 0)
        return fail("failed setting triangles. triangles is NULL");
    if (subMesh >= GetSubMeshCount())
        return fail("Failed setting triangles. Submesh index is out of bounds.");
    if (topology == kPrimitiveTriangles && count % 3 != 0)
        return fail("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
    bool is16 = (options & kMeshIndices16Bit) != 0;
    // Reads the caller's indices in either width. Narrowing to 16 bits later loses nothing as long
    // as the vertex count stays within kMaxVertices, since each index is checked against that
    // count.
    auto indexAt = [&](uint32_t i) -> uint32_t
    { return is16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i]; };
    uint32_t vertexCount = GetVertexCount();
    for (uint32_t i = 0; i < count; ++i)
        if (indexAt(i) >= vertexCount)
            return fail(FormatString("Failed setting triangles. Some indices are referencing out of bounds vertices. "
                                     "IndexCount: %d, VertexCount: %d",
                                     count, vertexCount)
                            .c_str());
    UnshareMeshData();
    // Replace the sub-mesh's byte range and pack the following ones after it.
    dynamic_array<uint8_t>& buffer = m_Shared->indexBuffer;
    dynamic_array<SubMesh>& subs = m_Shared->subMeshes;
    SubMesh& sm = subs[subMesh];
    // Both values are limited to the buffer, so a sub-mesh record that reaches past the end cannot
    // push the insert or erase outside it.
    size_t first = std::min<size_t>(sm.firstByte, buffer.size());
    size_t oldBytes = std::min<size_t>(size_t(sm.indexCount) * 2, buffer.size() - first);
    size_t newBytes = size_t(count) * 2;
    // Grows or shrinks the gap so that the following sub-meshes' bytes move along intact. Going
    // from 6 to 9 indices inserts 6 bytes, and a next sub-mesh at byte 12 moves to 18. What is
    // left in the gap itself does not matter, as it is overwritten below.
    if (newBytes > oldBytes)
        buffer.insert(buffer.begin() + first + oldBytes, newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        buffer.erase(buffer.begin() + first, buffer.begin() + first + (oldBytes - newBytes));
    sm.firstByte = static_cast<uint32_t>(first);
    sm.indexCount = count;
    sm.topology = topology;
    // Relies on the sub-meshes lying in the buffer in their own order, each directly after the one
    // before.
    for (size_t i = subMesh + 1; i < subs.size(); ++i)
        subs[i].firstByte = subs[i - 1].firstByte + 2 * subs[i - 1].indexCount;
    // Taken after the insert or erase, which can move the buffer.
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.data() + first);
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t v = indexAt(i);
        out[i] = static_cast<uint16_t>(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The span of vertices the sub-mesh touches: indices 4, 7 and 5 give a first vertex of 4 and a
    // count of 4, including the unused 6.
    sm.firstVertex = count ? lo : 0;
    sm.vertexCount = count ? hi - lo + 1 : 0;
    if (!(options & kMeshKeepSubMeshBounds))
        RecalculateSubMeshBounds(subMesh);
    m_State |= kIndicesChanged;
    m_Collision.MarkStale();
    ClearDerivedData();
    NotifyUsers(kDidModifyMesh);
    return true;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recomputeBounds)
{
    UnshareMeshData();
    dynamic_array<SubMesh>& subs = m_Shared->subMeshes;
    // Zero removes the single default sub-mesh as well, so SetIndexData fails until the count is
    // raised again.
    if (count == 0)
    {
        m_Shared->indexBuffer.clear();
        subs.clear();
        return;
    }
    if (count < subs.size())
    {
        // Cuts the buffer where the first dropped sub-mesh begins. As sub-meshes are stored in
        // order, this removes all dropped ranges at once. It has to come before the record that
        // holds that position is removed.
        m_Shared->indexBuffer.resize_uninitialized(
            std::min<size_t>(subs[count].firstByte, m_Shared->indexBuffer.size()));
        subs.resize_uninitialized(count);
        return;
    }
    while (subs.size() < count)
    {
        SubMesh sm;
        // New sub-meshes start at the end of the buffer with no indices, which keeps the order
        // that SetIndexData depends on.
        sm.firstByte = static_cast<uint32_t>(m_Shared->indexBuffer.size());
        subs.push_back(sm);
    }
    if (recomputeBounds)
        RecalculateBounds();
}

void Mesh::Clear(bool keepVertexLayout)
{
    // Read before the channels are removed, because MarkModified at the end needs to know what
    // there was.
    uint32_t oldChannels = GetChannelMask();
    if (m_Shared->refCount.load(std::memory_order_acquire) != 1)
    {
        // Another holder has the record (a canvas renderer keeps the last
        // mesh it was given, and the UI clears its work mesh every rebuild):
        // start a record holding only what a clear keeps, the bind poses and
        // the channel layout, instead of a deep copy emptied at once.
        SharedMeshData* fresh = NewWithLabel(SharedMeshData, GetMemoryLabel(), GetMemoryLabel());
        fresh->bindPoses = m_Shared->bindPoses;
        if (keepVertexLayout)
        {
            uint32_t streams[kMaxVertexStreams];
            m_Shared->vertexData.GetStreamMasks(streams);
            VertexFormatDimension formats[kShaderChannelCount];
            GetFormatTable(m_Shared->vertexData.GetLayout(), formats);
            // Gives the new record the same channels, streams and formats with no vertices, so the
            // code below finds a layout to keep in either case.
            fresh->vertexData.Resize(0, m_Shared->vertexData.GetChannelMask(), 0, streams, formats);
        }
        SharedMeshData::Release(m_Shared);
        m_Shared = fresh;
    }
    m_Shared->subMeshes.clear();
    // Restores the state of a new mesh, which has one empty sub-mesh.
    m_Shared->subMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_Shared->indexBuffer.clear();
    if (keepVertexLayout)
    {
        uint32_t streams[kMaxVertexStreams];
        m_Shared->vertexData.GetStreamMasks(streams);
        VertexFormatDimension formats[kShaderChannelCount];
        GetFormatTable(m_Shared->vertexData.GetLayout(), formats);
        // Sets the vertex count to 0 and neither adds nor removes channels.
        m_Shared->vertexData.Resize(0, 0, 0, streams, formats);
    }
    else
    {
        // Swapping hands the old vertex data to the local object, which frees it at the end of the
        // block.
        VertexData empty;
        empty.SetOwnerLabel(m_Shared->label);
        m_Shared->vertexData.Swap(empty);
        m_State |= kVerticesChanged;
    }
    m_Shared->skin.clear();
    m_State &= static_cast<uint8_t>(~kColorsInDeviceOrder);
    ClearDerivedData();
    MarkModified(oldChannels, true);
}

// ---- 6. resizing and channels

void Mesh::ResizeVerticesWithFormats(uint32_t count, uint32_t channels, uint32_t forced,
                                     const VertexFormatDimension formats[kShaderChannelCount],
                                     const uint32_t streamMasks[kMaxVertexStreams])
{
    VertexData& vd = m_Shared->vertexData;
    // channels is the full set wanted afterwards, while forced names channels to rebuild even if
    // they are present. With nothing forced and the same count and set there is no work, and a
    // shared record is not copied.
    if (count == vd.GetVertexCount() && channels == vd.GetChannelMask() && forced == 0)
        return;
    UnshareMeshData();
    // Fetched again because unsharing may have replaced the record that vd refers to.
    VertexData& data = m_Shared->vertexData;
    if ((forced & (1u << kShaderChannelColor)) && data.HasChannel(kShaderChannelColor) &&
        FormatOf(formats[kShaderChannelColor]) != kVertexFormatColor)
        RestoreColorByteOrder(true);
    uint32_t current = data.GetChannelMask();
    // Turns the wanted set into additions and removals. From channels 0b011 to 0b101, 0b100 is
    // added and 0b010 removed.
    data.Resize(count, forced | (channels & ~current), current & ~channels, streamMasks, formats);
    // The skin has one entry per vertex and has to follow the count.
    if (!m_Shared->skin.empty())
        m_Shared->skin.resize_initialized(count, BoneWeights4());
    m_State |= kVerticesChanged;
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channels)
{
    uint32_t streams[kMaxVertexStreams];
    GetStreamSplit(streams);
    ResizeVerticesWithFormats(count, channels, 0, kDefaultChannelFormats, streams);
}

// Rebuilds the layout when the channel is absent or has another format or dimension. It does not
// set the changed bit or notify anybody; the setters do that once the new values are written.
void Mesh::SetChannelFormat(int channel, uint32_t format, uint32_t dimension)
{
    const ChannelInfo& c = m_Shared->vertexData.GetChannel(channel);
    if (c.dimension == dimension && c.format == format)
        return;
    UnshareMeshData();
    VertexFormatDimension formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    // The table starts from the defaults and differs in this entry alone, which is also the one
    // channel named to Resize.
    formats[channel] = MakeFormatDimension(format, dimension);
    uint32_t streams[kMaxVertexStreams];
    GetStreamSplit(streams);
    m_Shared->vertexData.Resize(GetVertexCount(), 1u << channel, 0, streams, formats);
}

// A channel already in its default format is left alone, while one in another format is changed to
// the default.
void Mesh::AddChannel(int channel)
{
    VertexFormatDimension fd = kDefaultChannelFormats[channel];
    SetChannelFormat(channel, FormatOf(fd), DimensionOf(fd));
}

// Returns before unsharing when the channel is absent, so such a call neither copies the record
// nor causes an upload.
void Mesh::RemoveChannel(int channel)
{
    if (!m_Shared->vertexData.HasChannel(channel))
        return;
    UnshareMeshData();
    uint32_t streams[kMaxVertexStreams];
    GetStreamSplit(streams);
    m_Shared->vertexData.Resize(GetVertexCount(), 0, 1u << channel, streams, kDefaultChannelFormats);
    m_State |= kVerticesChanged;
}

// Makes this mesh a copy of source with positions, normals and tangents taken through m. Unsharing
// comes first, so that if both meshes hold one record the writes do not reach the source.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& m)
{
    UnshareMeshData();
    const VertexData& from = source.m_Shared->vertexData;
    const uint32_t n = from.GetVertexCount();
    uint32_t streams[kMaxVertexStreams];
    source.GetStreamSplit(streams);
    VertexFormatDimension formats[kShaderChannelCount];
    GetFormatTable(from.GetLayout(), formats);
    VertexData& to = m_Shared->vertexData;
    // Adds the source's channels and removes the others, so both layouts match before any values
    // are written.
    to.Resize(n, from.GetChannelMask(), kAllShaderChannelsMask & ~from.GetChannelMask(), streams, formats);

    Matrix3x3f normalMatrix(m);
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. Scaling x by
    // 2 turns the normal direction (1, 1, 0) into (0.5, 1, 0), about (0.447, 0.894, 0) once
    // normalised. Tangents lie in the surface and use the plain matrix.
    normalMatrix.InvertTranspose();
    const Matrix3x3f linear(m);
    auto transformed = [&](int channel, auto&& apply)
    {
        uint32_t fromStride = 0, toStride = 0;
        const uint8_t* in = from.GetChannelPointer(channel, 0, &fromStride);
        uint8_t* out = to.GetChannelPointer(channel, 0, &toStride);
        const ChannelInfo& c = from.GetChannel(channel);
        // A channel that is not at least three floats is refused; its bit then stays out of
        // copied, and the plain copy further down carries it over unchanged.
        if (!in || !out || c.format != kVertexFormatFloat || c.dimension < 3)
            return false;
        for (uint32_t v = 0; v < n; ++v, in += fromStride, out += toStride)
            apply(in, out);
        return true;
    };
    uint32_t copied = 0;
    if (transformed(kShaderChannelVertex,
                    [&](const uint8_t* in, uint8_t* out)
                    {
                        Vector3f p;
                        memcpy(&p, in, sizeof p);
                        p = m.MultiplyPoint3(p);
                        memcpy(out, &p, sizeof p);
                    }))
        copied |= 1u << kShaderChannelVertex;
    auto direction = [](const Matrix3x3f& matrix, const uint8_t* in, uint8_t* out)
    {
        Vector3f d;
        memcpy(&d, in, sizeof d);
        d = matrix.MultiplyVector3(d);
        const float length = Magnitude(d);
        // A vector shortened to almost nothing becomes zero, which avoids dividing by a length
        // near 0.
        d = length > 1e-5f ? d * (1.0f / length) : Vector3f(0, 0, 0);
        memcpy(out, &d, sizeof d);
    };
    if (transformed(kShaderChannelNormal, [&](const uint8_t* in, uint8_t* out) { direction(normalMatrix, in, out); }))
        copied |= 1u << kShaderChannelNormal;
    if (transformed(kShaderChannelTangent,
                    [&](const uint8_t* in, uint8_t* out)
                    {
                        direction(linear, in, out);
                        if (from.GetChannel(kShaderChannelTangent).dimension == 4)
                            memcpy(out + 12, in + 12, 4);
                    }))
        copied |= 1u << kShaderChannelTangent;
    // Everything else (colours, texture coordinates, and channels of other formats) as it is.
    VertexData::CopyChannels(n, from.GetChannelMask() & ~copied, from, to);

    m_Shared->indexBuffer = source.m_Shared->indexBuffer;
    m_Shared->subMeshes.assign(source.m_Shared->subMeshes.begin(), source.m_Shared->subMeshes.end());
    m_Shared->skin = source.m_Shared->skin;
    // Colours are copied in their stored byte order, so the bit that describes it has to come from
    // the source too.
    m_State = static_cast<uint8_t>((m_State & ~kColorsInDeviceOrder) | (source.m_State & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    m_Collision.MarkStale();
    MarkModified(from.GetChannelMask(), true);
    ClearDerivedData();
}

// ---- 7. bounds and notifications

void Mesh::MarkModified(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask)
        m_State |= kVerticesChanged;
    if (indicesChanged)
        m_State |= kIndicesChanged;
    // Bit 0 is the position channel. Other vertex channels do not affect the collision meshes, so
    // a change of colours alone leaves them valid.
    if (indicesChanged || (channelMask & 1u))
    {
        m_Collision.MarkStale();
        ClearDerivedData();
    }
    NotifyUsers(kDidModifyMesh);
}

namespace
{
// Returns false for positions that are missing or not at least three floats, and callers then
// leave the vertex out of their box.
bool ReadPosition(const VertexData& vd, uint32_t vertex, Vector3f& out)
{
    const ChannelInfo& c = vd.GetChannel(kShaderChannelVertex);
    if (c.format != kVertexFormatFloat || c.dimension < 3)
        return false;
    const uint8_t* p = vd.GetChannelPointer(kShaderChannelVertex, vertex);
    if (!p)
        return false;
    memcpy(&out, p, sizeof(Vector3f));
    return true;
}

// A box that took in no point is not valid; the default box is used in its place.
AABB BoxOf(const MinMaxBounds& b)
{
    return b.IsValid() ? b.ToAABB() : AABB();
}
} // namespace

// Measures just the vertices the sub-mesh's indices refer to. It writes into the shared record;
// CalculateBounds and SetIndexData unshare before they reach it.
void Mesh::CalculateSubMeshBounds(uint32_t subMesh)
{
    if (subMesh >= GetSubMeshCount())
        return;
    SubMesh& sm = m_Shared->subMeshes[subMesh];
    MinMaxBounds box;
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    const VertexData& vd = m_Shared->vertexData;
    if (indices && sm.indexCount)
    {
        uint32_t available = static_cast<uint32_t>((m_Shared->indexBuffer.size() - sm.firstByte) / 2);
        for (uint32_t i = 0, n = std::min(sm.indexCount, available); i < n; ++i)
        {
            Vector3f p;
            // An index past the last vertex is skipped and not read.
            if (indices[i] < vd.GetVertexCount() && ReadPosition(vd, indices[i], p))
                box.Encapsulate(p);
        }
    }
    sm.localAABB = BoxOf(box);
}

void Mesh::CalculateBounds()
{
    UnshareMeshData();
    const VertexData& vd = m_Shared->vertexData;
    MinMaxBounds box;
    for (uint32_t v = 0; v < vd.GetVertexCount(); ++v)
    {
        Vector3f p;
        if (ReadPosition(vd, v, p))
            box.Encapsulate(p);
    }
    // Also takes in each blend-shape vertex at its full offset. A vertex at height 1 with an
    // offset of 0.5 extends the box to 1.5, while the first loop has already covered the unshaped
    // position. The sub-mesh boxes below do not include the shapes.
    for (const BlendShapeVertex& bv : m_Shapes.vertices)
    {
        Vector3f p;
        if (bv.index < vd.GetVertexCount() && ReadPosition(vd, bv.index, p))
            box.Encapsulate(p + bv.vertex);
    }
    m_LocalAABB = vd.GetVertexCount() ? BoxOf(box) : AABB();
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        CalculateSubMeshBounds(i);
}

// CalculateBounds does the work silently; this adds the message to users and the call to
// listeners.
void Mesh::RecalculateBounds()
{
    CalculateBounds();
    NotifyUsers(kDidModifyMeshBounds);
    // Walks the list itself, unlike CleanupBeforeDestroy, so OnMeshBoundsChanged must not add or
    // remove listeners of this mesh.
    for (MeshListener* listener : m_Listeners)
        listener->OnMeshBoundsChanged(*this);
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    CalculateSubMeshBounds(subMesh);
    NotifyUsers(kDidModifyMeshBounds);
    for (MeshListener* listener : m_Listeners)
        listener->OnMeshBoundsChanged(*this);
}

void Mesh::AddUser(Object* user)
{
    // Each user is held once, so it gets one message per change and a single RemoveUser is enough.
    // The mesh does not own the pointer; users have to remove themselves before they go away.
    if (std::find(m_Users.begin(), m_Users.end(), user) == m_Users.end())
        m_Users.push_back(user);
}

void Mesh::RemoveUser(Object* user)
{
    auto it = std::find(m_Users.begin(), m_Users.end(), user);
    if (it != m_Users.end())
        m_Users.erase(it);
}

void Mesh::AddListener(MeshListener* listener)
{
    // Registering twice has no effect, so a listener gets one call per event.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void Mesh::RemoveListener(MeshListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

void Mesh::NotifyUsers(MessageDescriptor& message)
{
    if (message.messageID < 0 || m_Users.empty())
        return;
    // Iterates over a copy because a handler may add or remove users. A user removed by an earlier
    // handler in the same round is still sent this message.
    dynamic_array<Object*> users(m_Users);
    for (Object* user : users)
    {
        MessageData data(&Mesh::s_TypeRecord, static_cast<Object*>(this));
        MessageDispatcher::Invoke(user, message, data);
    }
}

// ---- 8. GPU upload and draw bindings

void Mesh::UploadMeshData()
{
    Vector3f c = m_LocalAABB.m_Center;
    float lengthSquared = c.x * c.x + c.y * c.y + c.z * c.z;
    // One test on the squared length catches NaN and infinity in any of the three coordinates. It
    // also rejects finite centres whose square overflows a float, such as 1e20.
    if (!std::isfinite(lengthSquared))
    {
        Vector3f mn = m_LocalAABB.GetMin(), mx = m_LocalAABB.GetMax();
        ErrorString(FormatString("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices "
                                 "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min=(%.2f, %.2f, "
                                 "%.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without any "
                                 "errors.",
                                 GetName(), mn.x, mn.y, mn.z, mx.x, mx.y, mx.z)
                        .c_str());
        // Drops the unusable box and empties the geometry, keeping the vertex layout; nothing is
        // uploaded.
        m_LocalAABB = AABB();
        Clear(true);
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    // The changed bits stay set here, so a later call with a device still uploads everything.
    if (!device)
        return;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    bool indicesChanged = (m_State & kIndicesChanged) != 0;
    if (indicesChanged && !m_Shared->indexBuffer.empty())
    {
        bool needsCopies = false;
        for (const SubMesh& sm : m_Shared->subMeshes)
            needsCopies |= sm.topology == kPrimitiveTriangleStrip || sm.topology == kPrimitiveQuads;
        if (needsCopies)
        {
            // AppendTriangleListRanges gets the sub-mesh records to fill in, so they have to be
            // this mesh's own. The added indices go into a temporary array for the upload, and the
            // stored index buffer keeps its original contents.
            UnshareMeshData();
            indices.assign(m_Shared->GetIndices(), m_Shared->GetIndices() + m_Shared->GetIndexCount());
            AppendTriangleListRanges(m_Shared->subMeshes, indices);
        }
    }
    // The reference keeps the source data alive for the device after this call, even if the mesh
    // is edited or destroyed meanwhile.
    SharedMeshData* shared = AcquireSharedMeshData();
    UnshareGpuBuffers();
    const VertexData& vd = shared->vertexData;
    uint32_t usage = (m_State & kDynamicUsage) ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    if (m_State & kVerticesChanged)
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = vd.GetStream(s);
            MeshGPUBuffers::Stream& slot = m_GpuBuffers->streams[s];
            // A stream that holds nothing gives up its old buffer, so it is not bound again.
            if (!stream.channelMask || vd.GetVertexCount() == 0 || !vd.GetDataPtr())
            {
                m_GpuBuffers->ReleaseVertexBuffer(device, s);
                continue;
            }
            GfxBufferDesc desc;
            // A stride of 32 bytes and 1000 vertices make 32000 bytes.
            desc.size = uint32_t(stream.stride) * vd.GetVertexCount();
            desc.target = kGfxBufferTargetVertex;
            desc.mode = usage;
            desc.stride = stream.stride;
            const uint8_t* data = vd.GetDataPtr() + stream.offset;
            // An existing buffer is refilled in place only if it is not immutable and its size,
            // stride and mode are unchanged; otherwise a new one replaces it.
            if (slot.buffer && usage != kGfxBufferModeImmutable && slot.buffer->GetDesc().size == desc.size &&
                slot.buffer->GetDesc().stride == desc.stride && slot.buffer->GetDesc().mode == desc.mode)
                device->UpdateBuffer(slot.buffer, data);
            else
            {
                m_GpuBuffers->ReleaseVertexBuffer(device, s);
                slot.buffer = device->CreateBuffer(desc, data);
            }
            slot.stride = stream.stride;
        }
        m_GpuBuffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vd.GetLayout());
    }
    if (indicesChanged)
    {
        // The temporary array is empty unless strips or quads needed a triangle list; the stored
        // indices are then used directly.
        const void* data = indices.empty() ? static_cast<const void*>(shared->indexBuffer.data()) : indices.data();
        uint32_t count = indices.empty() ? shared->GetIndexCount() : static_cast<uint32_t>(indices.size());
        if (count == 0)
            m_GpuBuffers->ReleaseIndexBuffer(device);
        else
        {
            GfxBufferDesc desc;
            desc.size = count * 2;
            desc.target = kGfxBufferTargetIndex;
            desc.mode = usage;
            m_GpuBuffers->SetIndexBuffer(device, desc, data);
        }
    }
    // The device drops the upload's reference after the uploads it recorded.
    device->ReleaseSharedMeshData(shared);
    // Cleared at the end, so the early returns above for a missing device leave the work pending.
    m_State &= static_cast<uint8_t>(~(kVerticesChanged | kIndicesChanged));
}

bool Mesh::GetVertexStreams(MeshVertexStreams& out, uint32_t requestedChannels, Mesh* additional)
{
    out = MeshVertexStreams();
    // Uploads late changes only if the CPU vertices were kept. Once UploadAfterLoad has freed
    // them, another upload would find no vertex data and release the buffers still in use.
    if ((m_IsReadable || m_KeepVertices) && (m_State & (kVerticesChanged | kIndicesChanged)))
        UploadMeshData();
    const MeshGPUBuffers& gpu = *m_GpuBuffers;
    if (!gpu.vertexFormat || GetVertexCount() == 0)
        return false;
    out.indexBuffer = gpu.indexBuffer;
    // Stops at the first stream without a buffer, so later streams are not looked at.
    for (int s = 0; s < kMaxVertexStreams && gpu.streams[s].buffer; ++s)
        out.streams[out.streamCount++] = VertexStreamSource{gpu.streams[s].buffer, gpu.streams[s].stride, 0};
    const VertexFormat* second = nullptr;
    if (additional && additional->m_GpuBuffers->vertexFormat)
    {
        int before = out.streamCount;
        const MeshGPUBuffers& extra = *additional->m_GpuBuffers;
        // Buffers of the second mesh follow the first mesh's until the stream limit is reached.
        // They are used as last uploaded, since additional is not uploaded here.
        for (int s = 0; s < kMaxVertexStreams && extra.streams[s].buffer && out.streamCount < kMaxVertexStreams; ++s)
            out.streams[out.streamCount++] = VertexStreamSource{extra.streams[s].buffer, extra.streams[s].stride, 0};
        // The second format enters the declaration only if at least one of its streams found room.
        if (out.streamCount > before)
            second = extra.vertexFormat;
    }
    uint32_t available = GetChannelMask();
    if (second)
        available |= additional->GetChannelMask();
    if (GfxDevice* device = GetGfxDevicePtr())
        AddDefaultVertexStreams(*device, out, GetVertexCount(), requestedChannels, available);
    out.declaration = gpu.vertexFormat->GetVertexDeclaration(requestedChannels, second, false);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

void Mesh::ReleaseGpuData()
{
    if (!m_GpuBuffers)
        return;
    UnshareGpuBuffers();
    m_GpuBuffers->ReleaseAll(GetGfxDevicePtr());
    // Marks everything as changed, so the next upload builds the buffers again from the CPU data.
    m_State |= kVerticesChanged | kIndicesChanged;
}

// Makes the record of buffers private before it is changed. The copy is shallow: it points to the
// same GPU buffers and vertex format, and no buffer contents are duplicated.
void Mesh::UnshareGpuBuffers()
{
    if (m_GpuBuffers->refCount.load(std::memory_order_acquire) == 1)
        return;
    MeshGPUBuffers* copy = NewWithLabel(MeshGPUBuffers, GetMemoryLabel(), GetMemoryLabel());
    copy->indexBuffer = m_GpuBuffers->indexBuffer;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        copy->streams[s] = m_GpuBuffers->streams[s];
    copy->vertexFormat = m_GpuBuffers->vertexFormat;
    MeshGPUBuffers::Release(m_GpuBuffers);
    m_GpuBuffers = copy;
}

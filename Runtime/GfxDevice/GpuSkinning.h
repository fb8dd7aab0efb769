#pragma once
// GPU skinning as the device offers it: a pose buffer holds the bone
// matrices of one skinned object, and a skin request turns a mesh's vertex
// stream and bone data into skinned vertices in an output buffer.
#include <cstdint>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Matrix4x4.h"

class GfxBuffer;

// Bone matrices on the GPU; made, updated and deleted by the device.
class GPUSkinPoseBuffer
{
public:
    virtual ~GPUSkinPoseBuffer() = default;
    // Bones the buffer holds room for (a multiple of 8).
    virtual int GetBoneCapacity() const = 0;
};

// Channels of a skin request, in the output's interleaved order.
enum GPUSkinChannels : uint32_t
{
    kGPUSkinPosition = 0x1,
    kGPUSkinNormal = 0x2,
    kGPUSkinTangent = 0x80,
};

// Vertices (position, then normal and tangent when asked for, as floats) at a stride.
struct GPUSkinVertexStream
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// ---- compute-shader skinning
// What one compute skinning dispatch binds: the vertex count under
// "g_VertCount", the bones under "g_mBones", the source vertices under
// "g_SourceVBO", the bone weights and indices under "g_SourceSkin" and the
// output under "g_MeshVertsOut" (the names as property indices).
struct ComputeSkinningBindings
{
    int32_t vertCountName = -1, bonesName = -1, sourceName = -1, skinName = -1, outputName = -1;
    uint32_t vertexCount = 0;
    ComputeBufferID bones = 0;
    GfxBuffer* source = nullptr;
    GfxBuffer* skin = nullptr;
    GfxBuffer* output = nullptr;
};
// The builtin skinning compute shader and its dispatch, installed by the
// module that owns compute shaders and builtin resources.
struct GfxComputeSkinning
{
    // The builtin "internalskinning.compute" (null: missing; asked again at the next skin).
    void* (*findShader)() = nullptr;
    void (*dispatch)(void* shader, int kernel, const ComputeSkinningBindings& bindings, uint32_t groupsX,
                     uint32_t groupsY, uint32_t groupsZ) = nullptr;
};
void SetGfxComputeSkinning(const GfxComputeSkinning& skinning);

// Bone matrices of one skinned object, possibly still being written by a
// job; whoever made the record frees it in `release`.
struct GPUSkinningBoneData
{
    JobTicket ticket;
    bool jobPending = false;
    const Matrix4x4f* bones = nullptr;
    int boneCount = 0;
    void (*release)(GPUSkinningBoneData* data) = nullptr;
};

#pragma once
// GPU skinning as the device offers it: a pose buffer holds the bone
// matrices of one skinned object, and a skin request turns a mesh's vertex
// stream and bone data into skinned vertices in an output buffer.
#include <cstdint>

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

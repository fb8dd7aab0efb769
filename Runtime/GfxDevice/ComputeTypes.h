#pragma once
// What compute work hands to the device: buffers by id, programs by handle,
// the resources a linked kernel reads and writes as the device reflected
// them, and the bindings of one dispatch.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"

// A compute buffer of the device (0: none).
typedef uint32_t ComputeBufferID;
// A compiled kernel; the device's own cell (null: none).
typedef void* ComputeProgramHandle;

// Compute-buffer type flags: bits 1 and 2 give the buffer a hidden counter;
// 0x40 marks buffers that hold indirect arguments.
enum ComputeBufferFlags : uint32_t
{
    kComputeBufferRaw = 0x1,
    kComputeBufferAppend = 0x2,
    kComputeBufferCounter = 0x4,
    kComputeBufferIndirectArgs = 0x40,
};
inline bool ComputeBufferHasCounter(uint32_t flags)
{
    return (flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0;
}

// A value a kernel reads: loose (location = the uniform's location) or a
// member of a constant buffer (location = its byte offset in the buffer).
// Value types: 0 float, 1 int, 2 bool, 5 unsigned int.
struct ComputeUniform
{
    int32_t nameId;
    int32_t type;
    int32_t location;
    int32_t arrayCount; // 0: not an array
    int32_t rows;       // 1 for scalars and vectors
    int32_t columns;
};

struct ComputeConstantBufferLayout
{
    int32_t nameId;
    int32_t size;
    dynamic_array<ComputeUniform> members = dynamic_array<ComputeUniform>(kMemGfxDevice);
};

// Per kernel: what the linked program binds where.
struct ComputeKernelResources
{
    struct ConstantBuffer
    {
        int32_t nameId;
        int32_t unused;
        int32_t bindIndex;
    };
    struct Texture
    {
        int32_t nameId;
        int32_t unused;
        int32_t unit;
        int32_t sampler;
        int32_t dimension;
    };
    struct Buffer
    {
        int32_t nameId;
        int32_t unused;
        int32_t binding;
    };
    // The hidden counter of a buffer: atomic-counter binding and byte offset
    // (negative: the buffer has no counter here).
    struct Counter
    {
        int32_t binding;
        int32_t offset;
    };
    struct Image
    {
        int32_t nameId;
        int32_t unused;
        int32_t unit;
    };
    dynamic_array<ConstantBuffer> constantBuffers = dynamic_array<ConstantBuffer>(kMemGfxDevice);
    dynamic_array<Texture> textures = dynamic_array<Texture>(kMemGfxDevice);
    // Storage buffers a kernel only reads and those it writes are both here;
    // `written` tells which.
    dynamic_array<Buffer> buffers = dynamic_array<Buffer>(kMemGfxDevice);
    dynamic_array<Counter> counters = dynamic_array<Counter>(kMemGfxDevice);
    dynamic_array<uint8_t> bufferWritten = dynamic_array<uint8_t>(kMemGfxDevice);
    dynamic_array<Image> images = dynamic_array<Image>(kMemGfxDevice);
    int32_t threadGroupSize[3] = {0, 0, 0};
};

// The resources of one dispatch, at most 16 of each kind.
struct ComputeResourceBindings
{
    static constexpr int kMax = 16;
    int textureCount = 0;
    TextureID textures[kMax] = {};
    int32_t textureDimensions[kMax] = {};
    int32_t textureUnits[kMax] = {};
    int32_t textureMips[kMax] = {};
    int bufferCount = 0;
    ComputeBufferID buffers[kMax] = {};
    int32_t bufferBindings[kMax] = {};
    ComputeKernelResources::Counter bufferCounters[kMax] = {};
    // Random-write resources: a unit with bit 31 set binds the texture as an
    // image, else the buffer is bound for writing.
    int outputCount = 0;
    ComputeBufferID outputBuffers[kMax] = {};
    TextureID outputTextures[kMax] = {};
    ComputeKernelResources::Counter outputCounters[kMax] = {};
    uint32_t outputUnits[kMax] = {};
    // The mip level a texture output is written at.
    int32_t outputMips[kMax] = {};
};

// Ids of device constant buffers for compute (0: none).
typedef uint64_t ComputeConstantBufferID;

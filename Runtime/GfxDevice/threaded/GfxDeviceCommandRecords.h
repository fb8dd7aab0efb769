#pragma once
// The records that client and worker write and read as single stream items;
// both sides are built from these definitions.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ThreadedBuffer;
class ThreadedGPUSkinPoseBuffer;
class VertexDeclaration;

struct ClearRecord
{
    uint32_t flags;
    float color[4];
    float depth;
    uint32_t stencil;
};
static_assert(sizeof(ClearRecord) == 28, "clear record layout");

struct PresentRecord
{
    uint8_t signal;
    int32_t argument;
    int32_t count;
};
static_assert(sizeof(PresentRecord) == 12, "present record layout");

// A binding of every shader stage: the six programs (null: none), then the
// six parameter sets. Each stage with a program is followed in the stream by
// its value stream's size (int32) and bytes.
struct ShadersRecord
{
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
};
static_assert(sizeof(ShadersRecord) == 96, "shader binding record layout");

struct BufferUpdateRecord
{
    ThreadedBuffer* buffer;
    int32_t flags;
    int32_t hasData;
};

// A skin request: the vertex stream {buffer, stride}, the bone data, the
// pose, the output, the counts and channels, and whether to run the queue.
struct SkinOnGPURecord
{
    ThreadedBuffer* input;
    uint32_t inputStride;
    ThreadedBuffer* boneData;
    ThreadedGPUSkinPoseBuffer* pose;
    ThreadedBuffer* output;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channels;
    uint8_t flushNow;
};
static_assert(sizeof(SkinOnGPURecord) == 56);

struct BufferWriteRecord
{
    ThreadedBuffer* buffer;
    uint64_t offset;
    uint64_t size;
};

struct DrawRecord
{
    ThreadedBuffer* indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
    int32_t instanceCount;
    uint32_t instanceChannels;
};

// An indirect draw: the stream records and the draw record follow; the
// arguments are read from the compute buffer at the offset.
struct DrawIndirectRecord
{
    ThreadedBuffer* indexBuffer;
    int32_t streamCount;
    int32_t padding;
    VertexDeclaration* declaration;
    uint32_t arguments;
    uint32_t offset;
    int32_t reserved[2];
};
static_assert(sizeof(DrawIndirectRecord) == 40, "the indirect draw record is 40 bytes");

// Texture uploads: the operation's integer arguments in order.
struct TextureUploadRecord
{
    int32_t texture;
    int32_t dimensionOrLevel; // dimension (2D), mip level (sub data), face size (cube)
    uint32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t depth; // depth (3D), elements (array), cubes (cube array)
    // Whole uploads: the graphics format the caller chose (sRGB or linear);
    // sub data: the texture format.
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t x;
    int32_t y;
};

struct ChunkReleaseRecord
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
};

struct ChunkDrawRecord
{
    VertexChannelsLayout layout;
    uint32_t instanceCount;
};

// A chunk named by a handle, released: its vertex bytes (and index bytes
// when it has indices) follow as data blocks.
struct HandleChunkReleaseRecord
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
    DynamicVBOChunkHandle handle;
};
static_assert(sizeof(HandleChunkReleaseRecord) == 40, "the chunk request is 40 bytes");

// A draw of a chunk named by a handle: `rangeCount` ranges follow (none:
// the whole chunk as its store recorded it).
struct HandleChunkDrawRecord
{
    uint32_t shaderChannels;
    uint32_t chunkChannels;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle handle;
    uint32_t rangeCount;
    uint32_t padding;
};
static_assert(sizeof(HandleChunkDrawRecord) == 48, "the draw request is 48 bytes");

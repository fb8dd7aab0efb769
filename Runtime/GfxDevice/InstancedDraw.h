#pragma once
// Instanced draws of render nodes whose owners describe each node through a
// callback: the nodes' instance values go up in one upload and every row of
// nodes sharing one geometry becomes one draw.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/Matrix4x4.h"

class GfxBuffer;
class GfxDevice;

// What one instance brings: the first three rows of its object-to-world
// matrix (mirroring folded in) in texture coordinates 1 to 3 and its colour as
// the vertex colour. Programs with an instanced variant read them there.
struct InstanceRecord
{
    float rows[3][4];
    uint32_t color;
};
constexpr uint32_t kInstanceRecordChannels = (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord1) |
                                             (1u << kShaderChannelTexCoord2) | (1u << kShaderChannelTexCoord3);
// Instances one draw takes at most; a longer run of one mesh takes several.
constexpr uint32_t kMaxInstancesPerDraw = 1023;

class InstancingProps;

// What a batch drawn instanced carries to its nodes' batch callback. With
// `props` the pass's programs read their per-instance values from arrays in
// their per-instance block (DrawInstancedNodeValues, InstancingProps.h);
// without, from the instance records in vertex channels.
struct InstancingContext
{
    uint32_t maxInstances = kMaxInstancesPerDraw;
    const InstancingProps* props = nullptr;
};

// One node of an instanced run as its owner describes it: the geometry
// (index buffer, up to four streams laid out by `layout`, the range) and the
// instance's values. Nodes in a row with equal geometry share one draw.
struct InstancedNodeDraw
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4];
    int streamCount = 0;
    VertexChannelsLayout layout;
    DrawBuffersRange range;
    Matrix4x4f objectToWorld;
    uint32_t color = 0xFFFFFFFFu;
};
// Fills the draw of entry `index` for a pass reading `channelMask`; false
// declines (the node is not drawn).
using InstancedNodeFill = bool (*)(const void* user, uint32_t index, uint32_t channelMask, InstancedNodeDraw& out);

// Draws `count` entries instanced: all their instance records go up in one
// upload, then one draw per row of equal geometry (at most
// kMaxInstancesPerDraw instances), under an identity world matrix. Answers
// the draws made.
uint32_t DrawInstancedRenderNodes(GfxDevice& device, uint32_t count, uint32_t channelMask, InstancedNodeFill fill,
                                  const void* user);

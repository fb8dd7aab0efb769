#pragma once
// The depth pass: opaque objects drawn with their shadow-caster pass into
// whatever depth target is bound, so that the depth holds them where they
// stand. The camera's depth texture is drawn by it from the camera's queue,
// and the deferred paths draw the objects they hand back for the forward
// loop into their surfaces' depth by it. Objects in a queue above 2500,
// shadows-only renderers and materials whose shader has no shadow-caster
// pass are left out. Items are sorted by their packed key (sub-shader,
// geometry, depth, material, sub-mesh), split into job ranges of at least
// 256 items and drawn by render jobs through the device.
#include <cstdint>

#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"

class Camera;
class Shader;
struct RenderNode;
struct RenderNodeQueue;
struct ShaderPassContext;

struct DepthPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
};

// The item key, from the most significant bit: the sub-shader (8 bits), the
// node's geometry key (14 bits; all ones without sub-meshes), the top 10
// bits of the depth's float pattern, bits 1..8 of the material's instance
// id, the node's first sub-mesh (8 bits) and the geometry key's low 16 bits.
uint64_t DepthPassSortKey(int32_t subShaderIndex, const RenderNode& node, float depth, int32_t materialInstanceID);
// The items of every node of the queue that is not shadows-only (with
// `list`, only the node and material each of its objects names), unsorted.
void BuildDepthPassItems(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                         const Matrix4x4f& worldToCamera, const ShaderReplacement& replacement,
                         dynamic_array<DepthPassItem>& out);
// By key, then material index.
void SortDepthPassItems(DepthPassItem* items, size_t count);

// Draws `list` (items of `queue`), or with none the opaque objects of
// `queue`, for `camera` into the bound targets. With a replacement shader in
// the camera's culling results the objects draw its shadow-caster pass.
void RenderDepthPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                     ShaderPassContext& passContext);
// The camera's depth texture: every opaque node of `queue`; nothing for an
// empty queue.
void RenderDepthPassForNodes(Camera& camera, const RenderNodeQueue& queue, ShaderPassContext& passContext);

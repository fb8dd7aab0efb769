#pragma once
// The replacement pass: every object drawn with the sub-shader of a
// replacement shader whose tag value matches its material's shader (the
// camera's depth-normals texture is drawn so, with the tag "RenderType").
// Unlike the scene's own passes it takes shadows-only renderers and
// transparent objects alike. Items are sorted by their renderer's sorting
// value, then depth, then canvas order, and split into job ranges of at
// least 256 items.
#include <cstdint>

#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/ShaderTags.h"

class Camera;
class Shader;
struct RenderNodeQueue;
struct ShaderPassContext;
class SharedMaterialData;

struct ReplacementPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    SharedMaterialData* material;
    uint32_t materialIndex;
    float lodFade;
    uint32_t sortingValue;
    uint32_t sortingGroupWord;
    uint16_t intermediateOrder;
    uint16_t subMesh;
};

// The items of every node of the queue and every one of its materials that
// has a matching sub-shader (with `list`, only the node and material each
// of its objects names), sorted.
void BuildReplacementPassItems(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                               const Matrix4x4f& worldToCamera, Shader& replacement, ShaderTagID tag,
                               dynamic_array<ReplacementPassItem>& out);
// The job ranges over `itemCount` items: min(device jobs, items / 256 + 1)
// jobs (at least 1), each `items / jobs` long, the remainder to the last.
// Fills first/count (room for maxJobs) and answers the job count.
int32_t SplitReplacementPassJobs(uint32_t itemCount, int32_t deviceJobs, uint32_t* first, uint32_t* count,
                                 int32_t maxJobs);
// Draws every node of the queue with the replacement shader into the bound
// target; the camera's matrices are set. `tagName` is converted to its id.
void RenderReplacementPassForNodes(Camera& camera, const RenderNodeQueue& queue, Shader& replacement,
                                   const char* tagName, ShaderPassContext& passContext);
// The same over the objects of a draw list (items of `queue`); with none,
// over every node.
void RenderReplacementPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                           Shader& replacement, const char* tagName, ShaderPassContext& passContext);

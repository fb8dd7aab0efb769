#pragma once
// How renderer types turn visible scene nodes into render nodes. Each type
// may register a job-thread builder and a main-thread builder; a builder is
// handed a context that walks one visible list from its item cursor and
// writes nodes at its output index. Entries a job builder cannot handle
// (a mesh that needs an upload, a material not built yet) are deferred to the
// main-thread pass of the same preparation.
#include <cstdint>
#include <utility>

#include "engine/core/containers/dynamic_array.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererScene.h"

struct RenderNodePrepareData;

// One LOD group's data for one camera: the levels it shows (bit i for level
// i) and the fade it is drawn with.
struct LODDataRecord
{
    uint8_t activeMask = 0;
    float fade = 0.0f;
};

// Renderer types below this reach a preparation; the builder tables are indexed with the type.
constexpr uint32_t kRenderNodePrepareTypeCount = 16;
constexpr int kMaxRenderNodePrepareJobs = 16;

struct RenderNodePrepareContext
{
    explicit RenderNodePrepareContext(PageAllocator& allocator) : pages(allocator), deferred(kMemTempJobAlloc) {}

    RenderNodeQueue* queue = nullptr;
    RenderNode* nodes = nullptr;
    uint32_t outputIndex = 0;
    uint32_t listIndex = 0;
    uint32_t itemCursor = 0;
    RenderNodePages pages;
    const int32_t* visibleIndices = nullptr;
    uint32_t visibleSize = 0;
    uint32_t itemEnd = 0;
    const SceneNode* sceneNodes = nullptr;
    const AABB* sceneBounds = nullptr;
    uint32_t sceneNodeCount = 0;
    // (list index, item index) of every entry handed to the main thread.
    dynamic_array<std::pair<uint32_t, uint32_t>> deferred;
    RenderNodePrepareData* data = nullptr;
    // The camera's data of every LOD group (index 0 none), or null.
    const LODDataRecord* lodData = nullptr;
    uint32_t lodDataCount = 0;

    // The scene node of the item under the cursor.
    const SceneNode& CurrentSceneNode() const { return sceneNodes[visibleIndices[itemCursor]]; }
    const SceneNode& SceneNodeAt(uint32_t item) const { return sceneNodes[visibleIndices[item]]; }
    // The LOD fade a node is drawn with: its group's fade value when it
    // belongs to a group and has a LOD mask, else 0.
    float LODFadeOf(const SceneNode& node) const
    {
        const uint32_t group = node.flags & SceneNodeFlags::kLODMask;
        return group != 0 && node.lodMask != 0 && lodData && group < lodDataCount ? lodData[group].fade : 0.0f;
    }
    // Hands the item under the cursor to the main-thread pass.
    void DeferToMainThread() { deferred.push_back({listIndex, itemCursor}); }
};

typedef void (*RenderNodePrepareFunction)(RenderNodePrepareContext& context);
typedef void* (*RenderNodePrepareCreateScratch)();
typedef void (*RenderNodePrepareDestroyScratch)(void* scratch);

struct RenderNodePrepareCallbacks
{
    RenderNodePrepareCreateScratch createScratch = nullptr;
    RenderNodePrepareDestroyScratch destroyScratch = nullptr;
    RenderNodePrepareFunction mainThread = nullptr;
    RenderNodePrepareFunction job = nullptr;
};

// Module start-up only. Types at or above the table size are ignored.
void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareFunction mainThread,
                                        RenderNodePrepareFunction job,
                                        RenderNodePrepareCreateScratch createScratch = nullptr,
                                        RenderNodePrepareDestroyScratch destroyScratch = nullptr);
const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType);

// The builders a type gets without registration: the job one defers every
// item of the run of one renderer type, the main-thread one asks each
// renderer to add itself (BaseRenderer::AddAsRenderNode).
void DefaultPrepareRenderNodesJob(RenderNodePrepareContext& context);
void DefaultPrepareRenderNodes(RenderNodePrepareContext& context);

// Scene nodes whose renderer has left produce no node.
bool SceneNodeProducesNoNode(const SceneNode& node);

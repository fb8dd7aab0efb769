/*
 * Holds one table of builder callbacks indexed by renderer type, plus the fallback builders. Both
 * fallbacks consume a run of consecutive visible items of one type and return with the cursor on
 * the first item of another type or at the end. The job fallback writes no node and only defers
 * items, while the main-thread one lets each renderer add itself and moves the output index along.
 */
#include "engine/meshes/renderers/RenderNodePrepare.h"

#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

namespace
{
RenderNodePrepareCallbacks s_Callbacks[kRenderNodePrepareTypeCount];

uint32_t TypeOf(const SceneNode& node)
{
    return node.renderer ? node.renderer->GetRendererType() : kRendererUnknown;
}
} // namespace

void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareFunction mainThread,
                                        RenderNodePrepareFunction job, RenderNodePrepareCreateScratch createScratch,
                                        RenderNodePrepareDestroyScratch destroyScratch)
{
    if (rendererType >= kRenderNodePrepareTypeCount)
        return;
    s_Callbacks[rendererType] = {createScratch, destroyScratch, mainThread, job};
}

const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType)
{
    static const RenderNodePrepareCallbacks s_None;
    // A type at or above the table size gets the empty record, whose four pointers are null, so
    // the reference is valid for any number.
    return rendererType < kRenderNodePrepareTypeCount ? s_Callbacks[rendererType] : s_None;
}

bool SceneNodeProducesNoNode(const SceneNode& node)
{
    return node.renderer == nullptr || (node.flags & SceneNodeFlags::kPendingRemoval) != 0;
}

void DefaultPrepareRenderNodesJob(RenderNodePrepareContext& context)
{
    // Reads the item under the cursor before any bounds check: callers must enter with itemCursor
    // below itemEnd.
    const uint32_t type = TypeOf(context.CurrentSceneNode());
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        const SceneNode& node = context.CurrentSceneNode();
        if (TypeOf(node) != type)
            break;
        if (!SceneNodeProducesNoNode(node))
            context.DeferToMainThread();
    }
}

void DefaultPrepareRenderNodes(RenderNodePrepareContext& context)
{
    const uint32_t type = TypeOf(context.CurrentSceneNode());
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        const SceneNode& node = context.CurrentSceneNode();
        if (TypeOf(node) != type)
            break;
        if (SceneNodeProducesNoNode(node))
            continue;
        // No level-of-detail groups in this build: every fade is 0.
        RenderNodeRequest request{node.renderer, 0.0f, int32_t(context.outputIndex), &context.pages};
        const int32_t written = node.renderer->AddAsRenderNode(*context.queue, request);
        // The return value is the index of the last node written: 7 moves the output index to 8,
        // while -1 leaves it for the next renderer.
        if (written != -1)
            context.outputIndex = uint32_t(written) + 1;
    }
}

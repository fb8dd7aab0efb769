#include "engine/camera/renderloops/DepthPass.h"

#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/RenderLoop.h"

void RenderDepthPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                     ShaderPassContext& passContext)
{
    // A context of its own: a render already under way keeps its lists, and
    // without the camera's shadow state the forward pass renders no shadows.
    RenderLoop loop;
    BeginRenderLoopContext(camera, queue, loop);
    SetupRenderLoopSortParameters(loop, true, false);
    RenderLoopContext& context = *loop.context;
    context.depthPass = 1;
    if (list)
    {
        context.opaqueList.reserve(list->size());
        for (const RenderObjectData& object : *list)
            context.opaqueList.push_back(object);
    }
    else
        BuildRenderObjectLists(context);
    ForwardRenderPass(context, context.opaqueList, passContext, kRenderPathForward, true, true, false,
                      kForwardListTaken);
    ReleaseRenderLoopContext(loop);
}

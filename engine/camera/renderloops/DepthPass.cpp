#include "engine/camera/renderloops/DepthPass.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

void RenderDepthPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                     ShaderPassContext& passContext)
{
    // A context of its own: a render already under way keeps its lists, and
    // without the camera's shadow state the forward pass renders no shadows.
    // A light's shadow bias left from its shadow map would push what this
    // pass draws away from where it stands.
    static const int32_t s_ShadowBias = FindBuiltinVectorParam("orvex_LightShadowBias");
    if (s_ShadowBias >= 0 && IsGfxDeviceCreated())
        GetGfxDevice().SetBuiltinVectorParam(s_ShadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    RenderLoop loop;
    BeginRenderLoopContext(camera, queue, loop);
    RenderLoopContext& context = *loop.context;
    // A render with a replacement shader draws its depth with it too: each
    // object with its matching sub-shader, one without a match not at all.
    if (const CameraCullingResults* results = camera.GetCurrentCullingResults())
        if (results->replacementShader)
        {
            context.replacement.shader = const_cast<Shader*>(static_cast<const Shader*>(results->replacementShader));
            context.replacement.tagNameId = results->replacementTag;
        }
    SetupRenderLoopSortParameters(loop, true, context.replacement.shader != nullptr);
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

void RenderDepthPassForNodes(Camera& camera, const RenderNodeQueue& queue, ShaderPassContext& passContext)
{
    if (queue.nodes.empty())
        return;
    RenderDepthPass(camera, queue, nullptr, passContext);
}

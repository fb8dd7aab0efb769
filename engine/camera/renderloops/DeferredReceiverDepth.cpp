// The deferred paths' leftovers drawn into their surfaces' depth. Sections:
// the choice, the pass.
#include "engine/camera/renderloops/DeferredReceiverDepth.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/renderloops/DepthPass.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"

namespace
{
// The shaders' sub-shader slot of the forward path.
constexpr int32_t kForwardPathSlot = 2;
// Save clamps the device's count to this, so the two arrays below cannot be overrun.
constexpr int32_t kMaxTargets = 8;
bool s_Enabled = true;

// A negative slot entry means no forward sub-shader. A null shader, or one without a ShaderLab
// shader, also gives false, so callers can pass an object's shader unchecked.
bool HasForwardSubShader(const Shader* shader)
{
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    return lab && lab->pathSubShaders[kForwardPathSlot] >= 0;
}

// The targets bound before the pass, bound again after it.
struct BoundTargets
{
    // The first `count` entries of both arrays are valid; the rest stay null.
    int32_t count = 0;
    RenderSurfaceBase* colors[kMaxTargets] = {};
    RenderTexture* textures[kMaxTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    RectInt viewport;
    bool invertProjection = false;

    void Save(GfxDevice& device)
    {
        count = device.GetActiveRenderTargetCount();
        // A count of 10 becomes 8 and -1 becomes 0; targets past the eighth would not be bound
        // again by Restore.
        count = count < 0 ? 0 : (count > kMaxTargets ? kMaxTargets : count);
        for (int32_t i = 0; i < count; ++i)
        {
            colors[i] = device.GetActiveRenderColorSurface(i);
            textures[i] = RenderTexture::GetActiveTexture(i);
        }
        depth = device.GetActiveRenderDepthSurface();
        viewport = device.GetViewport();
        invertProjection = device.GetInvertProjectionMatrix();
    }
    // The viewport and the projection flag are written after the targets, so the saved values
    // stand last whatever the binding does to them.
    void Restore(GfxDevice& device) const
    {
        SetRenderTargetsFromSurfaces(count, colors, depth, textures, 0, -1, 0, 0);
        device.SetViewport(viewport);
        device.SetInvertProjectionMatrix(invertProjection);
    }
};
} // namespace

// ---------------------------------------------------------------- the choice

DeferredReceiverDepthChoice ChooseDeferredReceiverDepth(bool deviceHasDepthTextures, bool mainLightShadowedDirectional,
                                                        int32_t depthTextureMode)
{
    DeferredReceiverDepthChoice choice;
    // Bit 0 alone counts: mode 3 asks for the depth texture, mode 2 does not.
    const bool asked = (depthTextureMode & 1) != 0;
    choice.runs = deviceHasDepthTextures && (mainLightShadowedDirectional || asked);
    // This implies `runs`: on a device without depth textures both stay false, even with mode 1.
    choice.allLeftovers = choice.runs && asked;
    return choice;
}

bool DeferredMainLightShadowedDirectional(const dynamic_array<DeferredLight>& lights)
{
    const ShadowSystemServices& services = GetShadowSystemServices();
    for (const DeferredLight& light : lights)
    {
        if (!light.isMainLight || light.type != kDeferredLightDirectional)
            continue;
        ShadowLightDesc desc;
        // The first light that is both main and directional decides, and later ones are not looked
        // at. The shadow type is read last because `desc` is filled by describeLight and counts
        // when that call succeeds.
        return light.activeLight && services.describeLight(light.activeLight, desc) && desc.shadowType != 0;
    }
    return false;
}

void SelectDeferredReceiverDepthObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& leftovers,
                                        bool allLeftovers, dynamic_array<RenderObjectData>& out)
{
    for (const RenderObjectData& object : leftovers)
    {
        // When the camera asked for depth, the texture has to show every leftover, so the receiver
        // tests are skipped.
        if (!allLeftovers)
        {
            // The index is checked before the node is read; an object whose index lies outside the
            // queue is left out.
            if (object.nodeIndex >= queue.nodes.size())
                continue;
            const RenderNode& node = queue.nodes[object.nodeIndex];
            if ((node.rendererFlags & RendererFlags::kReceiveShadows) == 0 || !HasForwardSubShader(object.shader))
                continue;
        }
        out.push_back(object);
    }
}

void SetDeferredReceiverDepthEnabled(bool enabled)
{
    // The pass reads this at its start; while it is off, the returned choice has both members
    // false.
    s_Enabled = enabled;
}

// ---------------------------------------------------------------- the pass

DeferredReceiverDepthChoice RenderDeferredReceiverDepth(RenderLoopContext& context,
                                                        const dynamic_array<DeferredLight>& lights,
                                                        const dynamic_array<RenderObjectData>& leftovers,
                                                        RenderSurfaceBase* depth, int32_t width, int32_t height,
                                                        ShaderPassContext& passContext)
{
    DeferredReceiverDepthChoice choice;
    if (!s_Enabled || !context.camera || !context.nodeQueue || !depth)
        return choice;
    choice = ChooseDeferredReceiverDepth(GetGfxCaps().hasDepthTextures, DeferredMainLightShadowedDirectional(lights),
                                         context.camera->GetDepthTextureMode());
    // `runs` can come back true although nothing was drawn: with no leftovers, or with none
    // selected below. It tells what was chosen, not that depth was written.
    if (!choice.runs || leftovers.empty())
        return choice;
    dynamic_array<RenderObjectData> drawn(kMemTempJobAlloc);
    SelectDeferredReceiverDepthObjects(*context.nodeQueue, leftovers, choice.allLeftovers, drawn);
    if (drawn.empty())
        return choice;

    GfxDevice& device = GetGfxDevice();
    BoundTargets bound;
    // This has to come before the depth is bound below, or the pass's own targets would be saved.
    bound.Save(device);
    // The depth alone: the objects' colour belongs to the forward pass after
    // the path. The surfaces' orientation and viewport stay.
    SetRenderTargetsFromSurfaces(0, nullptr, depth, nullptr, 0, -1, 0, 0x1);
    device.SetViewport(RectInt{0, 0, width, height});
    device.SetInvertProjectionMatrix(bound.invertProjection);
    // The objects' passes leave the path's stencil marks alone.
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    float bias = 0.0f, slopeBias = 0.0f;
    // The bias is read first so that it can be put back after the draw, whether or not the device
    // needed another one.
    device.GetDepthBias(&bias, &slopeBias);
    if (GetGfxCaps().needsDepthBiasIntoExistingDepth)
        device.SetDepthBias(1.0f, 0.0f);
    RenderDepthPass(*context.camera, *context.nodeQueue, &drawn, passContext);
    device.SetDepthBias(bias, slopeBias);
    // BoundTargets does not hold the view matrix, so it is set to the camera's here, whatever the
    // depth pass left.
    device.SetViewMatrix(context.worldToCamera);
    bound.Restore(device);
    return choice;
}

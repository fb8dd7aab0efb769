#pragma once
// The objects a deferred path hands back for the forward loop, drawn into
// the depth of its surfaces before the lights by the depth pass
// (DepthPass.h): the light volumes' depth tests, the screen-space
// collection of a shadowed directional main light and the depth texture
// the path resolves then see them where they stand. The collected shadows
// are sampled again by the forward loop at these objects' own pixels.
//
// The pass runs when the device has depth textures and either the main
// light is a directional light with shadows or the camera asks for a depth
// texture (depth texture mode bit 0). It draws every leftover when the
// camera asked, else those whose node receives shadows and whose shader has
// a forward sub-shader (the ones that sample the collected shadows).
#include <cstdint>

#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"

struct RenderNodeQueue;
struct RenderSurfaceBase;
struct ShaderPassContext;

// Whether the pass runs, and whether it draws every leftover.
struct DeferredReceiverDepthChoice
{
    bool runs = false;
    bool allLeftovers = false;
};
DeferredReceiverDepthChoice ChooseDeferredReceiverDepth(bool deviceHasDepthTextures, bool mainLightShadowedDirectional,
                                                        int32_t depthTextureMode);
// Whether the main light of `lights` is a directional light whose shadow
// type is not 0.
bool DeferredMainLightShadowedDirectional(const dynamic_array<DeferredLight>& lights);
// Appends to `out` the leftovers (items of `queue`) the pass draws.
void SelectDeferredReceiverDepthObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& leftovers,
                                        bool allLeftovers, dynamic_array<RenderObjectData>& out);

// The pass of a deferred path over its leftovers into `depth` (the surfaces'
// depth, `width` x `height`), with a depth bias of 1 where the device needs
// one; the targets bound before are bound again. Returns what it chose.
DeferredReceiverDepthChoice RenderDeferredReceiverDepth(RenderLoopContext& context,
                                                        const dynamic_array<DeferredLight>& lights,
                                                        const dynamic_array<RenderObjectData>& leftovers,
                                                        RenderSurfaceBase* depth, int32_t width, int32_t height,
                                                        ShaderPassContext& passContext);
// Switches the pass off (tests show what the paths draw without it); on by
// default.
void SetDeferredReceiverDepthEnabled(bool enabled);

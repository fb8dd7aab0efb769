#pragma once
// The depth pass: opaque objects drawn with their own forward passes into
// whatever depth target is bound, so that the depth holds them where they
// stand. The camera's depth texture is drawn by it from the camera's queue,
// and the deferred paths draw the objects they hand back for the forward
// loop into their surfaces' depth by it. It renders no shadows and runs no
// camera events: what it draws is depth for passes after it.
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"

class Camera;
struct RenderNodeQueue;
struct ShaderPassContext;

// Draws `list` (items of `queue`), or with none the opaque objects of
// `queue`, for `camera` into the bound targets, through a render context of
// its own. With a replacement shader in the camera's culling results the
// objects draw with it, as the render's own passes do.
void RenderDepthPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                     ShaderPassContext& passContext);
// The camera's depth texture: every opaque node of `queue`; nothing for an
// empty queue.
void RenderDepthPassForNodes(Camera& camera, const RenderNodeQueue& queue, ShaderPassContext& passContext);

#pragma once
// The native side of render pipeline assets: a script object named by the
// graphics settings may take over the rendering of cameras and supply the
// default materials that renderers, sprites and canvases otherwise take from
// the engine. Without such an asset every lookup answers none and callers use
// their builtin materials.
#include <cstdint>

#include "engine/camera/ScriptableRenderContext.h"
#include "engine/core/containers/dynamic_array.h"

class Camera;
class Material;

// Kinds of default material a pipeline asset may answer for.
enum DefaultMaterialKind : int32_t
{
    kDefaultMaterialKind = 0,
    kDefaultParticleMaterial = 1,
    kDefaultLineMaterial = 2,
    kDefaultTerrainMaterial = 3,
    kDefaultUIMaterial = 4,
    kDefaultUIOverdrawMaterial = 5,
    kDefaultUIETC1SupportedMaterial = 6,
    kDefault2DMaterial = 7,
};

// The managed method asked for a kind; null for kinds outside 0..7.
const char* GetDefaultMaterialMethodName(int32_t kind);
// True when the scripting runtime is up and the settings' pipeline asset resolves to a live script object.
bool IsScriptableRenderPipelineActive();
// The asset's answer for the kind, or none (no asset, no such method, no material returned).
Material* GetDefaultMaterialFromPipeline(int32_t kind);

// Hands `cameras` (in their order) to the pipeline asset's managed render
// loop with `context`; nothing without the scripting runtime or an asset
// that resolves. The managed end reads the context's address. Answers the
// last culling results the context made, none without the loop or results.
CameraCullingResults* RunScriptableRenderLoop(ScriptableRenderContext& context, const dynamic_array<Camera*>& cameras);
// One pipeline frame: a context of its own around the render loop, then
// every camera's intermediate renderers deleted.
void RenderCamerasWithScriptablePipeline(const dynamic_array<Camera*>& cameras, ScriptableCameraRenderCallback callback,
                                         void* userData);

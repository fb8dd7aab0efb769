#pragma once
// The native side of render pipeline assets: a script object named by the
// graphics settings may take over the rendering of cameras and supply the
// default materials that renderers, sprites and canvases otherwise take from
// the engine. Without such an asset every lookup answers none and callers use
// their builtin materials.
#include <cstdint>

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

#pragma once
// The real-time GI runtime as the rest of the engine reaches it: the
// lightmap settings' scene events, the scene-load operation's budgeted
// loading and refreshes, and material animation of emission colours. The
// runtime publishes itself with SetEnlightenInterface; the operations keep
// this slot order.
#include <cstdint>

class Renderer;
class LightmapSettings;
struct ColorRGBAf;

class IEnlighten
{
public:
    // True when the renderer's emission was changed.
    virtual bool SetRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color) = 0;
    // True when the renderer belongs to a GI system.
    virtual bool UpdateMaterialsForRenderer(int32_t rendererInstanceID) = 0;
    virtual void OnSceneLightingLoaded(int32_t sceneHandle, uint32_t loadMode) = 0;
    virtual void LoadSceneSystems(int32_t sceneHandle, bool additive, const char* giDataFolder, bool skipProbeSets) = 0;
    // True when finished; the caller asks again next frame otherwise.
    virtual bool LoadSceneSystemsBudgeted(int budgetMs, int32_t sceneHandle, LightmapSettings* settings,
                                          uint32_t loadMode) = 0;
    virtual void UpdateAllMaterials() = 0;
    virtual void UpdateEnvironment() = 0;
    virtual void SuspendUpdates() = 0;

protected:
    ~IEnlighten() = default;
};

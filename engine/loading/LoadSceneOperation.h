#pragma once
// The loading operation of one scene. On the preload thread it reads what the
// scene's preload table asks for, the whole shared-assets file and the level
// file (the level's objects get their ids as one block); on the main thread
// it integrates the assets in slices and, once scene activation is allowed,
// makes the scene live by load mode: a single load unloads the loaded scenes
// first (keeping what lives under DontDestroyOnLoad), an additive load only
// adds, the first scene at start-up is a single load without the
// "OnLevelWasLoaded" message.
#include "engine/core/registration/CallbackArray.h"
#include "engine/loading/LoadOperation.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"

class SceneRecord;
class MessageDescriptor;

// "OnLevelWasLoaded" (int: the build index of the scene a single load activated).
extern MessageDescriptor kLevelWasLoaded;

enum SceneLoadMode : uint32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(MemoryLabel label, SceneRecord* scene, const CoreString& levelPath, uint32_t loadMode,
                       bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_release);
    }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    void ReportTimes(float performMs, float integrateMs, float timeSlicedMs, float totalMs) override;
    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    CoreString GetDebugName() override;

    SceneRecord* GetScene() const { return m_Scene; }
    uint32_t GetLoadMode() const { return m_LoadMode; }

private:
    void AwakeSceneObjects();
    void PublishAndAwake();
    void SingleLoad(bool sendLevelLoaded);

    SceneRecord* m_Scene;
    CoreString m_LevelPath;
    AwakeAfterLoadQueue m_AwakeQueue;
    uint32_t m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_DeferredOnce = false;
    bool m_MustCompleteNextFrame;
};

// Timings of a finished scene load, handed to the sceneLoadTimes list with the scene's name.
struct SceneLoadTimes
{
    int32_t buildIndex;
    float performMs;
    float integrateMs;
    float timeSlicedMs;
    float totalMs;
};
// Entries take (const SceneLoadTimes&, const char* sceneName).
CallbackArray& GetSceneLoadTimesCallbacks();

// What a scene load asks of subsystems built apart from loading. An absent
// hook means the subsystem is absent, except unloadSceneObjects, which has
// the loading subsystem's own default (UnloadSceneObjects) until the player
// core installs its own.
struct SceneLoadHooks
{
    // Player core: destroys the objects of the loaded scenes before a single load.
    void (*unloadSceneObjects)() = nullptr;
    // Player core: the after-level-load step (single and first-scene loads).
    void (*afterLevelLoad)() = nullptr;
    // Time manager: the next frame's time starts afresh.
    void (*timeManagerLevelLoaded)() = nullptr;
    // Run-time initialise-on-load manager: methods registered to run after the scene loaded.
    void (*runAfterSceneLoadMethods)() = nullptr;
    // Physics manager: its after-load call (first scene).
    void (*physicsManagerAfterLoad)() = nullptr;
    // Platform: hides the on-screen keyboard.
    void (*hideKeyboard)() = nullptr;
    // Audio: the scene-change step of a single load.
    void (*audioSceneChange)() = nullptr;
    // Global illumination: scene load begins; whether the current lightmap
    // settings enable real-time lightmaps; refresh of its systems after the
    // data was read; time-sliced integration (true when finished).
    void (*giSceneLoadBegins)() = nullptr;
    bool (*giRealtimeLightmapsEnabled)() = nullptr;
    void (*giRefreshSystems)() = nullptr;
    bool (*giIntegrateScene)(int budgetMs, int32_t sceneHandle, Object* lightmapSettings, uint32_t loadMode) = nullptr;
    // Lighting: takes over or merges the scene's lightmap data.
    void (*lightingAfterSceneLoad)(int32_t sceneHandle, AwakeAfterLoadQueue& queue, uint32_t loadMode) = nullptr;
};
void SetSceneLoadHooks(const SceneLoadHooks& hooks);
const SceneLoadHooks& GetSceneLoadHooks();

// The default unloading before a single load: every game object that is
// neither persistent nor carries hide-flag bit 15 is destroyed (roots first),
// then the scene manager forgets the unloaded scenes.
void UnloadSceneObjects();

#pragma once
// The scenes of the running game: which exist and in what state, which one is
// active (its per-scene managers fill the manager table), the special
// DontDestroyOnLoad scene whose objects survive single loads, and the root
// transforms of each. Turns a scene name or build index into the files to
// read, creates scene records with their load operations, finishes a load
// when the operation activates the scene, unloads and merges scenes. Main
// thread only.
#include <set>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/loading/SceneRecord.h"

class LoadSceneOperation;
class PreloadManagerOperation;

// The build list of scenes; filled by the build settings.
class BuildSceneList
{
public:
    virtual ~BuildSceneList() = default;
    virtual int GetSceneCount() const = 0;
    virtual CoreString GetScenePath(int index) const = 0;
    // The level file of scene `index` ("level%d").
    virtual CoreString GetLevelFileName(int index) const;
    // The position of a scene or -1: a name without "/" is compared, ASCII
    // case-insensitively, with each path's last component without extension;
    // a name with "/" with each full path and each path stripped of its
    // "Assets/" prefix and extension.
    virtual int FindSceneIndex(const char* name) const;
};
void SetBuildSceneList(const BuildSceneList* list);
const BuildSceneList* GetBuildSceneList();

// The scripting side hears of loaded, unloaded and active scenes by handle.
struct SceneManagerScriptHooks
{
    void (*sceneLoaded)(int32_t handle, uint32_t loadMode) = nullptr;
    void (*sceneUnloaded)(int32_t handle) = nullptr;
    void (*activeSceneChanged)(int32_t previousHandle, int32_t newHandle) = nullptr;
};
void SetSceneManagerScriptHooks(const SceneManagerScriptHooks& hooks);

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual SceneRecord* GetSceneByHandle(int32_t handle);
    virtual bool MergeScenes(SceneRecord* source, SceneRecord* destination);

    // The active scene; when none, the scene being activated; else null.
    SceneRecord* GetActiveScene();
    void GetLoadedScenes(dynamic_array<SceneRecord*>& out);
    size_t GetSceneCount() const { return m_Scenes.size(); }
    SceneRecord* GetSceneAt(size_t index) const { return m_Scenes[index]; }
    size_t GetLoadingCount() const { return m_Loading.size(); }
    SceneRecord& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoad; }

    // The files of a scene by name (build index -1) or build index; false when
    // it is in neither the loaded bundles nor the build list.
    bool GetSceneLoadInfo(const char* name, int32_t buildIndex, CoreString& path, CoreString& levelPath,
                          CoreString& sharedAssetsPath, int32_t& outBuildIndex);
    // Null with the error logged when the scene cannot be found.
    LoadSceneOperation* LoadSceneAsync(const char* name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame);
    // Creates the record (state "loading") and queues its load operation,
    // followed for single loads by an unused-asset unload. The caller holds
    // the operation's creator reference.
    LoadSceneOperation* CreateScene(const CoreString& path, const CoreString& levelPath,
                                    const CoreString& sharedAssetsPath, const uint8_t* guid, int32_t buildIndex,
                                    uint32_t loadMode, bool mustCompleteNextFrame, SceneRecord** outScene = nullptr);
    // CreateScene and wait for every queued operation.
    SceneRecord* LoadSceneSync(const CoreString& path, const CoreString& levelPath, const CoreString& sharedAssetsPath,
                               const uint8_t* guid, int32_t buildIndex, uint32_t loadMode);
    // The empty start-up scene, loaded and active.
    void CreateFirstScene();

    bool SetActiveScene(SceneRecord* scene);
    void BeginSceneActivation(SceneRecord* scene);
    void SceneLoaded(SceneRecord* scene, uint32_t loadMode);

    bool CanUnloadScene(SceneRecord* scene);
    bool UnloadScene(SceneRecord* scene);
    void UnloadAllScenes();
    void UnloadLoadingScenes();

    // Moves a root game object (or the root owning a component) into the
    // DontDestroyOnLoad scene.
    bool DontDestroyOnLoad(Object* object);
    // Every game object, component and child under the DontDestroyOnLoad roots.
    void CollectDontDestroyOnLoadIDs(std::set<InstanceID>& ids);

private:
    void UnloadContents(SceneRecord& scene);
    bool IsListed(SceneRecord* scene) const;
    static void OnCollectUnusedAssetRoots(void* self, class GenericSlowGarbageCollector* collector);
    static void OnSceneUnloaded(int32_t handle);
    static void OnActiveSceneChanged(SceneRecord* previous, SceneRecord* next);

    dynamic_array<SceneRecord*> m_Scenes;
    dynamic_array<SceneRecord*> m_Loading;
    SceneRecord* m_Active = nullptr;
    dynamic_array<SceneRecord*> m_ActivationStack;
    SceneRecord m_DontDestroyOnLoad;
};

// Null outside engine initialisation and shut-down.
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
RuntimeSceneManager& GetRuntimeSceneManager();
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();

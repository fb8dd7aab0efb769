/*
 * Keeps the list of scenes and turns a scene name or build index into a queued load.
 * LoadSceneAsync resolves the files through GetSceneLoadInfo, and CreateScene lists a new record
 * and hands an operation to the preload queue. BeginSceneActivation and SceneLoaded then bracket
 * the activation, and the latter makes the scene active if none is. m_Scenes owns one reference to
 * each record, and m_Loading owns a second while the load runs. The DontDestroyOnLoad scene is a
 * member outside m_Scenes, so walks over that list pass it by.
 */
#include "engine/loading/RuntimeSceneManager.h"

#include <cstring>

#include "platform/core/ScriptBoard.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/core/text/StringCompare.h"
#include "engine/loading/AssetBundleManager.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/UnloadUnusedAssetsOperation.h"
#include "engine/loading/UnusedAssetCollector.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
RuntimeSceneManager* s_Manager = nullptr;
const BuildSceneList* s_BuildSceneList = nullptr;
SceneManagerScriptHooks s_ScriptHooks;

void InitSceneManager(void*)
{
    CreateRuntimeSceneManager();
}
void CleanupSceneManager(void*)
{
    DestroyRuntimeSceneManager();
}
RegisterRuntimeInitializeAndCleanup s_Registration(&InitSceneManager, &CleanupSceneManager, 0);

// Transform code reaches the scene records through this pair of plain functions, which the
// manager's constructor installs and its destructor takes out again.
void HookAddRoot(SceneRecord* scene, Transform* root)
{
    scene->AddRootTransform(*root);
}
void HookRemoveRoot(SceneRecord* scene, Transform* root)
{
    scene->RemoveRootTransform(*root);
}

// Lengths are compared first, so a mere prefix such as "Level" never matches "Level1".
bool EqualNoCase(const CoreString& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

// Gathers a whole subtree by recursion: the object and its components where there is a GameObject,
// the bare transform's own ID where there is none.
void CollectHierarchyIDs(Transform& transform, std::set<InstanceID>& ids)
{
    if (GameObject* go = transform.GetGameObjectPtr())
    {
        ids.insert(go->GetInstanceID());
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            ids.insert(go->GetComponentAtIndex(i)->GetInstanceID());
    }
    else
        ids.insert(transform.GetInstanceID());
    for (Transform* child : transform.GetChildren())
        CollectHierarchyIDs(*child, ids);
}
} // namespace

// --- the build list ------------------------------------------------------------

void SetBuildSceneList(const BuildSceneList* list)
{
    // Only the pointer is kept, so the list must outlive its use here. Null is allowed and counts
    // as a list of zero scenes in GetSceneLoadInfo.
    s_BuildSceneList = list;
}
const BuildSceneList* GetBuildSceneList()
{
    return s_BuildSceneList;
}
void SetSceneManagerScriptHooks(const SceneManagerScriptHooks& hooks)
{
    // Replaces the whole set: a hook left null in the argument is dropped even if it was set
    // before. Callers in this code test each hook before using it.
    s_ScriptHooks = hooks;
}

CoreString BuildSceneList::GetLevelFileName(int index) const
{
    return FormatString("level%d", index);
}

// Returns the first match in build order, or -1. For "Assets/Levels/Game.unity" the names "game",
// "Levels/Game", "Assets/Levels/Game" and the full path all match, whatever their case. The name
// must not be null, which LoadSceneAsync ensures by passing an empty string instead.
int BuildSceneList::FindSceneIndex(const char* name) const
{
    bool hasSlash = std::strchr(name, '/') != nullptr;
    int count = GetSceneCount();
    for (int i = 0; i < count; ++i)
    {
        CoreString path = GetScenePath(i);
        // A name without a slash is held against the bare file name alone, so two scenes with the
        // same file name in different folders resolve to the one listed first.
        if (!hasSlash)
        {
            if (EqualNoCase(StripPathExtension(LastPathComponent(path)), name))
                return i;
            continue;
        }
        if (EqualNoCase(path, name))
            return i;
        CoreString stripped = StripPathExtension(path);
        // The 7 is the length of "Assets/". The extension is already gone here, so "Levels/Game"
        // matches but "Levels/Game.unity" does not.
        if (PathBeginsWithNoCase(stripped.c_str(), "Assets/"))
            stripped = CoreString(stripped.c_str() + 7);
        if (EqualNoCase(stripped, name))
            return i;
    }
    return -1;
}

// --- construction ------------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_Loading(kMemDynamicArray), m_ActivationStack(kMemDynamicArray),
      m_DontDestroyOnLoad(kMemSceneManager, CoreString("DontDestroyOnLoad"), CoreString(), nullptr, -1, true)
{
    // This scene has no file to load, so it is marked loaded at once.
    m_DontDestroyOnLoad.SetState(SceneRecord::kLoaded);
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    // The function and the pointer to this manager form one registration; the destructor has to
    // pass the same two to remove it.
    events.collectUnusedAssetRoots().Register(&RuntimeSceneManager::OnCollectUnusedAssetRoots, this);
    events.sceneUnloaded().Register(&RuntimeSceneManager::OnSceneUnloaded);
    events.activeSceneChanged().Register(&RuntimeSceneManager::OnActiveSceneChanged);
    TransformSceneHooks hooks;
    hooks.addRootTransform = &HookAddRoot;
    hooks.removeRootTransform = &HookRemoveRoot;
    SetTransformSceneHooks(hooks);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.collectUnusedAssetRoots().Unregister(&RuntimeSceneManager::OnCollectUnusedAssetRoots, this);
    events.sceneUnloaded().Unregister(&RuntimeSceneManager::OnSceneUnloaded);
    events.activeSceneChanged().Unregister(&RuntimeSceneManager::OnActiveSceneChanged);
    // Drops the second reference that CreateScene took for a running load. The list's own
    // reference is released in the next loop.
    for (SceneRecord* scene : m_Loading)
        scene->Release();
    for (SceneRecord* scene : m_Scenes)
    {
        scene->DetachAllRoots();
        scene->Release();
    }
    // The record is a member and is destroyed after this body, so its roots are let go while it is
    // still whole.
    m_DontDestroyOnLoad.DetachAllRoots();
    SetTransformSceneHooks(TransformSceneHooks());
}

// Level managers are known to a scene by instance ID, so they are marked here to keep the
// unused-asset collection from treating them as garbage. Scenes still loading are covered too,
// because CreateScene lists them at once.
void RuntimeSceneManager::OnCollectUnusedAssetRoots(void* self, GenericSlowGarbageCollector* collector)
{
    for (SceneRecord* scene : static_cast<RuntimeSceneManager*>(self)->m_Scenes)
        for (int j = 0; j < SceneRecord::kLevelManagerCount; ++j)
            MarkInstanceIDReachable(scene->GetLevelManagerID(j), collector);
}

void RuntimeSceneManager::OnSceneUnloaded(int32_t handle)
{
    if (s_ScriptHooks.sceneUnloaded)
        s_ScriptHooks.sceneUnloaded(handle);
}

void RuntimeSceneManager::OnActiveSceneChanged(SceneRecord* previous, SceneRecord* next)
{
    // A missing scene is reported to the scripts as handle 0, for example as the previous scene
    // when the first one becomes active.
    if (s_ScriptHooks.activeSceneChanged)
        s_ScriptHooks.activeSceneChanged(previous ? previous->GetHandle() : 0, next ? next->GetHandle() : 0);
}

RuntimeSceneManager* GetRuntimeSceneManagerPtr()
{
    return s_Manager;
}
// Valid only between CreateRuntimeSceneManager and DestroyRuntimeSceneManager; code that may run
// outside that span has to use the pointer version and test it.
RuntimeSceneManager& GetRuntimeSceneManager()
{
    return *s_Manager;
}

void CreateRuntimeSceneManager()
{
    // A second call keeps the existing manager and its scenes.
    if (s_Manager == nullptr)
        s_Manager = NewWithLabel(RuntimeSceneManager, kMemSceneManager);
}

void DestroyRuntimeSceneManager()
{
    DeleteWithLabel(s_Manager, kMemSceneManager);
    s_Manager = nullptr;
}

// --- lookups -------------------------------------------------------------------------

SceneRecord* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    // Tried last because this scene is not in the list. An unknown handle gives null.
    return m_DontDestroyOnLoad.GetHandle() == handle ? &m_DontDestroyOnLoad : nullptr;
}

// While the very first scene is being activated nothing is active yet, since SceneLoaded sets that
// only at the end. The innermost scene being activated stands in until then.
SceneRecord* RuntimeSceneManager::GetActiveScene()
{
    if (m_Active)
        return m_Active;
    return m_ActivationStack.empty() ? nullptr : m_ActivationStack.back();
}

void RuntimeSceneManager::GetLoadedScenes(dynamic_array<SceneRecord*>& out)
{
    // Scenes that are loading or unloading are included as well; only kNotLoaded is left out. The
    // results are appended, so whatever the caller already had in the array stays.
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetState() != SceneRecord::kNotLoaded)
            out.push_back(scene);
}

// Compares addresses without touching the record, so it can be asked about null or about a scene
// that has already been released.
bool RuntimeSceneManager::IsListed(SceneRecord* scene) const
{
    for (SceneRecord* s : m_Scenes)
        if (s == scene)
            return true;
    return false;
}

// A build index of -1 means a lookup by name, and any other value ignores the name. The outputs
// are reset first, but a rejected index is still written to outBuildIndex.
bool RuntimeSceneManager::GetSceneLoadInfo(const char* name, int32_t buildIndex, CoreString& path,
                                           CoreString& levelPath, CoreString& sharedAssetsPath, int32_t& outBuildIndex)
{
    path = CoreString();
    levelPath = CoreString();
    sharedAssetsPath = CoreString();
    outBuildIndex = -1;
    const BuildSceneList* list = s_BuildSceneList;
    int count = list ? list->GetSceneCount() : 0;
    if (buildIndex == -1)
    {
        CoreString scenePath, file;
        AssetBundleManager* bundles = GetAssetBundleManager();
        PersistentManager* pm = GetPersistentManagerPtr();
        // Bundles come before the build list, so a bundled scene hides a built one of the same
        // name. The bundle counts only while its stream is kept by the persistent manager; such a
        // scene keeps build index -1 and takes its shared assets name from its own file.
        if (bundles && bundles->FindSceneInBundles(name, scenePath, file) && pm && pm->IsStreamKept(file.c_str()))
        {
            path = scenePath;
            levelPath = file;
            sharedAssetsPath = file + ".sharedAssets";
            return true;
        }
        outBuildIndex = list ? list->FindSceneIndex(name) : -1;
        if (outBuildIndex >= 0 && outBuildIndex < count)
        {
            path = list->GetScenePath(outBuildIndex);
            levelPath = list->GetLevelFileName(outBuildIndex);
        }
    }
    else
    {
        outBuildIndex = buildIndex;
        // The unsigned comparison also rejects negative values: -2 becomes 4294967294. With no
        // list the count is 0 and everything is rejected, so the list is never dereferenced when
        // null.
        if (static_cast<uint32_t>(buildIndex) >= static_cast<uint32_t>(count))
            return false;
        path = list->GetScenePath(buildIndex);
        levelPath = list->GetLevelFileName(buildIndex);
    }
    // Both are empty when the name was not found, which keeps an index of -1 from reaching the
    // file name below. Index 2 gives "sharedassets2.assets".
    if (path.empty() && levelPath.empty())
        return false;
    sharedAssetsPath = FormatString("sharedassets%d.assets", outBuildIndex);
    return true;
}

// --- loading -------------------------------------------------------------------------

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* name, int32_t buildIndex, bool additive,
                                                        bool mustCompleteNextFrame)
{
    CoreString path, levelPath, sharedAssetsPath;
    int32_t index = -1;
    // On success the caller owns a reference to the returned operation. On failure an error is
    // logged and the result is null.
    if (GetSceneLoadInfo(name ? name : "", buildIndex, path, levelPath, sharedAssetsPath, index))
        return CreateScene(path, levelPath, sharedAssetsPath, nullptr, index,
                           additive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame);
    CoreString message;
    // A valid-looking index is reported first even if a name was passed too, because the lookup
    // did not consider the name.
    if (buildIndex >= 0)
        message = FormatString("Scene with build index: %d couldn't be loaded because it has not been added to the "
                               "build settings.\nTo add a scene to the build settings use the menu File->Build "
                               "Settings...",
                               buildIndex);
    else if (name && name[0] != '\0')
        message = FormatString("Scene '%s' couldn't be loaded because it has not been added to the build settings or "
                               "the AssetBundle has not been loaded.\nTo add a scene to the build settings use the "
                               "menu File->Build Settings...",
                               name);
    else
        message =
            FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
    LogReport(message.c_str(), 0, "", 0, kLogModeError);
    return nullptr;
}

// The reference from SceneRecord::Create goes to m_Scenes, the one from Retain to m_Loading, and
// the operation's goes to the caller. outScene receives a borrowed pointer.
LoadSceneOperation* RuntimeSceneManager::CreateScene(const CoreString& path, const CoreString& levelPath,
                                                     const CoreString& sharedAssetsPath, const uint8_t* guid,
                                                     int32_t buildIndex, uint32_t loadMode, bool mustCompleteNextFrame,
                                                     SceneRecord** outScene)
{
    SceneRecord* scene = SceneRecord::Create(kMemSceneLoad, path, sharedAssetsPath, guid, buildIndex);
    m_Scenes.push_back(scene);
    LoadSceneOperation* operation =
        NewWithLabel(LoadSceneOperation, kMemFile, kMemFile, scene, levelPath, loadMode, mustCompleteNextFrame);
    // State and bookkeeping are complete before the operation is queued, because a preload thread
    // that is already running may take it at once.
    scene->SetState(SceneRecord::kLoading);
    scene->Retain();
    m_Loading.push_back(scene);
    GetPreloadOperationQueue().AddOperation(operation);
    // Replacing the scenes leaves assets behind, so a cleanup operation is created after the load
    // has been queued. Its result is not needed here, so the reference is given up immediately.
    if (loadMode == kSceneLoadSingle)
        CreateUnloadUnusedAssetsOperation(1)->Release();
    if (outScene)
        *outScene = scene;
    return operation;
}

SceneRecord* RuntimeSceneManager::LoadSceneSync(const CoreString& path, const CoreString& levelPath,
                                                const CoreString& sharedAssetsPath, const uint8_t* guid,
                                                int32_t buildIndex, uint32_t loadMode)
{
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation =
        CreateScene(path, levelPath, sharedAssetsPath, guid, buildIndex, loadMode, true, &scene);
    // Drains the whole queue, so loads requested earlier by others are finished here as well. The
    // returned scene stays owned by the manager.
    GetPreloadOperationQueue().WaitForAll();
    operation->Release();
    return scene;
}

void RuntimeSceneManager::CreateFirstScene()
{
    SceneRecord* scene = SceneRecord::Create(kMemSceneManager, CoreString(), CoreString(), nullptr, -1);
    m_Scenes.push_back(scene);
    AwakeAfterLoadQueue empty(kMemTempAlloc);
    // The managers have to be assigned before the scene becomes active, as activation installs
    // them. The loaded state must come first too, or SetActiveScene would refuse the scene.
    scene->AssignLevelManagers(empty);
    scene->SetState(SceneRecord::kLoaded);
    SetActiveScene(scene);
}

// Returns true only on a real change: null, a scene that is not loaded and the scene already
// active all give false without raising the event.
bool RuntimeSceneManager::SetActiveScene(SceneRecord* scene)
{
    if (scene == nullptr || scene->GetState() != SceneRecord::kLoaded || scene == m_Active)
        return false;
    SceneRecord* previous = m_Active;
    m_Active = scene;
    // An input script may wait for the scene by its name ("wait scene Game").
    plat::SetBoardValue("scene", scene->GetName().c_str());
    // The new scene is already recorded as active and its managers are installed before the event
    // goes out, so listeners that ask for the active scene see the new one.
    scene->InstallLevelManagers();
    GetEngineEventCallbacks().activeSceneChanged().Invoke<SceneRecord*, SceneRecord*>(previous, scene);
    return true;
}

// Each call is to be matched by one SceneLoaded, which pops the top entry. Being a stack, it
// allows one activation to begin inside another. No reference is taken.
void RuntimeSceneManager::BeginSceneActivation(SceneRecord* scene)
{
    m_ActivationStack.push_back(scene);
}

void RuntimeSceneManager::SceneLoaded(SceneRecord* scene, uint32_t loadMode)
{
    // The state has to change before SetActiveScene below, which accepts loaded scenes only.
    if (!m_ActivationStack.empty())
        m_ActivationStack.back()->SetState(SceneRecord::kLoaded);
    for (size_t i = 0; i < m_Loading.size(); ++i)
        if (m_Loading[i] == scene)
        {
            m_Loading.erase(m_Loading.begin() + i);
            scene->Release();
            break;
        }
    SceneRecord* popped = nullptr;
    if (!m_ActivationStack.empty())
    {
        popped = m_ActivationStack.back();
        m_ActivationStack.pop_back();
    }
    // An additive load leaves the current scene active. After UnloadAllScenes nothing is active,
    // so the newly loaded scene takes over here.
    if (m_Active == nullptr && popped)
        SetActiveScene(popped);
    // Scripts are told last, when the scene is off both the loading list and the activation stack.
    if (s_ScriptHooks.sceneLoaded)
        s_ScriptHooks.sceneLoaded(scene->GetHandle(), loadMode);
}

// --- unloading -----------------------------------------------------------------------

bool RuntimeSceneManager::CanUnloadScene(SceneRecord* scene)
{
    // Checked before the state is read, as a scene that is not listed may no longer exist.
    if (!IsListed(scene))
        return false;
    switch (scene->GetState())
    {
    case SceneRecord::kNotLoaded:
        return true;
    case SceneRecord::kLoading:
    case SceneRecord::kUnloading:
        return false;
    default:
        break;
    }
    // At least one other scene must be fully loaded; one that is still loading does not count, nor
    // does DontDestroyOnLoad.
    for (SceneRecord* other : m_Scenes)
        if (other != scene && other->GetState() == SceneRecord::kLoaded)
            return true;
    LogReport(FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                           "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                           scene->GetPath().c_str(), scene->GetBuildIndex())
                  .c_str(),
              0, "", 0, kLogModeScriptingWarning);
    return false;
}

// Empties a scene but leaves its record listed and its references alone; UnloadScene and
// UnloadLoadingScenes do the removal afterwards.
void RuntimeSceneManager::UnloadContents(SceneRecord& scene)
{
    if (m_Active == &scene)
    {
        // The scripts hear which scene they are leaving: the record stays
        // active until its successor takes over.
        SceneRecord* successor = nullptr;
        // The successor is the first other loaded scene in list order, so with scenes A, B and C
        // loaded, unloading the active B activates A.
        for (SceneRecord* other : m_Scenes)
            if (other != &scene && other->GetState() == SceneRecord::kLoaded)
            {
                successor = other;
                break;
            }
        if (successor == nullptr || !SetActiveScene(successor))
            m_Active = nullptr;
    }
    // The first root is fetched anew each time, because destroying one object can take other roots
    // with it.
    while (Transform* root = scene.GetFirstRoot())
    {
        GameObject* go = root->GetGameObjectPtr();
        size_t before = scene.GetRootCount();
        DestroyObjectWithChecks(go ? static_cast<Object*>(go) : root);
        // A root that refuses to go is let go of, so the loop always ends.
        if (scene.GetFirstRoot() == root && scene.GetRootCount() == before)
            scene.RemoveRootTransform(*root);
    }
    // Raised while the record is still listed, so a listener can look the handle up with
    // GetSceneByHandle.
    GetEngineEventCallbacks().sceneUnloaded().Invoke<int32_t>(scene.GetHandle());
    scene.DestroyLevelManagers();
    scene.SetState(SceneRecord::kNotLoaded);
}

bool RuntimeSceneManager::UnloadScene(SceneRecord* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    // Set before any callback can run: a listener that asks to unload the same scene again is then
    // refused by CanUnloadScene.
    scene->SetState(SceneRecord::kUnloading);
    UnloadContents(*scene);
    // The position is searched for only now, since callbacks during the unload may have changed
    // the list. The release may free the record, so a caller without its own reference must not
    // use the pointer after a true result.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i] == scene)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            scene->Release();
            break;
        }
    return true;
}

// Abandons the loads in progress. CanUnloadScene is bypassed on purpose of the state, as it
// refuses scenes that are loading.
void RuntimeSceneManager::UnloadLoadingScenes()
{
    for (SceneRecord* scene : m_Loading)
    {
        // Gives back the reference of the loading list; the one held by m_Scenes keeps the record
        // alive through UnloadContents.
        scene->Release();
        UnloadContents(*scene);
        for (size_t i = 0; i < m_Scenes.size(); ++i)
            if (m_Scenes[i] == scene)
            {
                m_Scenes.erase(m_Scenes.begin() + i);
                scene->Release();
                break;
            }
    }
    m_Loading.clear();
}

void RuntimeSceneManager::UnloadAllScenes()
{
    // Every loaded scene is announced in a pass of its own, before the first one is taken apart,
    // so listeners still find them all in the list.
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetState() == SceneRecord::kLoaded)
            GetEngineEventCallbacks().sceneUnloaded().Invoke<int32_t>(scene->GetHandle());
    dynamic_array<SceneRecord*> kept(kMemDynamicArray);
    for (SceneRecord* scene : m_Scenes)
    {
        if (scene->GetState() == SceneRecord::kLoaded)
        {
            // Roots are only detached here, not destroyed as in UnloadContents.
            scene->DestroyLevelManagers();
            scene->DetachAllRoots();
        }
        // Scenes being loaded survive, among them the one a single load has already listed. With A
        // loaded and B loading, A is announced and released and B alone remains.
        if (scene->GetState() == SceneRecord::kLoading)
            kept.push_back(scene);
        else
            scene->Release();
    }
    // The kept pointers bring their existing references along, so none is taken or released for
    // them.
    m_Scenes = kept;
    m_Active = nullptr;
}

// --- DontDestroyOnLoad and merging ---------------------------------------------------

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    if (object == nullptr)
        return false;
    // Accepts a GameObject or a component, which stands for its GameObject. Other objects give
    // false without a message.
    GameObject* go = dynamic_object_cast<GameObject>(object);
    if (go == nullptr)
        if (auto* component = dynamic_object_cast<Orvex::Component>(object))
            go = component->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    Transform* transform = go->GetTransformPtr();
    // Children follow their root, so only a transform without a parent can be moved.
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        LogReport("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "", 0,
                  kLogModeScriptingWarning);
        return false;
    }
    // The roots are chained through links inside the transforms themselves, so a root has to leave
    // its old scene's list before it joins another.
    if (SceneRecord* current = transform->GetSceneRecord())
        current->RemoveRootTransform(*transform);
    m_DontDestroyOnLoad.AddRootTransform(*transform);
    return true;
}

// The set is emptied first, so it ends up holding exactly the objects kept at this moment.
void RuntimeSceneManager::CollectDontDestroyOnLoadIDs(std::set<InstanceID>& ids)
{
    ids.clear();
    for (Transform* root = m_DontDestroyOnLoad.GetFirstRoot(); root; root = root->m_RootNext)
        CollectHierarchyIDs(*root, ids);
}

bool RuntimeSceneManager::MergeScenes(SceneRecord* source, SceneRecord* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    // Moving the roots first leaves the source empty, so unloading it destroys none of them.
    destination->TakeRootsFrom(*source);
    GetEngineEventCallbacks().scenesMerged().Invoke<SceneRecord*, SceneRecord*>(source, destination);
    // The result is that of the unload, not of the move: the roots stay with the destination even
    // when this gives false. If the source was active, the successor is the first other loaded
    // scene in the list, which need not be the destination.
    return UnloadScene(source);
}

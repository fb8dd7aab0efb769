// Sections: 1. hooks and defaults  2. preload thread  3. time-sliced integration
//           4. activation by load mode
#include "engine/loading/LoadSceneOperation.h"

#include <set>

#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/time/EngineClock.h"
#include "engine/loading/AssetBundleManager.h"
#include "engine/loading/PreloadData.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/PersistentManager.h"

// ---------------------------------------------------------------------------
// 1. Hooks and defaults
namespace
{
SceneLoadHooks s_Hooks;
CallbackArray s_SceneLoadTimes;

// Hide-flag value whose bit (bit 15 of the flag word) marks the objects a
// single load must keep while it unloads everything else.
constexpr uint32_t kKeepDuringSingleLoad = kDontSaveInEditor;
constexpr int kLightmapSettingsSlot = 26;

// Looks the base up by id at run time. A null type or an id with no registered class gives false,
// so callers need no check of their own.
bool TypeDerivesFromClassID(const TypeRecord* type, int32_t classID)
{
    const TypeRecord* base = TypeRegistry::FindByClassID(classID);
    return type && base && type->IsDerivedFrom(base);
}

// Assets that are integrated in slices rather than awakened with the scene.
bool IsSceneAssetType(const TypeRecord* type)
{
    // Derived classes count as well, so a class derived from Texture is matched by the Texture
    // entry.
    for (int32_t id : {kClassID_Material, kClassID_Sprite, kClassID_AnimationClip, kClassID_Texture, kClassID_AudioClip,
                       kClassID_Mesh})
        if (TypeDerivesFromClassID(type, id))
            return true;
    return false;
}

// Sends true, for loading in progress. PreloadOperationQueue sends the closing false from its own
// update.
void InvokeLoadingStateChanged()
{
    GetEngineEventCallbacks().loadingStateChanged().Invoke<bool>(true);
}
} // namespace

MessageDescriptor kLevelWasLoaded("OnLevelWasLoaded", kMessageSendToScripts, &kTypeRecordInt);

void SetSceneLoadHooks(const SceneLoadHooks& hooks)
{
    // Replaces the whole table. To change a single hook, copy what GetSceneLoadHooks returns,
    // alter the copy and pass it back.
    s_Hooks = hooks;
}
const SceneLoadHooks& GetSceneLoadHooks()
{
    return s_Hooks;
}
CallbackArray& GetSceneLoadTimesCallbacks()
{
    return s_SceneLoadTimes;
}

void UnloadSceneObjects()
{
    double start = ReadEngineClock();
    // Ids are collected instead of pointers because destroying one object may destroy others in
    // the list. A stale id simply resolves to null below.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, gameObjects, true);
        for (Object* object : gameObjects)
            if (!object->IsPersistent() && (object->GetHideFlags() & kKeepDuringSingleLoad) == 0)
                ids.push_back(object->GetInstanceID());
    }
    for (InstanceID id : ids)
    {
        GameObject* go = dynamic_object_cast<GameObject>(InstanceIDToLoadedObject(id));
        // A game object without a transform has no parent to go with it, so it counts as a root.
        Transform* transform = go ? go->GetTransformPtr() : nullptr;
        if (go && (transform == nullptr || transform->GetParent() == nullptr))
            DestroyObjectWithChecks(go);
    }
    // Second pass for what is still alive, such as a child whose parent was spared by its flag or
    // persistence.
    for (InstanceID id : ids)
        if (Object* object = InstanceIDToLoadedObject(id))
            DestroyObjectWithChecks(object);
    if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
        manager->UnloadAllScenes();
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Invoke<>();
    ConsolePrintf("UnloadTime: %f ms\n", (ReadEngineClock() - start) * 1000.0);
}

LoadSceneOperation::LoadSceneOperation(MemoryLabel label, SceneRecord* scene, const CoreString& levelPath,
                                       uint32_t loadMode, bool mustCompleteNextFrame)
    : LoadOperation(label), m_Scene(scene), m_LevelPath(levelPath, label), m_AwakeQueue(label), m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    // Held until the destructor, since both the preload thread and the main thread use the record
    // in between.
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

CoreString LoadSceneOperation::GetDebugName()
{
    return m_Scene->GetPath();
}

void LoadSceneOperation::ReportTimes(float performMs, float integrateMs, float timeSlicedMs, float totalMs)
{
    // The record lives on this stack frame, so a callback that wants the times later has to copy
    // them.
    SceneLoadTimes times = {m_Scene->GetBuildIndex(), performMs, integrateMs, timeSlicedMs, totalMs};
    s_SceneLoadTimes.Invoke<const SceneLoadTimes&, const char*>(times, m_Scene->GetName().c_str());
}

// ---------------------------------------------------------------------------
// 2. Preload thread
void LoadSceneOperation::Perform()
{
    PersistentManager& pm = GetPersistentManager();
    const PreloadModuleHooks& moduleHooks = GetPreloadModuleHooks();
    if (moduleHooks.incrementProceduralLoadGeneration)
        moduleHooks.incrementProceduralLoadGeneration();
    if (s_Hooks.giSceneLoadBegins)
        s_Hooks.giSceneLoadBegins();

    const char* sharedPath = m_Scene->GetSharedAssetsPath().c_str();
    bool hasShared = !m_Scene->GetSharedAssetsPath().empty();
    dynamic_array<InstanceID> preload(kMemSerialization);
    if (hasShared)
    {
        InstanceID id = pm.InstanceIDForPathAndLocalID(sharedPath, 1);
        // An object already in memory is taken first; the file is read only when there is none. If
        // the result is missing or of another type, the preload list stays empty.
        Object* object = InstanceIDToObjectLocked(id);
        if (object == nullptr)
            object = pm.FindOrLoadObjectOnThread(id);
        if (PreloadData* data = dynamic_object_cast<PreloadData>(object))
        {
            for (const PPtr<Object>& asset : data->m_Assets)
                preload.push_back(asset.GetInstanceID());
            std::vector<CoreString> dependencies(data->m_Dependencies.begin(), data->m_Dependencies.end());
            // The bundle manager gets the asset list together with the dependency names. Without
            // it the names go unused and the list is just stripped of duplicates: 7, 3, 7 becomes
            // 3, 7 before the load order is applied.
            if (AssetBundleManager* bundles = GetAssetBundleManager())
                bundles->CollectPreloadDependencies(nullptr, dependencies, preload);
            else
            {
                std::set<InstanceID> unique(preload.begin(), preload.end());
                preload.assign(unique.begin(), unique.end());
                SortInstanceIDsForLoading(preload);
            }
        }
    }

    const char* levelPath = m_LevelPath.c_str();
    CoreString error = pm.GetFileLoadError(levelPath);
    // The error is logged and the load carries on with whatever the file lists.
    if (!error.empty())
        LogReport(error.c_str(), 0, "", 0, kLogModeError);

    dynamic_array<int64_t> levelIDs(kMemTempAlloc);
    // Indexes into levelIDs, not into the file's own list. If the file holds a global manager, a
    // game object, a texture and a transform, levelIDs gets the last three and scenePositions
    // becomes 0, 2.
    dynamic_array<size_t> scenePositions(kMemTempAlloc);
    {
        pm.Lock();
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<const TypeRecord*> types(kMemTempAlloc);
        pm.ListFileObjects(levelPath, ids, types);
        const TypeRecord* globalManager = &GlobalGameManager::s_TypeRecord;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // Global managers are left out before counting, so they are neither loaded from a
            // level file nor part of the progress total.
            if (types[i] && types[i]->IsDerivedFrom(globalManager))
                continue;
            levelIDs.push_back(ids[i]);
            // Assets and objects of unknown type are still loaded, but get no position here and so
            // never enter the scene's awake queue.
            if (types[i] && !IsSceneAssetType(types[i]))
                scenePositions.push_back(levelIDs.size() - 1);
        }
        pm.Unlock();
    }

    // The shared-assets file is counted before anything loads, so that the
    // progress only ever grows.
    dynamic_array<int64_t> sharedIDs(kMemTempAlloc);
    if (hasShared)
        pm.CollectLocalIDs(sharedPath, sharedIDs);

    LoadProgress progress;
    // The total covers all three loads that share this record: 10 preload ids, 200 level objects
    // and 40 shared objects make 250.
    PrepareProgress(progress, static_cast<float>(preload.size() + levelIDs.size() + sharedIDs.size()));
    pm.LoadObjectsWithProgress(preload.data(), preload.size(), progress, false);
    preload.clear_dealloc();
    // No ids are asked back for the shared file, because none of its objects is picked out for the
    // awake queue.
    if (hasShared && !sharedIDs.empty())
        pm.LoadFileObjectsWithProgress(sharedPath, sharedIDs.data(), nullptr, static_cast<int64_t>(sharedIDs.size()),
                                       false, progress);
    QueueRemainingLoadedObjects();

    // Held until the streams are dealt with, so no other thread taking this lock can come between
    // loading the level's objects and moving them to the awake queue.
    pm.Lock();
    // Runs parallel to levelIDs: the entry at a given position is the instance id of the object at
    // that position, which is what makes scenePositions usable below.
    dynamic_array<InstanceID> levelInstanceIDs(levelIDs.size(), 0, kMemTempAlloc);
    if (!levelIDs.empty())
        pm.LoadFileObjectsWithProgress(levelPath, levelIDs.data(), levelInstanceIDs.data(),
                                       static_cast<int64_t>(levelIDs.size()), true, progress);
    dynamic_array<InstanceID> sceneObjects(kMemTempAlloc);
    for (size_t position : scenePositions)
        sceneObjects.push_back(levelInstanceIDs[position]);
    // Has to precede the next QueueRemainingLoadedObjects call, which takes what is left over; the
    // scene's own objects must wait for activation instead.
    pm.MoveLoadedObjectsToAwakeQueue(sceneObjects.data(), sceneObjects.size(), m_AwakeQueue);
    QueueRemainingLoadedObjects();

    // A missing query hook counts as real-time lightmaps being off.
    if (s_Hooks.giRefreshSystems && s_Hooks.giRealtimeLightmapsEnabled && s_Hooks.giRealtimeLightmapsEnabled())
        s_Hooks.giRefreshSystems();

    if (!pm.IsStreamKept(levelPath))
        pm.UnloadStream(levelPath, false);
    if (hasShared && !pm.IsStreamKept(sharedPath))
        pm.UnloadStream(sharedPath, false);
    pm.Unlock();
    // The last tenth belongs to the main thread: IntegrateMainThread sets 1.0 when the scene is
    // live.
    SetProgress(0.9f);
}

// ---------------------------------------------------------------------------
// 3. Time-sliced integration
bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    // While the thread still performs, nothing of the scene itself may be touched.
    if (GetStatus() != kStatusPerformed)
        return true;
    // The first call that finds the assets integrated and the thread finished gives up once.
    // IntegrateStep then returns false, which ends the queue's loop for this update, so activation
    // falls in a later step.
    if (!m_DeferredOnce)
    {
        m_DeferredOnce = true;
        return false;
    }
    if (s_Hooks.giIntegrateScene == nullptr)
        return true;
    const TypeRecord* lightmapType = GetExpectedGameManagerType(kLightmapSettingsSlot);
    // The type must match exactly. The hook is called again in later slices until it returns true;
    // a scene without lightmap settings has nothing to slice and is finished at once.
    for (const AwakeAfterLoadQueue::Item& item : m_AwakeQueue.GetBucket(0))
        if (lightmapType && item.type == lightmapType)
            return s_Hooks.giIntegrateScene(budgetMs, m_Scene->GetHandle(), item.object, m_LoadMode);
    return true;
}

// ---------------------------------------------------------------------------
// 4. Activation by load mode
void LoadSceneOperation::AwakeSceneObjects()
{
    // The scene record takes its managers from the queue before anything awakens. An additive
    // scene keeps them on its record without installing them, so those of the running scene stay
    // in force.
    m_Scene->AssignLevelManagers(m_AwakeQueue);
    if (m_LoadMode != kSceneLoadAdditive)
        m_Scene->InstallLevelManagers();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.beforeSceneAwake().Invoke<int32_t, AwakeAfterLoadQueue*, uint32_t>(m_Scene->GetHandle(), &m_AwakeQueue,
                                                                              m_LoadMode);
    m_AwakeQueue.AwakeAll(kAwakeAfterFileLoad);
    // The hierarchy is linked while the transforms awaken; what is left
    // without a parent becomes a root of this scene, in file order.
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
        for (const AwakeAfterLoadQueue::Item& item : m_AwakeQueue.GetBucket(bucket))
        {
            // Looked up again by id instead of through the item's pointer, since awakening or a
            // callback may have destroyed the object. A transform that already has a scene record
            // is not added a second time.
            Transform* transform = dynamic_object_cast<Transform>(InstanceIDToLoadedObject(item.instanceID));
            if (transform && transform->GetParent() == nullptr && transform->GetSceneRecord() == nullptr)
                m_Scene->AddRootTransform(*transform);
        }
    events.afterSceneAwake().Invoke<int32_t, AwakeAfterLoadQueue*, uint32_t>(m_Scene->GetHandle(), &m_AwakeQueue,
                                                                             m_LoadMode);
}

void LoadSceneOperation::PublishAndAwake()
{
    // Comes first because AwakeSceneObjects finds the transforms through their ids.
    m_AwakeQueue.RegisterObjects();
    AwakeSceneObjects();
}

void LoadSceneOperation::SingleLoad(bool sendLevelLoaded)
{
    if (s_Hooks.hideKeyboard)
        s_Hooks.hideKeyboard();
    std::set<InstanceID> kept;
    if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
        manager->CollectDontDestroyOnLoadIDs(kept);
    // Remembers just the objects that lacked the flag. If A lacks it and B already has it, both
    // survive the unloading, but only A loses the flag afterwards.
    dynamic_array<InstanceID> marked(kMemTempAlloc);
    for (InstanceID id : kept)
    {
        Object* object = PPtrToObject(id);
        if (object && (object->GetHideFlags() & kKeepDuringSingleLoad) == 0)
        {
            marked.push_back(id);
            object->SetHideFlags(object->GetHideFlags() | kKeepDuringSingleLoad);
        }
    }
    InvokeLoadingStateChanged();
    if (s_Hooks.audioSceneChange)
        s_Hooks.audioSceneChange();
    // An installed hook replaces the default entirely, so sparing the flagged objects is then up
    // to the hook.
    if (s_Hooks.unloadSceneObjects)
        s_Hooks.unloadSceneObjects();
    else
        UnloadSceneObjects();
    // Clears the temporary flag, which would otherwise also protect these objects from later
    // single loads. Those that did not survive are skipped.
    for (InstanceID id : marked)
        if (Object* object = InstanceIDToLoadedObject(id))
            object->SetHideFlags(object->GetHideFlags() & ~kKeepDuringSingleLoad);
    // Follows the unloading, whose search through all game objects must not meet the new scene's
    // objects.
    PublishAndAwake();
    if (s_Hooks.afterLevelLoad)
        s_Hooks.afterLevelLoad();
    InvokeLoadingStateChanged();
    if (sendLevelLoaded)
    {
        MessageData data(&kTypeRecordInt, static_cast<int32_t>(m_Scene->GetBuildIndex()));
        SendMessageToAllActiveGameObjects(kLevelWasLoaded, data);
    }
    GetEngineEventCallbacks().levelLoaded().Invoke<>();
    if (s_Hooks.timeManagerLevelLoaded)
        s_Hooks.timeManagerLevelLoaded();
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager)
        manager->BeginSceneActivation(m_Scene);
    // Finishes the asset side first, so that the scene's objects awaken after the assets queued
    // for them.
    LoadOperation::IntegrateMainThread();
    InvokeLoadingStateChanged();
    switch (m_LoadMode)
    {
    case kSceneLoadSingle:
        SingleLoad(true);
        break;
    case kSceneLoadAdditive:
        PublishAndAwake();
        InvokeLoadingStateChanged();
        break;
    // Takes the first scene and also any mode value not named above, all without the level-loaded
    // message.
    default:
        SingleLoad(false);
        InvokeLoadingStateChanged();
        if (s_Hooks.physicsManagerAfterLoad)
            s_Hooks.physicsManagerAfterLoad();
        break;
    }
    InvokeLoadingStateChanged();
    if (s_Hooks.lightingAfterSceneLoad)
        s_Hooks.lightingAfterSceneLoad(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
    if (manager)
        manager->SceneLoaded(m_Scene, m_LoadMode);
    // Tests for the first-scene mode itself, so an unnamed mode that went through the default case
    // does not run these methods. They run after the scene manager was told of the load.
    if (m_LoadMode == kSceneLoadFirstScene && s_Hooks.runAfterSceneLoadMethods)
        s_Hooks.runAfterSceneLoadMethods();
    // Set before IntegrateStep marks the operation done and invokes its completion event, so a
    // completion callback reads full progress.
    SetProgress(1.0f);
}

#include "engine/player/startup/PlayerShutdown.h"

#include <algorithm>
#include <set>

#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/startup/ApplicationMessages.h"
#include "engine/player/startup/BatchDelete.h"
#include "engine/player/startup/PlayerSceneLoading.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
int32_t s_PauseState = 0;
bool s_EngineShutDown = false;
// Set once a quit request was let through: the shut-down that follows does
// not ask the scripts a second time.
bool s_QuitAgreed = false;
PlayerShutdownHooks s_Hooks;

bool IsRoot(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Game objects that must survive a scene change: those under the
// DontDestroyOnLoad roots.
std::set<InstanceID> DontUnloadIDs()
{
    std::set<InstanceID> ids;
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->CollectDontDestroyOnLoadIDs(ids);
    return ids;
}

// Destroys, with checks, each root game object that passes `keep` false;
// children go with their roots.
template <typename Skip> void DestroyRootGameObjects(Skip skip)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, gameObjects, true);
    dynamic_array<InstanceID> roots(kMemTempAlloc);
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && !skip(object->GetInstanceID()) && IsRoot(*static_cast<GameObject*>(object)))
            roots.push_back(object->GetInstanceID());
    for (InstanceID id : roots)
        if (Object* root = InstanceIDToLoadedObject(id))
            DestroyObjectWithChecks(root);
}

// Destroys at once (no script messages) every object that is not a manager
// and that `skip` lets go.
template <typename Skip> void DestroyNonManagerObjects(Skip skip)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Object::s_TypeRecord, all, true);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (Object* object : all)
        if (!object->Is<GameManager>() && !skip(object->GetInstanceID()))
            ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
        if (Object* object = InstanceIDToLoadedObject(id))
            Object::DestroyObject(object);
}

void CallManagedLowMemory()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method =
        FindScriptingMethod("OrvexEngine.CoreModule.dll", "OrvexEngine", "Application", "CallLowMemory");
    if (method == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ManagedCall(method).Invoke(&exception);
}
} // namespace

void SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks)
{
    s_Hooks = hooks;
}

void SetPlayerPauseState(int newState, bool notify)
{
    if (newState == s_PauseState || (newState == 1 && s_PauseState == 2) || GetBuildSettingsIfLoaded() == nullptr)
        return;
    // Audio pauses with the application; playable graphs hear it through
    // the pause-changed list.
    if (IAudio* audio = GetAudioInterface())
        audio->SetApplicationPause(newState != 0);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetAfterPause();
    if (newState == 2)
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    s_PauseState = newState;
    if ((newState == 0 || newState == 2) && notify)
        GetEngineEventCallbacks().playerPauseChanged().Invoke<bool>(newState == 2);
}

int GetPlayerPauseState()
{
    return s_PauseState;
}

void SendApplicationFocus(bool focused)
{
    if (GetBuildSettingsIfLoaded() == nullptr)
        return;
    MessageData data(&kTypeRecordBool, focused);
    SendMessageToAllActiveGameObjects(kOnApplicationFocus, data);
}

void HandleLowMemory()
{
    GetEngineEventCallbacks().lowMemory().Invoke();
    CallManagedLowMemory();
}

bool PlayerRequestQuit(bool force)
{
    if (GetGameManagerByIndex(kManagerPlayerSettings) == nullptr || s_QuitAgreed)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input)
        input->RequestQuit();
    MessageData none;
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, none);
    const bool stillQuitting = input == nullptr || input->GetQuitRequested() || input->GetExitRequested();
    if (!force && !stillQuitting)
        return false;
    // Nothing plays, nothing stays connected and the cursor is given back.
    if (IAudio* audio = GetAudioInterface())
        audio->QuitHook();
    if (NetworkManager* network = NetworkManager::Get())
        network->OnApplicationQuit();
    if (MasterServerInterface* master = MasterServerInterface::Get())
        master->OnApplicationQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(0);
        screen->SetAllowCursorLock(false);
    }
    StopPlayerSceneLoading();
    s_QuitAgreed = true;
    return true;
}

bool ShutdownPlayerEngine(bool force)
{
    if (s_EngineShutDown)
        return true;
    s_PauseState = 2;
    if (!PlayerRequestQuit(force))
    {
        s_PauseState = 0;
        return false;
    }
    GetEngineEventCallbacks().beforePlayerShutdown().Invoke();
    DestroyPreloadOperationQueue();
    if (s_Hooks.syncPreferences)
        s_Hooks.syncPreferences();
    ShutdownEngine();
    if (s_Hooks.touchTrackerShutdown)
        s_Hooks.touchTrackerShutdown();
    if (GetPersistentManagerPtr())
        DestroyPersistentManager();
    if (AsyncReadManagerExists())
        DestroyAsyncReadManager();
    ShutdownScriptingRuntime();
    if (GetJobQueue())
        ShutdownJobSystem();
    s_EngineShutDown = true;
    return true;
}

void DestroyAllObjects()
{
    GetEngineEventCallbacks().beforeDestroyAllObjects().Invoke();
    const std::set<InstanceID> dontUnload = DontUnloadIDs();
    auto isDontUnload = [&](InstanceID id) { return dontUnload.count(id) != 0; };
    auto none = [](InstanceID) { return false; };
    DestroyRootGameObjects(isDontUnload);
    DestroyRootGameObjects(none);
    // What outlived its game objects (script objects) hears its last
    // callbacks while the whole engine still stands.
    CallFinalScriptCallbacks();
    // Each destruction below takes the object-creation lock itself; the
    // loading thread is already stopped, so nothing creates objects meanwhile.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->DestroyAll();
    DestroyNonManagerObjects(isDontUnload);
    GetEngineEventCallbacks().afterNonManagerObjectsDestroyed().Invoke();
    DestroyNonManagerObjects(none);
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int index = kManagerCount - 1; index >= 1; --index)
        if (Object* manager = GetGameManagerByIndex(index))
        {
            if (persistent && manager->IsPersistent())
                persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
            SetGameManager(index, nullptr);
            Object::DestroyObject(manager);
        }
    SetGameManager(kManagerPlayerSettings, nullptr);
    dynamic_array<Object*> rest(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, true);
    dynamic_array<InstanceID> restIDs(kMemTempAlloc);
    for (Object* object : rest)
        restIDs.push_back(object->GetInstanceID());
    for (InstanceID id : restIDs)
        if (Object* object = InstanceIDToLoadedObject(id))
            Object::DestroyObjectWithPersistenceMode(object, 0);
    // Objects read for a load that was never integrated are in no map: they
    // go here, while the modules their destructors use still run.
    if (persistent)
        persistent->DestroyPendingObjects();
    GetEngineEventCallbacks().afterDestroyAllObjects().Invoke();
}

void ShutdownEngine()
{
    // What the device still draws (the last frame) is done before the
    // objects it draws with go.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishCommands();
    DestroyAllObjects();
    // With every script gone, the scripting side's two class-wide tables go.
    DestroyManagedAttributeManager();
    DestroyTypeExecutionOrderTable();
    MessageDispatcher::Cleanup();
    TypeRegistry::CleanupAllClasses();
    GetGlobalCallbacks().shutdownModules.Invoke();
    DestroyTempRenderTexturePool();
    CleanupEngineGraphics();
    // After every object is gone, so the shut-down's own deletions finish
    // before the modules they may use.
    BatchDelete::Stop();
    ReleaseScreenManager();
    RemovePlayerSceneLoading();
    if (GetJobQueue())
        StopJobWorkers();
}

void PlayerFinalCleanup()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanups();
    if (AsyncReadManagerExists())
        DestroyAsyncReadManager();
    if (GetVirtualFileSystemIfExists())
        DestroyVirtualFileSystem();
    ClearPlayerStartupFlags();
    s_EngineShutDown = false;
    s_QuitAgreed = false;
    s_PauseState = 0;
}

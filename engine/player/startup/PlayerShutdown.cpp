#include "engine/player/startup/PlayerShutdown.h"

#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/loading/AsyncReadManager.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/loading/VirtualFileSystem.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/Transform.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/startup/ApplicationMessages.h"
#include "engine/player/startup/PlayerSceneLoading.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "engine/serialize/PersistentManager.h"


namespace
{
int32_t s_PauseState = 0;
bool s_EngineShutDown = false;

// The scenes' objects go before the managers they may still use: root game
// objects first (their children go with them), then whatever else is not a
// manager, so nothing outlives the persistent manager it was loaded by.
void DestroySceneObjects()
{
    GetEngineEventCallbacks().beforeDestroyAllObjects().Invoke();
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, gameObjects, true);
    dynamic_array<InstanceID> roots(kMemTempAlloc);
    for (Object* object : gameObjects)
    {
        Transform* transform = static_cast<GameObject*>(object)->GetTransformPtr();
        if (!object->IsPersistent() && (transform == nullptr || transform->GetParent() == nullptr))
            roots.push_back(object->GetInstanceID());
    }
    for (InstanceID id : roots)
        if (Object* root = InstanceIDToLoadedObject(id))
            DestroyObjectWithChecks(root);
    dynamic_array<Object*> rest(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, true);
    dynamic_array<InstanceID> others(kMemTempAlloc);
    for (Object* object : rest)
        if (!object->Is<GameManager>())
            others.push_back(object->GetInstanceID());
    for (InstanceID id : others)
        if (Object* object = InstanceIDToLoadedObject(id))
            Object::DestroyObject(object);
}
} // namespace

void SetPlayerPauseState(int newState, bool notify)
{
    if (newState == s_PauseState || (newState == 1 && s_PauseState == 2) || GetBuildSettingsIfLoaded() == nullptr)
        return;
    // Audio and playables follow the pause once those modules are in.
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
}

bool ShutdownPlayerEngine(bool force)
{
    if (s_EngineShutDown)
        return true;
    // The quit goes ahead: loading stops before anything is torn down.
    StopPlayerSceneLoading();
    GetEngineEventCallbacks().beforePlayerShutdown().Invoke();
    DestroyPreloadOperationQueue();
    ShutdownEngine();
    s_EngineShutDown = true;
    return true;
}

void ShutdownEngine()
{
    // The reverse of start-up for the parts this build starts.
    DestroySceneObjects();
    CleanupEngineGraphics();
    GetGlobalCallbacks().shutdownModules.Invoke();
    for (int index = 0; index < kManagerCount; ++index)
        if (Object* manager = GetGameManagerByIndex(index))
        {
            SetGameManager(index, nullptr);
            Object::DestroyObject(manager);
        }
    DestroyTempRenderTexturePool();
    ReleaseScreenManager();
    TypeRegistry::CleanupAllClasses();
    RemovePlayerSceneLoading();
    if (GetPersistentManagerPtr())
        DestroyPersistentManager();
    ShutdownScriptingRuntime();
    if (GetJobQueue())
    {
        StopJobWorkers();
        ShutdownJobSystem();
    }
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
    s_PauseState = 0;
}

#include "engine/player/startup/PlayerShutdown.h"

#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/loading/AsyncReadManager.h"
#include "engine/loading/VirtualFileSystem.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/startup/ApplicationMessages.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "engine/serialize/PersistentManager.h"


namespace
{
int32_t s_PauseState = 0;
bool s_EngineShutDown = false;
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
    GetEngineEventCallbacks().beforePlayerShutdown().Invoke();
    ShutdownEngine();
    s_EngineShutDown = true;
    return true;
}

void ShutdownEngine()
{
    // The reverse of start-up for the parts this build starts.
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
    if (GetPersistentManagerPtr())
        DestroyPersistentManager();
    CleanupScriptingRuntime();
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

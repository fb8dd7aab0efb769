/*
 * Connects the player core to scene loading through the shared registries that the loader and the
 * frame step read. The scene list holds no state and asks for the build settings on each lookup,
 * so it can be installed before they are loaded. Installing fills the list, the preload step and
 * two load hooks; removing clears a slot only while it still holds this code's own pointer.
 * Stopping is a separate step that leaves those registrations alone.
 */
#include "engine/player/startup/PlayerSceneLoading.h"

#include "engine/core/registration/FrameStepServices.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"

namespace
{
// The scene list as the loaded build settings hold it; empty before they are in.
class BuildSettingsSceneList : public BuildSceneList
{
public:
    int GetSceneCount() const override
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build ? static_cast<int>(build->scenes.size()) : 0;
    }
    CoreString GetScenePath(int index) const override
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        // An index equal to the size is already outside: with 3 scenes, 0 to 2 give a path, while
        // -1 and 3 give an empty string.
        if (build == nullptr || index < 0 || static_cast<size_t>(index) >= build->scenes.size())
            return CoreString();
        return CoreString(build->scenes[static_cast<size_t>(index)].c_str());
    }
    CoreString GetLevelFileName(int index) const override
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        core::string name = build ? build->GetLevelName(index) : core::string();
        // Settings made from code have no level names until they are woken.
        return name.empty() ? BuildSceneList::GetLevelFileName(index) : CoreString(name.c_str());
    }
    int FindSceneIndex(const char* name) const override
    {
        const BuildSettings* build = GetBuildSettingsIfLoaded();
        return build ? build->GetSceneIndex(name) : -1;
    }
};

// Registered by address, so it has to outlive its registration; static storage sees to that.
const BuildSettingsSceneList s_SceneList;

void UpdatePreloading()
{
    GetPreloadOperationQueue().UpdateOnMainThread();
}

void TimeManagerLevelLoaded()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetForSceneLoad();
}
} // namespace

void InstallPlayerSceneLoading()
{
    SetBuildSceneList(&s_SceneList);
    GetFrameStepServices().updatePreloading = &UpdatePreloading;
    // Only the player core's fields: other modules fill theirs themselves.
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.afterLevelLoad = &PlayerAfterSceneLoaded;
    hooks.timeManagerLevelLoaded = &TimeManagerLevelLoaded;
    // The hooks were edited in a local copy, so nothing changes until this call hands them back.
    SetSceneLoadHooks(hooks);
}

void RemovePlayerSceneLoading()
{
    // Compared first, so that a list installed by someone else in the meantime stays in place.
    if (GetBuildSceneList() == &s_SceneList)
        SetBuildSceneList(nullptr);
    FrameStepServices& services = GetFrameStepServices();
    if (services.updatePreloading == &UpdatePreloading)
        services.updatePreloading = nullptr;
    SceneLoadHooks hooks = GetSceneLoadHooks();
    if (hooks.afterLevelLoad == &PlayerAfterSceneLoaded)
        hooks.afterLevelLoad = nullptr;
    if (hooks.timeManagerLevelLoaded == &TimeManagerLevelLoaded)
        hooks.timeManagerLevelLoaded = nullptr;
    SetSceneLoadHooks(hooks);
}

void StopPlayerSceneLoading()
{
    // The preload thread has to stop first; otherwise it could still be working on a scene that
    // the next step unloads.
    StopPreloadOperationQueue();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->UnloadLoadingScenes();
}

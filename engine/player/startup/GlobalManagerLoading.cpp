#include "engine/player/startup/GlobalManagerLoading.h"

#include "engine/core/text/FormatString.h"
#include "engine/files/FileHelpers.h"
#include "engine/objects/GameManager.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
constexpr int kSettingsManagers[] = {kManagerPlayerSettings,  kManagerInputManager,
                                     kManagerBuildSettings,   kManagerGraphicsSettings,
                                     kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager};

bool IsSettingsManager(int index)
{
    for (int s : kSettingsManagers)
        if (s == index)
            return true;
    return false;
}

// Loads one table entry when its class is part of this build. An entry of a
// registered class that the file does not hold (or holds as another class)
// fails the load: the rest of the engine relies on every registered manager.
core::string LoadManager(const char* path, int index)
{
    const TypeRecord* expected = GetExpectedGameManagerType(index);
    if (expected == nullptr || GetGameManagerByIndex(index) != nullptr)
        return core::string();
    PersistentManager& pm = GetPersistentManager();
    // A file that cannot be opened explains itself better than a missing object.
    core::string fileError = pm.GetFileLoadError(path);
    if (!fileError.empty())
        return fileError;
    Object* manager = pm.LoadObjectByID(pm.InstanceIDForPathAndLocalID(path, index + 1));
    if (manager == nullptr || !manager->IsDerivedFrom(expected))
        return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                            "with mismatching\r\neditor and platform support versions.",
                            path, index);
    manager->CheckConsistency();
    SetGameManager(index, manager);
    return core::string();
}
} // namespace

core::string LoadGlobalGameManagerSettings(const char* path)
{
    for (int index : kSettingsManagers)
    {
        core::string error = LoadManager(path, index);
        if (!error.empty())
            return error;
    }
    return core::string();
}

core::string LoadGlobalGameManagers(const char* path, const char* assetsPath)
{
    for (int index = 0; index < kManagerFirstLevel; ++index)
    {
        if (IsSettingsManager(index))
            continue;
        core::string error = LoadManager(path, index);
        if (!error.empty())
            return error;
    }
    // The managers' assets are optional in a build without any.
    if (FileExists(ResolvePath(assetsPath).c_str()) && GetPersistentManager().LoadAndAwakeFile(assetsPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}

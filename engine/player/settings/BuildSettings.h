#pragma once
// BuildSettings (manager-table entry 10): what the build contains. This build
// carries the scene list, the mouse-events switch, the data version (checked
// when read) and the graphics-API order; the remaining stored fields join with
// the full settings.
#include <cstdint>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/serialize/TransferMacros.h"

class BuildSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Rebuilds the level names ("level0", "level1", ...).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Empty for an index outside the list.
    core::string GetLevelName(int32_t buildIndex) const;

    std::vector<core::string> scenes;
    bool usesOnMouseEvents = true;
    core::string m_Version;
    // Graphics device types in order of preference: 8 ES2, 11 ES3, 16 Metal.
    std::vector<int32_t> m_GraphicsAPIs;
    std::vector<core::string> levelNames; // not stored
};

BuildSettings* GetBuildSettingsIfLoaded();
BuildSettings& GetBuildSettings();

// Data older than this cannot be read by this player.
constexpr const char* kOldestCompatibleBuildVersion = "5.0.0a1";
// How an incompatible build ends the process (exit code 1); tests replace it.
void SetIncompatibleBuildHandler(void (*handler)());

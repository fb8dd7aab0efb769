#include "engine/player/settings/BuildSettings.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/EngineVersion.h"
#include "engine/serialize/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(BuildSettings, "BuildSettings", "", kClassID_BuildSettings, false, true)

namespace
{
void ExitIncompatible()
{
    std::exit(1);
}
void (*s_IncompatibleHandler)() = ExitIncompatible;

// Data written by a version this player cannot read ends the process: nothing
// after this point could be trusted to have the layout the reader expects.
void CheckVersion(const core::string& version)
{
    EngineVersion stored, oldest;
    oldest.Parse(kOldestCompatibleBuildVersion);
    if (stored.Parse(version.c_str()) && !(stored < oldest))
        return;
    ErrorString("Incompatible build settings.");
    s_IncompatibleHandler();
}
} // namespace

void SetIncompatibleBuildHandler(void (*handler)())
{
    s_IncompatibleHandler = handler ? handler : ExitIncompatible;
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents", kAlignAfter);
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version", kAlignAfter);
    if constexpr (TransferFunction::kIsReading && !std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        CheckVersion(m_Version);
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(BuildSettings)

void BuildSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    levelNames.clear();
    char name[32];
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        snprintf(name, sizeof(name), "level%zu", i);
        levelNames.emplace_back(name);
    }
}

core::string BuildSettings::GetLevelName(int32_t buildIndex) const
{
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= levelNames.size())
        return core::string();
    return levelNames[static_cast<size_t>(buildIndex)];
}

BuildSettings* GetBuildSettingsIfLoaded()
{
    return static_cast<BuildSettings*>(GetGameManagerByIndex(kManagerBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsIfLoaded();
}

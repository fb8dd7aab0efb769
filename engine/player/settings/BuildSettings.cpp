#include "engine/player/settings/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/EngineVersion.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"
#include "platform/core/ExitProcess.h"

ORVEX_DEFINE_OBJECT_CLASS(BuildSettings, "BuildSettings", "", kClassID_BuildSettings, false, true)

namespace
{
// The engine's threads still run here, in the middle of the start-up's
// settings read: the process's one way out leaves without the destructors
// they would race.
void ExitIncompatible()
{
    plat::ExitProcess(1);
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

int32_t ClassIDOf(const TypeRecord* type)
{
    return type ? type->classID : -1;
}

bool EqualNoCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    return aLength == bLength && strncasecmp(a, b, aLength) == 0;
}

bool StartsWithAssetsFolder(const core::string& path)
{
    return path.size() >= 7 && strncasecmp(path.c_str(), "Assets/", 7) == 0;
}

bool EndsWithSceneExtension(const core::string& path)
{
    return path.size() >= 6 && strcasecmp(path.c_str() + path.size() - 6, ".orvex") == 0;
}
} // namespace

void SetIncompatibleBuildHandler(void (*handler)())
{
    s_IncompatibleHandler = handler ? handler : ExitIncompatible;
}

template <class TransferFunction> void ClassHashPair::Transfer(TransferFunction& transfer)
{
    StoredClassID id;
    id.value = ClassIDOf(type);
    transfer.Transfer(id, "first");
    if constexpr (TransferFunction::kIsReading)
        type = id.value == -1 ? nullptr : TypeRegistry::FindOrPlaceholderByClassID(id.value);
    transfer.Transfer(hash, "second");
}

template <class TransferFunction> void ScriptHashPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
}

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");
    static const char* const kReservedNames[7] = {"reservedFlag0", "reservedFlag1", "reservedFlag2", "reservedFlag3",
                                                  "reservedFlag4", "reservedFlag5", "reservedFlag6"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_ReservedFlags[i], kReservedNames[i]);
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_ReservedFlags[6], kReservedNames[6]);
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if constexpr (TransferFunction::kIsReading && !std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        CheckVersion(m_Version);
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    if constexpr (TransferFunction::kIsReading)
        SortClassHashes();
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(BuildSettings)

void BuildSettings::SortClassHashes()
{
    // By class id (stable across runs, unlike record addresses), then hash.
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(),
              [](const ClassHashPair& a, const ClassHashPair& b)
              {
                  int32_t ia = ClassIDOf(a.type), ib = ClassIDOf(b.type);
                  if (ia != ib)
                      return ia < ib;
                  return a.hash < b.hash;
              });
}

const Hash128* BuildSettings::FindClassHash(const TypeRecord* type) const
{
    const int32_t id = ClassIDOf(type);
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), id,
                               [](const ClassHashPair& pair, int32_t key) { return ClassIDOf(pair.type) < key; });
    return it != runtimeClassHashes.end() && ClassIDOf(it->type) == id ? &it->hash : nullptr;
}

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
    // The build's choice reaches the render loops, which merge small draws only when it is on.
    GetForwardRenderLoopSettings().enableDynamicBatching = enableDynamicBatching;
}

core::string BuildSettings::GetLevelName(int32_t buildIndex) const
{
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= levelNames.size())
        return core::string();
    return levelNames[static_cast<size_t>(buildIndex)];
}

core::string BuildSettings::GetShortScenePath(const core::string& path)
{
    core::string out = path;
    size_t slash = out.rfind('/');
    size_t dot = out.rfind('.');
    if (dot != core::string::npos && (slash == core::string::npos || dot > slash))
        out.resize(dot);
    if (StartsWithAssetsFolder(out))
        out = out.substr(7);
    return out;
}

core::string BuildSettings::GetFullScenePath(const core::string& name)
{
    core::string out = name;
    if (!StartsWithAssetsFolder(out))
        out = core::string("Assets/") + out;
    if (!EndsWithSceneExtension(out))
        out += ".orvex";
    return out;
}

int32_t BuildSettings::GetSceneIndex(const char* nameOrPath) const
{
    if (nameOrPath == nullptr)
        return -1;
    const size_t length = strlen(nameOrPath);
    if (strchr(nameOrPath, '/') == nullptr)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            const core::string& path = scenes[i];
            size_t slash = path.rfind('/');
            size_t start = slash == core::string::npos ? 0 : slash + 1;
            size_t dot = path.rfind('.');
            size_t end = dot != core::string::npos && dot >= start ? dot : path.size();
            if (EqualNoCase(path.c_str() + start, end - start, nameOrPath, length))
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualNoCase(scenes[i].c_str(), scenes[i].size(), nameOrPath, length))
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        core::string shortPath = GetShortScenePath(scenes[i]);
        if (EqualNoCase(shortPath.c_str(), shortPath.size(), nameOrPath, length))
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::vector<int> BuildSettings::GetShellRenderingAPIs(int limit) const
{
    std::vector<int> out;
    for (int32_t api : m_GraphicsAPIs)
    {
        if (static_cast<int>(out.size()) >= limit)
            break;
        if (api == 8)
            out.push_back(2);
        else if (api == 11)
            out.push_back(3);
        else if (api == 16)
            out.push_back(4);
    }
    if (out.empty())
        out.push_back(2);
    return out;
}

BuildSettings* GetBuildSettingsIfLoaded()
{
    return static_cast<BuildSettings*>(GetGameManagerByIndex(kManagerBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsIfLoaded();
}
